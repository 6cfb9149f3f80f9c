// The list engine's painting and measuring: the off-screen pass, the
// header, rows and cells, and the row heights and label rectangles.
#include <controls/listctrl.h>

#include <frames/dib.h>

#include <tchar.h>

#include <algorithm>
#include <memory>

namespace
{
// Also sets the label's origin and the width left for wrapping (column width minus twice this).
const int kCellInset = 5;  // text inset at both sides of a cell
const int kItemLabelGap = 5;  // from the icon to the label
// Rows in this view are drawn by DrawPlainItems as flowing cells rather than report rows.
const DWORD kPlainView = 0;  // the list style's view without LVS_REPORT

CPen& SharedPen()
{
    // Created once on first use, with the button-shadow colour current at that moment; the grid
    // and row-line pens both return this one pen.
    static CPen pen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNSHADOW));
    return pen;
}

// The text up to and including its first line feed.
int FirstLineLengthWithFeed(LPCTSTR lpszText)
{
    LPCTSTR p = _tcschr(lpszText, TEXT('\n'));
    // Example: "ab\ncd" gives 3. With no feed, this is the full length.
    return p != NULL ? (int)(p - lpszText) + 1 : lstrlen(lpszText);
}

UINT AlignmentFormat(int fmt)
{
    // Any justification other than right or centre draws left-aligned.
    switch (fmt & LVCFMT_JUSTIFYMASK)
    {
    case LVCFMT_RIGHT:
        return DT_RIGHT;
    case LVCFMT_CENTER:
        return DT_CENTER;
    default:
        return DT_LEFT;
    }
}
}  // namespace

CPen* SECListBaseC::GetGridPen() const
{
    return &SharedPen();
}

CPen* SECListBaseC::GetRowLinePen() const
{
    return &SharedPen();
}

CDC* SECListBaseC::GetListDC()
{
    // The caller owns the returned DC and must delete it; the callers here hold it in a
    // unique_ptr.
    return new CClientDC(this);
}

// ---------------------------------------------------------------- measuring

void SECListBaseC::MeasureItem(int nRow, SECListPaintContext* pContext)
{
    SECListItem* pItem = GetItemRecord(nRow);
    // An invalid row is ignored and keeps its stored height.
    if (pItem == NULL)
        return;
    std::unique_ptr<CDC> dc;
    // Declared after dc so the context is freed before its DC when the function returns.
    std::unique_ptr<SECListPaintContext> own;
    if (pContext == NULL)
    {
        dc.reset(GetListDC());
        own.reset(NewPaintContext(dc.get()));
        pContext = own.get();
    }
    pContext->lvi.iItem = nRow;
    pContext->pItem = pItem;
    MeasureRowCells(pContext);
}

void SECListBaseC::MeasureRowCells(SECListPaintContext* pContext)
{
    SECListItem* pItem = pContext->pItem;
    int cy = 0;
    // One pass runs even with no columns, so a column-less list still measures its main cell.
    int nCount = std::max(1, GetColumnCount());
    for (int i = 0; i < nCount; i++)
    {
        pContext->nColumn = i;
        pContext->pColumn = GetColumnRecord(i);
        pContext->lvi.iSubItem = pContext->pColumn != NULL ? pContext->pColumn->iSubItem : 0;
        pContext->pSubItem = pItem->GetSubItem(pContext->lvi.iSubItem);
        // Fetches this cell's text, state, colours and font before it is measured.
        PrepareItemContext(pContext);
        int cyCell = 0;
        MeasureCell(pContext, cyCell);
        cy = std::max(cy, cyCell);
    }
    // The row's height is its tallest cell; the row gap is not included here, since EnsureHeight
    // adds it.
    pItem->m_cy = cy;
}

