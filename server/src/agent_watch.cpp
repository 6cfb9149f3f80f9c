#include <server/agent_watch.h>

#include <server/agent_list.h>
#include <server/agent_transport.h>
#include <server/batch_scheduler.h>
#include <service/section_lock.h>

#include <model/batch.h>

#include <memory>
#include <set>

namespace {
// What the log item of a step that its agent lost says.
const char kAgentRestarted[] = "The Vantorel agent on %s was restarted while the step ran.";
const char kAgentSilent[] = "The Vantorel agent on %s stopped answering while the step ran.";

DWORD WatchSystemTicks()
{
    return GetTickCount();
}
AgentWatch::Clock gWatchClock = WatchSystemTicks;

// A ping on its way, owned by its thread.
struct PingOrder {
    AgentWatch* watch;
    std::string agent;
    DWORD sent;            // on the watch's clock
    unsigned long number;  // in the order sent
};

// The instance still runs at the agent that took it when it was watched.
BOOL StillRuns(const CPProcessBase* instance, NeoID agentID, long handle)
{
    return instance->getDatabase() && instance->GetRunState() == kStepRunning &&
           instance->GetAgentID() == agentID && instance->GetAgentStepHandle() == handle;
}
}  // namespace

void AgentWatch::SetClock(Clock clock)
{
    gWatchClock = clock ? clock : WatchSystemTicks;
}

AgentWatch::AgentWatch()
    : m_checked(0), m_pingsSent(0), m_pings(0), m_noPings(CreateEventA(NULL, TRUE, TRUE, NULL))
{
    InitializeCriticalSection(&m_lock);
}

AgentWatch::~AgentWatch()
{
    AwaitPings();
    CloseHandle(m_noPings);
    DeleteCriticalSection(&m_lock);
}

void AgentWatch::Watch(CPProcessBase* instance)
{
    if (!StillRuns(instance, instance->GetAgentID(), instance->GetAgentStepHandle()))
        return;  // its result is in already
    CNeoRef<CPAgent> agent(static_cast<CPAgent*>(
        CPPersistBase::FindByID(instance->getDatabase(), kClassAgent, instance->GetAgentID())));
    if (!agent)
        return;
    Watched watched = {instance, agent->getID(), instance->GetAgentStepHandle(),
                       (LPCTSTR)agent->GetName(), 0, 0, CString(), FALSE};
    {
        // A start the agent announced before it took the step is heard
        // first: it sends its started record before it takes steps. Naming
        // its computer may take a name lookup, which needs no database.
        CNeoCriticalRelease release;
        gAgentList.ReadAnnouncements();
        watched.starts = gAgentList.StartsHeard(watched.agent.c_str());
    }
    if (!StillRuns(instance, watched.agentID, watched.handle))
        return;
    Forget(instance);
    instance->refer();
    SectionLock lock(m_lock);
    DWORD now = gWatchClock();
    if (m_agents.empty())
        m_checked = now;
    // Only a ping sent from now on can tell which process has the step.
    watched.pingsBefore = m_pingsSent;
    m_watched[instance->getID()] = watched;
    m_agents[watched.agent].answered = now;  // it has just taken the step
}

std::vector<AgentWatch::AgentStep> AgentWatch::Check(std::vector<AgentStep>* ended)
{
    {
        SectionLock lock(m_lock);
        if (m_agents.empty() || gWatchClock() - m_checked < kPingPeriod)
            return {};
        m_checked = gWatchClock();
    }
    // A lost step stays until the scheduler takes it, also once its cancel
    // has gone out (which clears its handle).
    ForgetIf([](const Watched& w) {
        return w.lost.IsEmpty() ? !StillRuns(w.instance, w.agentID, w.handle)
                                : !w.instance->getDatabase();
    });
    gAgentList.ReadAnnouncements();
    Noted noted;
    std::vector<AgentStep> cancels;
    {
        SectionLock lock(m_lock);
        DWORD now = gWatchClock();
        std::set<std::string> running;  // the agents of steps not lost
        for (auto& entry : m_watched) {
            Watched& w = entry.second;
            if (!w.lost.IsEmpty())
                continue;
            BOOL restarted = gAgentList.StartsHeard(w.agent.c_str()) != w.starts;
            if (restarted || TakenByAnEndedProcess(w)) {
                w.lost.Format(kAgentRestarted, w.agent.c_str());
                // Another process that the name reaches answered: the one
                // that took the step may run it on.
                if (!restarted)
                    OweCancel(w, now);
                noted.push_back({w.instance->getDatabase(), w.instance->GetParentID()});
            } else {
                running.insert(w.agent);
            }
        }
        for (auto it = m_agents.begin(); it != m_agents.end();) {
            const std::string& name = it->first;
            Agent& agent = it->second;
            if (running.count(name) && now - agent.answered >= kSilenceBound)
                MarkSilent(name, now, noted);
            // Its silently lost steps end once it answers a ping sent since
            // they were lost: cancelled, unless it started anew meanwhile
            // (they ended with it).
            unsigned long starts = agent.lost.empty() ? 0 : gAgentList.StartsHeard(name.c_str());
            for (auto lost = agent.lost.begin(); lost != agent.lost.end();) {
                BOOL restarted = starts != lost->starts;
                if (!restarted && (LONG)(agent.pingAnswered - lost->lostAt) < 0) {
                    ++lost;
                    continue;
                }
                (restarted ? *ended : cancels).push_back(lost->step);
                lost = agent.lost.erase(lost);
            }
            if (!running.count(name) && agent.lost.empty()) {
                it = m_agents.erase(it);  // nothing of it to watch
                continue;
            }
            if (!agent.pinging)
                Ping(name);
            ++it;
        }
    }
    for (const auto& batch : noted)
        BatchScheduler::NoteBatch(batch.first, batch.second);
    return cancels;
}

