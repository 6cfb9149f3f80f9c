// zqserver and zqagent, as programs, running batches on a fresh database:
// a console-like client stores and starts them and reads their run logs, and
// a recording console follows the runs through its call-back interface.
#include "batch_client.h"

#include <local_binding.h>
#include <piped_program.h>
#include <processes.h>
#include <services.h>
#include <status_names.h>
#include <statuses.h>
#include <temp_path.h>

#include "agent_child_names.h"
#include "zqserver_copy.h"

#include <model/steps.h>
#include <model/triggers.h>

#include <seguard/seguard.h>

#include <agent_interface.h>

#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const DWORD kStartWait = 30000;
// A first step waits for the agent to listen (5 s after its start).
const DWORD kRunWait = 60000;
// Which agent took a step, and its handle, is on disk after the scheduler's
// next pass (every 250 ms).
const DWORD kHandOverStored = 1000;
// The server waits this long for an agent's answer to any call.
const DWORD kAgentCallBound = 10000;

// TRUE while an agent_child that ran "hold n" lives.
bool MutexHeld(long n)
{
    HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, HeldMutexName(n).c_str());
    if (mutex)
        CloseHandle(mutex);
    return mutex != NULL;
}

// What each program prints from Ctrl+C on, line by line.
const char* const kServerStopLines[] = {
    "Stopping Vantorel Server.",
    "Stopping client notifiy manager......stopped.",
    "Stopping agent list manager......stopped.",
    "Stopping agent update manager......stopped.",
    "Stopping generic thread queue manager......stopped.",
    "Stopping thread mediator......stopped.",
    "The Vantorel server was stopped.",
};
const char* const kAgentStopLines[] = {
    "Stopping Vantorel Agent.",
    "Stopping performance statistics manager.....stopped.",
    "Stopping agent update manager......stopped.",
    "Stopping process list manager.....stopped!",
    "Stopping completed queue manager.....stopped.",
};

std::string Lines(const char* const* lines, size_t count)
{
    std::string joined;
    for (size_t i = 0; i < count; ++i)
        joined += std::string(lines[i]) + "\n";
    return joined;
}

// The lines of a program's output that belong to its stop.
std::string StopLines(const std::string& output)
{
    std::istringstream in(output);
    std::string line, stop;
    while (std::getline(in, line))
        if (line.rfind("Stopping", 0) == 0 || line.rfind("The Vantorel", 0) == 0)
            stop += line + "\n";
    return stop;
}

// What a console hears of a run that it started itself: its own status
// change, then the run from the logon phase to the end.
const Notification kConsoleStartedRun[] = {
    {kNotifyBatchAdded, kBatchIdle},       {kNotifyStatusChanged, kBatchExecuting},
    {kNotifyPhaseChanged, kPhaseArmed},    {kNotifyStatusChanged, kBatchExecuting},
    {kNotifyPhaseChanged, kPhaseStarting}, {kNotifyPhaseChanged, kPhaseMonitoring},
    {kNotifyPhaseChanged, kPhaseFinished}, {kNotifyPhaseChanged, kPhaseClosing},
    {kNotifyPhaseChanged, kPhaseEnding},   {kNotifyPhaseChanged, kPhaseLogon},
    {kNotifyStatusChanged, kBatchIdle},
};

// The recording console's lines "batch <code> <id> <value> <name>" until the
// one that `last` starts, by batch ID.
std::map<NeoID, std::vector<Notification>> ReadBatchEvents(PipedProgram& console,
                                                            const std::string& last)
{
    std::map<NeoID, std::vector<Notification>> events;
    for (std::string line; !(line = console.WaitForLine("batch ", 5000)).empty();) {
        long code = 0, id = 0, value = 0;
        if (sscanf(line.c_str(), "batch %ld %ld %ld", &code, &id, &value) == 3)
            events[id].push_back({code, value});
        if (line.rfind(last, 0) == 0)
            break;
    }
    return events;
}

std::string ReadWholeFile(const std::string& path)
{
    std::string bytes;
    if (FILE* file = fopen(path.c_str(), "rb")) {
        char buffer[65536];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, file)) > 0;)
            bytes.append(buffer, n);
        fclose(file);
    }
    return bytes;
}

// The complete lines of an agent_child heartbeat file: the IDs of the
// processes that wrote them, in the order written.
std::vector<std::string> Heartbeats(const std::string& file)
{
    std::vector<std::string> beats;
    std::istringstream lines(ReadWholeFile(file));
    for (std::string line; std::getline(lines, line) && !lines.eof();)
        beats.push_back(line);
    return beats;
}

// How often `part` occurs in `text`.
size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t times = 0;
    for (size_t at = 0; (at = text.find(part, at)) != std::string::npos; ++at)
        ++times;
    return times;
}

std::string ComputerName()
{
    char name[MAX_COMPUTERNAME_LENGTH + 1] = "";
    DWORD length = sizeof name;
    GetComputerNameA(name, &length);
    return name;
}

// A period due every minute, for one run.
void EveryMinuteForOneRun(ScheduleEvaluator& period)
{
    period.m_type = kScheduleHourly;
    memset(period.m_minuteSet, 0xFF, sizeof period.m_minuteSet);
    period.m_validity = kValidForRuns;
    period.m_runLimit = 1;
}

// What runs change of a batch's schedule trigger item, as the server holds
// it: the minute the item last fired (the server keeps it cut to its minute
// once it asks the item again) and its period's run count.
struct TriggerRunState {
    long long lastFireMinute = -1;
    long runCount = -1;
};

TriggerRunState ReadTriggerRunState(BatchClient& client, NeoID batchID)
{
    TriggerRunState state;
    client.Inspect(kClassBatch, batchID, [&](CNeoDatabase* image) {
        CNeoRef<CPTriggerSchedule> trigger(
            static_cast<CPTriggerSchedule*>(image->findObject(kClassTriggerSchedule, NULL)));
        CNeoRef<CPScheduleItem> period(
            static_cast<CPScheduleItem*>(image->findObject(kClassScheduleItem, NULL)));
        if (trigger)
            state.lastFireMinute =
                (long long)std::floor(trigger->GetLastFireTime().m_dt * 24 * 60 + 1e-6);
        if (period)
            state.runCount = period->GetEvaluator().m_runCounter;
    });
    return state;
}

class SystemRun : public ::testing::Test {
protected:
    // The server is a copy of `server`, a program beside the test.
    explicit SystemRun(const char* server = "zqserver.exe") : m_server(server) {}

    void SetUp() override
    {
        ASSERT_TRUE(m_server.copied);
        ASSERT_TRUE(m_server.StartDebug());
        if (StartsAgent())
        {
            ASSERT_TRUE(m_agent.Start());
        }
        ASSERT_TRUE(m_client.Connect(kStartWait));
        m_agentID = m_client.LocalAgentID();
        ASSERT_NE(m_agentID, 0);
    }

    virtual bool StartsAgent() const { return true; }

    // The names and exit codes of the steps of the batch's last run, in the
    // order they started; each must have ended.
    std::string LoggedSteps(NeoID batchID)
    {
        std::string steps;
        for (const LoggedItem& item : m_client.LastRunLog(batchID)) {
            if (item.classID != kClassBatchLogItemProcess)
                continue;
            steps += item.name + " " + std::to_string(item.exitCode) + ";";
            EXPECT_TRUE(item.ended) << item.name;
        }
        return steps;
    }

    // Stores the plan, starts it and waits for its first run to end.
    NeoID Run(const BatchPlan& plan)
    {
        long status = -1;
        NeoID batchID = m_client.StoreBatch(plan, m_agentID, &status);
        EXPECT_EQ(status, kStatusDone);
        EXPECT_EQ(m_client.SetStatus(batchID, kBatchExecuting), kStatusDone);
        EXPECT_TRUE(m_client.WaitForRunEnd(batchID, 1, kBatchIdle, kRunWait)) << plan.name;
        return batchID;
    }

    // Runs a batch whose step `step`, named "failing" with termination code
    // 7, does not run to its end. The link for 7 is followed, not the one for
    // 0 nor the one for 5 (what the first attempt of a retried step exits
    // with), and the step's message holds each of `said` and names the code
    // once, on its last line. The batch's ID.
    NeoID ExpectTheLinkForTheTerminationCode(const std::string& batch, PlannedStep step,
                                             const std::vector<std::string>& said)
    {
        step.name = "failing";
        step.terminationCode = 7;
        BatchPlan plan = {batch,
                          {step, {"succeeded", "echo 0"}, {"ended", "echo 7"}, {"exited", "echo 5"}},
                          {{"start -> failing", -1, 0, -1, 0},
                           {"failing -> succeeded when 0", 0, 1, kEqualTo, 0},
                           {"failing -> ended when 7", 0, 2, kEqualTo, 7},
                           {"failing -> exited when 5", 0, 3, kEqualTo, 5}}};
        NeoID batchID = Run(plan);
        EXPECT_EQ(LoggedSteps(batchID), "failing 7;ended 0;");
        std::vector<LoggedItem> log = m_client.LastRunLog(batchID);
        const std::string message = log.empty() ? "" : log[0].message;
        for (const std::string& part : said)
            EXPECT_NE(message.find(part), std::string::npos) << message;
        EXPECT_EQ(Occurrences(message, "Exit code: "), 1u) << message;
        const std::string ending = "\r\nExit code: 7";
        EXPECT_EQ(message.substr(message.size() - std::min(message.size(), ending.size())), ending)
            << message;
        return batchID;
    }

    // Stores a batch of one step `step` that sleeps `ms` and exits with 7,
    // for the agent object `agentID` (0: this computer's), starts it and
    // waits until the agent runs the step.
    void StartSleeper(const std::string& batch, const std::string& step, DWORD ms, NeoID* batchID,
                      NeoID agentID = 0)
    {
        StartChild(batch, step, "sleep " + std::to_string(ms) + " exit 7", batchID, agentID);
    }

    // The same with agent_child's `commands` as the step.
    void StartChild(const std::string& batch, const std::string& step, const std::string& commands,
                    NeoID* batchID, NeoID agentID = 0)
    {
        BatchPlan plan = {batch,
                          {{step, commands, ProgramBesideMe("agent_child.exe")}},
                          {{"start -> " + step, -1, 0, -1, 0}}};
        long status = -1;
        *batchID = m_client.StoreBatch(plan, agentID ? agentID : m_agentID, &status);
        ASSERT_EQ(status, kStatusDone);
        ASSERT_EQ(m_client.SetStatus(*batchID, kBatchExecuting), kStatusDone);
        ASSERT_FALSE(m_agent.WaitForLine("Executing process " + step, kRunWait).empty());
    }

    // Leaves the database of the killed server as a kill during a hand-over
    // to the agent object `agentID` (named `agent`) leaves it: a record of
    // hand-overs under way to that agent, and no handle stored. Where the
    // kill came after the scheduler stored the handle, the file is set back
    // to what a kill a moment earlier leaves.
    void LeaveAsKilledInAHandOver(NeoID agentID, const std::string& agent)
    {
        CNeoLock lock;
        std::unique_ptr<CNeoDatabase> database = m_server.OpenDatabase();
        ASSERT_TRUE(database);
        CFocusDatabases focus(database.get(), database.get());
        bool underWay = false;
        {
            std::unique_ptr<CNeoIndexIterator> records(
                database->getIterator(kClassOwedCancel, NULL));
            for (CNeoPersist* record = records->first(); record; record = records->nextObject()) {
                CNeoRef<CPOwedCancel> owed(static_cast<CPOwedCancel*>(record));
                underWay |= owed->GetAgentID() == agentID &&
                            owed->GetStepHandle() == CPOwedCancel::kHandOverInFlight;
            }
        }
        if (!underWay) {
            CNeoFoundObjects instances;
            CNeoLongSelect runInstances(kTagRunInstance, 1);
            database->findObject(kClassProcessBase, &runInstances, TRUE, NULL, &instances);
            for (int i = 0; i < instances.GetSize(); ++i) {
                CPProcessBase* instance = instances.at<CPProcessBase>(i);
                instance->SetAgentStepHandle(0);
                instance->setDirty(kNeoChanged);
            }
            CNeoRef<CPOwedCancel> record(static_cast<CPOwedCancel*>(CPOwedCancel::Create()));
            record->Set(agentID, agent.c_str(), CPOwedCancel::kHandOverInFlight);
            database->addObject(record.get());
            record->setDirty();
            database->commit();
        }
        database->close();
    }

