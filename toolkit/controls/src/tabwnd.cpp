// Tab windows: child windows switched by a tab control (SECTabWndBase), and
// the 3-D look with its layout and sunken frame (SEC3DTabWnd).
#include <controls/tabwnd.h>

IMPLEMENT_DYNAMIC(SECTabWndBase, CWnd)
IMPLEMENT_DYNCREATE(SEC3DTabWnd, SECTabWndBase)

namespace
{
// Thickness of the tab strip. RecalcLayout gives it to m_nStripHeight when the tabs run along the
// bottom or top, and to m_nStripWidth when they run along the left or right.
const int kStripSize = 30;
const int kFrameWidth = 4;  // the sunken frame round the view
const DWORD kTabStyleBits = 0xFF0;
const DWORD kLookBits = 0x003;  // kept in the tab style, with no effect
}  // namespace

// ---------------------------------------------------------------- SECTabWndBase

BEGIN_MESSAGE_MAP(SECTabWndBase, CWnd)
    ON_WM_DESTROY()
    ON_MESSAGE(WM_SECTAB_ACTIVATED, OnTabActivated)
    ON_MESSAGE(WM_SECTAB_REACTIVATED, OnTabReactivated)
END_MESSAGE_MAP()

SECTabWndBase::SECTabWndBase() : m_pTabCtrl(NULL), m_pActiveWnd(NULL), m_pWndCreating(NULL), m_pNotifyWnd(NULL) {}

// The tab control is freed here too, because OnDestroy is not always reached. OnDestroy sets the
// pointer to NULL, so this delete then does nothing.
SECTabWndBase::~SECTabWndBase()
{
    delete m_pTabCtrl;
}

// The CWnd-style overload ignores the class name, title, rectangle and create context. It passes
// only the parent, style and ID to the short Create.
BOOL SECTabWndBase::Create(LPCTSTR, LPCTSTR, DWORD dwStyle, const RECT&, CWnd* pParentWnd, UINT nID, CCreateContext*)
{
    return Create(pParentWnd, dwStyle, nID);
}

// Creates this window and then its tab control. When m_hWnd is already set, only the tab control
// is created. A tab control that fails leaves the window itself in place and returns FALSE.
BOOL SECTabWndBase::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID)
{
    // Set before CreateEx, so the notify window is known while the window is being created.
    m_pNotifyWnd = pParentWnd;
    // Scroll bars are stripped from this window's style. CreateScrollBar adds them as separate
    // child windows instead.
    dwStyle &= ~(WS_HSCROLL | WS_VSCROLL);
    if (m_hWnd == NULL &&
        !CreateEx(0, AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(NULL, IDC_ARROW)), NULL, dwStyle,
                  CRect(0, 0, 0, 0), pParentWnd, nID))
        return FALSE;
    try
    {
        // The base CreateTabControl always returns FALSE. A plain SECTabWndBase therefore fails
        // here, and a derived class such as SEC3DTabWnd must supply the control. The thrown
        // exception is caught just below and becomes a FALSE result.
        if (!CreateTabControl(dwStyle, SEC_IDW_TABCTRL))
            AfxThrowResourceException();
    }
    catch (CResourceException* e)
    {
        e->Delete();
        return FALSE;
    }
    return TRUE;
}

// Adds a "SCROLLBAR" child with the given style and ID. It starts at 1x1 at the origin and is
// placed later by layout code. Returns FALSE before this window exists.
BOOL SECTabWndBase::CreateScrollBar(DWORD dwStyle, UINT nID)
{
    if (m_hWnd == NULL)
        return FALSE;
    return ::CreateWindowEx(0, TEXT("SCROLLBAR"), NULL, dwStyle | WS_CHILD, 0, 0, 1, 1, m_hWnd,
                            (HMENU)(UINT_PTR)nID, AfxGetInstanceHandle(), NULL) != NULL;
}

// Hook that creates m_pTabCtrl, overridden in derived classes. Returning FALSE makes Create fail.
BOOL SECTabWndBase::CreateTabControl(DWORD, UINT)
{
    return FALSE;
}

