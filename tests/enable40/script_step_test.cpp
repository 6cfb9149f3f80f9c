// Script steps as the agent runs them: output capture, the exit code the
// script leaves, messages, the extension functions, the duration limit and
// Kill.
#include "agent_fixture.h"

#include <agent/script_engine_map.h>

#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace
{

// The exit code a step arrives with, and the message that goes with it:
// its termination code and message, which a script that runs to its end
// replaces.
const unsigned long kArrivedCode = 255;
const char kTerminationMessage[] = "The script was terminated by the server.";
const unsigned long kMinusOne = 0xFFFFFFFFUL;
const long kStarted = 1;

CPProcessScript* NewScriptStep(const std::string& script)
{
    CPProcessScript* step = static_cast<CPProcessScript*>(CPProcessScript::Create());
    step->SetName("script");
    step->SetScript(script.c_str());
    step->SetExitCode(kArrivedCode);
    step->SetServerMessage(kTerminationMessage);
    return step;
}

bool Contains(const CString& text, const char* part)
{
    return strstr(text, part) != NULL;
}

bool StartsWith(const CString& text, const char* part)
{
    return strncmp(text, part, strlen(part)) == 0;
}

// The codes that the lines "Exit code: <code>" of a server message name, in
// order.
std::vector<std::string> NamedExitCodes(const CString& message)
{
    const std::string text = (LPCTSTR)message, line = "Exit code: ";
    std::vector<std::string> codes;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) {
        size_t start = at + line.size();
        codes.push_back(text.substr(start, text.find('\r', start) - start));
    }
    return codes;
}

// A message names the step's exit code once, on its last line.
void ExpectEndsNamingOnce(const CString& message, unsigned long exitCode)
{
    const std::string ending = "Exit code: " + std::to_string((long)exitCode);
    EXPECT_EQ(NamedExitCodes(message), std::vector<std::string>({std::to_string((long)exitCode)}))
        << message;
    const std::string text = (LPCTSTR)message;
    EXPECT_EQ(text.substr(text.size() - std::min(text.size(), ending.size())), ending) << message;
}

class ScriptSteps : public AgentManagers
{
};

