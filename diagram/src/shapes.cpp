/*
 * Draws the rectangle-based shapes and the selection handle. The ellipse and the rounded rectangle
 * draw in logical units through WithPenAndBrush, while the 3D and note rectangles add edges
 * measured in device pixels, so their bevels and shadows keep their screen size at every zoom. For
 * those edges, DeviceRect turns the logical box into normalized device pixels, DevicePainter maps
 * pixel coordinates back to logical ones before each GDI call, and StockSelection holds stock pens
 * and brushes for the strokes, putting the previous ones back when it goes out of scope.
 */
#include <diagram/diagram.h>

IMPLEMENT_SERIAL(CGoRectangle, CGoDrawable, 2)
IMPLEMENT_SERIAL(CGoEllipse, CGoDrawable, 2)
IMPLEMENT_SERIAL(CGoRoundRectangle, CGoDrawable, 2)
IMPLEMENT_SERIAL(CGo3DRect, CGoRectangle, 2)
IMPLEMENT_SERIAL(CGo3DNoteRect, CGoRectangle, 2)
IMPLEMENT_SERIAL(CGoHandle, CGoRectangle, 2)

namespace
{
const int kNoteShadow = 4;        // device pixels
const int kNoteCorner = 18;       // device pixels
const int kNoteDetailZoom = 70;   // percent

// Draws in device pixels on a DC mapped in logical units: points given in
// pixels are converted back before drawing.
class DevicePainter
{
public:
    explicit DevicePainter(CDC* pDC) : m_pDC(pDC) {}
    CPoint ToLogical(int x, int y) const
    {
        CPoint point(x, y);
        m_pDC->DPtoLP(&point);
        return point;
    }
    void Line(int x1, int y1, int x2, int y2)
    {
        m_pDC->MoveTo(ToLogical(x1, y1));
        m_pDC->LineTo(ToLogical(x2, y2));
    }
    // A filled rectangle of exactly these pixels (the null pen leaves out
    // the right and bottom edge, hence one more).
    void Band(int left, int top, int right, int bottom)
    {
        // Example: Band(10, 10, 12, 12) draws to (13, 13) and fills pixels 10 to 12 in each
        // direction.
        CPoint a = ToLogical(left, top), b = ToLogical(right + 1, bottom + 1);
        m_pDC->Rectangle(a.x, a.y, b.x, b.y);
    }
    void Polygon(const POINT* pDevice, int nCount)
    {
        // Copied because DPtoLP converts in place and the caller's device points are const.
        std::vector<POINT> points(pDevice, pDevice + nCount);
        m_pDC->DPtoLP(points.data(), nCount);
        m_pDC->Polygon(points.data(), nCount);
    }

private:
    CDC* m_pDC;
};

CRect DeviceRect(CDC* pDC, const CRect& rect)
{
    CRect device = rect;
    pDC->LPtoDP(&device);
    // Normalized so that left < right and top < bottom in pixels, whatever direction the mapping
    // runs.
    device.NormalizeRect();
    return device;
}

// Selects a stock object for a few direct strokes and puts back what was
// selected, so that the pools' record of the selected stock objects holds.
class StockSelection
{
public:
    // Saves the pen and brush the stock ones replace; the destructor restores those two, whatever
    // Pen or Brush selected in between.
    StockSelection(CDC* pDC, int nPen, int nBrush)
        : m_pDC(pDC), m_hOldPen(::SelectObject(*pDC, ::GetStockObject(nPen))),
          m_hOldBrush(::SelectObject(*pDC, ::GetStockObject(nBrush)))
    {
    }
    void Pen(int nPen) { ::SelectObject(*m_pDC, ::GetStockObject(nPen)); }
    void Brush(int nBrush) { ::SelectObject(*m_pDC, ::GetStockObject(nBrush)); }
    ~StockSelection()
    {
        ::SelectObject(*m_pDC, m_hOldPen);
        ::SelectObject(*m_pDC, m_hOldBrush);
    }

private:
    CDC* m_pDC;
    HGDIOBJ m_hOldPen;
    HGDIOBJ m_hOldBrush;
};
}  // namespace

BOOL CGoEllipse::Draw(CDC* pDC)
{
    if (!IsVisible())
        return TRUE;
    WithPenAndBrush(pDC, [&] { pDC->Ellipse(m_rect.left, m_rect.top, m_rect.right, m_rect.bottom); });
    return TRUE;
}

void CGoRoundRectangle::Serialize(CArchive& ar)
{
    CGoDrawable::Serialize(ar);
    // Stored as the raw bytes of two LONGs and loaded back with >> one LONG at a time, in the same
    // order.
    LONG corner[2] = { m_sizeCorner.cx, m_sizeCorner.cy };
    if (ar.IsStoring())
    {
        ar.Write(corner, sizeof(corner));
        return;
    }
    ar >> corner[0] >> corner[1];
    m_sizeCorner = CSize(corner[0], corner[1]);
}

CGoObject* CGoRoundRectangle::Clone() const
{
    CGoRoundRectangle* pClone = static_cast<CGoRoundRectangle*>(CGoDrawable::Clone());
    pClone->m_sizeCorner = m_sizeCorner;
    return pClone;
}

BOOL CGoRoundRectangle::Draw(CDC* pDC)
{
    if (!IsVisible())
        return TRUE;
    WithPenAndBrush(pDC, [&] {
        pDC->RoundRect(m_rect.left, m_rect.top, m_rect.right, m_rect.bottom, m_sizeCorner.cx, m_sizeCorner.cy);
    });
    return TRUE;
}

