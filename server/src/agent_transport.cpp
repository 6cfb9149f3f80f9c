#include <server/agent_transport.h>

namespace {
class NoAgents : public AgentTransport {
public:
    virtual std::unique_ptr<AgentConnection> Bind(const char*) { return nullptr; }
    virtual BOOL StartAgentService(const char*) { return FALSE; }
};

NoAgents gNoAgents;
AgentTransport* gTransport = &gNoAgents;
KeptAgents gKeptAgents;
}  // namespace

AgentTransport& Agents()
{
    return *gTransport;
}

BOOL AgentAnswers(const char* host)
{
    try {
        std::unique_ptr<AgentConnection> connection = Agents().Bind(host);
        if (!connection)
            return FALSE;
        connection->Ping();
        return TRUE;
    } catch (const AgentUnreachable&) {
        return FALSE;
    }
}

AgentTransport* SetAgentTransport(AgentTransport* transport)
{
    AgentTransport* previous = gTransport == &gNoAgents ? NULL : gTransport;
    gKeptAgents.DropAll();
    gTransport = transport ? transport : &gNoAgents;
    return previous;
}

KeptAgents& KeptAgentConnections()
{
    return gKeptAgents;
}

AgentConnection* KeptAgents::Connect(const char* host)
{
    auto found = m_connections.find(host);
    if (found != m_connections.end())
        return found->second.get();
    std::unique_ptr<AgentConnection> connection = Agents().Bind(host);
    AgentConnection* bound = connection.get();
    if (bound)
        m_connections[host] = std::move(connection);
    return bound;
}

void KeptAgents::Drop(const char* host)
{
    m_connections.erase(host);
}

void KeptAgents::DropAll()
{
    m_connections.clear();
    m_loads.clear();
}

BOOL KeptAgents::KnownLoad(const char* host, long* load) const
{
    auto found = m_loads.find(host);
    if (found == m_loads.end())
        return FALSE;
    *load = found->second;
    return TRUE;
}

void KeptAgents::KeepLoad(const char* host, long load)
{
    m_loads[host] = load;
}
