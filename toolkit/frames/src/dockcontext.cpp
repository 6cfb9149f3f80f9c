#include <frames/controlbar.h>
#include <frames/dockcontext.h>
#include <frames/mdiframe.h>
#include <frames/syscolors.h>

#include <cstdlib>

namespace
{
bool Horz(DWORD dwStyle)
{
    return (dwStyle & CBRS_ORIENT_HORZ) != 0;
}

bool Vert(DWORD dwStyle)
{
    return (dwStyle & CBRS_ORIENT_VERT) != 0;
}

void ShowPrompt(UINT nID)
{
    if (CWnd* pMain = AfxGetMainWnd())
        pMain->SendMessage(WM_SETMESSAGESTRING, nID, 0);
}

// A bar that sizes freely in two dimensions while it floats.
SECControlBar* FreeSizingBar(CControlBar* pBar)
{
    SECControlBar* pSEC = DYNAMIC_DOWNCAST(SECControlBar, pBar);
    return pSEC != NULL && !(pSEC->m_dwExStyle & CBRS_EX_FIXEDSIZE) ? pSEC : NULL;
}
}  // namespace

SECDockContext::SECDockContext(CControlBar* pBar)
    : CDockContext(pBar), m_rectLastOutline(0, 0, 0, 0), m_ptStart(0, 0), m_ptLastOutline(0, 0), m_nLastRow(-1),
      m_pLastOutlineDockBar(NULL),
      m_bWasFloating(FALSE),
      m_nMinFloatWidth(::GetSystemMetrics(SM_CXMENUSIZE) +
                       2 * (::GetSystemMetrics(SM_CXFRAME) + ::GetSystemMetrics(SM_CXBORDER))),
      m_nMinFloatHeight(::GetSystemMetrics(SM_CYSMCAPTION) +
                        2 * (::GetSystemMetrics(SM_CYFRAME) + ::GetSystemMetrics(SM_CYBORDER))),
      m_nMaxFloatWidth(::GetSystemMetrics(SM_CXFULLSCREEN)), m_nMaxFloatHeight(::GetSystemMetrics(SM_CYFULLSCREEN))
{
}

CRect SECDockContext::FloatingFrameRect(const CRect& rect) const
{
    CRect frame(rect);
    CMiniFrameWnd::CalcBorders(&frame, WS_THICKFRAME | WS_CAPTION);
    frame.DeflateRect(g_sysColors.m_cxBorder, g_sysColors.m_cyBorder);
    return frame;
}

// ------------------------------------------------------------------- drag

void SECDockContext::StartDrag(CPoint pt)
{
    m_nLastRow = -1;
    m_pLastOutlineDockBar = NULL;
    m_ptStart = pt;
    ShowPrompt(IDS_SEC_DRAG_PROMPT);
    CDockContext::StartDrag(pt);
}

BOOL SECDockContext::InDeadZone() const
{
    return m_pBar->IsFloating() && std::abs(m_ptLast.x - m_ptStart.x) + std::abs(m_ptLast.y - m_ptStart.y) < kDeadZone;
}

// Where the mouse must be for a vertical dock bar to take the bar: its
// window; for an empty one (0 pixels wide) the strip from the frame's outer
// edge to as far into the client area as the thinnest row a dock bar holds,
// so that a person need not find the edge's one pixel, which a maximised
// frame keeps at the screen's edge.
CRect SECDockContext::MouseTargetOf(CDockBar* pDockBar) const
{
    CRect window;
    pDockBar->GetWindowRect(&window);
    if (window.Width() > 0)
        return window;
    CRect frame;
    m_pDockSite->GetWindowRect(&frame);
    const int nReach = SECDockBar::kMinRowThickness;
    if (pDockBar->GetDlgCtrlID() == AFX_IDW_DOCKBAR_LEFT)
        return CRect(frame.left, window.top, window.left + nReach, window.bottom);
    return CRect(window.left - nReach, window.top, frame.right, window.bottom);
}

