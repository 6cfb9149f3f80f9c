/*
 * Arranges CGoItems in the grid cells of a scrolling view, taking them from an attached
 * CGoItemList or else from the document's top-level objects. Layout work is bracketed by
 * BeginLayout and EndLayout. A depth counter holds off scroll-bar fitting and update hints inside
 * the bracket, while m_sizeTracked gathers the right and downward reach of placed items. The
 * outermost EndLayout grows the document extent, fits the scroll bars and repaints. ArrangeItems
 * first places every item in trial cells with the bars hidden and commits them if all fit;
 * otherwise it shows one bar and places the items again for real through SearchCell.
 */
#include <diagram/diagram.h>

#include <algorithm>
#include <climits>
#include <vector>

IMPLEMENT_DYNCREATE(CGoIconView, CGoGridView)
IMPLEMENT_DYNCREATE(CGoTreeView, CGoView)

namespace
{
// No search walks further than this many rows or columns.
const int kMaxCells = 10000;

// Closed rectangles (y up) that meet, touching edges included.
BOOL Meet(const CRect& a, const CRect& b)
{
    return a.left <= b.right && b.left <= a.right && a.bottom <= b.top && b.bottom <= a.top;
}
}  // namespace

// By CGoItem::Layout's parameter order these give a 100 by 100 icon box, wrap width 0 with font
// height 45, and a label offset of 10 units downward.
CGoIconView::CGoIconView() : m_sizeItem(100, 100), m_ptLabelOffset(0, 45), m_ptImageOffset(0, -10)
{
}

// Depth 1 also makes OnUpdate drop hints during teardown; shown items lose their laid-out parts
// and the list forgets this view.
CGoIconView::~CGoIconView()
{
    m_nLayoutDepth = 1;  // no more scroll updates
    if (GetDocument() != NULL)
        for (POSITION pos = GetFirstItemPos(); pos != NULL;)
            if (CGoItem* pItem = GetNextItem(pos))
                pItem->DetachFromView();
    if (m_pItemList != NULL)
        m_pItemList->SetListView(NULL);
}

// ---------------------------------------------------------------------------
// The shown items

BOOL CGoIconView::IsShown(const CGoObject* pObject) const
{
    // Shown means owned by this view's list, or, with no list, a top-level document object outside
    // any list; objects that are not CGoItems never are.
    const CGoItem* pItem = DYNAMIC_DOWNCAST(CGoItem, const_cast<CGoObject*>(pObject));
    if (pItem == NULL)
        return FALSE;
    return m_pItemList != NULL ? pItem->GetOwnerList() == m_pItemList
                               : pItem->GetOwnerList() == NULL && pItem->GetParent() == NULL;
}

POSITION CGoIconView::GetFirstItemPos() const
{
    if (m_pItemList != NULL)
        return m_pItemList->GetFirstItemPos();
    return GetGoDocument() != NULL ? GetGoDocument()->GetFirstObjectPos() : NULL;
}

// Skips objects that are not CGoItems; NULL means the end was reached, which callers use to stop.
CGoItem* CGoIconView::GetNextItem(POSITION& rPos) const
{
    while (rPos != NULL)
    {
        CGoObject* pObject = m_pItemList != NULL ? m_pItemList->GetNextItem(rPos)
                                                 : GetGoDocument()->GetNextTopObject(rPos);
        if (CGoItem* pItem = DYNAMIC_DOWNCAST(CGoItem, pObject))
            return pItem;
    }
    return NULL;
}

// Add, insert and remove go to the attached list, or else to the document's top-level objects.
void CGoIconView::AddItem(CGoItem* pItem)
{
    if (m_pItemList != NULL)
        m_pItemList->AddItemTail(pItem);
    else
        GetGoDocument()->AddObjectTail(pItem, TRUE);
}

