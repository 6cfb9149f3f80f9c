// Steps run by a zqagent -debug started from beside the test, returning to a
// stand-in server that keeps their bytes, and each step as it came back.
#ifndef TESTS_AGENT_DEBUG_AGENT_STEPS_H
#define TESTS_AGENT_DEBUG_AGENT_STEPS_H

#include <model/steps.h>

#include <map>
#include <string>
#include <vector>

struct ReturnedStep {
    std::string output;
    unsigned long exitCode = 0;
    std::string message;
};

// Hands each step to a new zqagent -debug at once and waits, at most
// `timeoutMs`, until every one has returned: the returned steps by ID (a
// step that did not return is missing). Failures to start or hand over are
// test failures.
std::map<NeoID, ReturnedStep> RunOnDebugAgent(const std::vector<CPProcessBase*>& steps,
                                              DWORD timeoutMs);
// The same with the steps in waves: each wave is handed to the same agent
// once every step of the wave before has returned. `timeoutMs` bounds all
// the waves together; after a wave that did not return whole within what
// is left of it, the later waves are not handed.
std::map<NeoID, ReturnedStep> RunWavesOnDebugAgent(
    const std::vector<std::vector<CPProcessBase*>>& waves, DWORD timeoutMs);

#endif
