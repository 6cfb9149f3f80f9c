// The list engine's data: items, sub-items and columns, selection, focus
// and anchor, styles, colours, image lists and the notifications.
#include <controls/listctrl.h>

#include "item_text.h"

#include <tchar.h>

#include <algorithm>
#include <cstring>

namespace
{
// Marks a text pointer that this code allocated and must delete: it is neither NULL nor the
// LPSTR_TEXTCALLBACK sentinel, which means the parent supplies the text on request.
BOOL IsHeapText(LPCTSTR p)
{
    return p != NULL && p != LPSTR_TEXTCALLBACK;
}

// Deletes the text only when it is an owned heap buffer, then sets the pointer to NULL in every
// case. A callback sentinel is dropped without being freed.
void FreeText(LPTSTR& p)
{
    if (IsHeapText(p))
        delete[] p;
    p = NULL;
}

// Copies text into a buffer of nMax characters, cut at a character boundary.
void CopyInto(LPTSTR lpszBuffer, int nMax, LPCTSTR lpszText)
{
    // A NULL buffer or a size of zero or less gets nothing written. Otherwise lstrcpyn writes at
    // most nMax-1 characters plus a terminator. A NULL or callback source is written as the empty
    // string.
    if (lpszBuffer == NULL || nMax <= 0)
        return;
    lstrcpyn(lpszBuffer, lpszText != NULL && lpszText != LPSTR_TEXTCALLBACK ? lpszText : TEXT(""), nMax);
}
}  // namespace

// A sub-item record owns its text buffer.
SECListSubItem::~SECListSubItem()
{
    FreeText(m_pszText);
}

// An item owns its sub-item records as well as its main text, so deleting an item frees every cell
// in its row.
SECListItem::~SECListItem()
{
    for (SECListSubItem* p : m_subItems)
        delete p;
    FreeText(m_pszText);
}

// Sub-item indexes are 1-based, so slot n is m_subItems[n-1]. Index 0 names the item's own text,
// which is held on the item, so 0 and out-of-range indexes return NULL.
SECListSubItem* SECListItem::GetSubItem(int nSubItem) const
{
    return nSubItem >= 1 && nSubItem <= GetSubItemCount() ? m_subItems[nSubItem - 1] : NULL;
}

SECListPaintContext::SECListPaintContext(CDC* pDCIn) : pDC(pDCIn)
{
    // Zeroes the whole LVITEM, so any field the painter does not set reads as zero or NULL.
    memset(&lvi, 0, sizeof(lvi));
}

// ---------------------------------------------------------------- construction

SECListBaseC::SECListBaseC()
    : m_pszScratch(new TCHAR[kListTextMax]), m_pTip(new SECListTip(this)), m_pEdit(new SECListEdit(this))
{
    // The scratch buffer of kListTextMax characters starts as an empty string. GetCellText reuses
    // it for every cell it reads.
    m_pszScratch[0] = 0;
    // The colour fields are filled from the system palette at construction, before any window
    // exists.
    LoadSysColors();
}

SECListBaseC::~SECListBaseC()
{
    // The tip and edit windows are destroyed only if they were ever created, and before their C++
    // objects are deleted.
    if (m_pTip->m_hWnd != NULL)
        m_pTip->DestroyWindow();
    if (m_pEdit->m_hWnd != NULL)
        m_pEdit->DestroyWindow();
    delete m_pTip;
    delete m_pEdit;
    // The list owns every item and column record and frees them here.
    for (SECListItem* p : m_items)
        delete p;
    for (SECListColumn* p : m_columns)
        delete p;
    delete[] m_pszScratch;
}

void SECListBaseC::LoadSysColors()
{
    // Each colour is read once from the current system colours. The inactive, active and plain
    // backgrounds all start from the window colour.
    m_clrText = ::GetSysColor(COLOR_WINDOWTEXT);
    m_clrTextBk = ::GetSysColor(COLOR_WINDOW);
    m_clrSelText = ::GetSysColor(COLOR_HIGHLIGHTTEXT);
    m_clrSelBk = ::GetSysColor(COLOR_HIGHLIGHT);
    m_clrGrayText = ::GetSysColor(COLOR_GRAYTEXT);
    m_clrInactiveBk = ::GetSysColor(COLOR_WINDOW);
    m_clrActiveBk = ::GetSysColor(COLOR_WINDOW);
    m_clrTipBk = ::GetSysColor(COLOR_INFOBK);
    m_clrTipText = ::GetSysColor(COLOR_INFOTEXT);
    m_clrBk = ::GetSysColor(COLOR_WINDOW);
}

// The class name and window name are ignored. Creation always goes through CreateEx with no
// extended style.
BOOL SECListBaseC::Create(LPCTSTR, LPCTSTR, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID,
                          CCreateContext* pContext)
{
    return Create(dwStyle, 0, rect, pParentWnd, nID, pContext);
}

BOOL SECListBaseC::Create(DWORD dwStyle, DWORD dwExStyle, const RECT& rect, CWnd* pParentWnd, UINT nID,
                          CCreateContext* pContext)
{
    // The extended style is passed as given. List-specific bits are split off later in
    // PreCreateHook.
    return CreateEx(dwExStyle, dwStyle, rect, pParentWnd, nID, pContext);
}

BOOL SECListBaseC::CreateWithoutExStyle(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return Create(dwStyle, 0, rect, pParentWnd, nID);
}

BOOL SECListBaseC::CreateEx(DWORD dwExStyle, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID,
                            CCreateContext* pContext)
{
    // The creation context is passed as the creation parameter, with NULL for both class name and
    // window name.
    return CWnd::CreateEx(dwExStyle, NULL, NULL, dwStyle, rect, pParentWnd, nID, (LPVOID)pContext);
}

BOOL SECListBaseC::PreCreateWindow(CREATESTRUCT& cs)
{
    // If the base class rejects the creation parameters, the list-style hook is not run.
    if (!CWnd::PreCreateWindow(cs))
        return FALSE;
    PreCreateHook(cs);
    return TRUE;
}

void SECListBaseC::PreCreateHook(CREATESTRUCT& cs)
{
    // The style bits covered by these two masks are copied into the list's own style words. The
    // copy does not redraw, because no window exists yet.
    ModifyListStyle(0, cs.style & 0xF3FF, FALSE);
    ModifyListExStyle(0, cs.dwExStyle & 0x0FF00000, FALSE);
    // The same bits are then cleared from the CREATESTRUCT, so the created window does not carry
    // them. From here on, the list reads them only through its own style words.
    cs.style &= ~0xF3FFu;
    cs.dwExStyle &= ~0x0FF00000u;
}

BOOL SECListBaseC::ReplaceDialogItem(UINT nID, CWnd* pParent)
{
    // Swaps a dialog placeholder for a list with the same ID. Returns FALSE, leaving everything
    // unchanged, when the dialog has no child with that ID.
    CWnd* pItem = pParent->GetDlgItem(nID);
    if (pItem == NULL)
        return FALSE;
    // The placeholder's styles are kept and a border is always added.
    DWORD dwStyle = pItem->GetStyle() | WS_BORDER;
    DWORD dwExStyle = pItem->GetExStyle();
    CRect rect;
    pItem->GetWindowRect(&rect);
    // The placeholder's screen rectangle is converted to parent client coordinates before the
    // placeholder is destroyed, so the new list covers the same area.
    pParent->ScreenToClient(&rect);
    pItem->DestroyWindow();
    return Create(dwStyle, dwExStyle, rect, pParent, nID);
}

