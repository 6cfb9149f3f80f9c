// Command images: toolbar resources by command id, large images stretched,
// greys that follow the button colours, and mutated toolbar resources that
// load whole or not at all.
#include <frames/frames.h>
#include <gtest/gtest.h>

#include <random>

#include "frames_test_resources.h"
#include "mutation_seed.h"

namespace
{
const COLORREF kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255),
               kMagenta = RGB(255, 0, 255), kCyan = RGB(0, 255, 255);

// Each image of the test strips: a 2-pixel frame of light grey, then black,
// dark grey and white at (4, 4), (5, 4) and (6, 4), and its colour elsewhere.
const CPoint kFramePixel(0, 0), kBlackPixel(4, 4), kDarkGreyPixel(5, 4), kWhitePixel(6, 4), kInsidePixel(8, 8);

// The pixel of image nIndex in a strip of images of the given size.
COLORREF ImagePixel(HBITMAP hBitmap, int nIndex, CSize imageSize, CPoint at)
{
    // The screen DC is needed only to create a compatible memory DC, so it is released straight
    // away; the memory DC stays usable on its own.
    HDC hScreen = ::GetDC(NULL);
    HDC hMemory = ::CreateCompatibleDC(hScreen);
    ::ReleaseDC(NULL, hScreen);
    // GetPixel reads only through a DC, so the bitmap is selected into the memory DC here. The
    // previous object is put back before DeleteDC.
    HGDIOBJ hOld = ::SelectObject(hMemory, hBitmap);
    // Images lie side by side in one strip, so image nIndex starts at nIndex * cx. For example,
    // image 2 of 16-pixel images at (8, 8) reads x = 40, y = 8.
    COLORREF color = ::GetPixel(hMemory, nIndex * imageSize.cx + at.x, at.y);
    ::SelectObject(hMemory, hOld);
    ::DeleteDC(hMemory);
    return color;
}

CSize BitmapSize(HBITMAP hBitmap)
{
    // Zero-initialised, so a handle that GetObject cannot describe yields a 0 x 0 size rather than
    // stack garbage.
    BITMAP bitmap = {};
    ::GetObject(hBitmap, sizeof bitmap, &bitmap);
    return CSize(bitmap.bmWidth, bitmap.bmHeight);
}

TEST(BmpMgrTest, TheFirstStripForAnIdGivesItsImageAndSeparatorsTakeNoPlace)
{
    SECBmpMgr manager;
    // Both strips are registered in one manager. An id found in both resolves to the strip loaded
    // first, as ID_BLUE shows below.
    ASSERT_TRUE(manager.LoadToolBarResource(MAKEINTRESOURCE(IDR_TOOLBAR_A)));
    ASSERT_TRUE(manager.LoadToolBarResource(MAKEINTRESOURCE(IDR_TOOLBAR_B)));
    EXPECT_EQ(CSize(16, 15), manager.GetImageSize());
    HBITMAP hStripA = NULL, hStripB = NULL;
    // Shared across every GetImage call; each successful call overwrites it with the image's place
    // in its strip.
    int nIndex = -1;
    ASSERT_TRUE(manager.GetImage(ID_RED, hStripA, nIndex));
    ASSERT_TRUE(manager.GetImage(ID_MAGENTA, hStripB, nIndex));
    // 48 is three 16-pixel images and 32 is two, so strip B's magenta sits at index 1.
    EXPECT_EQ(CSize(48, 15), BitmapSize(hStripA));
    EXPECT_EQ(CSize(32, 15), BitmapSize(hStripB));
    struct
    {
        UINT id;
        HBITMAP hStrip;
        int index;
        COLORREF color;
    } const images[] = {
        { ID_RED, hStripA, 0, kRed },
        { ID_GREEN, hStripA, 1, kGreen },
        { ID_BLUE, hStripA, 2, kBlue },  // strip B has it too, as yellow
        { ID_MAGENTA, hStripB, 1, kMagenta },
    };
    for (const auto& image : images)
    {
        HBITMAP hBitmap = NULL;
        ASSERT_TRUE(manager.GetImage(image.id, hBitmap, nIndex)) << image.id;
        EXPECT_EQ(image.hStrip, hBitmap) << image.id;
        EXPECT_EQ(image.index, nIndex) << image.id;
        // (8, 8) lies inside the 2-pixel frame and below the marker row 4, so it reads the image's
        // own colour.
        EXPECT_EQ(image.color, ImagePixel(hBitmap, nIndex, CSize(16, 15), kInsidePixel)) << image.id;
    }
    HBITMAP hNone = NULL;
    // Id 0 and an id no strip holds both fail, and hNone is left as it was passed.
    EXPECT_FALSE(manager.GetImage(0, hNone, nIndex));
    EXPECT_FALSE(manager.GetImage(999, hNone, nIndex));
}

