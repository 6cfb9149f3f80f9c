// SECStatusBar: the frame's status bar, a toolkit control bar around the
// system's status-bar control ("msctls_statusbar32"), with a list of panes.
//
// GUARANTEES
// - Panes are laid out from the control's horizontal border: each is its
//   text width plus 6 pixels wide, with the control's gap between panes;
//   the width left over goes to the stretch panes (SBPS_STRETCH), each
//   taking the slack left divided by the stretch panes left, so 11 pixels
//   over two stretch panes give 5 and 6. A size grip (the parent has a
//   sizing frame) keeps its place free at the right unless the parent is
//   maximized.
// - SetIndicators makes one pane per id: a non-zero id shows its string
//   resource (empty when missing) at that text's width; id 0 is a plain
//   pane a quarter of the screen wide, and as the first pane it has no
//   borders and stretches.
// - A pane's text goes to the control only when it changed, or when it is
//   pending (stored without an update, or its style changed). A disabled
//   pane (SBPS_DISABLED) keeps its text but shows none.
// - The pane with id 0 is the bar's window text: CFrameWnd::SetMessageText
//   (WM_SETTEXT) sets it and answers TRUE, FALSE when the bar has no such
//   pane; WM_GETTEXT copies at most the buffer size less 1 characters and a
//   terminator and answers the characters copied, as GetWindowText callers
//   expect.
// - At the frame's idle time each pane's command-UI handler (SECStatusCmdUI:
//   Enable, SetCheck for the pop-out look, SetText) runs: the bar's own
//   first, else the frame's; panes without a handler stay as they are.
// - The bar is as high as its font: the font's height less its internal
//   leading less 1, the control's vertical borders and the system border
//   twice, and the bar's top and bottom inside borders; at least the
//   minimum height that SB_SETMINHEIGHT gives.
//
// USE
// - Create (frame, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, AFX_IDW_STATUS_BAR),
//   then SetIndicators.
#pragma once

#include <frames/controlbar.h>

#include <vector>

// Pane styles; the low word goes to the control with the text.
#define SBPS_NORMAL 0x0000
#define SBPS_NOBORDERS 0x00000100
#define SBPS_POPOUT 0x00000200
#define SBPS_DISABLED 0x04000000
#define SBPS_STRETCH 0x08000000

// One pane of the bar.
struct SECStatusPane
{
    UINT nID = 0;      // command id; 0 for a plain pane set directly
    int cxText = 0;    // text width in pixels, before the 6-pixel padding
    UINT nStyle = 0;   // SBPS_* bits
    UINT nFlags = 0;   // kPending: the text has not gone to the control yet
    CString strText;

    static const UINT kPending = 0x1;
};

class SECStatusBar : public SECControlBar
{
    DECLARE_DYNAMIC(SECStatusBar)
public:
    SECStatusBar();

    virtual BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM,
                        UINT nID = AFX_IDW_STATUS_BAR);
    // dwCtrlStyle: the control's own style bits (SBARS_*, CCS_*).
    virtual BOOL CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle, DWORD dwStyle, UINT nID);

    // FALSE when lpIDArray is NULL only if nothing could be set; see above.
    BOOL SetIndicators(const UINT* lpIDArray, int nIDCount);
    BOOL SetPaneText(int nIndex, LPCTSTR lpszNewText, BOOL bUpdate = TRUE);
    CString GetPaneText(int nIndex) const { return m_panes[nIndex].strText; }
    UINT GetPaneStyle(int nIndex) const { return m_panes[nIndex].nStyle; }
    void SetPaneStyle(int nIndex, UINT nStyle);
    UINT GetItemID(int nIndex) const { return m_panes[nIndex].nID; }
    int GetCount() const { return (int)m_panes.size(); }
    const std::vector<SECStatusPane>& GetPanes() const { return m_panes; }
    int CommandToIndex(UINT nID) const;
    // Sends the pane edges (bUpdateRects) and the pending texts (bUpdateText).
    void UpdateAllPanes(BOOL bUpdateRects, BOOL bUpdateText);

    // The right edges of the panes for an inside width, from the control's
    // borders (horizontal, vertical, between panes).
    static std::vector<int> CalcPaneEdges(const std::vector<SECStatusPane>& panes, int nInsideWidth,
                                          const int (&borders)[3]);

    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;
    void OnBarStyleChange(DWORD dwOldStyle, DWORD dwNewStyle) override;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    // Owner-drawn panes (SBT_OWNERDRAW); nothing by default.
    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) { (void)lpDrawItemStruct; }

    int m_nMinHeight;

protected:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;

    afx_msg LRESULT OnNcHitTest(CPoint point);
    afx_msg void OnNcPaint();
    afx_msg void OnNcCalcSize(BOOL bCalcValidRects, NCCALCSIZE_PARAMS* lpncsp);
    afx_msg void OnPaint();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    // The framework's handling without the bar's borders: the control
    // draws its own edges.
    afx_msg void OnWindowPosChanging(WINDOWPOS* lpWndPos);
    afx_msg LRESULT OnSetText(WPARAM, LPARAM lParam);
    afx_msg LRESULT OnGetText(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnGetTextLength(WPARAM, LPARAM);
    afx_msg LRESULT OnSetMinHeight(WPARAM wParam, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    // The control's borders: horizontal, vertical, between panes.
    void GetControlBorders(int (&borders)[3]) const;

    std::vector<SECStatusPane> m_panes;
};

// The command-UI object of one pane of an SECStatusBar (m_pOther).
class SECStatusCmdUI : public CCmdUI
{
public:
    void Enable(BOOL bOn = TRUE) override;
    void SetCheck(int nCheck = 1) override;
    void SetText(LPCTSTR lpszText) override;
};
