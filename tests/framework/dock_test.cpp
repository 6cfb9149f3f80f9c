// The docking drag of control bars under scripted mouse input, and the saved
// dock state: profile round trip, damaged profiles and mutated archives.
// Pictures go to build/<arch>/pictures/dock_drag_outline.png and
// dock_docked_and_floating.png.
#include <framework/framework.h>
#include <gtest/gtest.h>

#include "archive_bytes.h"
#include "drag.h"
#include "frame_fixture.h"
#include "gui_resources.h"
#include "picture.h"

#include <map>
#include <random>
#include <string>
#include <vector>

namespace
{
// Application-range message handed to DragBar together with the snapshot window in the first drag
// step only, so ScreenSnapshot copies the screen while that drag's loop is still running and its
// outline is drawn.
const UINT kSnapshotMessage = WM_APP + 1;
// Control ID shared by the floating bar of DockedFrame, the wrapping bar, StartingFrame's floating
// bar and the single record of the scaling test.
const UINT kFloatingBarID = 0xE813;
const TCHAR kRoundTripProfile[] = TEXT("DockRoundTrip");  // one profile per test: tests run side by side
const TCHAR kFaultsProfile[] = TEXT("DockFaults");
// StartingFrame::OnCreate loads this profile, so a layout saved under it by one test comes back at
// the next StartFrame.
const TCHAR kStartProfile[] = TEXT("DockAtStart");
// Passed to SetRegistryKey; OpenProfileSection builds the same registry path from it, so both must
// use this one name for the direct registry reads to find what SaveBarState wrote.
const TCHAR kCompany[] = TEXT("Orvane Tests");

// Copies a rectangle of the screen, and the outline the drag drew last,
// when it receives kSnapshotMessage, that is, from inside a drag loop.
class ScreenSnapshot : public CWnd
{
public:
    // Screen rectangle to copy, in screen coordinates; set before the drag starts.
    CRect m_rect;
    Picture m_picture;
    // Must point at the dragged bar's dock context before the message arrives, since WindowProc
    // reads it with no check.
    CDockContext* m_pContext = NULL;
    // Outline and its halftone flag as the context last drew them, captured at the moment of the
    // message rather than after the loop ends.
    CRect m_rectOutline;
    BOOL m_bOutlineHalftone = FALSE;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Every other message takes the default path, so the window is created and destroyed
        // normally.
        if (message != kSnapshotMessage)
            return CWnd::WindowProc(message, wParam, lParam);
        m_rectOutline = m_pContext->m_rectLast;
        m_bOutlineHalftone = m_pContext->m_bDitherLast;
        // The desktop DC is used so the copy includes whatever is drawn straight on the screen
        // over other windows; it is released at once.
        HDC hScreen = ::GetDC(NULL);
        m_picture = Picture::OfDC(hScreen, m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height());
        ::ReleaseDC(NULL, hScreen);
        return 0;
    }
};

// Compares only the area both pictures share: for 200x120 against 200x100, 200*100 pixels are
// checked and the extra rows are ignored, so an empty picture gives 0.
int DifferingPixels(const Picture& a, const Picture& b)
{
    int nCount = 0;
    for (int y = 0; y < a.Height() && y < b.Height(); ++y)
        for (int x = 0; x < a.Width() && x < b.Width(); ++x)
            nCount += a.At(x, y) != b.At(x, y);
    return nCount;
}

// Gives 0 for a bar that sits in no dock bar, otherwise its dock bar's control ID, such as
// AFX_IDW_DOCKBAR_FLOAT for a floating bar.
UINT DockBarID(CControlBar& bar)
{
    return bar.m_pDockBar != NULL ? (UINT)bar.m_pDockBar->GetDlgCtrlID() : 0;
}

