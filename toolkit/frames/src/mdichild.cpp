#include <frames/controlbar.h>
#include <frames/mdiframe.h>
#include <frames/workbook.h>

IMPLEMENT_DYNCREATE(SECMDIChildWnd, CMDIChildWnd)
IMPLEMENT_DYNCREATE(SECControlBarMDIChildWnd, SECMDIChildWnd)

// ------------------------------------------------------- document children

BEGIN_MESSAGE_MAP(SECMDIChildWnd, CMDIChildWnd)
    ON_WM_MOUSEACTIVATE()
    ON_MESSAGE(WM_CHILDACTIVATE, OnChildActivate)
    ON_MESSAGE(WM_MDIACTIVATE, OnMDIActivateMessage)
    ON_WM_SIZE()
END_MESSAGE_MAP()

SECMDIChildWnd::SECMDIChildWnd() : m_nIDResource(0), m_nMenuBarMenuID(0), m_hMenuAlt(NULL), m_bShowing(FALSE)
{
}

void SECMDIChildWnd::ActivateFrame(int nCmdShow)
{
    m_bShowing = !IsWindowVisible();
    CMDIChildWnd::ActivateFrame(nCmdShow);
    m_bShowing = FALSE;
}

BOOL SECMDIChildWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext)
{
    m_nIDResource = nIDResource;
    // The child is activated while it is made: its menu-bar id comes first.
    auto* pFrame = DYNAMIC_DOWNCAST(SECMDIFrameWnd, pParentWnd != NULL ? pParentWnd : AfxGetMainWnd());
    if (pFrame != NULL && pFrame->GetMenuBar() != NULL)
    {
        auto* pTemplate = pContext != NULL ? DYNAMIC_DOWNCAST(CMultiDocTemplate, pContext->m_pNewDocTemplate) : NULL;
        m_nMenuBarMenuID = pTemplate != NULL ? pTemplate->GetResourceID() : nIDResource;
    }
    if (!CMDIChildWnd::LoadFrame(nIDResource, dwDefaultStyle | WS_CHILD, pParentWnd, pContext))
        return FALSE;
    if (m_nMenuBarMenuID != 0)
        m_hMenuShared = NULL;  // the menu bar shows the template's menu
    return TRUE;
}

SECMDIFrameWnd* SECMDIChildWnd::GetSECMDIFrame() const
{
    return DYNAMIC_DOWNCAST(SECMDIFrameWnd, GetMDIFrame());
}

SECMDIFrameWnd* SECMDIChildWnd::GetMenuBarFrame() const
{
    SECMDIFrameWnd* pFrame = GetSECMDIFrame();
    return pFrame != NULL && pFrame->GetMenuBar() != NULL ? pFrame : NULL;
}

void SECMDIChildWnd::OnUpdateFrameMenu(BOOL bActivate, CWnd* pActivateWnd, HMENU hMenuAlt)
{
    m_hMenuAlt = hMenuAlt;
    SECMDIFrameWnd* pMenuBarFrame = GetMenuBarFrame();
    if (pMenuBarFrame != NULL)
        m_hMenuShared = NULL;  // no menu on the frame's window: the bar shows it
    CMDIChildWnd::OnUpdateFrameMenu(bActivate, pActivateWnd, hMenuAlt);
    if (pMenuBarFrame != NULL)
        pMenuBarFrame->RefreshWindowMenu();
}

void SECMDIChildWnd::RefreshFrameMenu(CWnd* pActivateWnd)
{
    OnUpdateFrameMenu(TRUE, pActivateWnd, m_hMenuAlt);
}

// An MDI child that becomes active takes the place of an active floating
// frame. Its frame may be a plain MDI frame, which has none.
int SECMDIChildWnd::OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message)
{
    SECMDIFrameWnd* pFrame = GetSECMDIFrame();
    if (pFrame != NULL)
        pFrame->DeactivateFloatingFrame(FALSE);
    int nResult = CMDIChildWnd::OnMouseActivate(pDesktopWnd, nHitTest, message);
    if (pFrame != NULL)
        pFrame->SetMenuBarMenu(m_nMenuBarMenuID);
    return nResult;
}

LRESULT SECMDIChildWnd::OnChildActivate(WPARAM, LPARAM)
{
    if (SECMDIFrameWnd* pFrame = GetSECMDIFrame())
        pFrame->DeactivateFloatingFrame(FALSE);
    return Default();
}

// The menu bar shows the active child's menu, and the frame's own once the
// last child went without a successor.
LRESULT SECMDIChildWnd::OnMDIActivateMessage(WPARAM wParam, LPARAM lParam)
{
    LRESULT lResult = CMDIChildWnd::OnMDIActivateMessage(wParam, lParam);
    SECMDIFrameWnd* pFrame = GetMenuBarFrame();
    if (pFrame != NULL && m_nMenuBarMenuID != 0)
    {
        if ((HWND)lParam == m_hWnd)
            pFrame->SetMenuBarMenu(m_nMenuBarMenuID);
        else if (lParam == 0)
            pFrame->SetMenuBarMenu((UINT)-1);
    }
    if ((HWND)lParam == m_hWnd)
    {
        // The menu bar may have changed its row, and a maximised window
        // closed over this one leaves what it showed: the frame lays out its
        // bars again and this window paints all it shows, its panes'
        // headers and scroll bars included.
        // A child that is being shown is painted whole by its showing.
        if (CFrameWnd* pMain = GetMDIFrame())
            pMain->RecalcLayout();
        if (!m_bShowing)
            RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    }
    return lResult;
}

