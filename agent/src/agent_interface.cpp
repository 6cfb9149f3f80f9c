#include <agent/agent_rpc.h>

#include <agent/agent_service.h>
#include <agent/completed_queue.h>
#include <agent/load_statistics.h>
#include <agent/process_list.h>

#include <model/object_stream.h>
#include <model/steps.h>
#include <service/pipe_listener.h>
#include <service/remote_call.h>

#include <seguard/seguard.h>

#include <agent_interface.h>

#include <stdio.h>
#include <string.h>

#include <set>
#include <vector>

namespace
{

const size_t kMaxHostName = 255;
const unsigned kMaxCalls = 200;

// An in-memory database on a memory location: a session's, or the one in
// which a call unpacks a step.
class AgentSessionDatabase
{
public:
    AgentSessionDatabase()
    {
        m_database.fSetting = 2;
        m_database.setLocation(&m_location);
        ResetImage(&m_database);
    }
    ~AgentSessionDatabase() { m_database.close(FALSE); }
    AgentSessionDatabase(const AgentSessionDatabase&) = delete;
    AgentSessionDatabase& operator=(const AgentSessionDatabase&) = delete;

    void LoadStream(const RpcBlob* blob)
    {
        if (blob == NULL || (blob->size > 0 && blob->data == NULL))
            CNeoException::Throw(CNeoException::kBadArgument, "step blob without bytes");
        LoadImage(&m_database, blob->data, blob->size);
    }
    // The first step of the image, referenced, or NULL.
    CPProcessBase* FetchStep()
    {
        CFocusDatabases focus(&m_database, &m_database);
        std::unique_ptr<CNeoIndexIterator> steps(m_database.getIterator(kClassProcessBase, NULL));
        return static_cast<CPProcessBase*>(steps->first());
    }

private:
    CNeoMemLocation m_location;
    CNeoDatabase m_database;
};

class AgentSession
{
public:
    AgentSessionDatabase database;
};

// The open sessions; used only under a ThreadMediatorGuard.
class AgentSessionList
{
public:
    static AgentSession* Create()
    {
        AgentSession* session = new AgentSession;
        s_sessions.insert(session);
        return session;
    }
    // Takes the session out of the list and deletes it, which closes its
    // database; a session that is not listed is left alone.
    static void Delete(AgentSession* session)
    {
        if (s_sessions.erase(session))
            delete session;
    }
    static int Count() { return (int)s_sessions.size(); }

private:
    static inline std::set<AgentSession*> s_sessions;
};

// Runs a body under a ThreadMediatorGuard and answers its status.
template <class Body>
long GuardedCall(Body body)
{
    return MediatedCall(body);
}

// The managers live from start-up to the end of the stop; a call that
// arrives around the stop is answered as stopping.
void RequireManagers()
{
    if (gProcessList == NULL || gCompletedQueue == NULL || gProcessList->IsStopping())
        throw(long) kAgentStatusStopping;
}

// A server's host name as the agent takes it: at most kMaxHostName characters.
bool IsHostName(const char* host)
{
    return host != NULL && strnlen(host, kMaxHostName + 1) <= kMaxHostName;
}

void DeleteSession(AgentSessionContext context)
{
    GuardedCall([&] { AgentSessionList::Delete(static_cast<AgentSession*>(context)); });
}

// Unpacks the step of the blob and hands a free clone of it to the process
// list; the step's handle, 0 when the blob holds no step.
long ExecuteStep(const char* host, RpcBlob* blob)
{
    RequireManagers();
    long bound = gProcessList->BindServerLink(host);
    if (bound != 0)
        throw(long) kAgentStatusNoServerLink;
    AgentSessionDatabase unpacked;
    unpacked.LoadStream(blob);
    CNeoRef<CPProcessBase> step(unpacked.FetchStep());
    if (!step)
        return 0;
    CNeoRef<CPProcessBase> clone(static_cast<CPProcessBase*>(step->clone()));
    clone->SetHostName(host);
    printf("Executing process %s from host %s.\n", (LPCTSTR)clone->GetName(), host);
    fflush(stdout);
    return gProcessList->Add(clone.get());
}

}  // namespace

