// The test program's application: a GUI test application that is also the
// diagram library's globals, as zqadmin's application is.
#include <diagram/diagram.h>
#include <gui_test_app.h>

namespace
{
class RunLogTestApp : public GuiTestApp, public CGoGlobals
{
public:
    RunLogTestApp() : GuiTestApp(TEXT("Run Log Tests")) { Init(); }
};

RunLogTestApp g_app;
}  // namespace
