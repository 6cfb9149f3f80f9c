// A batch's runs from trigger to end: phases, statuses, notifications, run
// logs, logon, stop, pause and restart.
#include "engine_fixture.h"

#include <oscalls/oscalls.h>
#include <server/passwords.h>

#include <set>

namespace {
typedef std::vector<Notification> Notes;

Notification Phase(long phase)
{
    return {kNotifyPhaseChanged, phase};
}
Notification Status(long status)
{
    return {kNotifyStatusChanged, status};
}

// Logon answers of the test: success with a token of its own, or failure;
// every logon and every closed token is recorded.
class FakeLogon : public Win32LogonCalls {
public:
    explicit FakeLogon(bool succeeds) : m_succeeds(succeeds) {}
    virtual BOOL LogonUser(const char* user, const char* domain, const char* password, DWORD,
                           DWORD, HANDLE* token)
    {
        logons.push_back(std::string(domain) + "|" + user);
        passwords.push_back(password);
        if (!m_succeeds)
            return FALSE;
        *token = CreateEventA(NULL, FALSE, FALSE, NULL);
        tokens.push_back(*token);
        return TRUE;
    }
    virtual BOOL CloseToken(HANDLE handle)
    {
        closed.push_back(handle);
        return ::CloseHandle(handle);
    }
    std::vector<std::string> logons, passwords;
    std::vector<HANDLE> tokens, closed;

private:
    bool m_succeeds;
    ScopedStandIn<LogonCalls> m_installed{*this};
};
}  // namespace

TEST_F(EngineTest, ScheduledRunPassesItsPhasesAndLeavesItsLog)
{
    NeoID batch = AddBatch("morning load", kBatchQueued);
    NeoID trigger = AddScheduleTrigger(batch, 10, 15);
    NeoID step = AddStep(batch, "load");
    AddLink(batch, trigger, step, {});

    SetTime(2026, 3, 10, 10, 14, 30);
    Tick();
    EXPECT_EQ(TakeNotifications(), Notes({Phase(kPhaseArmed)}));
    Tick(3);
    EXPECT_EQ(Batch(batch)->GetPhase(), kPhaseArmed);
    EXPECT_TRUE(TakeNotifications().empty());

    SetTime(2026, 3, 10, 10, 15, 5);
    Tick();
    EXPECT_EQ(TakeNotifications(), Notes({Status(kBatchExecuting), Phase(kPhaseStarting)}));
    EXPECT_EQ(Batch(batch)->GetRunNumber(), 1);
    Tick();
    EXPECT_EQ(TakeNotifications(), Notes({Phase(kPhaseMonitoring)}));
    DispatchQueued();
    ASSERT_EQ(m_agents.held.size(), 1u);
    Tick(2);
    EXPECT_TRUE(TakeNotifications().empty());

    SetTime(2026, 3, 10, 10, 15, 40);
    Finish(m_agents.HeldIDs()[0], 0);
    Tick(4);
    EXPECT_EQ(TakeNotifications(),
              Notes({Phase(kPhaseFinished), Phase(kPhaseClosing), Phase(kPhaseEnding),
                     Phase(kPhaseLogon), Status(kBatchQueued)}));
    EXPECT_EQ(Batch(batch)->GetStatus(), kBatchQueued);
    EXPECT_EQ(StoredInstances(batch), 0);

    CNeoFoundObjects found;
    std::vector<CPBatchLog*> logs = RunLogs(batch, found);
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0]->GetRunNumber(), 1);
    EXPECT_EQ(logs[0]->GetStartTime(), COleDateTime(2026, 3, 10, 10, 15, 5));
    EXPECT_EQ(logs[0]->GetEndTime(), COleDateTime(2026, 3, 10, 10, 15, 40));
    std::vector<CPBatchLogItemBase*> triggers = LogItems(logs[0], kClassBatchLogItemTrigger, found);
    ASSERT_EQ(triggers.size(), 1u);
    EXPECT_EQ(static_cast<CPBatchLogItemTrigger*>(triggers[0])->GetTriggerType(), kTriggerLogSchedule);
    EXPECT_EQ(static_cast<CPBatchLogItemTrigger*>(triggers[0])->GetScheduleItemName(), "morning");
    EXPECT_EQ(triggers[0]->GetEndTime(), COleDateTime(2026, 3, 10, 10, 15, 40)) << "closed with its run";
    std::vector<CPBatchLogItemBase*> steps = LogItems(logs[0], kClassBatchLogItemProcess, found);
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0]->GetName(), "load");
    EXPECT_EQ(steps[0]->GetEndTime(), COleDateTime(2026, 3, 10, 10, 15, 40));
    EXPECT_EQ(steps[0]->GetCounter(), 1);

    // Armed again, and not fired a second time in the same minute.
    Tick(3);
    EXPECT_EQ(Batch(batch)->GetPhase(), kPhaseArmed);
    EXPECT_EQ(Batch(batch)->GetRunNumber(), 1);
}

