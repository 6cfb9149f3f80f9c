/*
 * Loads, saves and draws device-independent bitmaps. Each image is held in two fixed global
 * blocks: an info block with room for the largest colour table, and a pixel block of padded rows.
 * SECPicture owns the image and its palette and runs the load and save steps: Read passes
 * ReadImage to ReplaceImage, and Write runs BeforeWrite, WriteImage and AfterWrite in that order,
 * stopping at the first FALSE. SECDib parses and emits BMP data through either a CFile or a
 * CArchive, and can copy a GDI bitmap through GetDIBits. StretchDraw uses a halftone palette when
 * Finalize found that the picture's depth differs from the screen's. SECOffscreenDC is a memory DC
 * covering a device rectangle of a target DC, mapped like the target, and its destructor copies it
 * back.
 */
#include <frames/dib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

IMPLEMENT_DYNAMIC(SECPicture, CObject)
IMPLEMENT_SERIAL(SECDib, SECPicture, 1)
IMPLEMENT_DYNAMIC(SECOffscreenDC, CDC)

namespace
{
// The file header is handled as raw bytes: the type is at offset 0, the total size at offset 2 and
// the pixel offset at offset 10.
const DWORD kFileHeaderSize = 14;
// The size of a BITMAPINFOHEADER; larger headers found in a file are cut down to this size on
// read.
const DWORD kInfoHeaderSize = 40;
const WORD kBmpType = 0x4D42;  // "BM"
// Room kept after the info header: the largest colour table.
const DWORD kInfoBlockSize = kInfoHeaderSize + 256 * sizeof(RGBQUAD);
// Header and colour table of a file may not claim more than this.
const DWORD kMaxHeaderBytes = 64 * 1024;

// Colour-table entries a picture of this depth carries in its file.
int ColorsFor(int nBitsPerPixel)
{
    // Depths above 8 bits carry no colour table, so they get 0.
    return nBitsPerPixel == 1 ? 2 : nBitsPerPixel == 4 ? 16 : nBitsPerPixel == 8 ? 256 : 0;
}

DWORD PaddedRowBytes(int nBitsPerPixel, int nWidth)
{
    // Rows are rounded up to whole 4-byte words. The product is taken in 64 bits so that it cannot
    // wrap before the division. Example: 24 bits and width 5 give (120 + 31) / 32 * 4 = 16 bytes,
    // which is 15 bytes of pixels plus 1 pad byte.
    return (DWORD)(((ULONGLONG)nBitsPerPixel * nWidth + 31) / 32 * 4);
}

void* GlobalBlock(SIZE_T nBytes)
{
    // With GMEM_FIXED the returned handle is the pointer itself. Zero-filling leaves unused
    // colour-table entries and row padding at zero.
    return ::GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, nBytes);
}

// Reads n bytes from the file or the archive; FALSE when fewer came or the
// read failed.
BOOL ReadExactly(CFile* pFile, CArchive* pArchive, void* pBuffer, UINT nBytes)
{
    try
    {
        UINT nRead = pFile != NULL ? pFile->Read(pBuffer, nBytes) : pArchive->Read(pBuffer, nBytes);
        return nRead == nBytes;
    }
    catch (CException* e)
    {
        // MFC exceptions are heap objects owned by whoever catches them, so this one is deleted
        // here; the caller only sees FALSE.
        e->Delete();
        return FALSE;
    }
}
}  // namespace

namespace
{
// The screen's depth, read by the first picture and kept until the display
// changes: reading it takes a screen DC, which costs more than a small
// picture's whole load. 0 bits: not read yet.
std::atomic<int> g_nScreenBitsPerPixel(0);
// Planes is stored before bits in the constructor. So a reader that sees a nonzero bit count also
// sees the planes value.
std::atomic<int> g_nScreenPlanes(0);
}  // namespace

SECPicture::SECPicture()
{
    // Only the bit count is tested; a zero bit count makes the constructor read both values again.
    if (g_nScreenBitsPerPixel == 0)
    {
        HDC hScreen = ::GetDC(NULL);
        g_nScreenPlanes = ::GetDeviceCaps(hScreen, PLANES);
        g_nScreenBitsPerPixel = ::GetDeviceCaps(hScreen, BITSPIXEL);
        ::ReleaseDC(NULL, hScreen);
    }
    // Each picture copies the values, so a later ForgetScreenDepth affects only pictures built
    // after it.
    m_nScreenPlanes = g_nScreenPlanes;
    m_nScreenBitsPerPixel = g_nScreenBitsPerPixel;
}

