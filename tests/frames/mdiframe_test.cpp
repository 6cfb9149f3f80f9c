// The toolkit's docking drag, floating frames and MDI frame: scripted drags
// and resizes, Float In Main Window and its cascade, the hooks around each
// change, floating frames following their main frame, the bar context menu
// and the painted caption. Pictures: frames_floating.png, frames_caption.png.
#include "drag.h"
#include "gui_test_app.h"
#include "mdi_fixture.h"
#include "picture.h"
#include "recorder.h"

#include <cstdlib>
#include <string>

namespace
{
// Sent by the drag helper into the watcher window during a drag; the value passed to DragBar and
// the one OutlineWatcher filters on must be this same constant, or the watcher never records
// anything.
const UINT kOutlineMessage = WM_APP + 7;

// Returns whichever frame holds the bar at the moment, so after each change the tests check its
// runtime class to tell a floating frame from an MDI child.
CFrameWnd* FrameOf(CControlBar& bar)
{
    return bar.GetParentFrame();
}

// Keeps the outline a dock context drew last when it gets kOutlineMessage,
// that is, from inside a drag loop.
class OutlineWatcher : public CWnd
{
public:
    // Must point at the dragged bar's dock context before the drag starts, because WindowProc
    // reads through it as soon as kOutlineMessage arrives.
    CDockContext* m_pContext = NULL;
    CRect m_rectOutline;
    BOOL m_bHalftone = FALSE;
    // Every other message goes to the normal window procedure, so the window still creates and
    // destroys as usual.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != kOutlineMessage)
            return CWnd::WindowProc(message, wParam, lParam);
        // Copies the context's last drawn rectangle and its dither flag at the moment of the
        // message; the outline test reads a FALSE flag as the thin docking outline, not the
        // halftone floating one.
        m_rectOutline = m_pContext->m_rectLast;
        m_bHalftone = m_pContext->m_bDitherLast;
        return 0;
    }
};

