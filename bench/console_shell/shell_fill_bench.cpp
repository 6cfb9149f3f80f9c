// Connecting with 1,000 stored batches: the navigator built anew and the
// Batch Controller refreshed (as the main frame's connect does), from
// zqserver -debug run from beside this program on a fresh database. The
// anchor is the same server calls made bare in the same run: the six
// folders' GetObjectsByClass, ListObjectNames of the batches and one
// GetBatchStatus per batch, into scratch databases and lists. Both are
// timed in turns, the median of each; the ratio is bars / bare calls.
#include "bench_clock.h"
#include "stored_batches.h"

#include <shell/batch_controller.h>
#include <shell/navigator.h>

#include <frames/framewnd.h>

#include <stdio.h>

namespace
{
const int kRounds = 7;

CWinApp g_app(TEXT("Shell fill bench"));
}  // namespace

int main()
{
    StoredBatches batches;
    if (!batches.Start())
        return 1;

    SECFrameWnd* frame = new SECFrameWnd;
    frame->Create(NULL, TEXT("Shell fill bench"), WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 800, 600));
    frame->EnableDocking(CBRS_ALIGN_ANY);
    const DWORD kBarStyle = WS_CHILD | WS_VISIBLE | CBRS_LEFT | CBRS_SIZE_DYNAMIC;
    CNavigator navigator;
    BatchControllerBar controller;
    navigator.Create(frame, TEXT("Navigator"), kBarStyle, 0xf31, kNavigatorBarID);
    controller.Create(frame, TEXT("Batch Controller"), kBarStyle, 0xf31, kBatchControllerBarID);
    navigator.EnableDocking(CBRS_ALIGN_ANY);
    controller.EnableDocking(CBRS_ALIGN_ANY);
    frame->DockControlBarEx(&navigator, AFX_IDW_DOCKBAR_LEFT, 0, 1, 0.5f, 240);
    frame->DockControlBarEx(&controller, AFX_IDW_DOCKBAR_LEFT, 1, 1, 0.5f, 240);
    frame->RecalcLayout();

    std::vector<double> filled, bare;
    for (int i = 0; i < kRounds; ++i) {
        double start = Now();
        navigator.ClearTree();
        navigator.BuildTree();
        controller.Refresh();
        filled.push_back(Now() - start);
        start = Now();
        BareCalls(batches.connection);
        bare.push_back(Now() - start);
    }
    const int rows = controller.GetList()->GetItemCount();
    frame->DestroyWindow();
    if (rows != kBatches) {
        fprintf(stderr, "the Batch Controller lists %d batches\n", rows);
        return 1;
    }
    double filledMs = Median(filled) * 1000, bareMs = Median(bare) * 1000;
    printf("Both bars filled with %d batches: %.1f ms; the same server calls bare: %.1f ms; "
           "ratio %.2f\n",
           kBatches, filledMs, bareMs, filledMs / bareMs);
    return 0;
}
