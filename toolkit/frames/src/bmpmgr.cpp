/*
 * Loads toolbar image strips from module resources and, for each command id, hands out a strip
 * handle plus the image's position in that strip. ReadBitmapResource checks raw bitmap bytes, and
 * LoadSysColorBitmap swaps four fixed table colours for system colours before drawing a
 * screen-compatible bitmap. SECBmpMgr keeps a list of strips in m_bitmaps and maps each id to a
 * strip index and image index in m_items. AddBitmap appends a strip and realizes it. Realize
 * loads, frees or stretches the small and large handles to match m_bUseSmall and m_bKeepBoth, and
 * GetImage returns the handle for the current mode.
 */
#include <frames/bmpmgr.h>

#include <frames/dib.h>

#include <cstring>

IMPLEMENT_DYNAMIC(SECBmpMgr, CObject)

namespace
{
const WORD kToolBarVersion = 1;
// A toolbar resource starts with four WORDs (version, image width, image height, id count),
// followed by one WORD per id.
const DWORD kToolBarHeaderBytes = 4 * sizeof(WORD);

// The parts of a bitmap resource, checked against its size.
struct BitmapResource
{
    BITMAPINFOHEADER header;
    const RGBQUAD* pTable;
    DWORD nTableEntries;
    const BYTE* pPixels;
};

// FALSE unless the bytes are a bitmap of at most 8 bits per pixel whose
// header, colour table and rows all lie within them.
BOOL ReadBitmapResource(const void* pData, DWORD nSize, BitmapResource& bitmap)
{
    if (pData == NULL || nSize < sizeof(BITMAPINFOHEADER))
        return FALSE;
    BITMAPINFOHEADER& header = bitmap.header;
    memcpy(&header, pData, sizeof header);
    int nBits = header.biBitCount;
    // biSize may be larger than BITMAPINFOHEADER, and the table then starts after it. Capping
    // biClrUsed at 2^bits keeps the table within the 256 entries that DrawBitmapResource
    // allocates.
    if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biSize > nSize || header.biPlanes != 1 ||
        header.biCompression != BI_RGB || (nBits != 1 && nBits != 4 && nBits != 8) || header.biWidth < 1 ||
        header.biWidth > kMaxDibSide || header.biHeight < 1 || header.biHeight > kMaxDibSide ||
        header.biClrUsed > (1u << nBits))
        return FALSE;
    // Zero biClrUsed means a full table, so 4 bits gives 16 entries.
    bitmap.nTableEntries = header.biClrUsed != 0 ? header.biClrUsed : 1u << nBits;
    ULONGLONG nTableEnd = (ULONGLONG)header.biSize + bitmap.nTableEntries * sizeof(RGBQUAD);
    // Rows are padded to 32 bits. At 4 bits and width 21 this gives (84+31)/32*4 = 12 bytes.
    ULONGLONG nRowBytes = ((ULONGLONG)nBits * header.biWidth + 31) / 32 * 4;
    // The sum is done in 64 bits so it cannot wrap, and every row must lie inside the resource.
    if (nTableEnd + nRowBytes * header.biHeight > nSize)
        return FALSE;
    bitmap.pTable = (const RGBQUAD*)((const BYTE*)pData + header.biSize);
    bitmap.pPixels = (const BYTE*)pData + nTableEnd;
    return TRUE;
}

// The bytes of a resource of this module (or the resource module), or NULL.
const void* ResourceBytes(LPCTSTR lpszName, LPCTSTR lpszType, DWORD& nSize)
{
    HINSTANCE hInstance = AfxFindResourceHandle(lpszName, lpszType);
    HRSRC hResource = ::FindResource(hInstance, lpszName, lpszType);
    HGLOBAL hLoaded = hResource != NULL ? ::LoadResource(hInstance, hResource) : NULL;
    // The size is 0 whenever nothing was loaded, and ReadBitmapResource rejects the NULL pointer
    // that comes with it.
    nSize = hLoaded != NULL ? ::SizeofResource(hInstance, hResource) : 0;
    return hLoaded != NULL ? ::LockResource(hLoaded) : NULL;
}

// Table colour (blue-green-red) to the system colour that replaces it.
struct ColorMap
{
    DWORD dwTableColor;
    int nSysColor;
};
// Keys are compared against values built as blue | green<<8 | red<<16 in LoadSysColorBitmap.
const ColorMap kSysColorMap[] = {
    { 0x000000, COLOR_BTNTEXT },
    { 0x808080, COLOR_BTNSHADOW },
    { 0xC0C0C0, COLOR_BTNFACE },
    { 0xFFFFFF, COLOR_BTNHIGHLIGHT },
};

