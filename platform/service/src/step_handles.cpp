#include <service/step_handles.h>

namespace {
// A handle's place from `first` on, within the wrapping range.
unsigned long Offset(long handle, long first)
{
    return ((unsigned long)handle + StepHandles::kRange - (unsigned long)first) % StepHandles::kRange;
}
}  // namespace

StepHandles StepHandles::StartingNow()
{
    const ULONGLONG kTicksTo2000 = 125911584000000000ULL, kTicksPerSecond = 10000000ULL;
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULONGLONG ticks = (ULONGLONG)now.dwHighDateTime << 32 | now.dwLowDateTime;
    ULONGLONG seconds = ticks > kTicksTo2000 ? (ticks - kTicksTo2000) / kTicksPerSecond : 0;
    return {(long)(seconds * kPerSecond % kRange) + 1, 0};
}

long StepHandles::Next() const
{
    return (long)(((unsigned long)first - 1 + (unsigned long)count) % kRange) + 1;
}

BOOL StepHandles::Holds(long handle) const
{
    return Known() && handle > 0 && count > 0 && Offset(handle, first) < (unsigned long)count;
}
