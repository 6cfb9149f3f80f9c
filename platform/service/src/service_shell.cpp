/*
 * Runs a program either as a Windows service or from the command line. ServiceMain and
 * ControlHandler, called by the service control manager, reach the object through s_instance.
 * RunServiceMain registers the handler, reports start checkpoints, calls OnInit and starts the
 * worker thread. It then waits on the stop event until a stop control, a failed status report or
 * SignalStop sets it. State, the pause flag and the stop event are shared by the control handler
 * and the worker under m_lock.
 */
#include <service/service_shell.h>

#include <service/section_lock.h>
#include <service/service_wait.h>

#include <oscalls/oscalls.h>

#include <process.h>
#include <stdarg.h>
#include <stdio.h>

// Set by each constructor and cleared only by the destructor of the same object; the static
// callbacks do nothing while it is NULL.
ServiceShell* ServiceShell::s_instance = NULL;

namespace {

// Output of the command-line operations goes to a pipe in tests: flush each.
void Print(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vprintf(format, args);
    va_end(args);
    fflush(stdout);
}

}  // namespace

// The resume event is manual-reset and starts signaled, so WaitWhilePaused returns at once until a
// pause resets it. The table's second entry is the null terminator the dispatcher requires.
ServiceShell::ServiceShell(const ServiceConstants& constants, ServiceWorkerProc worker,
                           DWORD controlsAccepted, DWORD waitHint)
    : m_stopEvent(NULL),
      m_workerThread(NULL),
      m_controlsAccepted(controlsAccepted),
      m_currentState(SERVICE_START_PENDING),
      m_lastError(0),
      m_workerThreadId(0),
      m_waitHint(waitHint),
      m_worker(worker),
      m_statusHandle(0),
      m_running(FALSE),
      m_paused(FALSE),
      m_resumeEvent(CreateEventA(NULL, TRUE, TRUE, NULL)),
      m_debug(FALSE),
      m_startRefused(FALSE),
      m_constants(constants),
      m_consoleStopped(FALSE)
{
    InitializeCriticalSection(&m_lock);
    InitializeCriticalSection(&m_consoleStopLock);
    lstrcpynA(m_serviceName, constants.serviceName, sizeof m_serviceName);
    m_serviceTable[0].lpServiceName = m_serviceName;
    m_serviceTable[0].lpServiceProc = ServiceMain;
    m_serviceTable[1].lpServiceName = NULL;
    m_serviceTable[1].lpServiceProc = NULL;
    m_arguments.RemoveAll();
    s_instance = this;
}

ServiceShell::~ServiceShell()
{
    if (s_instance == this)
        s_instance = NULL;
    DeleteCriticalSection(&m_lock);
    DeleteCriticalSection(&m_consoleStopLock);
    if (m_stopEvent)
        CloseHandle(m_stopEvent);
    if (m_workerThread)
        CloseHandle(m_workerThread);
    if (m_resumeEvent)
        CloseHandle(m_resumeEvent);
    m_arguments.RemoveAll();
}

// ---------------------------------------------------------------------------
// State under the shell lock.

void ServiceShell::SetState(DWORD state)
{
    SectionLock lock(m_lock);
    m_currentState = state;
}

void ServiceShell::SetRunning(BOOL running)
{
    SectionLock lock(m_lock);
    m_running = running;
}

// The flag and the event change together under the lock, so two controls cannot leave them
// disagreeing.
void ServiceShell::SetPaused(BOOL paused)
{
    SectionLock lock(m_lock);
    m_paused = paused;
    if (paused)
        ResetEvent(m_resumeEvent);
    else
        SetEvent(m_resumeEvent);
}

void ServiceShell::SaveLastError(DWORD error)
{
    SectionLock lock(m_lock);
    m_lastError = error;
}

BOOL ServiceShell::IsPaused() const
{
    SectionLock lock(m_lock);
    return m_paused;
}

BOOL ServiceShell::IsRunning() const
{
    SectionLock lock(m_lock);
    return m_running;
}

DWORD ServiceShell::GetCurrentState() const
{
    SectionLock lock(m_lock);
    return m_currentState;
}

DWORD ServiceShell::GetLastErrorCode() const
{
    SectionLock lock(m_lock);
    return m_lastError;
}

