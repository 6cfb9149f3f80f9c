/*
 * Implements the view classes. CView ties a window to a document; CScrollView adds scroll bars and
 * a shifted drawing origin; CCtrlView and CListView wrap a system control class; CFormView builds
 * its window from a dialog template. A view joins its document in OnCreate, through the creation
 * context, and leaves it in its destructor. Commands reach the view first and then its document.
 * Painting runs OnPrepareDC before OnDraw, so a scroll view's origin is already set when drawing
 * starts. Bar, wheel and ScrollToPosition requests all end in OnScrollBy, which clamps against the
 * limits that UpdateBars last stored in the bars.
 */
#include <framework/framework.h>

#include <algorithm>

#include "handlemap.h"

#include <climits>

IMPLEMENT_DYNAMIC(CView, CWnd)
IMPLEMENT_DYNAMIC(CScrollView, CView)
IMPLEMENT_DYNAMIC(CCtrlView, CView)
IMPLEMENT_DYNCREATE(CListView, CCtrlView)
IMPLEMENT_DYNAMIC(CFormView, CScrollView)

// ---------------------------------------------------------------- CView

BEGIN_MESSAGE_MAP(CView, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_PAINT()
    ON_WM_MOUSEACTIVATE()
    ON_MESSAGE(WM_INITIALUPDATE, OnInitialUpdateMessage)
    ON_COMMAND(ID_FILE_PRINT, OnFilePrint)
END_MESSAGE_MAP()

CView::CView() : m_pDocument(NULL)
{
}

CView::~CView()
{
    // The last view of an auto-delete document closes the document.
    if (m_pDocument != NULL)
        m_pDocument->RemoveView(this);
}

BOOL CView::PreCreateWindow(CREATESTRUCT& cs)
{
    // A view created without a class gets a registered class with double-click messages, the arrow
    // cursor and the window colour as background. A class set by a subclass, as CCtrlView does, is
    // kept.
    if (cs.lpszClass == NULL)
        cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(NULL, IDC_ARROW), (HBRUSH)(COLOR_WINDOW + 1));
    // Keeps painting in this view from drawing over sibling windows that overlap it.
    cs.style |= WS_CLIPSIBLINGS;
    return CWnd::PreCreateWindow(cs);
}

int CView::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CWnd::OnCreate(lpcs) == -1)
        return -1;
    // The creation context travels in lpCreateParams. When it names a document, the view is added
    // to that document here. Without a context, the view starts with no document.
    CCreateContext* pContext = (CCreateContext*)lpcs->lpCreateParams;
    if (pContext != NULL && pContext->m_pCurrentDoc != NULL)
        pContext->m_pCurrentDoc->AddView(this);
    return 0;
}

void CView::OnDestroy()
{
    CFrameWnd* pFrame = GetParentFrame();
    // Clears the frame's active view before the window goes, so the frame never holds a pointer to
    // a destroyed view.
    if (pFrame != NULL && pFrame->GetActiveView() == this)
        pFrame->SetActiveView(NULL, FALSE);
    CWnd::OnDestroy();
}

void CView::OnPaint()
{
    CPaintDC dc(this);
    // OnPrepareDC runs first, so OnDraw sees the mapping mode and scroll origin that a subclass
    // sets.
    OnPrepareDC(&dc);
    OnDraw(&dc);
}

int CView::OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message)
{
    int nResult = CWnd::OnMouseActivate(pDesktopWnd, nHitTest, message);
    // When the base refuses activation, the view neither activates nor takes the focus.
    if (nResult == MA_NOACTIVATE || nResult == MA_NOACTIVATEANDEAT)
        return nResult;
    // A click into the view gives it the focus, also when it is the active
    // view already and the focus stands elsewhere (a bar, another frame).
    CFrameWnd* pFrame = GetParentFrame();
    if (pFrame == NULL)
        return nResult;
    if (pFrame->GetActiveView() != this)
        pFrame->SetActiveView(this);
    else
        OnActivateView(TRUE, this, this);
    return nResult;
}

