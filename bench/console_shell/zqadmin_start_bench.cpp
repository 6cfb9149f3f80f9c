// zqadmin.exe started until its main frame shows, connected to zqserver
// -debug (run from beside this program) with 1,000 stored batches, and
// painted: from the process's start, through its Connect dialog (the local
// computer named, Connect pressed; the driver looks for the dialog every
// 100 ms), to the Batch Controller's 1,000 rows painted. The anchor is the
// server calls of the connect made bare in the same run. Both are timed in
// turns, the median of each; the ratio is start / bare calls.
#include "bench_clock.h"
#include "stored_batches.h"
#include "zqadmin_driver.h"

#include <processes.h>

#include <stdio.h>

namespace
{
const int kRounds = 5;
const DWORD kStartWait = 60000;
const DWORD kExitWait = 20000;
const DWORD kPaintPoll = 10;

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
}  // namespace

int main()
{
    StoredBatches batches;
    if (!batches.Start())
        return 1;
    SetTipAtStartUp(false);
    const std::string zqadmin = ProgramBesideMe("zqadmin.exe");
    std::vector<double> started, bare;
    for (int i = 0; i < kRounds; ++i) {
        ZqadminProcess console;
        double start = Now();
        if (!console.Start(zqadmin) || !console.Connect(LocalComputerName(), kStartWait) ||
            !WaitUntilPainted(console)) {
            fprintf(stderr, "zqadmin did not show its %d batches\n", kBatches);
            return 1;
        }
        started.push_back(Now() - start);
        console.Close();
        console.WaitForExit(kExitWait);
        start = Now();
        BareCalls(batches.connection);
        bare.push_back(Now() - start);
    }
    double startedMs = Median(started) * 1000, bareMs = Median(bare) * 1000;
    printf("zqadmin started to a painted main window with %d batches: %.1f ms; the same server "
           "calls bare: %.1f ms; ratio %.2f\n",
           kBatches, startedMs, bareMs, startedMs / bareMs);
    return 0;
}
