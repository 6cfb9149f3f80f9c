// Frames with docked and floating control bars: loading from resources,
// the layout of bars around the pane, a row's last bar stretched, the one
// delayed layout at idle time, floating, hiding and docking again;
// floating frames that follow their frame (enabled, shown and active with
// it), size by their edges and show above it; the view commands and key
// indicators; a bar on a common control. Pictures go to
// build/<arch>/pictures/frame_docked.png, frame_floating.png,
// floating_sync_frame.png, floating_sync_mini.png, floating_above_owner.png,
// floating_at_start_mini.png, control_toolbar.png and dock_stretched.png.
#include <framework/framework.h>
#include <gtest/gtest.h>

#include "frame_fixture.h"
#include "gui_test_app.h"
#include "gui_resources.h"
#include "picture.h"
#include "recorder.h"

#include <string>
#include <utility>
#include <vector>

namespace
{
// Counts every RecalcLayout call before handing it to the base frame. Tests reset m_nLayouts to
// zero just before the steps they measure, so the count covers only those steps.
class CountingFrame : public CFrameWnd
{
public:
    int m_nLayouts = 0;
    void RecalcLayout(BOOL bNotify = TRUE) override
    {
        ++m_nLayouts;
        CFrameWnd::RecalcLayout(bNotify);
    }
};

// A frame that shows its menu some other way (a menu bar) keeps it off its window.
class MenuLessFrame : public CFrameWnd
{
public:
    // Returning NULL means the frame gets no window menu. In the third load case the test still
    // expects the title and accelerators from the resource, but a null m_hMenuDefault.
    HMENU LoadFrameMenu(UINT) override { return NULL; }
};

// Each case loads a frame from a resource id and checks its title, window menu, default menu and
// accelerator table against the table. IDR_BARE_FRAME expects an empty title with no menu or
// accelerators. m_nIDHelp is expected to equal the id passed in, whether or not the resource
// exists.
TEST(FrameTest, LoadFrameTakesMenuAcceleratorsAndTitleOfItsResource)
{
    static const struct
    {
        UINT nID;
        bool bMenuStep;  // the frame's own menu step gives no menu
        const char* title;
        bool bMenu;
        bool bAccelerators;
    } cases[] = {
        { IDR_FRAME, false, "Batch frame", true, true },
        { IDR_BARE_FRAME, false, "", false, false },  // no resources: a frame without menu or title
        { IDR_FRAME, true, "Batch frame", false, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.nID);
        // Only the frame class differs between the first and third cases, and both use IDR_FRAME.
        // A difference in menu results therefore comes from the LoadFrameMenu override alone.
        CFrameWnd* pFrame = c.bMenuStep ? new MenuLessFrame : new CFrameWnd;
        ASSERT_TRUE(pFrame->LoadFrame(c.nID, WS_OVERLAPPEDWINDOW));
        CString text;
        pFrame->GetWindowText(text);
        EXPECT_STREQ(c.title, text);
        EXPECT_EQ(c.bMenu, ::GetMenu(pFrame->m_hWnd) != NULL);
        EXPECT_EQ(c.bMenu, pFrame->m_hMenuDefault != NULL);
        EXPECT_EQ(c.bAccelerators, pFrame->m_hAccelTable != NULL);
        EXPECT_EQ(c.nID, pFrame->m_nIDHelp);
        pFrame->DestroyWindow();
    }
}

// Two top bars and a left bar are docked, then the second top bar is moved into the first one's
// row. The expected rectangles give the top dock bar the full client width and the left dock bar
// the height below it. The pane gets the rest.
TEST(FrameTest, BarsTakeTheirEdgesAndThePaneGetsTheRest)
{
    CFrameWnd* pFrame = MakeFrame();
    pFrame->EnableDocking(CBRS_ALIGN_ANY);
    SolidBar top(kTopBarSize, kTopFill), second(kTopBarSize, kTopFill), left(kLeftBarSize, kLeftFill);
    CWnd pane;
    ASSERT_TRUE(pane.Create(NULL, NULL, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), pFrame, AFX_IDW_PANE_FIRST));
    CreateDocked(pFrame, top, TEXT("Top"), CBRS_TOP, kTopBarID, CBRS_ALIGN_TOP);
    CreateDocked(pFrame, second, TEXT("Second"), CBRS_TOP, kSecondTopBarID, CBRS_ALIGN_TOP);
    CreateDocked(pFrame, left, TEXT("Left"), CBRS_LEFT, kLeftBarID, CBRS_ALIGN_LEFT);
    // The layout must run before the first bar's rectangle is read; until then the bar has no
    // position to aim the drop at.
    pFrame->RecalcLayout();
    // Dropped over the first bar's right end: the same row, after it.
    CRect topRect;
    top.GetWindowRect(&topRect);
    // The drop rectangle straddles the first bar's right edge by 10 pixels each way. For example,
    // a bar ending at x=100 gives 90..110, which falls inside that row rather than opening a new
    // one.
    CRect beside(topRect.right - 10, topRect.top, topRect.right + 10, topRect.bottom);
    pFrame->DockControlBar(&second, AFX_IDW_DOCKBAR_TOP, &beside);
    pFrame->RecalcLayout();

