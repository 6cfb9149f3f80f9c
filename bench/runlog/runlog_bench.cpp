// Opening the run-log window on a log of about 1,000 items and clicking one
// of its two looped steps, from zqserver -debug run from beside this program
// on a fresh database. The log is what a run of two steps looped by links
// with a traversal limit of 250 leaves: per round an item for each step and
// for each of the two links. The anchor is the bare read of the same log
// (GetObjectByID, class 42) into a scratch database in the same run. Both
// are timed in turns, the median of each; the ratio is window / bare read.
#include "bench_clock.h"

#include <runlog/batch_log_doc.h>
#include <runlog/batch_log_frame.h>
#include <runlog/batch_log_views.h>

#include <batch/batch_nodes.h>
#include <console/console_database.h>
#include <console/docbase.h>
#include <console/server_connection.h>

#include <model/batch.h>
#include <model/run_log.h>

#include "zqserver_copy.h"

#include <stdio.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
const int kRounds = 250;  // of the loop: four items each
const int kTimings = 5;
const DWORD kStartWait = 30000;
const long kPingKey = 2, kPongKey = 3, kPingToPongKey = 4, kPongToPingKey = 5;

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

template <class T>
T* Add(ConsoleDatabase& image, long parentID, const char* name, long key = -1)
{
    T* object = static_cast<T*>(T::Create());
    object->setID(gServerConnection->NewObjectID());
    object->SetParentID(parentID);
    object->SetName(name);
    object->SetNewObject(TRUE);
    object->SetDiagramKey(key);
    image->addObject(object, TRUE, NULL);
    return object;
}

// The two steps and their links as the batch diagram shows them.
ENeoBlob Diagram()
{
    CGoDocument diagram;
    diagram.m_bAutoDelete = FALSE;
    auto node = [&](int x, LPCTSTR name, long key) {
        CBatchProcNode* pNode = new CBatchProcNode;
        pNode->Create(x, -100, 0, 0, TEXT(""), name, kBatchIconProcessStep);
        pNode->SetUserValue(key);
        diagram.AddObjectTail(pNode);
        return pNode;
    };
    CBatchProcNode* pPing = node(100, TEXT("ping"), kPingKey);
    CBatchProcNode* pPong = node(500, TEXT("pong"), kPongKey);
    CGoLabeledLink* pThere = new CGoLabeledLink(pPing->GetRightPort(), pPong->GetLeftPort(), TEXT("= 0"));
    pThere->SetUserValue(kPingToPongKey);
    diagram.AddObjectTail(pThere);
    CGoLabeledLink* pBack = new CGoLabeledLink(pPong->GetBottomPort(), pPing->GetBottomPort(), TEXT("= 0"));
    pBack->SetUserValue(kPongToPingKey);
    diagram.AddObjectTail(pBack);
    CMemFile file;
    {
        CArchive archive(&file, CArchive::store);
        diagram.Serialize(archive);
        archive.Close();
    }
    ENeoBlob blob;
    DWORD length = file.GetLength();
    BYTE* bytes = file.Detach();
    blob.setBlob(bytes, length);
    free(bytes);
    return blob;
}

// Stores the batch's connector with one log of 4 x kRounds items; the
// connector's ID and the log's, or 0.
bool StoreLog(long& connectorID, long& logID)
{
    CNeoLock lock;
    ConsoleDatabase image;
    CFocusDatabases focus(image.get(), image.get());
    CNeoRef<CPBatchLogConnector> connector(Add<CPBatchLogConnector>(image, 0, "looper"));
    CNeoRef<CPBatchLog> log(Add<CPBatchLog>(image, connector->getID(), "looper"));
    log->SetRunNumber(1);
    log->SetBatchBlob(Diagram());
    log->SetEndTimeNow();
    const long keys[] = {kPingKey, kPingToPongKey, kPongKey, kPongToPingKey};
    for (int round = 1; round <= kRounds; ++round)
        for (long key : keys)
        {
            bool step = key == kPingKey || key == kPongKey;
            CNeoRef<CPBatchLogItemBase> item(
                step ? static_cast<CPBatchLogItemBase*>(Add<CPBatchLogItemProcess>(image, log->getID(), "step", key))
                     : static_cast<CPBatchLogItemBase*>(Add<CPBatchLogItemLink>(image, log->getID(), "link", key)));
            item->SetLoggedDiagramKey(key);
            item->SetCounter(round);
            item->SetEndTimeNow();
            item->SetStandardOut("round done\r\n");
        }
    connectorID = connector->getID();
    logID = log->getID();
    return gServerConnection->StoreObjects(image.get()) == 0;
}
}  // namespace

