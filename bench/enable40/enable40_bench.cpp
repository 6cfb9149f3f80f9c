// One CPU-bound script (an arithmetic loop of 10^6 turns, a 20,000-character
// string built by appends, a recursive Fibonacci) timed by the script itself
// with Timer: on Enable40.dll through its ordinals, and the same text as a
// .vbs on the platform's VBScript through `cscript //nologo`.
// Then one statement that joins many one-character strings (s = "a" & "a"
// & ...), compiled and run on the engine: terms per second at 300,000 terms
// (a text of 1.8 MB, near the longest the engine takes) beside the same
// figure at 10,000 terms measured in the same run. A cost that grows with
// the number of terms keeps the two within 2x.
// Then arrays nested 1,000,000 deep (a = Array(a)): the seconds that
// EngineDestroy takes to free them after a script that ends holding them,
// and after a run that the host aborts halfway through the script letting
// them go (a = Empty), each beside the seconds the script takes to let them
// go as it runs.
// Last, a procedure that scans an array of 100,000 elements and reads it
// whole at each turn (Do While i <= UBound(arr)), 20 times: called with an
// element of the array passed by reference beside it, which holds the array
// for the call, beside the same calls with a plain variable.
#include "bench_clock.h"
#include "bench_goal.h"

#include <enable40/enable40.h>

#include <processes.h>
#include <temp_path.h>

#include <stdio.h>
#include <stdlib.h>

#include <fstream>
#include <string>

namespace
{

// $PRINT$ is the language's own way to print.
const char kWorkload[] =
    "Function Fib(n)\r\n"
    "  If n < 2 Then\r\n"
    "    Fib = n\r\n"
    "  Else\r\n"
    "    Fib = Fib(n - 1) + Fib(n - 2)\r\n"
    "  End If\r\n"
    "End Function\r\n"
    "t0 = Timer\r\n"
    "x = 0\r\n"
    "For i = 1 To 1000000\r\n"
    "  x = x + (i * 3) Mod 7\r\n"
    "Next\r\n"
    "s = \"\"\r\n"
    "For i = 1 To 20000\r\n"
    "  s = s & \"x\"\r\n"
    "Next\r\n"
    "f = Fib(23)\r\n"
    "$PRINT$ Timer - t0\r\n";

std::string Workload(const std::string& print)
{
    std::string text = kWorkload;
    text.replace(text.find("$PRINT$"), 7, print);
    return text;
}

std::string gPrinted;
// When the last two lines were printed.
double gPrintedAt = 0, gPrintedBefore = 0;
// The yield call-back aborts the run this long after the script printed
// "built" (0: never), at gAbortAt.
double gAbortAfter = 0, gAbortAt = 0;

long __stdcall OnMessage(const EngineMessage* message)
{
    if (message->kind == kMessageOutput && message->text) {
        gPrinted = message->text;
        gPrintedBefore = gPrintedAt;
        gPrintedAt = Now();
        if (gAbortAfter > 0 && gPrinted == "built")
            gAbortAt = gPrintedAt + gAbortAfter;
    } else if (message->errorText) {
        fprintf(stderr, "engine: %s (line %ld)\n", message->errorText, message->line);
    }
    return 0;
}

long __stdcall OnYield(EngineHandle)
{
    return gAbortAt > 0 && Now() >= gAbortAt ? 1 : 0;
}

// Sets, compiles and runs the script: the first failure, or 0.
long CompileAndRun(EngineHandle engine, const std::string& text)
{
    long result = EngineSetScript(engine, text.c_str());
    if (!result)
        result = EngineCompile(engine);
    return result ? result : EngineRun(engine);
}

double OurSeconds()
{
    EngineHandle engine = 0;
    EngineCreate("Server Script", 0, NULL, &engine);
    EngineSetMessageCallback(engine, OnMessage);
    std::string text = Workload("Print");
    long result = CompileAndRun(engine, text);
    EngineDestroy(engine);
    return result ? -1.0 : atof(gPrinted.c_str());
}

const int kFewTerms = 10000;
const int kManyTerms = 300000;

// Terms per second of compiling and running the statement, or a negative
// number when the script failed or joined the wrong length.
double TermsPerSecond(int terms)
{
    std::string text = "s = \"a\"";
    text.reserve(terms * 6 + 32);
    for (int k = 1; k < terms; ++k)
        text += " & \"a\"";
    text += "\r\nPrint Len(s)\r\n";
    EngineHandle engine = 0;
    EngineCreate("Server Script", 0, NULL, &engine);
    EngineSetMessageCallback(engine, OnMessage);
    gPrinted.clear();
    double start = Now();
    long result = CompileAndRun(engine, text);
    double seconds = Now() - start;
    EngineDestroy(engine);
    if (result || atoi(gPrinted.c_str()) != terms)
        return -1.0;
    return terms / seconds;
}

// The best of a few runs, so that a stall of the machine does not decide.
double BestTermsPerSecond(int terms)
{
    const int kRuns = 5;
    double best = -1.0;
    for (int run = 0; run < kRuns; ++run) {
        double rate = TermsPerSecond(terms);
        if (rate < 0)
            return rate;
        best = rate > best ? rate : best;
    }
    return best;
}

const int kNestedDepth = 1000000;

// How a run that makes arrays nested kNestedDepth deep ends.
enum NestedEnd {
    kHolding,   // the script ends holding them
    kLettingGo, // the script lets them go (a = Empty)
    kAborted    // the host aborts the run `abortAfter` s into the letting go
};

// Seconds of freeing the arrays: as the script lets them go (kLettingGo),
// else in EngineDestroy after the run. Negative when the run went wrong.
double NestedArraySeconds(NestedEnd end, double abortAfter = 0)
{
    std::string text = "For i = 1 To " + std::to_string(kNestedDepth) +
                       " : a = Array(a) : Next\r\nPrint \"built\"\r\n";
    if (end != kHolding)
        text += "a = Empty\r\nPrint \"freed\"\r\n";
    if (end == kAborted)
        text += "Do\r\nLoop\r\n";  // aborted in any case
    gAbortAfter = end == kAborted ? abortAfter : 0;
    gAbortAt = 0;
    EngineHandle engine = 0;
    EngineCreate("Server Script", 0, NULL, &engine);
    EngineSetMessageCallback(engine, OnMessage);
    EngineSetYieldCallback(engine, OnYield);
    long result = CompileAndRun(engine, text);
    double start = Now();
    EngineDestroy(engine);
    double destroyed = Now() - start;
    if (result != (end == kAborted ? kEngineAborted : kEngineOK))
        return -1.0;
    return end == kLettingGo ? gPrintedAt - gPrintedBefore : destroyed;
}

const int kScanElements = 100000;
const int kScanPasses = 20;

// Seconds of kScanPasses scans (the script times itself with Timer), the
// array held for each call or not; negative when the run went wrong.
double ScanSeconds(bool held)
{
    std::string text = "Dim a(" + std::to_string(kScanElements - 1) +
                       ")\r\n"
                       "For i = 0 To UBound(a) : a(i) = i : Next\r\n"
                       "Sub ScanAll(x, arr)\r\n"
                       "  i = 0 : s = 0\r\n"
                       "  Do While i <= UBound(arr)\r\n"
                       "    s = s + arr(i) : i = i + 1\r\n"
                       "  Loop\r\n"
                       "  x = s\r\n"
                       "End Sub\r\n"
                       "t0 = Timer\r\n"
                       "For pass = 1 To " +
                       std::to_string(kScanPasses) + "\r\n  " +
                       std::string(held ? "ScanAll a(0), a" : "ScanAll y, a") +
                       "\r\nNext\r\nPrint Timer - t0\r\n";
    EngineHandle engine = 0;
    EngineCreate("Server Script", 0, NULL, &engine);
    EngineSetMessageCallback(engine, OnMessage);
    long result = CompileAndRun(engine, text);
    EngineDestroy(engine);
    return result ? -1.0 : atof(gPrinted.c_str());
}

// The best of a few scans, so that a stall of the machine does not decide.
double BestScanSeconds(bool held)
{
    const int kRuns = 3;
    double best = -1.0;
    for (int run = 0; run < kRuns; ++run) {
        double seconds = ScanSeconds(held);
        if (seconds < 0)
            return seconds;
        best = best < 0 || seconds < best ? seconds : best;
    }
    return best;
}

double VbscriptSeconds()
{
    std::string path = TempPath("workload.vbs");
    {
        std::ofstream file(path, std::ios::binary);
        file << Workload("WScript.Echo");
    }
    std::string output;
    int code = RunProgram("cscript.exe //nologo \"" + path + "\"", output, 120000);
    DeleteFileA(path.c_str());
    return code == 0 ? atof(output.c_str()) : -1.0;
}

}  // namespace