    static const struct
    {
        UINT nID;
        CRect rect;
    } expected[] = {
        { AFX_IDW_DOCKBAR_TOP, CRect(0, 0, kClientWidth, kTopBarSize.cy) },
        { AFX_IDW_DOCKBAR_LEFT, CRect(0, kTopBarSize.cy, kLeftBarSize.cx, kClientHeight) },
        { AFX_IDW_PANE_FIRST, CRect(kLeftBarSize.cx, kTopBarSize.cy, kClientWidth, kClientHeight) },
    };
    for (const auto& e : expected)
    {
        SCOPED_TRACE(e.nID);
        EXPECT_EQ(e.rect, RectInFrame(pFrame->GetDlgItem(e.nID), pFrame));
    }
    // With two bars of kTopBarSize.cx each in one row, the second spans kTopBarSize.cx to twice
    // that. The row stays one bar high, which is why the top dock bar above keeps the height
    // kTopBarSize.cy.
    EXPECT_EQ(CRect(kTopBarSize.cx, 0, 2 * kTopBarSize.cx, kTopBarSize.cy), RectInFrame(&second, pFrame))
        << "a bar dropped beside another shares its row";

    CRect left_over;
    // A reposQuery moves nothing. It only fills left_over with the rectangle the pane would get,
    // so it must match the pane's rectangle after the real layout above.
    pFrame->RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST, CWnd::reposQuery, &left_over);
    EXPECT_EQ(expected[2].rect, left_over) << "a query gives the pane's rectangle";
    pFrame->DestroyWindow();
}

// A bar that takes all the length a stretch offers.
class StretchingBar : public SolidBar
{
public:
    StretchingBar() : SolidBar(kTopBarSize, kLeftFill) {}
    // Asked with LM_STRETCH, the bar claims 32767 pixels, more than any row offers. In every other
    // mode it keeps kTopBarSize. The test expects the laid-out bar to end at the dock bar's edge,
    // not at 32767.
    CSize CalcDynamicLayout(int, DWORD nMode) override
    {
        return (nMode & LM_STRETCH) ? CSize(32767, kTopBarSize.cy) : kTopBarSize;
    }
};

// Runs twice. Alone, the stretching bar must start at the dock bar's left edge. After a first bar,
// it must start where that bar ends. In both runs it must end at the dock bar's right edge, in the
// same single row.
TEST(FrameTest, TheLastBarOfARowStretchesOverTheRestOfTheSide)
{
    static const bool kWithBarBefore[] = { false, true };
    for (bool bBefore : kWithBarBefore)
    {
        SCOPED_TRACE(bBefore);
        CFrameWnd* pFrame = MakeFrame();
        pFrame->EnableDocking(CBRS_ALIGN_ANY);
        SolidBar first(kTopBarSize, kTopFill);
        StretchingBar stretching;
        if (bBefore)
            CreateDocked(pFrame, first, TEXT("First"), CBRS_TOP, kTopBarID, CBRS_ALIGN_TOP);
        ASSERT_TRUE(stretching.Create(pFrame, TEXT("Stretching"), CBRS_TOP, kSecondTopBarID));
        stretching.EnableDocking(CBRS_ALIGN_TOP);
        CRect beside(0, 0, 0, 0);
        if (bBefore)
        {
            pFrame->RecalcLayout();
            first.GetWindowRect(&beside);
            // Shifting the first bar's screen rectangle right by its own width gives a drop
            // rectangle just after it. For example, x 0..40 becomes 40..80, which stays in that
            // row.
            beside.OffsetRect(beside.Width(), 0);  // in the first bar's row, after it
        }
        // Without a first bar, a NULL rectangle docks the stretching bar in the default place, on
        // a row of its own.
        pFrame->DockControlBar(&stretching, AFX_IDW_DOCKBAR_TOP, bBefore ? &beside : NULL);
        pFrame->RecalcLayout();
        CRect dockBar = RectInFrame(pFrame->GetControlBar(AFX_IDW_DOCKBAR_TOP), pFrame);
        CRect bar = RectInFrame(&stretching, pFrame);
        EXPECT_EQ(bBefore ? RectInFrame(&first, pFrame).right : dockBar.left, bar.left);
        EXPECT_EQ(dockBar.right, bar.right);
        EXPECT_EQ(dockBar.top, bar.top) << "one row";
        if (bBefore)
        {
            pFrame->UpdateWindow();
            // The test treats an empty string from SavePng as a failure to write the picture.
            EXPECT_NE("", Picture::OfWindow(pFrame->m_hWnd).SavePng("dock_stretched"));
        }
        pFrame->DestroyWindow();
    }
}

// The frame's own dock bar is a RecordedWindow, so its messages can be picked out of the recorder.
// The layouts are counted on the frame.
TEST(FrameTest, ChangesGiveOneLayoutAtIdle)
{
    CountingFrame* pFrame = MakeFrame<CountingFrame>();
    RecordedWindow<CDockBar> dockBar;
    ASSERT_TRUE(dockBar.Create(pFrame, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, AFX_IDW_DOCKBAR_TOP));
    SolidBar bar(kTopBarSize, kTopFill);
    ASSERT_TRUE(bar.Create(pFrame, TEXT("Top"), CBRS_TOP, kTopBarID));
    bar.EnableDocking(CBRS_ALIGN_TOP);
    pFrame->DockControlBar(&bar);
    // This first idle pass carries out the layout left over from docking, so that layout is not
    // counted against the steps below.
    AfxIdleUpdateFrames();

    MessageRecorder recorder;
    pFrame->m_nLayouts = 0;
    // Three delayed shows and an explicit DelayRecalcLayout must lay nothing out at once, and the
    // bar must stay visible until idle time. The last request, hide, is the one that should take
    // effect.
    pFrame->ShowControlBar(&bar, FALSE, TRUE);
    pFrame->DelayRecalcLayout();
    pFrame->ShowControlBar(&bar, TRUE, TRUE);
    pFrame->ShowControlBar(&bar, FALSE, TRUE);
    EXPECT_EQ(0, pFrame->m_nLayouts) << "nothing is laid out before idle time";
    EXPECT_TRUE(bar.IsWindowVisible());
    AfxIdleUpdateFrames();
    // A second idle pass with nothing pending must not lay out again. The expected list has one
    // WM_SIZEPARENT and one WM_IDLEUPDATECMDUI from each pass.
    AfxIdleUpdateFrames();

    const std::vector<std::string> expected = { "WM_SIZEPARENT", "WM_IDLEUPDATECMDUI", "WM_IDLEUPDATECMDUI" };
    std::vector<std::string> seen;
    for (const RecordedMessage& m : recorder.Messages())
    {
        // Only messages sent to this dock bar, and only these two kinds, are kept, so other
        // windows' traffic cannot change the sequence.
        if (m.hWnd == dockBar.m_hWnd && m.message == WM_SIZEPARENT)
            seen.push_back("WM_SIZEPARENT");
        else if (m.hWnd == dockBar.m_hWnd && m.message == WM_IDLEUPDATECMDUI)
            seen.push_back("WM_IDLEUPDATECMDUI");
    }
    EXPECT_EQ(expected, seen);
    EXPECT_EQ(1, pFrame->m_nLayouts);
    EXPECT_FALSE(bar.IsWindowVisible()) << "the last delayed show wins";
    EXPECT_EQ(0, RectInFrame(&dockBar, pFrame).Height()) << "a dock bar without visible bars has no thickness";
    pFrame->DestroyWindow();
}

