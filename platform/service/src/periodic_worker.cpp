/*
 * Runs a routine over and over on its own CNeoThreadMFC thread. The thread runs a pass, then rests
 * for the period or until Wake, and ends once Stop has set the stop event. Every wait is made
 * inside a CNeoCriticalRelease scope.
 */
#include <service/periodic_worker.h>

PeriodicWorker::PeriodicWorker()
    : m_stopEvent(NULL), m_wakeEvent(CreateEventA(NULL, FALSE, FALSE, NULL)), m_thread(NULL),
      m_period(0)
{
}

PeriodicWorker::~PeriodicWorker()
{
    Stop();
    CloseHandle(m_wakeEvent);
}

void PeriodicWorker::Wake()
{
    SetEvent(m_wakeEvent);
}

void PeriodicWorker::Start(DWORD period, std::function<void()> pass)
{
    // A second Start while a thread exists is ignored.
    if (m_thread)
        return;
    m_pass = std::move(pass);
    Start(period, Loop, this);
}

void PeriodicWorker::Start(DWORD period, NeoThreadProc routine, void* data)
{
    if (m_thread)
        return;
    m_period = period;
    m_stopEvent = CreateEventA(NULL, FALSE, FALSE, NULL);
    m_thread = new CNeoThreadMFC(NULL, 0, routine, data, 0, 0);
}

// The wake event is auto-reset, so each Wake cuts one rest short. Returns FALSE once the stop
// event is set.
BOOL PeriodicWorker::Rest()
{
    {
        CNeoCriticalRelease release;
        WaitForSingleObject(m_wakeEvent, m_period);
    }
    return WaitForSingleObject(m_stopEvent, 0) != WAIT_OBJECT_0;
}

// If the thread does not end within `timeout`, the thread object and stop event are forgotten
// rather than freed, and FALSE is returned.
BOOL PeriodicWorker::Stop(DWORD timeout)
{
    if (!m_thread)
        return TRUE;
    SetEvent(m_stopEvent);
    Wake();
    DWORD ended;
    {
        CNeoCriticalRelease release;
        ended = WaitForSingleObject(m_thread->getHandle(), timeout);
    }
    BOOL stopped = ended == WAIT_OBJECT_0;
    if (stopped) {
        delete m_thread;
        CloseHandle(m_stopEvent);
    }
    m_thread = NULL;
    m_stopEvent = NULL;
    return stopped;
}

// The pass runs once before the first rest.
UINT PeriodicWorker::Loop(void* data)
{
    PeriodicWorker* self = static_cast<PeriodicWorker*>(data);
    do
        self->m_pass();
    while (self->Rest());
    return 0;
}

void SleepReleased(DWORD milliseconds)
{
    CNeoCriticalRelease release;
    Sleep(milliseconds);
}
