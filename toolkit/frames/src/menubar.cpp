/*
 * Draws a menu as a toolbar with one button per top-level item, with an MDI variant that adds an
 * icon and a caption button for a maximized child. It also runs popup tracking for these bars.
 * SECMenuBarMessages gets bar notifications in OnBarNotify, picks the menu with MenuOf and runs
 * TrackMenu or TrackSystemMenu. Meanwhile a thread message-filter hook passes mouse and arrow-key
 * messages through FilterMenuMessage. A request made while a popup is open is queued in s_hook and
 * served by OnBarNotify's loop after that popup closes. SECMenuBarFeature maps window messages
 * onto these handlers and consumes those they handle.
 */
#include <frames/mdiframe.h>
#include <frames/menubar.h>
#include <frames/templateutils.h>

#include <mbstring.h>

IMPLEMENT_DYNCREATE(SECMenuBar, SECCustomToolBar)
IMPLEMENT_DYNCREATE(SECMDIMenuBar, SECMenuBar)
IMPLEMENT_DYNAMIC(SECMenuBarFeature, SECBmpMenuPlugIn)

namespace
{
// What the message-filter hook knows of the menu being tracked; one menu
// bar tracks at a time in the process.
struct MenuHookState
{
    HHOOK hHook = NULL;
    BOOL bSystemMenu = FALSE;       // the tracked menu is a system menu
    HWND hWndSystemTarget = NULL;   // the window the system menu belongs to
    HMENU hSystemMenu = NULL;
    HWND hWndBar = NULL;            // the bar whose menu is tracked
    SECMenuBarMessages* pTracker = NULL;
    // The last mouse point seen during tracking, used to drop repeated mouse moves.
    CPoint ptLast = CPoint(-32768, -32768);
    // Only one request can wait; a newer one overwrites the older.
    BOOL bQueued = FALSE;
    SECMenuRequest queued = {};
} s_hook;

CPoint ScreenPointOf(const MSG* pMsg)
{
    // lParam holds signed 16-bit client coordinates, and the short casts keep negative values
    // before the conversion to screen coordinates.
    CPoint point((short)LOWORD(pMsg->lParam), (short)HIWORD(pMsg->lParam));
    ::ClientToScreen(pMsg->hwnd, &point);
    return point;
}

SECCustomToolBar* BarOf(HWND hWnd)
{
    // Only windows with a permanent MFC object of this class are found; anything else yields NULL.
    return DYNAMIC_DOWNCAST(SECCustomToolBar, CWnd::FromHandlePermanent(hWnd));
}

BOOL FilterMenuMessage(MSG* pMsg)
{
    switch (pMsg->message)
    {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEMOVE:
    {
        // Clicks on a system menu's icon area go to FilterIconClick first; mouse moves never do.
        if (s_hook.bSystemMenu && pMsg->message != WM_MOUSEMOVE && s_hook.pTracker->FilterIconClick(pMsg))
            return TRUE;
        // Other double clicks are left to the menu.
        if (pMsg->message == WM_LBUTTONDBLCLK)
            return FALSE;
        CPoint point = ScreenPointOf(pMsg);
        // A move to the same point is swallowed by returning TRUE, so the menu never sees it.
        if (pMsg->message == WM_MOUSEMOVE && point == s_hook.ptLast)
            return TRUE;
        s_hook.ptLast = point;
        SECCustomToolBar* pBar = BarOf(s_hook.hWndBar);
        // Only messages over the tracked bar's own window reach the bar, and the bar decides
        // whether to swallow them.
        return pBar != NULL && ::WindowFromPoint(point) == s_hook.hWndBar && pBar->FilterMenuMessage(pMsg);
    }
    case WM_KEYDOWN:
        // Left and right arrows request a move to the neighbouring title.
        if (pMsg->wParam == VK_LEFT || pMsg->wParam == VK_RIGHT)
            s_hook.pTracker->RequestMove(pMsg->wParam == VK_RIGHT);
        return FALSE;  // the menu handles the key too
    }
    return FALSE;
}

LRESULT CALLBACK MenuBarMessageHook(int nCode, WPARAM wParam, LPARAM lParam)
{
    // Only menu-loop messages are filtered, and only while a tracker is set; TRUE stops the
    // message.
    if (nCode == MSGF_MENU && s_hook.pTracker != NULL && FilterMenuMessage((MSG*)lParam))
        return TRUE;
    return ::CallNextHookEx(s_hook.hHook, nCode, wParam, lParam);
}
}  // namespace

