/*
 * Defines the one global GuiTestApp, titled "Console Core Tests", that these tests run in.
 */
#include <gui_test_app.h>

namespace
{
GuiTestApp g_app(TEXT("Console Core Tests"));
}  // namespace