void CGoIconView::InsertItemAt(POSITION pos, CGoItem* pItem)
{
    if (m_pItemList != NULL)
        m_pItemList->InsertItemBefore(pos, pItem);
    else
        GetGoDocument()->InsertObjectBefore(pos, pItem);
}

void CGoIconView::RemoveItem(CGoItem* pItem)
{
    if (m_pItemList != NULL)
        m_pItemList->RemoveItem(pItem);
    else
        GetGoDocument()->RemoveObject(pItem);
}

// Row orientation orders by row, column, x offset, then y offset from top to bottom; column
// orientation by column, row, then y before x. Example, orientation 0: (row 1, column 5) precedes
// (row 2, column 0). Equal keys give FALSE.
BOOL CGoIconView::IsBefore(const CGoItem* a, const CGoItem* b) const
{
    CPoint pa = a->GetCellOffset(), pb = b->GetCellOffset();
    // Each key ascending; the y offsets descending (y grows upward).
    const int ka[] = { a->GetRow(), a->GetColumn(), pa.x, -pa.y };
    const int kb[] = { b->GetRow(), b->GetColumn(), pb.x, -pb.y };
    const int order[2][4] = { { 0, 1, 2, 3 }, { 1, 0, 3, 2 } };
    for (int i : order[m_nOrientation != 0])
        if (ka[i] != kb[i])
            return ka[i] < kb[i];
    return FALSE;
}

// Inserts before the first item that pItem precedes, skipping pItem itself and non-items, and
// appends when none follows it, so a sorted sequence stays sorted.
void CGoIconView::InsertItemSorted(CGoItem* pItem)
{
    for (POSITION pos = GetFirstItemPos(); pos != NULL;)
    {
        POSITION here = pos;
        CGoObject* pObject = m_pItemList != NULL ? m_pItemList->GetNextItem(pos) : GetGoDocument()->GetNextTopObject(pos);
        CGoItem* pOther = DYNAMIC_DOWNCAST(CGoItem, pObject);
        if (pOther != NULL && pOther != pItem && IsBefore(pItem, pOther))
        {
            InsertItemAt(here, pItem);
            return;
        }
    }
    AddItem(pItem);
}

// Clearing FWS_ADDTOTITLE keeps the frame from adding the document title to the label text. The
// previous list is not released here; ChangeItemList does that. Layout runs only for a visible
// window.
void CGoIconView::SetItemList(CGoItemList* pList)
{
    m_pItemList = pList;
    if (pList != NULL)
    {
        pList->SetListView(this);
        if (CFrameWnd* pFrame = GetParentFrame())
        {
            pFrame->ModifyStyle(FWS_ADDTOTITLE, 0);
            CGoText* pLabel = pList->GetLabel();
            pFrame->SetWindowText(pLabel != NULL ? (LPCTSTR)pLabel->GetText() : TEXT(""));
        }
    }
    if (GetSafeHwnd() != NULL && IsWindowVisible())
        LayoutItems();
}

// Old items lose their parts before the switch; the old list forgets this view unless it is the
// same list.
void CGoIconView::ChangeItemList(CGoItemList* pList)
{
    for (POSITION pos = GetFirstItemPos(); pos != NULL;)
        if (CGoItem* pItem = GetNextItem(pos))
            pItem->DetachFromView();
    if (m_pItemList != NULL && m_pItemList != pList)
        m_pItemList->SetListView(NULL);
    SetItemList(pList);
}

// ---------------------------------------------------------------------------
// Layout

void CGoIconView::SetItemLayout(CSize sizeIcon, int nIconSpot, CPoint ptLabelFont, int nLabelSpot, CPoint ptLabelOffset)
{
    // Only stores the values, which take effect at the next LayoutItem; ptLabelFont's x and y
    // reach Layout as wrap width and font height, and ptLabelOffset as the label's offset from the
    // icon.
    m_sizeItem = sizeIcon;
    m_nFirstCount = nIconSpot;
    m_ptLabelOffset = ptLabelFont;
    m_nSecondCount = nLabelSpot;
    m_ptImageOffset = ptLabelOffset;
}

