// Hostile scripts: each one-line attack on the engine's stack, memory or
// time ends as a compile or run-time error with its line (or runs), and the
// engine, its host and the next script go on.
#include "freed_value_scripts.h"
#include "script_runner.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace
{

// Expected output for a case that should print nothing; Output() then returns the empty string.
const std::string kNoOutput = "";

// `text` `count` times over.
std::string Repeated(const std::string& text, int count)
{
    std::string result;
    for (int k = 0; k < count; ++k)
        result += text;
    return result;
}

// One hostile script with its expected engine result, error list, message fragment and printed
// output, checked together by CheckHostile.
struct HostileCase {
    const char* what;
    std::string source;
    long result;
    std::string errors;   // "kind:line" joined by "|"
    std::string message;  // a part of the first error's text; "" for none
    std::string output;
};

// Each case gets a fresh ScriptRunner, so no variable, limit or output carries over from one case
// to the next. The message check uses find, and find("") returns 0 rather than npos. A case whose
// message is "" therefore passes that check whatever the first error's text is.
void CheckHostile(const HostileCase& c)
{
    SCOPED_TRACE(c.what);
    ScriptRunner runner;
    long result = runner.CompileAndRun(c.source);
    // ResultName turns the raw result codes into names, so a failure shows names rather than bare
    // numbers. The first error's text is attached to explain an unexpected result.
    EXPECT_EQ(ResultName(c.result), ResultName(result)) << runner.FirstErrorText();
    EXPECT_EQ(c.errors, runner.Errors()) << runner.FirstErrorText();
    EXPECT_NE(std::string::npos, runner.FirstErrorText().find(c.message)) << runner.FirstErrorText();
    EXPECT_EQ(c.output, runner.Output());
}

// Error list entries are "kind:line". The cases pair kind 2 with kEngineSyntaxError and kind 3
// with kEngineRuntimeError. These constants cover the lines used most, and other lines are written
// inline, such as "2:3".
const std::string kCompileAt1 = "2:1";
const std::string kCompileAt2 = "2:2";
const std::string kRuntimeAt1 = "3:1";
const std::string kRuntimeAt2 = "3:2";
const std::string kRuntimeAt3 = "3:3";

// A Const whose value cannot be computed is reported as a compile error on the Const's own line.
// The same expression in an ordinary assignment, -"a", is a run-time error 13. The last case folds
// Const c = -5 so that c - -c gives -5 - 5 = -10.
TEST(HostileScripts, ConstantsThatCannotFoldAreErrorsOfTheirLine)
{
    const HostileCase cases[] = {
        {"a negated string", "x = -\"a\"", kEngineRuntimeError, kRuntimeAt1,
         "Run-time error 13 at line 1: Type mismatch", kNoOutput},
        {"a constant out of its type's range", "Print 1\nConst c As Integer = 100000",
         kEngineSyntaxError, kCompileAt2, "Compile error: Overflow", kNoOutput},
        {"Not of a string", "Const c = Not \"a\"", kEngineSyntaxError, kCompileAt1,
         "Compile error: Type mismatch", kNoOutput},
        {"a division by zero", "Const c = 1 \\ 0", kEngineSyntaxError, kCompileAt1,
         "Compile error: Division by zero", kNoOutput},
        {"a negated number still folds", "Const c = -5\nPrint c - -c", kEngineOK, "", "", "-10"},
    };
    for (const HostileCase& c : cases)
        CheckHostile(c);
}

TEST(HostileScripts, AProcedureMustStartItsLine)
{
    const HostileCase cases[] = {
        {"after a statement", "x = 1: Sub S()\nEnd Sub", kEngineSyntaxError, kCompileAt1,
         "Sub or Function must start a line", kNoOutput},
        {"a second body for a declared name", "Sub S()\nEnd Sub\nx = 1: Sub S()\nEnd Sub",
         kEngineSyntaxError, "2:3", "Sub or Function must start a line", kNoOutput},
        {"after a label", "top: Function F()\nEnd Function", kEngineSyntaxError, kCompileAt1,
         "Sub or Function must start a line", kNoOutput},
    };
    for (const HostileCase& c : cases)
        CheckHostile(c);
}

// Assignment-like statements (Let, Set, Erase, ReDim, For, Line Input) need a real variable as
// their target. Built-ins, constants, literals, parenthesized expressions and Err itself are
// refused at compile time, but an Erase of an unassigned name inside a Sub fails only when it
// runs. A Dim of a built-in's name, such as Left, makes it an ordinary variable. Members and
// elements such as Err.Number and a(1) can still be assigned.
TEST(HostileScripts, StatementsStoreOnlyIntoVariables)
{
    const HostileCase cases[] = {
        {"Erase of a name never assigned", "Sub S()\n Erase a\nEnd Sub\nS", kEngineRuntimeError,
         kRuntimeAt2, "Run-time error 13 at line 2: Type mismatch", kNoOutput},
        {"Erase of a built-in's name", "Erase Len", kEngineSyntaxError, kCompileAt1,
         "Illegal assignment: 'Len'", kNoOutput},
        {"Let of a built-in's call", "Let Now() = 1", kEngineSyntaxError, kCompileAt1,
         "Illegal assignment: 'Now'", kNoOutput},
        {"a built-in assigned", "Print 1\nTimer = 5", kEngineSyntaxError, kCompileAt2,
         "Illegal assignment: 'Timer'", kNoOutput},
        {"a built-in assigned before a call of it", "Len = 3\nPrint Len(\"abcd\")",
         kEngineSyntaxError, kCompileAt1, "Illegal assignment: 'Len'", kNoOutput},
        {"a loop over a built-in in a Sub", "Sub S()\n For Len = 1 To 2\n Next\nEnd Sub",
         kEngineSyntaxError, kCompileAt2, "Illegal assignment: 'Len'", kNoOutput},
        {"a declared variable with a built-in's name", "Dim Left\nLeft = 2\nPrint Left",
         kEngineOK, "", "", "2"},
        {"Erase of a constant", "Const c = 1\nErase c", kEngineSyntaxError, kCompileAt2,
         "Illegal assignment: 'c'", kNoOutput},
        {"a loop over Err", "For Err = 1 To 2\nNext", kEngineSyntaxError, kCompileAt1,
         "Expected variable", kNoOutput},
        {"ReDim of Err", "ReDim Err(2)", kEngineSyntaxError, kCompileAt1, "Expected variable",
         kNoOutput},
        {"Line Input into Err", "Line Input #1, Err", kEngineSyntaxError, kCompileAt1,
         "Expected variable", kNoOutput},
        {"Let of a number", "Let 1 = 1", kEngineSyntaxError, kCompileAt1, "Expected variable",
         kNoOutput},
        {"Let of a string", "Let \"s\" = 1", kEngineSyntaxError, kCompileAt1, "Expected variable",
         kNoOutput},
        {"Let of a number in parentheses", "Let (1) = 2", kEngineSyntaxError, kCompileAt1,
         "Expected variable", kNoOutput},
        {"Let of a variable in parentheses", "Let (x) = 2", kEngineSyntaxError, kCompileAt1,
         "Expected variable", kNoOutput},
        {"Let of Empty", "Let Empty = 1", kEngineSyntaxError, kCompileAt1, "Expected variable",
         kNoOutput},
        {"Let of True", "Let True = 1", kEngineSyntaxError, kCompileAt1, "Expected variable",
         kNoOutput},
        {"Set of a number", "Set 1 = Nothing", kEngineSyntaxError, kCompileAt1,
         "Expected variable", kNoOutput},
        {"Set of Nothing", "Set Nothing = x", kEngineSyntaxError, kCompileAt1, "Expected variable",
         kNoOutput},
        {"Let of a number in a Sub", "Sub S()\n Let 1 = 1\nEnd Sub\nS", kEngineSyntaxError,
         kCompileAt2, "Expected variable", kNoOutput},
        {"Let and Set of a variable, an element and a member",
         "Let x = 1\nDim a(1)\nLet a(1) = x + 1\nSet o = Nothing\nLet Err.Number = 5\n"
         "Print x, a(1), o Is Nothing, Err.Number",
         kEngineOK, "", "", "1\t2\tTrue\t5"},
    };
    for (const HostileCase& c : cases)
        CheckHostile(c);
}

// Worked limits. Dim a(65535, 65535) asks for 65536 * 65536 = 2^32 elements, which wraps to 0 in
// 32 bits, and it still ends as error 7. Doubling "x" passes 16777216 characters after 24
// doublings. Appending a million spaces passes the limit on the 17th append. The Replace turns
// 5000 "a"s into 5000 * 5000 = 25,000,000 characters. The last case shows error 14 reaching an On
// Error Resume Next handler instead of ending the run.
TEST(HostileScripts, StringsAndArraysStopAtTheirLimits)
{
    const HostileCase cases[] = {
        {"dimensions whose product wraps", "Dim a(65535, 65535)\na(1, 1) = 5", kEngineRuntimeError,
         kRuntimeAt1, "Run-time error 7 at line 1: Out of memory", kNoOutput},
        {"an array too large", "Print 1\nDim a(200000000)", kEngineRuntimeError, kRuntimeAt2,
         "Out of memory: an array holds at most 16777216 elements", "1"},
        {"a string too long", "s = Space(2000000000)", kEngineRuntimeError, kRuntimeAt1,
         "Run-time error 14 at line 1: Out of string space", kNoOutput},
        {"a string doubled in a loop", "s = \"x\"\nDo\n s = s & s\nLoop", kEngineRuntimeError,
         kRuntimeAt3, "Out of string space: a string holds at most 16777216 characters", kNoOutput},
        {"a string appended to in a loop", "t = Space(1000000)\nDo\n s = s & t\nLoop",
         kEngineRuntimeError, kRuntimeAt3, "Out of string space", kNoOutput},
        {"a replacement that grows", "s = Replace(String(5000, \"a\"), \"a\", Space(5000))",
         kEngineRuntimeError, kRuntimeAt1, "Out of string space", kNoOutput},
        {"a handler sees the error", "On Error Resume Next\ns = Space(2000000000)\nPrint Err.Number",
         kEngineOK, "", "", "14"},
    };
    for (const HostileCase& c : cases)
        CheckHostile(c);
}

TEST(HostileScripts, DeepNestingIsACompileErrorAndLongChainsRun)
{
    // At 2000 levels, each nesting form below exceeds the engine's depth limit. kLongChain is kept
    // flat (a sum of 100000 terms), so a sum that long must run instead of being refused.
    const int kTooDeep = 2000;
    const int kLongChain = 100000;
    const int kNestedArrays = 500000;
    const HostileCase cases[] = {
        {"nested parentheses", "x = " + Repeated("(", kTooDeep) + "1" + Repeated(")", kTooDeep),
         kEngineSyntaxError, kCompileAt1, "Nested too deeply", kNoOutput},
        {"nested If blocks", Repeated("If x Then\n", kTooDeep * 5) + "Print 1\n" +
                                 Repeated("End If\n", kTooDeep * 5),
         kEngineSyntaxError, "2:100", "Nested too deeply", kNoOutput},
        {"nested one-line If", Repeated("If 1 Then ", kTooDeep) + "Print 1", kEngineSyntaxError,
         kCompileAt1, "Nested too deeply", kNoOutput},
        {"negations", "x = " + Repeated("-", kTooDeep) + "1", kEngineSyntaxError, kCompileAt1,
         "Nested too deeply", kNoOutput},
        {"Not", "x = " + Repeated("Not ", kTooDeep) + "1", kEngineSyntaxError, kCompileAt1,
         "Nested too deeply", kNoOutput},
        {"a member chain", "x = Err" + Repeated(".Number", kTooDeep), kEngineSyntaxError,
         kCompileAt1, "Nested too deeply", kNoOutput},
        {"a long sum runs", "x = 1" + Repeated(" + 1", kLongChain - 1) + "\nPrint x", kEngineOK, "",
         "", std::to_string(kLongChain)},
        {"deeply nested arrays are released with the engine",
         "For i = 1 To " + std::to_string(kNestedArrays) + " : a = Array(a) : Next\nPrint IsArray(a(0))",
         kEngineOK, "", "", "True"},
        {"deeply nested arrays are not passed to automation",
         "For i = 1 To 1000 : a = Array(a) : Next\n"
         "Set d = CreateObject(\"Scripting.Dictionary\")\nd.Add \"k\", a",
         kEngineRuntimeError, kRuntimeAt3, "Run-time error 28 at line 3: Out of stack space",
         kNoOutput},
    };
    for (const HostileCase& c : cases)
        CheckHostile(c);
}

// Joining n terms in one statement costs their length, not n copies of the
// result: 300,000 terms run in a fraction of a second, where copying the
// result for each term takes many minutes. The run is given a generous
// 30 s: the host's yield comes at most every 10 ms, so its 3000th call
// cannot come sooner, and it ends a run that takes longer.
TEST(HostileScripts, ALongConcatenationFinishesWithinAGenerousBound)
{
    // yieldLimit caps the host's yield calls. Given the 10 ms interval stated above, 3000 yields
    // bound the run at about 30 s, after which the run ends with a result other than kEngineOK.
    const int kTerms = 300000;
    const int kYieldsAllowed = 3000;
    ScriptRunner runner;
    runner.yieldLimit = kYieldsAllowed;
    // The script is s = "a" followed by 299999 appends of & "a" in a single statement, so Len(s)
    // must print 300000.
    long result = runner.CompileAndRun("s = \"a\"" + Repeated(" & \"a\"", kTerms - 1) + "\nPrint Len(s)");
    EXPECT_EQ(ResultName(kEngineOK), ResultName(result)) << runner.yields << " yields";
    EXPECT_EQ(std::to_string(kTerms), runner.Output());
}

TEST(HostileScripts, CallsStopWhereTheStackWouldRunShort)
{
    // Each recursive call is nested inside kNesting * 2 = 90 Abs calls in the second case, or
    // inside 45 d.Exists calls in the third. The plain recursion in the first case shows that 999
    // levels alone still fit.
    const int kNesting = 45;
    const std::string kCalls = "998";  // with the script's level, 999 deep
    // Each call nests the next one as deeply as a script may, through
    // built-in calls and through automation calls: the stack runs short
    // before the call limit.
    const HostileCase cases[] = {
        {"plain recursion to the call limit",
         "Function F(n)\n If n > 0 Then F = F(n - 1) Else F = 0\nEnd Function\nPrint F(" + kCalls + ")",
         kEngineOK, "", "", "0"},
        {"nested built-in calls", "Function F(n)\n If n > 0 Then F = " +
                                      Repeated("Abs(", kNesting * 2) + "F(n - 1)" +
                                      Repeated(")", kNesting * 2) + "\nEnd Function\nPrint F(" +
                                      kCalls + ")",
         kEngineRuntimeError, kRuntimeAt2, "Run-time error 28 at line 2: Out of stack space",
         kNoOutput},
        {"nested automation calls", "Set d = CreateObject(\"Scripting.Dictionary\")\nFunction F(n)\n"
                                    " If n > 0 Then F = " +
                                        Repeated("d.Exists(", kNesting) + "F(n - 1)" +
                                        Repeated(")", kNesting) + "\nEnd Function\nPrint F(" +
                                        kCalls + ")",
         kEngineRuntimeError, kRuntimeAt3, "Run-time error 28 at line 3: Out of stack space",
         kNoOutput},
    };
    for (const HostileCase& c : cases)
        CheckHostile(c);
}

TEST(HostileScripts, HugeNumbersAreRefusedInScriptsAndReadInTexts)
{
    // 200000 digits are far beyond any number a literal can hold, in decimal or after &H. The
    // 309-digit literal 1 followed by 308 zeros is 1E308, which is still a finite double and must
    // still be read.
    const int kDigits = 200000;
    const std::string kMillion = "1000000";
    const HostileCase cases[] = {
        {"decimal digits", "Print 1\nx = " + Repeated("9", kDigits), kEngineSyntaxError, kCompileAt2,
         "Compile error: Number too long", kNoOutput},
        {"hexadecimal digits", "x = &H" + Repeated("F", kDigits), kEngineSyntaxError, kCompileAt1,
         "Number too long", kNoOutput},
        {"every finite double still reads", "x = 1" + Repeated("0", 308) + "\nPrint x > 1E307",
         kEngineOK, "", "", "True"},
        {"texts of a million digits", "Print CDbl(\"0.\" & String(" + kMillion + ", \"9\")) = 1, "
                                      "Val(\"1\" & String(" + kMillion + ", \"0\") & \"E-999999\"), "
                                      "IsNumeric(\"-.\" & String(" + kMillion + ", \"0\") & \"5e+2\")",
         kEngineOK, "", "", "True\t10\tTrue"},
        {"texts that are no decimal number", "Print IsNumeric(\"0x10\"), IsNumeric(\"-inf\"), "
                                             "IsNumeric(\".\"), IsNumeric(\"1e\"), Val(\"2.5e1x\")",
         kEngineOK, "", "", "False\tFalse\tFalse\tFalse\t25"},
    };
    for (const HostileCase& c : cases)
        CheckHostile(c);
}

// Runs each script from freed_value_scripts.h. Only output messages are collected, each followed
// by CR LF, to match the table's output strings. The error text must begin with the table's error
// string, which is why find must return position 0.
TEST(HostileScripts, CodeInsideAnExpressionCannotFreeWhatItsStatementUses)
{
    for (const FreedValueScript& c : kFreedValueScripts) {
        SCOPED_TRACE(c.what);
        ScriptRunner runner;
        EXPECT_EQ(ResultName(kEngineRuntimeError), ResultName(runner.CompileAndRun(c.source)));
        std::string printed;
        for (const RecordedMessage& message : runner.messages)
            if (message.kind == kMessageOutput)
                printed += message.text + "\r\n";
        EXPECT_EQ(c.output, printed);
        EXPECT_EQ(0u, runner.FirstErrorText().find(c.error)) << runner.FirstErrorText();
    }
}

// Mutations of ordinary scripts: pieces inserted, cut out and repeated.
// Whatever a mutant does, the engine answers with one of its results, a
// run-time error names its line, and the run ends within its yields.
TEST(HostileScripts, SeededMutationsEndWithAnAnswer)
{
    // The fixed seed makes mt19937 produce the same 1800 mutants on every run, so a failing mutant
    // can be reproduced from its number in the trace.
    const unsigned kSeed = 1;
    const int kMutants = 1800;
    // With only 3 yields allowed, a mutant that loops forever is ended by the host, which gives
    // the kEngineAborted answer.
    const int kYieldsPerRun = 3;
    const char* const kSeeds[] = {
        "Sub Twice(ByRef a, ByVal b)\n a = a * 2 : b = b & b\nEnd Sub\nx = 3 : y = \"ab\"\n"
        "Twice x, y\nPrint x, y, Len(y) + 1",
        "Function Fib(n)\n If n < 2 Then\n  Fib = n\n Else\n  Fib = Fib(n - 1) + Fib(n - 2)\n"
        " End If\nEnd Function\nPrint Fib(10)",
        "Const Limit = 4\nDim a(3) As Integer, s As String\nFor i = 0 To Limit - 1\n a(i) = i * 2\n"
        " s = s & a(i) & \",\"\nNext\nReDim b(2, 2)\nb(1, 1) = Array(1, \"x\")\nPrint s, UBound(b, 2)",
        "On Error Resume Next\nx = 1 / 0\nSelect HostileCase Err.Number\n HostileCase 11: Print \"div\"\n"
        " HostileCase Is > 100: Print \"big\"\n HostileCase Else: Print Err.Description\nEnd Select\n"
        "Do While n < 5 : n = n + 1 : Loop\nPrint Replace(Space(n), \" \", \"-\"), Split(\"a,b\", \",\")(1)",
        "Dim t() As Long\nReDim t(4)\nFor Each v In t\n k = k + 1\nNext\ntop:\nIf k < 8 Then k = k + 1 : GoTo top\n"
        "Print -k, Not k, k ^ 2, k Mod 3, CStr(k) & String(3, \"*\"), Mid(\"hello\", 2, 3)",
        // Indexes, arguments and bounds that change the arrays being used.
        "Dim a(), b\nReDim a(3)\nFunction F(n)\n ReDim Preserve a(n)\n b = a\n F = n\nEnd Function\n"
        "Sub S(x, y)\n y = x & UBound(b)\nEnd Sub\na(F(2)) = F(1)\nx = a(F(0)) & Mid(\"abc\", F(1))\n"
        "For i = F(0) To UBound(a) + F(2)\n S a(F(i)), b(F(1))\nNext\nFor Each v In b : Erase b : Next\n"
        "Print x, Join(b, F(1))",
    };
    const char* const kPieces[] = {
        "(", ")", "-", "Not ", "\"", ":", "\n", " _\n", " & ", ", ", ".", "#", "1E308", "65535",
        "2000000000", "&H", "Array(", "Space(", "String(", "Sub Q()\n", "End Sub\n", "Function G(x)\n",
        "End Function\n", "If x Then ", " Else ", "End If\n", "For i = 1 To 3\n", "Next\n", "Do\n",
        "Loop\n", "Const k = ", "Call ", "GoTo top\n", "top:\n", "On Error Resume Next\n", "Exit Sub\n",
        "End\n", "Erase a\n", "ReDim Preserve a(", "Dim c(", "a(1, 1) = ", "Set ", "Nothing", "Null",
        "Empty", "s = s & s\n", "a = Array(a)\n", "a(F(3)) = ", "F(0)", "ReDim a(0)\n", "b = 1\n",
        "Erase b\n",
    };
    std::mt19937 random(kSeed);
    // below(n) returns a value from 0 to n - 1, and returns 0 when n is 0 instead of taking a
    // remainder by zero.
    auto below = [&](size_t n) { return n ? (size_t)(random() % n) : 0; };
    int answered[4] = {};
    for (int m = 0; m < kMutants; ++m) {
        std::string source = kSeeds[below(sizeof kSeeds / sizeof kSeeds[0])];
        // Each mutant gets one to three edits, applied in turn to the source as the previous edit
        // left it.
        for (size_t edits = 1 + below(3); edits > 0; --edits) {
            // The position can equal source.size(). At that position, an insert appends, an erase
            // removes nothing, and substr gives an empty span whose repetition inserts nothing.
            size_t at = below(source.size() + 1);
            switch (below(3)) {
            case 0:
                source.insert(at, kPieces[below(sizeof kPieces / sizeof kPieces[0])]);
                break;
            case 1:
                source.erase(at, 1 + below(20));
                break;
            default: {
                // The repeated span is 1 to 40 characters, inserted 1 to 300 times, so one edit
                // can add up to 12000 characters.
                std::string span = source.substr(at, 1 + below(40));
                source.insert(at, Repeated(span, 1 + (int)below(300)));
                break;
            }
            }
        }
        // The trace shows the mutant's number and at most its first 2000 characters, so the very
        // long mutants stay readable in a failure report.
        SCOPED_TRACE("mutant " + std::to_string(m) + ":\n" + source.substr(0, 2000));
        ScriptRunner runner;
        runner.yieldLimit = kYieldsPerRun;
        long result = runner.CompileAndRun(source);
        // The mutant's result is looked up in kAnswers. An index of 4 means the engine returned
        // none of the four known results, and ASSERT_LT then stops the test.
        const long kAnswers[] = {kEngineOK, kEngineSyntaxError, kEngineRuntimeError, kEngineAborted};
        int answer = 0;
        while (answer < 4 && kAnswers[answer] != result)
            ++answer;
        ASSERT_LT(answer, 4) << ResultName(result);
        ++answered[answer];
        // Every run-time error message must name its own line in the form " at line N: ", where N
        // is the line recorded with the message.
        for (const RecordedMessage& message : runner.messages) {
            if (message.kind == kMessageRuntimeError) {
                std::string named = " at line " + std::to_string(message.line) + ": ";
                EXPECT_NE(std::string::npos, message.text.find(named)) << message.text;
            }
        }
    }
    // The mutants reach every answer, so the loop tries more than the parser.
    for (int count : answered)
        EXPECT_GT(count, 0);
}

}  // namespace
