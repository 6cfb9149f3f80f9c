// ServerService: the zqserver service. Start-up checks the logon account's
// privileges and opens the server database; the worker loop runs the
// database's idle chores until the stop, then closes the database and ends
// the listening for remote calls.
#ifndef SERVER_SERVER_SERVICE_H
#define SERVER_SERVER_SERVICE_H

#include <server/server_app.h>
#include <service/service_shell.h>

// Set at the end of the server's stop (and at system shutdown): the worker
// loop watches it, and then closes the database. Manual-reset.
HANDLE ServerStopEvent();

class ServerService : public ServiceShell {
public:
    explicit ServerService(ServerApp& app);

    virtual BOOL OnInit();
    virtual void OnStop();
    // At system shutdown the server stops as at a stop (StopServer): a
    // change under way is answered as it stands on disk, and none is taken
    // after the last commit.
    virtual void SaveBeforeShutdown();

    // 1 when the process token lists "SeTcbPrivilege" and
    // "SeAssignPrimaryTokenPrivilege"; else 0 with an error entry.
    BOOL CheckPrivileges();

    static unsigned __stdcall WorkerLoop(void* argument);
    // The remote-procedure listener's database thread: serves
    // ServerInterface until the stop sequence ends it.
    static UINT RpcListenerThread(void* data);

    static const ServiceConstants kConstants;
    // Period of the idle chores.
    static const DWORD kIdlePeriod = 2000;

private:
    unsigned RunWorker();
    // The stop sequence: the listener takes no more work, the managers end,
    // the last commit, every call answered; then the worker closes the
    // database.
    void StopServer();
    void Commit();
    void StopListenerThread();

    ServerApp& m_app;
    CNeoThreadMFC* m_listener;
};

#endif