TEST_F(EngineTest, BatchWithoutTriggerItemsMakesEmptyRunsAndKeepsTenLogs)
{
    NeoID batch = AddBatch("empty", kBatchQueued);
    Tick(2);
    EXPECT_EQ(TakeNotifications(), Notes({Phase(kPhaseArmed), Phase(kPhaseFinished)}));
    Tick(3);
    EXPECT_EQ(TakeNotifications(), Notes({Phase(kPhaseClosing), Phase(kPhaseEnding),
                                          Phase(kPhaseLogon), Status(kBatchQueued)}));
    Tick(5 * 10);
    EXPECT_EQ(Batch(batch)->GetRunNumber(), 11);
    CNeoFoundObjects found;
    std::vector<CPBatchLog*> logs = RunLogs(batch, found);
    ASSERT_EQ(logs.size(), 10u);
    EXPECT_EQ(logs.front()->GetRunNumber(), 2);
    EXPECT_EQ(logs.back()->GetRunNumber(), 11);
    for (CPBatchLog* log : logs) {
        EXPECT_NE(log->GetEndTime().m_dt, 0);
        EXPECT_TRUE(LogItems(log, kClassBatchLogItemBase, found).empty());
    }
}

TEST_F(EngineTest, StopAfterTheRunHasEndedKeepsThatRunsEndTime)
{
    NeoID batch = AddBatch("empty", kBatchQueued);
    Tick(5);  // one empty run from start to end
    CNeoFoundObjects found;
    std::vector<CPBatchLog*> logs = RunLogs(batch, found);
    ASSERT_EQ(logs.size(), 1u);
    COleDateTime ended = logs.back()->GetEndTime();
    ASSERT_NE(ended.m_dt, 0);
    SetTime(2026, 3, 10, 11, 0, 0);
    Batch(batch)->SetStatus(kBatchStopping);
    Tick();
    EXPECT_EQ(Batch(batch)->GetStatus(), kBatchIdle);
    CNeoFoundObjects again;
    EXPECT_EQ(RunLogs(batch, again).back()->GetEndTime(), ended);
}

// One run of the start steps of every trigger item: one run number, and a
// step that both items start runs once.
TEST_F(EngineTest, ConsoleStartRunsEveryTriggerItemOnceAndReturnsToTheSavedStatus)
{
    NeoID batch = AddBatch("on demand", kBatchIdle);
    NeoID schedule = AddScheduleTrigger(batch, 23, 59);
    NeoID watch = AddDirectoryTrigger(batch, "C:\\no such folder\\at all");
    AddLink(batch, schedule, AddStep(batch, "first"), {});
    AddLink(batch, watch, AddStep(batch, "second"), {});
    NeoID shared = AddStep(batch, "shared");
    AddLink(batch, schedule, shared, {});
    AddLink(batch, watch, shared, {});

    Tick(3);
    EXPECT_EQ(Batch(batch)->GetPhase(), kPhaseLogon);  // idle batches do not tick
    Batch(batch)->SetStatus(kBatchExecuting);
    Tick(3);
    EXPECT_EQ(Batch(batch)->GetRunNumber(), 1);
    DispatchQueued();
    EXPECT_EQ(m_agents.held.size(), 3u);
    FinishAll(0);
    Tick(4);
    EXPECT_EQ(Batch(batch)->GetStatus(), kBatchIdle);
    CNeoFoundObjects found;
    std::vector<CPBatchLog*> logs = RunLogs(batch, found);
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0]->GetRunNumber(), 1);
    EXPECT_TRUE(LogItems(logs[0], kClassBatchLogItemTrigger, found).empty());
    std::multiset<std::string> steps;
    for (CPBatchLogItemBase* item : LogItems(logs[0], kClassBatchLogItemProcess, found))
        steps.insert((LPCTSTR)item->GetName());
    EXPECT_EQ(steps, std::multiset<std::string>({"first", "second", "shared"}));
}

