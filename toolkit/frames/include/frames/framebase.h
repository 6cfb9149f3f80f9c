// SECFrameBase: what the toolkit's two main frames share, SECFrameWnd
// (TBase = CFrameWnd) and SECMDIFrameWnd (TBase = CMDIFrameWnd): docking
// into toolkit dock bars with the bars' hook triples, floating frames, the
// layout's repaint of moved bars, the saved layout, the painted caption,
// the command hook and the handlers both frames route here
// (SEC_FRAME_BASE_MESSAGES in each frame's message map). See the manual
// (frames.h).
#pragma once

#include <frames/dockbar.h>
#include <frames/minidock.h>

class SECControlBarManager;
class SECMenuBar;
class SECWndPlugIn;

// The registered message "WM_SECGETMENU": wParam a resource id, lParam an
// index; the answer is that submenu of GetTemplateMenu (id), or 0.
extern const UINT WM_SECGETMENU;

// Workspace commands the frames take and do nothing with, so that they
// never reach the application: 43007-43009 and 43012-43014 (left
// enabled), and the range 43031-43039.
#define ID_SEC_WORKSPACE_FIRST 43007
#define ID_SEC_WORKSPACE_RANGE_FIRST 43031
#define ID_SEC_WORKSPACE_RANGE_LAST 43039

// A dynamic bar floats top-aligned, whatever side it left.
DWORD SECFloatStyleFor(CControlBar* pBar, DWORD dwStyle);
// The frame of pBar when the bar floats alone in a frame of kind pClass
// aligned as dwStyle asks, else NULL.
CFrameWnd* SECLoneFloatingFrame(CControlBar* pBar, DWORD dwStyle, CRuntimeClass* pClass);

template <class TBase>
class SECFrameBase : public TBase
{
public:
    SECFrameBase();
    ~SECFrameBase();

    enum { kCaptionBands = 60 };

    // Docking. The three framework steps bring the bar's hook triples
    // (NotifyBefore..., then OnAfter...) around the change.
    using CFrameWnd::DockControlBar;
    void DockControlBar(CControlBar* pBar, CDockBar* pDockBar, LPCRECT lpRect = NULL) override;
    void ReDockControlBar(CControlBar* pBar, CDockBar* pDockBar, LPCRECT lpRect = NULL) override;
    // A bar floating alone in a floating frame of the alignment asked for
    // moves with its frame; any other gets a new floating frame, sized by
    // its edges unless the bar has CBRS_EX_FIXEDSIZE.
    void FloatControlBar(CControlBar* pBar, CPoint point, DWORD dwStyle = CBRS_ALIGN_TOP) override;
    // Docks the bar in the dock bar nDockBarID (0, or one the frame lacks:
    // the side of the bar's alignment) at pos, with the row proportion and
    // the thickness given.
    virtual void DockControlBarAtPosition(CControlBar* pBar, UINT nDockBarID, const SECDockPos& pos,
                                          float fProportion, int nThickness);
    virtual void DockControlBarEx(CControlBar* pBar, UINT nDockBarID, int nCol, int nRow,
                                  float fProportion = 1.0f, int nThickness = 0);
    // The framework's rule; then the bar's toolkit dock bar repaints it
    // (and the rows after it) at the next layout.
    void ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL bDelay) override;

    // Framework layout, then the bars it moved are repainted (everything
    // when the view had no room before).
    void RecalcLayout(BOOL bNotify = TRUE) override;
    // Leaving print preview redraws the whole frame.
    void OnSetPreviewMode(BOOL bPreview, CPrintPreviewState* pState) override;

    // The layout with each toolkit bar's state, in the application
    // profile; loading makes the bars the frame lacks (kept in
    // m_listCreatedBars, deleted with the frame) and refuses a damaged or
    // unfitting layout, keeping the live one.
    void SaveBarState(LPCTSTR lpszProfileName) override;
    BOOL LoadBarState(LPCTSTR lpszProfileName) override;

    // The command hook (owned) sees the frame's commands before the frame
    // does; a new one replaces the old. NULL when pClass makes no command
    // target.
    virtual CCmdTarget* CreateCommandHook(CRuntimeClass* pClass);
    CCmdTarget* GetCommandHook() const { return m_pCommandHook; }

    // The bar manager the frame's toolbars share (not owned: the program
    // destroys it after the frame's window). While an SECToolBarManager
    // customizes, the frame can be neither moved, sized nor closed from its
    // system menu.
    virtual SECControlBarManager* GetControlBarManager() const { return m_pControlBarManager; }
    virtual void SetControlBarManager(SECControlBarManager* pManager) { m_pControlBarManager = pManager; }
    // Set before the window is made: the frame then draws its menus with the
    // command images through an SECBmpMenuPlugIn (the images of an
    // SECToolBarManager set by then). bOption is kept only.
    void EnableBmpMenus(BOOL bEnable = TRUE, BOOL bOption = FALSE);
    // The plug-in that sees the frame's messages first (owned), or NULL.
    SECWndPlugIn* GetPlugIn() const { return m_pPlugIn; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    // The menu bar. A derived frame sets m_pMenuBar (owned) before its
    // window is made; the frame then keeps the menu of its resource id off
    // its window, loads it for the bar (m_hMenuBarMenu, owned) and drops
    // the bar's popups through an SECMenuBarFeature plug-in made in
    // WM_CREATE. The bar's window is made by the toolbar manager
    // (SECToolBarManager::SetMenuBar) or by the derived frame.
    BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                   CWnd* pParentWnd = NULL, CCreateContext* pContext = NULL) override;
    HMENU LoadFrameMenu(UINT nIDResource) override;
    SECMenuBar* GetMenuBar() const { return m_pMenuBar; }
    // The menu-bar menu when a menu bar is used, else the default menu.
    virtual HMENU GetMenuHandle() { return m_pMenuBar != NULL ? m_hMenuBarMenu : this->m_hMenuDefault; }
    // The bar shows the menu of nID (GetTemplateMenu); -1 and 0 name the
    // frame's own. Nothing without a menu bar.
    virtual void SetMenuBarMenu(UINT nID);

    // The menu for a resource id: the menu-bar menu for its id, else NULL.
    virtual HMENU GetTemplateMenu(UINT nIDResource);

    // The caption painted by the toolkit: a black-to-caption-colour
    // gradient, the text before its first '-' in italics. Returns the
    // previous setting (FALSE, changing nothing, before Windows 4).
    // Minimised, the frame shows the system's caption alone: its small
    // caption bar lays out its buttons and title the system's way, which
    // the toolkit's caption rectangle does not cover.
    BOOL EnableCustomCaption(BOOL bEnable, BOOL bRedraw = TRUE);
    BOOL IsCustomCaption() const { return m_bCustomCaption; }
    // The toolkit paints the caption: it is enabled and the frame is not
    // minimised.
    BOOL PaintsCaption() const;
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

    // Activation: the active view (of this frame or its active child)
    // hears OnActivateFrame; activated and not minimised, it also hears
    // OnActivateView when m_bActivateView is set. The focus goes back where
    // it was when the frame lost the activation (CFrameWnd::ActivateFocus),
    // a bar's window as a view.
    void ActivateView(UINT nState, CWnd* pWndOther, BOOL bMinimized) override;

    BOOL m_bActivateView;     // activation re-activates the active view
    int m_nCaptionAlignment;  // 0 left, 1 centred, else right
    BOOL m_bCaptionActive;
    BOOL m_bCustomCaption;
    BOOL m_bWin4;
    CRect m_rectLastView;
    CPtrList m_listCreatedBars;
    SECControlBarManager* m_pControlBarManager;
    BOOL m_bBmpMenus;
    BOOL m_bBmpMenuOption;
    SECMenuBar* m_pMenuBar;  // owned; set before the window is made
    HMENU m_hMenuBarMenu;    // owned
    UINT m_nMenuBarMenuID;