void CGoIconView::LayoutItem(CGoItem* pItem)
{
    pItem->Layout(m_bFirstItem, m_sizeItem.cx, m_sizeItem.cy, m_nFirstCount, m_bSecondItem, m_ptLabelOffset.x,
                  m_ptLabelOffset.y, m_nSecondCount, m_ptImageOffset.x, m_ptImageOffset.y);
}

void CGoIconView::BeginLayout()
{
    // The tracker counts from the outermost bracket on.
    if (m_nLayoutDepth++ == 0)
        m_sizeTracked = CSize(0, 0);
}

// Only the outermost bracket finishes: it grows the extent when anything was tracked, fits the
// scroll bars (depth is now 0, so mode 4 runs) and repaints.
void CGoIconView::EndLayout()
{
    if (--m_nLayoutDepth > 0)
        return;
    CGoDocument* pDocument = GetGoDocument();
    if (pDocument != NULL && (m_sizeTracked.cx > 0 || m_sizeTracked.cy > 0))
        pDocument->GrowExtent(m_sizeTracked.cx, m_sizeTracked.cy);
    UpdateScrollBars(4);
    if (GetSafeHwnd() != NULL)
        Invalidate(TRUE);
}

// Unless arrangement is manual, the item goes to its stored cell or, with a negative row, to the
// first free one; the bracket defers extent and scroll updates to its end.
void CGoIconView::AttachItem(CGoItem* pItem)
{
    BeginLayout();
    LayoutItem(pItem);
    if (m_nArrangeMode != kGoArrangeManual)
    {
        if (pItem->GetRow() >= 0)
            PlaceItem(pItem);
        else
            FindFreeCell(pItem);
    }
    EndLayout();
}

// Keeps the right edge and downward depth reached; a rect with right 450 and bottom -320 grows the
// tracker to at least (450, 320).
void CGoIconView::Track(const CRect& rect)
{
    m_sizeTracked.cx = std::max(m_sizeTracked.cx, rect.right);
    m_sizeTracked.cy = std::max(m_sizeTracked.cy, -rect.bottom);
}

// The snap spot goes to the cell's grid point plus the stored offset. Outside a bracket growth is
// applied at once, since no EndLayout follows.
void CGoIconView::PlaceItem(CGoItem* pItem)
{
    CPoint grid = GetGridPoint(pItem->GetRow(), pItem->GetColumn());
    CPoint offset = pItem->GetCellOffset();
    pItem->SetPlaced(TRUE);  // first: the move's redraw request must not attach it again
    pItem->SetSpotLocation(GetSnapSpot(), grid.x + offset.x, grid.y + offset.y);
    CSize before = m_sizeTracked;
    Track(pItem->GetBoundingRect());
    if (m_sizeTracked != before && m_nLayoutDepth == 0)
    {
        UpdateScrollBars(4);
        GetGoDocument()->GrowExtent(m_sizeTracked.cx, m_sizeTracked.cy);
    }
}

// Items with a stored cell are placed and the rest marked unplaced; if the last item is left
// unplaced, ArrangeItems assigns cells to everything.
void CGoIconView::LayoutItems()
{
    BeginLayout();
    CGoItem* pLast = NULL;
    for (POSITION pos = GetFirstItemPos(); pos != NULL;)
    {
        CGoItem* pItem = GetNextItem(pos);
        if (pItem == NULL)
            break;
        LayoutItem(pItem);
        if (pItem->GetRow() >= 0)
            PlaceItem(pItem);
        else
            pItem->SetPlaced(FALSE);
        pLast = pItem;
    }
    if (pLast != NULL && !pLast->IsPlaced())
        ArrangeItems();
    EndLayout();
}

