// The About box: the styles of credit lines, the lines taken tick by tick
// (timer-driven and recorded), a missing credit bitmap, and its picture.
#include <shell/about.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../console/shell/res/console_shell_resources.h"
#include "picture.h"
#include "recorder.h"

namespace
{
// The style is chosen by the last character: "\b" a bitmap, "\t" 17 bold, "\n" 21 bold, "\r" 19
// bold, anything else 15 thin. The marker is not counted in the shown length, so "Testing\t" shows
// 7 characters and "Plain" 5. The height is not checked for bitmap lines.
TEST(About, TheLastCharacterOfACreditLineSelectsItsStyle)
{
    const struct
    {
        const char* line;
        BOOL bBitmap;
        int nHeight;
        int nWeight;
        int nShown;
    } kCases[] = {
        {"CREDITS_LOGO\b", TRUE, 0, FW_NORMAL, 12},
        {"Testing\t", FALSE, 17, FW_BOLD, 7},
        {"Vantorel\n", FALSE, 21, FW_BOLD, 8},
        {"Version\r", FALSE, 19, FW_BOLD, 7},
        {"Plain", FALSE, 15, FW_THIN, 5},
        {"", FALSE, 15, FW_THIN, 0},
        {"\t", FALSE, 17, FW_BOLD, 0},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.line);
        CreditStyle style = CreditStyleOf(c.line);
        EXPECT_EQ(c.bBitmap, style.bBitmap);
        if (!c.bBitmap)
        {
            EXPECT_EQ(c.nHeight, style.nHeight);
        }
        EXPECT_EQ(c.nWeight, style.nWeight);
        EXPECT_EQ(c.nShown, style.nTextLength);
    }
}

typedef RecordedWindow<AboutDialog> RecordedAbout;

// The timer messages the dialog received.
int TimerTicks(const MessageRecorder& recorder, HWND hDialog)
{
    int n = 0;
    for (const RecordedMessage& m : recorder.Messages())
        n += m.hWnd == hDialog && m.message == WM_TIMER && m.wParam == AboutDialog::kCreditsTimer;
    return n;
}

// Dispatches messages for ms milliseconds, waiting up to 10 ms between passes. The unsigned
// subtraction stays right across a GetTickCount wraparound.
void Pump(DWORD ms)
{
    DWORD start = ::GetTickCount();
    while (::GetTickCount() - start < ms)
    {
        MSG msg;
        while (::PeekMessage(&msg, NULL, 0, 0, PM_REMOVE))
        {
            ::TranslateMessage(&msg);
            ::DispatchMessage(&msg);
        }
        ::MsgWaitForMultipleObjects(0, NULL, FALSE, 10, QS_ALLINPUT);
    }
}

// Loads the bitmap resource only to read its size. A missing resource leaves the zeroed BITMAP.
BITMAP BitmapInfo(LPCSTR name)
{
    BITMAP info = {};
    HBITMAP h = ::LoadBitmapA(AfxGetResourceHandle(), name);
    ::GetObject(h, sizeof info, &info);
    ::DeleteObject(h);
    return info;
}

