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
    return pView != NULL && pFront != NULL && pFront->GetActiveView() == pView;
}

LRESULT RouteMenuSelect(WPARAM wParam, LPARAM lParam)
{
    if (CWnd* pMain = AfxGetMainWnd())
        pMain->SendMessage(WM_MENUSELECT, wParam, lParam);
    return 0;
}