// ------------------------------------------------------------------- bar

BEGIN_MESSAGE_MAP(SECMenuBar, SECCustomToolBar)
    ON_WM_SETTINGCHANGE()
END_MESSAGE_MAP()

SECMenuBar::SECMenuBar() : m_hMenu(NULL)
{
    CreateMenuFont();
}

void SECMenuBar::CreateMenuFont()
{
    // cbSize must be set before SystemParametersInfo fills the structure.
    NONCLIENTMETRICS metrics = {};
    metrics.cbSize = sizeof metrics;
    ::SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    // The old font is dropped first, so repeated calls such as those on a settings change replace
    // it. If creation fails, the stock GUI font is used instead.
    m_menuFont.DeleteObject();
    if (m_menuFont.CreateFontIndirect(&metrics.lfMenuFont))
        m_hMenuFont = (HFONT)m_menuFont.GetSafeHandle();
    else
        m_hMenuFont = (HFONT)::GetStockObject(DEFAULT_GUI_FONT);
}

BOOL SECMenuBar::CreateEx(DWORD dwExStyle, CWnd* pParentWnd, DWORD dwStyle, UINT nID, LPCTSTR lpszTitle)
{
    // CBRS_EX_OWNROW is always added to the caller's extended style.
    return SECCustomToolBar::CreateEx(dwExStyle | CBRS_EX_OWNROW, pParentWnd, dwStyle, nID, lpszTitle);
}

void SECMenuBar::SetMenu(HMENU hMenu)
{
    MakeTitleButtons(hMenu);
    RecalcAndRepaint();
}

void SECMenuBar::MakeTitleButtons(HMENU hMenu)
{
    // Buttons are rebuilt from scratch, one per top-level item. Item text longer than 255
    // characters is cut to fit the buffer.
    RemoveAllButtons();
    m_nWidestButton = 0;
    m_hMenu = hMenu;
    int nCount = hMenu != NULL ? ::GetMenuItemCount(hMenu) : 0;
    for (int i = 0; i < nCount; ++i)
    {
        TCHAR szText[256] = TEXT("");
        ::GetMenuString(hMenu, i, szText, 256, MF_BYPOSITION);
        const UINT_PTR params[4] = { (UINT_PTR)hMenu, (UINT_PTR)i, (UINT_PTR)szText, 0 };
        auto* pBtn = new SECTBMenuBtn;
        pBtn->m_nStyle = TBBS_NOAUTODISABLE;
        pBtn->Setup(this, params);
        m_btns.push_back(pBtn);
    }
}

BOOL SECMenuBar::SelectMenu(UINT nID)
{
    // A missing or NULL entry gives FALSE. The current menu is kept without a rebuild but still
    // gives TRUE.
    auto it = m_menus.find(nID);
    if (it == m_menus.end() || it->second == NULL)
        return FALSE;
    if (it->second != m_hMenu)
        SetMenu(it->second);
    return TRUE;
}

int SECMenuBar::FindMnemonic(TCHAR ch) const
{
    // The character is lowered once and compared with each text menu button's mnemonic; the first
    // match wins and -1 means none.
    ch = (TCHAR)_mbctolower((unsigned char)ch);
    for (int i = 0; i < (int)m_btns.size(); ++i)
    {
        if (m_btns[i]->m_nType == SECStdBtn::kTextMenu && IsMenuButton(i) &&
            ((SECTBMenuBtn*)m_btns[i])->m_chMnemonic == ch)
            return i;
    }
    return -1;
}

