// The tree control's main column: measuring the indentation, images and
// label of a node, and drawing it with its dotted lines and expand button.
#include <controls/treectrl.h>

#include <tchar.h>

#include <algorithm>

namespace
{
const int kNodeLabelGap = 6;          // from the icon (or indentation) to the label
const int kDefaultButtonHalf = 8;  // the button and line centre without an image
const int kMaxButton = 15;
const int kLabelPad = 3;          // highlight beyond the label
// A label holding this marker is split in wrap mode. The text before it and the text after it are
// laid out separately.
const TCHAR kSplitMarker[] = TEXT("\\{HI}");
// The marker's character count, used to step past it to the tail text.
const int kSplitMarkerLength = 5;

// The text up to its first line feed.
int FirstLineLength(LPCTSTR lpszText)
{
    LPCTSTR p = _tcschr(lpszText, TEXT('\n'));
    return p != NULL ? (int)(p - lpszText) : lstrlen(lpszText);
}

// Checks both the list and the index range, so an out-of-range image is measured as absent.
BOOL ImageExists(CImageList* pList, int nImage)
{
    return pList != NULL && nImage >= 0 && nImage < pList->GetImageCount();
}

// Out-of-range indexes draw image 0 instead. pList must not be NULL.
int ImageIndexOrFirst(CImageList* pList, int nImage)
{
    return nImage >= 0 && nImage < pList->GetImageCount() ? nImage : 0;
}
}  // namespace

// TVS_LINESATROOT takes effect only together with buttons or lines.
BOOL SECTreeBaseC::LinesAtRoot() const
{
    return (m_dwTreeStyle & TVS_LINESATROOT) && (m_dwTreeStyle & (TVS_HASBUTTONS | TVS_HASLINES));
}

// The selected image is used while TVIS_SELECTED is set.
int SECTreeBaseC::NodeImage(const _Node* pNode) const
{
    BOOL bSelected = (pNode->m_item.state & TVIS_SELECTED) != 0;
    return bSelected ? pNode->m_item.iSelectedImage : pNode->m_item.iImage;
}

BOOL SECTreeBaseC::NodeHasImage(const _Node* pNode) const
{
    return GetImageList(LVSIL_NORMAL) != NULL && NodeImage(pNode) != kNoImage;
}

void SECTreeBaseC::ResetNodeHeight(HTREEITEM hItem)
{
    // GetItemRow gives a negative row for items that have no row, and those are ignored.
    int nRow = GetItemRow(hItem);
    if (nRow >= 0)
        ResetItemHeight(nRow);
}

void SECTreeBaseC::RedrawTreeItems(HTREEITEM hItem, BOOL bLabelOnly, BOOL bErase, BOOL bToBottom, BOOL bUpdateNow)
{
    int nRow = GetItemRow(hItem);
    if (nRow >= 0)
        RedrawItems(nRow, bLabelOnly, bErase, bToBottom, bUpdateNow);
}

// ---------------------------------------------------------------- context

void SECTreeBaseC::PrepareItemContext(SECListPaintContext* pContext)
{
    // pContext must really be an SECTreePaintContext. The node is fetched by row before the base
    // class fills the rest.
    SECTreePaintContext* pTree = (SECTreePaintContext*)pContext;
    pTree->pNode = GetNodeAtRow(pContext->lvi.iItem);
    pContext->flags = SECListItemFlags();
    if (pTree->pNode != NULL)
    {
        pContext->flags.mask = LVFF_FLAGS;
        pContext->flags.valueMask = TVNF_GRAYED | TVNF_HIDDEN;
        GetNodeFlags((HTREEITEM)pTree->pNode, pContext->flags, TRUE);
        // Grayed and hidden flags are gathered before the base preparation runs, and a copy is
        // kept in nodeFlags.
        pTree->nodeFlags = pContext->flags;
    }
    SECListBaseC::PrepareItemContext(pContext);
    if (pTree->pNode != NULL)
    {
        // The tree item is copied after the base preparation. Its hItem is the node's own address,
        // which is how HTREEITEM maps to _Node here.
        pTree->tvi = pTree->pNode->m_item;
        pTree->tvi.hItem = (HTREEITEM)pTree->pNode;
    }
}

