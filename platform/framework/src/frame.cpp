/*
 * Implements frame windows and floating mini frames. A frame creates its view from a create
 * context and keeps the active view. It routes commands view first, then its own map, then the
 * application, and keeps the title and status bar prompt current. It registers control bars in
 * m_listControlBars and docks them on four dock bars or floats them in mini frames. Layout, title
 * and prompt work is deferred through m_nIdleFlags, which DelayRecalcLayout and creation set and
 * OnIdleUpdate consumes; AfxIdleUpdateFrames calls OnIdleUpdate during idle time. Floating frames
 * follow their owner's showing, enabling and activation through WM_FLOATSTATUS from
 * NotifyFloatingWindows.
 */
#include <framework/framework.h>

#include <windowsx.h>

#include <vector>

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)
IMPLEMENT_DYNCREATE(CMiniFrameWnd, CFrameWnd)
IMPLEMENT_DYNCREATE(CMiniDockFrameWnd, CMiniFrameWnd)

const CRect CFrameWnd::rectDefault(CW_USEDEFAULT, CW_USEDEFAULT, 0, 0);

namespace
{
// A floating frame's checks that it stayed above its owner: 20, 50 ms apart.
const UINT_PTR kKeepAboveTimer = 0xF10A;
// Together these give KeepAboveOwnerAWhile a window of about one second (20 × 50 ms), which
// restarts with each call.
const UINT kAboveChecks = 20;
const UINT kAboveCheckMs = 50;

// The first shown window of the z-order, any program's, or NULL.
HWND FirstShownWindow()
{
    // GetTopWindow(NULL) starts at the top of the whole desktop z-order, and hidden windows are
    // stepped over downwards. OnIdleUpdate compares the result between idle calls to notice that
    // another window came to the front.
    HWND hWnd = ::GetTopWindow(NULL);
    while (hWnd != NULL && !::IsWindowVisible(hWnd))
        hWnd = ::GetWindow(hWnd, GW_HWNDNEXT);
    return hWnd;
}

// The sides of EnableDocking, in the order their dock bars are made (and so
// laid out: top and bottom take the full width first), with the border a
// dock bar of that side has towards the client area.
const struct
{
    DWORD dwAlign;
    UINT nID;
    // Ored into the dock bar's style by EnableDocking, so a top dock bar draws its bottom border
    // towards the client area.
    DWORD dwBorder;
} kDockSides[] = {
    { CBRS_ALIGN_TOP, AFX_IDW_DOCKBAR_TOP, CBRS_BORDER_BOTTOM },
    { CBRS_ALIGN_BOTTOM, AFX_IDW_DOCKBAR_BOTTOM, CBRS_BORDER_TOP },
    { CBRS_ALIGN_LEFT, AFX_IDW_DOCKBAR_LEFT, CBRS_BORDER_RIGHT },
    { CBRS_ALIGN_RIGHT, AFX_IDW_DOCKBAR_RIGHT, CBRS_BORDER_LEFT },
};

// The child or grandchild with the id, or NULL.
HWND FindDescendant(HWND hWnd, UINT nID)
{
    // Depth-first over the whole subtree: a match deep under an earlier sibling is returned before
    // a direct child further along.
    for (HWND hChild = ::GetTopWindow(hWnd); hChild != NULL; hChild = ::GetWindow(hChild, GW_HWNDNEXT))
    {
        if ((UINT)::GetDlgCtrlID(hChild) == nID)
            return hChild;
        if (HWND hFound = FindDescendant(hChild, nID))
            return hFound;
    }
    return NULL;
}

// EnumThreadWindows callback: lParam carries the vector to fill, and TRUE keeps the enumeration
// going.
BOOL CALLBACK CollectWindow(HWND hWnd, LPARAM lParam)
{
    ((std::vector<HWND>*)lParam)->push_back(hWnd);
    return TRUE;
}
}  // namespace

// EnumThreadWindows lists the calling thread's top-level windows, so only frames that are
// top-level are updated from here.
void AfxIdleUpdateFrames()
{
    // Frames may come and go while others update: collect the handles first.
    std::vector<HWND> windows;
    ::EnumThreadWindows(::GetCurrentThreadId(), CollectWindow, (LPARAM)&windows);
    for (HWND hWnd : windows)
    {
        // An earlier frame's update may have destroyed this handle. Windows with no permanent CWnd
        // object are not framework frames and are skipped.
        CWnd* pWnd = ::IsWindow(hWnd) ? CWnd::FromHandlePermanent(hWnd) : NULL;
        if (pWnd != NULL && pWnd->IsKindOf(RUNTIME_CLASS(CFrameWnd)))
            ((CFrameWnd*)pWnd)->OnIdleUpdate();
    }
}

// ---------------------------------------------------------------- CFrameWnd

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_SIZE()
    ON_WM_CLOSE()
    ON_WM_SETFOCUS()
    ON_WM_ACTIVATE()
    ON_WM_MENUSELECT()
    ON_WM_ENTERIDLE()
    ON_WM_ENABLE()
    ON_WM_WINDOWPOSCHANGED()
    ON_WM_SYSCOMMAND()
    ON_MESSAGE(WM_SETMESSAGESTRING, OnSetMessageString)
    ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTA, 0, 0xFFFFFFFF, OnToolTipText)
    ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTW, 0, 0xFFFFFFFF, OnToolTipText)
    ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
    ON_MESSAGE(WM_COMMANDHELP, OnCommandHelp)
    ON_MESSAGE(WM_QUERYENDSESSION, OnQueryEndSession)
    ON_MESSAGE(WM_ENDSESSION, OnEndSession)
    ON_COMMAND(ID_HELP, OnHelp)
    ON_COMMAND_EX(ID_NEXT_PANE, OnNextPane)
    ON_COMMAND_EX(ID_PREV_PANE, OnNextPane)
    ON_UPDATE_COMMAND_UI(ID_NEXT_PANE, OnUpdateNextPane)
    ON_UPDATE_COMMAND_UI(ID_PREV_PANE, OnUpdateNextPane)
    ON_COMMAND_EX(ID_VIEW_TOOLBAR, OnBarCheck)
    ON_COMMAND_EX(ID_VIEW_STATUS_BAR, OnBarCheck)
    ON_UPDATE_COMMAND_UI(ID_VIEW_TOOLBAR, OnUpdateControlBarMenu)
    ON_UPDATE_COMMAND_UI(ID_VIEW_STATUS_BAR, OnUpdateControlBarMenu)
    ON_UPDATE_COMMAND_UI(ID_INDICATOR_CAPS, OnUpdateKeyIndicator)
    ON_UPDATE_COMMAND_UI(ID_INDICATOR_NUM, OnUpdateKeyIndicator)
    ON_UPDATE_COMMAND_UI(ID_INDICATOR_SCRL, OnUpdateKeyIndicator)
END_MESSAGE_MAP()

CFrameWnd::CFrameWnd()
    : m_pFloatingFrameClass(RUNTIME_CLASS(CMiniDockFrameWnd)), m_pDockBarClass(NULL), m_hMenuDefault(NULL),
      m_hAccelTable(NULL), m_nIDHelp(0), m_rectBorder(0, 0, 0, 0), m_nIdleFlags(0),
      m_bInRecalcLayout(FALSE), m_nIDTracking(0), m_pViewActive(NULL)
{
}

// The accelerator table comes from LoadFrame's LoadAccelerators and belongs to the frame.
CFrameWnd::~CFrameWnd()
{
    if (m_hAccelTable != NULL)
        ::DestroyAcceleratorTable(m_hAccelTable);
}

// Example: a string resource "Editor\nEdit" gives "Editor"; text without a newline is returned
// whole. An ID of 0 or a missing string gives an empty string.
CString CFrameWnd::FirstLineOf(UINT nID)
{
    CString text;
    if (nID == 0 || !text.LoadString(nID))
        return CString();
    int nEnd = text.Find('\n');
    return nEnd < 0 ? text : text.Left(nEnd);
}

// The counterpart of FirstLineOf: "Open a file\nOpen" gives "Open". Text with no newline has no
// tip and gives an empty string.
CString CFrameWnd::TipTextOf(UINT nID)
{
    CString text;
    if (nID == 0 || !text.LoadString(nID))
        return CString();
    int nStart = text.Find('\n');
    return nStart < 0 ? CString() : text.Mid(nStart + 1);
}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT& cs)
{
    // A caller's own class name is kept; only a missing one gets the default class with double
    // clicks and the arrow cursor.
    if (cs.lpszClass == NULL)
        cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(NULL, IDC_ARROW),
                                           (HBRUSH)(COLOR_APPWORKSPACE + 1));
    // Forced on every frame so that its painting leaves the areas of its views and bars alone.
    cs.style |= WS_CLIPCHILDREN;
    return CWnd::PreCreateWindow(cs);
}

