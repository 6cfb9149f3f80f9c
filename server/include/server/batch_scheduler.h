// The batch scheduler: one database thread that gives every stored batch
// with something to do a tick of its run state machine every 250 ms.
#ifndef SERVER_BATCH_SCHEDULER_H
#define SERVER_BATCH_SCHEDULER_H

#include <service/periodic_worker.h>

#include <functional>
#include <set>

class CPBatch;

// A pass ticks only the batches that are Stopping, Queued or Executing (a
// tick of any other returns at once): it keeps their IDs. The first pass,
// and any pass that finds the number of batches changed, ticks every batch
// and takes the set afresh; between them a batch joins the set when its
// status changes (NoteBatchStatus) and leaves it when a tick leaves it with
// nothing to do. The batches are ticked in ID order, as a walk over the
// class ticks them.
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
    long m_batchCount;  // at the last pass that ticked every batch; -1 before it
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

// Writes an error entry of the running service (printed under -debug).
void ReportEngineError(const CString& text);

#endif
