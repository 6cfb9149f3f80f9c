#include "gui_test_app.h"

#include <gtest/gtest.h>

namespace
{
GuiTestApp g_app(TEXT("Frame Toolkit GUI Tests"));

// The test runner puts every window on one virtual desktop (tools/prefix.sh).
// Off it, windows stand straight on the X display, where no window manager
// runs, and each floating frame hidden or destroyed waits for one: the
// layout tests, which float bars thousands of times, would run until the
// runner's time-out. Such a run stops at once, saying why.
class OnTheVirtualDesktop : public ::testing::Environment
{
    void SetUp() override
    {
        char name[64] = {};
        ::GetUserObjectInformationA(::GetThreadDesktop(::GetCurrentThreadId()), UOI_NAME, name, sizeof name, NULL);
        ASSERT_STRNE("Default", name) << "The windows are not on the test runner's virtual desktop: "
                                         "prepare the Wine prefix with tools/prefix.sh (make prefix).";
    }
};
const auto* const g_desktop = ::testing::AddGlobalTestEnvironment(new OnTheVirtualDesktop);
}  // namespace
