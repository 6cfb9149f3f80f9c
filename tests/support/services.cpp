/*
 * Waits on and removes services through the service control manager, polling a service's status
 * every 50 ms for at most WaitBound(15000).
 */
#include "services.h"

#include "wait_bound.h"

bool WaitForServiceState(SC_HANDLE service, DWORD state)
{
    SERVICE_STATUS status;
    for (DWORD start = GetTickCount(); GetTickCount() - start < WaitBound(15000); Sleep(50)) {
        if (QueryServiceStatus(service, &status) && status.dwCurrentState == state)
            return true;
    }
    return false;
}

void RemoveServiceIfInstalled(SC_HANDLE manager, const char* name)
{
    SC_HANDLE service = OpenServiceA(manager, name, SERVICE_ALL_ACCESS);
    if (!service)
        return;
    SERVICE_STATUS status;
    // The stop is waited for only when the control was accepted; a service that is already stopped
    // is still deleted.
    if (ControlService(service, SERVICE_CONTROL_STOP, &status))
        WaitForServiceState(service, SERVICE_STOPPED);
    DeleteService(service);
    CloseServiceHandle(service);
}
