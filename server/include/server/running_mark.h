// The last moment the server is known to have run, kept in a file beside its
// database: a thread of its own writes the time there every second, taking
// no database lock and flushing nothing, so that it costs a running server
// nothing. A server that ended without its stop (killed, or the machine lost
// its power) wrote nothing at its end: the next start reads the mark to tell
// when it ended, to the second, where the database file was last written
// only when the run last changed.
#ifndef SERVER_RUNNING_MARK_H
#define SERVER_RUNNING_MARK_H

#include <framework/framework.h>

class RunningMark {
public:
    static const DWORD kPeriod = 1000;

    RunningMark();
    ~RunningMark();
    RunningMark(const RunningMark&) = delete;
    RunningMark& operator=(const RunningMark&) = delete;

    // The time last written to `path`; invalid when none can be read.
    static COleDateTime Read(const CString& path);
    // Writes the time to `path` now and every kPeriod until Stop. FALSE,
    // writing nothing, when the file cannot be opened: the server runs on,
    // and its next start knows less.
    BOOL Start(const CString& path);
    void Stop();

private:
    static DWORD WINAPI Loop(void* mark);
    void Write();

    HANDLE m_file;
    HANDLE m_stop;
    HANDLE m_thread;
};

#endif
