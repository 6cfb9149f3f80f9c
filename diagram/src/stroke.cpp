/*
 * Implements a polyline or Bézier stroke whose points are kept as consecutive x, y words in
 * m_points, an array that Points hands straight to GDI. Hit testing first looks for a segment
 * whose box comes within kHitDistance of the pointer, then checks the device box, then walks
 * segments with LineDDA, whose callback reports through file-level state. The bounding box follows
 * the points through RecalcBounds, and a box moved by other code drags the points along in
 * OnBoundsChanged. m_bKeepPoints stops these two from feeding into each other.
 */
#include <diagram/diagram.h>

#include <algorithm>
#include <cstdlib>

IMPLEMENT_SERIAL(CGoStroke, CGoDrawable, 3)

namespace
{
const int kHitDistance = 10;

// The pointer and the result of the line walk of one hit test.
POINT s_ptHit;
BOOL s_bHit;

// LineDDA passes the callback only an LPARAM (0 here), so the pointer and the result live in the
// statics, good for one PtInObject call at a time. A walked point counts as a hit when it lies
// within kHitDistance of the pointer on both axes.
void CALLBACK HitWalk(int x, int y, LPARAM)
{
    if (std::abs(x - s_ptHit.x) <= kHitDistance && std::abs(y - s_ptHit.y) <= kHitDistance)
        s_bHit = TRUE;
}
}  // namespace

// A highlight width of 0 means no highlight is drawn; the green colour is used only once a width
// is set.
CGoStroke::CGoStroke() : m_bKeepPoints(FALSE), m_nHighlightWidth(0), m_crHighlight(RGB(0, 255, 0)), m_bBezier(FALSE)
{
}

CGoStroke::CGoStroke(int nPenWidth) : CGoStroke()
{
    m_wFlags = kGoDefaultFlags;
    SetPenWidth(nPenWidth);
}

void CGoStroke::Serialize(CArchive& ar)
{
    CGoDrawable::Serialize(ar);
    // The point array goes first and the Bézier flag follows as a DWORD; loading reads them in the
    // same order.
    m_points.Serialize(ar);
    if (ar.IsStoring())
    {
        ar << (DWORD)m_bBezier;
    }
    else
    {
        DWORD dwBezier;
        ar >> dwBezier;
        m_bBezier = (BOOL)dwBezier;
    }
}

void CGoStroke::CopyStrokeTo(CGoStroke* pClone) const
{
    CopyDrawableTo(pClone);
    pClone->m_bKeepPoints = m_bKeepPoints;
    pClone->m_nHighlightWidth = m_nHighlightWidth;
    pClone->m_crHighlight = m_crHighlight;
    pClone->m_bBezier = m_bBezier;
    pClone->m_points.Copy(m_points);
}

CGoObject* CGoStroke::Clone() const
{
    // Created through the runtime class so a derived stroke clones as its own type; CopyStrokeTo
    // then copies the drawable and stroke state.
    CGoStroke* pClone = static_cast<CGoStroke*>(GetRuntimeClass()->CreateObject());
    CopyStrokeTo(pClone);
    return pClone;
}

const POINT* CGoStroke::Points() const
{
    // The list holds x0, y0, x1, y1, ... as 32-bit words: the layout of a
    // POINT array, so drawing needs no copy.
    static_assert(sizeof(POINT) == 2 * sizeof(DWORD), "a POINT is two 32-bit words");
    return reinterpret_cast<const POINT*>(m_points.GetData());
}

void CGoStroke::DrawPoints(CDC* pDC)
{
    if (GetNumPoints() == 0)
        return;
    // GDI's PolyBezier takes 3n + 1 points: one start point and three for each curve.
    if (m_bBezier)
        pDC->PolyBezier(Points(), GetNumPoints());
    else
        pDC->Polyline(Points(), GetNumPoints());
}