TEST(BmpMgrTest, LargeImagesAreTheSmallOnesStretchedUnlessALargeStripIsGiven)
{
    SECBmpMgr stretched, given;
    ASSERT_TRUE(stretched.LoadToolBarResource(MAKEINTRESOURCE(IDR_TOOLBAR_A)));
    ASSERT_TRUE(given.LoadToolBarResource(MAKEINTRESOURCE(IDR_TOOLBAR_A), MAKEINTRESOURCE(IDR_TOOLBAR_A_LARGE)));
    struct
    {
        const char* name;
        SECBmpMgr& manager;
        CSize size;
        COLORREF colors[3];
    } const cases[] = {
        { "stretched", stretched, CSize(22, 24), { kRed, kGreen, kBlue } },
        { "large resource", given, CSize(24, 24), { kCyan, kCyan, kCyan } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // With small images off, both GetImageSize and GetImage answer with the large images.
        c.manager.SetUseSmall(FALSE);
        EXPECT_EQ(c.size, c.manager.GetImageSize());
        HBITMAP hLarge = NULL, hSmall = NULL;
        int nIndex = 0;
        for (UINT id : { ID_RED, ID_GREEN, ID_BLUE })
        {
            ASSERT_TRUE(c.manager.GetImage(id, hLarge, nIndex));
            ASSERT_NE(nullptr, hLarge);
            // The large strip still holds all three images side by side: 66 x 24 when stretched,
            // 72 x 24 when given.
            EXPECT_EQ(CSize(c.size.cx * 3, c.size.cy), BitmapSize(hLarge));
            EXPECT_EQ(c.colors[nIndex], ImagePixel(hLarge, nIndex, c.size, CPoint(c.size.cx / 2, c.size.cy / 2)));
            // The light-grey frame becomes the button face colour in large images too, stretched
            // or not.
            EXPECT_EQ(::GetSysColor(COLOR_BTNFACE), ImagePixel(hLarge, nIndex, c.size, kFramePixel));
        }
        // Asking for the small image succeeds but yields NULL, because only one size is kept until
        // SetKeepBoth.
        EXPECT_TRUE(c.manager.GetImage(ID_RED, hSmall, nIndex, TRUE));
        EXPECT_EQ(nullptr, hSmall) << "only the large strip is kept";
        c.manager.SetKeepBoth(TRUE);
        EXPECT_TRUE(c.manager.GetImage(ID_RED, hSmall, nIndex, TRUE));
        EXPECT_EQ(CSize(48, 15), BitmapSize(hSmall));
        // Switching back returns the 48 x 15 small strip for a default request.
        c.manager.SetUseSmall(TRUE);
        c.manager.SetKeepBoth(FALSE);
        EXPECT_TRUE(c.manager.GetImage(ID_RED, hLarge, nIndex));
        EXPECT_EQ(CSize(48, 15), BitmapSize(hLarge));
    }
}

TEST(BmpMgrTest, GreysBlackAndWhiteFollowTheButtonColours)
{
    struct
    {
        CPoint pixel;
        int sysColor;
        COLORREF changed;
    } const pixels[] = {
        { kFramePixel, COLOR_BTNFACE, RGB(200, 180, 60) },
        { kDarkGreyPixel, COLOR_BTNSHADOW, RGB(90, 40, 20) },
        { kWhitePixel, COLOR_BTNHIGHLIGHT, RGB(250, 230, 200) },
        { kBlackPixel, COLOR_BTNTEXT, RGB(20, 60, 110) },
    };
    // SetSysColors takes parallel arrays of indexes and colours. The old colours are kept in
    // before so the last line can restore them system-wide.
    std::vector<int> indexes;
    std::vector<COLORREF> before, changed;
    for (const auto& p : pixels)
    {
        indexes.push_back(p.sysColor);
        before.push_back(::GetSysColor(p.sysColor));
        changed.push_back(p.changed);
    }
    SECBmpMgr manager;
    ASSERT_TRUE(manager.LoadToolBarResource(MAKEINTRESOURCE(IDR_TOOLBAR_A)));
    // Round 0 checks the strip as loaded; round 1 checks it after the system colours change and
    // the manager reloads.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round == 0 ? "as loaded" : "after a colour change");
        HBITMAP hBitmap = NULL;
        int nIndex = 0;
        ASSERT_TRUE(manager.GetImage(ID_GREEN, hBitmap, nIndex));
        for (const auto& p : pixels)
            EXPECT_EQ(::GetSysColor(p.sysColor), ImagePixel(hBitmap, nIndex, CSize(16, 15), p.pixel)) << p.sysColor;
        // The image's own colour is never remapped, in either round.
        EXPECT_EQ(kGreen, ImagePixel(hBitmap, nIndex, CSize(16, 15), kInsidePixel));
        if (round == 0)
        {
            ASSERT_TRUE(::SetSysColors((int)indexes.size(), indexes.data(), changed.data()));
            // Round 1 expects the new colours only after this reload.
            manager.ReloadAll(TRUE);
        }
    }
    ::SetSysColors((int)indexes.size(), indexes.data(), before.data());
}