// One bar goes through the steps in turn, and each step starts from where the last one left it, so
// reordering or removing a step changes what the later steps test.
TEST(SECDockDragTest, DragsDockFloatAndReturnAsTheToolkitRulesSay)
{
    // Wide enough for bars on both sides.
    const int kWidth = 2 * kClientWidth;
    // The frame is made twice the usual width so that bars fit on both sides.
    MdiMain main(kWidth, kClientHeight);
    HookedBar& bar = main.tools;
    CRect left;
    // The left dock bar's rectangle is turned into the frame's client coordinates, which are the
    // coordinates the At points below are built from.
    main.Side(AFX_IDW_DOCKBAR_LEFT)->GetWindowRect(&left);
    main.pFrame->ScreenToClient(&left);

    enum Action { kDrag, kNudge, kDoubleClick, kCaptionDoubleClick, kFloatInMainWindow };
    const CPoint kPane = main.At(260, 200);
    const CPoint kTopEdge = main.At(260, 10);
    const CPoint kTopEdgeFurtherLeft = main.At(200, 12);
    // Six pixels right of the left dock bar's right edge: the mouse is outside the edge, although
    // the upright outline reaches into it.
    const CPoint kBesideLeftEdge = main.At(left.right + 6, 220);
    const CPoint kInsideLeftEdge = main.At(left.left + 10, 220);
    // The right edge holds no bar: the mouse goes to the frame's border.
    const CPoint kEmptyRightEdge = main.At(kWidth + 1, 220);
    const CPoint kNowhere(0, 0);
    const struct
    {
        const char* name;
        Action action;
        // Held by reference: every entry names one of the constants above, which outlive the
        // array.
        const CPoint& target;  // kNudge: where the floating bar's centre is put first
        UINT nKeyBeforeMove, nKeyAfterMove;
        Place place;
        UINT nDockBarID;
        // Checked only when true: the bar's window rectangle before the action must equal the one
        // after it.
        bool bStays;  // the bar's window rectangle does not change
    } steps[] = {
        { "a drag into the pane floats the bar", kDrag, kPane, 0, 0, Place::kFloating, AFX_IDW_DOCKBAR_FLOAT, false },
        { "moved 4 pixels over the top edge, a floating bar stays where it was", kNudge, kTopEdge, 0, 0,
          Place::kFloating, AFX_IDW_DOCKBAR_FLOAT, true },
        { "Ctrl over the top edge keeps it floating", kDrag, kTopEdgeFurtherLeft, VK_CONTROL, 0, Place::kFloating,
          AFX_IDW_DOCKBAR_FLOAT, false },
        { "onto the top edge it docks", kDrag, kTopEdge, 0, 0, Place::kDocked, AFX_IDW_DOCKBAR_TOP, false },
        { "beside the left edge, its upright outline reaching in, it floats", kDrag, kBesideLeftEdge, 0, 0,
          Place::kFloating, AFX_IDW_DOCKBAR_FLOAT, false },
        { "with the mouse inside the left edge it docks there", kDrag, kInsideLeftEdge, 0, 0, Place::kDocked,
          AFX_IDW_DOCKBAR_LEFT, false },
        { "Escape cancels: it stays docked", kDrag, kPane, 0, VK_ESCAPE, Place::kDocked, AFX_IDW_DOCKBAR_LEFT, true },
        { "onto the empty right edge it docks there", kDrag, kEmptyRightEdge, 0, 0, Place::kDocked,
          AFX_IDW_DOCKBAR_RIGHT, false },
        { "and back to the left edge", kDrag, kInsideLeftEdge, 0, 0, Place::kDocked, AFX_IDW_DOCKBAR_LEFT, false },
        { "Float In Main Window of a docked bar: an MDI child", kFloatInMainWindow, kNowhere, 0, 0, Place::kMdiChild,
          AFX_IDW_DOCKBAR_FLOAT, false },
        { "again: back where it was docked", kFloatInMainWindow, kNowhere, 0, 0, Place::kDocked,
          AFX_IDW_DOCKBAR_LEFT, false },
        { "a double click floats it", kDoubleClick, kNowhere, 0, 0, Place::kFloating, AFX_IDW_DOCKBAR_FLOAT, false },
        { "Float In Main Window of a floating bar: an MDI child", kFloatInMainWindow, kNowhere, 0, 0,
          Place::kMdiChild, AFX_IDW_DOCKBAR_FLOAT, false },
        { "again: a floating frame", kFloatInMainWindow, kNowhere, 0, 0, Place::kFloating, AFX_IDW_DOCKBAR_FLOAT,
          false },
        { "a double click on the frame's caption docks it where it docked last", kCaptionDoubleClick, kNowhere, 0,
          0, Place::kDocked, AFX_IDW_DOCKBAR_LEFT, false },
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.name);
        // For a nudge, the floating frame is first moved so that the bar's centre sits on the
        // target. With the target at (300, 10) and the bar's centre 60 by 20 pixels from the
        // frame's top-left, the frame goes to (240, -10).
        if (step.action == kNudge)
        {
            // The floating frame goes where the bar's centre is over the edge.
            CRect barRect, frameRect;
            bar.GetWindowRect(&barRect);
            FrameOf(bar)->GetWindowRect(&frameRect);
            CPoint frameAt = step.target - (barRect.CenterPoint() - frameRect.TopLeft());
            // Only the position changes: the size, the z-order and the activation are left as they
            // are.
            FrameOf(bar)->SetWindowPos(NULL, frameAt.x, frameAt.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        // Read after the nudge has moved the frame, so bStays compares the drag alone and not the
        // setup move.
        CRect before;
        bar.GetWindowRect(&before);
        switch (step.action)
        {
        case kDrag:
            DragBar(bar, step.target, step.nKeyBeforeMove, step.nKeyAfterMove);
            break;
        case kNudge:
            // A drag of 4 pixels to the right from the bar's own centre; the step expects the
            // bar's rectangle not to change.
            DragBar(bar, before.CenterPoint() + CSize(4, 0), 0, 0);
            break;
        case kDoubleClick:
            // The double click is sent at (2, 2) in the bar's client coordinates.
            bar.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(2, 2));
            break;
        case kCaptionDoubleClick:
            // A caption double click is sent to the frame that holds the bar, not to the bar
            // itself.
            FrameOf(bar)->SendMessage(WM_NCLBUTTONDBLCLK, HTCAPTION, 0);
            break;
        case kFloatInMainWindow:
            bar.SendMessage(WM_COMMAND, ID_SEC_FLOAT_MDI, 0);
            break;
        }
        // Pending idle updates run before the checks, so the place and the dock bar are read after
        // any layout the change leaves for later.
        AfxIdleUpdateFrames();
        EXPECT_STREQ(PlaceName(step.place), PlaceName(PlaceOf(bar)));
        EXPECT_EQ(step.nDockBarID, DockBarID(bar));
        if (step.place == Place::kFloating)
        {
            EXPECT_TRUE(FrameOf(bar)->IsKindOf(RUNTIME_CLASS(SECMiniDockFrameWnd)));
        }
        if (step.place == Place::kMdiChild)
        {
            EXPECT_TRUE(FrameOf(bar)->IsKindOf(RUNTIME_CLASS(SECControlBarMDIChildWnd)));
        }
        CRect after;
        bar.GetWindowRect(&after);
        if (step.bStays)
        {
            EXPECT_EQ(before, after);
        }
        // Each action has to end with the mouse capture released, whether it was a drag, a double
        // click or a command.
        EXPECT_TRUE(::GetCapture() == NULL) << "the loop lets the mouse go";
        // Only the steps that dock on the right edge are pictured and checked for colour.
        if (step.nDockBarID == AFX_IDW_DOCKBAR_RIGHT)
        {
            // Shown on the right edge, its colour inside its borders.
            Picture picture = Picture::OfWindow(main.pFrame->m_hWnd);
            ASSERT_FALSE(picture.Empty());
            CRect window, edge, shown, frame;
            bar.GetWindowRect(&window);
            bar.m_pDockBar->GetWindowRect(&edge);
            // Only the part of the bar that lies inside the right dock bar is used, and its centre
            // is taken relative to the frame's window rectangle, which is where the picture's
            // coordinates start.
            shown.IntersectRect(&window, &edge);
            main.pFrame->GetWindowRect(&frame);
            CPoint at = shown.CenterPoint() - frame.TopLeft();
            EXPECT_EQ(bar.m_fill, picture.At(at.x, at.y));
            // The point 0 in main.At comes back in screen coordinates, the same as shown, so half
            // the width marks the middle of the client area.
            EXPECT_GT(shown.left, main.At(kWidth / 2, 0).x) << "in the right half";
            // A non-empty result is expected from saving the picture.
            EXPECT_NE("", picture.SavePng("frames_docked_right"));
        }
    }
}

