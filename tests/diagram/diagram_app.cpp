// The test program's application: a GUI test application that is also the
// diagram library's globals, as the console's application is.
#include <diagram/diagram.h>
#include <gui_test_app.h>

namespace
{
class DiagramTestApp : public GuiTestApp, public CGoGlobals
{
public:
    DiagramTestApp() : GuiTestApp(TEXT("Diagram Tests")) { Init(); }
};

DiagramTestApp g_app;
}  // namespace