LRESULT CView::OnInitialUpdateMessage(WPARAM, LPARAM)
{
    OnInitialUpdate();
    return 0;
}

BOOL CView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    // Only a command that no handler of the view or its window takes is offered to the document. A
    // view with no document answers FALSE.
    return m_pDocument != NULL && m_pDocument->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CView::OnPrepareDC(CDC* pDC, CPrintInfo* pInfo)
{
    (void)pDC;
    // When the maximum page equals 0xFFFF, printing continues only while the current page is 1, so
    // exactly one page prints.
    if (pInfo != NULL && pInfo->GetMaxPage() == 0xFFFF)
        pInfo->m_bContinuePrinting = pInfo->m_nCurPage == 1;
}

void CView::OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint)
{
    (void)pSender;
    (void)lHint;
    (void)pHint;
    // The default response to any document change repaints the whole view and erases its
    // background; the hints are not used.
    Invalidate(TRUE);
}

void CView::OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView)
{
    (void)pDeactiveView;
    // Takes the focus only when neither the view nor any of its child windows holds it, so a
    // focused child control keeps the focus.
    if (bActivate && pActivateView == this && ::GetFocus() != m_hWnd && !::IsChild(m_hWnd, ::GetFocus()))
        SetFocus();
}

// Plain views do not scroll; CScrollView overrides both scroll hooks.
BOOL CView::OnScroll(UINT, UINT, BOOL)
{
    return FALSE;
}

BOOL CView::OnScrollBy(CSize, BOOL)
{
    return FALSE;
}

void CView::OnPrint(CDC* pDC, CPrintInfo* pInfo)
{
    (void)pInfo;
    // Printing draws through the same OnDraw as the screen.
    OnDraw(pDC);
}

// ---------------------------------------------------------------- CScrollView

const SIZE CScrollView::sizeDefault = { 0, 0 };

BEGIN_MESSAGE_MAP(CScrollView, CView)
    ON_WM_SIZE()
    ON_WM_MOUSEWHEEL()
    ON_WM_HSCROLL()
    ON_WM_VSCROLL()
END_MESSAGE_MAP()

CScrollView::CScrollView()
    : m_nMapMode(MM_TEXT), m_totalLog(0, 0), m_totalDev(0, 0), m_pageDev(0, 0), m_lineDev(0, 0),
      m_bInsideUpdate(FALSE)
{
}

void CScrollView::SetScrollSizes(int nMapMode, SIZE sizeTotal, const SIZE& sizePage, const SIZE& sizeLine)
{
    m_nMapMode = nMapMode;
    m_totalLog = sizeTotal;
    m_totalDev = sizeTotal;
    m_pageDev = sizePage;
    m_lineDev = sizeLine;
    if (nMapMode != MM_TEXT)
    {
        // A screen DC, used only to convert between logical and device units for the chosen
        // mapping mode.
        CWindowDC dc(NULL);
        dc.SetMapMode(nMapMode);
        dc.LPtoDP(&m_totalDev);
        dc.LPtoDP(&m_pageDev);
        dc.LPtoDP(&m_lineDev);
        // Modes with y growing upward give negative heights.
        m_totalDev.cy = abs(m_totalDev.cy);
        m_pageDev.cy = abs(m_pageDev.cy);
        m_lineDev.cy = abs(m_lineDev.cy);
    }
    if (m_pageDev.cx == 0)
        m_pageDev.cx = m_totalDev.cx / 10;
    if (m_pageDev.cy == 0)
        m_pageDev.cy = m_totalDev.cy / 10;
    if (m_lineDev.cx == 0)
        m_lineDev.cx = m_pageDev.cx / 10;
    if (m_lineDev.cy == 0)
        m_lineDev.cy = m_pageDev.cy / 10;
    // Before the window exists, only the sizes are stored; the bars are set up later, by OnSize.
    if (m_hWnd != NULL)
    {
        UpdateBars();
        Invalidate(TRUE);
    }
}