// The empty dock bar of the side (CBRS_ALIGN_LEFT or CBRS_ALIGN_RIGHT) whose
// strip holds the mouse, whether or not the bar's rectangle reaches the
// edge; NULL when there is none.
CDockBar* SECDockContext::EmptyEdgeAtMouse(DWORD dwSide) const
{
    const int nReach = SECDockBar::kMinRowThickness;
    CRect around(m_ptLast.x - nReach, m_ptLast.y, m_ptLast.x + nReach + 1, m_ptLast.y + 1);
    CDockBar* pDockBar = NULL;
    if (m_pDockSite->CanDock(around, m_dwDockStyle & dwSide, &pDockBar) == 0 || pDockBar == NULL)
        return NULL;
    CRect window;
    pDockBar->GetWindowRect(&window);
    return window.Width() == 0 && MouseTargetOf(pDockBar).PtInRect(m_ptLast) ? pDockBar : NULL;
}

// A vertical dock bar takes the bar only while it holds the mouse: a tall
// rectangle reaching into it from the pane would dock it too early.
DWORD SECDockContext::CanDock()
{
    auto vertical = [this](const CRect& rect) -> DWORD {
        // Each side on its own: a wide rectangle reaching both edges docks
        // at the one that holds the mouse.
        for (DWORD dwSide : {(DWORD)CBRS_ALIGN_LEFT, (DWORD)CBRS_ALIGN_RIGHT})
        {
            CDockBar* pDockBar = NULL;
            DWORD dwDock = m_pDockSite->CanDock(rect, m_dwDockStyle & dwSide, &pDockBar);
            if (dwDock != 0 && pDockBar != NULL && MouseTargetOf(pDockBar).PtInRect(m_ptLast))
                return dwDock;
            if (EmptyEdgeAtMouse(dwSide) != NULL)
                return dwSide;
        }
        return (DWORD)0;
    };
    auto horizontal = [this](const CRect& rect) -> DWORD {
        return m_pDockSite->CanDock(rect, m_dwDockStyle & ~CBRS_ORIENT_VERT);
    };
    BOOL bHorz = Horz(m_dwStyle) ? !m_bFlip : m_bFlip;
    DWORD dwDock = 0;
    if (bHorz && Horz(m_dwDockStyle))
        dwDock = horizontal(m_rectDragHorz);
    else if (Vert(m_dwDockStyle))
        dwDock = vertical(m_rectDragVert);
    if (m_bFlip)
        return dwDock;
    // The other orientation docks too when both rectangles agree.
    if (dwDock == 0 && Horz(m_dwDockStyle))
    {
        DWORD dwOther = horizontal(m_rectDragVert);
        dwDock = horizontal(m_rectDragHorz) == dwOther ? dwOther : 0;
    }
    if (dwDock == 0 && Vert(m_dwDockStyle))
    {
        DWORD dwOther = vertical(m_rectDragHorz);
        dwDock = vertical(m_rectDragVert) == dwOther ? dwOther : 0;
    }
    return dwDock;
}

CDockBar* SECDockContext::GetDockBar(DWORD dwOverDockStyle)
{
    CDockBar* pDockBar = CDockContext::GetDockBar(dwOverDockStyle);
    if (pDockBar == NULL && Vert(dwOverDockStyle))
        pDockBar = EmptyEdgeAtMouse(dwOverDockStyle & (CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT));
    return pDockBar;
}

CDockBar* SECDockContext::TargetDockBar()
{
    if (!(Horz(m_dwOverDockStyle) || Vert(m_dwOverDockStyle)) || InDeadZone())
        return NULL;
    return GetDockBar(m_dwOverDockStyle);
}