BOOL CFrameWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                       CWnd* pParentWnd, LPCTSTR lpszMenuName, DWORD dwExStyle, CCreateContext* pContext)
{
    HMENU hMenu = NULL;
    // A named menu that fails to load fails the whole creation before any window exists.
    if (lpszMenuName != NULL && (hMenu = ::LoadMenu(AfxGetResourceHandle(), lpszMenuName)) == NULL)
        return FALSE;
    // Stored before CreateEx, because creation already queues a title update that builds on
    // m_strTitle.
    m_strTitle = lpszWindowName;
    // The rectDefault sentinel turns all four position and size arguments into CW_USEDEFAULT.
    BOOL bDefault = ::EqualRect(&rect, &rectDefault);
    if (!CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle,
                  bDefault ? CW_USEDEFAULT : rect.left, bDefault ? CW_USEDEFAULT : rect.top,
                  bDefault ? CW_USEDEFAULT : rect.right - rect.left,
                  bDefault ? CW_USEDEFAULT : rect.bottom - rect.top,
                  pParentWnd->GetSafeHwnd(), hMenu, pContext))
    {
        // The menu is not yet owned by any window, so a failed creation must destroy it here.
        if (hMenu != NULL)
            ::DestroyMenu(hMenu);
        return FALSE;
    }
    return TRUE;
}

// One resource ID supplies the frame's title string, icon, menu, accelerators and help context
// (m_nIDHelp, used by OnCommandHelp).
BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext)
{
    m_nIDHelp = nIDResource;
    CString title = FirstLineOf(nIDResource);
    HINSTANCE hInst = AfxGetResourceHandle();
    HICON hIcon = ::LoadIcon(hInst, MAKEINTRESOURCE(nIDResource));
    LPCTSTR lpszClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(NULL, IDC_ARROW),
                                            (HBRUSH)(COLOR_APPWORKSPACE + 1), hIcon);
    HMENU hMenu = LoadFrameMenu(nIDResource);
    m_strTitle = title;
    if (!CreateEx(0, lpszClass, title, dwDefaultStyle, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                  CW_USEDEFAULT, pParentWnd->GetSafeHwnd(), hMenu, pContext))
    {
        if (hMenu != NULL)
            ::DestroyMenu(hMenu);
        return FALSE;
    }
    // Recorded only after success: OnUpdateFrameMenu falls back to this menu, and OnDestroy puts
    // it back before the window goes.
    m_hMenuDefault = hMenu;
    // An accelerator table already set is kept; the resource's table is loaded only when there is
    // none.
    if (m_hAccelTable == NULL)
        m_hAccelTable = ::LoadAccelerators(hInst, MAKEINTRESOURCE(nIDResource));
    // Only a frame made without a context sends WM_INITIALUPDATE to its descendants here;
    // InitialUpdateFrame also sends it.
    if (pContext == NULL)
        SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE);
    return TRUE;
}

HMENU CFrameWnd::LoadFrameMenu(UINT nIDResource)
{
    // A missing menu resource leaves the frame without a menu.
    HINSTANCE hInst = AfxGetResourceHandle();
    return ::FindResource(hInst, MAKEINTRESOURCE(nIDResource), RT_MENU) != NULL
               ? ::LoadMenu(hInst, MAKEINTRESOURCE(nIDResource)) : NULL;
}

int CFrameWnd::OnCreate(LPCREATESTRUCT lpcs)
{
    // lpCreateParams carries the CCreateContext that Create or LoadFrame passed to CreateEx,
    // possibly NULL.
    return OnCreateHelper(lpcs, (CCreateContext*)lpcs->lpCreateParams);
}

// Order matters: the base window first, then the client views, then the deferred title and prompt
// flags and a first layout. Returning -1 makes the window's creation fail.
int CFrameWnd::OnCreateHelper(LPCREATESTRUCT lpcs, CCreateContext* pContext)
{
    if (CWnd::OnCreate(lpcs) == -1)
        return -1;
    if (!OnCreateClient(lpcs, pContext))
        return -1;
    m_nIdleFlags |= idleTitle | idlePrompt;
    RecalcLayout();
    return 0;
}

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext)
{
    // No context, or a context without a view class, gives a frame with no view, and that still
    // counts as success.
    if (pContext == NULL || pContext->m_pNewViewClass == NULL)
        return TRUE;
    return CreateView(pContext, AFX_IDW_PANE_FIRST) != NULL;
}

CWnd* AfxCreatePane(CWnd* pParent, CCreateContext* pContext, UINT nID)
{
    // The view class is created by its runtime class. An object that is not a CWnd is deleted
    // again and NULL is returned.
    CObject* pObject = pContext->m_pNewViewClass->CreateObject();
    CWnd* pView = DYNAMIC_DOWNCAST(CWnd, pObject);
    if (pView == NULL)
    {
        delete pObject;
        return NULL;
    }
    if (!pView->Create(NULL, NULL, AFX_WS_DEFAULT_VIEW, CRect(0, 0, 0, 0), pParent, nID, pContext))
        return NULL;  // a view deletes itself when its window fails
    return pView;
}

CWnd* CFrameWnd::CreateView(CCreateContext* pContext, UINT nID)
{
    return AfxCreatePane(this, pContext, nID);
}

void CFrameWnd::InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible)
{
    (void)pDoc;
    // An explicit active view is kept; otherwise the deepest first pane is chosen.
    if (m_pViewActive == NULL)
    {
        // The first pane; a pane that holds panes of its own (a splitter)
        // gives its first one.
        HWND hPane = ::GetDlgItem(m_hWnd, AFX_IDW_PANE_FIRST);
        // Descends while a pane has its own AFX_IDW_PANE_FIRST child. For a splitter inside a
        // splitter this ends at the innermost first pane.
        while (hPane != NULL && ::GetDlgItem(hPane, AFX_IDW_PANE_FIRST) != NULL)
            hPane = ::GetDlgItem(hPane, AFX_IDW_PANE_FIRST);
        CView* pView = DYNAMIC_DOWNCAST(CView, CWnd::FromHandlePermanent(hPane));
        // FALSE records the view without activation calls; the visible case below sends the single
        // OnActivateView itself.
        if (pView != NULL)
            SetActiveView(pView, FALSE);
    }
    // Descendants get their first update before the title is built and before the frame is shown.
    SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE);
    OnUpdateFrameTitle(TRUE);
    if (bMakeVisible)
    {
        // The view is told it was activated, with itself as both the new and the old view, after
        // the frame is shown.
        ActivateFrame();
        if (m_pViewActive != NULL)
            m_pViewActive->OnActivateView(TRUE, m_pViewActive, m_pViewActive);
    }
}

// Setting the same view again does nothing. With bNotify, the old view hears of its deactivation
// before the new view hears of its activation, and each call names both views.
void CFrameWnd::SetActiveView(CView* pView, BOOL bNotify)
{
    CView* pOld = m_pViewActive;
    if (pView == pOld)
        return;
    m_pViewActive = pView;
    if (!bNotify)
        return;
    if (pOld != NULL)
        pOld->OnActivateView(FALSE, pView, pOld);
    if (pView != NULL)
        pView->OnActivateView(TRUE, pView, pOld);
}

namespace
{
// The view a pane shows: the pane itself, or its first shown descendant view.
HWND ShownViewOf(HWND hPane)
{
    // A pane that is itself a view is its own answer; otherwise its visible children are searched
    // depth-first, skipping hidden ones and their subtrees.
    if (DYNAMIC_DOWNCAST(CView, CWnd::FromHandlePermanent(hPane)) != NULL)
        return hPane;
    for (HWND hChild = ::GetWindow(hPane, GW_CHILD); hChild != NULL; hChild = ::GetWindow(hChild, GW_HWNDNEXT))
    {
        if (!::IsWindowVisible(hChild))
            continue;
        if (HWND hView = ShownViewOf(hChild))
            return hView;
    }
    return NULL;
}

// The views of a splitter's panes, row by row: a pane that is itself a
// splitter gives its own in turn, so that a window of nested splitters
// offers every pane it shows.
void AddSplitterViews(CSplitterWnd* pSplitter, CArray<HWND, HWND>& panes)
{
    // Example: a 2 × 2 splitter whose cell (0,1) holds a 1 × 2 splitter gives (0,0), inner (0,0),
    // inner (0,1), (1,0), (1,1).
    for (int row = 0; row < pSplitter->GetRowCount(); ++row)
    {
        for (int col = 0; col < pSplitter->GetColumnCount(); ++col)
        {
            CWnd* pPane = pSplitter->GetPane(row, col);
            if (pPane == NULL)
                continue;
            if (CSplitterWnd* pInner = DYNAMIC_DOWNCAST(CSplitterWnd, pPane))
                AddSplitterViews(pInner, panes);
            else if (HWND hView = ShownViewOf(pPane->m_hWnd))
                panes.Add(hView);
        }
    }
}

// The first shown, enabled child of a bar, or NULL.
HWND InputWindowOf(CControlBar* pBar)
{
    // Walks the bar's direct children in z-order; a bar whose children are all hidden or disabled
    // offers no input window.
    for (HWND hChild = ::GetWindow(pBar->m_hWnd, GW_CHILD); hChild != NULL; hChild = ::GetWindow(hChild, GW_HWNDNEXT))
    {
        if (::IsWindowVisible(hChild) && ::IsWindowEnabled(hChild))
            return hChild;
    }
    return NULL;
}
}  // namespace

