// What a mouse resting on a toolbar shows: the button's prompt (the first
// part of its string) in the frame's status bar while it rests there, the
// idle prompt once it leaves, and the second part of the string as the
// button's tip. The moves come through the thread's message loop, as a
// person's do. A mouse at rest ticks no timer of the bar. Pictures: frames_toolbar_prompt.png (the frame with the prompt in
// its status bar) and frames_toolbar_tip.png (the frame with the tip shown).
#include "picture.h"
#include "toolbar_fixture.h"
#include "require.h"

#include <functional>
#include <string>
#include <vector>

namespace
{
const UINT kStatusPaneIDs[] = { 0 };

struct TipSearch
{
    bool bShownOnly;
    HWND hFound;
};

BOOL CALLBACK FindTip(HWND hWnd, LPARAM lParam)
{
    TipSearch* pSearch = (TipSearch*)lParam;
    TCHAR name[64] = {};
    ::GetClassName(hWnd, name, _countof(name));
    if (lstrcmpi(name, TOOLTIPS_CLASS) == 0 && (!pSearch->bShownOnly || ::IsWindowVisible(hWnd)))
    {
        pSearch->hFound = hWnd;
        return FALSE;
    }
    return TRUE;
}

// The tip window of this thread (that it shows now, with bShownOnly), or NULL.
HWND ThreadTip(bool bShownOnly)
{
    TipSearch search = { bShownOnly, NULL };
    ::EnumThreadWindows(::GetCurrentThreadId(), FindTip, (LPARAM)&search);
    return search.hFound;
}

HWND ShownTip()
{
    return ThreadTip(true);
}

CString TextOf(HWND hWnd)
{
    TCHAR text[256] = {};
    ::GetWindowText(hWnd, text, _countof(text));
    return text;
}

// A frame with a status bar and a user toolbar of red, green, a separator,
// blue and magenta, on top of every window, so that the cursor's window is
// the toolbar where the tests put it.
struct PromptHost : ToolBarHost
{
    SECStatusBar status;
    SECCustomToolBar* pBar = NULL;

    PromptHost()
    {
        REQUIRE_TRUE(status.Create(pFrame));
        EXPECT_TRUE(status.SetIndicators(kStatusPaneIDs, 1));
        pBar = UserBar({ ID_RED, ID_GREEN, 0, ID_BLUE, ID_MAGENTA });
        ::SetWindowPos(pFrame->m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        pFrame->SetForegroundWindow();
        ::SetActiveWindow(pFrame->m_hWnd);
        pFrame->SetMessageText(AFX_IDS_IDLEMESSAGE);
        SettleWindows();
    }
    CPoint rest;  // where the mouse rests, on the screen

    // The cursor moves to this point of the bar, and the bar hears of it.
    void RestOn(CPoint point)
    {
        rest = point;
        pBar->ClientToScreen(&rest);
        ::SetCursorPos(rest.x, rest.y);
        pBar->PostMessage(WM_MOUSEMOVE, 0, MAKELPARAM(point.x, point.y));
    }
    void RestOnButton(int nIndex) { RestOn(pBar->GetButton(nIndex)->GetRect().CenterPoint()); }
    // The cursor leaves the frame.
    void Leave()
    {
        CRect frame;
        pFrame->GetWindowRect(&frame);
        rest = CPoint(frame.right + 40, frame.bottom + 40);
        ::SetCursorPos(rest.x, rest.y);
    }
    // Handles messages until done() holds while the mouse rests. Wine turns
    // each SetCursorPos into mouse moves of its own, and under load those of
    // an earlier rest, even an earlier test's, arrive after this one began
    // and take the cursor back there: the bar would follow a mouse that is
    // no longer there, and the tip would look for it elsewhere. A resting
    // mouse makes no such move: it is dropped, and the cursor kept at rest.
    bool RestUntil(const std::function<bool()>& done, DWORD timeoutMs = 5000)
    {
        return PumpUntil([&] { HoldTheRest(); return done(); }, timeoutMs);
    }
    void HoldTheRest() const
    {
        MSG msg;
        while (::PeekMessage(&msg, NULL, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_NOREMOVE))
        {
            CPoint point((short)LOWORD(msg.lParam), (short)HIWORD(msg.lParam));
            ::ClientToScreen(msg.hwnd, &point);
            if (point == rest)
                break;
            ::PeekMessage(&msg, NULL, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE);
        }
        CPoint cursor;
        if (::GetCursorPos(&cursor) && cursor != rest)
            ::SetCursorPos(rest.x, rest.y);
    }
    CString Prompt() const { return status.GetPaneText(0); }
};

// The status bar follows the mouse over the bar and back off it.
TEST(ToolBarPromptTest, TheStatusBarShowsThePromptOfTheButtonUnderTheMouse)
{
    PromptHost host;
    struct Step
    {
        const char* name;
        int nButton;  // -1: the cursor leaves the frame
        const TCHAR* prompt;
    } steps[] = {
        { "on red", 0, TEXT("Paints the selected steps red") },
        { "on green", 1, TEXT("Paints the selected steps green") },
        { "on the separator", 2, TEXT("Ready") },
        { "on blue", 3, TEXT("Paints the selected steps blue") },
        { "on magenta, a string without a tip", 4, TEXT("Paints the selected steps magenta") },
        { "off the frame", -1, TEXT("Ready") },
        { "back on red", 0, TEXT("Paints the selected steps red") },
    };
    for (const Step& step : steps)
    {
        if (step.nButton < 0)
            host.Leave();
        else
            host.RestOnButton(step.nButton);
        bool bShown = host.RestUntil([&] { return host.Prompt() == step.prompt; });
        EXPECT_TRUE(bShown) << step.name << ": the status bar shows \"" << (LPCTSTR)host.Prompt() << "\"";
        if (step.nButton == 1)
            Picture::OfWindow(host.pFrame->m_hWnd).SavePng("frames_toolbar_prompt");
    }

    // A click ends with the idle prompt; resting on, the mouse brings the
    // button's prompt back.
    CPoint red = host.pBar->GetButton(0)->GetRect().CenterPoint();
    host.pBar->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(red.x, red.y));
    host.pBar->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(red.x, red.y));
    EXPECT_STREQ(TEXT("Ready"), host.Prompt());
    host.RestOnButton(0);
    EXPECT_TRUE(host.RestUntil([&] { return host.Prompt() == TEXT("Paints the selected steps red"); }));

