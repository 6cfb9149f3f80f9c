#include <schedules/schedule_view.h>

#include <schedules/sched_doc.h>
#include <schedules/sched_wizard.h>

#include "schedules_resources.h"

#include <model/clock.h>

IMPLEMENT_DYNCREATE(CScheduleView, CListViewEx)

BEGIN_MESSAGE_MAP(CScheduleView, CListViewEx)
    ON_COMMAND(ID_NEW_PERIOD, OnNewPeriod)
    ON_COMMAND(ID_PERIOD_PROPERTIES, OnProperties)
    ON_COMMAND(ID_DELETE_PERIOD, OnDeletePeriod)
    ON_COMMAND(ID_SELECT_ALL_PERIODS, OnSelectAll)
    ON_COMMAND(ID_REFRESH_SCHEDULE, OnRefresh)
    ON_UPDATE_COMMAND_UI(ID_SELECT_ALL_PERIODS, OnUpdateSelectAll)
    ON_UPDATE_COMMAND_UI(ID_PERIOD_PROPERTIES, OnUpdateNeedsSelection)
    ON_UPDATE_COMMAND_UI(ID_DELETE_PERIOD, OnUpdateNeedsSelection)
    ON_WM_LBUTTONDOWN()
    ON_WM_RBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_KEYDOWN()
    ON_NOTIFY_REFLECT(NM_RCLICK, OnRightClick)
    ON_WM_CONTEXTMENU()
    ON_NOTIFY_REFLECT(LVN_GETDISPINFO, OnGetDispInfo)
    ON_WM_TIMER()
END_MESSAGE_MAP()

namespace
{
enum Column { kColumnType, kColumnName, kColumnNext, kColumnOccurs };
const int kImageInclusive = 0;
const int kImageExclusive = 1;
// Looks each second whether the minute has turned (the list control's own
// timers share the window: this id is apart from theirs).
const UINT_PTR kMinuteTimer = 0x5C4E;
const UINT kMinuteTimerPeriod = 1000;

time_t CurrentMinute()
{
    return ClockNow() / 60;
}
}  // namespace

CScheduleView::CScheduleView() : m_nLastClicked(-1), m_lastClick(0, 0), m_textsMinute(CurrentMinute()) {}

CSchedFormDoc* CScheduleView::GetDocument() const
{
    return static_cast<CSchedFormDoc*>(m_pDocument);
}

void CScheduleView::OnInitialUpdate()
{
    CListCtrl& list = GetListCtrl();
    if (m_images.GetSafeHandle() == NULL) {
        m_images.Create(IDB_SCHEDULE_TYPES, 16, 1, RGB(255, 255, 255));
        list.SetImageList(&m_images, LVSIL_SMALL);
        list.InsertColumn(kColumnType, "Type", LVCFMT_CENTER, 40);
        list.InsertColumn(kColumnName, "Name", LVCFMT_LEFT, 100);
        list.InsertColumn(kColumnNext, "Next Occurrence", LVCFMT_LEFT, 150);
        list.InsertColumn(kColumnOccurs, "Occurs", LVCFMT_LEFT, 100);
        SetFullRowSel(TRUE);
        ModifyStyle(LVS_TYPEMASK, LVS_REPORT);
        // The document was read before the columns existed: its rows are
        // made again with every column.
        OnUpdate(NULL, kHintRebuild, NULL);
        SetTimer(kMinuteTimer, kMinuteTimerPeriod, NULL);
    }
    CListViewEx::OnInitialUpdate();
    if (CFrameWnd* frame = GetParentFrame())
        frame->ShowWindow(SW_SHOWMAXIMIZED);
}

void CScheduleView::OnUpdate(CView*, LPARAM lHint, CObject* pHint)
{
    if (lHint == kHintRebuild) {
        CWaitCursor wait;
        SetRedraw(FALSE);
        GetListCtrl().DeleteAllItems();
        m_rows.clear();
        m_nLastClicked = -1;
        CSchedFormDoc* doc = GetDocument();
        const int count = doc->CollectItems();
        for (int i = 0; i < count; ++i)
            AppendRow(doc->GetItem(i));
        SetRedraw(TRUE);
    } else if (lHint == kHintAppend && pHint != NULL) {
        AppendRow(static_cast<CPScheduleItem*>(pHint));
    }
}

