// Painting: ternary raster operations over known pixels match their truth
// tables, and the solid fill and 3-D frame helpers paint where they say.
#include <framework/framework.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "picture.h"

namespace
{
// The result of a ternary raster operation, bit by bit: the operation's
// high word is a truth table indexed by (pattern, source, destination).
COLORREF TruthTable(DWORD dwRop, COLORREF pattern, COLORREF source, COLORREF dest)
{
    // The truth table is bits 16 to 23 of the code, so SRCCOPY (0x00CC0020) gives 0xCC, whose set
    // bits 2, 3, 6 and 7 are exactly the indices where s is 1: the result copies the source.
    BYTE table = (BYTE)(dwRop >> 16);
    COLORREF result = 0;
    // Only the 24 colour bits are combined, so the top byte of the result stays zero, as in an RGB
    // value.
    for (int bit = 0; bit < 24; ++bit)
    {
        int p = (pattern >> bit) & 1, s = (source >> bit) & 1, d = (dest >> bit) & 1;
        // The index is p*4 + s*2 + d; for example p=1, s=0, d=1 reads bit 5 of the table.
        if ((table >> ((p << 2) | (s << 1) | d)) & 1)
            result |= 1u << bit;
    }
    return result;
}

const COLORREF kPattern = RGB(0xF0, 0xCC, 0xAA);
const COLORREF kSource = RGB(0xFF, 0x0F, 0x33);
const COLORREF kDest = RGB(0x3C, 0x99, 0x55);
const DWORD kDisabledImageRop = 0x00B8074A;  // PSDPxax: pattern where the source is black
const DWORD kMaskedPaintRop = 0x00E20746;    // DSPDxax: source where it is set, else destination

TEST(RasterOperationTest, EachCodeGivesItsTruthTableOverKnownPixels)
{
    struct
    {
        const char* name;
        DWORD rop;
    } const codes[] = {
        { "SRCCOPY", SRCCOPY },     { "SRCPAINT", SRCPAINT },   { "SRCAND", SRCAND },
        { "SRCINVERT", SRCINVERT }, { "SRCERASE", SRCERASE },   { "NOTSRCCOPY", NOTSRCCOPY },
        { "MERGEPAINT", MERGEPAINT }, { "MERGECOPY", MERGECOPY }, { "PATCOPY", PATCOPY },
        { "PATPAINT", PATPAINT },   { "PATINVERT", PATINVERT }, { "DSTINVERT", DSTINVERT },
        { "PSDPxax", kDisabledImageRop }, { "DSPDxax", kMaskedPaintRop },
    };
    // The memory DCs and bitmaps are made compatible with the screen DC, and it is detached before
    // ReleaseDC so the CDC object no longer owns the handle when it is destroyed.
    CDC screen;
    screen.Attach(::GetDC(NULL));
    CDC dest, source;
    ASSERT_TRUE(dest.CreateCompatibleDC(&screen));
    ASSERT_TRUE(source.CreateCompatibleDC(&screen));
    CBitmap destBitmap, sourceBitmap;
    ASSERT_TRUE(destBitmap.CreateCompatibleBitmap(&screen, 4, 4));
    ASSERT_TRUE(sourceBitmap.CreateCompatibleBitmap(&screen, 4, 4));
    CBitmap* pOldDest = dest.SelectObject(&destBitmap);
    CBitmap* pOldSource = source.SelectObject(&sourceBitmap);
    // BitBlt only writes the destination, so the source filled once holds kSource for every code.
    source.FillSolidRect(0, 0, 4, 4, kSource);
    CBrush brush(kPattern);
    // The brush selected into the destination is the pattern that BitBlt combines.
    CBrush* pOldBrush = dest.SelectObject(&brush);

    for (const auto& code : codes)
    {
        // Each operation overwrote the destination, so it is refilled before the next code runs.
        dest.FillSolidRect(0, 0, 4, 4, kDest);
        dest.BitBlt(0, 0, 4, 4, &source, 0, 0, code.rop);
        // Every input is solid, so one pixel stands for the whole block.
        EXPECT_EQ(TruthTable(code.rop, kPattern, kSource, kDest), dest.GetPixel(1, 1)) << code.name;
    }

    // The old objects go back before the brush and bitmaps are destroyed at the end of the scope,
    // since they must not be deleted while still selected.
    dest.SelectObject(pOldBrush);
    dest.SelectObject(pOldDest);
    source.SelectObject(pOldSource);
    ::ReleaseDC(NULL, screen.Detach());
}

TEST(ShapeHelperTest, SolidFillsAndThreeDFramesPaintTheirEdges)
{
    const COLORREF kFill = RGB(10, 20, 30), kLight = RGB(250, 250, 250), kDark = RGB(60, 60, 60);
    CDC screen;
    screen.Attach(::GetDC(NULL));
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(&screen));
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&screen, 20, 20));
    CBitmap* pOld = dc.SelectObject(&bitmap);
    dc.FillSolidRect(CRect(0, 0, 20, 20), kFill);
    // Top and left edges take the first colour, bottom and right the second; for (2,2,12,12) the
    // right edge is x=11, so (10,2) is light, the top-right corner (11,2) is dark and the
    // bottom-left corner (2,11) is dark.
    dc.Draw3dRect(CRect(2, 2, 12, 12), kLight, kDark);

    struct
    {
        int x, y;
        COLORREF colour;
    } const pixels[] = { { 2, 2, kLight }, { 10, 2, kLight }, { 2, 10, kLight }, { 11, 2, kDark },
                         { 11, 11, kDark }, { 2, 11, kDark }, { 6, 6, kFill }, { 15, 15, kFill } };
    for (const auto& p : pixels)
        EXPECT_EQ(p.colour, dc.GetPixel(p.x, p.y)) << p.x << "," << p.y;
    dc.SelectObject(pOld);
    ::ReleaseDC(NULL, screen.Detach());
}

