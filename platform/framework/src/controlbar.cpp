/*
 * Lays out a frame's control bars and keeps the bars docked in a dock bar. RepositionBars sends
 * WM_SIZEPARENT to each child in an ID range in Z order; each bar's OnSizeParent measures itself,
 * cuts a strip off the shared free rectangle and queues its move, and a leftover window gets what
 * remains. A CDockBar keeps its bars in m_arrBars: slot 0 and every row end are NULL, other
 * entries are bars or the control IDs of bars that left, kept as placeholders so they can return
 * to their place. The dock bar's OnSizeParent stores the layout rectangle and whether this pass is
 * only a query, for its CalcFixedLayout to read. Show and hide requests are held in m_nStateFlags
 * until the next real layout, and the fly-by prompt state in AfxWndState is shared by all bars.
 */
#include <framework/dockcontext.h>
#include <framework/frame.h>
#include <framework/gdi.h>
#include <framework/winapp.h>

#include "handlemap.h"

#include <algorithm>
#include <cstdlib>

IMPLEMENT_DYNAMIC(CControlBar, CWnd)
IMPLEMENT_DYNAMIC(CDockBar, CControlBar)

namespace
{
const TCHAR kBarClassName[] = TEXT("AfxControlBar42");
const int kBorderLine = 2;  // a bordered side: one shadow and one highlight line
// Only a first guess at the number of moves; the system enlarges the deferral structure as more
// are queued.
const int kRepositionGuess = 8;

// Gives a bar the strip of nThickness at the near (top or left) or far side
// of the free span along one axis, and takes it from the free span.
void TakeStrip(LONG& nFreeNear, LONG& nFreeFar, LONG& nBarNear, LONG& nBarFar, int nThickness, bool bNearSide)
{
    // With a free span of 0..100 and a thickness of 20, the near side gives the bar 0..20 and
    // leaves 20..100 free, and the far side gives it 80..100 and leaves 0..80; the bar's two ends
    // start as a copy of the free span.
    if (bNearSide)
    {
        nBarFar = nBarNear + nThickness;
        nFreeNear += nThickness;
    }
    else
    {
        nBarNear = nBarFar - nThickness;
        nFreeFar -= nThickness;
    }
}
}  // namespace

// ------------------------------------------------------------------ layout

void CWnd::RepositionBars(UINT nIDFirst, UINT nIDLast, UINT nIDLeftOver, UINT nFlags,
                          LPRECT lpRectParam, LPCRECT lpRectClient, BOOL bStretch)
{
    // Zeroing starts sizeTotal at 0 by 0, since every bar adds to it.
    AFX_SIZEPARENTPARAMS layout = {};
    layout.bStretch = bStretch;
    if (lpRectClient != NULL)
        layout.rect = *lpRectClient;
    else
        GetClientRect(&layout.rect);
    // A query passes no deferral handle, so bars only measure; if BeginDeferWindowPos fails the
    // handle is NULL as well and nothing moves.
    layout.hDWP = (nFlags & reposQuery) ? NULL : ::BeginDeferWindowPos(kRepositionGuess);

    HWND hWndLeftOver = NULL;
    for (HWND hChild = ::GetTopWindow(m_hWnd); hChild != NULL; hChild = ::GetWindow(hChild, GW_HWNDNEXT))
    {
        // Only the low 16 bits of the ID count, the same masking the dock bar uses for
        // placeholders.
        UINT nID = (UINT)::GetDlgCtrlID(hChild) & 0xFFFF;
        // The leftover window is not measured; the children are visited from the top of the Z
        // order, so earlier siblings take the outer strips.
        if (nID == nIDLeftOver)
            hWndLeftOver = hChild;
        else if (nID >= nIDFirst && nID <= nIDLast)
            ::SendMessage(hChild, WM_SIZEPARENT, 0, (LPARAM)&layout);
    }

    if (nFlags & reposQuery)
    {
        // With stretching the answer is the space the bars leave; without it, the total size the
        // bars asked for.
        if (bStretch)
            *lpRectParam = layout.rect;
        else
            ::SetRect(lpRectParam, 0, 0, layout.sizeTotal.cx, layout.sizeTotal.cy);
        return;
    }
    CRect rectLeft(layout.rect);
    // With reposExtra the rectangle's four fields are insets: left 10 moves the left edge 10 right
    // and right 10 moves the right edge 10 left.
    if ((nFlags & reposExtra) && lpRectParam != NULL)
    {
        rectLeft.left += lpRectParam->left;
        rectLeft.top += lpRectParam->top;
        rectLeft.right -= lpRectParam->right;
        rectLeft.bottom -= lpRectParam->bottom;
    }
    // Width and height are clamped at 0 when bars and insets take more than the client area.
    if (hWndLeftOver != NULL && layout.hDWP != NULL)
        layout.hDWP = ::DeferWindowPos(layout.hDWP, hWndLeftOver, NULL, rectLeft.left, rectLeft.top,
                                       std::max(0, (int)rectLeft.Width()), std::max(0, (int)rectLeft.Height()),
                                       SWP_NOZORDER | SWP_NOACTIVATE);
    // All queued moves are applied together here, in one step.
    if (layout.hDWP != NULL)
        ::EndDeferWindowPos(layout.hDWP);
}