void SECMenuBar::OnUpdateCmdUI(CFrameWnd*, BOOL)
{
    // Titles carry no command: nothing to enable or check.
}

void SECMenuBar::LoadExtendedInfo(SECControlBarInfo* pInfo)
{
    // The menu makes the buttons; a saved layout gives the title only.
    auto* pEx = pInfo != NULL ? DYNAMIC_DOWNCAST(SECCustomToolBarInfoEx, pInfo->m_pBarInfoEx) : NULL;
    // The saved title is applied only when it is non-empty and the bar has a window.
    if (pEx != NULL && !pEx->m_strTitle.IsEmpty() && m_hWnd != NULL)
        SetWindowText(pEx->m_strTitle);
}

void SECMenuBar::OnSettingChange(UINT, LPCTSTR)
{
    CreateMenuFont();
    RecalcButtonSizes();
    RecalcAndRepaint();
}

// --------------------------------------------------------------- MDI bar

BEGIN_MESSAGE_MAP(SECMDIMenuBar, SECMenuBar)
    ON_WM_SIZE()
END_MESSAGE_MAP()

void SECMDIMenuBar::SetMenu(HMENU hMenu)
{
    // The icon must be first and the caption last, because SyncWithChild checks exactly those
    // positions. Both start hidden, and SyncWithChild shows them when a child is maximized.
    MakeTitleButtons(hMenu);
    auto* pIcon = new SECCapMenuBtn;
    pIcon->m_nStyle = TBBS_NOAUTODISABLE | TBBS_HIDDEN;
    pIcon->Setup(this, NULL);
    m_btns.insert(m_btns.begin(), pIcon);
    auto* pCaption = new SECBtnCaption;
    pCaption->m_nStyle = TBBS_NOAUTODISABLE | TBBS_HIDDEN;
    pCaption->Setup(this, NULL);
    m_btns.push_back(pCaption);
    SyncWithChild();
    RecalcAndRepaint();
}

CMDIChildWnd* SECMDIMenuBar::GetMaximizedChild() const
{
    // The dock site is used, else the parent frame; neither being a CMDIFrameWnd gives NULL.
    CFrameWnd* pFrame = m_pDockSite != NULL ? m_pDockSite : GetParentFrame();
    auto* pMDIFrame = DYNAMIC_DOWNCAST(CMDIFrameWnd, pFrame);
    BOOL bMaximized = FALSE;
    CMDIChildWnd* pChild = pMDIFrame != NULL ? pMDIFrame->MDIGetActive(&bMaximized) : NULL;
    // A child is returned only when it is maximized and visible.
    return pChild != NULL && bMaximized && pChild->IsWindowVisible() ? pChild : NULL;
}

BOOL SECMDIMenuBar::SyncWithChild()
{
    // FALSE when the buttons are not laid out as icon, titles, caption.
    if (m_btns.size() < 2 || m_btns.front()->m_nType != SECStdBtn::kCaptionMenu ||
        m_btns.back()->m_nType != SECStdBtn::kCaption)
        return FALSE;
    auto* pIcon = (SECCapMenuBtn*)m_btns.front();
    SECStdBtn* pCaption = m_btns.back();
    CMDIChildWnd* pChild = GetMaximizedChild();
    // The icon's lookup order is the child's small icon, then the class's small icon, then the
    // class icon, then the system application icon.
    HICON hIcon = NULL;
    if (pChild != NULL)
    {
        // The child's small icon, its class's, else the system's application icon.
        hIcon = (HICON)pChild->SendMessage(WM_GETICON, ICON_SMALL, 0);
        if (hIcon == NULL)
            hIcon = (HICON)::GetClassLongPtr(pChild->m_hWnd, GCLP_HICONSM);
        if (hIcon == NULL)
            hIcon = (HICON)::GetClassLongPtr(pChild->m_hWnd, GCLP_HICON);
        if (hIcon == NULL)
            hIcon = ::LoadIcon(NULL, IDI_APPLICATION);
    }
    UINT nHidden = pChild != NULL ? 0 : TBBS_HIDDEN;
    // Nothing changed, so FALSE tells callers to skip repainting and layout.
    if ((pIcon->m_nStyle & TBBS_HIDDEN) == nHidden && pIcon->m_hIcon == hIcon)
        return FALSE;
    pIcon->m_hIcon = hIcon;
    pIcon->m_nStyle = (pIcon->m_nStyle & ~TBBS_HIDDEN) | nHidden;
    pCaption->m_nStyle = (pCaption->m_nStyle & ~TBBS_HIDDEN) | nHidden;
    if (pIcon->m_nStyle & TBBS_HIDDEN)
    {
        // A hidden icon keeps no open menu.
        if (m_nMenuBtn == 0)
            m_nMenuBtn = -1;
    }
    // All three orientation layouts are marked for recalculation, since the button set's widths
    // changed.
    m_bFloatDirty = m_bHorzDirty = m_bVertDirty = TRUE;
    return TRUE;
}

void SECMDIMenuBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler)
{
    SECMenuBar::OnUpdateCmdUI(pTarget, bDisableIfNoHndler);
    // Repaint and layout happen only when the icon or caption changed; the frame layout is
    // deferred.
    if (!SyncWithChild())
        return;
    Invalidate();
    if (CFrameWnd* pFrame = GetParentFrame())
        pFrame->DelayRecalcLayout();
}

void SECMDIMenuBar::PlaceButtons(const CRect& inside)
{
    SECMenuBar::PlaceButtons(inside);
    AlignCaptionButtons();
}

void SECMDIMenuBar::AlignCaptionButtons()
{
    // Alignment applies only to a bar docked horizontally with a visible caption.
    if (m_btns.empty() || m_hWnd == NULL || !(m_dwStyle & CBRS_ORIENT_HORZ) || IsFloating())
        return;
    SECStdBtn* pCaption = m_btns.back();
    if (pCaption->m_nType != SECStdBtn::kCaption || (pCaption->m_nStyle & TBBS_HIDDEN))
        return;
    // Only on one row: a wrapped bar keeps its buttons where the rows put them.
    for (size_t i = 0; i + 1 < m_btns.size(); ++i)
    {
        if (m_btns[i]->m_nStyle & TBBS_WRAPPED)
            return;
    }
    CRect inside;
    GetClientRect(&inside);
    CalcInsideRect(inside, TRUE, TRUE);
    // The caption is right-aligned inside the bar, but only ever moved right. With inside.right
    // 600 and width 60, x is 540; a caption already at 560 stays there.
    int x = inside.right - pCaption->m_cx;
    if (x > pCaption->m_x)
        pCaption->SetPos(x, pCaption->m_y);
}

void SECMDIMenuBar::OnSize(UINT nType, int cx, int cy)
{
    SECMenuBar::OnSize(nType, cx, cy);
    AlignCaptionButtons();
    Invalidate();
}

// -------------------------------------------------------------- messages

SECMenuBarMessages::SECMenuBarMessages()
    : m_pMenuBar(NULL), m_bOpenedByKeyboard(FALSE), m_bItemSelected(FALSE), m_bForward(TRUE)
{
}

SECMenuBarMessages::~SECMenuBarMessages()
{
    // Clearing the tracker stops the hook from calling into a destroyed object.
    if (s_hook.pTracker == this)
        s_hook.pTracker = NULL;
}

UINT SECMenuBarMessages::MenuProdMessage()
{
    // Registered once, on first call; the same value then serves every caller.
    static const UINT s_nMessage = ::RegisterWindowMessage(TEXT("WM_SEC_MENUPROD"));
    return s_nMessage;
}

BOOL SECMenuBarMessages::IsTracking()
{
    return s_hook.pTracker != NULL;
}