    // The batch's first run ends, its one step ended without a result, its
    // item saying `message`.
    void ExpectTheStepEndedWithoutResult(NeoID batchID, const std::string& message)
    {
        ASSERT_TRUE(m_client.WaitForRunEnd(batchID, 1, kBatchIdle, kRunWait))
            << "the server printed:\n" << m_server.Printed();
        std::vector<LoggedItem> items = m_client.LastRunLog(batchID);
        ASSERT_EQ(items.size(), 1u);
        EXPECT_TRUE(items[0].ended);
        EXPECT_FALSE(items[0].result);
        EXPECT_EQ(items[0].message, message);
    }

    // Ctrl+C for both; what each printed.
    void StopBoth(std::string& serverOutput, std::string& agentOutput)
    {
        m_client.Disconnect();
        ASSERT_TRUE(SendCtrlC());
        EXPECT_EQ(m_agent.Finish(agentOutput), 0);
        EXPECT_EQ(m_server.FinishDebug(serverOutput), 0);
    }

    ZqserverCopy m_server;
    PipedProgram m_agent{ProgramBesideMe("zqagent.exe"), "-debug"};
    BatchClient m_client;
    NeoID m_agentID = 0;
};

TEST_F(SystemRun, TheFirstStepsExitCodePicksTheBranchAndBothProgramsStopInOrder)
{
    PipedProgram console(ProgramBesideMe("recording_console.exe"), "\\pipe\\zqadmin1");
    ASSERT_TRUE(console.Start("listening"));
    LONG status = -1;
    ASSERT_EQ(Guarded([&] {
                  RegisterConsole(ServerInterface_Binding, m_client.Context(),
                                  ComputerName().c_str(), "", &status);
              }),
              0u);
    ASSERT_EQ(status, kStatusDone);
    struct Case {
        const char* batch;
        int checkExit;
        const char* branch;
    } cases[] = {
        // The first run also hands the first step to an agent that was
        // just started, which binds back to the server while it takes it.
        {"exit 3 recovers", 3, "recover"},
        {"exit 0 reports", 0, "report"},
    };
    std::vector<NeoID> batches;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.batch);
        NeoID batchID = Run(ThreeStepPlan(c.batch, c.checkExit));
        batches.push_back(batchID);
        EXPECT_EQ(LoggedSteps(batchID),
                  "check " + std::to_string(c.checkExit) + ";" + c.branch + " 0;");
        std::vector<LoggedItem> log = m_client.LastRunLog(batchID);
        std::string links;
        for (const LoggedItem& item : log)
            if (item.classID == kClassBatchLogItemLink)
                links += item.name + ";";
        EXPECT_EQ(links, "check -> report when 0;check -> recover when not 0;");
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log[0].output, "checking the disk \r\n");
    }
    // Each run as the console heard it, up to the last run's end.
    std::map<NeoID, std::vector<Notification>> events = ReadBatchEvents(
        console, "batch 1 " + std::to_string(batches.back()) + " " + std::to_string(kBatchIdle));
    for (NeoID batchID : batches)
        EXPECT_EQ(events[batchID], std::vector<Notification>(std::begin(kConsoleStartedRun),
                                                             std::end(kConsoleStartedRun)))
            << "batch " << batchID;

    std::string serverOutput, agentOutput;
    StopBoth(serverOutput, agentOutput);
    EXPECT_EQ(StopLines(serverOutput), Lines(kServerStopLines, std::size(kServerStopLines)))
        << serverOutput;
    EXPECT_EQ(StopLines(agentOutput), Lines(kAgentStopLines, std::size(kAgentStopLines)))
        << agentOutput;
}

// The server takes at most 15 results a second: the agent keeps the one
// refused and returns it a pass later.
TEST_F(SystemRun, SixteenStepsFinishingTogetherAllArrive)
{
    const int kSteps = 16;
    BatchPlan plan = {"sixteen at once", {}, {}};
    std::set<std::string> expected;
    for (int i = 0; i < kSteps; ++i) {
        std::string name = "step" + std::to_string(i + 1);
        plan.steps.push_back({name, "echo " + name});
        plan.links.push_back({"start -> " + name, -1, i, -1, 0});
        expected.insert(name + " 0");
    }
    NeoID batchID = Run(plan);
    std::set<std::string> logged;
    std::istringstream steps(LoggedSteps(batchID));
    for (std::string step; std::getline(steps, step, ';');)
        logged.insert(step);
    EXPECT_EQ(logged, expected);
}

// A script step runs on the agent's script engine like a process step runs:
// its printed lines are its output, and its exit code picks the link.
TEST_F(SystemRun, AScriptStepsExitCodePicksTheLinkLikeAProcessStep)
{
    BatchPlan plan = {"scripted",
                      {{"greet", "", "", "Print \"hello from the script\"\nSetExitCode 5"},
                       {"after", "echo after the script"}},
                      {{"start -> greet", -1, 0, -1, 0}, {"greet -> after when 5", 0, 1, kEqualTo, 5}}};
    NeoID batchID = Run(plan);
    EXPECT_EQ(LoggedSteps(batchID), "greet 5;after 0;");
    std::vector<LoggedItem> log = m_client.LastRunLog(batchID);
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log[0].output.find("hello from the script"), std::string::npos) << log[0].output;
    // Its message ends naming the exit code the script left.
    const std::string ending = "\r\nExit code: 5", message = log[0].message;
    EXPECT_EQ(message.substr(message.size() - std::min(message.size(), ending.size())), ending)
        << message;
}

// A script ended by its duration limit did not choose its exit code: it
// ends with its termination code and the link for that code is followed,
// not the one for 0.
TEST_F(SystemRun, AScriptEndedByItsLimitFollowsTheLinkForItsTerminationCode)
{
    PlannedStep looping = {"", "", "", "Print \"start\"\nDo\n i = i + 1\nLoop"};
    looping.durationSeconds = 1;
    ExpectTheLinkForTheTerminationCode("limited", looping,
                                       {"Execution duration exceeded 1 second(s)\r\nExit code: 7"});
}

// A script that fails on its way did not choose its exit code either.
TEST_F(SystemRun, AScriptThatFailsFollowsTheLinkForItsTerminationCode)
{
    struct Case {
        const char* what;
        const char* script;
        const char* said;
    } cases[] = {
        {"a syntax error", "Print \"never\"\nIf Then Else (", "Compile error"},
        {"a run-time error", "Dim a(2)\na(5) = 1", "Subscript out of range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectTheLinkForTheTerminationCode(
            c.what, {"", "", "", c.script},
            {"Server script step failing did not run to its end.\r\n", c.said});
    }
}

// Each attempt of a retried step arrives with its termination code: an
// attempt ended by its limit ends with that code, not with the code the
// attempt before it exited with. Process and script steps alike; the first
// attempt exits with 5 and leaves a mark, the second finds the mark and runs
// until its limit.
TEST_F(SystemRun, ARetriedStepsAttemptEndedByItsLimitEndsWithItsTerminationCode)
{
    const std::string processMark = m_server.folder + "\\process.mark";
    const std::string scriptMark = m_server.folder + "\\script.mark";
    PlannedStep process = {"",
                           "if exist \"" + processMark + "\" (\"" +
                               ProgramBesideMe("agent_child.exe") + "\" sleep 30000) else (echo x>\"" +
                               processMark + "\"& exit 5)"};
    PlannedStep script = {"", "", "",
                          "On Error Resume Next\n"
                          "Open \"" + scriptMark + "\" For Input As #1\n"
                          "If Err.Number = 0 Then\n"
                          " Close #1\n"
                          " Do\n  i = i + 1\n Loop\n"
                          "End If\n"
                          "On Error GoTo 0\n"
                          "Open \"" + scriptMark + "\" For Output As #1\n"
                          "Print #1, \"tried\"\n"
                          "Close #1\n"
                          "SetExitCode 5"};
    struct Case {
        const char* what;
        PlannedStep step;
    } cases[] = {{"a process step", process}, {"a script step", script}};
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.step.durationSeconds = 1;
        c.step.retryMaximum = 1;
        NeoID batchID = ExpectTheLinkForTheTerminationCode(
            c.what, c.step, {"Execution duration exceeded 1 second(s)\r\nExit code: 7"});
        std::vector<LoggedItem> log = m_client.LastRunLog(batchID);
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log[0].dispatches, 2);
    }
}

// zqagent run from a folder of its own, in which the script engine does not
// load: its file there is no library.
class SystemRunWithoutScriptEngine : public SystemRun {
protected:
    bool StartsAgent() const override { return false; }

    void SetUp() override
    {
        CreateDirectoryA(m_folder.c_str(), NULL);
        ASSERT_TRUE(CopyFileA(ProgramBesideMe("zqagent.exe").c_str(), Beside("zqagent.exe").c_str(),
                              FALSE));
        FILE* engine = fopen(Beside("Enable40.dll").c_str(), "wb");
        ASSERT_TRUE(engine != NULL);
        fputs("no library", engine);
        fclose(engine);
        SystemRun::SetUp();
        ASSERT_TRUE(m_engineless.Start());
    }

    void TearDown() override
    {
        m_engineless.Kill();
        DeleteFileA(Beside("zqagent.exe").c_str());
        DeleteFileA(Beside("Enable40.dll").c_str());
        RemoveDirectoryA(m_folder.c_str());
    }

    std::string Beside(const char* file) const { return m_folder + "\\" + file; }

    const std::string m_folder = TempPath("engineless-agent");
    PipedProgram m_engineless{Beside("zqagent.exe"), "-debug"};
};

TEST_F(SystemRunWithoutScriptEngine, AScriptWhoseEngineDoesNotLoadFollowsTheLinkForItsTerminationCode)
{
    ExpectTheLinkForTheTerminationCode(
        "no engine", {"", "", "", "Print \"never\""},
        {"Server script step failing did not run to its end.\r\n",
         "The script engine Enable40.dll could not be loaded."});
}

// Execute Now on a batch whose schedule and directory trigger items both
// start its one step: one run, numbered 1, that starts the step once.
TEST_F(SystemRun, ExecuteNowStartsAStepOfTwoTriggerItemsOnce)
{
    BatchPlan plan = {"two triggers",
                      {{"Step One", "echo one"}},
                      {{"start -> Step One", -1, 0, -1, 0}, {"watch -> Step One", -2, 0, -1, 0}}};
    plan.watchedFolder = m_server.folder;
    NeoID batchID = Run(plan);
    EXPECT_EQ(m_client.Read(batchID).runNumber, 1);
    EXPECT_EQ(LoggedSteps(batchID), "Step One 0;");
    std::string printed = m_server.Printed();
    EXPECT_EQ(Occurrences(printed, "Queued process Step One"), 1u) << printed;
}

