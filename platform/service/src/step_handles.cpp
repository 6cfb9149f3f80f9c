#include <service/step_handles.h>

namespace {
// Where the next block begins, and the lock around its read and write.
const char kStoreKey[] = "SOFTWARE\\Orvane\\Vantorel\\Agent";
const char kStoreValue[] = "Next step handles";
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

// Takes the block that the registry says is next and moves it on; 0 when
// the registry cannot be read and written.
long ReserveBlock()
{
    HKEY key;
    // One view for 32-bit and 64-bit agents alike.
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kStoreKey, 0, NULL, 0,
                        KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_WOW64_64KEY, NULL, &key,
                        NULL) != ERROR_SUCCESS)
        return 0;
    DWORD stored = 0, size = sizeof stored, type = 0;
    long first = RegQueryValueExA(key, kStoreValue, NULL, &type, (BYTE*)&stored, &size) ==
                             ERROR_SUCCESS &&
                         type == REG_DWORD && stored >= 1 && stored <= (DWORD)StepHandles::kRange
                     ? (long)stored
                     : FromClock();
    DWORD next = (DWORD)After(first, StepHandles::kBlock);
    if (RegSetValueExA(key, kStoreValue, 0, REG_DWORD, (const BYTE*)&next, sizeof next) !=
        ERROR_SUCCESS)
        first = 0;
    RegCloseKey(key);
    return first;
}
}  // namespace

StepHandles StepHandles::StartingNow()
{
    HANDLE lock = CreateMutexA(NULL, FALSE, kStoreLock);
    if (lock)
        WaitForSingleObject(lock, INFINITE);
    long first = ReserveBlock();
    if (lock) {
        ReleaseMutex(lock);
        CloseHandle(lock);
    }
    return {first ? first : FromClock(), 0};
}

long StepHandles::Next() const
{
    return After(first, (unsigned long)count);
}

BOOL StepHandles::Holds(long handle) const
{
    return Known() && handle > 0 && count > 0 && Offset(handle, first) < (unsigned long)count;
}
