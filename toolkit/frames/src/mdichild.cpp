#include <frames/controlbar.h>
#include <frames/mdiframe.h>

IMPLEMENT_DYNCREATE(SECMDIChildWnd, CMDIChildWnd)
IMPLEMENT_DYNCREATE(SECControlBarMDIChildWnd, SECMDIChildWnd)

// ------------------------------------------------------- document children

BEGIN_MESSAGE_MAP(SECMDIChildWnd, CMDIChildWnd)
    ON_WM_MOUSEACTIVATE()
    ON_MESSAGE(WM_CHILDACTIVATE, OnChildActivate)
END_MESSAGE_MAP()

SECMDIChildWnd::SECMDIChildWnd() : m_nIDResource(0)
{
}

BOOL SECMDIChildWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext)
{
    m_nIDResource = nIDResource;
    return CMDIChildWnd::LoadFrame(nIDResource, dwDefaultStyle | WS_CHILD, pParentWnd, pContext);
}

SECMDIFrameWnd* SECMDIChildWnd::GetSECMDIFrame() const
{
    return DYNAMIC_DOWNCAST(SECMDIFrameWnd, GetMDIFrame());
}

// An MDI child that becomes active takes the place of an active floating
// frame. Its frame may be a plain MDI frame, which has none.
int SECMDIChildWnd::OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message)
{
    if (SECMDIFrameWnd* pFrame = GetSECMDIFrame())
        pFrame->DeactivateFloatingFrame(FALSE);
    return CMDIChildWnd::OnMouseActivate(pDesktopWnd, nHitTest, message);
}

LRESULT SECMDIChildWnd::OnChildActivate(WPARAM, LPARAM)
{
    if (SECMDIFrameWnd* pFrame = GetSECMDIFrame())
        pFrame->DeactivateFloatingFrame(FALSE);
    return Default();
}

// ---------------------------------------------- children that float bars

BEGIN_MESSAGE_MAP(SECControlBarMDIChildWnd, SECMDIChildWnd)
    ON_WM_SIZE()
    ON_WM_CLOSE()
    ON_WM_WINDOWPOSCHANGED()
    ON_WM_SHOWWINDOW()
    ON_MESSAGE(WM_ENTERSIZEMOVE, OnEnterSizeMove)
    ON_MESSAGE(WM_EXITSIZEMOVE, OnExitSizeMove)
END_MESSAGE_MAP()

SECControlBarMDIChildWnd::SECControlBarMDIChildWnd()
    : m_wndSECDockBar(TRUE), m_sizeClient(0, 0), m_bUserSizing(FALSE)
{
    m_wndSECDockBar.m_bMdiChild = TRUE;
}

BOOL SECControlBarMDIChildWnd::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!SECMDIChildWnd::PreCreateWindow(cs))
        return FALSE;
    cs.dwExStyle &= ~WS_EX_CLIENTEDGE;
    return TRUE;
}

BOOL SECControlBarMDIChildWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext*)
{
    // Made as the MDI frame's child, so that it joins the frame's bars
    // (and its saved layout), then moved in here. Top-aligned as a floating
    // frame's: a bar keeps its floating size and is not stretched along it.
    if (!m_wndSECDockBar.Create(GetParentFrame(), WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, AFX_IDW_DOCKBAR_FLOAT))
        return FALSE;
    m_wndSECDockBar.SetParent(this);
    return TRUE;
}

CControlBar* SECControlBarMDIChildWnd::GetSingleBar() const
{
    if (m_wndSECDockBar.m_hWnd == NULL || (m_wndSECDockBar.m_dwStyle & CBRS_FLOAT_MULTI))
        return NULL;
    for (int i = 1; i < (int)m_wndSECDockBar.m_arrBars.GetSize(); ++i)
    {
        if (CControlBar* pBar = m_wndSECDockBar.GetDockedControlBar(i))
            return pBar;
    }
    return NULL;
}