// Bold items get a font rebuilt on every call into m_boldFont, which replaces the previous one. If
// the font can't be read or created, the normal font stays.
void SECTreeBaseC::PrepareItemFont(SECListPaintContext* pContext)
{
    SECTreePaintContext* pTree = (SECTreePaintContext*)pContext;
    pContext->pFont = GetItemFont();
    if (pTree->pNode == NULL || !(pTree->pNode->m_item.state & TVIS_BOLD))
        return;
    LOGFONT lf;
    if (::GetObject(pContext->pFont->GetSafeHandle(), sizeof(lf), &lf) == 0)
        return;
    lf.lfWeight = FW_BOLD;
    m_boldFont.DeleteObject();
    if (m_boldFont.CreateFontIndirect(&lf))
        pContext->pFont = &m_boldFont;
}

// ---------------------------------------------------------------- measuring

void SECTreeBaseC::MeasureCell(SECListPaintContext* pContext, int& cy)
{
    SECTreePaintContext* pTree = (SECTreePaintContext*)pContext;
    _Node* pNode = pTree->pNode;
    // Only column 0 of a real node is laid out here. Sub-items use the list's own measuring.
    if (pContext->lvi.iSubItem != 0 || pNode == NULL)
    {
        SECListBaseC::MeasureCell(pContext, cy);
        return;
    }
    SECListItem* pItem = pContext->pItem;
    int nLevel = pNode->GetLevel();
    // The indent is level-1 steps, plus one more with root lines. With an indent of 19 and level
    // 3, x is 38, or 57 with root lines.
    int x = m_nIndent * (nLevel - 1) + (LinesAtRoot() ? m_nIndent : 0);
    CImageList* pState = GetImageList(LVSIL_STATE);
    // Bits 12 to 15 of the state hold the state image index, and 0 means none.
    int nStateImage = (pNode->m_item.state >> 12) & 0xF;
    int cx, cyImage;
    if (nStateImage != 0 && ImageExists(pState, nStateImage) &&
        ImageList_GetIconSize(pState->m_hImageList, &cx, &cyImage))
        pItem->m_rcStateIcon = CRect(x, 0, x + cx, cyImage);
    else
        pItem->m_rcStateIcon = CRect(x, 0, x, 0);
    x = pItem->m_rcStateIcon.right;
    CImageList* pNormal = GetImageList(LVSIL_NORMAL);
    if (ImageExists(pNormal, pNode->m_item.iImage) && ImageList_GetIconSize(pNormal->m_hImageList, &cx, &cyImage))
        pItem->m_rcIcon = CRect(x, 0, x + cx, cyImage);
    else
        pItem->m_rcIcon = CRect(x, 0, x, 0);
    // Both image rectangles sit before the label, with kNodeLabelGap after the normal icon.
    x = pItem->m_rcIcon.right + kNodeLabelGap;
    CRect area;
    GetItemAreaRect(&area);
    int nRight;
    // Sets the wrap limit. One column wraps at the area width minus 5 when wrapping is on, and
    // otherwise is effectively unbounded. Several columns wrap at the first column's width minus
    // 5. std::max keeps the label at least 1 pixel wide.
    if (GetColumnCount() < 2)
        nRight = IsLabelWrap() ? area.Width() - 5 : 10000;
    else
        nRight = (pContext->pColumn != NULL ? pContext->pColumn->cx : 0) - 5;
    CRect label(x, 0, std::max(x + 1, nRight), 0);
    CDC* pDC = pContext->pDC;
    CFont* pOld = pDC->SelectObject(pContext->pFont);
    LPCTSTR lpszText = pContext->lvi.pszText != NULL && pContext->lvi.pszText != LPSTR_TEXTCALLBACK
                           ? pContext->lvi.pszText
                           : TEXT("");
    MeasureTreeLabel(pDC, pNode, lpszText, label);
    pDC->SelectObject(pOld);
    // The row is as tall as its tallest part, rounded up to even, so a 15-pixel label gives 16.
    int h = std::max({(int)label.Height(), (int)pItem->m_rcIcon.Height(), (int)pItem->m_rcStateIcon.Height()});
    h += h & 1;
    // Centres each part vertically in the row. With h of 16, a 14-pixel label starting at 0 moves
    // down 1.
    label.OffsetRect(0, (h - label.Height()) / 2 - label.top);
    pItem->m_rcIcon.OffsetRect(0, (h - pItem->m_rcIcon.Height()) / 2);
    pItem->m_rcStateIcon.OffsetRect(0, (h - pItem->m_rcStateIcon.Height()) / 2);
    pItem->m_rcText = label;
    cy = h;
}