void SECListBaseC::MeasureCell(SECListPaintContext* pContext, int& cy)
{
    SECListItem* pItem = pContext->pItem;
    BOOL bMain = pContext->lvi.iSubItem == 0;
    CRect icon;
    // Only the main cell stores the icon and main label rects on the item; other cells store their
    // label rect on the sub-item record when one exists.
    if (bMain)
    {
        MeasureIcon(pContext, icon);
        pItem->m_rcIcon = icon;
    }
    CRect label;
    MeasureLabel(pContext, label);
    if (bMain)
        pItem->m_rcText = label;
    else if (pContext->pSubItem != NULL)
        pContext->pSubItem->m_rcText = label;
    // Report rows are as high as the taller of icon and label; other views stack the icon above
    // the label with 5 pixels more.
    if (pContext->nView == LVS_REPORT)
        cy = std::max(label.Height(), icon.Height());
    else
        cy = icon.Height() + label.Height() + 5;
}

void SECListBaseC::MeasureIcon(SECListPaintContext* pContext, CRect& rect)
{
    rect.SetRectEmpty();
    // Report view uses the small image list; the other views use the normal one.
    CImageList* pList = GetImageList(pContext->nView == LVS_REPORT ? LVSIL_SMALL : LVSIL_NORMAL);
    int cx, cy;
    if (pList != NULL && ImageList_GetIconSize(pList->m_hImageList, &cx, &cy))
        rect = CRect(2, 2, 2 + cx, 2 + cy);
}

void SECListBaseC::MeasureLabel(SECListPaintContext* pContext, CRect& rect)
{
    CDC* pDC = pContext->pDC;
    CFont* pOld = pDC->SelectObject(pContext->pFont != NULL ? pContext->pFont : GetItemFont());
    // Null and callback text are measured as an empty string.
    LPCTSTR lpszText = pContext->lvi.pszText != NULL && pContext->lvi.pszText != LPSTR_TEXTCALLBACK
                           ? pContext->lvi.pszText
                           : TEXT("");
    int nWidth = pContext->pColumn != NULL ? pContext->pColumn->cx : 0;
    if (GetColumnCount() == 0)
        nWidth = GetColumnWidth(0);
    UINT nFormat = DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS;
    int nLength = lstrlen(lpszText);
    // Without wrapping, only the first line is measured, on one line; otherwise words wrap within
    // the inset column width.
    if (HasListStyle(LVS_NOLABELWRAP))
    {
        nFormat |= DT_SINGLELINE;
        nLength = FirstLineLengthWithFeed(lpszText);
    }
    else
        nFormat |= DT_WORDBREAK;
    if (pContext->pColumn != NULL)
        nFormat |= AlignmentFormat(pContext->pColumn->fmt);
    CRect text(0, 0, std::max(1, nWidth - 2 * kCellInset), 0);
    pDC->DrawText(lpszText, nLength, &text, nFormat);
    // DrawText gives an empty string no height, so the font's height is used and an empty row is
    // not zero tall.
    if (nLength == 0)
    {
        TEXTMETRIC tm;
        pDC->GetTextMetrics(&tm);
        text.bottom = tm.tmHeight;
    }
    pDC->SelectObject(pOld);
    CPoint origin(kCellInset, 2);
    CRect& icon = pContext->pItem->m_rcIcon;
    if (pContext->lvi.iSubItem == 0 && !icon.IsRectEmpty())
    {
        // In report view the label sits right of the icon, centred on it vertically. Example: icon
        // (2,2,18,18), text height 13: origin (23, 3). Other views put it under the icon at x 8.
        if (pContext->nView == LVS_REPORT)
            origin = CPoint(icon.right + kItemLabelGap, icon.top + (icon.Height() - text.Height()) / 2);
        else
            origin = CPoint(8, icon.bottom + 2);
    }
    rect = text + origin;
}

// ---------------------------------------------------------------- context