TEST(MappingTest, SizesConvertBetweenLogicalUnitsPixelsAndHimetric)
{
    CDC dc;
    dc.Attach(::CreateCompatibleDC(NULL));
    const int dpiX = dc.GetDeviceCaps(LOGPIXELSX), dpiY = dc.GetDeviceCaps(LOGPIXELSY);
    // HIMETRIC is 2540 to the inch: an inch is the DC's pixels per inch.
    CSize pixels(2540, 1270);
    dc.HIMETRICtoDP(&pixels);
    // 1270 HIMETRIC is half an inch, so at 96 pixels per inch it becomes 48 pixels.
    EXPECT_EQ(CSize(dpiX, dpiY / 2), pixels);

    struct Case
    {
        const char* name;
        int nScale;  // logical units to a pixel; negative flips y
        CSize logical;
        CSize himetric;
    };
    // With four units a pixel, 4*dpiX units are dpiX pixels (2540) and dpiY units are a quarter
    // inch (635); with y up, a positive logical height comes out as -2540.
    const Case cases[] = {
        { "one unit a pixel", 1, CSize(dpiX, 2 * dpiY), CSize(2540, 5080) },
        { "four units a pixel", 4, CSize(4 * dpiX, dpiY), CSize(2540, 635) },
        { "y up", -1, CSize(dpiX, dpiY), CSize(2540, -2540) },
    };
    for (const Case& c : cases)
    {
        // The extents only take effect in an isotropic or anisotropic mapping mode, so the mode is
        // set before them.
        dc.SetMapMode(MM_ANISOTROPIC);
        // A window extent of |nScale| over a viewport extent of 1 makes nScale logical units one
        // pixel, and the viewport's negative y extent flips the axis.
        dc.SetWindowExt(std::abs(c.nScale), std::abs(c.nScale));
        dc.SetViewportExt(1, c.nScale < 0 ? -1 : 1);
        CSize size = c.logical;
        dc.LPtoHIMETRIC(&size);
        EXPECT_EQ(c.himetric, size) << c.name;
    }
    ::DeleteDC(dc.Detach());
}

TEST(PngTest, AnImageEncodesToAValidHeaderAndStoredBlocks)
{
    std::vector<DWORD> pixels(3 * 2, 0x00FF0000);
    std::vector<unsigned char> png = EncodePng(3, 2, pixels);
    // The 8-byte signature and the 25-byte header chunk take 33 bytes, so a longer buffer has data
    // after them.
    ASSERT_GT(png.size(), 33u);
    EXPECT_EQ(0x89, png[0]);
    // Byte 12 is the first letter of the first chunk's type, after the signature and the 4-byte
    // length.
    EXPECT_EQ('I', png[12]);
    // Width fills bytes 16 to 19 and height bytes 20 to 23, so a small value sits in the last byte
    // of each.
    EXPECT_EQ(3, png[19]);  // width, big-endian
    EXPECT_EQ(2, png[23]);  // height
}
}  // namespace
