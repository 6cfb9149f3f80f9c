#include <service/pipe_listener.h>

#include <service/section_lock.h>

#include <stdio.h>

#include <algorithm>
#include <set>
#include <string>

namespace
{
// The endpoint map needs the process's bindings: without them its calls
// read through a null vector.
template <class Call>
void WithBindings(Call call)
{
    RPC_BINDING_VECTOR* bindings = NULL;
    if (RpcServerInqBindings(&bindings) == RPC_S_OK) {
        call(bindings);
        RpcBindingVectorFree(&bindings);
    }
}
}  // namespace

BOOL ClaimPipeEndpoint(const char* endpoint)
{
    struct Claimed {
        Claimed() { InitializeCriticalSection(&lock); }
        CRITICAL_SECTION lock;
        std::set<std::string> endpoints;
    };
    static Claimed claimed;
    SectionLock held(claimed.lock);
    if (claimed.endpoints.count(endpoint))
        return TRUE;
    // A named object of the whole computer (services and logged-on users
    // alike) stands for the claim; its handle stays open until the process
    // ends. A backslash in its name would name a folder of the namespace.
    std::string object = std::string("Vantorel endpoint ") + endpoint;
    std::replace(object.begin(), object.end(), '\\', '/');
    HANDLE claim = CreateMutexA(NULL, FALSE, ("Global\\" + object).c_str());
    if (!claim)
        return GetLastError() != ERROR_ACCESS_DENIED;  // denied: another account holds it
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(claim);
        return FALSE;
    }
    claimed.endpoints.insert(endpoint);
    return TRUE;
}

RPC_STATUS StartPipeListener(RPC_IF_HANDLE iface, const char* endpoint, unsigned maxCalls)
{
    RPC_STATUS status = RpcServerUseProtseqEpA((RPC_CSTR) "ncacn_np", maxCalls, (RPC_CSTR)endpoint, NULL);
    if (status != RPC_S_OK && status != RPC_S_DUPLICATE_ENDPOINT)
        return status;
    status = RpcServerRegisterIf(iface, NULL, NULL);
    if (status != RPC_S_OK && status != RPC_S_TYPE_ALREADY_REGISTERED)
        return status;
    printf("Named pipe RPC channel open, listening for incoming connections...\n\n");
    fflush(stdout);
    status = RpcServerListen(1, maxCalls, TRUE);
    return status == RPC_S_ALREADY_LISTENING ? RPC_S_OK : status;
}

void AddToEndpointMap(RPC_IF_HANDLE iface)
{
    WithBindings([&](RPC_BINDING_VECTOR* bindings) { RpcEpRegisterA(iface, bindings, NULL, NULL); });
}

RPC_STATUS StopPipeListener(RPC_IF_HANDLE iface, BOOL waitForCalls)
{
    WithBindings([&](RPC_BINDING_VECTOR* bindings) { RpcEpUnregister(iface, bindings, NULL); });
    return RpcServerUnregisterIf(iface, NULL, waitForCalls);
}
