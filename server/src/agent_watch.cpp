/*
 * Watches run instances that agents took. Each watched entry records its agent, the step handle
 * and the agent's start count. Each agent record keeps its last answer and the newest holding that
 * a ping reported. Check, throttled to kPingPeriod, drops entries that no longer run and refreshes
 * names and announcements. It then marks a step lost when its agent restarted, a newer holding no
 * longer lists the handle as handed out, the agent dropped it, or the agent stayed silent past
 * kSilenceBound, and it notes the affected batches. Lost steps that owe a cancel are returned once
 * the agent answers a later ping. Pings run on their own threads and report through PingEnded
 * under m_lock. TakeLost hands a lost entry over and releases its reference.
 */
#include <server/agent_watch.h>

#include <server/agent_list.h>
#include <server/agent_transport.h>
#include <server/agent_updates.h>
#include <server/batch_scheduler.h>
#include <service/section_lock.h>

#include <model/batch.h>

#include <algorithm>
#include <memory>
#include <set>

namespace {
// What the log item of a step that its agent lost says.
const char kAgentRestarted[] = "The Vantorel agent on %s was restarted while the step ran.";
const char kAgentSilent[] = "The Vantorel agent on %s stopped answering while the step ran.";
const char kAgentDropped[] =
    "The Vantorel agent on %s no longer holds the step and returned no result for it.";

DWORD WatchSystemTicks()
{
    return GetTickCount();
}
// Every time the watch stores or compares comes from this clock, and SetClock(NULL) restores the
// system ticks.
AgentWatch::Clock gWatchClock = WatchSystemTicks;

// A ping on its way, owned by its thread.
struct PingOrder {
    AgentWatch* watch;
    NeoID agentID;
    std::string agent;  // its name
    DWORD sent;            // on the watch's clock
    // Taken from ++m_pingsSent, so the first ping is 1. PingEnded keeps a holding only from a ping
    // numbered above the last kept one, so a late older ping never overwrites a newer answer.
    unsigned long number;  // in the order sent
};

// The instance still runs at the agent that took it when it was watched.
BOOL StillRuns(const CPProcessBase* instance, NeoID agentID, long handle)
{
    // An instance without a database counts as not running.
    return instance->getDatabase() && instance->GetRunState() == kStepRunning &&
           instance->GetAgentID() == agentID && instance->GetAgentStepHandle() == handle;
}
}  // namespace

void AgentWatch::SetClock(Clock clock)
{
    gWatchClock = clock ? clock : WatchSystemTicks;
}

DWORD AgentWatch::Now()
{
    return gWatchClock();
}

AgentWatch::AgentWatch()
    : m_checked(0), m_pingsSent(0), m_pings(0), m_noPings(CreateEventA(NULL, TRUE, TRUE, NULL))
{
    InitializeCriticalSection(&m_lock);
}

AgentWatch::~AgentWatch()
{
    // Ping threads call PingEnded on this object, so destruction waits until none is in flight.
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
    // Checked again because the database lock was released above and a result may have been
    // applied meanwhile.
    if (!StillRuns(instance, watched.agentID, watched.handle))
        return;
    // An older entry for the same instance is released first, so the watch holds at most one
    // reference per instance id.
    Forget(instance);
    // This reference is released by TakeLost or ForgetIf.
    instance->refer();
    SectionLock lock(m_lock);
    DWORD now = gWatchClock();
    if (m_agents.empty())
        m_checked = now;
    // Only a ping sent from now on can tell which process has the step.
    watched.pingsBefore = m_pingsSent;
    m_watched[instance->getID()] = watched;
    Agent& taker = m_agents[watched.agentID];
    taker.name = watched.agent;
    taker.gone = FALSE;
    taker.answered = now;  // it has just taken the step
}

