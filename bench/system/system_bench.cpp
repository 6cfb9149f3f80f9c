// zqserver and zqagent -debug, run from the folder of this program on a fresh
// database, running batches that a console-like client in this process
// stores and starts:
// - start latency: from SetBatchStatus Executing to the creation of the
//   first step's process (the step prints its own creation time), the median
//   of a few runs, beside one scheduler tick + one step-queue pass + a bare
//   process start timed here (cmd.exe /c exit from CreateProcess to its end).
//   A console's start takes three ticks (logon, triggers, start steps)
//   before the step is queued, which the anchor leaves out.
// - throughput: 1,000 one-line steps in 20 chains of 50 (so that at most 20
//   run at once) through the one agent, in steps per second, beside the
//   steps' own program started bare, 20 at once, from 20 threads here: the
//   most processes per second this machine starts so. The agent itself runs
//   every step it accepts at once, on a thread of its own; it has no slot
//   limit.
// - chain: one chain of 50 steps, in seconds per step, beside the steps'
//   program started bare one at a time, in seconds per start.
// For the last two, the mean of each stage of a step, from the lines both
// programs print (timed as they arrive here) and the step's own process
// start (the step prints it): next step (the previous step applied until
// this one is queued), queue wait (queued until an agent is asked to take
// it), dispatch (until the agent starts it), run (until its process has
// started), return (until the server applies the result), apply (until the
// agent hears that it is stored).
// Goals: at least 40 steps per second through the one agent, and at most
// 0.1 s per step of the chain.
#include "bench_clock.h"
#include "bench_goal.h"

#include "batch_client.h"

#include <piped_program.h>
#include <processes.h>

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

const DWORD kStartWait = 30000;
const DWORD kRunWait = 900000;
const int kLatencyRuns = 5;
const int kProcessStarts = 10;
const int kWideChains = 20;
const int kChainLength = 50;
const int kBareStarts = 200;
const int kBareChainStarts = 20;
const double kThroughputGoal = 40;  // least steps per second
const double kChainGoal = 0.1;      // most seconds per step

const double kTickPeriod = 0.250;
const double kQueuePass = 0.250;
const double kFileTimeUnits = 1e7;  // FILETIME counts 100 ns

const double kMillisecondsPerFileTimeUnit = 1e-4;

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// `chains` chains of `length` steps that print their process's creation
// time, each started by the trigger; a step follows the one before it when
// that one exits with 0. Steps are named "<name> <chain>.<step>".
BatchPlan ChainsPlan(const char* name, int chains, int length)
{
    BatchPlan plan = {name, {}, {}};
    for (int chain = 0; chain < chains; ++chain)
        for (int i = 0; i < length; ++i) {
            int step = (int)plan.steps.size();
            std::string stepName = std::string(name) + " " + std::to_string(chain + 1) + "." +
                                   std::to_string(i + 1);
            plan.steps.push_back({stepName, "created 0", ProgramBesideMe("agent_child.exe")});
            if (i == 0)
                plan.links.push_back({"to " + stepName, -1, step, -1, 0});
            else
                plan.links.push_back({"to " + stepName, step - 1, step, kEqualTo, 0});
        }
    return plan;
}

// One step that prints the creation time of its own process.
BatchPlan StampPlan()
{
    return {"stamp",
            {{"stamp", "created 0", ProgramBesideMe("agent_child.exe")}},
            {{"start -> stamp", -1, 0, -1, 0}}};
}

unsigned long long FileTimeNow()
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return ((unsigned long long)now.dwHighDateTime << 32) | now.dwLowDateTime;
}

// Every line a program prints, with the time it arrived here.
class LineLog {
public:
    // Reads the program's lines on a thread of its own until Stop.
    void Follow(PipedProgram& program)
    {
        m_readers.emplace_back([this, &program] {
            while (!m_stopped) {
                std::string line = program.WaitForLine("", 100);
                if (line.empty())
                    continue;
                unsigned long long at = FileTimeNow();
                std::lock_guard<std::mutex> lock(m_mutex);
                m_lines.push_back({at, line});
            }
        });
    }
    void Stop()
    {
        m_stopped = true;
        for (std::thread& reader : m_readers)
            reader.join();
    }
    // When the line "<prefix><step>" or "<prefix><step> ..." arrived, by
    // step name.
    std::map<std::string, unsigned long long> Times(const std::string& prefix)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::map<std::string, unsigned long long> times;
        for (const auto& entry : m_lines) {
            if (entry.second.rfind(prefix, 0) != 0)
                continue;
            std::string rest = entry.second.substr(prefix.size());
            rest = rest.substr(0, rest.find(" from "));
            rest = rest.substr(0, rest.find(" to "));
            while (!rest.empty() && (rest.back() == '\r' || rest.back() == '\n'))
                rest.pop_back();
            times.emplace(rest, entry.first);
        }
        return times;
    }

