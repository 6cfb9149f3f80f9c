#include "engine_fixture.h"

#include "sample_batch.h"

#include <model/clock.h>
#include <model/schedule.h>

// ---------------------------------------------------------------------------
class StandInConnection : public AgentConnection {
public:
    // The connection keeps a reference to the agent, so it must not outlive that agent.
    StandInConnection(StandInAgent& agent, const std::string& host) : m_agent(agent), m_host(host) {}

    // An agent that cannot be bound does not answer on a kept connection
    // either: no call reaches it.
    virtual AgentHolding Ping()
    {
        const StandInAgent::Host& host = m_agent.hosts[m_host];
        if (!host.reachable)
            throw AgentUnreachable{RPC_S_SERVER_UNAVAILABLE};
        long first = host.firstHandle;
        AgentHolding holding;
        // The pair is the first handle and a count: firstHandle 3 with m_nextHandle 7 gives {3,
        // 5}, and firstHandle 0 gives {0, 0}.
        holding.handedOut = {first, first ? m_agent.m_nextHandle - first + 1 : 0};
        holding.saysHeld = host.saysHeld;
        // Held handles are listed only when the host says it holds steps, and only for steps taken
        // on this host.
        for (const StandInAgent::HeldStep& step : m_agent.held)
            if (host.saysHeld && step.host == m_host)
                holding.held.push_back(step.handle);
        return holding;
    }

    virtual long GetLoad()
    {
        // Every call pings first, so an unreachable host throws before anything is recorded.
        Ping();
        return m_agent.hosts[m_host].load;
    }

    virtual long ExecuteStep(CPProcessBase* step)
    {
        Ping();
        m_agent.offeredTo.push_back(m_host);
        // The hook runs after the offer is recorded but before the refusal is read, so it can
        // still change this host's refusal.
        if (std::function<void()> meanwhile = std::move(m_agent.hosts[m_host].whileTaking))
            meanwhile();
        long refusal = m_agent.hosts[m_host].refusal;
        // A refusal is thrown as a plain long, not as AgentUnreachable.
        if (refusal != 0)
            throw refusal;
        // The held entry takes a reference, which the destructor or Result gives back.
        step->refer();
        // Handles come from pre-incrementing, so the first handle given out is m_nextHandle plus
        // one.
        long handle = ++m_agent.m_nextHandle;
        m_agent.held.push_back({handle, m_host, step});
        return handle;
    }

    // The step is still held: its result may come back all the same.
    virtual long CancelStep(long handle)
    {
        Ping();
        // A lost cancel throws before the cancel is recorded, and the step stays in held.
        if (m_agent.hosts[m_host].losesCancels)
            throw AgentUnreachable{RPC_S_CALL_FAILED};
        m_agent.cancelled.push_back(handle);
        return 0;
    }

    virtual long CancelServerSteps()
    {
        Ping();
        m_agent.everyStepCancelled.push_back(m_host);
        return 0;
    }

private:
    StandInAgent& m_agent;
    std::string m_host;
};

StandInAgent::~StandInAgent()
{
    // Balances the refer in ExecuteStep for each step never finished through Result.
    for (HeldStep& step : held)
        step.step->unrefer();
}

std::unique_ptr<AgentConnection> StandInAgent::Bind(const char* host)
{
    auto found = hosts.find(host);
    // An unknown or unreachable host gives null rather than throwing.
    if (found == hosts.end() || !found->second.reachable)
        return nullptr;
    return std::unique_ptr<AgentConnection>(new StandInConnection(*this, host));
}

BOOL StandInAgent::StartAgentService(const char* host)
{
    auto found = hosts.find(host);
    if (found == hosts.end() || !found->second.startable)
        return FALSE;
    ++serviceStarts;
    // A started host becomes reachable, so later Bind calls succeed; whileStarting runs after
    // that.
    found->second.reachable = true;
    if (found->second.whileStarting)
        found->second.whileStarting();
    return TRUE;
}

long StandInAgent::Finish(NeoID instanceID, unsigned long exitCode, const char* output)
{
    std::vector<BYTE> result = Result(instanceID, exitCode, output);
    // -1 means no held step had that instance ID.
    if (result.empty())
        return -1;
    return gAgentUpdates.Post(instanceID, result.data(), (unsigned long)result.size());
}

