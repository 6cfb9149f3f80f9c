// The name of the mutex that agent_child's "hold N" keeps, so that a test
// can tell whether that process still runs; and of the file beside
// agent_child.exe to which "beat N" writes.
#ifndef TESTS_AGENT_AGENT_CHILD_NAMES_H
#define TESTS_AGENT_AGENT_CHILD_NAMES_H

#include <string>

inline std::string HeldMutexName(long n)
{
    return "vantorel-agent-child-held-" + std::to_string(n);
}

inline std::string HeartbeatFileName(long n)
{
    return "vantorel-heartbeat-" + std::to_string(n) + ".txt";
}

#endif