int main()
{
    double ours = OurSeconds();
    double theirs = VbscriptSeconds();
    printf("script workload, Enable40.dll through its ordinals: %.3f s\n", ours);
    printf("script workload, VBScript through cscript //nologo: %.3f s\n", theirs);
    if (ours > 0 && theirs > 0)
        printf("ratio (VBScript / Enable40): %.1fx (goal at least 5x: %s)\n", theirs / ours,
               Met(theirs / ours >= 5));

    double few = BestTermsPerSecond(kFewTerms);
    double many = BestTermsPerSecond(kManyTerms);
    printf("long concatenation, %d terms: %.0f terms/s (anchor)\n", kFewTerms, few);
    printf("long concatenation, %d terms: %.0f terms/s\n", kManyTerms, many);
    if (few > 0 && many > 0)
        printf("ratio (%d terms / %d terms): %.2f (goal between 0.5 and 2: %s)\n", kManyTerms,
               kFewTerms, many / few, Met(many / few >= 0.5 && many / few <= 2));

    double lettingGo = NestedArraySeconds(kLettingGo);
    double holding = NestedArraySeconds(kHolding);
    double aborted = NestedArraySeconds(kAborted, lettingGo / 2);
    if (lettingGo > 0 && holding >= 0 && aborted >= 0) {
        printf("arrays nested %d deep, let go by the script as it runs: %.3f s (anchor)\n",
               kNestedDepth, lettingGo);
        printf("  freed by EngineDestroy after the run: %.3f s; ratio %.2f (goal at most 2: %s)\n",
               holding, holding / lettingGo, Met(holding / lettingGo <= 2));
        printf("  freed by EngineDestroy after a run aborted halfway through letting them go: "
               "%.3f s; ratio %.2f (goal at most 2: %s)\n",
               aborted, aborted / lettingGo, Met(aborted / lettingGo <= 2));
    }

    double plain = BestScanSeconds(false);
    double held = BestScanSeconds(true);
    if (plain > 0 && held > 0) {
        printf("%d scans of %d elements reading the array whole at each turn: %.3f s (anchor)\n",
               kScanPasses, kScanElements, plain);
        printf("  with an element of it held by reference for the call: %.3f s; ratio %.2f (goal at "
               "most 1.5: %s)\n",
               held, held / plain, Met(held / plain <= 1.5));
    }
    fflush(stdout);
    return ours < 0 || few < 0 || many < 0 || lettingGo <= 0 || holding < 0 || aborted < 0 ||
                   plain <= 0 || held <= 0
               ? 1
               : 0;
}
