/*
 * Wraps the common-controls status bar in a control bar and keeps the pane list (ID, text, width,
 * style, pending flag) on its own side. SetIndicators fills the list, and SetPaneText and
 * SetPaneStyle change single panes. Once the window exists, UpdateAllPanes pushes the part edges
 * from CalcPaneEdges and any pending text to the control. Sizing, painting and command-UI updates
 * call back into these; window-text messages map to the pane whose ID is 0.
 */
#include <frames/statusbar.h>
#include <frames/syscolors.h>

#include <algorithm>

IMPLEMENT_DYNAMIC(SECStatusBar, SECControlBar)

namespace
{
// Extra width that CalcPaneEdges adds to every pane on top of its measured text width.
const int kPanePadding = 6;
// The control's own styles: no divider, no parent alignment, no resizing,
// no vertical move; the bar places it.
const DWORD kControlStyle = CCS_NODIVIDER | CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NOMOVEY;
// A bottom bar with a top border: on Windows 4 the control draws its own edge.
const DWORD kBottomWithTopBorder = CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP;
const DWORD kBorderAnd3DBits = 0x0F80;
}  // namespace

BEGIN_MESSAGE_MAP(SECStatusBar, SECControlBar)
    ON_WM_NCHITTEST()
    ON_WM_NCPAINT()
    ON_WM_NCCALCSIZE()
    ON_WM_PAINT()
    ON_WM_SIZE()
    ON_WM_WINDOWPOSCHANGING()
    ON_MESSAGE(WM_SETTEXT, OnSetText)
    ON_MESSAGE(WM_GETTEXT, OnGetText)
    ON_MESSAGE(WM_GETTEXTLENGTH, OnGetTextLength)
    ON_MESSAGE(SB_SETMINHEIGHT, OnSetMinHeight)
END_MESSAGE_MAP()

SECStatusBar::SECStatusBar() : m_nMinHeight(0)
{
    m_cyTopBorder = 2;
    if (g_sysColors.m_bWin4)
    {
        m_cxLeftBorder = m_cxRightBorder = m_cyBottomBorder = 0;
    }
    else
    {
        m_cxLeftBorder = m_cxRightBorder = 2;
        m_cyBottomBorder = 1;
    }
}

BOOL SECStatusBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID)
{
    return CreateEx(pParentWnd, 0, dwStyle, nID);
}

BOOL SECStatusBar::CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle, DWORD dwStyle, UINT nID)
{
    // The control's window style bits share numbers with the bar style: the
    // bar style is set apart before the window is made.
    SetBarStyle(dwStyle & CBRS_ALL);
    DWORD dwWindowStyle = (dwStyle & ~CBRS_ALL) | kControlStyle | dwCtrlStyle;
    // The size grip is added only when the parent has a thick, resizable frame.
    if (pParentWnd != NULL && (pParentWnd->GetStyle() & WS_THICKFRAME))
        dwWindowStyle |= SBARS_SIZEGRIP;
    INITCOMMONCONTROLSEX icc = { sizeof icc, ICC_BAR_CLASSES };
    ::InitCommonControlsEx(&icc);
    return CWnd::Create(STATUSCLASSNAME, NULL, dwWindowStyle, CRect(0, 0, 0, 0), pParentWnd, nID);
}

BOOL SECStatusBar::PreCreateWindow(CREATESTRUCT& cs)
{
    // Every bit under the 0xFF00 mask must equal kBottomWithTopBorder, so any other alignment or
    // border bit there leaves the style unchanged.
    if (g_sysColors.m_bWin4 && (m_dwStyle & 0xFF00) == kBottomWithTopBorder)
        m_dwStyle &= ~kBorderAnd3DBits;
    return SECControlBar::PreCreateWindow(cs);
}

// ---------------------------------------------------------------- panes

