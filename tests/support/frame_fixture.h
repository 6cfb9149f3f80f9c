// Frames and solid bars for the GUI tests: a frame with a known client size,
// bars of one size and colour, and waits for the display to settle.
#pragma once

#include <framework/framework.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "wait_bound.h"
#include "require.h"

const int kClientWidth = 400;
const int kClientHeight = 300;
const CSize kTopBarSize(120, 28);
const CSize kLeftBarSize(50, 90);
const COLORREF kTopFill = RGB(0, 128, 255);
const COLORREF kLeftFill = RGB(0, 160, 64);
const UINT kTopBarID = 0xE810;
const UINT kSecondTopBarID = 0xE811;
const UINT kLeftBarID = 0xE812;

// A bar of a fixed size painted in one colour.
class SolidBar : public CControlBar
{
public:
    SolidBar(CSize size, COLORREF fill) : m_size(size), m_fill(fill) {}
    BOOL Create(CWnd* pParent, LPCTSTR lpszTitle, DWORD dwStyle, UINT nID)
    {
        return CWnd::Create(NULL, lpszTitle, WS_CHILD | WS_VISIBLE | dwStyle, CRect(0, 0, 0, 0), pParent, nID);
    }
    CSize CalcFixedLayout(BOOL, BOOL) override { return m_size; }
    void DoPaint(CDC* pDC) override
    {
        CRect rect;
        GetClientRect(&rect);
        pDC->FillSolidRect(&rect, m_fill);
    }

private:
    CSize m_size;
    COLORREF m_fill;
};

// An attempt to make a window, for the failure that says why none was made:
// from its start to its end it records the windows made on this thread.
class WindowAttempt
{
public:
    WindowAttempt();
    ~WindowAttempt();
    // The system's `error`, the windows made meanwhile (a frame destroyed in
    // its creation had its own window made) and the desktop's window with
    // its program.
    std::string WhyNotMade(DWORD error) const;

private:
    static LRESULT CALLBACK Record(int nCode, WPARAM wParam, LPARAM lParam);
    HHOOK m_hHook;
    WindowAttempt* m_pOuter;
    std::vector<std::string> m_made;
};

// Makes the window of pNew, a new frame, by `create` (its Create or
// LoadFrame) and only then sets `frame`: a frame whose window is not made
// deletes itself, so a TearDown after the failed SetUp finds no frame
// instead of a deleted one. The failure says why the window was not made.
template <class TKept, class TFrame, class TCreate>
::testing::AssertionResult MakeFrameWindow(TKept*& frame, TFrame* pNew, TCreate create)
{
    WindowAttempt attempt;
    if (!create(pNew))
        return ::testing::AssertionFailure() << attempt.WhyNotMade(::GetLastError());
    frame = pNew;
    return ::testing::AssertionSuccess();
}

// A frame with a given client size at a fixed place; deletes itself with its window.
template <class TFrame = CFrameWnd>
TFrame* MakeFrame()
{
    TFrame* pFrame = NULL;
    const ::testing::AssertionResult made = MakeFrameWindow(pFrame, new TFrame, [](TFrame* pNew) {
        return pNew->Create(NULL, TEXT("Frame test"), WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(20, 20, 100, 100));
    });
    REQUIRE_TRUE(made);
    CRect rect(0, 0, kClientWidth, kClientHeight);
    pFrame->CalcWindowRect(&rect);
    pFrame->SetWindowPos(NULL, 0, 0, rect.Width(), rect.Height(), SWP_NOMOVE | SWP_NOZORDER);
    return pFrame;
}

// Creates the bar in pFrame, allowed on dwSides, and docks it there.
inline void CreateDocked(CFrameWnd* pFrame, SolidBar& bar, LPCTSTR lpszTitle, DWORD dwStyle, UINT nID, DWORD dwSides)
{
    ASSERT_TRUE(bar.Create(pFrame, lpszTitle, dwStyle, nID));
    bar.EnableDocking(dwSides);
    pFrame->DockControlBar(&bar);
}

// Handles this thread's messages until none has come for 200 ms (2 s at the
// most). Under load a new window's last paints, and the display's late events
// that repaint it, come after it is shown; a picture of the screen taken
// before they are done can be painted over by them.
inline void SettleWindows()
{
    DWORD start = ::GetTickCount();
    while (::GetTickCount() - start < 2000)
    {
        MSG msg;
        bool bHandled = false;
        while (::PeekMessage(&msg, NULL, 0, 0, PM_REMOVE))
        {
            ::TranslateMessage(&msg);
            ::DispatchMessage(&msg);
            bHandled = true;
        }
        if (!bHandled && ::MsgWaitForMultipleObjects(0, NULL, FALSE, 200, QS_ALLINPUT) == WAIT_TIMEOUT)
            return;
    }
}

// Handles this thread's messages until done() holds, for at most
// WaitBound(timeoutMs); answers whether it held. Activation and the display's
// events come late under load, so a test waits for the state it needs
// instead of a fixed time.
inline bool SettleUntil(const std::function<bool()>& done, DWORD timeoutMs = 5000)
{
    timeoutMs = WaitBound(timeoutMs);
    DWORD start = ::GetTickCount();
    for (;;)
    {
        MSG msg;
        while (::PeekMessage(&msg, NULL, 0, 0, PM_REMOVE))
        {
            ::TranslateMessage(&msg);
            ::DispatchMessage(&msg);
        }
        if (done())
            return true;
        if (::GetTickCount() - start >= timeoutMs)
            return false;
        ::MsgWaitForMultipleObjects(0, NULL, FALSE, 20, QS_ALLINPUT);
    }
}

// Handles this thread's messages as the application's loop does (each one
// offered to PreTranslateMessage first) until done() holds, for at most
// WaitBound(timeoutMs); answers whether it held.
inline bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 5000)
{
    timeoutMs = WaitBound(timeoutMs);
    DWORD start = ::GetTickCount();
    while (!done())
    {
        if (::GetTickCount() - start > timeoutMs)
            return false;
        MSG msg;
        if (!::PeekMessage(&msg, NULL, 0, 0, PM_REMOVE))
        {
            ::MsgWaitForMultipleObjects(0, NULL, FALSE, 20, QS_ALLINPUT);
            continue;
        }
        if (!AfxGetThread()->PreTranslateMessage(&msg))
        {
            ::TranslateMessage(&msg);
            ::DispatchMessage(&msg);
        }
    }
    return true;
}

// Whether hUpper stands above hLower in the z-order.
inline bool IsAbove(HWND hUpper, HWND hLower)
{
    for (HWND hWnd = ::GetWindow(hUpper, GW_HWNDNEXT); hWnd != NULL; hWnd = ::GetWindow(hWnd, GW_HWNDNEXT))
    {
        if (hWnd == hLower)
            return true;
    }
    return false;
}

inline CRect RectInFrame(CWnd* pWnd, CWnd* pFrame)
{
    CRect rect;
    pWnd->GetWindowRect(&rect);
    pFrame->ScreenToClient(&rect);
    return rect;
}