// A trigger item with two links to one step starts it once in a run,
// whether the item fires by itself or a console starts the batch.
TEST_F(EngineTest, ATriggerItemWithTwoLinksToAStepStartsItOnce)
{
    struct Case {
        const char* start;
        long status;
    } cases[] = {
        {"fired", kBatchQueued},
        {"started by a console", kBatchExecuting},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        NeoID batch = AddBatch(c.start, kBatchIdle);
        NeoID trigger = AddScheduleTrigger(batch, 9, 0);
        NeoID step = AddStep(batch, "Step One");
        AddLink(batch, trigger, step, {});
        AddLink(batch, trigger, step, {});
        Batch(batch)->SetStatus(c.status);
        Tick(3);
        ASSERT_EQ(Batch(batch)->GetRunNumber(), 1);
        DispatchQueued();
        EXPECT_EQ(m_agents.held.size(), 1u);
        FinishAll(0);
        Tick(5);
        CNeoFoundObjects found;
        std::vector<CPBatchLog*> logs = RunLogs(batch, found);
        ASSERT_EQ(logs.size(), 1u);
        EXPECT_EQ(LogItems(logs[0], kClassBatchLogItemProcess, found).size(), 1u);
    }
}

TEST_F(EngineTest, RunAsAccountLogsOnForEachRunAndClosesItsToken)
{
    NeoID batch = AddBatch("as user", kBatchQueued);
    Batch(batch)->SetAccount("OFFICE\\night");
    Batch(batch)->SetPassword("secret");
    {
        FakeLogon refused(false);
        Tick(3);
        EXPECT_EQ(TakeNotifications(), Notes({Phase(kPhaseClosing), Phase(kPhaseEnding),
                                              Phase(kPhaseLogon), Status(kBatchQueued)}));
        EXPECT_EQ(refused.logons[0], "OFFICE|night");
        // A batch that never ran gets no run log.
        CNeoFoundObjects found;
        EXPECT_TRUE(RunLogs(batch, found).empty());
    }
    FakeLogon accepted(true);
    Tick(5);
    ASSERT_EQ(accepted.tokens.size(), 1u);
    EXPECT_EQ(accepted.closed, accepted.tokens);
    EXPECT_EQ(Batch(batch)->GetLogonToken(), (HANDLE)NULL);
    Tick();
    EXPECT_EQ(accepted.tokens.size(), 2u);
    Batch(batch)->SetStatus(kBatchStopping);
    Tick();
    EXPECT_EQ(accepted.closed, accepted.tokens);
}

// Passwords stored protected, or plain from a database of before: the
// batch's logon and the agent get the plain text, the stored objects keep
// theirs, and the agent's copy that comes back changes none.
TEST_F(EngineTest, RunAsPasswordsReachOnlyTheLogonAndTheAgentInPlainText)
{
    for (bool isProtected : {true, false}) {
        SCOPED_TRACE(isProtected ? "protected" : "plain");
        NeoID batch = AddBatch(isProtected ? "protected" : "plain", kBatchQueued);
        NeoID step = AddStep(batch, "as user");
        AddLink(batch, AddScheduleTrigger(batch, 9, 0), step, {});
        Batch(batch)->SetAccount("OFFICE\\night");
        Batch(batch)->SetPassword("batch secret");
        Step(step)->SetAccount("OFFICE\\day");
        Step(step)->SetPassword("step secret");
        if (isProtected) {
            ProtectPasswords(Batch(batch).get());
            ProtectPasswords(Step(step).get());
            EXPECT_EQ(0u, std::string(Batch(batch)->GetPassword()).find(kProtectedPrefix));
        }
        const CString storedBatch = Batch(batch)->GetPassword();
        const CString storedStep = Step(step)->GetPassword();
        FakeLogon logon(true);
        SetTime(2026, 3, 10, 9, 0, 0);
        Tick(3);
        DispatchQueued();
        ASSERT_EQ(logon.passwords, std::vector<std::string>({"batch secret"}));
        ASSERT_EQ(m_agents.held.size(), 1u);
        CPProcessBase* sent = m_agents.held[0].step;
        EXPECT_STREQ((LPCTSTR)sent->GetPassword(), "step secret");
        EXPECT_STREQ((LPCTSTR)sent->GetAlternatePassword(), "batch secret");
        NeoID instance = m_agents.HeldIDs()[0];
        EXPECT_EQ(Step(instance)->GetAlternatePassword(), storedBatch);
        Finish(instance, 0);
        ASSERT_TRUE(Step(instance));
        EXPECT_EQ(Step(instance)->GetPassword(), storedStep);
        EXPECT_EQ(Step(instance)->GetAlternatePassword(), storedBatch);
        EXPECT_EQ(Batch(batch)->GetPassword(), storedBatch);
        Tick(4);
        Batch(batch)->SetStatus(kBatchStopping);
        Tick();
    }
}

