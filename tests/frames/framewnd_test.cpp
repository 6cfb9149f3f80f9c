// What the single-document toolkit frame shares with the MDI frame, and the
// MDI frame's routing to its active floating frame: docking, floating and
// drags with their hooks in an SECFrameWnd, the bar menu without Float In
// Main Window, the workspace commands, the command hook, help, application
// deactivation, the floating frame's menu hook, bars shown and hidden
// through the frame, and the redraw after print preview.
#include "drag.h"
#include "frames_test_resources.h"
#include "gui_test_app.h"
#include "mdi_fixture.h"
#include "recorder.h"
#include "require.h"

#include <utility>

namespace
{
// A single-document toolkit frame with a hooked bar on the top edge.
struct SdiMain
{
    // Made in the constructor; the destructor destroys it only while its window still exists, so a
    // test may destroy it earlier.
    SECFrameWnd* pFrame;
    HookedBar bar{ RGB(0, 128, 255) };

    SdiMain()
    {
        pFrame = MakeFrame<SECFrameWnd>();
        // Docking on every side is enabled before the bar is created, so the top side its CBRS_TOP
        // style asks for has a dock bar.
        pFrame->EnableDocking(CBRS_ALIGN_ANY);
        // The standard context menu style is what the bar-menu test extends; CBRS_SIZE_DYNAMIC
        // lets the bar be sized freely while floating.
        REQUIRE_TRUE(bar.CreateIn(pFrame, TEXT("Tools"), CBRS_EX_STDCONTEXTMENU | CBRS_EX_GRIPPER, kToolsID,
                                  CBRS_TOP | CBRS_SIZE_DYNAMIC));
        // The bar is laid out and the pending messages handled, so each test starts from a settled
        // frame.
        pFrame->RecalcLayout();
        SettleWindows();
    }
    ~SdiMain()
    {
        // A test may already have destroyed the frame, so DestroyWindow is called only on a live
        // window.
        if (::IsWindow(pFrame->m_hWnd))
            pFrame->DestroyWindow();
    }
    // Client coordinates of the frame, turned into the screen coordinates that FloatControlBar and
    // the drags take.
    CPoint At(int x, int y) const { return ScreenPointOf(pFrame, x, y); }
};

TEST(SECFrameTest, BarsDockFloatAndDragWithTheirHooksInOrder)
{
    // Each step changes the bar's place and expects exactly that change's hook triple, or none,
    // and the dock bar it ends in.
    SdiMain main;
    HookedBar& bar = main.bar;
    // No dock bar of the frame has this id; the bar is expected to land on the side of its
    // alignment, the top.
    const UINT kNoSuchDockBar = 0xE9FF;
    using Names = std::vector<std::string>;
    const Names& kDock = kDockHooks;
    const Names& kFloat = kFloatHooks;
    const struct
    {
        const char* name;
        std::function<void()> change;
        Names hooks;
        // What DockBarID reads from the bar's m_pDockBar after the step.
        UINT nDockBarID;
    } steps[] = {
        { "a dock bar the frame lacks: the side of its alignment",
          [&] { main.pFrame->DockControlBarEx(&bar, kNoSuchDockBar, 0, 1, 1.0f, 30); }, kDock,
          AFX_IDW_DOCKBAR_TOP },
        { "floated", [&] { main.pFrame->FloatControlBar(&bar, main.At(220, 120)); }, kFloat,
          AFX_IDW_DOCKBAR_FLOAT },
        { "moved while floating alone", [&] { main.pFrame->FloatControlBar(&bar, main.At(230, 130)); }, {},
          AFX_IDW_DOCKBAR_FLOAT },
        { "docked by a drag onto the top edge", [&] { DragBar(bar, main.At(260, 10), 0, 0); }, kDock,
          AFX_IDW_DOCKBAR_TOP },
        { "Ctrl floats it by a drag", [&] { DragBar(bar, main.At(220, 150), VK_CONTROL, 0); }, kFloat,
          AFX_IDW_DOCKBAR_FLOAT },
        { "docked again where it last docked", [&] { main.pFrame->ReDockControlBar(&bar, NULL); }, kDock,
          AFX_IDW_DOCKBAR_TOP },
        { "docked at a row and column of the bottom edge",
          [&] { main.pFrame->DockControlBarEx(&bar, AFX_IDW_DOCKBAR_BOTTOM, 0, 1); }, kDock,
          AFX_IDW_DOCKBAR_BOTTOM },
    };
    // The steps run in order on one bar, so each starts where the one before left it:
    // ReDockControlBar with NULL relies on the earlier dock at the top, and the second float step
    // on the bar already floating.
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.name);
        // Cleared per step, so each comparison covers only that step's hooks.
        bar.m_hooks.clear();
        step.change();
        // The layout is recalculated before DockBarID is read.
        main.pFrame->RecalcLayout();
        EXPECT_EQ(step.hooks, bar.m_hooks);
        EXPECT_EQ(step.nDockBarID, DockBarID(bar));
    }
}

