// Step handles: the numbers by which an agent names the steps it takes to
// the servers that gave them, and how an agent process says which of them
// it has handed out, so that a server can tell a step that the process it
// asks took from one that an earlier process took and that ended with it.
//
// Guarantees: a process hands out its handles one after the other from
// `first` on, wrapping within 1..kRange; `first` follows from where the
// clock stood at the process's start, kPerSecond a second since 2000 (UTC),
// so that a process started after another one on the same computer hands
// out none of the handles that one gave, unless that one gave more than
// kPerSecond a second over its whole life. A handle is never 0.
//
// On the wire the pair travels as AgentReserved's two longs, first and
// count. An agent that does not say (an older one) answers zeros: nothing is
// known of its handles.
#ifndef SERVICE_STEP_HANDLES_H
#define SERVICE_STEP_HANDLES_H

#include <windows.h>

struct StepHandles {
    static const long kRange = 0x7FFFFFFF;
    static const ULONGLONG kPerSecond = 256;

    long first;  // the first handle the process hands out; 0: unknown
    long count;  // how many it has handed out

    // Those of a process that starts now: none handed out yet.
    static StepHandles StartingNow();
    BOOL Known() const { return first != 0; }
    // The handle the process hands out next.
    long Next() const;
    // Whether the process has handed out `handle`; FALSE while unknown.
    BOOL Holds(long handle) const;
};

#endif
