/*
 * Runs the console's main MDI frame with its toolbars, status bar and the docked Navigator and
 * Batch Controller bars, along with the MDI child frame and the splash window. OnCreate builds the
 * bars, restores their saved layout, starts server notifications to the two bars and registers the
 * frame as the console's status panes. Activating a visible frame, or first showing one that was
 * activated while hidden, calls StartConnect, which posts WM_CONNECT once; OnConnect then runs the
 * connect dialog and fills the navigator and controller. OnClose saves the bar state and window
 * placement for ShowAsLeft, and DestroyWindow stops notifications and closes the tree's documents
 * before disconnecting.
 */
#include <shell/main_frame.h>

#include <shell/console_app.h>

#include <console/connect_dialog.h>
#include <console/console_rpc.h>
#include <console/docbase.h>
#include <console/server_connection.h>

#include <frames/workspace.h>
#include <frames/toolbarbtn.h>

#include <shell/batch_controller.h>
#include <shell/help.h>
#include <shell/navigator.h>
#include <shell/tips.h>

#include <shell_resources.h>

#include <algorithm>

namespace
{
const UINT kFileButtons[] = {ID_NEW_BATCH, ID_NEW_SCHEDULE, ID_NEW_PROCESS, ID_NEW_SCRIPT,
                             ID_AGENT_WIZARD, 0, ID_PROPERTIES};
const UINT kBatchButtons[] = {ID_BATCH_QUEUE, ID_BATCH_EXECUTE, ID_BATCH_STOP, 0,
                              ID_DIAGRAM_LINK, ID_DIAGRAM_TRIGGER, ID_DIAGRAM_STEP, 0,
                              ID_DIAGRAM_ZOOM, ID_DIAGRAM_ZOOM_IN, ID_DIAGRAM_ZOOM_OUT};
const UINT kScriptButtons[] = {0, 57635, 57634, 57637, 0, 57643, 57644, 0, 57636, 57641, 0,
                               ID_SCRIPT_RUN, ID_SCRIPT_PAUSE, ID_SCRIPT_STOP,
                               ID_SCRIPT_TOGGLE_BREAKPOINT, ID_SCRIPT_STEP_INTO, ID_SCRIPT_STEP_OVER};

#define PLAIN_BUTTON(id) {&SECStdBtn::s_class, id, 0, {}}
// Every button of the three bars is an ordinary button.
const SECBtnMapEntry kButtonMap[] = {
    PLAIN_BUTTON(ID_NEW_BATCH), PLAIN_BUTTON(ID_NEW_SCHEDULE), PLAIN_BUTTON(ID_NEW_PROCESS),
    PLAIN_BUTTON(ID_NEW_SCRIPT), PLAIN_BUTTON(ID_AGENT_WIZARD), PLAIN_BUTTON(ID_PROPERTIES),
    PLAIN_BUTTON(ID_BATCH_QUEUE), PLAIN_BUTTON(ID_BATCH_EXECUTE), PLAIN_BUTTON(ID_BATCH_STOP),
    {},
};
#undef PLAIN_BUTTON

// There are three status panes. The caret position and zoom texts both go to the one at index 1.
const UINT kIndicators[] = {0, 0, 0};
const DWORD kCoolBits = 0x300;
const DWORD kBarWindowStyle = 0x10004114;
const DWORD kBarStyle = 0xf31;
const int kBarSize = 240;
}  // namespace

const TCHAR CMainFrame::kBarStateName[] = TEXT("Toolbar State");

namespace
{
// The profile value of the frame's place when it last closed.
const TCHAR kPlacementSection[] = TEXT("Main Frame");
const TCHAR kPlacementEntry[] = TEXT("WindowPlacement");

// A place saved on a larger screen, or reaching past this one's corner,
// moved and cut to lie within the work area of the screen it is on. The
// place is in workspace coordinates, in which the work area starts at the
// screen's corner.
void KeepWithinWorkArea(RECT& place)
{
    MONITORINFO monitor = {sizeof(monitor)};
    // If no monitor information can be had, the place is left as it was.
    if (!::GetMonitorInfo(::MonitorFromRect(&place, MONITOR_DEFAULTTONEAREST), &monitor))
        return;
    CRect work(monitor.rcWork);
    // rcWork is in screen coordinates. Shifting it by the monitor's corner minus the work area's
    // corner makes it start at the monitor's corner, as the place does. For example, monitor
    // (0,0,1920,1080) with work area (0,40,1920,1080) gives work (0,0,1920,1040).
    work.OffsetRect(monitor.rcMonitor.left - monitor.rcWork.left, monitor.rcMonitor.top - monitor.rcWork.top);
    const int width = std::min<int>(place.right - place.left, work.Width());
    const int height = std::min<int>(place.bottom - place.top, work.Height());
    // The size is cut first, then the corner is pulled back so the whole size fits. In that work
    // area, place (1800,100,2600,700) keeps 800 x 600 and gets left = max(0, min(1800, 1920 -
    // 800)) = 1120 with top 100, ending at (1120,100,1920,700).
    place.left = std::max<int>(work.left, std::min<int>(place.left, work.right - width));
    place.top = std::max<int>(work.top, std::min<int>(place.top, work.bottom - height));
    place.right = place.left + width;
    place.bottom = place.top + height;
}
}  // namespace