// An empty left or right edge takes a bar dragged there with the mouse on
// the frame's border beside it or within the client area's 19 pixels there
// (the thinnest row), wherever on the bar it was pressed; in a maximised
// frame, whose border lies off the screen, at the screen's edge and as far
// in. Further in, the bar floats.
TEST(SECDockDragTest, AnEmptyEdgeTakesABarWithinTheThinnestRowsReach)
{
    MdiMain main;
    // Both other bars are hidden so that the left and right edges start empty in every step.
    main.pFrame->ShowControlBar(&main.navigator, FALSE, FALSE);
    main.pFrame->ShowControlBar(&main.controller, FALSE, FALSE);
    // The reach is read from the dock bar's least row thickness: steps at kReach - 1 pixels in
    // still dock, and the steps at 30 pixels in float.
    const int kReach = SECDockBar::kMinRowThickness;
    enum Where { kBorder, kInside };
    const struct
    {
        bool bMaximised;
        UINT nSide;
        Where where;
        int nIn;  // kInside: pixels from the client area's outermost one
        // 0 is mapped to AFX_IDW_DOCKBAR_FLOAT when the dock bar is compared.
        UINT nDockBarID;  // 0: floating
    } steps[] = {
        { false, AFX_IDW_DOCKBAR_LEFT, kBorder, 0, AFX_IDW_DOCKBAR_LEFT },
        { false, AFX_IDW_DOCKBAR_LEFT, kInside, 9, AFX_IDW_DOCKBAR_LEFT },
        { false, AFX_IDW_DOCKBAR_LEFT, kInside, kReach - 1, AFX_IDW_DOCKBAR_LEFT },
        { false, AFX_IDW_DOCKBAR_LEFT, kInside, 30, 0 },
        { false, AFX_IDW_DOCKBAR_RIGHT, kBorder, 0, AFX_IDW_DOCKBAR_RIGHT },
        { false, AFX_IDW_DOCKBAR_RIGHT, kInside, 14, AFX_IDW_DOCKBAR_RIGHT },
        { false, AFX_IDW_DOCKBAR_RIGHT, kInside, kReach - 1, AFX_IDW_DOCKBAR_RIGHT },
        { false, AFX_IDW_DOCKBAR_RIGHT, kInside, 30, 0 },
        { true, AFX_IDW_DOCKBAR_LEFT, kInside, 0, AFX_IDW_DOCKBAR_LEFT },
        { true, AFX_IDW_DOCKBAR_LEFT, kInside, 9, AFX_IDW_DOCKBAR_LEFT },
        { true, AFX_IDW_DOCKBAR_LEFT, kInside, 30, 0 },
        { true, AFX_IDW_DOCKBAR_RIGHT, kInside, 0, AFX_IDW_DOCKBAR_RIGHT },
        { true, AFX_IDW_DOCKBAR_RIGHT, kInside, 9, AFX_IDW_DOCKBAR_RIGHT },
        { true, AFX_IDW_DOCKBAR_RIGHT, kInside, 30, 0 },
    };
    // The primary screen's rectangle; a target outside it could not be reached by the mouse, so
    // such a step fails its assertion instead of measuring anything.
    const CRect screen(0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));
    for (const auto& step : steps)
    {
        const bool bLeft = step.nSide == AFX_IDW_DOCKBAR_LEFT;
        SCOPED_TRACE(std::string(step.bMaximised ? "maximised, " : "") + (bLeft ? "left " : "right ") +
                     (step.where == kBorder ? "border" : std::to_string(step.nIn) + " pixels in"));
        // The unmaximised steps come first in the table; each step sets the frame's state itself,
        // so the order matters only for how often the frame changes state.
        main.pFrame->ShowWindow(step.bMaximised ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
        // The bar is docked on the top again before every step, so each drag starts from the same
        // place whatever the step before did.
        main.pFrame->DockControlBarEx(&main.tools, AFX_IDW_DOCKBAR_TOP, 0, 1, 1.0f, kTopThickness);
        main.pFrame->RecalcLayout();
        SettleWindows();
        CRect client, frame;
        main.pFrame->GetClientRect(&client);
        main.pFrame->ClientToScreen(&client);
        main.pFrame->GetWindowRect(&frame);
        // Left counts in from client.left; right counts in from client.right - 1, since the
        // rectangle's right edge is exclusive. With a client area from 0 to 800, 14 pixels in on
        // the right gives x = 785. The y is the client area's vertical middle.
        CPoint target(bLeft ? client.left + step.nIn : client.right - 1 - step.nIn, client.CenterPoint().y);
        if (step.where == kBorder)
            target.x = bLeft ? frame.left + 1 : frame.right - 2;
        // Only border steps use points outside the client area, and those steps are all
        // unmaximised, so the border is on screen.
        ASSERT_TRUE(screen.PtInRect(target)) << "the mouse can go there";
        DragBar(main.tools, target, 0, 0);
        AfxIdleUpdateFrames();
        EXPECT_STREQ(PlaceName(step.nDockBarID != 0 ? Place::kDocked : Place::kFloating),
                     PlaceName(PlaceOf(main.tools)));
        // The cast keeps both sides of the comparison UINT.
        EXPECT_EQ(step.nDockBarID != 0 ? step.nDockBarID : (UINT)AFX_IDW_DOCKBAR_FLOAT, DockBarID(main.tools));
        // Only one step, maximised on the right at 9 pixels in, saves a picture.
        if (step.bMaximised && step.nIn == 9 && !bLeft)
        {
            EXPECT_NE("", Picture::OfWindow(main.pFrame->m_hWnd).SavePng("frames_docked_maximised"));
        }
    }
}

// Hiding a bar of a shared row and showing it again leaves the row's split
// as it was, for either bar and after a splitter drag.
TEST(SECDockDragTest, HidingAndShowingABarKeepsItsRowsSplit)
{
    MdiMain main;
    // Idle updating runs first, so the rectangles read are those of the layout after the change.
    auto Split = [&main] {
        AfxIdleUpdateFrames();
        return std::vector<CRect>{ RectInDockBar(&main.navigator), RectInDockBar(&main.controller) };
    };
    // The navigator comes twice: its second pass starts from the one-third and two-thirds split
    // set at the end of the controller's pass.
    for (HookedBar* pBar : { &main.navigator, &main.controller, &main.navigator })
    {
        SCOPED_TRACE(pBar->GetDlgCtrlID());
        const std::vector<CRect> before = Split();
        main.pFrame->ShowControlBar(pBar, FALSE, FALSE);
        // Called while the bar is hidden, only so that the hidden layout is applied; its result is
        // not used.
        Split();
        main.pFrame->ShowControlBar(pBar, TRUE, FALSE);
        EXPECT_EQ(before, Split());
        if (pBar == &main.controller)
        {
            // A split of a third and two thirds is kept too.
            main.navigator.m_fRowProportion = 1.0f / 3;
            main.controller.m_fRowProportion = 2.0f / 3;
            main.pFrame->RecalcLayout();
        }
    }
}

