#include <server/step_queue.h>

#include <server/agent_transport.h>
#include <server/batch_scheduler.h>
#include <service/section_lock.h>

#include <model/batch.h>

#include <stdio.h>

#include <iterator>
#include <memory>
#include <set>
#include <vector>

GenericThreadQueueManager gStepQueue;

namespace {
const DWORD kQueuePeriod = 250;
// What the log item of a step says that no agent object can run.
const char kNoAgentChosen[] = "The step did not run: no agent is chosen to run it (its Agents page is empty).";
const char kNoAgentLeft[] =
    "The step did not run: the agents chosen to run it (on its Agents page) no longer exist.";

}  // namespace

GenericThreadQueueManager::GenericThreadQueueManager() : m_dispatching(NULL), m_database(NULL)
{
    InitializeCriticalSection(&m_lock);
}

GenericThreadQueueManager::~GenericThreadQueueManager()
{
    DeleteCriticalSection(&m_lock);
}

BOOL GenericThreadQueueManager::Start(CNeoDatabase* database)
{
    m_database = database;
    m_worker.Start(kQueuePeriod, WorkerThread, this);
    return TRUE;
}

UINT GenericThreadQueueManager::WorkerThread(void* manager)
{
    GenericThreadQueueManager* self = static_cast<GenericThreadQueueManager*>(manager);
    do
        self->ProcessLocked();
    while (self->m_worker.Rest());
    return 0;
}

BOOL GenericThreadQueueManager::Stop()
{
    printf("Stopping generic thread queue manager......");
    fflush(stdout);
    SleepReleased(500);
    m_worker.Stop();
    RemoveIf([](CPProcessBase*) { return true; });
    m_watch.ForgetAll();
    {
        SectionLock lock(m_lock);
        m_withoutAgent.clear();
    }
    AwaitPings();
    if (m_database) {
        CFocusDatabases focus(m_database, m_database);
        SendCancels();
    }
    KeptAgentConnections().DropAll();
    printf("stopped.\n");
    fflush(stdout);
    return TRUE;
}

void GenericThreadQueueManager::ProcessLocked()
{
    CFocusDatabases focus(m_database, m_database);
    Process();
}

namespace {

// The CPOwedCancel records of the agent object `agentID`: those of its step
// `handle`, or all of them for handle 0.
void FindOwedCancels(CNeoDatabase* database, NeoID agentID, long handle, CNeoFoundObjects* found)
{
    std::unique_ptr<CNeoIndexIterator> records(database->getIterator(kClassOwedCancel, NULL));
    for (CNeoPersist* record = records->first(); record; record = records->nextObject()) {
        CNeoRef<CPOwedCancel> owed(static_cast<CPOwedCancel*>(record));
        if (owed->GetAgentID() == agentID && (handle == 0 || owed->GetStepHandle() == handle))
            found->Add(owed.release());
    }
}

// The name of the agent object `agentID` in `database`; once the object is
// gone, the name its owed cancels were kept with.
CString AgentName(CNeoDatabase* database, NeoID agentID)
{
    CNeoRef<CPPersistBase> agent(CPPersistBase::FindByID(database, kClassAgent, agentID));
    if (agent)
        return agent->GetName();
    CNeoFoundObjects owed;
    FindOwedCancels(database, agentID, 0, &owed);
    return owed.GetSize() > 0 ? owed.at<CPOwedCancel>(0)->GetAgentName() : CString();
}

// Removes the CPOwedCancel `id` from `database` where it still is.
void RemoveOwedCancel(CNeoDatabase* database, NeoID id)
{
    CNeoIDSelect select(id);
    CNeoRef<CNeoPersist> record(database->findObject(kClassOwedCancel, &select));
    if (record)
        database->removeObject(record.get());
}

// A cancel without its agent's name takes that of its agent in the focus
// database, where it is known.
void NameItsAgent(GenericThreadQueueManager::Cancel& cancel)
{
    if (cancel.agent.empty() && gNeoDatabase)
        cancel.agent = (LPCTSTR)AgentName(gNeoDatabase, cancel.agentID);
}

}  // namespace

void GenericThreadQueueManager::AddCancel(Cancel cancel)
{
    NameItsAgent(cancel);
    SectionLock lock(m_lock);
    m_cancels.push_back(cancel);
}