// A client's copy of a step (a template copied into a batch) carries the
// marks of the step's passwords; the server gives the copy the stored
// passwords they stand for, and none for a step that is gone.
TEST_F(EngineTest, ACopyOfAWithheldPasswordTakesTheStoredOne)
{
    NeoID batch = AddBatch("copies", kBatchIdle);
    NeoID step = AddStep(batch, "template");
    Step(step)->SetPassword("step secret");
    ProtectPasswords(Step(step).get());
    const CString stored = Step(step)->GetPassword();
    for (bool sourceGone : {false, true}) {
        SCOPED_TRACE(sourceGone ? "source gone" : "source stored");
        CNeoRef<CPProcessBase> source = Step(step);
        CNeoRef<CPProcessBase> copy(static_cast<CPProcessBase*>(source->clone()));
        WithholdPasswords(copy.get());
        EXPECT_TRUE(copy->HasPassword());
        EXPECT_STREQ((LPCTSTR)copy->GetPassword(), "");
        if (sourceGone)
            db()->removeObject(source.get());
        ResolveWithheldPasswords(db(), copy.get());
        EXPECT_EQ(copy->GetPassword(), sourceGone ? CString() : stored);
        EXPECT_STREQ((LPCTSTR)RevealPassword(copy->GetPassword()),
                     sourceGone ? "" : "step secret");
    }
}

// A running batch: the agent holds "accepted"; "waiting" may run only on an
// agent that cannot be reached and waits in the step queue; "next" follows
// "accepted" when it ends with 0.
class StoppableRun : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        m_batch = AddBatch("stoppable", kBatchQueued);
        NeoID trigger = AddScheduleTrigger(m_batch, 9, 0);
        NeoID accepted = AddStep(m_batch, "accepted");
        NeoID waiting = AddStep(m_batch, "waiting");
        NeoID next = AddStep(m_batch, "next");
        NeoID offline = AddAgent("offline");
        m_agents.hosts["offline"].reachable = false;
        Step(waiting)->GetAllowedAgents().RemoveAll();
        Step(waiting)->GetAllowedAgents().Append(Find<CPPersistBase>(kClassAgent, offline).get());
        AddLink(m_batch, trigger, accepted, {});
        AddLink(m_batch, trigger, waiting, {});
        AddLink(m_batch, accepted, next, {{kEqualTo, 0, 0}});
        Tick(3);
        DispatchQueued();
        ASSERT_EQ(m_agents.held.size(), 1u);
        m_accepted = m_agents.HeldIDs()[0];
        TakeNotifications();
    }

    // "accepted" ends with 0, the agent takes "next", and the batch is
    // stopped at 9:30.
    void StopWhileNextRuns()
    {
        Finish(m_accepted, 0);
        Tick();
        DispatchQueued();
        ASSERT_EQ(m_agents.held.size(), 1u);
        TakeNotifications();
        SetTime(2026, 3, 10, 9, 30, 0);
        Batch(m_batch)->SetStatus(kBatchStopping);
        Tick();
    }

    NeoID m_batch = 0;
    NeoID m_accepted = 0;
};

