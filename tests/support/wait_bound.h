// The bound of a test's wait for something it expects to happen.
#pragma once

#include <windows.h>

#include <stdlib.h>

// A test's wait ends on the event it waits for; its bound only says when to
// give up. Under load (few processors, other work beside the suite) the
// event comes later, so a bound given as the time the event may take on a
// quiet machine is scaled by VANTOREL_WAIT_SCALE, which tools/run-tests.sh
// sets from the processors the suite may use (2 where it is not set).
inline DWORD WaitBound(DWORD quietMs)
{
    static const DWORD scale = [] {
        char text[16];
        DWORD length = ::GetEnvironmentVariableA("VANTOREL_WAIT_SCALE", text, sizeof text);
        unsigned long value = length > 0 && length < sizeof text ? strtoul(text, NULL, 10) : 0;
        return value >= 1 ? (DWORD)value : 2;
    }();
    return quietMs > INFINITE / scale ? INFINITE : quietMs * scale;
}
