// Frame windows: a top-level window that owns control bars along its edges
// and a pane in the space they leave, loads its menu, accelerators and
// title from one resource id and lays itself out lazily at idle time.
//
// Lifetime: frames are made with new and delete themselves when their
// window is destroyed (PostNcDestroy). Layout: changes call
// DelayRecalcLayout, which marks the frame; the next idle time
// (CWinThread::OnIdle, count 0) runs RecalcLayout once for all of them and
// sends WM_IDLEUPDATECMDUI to the frame's bars and floating frames.
// Everything runs on the thread that made the frame.
#pragma once

#include <framework/controlbar.h>
#include <framework/templates.h>
#include <framework/lists.h>
#include <framework/menu.h>

class CDocTemplate;
class CDocument;
class CFrameWnd;
class CMiniDockFrameWnd;
class CView;
class CDockState;

// What a frame's creation passes on to its client windows.
struct CCreateContext
{
    CRuntimeClass* m_pNewViewClass = NULL;  // the pane window to create, or NULL
    CDocument* m_pCurrentDoc = NULL;        // the document the views show
    CDocTemplate* m_pNewDocTemplate = NULL; // the template that makes the frame
    CView* m_pLastView = NULL;              // a view of the frame being copied
    CFrameWnd* m_pCurrentFrame = NULL;
};

// What entering print preview saves of a frame. There is no preview window:
// programs use the hook to hide and restore their own parts.
struct CPrintPreviewState
{
    HMENU hMenu = NULL;  // the menu taken off the frame
};

class CFrameWnd : public CWnd
{
    DECLARE_DYNCREATE(CFrameWnd)
public:
    CFrameWnd();
    ~CFrameWnd();

    static const CRect rectDefault;  // lets the system place and size the window

    BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName,
                DWORD dwStyle = WS_OVERLAPPEDWINDOW, const RECT& rect = rectDefault,
                CWnd* pParentWnd = NULL, LPCTSTR lpszMenuName = NULL, DWORD dwExStyle = 0,
                CCreateContext* pContext = NULL);
    // Creates the frame with the menu, accelerators, icon and title (first
    // line of the string) of nIDResource; FALSE when the window cannot be made.
    virtual BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                           CWnd* pParentWnd = NULL, CCreateContext* pContext = NULL);
    // The menu LoadFrame creates the window with (it becomes the default
    // menu): nIDResource's when the resource exists, else NULL. A frame
    // that shows its menu some other way returns NULL.
    virtual HMENU LoadFrameMenu(UINT nIDResource);
    // Makes the pane window of pContext's view class (none without one).
    virtual BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext);
    // Makes a view of pContext's class as the child nID; NULL on failure.
    CWnd* CreateView(CCreateContext* pContext, UINT nID = AFX_IDW_PANE_FIRST);
    // Shows the frame (nCmdShow -1: as it is, or normally when hidden) and brings it to the top.
    virtual void ActivateFrame(int nCmdShow = -1);
    // Once its views exist: sends them WM_INITIALUPDATE, makes the first
    // pane the active view when none is, and shows the frame (bMakeVisible).
    void InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible);
    // The frame whose view gets the commands: this one (an MDI frame: its active child).
    virtual CFrameWnd* GetActiveFrame() { return this; }

    // The active view gets commands and the focus first; the active
    // document is its document.
    CView* GetActiveView() const { return m_pViewActive; }
    // Makes pView active; with bNotify the old and new views hear of it
    // (OnActivateView) and the new one gets the focus.
    void SetActiveView(CView* pView, BOOL bNotify = TRUE);
    // The document of this frame's own active view, or NULL.
    virtual CDocument* GetActiveDocument();

    // Menus: puts hMenuAlt (NULL: the default menu) on the frame.
    virtual void OnUpdateFrameMenu(HMENU hMenuAlt);
    // Print preview hook: entering takes the menu off (kept in pState),
    // leaving puts it back and lays the frame out again.
    virtual void OnSetPreviewMode(BOOL bPreview, CPrintPreviewState* pState);

    // Layout.
    virtual void RecalcLayout(BOOL bNotify = TRUE);
    void DelayRecalcLayout(BOOL bNotify = TRUE);
    // Idle work: the delayed layout, the title, and command-UI updates of
    // the bars (and, through WM_FLOATSTATUS, the floating frames' state).
    virtual void OnIdleUpdate();

    // Title: with FWS_ADDTOTITLE the window text is m_strTitle and the
    // active document's title ("Title - Document", or the other way round
    // with FWS_PREFIXTITLE); without it the frame leaves its text alone.
    // A document shown in several frames is named in each with the frame's
    // number after a colon ("Document:2"), so that the Window menu and the
    // captions tell its frames apart.
    virtual void OnUpdateFrameTitle(BOOL bAddToTitle);
    void UpdateFrameTitleForDocument(LPCTSTR lpszDocName);
    // pDoc's title as this frame names it (see OnUpdateFrameTitle).
    CString GetNumberedTitle(const CDocument* pDoc) const;
    void SetTitle(LPCTSTR lpszTitle) { m_strTitle = lpszTitle; }
    CString GetTitle() const { return m_strTitle; }
    // The text of the status bar (the child AFX_IDW_STATUS_BAR), if any:
    // a string or the first line of a string resource (a command's prompt).
    // AFX_IDS_IDLEMESSAGE is the idle prompt, shown when menus close.
    void SetMessageText(LPCTSTR lpszText);
    void SetMessageText(UINT nID);
    // A command's prompt is being shown (a menu item is selected).
    BOOL IsTracking() const { return m_nIDTracking != 0 && m_nIDTracking != AFX_IDS_IDLEMESSAGE; }

    // Closing the main window: it and its floating frames leave the screen
    // before the documents close.
    void HideApplication();

    // Control bars.
    CControlBar* GetControlBar(UINT nID);
    void AddControlBar(CControlBar* pBar);
    void RemoveControlBar(CControlBar* pBar);
    // Shows or hides the bar (bDelay: at the next idle layout); the
    // framework shows and hides bars only through this step. Hiding a bar
    // that holds the focus gives the focus to the active view, or else to
    // the top-level frame.
    virtual void ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL bDelay);
    // Creates dock bars (CreateDockBar) for the CBRS_ALIGN_* sides asked
    // for that have none yet, each with the border bit of the side facing
    // the client area; a dock bar whose window cannot be made throws
    // CResourceException. Floating bars get frames of m_pFloatingFrameClass
    // (CMiniDockFrameWnd by default).
    void EnableDocking(DWORD dwDockStyle);
    // A new dock bar object of m_pDockBarClass (CDockBar by default).
    virtual CDockBar* CreateDockBar();
    // Docks into the dock bar nDockBarID (0: the first side the bar allows).
    // The docking drag docks, re-docks and floats through the three
    // virtual steps, which a toolkit frame replaces.
    void DockControlBar(CControlBar* pBar, UINT nDockBarID = 0, LPCRECT lpRect = NULL);
    virtual void DockControlBar(CControlBar* pBar, CDockBar* pDockBar, LPCRECT lpRect = NULL);
    // Docks again where the bar's placeholder stands, else as DockControlBar.
    virtual void ReDockControlBar(CControlBar* pBar, CDockBar* pDockBar, LPCRECT lpRect = NULL);
    // Floats the bar in a frame whose top left is point (screen).
    virtual void FloatControlBar(CControlBar* pBar, CPoint point, DWORD dwStyle = CBRS_ALIGN_TOP);
    virtual CMiniDockFrameWnd* CreateFloatingFrame(DWORD dwStyle);
    // Sends WM_FLOATSTATUS to the frame's floating frames. They follow the
    // frame: shown and hidden, enabled and disabled with it (a modal dialog
    // disables them too), and back on the screen when it is restored from
    // its icon, however it is restored.
    void NotifyFloatingWindows(DWORD dwFlags);
    // The frame and the MFS_SYNCACTIVE floating frames it owns act as one
    // window: all their captions are active while one of them is the
    // active window hWndActive. The frame's own caption is drawn by its
    // WM_NCACTIVATE handler, which a frame that paints its caption replaces.
    void SyncFloatingActivation(HWND hWndActive);
    BOOL IsFloatingFrameOf(HWND hWnd) const;
    // Raises again, bottom first, the visible windows the frame owns (its
    // floating frames, a dialog), so that they stand above it in their
    // order. Called at idle time, while the focus is in the frame or a
    // window it owns, once the focus has moved or the window in front of
    // all has changed: the display may raise a window over the windows it
    // owns as the focus goes to it, which the window order shows late or
    // not at all; and it raises no window while a shown window stands
    // above it in the order (a topmost splash), so the raise is done again
    // once that window is gone. The topmost of them is raised only where
    // some window is above it in the order (a hidden one will do: the
    // thread's tooltips are).
    void RaiseOwnedWindows();
    // hWnd is the frame or a window it owns, directly or through others.
    BOOL IsOwnerOf(HWND hWnd) const;
    // The CBRS_ALIGN_* side among dwDockStyle's whose dock bar rect
    // (screen) touches, and that dock bar; 0 when none.
    DWORD CanDock(CRect rect, DWORD dwDockStyle, CDockBar** ppDockBar = NULL);

    // The windows F6 takes the focus to, in turn: the panes of the active
    // view's outermost splitter, those of nested splitters among them in
    // their place (a pane that is no view by its shown view, such as a tab
    // window's tab), or the active view alone; then the top-level
    // frame's shown bars, docked or floating, by the first window inside
    // them that takes input (a navigator's tree, a list).
    void GetPanes(CArray<HWND, HWND>& panes);

    // Saved layout (dockstate.h). SetDockState applies a state that fits
    // the frame and refuses (FALSE) one that does not, changing nothing.
    void GetDockState(CDockState& state);
    BOOL SetDockState(const CDockState& state);
    // A toolkit frame keeps its own kind of state.
    virtual void SaveBarState(LPCTSTR lpszProfileName);
    virtual BOOL LoadBarState(LPCTSTR lpszProfileName);

    BOOL PreTranslateMessage(MSG* pMsg) override;
    // Translates a key message by hAccel (NULL: none) into a command to this
    // frame. A key pressed with Alt held that runs a command, and Shift+F10
    // (a context menu), keep the release of Alt or F10 from entering the
    // top-level frame's menu bar: the key was taken before the system saw it.
    BOOL TranslateCommandKey(HACCEL hAccel, MSG* pMsg);
    // Commands go to the active view (then its document and template), to
    // the frame, and from a top-level frame on to the application.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    CPtrList m_listControlBars;
    CRuntimeClass* m_pFloatingFrameClass;
    CRuntimeClass* m_pDockBarClass;
    HMENU m_hMenuDefault;
    HACCEL m_hAccelTable;
    UINT m_nIDHelp;
    CString m_strTitle;
    // The frame's number among the frames of its document (CDocument::
    // UpdateFrameCounts), 0 while it is the document's only frame.
    int m_nWindow = 0;
    CRect m_rectBorder;  // space kept free inside the client area
    enum { idleMenu = 1, idleTitle = 2, idleNotify = 4, idleLayout = 8, idlePrompt = 16 };
    UINT m_nIdleFlags;
    BOOL m_bInRecalcLayout;
    UINT m_nIDTracking;  // the string last shown by WM_SETMESSAGESTRING
    // This frame or one of its MFS_SYNCACTIVE floating frames is the active
    // window: the caption stays active (kept by SyncFloatingActivation).
    BOOL m_bStayActive = FALSE;
    HWND m_hFocusSeen = NULL;  // the focus at the last idle update
    HWND m_hFocusKept = NULL;  // the focus inside the frame when it lost the activation
    HWND m_hFrontSeen = NULL;  // the first shown window of the z-order then
    BOOL m_bMenuKeyTaken = FALSE;  // the pressed Alt or F10 served a command or a context menu
    BOOL m_bMinimized = FALSE;     // minimised at the last WM_SIZE

