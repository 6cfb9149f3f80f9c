/*
 * Ports are small connection points. Each one draws a cell cut from a shared image strip, keeps a
 * list of attached links, and tells those links to re-route when the port moves or its from or to
 * spot changes. The strip, mask and extra bitmaps are class-wide statics, and the memory DCs that
 * blit from them are created on first use and kept in StripDC records; FreeSharedImages releases
 * both. On screen a cell is drawn transparently through its mask at the current zoom, while
 * printing draws a plain triangle instead.
 */
#include <diagram/diagram.h>

IMPLEMENT_SERIAL(CGoPort, CGoObject, 2)

CBitmap* CGoPort::s_pImages = NULL;
CBitmap* CGoPort::s_pMask = NULL;
CBitmap* CGoPort::s_pExtra = NULL;

namespace
{
// The memory DCs that the strips are drawn from, made once with the strip
// left selected: making DCs and selecting bitmaps for every port is slow.
struct StripDC
{
    CDC dc;
    // The bitmap currently selected, so that repeated selects of the same strip are skipped.
    HBITMAP hSelected = NULL;
    HGDIOBJ hFirst = NULL;  // the DC's own bitmap, put back before it goes
};
StripDC* s_pImageDC = NULL;
StripDC* s_pMaskDC = NULL;

// Creates the DC on first use and selects pBitmap only when a different bitmap is selected; the
// handle returned by the very first select is kept as hFirst.
CDC* SelectStrip(StripDC*& rpStrip, CBitmap* pBitmap)
{
    if (rpStrip == NULL)
    {
        rpStrip = new StripDC;
        rpStrip->dc.CreateCompatibleDC(NULL);
        // White background and black text colours decide how a monochrome strip maps onto a colour
        // target in the blits.
        rpStrip->dc.SetBkColor(RGB(255, 255, 255));
        rpStrip->dc.SetTextColor(RGB(0, 0, 0));
    }
    HBITMAP hBitmap = (HBITMAP)pBitmap->GetSafeHandle();
    if (rpStrip->hSelected != hBitmap)
    {
        HGDIOBJ hOld = ::SelectObject(rpStrip->dc.m_hDC, hBitmap);
        if (rpStrip->hFirst == NULL)
            rpStrip->hFirst = hOld;
        rpStrip->hSelected = hBitmap;
    }
    return &rpStrip->dc;
}

void FreeStrip(StripDC*& rpStrip)
{
    // Putting the DC's own bitmap back releases the strip bitmap from the DC before the DC is
    // deleted.
    if (rpStrip != NULL && rpStrip->hFirst != NULL)
        ::SelectObject(rpStrip->dc.m_hDC, rpStrip->hFirst);
    delete rpStrip;
    rpStrip = NULL;
}
}  // namespace

// 10 is the link list's allocation block size.
CGoPort::CGoPort() : m_links(10)
{
}

CGoPort::CGoPort(int x, int y, int nStyle, int nToSpot, int nFromSpot)
    : CGoObject(CPoint(x, y)), m_nFromSpot(nFromSpot), m_nToSpot(nToSpot), m_nStyle(nStyle), m_links(10)
{
    // A port made at a point starts as a zero-size rectangle there and cannot be selected or
    // resized.
    SetSelectable(FALSE);
    SetResizable(FALSE);
}

CGoPort::~CGoPort()
{
    // Each DestroyLink must take its link out of m_links, or this loop never ends.
    while (!m_links.IsEmpty())
        static_cast<CGoLink*>(m_links.GetHead())->DestroyLink();
}

void CGoPort::FreeSharedImages()
{
    // The DCs go first, so no strip bitmap is still selected into a DC when it is deleted.
    FreeStrip(s_pImageDC);
    FreeStrip(s_pMaskDC);
    for (CBitmap** ppBitmap : { &s_pImages, &s_pMask, &s_pExtra })
    {
        delete *ppBitmap;
        *ppBitmap = NULL;
    }
}

void CGoPort::Serialize(CArchive& ar)
{
    CGoObject::Serialize(ar);
    if (ar.IsStoring())
    {
        ar << (WORD)m_nStyle << (WORD)m_nFromSpot << (WORD)m_nToSpot << (WORD)m_nImageWidth << (WORD)m_nImageHeight;
        return;
    }
    // Signed fields: a style of -1 stored as 0xFFFF comes back as -1.
    WORD wStyle, wFrom, wTo, wWidth, wHeight;
    ar >> wStyle >> wFrom >> wTo >> wWidth >> wHeight;
    m_nStyle = (SHORT)wStyle;
    m_nFromSpot = (SHORT)wFrom;
    m_nToSpot = (SHORT)wTo;
    m_nImageWidth = (SHORT)wWidth;
    m_nImageHeight = (SHORT)wHeight;
}

