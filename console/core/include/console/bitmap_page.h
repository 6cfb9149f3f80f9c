// CPropertyPageBitmap: the base of the console's wizard pages. It paints its
// panel bitmap, with the bitmap's own palette, in the page's top-left corner;
// everything else is the framework's property page.
//
// GUARANTEES
// - A page whose bitmap resource is missing shows no panel and works as a
//   plain property page.
// - The picture is drawn 1:1 from its full source rectangle.
#pragma once

#include <framework/framework.h>

#include <frames/dib.h>

class CPropertyPageBitmap : public CPropertyPage
{
    DECLARE_DYNCREATE(CPropertyPageBitmap)
public:
    CPropertyPageBitmap();
    CPropertyPageBitmap(UINT nBitmapID, UINT nIDTemplate, UINT nIDCaption = 0);

    // Makes the palette current and realises it; the previous one.
    CPalette* SetPalette(CPalette* pPalette);
    const SECDib& GetPicture() const { return m_picture; }

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    CBitmap m_bitmap;
    CPalette m_palette;
    UINT m_nBitmapID;
    SECDib m_picture;
    CPalette* m_pCurrentPalette;
};