CPoint CScrollView::GetDeviceScrollPosition() const
{
    // The bar positions are the scroll offset in device units. A hidden bar holds position 0.
    return CPoint(GetScrollPos(SB_HORZ), GetScrollPos(SB_VERT));
}

CPoint CScrollView::GetScrollPosition() const
{
    CPoint pt = GetDeviceScrollPosition();
    if (m_nMapMode != MM_TEXT)
    {
        CWindowDC dc(NULL);
        dc.SetMapMode(m_nMapMode);
        // Converts the offset to logical units for modes other than MM_TEXT. In modes where y
        // grows upward, y comes out negative.
        dc.DPtoLP(&pt);
    }
    return pt;
}

void CScrollView::GetDeviceScrollSizes(int& nMapMode, SIZE& sizeTotal, SIZE& sizePage, SIZE& sizeLine) const
{
    nMapMode = m_nMapMode;
    sizeTotal = m_totalDev;
    sizePage = m_pageDev;
    sizeLine = m_lineDev;
}

void CScrollView::ScrollToPosition(POINT pt)
{
    if (m_nMapMode != MM_TEXT)
    {
        CWindowDC dc(NULL);
        dc.SetMapMode(m_nMapMode);
        dc.LPtoDP(&pt);
        // A logical point in a mode with y growing upward maps to a negative device y, so the sign
        // is dropped to match the bar's positive positions.
        pt.y = abs(pt.y);
    }
    CPoint current = GetDeviceScrollPosition();
    // Scrolls by the difference from the current offset, so OnScrollBy clamps the target to the
    // limits.
    OnScrollBy(CSize(pt.x - current.x, pt.y - current.y), TRUE);
}

CSize CScrollView::GetTrueClientSize() const
{
    CRect client;
    GetClientRect(&client);
    // Adds back the width of each bar that is showing, which gives the client size the window
    // would have without bars.
    CSize size = client.Size();
    DWORD dwStyle = GetStyle();
    if (dwStyle & WS_VSCROLL)
        size.cx += ::GetSystemMetrics(SM_CXVSCROLL);
    if (dwStyle & WS_HSCROLL)
        size.cy += ::GetSystemMetrics(SM_CYHSCROLL);
    return size;
}

int CScrollView::GetScrollLimit(int nBar) const
{
    // A hidden bar allows no scrolling along its axis.
    if (!(GetStyle() & (nBar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL)))
        return 0;
    SCROLLINFO si = { sizeof(si), SIF_RANGE | SIF_PAGE };
    ::GetScrollInfo(m_hWnd, nBar, &si);
    // The largest position the bar accepts. UpdateBars sets nMax to total minus 1, so the limit is
    // total minus page: total 1000 and page 300 give 700. It is never below 0.
    return si.nMax - (int)si.nPage + 1 > 0 ? si.nMax - (int)si.nPage + 1 : 0;
}

