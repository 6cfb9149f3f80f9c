/*
 * Keeps the agents heard on a mailslot. A reader thread drains the slot every kReadPeriod,
 * decoding each announcement and refreshing a per-name entry with the time it was heard, then
 * drops entries silent for more than kForgetMinutes. Start messages also count per computer name.
 * All of this runs under m_lock; a caller walking the entries with GetFirstPosition and
 * GetNextEntry holds that lock through SetLocked(TRUE) and releases it with SetLocked(FALSE).
 */
#include <server/agent_list.h>

#include <server/host_names.h>
#include <service/agent_announcement.h>
#include <service/section_lock.h>

#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include <cmath>
#include <string>
#include <vector>

AgentListManager gAgentList;

namespace {
COleDateTime LocalNow()
{
    return COleDateTime::GetCurrentTime();
}
// Every timestamp and pruning comparison reads this clock; SetClock replaces it, and NULL restores
// local time.
AgentListManager::Clock gClock = LocalNow;

// The zero date: an entry given it is forgotten at the next pruning.
const COleDateTime kForgotten(0.0);

// Computer names compare without case, as far as a record carries them.
std::string StartKey(const std::string& name)
{
    std::string key(name, 0, AgentAnnouncement::kNameBytes - 1);
    for (char& c : key)
        c = (char)toupper((unsigned char)c);
    return key;
}
}  // namespace

void AgentListManager::SetClock(Clock clock)
{
    gClock = clock ? clock : LocalNow;
}

AgentListManager::AgentListManager() : m_entries(10), m_slot(INVALID_HANDLE_VALUE)
{
    InitializeCriticalSection(&m_lock);
}

AgentListManager::~AgentListManager()
{
    // The reader is joined before the entries are deleted, so no pass touches a freed entry.
    EndReader();
    DeleteEntries();
    DeleteCriticalSection(&m_lock);
}

int AgentListManager::Start(const char* slotName)
{
    // Returns 0 on success and 1 on failure; a thread that fails to start closes the slot again,
    // leaving m_slot invalid for EndReader.
    m_slot = CreateMailslotA(slotName, 0, 0, NULL);
    if (m_slot == INVALID_HANDLE_VALUE)
        return 1;
    if (!m_thread.Start(ReaderThread, this)) {
        CloseHandle(m_slot);
        m_slot = INVALID_HANDLE_VALUE;
        return 1;
    }
    return 0;
}

void AgentListManager::Stop()
{
    printf("Stopping agent list manager......");
    fflush(stdout);
    EndReader();
    printf("stopped.\n");
    fflush(stdout);
}

void AgentListManager::EndReader()
{
    // The reader never blocks for long (its reads do not wait), so it is
    // joined before the slot goes; it may need the lock to finish its pass.
    m_thread.Stop(INFINITE);
    if (m_slot != INVALID_HANDLE_VALUE)
        CloseHandle(m_slot);
    m_slot = INVALID_HANDLE_VALUE;
}

DWORD WINAPI AgentListManager::ReaderThread(void* data)
{
    AgentListManager* self = static_cast<AgentListManager*>(data);
    do {
        self->ReadAnnouncements();
    } while (!self->m_thread.WaitForStop(kReadPeriod));
    return 0;
}

void AgentListManager::ReadAnnouncements()
{
    SectionLock lock(m_lock);
    // The count of waiting messages can read short: read until none is left.
    DWORD next = 0;
    while (GetMailslotInfo(m_slot, NULL, &next, NULL, NULL) && next != MAILSLOT_NO_MESSAGE) {
        // At least one byte, so data() stays valid when the reported size is 0.
        std::vector<BYTE> message(next ? next : 1);
        DWORD read = 0;
        // A failed read ends the draining, but pruning below still runs for this pass.
        if (!ReadFile(m_slot, message.data(), next, &read, NULL))
            break;
        LONG kind = 0;
        std::string name;
        if (AgentAnnouncement::Decode(message.data(), read, &kind, &name))
            Heard(kind, name);
    }
    Prune();
}

void AgentListManager::Heard(LONG kind, const std::string& name)
{
    void* found = NULL;
    BOOL known = m_entries.Lookup(name.c_str(), found);
    // Starts are counted even for a name already known, so a restarted agent raises its computer's
    // count.
    if (kind == kStarted)
        ++m_starts[StartKey(name)];
    if (kind == kAnnounce || kind == kStarted) {
        Entry* entry = static_cast<Entry*>(found);
        if (!known) {
            entry = new Entry;
            memset(entry->name, 0, sizeof entry->name);
            strncpy(entry->name, name.c_str(), kMaxNameChars);
            m_entries.SetAt(name.c_str(), entry);
        }
        // A known entry is refreshed in place; only an unknown name allocates.
        entry->lastSeen = gClock();
    } else if (kind == kLeaving && known) {
        static_cast<Entry*>(found)->lastSeen = kForgotten;
    }
}

std::string AgentListManager::ComputerOf(const char* agent)
{
    {
        SectionLock lock(m_lock);
        auto known = m_computers.find(agent);
        if (known != m_computers.end())
            return known->second;
    }
    // Found outside the lock: a lookup may take a while.
    std::string computer = StartKey(ComputerNamed(agent));
    SectionLock lock(m_lock);
    m_computers[agent] = computer;
    return computer;
}

unsigned long AgentListManager::StartsHeard(const char* agent)
{
    std::string computer = ComputerOf(agent);
    SectionLock lock(m_lock);
    auto found = m_starts.find(computer);
    // A computer with no start heard yet counts 0.
    return found == m_starts.end() ? 0 : found->second;
}

void AgentListManager::Prune()
{
    COleDateTime now = gClock();
    std::vector<CString> forgotten;
    for (POSITION at = m_entries.GetStartPosition(); at;) {
        CString key;
        void* value = NULL;
        m_entries.GetNextAssoc(at, key, value);
        Entry* entry = static_cast<Entry*>(value);
        // Whole minutes of the span taken to the millisecond first: a date
        // holds a time of day as a fraction, and 61 minutes can read 60.999.
        long long milliseconds = std::llround((now - entry->lastSeen).GetTotalDays() * 86400000.0);
        // Truncated whole minutes: 61.5 minutes reads 61. Only a span strictly over kForgetMinutes
        // is dropped.
        long minutes = (long)(milliseconds / 60000);
        if (minutes > kForgetMinutes) {
            // Keys are removed after the walk, because removing during GetNextAssoc would disturb
            // the position; the deleted entry's pointer stays in the map only until then.
            forgotten.push_back(key);
            delete entry;
        }
    }
    for (const CString& key : forgotten)
        m_entries.RemoveKey(key);
}

void AgentListManager::SetLocked(BOOL locked)
{
    if (locked)
        EnterCriticalSection(&m_lock);
    else
        LeaveCriticalSection(&m_lock);
}

POSITION AgentListManager::GetFirstPosition() const
{
    return m_entries.GetStartPosition();
}

// Advances `position`; the caller must hold the lock, since the reader may add or remove entries
// meanwhile.
const AgentListManager::Entry* AgentListManager::GetNextEntry(POSITION& position) const
{
    CString key;
    void* value = NULL;
    m_entries.GetNextAssoc(position, key, value);
    return static_cast<const Entry*>(value);
}

void AgentListManager::DeleteEntries()
{
    SectionLock lock(m_lock);
    for (POSITION at = m_entries.GetStartPosition(); at;) {
        CString key;
        void* value = NULL;
        m_entries.GetNextAssoc(at, key, value);
        delete static_cast<Entry*>(value);
    }
    m_entries.RemoveAll();
}