RPC_STATUS StartAgentRpcServer(const char* endpoint)
{
    return StartPipeListener(AgentInterface_v1_0_s_ifspec, endpoint, kMaxCalls);
}

void StopAgentRpcServer()
{
    StopPipeListener(AgentInterface_v1_0_s_ifspec, FALSE);
}

int AgentSessionCount()
{
    int count = 0;
    GuardedCall([&] { count = AgentSessionList::Count(); });
    return count;
}

void __RPC_USER AgentSessionRundown(AgentSessionContext context)
{
    DeleteSession(context);
}

LONG AgentOpenSession(handle_t, AgentSessionContext* context, RpcBlob*, LONG* status)
{
    *context = NULL;
    *status = GuardedCall([&] { *context = AgentSessionList::Create(); });
    return 0;
}

LONG AgentCloseSession(handle_t, AgentSessionContext* context)
{
    DeleteSession(*context);
    *context = NULL;
    return 0;
}

LONG AgentExecuteStep(handle_t, const char* host, RpcBlob* step, LONG* handle, LONG* status)
{
    *handle = 0;
    if (gProcessList == NULL || gProcessList->IsStopping()) {
        *status = kAgentStatusStopping;
        return 0;
    }
    if (!IsHostName(host)) {
        *status = kAgentStatusRefused;
        return 0;
    }
    *status = GuardedCall([&] { *handle = ExecuteStep(host, step); });
    return 0;
}

LONG AgentCancelStep(handle_t, LONG handle, LONG* status)
{
    *status = GuardedCall([&] {
        RequireManagers();
        CFocusDatabases focus(gNeoDatabase, gNeoTargetDatabase);
        // A running step is killed; one that has ended goes back to its
        // server all the same.
        gProcessList->CancelStep(handle);
    });
    return 0;
}

LONG AgentCancelServerSteps(handle_t binding, const char* host, LONG* status)
{
    return AgentCancelEarlierServerSteps(binding, host, 0, status);
}

LONG AgentCancelEarlierServerSteps(handle_t, const char* host, LONG incarnation, LONG* status)
{
    if (!IsHostName(host)) {
        *status = kAgentStatusRefused;
        return 0;
    }
    *status = GuardedCall([&] {
        RequireManagers();
        gProcessList->CancelServerSteps(host, incarnation);
    });
    return 0;
}

LONG AgentHeldSteps(handle_t, const char* host, AgentReservedPair* handedOut, RpcBlob* held,
                    LONG* status)
{
    handedOut->first = handedOut->second = 0;
    held->size = 0;
    held->data = NULL;
    if (!IsHostName(host)) {
        *status = kAgentStatusRefused;
        return 0;
    }
    *status = GuardedCall([&] {
        RequireManagers();
        std::vector<long> handles = gProcessList->HeldSteps(host);
        StepHandles handed = gProcessList->HandedOut();
        std::vector<BYTE> bytes;
        for (long handle : handles)
            for (int shift = 0; shift < 32; shift += 8)
                bytes.push_back((BYTE)((unsigned long)handle >> shift));
        if (!bytes.empty()) {
            held->data = static_cast<unsigned char*>(MIDL_user_allocate(bytes.size()));
            if (!held->data)
                throw(long) ERROR_NOT_ENOUGH_MEMORY;
            memcpy(held->data, bytes.data(), bytes.size());
            held->size = (unsigned long)bytes.size();
        }
        handedOut->first = handed.first;
        handedOut->second = handed.count;
    });
    return 0;
}

LONG AgentPing(handle_t, LONG* alive, LONG* reserved)
{
    *alive = 1;
    *reserved = 0;
    return 0;
}

// Which step handles this process has handed out (service/step_handles.h):
// a server tells by it whether the steps it handed to this agent are still
// this process's, or ended with an earlier one.
LONG AgentReserved(handle_t, AgentReservedPair* reserved)
{
    StepHandles handles = gProcessList ? gProcessList->HandedOut() : StepHandles{0, 0};
    reserved->first = handles.first;
    reserved->second = handles.count;
    return 0;
}

LONG AgentGetLoad(handle_t, AgentSessionContext*, LONG* load)
{
    *load = gStatistics ? gStatistics->GetLoad() : 0;
    return 0;
}
