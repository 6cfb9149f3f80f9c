// Toolkit control bars: remembered sizes, the inside rectangle with gripper
// and margin, children kept in proportion, gripper buttons under the mouse,
// the context menu offered to the dock site (and placed for the keyboard),
// and a style change that keeps the bar's size.
#include <frames/frames.h>
#include <gtest/gtest.h>

#include "dock_fixture.h"
#include "require.h"

#include <string>
#include <vector>

namespace
{
// The ID every bar in these tests is created with, and the ID the dialog-bar lookups search for.
const UINT kBarID = 0xE830;
// Client size handed to MakeDockFrame, so a bar docked across the top has a 500-pixel-wide edge to
// fill.
const CSize kClient(500, 400);

// The bar in its own frame, docked on dwSide (0: floating), laid out and painted.
struct BarInFrame
{
    // The bar is always docked before it can float: a floating bar (dwSide 0) is created aligned
    // to the top, docked at the top, and only then floated.
    BarInFrame(DWORD dwExStyle, DWORD dwSide, CRuntimeClass* pDockBarClass = RUNTIME_CLASS(SECDockBar))
    {
        pFrame = MakeDockFrame(kClient.cx, kClient.cy, pDockBarClass);
        pBar = new ColourBar;
        // The fixture never deletes the bar. The destructor only destroys the frame, and this flag
        // leaves the bar to go with its window.
        pBar->m_bAutoDelete = TRUE;
        REQUIRE_TRUE(pBar->CreateIn(pFrame, TEXT("Bar"), dwExStyle, kBarID, dwSide != 0 ? dwSide : CBRS_ALIGN_TOP));
        if (dwSide == CBRS_ALIGN_LEFT)
            pFrame->DockControlBar(pBar, AFX_IDW_DOCKBAR_LEFT);
        else
            pFrame->DockControlBar(pBar, AFX_IDW_DOCKBAR_TOP);
        // A floating bar is placed 60 pixels right of and below the frame's top-left corner, in
        // screen coordinates.
        if (dwSide == 0)
        {
            CRect frameRect;
            pFrame->GetWindowRect(&frameRect);
            pFrame->FloatControlBar(pBar, frameRect.TopLeft() + CSize(60, 60));
        }
        // Idle updates lay the frame out, and the two UpdateWindow calls make the paint happen
        // now. Tests read rectangles that painting sets, such as the gripper buttons, right after
        // construction.
        AfxIdleUpdateFrames();
        pFrame->UpdateWindow();
        pBar->UpdateWindow();
    }
    ~BarInFrame() { pFrame->DestroyWindow(); }
    DockFrame* pFrame;
    ColourBar* pBar;
};

TEST(ControlBarTest, CommittedLengthsGoToTheSizeOfTheEdge)
{
    const struct
    {
        const char* name;
        int nLength;
        DWORD nMode;
        // Pointer to member that picks which remembered size (horizontal dock, vertical dock or
        // floating) the case reads back.
        CSize SECControlBar::*pSize;
        bool bHeight;
        int nExpected;
    } cases[] = {
        { "stretched along a horizontal edge: the row's share", 500, LM_STRETCH | LM_HORZ | LM_HORZDOCK,
          &SECControlBar::m_szDockHorz, false, 250 },
        { "not stretched: the length itself", 500, LM_HORZ | LM_HORZDOCK, &SECControlBar::m_szDockHorz, false, 500 },
        { "a height on a horizontal edge", 40, LM_LENGTHY | LM_HORZ | LM_HORZDOCK, &SECControlBar::m_szDockHorz,
          true, 40 },
        { "a width on a vertical edge", 70, LM_VERTDOCK, &SECControlBar::m_szDockVert, false, 70 },
        { "a height on a vertical edge", 90, LM_LENGTHY | LM_VERTDOCK, &SECControlBar::m_szDockVert, true, 90 },
        { "floating width", 120, LM_HORZ, &SECControlBar::m_szFloat, false, 120 },
        { "floating height", 60, LM_LENGTHY, &SECControlBar::m_szFloat, true, 60 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SECControlBar bar;
        // The row share only matters in the stretched case. There a committed length of 500 is
        // stored as 500 × 0.5 = 250; the other cases store the length unchanged.
        bar.m_fRowProportion = 0.5f;
        // LM_COMMIT is added to every mode, so the call stores the length in the size that the
        // mode's edge and axis flags select.
        bar.CalcDynamicLayout(c.nLength, c.nMode | LM_COMMIT);
        const CSize& size = bar.*c.pSize;
        EXPECT_EQ(c.nExpected, c.bHeight ? size.cy : size.cx);
        // Only a floating width is also kept as the most recently used width, so only that case
        // checks m_nMRUWidth.
        if (c.pSize == &SECControlBar::m_szFloat && !c.bHeight)
        {
            EXPECT_EQ(c.nExpected, bar.m_nMRUWidth);
        }
        // Asked again with -1 and without LM_COMMIT, the same mode must return exactly the size it
        // just stored.
        EXPECT_EQ(bar.*c.pSize, bar.CalcDynamicLayout(-1, c.nMode));
    }
}

TEST(ControlBarTest, TheInsideLeavesRoomForTheGripperOrTheMargin)
{
    const struct
    {
        const char* name;
        DWORD dwExStyle;
        DWORD dwSide;  // 0: floating
        CRect inset;   // left, top, right, bottom in from the client rectangle
    } cases[] = {
        { "no extended style: the client rectangle", 0, CBRS_ALIGN_TOP, CRect(0, 0, 0, 0) },
        { "gripper on a horizontal edge: at the left", CBRS_EX_GRIPPER, CBRS_ALIGN_TOP, CRect(17, 3, 3, 3) },
        { "gripper on a vertical edge: at the top", CBRS_EX_GRIPPER, CBRS_ALIGN_LEFT, CRect(3, 17, 3, 3) },
        { "a floating bar shows no gripper", CBRS_EX_GRIPPER, 0, CRect(0, 0, 0, 0) },
        { "inner margin", CBRS_EX_INNERMARGIN, CBRS_ALIGN_TOP, CRect(10, 10, 10, 10) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        BarInFrame f(c.dwExStyle, c.dwSide);
        // Checks that the fixture really floated the bar only in the dwSide 0 case, so the
        // no-gripper expectation is about a floating bar.
        EXPECT_EQ(c.dwSide == 0, f.pBar->IsFloating() != FALSE);
        CRect client, inside;
        f.pBar->GetClientRect(&client);
        f.pBar->GetInsideRect(inside);
        // Each side's inset is measured as a distance in from the client rectangle. For example, a
        // gripper on the top edge gives 17 on the left and 3 on the other sides.
        EXPECT_EQ(c.inset, CRect(inside.left - client.left, inside.top - client.top, client.right - inside.right,
                                 client.bottom - inside.bottom));
    }
}

TEST(ControlBarTest, ChildrenKeepTheirShareOfTheBar)
{
    BarInFrame f(0, CBRS_ALIGN_TOP);
    // The bar is sized to 400×100 before the child is made, so the child starts out covering
    // exactly the left half of the client area.
    f.pBar->SetWindowPos(NULL, 0, 0, 400, 100, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    CRect client;
    f.pBar->GetClientRect(&client);
    CWnd child;
    ASSERT_TRUE(child.CreateEx(0, TEXT("STATIC"), TEXT(""), WS_CHILD | WS_VISIBLE,
                               CRect(0, 0, client.Width() / 2, client.Height()), f.pBar, 1));
    // Turning on size-to-fit is what records the children's rectangles. The test then expects two
    // records.
    f.pBar->SetExtendedStyle(CBRS_EX_SIZE_TO_FIT, FALSE);
    ASSERT_EQ(2u, f.pBar->m_childRects.size());
    const CSize sizes[] = { CSize(200, 100), CSize(480, 60), CSize(90, 300), CSize(333, 77) };
    // The sizes include narrow, tall and odd ones. For an odd client width the expected rectangle
    // uses the integer half, and the child must match it exactly.
    for (CSize size : sizes)
    {
        SCOPED_TRACE(size.cx);
        f.pBar->SetWindowPos(NULL, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        f.pBar->GetClientRect(&client);
        EXPECT_EQ(CRect(0, 0, client.Width() / 2, client.Height()), RectInFrame(&child, f.pBar));
    }
    // Clearing the style must drop every recorded rectangle.
    f.pBar->SetExtendedStyle(0, FALSE);
    EXPECT_TRUE(f.pBar->m_childRects.empty());
}

TEST(ControlBarTest, GripperButtonsActOnlyWhenPressedAndReleasedOnThem)
{
    // Flat look plus a gripper with both close and expand buttons, so both button rectangles get
    // laid out.
    const DWORD kButtons = CBRS_EX_FLATLOOK | CBRS_EX_GRIPPER | CBRS_EX_GRIPPER_CLOSE | CBRS_EX_GRIPPER_EXPAND;
    BarInFrame f(kButtons, CBRS_ALIGN_TOP);
    ColourBar* pBar = f.pBar;
    ASSERT_FALSE(pBar->m_rectCloseBtn.IsRectEmpty()) << "painting lays the buttons out";
    EXPECT_FALSE(pBar->m_bExpandEnabled) << "alone in its row";

    // Tooltips name the buttons.
    TOOLINFO ti = {};
    // Hit-testing the close button's centre must return its tool ID and fill in the tooltip text.
    EXPECT_EQ(SEC_TOOLID_CLOSE, pBar->OnToolHitTest(pBar->m_rectCloseBtn.CenterPoint(), &ti));
    EXPECT_STREQ("Hide docked window", ti.lpszText);
    // The text handed back is released here with free, so the caller owns it.
    free(ti.lpszText);

    const CPoint kClose = pBar->m_rectCloseBtn.CenterPoint();
    const CPoint kExpand = pBar->m_rectExpandBtn.CenterPoint();
    // A point 40 pixels right of and below the close button, off both buttons.
    const CPoint kOutside(pBar->m_rectCloseBtn.right + 40, pBar->m_rectCloseBtn.bottom + 40);
    const struct
    {
        const char* name;
        CPoint down, up;
        BOOL bPressedBetween;
        BOOL bVisibleAfter;
    } steps[] = {
        { "the inactive expand button does not react", kExpand, kExpand, FALSE, TRUE },
        { "close pressed, released outside: nothing", kClose, kOutside, TRUE, TRUE },
        { "close pressed and released on it: hidden", kClose, kClose, TRUE, FALSE },
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE(s.name);
        // A press that no button takes starts a drag; the posted release ends it where it began.
        pBar->PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(s.down.x, s.down.y));
        // The release is posted before the press is sent. A drag loop started by an unclaimed
        // press finds it queued and ends at once; a press taken by a button leaves it in the
        // queue.
        pBar->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(s.down.x, s.down.y));
        MSG msg;
        // Empties any release that no drag loop took, so it cannot reach the bar later and disturb
        // the next step.
        while (::PeekMessage(&msg, pBar->m_hWnd, WM_LBUTTONUP, WM_LBUTTONUP, PM_REMOVE))
            ;
        // Between press and release, a pressed flag is set only for the close button; the inactive
        // expand button sets none.
        EXPECT_EQ(s.bPressedBetween, pBar->m_bClosePressed || pBar->m_bExpandPressed);
        pBar->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(s.up.x, s.up.y));
        EXPECT_FALSE(pBar->m_bClosePressed || pBar->m_bExpandPressed) << "no button is left pressed";
        // Whatever the step, the bar must not keep mouse capture after the release.
        EXPECT_NE(::GetCapture(), pBar->m_hWnd);
        EXPECT_EQ(s.bVisibleAfter, pBar->IsVisible());
        // None of these clicks may start a drag that ends with the bar floating.
        EXPECT_FALSE(pBar->IsFloating());
    }
}

TEST(ControlBarTest, AStyleChangeKeepsTheBarsSizeAndBringsItToTheTop)
{
    BarInFrame f(0, CBRS_ALIGN_TOP);
    // Taken before the style change, so the comparison after it shows the change did not resize or
    // move the bar in its dock bar.
    CRect before = RectInDockBar(f.pBar);
    ASSERT_FALSE(before.IsRectEmpty());
    f.pBar->ModifyExtendedStyle(0, CBRS_EX_GRIPPER | CBRS_EX_FLATLOOK, TRUE);
    EXPECT_EQ(before, RectInDockBar(f.pBar));
    // The restyled bar must be first in its parent's z-order.
    EXPECT_EQ(f.pBar->m_hWnd, ::GetTopWindow(f.pBar->GetParent()->m_hWnd));
    EXPECT_EQ((DWORD)(CBRS_EX_GRIPPER | CBRS_EX_FLATLOOK), f.pBar->GetExtendedStyle());
}

// Cleared before each context-menu request, so an empty rectangle means no menu window was found.
CRect g_shownMenu;  // where the last popup menu was, on the screen

// One-shot thread-timer callback: it kills its own timer, records the open popup menu window's
// screen rectangle, then closes the menu so the blocked SendMessage in the test can return.
void CALLBACK EndMenuSoon(HWND, UINT, UINT_PTR id, DWORD)
{
    ::KillTimer(NULL, id);
    if (HWND hMenu = ::FindWindow(TEXT("#32768"), NULL))
        ::GetWindowRect(hMenu, &g_shownMenu);
    ::EndMenu();
}

// A frame that records the context menu its bars offer it, then closes it.
class MenuSiteFrame : public DockFrame
{
public:
    std::vector<std::string> m_items;  // "text" or "text (checked)"
    // The window that offered the menu, taken from wParam; left NULL when no menu is ever offered.
    CWnd* m_pOfferedBy = NULL;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Every other message takes the frame's normal path; only the menu notification is
        // intercepted.
        if (message != WM_SEC_EXTENDCONTEXTMENU)
            return DockFrame::WindowProc(message, wParam, lParam);
        m_pOfferedBy = (CWnd*)wParam;
        HMENU hMenu = ((CMenu*)lParam)->m_hMenu;
        // Reads each item by position, recording its text plus whether it is checked, in menu
        // order.
        for (int i = 0; i < ::GetMenuItemCount(hMenu); ++i)
        {
            // Item text longer than the 64-byte buffer is cut short.
            char szText[64] = "";
            ::GetMenuStringA(hMenu, i, szText, sizeof szText, MF_BYPOSITION);
            bool bChecked = (::GetMenuState(hMenu, i, MF_BYPOSITION) & MF_CHECKED) != 0;
            m_items.push_back(std::string(szText) + (bChecked ? " (checked)" : ""));
        }
        ::SetTimer(NULL, 0, 50, EndMenuSoon);
        // The thread timer started just before this return fires inside the menu's own message
        // loop, so the menu is shown and then closed without any input.
        return 0;
    }
};

// A bar's record brings its dock style back: one the user made undockable
// (Allow Docking, from its menu) is undockable again after a restore.
TEST(ControlBarTest, TheRecordRestoresTheDockStyle)
{
    BarInFrame f(CBRS_EX_STDCONTEXTMENU, CBRS_ALIGN_TOP);
    // With the standard menu style, this command switches Allow Docking off, clearing every
    // alignment bit.
    f.pBar->SendMessage(WM_COMMAND, ID_SEC_ALLOWDOCKING);
    ASSERT_EQ(0u, f.pBar->m_dwDockStyle & CBRS_ALIGN_ANY);
    // The record is taken while docking is forbidden.
    SECControlBarInfo info;
    f.pBar->GetBarInfo(&info);
    // Docking is re-enabled so that only SetBarInfo can bring back the forbidden state.
    f.pBar->EnableDocking(CBRS_ALIGN_ANY);
    f.pBar->SetBarInfo(&info, f.pFrame);
    EXPECT_EQ(0u, f.pBar->m_dwDockStyle & CBRS_ALIGN_ANY);
    // The style held for re-enabling stays intact through the restore.
    EXPECT_EQ((DWORD)CBRS_ALIGN_ANY, f.pBar->m_dwSavedDockStyle) << "Allow Docking gives it back";
}

TEST(ControlBarTest, TheContextMenuIsOfferedToTheDockSiteAndAllowDockingToggles)
{
    const struct
    {
        const char* name;
        DWORD dwExStyle;
        bool bKeyboard;  // asked for from the keyboard: at a quarter of the width, 10 down
        std::vector<std::string> items;
    } cases[] = {
        { "without the style: no menu", 0, false, {} },
        { "with it: Allow Docking, checked, and Hide", CBRS_EX_STDCONTEXTMENU, false,
          { "Allow Docking (checked)", "Hide" } },
        { "from the keyboard", CBRS_EX_STDCONTEXTMENU, true, { "Allow Docking (checked)", "Hide" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh frame for each case, so m_items and m_pOfferedBy start empty.
        MenuSiteFrame* pFrame = MakeFrame<MenuSiteFrame>();
        pFrame->EnableDocking(CBRS_ALIGN_ANY);
        ColourBar* pBar = new ColourBar;
        pBar->m_bAutoDelete = TRUE;
        ASSERT_TRUE(pBar->CreateIn(pFrame, TEXT("Bar"), c.dwExStyle, kBarID));
        pFrame->DockControlBar(pBar, AFX_IDW_DOCKBAR_TOP);
        AfxIdleUpdateFrames();
        CRect client;
        pBar->GetClientRect(&client);
        CPoint at(20, 20);
        if (c.bKeyboard)
            at = CPoint(client.Width() / 4, 10);
        pBar->ClientToScreen(&at);
        // Passes (-1, -1) for the keyboard case, the Windows convention for a context menu asked
        // for from the keyboard; the bar must then choose the position itself.
        CPoint sent = c.bKeyboard ? CPoint(-1, -1) : at;
        g_shownMenu.SetRectEmpty();
        pBar->SendMessage(WM_CONTEXTMENU, (WPARAM)pBar->m_hWnd, MAKELPARAM(sent.x, sent.y));
        EXPECT_EQ(c.items, pFrame->m_items);
        // The bar offers itself only when it has a menu to offer.
        EXPECT_EQ(c.items.empty() ? NULL : pBar, pFrame->m_pOfferedBy);
        if (!c.items.empty())
        {
            // The menu's top-left must land on the mouse point, or on the chosen keyboard point.
            EXPECT_EQ(at, g_shownMenu.TopLeft()) << "the menu's top left";
        }

        // Allow Docking off floats the bar and forbids docking; on again allows it.
        pBar->SendMessage(WM_COMMAND, ID_SEC_ALLOWDOCKING);
        // Runs in every case, including the one without the menu style: the command still toggles,
        // and switching docking off floats the bar.
        EXPECT_TRUE(pBar->IsFloating());
        EXPECT_EQ(0u, pBar->m_dwDockStyle & CBRS_ALIGN_ANY);
        pBar->SendMessage(WM_COMMAND, ID_SEC_ALLOWDOCKING);
        EXPECT_EQ((DWORD)CBRS_ALIGN_ANY, pBar->m_dwDockStyle & CBRS_ALIGN_ANY);
        // Destroys the frame and, with it, the auto-deleting bar before the next case makes its
        // own.
        pFrame->DestroyWindow();
    }
}
}  // namespace