// Over a row of two bars of proportion 0.5, a bar of proportion 0.5 is
// outlined with a third of the row's length.
TEST(SECDockDragTest, TheOutlineOverARowPreviewsTheShareTheBarWouldGet)
{
    MdiMain main;
    // The tools bar goes to the right edge first, so it can then be dragged onto the left row; its
    // proportion is set to 0.5 after it is docked.
    main.pFrame->DockControlBarEx(&main.tools, AFX_IDW_DOCKBAR_RIGHT, 0, 1, 1.0f, kLeftThickness);
    main.pFrame->RecalcLayout();
    // Beside two bars of 0.5 the shares add up to 1.5, so this bar's share is 0.5 / 1.5, a third.
    // With a 600-pixel row the expected outline is 200 pixels high, give or take 3.
    main.tools.m_fRowProportion = 0.5f;
    OutlineWatcher watcher;
    // A hidden 1 by 1 popup is enough: it only needs a window handle to receive kOutlineMessage.
    ASSERT_TRUE(watcher.CreateEx(0, AfxRegisterWndClass(0), NULL, WS_POPUP, 0, 0, 1, 1, NULL, NULL));
    watcher.m_pContext = main.tools.m_pDockContext;
    CRect left;
    main.Side(AFX_IDW_DOCKBAR_LEFT)->GetWindowRect(&left);

    // The mouse goes 10 pixels inside the left dock bar, at its vertical middle, and the watcher's
    // handle and message are passed along so that the outline is recorded during the drag.
    DragBar(main.tools, CPoint(left.left + 10, left.CenterPoint().y), 0, 0, watcher.m_hWnd, kOutlineMessage);
    EXPECT_FALSE(watcher.m_bHalftone) << "a thin docking outline";
    EXPECT_NEAR(left.Height() / 3, watcher.m_rectOutline.Height(), 3);
    EXPECT_EQ((UINT)AFX_IDW_DOCKBAR_LEFT, DockBarID(main.tools));
    watcher.DestroyWindow();
}

TEST(SECDockDragTest, AFloatingBarIsResizedWithinItsLimits)
{
    MdiMain main;
    HookedBar& bar = main.tools;
    main.pFrame->FloatControlBar(&bar, main.At(200, 120), CBRS_ALIGN_TOP);
    ASSERT_TRUE(bar.IsFloating());
    // The cast is needed because the least floating width is a member of the toolkit's dock
    // context type; the test stops here if the bar has a different context.
    auto* pContext = dynamic_cast<SECDockContext*>(bar.m_pDockContext);
    ASSERT_TRUE(pContext != NULL);

    const CSize kStart = bar.m_szFloat;
    // After the first step the width is kStart.cx + 40, and this move takes away 5 pixels more
    // than the room left above the least width. With a start width of 200 and a least width of
    // 100, it moves by -145, which would give 95, so the width is expected to stay at 240.
    const int kTooNarrow = -(kStart.cx + 40 - pContext->m_nMinFloatWidth + 5);
    const struct
    {
        const char* name;
        int nHitTest;
        CSize move;
        // The expected sizes build on each other: the corner step goes from (cx + 40, cy + 30) by
        // (-20, -10) to (cx + 20, cy + 20).
        CSize expected;  // the bar's floating size after the release
    } steps[] = {
        { "the right edge widens it", HTRIGHT, CSize(40, 0), CSize(kStart.cx + 40, kStart.cy) },
        { "the bottom edge makes it taller", HTBOTTOM, CSize(0, 30), CSize(kStart.cx + 40, kStart.cy + 30) },
        { "narrower than the least floating width it keeps its width", HTRIGHT, CSize(kTooNarrow, 0),
          CSize(kStart.cx + 40, kStart.cy + 30) },
        { "the bottom right corner sizes both ways", HTBOTTOMRIGHT, CSize(-20, -10),
          CSize(kStart.cx + 20, kStart.cy + 20) },
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.name);
        CFrameWnd* pMini = FrameOf(bar);
        CRect rect;
        pMini->GetWindowRect(&rect);
        // The press is at the frame's centre; which edge is sized comes from the hit-test code
        // sent with the button-down, not from where the press point lies.
        CPoint press = rect.CenterPoint();
        CPoint to = press + step.move;
        // Turned into the bar's client coordinates, because the move and the release are posted to
        // the bar.
        bar.ScreenToClient(&to);
        // Both messages are queued before the synchronous send below, so the sizing that the
        // button-down starts finds the move and the release already waiting.
        bar.PostMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.x, to.y));
        bar.PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
        pMini->SendMessage(WM_NCLBUTTONDOWN, step.nHitTest, MAKELPARAM(press.x, press.y));
        AfxIdleUpdateFrames();
        EXPECT_EQ(step.expected, bar.m_szFloat);
        CRect client;
        bar.GetWindowRect(&client);
        // The bar's window has to match the stored floating size as well, not only m_szFloat.
        EXPECT_EQ(step.expected, client.Size()) << "the frame holds the bar at that size";
        EXPECT_TRUE(bar.IsFloating());
    }
}

TEST(SECMDIFrameTest, BarsFloatedInTheMainWindowCascadeAndWrapTo30)
{
    MdiMain main;
    // The MDI client window: the children's positions are measured in its client coordinates.
    CWnd* pClient = CWnd::FromHandle(main.pFrame->m_hWndMDIClient);
    CRect client;
    pClient->GetWindowRect(&client);
    auto childAt = [&](CControlBar& bar) {
        CRect rect;
        FrameOf(bar)->GetWindowRect(&rect);
        pClient->ScreenToClient(&rect);
        return rect.TopLeft();
    };
    // (-1, -1) asks for the next cascade place, not a given point.
    const CPoint kCascade(-1, -1);
    const struct
    {
        const char* name;
        CControlBar& bar;
        // Set only on the "near the far corner" step, after docking the bar, so the next float
        // uses this place.
        CPoint next;  // set as the next place first; (0, 0): left as it is
        CPoint expected;
    } steps[] = {
        { "the first", main.navigator, CPoint(0, 0), CPoint(30, 30) },
        { "the second", main.controller, CPoint(0, 0), CPoint(50, 53) },
        { "the third", main.tools, CPoint(0, 0), CPoint(70, 76) },
        { "near the far corner", main.navigator, CPoint(client.Width() - 40, client.Height() - 40),
          CPoint(client.Width() - 40, client.Height() - 40) },
        { "the next place wrapped to 30 on both axes", main.controller, CPoint(0, 0), CPoint(30, 30) },
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.name);
        if (step.next != CPoint(0, 0))
        {
            // The navigator is already an MDI child from the first step, so it is docked first and
            // is floated again from its docked state.
            main.pFrame->DockControlBar(&step.bar, AFX_IDW_DOCKBAR_LEFT);
            main.pFrame->m_ptNextMdiFloat = step.next;
        }
        main.pFrame->FloatControlBarInMdiChild(&step.bar, kCascade);
        // The cast reaches the toolkit's bar type, which has IsMdiFloating.
        ASSERT_TRUE(((SECControlBar&)step.bar).IsMdiFloating());
        EXPECT_EQ(step.expected, childAt(step.bar));
        EXPECT_TRUE(FrameOf(step.bar)->IsWindowVisible());
    }
}