// The steps run in order on one bar, and each starts from where the previous one left it, so
// reordering or removing a row changes what the later rows must expect.
TEST(DockDragTest, ScriptedDragsFloatAndDockABar)
{
    CFrameWnd* pFrame = MakeFrame();
    pFrame->EnableDocking(CBRS_ALIGN_ANY);
    SolidBar bar(kTopBarSize, kTopFill);
    CreateDocked(pFrame, bar, TEXT("Steps"), CBRS_TOP, kTopBarID, CBRS_ALIGN_ANY);
    pFrame->RecalcLayout();
    pFrame->UpdateWindow();
    SettleWindows();
    CPoint origin(0, 0);
    // Turns the client origin into screen coordinates; every target below is an offset from it,
    // since the drags move in screen coordinates.
    pFrame->ClientToScreen(&origin);

    enum Action { kDrag, kDoubleClick };
    const CPoint kOverPane = origin + CSize(kClientWidth / 2, kClientHeight / 2);
    // Four pixels below the client top and eight in from the client left: points close enough to
    // an edge for a drag there to dock the bar on that side.
    const CPoint kOverTopEdge = origin + CSize(kClientWidth / 2, 4);
    const CPoint kOverLeftEdge = origin + CSize(8, kClientHeight / 2);
    // Double-click steps never read their target, so this point only fills the field.
    const CPoint kNowhere(0, 0);
    const struct
    {
        const char* name;
        Action action;
        // A reference to one of the named points above, which live until the end of the test.
        const CPoint& target;
        // Keys DragBar holds before and after the mouse move: Ctrl before the move in the third
        // row, Escape after it in the sixth.
        UINT nKeyBeforeMove, nKeyAfterMove;
        bool bFloating;
        UINT nDockBarID;
        bool bFollowsMouse;  // floats with its top left moved as the mouse moved
    } steps[] = {
        { "a drag into the pane floats the bar", kDrag, kOverPane, 0, 0, true, AFX_IDW_DOCKBAR_FLOAT, true },
        { "a drag onto the top edge docks it", kDrag, kOverTopEdge, 0, 0, false, AFX_IDW_DOCKBAR_TOP, false },
        { "Ctrl keeps it floating over the edge", kDrag, kOverTopEdge, VK_CONTROL, 0, true, AFX_IDW_DOCKBAR_FLOAT,
          true },
        { "a double click docks it where it docked", kDoubleClick, kNowhere, 0, 0, false, AFX_IDW_DOCKBAR_TOP,
          false },
        { "a double click floats it where it floated", kDoubleClick, kNowhere, 0, 0, true, AFX_IDW_DOCKBAR_FLOAT,
          false },
        { "Escape cancels: it stays floating", kDrag, kOverTopEdge, 0, VK_ESCAPE, true, AFX_IDW_DOCKBAR_FLOAT,
          false },
        { "a drag onto the left edge docks it upright", kDrag, kOverLeftEdge, 0, 0, false, AFX_IDW_DOCKBAR_LEFT,
          false },
    };

    // The outline of the first drag is pictured from inside the loop.
    ScreenSnapshot snapshot;
    // A 1x1 popup created without WS_VISIBLE, so it never covers the copied area; it exists only
    // to receive kSnapshotMessage.
    ASSERT_TRUE(snapshot.CreateEx(0, AfxRegisterWndClass(0), NULL, WS_POPUP, 0, 0, 1, 1, NULL, NULL));
    // A 200x120 rectangle centred on kOverPane, the same size as the reference picture taken next.
    snapshot.m_rect = CRect(kOverPane - CSize(100, 60), CSize(200, 120));
    snapshot.m_pContext = bar.m_pDockContext;
    HDC hScreen = ::GetDC(NULL);
    // The screen as it looks before any drag; the mid-drag copy must differ from it.
    Picture before = Picture::OfDC(hScreen, snapshot.m_rect.left, snapshot.m_rect.top, 200, 120);
    ::ReleaseDC(NULL, hScreen);

    // Top-left of the bar after the last drag that floated it under the mouse; the row where a
    // double click floats the bar compares against it.
    CPoint floatedAt(-1, -1);
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.name);
        CRect rectBefore;
        bar.GetWindowRect(&rectBefore);
        CPoint start;
        if (step.action == kDrag)
            start = DragBar(bar, step.target, step.nKeyBeforeMove, step.nKeyAfterMove,
                            &step == &steps[0] ? snapshot.m_hWnd : NULL, kSnapshotMessage);
        else
            bar.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(2, 2));
        // Lets the frames carry out any delayed layout before the bar's state is read.
        AfxIdleUpdateFrames();
        EXPECT_EQ(step.bFloating, !!bar.IsFloating());
        EXPECT_EQ(step.nDockBarID, DockBarID(bar));
        CRect rectAfter;
        bar.GetWindowRect(&rectAfter);
        if (step.bFollowsMouse)
        {
            // Example: a bar at (100,50) dragged from start (110,60) to target (400,300) must end
            // with its top-left at (390,290).
            EXPECT_EQ(rectBefore.TopLeft() + (step.target - start), rectAfter.TopLeft());
        }
        // Set by the first row and again by the Ctrl row, so the later double click must float the
        // bar at the Ctrl drag's place.
        if (step.bFloating && step.action == kDrag && step.bFollowsMouse)
            floatedAt = rectAfter.TopLeft();
        if (step.action == kDoubleClick && step.bFloating)
        {
            EXPECT_EQ(floatedAt, rectAfter.TopLeft()) << "floats again where it last floated";
        }
        // Checked after each step, double clicks included: no window may keep the mouse capture.
        EXPECT_TRUE(::GetCapture() == NULL) << "the loop lets the mouse go";
    }
    // The context remembers the left side, the last docked place of the final row.
    EXPECT_EQ((UINT)AFX_IDW_DOCKBAR_LEFT, bar.m_pDockContext->m_uMRUDockID);

    // The drag drew the thick floating outline under the mouse; Wine draws
    // it on the desktop DC over the frame windows.
    EXPECT_TRUE(snapshot.m_bOutlineHalftone);
    EXPECT_TRUE(snapshot.m_rectOutline.PtInRect(kOverPane)) << "the outline follows the mouse";
    // Only a change of some pixel is required, so the check does not depend on how the outline is
    // drawn.
    EXPECT_GT(DifferingPixels(before, snapshot.m_picture), 0) << "the floating outline shows during the drag";
    // An empty path is taken as a failed write.
    EXPECT_NE("", snapshot.m_picture.SavePng("dock_drag_outline"));
    snapshot.DestroyWindow();
    pFrame->DestroyWindow();
}

// A floating dynamic bar whose area stays the same: the width asked for
// gives the height.
class WrappingBar : public SolidBar
{
public:
    // 4800 square pixels; every size the bar reports has this area, up to integer division.
    static const int kArea = 120 * 40;
    WrappingBar() : SolidBar(CSize(120, 40), kLeftFill), m_size(120, 40) {}
    // Example: asked for 160 across, it returns (160, 4800/160 = 30); asked for a height of 40
    // with LM_LENGTHY, it returns (120, 40).
    CSize CalcDynamicLayout(int nLength, DWORD nMode) override
    {
        // A zero or negative length returns the committed size, which also keeps the division
        // below from dividing by zero.
        if (nLength <= 0)
            return m_size;
        CSize size = (nMode & LM_LENGTHY) ? CSize(kArea / nLength, nLength) : CSize(nLength, kArea / nLength);
        // Only a committed layout is stored; queries made during a resize leave the bar's size
        // unchanged.
        if (nMode & LM_COMMIT)
            m_size = size;
        return size;
    }
    CSize m_size;
};

// The cases run in order on one bar: 120x40 becomes 160x30 after the right edge moves 40 out,
// 80x60 after the left edge moves 80 in, then 120x40 after the bottom edge moves 20 up to a height
// of 40.
TEST(DockDragTest, StretchingAFloatingDynamicBarGivesItTheLengthAsked)
{
    CFrameWnd* pFrame = MakeFrame();
    pFrame->EnableDocking(CBRS_ALIGN_ANY);
    WrappingBar bar;
    ASSERT_TRUE(bar.Create(pFrame, TEXT("Wrapping"), CBRS_TOP | CBRS_SIZE_DYNAMIC, kFloatingBarID));
    bar.EnableDocking(CBRS_ALIGN_ANY);
    CRect frameRect;
    pFrame->GetWindowRect(&frameRect);
    pFrame->FloatControlBar(&bar, frameRect.TopLeft() + CSize(100, 100));

    static const struct
    {
        int nHitTest;
        CSize move;
        CSize size;
    } cases[] = {
        { HTRIGHT, CSize(40, 0), CSize(160, WrappingBar::kArea / 160) },  // wider and lower
        { HTLEFT, CSize(80, 0), CSize(80, WrappingBar::kArea / 80) },     // the left edge in: narrower
        { HTBOTTOM, CSize(0, -20), CSize(WrappingBar::kArea / 40, 40) },  // the height asked for
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.nHitTest);
        CRect before;
        bar.GetWindowRect(&before);
        // The resize starts at the bar's centre in screen coordinates; the move and the release
        // are posted first so that the loop StartResize runs finds them in the queue and ends.
        CPoint start = before.CenterPoint();
        CPoint end = start + c.move;
        // Mouse messages carry client coordinates, so the screen end point is converted to the
        // bar's client space.
        bar.ScreenToClient(&end);
        bar.PostMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(end.x, end.y));
        bar.PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(end.x, end.y));
        bar.m_pDockContext->StartResize(c.nHitTest, start);
        CRect after;
        bar.GetWindowRect(&after);
        EXPECT_EQ(c.size, after.Size());
        EXPECT_TRUE(bar.IsFloating());
        // The edges opposite the dragged one stay.
        if (c.nHitTest == HTLEFT)
        {
            EXPECT_EQ(before.right, after.right);
        }
        else
        {
            EXPECT_EQ(before.TopLeft(), after.TopLeft());
        }
    }
    pFrame->DestroyWindow();
}