// The list is the one that pane cycling walks. First come the active view's panes, taken from the
// top-level frame's active frame so that child frames share the list. Then comes the first input
// window of each visible, non-dock control bar, in registration order.
void CFrameWnd::GetPanes(CArray<HWND, HWND>& panes)
{
    panes.RemoveAll();
    CFrameWnd* pTop = DYNAMIC_DOWNCAST(CFrameWnd, GetTopLevelParent());
    if (pTop == NULL)
        pTop = this;
    CFrameWnd* pFrame = pTop->GetActiveFrame();
    CView* pView = pFrame != NULL ? pFrame->GetActiveView() : NULL;
    if (pView != NULL)
    {
        // The outermost splitter that holds the view.
        CSplitterWnd* pSplitter = NULL;
        // The loop keeps overwriting pSplitter on the way up to the frame, so it ends with the
        // outermost splitter.
        for (CWnd* pWnd = pView->GetParent(); pWnd != NULL && pWnd != pFrame; pWnd = pWnd->GetParent())
        {
            if (CSplitterWnd* pOuter = DYNAMIC_DOWNCAST(CSplitterWnd, pWnd))
                pSplitter = pOuter;
        }
        if (pSplitter == NULL)
            panes.Add(pView->m_hWnd);
        else
            AddSplitterViews(pSplitter, panes);
    }
    for (POSITION pos = pTop->m_listControlBars.GetHeadPosition(); pos != NULL;)
    {
        CControlBar* pBar = (CControlBar*)pTop->m_listControlBars.GetNext(pos);
        if (pBar->IsKindOf(RUNTIME_CLASS(CDockBar)) || !pBar->IsWindowVisible())
            continue;
        if (HWND hInput = InputWindowOf(pBar))
            panes.Add(hInput);
    }
}

// Serves both next and previous pane. Example: with 3 panes and the focus in pane 0, next goes to
// 1 and previous to (0 + 3 - 1) % 3 = 2. With the focus in no pane (nAt is -1), next goes to 0 and
// previous to 2. An empty list does nothing but still reports the command handled.
BOOL CFrameWnd::OnNextPane(UINT nID)
{
    CArray<HWND, HWND> panes;
    GetPanes(panes);
    int nCount = (int)panes.GetSize();
    if (nCount == 0)
        return TRUE;
    HWND hFocus = ::GetFocus();
    int nAt = -1;
    for (int i = 0; i < nCount && nAt < 0; ++i)
    {
        // The focus may sit in a child of a pane, such as an edit inside a bar, so containment
        // counts as well as equality.
        if (panes[i] == hFocus || ::IsChild(panes[i], hFocus))
            nAt = i;
    }
    int nNext;
    if (nID == ID_PREV_PANE)
        nNext = nAt < 0 ? nCount - 1 : (nAt + nCount - 1) % nCount;
    else
        nNext = (nAt + 1) % nCount;
    HWND hNext = panes[nNext];
    // A view becomes its frame's active view, which gives it the focus.
    CView* pView = DYNAMIC_DOWNCAST(CView, CWnd::FromHandlePermanent(hNext));
    CFrameWnd* pFrame = pView != NULL ? pView->GetParentFrame() : NULL;
    if (pFrame != NULL)
        pFrame->SetActiveView(pView);
    // Activating the view may already have moved the focus into it; SetFocus runs only when the
    // focus is still elsewhere.
    if (::GetFocus() != hNext && !::IsChild(hNext, ::GetFocus()))
        ::SetFocus(hNext);
    return TRUE;
}

void CFrameWnd::OnUpdateNextPane(CCmdUI* pCmdUI)
{
    CArray<HWND, HWND> panes;
    GetPanes(panes);
    // Same list as OnNextPane, so the command is enabled exactly when cycling has somewhere to go.
    pCmdUI->Enable(panes.GetSize() > 0);
}

CDocument* CFrameWnd::GetActiveDocument()
{
    return m_pViewActive != NULL ? m_pViewActive->GetDocument() : NULL;
}

void CFrameWnd::OnUpdateFrameMenu(HMENU hMenuAlt)
{
    // NULL means the frame's own menu; SetMenu is called only when the shown menu differs.
    if (hMenuAlt == NULL)
        hMenuAlt = m_hMenuDefault;
    if (::GetMenu(m_hWnd) != hMenuAlt)
        ::SetMenu(m_hWnd, hMenuAlt);
}

// Entering preview saves the current menu in pState and removes the menu bar; leaving restores it
// from that same state. Preview must therefore have been entered with the same pState.
void CFrameWnd::OnSetPreviewMode(BOOL bPreview, CPrintPreviewState* pState)
{
    if (bPreview)
    {
        pState->hMenu = ::GetMenu(m_hWnd);
        ::SetMenu(m_hWnd, NULL);
    }
    else
    {
        ::SetMenu(m_hWnd, pState->hMenu);
    }
    RecalcLayout();
}

void CFrameWnd::ActivateFrame(int nCmdShow)
{
    // -1 picks the command: a hidden frame gets SW_SHOWNORMAL, a visible minimized one SW_RESTORE,
    // and any other SW_SHOW.
    if (nCmdShow == -1)
        nCmdShow = IsWindowVisible() ? (IsIconic() ? SW_RESTORE : SW_SHOW) : SW_SHOWNORMAL;
    ShowWindow(nCmdShow);
    BringWindowToTop();
}

void CFrameWnd::OnDestroy()
{
    // The application stops pointing at a window that is going away.
    if (AfxGetApp() != NULL && AfxGetApp()->m_pMainWnd == this)
        AfxGetApp()->m_pMainWnd = NULL;
    // A menu shown for a document belongs to its template: put the
    // frame's own back so that the window takes only that one with it.
    if (m_hMenuDefault != NULL && ::GetMenu(m_hWnd) != m_hMenuDefault && !(GetStyle() & WS_CHILD))
        ::SetMenu(m_hWnd, m_hMenuDefault);
    CWnd::OnDestroy();
}

// Any document of the frame may veto first. The main window then saves and closes every document,
// destroys itself and ends the message loop. Another frame whose auto-deleting document it shows
// last closes that document instead of itself. Any remaining frame tells the document it is
// leaving and is then destroyed.
void CFrameWnd::OnClose()
{
    CDocument* pDoc = GetActiveDocument();
    if (pDoc != NULL && !pDoc->CanCloseFrame(this))
        return;
    CWinApp* pApp = AfxGetApp();
    if (pApp != NULL && pApp->m_pMainWnd == this)
    {
        // A frame that shows a document has asked it already.
        if (pDoc == NULL && !pApp->SaveAllModified())
            return;
        HideApplication();
        pApp->CloseAllDocuments(FALSE);
        // Closing the documents may have destroyed this frame with them.
        if (::IsWindow(m_hWnd))
            DestroyWindow();
        ::PostQuitMessage(0);
        return;
    }
    if (pDoc != NULL && pDoc->m_bAutoDelete)
    {
        // The document's last frame closes the document (and so the frame).
        BOOL bOtherFrame = FALSE;
        // Stops at the first view whose frame is another one; with all views in this frame,
        // bOtherFrame stays FALSE.
        for (POSITION pos = pDoc->GetFirstViewPosition(); pos != NULL && !bOtherFrame;)
            bOtherFrame = pDoc->GetNextView(pos)->GetParentFrame() != this;
        if (!bOtherFrame)
        {
            pDoc->OnCloseDocument();
            return;
        }
        pDoc->PreCloseFrame(this);
    }
    DestroyWindow();
}

void CFrameWnd::OnSetFocus(CWnd* pOldWnd)
{
    (void)pOldWnd;
    // The frame never keeps the focus itself while it has an active view.
    if (m_pViewActive != NULL)
        m_pViewActive->SetFocus();
    else
        Default();
}

// The steps run in this order: the focus is kept or restored, the active view is told, and for a
// top-level frame the floating frames' captions follow. The window passed on is the one becoming
// active: this frame, or the other window on deactivation.
void CFrameWnd::OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized)
{
    ActivateFocus(nState, bMinimized);
    ActivateView(nState, pWndOther, bMinimized);
    if (!(GetStyle() & WS_CHILD))
        SyncFloatingActivation(nState != WA_INACTIVE ? m_hWnd : pWndOther->GetSafeHwnd());
}

void CFrameWnd::ActivateFocus(UINT nState, BOOL bMinimized)
{
    // On deactivation the focused child is remembered; the focus is stored only if it lies inside
    // this frame.
    if (nState == WA_INACTIVE)
    {
        HWND hFocus = ::GetFocus();
        m_hFocusKept = hFocus != NULL && ::IsChild(m_hWnd, hFocus) ? hFocus : NULL;
        Default();
        return;
    }
    // The kept handle is used once and cleared, so a later activation never restores a stale one.
    // A minimized frame, or a child that can no longer take the focus, falls back to default
    // handling.
    HWND hKept = m_hFocusKept;
    m_hFocusKept = NULL;
    if (!bMinimized && FocusCanReturnTo(hKept))
        ::SetFocus(hKept);
    else
        Default();
}

BOOL CFrameWnd::FocusCanReturnTo(HWND hWnd) const
{
    if (hWnd == NULL || !::IsChild(m_hWnd, hWnd) || !::IsWindowVisible(hWnd))
        return FALSE;
    // Every window from the child up to the frame must be enabled, and any MDI child on the way
    // must be its client's active child.
    for (HWND hUp = hWnd; hUp != m_hWnd; hUp = ::GetParent(hUp))
    {
        if (!::IsWindowEnabled(hUp))
            return FALSE;
        // Another child than the active one has gone behind it meanwhile.
        if ((::GetWindowLongPtr(hUp, GWL_EXSTYLE) & WS_EX_MDICHILD) &&
            (HWND)::SendMessage(::GetParent(hUp), WM_MDIGETACTIVE, 0, 0) != hUp)
            return FALSE;
    }
    return TRUE;
}