CScrollBar* SECListBaseC::GetScrollBarCtrl(int nBar) const
{
    // Only SB_HORZ and SB_VERT are recognised. Without a window, or for any other bar, the result
    // is NULL.
    if (m_hWnd == NULL || (nBar != SB_HORZ && nBar != SB_VERT))
        return NULL;
    // The scroll bars are found as child windows of the list by their fixed control IDs.
    HWND hBar = ::GetDlgItem(m_hWnd, nBar == SB_HORZ ? SEC_IDW_HSCROLL : SEC_IDW_VSCROLL);
    return hBar != NULL ? (CScrollBar*)CWnd::FromHandle(hBar) : NULL;
}

// ---------------------------------------------------------------- colours and fonts

COLORREF SECListBaseC::GetBkColor() const
{
    // A disabled window paints with the menu colour, whatever background was set.
    if (m_hWnd != NULL && !IsWindowEnabled())
        return ::GetSysColor(COLOR_MENU);
    return m_clrBk;
}

CFont* SECListBaseC::GetItemFont() const
{
    // With no font assigned, both the item font and the header font fall back to the stock GUI
    // font.
    return m_pItemFont != NULL ? m_pItemFont : (CFont*)CFont::FromHandle((HFONT)::GetStockObject(DEFAULT_GUI_FONT));
}

CFont* SECListBaseC::GetHeaderFont() const
{
    return m_pHeaderFont != NULL ? m_pHeaderFont : (CFont*)CFont::FromHandle((HFONT)::GetStockObject(DEFAULT_GUI_FONT));
}

CWnd* SECListBaseC::GetNotifyTarget() const
{
    // Notifications go to an explicitly set window if there is one, and to the parent window
    // otherwise.
    return m_pNotifyWnd != NULL ? m_pNotifyWnd : GetParent();
}

// ---------------------------------------------------------------- columns

SECListColumn* SECListBaseC::GetColumnRecord(int nCol) const
{
    // Columns are indexed by display position. A position outside 0..count-1 gives NULL.
    return nCol >= 0 && nCol < GetColumnCount() ? m_columns[nCol] : NULL;
}

int SECListBaseC::GetColumnSubItem(int nCol) const
{
    SECListColumn* p = GetColumnRecord(nCol);
    // Returns -1 when no column stands at that position.
    return p != NULL ? p->iSubItem : -1;
}

int SECListBaseC::MainColumn() const
{
    // The main column is the one bound to sub-item 0, which holds the item's own text. It need not
    // be at position 0.
    for (int i = 0; i < GetColumnCount(); i++)
    {
        if (m_columns[i]->iSubItem == 0)
            return i;
    }
    return -1;
}

int SECListBaseC::InsertColumn(int nCol, LPCTSTR lpszHeading, int nFormat, int nWidth, int nSubItem, BOOL bRedraw)
{
    SECListColumn* p = new SECListColumn;
    p->strHeading = lpszHeading != NULL ? lpszHeading : TEXT("");
    p->fmt = nFormat;
    p->cx = nWidth;
    p->iSubItem = nSubItem;
    return InsertColumnRecord(nCol, p, bRedraw);
}

int SECListBaseC::InsertColumnFromInfo(int nCol, const LVCOLUMN* pInfo, BOOL bRedraw)
{
    // Each field missing from the mask takes a default: empty heading, format 0, width -1 and
    // sub-item -1. Sub-item -1 makes InsertColumnRecord give the column a new slot.
    return InsertColumn(nCol, (pInfo->mask & LVCF_TEXT) && pInfo->pszText != NULL ? pInfo->pszText : TEXT(""),
                        (pInfo->mask & LVCF_FMT) ? pInfo->fmt : 0, (pInfo->mask & LVCF_WIDTH) ? pInfo->cx : -1,
                        (pInfo->mask & LVCF_SUBITEM) ? pInfo->iSubItem : -1, bRedraw);
}

int SECListBaseC::AddColumnFromInfo(const LVCOLUMN* pInfo)
{
    return InsertColumnFromInfo(GetColumnCount(), pInfo, TRUE);
}

int SECListBaseC::AddColumn(LPCTSTR lpszHeading, int nFormat, int nWidth, int nSubItem)
{
    return InsertColumn(GetColumnCount(), lpszHeading, nFormat, nWidth, nSubItem, TRUE);
}

int SECListBaseC::AddColumnRecord(SECListColumn* pColumn)
{
    return InsertColumnRecord(GetColumnCount(), pColumn, TRUE);
}

// A column without a sub-item index of its own takes a new slot at the end
// of every item, wherever the column stands, so that the columns after it
// keep their indexes and their texts; the slot count is the number of
// sub-item slots every item has.
int SECListBaseC::InsertColumnRecord(int nCol, SECListColumn* pColumn, BOOL bRedraw)
{
    // Any label edit and tip are closed before the columns change, because their positions depend
    // on the column layout.
    EndLabelEdit(TRUE);
    HideTip();
    // The position is clamped into 0..count. For example, inserting at 9 with 3 columns inserts at
    // 3, and the clamped position is returned.
    nCol = std::max(0, std::min(nCol, GetColumnCount()));
    // Position 0 always becomes a left-aligned main column bound to sub-item 0, whatever the
    // record asked for.
    if (nCol == 0)
    {
        pColumn->fmt = LVCFMT_LEFT;
        pColumn->iSubItem = 0;
    }
    // A sub-item index of -1, or one past the current slot count, opens a new slot. For example,
    // with 3 slots the column gets sub-item 4, and every existing item gains a fourth empty
    // sub-item record.
    if (pColumn->iSubItem == -1 || pColumn->iSubItem > m_nSubItemSlots)
    {
        pColumn->iSubItem = ++m_nSubItemSlots;
        for (SECListItem* pItem : m_items)
            AppendSubItems(pItem);
        // A new slot's column with width -1 or -2 is given a width of 10.
        if (pColumn->cx == -1 || pColumn->cx == -2)
            pColumn->cx = 10;
    }
    m_columns.insert(m_columns.begin() + nCol, pColumn);
    // Relayout happens only when both the caller and m_bAutoRelayout ask for it. Otherwise the
    // caller must relayout itself.
    if (bRedraw && m_bAutoRelayout)
    {
        if (HasListExStyle(LVXS_FITFIRSTCOLUMN))
            FitFirstColumn();
        ResetItemHeights();
        if (m_hWnd != NULL)
            Invalidate();
    }
    return nCol;
}