CGoObject* CGoPort::Clone() const
{
    CGoPort* pClone = static_cast<CGoPort*>(CGoObject::Clone());
    pClone->m_nImageWidth = m_nImageWidth;
    pClone->m_nImageHeight = m_nImageHeight;
    pClone->m_nFromSpot = m_nFromSpot;
    pClone->m_nToSpot = m_nToSpot;
    pClone->m_nStyle = m_nStyle;
    return pClone;
}

void CGoPort::RecalcSize()
{
    int nStyle = GetStyle();
    // A negative style means no image and a zero size.
    m_nImageWidth = nStyle < 0 ? 0 : GetImageWidth();
    m_nImageHeight = nStyle < 0 ? 0 : GetImageHeight();
    // Pixels at 100 % zoom in logical units: a 16-pixel cell is 50 units.
    CSize pixels = GoGlobals().GetPixelsPerScaleUnit();
    int nScale = GoGlobals().GetScaleBase();
    SetSize(::MulDiv(m_nImageWidth, nScale, pixels.cx), ::MulDiv(m_nImageHeight, nScale, pixels.cy));
    m_bLinkTargetMark = FALSE;
}

void CGoPort::SetStyle(int nStyle)
{
    if (nStyle == m_nStyle)
        return;
    // Erasing first clears the old image. A second erasing repaint follows only when the port
    // grew, so that it covers the larger area.
    Invalidate(TRUE);
    CSize before = GetSize();
    m_nStyle = nStyle;
    RecalcSize();
    CSize after = GetSize();
    if (after.cx > before.cx || after.cy > before.cy)
        Invalidate(TRUE);
}

CPoint CGoPort::GetLinkPoint(int nPortSpot) const
{
    CSize size = GetSize();
    int xCenter = m_rect.left + size.cx / 2;
    // The middle is one unit above the spot-location middle: top 100 and height 50 give 76.
    // Unknown spots give (0, 0).
    int yMiddle = m_rect.top - size.cy / 2 + 1;
    switch (nPortSpot)
    {
    case kGoPortCenter: return CPoint(xCenter, yMiddle);
    case kGoPortTop: return CPoint(xCenter, m_rect.top);
    case kGoPortRight: return CPoint(m_rect.right, yMiddle);
    case kGoPortBottom: return CPoint(xCenter, m_rect.bottom);
    case kGoPortLeft: return CPoint(m_rect.left, yMiddle);
    default: return CPoint(0, 0);
    }
}

int CGoPort::SpotToAngle(int nPortSpot) const
{
    // Angles are in degrees counter-clockwise from the right, matching the upward y axis. The
    // centre has no direction and gives -1.
    switch (nPortSpot)
    {
    case kGoPortCenter: return -1;
    case kGoPortTop: return 90;
    case kGoPortRight: return 0;
    case kGoPortBottom: return 270;
    case kGoPortLeft: return 180;
    default: return 0;
    }
}

void CGoPort::RemoveLink(CGoLink* pLink)
{
    // Removes the first matching entry; a link that is not in the list is ignored.
    POSITION pos = m_links.Find((CObject*)pLink);
    if (pos != NULL)
        m_links.RemoveAt(pos);
}

CGoLink* CGoPort::GetLink(int nIndex) const
{
    POSITION pos = m_links.FindIndex(nIndex);
    // Out-of-range indices give NULL.
    return pos != NULL ? static_cast<CGoLink*>(m_links.GetAt(pos)) : NULL;
}

int CGoPort::SetFromSpot(int nSpot)
{
    int nPrevious = m_nFromSpot;
    m_nFromSpot = nSpot;
    // Links are told only when the spot really changes; the old spot is returned either way.
    if (nSpot != nPrevious)
        NotifyLinks();
    return nPrevious;
}

int CGoPort::SetToSpot(int nSpot)
{
    int nPrevious = m_nToSpot;
    m_nToSpot = nSpot;
    if (nSpot != nPrevious)
        NotifyLinks();
    return nPrevious;
}