protected:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void PostNcDestroy() override { delete this; }
    CDockBar* FindDockBar(CControlBar* pBar, UINT nDockBarID);
    // The first line of a string resource, or "" when there is none.
    static CString FirstLineOf(UINT nID);
    // A command's tip: what follows the first "\n" of its string, or "".
    static CString TipTextOf(UINT nID);
    // The view part of WM_ACTIVATE: the active view hears that its frame
    // was activated or deactivated (OnActivateFrame).
    virtual void ActivateView(UINT nState, CWnd* pWndOther, BOOL bMinimized);
    // The focus part of WM_ACTIVATE, as every program keeps it over a message
    // box or another program: losing the activation, the frame keeps the
    // window inside it that has the focus; activated again, it gives the
    // focus back to that window while it can take it (FocusCanReturnTo),
    // else takes it itself (the default), which hands it to its active view.
    void ActivateFocus(UINT nState, BOOL bMinimized);
    // hWnd is inside the frame, shown, enabled, and in no MDI child but the
    // active one.
    BOOL FocusCanReturnTo(HWND hWnd) const;
    // WM_CREATE with the context the frame was created with.
    int OnCreateHelper(LPCREATESTRUCT lpcs, CCreateContext* pContext);
    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg void OnDestroy();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    // The close rule: the active document's CanCloseFrame; the main
    // window asks every document (SaveAllModified) and closes them all;
    // the last frame of an auto-delete document closes the document.
    afx_msg void OnClose();
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    afx_msg void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
    afx_msg void OnMenuSelect(UINT nItemID, UINT nFlags, HMENU hSysMenu);
    // A menu or modal dialog's loop is idle: the frames' idle work runs.
    afx_msg void OnEnterIdle(UINT nWhy, CWnd* pWho);
    afx_msg void OnEnable(BOOL bEnable);
    afx_msg void OnWindowPosChanged(WINDOWPOS* lpwndpos);
    afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
    afx_msg LRESULT OnSetMessageString(WPARAM wParam, LPARAM lParam);
    // A tip asks for a tool's text (TTN_NEEDTEXT): the tool's id, or the
    // control id of a tool that is a window, names the string.
    afx_msg BOOL OnToolTipText(UINT, NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM, LPARAM);
    // WM_COMMANDHELP: the help context lParam, else the prompt being shown
    // (HID_BASE_COMMAND + id), else the frame (HID_BASE_RESOURCE + m_nIDHelp),
    // goes to the application's WinHelp.
    afx_msg LRESULT OnCommandHelp(WPARAM, LPARAM lParam);
    // ID_HELP: WM_COMMANDHELP to the focus window and its parents up to
    // this frame, until one takes it.
    afx_msg void OnHelp();
    // ID_NEXT_PANE and ID_PREV_PANE give the focus to the next (previous)
    // pane of GetPanes, after the one that holds it; enabled while there is one.
    afx_msg BOOL OnNextPane(UINT nID);
    afx_msg void OnUpdateNextPane(CCmdUI* pCmdUI);
    // ID_VIEW_TOOLBAR and ID_VIEW_STATUS_BAR show and hide the bar of that
    // id, checked while it is visible (disabled when the frame has none).
    afx_msg BOOL OnBarCheck(UINT nID);
    afx_msg void OnUpdateControlBarMenu(CCmdUI* pCmdUI);
    // ID_INDICATOR_CAPS, _NUM and _SCRL are enabled while their key is locked.
    afx_msg void OnUpdateKeyIndicator(CCmdUI* pCmdUI);
    // Windows ends: the main window asks every document to save (and may
    // refuse), then closes them all.
    afx_msg LRESULT OnQueryEndSession(WPARAM, LPARAM);
    afx_msg LRESULT OnEndSession(WPARAM wParam, LPARAM);

    CView* m_pViewActive;
    DECLARE_MESSAGE_MAP()
};