// TRUE when resumed. FALSE when the stop event is set, or when the wait fails. Stop wins when both
// events are set, since WaitForMultipleObjects reports the lowest signaled index.
BOOL ServiceShell::WaitWhilePaused(HANDLE stopEvent)
{
    HANDLE events[2] = {stopEvent, m_resumeEvent};
    return WaitForMultipleObjects(2, events, FALSE, INFINITE) == WAIT_OBJECT_0 + 1;
}

// ---------------------------------------------------------------------------
// Running as a service.

BOOL ServiceShell::Start(const char* serviceName)
{
    lstrcpynA(m_serviceName, serviceName, sizeof m_serviceName);
    m_serviceTable[0].lpServiceName = m_serviceName;
    if (StartServiceCtrlDispatcherA(m_serviceTable))
        return TRUE;
    SaveLastError(::GetLastError());
    LogEvent(EVENTLOG_ERROR_TYPE, "Unable to Initialize Vantorel");
    return FALSE;
}

void WINAPI ServiceShell::ServiceMain(DWORD count, LPSTR* arguments)
{
    if (s_instance)
        s_instance->RunServiceMain(count, arguments);
}

// Checkpoints 1, 2 and 3 show the manager that the start is progressing, and each failed report
// has already signaled a stop. Any failure before the worker runs sets m_startRefused, which makes
// RunCommandLine exit with 1.
void ServiceShell::RunServiceMain(DWORD count, LPSTR* arguments)
{
    {
        SectionLock lock(m_lock);
        m_statusHandle = RegisterServiceCtrlHandlerA(m_serviceName, ControlHandler);
    }
    // Without a status handle no status can be reported, so the manager is told nothing more.
    if (!m_statusHandle) {
        SaveLastError(::GetLastError());
        LogEvent(EVENTLOG_ERROR_TYPE, NULL);
        m_startRefused = TRUE;
        SignalStop();
        return;
    }
    BOOL started = FALSE;
    if (ReportStatus(SERVICE_START_PENDING, 0, 1, m_waitHint)) {
        HANDLE stopEvent = CreateEventA(NULL, TRUE, FALSE, NULL);
        {
            SectionLock lock(m_lock);
            m_stopEvent = stopEvent;
        }
        if (!stopEvent) {
            // Reported as stopped below, so the manager does not wait on a
            // start that will never finish.
            SaveLastError(::GetLastError());
            LogEvent(EVENTLOG_ERROR_TYPE, NULL);
            SignalStop();
        } else if (ReportStatus(SERVICE_START_PENDING, 0, 2, m_waitHint)) {
            ParseArguments(count, arguments);
            started = ReportStatus(SERVICE_START_PENDING, 0, 3, m_waitHint) && OnInit();
        }
    }
    if (!started)
        m_startRefused = TRUE;
    if (started) {
        unsigned threadId = 0;
        // The worker receives this object; in debug mode it receives (void*)1 instead.
        HANDLE thread = (HANDLE)_beginthreadex(NULL, 0, m_worker, this, 0, &threadId);
        if (!thread) {
            SaveLastError(::GetLastError());
            LogEvent(EVENTLOG_ERROR_TYPE, NULL);
            SignalStop();
        } else {
            {
                SectionLock lock(m_lock);
                m_workerThread = thread;
                m_workerThreadId = threadId;
                m_running = TRUE;
            }
            // A failed RUNNING report has already signaled the stop, so the wait is skipped.
            if (ReportStatus(SERVICE_RUNNING, 0, 0, 0)) {
                SetState(SERVICE_RUNNING);
                WaitForSingleObject(m_stopEvent, INFINITE);
            }
            // The worker closes what it opened once it sees the stop; give it
            // the wait hint to do so before the process may end.
            WaitForSingleObject(thread, m_waitHint);
            SectionLock lock(m_lock);
            CloseHandle(m_workerThread);
            m_workerThread = NULL;
        }
    }
    // The exit code is the last saved error, or 0 when none was saved.
    if (m_statusHandle)
        ReportStatus(SERVICE_STOPPED, GetLastErrorCode(), 0, 0);
}

void WINAPI ServiceShell::ControlHandler(DWORD code)
{
    if (s_instance)
        s_instance->HandleControl(code);
}

