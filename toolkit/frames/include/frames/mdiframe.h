// SECMDIFrameWnd, SECMDIChildWnd and SECControlBarMDIChildWnd: the main
// window of the console with the toolkit's docking and caption, its
// document children and the children in which bars float inside the MDI
// client. See the manual (frames.h).
#pragma once

#include <frames/framebase.h>

#include <framework/maps.h>

class SECMDIChildWnd;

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
    // (An object of m_pMdiFloatClass, an SECFloatBarHost.)
    virtual SECMDIChildWnd* CreateMdiFloatingFrame(DWORD dwStyle);
    // A frame window that acts as the active child instead of an MDI child:
    // it gets commands and help first and, when it is an SECFrameWnd,
    // the menu update (OnUpdateFloatingFrameMenu).
    virtual void SetActiveFloatingFrame(CFrameWnd* pFrame);
    virtual void DeactivateFloatingFrame(BOOL bActivateClient = TRUE);
    CFrameWnd* GetActiveFloatingFrame() const { return m_pActiveFloatingFrame; }

    // Menus: the menu-bar menu for its id, else the shared menu of the
    // first multi-document template with the resource id, else one
    // registered in m_mapTemplateMenus, else NULL.
    HMENU GetTemplateMenu(UINT nIDResource) override;
    // The bar shows the menu of nID (-1, 0: the frame's own; the icon id
    // of the children that float bars: the frame's own too); the maximised
    // child's icon and caption buttons follow, and the Window popup of the
    // menu shown lists the children.
    void SetMenuBarMenu(UINT nID) override;
    // An SECMDIMenuBar whose maximised child changed is repainted and the
    // frame laid out again.
    virtual void RefreshMenuBar();
    // With a menu bar: the MDI client lists the children in the Window
    // popup of the menu the bar shows.
    virtual void RefreshWindowMenu();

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
    // In a frame with a menu bar the child takes no menu: the bar shows
    // the menu of m_nMenuBarMenuID (its template's resource id, else
    // nIDResource) while the child is active. A child that becomes active
    // has the MDI frame lay out its bars again and repaints all it shows.
    BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                   CWnd* pParentWnd = NULL, CCreateContext* pContext = NULL) override;
    void OnUpdateFrameMenu(BOOL bActivate, CWnd* pActivateWnd, HMENU hMenuAlt) override;
    using CMDIChildWnd::OnUpdateFrameMenu;
    // The menu update again with the last alternative menu.
    virtual void RefreshFrameMenu(CWnd* pActivateWnd);
    // Shows and activates the child; a child shown by it is not repainted
    // again for its activation.
    void ActivateFrame(int nCmdShow = -1) override;
    // The MDI frame when it is an SECMDIFrameWnd, else NULL.
    SECMDIFrameWnd* GetSECMDIFrame() const;
    // The MDI frame when it is an SECMDIFrameWnd with a menu bar, else NULL.
    SECMDIFrameWnd* GetMenuBarFrame() const;

    UINT m_nIDResource;
    UINT m_nMenuBarMenuID;
    HMENU m_hMenuAlt;  // the last alternative menu

private:
    BOOL m_bShowing;  // ActivateFrame is showing the hidden child

protected:
    afx_msg int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message);
    afx_msg LRESULT OnChildActivate(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnMDIActivateMessage(WPARAM wParam, LPARAM lParam);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    DECLARE_MESSAGE_MAP()
};

// What an MDI frame needs of a child that floats bars inside its client.
class SECFloatBarHost
{
public:
    virtual SECDockBar& GetFloatDockBar() = 0;
    // Sizes the child to its bars.
    virtual void SizeToBars() = 0;
    // The bar of a child holding one bar (no CBRS_FLOAT_MULTI), or NULL.
    virtual CControlBar* GetSingleBar() const = 0;
    static SECFloatBarHost* Of(CWnd* pWnd) { return dynamic_cast<SECFloatBarHost*>(pWnd); }

    virtual ~SECFloatBarHost() {}
};

// An MDI child (TBase) that floats bars inside the MDI client: one floating
// dock bar as its client, shown while it holds a visible bar, titled as
// its bars, and hiding its bar when closed.
template <class TBase>
class SECFloatBarChild : public TBase, public SECFloatBarHost
{
public:
    SECFloatBarChild();

    void RecalcLayout(BOOL bNotify = TRUE) override;
    SECDockBar& GetFloatDockBar() override { return m_wndSECDockBar; }
    void SizeToBars() override;
    CControlBar* GetSingleBar() const override;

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
};

// The message map entries of SECFloatBarChild's handlers.
#define SEC_FLOAT_BAR_CHILD_MESSAGES() \
    ON_WM_SIZE() \
    ON_WM_CLOSE() \
    ON_WM_WINDOWPOSCHANGED() \
    ON_WM_SHOWWINDOW() \
    ON_MESSAGE(WM_ENTERSIZEMOVE, OnEnterSizeMove) \
    ON_MESSAGE(WM_EXITSIZEMOVE, OnExitSizeMove)

extern template class SECFloatBarChild<SECMDIChildWnd>;

class SECControlBarMDIChildWnd : public SECFloatBarChild<SECMDIChildWnd>
{
    DECLARE_DYNCREATE(SECControlBarMDIChildWnd)
protected:
    DECLARE_MESSAGE_MAP()
};
