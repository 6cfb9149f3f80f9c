/*
 * Wraps GDI objects and device contexts so that each handle maps to one framework object through
 * the thread's gdiObjects and dcs maps. Attach makes an object the permanent owner of a handle,
 * Detach clears it without freeing the handle, and FromHandle gives the permanent owner or a
 * temporary wrapper that DeleteTempMap frees. CDC holds an output handle and an attribute handle:
 * setters change both and return the attribute DC's previous value, while queries read the
 * attribute DC. The window DC classes get their handle in the constructor and detach it before
 * releasing it in the destructor.
 */
#include "handlemap.h"

IMPLEMENT_DYNCREATE(CGdiObject, CObject)
IMPLEMENT_DYNAMIC(CPen, CGdiObject)
IMPLEMENT_DYNAMIC(CBrush, CGdiObject)
IMPLEMENT_DYNAMIC(CFont, CGdiObject)
IMPLEMENT_DYNAMIC(CBitmap, CGdiObject)
IMPLEMENT_DYNAMIC(CPalette, CGdiObject)
IMPLEMENT_DYNAMIC(CRgn, CGdiObject)
IMPLEMENT_DYNCREATE(CDC, CObject)
IMPLEMENT_DYNAMIC(CPaintDC, CDC)
IMPLEMENT_DYNAMIC(CClientDC, CDC)
IMPLEMENT_DYNAMIC(CWindowDC, CDC)

// ---------------------------------------------------------------- GDI objects

CGdiObject* CGdiObject::FromHandle(HGDIOBJ hObject)
{
    // Returns the permanent owner of the handle, or a wrapper made on demand that lives only until
    // DeleteTempMap; a NULL handle gives NULL.
    return AfxGetWndState()->gdiObjects.FromHandle(hObject);
}

void CGdiObject::DeleteTempMap()
{
    // Every pointer that FromHandle returned as a temporary is invalid after this.
    AfxGetWndState()->gdiObjects.DeleteTemp();
}

BOOL CGdiObject::Attach(HGDIOBJ hObject)
{
    // A NULL handle gives FALSE, so the Create and Load wrappers below report a failed API call
    // through this result; any temporary wrapping the same handle is dropped.
    return AfxGetWndState()->gdiObjects.Attach(this, hObject);
}

HGDIOBJ CGdiObject::Detach()
{
    // The map entry goes only if this object is the handle's permanent owner; m_hObject is cleared
    // and the handle is returned undeleted.
    return AfxGetWndState()->gdiObjects.Detach(this, m_hObject);
}

BOOL CGdiObject::DeleteObject()
{
    if (m_hObject == NULL)
        return FALSE;
    // Detaching first keeps the map from ever holding a handle that is already deleted.
    return ::DeleteObject(Detach());
}

BOOL CBrush::CreatePatternBrush(CBitmap* pBitmap)
{
    return Attach(::CreatePatternBrush((HBITMAP)pBitmap->GetSafeHandle()));
}

BOOL CFont::CreatePointFont(int nPointSize, LPCTSTR lpszFaceName, CDC* pDC)
{
    LOGFONT lf = {};
    lf.lfCharSet = DEFAULT_CHARSET;
    lstrcpyn(lf.lfFaceName, lpszFaceName, LF_FACESIZE);
    // With no DC given, the screen DC is borrowed and released once the height is known.
    HDC hDC = pDC != NULL ? pDC->m_hAttribDC : ::GetDC(NULL);
    // Tenths of a point to logical units of the DC.
    POINT pt = { 0, ::MulDiv(::GetDeviceCaps(hDC, LOGPIXELSY), nPointSize, 720) };
    // The origin is mapped and subtracted so that window and viewport offsets cancel and only the
    // scale remains; at 96 dpi, 120 tenths (12 pt) gives MulDiv(96,120,720) = 16 pixels, so
    // lfHeight is -16 in MM_TEXT.
    POINT ptOrg = { 0, 0 };
    ::DPtoLP(hDC, &pt, 1);
    ::DPtoLP(hDC, &ptOrg, 1);
    // abs covers mapping modes whose y axis points up; the negative height asks GDI for character
    // height, not cell height.
    lf.lfHeight = -abs(pt.y - ptOrg.y);
    if (pDC == NULL)
        ::ReleaseDC(NULL, hDC);
    return CreateFontIndirect(&lf);
}

