/*
 * Builds the looped batch, stores it on a running zqserver, runs it through a local zqagent and
 * reads back what the run logged. LoopedRun::Start connects, finds the local agent by this
 * computer's name, stores the batch with StoreLoopedBatch and then calls RunAgain. RunAgain waits
 * until the trigger is armed, drops a file in the watched folder and polls EndedLog until the
 * connector lists one more run and that run has ended. Every server call goes through the global
 * gServerConnection, which Start points at the run's own connection and Stop clears, so Start must
 * come before any helper here and Stop comes last. Each read takes a CNeoLock and reads into a
 * fresh ConsoleDatabase.
 */
#include "looped_batch.h"

#include <console/console_database.h>
#include <console/console_rpc.h>

#include <model/batch.h>
#include <model/run_log.h>
#include <model/steps.h>
#include <model/triggers.h>
#include <server/transfer_records.h>

#include <batch/batch_nodes.h>

#include "diagram_blob.h"

#include <processes.h>
#include <wait_bound.h>

// Must match the two echo commands of the "ping" step below, each line ended by the CRLF that cmd
// writes.
const char kPingOutput[] = "ping starts\r\nping ends\r\n";

namespace
{
// Milliseconds, passed through WaitBound, for each start-up wait: the programs starting, the
// connection being made and the trigger being armed.
const DWORD kStartWait = 30000;
// A minute, and ten seconds for each round of the two steps.
const DWORD kRunWaitBase = 60000;
const DWORD kRunWaitPerRound = 10000;
const char kBatchName[] = "looper";
const char kCommandShell[] = "C:\\windows\\system32\\cmd.exe";
const long kBatchProcessStep = 2;
const long kBatchQueuedStatus = 1;

// The agent is looked up by this name and the connection is made to it, so both programs run on
// this machine. The buffer holds the longest computer name plus its terminator; if the call fails,
// the buffer stays empty and an empty string is returned.
std::string LocalName()
{
    char name[MAX_COMPUTERNAME_LENGTH + 1] = "";
    DWORD length = sizeof name;
    GetComputerNameA(name, &length);
    return name;
}

// Each part gets a fresh server ID, is marked new and is added to the batch's database under
// parentID: 0 for the batch itself, the batch's ID for its parts, and a link's ID for that link's
// condition. The diagram key ties a stored part to the diagram object whose user value is the same
// key; parts without a diagram object pass -1.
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

// The node starts at the given point with no size and no text of its own. Its user value is the
// part's key, which RunLogWindow::Find later matches, and its start mark is hidden.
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

// The link's user value is the stored link's key. RunLogWindow::Find also reaches the link's label
// through this value.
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
    // Keeps MFC from deleting the document, which lives on the stack, when its last view goes.
    diagram.m_bAutoDelete = FALSE;
    // The nodes sit 400 units apart on one row at y = -100. The tests click on their centres, so
    // moving a node changes where the clicks land.
    auto* pTrigger = AddNode<CBatchTriggerNode>(diagram, 50, -100, TEXT("orders arrive"),
                                                 kBatchIconDirectoryTrigger, kKeyTrigger);
    auto* pPing = AddNode<CBatchProcNode>(diagram, 450, -100, TEXT("ping"), kBatchIconProcessStep, kKeyPing);
    auto* pPong = AddNode<CBatchProcNode>(diagram, 850, -100, TEXT("pong"), kBatchIconProcessStep, kKeyPong);
    AddLink(diagram, pTrigger->GetRightPort(), pPing->GetLeftPort(), TEXT("start"), kKeyStartLink);
    AddLink(diagram, pPing->GetRightPort(), pPong->GetLeftPort(), TEXT("= 0"), kKeyPingToPong);
    // Bottom port to bottom port, so the way back loops under the row instead of running over the
    // ping-to-pong link.
    AddLink(diagram, pPong->GetBottomPort(), pPing->GetBottomPort(), TEXT("= 0, twice"), kKeyPongToPing);
    return DiagramBlob(diagram);
}

// Diagram keys of the links that are never followed, after the others.
const long kFirstDeadEndKey = 100;
// Both steps exit with 0, so a dead end's condition, which compares the exit code with this value,
// is never met: each dead end is only evaluated.
const long kNeverExitCode = 99;

