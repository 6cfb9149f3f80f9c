// The console demo (`make console`): zqserver and zqagent from the folder
// of this program, on a fresh database, with the demo's batch stored (with
// its diagram, so that the console opens it as three steps, a trigger and
// their links) and run once; then zqadmin, connected to them. With "-picture <file>" the
// console is pictured (a PNG file) once both bars are filled and closed; otherwise it
// stays for the user, and the demo ends when the user closes it.
#include "batch_client.h"
#include "plan_diagram.h"
#include "zqadmin_driver.h"

#include <diagram/diagram.h>

#include <picture.h>
#include <piped_program.h>
#include <processes.h>

#include <stdio.h>
#include <string.h>

namespace
{
const DWORD kStartWait = 30000;
const DWORD kRunWait = 120000;
const DWORD kExitWait = 20000;
const int kCheckExitCode = 3;

// Stores the demo's batch and runs it once: TRUE when the run ended.
bool RunDemoBatch()
{
    BatchClient client;
    long status = -1;
    NeoID agentID = 0, batchID = 0;
    if (!client.Connect(kStartWait) || (agentID = client.LocalAgentID()) == 0) {
        printf("no session with zqserver, or no agent stored\n");
        return false;
    }
    if ((batchID = client.StoreBatch(DrawnThreeStepPlan("demo", kCheckExitCode), agentID, &status)) == 0) {
        printf("the batch was not stored (status %ld)\n", status);
        return false;
    }
    if (client.SetStatus(batchID, kBatchExecuting) != 0 ||
        !client.WaitForRunEnd(batchID, 1, kBatchIdle, kRunWait)) {
        printf("the batch did not run\n");
        return false;
    }
    printf("stored batch \"demo\" and ran it once\n");
    return true;
}

// Writes the picture as a PNG file at `path`.
bool SavePicture(const Picture& picture, const char* path)
{
    std::vector<DWORD> pixels;
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x) {
            COLORREF c = picture.At(x, y);
            pixels.push_back((GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c));
        }
    std::vector<unsigned char> png = EncodePng(picture.Width(), picture.Height(), pixels);
    FILE* file = fopen(path, "wb");
    if (file == NULL)
        return false;
    bool written = fwrite(png.data(), 1, png.size(), file) == png.size();
    return fclose(file) == 0 && written && !picture.Empty();
}

// Runs zqadmin connected to this machine's server: 0 when it connected
// (and, with a picture path, was pictured and closed).
int RunConsole(const char* picture)
{
    ZqadminProcess console;
    if (!console.Start(ProgramBesideMe("zqadmin.exe")) ||
        !console.Connect(LocalComputerName(), kStartWait)) {
        printf("zqadmin did not show its Connect dialog\n");
        return 1;
    }
    if (!console.WaitForBatchRows(1, kStartWait)) {
        printf("zqadmin did not fill its Batch Controller\n");
        return 1;
    }
    if (picture == NULL) {
        printf("zqadmin is connected; close it to end the demo\n");
        console.WaitForExit(INFINITE);
        return 0;
    }
    HWND main = console.MainWindow();
    SetWindowPos(main, NULL, 0, 0, 1000, 700, SWP_NOZORDER);
    Sleep(1500);
    RedrawWindow(main, NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
    Sleep(500);
    bool saved = SavePicture(Picture::OfWindow(main), picture);
    console.Close();
    int code = console.WaitForExit(kExitWait);
    printf("zqadmin was connected; its picture %s; it ended with %d\n",
           saved ? "was saved" : "could not be saved", code);
    return saved && code == 0 ? 0 : 1;
}

void ShowStop(const char* program, PipedProgram& debug)
{
    std::string output;
    int code = debug.Finish(output);
    printf("--- %s ended with exit code %d\n", program, code);
}
}  // namespace

int main(int argc, char** argv)
{
    setvbuf(stdout, NULL, _IONBF, 0);
    // The diagram's nodes measure their names.
    CGoGlobals diagramGlobals;
    diagramGlobals.Init();
    const char* picture = argc > 2 && strcmp(argv[1], "-picture") == 0 ? argv[2] : NULL;
    PipedProgram server(ProgramBesideMe("zqserver.exe"), "-debug");
    PipedProgram agent(ProgramBesideMe("zqagent.exe"), "-debug");
    if (!server.Start(kServerStartedLine, kStartWait) || !agent.Start(kListeningLine, kStartWait)) {
        printf("zqserver or zqagent did not start\n");
        return 1;
    }
    int result = RunDemoBatch() ? RunConsole(picture) : 1;
    printf("stopping zqserver and zqagent with Ctrl+C\n");
    SendCtrlC();
    ShowStop("zqagent", agent);
    ShowStop("zqserver", server);
    return result;
}