void SECMenuBarMessages::RequestMove(BOOL bForward)
{
    // The prod is posted, so it is handled after the menu has processed the same arrow key. A
    // WM_MENUSELECT in between sets m_bItemSelected, and OnMenuProd then does nothing.
    m_bItemSelected = FALSE;
    m_bForward = bForward;
    if (CWnd* pHost = GetHost())
        pHost->PostMessage(MenuProdMessage());
}

void SECMenuBarMessages::CancelMenu()
{
    if (IsTracking())
    {
        if (CWnd* pHost = GetHost())
            pHost->SendMessage(WM_CANCELMODE);
    }
}

void SECMenuBarMessages::SelectMenuById(UINT nID)
{
    // The children that float bars have an icon and no menu: the
    // application's menu shows while one is active.
    if (nID == IDR_SEC_MDIFLOAT)
        nID = SECDocTemplateUtils().GetFrameResourceId(DYNAMIC_DOWNCAST(CFrameWnd, AfxGetMainWnd()));
    if (m_pMenuBar == NULL || !m_pMenuBar->SelectMenu(nID))
        return;
    if (CFrameWnd* pFrame = m_pMenuBar->GetParentFrame())
        pFrame->RecalcLayout();
    m_pMenuBar->Invalidate();
}

BOOL SECMenuBarMessages::FilterIconClick(const MSG* pMsg)
{
    CWnd* pHost = GetHost();
    if (pHost == NULL)
        return FALSE;
    CRect icon;
    pHost->GetWindowRect(&icon);
    // The icon area is the top-left caption button cell, moved in by the sizing border when the
    // host has one.
    if (pHost->GetStyle() & WS_THICKFRAME)
        icon.OffsetRect(::GetSystemMetrics(SM_CXFRAME), ::GetSystemMetrics(SM_CYFRAME));
    icon.right = icon.left + ::GetSystemMetrics(SM_CXSIZE) - 1;
    icon.bottom = icon.top + ::GetSystemMetrics(SM_CYSIZE);
    if (!icon.PtInRect(ScreenPointOf(pMsg)))
        return FALSE;
    // A hit cancels the menu and the click is swallowed; a double click also posts the system
    // menu's default command, if any, to the menu's owner.
    pHost->PostMessage(WM_CANCELMODE);
    if (pMsg->message == WM_LBUTTONDBLCLK)
    {
        UINT nDefault = ::GetMenuDefaultItem(s_hook.hSystemMenu, FALSE, 0);
        if (nDefault != (UINT)-1)
            ::PostMessage(s_hook.hWndSystemTarget, WM_SYSCOMMAND, nDefault, 0);
    }
    return TRUE;
}

void SECMenuBarMessages::SetMenuHook(BOOL bOn)
{
    if (bOn && s_hook.hHook == NULL)
        s_hook.hHook = ::SetWindowsHookEx(WH_MSGFILTER, MenuBarMessageHook, NULL, ::GetCurrentThreadId());
    else if (!bOn && s_hook.hHook != NULL)
    {
        ::UnhookWindowsHookEx(s_hook.hHook);
        s_hook.hHook = NULL;
    }
}

void SECMenuBarMessages::TrackMenu(SECCustomToolBar* pBar, HMENU hMenu, const SECMenuRequest& request)
{
    CRect rect(0, 0, 0, 0);
    // An index outside the bar leaves an empty rect, so the popup opens at the bar's client
    // origin.
    if (request.nIndex >= 0 && request.nIndex < pBar->GetButtonCount())
        rect = pBar->GetButton(request.nIndex)->GetRect();
    pBar->ClientToScreen(&rect);
    SetMenuHook(TRUE);
    ::TrackPopupMenu(hMenu, 0, rect.left, rect.bottom, 0, GetHost()->m_hWnd, &rect);
    // TrackPopupMenu returns only after the menu closes, so the hook covers exactly the tracking.
    SetMenuHook(FALSE);
}