CFrameWnd* CWnd::GetParentFrame() const
{
    for (HWND hWnd = ::GetParent(m_hWnd); hWnd != NULL; hWnd = ::GetParent(hWnd))
    {
        // Only windows with a permanent object can be tested for their class; the walk goes up
        // through every ancestor.
        CWnd* pWnd = FromHandlePermanent(hWnd);
        if (pWnd != NULL && pWnd->IsKindOf(RUNTIME_CLASS(CFrameWnd)))
            return (CFrameWnd*)pWnd;
    }
    return NULL;
}

// ------------------------------------------------------------- CControlBar

BEGIN_MESSAGE_MAP(CControlBar, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
    ON_MESSAGE(WM_SIZEPARENT, OnSizeParent)
    ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
    ON_WM_WINDOWPOSCHANGING()
END_MESSAGE_MAP()

CControlBar::CControlBar()
    : m_nCount(0), m_pData(NULL), m_cxLeftBorder(6), m_cxRightBorder(6), m_cyTopBorder(2), m_cyBottomBorder(2),
      m_nMRUWidth(32767), m_dwStyle(0), m_dwDockStyle(0), m_pDockSite(NULL), m_pDockBar(NULL),
      m_pDockContext(NULL), m_bAutoDelete(FALSE), m_nStateFlags(0)
{
}

CControlBar::~CControlBar()
{
    // The window is destroyed before the dock context and the element block are freed.
    if (m_hWnd != NULL)
        DestroyWindow();
    delete m_pDockContext;
    free(m_pData);
}

BOOL CControlBar::AllocElements(int nElements, int cbElement)
{
    // Any earlier block is freed first; a count of zero or less leaves no block and still
    // succeeds.
    free(m_pData);
    m_pData = NULL;
    m_nCount = 0;
    if (nElements <= 0)
        return TRUE;
    // calloc zero-fills the elements; on failure the count stays 0 and the call returns FALSE.
    m_pData = calloc((size_t)nElements, (size_t)cbElement);
    if (m_pData == NULL)
        return FALSE;
    m_nCount = nElements;
    return TRUE;
}

BOOL CControlBar::IsCommonControl() const
{
    TCHAR szClass[32];
    // A bar with no window is never a common control; a window of any other class than the
    // framework's own bar class is one.
    return m_hWnd != NULL && ::GetClassName(m_hWnd, szClass, 32) > 0 && lstrcmpi(szClass, kBarClassName) != 0;
}

LPCTSTR CControlBar::RegisterBarClass()
{
    WNDCLASS wc;
    HINSTANCE hInst = AfxGetInstanceHandle();
    // The class is registered once per instance; later calls find it and return its name at once.
    if (!::GetClassInfo(hInst, kBarClassName, &wc))
    {
        memset(&wc, 0, sizeof(wc));
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = ::DefWindowProc;
        wc.hInstance = hInst;
        wc.hCursor = ::LoadCursor(NULL, IDC_ARROW);
        // Passing a system colour index plus one as the brush makes the background follow the
        // button-face colour.
        wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
        wc.lpszClassName = kBarClassName;
        if (!::RegisterClass(&wc))
            return NULL;
    }
    return kBarClassName;
}

BOOL CControlBar::PreCreateWindow(CREATESTRUCT& cs)
{
    if (cs.lpszClass == NULL)
        cs.lpszClass = RegisterBarClass();
    // In the framework's own bar class the CBRS_* bits are the bar's, not
    // the window's; a common control's style bits are its own.
    if (!IS_INTRESOURCE(cs.lpszClass) && lstrcmpi(cs.lpszClass, kBarClassName) == 0)
    {
        // Under IS_INTRESOURCE the class is an atom, not a string, and the comparison is skipped.
        m_dwStyle = cs.style & CBRS_ALL;
        cs.style &= ~CBRS_ALL;
    }
    // A failed registration leaves the class NULL, which makes window creation fail.
    return cs.lpszClass != NULL && CWnd::PreCreateWindow(cs);
}

int CControlBar::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CWnd::OnCreate(lpcs) == -1)
        return -1;
    // A bar created without a dock site joins the nearest frame among its ancestors.
    if (m_pDockSite == NULL)
        m_pDockSite = GetParentFrame();
    if (m_pDockSite != NULL)
        m_pDockSite->AddControlBar(this);
    return 0;
}

void CControlBar::OnDestroy()
{
    AfxWndState* pState = AfxGetWndState();
    // The shared fly-by owner is cleared so that no bar later takes this destroyed window for the
    // one showing a prompt.
    if (pState->hWndFlyBy == m_hWnd)
        pState->hWndFlyBy = NULL;
    if (m_pDockBar != NULL)
    {
        int nPos = m_pDockBar->FindBar(this);
        // Slot 0 is the leading row end, so only later positions hold bars; the slot is removed
        // outright, leaving no placeholder.
        if (nPos > 0)
            m_pDockBar->m_arrBars.RemoveAt(nPos);
        m_pDockBar = NULL;
    }
    if (m_pDockSite != NULL)
        m_pDockSite->RemoveControlBar(this);
    CWnd::OnDestroy();
}

void CControlBar::PostNcDestroy()
{
    // With auto-delete the object must have come from new, because it deletes itself once its
    // window is gone.
    if (m_bAutoDelete)
        delete this;
}