// Manual mode moves nothing; the pending flag makes the next ArrangeItems redo each item's layout
// first.
void CGoIconView::RelayoutItems()
{
    if (GetSafeHwnd() == NULL)
        return;
    if (m_nArrangeMode == kGoArrangeManual)
    {
        m_bLayoutPending = TRUE;
        return;
    }
    BeginLayout();
    for (POSITION pos = GetFirstItemPos(); pos != NULL;)
        if (CGoItem* pItem = GetNextItem(pos))
            AttachItem(pItem);
    EndLayout();
}

void CGoIconView::AutoArrange()
{
    if (m_nArrangeMode == kGoArrangeAuto)
        ArrangeItems();
}

// ---------------------------------------------------------------------------
// Cells

CRect CGoIconView::CellRect(const CGoItem* pItem, int nSpot, int nRow, int nColumn) const
{
    // Example: spot (50,-50) in rect (0,0)-(100,-100) with grid point (300,-100) shifts it by
    // (250,-50) to (250,-50)-(350,-150).
    CRect rect = pItem->GetBoundingRect();
    CPoint spot = pItem->GetSpotLocation(nSpot), grid = GetGridPoint(nRow, nColumn);
    rect.OffsetRect(grid.x - spot.x, grid.y - spot.y);
    return rect;
}

CGoIconView::Range CGoIconView::CandidateRanges(const CGoItem* pItem, int nSpot) const
{
    // w and h are positive; the visible area runs from x 0 to w and from y 0 down to -h.
    const int w = m_rectVisible.right, h = -m_rectVisible.bottom;
    Range range = { 0, 0, 0, 0 };
    int nLeast = INT_MAX;
    // The first column has the least overhang past either side among columns up to the first with
    // a non-negative left edge; ties keep the earlier one.
    for (int c = 0; c < kMaxCells; c++)
    {
        CRect rect = CellRect(pItem, nSpot, 0, c);
        int nOverhang = std::max(0L, -rect.left) + std::max(0L, rect.right - w);
        if (nOverhang < nLeast)
        {
            nLeast = nOverhang;
            range.nFirstColumn = range.nLastColumn = c;
        }
        if (rect.left >= 0)
            break;
    }
    while (range.nLastColumn + 1 < kMaxCells && CellRect(pItem, nSpot, 0, range.nLastColumn + 1).right < w)
        range.nLastColumn++;
    // Columns 0 and 1 are both tested because odd columns are staggered; the first row is the
    // first whose cells both start at or below the top edge, or one that reaches the bottom edge.
    for (int r = 0; r < kMaxCells; r++)
    {
        CRect a = CellRect(pItem, nSpot, r, 0), b = CellRect(pItem, nSpot, r, 1);
        range.nFirstRow = range.nLastRow = r;
        if (a.top < 1 || b.top < 1 || a.bottom <= -h || b.bottom <= -h)
            break;
    }
    // The last row grows while either parity's cell in the next row ends above the bottom edge.
    while (range.nLastRow + 1 < kMaxCells)
    {
        CRect a = CellRect(pItem, nSpot, range.nLastRow + 1, 0), b = CellRect(pItem, nSpot, range.nLastRow + 1, 1);
        if (a.bottom <= -h && b.bottom <= -h)
            break;
        range.nLastRow++;
    }
    return range;
}

// Row orientation rejects only cells above the top edge that end within the visible height. Column
// orientation accepts a cell above the top only if it ends below the visible bottom, and other
// cells if they end within the height or start less than one grid height below the top.
BOOL CGoIconView::Fits(const CRect& rect) const
{
    const int h = -m_rectVisible.bottom;
    if (m_nOrientation == 0)
        return rect.top <= 0 || rect.bottom < -h;
    if (rect.top > 0)
        return rect.bottom < -h;
    return rect.bottom >= -h || rect.top + GetGridHeight() >= 1;
}

