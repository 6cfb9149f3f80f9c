// Inside a run: links and their conditions, retries, single and concurrent
// instances, the choice of agent and the result queue.
#include "engine_fixture.h"
#include "wait_bound.h"

#include <server/agent_list.h>
#include <server/agent_watch.h>
#include <service/agent_announcement.h>

#include <algorithm>

namespace {
// Holds for every exit code the tests use.
const Condition kAny = {kNotEqualTo, 0x12345678, 0};
// An operator the server does not know.
const long kUnknownOperator = kNotBetween + 1;

// The agent watch's millisecond clock, which the tests move on.
DWORD gWatchTicks = 0;
DWORD WatchTicks()
{
    return gWatchTicks;
}

int CountDispatches(const StandInAgent& agents, const std::string& host = "alpha")
{
    int count = 0;
    for (const std::string& offered : agents.offeredTo)
        count += offered == host;
    return count;
}
}  // namespace

TEST_F(EngineTest, LinkConditionsCompareExitCodesUnsigned)
{
    struct Case {
        long op;
        unsigned long value, upper, exitCode;
        bool followed;
    } cases[] = {
        {kLessThan, 5, 0, 4, true},          {kLessThan, 5, 0, 5, false},
        {kGreaterThan, 5, 0, 6, true},       {kGreaterThan, 5, 0, 0xFFFFFFFF, true},
        {kGreaterThan, 0xFFFFFFFE, 0, 0xFFFFFFFF, true},
        {kEqualTo, 0xFFFFFFFF, 0, 0xFFFFFFFF, true}, {kEqualTo, 1, 0, 2, false},
        {kNotEqualTo, 0, 0, 0, false},       {kNotEqualTo, 0, 0, 0xFFFFFFFF, true},
        {kBetween, 1, 5, 1, true},           {kBetween, 1, 5, 5, true},
        {kBetween, 1, 5, 6, false},          {kBetween, 1, 5, 0xFFFFFFFF, false},
        {kNotBetween, 1, 5, 0, true},        {kNotBetween, 1, 5, 3, false},
        {kNotBetween, 1, 5, 0xFFFFFFFF, true}, {kUnknownOperator, 0, 0xFFFFFFFF, 3, false},
    };
    NeoID batch = AddBatch("links", kBatchIdle);
    NeoID a = AddStep(batch, "a"), b = AddStep(batch, "b");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "operator " << c.op << " value " << c.value
                                        << " exit code " << c.exitCode);
        CNeoRef<CPBatchLink> link(
            Find<CPBatchLink>(kClassBatchLink, AddLink(batch, a, b, {{c.op, c.value, c.upper}})));
        EXPECT_EQ(link->Evaluate(c.exitCode), c.followed);
        EXPECT_EQ(link->GetLastExitCode(), c.exitCode);
    }

    // With two conditions the last one that holds is remembered and logged.
    CNeoRef<CPBatchLink> link(Find<CPBatchLink>(
        kClassBatchLink, AddLink(batch, a, b, {{kLessThan, 1, 0}, {kGreaterThan, 10, 0}})));
    struct Logged {
        unsigned long exitCode;
        bool followed;
        long op;
    } logged[] = {{0, true, kLessThan}, {20, true, kGreaterThan}, {5, false, kGreaterThan}};
    for (const Logged& l : logged) {
        EXPECT_EQ(link->Evaluate(l.exitCode), l.followed);
        CNeoRef<CPBatchLogItemLink> item(static_cast<CPBatchLogItemLink*>(link->FillLogItem(NULL)));
        EXPECT_EQ(item->GetOperator(), l.op);
        EXPECT_EQ((unsigned long)item->GetExitCode(), l.exitCode);
    }
    EXPECT_EQ(link->GetTraversalCount(), 3);
}

TEST_F(EngineTest, LoopRunsUpToItsTraversalMaximumAndLogsTheRefusal)
{
    NeoID batch = AddBatch("loop", kBatchQueued);
    NeoID trigger = AddScheduleTrigger(batch, 9, 0);
    NeoID step = AddStep(batch, "again");
    AddLink(batch, trigger, step, {});
    AddLink(batch, step, step, {kAny}, 3);
    Tick(3);
    for (int round = 0; round < 10 && Batch(batch)->GetPhase() == kPhaseMonitoring; ++round) {
        DispatchQueued();
        FinishAll(0);
        Tick();
    }
    EXPECT_EQ(CountDispatches(m_agents), 4);
    EXPECT_EQ(Batch(batch)->GetPhase(), kPhaseFinished);
    CNeoFoundObjects found;
    std::vector<CPBatchLogItemBase*> links =
        LogItems(RunLogs(batch, found)[0], kClassBatchLogItemLink, found);
    ASSERT_EQ(links.size(), 4u);
    EXPECT_EQ(links[2]->GetServerMessage(), "");
    EXPECT_EQ(links[3]->GetServerMessage(), "too many rounds");
    EXPECT_EQ(links[3]->GetCount(), 4);
}

