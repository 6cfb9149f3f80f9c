// Connecting with 1,000 stored batches: the navigator built anew and the
// Batch Controller refreshed (as the main frame's connect does), from
// zqserver -debug run from beside this program on a fresh database. The
// anchor is the same server calls made bare in the same run: the six
// folders' GetObjectsByClass, ListObjectNames of the batches and one
// GetBatchStatus per batch, into scratch databases and lists. Both are
// timed in turns, the median of each; the ratio is bars / bare calls.
#include "bench_clock.h"

#include <shell/batch_controller.h>
#include <shell/navigator.h>

#include <console/console_database.h>
#include <console/server_connection.h>

#include <frames/framewnd.h>

#include <model/batch.h>
#include <server/transfer_records.h>

#include "zqserver_copy.h"

#include <stdio.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
const int kBatches = 1000;
const int kRounds = 7;
const DWORD kStartWait = 30000;

CWinApp g_app(TEXT("Shell fill bench"));

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

bool StoreBatches(ServerConnection& connection)
{
    CNeoLock lock;
    ConsoleDatabase image;
    for (int i = 0; i < kBatches; ++i) {
        CNeoRef<CPBatch> batch(static_cast<CPBatch*>(CPBatch::Create()));
        batch->setID(connection.NewObjectID());
        batch->SetName(("batch " + std::to_string(i + 1)).c_str());
        batch->SetStatusValue(kBatchIdle);
        image.get()->addObject(batch.get(), TRUE, NULL);
    }
    return connection.StoreObjects(image.get()) == 0;
}

// What the bars ask of the server, without the bars.
void BareCalls(ServerConnection& connection)
{
    for (const CNavigator::Folder& folder : CNavigator::kFolders) {
        ConsoleDatabase scratch;
        connection.GetObjectsByClass(scratch.get(), 0, folder.type);
    }
    CObList names;
    connection.ListObjectNames(names, 0, kClassBatch);
    for (POSITION at = names.GetHeadPosition(); at;)
        connection.GetBatchStatus(static_cast<CSObjectNames*>(names.GetNext(at))->GetID());
    DeleteTransferList(names);
}
}  // namespace

int main()
{
    RegisterModelKeys(kConsoleProgram);
    ZqserverCopy server;
    if (!server.copied || !server.StartDebug()) {
        fprintf(stderr, "zqserver did not start\n");
        return 1;
    }
    ServerConnection connection;
    gServerConnection = &connection;
    char computer[MAX_COMPUTERNAME_LENGTH + 1] = "";
    DWORD length = sizeof computer;
    GetComputerNameA(computer, &length);
    for (DWORD start = GetTickCount();
         connection.Connect(computer) != 0 && GetTickCount() - start < kStartWait;)
        Sleep(100);
    if (!connection.IsConnected() || !StoreBatches(connection)) {
        fprintf(stderr, "the batches were not stored\n");
        return 1;
    }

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
        BareCalls(connection);
        bare.push_back(Now() - start);
    }
    const int rows = controller.GetList()->GetItemCount();
    frame->DestroyWindow();
    connection.Disconnect();
    gServerConnection = NULL;
    server.Kill();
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