// The fields that runs change are the server's. A console's copy of a
// batch, read before its schedule trigger fired and saved after the run,
// leaves the trigger's last fire time and its period's run count as the run
// left them: a period "for 1 run" starts no second run. A new batch starts
// them afresh, whatever its copy holds.
TEST_F(SystemRun, AStoreLeavesWhatRunsChangedAsTheServerHoldsIt)
{
    BatchPlan plan = {"fired once", {}, {}};
    plan.period = EveryMinuteForOneRun;
    long status = -1;
    NeoID batchID = m_client.StoreBatch(plan, m_agentID, &status);
    ASSERT_EQ(status, kStatusDone);
    const std::string stale = m_client.ReadBatchImage(batchID);
    ASSERT_FALSE(stale.empty());
    ASSERT_EQ(m_client.SetStatus(batchID, kBatchQueued), kStatusDone);
    ASSERT_TRUE(m_client.WaitForRunEnd(batchID, 1, kBatchQueued, kRunWait));
    const TriggerRunState fired = ReadTriggerRunState(m_client, batchID);
    ASSERT_GT(fired.lastFireMinute, 0);
    ASSERT_EQ(fired.runCount, 1);

    EXPECT_EQ(m_client.StoreImageBytes(stale), kStatusDone);
    // A run of another batch from start to end: the scheduler has asked the
    // stored batch's trigger item again and again meanwhile.
    Run({"passes", {{"pass", "echo pass"}}, {{"start -> pass", -1, 0, -1, 0}}});
    EXPECT_EQ(m_client.Read(batchID).runNumber, 1);
    const TriggerRunState kept = ReadTriggerRunState(m_client, batchID);
    EXPECT_EQ(kept.lastFireMinute, fired.lastFireMinute);
    EXPECT_EQ(kept.runCount, 1);

    BatchPlan copied = {"copied after its run", {}, {}};
    copied.period = [](ScheduleEvaluator& period) {
        EveryMinuteForOneRun(period);
        period.m_runCounter = 1;
    };
    NeoID copyID = m_client.StoreBatch(copied, m_agentID, &status);
    ASSERT_EQ(status, kStatusDone);
    ASSERT_EQ(m_client.SetStatus(copyID, kBatchQueued), kStatusDone);
    EXPECT_TRUE(m_client.WaitForRunEnd(copyID, 1, kBatchQueued, kRunWait))
        << "a new batch kept the run count its copy held";
}

// A run's log as text: its number, start and end, then each item's name,
// start, whether it ended, and its message.
std::string Described(const LoggedRun& run)
{
    char text[128];
    sprintf(text, "run %ld from %.9f to %.9f:", run.number, run.start, run.end);
    std::string described = text;
    for (const auto& item : run.items) {
        sprintf(text, " %.9f ", item.first);
        described += text + item.second.name + (item.second.ended ? " ended" : " open");
        if (!item.second.message.empty())
            described += " \"" + item.second.message + "\"";
        described += ";";
    }
    return described;
}

// A batch deleted from a second client and stored again from a copy the
// first one read earlier comes back as a new batch: Idle, with no run of its
// own going, and its run number after the highest its logs hold. The runs
// before the delete keep their logs as they were, and each run after it
// writes a log of its own, also after a restart. A run that the delete cut
// short ends there, its step's item saying so.
TEST_F(SystemRun, ABatchStoredAgainAfterItsDeletionKeepsEachRunInALogOfItsOwn)
{
    struct Case {
        const char* batch;
        // The copy read, and the batch deleted, while its second run's step
        // runs; otherwise read before its first run and deleted after both.
        bool inItsSecondRun;
        bool restart;  // the server killed and started again before the runs after the store
    } cases[] = {
        {"deleted after its runs", false, false},
        {"deleted in its second run", true, true},
    };
    const char kDeleted[] = "The batch was deleted while the step ran.";
    BatchClient other;
    ASSERT_TRUE(other.Connect(kStartWait, false));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.batch);
        // A step that a run's delete can cut short lasts a while.
        const std::string step = std::string("step of the batch ") + c.batch;
        const char* commands = c.inItsSecondRun ? "sleep 3000 exit 0" : "exit 0";
        BatchPlan plan = {c.batch,
                          {{step, commands, ProgramBesideMe("agent_child.exe")}},
                          {{"start -> step", -1, 0, -1, 0}}};
        long status = -1;
        const NeoID batchID = m_client.StoreBatch(plan, m_agentID, &status);
        ASSERT_EQ(status, kStatusDone);
        std::string copy = m_client.ReadBatchImage(batchID);
        for (long run = 1; run <= 2; ++run) {
            ASSERT_EQ(m_client.SetStatus(batchID, kBatchExecuting), kStatusDone);
            ASSERT_FALSE(m_agent.WaitForLine("Executing process " + step, kRunWait).empty());
            if (run == 2 && c.inItsSecondRun) {
                copy = m_client.ReadBatchImage(batchID);
                break;
            }
            ASSERT_TRUE(m_client.WaitForRunEnd(batchID, run, kBatchIdle, kRunWait));
        }
        ASSERT_FALSE(copy.empty());
        ASSERT_EQ(other.Delete(batchID), kStatusDone);
        const std::vector<LoggedRun> before = m_client.AllRunLogs(batchID);
        ASSERT_EQ(before.size(), 2u);
        for (const LoggedRun& run : before) {
            SCOPED_TRACE(Described(run));
            EXPECT_NE(run.end, 0);
            ASSERT_EQ(run.items.size(), 1u);
            EXPECT_TRUE(run.items[0].second.ended);
        }
        if (c.inItsSecondRun) {
            EXPECT_EQ(before[1].items[0].second.message, kDeleted);
        }

        ASSERT_EQ(m_client.StoreImageBytes(copy), kStatusDone);
        const BatchState stored = m_client.Read(batchID);
        EXPECT_EQ(stored.status, kBatchIdle);
        EXPECT_EQ(stored.phase, kPhaseLogon);
        EXPECT_EQ(stored.runNumber, 2);
        if (c.restart) {
            m_server.Kill();
            other.Disconnect(true);
            m_client.Disconnect(true);
            ASSERT_TRUE(m_server.StartDebug());
            ASSERT_TRUE(m_client.Connect(kStartWait));
            ASSERT_TRUE(other.Connect(kStartWait, false));
        }
        for (long run = stored.runNumber + 1; run <= stored.runNumber + 2; ++run) {
            ASSERT_EQ(m_client.SetStatus(batchID, kBatchExecuting), kStatusDone);
            ASSERT_TRUE(m_client.WaitForRunEnd(batchID, run, kBatchIdle, kRunWait))
                << "the server printed:\n" << m_server.Printed() << "\nthe agent printed:\n"
                << m_agent.Printed();
        }
        // The runs before the delete as they were, then the two after it.
        const std::vector<LoggedRun> after = m_client.AllRunLogs(batchID);
        std::vector<long> numbers;
        for (const LoggedRun& run : after)
            numbers.push_back(run.number);
        EXPECT_EQ(numbers, std::vector<long>({1, 2, 3, 4}));
        for (const LoggedRun& run : after) {
            SCOPED_TRACE(Described(run));
            if (run.number >= 1 && run.number <= (long)before.size()) {
                EXPECT_EQ(Described(run), Described(before[run.number - 1]));
                continue;
            }
            ASSERT_EQ(run.items.size(), 1u);
            EXPECT_TRUE(run.items[0].second.ended);
            EXPECT_EQ(run.items[0].second.message.find(kDeleted), std::string::npos);
            EXPECT_GE(run.items[0].first, run.start);
            EXPECT_GE(run.end, run.items[0].first);
            EXPECT_GE(run.start, before.back().end);
        }
    }
}

// A batch deleted while its step runs has the step cancelled at its agent,
// which ends the step's processes: the batch stored again from a console
// that still has it open would otherwise start the step beside itself.
TEST_F(SystemRun, ADeletedBatchsRunningStepEndsAtItsAgent)
{
    const long step = (long)GetCurrentProcessId() * 10 + 7;
    NeoID batchID = 0;
    ASSERT_NO_FATAL_FAILURE(StartChild("deleted while its step runs", "cut short by the delete",
                                       "hold " + std::to_string(step) + " sleep 60000 exit 0", &batchID));
    for (DWORD start = GetTickCount(); !MutexHeld(step) && GetTickCount() - start < kRunWait; Sleep(50)) {
    }
    ASSERT_TRUE(MutexHeld(step));
    ASSERT_EQ(m_client.Delete(batchID), kStatusDone);
    // Well within the step's 60 s.
    const DWORD kEndWait = 8000;
    for (DWORD start = GetTickCount(); MutexHeld(step) && GetTickCount() - start < kEndWait; Sleep(50)) {
    }
    EXPECT_FALSE(MutexHeld(step)) << "the deleted batch's step runs on at its agent";
}

