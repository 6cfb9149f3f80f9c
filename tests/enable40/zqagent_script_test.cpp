// Script steps handed to a running zqagent through AgentExecuteStep come
// back to their server with their output, exit code and messages.
#include "debug_agent_steps.h"
#include "freed_value_scripts.h"

#include <gtest/gtest.h>

#include <list>

namespace
{

const NeoID kPrintingStep = 51;
const NeoID kRunawayStep = 52;
const NeoID kFirstFreedValueStep = 60;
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
    // The runaway did not end by itself: it ends with the step's own code.
    EXPECT_EQ(kArrivedCode, returned[kRunawayStep].exitCode);
    EXPECT_NE(std::string::npos,
              returned[kRunawayStep].message.find(
                  "Constraint violated! Execution duration exceeded 1 second(s)"))
        << returned[kRunawayStep].message;
}

// The engine's freed-value scripts end in the agent as on the engine: the
// step returns with their output and run-time error.
TEST(ZqagentScripts, ScriptsThatChangeWhatTheirStatementUsesReturnTheirError)
{
    std::list<CNeoRef<CPProcessScript>> steps;  // a list: a reference does not move
    std::vector<CPProcessBase*> handed;
    NeoID id = kFirstFreedValueStep;
    for (const FreedValueScript& c : kFreedValueScripts) {
        steps.emplace_back(NewStep(id++, c.source, 0));
        handed.push_back(steps.back().get());
    }
    std::map<NeoID, ReturnedStep> returned = RunOnDebugAgent(handed, kReturnWithin);
    id = kFirstFreedValueStep;
    for (const FreedValueScript& c : kFreedValueScripts) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(1u, returned.count(id));
        const ReturnedStep& step = returned[id++];
        EXPECT_EQ(c.output, step.output);
        EXPECT_NE(std::string::npos, step.message.find(c.error)) << step.message;
    }
}

}  // namespace