// For each kind of modal loop, WM_ENTERIDLE must carry out the pending delayed layout exactly
// once, as idle time would. m_nLayouts is reset every round, so each round is counted on its own.
TEST(FrameTest, IdleWorkRunsWhileAMenuOrModalLoopIsIdle)
{
    static const UINT kLoops[] = { MSGF_MENU, MSGF_DIALOGBOX };
    CountingFrame* pFrame = MakeFrame<CountingFrame>();
    for (UINT nWhy : kLoops)
    {
        SCOPED_TRACE(nWhy);
        pFrame->m_nLayouts = 0;
        pFrame->DelayRecalcLayout();
        pFrame->SendMessage(WM_ENTERIDLE, nWhy, 0);
        EXPECT_EQ(1, pFrame->m_nLayouts);
    }
    pFrame->DestroyWindow();
}

TEST(FrameTest, FloatedBarHidesWithItsFrameAndDocksBackInItsPlace)
{
    CFrameWnd* pFrame = MakeFrame();
    pFrame->EnableDocking(CBRS_ALIGN_ANY);
    SolidBar first(kTopBarSize, kTopFill), floated(kLeftBarSize, kLeftFill), last(kTopBarSize, kTopFill);
    CreateDocked(pFrame, first, TEXT("First"), CBRS_TOP, kTopBarID, CBRS_ALIGN_TOP);
    CreateDocked(pFrame, floated, TEXT("Steps"), CBRS_TOP, kLeftBarID, CBRS_ALIGN_TOP);
    CreateDocked(pFrame, last, TEXT("Last"), CBRS_TOP, kSecondTopBarID, CBRS_ALIGN_TOP);
    // Each bar docked without a rectangle opens a row: null, first, null, floated, null, ...
    const int kMiddleEntry = 3;
    CDockBar* pTop = (CDockBar*)pFrame->GetControlBar(AFX_IDW_DOCKBAR_TOP);
    ASSERT_EQ(kMiddleEntry, pTop->FindBar(&floated));

    // A fixed screen point. After the floating frame is closed and shown again, its top-left is
    // expected back at exactly this point.
    const CPoint kFloatAt(480, 60);
    pFrame->FloatControlBar(&floated, kFloatAt);
    ASSERT_TRUE(floated.IsFloating());
    CFrameWnd* pMini = floated.GetParentFrame();
    ASSERT_TRUE(pMini != NULL && pMini->IsKindOf(RUNTIME_CLASS(CMiniDockFrameWnd)));
    CRect client;
    pMini->GetClientRect(&client);
    EXPECT_EQ(kLeftBarSize, client.Size()) << "the floating frame fits its bar";
    CString title;
    pMini->GetWindowText(title);
    EXPECT_STREQ("Steps", title);
    EXPECT_EQ(pFrame, floated.GetDockingFrame());
    EXPECT_EQ(2, pTop->GetDockedCount()) << "the top dock bar keeps the other two";

    // Closing the floating frame hides it with its bar; showing the bar brings both back.
    pMini->SendMessage(WM_CLOSE);
    // The idle pass runs after the close so that any delayed hide has taken effect before
    // visibility is read.
    AfxIdleUpdateFrames();
    EXPECT_FALSE(pMini->IsWindowVisible());
    EXPECT_FALSE(floated.IsVisible());
    pFrame->ShowControlBar(&floated, TRUE, TRUE);
    AfxIdleUpdateFrames();
    EXPECT_TRUE(pMini->IsWindowVisible());
    CRect miniRect;
    pMini->GetWindowRect(&miniRect);
    EXPECT_EQ(kFloatAt, miniRect.TopLeft());

    // Docking it again without a rectangle puts it back between the others.
    HWND hMini = pMini->m_hWnd;
    pFrame->DockControlBar(&floated);
    EXPECT_FALSE(::IsWindow(hMini)) << "an emptied floating frame goes";
    EXPECT_EQ(kMiddleEntry, pTop->FindBar(&floated));
    EXPECT_FALSE(floated.IsFloating());
    pFrame->DestroyWindow();
}

// A frame that notes each bar shown or hidden through it.
class ShowingFrame : public CFrameWnd
{
public:
    // Each entry is a bar's control id and its bShow value, recorded in call order before the base
    // frame acts.
    std::vector<std::pair<UINT, BOOL>> m_shown;  // bar id, shown
    void ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL bDelay) override
    {
        m_shown.push_back({ (UINT)pBar->GetDlgCtrlID(), bShow });
        CFrameWnd::ShowControlBar(pBar, bShow, bDelay);
    }
};

