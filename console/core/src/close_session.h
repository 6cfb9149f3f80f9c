// A remote call's fault and closing a remote session, shared by the server
// and agent connections.
#pragma once

#include <seguard/seguard.h>

#include <rpc.h>

// What Guarded returns for a call that raised nothing.
const DWORD kNothingRaised = 0;

// Closes a session through `close` (a stub that clears the context); when
// the call raises (the peer is gone or has restarted), the context is let go
// on this side only and the code becomes the thread's last error. 0 or the
// code.
template <class Close>
long CloseRemoteSession(void*& context, Close close)
{
    if (context == NULL)
        return 0;
    DWORD code = Guarded(close);
    if (code != 0) {
        Guarded([&] { RpcSsDestroyClientContext(&context); });
        SetLastError(code);
    }
    context = NULL;
    return (long)code;
}
