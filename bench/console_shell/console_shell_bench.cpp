// The connect sequence of the console's main frame with 1,000 batches
// stored on zqserver -debug (run from beside this program on a fresh
// database): Connect, then the navigator built (six folders) and the Batch
// Controller filled (one status per batch), until both bars are filled.
// Anchor, in the same run: the same server calls made bare on a session of
// their own (GetObjectsByClass of the six classes, ListObjectNames of the
// batches, GetBatchStatus of each), their replies opened as the bars open
// them but no window touched. Both are timed in turns, the median of each.
#include "bench_clock.h"

#include <shell/batch_controller.h>
#include <shell/console_app.h>
#include <shell/main_frame.h>
#include <shell/navigator.h>

#include <console/server_connection.h>
#include <model/batch.h>
#include <model/object_stream.h>
#include <seguard/seguard.h>
#include <server/transfer_records.h>

#include <shell_resources.h>

#include "zqserver_copy.h"

#include <stdio.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
const int kBatches = 1000;
const int kRounds = 5;
const DWORD kStartWait = 30000;
const long kClasses[] = {kClassSchedule, kClassBatch, kClassProcessScript, kClassProcessExe,
                         kClassAgent, kClassBatchLogConnector};

class BenchApp : public ConsoleApp
{
public:
    using ConsoleApp::RegisterInstanceClass;
};
BenchApp theApp;

std::string g_host;

// The frame whose Connect dialog connects at once.
class BenchFrame : public CMainFrame
{
protected:
    void RunConnectDialog() override { gServerConnection->Connect(g_host.c_str()); }
};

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
        batch->SetSavedStatus(kBatchIdle);
        image.get()->addObject(batch.get(), TRUE, NULL);
    }
    return connection.StoreObjects(image.get()) == 0;
}

// The connect sequence, from the dialog's connect to both bars filled.
double TimeConnect(CMainFrame* pFrame)
{
    gServerConnection->Disconnect();
    double start = Now();
    pFrame->SendMessage(CMainFrame::WM_CONNECT);
    double seconds = Now() - start;
    int rows = pFrame->GetBatchController().GetList()->GetItemCount();
    if (rows != kBatches)
        fprintf(stderr, "the Batch Controller lists %d batches\n", rows);
    return seconds;
}

// The same calls, bare.
double TimeBareCalls()
{
    double start = Now();
    ServerInterfaceContext session = NULL;
    RpcBlob empty = {0, NULL};
    LONG status = -1;
    Guarded([&] { OpenSession(&session, &empty, &status); });
    for (long classID : kClasses) {
        RpcBlob reply = {0, NULL};
        Guarded([&] { GetObjectsByClass(session, 0, classID, &reply, &status); });
        if (status == 0) {
            CNeoLock lock;
            ConsoleDatabase target;
            LoadImage(target.get(), reply.data, reply.size);
        }
        MIDL_user_free(reply.data);
    }
    RpcBlob names = {0, NULL};
    Guarded([&] { ListObjectNames(session, 0, kClassBatch, &names, &status); });
    CObList list;
    LoadTransferList(names.data, names.size, list);
    MIDL_user_free(names.data);
    for (POSITION at = list.GetHeadPosition(); at;) {
        long batchStatus = -1;
        long id = static_cast<CSObjectNames*>(list.GetNext(at))->GetID();
        Guarded([&] { GetBatchStatus(session, id, &batchStatus, &status); });
    }
    DeleteTransferList(list);
    Guarded([&] { CloseSession(&session); });
    return Now() - start;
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
    char computer[MAX_COMPUTERNAME_LENGTH + 1] = "";
    DWORD length = sizeof computer;
    GetComputerNameA(computer, &length);
    g_host = computer;
    gServerConnection = new ServerConnection;
    for (DWORD start = GetTickCount();
         gServerConnection->Connect(computer) != 0 && GetTickCount() - start < kStartWait;)
        Sleep(100);
    if (!gServerConnection->IsConnected() || !StoreBatches(*gServerConnection)) {
        fprintf(stderr, "the batches were not stored\n");
        return 1;
    }
    theApp.SetRegistryKey(TEXT("Orvane Bench"));
    theApp.RegisterInstanceClass();
    BenchFrame* pFrame = new BenchFrame;
    if (!pFrame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE)) {
        fprintf(stderr, "the main frame was not made\n");
        return 1;
    }
    theApp.m_pMainWnd = pFrame;
    pFrame->ShowWindow(SW_SHOWNA);

    std::vector<double> console, bare;
    for (int i = 0; i < kRounds; ++i) {
        console.push_back(TimeConnect(pFrame));
        bare.push_back(TimeBareCalls());
    }
    pFrame->DestroyWindow();
    gServerConnection->Disconnect();
    server.Kill();
    double consoleMs = Median(console) * 1000, bareMs = Median(bare) * 1000;
    printf("Connect with %d batches until both bars are filled: console %.0f ms, the same calls "
           "bare %.0f ms, ratio %.2f\n",
           kBatches, consoleMs, bareMs, consoleMs / bareMs);
    return 0;
}
