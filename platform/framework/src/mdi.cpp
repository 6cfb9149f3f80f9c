#include <framework/framework.h>

#include "handlemap.h"

#include <algorithm>
#include <vector>

IMPLEMENT_DYNCREATE(CMDIFrameWnd, CFrameWnd)
IMPLEMENT_DYNCREATE(CMDIChildWnd, CFrameWnd)

// ---------------------------------------------------------------- CMDIFrameWnd

BEGIN_MESSAGE_MAP(CMDIFrameWnd, CFrameWnd)
    ON_COMMAND_RANGE(ID_WINDOW_ARRANGE, ID_WINDOW_TILE_VERT, OnWindowCommand)
    ON_UPDATE_COMMAND_UI_RANGE(ID_WINDOW_ARRANGE, ID_WINDOW_TILE_VERT, OnUpdateWindowCommand)
    ON_COMMAND(ID_WINDOW_NEW, OnWindowNew)
    ON_UPDATE_COMMAND_UI(ID_WINDOW_NEW, OnUpdateWindowNew)
END_MESSAGE_MAP()

CMDIFrameWnd::CMDIFrameWnd() : m_hWndMDIClient(NULL)
{
}

HMENU CMDIFrameWnd::GetWindowMenuPopup(HMENU hMenu)
{
    if (hMenu == NULL)
        return NULL;
    int nCount = ::GetMenuItemCount(hMenu);
    for (int i = 0; i < nCount; ++i)
    {
        HMENU hPopup = ::GetSubMenu(hMenu, i);
        for (int j = 0; hPopup != NULL && j < ::GetMenuItemCount(hPopup); ++j)
        {
            UINT nID = ::GetMenuItemID(hPopup, j);
            if (nID >= ID_WINDOW_ARRANGE && nID <= ID_WINDOW_TILE_VERT)
                return hPopup;
        }
    }
    return nCount >= 2 ? ::GetSubMenu(hMenu, nCount - 2) : NULL;
}

