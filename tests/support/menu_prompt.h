// What the status bar prompted while a menu was open: a test opens a menu
// with keys queued behind the opening that highlight an item, while a
// thread timer reads the prompt until it is the one expected (or 10 s have
// passed), pictures the frame with the menu over it and ends the menu.
// Menu loops are modal: the timer fires inside them.
#pragma once

#include <framework/framework.h>

#include "frame_fixture.h"
#include "picture.h"
#include "popup_menu.h"

#include <functional>

struct MenuPrompt
{
    HWND hFrame = NULL;
    std::function<CString()> read;  // the prompt the status bar shows
    CString expected;
    CString shown;                  // what it showed last while the menu was open
    Picture picture;                // hFrame with the menu over it
    int nTicks = 0;
    bool bDone = false;             // the menu was read and ended, or never came
};

inline MenuPrompt g_menuPrompt;

inline void CALLBACK ReadMenuPrompt(HWND, UINT, UINT_PTR, DWORD)
{
    MenuPrompt& m = g_menuPrompt;
    HWND hPopup = ShownPopupMenu();
    if (m.bDone || (hPopup == NULL && ++m.nTicks < 100))
        return;
    m.shown = m.read();
    if (hPopup != NULL && m.shown != m.expected && ++m.nTicks < 100)
        return;
    RECT bounds;
    if (hPopup != NULL)
        m.picture = Picture::OfWindows({m.hFrame, hPopup}, &bounds);
    ::EndMenu();
    m.bDone = true;
}

// Runs open(), which opens a menu and queues the keys that highlight an
// item, and handles the thread's messages until the menu has shown and
// ended (15 s at most); what the prompt was.
inline const MenuPrompt& PromptShownBy(HWND hFrame, const std::function<CString()>& read, const CString& expected,
                                       const std::function<void()>& open)
{
    g_menuPrompt = MenuPrompt();
    g_menuPrompt.hFrame = hFrame;
    g_menuPrompt.read = read;
    g_menuPrompt.expected = expected;
    UINT_PTR nTimer = ::SetTimer(NULL, 0, 100, ReadMenuPrompt);
    open();
    PumpUntil([] { return g_menuPrompt.bDone; }, 15000);
    ::KillTimer(NULL, nTimer);
    return g_menuPrompt;
}