void SECPicture::ForgetScreenDepth()
{
    // The next picture constructed reads the screen's depth again, for example after a display
    // mode change.
    g_nScreenBitsPerPixel = 0;
}

SECPicture::~SECPicture()
{
    FreeImage(m_image);
}

void SECPicture::FreeImage(Image& image)
{
    // delete accepts a null palette. The two global blocks are freed only when present, and the
    // Image is then reset.
    delete image.pPalette;
    if (image.pPixels != NULL)
        ::GlobalFree(image.pPixels);
    if (image.pInfo != NULL)
        ::GlobalFree(image.pInfo);
    image = Image();
}

void SECPicture::Clear()
{
    FreeImage(m_image);
}

BOOL SECPicture::CreatePalette()
{
    // Any old palette is dropped first, so a picture without a colour table ends up with no
    // palette and TRUE.
    delete m_image.pPalette;
    m_image.pPalette = NULL;
    if (m_image.pInfo == NULL || m_image.nColors == 0)
        return TRUE;
    const BITMAPINFOHEADER& header = m_image.pInfo->bmiHeader;
    // A biClrUsed of 0 means the full table for the depth.
    int nUsed = header.biClrUsed != 0 ? (int)header.biClrUsed : m_image.nColors;
    int nEntries = std::max(nUsed, m_image.nColors);
    // The vector is zero-filled, so entries past nUsed are black with no flags. Example: an 8-bit
    // picture whose biClrUsed is 16 gets 256 entries, and only the first 16 are copied.
    std::vector<BYTE> block(sizeof(LOGPALETTE) + nEntries * sizeof(PALETTEENTRY));
    LOGPALETTE* pLogPalette = (LOGPALETTE*)block.data();
    pLogPalette->palVersion = 0x300;
    pLogPalette->palNumEntries = (WORD)nEntries;
    for (int i = 0; i < nUsed; ++i)
    {
        const RGBQUAD& color = m_image.pInfo->bmiColors[i];
        pLogPalette->palPalEntry[i] = PALETTEENTRY{ color.rgbRed, color.rgbGreen, color.rgbBlue, 0 };
    }
    CPalette* pPalette = new CPalette;
    // On failure pPalette stays NULL, because it was cleared above.
    if (!pPalette->CreatePalette(pLogPalette))
    {
        delete pPalette;
        return FALSE;
    }
    m_image.pPalette = pPalette;
    return TRUE;
}

BOOL SECPicture::Finalize()
{
    if (!CreatePalette())
        return FALSE;
    // Example: an 8-bit picture on a 32-bit screen, or a 24-bit picture on an 8-bit screen, is
    // drawn halftoned.
    m_image.bHalftone = m_nScreenBitsPerPixel != m_image.nBitsPerPixel;
    return TRUE;
}

BOOL SECPicture::LoadFile(LPCTSTR lpszPath)
{
    CFile file;
    // shareDenyWrite keeps other writers out while the file is read. An Open failure returns FALSE
    // without throwing.
    if (!file.Open(lpszPath, CFile::modeRead | CFile::shareDenyWrite))
        return FALSE;
    return Read(&file);
}

BOOL SECPicture::Read(CFile* pFile)
{
    return ReplaceImage([&] { return ReadImage(pFile); });
}

BOOL SECPicture::SaveFile(LPCTSTR lpszPath)
{
    CFile file;
    // modeCreate truncates an existing file before writing.
    if (!file.Open(lpszPath, CFile::modeCreate | CFile::modeWrite))
        return FALSE;
    // CFile::Write reports errors as CFileException; here they become FALSE, and whatever was
    // already written stays in the file.
    try
    {
        return Write(&file);
    }
    catch (CFileException* e)
    {
        e->Delete();
        return FALSE;
    }
}

BOOL SECPicture::Write(CFile* pFile)
{
    // The && chain stops at the first step that fails, so AfterWrite runs only after a successful
    // WriteImage.
    return BeforeWrite() && WriteImage(pFile) && AfterWrite();
}

BOOL SECDib::ReadImage(CFile* pFile)
{
    return ReadBmp(pFile, NULL);
}

BOOL SECDib::WriteImage(CFile* pFile)
{
    return WriteBmp(pFile, NULL);
}

void SECDib::Serialize(CArchive& ar)
{
    // Serialize cannot return a result, so failures in either direction become a generic archive
    // exception.
    if (ar.IsStoring())
    {
        if (!WriteBmp(NULL, &ar))
            AfxThrowArchiveException(CArchiveException::generic);
    }
    else if (!ReplaceImage([&] { return ReadBmp(NULL, &ar); }))
        AfxThrowArchiveException(CArchiveException::generic);
}

