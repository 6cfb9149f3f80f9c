// Calls that change zqserver's database, answered while something goes
// wrong: a disk that refuses writes for a while, and a stop while clients
// store. Each answer must say what the database file holds afterwards.
#include "batch_client.h"

#include <piped_program.h>
#include <processes.h>
#include <services.h>
#include <statuses.h>
#include <wait_bound.h>

#include "zqserver_copy.h"

#include <model/schedule.h>
#include <server/server_client.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

const DWORD kConnectWait = 30000;
const DWORD kCallsWait = 30000;
// A first step waits for the agent to listen (5 s after its start).
const DWORD kAgentRunWait = 60000;
// How long the disk stays full, and more IDs than the server reserves at a
// time.
const DWORD kFullMs = 3000;
const int kManyIDs = 5000;
// A database file of this many objects gets its key file at a close.
const int kKeyFileObjects = 4096;

// The lines of a program's output that start with `prefix`.
std::vector<std::string> PrintedLines(const std::string& output, const std::string& prefix)
{
    std::vector<std::string> lines;
    for (size_t at = 0; at < output.size();) {
        size_t end = output.find('\n', at);
        if (end == std::string::npos)
            end = output.size();
        if (output.compare(at, prefix.size(), prefix) == 0)
            lines.push_back(output.substr(at, end > at && output[end - 1] == '\r' ? end - at - 1 : end - at));
        at = end + 1;
    }
    return lines;
}

// A batch whose parts all carry the store's name: two linked steps, and
// `more` steps besides.
BatchPlan NamedPlan(const std::string& name, int more = 0)
{
    BatchPlan plan = {name,
                      {{name + " first", "exit 0"}, {name + " second", "exit 0"}},
                      {{name + " start", -1, 0, -1, 0}, {name + " on 0", 0, 1, kEqualTo, 0}}};
    for (int i = 1; i <= more; ++i)
        plan.steps.push_back({name + " step " + std::to_string(i), "exit 0"});
    return plan;
}

// Statuses of calls that the transport refused or lost: the server gave no
// answer, and the client does not know whether the call was carried out.
bool NotAnswered(long status)
{
    return status >= RPC_S_INVALID_STRING_BINDING && status <= RPC_X_BAD_STUB_DATA;
}

// What the file holds of a stored plan: "whole", "none", or how much.
std::string Held(CNeoDatabase* database, const BatchPlan& plan)
{
    CFocusDatabases focus(database, database);
    int found = 0, parts = 0;
    auto named = [&](NeoClassID classID, const std::string& name) -> NeoID {
        ++parts;
        CNeoStringSelect byName(kTagName, name.c_str());
        CNeoRef<CNeoPersist> object(database->findObject(classID, &byName));
        found += object ? 1 : 0;
        return object ? object->getID() : 0;
    };
    auto children = [&](NeoClassID classID, NeoID parent, int expected) {
        parts += expected;
        if (parent == 0)
            return;
        CNeoFoundObjects under;
        FindChildren(database, classID, parent, TRUE, &under);
        found += (int)under.GetSize();
    };
    children(kClassTriggerItemBase, named(kClassBatch, plan.name), 1);
    for (const PlannedStep& step : plan.steps)
        named(kClassProcessBase, step.name);
    for (const StepLink& link : plan.links)
        children(kClassBatchLinkItem, named(kClassBatchLink, link.name), link.op >= 0 ? 1 : 0);
    if (found == parts)
        return "whole";
    return found == 0 ? "none" : std::to_string(found) + " of its " + std::to_string(parts) + " parts";
}

// A client on a thread of its own that stores named batches of `more` extra
// steps one after another (and, when asked, deletes every third right
// after), keeping each answer, until it is told to stop. A refused call is
// followed by the next one at once, as a console's user saves again.
class StoringClient {
public:
    struct Answer {
        BatchPlan plan;
        bool deleted;  // a deletion of the plan's batch, else its store
        long status;
    };

    StoringClient(const std::string& name, NeoID agentID, int more, bool deletes)
        : m_name(name), m_agentID(agentID), m_more(more), m_deletes(deletes)
    {
    }
    ~StoringClient() { Join(); }

