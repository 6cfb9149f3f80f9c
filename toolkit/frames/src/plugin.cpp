/*
 * Borrows a host window's handle between Attach and Detach, without subclassing, so that the
 * plug-in's own message map can handle the host's messages when OnWndMsg is called. While
 * detached, OnCmdMsg, OnWndMsg and DefWindowProc do nothing.
 */
#include <frames/plugin.h>

IMPLEMENT_DYNAMIC(SECWndPlugIn, CWnd)

SECWndPlugIn::SECWndPlugIn()
    : m_bConsumed(FALSE), m_bAllowDefault(FALSE), m_bResultSet(FALSE), m_lResult(0), m_bAttached(FALSE)
{
}

SECWndPlugIn::~SECWndPlugIn()
{
    // The handle is borrowed: CWnd's destructor must not see it.
    Detach();
}

BOOL SECWndPlugIn::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    return m_bAttached && CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL SECWndPlugIn::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (!m_bAttached)
        return FALSE;
    // Both flags are reset for each message, so a handler's choice applies only to the message it
    // handled.
    m_bConsumed = FALSE;
    m_bAllowDefault = FALSE;
    // Only the plug-in's own map: reflection to children and the framework's
    // menu handling stay the host's.
    BOOL bHandled;
    AFX_MSGCALL call = { message, wParam, lParam, 0, NULL, 0 };
    // A WM_COMMAND with no control handle, as from a menu or accelerator, goes through command
    // routing; other messages go through the map entries.
    if (message == WM_COMMAND && lParam == 0)
        bHandled = OnCmdMsg(LOWORD(wParam), CN_COMMAND, NULL, NULL);
    else
        bHandled = DispatchEntries(message, 0, 0, call, NULL);
    // A result from SetResult wins even when no entry handled the message. It is cleared so it
    // does not carry into the next message.
    if (m_bResultSet)
    {
        m_bResultSet = FALSE;
        *pResult = m_lResult;
    }
    else if (bHandled)
    {
        *pResult = call.lResult;
    }
    return bHandled;
}

LRESULT SECWndPlugIn::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!m_bAttached || !m_bAllowDefault)
        return 0;
    return CWnd::DefWindowProc(message, wParam, lParam);
}

void SECWndPlugIn::SetResult(LRESULT lResult)
{
    m_bResultSet = TRUE;
    m_lResult = lResult;
}

BOOL SECWndPlugIn::Attach(CWnd* pHost)
{
    if (pHost == NULL)
        return FALSE;
    // Only the handle is copied; the window is neither subclassed nor added to a handle map.
    m_hWnd = pHost->m_hWnd;
    m_bAttached = TRUE;
    return TRUE;
}

HWND SECWndPlugIn::Detach()
{
    HWND hWnd = m_hWnd;
    m_hWnd = NULL;
    m_bAttached = FALSE;
    return hWnd;
}

void SECWndPlugIn::OnHostMessageDone(UINT, WPARAM, LPARAM)
{
}