// Maximising, restoring and minimising show or hide the child's icon and
// caption buttons on the menu bar.
void SECMDIChildWnd::OnSize(UINT nType, int cx, int cy)
{
    if (nType == SIZE_RESTORED || nType == SIZE_MINIMIZED || nType == SIZE_MAXIMIZED)
    {
        if (SECMDIFrameWnd* pFrame = GetMenuBarFrame())
            pFrame->RefreshMenuBar();
    }
    CMDIChildWnd::OnSize(nType, cx, cy);
}

// ---------------------------------------------- children that float bars

BEGIN_MESSAGE_MAP(SECControlBarMDIChildWnd, SECMDIChildWnd)
    SEC_FLOAT_BAR_CHILD_MESSAGES()
END_MESSAGE_MAP()

template <class TBase>
SECFloatBarChild<TBase>::SECFloatBarChild() : m_wndSECDockBar(TRUE), m_sizeClient(0, 0), m_bUserSizing(FALSE)
{
    m_wndSECDockBar.m_bMdiChild = TRUE;
}

template <class TBase>
BOOL SECFloatBarChild<TBase>::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!TBase::PreCreateWindow(cs))
        return FALSE;
    cs.dwExStyle &= ~WS_EX_CLIENTEDGE;
    return TRUE;
}

template <class TBase>
BOOL SECFloatBarChild<TBase>::OnCreateClient(LPCREATESTRUCT, CCreateContext*)
{
    // Made as the MDI frame's child, so that it joins the frame's bars
    // (and its saved layout), then moved in here. Top-aligned as a floating
    // frame's: a bar keeps its floating size and is not stretched along it.
    if (!m_wndSECDockBar.Create(this->GetParentFrame(), WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP,
                                AFX_IDW_DOCKBAR_FLOAT))
        return FALSE;
    m_wndSECDockBar.SetParent(this);
    return TRUE;
}

template <class TBase>
CControlBar* SECFloatBarChild<TBase>::GetSingleBar() const
{
    if (m_wndSECDockBar.m_hWnd == NULL || (m_wndSECDockBar.m_dwStyle & CBRS_FLOAT_MULTI))
        return NULL;
    return m_wndSECDockBar.GetFirstBar();
}

// The child shows while it holds a visible bar, like a floating frame.
template <class TBase>
void SECFloatBarChild<TBase>::RecalcLayout(BOOL bNotify)
{
    if (this->m_bInRecalcLayout || m_wndSECDockBar.m_hWnd == NULL)
        return;
    if (m_wndSECDockBar.GetDockedVisibleCount() == 0)
    {
        this->ShowWindow(SW_HIDE);
        return;
    }
    TBase::RecalcLayout(bNotify);
    CString title, current;
    m_wndSECDockBar.GetWindowText(title);
    this->GetWindowText(current);
    if (title != current)
        this->SetWindowText(title);
    if (!this->IsWindowVisible())
        this->ShowWindow(SW_SHOWNA);
}

template <class TBase>
void SECFloatBarChild<TBase>::SizeToBars()
{
    CRect size;
    CRect unbounded(0, 0, 32767, 32767);
    this->RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST, CWnd::reposQuery, &size, &unbounded, FALSE);
    this->CalcWindowRect(&size);
    this->SetWindowPos(NULL, 0, 0, size.Width(), size.Height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// While the user sizes the child, a bar alone in it grows and shrinks with
// the client area; sizes the program gives (a layout, a restored
// placement) leave the bar's own size alone.
template <class TBase>
void SECFloatBarChild<TBase>::OnSize(UINT nType, int cx, int cy)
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
    TBase::OnSize(nType, cx, cy);
}

template <class TBase>
LRESULT SECFloatBarChild<TBase>::OnEnterSizeMove(WPARAM, LPARAM)
{
    m_bUserSizing = TRUE;
    return this->Default();
}

template <class TBase>
LRESULT SECFloatBarChild<TBase>::OnExitSizeMove(WPARAM, LPARAM)
{
    m_bUserSizing = FALSE;
    return this->Default();
}

// Closing a child with one bar hides the bar (and with it the child).
template <class TBase>
void SECFloatBarChild<TBase>::OnClose()
{
    CControlBar* pBar = GetSingleBar();
    CFrameWnd* pDockSite = pBar != NULL ? pBar->GetDockingFrame() : NULL;
    if (pDockSite == NULL)
    {
        TBase::OnClose();
        return;
    }
    ::SendMessage(::GetParent(this->m_hWnd), WM_MDIRESTORE, (WPARAM)this->m_hWnd, 0);
    pDockSite->ShowControlBar(pBar, FALSE, FALSE);
}

// Where the child stands is where the bar floats as an MDI child next time.
template <class TBase>
void SECFloatBarChild<TBase>::OnWindowPosChanged(WINDOWPOS* lpwndpos)
{
    CControlBar* pBar = GetSingleBar();
    if (pBar != NULL && pBar->m_pDockContext != NULL)
    {
        CRect rect;
        this->GetWindowRect(&rect);
        pBar->m_pDockContext->m_ptMRUFloatPos = rect.TopLeft();
    }
    TBase::OnWindowPosChanged(lpwndpos);
}

template <class TBase>
void SECFloatBarChild<TBase>::OnShowWindow(BOOL bShow, UINT nStatus)
{
    TBase::OnShowWindow(bShow, nStatus);
    // The Window menu lists only the children that show.
    ::PostMessage(::GetParent(this->m_hWnd), WM_MDIREFRESHMENU, 0, 0);
}

template class SECFloatBarChild<SECMDIChildWnd>;
template class SECFloatBarChild<SECWorksheet>;