// Both the ID_VIEW_TOOLBAR command and closing a floating frame must go through the frame's
// overridable ShowControlBar. The expected list follows the order of those two actions, each
// hiding its bar.
TEST(FrameTest, TheFrameworkShowsAndHidesBarsThroughTheFramesOwnStep)
{
    ShowingFrame* pFrame = MakeFrame<ShowingFrame>();
    pFrame->EnableDocking(CBRS_ALIGN_ANY);
    SolidBar toolbar(kTopBarSize, kTopFill), floated(kLeftBarSize, kLeftFill);
    CreateDocked(pFrame, toolbar, TEXT("Toolbar"), CBRS_TOP, ID_VIEW_TOOLBAR, CBRS_ALIGN_TOP);
    CreateDocked(pFrame, floated, TEXT("Steps"), CBRS_TOP, kLeftBarID, CBRS_ALIGN_TOP);
    pFrame->FloatControlBar(&floated, CPoint(480, 60));

    pFrame->SendMessage(WM_COMMAND, ID_VIEW_TOOLBAR);     // the view command
    floated.GetParentFrame()->SendMessage(WM_CLOSE);       // the floating frame hides its bars
    AfxIdleUpdateFrames();
    const std::vector<std::pair<UINT, BOOL>> kExpected = { { ID_VIEW_TOOLBAR, FALSE }, { kLeftBarID, FALSE } };
    EXPECT_EQ(kExpected, pFrame->m_shown);
    EXPECT_FALSE(toolbar.IsVisible());
    EXPECT_FALSE(floated.IsVisible());
    pFrame->DestroyWindow();
}

TEST(FrameTest, DockedAndFloatingBarsArePictured)
{
    CFrameWnd* pFrame = MakeFrame();
    pFrame->EnableDocking(CBRS_ALIGN_ANY);
    SolidBar* pTop = new SolidBar(kTopBarSize, kTopFill);
    SolidBar* pFloat = new SolidBar(kLeftBarSize, kLeftFill);
    // Both bars are created on the heap with m_bAutoDelete set, unlike the stack bars in the other
    // tests.
    pTop->m_bAutoDelete = pFloat->m_bAutoDelete = TRUE;
    ASSERT_TRUE(pTop->Create(pFrame, TEXT("Top"), CBRS_TOP, kTopBarID));
    ASSERT_TRUE(pFloat->Create(pFrame, TEXT("Floating"), CBRS_TOP, kLeftBarID));
    pTop->EnableDocking(CBRS_ALIGN_ANY);
    pFloat->EnableDocking(CBRS_ALIGN_ANY);
    pFrame->DockControlBar(pTop);
    CRect frameRect;
    pFrame->GetWindowRect(&frameRect);
    // The floating point is 150 by 120 pixels inside the frame's window. The floating frame
    // therefore overlaps the frame, and each picture is checked only at its own bar's centre.
    pFrame->FloatControlBar(pFloat, CPoint(frameRect.left + 150, frameRect.top + 120));
    AfxIdleUpdateFrames();
    pFrame->UpdateWindow();
    CFrameWnd* pMini = pFloat->GetParentFrame();
    pMini->UpdateWindow();

    Picture frame = Picture::OfWindow(pFrame->m_hWnd);
    ASSERT_FALSE(frame.Empty());
    CRect barRect;
    pTop->GetWindowRect(&barRect);
    // The picture covers the whole window, so a screen point is converted by subtracting the
    // window's top-left. For example, a centre at (250,90) with the frame at (100,50) gives
    // (150,40).
    CPoint inside = barRect.CenterPoint() - frameRect.TopLeft();
    EXPECT_EQ(kTopFill, frame.At(inside.x, inside.y));
    EXPECT_NE("", frame.SavePng("frame_docked"));
    Picture mini = Picture::OfWindow(pMini->m_hWnd);
    CRect miniRect, floatRect;
    pMini->GetWindowRect(&miniRect);
    pFloat->GetWindowRect(&floatRect);
    inside = floatRect.CenterPoint() - miniRect.TopLeft();
    EXPECT_EQ(kLeftFill, mini.At(inside.x, inside.y));
    EXPECT_NE("", mini.SavePng("frame_floating"));
    pFrame->DestroyWindow();
}
// A floating frame whose WindowProc logs to the thread's recorder.
class RecordedMiniFrame : public RecordedWindow<CMiniDockFrameWnd>
{
    // Dynamic creation lets this class serve as a frame's m_pFloatingFrameClass, so the frame
    // builds recorded floating frames when it floats a bar.
    DECLARE_DYNCREATE(RecordedMiniFrame)
};
IMPLEMENT_DYNCREATE(RecordedMiniFrame, CMiniDockFrameWnd)

// The WM_FLOATSTATUS bits hWnd was sent, by name, in order.
std::vector<std::string> FloatStatuses(const MessageRecorder& recorder, HWND hWnd)
{
    static const struct
    {
        DWORD dwBit;
        const char* name;
    } kBits[] = { { FS_SHOW, "show" },     { FS_HIDE, "hide" },       { FS_ACTIVATE, "activate" },
                  { FS_DEACTIVATE, "deactivate" }, { FS_ENABLE, "enable" }, { FS_DISABLE, "disable" } };
    std::vector<std::string> names;
    for (const RecordedMessage& m : recorder.Messages())
    {
        // A single message with several bits yields several names, in table order. For example,
        // FS_SHOW|FS_ACTIVATE gives "show" then "activate".
        for (const auto& b : kBits)
        {
            if (m.hWnd == hWnd && m.message == WM_FLOATSTATUS && (m.wParam & b.dwBit))
                names.push_back(b.name);
        }
    }
    return names;
}

