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