BOOL SECDib::ReadBmp(CFile* pFile, CArchive* pArchive)
{
    // A file says how many bytes follow; an archive ends where a read comes up short.
    ULONGLONG nAvailable = pFile != NULL ? (ULONGLONG)pFile->GetLength() - pFile->GetPosition() : ~0ULL;

    BYTE fileHeader[kFileHeaderSize];
    if (!ReadExactly(pFile, pArchive, fileHeader, kFileHeaderSize))
        return FALSE;
    WORD wType;
    DWORD dwOffset;
    memcpy(&wType, fileHeader, sizeof wType);
    memcpy(&dwOffset, fileHeader + 10, sizeof dwOffset);
    // The checks are: the type must be BM, the pixels must start past both headers, the offset
    // must lie within the bytes left, and the header plus table must fit within kMaxHeaderBytes,
    // which bounds the vector allocated next. For an archive nAvailable is the largest value, so
    // only the first, second and last checks limit it.
    if (wType != kBmpType || dwOffset < kFileHeaderSize + kInfoHeaderSize || dwOffset > nAvailable ||
        dwOffset - kFileHeaderSize > kMaxHeaderBytes)
        return FALSE;

    // Info header and colour table, up to the pixels.
    std::vector<BYTE> headerBlock(dwOffset - kFileHeaderSize);
    if (!ReadExactly(pFile, pArchive, headerBlock.data(), (UINT)headerBlock.size()))
        return FALSE;
    BITMAPINFOHEADER header;
    memcpy(&header, headerBlock.data(), sizeof header);
    // biSize may exceed 40 (a later header version), but it must fit in the block read.
    if (header.biSize < kInfoHeaderSize || header.biSize > headerBlock.size())
        return FALSE;
    int nBits = header.biBitCount;
    // Only uncompressed BI_RGB data with one plane and a listed depth is accepted. A height below
    // 1 also rejects top-down bitmaps, whose height is negative. kMaxDibSide bounds each side.
    if (header.biWidth < 1 || header.biWidth > kMaxDibSide || header.biHeight < 1 || header.biHeight > kMaxDibSide ||
        header.biPlanes != 1 || header.biCompression != BI_RGB ||
        (nBits != 1 && nBits != 4 && nBits != 8 && nBits != 16 && nBits != 24 && nBits != 32))
        return FALSE;

    int nColors = ColorsFor(nBits);
    // A biClrUsed on a 16-, 24- or 32-bit file is ignored, so no table is copied for it.
    if (nColors == 0)
        header.biClrUsed = 0;
    if (header.biClrUsed > (DWORD)nColors)
        return FALSE;
    // Example: a 4-bit file with biClrUsed 0 and offset 118 has a 104-byte block, and 40 + 16 * 4
    // = 104 fits exactly.
    DWORD nTableEntries = header.biClrUsed != 0 ? header.biClrUsed : (DWORD)nColors;
    if (header.biSize + nTableEntries * sizeof(RGBQUAD) > headerBlock.size())
        return FALSE;

    DWORD nRowBytes = PaddedRowBytes(nBits, header.biWidth);
    // The 64-bit product cannot wrap. The subtraction below cannot underflow, because dwOffset <=
    // nAvailable was checked.
    ULONGLONG nPixelBytes = (ULONGLONG)nRowBytes * header.biHeight;
    if (nPixelBytes > kMaxDibBytes || nPixelBytes > nAvailable - dwOffset)
        return FALSE;

    m_image.pInfo = (BITMAPINFO*)GlobalBlock(kInfoBlockSize);
    m_image.pPixels = (BYTE*)GlobalBlock((SIZE_T)nPixelBytes);
    if (m_image.pInfo == NULL || m_image.pPixels == NULL ||
        !ReadExactly(pFile, pArchive, m_image.pPixels, (UINT)nPixelBytes))
        return FALSE;
    // The info block holds up to 256 entries, and nTableEntries never exceeds nColors. Entries
    // beyond those copied stay zero.
    memcpy(m_image.pInfo->bmiColors, headerBlock.data() + header.biSize, nTableEntries * sizeof(RGBQUAD));
    // Only a BITMAPINFOHEADER precedes the table in the info block, so the stored header is cut to
    // 40 bytes and given the computed image size.
    header.biSize = kInfoHeaderSize;
    header.biSizeImage = (DWORD)nPixelBytes;
    m_image.pInfo->bmiHeader = header;
    m_image.nBitsPerPixel = nBits;
    m_image.nWidth = header.biWidth;
    m_image.nHeight = header.biHeight;
    m_image.nColors = nColors;
    m_image.nRowBytes = nRowBytes;
    return TRUE;
}

