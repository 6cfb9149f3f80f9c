// What the editors show in the main frame's status bar: the source editor's
// caret position and the batch diagram's zoom share one pane. The main
// frame implements ConsoleStatusPanes and announces itself with
// SetConsoleStatusPanes while its status bar lives; without one the calls
// go nowhere. GUI thread only.
#pragma once

#include <windows.h>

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
