// The application object of the editor tests: the profile and message boxes
// of the source document and the token styles go through it.
#include <framework/framework.h>

namespace
{
CWinApp g_app("Vantorel Editor Tests");
}  // namespace