// Stop and shutdown return without a final report, since RunServiceMain reports SERVICE_STOPPED
// after giving the worker its time. Pause and continue act only from the matching state, and a
// failed pending report returns because it has already signaled a stop. Every other path ends by
// reporting the current state, which is how INTERROGATE is answered.
void ServiceShell::HandleControl(DWORD code)
{
    switch (code) {
    case SERVICE_CONTROL_STOP:
        ReportStatus(SERVICE_STOP_PENDING, 0, 1, m_waitHint);
        SetRunning(FALSE);
        SetState(SERVICE_STOPPED);
        OnStop();
        SignalStop();
        return;
    case SERVICE_CONTROL_SHUTDOWN:
        ReportStatus(SERVICE_STOP_PENDING, 0, 1, m_waitHint);
        SetRunning(FALSE);
        SetState(SERVICE_STOPPED);
        OnShutdown();
        SaveBeforeShutdown();
        SignalStop();
        return;
    case SERVICE_CONTROL_PAUSE:
        // The worker waits in WaitWhilePaused; it is never suspended, since
        // it may hold locks that other threads need.
        if (IsRunning() && !IsPaused()) {
            if (!ReportStatus(SERVICE_PAUSE_PENDING, 0, 1, m_waitHint))
                return;
            SetPaused(TRUE);
            OnPause();
            SetState(SERVICE_PAUSED);
        }
        break;
    case SERVICE_CONTROL_CONTINUE:
        if (IsRunning() && IsPaused()) {
            if (!ReportStatus(SERVICE_CONTINUE_PENDING, 0, 1, m_waitHint))
                return;
            SetPaused(FALSE);
            OnContinue();
            SetState(SERVICE_RUNNING);
        }
        break;
    case SERVICE_CONTROL_INTERROGATE:
        break;
    default:
        OnControl(code);
        break;
    }
    ReportStatus(GetCurrentState(), 0, 0, 0);
}

// No controls are accepted while the start is pending. A nonzero specificCode overrides exitCode:
// 7 gives ERROR_SERVICE_SPECIFIC_ERROR with 7 as the specific code. A failed report logs the error
// and signals a stop.
BOOL ServiceShell::ReportStatus(DWORD state, DWORD exitCode, DWORD checkPoint, DWORD waitHint,
                                DWORD specificCode)
{
    SERVICE_STATUS status;
    status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    status.dwCurrentState = state;
    status.dwControlsAccepted = state == SERVICE_START_PENDING ? 0 : m_controlsAccepted;
    status.dwWin32ExitCode = specificCode ? ERROR_SERVICE_SPECIFIC_ERROR : exitCode;
    status.dwServiceSpecificExitCode = specificCode;
    status.dwCheckPoint = checkPoint;
    status.dwWaitHint = waitHint;
    BOOL result = SetServiceStatus(m_statusHandle, &status);
    if (!result) {
        SaveLastError(::GetLastError());
        LogEvent(EVENTLOG_ERROR_TYPE, "Unable to set Vantorel service status.");
        SignalStop();
    }
    return result;
}

// The event is read under the lock but set outside it; before the event exists, only the flags
// change.
void ServiceShell::SignalStop()
{
    HANDLE stopEvent;
    {
        SectionLock lock(m_lock);
        m_running = FALSE;
        m_currentState = SERVICE_STOPPED;
        stopEvent = m_stopEvent;
    }
    if (stopEvent)
        SetEvent(stopEvent);
}

// ---------------------------------------------------------------------------
// Base bodies.

BOOL ServiceShell::OnInit()
{
    // A derived OnInit returning FALSE refuses the start in both service and debug runs.
    LogEvent(EVENTLOG_INFORMATION_TYPE, m_constants.startedText);
    return TRUE;
}

void ServiceShell::OnStop()
{
    LogEvent(EVENTLOG_INFORMATION_TYPE, m_constants.stoppedText);
}

void ServiceShell::OnShutdown()
{
    LogEvent(EVENTLOG_INFORMATION_TYPE, m_constants.shuttingDownText);
}

// Empty hooks for derived services; SaveBeforeShutdown runs after OnShutdown on a system shutdown.
void ServiceShell::SaveBeforeShutdown() {}
void ServiceShell::OnPause() {}
void ServiceShell::OnContinue() {}
void ServiceShell::OnControl(DWORD) {}