// Stores and queues the batch watching `folder`; its ID, or 0.
long StoreLoopedBatch(const std::string& folder, long agentID, int rounds, int deadEnds)
{
    // The lock is held for the whole build and store, including both server calls at the end.
    CNeoLock lock;
    ConsoleDatabase batch;
    CFocusDatabases focus(batch.get(), batch.get());
    CNeoRef<CPBatch> owner(AddPart<CPBatch>(batch, 0, kBatchName, -1));
    // The diagram bytes are stored on the batch; the server copies them into each run's log, where
    // the run-log window reads them back.
    owner->SetDiagramData(DiagramBytes());
    // Set to the highest key among LoopKey. The dead-end keys, from 100 up, are not counted in it.
    owner->SetDiagramKeyCounter(kKeyPongToPing);
    // Every other part of the batch is stored under this ID as its parent.
    const long batchID = owner->getID();

    CNeoRef<CPTriggerDirNotify> trigger(AddPart<CPTriggerDirNotify>(batch, batchID, "orders arrive", kKeyTrigger));
    trigger->SetDirectory(folder.c_str());
    trigger->SetWatchSubtree(FALSE);
    // Only file names created in the folder itself fire the trigger, which is the kind of change
    // WatchedFolder::AddFile makes in RunAgain.
    trigger->SetChangeFilter(FILE_NOTIFY_CHANGE_FILE_NAME);

    // Only its ID is set; it is appended to each step as that step's single allowed agent.
    CPAgent agent;
    agent.setID(agentID);
    // Returns the step's stored ID, which the links below need as their source and target.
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
    // Each link gets exactly one condition as its child, comparing the exit code with exitCode
    // through kEqualTo. A maximum of 0 is passed for the links that carry no limit.
    auto link = [&](const char* name, long key, long from, long to, long maximum, unsigned long exitCode) {
        CNeoRef<CPBatchLink> stored(AddPart<CPBatchLink>(batch, batchID, name, key));
        stored->SetSourceID(from);
        stored->SetTargetID(to);
        stored->SetTraversalMaximum(maximum);
        CNeoRef<CPBatchLinkItem> condition(AddPart<CPBatchLinkItem>(batch, stored->getID(), "", -1));
        condition->SetCondition(kEqualTo, exitCode, 0);
    };
    link("start", kKeyStartLink, trigger->getID(), ping, 0, 0);
    link("ping to pong", kKeyPingToPong, ping, pong, 0, 0);
    // The way back is limited to rounds - 1 traversals. With the default of 3 rounds, pong leads
    // back to ping twice, so ping runs three times (once from the trigger, twice from pong) and
    // pong runs after each ping, three times too.
    link("pong to ping", kKeyPongToPing, pong, ping, rounds - 1, 0);
    // Each pass adds one dead end from each step, keyed 100 + 2i and 101 + 2i (i = 1 gives 102 and
    // 103). They share source and target with the followed links, but only their conditions
    // differ.
    for (int i = 0; i < deadEnds; ++i)
    {
        link("ping's dead end", kFirstDeadEndKey + 2 * i, ping, pong, 0, kNeverExitCode);
        link("pong's dead end", kFirstDeadEndKey + 2 * i + 1, pong, ping, 0, kNeverExitCode);
    }
    // A batch new to the server starts idle, whatever the copy holds: it is
    // queued as the console queues it.
    return gServerConnection->StoreObjects(batch.get()) == 0 &&
                   gServerConnection->SetBatchStatus(batchID, kBatchQueuedStatus) == 0
               ? batchID
               : 0;
}

// TRUE when the queued batch waits for its trigger.
bool IsArmed(long batchID)
{
    // Reads the batch by ID into a fresh database. A failed read, a missing batch or any phase
    // other than kPhaseArmed gives false.
    CNeoLock lock;
    ConsoleDatabase read;
    if (gServerConnection->GetObjectByID(read.get(), kClassBatch, batchID) != 0)
        return false;
    CNeoRef<CPBatch> batch(static_cast<CPBatch*>(read.Find(kClassBatch, batchID)));
    return batch && batch->GetPhase() == kPhaseArmed;
}

// The instance numbers of the log's items of each step, in the order of the
// server's index, which the run-log window lists.
std::map<long, std::vector<long>> LoggedInstances(long logID)
{
    // Only ping and pong are collected; link and trigger items are left out. If the log cannot be
    // read, the map is empty, and a step without items gets no entry, which Instances turns into
    // an empty vector.
    std::map<long, std::vector<long>> instances;
    CNeoLock lock;
    ConsoleDatabase read;
    if (gServerConnection->GetObjectByID(read.get(), kClassBatchLog, logID) != 0)
        return instances;
    for (long key : {kKeyPing, kKeyPong})
    {
        CNeoLongSelect ofKey(kTagLoggedDiagramKey, key);
        CNeoFoundObjects found;
        // The items are searched for in the database that the log was read into, each selected by
        // its logged diagram key.
        read->findObject(kClassBatchLogItemBase, &ofKey, TRUE, NULL, &found);
        for (int i = 0; i < found.GetSize(); ++i)
            instances[key].push_back((long)found.at<CPBatchLogItemBase>(i)->GetCounter());
    }
    return instances;
}

}  // namespace

// Here ListObjectNames reports success with 1, whereas the object calls elsewhere report it with
// 0.
long IdOfName(NeoClassID classID, const std::string& name)
{
    CObList names;
    long id = 0;
    if (gServerConnection->ListObjectNames(names, 0, classID) == 1)
        for (POSITION at = names.GetHeadPosition(); at != NULL;)
        {
            CSObjectNames* record = static_cast<CSObjectNames*>(names.GetNext(at));
            // Names are compared case-insensitively, and the id == 0 test keeps the first match.
            // The loop still walks to the end, and the list is freed on every path.
            if (id == 0 && lstrcmpiA(record->GetName(), name.c_str()) == 0)
                id = record->GetID();
        }
    DeleteTransferList(names);
    return id;
}