BOOL CGoStroke::Draw(CDC* pDC)
{
    if (!IsVisible())
        return TRUE;
    // The highlight is drawn first with its own solid pen, so the stroke's pen lies on top of it.
    // If that pen can't be created, Draw returns FALSE before drawing anything.
    if (m_nHighlightWidth > 0)
    {
        CPen highlight;
        if (!highlight.CreatePen(PS_SOLID, m_nHighlightWidth, m_crHighlight))
            return FALSE;
        CPen* pOld = pDC->SelectObject(&highlight);
        DrawPoints(pDC);
        pDC->SelectObject(pOld);
    }
    CGdiObject *pPen, *pOldPen;
    SelectPen(pDC, pPen, pOldPen);
    DrawPoints(pDC);
    RestorePen(pDC, pPen, pOldPen);
    return TRUE;
}

BOOL CGoStroke::PtInObject(CDC* pDC, int x, int y, int xDevice, int yDevice)
{
    if (m_bBezier)
        return CGoObject::PtInObject(pDC, x, y, xDevice, yDevice);
    // Only segments whose boxes come within reach can pass near; the
    // device test costs a conversion, so it waits until one does.
    int nFirst = std::max(GetFirstHitPoint(), 0), nEnd = std::min(GetHitPointEnd(), GetNumPoints());
    auto inReach = [&](int i) {
        CPoint from = GetPoint(i), to = GetPoint(i + 1);
        return x >= std::min(from.x, to.x) - kHitDistance && x <= std::max(from.x, to.x) + kHitDistance &&
               y >= std::min(from.y, to.y) - kHitDistance && y <= std::max(from.y, to.y) + kHitDistance;
    };
    int nReach = nFirst;
    // Example: for pointer (100, 100) and segment (0, 0)-(200, 50), the box grown by 10 spans y
    // -10 to 60, so that segment is out of reach and the scan moves on.
    while (nReach + 1 < nEnd && !inReach(nReach))
        nReach++;
    if (nReach + 1 >= nEnd)
        return FALSE;
    CRect device = m_rect;
    pDC->LPtoDP(&device);
    device.NormalizeRect();
    // The pointer must also lie inside the stroke's device box, grown by one pixel.
    device.InflateRect(1, 1);
    if (xDevice < device.left || xDevice > device.right || yDevice < device.top || yDevice > device.bottom)
        return FALSE;
    s_ptHit.x = x;
    s_ptHit.y = y;
    s_bHit = FALSE;
    // Starts at the first segment in reach and stops once a walk has hit; segments out of reach
    // are skipped.
    for (int i = nReach; i + 1 < nEnd && !s_bHit; i++)
    {
        if (!inReach(i))
            continue;
        // Example: for pointer (50, 20) on segment (0, 0)-(100, 50), the walk passes (50, 25),
        // which is 0 and 5 away and so inside the 10-unit square, and s_bHit is set.
        CPoint from = GetPoint(i), to = GetPoint(i + 1);
        // A level or upright segment passes through every whole point
        // between its ends: being within reach of it is a hit.
        if (from.x == to.x || from.y == to.y)
            return TRUE;
        ::LineDDA(from.x, from.y, to.x, to.y, HitWalk, 0);
        HitWalk(to.x, to.y, 0);  // the walk leaves out the last point
    }
    return s_bHit;
}

void CGoStroke::OnBoundsChanged(const CRect& rectPrevious)
{
    if (m_bKeepPoints)
        return;
    // The points move by the shift of the box's left and top edges; a change of size alone leaves
    // them in place.
    int dx = m_rect.left - rectPrevious.left;
    int dy = m_rect.top - rectPrevious.top;
    for (int i = 0; i < GetNumPoints(); i++)
    {
        CPoint point = GetPoint(i);
        SetPoint(i, point.x + dx, point.y + dy);
    }
}