TEST_F(EngineTest, RetryRulesDispatchAgainBeforeTheLinksAreFollowed)
{
    struct Case {
        const char* name;
        Condition rule;
        long maximum;
        std::vector<unsigned long> exitCodes;  // of the successive dispatches
        int dispatches;
    } cases[] = {
        {"not 0, at most 2, always 1", {kNotEqualTo, 0, 0}, 2, {1, 1, 1}, 3},
        {"between 1 and 5, exit 7", {kBetween, 1, 5}, 3, {7}, 1},
        {"no retries", {kNotEqualTo, 0, 0}, 0, {1}, 1},
        {"equal 1 until it succeeds", {kEqualTo, 1, 0}, 5, {1, 1, 0}, 3},
        {"above any value: 0xFFFFFFFF", {kGreaterThan, 0x7FFFFFFF, 0}, 1, {0xFFFFFFFF, 0}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_agents.offeredTo.clear();
        NeoID batch = AddBatch(c.name, kBatchQueued);
        NeoID trigger = AddScheduleTrigger(batch, 9, 0);
        NeoID step = AddStep(batch, "flaky"), after = AddStep(batch, "after");
        Step(step)->SetRetryMaximum(c.maximum);
        Step(step)->SetRetryRule(c.rule.op, c.rule.value, c.rule.upper);
        AddLink(batch, trigger, step, {});
        AddLink(batch, step, after, {kAny});
        Tick(3);
        DispatchQueued();
        NeoID instance = m_agents.HeldIDs().at(0);
        for (size_t i = 0; i < c.exitCodes.size(); ++i) {
            if (i > 0)
                DispatchQueued();  // the retry went through the step queue
            Finish(instance, c.exitCodes[i]);
            Tick();
        }
        EXPECT_EQ(CountDispatches(m_agents), c.dispatches);
        EXPECT_FALSE(Step(instance));  // finished and let go
        DispatchQueued();
        ASSERT_EQ(m_agents.held.size(), 1u);
        EXPECT_EQ(m_agents.held[0].step->GetName(), "after");
        FinishAll(0);
        Tick(5);
        Batch(batch)->SetStatus(kBatchIdle);
        EXPECT_EQ(Step(step)->GetDispatchCount(), c.dispatches);
    }
}

// A run whose one step, retried once when it does not exit with 0, is held
// by the agent.
class RetriedStep : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        m_batch = AddBatch("retried", kBatchQueued);
        NeoID trigger = AddScheduleTrigger(m_batch, 9, 0);
        NeoID step = AddStep(m_batch, "flaky");
        Step(step)->SetRetryMaximum(1);
        Step(step)->SetRetryRule(kNotEqualTo, 0, 0);
        AddLink(m_batch, trigger, step, {});
        Tick(3);
        DispatchQueued();
        ASSERT_EQ(m_agents.held.size(), 1u);
        m_instance = m_agents.HeldIDs()[0];
    }

    NeoID m_batch = 0;
    NeoID m_instance = 0;
};

TEST_F(RetriedStep, RetryThatNoAgentTakesWaitsInTheStepQueue)
{
    NeoID batch = m_batch, instance = m_instance;
    m_agents.hosts["alpha"].refusal = kAgentStopping;
    Finish(instance, 1);
    Tick(5);
    EXPECT_TRUE(gStepQueue.Contains(Step(instance).get()));
    EXPECT_EQ(Step(instance)->GetRetryCount(), 1);
    EXPECT_EQ(Step(instance)->GetRunState(), kStepRunning);
    m_agents.hosts["alpha"].refusal = 0;
    DispatchQueued();
    ASSERT_EQ(m_agents.HeldIDs(), std::vector<NeoID>({instance}));
    Finish(instance, 0);
    Tick();
    EXPECT_EQ(Batch(batch)->GetPhase(), kPhaseFinished);
}

// A retried step goes out again as its sheet gives it: with its termination
// code and message, which its agent ends an attempt stopped at a limit with,
// and with nothing of the attempt before (its result, output and times).
TEST_F(EngineTest, EveryAttemptOfARetriedStepArrivesAsItsSheetGivesIt)
{
    NeoID batch = AddBatch("retried", kBatchQueued);
    NeoID trigger = AddScheduleTrigger(batch, 9, 0);
    NeoID step = AddStep(batch, "flaky");
    Step(step)->SetExitCode(7);
    Step(step)->SetServerMessage("terminated");
    Step(step)->SetRetryMaximum(2);
    Step(step)->SetRetryRule(kNotEqualTo, 0, 0);
    AddLink(batch, trigger, step, {});
    Tick(3);
    // What each attempt arrives with at the agent: "code 'message' 'output' times".
    std::vector<std::string> arrived;
    for (unsigned long exitCode : {5ul, 6ul, 0ul}) {
        DispatchQueued();
        ASSERT_EQ(m_agents.held.size(), 1u);
        CPProcessBase* taken = m_agents.held[0].step;
        arrived.push_back(std::to_string(taken->GetExitCode()) + " '" +
                          (LPCTSTR)taken->GetServerMessage() + "' '" +
                          (LPCTSTR)taken->GetStandardOutput() + "' " +
                          std::to_string(taken->GetCreationTime() + taken->GetUserTime()));
        // The agent's result of the attempt.
        taken->SetServerMessage(("exited " + std::to_string(exitCode)).c_str());
        taken->SetCreationTime(1000);
        taken->SetUserTime(20);
        ASSERT_EQ(m_agents.Finish(taken->getID(), exitCode, "printed"), kStatusDone);
        gAgentUpdates.Apply();
        Tick();
    }
    const std::vector<std::string> sheet(3, "7 'terminated' '' 0");
    EXPECT_EQ(arrived, sheet);
    EXPECT_EQ(Batch(batch)->GetPhase(), kPhaseFinished);
}

// Offers that the agent answers but does not take count no dispatch: the
// step's log item shows the one hand-over taken.
TEST_F(EngineTest, OnlyAHandOverTakenCountsADispatch)
{
    typedef StandInAgent::Host Host;
    struct Case {
        const char* name;
        std::function<void(Host&, bool)> refuse;
    } cases[] = {
        {"the agent is stopping", [](Host& h, bool on) { h.refusal = on ? kAgentStopping : 0; }},
        {"it cannot call back",
         [](Host& h, bool on) { h.refusal = on ? kAgentCannotCallBack : 0; }},
        {"a cancel owed to it does not arrive",
         [this](Host& h, bool on) {
             if (on)
                 gStepQueue.AddCancel({m_agentID, 99, 0});
             h.losesCancels = on;
         }},
    };
    AgentWatch::SetClock(WatchTicks);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NeoID batch = AddBatch(c.name, kBatchQueued);
        NeoID trigger = AddScheduleTrigger(batch, 9, 0);
        NeoID step = AddStep(batch, "refused");
        AddLink(batch, trigger, step, {});
        c.refuse(m_agents.hosts["alpha"], true);
        Tick(3);
        for (int pass = 0; pass < 3; ++pass) {
            DispatchQueued();
            gWatchTicks += kRefusalBackOff;
        }
        EXPECT_EQ(Step(step)->GetDispatchCount(), 0);
        c.refuse(m_agents.hosts["alpha"], false);
        DispatchQueued();
        ASSERT_EQ(m_agents.held.size(), 1u);
        FinishAll(7);
        Tick();
        EXPECT_EQ(Step(step)->GetDispatchCount(), 1);
        CNeoFoundObjects found;
        std::vector<CPBatchLogItemBase*> items =
            LogItems(RunLogs(batch, found).at(0), kClassBatchLogItemProcess, found);
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0]->GetCounter(), 1);
        EXPECT_EQ(items[0]->GetExitCode(), 7);
        Batch(batch)->SetStatus(kBatchIdle);
    }
    AgentWatch::SetClock(NULL);
}