void SECListBaseC::PrepareItemContext(SECListPaintContext* pContext)
{
    LVITEM& lvi = pContext->lvi;
    int nSubItem = lvi.iSubItem;
    int nRow = lvi.iItem;
    // The row and sub-item are kept while the rest of the LVITEM is cleared, so no value from an
    // earlier cell leaks into this one.
    memset(&lvi, 0, sizeof(lvi));
    lvi.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_STATE;
    lvi.iItem = nRow;
    lvi.iSubItem = nSubItem;
    lvi.stateMask = LVIS_FOCUSED | LVIS_SELECTED;
    // Text is fetched into the shared scratch buffer, so pszText is only valid until the next
    // fetch.
    lvi.pszText = m_pszScratch;
    lvi.cchTextMax = kListTextMax;
    pContext->nView = (int)(m_dwListStyle & LVS_TYPEMASK);
    GetItem(&lvi, FALSE, TRUE);
    // When the fetch sets LVIF_DI_SETITEM, the returned values are stored back on the item.
    if (lvi.mask & LVIF_DI_SETITEM)
        SetItem(&lvi, FALSE);
    // The colour steps read lvi.state, so they must follow GetItem.
    PrepareBkColor(pContext);
    PrepareRowBkColor(pContext);
    PrepareItemColors(pContext);
    PrepareItemFont(pContext);
}

void SECListBaseC::PrepareBkColor(SECListPaintContext* pContext)
{
    pContext->clrBk = GetBkColor();
}

void SECListBaseC::PrepareRowBkColor(SECListPaintContext* pContext)
{
    // A disabled list uses the plain background; otherwise only a selected row in a focused list
    // gets the active colour, and every other row gets the inactive one.
    if (m_hWnd != NULL && !IsWindowEnabled())
        pContext->clrRowBk = GetBkColor();
    else
        pContext->clrRowBk = (pContext->lvi.state & LVIS_SELECTED) && m_bHasFocus ? m_clrActiveBk
                                                                                            : m_clrInactiveBk;
}

void SECListBaseC::PrepareItemColors(SECListPaintContext* pContext)
{
    BOOL bGrayed = (pContext->flags.value & LVIF_FLAG_GRAYED) != 0;
    BOOL bFocus = m_bHasFocus;
    BOOL bMenuColours = FALSE;
    if (m_hWnd != NULL && !IsWindowEnabled())
    {
        pContext->clrText = m_clrGrayText;
        pContext->clrTextBk = ::GetSysColor(COLOR_MENU);
    }
    else if ((pContext->lvi.state & LVIS_SELECTED) && (HasListStyle(LVS_SHOWSELALWAYS) || bFocus))
    {
        // Without full-row select, only the main cell shows a selection.
        if (pContext->lvi.iSubItem != 0 && !HasListExStyle(LVXS_FULLROWSELECT))
        {
            pContext->clrText = m_clrText;
            pContext->clrTextBk = m_clrTextBk;
        }
        else if (!bFocus && m_nEditRow == -1)
        {
            pContext->clrText = ::GetSysColor(COLOR_MENUTEXT);
            pContext->clrTextBk = ::GetSysColor(COLOR_MENU);
            bMenuColours = TRUE;
        }
        else
        {
            pContext->clrText = m_clrSelText;
            pContext->clrTextBk = m_clrSelBk;
        }
    }
    else
    {
        pContext->clrText = m_clrText;
        pContext->clrTextBk = m_clrTextBk;
    }
    // Grayed text applies unless the menu colours were chosen.
    if (bGrayed && !bMenuColours)
        pContext->clrText = m_clrGrayText;
    // The main cell of the drop target row is drawn with text and background swapped.
    if (pContext->lvi.iSubItem == 0 && pContext->lvi.iItem == m_nDropRow)
        std::swap(pContext->clrText, pContext->clrTextBk);
}

void SECListBaseC::PrepareItemFont(SECListPaintContext* pContext)
{
    pContext->pFont = GetItemFont();
}

// ---------------------------------------------------------------- painting

BOOL SECListBaseC::OnEraseBkgnd(CDC*)
{
    // Nothing is erased here; OnDraw fills the whole area itself.
    return TRUE;
}

void SECListBaseC::OnPaint()
{
    CPaintDC dc(this);
    OnDraw(&dc);
}

BOOL SECListBaseC::CreateMemDC(CDC* pDC, CDC*& pResult, const CRect& rect)
{
    // While dragging, drawing goes straight to the given DC. Otherwise an off-screen DC covers
    // rect, and TRUE tells the caller to delete it.
    if (m_bDragging)
    {
        pResult = pDC;
        return FALSE;
    }
    pResult = new SECOffscreenDC(pDC, rect);
    return TRUE;
}

