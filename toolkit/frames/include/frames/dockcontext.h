// SECDockContext: the docking drag of toolkit bars. See the manual (frames.h).
#pragma once

#include <framework/framework.h>

#define IDS_SEC_DRAG_PROMPT 20535  // status prompt while a bar is dragged

class SECDockContext : public CDockContext
{
public:
    // A bar leaving its window leaves its dock bar (CControlBar::OnDestroy)
    // before its context goes.
    explicit SECDockContext(CControlBar* pBar);

    // A floating bar released less than this far (|dx| + |dy|) from where
    // it was pressed stays where it was.
    enum { kDeadZone = 5 };

    void StartDrag(CPoint pt) override;
    void StartResize(int nHitTest, CPoint pt) override;
    void ToggleDocking() override;
    // Float In Main Window: floats the bar as an MDI child of an
    // SECMDIFrameWnd, or returns it from there to where it was before (a
    // floating frame, or its last dock place).
    virtual void ToggleMdiFloat();

    void CancelLoop() override;
    DWORD CanDock() override;
    CDockBar* GetDockBar(DWORD dwOverDockStyle) override;
    void DrawFocusRect(BOOL bRemoveRect = FALSE) override;
    void EndDrag() override;
    void Stretch(CPoint pt) override;
    void EndResize() override;

    CRect m_rectLastOutline;  // the dock bar's outline for the last position
    CPoint m_ptStart;         // where the drag began (screen)
    CPoint m_ptLastOutline;   // the mouse at the last outline
    int m_nLastRow;           // first entry of the row outlined last, -1: none
    CDockBar* m_pLastOutlineDockBar;  // the dock bar of that row
    BOOL m_bWasFloating;      // floating before it floated as an MDI child
    int m_nMinFloatWidth, m_nMinFloatHeight;
    int m_nMaxFloatWidth, m_nMaxFloatHeight;

protected:
    BOOL InDeadZone() const;
    // Where the mouse must be for the left or right dock bar to take the bar.
    CRect MouseTargetOf(CDockBar* pDockBar) const;
    // The empty left or right dock bar (dwSide) whose strip of
    // MouseTargetOf holds the mouse, or NULL.
    CDockBar* EmptyEdgeAtMouse(DWORD dwSide) const;
    // The dock bar the drag is over, none inside the dead zone.
    CDockBar* TargetDockBar();
    // Docks the bar at its most recently used dock place.
    void ReDockAtMRU();
    // A toolkit floating frame's: its borders less the cached border size.
    CRect FloatingFrameRect(const CRect& rect) const override;
};