// An agent that answers its load but does not take the step is offered it
// again after a back-off, at the pass's pace, not in every pass.
TEST_F(EngineTest, ARefusedOfferIsMadeAgainAfterABackOff)
{
    AgentWatch::SetClock(WatchTicks);
    const DWORD kPass = 250;
    const struct Pass {
        DWORD after;  // on the watch's clock, since the pass before
        bool refuses;
        const char* expected;  // "offered", "taken" or "-"
    } passes[] = {
        {0, true, "offered"},
        {kPass, true, "-"},
        {kRefusalBackOff - 2 * kPass, true, "-"},
        {kPass, true, "offered"},
        {kPass, true, "-"},
        {kRefusalBackOff, true, "offered"},
        {kRefusalBackOff, false, "taken"},
    };
    NeoID batch = AddBatch("refused", kBatchQueued);
    AddLink(batch, AddScheduleTrigger(batch, 9, 0), AddStep(batch, "refused"), {});
    Tick(3);
    std::vector<std::string> expected, seen;
    for (const Pass& pass : passes) {
        gWatchTicks += pass.after;
        m_agents.hosts["alpha"].refusal = pass.refuses ? kAgentCannotCallBack : 0;
        const size_t offers = m_agents.offeredTo.size();
        DispatchQueued();
        expected.push_back(pass.expected);
        seen.push_back(m_agents.offeredTo.size() == offers ? "-"
                       : m_agents.held.empty()            ? "offered"
                                                          : "taken");
    }
    EXPECT_EQ(seen, expected);
    AgentWatch::SetClock(NULL);
}

// A step started by the trigger and again by a link, each instance retried
// once while the other runs: each of its two log items has its own instance
// number, that of its own last hand-over.
TEST_F(EngineTest, EachLogItemOfAStepHasItsOwnInstanceNumber)
{
    NeoID batch = AddBatch("twice", kBatchQueued);
    NeoID trigger = AddScheduleTrigger(batch, 9, 0);
    NeoID twice = AddStep(batch, "twice"), before = AddStep(batch, "before");
    Step(twice)->SetActiveInstanceLimit(0);
    Step(twice)->SetRetryMaximum(1);
    Step(twice)->SetRetryRule(kNotEqualTo, 0, 0);
    AddLink(batch, trigger, twice, {});
    AddLink(batch, trigger, before, {});
    AddLink(batch, before, twice, {kAny});
    Tick(3);
    DispatchQueued();
    ASSERT_EQ(m_agents.held.size(), 2u);
    const bool twiceFirst = m_agents.held[0].step->GetName() == "twice";
    NeoID fromTrigger = m_agents.HeldIDs()[twiceFirst ? 0 : 1];
    Finish(m_agents.HeldIDs()[twiceFirst ? 1 : 0], 0);  // "before" starts it again
    Tick();
    DispatchQueued();  // hand-over 2
    ASSERT_EQ(m_agents.held.size(), 2u);
    NeoID fromLink = m_agents.HeldIDs()[1];
    for (NeoID instance : {fromTrigger, fromLink}) {  // hand-overs 3 and 4
        Finish(instance, 1);
        Tick();
        DispatchQueued();
    }
    FinishAll(0);
    Tick();
    ASSERT_EQ(Batch(batch)->GetPhase(), kPhaseFinished);
    CNeoFoundObjects found;
    std::vector<long> numbers;
    for (CPBatchLogItemBase* item :
         LogItems(RunLogs(batch, found).at(0), kClassBatchLogItemProcess, found))
        if (item->GetName() == "twice")
            numbers.push_back((long)item->GetCounter());
    EXPECT_EQ(numbers, std::vector<long>({3, 4}));
}