// ---------------------------------------------------------------- state

// Where each bar of a frame is: dock bar, entry, visibility and place.
struct BarPlace
{
    UINT nDockBarID;
    // Index FindBar gives in the bar's dock bar, or -1 when the bar has none.
    int nEntry;
    bool bVisible;
    // Window rectangle in screen coordinates, so moving a floating frame also counts as a change.
    CRect rect;
    bool operator==(const BarPlace& o) const
    {
        return nDockBarID == o.nDockBarID && nEntry == o.nEntry && bVisible == o.bVisible && rect == o.rect;
    }
};

// Keyed by control ID, so two bars with one ID would leave only the last in the map; DockedFrame's
// four IDs differ.
std::map<UINT, BarPlace> Layout(const std::vector<CControlBar*>& bars)
{
    std::map<UINT, BarPlace> places;
    for (CControlBar* pBar : bars)
    {
        BarPlace place = { DockBarID(*pBar), pBar->m_pDockBar ? pBar->m_pDockBar->FindBar(pBar) : -1,
                           !!pBar->IsVisible(), CRect() };
        pBar->GetWindowRect(&place.rect);
        places[(UINT)pBar->GetDlgCtrlID()] = place;
    }
    return places;
}

// Every docked bar stands once in its own dock bar and in no other.
void ExpectConsistent(CFrameWnd* pFrame, const std::vector<CControlBar*>& bars)
{
    // Collects the frame's dock bars by runtime class from its list of control bars, so derived
    // dock bar classes are included.
    std::vector<CDockBar*> dockBars;
    for (POSITION pos = pFrame->m_listControlBars.GetHeadPosition(); pos != NULL;)
    {
        CControlBar* pBar = (CControlBar*)pFrame->m_listControlBars.GetNext(pos);
        if (pBar->IsKindOf(RUNTIME_CLASS(CDockBar)))
            dockBars.push_back((CDockBar*)pBar);
    }
    for (CControlBar* pBar : bars)
    {
        int nFound = 0;
        for (CDockBar* pDockBar : dockBars)
        {
            // Counts every slot holding the bar in every dock bar, so a bar listed twice in one
            // dock bar also fails the count below.
            for (int i = 0; i < (int)pDockBar->m_arrBars.GetSize(); ++i)
                nFound += pDockBar->m_arrBars[i] == pBar;
            if (pDockBar->FindBar(pBar) > 0)
            {
                ASSERT_EQ(pDockBar, pBar->m_pDockBar);
            }
        }
        // A bar with a dock bar must stand in exactly one slot, and a bar with none in no slot;
        // ASSERT here only leaves this helper, so the calling test goes on.
        ASSERT_EQ(pBar->m_pDockBar != NULL ? 1 : 0, nFound) << pBar->GetDlgCtrlID();
    }
}

// A frame with two bars in the top dock bar, one on the left and one floating.
struct DockedFrame
{
    // Declared before the bars, so the frame exists before the constructor body creates the bars
    // in it.
    CFrameWnd* pFrame = MakeFrame();
    SolidBar top{ kTopBarSize, kTopFill }, second{ kTopBarSize, kTopFill };
    SolidBar left{ kLeftBarSize, kLeftFill }, floating{ kLeftBarSize, kLeftFill };
    std::vector<CControlBar*> Bars() { return { &top, &second, &left, &floating }; }

    DockedFrame()
    {
        pFrame->EnableDocking(CBRS_ALIGN_ANY);
        CreateDocked(pFrame, top, TEXT("Top"), CBRS_TOP, kTopBarID, CBRS_ALIGN_ANY);
        CreateDocked(pFrame, second, TEXT("Second"), CBRS_TOP, kSecondTopBarID, CBRS_ALIGN_ANY);
        CreateDocked(pFrame, left, TEXT("Left"), CBRS_LEFT, kLeftBarID, CBRS_ALIGN_LEFT);
        // Created allowed only on the left, then allowed on any side, so a saved state may place
        // it anywhere.
        left.EnableDocking(CBRS_ALIGN_ANY);
        CreateDocked(pFrame, floating, TEXT("Floating"), CBRS_TOP, kFloatingBarID, CBRS_ALIGN_ANY);
        CRect frameRect;
        pFrame->GetWindowRect(&frameRect);
        // Floated to the right of the client area, 40 pixels past its width from the frame's left
        // edge.
        pFrame->FloatControlBar(&floating, frameRect.TopLeft() + CSize(kClientWidth + 40, 30));
        pFrame->RecalcLayout();
    }
    ~DockedFrame() { pFrame->DestroyWindow(); }
    // Moves every bar somewhere else.
    void Scramble()
    {
        // Every bar ends somewhere other than where the constructor put it: top floats, floating
        // docks right, second docks at the bottom and left is hidden.
        CRect frameRect;
        pFrame->GetWindowRect(&frameRect);
        pFrame->FloatControlBar(&top, frameRect.TopLeft() + CSize(60, 200));
        pFrame->DockControlBar(&floating, AFX_IDW_DOCKBAR_RIGHT);
        pFrame->DockControlBar(&second, AFX_IDW_DOCKBAR_BOTTOM);
        // The last FALSE hides the bar at once rather than at the next idle time.
        pFrame->ShowControlBar(&left, FALSE, FALSE);
        pFrame->RecalcLayout();
    }
};

// Opens HKEY_CURRENT_USER\Software\<kCompany>\<profile name>\<section> for reading, the place
// SaveBarState writes to once SetRegistryKey was called; the caller closes the key, and NULL means
// the section was not opened.
HKEY OpenProfileSection(LPCTSTR lpszSection)
{
    CString path;
    path.Format(TEXT("Software\\%s\\%s\\%s"), kCompany, AfxGetApp()->m_pszProfileName, lpszSection);
    HKEY hKey = NULL;
    ::RegOpenKeyEx(HKEY_CURRENT_USER, path, 0, KEY_READ, &hKey);
    return hKey;
}

