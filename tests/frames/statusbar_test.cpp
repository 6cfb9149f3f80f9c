// The status bar: panes sharing the slack, texts sent to the control only
// when they change, the first plain pane as the window text, command-UI
// updates and the height that follows the font.
#include <frames/frames.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "frame_fixture.h"
#include "frames_test_resources.h"
#include "require.h"

namespace
{
// The gap between neighbouring panes. Every expected edge in the stretch test adds it after each
// pane except the last, so changing it shifts all edges but the first.
const int kBetween = 2;
// CalcPaneEdges takes this array as the control's border set. The horizontal entry is 0, so only
// the third entry, the gap, appears in the expected edges.
const int kBorders[3] = { 0, 2, kBetween };  // horizontal, vertical, between panes
// Pane 0 comes from ID_SEPARATOR. The tests expect it to become the borderless stretch pane, a
// quarter of the screen wide, while the other two take their widths from their strings.
const UINT kIndicators[] = { ID_SEPARATOR, ID_PANE_LINE, ID_PANE_ZOOM };
// Without WS_THICKFRAME the frame cannot be resized, and the first indicator case expects no size
// grip on its bar. WS_OVERLAPPEDWINDOW does include it, and there a grip is expected.
const DWORD kFixedFrame = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_VISIBLE;

// Only the width and style are set. Every other field keeps the value a default-constructed
// SECStatusPane gives it.
SECStatusPane Pane(int cxText, UINT nStyle = 0)
{
    SECStatusPane pane;
    pane.cxText = cxText;
    pane.nStyle = nStyle;
    return pane;
}

// Each expected edge is a pane's right coordinate. In the first case the fixed parts are 16 + 26 +
// 16 plus two gaps of 2, which is 62, leaving 11 of slack. The first stretch pane gets 5 and the
// second gets 6, so the edges are 21, 49 and 73, and 73 is the inside width. The later stretch
// pane takes the odd pixel.
TEST(StatusBarTest, StretchPanesShareTheSlackInTurn)
{
    // Fixed parts: each pane's width + 6, and the gap after all but the last.
    const struct
    {
        const char* name;
        std::vector<SECStatusPane> panes;
        int nInsideWidth;
        std::vector<int> edges;
    } cases[] = {
        { "11 pixels over two stretch panes: 5 and 6",
          { Pane(10, SBPS_STRETCH), Pane(20), Pane(10, SBPS_STRETCH) }, 16 + 26 + 16 + 2 * kBetween + 11,
          { 16 + 5, 16 + 5 + kBetween + 26, 16 + 5 + kBetween + 26 + kBetween + 16 + 6 } },
        { "one stretch pane takes it all", { Pane(0, SBPS_STRETCH | SBPS_NOBORDERS), Pane(30) }, 200,
          { 200 - kBetween - 36, 200 } },
        { "no stretch pane: the slack stays at the right", { Pane(10), Pane(10) }, 100, { 16, 16 + kBetween + 16 } },
        { "too narrow: no pane shrinks", { Pane(50, SBPS_STRETCH), Pane(50) }, 60, { 56, 56 + kBetween + 56 } },
        { "no panes", {}, 100, {} },
    };
    // The whole edge vectors are compared. That checks the number of panes as well as each edge:
    // an empty pane list must yield an empty vector. When the bar is too narrow, the edges may run
    // past nInsideWidth.
    for (const auto& c : cases)
        EXPECT_EQ(c.edges, SECStatusBar::CalcPaneEdges(c.panes, c.nInsideWidth, kBorders)) << c.name;
}

// The width of text in the bar's font.
int TextWidth(CWnd* pBar, LPCTSTR lpszText)
{
    // A fresh client DC starts with the system font. The bar's WM_GETFONT font must therefore be
    // selected, so that widths match what the control draws. The old object goes back before the
    // DC is released.
    CClientDC dc(pBar);
    HGDIOBJ hOld = ::SelectObject(dc.GetSafeHdc(), (HGDIOBJ)pBar->SendMessage(WM_GETFONT));
    int cx = dc.GetTextExtent(lpszText, lstrlen(lpszText)).cx;
    ::SelectObject(dc.GetSafeHdc(), hOld);
    return cx;
}

// Wide enough for the quarter-screen first pane and the two others.
CRect FrameRect()
{
    // The height is fixed at 300. The width adds 300 to a quarter of the screen, so the three
    // panes fit at any screen size.
    return CRect(30, 30, 30 + ::GetSystemMetrics(SM_CXSCREEN) / 4 + 300, 300);
}

// The frame is allocated on the heap and never deleted by the tests. MFC's CFrameWnd deletes
// itself once its window is destroyed, so each test ends with DestroyWindow.
CFrameWnd* MakeFrameWithStyle(DWORD dwStyle)
{
    CFrameWnd* pFrame = new CFrameWnd;
    REQUIRE_TRUE(pFrame->Create(NULL, TEXT("Status bar test"), dwStyle, FrameRect()));
    return pFrame;
}

// Each case builds its own frame and bar. The size-grip style depends on the frame the bar is
// created in.
TEST(StatusBarTest, IndicatorsTakeTheirStringsWidthsAndTheControlGetsTheirEdges)
{
    const struct
    {
        const char* name;
        DWORD dwFrameStyle;
        bool bGrip;
    } cases[] = {
        { "fixed frame: no size grip", kFixedFrame, false },
        { "sizing frame: a size grip", WS_OVERLAPPEDWINDOW | WS_VISIBLE, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CFrameWnd* pFrame = MakeFrameWithStyle(c.dwFrameStyle);
        SECStatusBar bar;
        ASSERT_TRUE(bar.Create(pFrame));
        ASSERT_TRUE(bar.SetIndicators(kIndicators, 3));
        // RecalcLayout gives the bar its real width inside the frame. The parts read back below
        // are computed from that width.
        pFrame->RecalcLayout();
        // The bar picks SBARS_SIZEGRIP from its frame's style, not from anything passed to Create.
        EXPECT_EQ(c.bGrip, (bar.GetStyle() & SBARS_SIZEGRIP) != 0);
        EXPECT_EQ((DWORD)CBRS_ALIGN_BOTTOM, bar.GetBarStyle()) << "the control draws its own top edge";

        EXPECT_EQ((UINT)(SBPS_NOBORDERS | SBPS_STRETCH), bar.GetPaneStyle(0));
        EXPECT_EQ(::GetSystemMetrics(SM_CXSCREEN) / 4, bar.GetPanes()[0].cxText);
        EXPECT_EQ(CString("Ln 1234, Col 56"), bar.GetPaneText(1));
        // Widths are measured in the bar's own font. The expectation therefore holds whatever font
        // the system uses.
        EXPECT_EQ(TextWidth(&bar, TEXT("Ln 1234, Col 56")), bar.GetPanes()[1].cxText);
        EXPECT_EQ(TextWidth(&bar, TEXT("Zoom 100%")), bar.GetPanes()[2].cxText);

        // SB_GETPARTS returns the number of parts and fills in each part's right edge, so parts[2]
        // - parts[1] is the last pane's width.
        int parts[3] = {};
        ASSERT_EQ(3, bar.SendMessage(SB_GETPARTS, 3, (LPARAM)parts));
        int borders[3] = {};
        bar.SendMessage(SB_GETBORDERS, 0, (LPARAM)borders);
        // The last pane's width is its text width plus 6 plus the control's between-panes border.
        // For example, a 60-pixel text with a border of 2 gives 68.
        EXPECT_EQ(bar.GetPanes()[2].cxText + 6 + borders[2], parts[2] - parts[1]) << "the last pane: text + 6";
        CRect window;
        bar.GetWindowRect(&window);
        // Without a grip the stretch pane pushes the last edge to the bar's full width. With a
        // grip, the edges stop more than a scroll-bar width short of the right side.
        if (!c.bGrip)
            EXPECT_EQ(window.Width(), parts[2]) << "the stretch pane fills the bar";
        else
            EXPECT_LT(parts[2], window.Width() - ::GetSystemMetrics(SM_CXVSCROLL)) << "the grip keeps its place";
        // The arguments ask for a stretched vertical layout, and the bar answers with an empty
        // size.
        EXPECT_EQ(CSize(0, 0), bar.CalcFixedLayout(TRUE, FALSE)) << "no vertical status bar";
        pFrame->DestroyWindow();
    }
}

// A status bar that logs the texts it sends to its control as they are
// sent: each pane index and the text, "(none)" for no text.
class TextLogBar : public SECStatusBar
{
public:
    // Cleared before each step, so it holds only the sends that step caused.
    std::vector<std::string> m_sent;
    // SB_SETTEXT is recorded before the base class sees it. LOBYTE keeps the pane index and drops
    // the drawing-type bits in the high byte. A NULL text is logged as "(none)".
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == SB_SETTEXT)
            m_sent.push_back(std::to_string(LOBYTE(wParam)) + ":" +
                             (lParam != 0 ? std::string((LPCSTR)lParam) : std::string("(none)")));
        // The message is still passed on, so the control really shows the text and ShownText can
        // read it back.
        return SECStatusBar::WindowProc(message, wParam, lParam);
    }
};