// A step started by the trigger, which an agent takes, and again by a link,
// which the agent refuses: when the run ends before any result, each item
// still has a number of its own, the first that of its hand-over, and shows
// no exit code; at a stop and at the end of the server alike.
TEST_F(EngineTest, EveryItemOfAStepKeepsItsOwnNumberAlsoWithoutAResult)
{
    AgentWatch::SetClock(WatchTicks);
    const struct {
        const char* name;
        std::function<void(CPBatch*)> end;
    } cases[] = {
        {"stopped", [](CPBatch* b) { b->SetStatus(kBatchStopping); b->RunTick(); }},
        {"the server ended",
         [](CPBatch* b) {
             gStepQueue.RemoveBatch(b->getID());
             b->ResetAfterRestart(ClockNowDate());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gWatchTicks += kRefusalBackOff;  // the last case's refusal is over
        NeoID batch = AddBatch(c.name, kBatchQueued);
        NeoID trigger = AddScheduleTrigger(batch, 9, 0);
        NeoID twice = AddStep(batch, "twice"), before = AddStep(batch, "before");
        Step(twice)->SetActiveInstanceLimit(0);
        AddLink(batch, trigger, twice, {});
        AddLink(batch, trigger, before, {});
        AddLink(batch, before, twice, {kAny});
        Tick(3);
        DispatchQueued();
        for (const StandInAgent::HeldStep& held : m_agents.held)
            if (held.step->GetParentID() == batch && held.step->GetName() == "before")
                Finish(held.step->getID(), 0);  // "before" starts "twice" again
        Tick();
        m_agents.hosts["alpha"].refusal = kAgentStopping;
        DispatchQueued();
        m_agents.hosts["alpha"].refusal = 0;
        c.end(Batch(batch).get());
        CNeoFoundObjects found;
        std::vector<long> numbers;
        for (CPBatchLogItemBase* item :
             LogItems(RunLogs(batch, found).at(0), kClassBatchLogItemProcess, found)) {
            if (item->GetName() != "twice")
                continue;
            numbers.push_back((long)item->GetCounter());
            CString row, exitCode;
            item->GetRow(6, row, exitCode);
            EXPECT_EQ(exitCode, "(no exit code)");
        }
        EXPECT_EQ(numbers, std::vector<long>({1, 2}));
    }
    AgentWatch::SetClock(NULL);
}

TEST_F(EngineTest, ABatchDeletedWhileAnAgentTakesItsStepLeavesNothingRunning)
{
    NeoID batch = AddBatch("short-lived", kBatchQueued);
    NeoID trigger = AddScheduleTrigger(batch, 9, 0);
    AddLink(batch, trigger, AddStep(batch, "taken"), {});
    Tick(3);
    // A console deletes the batch while the queue's worker waits for the agent.
    m_agents.hosts["alpha"].whileTaking = [&] {
        CNeoRef<CPBatch> doomed(Batch(batch));
        doomed->ArmTriggers(FALSE);
        gStepQueue.RemoveBatch(batch);
        doomed->DeleteWithChildren(db());
        db()->removeObject(doomed.get(), TRUE);
    };
    DispatchQueued();
    ASSERT_EQ(m_agents.held.size(), 1u);
    EXPECT_EQ(m_agents.cancelled, std::vector<long>({m_agents.held[0].handle}));
    EXPECT_FALSE(Batch(batch));
    EXPECT_TRUE(gStepQueue.IsEmpty());
    DispatchQueued();
    EXPECT_EQ(m_agents.offeredTo.size(), 1u);
}

TEST_F(EngineTest, SingleInstanceStepWaitsOrReplacesItsRunningInstance)
{
    for (long replace : {0, 1}) {
        SCOPED_TRACE(replace ? "replace" : "wait");
        m_agents.offeredTo.clear();
        m_agents.cancelled.clear();
        NeoID batch = AddBatch(replace ? "replace" : "wait", kBatchQueued);
        NeoID trigger = AddScheduleTrigger(batch, 9, 0);
        NeoID single = AddStep(batch, "single"), other = AddStep(batch, "other");
        Step(single)->SetInstanceMode(kSingleInstance);
        Step(single)->SetReplaceFlag(replace);
        AddLink(batch, trigger, single, {});
        AddLink(batch, trigger, other, {});
        AddLink(batch, other, single, {kAny});
        Tick(3);
        DispatchQueued();
        ASSERT_EQ(m_agents.held.size(), 2u);
        NeoID first = m_agents.held[0].step->GetName() == "single" ? m_agents.HeldIDs()[0]
                                                                     : m_agents.HeldIDs()[1];
        NeoID second = m_agents.HeldIDs()[0] == first ? m_agents.HeldIDs()[1] : m_agents.HeldIDs()[0];
        Finish(second, 0);  // "other" finishes and reaches the running single step
        Tick();
        DispatchQueued();
        if (!replace) {
            EXPECT_EQ(m_agents.HeldIDs(), std::vector<NeoID>({first}));  // the new one waits
            EXPECT_EQ(Step(single)->GetWaitingList().GetCount(), 1);
            Finish(first, 0);
            Tick();
            DispatchQueued();
            ASSERT_EQ(m_agents.held.size(), 1u);
        } else {
            EXPECT_EQ(m_agents.cancelled.size(), 1u);
            // It is over, its cancel taken: it owes its agent nothing more.
            CNeoRef<CPProcessBase> replaced(Step(first));
            ASSERT_TRUE(replaced);
            EXPECT_EQ(replaced->GetRunState(), kStepFinished);
            EXPECT_EQ(replaced->GetAgentStepHandle(), 0);
            ASSERT_EQ(m_agents.held.size(), 2u);  // the replaced one still runs at its agent
            Finish(first, 0);                    // and its late result is dropped
        }
        FinishAll(0);
        Tick();
        CNeoFoundObjects found;
        for (CPBatchLogItemBase* item :
             LogItems(RunLogs(batch, found)[0], kClassBatchLogItemProcess, found))
            EXPECT_NE(item->GetEndTime().m_dt, 0) << item->GetName();
        EXPECT_EQ(Batch(batch)->GetPhase(), kPhaseFinished);
        EXPECT_EQ(CountDispatches(m_agents), 3);
        Batch(batch)->SetStatus(kBatchIdle);
    }
}

// Three links from a finished step to a step of at most two instances
// start two; the third link start is dropped.
TEST_F(EngineTest, ConcurrentLimitHoldsForLinkStarts)
{
    NeoID batch = AddBatch("fan out", kBatchQueued);
    NeoID trigger = AddScheduleTrigger(batch, 9, 0);
    NeoID worker = AddStep(batch, "worker"), first = AddStep(batch, "first");
    Step(worker)->SetActiveInstanceLimit(2);
    AddLink(batch, trigger, first, {});
    for (int i = 0; i < 3; ++i)
        AddLink(batch, first, worker, {kAny});
    Tick(3);
    DispatchQueued();
    FinishAll(0);
    Tick();
    DispatchQueued();
    EXPECT_EQ(m_agents.held.size(), 2u);
    EXPECT_EQ(Step(worker)->GetActiveInstances().getCount(), 2);
    // Each link was followed; the log of the third says that its start was dropped, and why.
    CNeoFoundObjects found;
    std::vector<std::string> said;
    for (CPBatchLogItemBase* item : LogItems(RunLogs(batch, found).at(0), kClassBatchLogItemLink, found))
        said.push_back((LPCTSTR)item->GetServerMessage());
    EXPECT_EQ(said, std::vector<std::string>({"", "", "The link did not start step \"worker\": it runs as "
                                                      "many instances as its Maximum Instances (2) allow."}));
}

// Agents "busy", "down" and "idle" beside "alpha"; a Queued batch whose one
// step may run on the hosts a test names.
class AgentChoice : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        AddAgent("busy");
        AddAgent("down");
        AddAgent("idle");
        m_agents.hosts["busy"].load = 30;
        m_agents.hosts["down"].reachable = false;
        m_agents.hosts["idle"].load = 10;
    }

    // Starts the batch's run: its step is offered to the agents.
    void RunStepOn(std::vector<const char*> hosts)
    {
        QueueStepOn(hosts);
        DispatchQueued();
    }

    // Starts the batch's run up to its step's place in the step queue.
    void QueueStepOn(std::vector<const char*> hosts)
    {
        NeoID batch = AddBatch("placed", kBatchQueued);
        NeoID trigger = AddScheduleTrigger(batch, 9, 0);
        NeoID step = AddStep(batch, "placed");
        {
            CNeoRef<CPProcessBase> definition(Step(step));
            definition->GetAllowedAgents().RemoveAll();
            for (const char* host : hosts) {
                CNeoStringSelect byName(kTagName, host);
                CNeoRef<CNeoPersist> agent(db()->findObject(kClassAgent, &byName));
                if (agent)
                    definition->GetAllowedAgents().Append(agent.get());
            }
        }
        AddLink(batch, trigger, step, {});
        Tick(3);
    }
};

