// Dialog bars: made from a template with its controls and size, shown only
// when asked, their controls updated from the frame's handlers while docked
// in a single-document toolkit frame. Picture: frames_dialogbar.png.
#include "dock_fixture.h"
#include "frames_test_resources.h"
#include "picture.h"

namespace
{
// ID under which the frame registers the dialog bar, checked through GetControlBar.
const UINT kStepBarID = 0xE840;
const UINT kLeftID = 0xE841;
// A template ID the tests expect to find no resource for, so Create must fail.
const UINT kMissingTemplate = 9999;
// The step template's size in dialog units; it is mapped to pixels to check the bar's default
// size.
const CSize kTemplateUnits(150, 30);

// A toolkit frame whose handler enables the dialog bar's Run button or not.
class StepFrame : public SECFrameWnd
{
public:
    // Read by OnUpdateRun during idle updates; the test flips it to drive the Run button's enabled
    // state.
    BOOL m_bRunEnabled = FALSE;
    afx_msg void OnRun() {}
    // Sets the Run control's enabled state from the frame's flag whenever idle updates run.
    afx_msg void OnUpdateRun(CCmdUI* pCmdUI) { pCmdUI->Enable(m_bRunEnabled); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(StepFrame, SECFrameWnd)
    ON_COMMAND(ID_STEP_RUN, OnRun)
    ON_UPDATE_COMMAND_UI(ID_STEP_RUN, OnUpdateRun)
END_MESSAGE_MAP()

StepFrame* MakeStepFrame()
{
    StepFrame* pFrame = MakeFrame<StepFrame>();
    // Without docking enabled on the frame, bars could not be docked into it.
    pFrame->EnableDocking(CBRS_ALIGN_ANY);
    return pFrame;
}

TEST(SECDialogBarTest, ABarIsMadeFromItsTemplateAndShownOnlyWhenAsked)
{
    StepFrame* pFrame = MakeStepFrame();
    const struct
    {
        const char* name;
        UINT nTemplate;
        DWORD dwVisible;
        bool bMade;
    } cases[] = {
        { "visible", IDD_STEP_BAR, WS_VISIBLE, true },
        { "hidden", IDD_STEP_BAR, 0, true },
        { "no such template", kMissingTemplate, WS_VISIBLE, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SECDialogBar bar;
        // A failed Create must leave no window and no bar registered under the ID; the check
        // follows.
        ASSERT_EQ(c.bMade, !!bar.Create(pFrame, c.nTemplate, c.dwVisible | CBRS_TOP, CBRS_EX_GRIPPER, kStepBarID));
        if (!c.bMade)
        {
            EXPECT_EQ(NULL, bar.m_hWnd);
            EXPECT_EQ(NULL, pFrame->GetControlBar(kStepBarID));
            continue;
        }
        // The bar is visible exactly when WS_VISIBLE was passed.
        EXPECT_EQ(c.dwVisible != 0, !!bar.IsWindowVisible());
        EXPECT_EQ(&bar, pFrame->GetControlBar(kStepBarID));
        EXPECT_EQ(pFrame->m_hWnd, ::GetParent(bar.m_hWnd));
        EXPECT_TRUE(bar.GetDlgItem(IDC_STEP_NAME) != NULL && bar.GetDlgItem(ID_STEP_RUN) != NULL);
        EXPECT_TRUE(bar.GetStyle() & WS_CLIPSIBLINGS);
        EXPECT_EQ((DWORD)CBRS_ALIGN_TOP, bar.m_dwStyle & CBRS_ALIGN_ANY);
        // The template's dialog units are converted to pixels with the bar's own font metrics, so
        // the expected size follows the font the template uses.
        CRect units(0, 0, kTemplateUnits.cx, kTemplateUnits.cy);
        ::MapDialogRect(bar.m_hWnd, &units);
        EXPECT_EQ(units.Size(), bar.m_sizeDefault);
        // All three remembered sizes begin at the template's default size.
        for (const CSize& size : { bar.m_szDockHorz, bar.m_szDockVert, bar.m_szFloat })
            EXPECT_EQ(bar.m_sizeDefault, size);
        // The stacked bar is destroyed each round, so the next case can reuse the same ID.
        bar.DestroyWindow();
    }
    pFrame->DestroyWindow();
}

// The application's control-site manager makes a template's ActiveX
// controls when the bar was given the template's control sites.
TEST(SECDialogBarTest, ControlSitesAreMadeByTheApplicationsManager)
{
    // Records each call instead of making controls, and reports success.
    struct RecordingManager : COccManager
    {
        BOOL CreateDlgControls(CWnd* pWndParent, LPCTSTR lpszResourceName, _AFX_OCC_DIALOG_INFO* pInfo) override
        {
            calls.push_back({ pWndParent->GetSafeHwnd(), lpszResourceName, pInfo });
            return TRUE;
        }
        struct Call
        {
            HWND hWnd;
            LPCTSTR lpszTemplate;
            _AFX_OCC_DIALOG_INFO* pInfo;
        };
        std::vector<Call> calls;
    } manager;
    auto* pInfo = (_AFX_OCC_DIALOG_INFO*)&manager;  // any address: the bar only passes it on
    StepFrame* pFrame = MakeStepFrame();
    const struct
    {
        const char* name;
        bool bManager, bInfo;
        size_t nCalls;
    } cases[] = {
        { "manager and sites", true, true, 1 },
        { "no sites", true, false, 0 },
        { "no manager", false, true, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        manager.calls.clear();
        // Only the manager installed here can be asked; with none installed, no call can be
        // recorded.
        AfxGetApp()->m_pOccManager = c.bManager ? &manager : NULL;
        SECDialogBar bar;
        if (c.bInfo)
        {
            // Set before Create, so creation already knows the template's control sites.
            EXPECT_TRUE(bar.SetOccDialogInfo(pInfo));
        }
        ASSERT_TRUE(bar.Create(pFrame, IDD_STEP_BAR, CBRS_TOP, 0, kStepBarID));
        // The manager is called exactly once, and only when both a manager and the sites exist.
        ASSERT_EQ(c.nCalls, manager.calls.size());
        if (c.nCalls == 1)
        {
            EXPECT_EQ(bar.m_hWnd, manager.calls[0].hWnd);
            EXPECT_EQ(MAKEINTRESOURCE(IDD_STEP_BAR), manager.calls[0].lpszTemplate);
            EXPECT_EQ(pInfo, manager.calls[0].pInfo);
        }
        bar.DestroyWindow();
    }
    // The manager is a local, so the application's pointer is cleared before the test returns.
    AfxGetApp()->m_pOccManager = NULL;
    pFrame->DestroyWindow();
}

TEST(SECDialogBarTest, ADockedDialogBarTakesItsControlsStateFromTheFrame)
{
    StepFrame* pFrame = MakeStepFrame();
    SECDialogBar bar;
    ColourBar left(kLeftFill);
    ASSERT_TRUE(bar.Create(pFrame, IDD_STEP_BAR, WS_VISIBLE | CBRS_TOP, CBRS_EX_GRIPPER, kStepBarID));
    bar.EnableDocking(CBRS_ALIGN_ANY);
    ASSERT_TRUE(left.CreateIn(pFrame, TEXT("Navigator"), CBRS_EX_GRIPPER, kLeftID, CBRS_LEFT));
    pFrame->DockControlBarEx(&bar, AFX_IDW_DOCKBAR_TOP, 0, 1);
    pFrame->DockControlBarEx(&left, AFX_IDW_DOCKBAR_LEFT, 0, 1, 1.0f, 100);
    pFrame->RecalcLayout();
    // Confirms the bar went into the top dock bar.
    EXPECT_EQ((UINT)AFX_IDW_DOCKBAR_TOP, (UINT)bar.m_pDockBar->GetDlgCtrlID());

    CWnd* pRun = bar.GetDlgItem(ID_STEP_RUN);
    ASSERT_TRUE(pRun != NULL);
    // The enabled state is set to FALSE first and then TRUE. Each idle update runs OnUpdateRun,
    // and the Run button must follow the flag both ways.
    for (BOOL bEnabled : { FALSE, TRUE })
    {
        pFrame->m_bRunEnabled = bEnabled;
        AfxIdleUpdateFrames();
        EXPECT_EQ(bEnabled, pRun->IsWindowEnabled());
    }

    // The step name shows inside the bar, right of its gripper, across the
    // top of the frame's client area (within the dock bar's border).
    bar.SetDlgItemText(IDC_STEP_NAME, TEXT("Nightly copy"));
    pFrame->SetWindowText(TEXT("Steps - Nightly"));
    pFrame->EnableCustomCaption(TRUE);
    pFrame->RecalcLayout();
    // Lets layout and painting settle before the bar is measured and the picture taken.
    SettleWindows();
    CRect rect = RectInFrame(&bar, pFrame);
    EXPECT_EQ(0, rect.top);
    CRect client;
    pFrame->GetClientRect(&client);
    // Within 2 pixels of the client width, which allows for the dock bar's border.
    EXPECT_NEAR(client.Width(), rect.Width(), 2);
    Picture::OfWindow(pFrame->m_hWnd).SavePng("frames_dialogbar");
    pFrame->DestroyWindow();
}
}  // namespace
