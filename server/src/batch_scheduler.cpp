#include <server/batch_scheduler.h>
#include <service/service_shell.h>

#include <model/batch.h>
#include <model/object_stream.h>

#include <service/remote_call.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

namespace {
const DWORD kTickPeriod = 250;
// Every 500th pass that found changes trims the cache.
const unsigned long kPurgeEveryDirtyPasses = 500;
const long kPurgeAmount = 2000;

// The schedulers alive, for NoteBatchStatus; the lock also guards their
// notes. Made on first use: a scheduler may be a static object itself.
struct SchedulerList {
    std::mutex lock;
    std::vector<BatchScheduler*> schedulers;
};

SchedulerList& Schedulers()
{
    static SchedulerList list;
    return list;
}

BOOL HasWork(CPBatch* batch)
{
    long status = batch->GetStatus();
    return status == kBatchStopping || status == kBatchQueued || status == kBatchExecuting;
}

// A change call's change to the batch, or to an object under it at any
// depth (a trigger's schedule and its periods, a link's conditions), that is
// not on disk yet may still be given up: the batch is not ticked until it is
// on disk or given up, so that no run acts on it.
BOOL AwaitsAChange(CPBatch* batch)
{
    return batch->getDatabase()->mayBeGivenUp(batch->getID());
}

// Runs `work` on the batch; a database failure is reported, not thrown.
void WorkOn(CPBatch* batch, const std::function<void(CPBatch*)>& work)
{
    try {
        work(batch);
    } catch (CNeoException* e) {
        CString text;
        text.Format("The batch %s could not be run: %s", (LPCTSTR)batch->GetName(),
                    (LPCTSTR)e->getText());
        e->Delete();
        ReportEngineError(text);
    }
}
}  // namespace

void ForEachBatch(CNeoDatabase* database, const std::function<void(CPBatch*)>& work)
{
    CFocusDatabases focus(database, database);
    std::unique_ptr<CNeoIndexIterator> batches(database->getIterator(kClassBatch, NULL));
    for (CNeoPersist* object = batches->first(); object; object = batches->nextObject()) {
        CNeoRef<CPBatch> batch(static_cast<CPBatch*>(object));
        WorkOn(batch.get(), work);
    }
}

namespace {
// Runs the commit; a failure is reported and answered as a status.
template <class Commit>
long Reported(Commit commit)
{
    try {
        commit();
    } catch (CNeoException* e) {
        CString text;
        text.Format("The database could not be saved: %s", (LPCTSTR)e->getText());
        long status = NeoExceptionStatus(e);
        e->Delete();
        ReportEngineError(text);
        return status;
    }
    return 0;
}
}  // namespace

long CommitChanges(CNeoDatabase* database)
{
    if (!database->isDirty())
        return 0;
    return Reported([database] { database->commit(FALSE, TRUE, NULL); });
}

bool CommitReleased(CNeoDatabase* database, const std::function<bool()>& mayWrite)
{
    CNeoLock lock;
    const unsigned long needed = database->pendingBlock();
    while (database->durableBlock() < needed && database->pendingBlock() > database->durableBlock()) {
        if (mayWrite && !mayWrite())
            return false;
        // The block written now, or one written before that is not on disk
        // yet: that one first.
        const unsigned long block = database->writeCommit();
        CNeoCriticalRelease release;
        database->flushCommit(block);
    }
    return true;
}

long CommitChangesReleased(CNeoDatabase* database)
{
    return Reported([database] { CommitReleased(database); });
}

void ReportEngineError(const CString& text)
{
    if (ServiceShell::Instance())
        ServiceShell::Instance()->WriteEventLog(EVENTLOG_ERROR_TYPE, text);
}

BatchScheduler::BatchScheduler(CNeoDatabase* database)
    : m_database(database), m_dirtyPasses(0), m_tickedAll(FALSE)
{
    SchedulerList& list = Schedulers();
    std::lock_guard<std::mutex> guard(list.lock);
    list.schedulers.push_back(this);
}

BatchScheduler::~BatchScheduler()
{
    SchedulerList& list = Schedulers();
    std::lock_guard<std::mutex> guard(list.lock);
    list.schedulers.erase(std::find(list.schedulers.begin(), list.schedulers.end(), this));
}

void BatchScheduler::NoteBatchStatus(CPBatch* batch)
{
    if (HasWork(batch))
        NoteBatch(batch->getDatabase(), batch->getID());
}

void BatchScheduler::NoteBatch(CNeoDatabase* database, NeoID batchID)
{
    SchedulerList& list = Schedulers();
    std::lock_guard<std::mutex> guard(list.lock);
    for (BatchScheduler* scheduler : list.schedulers)
        if (scheduler->m_database == database)
            scheduler->m_noted.insert(batchID);
}

void BatchScheduler::TakeNotes()
{
    std::lock_guard<std::mutex> guard(Schedulers().lock);
    m_active.insert(m_noted.begin(), m_noted.end());
    m_noted.clear();
}

void BatchScheduler::Start(CNeoDatabase* database)
{
    m_database = database;
    m_worker.Start(kTickPeriod, [this] { Pass(); });
}

void BatchScheduler::Wake()
{
    m_worker.Wake();
}

void BatchScheduler::Stop()
{
    if (!m_worker.IsRunning())
        return;
    SleepReleased(1000);
    m_worker.Stop();
    ForEachBatch(m_database, [](CPBatch* batch) { batch->ShutDownRun(); });
    CommitChanges(m_database);
}

void BatchScheduler::Pass()
{
    // One pass is one unit under the library lock, as on the scheduler's
    // own database thread: the calls inside it then only count the lock.
    CNeoLock lock;
    CFocusDatabases focus(m_database, m_database);
    if (m_database->isDirty() && ++m_dirtyPasses % kPurgeEveryDirtyPasses == 0)
        m_database->purge(kPurgeAmount);
    if (!m_tickedAll) {
        m_tickedAll = TRUE;
        TickAll();
    } else {
        TickActive();
    }
    // What the pass changed, and what the queue and the result worker changed
    // since, is on disk before the next pass: a crash loses no run's record.
    // No reader waits for the flush.
    CommitChangesReleased(m_database);
}

void BatchScheduler::TickAll()
{
    TakeNotes();
    m_active.clear();
    ForEachBatch(m_database, [this](CPBatch* batch) {
        if (AwaitsAChange(batch) || batch->RunTick())
            m_active.insert(batch->getID());
    });
}

void BatchScheduler::TickActive()
{
    // A tick may give another batch something to do: it is ticked in this
    // pass when its ID comes later, as in a walk over every batch.
    TakeNotes();
    for (auto next = m_active.begin(); next != m_active.end();) {
        NeoID id = *next;
        CNeoIDSelect select(id);
        CNeoRef<CPBatch> batch(static_cast<CPBatch*>(m_database->findObject(kClassBatch, &select)));
        BOOL keep = FALSE;
        if (batch.get() != NULL && AwaitsAChange(batch.get()))
            keep = TRUE;
        else if (batch.get() != NULL)
            WorkOn(batch.get(), [&keep](CPBatch* b) { keep = b->RunTick(); });
        if (!keep)
            m_active.erase(id);
        TakeNotes();
        next = m_active.upper_bound(id);
    }
}