// A script that runs to its end chooses its exit code and says it
// completed. One that does not (the engine refuses it, or it fails on its
// way) ends with its termination code, unless it set a code before a
// run-time error, and says so; the termination message is not its.
TEST_F(ScriptSteps, OutputExitCodeAndMessagesFollowTheScript)
{
    const std::string tooLong = "Print 1\n" + std::string(kEngineMaxScriptLength, ' ');
    const char kCompleted[] = "Server script step script completed successfully.";
    const char kFailed[] = "Server script step script did not run to its end.";
    struct Case {
        const char* what;
        const char* script;
        std::string output;
        unsigned long exitCode;
        const char* start;    // how the server message starts
        const char* message;  // a part of it; "" for none
    } cases[] = {
        {"two printed lines and no exit code set", "Print \"one\"\nPrint \"two\"",
         "one\r\ntwo\r\n", 0, kCompleted, ""},
        {"a 16-bit -1", "SetExitCode CInt(-1)", "", kMinusOne, kCompleted, ""},
        {"a typed variable by reference", "Dim code As Long\ncode = 7\nSetExitCode code", "", 7,
         kCompleted, ""},
        {"read, then set", "SetExitCode GetExitCode() + 3\nPrint GetExitCode", "3\r\n", 3,
         kCompleted, ""},
        // A run-time error keeps the code the script set before it.
        {"a string refused: a run-time error", "SetExitCode 4\nPrint \"x\"\nSetExitCode \"text\"",
         "x\r\n", 4, kFailed, "Run-time error"},
        {"0 set before a run-time error", "SetExitCode 0\nx = 1 / 0", "", 0, kFailed,
         "Division by zero"},
        {"GetExitCode with an argument", "x = GetExitCode(1)", "", kArrivedCode, kFailed,
         "Wrong number of arguments"},
        {"a subscript out of range", "Dim a(2)\nPrint \"before\"\na(5) = 1", "before\r\n",
         kArrivedCode, kFailed, "Subscript out of range"},
        {"a division by zero", "x = 1 / 0", "", kArrivedCode, kFailed, "Division by zero"},
        {"a compile error", "If Then Else (", "", kArrivedCode, kFailed, "Compile error"},
        {"no script text", "", "", kArrivedCode, kFailed, "The step holds no script to run."},
        {"a script too long for the engine", tooLong.c_str(), "", kArrivedCode, kFailed,
         "The script is too long: a script has at most 2097152 characters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CNeoRef<CPProcessScript> step(NewScriptStep(c.script));
        EXPECT_EQ(kStarted, RunStep(step.get()));
        EXPECT_EQ(c.output, std::string(step->GetStandardOutput()));
        EXPECT_EQ(c.exitCode, step->GetExitCode());
        const CString message = step->GetServerMessage();
        EXPECT_TRUE(StartsWith(message, c.start)) << message;
        EXPECT_TRUE(Contains(message, c.message)) << message;
        EXPECT_FALSE(Contains(message, kTerminationMessage)) << message;
        ExpectEndsNamingOnce(message, c.exitCode);
        EXPECT_EQ(kStepRunning, step->GetRunState());
        EXPECT_EQ(1, gCompletedQueue->Count());
        gCompletedQueue->Remove(step.get());
    }
}

TEST_F(ScriptSteps, ExtensionFunctionsCheckTheirArguments)
{
    CNeoRef<CPProcessScript> step(NewScriptStep(""));
    const EngineHandle kEngine = 0x7001;
    const EngineHandle kUnknownEngine = 0x7002;
    const long kOK = 0;
    const long kUnknownStep = 1;
    ScriptEngineMap::Add(kEngine, step.get());
    step->SetExitCodeValue(5);
    SHORT small = -2;
    LONG big = 70000;
    BSTR text = SysAllocString(L"9");
    struct Case {
        const char* what;
        EngineHandle engine;
        const char* name;
        std::vector<VARIANT> args;  // last first, as the engine hands them
        long status;
        long valueAfter;
    };
    auto i2 = [](SHORT v) { VARIANT x; VariantInit(&x); x.vt = VT_I2; x.iVal = v; return x; };
    auto i4 = [](LONG v) { VARIANT x; VariantInit(&x); x.vt = VT_I4; x.lVal = v; return x; };
    auto ref = [](VARTYPE vt, void* p) { VARIANT x; VariantInit(&x); x.vt = VT_BYREF | vt; x.byref = p; return x; };
    VARIANT textArg;
    VariantInit(&textArg);
    textArg.vt = VT_BSTR;
    textArg.bstrVal = text;
    Case cases[] = {
        {"a 16-bit -1", kEngine, "SetExitCode", {i2(-1)}, kOK, -1},
        {"a 32-bit value", kEngine, "setexitcode", {i4(123456)}, kOK, 123456},
        {"a 16-bit value by reference", kEngine, "SetExitCode", {ref(VT_I2, &small)}, kOK, -2},
        {"a 32-bit value by reference", kEngine, "SetExitCode", {ref(VT_I4, &big)}, kOK, 70000},
        {"a string", kEngine, "SetExitCode", {textArg}, (long)TYPE_E_UNDEFINEDTYPE, 70000},
        {"two arguments", kEngine, "SetExitCode", {i4(1), i4(2)}, (long)DISP_E_BADPARAMCOUNT, 70000},
        {"none", kEngine, "SetExitCode", {}, (long)DISP_E_BADPARAMCOUNT, 70000},
        {"GetExitCode with an argument", kEngine, "GetExitCode", {i4(1)},
         (long)DISP_E_BADPARAMCOUNT, 70000},
        {"another name", kEngine, "Other", {i4(1)}, kOK, 70000},
        {"an engine without a step", kUnknownEngine, "SetExitCode", {i4(3)}, kUnknownStep, 70000},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        DISPPARAMS params = {c.args.empty() ? NULL : c.args.data(), NULL, (UINT)c.args.size(), 0};
        VARIANT result;
        VariantInit(&result);
        EXPECT_EQ(c.status, CPProcessScript::ExtensionCallback(c.engine, c.name, &params, &result));
        EXPECT_EQ(c.valueAfter, step->GetExitCodeValue());
        EXPECT_EQ(VT_EMPTY, result.vt);
    }
    VARIANT result;
    VariantInit(&result);
    DISPPARAMS none = {NULL, NULL, 0, 0};
    EXPECT_EQ(kOK, CPProcessScript::ExtensionCallback(kEngine, "GETEXITCODE", &none, &result));
    EXPECT_EQ(VT_I4, result.vt);
    EXPECT_EQ(70000, result.lVal);
    ScriptEngineMap::Remove(kEngine);
    EXPECT_TRUE(ScriptEngineMap::Find(kEngine) == NULL);
    SysFreeString(text);
}

TEST_F(ScriptSteps, ADurationLimitInAnUnknownUnitKeepsTheScriptFromStarting)
{
    CNeoRef<CPProcessScript> step(NewScriptStep("Print \"started\""));
    step->SetDurationLimit(1);
    step->SetDurationUnit(7);
    RunStep(step.get());
    EXPECT_EQ("", std::string(step->GetStandardOutput()));
    EXPECT_EQ(std::string("Step 'script' was not started: its duration limit is in unit 7, which "
                          "is none of seconds (0), minutes (1) and hours (2)."),
              std::string(step->GetServerMessage()));
    EXPECT_EQ(kArrivedCode, step->GetExitCode());
    EXPECT_EQ(1, gCompletedQueue->Count());
    gCompletedQueue->Remove(step.get());
    // Without a limit the unit plays no part.
    CNeoRef<CPProcessScript> unlimited(NewScriptStep("Print \"started\""));
    unlimited->SetDurationUnit(7);
    RunStep(unlimited.get());
    EXPECT_EQ("started\r\n", std::string(unlimited->GetStandardOutput()));
    gCompletedQueue->Remove(unlimited.get());
}

// An aborted script ends with the code the step arrived with, its
// termination code, whatever the script set: it did not choose to end.
TEST_F(ScriptSteps, ARunawayScriptEndsAtItsDurationOrItsKill)
{
    const char kRunaway[] = "Print \"started\"\nDo\n n = n + 1\nLoop";
    const char kRunawaySetting4[] = "Print \"started\"\nSetExitCode 4\nDo\n n = n + 1\nLoop";
    const DWORD kKillAfter = 300;
    struct Case {
        const char* what;
        const char* script;
        long durationLimit;  // seconds; 0 = none
        bool kill;
        const char* message;
        int completed;  // a killed step is not returned
    } cases[] = {
        {"a 1 second duration limit", kRunaway, 1, false,
         "Constraint violated! Execution duration exceeded 1 second(s)", 1},
        {"the limit after SetExitCode 4", kRunawaySetting4, 1, false,
         "Constraint violated! Execution duration exceeded 1 second(s)", 1},
        {"Kill from another thread", kRunaway, 0, true, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CNeoRef<CPProcessScript> step(NewScriptStep(c.script));
        step->SetDurationLimit(c.durationLimit);
        step->SetDurationUnit(kSeconds);
        std::thread killer;
        if (c.kill)
            killer = std::thread([&] {
                Sleep(kKillAfter);
                step->Kill();
            });
        DWORD started = GetTickCount();
        EXPECT_EQ(kStarted, RunStep(step.get()));
        DWORD took = GetTickCount() - started;
        if (killer.joinable())
            killer.join();
        if (c.durationLimit) {
            EXPECT_GE(took, 1000u);
        }
        EXPECT_EQ(kArrivedCode, step->GetExitCode());
        EXPECT_EQ(std::string("started\r\n"), std::string(step->GetStandardOutput()));
        // The server's termination message, then the limit.
        EXPECT_TRUE(StartsWith(step->GetServerMessage(), kTerminationMessage))
            << step->GetServerMessage();
        EXPECT_TRUE(Contains(step->GetServerMessage(), c.message)) << step->GetServerMessage();
        ExpectEndsNamingOnce(step->GetServerMessage(), kArrivedCode);
        EXPECT_EQ(c.completed, gCompletedQueue->Count());
        gCompletedQueue->Remove(step.get());
    }
}

}  // namespace
