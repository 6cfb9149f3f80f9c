// AgentWatch: the run instances that agents have taken from the step queue,
// watched until their results arrive. An agent heard to start anew since it
// took a step (its started announcement, AgentListManager), or one that has
// not answered a ping for kSilenceBound, has lost the step: no result will
// come for it. The scheduler then ends the step without an exit code
// (CPBatch::MonitorSteps, through the step queue's TakeLost).
//
// A step lost to its agent's silence may still run there (the agent was
// frozen, or cut off): once the agent answers again, and has not started
// anew meanwhile, Check hands the step back to be cancelled there, so that
// it never runs beside a later start of itself.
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

    // A step at its agent.
    struct AgentStep {
        NeoID agentID;
        long handle;
    };

    AgentWatch();
    ~AgentWatch();
    AgentWatch(const AgentWatch&) = delete;
    AgentWatch& operator=(const AgentWatch&) = delete;

    // The instance's agent has just taken it (its agent ID and step handle
    // are set): it is watched, and referenced, from now on.
    void Watch(CPProcessBase* instance);
    // At most every kPingPeriod: lets go of the instances no longer running
    // at their agents, hears the waiting announcements and the answers to
    // the pings sent before, marks the steps of agents that started anew or
    // stayed silent as lost (noting their batches for the scheduler), and
    // pings the agents of the others. Answers the lost steps to cancel now:
    // those of agents that answer again.
    std::vector<AgentStep> Check();
    // The message for the instance's end when its agent has lost it; the
    // instance is then no longer watched. FALSE while it is not lost.
    BOOL TakeLost(const CPProcessBase* instance, CString* message);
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

private:
    struct Watched {
        CPProcessBase* instance;  // referenced
        NeoID agentID;
        long handle;
        std::string agent;    // the agent's name
        unsigned long starts; // its starts heard when it took the step
        CString lost;         // why its agent lost it; empty while not lost
    };
    // A step lost to its agent's silence, cancelled once the agent answers.
    struct SilentlyLost {
        AgentStep step;
        unsigned long starts;  // its agent's starts heard when it took the step
        DWORD lostAt;
    };
    // An agent of watched or silently lost steps.
    struct Agent {
        DWORD answered = 0;  // when it took a step, or was sent a ping it answered
        BOOL pinging = FALSE;
        std::vector<SilentlyLost> lost;
    };

    // The batches (database, ID) whose steps were found lost.
    typedef std::vector<std::pair<CNeoDatabase*, NeoID>> Noted;

    // Takes out the entries `drop` selects and lets go of their instances.
    template <class Predicate>
    void ForgetIf(Predicate drop);
    // Marks the watched steps of the silent agent as lost, keeps them to be
    // cancelled once it answers again, and notes their batches.
    void MarkSilent(const std::string& agent, DWORD now, Noted& noted);
    // Sends a ping to the agent on a thread of its own (under the lock).
    void Ping(const std::string& agent);
    static DWORD WINAPI PingThread(void* ping);
    void PingEnded(const std::string& agent, DWORD sent, BOOL answered);

    std::map<NeoID, Watched> m_watched;   // by instance ID
    std::map<std::string, Agent> m_agents;  // by name
    DWORD m_checked;                       // the last check
    int m_pings;                           // pings under way
    HANDLE m_noPings;                      // set while none is under way
    CRITICAL_SECTION m_lock;
};

#endif
