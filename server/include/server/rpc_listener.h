// The ServerInterface listener on \pipe\zqserver1.
#ifndef SERVER_RPC_LISTENER_H
#define SERVER_RPC_LISTENER_H

#include <server/server_client.h>

class CNeoDatabase;

// Serves ServerInterface over the server database on a named-pipe endpoint
// and returns at once (calls run on the runtime's threads); 0 or the failing
// call's code.
RPC_STATUS StartRpcServer(CNeoDatabase* serverDatabase,
                          const char* endpoint = SERVER_PIPE_ENDPOINT);
// The start of the server's stop, under the library lock: from then on a
// call that has not begun its work answers kStatusStopping and changes
// nothing, also one that arrives later (the interface stays registered);
// calls that wait for a commit go on waiting.
void StopRpcServer();
// The end of the server's stop, after its last commit, under the library
// lock: answers the calls that wait for a commit (0 when their changes are
// on disk, else the failure that kept them off it) and waits, with the lock
// left, at most `timeout` ms until every call has returned. Calls that
// arrive later are still answered kStatusStopping.
void EndRpcCalls(DWORD timeout);
// The program's last step, once the database is closed: stops the
// listening, so that no call is under way when the program ends. A call
// that arrives afterwards meets the runtime's refusal.
void StopRpcListening();

// The sessions open now (for diagnostics).
int OpenSessionCount();

#endif
