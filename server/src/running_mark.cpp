/*
 * Records that the process is alive by writing the current time, as eight raw bytes of seconds, to
 * a file every kPeriod. A background thread does the writing between Start and Stop. Read gives
 * that time back after a restart, or an invalid date when the file is missing, short or not
 * positive.
 */
#include <server/running_mark.h>

#include <model/clock.h>

RunningMark::RunningMark()
    : m_file(INVALID_HANDLE_VALUE), m_stop(CreateEventA(NULL, TRUE, FALSE, NULL)), m_thread(NULL)
{
}

RunningMark::~RunningMark()
{
    Stop();
    CloseHandle(m_stop);
}

COleDateTime RunningMark::Read(const CString& path)
{
    COleDateTime marked;
    marked.SetStatus(COleDateTime::invalid);
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return marked;
    __int64 seconds = 0;
    DWORD read = 0;
    if (ReadFile(file, &seconds, sizeof seconds, &read, NULL) && read == sizeof seconds && seconds > 0)
        marked = COleDateTime((time_t)seconds);
    CloseHandle(file);
    return marked;
}

BOOL RunningMark::Start(const CString& path)
{
    // Stop comes first, so a second Start does not leak the earlier thread and handle.
    Stop();
    m_file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, NULL, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, NULL);
    if (m_file == INVALID_HANDLE_VALUE)
        return FALSE;
    Write();
    ResetEvent(m_stop);
    m_thread = CreateThread(NULL, 0, Loop, this, 0, NULL);
    return m_thread != NULL;
}

void RunningMark::Stop()
{
    if (m_thread) {
        SetEvent(m_stop);
        // The thread is joined before the final write and close, so it never writes to a closed
        // handle.
        WaitForSingleObject(m_thread, INFINITE);
        CloseHandle(m_thread);
        m_thread = NULL;
    }
    if (m_file != INVALID_HANDLE_VALUE) {
        Write();  // the stop's own moment
        CloseHandle(m_file);
        m_file = INVALID_HANDLE_VALUE;
    }
}

DWORD WINAPI RunningMark::Loop(void* mark)
{
    RunningMark* self = static_cast<RunningMark*>(mark);
    // Any result other than a timeout, such as the stop event being set, ends the loop.
    while (WaitForSingleObject(self->m_stop, kPeriod) == WAIT_TIMEOUT)
        self->Write();
    return 0;
}

void RunningMark::Write()
{
    // Eight bytes in place: what a killed process wrote is the system's to
    // keep, and a flush would make every second wait for the disk.
    const __int64 seconds = (__int64)ClockNow();
    DWORD written = 0;
    // Writing from offset zero each time keeps the file at exactly eight bytes.
    SetFilePointer(m_file, 0, NULL, FILE_BEGIN);
    WriteFile(m_file, &seconds, sizeof seconds, &written, NULL);
}