DWORD ReadProfileDword(LPCTSTR lpszSection, LPCTSTR lpszEntry)
{
    HKEY hKey = OpenProfileSection(lpszSection);
    // (DWORD)-1 comes back when the section or value cannot be read; dwSize limits the read to
    // four bytes.
    DWORD dwValue = (DWORD)-1, dwSize = sizeof(dwValue);
    if (hKey != NULL)
    {
        ::RegQueryValueEx(hKey, lpszEntry, NULL, NULL, (LPBYTE)&dwValue, &dwSize);
        ::RegCloseKey(hKey);
    }
    return dwValue;
}

TEST(DockStateTest, SavedLayoutComesBackAfterTheBarsWereMoved)
{
    // Makes the profile calls use the registry under kCompany, the path OpenProfileSection reads.
    AfxGetApp()->SetRegistryKey(kCompany);
    DockedFrame frame;
    // Captured before saving, to compare with the layout that loading brings back.
    auto saved = Layout(frame.Bars());
    frame.pFrame->SaveBarState(kRoundTripProfile);

    // Four bars, and the top, left and floating dock bars: empty ones are left out.
    const DWORD kSavedRecords = 7;
    EXPECT_EQ(kSavedRecords, ReadProfileDword(TEXT("DockRoundTrip-Summary"), TEXT("Bars")));
    // The screen width is saved alongside, so positions can be scaled when loaded on another
    // screen.
    EXPECT_EQ((DWORD)::GetSystemMetrics(SM_CXSCREEN),
              ReadProfileDword(TEXT("DockRoundTrip-Summary"), TEXT("ScreenCX")));

    frame.Scramble();
    // Proves that Scramble changed the layout, so the equality after loading shows that the load
    // restored it.
    ASSERT_FALSE(saved == Layout(frame.Bars()));
    ASSERT_TRUE(frame.pFrame->LoadBarState(kRoundTripProfile));
    AfxIdleUpdateFrames();
    EXPECT_TRUE(saved == Layout(frame.Bars()));
    // Loading must also leave each bar in exactly one dock bar slot.
    ExpectConsistent(frame.pFrame, frame.Bars());

    // Saved again hidden, the bar keeps no stale "Visible" once shown again.
    frame.pFrame->ShowControlBar(&frame.left, FALSE, FALSE);
    frame.pFrame->SaveBarState(kRoundTripProfile);
    frame.pFrame->ShowControlBar(&frame.left, TRUE, FALSE);
    frame.pFrame->SaveBarState(kRoundTripProfile);
    frame.pFrame->ShowControlBar(&frame.left, FALSE, FALSE);
    // The second save, made with the bar shown, is the one loaded; a hidden value left from the
    // first save would hide the bar again here.
    ASSERT_TRUE(frame.pFrame->LoadBarState(kRoundTripProfile));
    EXPECT_TRUE(frame.left.IsWindowVisible());
}

// Positions saved on a screen of half this one's size come back doubled,
// in both saved forms, and again when the same state is loaded once more.
TEST(DockStateTest, PositionsSavedOnAnotherScreenAreScaledToThisOne)
{
    AfxGetApp()->SetRegistryKey(kCompany);
    const CSize screen(::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));
    CDockState saved;
    // The state claims half this screen; on a 1920x1080 screen the saved (10,20) must load as
    // (20,40).
    saved.SetScreenSize(CSize(screen.cx / 2, screen.cy / 2));
    CControlBarInfo* pInfo = saved.CreateBarInfo();
    saved.m_arrBarInfo.Add(pInfo);
    pInfo->m_nBarID = kFloatingBarID;
    pInfo->m_pointPos = CPoint(10, 20);
    pInfo->m_bDocking = TRUE;
    pInfo->m_uMRUDockID = AFX_IDW_DOCKBAR_TOP;
    pInfo->m_rectMRUDockPos = CRect(4, 6, 50, 60);
    pInfo->m_ptMRUFloatPos = CPoint(30, 40);
    // The same state goes to the profile under "DockScaled" and, through Archived, into bytes, the
    // two forms checked below.
    saved.SaveState(TEXT("DockScaled"));
    const std::vector<BYTE> bytes = Archived(saved);
    // MulDiv rounds to the nearest value, so with an odd screen width such as 1365, saved as 682,
    // the expectation still matches the loader's scaling.
    const auto scaled = [&](int x, int y) {
        return CPoint(::MulDiv(x, screen.cx, screen.cx / 2), ::MulDiv(y, screen.cy, screen.cy / 2));
    };

    CDockState loaded;
    // One state object is reused, so the third form checks that loading into a state that already
    // holds a record gives one record, scaled once.
    for (const char* form : { "archive", "profile", "archive again" })
    {
        SCOPED_TRACE(form);
        ASSERT_TRUE(form[0] == 'p' ? loaded.LoadState(TEXT("DockScaled")) : LoadArchived(loaded, bytes));
        ASSERT_EQ(1, loaded.m_arrBarInfo.GetSize());
        const CControlBarInfo* pBack = (CControlBarInfo*)loaded.m_arrBarInfo[0];
        EXPECT_EQ(scaled(10, 20), pBack->m_pointPos);
        EXPECT_EQ(scaled(4, 6), pBack->m_rectMRUDockPos.TopLeft());
        // 46 and 54 are the saved rectangle's 50-4 and 60-6.
        EXPECT_EQ(CSize(46, 54), pBack->m_rectMRUDockPos.Size()) << "the rectangle moves, its size stays";
        EXPECT_EQ(scaled(30, 40), pBack->m_ptMRUFloatPos);
    }
}