BOOL CGoStroke::DoResize(CDC* pDC, CView* pView, CRect& rectTracking, int x, int y, int nSpot,
                         UINT nMessage, int nMinWidth, int nMinHeight)
{
    (void)pDC, (void)pView, (void)rectTracking, (void)nMessage, (void)nMinWidth, (void)nMinHeight;
    // Sizing handles carry kGoFirstPointSpot + index, and any other spot is ignored. FALSE is
    // returned in every case.
    int nIndex = nSpot - kGoFirstPointSpot;
    if (nIndex >= 0 && nIndex < GetNumPoints())
    {
        // Moving the point recomputes the box from all the points.
        SetPointAndUpdate(nIndex, x, y);
        Invalidate(TRUE);
    }
    return FALSE;
}

void CGoStroke::DrawXor(CDC* pDC, int nWidth)
{
    if (GetNumPoints() == 0)
        return;
    // With an XOR pen, drawing the same outline twice restores the pixels underneath. The outline
    // is always drawn as a polyline, even for a Bézier stroke.
    CPen pen(PS_SOLID, nWidth, kGoXorGrey);
    CPen* pOld = pDC->SelectObject(&pen);
    int nOldRop = pDC->SetROP2(R2_XORPEN);
    pDC->Polyline(Points(), GetNumPoints());
    pDC->SetROP2(nOldRop);
    pDC->SelectObject(pOld);
}

void CGoStroke::DrawXorOutline(CDC* pDC)
{
    DrawXor(pDC, 1);
}

void CGoStroke::DrawXorOutlineWide(CDC* pDC, int nUnused)
{
    (void)nUnused;
    DrawXor(pDC, 5);
}

void CGoStroke::ClearPoints()
{
    m_points.RemoveAll();
}

CRect CGoStroke::StrokeBounds() const
{
    // Needs at least one point, which RecalcBounds checks. top takes the largest y and bottom the
    // smallest, because top is the larger y in these logical units.
    CPoint first = GetPoint(0);
    CRect bounds(first.x, first.y, first.x, first.y);
    for (int i = 1; i < GetNumPoints(); i++)
    {
        CPoint point = GetPoint(i);
        bounds.left = std::min<LONG>(bounds.left, point.x);
        bounds.right = std::max<LONG>(bounds.right, point.x);
        bounds.top = std::max<LONG>(bounds.top, point.y);
        bounds.bottom = std::min<LONG>(bounds.bottom, point.y);
    }
    // Grows by the larger of the highlight width and the pen width plus 3. Example: pen width 2
    // with no highlight grows each side by 5.
    int nGrow = std::max(m_nHighlightWidth, (int)m_nPenWidth + 3);
    bounds.left -= nGrow;
    bounds.right += nGrow;
    bounds.top += nGrow;
    bounds.bottom -= nGrow;
    return bounds;
}

void CGoStroke::RecalcBounds()
{
    if (GetNumPoints() == 0)
        return;
    // Set while the box is replaced so that OnBoundsChanged doesn't shift the points the new box
    // was just computed from.
    m_bKeepPoints = TRUE;
    ReplaceBounds(StrokeBounds());
    m_bKeepPoints = FALSE;
}

void CGoStroke::AddPoint(int x, int y)
{
    // Stored as DWORDs; GetPoint casts them back to LONG, so negative coordinates come back
    // unchanged.
    m_points.Add((DWORD)x);
    m_points.Add((DWORD)y);
}

void CGoStroke::SetPoint(int nIndex, int x, int y)
{
    // nIndex must be below GetNumPoints. The box is not updated here; SetPointAndUpdate does that.
    m_points[2 * nIndex] = (DWORD)x;
    m_points[2 * nIndex + 1] = (DWORD)y;
}

void CGoStroke::SetPointAndUpdate(int nIndex, int x, int y)
{
    SetPoint(nIndex, x, y);
    RecalcBounds();
}

CPoint CGoStroke::GetPoint(int nIndex) const
{
    return CPoint((LONG)m_points[2 * nIndex], (LONG)m_points[2 * nIndex + 1]);
}