void CControlBar::SetBarStyle(DWORD dwStyle)
{
    DWORD dwOld = m_dwStyle;
    // Only CBRS_* bits are kept, and OnBarStyleChange runs only when they really change.
    m_dwStyle = dwStyle & CBRS_ALL;
    if (m_dwStyle == dwOld)
        return;
    OnBarStyleChange(dwOld, m_dwStyle);
    if (m_hWnd != NULL)
        Invalidate();
}

void CControlBar::OnBarStyleChange(DWORD, DWORD)
{
}

void CControlBar::EnableDocking(DWORD dwDockStyle)
{
    m_dwDockStyle = dwDockStyle;
    if (m_pDockSite == NULL)
        m_pDockSite = GetParentFrame();
    // The dock context is made once and only for a non-zero style; a later zero style keeps an
    // existing context.
    if (m_pDockContext == NULL && dwDockStyle != 0)
        m_pDockContext = CreateDockContext();
    if (GetOwner() == NULL && GetParent() != NULL)
        ::SetWindowLongPtr(m_hWnd, GWLP_HWNDPARENT, (LONG_PTR)GetParent()->m_hWnd);
}

CDockContext* CControlBar::CreateDockContext()
{
    return new CDockContext(this);
}

BOOL CControlBar::IsFloating() const
{
    return m_pDockBar != NULL && m_pDockBar->m_bFloating;
}

BOOL CControlBar::IsVisible() const
{
    // A pending show or hide wins over WS_VISIBLE, so layout plans for the state that
    // RecalcDelayShow is about to apply.
    if (m_nStateFlags & delayShow)
        return TRUE;
    if (m_nStateFlags & delayHide)
        return FALSE;
    return (GetStyle() & WS_VISIBLE) != 0;
}

CFrameWnd* CControlBar::GetDockingFrame() const
{
    return m_pDockSite != NULL ? m_pDockSite : GetParentFrame();
}

CSize CControlBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz)
{
    CSize size(m_cxLeftBorder + m_cxRightBorder, m_cyTopBorder + m_cyBottomBorder);
    CRect borders(0, 0, 0, 0);
    CalcInsideRect(borders, bHorz);
    // Subtracting the negative size of the inset empty rectangle adds the insets to the size.
    size -= borders.Size();  // borders of an empty rectangle make it negative
    if (bStretch)
    {
        // 32767 along the bar's length asks for all the room; OnSizeParent then clips it to the
        // space there is.
        if (bHorz)
            size.cx = 32767;
        else
            size.cy = 32767;
    }
    return size;
}

CSize CControlBar::CalcDynamicLayout(int, DWORD nMode)
{
    // Docked modes take precedence, and among them LM_HORZDOCK means horizontal; otherwise LM_HORZ
    // decides.
    if (nMode & (LM_HORZDOCK | LM_VERTDOCK))
        return CalcFixedLayout((nMode & LM_STRETCH) != 0, (nMode & LM_HORZDOCK) != 0);
    return CalcFixedLayout((nMode & LM_STRETCH) != 0, (nMode & LM_HORZ) != 0);
}

void CControlBar::CalcInsideRect(CRect& rect, BOOL bHorz) const
{
    (void)bHorz;
    // Each bordered side loses its two border lines before the bar's own padding is taken off.
    if (m_dwStyle & CBRS_BORDER_LEFT) rect.left += kBorderLine;
    if (m_dwStyle & CBRS_BORDER_TOP) rect.top += kBorderLine;
    if (m_dwStyle & CBRS_BORDER_RIGHT) rect.right -= kBorderLine;
    if (m_dwStyle & CBRS_BORDER_BOTTOM) rect.bottom -= kBorderLine;
    rect.left += m_cxLeftBorder;
    rect.top += m_cyTopBorder;
    rect.right -= m_cxRightBorder;
    rect.bottom -= m_cyBottomBorder;
}

void CControlBar::DrawBorders(CDC* pDC, CRect& rect)
{
    COLORREF shadow = ::GetSysColor(COLOR_BTNSHADOW);
    COLORREF light = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    // The top and bottom lines are drawn first across the full width, and the side lines only
    // within what is left, so the corners belong to the horizontal edges. On a 100 by 30 rectangle
    // with top and left borders, the top lines take y 0 and 1, the left lines take x 0 and 1 from
    // y 2, and rect ends as (2, 2, 100, 30).
    if (m_dwStyle & CBRS_BORDER_TOP)
    {
        pDC->FillSolidRect(rect.left, rect.top, rect.Width(), 1, shadow);
        pDC->FillSolidRect(rect.left, rect.top + 1, rect.Width(), 1, light);
        rect.top += kBorderLine;
    }
    if (m_dwStyle & CBRS_BORDER_BOTTOM)
    {
        pDC->FillSolidRect(rect.left, rect.bottom - 2, rect.Width(), 1, shadow);
        pDC->FillSolidRect(rect.left, rect.bottom - 1, rect.Width(), 1, light);
        rect.bottom -= kBorderLine;
    }
    if (m_dwStyle & CBRS_BORDER_LEFT)
    {
        pDC->FillSolidRect(rect.left, rect.top, 1, rect.Height(), shadow);
        pDC->FillSolidRect(rect.left + 1, rect.top, 1, rect.Height(), light);
        rect.left += kBorderLine;
    }
    if (m_dwStyle & CBRS_BORDER_RIGHT)
    {
        pDC->FillSolidRect(rect.right - 2, rect.top, 1, rect.Height(), shadow);
        pDC->FillSolidRect(rect.right - 1, rect.top, 1, rect.Height(), light);
        rect.right -= kBorderLine;
    }
}