IMPLEMENT_DYNCREATE(CMainFrame, SECMDIFrameWnd)

BEGIN_MESSAGE_MAP(CMainFrame, SECMDIFrameWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_ACTIVATE()
    ON_WM_WINDOWPOSCHANGED()
    ON_WM_CLOSE()
    ON_MESSAGE(WM_CONNECT, OnConnect)
    ON_COMMAND(ID_VIEW_NAVIGATOR, OnViewNavigator)
    ON_COMMAND(ID_VIEW_CONTROLLER, OnViewController)
    ON_COMMAND_RANGE(ID_VIEW_STANDARD, ID_VIEW_SCRIPTING, OnViewToolBar)
    ON_UPDATE_COMMAND_UI(ID_VIEW_NAVIGATOR, OnUpdateViewBar)
    ON_UPDATE_COMMAND_UI(ID_VIEW_CONTROLLER, OnUpdateViewBar)
    ON_UPDATE_COMMAND_UI_RANGE(ID_VIEW_STANDARD, ID_VIEW_SCRIPTING, OnUpdateViewBar)
    ON_COMMAND_RANGE(ID_NAV_REFRESH, ID_NAV_RENAME, OnNavigatorCommand)
    ON_COMMAND_RANGE(ID_NAV_OPEN, ID_NAV_OPEN, OnNavigatorCommand)
    ON_UPDATE_COMMAND_UI_RANGE(ID_NAV_REFRESH, ID_NAV_RENAME, OnUpdateNavigatorCommand)
    ON_UPDATE_COMMAND_UI(ID_NAV_OPEN, OnUpdateNavigatorCommand)
    ON_COMMAND(ID_HELP_CONTACT, OnHelpContact)
    ON_COMMAND(ID_HELP_CONTENTS, OnHelpContents)
    ON_COMMAND(ID_HELP_TIP, OnHelpTip)
    ON_COMMAND(ID_HELP, OnHelpKey)
    ON_COMMAND(ID_MAIN_NOTHING_1, OnNothing)
    ON_COMMAND(ID_MAIN_NOTHING_2, OnNothing)
    ON_COMMAND(ID_MAIN_NOTHING_3, OnNothing)
END_MESSAGE_MAP()

CMainFrame::CMainFrame() : m_bConnectStarted(FALSE), m_bActivatedHidden(FALSE)
{
    // The frame owns the manager: the destructor detaches it from the frame before deleting it.
    m_pToolBarManager = new SECToolBarManager(this);
    SetControlBarManager(m_pToolBarManager);
    EnableBmpMenus(TRUE, TRUE);
}

CMainFrame::~CMainFrame()
{
    // The global panes pointer is cleared only while it still names this frame, so any other
    // registration is left alone.
    if (GetConsoleStatusPanes() == this)
        SetConsoleStatusPanes(NULL);
    SetControlBarManager(NULL);
    delete m_pToolBarManager;
}

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!SECMDIFrameWnd::PreCreateWindow(cs))
        return FALSE;
    // The class a second console looks for.
    cs.lpszClass = kInstanceClassName;
    return TRUE;
}

