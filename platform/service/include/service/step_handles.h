// Step handles: the numbers by which an agent names the steps it takes to
// the servers that gave them, and how an agent process says which of them
// it has handed out, so that a server can tell a step that the process it
// asks took from one that an earlier process took and that ended with it.
//
// Guarantees: a process hands out its handles one after the other from
// `first` on, wrapping within 1..kRange. Each process of a computer starts
// at a block of kBlock handles of its own: the computer keeps where the next
// block begins (in its registry, under a lock that every process takes), so
// that no two processes get the same block, whenever and how closely they
// start and wherever the clock stands, unless one hands out more than
// kBlock handles or kRange / kBlock processes have started since. Where the
// registry cannot be written (a process without the right to), the block
// begins where the clock stands, kPerSecond handles a second since 2000
// (UTC); so does the first block of a computer. A handle is never 0.
//
// On the wire the pair travels as AgentReserved's two longs, first and
// count (and with AgentHeldSteps' answer). An agent that does not say (an
// older one) answers zeros: nothing is known of its handles.
//
// A server process names itself to the agents by its incarnation: each
// server process of a computer takes the next at its start, kept in the
// registry beside the next block of handles (under the same lock), so that
// no two take the same until kRange have started; where the registry cannot
// be written, it is where the clock stands, as a first block is. Never 0. A
// server marks each step it hands over with it, and has an agent cancel the
// steps that its earlier processes handed over by it.
#ifndef SERVICE_STEP_HANDLES_H
#define SERVICE_STEP_HANDLES_H

#include <windows.h>

struct StepHandles {
    static const long kRange = 0x7FFFFFFF;
    static const long kBlock = 1L << 24;
    static const ULONGLONG kPerSecond = 256;

    long first;  // the first handle the process hands out; 0: unknown
    long count;  // how many it has handed out

    // Those of a process that starts now: none handed out yet, from the
    // start of the block it reserves.
    static StepHandles StartingNow();
    BOOL Known() const { return first != 0; }
    // The handle the process hands out next.
    long Next() const;
    // Whether the process has handed out `handle`; FALSE while unknown.
    BOOL Holds(long handle) const;
};

// The incarnation of a server process that starts now (see above).
long TakeServerIncarnation();

#endif