namespace
{
const UINT kCalcChildScroll = 0x003F;  // WM_MDICALCCHILDSCROLL: the client works out its scroll bars
const TCHAR kClientProcProp[] = TEXT("Vantorel.MDIClientProc");

// Shows or hides one of the client's scroll bars. Shown, it scrolls over
// the children's extent from nFirst to nLast (client coordinates) together
// with the nVisible pixels the client shows, its position where the client
// now begins within it: the system's scrolling of the children reads them.
void SetClientScrollBar(HWND hClient, int nBar, bool bShown, int nFirst, int nLast, int nVisible)
{
    const LONG shownStyle = nBar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL;
    if (bShown != ((::GetWindowLong(hClient, GWL_STYLE) & shownStyle) != 0))
        ::ShowScrollBar(hClient, nBar, bShown);
    if (!bShown)
        return;
    const int nMin = std::min(nFirst, 0), nMax = std::max(nLast, nVisible);
    SCROLLINFO info = {sizeof info, SIF_RANGE | SIF_POS};
    info.nMin = 0;
    info.nMax = nMax - nMin - nVisible;
    info.nPos = -nMin;
    ::SetScrollInfo(hClient, nBar, &info, TRUE);
}

// The client's scroll bars show exactly while a shown child (an icon too)
// reaches past the client's edge, and none while a child is maximised.
// The edge is that of the client area with no bar, less the room of the
// other bar where that one shows: measured with the bars as they stand, as
// the system measures, each bar kept the other once both showed.
void UpdateClientScrollBars(HWND hClient)
{
    CRect extent(0, 0, 0, 0);
    for (HWND hChild = ::GetWindow(hClient, GW_CHILD); hChild != NULL; hChild = ::GetWindow(hChild, GW_HWNDNEXT))
    {
        const LONG style = ::GetWindowLong(hChild, GWL_STYLE);
        if ((style & (WS_VISIBLE | WS_MAXIMIZE)) == (WS_VISIBLE | WS_MAXIMIZE))
        {
            SetClientScrollBar(hClient, SB_HORZ, false, 0, 0, 0);
            SetClientScrollBar(hClient, SB_VERT, false, 0, 0, 0);
            return;
        }
        if (!(style & WS_VISIBLE))
            continue;
        CRect rect;
        ::GetWindowRect(hChild, &rect);
        ::MapWindowPoints(NULL, hClient, (POINT*)&rect, 2);
        extent.UnionRect(&extent, &rect);
    }
    const int cxBar = ::GetSystemMetrics(SM_CXVSCROLL), cyBar = ::GetSystemMetrics(SM_CYHSCROLL);
    CRect area;
    ::GetClientRect(hClient, &area);
    const LONG style = ::GetWindowLong(hClient, GWL_STYLE);
    if (style & WS_VSCROLL)
        area.right += cxBar;
    if (style & WS_HSCROLL)
        area.bottom += cyBar;
    bool bHorz = extent.left < 0 || extent.right > area.right;
    bool bVert = extent.top < 0 || extent.bottom > area.bottom;
    if (bHorz && !bVert)
        bVert = extent.bottom > area.bottom - cyBar;
    if (bVert && !bHorz)
        bHorz = extent.right > area.right - cxBar;
    SetClientScrollBar(hClient, SB_HORZ, bHorz, extent.left, extent.right, area.Width() - (bVert ? cxBar : 0));
    SetClientScrollBar(hClient, SB_VERT, bVert, extent.top, extent.bottom, area.Height() - (bHorz ? cyBar : 0));
}

LRESULT CALLBACK MDIClientProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    WNDPROC pfnClient = (WNDPROC)::GetProp(hWnd, kClientProcProp);
    if (message == WM_NCDESTROY)
        ::RemoveProp(hWnd, kClientProcProp);
    LRESULT lResult = ::CallWindowProc(pfnClient, hWnd, message, wParam, lParam);
    // The system works the bars out on these, with the bars as they stand
    // (and takes a bar's style off when it hides it, after which it sets
    // that bar no more): they are worked out again here.
    const bool bScrollEnd = (message == WM_HSCROLL || message == WM_VSCROLL) && LOWORD(wParam) == SB_ENDSCROLL;
    if (message == kCalcChildScroll || bScrollEnd)
        UpdateClientScrollBars(hWnd);
    return lResult;
}

// The caption button's state a bar item of the MDI client is drawn with;
// FALSE for any other item.
BOOL CaptionButtonOf(HBITMAP hItem, UINT* pState)
{
    static const struct
    {
        HBITMAP hItem;
        UINT nState;
    } buttons[] = {
        {HBMMENU_MBAR_MINIMIZE, DFCS_CAPTIONMIN},
        {HBMMENU_MBAR_MINIMIZE_D, DFCS_CAPTIONMIN | DFCS_INACTIVE},
        {HBMMENU_MBAR_RESTORE, DFCS_CAPTIONRESTORE},
        {HBMMENU_MBAR_CLOSE, DFCS_CAPTIONCLOSE},
        {HBMMENU_MBAR_CLOSE_D, DFCS_CAPTIONCLOSE | DFCS_INACTIVE},
    };
    for (const auto& button : buttons)
    {
        if (button.hItem == hItem)
        {
            *pState = button.nState;
            return TRUE;
        }
    }
    return FALSE;
}

// Posted when a menu's tracking ended: the tracking drew the bar's items
// itself, with no WM_NCPAINT, until its very end.
const UINT kDrawChildButtons = ::RegisterWindowMessage(TEXT("Vantorel.DrawChildButtons"));
}  // namespace

LRESULT CMDIFrameWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT lResult = CFrameWnd::WindowProc(message, wParam, lParam);
    // The system draws the bar on these, the title's change included, with
    // no WM_NCPAINT for the latter.
    if (message == WM_NCPAINT || message == WM_NCACTIVATE || message == WM_SETTEXT ||
        message == kDrawChildButtons)
        DrawChildButtons();
    else if (message == WM_EXITMENULOOP)
        PostMessage(kDrawChildButtons);
    return lResult;
}