void CFrameWnd::ActivateView(UINT nState, CWnd* pWndOther, BOOL bMinimized)
{
    (void)pWndOther;
    (void)bMinimized;
    // The view of the active frame hears of this frame's activation change, so a child frame's
    // view reacts to its parent frame's activation.
    if (CView* pView = GetActiveFrame()->GetActiveView())
        pView->OnActivateFrame(nState, this);
}

void CFrameWnd::HideApplication()
{
    ShowWindow(SW_HIDE);  // the floating frames follow (OnWindowPosChanged)
}

// Only synchronised mini frames directly owned by this frame count, and their activation keeps
// this frame's caption active.
BOOL CFrameWnd::IsFloatingFrameOf(HWND hWnd) const
{
    CMiniFrameWnd* pMini = DYNAMIC_DOWNCAST(CMiniFrameWnd, CWnd::FromHandlePermanent(hWnd));
    return pMini != NULL && pMini->IsSyncActive() && ::GetWindow(hWnd, GW_OWNER) == m_hWnd;
}

// Example: clicking one of this frame's floating frames makes hWndActive that frame. bFloating is
// then TRUE, this frame's caption is kept active by WM_NCACTIVATE TRUE, and the floaters get
// FS_ACTIVATE. Switching to another program sends WM_NCACTIVATE FALSE and FS_DEACTIVATE.
// m_bStayActive records whether the activation stayed within the group.
void CFrameWnd::SyncFloatingActivation(HWND hWndActive)
{
    BOOL bFloating = IsFloatingFrameOf(hWndActive);
    m_bStayActive = hWndActive == m_hWnd || bFloating;
    // The system draws this frame's own activation; its floating frame's
    // keeps the caption active as well, drawn by this frame's handler.
    if (hWndActive != m_hWnd)
        SendMessage(WM_NCACTIVATE, bFloating, 0);
    NotifyFloatingWindows(hWndActive == m_hWnd || bFloating ? FS_ACTIVATE : FS_DEACTIVATE);
}

BOOL CFrameWnd::IsOwnerOf(HWND hWnd) const
{
    // Follows the owner chain upwards, so windows owned indirectly count, and the frame itself
    // also returns TRUE.
    while (hWnd != NULL && hWnd != m_hWnd)
        hWnd = ::GetWindow(hWnd, GW_OWNER);
    return hWnd != NULL;
}

void CFrameWnd::RaiseOwnedWindows()
{
    std::vector<HWND> owned;  // bottom first
    // Walks the z-order from the bottom up, so the list holds the owned windows bottom first.
    for (HWND hWnd = ::GetWindow(m_hWnd, GW_HWNDLAST); hWnd != NULL; hWnd = ::GetWindow(hWnd, GW_HWNDPREV))
    {
        if (hWnd != m_hWnd && ::IsWindowVisible(hWnd) && !(::GetWindowLong(hWnd, GWL_EXSTYLE) & WS_EX_TOPMOST) &&
            IsOwnerOf(hWnd))
            owned.push_back(hWnd);
    }
    // Raising each to the top in bottom-first order leaves the last raised on top, so their order
    // among themselves is kept: B below A stays B below A.
    for (HWND hWnd : owned)
        ::SetWindowPos(hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void CFrameWnd::OnEnable(BOOL bEnable)
{
    Default();
    // Floating frames are enabled and disabled with their owner, so they refuse input while it
    // does.
    NotifyFloatingWindows(bEnable ? FS_ENABLE : FS_DISABLE);
}

void CFrameWnd::OnWindowPosChanged(WINDOWPOS* lpwndpos)
{
    Default();
    // Showing and hiding of the frame reach the floating frames; position changes alone send
    // nothing.
    if (lpwndpos->flags & SWP_SHOWWINDOW)
        NotifyFloatingWindows(FS_SHOW);
    else if (lpwndpos->flags & SWP_HIDEWINDOW)
        NotifyFloatingWindows(FS_HIDE);
}

void CFrameWnd::OnEnterIdle(UINT nWhy, CWnd* pWho)
{
    (void)pWho;
    Default();
    // The thread's idle time does not come while a menu or a modal dialog
    // runs its own loop: do the frames' idle work here.
    if (nWhy == MSGF_MENU || nWhy == MSGF_DIALOGBOX)
        AfxIdleUpdateFrames();
}

void CFrameWnd::OnMenuSelect(UINT nItemID, UINT nFlags, HMENU hSysMenu)
{
    // A 0xFFFF flag word with no menu handle is how WM_MENUSELECT reports that the menu closed.
    if (nFlags == 0xFFFF && hSysMenu == NULL)
        SetMessageText(AFX_IDS_IDLEMESSAGE);  // the menu closed
    else
        SetMessageText((nFlags & (MF_POPUP | MF_SEPARATOR)) ? 0 : nItemID);
}

LRESULT CFrameWnd::OnCommandHelp(WPARAM, LPARAM lParam)
{
    // lParam 0 means the frame picks the context: the command whose prompt is showing
    // (HID_BASE_COMMAND + its ID), else the frame's resource (HID_BASE_RESOURCE + m_nIDHelp). With
    // neither, FALSE reports no help given.
    if (lParam == 0)
    {
        if (IsTracking())
            lParam = HID_BASE_COMMAND + m_nIDTracking;
        else if (m_nIDHelp != 0)
            lParam = HID_BASE_RESOURCE + m_nIDHelp;
    }
    if (lParam == 0 || AfxGetApp() == NULL)
        return FALSE;
    AfxGetApp()->WinHelp(lParam, HELP_CONTEXT);
    return TRUE;
}

void CFrameWnd::OnHelp()
{
    // While a menu command's prompt shows, help is for that command.
    if (IsTracking())
    {
        OnCommandHelp(0, 0);
        return;
    }
    // WM_COMMANDHELP is offered to the focused window, then to each ancestor inside this frame;
    // the first nonzero reply ends the search, and the frame itself answers last.
    for (HWND hWnd = ::GetFocus(); hWnd != NULL && hWnd != m_hWnd && ::IsChild(m_hWnd, hWnd);
         hWnd = ::GetParent(hWnd))
    {
        if (::SendMessage(hWnd, WM_COMMANDHELP, 0, 0))
            return;
    }
    SendMessage(WM_COMMANDHELP, 0, 0);
}

BOOL CFrameWnd::OnBarCheck(UINT nID)
{
    // FALSE for an ID with no bar lets command routing go on past this frame.
    CControlBar* pBar = GetControlBar(nID);
    if (pBar == NULL)
        return FALSE;
    // Toggles at once (no delay), using the bar's WS_VISIBLE style.
    ShowControlBar(pBar, (pBar->GetStyle() & WS_VISIBLE) == 0, FALSE);
    return TRUE;
}

void CFrameWnd::OnUpdateControlBarMenu(CCmdUI* pCmdUI)
{
    CControlBar* pBar = GetControlBar(pCmdUI->m_nID);
    pCmdUI->Enable(pBar != NULL);
    // Checked only when a bar with the command's ID exists and is visible; with no bar the item is
    // also disabled.
    pCmdUI->SetCheck(pBar != NULL && (pBar->GetStyle() & WS_VISIBLE) != 0);
}

void CFrameWnd::OnUpdateKeyIndicator(CCmdUI* pCmdUI)
{
    // Any indicator other than caps and num is treated as scroll lock.
    int nKey = pCmdUI->m_nID == ID_INDICATOR_CAPS ? VK_CAPITAL : pCmdUI->m_nID == ID_INDICATOR_NUM ? VK_NUMLOCK
                                                                                                 : VK_SCROLL;
    // The low bit of GetKeyState is the key's toggle state, and the indicator shows only while
    // that state is on.
    pCmdUI->Enable((::GetKeyState(nKey) & 1) != 0);
}

LRESULT CFrameWnd::OnQueryEndSession(WPARAM, LPARAM)
{
    // The main window asks every document before Windows ends.
    CWinApp* pApp = AfxGetApp();
    if (pApp != NULL && pApp->m_pMainWnd == this)
        return pApp->SaveAllModified();
    return TRUE;
}

LRESULT CFrameWnd::OnEndSession(WPARAM wParam, LPARAM)
{
    CWinApp* pApp = AfxGetApp();
    // A nonzero wParam means the session really ends; only then are documents closed.
    if (wParam && pApp != NULL && pApp->m_pMainWnd == this)
        pApp->CloseAllDocuments(TRUE);
    return 0;
}

void CFrameWnd::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    if (nType == SIZE_MINIMIZED)
    {
        // Only noted here; the restore branch below needs it, and a minimized frame lays out
        // nothing.
        m_bMinimized = TRUE;
        return;
    }
    // The system hides the frame's floating frames as its minimise command
    // minimises it and shows them again only when its restore command
    // restores it: restored otherwise (another program's ShowWindow), the
    // frame brings them back itself, above it once the display has shown
    // it (the system's own showing may leave them below it). The system's
    // mark of what it hid is cleared first, so that its next restore shows
    // no frame hidden since.
    if (m_bMinimized)
    {
        m_bMinimized = FALSE;
        ::ShowOwnedPopups(m_hWnd, TRUE);
        // ShowOwnedPopups may already show the floating frames; FS_HIDE hides them again, and
        // FS_SHOW posts WM_SHOWABOVEOWNER so each comes back through its own queued message.
        NotifyFloatingWindows(FS_HIDE);
        NotifyFloatingWindows(FS_SHOW);
    }
    RecalcLayout();
}

void CFrameWnd::RecalcLayout(BOOL bNotify)
{
    (void)bNotify;
    // Guards against re-entry, as repositioning bars can send size messages back to this frame.
    // bNotify is not used.
    if (m_bInRecalcLayout)
        return;
    m_bInRecalcLayout = TRUE;
    // A layout done now settles any deferred request, so the next idle pass does not repeat it.
    m_nIdleFlags &= ~(idleLayout | idleNotify);
    // The bars are placed along the edges first, and the space left goes to the AFX_IDW_PANE_FIRST
    // child, with m_rectBorder passed under reposExtra.
    RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST, reposExtra, &m_rectBorder);
    m_bInRecalcLayout = FALSE;
}