GenericThreadQueueManager::Cancel GenericThreadQueueManager::KeepOwedCancel(CNeoDatabase* database,
                                                                          NeoID agentID, long handle)
{
    CNeoFoundObjects kept;
    FindOwedCancels(database, agentID, handle, &kept);
    if (kept.GetSize() > 0) {
        CPOwedCancel* owed = kept.at<CPOwedCancel>(0);
        return {agentID, handle, owed->getID(), (LPCTSTR)owed->GetAgentName()};
    }
    const CString agentName = AgentName(database, agentID);
    CNeoRef<CPOwedCancel> owed(static_cast<CPOwedCancel*>(CPOwedCancel::Create()));
    owed->Set(agentID, agentName, handle);
    database->addObject(owed.get());
    owed->setDirty();
    return {agentID, handle, owed->getID(), (LPCTSTR)agentName};
}

void GenericThreadQueueManager::KeepCancelsOfAgent(CNeoDatabase* database, NeoID agentID)
{
    CNeoFoundObjects instances;
    CNeoLongSelect runInstances(kTagRunInstance, 1);
    database->findObject(kClassProcessBase, &runInstances, TRUE, NULL, &instances);
    for (int i = 0; i < instances.GetSize(); ++i) {
        CPProcessBase* instance = instances.at<CPProcessBase>(i);
        if (instance->GetAgentID() == agentID && instance->GetAgentStepHandle() != 0)
            KeepOwedCancel(database, agentID, instance->GetAgentStepHandle());
    }
}

void GenericThreadQueueManager::CancelOnceAnswered(Cancel cancel)
{
    NameItsAgent(cancel);
    if (cancel.agent.empty())
        AddCancel(cancel);  // settled at the next pass: no one to ask
    else
        m_watch.Owe(cancel);
}

void GenericThreadQueueManager::SendCancels()
{
    std::vector<Cancel> cancels;
    {
        SectionLock lock(m_lock);
        cancels.swap(m_cancels);
    }
    for (const Cancel& cancel : cancels) {
        // An agent object gone since leaves the name it had.
        CNeoRef<CPPersistBase> agent(CPPersistBase::FindByID(gNeoDatabase, kClassAgent, cancel.agentID));
        if (agent)
            SendCancel(agent->GetName(), cancel);
        else if (!cancel.agent.empty())
            SendCancel(cancel.agent.c_str(), cancel);
        else
            Settle(cancel);  // the agent is no longer known: no one to ask
    }
}

BOOL GenericThreadQueueManager::SendCancelsBefore(CPAgent* agent)
{
    const CString name = agent->GetName();
    std::vector<Cancel> owed = m_watch.TakeOwed(agent->getID(), (LPCTSTR)name);
    std::vector<Cancel> waiting;
    {
        SectionLock lock(m_lock);
        waiting.swap(m_cancels);
    }
    for (const Cancel& cancel : waiting) {
        CNeoRef<CPPersistBase> owing(CPPersistBase::FindByID(gNeoDatabase, kClassAgent, cancel.agentID));
        if (cancel.agentID == agent->getID() || (!owing && name.CompareNoCase(cancel.agent.c_str()) == 0))
            owed.push_back(cancel);
        else
            AddCancel(cancel);
    }
    // After one that does not arrive the agent is not asked again now: the
    // others wait with it.
    BOOL sent = TRUE;
    for (Cancel& cancel : owed) {
        if (sent) {
            sent = SendCancel(name, cancel);
        } else {
            cancel.agent = (LPCTSTR)name;
            m_watch.Owe(cancel);
        }
    }
    return sent;
}

BOOL GenericThreadQueueManager::SendCancel(const CString& agent, Cancel cancel)
{
    cancel.agent = (LPCTSTR)agent;
    if (!CPAgent::StopProcessAt(agent, cancel.handle)) {
        m_watch.Owe(cancel);
        return FALSE;
    }
    // The step ran until now, unless its result is on its way (which then
    // ends the item at the step's own end).
    if (gNeoDatabase && cancel.recordID != 0) {
        CNeoRef<CPProcessBase> instance(static_cast<CPProcessBase*>(
            CPPersistBase::FindByID(gNeoDatabase, kClassProcessBase, cancel.recordID)));
        if (instance && instance->GetAgentStepHandle() == cancel.handle)
            instance->LogCancelTaken(ClockNowDate());
    }
    Settle(cancel);
    return TRUE;
}