std::vector<BYTE> StandInAgent::Result(NeoID instanceID, unsigned long exitCode, const char* output)
{
    for (auto it = held.begin(); it != held.end(); ++it) {
        if (it->step->getID() != instanceID)
            continue;
        // The step is put in a CNeoRef before its held entry is erased.
        CNeoRef<CPProcessBase> step(it->step);
        held.erase(it);
        step->SetExitCode(exitCode);
        step->SetStandardOutput(output);
        // The result travels as an object stream, as from a real agent.
        CNeoMemLocation location;
        CNeoDatabase image;
        image.setLocation(&location);
        ResetImage(&image);
        image.addObject(step.get());
        unsigned long length = 0;
        const BYTE* bytes = GetImageBytes(&image, &length);
        // The bytes are copied out before the image is closed.
        std::vector<BYTE> result(bytes, bytes + length);
        image.close();
        return result;
    }
    // Records a test failure; the empty result makes Finish return -1.
    ADD_FAILURE() << "no agent holds step " << instanceID;
    return {};
}

std::vector<NeoID> StandInAgent::HeldIDs() const
{
    std::vector<NeoID> ids;
    for (const HeldStep& step : held)
        ids.push_back(step.step->getID());
    return ids;
}

// ---------------------------------------------------------------------------
EngineTest::EngineTest() : EngineTest(NULL) {}

// A null database makes the fixture use its own m_db.
EngineTest::EngineTest(CNeoDatabase* database)
    : m_database(database ? database : m_db.get()), m_scheduler(m_database)
{
}

void EngineTest::SetUp()
{
    SetTime(2026, 3, 10, 9, 0, 0);
    SetClock(TestNow);
    // The fixture's StandInAgent answers all agent calls until TearDown clears the transport.
    SetAgentTransport(&m_agents);
    gAgentUpdates.SetDatabase(db());
    gClientNotify.AddConsole(m_console);
    m_agentID = AddAgent("alpha");
}

void EngineTest::TearDown()
{
    // TearDown undoes SetUp, flushing queued notifications and pending agent updates first.
    gClientNotify.RemoveConsole(m_console.get());
    gClientNotify.DiscardQueue();
    gAgentUpdates.Apply();
    // Each batch leaves the step queue and has its triggers disarmed, so nothing fires after the
    // test.
    ForEachBatch(db(), [](CPBatch* batch) {
        gStepQueue.RemoveBatch(batch->getID());
        batch->ArmTriggers(FALSE);
    });
    SetAgentTransport(NULL);
    SetClock(NULL);
}

NeoID EngineTest::AddBatch(const char* name, long status)
{
    CPBatch* batch = new CPBatch;
    batch->SetStatusValue(status);
    batch->SetSavedStatus(status);
    return FileUnder(db(), batch, 0, name);
}

NeoID EngineTest::AddAgent(const char* host)
{
    // operator[] creates the host with default settings, so Bind can find it.
    m_agents.hosts[host];
    return FileUnder(db(), new CPAgent, 0, host);
}

NeoID EngineTest::AddStep(NeoID batch, const char* name)
{
    CPProcessExe* step = new CPProcessExe;
    step->SetProgramPath("C:\\tools\\work.exe");
    NeoID id = FileUnder(db(), step, batch, name);
    CNeoRef<CPProcessBase> stored(Step(id));
    CNeoRef<CPPersistBase> agent(CPPersistBase::FindByID(db(), kClassAgent, m_agentID));
    // Each added step may run only on the fixture's agent.
    stored->GetAllowedAgents().Append(agent.get());
    return id;
}

NeoID EngineTest::AddLink(NeoID batch, NeoID from, NeoID to, std::vector<Condition> conditions,
                          long traversalMaximum)
{
    CPBatchLink* link = new CPBatchLink;
    link->SetSourceID(from);
    link->SetTargetID(to);
    link->SetTraversalMaximum(traversalMaximum);
    link->SetTerminationMessage("too many rounds");
    NeoID id = FileUnder(db(), link, batch, "link");
    for (const Condition& c : conditions) {
        CPBatchLinkItem* item = new CPBatchLinkItem;
        item->SetCondition(c.op, c.value, c.upper);
        FileUnder(db(), item, id, "");
    }
    return id;
}

