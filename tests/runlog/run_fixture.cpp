#include "run_fixture.h"

#include <console/console_database.h>
#include <console/console_rpc.h>
#include <console/docbase.h>

#include <model/batch.h>
#include <model/run_log.h>
#include <model/steps.h>
#include <model/triggers.h>
#include <server/transfer_records.h>

#include <batch/batch_nodes.h>

#include <frame_fixture.h>
#include <gui_test_app.h>
#include <processes.h>

const char kPingOutput[] = "ping starts\r\nping ends\r\n";

namespace
{
const DWORD kStartWait = 30000;
const DWORD kRunWait = 120000;
const char kBatchName[] = "looper";
const char kCommandShell[] = "C:\\windows\\system32\\cmd.exe";
const long kBatchProcessStep = 2;
const long kBatchQueuedStatus = 1;
const long kRunLogTemplate = 259;

std::string LocalName()
{
    char name[MAX_COMPUTERNAME_LENGTH + 1] = "";
    DWORD length = sizeof name;
    GetComputerNameA(name, &length);
    return name;
}

// The ID of the first object of the class named so, or 0.
long IdOfName(NeoClassID classID, const std::string& name)
{
    CObList names;
    long id = 0;
    if (gServerConnection->ListObjectNames(names, 0, classID) == 1)
        for (POSITION at = names.GetHeadPosition(); at != NULL;)
        {
            CSObjectNames* record = static_cast<CSObjectNames*>(names.GetNext(at));
            if (id == 0 && lstrcmpiA(record->GetName(), name.c_str()) == 0)
                id = record->GetID();
        }
    DeleteTransferList(names);
    return id;
}

template <class T>
T* AddPart(ConsoleDatabase& batch, long parentID, const char* name, long key)
{
    T* object = static_cast<T*>(T::Create());
    object->setID(gServerConnection->NewObjectID());
    object->SetParentID(parentID);
    object->SetName(name);
    object->SetNewObject(TRUE);
    object->SetDiagramKey(key);
    batch->addObject(object, TRUE, NULL);
    return object;
}

template <class Node>
Node* AddNode(CGoDocument& diagram, int x, int y, LPCTSTR lpszName, int nKind, long nKey)
{
    Node* pNode = new Node;
    pNode->Create(x, y, 0, 0, TEXT(""), lpszName, nKind);
    pNode->SetUserValue(nKey);
    pNode->GetStartMark()->SetVisible(FALSE);
    diagram.AddObjectTail(pNode);
    return pNode;
}

void AddLink(CGoDocument& diagram, CGoPort* pFrom, CGoPort* pTo, LPCTSTR lpszLabel, long nKey)
{
    CGoLabeledLink* pLink = new CGoLabeledLink(pFrom, pTo, lpszLabel);
    pLink->SetUserValue(nKey);
    diagram.AddObjectTail(pLink);
}

// The batch's diagram as the batch document stores it.
ENeoBlob DiagramBytes()
{
    CGoDocument diagram;
    diagram.m_bAutoDelete = FALSE;
    auto* pTrigger = AddNode<CBatchTriggerNode>(diagram, 50, -100, TEXT("orders arrive"),
                                                 kBatchIconDirectoryTrigger, kKeyTrigger);
    auto* pPing = AddNode<CBatchProcNode>(diagram, 450, -100, TEXT("ping"), kBatchIconProcessStep, kKeyPing);
    auto* pPong = AddNode<CBatchProcNode>(diagram, 850, -100, TEXT("pong"), kBatchIconProcessStep, kKeyPong);
    AddLink(diagram, pTrigger->GetRightPort(), pPing->GetLeftPort(), TEXT("start"), kKeyStartLink);
    AddLink(diagram, pPing->GetRightPort(), pPong->GetLeftPort(), TEXT("= 0"), kKeyPingToPong);
    AddLink(diagram, pPong->GetBottomPort(), pPing->GetBottomPort(), TEXT("= 0, twice"), kKeyPongToPing);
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

// Stores the queued batch watching `folder`; its ID, or 0.
long StoreLoopedBatch(const std::string& folder, long agentID)
{
    CNeoLock lock;
    ConsoleDatabase batch;
    CFocusDatabases focus(batch.get(), batch.get());
    CNeoRef<CPBatch> owner(AddPart<CPBatch>(batch, 0, kBatchName, -1));
    owner->SetStatusValue(kBatchQueuedStatus);
    owner->SetSavedStatus(kBatchQueuedStatus);
    owner->SetDiagramData(DiagramBytes());
    owner->SetDiagramKeyCounter(kKeyPongToPing);
    const long batchID = owner->getID();

    CNeoRef<CPTriggerDirNotify> trigger(AddPart<CPTriggerDirNotify>(batch, batchID, "orders arrive", kKeyTrigger));
    trigger->SetDirectory(folder.c_str());
    trigger->SetWatchSubtree(FALSE);
    trigger->SetChangeFilter(FILE_NOTIFY_CHANGE_FILE_NAME);

    CPAgent agent;
    agent.setID(agentID);
    auto step = [&](const char* name, long key, const char* commands) {
        CNeoRef<CPProcessExe> exe(AddPart<CPProcessExe>(batch, batchID, name, key));
        exe->SetProgramPath(kCommandShell);
        exe->SetArguments(commands);
        exe->SetStepType(kBatchProcessStep);
        exe->GetAllowedAgents().Append(&agent);
        return exe->getID();
    };
    const long ping = step("ping", kKeyPing, "/c echo ping starts& echo ping ends& exit 0");
    const long pong = step("pong", kKeyPong, "/c exit 0");
    auto link = [&](const char* name, long key, long from, long to, long maximum) {
        CNeoRef<CPBatchLink> stored(AddPart<CPBatchLink>(batch, batchID, name, key));
        stored->SetSourceID(from);
        stored->SetTargetID(to);
        stored->SetTraversalMaximum(maximum);
        CNeoRef<CPBatchLinkItem> condition(AddPart<CPBatchLinkItem>(batch, stored->getID(), "", -1));
        condition->SetCondition(kEqualTo, 0, 0);
    };
    link("start", kKeyStartLink, trigger->getID(), ping, 0);
    link("ping to pong", kKeyPingToPong, ping, pong, 0);
    link("pong to ping", kKeyPongToPing, pong, ping, kLoopRounds - 1);
    return gServerConnection->StoreObjects(batch.get()) == 0 ? batchID : 0;
}

// The ID of the connector's one log once its run has ended, or 0.
long EndedLog(long connectorID)
{
    CObList runs;
    long logID = 0;
    if (connectorID != 0 && gServerConnection->ListBatchLogs(runs, 0, connectorID) == 1 && runs.GetCount() == 1)
        logID = static_cast<CSBatchLogDetails*>(runs.GetHead())->GetID();
    DeleteTransferList(runs);
    if (logID == 0)
        return 0;
    CNeoLock lock;
    ConsoleDatabase read;
    if (gServerConnection->GetObjectByID(read.get(), kClassBatchLog, logID) != 0)
        return 0;
    CNeoRef<CPBatchLog> log(static_cast<CPBatchLog*>(read.Find(kClassBatchLog, logID)));
    return log && log->GetEndTime().m_dt != 0 ? logID : 0;
}
}  // namespace

bool LoopedRun::Start(std::string& failure)
{
    RegisterModelKeys(kConsoleProgram);
    gServerConnection = &m_connection;
    if (!m_server.copied || !m_server.StartDebug() || !m_agent.Start(kListeningLine, kStartWait))
        return failure = "zqserver or zqagent did not start", false;
    bool connected = false;
    for (DWORD start = GetTickCount(); !connected && GetTickCount() - start < kStartWait; Sleep(100))
        connected = m_connection.Connect(LocalName().c_str()) == 0;
    if (!connected)
        return failure = "no connection to zqserver", false;
    const long agentID = IdOfName(kClassAgent, LocalName());
    if (agentID == 0 || StoreLoopedBatch(m_folder.path, agentID) == 0)
        return failure = "the batch was not stored", false;
    // The trigger is armed once the server's scheduler has seen the batch.
    Sleep(3000);
    if (!m_folder.AddFile())
        return failure = "no file could be added to the watched folder", false;
    for (DWORD start = GetTickCount(); m_logID == 0 && GetTickCount() - start < kRunWait; Sleep(250))
    {
        if (m_connectorID == 0)
            m_connectorID = IdOfName(kClassBatchLogConnector, kBatchName);
        m_logID = EndedLog(m_connectorID);
    }
    if (m_logID == 0)
        return failure = "the run did not end", false;
    return true;
}

void LoopedRun::Stop()
{
    m_connection.Disconnect();
    StopConsoleRpcServer();
    gServerConnection = NULL;
    m_server.Kill();
    m_agent.Kill();
}

// ---------------------------------------------------------------------------
RunLogWindow::RunLogWindow(long nConnectorID)
{
    m_pMain = MakeFrame<CMDIFrameWnd>();
    CRect rect(0, 0, 1000, 680);
    m_pMain->CalcWindowRect(&rect);
    m_pMain->SetWindowPos(NULL, 0, 0, rect.Width(), rect.Height(), SWP_NOZORDER);
    AfxGetApp()->m_pMainWnd = m_pMain;
    m_pTemplate = new CMultiDocTemplate(kRunLogTemplate, RUNTIME_CLASS(CBatchLogDoc), RUNTIME_CLASS(CBatchLogFrame),
                                       RUNTIME_CLASS(CBatchLogView));
    AfxGetApp()->AddDocTemplate(m_pTemplate);
    // As zqadmin opens a navigator item.
    doc = static_cast<CBatchLogDoc*>(m_pTemplate->CreateNewDocument());
    frame = static_cast<CBatchLogFrame*>(m_pTemplate->CreateNewFrame(doc, NULL));
    EXPECT_TRUE(frame != NULL);
    if (frame == NULL)
        return;
    doc->SetObject(NULL, kClassBatchLogConnector, nConnectorID);
    doc->SetTitle("looper");
    RegisterDocument(doc, kClassBatchLogConnector, nConnectorID);
    EXPECT_TRUE(doc->OnOpenDocument(NULL));
    m_pTemplate->InitialUpdateFrame(frame, doc, TRUE);
    m_pMain->MDIMaximize(frame);
    runs = static_cast<CBatchLogListView*>(frame->GetUpperSplitter().GetPane(0, 0));
    diagram = static_cast<CBatchLogView*>(frame->GetUpperSplitter().GetPane(0, 1));
    for (POSITION pos = doc->GetFirstViewPosition(); pos != NULL;)
    {
        CView* pView = doc->GetNextView(pos);
        if (auto* pInstances = DYNAMIC_DOWNCAST(CLogBatchScriptProcessView, pView))
            instances = pInstances;
        if (auto* pProperties = DYNAMIC_DOWNCAST(CLogBatchView, pView))
            properties = pProperties;
    }
    SettleWindows();
}

RunLogWindow::~RunLogWindow()
{
    if (frame != NULL)
        doc->OnCloseDocument();
    SettleWindows();
    AfxGetApp()->m_pMainWnd = NULL;
    m_pMain->DestroyWindow();
    static_cast<GuiTestApp*>(AfxGetApp())->RemoveDocTemplates();
}

CGoObject* RunLogWindow::Find(long nKey, CRuntimeClass* pClass) const
{
    for (POSITION pos = doc->GetFirstObjectPos(); pos != NULL;)
    {
        CGoObject* pObject = doc->GetNextObject(pos);
        if (!pObject->IsKindOf(pClass))
            continue;
        CGoLinkText* pLabel = DYNAMIC_DOWNCAST(CGoLinkText, pObject);
        long nValue = pLabel != NULL && pLabel->GetLink() != NULL ? pLabel->GetLink()->GetUserValue()
                                                                   : pObject->GetUserValue();
        if (nValue == nKey)
            return pObject;
    }
    return NULL;
}

void RunLogWindow::Click(CPoint logical)
{
    CPoint device = diagram->LPtoDP(logical);
    diagram->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(device.x, device.y));
    diagram->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(device.x, device.y));
}

std::vector<std::string> RunLogWindow::Rows(CListCtrl& list)
{
    std::vector<std::string> rows;
    for (int row = 0; row < list.GetItemCount(); ++row)
        rows.push_back(std::string(list.GetItemText(row, 0)) + " | " + (const char*)list.GetItemText(row, 1));
    return rows;
}