void CMDIFrameWnd::DrawChildButtons()
{
    HMENU hMenu = ::GetMenu(m_hWnd);
    BOOL bMaximized = FALSE;
    if (hMenu == NULL || MDIGetActive(&bMaximized) == NULL || !bMaximized)
        return;
    RECT window;
    ::GetWindowRect(m_hWnd, &window);
    HDC hDC = ::GetWindowDC(m_hWnd);
    for (int i = ::GetMenuItemCount(hMenu) - 1; i >= 0; --i)
    {
        MENUITEMINFO info = {sizeof info, MIIM_BITMAP | MIIM_STATE};
        RECT item;
        if (!::GetMenuItemInfo(hMenu, i, TRUE, &info) || !::GetMenuItemRect(m_hWnd, hMenu, i, &item))
            continue;
        UINT state;
        if (!CaptionButtonOf(info.hbmpItem, &state))
            continue;
        // Where the system draws its own: the item less a pixel each side.
        ::OffsetRect(&item, -window.left, -window.top);
        ::InflateRect(&item, -1, -1);
        if (info.fState & MFS_HILITE)
            state |= DFCS_PUSHED;
        ::DrawFrameControl(hDC, &item, DFC_CAPTION, state);
    }
    ::ReleaseDC(m_hWnd, hDC);
}

BOOL CMDIFrameWnd::OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext*)
{
    return CreateClient(lpcs, lpcs->hMenu);
}

BOOL CMDIFrameWnd::CreateClient(LPCREATESTRUCT, HMENU hMenu)
{
    CLIENTCREATESTRUCT ccs;
    ccs.hWindowMenu = GetWindowMenuPopup(hMenu);
    ccs.idFirstChild = AFX_IDM_FIRST_MDICHILD;
    m_hWndMDIClient = ::CreateWindowEx(WS_EX_CLIENTEDGE, TEXT("MDICLIENT"), NULL,
                                       WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_HSCROLL |
                                           WS_VSCROLL | MDIS_ALLCHILDSTYLES,
                                       0, 0, 0, 0, m_hWnd, (HMENU)(UINT_PTR)AFX_IDW_PANE_FIRST,
                                       AfxGetInstanceHandle(), &ccs);
    if (m_hWndMDIClient == NULL)
        return FALSE;
    ::SetProp(m_hWndMDIClient, kClientProcProp, (HANDLE)::GetWindowLongPtr(m_hWndMDIClient, GWLP_WNDPROC));
    ::SetWindowLongPtr(m_hWndMDIClient, GWLP_WNDPROC, (LONG_PTR)MDIClientProc);
    return TRUE;
}

LRESULT CMDIFrameWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::DefFrameProc(m_hWnd, m_hWndMDIClient, message, wParam, lParam);
}

CMDIChildWnd* CMDIFrameWnd::MDIGetActive(BOOL* pbMaximized) const
{
    BOOL bMaximized = FALSE;
    HWND hChild = m_hWndMDIClient != NULL
                      ? (HWND)::SendMessage(m_hWndMDIClient, WM_MDIGETACTIVE, 0, (LPARAM)&bMaximized)
                      : NULL;
    CMDIChildWnd* pChild = DYNAMIC_DOWNCAST(CMDIChildWnd, CWnd::FromHandlePermanent(hChild));
    if (pbMaximized != NULL)
        *pbMaximized = pChild != NULL && bMaximized;
    return pChild;
}

HMENU CMDIFrameWnd::MDISetMenu(HMENU hMenu, HMENU hWindowMenu)
{
    HMENU hBefore = ::GetMenu(m_hWnd);
    HMENU hOld = (HMENU)::SendMessage(m_hWndMDIClient, WM_MDISETMENU, (WPARAM)hMenu, (LPARAM)hWindowMenu);
    // Drawing the bar repaints the whole frame, the MDI client and every
    // child shown: only a new menu, or a maximised child's icon and buttons
    // on it, need that. The Window popup's list shows only when opened.
    BOOL bMaximized = FALSE;
    MDIGetActive(&bMaximized);
    HMENU hAfter = ::GetMenu(m_hWnd);
    if (hAfter != NULL && (hAfter != hBefore || bMaximized))
        DrawMenuBar();
    return hOld;
}

