/*
 * Moves or resizes a control bar with the mouse inside a modal loop, then docks or floats it.
 * StartDrag and StartResize call InitLoop, which takes a desktop DC and locks window updates. They
 * then build their rectangles, draw a first outline and enter Track, which feeds mouse moves to
 * Move or Stretch and ends in EndDrag, EndResize or CancelLoop. m_bDragging selects drag or resize
 * for the whole loop, and m_rectLast, m_sizeLast and m_bDitherLast record the outline now on
 * screen so the next draw can erase it. The MRU fields, set on a drop, let ToggleDocking send the
 * bar back to where it last docked or floated.
 */
#include <framework/dockcontext.h>
#include <framework/frame.h>

#include <windowsx.h>

#include <algorithm>

namespace
{
const int kBorder = 2;  // how far a rectangle reaches past the mouse
// The floating frame of a bar: the window style its frame is made with.
const DWORD kFloatingFrameStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
const DWORD kFloatingFrameExStyle = WS_EX_TOOLWINDOW;

// Horz and Vert test separate bits, so one style can pass both.
bool Horz(DWORD dwStyle)
{
    return (dwStyle & CBRS_ORIENT_HORZ) != 0;
}

bool Vert(DWORD dwStyle)
{
    return (dwStyle & CBRS_ORIENT_VERT) != 0;
}

}  // namespace

// Grows a bar rectangle by the borders of a frame made with the floating styles, giving the outer
// rectangle of a frame that would hold the bar there.
CRect CDockContext::FloatingFrameRect(const CRect& rectBar) const
{
    CRect rect(rectBar);
    CMiniFrameWnd::CalcBorders(&rect, kFloatingFrameStyle, kFloatingFrameExStyle);
    return rect;
}

// A corner code sets two flags, as HTTOPLEFT sets bLeft and bTop. A code that is no sizing edge
// sets none; Stretch then leaves the requested rectangle alone and keeps the top-left corner
// fixed.
CDockContext::SizingEdges CDockContext::EdgesOf(int nHitTest)
{
    SizingEdges edges;
    edges.bLeft = nHitTest == HTLEFT || nHitTest == HTTOPLEFT || nHitTest == HTBOTTOMLEFT;
    edges.bRight = nHitTest == HTRIGHT || nHitTest == HTTOPRIGHT || nHitTest == HTBOTTOMRIGHT;
    edges.bTop = nHitTest == HTTOP || nHitTest == HTTOPLEFT || nHitTest == HTTOPRIGHT;
    edges.bBottom = nHitTest == HTBOTTOM || nHitTest == HTBOTTOMLEFT || nHitTest == HTBOTTOMRIGHT;
    return edges;
}

// Keeps the edges opposite the dragged ones in place. With m_rectActualSize (100,100,300,200),
// size (150,120) and the left edge dragged, left becomes 300 - 150 = 150; the top is not dragged,
// so bottom becomes 100 + 120 = 220. The frame rectangle is then refreshed to match.
void CDockContext::AnchorActualSize(CSize size, const SizingEdges& edges)
{
    if (edges.bLeft)
        m_rectActualSize.left = m_rectActualSize.right - size.cx;
    else
        m_rectActualSize.right = m_rectActualSize.left + size.cx;
    if (edges.bTop)
        m_rectActualSize.top = m_rectActualSize.bottom - size.cy;
    else
        m_rectActualSize.bottom = m_rectActualSize.top + size.cy;
    m_rectActualFrameSize = FloatingFrameRect(m_rectActualSize);
}