// A step that no agent object can run (none chosen, or its agent deleted,
// as when the object was deleted and made again) ends at once, its item
// saying why and showing no exit code, and nothing follows it; the run's
// other step runs, and the run ends.
TEST_F(SystemRun, AStepThatNoAgentCanRunEndsSayingSoAndItsRunGoesOn)
{
    long status = -1;
    const NeoID deleted = m_client.StoreAgent("deleted-" + std::to_string(GetCurrentProcessId()), &status);
    ASSERT_NE(deleted, 0) << status;
    ASSERT_EQ(m_client.Delete(deleted), kStatusDone);
    const struct {
        const char* name;
        NeoID agentID;  // the agent it names (0: none)
        const char* message;
    } cases[] = {
        {"no agent chosen", 0,
         "The step did not run: no agent is chosen to run it (its Agents page is empty)."},
        {"its agent deleted", deleted,
         "The step did not run: the agents chosen to run it (on its Agents page) no longer exist."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BatchPlan plan = {c.name,
                          {{"orphan", "exit 0"},
                           {"sibling", "sleep 1000 exit 3", ProgramBesideMe("agent_child.exe")},
                           {"after orphan", "exit 0"}},
                          {{"start -> orphan", -1, 0, -1, 0},
                           {"start -> sibling", -1, 1, -1, 0},
                           {"orphan -> after", 0, 2, -1, 0}}};
        NeoID batchID = m_client.StoreBatch(plan, m_agentID, &status);
        ASSERT_EQ(status, kStatusDone);
        CPAgent named;
        named.setID(c.agentID);
        ASSERT_EQ(m_client.StoreEdited(kClassBatch, batchID, [&](CNeoDatabase* image) {
            CNeoFoundObjects steps;
            FindChildren(image, kClassProcessBase, batchID, TRUE, &steps);
            for (int i = 0; i < steps.GetSize(); ++i) {
                CPProcessBase* step = steps.at<CPProcessBase>(i);
                if (step->GetName() != "orphan")
                    continue;
                step->GetAllowedAgents().RemoveAll();
                if (c.agentID)
                    step->GetAllowedAgents().Append(&named);
                step->setDirty(kNeoChanged);
            }
        }), kStatusDone);
        ASSERT_EQ(m_client.SetStatus(batchID, kBatchExecuting), kStatusDone);
        ASSERT_TRUE(m_client.WaitForRunEnd(batchID, 1, kBatchIdle, kRunWait))
            << "the server printed:\n" << m_server.Printed();
        std::map<std::string, LoggedItem> logged;
        for (const LoggedItem& item : m_client.LastRunLog(batchID))
            if (item.classID == kClassBatchLogItemProcess)
                logged[item.name] = item;
        ASSERT_EQ(logged.size(), 2u) << "nothing follows the orphan";
        const LoggedItem& orphan = logged["orphan"];
        EXPECT_TRUE(orphan.ended);
        EXPECT_FALSE(orphan.result);
        EXPECT_EQ(orphan.message, c.message);
        EXPECT_EQ(logged["sibling"].exitCode, 3ul);
        EXPECT_TRUE(logged["sibling"].result);
    }
}

// One trigger item with two links to one step starts it once in a run, at
// Execute Now and when the item fires by itself.
TEST_F(SystemRun, ATriggerItemWithTwoLinksToAStepStartsItOnce)
{
    struct Case {
        const char* step;
        long status;     // set by the client
        long endStatus;  // after the run
    } cases[] = {
        {"started at once", kBatchExecuting, kBatchIdle},
        {"started when fired", kBatchQueued, kBatchQueued},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        BatchPlan plan = {std::string("two links, ") + c.step,
                          {{c.step, "echo one"}},
                          {{"start -> step", -1, 0, -1, 0}, {"start -> step again", -1, 0, -1, 0}}};
        if (c.status == kBatchQueued)
            plan.period = EveryMinuteForOneRun;
        long status = -1;
        NeoID batchID = m_client.StoreBatch(plan, m_agentID, &status);
        ASSERT_EQ(status, kStatusDone);
        ASSERT_EQ(m_client.SetStatus(batchID, c.status), kStatusDone);
        ASSERT_TRUE(m_client.WaitForRunEnd(batchID, 1, c.endStatus, kRunWait));
        EXPECT_EQ(LoggedSteps(batchID), std::string(c.step) + " 0;");
        const std::string printed = m_server.Printed();
        EXPECT_EQ(Occurrences(printed, "Queued process " + std::string(c.step)), 1u) << printed;
    }
}

// A stopped agent service is started through the service control manager
// of its machine when the server cannot reach it, and then takes the step.
class SystemRunWithAgentService : public SystemRun {
protected:
    bool StartsAgent() const override { return false; }
};

TEST_F(SystemRunWithAgentService, TheServerStartsTheStoppedServiceAndItTakesTheStep)
{
    SC_HANDLE manager = OpenSCManagerA(NULL, NULL, SC_MANAGER_ALL_ACCESS);
    ASSERT_TRUE(manager != NULL);
    RemoveServiceIfInstalled(manager, kAgentService);
    std::string output;
    ASSERT_EQ(RunProgram("\"" + ProgramBesideMe("zqagent.exe") + "\" -install", output), 0);
    NeoID batchID = Run(ThreeStepPlan("agent started on demand", 0));
    EXPECT_EQ(LoggedSteps(batchID), "check 0;report 0;");
    RemoveServiceIfInstalled(manager, kAgentService);
    CloseServiceHandle(manager);
}

// Both services, started and stopped through the service control manager
// again and again, keep every edit that a client stored in between.
TEST_F(SystemRunWithAgentService, ServiceStartsAndStopsKeepEveryStoredEdit)
{
    const int kCycles = 20;
    std::string output;
    m_client.Disconnect();
    ASSERT_EQ(m_server.StopDebug(output), 0);
    SC_HANDLE manager = OpenSCManagerA(NULL, NULL, SC_MANAGER_ALL_ACCESS);
    ASSERT_TRUE(manager != NULL);
    RemoveServiceIfInstalled(manager, kAgentService);
    RemoveServiceIfInstalled(manager, kServerService);
    ASSERT_EQ(m_server.Run("-install", output), 0);
    ASSERT_EQ(RunProgram("\"" + ProgramBesideMe("zqagent.exe") + "\" -install", output), 0);
    SC_HANDLE server = OpenServiceA(manager, kServerService, SERVICE_ALL_ACCESS);
    SC_HANDLE agent = OpenServiceA(manager, kAgentService, SERVICE_ALL_ACCESS);
    ASSERT_TRUE(server && agent);
    for (int cycle = 1; cycle <= kCycles; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        SERVICE_STATUS state;
        ASSERT_TRUE(StartServiceA(server, 0, NULL) && WaitForServiceState(server, SERVICE_RUNNING));
        ASSERT_TRUE(StartServiceA(agent, 0, NULL) && WaitForServiceState(agent, SERVICE_RUNNING));
        ASSERT_TRUE(m_client.Connect(kStartWait));
        long status = -1;
        m_client.StoreBatch(ThreeStepPlan(("edit " + std::to_string(cycle)).c_str(), 0),
                            m_agentID, &status);
        EXPECT_EQ(status, kStatusDone);
        m_client.Disconnect();
        ASSERT_TRUE(ControlService(agent, SERVICE_CONTROL_STOP, &state) &&
                    WaitForServiceState(agent, SERVICE_STOPPED));
        ASSERT_TRUE(ControlService(server, SERVICE_CONTROL_STOP, &state) &&
                    WaitForServiceState(server, SERVICE_STOPPED));
    }
    CloseServiceHandle(server);
    CloseServiceHandle(agent);
    RemoveServiceIfInstalled(manager, kAgentService);
    RemoveServiceIfInstalled(manager, kServerService);
    CloseServiceHandle(manager);
    ASSERT_TRUE(m_server.StartDebug());
    ASSERT_TRUE(m_client.Connect(kStartWait));
    std::set<std::string> stored;
    for (const auto& named : m_client.ListNames(kClassBatch))
        stored.insert(named.first);
    for (int cycle = 1; cycle <= kCycles; ++cycle)
        EXPECT_EQ(stored.count("edit " + std::to_string(cycle)), 1u) << "edit " << cycle;
}

// A server killed while a step runs, as soon as its agent has it (which the
// server may not have stored yet): the restart closes the step's log item,
// saying so. A step that ended while no server listened completes the item
// with its result, which the agent kept, once; one that outlives the restart
// is cancelled at its agent, and its item stays closed.
TEST_F(SystemRun, AServerKilledWhileAStepRunsClosesItsItemAndTheResultCompletesItOnce)
{
    const unsigned long kExitCode = 7;
    // Past the end of a step that would have run on.
    const DWORD kOutlivedWait = 5000;
    struct Case {
        const char* name;
        DWORD stepMs;
        DWORD downMs;  // the server's time dead
        bool returned;
    } cases[] = {
        {"outlives the restart", 8000, 0, false},
        {"ends meanwhile", 3000, 6000, true},
    };
    std::string returned;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string step = c.name;
        NeoID batchID = 0;
        ASSERT_NO_FATAL_FAILURE(StartSleeper("killed " + step, step, c.stepMs, &batchID));
        m_server.Kill();
        m_client.Disconnect(true);
        Sleep(c.downMs);
        ASSERT_TRUE(m_server.StartDebug());
        ASSERT_TRUE(m_client.Connect(kStartWait));
        if (!c.returned) {
            EXPECT_TRUE(m_agent.WaitForLine("Returning completed process " + step,
                                            c.stepMs + kOutlivedWait)
                            .empty())
                << "the step ran on";
            std::vector<LoggedItem> items = m_client.LastRunLog(batchID);
            ASSERT_EQ(items.size(), 1u);
            EXPECT_TRUE(items[0].ended && !items[0].result);
            EXPECT_EQ(items[0].message, "The Vantorel server ended while the step ran.");
            EXPECT_EQ(m_client.Read(batchID).status, kBatchQueued);
            continue;
        }
        returned = step;
        ASSERT_FALSE(
            m_agent.WaitForLine("Returning completed process " + step, kRunWait).empty())
            << "the agent printed:\n"
            << m_agent.Printed() << "\nthe server printed:\n"
            << m_server.Printed();
        bool logged = false;
        for (DWORD start = GetTickCount(); !logged && GetTickCount() - start < kRunWait;
             Sleep(200)) {
            for (const LoggedItem& item : m_client.LastRunLog(batchID))
                logged |= item.name == step && item.ended && item.exitCode == kExitCode;
        }
        ASSERT_TRUE(logged) << "the finished step never reached the restarted server";
        // A run that a console started comes back queued.
        EXPECT_EQ(m_client.Read(batchID).status, kBatchQueued);
    }
    // The last server process took the result of the last case.
    std::string serverOutput, agentOutput;
    StopBoth(serverOutput, agentOutput);
    EXPECT_EQ(Occurrences(serverOutput, "Updating process " + returned), 1u) << serverOutput;
}

// A server killed while a step runs, which writes a line every 100 ms, and
// started again: the step is cancelled at its agent (its item says that the
// server ended) before the agent gets the next run's step, and with nothing
// else to do once the agent answers; also after a stop answered just before
// the kill, which the batch comes back from Idle.
TEST_F(SystemRun, AStepThatAKilledServerLeftRunningStopsBeforeTheNextRun)
{
    struct Case {
        const char* name;
        bool stopped;   // its stop answered just before the kill
        bool runAgain;  // Execute Now at once after the restart
        long status;    // the batch's status once the step has stopped
    } cases[] = {
        {"run again", false, true, kBatchExecuting},
        {"left alone", false, false, kBatchQueued},
        {"stopped", true, false, kBatchIdle},
    };
    const DWORD kQuiet = 2000, kStopWait = 45000;
    long beat = (long)GetCurrentProcessId() * 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = ProgramBesideMe(HeartbeatFileName(++beat).c_str());
        DeleteFileA(file.c_str());
        NeoID batchID = 0;
        ASSERT_NO_FATAL_FAILURE(StartChild(
            c.name, c.name, "beat " + std::to_string(beat) + " sleep 120000 exit 7", &batchID));
        std::vector<std::string> beats;
        for (DWORD start = GetTickCount();
             (beats = Heartbeats(file)).empty() && GetTickCount() - start < kRunWait; Sleep(50)) {
        }
        ASSERT_FALSE(beats.empty());
        const std::string first = beats[0];
        Sleep(kHandOverStored);
        if (c.stopped) {
            ASSERT_EQ(m_client.SetStatus(batchID, kBatchStopping), kStatusDone);
        }
        m_server.Kill();
        m_client.Disconnect(true);
        ASSERT_TRUE(m_server.StartDebug());
        ASSERT_TRUE(m_client.Connect(kStartWait));
        if (c.runAgain) {
            ASSERT_EQ(m_client.SetStatus(batchID, kBatchExecuting), kStatusDone);
            ASSERT_FALSE(m_agent.WaitForLine("Executing process " + std::string(c.name), kRunWait)
                             .empty());
        }
        // Whether the copy `beating` has written nothing for kQuiet, at
        // most kStopWait from now.
        auto stops = [&](const std::string& beating) {
            DWORD quietSince = GetTickCount();
            size_t seen = 0;
            for (DWORD start = GetTickCount();
                 GetTickCount() - quietSince < kQuiet && GetTickCount() - start < kStopWait;
                 Sleep(100)) {
                for (beats = Heartbeats(file); seen < beats.size(); ++seen)
                    if (beats[seen] == beating)
                        quietSince = GetTickCount();
            }
            return GetTickCount() - quietSince >= kQuiet;
        };
        ASSERT_TRUE(stops(first)) << "the step runs on";
        beats = Heartbeats(file);
        auto second = std::find_if(beats.begin(), beats.end(),
                                   [&](const std::string& b) { return b != first; });
        const std::string next = second != beats.end() ? *second : std::string();
        EXPECT_EQ(!next.empty(), c.runAgain);
        EXPECT_TRUE(std::find(second, beats.end(), first) == beats.end())
            << "the two runs' steps ran together";
        BatchState state;
        for (DWORD start = GetTickCount();
             (state = m_client.Read(batchID)).status != c.status && GetTickCount() - start < kRunWait;
             Sleep(100)) {
        }
        EXPECT_EQ(state.status, c.status);
        std::vector<LoggedRun> runs = m_client.AllRunLogs(batchID);
        ASSERT_FALSE(runs.empty());
        ASSERT_EQ(runs[0].items.size(), 1u);
        const LoggedItem& item = runs[0].items[0].second;
        EXPECT_TRUE(item.ended);
        EXPECT_FALSE(item.result);
        if (!c.stopped) {  // a stop carried out before the kill says so
            EXPECT_EQ(item.message, "The Vantorel server ended while the step ran.");
        }
        if (c.runAgain) {
            ASSERT_EQ(m_client.SetStatus(batchID, kBatchStopping), kStatusDone);
            ASSERT_TRUE(m_client.WaitForRunEnd(batchID, 2, kBatchIdle, kRunWait));
            ASSERT_TRUE(stops(next));
        }
        DeleteFileA(file.c_str());
    }
}