void CScrollView::UpdateBars()
{
    // Showing or hiding a bar changes the client size, which can lead back here through OnSize.
    // The flag stops that inner call.
    if (m_bInsideUpdate)
        return;
    m_bInsideUpdate = TRUE;
    CSize client = GetTrueClientSize();
    CSize bar(::GetSystemMetrics(SM_CXVSCROLL), ::GetSystemMetrics(SM_CYHSCROLL));
    // One bar takes room from the other direction and may make it needed too.
    BOOL bNeedH = m_totalDev.cx > client.cx;
    // Example: client 500x400, bars 17 thick, total 600x390. H is needed (600 > 500), so the
    // height left is 383 < 390 and V is needed too. The page becomes 483x383.
    BOOL bNeedV = m_totalDev.cy > client.cy;
    if (bNeedH && !bNeedV)
        bNeedV = m_totalDev.cy > client.cy - bar.cy;
    if (bNeedV && !bNeedH)
        bNeedH = m_totalDev.cx > client.cx - bar.cx;
    CSize page(client.cx - (bNeedV ? bar.cx : 0), client.cy - (bNeedH ? bar.cy : 0));

    // The position stays within the new limits; the contents follow it.
    CPoint old = GetDeviceScrollPosition();
    CPoint pos(bNeedH ? old.x : 0, bNeedV ? old.y : 0);
    // Shrinking the window or growing the page can leave the old offset beyond the new limit.
    // Example: total 600, page 483, offset 200 gives offset 117, and the window contents shift by
    // 83.
    pos.x = std::min(pos.x, std::max(0L, m_totalDev.cx - page.cx));
    pos.y = std::min(pos.y, std::max(0L, m_totalDev.cy - page.cy));
    if (pos != old)
        ScrollWindow(old.x - pos.x, old.y - pos.y);

    const struct
    {
        int nBar;
        BOOL bNeed;
        int nTotal, nPage, nPos;
    } bars[] = {
        { SB_HORZ, bNeedH, m_totalDev.cx, page.cx, pos.x },
        { SB_VERT, bNeedV, m_totalDev.cy, page.cy, pos.y },
    };
    for (const auto& b : bars)
    {
        SCROLLINFO si = { sizeof(si), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0 };
        if (b.bNeed)
        {
            // A needed bar gets the range 0 to total minus 1 and the page size, so its largest
            // position is total minus page. A bar that is not needed gets an all-zero range and is
            // hidden.
            si.nMax = b.nTotal - 1;
            si.nPage = (UINT)b.nPage;
            si.nPos = b.nPos;
        }
        ::SetScrollInfo(m_hWnd, b.nBar, &si, TRUE);
        ::ShowScrollBar(m_hWnd, b.nBar, b.bNeed);
    }
    m_bInsideUpdate = FALSE;
}

void CScrollView::OnSize(UINT nType, int cx, int cy)
{
    // Recomputes the bars on every resize, because a bar's need, page and limit depend on the
    // client size.
    CView::OnSize(nType, cx, cy);
    UpdateBars();
}

void CScrollView::OnPrepareDC(CDC* pDC, CPrintInfo* pInfo)
{
    CView::OnPrepareDC(pDC, pInfo);
    pDC->SetMapMode(m_nMapMode);
    // Only the screen is offset by the scroll position; printing draws from the document's origin.
    if (!pDC->IsPrinting())
    {
        CPoint pos = GetDeviceScrollPosition();
        pDC->SetViewportOrg(-pos.x, -pos.y);
    }
}

BOOL CScrollView::OnScroll(UINT nScrollCode, UINT nPos, BOOL bDoScroll)
{
    CPoint orig = GetDeviceScrollPosition();
    CPoint pos = orig;
    const struct
    {
        // The low byte of nScrollCode drives x and the high byte drives y. value refers to pos, so
        // each case changes the point that is passed on.
        BYTE code;
        LONG& value;
        LONG line, page;
    } axes[] = {
        { LOBYTE(nScrollCode), pos.x, m_lineDev.cx, m_pageDev.cx },
        { HIBYTE(nScrollCode), pos.y, m_lineDev.cy, m_pageDev.cy },
    };
    for (const auto& a : axes)
    {
        switch (a.code)
        {
        case SB_TOP: a.value = 0; break;
        // A value far past any limit, which OnScrollBy then clamps to the bar's limit. Half of
        // INT_MAX keeps the later sums and differences from overflowing.
        case SB_BOTTOM: a.value = INT_MAX / 2; break;
        case SB_LINEUP: a.value -= a.line; break;
        case SB_LINEDOWN: a.value += a.line; break;
        case SB_PAGEUP: a.value -= a.page; break;
        case SB_PAGEDOWN: a.value += a.page; break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: a.value = (LONG)nPos; break;
        default: break;  // 0xFF: no scrolling along this axis
        }
    }
    BOOL bResult = OnScrollBy(CSize(pos.x - orig.x, pos.y - orig.y), bDoScroll);
    // Paints the exposed area at once, so the view is up to date while the thumb is still being
    // dragged.
    if (bResult && bDoScroll)
        UpdateWindow();
    return bResult;
}