std::vector<AgentWatch::AgentStep> AgentWatch::Check(std::vector<AgentStep>* ended)
{
    {
        SectionLock lock(m_lock);
        if (m_agents.empty() || gWatchClock() - m_checked < kPingPeriod)
            return {};
        // Set before the lock is released, so a concurrent Check returns early.
        m_checked = gWatchClock();
    }
    // A lost step stays until the scheduler takes it, also once its cancel
    // has gone out (which clears its handle).
    ForgetIf([](const Watched& w) {
        // A lost entry is kept while its instance is in a database, even once its handle no longer
        // matches.
        return w.lost.IsEmpty() ? !StillRuns(w.instance, w.agentID, w.handle)
                                : !w.instance->getDatabase();
    });
    LearnNames();
    gAgentList.ReadAnnouncements();
    Noted noted;
    std::vector<AgentStep> cancels;
    {
        SectionLock lock(m_lock);
        DWORD now = gWatchClock();
        std::set<NeoID> running;  // the agents of steps not lost
        for (auto& entry : m_watched) {
            Watched& w = entry.second;
            if (!w.lost.IsEmpty())
                continue;
            // The start count differing from the one stored at Watch means the agent started anew.
            BOOL restarted = gAgentList.StartsHeard(w.agent.c_str()) != w.starts;
            if (restarted || TakenByAnEndedProcess(w)) {
                w.lost.Format(kAgentRestarted, w.agent.c_str());
                // Another process that the name reaches answered: the one
                // that took the step may run it on.
                if (!restarted)
                    OweCancel(w, now);
                noted.push_back({w.instance->getDatabase(), w.instance->GetParentID()});
            } else if (GoneFromItsAgent(w) && StillRuns(w.instance, w.agentID, w.handle) &&
                       !gAgentUpdates.Awaits(w.instance->getID())) {
                // Its result, had one gone back, would be applied by now: the
                // agent gives a step up only once this server has stored it.
                w.lost.Format(kAgentDropped, w.agent.c_str());
                noted.push_back({w.instance->getDatabase(), w.instance->GetParentID()});
            } else {
                // Only agents with a step not yet lost can be marked silent below.
                running.insert(w.agentID);
            }
        }
        for (auto it = m_agents.begin(); it != m_agents.end();) {
            const NeoID id = it->first;
            Agent& agent = it->second;
            if (running.count(id) && now - agent.answered >= kSilenceBound)
                MarkSilent(id, now, noted);
            // Its silently lost steps end once it answers a ping sent since
            // they were lost: cancelled, unless it started anew meanwhile
            // (they ended with it).
            unsigned long starts = agent.lost.empty() ? 0 : gAgentList.StartsHeard(agent.name.c_str());
            for (auto lost = agent.lost.begin(); lost != agent.lost.end();) {
                BOOL restarted = starts != lost->starts;
                // Signed difference: with lostAt 5000 and pingAnswered 4990 the result is -10, so
                // the step waits for a ping sent after it was lost.
                if (!restarted && (LONG)(agent.pingAnswered - lost->lostAt) < 0) {
                    ++lost;
                    continue;
                }
                lost->step.agent = agent.name;
                (restarted ? *ended : cancels).push_back(lost->step);
                lost = agent.lost.erase(lost);
            }
            if (!running.count(id) && agent.lost.empty()) {
                // Erasing the agent also stops pinging it.
                it = m_agents.erase(it);  // nothing of it to watch
                continue;
            }
            // At most one ping per agent is in flight.
            if (!agent.pinging)
                Ping(id);
            ++it;
        }
    }
    // Batches are noted only after m_lock is released.
    for (const auto& batch : noted)
        BatchScheduler::NoteBatch(batch.first, batch.second);
    return cancels;
}

void AgentWatch::MarkSilent(NeoID agentID, DWORD now, Noted& noted)
{
    for (auto& entry : m_watched) {
        Watched& w = entry.second;
        // Entries already lost are skipped, so their message stays and no cancel is owed twice.
        if (w.agentID == agentID && w.lost.IsEmpty()) {
            w.lost.Format(kAgentSilent, w.agent.c_str());
            OweCancel(w, now);
            noted.push_back({w.instance->getDatabase(), w.instance->GetParentID()});
        }
    }
}

void AgentWatch::LearnNames()
{
    // Without a database, names and gone flags stay as they were.
    if (!gNeoDatabase)
        return;
    std::vector<NeoID> ids;
    {
        SectionLock lock(m_lock);
        for (const auto& entry : m_agents)
            ids.push_back(entry.first);
    }
    std::map<NeoID, std::string> names;
    for (NeoID id : ids) {
        CNeoRef<CPPersistBase> agent(CPPersistBase::FindByID(gNeoDatabase, kClassAgent, id));
        if (agent)
            names[id] = (LPCTSTR)agent->GetName();
    }
    SectionLock lock(m_lock);
    for (auto& entry : m_agents) {
        if (std::find(ids.begin(), ids.end(), entry.first) == ids.end())
            continue;  // came meanwhile, with its name
        auto named = names.find(entry.first);
        // No agent object under its id marks it gone, and TakeOwed then matches it by name.
        entry.second.gone = named == names.end();
        if (named != names.end())
            entry.second.name = named->second;
    }
}

void AgentWatch::OweCancel(Watched& watched, DWORD now)
{
    watched.cancelOwed = TRUE;
    Agent& agent = m_agents[watched.agentID];
    const std::string& name = agent.name.empty() ? watched.agent : agent.name;
    agent.lost.push_back({{watched.agentID, watched.handle, watched.instance->getID(), name}, watched.starts, now});
}