// Two agent objects that reach one zqagent: this computer's name and an
// address of it. zqserver is killed as it hands the first object's agent a
// step (the step's handle not yet on its disk) and started again while the
// agent answers nothing, so the cancel of every step the killed server gave
// that agent waits until the agent answers; a step then handed over through
// the second object is the restarted server's own: the cancel ends the
// killed server's step and leaves it to run to its end.
TEST_F(SystemRun, ACancelAfterARestartEndsOnlyTheStepsOfTheServerThatEnded)
{
    long status = -1;
    NeoID alias = m_client.StoreAgent("127.0.0.1", &status);
    ASSERT_NE(alias, 0) << status;
    const long held = (long)GetCurrentProcessId() * 10 + 1;
    NeoID killedBatch = 0;
    ASSERT_NO_FATAL_FAILURE(StartChild("killed in a hand-over", "left by the killed server",
                                       "hold " + std::to_string(held) + " sleep 120000 exit 7",
                                       &killedBatch));
    m_server.Kill();
    m_client.Disconnect(true);
    for (DWORD start = GetTickCount(); !MutexHeld(held) && GetTickCount() - start < kRunWait;
         Sleep(20)) {
    }
    ASSERT_TRUE(MutexHeld(held));
    m_agent.Freeze();
    ASSERT_NO_FATAL_FAILURE(LeaveAsKilledInAHandOver(m_agentID, ComputerName()));
    ASSERT_TRUE(m_server.StartDebug());
    ASSERT_TRUE(m_client.Connect(kStartWait));
    // Past the bound of the restarted server's cancel, which the frozen agent
    // holds up: the cancel waits until the agent answers.
    Sleep(kAgentCallBound + 2000);
    m_agent.Thaw();
    NeoID nextBatch = 0;
    ASSERT_NO_FATAL_FAILURE(
        StartSleeper("handed over anew", "handed over anew", 20000, &nextBatch, alias));
    for (DWORD start = GetTickCount(); MutexHeld(held) && GetTickCount() - start < kRunWait;
         Sleep(100)) {
    }
    EXPECT_FALSE(MutexHeld(held)) << "the killed server's step runs on";
    EXPECT_EQ(m_client.Read(nextBatch).status, kBatchExecuting);
    ASSERT_TRUE(m_client.WaitForRunEnd(nextBatch, 1, kBatchIdle, kRunWait))
        << "the server printed:\n" << m_server.Printed() << "\nthe agent printed:\n"
        << m_agent.Printed();
    EXPECT_EQ(LoggedSteps(nextBatch), "handed over anew 7;");
}

// The agent killed while a step runs and started again: the step's process,
// and the program it started, end with the agent; its announcement of the
// start ends the step, naming the agent and showing no exit code, and the
// run ends; also where the agent object names the computer by another name
// than the agent announces, one that reaches it all the same, and by a name
// that no announcement bears ("otherhost" reaches this computer's agent):
// the new agent answers as a process that did not take the step.
TEST_F(SystemRun, AStepOfAnAgentKilledAndStartedAgainEndsSayingSo)
{
    long held = (long)GetCurrentProcessId() * 10;
    for (std::string agent : {ComputerName(), std::string("127.0.0.1"), std::string("otherhost")}) {
        SCOPED_TRACE(agent);
        long status = -1;
        NeoID agentID = agent == ComputerName() ? m_agentID : m_client.StoreAgent(agent, &status);
        ASSERT_NE(agentID, 0) << status;
        // The step and the copy of itself it starts each hold a mutex while
        // they run (the copy for 20 s).
        const long step = ++held, started = ++held;
        NeoID batchID = 0;
        ASSERT_NO_FATAL_FAILURE(StartChild("agent killed on " + agent, "outlived by its agent",
                                           "hold " + std::to_string(step) + " spawn " +
                                               std::to_string(started) + " sleep 60000 exit 7",
                                           &batchID, agentID));
        for (DWORD start = GetTickCount();
             !(MutexHeld(step) && MutexHeld(started)) && GetTickCount() - start < kRunWait; Sleep(50)) {
        }
        ASSERT_TRUE(MutexHeld(step) && MutexHeld(started));
        m_agent.Kill();
        // Well within the copy's 20 s.
        const DWORD kEndWait = 8000;
        for (DWORD start = GetTickCount();
             (MutexHeld(step) || MutexHeld(started)) && GetTickCount() - start < kEndWait; Sleep(50)) {
        }
        EXPECT_FALSE(MutexHeld(step)) << "the step runs on without its agent";
        EXPECT_FALSE(MutexHeld(started)) << "what the step started runs on without its agent";
        ASSERT_TRUE(m_agent.Start());
        ASSERT_TRUE(m_client.WaitForRunEnd(batchID, 1, kBatchIdle, kRunWait))
            << "the server printed:\n" << m_server.Printed();
        std::vector<LoggedItem> items = m_client.LastRunLog(batchID);
        ASSERT_EQ(items.size(), 1u);
        EXPECT_TRUE(items[0].ended);
        EXPECT_EQ(items[0].message,
                  "The Vantorel agent on " + agent + " was restarted while the step ran.");
        EXPECT_FALSE(items[0].result);
    }
}

// A second agent program started beside the agent that runs cannot serve
// the agent's pipe: it says so and announces nothing, so the running
// agent's step goes on to its result.
TEST_F(SystemRun, ASecondAgentProgramLeavesTheRunningAgentsStepsAlone)
{
    NeoID batchID = 0;
    ASSERT_NO_FATAL_FAILURE(
        StartSleeper("second agent", "outlives a second agent", 20000, &batchID));
    PipedProgram second(ProgramBesideMe("zqagent.exe"), "-debug");
    ASSERT_TRUE(second.Start());
    ASSERT_TRUE(m_client.WaitForRunEnd(batchID, 1, kBatchIdle, kRunWait))
        << "the server printed:\n" << m_server.Printed();
    EXPECT_EQ(LoggedSteps(batchID), "outlives a second agent 7;");
    EXPECT_FALSE(second.WaitForLine("Another Vantorel agent serves \\pipe\\zqagent1", kRunWait)
                     .empty())
        << second.Printed();
    second.Kill();
}

// The agents of running steps watched on a clock 12 times as fast: the 60 s
// of silence after which an agent has lost its steps pass in 5 s.
class SystemRunWithHastyWatch : public SystemRun {
protected:
    static const long kStandInHandle = 500;

    SystemRunWithHastyWatch() : SystemRun("hasty_watch_zqserver.exe") {}

    // Stores a batch of one step `step` (1 s, exit code 7) for the agent
    // object `agentID`: its ID, or 0.
    NeoID StoreOneStep(const std::string& batch, const std::string& step, NeoID agentID)
    {
        BatchPlan plan = {batch,
                          {{step, "sleep 1000 exit 7", ProgramBesideMe("agent_child.exe")}},
                          {{"start -> " + step, -1, 0, -1, 0}}};
        long status = -1;
        NeoID batchID = m_client.StoreBatch(plan, agentID, &status);
        EXPECT_EQ(status, kStatusDone);
        return batchID;
    }

    // Kills zqserver and starts it again, the client connected anew; when
    // `cancelsTaken`, the stand-in agent takes cancels again while no server
    // runs.
    void KillServerAndStartAgain(bool cancelsTaken)
    {
        m_server.Kill();
        m_client.Disconnect(true);
        if (cancelsTaken) {
            m_standIn.Send("take cancels");
            ASSERT_FALSE(m_standIn.WaitForLine("cancels taken", kRunWait).empty());
        }
        ASSERT_TRUE(m_server.StartDebug());
        ASSERT_TRUE(m_client.Connect(kStartWait));
    }

    // Stores the stand-in's agent object and a batch of one step "taken" for
    // it, starts the stand-in and tells it `command` (until it says `said`),
    // then starts the batch: returns once the stand-in has the step.
    void StartOnStandIn(const std::string& batch, const std::string& command,
                        const std::string& said, NeoID* batchID, NeoID* agentID)
    {
        long status = -1;
        *agentID = m_client.StoreAgent(m_standInName, &status);
        ASSERT_NE(*agentID, 0) << status;
        *batchID = StoreOneStep(batch, "taken", *agentID);
        ASSERT_NE(*batchID, 0);
        ASSERT_TRUE(m_standIn.Start("ready"));
        m_standIn.Send(command);
        ASSERT_FALSE(m_standIn.WaitForLine(said, kRunWait).empty());
        ASSERT_EQ(m_client.SetStatus(*batchID, kBatchExecuting), kStatusDone);
        ASSERT_FALSE(m_standIn.WaitForLine("execute taken", kRunWait).empty());
    }

    // Starts a batch whose step a stand-in agent takes (its agent object
    // `agentID`); the stand-in then answers no call, as an agent whose
    // process was stopped. Returns once it holds a call of the server's watch.
    void StartOnSilentAgent(NeoID* batchID, NeoID* agentID = nullptr)
    {
        long status = -1;
        NeoID standInID = m_client.StoreAgent(m_standInName, &status);
        ASSERT_NE(standInID, 0) << status;
        if (agentID)
            *agentID = standInID;
        *batchID = StoreOneStep("silent agent", "taken", standInID);
        ASSERT_NE(*batchID, 0);
        ASSERT_TRUE(m_standIn.Start("ready"));
        ASSERT_EQ(m_client.SetStatus(*batchID, kBatchExecuting), kStatusDone);
        ASSERT_FALSE(m_standIn.WaitForLine("execute taken", kRunWait).empty());
        m_standIn.Send("freeze");
        ASSERT_FALSE(m_standIn.WaitForLine("frozen", kRunWait).empty());
        std::string held;
        while (held != "open" && held != "ping") {
            held = m_standIn.WaitForLine("", kRunWait);
            ASSERT_FALSE(held.empty()) << "the server's watch asks the agent nothing";
        }
    }

    // What becomes of the stand-in's agent object while it owes the cancel:
    // renamed to another name of the stand-in, or deleted and stored again
    // under its name (a new object, which a new batch's step is for).
    enum AgentObjectChange { kUnchanged, kRenamed, kStoredAgain };

