// The client side of ServerInterface: the generated stubs call through one
// process-wide binding, which these routines set and free.
#ifndef SERVER_SERVER_CLIENT_H
#define SERVER_SERVER_CLIENT_H

#include <server_interface.h>

// Status codes the server produces itself.
const unsigned long kStatusNotFound = 232;
const unsigned long kStatusBusy = 167;
const unsigned long kStatusNoMemory = 8;
const unsigned long kStatusInvalidData = ERROR_INVALID_DATA;
// A store that puts an object's withheld password beside another account.
const unsigned long kStatusPasswordNotKnown = ERROR_ACCESS_DENIED;
// Execute Now for a batch whose trigger items lead to no step.
const unsigned long kStatusNoStartStep = ERROR_NO_MORE_ITEMS;
// Execute Now for a batch that has no trigger item at all.
const unsigned long kStatusNoTrigger = ERROR_NOT_FOUND;
// A call that reached the server after its stop had begun: it did nothing.
const unsigned long kStatusStopping = ERROR_SERVER_SHUTDOWN_IN_PROGRESS;
// A change that the server's disk had neither taken nor let be given up
// when the call was answered (at the disk wait from its arrival, or at the
// server's stop): the database may or may not come to hold it, as after a
// call that the transport lost; a read shows what the disk decides.
const unsigned long kStatusOutcomeUnknown = RPC_S_CALL_FAILED;
// A read that would show a change that the server's disk has neither taken
// nor let be given up for the disk wait: it answered nothing; asked again
// later, it shows what the disk decides.
const unsigned long kStatusChangeUndecided = ERROR_RETRY;

// Where zqserver serves ServerInterface.
#define SERVER_PIPE_ENDPOINT "\\pipe\\zqserver1"

// Binds the stubs to the server on a host (empty or NULL: this machine);
// replaces an earlier binding. Returns 0 or the runtime's code.
RPC_STATUS BindServerInterface(const char* host, const char* endpoint = SERVER_PIPE_ENDPOINT);
void UnbindServerInterface();

#endif
