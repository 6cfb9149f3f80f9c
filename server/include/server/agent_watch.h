// AgentWatch: the run instances that agents have taken from the step queue,
// watched until their results arrive. An agent heard to start anew since it
// took a step (its started announcement, AgentListManager), one that answers
// a ping sent since then as a process that has not handed out the step's
// handle (the process that took it has ended: its announcement may bear
// another name than the agent object, or be lost), one that answers such a
// ping as the process that took the step but no longer holds it (it was
// cancelled there from elsewhere, or went some other way, and its result
// never came), or one that has not answered a ping for kSilenceBound, has
// lost the step: no result will come for it. The scheduler then ends the
// step without an exit code (CPBatch::MonitorSteps, through the step queue's
// TakeLost). An agent lets a step go only once this server has stored its
// result: a step it no longer holds whose instance still runs here is gone.
//
// A step lost to its agent's silence may still run there (the agent was
// frozen, or cut off), and so may one lost to another process that its name
// reaches: once the agent answers again, and has not started anew
// meanwhile, Check hands the step back to be cancelled there, so that it
// never runs beside a later start of itself. So too a cancel that did not
// reach its agent (Owe). Before the agent gets a new step, the step queue
// takes all that it owes the agent at once (TakeOwed) and cancels it first.
// What is owed belongs to the agent object (its ID), whatever it is called
// now: pings go to its current name, or, once no object has its ID, to the
// name it had last, which also takes what it owed with any new object of
// that name.
//
// Pings go out on threads of their own, each call bounded (AgentLink): Check
// only reads in the answers that have come and sends new pings, so an agent
// that does not answer holds up no one.
//
// The step queue owns it: Watch and Check run on the queue's worker;
// TakeLost on the scheduler thread and the Forget calls wherever the queue
// drops instances; pings on their own threads. One lock guards it all, and
// no call to an agent is made while holding it.
#ifndef SERVER_AGENT_WATCH_H
#define SERVER_AGENT_WATCH_H

#include <server/agent_transport.h>

#include <model/steps.h>

#include <map>
#include <string>
#include <vector>

class AgentWatch {
public:
    // Each agent of a watched step is pinged this often.
    static constexpr DWORD kPingPeriod = 5000;
    // An agent that has not answered for this long has lost its steps.
    static constexpr DWORD kSilenceBound = 60000;

    // A step at its agent, the stored record of a cancel owed for it (its
    // run instance, or a CPOwedCancel; 0: none), and the agent's name, by
    // which the cancel reaches it once no object has the agent's ID.
    struct AgentStep {
        NeoID agentID;
        long handle;
        NeoID recordID;
        std::string agent;
    };

    AgentWatch();
    ~AgentWatch();
    AgentWatch(const AgentWatch&) = delete;
    AgentWatch& operator=(const AgentWatch&) = delete;

    // The instance's agent has just taken it (its agent ID and step handle
    // are set): it is watched, and referenced, from now on.
    void Watch(CPProcessBase* instance);
    // At most every kPingPeriod (with the server database in focus): lets
    // go of the instances no longer running at their agents, learns the
    // agents' current names, hears the waiting announcements and the answers to
    // the pings sent before, marks the steps of agents that started anew or
    // stayed silent as lost (noting their batches for the scheduler), and
    // pings the agents of the others. Answers the lost steps to cancel now:
    // those of agents that answer again; and puts into `ended` the steps
    // owed a cancel whose agents started anew meanwhile (they ended with it).
    std::vector<AgentStep> Check(std::vector<AgentStep>* ended);
    // The message for the instance's end when its agent has lost it; the
    // instance is then no longer watched. `cancelOwed` tells whether the
    // step may still run at its agent (lost to its silence, or to another
    // process of its name; to be cancelled once it answers) or ended with it
    // (it started anew). FALSE while it is not lost.
    BOOL TakeLost(const CPProcessBase* instance, CString* message, BOOL* cancelOwed);
    // A cancel that did not reach the step's agent, or that waits until it
    // answers: handed back by Check once the agent answers a ping sent after
    // now.
    void Owe(const AgentStep& step);
    // Everything owed to the agent object `agentID`, and to agent objects
    // gone since that bore its name `agent`, to cancel now: the caller has
    // just heard from it (with the server database in focus).
    std::vector<AgentStep> TakeOwed(NeoID agentID, const std::string& agent);
    // Lets go of an instance, of a batch's instances, or of all of them and
    // of the lost steps awaiting their agents.
    void Forget(const CPProcessBase* instance);
    void ForgetBatch(NeoID batchID);
    void ForgetAll();
    // Returns once the pings under way have ended (each within the bound of
    // its calls).
    void AwaitPings();

