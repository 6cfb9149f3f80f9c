// What the editors show in the main frame's status bar: the source editor's
// caret position and the batch diagram's zoom share one pane, and the
// prompts of the context menus go to its first pane. The main
// frame implements ConsoleStatusPanes and announces itself with
// SetConsoleStatusPanes while its status bar lives; without one the calls
// go nowhere. The pane belongs to the window in front: an editor shows its
// text only while its view is the front view (IsFrontView) and empties the
// pane when the view is deactivated, so that a window without a caret or a
// zoom never shows another window's. GUI thread only.
#pragma once

#include <framework/framework.h>

class ConsoleStatusPanes
{
public:
    virtual ~ConsoleStatusPanes() {}
    // "Line <line>, Column <column>" (both 1-based), or an empty pane when
    // bShow is FALSE.
    virtual void SetCaretPosText(int nColumn, int nLine, BOOL bShow) = 0;
    // "Zoom <percent>%", or an empty pane when bShow is FALSE.
    virtual void SetZoomText(int nPercent, BOOL bShow) = 0;
};

void SetConsoleStatusPanes(ConsoleStatusPanes* panes);
// The announced panes, or NULL.
ConsoleStatusPanes* GetConsoleStatusPanes();

// Whether pView is the view the user works in: the active view of the main
// window's active frame (its active MDI child, or the main window itself).
BOOL IsFrontView(CView* pView);

// The prompt of a context menu's highlighted item. Such a menu is owned by
// the view or bar it belongs to, so its WM_MENUSELECT reaches that window
// and not the main frame, which prompts for its own menus' items; the owner
// passes the message's parameters on with this, and the main frame prompts
// for the item, and shows its idle text again once the menu closes. A
// prompt given replaces the item's own (the item keeps its help).
LRESULT RouteMenuSelect(WPARAM wParam, LPARAM lParam, LPCTSTR lpszPrompt = NULL);

// The message-map entry of an owner of context menus that passes their
// WM_MENUSELECT on.
#define ON_CONTEXT_MENU_PROMPTS() \
    AFX_WM(WM_MENUSELECT, (void)p; c.lResult = RouteMenuSelect(c.wParam, c.lParam))