void AgentWatch::MarkSilent(const std::string& agent, DWORD now, Noted& noted)
{
    for (auto& entry : m_watched) {
        Watched& w = entry.second;
        if (w.agent == agent && w.lost.IsEmpty()) {
            w.lost.Format(kAgentSilent, agent.c_str());
            OweCancel(w, now);
            noted.push_back({w.instance->getDatabase(), w.instance->GetParentID()});
        }
    }
}

void AgentWatch::OweCancel(Watched& watched, DWORD now)
{
    watched.cancelOwed = TRUE;
    m_agents[watched.agent].lost.push_back(
        {{watched.agentID, watched.handle, watched.instance->getID()}, watched.starts, now});
}

BOOL AgentWatch::TakenByAnEndedProcess(const Watched& watched) const
{
    auto found = m_agents.find(watched.agent);
    if (found == m_agents.end())
        return FALSE;
    const Agent& agent = found->second;
    return agent.handlesPing > watched.pingsBefore && agent.handles.Known() &&
           !agent.handles.Holds(watched.handle);
}

void AgentWatch::Owe(const std::string& agent, const AgentStep& step)
{
    unsigned long starts = gAgentList.StartsHeard(agent.c_str());
    SectionLock lock(m_lock);
    DWORD now = gWatchClock();
    if (m_agents.empty())
        m_checked = now;
    m_agents[agent].lost.push_back({step, starts, now});
}

std::vector<AgentWatch::AgentStep> AgentWatch::TakeOwed(const std::string& agent)
{
    std::vector<AgentStep> owed;
    SectionLock lock(m_lock);
    auto found = m_agents.find(agent);
    if (found == m_agents.end())
        return owed;
    for (const SilentlyLost& lost : found->second.lost)
        owed.push_back(lost.step);
    found->second.lost.clear();
    return owed;
}

void AgentWatch::Ping(const std::string& agent)
{
    PingOrder* order = new PingOrder{this, agent, gWatchClock(), ++m_pingsSent};
    HANDLE thread = CreateThread(NULL, 0, PingThread, order, 0, NULL);
    if (!thread) {
        delete order;  // no answer this time
        return;
    }
    CloseHandle(thread);
    m_agents[agent].pinging = TRUE;
    if (m_pings++ == 0)
        ResetEvent(m_noPings);
}

DWORD WINAPI AgentWatch::PingThread(void* data)
{
    std::unique_ptr<PingOrder> order(static_cast<PingOrder*>(data));
    StepHandles handles = {0, 0};
    BOOL answered = AgentAnswers(order->agent.c_str(), &handles);
    order->watch->PingEnded(order->agent, order->sent, order->number, answered, handles);
    return 0;
}

void AgentWatch::PingEnded(const std::string& agent, DWORD sent, unsigned long number,
                           BOOL answered, const StepHandles& handles)
{
    SectionLock lock(m_lock);
    auto found = m_agents.find(agent);
    if (found != m_agents.end()) {
        Agent& pinged = found->second;
        pinged.pinging = FALSE;
        if (answered && (LONG)(sent - pinged.answered) > 0)
            pinged.answered = sent;
        if (answered && (LONG)(sent - pinged.pingAnswered) > 0)
            pinged.pingAnswered = sent;
        if (answered && number > pinged.handlesPing) {
            pinged.handles = handles;
            pinged.handlesPing = number;
        }
    }
    if (--m_pings == 0)
        SetEvent(m_noPings);
}

void AgentWatch::AwaitPings()
{
    WaitForSingleObject(m_noPings, INFINITE);
}

BOOL AgentWatch::TakeLost(const CPProcessBase* instance, CString* message, BOOL* cancelOwed)
{
    CPProcessBase* taken = NULL;
    {
        SectionLock lock(m_lock);
        auto found = m_watched.find(instance->getID());
        if (found == m_watched.end() || found->second.instance != instance ||
            found->second.lost.IsEmpty())
            return FALSE;
        *message = found->second.lost;
        *cancelOwed = found->second.cancelOwed;
        taken = found->second.instance;
        m_watched.erase(found);
    }
    taken->unrefer();
    return TRUE;
}

template <class Predicate>
void AgentWatch::ForgetIf(Predicate drop)
{
    std::vector<CPProcessBase*> dropped;
    {
        SectionLock lock(m_lock);
        for (auto it = m_watched.begin(); it != m_watched.end();) {
            if (drop(it->second)) {
                dropped.push_back(it->second.instance);
                it = m_watched.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (CPProcessBase* instance : dropped)
        instance->unrefer();
}

void AgentWatch::Forget(const CPProcessBase* instance)
{
    NeoID id = instance->getID();
    ForgetIf([instance, id](const Watched& w) {
        return w.instance == instance || w.instance->getID() == id;
    });
}

void AgentWatch::ForgetBatch(NeoID batchID)
{
    ForgetIf([batchID](const Watched& w) { return w.instance->GetParentID() == batchID; });
}

void AgentWatch::ForgetAll()
{
    ForgetIf([](const Watched&) { return true; });
    SectionLock lock(m_lock);
    m_agents.clear();
}