CFrameWnd* CMDIFrameWnd::GetActiveFrame()
{
    CMDIChildWnd* pChild = MDIGetActive();
    return pChild != NULL ? (CFrameWnd*)pChild : this;
}

void CMDIFrameWnd::OnUpdateFrameMenu(HMENU hMenuAlt)
{
    if (CMDIChildWnd* pChild = MDIGetActive())
    {
        pChild->OnUpdateFrameMenu(TRUE, pChild, hMenuAlt);
        return;
    }
    HMENU hMenu = hMenuAlt != NULL ? hMenuAlt : m_hMenuDefault;
    MDISetMenu(hMenu, GetWindowMenuPopup(hMenu));
}

void CMDIFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle)
{
    if ((GetStyle() & FWS_ADDTOTITLE) == 0)
        return;
    // A maximised child's title is shown by the MDI frame procedure itself.
    BOOL bMaximized = FALSE;
    CMDIChildWnd* pChild = MDIGetActive(&bMaximized);
    CDocument* pDoc = pChild != NULL && !bMaximized ? pChild->GetActiveDocument() : NULL;
    UpdateFrameTitleForDocument(bAddToTitle && pDoc != NULL ? (LPCTSTR)pChild->GetNumberedTitle(pDoc) : NULL);
}

BOOL CMDIFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    CMDIChildWnd* pChild = MDIGetActive();
    if (pChild != NULL && pChild->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

namespace
{
BOOL IsInControlBar(HWND hWnd)
{
    for (; hWnd != NULL; hWnd = ::GetParent(hWnd))
    {
        CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
        if (pWnd != NULL && pWnd->IsKindOf(RUNTIME_CLASS(CControlBar)))
            return TRUE;
    }
    return FALSE;
}

// The command that hAccel gives the key message, or 0.
UINT CommandOfKey(HACCEL hAccel, const MSG* pMsg)
{
    if (hAccel == NULL || (pMsg->message != WM_KEYDOWN && pMsg->message != WM_SYSKEYDOWN))
        return 0;
    std::vector<ACCEL> table(::CopyAcceleratorTable(hAccel, NULL, 0));
    ::CopyAcceleratorTable(hAccel, table.data(), (int)table.size());
    const BYTE held = (::GetKeyState(VK_SHIFT) < 0 ? FSHIFT : 0) | (::GetKeyState(VK_CONTROL) < 0 ? FCONTROL : 0) |
                      (::GetKeyState(VK_MENU) < 0 ? FALT : 0);
    for (const ACCEL& accel : table)
        if ((accel.fVirt & FVIRTKEY) && accel.key == pMsg->wParam &&
            (accel.fVirt & (FSHIFT | FCONTROL | FALT)) == held)
            return accel.cmd;
    return 0;
}
}  // namespace

BOOL CMDIFrameWnd::PreTranslateMessage(MSG* pMsg)
{
    if (CWnd::PreTranslateMessage(pMsg))
        return TRUE;
    if (pMsg->message < WM_KEYFIRST || pMsg->message > WM_KEYLAST)
        return FALSE;
    // A key goes to the window with the focus. The active child's keys act
    // in that child or in the frame itself; in a bar, a key of the frame's
    // acts only when the frame or the application handles its command, and
    // any other stays with the bar's window (an edit box's Ctrl+X).
    CMDIChildWnd* pChild = MDIGetActive();
    if (IsInControlBar(pMsg->hwnd))
    {
        const UINT nID = CommandOfKey(m_hAccelTable, pMsg);
        AFX_CMDHANDLERINFO info = {};
        if (nID != 0 && !CFrameWnd::OnCmdMsg(nID, CN_COMMAND, NULL, &info))
            return FALSE;
    }
    else if (pChild != NULL && pChild->PreTranslateMessage(pMsg))
        return TRUE;
    if (TranslateCommandKey(m_hAccelTable, pMsg))
        return TRUE;
    return (pMsg->message == WM_KEYDOWN || pMsg->message == WM_SYSKEYDOWN) &&
           ::TranslateMDISysAccel(m_hWndMDIClient, pMsg);
}

void CMDIFrameWnd::OnWindowCommand(UINT nID)
{
    switch (nID)
    {
    case ID_WINDOW_ARRANGE: MDIIconArrange(); break;
    case ID_WINDOW_CASCADE: MDICascade(); break;
    case ID_WINDOW_TILE_HORZ: MDITile(MDITILE_HORIZONTAL); break;
    case ID_WINDOW_TILE_VERT: MDITile(MDITILE_VERTICAL); break;
    }
}

void CMDIFrameWnd::OnUpdateWindowCommand(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(MDIGetActive() != NULL);
}

namespace
{
CDocument* ActiveChildDocument(const CMDIFrameWnd* pFrame, CMDIChildWnd** ppChild = NULL)
{
    CMDIChildWnd* pChild = pFrame->MDIGetActive();
    if (ppChild != NULL)
        *ppChild = pChild;
    CDocument* pDoc = pChild != NULL ? pChild->GetActiveDocument() : NULL;
    return pDoc != NULL && pDoc->GetDocTemplate() != NULL ? pDoc : NULL;
}
}  // namespace

void CMDIFrameWnd::OnWindowNew()
{
    CMDIChildWnd* pChild = NULL;
    CDocument* pDoc = ActiveChildDocument(this, &pChild);
    if (pDoc == NULL)
        return;
    CDocTemplate* pTemplate = pDoc->GetDocTemplate();
    if (CFrameWnd* pFrame = pTemplate->CreateNewFrame(pDoc, pChild))
        pTemplate->InitialUpdateFrame(pFrame, pDoc);
}

void CMDIFrameWnd::OnUpdateWindowNew(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(ActiveChildDocument(this) != NULL);
}

// ---------------------------------------------------------------- CMDIChildWnd

BEGIN_MESSAGE_MAP(CMDIChildWnd, CFrameWnd)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_MOVE()
    ON_WM_MOUSEACTIVATE()
    ON_MESSAGE(WM_MDIACTIVATE, OnMDIActivateMessage)
END_MESSAGE_MAP()

CMDIChildWnd::CMDIChildWnd() : m_hMenuShared(NULL), m_bOwnAccelTable(TRUE)
{
}

CMDIChildWnd::~CMDIChildWnd()
{
    if (!m_bOwnAccelTable)
        m_hAccelTable = NULL;  // the template's, not ours to destroy
}

BOOL CMDIChildWnd::PreCreateWindow(CREATESTRUCT& cs)
{
    cs.style |= WS_CHILD;
    return CFrameWnd::PreCreateWindow(cs);
}

BOOL CMDIChildWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                          CMDIFrameWnd* pParentWnd, CCreateContext* pContext)
{
    if (pParentWnd == NULL)
        pParentWnd = DYNAMIC_DOWNCAST(CMDIFrameWnd, AfxGetMainWnd());
    CREATESTRUCT cs = {};
    cs.lpszClass = lpszClassName;
    cs.lpszName = lpszWindowName;
    cs.style = dwStyle;
    if (pParentWnd == NULL || !PreCreateWindow(cs))
    {
        PostNcDestroy();
        return FALSE;
    }
    BOOL bDefault = ::EqualRect(&rect, &rectDefault);
    MDICREATESTRUCT mcs;
    mcs.szClass = cs.lpszClass;
    mcs.szTitle = cs.lpszName;
    mcs.hOwner = AfxGetInstanceHandle();
    mcs.x = bDefault ? CW_USEDEFAULT : rect.left;
    mcs.y = bDefault ? CW_USEDEFAULT : rect.top;
    mcs.cx = bDefault ? CW_USEDEFAULT : rect.right - rect.left;
    mcs.cy = bDefault ? CW_USEDEFAULT : rect.bottom - rect.top;
    // Shown (and maximised) only once complete.
    mcs.style = cs.style & ~(WS_MAXIMIZE | WS_VISIBLE);
    mcs.lParam = (LPARAM)pContext;
    m_strTitle = lpszWindowName;
    AfxHookWindowCreate(this);
    HWND hWnd = (HWND)::SendMessage(pParentWnd->m_hWndMDIClient, WM_MDICREATE, 0, (LPARAM)&mcs);
    AfxUnhookWindowCreate();
    if (hWnd == NULL)
    {
        // A child that failed in WM_CREATE was attached and destroyed already.
        if (m_hWnd == NULL)
            PostNcDestroy();
        return FALSE;
    }
    if (cs.style & WS_VISIBLE)
        ActivateFrame((cs.style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : -1);
    return TRUE;
}

BOOL CMDIChildWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext)
{
    m_nIDHelp = nIDResource;
    HINSTANCE hInst = AfxGetResourceHandle();
    CMultiDocTemplate* pTemplate =
        pContext != NULL ? DYNAMIC_DOWNCAST(CMultiDocTemplate, pContext->m_pNewDocTemplate) : NULL;
    if (pTemplate != NULL)
    {
        m_hMenuShared = pTemplate->m_hMenuShared;
        m_hAccelTable = pTemplate->m_hAccelTable;
        m_bOwnAccelTable = FALSE;
    }
    else if (m_hAccelTable == NULL)
    {
        m_hAccelTable = ::LoadAccelerators(hInst, MAKEINTRESOURCE(nIDResource));
    }
    LPCTSTR lpszClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(NULL, IDC_ARROW), (HBRUSH)(COLOR_WINDOW + 1),
                                            ::LoadIcon(hInst, MAKEINTRESOURCE(nIDResource)));
    // InitialUpdateFrame shows the child once its views are ready.
    if (!Create(lpszClass, FirstLineOf(nIDResource), dwDefaultStyle & ~WS_VISIBLE, rectDefault,
                DYNAMIC_DOWNCAST(CMDIFrameWnd, pParentWnd), pContext))
        return FALSE;
    if (pContext == NULL)
        SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE);
    return TRUE;
}