    bool Connect() { return m_client.Connect(kConnectWait, false); }
    void Start() { m_thread = std::thread([this] { Run(); }); }
    void Stop() { m_stop = true; }
    void Join()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    void Disconnect(bool serverKilled) { m_client.Disconnect(serverKilled); }
    int Answered() const { return m_answered; }
    const std::vector<Answer>& Answers() const { return m_answers; }

private:
    void Run()
    {
        for (int n = 1; !m_stop; ++n) {
            BatchPlan plan = NamedPlan(m_name + " #" + std::to_string(n), m_more);
            long status = -1;
            NeoID id = m_client.StoreBatch(plan, m_agentID, &status);
            m_answers.push_back({plan, false, status});
            ++m_answered;
            if (status == kStatusDone && m_deletes && n % 3 == 0) {
                m_answers.push_back({plan, true, m_client.Delete(id)});
                ++m_answered;
            }
        }
    }

    BatchClient m_client;
    const std::string m_name;
    const NeoID m_agentID;
    const int m_more;
    const bool m_deletes;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_answered{0};
    std::vector<Answer> m_answers;
    std::thread m_thread;
};

typedef std::vector<std::unique_ptr<StoringClient>> Clients;

// Waits (bounded) until `done` holds for every client (by its place).
bool WaitForAll(const Clients& clients, const std::function<bool(const StoringClient&, size_t)>& done)
{
    const DWORD bound = WaitBound(kCallsWait);
    for (DWORD start = GetTickCount(); GetTickCount() - start < bound; Sleep(20)) {
        bool all = true;
        for (size_t i = 0; i < clients.size(); ++i)
            all &= done(*clients[i], i);
        if (all)
            return true;
    }
    return false;
}

// The server, bound to, with a session of the test's own and `count`
// storing clients on threads, each with its session.
class ChangeCalls : public ::testing::Test {
protected:
    explicit ChangeCalls(const char* program = "zqserver.exe") : m_server(program) {}

    void TearDown() override
    {
        for (auto& client : m_clients)
            client->Stop();
        m_clients.clear();
        m_client.Disconnect(m_killed);
        UnbindServerInterface();
    }

    void StartServer()
    {
        ASSERT_TRUE(m_server.copied);
        ASSERT_TRUE(m_server.StartDebug());
        ASSERT_EQ(BindServerInterface(""), RPC_S_OK);
        ASSERT_TRUE(m_client.Connect(kConnectWait, false));
        m_agentID = m_client.LocalAgentID();
        ASSERT_NE(m_agentID, 0);
    }

    void StartClients(int count, int more, bool deletes)
    {
        for (int i = 1; i <= count; ++i) {
            m_clients.emplace_back(new StoringClient("client " + std::to_string(i), m_agentID,
                                                     more, deletes));
            ASSERT_TRUE(m_clients.back()->Connect());
        }
        for (auto& client : m_clients)
            client->Start();
    }

    // Waits (bounded) until every client has had `more` answers.
    void WaitForAnswers(int more)
    {
        std::vector<int> before;
        for (const auto& client : m_clients)
            before.push_back(client->Answered());
        EXPECT_TRUE(WaitForAll(m_clients, [&](const StoringClient& client, size_t i) {
            return client.Answered() >= before[i] + more;
        })) << "the clients' calls were not answered";
    }

    // Stops the clients and waits for them; the server ended or was killed.
    void EndClients()
    {
        for (auto& client : m_clients)
            client->Stop();
        for (auto& client : m_clients)
            client->Join();
        for (auto& client : m_clients)
            client->Disconnect(true);
        m_killed = true;
    }

