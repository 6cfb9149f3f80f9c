/*
 * Adds a snapping grid to the view. Columns run right from the origin and rows run down from it,
 * since y grows upward, and odd columns can be shifted by a stagger. The grid is drawn behind the
 * document as crosses or dotted lines. Setters store a value and report what changed through
 * OnGridChanged, which derived views override. NearestGridPoint, SnapX and SnapY turn points into
 * grid positions for moves, live drags and handle resizes, and m_savedSpots holds each selected
 * object's starting spot from the first mouse move of a live drag until release or OnLiveDragEnd.
 */
#include <diagram/diagram.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

IMPLEMENT_DYNCREATE(CGoGridView, CGoView)

namespace
{
// kGridCell and the arm lengths are multiplied by GetScaleBase()/100 where used; kGridOrigin is
// used unscaled.
const int kGridOrigin = 100;
const int kGridCell = 200;
const int kSmallArm = 3;
const int kLargeArm = 15;
}  // namespace

// The origin sits below and right of (0,0) in y-up coordinates; the cell size uses integer
// division, so a scale base of 250 gives 2 * 200 = 400.
CGoGridView::CGoGridView() : m_ptOrigin(kGridOrigin, -kGridOrigin)
{
    m_nWidth = m_nHeight = kGridCell * (GoGlobals().GetScaleBase() / 100);
}

CGoGridView::~CGoGridView()
{
}

// Each setter returns early on an unchanged value, so OnGridChanged runs only for real changes;
// the code says what changed: 0 geometry, 1 style, 2 snap spot, 3 snap mode.
void CGoGridView::SetGridOrigin(int x, int y)
{
    if (m_ptOrigin == CPoint(x, y))
        return;
    m_ptOrigin = CPoint(x, y);
    OnGridChanged(0);
}

void CGoGridView::SetGridWidth(int cx)
{
    if (cx == m_nWidth)
        return;
    m_nWidth = cx;
    OnGridChanged(0);
}

void CGoGridView::SetGridHeight(int cy)
{
    if (cy == m_nHeight)
        return;
    m_nHeight = cy;
    OnGridChanged(0);
}

void CGoGridView::SetGridStagger(int d)
{
    if (d == m_nStagger)
        return;
    m_nStagger = d;
    OnGridChanged(0);
}

void CGoGridView::SetGridStyle(int nStyle)
{
    if (nStyle == m_nStyle)
        return;
    m_nStyle = nStyle;
    OnGridChanged(1);
}

void CGoGridView::SetSnapSpot(int nSpot)
{
    if (nSpot == m_nSnapSpot)
        return;
    m_nSnapSpot = nSpot;
    OnGridChanged(2);
}

void CGoGridView::SetMoveSnapMode(int nMode)
{
    if (nMode == m_nMoveSnap)
        return;
    m_nMoveSnap = nMode;
    OnGridChanged(3);
}

void CGoGridView::SetResizeSnapMode(int nMode)
{
    if (nMode == m_nResizeSnap)
        return;
    m_nResizeSnap = nMode;
    OnGridChanged(3);
}

// Only geometry and style change the picture, so only they repaint; without a window there is
// nothing to invalidate.
void CGoGridView::OnGridChanged(int nWhat)
{
    if ((nWhat == 0 || nWhat == 1) && m_hWnd != NULL)
        Invalidate(TRUE);
}

// Odd columns are moved up by the stagger. Example: origin (100,-100), 200 by 200 cells, stagger
// 50: row 1, column 3 gives (700, -250).
CPoint CGoGridView::GetGridPoint(int nRow, int nColumn) const
{
    return CPoint(m_ptOrigin.x + nColumn * m_nWidth,
                  m_ptOrigin.y - nRow * m_nHeight + ((nColumn & 1) ? m_nStagger : 0));
}

// Division truncates toward zero, giving the column at or left of x and the next one; negative
// results clamp to column 0. Example, origin x 100, width 200: x 450 gives 1 and 2, x -500 gives 0
// and 0; a zero width gives 0 and 1.
void CGoGridView::ColumnCandidates(int x, int& c0, int& c1) const
{
    int c = m_nWidth != 0 ? (x - m_ptOrigin.x) / m_nWidth : 0;
    c0 = c >= 0 ? c : 0;
    c1 = c >= 0 ? c + 1 : 0;
}