void CControlBar::DoPaint(CDC* pDC)
{
    CRect rect;
    GetClientRect(&rect);
    DrawBorders(pDC, rect);
}

void CControlBar::OnPaint()
{
    // Common controls draw themselves, so the message goes to their own window procedure.
    if (IsCommonControl())
    {
        Default();
        return;
    }
    CPaintDC dc(this);
    DoPaint(&dc);
}

void CControlBar::OnUpdateCmdUI(CFrameWnd*, BOOL)
{
}

void CControlBar::OnLButtonDown(UINT nFlags, CPoint point)
{
    // A bar floating in a frame other than a floating frame moves with it.
    CFrameWnd* pParentFrame = GetParentFrame();
    bool bInOtherFrame = IsFloating() && pParentFrame != NULL &&
                         !pParentFrame->IsKindOf(RUNTIME_CLASS(CMiniDockFrameWnd));
    if (m_pDockContext == NULL || bInOtherFrame || IsCommonControl())
    {
        CWnd::OnLButtonDown(nFlags, point);
        return;
    }
    // StartDrag works in screen coordinates.
    ClientToScreen(&point);
    m_pDockContext->StartDrag(point);
}

void CControlBar::OnLButtonDblClk(UINT nFlags, CPoint point)
{
    if (m_pDockContext == NULL || IsCommonControl())
    {
        CWnd::OnLButtonDblClk(nFlags, point);
        return;
    }
    m_pDockContext->ToggleDocking();
}

LRESULT CControlBar::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM)
{
    CFrameWnd* pTarget = GetDockingFrame();
    // Hidden bars and bars with no frame are not updated; wParam is passed on unchanged.
    if (pTarget != NULL && IsVisible())
        OnUpdateCmdUI(pTarget, (BOOL)wParam);
    return 0;
}

INT_PTR CControlBar::OnToolHitTest(CPoint point, TOOLINFO* pTI) const
{
    // -1 means no tool, which is also what callers get when tooltips are off.
    if (!(m_dwStyle & CBRS_TOOLTIPS))
        return -1;
    return CWnd::OnToolHitTest(point, pTI);
}

BOOL CControlBar::PreTranslateMessage(MSG* pMsg)
{
    if (CWnd::PreTranslateMessage(pMsg))
        return TRUE;
    // The return value is FALSE from here on, so mouse messages still reach their windows.
    if (!(m_dwStyle & CBRS_FLYBY) || (pMsg->hwnd != m_hWnd && !::IsChild(m_hWnd, pMsg->hwnd)))
        return FALSE;
    // A pressed tool shows its own prompt while it holds the mouse.
    if (pMsg->message == WM_MOUSEMOVE && ::GetCapture() == NULL)
    {
        // The casts to short keep negative coordinates, which occur on monitors left of or above
        // the primary one.
        CPoint point((short)LOWORD(pMsg->lParam), (short)HIWORD(pMsg->lParam));
        ::MapWindowPoints(pMsg->hwnd, m_hWnd, &point, 1);
        TOOLINFO ti = {};
        ti.cbSize = sizeof(ti);
        INT_PTR nHit = OnToolHitTest(point, &ti);
        // The hit test may allocate tip text; only the tool's ID is needed here.
        AfxFreeToolText(ti);
        ShowFlyByPrompt(nHit);
        // The system says when the pointer leaves the window it is over:
        // nothing watches a pointer at rest.
        if (nHit != -1)
            WatchPointerLeave(pMsg->hwnd);
    }
    else if (pMsg->message == WM_MOUSELEAVE && AfxGetWndState()->hWndFlyBy == m_hWnd)
    {
        // Left for the bar's other window, that window's moves go on; left
        // the bar, the prompt goes. The system may say so with the pointer
        // still over the window (under Wine, once, a while after a pointer
        // came over it by a jump): the watch goes on.
        CPoint point;
        ::GetCursorPos(&point);
        // The window now under the pointer decides whether the pointer really left.
        HWND hWndUnder = ::WindowFromPoint(point);
        if (hWndUnder == pMsg->hwnd)
            WatchPointerLeave(pMsg->hwnd);
        else if (hWndUnder != m_hWnd && !::IsChild(m_hWnd, hWndUnder))
            ShowFlyByPrompt(-1);
    }
    return FALSE;
}

void CControlBar::WatchPointerLeave(HWND hWnd)
{
    // TME_LEAVE asks for a single WM_MOUSELEAVE, so it is asked for again after every move over a
    // tool and every early leave.
    TRACKMOUSEEVENT track = {sizeof(track), TME_LEAVE, hWnd, 0};
    ::TrackMouseEvent(&track);
}

CWnd* CControlBar::GetPromptFrame() const
{
    CWnd* pOwner = GetOwner();
    return pOwner != NULL ? pOwner : GetParentFrame();
}

