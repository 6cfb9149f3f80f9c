/*
 * Holds the framework GUI tests' application object, given its title here.
 */
#include "gui_test_app.h"

namespace
{
// The unnamed namespace keeps this object out of other files' view.
GuiTestApp g_app(TEXT("Framework GUI Tests"));
}  // namespace
