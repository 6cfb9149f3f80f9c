#include <server/agent_watch.h>

#include <server/agent_list.h>
#include <server/batch_scheduler.h>
#include <service/section_lock.h>

#include <model/batch.h>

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

AgentWatch::AgentWatch() : m_checked(0)
{
    InitializeCriticalSection(&m_lock);
}

AgentWatch::~AgentWatch()
{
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
    // A start the agent announced before it took the step is heard first:
    // it sends its started record before it listens for steps.
    gAgentList.ReadAnnouncements();
    std::string name = (LPCTSTR)agent->GetName();
    Watched watched = {instance, agent->getID(), instance->GetAgentStepHandle(), name,
                       gAgentList.StartsHeard(name.c_str()), CString()};
    Forget(instance);
    instance->refer();
    SectionLock lock(m_lock);
    DWORD now = gWatchClock();
    if (m_watched.empty())
        m_checked = now;
    m_watched[instance->getID()] = watched;
    m_answered[name] = now;  // it has just taken the step
}

void AgentWatch::Check()
{
    {
        SectionLock lock(m_lock);
        if (m_watched.empty() || gWatchClock() - m_checked < kPingPeriod)
            return;
        m_checked = gWatchClock();
    }
    ForgetIf([](const Watched& w) { return !StillRuns(w.instance, w.agentID, w.handle); });
    gAgentList.ReadAnnouncements();
    Noted noted;
    std::set<std::string> asked;
    std::vector<std::string> names;
    CNeoFoundObjects agents;  // in the order of `names`
    {
        SectionLock lock(m_lock);
        for (auto& entry : m_watched) {
            Watched& w = entry.second;
            if (!w.lost.IsEmpty())
                continue;
            if (gAgentList.StartsHeard(w.agent.c_str()) != w.starts) {
                w.lost.Format(kAgentRestarted, w.agent.c_str());
                noted.push_back({w.instance->getDatabase(), w.instance->GetParentID()});
            } else if (asked.insert(w.agent).second) {
                CPPersistBase* agent =
                    CPPersistBase::FindByID(w.instance->getDatabase(), kClassAgent, w.agentID);
                if (agent) {
                    agents.Add(agent);
                    names.push_back(w.agent);
                }
            }
        }
    }
    // Each agent is pinged once, with the database lock released: watched
    // instances may go meanwhile. An agent no longer stored counts as silent.
    std::set<std::string> answered;
    for (int i = 0; i < agents.GetSize(); ++i)
        if (agents.at<CPAgent>(i)->Answers())
            answered.insert(names[i]);
    {
        SectionLock lock(m_lock);
        DWORD now = gWatchClock();
        for (const std::string& agent : asked) {
            auto last = m_answered.find(agent);
            if (answered.count(agent) || last == m_answered.end())
                m_answered[agent] = now;
            else if (now - last->second >= kSilenceBound)
                MarkLost(agent, kAgentSilent, noted);
        }
        // Agents without watched steps are no longer timed.
        for (auto it = m_answered.begin(); it != m_answered.end();) {
            bool watched = false;
            for (const auto& entry : m_watched)
                watched |= entry.second.agent == it->first;
            it = watched ? std::next(it) : m_answered.erase(it);
        }
    }
    for (const auto& batch : noted)
        BatchScheduler::NoteBatch(batch.first, batch.second);
}

void AgentWatch::MarkLost(const std::string& agent, const char* format, Noted& noted)
{
    for (auto& entry : m_watched) {
        Watched& w = entry.second;
        if (w.agent == agent && w.lost.IsEmpty()) {
            w.lost.Format(format, agent.c_str());
            noted.push_back({w.instance->getDatabase(), w.instance->GetParentID()});
        }
    }
}

BOOL AgentWatch::TakeLost(const CPProcessBase* instance, CString* message)
{
    CPProcessBase* taken = NULL;
    {
        SectionLock lock(m_lock);
        auto found = m_watched.find(instance->getID());
        if (found == m_watched.end() || found->second.instance != instance ||
            found->second.lost.IsEmpty())
            return FALSE;
        *message = found->second.lost;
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
}
