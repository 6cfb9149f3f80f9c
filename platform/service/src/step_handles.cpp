#include <service/step_handles.h>

namespace {
// Where the next block of handles and the next server incarnation begin, and
// the lock around their reads and writes.
const char kAgentStore[] = "SOFTWARE\\Orvane\\Vantorel\\Agent";
const char kHandlesValue[] = "Next step handles";
const char kServerStore[] = "SOFTWARE\\Orvane\\Vantorel\\Server";
const char kIncarnationValue[] = "Next incarnation";
const char kStoreLock[] = "Global\\Vantorel step handles";

// A handle's place from `first` on, within the wrapping range.
unsigned long Offset(long handle, long first)
{
    return ((unsigned long)handle + StepHandles::kRange - (unsigned long)first) % StepHandles::kRange;
}

// The handle `offset` places after `first`.
long After(long first, unsigned long offset)
{
    return (long)(((unsigned long)first - 1 + offset) % StepHandles::kRange) + 1;
}

long FromClock()
{
    const ULONGLONG kTicksTo2000 = 125911584000000000ULL, kTicksPerSecond = 10000000ULL;
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULONGLONG ticks = (ULONGLONG)now.dwHighDateTime << 32 | now.dwLowDateTime;
    ULONGLONG seconds = ticks > kTicksTo2000 ? (ticks - kTicksTo2000) / kTicksPerSecond : 0;
    return (long)(seconds * StepHandles::kPerSecond % StepHandles::kRange) + 1;
}

// Takes the number that the registry keeps under `key` and `value` (where
// the clock stands, the first time) and moves it `step` on, under the lock
// that every process takes; where the registry cannot be read and written,
// the number is where the clock stands.
long TakeFromStore(const char* key, const char* value, unsigned long step)
{
    HANDLE lock = CreateMutexA(NULL, FALSE, kStoreLock);
    if (lock)
        WaitForSingleObject(lock, INFINITE);
    long taken = 0;
    HKEY opened;
    // One view for 32-bit and 64-bit programs alike.
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, NULL, 0,
                        KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_WOW64_64KEY, NULL, &opened,
                        NULL) == ERROR_SUCCESS) {
        DWORD stored = 0, size = sizeof stored, type = 0;
        taken = RegQueryValueExA(opened, value, NULL, &type, (BYTE*)&stored, &size) ==
                            ERROR_SUCCESS &&
                        type == REG_DWORD && stored >= 1 && stored <= (DWORD)StepHandles::kRange
                    ? (long)stored
                    : FromClock();
        DWORD next = (DWORD)After(taken, step);
        if (RegSetValueExA(opened, value, 0, REG_DWORD, (const BYTE*)&next, sizeof next) !=
            ERROR_SUCCESS)
            taken = 0;
        RegCloseKey(opened);
    }
    if (lock) {
        ReleaseMutex(lock);
        CloseHandle(lock);
    }
    return taken ? taken : FromClock();
}
}  // namespace

StepHandles StepHandles::StartingNow()
{
    return {TakeFromStore(kAgentStore, kHandlesValue, kBlock), 0};
}

long TakeServerIncarnation()
{
    return TakeFromStore(kServerStore, kIncarnationValue, 1);
}

long StepHandles::Next() const
{
    return After(first, (unsigned long)count);
}

BOOL StepHandles::Holds(long handle) const
{
    return Known() && handle > 0 && count > 0 && Offset(handle, first) < (unsigned long)count;
}
