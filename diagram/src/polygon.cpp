/*
 * Adds filled polygons and multi-run polylines to the stroke point list. The polygon adds a fill
 * mode that is serialized, cloned, and used both to paint and to hit-test. The poly-polyline adds
 * m_runs, which holds the point count of each run, and draws only runs that fit whole within the
 * points.
 */
#include <diagram/diagram.h>

IMPLEMENT_SERIAL(CGoPolygon, CGoStroke, 2)
IMPLEMENT_SERIAL(CGoPolyPolyline, CGoStroke, 2)

void CGoPolygon::Serialize(CArchive& ar)
{
    CGoStroke::Serialize(ar);
    if (ar.IsStoring())
    {
        ar << (WORD)m_nFillMode;
        return;
    }
    WORD wMode;
    ar >> wMode;
    m_nFillMode = wMode;
}

CGoObject* CGoPolygon::Clone() const
{
    CGoPolygon* pClone = static_cast<CGoPolygon*>(CGoStroke::Clone());
    pClone->m_nFillMode = m_nFillMode;
    return pClone;
}

BOOL CGoPolygon::Draw(CDC* pDC)
{
    if (!IsVisible())
        return TRUE;
    WithPenAndBrush(pDC, [&] {
        // WINDING is set only for this draw and is reset to ALTERNATE afterwards.
        if (m_nFillMode == WINDING)
            ::SetPolyFillMode(*pDC, WINDING);
        if (GetNumPoints() > 0)
            pDC->Polygon(Points(), GetNumPoints());
        if (m_nFillMode == WINDING)
            ::SetPolyFillMode(*pDC, ALTERNATE);
    });
    return TRUE;
}

BOOL CGoPolygon::PtInObject(CDC* pDC, int x, int y, int xDevice, int yDevice)
{
    if (!CGoObject::PtInObject(pDC, x, y, xDevice, yDevice))
        return FALSE;
    CRgn region;
    // If there are no points or the region cannot be made, a hit inside the bounding rectangle
    // counts.
    if (GetNumPoints() == 0 || !region.CreatePolygonRgn(Points(), GetNumPoints(), m_nFillMode))
        return TRUE;
    return region.PtInRegion(x, y);
}

int CGoPolygon::SetFillMode(int nMode)
{
    int nPrevious = m_nFillMode;
    m_nFillMode = nMode;
    return nPrevious;
}

CGoObject* CGoPolyPolyline::Clone() const
{
    CGoPolyPolyline* pClone = static_cast<CGoPolyPolyline*>(CGoStroke::Clone());
    pClone->m_runs.Copy(m_runs);
    return pClone;
}

void CGoPolyPolyline::ClearPoints()
{
    CGoStroke::ClearPoints();
    m_runs.RemoveAll();
    m_bOpenPoint = FALSE;
}

void CGoPolyPolyline::RecalcBounds()
{
    // A pending open point is discarded before the bounds are measured: the last run is removed
    // and m_points shrinks by two elements.
    if (m_bOpenPoint)
    {
        if (m_runs.GetSize() > 0)
            m_runs.RemoveAt(m_runs.GetSize() - 1);
        if (GetNumPoints() > 0)
            m_points.SetSize(m_points.GetSize() - 2);
        m_bOpenPoint = FALSE;
    }
    CGoStroke::RecalcBounds();
}

BOOL CGoPolyPolyline::Draw(CDC* pDC)
{
    if (!IsVisible())
        return TRUE;
    // Only whole runs inside the point list are drawn.
    std::vector<DWORD> runs;
    DWORD dwUsed = 0;
    // Runs {3, 4, 5} over 8 points draw the first two (7 points); the 5 would overrun the list, so
    // it and every later run are left out. dwUsed never exceeds the point count, so the
    // subtraction cannot wrap.
    for (int i = 0; i < m_runs.GetSize() && m_runs[i] <= (DWORD)GetNumPoints() - dwUsed; i++)
    {
        runs.push_back(m_runs[i]);
        dwUsed += m_runs[i];
    }
    if (runs.empty())
        return TRUE;
    CGdiObject *pPen, *pOldPen;
    SelectPen(pDC, pPen, pOldPen);
    pDC->PolyPolyline(Points(), runs.data(), (int)runs.size());
    RestorePen(pDC, pPen, pOldPen);
    return TRUE;
}

BOOL CGoPolyPolyline::PtInObject(CDC* pDC, int x, int y, int xDevice, int yDevice)
{
    // Hits test only the bounding rectangle, not the lines.
    return CGoObject::PtInObject(pDC, x, y, xDevice, yDevice);
}