// Keeps every argument, the first one included. Any later argument whose first two characters are
// -i or /i, in either case ("/install" too), shows the process id in hex and decimal: 4660 appears
// as "pid 0x1234 4660".
void ServiceShell::ParseArguments(DWORD count, char** arguments)
{
    for (DWORD i = 0; i < count; ++i)
        m_arguments.Add(arguments[i]);
    for (DWORD i = 1; i < count; ++i) {
        const char* argument = arguments[i];
        if ((argument[0] == '-' || argument[0] == '/') &&
            (argument[1] == 'i' || argument[1] == 'I')) {
            char text[64];
            DWORD pid = GetCurrentProcessId();
            wsprintfA(text, "pid %#lx %ld", pid, pid);
            ShowMessage(text, m_serviceName, MB_OK);
        }
    }
}

// Moves the thread to the input desktop so the dialog appears there, then moves it back. If that
// desktop cannot be opened, the dialog opens on the thread's own desktop.
INT_PTR ServiceShell::ShowDialog(HINSTANCE instance, LPCSTR dialogTemplate, HWND owner,
                                 DLGPROC procedure, LPARAM parameter)
{
    HDESK previous = GetThreadDesktop(GetCurrentThreadId());
    HDESK input = OpenInputDesktop(0, FALSE, DESKTOP_CREATEWINDOW);
    if (input)
        SetThreadDesktop(input);
    INT_PTR result = DialogBoxParamA(instance, dialogTemplate, owner, procedure, parameter);
    if (input) {
        SetThreadDesktop(previous);
        CloseDesktop(input);
    }
    return result;
}

// MB_SERVICE_NOTIFICATION shows the box on the active desktop without an owner window, as a
// service has none.
int ServiceShell::ShowMessage(const char* text, const char* caption, UINT type)
{
    return MessageBoxA(NULL, text, caption, type | MB_SERVICE_NOTIFICATION);
}

// ---------------------------------------------------------------------------
// Event log.

void ServiceShell::LogEvent(WORD type, const char* text, DWORD code)
{
    // Error entries add the system text for the thread's last error, read before anything else can
    // change it; a null text logs that system text alone.
    if (type != EVENTLOG_ERROR_TYPE) {
        WriteEventLog(type, text, code);
        return;
    }
    char errorText[256];
    GetLastErrorText(errorText, sizeof errorText);
    if (!text) {
        WriteEventLog(type, errorText, code);
        return;
    }
    CString entry;
    entry.Format("%s\n%s", text, errorText);
    WriteEventLog(type, entry, code);
}

void ServiceShell::WriteEventLog(WORD type, const char* text, DWORD)
{
    // The system log may keep nothing: a console shows every entry.
    if (m_debug)
        Print("%s\n", text);
    // The code argument is not used.
    Os<EventLogCalls>().Report(m_serviceName, type, text);
}

// Writes the system message for the last error followed by its hex code. The result is empty when
// there is no message or the buffer lacks 14 spare characters for " (0x", eight digits, ")" and
// the NUL; a 30-character message needs size 44. The message's last two characters, its line end,
// are dropped.
char* ServiceShell::GetLastErrorText(char* buffer, DWORD size)
{
    DWORD error = ::GetLastError();
    char* text = NULL;
    DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ARGUMENT_ARRAY,
        NULL, error, LANG_NEUTRAL, (LPSTR)&text, 0, NULL);
    if (!length || size < length + 14) {
        buffer[0] = '\0';
    } else {
        if (length >= 2)
            text[length - 2] = '\0';  // the line end
        _snprintf(buffer, size, "%s (0x%x)", text, (unsigned)error);
        buffer[size - 1] = '\0';
    }
    if (text)
        LocalFree(text);
    return buffer;
}

// ---------------------------------------------------------------------------
// Command line.

BOOL ServiceShell::Install()
{
    // Registers this executable as an automatically started, interactive own-process service
    // depending on the one service named in the constants.
    char path[512];
    char errorText[256];
    if (!GetModuleFileNameA(NULL, path, sizeof path)) {
        Print("Unable to install %s - %s\n", m_constants.displayName,
              GetLastErrorText(errorText, sizeof errorText));
        return FALSE;
    }
    SC_HANDLE manager = OpenSCManagerA(NULL, NULL, SC_MANAGER_ALL_ACCESS);
    if (!manager) {
        Print("OpenSCManager failed - %s\n", GetLastErrorText(errorText, sizeof errorText));
        return FALSE;
    }
    // One name, double-NUL terminated.
    char dependencies[258] = {0};
    // At most 255 characters and a NUL are copied, so the last two bytes stay zero.
    lstrcpynA(dependencies, m_constants.dependency, 256);
    SC_HANDLE service = CreateServiceA(
        manager, m_constants.serviceName, m_constants.displayName, SERVICE_ALL_ACCESS,
        SERVICE_WIN32_OWN_PROCESS | SERVICE_INTERACTIVE_PROCESS, SERVICE_AUTO_START,
        SERVICE_ERROR_NORMAL, path, NULL, NULL, dependencies, NULL, NULL);
    if (service) {
        Print("%s installed.\n", m_constants.displayName);
        CloseServiceHandle(service);
    } else {
        Print("CreateService failed - %s\n", GetLastErrorText(errorText, sizeof errorText));
    }
    CloseServiceHandle(manager);
    return service != NULL;
}