// The main column owns no sub-item records, so it is kept while items
// exist: removing it would leave no column for the item texts.
BOOL SECListBaseC::DeleteColumn(int nCol)
{
    SECListColumn* pColumn = GetColumnRecord(nCol);
    // Returns FALSE for a position with no column.
    if (pColumn == NULL || (pColumn->iSubItem == 0 && GetItemCount() > 0))
        return FALSE;
    EndLabelEdit(TRUE);
    HideTip();
    int nSubItem = pColumn->iSubItem;
    // Deleting the sub-item record shifts every later slot down by one. For example, with
    // [s1,s2,s3,s4], deleting sub-item 2 leaves [s1,s3,s4].
    if (nSubItem > 0)
    {
        for (SECListItem* pItem : m_items)
        {
            // Items with fewer records than the index are skipped.
            if (nSubItem <= pItem->GetSubItemCount())
            {
                delete pItem->m_subItems[nSubItem - 1];
                pItem->m_subItems.erase(pItem->m_subItems.begin() + (nSubItem - 1));
            }
        }
        m_nSubItemSlots--;
    }
    // Unless LVXS_KEEPDELETEDWIDTH is set, the deleted column's width is added to the first other
    // column bound to sub-item 0.
    if (!HasListExStyle(LVXS_KEEPDELETEDWIDTH))
    {
        for (SECListColumn* p : m_columns)
        {
            if (p != pColumn && p->iSubItem == 0)
            {
                p->cx += pColumn->cx;
                break;
            }
        }
    }
    m_columns.erase(m_columns.begin() + nCol);
    delete pColumn;
    // Columns bound past the removed slot are renumbered to match the shifted records. For
    // example, a column bound to sub-item 3 becomes 2 and still shows the text it showed before.
    if (nSubItem > 0)
    {
        for (SECListColumn* p : m_columns)
        {
            if (p->iSubItem > nSubItem)
                p->iSubItem--;
        }
    }
    if (m_hWnd != NULL)
        Invalidate();
    return TRUE;
}

BOOL SECListBaseC::DeleteColumnByHeading(LPCTSTR lpszHeading)
{
    int nCol, nSubItem;
    return FindColumn(lpszHeading, nCol, nSubItem) && DeleteColumn(nCol);
}

void SECListBaseC::DeleteAllColumns()
{
    // Every column record is freed and the slot count returns to 0. Then all sub-item records of
    // every item are freed, leaving only the items' own texts.
    while (!m_columns.empty())
    {
        delete m_columns.back();
        m_columns.pop_back();
    }
    m_nSubItemSlots = 0;
    for (SECListItem* pItem : m_items)
        RemoveSubItems(pItem);
    RecalcLayout();
}

BOOL SECListBaseC::GetColumn(int nCol, LVCOLUMN* pInfo) const
{
    SECListColumn* p = GetColumnRecord(nCol);
    if (p == NULL)
        return FALSE;
    // Only the fields named in the mask are filled. The heading is copied into the caller's
    // buffer, cut to cchTextMax.
    if (pInfo->mask & LVCF_TEXT)
        CopyInto(pInfo->pszText, pInfo->cchTextMax, p->strHeading);
    if (pInfo->mask & LVCF_FMT)
        pInfo->fmt = p->fmt;
    if (pInfo->mask & LVCF_SUBITEM)
        pInfo->iSubItem = p->iSubItem;
    if (pInfo->mask & LVCF_WIDTH)
        pInfo->cx = p->cx;
    return TRUE;
}

BOOL SECListBaseC::SetColumn(int nCol, const LVCOLUMN* pInfo, BOOL bRedraw)
{
    SECListColumn* p = GetColumnRecord(nCol);
    if (p == NULL)
        return FALSE;
    // A NULL text with LVCF_TEXT leaves the heading unchanged. The sub-item binding can't be
    // changed here.
    if ((pInfo->mask & LVCF_TEXT) && pInfo->pszText != NULL)
        p->strHeading = pInfo->pszText;
    if (pInfo->mask & LVCF_FMT)
        p->fmt = pInfo->fmt;
    if (pInfo->mask & LVCF_WIDTH)
        p->cx = pInfo->cx;
    // The redraw path redoes row heights and, under LVXS_FITFIRSTCOLUMN, refits the first column.
    if (bRedraw)
    {
        ResetItemHeights();
        if (HasListExStyle(LVXS_FITFIRSTCOLUMN))
            FitFirstColumn();
        if (m_hWnd != NULL)
            Invalidate();
    }
    return TRUE;
}

int SECListBaseC::GetColumnLeft(int nCol) const
{
    int x = 0;
    // Adds the widths of all columns before nCol, then subtracts the horizontal scroll offset. For
    // example, widths 100 and 80 with an offset of 30 put column 2's left edge at 150.
    for (int i = 0; i < nCol && i < GetColumnCount(); i++)
        x += m_columns[i]->cx;
    return x - m_nHorzOffset;
}

int SECListBaseC::GetColumnRight(int nCol) const
{
    return GetColumnLeft(nCol) + GetColumnWidth(nCol);
}

BOOL SECListBaseC::SetColumnWidth(int nCol, int cx)
{
    SECListColumn* p = GetColumnRecord(nCol);
    if (p == NULL)
        return FALSE;
    // Only the record changes. No relayout or redraw is done here.
    p->cx = cx;
    return TRUE;
}

int SECListBaseC::GetColumnWidth(int nCol) const
{
    // With no columns at all, the whole item area counts as one column's width, for any nCol.
    if (GetColumnCount() == 0)
    {
        CRect area;
        GetItemAreaRect(&area);
        return area.Width();
    }
    SECListColumn* p = GetColumnRecord(nCol);
    return p != NULL ? p->cx : 0;
}

BOOL SECListBaseC::SetColumnFormat(int nCol, int fmt)
{
    SECListColumn* p = GetColumnRecord(nCol);
    if (p == NULL)
        return FALSE;
    p->fmt = fmt;
    return TRUE;
}

int SECListBaseC::GetColumnFormat(int nCol) const
{
    SECListColumn* p = GetColumnRecord(nCol);
    return p != NULL ? p->fmt : 0;
}

BOOL SECListBaseC::SetColumnHeading(int nCol, LPCTSTR lpszHeading)
{
    SECListColumn* p = GetColumnRecord(nCol);
    if (p == NULL)
        return FALSE;
    p->strHeading = lpszHeading;
    return TRUE;
}

CString SECListBaseC::GetColumnHeading(int nCol) const
{
    SECListColumn* p = GetColumnRecord(nCol);
    return p != NULL ? p->strHeading : CString();
}

BOOL SECListBaseC::FindColumn(LPCTSTR lpszHeading, int& nCol, int& nSubItem) const
{
    // Headings are compared exactly and case-sensitively. The first match in display order wins.
    for (int i = 0; i < GetColumnCount(); i++)
    {
        if (_tcscmp(m_columns[i]->strHeading, lpszHeading) == 0)
        {
            nCol = i;
            nSubItem = m_columns[i]->iSubItem;
            return TRUE;
        }
    }
    return FALSE;
}

BOOL SECListBaseC::HasColumnHeading(LPCTSTR lpszHeading) const
{
    int nCol, nSubItem;
    return FindColumn(lpszHeading, nCol, nSubItem);
}

// ---------------------------------------------------------------- item records

SECListItem* SECListBaseC::GetItemRecord(int nRow) const
{
    // Rows are indexes into m_items. A row outside 0..count-1 gives NULL.
    return nRow >= 0 && nRow < GetItemCount() ? m_items[nRow] : NULL;
}

int SECListBaseC::FindItemRecord(const SECListItem* pItem) const
{
    // A linear search by pointer identity. Returns -1 if the record is not in this list.
    for (int i = 0; i < GetItemCount(); i++)
    {
        if (m_items[i] == pItem)
            return i;
    }
    return -1;
}

void SECListBaseC::AppendSubItems(SECListItem* pItem)
{
    // Pads the item with empty sub-item records until it has one per slot. An item that already
    // has at least that many is left unchanged.
    while (pItem->GetSubItemCount() < m_nSubItemSlots)
        pItem->m_subItems.push_back(new SECListSubItem);
}