BOOL CBitmap::LoadBitmap(LPCTSTR lpszResourceName)
{
    return Attach(::LoadBitmap(AfxGetResourceHandle(), lpszResourceName));
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight)
{
    return Attach(::CreateCompatibleBitmap(pDC->GetSafeHdc(), nWidth, nHeight));
}

CSize CBitmap::GetBitmapDimension() const
{
    // Stays 0 by 0 if the call fails.
    SIZE size = { 0, 0 };
    ::GetBitmapDimensionEx((HBITMAP)m_hObject, &size);
    return size;
}

BOOL CPalette::CreateHalftonePalette(CDC* pDC)
{
    return Attach(::CreateHalftonePalette(pDC->GetSafeHdc()));
}

// ---------------------------------------------------------------- CDC

CDC::CDC() : m_hDC(NULL), m_hAttribDC(NULL), m_bPrinting(FALSE)
{
}

CDC::~CDC()
{
    // The window DC destructors detach first, so their borrowed DCs are not deleted here.
    if (m_hDC != NULL)
        DeleteDC();
}

CDC* CDC::FromHandle(HDC hDC)
{
    return AfxGetWndState()->dcs.FromHandle(hDC);
}

void CDC::DeleteTempMap()
{
    AfxGetWndState()->dcs.DeleteTemp();
}

BOOL CDC::Attach(HDC hDC)
{
    return AfxGetWndState()->dcs.Attach(this, hDC);
}

HDC CDC::Detach()
{
    return AfxGetWndState()->dcs.Detach(this, m_hDC);
}

BOOL CDC::DeleteDC()
{
    if (m_hDC == NULL)
        return FALSE;
    return ::DeleteDC(Detach());
}

CWnd* CDC::GetWindow() const
{
    return CWnd::FromHandle(::WindowFromDC(m_hDC));
}

CGdiObject* CDC::SelectGdiObject(HGDIOBJ hObject)
{
    HGDIOBJ hOld = NULL;
    // When both members hold the same handle it is selected once; the returned previous object
    // comes from the attribute DC when there is one.
    if (m_hDC != m_hAttribDC && m_hDC != NULL)
        hOld = ::SelectObject(m_hDC, hObject);
    if (m_hAttribDC != NULL)
        hOld = ::SelectObject(m_hAttribDC, hObject);
    return CGdiObject::FromHandle(hOld);
}

// Attribute setters change both DCs and answer from the attribute DC.
#define AFX_BOTH_DCS(call_out, call_attr, type) \
    type result = 0; \
    if (m_hDC != m_hAttribDC && m_hDC != NULL) result = call_out; \
    if (m_hAttribDC != NULL) result = call_attr; \
    return result;

// If both handles are NULL, 0 is returned and nothing changes.
COLORREF CDC::SetTextColor(COLORREF c) { AFX_BOTH_DCS(::SetTextColor(m_hDC, c), ::SetTextColor(m_hAttribDC, c), COLORREF) }
COLORREF CDC::SetBkColor(COLORREF c) { AFX_BOTH_DCS(::SetBkColor(m_hDC, c), ::SetBkColor(m_hAttribDC, c), COLORREF) }
int CDC::SetBkMode(int n) { AFX_BOTH_DCS(::SetBkMode(m_hDC, n), ::SetBkMode(m_hAttribDC, n), int) }
int CDC::SetROP2(int n) { AFX_BOTH_DCS(::SetROP2(m_hDC, n), ::SetROP2(m_hAttribDC, n), int) }
int CDC::SetMapMode(int n) { AFX_BOTH_DCS(::SetMapMode(m_hDC, n), ::SetMapMode(m_hAttribDC, n), int) }
int CDC::SetStretchBltMode(int n) { AFX_BOTH_DCS(::SetStretchBltMode(m_hDC, n), ::SetStretchBltMode(m_hAttribDC, n), int) }
UINT CDC::SetTextAlign(UINT n) { AFX_BOTH_DCS(::SetTextAlign(m_hDC, n), ::SetTextAlign(m_hAttribDC, n), UINT) }