// Only the placed run before the first unplaced item is checked; trial mode uses the others' trial
// cells, otherwise their current bounds.
BOOL CGoIconView::Overlaps(const CGoItem* pItem, const CRect& rect, BOOL bTrial) const
{
    const int nSpot = GetSnapSpot();
    for (POSITION pos = GetFirstItemPos(); pos != NULL;)
    {
        const CGoItem* pOther = GetNextItem(pos);
        if (pOther == NULL || !pOther->IsPlaced())
            break;
        if (pOther == pItem)
            continue;
        CRect other = bTrial ? CellRect(pOther, nSpot, pOther->GetTrialRow(), pOther->GetTrialColumn())
                             : pOther->GetBoundingRect();
        if (!Meet(rect, other))
            continue;
        // Meeting boxes are an overlap unless icon and label are both shown; then only meeting
        // parts count, so boxes may meet while images and labels stay apart.
        if (!m_bFirstItem || !m_bSecondItem)
            return TRUE;
        // Image and label parts, each moved with its item to the cell.
        CPoint shift = rect.TopLeft() - pItem->GetBoundingRect().TopLeft();
        CPoint otherShift = other.TopLeft() - pOther->GetBoundingRect().TopLeft();
        const CGoObject* parts[] = { pItem->GetIcon(), pItem->GetLabel() };
        const CGoObject* otherParts[] = { pOther->GetIcon(), pOther->GetLabel() };
        for (const CGoObject* pPart : parts)
            for (const CGoObject* pOtherPart : otherParts)
            {
                if (pPart == NULL || pOtherPart == NULL)
                    continue;
                CRect a = pPart->GetBoundingRect(), b = pOtherPart->GetBoundingRect();
                a.OffsetRect(shift);
                b.OffsetRect(otherShift);
                if (Meet(a, b))
                    return TRUE;
            }
    }
    return FALSE;
}

// Outer steps are rows in row orientation and columns otherwise, at most kMaxCells from the
// cursor; inner steps span the candidate range, and the first outer step starts at the cursor.
// Example, row orientation, columns 0..3, cursor (2,3): tries (2,3), then (3,0) to (3,3). The
// first free cell that fits becomes the new cursor, so successive calls pack items in order; FALSE
// leaves the item unchanged.
BOOL CGoIconView::SearchCell(CGoItem* pItem, int& nRowCursor, int& nColumnCursor, BOOL bTrial)
{
    const int nSpot = GetSnapSpot();
    Range range = CandidateRanges(pItem, nSpot);
    const int nRow0 = std::max(nRowCursor, range.nFirstRow), nColumn0 = std::max(nColumnCursor, range.nFirstColumn);
    // Outer steps run without end (bounded), inner ones within the range.
    const BOOL bRows = m_nOrientation == 0;
    const int nOuter0 = bRows ? nRow0 : nColumn0;
    for (int outer = nOuter0; outer < nOuter0 + kMaxCells; outer++)
    {
        int nInnerFirst = bRows ? range.nFirstColumn : range.nFirstRow;
        int nInnerLast = bRows ? range.nLastColumn : range.nLastRow;
        if (outer == nOuter0)
            nInnerFirst = std::max(nInnerFirst, bRows ? nColumn0 : nRow0);
        for (int inner = nInnerFirst; inner <= nInnerLast; inner++)
        {
            int nRow = bRows ? outer : inner, nColumn = bRows ? inner : outer;
            CRect rect = CellRect(pItem, nSpot, nRow, nColumn);
            if (!Fits(rect) || Overlaps(pItem, rect, bTrial))
                continue;
            nRowCursor = nRow;
            nColumnCursor = nColumn;
            // A trial sets the cell aside, marks the item placed so later searches treat it as
            // occupied, and tracks its reach; a real search clears the offset and moves the item.
            if (bTrial)
            {
                pItem->SetTrialCell(nRow, nColumn);
                pItem->SetPlaced(TRUE);
                Track(rect);
            }
            else
            {
                pItem->SetCell(nRow, nColumn, 0, 0);
                PlaceItem(pItem);
            }
            return TRUE;
        }
    }
    return FALSE;
}