void SECListBaseC::RemoveSubItems(SECListItem* pItem)
{
    // Frees every sub-item record of the item. The item's own text is kept.
    for (SECListSubItem* p : pItem->m_subItems)
        delete p;
    pItem->m_subItems.clear();
}

void SECListBaseC::InitItemRecord(SECListItem* pItem)
{
    AppendSubItems(pItem);
}

SECListItem* SECListBaseC::NewItemRecord()
{
    SECListItem* pItem = new SECListItem;
    InitItemRecord(pItem);
    return pItem;
}

int SECListBaseC::InsertItemRecord(int nRow, SECListItem* pItem)
{
    // The row is clamped into 0..count, so -1 inserts at the top and any large value appends. The
    // clamped row is returned.
    nRow = std::max(0, std::min(nRow, GetItemCount()));
    InsertItemRecords(nRow, std::vector<SECListItem*>(1, pItem));
    return nRow;
}

void SECListBaseC::InsertItemRecords(int nRow, const std::vector<SECListItem*>& items)
{
    int n = (int)items.size();
    // An empty batch changes nothing and sends nothing.
    if (n == 0)
        return;
    m_items.insert(m_items.begin() + nRow, items.begin(), items.end());
    // Every tracked row at or after the insertion point moves down by the batch size. For example,
    // a focus on row 4 with 2 rows inserted at row 3 becomes row 6. Rows of -1 never satisfy the
    // test and so stay -1.
    for (int* pRow : {&m_nFocusRow, &m_nDropRow, &m_nAnchorRow, &m_nEditRow, &m_nEditCandidate})
    {
        if (*pRow >= nRow)
            *pRow += n;
    }
    // Adding the same amount to the matching entries keeps the selection sorted.
    for (int& r : m_selection)
    {
        if (r >= nRow)
            r += n;
    }
    for (SECListItem* pItem : items)
        AppendSubItems(pItem);
    // When nothing had focus, row 0 takes the focus and is selected.
    if (m_nFocusRow == -1)
        SetFocusAndSelect(0, TRUE);
    // A label edit at or after the insertion point is repositioned over its row's new place.
    if (m_nEditRow >= nRow)
        PlaceEdit();
}

int SECListBaseC::InsertItem(const LVITEM* pInfo)
{
    SECListItem* pItem = NewItemRecord();
    LVITEM lvi = *pInfo;
    // The record is inserted empty, and then the fields in pInfo are applied to its main text
    // only.
    lvi.iSubItem = 0;
    lvi.iItem = InsertItemRecord(pInfo->iItem, pItem);
    // Redraw and relayout follow m_bAutoRelayout. The returned index is the clamped row where the
    // item landed.
    SetItem(&lvi, m_bAutoRelayout);
    if (m_bAutoRelayout)
        RecalcLayout();
    return lvi.iItem;
}

int SECListBaseC::InsertItemFields(UINT nMask, int nItem, LPCTSTR lpszText, UINT nState, UINT nStateMask,
                                   int nImage, LPARAM lParam)
{
    LVITEM lvi = {};
    lvi.mask = nMask;
    lvi.iItem = nItem;
    lvi.pszText = (LPTSTR)lpszText;
    lvi.state = nState;
    lvi.stateMask = nStateMask;
    lvi.iImage = nImage;
    lvi.lParam = lParam;
    return InsertItem(&lvi);
}

int SECListBaseC::InsertItemWithImage(int nItem, LPCTSTR lpszText, int nImage)
{
    return InsertItemFields(LVIF_TEXT | LVIF_IMAGE, nItem, lpszText, 0, 0, nImage, 0);
}

int SECListBaseC::InsertItemText(int nItem, LPCTSTR lpszText)
{
    return InsertItemFields(LVIF_TEXT, nItem, lpszText, 0, 0, 0, 0);
}

int SECListBaseC::InsertItemAfter(SECListItem* pReference, LVITEM* pItem)
{
    // A NULL reference inserts at the top. A reference not in the list leaves pItem->iItem as the
    // caller set it.
    if (pReference == NULL)
        pItem->iItem = 0;
    else
    {
        int nRow = FindItemRecord(pReference);
        if (nRow >= 0)
            pItem->iItem = nRow + 1;
    }
    return InsertItem(pItem);
}

// The new row takes the reference row's place, so that it stands before it.
int SECListBaseC::InsertItemBefore(SECListItem* pReference, LVITEM* pItem)
{
    if (pReference == NULL)
        pItem->iItem = 0;
    else
    {
        int nRow = FindItemRecord(pReference);
        if (nRow >= 0)
            pItem->iItem = nRow;
    }
    return InsertItem(pItem);
}

// ---------------------------------------------------------------- item fields

BOOL SECListBaseC::SetItem(const LVITEM* pInfo, BOOL bRedraw)
{
    // Returns FALSE when the row does not exist, and then changes nothing.
    SECListItem* pItem = GetItemRecord(pInfo->iItem);
    if (pItem == NULL)
        return FALSE;
    int nRow = pInfo->iItem;
    UINT nReported = 0;
    BOOL bStateChanged = FALSE;
    BOOL bDropChanged = FALSE;
    if (pInfo->mask & LVIF_TEXT)
    {
        LPTSTR* ppText = NULL;
        // Sub-item 0 writes the item's own text. A sub-item index with no record is ignored for
        // text.
        if (pInfo->iSubItem == 0)
            ppText = &pItem->m_pszText;
        else if (SECListSubItem* pSub = pItem->GetSubItem(pInfo->iSubItem))
            ppText = &pSub->m_pszText;
        if (ppText != NULL)
        {
            // Storing the callback sentinel frees any owned text and reports the change to the
            // parent through a set-display-info notification.
            if (pInfo->pszText == LPSTR_TEXTCALLBACK)
            {
                FreeText(*ppText);
                *ppText = LPSTR_TEXTCALLBACK;
                nReported |= LVIF_TEXT;
            }
            else if (*ppText == LPSTR_TEXTCALLBACK && !(pInfo->mask & LVIF_DI_SETITEM))
                nReported |= LVIF_TEXT;
            else
            {
                FreeText(*ppText);
                *ppText = pInfo->pszText != NULL ? CopyText(pInfo->pszText) : NULL;
            }
        }
    }
    // Images exist only on the main item, so an image given for a sub-item is ignored. A callback
    // image is kept unless LVIF_DI_SETITEM is set, and the new image is reported to the parent.
    if ((pInfo->mask & LVIF_IMAGE) && pInfo->iSubItem == 0)
    {
        if (pItem->m_iImage == I_IMAGECALLBACK && !(pInfo->mask & LVIF_DI_SETITEM))
            nReported |= LVIF_IMAGE;
        else
            pItem->m_iImage = pInfo->iImage;
    }
    if (pInfo->mask & LVIF_STATE)
    {
        UINT mask = pInfo->stateMask;
        // The selected, focused and drop-highlighted states are not stored in m_state. They live
        // in the sorted selection vector and in the focus and drop rows, so at most one row holds
        // the focus and at most one is drop-highlighted.
        if (mask & LVIS_SELECTED)
        {
            BOOL bWas = IsItemSelected(nRow);
            if (pInfo->state & LVIS_SELECTED)
                AddToSelection(nRow);
            else
                RemoveFromSelection(nRow);
            bStateChanged |= bWas != IsItemSelected(nRow);
        }
        if (mask & LVIS_FOCUSED)
        {
            int nOld = m_nFocusRow;
            // Clearing the focus only takes effect on the row that holds it. Clearing it on any
            // other row changes nothing.
            if (pInfo->state & LVIS_FOCUSED)
                m_nFocusRow = nRow;
            else if (m_nFocusRow == nRow)
                m_nFocusRow = -1;
            bStateChanged |= nOld != m_nFocusRow;
        }
        if (mask & LVIS_DROPHILITED)
        {
            int nOld = m_nDropRow;
            if (pInfo->state & LVIS_DROPHILITED)
                m_nDropRow = nRow;
            else if (m_nDropRow == nRow)
                m_nDropRow = -1;
            bDropChanged = nOld != m_nDropRow;
            bStateChanged |= bDropChanged;
        }
        // The remaining state bits in the mask are merged into m_state. For example, a mask 0x30
        // with state 0x10 over a stored 0x21 gives 0x11.
        UINT other = mask & ~(LVIS_SELECTED | LVIS_FOCUSED | LVIS_DROPHILITED);
        UINT nNew = (pInfo->state & other) | (pItem->m_state & ~other);
        bStateChanged |= nNew != pItem->m_state;
        pItem->m_state = nNew;
    }
    if (pInfo->mask & LVIF_PARAM)
        pItem->m_lParam = pInfo->lParam;
    if (nReported != 0)
    {
        LVITEM copy = *pInfo;
        copy.mask = nReported;
        NotifySetDispInfo(&copy);
    }
    // Any text change marks the row's height as unknown (-1), so it is measured again.
    if (pInfo->mask & LVIF_TEXT)
        pItem->m_cy = -1;
    BOOL bImageGiven = (pInfo->mask & LVIF_IMAGE) != 0;
    // A redraw happens here only when the mask has text or state and an image was given or a state
    // changed. The row under a label edit is never redrawn here.
    if (bRedraw && m_hWnd != NULL && (pInfo->mask & (LVIF_TEXT | LVIF_STATE)) && (bImageGiven || bStateChanged) &&
        nRow != m_nEditRow)
        RedrawItems(nRow, FALSE, FALSE, FALSE, bDropChanged);
    return TRUE;
}

