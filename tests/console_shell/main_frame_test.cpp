// The main frame as the console makes it: its first activation, its bars
// and toolbars, and a damaged saved layout.
#include "shell_test_app.h"

#include <console_core_resources.h>
#include <shell_resources.h>

#include <console/docbase.h>
#include <console/status_panes.h>

#include <shell/batch_controller.h>
#include <shell/help.h>
#include <shell/navigator.h>

#include <drag.h>
#include <frame_fixture.h>
#include <menu_prompt.h>
#include <picture.h>
#include <user_input.h>

#include <gtest/gtest.h>

#include <commctrl.h>

#include <atomic>
#include <ostream>
#include <string>
#include <vector>

namespace
{
const char kConnectMessage[] = "0x0401";  // CMainFrame::WM_CONNECT

// Dispatches what is queued; TRUE when a WM_QUIT came.
BOOL PumpMessages()
{
    BOOL quit = FALSE;
    MSG msg;
    while (::PeekMessage(&msg, NULL, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT)
            quit = TRUE;
        else
            ::DispatchMessage(&msg);
    }
    return quit;
}

std::vector<std::string> Only(const std::vector<std::string>& names, const std::set<std::string>& kept)
{
    std::vector<std::string> only;
    for (const std::string& name : names)
        if (kept.count(name))
            only.push_back(name);
    return only;
}

class MainFrameTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        TheShellApp().CloseFrame();
        TestMainFrame::s_connectHost.clear();
        TestMainFrame::s_dialogRuns = 0;
    }
};

// A click that activates the frame starts nothing; the first plain
// activation starts the connect sequence once; a cancelled Connect dialog
// ends the console.
TEST_F(MainFrameTest, FirstPlainActivationConnectsOnceAndCancelQuits)
{
    MessageRecorder recorder;
    CMainFrame* pFrame = TheShellApp().OpenFrame();
    ASSERT_TRUE(pFrame != NULL);
    EXPECT_FALSE(PumpMessages()) << "the hidden frame's activations start nothing";
    EXPECT_EQ(0, TestMainFrame::s_dialogRuns);
    // Deactivated before it is shown, the frame waits for its activation.
    pFrame->SendMessage(WM_ACTIVATE, WA_INACTIVE, 0);
    pFrame->ShowWindow(SW_SHOWNA);
    struct Step {
        const char* activation;
        UINT state;
        std::vector<std::string> messages;
        int dialogRuns;
        BOOL quits;
    } steps[] = {
        {"by a click", WA_CLICKACTIVE, {}, 0, FALSE},
        {"plainly", WA_ACTIVE, {kConnectMessage}, 1, TRUE},
        {"again", WA_ACTIVE, {}, 1, FALSE},
    };
    for (const Step& step : steps) {
        recorder.Clear();
        pFrame->SendMessage(WM_ACTIVATE, step.state, 0);
        BOOL quits = PumpMessages();
        EXPECT_EQ(step.messages, Only(recorder.Names(pFrame->m_hWnd), {kConnectMessage}))
            << "activated " << step.activation;
        EXPECT_EQ(step.dialogRuns, TestMainFrame::s_dialogRuns) << "activated " << step.activation;
        EXPECT_EQ(step.quits, quits) << "activated " << step.activation;
    }
}

// A frame whose window cannot be made deletes itself, once; start-up goes
// on without a main frame.
TEST_F(MainFrameTest, AFrameThatCannotBeLoadedIsDeletedOnce)
{
    TestMainFrame::s_refuseWindow = TRUE;
    TestMainFrame::s_deleted = 0;
    EXPECT_EQ(nullptr, TheShellApp().OpenFrame());
    TestMainFrame::s_refuseWindow = FALSE;
    EXPECT_EQ(1, TestMainFrame::s_deleted);
    EXPECT_EQ(nullptr, TheShellApp().GetMainFrame());
}

// The frame carries the status bar, the two docked bars on the left, one
// above the other, and the three toolbars with their buttons.
TEST_F(MainFrameTest, CarriesTheBarsAndToolbars)
{
    CMainFrame* pFrame = TheShellApp().OpenFrame();
    ASSERT_TRUE(pFrame != NULL);
    pFrame->SetWindowPos(NULL, 0, 0, 900, 640, SWP_NOZORDER | SWP_NOACTIVATE);
    pFrame->ShowWindow(SW_SHOWNOACTIVATE);
    pFrame->RecalcLayout();
    CControlBar* pNavigator = pFrame->GetControlBar(kNavigatorBarID);
    CControlBar* pController = pFrame->GetControlBar(kBatchControllerBarID);
    ASSERT_TRUE(pNavigator != NULL && pController != NULL);
    CRect navigator, controller;
    pNavigator->GetWindowRect(&navigator);
    pController->GetWindowRect(&controller);
    EXPECT_EQ(navigator.left, controller.left);
    EXPECT_LT(navigator.bottom, controller.top + 8);
    EXPECT_TRUE(pFrame->IsCustomCaption());

    struct Bar {
        UINT id;
        const char* title;
        int buttons;
    } bars[] = {
        {IDW_FILE_BAR, "File", 7},
        {IDW_BATCH_BAR, "Batch Diagrams", 11},
        {IDW_SCRIPT_BAR, "Server Script", 17},
    };
    for (const Bar& bar : bars) {
        SECCustomToolBar* pBar = pFrame->GetToolBarManager()->FindToolBarById(bar.id);
        ASSERT_TRUE(pBar != NULL) << bar.title;
        CString title;
        pBar->GetWindowText(title);
        EXPECT_STREQ(bar.title, title) << bar.title;
        EXPECT_EQ(bar.buttons, pBar->GetButtonCount()) << bar.title;
        EXPECT_TRUE(pBar->IsWindowVisible()) << bar.title;
    }
    // The editors reach pane 1 through the status panes the frame announced.
    ASSERT_TRUE(pFrame->GetStatusBar().m_hWnd != NULL);
    ConsoleStatusPanes* pPanes = GetConsoleStatusPanes();
    ASSERT_TRUE(pPanes == pFrame);
    pPanes->SetZoomText(150, TRUE);
    EXPECT_STREQ("Zoom 150%", pFrame->GetStatusBar().GetPaneText(1));
    pPanes->SetCaretPosText(7, 12, TRUE);
    EXPECT_STREQ("Line 12, Column 7", pFrame->GetStatusBar().GetPaneText(1));
    pPanes->SetCaretPosText(7, 12, FALSE);
    EXPECT_STREQ("", pFrame->GetStatusBar().GetPaneText(1));
    TheShellApp().CloseFrame();
    EXPECT_TRUE(GetConsoleStatusPanes() == NULL) << "withdrawn with the frame";
}

