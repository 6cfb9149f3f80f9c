// SECMDIFrameWnd, SECMDIChildWnd and SECControlBarMDIChildWnd: the main
// window of the console with the toolkit's docking and caption, its
// document children and the children in which bars float inside the MDI
// client. See the manual (frames.h).
#pragma once

#include <frames/framebase.h>

#include <framework/maps.h>

class SECControlBarMDIChildWnd;

// Icon resource of the children that float bars.
#define IDR_SEC_MDIFLOAT 20514

class SECMDIFrameWnd : public SECFrameBase<CMDIFrameWnd>
{
    DECLARE_DYNCREATE(SECMDIFrameWnd)
public:
    SECMDIFrameWnd();
    ~SECMDIFrameWnd();

    static const CPoint s_ptFirstMdiFloat;  // (30, 30)
    static const CSize s_sizeMdiFloatStep;  // (20, 23)
    static const int s_nMdiFloatMargin;     // 30

    // Floats the bar as an MDI child with its top left at point (screen);
    // a point with a negative coordinate takes the next place of the
    // cascade (30, 30), (50, 53), ... which wraps to 30 near the client's
    // far edge.
    void FloatControlBarInMdiChild(CControlBar* pBar, CPoint point, DWORD dwStyle = CBRS_ALIGN_TOP);
    // Returns a bar floating as an MDI child to a floating frame at point.
    void FloatControlBarFromMdi(CControlBar* pBar, CPoint point, DWORD dwStyle = CBRS_ALIGN_TOP);
    // A new, hidden MDI child that floats bars, or NULL.
    virtual SECControlBarMDIChildWnd* CreateMdiFloatingFrame(DWORD dwStyle);
    // A frame window that acts as the active child instead of an MDI child:
    // it gets commands and help first and, when it is an SECFrameWnd,
    // the menu update (OnUpdateFloatingFrameMenu).
    virtual void SetActiveFloatingFrame(CFrameWnd* pFrame);
    virtual void DeactivateFloatingFrame(BOOL bActivateClient = TRUE);
    CFrameWnd* GetActiveFloatingFrame() const { return m_pActiveFloatingFrame; }

    // Menus: the shared menu of the first multi-document template with the
    // resource id, else one registered in m_mapTemplateMenus, else NULL.
    HMENU GetTemplateMenu(UINT nIDResource) override;

    CFrameWnd* GetActiveFrame() override;
    // Commands go to the active floating frame (else the active MDI
    // child), then the command hook, then the frame.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    void OnUpdateFrameMenu(HMENU hMenuAlt) override;

    CRuntimeClass* m_pMdiFloatClass;
    CPoint m_ptNextMdiFloat;
    CFrameWnd* m_pActiveFloatingFrame;
    BOOL m_bMdiFloatInProgress;
    CMap<UINT, UINT, HMENU, HMENU> m_mapTemplateMenus;  // destroyed with the frame

protected:
    afx_msg LRESULT OnExtendContextMenu(WPARAM wParam, LPARAM lParam);
    // Help goes to the active floating frame or MDI child first.
    afx_msg LRESULT OnHelpForActiveFrame(WPARAM wParam, LPARAM lParam);
    // Leaving the application while a floating frame is active leaves the
    // MDI client's child inactive.
    afx_msg LRESULT OnActivateApp(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};

class SECMDIChildWnd : public CMDIChildWnd
{
    DECLARE_DYNCREATE(SECMDIChildWnd)
public:
    SECMDIChildWnd();

    // The framework's loading; the resource id is kept in m_nIDResource.
    BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                   CWnd* pParentWnd = NULL, CCreateContext* pContext = NULL) override;
    // The MDI frame when it is an SECMDIFrameWnd, else NULL.
    SECMDIFrameWnd* GetSECMDIFrame() const;

    UINT m_nIDResource;

protected:
    afx_msg int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message);
    afx_msg LRESULT OnChildActivate(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};

class SECControlBarMDIChildWnd : public SECMDIChildWnd
{
    DECLARE_DYNCREATE(SECControlBarMDIChildWnd)
public:
    SECControlBarMDIChildWnd();

    void RecalcLayout(BOOL bNotify = TRUE) override;
    // Sizes the child to its bars.
    void SizeToBars();
    // The bar of a child holding one bar (no CBRS_FLOAT_MULTI), or NULL.
    CControlBar* GetSingleBar() const;

    SECDockBar m_wndSECDockBar;
    CSize m_sizeClient;  // after the last WM_SIZE
    BOOL m_bUserSizing;  // between WM_ENTERSIZEMOVE and WM_EXITSIZEMOVE

protected:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnClose();
    afx_msg void OnWindowPosChanged(WINDOWPOS* lpwndpos);
    afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
    afx_msg LRESULT OnEnterSizeMove(WPARAM, LPARAM);
    afx_msg LRESULT OnExitSizeMove(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()
};