// Returns 0 in four cases, so a caller can keep polling: the connector is not yet known, listing
// fails, the count differs from runs (the new run is not listed yet), or the newest run has no end
// time.
long EndedLog(long connectorID, int runs)
{
    CObList listed;
    long logID = 0;
    if (connectorID != 0 && gServerConnection->ListBatchLogs(listed, 0, connectorID) == 1 &&
        listed.GetCount() == runs)
    {
        long newest = 0;
        for (POSITION at = listed.GetHeadPosition(); at != NULL;)
        {
            CSBatchLogDetails* run = static_cast<CSBatchLogDetails*>(listed.GetNext(at));
            // The highest run number wins. With runs 1 and 2 listed, run 2's log is the one
            // checked.
            if (run->GetRunNumber() > newest)
            {
                newest = run->GetRunNumber();
                logID = run->GetID();
            }
        }
    }
    DeleteTransferList(listed);
    if (logID == 0)
        return 0;
    CNeoLock lock;
    ConsoleDatabase read;
    if (gServerConnection->GetObjectByID(read.get(), kClassBatchLog, logID) != 0)
        return 0;
    CNeoRef<CPBatchLog> log(static_cast<CPBatchLog*>(read.Find(kClassBatchLog, logID)));
    // A zero end time means the run is still going.
    return log && log->GetEndTime().m_dt != 0 ? logID : 0;
}
bool LoopedRun::Start(std::string& failure, int rounds, int deadEnds)
{
    // The model keys are registered before any server call.
    RegisterModelKeys(kConsoleProgram);
    gServerConnection = &m_connection;
    // Each failure sets its reason and returns false through the comma expression.
    if (!m_server.copied || !m_server.StartDebug() || !m_agent.Start(kListeningLine, kStartWait))
        return failure = "zqserver or zqagent did not start", false;
    bool connected = false;
    // Retries the connection every 100 ms until the bounded start wait runs out.
    for (DWORD start = GetTickCount(); !connected && GetTickCount() - start < WaitBound(kStartWait); Sleep(100))
        connected = m_connection.Connect(LocalName().c_str()) == 0;
    if (!connected)
        return failure = "no connection to zqserver; it printed:\n" + m_server.Printed(), false;
    // The agent is registered under this computer's name. An ID of 0 skips storing, so the failure
    // below is reported.
    const long agentID = IdOfName(kClassAgent, LocalName());
    m_batchID = agentID != 0 ? StoreLoopedBatch(m_folder.path, agentID, rounds, deadEnds) : 0;
    if (m_batchID == 0)
        return failure = "the batch was not stored", false;
    // The default of 3 rounds gives 60000 + 3 * 10000 = 90000 ms, before WaitBound.
    m_runWait = kRunWaitBase + rounds * kRunWaitPerRound;
    m_logID = RunAgain(failure);
    if (m_logID == 0)
        return false;
    // Read once, after the first run. Later RunAgain calls do not change m_instances.
    m_instances = LoggedInstances(m_logID);
    return true;
}

long LoopedRun::RunAgain(std::string& failure)
{
    // A file added before the server armed the trigger would go unseen.
    bool armed = false;
    for (DWORD start = GetTickCount(); !armed && GetTickCount() - start < WaitBound(kStartWait); Sleep(100))
        armed = IsArmed(m_batchID);
    if (!armed)
        return failure = "the batch's trigger was not armed", 0;
    if (!m_folder.AddFile())
        return failure = "no file could be added to the watched folder", 0;
    // Counted before the wait, because EndedLog only answers once the connector lists this many
    // runs.
    ++m_runs;
    long logID = 0;
    for (DWORD start = GetTickCount(); logID == 0 && GetTickCount() - start < WaitBound(m_runWait); Sleep(250))
    {
        // The connector is looked up by the batch's name until it is found, then kept for later
        // polls and runs.
        if (m_connectorID == 0)
            m_connectorID = IdOfName(kClassBatchLogConnector, kBatchName);
        logID = EndedLog(m_connectorID, m_runs);
    }
    if (logID == 0)
        failure = "the run did not end";
    return logID;
}

// A copy of the stored numbers, or an empty vector for a key without items.
std::vector<long> LoopedRun::Instances(long stepKey) const
{
    auto found = m_instances.find(stepKey);
    return found == m_instances.end() ? std::vector<long>() : found->second;
}

std::string LoopedRun::Printed()
{
    return "zqserver printed:\n" + m_server.Printed() + "\nzqagent printed:\n" + m_agent.Printed();
}

void LoopedRun::Stop()
{
    m_connection.Disconnect();
    StopConsoleRpcServer();
    // Cleared to match Start's assignment once the connection is closed; the programs are killed
    // after that.
    gServerConnection = NULL;
    m_server.Kill();
    m_agent.Kill();
}

