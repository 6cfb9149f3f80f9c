// The console's connections against zqserver and zqagent run as programs:
// each ServerConnection wrapper's status, a run followed through the
// call-back queue, the schedule trigger's server members, a server restart
// in mid-session, the agent connection, and the Connect dialog.
#include "recording_sink.h"
#include "against_server.h"

#include <console/agent_connection.h>
#include <console/connect_dialog.h>
#include <console/console_database.h>
#include <console/server_connection.h>
#include <console/utility.h>

#include <console_core_resources.h>

#include <model/batch.h>
#include <model/object_stream.h>
#include <model/schedule.h>
#include <model/steps.h>
#include <model/triggers.h>
#include <server/transfer_records.h>

#include <picture.h>
#include <piped_program.h>
#include <processes.h>
#include <temp_path.h>

#include "zqserver_copy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
const long kDone = 0;
const long kNotFound = 232;
const long kServerUnavailable = RPC_S_SERVER_UNAVAILABLE;
const DWORD kStartWait = 30000;
const DWORD kRunWait = 60000;
const char kCommandShell[] = "C:\\windows\\system32\\cmd.exe";

std::vector<std::string> NamesOf(CObList& list)
{
    std::vector<std::string> names;
    for (POSITION at = list.GetHeadPosition(); at;)
        names.push_back((const char*)static_cast<CSObjectNames*>(list.GetNext(at))->GetName());
    return names;
}

class ConsoleAgainstServer : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { RegisterModelKeys(kConsoleProgram); }

    void SetUp() override
    {
        gServerConnection = &m_connection;
        gNotificationQueue.SetSink(&m_sink);
        ASSERT_TRUE(gNotificationQueue.StartThread());
        ASSERT_TRUE(m_server.copied);
        ASSERT_TRUE(m_server.StartDebug());
        ASSERT_TRUE(ConnectWithin(m_connection, kStartWait));
    }
    void TearDown() override
    {
        m_connection.Disconnect();
        gNotificationQueue.StopThread();
        gNotificationQueue.SetSink(NULL);
        gNotificationQueue.Discard();
        gServerConnection = NULL;
        m_server.Kill();
        m_agent.Kill();
    }

    NeoID LocalAgentID()
    {
        CObList agents;
        if (m_connection.ListObjectNames(agents, 0, kClassAgent) != 1)
            return 0;
        NeoID id = 0;
        for (POSITION at = agents.GetHeadPosition(); at;) {
            CSObjectNames* named = static_cast<CSObjectNames*>(agents.GetNext(at));
            if (ComputerName() == (const char*)named->GetName())
                id = named->GetID();
        }
        DeleteTransferList(agents);
        return id;
    }

    // Stores an Idle batch of one cmd.exe step started by its trigger.
    NeoID StoreBatch(const char* name, NeoID agentID)
    {
        CNeoLock lock;
        Scratch image;
        CNeoRef<CPBatch> batch(image.Add<CPBatch>(0, name));
        batch->SetStatusValue(kBatchIdle);
        batch->SetSavedStatus(kBatchIdle);
        CNeoRef<CPTriggerSchedule> trigger(image.Add<CPTriggerSchedule>(batch->getID(), "start"));
        CNeoRef<CPProcessExe> step(image.Add<CPProcessExe>(batch->getID(), "step"));
        step->SetProgramPath(kCommandShell);
        step->SetArguments("/c exit 0");
        CPAgent allowed;
        allowed.setID(agentID);
        step->GetAllowedAgents().Append(&allowed);
        CNeoRef<CPBatchLink> link(image.Add<CPBatchLink>(batch->getID(), "start -> step"));
        link->SetSourceID(trigger->getID());
        link->SetTargetID(step->getID());
        return m_connection.StoreObjects(image.get()) == kDone ? batch->getID() : 0;
    }

    // Starts zqagent and waits (bounded) until it takes sessions.
    bool StartAgent(AgentConnection& agent)
    {
        if (!m_agent.Start())
            return false;
        for (DWORD start = GetTickCount(); GetTickCount() - start < kStartWait; Sleep(200))
            if (agent.Connect(ComputerName().c_str()) == kDone)
                return true;
        return false;
    }

    ZqserverCopy m_server;
    PipedProgram m_agent{ProgramBesideMe("zqagent.exe"), "-debug"};
    ServerConnection m_connection;
    RecordingSink m_sink;
};