// A running service is first stopped, with a wait of up to kRemoveStopWaitMs; it is deleted
// whether or not it stopped.
BOOL ServiceShell::Remove()
{
    char errorText[256];
    SC_HANDLE manager = OpenSCManagerA(NULL, NULL, SC_MANAGER_ALL_ACCESS);
    if (!manager) {
        Print("OpenSCManager failed - %s\n", GetLastErrorText(errorText, sizeof errorText));
        return FALSE;
    }
    SC_HANDLE service = OpenServiceA(manager, m_constants.serviceName, SERVICE_ALL_ACCESS);
    if (!service) {
        Print("OpenService failed - %s\n", GetLastErrorText(errorText, sizeof errorText));
        CloseServiceHandle(manager);
        return FALSE;
    }
    SERVICE_STATUS status;
    if (ControlService(service, SERVICE_CONTROL_STOP, &status)) {
        Print("Stopping %s.", m_constants.displayName);
        WaitWhileServicePending(service, SERVICE_STOP_PENDING, kRemoveStopWaitMs, status);
        if (status.dwCurrentState == SERVICE_STOPPED)
            Print("\n%s stopped.\n", m_constants.displayName);
        else
            Print("\n%s failed to stop.\n", m_constants.displayName);
    }
    BOOL removed = DeleteService(service);
    if (removed)
        Print("%s removed.\n", m_constants.displayName);
    else
        Print("DeleteService failed - %s\n", GetLastErrorText(errorText, sizeof errorText));
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
    return removed;
}

// With no argument it runs as a service, exiting 0 only if the dispatcher ran and the start was
// not refused. Two or more options exit with 1 without printing the usage.
int ServiceShell::RunCommandLine(int argc, char** argv)
{
    if (argc == 1)
        return Start(m_constants.serviceName) && !m_startRefused ? 0 : 1;
    if (argc > 2)
        return 1;
    const char* option = argv[1];
    if (_stricmp(option, "-install") == 0)
        return Install() ? 0 : 1;
    if (_stricmp(option, "-remove") == 0)
        return Remove() ? 0 : 1;
    if (_stricmp(option, "-debug") == 0)
        return RunDebug() ? 0 : 1;
    Print("%s\nUsage: %s [-install|-remove|-debug]\n", m_constants.displayName, argv[0]);
    return 1;
}

// The worker runs on this thread. Entering and leaving the console lock afterwards waits for a
// Ctrl+C handler still inside OnStop.
BOOL ServiceShell::RunDebug()
{
    m_debug = TRUE;
    SetConsoleCtrlHandler(ConsoleCtrlHandler, TRUE);
    if (!OnInit()) {
        m_startRefused = TRUE;
        return FALSE;
    }
    m_worker((void*)1);
    // A Ctrl+C stop may still be writing its entries: let it finish before
    // the program ends.
    EnterCriticalSection(&m_consoleStopLock);
    LeaveCriticalSection(&m_consoleStopLock);
    return TRUE;
}

// The system calls this on a thread of its own for each Ctrl+C or Ctrl+Break. m_consoleStopped
// makes OnStop run only once however often they come, and returning TRUE keeps the default handler
// from ending the process. Other events go to the next handler.
BOOL WINAPI ServiceShell::ConsoleCtrlHandler(DWORD type)
{
    if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT)
        return FALSE;
    if (s_instance) {
        EnterCriticalSection(&s_instance->m_consoleStopLock);
        if (!s_instance->m_consoleStopped) {
            s_instance->m_consoleStopped = TRUE;
            Print("Stopping %s.\n", s_instance->m_constants.displayName);
            s_instance->OnStop();
        }
        LeaveCriticalSection(&s_instance->m_consoleStopLock);
    }
    return TRUE;
}
