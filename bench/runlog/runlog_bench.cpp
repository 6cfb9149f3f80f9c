// Opening the run-log window on a log of about 1,000 items and clicking one
// of its two looped steps, against zqserver and zqagent run from beside this
// program on a fresh database. The log is that of a real run: two steps
// looped by links, the way back limited to 12 rounds, each step with 40
// more links that are evaluated and never followed (each evaluation is an
// item). The anchor is the bare read of the same log (GetObjectByID, class
// 42) into an empty scratch database in the same run: the one call the
// window makes for it. The scratch database is made and closed untimed, as
// the document's is closed after the window's timing. Both are timed in turns,
// the median of each over enough rounds that a few slowed by other work on
// the machine do not decide it; the ratio is window / bare read. Beneath it,
// the medians of the window's phases.
#include "bench_clock.h"
#include "bench_goal.h"
#include "bench_phases.h"

#include <runlog/batch_log_doc.h>
#include <runlog/batch_log_frame.h>
#include <runlog/batch_log_views.h>

#include <batch/batch_nodes.h>
#include <console/console_database.h>
#include <console/docbase.h>

#include <model/run_log.h>

#include "looped_batch.h"

#include <stdio.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// 12 rounds of the two steps, each step with 40 more links that are
// evaluated and never followed: 84 items a round.
const int kRounds = 12;
const int kDeadEnds = 40;
const int kTimings = 15;

class BenchApp : public CWinApp, public CGoGlobals
{
public:
    BenchApp() : CWinApp(TEXT("Run log bench")) { Init(); }
};
BenchApp g_app;

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A left click on the icon of the step's node, as the user gives it.
void ClickStep(CBatchLogFrame* pFrame, CBatchLogDoc* pDoc, long key)
{
    CBatchLogView* pView = static_cast<CBatchLogView*>(pFrame->GetUpperSplitter().GetPane(0, 1));
    for (POSITION pos = pDoc->GetFirstObjectPos(); pos != NULL;)
    {
        CBatchProcNode* pNode = DYNAMIC_DOWNCAST(CBatchProcNode, pDoc->GetNextObject(pos));
        if (pNode == NULL || pNode->GetUserValue() != key)
            continue;
        CPoint at = pView->LPtoDP(pNode->GetIcon()->GetSpotLocation(kGoSpotCenter));
        pView->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
        pView->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
        return;
    }
}

}  // namespace

int main()
{
    LoopedRun run;
    std::string failure;
    if (!run.Start(failure, kRounds, kDeadEnds))
    {
        fprintf(stderr, "%s\n", failure.c_str());
        run.Stop();
        return 1;
    }
    const long connectorID = run.ConnectorID(), logID = run.LogID();
    fprintf(stderr, "the looped batch ran; timing the window\n");
    CMDIFrameWnd* pMain = new CMDIFrameWnd;
    pMain->Create(NULL, TEXT("Run log bench"), WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 1000, 700));
    g_app.m_pMainWnd = pMain;
    CMultiDocTemplate* pTemplate = new CMultiDocTemplate(259, RUNTIME_CLASS(CBatchLogDoc),
                                                         RUNTIME_CLASS(CBatchLogFrame), RUNTIME_CLASS(CBatchLogView));
    g_app.AddDocTemplate(pTemplate);

    std::vector<double> window, bare;
    Phases phases;
    int listed = 0, itemCount = 0;
    for (int i = 0; i < kTimings; ++i)
    {
        phases.Mark("frame, splitters and panes made");
        CBatchLogDoc* pDoc = static_cast<CBatchLogDoc*>(pTemplate->CreateNewDocument());
        CBatchLogFrame* pFrame = static_cast<CBatchLogFrame*>(pTemplate->CreateNewFrame(pDoc, NULL));
        phases.Mark("log read, runs listed, diagram loaded");
        pDoc->SetObject(NULL, kClassBatchLogConnector, connectorID);
        RegisterDocument(pDoc, kClassBatchLogConnector, connectorID);
        pDoc->OnOpenDocument(NULL);
        phases.Mark("shown and activated");
        pTemplate->InitialUpdateFrame(pFrame, pDoc, TRUE);
        phases.Mark("step clicked (panes filled)");
        ClickStep(pFrame, pDoc, kKeyPong);
        phases.Mark("painted");
        pFrame->UpdateWindow();
        window.push_back(phases.EndRound());
        std::vector<CPBatchLogItemBase*> items;
        pDoc->GetLogItems(items, kKeyPong);
        listed = (int)items.size();
        {
            // Every item of the run, less the log itself.
            CNeoLock lock;
            CNeoFoundObjects all;
            pDoc->GetDatabase()->findObject(kClassBatchLogItemBase, NULL, TRUE, NULL, &all);
            itemCount = all.GetSize() - 1;
        }
        pDoc->OnCloseDocument();

        {
            CNeoLock lock;
            ConsoleDatabase scratch;
            double start = Now();
            gServerConnection->GetObjectByID(scratch.get(), kClassBatchLog, logID);
            bare.push_back(Now() - start);
        }
    }
    pMain->DestroyWindow();
    run.Stop();
    if (listed == 0)
    {
        fprintf(stderr, "the looped step lists no instances\n");
        return 1;
    }
    double windowMs = Median(window) * 1000, bareMs = Median(bare) * 1000;
    printf("Run-log window opened on %d logged items and a looped step (%d instances) clicked: %.1f ms; "
           "the log read bare: %.1f ms; ratio %.2f\n",
           itemCount, listed, windowMs, bareMs, windowMs / bareMs);
    printf("  (goal at most 5: %s)\n", Met(windowMs / bareMs <= 5));
    phases.Print();
    return 0;
}
