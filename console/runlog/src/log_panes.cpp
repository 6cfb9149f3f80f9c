/*
 * Implements the lower panes of a batch log window: a base form view that paints a caption strip
 * above a list control filling the rest, a pane listing the instances of a step or link, and a
 * pane listing the name and value rows of one log item. The panes react to the document's
 * UpdateAllViews hints. A link or step hint fills the instances pane, which then sends
 * kHintShowItem for the key's first instance. kHintShowItem fills the properties pane. Both panes
 * show or hide column 0 of their parent splitter. Each pane maps list rows to the keys it needs,
 * and a property's full text opens through the viewer set by SetPropertyTextViewer.
 */
#include <runlog/log_panes.h>

#include <runlog/batch_log_doc.h>
#include <runlog/batch_log_views.h>
#include <runlog/log_splitter.h>

#include <model/run_log.h>

#include "runlog_resources.h"

#include <vector>

namespace
{
// The function that opens a property's full text. It is NULL until SetPropertyTextViewer sets it,
// and OpenRow opens nothing while it is NULL.
PropertyTextViewer g_viewer = NULL;

const COLORREF kCaptionBack = RGB(0, 0, 128);
const COLORREF kCaptionText = RGB(255, 255, 255);
const int kCaptionIndent = 4;
const int kCaptionPoints = 10;
// The width that column 0 of the splitter takes back when ShowColumn brings it out of hiding.
const int kInstanceColumnWidth = 185;
const int kNameWidth = 120;
const int kValueWidth = 450;
// The first instance of a key, as the instances pane asks for it.
const long kFirstInstance = 1;
// Shown in the value column of the second row when the document has no item for the asked key and
// instance.
const char kNoProperties[] = "No properties exist for this object";

// NULL when the view's document is not a CBatchLogDoc; every caller checks for it.
CBatchLogDoc* LogDocumentOf(CView* pView)
{
    return DYNAMIC_DOWNCAST(CBatchLogDoc, pView->GetDocument());
}

// A pane's list filled with its redraw off, then repainted once: a list view
// that draws lays its header out again at every insert.
class ListFill
{
public:
    // Because the destructor restores redraw and invalidates, every return path of Fill and
    // ShowItem, the early ones included, repaints the list once.
    explicit ListFill(CListCtrl& list) : m_list(list)
    {
        m_list.SetRedraw(FALSE);
        m_list.DeleteAllItems();
    }
    ~ListFill()
    {
        m_list.SetRedraw(TRUE);
        m_list.Invalidate();
    }

private:
    CListCtrl& m_list;
};
}  // namespace

void SetPropertyTextViewer(PropertyTextViewer viewer)
{
    g_viewer = viewer;
}

// ---------------------------------------------------------------------------
IMPLEMENT_DYNAMIC(CLogPaneBase, CFormView)

BEGIN_MESSAGE_MAP(CLogPaneBase, CFormView)
    ON_WM_NCCALCSIZE()
    ON_WM_SIZE()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CLogPaneBase::CLogPaneBase(UINT nIDTemplate, UINT nListID) : CFormView(nIDTemplate), m_nListID(nListID), m_hList(NULL)
{
}

CLogSplitter* CLogPaneBase::GetLowerSplitter() const
{
    return DYNAMIC_DOWNCAST(CLogSplitter, GetParent());
}

BOOL CLogPaneBase::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                          CWnd* pParentWnd, UINT nID, CCreateContext* pContext)
{
    if (!CFormView::Create(lpszClassName, lpszWindowName, dwStyle, rect, pParentWnd, nID, pContext))
        return FALSE;
    // Fails when the form template has no control with the pane's list id. Until this handle is
    // set, PlaceList skips the non-client size calculations that run inside CFormView::Create.
    m_hList = ::GetDlgItem(m_hWnd, m_nListID);
    if (m_hList == NULL)
        return FALSE;
    // Columns set and list placed with its redraw off: the list lays its
    // header and scroll bars out once, as redraw comes back, not at each step.
    CListCtrl& list = GetList();
    list.SetRedraw(FALSE);
    PrepareList();
    CRect window;
    // The window rectangle, not the client one, sizes the list here, as OnNcCalcSize later does
    // with the rectangle it is offered.
    GetWindowRect(&window);
    PlaceList(window.Width(), window.Height());
    list.SetRedraw(TRUE);
    return TRUE;
}

