/*
 * Queues the notifications that the server's call-backs deliver and hands them to a sink on the
 * console's side. Append and AppendEx add records under one critical section and drop new ones
 * once kMaxRecords are queued. A dispatch thread runs Round every kDispatchPeriod. Without a wake
 * window it delivers at once; otherwise it posts kWakeMessage once and waits for Dispatch to run
 * before posting again. Records that a busy or absent sink cannot take stay queued, in order, for
 * a later round, and StartConsoleRpcServer refuses an endpoint whose pipe another process already
 * serves.
 */
#include <console/console_rpc.h>

#include <service/pipe_listener.h>

#include <set>
#include <string>

NotificationQueue gNotificationQueue;

// ---------------------------------------------------------------------------
// The call-back routines of ConsoleInterface.

void NotifyBatchEvent(long code, const char* name, long id, long value)
{
    gNotificationQueue.Append(code, name, id, value);
}

void NotifyObjectEvent(long code, long classID, long id, const char* oldName, const char* newName)
{
    gNotificationQueue.AppendEx(code, classID, id, oldName, newName);
}

// ---------------------------------------------------------------------------
NotificationQueue::NotificationQueue()
    : m_sink(NULL), m_wakeWindow(NULL), m_wakePosted(FALSE), m_thread(NULL), m_stopEvent(NULL)
{
    InitializeCriticalSection(&m_lock);
}

NotificationQueue::~NotificationQueue()
{
    // The thread is stopped before the records are freed, so no round walks the list while it is
    // being emptied.
    StopThread();
    Discard();
    DeleteCriticalSection(&m_lock);
}

void NotificationQueue::Append(long code, const char* name, long id, long value)
{
    EnterCriticalSection(&m_lock);
    if (GetCount() < kMaxRecords) {
        ConsoleNotification* record = new ConsoleNotification;
        record->kind = ConsoleNotification::kBatchEvent;
        record->code = code;
        // A null name is stored as an empty string, so Deliver never passes a null string on.
        record->name = name ? name : "";
        record->id = id;
        record->value = value;
        AddTail(record);
    }
    LeaveCriticalSection(&m_lock);
}

void NotificationQueue::AppendEx(long code, long classID, long id, const char* oldName,
                                 const char* newName)
{
    EnterCriticalSection(&m_lock);
    if (GetCount() < kMaxRecords) {
        ConsoleNotification* record = new ConsoleNotification;
        record->kind = ConsoleNotification::kObjectEvent;
        record->code = code;
        record->classID = classID;
        record->objectID = id;
        record->name = oldName ? oldName : "";
        record->newName = newName ? newName : "";
        AddTail(record);
    }
    LeaveCriticalSection(&m_lock);
}

void NotificationQueue::SetSink(NotificationSink* sink, HWND wakeWindow)
{
    EnterCriticalSection(&m_lock);
    m_sink = sink;
    m_wakeWindow = wakeWindow;
    // A new sink or window must get its own wake message, even if one was already posted to the
    // old one.
    m_wakePosted = FALSE;
    LeaveCriticalSection(&m_lock);
}

int NotificationQueue::GetPending()
{
    EnterCriticalSection(&m_lock);
    int count = (int)GetCount();
    LeaveCriticalSection(&m_lock);
    return count;
}

void NotificationQueue::Discard()
{
    EnterCriticalSection(&m_lock);
    while (!IsEmpty())
        delete RemoveHead();
    LeaveCriticalSection(&m_lock);
}

BOOL NotificationQueue::Deliver(const ConsoleNotification* record)
{
    // Runs under the lock from Dispatch, and a null sink counts as busy. Returning FALSE keeps the
    // record; returning TRUE lets Dispatch delete it.
    const BOOL busy = m_sink == NULL || m_sink->IsBusy();
    switch (record->code) {
    case 1:
        if (busy)
            return FALSE;
        m_sink->UpdateBatchStatus(record->name, record->id, record->value);
        return TRUE;
    case 3:
        if (busy)
            return FALSE;
        m_sink->AddBatch(record->name, record->id, record->value);
        return TRUE;
    case 4:
        if (busy)
            return FALSE;
        m_sink->DeleteBatch(record->name, record->id);
        return TRUE;
    case 5:
        if (busy)
            return FALSE;
        m_sink->RenameObject(record->classID, record->objectID, record->name, record->newName);
        return TRUE;
    default:
        // Run phases, and codes this console does not know.
        return TRUE;
    }
}

void NotificationQueue::Dispatch()
{
    EnterCriticalSection(&m_lock);
    // Cleared first, so that Round may post a new wake message for records that arrive or stay
    // behind.
    m_wakePosted = FALSE;
    for (POSITION at = GetHeadPosition(); at != NULL;) {
        POSITION current = at;
        // GetNext moves at past the record before RemoveAt, so removing the current node leaves
        // the walk valid.
        ConsoleNotification* record = static_cast<ConsoleNotification*>(GetNext(at));
        if (Deliver(record)) {
            RemoveAt(current);
            delete record;
        }
    }
    LeaveCriticalSection(&m_lock);
}

