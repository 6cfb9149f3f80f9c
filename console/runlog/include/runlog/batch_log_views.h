// The upper row of the run-log window: the list of runs and the diagram of
// the chosen run.
//
// GUARANTEES
// - The run list shows one row per run: the run number ("Instance") and its
//   start time ("Date & Time") in the user's locale, the log ID as the
//   row's data. The window shows the run of the selected row: selecting a
//   row (a click, an arrow key) chooses its run unless it is shown already,
//   and a double click or Enter chooses the row's run again. Filling
//   selects and focuses row 0, which chooses its run. The list of a further
//   window of the document shows the runs already fetched, the current
//   run's row selected, and chooses nothing.
// - Choosing a run sends hint 100 with the log ID, then hint 101 for the
//   log itself (key 0, instance -1).
// - The diagram view draws no links and moves nothing. A click tells the
//   panes what it hit: a step (any part of its node) hint 106 with the
//   step's key, a link or its label hint 105 with the link's key, a trigger
//   hint 101 with (its key, -1), empty space hint 101 with (0, -1); other
//   objects nothing.
#pragma once

#include <diagram/diagram.h>

// The start-time column of the run and instance lists, "Date & Time": a
// header takes "&" as the mark of a mnemonic, and "&&" shows the "&" itself.
const char kDateTimeColumn[] = "Date && Time";
// The widths of the run and instance lists' two columns.
const int kLogListInstanceWidth = 60;
const int kLogListTimeWidth = 119;

class CBatchLogDoc;
class CSBatchLogDetails;

class CBatchLogListView : public CListView
{
    DECLARE_DYNCREATE(CBatchLogListView)
public:
    CBatchLogListView();

    void OnInitialUpdate() override;
    void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;
    // Sends the hints of the first selected row's run.
    void ChooseRun();

protected:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    CBatchLogDoc* GetLogDocument() const;
    // Report style, full-row selection and the two columns, once.
    void PrepareColumns();
    // Fetches the runs, lists them and chooses the first (hint 2000).
    void FillRuns();
    // Lists pFirst and the document's runs after it.
    void ListRuns(CSBatchLogDetails* pFirst);

    afx_msg void OnDblClk(NMHDR* pNotify, LRESULT* pResult);
    afx_msg void OnItemChanged(NMHDR* pNotify, LRESULT* pResult);
    DECLARE_MESSAGE_MAP()
};

class CBatchLogView : public CGoGridView
{
    DECLARE_DYNCREATE(CBatchLogView)
public:
    CBatchLogView() {}

    void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;
    // No link can be drawn in a run's diagram.
    CGoLink* CreateLink(CGoPort*, CGoPort*) override { return NULL; }
    void DoLButtonDown(UINT nFlags, int xDevice, int yDevice, int x, int y, CDC* pDC) override;

    // The hint a click on the object sends (see GUARANTEES); FALSE for none.
    static BOOL HintForObject(CGoObject* pObject, LPARAM& lHint, long& nKey, long& nInstance);
};