void SECMenuBarMessages::TrackSystemMenu(SECCustomToolBar* pBar, HMENU hMenu, const SECMenuRequest& request)
{
    (void)pBar;
    (void)request;
    CWnd* pHost = GetHost();
    CRect window;
    pHost->GetWindowRect(&window);
    int x = window.left + ::GetSystemMetrics(SM_CXFRAME);
    int y = window.top + ::GetSystemMetrics(SM_CYFRAME) + ::GetSystemMetrics(SM_CYSIZE);
    // The popup opens just below the host's top-left caption button.
    CRect rect(x, window.top + ::GetSystemMetrics(SM_CYFRAME), x + ::GetSystemMetrics(SM_CXSIZE), y);
    SetMenuHook(TRUE);
    s_hook.bSystemMenu = TRUE;
    s_hook.hSystemMenu = hMenu;
    s_hook.hWndSystemTarget = SystemMenuOwner();
    // TPM_RETURNCMD returns the chosen command rather than sending it; 0 means the menu was
    // dismissed.
    UINT nCmd = (UINT)::TrackPopupMenu(hMenu, TPM_RETURNCMD, x, y, 0, pHost->m_hWnd, &rect);
    s_hook.bSystemMenu = FALSE;
    // The command goes to the window whose system menu it is: a child's
    // Close must not close the frame.
    if (nCmd != 0)
        ::PostMessage(s_hook.hWndSystemTarget, WM_SYSCOMMAND, nCmd, 0);
    SetMenuHook(FALSE);
}

HWND SECMenuBarMessages::SystemMenuOwner() const
{
    CWnd* pHost = GetHost();
    auto* pMDIFrame = DYNAMIC_DOWNCAST(CMDIFrameWnd, CWnd::FromHandlePermanent(pHost->m_hWnd));
    CMDIChildWnd* pChild = pMDIFrame != NULL ? pMDIFrame->MDIGetActive() : NULL;
    // The active MDI child owns the system menu when there is one; otherwise the host does.
    return pChild != NULL ? pChild->m_hWnd : pHost->m_hWnd;
}

HMENU SECMenuBarMessages::MenuOf(const SECMenuRequest& request) const
{
    // A non-negative nPos asks for a title's popup: the host answers WM_SECGETMENU first, and
    // GetSubMenu is the fallback. A negative nPos uses request.hMenu or, when that is NULL, the
    // owner's system menu.
    if (request.nPos >= 0)
    {
        auto hMenu = (HMENU)GetHost()->SendMessage(WM_SECGETMENU, (WPARAM)request.hMenu, request.nPos);
        if (hMenu == NULL && ::IsMenu(request.hMenu))
            hMenu = ::GetSubMenu(request.hMenu, request.nPos);
        return hMenu;
    }
    if (request.hMenu != NULL)
        return request.hMenu;
    HWND hWndOwner = SystemMenuOwner();
    HMENU hSysMenu = ::GetSystemMenu(hWndOwner, FALSE);
    // A system menu with no default item gets Close as its default, so an icon double click has a
    // command to run.
    if (hSysMenu != NULL && ::GetMenuDefaultItem(hSysMenu, FALSE, GMDI_GOINTOPOPUPS) == (UINT)-1)
        ::SetMenuDefaultItem(hSysMenu, SC_CLOSE, FALSE);
    return hSysMenu;
}