// The status bar prompts a person for the menu item that the keys
// highlight and for the toolbar button under the mouse, the commands of the
// document windows' menus and toolbars too.
TEST_F(MainFrameTest, TheStatusBarPromptsForTheHighlightedItemAndTheHoveredButton)
{
    CMainFrame* pFrame = TheShellApp().OpenFrameInFront();
    ASSERT_TRUE(pFrame != NULL);
    const SECStatusBar& status = pFrame->GetStatusBar();

    // File, then up from its first item to its last: Exit.
    const MenuPrompt& prompt =
        PromptShownBy(pFrame->m_hWnd, [&] { return status.GetPaneText(0); },
                      TEXT("Close every window and quit the console"), [] {
                          PressKeys({VK_MENU, 'F'});
                          PressKeys({VK_UP});
                      });
    EXPECT_STREQ(prompt.expected, prompt.shown) << "File > Exit highlighted";
    EXPECT_NE("", prompt.picture.SavePng("console_menu_prompt"));
    PumpUntil([&] { return !::GetInputState(); }, 2000);

    // The pointer on the Batch Diagrams toolbar's Add Batch Step.
    SECCustomToolBar* pBar = pFrame->GetToolBarManager()->FindToolBarById(IDW_BATCH_BAR);
    ASSERT_TRUE(pBar != NULL);
    int nStep = -1;
    for (int i = 0; i < pBar->GetButtonCount(); ++i)
        if (pBar->GetButton(i)->m_nID == ID_DIAGRAM_STEP)
            nStep = i;
    ASSERT_GE(nStep, 0);
    CPoint at = pBar->GetButton(nStep)->GetRect().CenterPoint();
    pBar->ClientToScreen(&at);
    // From off the bar, so that the pointer moves onto the button even where
    // an earlier test on this display left it there.
    CRect client;
    pFrame->GetClientRect(&client);
    pFrame->ClientToScreen(&client);
    MoveMouseTo(client.CenterPoint());
    INPUT move = MouseInputAt(at, 0);
    ::SendInput(1, &move, sizeof move);
    const CString kStepPrompt = TEXT("Add a step where you click next");
    // The application's loop, which lets the bar see the mouse's moves
    // before its window.
    EXPECT_TRUE(PumpUntil([&] { return status.GetPaneText(0) == kStepPrompt; }, 5000))
        << "Add Batch Step hovered: \"" << (LPCTSTR)status.GetPaneText(0) << "\"";
    EXPECT_NE("", Picture::OfWindow(pFrame->m_hWnd).SavePng("console_toolbar_prompt"));
}

// The frame open at 900 x 640 in front (topmost when asked) and active,
// its first activation's connect sequence done: the test answers its
// Connect dialog with Cancel, whose WM_QUIT is taken off the queue. NULL
// when it does not come so far.
CMainFrame* OpenFrameInFront(bool bTopmost = false)
{
    CMainFrame* pFrame = TheShellApp().OpenFrame();
    if (pFrame == NULL)
        return NULL;
    ::SetWindowPos(pFrame->m_hWnd, bTopmost ? HWND_TOPMOST : NULL, 0, 0, 900, 640,
                   SWP_SHOWWINDOW | (bTopmost ? 0 : SWP_NOZORDER));
    pFrame->RecalcLayout();
    pFrame->SetForegroundWindow();
    if (!PumpUntil([&] { return TestMainFrame::s_dialogRuns > 0 && ::GetForegroundWindow() == pFrame->m_hWnd; }))
        return NULL;
    MSG msg;
    while (::PeekMessage(&msg, NULL, WM_QUIT, WM_QUIT, PM_REMOVE))
        ;
    return pFrame;
}

struct WindowSearch {
    const char* pszClass;
    HWND hFound;
};

BOOL CALLBACK FindShownWindow(HWND hWnd, LPARAM lParam)
{
    auto* p = (WindowSearch*)lParam;
    char szClass[64] = "";
    ::GetClassNameA(hWnd, szClass, sizeof szClass);
    if (strcmp(szClass, p->pszClass) != 0 || !::IsWindowVisible(hWnd))
        return TRUE;
    p->hFound = hWnd;
    return FALSE;
}

// A visible window of the class on the thread, or NULL.
HWND ShownWindowOf(DWORD thread, const char* pszClass)
{
    WindowSearch search = {pszClass, NULL};
    ::EnumThreadWindows(thread, FindShownWindow, (LPARAM)&search);
    return search.hFound;
}