    // Each store and deletion of every client against the file, once the
    // server has ended: what each answer says the file holds, and what it
    // holds. A call that the server did not answer (it was killed or
    // stopped meanwhile) may have been carried out or not, but never half.
    void ExpectTheFileAsAnswered(const std::vector<StoringClient::Answer>& extra)
    {
        std::vector<StoringClient::Answer> answers = extra;
        for (const auto& client : m_clients)
            answers.insert(answers.end(), client->Answers().begin(), client->Answers().end());
        // Per plan, in the order of its calls: what the file may hold.
        std::map<std::string, std::pair<BatchPlan, std::set<std::string>>> expected;
        for (const StoringClient::Answer& answer : answers) {
            auto& entry = expected[answer.plan.name];
            entry.first = answer.plan;
            std::set<std::string>& held = entry.second;
            const std::string done = answer.deleted ? "none" : "whole";
            if (NotAnswered(answer.status)) {
                if (held.empty())
                    held.insert("none");
                held.insert(done);
            } else if (answer.status == kStatusDone) {
                held = {done};
            } else if (!answer.deleted) {
                held = {"none"};
            }
        }
        CNeoLock lock;
        std::unique_ptr<CNeoDatabase> database = m_server.OpenDatabase();
        for (const auto& entry : expected) {
            std::string calls;
            for (const StoringClient::Answer& answer : answers)
                if (answer.plan.name == entry.first)
                    calls += std::string(answer.deleted ? " delete" : " store") + " answered " +
                             std::to_string(answer.status) + ";";
            const std::string held = Held(database.get(), entry.second.first);
            EXPECT_EQ(entry.second.second.count(held), 1u)
                << entry.first << ": holds " << held << ";" << calls;
        }
        database->close();
    }

    ZqserverCopy m_server;
    BatchClient m_client;
    NeoID m_agentID = 0;
    Clients m_clients;
    bool m_killed = false;
};

class ChangeCallsOnAFillingDisk : public ChangeCalls {
protected:
    ChangeCallsOnAFillingDisk() : ChangeCalls("full_disk_zqserver.exe") {}
    ~ChangeCallsOnAFillingDisk()
    {
        DeleteFileA(FullMark().c_str());
        DeleteFileA(FlushMark().c_str());
    }