void SECListBaseC::OnDraw(CDC* pDC)
{
    CRect client;
    GetListClientRect(&client);
    CRect area;
    GetItemAreaRect(&area);
    BOOL bPrinting = pDC->IsPrinting();
    CRect rect = client;
    // The bar strips are left out of the painted rect.
    if (IsVScrollShown())
        rect.right = area.right;
    if (IsHScrollShown())
        rect.bottom = area.bottom;
    CDC* pDraw = pDC;
    // Printing always draws directly, with no off-screen DC.
    BOOL bOwn = !bPrinting && CreateMemDC(pDC, pDraw, rect);
    pDraw->FillSolidRect(&rect, GetBkColor());
    std::unique_ptr<SECListPaintContext> context(NewPaintContext(pDraw));
    if ((m_dwListStyle & LVS_TYPEMASK) == LVS_REPORT && IsHeaderVisible())
        DrawHeader(context.get());
    int nSaved = pDraw->SaveDC();
    // The header is drawn outside the clip; rows are clipped to the item area.
    pDraw->IntersectClipRect(&area);
    DrawItems(context.get());
    pDraw->RestoreDC(nSaved);
    // The context refers to pDraw, so it is freed before an owned DC is deleted.
    context.reset();
    if (bOwn)
        delete pDraw;
    // The corner box between the two bars is painted on the real DC, after the off-screen DC is
    // gone.
    if (!bPrinting && IsVScrollShown() && IsHScrollShown())
        pDC->FillSolidRect(area.right, area.bottom, client.right - area.right, client.bottom - area.bottom,
                           ::GetSysColor(COLOR_BTNFACE));
}

void SECListBaseC::DrawHeader(SECListPaintContext* pContext)
{
    CDC* pDC = pContext->pDC;
    CRect client;
    GetListClientRect(&client);
    // The band spans at least the client width plus one pixel and moves with the horizontal
    // offset.
    int nRight = std::max(GetTotalWidth(), (int)client.Width() + 1);
    CRect band(-m_nHorzOffset, 0, nRight - m_nHorzOffset, m_nHeaderHeight);
    pDC->FillSolidRect(&band, ::GetSysColor(COLOR_BTNFACE));
    CFont* pOld = pDC->SelectObject(GetHeaderFont());
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextColor(::GetSysColor(COLOR_BTNTEXT));
    int x = -m_nHorzOffset;
    for (SECListColumn* p : m_columns)
    {
        CRect button(x, 0, x + p->cx, m_nHeaderHeight);
        pDC->DrawFrameControl(&button, DFC_BUTTON, DFCS_BUTTONPUSH);
        CRect text(button.left + 5, button.top, button.right - 5, button.bottom);
        UINT nFormat = DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_EXPANDTABS | AlignmentFormat(p->fmt);
        // A heading wider than its text rect is cut with an ellipsis.
        if (pDC->GetTextExtent(p->strHeading).cx > text.Width())
            nFormat |= DT_END_ELLIPSIS;
        pDC->DrawText(p->strHeading, &text, nFormat);
        x += p->cx;
    }
    // A blank button fills the rest of the header and reaches 2 pixels past the client's right
    // edge, or past the last column's right edge.
    int nEnd = x < client.right ? client.right + 2 : x + 2;
    CRect rest(x, 0, nEnd, m_nHeaderHeight);
    pDC->DrawFrameControl(&rest, DFC_BUTTON, DFCS_BUTTONPUSH);
    pDC->SelectObject(pOld);
}

// Points the context at the row, measuring the row when its height is unknown.
SECListItem* SECListBaseC::EnterRow(SECListPaintContext* pContext, int nRow)
{
    SECListItem* pItem = m_items[nRow];
    pContext->lvi.iItem = nRow;
    pContext->pItem = pItem;
    if (pItem->m_cy < 0)
        MeasureRowCells(pContext);
    return pItem;
}