void CControlBar::ShowFlyByPrompt(INT_PTR nHit)
{
    AfxWndState* pState = AfxGetWndState();
    // The prompt state is shared by all bars through AfxWndState.
    if (nHit == -1 && pState->hWndFlyBy == NULL)
        return;  // the status bar shows no fly-by prompt: leave it as it is
    CWnd* pFrame = GetPromptFrame();
    // A pressed button's prompt, and the idle prompt after its release, may
    // have replaced this bar's since.
    CFrameWnd* pShowing = DYNAMIC_DOWNCAST(CFrameWnd, pFrame);
    // Moving within the same tool sends nothing again, unless the frame now tracks another ID; an
    // owner that is not a CFrameWnd cannot be checked and the shared state alone decides.
    if (pState->hWndFlyBy == m_hWnd && pState->nFlyByID == nHit &&
        (pShowing == NULL || pShowing->m_nIDTracking == (UINT)nHit))
        return;
    if (pFrame != NULL)
        pFrame->SendMessage(WM_SETMESSAGESTRING, nHit != -1 ? (WPARAM)nHit : AFX_IDS_IDLEMESSAGE);
    // Clearing the owner on -1 lets the next -1 return at once above.
    pState->hWndFlyBy = nHit != -1 ? m_hWnd : NULL;
    pState->nFlyByID = nHit;
}

BOOL CControlBar::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (CWnd::OnNotify(wParam, lParam, pResult))
        return TRUE;
    // A tip asks for the text of one of this bar's tools: the frame has it.
    UINT nCode = ((NMHDR*)lParam)->code;
    // Only the two tip-text requests are forwarded, and only when there is a frame to answer them.
    CWnd* pFrame = GetPromptFrame();
    if ((nCode != TTN_NEEDTEXTA && nCode != TTN_NEEDTEXTW) || pFrame == NULL)
        return FALSE;
    *pResult = pFrame->SendMessage(WM_NOTIFY, wParam, lParam);
    return TRUE;
}

void CControlBar::OnWindowPosChanging(WINDOWPOS* lpWndPos)
{
    CWnd::OnWindowPosChanging(lpWndPos);
    // The border lines are drawn at the edges, so a resize would leave the old lines in the middle
    // of a bordered bar.
    if ((m_dwStyle & CBRS_BORDER_ANY) && IsResizedBy(lpWndPos))
        Invalidate();
}

BOOL CControlBar::IsResizedBy(const WINDOWPOS* lpWndPos) const
{
    if (lpWndPos->flags & SWP_NOSIZE)
        return FALSE;
    CRect rect;
    GetWindowRect(&rect);
    // A position change with SWP_NOSIZE, or with the same width and height, is no resize.
    return rect.Width() != lpWndPos->cx || rect.Height() != lpWndPos->cy;
}

void CControlBar::DelayShow(BOOL bShow)
{
    BOOL bVisibleNow = (GetStyle() & WS_VISIBLE) != 0;
    // Only a change from the current state is recorded: hiding a visible bar sets delayHide, and
    // asking a visible bar to show clears any pending hide.
    m_nStateFlags &= ~(delayHide | delayShow);
    if (bShow && !bVisibleNow)
        m_nStateFlags |= delayShow;
    else if (!bShow && bVisibleNow)
        m_nStateFlags |= delayHide;
}

