/*
 * Lays out a fixed grid of child panes separated by bars that the user can drag. IsChildPane reads
 * a pane's position from its control id as an offset from AFX_IDW_PANE_FIRST, with 16 slots per
 * row. Per-row and per-column CRowColInfo entries hold ideal, minimum and current sizes.
 * RecalcLayout turns ideal sizes into current ones and moves the panes, and BarRect, HitTestBar
 * and OnPaint read the current sizes. A drag begins at button-down with m_nTrackBar, rewrites one
 * ideal size on each mouse move and ends when capture is lost.
 */
#include <framework/framework.h>

#include <algorithm>

IMPLEMENT_DYNAMIC(CSplitterWnd, CWnd)

namespace
{
// At most 16 rows and 16 columns, matching the 16 id slots per row that IsChildPane decodes.
const int kMaxPanes = 16;  // rows or columns; pane ids leave 16 per row
// Row bars are numbered from 0 and column bars from 16; with at most 15 bars of each kind the two
// ranges never overlap.
const int kColumnBarBase = 16;
}  // namespace

BEGIN_MESSAGE_MAP(CSplitterWnd, CWnd)
    ON_WM_SIZE()
    ON_WM_PAINT()
    ON_WM_SETCURSOR()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_CAPTURECHANGED()
END_MESSAGE_MAP()

CSplitterWnd::CSplitterWnd()
    : m_nMaxRows(0), m_nMaxCols(0), m_nRows(0), m_nCols(0), m_pRowInfo(NULL), m_pColInfo(NULL),
      m_nTrackBar(-1), m_nTrackOffset(0)
{
}

CSplitterWnd::~CSplitterWnd()
{
    delete[] m_pRowInfo;
    delete[] m_pColInfo;
}

BOOL CSplitterWnd::CreateStatic(CWnd* pParentWnd, int nRows, int nCols, DWORD dwStyle, UINT nID)
{
    // A splitter is created only once, and counts outside 1 to 16 fail before anything is
    // allocated.
    if (nRows < 1 || nCols < 1 || nRows > kMaxPanes || nCols > kMaxPanes || m_hWnd != NULL)
        return FALSE;
    m_nMaxRows = m_nRows = nRows;
    m_nMaxCols = m_nCols = nCols;
    delete[] m_pRowInfo;
    delete[] m_pColInfo;
    m_pRowInfo = new CRowColInfo[nRows]();
    m_pColInfo = new CRowColInfo[nCols]();
    LPCTSTR lpszClass = AfxRegisterWndClass(CS_DBLCLKS, NULL, (HBRUSH)(COLOR_BTNFACE + 1));
    // WS_CLIPCHILDREN keeps the background erase and bar painting off the panes.
    return CreateEx(0, lpszClass, NULL, dwStyle | WS_CHILD | WS_CLIPCHILDREN, CRect(0, 0, 0, 0), pParentWnd, nID);
}

BOOL CSplitterWnd::CreateView(int row, int col, CRuntimeClass* pViewClass, SIZE sizeInit, CCreateContext* pContext)
{
    // A cell outside the grid or one that already holds a pane fails.
    if (row < 0 || row >= m_nMaxRows || col < 0 || col >= m_nMaxCols || GetPane(row, col) != NULL)
        return FALSE;
    // The size sets the ideal height of the whole row and the width of the whole column, so the
    // last view created in a row or column decides them.
    m_pRowInfo[row].nIdealSize = sizeInit.cy;
    m_pColInfo[col].nIdealSize = sizeInit.cx;
    CCreateContext context;
    if (pContext != NULL)
        context = *pContext;
    context.m_pNewViewClass = pViewClass;
    if (AfxCreatePane(this, &context, IdFromRowCol(row, col)) == NULL)
        return FALSE;
    // A splitter not yet sized lays its panes out at its first WM_SIZE.
    CRect client;
    GetClientRect(&client);
    if (!client.IsRectEmpty())
        RecalcLayout();
    return TRUE;
}

BOOL CSplitterWnd::IsChildPane(CWnd* pWnd, int* pRow, int* pCol) const
{
    if (pWnd == NULL || ::GetParent(pWnd->m_hWnd) != m_hWnd)
        return FALSE;
    int nOffset = pWnd->GetDlgCtrlID() - AFX_IDW_PANE_FIRST;
    // An offset of 35 gives row 2, column 3; a negative offset or a cell past the current grid is
    // not a pane.
    int row = nOffset / kMaxPanes, col = nOffset % kMaxPanes;
    if (nOffset < 0 || row >= m_nRows || col >= m_nCols)
        return FALSE;
    if (pRow != NULL)
        *pRow = row;
    if (pCol != NULL)
        *pCol = col;
    return TRUE;
}