void GenericThreadQueueManager::Settle(const Cancel& cancel)
{
    if (!gNeoDatabase)
        return;
    if (cancel.handle == CPOwedCancel::kHandOverInFlight) {
        // Its own record only: another may stand for hand-overs under way.
        RemoveOwedCancel(gNeoDatabase, cancel.recordID);
        return;
    }
    // Every record of the step's cancel goes: the CPOwedCancel ones, and the
    // handle its run instance keeps.
    CNeoFoundObjects owed;
    FindOwedCancels(gNeoDatabase, cancel.agentID, cancel.handle, &owed);
    for (int i = 0; i < owed.GetSize(); ++i)
        gNeoDatabase->removeObject(owed.at<CPOwedCancel>(i));
    if (cancel.recordID == 0)
        return;
    CNeoRef<CPProcessBase> instance(static_cast<CPProcessBase*>(
        CPPersistBase::FindByID(gNeoDatabase, kClassProcessBase, cancel.recordID)));
    // A retried instance has another handle: its new dispatch owes nothing.
    if (!instance || instance->GetAgentStepHandle() != cancel.handle)
        return;
    instance->SetAgentStepHandle(0);
    instance->setDirty(kNeoChanged);
}

BOOL GenericThreadQueueManager::Add(CPProcessBase* instance)
{
    // A retry waits for an agent again: the agent that had it has finished.
    m_watch.Forget(instance);
    {
        SectionLock lock(m_lock);
        instance->refer();
        AddTail(instance);
    }
    printf("Queued process %s\n", (LPCTSTR)instance->GetName());
    fflush(stdout);
    m_worker.Wake();
    return TRUE;
}

void GenericThreadQueueManager::Process()
{
    std::vector<Cancel> ended;
    for (const Cancel& lost : m_watch.Check(&ended))
        AddCancel(lost);
    for (const Cancel& gone : ended)
        Settle(gone);
    SendCancels();
    // The agents are asked without holding the queue's lock: a call to an
    // agent gives up the database lock while it waits, and a thread that
    // holds the database lock may be waiting for the queue's lock.
    CNeoFoundObjects pending;
    {
        SectionLock lock(m_lock);
        for (POSITION at = GetHeadPosition(); at;) {
            CPProcessBase* instance = GetNext(at);
            instance->refer();
            pending.Add(instance);
        }
    }
    // Every agent is asked for its load once in the pass. Each instance
    // that an agent can be asked to take is numbered and its log item
    // created first (one that waits for an agent is left as it is), and
    // one commit puts them on disk before any agent has a step, so that a
    // result finds them after a crash of this server; while the disk refuses
    // that commit, no step goes out. Which agent took a step is stored by
    // the scheduler's next commit: until then each agent asked has a record
    // of hand-overs under way in that commit too, so that a server that ends
    // first cancels at its next start what it may have left running there.
    KeptAgentConnections().ForgetLoads();
    std::set<CPProcessBase*> offered;  // those with an agent to offer them to
    for (int i = 0; i < pending.GetSize(); ++i) {
        CPProcessBase* instance = pending.at<CPProcessBase>(i);
        if (!instance->getDatabase() || !Contains(instance))
            continue;
        if (!instance->HasAgentObject())
            EndWithoutAgent(instance);  // it would wait for good
        else if (instance->BeginDispatch())
            offered.insert(instance);
    }
    const std::vector<NeoID> underWay = KeepHandOversUnderWay(offered);
    if (m_database && CommitChangesReleased(m_database) != 0) {
        DropHandOversUnderWay(underWay);  // no step goes out
        return;
    }
    for (int i = 0; i < pending.GetSize(); ++i) {
        CPProcessBase* instance = pending.at<CPProcessBase>(i);
        if (!Contains(instance))
            continue;  // its batch was stopped meanwhile
        if (!instance->getDatabase()) {
            Remove(instance);  // deleted with its batch
            continue;
        }
        if (!offered.count(instance))
            continue;  // it waits for an agent
        SetDispatching(instance);
        long handle = instance->DispatchToAgent();
        SetDispatching(NULL);
        if (handle == 0)
            continue;
        if (Contains(instance)) {
            Remove(instance);
            m_watch.Watch(instance);
        } else {
            instance->Stop();  // its run ended while the agent was asked
        }
    }
    // Gone with the commit that stores the handles taken.
    DropHandOversUnderWay(underWay);
}

