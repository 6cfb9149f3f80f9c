/*
 * Draws a picture either from a named bitmap resource, loaded lazily on the first draw, or from a
 * DIB file read when the file name is set. Pixel sizes are turned into logical units through a DC
 * prepared at 100 %, and the picture is painted into the object's rectangle with y growing upward.
 * Serialization writes the resource name first, and its emptiness decides which of the two layouts
 * follows.
 */
#include <diagram/diagram.h>

#include <cstdlib>

IMPLEMENT_SERIAL(CGoBitmap, CGoObject, 2)

namespace
{
const UINT kLoadAsDibSection = LR_CREATEDIBSECTION | LR_DEFAULTSIZE;  // 0x2040

// Converts a size in pixels to logical units as the main window shows it
// at 100 %.
CSize PixelsToUnits(CSize pixels)
{
    CWnd* pMain = AfxGetMainWnd();
    // Without a main window, GetDC(NULL) returns the screen DC.
    HWND hWnd = pMain != NULL ? pMain->GetSafeHwnd() : NULL;
    HDC hDC = ::GetDC(hWnd);
    CDC dc;
    dc.Attach(hDC);
    int nSaved = dc.SaveDC();
    GoGlobals().PrepareDC(&dc, FALSE, 100);
    dc.DPtoLP(&pixels);
    dc.RestoreDC(nSaved);
    dc.Detach();
    ::ReleaseDC(hWnd, hDC);
    // Absolute values are needed because the mapping may give a negative height when y grows
    // upward.
    return CSize(std::abs(pixels.cx), std::abs(pixels.cy));
}
}  // namespace

BOOL CDib2::LoadResource(HINSTANCE hInstance, LPCTSTR lpszName)
{
    HBITMAP hBitmap = (HBITMAP)::LoadImage(hInstance, lpszName, IMAGE_BITMAP, 0, 0, kLoadAsDibSection);
    return hBitmap != NULL && AttachBitmap(hBitmap);
}

BOOL CDib2::AttachBitmap(HBITMAP hBitmap)
{
    // Any bitmap already held is released first; if Attach then fails, the object is left empty.
    DeleteObject();
    if (!Attach(hBitmap))
        return FALSE;
    GetBitmap(&m_bm);
    return TRUE;
}

CGoBitmap::~CGoBitmap()
{
    delete m_pDib;
}

void CGoBitmap::Serialize(CArchive& ar)
{
    CGoObject::Serialize(ar);
    if (ar.IsStoring())
    {
        ar << m_strResource;
        // The resource layout stores height before width, and loading must read them in that same
        // order.
        if (m_strResource.IsEmpty())
            ar << m_strFileName << (WORD)m_bStretch;
        else
            ar << (DWORD)m_nResHeight << (DWORD)m_nResWidth << (WORD)m_bStretch;
        return;
    }
    ar >> m_strResource;
    WORD wStretch;
    if (m_strResource.IsEmpty())
    {
        CString strFileName;
        ar >> strFileName >> wStretch;
        m_bStretch = wStretch;
        // Reading the picture again is not a change: the flags stay as stored.
        WORD wFlags = m_wFlags;
        SetFileName(strFileName);
        m_wFlags = wFlags;
        return;
    }
    DWORD dwHeight, dwWidth;
    ar >> dwHeight >> dwWidth >> wStretch;
    m_nResHeight = (int)dwHeight;
    m_nResWidth = (int)dwWidth;
    m_bStretch = wStretch;
}

CGoObject* CGoBitmap::Clone() const
{
    CGoBitmap* pClone = static_cast<CGoBitmap*>(CGoObject::Clone());
    pClone->SetFileName(m_strFileName);
    return pClone;
}

BOOL CGoBitmap::SetFileName(LPCTSTR lpszFileName)
{
    // An unchanged name returns TRUE at once and does not read the file again.
    if (m_strFileName == lpszFileName)
        return TRUE;
    // The name is stored before the open, so a failed open changes the name but keeps the old DIB
    // and returns FALSE.
    m_strFileName = lpszFileName;
    CFile file;
    CFileException error;
    if (!file.Open(lpszFileName, CFile::modeRead | CFile::shareDenyNone, &error))
        return FALSE;
    if (m_pDib == NULL)
        m_pDib = new CGoDib;
    BOOL bRead = m_pDib->Read(file);
    if (bRead)
        SetSize(PixelsToUnits(CSize(m_pDib->Width(), std::abs(m_pDib->Height()))));
    Invalidate(TRUE);
    return bRead;
}

void CGoBitmap::SetResource(LPCTSTR lpszName, int cx, int cy)
{
    m_strResource = lpszName;
    m_nResWidth = cx;
    m_nResHeight = cy;
}

void CGoBitmap::FillGrey(CDC* pDC)
{
    ::FillRect(*pDC, &m_rect, (HBRUSH)::GetStockObject(LTGRAY_BRUSH));
}

BOOL CGoBitmap::DrawResource(CDC* pDC)
{
    if (!m_bResLoaded)
    {
        HINSTANCE hInstance = AfxFindResourceHandle(m_strResource, RT_BITMAP);
        m_bResLoaded = m_resBitmap.LoadResource(hInstance, m_strResource);
        if (!m_bResLoaded)
            return FALSE;
    }
    CDC memory;
    if (!memory.CreateCompatibleDC(pDC))
        return FALSE;
    HGDIOBJ hOld = ::SelectObject(memory, m_resBitmap.GetSafeHandle());
    if (hOld == NULL)
        return FALSE;
    CSize size = GetSize();
    // The source rectangle uses the stored width and height, not the bitmap's own size. The
    // negative destination height draws downward from the top edge.
    pDC->StretchBlt(m_rect.left, m_rect.top, size.cx, -size.cy, &memory, 0, 0, m_nResWidth, m_nResHeight, SRCCOPY);
    ::SelectObject(memory, hOld);
    return TRUE;
}

BOOL CGoBitmap::Draw(CDC* pDC)
{
    if (!IsVisible())
        return TRUE;
    if (!m_strResource.IsEmpty())
    {
        // A resource that cannot be loaded or selected shows as a light grey box filling the
        // bounds.
        if (!DrawResource(pDC))
            FillGrey(pDC);
        return TRUE;
    }
    if (m_pDib == NULL || m_pDib->IsEmpty())
        return TRUE;
    const BITMAPINFO* pInfo = m_pDib->GetInfo();
    LONG nWidth = m_pDib->Width(), nHeight = std::abs(m_pDib->Height());
    // On screen and without stretching, the DIB is drawn at its own pixel size. When printing, it
    // is always stretched to the logical size.
    if (!m_bStretch && !pDC->IsPrinting())
    {
        ::SetDIBitsToDevice(*pDC, m_rect.left, m_rect.top, nWidth & 0xFFFF, nHeight & 0xFFFF, 0, 0, 0,
                            nHeight, m_pDib->GetBits(), pInfo, DIB_RGB_COLORS);
        return TRUE;
    }
    CSize size = GetSize();
    ::StretchDIBits(*pDC, m_rect.left, m_rect.top, size.cx, -size.cy, 0, 0, nWidth, nHeight,
                    m_pDib->GetBits(), pInfo, DIB_RGB_COLORS, SRCCOPY);
    return TRUE;
}