void NotificationQueue::Round()
{
    // Under the (re-entrant) lock, so that a sink set meanwhile is never
    // called on this thread.
    EnterCriticalSection(&m_lock);
    if (m_wakeWindow == NULL)
        Dispatch();
    else if (!m_wakePosted && !IsEmpty())
        m_wakePosted = PostMessage(m_wakeWindow, kWakeMessage, 0, 0);
    LeaveCriticalSection(&m_lock);
}

namespace
{
// What the dispatch thread runs on: its queue and its own handle of the stop
// event, so that a thread outliving StopThread's wait still holds it.
struct DispatchThread {
    NotificationQueue* queue;
    HANDLE stop;
};
}  // namespace

// The do-while runs one round before the first wait. Any wait result other than a timeout, such as
// the stop signal, ends the loop.
DWORD WINAPI NotificationQueue::ThreadMain(void* parameter)
{
    DispatchThread* thread = static_cast<DispatchThread*>(parameter);
    do
        thread->queue->Round();
    while (WaitForSingleObject(thread->stop, kDispatchPeriod) == WAIT_TIMEOUT);
    // The thread closes its own duplicate and frees the block, since StopThread may have given up
    // waiting and closed the queue's handle.
    CloseHandle(thread->stop);
    delete thread;
    return 0;
}

// Returns TRUE at once if a thread is already running. On any failure, the event, the duplicate
// and the block are all released and m_thread stays NULL.
BOOL NotificationQueue::StartThread()
{
    if (m_thread != NULL)
        return TRUE;
    m_stopEvent = CreateEvent(NULL, FALSE, FALSE, NULL);
    DispatchThread* thread = new DispatchThread{this, NULL};
    if (m_stopEvent != NULL &&
        DuplicateHandle(GetCurrentProcess(), m_stopEvent, GetCurrentProcess(), &thread->stop, 0,
                        FALSE, DUPLICATE_SAME_ACCESS))
        m_thread = CreateThread(NULL, 0, ThreadMain, thread, 0, NULL);
    if (m_thread != NULL)
        return TRUE;
    if (thread->stop)
        CloseHandle(thread->stop);
    delete thread;
    if (m_stopEvent)
        CloseHandle(m_stopEvent);
    m_stopEvent = NULL;
    return FALSE;
}

void NotificationQueue::StopThread()
{
    if (m_thread == NULL)
        return;
    SetEvent(m_stopEvent);
    // The wait is bounded by kStopWait. A thread still running after it keeps its duplicate of the
    // event, which is already set, and exits at its next wait.
    WaitForSingleObject(m_thread, kStopWait);
    CloseHandle(m_thread);
    CloseHandle(m_stopEvent);
    m_thread = NULL;
    m_stopEvent = NULL;
}

// ---------------------------------------------------------------------------
// The call-back server.

namespace
{
// The endpoints this process took: their pipes are its own.
std::set<std::string> gTakenEndpoints;

// TRUE when a pipe of the endpoint's name is served on this machine.
BOOL IsPipeServed(const char* endpoint)
{
    const std::string path = std::string("\\\\.") + endpoint;
    // Waits one millisecond for a free instance. Success, a timeout or a busy pipe mean the pipe
    // is served; any other error, such as no pipe of that name, means it is not.
    if (WaitNamedPipeA(path.c_str(), 1))
        return TRUE;
    const DWORD error = GetLastError();
    return error == ERROR_SEM_TIMEOUT || error == ERROR_PIPE_BUSY;
}
}  // namespace

// An endpoint this process took before is not refused because of its own pipe.
long StartConsoleRpcServer(long, const char* endpoint)
{
    // Instances of one pipe may come from several processes: the server's
    // calls would go to the console that served the endpoint first.
    if (gTakenEndpoints.count(endpoint) == 0 && IsPipeServed(endpoint))
        return RPC_S_DUPLICATE_ENDPOINT;
    RPC_STATUS status = StartPipeListener(ConsoleInterface_v1_0_s_ifspec, endpoint, 20);
    if (status == RPC_S_OK) {
        gTakenEndpoints.insert(endpoint);
        AddToEndpointMap(ConsoleInterface_v1_0_s_ifspec);
    }
    return status;
}

long StopConsoleRpcServer()
{
    RPC_STATUS status = RpcMgmtStopServerListening(NULL);
    // A server that is not listening is accepted, so the stop goes on to unregister the interface.
    if (status != RPC_S_OK && status != RPC_S_NOT_LISTENING)
        return status;
    RpcMgmtWaitServerListen();
    status = StopPipeListener(ConsoleInterface_v1_0_s_ifspec, TRUE);
    // An interface that was never registered counts as stopped, so a second stop returns RPC_S_OK.
    return status == RPC_S_UNKNOWN_IF ? RPC_S_OK : status;
}