TEST_F(ConsoleAgainstServer, EachWrapperGivesTheServersStatus)
{
    const std::string computer = ComputerName();
    CNeoLock lock;
    Scratch stored;
    NeoID scheduleID, itemID;
    {
        CNeoRef<CPSchedule> schedule(stored.Add<CPSchedule>(0, "nightly"));
        CNeoRef<CPScheduleItem> item(stored.Add<CPScheduleItem>(schedule->getID(), "period"));
        // A schedule's periods are stored as its run instances.
        item->SetRunInstance(1);
        scheduleID = schedule->getID();
        itemID = item->getID();
    }
    ASSERT_NE(scheduleID, 0);
    ASSERT_NE(itemID, scheduleID);
    NeoID agentID = LocalAgentID();
    ASSERT_NE(agentID, 0);

    Scratch byClass, byID, byName, missing;
    CObList names, noNames, noLogs;
    long firstNumber = m_connection.NextDocumentNumber();
    struct Case {
        const char* call;
        long result;
        long expected;
    } cases[] = {
        {"StoreObjects", m_connection.StoreObjects(stored.get()), kDone},
        {"GetObjectsByClass", m_connection.GetObjectsByClass(byClass.get(), 0, kClassAgent), kDone},
        {"GetObjectsByClass, none", m_connection.GetObjectsByClass(missing.get(), 0, kClassBatch),
         kNotFound},
        {"GetObjectByID", m_connection.GetObjectByID(byID.get(), kClassSchedule, scheduleID), kDone},
        {"GetObjectByID, none", m_connection.GetObjectByID(missing.get(), kClassSchedule, 999999),
         kNotFound},
        {"GetObjectByName", m_connection.GetObjectByName(byName.get(), kClassAgent, computer.c_str()),
         kDone},
        {"GetObjectByName, none", m_connection.GetObjectByName(missing.get(), kClassAgent, "NONE"),
         kNotFound},
        {"IsNameFree, taken", m_connection.IsNameFree(kClassSchedule, "nightly"), 0},
        {"IsNameFree, free", m_connection.IsNameFree(kClassSchedule, "weekly"), 1},
        {"RenameObject", m_connection.RenameObject(scheduleID, "weekly"), kDone},
        {"RenameObject, none", m_connection.RenameObject(999999, "x"), kNotFound},
        {"IsNameFree, renamed", m_connection.IsNameFree(kClassSchedule, "weekly"), 0},
        {"NextDocumentNumber", m_connection.NextDocumentNumber(), firstNumber + 1},
        {"ListObjectNames", m_connection.ListObjectNames(names, 0, kClassAgent), 1},
        {"ListObjectNames, none", m_connection.ListObjectNames(noNames, 0, kClassBatch),
         kLanguageException},
        {"ListBatchLogs, none", m_connection.ListBatchLogs(noLogs, 0, 999999), kLanguageException},
        {"GetBatchStatus, none", m_connection.GetBatchStatus(999999), -1},
        {"SetBatchStatus, none", m_connection.SetBatchStatus(999999, kBatchQueued), kNotFound},
        {"DeleteObjects", m_connection.DeleteObjects(1, &scheduleID), kDone},
        {"GetObjectByID, deleted", m_connection.GetObjectByID(missing.get(), kClassSchedule, scheduleID),
         kNotFound},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, c.expected) << c.call;

    // What the loads brought, each into its own database.
    CNeoRef<CPPersistBase> agent(byClass.Find(kClassAgent, agentID));
    ASSERT_TRUE(agent);
    EXPECT_STREQ(agent->GetName(), computer.c_str());
    CNeoRef<CPPersistBase> schedule(byID.Find(kClassSchedule, scheduleID));
    ASSERT_TRUE(schedule);
    EXPECT_STREQ(schedule->GetName(), "nightly");
    CNeoRef<CPPersistBase> item(byID.Find(kClassScheduleItem, itemID));
    EXPECT_TRUE(item);
    CNeoRef<CPPersistBase> named(byName.Find(kClassAgent, agentID));
    EXPECT_TRUE(named);
    EXPECT_EQ(NamesOf(names), std::vector<std::string>{computer});
    EXPECT_TRUE(noNames.IsEmpty());
    DeleteTransferList(names);

    // Machines heard on the announcement slot without an agent object: this
    // machine has one, so it is never among them.
    CObList unregistered;
    long heard = m_connection.ListUnregisteredAgents(unregistered);
    EXPECT_TRUE(heard == 1 || heard == kLanguageException) << heard;
    for (const std::string& machine : NamesOf(unregistered))
        EXPECT_NE(machine, computer);
    DeleteTransferList(unregistered);

    NeoID first = m_connection.NewObjectID(), second = m_connection.NewObjectID();
    EXPECT_NE(first, 0);
    EXPECT_NE(second, 0);
    EXPECT_NE(first, second);

    // Account tests: the server's status is also the thread's last error.
    SetLastError(12345);
    long logon = m_connection.TestBatchLogon(".", "no such user 34", "x");
    DWORD logonError = GetLastError();
    EXPECT_EQ((long)logonError, logon);
    SetLastError(12345);
    long access = m_connection.TestFileAccess(".", "no such user 34", "x", "C:\\no such file");
    DWORD accessError = GetLastError();
    EXPECT_EQ((long)accessError, access);
    EXPECT_NE(access, kDone);
}

