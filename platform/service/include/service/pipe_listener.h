// Serving a remote-procedure interface on a named pipe ("ncacn_np"), as
// zqserver, zqagent and the console each do on a pipe of their own.
//
// GUARANTEES
// - StartPipeListener takes the endpoint, registers the interface and
//   listens, returning at once (calls run on the runtime's threads). It
//   answers 0 when the interface is served, also when this process served
//   it already (a second start, as at a reconnect), and otherwise the
//   runtime's status; it never ends the process.
// - AddToEndpointMap tells the endpoint map of a served interface, for
//   callers that do not name the pipe; a refusal changes nothing for those
//   that do, so it is not reported.
// - StopPipeListener withdraws the interface from the endpoint map and the
//   runtime; with `waitForCalls` it returns once the calls in progress have
//   ended. Listening itself goes on for the process's other interfaces.
// - ClaimPipeEndpoint holds the endpoint for this process, among the
//   programs of this computer that claim it, until the process ends: TRUE
//   when this process holds it (also when it did already), FALSE while
//   another program does. The runtime lets a second program take a pipe
//   endpoint that one serves, and then shares the calls out between them:
//   a program claims its endpoint first where only one may serve it.
#ifndef SERVICE_PIPE_LISTENER_H
#define SERVICE_PIPE_LISTENER_H

#include <windows.h>
#include <rpc.h>

BOOL ClaimPipeEndpoint(const char* endpoint);
RPC_STATUS StartPipeListener(RPC_IF_HANDLE iface, const char* endpoint, unsigned maxCalls);
void AddToEndpointMap(RPC_IF_HANDLE iface);
RPC_STATUS StopPipeListener(RPC_IF_HANDLE iface, BOOL waitForCalls);

#endif