// The list sits under the caption strip and takes the remaining height, cy - kCaptionHeight,
// across the full width.
void CLogPaneBase::PlaceList(int cx, int cy)
{
    // Until the form is made, Create places the list itself.
    if (m_hList != NULL)
        ::SetWindowPos(m_hList, NULL, 0, kCaptionHeight, cx, cy - kCaptionHeight, SWP_NOZORDER | SWP_NOACTIVATE);
}

void CLogPaneBase::AddColumns(LPCTSTR lpszFirst, int cxFirst, LPCTSTR lpszSecond, int cxSecond)
{
    CListCtrl& list = GetList();
    // Removes the list's sunken edge, so it meets the caption strip and the pane edges directly.
    list.ModifyStyleEx(WS_EX_CLIENTEDGE, 0);
    list.SetExtendedStyle(list.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    list.InsertColumn(0, lpszFirst, LVCFMT_LEFT, cxFirst);
    list.InsertColumn(1, lpszSecond, LVCFMT_LEFT, cxSecond);
}

// Only the strip is invalidated, and without erasing, since OnEraseBkgnd erases nothing and
// OnPaint fills the whole strip.
void CLogPaneBase::SetCaption(LPCTSTR lpszCaption)
{
    m_strCaption = lpszCaption;
    CRect strip;
    GetClientRect(&strip);
    strip.bottom = kCaptionHeight;
    InvalidateRect(&strip, FALSE);
}

void CLogPaneBase::OnNcCalcSize(BOOL bCalcValidRects, NCCALCSIZE_PARAMS* lpncsp)
{
    const RECT& rect = lpncsp->rgrc[0];
    // Reads rgrc[0] before the base class turns it into the client area, so the list follows every
    // change of the frame's size.
    PlaceList(rect.right - rect.left, rect.bottom - rect.top);
    CFormView::OnNcCalcSize(bCalcValidRects, lpncsp);
}

void CLogPaneBase::OnSize(UINT nType, int cx, int cy)
{
    // The list fills the pane at any size: a form's scroll bars, set again
    // at each size, would change the frame and place the list anew each time.
    CView::OnSize(nType, cx, cy);
}

BOOL CLogPaneBase::OnEraseBkgnd(CDC*)
{
    // The strip and the list cover the whole pane.
    return TRUE;
}

void CLogPaneBase::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    CRect strip(0, 0, client.Width(), kCaptionHeight);
    dc.FillSolidRect(&strip, kCaptionBack);
    CFont* pFont = GetCaptionFont();
    // When GetCaptionFont gives no font with a created handle, the caption is drawn in the device
    // context's default font, and nothing is restored.
    CFont* pOld = pFont != NULL && pFont->GetSafeHandle() != NULL ? dc.SelectObject(pFont) : NULL;
    dc.SetTextColor(kCaptionText);
    dc.SetBkColor(kCaptionBack);
    dc.TextOut(kCaptionIndent, 0, m_strCaption);
    if (pOld != NULL)
        dc.SelectObject(pOld);
}

// ---------------------------------------------------------------------------
IMPLEMENT_DYNCREATE(CLogBatchScriptProcessView, CLogPaneBase)

// Enter on a row shows its instance as a click does: the keyboard moves the
// selection, and a keyboard user reaches every instance.
BEGIN_MESSAGE_MAP(CLogBatchScriptProcessView, CLogPaneBase)
    ON_NOTIFY(NM_CLICK, IDC_LOG_INSTANCE_LIST, OnListClick)
    ON_NOTIFY(NM_RETURN, IDC_LOG_INSTANCE_LIST, OnListClick)
END_MESSAGE_MAP()

CLogBatchScriptProcessView::CLogBatchScriptProcessView()
    : CLogPaneBase(IDD_LOG_INSTANCES, IDC_LOG_INSTANCE_LIST)
{
    // Remains the caption until a Fill that finds items sets "Instances".
    m_strCaption = "Caption Not Set!!!";
}

void CLogBatchScriptProcessView::PrepareList()
{
    AddColumns("Instance", kLogListInstanceWidth, kDateTimeColumn, kLogListTimeWidth);
}