    // Without the fly-by option the status bar stays as it is.
    host.manager->EnableFlyBy(FALSE);
    host.RestOnButton(1);
    host.RestUntil([] { return false; }, 1000);
    EXPECT_STREQ(TEXT("Paints the selected steps red"), host.Prompt());
}

// The timer messages this thread's windows get while the mouse rests for
// `ms`; every message is handled as the application's loop does.
int TimerTicksAtRest(PromptHost& host, DWORD ms)
{
    int nTicks = 0;
    for (DWORD start = ::GetTickCount(); ::GetTickCount() - start < ms;)
    {
        host.HoldTheRest();
        MSG msg;
        if (!::PeekMessage(&msg, NULL, 0, 0, PM_REMOVE))
        {
            ::MsgWaitForMultipleObjects(0, NULL, FALSE, 20, QS_ALLINPUT);
            continue;
        }
        nTicks += msg.message == WM_TIMER;
        if (!AfxGetThread()->PreTranslateMessage(&msg))
        {
            ::TranslateMessage(&msg);
            ::DispatchMessage(&msg);
        }
    }
    return nTicks;
}

// A mouse at rest on a button costs nothing, the bar docked or floating:
// once the button's tip has shown and gone by itself, no timer ticks while
// the button shows hot with its prompt; the highlight and the prompt still
// go once the mouse leaves.
TEST(ToolBarPromptTest, AMouseAtRestOnAButtonTicksNoTimerAndItsHighlightGoesWhenItLeaves)
{
    const struct
    {
        const char* where;
        bool bFloating;
    } cases[] = {
        { "docked", false },
        { "floating", true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.where);
        PromptHost host;
        host.manager->EnableCoolLook(TRUE);
        if (c.bFloating)
        {
            CRect frame;
            host.pFrame->GetWindowRect(&frame);
            host.pFrame->FloatControlBar(host.pBar, CPoint(frame.left + 40, frame.top + 90));
            SettleWindows();
        }
        // The prompt shows in the frame's status bar while the bar is docked.
        auto state = [&] {
            return std::string(host.pBar->GetHotIndex() == 1 ? "green hot" : "none hot") +
                   (c.bFloating ? std::string() : ", " + std::string((LPCTSTR)host.Prompt()));
        };
        std::vector<std::string> seen;
        host.RestOnButton(1);
        // The thread's tip goes by itself half a second after it shows.
        HWND hTip = ThreadTip(false);
        ASSERT_TRUE(hTip != NULL);
        ::SendMessage(hTip, TTM_SETDELAYTIME, TTDT_AUTOPOP, 500);
        const std::string resting = c.bFloating ? "green hot" : "green hot, Paints the selected steps green";
        const std::string left = c.bFloating ? "none hot" : "none hot, Ready";
        host.RestUntil([&] { return state() == resting; });
        seen.push_back("resting: " + state());
        const bool bShown = host.RestUntil([] { return ShownTip() != NULL; });
        const bool bGone = bShown && host.RestUntil([] { return ShownTip() == NULL; });
        seen.push_back(std::string("the tip: ") + (bShown ? "shown" : "never shown") + (bGone ? ", gone" : ""));
        seen.push_back("timer ticks in a second at rest: " + std::to_string(TimerTicksAtRest(host, 1000)));
        seen.push_back("still: " + state());
        host.Leave();
        host.RestUntil([&] { return state() == left; });
        seen.push_back("left: " + state());
        const std::vector<std::string> expected = {
            "resting: " + resting,
            "the tip: shown, gone",
            "timer ticks in a second at rest: 0",
            "still: " + resting,
            "left: " + left,
        };
        EXPECT_EQ(expected, seen);
    }
}

// The tip of the button under the resting mouse is its string's second part.
TEST(ToolBarPromptTest, AButtonsTipIsTheSecondPartOfItsString)
{
    PromptHost host;
    struct Case
    {
        int nButton;
        const TCHAR* tip;
    } cases[] = {
        { 0, TEXT("Red") },
        { 3, TEXT("Blue") },
        { 1, TEXT("Green") },
    };
    for (const Case& c : cases)
    {
        host.RestOnButton(c.nButton);
        HWND hTip = NULL;
        bool bShown = host.RestUntil([&] {
            hTip = ShownTip();
            return hTip != NULL && TextOf(hTip) == c.tip;
        });
        EXPECT_TRUE(bShown) << "button " << c.nButton << ": the tip shows \""
                            << (hTip != NULL ? (LPCTSTR)TextOf(hTip) : "(no tip)") << "\"";
        if (c.nButton == 1 && hTip != NULL)
        {
            RECT bounds;
            Picture::OfWindows({ host.pFrame->m_hWnd, hTip }, &bounds).SavePng("frames_toolbar_tip");
        }
    }
}
}  // namespace