NeoID EngineTest::AddScheduleTrigger(NeoID batch, int hour, int minute)
{
    CPTriggerSchedule* trigger = new CPTriggerSchedule;
    NeoID id = FileUnder(db(), trigger, batch, "daily");
    NeoID schedule = FileUnder(db(), new CPSchedule, id, "every day", 1);
    Find<CPTriggerSchedule>(kClassTriggerSchedule, id)->SetScheduleID(schedule);
    CPScheduleItem* item = new CPScheduleItem;
    ScheduleEvaluator& e = item->GetEvaluator();
    e.m_type = kScheduleDaily;
    e.m_validity = 0;
    // Every day and month bit is set but only one hour bit and one minute bit, so the item fires
    // once a day at that time.
    memset(e.m_daySet, 0xFF, sizeof e.m_daySet);
    memset(e.m_monthSet, 0xFF, sizeof e.m_monthSet);
    ScheduleEvaluator::SetBit(e.m_hourSet, hour);
    ScheduleEvaluator::SetBit(e.m_minuteSet, minute);
    FileUnder(db(), item, schedule, "morning", 1);
    return id;
}

NeoID EngineTest::AddDirectoryTrigger(NeoID batch, const std::string& folder)
{
    CPTriggerDirNotify* trigger = new CPTriggerDirNotify;
    trigger->SetDirectory(folder.c_str());
    trigger->SetChangeFilter(FILE_NOTIFY_CHANGE_FILE_NAME);
    return FileUnder(db(), trigger, batch, "incoming");
}

void EngineTest::Tick(int passes)
{
    for (int i = 0; i < passes; ++i)
        m_scheduler.Pass();
}

void EngineTest::DispatchQueued()
{
    CFocusDatabases focus(db(), db());
    gStepQueue.Process();
    // The pings it sent are answered before the test goes on.
    gStepQueue.AwaitPings();
}

void EngineTest::Finish(NeoID instanceID, unsigned long exitCode)
{
    // ASSERT_EQ ends this helper, not the calling test, on failure.
    ASSERT_EQ(m_agents.Finish(instanceID, exitCode), kStatusDone);
    gAgentUpdates.Apply();
}

void EngineTest::FinishAll(unsigned long exitCode)
{
    // The IDs are copied first because each Finish erases from held.
    for (NeoID id : m_agents.HeldIDs())
        Finish(id, exitCode);
}

void EngineTest::SetTime(int year, int month, int day, int hour, int minute, int second)
{
    gNow = CTime(year, month, day, hour, minute, second).GetTime();
}

std::vector<Notification> EngineTest::TakeNotifications()
{
    std::vector<Notification> taken;
    const CObList& queue = gClientNotify.GetQueue();
    // GetNext advances at, and the loop stops when it becomes null.
    for (POSITION at = queue.GetHeadPosition(); at;) {
        const ConsoleNotification* record = static_cast<const ConsoleNotification*>(queue.GetNext(at));
        taken.push_back({record->code, record->value});
    }
    // Emptying the queue makes the next call return only newer notifications.
    gClientNotify.DiscardQueue();
    return taken;
}

std::vector<CPBatchLog*> EngineTest::RunLogs(NeoID batch, CNeoFoundObjects& found)
{
    std::vector<CPBatchLog*> logs;
    CNeoFoundObjects connectors;
    FindChildren(db(), kClassBatchLogConnector, batch, TRUE, &connectors);
    // Without a connector there are no logs; otherwise only the first connector's logs are read.
    if (connectors.GetSize() == 0)
        return logs;
    // Only the entries this call appends to found are returned.
    int first = found.GetSize();
    FindChildren(db(), kClassBatchLog, connectors.at<CPPersistBase>(0)->getID(), TRUE, &found);
    for (int i = first; i < found.GetSize(); ++i)
        logs.push_back(found.at<CPBatchLog>(i));
    return logs;
}

std::vector<CPBatchLogItemBase*> EngineTest::LogItems(CPBatchLog* log, NeoClassID classID,
                                                      CNeoFoundObjects& found)
{
    std::vector<CPBatchLogItemBase*> items;
    int first = found.GetSize();
    FindChildren(db(), classID, log->getID(), FALSE, &found);
    for (int i = first; i < found.GetSize(); ++i)
        items.push_back(found.at<CPBatchLogItemBase>(i));
    return items;
}

int EngineTest::StoredInstances(NeoID batch)
{
    CNeoFoundObjects steps;
    FindChildren(db(), kClassProcessBase, batch, TRUE, &steps);
    int count = 0;
    for (int i = 0; i < steps.GetSize(); ++i)
        count += steps.at<CPProcessBase>(i)->GetRunInstance() == 1;
    return count;
}