void CLogBatchScriptProcessView::OnInitialUpdate()
{
    CLogPaneBase::OnInitialUpdate();
    // The column starts hidden and comes back with its width; the log's
    // own properties may have hidden it already.
    if (CLogSplitter* pSplitter = GetLowerSplitter())
    {
        pSplitter->HideColumn(0);
        pSplitter->SetHiddenColumnInfo(kInstanceColumnWidth, 0);
    }
}

void CLogBatchScriptProcessView::OnUpdate(CView*, LPARAM lHint, CObject* pHint)
{
    // Other hints, including kHintShowItem, leave the instances list as it is.
    if ((lHint == kHintLinkItems || lHint == kHintStepItems) && pHint != NULL)
        Fill(static_cast<CLogHint*>(pHint)->m_nKey);
}

void CLogBatchScriptProcessView::Fill(long nDiagramKey)
{
    CBatchLogDoc* pDoc = LogDocumentOf(this);
    if (pDoc == NULL)
        return;
    CListCtrl& list = GetList();
    ListFill fill(list);
    m_rows.clear();
    std::vector<CPBatchLogItemBase*> items;
    pDoc->GetLogItems(items, nDiagramKey);
    CLogHint first(nDiagramKey, kFirstInstance);
    // With no instances the list stays empty and column 0 stays as it was, but the properties pane
    // is still told to show instance 1 of the key.
    if (items.empty())
    {
        pDoc->UpdateAllViews(this, kHintShowItem, &first);
        return;
    }
    if (CLogSplitter* pSplitter = GetLowerSplitter())
        pSplitter->ShowColumn(0);
    SetCaption("Instances");
    int row = 0;
    for (CPBatchLogItemBase* pItem : items)
    {
        CString instance;
        instance.Format("%d", (int)pItem->GetCounter());
        list.InsertItem(row, instance);
        list.SetItemText(row, 1, FormatLogTime(pItem->GetStartTime()));
        // The row map keeps the diagram key and counter, so a click reads back the instance
        // without parsing the row's text.
        m_rows[row] = {nDiagramKey, (long)pItem->GetCounter()};
        ++row;
    }
    // Selecting the row sends LVN_ITEMCHANGED, not NM_CLICK, so it sends no hint of its own. The
    // hint below names kFirstInstance rather than the counter of row 0.
    list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    pDoc->UpdateAllViews(this, kHintShowItem, &first);
}

const LogRowItem* CLogBatchScriptProcessView::GetRowItem(int row) const
{
    auto found = m_rows.find(row);
    // NULL for -1 (no row selected) or for a row the last Fill did not record.
    return found == m_rows.end() ? NULL : &found->second;
}

void CLogBatchScriptProcessView::OnListClick(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
    CBatchLogDoc* pDoc = LogDocumentOf(this);
    // A click that leaves no row selected gives -1, and then nothing is sent.
    const LogRowItem* pRow = GetRowItem(GetList().GetNextItem(-1, LVNI_SELECTED));
    if (pDoc == NULL || pRow == NULL)
        return;
    CWaitCursor wait;
    CLogHint hint(pRow->nKey, pRow->nInstance);
    pDoc->UpdateAllViews(this, kHintShowItem, &hint);
}

// ---------------------------------------------------------------------------
IMPLEMENT_DYNCREATE(CLogBatchView, CLogPaneBase)

// Enter on a row opens its text as a double click does.
BEGIN_MESSAGE_MAP(CLogBatchView, CLogPaneBase)
    ON_NOTIFY(NM_DBLCLK, IDC_LOG_PROPERTY_LIST, OnListDblClk)
    ON_NOTIFY(NM_RETURN, IDC_LOG_PROPERTY_LIST, OnListDblClk)
END_MESSAGE_MAP()

CLogBatchView::CLogBatchView() : CLogPaneBase(IDD_LOG_PROPERTIES, IDC_LOG_PROPERTY_LIST)
{
}

void CLogBatchView::PrepareList()
{
    {
        CWindowDC dc(NULL);
        // Converts points to pixels at the screen's vertical DPI, and the negative height requests
        // character height. For example, 10 points at 96 DPI gives -(960 / 72) = -13. The screen
        // DC is released at the end of the block.
        m_fontCaption.CreateFont(-(kCaptionPoints * dc.GetDeviceCaps(LOGPIXELSY) / 72), 0, 0, 0, FW_BOLD, FALSE,
                                 FALSE, FALSE, DEFAULT_CHARSET, OUT_CHARACTER_PRECIS, CLIP_CHARACTER_PRECIS,
                                 DEFAULT_QUALITY, DEFAULT_PITCH, "MS Sans Serif");
    }
    AddColumns("Name", kNameWidth, "Values", kValueWidth);
}

