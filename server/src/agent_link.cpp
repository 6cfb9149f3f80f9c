#include <server/agent_link.h>

#include <service/account_rights.h>
#include <service/section_lock.h>
#include <service/service_wait.h>

#include <model/object_stream.h>

#include <oscalls/oscalls.h>
#include <seguard/seguard.h>

#include <map>
#include <memory>
#include <vector>

// What one call works on. The call owns the link's binding and session
// while it runs; one given up keeps them, and lets them go when it ends.
struct AgentCall {
    RPC_BINDING_HANDLE binding = NULL;
    AgentSessionContext session = NULL;
    DWORD fault = 0;

    ~AgentCall()
    {
        if (session)
            RpcSsDestroyClientContext(&session);
        if (binding)
            RpcBindingFree(&binding);
    }
};

namespace {

DWORD gCallBound = AgentLink::kCallBound;

// The agents' pipes that calls given up still wait on, with how many: while
// one waits, the agent is silent and no other call goes to it, so that no
// caller waits for it twice and it ties up one thread at most. A count may
// pass through -1 when a call ends before its caller has counted it.
class SilentAgents {
public:
    SilentAgents() { InitializeCriticalSection(&m_lock); }
    BOOL IsSilent(const std::string& pipe)
    {
        SectionLock lock(m_lock);
        auto found = m_waiting.find(pipe);
        return found != m_waiting.end() && found->second > 0;
    }
    void Count(const std::string& pipe, long change)
    {
        SectionLock lock(m_lock);
        long& count = m_waiting[pipe];
        count += change;
        if (count == 0)
            m_waiting.erase(pipe);
    }

private:
    CRITICAL_SECTION m_lock;
    std::map<std::string, long> m_waiting;
};

// Never deleted: calls given up may end after the program's static objects.
SilentAgents& Silent()
{
    static SilentAgents* agents = new SilentAgents;
    return *agents;
}

// A transport failure after the bind reaches the caller as AgentUnreachable.
void ThrowIfFailed(DWORD code)
{
    if (code != 0)
        throw AgentUnreachable{code};
}

// The text by which the agent binds back to this server: "\\" + its name.
std::string ServerHostText()
{
    char name[MAX_COMPUTERNAME_LENGTH + 32] = "";
    GetLocalComputerName(name, sizeof name);
    return std::string("\\\\") + name;
}

}  // namespace

void AgentLink::SetCallBound(DWORD ms)
{
    gCallBound = ms ? ms : kCallBound;
}

AgentLink::AgentLink() : m_binding(NULL), m_session(NULL), m_bound(FALSE) {}

AgentLink::~AgentLink()
{
    if (m_bound)
        Unbind();
    FreeBinding();
}

void AgentLink::FreeBinding()
{
    if (m_session)
        RpcSsDestroyClientContext(&m_session);
    m_session = NULL;
    if (m_binding)
        RpcBindingFree(&m_binding);
    m_binding = NULL;
}

DWORD AgentLink::CallWithBound(std::function<void(AgentCall&)> stub,
                               std::function<void(AgentCall&)> afterGivenUp)
{
    std::string pipe = m_address + m_endpoint;
    if (Silent().IsSilent(pipe))
        return ERROR_TIMEOUT;  // asked again, it would only keep the caller waiting again
    std::shared_ptr<AgentCall> call = std::make_shared<AgentCall>();
    std::swap(call->binding, m_binding);
    std::swap(call->session, m_session);
    DWORD outcome;
    {
        // The release stays outside the guard, whose jump would skip its
        // destructor.
        CNeoCriticalRelease release;
        outcome = RunBoundedCall([call, stub] { call->fault = Guarded([&] { stub(*call); }); },
                                 gCallBound, [call, pipe, afterGivenUp] {
                                     if (afterGivenUp)
                                         afterGivenUp(*call);
                                     Silent().Count(pipe, -1);
                                 });
    }
    if (outcome == ERROR_TIMEOUT) {
        Silent().Count(pipe, 1);
        m_bound = FALSE;  // the call keeps the binding and session
        return ERROR_TIMEOUT;
    }
    std::swap(call->binding, m_binding);
    std::swap(call->session, m_session);
    return outcome ? outcome : call->fault;
}