BOOL SECListBaseC::SetItemFields(int nItem, int nSubItem, UINT nMask, LPCTSTR lpszText, int nImage, UINT nState,
                                 UINT nStateMask, LPARAM lParam)
{
    LVITEM lvi = {};
    lvi.mask = nMask;
    lvi.iItem = nItem;
    lvi.iSubItem = nSubItem;
    lvi.pszText = (LPTSTR)lpszText;
    lvi.iImage = nImage;
    lvi.state = nState;
    lvi.stateMask = nStateMask;
    lvi.lParam = lParam;
    return SetItem(&lvi, TRUE);
}

BOOL SECListBaseC::SetItemText(int nItem, int nSubItem, LPCTSTR lpszText)
{
    return SetItemFields(nItem, nSubItem, LVIF_TEXT, lpszText, 0, 0, 0, 0);
}

BOOL SECListBaseC::SetItemState(int nItem, UINT nState, UINT nMask)
{
    return SetItemFields(nItem, 0, LVIF_STATE, NULL, 0, nState, nMask, 0);
}

BOOL SECListBaseC::SetItemData(int nItem, DWORD_PTR dwData)
{
    return SetItemFields(nItem, 0, LVIF_PARAM, NULL, 0, 0, 0, (LPARAM)dwData);
}

// A text the record does not have (NULL) reads as the empty string.
BOOL SECListBaseC::GetItem(LVITEM* pInfo, BOOL bCopyText, BOOL bNotify)
{
    SECListItem* pItem = GetItemRecord(pInfo->iItem);
    if (pItem == NULL)
        return FALSE;
    int nRow = pInfo->iItem;
    UINT nAsk = 0;
    if (pInfo->mask & LVIF_TEXT)
    {
        LPTSTR pText = NULL;
        if (pInfo->iSubItem == 0)
            pText = pItem->m_pszText;
        else if (SECListSubItem* pSub = pItem->GetSubItem(pInfo->iSubItem))
            pText = pSub->m_pszText;
        // With notification, the caller's buffer is cleared to empty and the parent fills it
        // through get-display-info. Without notification, the caller sees the callback sentinel
        // itself.
        if (pText == LPSTR_TEXTCALLBACK)
        {
            nAsk |= LVIF_TEXT;
            if (!bNotify)
                pInfo->pszText = LPSTR_TEXTCALLBACK;
            else
                CopyInto(pInfo->pszText, pInfo->cchTextMax, TEXT(""));
        }
        else if (bCopyText)
            CopyInto(pInfo->pszText, pInfo->cchTextMax, pText);
        else
            pInfo->pszText = pText != NULL ? pText : (LPTSTR)TEXT("");
    }
    if ((pInfo->mask & LVIF_IMAGE) && pInfo->iSubItem == 0)
    {
        pInfo->iImage = pItem->m_iImage;
        if (pItem->m_iImage == I_IMAGECALLBACK)
            nAsk |= LVIF_IMAGE;
    }
    if (pInfo->mask & LVIF_STATE)
    {
        // Any nonzero callback mask makes every state read ask the parent as well.
        if (m_nCallbackMask != 0)
            nAsk |= LVIF_STATE;
        UINT mask = pInfo->stateMask;
        UINT state = pItem->m_state & mask;
        // The selected, focused and drop-highlighted bits are rebuilt from the tracked rows rather
        // than read from m_state.
        if ((mask & LVIS_SELECTED) && IsItemSelected(nRow))
            state |= LVIS_SELECTED;
        if ((mask & LVIS_FOCUSED) && m_nFocusRow == nRow)
            state |= LVIS_FOCUSED;
        if ((mask & LVIS_DROPHILITED) && m_nDropRow == nRow)
            state |= LVIS_DROPHILITED;
        pInfo->state = state;
    }
    // The item data is filled in whenever the parent will be asked, so the parent can tell which
    // item the question is about.
    if ((pInfo->mask & LVIF_PARAM) || nAsk != 0)
        pInfo->lParam = GetItemLParam(pItem);
    if (bNotify && nAsk != 0)
    {
        // Only the callback fields are put in the mask sent to the parent. The caller's other mask
        // bits are added back afterwards.
        UINT nMask = pInfo->mask;
        pInfo->mask = nAsk;
        NotifyGetDispInfo(pInfo);
        pInfo->mask |= nMask & ~nAsk;
    }
    return TRUE;
}

UINT SECListBaseC::GetItemState(int nItem, UINT nMask)
{
    LVITEM lvi = {};
    lvi.mask = LVIF_STATE;
    lvi.iItem = nItem;
    lvi.stateMask = nMask;
    // Reads without notification, so callback state is not resolved. A missing row gives 0.
    return GetItem(&lvi, TRUE, FALSE) ? lvi.state : 0;
}

DWORD_PTR SECListBaseC::GetItemData(int nItem)
{
    LVITEM lvi = {};
    lvi.mask = LVIF_PARAM;
    lvi.iItem = nItem;
    return GetItem(&lvi, TRUE, FALSE) ? (DWORD_PTR)lvi.lParam : 0;
}