TEST(BmpMgrTest, ToolbarResourcesWithoutAStripOrMissingRegisterNothing)
{
    struct
    {
        const char* name;
        UINT small, large;
    } const cases[] = {
        { "no bitmap", IDR_NO_BITMAP, 0 },
        { "missing", 999, 0 },
        { "large missing", IDR_TOOLBAR_A, 999 },
    };
    for (const auto& c : cases)
    {
        SECBmpMgr manager;
        // A large id of 0 passes NULL, meaning no large strip. In "large missing" the small strip
        // exists, but the failed large one fails the whole load.
        EXPECT_FALSE(manager.LoadToolBarResource(MAKEINTRESOURCE(c.small), c.large ? MAKEINTRESOURCE(c.large) : NULL))
            << c.name;
        HBITMAP hBitmap = NULL;
        int nIndex = 0;
        EXPECT_FALSE(manager.GetImage(ID_RED, hBitmap, nIndex)) << c.name;
        // After a refused load the sizes stay at 16 x 15 small and 22 x 24 large, and no id is
        // registered.
        EXPECT_EQ(CSize(16, 15), manager.GetSmallSize()) << c.name;
        EXPECT_EQ(CSize(22, 24), manager.GetLargeSize()) << c.name;
    }
}

// Copies the module's resource into a vector, so each run mutates its own copy and the loaded
// resource stays untouched.
std::vector<BYTE> ResourceCopy(UINT id, LPCTSTR type)
{
    HRSRC hResource = ::FindResource(NULL, MAKEINTRESOURCE(id), type);
    const BYTE* pData = (const BYTE*)::LockResource(::LoadResource(NULL, hResource));
    return std::vector<BYTE>(pData, pData + ::SizeofResource(NULL, hResource));
}