void CSplitterWnd::GetRowInfo(int row, int& cyCur, int& cyMin) const
{
    cyCur = m_pRowInfo[row].nCurSize;
    cyMin = m_pRowInfo[row].nMinSize;
}

void CSplitterWnd::SetRowInfo(int row, int cyIdeal, int cyMin)
{
    m_pRowInfo[row].nIdealSize = cyIdeal;
    m_pRowInfo[row].nMinSize = cyMin;
}

void CSplitterWnd::GetColumnInfo(int col, int& cxCur, int& cxMin) const
{
    cxCur = m_pColInfo[col].nCurSize;
    cxMin = m_pColInfo[col].nMinSize;
}

void CSplitterWnd::SetColumnInfo(int col, int cxIdeal, int cxMin)
{
    m_pColInfo[col].nIdealSize = cxIdeal;
    m_pColInfo[col].nMinSize = cxMin;
}

CWnd* CSplitterWnd::GetActivePane(int* pRow, int* pCol)
{
    CFrameWnd* pFrame = GetParentFrame();
    // Only the frame's active view counts, and only when it is one of this splitter's panes.
    CWnd* pView = pFrame != NULL ? (CWnd*)pFrame->GetActiveView() : NULL;
    return IsChildPane(pView, pRow, pCol) ? pView : NULL;
}

void CSplitterWnd::SetActivePane(int row, int col, CWnd* pWnd)
{
    CWnd* pPane = pWnd != NULL ? pWnd : GetPane(row, col);
    CView* pView = DYNAMIC_DOWNCAST(CView, pPane);
    CFrameWnd* pFrame = GetParentFrame();
    // A view becomes the frame's active view; any other window just takes the focus.
    if (pView != NULL && pFrame != NULL)
        pFrame->SetActiveView(pView);
    else if (pPane != NULL)
        pPane->SetFocus();
}

void CSplitterWnd::LayoutRowCol(CRowColInfo* pInfo, int nCount, int nSize)
{
    // Room for the bars comes off first. Each pane but the last takes its ideal size up to what
    // remains, one below its minimum is hidden at zero, and the last takes the rest. With 300
    // pixels, bars of 7 and ideals 100 and 50 (minimum 60): 286 left, then 100, then 0, and the
    // last gets 186.
    int nLeft = nSize - splitterSize * (nCount - 1);
    for (int i = 0; i < nCount - 1; ++i)
    {
        int nPane = std::min(pInfo[i].nIdealSize, std::max(nLeft, 0));
        if (nPane < pInfo[i].nMinSize)
            nPane = 0;  // too small to be of use: hidden
        pInfo[i].nCurSize = nPane;
        nLeft -= nPane;
    }
    pInfo[nCount - 1].nCurSize = std::max(nLeft, 0);
}

void CSplitterWnd::RecalcLayout()
{
    // Nothing is laid out before creation.
    if (m_hWnd == NULL || m_nRows == 0 || m_nCols == 0)
        return;
    CRect client;
    GetClientRect(&client);
    LayoutRowCol(m_pColInfo, m_nCols, client.Width());
    LayoutRowCol(m_pRowInfo, m_nRows, client.Height());
    // One deferred batch moves all the panes together.
    HDWP hDWP = ::BeginDeferWindowPos(m_nRows * m_nCols);
    int y = 0;
    for (int row = 0; row < m_nRows; ++row)
    {
        int x = 0;
        for (int col = 0; col < m_nCols; ++col)
        {
            if (CWnd* pPane = GetPane(row, col))
                hDWP = ::DeferWindowPos(hDWP, pPane->m_hWnd, NULL, x, y, m_pColInfo[col].nCurSize,
                                        m_pRowInfo[row].nCurSize, SWP_NOZORDER | SWP_NOACTIVATE);
            // Positions advance past an empty cell as well, keeping the grid aligned.
            x += m_pColInfo[col].nCurSize + splitterSize;
        }
        y += m_pRowInfo[row].nCurSize + splitterSize;
    }
    ::EndDeferWindowPos(hDWP);
    // The panes' scroll bars and headers too: a moved split leaves nothing
    // of the old layout. A hidden splitter is painted whole when shown.
    if (IsWindowVisible())
        RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

CRect CSplitterWnd::BarRect(int nBar) const
{
    CRect client;
    GetClientRect(&client);
    // Bar n starts after the sizes of entries 0 to n and the n bars between them; rows of 100 and
    // 80 with bars of 7 put row bar 1 at y 187.
    BOOL bColumn = nBar >= kColumnBarBase;
    int nIndex = bColumn ? nBar - kColumnBarBase : nBar;
    const CRowColInfo* pInfo = bColumn ? m_pColInfo : m_pRowInfo;
    int nStart = 0;
    for (int i = 0; i <= nIndex; ++i)
        nStart += pInfo[i].nCurSize + (i < nIndex ? splitterSize : 0);
    return bColumn ? CRect(nStart, 0, nStart + splitterSize, client.bottom)
                   : CRect(0, nStart, client.right, nStart + splitterSize);
}

int CSplitterWnd::HitTestBar(CPoint point) const
{
    // Row bars are tried first, and each direction has one bar fewer than it has rows or columns.
    for (int row = 0; row < m_nRows - 1; ++row)
    {
        if (BarRect(row).PtInRect(point))
            return row;
    }
    for (int col = 0; col < m_nCols - 1; ++col)
    {
        if (BarRect(kColumnBarBase + col).PtInRect(point))
            return kColumnBarBase + col;
    }
    return -1;
}

void CSplitterWnd::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    // Each resize lays the panes out again from their ideal sizes, so the last row and column
    // absorb the change.
    RecalcLayout();
}

