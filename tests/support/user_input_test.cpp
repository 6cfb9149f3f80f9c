// A click through the system's input goes down and up where it was asked,
// even when the pointer is moved elsewhere after it got there, as a late
// report of an earlier position moves it on a busy display.
#include "frame_fixture.h"
#include "user_input.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> g_buttons;
bool g_movedAway = false;

// Records the button messages of the window by its title; the pointer's
// first arrival over "target" moves it over "decoy" (the late report).
LRESULT CALLBACK RecordButtons(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    char name[32] = "";
    GetWindowTextA(hWnd, name, sizeof name);
    if (message == WM_MOUSEMOVE && !g_movedAway && std::string(name) == "target") {
        g_movedAway = true;
        SetCursorPos(600, 175);
    } else if (message == WM_LBUTTONDOWN) {
        g_buttons.push_back(std::string(name) + " down");
    } else if (message == WM_LBUTTONUP) {
        g_buttons.push_back(std::string(name) + " up");
    }
    return DefWindowProcA(hWnd, message, wParam, lParam);
}

HWND MakeTopmost(const char* name, int x)
{
    return CreateWindowExA(WS_EX_TOPMOST, "UserInputTest", name, WS_POPUP | WS_VISIBLE, x, 100, 200,
                           150, NULL, NULL, GetModuleHandle(NULL), NULL);
}

}  // namespace

TEST(UserInput, AClickGoesToItsPointWhereverThePointerIsMovedMeanwhile)
{
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = RecordButtons;
    windowClass.hInstance = GetModuleHandle(NULL);
    windowClass.hCursor = LoadCursor(NULL, IDC_ARROW);
    windowClass.lpszClassName = "UserInputTest";
    RegisterClassA(&windowClass);
    HWND target = MakeTopmost("target", 100);
    HWND decoy = MakeTopmost("decoy", 500);
    ASSERT_TRUE(target && decoy);
    SetForegroundWindow(target);
    SetCursorPos(10, 10);

    ClickAt(POINT{200, 175});
    SettleUntil([] { return g_buttons.size() >= 2; });
    EXPECT_TRUE(g_movedAway) << "the pointer never reached the target";
    EXPECT_EQ((std::vector<std::string>{"target down", "target up"}), g_buttons);
    DestroyWindow(target);
    DestroyWindow(decoy);
}
