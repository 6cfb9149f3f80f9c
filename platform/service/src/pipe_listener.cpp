#include <service/pipe_listener.h>

#include <stdio.h>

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