// Whether the window's caption, as its DC shows it, is drawn in the active
// caption colours (more pixels of those than of the inactive ones).
bool CaptionLooksActive(CWnd* pWnd, const char* pictureName)
{
    Picture picture = Picture::OfWindow(pWnd->m_hWnd);
    // Every call saves under the given name and overwrites the previous file, so the saved picture
    // shows the last check.
    picture.SavePng(pictureName);
    CRect window;
    pWnd->GetWindowRect(&window);
    CPoint client(0, 0);
    pWnd->ClientToScreen(&client);
    // This is the offset of the client origin from the window's top-left. Here cx is the side
    // border width, and cy is the border plus the caption height.
    CSize border = client - window.TopLeft();
    const COLORREF active[] = { ::GetSysColor(COLOR_ACTIVECAPTION), ::GetSysColor(COLOR_GRADIENTACTIVECAPTION) };
    const COLORREF inactive[] = { ::GetSysColor(COLOR_INACTIVECAPTION), ::GetSysColor(COLOR_GRADIENTINACTIVECAPTION) };
    int nActive = 0, nInactive = 0;
    // Rows from the border width down to the client top cover the caption band, and columns skip
    // the border on both sides. For example, an offset of (8,31) on a 400-wide picture scans y
    // 8..30 and x 8..391.
    for (int y = border.cx; y < border.cy; ++y)
    {
        for (int x = border.cx; x < picture.Width() - border.cx; ++x)
        {
            COLORREF c = picture.At(x, y);
            // Two colours are counted for each state because a caption can be drawn as a gradient
            // between them.
            nActive += c == active[0] || c == active[1];
            nInactive += c == inactive[0] || c == inactive[1];
        }
    }
    // A tie, including a caption with none of these colours, counts as inactive.
    return nActive > nInactive;
}

// The floating frame class is swapped for a recorded one, so the WM_FLOATSTATUS messages it
// receives can be read back. Each step acts on the frame or moves activation, then checks the
// status bits, the floating frame's enabled and visible state, and both captions.
TEST(FloatingFrameTest, AFloatingFrameFollowsItsFrame)
{
    CFrameWnd* pFrame = MakeFrame();
    pFrame->m_pFloatingFrameClass = RUNTIME_CLASS(RecordedMiniFrame);
    pFrame->EnableDocking(CBRS_ALIGN_ANY);
    SolidBar bar(kLeftBarSize, kLeftFill);
    CreateDocked(pFrame, bar, TEXT("Steps"), CBRS_TOP, kLeftBarID, CBRS_ALIGN_ANY);
    CRect frameRect;
    pFrame->GetWindowRect(&frameRect);
    pFrame->FloatControlBar(&bar, frameRect.CenterPoint());
    CFrameWnd* pMini = bar.GetParentFrame();
    ASSERT_TRUE(pMini->IsKindOf(RUNTIME_CLASS(RecordedMiniFrame)));
    // A second top-level window beside the frame gives activation somewhere to go other than the
    // frame or its floating frame.
    CFrameWnd* pOther = new CFrameWnd;
    ASSERT_TRUE(pOther->Create(NULL, TEXT("Other"), WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                               CRect(frameRect.right + 10, frameRect.top, frameRect.right + 210, frameRect.top + 150)));
    pFrame->ActivateFrame();
    SettleWindows();

    enum Action { kDisable, kEnable, kActivateFloating, kActivateOther, kHide, kShow, kActivateFrame };
    static const struct
    {
        const char* name;
        Action action;
        std::vector<std::string> statuses;
        bool bEnabled, bVisible, bCaptionsActive;
    } steps[] = {
        { "a modal dialog disables both", kDisable, { "disable" }, false, true, true },
        { "and enables both", kEnable, { "enable" }, true, true, true },
        { "the floating frame keeps the frame's caption active", kActivateFloating, {}, true, true, true },
        { "another window takes both captions", kActivateOther, {}, true, true, false },
        { "hiding the frame hides it", kHide, { "hide" }, true, false, false },
        { "showing the frame shows it", kShow, { "show" }, true, true, false },
        { "activating the frame activates both", kActivateFrame, {}, true, true, true },
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.name);
        // Each step gets a new recorder, so FloatStatuses reads that step's messages alone.
        MessageRecorder recorder;
        switch (step.action)
        {
        case kDisable: pFrame->EnableWindow(FALSE); break;
        case kEnable: pFrame->EnableWindow(TRUE); break;
        case kActivateFloating: ::SetActiveWindow(pMini->m_hWnd); break;
        case kActivateOther: ::SetActiveWindow(pOther->m_hWnd); break;
        case kHide: pFrame->ShowWindow(SW_HIDE); break;
        case kShow: pFrame->ShowWindow(SW_SHOWNA); break;
        case kActivateFrame: ::SetActiveWindow(pFrame->m_hWnd); break;
        }
        SettleWindows();
        std::vector<std::string> statuses = FloatStatuses(recorder, pMini->m_hWnd);
        // An empty status list marks an activation step. Activation can send several activate and
        // deactivate bits, so only the last one is compared.
        if (step.statuses.empty())
        {
            // Activation: what counts is the last word.
            ASSERT_FALSE(statuses.empty());
            EXPECT_EQ(step.bCaptionsActive ? "activate" : "deactivate", statuses.back());
        }
        else
        {
            EXPECT_EQ(step.statuses, statuses);
        }
        EXPECT_EQ(step.bEnabled, pMini->IsWindowEnabled() != FALSE);
        EXPECT_EQ(step.bVisible, pMini->IsWindowVisible() != FALSE);
        // The captions of a hidden floating frame cannot be pictured, so they are checked only
        // when the step leaves it visible.
        if (step.bVisible)
        {
            // A loaded desktop repaints captions late: wait for the look the
            // step gives, which a wrong state never reaches.
            EXPECT_TRUE(SettleUntil([&] {
                return CaptionLooksActive(pFrame, "floating_sync_frame") == step.bCaptionsActive;
            })) << "the frame's caption";
            EXPECT_TRUE(SettleUntil([&] {
                return CaptionLooksActive(pMini, "floating_sync_mini") == step.bCaptionsActive;
            })) << "the floating frame's caption";
        }
    }

    // A click on the floating frame while another window is active activates the frame it floats for.
    ::SetActiveWindow(pOther->m_hWnd);
    // ActivateTopParent on the floating frame must activate the frame it floats for, even though
    // another window is active.
    pMini->ActivateTopParent();
    EXPECT_EQ(pFrame->m_hWnd, ::GetActiveWindow());
    pOther->DestroyWindow();
    pFrame->DestroyWindow();
}