TEST(About, LinesFollowEachOtherByTheirHeightsAndStartAgain)
{
    const LPCSTR kLines[] = {"Alpha\t", "", "CREDITS_LOGO\b", "Gamma\n"};
    const int kLogo = BitmapInfo("CREDITS_LOGO").bmHeight;
    ASSERT_GT(kLogo, 0);
    MessageRecorder recorder;
    RecordedAbout dialog(kLines, 4);
    ASSERT_TRUE(dialog.Create(IDD_ABOUT, NULL));

    // The real timer drives it.
    Pump(400);
    EXPECT_GE(TimerTicks(recorder, dialog.m_hWnd), 3);

    // Then ticks sent one by one: at which tick each line is taken. A line
    // stays for its height in ticks; the first gap is 15 high.
    struct Take
    {
        int nTick;
        std::string line;
    };
    // A line is taken one tick less than the height of the line before it. The first gap of 15
    // gives 14, "Alpha\t" at 17 gives 14+16=30, the empty line at 15 gives 44, the logo gives
    // 43+kLogo, "Gamma\n" at 21 adds 20, and then the list starts again at Alpha.
    const int t1 = 14, t2 = t1 + 16, t3 = t2 + 14, t4 = t3 + kLogo - 1, t5 = t4 + 20;
    const std::vector<Take> kExpect = {
        {t1, "Alpha"}, {t2, ""}, {t3, "CREDITS_LOGO"}, {t4, "Gamma"}, {t5, "Alpha"}};
    // Start again from a fresh dialog so that the real ticks above do not count.
    dialog.DestroyWindow();
    RecordedAbout counted(kLines, 4);
    ASSERT_TRUE(counted.Create(IDD_ABOUT, NULL));
    // With the real timer gone, only the WM_TIMER messages sent below move the credits.
    counted.KillTimer(AboutDialog::kCreditsTimer);
    std::vector<Take> taken;
    // The index at creation is the baseline. Each change during the loop records the tick at which
    // a line was taken.
    int nLine = counted.GetLineIndex();
    for (int nTick = 1; nTick <= t5; ++nTick)
    {
        counted.SendMessage(WM_TIMER, AboutDialog::kCreditsTimer);
        if (counted.GetLineIndex() != nLine)
        {
            nLine = counted.GetLineIndex();
            // GetCurrentLine gives the text without its style marker, so "Alpha\t" is seen as
            // "Alpha".
            taken.push_back({nTick, (LPCSTR)counted.GetCurrentLine()});
        }
    }
    ASSERT_EQ(kExpect.size(), taken.size());
    for (size_t i = 0; i < kExpect.size(); ++i)
    {
        EXPECT_EQ(kExpect[i].nTick, taken[i].nTick) << i;
        EXPECT_EQ(kExpect[i].line, taken[i].line) << i;
    }
    counted.DestroyWindow();
}

// The font the credits' memory context holds.
class AboutProbe : public AboutDialog
{
public:
    using AboutDialog::AboutDialog;
    // The font currently selected into the credits' memory context.
    HGDIOBJ MemoryFont() const { return ::GetCurrentObject(m_memDC.GetSafeHdc(), OBJ_FONT); }
};

TEST(About, TheCreditsContextGetsItsOwnFontBackAcrossIdleTimes)
{
    // The framework frees temporary wrappers at idle time, between any two
    // messages: a bitmap line puts the context's own font back, and closing
    // puts back its own bitmap and font, whatever idle times passed.
    const LPCSTR kLines[] = {"Alpha\t", "CREDITS_LOGO\b", "Beta\t"};
    AboutProbe dialog(kLines, 3);
    ASSERT_TRUE(dialog.Create(IDD_ABOUT, NULL));
    dialog.KillTimer(AboutDialog::kCreditsTimer);
    const HGDIOBJ own = dialog.MemoryFont();
    std::vector<std::string> seen;
    // The 200-tick bound ends the loop even if fewer than three lines are ever taken.
    for (int nTick = 0; nTick < 200 && seen.size() < 3; ++nTick)
    {
        // Runs before every tick, so no temporary GDI wrapper survives from one message to the
        // next.
        AfxDeleteTempMaps();
        int nLine = dialog.GetLineIndex();
        dialog.SendMessage(WM_TIMER, AboutDialog::kCreditsTimer);
        if (dialog.GetLineIndex() == nLine)
            continue;
        std::string line = (LPCSTR)dialog.GetCurrentLine();
        seen.push_back(line);
        // After a text line a font other than the context's own is selected. After the bitmap line
        // the own font is back.
        if (line == "CREDITS_LOGO")
            EXPECT_EQ(own, dialog.MemoryFont()) << "a bitmap line draws no text";
        else
            EXPECT_NE(own, dialog.MemoryFont()) << line;
    }
    EXPECT_EQ((std::vector<std::string>{"Alpha", "CREDITS_LOGO", "Beta"}), seen);
    AfxDeleteTempMaps();
    dialog.DestroyWindow();
}

