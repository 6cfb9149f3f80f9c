/*
 * Lets control bars float as MDI child windows inside the client area, tracks a floating frame
 * that can take the place of the active MDI child, and keeps the menu bar's menus in step with
 * whichever frame is active. FloatControlBarInMdiChild chooses a client position, cascading from
 * m_ptNextMdiFloat when no point is given. It then either moves the frame SECLoneFloatingFrame
 * returns or builds a new child through CreateMdiFloatingFrame. m_pActiveFloatingFrame is set by
 * SetActiveFloatingFrame and cleared by DeactivateFloatingFrame. GetActiveFrame, OnCmdMsg, help,
 * app activation and menu updates check it before the MDI active child. Menus held in
 * m_mapTemplateMenus belong to the frame, and the destructor destroys each one.
 */
#include <frames/controlbar.h>
#include <frames/dockcontext.h>
#include <frames/dockstate.h>
#include <frames/framewnd.h>
#include <frames/mdiframe.h>
#include <frames/menubar.h>
#include <frames/templateutils.h>

#include <algorithm>

IMPLEMENT_DYNCREATE(SECMDIFrameWnd, CMDIFrameWnd)

const CPoint SECMDIFrameWnd::s_ptFirstMdiFloat(30, 30);
// Each unplaced float moves the next position by this step, so successive bars land at (30,30),
// (50,53), (70,76) and so on.
const CSize SECMDIFrameWnd::s_sizeMdiFloatStep(20, 23);
// The next position wraps back to the first one once it passes the client width or height minus
// this margin.
const int SECMDIFrameWnd::s_nMdiFloatMargin = 30;

namespace
{
// The window style of the MDI children that float bars.
const DWORD kMdiFloatStyle = WS_CHILD | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
}  // namespace

BEGIN_MESSAGE_MAP(SECMDIFrameWnd, SECFrameBase<CMDIFrameWnd>)
    SEC_FRAME_BASE_MESSAGES()
    ON_MESSAGE(WM_SEC_EXTENDCONTEXTMENU, OnExtendContextMenu)
    ON_MESSAGE(WM_COMMANDHELP, OnHelpForActiveFrame)
    ON_MESSAGE(WM_ACTIVATEAPP, OnActivateApp)
END_MESSAGE_MAP()

SECMDIFrameWnd::SECMDIFrameWnd()
    : m_pMdiFloatClass(RUNTIME_CLASS(SECControlBarMDIChildWnd)), m_ptNextMdiFloat(s_ptFirstMdiFloat),
      m_pActiveFloatingFrame(NULL), m_bMdiFloatInProgress(FALSE)
{
}

SECMDIFrameWnd::~SECMDIFrameWnd()
{
    for (POSITION pos = m_mapTemplateMenus.GetStartPosition(); pos != NULL;)
    {
        UINT nID;
        HMENU hMenu;
        m_mapTemplateMenus.GetNextAssoc(pos, nID, hMenu);
        ::DestroyMenu(hMenu);
    }
}

// ------------------------------------------------- floating as MDI children

void SECMDIFrameWnd::FloatControlBarFromMdi(CControlBar* pBar, CPoint point, DWORD dwStyle)
{
    FloatInNewFrame(pBar, point, dwStyle);
}

SECMDIChildWnd* SECMDIFrameWnd::CreateMdiFloatingFrame(DWORD dwStyle)
{
    (void)dwStyle;  // the child's dock bar takes its own alignment
    // The float class comes from m_pMdiFloatClass, so a different runtime class can be used; a
    // failed CreateObject throws instead of returning NULL.
    CObject* pObject = m_pMdiFloatClass->CreateObject();
    if (pObject == NULL)
        AfxThrowMemoryException();
    auto* pChild = DYNAMIC_DOWNCAST(SECMDIChildWnd, pObject);
    // The object must be an SECMDIChildWnd and must have a float-bar host; otherwise it is deleted
    // here and the caller gets NULL.
    if (pChild == NULL || SECFloatBarHost::Of(pChild) == NULL)
    {
        delete pObject;  // a class that cannot float bars
        return NULL;
    }
    // On failure the object is deleted only while it still has no window.
    if (!pChild->LoadFrame(IDR_SEC_MDIFLOAT, kMdiFloatStyle, this, NULL))
    {
        if (pChild->m_hWnd == NULL)
            delete pChild;  // a child with a window deleted itself with it
        return NULL;
    }
    return pChild;
}

