// AgentConnection: the console's client of AgentInterface on one machine.
// The agent wizard probes machines with it, and an agent object cancels a
// step through one of its own.
//
// GUARANTEES
// - Connect, Disconnect, Ping and CancelStep never throw: RPC faults come
//   back as their codes.
// - A failed Connect leaves the connection disconnected with nothing bound.
// - Destruction disconnects.
#pragma once

#include <framework/framework.h>

#include <agent_interface.h>

class AgentConnection
{
public:
    AgentConnection();
    virtual ~AgentConnection();
    AgentConnection(const AgentConnection&) = delete;
    AgentConnection& operator=(const AgentConnection&) = delete;

    // Binds to \pipe\zqagent1 on `machine` and opens a session; disconnects
    // first when connected. 0, or the failing RPC status or exception code.
    long Connect(const char* machine);
    // Closes the session and frees the binding; the last RPC status (also
    // the thread's last error when the close raised).
    long Disconnect();
    // The agent's cancel of a step it runs: its status, or the RPC code.
    long CancelStep(long handle);
    // The wizard's probe: TRUE when the agent answers 1 and 0.
    BOOL Ping();

    BOOL IsConnected() const { return m_connected; }
    const CString& GetHost() const { return m_host; }

private:
    RPC_BINDING_HANDLE m_binding;
    CString m_host;
    AgentSessionContext m_session;
    RpcBlob m_emptyBlob;
    BOOL m_connected;
};
