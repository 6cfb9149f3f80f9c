// The batch scheduler: one database thread that gives every stored batch
// with something to do a tick of its run state machine every 250 ms.
#ifndef SERVER_BATCH_SCHEDULER_H
#define SERVER_BATCH_SCHEDULER_H

#include <service/periodic_worker.h>

#include <functional>
#include <set>

class CPBatch;

// A pass ticks only the batches with something to do: it keeps their IDs.
// The first pass ticks every batch and takes the set; after it a batch joins
// the set when its status changes or it is stored (NoteBatchStatus), or when
// a step of its run finishes or goes (NoteBatch), and leaves it when a tick
// finds nothing to do: it is not Stopping, Queued or Executing, or its run
// waits for results. The batches are ticked in ID order, as a walk over the
// class ticks them. A batch that a change call changed (it or an object
// under it) stays in the set untouched until that change is on disk or
// given up: a run never acts on a change that may yet be given up, and a
// give-up never takes back what a run did.
class BatchScheduler {
public:
    explicit BatchScheduler(CNeoDatabase* database = NULL);
    ~BatchScheduler();

    // Starts the scheduler thread on `database`.
    void Start(CNeoDatabase* database);
    // Ends the thread, shuts down the run of every batch and commits.
    void Stop();
    // One pass over the batches with something to do (the thread's work).
    void Pass();
    // Runs the next pass now: a result has arrived.
    void Wake();

    // The batch's status changed (CPBatch::SetStatus): the scheduler of its
    // database takes it into its next pass.
    static void NoteBatchStatus(CPBatch* batch);
    // Something of the run of the batch `batchID` of `database` changed (a
    // result arrived, a run instance was deleted): its next tick looks.
    static void NoteBatch(CNeoDatabase* database, NeoID batchID);

private:
    // Ticks every batch and keeps those left with something to do.
    void TickAll();
    // Ticks the kept batches and those noted since, in ID order.
    void TickActive();
    // Moves the IDs noted for this scheduler's database into the set.
    void TakeNotes();

    CNeoDatabase* m_database;
    unsigned long m_dirtyPasses;
    PeriodicWorker m_worker;
    BOOL m_tickedAll;  // the first pass has ticked every batch
    std::set<NeoID> m_active;
    std::set<NeoID> m_noted;  // guarded by the schedulers' lock
};

// Calls `work` on every stored batch of the database, with the batch's
// database in focus; a database failure on one batch is reported and the
// walk goes on.
void ForEachBatch(CNeoDatabase* database, const std::function<void(CPBatch*)>& work);

// Commits the database when it has changes: 0 once they are on disk. A
// failure is reported and answered as a status, not thrown, so that it ends
// no worker.
long CommitChanges(CNeoDatabase* database);
// Commits the changes pending in `database` in two steps: their block is
// written under the library lock and flushed with the lock released, so
// that no reader or other thread waits for the disk. The caller may hold
// the lock, which is then left completely while the disk flushes: what it
// read before may have changed since. Returns FALSE, having written
// nothing more, when `mayWrite` (asked under the lock before each write)
// says no; else TRUE once what was pending at the call is on disk (or
// given up meanwhile). A failure throws as flushCommit() or writeCommit()
// does; what failed stays pending for the next commit.
bool CommitReleased(CNeoDatabase* database, const std::function<bool()>& mayWrite = nullptr);
// CommitReleased, reported and answered as CommitChanges does: the
// workers' commits.
long CommitChangesReleased(CNeoDatabase* database);

// Writes an error entry of the running service (printed under -debug).
void ReportEngineError(const CString& text);

#endif
