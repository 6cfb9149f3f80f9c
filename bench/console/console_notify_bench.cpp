// Notifications per second that 1 and 10 consoles apply (bench_console.exe
// on pipes of their own, each with its queue's thread), sent by the server's
// ClientNotifyManager in this process in rounds of 2,000 events: each round
// is queued at once and is over when every console has applied all of it.
// Beside it: a bare loop of NotifyBatchEvent calls to one console (no
// queues), and the manager's 125 ms send period.
#include "bench_clock.h"

#include <piped_program.h>
#include <processes.h>

#include <server/client_notify.h>

#include <console_interface.h>
#include <seguard/seguard.h>

#include <stdio.h>
#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
const int kRound = 2000;
const int kRounds = 5;
const int kBareCalls = 2000;
const DWORD kApplyWait = 60000;

struct BenchConsole {
    std::string host;
    std::string endpoint;
    std::unique_ptr<PipedProgram> program;
};

long Applied(BenchConsole& console)
{
    console.program->Send("count");
    std::string line = console.program->WaitForLine("applied ", 10000);
    return line.empty() ? -1 : atol(line.c_str() + 8);
}

std::vector<BenchConsole> StartConsoles(int count)
{
    std::vector<BenchConsole> consoles;
    for (int i = 0; i < count; ++i) {
        BenchConsole console;
        console.host = "bench-console-" + std::to_string(i);
        console.endpoint = "\\pipe\\zqadmin-bench-" + std::to_string(GetCurrentProcessId()) + "-" +
                           std::to_string(i);
        console.program.reset(
            new PipedProgram(ProgramBesideMe("bench_console.exe"), console.endpoint));
        if (!console.program->Start("listening")) {
            fprintf(stderr, "bench_console did not start\n");
            exit(1);
        }
        ConsoleLink::SetTestEndpoint(console.host.c_str(), console.endpoint.c_str());
        consoles.push_back(std::move(console));
    }
    return consoles;
}

void StopConsoles(std::vector<BenchConsole>& consoles)
{
    for (BenchConsole& console : consoles) {
        console.program->Send("quit");
        std::string output;
        console.program->Finish(output, 5000);
        ConsoleLink::SetTestEndpoint(console.host.c_str(), NULL);
    }
}

// Events per second each console applied, sent through the manager.
double AppliedPerSecond(int consoleCount)
{
    std::vector<BenchConsole> consoles = StartConsoles(consoleCount);
    ClientNotifyManager manager;
    for (BenchConsole& console : consoles) {
        std::shared_ptr<ConsoleLink> link = std::make_shared<ConsoleLink>();
        link->Bind(console.host.c_str());
        manager.AddConsole(link);
    }
    manager.Start();
    double start = Now();
    for (int round = 1; round <= kRounds; ++round) {
        for (int i = 0; i < kRound; ++i)
            manager.QueueStatus(kNotifyStatusChanged, "bench", i, 4);
        for (BenchConsole& console : consoles) {
            DWORD waited = GetTickCount();
            while (Applied(console) < round * kRound && GetTickCount() - waited < kApplyWait)
                Sleep(10);
        }
    }
    double seconds = Now() - start;
    manager.Stop();
    StopConsoles(consoles);
    return kRound * kRounds / seconds;
}

// Bare NotifyBatchEvent calls to one console, per second.
double BareCallsPerSecond()
{
    std::vector<BenchConsole> consoles = StartConsoles(1);
    ConsoleLink link;
    link.Bind(consoles[0].host.c_str());
    ConsoleInterface_Binding = link.GetBinding();
    double start = Now();
    for (int i = 0; i < kBareCalls; ++i)
        Guarded([&] { NotifyBatchEvent(kNotifyStatusChanged, "bench", i, 4); });
    double seconds = Now() - start;
    ConsoleInterface_Binding = NULL;
    StopConsoles(consoles);
    return kBareCalls / seconds;
}
}  // namespace

int main()
{
    double bare = BareCallsPerSecond();
    double one = AppliedPerSecond(1);
    double ten = AppliedPerSecond(10);
    // One send pass every 125 ms takes at most the queue's 2001 events.
    double period = ClientNotifyManager::kSendPeriod / 1000.0;
    double ceiling = ClientNotifyManager::kMaxQueued / period;
    printf("bare NotifyBatchEvent loop to one console: %.0f calls/s\n", bare);
    printf("send period %.0f ms: at most %.0f events/s per console\n", period * 1000, ceiling);
    printf("applied by 1 console: %.0f events/s (ratio to bare loop %.2f, to send ceiling %.2f)\n",
           one, one / bare, one / ceiling);
    printf("applied by each of 10 consoles: %.0f events/s (ratio to bare loop %.2f, to send "
           "ceiling %.2f)\n",
           ten, ten / bare, ten / ceiling);
    return 0;
}