    // A step lost to the silence of the stand-in; the agent object changed
    // as `change` says; with `restart`, the server killed and started again;
    // the batch run again, unless restarted with the agent object unchanged
    // (its step waits for the agent); then the agent answers again (run
    // again, all but the watch's pings, so that only the new step's hand-over
    // can tell the server so): the lost step is cancelled there, before
    // anything else it is asked to run.
    void ExpectLostStepCancelledFirst(bool restart, AgentObjectChange change = kUnchanged)
    {
        const std::string cancel = "cancel " + std::to_string(kStandInHandle);
        NeoID batchID = 0, agentID = 0;
        ASSERT_NO_FATAL_FAILURE(StartOnSilentAgent(&batchID, &agentID));
        ASSERT_TRUE(m_client.WaitForRunEnd(batchID, 1, kBatchIdle, kRunWait))
            << "the server printed:\n" << m_server.Printed();
        if (change == kRenamed) {
            ASSERT_EQ(m_client.StoreEdited(kClassAgent, agentID, [&](CNeoDatabase* image) {
                CNeoRef<CPAgent> agent(static_cast<CPAgent*>(image->findObject(kClassAgent, NULL)));
                agent->SetName((m_standInName + ".example").c_str());
                agent->setDirty(kNeoChanged);
            }), kStatusDone);
        } else if (change == kStoredAgain) {
            ASSERT_EQ(m_client.Delete(agentID), kStatusDone);
            long status = -1;
            NeoID again = m_client.StoreAgent(m_standInName, &status);
            ASSERT_NE(again, 0) << status;
            batchID = StoreOneStep("stored again", "taken", again);
            ASSERT_NE(batchID, 0);
        }
        if (restart) {
            ASSERT_NO_FATAL_FAILURE(KillServerAndStartAgain(false));
        }
        const bool runAgain = !restart || change != kUnchanged;
        if (runAgain) {
            ASSERT_EQ(m_client.SetStatus(batchID, kBatchExecuting), kStatusDone);
            ASSERT_FALSE(m_server.WaitForLine("Queued process taken", kRunWait).empty());
            m_standIn.Send("hold pings");
        }
        m_standIn.Send("thaw");
        // The cancel and the steps the agent is asked for once it answers,
        // up to the cancel and, run again, the new step.
        std::vector<std::string> asked;
        auto seen = [&](const std::string& line) {
            return std::find(asked.begin(), asked.end(), line) != asked.end();
        };
        while (!seen(cancel) || (runAgain && !seen("execute taken"))) {
            std::string line = m_standIn.WaitForLine("", kRunWait);
            ASSERT_FALSE(line.empty()) << "asked so far: " << asked.size()
                                       << "; the server printed:\n" << m_server.Printed();
            if (line == cancel || line.rfind("execute", 0) == 0)
                asked.push_back(line);
        }
        EXPECT_EQ(asked.front(), cancel);
    }

    // Hasty zqserver reaches agents so named on the pipe of that name.
    const std::string m_standInName = "standin-" + std::to_string(GetCurrentProcessId());
    PipedProgram m_standIn{ProgramBesideMe("standin_agent.exe"),
                           "\\pipe\\" + m_standInName + " 0 0 " + std::to_string(kStandInHandle)};
};

// An agent that answers no call while its step runs, as one whose process
// was stopped, holds up no other agent: a batch on another agent runs and
// ends meanwhile, and the silent agent's step ends after the silence bound,
// naming the agent and showing no exit code.
TEST_F(SystemRunWithHastyWatch, AnAgentThatStopsAnsweringHoldsUpNoOtherAgent)
{
    NeoID silentBatch = 0;
    ASSERT_NO_FATAL_FAILURE(StartOnSilentAgent(&silentBatch));
    NeoID otherBatch = 0;
    ASSERT_NO_FATAL_FAILURE(StartSleeper("other agent", "runs meanwhile", 1000, &otherBatch));
    ASSERT_TRUE(m_client.WaitForRunEnd(otherBatch, 1, kBatchIdle, kRunWait))
        << "the server printed:\n" << m_server.Printed();
    EXPECT_EQ(LoggedSteps(otherBatch), "runs meanwhile 7;");
    ExpectTheStepEndedWithoutResult(silentBatch, "The Vantorel agent on " + m_standInName +
                                                     " stopped answering while the step ran.");
}

// A step lost to its agent's silence may still run there: once the agent
// answers again, the server cancels it.
TEST_F(SystemRunWithHastyWatch, AStepLostToASilentAgentIsCancelledWhenItAnswersAgain)
{
    NeoID batchID = 0;
    ASSERT_NO_FATAL_FAILURE(StartOnSilentAgent(&batchID));
    ASSERT_TRUE(m_client.WaitForRunEnd(batchID, 1, kBatchIdle, kRunWait))
        << "the server printed:\n" << m_server.Printed();
    m_standIn.Send("thaw");
    EXPECT_FALSE(
        m_standIn.WaitForLine("cancel " + std::to_string(kStandInHandle), kRunWait).empty())
        << "the server printed:\n" << m_server.Printed();
}

// A cancel owed to a silent agent goes to it before any new step does: the
// batch run again while the agent does not answer, its new step waits, and
// once the agent answers it cancels the lost step first; and a server killed
// and started again while the cancel is owed still sends it.
TEST_F(SystemRunWithHastyWatch, ACancelOwedToASilentAgentGoesBeforeItsNextStep)
{
    ASSERT_NO_FATAL_FAILURE(ExpectLostStepCancelledFirst(false));
}

TEST_F(SystemRunWithHastyWatch, ACancelOwedToASilentAgentOutlivesAServerKill)
{
    ASSERT_NO_FATAL_FAILURE(ExpectLostStepCancelledFirst(true));
}

// What a silent agent owes belongs to its agent object, whatever it is
// called now: renamed to another name of the machine, it cancels the lost
// step before the agent's next step.
TEST_F(SystemRunWithHastyWatch, ACancelOwedToARenamedAgentObjectGoesBeforeItsNextStep)
{
    ASSERT_NO_FATAL_FAILURE(ExpectLostStepCancelledFirst(false, kRenamed));
}

// An agent object deleted while its agent owes a cancel: the cancel still
// reaches the machine it named, once the agent answers again; and, with an
// agent object of its name stored again meanwhile, before that object's
// first step.
TEST_F(SystemRunWithHastyWatch, ACancelOwedToADeletedAgentObjectStillReachesItsAgent)
{
    {
        SCOPED_TRACE("answers again");
        NeoID batchID = 0, agentID = 0;
        ASSERT_NO_FATAL_FAILURE(StartOnSilentAgent(&batchID, &agentID));
        ASSERT_TRUE(m_client.WaitForRunEnd(batchID, 1, kBatchIdle, kRunWait))
            << "the server printed:\n" << m_server.Printed();
        ASSERT_EQ(m_client.Delete(agentID), kStatusDone);
        m_standIn.Send("thaw");
        EXPECT_FALSE(
            m_standIn.WaitForLine("cancel " + std::to_string(kStandInHandle), kRunWait).empty())
            << "the server printed:\n" << m_server.Printed();
        m_standIn.Kill();
    }
    SCOPED_TRACE("stored again");
    ASSERT_NO_FATAL_FAILURE(ExpectLostStepCancelledFirst(false, kStoredAgain));
}

// The same with the server killed and started again after the delete: the
// cancel still reaches the machine before the new object's first step.
TEST_F(SystemRunWithHastyWatch, ACancelOwedToADeletedAgentObjectOutlivesAServerKill)
{
    ASSERT_NO_FATAL_FAILURE(ExpectLostStepCancelledFirst(true, kStoredAgain));
}

// A batch deleted while its step's agent takes no cancel, and the server
// killed as the delete is answered: the server started again cancels the
// step there, before the agent gets any other step.
TEST_F(SystemRunWithHastyWatch, ADeletedBatchsCancelOutlivesAServerKill)
{
    NeoID batchID = 0, standInID = 0;
    ASSERT_NO_FATAL_FAILURE(
        StartOnStandIn("deleted", "refuse cancels", "cancels refused", &batchID, &standInID));
    // The server pings the agent of a step once it has taken the step.
    ASSERT_FALSE(m_standIn.WaitForLine("ping", kRunWait).empty());
    ASSERT_EQ(m_client.Delete(batchID), kStatusDone);
    ASSERT_NO_FATAL_FAILURE(KillServerAndStartAgain(true));
    NeoID nextID = StoreOneStep("next", "next", standInID);
    ASSERT_NE(nextID, 0);
    ASSERT_EQ(m_client.SetStatus(nextID, kBatchExecuting), kStatusDone);
    const std::string cancel = "cancel " + std::to_string(kStandInHandle);
    std::string first;
    while (first != cancel && first.rfind("execute", 0) != 0) {
        first = m_standIn.WaitForLine("", kRunWait);
        ASSERT_FALSE(first.empty()) << "the server printed:\n" << m_server.Printed();
    }
    EXPECT_EQ(first, cancel);
}

// A server killed while its agent takes a step (the agent has started it,
// its handle never reached the server's disk) and started again: before it
// hands that agent anything, it has the agent cancel every step it gave it,
// so the step taken then never runs beside the next run's copy.
TEST_F(SystemRunWithHastyWatch, AStepTakenAsTheServerDiedIsCancelledBeforeTheNextStep)
{
    NeoID batchID = 0, standInID = 0;
    ASSERT_NO_FATAL_FAILURE(
        StartOnStandIn("in flight", "hold executes", "executes held", &batchID, &standInID));
    ASSERT_NO_FATAL_FAILURE(KillServerAndStartAgain(false));
    m_standIn.Send("answer executes");
    ASSERT_EQ(m_client.SetStatus(batchID, kBatchExecuting), kStatusDone);
    // What the agent is asked from the restart on, up to the next step.
    std::string said;
    bool cancelled = false;
    for (std::string line; line != "execute taken";) {
        line = m_standIn.WaitForLine("", kRunWait);
        ASSERT_FALSE(line.empty()) << "the agent was asked:\n"
                                   << said << "the server printed:\n"
                                   << m_server.Printed();
        said += line + "\n";
        cancelled |= line.rfind("cancel steps of ", 0) == 0;
    }
    EXPECT_TRUE(cancelled) << "the agent was asked:\n" << said;
}

// A single-instance step started again, which replaces its running
// instance, while the agent of that one takes no cancel: the cancel is kept
// with the stored instance, outlives a server kill, and the server started
// again sends it.
TEST_F(SystemRunWithHastyWatch, AReplacedStepsCancelOutlivesAServerKill)
{
    long status = -1;
    NeoID standInID = m_client.StoreAgent(m_standInName, &status);
    ASSERT_NE(standInID, 0) << status;
    // "replaced" runs on the stand-in; "replacing", on this computer's agent,
    // starts it again once it has ended.
    BatchPlan plan = {"replaced",
                      {{"replaced", "sleep 1000 exit 7", ProgramBesideMe("agent_child.exe")},
                       {"replacing", "exit 0", ProgramBesideMe("agent_child.exe")}},
                      {{"start -> replaced", -1, 0, -1, 0},
                       {"start -> replacing", -1, 1, -1, 0},
                       {"replacing -> replaced", 1, 0, kEqualTo, 0}}};
    NeoID batchID = m_client.StoreBatch(plan, standInID, &status);
    ASSERT_EQ(status, kStatusDone);
    CPAgent local;
    local.setID(m_agentID);
    ASSERT_EQ(m_client.StoreEdited(kClassBatch, batchID, [&](CNeoDatabase* image) {
        CNeoFoundObjects steps;
        FindChildren(image, kClassProcessBase, batchID, TRUE, &steps);
        for (int i = 0; i < steps.GetSize(); ++i) {
            CPProcessBase* step = steps.at<CPProcessBase>(i);
            if (step->GetName() == "replaced") {
                step->SetInstanceMode(kSingleInstance);
                step->SetReplaceFlag(1);
            } else {
                step->GetAllowedAgents().RemoveAll();
                step->GetAllowedAgents().Append(&local);
            }
            step->setDirty(kNeoChanged);
        }
    }), kStatusDone);
    ASSERT_TRUE(m_standIn.Start("ready"));
    m_standIn.Send("refuse cancels");
    ASSERT_FALSE(m_standIn.WaitForLine("cancels refused", kRunWait).empty());
    ASSERT_EQ(m_client.SetStatus(batchID, kBatchExecuting), kStatusDone);
    const std::string handle = std::to_string(kStandInHandle);
    ASSERT_FALSE(m_standIn.WaitForLine("cancel refused " + handle, kRunWait).empty())
        << "the server printed:\n" << m_server.Printed();
    ASSERT_NO_FATAL_FAILURE(KillServerAndStartAgain(true));
    EXPECT_FALSE(m_standIn.WaitForLine("cancel " + handle, kRunWait).empty())
        << "the server printed:\n" << m_server.Printed();
}

