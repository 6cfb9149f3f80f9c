// How the server reaches the agents. CPAgent's members bind a connection to
// an agent's host, start the agent's service when it cannot be bound, and
// make their calls through it. Tests install a stand-in agent here.
#ifndef SERVER_AGENT_TRANSPORT_H
#define SERVER_AGENT_TRANSPORT_H

#include <service/step_handles.h>

#include <model/steps.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

// Thrown by a connection whose call did not reach the agent (the agent is
// gone, or was restarted and no longer knows the session): `code` is the
// RPC status; ERROR_TIMEOUT when the agent did not answer in time.
struct AgentUnreachable {
    DWORD code;
};

// What an agent's answer to a ping tells: the step handles that the agent
// process answering has handed out (unknown where it does not say), and,
// where it says (`saysHeld`), the handles of the steps of this server that
// it still holds, running or ended and not yet returned.
struct AgentHolding {
    StepHandles handedOut = {0, 0};
    BOOL saysHeld = FALSE;
    std::vector<long> held;
};

// One bound conversation with an agent; unbound when deleted.
class AgentConnection {
public:
    virtual ~AgentConnection() {}
    // Returns when the agent answers: what it holds.
    virtual AgentHolding Ping() = 0;
    virtual long GetLoad() = 0;
    // Hands a step to the agent and returns its step handle; throws the
    // agent's status (a long) when the agent refuses the step.
    virtual long ExecuteStep(CPProcessBase* step) = 0;
    // Asks the agent to cancel a step; returns the agent's status.
    virtual long CancelStep(long handle) = 0;
    // Asks the agent to cancel every step that earlier processes of this
    // server gave it (ServerIncarnation); returns the agent's status.
    virtual long CancelServerSteps() = 0;
};

// This server process's incarnation (service/step_handles.h), taken at its
// first use: each step it hands over carries it, and the cancel of the
// steps that its earlier processes handed over keeps those that carry it.
long ServerIncarnation();

class AgentTransport {
public:
    virtual ~AgentTransport() {}
    // A connection to the agent on `host`, or NULL when none can be bound.
    // Throws AgentUnreachable with ERROR_TIMEOUT when the agent does not
    // answer in time: it runs, so starting its service would not help.
    virtual std::unique_ptr<AgentConnection> Bind(const char* host) = 0;
    // Starts the agent service on `host`; TRUE once it runs. Called through
    // StartAgentServiceBounded, on a thread that holds no lock.
    virtual BOOL StartAgentService(const char* host) = 0;
};

// The transport in use. Until the agent link is installed no agent can be
// reached: steps wait in the step queue.
AgentTransport& Agents();
// Whether the agent on `host` answers a ping, asked on a connection of its
// own (so any thread may ask), and what its answer tells; its service is not
// started.
BOOL AgentAnswers(const char* host, AgentHolding* holding);
// Installs `transport` (NULL: none) and forgets the kept connections;
// returns the previous one.
AgentTransport* SetAgentTransport(AgentTransport* transport);

// How long a start of an agent's service is waited for, as long as any call
// to an agent.
const DWORD kServiceStartBound = 10000;
// Starts the agent's service on `host` through the transport and waits for
// it at most the bound: TRUE once it runs. A start not ended by then is
// given up (FALSE) and goes on alone, on a thread of its own that holds no
// lock; until it has ended, the host's service is not started again (FALSE
// at once), so that a machine that does not answer holds up no other
// agent's steps. Call it with the database lock held or not.
BOOL StartAgentServiceBounded(const char* host);
// The bound of such starts (tests shorten it); 0 restores kServiceStartBound.
void SetServiceStartBound(DWORD ms);

// The connections kept open to agents between calls, one per host, and the
// load each agent reported in the current pass of the step queue. Only the
// step queue's worker uses them (and the queue's stop, after the worker).
// A host that did not take a step it was offered is asked nothing in the
// passes of the next kRefusalBackOff (on the agent watch's clock): it
// counts as unreachable until then, and is offered steps again as a silent
// agent is pinged, not in every pass.
class KeptAgents {
public:
    // The kept connection to `host`, bound through the transport when there
    // is none; NULL when it cannot be bound (or thrown as the bind throws).
    AgentConnection* Connect(const char* host);
    // Unbinds the connection to `host`: a call through it did not arrive.
    void Drop(const char* host);
    void DropAll();

    // The load `host` reported in this pass (-1 while it backs off); FALSE
    // when not asked yet.
    BOOL KnownLoad(const char* host, long* load) const;
    void KeepLoad(const char* host, long load);
    // A new pass asks every agent again, but those that back off.
    void ForgetLoads();
    // `host` did not take the step it was offered.
    void BackOff(const char* host);

private:
    std::map<std::string, std::unique_ptr<AgentConnection>> m_connections;
    std::map<std::string, long> m_loads;
    std::map<std::string, DWORD> m_backOffs;  // since when each host backs off
};

// How long a host that did not take a step is offered none.
const DWORD kRefusalBackOff = 5000;
KeptAgents& KeptAgentConnections();

#endif