int CMainFrame::OnCreate(LPCREATESTRUCT lpcs)
{
    if (SECMDIFrameWnd::OnCreate(lpcs) == -1)
        return -1;

    // The three toolbar resources are loaded before the button map and the default bar definitions
    // that name their command ids.
    m_pToolBarManager->LoadToolBarResource(MAKEINTRESOURCE(IDR_MAINFRAME));
    m_pToolBarManager->LoadToolBarResource(MAKEINTRESOURCE(IDR_BATCHTYPE));
    m_pToolBarManager->LoadToolBarResource(MAKEINTRESOURCE(IDR_SCRIPTTYPE));
    m_pToolBarManager->SetButtonMap(kButtonMap);
    m_pToolBarManager->DefineDefaultToolBar(IDW_FILE_BAR, TEXT("File"), _countof(kFileButtons),
                                            kFileButtons, CBRS_ALIGN_ANY, AFX_IDW_DOCKBAR_TOP);
    m_pToolBarManager->DefineDefaultToolBar(IDW_BATCH_BAR, TEXT("Batch Diagrams"),
                                            _countof(kBatchButtons), kBatchButtons, CBRS_ALIGN_ANY,
                                            AFX_IDW_DOCKBAR_TOP, IDW_FILE_BAR);
    m_pToolBarManager->DefineDefaultToolBar(IDW_SCRIPT_BAR, TEXT("Server Script"),
                                            _countof(kScriptButtons), kScriptButtons,
                                            CBRS_ALIGN_ANY, AFX_IDW_DOCKBAR_TOP, IDW_BATCH_BAR);
    m_pToolBarManager->EnableToolTips(TRUE);
    m_pToolBarManager->EnableCoolLook(TRUE, kCoolBits);
    m_pToolBarManager->EnableFlyBy(TRUE);

    // A failed status bar or indicator setup returns -1, which makes the frame's creation fail.
    if (!m_wndStatusBar.Create(this, 0x50008200, IDW_STATUS_BAR) ||
        !m_wndStatusBar.SetIndicators(kIndicators, _countof(kIndicators)))
        return -1;

    EnableDocking(CBRS_ALIGN_ANY);

    // The navigator is made before the controller. A failed Create of either aborts the frame, and
    // the smart pointers free what was made.
    m_pNavigator.reset(new CNavigator);
    if (!m_pNavigator->Create(this, TEXT("Navigator"), kBarWindowStyle, kBarStyle, kNavigatorBarID))
        return -1;
    m_pNavigator->EnableDocking(CBRS_ALIGN_ANY);
    DockControlBarEx(m_pNavigator.get(), AFX_IDW_DOCKBAR_LEFT, 0, 1, 0.5f, kBarSize);

    m_pController.reset(new BatchControllerBar);
    if (!m_pController->Create(this, TEXT("Batch Controller"), kBarWindowStyle, kBarStyle,
                               kBatchControllerBarID))
        return -1;
    m_pController->EnableDocking(CBRS_ALIGN_ANY);
    DockControlBarEx(m_pController.get(), AFX_IDW_DOCKBAR_LEFT, 1, 1, 0.5f, kBarSize);

    m_pToolBarManager->EnableCoolLook(TRUE, kCoolBits);
    m_pToolBarManager->EnableFlyBy(TRUE);
    EnableDocking(CBRS_ALIGN_ANY);
    EnableCustomCaption(TRUE);

    // The default toolbars must exist before LoadBarState, which applies the saved state to bars
    // found by id. The manager then restores the buttons each bar held, as saved by OnClose.
    m_pToolBarManager->CreateDefaultToolBars();
    LoadBarState(kBarStateName);
    m_pToolBarManager->LoadState(kBarStateName);

    // Server events reach the bars from now on, on this thread.
    m_notifications.Start(m_pNavigator.get(), m_pController.get());
    // Registered last, once every bar exists, so a frame whose creation failed is never the status
    // panes.
    SetConsoleStatusPanes(this);
    return 0;
}

void CMainFrame::OnDestroy()
{
    // The editors' windows go after this one's WM_DESTROY: what they show
    // as they close no longer reaches the dying status bar.
    if (GetConsoleStatusPanes() == this)
        SetConsoleStatusPanes(NULL);
    SECMDIFrameWnd::OnDestroy();
}

void CMainFrame::OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized)
{
    SECMDIFrameWnd::OnActivate(nState, pWndOther, bMinimized);
    // Leaving activation clears the flag. Activation while still hidden only sets it, leaving the
    // connect to OnWindowPosChanged. Activating a visible frame starts connecting. Click
    // activation (WA_CLICKACTIVE) touches neither the flag nor the connection.
    if (nState == WA_INACTIVE)
        m_bActivatedHidden = FALSE;
    else if (nState == WA_ACTIVE && !IsWindowVisible())
        m_bActivatedHidden = TRUE;  // its creation focused the navigator
    else if (nState == WA_ACTIVE)
        StartConnect();
}

