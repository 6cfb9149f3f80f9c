// zqadmin.exe: the console's application object; the framework's entry
// point runs it.
#include <shell/console_app.h>

ConsoleApp theApp;