// The timer messages this thread takes from its queue, each named by its
// window's class and the timer's id, in the part of a scenario that was
// running when it came.
class TimerMessages
{
public:
    TimerMessages() : m_hHook(::SetWindowsHookEx(WH_GETMESSAGE, Taken, NULL, ::GetCurrentThreadId()))
    {
        ::InitializeCriticalSection(&m_lock);
        s_pThis = this;
    }
    ~TimerMessages()
    {
        ::UnhookWindowsHookEx(m_hHook);
        s_pThis = NULL;
        ::DeleteCriticalSection(&m_lock);
    }
    std::atomic<int> part{-1};
    // "tooltips_class32 3" and the like, taken while `part` was n.
    std::vector<std::string> In(int n)
    {
        ::EnterCriticalSection(&m_lock);
        std::vector<std::string> names;
        for (const auto& taken : m_taken)
            if (taken.first == n)
                names.push_back(taken.second);
        ::LeaveCriticalSection(&m_lock);
        return names;
    }

private:
    static LRESULT CALLBACK Taken(int nCode, WPARAM wParam, LPARAM lParam)
    {
        const MSG* pMsg = (const MSG*)lParam;
        if (nCode == HC_ACTION && wParam == PM_REMOVE && pMsg->message == WM_TIMER && s_pThis != NULL) {
            char szClass[64] = "thread";
            if (pMsg->hwnd != NULL)
                ::GetClassNameA(pMsg->hwnd, szClass, sizeof szClass);
            ::EnterCriticalSection(&s_pThis->m_lock);
            s_pThis->m_taken.push_back({s_pThis->part.load(), std::string(szClass) + " " + std::to_string(pMsg->wParam)});
            ::LeaveCriticalSection(&s_pThis->m_lock);
        }
        return ::CallNextHookEx(NULL, nCode, wParam, lParam);
    }
    static TimerMessages* s_pThis;
    HHOOK m_hHook;
    CRITICAL_SECTION m_lock;
    std::vector<std::pair<int, std::string>> m_taken;
};
TimerMessages* TimerMessages::s_pThis = NULL;

// A person at an idle console, played by a thread of its own while the
// console runs its own message loop: the pointer goes to each place in
// turn, waits there until things settle (on a button, until its tip shows),
// and then rests; what the console did while it rested is counted. A late
// report of an earlier position of the pointer (the display's, slow while
// other tests draw on it) can take the pointer back off a place after the
// move: the person moves it there again, as a hand would, once a tip is
// slow to show and once more before resting.
struct RestingPointer {
    struct Place {
        const char* what;
        CPoint at;  // screen
        bool bTip;  // a tip shows there
    };
    std::vector<Place> places;
    DWORD guiThread = ::GetCurrentThreadId();
    TimerMessages* pTimers = NULL;
    std::vector<int> idleUpdates;  // per place, while resting there
    std::vector<bool> tips;        // per place, a tip showed

    static const DWORD kLate = 500;     // a late report came within it
    static const DWORD kSettle = 700;
    static const DWORD kRest = 1000;
    static const DWORD kTipSlow = 1500;  // the tip's own delay is 500 ms

    static DWORD WINAPI Play(LPVOID pParam)
    {
        auto* p = static_cast<RestingPointer*>(pParam);
        for (size_t i = 0; i < p->places.size(); ++i) {
            INPUT move = MouseInputAt(p->places[i].at, 0);
            ::SendInput(1, &move, sizeof move);
            if (p->places[i].bTip) {
                HWND hTip = NULL;
                DWORD moved = ::GetTickCount();
                for (DWORD start = moved; hTip == NULL && ::GetTickCount() - start < WaitBound(5000);) {
                    ::Sleep(20);
                    hTip = ShownWindowOf(p->guiThread, TOOLTIPS_CLASSA);
                    if (hTip == NULL && ::GetTickCount() - moved >= kTipSlow) {
                        ::SendInput(1, &move, sizeof move);
                        moved = ::GetTickCount();
                    }
                }
                p->tips.push_back(hTip != NULL);
            } else {
                p->tips.push_back(false);
            }
            ::Sleep(kLate);
            ::SendInput(1, &move, sizeof move);
            ::Sleep(kSettle);
            int before = TheShellApp().idleUpdates;
            p->pTimers->part = (int)i;
            ::Sleep(kRest);
            p->pTimers->part = -1;
            p->idleUpdates.push_back(TheShellApp().idleUpdates - before);
        }
        ::PostThreadMessage(p->guiThread, WM_QUIT, 0, 0);
        return 0;
    }
};

// An idle console runs nothing: once the pointer has left the toolbar no
// timer runs, wherever it went; and while it rests on a button, the bar's
// hover check ticks without running the idle update (the commands' states,
// the layout) each time.
TEST_F(MainFrameTest, AnIdleConsoleRunsNoTimerOnceThePointerLeftTheToolbar)
{
    CMainFrame* pFrame = OpenFrameInFront(true);
    ASSERT_TRUE(pFrame != NULL);

    // New Batch Diagram is enabled: its button lights up under the pointer.
    TheShellApp().InstallBatchTemplate();
    SECCustomToolBar* pBar = pFrame->GetToolBarManager()->FindToolBarById(IDW_FILE_BAR);
    ASSERT_TRUE(pBar != NULL);
    ASSERT_EQ((UINT)ID_NEW_BATCH, pBar->GetButton(0)->m_nID);
    // Docked, as another test may have left it floating.
    if (pBar->IsFloating()) {
        pFrame->DockControlBar(pBar);
        pFrame->RecalcLayout();
        SettleWindows();
    }
    CPoint button = pBar->GetButton(0)->GetRect().CenterPoint();
    pBar->ClientToScreen(&button);
    CRect tree, client;
    pFrame->GetNavigator().GetWindowRect(&tree);
    ::GetWindowRect(pFrame->m_hWndMDIClient, &client);
    ASSERT_EQ(pFrame->m_hWndMDIClient, ::WindowFromPoint(client.CenterPoint())) << "the MDI area is covered";
    RestingPointer person;
    CRect bar;
    pBar->GetWindowRect(&bar);
    person.places = {
        {"on the MDI area before", client.CenterPoint(), false},
        {"on a toolbar button", button, true},
        {"on the navigator after the button", tree.CenterPoint(), false},
        {"on the MDI area after the navigator", client.CenterPoint(), false},
        {"on the button again", button, true},
        {"on the toolbar's edge", CPoint(bar.left + 2, button.y), false},
        {"on the MDI area after the edge", client.CenterPoint(), false},
    };
    TimerMessages timers;
    person.pTimers = &timers;
    HANDLE hPerson = ::CreateThread(NULL, 0, RestingPointer::Play, &person, 0, NULL);
    ASSERT_TRUE(hPerson != NULL);
    TheShellApp().RunUntilQuit();
    ::WaitForSingleObject(hPerson, INFINITE);
    ::CloseHandle(hPerson);

    ASSERT_EQ(person.places.size(), person.idleUpdates.size());
    std::vector<std::string> expected, seen;
    for (size_t i = 0; i < person.places.size(); ++i) {
        const auto& place = person.places[i];
        expected.push_back(std::string(place.what) + ": 0 idle updates");
        seen.push_back(std::string(place.what) + ": " + std::to_string(person.idleUpdates[i]) + " idle updates");
        // Resting on a button its bar checks the pointer is still there.
        if (place.bTip) {
            expected.back() += ", its tip shown";
            seen.back() += person.tips[i] ? ", its tip shown" : ", no tip";
            continue;
        }
        std::string names;
        for (const std::string& name : timers.In((int)i))
            names += " " + name;
        expected.back() += ", no timer";
        seen.back() += names.empty() ? ", no timer" : ", timers:" + names;
    }
    EXPECT_EQ(expected, seen);
}

