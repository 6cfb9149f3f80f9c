/*
 * Runs steps on a real zqagent started with -debug and reads back what each step returned.
 * RunWavesOnDebugAgent starts a StandinServer on the server pipe endpoint, keeping step files in a
 * temporary folder, and starts the agent. Once the agent prints its listening line, it hands each
 * wave's step images over RPC and waits for the server's posted or refused lines before handing
 * the next wave. Afterwards it ends the agent and reads back each file named by step ID with
 * ReadReturnedStep. That function loads the bytes as an in-memory database image under the library
 * lock and copies out the first step's output, exit code and message.
 */
#include "debug_agent_steps.h"

#include "agent_test_util.h"
#include "step_images.h"

#include <agent/agent_rpc.h>
#include <server/server_client.h>
#include <seguard/seguard.h>

#include <agent_interface.h>
#include <statuses.h>
#include <temp_path.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>

namespace
{

// The step a stand-in server kept, read back from its bytes.
bool ReadReturnedStep(const std::string& path, ReturnedStep* result)
{
    std::ifstream file(path, std::ios::binary);
    // A missing or empty file gives no bytes, and the function returns false without touching
    // result.
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (bytes.empty())
        return false;
    bool found = false;
    CNeoLock lock;
    CNeoMemLocation location;
    CNeoDatabase image;
    image.fSetting = 2;
    image.setLocation(&location);
    LoadImage(&image, bytes.data(), (unsigned long)bytes.size());
    {
        CFocusDatabases focus(&image, &image);
        std::unique_ptr<CNeoIndexIterator> steps(image.getIterator(kClassProcessBase, NULL));
        // Only the first step that the index yields is read; its fields are copied before unrefer.
        if (auto* step = static_cast<CPProcessBase*>(steps->first())) {
            found = true;
            result->output = (LPCTSTR)step->GetStandardOutput();
            result->exitCode = step->GetExitCode();
            result->message = (LPCTSTR)step->GetServerMessage();
            step->unrefer();
        }
    }
    image.close(FALSE);
    return found;
}

}  // namespace

std::map<NeoID, ReturnedStep> RunOnDebugAgent(const std::vector<CPProcessBase*>& steps,
                                              DWORD timeoutMs)
{
    // A single wave that holds every step.
    return RunWavesOnDebugAgent({steps}, timeoutMs);
}

std::map<NeoID, ReturnedStep> RunWavesOnDebugAgent(
    const std::vector<std::vector<CPProcessBase*>>& waves, DWORD timeoutMs)
{
    std::vector<CPProcessBase*> steps;
    for (const std::vector<CPProcessBase*>& wave : waves)
        steps.insert(steps.end(), wave.begin(), wave.end());
    std::map<NeoID, ReturnedStep> returned;
    std::string folder = TempPath("returned");
    CreateDirectoryA(folder.c_str(), NULL);
    // The folder is named by the process ID, which Wine gives again: a step
    // file left by an earlier process that ended before its clean-up would
    // read as this step's.
    auto stepFile = [&](CPProcessBase* step) {
        return folder + "\\" + std::to_string(step->getID()) + ".step";
    };
    // Deleting before the run makes sure that any file read afterwards was written during this
    // run.
    for (CPProcessBase* step : steps)
        DeleteFileA(stepFile(step).c_str());
    StandinServer server(SERVER_PIPE_ENDPOINT, folder);
    PROCESS_INFORMATION agent = {};
    HANDLE input = NULL, output = NULL;
    std::string pending;
    if (!server.Start() ||
        !StartWithPipes("\"" + ProgramBesideMe("zqagent.exe") + "\" -debug", &agent, &input,
                        &output)) {
        ADD_FAILURE() << "the stand-in server or zqagent did not start";
        // The map comes back empty, and the folder is left in place.
        return returned;
    }
    if (ReadLineFrom(output, pending, kListeningLine, 20000).empty()) {
        ADD_FAILURE() << "zqagent did not listen";
    } else {
        handle_t binding = BindAgent();
        RegisterAgentKeys();
        // One deadline bounds every wave together.
        DWORD end = GetTickCount() + timeoutMs;
        for (const std::vector<CPProcessBase*>& wave : waves) {
            for (CPProcessBase* step : wave) {
                std::vector<BYTE> image = StepImage(step);
                RpcBlob blob = {(unsigned long)image.size(), image.data()};
                LONG handle = 0, status = -1;
                EXPECT_EQ(kNothingRaised,
                          Guarded([&] { AgentExecuteStep(binding, ".", &blob, &handle, &status); }));
                EXPECT_EQ(kAgentStatusOK, status);
                EXPECT_NE(0, handle);
            }
            // Once the deadline has passed, the time left is clamped to 0 and Collect returns at
            // once.
            LONG left = (LONG)(end - GetTickCount());
            std::string lines = server.Collect((int)wave.size(), left > 0 ? (DWORD)left : 0);
            // Collect ends each line it keeps with '\n', so fewer newlines than steps means the
            // wave did not come back whole.
            if (std::count(lines.begin(), lines.end(), '\n') < (long)wave.size())
                break;  // the agent is no longer there to take the next wave
        }
        RpcBindingFree(&binding);
    }
    // The agent is ended whether or not every wave finished; the server runs on until it is
    // destroyed at return.
    TerminateProcess(agent.hProcess, 0);
    std::string ignored;
    FinishProgram(agent, input, output, ignored, 5000);
    for (CPProcessBase* step : steps) {
        std::string path = stepFile(step);
        ReturnedStep back;
        // A step with no file, or whose file holds no step, is left out of the map.
        if (ReadReturnedStep(path, &back))
            returned[step->getID()] = back;
        DeleteFileA(path.c_str());
    }
    RemoveDirectoryA(folder.c_str());
    return returned;
}
