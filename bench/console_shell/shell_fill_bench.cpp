// Connecting with 1,000 stored batches, from zqserver -debug run from beside
// this program on a fresh database, two ways: the bars, the navigator built
// anew and the Batch Controller refreshed in this process (as the main
// frame's connect does); and the wait of a user who starts zqadmin.exe
// (beside this program), from the process's start, through its Connect
// dialog (the local computer named, Connect pressed; the driver looks for the
// dialog every 100 ms), to the Batch Controller's 1,000 rows painted. The
// anchor of both is the same server calls made bare in the same run: the six
// folders' GetObjectsByClass, ListObjectNames of the batches and one
// GetBatchStatus per batch, into scratch databases and lists, through the
// console's connection (which pings the server before each call, as the
// console does). Each figure is timed in turns with the anchor, the median of
// each; a ratio is the figure / the bare calls.
#include "bench_clock.h"
#include "stored_batches.h"
#include "zqadmin_driver.h"

#include <processes.h>

#include <shell/batch_controller.h>
#include <shell/navigator.h>

#include <frames/framewnd.h>

#include <stdio.h>

namespace
{
const int kFillRounds = 7;
const int kStartRounds = 5;
const DWORD kStartWait = 60000;
const DWORD kExitWait = 20000;
const DWORD kPaintPoll = 10;

CWinApp g_app(TEXT("Shell fill bench"));

BOOL CALLBACK FindUnpainted(HWND window, LPARAM lParam)
{
    if (!IsWindowVisible(window) || !GetUpdateRect(window, NULL, FALSE))
        return TRUE;
    *(bool*)lParam = true;
    return FALSE;
}

// The signal: the Batch Controller counts its 1,000 rows, then neither the
// main frame nor any window in it has a part left to paint (an update
// region). The console's thread answers the count only between messages
// (its server calls wait without pumping), so after the refresh that
// invalidated the list; what it invalidated is gone once its WM_PAINT has
// been handled.
bool WaitUntilPainted(const ZqadminProcess& console)
{
    for (DWORD start = GetTickCount(); GetTickCount() - start < kStartWait; Sleep(kPaintPoll)) {
        if (console.BatchRows() != kBatches)
            continue;
        HWND main = console.MainWindow();
        bool unpainted = GetUpdateRect(main, NULL, FALSE) != FALSE;
        EnumChildWindows(main, FindUnpainted, (LPARAM)&unpainted);
        if (!unpainted)
            return true;
    }
    return false;
}

// Both bars filled in this process, in turns with the bare calls; false,
// said on stderr, when the Batch Controller did not list every batch.
bool TimeBars(StoredBatches& batches, std::vector<double>& filled, std::vector<double>& bare)
{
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
    for (int i = 0; i < kFillRounds; ++i) {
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
    if (rows != kBatches)
        fprintf(stderr, "the Batch Controller lists %d batches\n", rows);
    return rows == kBatches;
}

// zqadmin.exe started to its filled, painted main window, in turns with the
// bare calls; false, said on stderr, when it did not get there.
bool TimeStarts(StoredBatches& batches, std::vector<double>& started, std::vector<double>& bare)
{
    SetTipAtStartUp(false);
    const std::string zqadmin = ProgramBesideMe("zqadmin.exe");
    for (int i = 0; i < kStartRounds; ++i) {
        ZqadminProcess console;
        double start = Now();
        if (!console.Start(zqadmin) || !console.Connect(LocalComputerName(), kStartWait) ||
            !WaitUntilPainted(console)) {
            fprintf(stderr, "zqadmin did not show its %d batches\n", kBatches);
            return false;
        }
        started.push_back(Now() - start);
        console.Close();
        console.WaitForExit(kExitWait);
        start = Now();
        BareCalls(batches.connection);
        bare.push_back(Now() - start);
    }
    return true;
}
}  // namespace

int main()
{
    StoredBatches batches;
    if (!batches.Start())
        return 1;
    std::vector<double> filled, fillBare, started, startBare;
    if (!TimeBars(batches, filled, fillBare) || !TimeStarts(batches, started, startBare))
        return 1;
    double filledMs = Median(filled) * 1000, bareMs = Median(fillBare) * 1000;
    printf("Both bars filled with %d batches: %.1f ms; the same server calls bare: %.1f ms; "
           "ratio %.2f\n",
           kBatches, filledMs, bareMs, filledMs / bareMs);
    double startedMs = Median(started) * 1000;
    bareMs = Median(startBare) * 1000;
    printf("A user's wait from zqadmin's launch to its main window filled with %d batches and "
           "painted: %.1f ms; the same server calls bare: %.1f ms; ratio %.2f\n",
           kBatches, startedMs, bareMs, startedMs / bareMs);
    return 0;
}