// Hit tests on a dynamic floating frame: the middles of the left and right edges give HTLEFT and
// HTRIGHT. The corners give only HTTOP or HTBOTTOM, never a diagonal code.
TEST(FloatingFrameTest, TheFloatingFrameSizesByItsEdgesOnly)
{
    CFrameWnd* pFrame = MakeFrame();
    pFrame->EnableDocking(CBRS_ALIGN_ANY);
    SolidBar bar(kLeftBarSize, kLeftFill);
    CreateDocked(pFrame, bar, TEXT("Steps"), CBRS_TOP | CBRS_SIZE_DYNAMIC, kLeftBarID, CBRS_ALIGN_ANY);
    CRect frameRect;
    pFrame->GetWindowRect(&frameRect);
    pFrame->FloatControlBar(&bar, frameRect.CenterPoint());
    CFrameWnd* pMini = bar.GetParentFrame();
    EXPECT_TRUE(pMini->GetStyle() & WS_THICKFRAME);
    CRect rect;
    pMini->GetWindowRect(&rect);
    const CPoint kCentre = rect.CenterPoint();
    static const struct
    {
        int dx, dy;  // -1: the left or top border, 1: the right or bottom, 0: the middle
        LRESULT nHit;
    } cases[] = {
        { -1, 0, HTLEFT },  { 1, 0, HTRIGHT },   { 0, 1, HTBOTTOM },
        { -1, 1, HTBOTTOM }, { 1, 1, HTBOTTOM }, { -1, -1, HTTOP }, { 1, -1, HTTOP },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        // The last pixel inside is right - 1 and bottom - 1, because a window rectangle excludes
        // its right and bottom edges.
        CPoint at(c.dx < 0 ? rect.left : c.dx > 0 ? rect.right - 1 : kCentre.x,
                  c.dy < 0 ? rect.top : c.dy > 0 ? rect.bottom - 1 : kCentre.y);
        // The point is in screen coordinates, which is what WM_NCHITTEST takes in lParam.
        EXPECT_EQ(c.nHit, pMini->SendMessage(WM_NCHITTEST, 0, MAKELPARAM(at.x, at.y)));
    }
    pFrame->DestroyWindow();
}

// Floats its bar while it is being made, as a saved layout does.
class FloatingAtStartFrame : public CFrameWnd
{
public:
    SolidBar m_bar{ kLeftBarSize, kLeftFill };
    // This must be set before Create, because OnCreateClient floats the bar at this point.
    CPoint m_floatAt;
    // Floats the bar during creation, before the frame is ever shown. The floating frame therefore
    // exists while its owner is still hidden, which the test relies on.
    BOOL OnCreateClient(LPCREATESTRUCT, CCreateContext*) override
    {
        EnableDocking(CBRS_ALIGN_ANY);
        if (!m_bar.Create(this, TEXT("Steps"), CBRS_TOP, kLeftBarID))
            return FALSE;
        m_bar.EnableDocking(CBRS_ALIGN_ANY);
        FloatControlBar(&m_bar, m_floatAt);
        return TRUE;
    }
};

TEST(FloatingFrameTest, ABarFloatedWhileTheFrameIsMadeShowsAboveIt)
{
    const CRect kFrameRect(30, 30, 430, 330);
    FloatingAtStartFrame* pFrame = new FloatingAtStartFrame;
    pFrame->m_floatAt = kFrameRect.CenterPoint();
    ASSERT_TRUE(pFrame->Create(NULL, TEXT("Floating at start"), WS_OVERLAPPEDWINDOW, kFrameRect));
    CFrameWnd* pMini = pFrame->m_bar.GetParentFrame();
    // The floating frame must stay hidden until its owner is shown.
    EXPECT_FALSE(pMini->IsWindowVisible()) << "not before its owner";
    pFrame->ShowWindow(SW_SHOW);
    pFrame->UpdateWindow();
    EXPECT_TRUE(SettleUntil([&] { return ::GetForegroundWindow() == pFrame->m_hWnd; })) << "the shown frame is active";
    SettleWindows();
    EXPECT_TRUE(pMini->IsWindowVisible());
    bool bAbove = false;
    // Walks the z-order below the floating frame. Meeting the frame there means the floating frame
    // is above it.
    for (HWND hWnd = ::GetWindow(pMini->m_hWnd, GW_HWNDNEXT); hWnd != NULL && !bAbove;
         hWnd = ::GetWindow(hWnd, GW_HWNDNEXT))
        bAbove = hWnd == pFrame->m_hWnd;
    EXPECT_TRUE(bAbove) << "the floating frame is above its owner";
    EXPECT_TRUE(SettleUntil([&] { return CaptionLooksActive(pMini, "floating_at_start_mini"); }))
        << "it comes with the active frame's caption";

    // On the screen the bar shows over the frame, once the display has drawn them.
    CRect barRect;
    pFrame->m_bar.GetWindowRect(&barRect);
    CPoint inside = barRect.CenterPoint() - kFrameRect.TopLeft();
    Picture screen;
    // The screen is read again until the bar's colour appears at the point, because the display
    // may draw late. The result is then asserted separately, since SettleUntil's return value is
    // not checked here.
    SettleUntil([&] {
        HDC hScreen = ::GetDC(NULL);
        screen = Picture::OfDC(hScreen, kFrameRect.left, kFrameRect.top, kFrameRect.Width(), kFrameRect.Height());
        ::ReleaseDC(NULL, hScreen);
        return screen.At(inside.x, inside.y) == kLeftFill;
    });
    EXPECT_EQ(kLeftFill, screen.At(inside.x, inside.y));
    EXPECT_NE("", screen.SavePng("floating_above_owner"));
    pFrame->DestroyWindow();
}