    std::string FullMark() const { return m_server.folder + "\\disk full"; }
    std::string FlushMark() const { return m_server.folder + "\\flushes refused"; }
    void Mark(const std::string& path)
    {
        HANDLE mark = CreateFileA(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
        ASSERT_NE(mark, INVALID_HANDLE_VALUE);
        CloseHandle(mark);
    }
    void FillDisk() { Mark(FullMark()); }
    void FreeDisk() { ASSERT_TRUE(DeleteFileA(FullMark().c_str())); }
};

// Four clients store and delete while the disk refuses every write for a
// while, then takes them again; the server is killed at the end. A call
// answered 0 is on disk, and a call answered with a failure left nothing.
// Among them, a store that the server fails part way: its link's condition
// carries an ID the server holds for another object, so the server gives it
// a new one, and no new ID can be reserved while the disk is full.
TEST_F(ChangeCallsOnAFillingDisk, EveryAnswerSaysWhatTheFileHolds)
{
    StartServer();
    StartClients(4, 0, true);
    WaitForAnswers(4);
    BatchPlan refused = NamedPlan("refused part way");
    refused.links[1].conditionID = m_agentID;
    PreparedBatch prepared;
    long status = -1;
    ASSERT_TRUE(m_client.PrepareBatch(refused, m_agentID, &prepared, &status)) << status;

    FillDisk();
    // The IDs reserved before the disk filled run out.
    int handedOut = 0;
    while (handedOut < kManyIDs && m_client.NewID() != 0)
        ++handedOut;
    EXPECT_LT(handedOut, kManyIDs) << "IDs were handed out without a reservation on disk";
    long refusedStatus = m_client.StoreImageBytes(prepared.image);
    EXPECT_NE(refusedStatus, kStatusDone);
    // Long enough for every client to run into it many times over.
    Sleep(kFullMs);
    FreeDisk();

    WaitForAnswers(4);
    m_server.Kill();
    EndClients();
    ExpectTheFileAsAnswered({{refused, false, refusedStatus}});
}

// Four clients store and delete while the disk takes the database's writes
// but refuses every flush, and the server is stopped as Ctrl+C stops it: the
// calls it had not put on disk are answered with the disk's failure, and the
// file holds nothing of them, though their blocks were written.
TEST_F(ChangeCallsOnAFillingDisk, AStopWhileFlushesAreRefusedKeepsNothingOfTheCallsItFailed)
{
    StartServer();
    StartClients(4, 0, true);
    WaitForAnswers(2);
    Mark(FlushMark());
    // Long enough for each client to have a call waiting on the disk.
    Sleep(1000);
    std::string output;
    EXPECT_EQ(m_server.StopDebug(output), 0) << "the stop did not end:\n" << output;
    EndClients();
    int failed = 0;
    for (const auto& client : m_clients)
        for (const StoringClient::Answer& answer : client->Answers()) {
            EXPECT_TRUE(answer.status == kStatusDone || answer.status == ERROR_DISK_FULL ||
                        answer.status == (long)kStatusStopping || NotAnswered(answer.status))
                << answer.plan.name << " answered " << answer.status;
            failed += answer.status == ERROR_DISK_FULL ? 1 : 0;
        }
    EXPECT_GT(failed, 0) << "no call waited on the refused flushes";
    ExpectTheFileAsAnswered({});
}

// As above, but once the blocks are written the disk refuses every write and
// every cut of the file as well: the calls whose blocks the file may still
// hold are answered that the outcome is not known, never with a failure.
TEST_F(ChangeCallsOnAFillingDisk, AStopWhileTheFileCannotBeCutBackFailsNoCallItMayHold)
{
    StartServer();
    StartClients(4, 0, true);
    WaitForAnswers(2);
    Mark(FlushMark());
    // Long enough for each client to have a call waiting on the disk.
    Sleep(1000);
    FillDisk();
    std::string output;
    EXPECT_EQ(m_server.StopDebug(output), 0) << "the stop did not end:\n" << output;
    EndClients();
    int unknown = 0;
    for (const auto& client : m_clients)
        for (const StoringClient::Answer& answer : client->Answers())
            unknown += answer.status == (long)kStatusOutcomeUnknown ? 1 : 0;
    EXPECT_GT(unknown, 0) << "no call waited on the disk at the stop";
    ExpectTheFileAsAnswered({});
}

// Execute Now while the disk refuses every flush waits, and at the disk wait
// is answered with the disk's failure, having started nothing: no step was
// queued or ran, and the run's number was not taken. Once the disk takes
// the changes again, Execute Now runs the batch once, as its next run.
TEST_F(ChangeCallsOnAFillingDisk, AnExecuteNowAnsweredWithTheDisksFailureStartedNothing)
{
    StartServer();
    PipedProgram agent(ProgramBesideMe("zqagent.exe"), "-debug");
    ASSERT_TRUE(agent.Start());
    const BatchPlan plan = {"started once", {{"Step One", "echo one"}}, {{"start -> Step One", -1, 0, -1, 0}}};
    long status = -1;
    const NeoID batchID = m_client.StoreBatch(plan, m_agentID, &status);
    ASSERT_EQ(status, kStatusDone);
    ASSERT_EQ(m_client.SetStatus(batchID, kBatchExecuting), kStatusDone);
    ASSERT_TRUE(m_client.WaitForRunEnd(batchID, 1, kBatchIdle, kAgentRunWait));
    ASSERT_FALSE(m_server.WaitForLine("Queued process Step One", kAgentRunWait).empty());
    ASSERT_FALSE(agent.WaitForLine("Executing process Step One", kAgentRunWait).empty());

    Mark(FlushMark());
    EXPECT_EQ(m_client.SetStatus(batchID, kBatchExecuting), ERROR_DISK_FULL);
    EXPECT_EQ(PrintedLines(m_server.Printed(), "Queued process"), std::vector<std::string>());
    EXPECT_EQ(PrintedLines(agent.Printed(), "Executing process"), std::vector<std::string>());
    ASSERT_TRUE(DeleteFileA(FlushMark().c_str()));

    ASSERT_EQ(m_client.SetStatus(batchID, kBatchExecuting), kStatusDone);
    EXPECT_TRUE(m_client.WaitForRunEnd(batchID, 2, kBatchIdle, kAgentRunWait));
    EXPECT_EQ(m_client.RunNumbers(batchID), std::vector<long>({1, 2}));
    std::string logged;
    for (const LoggedItem& item : m_client.LastRunLog(batchID))
        if (item.classID == kClassBatchLogItemProcess)
            logged += item.name + (item.ended ? " ended; " : " not ended; ");
    EXPECT_EQ(logged, "Step One ended; ") << "the items of run 2";
    EXPECT_EQ(PrintedLines(agent.Printed(), "Executing process").size(), 1u);
}

// The agent as a service, which a Ctrl+C to the test's programs does not
// reach; removed at the end.
class AgentService {
public:
    AgentService() : m_manager(OpenSCManagerA(NULL, NULL, SC_MANAGER_ALL_ACCESS))
    {
        if (m_manager)
            RemoveServiceIfInstalled(m_manager, kAgentService);
    }
    ~AgentService()
    {
        if (m_manager) {
            RemoveServiceIfInstalled(m_manager, kAgentService);
            CloseServiceHandle(m_manager);
        }
    }
    // Installs it; the server starts it when it first hands it a step.
    bool Install(std::string& output)
    {
        return m_manager &&
               RunProgram("\"" + ProgramBesideMe("zqagent.exe") + "\" -install", output) == 0;
    }

private:
    SC_HANDLE m_manager;
};

// A step that ends while a change to its batch waits on a disk that refuses
// every flush, with the server stopped (Ctrl+C) once that change is given up
// and the disk still refusing: the agent keeps the result the server could
// not store, also through the cancels the stop and the restart send it, and
// the restarted server logs it in that run's item, with the step's exit code
// and its own end, saying that the run did not follow it.
TEST_F(ChangeCallsOnAFillingDisk, AStepThatEndedWhileItsBatchWasHeldKeepsItsResultOverAStop)
{
    const DWORD kStepMs = 3000;
    const double kSecondsPerDay = 86400;
    AgentService agent;
    std::string output;
    ASSERT_TRUE(agent.Install(output)) << output;
    StartServer();
    const BatchPlan plan = {"held",
                            {{"held step", "sleep " + std::to_string(kStepMs) + " exit 0",
                              ProgramBesideMe("agent_child.exe")}},
                            {{"start -> held step", -1, 0, -1, 0}}};
    long status = -1;
    const NeoID batchID = m_client.StoreBatch(plan, m_agentID, &status);
    ASSERT_EQ(status, kStatusDone);
    ASSERT_EQ(m_client.SetStatus(batchID, kBatchExecuting), kStatusDone);
    ASSERT_FALSE(m_server.WaitForLine("Dispatching process held step", kAgentRunWait).empty());
    // The hand-over on disk before the disk refuses.
    Sleep(1000);
    Mark(FlushMark());
    BatchClient editor;
    ASSERT_TRUE(editor.Connect(kConnectWait, false));
    EXPECT_EQ(editor.StoreEdited(kClassBatch, batchID,
                                 [](CNeoDatabase* image) {
                                     CNeoRef<CPBatch> batch(static_cast<CPBatch*>(
                                         image->findObject(kClassBatch, NULL)));
                                     batch->SetName("held, renamed");
                                     batch->setDirty(kNeoChanged);
                                 }),
              ERROR_DISK_FULL);
    editor.Disconnect();
    m_client.Disconnect();
    EXPECT_EQ(m_server.StopDebug(output), 0) << "the stop did not end:\n" << output;
    ASSERT_TRUE(DeleteFileA(FlushMark().c_str()));
    ASSERT_TRUE(m_server.StartDebug());
    ASSERT_TRUE(m_client.Connect(kConnectWait));

    std::vector<LoggedRun> runs;
    for (DWORD start = GetTickCount(); GetTickCount() - start < WaitBound(kAgentRunWait);
         Sleep(200)) {
        runs = m_client.AllRunLogs(batchID);
        if (runs.size() == 1 && runs[0].items.size() == 1 && runs[0].items[0].second.result)
            break;
    }
    ASSERT_EQ(runs.size(), 1u);
    ASSERT_EQ(runs[0].items.size(), 1u);
    const double started = runs[0].items[0].first;
    const LoggedItem& item = runs[0].items[0].second;
    EXPECT_TRUE(item.result) << "the step's result never reached the log:\n" << m_server.Printed();
    EXPECT_EQ(item.exitCode, 0ul);
    // The step's own message, then the server's word on it, on a line of
    // its own as every line of a message.
    const std::string note = "\r\nThe run ended before the step's result was collected.";
    EXPECT_TRUE(item.message.size() > note.size() &&
                item.message.compare(item.message.size() - note.size(), note.size(), note) == 0)
        << item.message;
    // Its own end, not the give-up's (30 s on) nor the restart's.
    EXPECT_LT((item.end - started) * kSecondsPerDay, kStepMs / 1000.0 + 5) << item.end;
}

// A step offered to an agent while the disk refuses every flush: no pass
// hands it over, since none can store that it does; once the disk takes
// changes again the step runs, and the file keeps no record of hand-overs
// under way (each pass drops those it could not store).
TEST_F(ChangeCallsOnAFillingDisk, HandOversTheDiskHeldUpLeaveNoRecordBehind)
{
    // The agent listens 5 s after its start; the passes after that offer
    // the step.
    const DWORD kOfferedForAWhile = 8000;
    StartServer();
    const BatchPlan plan = {"held hand-over", {{"Step One", "echo one"}}, {{"start -> Step One", -1, 0, -1, 0}}};
    long status = -1;
    const NeoID batchID = m_client.StoreBatch(plan, m_agentID, &status);
    ASSERT_EQ(status, kStatusDone);
    // No agent runs yet: the step waits in the queue.
    ASSERT_EQ(m_client.SetStatus(batchID, kBatchExecuting), kStatusDone);
    ASSERT_FALSE(m_server.WaitForLine("Queued process Step One", kAgentRunWait).empty());
    Mark(FlushMark());
    PipedProgram agent(ProgramBesideMe("zqagent.exe"), "-debug");
    ASSERT_TRUE(agent.Start());
    Sleep(kOfferedForAWhile);
    EXPECT_EQ(PrintedLines(agent.Printed(), "Executing process"), std::vector<std::string>());
    ASSERT_TRUE(DeleteFileA(FlushMark().c_str()));
    EXPECT_TRUE(m_client.WaitForRunEnd(batchID, 1, kBatchIdle, kAgentRunWait));
    m_client.Disconnect();
    std::string output;
    EXPECT_EQ(m_server.StopDebug(output), 0) << output;
    m_killed = true;

    CNeoLock lock;
    std::unique_ptr<CNeoDatabase> database = m_server.OpenDatabase();
    int records = 0;
    {
        CFocusDatabases focus(database.get(), database.get());
        std::unique_ptr<CNeoIndexIterator> found(database->getIterator(kClassOwedCancel, NULL));
        for (CNeoPersist* object = found->first(); object; object = found->nextObject()) {
            CNeoRef<CNeoPersist> record(object);
            ++records;
        }
    }
    database->close();
    EXPECT_EQ(records, 0);
}

// Eight clients store batches of fifty steps while the server is stopped as
// Ctrl+C stops it, and go on storing: the stop ends by itself, with each
// call the server took answered (done, or refused because the server stops),
// the database closed with its key file written, and each answer saying what
// the file holds.
TEST_F(ChangeCalls, AStopWhileEightClientsStoreEndsWithEachCallAnswered)
{
    {
        // Enough objects for a close to write the key file.
        CNeoLock lock;
        std::unique_ptr<CNeoDatabase> database = m_server.OpenDatabase(TRUE);
        CFocusDatabases focus(database.get(), database.get());
        for (int i = 0; i < kKeyFileObjects; ++i) {
            CNeoRef<CPPersistBase> schedule(static_cast<CPPersistBase*>(CPSchedule::Create()));
            schedule->SetName(("seed " + std::to_string(i)).c_str());
            database->addObject(schedule.get(), TRUE, NULL);
        }
        database->commit();
        database->close();
    }
    StartServer();
    StartClients(8, 50, false);
    WaitForAnswers(4);
    std::string output;
    EXPECT_EQ(m_server.StopDebug(output), 0) << "the stop did not end:\n" << output;
    EndClients();
    for (const auto& client : m_clients)
        for (const StoringClient::Answer& answer : client->Answers())
            EXPECT_TRUE(answer.status == kStatusDone || answer.status == (long)kStatusStopping ||
                        NotAnswered(answer.status))
                << answer.plan.name << " answered " << answer.status;
    EXPECT_NE(GetFileAttributesA(m_server.KeyFile().c_str()),
              INVALID_FILE_ATTRIBUTES)
        << "the database was not closed";
    ExpectTheFileAsAnswered({});
}

}  // namespace
