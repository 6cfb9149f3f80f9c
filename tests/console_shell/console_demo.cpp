// The console demo (`make console`): zqserver and zqagent from the folder
// of this program, on a fresh database, with the demo's batch stored (with
// its diagram: three steps, a trigger and their links) and run once; then
// zqadmin, connected to them, opens a stored script template (run to a
// breakpoint), the log of the batch's run and the batch's diagram from the
// navigator. With "-picture <file>" each window is pictured (<file> with
// "-script", then "-runlog" before its extension, then <file>) and the
// console closed; otherwise it stays for the user, and the demo ends when
// the user closes it.
#include "batch_client.h"
#include "plan_diagram.h"
#include "zqadmin_driver.h"

#include <diagram/diagram.h>

#include <picture.h>
#include <piped_program.h>
#include <processes.h>

#include <stdio.h>
#include <string.h>

#include <string>

namespace
{
const DWORD kStartWait = 30000;
const DWORD kRunWait = 120000;
const DWORD kExitWait = 20000;
// The Tip of the Day follows the connect while the profile keeps it on.
const DWORD kTipWait = 5000;
const int kCheckExitCode = 3;
// The navigator's folders, in tree order.
const int kBatchesFolder = 0;
const int kBatchLogsFolder = 1;
const int kScriptTemplatesFolder = 4;
const char kScriptName[] = "counter";
const char kScriptText[] =
    "' Counts to three and says so\n"
    "Dim count\n"
    "For count = 1 To 3\n"
    "    Print \"count is \" & count\n"
    "Next\n"
    "SetExitCode count\n";
// The keys pressed in the script window: down to the loop's Print, a
// breakpoint there (F9) and Run (F5) to it.
const WPARAM kScriptKeys[] = {VK_DOWN, VK_DOWN, VK_DOWN, VK_F9, VK_F5};

// "console-demo.png" with a suffix: "console-demo-runlog.png".
std::string PictureName(const char* path, const char* suffix)
{
    std::string name = path;
    size_t dot = name.rfind('.');
    return name.substr(0, dot) + suffix + name.substr(dot);
}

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
    if (client.StoreScriptTemplate(kScriptName, kScriptText, &status) == 0) {
        printf("the script template was not stored (status %ld)\n", status);
        return false;
    }
    printf("stored server script template \"%s\"\n", kScriptName);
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
    console.CloseTip(kTipWait);
    HWND main = console.MainWindow();
    SetWindowPos(main, NULL, 0, 0, 1000, 700, SWP_NOZORDER);
    // The script template, run to a breakpoint; the log of the run the
    // demo's batch made; and the batch as its diagram (the lower folders
    // first: the folders above them are still closed).
    const struct Window {
        int folder;
        const char* what;
        const char* suffix;
        bool keys;
    } windows[] = {{kScriptTemplatesFolder, "script template", "-script", true},
                   {kBatchLogsFolder, "run log", "-runlog", false},
                   {kBatchesFolder, "batch diagram", "", false}};
    bool shown = true, saved = true;
    for (const Window& window : windows) {
        if (console.OpenFromNavigator(window.folder, 0, kStartWait) == NULL) {
            printf("zqadmin did not open the demo's %s\n", window.what);
            shown = false;
            continue;
        }
        for (WPARAM key : kScriptKeys)
            if (window.keys)
                console.PressKey(key);
        if (picture == NULL)
            continue;
        Sleep(1500);
        // zqadmin paints its windows itself: the picture is taken once it
        // has, as a copy made while it paints shows panes half drawn.
        if (!console.Repaint(kStartWait))
            printf("zqadmin did not paint its windows again\n");
        saved = SavePicture(Picture::AsShown(main), PictureName(picture, window.suffix).c_str()) && saved;
    }
    if (picture == NULL) {
        printf("zqadmin is connected and shows a script, the demo's batch and its run log; close it to end the demo\n");
        console.WaitForExit(INFINITE);
        return shown ? 0 : 1;
    }
    console.Close();
    int code = console.WaitForExit(kExitWait);
    printf("zqadmin was connected; its pictures %s; it ended with %d\n",
           saved ? "were saved" : "could not be saved", code);
    return shown && saved && code == 0 ? 0 : 1;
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