// What the server refuses with a status of its own is said in its own words,
// never with the system's text for the same number (232 is the system's
// "The pipe is being closed.", 167 a file region that cannot be locked), and
// so are a full disk, after which the server has kept nothing of the call,
// and a call that came while the server was stopping, which the Connect
// dialog says in the same words.
TEST_F(ConsoleAgainstServer, TheServersOwnStatusesAreSaidInTheirOwnWords)
{
    CNeoLock lock;
    ConsoleDatabase missing;
    const long deleted = m_connection.GetObjectByID(missing.get(), kClassBatch, 999999);
    ASSERT_EQ(deleted, kNotFound);
    const struct {
        long status;
        const char* words;
    } cases[] = {
        {deleted, "no such object"},
        {167, "busy on the server"},
        {8, "memory"},
        {ERROR_INVALID_DATA, "as sent or as stored"},
        {ERROR_DISK_FULL, "disk is full: nothing was changed"},
        {ERROR_SERVER_SHUTDOWN_IN_PROGRESS, "server is stopping: it did not carry out the request"},
    };
    for (const auto& c : cases) {
        const std::string text = (const char*)ServerFailureText(c.status);
        EXPECT_NE(text.find(c.words), std::string::npos) << c.status << ": " << text;
        EXPECT_EQ(text.find((const char*)SystemErrorText(c.status)), std::string::npos) << c.status << ": " << text;
    }
    EXPECT_EQ(std::string(ServerConnection::GetErrorText(ERROR_SERVER_SHUTDOWN_IN_PROGRESS)),
              std::string(ServerFailureText(ERROR_SERVER_SHUTDOWN_IN_PROGRESS)));
}

// The server's events of a run reach the sink through the call-back queue,
// the run phases left out.
TEST_F(ConsoleAgainstServer, ARunsEventsArriveThroughTheQueue)
{
    AgentConnection probe;
    ASSERT_TRUE(StartAgent(probe));
    probe.Disconnect();
    NeoID agentID = LocalAgentID();
    ASSERT_NE(agentID, 0);
    NeoID batchID = StoreBatch("followed", agentID);
    ASSERT_NE(batchID, 0);
    EXPECT_EQ(m_connection.GetBatchStatus(batchID), kBatchIdle);
    EXPECT_EQ(m_connection.SetBatchStatus(batchID, kBatchExecuting), kDone);
    const std::string id = std::to_string(batchID);
    ASSERT_TRUE(m_sink.WaitFor("status followed " + id + " Idle", kRunWait));

    const std::vector<std::string> kStartedRun = {
        "add followed " + id + " Idle",
        "status followed " + id + " Executing",
        "status followed " + id + " Executing",
        "status followed " + id + " Idle",
    };
    EXPECT_EQ(m_sink.Lines(), kStartedRun);
    EXPECT_EQ(gNotificationQueue.GetPending(), 0);

    // The run's log is listed under the batch's log holder.
    CObList holders, logs;
    ASSERT_EQ(m_connection.ListObjectNames(holders, 0, kClassBatchLogConnector), 1);
    ASSERT_EQ(holders.GetCount(), 1);
    NeoID holderID = static_cast<CSObjectNames*>(holders.GetHead())->GetID();
    EXPECT_EQ(m_connection.ListBatchLogs(logs, 0, holderID), 1);
    ASSERT_EQ(logs.GetCount(), 1);
    EXPECT_EQ(static_cast<CSBatchLogDetails*>(logs.GetHead())->GetRunNumber(), 1);
    DeleteTransferList(holders);
    DeleteTransferList(logs);
}