#define AFX_BOTH_DCS_POINT(fn, a, b, T) \
    T result; \
    if (m_hDC != m_hAttribDC && m_hDC != NULL) fn(m_hDC, a, b, &result); \
    if (m_hAttribDC != NULL) fn(m_hAttribDC, a, b, &result); \
    return result;

// The returned point or size is the attribute DC's previous value.
CPoint CDC::SetViewportOrg(int x, int y) { AFX_BOTH_DCS_POINT(::SetViewportOrgEx, x, y, POINT) }
CPoint CDC::OffsetViewportOrg(int x, int y) { AFX_BOTH_DCS_POINT(::OffsetViewportOrgEx, x, y, POINT) }
CSize CDC::SetViewportExt(int x, int y) { AFX_BOTH_DCS_POINT(::SetViewportExtEx, x, y, SIZE) }
CPoint CDC::SetWindowOrg(int x, int y) { AFX_BOTH_DCS_POINT(::SetWindowOrgEx, x, y, POINT) }
CPoint CDC::OffsetWindowOrg(int x, int y) { AFX_BOTH_DCS_POINT(::OffsetWindowOrgEx, x, y, POINT) }
CSize CDC::SetWindowExt(int x, int y) { AFX_BOTH_DCS_POINT(::SetWindowExtEx, x, y, SIZE) }

CPoint CDC::MoveTo(int x, int y) { AFX_BOTH_DCS_POINT(::MoveToEx, x, y, POINT) }

BOOL CDC::LineTo(int x, int y)
{
    // Only the output DC draws; the attribute DC's current position is moved to the line's end so
    // later queries agree with it.
    if (m_hAttribDC != NULL && m_hAttribDC != m_hDC)
        ::MoveToEx(m_hAttribDC, x, y, NULL);
    return ::LineTo(m_hDC, x, y);
}

void CDC::DPtoLP(LPSIZE lpSize) const
{
    // The size is converted as the difference of two mapped points so origins cancel: with window
    // origin (100,0) in MM_TEXT, (10,5) maps to (110,5) minus (100,0), giving (10,5).
    POINT pts[2] = { { 0, 0 }, { lpSize->cx, lpSize->cy } };
    ::DPtoLP(m_hAttribDC, pts, 2);
    lpSize->cx = pts[1].x - pts[0].x;
    lpSize->cy = pts[1].y - pts[0].y;
}

void CDC::LPtoDP(LPSIZE lpSize) const
{
    POINT pts[2] = { { 0, 0 }, { lpSize->cx, lpSize->cy } };
    ::LPtoDP(m_hAttribDC, pts, 2);
    lpSize->cx = pts[1].x - pts[0].x;
    lpSize->cy = pts[1].y - pts[0].y;
}

namespace
{
// HIMETRIC units are hundredths of a millimetre, 2540 to the inch.
const int kHimetricPerInch = 2540;
}  // namespace

void CDC::HIMETRICtoDP(LPSIZE lpSize) const
{
    // At 96 dpi, 2540 HIMETRIC becomes 96 pixels.
    lpSize->cx = ::MulDiv(lpSize->cx, ::GetDeviceCaps(m_hAttribDC, LOGPIXELSX), kHimetricPerInch);
    lpSize->cy = ::MulDiv(lpSize->cy, ::GetDeviceCaps(m_hAttribDC, LOGPIXELSY), kHimetricPerInch);
}