void CMainFrame::OnWindowPosChanged(WINDOWPOS* lpwndpos)
{
    SECMDIFrameWnd::OnWindowPosChanged(lpwndpos);
    // Every way of showing the frame comes here; a window shown maximised
    // gets no WM_SHOWWINDOW.
    if ((lpwndpos->flags & SWP_SHOWWINDOW) && m_bActivatedHidden) {
        m_bActivatedHidden = FALSE;
        StartConnect();
    }
}

void CMainFrame::StartConnect()
{
    BOOL bConnected = gServerConnection != NULL && gServerConnection->IsConnected();
    // An existing connection needs no dialog, and m_bConnectStarted keeps repeated activations
    // from posting a second WM_CONNECT. Posting lets the activation or show message finish before
    // the modal connect dialog runs.
    if (!bConnected && !m_bConnectStarted) {
        m_bConnectStarted = TRUE;
        PostMessage(WM_CONNECT);
    }
}

void CMainFrame::RunConnectDialog()
{
    ConnectDialog dialog(this);
    dialog.DoModal();
}

LRESULT CMainFrame::OnConnect(WPARAM, LPARAM)
{
    RunConnectDialog();
    // Without a working connection after the dialog, the console ends: PostQuitMessage stops the
    // message loop.
    if (gServerConnection == NULL || !gServerConnection->IsConnected()) {
        ::PostQuitMessage(0);
        return 0;
    }
    // A connection whose callbacks failed is still used; the user is only warned.
    if (const long failure = gServerConnection->GetCallbackFailure())
        AfxMessageBox(ServerConnection::GetCallbackText(failure), MB_OK | MB_ICONEXCLAMATION);
    // The tree is cleared before it is built, so BuildFrom does not add a second root.
    m_pNavigator->ClearTree();
    m_pNavigator->BuildTree();
    m_pController->Refresh();
    ShowTipOfTheDay(TRUE, this);
    return 0;
}

void CMainFrame::OnClose()
{
    // Every modified document is asked first; Cancel keeps the console.
    if (AfxGetApp()->m_pMainWnd == this && !AfxGetApp()->SaveAllModified())
        return;
    // The next start shows the bars where they were left (OnCreate loads
    // both), and the toolbars with the buttons they were given.
    SaveBarState(kBarStateName);
    m_pToolBarManager->SaveState(kBarStateName);
    // The placement is stored as raw bytes. ShowAsLeft takes it back only when the stored size
    // matches WINDOWPLACEMENT.
    WINDOWPLACEMENT placement = {sizeof(placement)};
    if (::GetWindowPlacement(m_hWnd, &placement))
        AfxGetApp()->WriteProfileBinary(kPlacementSection, kPlacementEntry, (LPBYTE)&placement, sizeof(placement));
    SECMDIFrameWnd::OnClose();
}

void CMainFrame::ShowAsLeft(int nCmdShow)
{
    // GetProfileBinary allocates the buffer with new[] and leaves it to the caller, which deletes
    // it whether or not the size matched.
    LPBYTE pData = NULL;
    UINT nBytes = 0;
    WINDOWPLACEMENT placement = {};
    if (AfxGetApp()->GetProfileBinary(kPlacementSection, kPlacementEntry, &pData, &nBytes) &&
        nBytes == sizeof(placement))
        memcpy(&placement, pData, sizeof(placement));
    delete[] pData;
    // Only a plain show is replaced by the saved place; a minimise or maximise asked for by the
    // caller is kept. The saved place is also skipped when the profile held none or held bytes of
    // another size (placement stays zeroed, so its length check fails), or when it lies on no
    // monitor now attached (MONITOR_DEFAULTTONULL gives NULL).
    const BOOL bPlain = nCmdShow == SW_SHOWNORMAL || nCmdShow == SW_SHOWDEFAULT || nCmdShow == SW_SHOW;
    if (!bPlain || placement.length != sizeof(placement) ||
        ::MonitorFromRect(&placement.rcNormalPosition, MONITOR_DEFAULTTONULL) == NULL) {
        ShowWindow(nCmdShow);
        return;
    }
    KeepWithinWorkArea(placement.rcNormalPosition);
    // Clearing the flags means no saved minimised position is applied. A frame closed minimised
    // comes back normal; only a maximised one stays maximised.
    placement.flags = 0;
    placement.showCmd = placement.showCmd == SW_SHOWMAXIMIZED ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    ::SetWindowPlacement(m_hWnd, &placement);
}

