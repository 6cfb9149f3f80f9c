// The console's windows around its documents: CMainFrame, the MDI main
// window with three toolbars, the status bar, the navigator and the Batch
// Controller; CChildFrame, the MDI child of batch and schedule windows;
// SplashWnd, the start-up picture.
//
// GUARANTEES
// - The frame's first activation that is not a mouse click posts the
//   connect sequence (WM_CONNECT) once; a click activation starts nothing.
//   An activation while the frame is still hidden (its creation focuses
//   the navigator) counts when the frame is shown, however it is shown
//   (maximised too), unless it was deactivated meanwhile.
//   The sequence runs the Connect dialog; when no connection was made the
//   console quits (WM_QUIT), otherwise the navigator is built and the Batch
//   Controller filled.
// - A damaged saved layout ("Toolbar State") leaves the bars where creation
//   put them: the frame opens all the same.
// - Closing the frame first asks every modified document (ConsoleApp's
//   SaveAllModified); Cancel keeps the console open. A close that goes on
//   saves the bar layout and the toolbar manager's options as "Toolbar
//   State", which the next start loads.
// - Before the window goes, server events stop reaching the navigator and
//   the Batch Controller; when connected, the navigator is cleared (closing
//   every document) and, when that completed, the session is closed.
// - While its window lives the frame is the console's status panes
//   (GetConsoleStatusPanes): the editors' caret and zoom texts reach its
//   pane 1.
#pragma once

#include <frames/mdiframe.h>
#include <frames/splash.h>
#include <frames/statusbar.h>
#include <frames/tbmanager.h>

#include <console/status_panes.h>

#include <shell/notifications.h>

#include <memory>

class CNavigator;
class BatchControllerBar;

class CMainFrame : public SECMDIFrameWnd, public ConsoleStatusPanes
{
    DECLARE_DYNCREATE(CMainFrame)
public:
    enum { WM_CONNECT = WM_USER + 1 };
    // The profile name of the saved bar and toolbar layout.
    static const TCHAR kBarStateName[];

    CMainFrame();
    ~CMainFrame() override;

    // Pane 1 of the status bar: "Line %d, Column %d", or empty when bShow is 0.
    void SetCaretPosText(int nColumn, int nLine, BOOL bShow) override;
    // Pane 1: "Zoom %d%%", or empty when bShow is 0.
    void SetZoomText(int nPercent, BOOL bShow) override;

    CNavigator& GetNavigator() { return *m_pNavigator; }
    BatchControllerBar& GetBatchController() { return *m_pController; }
    SECStatusBar& GetStatusBar() { return m_wndStatusBar; }
    SECToolBarManager* GetToolBarManager() const { return m_pToolBarManager; }
    BOOL IsConnectStarted() const { return m_bConnectStarted; }

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    BOOL DestroyWindow() override;
    // Shows the frame where and as large as it was left when it last
    // closed (maximised again when it was), within the work area of its
    // screen, or as nCmdShow says when nothing was saved, the place is off
    // every screen, or the start asks for a minimised or hidden window.
    void ShowAsLeft(int nCmdShow);

protected:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    // The Connect dialog, modal; the connection is what counts, not its answer.
    virtual void RunConnectDialog();
    // Posts the connect sequence unless connected or posted before.
    void StartConnect();
    // The bar of that id among the frame's toolkit control bars, or NULL.
    CControlBar* FindBar(UINT nID);
    // Shows or hides the bar of a View command, at the next layout.
    void ToggleBar(UINT nCommand);

    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg void OnDestroy();
    afx_msg void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
    afx_msg void OnWindowPosChanged(WINDOWPOS* lpwndpos);
    afx_msg void OnClose();
    afx_msg LRESULT OnConnect(WPARAM, LPARAM);
    afx_msg void OnViewNavigator();
    afx_msg void OnViewController();
    afx_msg void OnViewToolBar(UINT nID);
    afx_msg void OnUpdateViewBar(CCmdUI* pCmdUI);
    afx_msg void OnNavigatorCommand(UINT nID);
    afx_msg void OnUpdateNavigatorCommand(CCmdUI* pCmdUI);
    afx_msg void OnHelpContact();
    afx_msg void OnHelpContents();
    afx_msg void OnHelpTip();
    // F1: the help of the active property sheet's page or dialog, else the
    // frame's own (the window with the focus, then the frame).
    afx_msg void OnHelpKey();
    afx_msg void OnNothing();
    DECLARE_MESSAGE_MAP()

private:
    SECStatusBar m_wndStatusBar;
    std::unique_ptr<CNavigator> m_pNavigator;
    BOOL m_bConnectStarted;
    BOOL m_bActivatedHidden;
    SECToolBarManager* m_pToolBarManager;
    std::unique_ptr<BatchControllerBar> m_pController;
    ShellNotifications m_notifications;
};

// The MDI child frame of batch diagrams and schedule templates.
class CChildFrame : public SECMDIChildWnd
{
    DECLARE_DYNCREATE(CChildFrame)
public:
    BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                   CWnd* pParentWnd = NULL, CCreateContext* pContext = NULL) override;
    BOOL DestroyWindow() override;

protected:
    BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;
    DECLARE_MESSAGE_MAP()
};

// The start-up picture: bitmap 230 for three seconds, with the product's
// name drawn over it in a 10-point Arial font that the window holds.
class SplashWnd : public SECSplashWnd
{
public:
    enum { kDisplayTime = 3000 };
    SplashWnd();
    // Creates the window visible as a pop-up.
    BOOL Create(CWnd* pParentWnd = NULL, DWORD dwStyle = WS_POPUP | WS_VISIBLE, DWORD dwExStyle = 0) override;
    void PaintOverlay(CDC* pDC, const CRect& rectClient) override;

private:
    CFont m_font;
};