protected:
    // The dock bar nDockBarID, or (0, or one the frame lacks) the side of
    // the bar's alignment.
    CDockBar* DockBarFor(CControlBar* pBar, UINT nDockBarID);
    // Floats the bar in a new floating frame at point.
    void FloatInNewFrame(CControlBar* pBar, CPoint point, DWORD dwStyle);

    CCmdTarget* m_pCommandHook;
    SECWndPlugIn* m_pPlugIn;

    // TRUE while the frame's toolbar manager customizes.
    BOOL IsCustomizing() const;

    // Handlers of SEC_FRAME_BASE_MESSAGES.
    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg void OnDestroy();
    afx_msg LRESULT OnNcActivate(WPARAM wParam, LPARAM lParam);
    afx_msg void OnNcPaint();
    afx_msg LRESULT OnSetText(WPARAM wParam, LPARAM lParam);
    afx_msg void OnEnable(BOOL bEnable);
    afx_msg void OnSysColorChange();
    afx_msg LRESULT OnNcHitTest(CPoint point);
    afx_msg LRESULT OnGetMenu(WPARAM wParam, LPARAM lParam);
    afx_msg void OnUpdateWorkspaceCommand(CCmdUI* pCmdUI) { pCmdUI->Enable(); }
    afx_msg void OnWorkspaceCommandRange(UINT) {}
    afx_msg void OnUpdateWorkspaceRange(CCmdUI*) {}
};

// The message map entries of SECFrameBase's handlers.
#define SEC_FRAME_BASE_MESSAGES() \
    ON_WM_CREATE() \
    ON_WM_DESTROY() \
    ON_MESSAGE(WM_NCACTIVATE, OnNcActivate) \
    ON_WM_NCPAINT() \
    ON_MESSAGE(WM_SETTEXT, OnSetText) \
    ON_WM_ENABLE() \
    ON_WM_SYSCOLORCHANGE() \
    ON_WM_NCHITTEST() \
    ON_REGISTERED_MESSAGE(WM_SECGETMENU, OnGetMenu) \
    ON_COMMAND_RANGE(ID_SEC_WORKSPACE_FIRST, ID_SEC_WORKSPACE_FIRST + 2, OnWorkspaceCommandRange) \
    ON_COMMAND_RANGE(ID_SEC_WORKSPACE_FIRST + 5, ID_SEC_WORKSPACE_FIRST + 7, OnWorkspaceCommandRange) \
    ON_UPDATE_COMMAND_UI_RANGE(ID_SEC_WORKSPACE_FIRST, ID_SEC_WORKSPACE_FIRST + 2, OnUpdateWorkspaceCommand) \
    ON_UPDATE_COMMAND_UI_RANGE(ID_SEC_WORKSPACE_FIRST + 5, ID_SEC_WORKSPACE_FIRST + 7, OnUpdateWorkspaceCommand) \
    ON_COMMAND_RANGE(ID_SEC_WORKSPACE_RANGE_FIRST, ID_SEC_WORKSPACE_RANGE_LAST, OnWorkspaceCommandRange) \
    ON_UPDATE_COMMAND_UI(ID_SEC_WORKSPACE_RANGE_FIRST, OnUpdateWorkspaceRange)

extern template class SECFrameBase<CFrameWnd>;
extern template class SECFrameBase<CMDIFrameWnd>;
