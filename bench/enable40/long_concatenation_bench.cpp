// One statement that joins many one-character strings (s = "a" & "a" & ...),
// compiled and run on Enable40.dll through its ordinals: terms per second at
// 1,000,000 terms beside the same figure at 10,000 terms measured in the
// same run. A cost that grows with the number of terms keeps the two rates
// within 2x of each other.
#include "bench_clock.h"
#include "bench_goal.h"

#include <enable40/enable40.h>

#include <stdio.h>
#include <stdlib.h>

#include <string>

namespace
{

const int kFewTerms = 10000;
const int kManyTerms = 1000000;

std::string gPrinted;

long __stdcall OnMessage(const EngineMessage* message)
{
    if (message->kind == kMessageOutput && message->text)
        gPrinted = message->text;
    else if (message->errorText)
        fprintf(stderr, "engine: %s (line %ld)\n", message->errorText, message->line);
    return 0;
}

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
    long result = EngineSetScript(engine, text.c_str());
    if (!result)
        result = EngineCompile(engine);
    if (!result)
        result = EngineRun(engine);
    double seconds = Now() - start;
    EngineDestroy(engine);
    if (result || atoi(gPrinted.c_str()) != terms)
        return -1.0;
    return terms / seconds;
}

}  // namespace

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

int main()
{
    // The first engine of a process pays for setting up COM and the heap.
    TermsPerSecond(kFewTerms);
    double few = BestTermsPerSecond(kFewTerms);
    double many = BestTermsPerSecond(kManyTerms);
    printf("long concatenation, %d terms: %.0f terms/s (anchor)\n", kFewTerms, few);
    printf("long concatenation, %d terms: %.0f terms/s\n", kManyTerms, many);
    if (few > 0 && many > 0)
        printf("ratio (%d terms / %d terms): %.2f (goal between 0.5 and 2: %s)\n", kManyTerms,
               kFewTerms, many / few, Met(many / few >= 0.5 && many / few <= 2));
    fflush(stdout);
    return few < 0 || many < 0 ? 1 : 0;
}
