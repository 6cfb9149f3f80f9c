#include "gui_test_app.h"

namespace
{
GuiTestApp g_app(TEXT("Frame Toolkit GUI Tests"));
}  // namespace
