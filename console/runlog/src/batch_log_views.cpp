#include <runlog/batch_log_views.h>

#include <runlog/batch_log_doc.h>
#include <runlog/log_panes.h>

#include <batch/batch_nodes.h>

#include <model/run_log.h>
#include <server/transfer_records.h>

// ---------------------------------------------------------------------------
IMPLEMENT_DYNCREATE(CBatchLogListView, CListView)

// Enter on a row chooses its run as a double click does, so that the
// keyboard reaches every run.
BEGIN_MESSAGE_MAP(CBatchLogListView, CListView)
    ON_NOTIFY_REFLECT(NM_DBLCLK, OnDblClk)
    ON_NOTIFY_REFLECT(NM_RETURN, OnDblClk)
    ON_NOTIFY_REFLECT(LVN_ITEMCHANGED, OnItemChanged)
END_MESSAGE_MAP()

CBatchLogListView::CBatchLogListView()
{
}

BOOL CBatchLogListView::PreCreateWindow(CREATESTRUCT& cs)
{
    cs.style = (cs.style & ~LVS_TYPEMASK) | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_SINGLESEL;
    return CListView::PreCreateWindow(cs);
}

CBatchLogDoc* CBatchLogListView::GetLogDocument() const
{
    return DYNAMIC_DOWNCAST(CBatchLogDoc, GetDocument());
}