BOOL CGo3DRect::Draw(CDC* pDC)
{
    if (!IsVisible())
        return TRUE;
    // The plain rectangle comes first; the border and the bevel are drawn over it in device
    // pixels.
    CGoRectangle::Draw(pDC);
    CRect d = DeviceRect(pDC, m_rect);
    DevicePainter paint(pDC);
    StockSelection stock(pDC, BLACK_PEN, GRAY_BRUSH);
    // A one-pixel black border along the device box.
    paint.Line(d.left + 1, d.top, d.right, d.top);
    paint.Line(d.right, d.top, d.right, d.bottom);
    paint.Line(d.right, d.bottom, d.left, d.bottom);
    paint.Line(d.left, d.bottom, d.left, d.top + 1);
    // With the null pen, each Band fills with the brush only.
    stock.Pen(NULL_PEN);
    // Styles 1 and 3 draw the same thing: gray bands three pixels deep inside the top and left
    // edges. Example: a top at pixel 50 fills rows 51 to 53.
    if (m_nBevelStyle == 1 || m_nBevelStyle == 3)
    {
        paint.Band(d.left + 1, d.top + 1, d.right - 1, d.top + 3);
        paint.Band(d.left + 1, d.top + 1, d.left + 3, d.bottom - 1);
    }
    else if (m_nBevelStyle == 2)
    {
        // Style 2 draws two-pixel gray bands just outside the right and bottom edges, offset by
        // two pixels, then white lines one pixel inside the top and left. Any other style gets the
        // border only.
        paint.Band(d.right + 1, d.top + 2, d.right + 2, d.bottom + 2);
        paint.Band(d.left + 2, d.bottom + 1, d.right + 2, d.bottom + 2);
        stock.Pen(WHITE_PEN);
        paint.Line(d.left + 1, d.top + 1, d.right, d.top + 1);
        paint.Line(d.left + 1, d.top + 1, d.left + 1, d.bottom);
    }
    return TRUE;
}

BOOL CGo3DNoteRect::Draw(CDC* pDC)
{
    if (!IsVisible())
        return TRUE;
    // The body is the box less kNoteShadow pixels on the right and at the bottom; that strip is
    // left for the shadow.
    CRect d = DeviceRect(pDC, m_rect);
    DevicePainter paint(pDC);
    CPoint topLeft = paint.ToLogical(d.left, d.top);
    CPoint bottomRight = paint.ToLogical(d.right - kNoteShadow, d.bottom - kNoteShadow);
    WithPenAndBrush(pDC, [&] { pDC->Rectangle(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y); });

    int nZoom = m_pDocument != NULL ? m_pDocument->GetDrawingZoom() : 100;
    // Shadow and corner appear only for style 1 at 70 percent zoom or more; without a document the
    // zoom is taken as 100.
    if (nZoom < kNoteDetailZoom || m_nNoteStyle != 1)
        return TRUE;
    int right = d.right - kNoteShadow, bottom = d.bottom - kNoteShadow;
    StockSelection stock(pDC, NULL_PEN, GRAY_BRUSH);
    // An L-shaped strip along the right and bottom of the box, starting kNoteShadow pixels below
    // the top and kNoteShadow pixels right of the left edge.
    const POINT shadow[] = {
        { right, d.top + kNoteShadow }, { d.right, d.top + kNoteShadow }, { d.right, d.bottom },
        { d.left + kNoteShadow, d.bottom }, { d.left + kNoteShadow, bottom }, { right, bottom },
    };
    paint.Polygon(shadow, 6);
    stock.Brush(LTGRAY_BRUSH);
    // A light gray triangle whose right angle lies kNoteCorner pixels in from the body's
    // bottom-right corner; black lines are then drawn along its two legs.
    const POINT corner[] = {
        { right - kNoteCorner, bottom - 1 }, { right - 1, bottom - kNoteCorner }, { right - kNoteCorner, bottom - kNoteCorner },
    };
    paint.Polygon(corner, 3);
    stock.Pen(BLACK_PEN);
    paint.Line(right - kNoteCorner, bottom - 1, right - kNoteCorner, bottom - kNoteCorner);
    paint.Line(right - kNoteCorner, bottom - kNoteCorner, right - 1, bottom - kNoteCorner);
    return TRUE;
}

CGoHandle::CGoHandle(const CRect& rect, int nCursor) : CGoRectangle(rect), m_nCursor(nCursor)
{
    // A handle is not selectable unless AddSizingHandle makes it so for a non-zero spot.
    SetSelectable(FALSE);
}

CGoHandle::CGoHandle(int x, int y, int cx, int cy, int nCursor) : CGoRectangle(x, y, cx, cy), m_nCursor(nCursor)
{
    SetSelectable(FALSE);
}

BOOL CGoHandle::OnMouseOver(UINT nFlags, CPoint ptDevice, CPoint ptLogical, CDC* pDC, CView* pView)
{
    (void)nFlags, (void)ptDevice, (void)ptLogical, (void)pDC, (void)pView;
    // The cursor index is set at construction or when CGoSelection reuses the handle; for sizing
    // handles it is CursorForSpot's result.
    GoGlobals().SetCursor(m_nCursor);
    return TRUE;
}