TEST(FrameTest, ViewCommandsToggleTheBarsAndIndicatorsShowTheLockKeys)
{
    CFrameWnd* pFrame = MakeFrame();
    SolidBar status(kTopBarSize, kTopFill);
    ASSERT_TRUE(status.Create(pFrame, TEXT("Status"), CBRS_BOTTOM, AFX_IDW_STATUS_BAR));
    HMENU hPopup = ::CreatePopupMenu();
    ::AppendMenuA(hPopup, MF_STRING, ID_VIEW_STATUS_BAR, "Status Bar");
    ::AppendMenuA(hPopup, MF_STRING, ID_VIEW_TOOLBAR, "Toolbar");  // the frame has none
    ::AppendMenuA(hPopup, MF_STRING, ID_INDICATOR_CAPS, "CAP");
    // Menu states are compared only after masking to the checked and grayed bits, so 0 means
    // enabled and unchecked.
    const UINT kChecked = MF_CHECKED, kGrey = MF_GRAYED, kPlain = 0;
    static const struct
    {
        bool bToggle;
        bool bCapsLock;
        UINT nStatusBar, nToolbar, nCaps;  // menu states
    } steps[] = {
        { false, false, kChecked, kGrey, kGrey },
        { true, true, kPlain, kGrey, kPlain },
        { true, false, kChecked, kGrey, kGrey },
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(testing::Message() << step.bToggle << step.bCapsLock);
        if (step.bToggle)
            pFrame->SendMessage(WM_COMMAND, ID_VIEW_STATUS_BAR);
        // The low bit of a key's state byte is its toggle, so 1 turns CapsLock on and 0 turns it
        // off for this thread.
        BYTE keys[256];
        ::GetKeyboardState(keys);
        keys[VK_CAPITAL] = step.bCapsLock ? 1 : 0;
        ::SetKeyboardState(keys);
        EXPECT_EQ(step.nStatusBar == kChecked, status.IsWindowVisible() != FALSE);
        // WM_INITMENUPOPUP makes the frame update the popup's items. The toolbar item is expected
        // grey because the frame has no toolbar, and the CAP item is grey while CapsLock is off.
        pFrame->SendMessage(WM_INITMENUPOPUP, (WPARAM)hPopup, 0);
        EXPECT_EQ(step.nStatusBar, ::GetMenuState(hPopup, ID_VIEW_STATUS_BAR, MF_BYCOMMAND) & (kChecked | kGrey));
        EXPECT_EQ(step.nToolbar, ::GetMenuState(hPopup, ID_VIEW_TOOLBAR, MF_BYCOMMAND) & (kChecked | kGrey));
        EXPECT_EQ(step.nCaps, ::GetMenuState(hPopup, ID_INDICATOR_CAPS, MF_BYCOMMAND) & (kChecked | kGrey));
    }
    ::DestroyMenu(hPopup);
    pFrame->DestroyWindow();
}

// A tool bar on the system's tool bar control; it records its bar style changes.
class ControlToolBar : public CControlBar
{
public:
    // Each entry is an (old, new) bar style pair, one for each change reported.
    std::vector<std::pair<DWORD, DWORD>> m_changes;
    void OnBarStyleChange(DWORD dwOldStyle, DWORD dwNewStyle) override
    {
        m_changes.push_back({ dwOldStyle, dwNewStyle });
    }
    // A fixed size, so docking and layout do not depend on the control's own measurements.
    CSize CalcFixedLayout(BOOL, BOOL) override { return kTopBarSize; }
};