void CScheduleView::AppendRow(CPScheduleItem* period)
{
    m_rows.push_back(Row{period, period->GetEvaluator(), CString(), FALSE});
    Row& kept = m_rows.back();
    // The copy is read only for its texts: it marks no stored object.
    kept.record.SetOwner(NULL);
    CListCtrl& list = GetListCtrl();
    // The row's own copy rides in the insert: set apart, it would cost a
    // change notification per row.
    LVITEM item = {};
    item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
    item.iItem = list.GetItemCount();
    item.pszText = const_cast<LPSTR>("");
    item.iImage = kept.record.m_including ? kImageInclusive : kImageExclusive;
    item.lParam = (LPARAM)&kept;
    const int row = list.InsertItem(&item);
    list.SetItemText(row, kColumnName, period->GetName());
    // Working out a next run costs more than the rest of a row: it is asked
    // for when the row is first drawn (OnGetDispInfo).
    list.SetItemText(row, kColumnNext, LPSTR_TEXTCALLBACK);
    list.SetItemText(row, kColumnOccurs, kept.record.GetTypeName());
}

CScheduleView::Row* CScheduleView::RowAt(int row)
{
    if (row < 0 || row >= GetListCtrl().GetItemCount())
        return NULL;
    return reinterpret_cast<Row*>(GetListCtrl().GetItemData(row));
}

CPScheduleItem* CScheduleView::GetPeriod(int row)
{
    Row* kept = RowAt(row);
    return kept != NULL ? kept->period : NULL;
}

void CScheduleView::OnGetDispInfo(NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = 0;
    LVITEM& item = reinterpret_cast<NMLVDISPINFO*>(pNMHDR)->item;
    Row* kept = RowAt(item.iItem);
    if (!(item.mask & LVIF_TEXT) || item.iSubItem != kColumnNext || item.cchTextMax <= 0 || kept == NULL)
        return;
    if (!kept->nextKnown) {
        kept->next = kept->record.GetNextRunText();
        kept->nextKnown = TRUE;
    }
    lstrcpynA(item.pszText, kept->next, item.cchTextMax);
}

BOOL CScheduleView::ForgetLastMinutesTexts()
{
    const time_t minute = CurrentMinute();
    if (minute == m_textsMinute)
        return FALSE;
    m_textsMinute = minute;
    for (Row& row : m_rows)
        row.nextKnown = FALSE;
    return TRUE;
}

void CScheduleView::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != kMinuteTimer) {
        CListViewEx::OnTimer(nIDEvent);
        return;
    }
    // A next run is worked out to the minute: once the minute turns, the
    // shown ones are worked out again, as their rows are drawn. The timer
    // alone notices the turn, so that no row drawn before it keeps the
    // others from being redrawn.
    if (ForgetLastMinutesTexts()) {
        CListCtrl& list = GetListCtrl();
        const int first = list.GetTopIndex();
        list.SendMessage(LVM_REDRAWITEMS, first, first + list.GetCountPerPage());
    }
}

INT_PTR CScheduleView::RunWizard(CSchedWizard& wizard)
{
    return wizard.DoModal();
}

void CScheduleView::OnNewPeriod()
{
    CPScheduleItem* period = static_cast<CPScheduleItem*>(CPScheduleItem::Create());
    CSchedWizard wizard("Schedule Wizard", this);
    wizard.SetPeriod(period);
    wizard.SetEditing(FALSE);
    if (RunWizard(wizard) != ID_WIZFINISH) {
        period->unrefer();
        return;
    }
    CSchedFormDoc* doc = GetDocument();
    if (!doc->AddItem(period))
        return;
    doc->UpdateAllViews(NULL, kHintAppend, period);
    doc->SetModifiedFlag(TRUE);
}