// m_ptMRUFloatPos starts at (-1,-1), which ToggleDocking reads as a bar that has not yet floated.
CDockContext::CDockContext(CControlBar* pBar)
    : m_ptLast(0, 0), m_rectLast(0, 0, 0, 0), m_sizeLast(0, 0), m_bDitherLast(FALSE),
      m_rectDragHorz(0, 0, 0, 0), m_rectDragVert(0, 0, 0, 0), m_rectFrameDragHorz(0, 0, 0, 0),
      m_rectFrameDragVert(0, 0, 0, 0), m_rectRequestedSize(0, 0, 0, 0), m_rectActualSize(0, 0, 0, 0),
      m_rectActualFrameSize(0, 0, 0, 0), m_pBar(pBar), m_pDockSite(pBar->GetDockingFrame()), m_dwDockStyle(0),
      m_dwOverDockStyle(0), m_dwStyle(0), m_bFlip(FALSE), m_bForceFrame(FALSE), m_pDC(NULL), m_bDragging(FALSE),
      m_nHitTest(HTNOWHERE), m_uMRUDockID(0), m_rectMRUDockPos(0, 0, 0, 0), m_dwMRUFloatStyle(CBRS_ALIGN_TOP),
      m_ptMRUFloatPos(-1, -1)
{
}

// A context destroyed while a loop is open still erases its outline, frees the desktop DC and
// unlocks window updates.
CDockContext::~CDockContext()
{
    if (m_pDC != NULL)
        CancelLoop();
}

// ------------------------------------------------------------------- loop

void CDockContext::InitLoop()
{
    // Paint what is pending first: nothing may paint over the outline.
    MSG msg;
    while (::PeekMessage(&msg, NULL, WM_PAINT, WM_PAINT, PM_REMOVE))
        ::DispatchMessage(&msg);

    // The dock site and styles are read again at each loop start, so the loop uses the bar's
    // present frame and styles, not those from construction.
    m_pDockSite = m_pBar->GetDockingFrame();
    m_dwDockStyle = m_pBar->m_dwDockStyle;
    // Only the alignment bits are kept, so Horz(m_dwStyle) gives the bar's current orientation for
    // CanDock and the outline code.
    m_dwStyle = m_pBar->m_dwStyle & CBRS_ALIGN_ANY;
    // Reset so that the first DrawDragRect of this loop has no old outline to erase; a stale
    // rectangle from an earlier loop would otherwise be inverted onto the screen.
    m_rectLast.SetRectEmpty();
    m_sizeLast = CSize(0, 0);
    m_bDitherLast = FALSE;
    // Modifier keys already held count from the start.
    m_bForceFrame = ::GetKeyState(VK_CONTROL) < 0;
    // Flipping needs Shift held and a dock style that allows both orientations.
    m_bFlip = ::GetKeyState(VK_SHIFT) < 0 && Horz(m_dwDockStyle) && Vert(m_dwDockStyle);

    HWND hDesktop = ::GetDesktopWindow();
    DWORD dwFlags = DCX_WINDOW | DCX_CACHE;
    // While the desktop is locked, other windows cannot paint over the outline, and
    // DCX_LOCKWINDOWUPDATE lets this DC draw despite the lock. If locking fails, the loop still
    // runs.
    if (::LockWindowUpdate(hDesktop))
        dwFlags |= DCX_LOCKWINDOWUPDATE;
    // The DC lives until CancelLoop detaches and releases it; a non-NULL m_pDC marks an open loop.
    m_pDC = new CDC;
    m_pDC->Attach(::GetDCEx(hDesktop, NULL, dwFlags));
}

void CDockContext::CancelLoop()
{
    // TRUE draws with a zero size, which only erases the last outline. This must come before the
    // DC is released below, or the outline would stay on the desktop.
    DrawFocusRect(TRUE);
    // Capture is released only when the bar holds it; capture held by another window is left
    // alone.
    if (::GetCapture() == m_pBar->m_hWnd)
        ::ReleaseCapture();
    ::LockWindowUpdate(NULL);
    // Guarded, so a call with no DC only clears the capture and the lock.
    if (m_pDC != NULL)
    {
        ::ReleaseDC(::GetDesktopWindow(), m_pDC->Detach());
        delete m_pDC;
        m_pDC = NULL;
    }
}