TEST_F(StoppableRun, PauseFreezesTheRunUntilItContinues)
{
    Batch(m_batch)->SetStatus(kBatchPaused);
    Finish(m_accepted, 0);
    Tick(3);
    EXPECT_EQ(Batch(m_batch)->GetPhase(), kPhaseMonitoring);
    EXPECT_EQ(Step(m_accepted)->GetRunState(), kStepFinished);  // stored, not followed yet
    Batch(m_batch)->SetStatus(kBatchExecuting);
    Tick();
    EXPECT_FALSE(Step(m_accepted));
    DispatchQueued();
    EXPECT_EQ(m_agents.held.size(), 1u);
}

TEST_F(StoppableRun, StopCancelsTheRunsStepsAndEndsItsLog)
{
    ASSERT_NO_FATAL_FAILURE(StopWhileNextRuns());
    EXPECT_EQ(TakeNotifications(),
              Notes({Status(kBatchStopping), Phase(kPhaseLogon), Status(kBatchIdle)}));
    EXPECT_TRUE(m_agents.cancelled.empty());  // agents are called by the queue's worker
    DispatchQueued();
    EXPECT_EQ(m_agents.cancelled, std::vector<long>({m_agents.held[0].handle}));
    EXPECT_TRUE(gStepQueue.IsEmpty());  // the step no agent took
    EXPECT_EQ(Batch(m_batch)->GetRunningList().getCount(), 0);
    CNeoFoundObjects found;
    EXPECT_EQ(RunLogs(m_batch, found)[0]->GetEndTime(), COleDateTime(2026, 3, 10, 9, 30, 0));
}

// A stop ends the log item of each step it cancels, saying why: the agent
// kills the step and never returns it.
TEST_F(EngineTest, AStopEndsTheLogItemsOfTheStepsItCancels)
{
    struct Case {
        const char* name;
        std::function<void(CPBatch*)> stop;
        const char* message;
    } cases[] = {
        {"batch stopped", [](CPBatch* b) { b->SetStatus(kBatchStopping); b->RunTick(); },
         "The batch was stopped while the step ran."},
        {"server stopped", [](CPBatch* b) { b->ShutDownRun(); },
         "The Vantorel server was stopped while the step ran."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetTime(2026, 3, 10, 9, 0, 0);
        NeoID batch = AddBatch(c.name, kBatchQueued);
        NeoID trigger = AddScheduleTrigger(batch, 9, 0);
        AddLink(batch, trigger, AddStep(batch, "long"), {});
        Tick(3);
        DispatchQueued();
        ASSERT_EQ(m_agents.held.size(), 1u);
        SetTime(2026, 3, 10, 9, 30, 0);
        c.stop(Batch(batch).get());
        CNeoFoundObjects found;
        std::vector<CPBatchLogItemBase*> items =
            LogItems(RunLogs(batch, found).at(0), kClassBatchLogItemProcess, found);
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0]->GetEndTime(), COleDateTime(2026, 3, 10, 9, 30, 0));
        EXPECT_STREQ((LPCTSTR)items[0]->GetServerMessage(), c.message);
        CString row, exitCode;
        items[0]->GetRow(6, row, exitCode);
        EXPECT_EQ(exitCode, "(no exit code)");  // no result came
        DispatchQueued();  // sends the cancel
        EXPECT_EQ(m_agents.cancelled, std::vector<long>({m_agents.held[0].handle}));
        m_agents.cancelled.clear();
        m_agents.Result(m_agents.HeldIDs()[0], 0);  // the agent let it go
    }
}

// The agent still returns the cancelled step: its log item is completed
// and the instance is let go, nothing follows.
TEST_F(StoppableRun, LateResultOfACancelledStepCompletesItsLogItemAndStartsNothing)
{
    ASSERT_NO_FATAL_FAILURE(StopWhileNextRuns());
    NeoID late = m_agents.HeldIDs()[0];
    Finish(late, 3);
    EXPECT_FALSE(Step(late));
    CNeoFoundObjects found;
    std::vector<CPBatchLogItemBase*> items =
        LogItems(RunLogs(m_batch, found)[0], kClassBatchLogItemProcess, found);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1]->GetExitCode(), 3);
    Tick(3);
    EXPECT_TRUE(m_agents.held.empty());
    EXPECT_EQ(StoredInstances(m_batch), 1);  // the one that waited in the queue
}