void CScheduleView::OnProperties()
{
    CPScheduleItem* period = GetPeriod(m_nLastClicked);
    if (period == NULL)
        return;
    // The wizard writes the pages it leaves with Next: it works on a copy,
    // so that Cancel leaves the period untouched.
    CNeoRef<CPScheduleItem> copy(new CPScheduleItem);
    copy->update(period);
    CSchedWizard wizard("Schedule Wizard", this);
    wizard.SetPeriod(copy.get());
    wizard.SetEditing(TRUE);
    if (RunWizard(wizard) != ID_WIZFINISH)
        return;
    {
        CNeoLock lock;
        period->update(copy.get());
    }
    CSchedFormDoc* doc = GetDocument();
    doc->UpdateAllViews(NULL, kHintRebuild);
    doc->SetModifiedFlag(TRUE);
}

void CScheduleView::OnDeletePeriod()
{
    CListCtrl& list = GetListCtrl();
    if (list.GetSelectedCount() == 0)
        return;
    const char* question = list.GetSelectedCount() == 1
                               ? "Are you sure you want to delete this Schedule Period?"
                               : "Are you sure you want to delete selected Schedule Periods?";
    if (AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION) == IDNO)
        return;
    CWaitCursor wait;
    SetRedraw(FALSE);
    CSchedFormDoc* doc = GetDocument();
    for (int row; (row = list.GetNextItem(-1, LVNI_SELECTED)) != -1;) {
        CPScheduleItem* period = GetPeriod(row);
        list.DeleteItem(row);
        if (period)
            doc->DeleteItem(period);
    }
    m_nLastClicked = -1;
    SetRedraw(TRUE);
    Invalidate();
    CNeoLock lock;
    if (CNeoDatabase* database = doc->GetDatabase())
        database->commit();
}

void CScheduleView::OnSelectAll()
{
    CListCtrl& list = GetListCtrl();
    for (int row = 0; row < list.GetItemCount(); ++row)
        list.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
}

void CScheduleView::OnRefresh()
{
    GetDocument()->UpdateAllViews(NULL, kHintRebuild);
}

void CScheduleView::OnUpdateSelectAll(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(GetListCtrl().GetItemCount() > 0);
}

void CScheduleView::OnUpdateNeedsSelection(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(GetListCtrl().GetSelectedCount() > 0);
}

void CScheduleView::RememberClick(CPoint point)
{
    m_lastClick = point;
    m_nLastClicked = GetListCtrl().HitTest(point);
}

void CScheduleView::OnLButtonDown(UINT nFlags, CPoint point)
{
    RememberClick(point);
    CListViewEx::OnLButtonDown(nFlags, point);
}

void CScheduleView::OnRButtonDown(UINT nFlags, CPoint point)
{
    RememberClick(point);
    CListViewEx::OnRButtonDown(nFlags, point);
}

void CScheduleView::OnLButtonDblClk(UINT nFlags, CPoint point)
{
    RememberClick(point);
    CListViewEx::OnLButtonDblClk(nFlags, point);
    OnProperties();
}

void CScheduleView::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (nChar == VK_DELETE)
        OnDeletePeriod();
    else if (nChar == VK_F5)
        OnRefresh();
    else
        CListViewEx::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CScheduleView::OnRightClick(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
    ShowPopupAt(m_lastClick);
}

// Shift+F10 and the context-menu key: the popup at the focused row (else the
// first selected one), or at the window's top-left when none is selected.
void CScheduleView::OnContextMenu(CWnd* pWnd, CPoint point)
{
    if (point != CPoint(-1, -1))
    {
        CListViewEx::OnContextMenu(pWnd, point);
        return;
    }
    CListCtrl& list = GetListCtrl();
    int nRow = list.GetNextItem(-1, LVNI_FOCUSED | LVNI_SELECTED);
    if (nRow < 0)
        nRow = list.GetNextItem(-1, LVNI_SELECTED);
    CRect row(0, 0, 0, 0);
    if (nRow >= 0)
        list.GetItemRect(nRow, &row, LVIR_LABEL);
    // The row counts as clicked, so that Properties shows its period.
    RememberClick(row.CenterPoint());
    ShowPopupAt(m_lastClick);
}

void CScheduleView::ShowPopupAt(CPoint point)
{
    CMenu menu;
    if (!menu.LoadMenu(IDR_SCHEDULE_POPUP))
        return;
    ClientToScreen(&point);
    CWnd* owner = AfxGetMainWnd() ? AfxGetMainWnd() : this;
    menu.GetSubMenu(0)->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, owner);
}