TEST(SECMDIFrameTest, AFloatChildIsHiddenOnCloseAndShownInPlace)
{
    MdiMain main;
    main.pFrame->FloatControlBarInMdiChild(&main.navigator, CPoint(-1, -1));
    CFrameWnd* pChild = FrameOf(main.navigator);
    ASSERT_TRUE(pChild->IsKindOf(RUNTIME_CLASS(SECControlBarMDIChildWnd)));
    CRect before;
    pChild->GetWindowRect(&before);
    // Moving the child moves where the bar floats next.
    CRect moved(before);
    moved.OffsetRect(15, 12);
    // The moved rectangle is turned into the MDI client's coordinates, because an MDI child is
    // positioned in its parent's client area.
    CWnd::FromHandle(main.pFrame->m_hWndMDIClient)->ScreenToClient(&moved);
    pChild->SetWindowPos(NULL, moved.left, moved.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Read again in screen coordinates, which is how the dock context's last floating position is
    // compared.
    pChild->GetWindowRect(&before);
    EXPECT_EQ(before.TopLeft(), main.navigator.m_pDockContext->m_ptMRUFloatPos);

    pChild->SendMessage(WM_CLOSE);
    // After WM_CLOSE the child window still has to exist, while both it and the bar are hidden.
    ASSERT_TRUE(::IsWindow(pChild->m_hWnd)) << "closing hides, it does not destroy";
    EXPECT_FALSE(pChild->IsWindowVisible());
    EXPECT_FALSE(main.navigator.IsWindowVisible());

    // Showing the bar again has to show its child too, with its rectangle unchanged from before
    // the close.
    main.pFrame->ShowControlBar(&main.navigator, TRUE, FALSE);
    EXPECT_TRUE(pChild->IsWindowVisible());
    CRect after;
    pChild->GetWindowRect(&after);
    EXPECT_EQ(before, after);
}

TEST(SECMDIFrameTest, EveryChangeComesWithItsHooksInOrder)
{
    MdiMain main;
    HookedBar& bar = main.controller;
    using Names = std::vector<std::string>;
    // The expected hook lists come from the fixture; each change has to call exactly one of these
    // lists, in its order.
    const Names& kDock = kDockHooks;
    const Names& kFloat = kFloatHooks;
    const Names& kMdiFloat = kMdiFloatHooks;
    const struct
    {
        const char* name;
        std::function<void()> change;
        Names expected;
    } steps[] = {
        { "floated", [&] { main.pFrame->FloatControlBar(&bar, main.At(220, 120)); }, kFloat },
        { "moved while floating alone", [&] { main.pFrame->FloatControlBar(&bar, main.At(230, 130)); }, {} },
        { "docked by a drag", [&] { DragBar(bar, main.At(10, 150), 0, 0); }, kDock },
        { "floated as an MDI child", [&] { bar.SendMessage(WM_COMMAND, ID_SEC_FLOAT_MDI); }, kMdiFloat },
        { "back to its dock place", [&] { bar.SendMessage(WM_COMMAND, ID_SEC_FLOAT_MDI); }, kDock },
        { "docked at a row and column", [&] { main.pFrame->DockControlBarEx(&bar, AFX_IDW_DOCKBAR_TOP, 1, 0); },
          kDock },
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.name);
        // Cleared before every change, so only the hooks of that change are compared.
        bar.m_hooks.clear();
        step.change();
        EXPECT_EQ(step.expected, bar.m_hooks);
    }
}

// A floating frame that logs its messages.
class RecordedMiniFrame : public RecordedWindow<SECMiniDockFrameWnd>
{
    // Dynamic creation is needed because the main frame makes its floating frames from the runtime
    // class set in m_pFloatingFrameClass.
    DECLARE_DYNCREATE(RecordedMiniFrame)
};
IMPLEMENT_DYNCREATE(RecordedMiniFrame, SECMiniDockFrameWnd)