void SECMDIFrameWnd::FloatControlBarInMdiChild(CControlBar* pBar, CPoint point, DWORD dwStyle)
{
    SECControlBar* pSEC = DYNAMIC_DOWNCAST(SECControlBar, pBar);
    // The before and after notifications bracket the whole move and run even when no frame could
    // be made; bars that are not SECControlBar get neither.
    if (pSEC != NULL)
        pSEC->NotifyBeforeMdiFloat();
    CWnd* pClient = CWnd::FromHandle(m_hWndMDIClient);
    CRect client;
    pClient->GetWindowRect(&client);
    // A negative coordinate means no point was given, so the cascade is used. In a 400x300 client,
    // y grows 30, 53, ... 283; 283 exceeds 300-30=270, so the next y wraps to 30.
    if (point.x < 0 || point.y < 0)
    {
        point = m_ptNextMdiFloat;
        m_ptNextMdiFloat += s_sizeMdiFloatStep;
        if (m_ptNextMdiFloat.x > client.Width() - s_nMdiFloatMargin)
            m_ptNextMdiFloat.x = s_ptFirstMdiFloat.x;
        if (m_ptNextMdiFloat.y > client.Height() - s_nMdiFloatMargin)
            m_ptNextMdiFloat.y = s_ptFirstMdiFloat.y;
    }
    else
    {
        // A given point arrives in screen coordinates and becomes a client coordinate here.
        pClient->ScreenToClient(&point);
    }
    // Clamps x to [0, width] and y to [0, height-30]; with a 300-high client, y=290 becomes 270,
    // and a client under 30 high gives y=0.
    point.x = std::max(0L, std::min(point.x, (LONG)client.Width()));
    point.y = std::max(0L, std::min(point.y, (LONG)client.Height() - s_nMdiFloatMargin));

    // If SECLoneFloatingFrame returns a frame for the bar, that frame is only moved; otherwise a
    // new MDI float child is made.
    if (CFrameWnd* pChild = SECLoneFloatingFrame(pBar, dwStyle, RUNTIME_CLASS(SECMDIChildWnd)))
    {
        pChild->SetWindowPos(NULL, point.x, point.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        pChild->RecalcLayout();
        pChild->UpdateWindow();
    }
    else if (SECMDIChildWnd* pNew = CreateMdiFloatingFrame(SECFloatStyleFor(pBar, dwStyle)))
    {
        SECFloatBarHost* pHost = SECFloatBarHost::Of(pNew);
        // The dock site is set to the main frame before the bar docks into the child's float dock
        // bar.
        pBar->m_pDockSite = this;
        pHost->GetFloatDockBar().DockControlBar(pBar);
        // The child is sized to its bars first; SWP_NOSIZE in the move below keeps that size.
        pHost->SizeToBars();
        pNew->SetWindowPos(NULL, point.x, point.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        pNew->RecalcLayout();
        pNew->UpdateWindow();
        // The main frame's own layout is recalculated later rather than at once.
        DelayRecalcLayout();
    }
    if (pSEC != NULL)
        pSEC->OnAfterMdiFloat();
}

// ------------------------------------------------- active floating frame

void SECMDIFrameWnd::SetActiveFloatingFrame(CFrameWnd* pFrame)
{
    if (pFrame == m_pActiveFloatingFrame)
        return;
    // The previous floating frame is deactivated without reactivating the MDI client; with a NULL
    // pFrame the client is not reactivated here either.
    DeactivateFloatingFrame(FALSE);
    if (pFrame != NULL)
    {
        pFrame->SendMessage(WM_NCACTIVATE, TRUE, 0);
        ::SendMessage(m_hWndMDIClient, WM_NCACTIVATE, FALSE, 0);
    }
    m_pActiveFloatingFrame = pFrame;
    OnUpdateFrameTitle(TRUE);
    // With a menu bar, the menu of the template found for the floating frame's view is shown, or
    // (UINT)-1 when none is found; without one, the standard frame menu is updated and redrawn.
    if (m_pMenuBar != NULL)
    {
        // The menu of the floating frame's document kind, else the frame's own.
        CView* pView = pFrame != NULL ? pFrame->GetActiveView() : NULL;
        CDocTemplate* pTemplate = SECDocTemplateUtils().FindTemplateForFrame(
            pView != NULL ? pView->GetDocument() : NULL, pView, pFrame);
        SetMenuBarMenu(pTemplate != NULL ? pTemplate->GetResourceID() : (UINT)-1);
        return;
    }
    OnUpdateFrameMenu(NULL);
    DrawMenuBar();
}

void SECMDIFrameWnd::DeactivateFloatingFrame(BOOL bActivateClient)
{
    if (m_pActiveFloatingFrame != NULL)
    {
        if (::IsWindow(m_pActiveFloatingFrame->m_hWnd))
            m_pActiveFloatingFrame->SendMessage(WM_NCACTIVATE, FALSE, 0);
        m_pActiveFloatingFrame = NULL;
    }
    if (bActivateClient)
        ::SendMessage(m_hWndMDIClient, WM_NCACTIVATE, TRUE, 0);
}

CFrameWnd* SECMDIFrameWnd::GetActiveFrame()
{
    // A floating frame takes precedence over the active MDI child.
    return m_pActiveFloatingFrame != NULL ? m_pActiveFloatingFrame : CMDIFrameWnd::GetActiveFrame();
}

BOOL SECMDIFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // The active frame is asked first, then m_pCommandHook, then CFrameWnd. Skipping
    // CMDIFrameWnd::OnCmdMsg keeps the active child from being asked twice.
    CFrameWnd* pActive = m_pActiveFloatingFrame != NULL ? m_pActiveFloatingFrame : MDIGetActive();
    if (pActive != NULL && pActive->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    if (m_pCommandHook != NULL && m_pCommandHook->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

LRESULT SECMDIFrameWnd::OnHelpForActiveFrame(WPARAM wParam, LPARAM lParam)
{
    CFrameWnd* pActive = GetActiveFrame();
    if (pActive != this && pActive->SendMessage(WM_COMMANDHELP, wParam, lParam))
        return TRUE;
    return CFrameWnd::OnCommandHelp(wParam, lParam);
}

LRESULT SECMDIFrameWnd::OnActivateApp(WPARAM, LPARAM)
{
    // Both messages are posted, so the client receives them after Default has handled the
    // activation.
    if (m_pActiveFloatingFrame != NULL)
    {
        ::PostMessage(m_hWndMDIClient, WM_MDIACTIVATE, 0, 0);
        ::PostMessage(m_hWndMDIClient, WM_NCACTIVATE, FALSE, 0);
    }
    return Default();
}

void SECMDIFrameWnd::OnUpdateFrameMenu(HMENU hMenuAlt)
{
    // A floating SECFrameWnd updates its own menu. Other frames fall through to the MDI update,
    // and the Window menu is refreshed when no MDI child is active.
    if (auto* pFloating = DYNAMIC_DOWNCAST(SECFrameWnd, m_pActiveFloatingFrame))
    {
        pFloating->OnUpdateFloatingFrameMenu(TRUE, pFloating, hMenuAlt);
        return;
    }
    CMDIFrameWnd::OnUpdateFrameMenu(hMenuAlt);
    if (m_pMenuBar != NULL && MDIGetActive() == NULL)
        RefreshWindowMenu();
}

// ------------------------------------------------------------------ menus

HMENU SECMDIFrameWnd::GetTemplateMenu(UINT nIDResource)
{
    // Lookup order: the base class's menu bar menus, then the shared menu of a CMultiDocTemplate
    // with this resource ID, then m_mapTemplateMenus; NULL when all miss.
    if (HMENU hMenuBarMenu = SECFrameBase<CMDIFrameWnd>::GetTemplateMenu(nIDResource))
        return hMenuBarMenu;
    if (CWinApp* pApp = AfxGetApp())
    {
        for (POSITION pos = pApp->GetFirstDocTemplatePosition(); pos != NULL;)
        {
            auto* pTemplate = DYNAMIC_DOWNCAST(CMultiDocTemplate, pApp->GetNextDocTemplate(pos));
            if (pTemplate != NULL && pTemplate->GetResourceID() == nIDResource)
                return pTemplate->m_hMenuShared;
        }
    }
    HMENU hMenu = NULL;
    return m_mapTemplateMenus.Lookup(nIDResource, hMenu) ? hMenu : NULL;
}

void SECMDIFrameWnd::SetMenuBarMenu(UINT nID)
{
    SECFrameBase<CMDIFrameWnd>::SetMenuBarMenu(nID);
    if (m_pMenuBar == NULL)
        return;
    // The menu bar is refreshed before the Window menu, so the Window popup is read from the menu
    // bar's new menu.
    RefreshMenuBar();
    RefreshWindowMenu();
}

void SECMDIFrameWnd::RefreshMenuBar()
{
    auto* pBar = DYNAMIC_DOWNCAST(SECMDIMenuBar, m_pMenuBar);
    // The bar is repainted and the frame re-laid-out only when SyncWithChild reports that the icon
    // or caption changed.
    if (pBar == NULL || pBar->m_hWnd == NULL || !pBar->SyncWithChild())
        return;
    pBar->Invalidate();
    RecalcLayout();
}

void SECMDIFrameWnd::RefreshWindowMenu()
{
    if (m_pMenuBar == NULL || m_hWndMDIClient == NULL)
        return;
    // WM_MDISETMENU with wParam 0 leaves the frame menu alone and only sets the popup in which the
    // MDI client lists its children.
    if (HMENU hWindowMenu = GetWindowMenuPopup(m_pMenuBar->GetMenu()))
        ::SendMessage(m_hWndMDIClient, WM_MDISETMENU, 0, (LPARAM)hWindowMenu);
}

// A bar's context menu: Float In Main Window for a bar that may float as an
// MDI child; docking is not offered while it does.
LRESULT SECMDIFrameWnd::OnExtendContextMenu(WPARAM wParam, LPARAM lParam)
{
    // wParam carries the bar and lParam the menu; anything that is not an SECControlBar is
    // ignored.
    auto* pBar = DYNAMIC_DOWNCAST(SECControlBar, (CObject*)wParam);
    CMenu* pMenu = (CMenu*)lParam;
    if (pBar == NULL || pMenu == NULL)
        return 0;
    BOOL bMdiFloating = pBar->IsMdiFloating();
    if (bMdiFloating)
        pMenu->EnableMenuItem(ID_SEC_ALLOWDOCKING, MF_BYCOMMAND | MF_GRAYED);
    // The item is added after a separator at the end and is checked while the bar floats as an MDI
    // child.
    if (pBar->m_dwExStyle & CBRS_EX_ALLOW_MDI_FLOAT)
    {
        pMenu->AppendMenu(MF_SEPARATOR, 0, (LPCTSTR)NULL);
        pMenu->AppendMenu(MF_STRING | (bMdiFloating ? MF_CHECKED : 0), ID_SEC_FLOAT_MDI,
                          SECLoadString(ID_SEC_FLOAT_MDI));
    }
    return 0;
}