TEST(ControlBarTest, ABarOnACommonControlKeepsBothStylesAndLetsTheControlPaintAndTakeClicks)
{
    const DWORD kBarStyle = CBRS_ALIGN_TOP;
    // TBSTYLE_FLAT and CCS_NODIVIDER share numbers with CBRS_BORDER_BOTTOM and CBRS_FLOAT_MULTI.
    const DWORD kControlStyle = TBSTYLE_FLAT | TBSTYLE_LIST | CCS_NODIVIDER | CCS_NOPARENTALIGN | CCS_NORESIZE;
    RecordedWindow<CFrameWnd>* pFrame = MakeFrame<RecordedWindow<CFrameWnd>>();
    pFrame->EnableDocking(CBRS_ALIGN_ANY);
    ControlToolBar bar;
    // The style is set twice to the same value. The second call is no change, so one recorded
    // change is expected.
    bar.SetBarStyle(kBarStyle);
    bar.SetBarStyle(kBarStyle);
    EXPECT_EQ(1u, bar.m_changes.size()) << "only a change is told";
    ASSERT_TRUE(bar.Create(TOOLBARCLASSNAME, NULL, WS_CHILD | WS_VISIBLE | kControlStyle, CRect(0, 0, 0, 0), pFrame,
                           kTopBarID));
    // After Create, the bar style must be the one set before, and the control's window style bits
    // must all survive, despite the overlapping numbers.
    EXPECT_EQ(kBarStyle, bar.GetBarStyle());
    EXPECT_EQ(kControlStyle, bar.GetStyle() & kControlStyle);
    EXPECT_TRUE(bar.IsCommonControl());
    bar.EnableDocking(CBRS_ALIGN_ANY);
    pFrame->DockControlBar(&bar);

    bar.SendMessage(TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON));
    // A zero bitmap size together with I_IMAGENONE makes the button text-only.
    bar.SendMessage(TB_SETBITMAPSIZE, 0, MAKELPARAM(0, 0));
    // The string list ends with a double null. The returned index becomes the button's text entry.
    int nText = (int)bar.SendMessage(TB_ADDSTRINGA, 0, (LPARAM) "Run\0");
    TBBUTTON button = { I_IMAGENONE, (int)ID_MAIN_CMD, TBSTATE_ENABLED, BTNS_BUTTON | BTNS_AUTOSIZE, {}, 0, nText };
    bar.SendMessage(TB_ADDBUTTONSA, 1, (LPARAM)&button);
    pFrame->RecalcLayout();
    bar.UpdateWindow();

    // A click on the button is the control's: the frame hears the command, no drag starts.
    CRect buttonRect;
    bar.SendMessage(TB_GETITEMRECT, 0, (LPARAM)&buttonRect);
    CPoint at = buttonRect.CenterPoint();
    MessageRecorder recorder;
    // The button-up is queued before the button-down is sent, so it is already waiting when the
    // control handles the press, and the click completes without a real mouse release.
    bar.PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    bar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    SettleWindows();
    bool bCommand = false;
    for (const RecordedMessage& m : recorder.Messages())
        bCommand = bCommand || (m.hWnd == pFrame->m_hWnd && m.message == WM_COMMAND && LOWORD(m.wParam) == ID_MAIN_CMD);
    EXPECT_TRUE(bCommand) << "the button's command reached the frame";
    // No drag started: the bar is still docked and no window holds the mouse capture.
    EXPECT_TRUE(bar.IsFloating() == FALSE && ::GetCapture() == NULL);

    // The control painted its button's text: the button is not one flat colour.
    Picture picture = Picture::OfWindow(bar.m_hWnd);
    // The face colour is sampled one pixel inside the button's top-left. Any other colour inside
    // the button counts as painted text or edges.
    COLORREF face = picture.At(buttonRect.left + 1, buttonRect.top + 1);
    int nOther = 0;
    for (int y = buttonRect.top; y < buttonRect.bottom; ++y)
        for (int x = buttonRect.left; x < buttonRect.right; ++x)
            nOther += picture.At(x, y) != face;
    EXPECT_GT(nOther, 0);
    EXPECT_NE("", picture.SavePng("control_toolbar"));

    // Allocating three UINT elements must set m_nCount to 3 and leave the new elements zeroed,
    // checked here on the last one.
    EXPECT_TRUE(bar.AllocElements(3, sizeof(UINT)));
    EXPECT_EQ(3, bar.m_nCount);
    EXPECT_EQ(0u, ((UINT*)bar.m_pData)[2]);
    pFrame->DestroyWindow();
}

TEST(FrameTest, MenuPromptsIdlePromptAndHelpFollowTheSelectedCommand)
{
    CFrameWnd* pFrame = new CFrameWnd;
    ASSERT_TRUE(pFrame->LoadFrame(IDR_FRAME, WS_OVERLAPPEDWINDOW));
    CWnd status;
    ASSERT_TRUE(status.Create(TEXT("STATIC"), TEXT(""), WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 20), pFrame,
                              AFX_IDW_STATUS_BAR));
    // The status bar comes after the frame: the idle prompt shows at the first idle time.
    AfxIdleUpdateFrames();
    CString startText;
    status.GetWindowText(startText);
    EXPECT_STREQ("Ready", startText);
    // An item of 0 with flags 0xFFFF is the WM_MENUSELECT form for a closed menu. This brings back
    // the idle prompt.
    const UINT kMenuClosed = 0xFFFF;
    static const struct
    {
        UINT nItemID;
        UINT nFlags;
        const char* prompt;
        DWORD_PTR helpContext;
    } cases[] = {
        { ID_MAIN_CMD, MF_STRING, "Runs the main command", HID_BASE_COMMAND + ID_MAIN_CMD },
        { 0, kMenuClosed, "Ready", HID_BASE_RESOURCE + IDR_FRAME },  // the idle prompt
        { 0, MF_POPUP, "", HID_BASE_RESOURCE + IDR_FRAME },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.prompt);
        // An lParam of 0 leaves the menu handle null, as a closed menu sends.
        pFrame->SendMessage(WM_MENUSELECT, MAKEWPARAM(c.nItemID, c.nFlags), 0);
        CString text;
        status.GetWindowText(text);
        EXPECT_STREQ(c.prompt, text);
        // Cleared before each help request, so a value left by the previous case cannot pass this
        // one.
        TheTestApp().m_lastHelpData = 0;
        // A command's help context is HID_BASE_COMMAND plus its id. With the menu closed or a
        // popup selected, it falls back to HID_BASE_RESOURCE plus the frame's resource id.
        EXPECT_TRUE(pFrame->SendMessage(WM_COMMANDHELP, 0, 0));
        EXPECT_EQ(c.helpContext, TheTestApp().m_lastHelpData);
        EXPECT_EQ((UINT)HELP_CONTEXT, TheTestApp().m_nLastHelpCommand);
    }
    pFrame->DestroyWindow();
}
}  // namespace