TEST(SECFrameTest, TheBarMenuOfASingleDocumentFrameHasNoFloatInMainWindow)
{
    SdiMain main;
    main.bar.ModifyExtendedStyle(0, CBRS_EX_ALLOW_MDI_FLOAT, FALSE);
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    menu.AppendMenu(MF_STRING, ID_SEC_ALLOWDOCKING, TEXT("Allow Docking"));
    menu.AppendMenu(MF_STRING, ID_SEC_HIDE, TEXT("Hide"));
    // The frame extends the two-item menu built here; a single-document frame is expected to add
    // no Float In Main Window item, leaving the count at two.
    main.pFrame->SendMessage(WM_SEC_EXTENDCONTEXTMENU, (WPARAM)&main.bar, (LPARAM)&menu);
    EXPECT_EQ(2, menu.GetMenuItemCount());
    // WM_SECGETMENU with a template id is expected to return zero: this frame keeps no menu per
    // template.
    EXPECT_EQ(0, (int)main.pFrame->SendMessage(WM_SECGETMENU, IDR_CONSOLE_MAIN, 0)) << "no menus per template";
    menu.DestroyMenu();
}

// Counts the commands that reach it.
class CommandCounter : public CCmdTarget
{
public:
    // Ids in arrival order, so the test checks order as well as membership.
    std::vector<UINT> m_received;
    void OnCommand(UINT nID) { m_received.push_back(nID); }
    DECLARE_MESSAGE_MAP()
};
// Takes every id from 43000 to 43045 inclusive, which covers all the workspace ids the test sends.
BEGIN_MESSAGE_MAP(CommandCounter, CCmdTarget)
    ON_COMMAND_RANGE(43000, 43045, OnCommand)
END_MESSAGE_MAP()

// Notes whether an update handler enabled its item.
class EnableNote : public CCmdUI
{
public:
    // Stays -1 if no handler calls Enable; 1 and 0 record TRUE and FALSE.
    int m_nEnabled = -1;  // not asked
    void Enable(BOOL bOn) override { m_nEnabled = bOn ? 1 : 0; }
};