// Builds a tab's window from its runtime class. An out-of-memory exception from CreateObject gives
// NULL. An object that is not a CWnd is deleted and gives NULL. Otherwise the window is created as
// a hidden-size visible child with the given ID and create context.
CWnd* SECTabWndBase::CreateTabWindow(CRuntimeClass* pViewClass, CCreateContext* pContext, UINT nID)
{
    CObject* pObject = NULL;
    try
    {
        pObject = pViewClass->CreateObject();
    }
    catch (CMemoryException* e)
    {
        e->Delete();
        return NULL;
    }
    // CreateObject can yield any CObject, so the result is checked before it is used as a window.
    CWnd* pWnd = DYNAMIC_DOWNCAST(CWnd, pObject);
    if (pWnd == NULL)
    {
        delete pObject;
        return NULL;
    }
    // m_pWndCreating points at the window only for the duration of its Create call. It is reset
    // straight after, whether or not Create succeeded.
    m_pWndCreating = pWnd;
    // As for any pane: a window class that cannot be made deletes itself
    // (a view in PostNcDestroy).
    BOOL bCreated = pWnd->Create(NULL, NULL, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, nID, pContext);
    m_pWndCreating = NULL;
    return bCreated ? pWnd : NULL;
}

// Creates a window from pViewClass and inserts its tab at nIndex. nIndex may equal GetTabCount(),
// which appends. Any larger or negative index returns NULL before anything is created.
CWnd* SECTabWndBase::InsertTab(CRuntimeClass* pViewClass, int nIndex, LPCTSTR lpszLabel, CCreateContext* pContext, UINT nID)
{
    if (nIndex < 0 || nIndex > GetTabCount())
        return NULL;
    // A (UINT)-1 ID picks one from the current count. For example, with 3 tabs the new window gets
    // SEC_IDW_FIRST_TABWND + 3.
    if (nID == (UINT)-1)
        nID = SEC_IDW_FIRST_TABWND + GetTabCount();
    CWnd* pWnd = CreateTabWindow(pViewClass, pContext, nID);
    if (pWnd == NULL)
        return NULL;
    // The returned window is given back even though the SECTab result of this call is not checked.
    InsertTab(pWnd, nIndex, lpszLabel);
    return pWnd;
}

// Inserts an existing window's tab. If the tab control rejects it, NULL is returned and the window
// is neither hidden nor reported through OnTabInserted.
SECTab* SECTabWndBase::InsertTab(CWnd* pWnd, int nIndex, LPCTSTR lpszLabel)
{
    SECTab* pTab = m_pTabCtrl->InsertTab(nIndex, lpszLabel, pWnd, 0, 0);
    if (pTab == NULL)
        return NULL;
    // Tab windows are created WS_VISIBLE, so every window but the active one must be hidden as
    // soon as it gets a tab.
    HideInactive(pWnd);
    OnTabInserted(nIndex, FALSE);
    return pTab;
}

void SECTabWndBase::HideInactive(CWnd* pWnd)
{
    // Only the active tab's window shows.
    if (pWnd != NULL && pWnd != m_pActiveWnd && pWnd->m_hWnd != NULL)
        pWnd->ShowWindow(SW_HIDE);
}

// Same as InsertTab but appends. There is no range check, and the default ID is taken from the
// count before the tab is added.
CWnd* SECTabWndBase::AddTab(CRuntimeClass* pViewClass, LPCTSTR lpszLabel, CCreateContext* pContext, UINT nID)
{
    if (nID == (UINT)-1)
        nID = SEC_IDW_FIRST_TABWND + GetTabCount();
    CWnd* pWnd = CreateTabWindow(pViewClass, pContext, nID);
    if (pWnd == NULL)
        return NULL;
    AddTab(pWnd, lpszLabel);
    return pWnd;
}

// Appends the tab, hides the window unless it is active, and reports the last index (count - 1) as
// the inserted one.
SECTab* SECTabWndBase::AddTab(CWnd* pWnd, LPCTSTR lpszLabel)
{
    SECTab* pTab = m_pTabCtrl->AddTab(lpszLabel, pWnd, 0, 0);
    HideInactive(pWnd);
    OnTabInserted(GetTabCount() - 1, FALSE);
    return pTab;
}

void SECTabWndBase::SetTabIcon(int nIndex, LPCTSTR lpszIconName, int cx, int cy)
{
    m_pTabCtrl->SetTabIcon(nIndex, lpszIconName, cx, cy);
}

