// What the console's tests against a server share: this computer's name
// (the server's own agent and the host they connect to), the connect that
// waits for a starting server, the start of a server with that connect,
// a database that files new objects under IDs from the server, and the
// second client that changes objects as another console would.
#pragma once

#include "processes.h"
#include "wait_bound.h"
#include <console/console_database.h>
#include <console/server_connection.h>

#include <string>

// Runs second_client.exe (copied beside the test) with the arguments, in a
// process of its own: its exit code, the server's status of the change.
inline int RunSecondClient(const std::string& arguments)
{
    std::string output;
    return RunProgram("\"" + ProgramBesideMe("second_client.exe") + "\" " + arguments, output);
}

inline std::string ComputerName()
{
    char name[MAX_COMPUTERNAME_LENGTH + 1] = "";
    DWORD length = sizeof name;
    GetComputerNameA(name, &length);
    return name;
}

// The server listens a moment after it reports its start: connects within
// WaitBound(timeoutMs).
inline bool ConnectWithin(ServerConnection& connection, DWORD timeoutMs)
{
    timeoutMs = WaitBound(timeoutMs);
    for (DWORD start = GetTickCount(); GetTickCount() - start < timeoutMs; Sleep(100))
        if (connection.Connect(ComputerName().c_str()) == 0)
            return true;
    return false;
}

// Starts a copy of zqserver (on its fresh database) and connects the
// console to it as gServerConnection: TRUE when both worked.
template <class Server>
bool StartServerAndConnect(Server& server, ServerConnection& connection, DWORD timeoutMs)
{
    gServerConnection = &connection;
    return server.copied && server.StartDebug() && ConnectWithin(connection, timeoutMs);
}

class Scratch : public ConsoleDatabase
{
public:
    // Adds a new object with a new ID from the server under `parent`;
    // referenced.
    template <class T>
    T* Add(NeoID parent, const char* name)
    {
        T* object = static_cast<T*>(T::Create());
        object->setID(gServerConnection->NewObjectID());
        object->SetParentID(parent);
        object->SetName(name);
        object->SetNewObject(TRUE);
        get()->addObject(object, TRUE, NULL);
        return object;
    }
};
