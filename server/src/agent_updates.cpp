#include <server/agent_updates.h>
#include <server/batch_scheduler.h>
#include <server/step_queue.h>
#include <service/remote_call.h>
#include <service/section_lock.h>

#include <model/batch.h>
#include <model/steps.h>

#include <stdio.h>

AgentUpdateManager gAgentUpdates;

namespace {
const DWORD kApplyPeriod = 1000;

// A run instance whose batch no longer watches it belongs to a run that was
// stopped or replaced, or that a restart interrupted.
BOOL IsWatched(CPProcessBase* instance)
{
    CNeoRef<CPBatch> batch(static_cast<CPBatch*>(
        CPPersistBase::FindByID(instance->getDatabase(), kClassBatch, instance->GetParentID())));
    return batch && batch->GetRunningList().contains(instance->getID());
}

// Why the run of an instance that it no longer watches does not follow its
// result: the run has ended, or it ended the step (its agent lost it) and
// goes on.
CPProcessBase::UnfollowedResult WhyNotFollowed(CPProcessBase* instance)
{
    CNeoRef<CPBatch> batch(static_cast<CPBatch*>(
        CPPersistBase::FindByID(instance->getDatabase(), kClassBatch, instance->GetParentID())));
    BOOL goesOn = batch && batch->GetRunNumber() == instance->GetRunNumber() &&
                  batch->GetPhase() == kPhaseMonitoring;
    return goesOn ? CPProcessBase::kStepEndedFirst : CPProcessBase::kRunEndedFirst;
}

// The result belongs to the dispatch the instance waits for: it runs, its
// dispatch number (the counter, set before the agent got the step) is the
// one the agent returned, and it is not waiting in the step queue for a
// further dispatch. Anything else is a result taken already.
BOOL IsAwaitedResult(CPProcessBase* stored, CPProcessBase* received)
{
    return stored->GetRunState() == kStepRunning && received->GetCounter() == stored->GetCounter() &&
           !gStepQueue.AwaitsDispatch(stored);
}

// When the step ended: the exit time its agent gave it (a file time), as the
// server's local time, never after now; now when it has none. A result that
// waited (for a disk, a restart) still shows the step's own end.
COleDateTime ResultEnd(CPProcessBase* step)
{
    const COleDateTime now = ClockNowDate();
    const ULONGLONG exit = step->GetExitTime();
    if (exit == 0)
        return now;
    const FILETIME exitTime = {(DWORD)exit, (DWORD)(exit >> 32)};
    const COleDateTime ended(exitTime);
    return ended.GetStatus() == COleDateTime::valid && ended < now ? ended : now;
}
}  // namespace

AgentUpdate::AgentUpdate(long id, const void* data, unsigned long length)
    : processID(id), bytes(static_cast<const BYTE*>(data), static_cast<const BYTE*>(data) + length)
{
}

AgentUpdateManager::AgentUpdateManager() : m_accepting(FALSE), m_database(NULL)
{
    InitializeCriticalSection(&m_lock);
    m_view.setLocation(&m_location);
    m_view.fSetting = 2;
}

AgentUpdateManager::~AgentUpdateManager()
{
    for (AgentUpdate* update : m_queue)
        delete update;
    DeleteCriticalSection(&m_lock);
}

void AgentUpdateManager::ResetView()
{
    ResetImage(&m_view);
}

BOOL AgentUpdateManager::Start(CNeoDatabase* database, std::function<void()> applied)
{
    m_database = database;
    m_applied = std::move(applied);
    {
        SectionLock lock(m_lock);
        m_accepting = TRUE;
    }
    m_worker.Start(kApplyPeriod, WorkerThread, this);
    return TRUE;
}

UINT AgentUpdateManager::WorkerThread(void* manager)
{
    AgentUpdateManager* self = static_cast<AgentUpdateManager*>(manager);
    do
        self->Apply();
    while (self->m_worker.Rest());
    return 0;
}

BOOL AgentUpdateManager::Stop()
{
    printf("Stopping agent update manager......");
    fflush(stdout);
    {
        SectionLock lock(m_lock);
        m_accepting = FALSE;
    }
    m_worker.Stop();
    // Deliveries still waiting are applied and stored now, so that none of
    // them waits for ever.
    Apply();
    {
        CNeoLock lock;
        if (m_view.isOpen())
            m_view.close(FALSE);
    }
    printf("stopped.\n");
    fflush(stdout);
    return TRUE;
}

long AgentUpdateManager::Queue(AgentUpdate* update)
{
    if ((int)m_queue.size() >= kMaxQueued) {
        delete update;
        return kRefused;
    }
    m_queue.push_back(update);
    return 0;
}

long AgentUpdateManager::Post(long processID, const void* bytes, unsigned long length)
{
    SectionLock lock(m_lock);
    return Queue(new AgentUpdate(processID, bytes, length));
}