void CFrameWnd::DelayRecalcLayout(BOOL bNotify)
{
    // Only sets flags, so any number of requests between two idle passes costs one layout in
    // OnIdleUpdate.
    m_nIdleFlags |= idleLayout | (bNotify ? idleNotify : 0);
}

// Deferred work is done in order: layout, title, then the first idle prompt. After that, visible
// descendants update their command UI, and a top-level frame watches the focus and the front
// window.
void CFrameWnd::OnIdleUpdate()
{
    if (m_nIdleFlags & idleLayout)
        RecalcLayout((m_nIdleFlags & idleNotify) != 0);
    if (m_nIdleFlags & idleTitle)
    {
        m_nIdleFlags &= ~idleTitle;
        OnUpdateFrameTitle(TRUE);
    }
    if (m_nIdleFlags & idlePrompt)
    {
        // The status bar comes after the frame's own creation: its first prompt waits for idle time.
        m_nIdleFlags &= ~idlePrompt;
        if (!IsTracking())
            SetMessageText(AFX_IDS_IDLEMESSAGE);
    }
    if (IsWindowVisible())
        SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE);
    HWND hFocus = ::GetFocus();
    HWND hFront = FirstShownWindow();
    // Checked only when the focus or the front window changed since the last pass, so idle passes
    // with nothing new do no z-order work.
    if ((hFocus != m_hFocusSeen || hFront != m_hFrontSeen) && !(GetStyle() & WS_CHILD))
    {
        m_hFocusSeen = hFocus;
        // The focus is in a window this frame owns (directly or through owners), so the owned
        // windows are brought above it.
        if (hFocus != NULL && IsOwnerOf(::GetAncestor(hFocus, GA_ROOT)))
            RaiseOwnedWindows();
        // Read again after raising, so this frame's own raise does not count as a change on the
        // next idle pass.
        m_hFrontSeen = FirstShownWindow();
    }
}

LRESULT CFrameWnd::OnIdleUpdateCmdUI(WPARAM, LPARAM)
{
    // The frame itself updates nothing here; OnIdleUpdate sends this message to its descendants.
    return 0;
}

void CFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle)
{
    // Frames without FWS_ADDTOTITLE keep whatever title they have.
    if ((GetStyle() & FWS_ADDTOTITLE) == 0)
        return;
    CDocument* pDoc = GetActiveDocument();
    // With bAddToTitle FALSE, or no document, the frame's own title stands alone.
    UpdateFrameTitleForDocument(bAddToTitle && pDoc != NULL ? (LPCTSTR)GetNumberedTitle(pDoc) : NULL);
}

CString CFrameWnd::GetNumberedTitle(const CDocument* pDoc) const
{
    CString title = pDoc->GetTitle();
    // Example: document title "Report" with m_nWindow 2 gives "Report:2"; a number of 0 or less
    // adds nothing.
    if (m_nWindow > 0)
    {
        TCHAR szNumber[16];
        wsprintf(szNumber, TEXT(":%d"), m_nWindow);
        title += szNumber;
    }
    return title;
}

// Example: with m_strTitle "Editor" and a document "Report:2", FWS_PREFIXTITLE gives "Report:2 -
// Editor" and otherwise "Editor - Report:2". A NULL or empty document name leaves "Editor", and an
// empty frame title shows the document name alone.
void CFrameWnd::UpdateFrameTitleForDocument(LPCTSTR lpszDocName)
{
    CString text = m_strTitle;
    if (lpszDocName != NULL && *lpszDocName != '\0')
    {
        if (m_strTitle.IsEmpty())
            text = lpszDocName;
        else if (GetStyle() & FWS_PREFIXTITLE)
            text = CString(lpszDocName) + TEXT(" - ") + m_strTitle;
        else
            text = m_strTitle + TEXT(" - ") + lpszDocName;
    }
    CString current;
    GetWindowText(current);
    // The text is set only when it changes.
    if (current != text)
        SetWindowText(text);
}

void CFrameWnd::SetMessageText(LPCTSTR lpszText)
{
    // Text is passed in lParam with wParam 0, so no command counts as tracked afterwards.
    SendMessage(WM_SETMESSAGESTRING, 0, (LPARAM)lpszText);
}

void CFrameWnd::SetMessageText(UINT nID)
{
    // An ID is passed in wParam; OnSetMessageString loads the ID's prompt and records it as the
    // tracked command.
    SendMessage(WM_SETMESSAGESTRING, (WPARAM)nID, 0);
}

// The status bar is found by its ID anywhere below the frame, and a frame without one still
// records the ID. Explicit text wins over the ID's prompt. The ID tracked before is returned.
LRESULT CFrameWnd::OnSetMessageString(WPARAM wParam, LPARAM lParam)
{
    UINT nPrevious = m_nIDTracking;
    HWND hStatus = FindDescendant(m_hWnd, AFX_IDW_STATUS_BAR);
    if (hStatus != NULL)
    {
        CString text = lParam != 0 ? CString((LPCTSTR)lParam) : FirstLineOf((UINT)wParam);
        ::SetWindowText(hStatus, text);
    }
    m_nIDTracking = (UINT)wParam;
    return nPrevious;
}

BOOL CFrameWnd::OnToolTipText(UINT, NMHDR* pNMHDR, LRESULT* pResult)
{
    bool bWide = pNMHDR->code == TTN_NEEDTEXTW;
    // ANSI and wide notifications share this handler; the flags are read through the structure
    // that matches the code.
    UINT uFlags = bWide ? ((NMTTDISPINFOW*)pNMHDR)->uFlags : ((NMTTDISPINFOA*)pNMHDR)->uFlags;
    UINT_PTR nID = pNMHDR->idFrom;
    // With TTF_IDISHWND, idFrom holds the tool's window handle, which is turned into its control
    // ID to find the tip string.
    if (uFlags & TTF_IDISHWND)
        nID = (UINT_PTR)::GetDlgCtrlID((HWND)nID);
    CString tip = TipTextOf((UINT)nID);
    if (bWide)
    {
        NMTTDISPINFOW* pInfo = (NMTTDISPINFOW*)pNMHDR;
        ::MultiByteToWideChar(CP_ACP, 0, tip, -1, pInfo->szText, _countof(pInfo->szText));
        // The last element is zeroed, so the buffer is terminated even when the converted tip does
        // not fit.
        pInfo->szText[_countof(pInfo->szText) - 1] = 0;
        pInfo->lpszText = pInfo->szText;
    }
    else
    {
        NMTTDISPINFOA* pInfo = (NMTTDISPINFOA*)pNMHDR;
        ::lstrcpynA(pInfo->szText, tip, _countof(pInfo->szText));
        pInfo->lpszText = pInfo->szText;
    }
    *pResult = 0;
    return TRUE;
}

BOOL CFrameWnd::PreTranslateMessage(MSG* pMsg)
{
    // The frame's accelerators get the key before the default pretranslation.
    return TranslateCommandKey(m_hAccelTable, pMsg) || CWnd::PreTranslateMessage(pMsg);
}

BOOL CFrameWnd::TranslateCommandKey(HACCEL hAccel, MSG* pMsg)
{
    if (pMsg->message < WM_KEYFIRST || pMsg->message > WM_KEYLAST)
        return FALSE;
    CFrameWnd* pTop = DYNAMIC_DOWNCAST(CFrameWnd, GetTopLevelParent());
    if (pTop == NULL)
        pTop = this;
    // A fresh press of Alt or F10 starts over; Shift+F10 asks for a context
    // menu, and its F10 is taken as an accelerator's key is.
    if (pMsg->message == WM_SYSKEYDOWN && !(HIWORD(pMsg->lParam) & KF_REPEAT))
    {
        if (pMsg->wParam == VK_MENU)
            pTop->m_bMenuKeyTaken = FALSE;
        else if (pMsg->wParam == VK_F10)
            pTop->m_bMenuKeyTaken = ::GetKeyState(VK_SHIFT) < 0;
    }
    if (hAccel == NULL || !::TranslateAccelerator(m_hWnd, hAccel, pMsg))
        return FALSE;
    // An accelerator run from an Alt combination marks the menu key as used, so OnSysCommand
    // ignores the menu activation that follows Alt's release.
    if (pMsg->message == WM_SYSKEYDOWN)
        pTop->m_bMenuKeyTaken = TRUE;
    return TRUE;
}