RGBQUAD QuadOf(COLORREF color)
{
    // RGBQUAD stores blue, green, red and then a reserved byte, which is the opposite order to
    // COLORREF.
    return RGBQUAD{ GetBValue(color), GetGValue(color), GetRValue(color), 0 };
}

// A screen bitmap of the bitmap resource drawn at its size through the table given.
HBITMAP DrawBitmapResource(const BitmapResource& resource, const RGBQUAD* pTable)
{
    // There is room for 256 entries, the most an 8-bit table can have, so the memcpy below cannot
    // overrun.
    std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
    BITMAPINFO* pInfo = (BITMAPINFO*)info.data();
    pInfo->bmiHeader = resource.header;
    // Only the colour table follows this header, so biSize is reset. A larger size carried over
    // from the resource would make GDI look for the table past its start.
    pInfo->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    memcpy(pInfo->bmiColors, pTable, resource.nTableEntries * sizeof(RGBQUAD));

    int nWidth = resource.header.biWidth, nHeight = resource.header.biHeight;
    HDC hScreen = ::GetDC(NULL);
    HBITMAP hBitmap = ::CreateCompatibleBitmap(hScreen, nWidth, nHeight);
    HDC hMemory = ::CreateCompatibleDC(hScreen);
    ::ReleaseDC(NULL, hScreen);
    BOOL bDrawn = FALSE;
    if (hBitmap != NULL && hMemory != NULL)
    {
        HGDIOBJ hOld = ::SelectObject(hMemory, hBitmap);
        // The source and target sizes are equal, so nothing is stretched. Success requires that
        // every scan line was copied.
        bDrawn = ::StretchDIBits(hMemory, 0, 0, nWidth, nHeight, 0, 0, nWidth, nHeight, resource.pPixels, pInfo,
                                 DIB_RGB_COLORS, SRCCOPY) == nHeight;
        ::SelectObject(hMemory, hOld);
    }
    if (hMemory != NULL)
        ::DeleteDC(hMemory);
    if (!bDrawn && hBitmap != NULL)
    {
        ::DeleteObject(hBitmap);
        hBitmap = NULL;
    }
    return hBitmap;
}

// The handle is reset so later NULL checks in Realize see it as gone, and a second free does
// nothing.
void FreeBitmap(HBITMAP& hBitmap)
{
    if (hBitmap != NULL)
        ::DeleteObject(hBitmap);
    hBitmap = NULL;
}
}  // namespace

// Zero ids are separators and get no image. The strip must be at least as wide as one image per
// remaining id, so 4 non-zero ids of width 16 need 64 pixels. On failure data is left untouched.
BOOL ReadToolBarData(const void* pToolBar, DWORD nToolBarSize, const void* pStrip, DWORD nStripSize,
                     SECToolBarData& data)
{
    if (pToolBar == NULL || nToolBarSize < kToolBarHeaderBytes)
        return FALSE;
    const WORD* pWords = (const WORD*)pToolBar;
    WORD wVersion = pWords[0], wWidth = pWords[1], wHeight = pWords[2], wCount = pWords[3];
    // The id list is checked against the resource size before any id is read.
    if (wVersion != kToolBarVersion || wWidth < 1 || wWidth > kMaxToolBarImage || wHeight < 1 ||
        wHeight > kMaxToolBarImage || kToolBarHeaderBytes + wCount * sizeof(WORD) > nToolBarSize)
        return FALSE;
    std::vector<UINT> ids;
    for (WORD i = 0; i < wCount; ++i)
        if (pWords[4 + i] != 0)
            ids.push_back(pWords[4 + i]);

    BitmapResource strip;
    if (!ReadBitmapResource(pStrip, nStripSize, strip) || strip.header.biWidth < (LONG)(ids.size() * wWidth) ||
        strip.header.biHeight < wHeight)
        return FALSE;
    data.imageSize = CSize(wWidth, wHeight);
    data.ids.swap(ids);
    return TRUE;
}

BOOL LoadSysColorBitmap(CBitmap& bitmap, LPCTSTR lpszResource)
{
    DWORD nSize = 0;
    const void* pData = ResourceBytes(lpszResource, RT_BITMAP, nSize);
    return LoadSysColorBitmap(bitmap, pData, nSize);
}

