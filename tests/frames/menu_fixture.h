// Popup menus in GUI tests: a guard that ends a menu which never sees its
// keys, so that a test cannot hang in a menu loop.
#pragma once

#include <framework/framework.h>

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
