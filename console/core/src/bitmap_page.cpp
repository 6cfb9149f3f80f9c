/*
 * A property page that paints a bitmap resource at its top-left corner at natural size.
 * OnInitDialog loads the bitmap as a DIB section and turns it into m_picture, whose palette
 * becomes the page's current one. SetPalette realizes that palette and repaints when entries
 * changed; OnPaint selects and realizes the picture's palette before drawing.
 */
#include <console/bitmap_page.h>

IMPLEMENT_DYNCREATE(CPropertyPageBitmap, CPropertyPage)

BEGIN_MESSAGE_MAP(CPropertyPageBitmap, CPropertyPage)
    ON_WM_PAINT()
END_MESSAGE_MAP()

CPropertyPageBitmap::CPropertyPageBitmap() : m_nBitmapID(0), m_pCurrentPalette(NULL) {}

CPropertyPageBitmap::CPropertyPageBitmap(UINT nBitmapID, UINT nIDTemplate, UINT nIDCaption)
    : CPropertyPage(nIDTemplate, nIDCaption), m_nBitmapID(nBitmapID), m_pCurrentPalette(NULL)
{
}

BOOL CPropertyPageBitmap::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    LPCTSTR name = MAKEINTRESOURCE(m_nBitmapID);
    HBITMAP loaded = (HBITMAP)::LoadImage(AfxFindResourceHandle(name, RT_BITMAP), name, IMAGE_BITMAP,
                                          0, 0, LR_CREATEDIBSECTION);
    // A missing resource leaves m_picture empty, so OnPaint draws nothing; SetPalette still runs.
    if (loaded != NULL) {
        CBitmap bitmap;
        bitmap.Attach(loaded);
        CDC* pDC = GetDC();
        m_picture.CreateFromBitmap(pDC, &bitmap);
        ReleaseDC(pDC);
        bitmap.DeleteObject();
    }
    SetPalette(m_picture.GetPalette());
    return TRUE;
}

CPalette* CPropertyPageBitmap::SetPalette(CPalette* pPalette)
{
    CPalette* pPrevious = m_pCurrentPalette;
    m_pCurrentPalette = pPalette;
    if (pPalette != NULL && m_hWnd != NULL) {
        CClientDC dc(this);
        const MSG* pMsg = GetCurrentMessage();
        // While answering WM_PALETTECHANGED the palette is realized as a background palette, so
        // the page does not take the foreground palette from the window that changed it.
        BOOL bBackground = pMsg != NULL && pMsg->message == WM_PALETTECHANGED;
        CPalette* pOld = dc.SelectPalette(pPalette, bBackground);
        UINT nChanged = dc.RealizePalette();
        dc.SelectPalette(pOld, TRUE);
        // A realization that remapped nothing causes no repaint.
        if (nChanged > 0)
            Invalidate();
    }
    return pPrevious;
}

void CPropertyPageBitmap::OnPaint()
{
    CPaintDC dc(this);
    if (m_picture.IsEmpty())
        return;
    CPalette* pOld = NULL;
    if (m_picture.GetPalette() != NULL) {
        pOld = dc.SelectPalette(m_picture.GetPalette(), FALSE);
        dc.RealizePalette();
    }
    int width = m_picture.GetWidth(), height = m_picture.GetHeight();
    // Source and destination rectangles are equal, so the bitmap is copied one to one: a 200x120
    // picture fills (0,0) to (200,120).
    m_picture.StretchDraw(&dc, 0, 0, width, height, 0, 0, width, height, NULL, NULL, DIB_RGB_COLORS,
                          SRCCOPY);
    if (pOld != NULL)
        dc.SelectPalette(pOld, TRUE);
}