long AgentUpdateManager::Deliver(long processID, const void* bytes, unsigned long length, DWORD bound,
                                 long undecided)
{
    const DWORD arrivedAt = GetTickCount();
    std::shared_ptr<AgentUpdate::Waiter> waiter = std::make_shared<AgentUpdate::Waiter>();
    if (!waiter->stored)
        return LastErrorStatus();
    AgentUpdate* update = new AgentUpdate(processID, bytes, length);
    update->waiter = waiter;
    long queued;
    {
        SectionLock lock(m_lock);
        if (m_accepting) {
            queued = Queue(update);
        } else {
            delete update;
            queued = kRefused;
        }
    }
    if (queued != 0)
        return queued;
    m_worker.Wake();
    const DWORD waited = GetTickCount() - arrivedAt;
    if (WaitForSingleObject(waiter->stored, waited < bound ? bound - waited : 0) != WAIT_OBJECT_0)
        return undecided;
    return waiter->status;
}

int AgentUpdateManager::GetQueuedCount()
{
    SectionLock lock(m_lock);
    return (int)m_queue.size();
}

BOOL AgentUpdateManager::Awaits(long processID)
{
    SectionLock lock(m_lock);
    for (const AgentUpdate* update : m_queue)
        if (update->processID == processID)
            return TRUE;
    return FALSE;
}

void AgentUpdateManager::Apply()
{
    CNeoLock databaseLock;
    std::vector<AgentUpdate*> queue;
    {
        SectionLock lock(m_lock);
        queue.swap(m_queue);
    }
    if (queue.empty())
        return;
    BOOL applied = FALSE;
    {
        CFocusDatabases focus(gNeoDatabase, gNeoTargetDatabase);
        for (AgentUpdate* update : queue) {
            try {
                applied |= ApplyOne(*update);
            } catch (CNeoException* e) {
                CString text;
                text.Format("The result of step %ld could not be applied: %s",
                            update->processID, (LPCTSTR)e->getText());
                e->Delete();
                ReportEngineError(text);
                ResetView();
            }
        }
    }
    // One commit for the pass; every delivery waiting on it hears its status.
    long status = m_database ? CommitChangesReleased(m_database) : 0;
    for (AgentUpdate* update : queue) {
        if (update->waiter) {
            update->waiter->status = status;
            SetEvent(update->waiter->stored);
        }
        delete update;
    }
    if (applied && m_applied)
        m_applied();
}

BOOL AgentUpdateManager::ApplyOne(const AgentUpdate& update)
{
    try {
        LoadImage(&m_view, update.bytes.empty() ? NULL : &update.bytes[0],
                  (unsigned long)update.bytes.size());
    } catch (CNeoException* e) {
        // Not an object stream: nothing to apply.
        e->Delete();
        ResetView();
        return FALSE;
    }
    CNeoRef<CPProcessBase> received(static_cast<CPProcessBase*>(
        CPPersistBase::FindByID(&m_view, kClassProcessBase, update.processID)));
    gNeoDatabase = gNeoTargetDatabase = m_database;
    CNeoRef<CPProcessBase> stored(static_cast<CPProcessBase*>(
        CPPersistBase::FindByID(m_database, kClassProcessBase, update.processID)));
    BOOL applied = received && stored && IsAwaitedResult(stored.get(), received.get());
    if (applied) {
        printf("Updating process %s\n", (LPCTSTR)received->GetName());
        fflush(stdout);
        // The dispatch count stays the server's.
        NeoID dispatches = stored->GetCounter();
        // The agent's copy holds the passwords in plain text; the stored
        // ones stay as they are.
        WithholdPasswords(received.get());
        stored->update(received.get());
        stored->SetCounter(dispatches);
        if (IsWatched(stored.get())) {
            stored->OnAgentUpdate();
            stored->setDirty(kNeoChanged);
        } else {
            // Nothing follows a result of a run that is over, or of a step
            // that its run ended without it: log it, saying so, and let the
            // instance go.
            stored->CompleteLogItem(ResultEnd(stored.get()), WhyNotFollowed(stored.get()));
            m_database->removeObject(stored.get());
        }
    }
    ResetView();
    return applied;
}

void CPProcessBase::MarkFinished()
{
    if (m_instanceMode == kSingleInstance) {
        CNeoRef<CPProcessBase> definition(FindDefinition());
        if (definition)
            definition->SetState(kStepIdle, NULL);
        SetState(kStepFinished, NULL);
    } else if (m_instanceMode == kConcurrentInstances) {
        SetState(kStepFinished, this);
    }
}

void CPProcessBase::MarkEndedWithoutResult()
{
    MarkFinished();
    SetRunState(kStepRunning);
    if (m_instanceMode != kSingleInstance)
        return;
    // Its definition runs it no more: a later instance does not replace it.
    CNeoRef<CPProcessBase> definition(FindDefinition());
    if (definition && definition->m_currentInstance == getID())
        definition->m_currentInstance = -1;
}

long CPProcessBase::OnAgentUpdate()
{
    MarkFinished();
    CompleteLogItem(ResultEnd(this));
    BatchScheduler::NoteBatch(getDatabase(), GetParentID());
    return 0;
}