int SECListBaseC::GetItemTextBuffer(int nItem, int nSubItem, LPTSTR lpszText, int nLen)
{
    LVITEM lvi = {};
    lvi.mask = LVIF_TEXT;
    lvi.iItem = nItem;
    lvi.iSubItem = nSubItem;
    lvi.pszText = lpszText;
    lvi.cchTextMax = nLen;
    // The buffer starts empty, so a missing row or a NULL text still leaves it terminated.
    if (nLen > 0)
        lpszText[0] = 0;
    if (!GetItem(&lvi, TRUE, TRUE))
        return 0;
    // A parent may answer with a pointer of its own instead of filling the buffer.
    if (lvi.pszText != lpszText && lvi.pszText != NULL && lvi.pszText != LPSTR_TEXTCALLBACK)
        CopyInto(lpszText, nLen, lvi.pszText);
    // Returns the length of what ended up in the caller's buffer.
    return lstrlen(lpszText);
}

CString SECListBaseC::GetCellText(int nRow, int nCol)
{
    int nSubItem = GetColumnSubItem(nCol);
    // A position with no column (-1) reads the main text. The shared scratch buffer is copied into
    // the returned CString, so the next call does not change it.
    GetItemTextBuffer(nRow, nSubItem < 0 ? 0 : nSubItem, m_pszScratch, kListTextMax);
    return CString(m_pszScratch);
}

BOOL SECListBaseC::SetItemFlags(int nRow, const SECListItemFlags& flags)
{
    SECListItem* pItem = GetItemRecord(nRow);
    // Returns FALSE for a missing row or when LVFF_FLAGS is absent from the mask.
    if (pItem == NULL || !(flags.mask & LVFF_FLAGS))
        return FALSE;
    // Only the bits in valueMask are replaced. For example, value 0x4 with valueMask 0x6 over
    // stored 0x3 gives 0x5.
    UINT nNew = (flags.value & flags.valueMask) | (pItem->m_flags & ~flags.valueMask);
    if (nNew != pItem->m_flags)
    {
        pItem->m_flags = nNew;
        // A changed row is measured again and redrawn, unless it is under a label edit or there is
        // no window.
        if (m_hWnd != NULL && nRow != m_nEditRow)
        {
            MeasureItem(nRow);
            RedrawItems(nRow, !HasListExStyle(LVXS_FULLROWSELECT), FALSE, FALSE, FALSE);
        }
    }
    return TRUE;
}

BOOL SECListBaseC::GetItemFlags(int nRow, SECListItemFlags& flags, BOOL bNotify)
{
    SECListItem* pItem = GetItemRecord(nRow);
    if (pItem == NULL)
        return FALSE;
    // When a flags callback mask is set, the stored flags are ignored. With bNotify the parent
    // answers; without it the flags are left as passed in, and TRUE is still returned.
    if (m_nFlagsCallbackMask != 0)
    {
        if (bNotify)
            NotifyGetItemFlagsDispInfo(nRow, flags);
        return TRUE;
    }
    if (flags.mask & LVFF_FLAGS)
        flags.value = pItem->m_flags & flags.valueMask;
    return TRUE;
}

BOOL SECListBaseC::HasCallbacks(int nRow) const
{
    SECListItem* pItem = GetItemRecord(nRow);
    if (pItem == NULL)
        return FALSE;
    // Any list-wide callback mask counts for every row. Otherwise the row's text, image and each
    // column's cell are checked for callback values.
    if (pItem->m_pszText == LPSTR_TEXTCALLBACK || pItem->m_iImage == I_IMAGECALLBACK || m_nCallbackMask != 0 ||
        m_nFlagsCallbackMask != 0)
        return TRUE;
    for (SECListColumn* p : m_columns)
    {
        SECListSubItem* pSub = pItem->GetSubItem(p->iSubItem);
        if (pSub != NULL && pSub->m_pszText == LPSTR_TEXTCALLBACK)
            return TRUE;
    }
    return FALSE;
}

// ---------------------------------------------------------------- deletion

BOOL SECListBaseC::DeleteItems(int nFirst, int nCount)
{
    // Returns FALSE for an empty count or a start outside the list. The count is then cut to the
    // rows that exist. For example, deleting 5 from row 8 of 10 removes rows 8 and 9.
    if (nFirst < 0 || nCount <= 0 || nFirst >= GetItemCount())
        return FALSE;
    nCount = std::min(nCount, GetItemCount() - nFirst);
    int nLast = nFirst + nCount - 1;
    // An edit of a row that goes ends unsaved while its row is still there;
    // one below moves up with its row.
    if (m_nEditRow >= nFirst && m_nEditRow <= nLast)
        EndLabelEdit(FALSE);
    // A pending edit candidate inside the deleted band is dropped (-1). One after the band moves
    // up by the count.
    if (m_nEditCandidate >= nFirst)
        m_nEditCandidate = m_nEditCandidate > nLast ? m_nEditCandidate - nCount : -1;
    if (m_hWnd != NULL)
        RedrawItems(std::max(0, nFirst - 1), FALSE, TRUE, TRUE, FALSE);
    // A single delete notification is sent, naming the first row, before any record is freed.
    NotifyDeleteItem(nFirst);
    for (int i = nFirst; i <= nLast; i++)
        delete m_items[i];
    m_items.erase(m_items.begin() + nFirst, m_items.begin() + nLast + 1);
    int nNewCount = GetItemCount();
    // The top index is clamped to the new item count.
    m_nTopIndex = std::min(m_nTopIndex, nNewCount);
    // A row index inside the deleted band moves to the row before it; one
    // after it moves up with the rows.
    auto shift = [&](int& r, BOOL bKeepFirst) {
        // The lambda uses the band of deleted rows. Take 10 rows and delete rows 2..4. A row of 6
        // becomes 3, and a row of 3 becomes 1. A row of 2 stays 2 and then names the row that was
        // 5. If bKeepFirst is set and row 2 is past the new end, it becomes 1 instead.
        if (r > nLast)
            r -= nCount;
        else if (r > nFirst)
            r = nFirst - 1;
        else if (r == nFirst && bKeepFirst && r >= nNewCount)
            r = nFirst - 1;
    };
    shift(m_nFocusRow, TRUE);
    shift(m_nDropRow, FALSE);
    // The edit row only moves up here. An edit inside the band was already ended above.
    if (m_nEditRow > nLast)
        m_nEditRow -= nCount;
    if (m_nDropRow >= nNewCount)
        m_nDropRow = -1;
    if (m_nAnchorRow >= nFirst)
        shift(m_nAnchorRow, TRUE);
    // Deleted rows leave the selection, and later rows move up by the count. The vector stays
    // sorted because the order of the kept entries is unchanged.
    std::vector<int> kept;
    for (int r : m_selection)
    {
        if (r < nFirst)
            kept.push_back(r);
        else if (r > nLast)
            kept.push_back(r - nCount);
    }
    m_selection.swap(kept);
    // If nothing is left selected, the focused row becomes selected, so a list with focus never
    // ends up with an empty selection here.
    if (m_selection.empty() && m_nFocusRow >= 0)
        SetFocusAndSelect(m_nFocusRow, TRUE);
    RecalcLayout();
    PlaceEdit();
    return TRUE;
}

BOOL SECListBaseC::DeleteItemRecord(SECListItem* pItem)
{
    int nRow = FindItemRecord(pItem);
    return nRow >= 0 && DeleteItems(nRow, 1);
}

