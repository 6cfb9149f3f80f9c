// The message box a test's thread shows (from a timer, as the box runs its
// own loop): its window, and the texts it says.
#pragma once

#include <windows.h>

#include <string.h>

#include <string>

struct MessageBoxSearch {
    HWND besides;
    const char* notTitled;
    HWND found;
};

inline BOOL CALLBACK FindMessageBox(HWND hWnd, LPARAM lParam)
{
    MessageBoxSearch* search = (MessageBoxSearch*)lParam;
    char className[16] = "", title[64] = "";
    ::GetClassNameA(hWnd, className, sizeof className);
    ::GetWindowTextA(hWnd, title, sizeof title);
    if (hWnd == search->besides || !::IsWindowVisible(hWnd) || strcmp(className, "#32770") != 0 ||
        (search->notTitled != NULL && strstr(title, search->notTitled) != NULL))
        return TRUE;
    search->found = hWnd;
    return FALSE;
}

// The first visible dialog-class window of the thread (this one when not
// given) that is not `besides` and whose title does not hold `notTitled`
// (when given): the box, or NULL.
inline HWND ShownMessageBox(HWND besides, const char* notTitled = NULL, DWORD thread = ::GetCurrentThreadId())
{
    MessageBoxSearch search = {besides, notTitled, NULL};
    ::EnumThreadWindows(thread, FindMessageBox, (LPARAM)&search);
    return search.found;
}

template <class Take>
BOOL CALLBACK TakeBoxText(HWND hWnd, LPARAM lParam)
{
    char className[16] = "", text[512] = "";
    ::GetClassNameA(hWnd, className, sizeof className);
    if (_stricmp(className, "Static") == 0 && ::GetWindowTextA(hWnd, text, sizeof text) > 0)
        (*(Take*)lParam)(std::string(text));
    return TRUE;
}

// Calls `take` (a function of a std::string) with the text of each of the
// box's static controls that has one, in order: its message.
template <class Take>
void ForEachBoxText(HWND box, Take take)
{
    ::EnumChildWindows(box, TakeBoxText<Take>, (LPARAM)&take);
}