// A small-caption tool window (MFS_* styles choose its border).
class CMiniFrameWnd : public CFrameWnd
{
    DECLARE_DYNCREATE(CMiniFrameWnd)
public:
    BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                const RECT& rect, CWnd* pParentWnd = NULL, UINT nID = 0);
    BOOL CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName,
                  DWORD dwStyle, const RECT& rect, CWnd* pParentWnd = NULL, UINT nID = 0);
    // The caption is active together with the owner frame's.
    BOOL IsSyncActive() const { return (m_dwFrameStyle & MFS_SYNCACTIVE) != 0; }
    // Grows lpRect from a client rectangle to the window rectangle of a
    // mini frame (a tool-window popup) with the window styles given.
    static void CalcBorders(LPRECT lpRect, DWORD dwStyle = WS_THICKFRAME | WS_CAPTION, DWORD dwExStyle = 0);

protected:
    // The frame styles kept apart from the window style. MFS_THICKFRAME and
    // MFS_4THICKFRAME size the window by its border (4: by the edges only),
    // MFS_MOVEFRAME moves it by its border.
    DWORD m_dwFrameStyle = 0;
    afx_msg LRESULT OnNcHitTest(CPoint point);
    afx_msg void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
    afx_msg void OnGetMinMaxInfo(MINMAXINFO* lpMMI);
    DECLARE_MESSAGE_MAP()
};

