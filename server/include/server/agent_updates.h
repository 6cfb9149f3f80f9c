// Results of finished steps: the agents post them as object streams, a
// worker applies them to the stored run instances once a second, or at once
// when a result is delivered. A result is applied once: a second delivery of
// the same dispatch's result (an agent offering it again after a lost answer)
// finds the instance finished, or dispatched anew, and is dropped.
#ifndef SERVER_AGENT_UPDATES_H
#define SERVER_AGENT_UPDATES_H

#include <service/periodic_worker.h>

#include <model/object_stream.h>

#include <functional>
#include <memory>
#include <vector>

// One posted result: the run instance's ID and a copy of the stream.
class AgentUpdate {
public:
    AgentUpdate(long processID, const void* bytes, unsigned long length);
    virtual ~AgentUpdate() {}
    long processID;
    std::vector<BYTE> bytes;
    // Where a delivery waits for its result to be stored: the commit's
    // status, then `stored` is set; none for a result only queued. Shared:
    // a delivery answered at its bound leaves it to the worker.
    struct Waiter {
        Waiter() : stored(CreateEventA(NULL, TRUE, FALSE, NULL)), status(0) {}
        ~Waiter() { CloseHandle(stored); }
        HANDLE stored;
        long status;
    };
    std::shared_ptr<Waiter> waiter;
};

class AgentUpdateManager {
public:
    // At most this many results wait.
    static constexpr int kMaxQueued = 15;
    // The answer to a result that was not taken.
    static constexpr long kRefused = 1;

    AgentUpdateManager();
    ~AgentUpdateManager();

    // Starts the worker that applies the results to `database` and then
    // calls `applied` (from its thread) after each pass that applied one;
    // returns 1.
    BOOL Start(CNeoDatabase* database, std::function<void()> applied = nullptr);
    // The database Apply updates (Start sets it).
    void SetDatabase(CNeoDatabase* database) { m_database = database; }
    BOOL Stop();
    // Queues a result: 0 queued, 1 refused (the queue is full).
    long Post(long processID, const void* bytes, unsigned long length);
    // Queues a result, wakes the worker and waits until the result has been
    // applied and the database committed: 0 once it is on disk, 1 when the
    // queue is full or the manager is not running, or the status of the
    // failed commit; `undecided` when the disk has not taken it within
    // `bound` ms (the commit goes on without the caller). Called without
    // the database lock.
    long Deliver(long processID, const void* bytes, unsigned long length, DWORD bound, long undecided);
    // Applies the queued results (in the order posted), commits, and empties
    // the queue.
    void Apply();
    int GetQueuedCount();
    // Whether a result for the run instance waits to be applied.
    BOOL Awaits(long processID);
    // The worker's thread: repeats Apply every second, and at once when a
    // result is delivered, until Stop.
    static UINT WorkerThread(void* manager);

private:
    // Applies one result; FALSE when there was nothing to apply.
    BOOL ApplyOne(const AgentUpdate& update);
    // Empties the view database after a result.
    void ResetView();
    long Queue(AgentUpdate* update);

    CRITICAL_SECTION m_lock;
    BOOL m_accepting;
    std::function<void()> m_applied;
    std::vector<AgentUpdate*> m_queue;
    CNeoMemLocation m_location;
    CNeoDatabase m_view;
    CNeoDatabase* m_database;
    PeriodicWorker m_worker;
};

// The server's result queue.
extern AgentUpdateManager gAgentUpdates;

#endif