RPC_STATUS AgentLink::Bind(const char* host, const char* endpoint)
{
    if (m_bound)
        Unbind();
    FreeBinding();
    if (strlen(host) > kMaxHostName)
        return RPC_S_STRING_TOO_LONG;
    m_address = std::string("\\\\") + host;
    m_endpoint = endpoint;
    RPC_STATUS status = Os<PipeBindingCalls>().Bind(m_address.c_str(), endpoint, &m_binding);
    if (status == RPC_S_OK)
        status = CallWithBound([](AgentCall& call) {
            RpcBlob empty = {0, NULL};
            long openStatus = 0;
            AgentOpenSession(call.binding, &call.session, &empty, &openStatus);
        });
    if (status != RPC_S_OK) {
        FreeBinding();
        return status;
    }
    m_bound = TRUE;
    m_hostName = host;
    return RPC_S_OK;
}

void AgentLink::Unbind()
{
    m_hostName.clear();
    if (m_session &&
        CallWithBound([](AgentCall& call) { AgentCloseSession(call.binding, &call.session); }) == 0)
        m_session = NULL;
    FreeBinding();
    m_bound = FALSE;
}

AgentHolding AgentLink::Ping()
{
    // All that the call reads and writes is its own: it may outlive this frame.
    struct Question {
        std::string host;
        AgentReservedPair handedOut = {0, 0};
        RpcBlob held = {0, NULL};
        long status = 0;
        ~Question()
        {
            if (held.data)
                MIDL_user_free(held.data);
        }
    };
    std::shared_ptr<Question> asked = std::make_shared<Question>();
    asked->host = ServerHostText();
    DWORD code = CallWithBound([asked](AgentCall& call) {
        AgentHeldSteps(call.binding, asked->host.c_str(), &asked->handedOut, &asked->held,
                       &asked->status);
    });
    AgentHolding holding;
    if (code == RPC_S_PROCNUM_OUT_OF_RANGE) {
        // An agent older than the question tells its handles alone.
        std::shared_ptr<AgentReservedPair> pair = std::make_shared<AgentReservedPair>();
        ThrowIfFailed(
            CallWithBound([pair](AgentCall& call) { AgentReserved(call.binding, pair.get()); }));
        holding.handedOut = {pair->first, pair->second};
        return holding;
    }
    ThrowIfFailed(code);
    if (asked->status != 0)
        return holding;
    holding.handedOut = {asked->handedOut.first, asked->handedOut.second};
    holding.saysHeld = TRUE;
    const unsigned char* bytes = asked->held.data;
    for (unsigned long at = 0; bytes && at + 4 <= asked->held.size; at += 4)
        holding.held.push_back((long)((unsigned long)bytes[at] | (unsigned long)bytes[at + 1] << 8 |
                                      (unsigned long)bytes[at + 2] << 16 |
                                      (unsigned long)bytes[at + 3] << 24));
    return holding;
}

long AgentLink::GetLoad()
{
    std::shared_ptr<long> load = std::make_shared<long>(0);
    ThrowIfFailed(
        CallWithBound([load](AgentCall& call) { AgentGetLoad(call.binding, &call.session, load.get()); }));
    return *load;
}

long AgentLink::ExecuteStep(CPProcessBase* step)
{
    // All that the call reads and writes is its own: it may outlive this frame.
    struct Execution {
        std::string host;
        std::vector<BYTE> image;
        long handle = 0;
        long status = 0;
    };
    std::shared_ptr<Execution> execution = std::make_shared<Execution>();
    execution->host = ServerHostText();
    CNeoMemLocation location;
    CNeoDatabase image;
    image.fSetting = 2;
    image.setLocation(&location);
    ResetImage(&image);
    step->setDirty(kNeoChanged);
    image.addObject(step, TRUE, NULL);
    unsigned long length = 0;
    const BYTE* bytes = GetImageBytes(&image, &length);
    execution->image.assign(bytes, bytes + length);
    image.removeObject(step, TRUE);
    image.close(FALSE);
    DWORD code = CallWithBound(
        [execution](AgentCall& call) {
            RpcBlob blob = {(unsigned long)execution->image.size(), execution->image.data()};
            AgentExecuteStep(call.binding, execution->host.c_str(), &blob, &execution->handle,
                             &execution->status);
        },
        [execution](AgentCall& call) {
            // Taken when the caller had counted it as refused: nothing
            // would watch it or take its result.
            if (call.fault == 0 && execution->status == 0 && execution->handle != 0) {
                long status = 0;
                long handle = execution->handle;
                Guarded([&] { AgentCancelStep(call.binding, handle, &status); });
            }
        });
    ThrowIfFailed(code);
    if (execution->status != 0)
        throw execution->status;
    return execution->handle;
}

