// The server's members of steps and agents: starting run instances under
// the instance rules, retries, the choice of agent and the calls to it.
#include <server/agent_transport.h>
#include <server/batch_scheduler.h>
#include <server/passwords.h>
#include <server/step_queue.h>

#include <model/batch.h>
#include <model/run_log.h>

#include <seguard/seguard.h>

#include <stdio.h>

#include <algorithm>
#include <vector>

namespace {

// Runs `call` on the kept connection to the agent `host`, binding one when
// none is kept; when it cannot be bound and `startService` is set, the
// agent's service is started once and the bind tried again. A call that does not
// reach the agent (a restarted agent no longer knows the session) drops the
// connection and is made once more on a fresh one; an agent that does not
// answer in time is not asked again. FALSE when the call did not go through
// or the agent refused (threw its status).
template <class Call>
BOOL CallAgent(const CString& host, BOOL startService, Call call)
{
    KeptAgents& kept = KeptAgentConnections();
    try {
        AgentConnection* connection = kept.Connect(host);
        if (!connection && startService && StartAgentServiceBounded(host))
            connection = kept.Connect(host);
        for (int attempt = 0; connection && attempt < 2; ++attempt) {
            DWORD fault = 0;
            try {
                fault = Guarded([&] { call(connection); });
            } catch (long) {
                return FALSE;
            } catch (const AgentUnreachable& e) {
                fault = e.code;
            }
            if (fault == 0)
                return TRUE;
            kept.Drop(host);
            if (fault == ERROR_TIMEOUT)
                return FALSE;  // asked again, it would only keep the caller waiting again
            connection = attempt == 0 ? kept.Connect(host) : NULL;
        }
    } catch (const AgentUnreachable&) {
        // Bound, but silent: its service runs already.
    }
    return FALSE;
}
}  // namespace

// ---------------------------------------------------------------------------
// CPProcessBase

long CPProcessBase::Start(CPProcessBase* instance)
{
    if (m_runInstance == 1) {
        SetState(kStepRunning, NULL);
        gStepQueue.Add(this);
        return 0;
    }
    if (!instance)
        return 0;
    setDirty(kNeoChanged);
    if (m_instanceMode == kConcurrentInstances) {
        m_activeInstances.addPart(instance->getID());
        instance->Start(NULL);
    } else if (m_instanceMode == kSingleInstance &&
               (m_runState == kStepIdle || (m_runState == kStepRunning && m_replaceFlag))) {
        SetCurrentInstance(instance);
        SetState(kStepRunning, instance);
        instance->Start(NULL);
    } else if (m_instanceMode == kSingleInstance && m_runState == kStepRunning) {
        m_waitingList.Append(instance);
    } else {
        instance->Start(NULL);
    }
    return 0;
}

void CPProcessBase::SetState(long state, CPProcessBase* other)
{
    m_runState = state;
    setDirty(kNeoChanged);
    if (m_instanceMode == kSingleInstance && other) {
        other->SetState(state, NULL);
    } else if (m_instanceMode == kConcurrentInstances && state == kStepFinished) {
        CNeoRef<CPProcessBase> owner(FindDefinition());
        if (owner && owner->m_activeInstances.removePart(other ? other->getID() : getID()))
            owner->setDirty(kNeoChanged);
    }
}

CPProcessBase* CPProcessBase::FindDefinition()
{
    if (m_runInstance == 0) {
        refer();
        return this;
    }
    CNeoAndSelect select;
    select.addTerm(new CNeoIDSelect(m_originalID));
    select.addTerm(new CNeoLongSelect(kTagRunInstance, 0));
    return static_cast<CPProcessBase*>(getDatabase()->findObject(kClassProcessBase, &select));
}

CPProcessBase* CPProcessBase::FindCurrentInstance()
{
    if (m_currentInstance == -1 || m_currentInstance == 0)
        return NULL;
    return static_cast<CPProcessBase*>(FindByID(getDatabase(), kClassProcessBase, m_currentInstance));
}

