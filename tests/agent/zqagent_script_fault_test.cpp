// Scripts that once brought the script engine down, run by zqagent: each
// ends its own step with the engine's error, and the agent goes on to run
// the step handed to it next.
#include "debug_agent_steps.h"
#include "step_images.h"

#include <gtest/gtest.h>

namespace
{

const NeoID kFaultyStep = 61;
const NeoID kGoodStep = 62;
const unsigned long kArrivedCode = 255;
const unsigned long kGoodExitCode = 7;
const DWORD kReturnWithin = 20000;

CPProcessScript* NewStepWithScript(NeoID id, const char* script)
{
    CPProcessScript* step = NewScriptStep(id, "script");
    step->SetScript(script);
    step->SetExitCode(kArrivedCode);
    return step;
}

// Each script is handed alone; once its step has returned, the good step is
// handed to the same agent, which is still there to run it.
TEST(ZqagentScriptFaults, AFaultyScriptEndsItsStepAndTheAgentRunsTheNext)
{
    struct Case {
        const char* name;
        const char* script;
        const char* message;
    };
    const Case cases[] = {
        // Its element count once wrapped to 0, and the assignment wrote
        // outside the array.
        {"an array too large", "Dim a(65535, 65535)\na(1, 1) = 5",
         "Run-time error 7 at line 1: Out of memory"},
        // The assignment once stored through a literal taken for a member.
        {"an assignment to a literal", "Let 1 = 1", "Compile error: Expected variable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CNeoRef<CPProcessScript> faulty(NewStepWithScript(kFaultyStep, c.script));
        CNeoRef<CPProcessScript> good(
            NewStepWithScript(kGoodStep, "Print \"still here\"\nSetExitCode 7"));
        std::map<NeoID, ReturnedStep> returned =
            RunWavesOnDebugAgent({{faulty.get()}, {good.get()}}, kReturnWithin);

        ASSERT_EQ(1u, returned.count(kFaultyStep));
        // It did not run to its end: it ends with the code it arrived with.
        EXPECT_EQ(kArrivedCode, returned[kFaultyStep].exitCode);
        EXPECT_NE(std::string::npos, returned[kFaultyStep].message.find(c.message))
            << returned[kFaultyStep].message;
        ASSERT_EQ(1u, returned.count(kGoodStep));
        EXPECT_EQ("still here\r\n", returned[kGoodStep].output);
        EXPECT_EQ(kGoodExitCode, returned[kGoodStep].exitCode);
    }
}

}  // namespace
