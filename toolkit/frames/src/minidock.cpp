#include <frames/dockcontext.h>
#include <frames/minidock.h>

#include <windowsx.h>

IMPLEMENT_DYNCREATE(SECMiniDockFrameWnd, CMiniDockFrameWnd)

BEGIN_MESSAGE_MAP(SECMiniDockFrameWnd, CMiniDockFrameWnd)
    ON_MESSAGE(WM_NCLBUTTONDOWN, OnNcLButtonDown)
    ON_MESSAGE(WM_PARENTNOTIFY, OnParentNotify)
END_MESSAGE_MAP()

SECMiniDockFrameWnd::SECMiniDockFrameWnd() : m_wndSECDockBar(TRUE)
{
}

BOOL SECMiniDockFrameWnd::Create(CWnd* pParent, DWORD dwBarStyle)
{
    m_bInRecalcLayout = TRUE;
    DWORD dwStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | FWS_SNAPTOBARS | MFS_BLOCKSYSMENU | MFS_4THICKFRAME |
                    MFS_SYNCACTIVE;
    if (!(dwBarStyle & CBRS_SIZE_DYNAMIC))
        dwStyle |= MFS_MOVEFRAME;
    if (!CMiniFrameWnd::CreateEx(0, NULL, TEXT(""), dwStyle, rectDefault, pParent))
    {
        m_bInRecalcLayout = FALSE;
        return FALSE;
    }
    if (CMenu* pSysMenu = GetSystemMenu(FALSE))
    {
        for (UINT nCommand : { SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, SC_RESTORE })
            pSysMenu->DeleteMenu(nCommand, MF_BYCOMMAND);
    }
    // The dock bar is made as the parent's child, so that it joins the
    // parent's bars (and its saved layout), then moves in here.
    DWORD dwAlign = (dwBarStyle & (CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT)) ? CBRS_ALIGN_LEFT : CBRS_ALIGN_TOP;
    BOOL bDockBar = m_wndSECDockBar.Create(pParent, WS_CHILD | WS_VISIBLE | dwAlign | (dwBarStyle & CBRS_FLOAT_MULTI),
                                           AFX_IDW_DOCKBAR_FLOAT);
    if (bDockBar)
        m_wndSECDockBar.SetParent(this);
    m_bInRecalcLayout = FALSE;
    return bDockBar;
}

void SECMiniDockFrameWnd::RecalcLayoutAndMove(int x, int y)
{
    if (m_bInRecalcLayout)
        return;
    SetWindowPos(NULL, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    RecalcLayout();
}

void SECMiniDockFrameWnd::EnableFreeSizing()
{
    m_dwFrameStyle = (m_dwFrameStyle & ~(MFS_4THICKFRAME | MFS_MOVEFRAME)) | MFS_THICKFRAME;
    ModifyStyle(0, WS_THICKFRAME);
}

LRESULT SECMiniDockFrameWnd::OnNcLButtonDown(WPARAM wParam, LPARAM lParam)
{
    BringWindowToTop();
    return CMiniDockFrameWnd::OnNcLButtonDown(wParam, lParam);
}

LRESULT SECMiniDockFrameWnd::OnParentNotify(WPARAM wParam, LPARAM lParam)
{
    // A click in any of its windows brings the frame to the top.
    if (LOWORD(wParam) == WM_LBUTTONDOWN)
        BringWindowToTop();
    (void)lParam;
    return Default();
}