void SECListBaseC::DrawItems(SECListPaintContext* pContext)
{
    CDC* pDC = pContext->pDC;
    CRect client, clip;
    GetListClientRect(&client);
    pDC->GetClipBox(&clip);
    if ((m_dwListStyle & LVS_TYPEMASK) == kPlainView)
        DrawPlainItems(pContext, client, clip);
    else
    {
        // Passing the context lets GetTotalWidth measure on the paint DC.
        int nTotal = GetTotalWidth(pContext);
        int y = ItemAreaTop();
        for (int nRow = m_nTopIndex; nRow < GetItemCount(); nRow++)
        {
            SECListItem* pItem = EnterRow(pContext, nRow);
            CRect row(-m_nHorzOffset, y, nTotal - m_nHorzOffset, y + pItem->m_cy);
            y = row.bottom + GetRowGap();
            pContext->rect = row;
            // The test rect is widened to the clip horizontally, so only vertical overlap with the
            // clip decides whether a row is drawn.
            CRect test(std::min(row.left, clip.left), row.top, std::max(row.right, clip.right), row.bottom);
            if (pDC->IsPrinting() || CRect().IntersectRect(&test, &clip))
                DrawReportRow(pContext);
            // Stops after the first row that reaches the client's bottom.
            if (row.bottom >= client.bottom)
                break;
        }
    }
    if (!pDC->IsPrinting() && IsVScrollShown())
    {
        // The bar paints itself afterwards, never inside the list's paint.
        SCROLLINFO si = {sizeof(SCROLLINFO)};
        GetScrollInfo(SB_VERT, &si, SIF_PAGE | SIF_POS);
        // The page is recomputed because rows measured during this paint may have changed it; the
        // bar is changed only when its values differ.
        UINT nPage = (UINT)GetPageRowCount();
        if (si.nPage != nPage || si.nPos != m_nTopIndex)
        {
            si.fMask = SIF_PAGE | SIF_POS;
            si.nPage = nPage;
            si.nPos = m_nTopIndex;
            SetScrollInfo(SB_VERT, &si, FALSE);
            GetScrollBarCtrl(SB_VERT)->Invalidate(FALSE);
        }
    }
}

// The plain view: the main cells of the rows from the top row on, each as
// wide as the first column, flow from left to right and wrap before a cell
// would cross the client's right edge; a line is as high as its highest cell.
void SECListBaseC::DrawPlainItems(SECListPaintContext* pContext, const CRect& client, const CRect& clip)
{
    CDC* pDC = pContext->pDC;
    int nMain = MainColumn();
    SECListColumn* pColumn = nMain >= 0 ? GetColumnRecord(nMain) : NULL;
    int cxCell = GetColumnWidth(0);
    int x = -m_nHorzOffset;
    int y = ItemAreaTop();
    int cyLine = 0;
    for (int nRow = m_nTopIndex; nRow < GetItemCount(); nRow++)
    {
        SECListItem* pItem = EnterRow(pContext, nRow);
        // A cell at the start of a line is always placed there, so a cell wider than the client
        // does not wrap forever.
        if (x > -m_nHorzOffset && x + cxCell > client.right)
        {
            x = -m_nHorzOffset;
            y += cyLine + GetRowGap();
            cyLine = 0;
        }
        // Drawing stops once a line starts at or below the client's bottom.
        if (y >= client.bottom)
            break;
        CRect cell(x, y, x + cxCell, y + pItem->m_cy);
        if (pDC->IsPrinting() || CRect().IntersectRect(&cell, &clip))
        {
            pContext->rect = cell;
            pContext->nColumn = std::max(0, nMain);
            pContext->pColumn = pColumn;
            pContext->lvi.iSubItem = 0;
            pContext->pSubItem = pItem->GetSubItem(0);
            PrepareItemContext(pContext);
            DrawCell(pContext);
        }
        x += cxCell;
        cyLine = std::max(cyLine, pItem->m_cy);
    }
}