// An MDI main frame that restores its layout while it is created, before
// it is shown, as a program does at its start.
class StartingFrame : public CMDIFrameWnd
{
public:
    // Member bars are constructed with the frame object, before OnCreate creates their windows.
    SolidBar top{ kTopBarSize, kTopFill }, floating{ kLeftBarSize, kLeftFill };

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpcs)
    {
        if (CMDIFrameWnd::OnCreate(lpcs) == -1)
            return -1;
        EnableDocking(CBRS_ALIGN_ANY);
        CreateDocked(this, top, TEXT("Top"), CBRS_TOP, kTopBarID, CBRS_ALIGN_ANY);
        CreateDocked(this, floating, TEXT("Floating"), CBRS_TOP, kFloatingBarID, CBRS_ALIGN_ANY);
        // Runs while the frame is being created, before it is shown, after the bars exist so the
        // saved records find windows with their IDs.
        LoadBarState(kStartProfile);
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(StartingFrame, CMDIFrameWnd)
    ON_WM_CREATE()
END_MESSAGE_MAP()

StartingFrame* StartFrame()
{
    // The frame is made with new, and each test ends it with DestroyWindow.
    auto* pFrame = new StartingFrame;
    EXPECT_TRUE(pFrame->LoadFrame(IDR_MDI_MAIN, WS_OVERLAPPEDWINDOW));
    // A fixed place and size, so floating positions saved at one start compare equal at the next.
    pFrame->SetWindowPos(NULL, 20, 20, 640, 480, SWP_NOZORDER | SWP_NOACTIVATE);
    pFrame->ShowWindow(SW_SHOW);
    pFrame->UpdateWindow();
    AfxIdleUpdateFrames();
    SettleWindows();
    // Foreground, active and top of the z-order, so the focus and z-order checks begin with the
    // main frame in front.
    pFrame->SetForegroundWindow();
    ::SetActiveWindow(pFrame->m_hWnd);
    pFrame->BringWindowToTop();
    SettleWindows();
    return pFrame;
}

// A first start (no saved layout) with the "Floating" bar floated over the
// main frame.
StartingFrame* StartFrameWithTheBarFloating()
{
    AfxGetApp()->SetRegistryKey(kCompany);
    // A zero bar count in the summary makes this start find no saved layout.
    AfxGetApp()->WriteProfileInt(TEXT("DockAtStart-Summary"), TEXT("Bars"), 0);
    StartingFrame* pFrame = StartFrame();
    // Screen coordinates over the 640x480 main frame placed at (20,20).
    pFrame->FloatControlBar(&pFrame->floating, CPoint(200, 150));
    AfxIdleUpdateFrames();
    return pFrame;
}

// Left floating over the main frame, a bar comes back at the next start
// above the frame (its owner) and where it was.
TEST(DockStateTest, ABarFloatingAtTheLastEndComesBackAboveTheMainFrame)
{
    StartingFrame* pFrame = StartFrameWithTheBarFloating();
    CRect saved;
    // The floating bar's parent frame is the floating frame; its window rectangle is what must
    // come back.
    pFrame->floating.GetParentFrame()->GetWindowRect(&saved);
    pFrame->SaveBarState(kStartProfile);
    pFrame->DestroyWindow();

    pFrame = StartFrame();
    ASSERT_TRUE(pFrame->floating.IsFloating());
    CFrameWnd* pFloating = pFrame->floating.GetParentFrame();
    EXPECT_TRUE(pFloating->IsWindowVisible());
    EXPECT_TRUE(IsAbove(pFloating->m_hWnd, pFrame->m_hWnd)) << "the floating frame is behind the main frame";
    CRect restored;
    pFloating->GetWindowRect(&restored);
    EXPECT_EQ(saved, restored);
    // Resets the summary so a later start finds no saved layout.
    AfxGetApp()->WriteProfileInt(TEXT("DockAtStart-Summary"), TEXT("Bars"), 0);
    pFrame->DestroyWindow();
}

// The windows asked to the top of the z-order while a FocusMoves runs.
std::vector<HWND> g_raised;

// Called on this thread before each window procedure; records, in sending order, every window
// about to move to the top of the z-order.
LRESULT CALLBACK RecordRaise(int nCode, WPARAM wParam, LPARAM lParam)
{
    const CWPSTRUCT* pMsg = (const CWPSTRUCT*)lParam;
    if (nCode == HC_ACTION && pMsg->message == WM_WINDOWPOSCHANGING)
    {
        const WINDOWPOS* pPos = (const WINDOWPOS*)pMsg->lParam;
        // A change with SWP_NOZORDER does not touch the z-order, so it is not recorded.
        if (!(pPos->flags & SWP_NOZORDER) && pPos->hwndInsertAfter == HWND_TOP)
            g_raised.push_back(pMsg->hwnd);
    }
    return ::CallNextHookEx(NULL, nCode, wParam, lParam);
}

// The display raises a window over the windows it owns as the focus goes to
// it, unseen by the z-order, and raises no window under a shown topmost one
// (a splash): once the focus has moved into the main frame or a window it
// owns, or the window in front of all has changed while the focus is
// there, the idle time raises them again, bottom first.
TEST(DockStateTest, TheWindowsAFrameOwnsAreRaisedAgainAsTheFocusOrTheWindowInFrontChanges)
{
    StartingFrame* pFrame = StartFrameWithTheBarFloating();
    // The floating frame holding the bar; it is owned by the main frame and expected to be raised
    // before hOwned.
    HWND hFloating = pFrame->floating.GetParentFrame()->m_hWnd;
    // The floating frame shows once the display's events are handled: only
    // then is the window made next above it.
    SettleWindows();
    // A visible popup owned by the main frame.
    HWND hOwned = ::CreateWindowEx(0, TEXT("Static"), TEXT("Owned"), WS_POPUP | WS_CAPTION | WS_VISIBLE, 300, 200,
                                   160, 80, pFrame->m_hWnd, NULL, NULL, NULL);
    // A visible popup with no owner, used to move the focus out of the frame's windows.
    HWND hStranger = ::CreateWindowEx(0, TEXT("Static"), TEXT("Stranger"), WS_POPUP | WS_CAPTION | WS_VISIBLE, 40,
                                      300, 160, 80, NULL, NULL, NULL, NULL);
    // Created without WS_VISIBLE; the steps show and hide it.
    HWND hSplash = ::CreateWindowEx(WS_EX_TOPMOST, TEXT("Static"), TEXT("Splash"), WS_POPUP | WS_BORDER, 500, 300,
                                    120, 60, NULL, NULL, NULL, NULL);
    SettleWindows();
    // The idle update here handles the startup raising before the hook is installed, so the first
    // step sees only its own raises.
    AfxIdleUpdateFrames();

    // The rows run in order: each expected list depends on where the previous rows left the focus
    // and the splash, and an empty list means nothing may be raised.
    const struct
    {
        const char* name;
        HWND hFocus;  // NULL: the focus stays
        int nSplash;  // the splash is shown (SW_SHOWNA), hidden (SW_HIDE) or left (-1)
        std::vector<HWND> raised;
    } steps[] = {
        { "the focus moves into the main frame", pFrame->m_hWndMDIClient, -1, { hFloating, hOwned } },
        { "the focus stays", NULL, -1, {} },
        { "a topmost window comes in front", NULL, SW_SHOWNA, { hFloating, hOwned } },
        { "the topmost window in front goes", NULL, SW_HIDE, { hFloating, hOwned } },
        { "the focus moves to a window the frame does not own", hStranger, -1, {} },
        { "the focus moves into a window the frame owns", hOwned, -1, { hFloating, hOwned } },
    };
    // A thread hook sees only this thread's windows, which are all the test's windows.
    HHOOK hHook = ::SetWindowsHookEx(WH_CALLWNDPROC, RecordRaise, NULL, ::GetCurrentThreadId());
    // Holds where the focus must be; it stays from the previous row when a row leaves the focus.
    HWND hFocus = ::GetFocus();
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.name);
        if (step.hFocus != NULL)
        {
            hFocus = step.hFocus;
            ::SetActiveWindow(::GetAncestor(hFocus, GA_ROOT));
            ::SetFocus(hFocus);
        }
        if (step.nSplash >= 0)
            ::ShowWindow(hSplash, step.nSplash);
        SettleWindows();
        // Under load an event of the display can come after the wait and move
        // the focus: the step's idle time must see it where the step put it.
        for (int i = 0; i < 3 && ::GetFocus() != hFocus; ++i)
        {
            ::SetFocus(hFocus);
            SettleWindows();
        }
        if (::GetFocus() != hFocus)
        {
            ADD_FAILURE() << "the focus does not stay where the step put it";
            // Later rows depend on this one's focus, so the loop stops here rather than checking
            // them from the wrong place.
            break;
        }
        // Cleared right before the idle update, so only the raises it makes are compared.
        g_raised.clear();
        AfxIdleUpdateFrames();
        EXPECT_EQ(step.raised, g_raised);
        EXPECT_TRUE(IsAbove(hOwned, hFloating) && IsAbove(hFloating, pFrame->m_hWnd)) << "the windows the frame owns stand above it, in their order";
    }
    ::UnhookWindowsHookEx(hHook);
    ::DestroyWindow(hSplash);
    ::DestroyWindow(hStranger);
    pFrame->DestroyWindow();
}