// The frame a floated bar lives in: one dock bar filling it, the window
// sized to its bars. Closing it hides its bars instead of destroying them.
// Its caption drags its bar (one bar only) and a double click docks it;
// its sizing borders resize the bar. A press on it, a drag included, raises
// it and leaves the activation and the focus where they were.
class CMiniDockFrameWnd : public CMiniFrameWnd
{
    DECLARE_DYNCREATE(CMiniDockFrameWnd)
public:
    CMiniDockFrameWnd();
    virtual BOOL Create(CWnd* pParent, DWORD dwBarStyle);
    void RecalcLayout(BOOL bNotify = TRUE) override;
    // The dock bar that holds the frame's bars: its child AFX_IDW_DOCKBAR_FLOAT
    // (m_wndDockBar, or the dock bar a derived frame's Create made), or NULL.
    CDockBar* GetFloatingDockBar() const;

    CDockBar m_wndDockBar;  // made by Create unless DockBarToCreate gives another

protected:
    // The dock bar Create makes (m_wndDockBar; a derived frame's own).
    virtual CDockBar* DockBarToCreate() { return &m_wndDockBar; }
    // Puts the frame on top of the windows without activating it.
    void RaiseToTop();
    // Shows the frame right above its owner, once the owner is shown, with
    // its caption active when the owner's is.
    void ShowAboveOwner();
    // For a second after it shows, and after its owner is enabled again as
    // a modal box ends, a timer puts the frame back above its owner where
    // the display raised the owner over it late (a map event of the owner's
    // that came in after the frame showed, under load; the owner's taking
    // the activation back from the box).
    void KeepAboveOwnerAWhile();
    static void CALLBACK KeepAboveOwner(HWND hWnd, UINT, UINT_PTR nIDEvent, DWORD);
    UINT m_nAboveChecks = 0;
    // A click leaves the activation and the focus where they were, as on a
    // docked bar: the commands of its bars go to the window that has the
    // focus, which keeps the keyboard. A control of a bar that takes the
    // focus itself on a click (a list, a tree) activates the frame then.
    afx_msg int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message);
    afx_msg void OnClose();
    afx_msg LRESULT OnFloatStatus(WPARAM wParam, LPARAM);
    afx_msg LRESULT OnShowAboveOwner(WPARAM, LPARAM);
    afx_msg LRESULT OnNcLButtonDown(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnNcLButtonDblClk(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};

// Runs the idle work of every frame of the calling thread (from OnIdle).
void AfxIdleUpdateFrames();
// Makes a window of pContext's view class as pParent's child nID (a frame's
// view or a splitter's pane); NULL when it cannot be made.
CWnd* AfxCreatePane(CWnd* pParent, CCreateContext* pContext, UINT nID);
