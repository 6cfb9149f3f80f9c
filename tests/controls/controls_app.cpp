/*
 * Defines the global application object the control tests run under.
 */
#include "gui_test_app.h"

namespace
{
GuiTestApp g_app(TEXT("Control Toolkit Tests"));
}  // namespace
