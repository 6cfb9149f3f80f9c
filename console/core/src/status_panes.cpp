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