TEST(SECFrameTest, WorkspaceCommandsEndInBothFramesAndOnlyOthersReachTheApplication)
{
    SdiMain sdi;
    MdiMain mdi;
    // The ids sent to each frame, in this order; those not listed in kToTheApplication are
    // expected to end in the frame.
    const std::vector<UINT> kSent = { 43006, 43007, 43008, 43009, 43010, 43011, 43012, 43013,
                                      43014, 43015, 43030, 43031, 43035, 43039, 43040 };
    // The ids expected to pass the frame and reach the application's command target, in the order
    // they were sent.
    const std::vector<UINT> kToTheApplication = { 43006, 43010, 43011, 43015, 43030, 43040 };
    const struct
    {
        UINT nID;
        int nEnabled;  // what the frame's update handler says
    } kUpdates[] = { { 43007, 1 }, { 43009, 1 }, { 43012, 1 }, { 43014, 1 }, { 43031, -1 } };
    for (CFrameWnd* pFrame : { (CFrameWnd*)sdi.pFrame, (CFrameWnd*)mdi.pFrame })
    {
        SCOPED_TRACE(pFrame->GetRuntimeClass()->m_lpszClassName);
        CommandCounter application;
        // The application's target points at this loop-local counter only while the commands are
        // sent, and is cleared before the counter goes out of scope.
        TheTestApp().m_pCommandTarget = &application;
        for (UINT nID : kSent)
            pFrame->SendMessage(WM_COMMAND, nID, 0);
        TheTestApp().m_pCommandTarget = NULL;
        EXPECT_EQ(kToTheApplication, application.m_received);
        for (const auto& u : kUpdates)
        {
            EnableNote note;
            note.m_nID = u.nID;
            // TRUE means some handler took the update, even where it did not call Enable.
            EXPECT_TRUE(pFrame->OnCmdMsg(u.nID, CN_UPDATE_COMMAND_UI, &note, NULL)) << u.nID;
            EXPECT_EQ(u.nEnabled, note.m_nEnabled) << u.nID;
        }
    }
}

// Above 43045, so CommandCounter's range does not take either id.
const UINT kHookedCommand = 43100;
const UINT kFrameCommand = 43101;

// A command hook that takes one command.
class CommandHook : public CCmdTarget
{
    DECLARE_DYNCREATE(CommandHook)
public:
    // Shared by the hook, LoggingTarget and FloatingFrame, so one log shows who took each command,
    // in order.
    static std::vector<std::string> s_log;
    void OnHooked() { s_log.push_back("hook"); }
    DECLARE_MESSAGE_MAP()
};
// CreateCommandHook is given a runtime class, which DYNCREATE makes creatable.
IMPLEMENT_DYNCREATE(CommandHook, CCmdTarget)
std::vector<std::string> CommandHook::s_log;
// Only kHookedCommand: kFrameCommand passes the hook and goes on along the route.
BEGIN_MESSAGE_MAP(CommandHook, CCmdTarget)
    ON_COMMAND(kHookedCommand, OnHooked)
END_MESSAGE_MAP()