int CMDIChildWnd::OnCreate(LPCREATESTRUCT lpcs)
{
    MDICREATESTRUCT* pMCS = (MDICREATESTRUCT*)lpcs->lpCreateParams;
    return OnCreateHelper(lpcs, pMCS != NULL ? (CCreateContext*)pMCS->lParam : NULL);
}

void CMDIChildWnd::OnSize(UINT nType, int cx, int cy)
{
    CFrameWnd::OnSize(nType, cx, cy);
    // Maximising or restoring (also by Tile or Cascade) changes who shows
    // the document's name: the frame's own title or the MDI client's caption.
    CMDIFrameWnd* pFrame = GetMDIFrame();
    if (pFrame != NULL && (nType == SIZE_MAXIMIZED || nType == SIZE_RESTORED))
        pFrame->OnUpdateFrameTitle(TRUE);
}

void CMDIChildWnd::OnMove(int x, int y)
{
    CFrameWnd::OnMove(x, y);
    // The system's MDI client works out its scroll bars again after a
    // child's size changes, not after a move: asked here, so that a child
    // moved past an edge can be scrolled to, and one moved back in lets the
    // bars go.
    UpdateClientScrollBars(::GetParent(m_hWnd));
}

CMDIFrameWnd* CMDIChildWnd::GetMDIFrame() const
{
    return DYNAMIC_DOWNCAST(CMDIFrameWnd, CWnd::FromHandlePermanent(::GetParent(::GetParent(m_hWnd))));
}