TEST_F(AgentChoice, StepsGoToTheLeastLoadedAgentThatAccepts)
{
    m_agents.hosts["idle"].refusal = kAgentCannotCallBack;
    RunStepOn({"busy", "down", "idle", "gone"});
    EXPECT_EQ(m_agents.offeredTo, std::vector<std::string>({"idle", "busy"}));
    ASSERT_EQ(m_agents.held.size(), 1u);
    EXPECT_EQ(m_agents.held[0].host, "busy");
}

TEST_F(AgentChoice, AnAgentThatCannotBeBoundIsStartedOnceAndAskedAgain)
{
    m_agents.hosts["down"].startable = true;
    RunStepOn({"busy", "down", "idle"});
    EXPECT_EQ(m_agents.serviceStarts, 1);
    ASSERT_FALSE(m_agents.offeredTo.empty());
    EXPECT_EQ(m_agents.offeredTo.front(), "down");
}

// A service start that hangs (the agent's machine does not answer) is given
// up after its bound: a step for another agent goes out while it hangs.
TEST_F(AgentChoice, AServiceStartThatHangsHoldsUpNoOtherAgent)
{
    struct Signals {
        HANDLE otherTaken = CreateEventA(NULL, TRUE, FALSE, NULL);
        HANDLE startEnded = CreateEventA(NULL, TRUE, FALSE, NULL);
        bool takenWhileStarting = false;
        ~Signals()
        {
            CloseHandle(otherTaken);
            CloseHandle(startEnded);
        }
    } signals;
    m_agents.hosts["down"].startable = true;
    m_agents.hosts["down"].whileStarting = [&signals] {
        signals.takenWhileStarting =
            WaitForSingleObject(signals.otherTaken, WaitBound(10000)) == WAIT_OBJECT_0;
        SetEvent(signals.startEnded);
    };
    m_agents.hosts["idle"].whileTaking = [&signals] { SetEvent(signals.otherTaken); };
    SetServiceStartBound(100);
    QueueStepOn({"down"});
    QueueStepOn({"idle"});
    DispatchQueued();
    ASSERT_EQ(WaitForSingleObject(signals.startEnded, WaitBound(30000)), WAIT_OBJECT_0);
    SetServiceStartBound(0);
    EXPECT_TRUE(signals.takenWhileStarting) << "the other agent waited for the start";
    EXPECT_EQ(m_agents.offeredTo, std::vector<std::string>({"idle"}));
}

TEST_F(EngineTest, ResultQueueTakesFifteenAndDropsWhatItCannotApply)
{
    NeoID batch = AddBatch("many", kBatchQueued);
    NeoID trigger = AddScheduleTrigger(batch, 9, 0);
    for (int i = 0; i < 16; ++i)
        AddLink(batch, trigger, AddStep(batch, "many"), {});
    Tick(3);
    DispatchQueued();
    ASSERT_EQ(m_agents.held.size(), 16u);
    std::vector<NeoID> ids = m_agents.HeldIDs();
    for (int i = 0; i < 16; ++i) {
        SetTime(2026, 3, 10, 9, 1, i);
        EXPECT_EQ(m_agents.Finish(ids[i], i), i < 15 ? kStatusDone : kStatusRefused)
            << "result " << i;
    }
    EXPECT_EQ(gAgentUpdates.Post(ids[0], "not a stream", 12), kStatusRefused);  // still full
    gAgentUpdates.Apply();
    EXPECT_EQ(gAgentUpdates.GetQueuedCount(), 0);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(Step(ids[i])->GetRunState(), i < 15 ? kStepFinished : kStepRunning) << i;

    // Malformed streams and results for unknown instances are dropped.
    EXPECT_EQ(gAgentUpdates.Post(ids[15], "not a stream", 12), kStatusDone);
    gAgentUpdates.Apply();
    EXPECT_EQ(Step(ids[15])->GetRunState(), kStepRunning);
}

// An agent may offer a result again when the answer to it was lost: the
// second delivery of one dispatch's result is dropped whenever it comes,
// after the result was applied, after the scheduler queued a retry, and
// while the retry is being handed to the agent.
TEST_F(RetriedStep, AResultDeliveredAgainIsAppliedOnce)
{
    NeoID batch = m_batch, instance = m_instance;
    std::vector<BYTE> first = m_agents.Result(instance, 1, "first");
    auto deliverFirst = [&] {
        ASSERT_EQ(gAgentUpdates.Post(instance, first.data(), (unsigned long)first.size()),
                  kStatusDone);
        gAgentUpdates.Apply();
    };
    deliverFirst();
    ASSERT_EQ(Step(instance)->GetRunState(), kStepFinished);
    SetTime(2026, 3, 10, 9, 2, 0);
    deliverFirst();  // applied already
    CNeoFoundObjects found;
    CPBatchLogItemBase* item =
        LogItems(RunLogs(batch, found)[0], kClassBatchLogItemProcess, found).at(0);
    EXPECT_EQ(item->GetEndTime(), COleDateTime(2026, 3, 10, 9, 0, 0));

    Tick();  // the retry waits in the step queue
    deliverFirst();
    EXPECT_EQ(Step(instance)->GetRunState(), kStepRunning);
    m_agents.hosts["alpha"].whileTaking = deliverFirst;
    DispatchQueued();
    EXPECT_EQ(Step(instance)->GetRunState(), kStepRunning);
    // Still as the retry went out: its termination code, no output.
    EXPECT_EQ(Step(instance)->GetExitCode(), 0u);
    EXPECT_EQ(Step(instance)->GetStandardOutput(), "");

    Finish(instance, 0);
    EXPECT_EQ(Step(instance)->GetExitCode(), 0u);
    EXPECT_EQ(Step(instance)->GetCounter(), 2);  // two dispatches
    Tick();
    EXPECT_EQ(Batch(batch)->GetPhase(), kPhaseFinished);
}

