/*
 * Polls a service while it stays in the `pending` state, pausing for its wait hint clamped between
 * the shortest and longest poll. Returns 0 when the state changes, a query's error, or
 * ERROR_SERVICE_REQUEST_TIMEOUT when the limit would pass or the checkpoint stalls for
 * kServicePollsWithoutProgress polls.
 */
#include <service/service_wait.h>

DWORD WaitWhileServicePending(SC_HANDLE service, DWORD pending, DWORD limitMs,
                              SERVICE_STATUS& status)
{
    const DWORD started = GetTickCount();
    DWORD checkPoint = status.dwCheckPoint;
    int pollsWithoutProgress = 0;
    while (status.dwCurrentState == pending) {
        DWORD pause = status.dwWaitHint;
        if (pause < kShortestServicePoll)
            pause = kShortestServicePoll;
        if (pause > kLongestServicePoll)
            pause = kLongestServicePoll;
        // Gives up before sleeping: with limit 30000, 29000 elapsed and a 2000 pause, it returns
        // at once.
        if (GetTickCount() - started + pause > limitMs)
            return ERROR_SERVICE_REQUEST_TIMEOUT;
        Sleep(pause);
        if (!QueryServiceStatus(service, &status))
            return GetLastError();
        if (status.dwCheckPoint > checkPoint) {
            checkPoint = status.dwCheckPoint;
            pollsWithoutProgress = 0;
        } else if (++pollsWithoutProgress >= kServicePollsWithoutProgress) {
            return ERROR_SERVICE_REQUEST_TIMEOUT;
        }
    }
    return 0;
}