LRESULT CMDIChildWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::DefMDIChildProc(m_hWnd, message, wParam, lParam);
}

BOOL CMDIChildWnd::DestroyWindow()
{
    if (m_hWnd == NULL)
        return FALSE;
    // The MDI client takes the child off its Window menu and activates the next.
    MDIDestroy();
    return TRUE;
}

void CMDIChildWnd::ActivateFrame(int nCmdShow)
{
    if (nCmdShow == -1)
    {
        BOOL bMaximized = FALSE;
        CMDIChildWnd* pActive = GetMDIFrame()->MDIGetActive(&bMaximized);
        if (!IsWindowVisible())
            nCmdShow = pActive != NULL && pActive != this && bMaximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
        else
            nCmdShow = IsIconic() ? SW_RESTORE : SW_SHOW;
    }
    ShowWindow(nCmdShow);
    MDIActivate();
}

void CMDIChildWnd::OnUpdateFrameMenu(BOOL bActivate, CWnd* pActivateWnd, HMENU hMenuAlt)
{
    if (!bActivate && pActivateWnd != NULL)
        return;  // the child being activated puts up its own menu
    CMDIFrameWnd* pFrame = GetMDIFrame();
    HMENU hMenu = bActivate ? (hMenuAlt != NULL ? hMenuAlt : m_hMenuShared) : NULL;
    if (hMenu == NULL)
        hMenu = pFrame->m_hMenuDefault;
    pFrame->MDISetMenu(hMenu, CMDIFrameWnd::GetWindowMenuPopup(hMenu));
}