void SECTabWndBase::SetTabIcon(int nIndex, UINT nIconID, int cx, int cy)
{
    m_pTabCtrl->SetTabIcon(nIndex, nIconID, cx, cy);
}

void SECTabWndBase::SetTabIcon(int nIndex, HICON hIcon)
{
    m_pTabCtrl->SetTabIcon(nIndex, hIcon);
}

// Removes the tab at nIndex. An index the control does not know is ignored. Removing the active
// tab leaves no window active; this method activates no other tab.
void SECTabWndBase::RemoveTab(int nIndex)
{
    SECTab* pTab = m_pTabCtrl->GetTab(nIndex);
    if (pTab == NULL)
        return;
    if (pTab->m_pClient != NULL && pTab->m_pClient == m_pActiveWnd)
    {
        // The window stays a child but no longer covers the one shown next.
        m_pActiveWnd->ShowWindow(SW_HIDE);
        // Cleared before DeleteTab, so nothing later treats the removed window as the shown one.
        m_pActiveWnd = NULL;
    }
    m_pTabCtrl->DeleteTab(nIndex);
}

void SECTabWndBase::RemoveTab(CWnd* pWnd)
{
    int nIndex;
    if (FindTab(pWnd, nIndex))
        RemoveTab(nIndex);
}

void SECTabWndBase::RenameTab(int nIndex, LPCTSTR lpszLabel)
{
    m_pTabCtrl->RenameTab(nIndex, lpszLabel);
}

void SECTabWndBase::RenameTab(CWnd* pWnd, LPCTSTR lpszLabel)
{
    int nIndex;
    if (FindTab(pWnd, nIndex))
        RenameTab(nIndex, lpszLabel);
}

// Looks up the tab's client window and activates it. The client window is the identity that
// ActivateTab(CWnd*, int) compares against m_pActiveWnd.
void SECTabWndBase::ActivateTab(int nIndex)
{
    SECTab* pTab = m_pTabCtrl->GetTab(nIndex);
    if (pTab != NULL)
        ActivateTab(pTab->m_pClient, nIndex);
}

void SECTabWndBase::ActivateTab(CWnd* pWnd)
{
    int nIndex;
    if (FindTab(pWnd, nIndex))
        ActivateTab(pWnd, nIndex);
}

// Switches the shown window to pWnd at nIndex. It does nothing for a NULL window, for the already
// active window, or for an index the tab control calls invalid.
void SECTabWndBase::ActivateTab(CWnd* pWnd, int nIndex)
{
    if (pWnd == NULL || pWnd == m_pActiveWnd || !m_pTabCtrl->IsValidIndex(nIndex))
        return;
    int nActive;
    // The tab control is moved to nIndex first when it has no active tab or a different one. Its
    // activation message can re-enter here through OnTabActivated and finish the switch itself.
    if (!m_pTabCtrl->GetActiveTab(nActive) || nActive != nIndex)
    {
        // The control tells this window, which shows the tab's window then.
        m_pTabCtrl->ActivateTab(nIndex);
        // If that re-entrant call already made pWnd active, the switch is done. Otherwise this
        // call hides the old window and shows the new one.
        if (m_pActiveWnd == pWnd)
            return;
    }
    // Only one tab window shows at a time: the previous one is hidden before m_pActiveWnd moves
    // on.
    if (m_pActiveWnd != NULL)
        m_pActiveWnd->ShowWindow(SW_HIDE);
    m_pActiveWnd = pWnd;
    ShowActiveWindow(pWnd);
    RecalcLayout();
    Invalidate();
}

// Shows the window and gives it focus. A view inside a frame becomes the frame's active view. Any
// other window gets focus directly, after this window has taken it.
void SECTabWndBase::ShowActiveWindow(CWnd* pWnd)
{
    pWnd->ShowWindow(SW_SHOW);
    CView* pView = DYNAMIC_DOWNCAST(CView, pWnd);
    CFrameWnd* pFrame = GetParentFrame();
    if (pView != NULL && pFrame != NULL)
        pFrame->SetActiveView(pView);
    else
    {
        SetFocus();
        pWnd->SetFocus();
    }
}