BOOL SECStatusBar::SetIndicators(const UINT* lpIDArray, int nIDCount)
{
    // Every pane is replaced by a default one, and a negative count gives an empty list. With a
    // NULL array the panes stay defaults and are only refreshed.
    m_panes.assign(std::max(0, nIDCount), SECStatusPane());
    if (lpIDArray == NULL)
    {
        UpdateAllPanes(TRUE, TRUE);
        return TRUE;
    }
    CClientDC dc(this);
    HGDIOBJ hFont = (HGDIOBJ)SendMessage(WM_GETFONT);
    HGDIOBJ hOldFont = hFont != NULL ? ::SelectObject(dc.GetSafeHdc(), hFont) : NULL;
    for (int i = 0; i < nIDCount; ++i)
    {
        SECStatusPane& pane = m_panes[i];
        // Every pane starts pending, so UpdateAllPanes sends its text even when the pane has none.
        pane.nFlags |= SECStatusPane::kPending;
        pane.nID = lpIDArray[i];
        if (pane.nID != 0)
        {
            CString text;
            text.LoadString(pane.nID);
            // The width is measured in the bar's font. A missing string resource gives empty text
            // and width 0.
            pane.cxText = dc.GetTextExtent(text).cx;
            SetPaneText(i, text, FALSE);
        }
        else
        {
            // A pane with ID 0 gets a quarter of the screen width, 480 on a 1920-pixel screen. At
            // index 0 it also stretches and has no border.
            pane.cxText = ::GetSystemMetrics(SM_CXSCREEN) / 4;
            if (i == 0)
                pane.nStyle |= SBPS_NOBORDERS | SBPS_STRETCH;
        }
    }
    if (hOldFont != NULL)
        ::SelectObject(dc.GetSafeHdc(), hOldFont);
    UpdateAllPanes(TRUE, TRUE);
    return TRUE;
}

BOOL SECStatusBar::SetPaneText(int nIndex, LPCTSTR lpszNewText, BOOL bUpdate)
{
    SECStatusPane& pane = m_panes[nIndex];
    CString text = lpszNewText != NULL ? lpszNewText : TEXT("");
    // Unchanged text is skipped unless the pane is pending, which forces the send.
    if (!(pane.nFlags & SECStatusPane::kPending) && pane.strText == text)
        return TRUE;
    pane.strText = text;
    if (!bUpdate)
    {
        pane.nFlags |= SECStatusPane::kPending;
        return TRUE;
    }
    pane.nFlags &= ~SECStatusPane::kPending;
    if (m_hWnd != NULL)
    {
        // A disabled pane shows empty while its text is kept. Only the style's low word goes into
        // wParam beside the index, so higher style bits never reach the control.
        LPCTSTR lpszShown = (pane.nStyle & SBPS_DISABLED) ? NULL : (LPCTSTR)pane.strText;
        SendMessage(SB_SETTEXT, (WPARAM)nIndex | (pane.nStyle & 0xFFFF), (LPARAM)lpszShown);
    }
    return TRUE;
}

void SECStatusBar::SetPaneStyle(int nIndex, UINT nStyle)
{
    SECStatusPane& pane = m_panes[nIndex];
    if (pane.nStyle == nStyle)
        return;
    // Toggling the stretch bit moves the part edges, so they are recomputed before the text is
    // sent.
    if ((pane.nStyle ^ nStyle) & SBPS_STRETCH)
    {
        pane.nStyle = nStyle;
        UpdateAllPanes(TRUE, FALSE);
    }
    // Setting pending makes SetPaneText send the text with the new style even when the text is
    // unchanged. A copy is passed because SetPaneText assigns the pane's own string from the
    // pointer it gets.
    pane.nFlags |= SECStatusPane::kPending;
    pane.nStyle = nStyle;
    CString text = pane.strText;
    SetPaneText(nIndex, text, TRUE);
}

int SECStatusBar::CommandToIndex(UINT nID) const
{
    // Returns -1 when no pane has the ID; among duplicates the first wins.
    for (size_t i = 0; i < m_panes.size(); ++i)
    {
        if (m_panes[i].nID == nID)
            return (int)i;
    }
    return -1;
}

void SECStatusBar::GetControlBorders(int (&borders)[3]) const
{
    // SB_GETBORDERS fills the horizontal, vertical and between-part widths; all three stay 0
    // before the window exists.
    borders[0] = borders[1] = borders[2] = 0;
    if (m_hWnd != NULL)
        SendMessage(SB_GETBORDERS, 0, (LPARAM)borders);
}

// Returns the right edge of each part. One between-width is added to the free space because n
// panes have only n-1 gaps, and stretch panes share what is left, the last one taking the
// remainder. Example: width 600, borders {0,0,2}, a 100-wide stretch pane and a 50-wide pane give
// free space 602-108-58 = 436 and edges 542 and 600. With no free space, no pane grows.
std::vector<int> SECStatusBar::CalcPaneEdges(const std::vector<SECStatusPane>& panes, int nInsideWidth,
                                             const int (&borders)[3])
{
    int nBetween = borders[2];
    int nFree = nInsideWidth + nBetween;
    int nStretch = 0;
    for (const SECStatusPane& pane : panes)
    {
        nFree -= pane.cxText + kPanePadding + nBetween;
        nStretch += (pane.nStyle & SBPS_STRETCH) != 0;
    }
    std::vector<int> edges;
    int x = borders[0];
    for (const SECStatusPane& pane : panes)
    {
        int nRight = x + kPanePadding + pane.cxText;
        if (pane.nStyle & SBPS_STRETCH)
        {
            if (nFree > 0)
            {
                // With 10 free pixels and three stretch panes, the shares are 3, 3 and 4.
                int nShare = nFree / nStretch;
                nRight += nShare;
                nFree -= nShare;
            }
            --nStretch;
        }
        edges.push_back(nRight);
        x = nRight + nBetween;
    }
    return edges;
}