void CMDIChildWnd::OnUpdateFrameTitle(BOOL bAddToTitle)
{
    GetMDIFrame()->OnUpdateFrameTitle(bAddToTitle);
    if ((GetStyle() & FWS_ADDTOTITLE) == 0)
        return;
    CDocument* pDoc = GetActiveDocument();
    CString text = bAddToTitle && pDoc != NULL ? GetNumberedTitle(pDoc) : m_strTitle;
    CString current;
    GetWindowText(current);
    if (current == text)
        return;
    SetWindowText(text);
    // The Window menu names the child by its text; a child window procedure
    // need not renew the entry, so the client makes the list again.
    ::SendMessage(GetMDIFrame()->m_hWndMDIClient, WM_MDIREFRESHMENU, 0, 0);
}

BOOL CMDIChildWnd::PreTranslateMessage(MSG* pMsg)
{
    if (CWnd::PreTranslateMessage(pMsg))
        return TRUE;
    // A child has no menu: its accelerators work for the MDI frame's menu.
    return GetMDIFrame()->TranslateCommandKey(m_hAccelTable, pMsg);
}

LRESULT CMDIChildWnd::OnMDIActivateMessage(WPARAM wParam, LPARAM lParam)
{
    // Sent to the child losing activation (wParam) and to the one gaining it (lParam).
    OnMDIActivate((HWND)lParam == m_hWnd, CWnd::FromHandle((HWND)lParam), CWnd::FromHandle((HWND)wParam));
    return 0;
}

void CMDIChildWnd::OnMDIActivate(BOOL bActivate, CWnd* pActivateWnd, CWnd* pDeactivateWnd)
{
    (void)pDeactivateWnd;
    Default();
    OnUpdateFrameMenu(bActivate, pActivateWnd, NULL);
    if (m_pViewActive != NULL)
        m_pViewActive->OnActivateView(bActivate, m_pViewActive, m_pViewActive);
    // The last child still counts as active while it goes: its frame's
    // title waits for idle time then.
    if (bActivate)
        GetMDIFrame()->OnUpdateFrameTitle(TRUE);
    else if (pActivateWnd == NULL)
        GetMDIFrame()->m_nIdleFlags |= idleTitle;
}

int CMDIChildWnd::OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message)
{
    int nResult = CFrameWnd::OnMouseActivate(pDesktopWnd, nHitTest, message);
    if (nResult == MA_NOACTIVATE || nResult == MA_NOACTIVATEANDEAT)
        return nResult;
    if (GetMDIFrame()->MDIGetActive() != this)
        MDIActivate();
    return nResult;
}