// A step taken by an agent that refuses cancels, its server killed and
// started again: the next run starts, and its step waits while the first
// one's cancel is refused; a result of the first that arrives meanwhile
// completes the first run's item and touches the next run's nothing; once
// the agent takes the cancel, it gets the next run's step.
TEST_F(SystemRunWithHastyWatch, AResultOfARunTheServersEndInterruptedCompletesThatRunsItemOnly)
{
    const std::string handle = std::to_string(kStandInHandle);
    long status = -1;
    NeoID agentID = m_client.StoreAgent(m_standInName, &status);
    ASSERT_NE(agentID, 0) << status;
    BatchPlan plan = {"interrupted",
                      {{"taken", "sleep 1000 exit 7", ProgramBesideMe("agent_child.exe")}},
                      {{"start -> taken", -1, 0, -1, 0}}};
    NeoID batchID = m_client.StoreBatch(plan, agentID, &status);
    ASSERT_EQ(status, kStatusDone);
    ASSERT_TRUE(m_standIn.Start("ready"));
    m_standIn.Send("refuse cancels");
    ASSERT_FALSE(m_standIn.WaitForLine("cancels refused", kRunWait).empty());
    ASSERT_EQ(m_client.SetStatus(batchID, kBatchExecuting), kStatusDone);
    ASSERT_FALSE(m_standIn.WaitForLine("execute taken", kRunWait).empty());
    Sleep(kHandOverStored);
    ASSERT_NO_FATAL_FAILURE(KillServerAndStartAgain(false));
    ASSERT_EQ(m_client.SetStatus(batchID, kBatchExecuting), kStatusDone);
    ASSERT_FALSE(m_server.WaitForLine("Queued process taken", kRunWait).empty());
    ASSERT_FALSE(m_standIn.WaitForLine("cancel refused " + handle, kRunWait).empty())
        << "the server printed:\n" << m_server.Printed();
    m_standIn.Send("return 3");
    EXPECT_EQ(m_standIn.WaitForLine("returned", kRunWait), "returned 0");
    std::vector<LoggedRun> runs = m_client.AllRunLogs(batchID);
    ASSERT_EQ(runs.size(), 2u);
    ASSERT_EQ(runs[0].items.size(), 1u);
    const LoggedItem& first = runs[0].items[0].second;
    EXPECT_TRUE(first.ended);
    EXPECT_TRUE(first.result);
    EXPECT_EQ(first.exitCode, 3ul);
    for (const auto& next : runs[1].items)
        EXPECT_FALSE(next.second.ended || next.second.result);
    m_standIn.Send("take cancels");
    std::string asked;
    while (asked != "cancel " + handle && asked != "execute taken") {
        asked = m_standIn.WaitForLine("", kRunWait);
        ASSERT_FALSE(asked.empty()) << "the server printed:\n" << m_server.Printed();
    }
    EXPECT_EQ(asked, "cancel " + handle);
    EXPECT_FALSE(m_standIn.WaitForLine("execute taken", kRunWait).empty());
}

// The server killed seconds into a step of an agent that refuses cancels,
// and started again: the step's item ends when the killed server last ran,
// not when the step started; once the agent takes the cancel, when it did.
TEST_F(SystemRunWithHastyWatch, AnItemTheServersEndInterruptedEndsWhenItsStepIsKnownToHaveRun)
{
    const std::string handle = std::to_string(kStandInHandle);
    const double kSecond = 1.0 / (24 * 60 * 60);
    auto now = [] { return COleDateTime(time(NULL)).m_dt; };
    // The item of the batch's one run: its start and what it says.
    auto item = [&](NeoID batchID) {
        std::vector<LoggedRun> runs = m_client.AllRunLogs(batchID);
        EXPECT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs.empty() ? 0 : runs[0].items.size(), 1u);
        return runs.empty() || runs[0].items.empty() ? std::pair<double, LoggedItem>()
                                                       : runs[0].items[0];
    };
    NeoID batchID = 0, agentID = 0;
    ASSERT_NO_FATAL_FAILURE(
        StartOnStandIn("interrupted", "refuse cancels", "cancels refused", &batchID, &agentID));
    const double started = item(batchID).first;
    Sleep(6000);
    const double killed = now();
    ASSERT_NO_FATAL_FAILURE(KillServerAndStartAgain(false));
    ASSERT_FALSE(m_standIn.WaitForLine("cancel refused " + handle, kRunWait).empty())
        << "the server printed:\n" << m_server.Printed();
    std::pair<double, LoggedItem> interrupted = item(batchID);
    EXPECT_EQ(interrupted.first, started);
    EXPECT_EQ(interrupted.second.message, "The Vantorel server ended while the step ran.");
    EXPECT_FALSE(interrupted.second.result);
    // Seconds from the kill to the item's end.
    auto afterKill = [&] { return (interrupted.second.end - killed) / kSecond; };
    EXPECT_GE(afterKill(), -3.5) << "it ran until the server's end";
    EXPECT_LE(afterKill(), 1.5);

    Sleep(2000);
    const double taking = now();
    m_standIn.Send("take cancels");
    ASSERT_FALSE(m_standIn.WaitForLine("cancel " + handle, kRunWait).empty())
        << "the server printed:\n" << m_server.Printed();
    for (DWORD start = GetTickCount();
         (interrupted = item(batchID)).second.end < taking - kSecond / 2 && GetTickCount() - start < kRunWait;
         Sleep(200)) {
    }
    EXPECT_GE(afterKill(), (taking - killed) / kSecond - 0.5) << "it ran until its agent took the cancel";
    EXPECT_LE(interrupted.second.end, now() + kSecond);
    EXPECT_FALSE(interrupted.second.result);
}

// An agent that answers its load but refuses each step it is offered (it
// cannot call this server back) is offered the step again and again, each
// offer without a new object ID.
TEST_F(SystemRunWithHastyWatch, OffersAnAgentRefusesTakeNoNewObjectIDs)
{
    const std::string name = m_standInName + "r";
    PipedProgram refusing{ProgramBesideMe("standin_agent.exe"),
                          "\\pipe\\" + name + " 0 " + std::to_string(kAgentCannotCallBack) + " 1"};
    long status = -1;
    NeoID agentID = m_client.StoreAgent(name, &status);
    ASSERT_NE(agentID, 0) << status;
    NeoID batchID = StoreOneStep("refused", "refused", agentID);
    ASSERT_NE(batchID, 0);
    ASSERT_TRUE(refusing.Start("ready"));
    ASSERT_EQ(m_client.SetStatus(batchID, kBatchExecuting), kStatusDone);
    ASSERT_FALSE(refusing.WaitForLine("execute refused", kRunWait).empty());
    const NeoID before = m_client.NewID();
    ASSERT_NE(before, 0);
    for (int offer = 0; offer < 3; ++offer)
        ASSERT_FALSE(refusing.WaitForLine("execute refused", kRunWait).empty()) << "offered again";
    EXPECT_EQ(m_client.NewID(), before + 1);
    ASSERT_EQ(m_client.SetStatus(batchID, kBatchStopping), kStatusDone);
}

// An agent object whose name the agent's announcements do not bear: its step
// lost to its silence, the agent killed and started again, the next step it
// takes runs to its end (a cancel of the lost step reaches only the agent
// that took it).
TEST_F(SystemRunWithHastyWatch, ALostStepsCancelLeavesTheNextAgentsStepsAlone)
{
    long status = -1;
    NeoID agentID = m_client.StoreAgent("otherhost", &status);
    ASSERT_NE(agentID, 0) << status;
    NeoID lostBatch = 0;
    ASSERT_NO_FATAL_FAILURE(StartSleeper("lost", "lost to the silence", 60000, &lostBatch, agentID));
    m_agent.Freeze();
    ASSERT_TRUE(m_client.WaitForRunEnd(lostBatch, 1, kBatchIdle, kRunWait))
        << "the server printed:\n" << m_server.Printed();
    m_agent.Kill();
    ASSERT_TRUE(m_agent.Start());
    NeoID nextBatch = 0;
    ASSERT_NO_FATAL_FAILURE(StartSleeper("next", "taken next", 4000, &nextBatch, agentID));
    ASSERT_TRUE(m_client.WaitForRunEnd(nextBatch, 1, kBatchIdle, kRunWait))
        << "the server printed:\n" << m_server.Printed() << "\nthe agent printed:\n"
        << m_agent.Printed();
    EXPECT_EQ(LoggedSteps(nextBatch), "taken next 7;");
}

// A step that runs longer than the silence bound ends with its exit code
// while its agent answers; the agent killed and not started again, the step
// ends after the bound, naming the agent and showing no exit code, and the
// run ends.
TEST_F(SystemRunWithHastyWatch, AStepOutlivesTheSilenceBoundOnlyWhileItsAgentAnswers)
{
    struct Case {
        const char* name;
        DWORD stepMs;
        bool killed;
    } cases[] = {
        {"answering agent", 8000, false},
        {"killed agent", 20000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NeoID batchID = 0;
        ASSERT_NO_FATAL_FAILURE(StartSleeper(c.name, c.name, c.stepMs, &batchID));
        if (c.killed)
            m_agent.Kill();
        ASSERT_TRUE(m_client.WaitForRunEnd(batchID, 1, kBatchIdle, kRunWait))
            << "the server printed:\n" << m_server.Printed();
        std::vector<LoggedItem> items = m_client.LastRunLog(batchID);
        ASSERT_EQ(items.size(), 1u);
        EXPECT_TRUE(items[0].ended);
        EXPECT_EQ(items[0].result, !c.killed);
        if (c.killed)
            EXPECT_EQ(items[0].message, "The Vantorel agent on " + ComputerName() +
                                            " stopped answering while the step ran.");
        else
            EXPECT_EQ(items[0].exitCode, 7ul);
    }
}

// A step that its agent no longer holds, cancelled there by another than
// this server (as an earlier process of the server's machine would), ends
// its run saying so, with nothing left to cancel.
TEST_F(SystemRunWithHastyWatch, AStepCancelledAtItsAgentFromElsewhereEndsItsRunSayingSo)
{
    NeoID batchID = 0;
    ASSERT_NO_FATAL_FAILURE(StartSleeper("cancelled elsewhere", "cancelled elsewhere", 60000,
                                         &batchID));
    handle_t agent = BindLocalPipe(AGENT_PIPE_ENDPOINT);
    ASSERT_TRUE(agent != NULL);
    const std::string server = "\\\\" + ComputerName();
    LONG status = -1;
    EXPECT_EQ(Guarded([&] { AgentCancelServerSteps(agent, server.c_str(), &status); }), 0u);
    RpcBindingFree(&agent);
    EXPECT_EQ(status, 0);
    ExpectTheStepEndedWithoutResult(batchID, "The Vantorel agent on " + ComputerName() +
                                                 " no longer holds the step and returned no "
                                                 "result for it.");
}

// A step whose agent stops answering and that ends meanwhile: the server
// ends it as lost after the silence bound, and once the agent answers again,
// the step's result completes its item (its exit code, and that the run did
// not follow it).
TEST_F(SystemRunWithHastyWatch, AResultThatComesAfterItsStepWasLostCompletesItsItem)
{
    const long held = (long)GetCurrentProcessId() * 10 + 2;
    NeoID batchID = 0;
    ASSERT_NO_FATAL_FAILURE(StartChild("lost, then ended", "ends while lost",
                                       "hold " + std::to_string(held) + " sleep 3000 exit 7",
                                       &batchID));
    // Its process runs before the agent is frozen.
    for (DWORD start = GetTickCount(); !MutexHeld(held) && GetTickCount() - start < kRunWait;
         Sleep(20)) {
    }
    m_agent.Freeze();
    ASSERT_TRUE(m_client.WaitForRunEnd(batchID, 1, kBatchIdle, kRunWait))
        << "the server printed:\n" << m_server.Printed();
    m_agent.Thaw();
    std::string printed;
    for (std::string line; line.rfind("Returning completed process", 0) != 0;) {
        line = m_agent.WaitForLine("", kRunWait);
        ASSERT_FALSE(line.empty()) << "the agent printed:\n" << printed << "the server printed:\n"
                                   << m_server.Printed();
        printed += line + "\n";
    }
    std::vector<LoggedItem> items = m_client.LastRunLog(batchID);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_TRUE(items[0].ended && items[0].result);
    EXPECT_EQ(items[0].exitCode, 7ul);
    const std::string note = "\r\nThe run ended before the step's result was collected.";
    EXPECT_TRUE(items[0].message.size() > note.size() &&
                items[0].message.compare(items[0].message.size() - note.size(), note.size(),
                                         note) == 0)
        << items[0].message;
}

// A step that waits for its agent counts one dispatch, the one that hands
// it over: the run log's item says 1 however long it waited.
class SystemRunAgentLater : public SystemRun {
protected:
    bool StartsAgent() const override { return false; }
};

TEST_F(SystemRunAgentLater, AStepThatWaitsForItsAgentCountsOneDispatch)
{
    long status = -1;
    BatchPlan plan = {"waits", {{"waits", "exit 7", ProgramBesideMe("agent_child.exe")}},
                      {{"start -> waits", -1, 0, -1, 0}}};
    NeoID batchID = m_client.StoreBatch(plan, m_agentID, &status);
    ASSERT_EQ(status, kStatusDone);
    ASSERT_EQ(m_client.SetStatus(batchID, kBatchExecuting), kStatusDone);
    ASSERT_FALSE(m_server.WaitForLine("Queued process waits", kRunWait).empty());
    ASSERT_TRUE(m_agent.Start());  // it listens five seconds later
    ASSERT_TRUE(m_client.WaitForRunEnd(batchID, 1, kBatchIdle, kRunWait))
        << "the server printed:\n" << m_server.Printed();
    std::vector<LoggedItem> items = m_client.LastRunLog(batchID);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].exitCode, 7ul);
    EXPECT_EQ(items[0].dispatches, 1);
}