// Runs when the active tab is clicked again. It refocuses the current window only while the tab
// control reports an active tab.
void SECTabWndBase::FocusActiveWindow()
{
    int nActive;
    if (m_pActiveWnd != NULL && m_pTabCtrl->GetActiveTab(nActive))
        ShowActiveWindow(m_pActiveWnd);
}

void SECTabWndBase::ClearSelection()
{
    m_pTabCtrl->ClearSelection();
}

void SECTabWndBase::ScrollToTab(int nIndex)
{
    m_pTabCtrl->ScrollToTab(nIndex);
}

void SECTabWndBase::ScrollToTab(CWnd* pWnd)
{
    int nIndex;
    if (FindTab(pWnd, nIndex))
        ScrollToTab(nIndex);
}

BOOL SECTabWndBase::GetTabInfo(int nIndex, CString& rLabel, BOOL& bSelected, CWnd*& pWnd, DWORD& dwData1, DWORD& dwData2) const
{
    return m_pTabCtrl != NULL && m_pTabCtrl->GetTabInfo(nIndex, rLabel, bSelected, pWnd, dwData1, dwData2);
}

// nIndex is -1 when there is no tab control or the window has no tab. The result is TRUE only for
// index 0 or above.
BOOL SECTabWndBase::FindTab(const CWnd* pWnd, int& nIndex) const
{
    nIndex = m_pTabCtrl != NULL ? m_pTabCtrl->FindTab(pWnd) : -1;
    return nIndex >= 0;
}

// The tab control is destroyed and freed before the base handler runs. m_pActiveWnd is cleared
// because the child windows are going away with this window.
void SECTabWndBase::OnDestroy()
{
    if (m_pTabCtrl != NULL)
    {
        m_pTabCtrl->DestroyWindow();
        delete m_pTabCtrl;
        m_pTabCtrl = NULL;
    }
    m_pActiveWnd = NULL;
    CWnd::OnDestroy();
}

// The tab control reports the newly active index in wParam.
LRESULT SECTabWndBase::OnTabActivated(WPARAM wParam, LPARAM)
{
    ActivateTab((int)wParam);
    return 0;
}

LRESULT SECTabWndBase::OnTabReactivated(WPARAM, LPARAM)
{
    FocusActiveWindow();
    return 0;
}

// ---------------------------------------------------------------- SEC3DTabWnd

BEGIN_MESSAGE_MAP(SEC3DTabWnd, SECTabWndBase)
    ON_MESSAGE(WM_NCCREATE, OnNcCreate)
    ON_WM_SIZE()
    ON_WM_ERASEBKGND()
    ON_WM_PAINT()
    ON_MESSAGE(WM_SECTAB_ACTIVATED, OnTabActivated)
END_MESSAGE_MAP()

SEC3DTabWnd::SEC3DTabWnd() {}

// Splits dwStyle into the tab control's style (m_dwTabStyle) and this window's style. Of the two
// low bits, 0x2 wins over 0x1: dwStyle 0x3 keeps only 0x2. The kTabStyleBits range is kept as
// given.
BOOL SEC3DTabWnd::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID)
{
    m_dwTabStyle = (dwStyle & 0x2) ? 0x2 : (dwStyle & 0x1);
    m_dwTabStyle |= dwStyle & kTabStyleBits;
    // The tab and look bits are removed so they do not reach CreateEx as window style bits.
    return SECTabWndBase::Create(pParentWnd, dwStyle & ~(kTabStyleBits | kLookBits), nID);
}

// Creates the 3-D tab control as a visible child with m_dwTabStyle. On failure the new object is
// deleted and m_pTabCtrl is left unchanged.
BOOL SEC3DTabWnd::CreateTabControl(DWORD, UINT nID)
{
    SEC3DTabControl* pTabCtrl = new SEC3DTabControl;
    if (!pTabCtrl->Create(m_dwTabStyle | WS_VISIBLE, CRect(0, 0, 0, 0), this, nID))
    {
        delete pTabCtrl;
        return FALSE;
    }
    m_pTabCtrl = pTabCtrl;
    return TRUE;
}

// Picks the tab side from m_dwTabStyle, checking bottom, then top, then left. The first bit found
// wins; with none of them set, the tabs go on the right.
DWORD SEC3DTabWnd::Side() const
{
    for (DWORD dwSide : {TWS_TABS_BOTTOM, TWS_TABS_TOP, TWS_TABS_LEFT})
    {
        if (m_dwTabStyle & dwSide)
            return dwSide;
    }
    return TWS_TABS_RIGHT;
}