void CFrameWnd::OnSysCommand(UINT nID, LPARAM lParam)
{
    // Alt (or F10) released after its key ran a command or opened a context
    // menu: the menu bar stays as it was.
    if ((nID & 0xFFF0) == SC_KEYMENU && lParam == 0 && m_bMenuKeyTaken)
    {
        m_bMenuKeyTaken = FALSE;
        return;
    }
    CWnd::OnSysCommand(nID, lParam);
}

// The active view gets the command first, then the frame's own map. Only a frame with no parent
// frame passes it on to the application, so the application is not offered the same command twice
// through nested frames.
BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (m_pViewActive != NULL && m_pViewActive->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    // A child frame leaves the application to the frame around it.
    CWinApp* pApp = AfxGetApp();
    return GetParentFrame() == NULL && pApp != NULL && pApp->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// ------------------------------------------------------------ control bars

CControlBar* CFrameWnd::GetControlBar(UINT nID)
{
    // Linear search in registration order; the first bar with the ID wins.
    for (POSITION pos = m_listControlBars.GetHeadPosition(); pos != NULL;)
    {
        CControlBar* pBar = (CControlBar*)m_listControlBars.GetNext(pos);
        if ((UINT)pBar->GetDlgCtrlID() == nID)
            return pBar;
    }
    return NULL;
}

void CFrameWnd::AddControlBar(CControlBar* pBar)
{
    // A bar already in the list is not added twice.
    if (m_listControlBars.Find(pBar) == NULL)
        m_listControlBars.AddTail(pBar);
}

void CFrameWnd::RemoveControlBar(CControlBar* pBar)
{
    // Removing a bar that is not registered does nothing.
    if (POSITION pos = m_listControlBars.Find(pBar))
        m_listControlBars.RemoveAt(pos);
}

// The focus moves out of a bar before it is hidden. Then the bar is shown or hidden now or at idle
// time, and so is this frame's layout. The bar's own frame, when it is another one such as a
// floating frame, is laid out too, at the same time.
void CFrameWnd::ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL bDelay)
{
    CFrameWnd* pParentFrame = pBar->GetParentFrame();
    // A hidden bar keeps no keyboard: the focus goes to the active view, or
    // to the main window, before a key could reach the bar's windows.
    HWND hFocus = ::GetFocus();
    if (!bShow && hFocus != NULL && (hFocus == pBar->m_hWnd || ::IsChild(pBar->m_hWnd, hFocus)))
    {
        CFrameWnd* pTop = DYNAMIC_DOWNCAST(CFrameWnd, GetTopLevelParent());
        if (pTop == NULL)
            pTop = this;
        // The view is taken from the top-level frame's active frame, so focus goes where the user
        // last worked, not to this frame's view.
        CView* pView = pTop->GetActiveFrame()->GetActiveView();
        if (pView != NULL && pView->IsWindowVisible())
            pView->SetFocus();
        else
            pTop->SetFocus();
    }
    if (bDelay)
    {
        pBar->DelayShow(bShow);
        DelayRecalcLayout();
    }
    else
    {
        // Clears any pending delayed show or hide, so a later idle pass cannot undo this immediate
        // change.
        pBar->m_nStateFlags &= ~(CControlBar::delayHide | CControlBar::delayShow);
        pBar->SetWindowPos(NULL, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE |
                                                 (bShow ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
        RecalcLayout();
    }
    // A floating bar's frame follows its bars.
    if (pParentFrame != NULL && pParentFrame != this)
    {
        if (bDelay)
            pParentFrame->DelayRecalcLayout();
        else
            pParentFrame->RecalcLayout();
    }
}

void CFrameWnd::EnableDocking(DWORD dwDockStyle)
{
    for (const auto& side : kDockSides)
    {
        // Sides not asked for, and sides that already have a dock bar, are skipped, so repeated
        // calls add only what is missing.
        if (!(dwDockStyle & side.dwAlign) || GetControlBar(side.nID) != NULL)
            continue;
        CDockBar* pDockBar = CreateDockBar();
        pDockBar->m_bAutoDelete = TRUE;
        if (!pDockBar->Create(this, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | side.dwAlign |
                                        side.dwBorder,
                              side.nID))
        {
            // The object is freed before the throw because its window was never made.
            delete pDockBar;
            AfxThrowResourceException();
        }
    }
}

CDockBar* CFrameWnd::CreateDockBar()
{
    // m_pDockBarClass lets a frame supply its own dock bar class; without it a plain CDockBar is
    // made.
    return m_pDockBarClass != NULL ? (CDockBar*)m_pDockBarClass->CreateObject() : new CDockBar;
}

CDockBar* CFrameWnd::FindDockBar(CControlBar* pBar, UINT nDockBarID)
{
    // An explicit ID must name an existing dock bar, or NULL comes back.
    if (nDockBarID != 0)
    {
        CControlBar* pDockBar = GetControlBar(nDockBarID);
        return pDockBar != NULL && pDockBar->IsKindOf(RUNTIME_CLASS(CDockBar)) ? (CDockBar*)pDockBar : NULL;
    }
    // Without an ID, the first side the bar allows is used, in kDockSides order. A bar allowing
    // left and bottom goes to the bottom dock bar, if that exists.
    for (const auto& side : kDockSides)
    {
        if (pBar->m_dwDockStyle & side.dwAlign)
        {
            CControlBar* pDockBar = GetControlBar(side.nID);
            if (pDockBar != NULL && pDockBar->IsKindOf(RUNTIME_CLASS(CDockBar)))
                return (CDockBar*)pDockBar;
        }
    }
    return NULL;
}

void CFrameWnd::DockControlBar(CControlBar* pBar, UINT nDockBarID, LPCRECT lpRect)
{
    DockControlBar(pBar, FindDockBar(pBar, nDockBarID), lpRect);
}

void CFrameWnd::DockControlBar(CControlBar* pBar, CDockBar* pDockBar, LPCRECT lpRect)
{
    // No dock bar given means one chosen from the bar's allowed sides; no enabled side means the
    // bar is left where it is.
    if (pDockBar == NULL)
        pDockBar = FindDockBar(pBar, 0);
    if (pDockBar == NULL)
        return;  // docking was not enabled on a side the bar allows
    // Set before docking, so the dock bar sees which frame hosts the bar.
    pBar->m_pDockSite = this;
    pDockBar->DockControlBar(pBar, lpRect);
}

void CFrameWnd::ReDockControlBar(CControlBar* pBar, CDockBar* pDockBar, LPCRECT lpRect)
{
    // The side that kept the bar's place wins, and the place itself over lpRect.
    UINT nID = (UINT)pBar->GetDlgCtrlID() & 0xFFFF;
    CDockBar* pKeeper = NULL;
    for (const auto& side : kDockSides)
    {
        CDockBar* pSide = (CDockBar*)GetControlBar(side.nID);
        // The scan starts at index 1 and stops at the first side holding a placeholder for this
        // bar.
        for (int i = 1; pSide != NULL && pKeeper == NULL && i < (int)pSide->m_arrBars.GetSize(); ++i)
        {
            if (CDockBar::IsPlaceholder(pSide->m_arrBars[i]) && (UINT)(UINT_PTR)pSide->m_arrBars[i] == nID)
                pKeeper = pSide;
        }
    }
    // The kept place is used only when the caller named no dock bar, or the same one; lpRect is
    // then dropped so that the bar takes its old place.
    if (pKeeper != NULL && (pDockBar == NULL || pDockBar == pKeeper))
        DockControlBar(pBar, pKeeper, NULL);
    else
        DockControlBar(pBar, pDockBar, lpRect);
}

// Returns the alignment of the first allowed, visible dock bar whose screen rectangle meets rect,
// in kDockSides order, and hands that bar back through ppDockBar. It returns 0 when none meets
// rect.
DWORD CFrameWnd::CanDock(CRect rect, DWORD dwDockStyle, CDockBar** ppDockBar)
{
    for (const auto& side : kDockSides)
    {
        if (!(dwDockStyle & side.dwAlign))
            continue;
        CControlBar* pDockBar = GetControlBar(side.nID);
        if (pDockBar == NULL || !pDockBar->IsKindOf(RUNTIME_CLASS(CDockBar)) || !pDockBar->IsWindowVisible())
            continue;
        // An empty dock bar counts as one pixel thick so that a bar can reach it.
        CRect rectBar;
        pDockBar->GetWindowRect(&rectBar);
        // Example: an empty top dock bar 800 × 0 is tested as 800 × 1, since a zero-height
        // rectangle intersects nothing.
        if (rectBar.Width() == 0)
            rectBar.right++;
        if (rectBar.Height() == 0)
            rectBar.bottom++;
        CRect overlap;
        if (overlap.IntersectRect(&rectBar, &rect))
        {
            if (ppDockBar != NULL)
                *ppDockBar = (CDockBar*)pDockBar;
            return side.dwAlign;
        }
    }
    return 0;
}

CMiniDockFrameWnd* CFrameWnd::CreateFloatingFrame(DWORD dwStyle)
{
    // m_pFloatingFrameClass is CMiniDockFrameWnd unless changed, and the result is used as one.
    CMiniDockFrameWnd* pFrame = (CMiniDockFrameWnd*)m_pFloatingFrameClass->CreateObject();
    if (pFrame == NULL)
        return NULL;
    if (!pFrame->Create(this, dwStyle))
    {
        if (pFrame->m_hWnd != NULL)
            pFrame->DestroyWindow();  // deletes the object
        else
            delete pFrame;
        return NULL;
    }
    return pFrame;
}

void CFrameWnd::FloatControlBar(CControlBar* pBar, CPoint point, DWORD dwStyle)
{
    CDockBar* pOld = pBar->m_pDockBar;
    CFrameWnd* pFrame = NULL;
    // A bar already alone in a floating frame with the same alignment keeps that frame, which is
    // only moved.
    if (pOld != NULL && pOld->m_bFloating && pOld->GetDockedCount() == 1 &&
        (pOld->m_dwStyle & CBRS_ALIGN_ANY) == (dwStyle & CBRS_ALIGN_ANY))
    {
        // Already alone in a frame of the same alignment: move that frame.
        pFrame = pOld->GetParentFrame();
    }
    else
    {
        // The bar's dynamic-size style is passed on so that the new frame picks its border
        // behaviour from it.
        CMiniDockFrameWnd* pMini = CreateFloatingFrame(dwStyle | (pBar->m_dwStyle & CBRS_SIZE_DYNAMIC));
        if (pMini == NULL)
            return;
        CDockBar* pDockBar = pMini->GetFloatingDockBar();
        if (pDockBar == NULL)
        {
            // A frame without its dock bar cannot hold the bar and is destroyed.
            pMini->DestroyWindow();
            return;
        }
        pBar->m_pDockSite = this;
        pDockBar->DockControlBar(pBar);
        pFrame = pMini;
    }
    // Only moved to the point; its size comes from the RecalcLayout that follows.
    pFrame->SetWindowPos(NULL, point.x, point.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    pFrame->RecalcLayout();
    // The bar has left this frame's dock bars, so this frame lays out again at idle time.
    DelayRecalcLayout();
}

void CFrameWnd::NotifyFloatingWindows(DWORD dwFlags)
{
    // Window handles are collected first, as a message below may create or destroy windows.
    std::vector<HWND> windows;
    ::EnumThreadWindows(::GetCurrentThreadId(), CollectWindow, (LPARAM)&windows);
    for (HWND hWnd : windows)
    {
        // Every thread window owned directly by this frame gets the status, not only mini frames.
        if (hWnd != m_hWnd && ::GetWindow(hWnd, GW_OWNER) == m_hWnd)
            ::SendMessage(hWnd, WM_FLOATSTATUS, dwFlags, 0);
    }
}

// ------------------------------------------------------------ mini frames

void CMiniFrameWnd::CalcBorders(LPRECT lpRect, DWORD dwStyle, DWORD dwExStyle)
{
    ::AdjustWindowRectEx(lpRect, dwStyle | WS_POPUP, FALSE, dwExStyle | WS_EX_TOOLWINDOW);
}

BOOL CMiniFrameWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                           CWnd* pParentWnd, UINT nID)
{
    // Delegates to CreateEx with no extended style.
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle, rect, pParentWnd, nID);
}

BOOL CMiniFrameWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                             const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    (void)nID;
    // MFS_* bits and FWS_SNAPTOBARS are kept in m_dwFrameStyle and taken out of the window style.
    // Example: WS_POPUP | MFS_4THICKFRAME becomes a WS_POPUP | WS_THICKFRAME window with the MFS
    // bit kept aside.
    m_dwFrameStyle = dwStyle & (MFS_SYNCACTIVE | MFS_4THICKFRAME | MFS_THICKFRAME | MFS_MOVEFRAME |
                                MFS_BLOCKSYSMENU | FWS_SNAPTOBARS);
    DWORD dwWindowStyle = dwStyle & ~m_dwFrameStyle;
    if (m_dwFrameStyle & (MFS_THICKFRAME | MFS_4THICKFRAME))
        dwWindowStyle |= WS_THICKFRAME;
    m_strTitle = lpszWindowName;
    // The tool-window extended style is always added, giving the small caption.
    return CFrameWnd::Create(lpszClassName, lpszWindowName, dwWindowStyle, rect, pParentWnd, NULL,
                             dwExStyle | WS_EX_TOOLWINDOW);
}