void CGoIconView::FindFreeCell(CGoItem* pItem)
{
    if (m_nArrangeMode == kGoArrangeManual)
        return;
    // Placing can refit the scroll bars and remeasure the visible area; in auto mode a changed
    // area means every item is arranged again.
    CRect before = m_rectVisible;
    int nRow = 0, nColumn = 0;
    SearchCell(pItem, nRow, nColumn, FALSE);
    if (m_nArrangeMode == kGoArrangeAuto && m_rectVisible != before)
        ArrangeItems();
}

void CGoIconView::ArrangeItems()
{
    BeginLayout();
    std::vector<CGoItem*> items;
    for (POSITION pos = GetFirstItemPos(); pos != NULL;)
        if (CGoItem* pItem = GetNextItem(pos))
            items.push_back(pItem);
    // Applies a layout deferred by RelayoutItems in manual mode.
    if (m_bLayoutPending)
    {
        m_bLayoutPending = FALSE;
        for (CGoItem* pItem : items)
            LayoutItem(pItem);
    }
    // Hiding both bars gives the trial the full client area.
    UpdateScrollBars(0);
    for (CGoItem* pItem : items)
        pItem->SetPlaced(FALSE);
    int nRow = 0, nColumn = 0;
    BOOL bInside = TRUE;
    // SearchCell is called first so every item still gets a trial cell after a failure.
    for (CGoItem* pItem : items)
        bInside = SearchCell(pItem, nRow, nColumn, TRUE) && bInside;
    // The trial passes only if every item found a cell and the tracked reach fits the visible
    // width and height.
    bInside = bInside && m_sizeTracked.cx <= m_rectVisible.right && m_sizeTracked.cy <= -m_rectVisible.bottom;
    // Trial placement set these flags; clearing them lets the next pass start empty.
    for (CGoItem* pItem : items)
        pItem->SetPlaced(FALSE);
    if (bInside)
    {
        for (CGoItem* pItem : items)
        {
            // Committing drops any offset an item had inside its cell.
            pItem->SetCell(pItem->GetTrialRow(), pItem->GetTrialColumn(), 0, 0);
            PlaceItem(pItem);
        }
    }
    else
    {
        // Row orientation grows downward and gets a vertical bar, column orientation a horizontal
        // one; the bar shrinks the visible area that the real search then uses, with tracker and
        // cursor reset.
        UpdateScrollBars(m_nOrientation == 0 ? 2 : 1);
        m_sizeTracked = CSize(0, 0);
        nRow = nColumn = 0;
        for (CGoItem* pItem : items)
            SearchCell(pItem, nRow, nColumn, FALSE);
    }
    EndLayout();
}

// ---------------------------------------------------------------------------
// Scroll bars

void CGoIconView::MeasureVisible()
{
    if (GetSafeHwnd() != NULL)
        GetVisibleSize(&m_rectVisible);
}