void CSplitterWnd::OnPaint()
{
    CPaintDC dc(this);
    // Only the bars are drawn; the rest of the client area is erased with the class brush.
    for (int row = 0; row < m_nRows - 1; ++row)
        dc.Draw3dRect(BarRect(row), ::GetSysColor(COLOR_BTNHIGHLIGHT), ::GetSysColor(COLOR_BTNSHADOW));
    for (int col = 0; col < m_nCols - 1; ++col)
        dc.Draw3dRect(BarRect(kColumnBarBase + col), ::GetSysColor(COLOR_BTNHIGHLIGHT),
                      ::GetSysColor(COLOR_BTNSHADOW));
}

BOOL CSplitterWnd::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
{
    if (nHitTest == HTCLIENT && pWnd == this)
    {
        CPoint point;
        ::GetCursorPos(&point);
        ScreenToClient(&point);
        // During a drag the sizing cursor stays even when the mouse runs ahead of the bar.
        int nBar = m_nTrackBar >= 0 ? m_nTrackBar : HitTestBar(point);
        if (nBar >= 0)
        {
            ::SetCursor(::LoadCursor(NULL, nBar >= kColumnBarBase ? IDC_SIZEWE : IDC_SIZENS));
            return TRUE;
        }
    }
    return CWnd::OnSetCursor(pWnd, nHitTest, message);
}

void CSplitterWnd::OnLButtonDown(UINT, CPoint point)
{
    m_nTrackBar = HitTestBar(point);
    if (m_nTrackBar < 0)
        return;
    CRect bar = BarRect(m_nTrackBar);
    // The grab offset inside the bar keeps it from jumping to the mouse on the first move.
    m_nTrackOffset = m_nTrackBar >= kColumnBarBase ? point.x - bar.left : point.y - bar.top;
    SetCapture();
}

void CSplitterWnd::OnMouseMove(UINT, CPoint point)
{
    if (m_nTrackBar < 0)
        return;
    // The row or column before the bar takes the bar's new place as its size.
    BOOL bColumn = m_nTrackBar >= kColumnBarBase;
    int nIndex = bColumn ? m_nTrackBar - kColumnBarBase : m_nTrackBar;
    CRowColInfo* pInfo = bColumn ? m_pColInfo : m_pRowInfo;
    CRect bar = BarRect(m_nTrackBar);
    // nStart is where the entry before the bar begins; with it at 0, an offset of 3 and the mouse
    // at 150, the new ideal size is 147, and a drag back past the start gives 0.
    int nStart = (bColumn ? bar.left : bar.top) - pInfo[nIndex].nCurSize;
    int nSize = (bColumn ? point.x : point.y) - m_nTrackOffset - nStart;
    // Only the ideal size changes; RecalcLayout still limits it by the space left and by the
    // minimum, so a drag can hide the pane.
    pInfo[nIndex].nIdealSize = std::max(nSize, 0);
    RecalcLayout();
}

void CSplitterWnd::OnLButtonUp(UINT, CPoint)
{
    if (m_nTrackBar >= 0)
        ::ReleaseCapture();
}

void CSplitterWnd::OnCaptureChanged(CWnd*)
{
    // Ending the drag here covers both button-up and capture taken by another window.
    m_nTrackBar = -1;
}