void CLogBatchView::OnInitialUpdate()
{
    CLogPaneBase::OnInitialUpdate();
    // The first window's pane is filled as its document opens; a further
    // window's starts on the properties of the run log itself.
    CBatchLogDoc* pDoc = LogDocumentOf(this);
    if (pDoc != NULL && pDoc->GetCurrentLog() != NULL && GetList().GetItemCount() == 0)
        ShowItem(0, -1);
}

void CLogBatchView::OnUpdate(CView*, LPARAM lHint, CObject* pHint)
{
    if (lHint == kHintShowItem && pHint != NULL)
    {
        const CLogHint* pItem = static_cast<CLogHint*>(pHint);
        ShowItem(pItem->m_nKey, pItem->m_nInstance);
    }
}

void CLogBatchView::ShowItem(long nDiagramKey, long nInstance)
{
    CBatchLogDoc* pDoc = LogDocumentOf(this);
    if (pDoc == NULL)
        return;
    // Key 0 with instance -1, as OnInitialUpdate passes, names the run log itself.
    CPBatchLogItemBase* pItem = pDoc->GetLogItem(nDiagramKey, nInstance);
    CListCtrl& list = GetList();
    ListFill fill(list);
    m_rows.clear();
    CLogSplitter* pSplitter = GetLowerSplitter();
    // With no item, m_rows stays empty, so a double click on the message rows opens nothing.
    if (pItem == NULL)
    {
        if (pSplitter != NULL)
            pSplitter->HideColumn(0);
        SetCaption("");
        list.InsertItem(0, "");
        list.InsertItem(1, "");
        list.SetItemText(1, 1, kNoProperties);
        return;
    }
    // Steps and links keep their instances beside their properties.
    static const struct
    {
        NeoClassID classID;
        const char* caption;
        BOOL bInstances;
    } kKinds[] = {
        {kClassBatchLog, "Batch Properties", FALSE},
        {kClassBatchLogItemLink, "Link Properties", TRUE},
        {kClassBatchLogItemProcess, "Process Properties", TRUE},
        {kClassBatchLogItemTrigger, "Trigger Properties", FALSE},
    };
    // An item whose class is not in the table keeps the previous caption and leaves column 0 as it
    // was.
    for (const auto& kind : kKinds)
    {
        if (pItem->getClassID() != kind.classID)
            continue;
        if (pSplitter != NULL && kind.bInstances)
            pSplitter->ShowColumn(0);
        else if (pSplitter != NULL)
            pSplitter->HideColumn(0);
        SetCaption(kind.caption);
    }
    int row = 0;
    // Rows with an empty name are skipped, so list rows and the item's row indexes can differ. The
    // map keeps the item's id and the row's name for OpenRow.
    for (int index = 0; index < pItem->GetRowCount(); ++index)
    {
        CString name, value;
        pItem->GetRow(index, name, value);
        if (name.IsEmpty())
            continue;
        list.InsertItem(row, name);
        list.SetItemText(row, 1, value);
        m_rows[row] = {(long)pItem->getID(), name};
        ++row;
    }
}

const LogRowProperty* CLogBatchView::GetRowProperty(int row) const
{
    auto found = m_rows.find(row);
    return found == m_rows.end() ? NULL : &found->second;
}

void CLogBatchView::OpenRow(int row)
{
    const LogRowProperty* pRow = GetRowProperty(row);
    CBatchLogDoc* pDoc = LogDocumentOf(this);
    if (pRow == NULL || pDoc == NULL)
        return;
    // Looks the item up again by id, so an item the document no longer finds opens nothing.
    CPBatchLogItemBase* pItem = pDoc->FindLogItem(pRow->nItemID);
    if (pItem == NULL)
        return;
    CString text;
    pItem->GetRowText(pRow->strName, text);
    // An empty text opens no viewer.
    if (!text.IsEmpty() && g_viewer != NULL)
        g_viewer(this, pRow->strName, text);
}

void CLogBatchView::OnListDblClk(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
    // With no row selected this passes -1, which GetRowProperty turns into NULL.
    OpenRow(GetList().GetNextItem(-1, LVNI_SELECTED));
}
