// The step queue: started run instances wait here until an agent accepts
// them. Its worker offers every queued instance to the agents every 250 ms,
// and at once when an instance is queued. Accepted instances are watched
// until their results arrive (AgentWatch): one whose agent lost it is ended
// by the scheduler.
#ifndef SERVER_STEP_QUEUE_H
#define SERVER_STEP_QUEUE_H

#include <server/agent_watch.h>
#include <service/periodic_worker.h>

#include <model/batch.h>
#include <model/steps.h>

#include <map>
#include <set>
#include <vector>

class GenericThreadQueueManager : public CNodeList<CPProcessBase*, CPProcessBase*> {
public:
    GenericThreadQueueManager();
    virtual ~GenericThreadQueueManager();

    // Starts the worker on `database`; returns 1.
    virtual BOOL Start(CNeoDatabase* database);
    // The database whose changes a pass commits before it hands steps over
    // (Start sets it).
    void SetDatabase(CNeoDatabase* database) { m_database = database; }
    // Ends the worker; returns 1.
    virtual BOOL Stop();
    // One pass of the worker with the server database in focus.
    virtual void ProcessLocked();
    // Queues the instance (referenced while queued); returns 1.
    virtual BOOL Add(CPProcessBase* instance);
    // Hands the steps that agents lost while silent and now answer again to
    // be cancelled, sends the waiting cancels, then offers every queued
    // instance to the agents; the accepted ones leave the queue, the others
    // keep their place.
    virtual void Process();
    // The worker's thread: repeats ProcessLocked every 250 ms, and at once
    // when an instance is queued, until Stop.
    static UINT WorkerThread(void* manager);

    // A step that the server has ended at its agent and that may still run
    // there.
    typedef AgentWatch::AgentStep Cancel;
    // Asks the agent to cancel a step it runs; the worker sends it at its
    // next pass (or the stop, before it ends), so that no other thread calls
    // agents. A cancel the agent does not take is sent again once the agent
    // answers (AgentWatch::Owe), and before the agent gets a new step
    // (SendCancelsBefore). The cancel's stored record is its run instance:
    // one that no run watches and that keeps its agent step handle is owed
    // one (a restart sends it again, CPBatch::ResetAfterRestart), and its
    // handle is cleared once the agent has taken the cancel; and, once the
    // instance is gone with its batch or its agent object is gone, a
    // CPOwedCancel, removed then (a restart sends it again, ServerApp). A
    // cancel without the agent's name takes the name of the agent object
    // from the focus database, or that of its kept cancels.
    void AddCancel(Cancel cancel);
    // The same for a step that may have ended at the agent while no server
    // listened: the cancel goes once the agent answers a ping sent from now
    // on, or before it gets a new step, so that a result it holds for the
    // step can come in first.
    void CancelOnceAnswered(Cancel cancel);
    // A cancel whose run instance is gone, or goes now, from `database`: its
    // CPOwedCancel is stored there (committed with the current change).
    // Where one is stored for the step already, that one is its record.
    static Cancel KeepOwedCancel(CNeoDatabase* database, NeoID agentID, long handle);
    // The agent object `agentID` goes from `database`: the run instances that
    // still hold a step of it know it by that ID alone, so each such step's
    // cancel is kept as a CPOwedCancel with the agent's name, for a restart
    // to reach the machine (committed with the current change).
    static void KeepCancelsOfAgent(CNeoDatabase* database, NeoID agentID);
    // Sends every cancel owed to the agent, on the worker, before it gets a
    // new step (also those owed to a gone agent object of its name); FALSE
    // when one did not reach it (it gets no step now).
    BOOL SendCancelsBefore(CPAgent* agent);

    // Drops the queued instances of a batch, and stops watching its accepted
    // ones; or so for one instance.
    void RemoveBatch(NeoID batchID);
    void Remove(CPProcessBase* instance);
    // The message for the end of an accepted instance whose agent has lost
    // it (it is watched no more), and whether a cancel is owed to its agent
    // (AgentWatch::TakeLost); so too for a queued instance that no agent
    // object can run (none that it is allowed on exists), which has left the
    // queue; FALSE while it is neither.
    BOOL TakeLost(const CPProcessBase* instance, CString* message, BOOL* cancelOwed);
    // Returns once the agent watch's pings under way have ended (each within
    // the bound of its calls).
    void AwaitPings();
    BOOL Contains(const CPProcessBase* instance);
    // Queued and not being handed to an agent right now.
    BOOL AwaitsDispatch(const CPProcessBase* instance);

private:
    // Takes out (and lets go) every queued instance that `drop` selects.
    template <class Predicate>
    void RemoveIf(Predicate drop);

    // Sends the cancels waiting now, to the agents of the focus database.
    void SendCancels();
    // Sends one cancel to the agent of that name: TRUE once the agent has
    // taken it; otherwise it is owed until the agent answers.
    BOOL SendCancel(const CString& agent, Cancel cancel);
    // The agent has taken the cancel: its stored record is cleared.
    void Settle(const Cancel& cancel);
    void SetDispatching(CPProcessBase* instance);
    // Takes the instance out of the queue: no agent object can run it. Its
    // run ends it as lost (TakeLost), its log item saying why.
    void EndWithoutAgent(CPProcessBase* instance);
    // A CPOwedCancel of hand-overs under way for each agent that `offered`
    // may go to (committed with the current change): their IDs. Dropped
    // once the handles the agents took are set, so that the commit that
    // stores those takes the records off the disk.
    std::vector<NeoID> KeepHandOversUnderWay(const std::set<CPProcessBase*>& offered);
    void DropHandOversUnderWay(const std::vector<NeoID>& records);

    std::vector<Cancel> m_cancels;
    // Why each instance taken out by EndWithoutAgent cannot run, by its ID,
    // with its batch's ID, until its run takes it.
    std::map<NeoID, std::pair<NeoID, CString>> m_withoutAgent;
    // The ID each agent's record of hand-overs under way takes, again at
    // every pass: offers refused pass after pass use up no object IDs.
    std::map<NeoID, NeoID> m_handOverRecordIDs;
    // The instance whose dispatch is under way (its agent may return its
    // result before the dispatch ends).
    CPProcessBase* m_dispatching;
    CRITICAL_SECTION m_lock;
    CNeoDatabase* m_database;
    PeriodicWorker m_worker;
    AgentWatch m_watch;
};

// The server's step queue.
extern GenericThreadQueueManager gStepQueue;

#endif