// Takes both commands and notes who it is.
class LoggingTarget : public CCmdTarget
{
public:
    explicit LoggingTarget(const char* name) : m_name(name) {}
    void OnCommand(UINT) { CommandHook::s_log.push_back(m_name); }
    std::string m_name;
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(LoggingTarget, CCmdTarget)
    ON_COMMAND_RANGE(kHookedCommand, kFrameCommand, OnCommand)
END_MESSAGE_MAP()

// A frame window that acts as an MDI frame's active floating frame: it
// takes both commands, help, and notes its menu updates.
class FloatingFrame : public SECFrameWnd
{
public:
    // What OnTakeHelp returns for WM_COMMANDHELP; the help test sets it per case.
    BOOL m_bTakesHelp = FALSE;
    // The window and menu of each OnUpdateFloatingFrameMenu call, in order.
    std::vector<std::pair<CWnd*, HMENU>> m_menuUpdates;
    void OnCommand(UINT) { CommandHook::s_log.push_back("floating frame"); }
    afx_msg LRESULT OnTakeHelp(WPARAM, LPARAM) { return m_bTakesHelp; }
    void OnUpdateFloatingFrameMenu(BOOL bActivate, CWnd* pActivateWnd, HMENU hMenuAlt) override
    {
        // The MDI frame is expected to call this only to activate the floating frame.
        EXPECT_TRUE(bActivate);
        m_menuUpdates.push_back({ pActivateWnd, hMenuAlt });
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(FloatingFrame, SECFrameWnd)
    ON_COMMAND_RANGE(kHookedCommand, kFrameCommand, OnCommand)
    ON_MESSAGE(WM_COMMANDHELP, OnTakeHelp)
END_MESSAGE_MAP()

TEST(SECFrameTest, TheCommandHookSeesCommandsBeforeTheFrame)
{
    SdiMain sdi;
    MdiMain mdi;
    // A frame inside the single-document frame uses its top-level frame's hook.
    auto* pInner = new SECFrameWnd;
    // A child window of the single-document frame, so it is destroyed with that frame.
    ASSERT_TRUE(pInner->Create(NULL, TEXT("Inner"), WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 50), sdi.pFrame));
    auto* pFloating = new FloatingFrame;
    // A popup owned by the MDI frame; it becomes the active floating frame only in the last case.
    ASSERT_TRUE(pFloating->Create(NULL, TEXT("Floating"), WS_POPUP, CRect(0, 0, 50, 50), mdi.pFrame));
    ASSERT_TRUE(sdi.pFrame->CreateCommandHook(RUNTIME_CLASS(CommandHook)) != NULL);
    ASSERT_TRUE(mdi.pFrame->CreateCommandHook(RUNTIME_CLASS(CommandHook)) != NULL);
    // SECDockState is not a command target: NULL is expected back, and the hook made before stays,
    // as the next line checks.
    EXPECT_TRUE(sdi.pFrame->CreateCommandHook(RUNTIME_CLASS(SECDockState)) == NULL) << "no command target: kept";
    EXPECT_TRUE(sdi.pFrame->GetCommandHook()->IsKindOf(RUNTIME_CLASS(CommandHook)));
    using Log = std::vector<std::string>;
    const struct
    {
        const char* name;
        CFrameWnd* pFrame;
        CFrameWnd* pActiveFloating;  // of the MDI frame
        Log log;                     // of kHookedCommand, then kFrameCommand
    } cases[] = {
        { "single-document frame", sdi.pFrame, NULL, { "hook", "application" } },
        { "a frame inside it", pInner, NULL, { "hook" } },
        { "MDI frame", mdi.pFrame, NULL, { "hook", "application" } },
        { "MDI frame with an active floating frame", mdi.pFrame, pFloating,
          { "floating frame", "floating frame" } },
    };
    LoggingTarget application("application");
    TheTestApp().m_pCommandTarget = &application;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Set in every case, NULL included, so the floating frame of an earlier case does not
        // carry over.
        mdi.pFrame->SetActiveFloatingFrame(c.pActiveFloating);
        CommandHook::s_log.clear();
        c.pFrame->SendMessage(WM_COMMAND, kHookedCommand, 0);
        c.pFrame->SendMessage(WM_COMMAND, kFrameCommand, 0);
        EXPECT_EQ(c.log, CommandHook::s_log);
    }
    // The target and the active floating frame are cleared before the floating frame is destroyed,
    // so neither is left pointing at a gone object.
    TheTestApp().m_pCommandTarget = NULL;
    mdi.pFrame->SetActiveFloatingFrame(NULL);
    pFloating->DestroyWindow();
}

TEST(SECMDIFrameTest, HelpGoesToTheActiveFloatingFrameFirst)
{
    MdiMain main;
    // When the frame handles help itself, the application is expected to open HID_BASE_RESOURCE
    // plus this id.
    main.pFrame->m_nIDHelp = IDR_CONSOLE_MAIN;
    auto* pFloating = new FloatingFrame;
    ASSERT_TRUE(pFloating->Create(NULL, TEXT("Floating"), WS_POPUP, CRect(0, 0, 50, 50), main.pFrame));
    // Reset before each case, so a case in which the application opens no help reads this back.
    const DWORD_PTR kNoHelp = 0;
    const struct
    {
        const char* name;
        CFrameWnd* pActive;
        BOOL bTakesHelp;
        DWORD_PTR application;  // the help context the application opens
    } cases[] = {
        { "no floating frame: the frame's help", NULL, FALSE, HID_BASE_RESOURCE + IDR_CONSOLE_MAIN },
        { "a floating frame that takes it", pFloating, TRUE, kNoHelp },
        { "a floating frame that does not", pFloating, FALSE, HID_BASE_RESOURCE + IDR_CONSOLE_MAIN },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        main.pFrame->SetActiveFloatingFrame(c.pActive);
        pFloating->m_bTakesHelp = c.bTakesHelp;
        TheTestApp().m_lastHelpData = kNoHelp;
        main.pFrame->SendMessage(WM_COMMANDHELP, 0, 0);
        EXPECT_EQ(c.application, TheTestApp().m_lastHelpData);
    }
    main.pFrame->SetActiveFloatingFrame(NULL);
    pFloating->DestroyWindow();
}

// The messages posted to hWnd, taken from the queue, by name.
std::vector<std::string> PostedTo(HWND hWnd)
{
    std::vector<std::string> names;
    MSG msg;
    // PM_REMOVE empties hWnd's queue, so each call sees only what was posted since the call
    // before.
    while (::PeekMessage(&msg, hWnd, 0, 0, PM_REMOVE))
        names.push_back(MessageRecorder::Name(msg.message));
    return names;
}

TEST(SECMDIFrameTest, AnActiveFloatingFrameTakesTheMenuUpdateAndLeavesTheClientInactive)
{
    MdiMain main;
    auto* pFloating = new FloatingFrame;
    ASSERT_TRUE(pFloating->Create(NULL, TEXT("Floating"), WS_POPUP, CRect(0, 0, 50, 50), main.pFrame));
    HWND hClient = main.pFrame->m_hWndMDIClient;
    // Drains what making the frames posted, so each case sees only what WM_ACTIVATEAPP posts.
    PostedTo(hClient);
    using Names = std::vector<std::string>;
    const struct
    {
        const char* name;
        CFrameWnd* pActive;
        Names posted;  // to the MDI client when the application is left
    } cases[] = {
        { "no floating frame", NULL, {} },
        { "a floating frame", pFloating, { "WM_MDIACTIVATE", "WM_NCACTIVATE" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        main.pFrame->SetActiveFloatingFrame(c.pActive);
        // FALSE: the application is being deactivated.
        main.pFrame->SendMessage(WM_ACTIVATEAPP, FALSE, 0);
        EXPECT_EQ(c.posted, PostedTo(hClient));
    }
    // The menu update went to the floating frame when it became active, and
    // goes there with the menu asked for.
    HMENU hMenu = ::CreateMenu();
    main.pFrame->OnUpdateFrameMenu(hMenu);
    // The first update came from SetActiveFloatingFrame with no menu, the second from
    // OnUpdateFrameMenu with hMenu.
    const std::vector<std::pair<CWnd*, HMENU>> kUpdates = { { pFloating, NULL }, { pFloating, hMenu } };
    EXPECT_EQ(kUpdates, pFloating->m_menuUpdates);
    // Cleared before the floating frame and the menu are destroyed.
    main.pFrame->SetActiveFloatingFrame(NULL);
    ::DestroyMenu(hMenu);
    pFloating->DestroyWindow();
}

// A dock bar that notes the bars whose change begins.
class NotingDockBar : public SECDockBar
{
    DECLARE_DYNCREATE(NotingDockBar)
public:
    static std::vector<UINT> s_changed;
    // Logs the bar's control id, then keeps the base behaviour, so the row change still happens.
    void BeginBarChange(CControlBar* pBar) override
    {
        s_changed.push_back((UINT)pBar->GetDlgCtrlID());
        SECDockBar::BeginBarChange(pBar);
    }
};
IMPLEMENT_DYNCREATE(NotingDockBar, SECDockBar)
std::vector<UINT> NotingDockBar::s_changed;

TEST(SECFrameTest, ABarShownOrHiddenThroughAToolkitFrameRepaintsItsRows)
{
    SECFrameWnd* pSdi = MakeFrame<SECFrameWnd>();
    SECMDIFrameWnd* pMdi = MakeFrame<SECMDIFrameWnd>();
    for (CFrameWnd* pFrame : { (CFrameWnd*)pSdi, (CFrameWnd*)pMdi })
    {
        SCOPED_TRACE(pFrame->GetRuntimeClass()->m_lpszClassName);
        // Set before EnableDocking, which makes the frame's dock bars from this class.
        pFrame->m_pDockBarClass = RUNTIME_CLASS(NotingDockBar);
        pFrame->EnableDocking(CBRS_ALIGN_ANY);
        ColourBar bar;
        ASSERT_TRUE(bar.CreateIn(pFrame, TEXT("Tools"), CBRS_EX_GRIPPER, kToolsID));
        pFrame->DockControlBar(&bar);
        const struct
        {
            BOOL bShow, bDelay;
        } steps[] = { { FALSE, FALSE }, { TRUE, FALSE }, { FALSE, TRUE }, { TRUE, TRUE } };
        for (const auto& s : steps)
        {
            NotingDockBar::s_changed.clear();
            pFrame->ShowControlBar(&bar, s.bShow, s.bDelay);
            // Runs the frame's delayed layout, so a delayed show or hide takes effect before the
            // checks.
            AfxIdleUpdateFrames();
            // Each show or hide, delayed or not, is expected to begin a change of this bar once,
            // and of no other bar.
            EXPECT_EQ(std::vector<UINT>{ kToolsID }, NotingDockBar::s_changed) << s.bShow << s.bDelay;
            EXPECT_EQ(s.bShow, bar.IsVisible());
        }
        // The bar is a loop-local object, so its window is destroyed before the frame on each
        // pass.
        bar.DestroyWindow();
        pFrame->DestroyWindow();
    }
}

TEST(SECFrameTest, LeavingPrintPreviewRedrawsTheWholeFrame)
{
    SdiMain main;
    CPrintPreviewState state;
    main.pFrame->OnSetPreviewMode(TRUE, &state);
    SettleWindows();
    CRect update;
    // Entering preview and settling leaves nothing pending on the bar, so the next check sees only
    // what leaving preview invalidates.
    ASSERT_FALSE(main.bar.GetUpdateRect(&update));
    main.pFrame->OnSetPreviewMode(FALSE, &state);
    EXPECT_TRUE(main.bar.GetUpdateRect(&update)) << "the bars are redrawn too";
}
}  // namespace

namespace
{
// A dock bar whose window cannot be made.
class RefusedDockBar : public SECDockBar
{
    DECLARE_DYNCREATE(RefusedDockBar)
public:
    // Refusing here makes the dock bar's window creation fail.
    BOOL PreCreateWindow(CREATESTRUCT&) override { return FALSE; }
};
IMPLEMENT_DYNCREATE(RefusedDockBar, SECDockBar)

// A view that records what it hears of its frame's activation.
class ActivationView : public CView
{
public:
    void OnDraw(CDC*) override {}
    void OnActivateView(BOOL bActivate, CView*, CView*) override
    {
        heard.push_back(bActivate ? "view activated" : "view deactivated");
    }
    void OnActivateFrame(UINT nState, CFrameWnd*) override
    {
        // Appended after any OnActivateView entry, so the log shows the order of the two calls.
        heard.push_back(nState != WA_INACTIVE ? "frame activated" : "frame deactivated");
    }
    std::vector<std::string> heard;
};
}  // namespace

// Each side's dock bar has its border towards the client area; a dock bar
// that cannot be made is an error the caller hears of.
TEST(SECFrameTest, DockBarsBorderTheClientAreaAndAFailedOneThrows)
{
    SECFrameWnd* pFrame = MakeFrame<SECFrameWnd>();
    pFrame->EnableDocking(CBRS_ALIGN_ANY);
    const struct
    {
        UINT nID;
        DWORD dwBorder;
    } sides[] = {
        { AFX_IDW_DOCKBAR_TOP, CBRS_BORDER_BOTTOM },
        { AFX_IDW_DOCKBAR_BOTTOM, CBRS_BORDER_TOP },
        { AFX_IDW_DOCKBAR_LEFT, CBRS_BORDER_RIGHT },
        { AFX_IDW_DOCKBAR_RIGHT, CBRS_BORDER_LEFT },
    };
    for (const auto& s : sides)
    {
        // EnableDocking is expected to have made a dock bar per side, each found by its side's id.
        CControlBar* pDockBar = pFrame->GetControlBar(s.nID);
        ASSERT_TRUE(pDockBar != NULL) << s.nID;
        // Only the border bits are compared: the top dock bar, for instance, is expected to carry
        // just CBRS_BORDER_BOTTOM.
        EXPECT_EQ(s.dwBorder, pDockBar->GetBarStyle() & CBRS_BORDER_ANY) << s.nID;
    }
    pFrame->DestroyWindow();

    SECFrameWnd* pRefusing = MakeFrame<SECFrameWnd>();
    pRefusing->m_pDockBarClass = RUNTIME_CLASS(RefusedDockBar);
    bool bThrown = false;
    try
    {
        // The refused dock bar is expected to reach the caller as a CResourceException.
        pRefusing->EnableDocking(CBRS_ALIGN_TOP);
    }
    catch (CResourceException* e)
    {
        bThrown = true;
        // MFC exceptions are heap objects, which the catcher frees with Delete.
        e->Delete();
    }
    EXPECT_TRUE(bThrown);
    // The failed dock bar is not left among the frame's bars.
    EXPECT_TRUE(pRefusing->GetControlBar(AFX_IDW_DOCKBAR_TOP) == NULL);
    pRefusing->DestroyWindow();
}

// The active view hears of its frame's activation; with the option, an
// activation (not minimised) re-activates it as well.
TEST(SECFrameTest, TheActiveViewHearsOfTheFramesActivation)
{
    SECFrameWnd* pFrame = MakeFrame<SECFrameWnd>();
    auto* pView = new ActivationView;
    ASSERT_TRUE(pView->Create(NULL, NULL, WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 50), pFrame, AFX_IDW_PANE_FIRST));
    // FALSE: no notification now, so nothing is heard before the cases.
    pFrame->SetActiveView(pView, FALSE);
    const struct
    {
        const char* name;
        BOOL bOption;
        UINT nState;
        BOOL bMinimized;
        std::vector<std::string> heard;
    } cases[] = {
        { "activated with the option", TRUE, WA_ACTIVE, FALSE, { "view activated", "frame activated" } },
        { "activated without it", FALSE, WA_ACTIVE, FALSE, { "frame activated" } },
        { "activated minimised", TRUE, WA_ACTIVE, TRUE, { "frame activated" } },
        { "deactivated", TRUE, WA_INACTIVE, FALSE, { "frame deactivated" } },
    };
    for (const auto& c : cases)
    {
        // With m_bActivateView set, an activation that is not minimised also calls OnActivateView,
        // before OnActivateFrame.
        pFrame->m_bActivateView = c.bOption;
        pView->heard.clear();
        // No other view is passed; the third argument tells whether the frame is minimised.
        pFrame->ActivateView(c.nState, NULL, c.bMinimized);
        EXPECT_EQ(c.heard, pView->heard) << c.name;
    }
    pFrame->DestroyWindow();
}

// Closing the main window hides it and its floating frames first.
TEST(SECFrameTest, HidingTheApplicationTakesItsFloatingFramesAlong)
{
    SdiMain main;
    main.pFrame->FloatControlBar(&main.bar, main.At(220, 120));
    SettleWindows();
    // A floating bar's parent frame is the one it floats in, not the main frame.
    CWnd* pFloating = main.bar.GetParentFrame();
    ASSERT_TRUE(pFloating != NULL && pFloating != main.pFrame);
    ASSERT_TRUE(pFloating->IsWindowVisible());
    // The floating frame was visible before this call and is expected to be hidden together with
    // the main frame.
    main.pFrame->HideApplication();
    EXPECT_FALSE(main.pFrame->IsWindowVisible());
    EXPECT_FALSE(pFloating->IsWindowVisible());
}