BOOL CDockContext::Track()
{
    // If another window already holds the capture, the loop ends at once with FALSE, closing what
    // InitLoop opened.
    if (::GetCapture() != NULL)
    {
        CancelLoop();
        return FALSE;
    }
    m_pBar->SetCapture();
    // The loop runs only while the bar holds the capture; if the capture moves elsewhere, the loop
    // ends and is cancelled below.
    while (::GetCapture() == m_pBar->m_hWnd)
    {
        MSG msg;
        // GetMessage returns FALSE on WM_QUIT. The quit is posted again so the application's own
        // loop still sees it.
        if (!::GetMessage(&msg, NULL, 0, 0))
        {
            ::PostQuitMessage((int)msg.wParam);
            break;
        }
        // Mouse messages come in the capturing bar's client coordinates.
        CPoint pt(GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam));
        switch (msg.message)
        {
        // The drop uses the rectangles from the last mouse move; the button-up point is not
        // applied. This is the only path that returns TRUE.
        case WM_LBUTTONUP:
            if (m_bDragging)
                EndDrag();
            else
                EndResize();
            return TRUE;
        case WM_MOUSEMOVE:
            ::ClientToScreen(msg.hwnd, &pt);
            if (m_bDragging)
                Move(pt);
            else
                Stretch(pt);
            break;
        // Escape cancels on its press or its release. Ctrl and Shift change the outline only while
        // dragging.
        case WM_KEYDOWN:
        case WM_KEYUP:
            if (msg.wParam == VK_ESCAPE)
            {
                CancelLoop();
                return FALSE;
            }
            if (m_bDragging)
                OnKey((int)msg.wParam, msg.message == WM_KEYDOWN);
            break;
        case WM_RBUTTONDOWN:
            CancelLoop();
            return FALSE;
        // Other messages, such as paints, are dispatched without translation, so the application
        // keeps running during the loop.
        default:
            ::DispatchMessage(&msg);
            break;
        }
    }
    CancelLoop();
    return FALSE;
}

// Ctrl held forces a floating outline; Shift held flips the orientation.
void CDockContext::OnKey(int nChar, BOOL bDown)
{
    if (nChar == VK_CONTROL)
        UpdateState(&m_bForceFrame, bDown);
    else if (nChar == VK_SHIFT)
        UpdateState(&m_bFlip, bDown);
}

void CDockContext::UpdateState(BOOL* pFlag, BOOL bNewValue)
{
    // Auto-repeated key-downs carry the same state and stop here, so the outline is not redrawn
    // for each one.
    if (*pFlag == bNewValue)
        return;
    *pFlag = bNewValue;
    // Only a bar allowed on both kinds of edge can flip.
    if (!(Horz(m_dwDockStyle) && Vert(m_dwDockStyle)))
        m_bFlip = FALSE;
    // Ctrl held gives 0, a floating outline; otherwise the dock side is looked up again with the
    // new flip.
    m_dwOverDockStyle = m_bForceFrame ? 0 : CanDock();
    DrawFocusRect();
}

// ------------------------------------------------------------------- drag

void CDockContext::BringPointInside(CRect& rect, CPoint pt)
{
    // Shifts the rectangle without resizing it, so that the mouse lies inside. A point before an
    // edge puts that edge on the point; a point at or past the right or bottom edge puts that edge
    // kBorder past it. With left 0, right 100 and pt.x 150, the offset is 2 - 100 + 150 = 52,
    // giving left 52 and right 152.
    if (pt.x < rect.left)
        rect.OffsetRect(pt.x - rect.left, 0);
    else if (pt.x >= rect.right)
        rect.OffsetRect(kBorder - rect.right + pt.x, 0);
    if (pt.y < rect.top)
        rect.OffsetRect(0, pt.y - rect.top);
    else if (pt.y >= rect.bottom)
        rect.OffsetRect(0, kBorder - rect.bottom + pt.y);
}