// A schedule trigger copies a template with its periods under new IDs, so
// storing the batch leaves the template as it was.
TEST_F(ConsoleAgainstServer, ScheduleTriggerCopiesATemplateWithItsPeriods)
{
    CNeoLock lock;
    Scratch templates;
    NeoID templateID, periodIDs[2];
    {
        CNeoRef<CPSchedule> schedule(templates.Add<CPSchedule>(0, "template"));
        templateID = schedule->getID();
        for (NeoID& periodID : periodIDs) {
            CNeoRef<CPScheduleItem> item(templates.Add<CPScheduleItem>(templateID, "period"));
            item->SetRunInstance(1);
            periodID = item->getID();
        }
    }
    ASSERT_EQ(m_connection.StoreObjects(templates.get()), kDone);

    Scratch batchImage;
    CNeoRef<CPBatch> batch(batchImage.Add<CPBatch>(0, "scheduled"));
    batch->SetStatusValue(kBatchIdle);
    CNeoRef<CPTriggerSchedule> copied(
        static_cast<CPTriggerSchedule*>(CPTriggerSchedule::Create()));
    copied->setID(m_connection.NewObjectID());
    copied->SetParentID(batch->getID());
    ASSERT_TRUE(copied->CopyScheduleTemplate("copy", "from the template", templateID));
    NeoID copyID = copied->GetScheduleID();
    EXPECT_NE(copyID, templateID);
    batchImage->addObject(copied.get(), TRUE, NULL);
    copied->OnAttach(batchImage.get());

    CNeoRef<CPTriggerSchedule> created(
        static_cast<CPTriggerSchedule*>(CPTriggerSchedule::Create()));
    created->setID(m_connection.NewObjectID());
    created->SetParentID(batch->getID());
    ASSERT_TRUE(created->CreateNewSchedule("empty", "new"));
    batchImage->addObject(created.get(), TRUE, NULL);
    created->OnAttach(batchImage.get());

    {
        CNeoRef<CPSchedule> copy(copied->GetSchedule(batchImage.get()));
        ASSERT_TRUE(copy);
        EXPECT_STREQ(copy->GetName(), "copy");
        EXPECT_EQ(copy->GetParentID(), copied->getID());
        EXPECT_EQ(copy->GetRunInstance(), 1);
        CObArray items;
        FindChildren(batchImage.get(), kClassScheduleItem, copyID, TRUE, &items);
        ASSERT_EQ(items.GetSize(), 2);
        for (INT_PTR i = 0; i < items.GetSize(); ++i) {
            CPPersistBase* item = static_cast<CPPersistBase*>(items[i]);
            EXPECT_NE(item->getID(), periodIDs[0]);
            EXPECT_NE(item->getID(), periodIDs[1]);
            EXPECT_EQ(item->GetRunInstance(), 1);
            item->unrefer();
        }
        CNeoRef<CPSchedule> empty(created->GetSchedule(batchImage.get()));
        ASSERT_TRUE(empty);
        EXPECT_STREQ(empty->GetName(), "empty");
    }
    ASSERT_EQ(m_connection.StoreObjects(batchImage.get()), kDone);

    // The server has the copy; its name is the trigger's type details.
    EXPECT_STREQ(copied->GetTypeDetails(), "copy");
    EXPECT_STREQ(created->GetTypeDetails(), "empty");
    Scratch reread;
    ASSERT_EQ(m_connection.GetObjectByID(reread.get(), kClassSchedule, templateID), kDone);
    CObArray periods;
    FindChildren(reread.get(), kClassScheduleItem, templateID, TRUE, &periods);
    EXPECT_EQ(periods.GetSize(), 2);
    for (INT_PTR i = 0; i < periods.GetSize(); ++i)
        static_cast<CPPersistBase*>(periods[i])->unrefer();
    CNeoRef<CPPersistBase> original(reread.Find(kClassSchedule, templateID));
    ASSERT_TRUE(original);
    EXPECT_STREQ(original->GetName(), "template");
    // A template the server does not have is not copied.
    EXPECT_FALSE(copied->CopyScheduleTemplate("x", "y", 999999));
    EXPECT_EQ(copied->GetScheduleID(), copyID);
}