void CDC::LPtoHIMETRIC(LPSIZE lpSize) const
{
    // Logical units go to device pixels first, then pixels to HIMETRIC using the attribute DC's
    // dots per inch.
    LPtoDP(lpSize);
    lpSize->cx = ::MulDiv(lpSize->cx, kHimetricPerInch, ::GetDeviceCaps(m_hAttribDC, LOGPIXELSX));
    lpSize->cy = ::MulDiv(lpSize->cy, kHimetricPerInch, ::GetDeviceCaps(m_hAttribDC, LOGPIXELSY));
}

CSize CDC::GetTextExtent(LPCTSTR lpszString, int nCount) const
{
    SIZE size = { 0, 0 };
    ::GetTextExtentPoint32(m_hAttribDC, lpszString, nCount, &size);
    return size;
}

CSize CDC::GetOutputTextExtent(LPCTSTR lpszString, int nCount) const
{
    SIZE size = { 0, 0 };
    ::GetTextExtentPoint32(m_hDC, lpszString, nCount, &size);
    return size;
}

// An opaque ExtTextOut with no text fills the rectangle with the background colour, which stays
// changed on the output DC afterwards.
void CDC::FillSolidRect(LPCRECT lpRect, COLORREF clr)
{
    ::SetBkColor(m_hDC, clr);
    ::ExtTextOut(m_hDC, 0, 0, ETO_OPAQUE, lpRect, NULL, 0, NULL);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF clr)
{
    // Negative cx or cy give a rectangle extending left or up from x, y; Draw3dRect uses -1 to
    // fill the single column or row before the far edge.
    RECT rect = { x, y, x + cx, y + cy };
    FillSolidRect(&rect, clr);
}

void CDC::Draw3dRect(LPCRECT lpRect, COLORREF clrTopLeft, COLORREF clrBottomRight)
{
    Draw3dRect(lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top,
               clrTopLeft, clrBottomRight);
}

void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF clrTopLeft, COLORREF clrBottomRight)
{
    // For 0,0,10,5: top row covers columns 0 to 8, left column rows 0 to 3, right column is column
    // 9, bottom row is row 4, so no pixel is drawn twice.
    FillSolidRect(x, y, cx - 1, 1, clrTopLeft);
    FillSolidRect(x, y, 1, cy - 1, clrTopLeft);
    FillSolidRect(x + cx, y, -1, cy, clrBottomRight);
    FillSolidRect(x, y + cy, cx, -1, clrBottomRight);
}

CBrush* CDC::GetHalftoneBrush()
{
    // One per process: an 8x8 checkerboard made once and kept.
    static HBRUSH hBrush = []() {
        WORD pattern[8];
        for (int i = 0; i < 8; ++i)
            pattern[i] = (WORD)(0x5555 << (i & 1));
        HBITMAP hBitmap = ::CreateBitmap(8, 8, 1, 1, pattern);
        HBRUSH h = ::CreatePatternBrush(hBitmap);
        ::DeleteObject(hBitmap);
        return h;
    }();
    // The wrapper may be temporary, but the brush handle itself is never deleted.
    return CBrush::FromHandle(hBrush);
}