    // The millisecond clock of pings and silences (tests move it on).
    typedef DWORD (*Clock)();
    static void SetClock(Clock clock);
    static DWORD Now();

private:
    struct Watched {
        CPProcessBase* instance;  // referenced
        NeoID agentID;
        long handle;
        std::string agent;    // the agent's name when it took the step
        unsigned long starts; // its starts heard when it took the step
        unsigned long pingsBefore;  // the pings sent before it took the step
        CString lost;         // why its agent lost it; empty while not lost
        BOOL cancelOwed;      // lost where it may run on: cancelled once its agent answers
    };
    // A step lost where it may run on, or a cancel that did not reach the
    // agent: cancelled once the agent answers.
    struct SilentlyLost {
        AgentStep step;
        unsigned long starts;  // its agent's starts heard when it took the step
        DWORD lostAt;
    };
    // An agent of watched or silently lost steps.
    struct Agent {
        std::string name;  // its object's current name, or its last
        BOOL gone = FALSE; // no object has its ID any more
        DWORD answered = 0;  // when it took a step, or was sent a ping it answered
        // When it was sent the last ping it answered: only a ping tells that
        // the process owed the cancels answers (a step taken may be another's).
        DWORD pingAnswered = 0;
        BOOL pinging = FALSE;
        // What its process held, as the latest ping that answered said, and
        // that ping's number.
        AgentHolding holding;
        unsigned long holdingPing = 0;
        std::vector<SilentlyLost> lost;
    };

    // The batches (database, ID) whose steps were found lost.
    typedef std::vector<std::pair<CNeoDatabase*, NeoID>> Noted;

    // Takes out the entries `drop` selects and lets go of their instances.
    template <class Predicate>
    void ForgetIf(Predicate drop);
    // Keeps the lost step to be cancelled once its agent answers a ping sent
    // from `now` on (under the lock).
    void OweCancel(Watched& watched, DWORD now);
    // Marks the watched steps of the silent agent as lost, keeps them to be
    // cancelled once it answers again, and notes their batches.
    void MarkSilent(NeoID agentID, DWORD now, Noted& noted);
    // Takes the agents' current names from their objects in the focus
    // database, or notes that an agent's object is gone.
    void LearnNames();
    // Whether the watched step's agent answered a ping sent since it took
    // the step as a process that has not handed out its handle; or as the
    // process that did, which no longer holds the step (under the lock).
    BOOL TakenByAnEndedProcess(const Watched& watched) const;
    BOOL GoneFromItsAgent(const Watched& watched) const;
    // Sends a ping to the agent on a thread of its own (under the lock).
    void Ping(NeoID agentID);
    static DWORD WINAPI PingThread(void* ping);
    void PingEnded(NeoID agentID, DWORD sent, unsigned long number, BOOL answered,
                   const AgentHolding& holding);

    std::map<NeoID, Watched> m_watched;   // by instance ID
    std::map<NeoID, Agent> m_agents;      // by agent ID
    DWORD m_checked;                       // the last check
    unsigned long m_pingsSent;             // numbers the pings, to any agent
    int m_pings;                           // pings under way
    HANDLE m_noPings;                      // set while none is under way
    CRITICAL_SECTION m_lock;
};

#endif