BOOL SECDib::WriteBmp(CFile* pFile, CArchive* pArchive)
{
    if (IsEmpty())
        return FALSE;
    // The full table for the depth is written, including entries beyond biClrUsed.
    DWORD nTableBytes = m_image.nColors * sizeof(RGBQUAD);
    DWORD nPixelBytes = m_image.nRowBytes * m_image.nHeight;
    DWORD dwOffset = kFileHeaderSize + kInfoHeaderSize + nTableBytes;
    // Example: an 8-bit 10x10 picture has 12-byte rows, so 120 pixel bytes and a 1024-byte table;
    // the offset is 14 + 40 + 1024 = 1078 and the total is 1198.
    DWORD dwTotal = dwOffset + nPixelBytes;
    // The reserved bytes at offsets 6 to 9 stay zero.
    BYTE fileHeader[kFileHeaderSize] = {};
    memcpy(fileHeader, &kBmpType, 2);
    memcpy(fileHeader + 2, &dwTotal, 4);
    memcpy(fileHeader + 10, &dwOffset, 4);
    BITMAPINFOHEADER header = m_image.pInfo->bmiHeader;
    // BI_RGB data may give biSizeImage as 0.
    header.biSizeImage = 0;

    // Write failures propagate as exceptions. SaveFile turns them into FALSE, while Serialize lets
    // them reach the archive's caller.
    auto write = [&](const void* pData, UINT nBytes) {
        if (pFile != NULL)
            pFile->Write(pData, nBytes);
        else
            pArchive->Write(pData, nBytes);
    };
    write(fileHeader, kFileHeaderSize);
    write(&header, kInfoHeaderSize);
    write(m_image.pInfo->bmiColors, nTableBytes);
    write(m_image.pPixels, nPixelBytes);
    return TRUE;
}

BOOL SECDib::CreateFromBitmap(CDC* pDC, CBitmap* pBitmap)
{
    BITMAP bitmap;
    if (pDC == NULL || pBitmap == NULL || !pBitmap->GetBitmap(&bitmap) || bitmap.bmWidth < 1 || bitmap.bmHeight < 1)
        return FALSE;
    // Deeper screen bitmaps, for example 16- or 32-bit ones, are copied as 24-bit DIBs.
    int nBits = bitmap.bmPlanes * bitmap.bmBitsPixel;
    if (nBits > 8)
        nBits = 24;
    return ReplaceImage([&]() -> BOOL {
        m_image.nBitsPerPixel = nBits;
        m_image.nWidth = bitmap.bmWidth;
        m_image.nHeight = bitmap.bmHeight;
        m_image.nColors = ColorsFor(nBits);
        m_image.nRowBytes = PaddedRowBytes(nBits, bitmap.bmWidth);
        // The header must be filled in before GetDIBits, which reads the size, depth and
        // compression from it and, for depths up to 8 bits, fills the colour table.
        m_image.pInfo = (BITMAPINFO*)GlobalBlock(kInfoBlockSize);
        m_image.pPixels = (BYTE*)GlobalBlock((SIZE_T)m_image.nRowBytes * bitmap.bmHeight);
        if (m_image.pInfo == NULL || m_image.pPixels == NULL)
            return FALSE;
        BITMAPINFOHEADER& header = m_image.pInfo->bmiHeader;
        header.biSize = kInfoHeaderSize;
        header.biWidth = bitmap.bmWidth;
        header.biHeight = bitmap.bmHeight;
        header.biPlanes = 1;
        header.biBitCount = (WORD)nBits;
        header.biCompression = BI_RGB;
        header.biSizeImage = m_image.nRowBytes * bitmap.bmHeight;
        // Success means every scan line was copied.
        return ::GetDIBits(pDC->GetSafeHdc(), (HBITMAP)pBitmap->GetSafeHandle(), 0, bitmap.bmHeight,
                           m_image.pPixels, m_image.pInfo, DIB_RGB_COLORS) == bitmap.bmHeight;
    });
}