void CPProcessBase::SetCurrentInstance(CPProcessBase* instance)
{
    m_currentInstance = instance->getID();
}

void CPProcessBase::MarkRunInstance(long flag, NeoID originalID, NeoID runNumber)
{
    setID(0);
    m_runInstance = flag;
    m_originalID = originalID;
    m_runNumber = runNumber;
}

void CPProcessBase::ResetForRun()
{
    m_activeInstances.removeAll();
    m_waitingList.RemoveAll();
    m_retryCount = 0;
    m_currentInstance = 0;
    m_dispatchCount = 0;
    m_counter = 0;
    m_runState = kStepIdle;
    m_runCounter = 0;
    setDirty(kNeoChanged);
}

BOOL CPProcessBase::RetryRuleMatches()
{
    if (m_retryMaximum == 0 || m_retryCount >= m_retryMaximum)
        return FALSE;
    ++m_retryCount;
    setDirty(kNeoChanged);
    return ExitCodeMatches(m_retryOperator, m_retryValue, m_retryUpperValue, m_exitCode);
}

void CPProcessBase::PrepareRetry()
{
    CNeoRef<CPProcessBase> definition(FindDefinition());
    if (definition) {
        m_exitCode = definition->m_exitCode;
        m_serverMessage.setText(definition->GetServerMessage());
    }
    m_standardOutput.setText("");
    m_standardError.setText("");
    m_creationTime = m_exitTime = m_kernelTime = m_userTime = 0;
    setDirty(kNeoChanged);
}

void CPProcessBase::Stop()
{
    // The scheduler stops steps in the middle of its pass: the call to the
    // agent is left to the step queue's worker.
    if (m_agentID != 0 && m_agentStepHandle != 0)
        gStepQueue.AddCancel({m_agentID, m_agentStepHandle, getID()});
}

BOOL CPProcessBase::BeginDispatch()
{
    // A step that waits for an agent is not dispatched: only an offer to an
    // agent that answers counts.
    CNeoFoundObjects candidates;
    GetCandidateAgents(&candidates);
    BOOL offered = candidates.GetSize() > 0;
    candidates.releaseAll();
    if (!offered)
        return FALSE;
    ++m_counter;
    setDirty(kNeoChanged);
    if (m_logItemID == 0)
        CreateLogItem();
    return TRUE;
}

long CPProcessBase::DispatchToAgent()
{
    // Agents are asked with the database lock released: after each call the
    // instance may be gone (its batch deleted meanwhile).
    CNeoFoundObjects candidates;
    GetCandidateAgents(&candidates);
    // The definition counts the hand-overs its instances' agents take; the
    // number this one takes goes with the step and comes back with its
    // result. A refused offer gives its number back, unless a new run has
    // reset the count meanwhile.
    CNeoRef<CPProcessBase> definition(FindDefinition());
    if (definition) {
        m_dispatchCount = ++definition->m_dispatchCount;
        definition->setDirty(kNeoChanged);
    } else {
        m_dispatchCount = m_counter;
    }
    long handle = 0;
    for (int i = 0; i < candidates.GetSize() && handle == 0 && getDatabase(); ++i) {
        CPAgent* agent = candidates.at<CPAgent>(i);
        if (!agent->getDatabase())
            continue;  // deleted while another agent was asked
        printf("Dispatching process %s to %s\n", (LPCTSTR)GetName(), (LPCTSTR)agent->GetName());
        fflush(stdout);
        handle = agent->CreateProcess(this);
        m_agentStepHandle = handle;
        if (handle != 0)
            m_agentID = agent->getID();
    }
    candidates.releaseAll();
    if (handle == 0 && definition && definition->m_dispatchCount == m_dispatchCount)
        --definition->m_dispatchCount;
    if (!getDatabase())
        return 0;
    if (handle != 0)
        NumberLogItem();
    setDirty(kNeoChanged);
    return handle;
}

