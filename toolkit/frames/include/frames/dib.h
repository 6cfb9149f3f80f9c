// Pictures as device-independent bitmaps (SECPicture, SECDib) and a device
// context for flicker-free painting (SECOffscreenDC).
//
// A picture is a 40-byte BITMAPINFOHEADER with its colour table, the pixel
// rows bottom row first, each padded to a multiple of 4 bytes, and a palette
// made from the colour table (none above 8 bits per pixel). Header and pixel
// blocks live in global memory and go to the GDI as they are.
//
// GUARANTEES
// - A picture is either empty or whole: its pixel block holds height x row
//   bytes, its colour table every entry the header names. A load that fails
//   for any reason (unreadable file, first bytes not "BM", sizes that lie,
//   too little memory) reports FALSE and keeps the previous picture as it was;
//   Serialize throws a CArchiveException then, with the picture kept too.
// - BMP files and archives carry the same bytes: the 14-byte file header,
//   the 40-byte info header (image size stored as 0), the colour table (2, 16
//   or 256 entries for 1, 4 or 8 bits per pixel, none above), then the rows.
//   A 5-pixel row takes 8 bytes at 8 bits per pixel and 16 at 24.
// - Loading refuses, whole: a pixel offset below 54 or past the end of the
//   file; a header shorter than 40 bytes or longer than the offset allows; a
//   colour count beyond the table that the bits per pixel allow, or a table
//   that does not fit before the pixels; a width or height of 0, negative
//   (top-down rows) or above kMaxDibSide; rows of more than kMaxDibBytes in
//   all; fewer pixel bytes than the rows need; compressed rows; planes other
//   than 1; bits per pixel other than 1, 4, 8, 16, 24 or 32. Headers longer
//   than 40 bytes are read as their first 40.
// - StretchDraw uses a halftone palette and stretch mode when the screen's
//   colour depth differs from the picture's.
// - SECOffscreenDC paints in the target's logical coordinates and mapping
//   (mapping mode, origins and extents) into a bitmap the size of the
//   rectangle, and copies it onto the rectangle of the target when destroyed.
//   It throws CResourceException (and holds nothing) when the target is NULL
//   or the memory context or bitmap cannot be made.
//
// LIMITS
// - GUI-thread objects; no lock.
// - A derived picture format's ReadImage leaves a whole picture as above
//   (header, table, padded rows); Finalize then adds the palette.
#pragma once

#include <framework/framework.h>

const LONG kMaxDibSide = 32768;
const DWORD kMaxDibBytes = 256u << 20;

class SECPicture : public CObject
{
    DECLARE_DYNAMIC(SECPicture)
public:
    // Takes the screen's depth, read once and kept until ForgetScreenDepth.
    SECPicture();
    ~SECPicture() override;
    // The display changed (WM_DISPLAYCHANGE; the toolkit frames call it):
    // the next picture reads the screen's depth again.
    static void ForgetScreenDepth();

    // The palette of the colour table; none above 8 bits per pixel.
    virtual BOOL CreatePalette();
    virtual BOOL LoadFile(LPCTSTR lpszPath);
    // Reads a picture from the file's current position; keeps the old one on failure.
    virtual BOOL Read(CFile* pFile);
    virtual BOOL SaveFile(LPCTSTR lpszPath);
    virtual BOOL Write(CFile* pFile);
    // Frees the picture: an empty picture.
    virtual void Clear();
    // Completes a picture that ReadImage read: palette, halftone flag.
    virtual BOOL Finalize();
    virtual BOOL BeforeWrite() { return TRUE; }
    virtual BOOL AfterWrite() { return TRUE; }
    virtual BOOL WriteImage(CFile* pFile) = 0;
    virtual BOOL ReadImage(CFile* pFile) = 0;

    BOOL IsEmpty() const { return m_image.pPixels == NULL; }
    int GetWidth() const { return m_image.nWidth; }
    int GetHeight() const { return m_image.nHeight; }
    int GetBitsPerPixel() const { return m_image.nBitsPerPixel; }
    // Colour-table entries: 2, 16 or 256 for 1, 4 or 8 bits per pixel, else 0.
    int GetColorCount() const { return m_image.nColors; }
    // Bytes of one padded row.
    DWORD GetRowBytes() const { return m_image.nRowBytes; }
    const BYTE* GetPixels() const { return m_image.pPixels; }
    const BITMAPINFO* GetInfo() const { return m_image.pInfo; }
    const RGBQUAD* GetColorTable() const { return m_image.pInfo != NULL ? m_image.pInfo->bmiColors : NULL; }
    CPalette* GetPalette() const { return m_image.pPalette; }
    BOOL UsesHalftone() const { return m_image.bHalftone; }
    int GetScreenBitsPerPixel() const { return m_nScreenBitsPerPixel; }

protected:
    // Everything that makes up one picture, so that a failed load can put
    // the previous one back whole.
    struct Image
    {
        int nBitsPerPixel = 0;
        DWORD nRowBytes = 0;
        int nWidth = 0;
        int nHeight = 0;
        int nColors = 0;
        CPalette* pPalette = NULL;   // owned
        BYTE* pPixels = NULL;        // global memory, owned
        BITMAPINFO* pInfo = NULL;    // global memory: header and room for 256 colours, owned
        BOOL bHalftone = FALSE;
    };
    static void FreeImage(Image& image);
    // Runs readImage on an empty picture, then Finalize; on failure the
    // previous picture comes back.
    template <class ReadImageFn>
    BOOL ReplaceImage(ReadImageFn readImage)
    {
        Image previous = m_image;
        m_image = Image();
        if (readImage() && Finalize())
        {
            FreeImage(previous);
            return TRUE;
        }
        FreeImage(m_image);
        m_image = previous;
        return FALSE;
    }

    Image m_image;
    int m_nScreenBitsPerPixel;
    int m_nScreenPlanes;
};

class SECDib : public SECPicture
{
    DECLARE_SERIAL(SECDib)
public:
    SECDib() {}

    // The picture of a device-dependent bitmap (not selected into a DC):
    // its own bits per pixel up to 8, else 24. FALSE keeps the old picture.
    BOOL CreateFromBitmap(CDC* pDC, CBitmap* pBitmap);
    // StretchDIBits of the given bits, or of the picture's own when pBits
    // and pInfo are NULL; the number of scan lines drawn, 0 on failure.
    int StretchDraw(CDC* pDC, int x, int y, int nWidth, int nHeight, int xSrc, int ySrc, int nSrcWidth,
                    int nSrcHeight, const void* pBits = NULL, const BITMAPINFO* pInfo = NULL,
                    UINT nUsage = DIB_RGB_COLORS, DWORD dwRop = SRCCOPY);

    void Serialize(CArchive& ar) override;
    BOOL WriteImage(CFile* pFile) override;
    BOOL ReadImage(CFile* pFile) override;

private:
    // The BMP form, through the file or, when it is NULL, the archive.
    BOOL ReadBmp(CFile* pFile, CArchive* pArchive);
    BOOL WriteBmp(CFile* pFile, CArchive* pArchive);
};

class SECOffscreenDC : public CDC
{
    DECLARE_DYNAMIC(SECOffscreenDC)
public:
    // rect is in the target's logical coordinates.
    SECOffscreenDC(CDC* pTarget, const CRect& rect);
    ~SECOffscreenDC() override;

private:
    CDC* m_pTarget;
    CBitmap m_bitmap;
    HGDIOBJ m_hOldBitmap;
    CRect m_deviceRect;  // the rectangle in the target's device coordinates
};
