// The test harness's message recorder: a WM_NOTIFY keeps its notification
// code, and registered messages are named by their registered names.
#include <framework/framework.h>
#include <gtest/gtest.h>

#include "recorder.h"

#include <string>
#include <vector>

namespace
{
TEST(MessageRecorderTest, NamesNotificationCodesAndRegisteredMessages)
{
    const UINT kRegistered = ::RegisterWindowMessage(TEXT("WM_RECORDERTEST"));
    RecordedWindow<CWnd> wnd;
    ASSERT_TRUE(wnd.CreateEx(0, TEXT("STATIC"), TEXT(""), WS_POPUP, CRect(0, 0, 10, 10), NULL, 0));
    MessageRecorder recorder;
    const UINT kUnknownCode = 0x7FFF0000;
    for (UINT code : { (UINT)NM_CLICK, (UINT)TCN_SELCHANGE, kUnknownCode })
    {
        // The header lives on the stack only while it is sent.
        NMHDR header = { wnd.m_hWnd, 1, code };
        wnd.SendMessage(WM_NOTIFY, 1, (LPARAM)&header);
    }
    wnd.SendMessage(kRegistered);
    wnd.SendMessage(WM_SIZEPARENT);

    const std::vector<std::string> expected = { "WM_NOTIFY NM_CLICK", "WM_NOTIFY TCN_SELCHANGE",
                                                "WM_NOTIFY 2147418112", "WM_RECORDERTEST", "WM_SIZEPARENT" };
    EXPECT_EQ(expected, recorder.Names(wnd.m_hWnd));
    wnd.DestroyWindow();
}
}  // namespace