TEST(DockStateTest, ProfilesThatDoNotFitTheFrameAreRefusedWhole)
{
    CWinApp* pApp = AfxGetApp();
    pApp->SetRegistryKey(kCompany);
    const CString kSummary = TEXT("DockFaults-Summary");
    const CString kTopDockBar = TEXT("DockFaults-Bar0");  // the top dock bar: made first
    const CString kTopBar = TEXT("DockFaults-Bar2");      // after the top and left dock bars
    // An ID that none of DockedFrame's bars has.
    const int kUnknownBarID = 0x7777;
    const int kSideTheFrameLacks = 0xE820;
    const struct
    {
        const char* name;
        // Refers to one of the CStrings above, which outlive the table.
        const CString& section;
        LPCTSTR entry;
        // Written over one entry of an otherwise valid saved profile.
        int value;
    } faults[] = {
        { "more bars than sections", kSummary, TEXT("Bars"), 8 },
        { "a count past any array", kSummary, TEXT("Bars"), 100000 },
        { "a negative count", kSummary, TEXT("Bars"), -3 },
        { "no screen size to scale from", kSummary, TEXT("ScreenCX"), 0 },
        { "a dock bar holding an unknown bar", kTopDockBar, TEXT("Bar#1"), kUnknownBarID },
        { "a dock bar holding a dock bar", kTopDockBar, TEXT("Bar#1"), AFX_IDW_DOCKBAR_LEFT },
        { "an entry past the placeholder bit", kTopDockBar, TEXT("Bar#1"), 0x30000 | kTopBarID },
        { "a bar count past its entries", kTopDockBar, TEXT("Bars"), 70000 },
        { "a record of a side the frame lacks", kTopDockBar, TEXT("BarID"), kSideTheFrameLacks },
        { "a bar docked last on a side the frame lacks", kTopBar, TEXT("MRUDockID"), kSideTheFrameLacks },
    };
    for (const auto& fault : faults)
    {
        SCOPED_TRACE(fault.name);
        // A new frame and a new save for each fault, so exactly one entry differs from a valid
        // profile.
        DockedFrame frame;
        frame.pFrame->SaveBarState(kFaultsProfile);
        // Confirms that Bar2 is the top bar's record, so the last fault changes the record it
        // names.
        ASSERT_EQ((int)kTopBarID, (int)pApp->GetProfileInt(kTopBar, TEXT("BarID"), 0));
        pApp->WriteProfileInt(fault.section, fault.entry, fault.value);
        // Scrambling after the corruption makes the live layout differ from the saved one, so a
        // partial load would show up below.
        frame.Scramble();
        auto live = Layout(frame.Bars());
        EXPECT_FALSE(frame.pFrame->LoadBarState(kFaultsProfile));
        EXPECT_TRUE(live == Layout(frame.Bars())) << "the live layout stays";
    }
}

// FALSE when loading throws; the state is then empty.
bool LoadState(CDockState& state, const std::vector<BYTE>& bytes)
{
    // LoadArchived gives false when loading throws.
    if (LoadArchived(state, bytes))
        return true;
    EXPECT_EQ(0, state.m_arrBarInfo.GetSize()) << "a failed load leaves nothing behind";
    return false;
}

TEST(DockStateTest, MutatedArchivesLoadWholeOrAreRefusedWithTheLayoutKept)
{
    DockedFrame frame;
    CDockState original;
    // The current layout as a state; its archive is the starting point of every mutation.
    frame.pFrame->GetDockState(original);
    std::vector<BYTE> bytes = Archived(original);
    {
        CDockState copy;
        ASSERT_TRUE(LoadState(copy, bytes));
        // The unmutated bytes must both load and apply, or the later checks would mean nothing.
        ASSERT_TRUE(frame.pFrame->SetDockState(copy)) << "the unchanged archive applies";
    }
    auto baseline = Layout(frame.Bars());

    const int kMutations = 2000;
    // Boundary values of 16 and 32 bits, all ones, and dock bar and bar IDs, one with bit 0x10000
    // set, written whole over four bytes.
    const DWORD kTelling[] = { 0, 1, 0xFFFF, 0x10000, 0x1FFFF, 0x7FFFFFFF, 0xFFFFFFFF, AFX_IDW_DOCKBAR_TOP,
                               AFX_IDW_DOCKBAR_FLOAT, kTopBarID, kLeftBarID | 0x10000 };
    // A fixed seed gives the same mutations on every run, so a failure reported through
    // SCOPED_TRACE(i) can be repeated.
    std::mt19937 random(20240601);
    int nLoadFailed = 0, nRefused = 0, nApplied = 0;
    for (int i = 0; i < kMutations; ++i)
    {
        SCOPED_TRACE(i);
        std::vector<BYTE> mutated = bytes;
        // A position from 0 to size-1, used by every kind of mutation.
        size_t nAt = random() % mutated.size();
        switch (random() % 4)
        {
        case 0:  // one byte
            mutated[nAt] = (BYTE)random();
            break;
        case 1:  // a 32-bit value with a telling content
        {
            DWORD value = kTelling[random() % (sizeof(kTelling) / sizeof(kTelling[0]))];
            // Pulled back so the four bytes fit: with 100 bytes, a position of 98 becomes 96.
            nAt = std::min(nAt, mutated.size() - sizeof(value));
            memcpy(&mutated[nAt], &value, sizeof(value));
            break;
        }
        case 2:  // cut short
            // Cutting at position 0 leaves nothing, which is counted as a failed load below.
            mutated.resize(nAt);
            break;
        default:  // bytes inserted
            // Inserts 1 to 8 copies of one random byte.
            mutated.insert(mutated.begin() + nAt, 1 + random() % 8, (BYTE)random());
            break;
        }
        CDockState state;
        if (mutated.empty() || !LoadState(state, mutated))
        {
            ++nLoadFailed;
            continue;
        }
        if (!frame.pFrame->SetDockState(state))
        {
            ++nRefused;
            // A refused state must leave the baseline layout untouched.
            ASSERT_TRUE(baseline == Layout(frame.Bars())) << "a refused state leaves the layout";
            continue;
        }
        ++nApplied;
        ExpectConsistent(frame.pFrame, frame.Bars());
        CDockState again;
        // Reapplying the unmutated state after each applied mutation makes every mutation start
        // from the baseline.
        ASSERT_TRUE(LoadArchived(again, bytes));
        ASSERT_TRUE(frame.pFrame->SetDockState(again));
        AfxIdleUpdateFrames();
        ASSERT_TRUE(baseline == Layout(frame.Bars())) << "the original state brings the layout back";
    }
    // Each outcome must happen at least once, so the mutations reach loading failures, refusals
    // and applied states.
    EXPECT_GT(nLoadFailed, 0);
    EXPECT_GT(nRefused, 0);
    EXPECT_GT(nApplied, 0);
    std::cout << nLoadFailed << " failed to load, " << nRefused << " refused, " << nApplied << " applied\n";
}

