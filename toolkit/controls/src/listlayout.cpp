// The list engine's layout: row metrics, the item area and its scroll bar
// controls, scrolling, hit testing and column resizing by drag.
#include <controls/listctrl.h>

#include <algorithm>
#include <memory>

namespace
{
const DWORD kHScrollShown = 0x100000;
const DWORD kVScrollShown = 0x200000;
const int kLineScroll = 15;   // pixels per horizontal line step and wheel notch without a vertical bar
const int kDividerSlop = 4;   // how near a header divider counts as on it
const int kMinColumnWidth = 10;
const int kDragBarWidth = 2;
}  // namespace

// ---------------------------------------------------------------- item area

int SECListBaseC::ItemAreaTop() const
{
    // Rows start below the header band only in report view with a visible header; in every other
    // case the item area begins at offset 0.
    return ((m_dwListStyle & LVS_TYPEMASK) == LVS_REPORT && IsHeaderVisible()) ? m_nHeaderHeight : 0;
}

void SECListBaseC::GetItemAreaRect(LPRECT lpRect) const
{
    // Starts from the list's client rect, then removes the header band and the strips of any shown
    // scroll bar.
    CRect rect;
    if (m_hWnd != NULL)
        GetListClientRect(&rect);
    rect.top += ItemAreaTop();
    // Each strip is one pixel narrower than the system bar size, so the bar overlaps the item area
    // by one pixel; PositionScrollBars adds that pixel back.
    if (IsVScrollShown())
        rect.right -= ::GetSystemMetrics(SM_CXVSCROLL) - 1;
    if (IsHScrollShown())
        rect.bottom -= ::GetSystemMetrics(SM_CYHSCROLL) - 1;
    // Clamping keeps Height() and Width() at zero or more on a tiny client, so the row-counting
    // loops below see an empty area rather than a negative one.
    if (rect.bottom < rect.top)
        rect.bottom = rect.top;
    if (rect.right < rect.left)
        rect.right = rect.left;
    *lpRect = rect;
}

int SECListBaseC::ItemAreaHeight() const
{
    CRect area;
    GetItemAreaRect(&area);
    return area.Height();
}

// ---------------------------------------------------------------- row metrics

int SECListBaseC::EnsureHeight(int nRow)
{
    // m_cy below zero marks an unmeasured row (ResetAllHeights writes -1), so the row is measured
    // on first use; nRow is not range-checked and must index an existing item.
    SECListItem* pItem = m_items[nRow];
    if (pItem->m_cy < 0)
        MeasureItem(nRow);
    // The result is the row's pitch: its measured height plus the gap between rows.
    return std::max(0, pItem->m_cy) + GetRowGap();
}

int SECListBaseC::RowTop(int nRow) const
{
    // Sums cached heights only, without measuring, so unmeasured rows count as zero. A row at or
    // above the top row gets the area top. Example: header 20, top row 3, rows 3 and 4 each 16
    // high with gap 1: RowTop(5) = 20 + 17 + 17 = 54.
    int y = ItemAreaTop();
    for (int r = m_nTopIndex; r < nRow && r < GetItemCount(); r++)
        y += std::max(0, m_items[r]->m_cy) + GetRowGap();
    return y;
}

BOOL SECListBaseC::SetItemHeight(int nRow, int cy)
{
    SECListItem* pItem = GetItemRecord(nRow);
    if (pItem == NULL)
        return FALSE;
    // The height is stored as given; a negative value marks the row for measuring again.
    pItem->m_cy = cy;
    return TRUE;
}

int SECListBaseC::GetRowsHeight(int nFrom, int nTo, BOOL bIncludeLast)
{
    // The range is ordered and clamped to existing rows. The higher index is dropped unless
    // bIncludeLast is set, whichever end it came from. Example: (2, 5, FALSE) sums rows 2..4; (5,
    // 2, FALSE) sums the same rows and negates the total.
    int nLow = std::max(0, std::min(nFrom, nTo));
    int nHigh = std::min(GetItemCount() - 1, std::max(nFrom, nTo));
    int cy = 0;
    for (int r = nLow; r <= nHigh; r++)
    {
        if (r == nHigh && !bIncludeLast)
            break;
        cy += EnsureHeight(r);
    }
    return nFrom > nTo ? -cy : cy;
}

int SECListBaseC::CountRowsInHeight(int cy, int nRow, BOOL bForward)
{
    int n = 0;
    int sum = 0;
    // Steps from nRow until the summed pitch reaches cy, so the last counted row may overshoot.
    // Example: pitches of 17 and cy 30 give 2, since 17 < 30 and 34 stops the loop. A cy of zero
    // or less gives 0.
    for (int r = nRow; r >= 0 && r < GetItemCount() && sum < cy; r += bForward ? 1 : -1)
    {
        sum += EnsureHeight(r);
        n++;
    }
    return n;
}

