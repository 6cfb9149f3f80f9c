// Waiting for a service to leave a pending state, as every program that
// starts, stops or removes a service does.
#ifndef SERVICE_SERVICE_WAIT_H
#define SERVICE_SERVICE_WAIT_H

#include <windows.h>

// Polls `service` while it reports `pending` (SERVICE_START_PENDING,
// SERVICE_STOP_PENDING, ...), starting from `status` as last queried and
// leaving the latest status there. Between polls it sleeps the service's wait
// hint, kept between kShortestServicePoll and kLongestServicePoll. It gives
// up when the service has not advanced its check point for
// kServicePollsWithoutProgress polls, or when `limitMs` has passed.
// Returns 0 once the service left the pending state (whatever state it went
// to), ERROR_SERVICE_REQUEST_TIMEOUT on giving up, or the failing query's error.
DWORD WaitWhileServicePending(SC_HANDLE service, DWORD pending, DWORD limitMs,
                              SERVICE_STATUS& status);

const DWORD kShortestServicePoll = 100;
const DWORD kLongestServicePoll = 1000;
const int kServicePollsWithoutProgress = 100;

#endif