void CBatchLogListView::OnInitialUpdate()
{
    CListView::OnInitialUpdate();
    PrepareColumns();
    // The first window's list is filled as its document opens; a further
    // window's (Window > New Window) lists the runs the document holds,
    // with the shown run selected.
    CBatchLogDoc* pDoc = GetLogDocument();
    CListCtrl& list = GetListCtrl();
    CSBatchLogDetails* pFirst = pDoc != NULL && list.GetItemCount() == 0 ? pDoc->FirstFetchedRun() : NULL;
    if (pFirst == NULL)
        return;
    ListRuns(pFirst);
    CPBatchLog* pLog = pDoc->GetCurrentLog();
    for (int row = 0; pLog != NULL && row < list.GetItemCount(); ++row)
        if (list.GetItemData(row) == (DWORD_PTR)pLog->getID())
            list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

void CBatchLogListView::PrepareColumns()
{
    // The document fills the list as it opens, before the frame's initial
    // update: whichever comes first makes the columns.
    CListCtrl& list = GetListCtrl();
    CWnd* pHeader = CWnd::FromHandle((HWND)list.SendMessage(LVM_GETHEADER));
    if (pHeader != NULL && pHeader->SendMessage(HDM_GETITEMCOUNT) > 0)
        return;
    list.SetExtendedStyle(list.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    list.InsertColumn(0, "Instance", LVCFMT_LEFT, kLogListInstanceWidth);
    list.InsertColumn(1, kDateTimeColumn, LVCFMT_LEFT, kLogListTimeWidth);
}

void CBatchLogListView::OnUpdate(CView*, LPARAM lHint, CObject*)
{
    if (lHint == kHintFillRuns)
        FillRuns();
}

void CBatchLogListView::FillRuns()
{
    CBatchLogDoc* pDoc = GetLogDocument();
    if (pDoc == NULL)
        return;
    ListRuns(pDoc->FirstRun());
    // Selecting the first row chooses its run.
    GetListCtrl().SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

void CBatchLogListView::ListRuns(CSBatchLogDetails* pFirst)
{
    CBatchLogDoc* pDoc = GetLogDocument();
    CListCtrl& list = GetListCtrl();
    SetRedraw(FALSE);
    PrepareColumns();
    list.DeleteAllItems();
    int row = 0;
    for (CSBatchLogDetails* pRun = pFirst; pRun != NULL; pRun = pDoc->NextRun(), ++row)
    {
        CString number;
        number.Format("%d", (int)pRun->GetRunNumber());
        list.InsertItem(row, number);
        list.SetItemData(row, (DWORD_PTR)pRun->GetID());
        list.SetItemText(row, 1, FormatLogTime(pRun->GetStartTime()));
    }
    SetRedraw(TRUE);
    // The list lays its rows out at its first paint and sets its scroll bars
    // again there, drawing the shown bar at each setting. Printed once now,
    // off screen while the window is still hidden, it does that unseen, and
    // its first paint on screen draws the bar once.
    CDC offScreen;
    offScreen.CreateCompatibleDC(NULL);
    list.SendMessage(WM_PRINTCLIENT, (WPARAM)offScreen.GetSafeHdc(), PRF_CLIENT);
    Invalidate();
}

void CBatchLogListView::ChooseRun()
{
    CBatchLogDoc* pDoc = GetLogDocument();
    CListCtrl& list = GetListCtrl();
    int row = list.GetNextItem(-1, LVNI_SELECTED);
    if (pDoc == NULL || row < 0)
        return;
    CWaitCursor wait;
    CLogHint run((long)list.GetItemData(row));
    pDoc->UpdateAllViews(this, kHintLoadRun, &run);
    CLogHint log(0, -1);
    pDoc->UpdateAllViews(this, kHintShowItem, &log);
}

void CBatchLogListView::OnDblClk(NMHDR*, LRESULT* pResult)
{
    ChooseRun();
    *pResult = 0;
}

// What the window shows follows the selected row: a row selected by a
// click, a key or the program chooses its run, unless that run is shown
// already.
void CBatchLogListView::OnItemChanged(NMHDR* pNotify, LRESULT* pResult)
{
    *pResult = 0;
    const NMLISTVIEW* pChange = reinterpret_cast<const NMLISTVIEW*>(pNotify);
    if (!(pChange->uChanged & LVIF_STATE) || !(pChange->uNewState & LVIS_SELECTED) ||
        (pChange->uOldState & LVIS_SELECTED))
        return;
    CBatchLogDoc* pDoc = GetLogDocument();
    CPBatchLog* pShown = pDoc != NULL ? pDoc->GetCurrentLog() : NULL;
    if (pShown == NULL || (DWORD_PTR)pShown->getID() != GetListCtrl().GetItemData(pChange->iItem))
        ChooseRun();
}

// ---------------------------------------------------------------------------
IMPLEMENT_DYNCREATE(CBatchLogView, CGoGridView)

void CBatchLogView::OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint)
{
    if (lHint == kHintLoadRun && pHint != NULL)
        if (CBatchLogDoc* pDoc = DYNAMIC_DOWNCAST(CBatchLogDoc, GetDocument()))
            pDoc->LoadRun(static_cast<CLogHint*>(pHint)->m_nKey);
    CGoGridView::OnUpdate(pSender, lHint, pHint);
}

BOOL CBatchLogView::HintForObject(CGoObject* pObject, LPARAM& lHint, long& nKey, long& nInstance)
{
    nInstance = -1;
    if (pObject == NULL)
    {
        lHint = kHintShowItem;
        nKey = 0;
        return TRUE;
    }
    if (CGoLabeledLink* pLink = DYNAMIC_DOWNCAST(CGoLabeledLink, pObject))
    {
        lHint = kHintLinkItems;
        nKey = pLink->GetUserValue();
        return TRUE;
    }
    if (CGoLinkText* pLabel = DYNAMIC_DOWNCAST(CGoLinkText, pObject))
    {
        if (pLabel->GetLink() == NULL)
            return FALSE;
        lHint = kHintLinkItems;
        nKey = pLabel->GetLink()->GetUserValue();
        return TRUE;
    }
    CGoObject* pParent = pObject->GetParent();
    if (DYNAMIC_DOWNCAST(CBatchProcNode, pParent) != NULL)
    {
        lHint = kHintStepItems;
        nKey = pParent->GetUserValue();
        return TRUE;
    }
    if (DYNAMIC_DOWNCAST(CBatchTriggerNode, pParent) != NULL)
    {
        lHint = kHintShowItem;
        nKey = pParent->GetUserValue();
        return TRUE;
    }
    return FALSE;
}

void CBatchLogView::DoLButtonDown(UINT nFlags, int xDevice, int yDevice, int x, int y, CDC* pDC)
{
    CGoGridView::DoLButtonDown(nFlags, xDevice, yDevice, x, y, pDC);
    CGoDocument* pDoc = GetGoDocument();
    if (pDoc == NULL)
        return;
    LPARAM lHint;
    long nKey, nInstance;
    if (!HintForObject(pDoc->PickObject(pDC, x, y, FALSE), lHint, nKey, nInstance))
        return;
    CLogHint hint(nKey, nInstance);
    pDoc->UpdateAllViews(this, lHint, &hint);
}
