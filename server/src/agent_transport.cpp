/*
 * Keeps one process-wide agent transport that binds connections to agent hosts and starts their
 * service. Until one is set, it falls back to a transport that binds nothing and starts nothing.
 * Service starts run under a time bound with the database lock released, and a per-host pending
 * set refuses a second start while an earlier one still runs. KeptAgents caches, per host, a bound
 * connection, a last known load and a back-off time. Replacing the transport drops all three.
 */
#include <server/agent_transport.h>

#include <server/agent_watch.h>
#include <service/section_lock.h>

#include <oscalls/oscalls.h>

#include <memory>
#include <set>

namespace {
class NoAgents : public AgentTransport {
public:
    virtual std::unique_ptr<AgentConnection> Bind(const char*) { return nullptr; }
    virtual BOOL StartAgentService(const char*) { return FALSE; }
};

NoAgents gNoAgents;
// Never null: SetAgentTransport maps NULL to the fallback, so Agents() dereferences without a
// check.
AgentTransport* gTransport = &gNoAgents;
KeptAgents gKeptAgents;
DWORD gServiceStartBound = kServiceStartBound;

// The hosts whose service starts were given up and still go on. Never
// deleted: a start given up may end after the program's static objects.
class PendingStarts {
public:
    PendingStarts() { InitializeCriticalSection(&m_lock); }
    // FALSE when the host's start goes on already.
    BOOL Begin(const std::string& host)
    {
        SectionLock lock(m_lock);
        return m_hosts.insert(host).second;
    }
    void End(const std::string& host)
    {
        SectionLock lock(m_lock);
        m_hosts.erase(host);
    }

private:
    CRITICAL_SECTION m_lock;
    std::set<std::string> m_hosts;
};

PendingStarts& Pending()
{
    static PendingStarts* starts = new PendingStarts;
    return *starts;
}
}  // namespace

BOOL StartAgentServiceBounded(const char* host)
{
    std::string name = host;
    // A host whose start still goes on gets FALSE at once, without a second start or a wait.
    if (!Pending().Begin(name))
        return FALSE;
    // All that the start reads and writes is its own: it may outlive the call.
    std::shared_ptr<BOOL> started = std::make_shared<BOOL>(FALSE);
    // Read once and captured by value, so the start keeps using this transport even if
    // SetAgentTransport replaces it meanwhile.
    AgentTransport* transport = gTransport;
    DWORD outcome;
    {
        // It touches no database: the wait runs with the lock released.
        CNeoCriticalRelease release;
        outcome = RunBoundedCall([transport, name, started] {
            *started = transport->StartAgentService(name.c_str());
        }, gServiceStartBound, [name] { Pending().End(name); });
    }
    if (outcome == ERROR_TIMEOUT)
        return FALSE;  // Pending().End runs when the start has ended
    Pending().End(name);
    // TRUE only when the bounded call ended with outcome 0 and the transport reported the service
    // started.
    return outcome == 0 && *started;
}

void SetServiceStartBound(DWORD ms)
{
    // Zero restores the default bound.
    gServiceStartBound = ms ? ms : kServiceStartBound;
}

AgentTransport& Agents()
{
    return *gTransport;
}

long ServerIncarnation()
{
    static const long incarnation = TakeServerIncarnation();
    return incarnation;
}

BOOL AgentAnswers(const char* host, AgentHolding* holding)
{
    try {
        // An AgentUnreachable thrown by Bind or Ping becomes FALSE; *holding is written only on
        // success.
        std::unique_ptr<AgentConnection> connection = Agents().Bind(host);
        if (!connection)
            return FALSE;
        *holding = connection->Ping();
        return TRUE;
    } catch (const AgentUnreachable&) {
        return FALSE;
    }
}

AgentTransport* SetAgentTransport(AgentTransport* transport)
{
    // The fallback is never handed out: its caller gets NULL instead.
    AgentTransport* previous = gTransport == &gNoAgents ? NULL : gTransport;
    // Cached connections were bound by the old transport, so they go before the switch.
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
    // A failed bind is not cached, so the next Connect for that host tries again.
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
    m_backOffs.clear();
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

void KeptAgents::ForgetLoads()
{
    m_loads.clear();
    const DWORD now = AgentWatch::Now();
    for (auto backOff = m_backOffs.begin(); backOff != m_backOffs.end();) {
        // Unsigned tick difference, correct across wrap: now 5 and a back-off taken at 0xFFFFFFF0
        // give 21.
        if (now - backOff->second >= kRefusalBackOff) {
            backOff = m_backOffs.erase(backOff);
        } else {
            // A host still backed off keeps load -1 across ForgetLoads until its back-off runs
            // out.
            m_loads[backOff->first] = -1;
            ++backOff;
        }
    }
}

void KeptAgents::BackOff(const char* host)
{
    m_backOffs[host] = AgentWatch::Now();
    m_loads[host] = -1;
}