BOOL AgentWatch::TakenByAnEndedProcess(const Watched& watched) const
{
    auto found = m_agents.find(watched.agentID);
    if (found == m_agents.end())
        return FALSE;
    const Agent& agent = found->second;
    // Only a ping sent after the watch began counts. A known handed-out set that lacks the handle
    // means a different process took it.
    return agent.holdingPing > watched.pingsBefore && agent.holding.handedOut.Known() &&
           !agent.holding.handedOut.Holds(watched.handle);
}

BOOL AgentWatch::GoneFromItsAgent(const Watched& watched) const
{
    auto found = m_agents.find(watched.agentID);
    if (found == m_agents.end())
        return FALSE;
    const AgentHolding& holding = found->second.holding;
    // The agent said what it holds and handed this handle out, yet no longer holds it.
    return found->second.holdingPing > watched.pingsBefore && holding.saysHeld &&
           holding.handedOut.Holds(watched.handle) &&
           std::find(holding.held.begin(), holding.held.end(), watched.handle) == holding.held.end();
}

void AgentWatch::Owe(const AgentStep& step)
{
    unsigned long starts = gAgentList.StartsHeard(step.agent.c_str());
    SectionLock lock(m_lock);
    DWORD now = gWatchClock();
    if (m_agents.empty())
        m_checked = now;
    Agent& agent = m_agents[step.agentID];
    if (agent.name.empty())
        agent.name = step.agent;
    agent.lost.push_back({step, starts, now});
}

std::vector<AgentWatch::AgentStep> AgentWatch::TakeOwed(NeoID agentID, const std::string& agent)
{
    // An agent object gone since the last check owes by its name already.
    LearnNames();
    std::vector<AgentStep> owed;
    SectionLock lock(m_lock);
    for (auto& entry : m_agents) {
        Agent& owing = entry.second;
        // Steps owed by a gone agent object are taken for any agent of the same name, compared
        // case-insensitively.
        if (entry.first != agentID && !(owing.gone && _stricmp(owing.name.c_str(), agent.c_str()) == 0))
            continue;
        for (const SilentlyLost& lost : owing.lost)
            owed.push_back(lost.step);
        owing.lost.clear();
    }
    return owed;
}

void AgentWatch::Ping(NeoID agentID)
{
    // Callers hold m_lock. The name is copied into the order, so the thread never reads m_agents.
    PingOrder* order = new PingOrder{this, agentID, m_agents[agentID].name, gWatchClock(), ++m_pingsSent};
    HANDLE thread = CreateThread(NULL, 0, PingThread, order, 0, NULL);
    if (!thread) {
        // pinging stays FALSE, so the next Check tries again.
        delete order;  // no answer this time
        return;
    }
    CloseHandle(thread);
    m_agents[agentID].pinging = TRUE;
    // m_noPings is a manual-reset event, set while no ping is in flight; the first ping resets it
    // and the last one to end sets it, which AwaitPings waits for.
    if (m_pings++ == 0)
        ResetEvent(m_noPings);
}

DWORD WINAPI AgentWatch::PingThread(void* data)
{
    // The thread owns the order and deletes it on return.
    std::unique_ptr<PingOrder> order(static_cast<PingOrder*>(data));
    AgentHolding holding;
    BOOL answered = AgentAnswers(order->agent.c_str(), &holding);
    order->watch->PingEnded(order->agentID, order->sent, order->number, answered, holding);
    return 0;
}

void AgentWatch::PingEnded(NeoID agentID, DWORD sent, unsigned long number,
                           BOOL answered, const AgentHolding& holding)
{
    SectionLock lock(m_lock);
    auto found = m_agents.find(agentID);
    if (found != m_agents.end()) {
        Agent& pinged = found->second;
        pinged.pinging = FALSE;
        // The time kept is when the ping was sent, and it only moves forward.
        if (answered && (LONG)(sent - pinged.answered) > 0)
            pinged.answered = sent;
        if (answered && (LONG)(sent - pinged.pingAnswered) > 0)
            pinged.pingAnswered = sent;
        if (answered && number > pinged.holdingPing) {
            pinged.holding = holding;
            pinged.holdingPing = number;
        }
    }
    // The count drops even when the agent was erased meanwhile, so AwaitPings still ends.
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
        // The pointer is compared too, so a different object with the same id is not taken.
        if (found == m_watched.end() || found->second.instance != instance ||
            found->second.lost.IsEmpty())
            return FALSE;
        *message = found->second.lost;
        *cancelOwed = found->second.cancelOwed;
        taken = found->second.instance;
        m_watched.erase(found);
    }
    // Unreferenced outside m_lock.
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
    // References are released after m_lock is left.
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
    // Owed cancels are dropped with the agents.
    m_agents.clear();
}