BOOL SECListBaseC::DeleteAllItems()
{
    // The edit timer and any open edit are stopped unsaved before the records they refer to are
    // freed.
    CancelEditTimer();
    EndLabelEdit(FALSE);
    m_nEditCandidate = -1;
    for (SECListItem* p : m_items)
        delete p;
    m_items.clear();
    m_selection.clear();
    m_nTopIndex = 0;
    // All tracked rows are reset to -1, meaning none.
    m_nFocusRow = -1;
    m_nDropRow = -1;
    m_nAnchorRow = -1;
    RecalcLayout();
    if (m_hWnd != NULL)
        Invalidate();
    return TRUE;
}

// ---------------------------------------------------------------- selection

BOOL SECListBaseC::FindInSelection(int nRow, int& nPos) const
{
    // m_selection is kept sorted ascending with no duplicates. Short vectors are scanned linearly;
    // longer ones use a binary search. Either way, nPos ends at the first entry not less than
    // nRow, which is where nRow would be inserted.
    int n = (int)m_selection.size();
    if (n < 7)
    {
        for (nPos = 0; nPos < n && m_selection[nPos] < nRow; nPos++)
            ;
    }
    else
        nPos = (int)(std::lower_bound(m_selection.begin(), m_selection.end(), nRow) - m_selection.begin());
    return nPos < n && m_selection[nPos] == nRow;
}

void SECListBaseC::AddToSelection(int nRow)
{
    int nPos;
    // Inserting at the found position keeps the vector sorted, and a row already present is not
    // added twice.
    if (!FindInSelection(nRow, nPos))
        m_selection.insert(m_selection.begin() + nPos, nRow);
}

void SECListBaseC::RemoveFromSelection(int nRow)
{
    int nPos;
    if (FindInSelection(nRow, nPos))
        m_selection.erase(m_selection.begin() + nPos);
}

BOOL SECListBaseC::IsItemSelected(int nRow) const
{
    int nPos;
    return FindInSelection(nRow, nPos);
}

void SECListBaseC::SetFocusAndSelect(int nRow, BOOL bSelect)
{
    // In single-selection mode every other row is deselected first.
    if (!IsMultiSelect())
        DeselectAllExcept(nRow);
    // The old focus row loses its focus through SetItemState, so its state change is noted and
    // redrawn. Then the anchor follows wherever the focus ended, which is -1 when nRow is -1.
    if (m_nFocusRow != -1 && m_nFocusRow != nRow)
        SetItemState(m_nFocusRow, 0, LVIS_FOCUSED);
    if (nRow != -1)
        SetItemState(nRow, LVIS_FOCUSED | (bSelect ? LVIS_SELECTED : 0), LVIS_FOCUSED | LVIS_SELECTED);
    m_nAnchorRow = m_nFocusRow;
}

void SECListBaseC::SetFocusItem(int nRow)
{
    if (m_nFocusRow != -1 && m_nFocusRow != nRow)
        SetItemState(m_nFocusRow, 0, LVIS_FOCUSED);
    if (nRow != -1)
        SetItemState(nRow, LVIS_FOCUSED, LVIS_FOCUSED);
    m_nAnchorRow = m_nFocusRow;
}

BOOL SECListBaseC::SetSel(int nRow, BOOL bSelect)
{
    // Returns FALSE for a row that does not exist.
    if (GetItemRecord(nRow) == NULL)
        return FALSE;
    if (!IsMultiSelect())
        DeselectAllExcept(nRow);
    return SetItemState(nRow, bSelect ? LVIS_SELECTED : 0, LVIS_SELECTED);
}

void SECListBaseC::SetSelRange(int nFrom, int nTo, BOOL bSelect)
{
    // Either order of ends works. The range is inclusive, and every row in it goes through SetSel
    // with the single-selection rule.
    for (int r = std::min(nFrom, nTo); r <= std::max(nFrom, nTo); r++)
        SetSel(r, bSelect);
}

void SECListBaseC::DeselectAllExcept(int nRow)
{
    // Walks backwards because each deselection removes its own entry from m_selection. The size
    // check keeps the index in range as the vector shrinks. Passing -1 deselects every row.
    for (int i = (int)m_selection.size() - 1; i >= 0; i--)
    {
        if (i < (int)m_selection.size() && m_selection[i] != nRow)
            SetItemState(m_selection[i], 0, LVIS_SELECTED);
    }
}

void SECListBaseC::SetDropHilite(int nRow)
{
    // -1 clears whichever row is drop-highlighted. Setting another row moves the highlight,
    // because SetItem keeps only one drop row.
    if (nRow == -1)
    {
        if (m_nDropRow != -1)
            SetItemState(m_nDropRow, 0, LVIS_DROPHILITED);
        return;
    }
    SetItemState(nRow, LVIS_DROPHILITED, LVIS_DROPHILITED);
}

int SECListBaseC::GetNextItem(int nRow, UINT nFlags)
{
    // The state bits in nFlags pick which rows match. No state bits means any row matches.
    UINT nStateMask = nFlags & (LVNI_FOCUSED | LVNI_SELECTED | LVNI_CUT | LVNI_DROPHILITED);
    BOOL bBack = (nFlags & (LVNI_ABOVE | LVNI_TOLEFT)) != 0;
    // Flags beyond the low four bits are accepted only together with a backward or forward
    // direction. Otherwise the result is -1.
    if (!bBack && (nFlags & ~0xFu) != 0 && !(nFlags & (LVNI_BELOW | LVNI_TORIGHT)))
        return -1;
    int nCount = GetItemCount();
    // A start of -1 searches forward from row 0, so going backward from -1 finds nothing.
    if (nRow == -1)
    {
        if (bBack)
            return -1;
        if (nStateMask == 0)
            return nCount > 0 ? 0 : -1;
        for (int r = 0; r < nCount; r++)
        {
            if (GetItemState(r, nStateMask) != 0)
                return r;
        }
        return -1;
    }
    int nStep = bBack ? -1 : 1;
    // The search starts one step past nRow and never wraps. For example, from row 3 forward with
    // SELECTED and selection {1,5}, the result is 5.
    for (int r = nRow + nStep; r >= 0 && r < nCount; r += nStep)
    {
        if (nStateMask == 0 || GetItemState(r, nStateMask) != 0)
            return r;
    }
    return -1;
}

// ---------------------------------------------------------------- styles

void SECListBaseC::SetListStyle(DWORD dwStyle, BOOL bRedraw)
{
    // Changing the style ends any label edit, stops the edit timer and hides the tip. Heights are
    // reset only on the redraw path.
    m_dwListStyle = dwStyle;
    EndLabelEdit(TRUE);
    CancelEditTimer();
    HideTip();
    if (bRedraw && m_hWnd != NULL)
    {
        ResetItemHeights();
        Invalidate();
    }
}

void SECListBaseC::SetListExStyle(DWORD dwExStyle, BOOL bRedraw)
{
    EndLabelEdit(TRUE);
    HideTip();
    // The first column is refitted only when LVXS_FITFIRSTCOLUMN is turned on, not when it stays
    // on.
    BOOL bFit = (dwExStyle & LVXS_FITFIRSTCOLUMN) && !(m_dwListExStyle & LVXS_FITFIRSTCOLUMN);
    m_dwListExStyle = dwExStyle;
    if (bFit)
        FitFirstColumn();
    if (bRedraw && m_hWnd != NULL)
    {
        ResetItemHeights();
        Invalidate();
    }
}

