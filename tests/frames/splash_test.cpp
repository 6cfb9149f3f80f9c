// The splash window: its picture and overlay, closing by time, by input or
// only through Close, and a teardown that destroys the splash before its
// hidden owner.
#include <frames/frames.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "frame_fixture.h"
#include "frames_test_resources.h"
#include "picture.h"
#include "recorder.h"

namespace
{
const CSize kSplashSize(240, 140);  // res/splash.bmp
// Colours sampled near the top and bottom edges of the picture.
const COLORREF kTopBand = RGB(0xF0, 0x90, 0x20);
const COLORREF kBottomBand = RGB(0x20, 0xA0, 0xA0);
const COLORREF kOverlay = RGB(255, 255, 255);
// In splash window coordinates.
const CRect kOverlayRect(10, 30, 60, 50);
// Display times passed to the splash. kLongTime is far longer than any wait in these tests, so
// only input or Close can end those cases.
const UINT kShortTime = 50;
const UINT kLongTime = 60000;

// A splash that draws a white block over its picture, recorded.
class OverlaySplash : public RecordedWindow<SECSplashWnd>
{
public:
    using RecordedWindow<SECSplashWnd>::RecordedWindow;
    // Ignores the given rectangle and always fills kOverlayRect, so the test can find a known
    // colour at a known place.
    void PaintOverlay(CDC* pDC, const CRect&) override { pDC->FillSolidRect(&kOverlayRect, kOverlay); }
};

// The messages of interest to the splash (S) and its hidden owner (O), in order.
std::vector<std::string> Teardown(const MessageRecorder& recorder, HWND hSplash, HWND hOwner)
{
    // Only these messages are kept; everything else the windows receive is dropped.
    static const UINT kShown[] = { WM_TIMER, WM_LBUTTONDOWN, WM_KEYDOWN, WM_CLOSE, WM_DESTROY, WM_NCDESTROY };
    std::vector<std::string> names;
    for (const RecordedMessage& m : recorder.Messages())
    {
        if (std::find(std::begin(kShown), std::end(kShown), m.message) == std::end(kShown))
            continue;
        // Messages sent to other windows are dropped. A NULL hOwner, as when the splash has a
        // frame for its parent, matches nothing.
        if (m.hWnd == hSplash)
            names.push_back("S " + MessageRecorder::Name(m.message));
        else if (hOwner != NULL && m.hWnd == hOwner)
            names.push_back("O " + MessageRecorder::Name(m.message));
    }
    return names;
}

// Every way of closing ends with the splash fully destroyed before its hidden owner gets WM_CLOSE.
TEST(SplashTest, ClosesByTimeOrInputOrOnlyThroughCloseAndTheOwnerGoesLast)
{
    ASSERT_EQ(nullptr, AfxGetThread()->m_pMainWnd) << "the hidden owner needs no main window";
    const std::vector<std::string> kClosedAlone = { "S WM_CLOSE", "S WM_DESTROY", "S WM_NCDESTROY",
                                                    "O WM_CLOSE", "O WM_DESTROY", "O WM_NCDESTROY" };
    // The input that closes a splash early is not among the expected messages, while the click
    // that is ignored in the last case is.
    const struct
    {
        const char* name;
        UINT nTime;
        BOOL bStayUntilClosed;
        UINT nInput;  // posted to the splash, 0 for none
        bool bClose;  // then Close()
        std::vector<std::string> expected;
    } cases[] = {
        { "the display time passes", kShortTime, FALSE, 0, false,
          { "S WM_TIMER", "S WM_CLOSE", "S WM_DESTROY", "S WM_NCDESTROY", "O WM_CLOSE", "O WM_DESTROY",
            "O WM_NCDESTROY" } },
        { "a click closes it early", kLongTime, FALSE, WM_LBUTTONDOWN, false, kClosedAlone },
        { "a key closes it early", kLongTime, FALSE, WM_KEYDOWN, false, kClosedAlone },
        { "staying until closed: the click is ignored", kShortTime, TRUE, WM_LBUTTONDOWN, true,
          { "S WM_LBUTTONDOWN", "S WM_CLOSE", "S WM_DESTROY", "S WM_NCDESTROY", "O WM_CLOSE", "O WM_DESTROY",
            "O WM_NCDESTROY" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        MessageRecorder recorder;
        OverlaySplash* pSplash = new OverlaySplash(IDB_SPLASH, c.nTime, c.bStayUntilClosed);
        ASSERT_TRUE(pSplash->Create());
        HWND hSplash = pSplash->m_hWnd;
        // Created without a parent, the splash makes a hidden owner window of its own.
        HWND hOwner = pSplash->GetHiddenOwner();
        ASSERT_NE(nullptr, hOwner);
        EXPECT_EQ(hOwner, ::GetWindow(hSplash, GW_OWNER));
        char szTitle[32] = "";
        ::GetWindowTextA(hOwner, szTitle, sizeof szTitle);
        EXPECT_STREQ("SECSplashWndParent", szTitle);
        // The splash must be topmost.
        EXPECT_NE(0, ::GetWindowLongPtr(hSplash, GWL_EXSTYLE) & WS_EX_TOPMOST);
        if (c.nInput != 0)
            ::PostMessage(hSplash, c.nInput, c.nInput == WM_KEYDOWN ? VK_SPACE : MK_LBUTTON, MAKELPARAM(5, 5));
        if (c.bClose)
        {
            // The click is handled and the display time passes: still shown.
            bool bClicked = PumpUntil([&] { return !Teardown(recorder, hSplash, hOwner).empty(); });
            // The predicate is never true, so this only pumps messages for three display times,
            // long enough for the timer to have fired.
            SettleUntil([] { return false; }, 3 * kShortTime);
            ASSERT_TRUE(bClicked);
            // The splash is still alive: staying until closed ignores both the click and the
            // timer.
            ASSERT_TRUE(::IsWindow(hSplash));
            pSplash->Close();
        }
        // Pumps until both windows are gone.
        EXPECT_TRUE(PumpUntil([&] { return !::IsWindow(hSplash) && !::IsWindow(hOwner); }));
        EXPECT_EQ(c.expected, Teardown(recorder, hSplash, hOwner));
    }
}

// With a frame as parent, the frame owns the splash and no hidden owner is made. A modal splash
// disables the frame until Close.
TEST(SplashTest, ShowsItsPictureCentredWithTheOverlayAndFreesAModalParent)
{
    CFrameWnd* pFrame = MakeFrame();
    OverlaySplash* pSplash = new OverlaySplash(IDB_SPLASH, kLongTime, TRUE);
    ASSERT_TRUE(pSplash->Create(pFrame));
    HWND hSplash = pSplash->m_hWnd;
    EXPECT_EQ(nullptr, pSplash->GetHiddenOwner());
    EXPECT_EQ(pFrame->m_hWnd, ::GetWindow(hSplash, GW_OWNER));
    pSplash->SetModal(TRUE);
    EXPECT_FALSE(pFrame->IsWindowEnabled());
    EXPECT_TRUE(::IsWindowEnabled(hSplash));

    CRect rect;
    ::GetWindowRect(hSplash, &rect);
    EXPECT_EQ(kSplashSize, rect.Size());
    // Centred on the screen: on a 1920 by 1080 screen the top left is ((1920 - 240) / 2, (1080 -
    // 140) / 2) = (840, 470).
    EXPECT_EQ(CPoint((::GetSystemMetrics(SM_CXSCREEN) - kSplashSize.cx) / 2,
                     (::GetSystemMetrics(SM_CYSCREEN) - kSplashSize.cy) / 2),
              rect.TopLeft());
    // Lets painting finish before the capture.
    SettleWindows();
    Picture picture = Picture::OfWindow(hSplash);
    picture.SavePng("frames_splash");
    ASSERT_EQ(kSplashSize, CSize(picture.Width(), picture.Height()));
    // Samples 5 pixels inside the top and bottom edges, then inside the overlay block at (15, 35).
    EXPECT_EQ(kTopBand, picture.At(120, 5));
    EXPECT_EQ(kBottomBand, picture.At(120, kSplashSize.cy - 5));
    EXPECT_EQ(kOverlay, picture.At(kOverlayRect.left + 5, kOverlayRect.top + 5));
    // Both points sit on row 70, clear of the overlay.
    COLORREF left = picture.At(70, 70), right = picture.At(230, 70);
    EXPECT_LT(GetBValue(left), GetBValue(right)) << "the gradient brightens to the right";

    pSplash->Close();
    // Close destroys the window at once, without any message pumping.
    EXPECT_FALSE(::IsWindow(hSplash));
    EXPECT_TRUE(pFrame->IsWindowEnabled()) << "the modal parent is enabled again";
    pFrame->DestroyWindow();
}
}  // namespace
