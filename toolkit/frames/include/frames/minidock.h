// SECMiniDockFrameWnd: the floating frame of toolkit bars. See the manual
// (frames.h).
#pragma once

#include <frames/dockbar.h>

class SECMiniDockFrameWnd : public CMiniDockFrameWnd
{
    DECLARE_DYNCREATE(SECMiniDockFrameWnd)
public:
    SECMiniDockFrameWnd();

    // The frame's dock bar is m_wndSECDockBar, found by the framework by its
    // id: the frame sizes itself to its bars, hides with the last visible
    // one and shows again with a bar (CMiniDockFrameWnd::RecalcLayout).
    BOOL Create(CWnd* pParent, DWORD dwBarStyle) override;
    // Moves the frame to (x, y) and lays it out.
    virtual void RecalcLayoutAndMove(int x, int y);
    // The frame sizes by its edges and corners (a bar that sizes freely),
    // or, not free, by its edges only.
    void EnableFreeSizing(BOOL bFree = TRUE);

    SECDockBar m_wndSECDockBar;  // holds the bars; m_wndDockBar is never made

protected:
    CDockBar* DockBarToCreate() override { return &m_wndSECDockBar; }
    afx_msg LRESULT OnNcLButtonDown(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnParentNotify(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};