void CGoPort::NotifyLinks()
{
    // A link may re-route into anything but the list; walk a copy anyway.
    CObList links;
    links.AddTail(&m_links);
    for (POSITION pos = links.GetHeadPosition(); pos != NULL;)
        static_cast<CGoLink*>(links.GetNext(pos))->OnPortMoved();
}

void CGoPort::OnBoundsChanged(const CRect& rectPrevious)
{
    (void)rectPrevious;
    // Every bounds change, whether from a move or a resize, re-routes the attached links.
    NotifyLinks();
}

BOOL CGoPort::Draw(CDC* pDC)
{
    // Style -1 hides the port entirely.
    if (!IsVisible() || GetStyle() == -1)
        return TRUE;
    int nZoom = 100;
    // Zoom comes from the document's drawing view when there is one, otherwise from the port's own
    // view if it is a CGoView, and otherwise stays at 100; below kGoPortMinZoom nothing is drawn.
    if (m_pDocument != NULL && m_pDocument->GetDrawingView() != NULL)
        nZoom = m_pDocument->GetDrawingZoom();
    else if (CGoView* pView = DYNAMIC_DOWNCAST(CGoView, m_pView))
        nZoom = pView->GetZoom();
    if (nZoom < kGoPortMinZoom)
        return TRUE;
    CSize size = GetSize();
    // Printers get a black-outlined light gray triangle instead of bitmaps: it points down for a
    // top to-spot and right for any other.
    if (pDC->IsPrinting())
    {
        CGdiObject* pOldPen = pDC->SelectStockObject(BLACK_PEN);
        CGdiObject* pOldBrush = pDC->SelectStockObject(LTGRAY_BRUSH);
        POINT points[3];
        if (m_nToSpot == kGoPortTop)
            points[0] = { m_rect.left, m_rect.top }, points[1] = { m_rect.right, m_rect.top },
            points[2] = { m_rect.left + size.cx / 2, m_rect.bottom };
        else
            points[0] = { m_rect.left, m_rect.top }, points[1] = { m_rect.right, m_rect.top - size.cy / 2 },
            points[2] = { m_rect.left, m_rect.bottom };
        pDC->Polygon(points, 3);
        pDC->SelectObject(pOldPen);
        pDC->SelectObject(pOldBrush);
        return TRUE;
    }
    CBitmap* pImages = GetImageBitmap();
    if (pImages == NULL || pImages->GetSafeHandle() == NULL)
        return TRUE;
    CBitmap* pMask = GetMaskBitmap();
    CDC& imageDC = *SelectStrip(s_pImageDC, pImages);
    // Source x of this port's cell inside the strip; the cell is read from the strip's top row.
    int xCell = GetImageOffset();
    if (pMask == NULL || pMask->GetSafeHandle() == NULL)
    {
        // The height is negative because logical y grows upward, so the image runs down from the
        // top edge.
        pDC->StretchBlt(m_rect.left, m_rect.top, size.cx, -size.cy, &imageDC, xCell, 0, m_nImageWidth,
                        m_nImageHeight, SRCCOPY);
        return TRUE;
    }
    HPALETTE hPalette = GoGlobals().GetPaletteHandle();
    // The shared palette is selected into the image DC for the blits and put back after them.
    HPALETTE hOldPalette = hPalette != NULL ? ::SelectPalette(imageDC, hPalette, FALSE) : NULL;
    CDC& maskDC = *SelectStrip(s_pMaskDC, pMask);
    // The mask clears the cell's place, the image fills it: a transparent
    // image. At 100 % it keeps its own pixel size (the port's logical size
    // at 100 % is that size, so the copy is one to one); at other zooms it
    // fills the port.
    CSize target = size;
    if (nZoom == 100)
    {
        CSize pixels = GoGlobals().GetPixelsPerScaleUnit();
        int nScale = GoGlobals().GetScaleBase();
        target = CSize(::MulDiv(m_nImageWidth, nScale, pixels.cx), ::MulDiv(m_nImageHeight, nScale, pixels.cy));
    }
    pDC->StretchBlt(m_rect.left, m_rect.top, target.cx, -target.cy, &maskDC, xCell, 0, m_nImageWidth,
                    m_nImageHeight, SRCAND);
    pDC->StretchBlt(m_rect.left, m_rect.top, target.cx, -target.cy, &imageDC, xCell, 0, m_nImageWidth,
                    m_nImageHeight, SRCPAINT);
    if (hPalette != NULL)
        ::SelectPalette(imageDC, hOldPalette, FALSE);
    return TRUE;
}