void CDockContext::StartDrag(CPoint pt)
{
    // Set before InitLoop and the first Move, because DrawFocusRect and Track choose the drag case
    // from it.
    m_bDragging = TRUE;
    InitLoop();

    CRect rect;
    m_pBar->GetWindowRect(&rect);
    m_ptLast = pt;
    DWORD dwBarStyle = m_pBar->m_dwStyle;
    // Four rectangles are built: the bar docked horizontally, docked vertically, and in a floating
    // frame of each orientation. A dynamically sized bar floats at its MRU width in both
    // orientations.
    if (dwBarStyle & CBRS_SIZE_DYNAMIC)
    {
        CSize sizeFloat = m_pBar->CalcDynamicLayout(0, LM_HORZ | LM_MRUWIDTH);
        m_rectDragHorz = CRect(rect.TopLeft(), m_pBar->CalcDynamicLayout(0, LM_HORZ | LM_HORZDOCK));
        m_rectDragVert = CRect(rect.TopLeft(), m_pBar->CalcDynamicLayout(0, LM_VERTDOCK));
        m_rectFrameDragHorz = m_rectFrameDragVert = CRect(rect.TopLeft(), sizeFloat);
    }
    else if (dwBarStyle & CBRS_SIZE_FIXED)
    {
        m_rectDragHorz = CRect(rect.TopLeft(), m_pBar->CalcDynamicLayout(-1, LM_HORZ | LM_HORZDOCK));
        m_rectDragVert = CRect(rect.TopLeft(), m_pBar->CalcDynamicLayout(-1, LM_VERTDOCK));
        m_rectFrameDragHorz = m_rectDragHorz;
        m_rectFrameDragVert = m_rectDragVert;
    }
    else
    {
        // The current orientation keeps the bar's rectangle; the other one
        // is centred on the mouse across the bar.
        if (Horz(m_dwStyle))
        {
            m_rectDragHorz = rect;
            // The vertical rectangle is centred on the mouse by half the bar's height. A
            // horizontal bar at (0,0,200,30), dragged from x = 50, gives a vertical rectangle
            // whose left is 50 - 15 = 35 and whose top is 0.
            m_rectDragVert = CRect(CPoint(pt.x - rect.Height() / 2, rect.top),
                                   m_pBar->CalcDynamicLayout(0, LM_VERTDOCK));
        }
        else
        {
            m_rectDragVert = rect;
            m_rectDragHorz = CRect(CPoint(rect.left, pt.y - rect.Width() / 2),
                                   m_pBar->CalcDynamicLayout(0, LM_HORZ | LM_HORZDOCK));
        }
        m_rectFrameDragHorz = m_rectDragHorz;
        m_rectFrameDragVert = m_rectDragVert;
    }
    // The frame rectangles grow by the floating frame's borders, so the outline shows the whole
    // frame.
    m_rectFrameDragHorz = FloatingFrameRect(m_rectFrameDragHorz);
    m_rectFrameDragVert = FloatingFrameRect(m_rectFrameDragVert);
    // Each rectangle is brought under the mouse once; Move then shifts all four by the same
    // offsets, so they stay under it.
    for (CRect* pRect : { &m_rectDragHorz, &m_rectDragVert, &m_rectFrameDragHorz, &m_rectFrameDragVert })
        BringPointInside(*pRect, pt);

    m_dwOverDockStyle = CanDock();
    // m_ptLast was just set to pt, so this shifts nothing. It applies a Ctrl key already held and
    // draws the first outline.
    Move(pt);
    // Returns only after a drop or a cancel.
    Track();
}

void CDockContext::Move(CPoint pt)
{
    // All four rectangles move together, so a later Shift or Ctrl can switch to any of them at the
    // current mouse place.
    CSize offset = pt - m_ptLast;
    for (CRect* pRect : { &m_rectDragHorz, &m_rectDragVert, &m_rectFrameDragHorz, &m_rectFrameDragVert })
        pRect->OffsetRect(offset.cx, offset.cy);
    m_ptLast = pt;
    m_dwOverDockStyle = m_bForceFrame ? 0 : CanDock();
    DrawFocusRect();
}

