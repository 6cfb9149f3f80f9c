/*
 * Makes the agent known on the announcement mailslot. Start reads the computer name, sends the
 * started record and starts a thread. The thread sends an announce record after each NextInterval
 * wait until Stop ends it and sends the leaving record. Every Send uses the name and slot set by
 * Start.
 */
#include <agent/announce.h>

#include <oscalls/oscalls.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

AgentAnnounceManager* gAnnouncer = NULL;

AgentAnnounceManager::AgentAnnounceManager() : m_intervals(0) {}

AgentAnnounceManager::~AgentAnnounceManager()
{
    Stop();
}

int AgentAnnounceManager::Start(const char* slotName)
{
    AccountCalls& accounts = Os<AccountCalls>();
    BYTE* buffer = NULL;
    if (accounts.NetWkstaGetInfo(NULL, 101, &buffer) != 0)
        return 1;
    // There is room for 260 converted bytes; the last byte stays the zero from the initialiser.
    char name[261] = "";
    wcstombs(name, ((WKSTA_INFO_101*)buffer)->wki101_computername, sizeof name - 1);
    accounts.NetApiBufferFree(buffer);
    m_computerName = name;
    m_slotName = slotName;
    m_intervals = 0;
    // Sent here, before the agent listens: a server hears of the start
    // before this agent can have taken any step from it.
    Send(kStarted);
    return m_thread.Start(ThreadProc, this) ? 0 : 1;
}

DWORD AgentAnnounceManager::NextInterval()
{
    // The first six calls return 10000 and count up. From the seventh call on, m_intervals stays 6
    // and every wait is 60000.
    if (m_intervals >= 0 && m_intervals < kShortIntervals) {
        ++m_intervals;
        return kShortInterval;
    }
    return kLongInterval;
}

BOOL AgentAnnounceManager::Send(AnnouncementKind kind)
{
    HANDLE slot = Os<SlotCalls>().OpenBroadcastSlot(m_slotName.c_str());
    if (slot == INVALID_HANDLE_VALUE)
        return FALSE;
    BYTE record[AgentAnnouncement::kRecordBytes];
    AgentAnnouncement::Encode(kind, m_computerName.c_str(), record);
    DWORD written = 0;
    // A short write counts as a failure.
    BOOL sent = WriteFile(slot, record, sizeof record, &written, NULL) && written == sizeof record;
    CloseHandle(slot);
    return sent;
}

DWORD WINAPI AgentAnnounceManager::ThreadProc(void* data)
{
    AgentAnnounceManager* self = static_cast<AgentAnnounceManager*>(data);
    while (!self->m_thread.WaitForStop(self->NextInterval()))
        self->Send(kAnnounce);
    return 0;
}

void AgentAnnounceManager::Stop()
{
    // Without a running thread, no leaving record is sent.
    if (!m_thread.IsRunning())
        return;
    printf("Stopping agent update manager......");
    fflush(stdout);
    m_thread.Stop(kStopWait);
    SendLeaving();
    printf("stopped.\n");
    fflush(stdout);
}