void SECStatusBar::UpdateAllPanes(BOOL bUpdateRects, BOOL bUpdateText)
{
    if (m_hWnd == NULL)
        return;
    if (bUpdateRects)
    {
        CRect rect;
        GetWindowRect(&rect);
        rect.OffsetRect(-rect.left, -rect.top);
        CalcInsideRect(rect, TRUE);
        int borders[3];
        GetControlBorders(borders);
        CWnd* pParent = GetParent();
        // Unless the parent is maximized, room for the size grip is kept free of parts.
        if ((GetStyle() & SBARS_SIZEGRIP) && !(pParent != NULL && pParent->IsZoomed()))
            rect.right -= 2 * ::GetSystemMetrics(SM_CXBORDER) + borders[0] + ::GetSystemMetrics(SM_CXVSCROLL);
        std::vector<int> edges = CalcPaneEdges(m_panes, rect.Width(), borders);
        SendMessage(SB_SETPARTS, edges.size(), (LPARAM)(edges.empty() ? NULL : edges.data()));
    }
    if (bUpdateText)
    {
        for (size_t i = 0; i < m_panes.size(); ++i)
        {
            if (m_panes[i].nFlags & SECStatusPane::kPending)
            {
                CString text = m_panes[i].strText;
                SetPaneText((int)i, text, TRUE);
            }
        }
    }
}

// ------------------------------------------------------------- layout

CSize SECStatusBar::CalcFixedLayout(BOOL, BOOL bHorz)
{
    if (!bHorz)
        return CSize(0, 0);
    TEXTMETRIC tm = {};
    {
        // A screen DC lets the height be computed before the window exists; without a window no
        // font is selected.
        CClientDC dc(NULL);
        HGDIOBJ hFont = m_hWnd != NULL ? (HGDIOBJ)SendMessage(WM_GETFONT) : NULL;
        HGDIOBJ hOldFont = hFont != NULL ? ::SelectObject(dc.GetSafeHdc(), hFont) : NULL;
        dc.GetTextMetrics(&tm);
        if (hOldFont != NULL)
            ::SelectObject(dc.GetSafeHdc(), hOldFont);
    }
    int borders[3];
    GetControlBorders(borders);
    CRect inside(0, 0, 0, 0);
    CalcInsideRect(inside, TRUE);
    // inside.top - inside.bottom is what CalcInsideRect takes from a zero rect. Example: tmHeight
    // 16, leading 3, SM_CYBORDER 1, vertical border 2 and 2 from CalcInsideRect give
    // 2*(1+2)+2+16-3-1 = 20, raised to m_nMinHeight if that is larger.
    int nHeight = 2 * (::GetSystemMetrics(SM_CYBORDER) + borders[1]) + (inside.top - inside.bottom) + tm.tmHeight -
                  tm.tmInternalLeading - 1;
    return CSize(32767, std::max(nHeight, m_nMinHeight));
}

void SECStatusBar::OnBarStyleChange(DWORD dwOldStyle, DWORD dwNewStyle)
{
    // Only a border change needs SWP_FRAMECHANGED, which makes OnNcCalcSize recompute the
    // nonclient area.
    if (m_hWnd != NULL && ((dwOldStyle ^ dwNewStyle) & CBRS_BORDER_ANY))
        SetWindowPos(NULL, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void SECStatusBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler)
{
    SECStatusCmdUI state;
    state.m_pOther = this;
    state.m_nIndexMax = (UINT)m_panes.size();
    // Each pane's ID goes first to the bar's own command routing. Unhandled IDs go to the target
    // frame through DoUpdate, where FALSE leaves panes without handlers enabled.
    for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex)
    {
        state.m_nID = m_panes[state.m_nIndex].nID;
        if (!OnCmdMsg(state.m_nID, CN_UPDATE_COMMAND_UI, &state, NULL))
            state.DoUpdate(pTarget, FALSE);
    }
    UpdateDialogControls(pTarget, bDisableIfNoHndler);
}

