// The command images of an application (SECBmpMgr): toolbar resources read
// into bitmap strips, and for every command id the strip and position of its
// image, in a small and, when asked for, a large size.
//
// A toolbar resource (type 241, kToolBarResourceType) is 16-bit words:
// version 1, image width, image height, item count, then the count command
// ids in strip order, 0 for a separator. The bitmap resource of the same
// name is the strip: the images side by side, separators taking no place.
//
// GUARANTEES
// - A toolbar resource is taken whole or not at all: LoadToolBarResource
//   returns FALSE and registers nothing when the resource or its bitmap is
//   missing, or when their sizes lie (fewer bytes than the count names, a
//   version other than 1, an image size of 0 or above kMaxToolBarImage, a
//   strip narrower than its images or lower than one, or a bitmap that
//   LoadSysColorBitmap refuses).
// - The first strip registered for a command id gives its image; image
//   indices count only the non-zero ids.
// - Small images are 16 x 15 until the first toolbar resource sets them;
//   large ones 22 x 24 until the first large resource does. Without a large
//   resource the large strip is the small one stretched.
// - Strips loaded with system colours show black, dark grey (0x808080),
//   light grey (0xC0C0C0) and white as the current button text, shadow,
//   face and highlight colours; ReloadAll(TRUE) after WM_SYSCOLORCHANGE
//   follows a change.
// - A strip whose bitmap cannot be made later (a reload short of memory)
//   stays registered without a bitmap: GetImage answers NULL for it.
//
// OWNERSHIP
// - Reference-counted (starting at 1); Release deletes the manager at 0.
//   The manager owns its bitmaps: GetImage lends them.
//
// LIMITS
// - GUI-thread object; the count is not atomic.
#pragma once

#include <framework/framework.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

const LPCTSTR kToolBarResourceType = MAKEINTRESOURCE(241);
const int kMaxToolBarImage = 256;

// A toolbar resource as read: image size and the non-zero ids in strip order.
struct SECToolBarData
{
    CSize imageSize;
    std::vector<UINT> ids;
};

// Reads a toolbar resource and checks it against its strip, given as the
// bytes of a bitmap resource (a BITMAPINFOHEADER first); FALSE when either
// lies about its sizes.
BOOL ReadToolBarData(const void* pToolBar, DWORD nToolBarSize, const void* pStrip, DWORD nStripSize,
                     SECToolBarData& data);

// Loads a bitmap resource (at most 8 bits per pixel) with its greys, black
// and white following the button colours. FALSE, with the bitmap as it was,
// when the resource is missing, its sizes lie, or memory runs out.
BOOL LoadSysColorBitmap(CBitmap& bitmap, LPCTSTR lpszResource);
// The same from the bytes of a bitmap resource.
BOOL LoadSysColorBitmap(CBitmap& bitmap, const void* pData, DWORD nSize);

class SECBmpMgr : public CObject
{
    DECLARE_DYNAMIC(SECBmpMgr)
public:
    SECBmpMgr();
    ~SECBmpMgr() override;

    // Registers the toolbar resource's strip (and large strip, when given).
    BOOL LoadToolBarResource(LPCTSTR lpszSmall, LPCTSTR lpszLarge = NULL, BOOL bSysColors = TRUE);
    // Registers a strip of the bitmap resources for these ids and loads it.
    BOOL AddBitmap(LPCTSTR lpszSmall, LPCTSTR lpszLarge, const UINT* pIds, int nCount, BOOL bSysColors = TRUE);
    // The bitmap and index of the id's image: large when large images are
    // in use and bForceSmall is FALSE. FALSE when the id has no image.
    BOOL GetImage(UINT nID, HBITMAP& hBitmap, int& nIndex, BOOL bForceSmall = FALSE) const;
    void SetUseSmall(BOOL bUseSmall);
    void SetKeepBoth(BOOL bKeepBoth);
    // Makes every strip again; with bRebuild also those already loaded.
    void ReloadAll(BOOL bRebuild);
    void AddRef() { ++m_nRefs; }
    void Release();

    BOOL UsesSmall() const { return m_bUseSmall; }
    // The image size in use.
    CSize GetImageSize() const { return m_bUseSmall ? m_smallSize : m_largeSize; }
    CSize GetSmallSize() const { return m_smallSize; }
    CSize GetLargeSize() const { return m_largeSize; }

private:
    // A resource named by text or by integer id.
    struct ResourceName
    {
        std::string strName;
        WORD nID = 0;
        BOOL IsSet() const { return nID != 0 || !strName.empty(); }
        LPCTSTR Get() const { return nID != 0 ? MAKEINTRESOURCE(nID) : strName.c_str(); }
    };
    struct BmpInfo
    {
        ResourceName small, large;
        HBITMAP hSmall = NULL;
        HBITMAP hLarge = NULL;
        int nImages = 0;
        BOOL bSysColors = TRUE;
    };
    struct BmpItem
    {
        int nBmpIndex;
        int nImageIndex;
    };

    static ResourceName NameOf(LPCTSTR lpsz);
    // Loads a strip as the manager keeps it: system colours or plain.
    static HBITMAP LoadStrip(const ResourceName& name, BOOL bSysColors);
    void Realize(BmpInfo& info, BOOL bRebuild);
    HBITMAP StretchedStrip(BmpInfo& info);

    std::unordered_map<UINT, BmpItem> m_items;
    std::vector<std::unique_ptr<BmpInfo>> m_bitmaps;
    CSize m_smallSize;
    CSize m_largeSize;
    BOOL m_bUseSmall;
    BOOL m_bKeepBoth;
    int m_nRefs;
};