void SECDockContext::DrawFocusRect(BOOL bRemoveRect)
{
    if (bRemoveRect)
    {
        DrawOutline(m_rectLast, CSize(0, 0), m_bDitherLast);
        return;
    }
    CSize frameEdge(::GetSystemMetrics(SM_CXFRAME) - 1, ::GetSystemMetrics(SM_CYFRAME) - 1);
    if (!m_bDragging)
    {
        DrawOutline(m_rectActualFrameSize, frameEdge, TRUE);
        return;
    }
    if (CDockBar* pDockBar = TargetDockBar())
    {
        // Over a toolkit dock bar the outline shows the share of the row
        // the bar would get.
        CRect rect = Horz(m_dwOverDockStyle) ? m_rectDragHorz : m_rectDragVert;
        // Row numbers are a dock bar's own: over another one no row was outlined.
        if (pDockBar != m_pLastOutlineDockBar)
            m_nLastRow = -1;
        m_pLastOutlineDockBar = pDockBar;
        if (SECDockBar* pSEC = DYNAMIC_DOWNCAST(SECDockBar, pDockBar))
            rect = pSEC->CalcDragOutline(m_pBar, rect, m_ptLast, m_nLastRow, m_rectLastOutline, m_ptLastOutline);
        if (g_sysColors.m_bWin4)
            rect.DeflateRect(1, 1);
        DrawOutline(rect, CSize(1, 1), FALSE);
        return;
    }
    m_nLastRow = -1;
    m_pLastOutlineDockBar = NULL;
    BOOL bHorzFrame = Horz(m_dwStyle) ? !m_bFlip : m_bFlip;
    DrawOutline(bHorzFrame ? m_rectFrameDragHorz : m_rectFrameDragVert, frameEdge, TRUE);
}

void SECDockContext::CancelLoop()
{
    CDockContext::CancelLoop();
    ShowPrompt(AFX_IDS_IDLEMESSAGE);
}

void SECDockContext::EndDrag()
{
    if (InDeadZone())
    {
        // A click on a floating bar, not a drag: it stays where it was.
        CancelLoop();
        m_bDragging = FALSE;
        return;
    }
    SECDockBar* pTarget = DYNAMIC_DOWNCAST(SECDockBar, TargetDockBar());
    if (pTarget != NULL && m_pBar->IsFloating())
        pTarget->m_pFixedBar = m_pBar;  // the row gives room around the newcomer
    CDockContext::EndDrag();
}

// ----------------------------------------------------------------- resize

void SECDockContext::StartResize(int nHitTest, CPoint pt)
{
    ShowPrompt(IDS_SEC_DRAG_PROMPT);
    CDockContext::StartResize(nHitTest, pt);
}

// A toolkit bar sizes in both dimensions within the floating limits; a
// dimension the mouse would take outside them stays as it was.
void SECDockContext::Stretch(CPoint pt)
{
    SECControlBar* pSEC = FreeSizingBar(m_pBar);
    if (pSEC == NULL)
    {
        CDockContext::Stretch(pt);
        return;
    }
    CSize offset = pt - m_ptLast;
    SizingEdges edges = EdgesOf(m_nHitTest);
    CRect requested(m_rectRequestedSize);
    (edges.bLeft ? requested.left : requested.right) += (edges.bLeft || edges.bRight) ? offset.cx : 0;
    (edges.bTop ? requested.top : requested.bottom) += (edges.bTop || edges.bBottom) ? offset.cy : 0;
    CPoint ptKept = pt;
    if (requested.Width() < m_nMinFloatWidth || requested.Width() > m_nMaxFloatWidth)
    {
        requested.left = m_rectRequestedSize.left;
        requested.right = m_rectRequestedSize.right;
        ptKept.x = m_ptLast.x;
    }
    if (requested.Height() < m_nMinFloatHeight || requested.Height() > m_nMaxFloatHeight)
    {
        requested.top = m_rectRequestedSize.top;
        requested.bottom = m_rectRequestedSize.bottom;
        ptKept.y = m_ptLast.y;
    }
    m_rectRequestedSize = requested;
    pSEC->CalcDynamicLayout(requested.Width(), LM_HORZ | LM_COMMIT);
    pSEC->CalcDynamicLayout(requested.Height(), LM_HORZ | LM_LENGTHY | LM_COMMIT);
    AnchorActualSize(pSEC->CalcDynamicLayout(-1, LM_HORZ), edges);
    m_ptLast = ptKept;
    DrawFocusRect();
}