// m_bSizing makes OnSizeView ignore the resize that showing or hiding bars causes. Values other
// than 0 to 3 (4 is used) fit the scroll sizes, but not inside a bracket; the area is remeasured
// afterward because bars take client space.
void CGoIconView::UpdateScrollBars(int nMode)
{
    if (GetSafeHwnd() == NULL)
        return;
    m_bSizing = TRUE;
    switch (nMode)
    {
    case 0: ShowScrollBar(SB_BOTH, FALSE); break;
    case 1: ShowScrollBar(SB_HORZ, TRUE); break;
    case 2: ShowScrollBar(SB_VERT, TRUE); break;
    case 3: ShowScrollBar(SB_BOTH, TRUE); break;
    default:
        if (m_nLayoutDepth > 0)
            break;
        {
            // The scroll view shows the bars its total size needs.
            MeasureVisible();
            CSize visible(m_rectVisible.right, -m_rectVisible.bottom);
            CSize total(std::max(m_sizeTracked.cx, visible.cx), std::max(m_sizeTracked.cy, visible.cy));
            CSize cell(GetGridWidth(), GetGridHeight());
            // Whole cells per page: a visible 950 with 200-unit cells gives 800; when no whole
            // cell fits the page is the visible size.
            CSize page(cell.cx > 0 ? visible.cx / cell.cx * cell.cx : 0, cell.cy > 0 ? visible.cy / cell.cy * cell.cy : 0);
            if (page.cx == 0)
                page.cx = visible.cx;
            if (page.cy == 0)
                page.cy = visible.cy;
            CClientDC dc(this);
            OnPrepareDC(&dc);
            // The mapping can make converted sizes negative, so absolute values are used, each at
            // least 1, in the MM_TEXT units SetScrollSizes is given.
            for (CSize* pSize : { &total, &page, &cell })
            {
                dc.LPtoDP(pSize);
                pSize->cx = std::max(1L, std::labs(pSize->cx));
                pSize->cy = std::max(1L, std::labs(pSize->cy));
            }
            SetScrollSizes(MM_TEXT, total, page, cell);
        }
        break;
    }
    MeasureVisible();
    m_bSizing = FALSE;
}

// ---------------------------------------------------------------------------
// View overrides

void CGoIconView::OnInitialUpdate()
{
    CGoGridView::OnInitialUpdate();
    m_sizeTracked = CSize(0, 0);
    UpdateScrollBars(0);
    CGoDocument* pDocument = GetGoDocument();
    POSITION pos = pDocument->GetFirstViewPosition();
    pDocument->GetNextView(pos);
    // Only the document's sole view resets the extent and grows it from a fresh layout; a second
    // view leaves it alone.
    if (pos == NULL)
    {
        pDocument->SetExtent(CSize(0, 0));
        LayoutItems();
        UpdateScrollBars(4);
    }
}

void CGoIconView::OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint)
{
    // Hints raised by the view's own layout are ignored.
    if (m_nLayoutDepth > 0)
        return;
    CGoObject* pObject = static_cast<CGoObject*>(pHint);
    CGoItem* pItem = DYNAMIC_DOWNCAST(CGoItem, pHint);
    BOOL bOtherItem = pItem != NULL && !IsShown(pItem);
    // Removals of items shown elsewhere do not concern this view.
    if (lHint == kGoHintRemoveObject && bOtherItem)
        return;
    if (lHint == kGoHintRedrawObject && pObject != NULL)
    {
        CGoItem* pParentItem = DYNAMIC_DOWNCAST(CGoItem, pObject->GetParent());
        // Redraws of items, or parts of items, shown elsewhere are dropped; once initialized, a
        // shown item not yet placed is attached instead of redrawn.
        if (bOtherItem || (pParentItem != NULL && !IsShown(pParentItem)))
            return;
        if (pItem != NULL && !pItem->IsPlaced() && m_bInitialised)
        {
            AttachItem(pItem);
            return;
        }
    }
    CGoGridView::OnUpdate(pSender, lHint, pHint);
}

void CGoIconView::DrawDocument(CGoDocument* pDocument, const CRect& rectClip, CDC* pDC)
{
    // Without a list the document draws as usual; with one, only list items meeting the clip are
    // drawn.
    if (m_pItemList == NULL)
    {
        CGoGridView::DrawDocument(pDocument, rectClip, pDC);
        return;
    }
    for (POSITION pos = m_pItemList->GetFirstItemPos(); pos != NULL;)
        DrawIfMeets(m_pItemList->GetNextItem(pos), rectClip, pDC);
}

