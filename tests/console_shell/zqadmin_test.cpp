// zqadmin.exe as a user runs it: a second start brings the first forward,
// Cancel in the Connect dialog ends the console, and a console connected to
// a real zqserver fills the navigator and the Batch Controller.
#include "batch_client.h"
#include "shell_resources.h"
#include "zqadmin_driver.h"
#include "zqserver_copy.h"

#include <framework/cmdids.h>
#include <seguard/seguard.h>

#include <picture.h>
#include <piped_program.h>
#include <processes.h>

#include <gtest/gtest.h>

namespace
{
const DWORD kStartWait = 30000;
const DWORD kExitWait = 20000;
const DWORD kRunWait = 120000;
const int kBatches = 3;

std::string Zqadmin()
{
    return ProgramBesideMe("zqadmin.exe");
}

// Each toolbar's bitmap holds one 16-pixel image per button, at no more than
// 8 bits per pixel: the toolbar manager shows deeper bitmaps as empty buttons.
TEST(Zqadmin, ToolbarBitmapsAreIndexedWithAnImagePerButton)
{
    const WORD kToolbarType = 241;
    const WORD kImageWidth = 16;
    const WORD kToolbars[] = {IDR_MAINFRAME, IDR_BATCHTYPE, IDR_SCRIPTTYPE};
    HMODULE exe = ::LoadLibraryExA(Zqadmin().c_str(), NULL, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_TRUE(exe != NULL);
    for (WORD id : kToolbars)
    {
        HRSRC bar = ::FindResourceA(exe, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(kToolbarType));
        HRSRC bits = ::FindResourceA(exe, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(2));
        ASSERT_TRUE(bar != NULL && bits != NULL) << "toolbar " << id;
        // version, image width, image height, item count, then one ID per item (0: separator)
        const WORD* items = static_cast<const WORD*>(::LockResource(::LoadResource(exe, bar)));
        int images = 0;
        for (WORD i = 0; i < items[3]; ++i)
            images += items[4 + i] != 0;
        const BITMAPINFOHEADER* info =
            static_cast<const BITMAPINFOHEADER*>(::LockResource(::LoadResource(exe, bits)));
        EXPECT_EQ(kImageWidth, items[1]) << "toolbar " << id;
        EXPECT_LE(info->biBitCount, 8) << "toolbar " << id;
        EXPECT_EQ(images * kImageWidth, info->biWidth) << "toolbar " << id;
        EXPECT_EQ(items[2], info->biHeight) << "toolbar " << id;
    }
    ::FreeLibrary(exe);
}

// The console's profile section of the editor's token colours, which its
// exit writes and its start-up reads.
const char kTokenInfoKey[] = "Software\\Orvane\\Vantorel\\Vantorel Administrator\\TokenInfo";

bool TokenInfoSaved()
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kTokenInfoKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    DWORD values = 0;
    RegQueryInfoKeyA(key, NULL, NULL, NULL, NULL, NULL, NULL, &values, NULL, NULL, NULL, NULL);
    RegCloseKey(key);
    return values > 0;
}

TEST(Zqadmin, CancelInTheConnectDialogEndsTheConsoleWhichSavesItsEditorColours)
{
    RegDeleteKeyA(HKEY_CURRENT_USER, kTokenInfoKey);
    ZqadminProcess console;
    ASSERT_TRUE(console.Start(Zqadmin()));
    ASSERT_TRUE(console.CancelConnect(kStartWait));
    EXPECT_EQ(0, console.WaitForExit(kExitWait));
    EXPECT_TRUE(TokenInfoSaved());
}

TEST(Zqadmin, ASecondStartBringsTheFirstForwardAndEnds)
{
    ZqadminProcess first, second;
    ASSERT_TRUE(first.Start(Zqadmin()));
    HWND dialog = first.WaitForConnectDialog(kStartWait);
    ASSERT_TRUE(dialog != NULL);
    HWND main = first.MainWindow();
    ASSERT_TRUE(main != NULL);
    ::ShowWindow(main, SW_MINIMIZE);
    ASSERT_TRUE(second.Start(Zqadmin()));
    EXPECT_NE(-1, second.WaitForExit(kExitWait)) << "the second console ends by itself";
    EXPECT_FALSE(::IsIconic(main)) << "the first console is restored";
    DWORD front = 0;
    ::GetWindowThreadProcessId(::GetForegroundWindow(), &front);
    EXPECT_EQ(first.ProcessId(), front) << "the first console is in front";
    EXPECT_TRUE(first.CancelConnect(kStartWait));
    EXPECT_EQ(0, first.WaitForExit(kExitWait));
}

TEST(Zqadmin, ConnectedConsoleFillsBothBarsThenShowsTheTip)
{
    ZqserverCopy server;
    ASSERT_TRUE(server.copied);
    ASSERT_TRUE(server.StartDebug());
    {
        BatchClient client;
        ASSERT_TRUE(client.Connect(kStartWait));
        NeoID agentID = client.LocalAgentID();
        ASSERT_NE(0, agentID);
        for (int i = 0; i < kBatches; ++i) {
            long status = -1;
            std::string name = "nightly " + std::to_string(i + 1);
            ASSERT_NE(0, client.StoreBatch(ThreeStepPlan(name.c_str(), 0), agentID, &status))
                << status;
        }
    }
    SetTipAtStartUp(true);
    ZqadminProcess console;
    ASSERT_TRUE(console.Start(Zqadmin()));
    ASSERT_TRUE(console.Connect(LocalComputerName(), kStartWait));
    ASSERT_TRUE(console.WaitForBatchRows(kBatches, kStartWait));
    EXPECT_TRUE(console.CloseTip(kStartWait)) << "the Tip of the Day follows the connect";
    HWND main = console.MainWindow();
    ::SetWindowPos(main, NULL, 0, 0, 1000, 700, SWP_NOZORDER);
    Sleep(1000);
    ::RedrawWindow(main, NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
    Sleep(500);
    Picture::OfWindow(main).SavePng("console_connected");

    // A wizard opens over the middle of the main window.
    ::PostMessageA(main, WM_COMMAND, ID_AGENT_WIZARD, 0);
    HWND wizard = console.WaitForDialog("Agent Wizard", kStartWait);
    ASSERT_TRUE(wizard != NULL);
    Sleep(1000);
    RECT mainRect, wizardRect, bounds;
    ASSERT_TRUE(::GetWindowRect(main, &mainRect));
    ASSERT_TRUE(::GetWindowRect(wizard, &wizardRect));
    EXPECT_NEAR((mainRect.left + mainRect.right) / 2, (wizardRect.left + wizardRect.right) / 2, 2);
    EXPECT_NEAR((mainRect.top + mainRect.bottom) / 2, (wizardRect.top + wizardRect.bottom) / 2, 2);
    Picture::OfWindows({main, wizard}, &bounds).SavePng("console_wizard_over_the_main_window");
    ::PostMessageA(wizard, WM_COMMAND, IDCANCEL, 0);

    // The server goes: Refresh says so, and the bars keep what they showed.
    server.Kill();
    ::PostMessageA(main, WM_COMMAND, ID_NAV_REFRESH, 0);
    HWND lost = console.WaitForDialog("Vantorel Administrator", kStartWait);
    ASSERT_TRUE(lost != NULL);
    Sleep(500);
    Picture::OfWindows({main, lost}, &bounds).SavePng("console_server_lost");
    EXPECT_EQ(kBatches, console.BatchRows()) << "the rows stay";
    ::PostMessageA(lost, WM_COMMAND, IDOK, 0);
    Sleep(500);
    console.Close();
    EXPECT_EQ(0, console.WaitForExit(kExitWait));
}
// A rename by another console (this test's client) reaches the batch window
// open in the console: its caption follows, and a save there keeps the new
// name on the server instead of storing the old one again.
TEST(Zqadmin, ABatchRenamedElsewhereKeepsItsNewNameThroughASaveHere)
{
    ZqserverCopy server;
    ASSERT_TRUE(server.copied);
    ASSERT_TRUE(server.StartDebug());
    BatchClient client;
    ASSERT_TRUE(client.Connect(kStartWait));
    long status = -1;
    const NeoID batchID = client.StoreBatch(ThreeStepPlan("nightly", 0), client.LocalAgentID(), &status);
    ASSERT_NE(0, batchID) << status;
    SetTipAtStartUp(false);
    ZqadminProcess console;
    ASSERT_TRUE(console.Start(Zqadmin()));
    ASSERT_TRUE(console.Connect(LocalComputerName(), kStartWait));
    ASSERT_TRUE(console.WaitForBatchRows(1, kStartWait));
    HWND window = console.OpenFromNavigator(0, 0, kStartWait);
    ASSERT_TRUE(window != NULL);
    auto caption = [window] {
        char text[256] = "";
        ::GetWindowTextA(window, text, sizeof text);
        return std::string(text);
    };
    ASSERT_EQ("nightly", caption());

    LONG renamed = -1;
    Guarded([&] { RenameObject(client.Context(), batchID, "renamed", &renamed); });
    ASSERT_EQ(0, renamed);
    for (DWORD start = GetTickCount(); caption() != "renamed" && GetTickCount() - start < kStartWait;)
        Sleep(100);
    EXPECT_EQ("renamed", caption());

    // File Save in the console, answered once the save is done.
    DWORD_PTR answer = 0;
    ASSERT_TRUE(::SendMessageTimeoutA(console.MainWindow(), WM_COMMAND, ID_FILE_SAVE, 0, SMTO_NORMAL,
                                      kStartWait, &answer));
    EXPECT_EQ((std::vector<std::pair<std::string, NeoID>>{{"renamed", batchID}}), client.ListNames(kClassBatch));
    console.Kill();
    client.Disconnect();
    server.Kill();
}

// Starts the console afresh and connects it to this computer's server: its
// main window once the Connect dialog has gone, or NULL.
HWND StartConnected(ZqadminProcess& console)
{
    if (!console.Start(Zqadmin()) || !console.Connect(LocalComputerName(), kStartWait))
        return NULL;
    HWND dialog = console.WaitForConnectDialog(kStartWait);
    for (DWORD start = GetTickCount(); dialog != NULL && ::IsWindow(dialog) && GetTickCount() - start < kStartWait;)
        Sleep(100);
    return console.MainWindow();
}

// File > Exit, which saves the layout the next start shows; whether the
// console ended well.
bool ExitToStartAgain(ZqadminProcess& console)
{
    ::PostMessageA(console.MainWindow(), WM_COMMAND, ID_APP_EXIT, 0);
    return console.WaitForExit(kExitWait) == 0;
}

// Starts the console as the last one left it: its Connect dialog, or NULL.
HWND StartAgainAsLeft(ZqadminProcess& console)
{
    return console.StartAsLeft(Zqadmin()) ? console.WaitForConnectDialog(kStartWait) : NULL;
}

// A console closed maximised comes back maximised at its next start and
// asks for its server there, as at every start.
TEST(Zqadmin, AConsoleClosedMaximisedAsksForItsServerAtItsNextStart)
{
    ZqserverCopy server;
    ASSERT_TRUE(server.copied);
    ASSERT_TRUE(server.StartDebug());
    SetTipAtStartUp(false);
    {
        ZqadminProcess console;
        HWND main = StartConnected(console);
        ASSERT_TRUE(main != NULL);
        // The caption's Maximize button, then File > Exit.
        ::PostMessageA(main, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
        for (DWORD start = GetTickCount(); !::IsZoomed(main) && GetTickCount() - start < kStartWait;)
            Sleep(100);
        ASSERT_TRUE(::IsZoomed(main));
        ASSERT_TRUE(ExitToStartAgain(console));
    }
    ZqadminProcess again;
    HWND dialog = StartAgainAsLeft(again);
    ASSERT_TRUE(dialog != NULL) << "no Connect dialog";
    HWND main = again.MainWindow();
    EXPECT_TRUE(::IsZoomed(main));
    Sleep(500);
    RECT bounds;
    Picture::OfWindows({main, dialog}, &bounds).SavePng("console_started_maximised");
    ASSERT_TRUE(again.CancelConnect(kStartWait));
    EXPECT_EQ(0, again.WaitForExit(kExitWait));
}

BOOL CALLBACK MatchTitle(HWND hWnd, LPARAM lParam)
{
    auto* search = (std::pair<const char*, HWND>*)lParam;
    char text[64] = "";
    ::GetWindowTextA(hWnd, text, sizeof text);
    if (lstrcmpA(text, search->first) != 0)
        return TRUE;
    search->second = hWnd;
    return FALSE;
}

HWND FindChildTitled(HWND parent, const char* title)
{
    std::pair<const char*, HWND> search(title, NULL);
    ::EnumChildWindows(parent, MatchTitle, (LPARAM)&search);
    return search.second;
}

// Alt and a key, as the keyboard gives them to the window in front.
void PressAlt(WORD key)
{
    INPUT keys[4] = {};
    const WORD order[4] = {VK_MENU, key, key, VK_MENU};
    for (int i = 0; i < 4; ++i) {
        keys[i].type = INPUT_KEYBOARD;
        keys[i].ki.wVk = order[i];
        keys[i].ki.dwFlags = i < 2 ? 0 : KEYEVENTF_KEYUP;
    }
    ::SendInput(4, keys, sizeof(INPUT));
}

struct OwnedSearch {
    HWND owner;
    const char* title;
    HWND found;
};

BOOL CALLBACK MatchOwnedTitle(HWND hWnd, LPARAM lParam)
{
    auto* search = (OwnedSearch*)lParam;
    char text[64] = "";
    ::GetWindowTextA(hWnd, text, sizeof text);
    if (::GetWindow(hWnd, GW_OWNER) != search->owner || lstrcmpA(text, search->title) != 0)
        return TRUE;
    search->found = hWnd;
    return FALSE;
}

// The top-level window owned by `owner` and titled `title` (a floating
// toolbar's frame is titled with its bar's name), shown or not; NULL if none.
HWND FindOwnedTitled(HWND owner, const char* title)
{
    OwnedSearch search = {owner, title, NULL};
    ::EnumWindows(MatchOwnedTitle, (LPARAM)&search);
    return search.found;
}

HWND WaitForShownOwnedTitled(HWND owner, const char* title, DWORD timeoutMs)
{
    for (DWORD start = GetTickCount(); GetTickCount() - start < timeoutMs; Sleep(100)) {
        HWND found = FindOwnedTitled(owner, title);
        if (found != NULL && ::IsWindowVisible(found))
            return found;
    }
    return NULL;
}

// A toolbar left floating over the main window at exit floats there at the
// next start, and the screen shows it above the main window while the
// Connect dialog asks for the server, as after every other box: the frame's
// pixels on the screen, outside the dialog, are the frame's own.
TEST(Zqadmin, AToolbarLeftFloatingShowsAboveTheMainWindowDuringTheConnectDialog)
{
    ZqserverCopy server;
    ASSERT_TRUE(server.copied);
    ASSERT_TRUE(server.StartDebug());
    SetTipAtStartUp(false);
    POINT placed = {};
    {
        ZqadminProcess console;
        HWND main = StartConnected(console);
        ASSERT_TRUE(main != NULL);
        HWND bar = FindChildTitled(main, "Batch Diagrams");
        ASSERT_TRUE(bar != NULL);
        // A double click on the bar's gripper floats it.
        ::PostMessageA(bar, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(2, 2));
        HWND frame = WaitForShownOwnedTitled(main, "Batch Diagrams", kStartWait);
        ASSERT_TRUE(frame != NULL) << "the bar floats";
        // Over the main window's lower left, away from where the Connect
        // dialog comes.
        RECT mainRect;
        ::GetWindowRect(main, &mainRect);
        placed = {mainRect.left + 40, mainRect.bottom - 120};
        ::SetWindowPos(frame, NULL, placed.x, placed.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        Sleep(500);
        ASSERT_TRUE(ExitToStartAgain(console));
    }
    ZqadminProcess again;
    HWND dialog = StartAgainAsLeft(again);
    ASSERT_TRUE(dialog != NULL) << "no Connect dialog";
    HWND main = again.MainWindow();
    ASSERT_TRUE(main != NULL);
    HWND frame = WaitForShownOwnedTitled(main, "Batch Diagrams", kStartWait);
    ASSERT_TRUE(frame != NULL) << "the bar floats again";
    // The start-up's splash goes after its three seconds; what the display
    // does then is done within a second.
    for (DWORD start = GetTickCount(); ::FindWindowA(NULL, "SECSplashWnd") != NULL && GetTickCount() - start < kStartWait;)
        Sleep(100);
    Sleep(1000);
    RECT frameRect, dialogRect, mainRect;
    ::GetWindowRect(frame, &frameRect);
    ::GetWindowRect(dialog, &dialogRect);
    ::GetWindowRect(main, &mainRect);
    EXPECT_EQ(placed.x, frameRect.left);
    EXPECT_EQ(placed.y, frameRect.top);
    const Picture own = Picture::AsShown(frame);
    HDC screen = ::GetDC(NULL);
    RECT all;
    ::UnionRect(&all, &mainRect, &frameRect);
    ::UnionRect(&all, &all, &dialogRect);
    const Picture shown = Picture::OfDC(screen, all.left, all.top, all.right - all.left, all.bottom - all.top);
    ::ReleaseDC(NULL, screen);
    shown.SavePng("console_started_with_a_floating_bar");
    int compared = 0, same = 0;
    for (int y = 0; y < own.Height(); y += 2)
        for (int x = 0; x < own.Width(); x += 2) {
            const POINT at = {frameRect.left + x, frameRect.top + y};
            if (::PtInRect(&dialogRect, at))
                continue;
            ++compared;
            same += own.At(x, y) == shown.At(at.x - all.left, at.y - all.top);
        }
    ASSERT_GT(compared, 0) << "the dialog covers the bar";
    // Most, as a window of a test running beside may cover some.
    EXPECT_GE(same * 2, compared) << same << " of " << compared << " pixels of the bar are on the screen";
    ASSERT_TRUE(again.CancelConnect(kStartWait));
    EXPECT_EQ(0, again.WaitForExit(kExitWait));
}

// Every kind of window opened from the navigator is captioned with its
// object's name, which the Window menu lists; Alt+2 hides and shows the
// Standard toolbar while the script window is in front. The batch window,
// maximised over the run log, is closed: the run log is pictured. An agent,
// which has no window, says so.
TEST(Zqadmin, WindowsOpenedFromTheNavigatorShowTheirObjectsNames)
{
    ZqserverCopy server;
    ASSERT_TRUE(server.copied);
    ASSERT_TRUE(server.StartDebug());
    PipedProgram agent(ProgramBesideMe("zqagent.exe"), "-debug");
    ASSERT_TRUE(agent.Start(kListeningLine, kStartWait));
    {
        BatchClient client;
        ASSERT_TRUE(client.Connect(kStartWait));
        long status = -1;
        NeoID batchID = client.StoreBatch(ThreeStepPlan("nightly", 0), client.LocalAgentID(), &status);
        ASSERT_NE(0, batchID) << status;
        ASSERT_EQ(0, client.SetStatus(batchID, kBatchExecuting));
        ASSERT_TRUE(client.WaitForRunEnd(batchID, 1, kBatchIdle, kRunWait));
        ASSERT_NE(0, client.StoreScriptTemplate("counter", "Print 1\n", &status)) << status;
        ASSERT_NE(0, client.StoreScheduleTemplate("weekdays", &status)) << status;
    }
    SetTipAtStartUp(false);
    ZqadminProcess console;
    ASSERT_TRUE(console.Start(Zqadmin()));
    ASSERT_TRUE(console.Connect(LocalComputerName(), kStartWait));
    ASSERT_TRUE(console.WaitForBatchRows(1, kStartWait));
    ASSERT_TRUE(console.SelectAndOpenInNavigator(5, 0));
    HWND agentBox = console.WaitForDialog("Vantorel Administrator", kStartWait);
    ASSERT_TRUE(agentBox != NULL) << "opening an agent says something";
    EXPECT_EQ(MessageBoxText(agentBox),
              "The agent \"" + LocalComputerName() +
                  "\" has no window to open. Agents are added with the Agent Wizard and chosen for "
                  "steps on their Agents pages.");
    ::PostMessageA(agentBox, WM_COMMAND, IDOK, 0);
    for (DWORD start = GetTickCount(); ::IsWindow(agentBox) && GetTickCount() - start < kStartWait;)
        Sleep(100);
    Sleep(500);
    // The lower folders first: the folders above stay closed.
    const struct {
        int folder;
        const char* caption;
    } windows[] = {{4, "counter"}, {2, "weekdays"}, {1, "nightly"}, {0, "nightly"}};
    for (const auto& window : windows) {
        HWND opened = console.OpenFromNavigator(window.folder, 0, kStartWait);
        ASSERT_TRUE(opened != NULL) << "folder " << window.folder;
        char caption[256] = "";
        ::GetWindowTextA(opened, caption, sizeof caption);
        EXPECT_STREQ(window.caption, caption) << "folder " << window.folder;
        if (window.folder == 4) {
            HWND main = console.MainWindow();
            ::SetForegroundWindow(main);
            Sleep(500);
            HWND bar = FindChildTitled(main, "File");
            ASSERT_TRUE(bar != NULL);
            for (bool shownAfter : {false, true}) {
                PressAlt('2');
                Sleep(1000);
                EXPECT_EQ(shownAfter, ::IsWindowVisible(bar) != FALSE) << "Alt+2 in the script window";
            }
        }
    }
    HWND main = console.MainWindow();
    HWND client = FindWindowExA(main, NULL, "MDIClient", NULL);
    HWND batch = (HWND)SendMessageA(client, WM_MDIGETACTIVE, 0, 0);
    ::PostMessageA(batch, WM_CLOSE, 0, 0);
    Sleep(1500);
    RECT bounds;
    Picture::OfWindows({main}, &bounds).SavePng("console_runlog_after_the_batch_closed");
    console.Kill();
    agent.Kill();
    server.Kill();
}
}  // namespace