DWORD CDockContext::CanDock()
{
    // The preferred orientation is the bar's current one, inverted while Shift is held.
    BOOL bHorz = Horz(m_dwStyle) ? !m_bFlip : m_bFlip;
    DWORD dwDock = 0;
    // The preferred orientation's docked rectangle is tried first. When that orientation is
    // horizontal but the dock style allows only vertical, the vertical rectangle is tried instead.
    if (bHorz && Horz(m_dwDockStyle))
        dwDock = m_pDockSite->CanDock(m_rectDragHorz, m_dwDockStyle & ~CBRS_ORIENT_VERT);
    else if (Vert(m_dwDockStyle))
        dwDock = m_pDockSite->CanDock(m_rectDragVert, m_dwDockStyle & ~CBRS_ORIENT_HORZ);
    // With Shift held, only the preferred orientation is tried; 0 means the bar would float.
    if (m_bFlip)
        return dwDock;
    // Without Shift the other orientation may dock too, when both of its
    // rectangles agree on the side.
    if (dwDock == 0 && Horz(m_dwDockStyle))
    {
        DWORD dwOther = m_pDockSite->CanDock(m_rectDragVert, m_dwDockStyle & ~CBRS_ORIENT_VERT);
        dwDock = m_pDockSite->CanDock(m_rectDragHorz, m_dwDockStyle & ~CBRS_ORIENT_VERT);
        // Both rectangles must report the same side; two zeros also agree and keep 0.
        dwDock = dwDock == dwOther ? dwDock : 0;
    }
    if (dwDock == 0 && Vert(m_dwDockStyle))
    {
        DWORD dwOther = m_pDockSite->CanDock(m_rectDragHorz, m_dwDockStyle & ~CBRS_ORIENT_HORZ);
        dwDock = m_pDockSite->CanDock(m_rectDragVert, m_dwDockStyle & ~CBRS_ORIENT_HORZ);
        dwDock = dwDock == dwOther ? dwDock : 0;
    }
    return dwDock;
}

// Asks the dock site again, now for the dock bar behind the side found, trying the horizontal
// rectangle first. Returns NULL when no dock bar takes the bar.
CDockBar* CDockContext::GetDockBar(DWORD dwOverDockStyle)
{
    CDockBar* pDockBar = NULL;
    if (Horz(dwOverDockStyle))
        m_pDockSite->CanDock(m_rectDragHorz, dwOverDockStyle & ~CBRS_ORIENT_VERT, &pDockBar);
    if (pDockBar == NULL && Vert(dwOverDockStyle))
        m_pDockSite->CanDock(m_rectDragVert, dwOverDockStyle & ~CBRS_ORIENT_HORZ, &pDockBar);
    return pDockBar;
}

void CDockContext::DrawFocusRect(BOOL bRemoveRect)
{
    CSize size(1, 1);
    CRect rect;
    BOOL bDither = FALSE;
    // Resizing draws a thick half-toned frame around the frame rectangle that Stretch last set.
    if (!m_bDragging)
    {
        rect = m_rectActualFrameSize;
        size = CSize(::GetSystemMetrics(SM_CXFRAME) - 1, ::GetSystemMetrics(SM_CYFRAME) - 1);
        bDither = TRUE;
    }
    else if (Horz(m_dwOverDockStyle) || Vert(m_dwOverDockStyle))
    {
        // A dock outline is one pixel wide, drawn one pixel inside the docked rectangle.
        rect = Horz(m_dwOverDockStyle) ? m_rectDragHorz : m_rectDragVert;
        rect.DeflateRect(1, 1);
    }
    else
    {
        // A thick half-toned frame: the bar would float.
        size = CSize(::GetSystemMetrics(SM_CXFRAME) - 1, ::GetSystemMetrics(SM_CYFRAME) - 1);
        bool bHorzFrame = Horz(m_dwStyle) ? !m_bFlip : m_bFlip;
        rect = bHorzFrame ? m_rectFrameDragHorz : m_rectFrameDragVert;
        bDither = TRUE;
    }
    // A zero size draws nothing new, so DrawDragRect only erases the last outline.
    if (bRemoveRect)
        size = CSize(0, 0);
    DrawOutline(rect, size, bDither);
}

