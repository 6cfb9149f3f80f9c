// A main frame and document children set up as the console sets up its
// own: docked bars loaded from the profile, the painted caption, a
// template's child frame with its menu, delayed hiding of a bar.
#include "frames_test_resources.h"
#include "gui_test_app.h"
#include "mdi_fixture.h"
#include "picture.h"

namespace
{
const TCHAR kRegistryCompany[] = TEXT("Orvane Frames Tests");
const TCHAR kConsoleProfile[] = TEXT("ConsoleLayout");
const int kBarThickness = 240;

class ConsoleDoc : public CDocument
{
    DECLARE_DYNCREATE(ConsoleDoc)
};
IMPLEMENT_DYNCREATE(ConsoleDoc, CDocument)

class ConsoleView : public CView
{
    DECLARE_DYNCREATE(ConsoleView)
public:
    void OnDraw(CDC*) override {}
};
IMPLEMENT_DYNCREATE(ConsoleView, CView)

// The console's main frame: the navigator and the controller share the
// left edge half and half; the layout comes from the profile.
class ConsoleMain : public SECMDIFrameWnd
{
public:
    ConsoleMain() { EnableBmpMenus(TRUE, FALSE); }
    HookedBar navigator{ RGB(0, 160, 64) };
    HookedBar controller{ RGB(200, 120, 0) };

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpcs)
    {
        if (SECMDIFrameWnd::OnCreate(lpcs) == -1)
            return -1;
        EnableDocking(CBRS_ALIGN_ANY);
        const DWORD kExStyle = CBRS_EX_STDCONTEXTMENU | CBRS_EX_ALLOW_MDI_FLOAT | CBRS_EX_GRIPPER;
        if (!navigator.CreateIn(this, TEXT("Navigator"), kExStyle, kNavigatorID, CBRS_LEFT | CBRS_SIZE_DYNAMIC) ||
            !controller.CreateIn(this, TEXT("Batch Controller"), kExStyle, kControllerID,
                                 CBRS_LEFT | CBRS_SIZE_DYNAMIC))
            return -1;
        DockControlBarEx(&navigator, AFX_IDW_DOCKBAR_LEFT, 0, 1, 0.5f, kBarThickness);
        DockControlBarEx(&controller, AFX_IDW_DOCKBAR_LEFT, 1, 1, 0.5f, kBarThickness);
        LoadBarState(kConsoleProfile);
        EnableCustomCaption(TRUE, TRUE);
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(ConsoleMain, SECMDIFrameWnd)
    ON_WM_CREATE()
END_MESSAGE_MAP()

ConsoleMain* OpenConsole()
{
    auto* pMain = new ConsoleMain;
    EXPECT_TRUE(pMain->LoadFrame(IDR_CONSOLE_MAIN, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE));
    CRect rect(0, 0, 640, 480);
    pMain->CalcWindowRect(&rect);
    pMain->SetWindowPos(NULL, 0, 0, rect.Width(), rect.Height(), SWP_NOZORDER | SWP_NOMOVE);
    pMain->ShowWindow(SW_SHOW);
    TheTestApp().m_pMainWnd = pMain;
    AfxIdleUpdateFrames();
    return pMain;
}

void CloseConsole(ConsoleMain* pMain)
{
    TheTestApp().CloseAllDocuments(FALSE);
    pMain->DestroyWindow();
    TheTestApp().m_pMainWnd = NULL;
    MSG msg;
    while (::PeekMessage(&msg, NULL, WM_QUIT, WM_QUIT, PM_REMOVE))
    {
    }
}

TEST(ConsoleFrameTest, TheConsolesFramesWorkAsItUsesThem)
{
    AfxGetApp()->SetRegistryKey(kRegistryCompany);
    AfxGetApp()->WriteProfileInt(TEXT("ConsoleLayout-Summary"), TEXT("Bars"), 0);  // no layout saved yet
    ConsoleMain* pMain = OpenConsole();
    ASSERT_TRUE(pMain->IsCustomCaption());
    EXPECT_TRUE(pMain->m_bBmpMenus);
    CString title;
    pMain->GetWindowText(title);
    EXPECT_STREQ(TEXT("Vantorel Administrator"), title);

    // The two bars share one row of the left edge at the thickness asked.
    CRect navigator = RectInFrame(&pMain->navigator, pMain), controller = RectInFrame(&pMain->controller, pMain);
    EXPECT_EQ(navigator.left, controller.left);
    EXPECT_EQ(kBarThickness, navigator.Width());
    EXPECT_EQ(kBarThickness, controller.Width());
    EXPECT_NEAR(navigator.Height(), controller.Height(), 6) << "a splitter's width at the most";
    EXPECT_LT(navigator.bottom, controller.top);

    // A document opens in the toolkit's child frame, which shows its
    // template's menu and maps back to the template.
    auto* pTemplate = new CMultiDocTemplate(IDR_DOC_SECOND, RUNTIME_CLASS(ConsoleDoc), RUNTIME_CLASS(SECMDIChildWnd),
                                            RUNTIME_CLASS(ConsoleView));
    TheTestApp().AddDocTemplate(pTemplate);
    CDocument* pDoc = pTemplate->OpenDocumentFile(NULL);
    ASSERT_TRUE(pDoc != NULL);
    AfxIdleUpdateFrames();
    auto* pChild = DYNAMIC_DOWNCAST(SECMDIChildWnd, pMain->MDIGetActive());
    ASSERT_TRUE(pChild != NULL);
    EXPECT_EQ((UINT)IDR_DOC_SECOND, pChild->m_nIDResource);
    EXPECT_EQ(pTemplate->m_hMenuShared, ::GetMenu(pMain->m_hWnd));
    SECDocTemplateUtils utils;
    EXPECT_EQ(pTemplate, utils.FindTemplateForFrame(pDoc, pChild->GetActiveView(), pChild));

    // A delayed hide takes effect at the next idle time.
    pMain->ShowControlBar(&pMain->controller, FALSE, TRUE);
    EXPECT_TRUE(pMain->controller.IsWindowVisible());
    AfxIdleUpdateFrames();
    EXPECT_FALSE(pMain->controller.IsWindowVisible());

    // The layout saved on the way out comes back with the next start.
    pMain->SaveBarState(kConsoleProfile);
    TheTestApp().CloseAllDocuments(FALSE);
    EXPECT_TRUE(pMain->MDIGetActive() == NULL) << "the child went with its document";
    CloseConsole(pMain);
    pMain = OpenConsole();
    EXPECT_FALSE(pMain->controller.IsWindowVisible());
    EXPECT_TRUE(pMain->navigator.IsWindowVisible());
    EXPECT_EQ(kBarThickness, RectInFrame(&pMain->navigator, pMain).Width());
    CloseConsole(pMain);
    TheTestApp().RemoveDocTemplates();
}

// A child renamed while another window is active (as the properties sheet
// renames a batch) has its caption painted active again with the frame.
TEST(ConsoleFrameTest, AChildRenamedWhileTheFrameIsInactiveIsPaintedActiveAgain)
{
    AfxGetApp()->SetRegistryKey(kRegistryCompany);
    ConsoleMain* pMain = OpenConsole();
    auto* pTemplate = new CMultiDocTemplate(IDR_DOC_SECOND, RUNTIME_CLASS(ConsoleDoc), RUNTIME_CLASS(SECMDIChildWnd),
                                            RUNTIME_CLASS(ConsoleView));
    TheTestApp().AddDocTemplate(pTemplate);
    ASSERT_TRUE(pTemplate->OpenDocumentFile(NULL) != NULL);
    CMDIChildWnd* pChild = pMain->MDIGetActive();
    ASSERT_TRUE(pChild != NULL);
    pChild->MoveWindow(10, 10, 300, 200);
    pMain->SetForegroundWindow();
    ASSERT_TRUE(SettleUntil([&] { return ::GetActiveWindow() == pMain->m_hWnd; }));

    CWnd sheet;
    ASSERT_TRUE(sheet.CreateEx(0, AfxRegisterWndClass(0), TEXT("Sheet"), WS_POPUP | WS_CAPTION | WS_VISIBLE,
                               CRect(400, 300, 600, 400), pMain, 0));
    ::SetActiveWindow(sheet.m_hWnd);
    ASSERT_TRUE(SettleUntil([&] { return ::GetActiveWindow() == sheet.m_hWnd; }));
    pChild->SetWindowText(TEXT("Renamed"));
    sheet.DestroyWindow();
    ::SetActiveWindow(pMain->m_hWnd);
    ASSERT_TRUE(SettleUntil([&] { return ::GetActiveWindow() == pMain->m_hWnd; }));
    SettleWindows();

    // The caption's top row at its left end shows the caption's first colour.
    Picture picture = Picture::AsShown(pChild->m_hWnd);
    picture.SavePng("console_child_renamed");
    int x = ::GetSystemMetrics(SM_CXFRAME) + 1, y = ::GetSystemMetrics(SM_CYFRAME) + 1;
    EXPECT_EQ(::GetSysColor(COLOR_ACTIVECAPTION), picture.At(x, y)) << "the child's caption is painted inactive";
    CloseConsole(pMain);
    TheTestApp().RemoveDocTemplates();
}

// A bar left floating comes back at the next start above the main frame
// (its owner), where it was saved, though the frame is shown only after
// the layout is restored.
TEST(ConsoleFrameTest, ARestoredFloatingBarComesBackAboveTheMainFrame)
{
    AfxGetApp()->SetRegistryKey(kRegistryCompany);
    AfxGetApp()->WriteProfileInt(TEXT("ConsoleLayout-Summary"), TEXT("Bars"), 0);
    ConsoleMain* pMain = OpenConsole();
    CRect frame;
    pMain->GetWindowRect(&frame);
    pMain->FloatControlBar(&pMain->controller, CPoint(frame.left + 200, frame.top + 120));
    AfxIdleUpdateFrames();
    ASSERT_TRUE(pMain->controller.IsFloating());
    CRect saved;
    pMain->controller.GetParentFrame()->GetWindowRect(&saved);
    pMain->SaveBarState(kConsoleProfile);
    CloseConsole(pMain);

    pMain = OpenConsole();
    pMain->UpdateWindow();
    SettleWindows();
    ASSERT_TRUE(pMain->controller.IsFloating());
    CFrameWnd* pFloating = pMain->controller.GetParentFrame();
    EXPECT_TRUE(pFloating->IsWindowVisible());
    EXPECT_EQ(pMain->m_hWnd, ::GetWindow(pFloating->m_hWnd, GW_OWNER));
    EXPECT_TRUE(IsAbove(pFloating->m_hWnd, pMain->m_hWnd)) << "the floating frame is behind the main frame";
    CRect restored;
    pFloating->GetWindowRect(&restored);
    EXPECT_EQ(saved, restored);
    RECT shown;
    Picture::OfWindows({ pMain->m_hWnd, pFloating->m_hWnd }, &shown).SavePng("frames_floating_bar_restored");
    AfxGetApp()->WriteProfileInt(TEXT("ConsoleLayout-Summary"), TEXT("Bars"), 0);
    CloseConsole(pMain);
}
}  // namespace

namespace
{
// A toolkit child in a plain MDI frame: its activation handlers look for
// the toolkit frame's floating frames only in a toolkit frame.
TEST(ConsoleFrameTest, AToolkitChildInAPlainMdiFrameActivates)
{
    CMDIFrameWnd* pFrame = MakeFrame<CMDIFrameWnd>();
    auto* pChild = new SECMDIChildWnd;
    ASSERT_TRUE(pChild->LoadFrame(IDR_DOC_FIRST, WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, pFrame));
    EXPECT_TRUE(pChild->GetSECMDIFrame() == NULL);
    pChild->SendMessage(WM_CHILDACTIVATE);
    pChild->SendMessage(WM_MOUSEACTIVATE, (WPARAM)pFrame->m_hWnd, MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN));
    EXPECT_TRUE(::IsWindow(pChild->m_hWnd));
    EXPECT_EQ((UINT)IDR_DOC_FIRST, pChild->m_nIDResource);
    pFrame->DestroyWindow();
}
}  // namespace