// After a restart of the server the next call reconnects on a new session
// and registers the call-back again; a server that is down gives 1722.
TEST_F(ConsoleAgainstServer, ARestartedServerIsReconnectedOnce)
{
    NeoID agentID = LocalAgentID();
    ASSERT_NE(agentID, 0);
    m_server.Kill();
    ASSERT_TRUE(m_server.StartDebug());
    // The restarted server listens a moment after its start line.
    CObList names;
    long listed = kServerUnavailable;
    for (DWORD start = GetTickCount();
         listed == kServerUnavailable && GetTickCount() - start < kStartWait; Sleep(100))
        listed = m_connection.ListObjectNames(names, 0, kClassAgent);
    EXPECT_EQ(listed, 1);
    EXPECT_TRUE(m_connection.IsConnected());
    DeleteTransferList(names);

    EXPECT_EQ(m_connection.RenameObject(agentID, "RENAMED"), kDone);
    const std::string renamed =
        "rename 40 " + std::to_string(agentID) + " " + ComputerName() + "|RENAMED";
    EXPECT_TRUE(m_sink.WaitFor(renamed, 10000)) << ::testing::PrintToString(m_sink.Lines());

    m_server.Kill();
    EXPECT_EQ(m_connection.RenameObject(agentID, "AGAIN"), kServerUnavailable);
    EXPECT_EQ(m_connection.GetBatchStatus(1), -1);
    EXPECT_EQ(m_connection.NewObjectID(), 0);
    EXPECT_EQ((long)GetLastError(), kServerUnavailable);
}

TEST_F(ConsoleAgainstServer, AgentConnectionOpensPingsCancelsAndCloses)
{
    AgentConnection agent;
    ASSERT_TRUE(StartAgent(agent));
    EXPECT_TRUE(agent.IsConnected());
    EXPECT_STREQ(agent.GetHost(), ComputerName().c_str());
    EXPECT_TRUE(agent.Ping());
    // An unknown step handle: the agent answers, no RPC failure.
    long cancelled = agent.CancelStep(123456);
    EXPECT_LT(cancelled, RPC_S_INVALID_STRING_BINDING);
    EXPECT_EQ(agent.Disconnect(), kDone);
    EXPECT_FALSE(agent.IsConnected());

    // The console's agent object cancels through a connection of its own.
    CPAgent named;
    named.SetName(ComputerName().c_str());
    EXPECT_EQ(named.CancelStep(123456), cancelled);

    m_agent.Kill();
    EXPECT_NE(agent.Connect(ComputerName().c_str()), kDone);
    EXPECT_FALSE(agent.IsConnected());
    EXPECT_FALSE(agent.Ping());
    EXPECT_NE(named.CancelStep(123456), kDone);
}

// The Connect dialog lists the recent hosts, connects to the one typed and
// puts it on top of the list it writes back.
TEST_F(ConsoleAgainstServer, ConnectDialogWithRecentHosts)
{
    std::string path = TempPath("hosts.list");
    RecentHosts recent;
    for (const char* host : {"BATCHSRV02", "NIGHTLY", "ops-server"})
        recent.Add(host);
    ASSERT_TRUE(recent.Save(path.c_str()));
    m_connection.Disconnect();

    ConnectDialog dialog(NULL, path.c_str());
    ASSERT_TRUE(dialog.Create(IDD_CONNECT));
    CString caption;
    dialog.GetWindowText(caption);
    EXPECT_STREQ(caption, "Connect to Vantorel server");
    CComboBox* hosts = static_cast<CComboBox*>(dialog.GetDlgItem(IDC_HOST));
    ASSERT_EQ(hosts->GetCount(), 3);
    CString shown;
    hosts->GetWindowText(shown);
    EXPECT_STREQ(shown, "ops-server");
    dialog.ShowWindow(SW_SHOWNOACTIVATE);
    dialog.UpdateWindow();
    Picture picture = Picture::OfWindow(dialog.m_hWnd);
    EXPECT_FALSE(picture.SavePng("console_connect_dialog").empty());
    // The recent hosts as the dropped list shows them, most recent first.
    COMBOBOXINFO info = {sizeof info};
    ASSERT_TRUE(GetComboBoxInfo(hosts->m_hWnd, &info));
    hosts->SendMessage(CB_SHOWDROPDOWN, TRUE);
    ::UpdateWindow(info.hwndList);
    Picture list = Picture::OfWindow(info.hwndList);
    EXPECT_FALSE(list.SavePng("console_connect_hosts").empty());
    hosts->SendMessage(CB_SHOWDROPDOWN, FALSE);

    hosts->SetWindowText(ComputerName().c_str());
    dialog.SendMessage(WM_COMMAND, IDOK);
    EXPECT_TRUE(m_connection.IsConnected());
    EXPECT_STREQ(m_connection.GetHost(), ComputerName().c_str());
    dialog.DestroyWindow();

    RecentHosts written;
    ASSERT_TRUE(written.Load(path.c_str()));
    std::vector<std::string> listed;
    for (const CString& host : written.GetHosts())
        listed.push_back((const char*)host);
    EXPECT_EQ(listed, (std::vector<std::string>{ComputerName(), "ops-server", "NIGHTLY",
                                                 "BATCHSRV02"}));
    DeleteFileA(path.c_str());
}
}  // namespace