// The area inside the frame, with the tab strip taken off the tab side. For a 200x100 client with
// bottom tabs and strip height 30, the result is (6, 4, 193, 69). This reads m_nStripHeight and
// m_nStripWidth, which RecalcLayout sets.
void SEC3DTabWnd::GetInsideRect(CRect& rect) const
{
    CRect c;
    GetClientRect(&c);
    int h = m_nStripHeight, w = m_nStripWidth;
    switch (Side())
    {
    case TWS_TABS_BOTTOM: rect.SetRect(c.left + 6, c.top + 4, c.right - 7, c.bottom - h - 1); break;
    case TWS_TABS_TOP: rect.SetRect(c.left + 6, c.top + h + 1, c.right - 7, c.bottom - 4); break;
    case TWS_TABS_LEFT: rect.SetRect(c.left + w + 1, c.top + 4, c.right - 7, c.bottom - 6); break;
    default: rect.SetRect(c.left + 6, c.top + 4, c.right - w - 1, c.bottom - 6); break;
    }
}

// The view's rectangle is the inside rectangle with one pixel taken off the right. From (6, 4,
// 193, 69) this gives (6, 4, 192, 69). OnPaint draws the frame rings just outside it.
CRect SEC3DTabWnd::ViewRect() const
{
    CRect i;
    GetInsideRect(i);
    return CRect(i.left, i.top, i.right - 1, i.bottom);
}

