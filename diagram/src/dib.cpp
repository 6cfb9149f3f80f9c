/*
 * Loads a .bmp file into one movable global memory block and checks its headers against the file
 * size before any pointer into it is kept. Read frees earlier contents, copies the file, runs
 * CheckLayout, then points into the block for the headers, the color table and the pixel bits;
 * Free unlocks and frees the block and clears them all. Failures show a message box and return
 * FALSE.
 */
#include <diagram/diagram.h>

#include <cstdlib>
#include <cstring>

namespace
{
const WORD kBitmapMagic = 0x4D42;  // "BM"
const DWORD kFileHeaderSize = sizeof(BITMAPFILEHEADER);
const DWORD kInfoHeaderSize = sizeof(BITMAPINFOHEADER);
static_assert(sizeof(BITMAPFILEHEADER) == 14 && sizeof(BITMAPINFOHEADER) == 40, "the .bmp headers as stored");
// Three DWORD masks follow a bare 40-byte info header when the compression is BI_BITFIELDS.
const DWORD kBitfieldMasksSize = 3 * sizeof(DWORD);
// Run-length data gives no bound on the picture it expands to.
const unsigned long long kMaxRlePixels = 64ull * 1024 * 1024;

const TCHAR kNoMemory[] = TEXT("Unable to allocate DIB memory");
const TCHAR kReadError[] = TEXT("Bitmap file read error");
const TCHAR kInvalid[] = TEXT("Invalid bitmap file");

BOOL IsBitCount(WORD wBits)
{
    return wBits == 1 || wBits == 4 || wBits == 8 || wBits == 16 || wBits == 24 || wBits == 32;
}

BOOL FitsCompression(DWORD dwCompression, WORD wBits)
{
    switch (dwCompression)
    {
    case BI_RGB: return TRUE;
    case BI_RLE8: return wBits == 8;
    case BI_RLE4: return wBits == 4;
    case BI_BITFIELDS: return wBits == 16 || wBits == 32;
    default: return FALSE;
    }
}
}  // namespace

// Returns NULL when the layout fits the file, else the message to show.
LPCTSTR CGoDib::CheckLayout(const BYTE* pFile, DWORD dwSize)
{
    if (dwSize < kFileHeaderSize + kInfoHeaderSize)
        return kInvalid;
    BITMAPFILEHEADER file;
    BITMAPINFOHEADER info;
    // Copied out because the info header sits at offset 14, which is not 4-byte aligned.
    std::memcpy(&file, pFile, sizeof(file));
    std::memcpy(&info, pFile + kFileHeaderSize, sizeof(info));
    if (file.bfType != kBitmapMagic)
        return kInvalid;
    if (info.biSize < kInfoHeaderSize || info.biSize > dwSize - kFileHeaderSize)
        return kInvalid;
    if (info.biWidth <= 0 || info.biHeight == 0 || info.biPlanes != 1 || !IsBitCount(info.biBitCount)
        || !FitsCompression(info.biCompression, info.biBitCount))
        return kInvalid;

    unsigned long long nColors = info.biClrUsed;
    if (info.biBitCount <= 8)
    {
        // Up to 8 bits a zero count means the full table: 4 bits give 16 entries, 64 bytes.
        unsigned long long nMax = 1ull << info.biBitCount;
        if (nColors == 0)
            nColors = nMax;
        if (nColors > nMax)
            return kInvalid;
    }
    // 64-bit sums cannot wrap: 8 bits with 256 colors end the table at 14 + 40 + 1024 = 1078.
    unsigned long long nTableEnd = kFileHeaderSize + info.biSize + nColors * sizeof(RGBQUAD);
    if (info.biCompression == BI_BITFIELDS && info.biSize == kInfoHeaderSize)
        nTableEnd += kBitfieldMasksSize;
    if (nTableEnd > dwSize || file.bfOffBits < nTableEnd || file.bfOffBits > dwSize)
        return kInvalid;

    unsigned long long nRows = (unsigned long long)std::llabs((long long)info.biHeight);
    unsigned long long nPixelBytes;
    if (info.biCompression == BI_RLE8 || info.biCompression == BI_RLE4)
    {
        // Run-length data must be bottom-up and give its byte count in biSizeImage.
        if (info.biHeight < 0 || (unsigned long long)info.biWidth * nRows > kMaxRlePixels)
            return kInvalid;
        nPixelBytes = info.biSizeImage;
        if (nPixelBytes == 0)
            return kInvalid;
    }
    else
    {
        // Rows pad to 4 bytes: 10 pixels at 24 bits give (240 + 31) / 32 * 4 = 32 bytes.
        unsigned long long nStride = (((unsigned long long)info.biWidth * info.biBitCount + 31) / 32) * 4;
        nPixelBytes = nStride * nRows;
    }
    if (file.bfOffBits + nPixelBytes > dwSize)
        return kInvalid;
    return NULL;
}

BOOL CGoDib::Read(CFile& file)
{
    Free();
    DWORD dwLength = file.GetLength();
    // An empty file still gets a one-byte block and then fails the header check.
    HGLOBAL hMem = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, dwLength != 0 ? dwLength : 1);
    BYTE* pFile = hMem != NULL ? (BYTE*)::GlobalLock(hMem) : NULL;
    if (pFile == NULL)
    {
        if (hMem != NULL)
            ::GlobalFree(hMem);
        AfxMessageBox(kNoMemory);
        return FALSE;
    }
    LPCTSTR lpszError = NULL;
    if (file.Read(pFile, dwLength) != dwLength)
        lpszError = kReadError;
    else
        lpszError = CheckLayout(pFile, dwLength);
    if (lpszError != NULL)
    {
        ::GlobalUnlock(hMem);
        ::GlobalFree(hMem);
        AfxMessageBox(lpszError);
        return FALSE;
    }
    // The block stays locked while the object holds it; Free unlocks it.
    m_hMem = hMem;
    m_dwSize = dwLength;
    m_pFileHeader = pFile;
    m_pInfoHeader = pFile + kFileHeaderSize;
    const BITMAPINFOHEADER* pInfo = (const BITMAPINFOHEADER*)m_pInfoHeader;
    m_pColors = m_pInfoHeader + pInfo->biSize;
    m_pBits = pFile + ((const BITMAPFILEHEADER*)pFile)->bfOffBits;
    m_nBitCount = pInfo->biBitCount;
    return TRUE;
}

LONG CGoDib::Width() const
{
    return m_pInfoHeader != NULL ? ((const BITMAPINFOHEADER*)m_pInfoHeader)->biWidth : 0;
}

LONG CGoDib::Height() const
{
    // Negative for a top-down bitmap.
    return m_pInfoHeader != NULL ? ((const BITMAPINFOHEADER*)m_pInfoHeader)->biHeight : 0;
}

void CGoDib::Free()
{
    if (m_hMem != NULL)
    {
        ::GlobalUnlock(m_hMem);
        ::GlobalFree(m_hMem);
    }
    m_hMem = NULL;
    m_dwSize = 0;
    m_nBitCount = 0;
    m_pFileHeader = m_pInfoHeader = m_pColors = m_pBits = NULL;
}
