// The thread of a server manager: a database thread that runs one pass of
// the manager's work, waits for its period (or until woken) with the
// database lock released, and ends when its stop event is set.
#ifndef SERVICE_PERIODIC_WORKER_H
#define SERVICE_PERIODIC_WORKER_H

#include <zqdb32/zqdb32.h>

#include <functional>

class PeriodicWorker {
public:
    PeriodicWorker();
    ~PeriodicWorker();
    PeriodicWorker(const PeriodicWorker&) = delete;
    PeriodicWorker& operator=(const PeriodicWorker&) = delete;

    // Starts the thread; each pass runs while holding the database lock.
    void Start(DWORD period, std::function<void()> pass);
    // Starts the thread on a manager's own thread function, which calls
    // `routine(data)` and repeats its pass for as long as Rest() says.
    void Start(DWORD period, NeoThreadProc routine, void* data);
    // Between two passes: waits for the period, or until woken, with the
    // database lock released; FALSE once the stop event is set.
    BOOL Rest();
    // Sets the stop event and waits, with the database lock released, for
    // the thread to finish its pass and end; FALSE when it did not end
    // within `timeout` ms (its thread object is then left to it).
    BOOL Stop(DWORD timeout = INFINITE);
    BOOL IsRunning() const { return m_thread != NULL; }
    // Ends the current wait at once: the next pass runs now, or right after
    // the one running. Any thread may call it, holding any lock.
    void Wake();

private:
    static UINT Loop(void* self);

    HANDLE m_stopEvent;
    HANDLE m_wakeEvent;
    CNeoThreadMFC* m_thread;
    DWORD m_period;
    std::function<void()> m_pass;
};

// Sleeps with the database lock released, on a database thread or not.
void SleepReleased(DWORD milliseconds);

#endif