BOOL CMainFrame::DestroyWindow()
{
    // Server events stop before the bars they reach go.
    m_notifications.Stop();
    // Documents close through ClearTree before disconnecting. If any stays open, ClearTree returns
    // FALSE and the connection is not closed here.
    if (gServerConnection != NULL && gServerConnection->HasServer() && m_pNavigator) {
        CWaitCursor wait;
        if (m_pNavigator->ClearTree())
            gServerConnection->Disconnect();
    }
    return SECMDIFrameWnd::DestroyWindow();
}

BOOL CMainFrame::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // The controller bar gets each command before the frame's usual routing, so its handlers win
    // for ids it handles. It is skipped while its window does not exist.
    if (m_pController && m_pController->m_hWnd != NULL &&
        m_pController->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return SECMDIFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

CControlBar* CMainFrame::FindBar(UINT nID)
{
    // Searches every control bar the frame keeps by child-window id and gives NULL when none
    // matches.
    for (POSITION at = m_listControlBars.GetHeadPosition(); at;) {
        CControlBar* pBar = (CControlBar*)m_listControlBars.GetNext(at);
        if (pBar->GetDlgCtrlID() == (int)nID)
            return pBar;
    }
    return NULL;
}

namespace
{
// Maps each View command to the id of the bar it shows or hides; any other command gives 0.
UINT BarOfCommand(UINT nCommand)
{
    switch (nCommand) {
    case ID_VIEW_NAVIGATOR: return kNavigatorBarID;
    case ID_VIEW_CONTROLLER: return kBatchControllerBarID;
    case ID_VIEW_STANDARD: return IDW_FILE_BAR;
    case ID_VIEW_BATCH: return IDW_BATCH_BAR;
    case ID_VIEW_SCRIPTING: return IDW_SCRIPT_BAR;
    }
    return 0;
}
}  // namespace

void CMainFrame::ToggleBar(UINT nCommand)
{
    // At once, so that the command's own window shows the change when it
    // returns, not at the next idle time.
    if (CControlBar* pBar = FindBar(BarOfCommand(nCommand)))
        ShowControlBar(pBar, !pBar->IsVisible(), FALSE);
}

void CMainFrame::OnViewNavigator() { ToggleBar(ID_VIEW_NAVIGATOR); }
void CMainFrame::OnViewController() { ToggleBar(ID_VIEW_CONTROLLER); }
void CMainFrame::OnViewToolBar(UINT nID) { ToggleBar(nID); }

void CMainFrame::OnUpdateViewBar(CCmdUI* pCmdUI)
{
    // A bar that cannot be found gives a disabled, unchecked command.
    CControlBar* pBar = FindBar(BarOfCommand(pCmdUI->m_nID));
    pCmdUI->Enable(pBar != NULL);
    pCmdUI->SetCheck(pBar != NULL && pBar->IsVisible());
}

// Each command acts on the navigator's current selection. OnUpdateNavigatorCommand enables these
// commands only while the navigator window exists and allows the command.
void CMainFrame::OnNavigatorCommand(UINT nID)
{
    switch (nID) {
    case ID_NAV_OPEN: m_pNavigator->OpenSelection(); break;
    case ID_NAV_DELETE: m_pNavigator->DeleteSelection(); break;
    case ID_NAV_REFRESH: m_pNavigator->Refresh(); break;
    case ID_NAV_RENAME: m_pNavigator->RenameSelection(); break;
    }
}

void CMainFrame::OnUpdateNavigatorCommand(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_pNavigator && m_pNavigator->m_hWnd != NULL &&
                   m_pNavigator->IsCommandEnabled(pCmdUI->m_nID));
}

// Help ids carry kHelpIdBase, the same base that HelpTopicOf takes off before it looks the id up
// in kTopics.
void CMainFrame::OnHelpContact() { AfxGetApp()->WinHelp(kHelpIdBase + ID_HELP_CONTACT); }
void CMainFrame::OnHelpContents() { AfxGetApp()->WinHelp(kHelpIdBase + ID_HELP_CONTENTS); }
void CMainFrame::OnHelpTip() { ShowTipOfTheDay(FALSE, this); }