int main()
{
    RegisterModelKeys(kConsoleProgram);
    ZqserverCopy server;
    if (!server.copied || !server.StartDebug())
    {
        fprintf(stderr, "zqserver did not start\n");
        return 1;
    }
    ServerConnection connection;
    gServerConnection = &connection;
    char computer[MAX_COMPUTERNAME_LENGTH + 1] = "";
    DWORD length = sizeof computer;
    GetComputerNameA(computer, &length);
    for (DWORD start = GetTickCount(); connection.Connect(computer) != 0 && GetTickCount() - start < kStartWait;)
        Sleep(100);
    long connectorID = 0, logID = 0;
    if (!connection.IsConnected() || !StoreLog(connectorID, logID))
    {
        fprintf(stderr, "the log was not stored\n");
        return 1;
    }
    CMDIFrameWnd* pMain = new CMDIFrameWnd;
    pMain->Create(NULL, TEXT("Run log bench"), WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 1000, 700));
    g_app.m_pMainWnd = pMain;
    CMultiDocTemplate* pTemplate = new CMultiDocTemplate(259, RUNTIME_CLASS(CBatchLogDoc),
                                                         RUNTIME_CLASS(CBatchLogFrame), RUNTIME_CLASS(CBatchLogView));
    g_app.AddDocTemplate(pTemplate);

    std::vector<double> window, bare;
    int listed = 0;
    for (int i = 0; i < kTimings; ++i)
    {
        double start = Now();
        CBatchLogDoc* pDoc = static_cast<CBatchLogDoc*>(pTemplate->CreateNewDocument());
        CBatchLogFrame* pFrame = static_cast<CBatchLogFrame*>(pTemplate->CreateNewFrame(pDoc, NULL));
        pDoc->SetObject(NULL, kClassBatchLogConnector, connectorID);
        RegisterDocument(pDoc, kClassBatchLogConnector, connectorID);
        pDoc->OnOpenDocument(NULL);
        pTemplate->InitialUpdateFrame(pFrame, pDoc, TRUE);
        CLogHint step(kPongKey);
        pDoc->UpdateAllViews(NULL, kHintStepItems, &step);
        pFrame->UpdateWindow();
        window.push_back(Now() - start);
        std::vector<CPBatchLogItemBase*> items;
        pDoc->GetLogItems(items, kPongKey);
        listed = (int)items.size();
        pDoc->OnCloseDocument();

        start = Now();
        {
            CNeoLock lock;
            ConsoleDatabase scratch;
            connection.GetObjectByID(scratch.get(), kClassBatchLog, logID);
        }
        bare.push_back(Now() - start);
    }
    pMain->DestroyWindow();
    connection.Disconnect();
    gServerConnection = NULL;
    server.Kill();
    if (listed != kRounds)
    {
        fprintf(stderr, "the looped step lists %d instances\n", listed);
        return 1;
    }
    double windowMs = Median(window) * 1000, bareMs = Median(bare) * 1000;
    printf("Run-log window opened on %d logged items and a looped step clicked: %.1f ms; "
           "the log read bare: %.1f ms; ratio %.2f\n",
           4 * kRounds, windowMs, bareMs, windowMs / bareMs);
    return 0;
}