// The child shows while it holds a visible bar, like a floating frame.
void SECControlBarMDIChildWnd::RecalcLayout(BOOL bNotify)
{
    if (m_bInRecalcLayout || m_wndSECDockBar.m_hWnd == NULL)
        return;
    if (m_wndSECDockBar.GetDockedVisibleCount() == 0)
    {
        ShowWindow(SW_HIDE);
        return;
    }
    SECMDIChildWnd::RecalcLayout(bNotify);
    CString title;
    m_wndSECDockBar.GetWindowText(title);
    SetWindowText(title);
    if (!IsWindowVisible())
        ShowWindow(SW_SHOWNA);
}

void SECControlBarMDIChildWnd::SizeToBars()
{
    CRect size;
    CRect unbounded(0, 0, 32767, 32767);
    RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST, reposQuery, &size, &unbounded, FALSE);
    CalcWindowRect(&size);
    SetWindowPos(NULL, 0, 0, size.Width(), size.Height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// While the user sizes the child, a bar alone in it grows and shrinks with
// the client area; sizes the program gives (a layout, a restored
// placement) leave the bar's own size alone.
void SECControlBarMDIChildWnd::OnSize(UINT nType, int cx, int cy)
{
    CControlBar* pBar = GetSingleBar();
    if (m_bUserSizing && pBar != NULL && pBar->IsVisible() && nType == SIZE_RESTORED)
    {
        CSize change = CSize(cx, cy) - m_sizeClient;
        CSize size = pBar->CalcDynamicLayout(-1, LM_HORZ | LM_MRUWIDTH);
        if (change.cx != 0)
            pBar->CalcDynamicLayout(size.cx + change.cx, LM_MRUWIDTH | LM_COMMIT);
        if (change.cy != 0)
            pBar->CalcDynamicLayout(size.cy + change.cy, LM_LENGTHY | LM_MRUWIDTH | LM_COMMIT);
    }
    m_sizeClient = CSize(cx, cy);
    SECMDIChildWnd::OnSize(nType, cx, cy);
}

LRESULT SECControlBarMDIChildWnd::OnEnterSizeMove(WPARAM, LPARAM)
{
    m_bUserSizing = TRUE;
    return Default();
}

LRESULT SECControlBarMDIChildWnd::OnExitSizeMove(WPARAM, LPARAM)
{
    m_bUserSizing = FALSE;
    return Default();
}

// Closing a child with one bar hides the bar (and with it the child).
void SECControlBarMDIChildWnd::OnClose()
{
    CControlBar* pBar = GetSingleBar();
    CFrameWnd* pDockSite = pBar != NULL ? pBar->GetDockingFrame() : NULL;
    if (pDockSite == NULL)
    {
        SECMDIChildWnd::OnClose();
        return;
    }
    ::SendMessage(::GetParent(m_hWnd), WM_MDIRESTORE, (WPARAM)m_hWnd, 0);
    pDockSite->ShowControlBar(pBar, FALSE, FALSE);
}

// Where the child stands is where the bar floats as an MDI child next time.
void SECControlBarMDIChildWnd::OnWindowPosChanged(WINDOWPOS* lpwndpos)
{
    CControlBar* pBar = GetSingleBar();
    if (pBar != NULL && pBar->m_pDockContext != NULL)
    {
        CRect rect;
        GetWindowRect(&rect);
        pBar->m_pDockContext->m_ptMRUFloatPos = rect.TopLeft();
    }
    SECMDIChildWnd::OnWindowPosChanged(lpwndpos);
}

void SECControlBarMDIChildWnd::OnShowWindow(BOOL bShow, UINT nStatus)
{
    SECMDIChildWnd::OnShowWindow(bShow, nStatus);
    // The Window menu lists only the children that show.
    ::PostMessage(::GetParent(m_hWnd), WM_MDIREFRESHMENU, 0, 0);
}