// A run that the end of the server interrupted, also one whose stop was
// answered but not yet carried out: the restart ends it when the server
// ended. Its step may still run at its agent: it stays stored until the
// agent takes its cancel, a result that arrives meanwhile completes the
// first run's item and nothing else, and the cancel goes to the agent before
// the next run's step does.
TEST_F(EngineTest, RestartEndsTheInterruptedRunAndCancelsItsStepBeforeTheNextRun)
{
    struct Case {
        const char* name;
        long statusAtEnd;
        long statusAfter;  // once the restarted scheduler has ticked
    } cases[] = {
        {"executing", kBatchExecuting, kBatchQueued},
        {"stop answered", kBatchStopping, kBatchIdle},
    };
    bool& reachable = m_agents.hosts["alpha"].reachable;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetTime(2026, 3, 10, 9, 0, 0);
        reachable = true;
        m_agents.cancelled.clear();
        NeoID batch = AddBatch(c.name, kBatchQueued);
        NeoID trigger = AddScheduleTrigger(batch, 9, 0);
        AddLink(batch, trigger, AddStep(batch, "long"), {});
        Tick(3);
        DispatchQueued();
        NeoID interrupted = m_agents.held.back().step->getID();
        long handle = m_agents.held.back().handle;
        ASSERT_EQ(Batch(batch)->GetStatus(), kBatchExecuting);
        if (c.statusAtEnd == kBatchStopping)
            Batch(batch)->SetStatus(kBatchStopping);

        // The server ended at 9:03, forgetting what it held in memory, and
        // starts again at 9:05; its agent does not answer for now.
        gStepQueue.RemoveBatch(batch);
        SetTime(2026, 3, 10, 9, 5, 0);
        reachable = false;
        Batch(batch)->ResetAfterRestart(COleDateTime(2026, 3, 10, 9, 3, 0));
        EXPECT_EQ(Batch(batch)->GetPhase(), kPhaseLogon);
        CNeoFoundObjects found;
        EXPECT_EQ(RunLogs(batch, found)[0]->GetEndTime(), COleDateTime(2026, 3, 10, 9, 3, 0));
        std::vector<CPBatchLogItemBase*> items =
            LogItems(RunLogs(batch, found).at(0), kClassBatchLogItemProcess, found);
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0]->GetEndTime(), COleDateTime(2026, 3, 10, 9, 3, 0));
        EXPECT_STREQ((LPCTSTR)items[0]->GetServerMessage(),
                     "The Vantorel server ended while the step ran.");
        CString row, exitCode;
        items[0]->GetRow(6, row, exitCode);
        EXPECT_EQ(exitCode, "(no exit code)");
        EXPECT_EQ(Batch(batch)->GetRunningList().getCount(), 0);
        Tick();
        EXPECT_EQ(Batch(batch)->GetStatus(), c.statusAfter);
        DispatchQueued();
        EXPECT_TRUE(m_agents.cancelled.empty());
        EXPECT_TRUE(Step(interrupted));

        // A console starts the next run; its step waits for the agent.
        Batch(batch)->SetStatus(kBatchExecuting);
        Tick(4);
        DispatchQueued();
        EXPECT_EQ(Batch(batch)->GetRunNumber(), 2);
        // The first run's step ended at its agent meanwhile.
        Finish(interrupted, 5);
        EXPECT_FALSE(Step(interrupted));
        items = LogItems(RunLogs(batch, found).at(0), kClassBatchLogItemProcess, found);
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0]->GetExitCode(), 5);
        EXPECT_TRUE(LogItems(RunLogs(batch, found).at(1), kClassBatchLogItemProcess, found).empty());
        Tick();
        EXPECT_EQ(Batch(batch)->GetPhase(), kPhaseMonitoring);

        // The agent answers again: the cancel goes first.
        std::vector<long> cancelledBeforeTaken;
        m_agents.hosts["alpha"].whileTaking = [&] { cancelledBeforeTaken = m_agents.cancelled; };
        reachable = true;
        DispatchQueued();
        EXPECT_EQ(m_agents.held.back().step->GetName(), "long");
        EXPECT_NE(m_agents.held.back().handle, handle);
        EXPECT_EQ(cancelledBeforeTaken, std::vector<long>({handle}));
        Batch(batch)->SetStatus(kBatchStopping);
        Tick();
        DispatchQueued();
    }
}