std::vector<std::string> g_boxes;
// Replaces the message box: it keeps the text and answers IDOK without showing anything.
int RecordBox(LPCTSTR lpszText, UINT)
{
    g_boxes.push_back(lpszText);
    return IDOK;
}

TEST(About, AMissingCreditBitmapStopsTheScrollingWithAMessage)
{
    const LPCSTR kLines[] = {"NO_SUCH_PICTURE\b", "After\t"};
    AFX_MESSAGEBOX_HANDLER previous = AfxSetMessageBoxHandler(RecordBox);
    g_boxes.clear();
    MessageRecorder recorder;
    RecordedAbout dialog(kLines, 2);
    ASSERT_TRUE(dialog.Create(IDD_ABOUT, NULL));
    // 14 ticks reach the first take (the first gap is 15 high), and the first line is the missing
    // bitmap.
    for (int nTick = 0; nTick < 14; ++nTick)
        dialog.SendMessage(WM_TIMER, AboutDialog::kCreditsTimer);
    ASSERT_EQ(1u, g_boxes.size());
    EXPECT_EQ("Could not find bitmap resource \"NO_SUCH_PICTURE\". Be sure to assign the bitmap a QUOTED "
              "resource name",
              g_boxes[0]);
    recorder.Clear();
    // No timer ticks arrive during 300 ms of pumping, so the missing bitmap stopped the scrolling
    // timer.
    Pump(300);
    EXPECT_EQ(0, TimerTicks(recorder, dialog.m_hWnd));
    dialog.DestroyWindow();
    AfxSetMessageBoxHandler(previous);
}

TEST(About, ThePictureSitsAboveTheScrolledCredits)
{
    AboutDialog dialog;
    ASSERT_TRUE(dialog.Create(IDD_ABOUT, NULL));
    dialog.KillTimer(AboutDialog::kCreditsTimer);
    dialog.ShowWindow(SW_SHOW);
    // 320 sent ticks scroll the default credits far enough for text to be in view.
    for (int nTick = 0; nTick < 320; ++nTick)
        dialog.SendMessage(WM_TIMER, AboutDialog::kCreditsTimer);
    dialog.UpdateWindow();
    // Writes a PNG of the whole window under the name "about".
    Picture::OfWindow(dialog.m_hWnd).SavePng("about");

    HDC hDC = ::GetDC(dialog.m_hWnd);
    BITMAP picture = BitmapInfo(MAKEINTRESOURCEA(IDB_ABOUT));
    Picture client = Picture::OfDC(hDC, 0, 0, picture.bmWidth, picture.bmHeight);
    ::ReleaseDC(dialog.m_hWnd, hDC);
    EXPECT_EQ(RGB(20, 40, 110), client.At(0, 0));  // the picture's top-left pixel

    // The credits area, below the picture, shows text that scrolled in.
    HWND hCredits = ::GetDlgItem(dialog.m_hWnd, IDC_CREDITS);
    CRect rcCredits;
    ::GetWindowRect(hCredits, rcCredits);
    dialog.ScreenToClient(rcCredits);
    // The credits control starts right below the picture and is as wide as it.
    EXPECT_EQ(picture.bmHeight, rcCredits.top);
    EXPECT_EQ(picture.bmWidth, rcCredits.Width());
    HDC hCreditsDC = ::GetDC(hCredits);
    Picture credits = Picture::OfDC(hCreditsDC, 0, 0, rcCredits.Width(), rcCredits.Height());
    ::ReleaseDC(hCredits, hCreditsDC);
    int nDark = 0;
    // Pixels whose red channel is below 128 count as dark. More than 50 of them shows text was
    // drawn into the credits area.
    for (int y = 0; y < credits.Height(); ++y)
        for (int x = 0; x < credits.Width(); ++x)
            nDark += GetRValue(credits.At(x, y)) < 128;
    EXPECT_GT(nDark, 50);
    dialog.DestroyWindow();
}
}  // namespace
