// Connects a console's server connection to the zqserver a benchmark has
// just started on this machine, trying again while the server starts.
#ifndef BENCH_BENCH_CONNECT_H
#define BENCH_BENCH_CONNECT_H

#include <console/server_connection.h>

#include <windows.h>

// TRUE once connected; FALSE when the server did not answer within 30 s.
inline BOOL ConnectToThisMachine(ServerConnection& connection)
{
    const DWORD kStartWait = 30000;
    char computer[MAX_COMPUTERNAME_LENGTH + 1] = "";
    DWORD length = sizeof computer;
    GetComputerNameA(computer, &length);
    for (DWORD start = GetTickCount();
         connection.Connect(computer) != 0 && GetTickCount() - start < kStartWait;)
        Sleep(100);
    return connection.IsConnected();
}

#endif
