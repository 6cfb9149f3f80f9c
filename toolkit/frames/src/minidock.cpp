/*
 * Runs a floating frame for dock bars. After creation it removes SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE
 * and SC_RESTORE from its system menu. It calls RaiseToTop before default handling when its
 * non-client area is clicked, or when a child window reports a left button press.
 * RecalcLayoutAndMove moves it and lays it out, and EnableFreeSizing switches its sizing frame
 * style.
 */
#include <frames/dockcontext.h>
#include <frames/minidock.h>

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
    // The frame docks its bar in its toolkit dock bar (DockBarToCreate).
    if (!CMiniDockFrameWnd::Create(pParent, dwBarStyle))
        return FALSE;
    if (CMenu* pSysMenu = GetSystemMenu(FALSE))
    {
        for (UINT nCommand : { SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, SC_RESTORE })
            pSysMenu->DeleteMenu(nCommand, MF_BYCOMMAND);
    }
    return TRUE;
}

void SECMiniDockFrameWnd::RecalcLayoutAndMove(int x, int y)
{
    // Skipped while a layout pass is running, so a move asked for from inside RecalcLayout does
    // not start a nested layout.
    if (m_bInRecalcLayout)
        return;
    SetWindowPos(NULL, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    RecalcLayout();
}

void SECMiniDockFrameWnd::EnableFreeSizing(BOOL bFree)
{
    // Free sizing clears MFS_4THICKFRAME and MFS_MOVEFRAME and sets MFS_THICKFRAME. Otherwise
    // MFS_4THICKFRAME is only added, so an MFS_THICKFRAME set earlier stays. WS_THICKFRAME is
    // added in both cases.
    if (bFree)
        m_dwFrameStyle = (m_dwFrameStyle & ~(MFS_4THICKFRAME | MFS_MOVEFRAME)) | MFS_THICKFRAME;
    else
        m_dwFrameStyle |= MFS_4THICKFRAME;
    ModifyStyle(0, WS_THICKFRAME, SWP_NOSIZE | SWP_NOMOVE);
}

LRESULT SECMiniDockFrameWnd::OnNcLButtonDown(WPARAM wParam, LPARAM lParam)
{
    RaiseToTop();
    return CMiniDockFrameWnd::OnNcLButtonDown(wParam, lParam);
}

LRESULT SECMiniDockFrameWnd::OnParentNotify(WPARAM wParam, LPARAM lParam)
{
    // A click in any of its windows brings the frame to the top.
    if (LOWORD(wParam) == WM_LBUTTONDOWN)
        RaiseToTop();
    (void)lParam;
    // Default passes the notification on unchanged after the raise.
    return Default();
}