// Like the column case but measured downward, with the column's stagger added to the origin first,
// so each column parity has its own rows.
void CGoGridView::RowCandidates(int nColumn, int y, int& r0, int& r1) const
{
    int nOffset = (nColumn & 1) ? m_nStagger : 0;
    int r = m_nHeight != 0 ? (m_ptOrigin.y + nOffset - y) / m_nHeight : 0;
    r0 = r >= 0 ? r : 0;
    r1 = r >= 0 ? r + 1 : 0;
}

// Rows are found per column because of the stagger, so up to four points are compared by squared
// distance; clamped indices make points before the origin snap to row or column 0. Example, origin
// (100,-100), 200 cells, no stagger: (520,-330) tests columns 2 and 3, rows 1 and 2, and returns
// (500,-300).
CPoint CGoGridView::NearestGridPoint(int x, int y) const
{
    int columns[2];
    ColumnCandidates(x, columns[0], columns[1]);
    CPoint best;
    float fBest = 0;
    BOOL bFirst = TRUE;
    // A, B (first column), then C, D: the earlier wins a tie.
    for (int c : columns)
    {
        int rows[2];
        RowCandidates(c, y, rows[0], rows[1]);
        for (int r : rows)
        {
            CPoint point = GetGridPoint(r, c);
            float dx = (float)(x - point.x), dy = (float)(y - point.y);
            float fDistance = dx * dx + dy * dy;
            if (bFirst || fDistance < fBest)
            {
                best = point;
                fBest = fDistance;
                bFirst = FALSE;
            }
        }
    }
    return best;
}

// Row 0 only supplies x, so the stagger plays no part; on an exact tie the strict comparison picks
// the right-hand column.
void CGoGridView::SnapX(CPoint& point) const
{
    int c0, c1;
    ColumnCandidates(point.x, c0, c1);
    int x0 = GetGridPoint(0, c0).x, x1 = GetGridPoint(0, c1).x;
    point.x = std::abs(point.x - x0) < std::abs(point.x - x1) ? x0 : x1;
}

// Column 0 is even, so y snaps to the unstaggered rows even over odd columns; a tie picks the
// lower row.
void CGoGridView::SnapY(CPoint& point) const
{
    int r0, r1;
    RowCandidates(0, point.y, r0, r1);
    int y0 = GetGridPoint(r0, 0).y, y1 = GetGridPoint(r1, 0).y;
    point.y = std::abs(point.y - y0) < std::abs(point.y - y1) ? y0 : y1;
}

void CGoGridView::SnapObject(CGoObject* pObject, int nSpot)
{
    CPoint spot = pObject->GetSpotLocation(nSpot);
    CPoint grid = NearestGridPoint(spot.x, spot.y);
    pObject->SetSpotLocation(nSpot, grid.x, grid.y);
}

// CGoHandle objects among the top-level objects are left where they are.
void CGoGridView::SnapAll(int nSpot)
{
    CGoDocument* pDoc = GetGoDocument();
    for (POSITION pos = pDoc->GetFirstObjectPos(); pos != NULL;)
    {
        CGoObject* pObject = pDoc->GetNextTopObject(pos);
        if (!pObject->IsKindOf(RUNTIME_CLASS(CGoHandle)))
            SnapObject(pObject, nSpot);
    }
}

// The clip box is rebuilt with top above bottom to match the y-up comparisons in the drawing code;
// a scale base of 200 gives arms of 6 and 30.
void CGoGridView::DrawBackground(CDC* pDC)
{
    int u = GoGlobals().GetScaleBase() / 100;
    CRect clipBox;
    pDC->GetClipBox(&clipBox);
    CRect clip(std::min(clipBox.left, clipBox.right), std::max(clipBox.top, clipBox.bottom),
               std::max(clipBox.left, clipBox.right), std::min(clipBox.top, clipBox.bottom));
    switch (m_nStyle)
    {
    case kGoGridSmallCrosses: DrawCrosses(pDC, clip, kSmallArm * u); break;
    case kGoGridLargeCrosses: DrawCrosses(pDC, clip, kLargeArm * u); break;
    case kGoGridDottedLines:
        // Lines cannot follow a staggered grid, so a staggered grid falls back to large crosses.
        if (m_nStagger == 0)
            DrawLines(pDC, clip);
        else
            DrawCrosses(pDC, clip, kLargeArm * u);
        break;
    default: break;
    }
}

