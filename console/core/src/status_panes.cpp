/*
 * Keeps one process-wide status panes pointer behind a setter and getter, and adds helpers that
 * test whether a view is the main frame's active view and forward menu-select messages and prompts
 * to the main window.
 */
#include <console/status_panes.h>

namespace
{
ConsoleStatusPanes* gStatusPanes = NULL;
}

void SetConsoleStatusPanes(ConsoleStatusPanes* panes)
{
    gStatusPanes = panes;
}

ConsoleStatusPanes* GetConsoleStatusPanes()
{
    return gStatusPanes;
}

BOOL IsFrontView(CView* pView)
{
    CFrameWnd* pMain = DYNAMIC_DOWNCAST(CFrameWnd, AfxGetMainWnd());
    CFrameWnd* pFront = pMain != NULL ? pMain->GetActiveFrame() : NULL;
    // FALSE when the view is NULL, there is no main frame or it has no active frame.
    return pView != NULL && pFront != NULL && pFront->GetActiveView() == pView;
}

LRESULT RouteMenuSelect(WPARAM wParam, LPARAM lParam, LPCTSTR lpszPrompt)
{
    CWnd* pMain = AfxGetMainWnd();
    if (pMain == NULL)
        return 0;
    pMain->SendMessage(WM_MENUSELECT, wParam, lParam);
    if (lpszPrompt != NULL)
        pMain->SendMessage(WM_SETMESSAGESTRING, LOWORD(wParam), (LPARAM)lpszPrompt);
    return 0;
}
