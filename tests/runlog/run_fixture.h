// What the run-log tests share: the looped batch run once, and the run-log
// window opened on its log as zqadmin opens a navigator item.
#pragma once

#include "looped_batch.h"

#include <runlog/batch_log_doc.h>
#include <runlog/batch_log_frame.h>
#include <runlog/batch_log_views.h>
#include <runlog/log_panes.h>

#include <string>
#include <vector>

// The run-log window of a connector in an MDI frame of its own, opened as
// zqadmin opens it (template 259: CBatchLogDoc, CBatchLogFrame,
// CBatchLogView), and closed with its frame.
class RunLogWindow
{
public:
    explicit RunLogWindow(long nConnectorID, LPCTSTR lpszTitle = TEXT("looper"));
    ~RunLogWindow();

    CBatchLogDoc* doc = NULL;
    CBatchLogFrame* frame = NULL;
    CBatchLogListView* runs = NULL;
    CBatchLogView* diagram = NULL;
    CLogBatchScriptProcessView* instances = NULL;
    CLogBatchView* properties = NULL;

    // The diagram object with the user value that is a node, a labelled
    // link or a link's label, as asked.
    CGoObject* Find(long nKey, CRuntimeClass* pClass) const;
    // A left click on the diagram at a logical point.
    void Click(CPoint logical);
    // The texts of a list's rows, "first | second".
    static std::vector<std::string> Rows(CListCtrl& list);

private:
    CMDIFrameWnd* m_pMain = NULL;
    CMultiDocTemplate* m_pTemplate = NULL;
};
