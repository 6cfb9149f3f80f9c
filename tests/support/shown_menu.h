// What a popup menu showed while it was tracked: a test opens the menu (a
// right click, a key) with a thread timer running that reads the shown
// menu, pictures it and ends it. Menu loops are modal: the timer fires
// inside them.
#pragma once

#include <framework/framework.h>

#include "frame_fixture.h"
#include "picture.h"
#include "popup_menu.h"

#include <functional>
#include <string>
#include <vector>

struct ShownMenu
{
    // The items as the owner's update handlers left them, a greyed one
    // followed by " (greyed)"; a separator is "".
    std::vector<std::string> items;
    RECT rect = {};       // the popup on the screen
    Picture picture;      // hFrame with the popup over it
    Picture popup;        // the popup alone
    std::vector<RECT> itemRects;    // each item in the popup's picture
    std::vector<bool> ownerDrawn;   // each item's, as shown
    HWND hFrame = NULL;
    int nTicks = 0;
    bool bDone = false;   // the menu was read and ended, or never came
};

inline ShownMenu g_shownMenu;

inline void CALLBACK TakeShownMenu(HWND, UINT, UINT_PTR, DWORD)
{
    if (g_shownMenu.bDone)
        return;
    HWND hPopup = ShownPopupMenu();
    if (hPopup == NULL && ++g_shownMenu.nTicks < 100)
        return;
    if (hPopup != NULL)
    {
        HMENU hMenu = (HMENU)::SendMessage(hPopup, MN_GETHMENU, 0, 0);
        for (int i = 0; i < ::GetMenuItemCount(hMenu); ++i)
        {
            char szText[64] = "";
            ::GetMenuStringA(hMenu, i, szText, sizeof szText, MF_BYPOSITION);
            bool bGreyed = szText[0] != 0 && (::GetMenuState(hMenu, i, MF_BYPOSITION) & MF_GRAYED);
            g_shownMenu.items.push_back(std::string(szText) + (bGreyed ? " (greyed)" : ""));
            MENUITEMINFOA mii = {};
            mii.cbSize = sizeof mii;
            mii.fMask = MIIM_FTYPE;
            ::GetMenuItemInfoA(hMenu, i, TRUE, &mii);
            g_shownMenu.ownerDrawn.push_back((mii.fType & MFT_OWNERDRAW) != 0);
        }
        ::GetWindowRect(hPopup, &g_shownMenu.rect);
        for (int i = 0; i < ::GetMenuItemCount(hMenu); ++i)
        {
            RECT item = {};
            ::GetMenuItemRect(NULL, hMenu, i, &item);
            ::OffsetRect(&item, -g_shownMenu.rect.left, -g_shownMenu.rect.top);
            g_shownMenu.itemRects.push_back(item);
        }
        ::RedrawWindow(hPopup, NULL, NULL, RDW_UPDATENOW);
        RECT bounds;
        g_shownMenu.picture = Picture::OfWindows({ g_shownMenu.hFrame, hPopup }, &bounds);
        g_shownMenu.popup = Picture::OfWindow(hPopup);
    }
    // Also a menu mode that shows no popup ends.
    ::EndMenu();
    g_shownMenu.bDone = true;
}

// Runs open() and handles the thread's messages as its loop does until a
// popup menu has shown and ended (10 s at most); what it showed, with a
// picture of hFrame under it.
inline const ShownMenu& MenuShownBy(HWND hFrame, const std::function<void()>& open)
{
    g_shownMenu = ShownMenu();
    g_shownMenu.hFrame = hFrame;
    UINT_PTR nTimer = ::SetTimer(NULL, 0, 100, TakeShownMenu);
    open();
    PumpUntil([] { return g_shownMenu.bDone; }, 15000);
    ::KillTimer(NULL, nTimer);
    return g_shownMenu;
}