void CDockContext::DrawOutline(const CRect& rect, CSize size, BOOL bDither)
{
    if (m_pDC != NULL)
    {
        CBrush* pWhite = CBrush::FromHandle((HBRUSH)::GetStockObject(WHITE_BRUSH));
        CBrush* pHalftone = CDC::GetHalftoneBrush();
        // DrawDragRect erases the old outline, with its old size and brush, and draws the new one
        // in a single call. The last-drawn fields must therefore match exactly what is on screen.
        m_pDC->DrawDragRect(&rect, size, &m_rectLast, m_sizeLast, bDither ? pHalftone : pWhite,
                            m_bDitherLast ? pHalftone : pWhite);
    }
    // Recorded even without a DC, so the record stays in step with each call.
    m_rectLast = rect;
    m_sizeLast = size;
    m_bDitherLast = bDither;
}

void CDockContext::EndDrag()
{
    // The outline, capture, lock and DC are all released before docking or floating changes any
    // window.
    CancelLoop();
    m_bDragging = FALSE;
    CDockBar* pDockBar = m_dwOverDockStyle != 0 ? GetDockBar(m_dwOverDockStyle) : NULL;
    if (pDockBar != NULL)
    {
        CRect rect = Vert(m_dwOverDockStyle) ? m_rectDragVert : m_rectDragHorz;
        UINT nID = (UINT)pDockBar->GetDlgCtrlID();
        // Only the four side dock bars are remembered for ToggleDocking, with the position kept in
        // that dock bar's client coordinates.
        if (nID >= AFX_IDW_DOCKBAR_TOP && nID <= AFX_IDW_DOCKBAR_BOTTOM)
        {
            m_uMRUDockID = nID;
            m_rectMRUDockPos = rect;
            pDockBar->ScreenToClient(&m_rectMRUDockPos);
        }
        // rect stays in screen coordinates for DockControlBar.
        m_pDockSite->DockControlBar(m_pBar, pDockBar, &rect);
        m_pDockSite->RecalcLayout();
        return;
    }
    // A dynamically sized bar floats in a horizontal frame whatever the flip; other bars take the
    // orientation the outline showed.
    bool bHorzFrame = (m_pBar->m_dwStyle & CBRS_SIZE_DYNAMIC) || (Horz(m_dwStyle) ? !m_bFlip : m_bFlip);
    m_dwMRUFloatStyle = (bHorzFrame ? CBRS_ALIGN_TOP : CBRS_ALIGN_LEFT) | (m_dwDockStyle & CBRS_FLOAT_MULTI);
    // The frame's top-left is where the floating frame goes, and it is kept for ToggleDocking.
    m_ptMRUFloatPos = (bHorzFrame ? m_rectFrameDragHorz : m_rectFrameDragVert).TopLeft();
    m_pDockSite->FloatControlBar(m_pBar, m_ptMRUFloatPos, m_dwMRUFloatStyle);
}

// ----------------------------------------------------------------- resize

void CDockContext::StartResize(int nHitTest, CPoint pt)
{
    // With m_bDragging FALSE, Track and DrawFocusRect take the resize path. The size starts from
    // the bar's layout at its MRU width.
    m_bDragging = FALSE;
    InitLoop();
    CRect rect;
    m_pBar->GetWindowRect(&rect);
    m_ptLast = pt;
    m_nHitTest = nHitTest;
    CSize size = m_pBar->CalcDynamicLayout(0, LM_HORZ | LM_MRUWIDTH);
    // The requested rectangle follows the mouse exactly, while the actual one holds what the bar
    // accepts, so steps the bar rounds away are not lost.
    m_rectRequestedSize = m_rectActualSize = CRect(rect.TopLeft(), size);
    m_rectActualFrameSize = FloatingFrameRect(m_rectActualSize);
    m_dwOverDockStyle = 0;
    // m_ptLast was just set, so no offset is applied and only the first frame outline is drawn.
    Stretch(pt);
    Track();
}