void SECListBaseC::DrawReportRow(SECListPaintContext* pContext)
{
    CDC* pDC = pContext->pDC;
    int nRow = pContext->lvi.iItem;
    SECListItem* pItem = pContext->pItem;
    // Rows with callback data are measured again on every paint, since their text may differ.
    if (HasCallbacks(nRow))
        MeasureRowCells(pContext);
    CRect row = pContext->rect;
    CRect clip;
    pDC->GetClipBox(&clip);
    int nCount = std::max(1, GetColumnCount());
    for (int i = 0; i < nCount; i++)
    {
        SECListColumn* pColumn = GetColumnRecord(i);
        int nLeft = GetColumnLeft(i);
        CRect cell(nLeft, row.top, nLeft + (pColumn != NULL ? pColumn->cx : row.Width()), row.bottom);
        // With one column or none, the cell widens to the label's right edge so a long label is
        // not cut.
        if (GetColumnCount() <= 1)
            cell.right = std::max(cell.right, (LONG)(nLeft + pItem->m_rcText.right));
        if (!CRect().IntersectRect(&cell, &clip))
            continue;
        pContext->rect = cell;
        pContext->nColumn = i;
        pContext->pColumn = pColumn;
        pContext->lvi.iItem = nRow;
        pContext->lvi.iSubItem = pColumn != NULL ? pColumn->iSubItem : 0;
        pContext->pSubItem = pItem->GetSubItem(pContext->lvi.iSubItem);
        PrepareItemContext(pContext);
        DrawCell(pContext);
    }
    pContext->rect = row;
    // Focus, grid and row lines are drawn only in report view.
    if (pContext->nView != LVS_REPORT)
        return;
    if (HasListExStyle(LVXS_FULLROWSELECT) && GetColumnCount() > 1 && nRow == m_nFocusRow && m_bHasFocus)
    {
        CRect label;
        GetMainItemRect(nRow, &label, LVCR_LABEL);
        // With full-row select the focus rect runs from 3 pixels left of the label to the row's
        // right edge.
        CRect focus(label.left - 3, row.top, row.right, row.bottom);
        pDC->DrawFocusRect(&focus);
    }
    if (HasListExStyle(LVXS_GRIDLINES))
        DrawGridLines(pDC, nRow, row);
    if (HasListExStyle(LVXS_ROWLINES))
        DrawRowLine(pDC, nRow, row);
}

void SECListBaseC::DrawCell(SECListPaintContext* pContext)
{
    // The cell is filled with the list background first; null or callback text draws nothing more.
    pContext->pDC->FillSolidRect(&pContext->rect, pContext->clrBk);
    if (pContext->lvi.pszText == NULL || pContext->lvi.pszText == LPSTR_TEXTCALLBACK)
        return;
    if (pContext->lvi.iSubItem == 0)
        DrawItemImage(pContext);
    DrawItemLabel(pContext);
}

void SECListBaseC::DrawItemImage(SECListPaintContext* pContext)
{
    CImageList* pList = GetImageList(pContext->nView == LVS_REPORT ? LVSIL_SMALL : LVSIL_NORMAL);
    SECListItem* pItem = pContext->pItem;
    if (pList == NULL || pItem->m_rcIcon.IsRectEmpty() || pContext->lvi.iImage < 0)
        return;
    CPoint pt = pContext->rect.TopLeft() + pItem->m_rcIcon.TopLeft();
    // Outside report view the icon's x is centred from the label width: that width minus 16,
    // halved.
    if (pContext->nView != LVS_REPORT)
        pt.x = pContext->rect.left + (pItem->m_rcText.Width() - 16) / 2;
    ImageList_Draw(pList->m_hImageList, pContext->lvi.iImage, pContext->pDC->m_hDC, pt.x, pt.y, ILD_NORMAL);
}