std::vector<NeoID> GenericThreadQueueManager::KeepHandOversUnderWay(
    const std::set<CPProcessBase*>& offered)
{
    if (!m_database)
        return {};
    std::set<NeoID> agents;
    for (CPProcessBase* instance : offered) {
        CNeoFoundObjects candidates;
        instance->GetCandidateAgents(&candidates);
        for (int i = 0; i < candidates.GetSize(); ++i)
            agents.insert(candidates.at<CPAgent>(i)->getID());
        candidates.releaseAll();
    }
    std::vector<NeoID> records;
    for (NeoID agentID : agents) {
        NeoID& id = m_handOverRecordIDs[agentID];
        if (id != 0)
            RemoveOwedCancel(m_database, id);  // where a failed pass left it
        CNeoRef<CPOwedCancel> record(static_cast<CPOwedCancel*>(CPOwedCancel::Create()));
        record->Set(agentID, AgentName(m_database, agentID), CPOwedCancel::kHandOverInFlight);
        record->setID(id);  // 0 the first time: a new one
        m_database->addObject(record.get());
        record->setDirty();
        id = record->getID();
        records.push_back(id);
    }
    return records;
}

void GenericThreadQueueManager::DropHandOversUnderWay(const std::vector<NeoID>& records)
{
    for (NeoID id : records)
        RemoveOwedCancel(m_database, id);
}

void GenericThreadQueueManager::EndWithoutAgent(CPProcessBase* instance)
{
    // The item says so; the run ends it as a lost step, which no link follows.
    if (instance->GetLogItemID() == 0)
        instance->CreateLogItem();
    const char* why = instance->GetAllowedAgents().GetCount() == 0 ? kNoAgentChosen : kNoAgentLeft;
    Remove(instance);
    {
        SectionLock lock(m_lock);
        m_withoutAgent[instance->getID()] = {instance->GetParentID(), why};
    }
    printf("No agent can run process %s\n", (LPCTSTR)instance->GetName());
    fflush(stdout);
    BatchScheduler::NoteBatch(instance->getDatabase(), instance->GetParentID());
}

void GenericThreadQueueManager::SetDispatching(CPProcessBase* instance)
{
    SectionLock lock(m_lock);
    m_dispatching = instance;
}

BOOL GenericThreadQueueManager::AwaitsDispatch(const CPProcessBase* instance)
{
    SectionLock lock(m_lock);
    return instance != m_dispatching && Contains(instance);
}

template <class Predicate>
void GenericThreadQueueManager::RemoveIf(Predicate drop)
{
    std::vector<CPProcessBase*> dropped;
    {
        SectionLock lock(m_lock);
        for (POSITION at = GetHeadPosition(); at;) {
            POSITION here = at;
            CPProcessBase* instance = GetNext(at);
            if (drop(instance)) {
                RemoveAt(here);
                dropped.push_back(instance);
            }
        }
    }
    for (CPProcessBase* instance : dropped)
        instance->unrefer();
}

void GenericThreadQueueManager::RemoveBatch(NeoID batchID)
{
    RemoveIf([batchID](CPProcessBase* instance) { return instance->GetParentID() == batchID; });
    m_watch.ForgetBatch(batchID);
    SectionLock lock(m_lock);
    for (auto ended = m_withoutAgent.begin(); ended != m_withoutAgent.end();)
        ended = ended->second.first == batchID ? m_withoutAgent.erase(ended) : std::next(ended);
}

void GenericThreadQueueManager::Remove(CPProcessBase* instance)
{
    RemoveIf([instance](CPProcessBase* queued) { return queued == instance; });
    m_watch.Forget(instance);
}

BOOL GenericThreadQueueManager::TakeLost(const CPProcessBase* instance, CString* message,
                                         BOOL* cancelOwed)
{
    {
        SectionLock lock(m_lock);
        auto ended = m_withoutAgent.find(instance->getID());
        if (ended != m_withoutAgent.end()) {
            *message = ended->second.second;
            *cancelOwed = FALSE;
            m_withoutAgent.erase(ended);
            return TRUE;
        }
    }
    return m_watch.TakeLost(instance, message, cancelOwed);
}

void GenericThreadQueueManager::AwaitPings()
{
    CNeoCriticalRelease release;
    m_watch.AwaitPings();
}

BOOL GenericThreadQueueManager::Contains(const CPProcessBase* instance)
{
    SectionLock lock(m_lock);
    for (POSITION at = GetHeadPosition(); at;)
        if (GetNext(at) == instance)
            return TRUE;
    return FALSE;
}
