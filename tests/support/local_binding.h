// A binding to a pipe of this computer's, as a peer program listens on it;
// the caller frees it (NULL when none could be made).
#ifndef TESTS_SUPPORT_LOCAL_BINDING_H
#define TESTS_SUPPORT_LOCAL_BINDING_H

#include <windows.h>
#include <rpc.h>

inline handle_t BindLocalPipe(const char* endpoint)
{
    RPC_CSTR text = NULL;
    handle_t binding = NULL;
    if (RpcStringBindingComposeA(NULL, (RPC_CSTR) "ncacn_np", NULL, (RPC_CSTR)endpoint, NULL,
                                 &text) != RPC_S_OK)
        return NULL;
    RpcBindingFromStringBindingA(text, &binding);
    RpcStringFreeA(&text);
    return binding;
}

#endif