TEST(DockStateTest, MainWindowWithDockedAndFloatingBarsIsPictured)
{
    DockedFrame frame;
    AfxIdleUpdateFrames();
    // The floating bar's parent frame must be a separate floating frame for it to show in the
    // picture of both windows.
    CFrameWnd* pMini = frame.floating.GetParentFrame();
    ASSERT_TRUE(pMini != NULL && pMini != frame.pFrame);
    for (CWnd* pWnd : { (CWnd*)frame.pFrame, (CWnd*)pMini })
        pWnd->RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN);
    CRect both;
    // both receives the screen rectangle the picture covers; subtracting its top-left turns a
    // bar's screen centre into picture coordinates.
    Picture picture = Picture::OfWindows({ frame.pFrame->m_hWnd, pMini->m_hWnd }, &both);
    ASSERT_FALSE(picture.Empty());
    for (CControlBar* pBar : frame.Bars())
    {
        CRect rect;
        pBar->GetWindowRect(&rect);
        CPoint inside = rect.CenterPoint() - both.TopLeft();
        // left and floating are filled with kLeftFill, top and second with kTopFill.
        EXPECT_EQ(pBar == &frame.left || pBar == &frame.floating ? kLeftFill : kTopFill,
                  picture.At(inside.x, inside.y))
            << pBar->GetDlgCtrlID();
    }
    EXPECT_NE("", picture.SavePng("dock_docked_and_floating"));
}

// A dock bar that counts the docking calls that reach it through CDockBar*.
class CountingDockBar : public CDockBar
{
    DECLARE_DYNCREATE(CountingDockBar)
public:
    // Docks and removals reach these counters only through the virtual calls, so a count shows the
    // framework used the derived class.
    int m_nDocks = 0;
    int m_nRemoves = 0;
    void DockControlBar(CControlBar* pBar, LPCRECT lpRect = NULL) override
    {
        ++m_nDocks;
        CDockBar::DockControlBar(pBar, lpRect);
    }
    BOOL RemoveControlBar(CControlBar* pBar, int nPosExclude = -1) override
    {
        ++m_nRemoves;
        return CDockBar::RemoveControlBar(pBar, nPosExclude);
    }
};
IMPLEMENT_DYNCREATE(CountingDockBar, CDockBar)

// A dock context of its own kind, made by the bar's CreateDockContext.
class OwnDockContext : public CDockContext
{
public:
    using CDockContext::CDockContext;
};

class OwnContextBar : public SolidBar
{
public:
    using SolidBar::SolidBar;
    CDockContext* CreateDockContext() override { return new OwnDockContext(this); }
};

TEST(DockHooksTest, DockBarsAndDockContextsOfADerivedKindAreUsedThroughTheFrameworkCalls)
{
    CFrameWnd* pFrame = MakeFrame();
    // Set before EnableDocking so the frame's dock bars are created of the counting class.
    pFrame->m_pDockBarClass = RUNTIME_CLASS(CountingDockBar);
    pFrame->EnableDocking(CBRS_ALIGN_ANY);
    OwnContextBar bar(kTopBarSize, kTopFill);
    CreateDocked(pFrame, bar, TEXT("Top"), CBRS_TOP, kTopBarID, CBRS_ALIGN_ANY);
    EXPECT_TRUE(dynamic_cast<OwnDockContext*>(bar.m_pDockContext) != NULL) << "EnableDocking asks the bar";

    // Only the top dock bar's class is checked; the left one comes from the same EnableDocking
    // call.
    auto* pTop = (CountingDockBar*)pFrame->GetControlBar(AFX_IDW_DOCKBAR_TOP);
    auto* pLeft = (CountingDockBar*)pFrame->GetControlBar(AFX_IDW_DOCKBAR_LEFT);
    ASSERT_TRUE(pTop->IsKindOf(RUNTIME_CLASS(CountingDockBar)));
    const struct
    {
        const char* name;
        UINT nDockBarID;
        int nTopDocks, nTopRemoves, nLeftDocks, nLeftRemoves;
    } steps[] = {
        { "docked on the left: the top dock bar lets it go", AFX_IDW_DOCKBAR_LEFT, 1, 1, 1, 0 },
        { "back on top: the left one lets it go", AFX_IDW_DOCKBAR_TOP, 2, 1, 1, 1 },
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE(s.name);
        pFrame->DockControlBar(&bar, s.nDockBarID);
        EXPECT_EQ(s.nTopDocks, pTop->m_nDocks);
        EXPECT_EQ(s.nTopRemoves, pTop->m_nRemoves);
        EXPECT_EQ(s.nLeftDocks, pLeft->m_nDocks);
        EXPECT_EQ(s.nLeftRemoves, pLeft->m_nRemoves);
    }
    pFrame->DestroyWindow();
}