BOOL LoadSysColorBitmap(CBitmap& bitmap, const void* pData, DWORD nSize)
{
    BitmapResource resource;
    if (!ReadBitmapResource(pData, nSize, resource))
        return FALSE;
    // The table is copied out so it can be edited without touching the resource bytes.
    std::vector<RGBQUAD> table(resource.pTable, resource.pTable + resource.nTableEntries);
    for (RGBQUAD& entry : table)
    {
        // A table entry of C0,C0,C0 gives 0xC0C0C0, which is replaced by COLOR_BTNFACE.
        DWORD dwColor = entry.rgbBlue | entry.rgbGreen << 8 | entry.rgbRed << 16;
        for (const ColorMap& map : kSysColorMap)
            if (dwColor == map.dwTableColor)
                entry = QuadOf(::GetSysColor(map.nSysColor));
    }
    HBITMAP hBitmap = DrawBitmapResource(resource, table.data());
    if (hBitmap == NULL)
        return FALSE;
    // The old bitmap is dropped only after the new one is drawn, so a failure leaves the caller's
    // bitmap as it was.
    bitmap.DeleteObject();
    return bitmap.Attach(hBitmap);
}

// Default image sizes are 16x15 small and 22x24 large. The reference count starts at one.
SECBmpMgr::SECBmpMgr()
    : m_smallSize(16, 15), m_largeSize(22, 24), m_bUseSmall(TRUE), m_bKeepBoth(FALSE), m_nRefs(1)
{
}

// The BmpInfo objects are owned by m_bitmaps. Only their GDI handles need explicit freeing.
SECBmpMgr::~SECBmpMgr()
{
    for (auto& pInfo : m_bitmaps)
    {
        FreeBitmap(pInfo->hSmall);
        FreeBitmap(pInfo->hLarge);
    }
}

// The manager deletes itself at zero, so it must live on the heap and must not be used after its
// last Release.
void SECBmpMgr::Release()
{
    if (--m_nRefs == 0)
        delete this;
}

SECBmpMgr::ResourceName SECBmpMgr::NameOf(LPCTSTR lpsz)
{
    ResourceName name;
    if (IS_INTRESOURCE(lpsz))
        name.nID = (WORD)(ULONG_PTR)lpsz;
    else
        name.strName = lpsz;
    return name;
}

// Ids come only from the small resource; the large one is read only to validate it and take its
// image size. Sizes are adopted only for the first strip, so later strips are stretched and
// addressed with those sizes.
BOOL SECBmpMgr::LoadToolBarResource(LPCTSTR lpszSmall, LPCTSTR lpszLarge, BOOL bSysColors)
{
    auto read = [](LPCTSTR lpszName, SECToolBarData& data) {
        DWORD nToolBarSize = 0, nStripSize = 0;
        const void* pToolBar = ResourceBytes(lpszName, kToolBarResourceType, nToolBarSize);
        const void* pStrip = ResourceBytes(lpszName, RT_BITMAP, nStripSize);
        return ReadToolBarData(pToolBar, nToolBarSize, pStrip, nStripSize, data);
    };
    SECToolBarData small, large;
    // This is read before AddBitmap pushes the new strip.
    BOOL bFirst = m_bitmaps.empty();
    BOOL bLarge = lpszLarge != NULL;
    if (!read(lpszSmall, small) || (bLarge && !read(lpszLarge, large)))
        return FALSE;
    if (bFirst)
    {
        m_smallSize = small.imageSize;
        if (bLarge)
            m_largeSize = large.imageSize;
    }
    return AddBitmap(lpszSmall, lpszLarge, small.ids.data(), (int)small.ids.size(), bSysColors);
}

// The strip is always recorded. If loading fails, its handle stays NULL and GetImage passes that
// NULL out.
BOOL SECBmpMgr::AddBitmap(LPCTSTR lpszSmall, LPCTSTR lpszLarge, const UINT* pIds, int nCount, BOOL bSysColors)
{
    if (lpszSmall == NULL || (pIds == NULL && nCount > 0))
        return FALSE;
    auto pInfo = std::make_unique<BmpInfo>();
    pInfo->small = NameOf(lpszSmall);
    if (lpszLarge != NULL)
        pInfo->large = NameOf(lpszLarge);
    pInfo->nImages = nCount;
    pInfo->bSysColors = bSysColors;
    // This index is taken before the push, so it equals the new strip's position afterwards.
    int nBmpIndex = (int)m_bitmaps.size();
    for (int i = 0; i < nCount; ++i)
        m_items.insert({ pIds[i], BmpItem{ nBmpIndex, i } });  // the first strip for an id wins
    m_bitmaps.push_back(std::move(pInfo));
    Realize(*m_bitmaps.back(), TRUE);
    return TRUE;
}

