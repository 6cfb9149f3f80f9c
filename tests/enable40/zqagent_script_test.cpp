// Script steps handed to a running zqagent through AgentExecuteStep come
// back to their server with their output, exit code and messages.
#include "debug_agent_steps.h"

#include <gtest/gtest.h>

namespace
{

const NeoID kPrintingStep = 51;
const NeoID kRunawayStep = 52;
const unsigned long kArrivedCode = 255;
const DWORD kReturnWithin = 20000;

CPProcessScript* NewStep(NeoID id, const char* script, long durationSeconds)
{
    CPProcessScript* step = static_cast<CPProcessScript*>(CPProcessScript::Create());
    step->setID(id);
    step->SetName("script");
    step->SetScript(script);
    step->SetExitCode(kArrivedCode);
    step->SetDurationLimit(durationSeconds);
    step->SetDurationUnit(kSeconds);
    return step;
}

TEST(ZqagentScripts, ScriptStepsReturnWithOutputExitCodeAndDurationText)
{
    CNeoRef<CPProcessScript> printing(NewStep(
        kPrintingStep, "Print \"hello\"\nPrint GetExitCode()\nSetExitCode 42", 0));
    CNeoRef<CPProcessScript> runaway(NewStep(kRunawayStep, "Do\n n = n + 1\nLoop", 1));
    std::map<NeoID, ReturnedStep> returned =
        RunOnDebugAgent({printing.get(), runaway.get()}, kReturnWithin);

    ASSERT_EQ(1u, returned.count(kPrintingStep));
    EXPECT_EQ("hello\r\n0\r\n", returned[kPrintingStep].output);
    EXPECT_EQ(42u, returned[kPrintingStep].exitCode);
    ASSERT_EQ(1u, returned.count(kRunawayStep));
    // The runaway set no exit code: the script's 0 replaces the step's.
    EXPECT_EQ(0u, returned[kRunawayStep].exitCode);
    EXPECT_NE(std::string::npos,
              returned[kRunawayStep].message.find(
                  "Constraint violated! Execution duration exceeded 1 second(s)"))
        << returned[kRunawayStep].message;
}

}  // namespace