// A bar that paints as the framework does, with borders of its own kind.
class OwnBordersBar : public SolidBar
{
public:
    using SolidBar::SolidBar;
    int m_nBorders = 0;
    CRect m_rectBorders;
    // Paints through CControlBar's own DoPaint rather than SolidBar's, so the call to DrawBorders
    // comes from the framework's painting.
    void DoPaint(CDC* pDC) override { CControlBar::DoPaint(pDC); }
    void DrawBorders(CDC*, CRect& rect) override
    {
        ++m_nBorders;
        m_rectBorders = rect;
    }
};

TEST(DockHooksTest, PaintingABarDrawsItsBordersThroughItsOverride)
{
    CFrameWnd* pFrame = MakeFrame();
    pFrame->EnableDocking(CBRS_ALIGN_ANY);
    OwnBordersBar bar(kTopBarSize, kTopFill);
    CreateDocked(pFrame, bar, TEXT("Top"), CBRS_TOP | CBRS_BORDER_ANY, kTopBarID, CBRS_ALIGN_ANY);
    // Reset after creation, since the bar may already have been painted once.
    bar.m_nBorders = 0;
    bar.SendMessage(WM_PAINT);
    EXPECT_EQ(1, bar.m_nBorders);
    CRect client;
    bar.GetClientRect(&client);
    // The rectangle handed to DrawBorders is the bar's client rectangle.
    EXPECT_EQ(client, bar.m_rectBorders);
    pFrame->DestroyWindow();
}

// A dock context that counts the steps the framework's one loop calls.
class CountingDockContext : public CDockContext
{
public:
    using CDockContext::CDockContext;
    int m_nMoves = 0, m_nCanDocks = 0, m_nDraws = 0, m_nEndDrags = 0, m_nCancels = 0;
    void Move(CPoint pt) override
    {
        ++m_nMoves;
        CDockContext::Move(pt);
    }
    DWORD CanDock() override
    {
        ++m_nCanDocks;
        return CDockContext::CanDock();
    }
    void DrawFocusRect(BOOL bRemoveRect = FALSE) override
    {
        ++m_nDraws;
        CDockContext::DrawFocusRect(bRemoveRect);
    }
    void EndDrag() override
    {
        ++m_nEndDrags;
        CDockContext::EndDrag();
    }
    void CancelLoop() override
    {
        ++m_nCancels;
        CDockContext::CancelLoop();
    }
};

class CountingContextBar : public SolidBar
{
public:
    using SolidBar::SolidBar;
    CDockContext* CreateDockContext() override { return new CountingDockContext(this); }
};

// A floating frame that keeps its bars in a dock bar of its own and never
// creates the framework's m_wndDockBar.
class OwnDockBarFrame : public CMiniDockFrameWnd
{
    DECLARE_DYNCREATE(OwnDockBarFrame)
public:
    // TRUE is passed to the dock bar's constructor.
    OwnDockBarFrame() : m_ownDockBar(TRUE) {}
    BOOL Create(CWnd* pParent, DWORD dwBarStyle) override
    {
        (void)dwBarStyle;
        // Held TRUE while both windows are created and reset before returning, whether creation
        // succeeded or not.
        m_bInRecalcLayout = TRUE;
        BOOL bCreated = CMiniFrameWnd::CreateEx(0, NULL, TEXT(""), WS_POPUP | WS_CAPTION | FWS_SNAPTOBARS |
                                                    MFS_SYNCACTIVE, CRect(0, 0, 0, 0), pParent) &&
                        m_ownDockBar.Create(pParent, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, AFX_IDW_DOCKBAR_FLOAT);
        if (bCreated)
            m_ownDockBar.SetParent(this);
        m_bInRecalcLayout = FALSE;
        return bCreated;
    }
    CDockBar m_ownDockBar;
};
IMPLEMENT_DYNCREATE(OwnDockBarFrame, CMiniDockFrameWnd)

TEST(DockHooksTest, ADerivedContextsStepsAndADerivedFloatingFramesDockBarAreUsed)
{
    CFrameWnd* pFrame = MakeFrame();
    // Set before EnableDocking, so floating the bar creates an OwnDockBarFrame.
    pFrame->m_pFloatingFrameClass = RUNTIME_CLASS(OwnDockBarFrame);
    pFrame->EnableDocking(CBRS_ALIGN_ANY);
    CountingContextBar bar(kTopBarSize, kTopFill);
    CreateDocked(pFrame, bar, TEXT("Top"), CBRS_TOP, kTopBarID, CBRS_ALIGN_ANY);
    pFrame->RecalcLayout();
    SettleWindows();
    auto* pContext = dynamic_cast<CountingDockContext*>(bar.m_pDockContext);
    ASSERT_TRUE(pContext != NULL);

    CPoint pane(kClientWidth / 2, kClientHeight / 2);
    pFrame->ClientToScreen(&pane);
    // A plain drag to the pane centre with no keys and no snapshot window.
    DragBar(bar, pane, 0, 0);
    EXPECT_EQ(2, pContext->m_nMoves) << "the start and the one mouse move";
    EXPECT_GE(pContext->m_nCanDocks, 2);
    EXPECT_GE(pContext->m_nDraws, 3) << "one outline per move and its removal";
    EXPECT_EQ(1, pContext->m_nEndDrags);
    EXPECT_EQ(1, pContext->m_nCancels) << "the end of the loop";

    // The drag floated the bar in the derived frame's own dock bar.
    ASSERT_TRUE(bar.IsFloating());
    auto* pMini = dynamic_cast<OwnDockBarFrame*>(bar.GetParentFrame());
    ASSERT_TRUE(pMini != NULL);
    EXPECT_EQ(&pMini->m_ownDockBar, bar.m_pDockBar);
    // The base class's dock bar is never created in this frame.
    EXPECT_TRUE(pMini->m_wndDockBar.m_hWnd == NULL);
    EXPECT_EQ(&pMini->m_ownDockBar, pMini->GetFloatingDockBar());

    // A saved layout with the floating bar comes back into a new frame of
    // the same kind.
    CDockState state;
    // Captured while the bar floats; docking it on top and setting the state must float it again.
    pFrame->GetDockState(state);
    pFrame->DockControlBar(&bar, AFX_IDW_DOCKBAR_TOP);
    ASSERT_FALSE(bar.IsFloating());
    ASSERT_TRUE(pFrame->SetDockState(state));
    ASSERT_TRUE(bar.IsFloating());
    // Fetched again, since SetDockState puts the bar into a new frame of the derived kind.
    pMini = dynamic_cast<OwnDockBarFrame*>(bar.GetParentFrame());
    ASSERT_TRUE(pMini != NULL);
    EXPECT_EQ(&pMini->m_ownDockBar, bar.m_pDockBar);
    pFrame->DestroyWindow();
}
}  // namespace