void SECListBaseC::DrawItemLabel(SECListPaintContext* pContext)
{
    CDC* pDC = pContext->pDC;
    const CRect& cell = pContext->rect;
    SECListItem* pItem = pContext->pItem;
    BOOL bMain = pContext->lvi.iSubItem == 0;
    CFont* pOld = pDC->SelectObject(pContext->pFont);
    pDC->SetTextColor(pContext->clrText);
    pDC->SetBkColor(pContext->clrTextBk);
    pDC->SetBkMode(TRANSPARENT);
    const CRect& label = bMain ? pItem->m_rcText : (pContext->pSubItem != NULL ? pContext->pSubItem->m_rcText : CRect());
    const CRect& icon = pItem->m_rcIcon;
    CRect text;
    // Sub-items and icon-less main cells use the inset cell; report main cells start 4 pixels
    // right of the icon; other views use the stored label rect placed at the cell.
    if (!bMain || icon.IsRectEmpty())
        text = CRect(cell.left + kCellInset, cell.top, cell.right - kCellInset, cell.bottom);
    else if (pContext->nView == LVS_REPORT)
        text = CRect(cell.left + icon.right + 4, cell.top + 3, cell.left + icon.right + 4 + label.Width(), cell.bottom);
    else
        text = label + cell.TopLeft();
    CRect fill;
    // The highlight fill covers the whole cell under full-row select. Otherwise it covers the
    // label beside the icon, the label with 2 pixels of margin, or the main cell up to the label's
    // right edge; other sub-items get no fill.
    if (HasListExStyle(LVXS_FULLROWSELECT))
        fill = cell;
    else if (bMain && !icon.IsRectEmpty() && pContext->nView == LVS_REPORT)
        fill = CRect(cell.left + icon.right + 2, cell.top + icon.top, text.right + 2, cell.top + icon.bottom);
    else if (bMain && pContext->nView != LVS_REPORT)
        fill = CRect(text.left - 2, text.top, text.right + 2, text.bottom);
    else if (bMain)
        fill = CRect(cell.left, cell.top, std::min(cell.right, (LONG)(cell.left + label.right + 2)), cell.bottom);
    if (!fill.IsRectEmpty())
        pDC->FillSolidRect(&fill, pContext->clrTextBk);
    BOOL bEdited = pContext->lvi.iItem == m_nEditRow && pContext->lvi.iSubItem == GetColumnSubItem(m_nCurrentColumn);
    // The cell being edited draws no text.
    if (!bEdited)
    {
        UINT nFormat = DT_NOPREFIX | DT_EXPANDTABS | DT_WORDBREAK | DT_VCENTER;
        if (pContext->pColumn != NULL)
            nFormat |= AlignmentFormat(pContext->pColumn->fmt);
        LPCTSTR lpszText = pContext->lvi.pszText;
        int nLength = lstrlen(lpszText);
        if (HasListStyle(LVS_NOLABELWRAP))
        {
            nFormat |= DT_END_ELLIPSIS | DT_SINGLELINE;
            nLength = FirstLineLengthWithFeed(lpszText);
            // The first line's trailing feed is dropped before drawing.
            if (nLength > 0 && lpszText[nLength - 1] == TEXT('\n'))
                nLength--;
        }
        pDC->SetTextColor(pContext->clrText);
        pDC->DrawText(lpszText, nLength, &text, nFormat);
    }
    pDC->SelectObject(pOld);
}

void SECListBaseC::DrawGridLines(CDC* pDC, int nRow, const CRect& rect)
{
    CPen* pOld = pDC->SelectObject(GetGridPen());
    int nCount = GetColumnCount();
    // With the fit style, the last column's right line is skipped.
    if (HasListExStyle(LVXS_FITFIRSTCOLUMN))
        nCount--;
    for (int i = 0; i < nCount; i++)
    {
        // Each column gets a vertical line on its last pixel.
        int x = GetColumnRight(i) - 1;
        pDC->MoveTo(x, rect.top);
        pDC->LineTo(x, rect.bottom);
    }
    // The bottom line is drawn only under the last row; the row above closes each other row.
    if (nRow == GetItemCount() - 1)
    {
        pDC->MoveTo(rect.left, rect.bottom - 1);
        pDC->LineTo(rect.right, rect.bottom - 1);
    }
    pDC->SelectObject(pOld);
}

void SECListBaseC::DrawRowLine(CDC* pDC, int, const CRect& rect)
{
    CPen* pOld = pDC->SelectObject(GetRowLinePen());
    // Drawn on the bottom pixel of every row, across the row's full width.
    pDC->MoveTo(rect.left, rect.bottom - 1);
    pDC->LineTo(rect.right, rect.bottom - 1);
    pDC->SelectObject(pOld);
}
