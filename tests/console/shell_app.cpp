#include <gui_test_app.h>

namespace
{
// The shell's dialogs keep their settings in this program's own profile.
class ShellTestApp : public GuiTestApp
{
public:
    ShellTestApp() : GuiTestApp(TEXT("Console Shell Tests")) { SetRegistryKey(TEXT("Vantorel Tests")); }
};
ShellTestApp g_app;
}  // namespace
