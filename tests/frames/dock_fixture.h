// Frames whose dock bars are the toolkit's, and bars painted in one colour
// inside their borders and gripper.
#pragma once

#include <frames/frames.h>

#include "frame_fixture.h"

#include <ostream>

// Rectangles print as (left, top, right, bottom) in failures.
inline void PrintTo(const CRect& r, std::ostream* os)
{
    *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

// A frame with toolkit dock bars that repaints the bars a layout moved,
// and counts its layouts.
class DockFrame : public CFrameWnd
{
public:
    DockFrame() { m_pDockBarClass = RUNTIME_CLASS(SECDockBar); }
    int m_nLayouts = 0;
    void RecalcLayout(BOOL bNotify = TRUE) override
    {
        ++m_nLayouts;
        CFrameWnd::RecalcLayout(bNotify);
        for (UINT nID = AFX_IDW_DOCKBAR_TOP; nID <= AFX_IDW_DOCKBAR_BOTTOM; ++nID)
        {
            if (SECDockBar* pDockBar = Side(nID))
                pDockBar->RepaintChangedBars();
        }
    }
    SECDockBar* Side(UINT nID) { return (SECDockBar*)GetControlBar(nID); }
};

// A docking frame with the given client size and dock bars (of
// pDockBarClass, a kind of SECDockBar) on every side.
inline DockFrame* MakeDockFrame(int cx, int cy, CRuntimeClass* pDockBarClass = RUNTIME_CLASS(SECDockBar))
{
    DockFrame* pFrame = MakeFrame<DockFrame>();
    pFrame->m_pDockBarClass = pDockBarClass;
    CRect rect(0, 0, cx, cy);
    pFrame->CalcWindowRect(&rect);
    pFrame->SetWindowPos(NULL, 0, 0, rect.Width(), rect.Height(), SWP_NOMOVE | SWP_NOZORDER);
    pFrame->EnableDocking(CBRS_ALIGN_ANY);
    return pFrame;
}

// A toolkit bar filled with one colour inside its borders and gripper.
class ColourBar : public SECControlBar
{
public:
    explicit ColourBar(COLORREF fill = RGB(0, 128, 255)) : m_fill(fill) {}
    // Created in pFrame with dwExStyle, allowed on every side.
    BOOL CreateIn(CFrameWnd* pFrame, LPCTSTR lpszTitle, DWORD dwExStyle, UINT nID, DWORD dwSide = CBRS_TOP)
    {
        if (!Create(pFrame, lpszTitle, WS_CHILD | WS_VISIBLE | dwSide | CBRS_TOOLTIPS, dwExStyle, nID))
            return FALSE;
        EnableDocking(CBRS_ALIGN_ANY);
        return TRUE;
    }
    void DoPaint(CDC* pDC) override
    {
        SECControlBar::DoPaint(pDC);
        CRect inside;
        GetInsideRect(inside);
        pDC->FillSolidRect(&inside, m_fill);
    }
    COLORREF m_fill;
};

inline CRect RectInDockBar(CWnd* pBar)
{
    return RectInFrame(pBar, pBar->GetParent());
}
