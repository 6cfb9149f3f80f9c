// CScheduleView: the list of a schedule window, one row per period of the
// schedule: an icon for inclusive or exclusive, the name, the next
// occurrence (the minute the server fires the period, or why it does not)
// and the type name. Its commands add periods through the schedule wizard,
// edit the period of the row last clicked, and delete the selected rows.
//
// GUARANTEES
// - Properties acts on the row under the last mouse click, not on the
//   selection; without a row under the last click it does nothing.
// - The wizard edits a copy of the period: Cancel leaves the period as it
//   was; Finish copies the copy back and marks the document modified.
// - Delete asks first ("this Schedule Period" for exactly one selected row,
//   "selected Schedule Periods" otherwise) and then hands each selected
//   period to the document; with no row selected it does nothing.
// - The first update of the view lists the document's periods with every
//   column, also when the document was read before the view existed.
// - A row shows its period as it was when the row was made, until the next
//   rebuild, also after the period is deleted or put back.
// - The next occurrence is that of the current minute: when the minute
//   turns, the shown rows work theirs out again (within a second).
#pragma once

#include <console/listview_ex.h>

#include <model/schedule.h>

#include <deque>

class CSchedFormDoc;
class CSchedWizard;
class CPScheduleItem;

class CScheduleView : public CListViewEx
{
    DECLARE_DYNCREATE(CScheduleView)
public:
    CScheduleView();

    CSchedFormDoc* GetDocument() const;
    void OnInitialUpdate() override;
    void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;

    // The row under the last click, -1 when none.
    int GetLastClickedRow() const { return m_nLastClicked; }

    afx_msg void OnNewPeriod();
    afx_msg void OnProperties();
    afx_msg void OnDeletePeriod();
    afx_msg void OnSelectAll();
    afx_msg void OnRefresh();

protected:
    // Runs the wizard modally; its result (ID_WIZFINISH on Finish).
    virtual INT_PTR RunWizard(CSchedWizard& wizard);
    void OnDraw(CDC*) override {}
    void AppendRow(CPScheduleItem* period);
    // What a row shows, kept by the view from the row's making to the next
    // rebuild: a deletion or a put-back save may free the period before
    // then, so only the commands reach the period itself.
    struct Row {
        CPScheduleItem* period;
        ScheduleEvaluator record;  // the period's record when the row was made
        CString next;              // worked out when the row is first drawn
        BOOL nextKnown;
    };
    // The row's own record, NULL for a row that is not there.
    Row* RowAt(int row);
    // The period of the row, NULL for a row that is not there.
    CPScheduleItem* GetPeriod(int row);
    // Remembers the point and the row under it.
    void RememberClick(CPoint point);
    // Once the minute has turned since the next runs were worked out, makes
    // every row work its own out again; TRUE when it did.
    BOOL ForgetLastMinutesTexts();
    // Pops up menu 170 at the client point, owned by the main window.
    void ShowPopupAt(CPoint point);

    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnRightClick(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnContextMenu(CWnd* pWnd, CPoint point);
    afx_msg void OnGetDispInfo(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnUpdateSelectAll(CCmdUI* pCmdUI);
    afx_msg void OnUpdateNeedsSelection(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()

    CImageList m_images;
    int m_nLastClicked;
    CPoint m_lastClick;
    // Grows at the end only, so that every row's pointer stays valid.
    std::deque<Row> m_rows;
    time_t m_textsMinute;  // the minute (ClockNow() / 60) of the rows' next runs
};