TEST(BmpMgrTest, EachMutatedToolbarResourceLoadsWholeOrNotAtAll)
{
    const int kRuns = 1000;
    const std::vector<BYTE> kToolBar = ResourceCopy(IDR_TOOLBAR_A, kToolBarResourceType);
    const std::vector<BYTE> kStrip = ResourceCopy(IDR_TOOLBAR_A, RT_BITMAP);
    // Zero, small counts, and the edges of 15-, 16- and 32-bit ranges; the 18 entries match the %
    // 18 below.
    static const DWORD kValues[] = { 0, 1, 2, 3, 4, 8, 15, 16, 24, 40, 48, 256, 257, 0x7FFF, 0xFFFF, 0x10000,
                                     0x7FFFFFFF, 0xFFFFFFFF };
    // The seed is printed on failure and at the end so a failing run can be repeated.
    unsigned seed = MutationSeed();
    std::mt19937 random(seed);
    int loaded = 0, refused = 0;
    for (int run = 0; run < kRuns; ++run)
    {
        std::vector<BYTE> toolBar = kToolBar, strip = kStrip;
        DWORD value = kValues[random() % 18];
        switch (random() % 5)
        {
        case 0:  // a word of the toolbar resource: version, size, count or an id
            // Writes the low two bytes of value at an even offset. For example, 0x10000 writes 0
            // and 257 writes 0x0101.
            memcpy(&toolBar[2 * (random() % (toolBar.size() / 2))], &value, 2);
            break;
        case 1:  // cut the toolbar resource
            // random() % size is at most size - 1, so the resource always gets shorter and may
            // become empty.
            toolBar.resize(random() % toolBar.size());
            break;
        case 2:  // a header field of the strip
            // One of the first ten 4-byte fields, at byte offsets 0 to 36.
            memcpy(&strip[4 * (random() % 10)], &value, 4);
            break;
        case 3:  // bits per pixel or planes of the strip
            memcpy(&strip[random() % 2 ? 14 : 12], &value, 2);
            break;
        default:  // cut the strip
            strip.resize(random() % strip.size());
            break;
        }
        SECToolBarData data;
        CBitmap bitmap;
        // A 1 x 1 placeholder whose handle shows afterwards whether a refused draw replaced it.
        ASSERT_TRUE(bitmap.CreateBitmap(1, 1, 1, 1, NULL));
        HGDIOBJ hBefore = bitmap.GetSafeHandle();
        // Both read the same mutated strip independently, so a strip the toolbar accepts can be
        // checked against one that draws.
        BOOL bRead = ReadToolBarData(toolBar.data(), (DWORD)toolBar.size(), strip.data(), (DWORD)strip.size(), data);
        BOOL bDrawn = LoadSysColorBitmap(bitmap, strip.data(), (DWORD)strip.size());
        if (bRead)
        {
            ++loaded;
            // Whole: every non-zero id of the count, each with its place in the strip.
            WORD count;
            // The id count is the word at byte 6, and ids follow from byte 8 as words. Zero ids
            // are not registered: a count of 3 with ids 100, 0, 101 expects two ids.
            memcpy(&count, &toolBar[6], 2);
            size_t nonZero = 0;
            for (WORD i = 0; i < count; ++i)
                nonZero += toolBar[8 + 2 * i] != 0 || toolBar[9 + 2 * i] != 0;
            EXPECT_EQ(nonZero, data.ids.size());
            EXPECT_TRUE(bDrawn) << "a strip the toolbar accepts draws";
            // Every registered image must fit in the drawn strip. For example, 3 ids x 16 pixels
            // needs a width of at least 48.
            EXPECT_LE((LONG)data.ids.size() * data.imageSize.cx, BitmapSize(bitmap).cx);
        }
        else
            ++refused;
        if (!bDrawn)
        {
            EXPECT_EQ(hBefore, bitmap.GetSafeHandle()) << "a refused strip keeps the old bitmap";
        }
        // The first failing run stops the loop, so its run number and seed are reported once
        // rather than repeated up to 1000 times.
        if (HasFailure())
        {
            ADD_FAILURE() << "mutation " << run << " (seed " << seed << ")";
            return;
        }
    }
    printf("Mutated toolbar resources (seed %u): %d loaded, %d refused\n", seed, loaded, refused);
    // Both outcomes must occur, so the mutations reach both the accepting and the refusing paths.
    EXPECT_GT(loaded, 0);
    EXPECT_GT(refused, 0);
}
}  // namespace
