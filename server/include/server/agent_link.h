// AgentLink: the server's client of one agent's AgentInterface, and the
// transport that zqserver installs so that CPAgent reaches agents through it.
//
// A link is short-lived: bound to one host, used for one or two calls by the
// thread that created it, unbound when it goes out of scope.
//
// Lock rule: every remote call is made with gNeoCritical released (the agent
// binds back to this server inside AgentExecuteStep, and that call needs the
// lock). Callers that hold it must check again, after a call, what they read
// before it. ExecuteStep encodes the step while holding it. Any thread may
// use links of its own.
//
// Bound: each call waits at most kCallBound for the agent's answer. A call
// not answered by then is given up: it fails with ERROR_TIMEOUT and leaves
// the link unbound, and goes on alone until the agent answers it (or is
// gone). Until then the agent is silent: every call to its pipe, from any
// link, fails at once with ERROR_TIMEOUT, so that no caller waits for it
// twice and it ties up one thread at most. A step that an agent takes after
// its ExecuteStep was given up is cancelled there: the caller counted it as
// refused.
//
// Failures: Bind answers the RPC status (or ERROR_TIMEOUT) and leaves the
// link unbound, never raising. Ping, GetLoad, ExecuteStep and the cancels
// throw a transport failure or a call given up as AgentUnreachable;
// ExecuteStep throws the agent's non-zero status as a long.
#ifndef SERVER_AGENT_LINK_H
#define SERVER_AGENT_LINK_H

#include <server/agent_transport.h>

#include <agent_interface.h>

#include <functional>
#include <string>

// What one call to an agent works on (agent_link.cpp).
struct AgentCall;

class AgentLink {
public:
    // Host names longer than this do not fit the network address.
    static const size_t kMaxHostName = 252;
    // How long a call waits for the agent's answer.
    static constexpr DWORD kCallBound = 10000;

    AgentLink();
    virtual ~AgentLink();
    AgentLink(const AgentLink&) = delete;
    AgentLink& operator=(const AgentLink&) = delete;

    // Binds to the agent on `host` listening on `endpoint` and opens a
    // session; 0, or the status of the failing step (the link stays
    // unbound). A bound link is unbound first.
    RPC_STATUS Bind(const char* host, const char* endpoint = AGENT_PIPE_ENDPOINT);
    void Unbind();
    BOOL IsBound() const { return m_bound; }
    const std::string& GetHostName() const { return m_hostName; }

    // Returns when the agent answers (AgentHeldSteps; AgentReserved for an
    // agent that predates it): the step handles its process has handed out,
    // and which steps of this server it holds.
    AgentHolding Ping();
    long GetLoad();
    // Hands the step (a clone, added to a private image) to the agent; the
    // agent's step handle, or the agent's status thrown as a long.
    long ExecuteStep(CPProcessBase* step);
    // The agent's status.
    long CancelStep(long handle);
    // Cancels every step that earlier processes of this server gave the
    // agent (AgentCancelEarlierServerSteps; every step of this server, for
    // an agent that predates it): its status.
    long CancelServerSteps();

    // The bound of every call (tests shorten it); 0 restores kCallBound.
    static void SetCallBound(DWORD ms);

private:
    // Runs `stub` on the binding and session with the bound; 0, the fault it
    // raised, or ERROR_TIMEOUT. `afterGivenUp` runs once a call given up has
    // ended, with the binding and session still open.
    DWORD CallWithBound(std::function<void(AgentCall&)> stub,
                        std::function<void(AgentCall&)> afterGivenUp = nullptr);
    void FreeBinding();

    RPC_BINDING_HANDLE m_binding;
    AgentSessionContext m_session;
    std::string m_hostName;
    std::string m_address;   // of the agent's pipe: "\\host"
    std::string m_endpoint;
    BOOL m_bound;
};

// Reaches agents through AgentLink on their machines' "\pipe\zqagent1", and
// starts a stopped agent through its machine's service control manager.
class AgentLinkTransport : public AgentTransport {
public:
    // How long StartAgentService waits for the service to report running
    // (its caller waits at most kServiceStartBound, StartAgentServiceBounded).
    static const DWORD kStartTimeout = 30000;

    virtual std::unique_ptr<AgentConnection> Bind(const char* host);
    virtual BOOL StartAgentService(const char* host);

protected:
    // The pipe of the agent on `host`.
    virtual std::string EndpointOf(const char* host);
};

#endif