DWORD CControlBar::RecalcDelayShow(AFX_SIZEPARENTPARAMS* lpLayout)
{
    // The style is computed before the pending change is applied, from IsVisible, so a query still
    // sees the pending state.
    DWORD dwStyle = (m_dwStyle & CBRS_ALL) | (IsVisible() ? WS_VISIBLE : 0);
    // A query, which has no deferral handle, keeps the flags for the real layout that follows.
    if ((m_nStateFlags & (delayHide | delayShow)) && (lpLayout == NULL || lpLayout->hDWP != NULL))
    {
        ::SetWindowPos(m_hWnd, NULL, 0, 0, 0, 0,
                       SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE |
                       ((m_nStateFlags & delayShow) ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
        m_nStateFlags &= ~(delayHide | delayShow);
    }
    return dwStyle;
}

LRESULT CControlBar::OnSizeParent(WPARAM, LPARAM lParam)
{
    AFX_SIZEPARENTPARAMS* pLayout = (AFX_SIZEPARENTPARAMS*)lParam;
    DWORD dwStyle = RecalcDelayShow(pLayout);
    // A hidden bar or one with no alignment takes no space.
    if (!(dwStyle & WS_VISIBLE) || !(dwStyle & CBRS_ALIGN_ANY))
        return 0;

    CRect rect(pLayout->rect);
    CSize avail = rect.Size();
    BOOL bHorz = (dwStyle & CBRS_ORIENT_HORZ) != 0;
    DWORD nMode = (pLayout->bStretch ? LM_STRETCH : 0) | (bHorz ? LM_HORZ | LM_HORZDOCK : LM_VERTDOCK);
    // Example: free rectangle (0, 0, 500, 400) and a stretched top bar of height 28: the size
    // 32767 by 28 is clipped to 500 by 28, sizeTotal.cy grows by 28, the bar gets (0, 0, 500, 28)
    // and the free top moves to 28.
    CSize size = CalcDynamicLayout(-1, nMode);
    size.cx = std::min(size.cx, avail.cx);
    size.cy = std::min(size.cy, avail.cy);
    if (bHorz)
    {
        pLayout->sizeTotal.cy += size.cy;
        pLayout->sizeTotal.cx = std::max(pLayout->sizeTotal.cx, size.cx);
        TakeStrip(pLayout->rect.top, pLayout->rect.bottom, rect.top, rect.bottom, size.cy,
                  (dwStyle & CBRS_ALIGN_TOP) != 0);
        rect.right = rect.left + size.cx;
    }
    else
    {
        pLayout->sizeTotal.cx += size.cx;
        pLayout->sizeTotal.cy = std::max(pLayout->sizeTotal.cy, size.cy);
        TakeStrip(pLayout->rect.left, pLayout->rect.right, rect.left, rect.right, size.cx,
                  (dwStyle & CBRS_ALIGN_LEFT) != 0);
        rect.bottom = rect.top + size.cy;
    }
    if (pLayout->hDWP != NULL)
        pLayout->hDWP = ::DeferWindowPos(pLayout->hDWP, m_hWnd, NULL, rect.left, rect.top, rect.Width(),
                                         rect.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
    return 0;
}

// ---------------------------------------------------------------- CDockBar

BEGIN_MESSAGE_MAP(CDockBar, CControlBar)
    ON_MESSAGE(WM_SIZEPARENT, OnSizeParent)
END_MESSAGE_MAP()

LRESULT CDockBar::OnSizeParent(WPARAM wParam, LPARAM lParam)
{
    AFX_SIZEPARENTPARAMS* pLayout = (AFX_SIZEPARENTPARAMS*)lParam;
    // CalcFixedLayout reads these two members; they are saved and put back rather than cleared, so
    // an outer pass keeps its own values.
    BOOL bSavedQuery = m_bLayoutQuery;
    CRect savedRect = m_rectLayout;
    // No deferral handle means a query: bars are measured but not moved.
    m_bLayoutQuery = pLayout->hDWP == NULL;
    m_rectLayout = pLayout->rect;
    LRESULT lResult = CControlBar::OnSizeParent(wParam, lParam);
    m_bLayoutQuery = bSavedQuery;
    m_rectLayout = savedRect;
    return lResult;
}

CDockBar::CDockBar(BOOL bFloating) : m_bFloating(bFloating), m_bLayoutQuery(FALSE), m_rectLayout(0, 0, 0, 0)
{
    // A dock bar has no padding of its own; its rows fill it edge to edge.
    m_cxLeftBorder = m_cxRightBorder = m_cyTopBorder = m_cyBottomBorder = 0;
    // The array starts with a row end at slot 0; each row is the run of entries between two NULLs.
    m_arrBars.Add(NULL);
}

BOOL CDockBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID)
{
    // OnCreate then sets the dock site from the parent frame and registers this bar there.
    m_pDockSite = NULL;
    m_dwStyle = dwStyle & CBRS_ALL;
    return CWnd::Create(NULL, NULL, dwStyle | WS_CLIPSIBLINGS, CRect(0, 0, 0, 0), pParentWnd, nID);
}

CControlBar* CDockBar::GetDockedControlBar(int nPos) const
{
    void* pEntry = m_arrBars[nPos];
    // Row ends and placeholders both give NULL.
    return IsPlaceholder(pEntry) ? NULL : (CControlBar*)pEntry;
}

CControlBar* CDockBar::GetFirstBar() const
{
    for (int i = 1; i < (int)m_arrBars.GetSize(); ++i)
    {
        if (CControlBar* pBar = GetDockedControlBar(i))
            return pBar;
    }
    return NULL;
}

// nPosExclude lets DockControlBar find a bar's old slot after it has already put the bar in its
// new slot.
int CDockBar::FindBar(CControlBar* pBar, int nPosExclude) const
{
    for (int i = 0; i < (int)m_arrBars.GetSize(); ++i)
    {
        if (i != nPosExclude && m_arrBars[i] == pBar)
            return i;
    }
    return -1;
}

int CDockBar::GetDockedCount() const
{
    int nCount = 0;
    for (int i = 0; i < (int)m_arrBars.GetSize(); ++i)
        nCount += GetDockedControlBar(i) != NULL;
    return nCount;
}

int CDockBar::GetDockedVisibleCount() const
{
    int nCount = 0;
    for (int i = 0; i < (int)m_arrBars.GetSize(); ++i)
    {
        CControlBar* pBar = GetDockedControlBar(i);
        nCount += pBar != NULL && pBar->IsVisible();
    }
    return nCount;
}

void CDockBar::ShowAll(BOOL bShow)
{
    for (int i = 0; i < (int)m_arrBars.GetSize(); ++i)
    {
        CControlBar* pBar = GetDockedControlBar(i);
        if (pBar != NULL && pBar->GetDockingFrame() != NULL)
            pBar->GetDockingFrame()->ShowControlBar(pBar, bShow, TRUE);
    }
}

void CDockBar::RemovePlaceholder(UINT nID)
{
    for (int i = 1; i < (int)m_arrBars.GetSize(); ++i)
    {
        // Placeholders hold a bar's control ID in place of a pointer.
        if (IsPlaceholder(m_arrBars[i]) && (UINT)(UINT_PTR)m_arrBars[i] == nID)
        {
            m_arrBars.RemoveAt(i);
            // A row left empty goes too.
            if (m_arrBars[i - 1] == NULL && i < (int)m_arrBars.GetSize() && m_arrBars[i] == NULL)
                m_arrBars.RemoveAt(i);
            return;
        }
    }
}

void CDockBar::PrepareToDock(CControlBar* pBar)
{
    // A floating dock bar becomes multi once it takes a bar that allows it, and stays so.
    if (m_bFloating && (pBar->m_dwDockStyle & CBRS_FLOAT_MULTI))
        m_dwStyle |= CBRS_FLOAT_MULTI;
    // A single-bar floating frame shows the bar's title.
    if (!(m_dwStyle & CBRS_FLOAT_MULTI))
    {
        CString title;
        pBar->GetWindowText(title);
        SetWindowText(title);
    }
    // The bar takes the dock bar's side, and the floating bit only in a floating dock bar.
    pBar->m_dwStyle = (pBar->m_dwStyle & ~(CBRS_ALIGN_ANY | CBRS_FLOATING)) | (m_dwStyle & CBRS_ALIGN_ANY) |
                      (m_bFloating ? CBRS_FLOATING : 0);
}

void CDockBar::DockControlBar(CControlBar* pBar, LPCRECT lpRect)
{
    // The old dock bar is read before any change, since the bar is re-parented and relinked below.
    CDockBar* pOldDockBar = pBar->m_pDockBar;
    UINT nID = (UINT)pBar->GetDlgCtrlID() & 0xFFFF;
    PrepareToDock(pBar);

    int nPos = -1;
    if (lpRect != NULL)
    {
        CRect rect(*lpRect);
        ScreenToClient(&rect);
        BOOL bNewRow = FALSE;
        // The drop rectangle's centre picks the row and the place within it.
        nPos = FindInsertIndex(pBar, rect.CenterPoint(), bNewRow);
        if (bNewRow)
            m_arrBars.InsertAt(nPos, (void*)NULL);
    }
    else
    {
        for (int i = 1; i < (int)m_arrBars.GetSize() && nPos < 0; ++i)
        {
            // Docked without a rectangle, the bar returns to the slot its placeholder kept.
            if (IsPlaceholder(m_arrBars[i]) && (UINT)(UINT_PTR)m_arrBars[i] == nID)
            {
                m_arrBars.RemoveAt(i);
                nPos = i;
            }
        }
    }
    if (nPos < 0)
    {
        // A new last row: the array always ends with a row end.
        nPos = (int)m_arrBars.GetSize();
        // Example: [NULL, A, NULL] gives nPos 3 and becomes [NULL, A, NULL, NULL]; inserting B at
        // 3 gives [NULL, A, NULL, B, NULL]. [NULL, A] first gets the row end after A.
        if (m_arrBars[nPos - 1] != NULL)
            m_arrBars.Add(NULL), ++nPos;
        m_arrBars.Add(NULL);
    }
    m_arrBars.InsertAt(nPos, pBar);

    if (pBar->GetParent() != this)
        pBar->SetParent(this);
    // Moved within this dock bar, the old entry is found while skipping the new slot; from another
    // dock bar, that one removes it and may leave a placeholder.
    if (pOldDockBar == this)
        m_arrBars.RemoveAt(FindBar(pBar, nPos));
    else if (pOldDockBar != NULL)
        pOldDockBar->RemoveControlBar(pBar);
    pBar->m_pDockBar = this;
    // Any placeholder for this ID still left here would otherwise hold a second slot for the same
    // bar.
    RemovePlaceholder(nID);
    if (CFrameWnd* pFrame = GetParentFrame())
        pFrame->DelayRecalcLayout();
}

int CDockBar::FindInsertIndex(CControlBar* pBar, CPoint centre, BOOL& bNewRow) const
{
    // Into the row under the centre, before the first bar past it.
    bNewRow = FALSE;
    BOOL bHorz = (m_dwStyle & CBRS_ORIENT_HORZ) != 0;
    int nAcross = bHorz ? centre.y : centre.x;
    int nAlong = bHorz ? centre.x : centre.y;
    int nRowStart = 1;
    for (int i = 1; i < (int)m_arrBars.GetSize(); ++i)
    {
        if (m_arrBars[i] == NULL)
        {
            nRowStart = i + 1;
            continue;
        }
        CControlBar* pDocked = GetDockedControlBar(i);
        // Placeholders, hidden bars and the dragged bar itself do not mark rows or places.
        if (pDocked == NULL || pDocked == pBar || !pDocked->IsVisible())
            continue;
        CRect barRect;
        pDocked->GetWindowRect(&barRect);
        ScreenToClient(&barRect);
        if (nAcross < (bHorz ? barRect.top : barRect.left))
        {
            // A centre above a row's first visible bar starts a new row in front of that row.
            bNewRow = TRUE;  // before this row: a new row of its own
            return nRowStart;
        }
        if (nAcross < (bHorz ? barRect.bottom : barRect.right))
        {
            if (nAlong < (bHorz ? barRect.CenterPoint().x : barRect.CenterPoint().y))
                return i;
            // The array always ends with a row end, so slot i + 1 exists; returning it puts the
            // bar at the end of its row.
            if (m_arrBars[i + 1] == NULL)
                return i + 1;
        }
    }
    // -1 means below every row; DockControlBar then adds a new last row.
    return -1;
}

BOOL CDockBar::RemoveControlBar(CControlBar* pBar, int nPosExclude)
{
    int nPos = FindBar(pBar, nPosExclude);
    // Slot 0 is never a bar, so 0 as well as -1 means not docked here.
    if (nPos <= 0)
        return FALSE;
    UINT nID = (UINT)pBar->GetDlgCtrlID() & 0xFFFF;
    BOOL bHasPlaceholder = FALSE;
    for (int i = 1; i < (int)m_arrBars.GetSize(); ++i)
        bHasPlaceholder |= IsPlaceholder(m_arrBars[i]) && (UINT)(UINT_PTR)m_arrBars[i] == nID;
    // A docked bar with a non-zero ID leaves its ID behind in its slot, once, so it can come back
    // to the same place; otherwise the slot goes, and an empty row with it.
    if (nID != 0 && !bHasPlaceholder && !m_bFloating)
        m_arrBars[nPos] = (void*)(UINT_PTR)nID;
    else
    {
        m_arrBars.RemoveAt(nPos);
        if (m_arrBars[nPos - 1] == NULL && nPos < (int)m_arrBars.GetSize() && m_arrBars[nPos] == NULL)
            m_arrBars.RemoveAt(nPos);
    }
    if (pBar->m_pDockBar == this)
        pBar->m_pDockBar = NULL;

    CFrameWnd* pFrame = GetParentFrame();
    if (m_bFloating && pFrame != NULL)
    {
        // A floating frame left empty is destroyed, and TRUE tells the caller so; one whose bars
        // are all hidden is hidden.
        if (GetDockedCount() == 0)
        {
            pFrame->DestroyWindow();
            return TRUE;
        }
        if (GetDockedVisibleCount() == 0)
            pFrame->ShowWindow(SW_HIDE);
    }
    if (pFrame != NULL)
        pFrame->DelayRecalcLayout();
    return FALSE;
}

CSize CDockBar::CalcDynamicLayout(int, DWORD nMode)
{
    // In a dock bar LM_HORZ and LM_HORZDOCK both mean horizontal.
    return CalcFixedLayout((nMode & LM_STRETCH) != 0, (nMode & (LM_HORZ | LM_HORZDOCK)) != 0);
}

BOOL CDockBar::IsLastVisibleInRow(int nPos) const
{
    // The scan stops at the row end, which the array always has after its last bar.
    for (int i = nPos + 1; i < (int)m_arrBars.GetSize() && m_arrBars[i] != NULL; ++i)
    {
        CControlBar* pBar = GetDockedControlBar(i);
        if (pBar != NULL && pBar->IsVisible())
            return FALSE;
    }
    return TRUE;
}

CSize CDockBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz)
{
    CRect available(m_rectLayout);
    // Outside OnSizeParent m_rectLayout is empty and the client area is used.
    if (available.IsRectEmpty())
        GetClientRect(&available);
    int nAvailable = bHorz ? available.Width() : available.Height();

    int nAcross = 0, nAlong = 0, nRowThickness = 0, nLongest = 0;
    for (int i = 1; i < (int)m_arrBars.GetSize(); ++i)
    {
        // A row end moves the next row past the thickest bar of this one.
        if (m_arrBars[i] == NULL)
        {
            nAcross += nRowThickness;
            nAlong = nRowThickness = 0;
            continue;
        }
        CControlBar* pBar = GetDockedControlBar(i);
        if (pBar == NULL || !pBar->IsVisible())
        {
            // Hidden bars take no room, but outside a query a pending hide is still applied.
            if (pBar != NULL && !m_bLayoutQuery)
                pBar->RecalcDelayShow(NULL);
            continue;
        }
        // Floating bars are measured free, docked bars in their dock mode.
        DWORD nMode = m_bFloating ? (bHorz ? LM_HORZ : 0) : (bHorz ? LM_HORZDOCK : LM_VERTDOCK);
        CSize size = pBar->CalcDynamicLayout(-1, nMode);
        // Example: 500 available, bar A 200 long, then B, last visible in the row, 100 long and
        // 32767 stretched: B gets max(100, min(32767, 500 - 200)) = 300 and ends at 500.
        if (!m_bFloating && IsLastVisibleInRow(i))
        {
            // The row's last bar may stretch over the rest of the side.
            CSize stretched = pBar->CalcDynamicLayout(-1, nMode | LM_STRETCH);
            LONG& nLength = bHorz ? size.cx : size.cy;
            LONG nWanted = bHorz ? stretched.cx : stretched.cy;
            if (nWanted > nLength)
                nLength = std::max(nLength, std::min(nWanted, (LONG)(nAvailable - nAlong)));
        }
        // The rectangle is in the dock bar's client coordinates, rows stacked across the dock
        // bar's orientation.
        CRect rect = bHorz ? CRect(CPoint(nAlong, nAcross), size) : CRect(CPoint(nAcross, nAlong), size);
        nAlong += bHorz ? size.cx : size.cy;
        nRowThickness = std::max(nRowThickness, (int)(bHorz ? size.cy : size.cx));
        nLongest = std::max(nLongest, nAlong);
        if (!m_bLayoutQuery)
        {
            pBar->RecalcDelayShow(NULL);
            CRect current;
            pBar->GetWindowRect(&current);
            ScreenToClient(&current);
            // A bar already in place is not moved, which spares it a needless redraw.
            if (current != rect)
                pBar->SetWindowPos(NULL, rect.left, rect.top, rect.Width(), rect.Height(),
                                   SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    // Adds a last row not closed by a row end.
    nAcross += nRowThickness;
    // Stretched, the length is at least the available one; otherwise it is the longest row.
    int nLength = bStretch ? std::max(nAvailable, nLongest) : nLongest;
    return bHorz ? CSize(nLength, nAcross) : CSize(nAcross, nLength);
}