void CPProcessBase::GetCandidateAgents(CObArray* agents)
{
    struct Candidate {
        NeoID id;
        long load;
    };
    std::vector<Candidate> candidates;
    CNeoDatabase* database = getDatabase();
    int count = m_allowedAgents.GetCount();
    for (int i = 0; i < count; ++i) {
        CNeoRef<CPAgent> agent(
            static_cast<CPAgent*>(m_allowedAgents.FindObjectAt(i, database, kClassAgent)));
        if (!agent)
            continue;
        long pair[2];
        agent->QueryLoad(pair);
        candidates.push_back({agent->getID(), pair[1]});
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.load < b.load; });
    for (const Candidate& candidate : candidates) {
        if (candidate.load == -1)
            continue;
        CPPersistBase* agent = FindByID(database, kClassAgent, candidate.id);
        if (agent)
            agents->Add(agent);
    }
}

BOOL CPProcessBase::HasAgentObject()
{
    const int count = m_allowedAgents.GetCount();
    for (int i = 0; i < count; ++i) {
        CNeoRef<CPPersistBase> agent(m_allowedAgents.FindObjectAt(i, getDatabase(), kClassAgent));
        if (agent)
            return TRUE;
    }
    return FALSE;
}

BOOL CPProcessBase::isPurgeable() const
{
    return m_currentInstance == -1 || m_currentInstance == 0;
}

// ---------------------------------------------------------------------------
// CPAgent

BOOL CPAgent::QueryLoad(long pair[2])
{
    // Each agent is asked once per pass of the step queue.
    KeptAgents& kept = KeptAgentConnections();
    long load = 0;
    if (!kept.KnownLoad(GetName(), &load)) {
        if (!CallAgent(GetName(), TRUE, [&](AgentConnection* connection) { load = connection->GetLoad(); }))
            load = -1;
        kept.KeepLoad(GetName(), load);
    }
    pair[0] = load == -1 ? 0 : getID();
    pair[1] = load;
    return load != -1;
}

BOOL CPAgent::StartAgentService()
{
    return StartAgentServiceBounded(GetName());
}

long CPAgent::CreateProcess(CPProcessBase* step)
{
    // The agent that runs the step is the one that gets its passwords.
    CNeoRef<CPProcessBase> clone(static_cast<CPProcessBase*>(step->clone()));
    RevealPasswords(clone.get());
    // A later process of this server cancels the steps of earlier ones by it.
    clone->SetHandOverIncarnation(ServerIncarnation());
    // What the server ended at this agent is cancelled there before the
    // agent gets a new step: a step lost or stopped never runs beside it.
    // An agent that does not take the step is offered none for a while.
    long handle = 0;
    if (!gStepQueue.SendCancelsBefore(this) ||
        !CallAgent(GetName(), TRUE,
                   [&](AgentConnection* connection) { handle = connection->ExecuteStep(clone.get()); })) {
        KeptAgentConnections().BackOff(GetName());
        return 0;
    }
    if (!step->getDatabase()) {
        // Deleted while the agent took it: nothing would take its result.
        if (!StopProcess(handle))
            gStepQueue.AddCancel(GenericThreadQueueManager::KeepOwedCancel(gNeoDatabase, getID(), handle));
        return 0;
    }
    // Its result may have arrived already while the lock was released.
    if (step->GetRunState() != kStepFinished)
        step->SetState(kStepRunning, step);
    return handle;
}

BOOL CPAgent::StopProcess(long handle)
{
    return StopProcessAt(GetName(), handle);
}

BOOL CPAgent::StopProcessAt(const CString& host, long handle)
{
    return CallAgent(host, FALSE, [&](AgentConnection* connection) {
        if (handle == CPOwedCancel::kHandOverInFlight)
            connection->CancelServerSteps();
        else
            connection->CancelStep(handle);
    });
}