BEGIN_MESSAGE_MAP(CMiniFrameWnd, CFrameWnd)
    ON_WM_NCHITTEST()
    ON_WM_ACTIVATE()
    ON_WM_GETMINMAXINFO()
END_MESSAGE_MAP()

void CMiniFrameWnd::OnGetMinMaxInfo(MINMAXINFO* lpMMI)
{
    // A sizing border would keep the window at the system's smallest
    // sizable window; a small bar needs less.
    Default();
    // CalcWindowRect on an empty client rectangle gives just the borders and caption, and that is
    // the smallest size the user can drag to.
    CRect rect(0, 0, 0, 0);
    CalcWindowRect(&rect);
    lpMMI->ptMinTrackSize = CPoint(rect.Width(), rect.Height());
}

LRESULT CMiniFrameWnd::OnNcHitTest(CPoint point)
{
    // Only sizing-edge hits are changed; every other hit goes through as the system found it.
    LRESULT nHit = Default();
    if (nHit < HTSIZEFIRST || nHit > HTSIZELAST)
        return nHit;
    // A frame that moves by its border does not size; one with four sizing
    // edges sizes one way at a time, its corners belonging to the top and bottom.
    if (m_dwFrameStyle & MFS_MOVEFRAME)
        return HTCAPTION;
    if (m_dwFrameStyle & MFS_4THICKFRAME)
    {
        // Example: a drag on the top-left corner sizes only the height, as HTTOP.
        switch (nHit)
        {
        case HTTOPLEFT:
        case HTTOPRIGHT: return HTTOP;
        case HTBOTTOMLEFT:
        case HTBOTTOMRIGHT: return HTBOTTOM;
        }
    }
    return nHit;
}

void CMiniFrameWnd::OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized)
{
    // A floating frame's caption goes with its owner frame's (MFS_SYNCACTIVE).
    CFrameWnd* pOwner = DYNAMIC_DOWNCAST(CFrameWnd, CWnd::FromHandlePermanent(::GetWindow(m_hWnd, GW_OWNER)));
    // A frame that is not synchronised, or has no frame as owner, activates like any frame.
    if (!IsSyncActive() || pOwner == NULL)
    {
        CFrameWnd::OnActivate(nState, pWndOther, bMinimized);
        return;
    }
    // The frame keeps its own focus, while the owner decides the captions and no view is told of
    // the change.
    ActivateFocus(nState, bMinimized);
    pOwner->SyncFloatingActivation(nState != WA_INACTIVE ? m_hWnd : pWndOther->GetSafeHwnd());
}

BEGIN_MESSAGE_MAP(CMiniDockFrameWnd, CMiniFrameWnd)
    ON_WM_MOUSEACTIVATE()
    ON_WM_CLOSE()
    ON_MESSAGE(WM_FLOATSTATUS, OnFloatStatus)
    ON_MESSAGE(WM_SHOWABOVEOWNER, OnShowAboveOwner)
    ON_MESSAGE(WM_NCLBUTTONDOWN, OnNcLButtonDown)
    ON_MESSAGE(WM_NCLBUTTONDBLCLK, OnNcLButtonDblClk)
END_MESSAGE_MAP()

CMiniDockFrameWnd::CMiniDockFrameWnd() : m_wndDockBar(TRUE)
{
}

BOOL CMiniDockFrameWnd::Create(CWnd* pParent, DWORD dwBarStyle)
{
    // Set for the whole creation, so any RecalcLayout that runs before the dock bar moves in does
    // nothing.
    m_bInRecalcLayout = TRUE;
    DWORD dwStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | FWS_SNAPTOBARS | MFS_BLOCKSYSMENU | MFS_4THICKFRAME |
                    MFS_SYNCACTIVE;
    // A bar of fixed size gets a frame that moves by its borders instead of sizing.
    if (!(dwBarStyle & CBRS_SIZE_DYNAMIC))
        dwStyle |= MFS_MOVEFRAME;
    if (!CMiniFrameWnd::CreateEx(0, NULL, TEXT(""), dwStyle, CRect(0, 0, 0, 0), pParent))
    {
        m_bInRecalcLayout = FALSE;
        return FALSE;
    }
    // The dock bar is made as the parent's child, so that it joins the
    // parent's bars (and its saved layout), then moves in here.
    DWORD dwAlign = (dwBarStyle & CBRS_ORIENT_VERT) ? CBRS_ALIGN_LEFT : CBRS_ALIGN_TOP;
    CDockBar* pDockBar = DockBarToCreate();
    BOOL bDockBar = pDockBar->Create(pParent, WS_CHILD | WS_VISIBLE | dwAlign | (dwBarStyle & CBRS_FLOAT_MULTI),
                                     AFX_IDW_DOCKBAR_FLOAT);
    if (bDockBar)
        pDockBar->SetParent(this);
    m_bInRecalcLayout = FALSE;
    return bDockBar;
}