BOOL CScrollView::OnScrollBy(CSize sizeScroll, BOOL bDoScroll)
{
    CPoint orig = GetDeviceScrollPosition();
    CPoint pos(orig.x + sizeScroll.cx, orig.y + sizeScroll.cy);
    // Clamps each axis to 0 through the bar's limit, so requests past either end stop at the edge.
    // When nothing moves, FALSE is returned and nothing is scrolled.
    pos.x = std::max(0L, std::min(pos.x, (LONG)GetScrollLimit(SB_HORZ)));
    pos.y = std::max(0L, std::min(pos.y, (LONG)GetScrollLimit(SB_VERT)));
    if (pos == orig)
        return FALSE;
    if (bDoScroll)
    {
        // The contents move opposite to the offset: scrolling down by 30 moves the pixels up by
        // 30. Only a bar whose position changed is updated.
        ScrollWindow(orig.x - pos.x, orig.y - pos.y);
        if (pos.x != orig.x)
            SetScrollPos(SB_HORZ, pos.x);
        if (pos.y != orig.y)
            SetScrollPos(SB_VERT, pos.y);
    }
    return TRUE;
}

void CScrollView::OnHScroll(UINT nSBCode, UINT, CScrollBar*)
{
    SCROLLINFO si = { sizeof(si), SIF_TRACKPOS };
    ::GetScrollInfo(m_hWnd, SB_HORZ, &si);
    // The tracking position is read from the bar, not taken from the message. The other axis gets
    // 0xFF, which OnScroll ignores.
    OnScroll(MAKEWORD(nSBCode, 0xFF), (UINT)si.nTrackPos);
}

void CScrollView::OnVScroll(UINT nSBCode, UINT, CScrollBar*)
{
    SCROLLINFO si = { sizeof(si), SIF_TRACKPOS };
    ::GetScrollInfo(m_hWnd, SB_VERT, &si);
    OnScroll(MAKEWORD(0xFF, nSBCode), (UINT)si.nTrackPos);
}

BOOL CScrollView::OnMouseWheel(UINT, short zDelta, CPoint)
{
    // Up and down when the view scrolls that way, else sideways: the
    // system's lines per notch, or a page.
    BOOL bVert = GetScrollLimit(SB_VERT) > 0;
    if (!bVert && GetScrollLimit(SB_HORZ) <= 0)
        return FALSE;
    UINT nLines = 3;
    ::SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &nLines, 0);
    // Example: a notch of zDelta 120 with 3 lines per notch and a line height of 10 gives a step
    // of 30 and nBy of -30, which scrolls up by 30. With WHEEL_PAGESCROLL, a notch is a full page.
    int nStep = nLines == WHEEL_PAGESCROLL ? (bVert ? m_pageDev.cy : m_pageDev.cx)
                                           : (int)nLines * (bVert ? m_lineDev.cy : m_lineDev.cx);
    int nBy = -zDelta * nStep / WHEEL_DELTA;
    return OnScrollBy(bVert ? CSize(0, nBy) : CSize(nBy, 0));
}

// ---------------------------------------------------------------- control views

BEGIN_MESSAGE_MAP(CCtrlView, CView)
    ON_WM_PAINT()
END_MESSAGE_MAP()

CCtrlView::CCtrlView(LPCTSTR lpszClass, DWORD dwStyle) : m_strClass(lpszClass), m_dwDefaultStyle(dwStyle)
{
}