// Places the tab control along the chosen side and the active window inside the frame.
void SEC3DTabWnd::RecalcLayout()
{
    DWORD dwSide = Side();
    BOOL bHorizontal = dwSide == TWS_TABS_BOTTOM || dwSide == TWS_TABS_TOP;
    // The strip sizes must be set before GetInsideRect runs, since that method reads them. A
    // horizontal strip has height 30 and width 0; a vertical one has the reverse.
    m_nStripHeight = bHorizontal ? kStripSize : 0;
    m_nStripWidth = bHorizontal ? 0 : kStripSize;
    CRect c, i, tabs;
    GetClientRect(&c);
    GetInsideRect(i);
    switch (dwSide)
    {
    // With inside (6, 4, 193, 69) in a 200x100 client, the bottom tabs get (6, 70, 193, 100). They
    // fill the space from just below the inside area to the client bottom.
    case TWS_TABS_BOTTOM: tabs.SetRect(i.left, i.bottom + 1, i.right, c.bottom); break;
    case TWS_TABS_TOP: tabs.SetRect(i.left, c.top, i.right, i.top); break;
    case TWS_TABS_LEFT: tabs.SetRect(c.left, i.top, i.left, i.bottom); break;
    // Right-side tabs span from the inside right edge to the client's right edge. Their height
    // equals the inside area's height.
    default: tabs.SetRect(i.right, c.top, c.right, c.top + i.Height()); break;
    }

    // One deferred move; a window already in place is left alone.
    HDWP hdwp = ::BeginDeferWindowPos(2);
    // The tab control is moved without redrawing. OnSize invalidates it afterwards.
    if (m_pTabCtrl != NULL && RectInParent(m_pTabCtrl) != tabs)
        hdwp = ::DeferWindowPos(hdwp, m_pTabCtrl->m_hWnd, NULL, tabs.left, tabs.top, tabs.Width(), tabs.Height(),
                                SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    CRect view = ViewRect();
    if (m_pActiveWnd != NULL && RectInParent(m_pActiveWnd) != view)
        hdwp = ::DeferWindowPos(hdwp, m_pActiveWnd->m_hWnd, NULL, view.left, view.top, view.Width(), view.Height(),
                                SWP_NOZORDER | SWP_NOACTIVATE);
    ::EndDeferWindowPos(hdwp);
}

// Gives a child's window rectangle in this window's client coordinates. Layout compares it with
// the wanted rectangle, and painting excludes it.
CRect SEC3DTabWnd::RectInParent(CWnd* pWnd) const
{
    CRect rect;
    pWnd->GetWindowRect(&rect);
    ScreenToClient(&rect);
    return rect;
}

// Default runs first. The parent's WS_EX_CLIENTEDGE is removed only if creation went on (a nonzero
// result). SWP_FRAMECHANGED makes the parent recompute its frame.
LRESULT SEC3DTabWnd::OnNcCreate(WPARAM, LPARAM)
{
    LRESULT lResult = Default();
    // The frame drawn round the view replaces the parent's client edge.
    CWnd* pParent = GetParent();
    if (lResult && pParent != NULL)
        pParent->ModifyStyleEx(WS_EX_CLIENTEDGE, 0, SWP_FRAMECHANGED);
    return lResult;
}

// Minimized or empty sizes skip the layout, which would otherwise compute rectangles from a zero
// client area. The base handler runs in every case.
void SEC3DTabWnd::OnSize(UINT nType, int cx, int cy)
{
    if (nType != SIZE_MINIMIZED && cx > 0 && cy > 0)
    {
        RecalcLayout();
        if (m_pTabCtrl != NULL)
            m_pTabCtrl->Invalidate();
        Invalidate();
    }
    CWnd::OnSize(nType, cx, cy);
}

// Fills the background with the button face colour everywhere except the view and the tab control.
// The fill never paints over either child. Returning TRUE tells Windows the background is erased.
BOOL SEC3DTabWnd::OnEraseBkgnd(CDC* pDC)
{
    CRect client, view = ViewRect();
    GetClientRect(&client);
    int nSaved = pDC->SaveDC();
    // The clip changes are undone by RestoreDC, so they do not reach later drawing on this DC.
    pDC->ExcludeClipRect(&view);
    if (m_pTabCtrl != NULL)
        pDC->ExcludeClipRect(RectInParent(m_pTabCtrl));
    pDC->FillSolidRect(&client, ::GetSysColor(COLOR_BTNFACE));
    pDC->RestoreDC(nSaved);
    return TRUE;
}

// The tab control is updated first, so its pending paint is done before this window's frame is
// drawn.
void SEC3DTabWnd::OnPaint()
{
    if (m_pTabCtrl != NULL)
        m_pTabCtrl->UpdateWindow();
    CPaintDC dc(this);
    // The sunken frame, ring by ring from the view outwards: dark on the
    // left and top, light on the right and bottom, so that the rings meet
    // mitred at the corners.
    CRect view = ViewRect();
    const COLORREF white = RGB(255, 255, 255), black = RGB(0, 0, 0);
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE), shadow = ::GetSysColor(COLOR_BTNSHADOW);
    const COLORREF topLeft[kFrameWidth] = {black, shadow, face, white};
    const COLORREF bottomRight[kFrameWidth] = {white, face, shadow, black};
    // For ring k, the view is grown by k + 1 on the left and top and by k on the right and bottom.
    // The right and bottom edges are then drawn at ring.right and ring.bottom, which lie outside
    // the view's exclusive bounds. For view (6, 4, 192, 69), ring 0 is (5, 3, 192, 69) and ring 3
    // is (2, 0, 195, 72).
    for (int k = 0; k < kFrameWidth; k++)
    {
        CRect ring = view;
        ring.InflateRect(k + 1, k + 1, k, k);
        dc.FillSolidRect(ring.left, ring.top, ring.Width(), 1, topLeft[k]);
        dc.FillSolidRect(ring.left, ring.top, 1, ring.Height(), topLeft[k]);
        // The right and bottom lines are one pixel longer, so each closes its ring at the
        // bottom-right corner.
        dc.FillSolidRect(ring.right, ring.top, 1, ring.Height() + 1, bottomRight[k]);
        dc.FillSolidRect(ring.left, ring.bottom, ring.Width() + 1, 1, bottomRight[k]);
    }
}

// Overrides the base handler. It activates the tab, repaints this window, and then passes the same
// message on to the notify window given to Create, if that window still exists.
LRESULT SEC3DTabWnd::OnTabActivated(WPARAM wParam, LPARAM lParam)
{
    ActivateTab((int)wParam);
    Invalidate();
    if (m_pNotifyWnd != NULL && m_pNotifyWnd->m_hWnd != NULL)
        m_pNotifyWnd->SendMessage(WM_SECTAB_ACTIVATED, wParam, lParam);
    return 0;
}