long AgentLink::CancelStep(long handle)
{
    std::shared_ptr<long> status = std::make_shared<long>(0);
    ThrowIfFailed(CallWithBound(
        [handle, status](AgentCall& call) { AgentCancelStep(call.binding, handle, status.get()); }));
    return *status;
}

long AgentLink::CancelServerSteps()
{
    struct Cancel {
        std::string host;
        long incarnation = 0;
        long status = 0;
    };
    std::shared_ptr<Cancel> cancel = std::make_shared<Cancel>();
    cancel->host = ServerHostText();
    cancel->incarnation = ServerIncarnation();
    DWORD code = CallWithBound([cancel](AgentCall& call) {
        AgentCancelEarlierServerSteps(call.binding, cancel->host.c_str(), cancel->incarnation,
                                      &cancel->status);
    });
    // An agent older than the call tells no incarnation apart: it cancels
    // every step of this server.
    if (code == RPC_S_PROCNUM_OUT_OF_RANGE)
        code = CallWithBound([cancel](AgentCall& call) {
            AgentCancelServerSteps(call.binding, cancel->host.c_str(), &cancel->status);
        });
    ThrowIfFailed(code);
    return cancel->status;
}

// ---------------------------------------------------------------------------
// AgentLinkTransport

namespace {
class LinkConnection : public AgentConnection {
public:
    virtual AgentHolding Ping() { return link.Ping(); }
    virtual long GetLoad() { return link.GetLoad(); }
    virtual long ExecuteStep(CPProcessBase* step) { return link.ExecuteStep(step); }
    virtual long CancelStep(long handle) { return link.CancelStep(handle); }
    virtual long CancelServerSteps() { return link.CancelServerSteps(); }

    AgentLink link;
};

// Closes a service control handle when it goes out of scope.
struct ServiceHandle {
    explicit ServiceHandle(SC_HANDLE h) : handle(h) {}
    ~ServiceHandle()
    {
        if (handle)
            CloseServiceHandle(handle);
    }
    SC_HANDLE handle;
};
}  // namespace

std::string AgentLinkTransport::EndpointOf(const char*)
{
    return AGENT_PIPE_ENDPOINT;
}

std::unique_ptr<AgentConnection> AgentLinkTransport::Bind(const char* host)
{
    std::unique_ptr<LinkConnection> connection(new LinkConnection);
    RPC_STATUS status = connection->link.Bind(host, EndpointOf(host).c_str());
    if (status == ERROR_TIMEOUT)
        throw AgentUnreachable{ERROR_TIMEOUT};
    if (status != RPC_S_OK)
        return nullptr;
    return std::move(connection);
}

BOOL AgentLinkTransport::StartAgentService(const char* host)
{
    ServiceHandle manager(OpenSCManagerA(host, NULL, SC_MANAGER_ALL_ACCESS));
    if (!manager.handle)
        return FALSE;
    ServiceHandle service(OpenServiceA(manager.handle, "zqagent", SERVICE_ALL_ACCESS));
    if (!service.handle || !StartServiceA(service.handle, 0, NULL))
        return FALSE;
    // A service that stays pending, or reports another state, has not started.
    SERVICE_STATUS state;
    return QueryServiceStatus(service.handle, &state) &&
           WaitWhileServicePending(service.handle, SERVICE_START_PENDING, kStartTimeout, state) ==
               0 &&
           state.dwCurrentState == SERVICE_RUNNING;
}