void CDC::DrawDragRect(LPCRECT lpRect, SIZE size, LPCRECT lpRectLast, SIZE sizeLast,
                       CBrush* pBrush, CBrush* pBrushLast)
{
    // The visible frame: the outer rectangle less the inner one.
    CRgn rgnNew, rgnOutside, rgnInside;
    rgnOutside.CreateRectRgnIndirect(lpRect);
    CRect rect(lpRect);
    rect.InflateRect(-size.cx, -size.cy);
    // When the border is wider than half the rectangle the inflated rectangle is inverted, the
    // intersection is empty, and the whole rectangle becomes the frame: a 10 by 10 rectangle with
    // size 6 is filled entirely.
    rect.IntersectRect(&rect, lpRect);
    rgnInside.CreateRectRgnIndirect(&rect);
    rgnNew.CreateRectRgn(0, 0, 0, 0);
    // XOR of a rectangle with one inside it leaves just the border.
    rgnNew.CombineRgn(&rgnOutside, &rgnInside, RGN_XOR);

    if (pBrush == NULL)
        pBrush = GetHalftoneBrush();
    if (pBrushLast == NULL)
        pBrushLast = pBrush;

    CRgn rgnLast, rgnUpdate;
    if (lpRectLast != NULL)
    {
        rgnLast.CreateRectRgn(0, 0, 0, 0);
        // The two rectangle regions are reused for the previous frame.
        rgnOutside.SetRectRgn(lpRectLast);
        rect = lpRectLast;
        rect.InflateRect(-sizeLast.cx, -sizeLast.cy);
        rect.IntersectRect(&rect, lpRectLast);
        rgnInside.SetRectRgn(&rect);
        rgnLast.CombineRgn(&rgnOutside, &rgnInside, RGN_XOR);
        // With one brush only the difference needs painting.
        if (pBrush->m_hObject == pBrushLast->m_hObject)
        {
            rgnUpdate.CreateRectRgn(0, 0, 0, 0);
            // Pixels in both frames would be inverted twice and cancel, so one PATINVERT over the
            // XOR erases the old frame and draws the new in a single pass.
            rgnUpdate.CombineRgn(&rgnLast, &rgnNew, RGN_XOR);
        }
    }

    CRect rectBox;
    // With different brushes the old frame is inverted again with its own brush, then the whole
    // new frame is drawn.
    if (pBrush->m_hObject != pBrushLast->m_hObject && lpRectLast != NULL)
    {
        // Erase the old frame with its own brush first.
        SelectClipRgn(&rgnLast);
        // PatBlt covers the clip box, and the clip region limits it to the frame.
        GetClipBox(&rectBox);
        CBrush* pOld = SelectObject(pBrushLast);
        PatBlt(rectBox.left, rectBox.top, rectBox.Width(), rectBox.Height(), PATINVERT);
        SelectObject(pOld);
    }
    // rgnUpdate has a handle only in the same-brush case above.
    SelectClipRgn(rgnUpdate.m_hObject != NULL ? &rgnUpdate : &rgnNew);
    GetClipBox(&rectBox);
    CBrush* pOld = SelectObject(pBrush);
    PatBlt(rectBox.left, rectBox.top, rectBox.Width(), rectBox.Height(), PATINVERT);
    SelectObject(pOld);
    SelectClipRgn(NULL);
}

// ---------------------------------------------------------------- window DCs

CPaintDC::CPaintDC(CWnd* pWnd) : m_hWnd(pWnd->m_hWnd)
{
    // m_ps keeps what BeginPaint filled in, since EndPaint needs it.
    Attach(::BeginPaint(m_hWnd, &m_ps));
}

CPaintDC::~CPaintDC()
{
    // Detached before EndPaint so the CDC destructor does not call DeleteDC on the paint DC.
    Detach();
    ::EndPaint(m_hWnd, &m_ps);
}

CClientDC::CClientDC(CWnd* pWnd) : m_hWnd(pWnd->GetSafeHwnd())
{
    // Detached and released in the destructor, which leaves the CDC destructor nothing to delete.
    Attach(::GetDC(m_hWnd));
}

CClientDC::~CClientDC()
{
    ::ReleaseDC(m_hWnd, Detach());
}

CWindowDC::CWindowDC(CWnd* pWnd) : m_hWnd(pWnd->GetSafeHwnd())
{
    // The window DC covers the nonclient area too, such as the caption and borders.
    Attach(::GetWindowDC(m_hWnd));
}

CWindowDC::~CWindowDC()
{
    ::ReleaseDC(m_hWnd, Detach());
}