BOOL CCtrlView::PreCreateWindow(CREATESTRUCT& cs)
{
    // The control's class replaces any other class, so CView does not register a class of its own.
    // The control's default style is added to the requested style.
    cs.lpszClass = m_strClass;
    cs.style |= m_dwDefaultStyle;
    return CView::PreCreateWindow(cs);
}

CListView::CListView() : CCtrlView(WC_LISTVIEW, AFX_WS_DEFAULT_VIEW)
{
}

// ---------------------------------------------------------------- CFormView

BEGIN_MESSAGE_MAP(CFormView, CScrollView)
    ON_WM_CREATE()
    ON_WM_PAINT()
END_MESSAGE_MAP()

CFormView::CFormView(UINT nIDTemplate)
    : m_lpszTemplateName(MAKEINTRESOURCE(nIDTemplate)), m_pCreateContext(NULL)
{
}

INT_PTR CALLBACK CFormView::DialogProc(HWND, UINT, WPARAM, LPARAM)
{
    // Returns FALSE for every message, so the dialog manager does its default handling for all of
    // them.
    return FALSE;
}

int CFormView::OnCreate(LPCREATESTRUCT lpcs)
{
    // A dialog's creation carries no parameter: the context waits here.
    lpcs->lpCreateParams = m_pCreateContext;
    return CScrollView::OnCreate(lpcs);
}

BOOL CFormView::Create(LPCTSTR, LPCTSTR, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID,
                       CCreateContext* pContext)
{
    HINSTANCE hInst = AfxGetResourceHandle();
    HRSRC hResource = ::FindResource(hInst, m_lpszTemplateName, RT_DIALOG);
    // Each step runs only if the one before it succeeded. Any failure leaves lpTemplate NULL and
    // ends in the failure path below.
    HGLOBAL hTemplate = hResource != NULL ? ::LoadResource(hInst, hResource) : NULL;
    LPCDLGTEMPLATE lpTemplate = hTemplate != NULL ? (LPCDLGTEMPLATE)::LockResource(hTemplate) : NULL;
    HWND hWnd = NULL;
    if (lpTemplate != NULL)
    {
        m_pCreateContext = pContext;
        // The hook is set only around the dialog's creation and removed right after it, whatever
        // the result.
        AfxHookWindowCreate(this);
        hWnd = ::CreateDialogIndirectParam(hInst, lpTemplate, pParentWnd->GetSafeHwnd(), DialogProc, 0);
        AfxUnhookWindowCreate();
        // Cleared so that a later creation cannot pick up a context that has gone stale.
        m_pCreateContext = NULL;
    }
    if (hWnd == NULL)
    {
        // Like any view whose window fails, the object goes.
        if (m_hWnd == NULL)
            PostNcDestroy();
        return FALSE;
    }
    CRect dialog;
    // Measured before the window is moved, so the template's own size becomes the scrollable
    // extent.
    GetWindowRect(&dialog);
    SetScrollSizes(MM_TEXT, dialog.Size());
    SetDlgCtrlID(nID);
    // Moves and sizes the window to the requested rectangle. The window is shown only when
    // WS_VISIBLE was asked for.
    SetWindowPos(NULL, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | ((dwStyle & WS_VISIBLE) ? SWP_SHOWWINDOW : 0));
    return TRUE;
}

void CFormView::OnInitialUpdate()
{
    // Fills the controls from the member data before the base initial update runs.
    UpdateData(FALSE);
    CScrollView::OnInitialUpdate();
}

DWORD CView::OnDragEnter(COleDataObject*, DWORD, CPoint)
{
    // By default, a view refuses dragged data, and drops do nothing.
    return DROPEFFECT_NONE;
}

DWORD CView::OnDragOver(COleDataObject*, DWORD, CPoint)
{
    return DROPEFFECT_NONE;
}

BOOL CView::OnDrop(COleDataObject*, DWORD, CPoint)
{
    return FALSE;
}