TEST(SECMDIFrameTest, FloatingFramesFollowTheMainFrameWhileTheyHoldVisibleBars)
{
    MdiMain main;
    // Set before the first float, so the floating frame made for the tools bar is of the recording
    // class.
    main.pFrame->m_pFloatingFrameClass = RUNTIME_CLASS(RecordedMiniFrame);
    main.pFrame->FloatControlBar(&main.tools, main.At(220, 120));
    // An MDI child is made as well, so the test can check that WM_FLOATSTATUS never goes to it.
    main.pFrame->FloatControlBarInMdiChild(&main.navigator, CPoint(-1, -1));
    CFrameWnd* pMini = FrameOf(main.tools);
    CFrameWnd* pChild = FrameOf(main.navigator);
    ASSERT_TRUE(pMini->IsKindOf(RUNTIME_CLASS(RecordedMiniFrame)));
    MessageRecorder recorder;
    const struct
    {
        const char* name;
        std::function<void()> change;
        std::vector<WPARAM> floatStatus;  // what the floating frame got
        // The floating frame's visibility and enabled state expected after the step and the
        // settling.
        bool bVisible, bEnabled;
    } steps[] = {
        { "the main frame disabled", [&] { main.pFrame->EnableWindow(FALSE); }, { FS_DISABLE }, true, false },
        { "enabled again", [&] { main.pFrame->EnableWindow(TRUE); }, { FS_ENABLE }, true, true },
        { "hidden with the main frame", [&] { main.pFrame->NotifyFloatingWindows(FS_HIDE); }, { FS_HIDE }, false,
          true },
        { "shown with it", [&] { main.pFrame->NotifyFloatingWindows(FS_SHOW); }, { FS_SHOW }, true, true },
        { "its bar hidden", [&] { main.pFrame->ShowControlBar(&main.tools, FALSE, FALSE); }, {}, false, true },
        { "no bar to show: it stays hidden", [&] { main.pFrame->NotifyFloatingWindows(FS_SHOW); }, { FS_SHOW },
          false, true },
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.name);
        // Cleared before every step, so only that step's messages are looked at.
        recorder.Clear();
        step.change();
        SettleWindows();  // a frame shows once its owner's showing is done
        std::vector<WPARAM> got;
        for (const RecordedMessage& m : recorder.Messages())
        {
            // Activation comes and goes while the messages are handled: only
            // the flags of these steps are compared.
            const WPARAM flags = m.wParam & (FS_SHOW | FS_HIDE | FS_ENABLE | FS_DISABLE);
            // Only WM_FLOATSTATUS sent to the tools bar's frame counts, and only when it carries
            // at least one of the four flags.
            if (m.message == WM_FLOATSTATUS && m.hWnd == pMini->m_hWnd && flags != 0)
                got.push_back(flags);
            EXPECT_FALSE(m.message == WM_FLOATSTATUS && m.hWnd == pChild->m_hWnd) << "an MDI child is no floating frame";
        }
        EXPECT_EQ(step.floatStatus, got);
        // The double negation turns the BOOL results into bool for the comparison.
        EXPECT_EQ(step.bVisible, !!pMini->IsWindowVisible());
        EXPECT_EQ(step.bEnabled, !!pMini->IsWindowEnabled());
    }
}

// Minimised with its caption button, the frame's floating frames leave the
// screen with it; restored, by a click on its icon or by another program
// (a second console brings the first forward so), they come back, but a
// frame whose bar was hidden stays hidden.
TEST(SECMDIFrameTest, FloatingFramesComeBackWhenTheFrameIsRestoredFromItsIcon)
{
    // The ways are tried one after another, each with a new main frame made inside the loop, so no
    // way inherits the state of the one before.
    const struct
    {
        const char* name;
        bool bBarHidden;
        std::function<void(HWND)> restore;
    } ways[] = {
        { "its icon clicked", false, [](HWND hMain) { ::SendMessage(hMain, WM_SYSCOMMAND, SC_RESTORE, 0); } },
        { "restored by another program", false, [](HWND hMain) { ::ShowWindow(hMain, SW_RESTORE); } },
        { "its bar hidden, restored by another program", true,
          [](HWND hMain) { ::ShowWindow(hMain, SW_RESTORE); } },
    };
    for (const auto& way : ways)
    {
        SCOPED_TRACE(way.name);
        MdiMain main;
        main.pFrame->FloatControlBar(&main.tools, main.At(220, 120));
        CFrameWnd* pMini = FrameOf(main.tools);
        if (way.bBarHidden)
            main.pFrame->ShowControlBar(&main.tools, FALSE, FALSE);
        SettleWindows();
        // Minimised through the system command, as the caption button does, and then settled
        // before the floating frame's visibility is checked.
        main.pFrame->SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
        SettleWindows();
        ASSERT_TRUE(main.pFrame->IsIconic());
        EXPECT_FALSE(pMini->IsWindowVisible()) << "minimised";
        way.restore(main.pFrame->m_hWnd);
        SettleWindows();
        ASSERT_FALSE(main.pFrame->IsIconic());
        // The floating frame is expected back only when its bar was not hidden.
        EXPECT_EQ(!way.bBarHidden, !!pMini->IsWindowVisible()) << "restored";
        if (!way.bBarHidden)
        {
            // Checked only when the frame is back on screen.
            EXPECT_TRUE(IsAbove(pMini->m_hWnd, main.pFrame->m_hWnd)) << "above the frame";
        }
        // A View menu ticks a bar by its style: ticked exactly while it shows.
        EXPECT_EQ((main.tools.GetStyle() & WS_VISIBLE) != 0, !!main.tools.IsWindowVisible());
    }
}