// A step whose agent lost it ends without an exit code and starts nothing:
// the agent announced a start after it took the step, or it did not answer
// for the bound. An agent that answers, a start heard before the agent took
// the step and another agent's start change nothing.
TEST_F(EngineTest, AStepWhoseAgentLostItEndsWithoutAnExitCode)
{
    const std::string slot =
        "\\\\.\\mailslot\\vantorel-" + std::to_string(GetCurrentProcessId()) + "-watch";
    ASSERT_EQ(gAgentList.Start(slot.c_str()), 0);
    AgentWatch::SetClock(WatchTicks);
    auto announce = [&](AnnouncementKind kind, const char* agent) {
        BYTE record[AgentAnnouncement::kRecordBytes];
        AgentAnnouncement::Encode(kind, agent, record);
        HANDLE file = CreateFileA(slot.c_str(), GENERIC_WRITE, FILE_SHARE_READ, NULL,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
        DWORD written = 0;
        ASSERT_TRUE(file != INVALID_HANDLE_VALUE && WriteFile(file, record, sizeof record, &written, NULL));
        CloseHandle(file);
    };
    auto startedAgain = [&] { announce(kStarted, "alpha"); };
    auto nothing = [] {};
    const DWORD kPeriod = AgentWatch::kPingPeriod;
    struct Case {
        const char* name;
        std::function<void()> beforeTaken, afterTaken;
        DWORD waited;         // on the watch's clock, in ping periods
        const char* message;  // the end of the step; NULL: it still runs
    } cases[] = {
        {"answers", nothing, nothing, 14 * kPeriod, NULL},
        {"restarted", nothing, startedAgain, kPeriod,
         "The Vantorel agent on alpha was restarted while the step ran."},
        {"restarted before it took the step", startedAgain, nothing, 2 * kPeriod, NULL},
        {"another agent restarted", nothing, [&] { announce(kStarted, "beta"); }, 2 * kPeriod,
         NULL},
        {"silent within the bound", nothing, [&] { m_agents.hosts["alpha"].reachable = false; },
         AgentWatch::kSilenceBound - kPeriod, NULL},
        {"silent for the bound", nothing, [&] { m_agents.hosts["alpha"].reachable = false; },
         AgentWatch::kSilenceBound, "The Vantorel agent on alpha stopped answering while the step ran."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetTime(2026, 3, 10, 9, 0, 0);
        m_agents.hosts["alpha"].reachable = true;
        NeoID batch = AddBatch(c.name, kBatchQueued);
        NeoID trigger = AddScheduleTrigger(batch, 9, 0);
        NeoID step = AddStep(batch, "long");
        AddLink(batch, trigger, step, {});
        AddLink(batch, step, AddStep(batch, "after"), {kAny});
        Tick(3);
        c.beforeTaken();
        DispatchQueued();
        size_t offered = m_agents.offeredTo.size();
        c.afterTaken();
        SetTime(2026, 3, 10, 9, 5, 0);
        for (DWORD waited = 0; waited < c.waited; waited += kPeriod) {
            gWatchTicks += kPeriod;
            DispatchQueued();
            Tick();
        }
        CNeoFoundObjects found;
        std::vector<CPBatchLogItemBase*> items =
            LogItems(RunLogs(batch, found).at(0), kClassBatchLogItemProcess, found);
        ASSERT_EQ(items.size(), 1u);
        CString exitCode, row;
        items[0]->GetRow(6, row, exitCode);
        if (c.message) {
            EXPECT_EQ(items[0]->GetEndTime(), COleDateTime(2026, 3, 10, 9, 5, 0));
            EXPECT_STREQ((LPCTSTR)items[0]->GetServerMessage(), c.message);
            EXPECT_EQ(exitCode, "(no exit code)");
            EXPECT_EQ(Batch(batch)->GetPhase(), kPhaseFinished);  // nothing followed
            // One lost to its agent's silence stays stored as the record of
            // the cancel owed to the agent, until the agent takes it.
            EXPECT_EQ(StoredInstances(batch), m_agents.hosts["alpha"].reachable ? 0 : 1);
        } else {
            EXPECT_EQ(items[0]->GetEndTime().m_dt, 0);
            EXPECT_EQ(Batch(batch)->GetPhase(), kPhaseMonitoring);
            EXPECT_EQ(StoredInstances(batch), 1);
        }
        DispatchQueued();
        EXPECT_EQ(m_agents.offeredTo.size(), offered);
        Batch(batch)->SetStatus(kBatchStopping);
        Tick();
    }
    AgentWatch::SetClock(NULL);
    gAgentList.Stop();
}

// A step lost to its agent's silence may still run there: once the agent
// answers a ping sent after the loss, the step is cancelled there. An agent
// heard to start anew meanwhile runs it no more (and may give its handle to
// another step), and one still silent cannot be asked.
TEST_F(EngineTest, AStepLostToItsAgentsSilenceIsCancelledThereOnceItAnswersAgain)
{
    const std::string slot =
        "\\\\.\\mailslot\\vantorel-" + std::to_string(GetCurrentProcessId()) + "-answers";
    ASSERT_EQ(gAgentList.Start(slot.c_str()), 0);
    AgentWatch::SetClock(WatchTicks);
    bool& reachable = m_agents.hosts["alpha"].reachable;
    struct Case {
        const char* name;
        std::function<void()> meanwhile;
        bool cancelled;
    } cases[] = {
        {"answers again", [&] { reachable = true; }, true},
        {"started anew, then answers",
         [&] {
             BYTE record[AgentAnnouncement::kRecordBytes];
             AgentAnnouncement::Encode(kStarted, "alpha", record);
             HANDLE file = CreateFileA(slot.c_str(), GENERIC_WRITE, FILE_SHARE_READ, NULL,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
             DWORD written = 0;
             ASSERT_TRUE(file != INVALID_HANDLE_VALUE &&
                         WriteFile(file, record, sizeof record, &written, NULL));
             CloseHandle(file);
             reachable = true;
         },
         false},
        {"still silent", [] {}, false},
    };
    const DWORD kPeriod = AgentWatch::kPingPeriod;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reachable = true;
        NeoID batch = AddBatch(c.name, kBatchQueued);
        AddLink(batch, AddScheduleTrigger(batch, 9, 0), AddStep(batch, "long"), {});
        Tick(3);
        DispatchQueued();
        ASSERT_FALSE(m_agents.held.empty());
        long handle = m_agents.held.back().handle;
        reachable = false;
        for (DWORD waited = 0; waited < AgentWatch::kSilenceBound; waited += kPeriod) {
            gWatchTicks += kPeriod;
            DispatchQueued();
            Tick();
        }
        ASSERT_EQ(Batch(batch)->GetPhase(), kPhaseFinished);  // lost
        c.meanwhile();
        for (int period = 0; period < 2; ++period) {
            gWatchTicks += kPeriod;
            DispatchQueued();
        }
        EXPECT_EQ(std::count(m_agents.cancelled.begin(), m_agents.cancelled.end(), handle),
                  c.cancelled ? 1 : 0);
        Batch(batch)->SetStatus(kBatchStopping);
        Tick();
    }
    AgentWatch::SetClock(NULL);
    gAgentList.Stop();
}

// A step lost to its agent's silence may still end there: a result that
// then comes completes its item (its exit code, output and end), saying why
// the run did not follow it, whether the run went on without the step or has
// ended, and starts nothing; a second delivery of it changes nothing.
TEST_F(EngineTest, AResultOfALostStepCompletesItsItemAndNothingElse)
{
    AgentWatch::SetClock(WatchTicks);
    CNeoRef<CPPersistBase> beta(CPPersistBase::FindByID(db(), kClassAgent, AddAgent("beta")));
    bool& reachable = m_agents.hosts["alpha"].reachable;
    const DWORD kPeriod = AgentWatch::kPingPeriod;
    struct Case {
        const char* name;
        bool goesOn;  // another step, on beta, keeps the run going
        const char* note;
    } cases[] = {
        {"its run goes on", true,
         "The result came after the run had ended the step as lost: the run did not follow it."},
        {"its run has ended", false, "The run ended before the step's result was collected."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetTime(2026, 3, 10, 9, 0, 0);
        reachable = true;
        NeoID batch = AddBatch(c.name, kBatchQueued);
        NeoID trigger = AddScheduleTrigger(batch, 9, 0);
        NeoID lostStep = AddStep(batch, "lost");
        AddLink(batch, trigger, lostStep, {});
        AddLink(batch, lostStep, AddStep(batch, "after"), {kAny});
        if (c.goesOn) {
            NeoID other = AddStep(batch, "on beta");
            Step(other)->GetAllowedAgents().RemoveAll();
            Step(other)->GetAllowedAgents().Append(beta.get());
            AddLink(batch, trigger, other, {});
        }
        Tick(3);
        DispatchQueued();
        NeoID lost = 0;
        for (const StandInAgent::HeldStep& held : m_agents.held)
            if (held.host == "alpha")
                lost = held.step->getID();
        ASSERT_NE(lost, 0);
        reachable = false;
        for (DWORD waited = 0; waited < AgentWatch::kSilenceBound; waited += kPeriod) {
            gWatchTicks += kPeriod;
            DispatchQueued();
            Tick();
        }
        ASSERT_EQ(Batch(batch)->GetPhase(), c.goesOn ? kPhaseMonitoring : kPhaseFinished);
        if (!c.goesOn)
            Tick(3);  // the run ends
        reachable = true;
        SetTime(2026, 3, 10, 9, 6, 0);
        std::vector<BYTE> result = m_agents.Result(lost, 5, "late");
        for (int delivery = 0; delivery < 2; ++delivery) {
            ASSERT_EQ(gAgentUpdates.Post(lost, result.data(), (unsigned long)result.size()),
                      kStatusDone);
            gAgentUpdates.Apply();
            Tick();
            CNeoFoundObjects found;
            std::vector<CPBatchLogItemBase*> items =
                LogItems(RunLogs(batch, found).at(0), kClassBatchLogItemProcess, found);
            ASSERT_EQ(items.size(), c.goesOn ? 2u : 1u);  // "after" never started
            CPBatchLogItemBase* item = items[0]->GetName() == "lost" ? items[0] : items[1];
            EXPECT_EQ(item->GetExitCode(), 5);
            EXPECT_STREQ((LPCTSTR)item->GetStandardOut(), "late");
            EXPECT_EQ(item->GetEndTime(), COleDateTime(2026, 3, 10, 9, 6, 0));
            EXPECT_STREQ((LPCTSTR)item->GetServerMessage(), c.note);
            if (c.goesOn) {
                EXPECT_EQ(Batch(batch)->GetPhase(), kPhaseMonitoring);
            }
            EXPECT_EQ(StoredInstances(batch), c.goesOn ? 1 : 0);
        }
        Batch(batch)->SetStatus(kBatchStopping);
        Tick();
    }
    AgentWatch::SetClock(NULL);
}

// A step lost to its agent's silence in the pass in which the agent, heard
// again, is offered another step: the lost step is cancelled before the
// agent takes the other one, and it still ends, also when the watch checks
// again before the scheduler's next tick.
TEST_F(EngineTest, AStepLostAsItsAgentTakesAnotherIsCancelledFirstAndEnds)
{
    AgentWatch::SetClock(WatchTicks);
    bool& reachable = m_agents.hosts["alpha"].reachable;
    NeoID lostBatch = AddBatch("lost", kBatchQueued);
    AddLink(lostBatch, AddScheduleTrigger(lostBatch, 9, 0), AddStep(lostBatch, "long"), {});
    Tick(3);
    DispatchQueued();
    ASSERT_EQ(m_agents.held.size(), 1u);
    const long lostHandle = m_agents.held[0].handle;
    reachable = false;
    NeoID nextBatch = AddBatch("next", kBatchQueued);
    AddLink(nextBatch, AddScheduleTrigger(nextBatch, 9, 0), AddStep(nextBatch, "next"), {});
    Tick(3);  // its step waits for the agent
    std::vector<long> cancelledBeforeTaken;
    m_agents.hosts["alpha"].whileTaking = [&] { cancelledBeforeTaken = m_agents.cancelled; };
    const DWORD kPeriod = AgentWatch::kPingPeriod;
    for (DWORD waited = kPeriod; waited <= AgentWatch::kSilenceBound; waited += kPeriod) {
        reachable = waited == AgentWatch::kSilenceBound;  // heard again in the last pass
        gWatchTicks += kPeriod;
        DispatchQueued();
    }
    ASSERT_EQ(m_agents.held.size(), 2u);
    EXPECT_EQ(cancelledBeforeTaken, std::vector<long>({lostHandle}));
    gWatchTicks += kPeriod;
    DispatchQueued();
    Tick();
    EXPECT_EQ(Batch(lostBatch)->GetPhase(), kPhaseFinished);
    EXPECT_EQ(Batch(nextBatch)->GetPhase(), kPhaseMonitoring);
    AgentWatch::SetClock(NULL);
}

// An agent that answers a ping sent since it took a step as a process that
// has not handed out the step's handle (killed and started again, with no
// start heard under the agent's name, or another machine that the name
// reaches) has lost the step: it ends saying that the agent was restarted,
// and since the process that took it may run it on, it is cancelled once the
// agent answers again. One that answers as the process that took it, but
// no longer holding the step (cancelled there from elsewhere), has lost it
// too: it ends saying so, with nothing to cancel. The process that took it
// (holding the step, or having posted its result, which is on its way), one
// that does not say, and a ping answered before the step's handle existed
// (sent in the pass that handed the step over) leave it running.
TEST_F(EngineTest, AStepIsLostToAnAgentProcessThatDidNotTakeItOrNoLongerHoldsIt)
{
    AgentWatch::SetClock(WatchTicks);
    StandInAgent::Host& alpha = m_agents.hosts["alpha"];
    const DWORD kPeriod = AgentWatch::kPingPeriod;
    enum Meanwhile { kRuns, kReturned, kDropped };
    struct Case {
        const char* name;
        long firstHandle;     // what alpha's pings say once it took the step; -1: a later process
        bool saysHeld;        // they also say which steps it holds
        Meanwhile meanwhile;  // what becomes of the step at alpha once taken
        const char* message;  // the end of the step; NULL: it still runs
        bool cancelled;
    } cases[] = {
        {"the process that took it", 1, false, kRuns, NULL, false},
        {"a process that does not say", 0, false, kRuns, NULL, false},
        {"a later process", -1, false, kRuns,
         "The Vantorel agent on alpha was restarted while the step ran.", true},
        {"the process that took it, holding it", 1, true, kRuns, NULL, false},
        {"the process that took it, its result on the way", 1, true, kReturned, NULL, false},
        {"the process that took it, no longer holding it", 1, true, kDropped,
         "The Vantorel agent on alpha no longer holds the step and returned no result for it.",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        alpha.firstHandle = 1;
        alpha.saysHeld = c.saysHeld;
        // Another step of alpha's has it pinged in the pass that hands over
        // the step, which waits until the ping has been answered.
        NeoID other = AddBatch("other", kBatchQueued);
        AddLink(other, AddScheduleTrigger(other, 9, 0), AddStep(other, "other"), {});
        Tick(3);
        DispatchQueued();
        NeoID batch = AddBatch(c.name, kBatchQueued);
        AddLink(batch, AddScheduleTrigger(batch, 9, 0), AddStep(batch, "taken"), {});
        Tick(3);
        alpha.whileTaking = [] { gStepQueue.AwaitPings(); };
        gWatchTicks += kPeriod;
        DispatchQueued();
        ASSERT_EQ(m_agents.held.back().step->GetName(), "taken");
        const long handle = m_agents.held.back().handle;
        const NeoID taken = m_agents.held.back().step->getID();
        alpha.firstHandle = c.firstHandle < 0 ? m_agents.held.back().handle + 1 : c.firstHandle;
        if (c.meanwhile == kReturned) {
            ASSERT_EQ(m_agents.Finish(taken, 3), kStatusDone);  // applied later
        } else if (c.meanwhile == kDropped) {
            m_agents.held.back().step->unrefer();
            m_agents.held.pop_back();
        }
        // The first check reads the ping sent before the step was taken, the
        // second the one sent after.
        for (int period = 0; period < 2; ++period) {
            gWatchTicks += kPeriod;
            DispatchQueued();
        }
        Tick();
        EXPECT_EQ(Batch(batch)->GetPhase(), c.message ? kPhaseFinished : kPhaseMonitoring);
        CNeoFoundObjects found;
        std::vector<CPBatchLogItemBase*> items =
            LogItems(RunLogs(batch, found).at(0), kClassBatchLogItemProcess, found);
        ASSERT_EQ(items.size(), 1u);
        EXPECT_STREQ((LPCTSTR)items[0]->GetServerMessage(), c.message ? c.message : "");
        for (int period = 0; period < 2; ++period) {
            gStepQueue.AwaitPings();
            gWatchTicks += kPeriod;
            DispatchQueued();
        }
        EXPECT_EQ(std::count(m_agents.cancelled.begin(), m_agents.cancelled.end(), handle),
                  c.cancelled ? 1 : 0);
        if (c.meanwhile == kReturned) {
            gAgentUpdates.Apply();
            Tick();
            EXPECT_EQ(Batch(batch)->GetPhase(), kPhaseFinished);
            EXPECT_EQ(items[0]->GetExitCode(), 3);
        }
        for (NeoID stopped : {other, batch}) {
            Batch(stopped)->SetStatus(kBatchStopping);
            Tick();
        }
    }
    AgentWatch::SetClock(NULL);
}