// Sets m_bSplit and the head and tail texts on the node, and DrawCell reads them back. A label
// must therefore be measured before it is drawn.
void SECTreeBaseC::MeasureTreeLabel(CDC* pDC, _Node* pNode, LPCTSTR lpszText, CRect& rect)
{
    if (IsLabelWrap())
    {
        LPCTSTR pMarker = _tcsstr(lpszText, kSplitMarker);
        if (pMarker == NULL)
        {
            pNode->m_bSplit = FALSE;
            pDC->DrawText(lpszText, -1, &rect, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
        }
        else
        {
            pNode->m_bSplit = TRUE;
            // The head keeps one extra character, the marker's first. It is dropped again when
            // measuring and drawing, so for "Ab" + marker + "cd" only "Ab" is measured and "cd" is
            // the tail.
            pNode->m_strHead = CString(lpszText, (int)(pMarker - lpszText) + 1);
            pNode->m_strTail = pMarker + kSplitMarkerLength;
            pNode->m_nHeadWidth = pDC->GetTextExtent(pNode->m_strHead, pNode->m_strHead.GetLength() - 1).cx;
            // The tail wraps starting right after the head's width. The result spans from the
            // head's left edge to the tail's right and bottom.
            CRect tail(rect.left + pNode->m_nHeadWidth, rect.top, rect.right, rect.bottom);
            pDC->DrawText(pNode->m_strTail, &tail, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
            rect = CRect(rect.left, tail.top, tail.right, tail.bottom);
        }
        rect.bottom += 2;
        return;
    }
    // Without wrapping, only the first line is measured for height. The width then grows to the
    // tabbed extent of the whole text, and 1 pixel is added above and below.
    int nLength = FirstLineLength(lpszText);
    pDC->DrawText(lpszText, nLength, &rect, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX | DT_EXPANDTABS);
    int nTabbed = pDC->GetTabbedTextExtent(lpszText, lstrlen(lpszText), 0, NULL).cx;
    rect.right = std::max((int)rect.right, (int)rect.left + nTabbed);
    rect.InflateRect(0, 1);
}

// ---------------------------------------------------------------- drawing

void SECTreeBaseC::DrawCell(SECListPaintContext* pContext)
{
    SECTreePaintContext* pTree = (SECTreePaintContext*)pContext;
    _Node* pNode = pTree->pNode;
    // Sub-items and rows without a node fall back to the list's drawing.
    if (pContext->lvi.iSubItem != 0 || pNode == NULL)
    {
        SECListBaseC::DrawCell(pContext);
        return;
    }
    CDC* pDC = pContext->pDC;
    const CRect& cell = pContext->rect;
    SECListItem* pItem = pContext->pItem;
    pDC->FillSolidRect(&cell, pContext->clrRowBk);
    CImageList* pState = GetImageList(LVSIL_STATE);
    int nStateImage = (pNode->m_item.state >> 12) & 0xF;
    // A state image is drawn only if measuring gave it a nonempty rectangle.
    if (pState != NULL && nStateImage != 0 && !pItem->m_rcStateIcon.IsRectEmpty())
    {
        CPoint pt = cell.TopLeft() + pItem->m_rcStateIcon.TopLeft();
        ImageList_SetBkColor(pState->m_hImageList, pContext->clrRowBk);
        ImageList_Draw(pState->m_hImageList, ImageIndexOrFirst(pState, nStateImage), pDC->m_hDC, pt.x, pt.y, ILD_NORMAL);
    }
    CImageList* pNormal = GetImageList(LVSIL_NORMAL);
    if (pNormal != NULL && NodeHasImage(pNode) && !pItem->m_rcIcon.IsRectEmpty())
    {
        CPoint pt = cell.TopLeft() + pItem->m_rcIcon.TopLeft();
        // Bits 8 to 11 of the state select the overlay image.
        UINT nOverlay = (pNode->m_item.state >> 8) & 0xF;
        ImageList_SetBkColor(pNormal->m_hImageList, pContext->clrRowBk);
        ImageList_Draw(pNormal->m_hImageList, ImageIndexOrFirst(pNormal, NodeImage(pNode)), pDC->m_hDC, pt.x, pt.y,
                       ILD_NORMAL | INDEXTOOVERLAYMASK(nOverlay));
    }
    CRect clip;
    pDC->GetClipBox(&clip);
    // Lines and buttons are skipped when the cell lies outside the clip box.
    if (CRect().IntersectRect(&cell, &clip))
    {
        if (m_dwTreeStyle & TVS_HASLINES)
            DrawTreeLines(pTree);
        if (m_dwTreeStyle & TVS_HASBUTTONS)
            DrawExpandButton(pTree);
    }
    CRect label = pItem->m_rcText + cell.TopLeft();
    BOOL bFullRow = HasListExStyle(LVXS_FULLROWSELECT);
    // The highlight pads the label by kLabelPad on each side. Full-row selection widens it to the
    // cell's right edge, and with several columns it stays 2 pixels inside the cell.
    CRect highlight(label.left - kLabelPad, cell.top, label.right + kLabelPad, cell.bottom);
    if (bFullRow && GetColumnCount() >= 1)
        highlight.right = cell.right;
    else if (GetColumnCount() > 1)
        highlight.right = std::min((int)highlight.right, (int)cell.right - 2);
    // While column 0 of this row is being edited, the label and focus rectangle are left out,
    // except in full-row mode, which still paints the highlight.
    BOOL bEdited = pContext->lvi.iItem == m_nEditRow && m_nCurrentColumn == 0;
    if (!(bEdited && !bFullRow))
    {
        pDC->FillSolidRect(&highlight, pContext->clrTextBk);
        CFont* pOld = pDC->SelectObject(pContext->pFont);
        pDC->SetTextColor(pContext->clrText);
        pDC->SetBkMode(TRANSPARENT);
        LPCTSTR lpszText = pContext->lvi.pszText != NULL && pContext->lvi.pszText != LPSTR_TEXTCALLBACK
                               ? pContext->lvi.pszText
                               : TEXT("");
        CRect text = label + CPoint(0, 1);
        if (GetColumnCount() > 1)
            text.right = std::min(text.right, highlight.right);
        if (!IsLabelWrap())
            pDC->DrawText(lpszText, FirstLineLength(lpszText), &text,
                          DT_END_ELLIPSIS | DT_NOPREFIX | DT_EXPANDTABS | DT_SINGLELINE | DT_VCENTER);
        else if (pNode->m_bSplit)
        {
            // The head is drawn without its extra character, and the tail starts at the measured
            // head width, matching MeasureTreeLabel.
            pDC->DrawText(pNode->m_strHead, pNode->m_strHead.GetLength() - 1, &text,
                          DT_NOPREFIX | DT_EXPANDTABS | DT_SINGLELINE);
            CRect tail(text.left + pNode->m_nHeadWidth, text.top, text.right, text.bottom);
            pDC->DrawText(pNode->m_strTail, &tail, DT_NOPREFIX | DT_EXPANDTABS | DT_WORDBREAK);
        }
        else
            pDC->DrawText(lpszText, -1, &text, DT_NOPREFIX | DT_EXPANDTABS | DT_WORDBREAK | DT_VCENTER);
        pDC->SelectObject(pOld);
    }
    if (!(bFullRow && GetColumnCount() > 1) && pContext->lvi.iItem == m_nFocusRow && m_bHasFocus &&
        !bEdited)
        pDC->DrawFocusRect(&highlight);
}

// A printer gets a solid line. On screen, dots fall on alternate pixels. The start moves back one
// pixel when x plus the scroll offset is odd, so dots keep fixed positions while scrolling. With
// an offset of 3 and a start of 10, drawing begins at 9.
void SECTreeBaseC::DrawDottedHLine(CDC* pDC, BOOL, int x1, int x2, int y)
{
    int nFrom = std::min(x1, x2);
    int nTo = std::max(x1, x2);
    if (pDC->IsPrinting())
    {
        pDC->MoveTo(nFrom, y);
        pDC->LineTo(nTo, y);
        return;
    }
    COLORREF clrDot = ::GetSysColor(COLOR_BTNSHADOW);
    COLORREF clrGap = GetBkColor();
    int x = nFrom - ((m_nHorzOffset + nFrom) & 1);
    for (; x < nTo; x += 2)
    {
        pDC->SetPixel(x, y, clrDot);
        pDC->SetPixel(x + 1, y, clrGap);
    }
}

// Vertical form of DrawDottedHLine, with its parity set by the vertical scroll offset.
void SECTreeBaseC::DrawDottedVLine(CDC* pDC, BOOL, int x, int y1, int y2)
{
    int nFrom = std::min(y1, y2);
    int nTo = std::max(y1, y2);
    if (pDC->IsPrinting())
    {
        pDC->MoveTo(x, nFrom);
        pDC->LineTo(x, nTo);
        return;
    }
    COLORREF clrDot = ::GetSysColor(COLOR_BTNSHADOW);
    COLORREF clrGap = GetBkColor();
    int y = nFrom - ((m_nVertOffset + nFrom) & 1);
    for (; y < nTo; y += 2)
    {
        pDC->SetPixel(x, y, clrDot);
        pDC->SetPixel(x, y + 1, clrGap);
    }
}

void SECTreeBaseC::DrawTreeLines(SECTreePaintContext* pContext)
{
    _Node* pNode = pContext->pNode;
    SECListItem* pItem = pContext->pItem;
    CDC* pDC = pContext->pDC;
    const CRect& row = pContext->rect;
    BOOL bSelected = (pContext->lvi.state & LVIS_SELECTED) != 0;
    int nLevel = pNode->GetLevel();
    BOOL bImage = NodeHasImage(pNode) && !pItem->m_rcIcon.IsRectEmpty();
    BOOL bStateImage = !pItem->m_rcStateIcon.IsRectEmpty();
    // x is this node's line column, two levels in from its indent and centred on the icon or at
    // kDefaultButtonHalf. At level 2 with no icon and no root lines, x is row.left plus 8. y is
    // the centre of the icon or the label.
    int x = row.left + m_nIndent * (nLevel - 2) + (bImage ? pItem->m_rcIcon.Width() / 2 : kDefaultButtonHalf);
    const CRect& centreOf = bImage ? pItem->m_rcIcon : pItem->m_rcText;
    int y = row.top + centreOf.CenterPoint().y;
    // The horizontal stub stops one pixel before the first image or the label.
    int nEnd = row.left + (bStateImage ? pItem->m_rcStateIcon.left : (bImage ? pItem->m_rcIcon.left : pItem->m_rcText.left)) - 1;
    // x and y are moved onto the same dot parity the dotted lines use, so the lines meet on dots.
    if ((y - m_nVertOffset) & 1)
        y++;
    if ((m_nHorzOffset + x) & 1)
        x++;
    BOOL bRoot = LinesAtRoot();
    if (bRoot)
        x += m_nIndent;
    // Top-level nodes get no stub unless lines at root are on.
    if (bRoot || nLevel >= 2)
        DrawDottedHLine(pDC, bSelected, x, nEnd, y);
    // Every row but the first joins the line coming from above.
    if (pContext->lvi.iItem != 0)
        DrawDottedVLine(pDC, bSelected, x, row.top, y);
    // An expanded node with real or declared children starts its children's line one indent right,
    // below its icon.
    if (pNode->IsExpanded() && (pNode->GetFirstChild() != NULL || pNode->m_item.cChildren > 0))
    {
        const CRect& below = bImage ? pItem->m_rcIcon : (bStateImage ? pItem->m_rcStateIcon : pItem->m_rcText);
        DrawDottedVLine(pDC, bSelected, x + m_nIndent, y + below.Height() / 2, row.bottom);
    }
    // Walks up from this node, one indent left per step. Wherever a node has a later sibling, a
    // line runs down through the whole row, except for this node's own line, which starts at y.
    // The walk stops at m_pRoot.
    int nSteps = nLevel - 1 + (bRoot ? 1 : 0);
    SECTreeNode* p = pNode;
    int xLine = x;
    for (int i = 0; i <= nSteps && p != NULL && p != m_pRoot; i++)
    {
        if (p->GetNextSibling() != NULL)
            DrawDottedVLine(pDC, bSelected, xLine, p == pNode ? y : row.top, row.bottom);
        p = p->GetParent();
        xLine -= m_nIndent;
    }
}

BOOL SECTreeBaseC::GetButtonRect(_Node* pNode, const CRect& row, CRect& rect)
{
    int nRow = GetItemRow((HTREEITEM)pNode);
    // Returns FALSE for a node whose row has no item record.
    SECListItem* pItem = GetItemRecord(nRow);
    if (pItem == NULL)
        return FALSE;
    int nLevel = pNode->GetLevel();
    int s, x, y;
    BOOL bImage = NodeHasImage(pNode) && !pItem->m_rcIcon.IsRectEmpty();
    BOOL bState = GetImageList(LVSIL_STATE) != NULL && (pNode->m_item.state & TVIS_STATEIMAGEMASK) != 0 &&
                  !pItem->m_rcStateIcon.IsRectEmpty();
    if (bImage || bState)
    {
        // The button scales with the icon height and is capped at kMaxButton. A 16-pixel icon
        // gives 9, and text-only rows give 8.
        s = std::min(kMaxButton, (int)(pItem->m_rcIcon.Height() * 0.6060606060606061));
        const CRect& centre = bImage ? pItem->m_rcIcon : pItem->m_rcStateIcon;
        // Uses the same centring and parity steps as DrawTreeLines, so the button sits on the
        // node's line.
        x = row.left + m_nIndent * (nLevel - 2) + centre.Width() / 2;
        y = row.top + centre.CenterPoint().y;
    }
    else
    {
        s = 8;
        x = row.left + m_nIndent * (nLevel - 2) + kDefaultButtonHalf;
        y = row.top + pItem->m_rcText.CenterPoint().y;
    }
    if ((y - m_nVertOffset) & 1)
        y++;
    if ((m_nHorzOffset + x) & 1)
        x++;
    if (LinesAtRoot())
        x += m_nIndent;
    rect.left = x - s / 2;
    rect.top = y - s / 2;
    rect.right = rect.left + s;
    rect.bottom = rect.top + s;
    // An even size gets one extra pixel, so the box has a centre pixel. A size of 8 spans from x-4
    // to x+5.
    if ((s & 1) == 0)
    {
        rect.right++;
        rect.bottom++;
    }
    return TRUE;
}

void SECTreeBaseC::DrawExpandButton(SECTreePaintContext* pContext)
{
    _Node* pNode = pContext->pNode;
    // Buttons appear only for nodes with real children or a positive declared child count.
    if (pNode->GetFirstChild() == NULL && pNode->m_item.cChildren <= 0)
        return;
    CRect rect;
    if (!GetButtonRect(pNode, pContext->rect, rect))
        return;
    CDC* pDC = pContext->pDC;
    CPen frame(PS_SOLID, 1, ::GetSysColor(COLOR_BTNSHADOW));
    // Enabled controls fill the box white, and disabled ones fill it with the background colour.
    CBrush fill(IsWindowEnabled() ? RGB(255, 255, 255) : GetBkColor());
    CPen* pOldPen = pDC->SelectObject(&frame);
    CBrush* pOldBrush = pDC->SelectObject(&fill);
    pDC->Rectangle(&rect);
    CPen sign(PS_SOLID, 1, ::GetSysColor(COLOR_WINDOWTEXT));
    pDC->SelectObject(&sign);
    // A width of 9 gives arms of 3, and the minus covers cx-2 to cx+2. The plus adds the vertical
    // bar only while the node is collapsed.
    int nArm = rect.Width() / 3;
    CPoint centre = rect.CenterPoint();
    int cx = centre.x - ((m_nHorzOffset + centre.x) & 1);
    pDC->MoveTo(cx - nArm + 1, centre.y);
    pDC->LineTo(cx + nArm, centre.y);
    if (!pNode->IsExpanded())
    {
        pDC->MoveTo(cx, centre.y - nArm + 1);
        pDC->LineTo(cx, centre.y + nArm);
    }
    pDC->SelectObject(pOldPen);
    pDC->SelectObject(pOldBrush);
}

// ---------------------------------------------------------------- drag images

CBitmap* SECTreeBaseC::CreateTextBitmap(CDC* pDC, LPCTSTR lpszText)
{
    // The bitmap is at least 1 by 1 even for empty text. It uses the font currently selected in
    // pDC.
    CSize size = pDC->GetTextExtent(lpszText, lstrlen(lpszText));
    size.cx = std::max(1, (int)size.cx);
    size.cy = std::max(1, (int)size.cy);
    CBitmap* pBitmap = new CBitmap;
    CDC mem;
    // On failure the bitmap is freed and NULL returned. On success the caller owns it.
    if (!pBitmap->CreateCompatibleBitmap(pDC, size.cx, size.cy) || !mem.CreateCompatibleDC(pDC))
    {
        delete pBitmap;
        return NULL;
    }
    CBitmap* pOldBitmap = mem.SelectObject(pBitmap);
    CFont* pOldFont = mem.SelectObject(pDC->GetCurrentFont());
    CRect rect(CPoint(0, 0), size);
    mem.FillSolidRect(&rect, GetBkColor());
    mem.SetTextColor(GetTextColor());
    mem.SetBkMode(TRANSPARENT);
    mem.DrawText(lpszText, -1, &rect, DT_CENTER | DT_EXPANDTABS);
    mem.SelectObject(pOldFont);
    mem.SelectObject(pOldBitmap);
    return pBitmap;
}

CImageList* SECTreeBaseC::CreateDragImage(CDC* pDC, LPCTSTR lpszText)
{
    // The caller owns the returned list. The temporary bitmap is deleted once the image list has
    // taken its copy.
    CBitmap* pBitmap = CreateTextBitmap(pDC, lpszText);
    if (pBitmap == NULL)
        return NULL;
    BITMAP info;
    pBitmap->GetObject(sizeof(info), &info);
    CImageList* pList = new CImageList;
    pList->Create(info.bmWidth, info.bmHeight, ILC_MASK | ILC_COLOR24, 1, 1);
    pList->Add(pBitmap, (CBitmap*)NULL);
    delete pBitmap;
    return pList;
}

CImageList* SECTreeBaseC::ImageListFromIcon(CImageList* pList, int nIndex)
{
    int cx, cy;
    // Returns NULL for a missing list, a bad index or an unreadable icon size. Otherwise the
    // caller owns the new single-image list.
    if (pList == NULL || nIndex < 0 || nIndex >= pList->GetImageCount() ||
        !ImageList_GetIconSize(pList->m_hImageList, &cx, &cy))
        return NULL;
    CImageList* pOne = new CImageList;
    pOne->Create(cx, cy, ILC_MASK | ILC_COLOR24, 1, 1);
    // The extracted icon is destroyed once the list has taken its copy.
    HICON hIcon = pList->ExtractIcon(nIndex);
    pOne->Add(hIcon);
    ::DestroyIcon(hIcon);
    return pOne;
}

CImageList* SECTreeBaseC::MergeImageLists(CImageList* pFirst, CImageList* pSecond)
{
    int cx, cy;
    // Merges image 0 of each list, placing the second one the first image's width plus 6 pixels to
    // the right. The caller owns the result.
    if (pFirst == NULL || pSecond == NULL || !ImageList_GetIconSize(pFirst->m_hImageList, &cx, &cy))
        return NULL;
    HIMAGELIST hMerged = ImageList_Merge(pFirst->m_hImageList, 0, pSecond->m_hImageList, 0, cx + 6, 0);
    if (hMerged == NULL)
        return NULL;
    CImageList* pList = new CImageList;
    pList->Attach(hMerged);
    return pList;
}