void SECListBaseC::SetListStyles(DWORD dwStyle, DWORD dwExStyle, BOOL bRedraw)
{
    // The plain style is applied without redrawing, so only the extended-style step redraws.
    SetListStyle(dwStyle, FALSE);
    SetListExStyle(dwExStyle, bRedraw);
}

void SECListBaseC::ModifyListStyle(DWORD dwRemove, DWORD dwAdd, BOOL bRedraw)
{
    SetListStyle((m_dwListStyle & ~dwRemove) | dwAdd, bRedraw);
}

void SECListBaseC::ModifyListExStyle(DWORD dwRemove, DWORD dwAdd, BOOL bRedraw)
{
    SetListExStyle((m_dwListExStyle & ~dwRemove) | dwAdd, bRedraw);
}

void SECListBaseC::ModifyListStyles(DWORD dwRemove, DWORD dwAdd, DWORD dwExRemove, DWORD dwExAdd, BOOL bRedraw)
{
    SetListStyles((m_dwListStyle & ~dwRemove) | dwAdd, (m_dwListExStyle & ~dwExRemove) | dwExAdd, bRedraw);
}

void SECListBaseC::SetLabelWrap(BOOL b)
{
    ModifyListStyle(b ? LVS_NOLABELWRAP : 0, b ? 0 : LVS_NOLABELWRAP);
}

void SECListBaseC::SetHeaderVisible(BOOL b)
{
    ModifyListStyle(b ? LVS_NOCOLUMNHEADER : 0, b ? 0 : LVS_NOCOLUMNHEADER);
    if (m_hWnd != NULL)
        RecalcLayout();
}

void SECListBaseC::SetMultiSelect(BOOL b)
{
    // Leaving multi-select with more than one row selected deselects all of them. Passing -1 keeps
    // none.
    if (!b && GetSelectedCount() > 1)
        DeselectAllExcept(-1);
    ModifyListStyle(b ? LVS_SINGLESEL : 0, b ? 0 : LVS_SINGLESEL);
}

void SECListBaseC::SetItemTips(BOOL b)
{
    ModifyListExStyle(b ? 0 : LVXS_ITEMTIPS, b ? LVXS_ITEMTIPS : 0);
}

// ---------------------------------------------------------------- image lists

CImageList* SECListBaseC::GetImageList(int nWhich) const
{
    // Three image-list slots exist. Any other index gives NULL.
    return nWhich >= 0 && nWhich < 3 ? m_pImageLists[nWhich] : NULL;
}

CImageList* SECListBaseC::SetImageList(CImageList* pImageList, int nWhich)
{
    if (nWhich < 0 || nWhich >= 3)
        return NULL;
    CImageList* pOld = m_pImageLists[nWhich];
    // Under LVS_SHAREIMAGELISTS the caller's list is stored as given. Otherwise a duplicate is
    // stored, and ownership follows the current style for all slots. The previous pointer is
    // returned to the caller.
    m_pImageLists[nWhich] = HasListStyle(LVS_SHAREIMAGELISTS) ? pImageList : CopyImageList(pImageList);
    m_bOwnImageLists = !HasListStyle(LVS_SHAREIMAGELISTS);
    ResetItemHeights();
    return pOld;
}

CImageList* SECListBaseC::CopyImageList(CImageList* pImageList)
{
    // A NULL list, or one with no image-list handle, copies to NULL.
    if (pImageList == NULL || pImageList->m_hImageList == NULL)
        return NULL;
    CImageList* pCopy = new CImageList;
    pCopy->Attach(ImageList_Duplicate(pImageList->m_hImageList));
    return pCopy;
}

// ---------------------------------------------------------------- notifications

LRESULT SECListBaseC::SendNotify(NMHDR* pHeader, int nCode)
{
    // The header is filled here, so callers only supply the body and the code.
    pHeader->hwndFrom = m_hWnd;
    pHeader->idFrom = (UINT_PTR)GetDlgCtrlID();
    pHeader->code = (UINT)nCode;
    CWnd* pTarget = GetNotifyTarget();
    // With no target window, nothing is sent and the result is 0.
    if (pTarget == NULL || pTarget->m_hWnd == NULL)
        return 0;
    return pTarget->SendMessage(WM_NOTIFY, pHeader->idFrom, (LPARAM)pHeader);
}

LRESULT SECListBaseC::NotifyParent(int nCode)
{
    NMHDR hdr = {};
    // The result is also kept in m_lLastNotifyResult for later reading.
    m_lLastNotifyResult = SendNotify(&hdr, nCode);
    return m_lLastNotifyResult;
}

void SECListBaseC::NotifyInsertItem(int nRow)
{
    NMLISTVIEW nm = {};
    nm.iItem = nRow;
    SendNotify(&nm.hdr, LVN_INSERTITEM);
}

void SECListBaseC::NotifyDeleteItem(int nRow)
{
    NMLISTVIEW nm = {};
    nm.iItem = nRow;
    SendNotify(&nm.hdr, LVN_DELETEITEM);
}

LRESULT SECListBaseC::NotifyBeginLabelEdit(int nRow, int nSubItem)
{
    NMLVDISPINFO nm = {};
    nm.item.mask = LVIF_TEXT;
    nm.item.iItem = nRow;
    nm.item.iSubItem = nSubItem;
    // The item data goes with the notification, so the parent can identify the item even though
    // only the row is given.
    if (SECListItem* pItem = GetItemRecord(nRow))
        nm.item.lParam = GetItemLParam(pItem);
    return SendNotify(&nm.hdr, LVN_BEGINLABELEDIT);
}

// The parent gets the edited text in a buffer of its own that it may change.
LRESULT SECListBaseC::NotifyEndLabelEdit(int nRow, int nSubItem, CString& text, BOOL bCommit)
{
    TCHAR buffer[kListTextMax];
    // The text is copied into a local buffer of kListTextMax characters, cut to fit, which the
    // parent may change in place.
    CopyInto(buffer, kListTextMax, text);
    NMLVDISPINFO nm = {};
    nm.item.mask = LVIF_TEXT;
    nm.item.iItem = nRow;
    nm.item.iSubItem = nSubItem;
    // A cancelled edit sends a NULL text, so the caller's string is left unchanged.
    nm.item.pszText = bCommit ? buffer : NULL;
    nm.item.cchTextMax = kListTextMax;
    if (SECListItem* pItem = GetItemRecord(nRow))
        nm.item.lParam = GetItemLParam(pItem);
    LRESULT lResult = SendNotify(&nm.hdr, LVN_ENDLABELEDIT);
    // The parent may return its own text pointer or NULL. The text is updated only on commit with
    // a non-NULL result.
    if (bCommit && nm.item.pszText != NULL)
        text = nm.item.pszText;
    return lResult;
}

void SECListBaseC::NotifyGetDispInfo(LVITEM* pItem)
{
    NMLVDISPINFO nm = {};
    // The whole item is copied in and back out, so the parent's answers, including any text
    // pointer it substitutes, reach the caller.
    nm.item = *pItem;
    SendNotify(&nm.hdr, LVN_GETDISPINFO);
    *pItem = nm.item;
}

void SECListBaseC::NotifyKeyDown(UINT nVKey)
{
    NMLVKEYDOWN nm = {};
    // The virtual-key code is cut to a WORD to fit the notification structure.
    nm.wVKey = (WORD)nVKey;
    SendNotify(&nm.hdr, LVN_KEYDOWN);
}