void SECDockContext::EndResize()
{
    SECControlBar* pSEC = FreeSizingBar(m_pBar);
    if (pSEC == NULL)
    {
        CDockContext::EndResize();
        return;
    }
    CancelLoop();
    pSEC->CalcDynamicLayout(m_rectActualSize.Width(), LM_HORZ | LM_COMMIT);
    pSEC->CalcDynamicLayout(m_rectActualSize.Height(), LM_HORZ | LM_LENGTHY | LM_COMMIT);
    m_pDockSite->FloatControlBar(m_pBar, m_rectActualFrameSize.TopLeft(),
                                 CBRS_ALIGN_TOP | CBRS_SIZE_DYNAMIC | (m_dwDockStyle & CBRS_FLOAT_MULTI));
}

// --------------------------------------------------------------- toggling

void SECDockContext::ToggleDocking()
{
    SECControlBar* pSEC = DYNAMIC_DOWNCAST(SECControlBar, m_pBar);
    if (pSEC != NULL)
    {
        // The row share is kept while the bar floats.
        if (m_pBar->IsFloating())
        {
            if (m_pBar->m_dwDockStyle & CBRS_ALIGN_ANY)
                pSEC->m_fRowProportion = pSEC->m_fSavedRowProportion;
        }
        else
        {
            pSEC->m_fSavedRowProportion = pSEC->m_fRowProportion;
        }
    }
    CDockContext::ToggleDocking();
}

void SECDockContext::ReDockAtMRU()
{
    m_pDockSite = m_pBar->GetDockingFrame();
    CDockBar* pDockBar = m_uMRUDockID != 0 ? DYNAMIC_DOWNCAST(CDockBar, m_pDockSite->GetControlBar(m_uMRUDockID)) : NULL;
    CRect rect(m_rectMRUDockPos);
    if (pDockBar != NULL)
        pDockBar->ClientToScreen(&rect);
    m_pDockSite->ReDockControlBar(m_pBar, pDockBar, pDockBar != NULL ? &rect : NULL);
    m_pDockSite->RecalcLayout();
}

void SECDockContext::ToggleMdiFloat()
{
    SECMDIFrameWnd* pFrame = DYNAMIC_DOWNCAST(SECMDIFrameWnd, m_pBar->GetDockingFrame());
    SECControlBar* pSEC = DYNAMIC_DOWNCAST(SECControlBar, m_pBar);
    if (pFrame == NULL || pSEC == NULL)
        return;
    m_pDockSite = pFrame;
    pFrame->m_bMdiFloatInProgress = TRUE;
    if (!pSEC->IsMdiFloating())
    {
        pSEC->m_fSavedRowProportion = pSEC->m_fRowProportion;
        m_bWasFloating = m_pBar->IsFloating();
        pFrame->FloatControlBarInMdiChild(m_pBar, m_ptMRUFloatPos, m_dwMRUFloatStyle);
    }
    else if (m_bWasFloating)
    {
        pSEC->m_fRowProportion = pSEC->m_fSavedRowProportion;
        pFrame->FloatControlBarFromMdi(m_pBar, m_ptMRUFloatPos, m_dwMRUFloatStyle);
    }
    else if (m_pBar->m_dwDockStyle & CBRS_ALIGN_ANY)
    {
        pSEC->m_fRowProportion = pSEC->m_fSavedRowProportion;
        ReDockAtMRU();
    }
    pFrame->m_bMdiFloatInProgress = FALSE;
}