// The bar is asked for the length the mouse gives along the dragged edge
// (its width for a left or right edge or a corner, else its height) and
// answers with the size it takes; the edges opposite the dragged ones stay.
void CDockContext::Stretch(CPoint pt)
{
    CSize offset = pt - m_ptLast;
    SizingEdges edges = EdgesOf(m_nHitTest);
    // The mouse offset moves only the dragged edges of the requested rectangle.
    if (edges.bLeft)
        m_rectRequestedSize.left += offset.cx;
    if (edges.bRight)
        m_rectRequestedSize.right += offset.cx;
    if (edges.bTop)
        m_rectRequestedSize.top += offset.cy;
    if (edges.bBottom)
        m_rectRequestedSize.bottom += offset.cy;

    DWORD dwMode = LM_HORZ;
    int nLength = m_rectRequestedSize.Width();
    // Top and bottom edges, and codes with no side edge, ask by height with LM_LENGTHY.
    if (!edges.bLeft && !edges.bRight)
    {
        dwMode |= LM_LENGTHY;
        nLength = m_rectRequestedSize.Height();
    }
    // A length dragged past the opposite edge is negative and is asked as 0. For example, if the
    // right edge of (0,0,200,100) moves +30, the bar is asked for width 230; if it answers
    // (220,100), the actual rectangle becomes (0,0,220,100) while the requested width stays 230.
    AnchorActualSize(m_pBar->CalcDynamicLayout(std::max(nLength, 0), dwMode), edges);
    m_ptLast = pt;
    DrawFocusRect();
}

void CDockContext::EndResize()
{
    CancelLoop();
    // The last accepted width is committed before the bar floats again, at the frame's top-left,
    // as a dynamically sized horizontal frame.
    m_pBar->CalcDynamicLayout(m_rectActualSize.Width(), LM_HORZ | LM_COMMIT);
    m_pDockSite->FloatControlBar(m_pBar, m_rectActualFrameSize.TopLeft(),
                                 CBRS_ALIGN_TOP | CBRS_SIZE_DYNAMIC | (m_dwDockStyle & CBRS_FLOAT_MULTI));
}

// --------------------------------------------------------------- toggling

void CDockContext::ToggleDocking()
{
    // Read afresh, because ToggleDocking runs outside any loop.
    m_pDockSite = m_pBar->GetDockingFrame();
    if (m_pBar->IsFloating())
    {
        // A bar that may dock on no side stays floating.
        if (!(m_pBar->m_dwDockStyle & CBRS_ALIGN_ANY))
            return;
        CDockBar* pDockBar = NULL;
        // The remembered side is used only if the frame still has it and it is a CDockBar;
        // otherwise a NULL dock bar leaves the choice to ReDockControlBar.
        if (m_uMRUDockID != 0)
        {
            CControlBar* pSide = m_pDockSite->GetControlBar(m_uMRUDockID);
            if (pSide != NULL && pSide->IsKindOf(RUNTIME_CLASS(CDockBar)))
                pDockBar = (CDockBar*)pSide;
        }
        if (pDockBar != NULL)
        {
            CRect rect(m_rectMRUDockPos);
            // The remembered position is in the dock bar's client coordinates and is turned into
            // screen coordinates for the call.
            pDockBar->ClientToScreen(&rect);
            m_pDockSite->ReDockControlBar(m_pBar, pDockBar, &rect);
        }
        else
        {
            m_pDockSite->ReDockControlBar(m_pBar, NULL, NULL);
        }
        m_pDockSite->RecalcLayout();
        return;
    }
    CPoint ptFloat = m_ptMRUFloatPos;
    if (ptFloat.x < 0 || ptFloat.y < 0)
    {
        // Never floated: float where the bar stands.
        CRect rect;
        m_pBar->GetWindowRect(&rect);
        // The floating frame is placed so that its client area covers the bar's current window.
        ptFloat = FloatingFrameRect(rect).TopLeft();
    }
    m_pDockSite->FloatControlBar(m_pBar, ptFloat, m_dwMRUFloatStyle);
}