BOOL SECMenuBarMessages::OnBarNotify(const NMHDR* pRecord, LRESULT* pResult)
{
    int nCode = (int)pRecord->code;
    // Other codes return FALSE, so the message is not consumed.
    if (nCode != kNotifyTrackMenu && nCode != kNotifyCloseMenu)
        return FALSE;
    *pResult = 0;
    const auto* pBtnRecord = (const SECBtnNotifyRecord*)pRecord;
    // The record's a field carries the menu and its b field carries the position.
    SECMenuRequest request = { pRecord->hwndFrom, pBtnRecord->nIndex, (HMENU)pBtnRecord->a,
                               (int)(INT_PTR)pBtnRecord->b };
    // Each pass shows one menu. A request queued during tracking starts the next pass.
    for (;;)
    {
        SECCustomToolBar* pBar = BarOf(request.hWndBar);
        HMENU hMenu = nCode == kNotifyTrackMenu && pBar != NULL ? MenuOf(request) : NULL;
        // A close request, or a request with no menu, cancels any open tracking; otherwise it
        // tells the bar its menu closed.
        if (hMenu == NULL)
        {
            if (IsTracking())
                GetHost()->SendMessage(WM_CANCELMODE);
            else if (pBar != NULL)
                pBar->OnMenuClosed();
            return TRUE;
        }
        if (IsTracking())
        {
            // The open menu closes first; the latest request is served next.
            GetHost()->SendMessage(WM_CANCELMODE);
            // The open menu is cancelled and this request waits; the loop already running serves
            // it.
            s_hook.queued = request;
            s_hook.bQueued = TRUE;
            return TRUE;
        }
        s_hook.hWndBar = request.hWndBar;
        // Set before tracking, so the hook filters for this bar and this object.
        s_hook.pTracker = this;
        if (request.nPos < 0)
            TrackSystemMenu(pBar, hMenu, request);
        else
            TrackMenu(pBar, hMenu, request);
        s_hook.hWndBar = NULL;
        s_hook.pTracker = NULL;
        if (!s_hook.bQueued)
        {
            // The bar is looked up again because its window may have gone while the menu was open.
            if ((pBar = BarOf(request.hWndBar)) != NULL)
                pBar->OnMenuClosed();
            return TRUE;
        }
        request = s_hook.queued;
        s_hook.bQueued = FALSE;
        // A queued request is always served as a track request.
        nCode = kNotifyTrackMenu;
    }
}

void SECMenuBarMessages::DropTitle(int nIndex)
{
    // The flag makes OnInitPopup post a down arrow, so the first item is highlighted as for a
    // keyboard open.
    m_bOpenedByKeyboard = TRUE;
    m_pMenuBar->SwitchMenu(nIndex);
}

void SECMenuBarMessages::OpenSystemMenu()
{
    if (m_pMenuBar == NULL || m_pMenuBar->m_hWnd == NULL)
        return;
    // An open title menu is closed before the system menu opens.
    if (m_pMenuBar->GetMenuButtonIndex() >= 0)
        m_pMenuBar->OnMenuClosed();
    // The zeroed record with index -1 and position -1 makes MenuOf choose the system menu, and it
    // goes through the host's WM_NOTIFY to OnBarNotify.
    SECBtnNotifyRecord record = {};
    record.tb.hdr.hwndFrom = m_pMenuBar->m_hWnd;
    record.tb.hdr.idFrom = m_pMenuBar->GetDlgCtrlID();
    record.tb.hdr.code = (UINT)kNotifyTrackMenu;
    record.nIndex = -1;
    record.b = (UINT_PTR)(INT_PTR)-1;
    GetHost()->SendMessage(WM_NOTIFY, record.tb.hdr.idFrom, (LPARAM)&record);
}

BOOL SECMenuBarMessages::OnSysChar(const MSG* pMsg)
{
    if (pMsg->message != WM_SYSCHAR || m_pMenuBar == NULL || m_pMenuBar->m_hWnd == NULL)
        return FALSE;
    // Alt+Space opens the system menu; other Alt+characters try the title mnemonics. Every
    // WM_SYSCHAR returns TRUE here, with or without a match.
    if (pMsg->wParam == ' ')
    {
        m_bOpenedByKeyboard = TRUE;
        OpenSystemMenu();
        return TRUE;
    }
    int nIndex = m_pMenuBar->FindMnemonic((TCHAR)pMsg->wParam);
    if (nIndex >= 0)
        DropTitle(nIndex);
    return TRUE;
}

void SECMenuBarMessages::OnMenuSelect()
{
    m_bItemSelected = TRUE;
}