// The ANSI form of SB_GETTEXT fills a char buffer. That lets the result be compared as a
// std::string in any character-set build.
std::string ShownText(CWnd* pBar, int nIndex)
{
    char szText[64] = "";
    pBar->SendMessage(SB_GETTEXTA, nIndex, (LPARAM)szText);
    return szText;
}

// A frame whose handler names the zoom pane, and may disable it.
class PaneFrame : public CFrameWnd
{
public:
    // These two members are read by the update handler at each idle update. The last step flips
    // m_bZoomEnabled to disable the pane.
    LPCTSTR m_lpszZoom = TEXT("Zoom 150%");
    BOOL m_bZoomEnabled = TRUE;

protected:
    // The message map below routes the ID_PANE_ZOOM command-UI update here. The bar's
    // WM_IDLEUPDATECMDUI reaches this handler through the frame.
    void OnUpdateZoom(CCmdUI* pCmdUI)
    {
        pCmdUI->SetText(m_lpszZoom);
        pCmdUI->Enable(m_bZoomEnabled);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(PaneFrame, CFrameWnd)
    ON_UPDATE_COMMAND_UI(ID_PANE_ZOOM, OnUpdateZoom)
END_MESSAGE_MAP()

TEST(StatusBarTest, TextsGoToTheControlOnlyWhenTheyChange)
{
    // Heap-allocated like the other frames, because it deletes itself when its window is
    // destroyed.
    PaneFrame* pFrame = new PaneFrame;
    ASSERT_TRUE(pFrame->Create(NULL, TEXT("Status bar test"), kFixedFrame, FrameRect()));
    TextLogBar bar;
    ASSERT_TRUE(bar.Create(pFrame));
    ASSERT_TRUE(bar.SetIndicators(kIndicators, 3));
    pFrame->RecalcLayout();
    // The steps run in order on one bar, and each expects the state left by the steps before it.
    // For example, "the same text again" sends nothing only because the first step already sent
    // that text. "Stored without update" leaves the control showing the old line until
    // UpdateAllPanes sends the pending one.
    const struct
    {
        const char* name;
        std::function<void()> action;
        std::vector<std::string> sent;
        std::string shownLine;  // what the control shows in pane 1 afterwards
    } steps[] = {
        { "a new text", [&] { bar.SetPaneText(1, TEXT("Ln 1, Col 1")); }, { "1:Ln 1, Col 1" }, "Ln 1, Col 1" },
        { "the same text again", [&] { bar.SetPaneText(1, TEXT("Ln 1, Col 1")); }, {}, "Ln 1, Col 1" },
        { "stored without update", [&] { bar.SetPaneText(1, TEXT("Ln 2, Col 1"), FALSE); }, {}, "Ln 1, Col 1" },
        { "a pending pane is sent at paint", [&] { bar.UpdateAllPanes(FALSE, TRUE); }, { "1:Ln 2, Col 1" },
          "Ln 2, Col 1" },
        { "disabled: the text is kept, none shown",
          [&] { bar.SetPaneStyle(1, bar.GetPaneStyle(1) | SBPS_DISABLED); }, { "1:(none)" }, "" },
        { "enabled again: the text comes back",
          [&] { bar.SetPaneStyle(1, bar.GetPaneStyle(1) & ~SBPS_DISABLED); }, { "1:Ln 2, Col 1" }, "Ln 2, Col 1" },
        { "the frame's message text goes to pane 0", [&] { pFrame->SetMessageText(TEXT("Ready")); }, { "0:Ready" },
          "Ln 2, Col 1" },
        { "the zoom pane's handler at idle time", [&] { bar.SendMessage(WM_IDLEUPDATECMDUI, TRUE); },
          { "2:Zoom 150%" }, "Ln 2, Col 1" },
        { "nothing changed at the next idle time", [&] { bar.SendMessage(WM_IDLEUPDATECMDUI, TRUE); }, {},
          "Ln 2, Col 1" },
        { "the handler disables it",
          [&] {
              pFrame->m_bZoomEnabled = FALSE;
              bar.SendMessage(WM_IDLEUPDATECMDUI, TRUE);
          },
          { "2:(none)" }, "Ln 2, Col 1" },
    };
    for (const auto& s : steps)
    {
        // Clearing here means a step that sends nothing must leave the log empty.
        bar.m_sent.clear();
        s.action();
        EXPECT_EQ(s.sent, bar.m_sent) << s.name;
        EXPECT_EQ(s.shownLine, ShownText(&bar, 1)) << s.name;
    }
    // After the handler disabled the zoom pane, the bar still holds its last text, and the pane's
    // style carries SBPS_DISABLED.
    EXPECT_EQ(CString("Zoom 150%"), bar.GetPaneText(2));
    EXPECT_EQ((UINT)SBPS_DISABLED, bar.GetPaneStyle(2) & SBPS_DISABLED);
    // SetMessageText went to pane 0 and did not disturb pane 1.
    EXPECT_EQ("Ready", ShownText(&bar, 0));
    pFrame->DestroyWindow();
}

TEST(StatusBarTest, TheFirstPlainPaneIsTheWindowText)
{
    CFrameWnd* pFrame = MakeFrameWithStyle(kFixedFrame);
    SECStatusBar bar;
    ASSERT_TRUE(bar.Create(pFrame));
    ASSERT_TRUE(bar.SetIndicators(kIndicators, 3));
    // WM_SETTEXT is handled by the bar. The text lands in its first plain pane, here pane 0 from
    // ID_SEPARATOR, and TRUE is returned.
    EXPECT_EQ(TRUE, bar.SendMessage(WM_SETTEXT, 0, (LPARAM)TEXT("Ready")));
    EXPECT_EQ(5, bar.SendMessage(WM_GETTEXTLENGTH));
    // WM_GETTEXT with a buffer of n characters copies at most n - 1 and always adds a terminator,
    // returning the count copied. For example, size 3 gives "Re" and 2, size 1 gives "" and 0, and
    // size 0 writes nothing at all.
    const struct
    {
        int nBuffer;
        LRESULT nCopied;
        std::string text;
    } reads[] = {
        { 0, 0, "untouched" }, { 1, 0, "" }, { 3, 2, "Re" }, { 6, 5, "Ready" }, { 64, 5, "Ready" },
    };
    for (const auto& r : reads)
    {
        // Prefilled so that a zero-size read can be seen to leave the buffer untouched.
        char szText[64] = "untouched";
        EXPECT_EQ(r.nCopied, bar.SendMessage(WM_GETTEXT, r.nBuffer, (LPARAM)szText)) << r.nBuffer;
        EXPECT_EQ(r.text, szText) << r.nBuffer;
    }
    char szText[16] = "";
    // GetWindowTextA goes through the same message handling, so it returns the pane text and its
    // length of 5.
    EXPECT_EQ(5, ::GetWindowTextA(bar.m_hWnd, szText, sizeof szText));
    EXPECT_STREQ("Ready", szText);

    // This list holds no plain pane. WM_SETTEXT then has nowhere to go, and the window text reads
    // as empty.
    const UINT kNoPlainPane[] = { ID_PANE_LINE, ID_PANE_NO_STRING };
    ASSERT_TRUE(bar.SetIndicators(kNoPlainPane, 2));
    // An indicator id without a string resource gets an empty pane text rather than failing
    // SetIndicators.
    EXPECT_EQ(CString(""), bar.GetPaneText(1)) << "an id without a string";
    EXPECT_EQ(FALSE, bar.SendMessage(WM_SETTEXT, 0, (LPARAM)TEXT("Ready"))) << "no pane takes it";
    EXPECT_EQ(0, bar.SendMessage(WM_GETTEXTLENGTH));
    EXPECT_EQ(0, ::GetWindowTextA(bar.m_hWnd, szText, sizeof szText));
    pFrame->DestroyWindow();
}

TEST(StatusBarTest, TheHeightFollowsTheFontAndTheMinimum)
{
    CFrameWnd* pFrame = MakeFrameWithStyle(kFixedFrame);
    SECStatusBar bar;
    ASSERT_TRUE(bar.Create(pFrame));
    // The metrics come from the bar's own font, selected the same way as in TextWidth.
    TEXTMETRIC tm = {};
    {
        CClientDC dc(&bar);
        HGDIOBJ hOld = ::SelectObject(dc.GetSafeHdc(), (HGDIOBJ)bar.SendMessage(WM_GETFONT));
        dc.GetTextMetrics(&tm);
        ::SelectObject(dc.GetSafeHdc(), hOld);
    }
    int borders[3] = {};
    bar.SendMessage(SB_GETBORDERS, 0, (LPARAM)borders);
    // Worked example: with SM_CYBORDER 1, a vertical control border of 2, bar borders of 2 and 0,
    // tmHeight 16 and internal leading 3, the height is 2 * 3 + 2 + 0 + 16 - 3 - 1 = 20.
    int nFontHeight = 2 * (::GetSystemMetrics(SM_CYBORDER) + borders[1]) + bar.m_cyTopBorder + bar.m_cyBottomBorder +
                      tm.tmHeight - tm.tmInternalLeading - 1;
    // Stretched horizontally, the bar asks for the largest width, 32767, and the frame's layout
    // clips it to the frame.
    EXPECT_EQ(CSize(32767, nFontHeight), bar.CalcFixedLayout(TRUE, TRUE));
    // A minimum height above the font height wins, so CalcFixedLayout reports the larger of the
    // two.
    bar.SendMessage(SB_SETMINHEIGHT, nFontHeight + 10);
    EXPECT_EQ(nFontHeight + 10, bar.CalcFixedLayout(TRUE, TRUE).cy);
    // RecalcLayout asks the bar's CalcFixedLayout for its size, so the window takes the raised
    // height.
    pFrame->RecalcLayout();
    CRect window;
    bar.GetWindowRect(&window);
    EXPECT_EQ(nFontHeight + 10, window.Height()) << "the frame gives the bar its height";
    pFrame->DestroyWindow();
}
}  // namespace
namespace
{
// A bar moved or resized without redrawing, as a dock bar lays its bars
// out, is left for the dock bar to repaint: the status bar's borders (the
// control draws its edges) cost no repaint of their own, where a bordered
// plain bar repaints whole. A wider bar is left out: the control repaints
// the panes whose edges move.
TEST(StatusBarTest, AResizeWithoutRedrawPaintsNoBorders)
{
    CFrameWnd* pFrame = MakeFrameWithStyle(kFixedFrame);
    SECStatusBar status;
    ASSERT_TRUE(status.Create(pFrame));
    ASSERT_TRUE(status.SetIndicators(kIndicators, 3));
    pFrame->RecalcLayout();
    // The plain bar sits beside the status bar in the same frame, to compare how each reacts to a
    // move without redraw.
    SolidBar plain(kTopBarSize, kTopFill);
    ASSERT_TRUE(plain.Create(pFrame, TEXT("Plain"), CBRS_TOP, kTopBarID));
    // The plain bar is given its fixed size once, before the cases change it.
    plain.SetWindowPos(NULL, 0, 0, kTopBarSize.cx, kTopBarSize.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    // Every border flag plus bottom alignment. It is set on each bar before its case, and the
    // cases check it is kept.
    const DWORD kBordered = CBRS_ALIGN_BOTTOM | CBRS_BORDER_ANY;
    const struct
    {
        const char* name;
        CControlBar* pBar;
        CSize grow;
        UINT nFlags;
        bool bRepainted;
    } cases[] = {
        { "the status bar taller", &status, CSize(0, 6), SWP_NOMOVE, false },
        { "the status bar lower", &status, CSize(0, -4), SWP_NOMOVE, false },
        { "the status bar moved", &status, CSize(0, 0), SWP_NOSIZE, false },
        { "a plain bar taller", &plain, CSize(0, 6), SWP_NOMOVE, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // SettleWindows after the style change lets its repaint finish. ValidateRect then empties
        // the update region, so any region found afterwards comes from the SetWindowPos alone.
        c.pBar->SetBarStyle(kBordered);
        SettleWindows();
        c.pBar->ValidateRect(NULL);
        CRect before = RectInFrame(c.pBar, pFrame);
        // The bar is asked to move 3 right and 2 down, with its size changed by grow. SWP_NOMOVE
        // or SWP_NOSIZE then decides which half of the request applies.
        CRect asked(before.TopLeft() + CSize(3, 2), before.Size() + c.grow);
        // SWP_NOREDRAW stops Windows from invalidating anything itself. A pending update region
        // can only come from the bar's own handling of the change.
        c.pBar->SetWindowPos(NULL, asked.left, asked.top, asked.Width(), asked.Height(),
                             c.nFlags | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
        CRect update;
        EXPECT_EQ(c.bRepainted, c.pBar->GetUpdateRect(&update) != FALSE);
        if (c.bRepainted)
        {
            // The update rect is in client coordinates and covers the bar's size from before the
            // move.
            EXPECT_EQ(CRect(CPoint(0, 0), before.Size()), update) << "repainted whole";
        }
        EXPECT_EQ(kBordered, c.pBar->GetBarStyle()) << "the borders stay in the bar style";
        // For example, with before at (0, 400, 500, 420), "taller" keeps the top-left and takes
        // the asked size, giving (0, 400, 500, 426). "Moved" takes (3, 402) and keeps 500 by 20.
        CRect expected = c.nFlags & SWP_NOMOVE ? CRect(before.TopLeft(), asked.Size())
                                               : CRect(asked.TopLeft(), before.Size());
        EXPECT_EQ(expected, RectInFrame(c.pBar, pFrame)) << "the bar takes the place asked";
    }
    pFrame->DestroyWindow();
}
}  // namespace