void CGoGridView::DrawCrosses(CDC* pDC, const CRect& clip, int s)
{
    // A zero or negative cell size would keep the column walk from advancing.
    if (m_nWidth <= 0 || m_nHeight <= 0)
        return;
    CSize extent = GetGoDocument()->GetExtent();
    // The columns that reach into the clip.
    int cFirst = 0, cEnd = 0;
    // cFirst is the first column whose right arm reaches clip.left, and cEnd is one past the last
    // whose left arm is not right of clip.right; both stop at the document's right extent.
    while (m_ptOrigin.x + cFirst * m_nWidth < extent.cx && m_ptOrigin.x + cFirst * m_nWidth + s < clip.left)
        cFirst++;
    for (cEnd = cFirst; m_ptOrigin.x + cEnd * m_nWidth < extent.cx && m_ptOrigin.x + cEnd * m_nWidth - s <= clip.right;
         cEnd++)
    {
    }
    if (cFirst == cEnd)
        return;
    CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
    CPen* pOld = pDC->SelectObject(&pen);
    // Each row's crosses go out in one call: two strokes each.
    std::vector<POINT> points;
    std::vector<DWORD> counts;
    // Rows are walked down from 0 until neither parity is inside the document and reaching the
    // clip's bottom; rows still above the clip yield no points and are skipped.
    for (int r = 0;; r++)
    {
        const int yEven = m_ptOrigin.y - r * m_nHeight, yOdd = yEven + m_nStagger;
        const bool evenOn = yEven > -extent.cy && yEven + s >= clip.bottom;
        const bool oddOn = yOdd > -extent.cy && yOdd + s >= clip.bottom;
        if (!evenOn && !oddOn)
            break;
        points.clear();
        for (int c = cFirst; c < cEnd; c++)
        {
            const int y = (c & 1) ? yOdd : yEven;
            // Drops crosses outside the document or below the clip, and those whose lower arm is
            // still above the clip's top.
            if (!((c & 1) ? oddOn : evenOn) || y - s > clip.top)
                continue;
            const int x = m_ptOrigin.x + c * m_nWidth;
            // A vertical stroke, then a horizontal one; s = 3 at (300,-100) gives
            // (300,-97)-(300,-103) and (297,-100)-(303,-100).
            const POINT strokes[4] = {{x, y + s}, {x, y - s}, {x - s, y}, {x + s, y}};
            points.insert(points.end(), strokes, strokes + 4);
        }
        if (points.empty())
            continue;
        // Every polyline has two points, so there are half as many counts as points.
        counts.assign(points.size() / 2, 2);
        pDC->PolyPolyline(points.data(), counts.data(), (int)counts.size());
    }
    pDC->SelectObject(pOld);
}

void CGoGridView::DrawLines(CDC* pDC, const CRect& clip)
{
    if (m_nWidth <= 0 || m_nHeight <= 0)
        return;
    CSize extent = GetGoDocument()->GetExtent();
    CPen pen(PS_DOT, 1, RGB(0, 0, 0));
    CPen* pOld = pDC->SelectObject(&pen);
    // Lines start no higher or further left than the origin and end at the document extent or the
    // clip, whichever is nearer.
    int yFrom = std::min((int)m_ptOrigin.y, (int)clip.top), yTo = std::max(-(int)extent.cy, (int)clip.bottom);
    for (int x = m_ptOrigin.x; x < extent.cx; x += m_nWidth)
    {
        if (x < clip.left)
            continue;
        if (x > clip.right)
            break;
        pDC->MoveTo(x, yFrom);
        pDC->LineTo(x, yTo);
    }
    int xFrom = std::max((int)m_ptOrigin.x, (int)clip.left), xTo = std::min((int)extent.cx, (int)clip.right);
    // Rows run downward, so rows above the clip are skipped and the first one below it ends the
    // walk.
    for (int y = m_ptOrigin.y; y > -extent.cy; y -= m_nHeight)
    {
        if (y > clip.top)
            continue;
        if (y < clip.bottom)
            break;
        pDC->MoveTo(xFrom, y);
        pDC->LineTo(xTo, y);
    }
    pDC->SelectObject(pOld);
}