TEST(SECMDIFrameTest, TheBarMenuOffersFloatInMainWindowToBarsAllowedIt)
{
    MdiMain main;
    // Takes the permission to float in the main window away from the controller, for the "not
    // allowed" case.
    main.controller.ModifyExtendedStyle(CBRS_EX_ALLOW_MDI_FLOAT, 0, FALSE);
    // The navigator becomes an MDI child so that the menu can be built for a bar floating in the
    // main window.
    main.pFrame->FloatControlBarInMdiChild(&main.navigator, CPoint(-1, -1));
    const struct
    {
        const char* name;
        SECControlBar& bar;
        bool bAllowDockingEnabled;
        int nItems;
        bool bFloatChecked;
    } cases[] = {
        { "docked, allowed to float in the main window", main.tools, true, 4, false },
        { "floating as an MDI child", main.navigator, false, 4, true },
        { "not allowed", main.controller, true, 2, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CMenu menu;
        ASSERT_TRUE(menu.CreatePopupMenu());
        // The menu starts with two items; the extension message is expected to bring it to four
        // for bars allowed to float in the main window and to leave it at two otherwise.
        menu.AppendMenu(MF_STRING, ID_SEC_ALLOWDOCKING, TEXT("Allow Docking"));
        menu.AppendMenu(MF_STRING, ID_SEC_HIDE, TEXT("Hide"));
        main.pFrame->SendMessage(WM_SEC_EXTENDCONTEXTMENU, (WPARAM)&c.bar, (LPARAM)&menu);
        EXPECT_EQ(c.nItems, menu.GetMenuItemCount());
        // Allow Docking is expected greyed only for the bar floating as an MDI child.
        EXPECT_EQ(c.bAllowDockingEnabled, !(menu.GetMenuState(ID_SEC_ALLOWDOCKING, MF_BYCOMMAND) & MF_GRAYED));
        if (c.nItems == 4)
        {
            // A zeroed buffer of 64 characters, so the string read back is always terminated.
            TCHAR text[64] = {};
            ::GetMenuString(menu.m_hMenu, ID_SEC_FLOAT_MDI, text, 64, MF_BYCOMMAND);
            EXPECT_STREQ(TEXT("Float In Main Window"), text);
            EXPECT_EQ(c.bFloatChecked, !!(menu.GetMenuState(ID_SEC_FLOAT_MDI, MF_BYCOMMAND) & MF_CHECKED));
        }
        menu.DestroyMenu();
    }
}

// ---------------------------------------------------------------- caption

COLORREF Mix(COLORREF a, COLORREF b)
{
    // Each channel is the integer average of the two: black and a channel of 255 give 127.
    return RGB((GetRValue(a) + GetRValue(b)) / 2, (GetGValue(a) + GetGValue(b)) / 2, (GetBValue(a) + GetBValue(b)) / 2);
}

bool Near(COLORREF expected, COLORREF actual, int nTolerance)
{
    // Each channel may differ by at most the tolerance; the channel bytes are promoted to int, so
    // the differences can be negative before std::abs.
    return std::abs(GetRValue(expected) - GetRValue(actual)) <= nTolerance &&
           std::abs(GetGValue(expected) - GetGValue(actual)) <= nTolerance &&
           std::abs(GetBValue(expected) - GetBValue(actual)) <= nTolerance;
}

TEST(SECMDIFrameTest, TheCustomCaptionIsAGradientWithTheTitleInTwoFonts)
{
    MdiMain main;
    const TCHAR kTitle[] = TEXT("Vantorel Administrator - Batch 12");
    main.pFrame->SetWindowText(kTitle);
    // The call returns the previous setting: FALSE the first time, TRUE when it is repeated with
    // the same arguments.
    EXPECT_FALSE(main.pFrame->EnableCustomCaption(TRUE, FALSE)) << "the previous setting";
    EXPECT_TRUE(main.pFrame->EnableCustomCaption(TRUE, FALSE));

    // Both states painted off screen, active above inactive.
    CRect caption = main.pFrame->GetCaptionRect();
    // Only the caption's size is used; both states are painted at the origin of a memory bitmap.
    const int cx = caption.Width(), cy = caption.Height();
    CClientDC screen(NULL);
    CDC memory;
    ASSERT_TRUE(memory.CreateCompatibleDC(&screen));
    CBitmap bitmap;
    // Twice the caption's height: the active caption in the top half, the inactive one in the
    // bottom half.
    ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&screen, cx, 2 * cy));
    CBitmap* pOld = memory.SelectObject(&bitmap);
    main.pFrame->PaintCaption(&memory, CRect(0, 0, cx, cy), TRUE, kTitle);
    main.pFrame->PaintCaption(&memory, CRect(0, cy, cx, 2 * cy), FALSE, kTitle);
    // The picture is taken while the bitmap is still selected into the memory DC.
    Picture picture = Picture::OfDC(memory.m_hDC, 0, 0, cx, 2 * cy);

    // The title's two parts measured in their fonts.
    CFont italic, upright;
    main.pFrame->CreateCaptionFontItalic(italic);
    main.pFrame->CreateCaptionFont(upright);
    LOGFONT lf = {};
    italic.GetLogFont(&lf);
    // Only the italic font is checked, by its lfItalic flag.
    EXPECT_TRUE(lf.lfItalic);
    // The old bitmap is put back, so the bitmap is no longer selected when it is destroyed.
    memory.SelectObject(pOld);

    // The gradient and the text are expected to start one caption-button width in from the left.
    const int xText = ::GetSystemMetrics(SM_CXSIZE);  // right of the icon
    const COLORREF kActive = ::GetSysColor(COLOR_ACTIVECAPTION);
    const COLORREF kInactive = ::GetSysColor(COLOR_INACTIVECAPTION);
    // The width of one gradient band, rounded up by the + 1. The middle pixel's tolerance adds one
    // band's change in colour: with 400 pixels of gradient and 50 bands, kBand is 9 and the
    // tolerance is 8 + 255 * 9 / 400 = 13.
    const int kBand = (cx - xText) / SECMDIFrameWnd::kCaptionBands + 1;
    const struct
    {
        const char* name;
        int x, y;
        COLORREF expected;
        int nTolerance;
    } pixels[] = {
        { "active: black at the left", xText, 0, RGB(0, 0, 0), 8 },
        { "active: the caption colour at the right", cx - 1, 0, kActive, 8 },
        { "active: half way in the middle", xText + (cx - xText) / 2, 0, Mix(RGB(0, 0, 0), kActive),
          8 + 255 * kBand / (cx - xText) },
        { "inactive: the inactive caption colour", cx - 1, cy, kInactive, 0 },
        { "inactive: also at the left", xText, cy, kInactive, 0 },
    };
    for (const auto& p : pixels)
    {
        SCOPED_TRACE(p.name);
        EXPECT_TRUE(Near(p.expected, picture.At(p.x, p.y), p.nTolerance))
            << std::hex << picture.At(p.x, p.y) << " for " << p.expected;
    }
    // White text starts 3 pixels right of the icon.
    int xFirstWhite = -1;
    // Column by column from xText, each column from top to bottom; the search stops at the first
    // pure white pixel.
    for (int x = xText; x < cx && xFirstWhite < 0; ++x)
        for (int y = 0; y < cy && xFirstWhite < 0; ++y)
            if (picture.At(x, y) == RGB(255, 255, 255))
                xFirstWhite = x;
    // The first white pixel must lie 3 to 7 pixels right of xText.
    EXPECT_GE(xFirstWhite, xText + 3);
    EXPECT_LE(xFirstWhite, xText + 3 + 4);
    EXPECT_NE("", picture.SavePng("frames_caption"));

    // A disabled frame's caption is drawn inactive.
    main.pFrame->EnableWindow(FALSE);
    // While the frame is disabled, even an activating WM_NCACTIVATE must leave the caption
    // inactive; once it is enabled again the same message makes it active.
    main.pFrame->SendMessage(WM_NCACTIVATE, TRUE, 0);
    EXPECT_FALSE(main.pFrame->m_bCaptionActive);
    main.pFrame->EnableWindow(TRUE);
    main.pFrame->SendMessage(WM_NCACTIVATE, TRUE, 0);
    EXPECT_TRUE(main.pFrame->m_bCaptionActive);
}

