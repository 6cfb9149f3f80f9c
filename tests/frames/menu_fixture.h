// Popup menus in GUI tests: a guard that ends a menu which never sees its
// keys, so that a test cannot hang in a menu loop; Alt+key as the keyboard
// gives it, and the application's message loop.
#pragma once

#include <framework/framework.h>
#include <gtest/gtest.h>

#include <cctype>

#include "recorder.h"

// Closes a popup menu that is still open after 10 s.
class MenuTimeout
{
public:
    MenuTimeout() : m_nTimer(::SetTimer(NULL, 0, 10000, EndMenuNow)) {}
    ~MenuTimeout() { ::KillTimer(NULL, m_nTimer); }
    MenuTimeout(const MenuTimeout&) = delete;
    MenuTimeout& operator=(const MenuTimeout&) = delete;

private:
    static void CALLBACK EndMenuNow(HWND, UINT, UINT_PTR, DWORD) { ::EndMenu(); }
    UINT_PTR m_nTimer;
};

// Handles this thread's messages as the application's loop does
// (PreTranslateMessage first) until none is left.
inline void PumpAsApplication()
{
    MSG msg;
    while (::PeekMessage(&msg, NULL, 0, 0, PM_REMOVE))
    {
        if (AfxGetThread()->PreTranslateMessage(&msg))
            continue;
        ::TranslateMessage(&msg);
        ::DispatchMessage(&msg);
    }
}

// Alt+key as the keyboard gives it: WM_SYSKEYDOWN of the key's virtual
// key with Alt held, which TranslateMessage turns into WM_SYSCHAR.
inline void PressAlt(CWnd* pWnd, char chKey)
{
    SetModifierKeys(false, false, true);
    pWnd->PostMessage(WM_SYSKEYDOWN, (WPARAM)toupper(chKey), 0x20000001);
    MSG msg;
    ASSERT_TRUE(::PeekMessage(&msg, pWnd->m_hWnd, WM_SYSKEYDOWN, WM_SYSKEYDOWN, PM_REMOVE));
    ::TranslateMessage(&msg);
    SetModifierKeys(false, false, false);
    ::DispatchMessage(&msg);
}