// The large handle is returned only when large mode is on and bForceSmall is FALSE. nIndex counts
// images, not pixels.
BOOL SECBmpMgr::GetImage(UINT nID, HBITMAP& hBitmap, int& nIndex, BOOL bForceSmall) const
{
    auto found = m_items.find(nID);
    if (found == m_items.end())
        return FALSE;
    const BmpInfo& info = *m_bitmaps[found->second.nBmpIndex];
    hBitmap = !m_bUseSmall && !bForceSmall ? info.hLarge : info.hSmall;
    nIndex = found->second.nImageIndex;
    return TRUE;
}

void SECBmpMgr::SetUseSmall(BOOL bUseSmall)
{
    // Both sides are negated so that any two non-zero BOOLs compare equal.
    if (!bUseSmall == !m_bUseSmall)
        return;
    m_bUseSmall = bUseSmall;
    // FALSE only loads missing handles and frees unwanted ones; existing handles are kept.
    ReloadAll(FALSE);
}

void SECBmpMgr::SetKeepBoth(BOOL bKeepBoth)
{
    if (!bKeepBoth == !m_bKeepBoth)
        return;
    m_bKeepBoth = bKeepBoth;
    ReloadAll(FALSE);
}

void SECBmpMgr::ReloadAll(BOOL bRebuild)
{
    for (auto& pInfo : m_bitmaps)
        Realize(*pInfo, bRebuild);
}

HBITMAP SECBmpMgr::LoadStrip(const ResourceName& name, BOOL bSysColors)
{
    if (!bSysColors)
        return ::LoadBitmap(AfxFindResourceHandle(name.Get(), RT_BITMAP), name.Get());
    CBitmap bitmap;
    return LoadSysColorBitmap(bitmap, name.Get()) ? (HBITMAP)bitmap.Detach() : NULL;
}

// Small mode keeps only hSmall and large mode keeps only hLarge, while keep-both fills both.
// bRebuild reloads handles that are already present.
void SECBmpMgr::Realize(BmpInfo& info, BOOL bRebuild)
{
    if (m_bUseSmall || m_bKeepBoth)
    {
        if (!m_bKeepBoth)
            FreeBitmap(info.hLarge);
        if (bRebuild || info.hSmall == NULL)
        {
            FreeBitmap(info.hSmall);
            info.hSmall = LoadStrip(info.small, info.bSysColors);
        }
    }
    if (!m_bUseSmall)
    {
        if (!m_bKeepBoth)
            FreeBitmap(info.hSmall);
        if (bRebuild || info.hLarge == NULL)
        {
            FreeBitmap(info.hLarge);
            // Without a large resource the small strip is stretched. In keep-both mode hSmall is
            // loaded first, so it gets reused here.
            info.hLarge = info.large.IsSet() ? LoadStrip(info.large, info.bSysColors) : StretchedStrip(info);
        }
    }
}

// The small strip stretched image by image to the large size.
HBITMAP SECBmpMgr::StretchedStrip(BmpInfo& info)
{
    // In large-only mode hSmall was freed just before this call, so a temporary copy is loaded and
    // freed at the end.
    HBITMAP hSmall = info.hSmall != NULL ? info.hSmall : LoadStrip(info.small, info.bSysColors);
    if (hSmall == NULL || info.nImages == 0)
    {
        if (hSmall != info.hSmall)
            FreeBitmap(hSmall);
        return NULL;
    }
    HDC hScreen = ::GetDC(NULL);
    // Three images at 22x24 give a 66x24 strip.
    HBITMAP hLarge = ::CreateCompatibleBitmap(hScreen, m_largeSize.cx * info.nImages, m_largeSize.cy);
    HDC hSource = ::CreateCompatibleDC(hScreen), hTarget = ::CreateCompatibleDC(hScreen);
    ::ReleaseDC(NULL, hScreen);
    if (hLarge != NULL && hSource != NULL && hTarget != NULL)
    {
        HGDIOBJ hOldSource = ::SelectObject(hSource, hSmall), hOldTarget = ::SelectObject(hTarget, hLarge);
        // Each image is stretched on its own so that image i starts at i times the large width.
        for (int i = 0; i < info.nImages; ++i)
            ::StretchBlt(hTarget, i * m_largeSize.cx, 0, m_largeSize.cx, m_largeSize.cy, hSource, i * m_smallSize.cx, 0,
                         m_smallSize.cx, m_smallSize.cy, SRCCOPY);
        ::SelectObject(hSource, hOldSource);
        ::SelectObject(hTarget, hOldTarget);
    }
    if (hSource != NULL)
        ::DeleteDC(hSource);
    if (hTarget != NULL)
        ::DeleteDC(hTarget);
    if (hSmall != info.hSmall)
        FreeBitmap(hSmall);
    return hLarge;
}