// How many rows above the top row fit fully in cyRoom pixels.
int SECListBaseC::RowsFittingAbove(int cyRoom)
{
    int n = 0;
    for (int r = m_nTopIndex - 1; r >= 0; r--)
    {
        int cy = EnsureHeight(r);
        // Stops at the first row that does not fit, even when smaller rows further up would.
        if (cy > cyRoom)
            break;
        cyRoom -= cy;
        n++;
    }
    return n;
}

int SECListBaseC::GetPageRowCount()
{
    int nArea = ItemAreaHeight();
    int sum = 0;
    int n = 0;
    for (int r = m_nTopIndex; r < GetItemCount(); r++)
    {
        int cy = EnsureHeight(r);
        // Only fully visible rows from the top row are counted; a partly shown row ends the page.
        if (sum + cy > nArea)
            return n;
        sum += cy;
        n++;
    }
    // Reached only when the list ends before the area is full; the leftover space is credited with
    // rows above the top, so the count stays a full page for the scroll bar.
    return n + RowsFittingAbove(nArea - sum);
}

int SECListBaseC::GetPageUpRowCount()
{
    return RowsFittingAbove(ItemAreaHeight());
}

int SECListBaseC::GetMaxTopIndex()
{
    int nArea = ItemAreaHeight();
    int sum = 0;
    int r = GetItemCount() - 1;
    // Walks back from the last row while the rows still fit; r ends on the first row that does not
    // fit, so r + 1 starts the last full page. Example: area 50, pitch 17: two rows fit (34), the
    // third makes 51, so the result is the second-to-last row.
    for (; r >= 0; r--)
    {
        int cy = EnsureHeight(r);
        if (sum + cy > nArea)
            break;
        sum += cy;
    }
    // An empty list leaves r at -1; the min gives -1, which is turned into 0.
    return std::min(GetItemCount() - 1, r + 1) < 0 ? 0 : std::min(GetItemCount() - 1, r + 1);
}

int SECListBaseC::GetLastFullyVisibleIndex()
{
    int nArea = ItemAreaHeight();
    int sum = 0;
    int r = m_nTopIndex;
    for (; r < GetItemCount(); r++)
    {
        int cy = EnsureHeight(r);
        if (sum + cy > nArea)
            break;
        sum += cy;
    }
    // The row before the first one that overflows. When the top row alone is taller than the area
    // this is m_nTopIndex - 1, a case EnsureVisible tests for; when the list ends first it is the
    // last row.
    return r - 1;
}

int SECListBaseC::GetFirstIndexBelowClient()
{
    int nArea = ItemAreaHeight();
    int sum = 0;
    int r = m_nTopIndex;
    // Unlike GetLastFullyVisibleIndex, a partly visible row is counted, so the result is the first
    // row starting at or below the area's bottom, or the item count.
    for (; r < GetItemCount() && sum < nArea; r++)
        sum += EnsureHeight(r);
    return r;
}

int SECListBaseC::GetFirstIndexAboveClient()
{
    int nArea = ItemAreaHeight();
    int sum = 0;
    int r = m_nTopIndex;
    // Walks up from the top row until a page height is covered or row 0 is reached.
    while (r > 0 && sum < nArea)
        sum += EnsureHeight(--r);
    return r;
}

int SECListBaseC::GetRowAtOffset(CPoint point)
{
    int sum = 0;
    int n = 0;
    // Counts from row 0, not from the top row, and ignores the header, using cached heights.
    // Example: pitch 17, y 20: sums 17 then 34, result 2; y 0 gives 0.
    while (n < GetItemCount() && sum < point.y)
        sum += std::max(0, m_items[n++]->m_cy) + GetRowGap();
    return n;
}

void SECListBaseC::ResetAllHeights()
{
    // Only marks rows; they are measured again the next time EnsureHeight or painting needs them.
    for (SECListItem* p : m_items)
        p->m_cy = -1;
}

void SECListBaseC::ResetItemHeights()
{
    ResetAllHeights();
    // The scroll ranges depend on row heights, so the layout is rebuilt after the reset.
    RecalcLayout();
}

void SECListBaseC::ResetItemHeight(int nRow)
{
    if (SECListItem* pItem = GetItemRecord(nRow))
    {
        pItem->m_cy = -1;
        // Only this row's band is invalidated and erased; the scroll bars are not recalculated
        // here.
        if (m_hWnd != NULL)
            RedrawItems(nRow, FALSE, TRUE, FALSE, FALSE);
    }
}