BOOL SECStatusBar::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // Owner-drawn panes arrive as reflected WM_DRAWITEM, which is drawn here and reported as done.
    if (message != WM_DRAWITEM)
        return SECControlBar::OnChildNotify(message, wParam, lParam, pResult);
    DrawItem((LPDRAWITEMSTRUCT)lParam);
    if (pResult != NULL)
        *pResult = TRUE;
    return TRUE;
}

// ------------------------------------------------------------ messages

LRESULT SECStatusBar::OnNcHitTest(CPoint)
{
    // Only the size grip's corner keeps its hit code, so dragging it resizes the frame; every
    // other point counts as client.
    return Default() == HTBOTTOMRIGHT ? HTBOTTOMRIGHT : HTCLIENT;
}

void SECStatusBar::OnNcPaint()
{
    if (!(m_dwStyle & CBRS_BORDER_ANY))
    {
        Default();
        return;
    }
    CWindowDC dc(this);
    CRect rect;
    GetWindowRect(&rect);
    rect.OffsetRect(-rect.left, -rect.top);
    DrawBorders(&dc, rect);
}

void SECStatusBar::OnNcCalcSize(BOOL, NCCALCSIZE_PARAMS* lpncsp)
{
    CRect rect(lpncsp->rgrc[0]);
    CalcInsideRect(rect, TRUE);
    rect.top -= 2;  // the control draws its top edge itself
    lpncsp->rgrc[0] = rect;
}

void SECStatusBar::OnPaint()
{
    UpdateAllPanes(FALSE, TRUE);
    Default();
}

void SECStatusBar::OnSize(UINT nType, int cx, int cy)
{
    SECControlBar::OnSize(nType, cx, cy);
    UpdateAllPanes(TRUE, FALSE);
}

void SECStatusBar::OnWindowPosChanging(WINDOWPOS* lpWndPos)
{
    WindowPosChangingWithoutBorders(lpWndPos);
}

LRESULT SECStatusBar::OnSetText(WPARAM, LPARAM lParam)
{
    // Window text maps to the first pane with ID 0. With no such pane, setting fails and getting
    // returns empty text.
    int nIndex = CommandToIndex(0);
    if (nIndex < 0)
        return FALSE;
    SetPaneText(nIndex, (LPCTSTR)lParam, TRUE);
    return TRUE;
}

LRESULT SECStatusBar::OnGetText(WPARAM wParam, LPARAM lParam)
{
    int nMax = (int)wParam;
    LPTSTR lpszDest = (LPTSTR)lParam;
    if (nMax <= 0 || lpszDest == NULL)
        return 0;
    int nIndex = CommandToIndex(0);
    CString text = nIndex >= 0 ? m_panes[nIndex].strText : CString();
    // At most nMax-1 characters are copied and the result is always terminated: nMax 5 and the
    // text "Ready!" give "Read" and return 4.
    int nCopied = std::min(nMax - 1, text.GetLength());
    memcpy(lpszDest, (LPCTSTR)text, nCopied * sizeof(TCHAR));
    lpszDest[nCopied] = '\0';
    return nCopied;
}

LRESULT SECStatusBar::OnGetTextLength(WPARAM, LPARAM)
{
    int nIndex = CommandToIndex(0);
    return nIndex >= 0 ? m_panes[nIndex].strText.GetLength() : 0;
}

LRESULT SECStatusBar::OnSetMinHeight(WPARAM wParam, LPARAM)
{
    m_nMinHeight = (int)wParam;
    return Default();
}

// ------------------------------------------------------------ command UI

void SECStatusCmdUI::Enable(BOOL bOn)
{
    // Marks enabling as handled for CCmdUI; disabling sets SBPS_DISABLED, which SetPaneText shows
    // as empty text.
    m_bEnableChanged = TRUE;
    SECStatusBar* pBar = (SECStatusBar*)m_pOther;
    UINT nStyle = pBar->GetPaneStyle(m_nIndex) & ~SBPS_DISABLED;
    pBar->SetPaneStyle(m_nIndex, bOn ? nStyle : nStyle | SBPS_DISABLED);
}

void SECStatusCmdUI::SetCheck(int nCheck)
{
    SECStatusBar* pBar = (SECStatusBar*)m_pOther;
    // Any nonzero check, 1 or 2 alike, gives the pane SBPS_POPOUT.
    UINT nStyle = pBar->GetPaneStyle(m_nIndex) & ~SBPS_POPOUT;
    pBar->SetPaneStyle(m_nIndex, nCheck ? nStyle | SBPS_POPOUT : nStyle);
}

void SECStatusCmdUI::SetText(LPCTSTR lpszText)
{
    ((SECStatusBar*)m_pOther)->SetPaneText(m_nIndex, lpszText, TRUE);
}