CDockBar* CMiniDockFrameWnd::GetFloatingDockBar() const
{
    // Found by its ID among this frame's children. NULL before SetParent moves it in, or when the
    // child is not a CDockBar.
    HWND hDockBar = ::GetDlgItem(m_hWnd, AFX_IDW_DOCKBAR_FLOAT);
    return DYNAMIC_DOWNCAST(CDockBar, CWnd::FromHandlePermanent(hDockBar));
}

// Sizes the frame to its visible bars, or hides it when none is visible.
void CMiniDockFrameWnd::RecalcLayout(BOOL bNotify)
{
    (void)bNotify;
    CDockBar* pDockBar = GetFloatingDockBar();
    // Nothing to lay out before the dock bar exists, or while creation holds the guard.
    if (m_bInRecalcLayout || pDockBar == NULL)
        return;
    m_bInRecalcLayout = TRUE;
    m_nIdleFlags &= ~(idleLayout | idleNotify);
    if (pDockBar->GetDockedVisibleCount() == 0)
    {
        // A hidden frame lays out no bar: its bars' delayed hides are
        // carried out here, so that no bar reads as shown.
        for (int i = 0; i < (int)pDockBar->m_arrBars.GetSize(); ++i)
            if (CControlBar* pBar = pDockBar->GetDockedControlBar(i))
                pBar->RecalcDelayShow(NULL);
        ShowWindow(SW_HIDE);
    }
    else
    {
        // Size the window to its bars, then lay them out in it.
        CRect size;
        CRect unbounded(0, 0, 32767, 32767);
        // A query pass over an unbounded area measures what the bars need without moving them.
        // CalcWindowRect then adds the borders and caption. Example: bars needing 200 × 30 give a
        // window 200 × 30 plus those.
        RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST, reposQuery, &size, &unbounded, FALSE);
        CalcWindowRect(&size);
        SetWindowPos(NULL, 0, 0, size.Width(), size.Height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        // The real pass, in the resized window.
        RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST);
        CString title;
        pDockBar->GetWindowText(title);
        // The caption shows the dock bar's window text.
        SetWindowText(title);
        if (!IsWindowVisible())
            ShowAboveOwner();
    }
    m_bInRecalcLayout = FALSE;
}

void CMiniDockFrameWnd::RaiseToTop()
{
    ::SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

int CMiniDockFrameWnd::OnMouseActivate(CWnd*, UINT, UINT)
{
    // Clicks never activate the floating frame, so its owner keeps the activation.
    return MA_NOACTIVATE;
}

void CMiniDockFrameWnd::OnClose()
{
    // Closing hides the bars; the frame goes when its last bar leaves.
    if (CDockBar* pDockBar = GetFloatingDockBar())
        pDockBar->ShowAll(FALSE);
}

LRESULT CMiniDockFrameWnd::OnFloatStatus(WPARAM wParam, LPARAM)
{
    // A hide takes effect at once. A show is posted, so OnShowAboveOwner runs after the messages
    // of the owner's own showing, and a hide wins if both flags come together.
    if ((wParam & FS_HIDE) && IsWindowVisible())
        ShowWindow(SW_HIDE);
    else if (wParam & FS_SHOW)
        PostMessage(WM_SHOWABOVEOWNER);
    if (wParam & (FS_ENABLE | FS_DISABLE))
        EnableWindow((wParam & FS_ENABLE) != 0);
    // A visible frame whose owner was just enabled is watched for a while, in case the owner comes
    // up above it.
    if ((wParam & FS_ENABLE) && IsWindowVisible())
        KeepAboveOwnerAWhile();
    if (wParam & (FS_ACTIVATE | FS_DEACTIVATE))
        DefWindowProc(WM_NCACTIVATE, (wParam & FS_ACTIVATE) != 0, 0);
    return TRUE;
}

LRESULT CMiniDockFrameWnd::OnShowAboveOwner(WPARAM, LPARAM)
{
    // The display's pending events of the owner's showing are handled first
    // (a wait of no time handles them): handled after this frame is shown,
    // the owner's map event raises the owner above it while the focus is in
    // the owner, and the z-order follows the display's.
    ::MsgWaitForMultipleObjectsEx(0, NULL, 0, QS_ALLINPUT, 0);
    // Shown only if still hidden and holding a visible bar, as the posted message may arrive after
    // the bars were hidden.
    if (!IsWindowVisible() && GetFloatingDockBar() != NULL && GetFloatingDockBar()->GetDockedVisibleCount() > 0)
    {
        ShowAboveOwner();
        KeepAboveOwnerAWhile();
    }
    return 0;
}

void CMiniDockFrameWnd::KeepAboveOwnerAWhile()
{
    // Each call restarts the count. A SetTimer with an ID already running on this window replaces
    // that timer.
    m_nAboveChecks = kAboveChecks;
    SetTimer(kKeepAboveTimer, kAboveCheckMs, KeepAboveOwner);
}

void CALLBACK CMiniDockFrameWnd::KeepAboveOwner(HWND hWnd, UINT, UINT_PTR nIDEvent, DWORD)
{
    // A frame that is gone, hidden or out of checks stops the timer.
    auto* pFrame = DYNAMIC_DOWNCAST(CMiniDockFrameWnd, CWnd::FromHandlePermanent(hWnd));
    if (pFrame == NULL || !pFrame->IsWindowVisible() || pFrame->m_nAboveChecks == 0)
    {
        ::KillTimer(hWnd, nIDEvent);
        return;
    }
    --pFrame->m_nAboveChecks;
    HWND hOwner = ::GetWindow(hWnd, GW_OWNER);
    // Walks up the z-order from this frame; finding the owner above it means the frame has fallen
    // behind and must be shown above again.
    for (HWND hAbove = ::GetWindow(hWnd, GW_HWNDPREV); hOwner != NULL && hAbove != NULL;
         hAbove = ::GetWindow(hAbove, GW_HWNDPREV))
    {
        if (hAbove == hOwner)
        {
            pFrame->ShowAboveOwner();
            break;
        }
    }
}

void CMiniDockFrameWnd::ShowAboveOwner()
{
    // Right above the owner: a frame shown while its owner was hidden may
    // otherwise stay below it.
    HWND hOwner = ::GetWindow(m_hWnd, GW_OWNER);
    if (hOwner != NULL && !::IsWindowVisible(hOwner))
        return;  // the owner's FS_SHOW brings it
    // SetWindowPos inserts below the given window, so the window right above the owner puts this
    // frame directly above the owner. When that window is this frame the order is already right,
    // and with nothing above the owner HWND_TOP is used.
    HWND hAbove = hOwner != NULL ? ::GetWindow(hOwner, GW_HWNDPREV) : NULL;
    UINT nFlags = SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
    if (hAbove == m_hWnd)
        nFlags |= SWP_NOZORDER;
    ::SetWindowPos(m_hWnd, hAbove != NULL ? hAbove : HWND_TOP, 0, 0, 0, 0, nFlags);
    // A frame that comes while its owner is active has an active caption too.
    CFrameWnd* pOwner = DYNAMIC_DOWNCAST(CFrameWnd, CWnd::FromHandlePermanent(hOwner));
    HWND hActive = ::GetActiveWindow();
    // The caption is drawn active when the owner, or another of its floating frames, is the active
    // window.
    if (IsSyncActive() && pOwner != NULL && (hActive == hOwner || pOwner->IsFloatingFrameOf(hActive)))
        DefWindowProc(WM_NCACTIVATE, TRUE, 0);
}

LRESULT CMiniDockFrameWnd::OnNcLButtonDown(WPARAM wParam, LPARAM lParam)
{
    CDockBar* pDockBar = GetFloatingDockBar();
    // Only a frame holding one bar (no CBRS_FLOAT_MULTI) passes drags to that bar's dock context;
    // frames with several bars take the default handling.
    CControlBar* pBar = pDockBar == NULL || (pDockBar->m_dwStyle & CBRS_FLOAT_MULTI) ? NULL : pDockBar->GetFirstBar();
    CPoint point(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    if (pBar != NULL && pBar->m_pDockContext != NULL)
    {
        if (wParam == HTCAPTION)
        {
            // The click does not activate this frame (OnMouseActivate), so it is raised explicitly
            // before the drag begins.
            RaiseToTop();
            ActivateTopParent();
            pBar->m_pDockContext->StartDrag(point);
            return 0;
        }
        if (wParam >= HTSIZEFIRST && wParam <= HTSIZELAST)
        {
            ActivateTopParent();
            // The hit-test code tells the dock context which edge is being dragged.
            pBar->m_pDockContext->StartResize((int)wParam, point);
            return 0;
        }
    }
    return Default();
}

LRESULT CMiniDockFrameWnd::OnNcLButtonDblClk(WPARAM wParam, LPARAM)
{
    CDockBar* pDockBar = GetFloatingDockBar();
    CControlBar* pBar = pDockBar == NULL || (pDockBar->m_dwStyle & CBRS_FLOAT_MULTI) ? NULL : pDockBar->GetFirstBar();
    if (wParam == HTCAPTION && pBar != NULL && pBar->m_pDockContext != NULL)
    {
        ActivateTopParent();
        // A double click on the caption docks the single bar again, through its dock context.
        pBar->m_pDockContext->ToggleDocking();
        return 0;
    }
    return Default();
}