void SECListBaseC::RedrawItems(int nFirst, BOOL bLabelOnly, BOOL bErase, BOOL bToBottom, BOOL bUpdateNow)
{
    // Rows above the top row or past the end are not on screen in this layout, so nothing is
    // invalidated.
    if (m_hWnd == NULL || nFirst < m_nTopIndex || nFirst >= GetItemCount())
        return;
    CRect client;
    GetListClientRect(&client);
    int nTop = RowTop(nFirst);
    // The band runs from the horizontally scrolled left edge to the wider of the content width and
    // the client width.
    CRect rect(-m_nHorzOffset, nTop, std::max(GetTotalWidth(), (int)client.Width()), nTop + EnsureHeight(nFirst));
    if (bToBottom)
    {
        // With bErase the band simply grows to the client bottom; without it, the space below is
        // invalidated separately so that it is not erased.
        if (bErase)
            rect.bottom = client.bottom;
        else
        {
            CRect below(client.left, rect.bottom, client.right, client.bottom);
            InvalidateRect(&below, FALSE);
        }
    }
    else if (bLabelOnly && !HasListExStyle(LVXS_FULLROWSELECT))
    {
        CRect label;
        if (GetMainItemRect(nFirst, &label, LVCR_LABEL))
            rect = CRect(label.left - 3, rect.top, label.right + 3, rect.bottom);
    }
    if (bUpdateNow)
        RedrawWindow(&rect, NULL, RDW_INVALIDATE | RDW_UPDATENOW | (bErase ? RDW_ERASE : 0));
    else
        InvalidateRect(&rect, bErase);
}

void SECListBaseC::InvalidateItemRange(int nFirst, int nLast)
{
    if (m_hWnd == NULL)
        return;
    // The ends may come in either order; the low end is raised to the top row, since rows above it
    // are off screen.
    int nLow = std::max(m_nTopIndex, std::min(nFirst, nLast));
    int nHigh = std::min(GetItemCount() - 1, std::max(nFirst, nLast));
    if (nLow > nHigh)
        return;
    CRect client;
    GetListClientRect(&client);
    CRect rect(client.left, RowTop(nLow), client.right, RowTop(nHigh) + EnsureHeight(nHigh));
    InvalidateRect(&rect, FALSE);
}

int SECListBaseC::GetTotalWidth(SECListPaintContext* pContext)
{
    // With two or more columns the width is the sum of the column widths, and no rows are
    // measured.
    if (GetColumnCount() >= 2)
    {
        int cx = 0;
        for (SECListColumn* p : m_columns)
            cx += p->cx;
        return cx;
    }
    CRect area;
    GetItemAreaRect(&area);
    int nWidest = 0;
    int nArea = area.Height();
    int sum = 0;
    // One context on one DC measures every row that needs it.
    std::unique_ptr<CDC> dc;
    // Declared after dc so it is destroyed first: the context is freed before the DC it draws on.
    // Both are created only when a row needs measuring and no context was passed.
    std::unique_ptr<SECListPaintContext> own;
    for (int r = m_nTopIndex; r < GetItemCount(); r++)
    {
        if (m_items[r]->m_cy < 0)
        {
            if (pContext == NULL)
            {
                dc.reset(GetListDC());
                own.reset(NewPaintContext(dc.get()));
                pContext = own.get();
            }
            MeasureItem(r, pContext);
        }
        // Widest label right edge plus 5 pixels, taken from the row's stored label rect.
        nWidest = std::max(nWidest, (int)m_items[r]->m_rcText.right + 5);
        sum += m_items[r]->m_cy;
        // With label wrap, rows stop being scanned once their heights, summed without gaps, fill
        // the area.
        if (IsLabelWrap() && sum >= nArea)
            break;
    }
    // Report view is never narrower than the item area.
    if ((m_dwListStyle & LVS_TYPEMASK) == LVS_REPORT)
        nWidest = std::max(nWidest, (int)area.Width());
    return nWidest;
}

CSize SECListBaseC::GetExtent()
{
    // Width in pixels, height in rows: the vertical scroll range counts rows.
    return CSize(GetTotalWidth(), GetRowCount());
}

// ---------------------------------------------------------------- cells