int SECDib::StretchDraw(CDC* pDC, int x, int y, int nWidth, int nHeight, int xSrc, int ySrc, int nSrcWidth,
                        int nSrcHeight, const void* pBits, const BITMAPINFO* pInfo, UINT nUsage, DWORD dwRop)
{
    // Callers may draw other bits through this picture's halftone setting. Only when both are NULL
    // is the picture's own image used.
    if (pBits == NULL && pInfo == NULL)
    {
        pBits = m_image.pPixels;
        pInfo = m_image.pInfo;
    }
    if (pDC == NULL || pBits == NULL || pInfo == NULL)
        return 0;
    if (!m_image.bHalftone)
        return pDC->StretchDIBits(x, y, nWidth, nHeight, xSrc, ySrc, nSrcWidth, nSrcHeight, pBits, pInfo, nUsage,
                                  dwRop);

    // The halftone palette is selected in the foreground and realised before drawing. It must be
    // deselected before `halftone` is destroyed at the end of the scope.
    CPalette halftone;
    halftone.CreateHalftonePalette(pDC);
    CPalette* pOldPalette = pDC->SelectPalette(&halftone, FALSE);
    pDC->RealizePalette();
    // SetStretchBltMode needs an attribute DC. An old mode of 0 (none set, or failure) is not
    // restored.
    int nOldMode = pDC->m_hAttribDC != NULL ? pDC->SetStretchBltMode(HALFTONE) : 0;
    int nLines = pDC->StretchDIBits(x, y, nWidth, nHeight, xSrc, ySrc, nSrcWidth, nSrcHeight, pBits, pInfo, nUsage,
                                    dwRop);
    if (nOldMode != 0)
        pDC->SetStretchBltMode(nOldMode);
    pDC->SelectPalette(pOldPalette, FALSE);
    return nLines;
}

// The rectangle is given in the target's logical units.
SECOffscreenDC::SECOffscreenDC(CDC* pTarget, const CRect& rect) : m_pTarget(pTarget), m_hOldBitmap(NULL)
{
    if (pTarget == NULL)
        AfxThrowResourceException();
    m_deviceRect = rect;
    pTarget->LPtoDP(&m_deviceRect);
    // Converting to device units can flip the rectangle, for example under a y-up mapping mode, so
    // it is normalised to a positive size.
    m_deviceRect.NormalizeRect();
    if (!CreateCompatibleDC(pTarget))
        AfxThrowResourceException();
    if (!m_bitmap.CreateCompatibleBitmap(pTarget, m_deviceRect.Width(), m_deviceRect.Height()))
    {
        // The memory DC is deleted before throwing, so a failed construction leaves no DC behind.
        DeleteDC();
        AfxThrowResourceException();
    }
    // The DC's original bitmap is kept so it can be selected back before m_bitmap is deleted.
    m_hOldBitmap = ::SelectObject(m_hDC, m_bitmap.GetSafeHandle());

    // The target's mapping, with the device origin moved so that the
    // rectangle starts at the bitmap's corner.
    SetMapMode(pTarget->GetMapMode());
    // The window extent is set before the viewport extent, which MM_ISOTROPIC requires.
    SetWindowExt(pTarget->GetWindowExt());
    SetViewportExt(pTarget->GetViewportExt());
    SetWindowOrg(pTarget->GetWindowOrg());
    // Example: a device rectangle at (100, 50) shifts the viewport origin by (-100, -50), so a
    // logical point that lands at device (100, 50) on the target lands at (0, 0) in the bitmap.
    SetViewportOrg(pTarget->GetViewportOrg() - CSize(m_deviceRect.left, m_deviceRect.top));
}

SECOffscreenDC::~SECOffscreenDC()
{
    // Copied in device units, which both contexts share.
    int nSaved = ::SaveDC(m_pTarget->m_hDC);
    ::SetMapMode(m_pTarget->m_hDC, MM_TEXT);
    ::SetWindowOrgEx(m_pTarget->m_hDC, 0, 0, NULL);
    ::SetViewportOrgEx(m_pTarget->m_hDC, 0, 0, NULL);
    ::SetMapMode(m_hDC, MM_TEXT);
    ::SetWindowOrgEx(m_hDC, 0, 0, NULL);
    ::SetViewportOrgEx(m_hDC, 0, 0, NULL);
    ::BitBlt(m_pTarget->m_hDC, m_deviceRect.left, m_deviceRect.top, m_deviceRect.Width(), m_deviceRect.Height(),
             m_hDC, 0, 0, SRCCOPY);
    ::RestoreDC(m_pTarget->m_hDC, nSaved);
    ::SelectObject(m_hDC, m_hOldBitmap);
    // A bitmap cannot be deleted while selected into a DC, so the old bitmap is selected back
    // first.
    m_bitmap.DeleteObject();
    DeleteDC();
}