// A person at the console, played by a thread of its own while the console
// runs its own loop: when the console asks, the person answers Cancel
// (Escape); once the box has gone, or at once when nothing is asked, and
// the console has had a moment, the loop ends.
struct CancelQuestion {
    DWORD guiThread = ::GetCurrentThreadId();
    bool bAsks = false;
    bool bAsked = false;

    static DWORD WINAPI Play(LPVOID pParam)
    {
        auto* p = static_cast<CancelQuestion*>(pParam);
        HWND hBox = NULL;
        for (DWORD start = ::GetTickCount(); p->bAsks && hBox == NULL && ::GetTickCount() - start < WaitBound(5000);) {
            ::Sleep(20);
            hBox = ShownWindowOf(p->guiThread, "#32770");
        }
        p->bAsked = hBox != NULL;
        if (hBox != NULL) {
            PressKeys({VK_ESCAPE});
            for (DWORD start = ::GetTickCount(); ::IsWindow(hBox) && ::GetTickCount() - start < WaitBound(5000);)
                ::Sleep(20);
        }
        ::Sleep(700);
        ::PostThreadMessage(p->guiThread, WM_QUIT, 0, 0);
        return 0;
    }
};

// A floating toolbar stays above the main window, which owns it, when the
// console switches between its document windows (Ctrl+F6) and when it asks
// whether to save a changed document and the answer is Cancel, asked as the
// window closes (Ctrl+F4) or as the console exits (Alt+F4).
TEST_F(MainFrameTest, AFloatingToolbarStaysAboveTheFrameAfterACancelledCloseQuestion)
{
    CMainFrame* pFrame = OpenFrameInFront();
    ASSERT_TRUE(pFrame != NULL);
    // Two changed batch windows, as the navigator opens them.
    TheShellApp().InstallBatchTemplate();
    std::vector<CDocument*> docs;
    for (long id : {901, 902}) {
        auto* pDoc = static_cast<CDocumentBase*>(GetDocumentTemplate(kClassBatch)->OpenDocumentFile(NULL));
        ASSERT_TRUE(pDoc != NULL);
        RegisterDocument(pDoc, kClassBatch, id);
        pDoc->SetModifiedFlag(TRUE);
        docs.push_back(pDoc);
    }
    SECCustomToolBar* pBar = pFrame->GetToolBarManager()->FindToolBarById(IDW_FILE_BAR);
    ASSERT_TRUE(pBar != NULL);
    pFrame->FloatControlBar(pBar, CPoint(500, 300));
    SettleWindows();
    // Docked again at the end, however the test ends: the frame keeps its
    // bars' places for the next test.
    struct DockAtEnd {
        CMainFrame* pFrame;
        CControlBar* pBar;
        ~DockAtEnd() { pFrame->DockControlBar(pBar); }
    } dockAtEnd = {pFrame, pBar};
    CFrameWnd* pFloating = pBar->GetParentFrame();
    ASSERT_TRUE(pBar->IsFloating() && pFloating->IsWindowVisible());
    ASSERT_TRUE(IsAbove(pFloating->m_hWnd, pFrame->m_hWnd));

    const struct {
        const char* what;
        std::vector<WORD> keys;
        bool bAsks;
        const char* picture;
    } steps[] = {
        {"the other document window, with Ctrl+F6", {VK_CONTROL, VK_F6}, false, "console_floating_bar_after_switch"},
        {"the window closed with Ctrl+F4, Cancel", {VK_CONTROL, VK_F4}, true, "console_floating_bar_after_close_cancelled"},
        {"the console exited with Alt+F4, Cancel", {VK_MENU, VK_F4}, true, "console_floating_bar_after_exit_cancelled"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_TRUE(PumpUntil([&] { return ::GetForegroundWindow() == pFrame->m_hWnd; }));
        CancelQuestion person;
        person.bAsks = step.bAsks;
        HANDLE hPerson = ::CreateThread(NULL, 0, CancelQuestion::Play, &person, 0, NULL);
        ASSERT_TRUE(hPerson != NULL);
        PressKeys(step.keys);
        TheShellApp().RunUntilQuit();
        ::WaitForSingleObject(hPerson, INFINITE);
        ::CloseHandle(hPerson);
        EXPECT_EQ(step.bAsks, person.bAsked) << "the question";
        ASSERT_TRUE(::IsWindow(pFloating->m_hWnd) && GetDocumentCount() == 2) << "the documents stay open";
        EXPECT_TRUE(pBar->IsWindowVisible());
        EXPECT_TRUE(IsAbove(pFloating->m_hWnd, pFrame->m_hWnd)) << "the toolbar went behind the main window";
        // The two windows stacked as they are, each from its own DC.
        std::vector<HWND> stacked = {pFrame->m_hWnd, pFloating->m_hWnd};
        if (IsAbove(pFrame->m_hWnd, pFloating->m_hWnd))
            std::swap(stacked[0], stacked[1]);
        RECT bounds;
        EXPECT_NE("", Picture::OfWindows(stacked, &bounds).SavePng(step.picture));
    }
    for (CDocument* pDoc : docs)
        pDoc->SetModifiedFlag(FALSE);
    TheShellApp().CloseAllDocuments(FALSE);
}

// Whether the View menu ticks the command's bar, as its update handler says.
bool Ticked(CMainFrame* pFrame, UINT nCommand)
{
    struct Probe : CCmdUI {
        int checked = -1;
        void SetCheck(int nCheck) override { checked = nCheck; }
    } probe;
    probe.m_nID = nCommand;
    pFrame->OnCmdMsg(nCommand, CN_UPDATE_COMMAND_UI, &probe, NULL);
    return probe.checked == 1;
}

// A floating bar closed with the X of its frame is gone, and View shows it
// unticked; the first press of its View key brings it back where it was,
// ticked again. Each bar of the View menu alike.
TEST_F(MainFrameTest, AFloatingBarClosedWithItsXIsUntickedAndItsKeyBringsItBack)
{
    CMainFrame* pFrame = OpenFrameInFront();
    ASSERT_TRUE(pFrame != NULL);
    const struct {
        const char* bar;
        CControlBar* pBar;
        UINT nCommand;
        WORD key;  // with Alt
        const char* picture;
    } bars[] = {
        {"Standard", pFrame->GetToolBarManager()->FindToolBarById(IDW_FILE_BAR), ID_VIEW_STANDARD, '2',
         "console_standard_bar_back_after_its_x"},
        {"Batch", pFrame->GetToolBarManager()->FindToolBarById(IDW_BATCH_BAR), ID_VIEW_BATCH, '3',
         "console_batch_bar_back_after_its_x"},
        {"Batch Controller", pFrame->GetControlBar(kBatchControllerBarID), ID_VIEW_CONTROLLER, '1',
         "console_controller_back_after_its_x"},
    };
    for (const auto& b : bars) {
        SCOPED_TRACE(b.bar);
        ASSERT_TRUE(b.pBar != NULL);
        pFrame->FloatControlBar(b.pBar, CPoint(400, 260));
        SettleWindows();
        struct DockAtEnd {
            CMainFrame* pFrame;
            CControlBar* pBar;
            ~DockAtEnd() { pFrame->DockControlBar(pBar); }
        } dockAtEnd = {pFrame, b.pBar};
        CFrameWnd* pFloating = b.pBar->GetParentFrame();
        ASSERT_TRUE(b.pBar->IsFloating() && pFloating->IsWindowVisible());
        CRect shown, back;
        pFloating->GetWindowRect(&shown);
        const POINT close = PointOfHit(pFloating->m_hWnd, HTCLOSE);
        ASSERT_NE(-1, close.x) << "the X";

        ClickAt(close);
        ASSERT_TRUE(PumpUntil([&] { return !b.pBar->IsVisible() && !::GetInputState(); })) << "the X closed it";
        AfxIdleUpdateFrames();
        EXPECT_FALSE(pFloating->IsWindowVisible());
        EXPECT_FALSE(b.pBar->IsWindowVisible());
        EXPECT_FALSE(Ticked(pFrame, b.nCommand)) << "View ticks a bar that is gone";

        PressKeys({VK_MENU, b.key});
        EXPECT_TRUE(PumpUntil([&] { return pFloating->IsWindowVisible() && !::GetInputState(); }))
            << "the first Alt+" << (char)b.key << " brings it back";
        AfxIdleUpdateFrames();
        EXPECT_TRUE(b.pBar->IsWindowVisible());
        EXPECT_TRUE(Ticked(pFrame, b.nCommand));
        pFloating->GetWindowRect(&back);
        EXPECT_EQ(shown, back) << "where it was";
        SettleWindows();
        RECT bounds;
        EXPECT_NE("", Picture::OfWindows({pFrame->m_hWnd, pFloating->m_hWnd}, &bounds).SavePng(b.picture));
    }
}

// What the keys left in the console's open menus: read inside the menu
// loop, then the menu ended.
struct TypedMenu {
    int nShown = 0;            // popups shown
    std::string highlighted;  // the label of the item highlighted in the last one
    int nTicks = 0;
    bool bDone = false;
};
TypedMenu g_typedMenu;

BOOL CALLBACK CountShownMenu(HWND hWnd, LPARAM lParam)
{
    char szClass[16] = "";
    ::GetClassNameA(hWnd, szClass, sizeof szClass);
    if (strcmp(szClass, "#32768") == 0 && ::IsWindowVisible(hWnd) && ++g_typedMenu.nShown == 1)
        *(HWND*)lParam = hWnd;
    return TRUE;
}

void CALLBACK ReadTypedMenu(HWND, UINT, UINT_PTR, DWORD)
{
    TypedMenu& m = g_typedMenu;
    if (m.bDone || (ShownPopupMenu() == NULL && ++m.nTicks < 100) || ::GetInputState())
        return;
    HWND hLast = NULL;
    m.nShown = 0;
    ::EnumThreadWindows(::GetCurrentThreadId(), CountShownMenu, (LPARAM)&hLast);
    HMENU hMenu = hLast != NULL ? (HMENU)::SendMessage(hLast, MN_GETHMENU, 0, 0) : NULL;
    for (int i = 0; hMenu != NULL && i < ::GetMenuItemCount(hMenu); ++i)
        if (::GetMenuState(hMenu, i, MF_BYPOSITION) & MF_HILITE) {
            char szText[64] = "";
            ::GetMenuStringA(hMenu, i, szText, sizeof szText, MF_BYPOSITION);
            m.highlighted = szText;
        }
    ::EndMenu();
    m.bDone = true;
}

// The File menu's letter N is shared by New and Execute Now: typed, it
// moves the highlight between the two, so each is within reach of the
// keys; it neither opens New's submenu nor runs Execute Now.
TEST_F(MainFrameTest, AMenuLetterSharedByTwoItemsMovesBetweenThem)
{
    CMainFrame* pFrame = OpenFrameInFront();
    ASSERT_TRUE(pFrame != NULL);
    const struct {
        const char* keys;
        std::vector<WORD> letters;  // after Alt+F
        int nShown;
        std::string highlighted;
    } cases[] = {
        {"Alt+F", {}, 1, "&New"},
        {"Alt+F, N", {'N'}, 1, "Execute &Now"},
        {"Alt+F, N, N", {'N', 'N'}, 1, "&New"},
    };
    for (const auto& c : cases) {
        g_typedMenu = TypedMenu();
        UINT_PTR nTimer = ::SetTimer(NULL, 0, 100, ReadTypedMenu);
        PressKeys({VK_MENU, 'F'});
        for (WORD letter : c.letters)
            PressKeys({letter});
        PumpUntil([&] { return g_typedMenu.bDone; }, 15000);
        ::KillTimer(NULL, nTimer);
        PumpUntil([&] { return !::GetInputState(); }, 2000);
        EXPECT_EQ(c.nShown, g_typedMenu.nShown) << c.keys << ": menus shown";
        EXPECT_EQ(c.highlighted, g_typedMenu.highlighted) << c.keys;
    }
}

// The minimised console shows one caption, the system's: its small caption
// bar shows what the system paints for the frame without the toolkit's
// caption, and no second title shows through beside the first.
TEST_F(MainFrameTest, TheMinimisedConsoleShowsOneCaption)
{
    CMainFrame* pFrame = OpenFrameInFront();
    ASSERT_TRUE(pFrame != NULL);
    ASSERT_TRUE(pFrame->IsCustomCaption());
    pFrame->ShowWindow(SW_MINIMIZE);
    ASSERT_TRUE(SettleUntil([&] { return pFrame->IsIconic() != FALSE; }));
    SettleWindows();
    Picture shown = Picture::AsShown(pFrame->m_hWnd);
    EXPECT_NE("", shown.SavePng("console_minimised_caption"));

    pFrame->EnableCustomCaption(FALSE);
    SettleWindows();
    pFrame->RedrawWindow(NULL, NULL, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    Picture system = Picture::AsShown(pFrame->m_hWnd);
    pFrame->EnableCustomCaption(TRUE);
    ASSERT_EQ(system.Width(), shown.Width());
    ASSERT_EQ(system.Height(), shown.Height());
    int nFirst = -1, nLast = -1;
    for (int x = 0; x < shown.Width(); ++x)
        for (int y = 0; y < shown.Height(); ++y)
            if (shown.At(x, y) != system.At(x, y)) {
                nLast = x;
                if (nFirst < 0)
                    nFirst = x;
            }
    EXPECT_EQ(-1, nFirst) << "the caption differs from the system's from x = " << nFirst << " to " << nLast
                          << " of " << shown.Width();
    pFrame->ShowWindow(SW_RESTORE);
}

// Every help request reaches the application's help with the id of what it
// is about: the Help menu's commands, and F1 over a property sheet's page,
// over a dialog, or over the frame itself.
TEST_F(MainFrameTest, HelpRequestsCarryTheIdOfWhatTheyAreAbout)
{
    CMainFrame* pFrame = TheShellApp().OpenFrame();
    ASSERT_TRUE(pFrame != NULL);
    pFrame->ShowWindow(SW_SHOW);
    CPropertySheet sheet(TEXT("Help"), pFrame);
    CPropertyPage page(IDD_AGENT_CHOOSE);
    sheet.AddPage(&page);
    ASSERT_TRUE(sheet.Create(pFrame, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE));
    CDialog dialog;
    ASSERT_TRUE(dialog.Create(IDD_CONNECT, pFrame));

    struct Request {
        const char* what;
        UINT command;
        CWnd* active;  // NULL: the frame
        DWORD_PTR helpId;
    } requests[] = {
        {"Contents && Index", ID_HELP_CONTENTS, NULL, kHelpIdBase + ID_HELP_CONTENTS},
        {"Tutorial", ID_HELP_TUTORIAL, NULL, kHelpIdBase + ID_HELP_TUTORIAL},
        {"Contact Us", ID_HELP_CONTACT, NULL, kHelpIdBase + ID_HELP_CONTACT},
        {"F1 over a sheet", ID_HELP, &sheet, kHelpIdBase + IDD_AGENT_CHOOSE},
        {"F1 over a dialog", ID_HELP, &dialog, kHelpIdBase + IDD_CONNECT},
        {"F1 over the frame", ID_HELP, NULL, kHelpIdBase + IDR_MAINFRAME},
    };
    for (const Request& request : requests) {
        CWnd* pActive = request.active != NULL ? request.active : pFrame;
        pActive->ShowWindow(SW_SHOW);
        ::SetActiveWindow(pActive->m_hWnd);
        TheShellApp().helpIds.clear();
        pFrame->SendMessage(WM_COMMAND, request.command);
        EXPECT_EQ(std::vector<DWORD_PTR>{request.helpId}, TheShellApp().helpIds) << request.what;
    }
    dialog.DestroyWindow();
    sheet.DestroyWindow();
}

// Whatever the saved layout holds, the frame opens with its bars.
// Where each bar is and what it holds, as a person sees it.
struct BarPlace {
    UINT id;
    BOOL bFloating;
    BOOL bVisible;
    CRect rect;  // screen
    int nButtons;  // toolbars; -1 other bars
    bool operator==(const BarPlace& o) const
    {
        return id == o.id && bFloating == o.bFloating && bVisible == o.bVisible && rect == o.rect &&
               nButtons == o.nButtons;
    }
};

void PrintTo(const BarPlace& b, std::ostream* os)
{
    *os << b.id << (b.bFloating ? " floating" : " docked") << (b.bVisible ? " shown" : " hidden") << " ("
        << b.rect.left << ", " << b.rect.top << ", " << b.rect.right << ", " << b.rect.bottom << ") "
        << b.nButtons << " buttons";
}

// The frame and its floating bars, painted, as one picture.
void SaveLayoutPicture(const std::vector<HWND>& windows, const char* name)
{
    for (HWND hWnd : windows)
        ::RedrawWindow(hWnd, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    SettleWindows();
    RECT bounds;
    EXPECT_NE("", Picture::OfWindows(windows, &bounds).SavePng(name));
}

std::vector<BarPlace> BarPlaces(CMainFrame* pFrame, std::vector<HWND>* pWindows)
{
    std::vector<BarPlace> places;
    pWindows->assign(1, pFrame->m_hWnd);
    for (UINT id : {kNavigatorBarID, kBatchControllerBarID, (UINT)IDW_FILE_BAR, (UINT)IDW_BATCH_BAR,
                    (UINT)IDW_SCRIPT_BAR}) {
        CControlBar* pBar = pFrame->GetControlBar(id);
        if (pBar == NULL)
            continue;
        auto* pToolBar = DYNAMIC_DOWNCAST(SECCustomToolBar, pBar);
        BarPlace place = {id, pBar->IsFloating(), pBar->IsWindowVisible(), CRect(),
                          pToolBar != NULL ? pToolBar->GetButtonCount() : -1};
        pBar->GetWindowRect(&place.rect);
        places.push_back(place);
        if (place.bFloating)
            pWindows->push_back(pBar->GetParentFrame()->m_hWnd);
    }
    return places;
}

// The layout a person leaves comes back at the next start: the Batch
// Controller dragged out to float, the Server Script toolbar docked on the
// left and the File toolbar without its first button; closing the frame
// saves them.
TEST_F(MainFrameTest, TheBarsComeBackAsTheyWereLeft)
{
    TheShellApp().SetRegistryKey(TEXT("Orvane Shell Layout Tests"));
    ::RegDeleteKeyA(AfxGetApp()->GetAppRegistryKey(), "Toolbar State-Summary");
    ::RegDeleteKeyA(AfxGetApp()->GetAppRegistryKey(), "Toolbar State-ToolBarManager");
    for (int i = 0; i < 32; i++)
        ::RegDeleteKeyA(AfxGetApp()->GetAppRegistryKey(), ("Toolbar State-Bar" + std::to_string(i)).c_str());
    const CRect kFrameRect(0, 0, 900, 640);
    CMainFrame* pFrame = TheShellApp().OpenFrame();
    ASSERT_TRUE(pFrame != NULL);
    pFrame->SetWindowPos(NULL, 0, 0, kFrameRect.Width(), kFrameRect.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
    pFrame->ShowWindow(SW_SHOWNOACTIVATE);
    pFrame->RecalcLayout();
    CControlBar* pController = pFrame->GetControlBar(kBatchControllerBarID);
    ASSERT_TRUE(pController != NULL);
    DragBar(*pController, CPoint(kFrameRect.right + 150, 300), 0, 0);
    ASSERT_TRUE(pController->IsFloating()) << "dragged out of the frame";
    SECToolBarManager* pManager = pFrame->GetToolBarManager();
    pFrame->DockControlBar(pManager->FindToolBarById(IDW_SCRIPT_BAR), AFX_IDW_DOCKBAR_LEFT);
    pManager->FindToolBarById(IDW_FILE_BAR)->RemoveButton(0);
    pFrame->RecalcLayout();
    AfxIdleUpdateFrames();
    std::vector<HWND> windows;
    const std::vector<BarPlace> left = BarPlaces(pFrame, &windows);
    SaveLayoutPicture(windows, "console_layout_left");

    pFrame->SendMessage(WM_CLOSE);
    MSG msg;
    while (::PeekMessage(&msg, NULL, WM_QUIT, WM_QUIT, PM_REMOVE))
        ;
    pFrame = TheShellApp().OpenFrame();
    ASSERT_TRUE(pFrame != NULL);
    pFrame->SetWindowPos(NULL, 0, 0, kFrameRect.Width(), kFrameRect.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
    pFrame->ShowWindow(SW_SHOWNOACTIVATE);
    pFrame->RecalcLayout();
    AfxIdleUpdateFrames();
    SettleWindows();  // a floating frame shows once its owner's showing is handled
    const std::vector<BarPlace> restored = BarPlaces(pFrame, &windows);
    SaveLayoutPicture(windows, "console_layout_restored");
    EXPECT_EQ(left, restored);
}

// The next start shows the frame where and as large as it was when it
// closed, maximised again when it was.
TEST_F(MainFrameTest, TheFrameComesBackWhereItWasLeft)
{
    TheShellApp().SetRegistryKey(TEXT("Orvane Shell Placement Tests"));
    const struct {
        const char* what;
        CRect rect;
        bool bMaximised;
    } cases[] = {
        {"moved and sized", CRect(40, 30, 840, 630), false},
        {"maximised", CRect(60, 50, 760, 550), true},
        {"restored again", CRect(20, 10, 720, 510), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CMainFrame* pFrame = TheShellApp().OpenFrame();
        ASSERT_TRUE(pFrame != NULL);
        pFrame->ShowAsLeft(SW_SHOWNORMAL);
        pFrame->ShowWindow(SW_SHOWNORMAL);
        pFrame->MoveWindow(c.rect);
        if (c.bMaximised)
            pFrame->ShowWindow(SW_SHOWMAXIMIZED);
        pFrame->SendMessage(WM_CLOSE);
        MSG msg;
        while (::PeekMessage(&msg, NULL, WM_QUIT, WM_QUIT, PM_REMOVE))
            ;
        pFrame = TheShellApp().OpenFrame();
        ASSERT_TRUE(pFrame != NULL);
        pFrame->ShowAsLeft(SW_SHOWNORMAL);
        WINDOWPLACEMENT placement = {sizeof(placement)};
        ASSERT_TRUE(::GetWindowPlacement(pFrame->m_hWnd, &placement));
        EXPECT_EQ(c.rect, CRect(placement.rcNormalPosition));
        EXPECT_EQ(c.bMaximised, pFrame->IsZoomed() != FALSE);
        TheShellApp().CloseFrame();
    }
}

// A place saved on a larger screen, or reaching past this one's corner,
// comes back within the work area, as large as fits.
TEST_F(MainFrameTest, ASavedPlaceComesBackWithinTheWorkArea)
{
    TheShellApp().SetRegistryKey(TEXT("Orvane Shell Placement Tests"));
    CRect work;
    ASSERT_TRUE(::SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0));
    const struct {
        const char* what;
        CRect saved;
        CSize shown;
    } cases[] = {
        {"larger than the work area", CRect(100, 80, work.right + 1300, work.bottom + 600), work.Size()},
        {"past its corner", CRect(work.right - 300, work.bottom - 200, work.right + 500, work.bottom + 400),
         CSize(800, 600)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WINDOWPLACEMENT saved = {sizeof(saved)};
        saved.showCmd = SW_SHOWNORMAL;
        saved.rcNormalPosition = c.saved;
        AfxGetApp()->WriteProfileBinary(TEXT("Main Frame"), TEXT("WindowPlacement"), (LPBYTE)&saved, sizeof(saved));
        CMainFrame* pFrame = TheShellApp().OpenFrame();
        ASSERT_TRUE(pFrame != NULL);
        pFrame->ShowAsLeft(SW_SHOWNORMAL);
        CRect shown;
        pFrame->GetWindowRect(&shown);
        EXPECT_EQ(c.shown.cx, shown.Width());
        EXPECT_EQ(c.shown.cy, shown.Height());
        CRect within;
        EXPECT_TRUE(within.IntersectRect(&shown, &work) && within == shown)
            << shown.left << ", " << shown.top << ", " << shown.right << ", " << shown.bottom;
        TheShellApp().CloseFrame();
    }
}

TEST_F(MainFrameTest, DamagedToolbarStateStillOpensTheFrame)
{
    TheShellApp().SetRegistryKey(TEXT("Orvane Shell Tests"));
    struct Damage {
        const char* what;
        std::vector<std::pair<std::string, std::pair<std::string, std::string>>> entries;
    } damages[] = {
        {"bars counted but not saved", {{"Toolbar State-Summary", {"Bars", "9"}}}},
        {"a bar on a dock bar that does not exist",
         {{"Toolbar State-Summary", {"Bars", "1"}},
          {"Toolbar State-Bar0", {"BarID", "101"}},
          {"Toolbar State-Bar0", {"Docking", "1"}},
          {"Toolbar State-Bar0", {"MRUDockID", "12345"}},
          {"Toolbar State-Bar0", {"Bars", "70000"}}}},
        {"nonsense numbers",
         {{"Toolbar State-Summary", {"Bars", "-4"}},
          {"Toolbar State-Bar0", {"BarID", "zz"}},
          {"Toolbar State-Bar0", {"PctWidth", "not a number"}},
          {"Toolbar State-ToolBarManager", {"CoolLook", "x"}}}},
    };
    for (const Damage& damage : damages) {
        for (const char* section : {"Toolbar State-Summary", "Toolbar State-Bar0", "Toolbar State-ToolBarManager"})
            ::RegDeleteKeyA(AfxGetApp()->GetAppRegistryKey(), section);
        for (const auto& entry : damage.entries)
            AfxGetApp()->WriteProfileString(entry.first.c_str(), entry.second.first.c_str(),
                                            entry.second.second.c_str());
        CMainFrame* pFrame = TheShellApp().OpenFrame();
        ASSERT_TRUE(pFrame != NULL) << damage.what;
        EXPECT_TRUE(pFrame->GetControlBar(kNavigatorBarID) != NULL) << damage.what;
        EXPECT_TRUE(pFrame->GetControlBar(kBatchControllerBarID) != NULL) << damage.what;
        EXPECT_TRUE(pFrame->GetToolBarManager()->FindToolBarById(IDW_FILE_BAR) != NULL) << damage.what;
        TheShellApp().CloseFrame();
    }
}
}  // namespace

namespace
{
// The splash shows its picture with the product's name over it and goes
// by itself after its display time.
TEST(SplashWnd, ShowsThePictureAndClosesItself)
{
    SplashWnd* pSplash = new SplashWnd;
    ASSERT_TRUE(pSplash->Create());
    HWND hSplash = pSplash->m_hWnd;
    CRect rect;
    ::GetClientRect(hSplash, &rect);
    EXPECT_EQ(pSplash->GetPicture().GetWidth(), rect.Width());
    EXPECT_EQ(pSplash->GetPicture().GetHeight(), rect.Height());
    ::UpdateWindow(hSplash);
    Picture picture = Picture::OfWindow(hSplash);
    picture.SavePng("console_splash");
    // The name is drawn in white in the upper part of the dark picture.
    int white = 0;
    for (int y = 3; y < picture.Height() / 3; ++y)
        for (int x = 0; x < picture.Width(); ++x)
            white += picture.At(x, y) == RGB(255, 255, 255) && x > 2 && x < picture.Width() - 3;
    EXPECT_GT(white, 20) << "the product's name";
    MSG msg;
    for (DWORD start = GetTickCount(); ::IsWindow(hSplash) && GetTickCount() - start < 2 * SplashWnd::kDisplayTime;)
        if (::PeekMessage(&msg, NULL, 0, 0, PM_REMOVE))
            ::DispatchMessage(&msg);
        else
            Sleep(10);
    EXPECT_FALSE(::IsWindow(hSplash));
}
}  // namespace