BOOL SECListBaseC::GetCellRect(int nRow, int nCol, LPRECT lpRect, int nPart) const
{
    SECListItem* pItem = GetItemRecord(nRow);
    // Rows above the top row get FALSE because RowTop can only place rows from the top down.
    if (pItem == NULL || nRow < m_nTopIndex)
        return FALSE;
    CRect area;
    GetItemAreaRect(&area);
    int nLeft = GetColumnLeft(nCol);
    int nTop = RowTop(nRow);
    CRect cell(nLeft, nTop, nLeft + GetColumnWidth(nCol), nTop + std::max(0, pItem->m_cy));
    // A single-column list stretches its full cell to the area's right edge.
    if (GetColumnCount() < 2 && nPart == LVCR_CELL)
        cell.right = std::max(cell.right, area.right);
    int nSubItem = GetColumnCount() == 0 ? 0 : GetColumnSubItem(nCol);
    if (nSubItem < 0)
        return FALSE;
    switch (nPart)
    {
    case LVCR_CELL:
        *lpRect = cell;
        return TRUE;
    case LVCR_ICON:
        // Only the main sub-item has an icon; the stored icon rect is relative to the cell and is
        // shifted into client coordinates.
        if (nSubItem != 0)
            return FALSE;
        *lpRect = pItem->m_rcIcon;
        ::OffsetRect(lpRect, nLeft, nTop);
        return TRUE;
    case LVCR_LABEL:
    {
        CRect text;
        if (nSubItem == 0)
            text = pItem->m_rcText;
        else if (SECListSubItem* pSub = pItem->GetSubItem(nSubItem))
            text = pSub->m_rcText;
        else
            return FALSE;
        // When GetColumnFormat gives 3, a sub-item label is shifted so that it is centred in the
        // cell. The returned rect keeps the label's horizontal span and the cell's full height.
        if (nSubItem != 0 && GetColumnFormat(nCol) == 3)
            text.OffsetRect((cell.Width() - text.Width()) / 2 - text.left, 0);
        *lpRect = CRect(nLeft + text.left, cell.top, nLeft + text.right, cell.bottom);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

BOOL SECListBaseC::GetMainItemRect(int nRow, LPRECT lpRect, int nPart) const
{
    int nCol = MainColumn();
    // Falls back to column 0 when MainColumn gives a negative index.
    return GetCellRect(nRow, nCol < 0 ? 0 : nCol, lpRect, nPart);
}

// ---------------------------------------------------------------- layout and scroll bars

void SECListBaseC::RecalcLayout()
{
    if (m_hWnd == NULL)
        return;
    // The vertical bar goes first because showing it narrows the area, which can change wrapped
    // heights and the total width. Heights are reset under label wrap for the same reason. The
    // vertical bar is updated again after the horizontal one, since that bar shortens the area.
    UpdateVScroll(GetRowCount());
    if (IsLabelWrap())
        ResetAllHeights();
    UpdateHScroll(GetTotalWidth());
    UpdateVScroll(GetRowCount());
    PositionScrollBars();
}

void SECListBaseC::UpdateVScroll(int nRows)
{
    CRect before;
    GetItemAreaRect(&before);
    int nPage = GetPageRowCount();
    // The bar is needed only when a page cannot hold every row.
    if (nPage < nRows)
    {
        int nMax = GetMaxTopIndex();
        // A top index past the last full page is pulled back so that the final page stays full.
        if (m_nTopIndex > nMax)
            ScrollVert(nMax - m_nTopIndex);
        SCROLLINFO si = {sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL};
        si.nMin = 0;
        si.nMax = nRows - 1;
        // The page is computed again because ScrollVert above may have moved the top row and
        // changed the count.
        si.nPage = (UINT)GetPageRowCount();
        si.nPos = m_nTopIndex;
        ShowScrollBarCtrl(1, TRUE, &si);
    }
    else
    {
        // With every row fitting on one page, the list returns to row 0 before the bar is hidden.
        if (m_nTopIndex != 0)
            ScrollVert(-m_nTopIndex);
        ShowScrollBarCtrl(1, FALSE, NULL);
    }
    CRect after;
    GetItemAreaRect(&after);
    // Showing or hiding the vertical bar changes the area width; a fitted first column is resized
    // to match and the list repaints.
    if (after.Width() != before.Width() && FitColumnsIfNeeded())
        Invalidate(FALSE);
}

void SECListBaseC::UpdateHScroll(int nWidth)
{
    CRect area;
    GetItemAreaRect(&area);
    // Content no wider than the area needs no bar and no scrolling offset.
    if (nWidth <= area.Width())
    {
        if (m_nHorzOffset != 0)
        {
            m_nHorzOffset = 0;
            Invalidate(FALSE);
        }
        ShowScrollBarCtrl(0, FALSE, NULL);
        return;
    }
    // Pulls the offset back to the largest valid one. Example: width 500, area 300, offset 250: dx
    // = 50, and ScrollHorz leaves an offset of 200.
    if (m_nHorzOffset > nWidth - area.Width())
        ScrollHorz(m_nHorzOffset - (nWidth - area.Width()));
    SCROLLINFO si = {sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL};
    si.nMin = 0;
    // The range is in pixels; the page is the area width.
    si.nMax = nWidth;
    si.nPage = (UINT)area.Width();
    si.nPos = m_nHorzOffset;
    ShowScrollBarCtrl(0, TRUE, &si);
}

CScrollBar* SECListBaseC::CreateScrollBarCtrl(DWORD dwStyle, UINT nID)
{
    CScrollBar* pBar = new CScrollBar;
    // The 1x1 size is temporary; PositionScrollBars places the bar. If creation fails, the object
    // is deleted and an MFC resource exception is thrown.
    if (!pBar->Create(WS_CHILD | WS_VISIBLE | dwStyle, CRect(0, 0, 1, 1), this, nID))
    {
        delete pBar;
        AfxThrowResourceException();
    }
    return pBar;
}

void SECListBaseC::ShowScrollBarCtrl(int nBar, BOOL bShow, SCROLLINFO* pInfo)
{
    // LVS_NOSCROLL keeps bars hidden, but range and position are still stored.
    if (HasListStyle(LVS_NOSCROLL))
        bShow = FALSE;
    for (int i = 0; i < 2; i++)
    {
        // nBar 0 is horizontal, 1 is vertical and 3 is both; the child bar is created the first
        // time it is needed.
        if (nBar != i && nBar != 3)
            continue;
        if (m_pScrollBars[i] == NULL)
            m_pScrollBars[i] = CreateScrollBarCtrl(i == 0 ? SBS_HORZ : SBS_VERT, i == 0 ? SEC_IDW_HSCROLL : SEC_IDW_VSCROLL);
        int nCode = i == 0 ? SB_HORZ : SB_VERT;
        if (pInfo != NULL)
            SetScrollInfo(nCode, pInfo, FALSE);
        DWORD dwFlag = i == 0 ? kHScrollShown : kVScrollShown;
        // State changes when either the window's visibility or the recorded flag disagrees with
        // the request; a newly shown bar is placed at once.
        if (m_pScrollBars[i]->IsWindowVisible() != bShow || ((m_dwScrollBars & dwFlag) != 0) != bShow)
        {
            m_dwScrollBars = bShow ? (m_dwScrollBars | dwFlag) : (m_dwScrollBars & ~dwFlag);
            ShowScrollBar(nCode, bShow);
            Invalidate(FALSE);
            if (bShow)
                PositionScrollBars();
        }
        if (bShow)
            m_pScrollBars[i]->Invalidate();
    }
}

void SECListBaseC::PositionScrollBars()
{
    if (m_pScrollBars[0] == NULL && m_pScrollBars[1] == NULL)
        return;
    CRect area;
    GetItemAreaRect(&area);
    HDWP hdwp = ::BeginDeferWindowPos(2);
    if (m_pScrollBars[0] != NULL)
        hdwp = ::DeferWindowPos(hdwp, m_pScrollBars[0]->m_hWnd, NULL, area.left, area.bottom, area.Width() + 1,
                                ::GetSystemMetrics(SM_CYHSCROLL), SWP_NOZORDER | SWP_NOACTIVATE);
    if (m_pScrollBars[1] != NULL)
    {
        // The vertical bar starts level with the header's top, so it also runs beside the header
        // band.
        int nTop = area.top - ItemAreaTop();
        hdwp = ::DeferWindowPos(hdwp, m_pScrollBars[1]->m_hWnd, NULL, area.right, nTop, ::GetSystemMetrics(SM_CXVSCROLL),
                                area.bottom + 1 - nTop, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ::EndDeferWindowPos(hdwp);
}

BOOL SECListBaseC::FitColumnsIfNeeded()
{
    // Fitting applies to a single-column list, or to any list with the fit-first-column style.
    if (GetColumnCount() == 1 || HasListExStyle(LVXS_FITFIRSTCOLUMN))
        return FitFirstColumn();
    return FALSE;
}

BOOL SECListBaseC::FitFirstColumn()
{
    SECListColumn* pMain = NULL;
    int nOthers = 0;
    for (SECListColumn* p : m_columns)
    {
        // The column showing sub-item 0 takes the area width that the other columns leave; if
        // several match, the last one wins.
        if (p->iSubItem == 0)
            pMain = p;
        else
            nOthers += p->cx;
    }
    if (pMain == NULL)
        return FALSE;
    CRect area;
    GetItemAreaRect(&area);
    pMain->cx = area.Width() - nOthers;
    return TRUE;
}

// ---------------------------------------------------------------- scrolling

void SECListBaseC::ScrollVert(int nRows, BOOL bReveal)
{
    int nOld = m_nTopIndex;
    if (bReveal)
    {
        // With bReveal, nRows counts rows past the last fully visible one. Their pixel height,
        // including that last row, sets how many rows leave at the top. Example: last visible 9,
        // nRows 2, pitch 17: rows 9..11 give 51, so the top advances 3 rows.
        int nLast = GetLastFullyVisibleIndex();
        int cy = GetRowsHeight(nLast, std::min(GetItemCount() - 1, nLast + nRows), TRUE);
        m_nTopIndex += CountRowsInHeight(cy, m_nTopIndex, TRUE);
    }
    else
        m_nTopIndex += nRows;
    // Clamped to an existing row; an empty list gives min(top, -1), then 0.
    m_nTopIndex = std::max(0, std::min(m_nTopIndex, GetItemCount() - 1));
    if (m_nTopIndex != nOld && m_hWnd != NULL)
    {
        // The bar is brought up to date when the list paints (DrawItems).
        if (IsVScrollShown())
            SetScrollPos(SB_VERT, m_nTopIndex, FALSE);
        Invalidate(FALSE);
    }
}

void SECListBaseC::ScrollHorz(int dx)
{
    CRect area;
    GetItemAreaRect(&area);
    int nMax = std::max(0, GetTotalWidth() - (int)area.Width());
    // A positive dx moves content right by lowering the offset; the offset is kept between 0 and
    // the content width minus the area width.
    m_nHorzOffset = std::max(0, std::min(m_nHorzOffset - dx, nMax));
    if (m_hWnd != NULL)
    {
        if (IsHScrollShown())
            SetScrollPos(SB_HORZ, m_nHorzOffset, TRUE);
        Invalidate(FALSE);
    }
}

void SECListBaseC::SetTopIndex(int nRow)
{
    ScrollVert(nRow - m_nTopIndex);
    // RecalcLayout pulls a top index past the last full page back and refreshes the bars.
    RecalcLayout();
}

BOOL SECListBaseC::EnsureVisible(int nRow, BOOL)
{
    if (GetItemRecord(nRow) == NULL)
        return FALSE;
    int nLast = GetLastFullyVisibleIndex();
    // A row below the page is revealed by scrolling down. When even the top row does not fit
    // (nLast < m_nTopIndex), the row is made the top row instead.
    if (nRow > nLast && nLast >= m_nTopIndex)
        ScrollVert(nRow - nLast, TRUE);
    else if (nRow > nLast)
        ScrollVert(nRow - m_nTopIndex);
    else if (nRow < m_nTopIndex)
        ScrollVert(nRow - m_nTopIndex);
    return TRUE;
}

BOOL SECListBaseC::EnsureRangeVisible(int nFirst, int nLast, BOOL)
{
    // nLast may equal GetRowCount; the loop below stops at the last item.
    if (nFirst < 0 || nFirst > nLast || nLast > GetRowCount())
        return FALSE;
    int nArea = ItemAreaHeight();
    int sum = 0;
    for (int r = nFirst; r <= nLast && r < GetItemCount() && sum < nArea; r++)
        sum += EnsureHeight(r);
    int nTop = nFirst;
    // Extends the view upward while rows still fit, so the range ends near the bottom. Example:
    // area 100, pitch 17, range 10..11: sums 34, then adds rows 9, 8 and 7 for 85; row 6 would
    // make 102, so row 7 becomes the top.
    while (nTop > 0 && sum + EnsureHeight(nTop - 1) <= nArea)
        sum += EnsureHeight(--nTop);
    ScrollVert(std::max(0, nTop) - m_nTopIndex);
    return TRUE;
}

void SECListBaseC::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar*)
{
    // Any label edit is ended and the tip hidden before the view moves.
    EndLabelEdit(TRUE);
    HideTip();
    SCROLLINFO si = {sizeof(SCROLLINFO)};
    GetScrollInfo(SB_VERT, &si, SIF_ALL);
    int nPage = (int)si.nPage;
    switch (nSBCode)
    {
    case SB_LINEUP:
        if (si.nPos > 0)
            ScrollVert(-1);
        break;
    case SB_LINEDOWN:
        // A line down is taken only while the page does not yet reach the last row.
        if (si.nPos + nPage < si.nMax + 1)
            ScrollVert(1);
        break;
    case SB_PAGEUP:
        ScrollVert(-GetPageUpRowCount());
        break;
    case SB_PAGEDOWN:
        // One page down, capped at the last full page. Example: nMax 99, page 10, top 85: min(90,
        // 95) = 90, a move of 5 rows.
        ScrollVert(std::min(si.nMax - nPage + 1, m_nTopIndex + nPage) - m_nTopIndex);
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        ScrollVert((int)nPos - m_nTopIndex);
        break;
    case SB_TOP:
        ScrollVert(-m_nTopIndex);
        break;
    case SB_BOTTOM:
        ScrollVert(si.nMax - nPage + 1 - m_nTopIndex);
        break;
    }
}

void SECListBaseC::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar*)
{
    EndLabelEdit(TRUE);
    HideTip();
    CRect area;
    GetItemAreaRect(&area);
    switch (nSBCode)
    {
    case SB_LINELEFT:
        // Positive ScrollHorz values move toward the left edge.
        ScrollHorz(kLineScroll);
        break;
    case SB_LINERIGHT:
        ScrollHorz(-kLineScroll);
        break;
    case SB_PAGELEFT:
        ScrollHorz(area.Width());
        break;
    case SB_PAGERIGHT:
        ScrollHorz(-area.Width());
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        ScrollHorz(m_nHorzOffset - (int)nPos);
        break;
    case SB_LEFT:
        // Scrolling by the whole offset returns to 0; SB_RIGHT moves to the largest offset.
        ScrollHorz(m_nHorzOffset);
        break;
    case SB_RIGHT:
        ScrollHorz(m_nHorzOffset - (GetTotalWidth() - area.Width()));
        break;
    }
}

BOOL SECListBaseC::OnMouseWheel(UINT, short zDelta, CPoint)
{
    // Deltas are summed until they make a whole notch; the sum is cleared after scrolling, so any
    // remainder is dropped. Example: two deltas of 60 with WHEEL_DELTA 120 make one notch.
    m_nWheelDelta += zDelta;
    int nNotches = m_nWheelDelta / WHEEL_DELTA;
    if (nNotches == 0)
        return TRUE;
    HideTip();
    if (IsVScrollShown())
    {
        BOOL bUp = nNotches > 0;
        // Positive notches scroll up one row each; nothing moves at the matching end, and the top
        // is clamped to the last full page afterwards.
        BOOL bAtEnd = bUp ? m_nTopIndex == 0 : m_nTopIndex >= GetMaxTopIndex();
        if (!bAtEnd)
            ScrollVert(-nNotches);
        if (m_nTopIndex > GetMaxTopIndex())
            ScrollVert(GetMaxTopIndex() - m_nTopIndex);
    }
    else if (IsHScrollShown())
        ScrollHorz(nNotches * kLineScroll);
    m_nWheelDelta = 0;
    return TRUE;
}

// ---------------------------------------------------------------- hit testing

int SECListBaseC::HitTest(int x, int y, UINT& nFlags, int& nCol)
{
    nFlags = 0;
    nCol = -1;
    CRect client;
    GetListClientRect(&client);
    if (y < client.top)
        nFlags |= LVHT_ABOVE;
    else if (y >= client.bottom)
        nFlags |= LVHT_BELOW;
    if (x < client.left)
        nFlags |= LVHT_TOLEFT;
    else if (x >= client.right)
        nFlags |= LVHT_TORIGHT;
    // A point outside the client gets only direction flags and -1.
    if (nFlags != 0)
        return -1;
    if (GetColumnCount() > 0)
    {
        // A single column takes every x; otherwise nCol stays -1 unless x lies inside a column.
        if (GetColumnCount() < 2)
            nCol = 0;
        else
        {
            for (int i = 0; i < GetColumnCount(); i++)
            {
                if (x >= GetColumnLeft(i) && x < GetColumnRight(i))
                {
                    nCol = i;
                    break;
                }
            }
        }
    }
    CRect area;
    GetItemAreaRect(&area);
    if (y < area.top)
    {
        for (int i = 0; i < GetColumnCount(); i++)
        {
            int nRight = GetColumnRight(i);
            // Dividers are tested before the column body, so a point within kDividerSlop of a
            // column's right edge counts as the divider.
            if (abs(x - nRight) <= kDividerSlop)
            {
                nFlags = LVHT_HEADERDIVIDER;
                return i;
            }
            if (x >= GetColumnLeft(i) && x < nRight)
            {
                nFlags = LVHT_HEADER;
                return i;
            }
        }
        nFlags = LVHT_NOWHERE;
        return -1;
    }
    int nTop = area.top;
    for (int r = m_nTopIndex; r < GetItemCount() && nTop < area.bottom; r++)
    {
        int nBottom = nTop + EnsureHeight(r);
        if (y < nBottom)
        {
            // A point over the vertical bar strip hits no row.
            if (x >= area.right)
                break;
            nFlags = LVHT_ONROW;
            int nSubItem = GetColumnCount() == 0 ? 0 : GetColumnSubItem(nCol);
            // Non-main sub-items report only LVHT_ONROW.
            if (nSubItem != 0)
                return r;
            SECListItem* pItem = m_items[r];
            int nLeft = GetColumnLeft(nCol < 0 ? 0 : nCol);
            CRect text = pItem->m_rcText + CPoint(nLeft, nTop);
            CRect icon = pItem->m_rcIcon + CPoint(nLeft, nTop);
            CRect state = pItem->m_rcStateIcon + CPoint(nLeft, nTop);
            CPoint pt(x, y);
            // The label test uses x alone, so it wins over the icon and state icon at that x.
            if (x >= text.left && x < text.right)
                nFlags |= LVHT_ONITEMLABEL;
            else if (icon.PtInRect(pt))
                nFlags |= LVHT_ONITEMICON;
            else if (state.PtInRect(pt))
                nFlags |= LVHT_ONITEMSTATEICON;
            else if (x < text.left)
                nFlags |= LVHT_LEFTOFLABEL;
            else
                nFlags |= LVHT_RIGHTOFLABEL;
            return r;
        }
        nTop = nBottom;
    }
    nFlags = LVHT_NOWHERE;
    return -1;
}

// ---------------------------------------------------------------- column resizing

int SECListBaseC::TrackColumnResize(int, int, int nCol)
{
    // Returns 0 without tracking when another window holds the mouse capture.
    if (::GetCapture() != NULL && ::GetCapture() != m_hWnd)
        return 0;
    SetCapture();
    // Pending paints are flushed before the XOR bar is drawn, so the first draw and its later
    // erase act on the same pixels.
    UpdateWindow();
    // Keeps MFC's temporary handle objects, such as the CDC from GetDC, alive while messages are
    // dispatched in the loop.
    AfxLockTempMaps();
    CRect client, area;
    GetListClientRect(&client);
    GetItemAreaRect(&area);
    int nLeft = GetColumnLeft(nCol);
    int nStart = GetColumnRight(nCol);
    int nEnd = nStart;
    CDC* pDC = GetDC();
    CRect bar(nStart - 1, client.top, nStart + 1, area.bottom);
    CSize fill(kDragBarWidth, kDragBarWidth);
    pDC->DrawDragRect(&bar, fill, NULL, fill);
    BOOL bDone = FALSE;
    while (!bDone)
    {
        MSG msg;
        if (!::GetMessage(&msg, NULL, 0, 0))
        {
            ::PostQuitMessage((int)msg.wParam);
            nEnd = nStart;
            break;
        }
        // Losing the capture cancels the drag; the message is still dispatched.
        if (::GetCapture() != m_hWnd)
        {
            nEnd = nStart;
            ::DispatchMessage(&msg);
            break;
        }
        switch (msg.message)
        {
        case WM_MOUSEMOVE:
        {
            // The x is taken as a signed short, since client coordinates can be negative, and is
            // held at least kMinColumnWidth right of the column's left edge.
            int nX = std::max(nLeft + kMinColumnWidth, (int)(short)LOWORD(msg.lParam));
            CRect moved(nX - 1, client.top, nX + 1, area.bottom);
            // XOR drag rect: drawing the new bar with the old one erases the old bar.
            pDC->DrawDragRect(&moved, fill, &bar, fill);
            bar = moved;
            break;
        }
        case WM_LBUTTONUP:
            nEnd = (short)LOWORD(msg.lParam);
            bDone = TRUE;
            break;
        case WM_KEYDOWN:
            if (msg.wParam == VK_ESCAPE)
            {
                nEnd = nStart;
                bDone = TRUE;
            }
            break;
        case WM_RBUTTONDOWN:
            nEnd = nStart;
            bDone = TRUE;
            break;
        default:
            ::DispatchMessage(&msg);
        }
    }
    // Drawn once more with zero size against itself, this removes the last bar.
    pDC->DrawDragRect(&bar, CSize(0, 0), &bar, fill);
    ReleaseDC(pDC);
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    AfxUnlockTempMaps();
    // Returns the width change, clamped to the minimum width; a cancel gives 0. Example: left 100,
    // start 180, release at 50: max(50, 110) - 180 = -70.
    return std::max(nEnd, nLeft + kMinColumnWidth) - nStart;
}

void SECListBaseC::ResizeColumnByDrag(int nCol, int dx)
{
    if (dx == 0)
        return;
    // nCol is not range-checked. With the fit style the next column gives up what this one gains,
    // so the total width stays the same.
    m_columns[nCol]->cx += dx;
    if (HasListExStyle(LVXS_FITFIRSTCOLUMN) && nCol + 1 < GetColumnCount())
        m_columns[nCol + 1]->cx -= dx;
    int nSum = 0;
    for (SECListColumn* p : m_columns)
    {
        // Any column under 6 pixels is set to 5.
        if (p->cx < 6)
            p->cx = 5;
        nSum += p->cx;
    }
    CRect area;
    GetItemAreaRect(&area);
    // If the total still exceeds the area, column 0 absorbs the excess, down to 5 pixels.
    if (HasListExStyle(LVXS_FITFIRSTCOLUMN) && nSum > area.Width())
        m_columns[0]->cx = std::max(5, (int)(m_columns[0]->cx - (nSum - area.Width())));
    // Wrapped heights depend on column widths, so every row is measured again.
    ResetItemHeights();
    Invalidate();
}
