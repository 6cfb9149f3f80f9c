// A short process step run by the agent's step code in this process, from
// its start until its end is noticed, beside the anchor of creating the same
// process and waiting for it; the ratio is the step's cost over the bare
// process. The run loop's constraint-check period is printed beside them:
// a step whose end waited for that period would show it here.
#include "bench_clock.h"

#include "agent_test_util.h"

#include <model/steps.h>

#include <stdio.h>

#include <string>
#include <vector>

namespace {

const int kRuns = 20;
const double kWatchPeriod = 0.250;

double BareProcessSeconds()
{
    std::string line = ChildCommandLine("exit 0");
    std::vector<char> text(line.begin(), line.end());
    text.push_back('\0');
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    double start = Now();
    if (!CreateProcessA(NULL, text.data(), NULL, NULL, FALSE, DETACHED_PROCESS, NULL, NULL,
                        &startup, &process))
        return -1;
    WaitForSingleObject(process.hProcess, INFINITE);
    double took = Now() - start;
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return took;
}

double StepSeconds()
{
    CNeoRef<CPProcessExe> step(static_cast<CPProcessExe*>(CPProcessExe::Create()));
    step->SetName("short");
    step->SetProgramPath(ChildPath().c_str());
    step->SetArguments("exit 0");
    step->SetInteractive(0);
    CNeoLock lock;
    double start = Now();
    step->Start();
    return Now() - start;
}

}  // namespace

int main()
{
    RegisterAgentKeys();
    double bare = 0, stepped = 0;
    for (int i = 0; i < kRuns; ++i) {
        double anchor = BareProcessSeconds();
        if (anchor < 0) {
            printf("the child process did not start\n");
            return 1;
        }
        bare += anchor;
        stepped += StepSeconds();
    }
    bare /= kRuns;
    stepped /= kRuns;
    printf("short process step from start to its noticed end: %.1f ms; anchor, the same "
           "process created and waited for: %.1f ms; ratio %.2f (constraint-check period "
           "%.0f ms)\n",
           stepped * 1000, bare * 1000, stepped / bare, kWatchPeriod * 1000);
    return 0;
}