private:
    std::atomic<bool> m_stopped{false};
    std::mutex m_mutex;
    std::vector<std::pair<unsigned long long, std::string>> m_lines;
    std::vector<std::thread> m_readers;
};

// Prints the mean of each stage of the plan's steps in the batch's last run.
void PrintStages(LineLog& lines, BatchClient& client, NeoID batchID, const BatchPlan& plan)
{
    std::map<std::string, unsigned long long> created;
    for (const LoggedItem& item : client.LastRunLog(batchID))
        if (item.classID == kClassBatchLogItemProcess)
            created[item.name] = strtoull(item.output.c_str(), NULL, 10);
    std::map<std::string, unsigned long long> queued = lines.Times("Queued process "),
        dispatching = lines.Times("Dispatching process "),
        executing = lines.Times("Executing process "),
        applied = lines.Times("Updating process "),
        returned = lines.Times("Returning completed process ");
    struct Stage {
        const char* name;
        double total;
        int count;
    } stages[] = {{"next step"}, {"queue wait"}, {"dispatch"}, {"run"}, {"return"}, {"apply"}};
    auto add = [](Stage& stage, std::map<std::string, unsigned long long>& from,
                  std::map<std::string, unsigned long long>& to, const std::string& fromStep,
                  const std::string& toStep) {
        if (from.count(fromStep) && to.count(toStep)) {
            stage.total += (double)(long long)(to[toStep] - from[fromStep]) *
                           kMillisecondsPerFileTimeUnit;
            ++stage.count;
        }
    };
    for (size_t i = 0; i < plan.steps.size(); ++i) {
        const std::string& step = plan.steps[i].name;
        for (const StepLink& link : plan.links)
            if (link.to == (int)i && link.from >= 0)
                add(stages[0], applied, queued, plan.steps[link.from].name, step);
        add(stages[1], queued, dispatching, step, step);
        add(stages[2], dispatching, executing, step, step);
        add(stages[3], executing, created, step, step);
        add(stages[4], created, applied, step, step);
        add(stages[5], applied, returned, step, step);
    }
    printf("  stage means:");
    for (const Stage& stage : stages)
        printf(" %s %.0f ms (%d);", stage.name, stage.count ? stage.total / stage.count : 0.0,
               stage.count);
    printf("\n");
}