void SECMenuBarMessages::OnMenuProd()
{
    if (m_bItemSelected || m_pMenuBar == NULL)
        return;
    // When NextMenuButton gives no title, the system menu opens instead.
    int nNext = m_pMenuBar->NextMenuButton(m_bForward);
    if (nNext >= 0)
        DropTitle(nNext);
    else
    {
        m_bOpenedByKeyboard = TRUE;
        OpenSystemMenu();
    }
}

void SECMenuBarMessages::OnInitPopup()
{
    // The down arrow is posted once per keyboard open, because the flag is cleared here.
    if (!m_bOpenedByKeyboard)
        return;
    m_bOpenedByKeyboard = FALSE;
    GetHost()->PostMessage(WM_KEYDOWN, VK_DOWN, 0);
}

BOOL SECMenuBarMessages::OnSysCommand(UINT nCmd)
{
    // The low four bits of a system command are masked off before comparing with SC_KEYMENU.
    if ((nCmd & 0xFFF0) != SC_KEYMENU || m_pMenuBar == NULL)
        return FALSE;
    OpenSystemMenu();
    return TRUE;
}

// --------------------------------------------------------------- feature

namespace
{
// The registered message ID is fetched when the file's statics are initialised, so the message map
// below can use it.
const UINT s_nMenuProdMessage = SECMenuBarMessages::MenuProdMessage();
}

BEGIN_MESSAGE_MAP(SECMenuBarFeature, SECBmpMenuPlugIn)
    ON_MESSAGE(WM_MENUSELECT, OnMenuSelectMessage)
    ON_REGISTERED_MESSAGE(s_nMenuProdMessage, OnMenuProdMessage)
    ON_MESSAGE(WM_INITMENUPOPUP, OnInitMenuPopupMessage)
    ON_MESSAGE(WM_SYSCOMMAND, OnSysCommandMessage)
    ON_MESSAGE(WM_NCACTIVATE, OnNcActivateMessage)
    ON_MESSAGE(WM_NOTIFY, OnNotifyMessage)
END_MESSAGE_MAP()

SECMenuBarFeature::SECMenuBarFeature() : SECBmpMenuPlugIn(TRUE)
{
}

CWnd* SECMenuBarFeature::GetHost() const
{
    // FromHandle may return a temporary wrapper object.
    return CWnd::FromHandle(m_hWnd);
}

BOOL SECMenuBarFeature::PreTranslateMessage(MSG* pMsg)
{
    // Messages are filtered only while the feature is attached.
    return IsAttached() && OnSysChar(pMsg);
}

LRESULT SECMenuBarFeature::OnMenuSelectMessage(WPARAM, LPARAM)
{
    SECMenuBarMessages::OnMenuSelect();
    return 0;
}

LRESULT SECMenuBarFeature::OnMenuProdMessage(WPARAM, LPARAM)
{
    OnMenuProd();
    Consume();
    return 0;
}

LRESULT SECMenuBarFeature::OnInitMenuPopupMessage(WPARAM wParam, LPARAM lParam)
{
    OnInitPopup();
    // A system menu tracked as a popup comes without the system flag: the
    // host's command update would gray every system command.
    if (s_hook.bSystemMenu && (HMENU)wParam == s_hook.hSystemMenu)
    {
        Consume();
        return 0;
    }
    // Every other popup goes to the bitmap-menu base handling.
    OnInitMenuPopup(CMenu::FromHandle((HMENU)wParam), LOWORD(lParam), HIWORD(lParam));
    return 0;
}

LRESULT SECMenuBarFeature::OnSysCommandMessage(WPARAM wParam, LPARAM)
{
    if (SECMenuBarMessages::OnSysCommand((UINT)wParam))
        Consume();
    return 0;
}

LRESULT SECMenuBarFeature::OnNcActivateMessage(WPARAM, LPARAM)
{
    if (OnNcActivate())
        Consume();
    return 0;
}

LRESULT SECMenuBarFeature::OnNotifyMessage(WPARAM, LPARAM lParam)
{
    LRESULT lResult = 0;
    if (OnBarNotify((const NMHDR*)lParam, &lResult))
        Consume();
    return lResult;
}
