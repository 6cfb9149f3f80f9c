// SECMDIFrameWnd, SECMDIChildWnd and SECControlBarMDIChildWnd: the main
// window of the console with the toolkit's docking and caption, its
// document children and the children in which bars float inside the MDI
// client. See the manual (frames.h).
#pragma once

#include <frames/dockbar.h>
#include <frames/minidock.h>

#include <framework/maps.h>

class SECControlBarMDIChildWnd;
class SECControlBarManager;

// Icon resource of the children that float bars.
#define IDR_SEC_MDIFLOAT 20514

class SECMDIFrameWnd : public CMDIFrameWnd
{
    DECLARE_DYNCREATE(SECMDIFrameWnd)
public:
    SECMDIFrameWnd();
    ~SECMDIFrameWnd();

    enum { kCaptionBands = 60 };
    static const CPoint s_ptFirstMdiFloat;  // (30, 30)
    static const CSize s_sizeMdiFloatStep;  // (20, 23)
    static const int s_nMdiFloatMargin;     // 30

    // Docking. The three framework steps bring the bar's hook triples
    // (NotifyBefore..., then OnAfter...) around the change.
    using CFrameWnd::DockControlBar;
    void DockControlBar(CControlBar* pBar, CDockBar* pDockBar, LPCRECT lpRect = NULL) override;
    void ReDockControlBar(CControlBar* pBar, CDockBar* pDockBar, LPCRECT lpRect = NULL) override;
    void FloatControlBar(CControlBar* pBar, CPoint point, DWORD dwStyle = CBRS_ALIGN_TOP) override;
    // Docks the bar in the dock bar nDockBarID (0, or one the frame lacks:
    // the side of the bar's alignment) at pos, with the row proportion and
    // the thickness given.
    virtual void DockControlBarAtPosition(CControlBar* pBar, UINT nDockBarID, const SECDockPos& pos,
                                          float fProportion, int nThickness);
    virtual void DockControlBarEx(CControlBar* pBar, UINT nDockBarID, int nCol, int nRow,
                                  float fProportion = 1.0f, int nThickness = 0);
    // Floats the bar as an MDI child with its top left at point (screen);
    // a point with a negative coordinate takes the next place of the
    // cascade (30, 30), (50, 53), ... which wraps to 30 near the client's
    // far edge.
    void FloatControlBarInMdiChild(CControlBar* pBar, CPoint point, DWORD dwStyle = CBRS_ALIGN_TOP);
    // Returns a bar floating as an MDI child to a floating frame at point.
    void FloatControlBarFromMdi(CControlBar* pBar, CPoint point, DWORD dwStyle = CBRS_ALIGN_TOP);
    // The bar manager of the frame's toolbars (not owned), or NULL; a
    // workspace saves and applies its options.
    virtual SECControlBarManager* GetControlBarManager() const { return m_pControlBarManager; }
    virtual void SetControlBarManager(SECControlBarManager* pManager) { m_pControlBarManager = pManager; }
    SECControlBarManager* m_pControlBarManager = NULL;
    // A new, hidden MDI child that floats bars, or NULL.
    virtual SECControlBarMDIChildWnd* CreateMdiFloatingFrame(DWORD dwStyle);
    // A frame window that acts as the active child instead of an MDI child.
    virtual void SetActiveFloatingFrame(CFrameWnd* pFrame);
    virtual void DeactivateFloatingFrame(BOOL bActivateClient = TRUE);
    CFrameWnd* GetActiveFloatingFrame() const { return m_pActiveFloatingFrame; }

    // Menus: the shared menu of the first multi-document template with the
    // resource id, else one registered in m_mapTemplateMenus, else NULL.
    virtual HMENU GetTemplateMenu(UINT nIDResource);

    // The caption painted by the toolkit: a black-to-caption-colour
    // gradient, the text before its first '-' in italics. Returns the
    // previous setting (FALSE, changing nothing, before Windows 4).
    BOOL EnableCustomCaption(BOOL bEnable, BOOL bRedraw = TRUE);
    BOOL IsCustomCaption() const { return m_bCustomCaption; }
    virtual void CreateCaptionFontItalic(CFont& font);
    virtual void CreateCaptionFont(CFont& font);
    // Paints the caption into the window's caption rectangle.
    virtual void DrawCaption();
    // Paints a caption of rect's size showing lpszText into pDC at rect.
    void PaintCaption(CDC* pDC, const CRect& rect, BOOL bActive, LPCTSTR lpszText);
    // The caption bar in window coordinates, left of the caption buttons.
    CRect GetCaptionRect();
    // Fills rect with nBands bands from crFrom to crTo, left to right.
    static void FillGradient(CDC* pDC, const CRect& rect, COLORREF crFrom, COLORREF crTo, int nBands);

    // The layout with each toolkit bar's state, in the application
    // profile; loading makes the bars the frame lacks (kept in
    // m_listCreatedBars, deleted with the frame) and refuses a damaged or
    // unfitting layout, keeping the live one.
    void SaveBarState(LPCTSTR lpszProfileName) override;
    BOOL LoadBarState(LPCTSTR lpszProfileName) override;

    CFrameWnd* GetActiveFrame() override;
    void RecalcLayout(BOOL bNotify = TRUE) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    CRuntimeClass* m_pMdiFloatClass;
    CPoint m_ptNextMdiFloat;
    CFrameWnd* m_pActiveFloatingFrame;
    int m_nCaptionAlignment;  // 0 left, 1 centred, else right
    BOOL m_bCaptionActive;
    BOOL m_bCustomCaption;
    BOOL m_bMdiFloatInProgress;
    CMap<UINT, UINT, HMENU, HMENU> m_mapTemplateMenus;  // destroyed with the frame
    CRect m_rectLastView;
    BOOL m_bWin4;
    CPtrList m_listCreatedBars;

protected:
    // The dock bar nDockBarID, or (0, or one the frame lacks) the side of
    // the bar's alignment.
    CDockBar* DockBarFor(CControlBar* pBar, UINT nDockBarID);
    // Floats the bar in a new floating frame at point.
    void FloatInNewFrame(CControlBar* pBar, CPoint point, DWORD dwStyle);

    afx_msg LRESULT OnNcActivate(WPARAM wParam, LPARAM lParam);
    afx_msg void OnNcPaint();
    afx_msg LRESULT OnSetText(WPARAM wParam, LPARAM lParam);
    afx_msg void OnEnable(BOOL bEnable);
    afx_msg void OnSysColorChange();
    afx_msg LRESULT OnExtendContextMenu(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnGetMenu(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};

// The registered message "WM_SECGETMENU": wParam a resource id, lParam an
// index; the answer is that submenu of GetTemplateMenu (id), or 0.
extern const UINT WM_SECGETMENU;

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