CGoObject* CGoIconView::PickObject(CDC* pDC, int x, int y, BOOL bSelectableOnly)
{
    (void)bSelectableOnly;
    // The flag is ignored; picks always pass TRUE.
    if (m_pItemList != NULL)
        return m_pItemList->PickItem(pDC, x, y, TRUE);
    return GetGoDocument()->PickObject(pDC, x, y, TRUE);
}

void CGoIconView::SelectInRect(const CRect& rect)
{
    for (POSITION pos = GetFirstItemPos(); pos != NULL;)
    {
        CGoItem* pItem = GetNextItem(pos);
        if (pItem == NULL)
            break;
        const CRect& r = pItem->GetBoundingRect();
        // Takes items whose bounds lie strictly inside rect, edges excluded; top and bottom
        // compare the y-up way.
        if (r.left > rect.left && r.right < rect.right && r.top < rect.top && r.bottom > rect.bottom)
            m_pSelection->AddObject(pItem);
    }
}

// On release each moved item records its nearest grid point's cell and its offset from it, is
// moved to its sorted place and reselected. Example, origin (100,-100), 200 cells, no stagger:
// spot (520,-330) snaps to (500,-300), column 2, row 1, offset (20,-30).
void CGoIconView::MoveSelection(int dx, int dy, int x, int y, UINT nMessage)
{
    CGoGridView::MoveSelection(dx, dy, x, y, nMessage);
    if (nMessage != WM_LBUTTONUP)
        return;
    // Items are collected first because removing one deselects it, which would disturb the walk
    // over the selection.
    std::vector<CGoItem*> moved;
    for (POSITION pos = m_pSelection->GetHeadPosition(); pos != NULL;)
        if (CGoItem* pItem = DYNAMIC_DOWNCAST(CGoItem, m_pSelection->GetNext(pos)))
            moved.push_back(pItem);
    const CPoint origin = GetGridOrigin();
    for (CGoItem* pItem : moved)
    {
        CPoint spot = pItem->GetSpotLocation(GetSnapSpot());
        CPoint grid = NearestGridPoint(spot.x, spot.y);
        int nColumn = GetGridWidth() != 0 ? (grid.x - origin.x) / GetGridWidth() : 0;
        int nStagger = (nColumn & 1) ? GetGridStagger() : 0;
        int nRow = GetGridHeight() != 0 ? (origin.y + nStagger - grid.y) / GetGridHeight() : 0;
        pItem->SetCell(nRow, nColumn, spot.x - grid.x, spot.y - grid.y);
        // Taking it out deselects it: it is selected again at its new place.
        RemoveItem(pItem);
        InsertItemSorted(pItem);
        m_pSelection->AddObject(pItem);
    }
    if (m_nArrangeMode == kGoArrangeAuto)
        ArrangeItems();
}

void CGoIconView::ResizeObject(CDC* pDC, int x, int y, UINT nMessage)
{
    CGoGridView::ResizeObject(pDC, x, y, nMessage);
    // Auto mode rearranges after every resize call, mouse moves included.
    if (m_nArrangeMode == kGoArrangeAuto)
        ArrangeItems();
}

void CGoIconView::OnSizeView(UINT nType, int cx, int cy)
{
    CGoGridView::OnSizeView(nType, cx, cy);
    // Resizes caused by UpdateScrollBars are ignored; otherwise auto mode rearranges and other
    // modes only refit the bars.
    if (m_bSizing)
        return;
    BeginSelectionUpdate();
    if (m_nArrangeMode == kGoArrangeAuto)
        ArrangeItems();
    else
        UpdateScrollBars(4);
    EndSelectionUpdate();
}

void CGoIconView::OnGridChanged(int nWhat)
{
    if (GetSafeHwnd() == NULL)
        return;
    // Geometry and snap-spot changes move cells, so items are laid out again; style only repaints,
    // and snap modes change nothing here.
    if (nWhat == 0 || nWhat == 2)
        RelayoutItems();
    else if (nWhat == 1)
        CGoGridView::OnGridChanged(nWhat);
}