void CMainFrame::OnHelpKey()
{
    // A modal sheet or dialog is the active window while the frame's
    // accelerator turns its F1 into this command.
    CWnd* pActive = CWnd::FromHandlePermanent(::GetActiveWindow());
    // A sheet gives the help id of its active page, or nothing when it has no page, and a dialog
    // gives its own m_nIDHelp. A window MFC does not hold permanently, or one of another class,
    // falls through to the frame's OnHelp.
    if (CPropertySheet* pSheet = DYNAMIC_DOWNCAST(CPropertySheet, pActive)) {
        if (CPropertyPage* pPage = pSheet->GetActivePage())
            AfxGetApp()->WinHelp(kHelpIdBase + pPage->m_nIDHelp);
        return;
    }
    if (CDialog* pDialog = DYNAMIC_DOWNCAST(CDialog, pActive)) {
        AfxGetApp()->WinHelp(kHelpIdBase + pDialog->m_nIDHelp);
        return;
    }
    OnHelp();
}
// An empty handler still counts as a handler, so MFC's automatic menu enabling keeps these ids
// enabled.
void CMainFrame::OnNothing() {}

void CMainFrame::SetCaretPosText(int nColumn, int nLine, BOOL bShow)
{
    CString format, text;
    // With bShow FALSE, or a missing format string, the text stays empty and the pane is cleared.
    // The format gets the line before the column.
    if (bShow && format.LoadString(IDS_CARET_POSITION))
        text.Format(format, nLine, nColumn);
    m_wndStatusBar.SetPaneText(1, text, TRUE);
}

void CMainFrame::SetZoomText(int nPercent, BOOL bShow)
{
    CString format, text;
    // Zoom shares pane 1 with the caret position, so whichever was set last is shown.
    if (bShow && format.LoadString(IDS_ZOOM))
        text.Format(format, nPercent);
    m_wndStatusBar.SetPaneText(1, text, TRUE);
}

// --------------------------------------------------------------- child frame

IMPLEMENT_DYNCREATE(CChildFrame, SECMDIChildWnd)

BEGIN_MESSAGE_MAP(CChildFrame, SECMDIChildWnd)
END_MESSAGE_MAP()

BOOL CChildFrame::OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext)
{
    // The document learns its frame's handle before the client views are created.
    if (pContext != NULL)
        if (CDocumentBase* pDoc = DYNAMIC_DOWNCAST(CDocumentBase, pContext->m_pCurrentDoc))
            pDoc->SetFrameWindow(m_hWnd);
    return SECMDIChildWnd::OnCreateClient(lpcs, pContext);
}

BOOL CChildFrame::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd,
                            CCreateContext* pContext)
{
    if (!SECMDIChildWnd::LoadFrame(nIDResource, dwDefaultStyle, pParentWnd, pContext))
        return FALSE;
    // The workspace manager learns of the frame only once it has loaded, and DestroyWindow removes
    // it before the window goes.
    gWorkspaceManager.AddWindow(this);
    return TRUE;
}

BOOL CChildFrame::DestroyWindow()
{
    gWorkspaceManager.RemoveWindow(this);
    return SECMDIChildWnd::DestroyWindow();
}


// -------------------------------------------------------------------- splash

SplashWnd::SplashWnd() : SECSplashWnd(IDB_SPLASH, kDisplayTime, FALSE, FALSE) {}

BOOL SplashWnd::Create(CWnd* pParentWnd, DWORD dwStyle, DWORD dwExStyle)
{
    HDC screen = ::GetDC(NULL);
    // A negative height asks for that character height: 10 points at 96 pixels per inch gives
    // -MulDiv(10, 96, 72) = -13.
    int height = -MulDiv(10, ::GetDeviceCaps(screen, LOGPIXELSY), 72);
    ::ReleaseDC(NULL, screen);
    m_font.CreateFont(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET,
                      OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                      DEFAULT_PITCH | FF_SWISS, TEXT("Arial"));
    // The popup and visible styles are added to whatever the caller passes.
    return SECSplashWnd::Create(pParentWnd, dwStyle | WS_POPUP | WS_VISIBLE, dwExStyle);
}

void SplashWnd::PaintOverlay(CDC* pDC, const CRect& rectClient)
{
    CString name;
    name.LoadString(IDS_APP_NAME);
    CFont* pOld = pDC->SelectObject(&m_font);
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextColor(RGB(255, 255, 255));
    CSize text = pDC->GetTextExtent(name);
    // Centred in the upper third, clear of the picture's diagram.
    CRect line(rectClient.left, rectClient.top + rectClient.Height() / 6,
               rectClient.right, rectClient.top + rectClient.Height() / 6 + text.cy);
    // The line's top is one sixth of the client height down, and it is as tall as the text: a
    // 300-pixel client puts it 50 pixels from the top.
    pDC->DrawText(name, &line, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
    // The previous font is selected back, so m_font is not left selected in the DC.
    pDC->SelectObject(pOld);
}
