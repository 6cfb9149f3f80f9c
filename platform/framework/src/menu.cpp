/*
 * Wraps menu handles in CMenu objects through the menus handle map held in the framework's window
 * state. Attach and Detach bind and unbind a handle, and DestroyMenu detaches before it destroys.
 * TrackPopupMenu records the menu being tracked in that shared state only for the length of the
 * call.
 */
#include "handlemap.h"

IMPLEMENT_DYNCREATE(CMenu, CObject)

CMenu* CMenu::FromHandle(HMENU hMenu)
{
    return AfxGetWndState()->menus.FromHandle(hMenu);
}

CMenu* CMenu::FromHandlePermanent(HMENU hMenu)
{
    return AfxLookupPermanent(&AfxWndState::menus, hMenu);
}

void CMenu::DeleteTempMap()
{
    AfxGetWndState()->menus.DeleteTemp();
}

BOOL CMenu::Attach(HMENU hMenu)
{
    return AfxGetWndState()->menus.Attach(this, hMenu);
}

HMENU CMenu::Detach()
{
    return AfxGetWndState()->menus.Detach(this, m_hMenu);
}

BOOL CMenu::LoadMenu(LPCTSTR lpszResourceName)
{
    return Attach(::LoadMenu(AfxGetResourceHandle(), lpszResourceName));
}

BOOL CMenu::DestroyMenu()
{
    if (m_hMenu == NULL)
        return FALSE;
    return ::DestroyMenu(Detach());
}

int CMenu::GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const
{
    // With no buffer the call returns the text length without the terminator, so an item "Open"
    // gives n = 4 and a five-character buffer.
    int n = ::GetMenuString(m_hMenu, nIDItem, NULL, 0, nFlags);
    ::GetMenuString(m_hMenu, nIDItem, rString.GetBuffer(n + 1), n + 1, nFlags);
    rString.ReleaseBuffer();
    return rString.GetLength();
}

BOOL CMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect)
{
    AfxWndState* pState = AfxGetWndState();
    // The earlier tracking menu is saved and put back, so a nested track leaves the outer value in
    // place.
    HMENU hMenuSaved = pState->hMenuTracking;
    pState->hMenuTracking = m_hMenu;
    BOOL bResult = ::TrackPopupMenu(m_hMenu, nFlags, x, y, 0, pWnd->GetSafeHwnd(), lpRect);
    pState->hMenuTracking = hMenuSaved;
    return bResult;
}