// In live mode each mouse move puts every movable selected object at the grid point nearest its
// starting spot plus the mouse's offset from m_ptAnchor, so objects jump from cell to cell and the
// base move is skipped. Otherwise the base move runs, and on release movable objects are snapped
// unless snapping is off.
void CGoGridView::MoveSelection(int dx, int dy, int x, int y, UINT nMessage)
{
    CGoSelection* pSelection = GetSelection();
    if (nMessage == WM_MOUSEMOVE && m_nMoveSnap == kGoSnapLive)
    {
        // An empty m_savedSpots marks the first move of a drag: one slot per selected object is
        // made and filled with its current spot.
        BOOL bFirst = m_savedSpots.empty();
        if (bFirst)
            m_savedSpots.resize(pSelection->GetCount());
        int i = 0;
        for (POSITION pos = pSelection->GetHeadPosition(); pos != NULL; i++)
        {
            CGoObject* pObject = pSelection->GetNext(pos);
            // i counts every selection entry, movable or not, so slots stay aligned with the
            // selection order; entries beyond the slots made on the first move are left alone.
            if (!pObject->IsMovable() || i >= (int)m_savedSpots.size())
                continue;
            CPoint spot = pObject->GetSpotLocation(m_nSnapSpot);
            if (bFirst)
                m_savedSpots[i] = spot;
            CPoint target = NearestGridPoint(m_savedSpots[i].x + x - m_ptAnchor.x, m_savedSpots[i].y + y - m_ptAnchor.y);
            if (target != spot)
                pObject->SetSpotLocation(m_nSnapSpot, target.x, target.y);
        }
        return;
    }
    CGoView::MoveSelection(dx, dy, x, y, nMessage);
    if (nMessage != WM_LBUTTONUP)
        return;
    if (m_nMoveSnap != kGoSnapNever)
        for (POSITION pos = pSelection->GetHeadPosition(); pos != NULL;)
        {
            CGoObject* pObject = pSelection->GetNext(pos);
            if (pObject->IsMovable())
                SnapObjectToGrid(pObject);
        }
    // Clearing lets the next drag record fresh starting spots.
    m_savedSpots.clear();
}

void CGoGridView::OnLiveDragEnd()
{
    m_savedSpots.clear();
}

// The handle point is snapped before the base resize sees it: in live mode on each mouse move, and
// on release in any mode but never. Corners snap both axes, top and bottom centers only y, side
// middles only x.
void CGoGridView::ResizeObject(CDC* pDC, int x, int y, UINT nMessage)
{
    CGoObject* pTracked = GetTrackedObject();
    BOOL bSnap = pTracked != NULL && pTracked->IsResizable() &&
                 ((nMessage == WM_MOUSEMOVE && m_nResizeSnap == kGoSnapLive) ||
                  (nMessage == WM_LBUTTONUP && m_nResizeSnap != kGoSnapNever));
    CPoint point(x, y);
    if (bSnap)
    {
        switch (m_nHandleSpot)
        {
        case kGoSpotTopLeft:
        case kGoSpotTopRight:
        case kGoSpotBottomRight:
        case kGoSpotBottomLeft:
            SnapX(point);
            SnapY(point);
            break;
        case kGoSpotTopCenter:
        case kGoSpotBottomCenter: SnapY(point); break;
        case kGoSpotRightMiddle:
        case kGoSpotLeftMiddle: SnapX(point); break;
        default: break;
        }
    }
    CGoView::ResizeObject(pDC, point.x, point.y, nMessage);
}
