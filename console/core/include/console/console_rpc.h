// The console's call-back interface and its notification queue. The server
// calls ConsoleInterface on \pipe\zqadmin1 for batch and object events; each
// call appends one record to the queue and returns at once, so a server is
// never held up by the console's windows. A thread of the console drains the
// queue four times a second into a NotificationSink (the navigator and the
// Batch Controller, through ShellNotifications).
//
// GUARANTEES
// - At most kMaxRecords records wait; a record beyond them is dropped, and
//   room comes back as soon as a round has delivered records.
// - Dispatch delivers records oldest first. Codes 1, 3, 4 and 5 go to the
//   sink; while the sink is busy (or none is set) they stay, in their
//   order, for a later round. Code 2 (run phase) is dropped unseen, busy or
//   not; so is a record of an unknown code.
// - With a wake window the records reach the sink on that window's thread
//   only: the dispatch thread posts kWakeMessage to it (one at a time) when
//   records wait, and the window's thread runs Dispatch. Without one the
//   dispatch thread calls the sink itself.
// - After SetSink(NULL) no record reaches the old sink.
// - StopThread never waits while holding the queue lock, and waits at most
//   kStopWait for the thread; a round still running then ends on its own.
// - StartConsoleRpcServer returns a status and never ends the process; a
//   second start (at a reconnect) that finds the interface registered and
//   listening counts as success, and a failed endpoint-map registration is
//   not a failure (pipes are reached by name). An endpoint that another
//   process serves already (a console on another desktop of this machine)
//   is not taken: RPC_S_DUPLICATE_ENDPOINT.
#pragma once

#include <framework/framework.h>

#include <console_interface.h>

// A batch or object event as the server sent it.
class ConsoleNotification : public CObject
{
public:
    enum { kBatchEvent = 1, kObjectEvent = 2 };

    long code = 0;
    long value = 0;     // batch events
    long id = 0;        // batch events: the batch
    CString name;       // batch name, or the old name of a renamed object
    CString newName;    // object events
    long classID = 0;   // object events
    long objectID = 0;  // object events
    long kind = 0;
};

// What the queue delivers to: the Batch Controller and the navigator,
// reached through the main frame. Called on the dispatch thread.
class NotificationSink
{
public:
    virtual ~NotificationSink() {}
    // TRUE while the Batch Controller sends status requests to the server.
    virtual BOOL IsBusy() = 0;
    virtual void UpdateBatchStatus(const char* name, long id, long status) = 0;
    virtual void AddBatch(const char* name, long id, long status) = 0;
    virtual void DeleteBatch(const char* name, long id) = 0;
    virtual void RenameObject(long classID, long id, const char* oldName,
                              const char* newName) = 0;
};

class NotificationQueue : public CObList
{
public:
    static constexpr int kMaxRecords = 2001;
    static constexpr DWORD kDispatchPeriod = 250;
    static constexpr DWORD kStopWait = 100;

    NotificationQueue();
    ~NotificationQueue();

    // A batch event (procedure 0) and an object event (procedure 1).
    void Append(long code, const char* name, long id, long value);
    void AppendEx(long code, long classID, long id, const char* oldName, const char* newName);

    // Posted to the wake window when records wait; its handler calls Dispatch.
    static constexpr UINT kWakeMessage = WM_APP + 0x135;

    // The sink the dispatch delivers to (NULL: records wait), and the
    // window on whose thread it is called (NULL: the dispatch thread).
    void SetSink(NotificationSink* sink, HWND wakeWindow = NULL);
    // One dispatch round.
    void Dispatch();
    // Records waiting.
    int GetPending();
    // Deletes every waiting record.
    void Discard();

    BOOL StartThread();
    void StopThread();

private:
    // TRUE when the record was handled and leaves the queue.
    BOOL Deliver(const ConsoleNotification* record);
    // The dispatch thread's round: dispatches, or wakes the sink's window.
    void Round();
    static DWORD WINAPI ThreadMain(void* queue);

    CRITICAL_SECTION m_lock;
    NotificationSink* m_sink;
    HWND m_wakeWindow;
    BOOL m_wakePosted;
    HANDLE m_thread;
    HANDLE m_stopEvent;
};

// The console's queue, which the call-back routines append to.
extern NotificationQueue gNotificationQueue;

// Serves ConsoleInterface on `endpoint` (tests give their own). 0, or the
// failing RPC status; see GUARANTEES. `clientNumber` is not used.
long StartConsoleRpcServer(long clientNumber, const char* endpoint = CONSOLE_PIPE_ENDPOINT);
// Stops listening and unregisters the interface; the first failing status.
long StopConsoleRpcServer();