// ---------------------------------------------------------------- picture

// A floating bar brought back by a saved layout still sizes freely: its
// frame's corner sizes both ways.
TEST(SECMDIFrameTest, AFloatingBarRestoredFromALayoutSizesFreely)
{
    MdiMain main;
    main.pFrame->FloatControlBar(&main.controller, main.At(600, 300));
    SECDockState state;
    // The layout is saved from the frame and then applied to it again, and the bar has to come
    // back floating.
    ASSERT_TRUE(state.GetState(main.pFrame));
    ASSERT_TRUE(state.SetState(main.pFrame));
    ASSERT_TRUE(main.controller.IsFloating());
    CWnd* pMini = main.controller.GetParentFrame();
    CRect rect;
    pMini->GetWindowRect(&rect);
    // The frame's bottom-right pixel has to hit-test as the corner that sizes both ways.
    EXPECT_EQ(HTBOTTOMRIGHT, pMini->SendMessage(WM_NCHITTEST, 0, MAKELPARAM(rect.right - 1, rect.bottom - 1)));
}

// While a floating bar's frame is the active window the main frame's caption
// stays active in the toolkit's colours (black at the left of the gradient),
// not the system's.
TEST(SECMDIFrameTest, TheCaptionStaysTheToolkitsWhileAFloatingBarIsActive)
{
    MdiMain main;
    main.pFrame->SetWindowText(TEXT("Vantorel Administrator"));
    main.pFrame->EnableCustomCaption(TRUE, TRUE);
    main.pFrame->FloatControlBar(&main.controller, main.At(600, 300));
    CWnd* pMini = main.controller.GetParentFrame();
    ASSERT_TRUE(pMini != main.pFrame);
    // The floating frame is put in the foreground and activated, then the messages are settled
    // until it really is the active window.
    pMini->SetForegroundWindow();
    ::SetActiveWindow(pMini->m_hWnd);
    SettleUntil([&] { return ::GetActiveWindow() == pMini->m_hWnd; });
    SettleWindows();
    ASSERT_EQ(pMini->m_hWnd, ::GetActiveWindow());
    CRect frameRect;
    main.pFrame->GetWindowRect(&frameRect);
    // A window DC, so the picture covers the non-client area where the caption is drawn; it is
    // released once the picture is taken.
    HDC hDC = ::GetWindowDC(main.pFrame->m_hWnd);
    Picture picture = Picture::OfDC(hDC, 0, 0, frameRect.Width(), frameRect.Height());
    ::ReleaseDC(main.pFrame->m_hWnd, hDC);
    const CRect caption = main.pFrame->GetCaptionRect();
    // The pixel is one to the right of the caption button's width and one below the caption's top;
    // it must be near black within 24 per channel.
    const COLORREF left = picture.At(caption.left + ::GetSystemMetrics(SM_CXSIZE) + 1, caption.top + 1);
    EXPECT_TRUE(Near(RGB(0, 0, 0), left, 24)) << std::hex << left;
    EXPECT_NE("", picture.SavePng("frames_caption_floating_active"));
}

TEST(SECMDIFrameTest, DockedRowsAFloatingBarAndAnMdiFloatedBarArePictured)
{
    MdiMain main(480, 340);
    // An extra bar with a fill of its own, created with a gripper and allowed to float in the main
    // window, under the next control ID after the tools bar.
    HookedBar extra(RGB(160, 0, 160));
    ASSERT_TRUE(extra.CreateIn(main.pFrame, TEXT("Output"), CBRS_EX_GRIPPER | CBRS_EX_ALLOW_MDI_FLOAT, kToolsID + 1,
                               CBRS_TOP));
    main.pFrame->DockControlBarEx(&extra, AFX_IDW_DOCKBAR_TOP, 1, 0, 1.0f, 40);
    main.pFrame->FloatControlBar(&main.controller, main.At(500, 60), CBRS_ALIGN_TOP);
    main.pFrame->FloatControlBarInMdiChild(&main.navigator, CPoint(-1, -1));
    AfxIdleUpdateFrames();
    CFrameWnd* pMini = FrameOf(main.controller);
    // Both windows are redrawn at once, frame and children included, so the picture shows the
    // current layout.
    for (CWnd* pWnd : { (CWnd*)main.pFrame, (CWnd*)pMini })
        pWnd->RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN);
    SettleWindows();
    CRect both;
    // The two windows are pictured together; both gets their combined rectangle in screen
    // coordinates, and the points below are taken relative to its top-left.
    Picture picture = Picture::OfWindows({ main.pFrame->m_hWnd, pMini->m_hWnd }, &both);
    ASSERT_FALSE(picture.Empty());
    for (HookedBar* pBar : { &main.tools, &extra, &main.controller, &main.navigator })
    {
        CRect inside;
        // The centre of each bar's inside rectangle must show its own fill, away from the borders
        // and gripper.
        pBar->GetInsideRect(inside);
        pBar->ClientToScreen(&inside);
        CPoint at = inside.CenterPoint() - both.TopLeft();
        EXPECT_EQ(pBar->m_fill, picture.At(at.x, at.y)) << pBar->GetDlgCtrlID();
    }
    EXPECT_NE("", picture.SavePng("frames_floating"));
    // The extra bar's window is destroyed here, while the main frame still exists.
    extra.DestroyWindow();
}
}  // namespace
