// The popup menu a test's thread shows while a menu is tracked (from a timer
// or the owner's WM_ENTERIDLE): its window, or NULL.
#pragma once

#include <windows.h>

#include <string.h>

inline BOOL CALLBACK FindShownPopupMenu(HWND hWnd, LPARAM lParam)
{
    char szClass[16] = "";
    ::GetClassNameA(hWnd, szClass, sizeof szClass);
    if (strcmp(szClass, "#32768") != 0 || !::IsWindowVisible(hWnd))
        return TRUE;
    *(HWND*)lParam = hWnd;
    return FALSE;
}

inline HWND ShownPopupMenu()
{
    HWND hFound = NULL;
    ::EnumThreadWindows(::GetCurrentThreadId(), FindShownPopupMenu, (LPARAM)&hFound);
    return hFound;
}
