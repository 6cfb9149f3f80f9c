// The name of the mutex that agent_child's "hold N" keeps, so that a test
// can tell whether that process still runs.
#ifndef TESTS_AGENT_AGENT_CHILD_NAMES_H
#define TESTS_AGENT_AGENT_CHILD_NAMES_H

#include <string>

inline std::string HeldMutexName(long n)
{
    return "vantorel-agent-child-held-" + std::to_string(n);
}

#endif
