// The engine's ordinals beyond running: handles, stepping, variables,
// aborts, threads, the extension call-back and automation objects.
#include "script_runner.h"

#include <gtest/gtest.h>

#include <string.h>

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

namespace
{

const long kEnded = -1;
const size_t kVariableBuffer = 1024;

TEST(EngineHandles, AreNeverReusedAndDestroyedOnesAreRefused)
{
    EngineHandle first = 0, second = 0;
    ASSERT_EQ(kEngineOK, EngineCreate("Server Script", 0, NULL, &first));
    ASSERT_EQ(kEngineOK, EngineDestroy(first));
    ASSERT_EQ(kEngineOK, EngineCreate("Server Script", 0, NULL, &second));
    EXPECT_NE(first, second);
    struct Call {
        const char* what;
        long result;
    } calls[] = {
        {"set script", EngineSetScript(first, "Print 1")},
        {"compile", EngineCompile(first)},
        {"run", EngineRun(first)},
        {"option", EngineSetOption(first, 1, 1)},
        {"destroy", EngineDestroy(first)},
    };
    for (const Call& call : calls)
        EXPECT_EQ(ResultName(kEngineBadContext), ResultName(call.result)) << call.what;
    // Out of order on a live engine: a state error.
    EXPECT_EQ(ResultName(kEngineBadState), ResultName(EngineCompile(second)));
    EXPECT_EQ(ResultName(kEngineBadState), ResultName(EngineRun(second)));
    EXPECT_EQ(kEngineOK, EngineSetOption(second, 1, 1));
    EXPECT_EQ(kEngineOK, EngineDestroy(second));
}

// A text longer than the limit is refused before anything compiles it,
// with a message that says why, and the text set before it goes too.
TEST(EngineScriptText, AboveTheLimitIsRefused)
{
    const std::string kPrint = "Print 1\n";
    std::string longest = kPrint + std::string(kEngineMaxScriptLength - kPrint.size(), ' ');
    ScriptRunner runner;
    EXPECT_EQ(kEngineOK, EngineSetScript(runner.handle, longest.c_str()));
    longest += ' ';
    EXPECT_EQ(ResultName(kEngineBufferFull), ResultName(EngineSetScript(runner.handle, longest.c_str())));
    EXPECT_EQ("1:0", runner.Errors());
    EXPECT_EQ("The script is too long: a script has at most 2097152 characters",
              runner.FirstErrorText());
    EXPECT_EQ(ResultName(kEngineBadState), ResultName(EngineCompile(runner.handle)));
}

// Stepping reports the next line to run after each step.
TEST(EngineStepping, StepIntoEntersProceduresAndStepOverRunsThemWhole)
{
    const char kSource[] =
        "Sub Greet(who)\n"           // 1
        "  Print \"hi \" & who\n"    // 2
        "  Print \"bye\"\n"          // 3
        "End Sub\n"                  // 4
        "Greet \"a\"\n"              // 5
        "Greet \"b\"\n"              // 6
        "Print \"done\"\n";          // 7
    enum Step { kInto, kOver };
    struct Expected {
        Step step;
        long line;
    } steps[] = {
        {kInto, 5},      // names the first statement, runs nothing
        {kInto, 2},      {kInto, 3}, {kInto, 6},
        {kOver, 7},      // Greet "b" runs whole
        {kOver, kEnded}, {kInto, kEnded},
    };
    ScriptRunner runner;
    ASSERT_EQ(kEngineOK, runner.Compile(kSource));
    std::string expected, recorded;
    for (const Expected& s : steps) {
        long second = -1, line = 0;
        long result = s.step == kInto ? EngineStepInto(runner.handle, &second, &line)
                                      : EngineStepOver(runner.handle, &second, &line);
        const char* name = s.step == kInto ? "into" : "over";
        expected += std::string(name) + "->" + std::to_string(s.line) + " ";
        recorded += std::string(name) + "->" + std::to_string(line) + " ";
        EXPECT_EQ(kEngineOK, result);
        EXPECT_EQ(0, second);
    }
    EXPECT_EQ(expected, recorded);
    EXPECT_EQ("hi a|bye|hi b|bye|done", runner.Output());
}

// Slow, a name the script does not define: takes longer than a step may
// spin without meeting a statement.
long __stdcall SlowExtension(EngineHandle, const char*, DISPPARAMS*, VARIANT*)
{
    Sleep(50);
    return kEngineOK;
}

// A host slow to take a message (a window painting under load).
long __stdcall SlowMessage(const EngineMessage*)
{
    Sleep(50);
    return 0;
}

// A step that meets no statement to pause at still comes back, paused in
// the loop or call under way, and the engine paused there ends when
// destroyed. Without that a host that steps (the console's Run ticks) hung.
// A slow statement in a loop, or a slow host between a loop's back-edges,
// is still one step.
TEST(EngineStepping, AStepComesBackFromALoopWithoutStatementsAndACallThatRunsOn)
{
    enum Step { kInto, kOver };
    struct Case {
        const char* what;
        const char* source;
        std::vector<std::pair<Step, long>> steps;  // each step and the line it names
    } cases[] = {
        {"Do : Loop", "Print 1\nDo\nLoop\nPrint 2", {{kInto, 1}, {kInto, 2}, {kInto, 2}, {kOver, 2}}},
        {"While/Wend", "While 1 = 1\nWend", {{kInto, 1}, {kInto, 1}, {kInto, 1}}},
        {"GoTo itself", "again:\nGoTo again", {{kInto, 2}, {kInto, 2}, {kInto, 2}}},
        {"an endless Sub stepped over", "Sub Forever()\n  Do\n    x = x + 1\n  Loop\nEnd Sub\nForever\nPrint 2",
         {{kInto, 6}, {kOver, 3}, {kOver, 3}}},
        {"a slow statement in a loop", "For i = 1 To 2\n  Slow\nNext\nPrint 2",
         {{kInto, 1}, {kInto, 2}, {kInto, 2}, {kInto, 4}}},
        {"a slow Print of a chain in nested loops",
         "For i = 1 To 2\n  For j = 1 To 1\n    Print \"n\" & i & j\n  Next\nNext\nPrint 2",
         {{kInto, 1}, {kInto, 2}, {kInto, 3}, {kInto, 2}, {kInto, 3}, {kInto, 6}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptRunner runner;
        EngineSetExtensionCallback(runner.handle, SlowExtension);
        EngineSetMessageCallback(runner.handle, SlowMessage);
        ASSERT_EQ(kEngineOK, runner.Compile(c.source));
        std::string expected, recorded;
        for (const auto& step : c.steps) {
            long second = 0, line = 0;
            long result = step.first == kInto ? EngineStepInto(runner.handle, &second, &line)
                                              : EngineStepOver(runner.handle, &second, &line);
            EXPECT_EQ(ResultName(kEngineOK), ResultName(result));
            expected += std::to_string(step.second) + " ";
            recorded += std::to_string(line) + " ";
        }
        EXPECT_EQ(expected, recorded);
        EXPECT_EQ(kEngineOK, EngineDestroy(runner.handle));
    }
}

TEST(EngineStepping, ARunTimeErrorEndsTheStepWithItsMessage)
{
    ScriptRunner runner;
    ASSERT_EQ(kEngineOK, runner.Compile("x = 1\ny = x / 0\nPrint y"));
    long second = 0, line = 0;
    EXPECT_EQ(kEngineOK, EngineStepInto(runner.handle, &second, &line));
    EXPECT_EQ(1, line);
    EXPECT_EQ(kEngineOK, EngineStepInto(runner.handle, &second, &line));
    EXPECT_EQ(2, line);
    EXPECT_EQ(ResultName(kEngineRuntimeError),
              ResultName(EngineStepInto(runner.handle, &second, &line)));
    EXPECT_EQ(kEnded, line);
    EXPECT_EQ("3:2", runner.Errors());
}

TEST(EngineVariables, AreReadAsTextWithinTheBuffer)
{
    const char kGuard = '#';
    ScriptRunner runner;
    ASSERT_EQ(kEngineOK, runner.CompileAndRun("n = 42\ns = String(2000, \"v\")\nd = 1.5\nDim e\n"
                                              "Set o = Nothing"));
    struct Case {
        const char* name;
        long result;
        std::string text;
    } cases[] = {
        {"n", kEngineOK, "42"},
        {"D", kEngineOK, "1.5"},
        {"e", kEngineOK, ""},
        {"o", kEngineOK, "Nothing"},
        {"s", kEngineOK, std::string(kVariableBuffer - 1, 'v')},
        {"unknown", kEngineVariableNotDefined, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char buffer[kVariableBuffer + 16];
        memset(buffer, kGuard, sizeof buffer);
        EXPECT_EQ(ResultName(c.result),
                  ResultName(EngineGetVariable(runner.handle, c.name, buffer, kVariableBuffer)));
        if (c.result == kEngineOK) {
            EXPECT_EQ(c.text, std::string(buffer));
        }
        for (size_t k = kVariableBuffer; k < sizeof buffer; ++k)
            ASSERT_EQ(kGuard, buffer[k]) << "written past the buffer at " << k;
    }
}

TEST(EngineVariables, ThePausedProceduresLocalsComeFirst)
{
    ScriptRunner runner;
    ASSERT_EQ(kEngineOK, runner.Compile("v = \"global\"\nSub S()\n Dim v\n v = \"local\"\n"
                                        " Print v\nEnd Sub\nS"));
    long second = 0, line = 0;
    char buffer[kVariableBuffer];
    while (line != 5 && line != kEnded)
        ASSERT_EQ(kEngineOK, EngineStepInto(runner.handle, &second, &line));
    ASSERT_EQ(5, line);
    ASSERT_EQ(kEngineOK, EngineGetVariable(runner.handle, "v", buffer, sizeof buffer));
    EXPECT_STREQ("local", buffer);
    ASSERT_EQ(kEngineOK, EngineRun(runner.handle));
    ASSERT_EQ(kEngineOK, EngineGetVariable(runner.handle, "v", buffer, sizeof buffer));
    EXPECT_STREQ("global", buffer);
}

TEST(EngineYield, AnAbortEndsARunawayLoopPromptly)
{
    const DWORD kRunFor = 200;
    // Generous: what it shows is that the abort is prompt, not a figure.
    const DWORD kPrompt = 500;
    // One statement that runs for seconds: a chain of terms that each make
    // and measure a string of a million characters.
    const int kSlowTerms = 20000;
    std::string slowStatement = "x = 0";
    for (int k = 0; k < kSlowTerms; ++k)
        slowStatement += " + Len(Space(1000000))";
    struct Case {
        const char* what;
        std::string source;
    } cases[] = {
        {"a tight loop", "Do\n x = x + 1\nLoop"},
        {"endless recursion through a loop of calls", "Sub A()\n For i = 1 To 10 : Next\nEnd Sub\n"
                                                      "Do : A : Loop"},
        {"a GoTo loop", "top:\nGoTo top"},
        {"one long expression", slowStatement},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptRunner runner;
        ASSERT_EQ(kEngineOK, runner.Compile(c.source));
        std::atomic<DWORD> abortedAt(0);
        std::thread stopper([&] {
            Sleep(kRunFor);
            abortedAt = GetTickCount();
            runner.abort = true;
        });
        long result = runner.Run();
        DWORD returnedAt = GetTickCount();
        stopper.join();
        EXPECT_EQ(ResultName(kEngineAborted), ResultName(result));
        EXPECT_LT(returnedAt - abortedAt, kPrompt);
        EXPECT_GT(runner.yields, 0);
        EXPECT_EQ("", runner.Errors());
    }
}

// Freeing arrays nested half a million deep is seconds of the heap's work:
// the engine does it between yields, so the host keeps its yield every few
// milliseconds and an abort (a duration limit, a cancel) ends the run at once.
TEST(EngineYield, ReleasingDeeplyNestedArraysYields)
{
    // Generous: what it shows is that the release yields, not a figure (a
    // release in one piece takes 5 s and more).
    const DWORD kPrompt = 3000;
    const std::string kNest = "For i = 1 To 500000 : a = Array(a) : Next\nPrint \"built\"\n";
    struct Case {
        const char* what;
        std::string source;
        std::string output;
    } cases[] = {
        {"an assignment", kNest + "a = 0\nPrint \"released\"", "built|released"},
        {"Erase", kNest + "Erase a\nPrint \"released\"", "built|released"},
        {"a procedure's local as it returns",
         "Sub Nest()\n" + kNest + "End Sub\nNest\nPrint \"released\"", "built|released"},
        {"the last statement", kNest + "a = 0", "built"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            ScriptRunner runner;
            EXPECT_EQ(ResultName(kEngineOK), ResultName(runner.CompileAndRun(c.source)));
            EXPECT_EQ(c.output, runner.Output());
            EXPECT_LT(runner.longestYieldGap, kPrompt);
        }
        ScriptRunner runner;
        runner.abortAfterOutput = "built";
        long result = runner.CompileAndRun(c.source);
        DWORD returnedAt = GetTickCount();
        EXPECT_EQ(ResultName(kEngineAborted), ResultName(result));
        EXPECT_EQ("built", runner.Output());
        EXPECT_LT(returnedAt - runner.abortedAt, kPrompt);
    }
}

TEST(EngineThreads, TwoEnginesRunOnTwoThreadsApart)
{
    const int kTurns = 20000;
    std::string outputs[2];
    long results[2] = {-1, -1};
    std::thread threads[2];
    for (int t = 0; t < 2; ++t) {
        threads[t] = std::thread([&, t] {
            ScriptRunner runner;
            std::string source = "For i = 1 To " + std::to_string(kTurns) +
                                 " : s = s + " + std::to_string(t + 1) +
                                 " : Next\nPrint \"engine " + std::to_string(t) + " \" & s";
            results[t] = runner.CompileAndRun(source);
            outputs[t] = runner.Output();
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(kEngineOK, results[0]);
    EXPECT_EQ(kEngineOK, results[1]);
    EXPECT_EQ("engine 0 " + std::to_string(kTurns), outputs[0]);
    EXPECT_EQ("engine 1 " + std::to_string(2 * kTurns), outputs[1]);
}

TEST(EngineAutomation, ScriptingDictionaryThroughLateBoundCalls)
{
    ScriptRunner runner;
    long result = runner.CompileAndRun(
        "Set d = CreateObject(\"Scripting.Dictionary\")\n"
        "d.Add \"a\", 1\nd(\"b\") = 2\nkey = \"c\"\nd.Add key, \"three\"\n"
        "Print d.Count, d.Item(\"b\"), d(key), d.Exists(\"a\"), d.Exists(\"z\")\n"
        "For Each k In d\n s = s & k\nNext\nPrint s\n"
        "Set e = d\nPrint e Is d, d Is Nothing, TypeName(d.Keys)\n"
        "On Error Resume Next\nd.Add \"a\", 9\nPrint Err.Number <> 0\nd.NoSuchMember\nPrint Err.Number\n"
        "Set d = Nothing\nPrint IsObject(d), d Is Nothing");
    EXPECT_EQ(ResultName(kEngineOK), ResultName(result)) << runner.FirstErrorText();
    EXPECT_EQ("3\t2\tthree\tTrue\tFalse|abc|True\tFalse\tVariant()|True|438|True\tTrue",
              runner.Output());
}

TEST(EngineAutomation, AnAutomationFailureIsARunTimeErrorOnItsLine)
{
    ScriptRunner runner;
    long result = runner.CompileAndRun("Set d = CreateObject(\"Scripting.Dictionary\")\n"
                                       "d.Add 1, 1\nd.Add 1, 2\n");
    EXPECT_EQ(ResultName(kEngineRuntimeError), ResultName(result));
    EXPECT_EQ("3:3", runner.Errors());
    ScriptRunner missing;
    EXPECT_EQ(ResultName(kEngineRuntimeError),
              ResultName(missing.CompileAndRun("Set x = CreateObject(\"No.Such.Class\")")));
    EXPECT_EQ("3:1", missing.Errors());
}

}  // namespace