// An agent started while another one serves the agent's pipe (one still
// ending, or a second program) waits: once that one has ended, it serves
// the pipe and takes steps.
TEST_F(SystemRun, AnAgentStartedBesideAnotherServesOnceThatOneHasEnded)
{
    ASSERT_FALSE(m_agent.WaitForLine("Named pipe RPC channel open", kRunWait).empty());
    PipedProgram second(ProgramBesideMe("zqagent.exe"), "-debug");
    ASSERT_TRUE(second.Start());
    ASSERT_FALSE(second.WaitForLine("Another Vantorel agent serves", kRunWait).empty())
        << second.Printed();
    m_agent.Kill();
    long status = -1;
    BatchPlan plan = {"second agent",
                      {{"taken by the second", "exit 7", ProgramBesideMe("agent_child.exe")}},
                      {{"start -> taken by the second", -1, 0, -1, 0}}};
    NeoID batchID = m_client.StoreBatch(plan, m_agentID, &status);
    ASSERT_EQ(status, kStatusDone);
    ASSERT_EQ(m_client.SetStatus(batchID, kBatchExecuting), kStatusDone);
    ASSERT_TRUE(m_client.WaitForRunEnd(batchID, 1, kBatchIdle, kRunWait))
        << "the server printed:\n" << m_server.Printed() << "\nthe agent printed:\n"
        << second.Printed();
    EXPECT_EQ(LoggedSteps(batchID), "taken by the second 7;");
    second.Kill();
}

// Run-as passwords: a client reads none back, the database file holds none,
// the steps still log on, and a batch whose password an older server stored
// in plain text still runs, with the password protected from the next start
// on and gone from the file.
TEST_F(SystemRun, RunAsPasswordsStayWithTheServerAndTheAgent)
{
    const std::string kTyped = "Typed-Pw-4711";
    const std::string kOld = "Older-Pw-0815";
    BatchPlan plan = {"run as", {{"as user", "exit 0", ProgramBesideMe("agent_child.exe")}},
                      {{"start -> as user", -1, 0, -1, 0}}};
    char user[256] = "";
    DWORD length = sizeof user;
    ASSERT_TRUE(GetUserNameA(user, &length));
    plan.account = user;  // an account the agent finds
    plan.password = kTyped;
    // The step ran logged on: its item carries no logon failure.
    auto loggedOn = [&](NeoID batchID) {
        std::string messages;
        for (const LoggedItem& item : m_client.LastRunLog(batchID))
            messages += item.message;
        EXPECT_EQ(messages.find("failed"), std::string::npos) << messages;
        EXPECT_EQ(LoggedSteps(batchID), "as user 0;");
    };
    NeoID batchID = Run(plan);
    loggedOn(batchID);
    auto holds = [](const std::string& bytes, const std::string& password) {
        return bytes.find(password) != std::string::npos;
    };
    std::string image = m_client.ReadBatchImage(batchID);
    ASSERT_FALSE(image.empty());
    EXPECT_FALSE(holds(image, kTyped));
    // Saved back untouched, the batch keeps its password.
    EXPECT_EQ(m_client.StoreImageBytes(image), kStatusDone);
    m_client.Disconnect();
    m_server.Kill();
    EXPECT_FALSE(holds(ReadWholeFile(m_server.DatabaseFile()), kTyped));

    // As an older server left it: the batch's and the step's in plain text.
    {
        CNeoLock lock;
        std::unique_ptr<CNeoDatabase> database = m_server.OpenDatabase();
        CFocusDatabases focus(database.get(), database.get());
        CNeoFoundObjects found;
        CNeoRef<CPPersistBase> batch(
            CPPersistBase::FindByID(database.get(), kClassBatch, batchID));
        ASSERT_TRUE(batch);
        FindChildren(database.get(), kClassProcessBase, batchID, TRUE, &found);
        found.Add(batch.get());
        batch->refer();
        for (int i = 0; i < found.GetSize(); ++i) {
            CPPersistBase* object = found.at<CPPersistBase>(i);
            if (object->GetRunInstance() == 0) {
                object->SetPassword(kOld.c_str());
                object->setDirty(kNeoChanged);
            }
        }
        database->commit();
        database->close();
    }
    ASSERT_TRUE(holds(ReadWholeFile(m_server.DatabaseFile()), kOld));
    ASSERT_TRUE(m_server.StartDebug());
    ASSERT_TRUE(m_client.Connect(kStartWait));
    ASSERT_EQ(m_client.SetStatus(batchID, kBatchExecuting), kStatusDone);
    ASSERT_TRUE(m_client.WaitForRunEnd(batchID, 2, kBatchIdle, kRunWait));
    loggedOn(batchID);
    image = m_client.ReadBatchImage(batchID);
    EXPECT_FALSE(holds(image, kOld));
    EXPECT_EQ(m_client.StoreImageBytes(image), kStatusDone);
    std::string serverOutput, agentOutput;
    StopBoth(serverOutput, agentOutput);
    EXPECT_FALSE(holds(ReadWholeFile(m_server.DatabaseFile()), kOld));
    // Stored again, the batch's and the step's are protected.
    CNeoLock lock;
    std::unique_ptr<CNeoDatabase> database = m_server.OpenDatabase();
    CFocusDatabases focus(database.get(), database.get());
    CNeoFoundObjects found;
    FindChildren(database.get(), kClassPersistBase, batchID, TRUE, &found);
    found.Add(CPPersistBase::FindByID(database.get(), kClassBatch, batchID));
    for (int i = 0; i < found.GetSize(); ++i) {
        CPPersistBase* object = found.at<CPPersistBase>(i);
        if (object->GetRunInstance() != 0 || !object->HasPassword())
            continue;
        SCOPED_TRACE(std::string(object->GetName()));
        EXPECT_EQ('\x01', object->GetPassword()[0]);
        EXPECT_EQ(std::string(object->GetPassword()).find(kOld), std::string::npos);
    }
    database->close();
}

// A withheld password stands only for its own account. A client's copy of a
// step under the step's account (as the console copies a template into a
// batch) takes the step's stored password; a copy that puts another account
// beside it is refused, and nothing of it is stored.
TEST_F(SystemRun, AWithheldPasswordIsUsedOnlyForItsOwnAccount)
{
    char user[256] = "";
    DWORD length = sizeof user;
    ASSERT_TRUE(GetUserNameA(user, &length));
    BatchPlan plan = {"owner", {{"as user", "exit 0"}}, {{"start -> as user", -1, 0, -1, 0}}};
    plan.account = user;
    plan.password = "Owner-Pw-2718";
    long status = -1;
    NeoID batchID = m_client.StoreBatch(plan, m_agentID, &status);
    ASSERT_EQ(status, kStatusDone);
    std::string capitals = user;
    CharUpperA(&capitals[0]);
    struct Case {
        const char* copy;
        std::string account;
        long status;
    } cases[] = {
        {"same account", user, kStatusDone},
        {"same account in capitals", capitals, kStatusDone},
        {"another user", "intruder", ERROR_ACCESS_DENIED},
        {"the user in another domain", std::string("ELSEWHERE\\") + user, ERROR_ACCESS_DENIED},
    };
    // The step's copy, filed apart under the case's name and account.
    auto storeCopy = [&](const Case& c) {
        return m_client.StoreEdited(kClassBatch, batchID, [&](CNeoDatabase* image) {
            CNeoFoundObjects steps;
            FindChildren(image, kClassProcessExe, batchID, TRUE, &steps);
            ASSERT_EQ(steps.GetSize(), 1);
            CNeoRef<CPPersistBase> copy(
                static_cast<CPPersistBase*>(steps.at<CPPersistBase>(0)->clone()));
            ASSERT_TRUE(copy->HasPassword());
            copy->setID(m_client.NewID());
            copy->SetParentID(0);
            copy->SetName(c.copy);
            copy->SetAccount(c.account.c_str());
            image->addObject(copy.get(), TRUE, NULL);
        });
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.copy);
        EXPECT_EQ(storeCopy(c), c.status);
    }
    // Each store answered 0 once on disk.
    m_client.Disconnect();
    m_server.Kill();
    CNeoLock lock;
    std::unique_ptr<CNeoDatabase> database = m_server.OpenDatabase();
    CFocusDatabases focus(database.get(), database.get());
    CNeoFoundObjects steps;
    FindChildren(database.get(), kClassProcessExe, batchID, TRUE, &steps);
    ASSERT_EQ(steps.GetSize(), 1);
    const CString stored = steps.at<CPPersistBase>(0)->GetPassword();
    EXPECT_EQ(stored[0], '\x01');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.copy);
        CNeoStringSelect byName(kTagName, c.copy);
        CNeoRef<CPPersistBase> copy(
            static_cast<CPPersistBase*>(database->findObject(kClassProcessExe, &byName)));
        if (c.status != kStatusDone) {
            EXPECT_FALSE(copy);
            continue;
        }
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->GetPassword(), stored);
    }
    database->close();
}

}  // namespace