// Starts the command line bare and waits for its end; false when it did not
// start.
bool StartAndWait(const std::string& commandLine)
{
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back('\0');
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    if (!CreateProcessA(NULL, line.data(), NULL, NULL, FALSE, DETACHED_PROCESS, NULL, NULL,
                        &startup, &process))
        return false;
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

// The median time of CreateProcess of cmd.exe /c exit until it has ended.
double BareProcessStart()
{
    std::vector<double> times;
    for (int i = 0; i < kProcessStarts; ++i) {
        double start = Now();
        if (!StartAndWait("cmd.exe /c exit"))
            return -1;
        times.push_back(Now() - start);
    }
    return Median(times);
}

// Processes per second when the steps' program is started `count` times
// bare, `atOnce` at a time, each waited for; -1 when one did not start.
double BareStepStarts(int atOnce, int count)
{
    std::atomic<int> left{count};
    std::atomic<bool> failed{false};
    std::string program = "\"" + ProgramBesideMe("agent_child.exe") + "\" created 0";
    double start = Now();
    std::vector<std::thread> starters;
    for (int i = 0; i < atOnce; ++i)
        starters.emplace_back([&] {
            while (left-- > 0 && !failed)
                if (!StartAndWait(program))
                    failed = true;
        });
    for (std::thread& starter : starters)
        starter.join();
    return failed ? -1 : count / (Now() - start);
}

// Starts run `run` of the batch and waits for its end: its seconds from
// SetBatchStatus on, or -1 when it did not end with `steps` steps logged.
double TimedRun(BatchClient& client, NeoID batchID, long run, size_t steps)
{
    double start = Now();
    if (client.SetStatus(batchID, kBatchExecuting) != 0 ||
        !client.WaitForRunEnd(batchID, run, kBatchIdle, kRunWait))
        return -1;
    double elapsed = Now() - start;
    size_t ended = 0;
    for (const LoggedItem& item : client.LastRunLog(batchID))
        ended += item.classID == kClassBatchLogItemProcess && item.ended;
    return ended == steps ? elapsed : -1;
}

// Seconds from SetBatchStatus Executing to the creation of the stamp step's
// process in run `run`, or -1.
double StartLatency(BatchClient& client, NeoID batchID, long run)
{
    unsigned long long asked = FileTimeNow();
    if (TimedRun(client, batchID, run, 1) < 0)
        return -1;
    for (const LoggedItem& item : client.LastRunLog(batchID))
        if (item.classID == kClassBatchLogItemProcess)
            return (double)(long long)(strtoull(item.output.c_str(), NULL, 10) - asked) /
                   kFileTimeUnits;
    return -1;
}

// Stores the three batches and prints the three figures; false when one
// could not be measured.
bool Measure(BatchClient& client, LineLog& lines)
{
    NeoID agentID = client.LocalAgentID();
    long status = -1;
    BatchPlan wide = ChainsPlan("wide", kWideChains, kChainLength);
    BatchPlan chain = ChainsPlan("chain", 1, kChainLength);
    NeoID stampID = client.StoreBatch(StampPlan(), agentID, &status);
    NeoID wideID = client.StoreBatch(wide, agentID, &status);
    NeoID chainID = client.StoreBatch(chain, agentID, &status);
    if (agentID == 0 || !stampID || !wideID || !chainID) {
        printf("the batches were not stored (status %ld)\n", status);
        return false;
    }

    std::vector<double> latencies;
    for (long run = 1; run <= kLatencyRuns; ++run) {
        double latency = StartLatency(client, stampID, run);
        if (latency < 0) {
            printf("run %ld of the stamp step failed\n", run);
            return false;
        }
        latencies.push_back(latency);
    }
    double latency = Median(latencies);
    double processStart = BareProcessStart();
    double startAnchor = kTickPeriod + kQueuePass + processStart;
    printf("SetBatchStatus Executing to the first step's process creation: %.0f ms (median of "
           "%d); anchor %.0f ms tick + %.0f ms queue pass + %.0f ms bare process start = %.0f "
           "ms; ratio %.2f\n",
           latency * 1000, kLatencyRuns, kTickPeriod * 1000, kQueuePass * 1000,
           processStart * 1000, startAnchor * 1000, latency / startAnchor);

    double elapsed = TimedRun(client, wideID, 1, wide.steps.size());
    if (elapsed < 0) {
        printf("the run of %zu steps failed\n", wide.steps.size());
        return false;
    }
    double perSecond = wide.steps.size() / elapsed;
    double bare = BareStepStarts(kWideChains, kBareStarts);
    printf("%zu one-line steps, at most %d at once, through one agent: %.1f steps per second; "
           "anchor the steps' program started bare %d at once: %.1f per second; ratio %.2f "
           "(goal at least %.0f steps per second: %s)\n",
           wide.steps.size(), kWideChains, perSecond, kWideChains, bare, perSecond / bare,
           kThroughputGoal, Met(perSecond >= kThroughputGoal));
    PrintStages(lines, client, wideID, wide);

    elapsed = TimedRun(client, chainID, 1, chain.steps.size());
    if (elapsed < 0) {
        printf("the run of the %d-step chain failed\n", kChainLength);
        return false;
    }
    double perStep = elapsed / kChainLength;
    double bareStep = 1 / BareStepStarts(1, kBareChainStarts);
    printf("%d-step chain: %.3f s per step; anchor the steps' program started bare one at a "
           "time: %.3f s; ratio %.2f (goal at most %.1f s per step: %s)\n",
           kChainLength, perStep, bareStep, perStep / bareStep, kChainGoal,
           Met(perStep <= kChainGoal));
    PrintStages(lines, client, chainID, chain);
    return true;
}

int RunBench()
{
    DeleteFileA(ProgramBesideMe("Database\\zqdata.db").c_str());
    PipedProgram server(ProgramBesideMe("zqserver.exe"), "-debug");
    PipedProgram agent(ProgramBesideMe("zqagent.exe"), "-debug");
    if (!server.Start(kServerStartedLine, kStartWait) ||
        !agent.Start(kListeningLine, kStartWait)) {
        printf("zqserver or zqagent did not start\n");
        return 1;
    }
    // Both print lines per step, which time the stages; read at once, they
    // never fill a pipe.
    LineLog lines;
    lines.Follow(server);
    lines.Follow(agent);
    bool done = false;
    {
        BatchClient client;
        if (client.Connect(kStartWait))
            done = Measure(client, lines);
        else
            printf("no session with zqserver\n");
    }
    lines.Stop();
    SendCtrlC();
    std::string output;
    agent.Finish(output);
    server.Finish(output);
    return done ? 0 : 1;
}

}  // namespace

int main()
{
    setvbuf(stdout, NULL, _IONBF, 0);
    return RunPrintingDatabaseFailures(RunBench);
}
