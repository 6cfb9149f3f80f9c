// Pictures on the screen: 1, 4, 8 and 24-bit pictures drawn stretched in a
// window, pictures of device-dependent bitmaps, and off-screen painting
// that keeps the target's mapping.
#include <frames/frames.h>
#include <gtest/gtest.h>

#include "bmp_fixture.h"
#include "frame_fixture.h"
#include "picture.h"

namespace
{
// Each test picture is 4 x 4 pixels of the 16 colours below (1-bit: two of them).
const int kSide = 4;
// Index order matters: ExpectedColor and DepthPicture address the table by position, row-major
// from the top-left.
const std::vector<COLORREF> kSixteen = {
    RGB(0, 0, 0),     RGB(128, 0, 0),   RGB(0, 128, 0),   RGB(128, 128, 0),
    RGB(0, 0, 128),   RGB(128, 0, 128), RGB(0, 128, 128), RGB(192, 192, 192),
    RGB(128, 128, 128), RGB(255, 0, 0), RGB(0, 255, 0),   RGB(255, 255, 0),
    RGB(0, 0, 255),   RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 255),
};
// Picture i in DibWindow has depth kDepths[i].
const int kDepths[] = { 1, 4, 8, 24 };

// The colour of pixel (x, y), top row first, in the picture of this depth.
COLORREF ExpectedColor(int bits, int x, int y)
{
    // Row-major index from the top row. For example, (1, 2) gives 2 × 4 + 1 = 9.
    int index = y * kSide + x;
    // The 1-bit picture is a checkerboard of entries 12 and 11. For example, (0, 0) gives 12 and
    // (1, 0) gives 11.
    return bits == 1 ? kSixteen[(x + y) % 2 == 0 ? 12 : 11] : kSixteen[index];
}

Bytes DepthPicture(int bits)
{
    std::vector<COLORREF> table = kSixteen;
    // The two-entry table puts entry 12 at index 0 and entry 11 at index 1, so a pixel value of (x
    // + y) % 2 reproduces ExpectedColor's checkerboard.
    if (bits == 1)
        table = { kSixteen[12], kSixteen[11] };
    return MakeBmp(bits, kSide, kSide, table, [bits](int x, int yFromBottom) -> DWORD {
        // The callback receives rows from the bottom, so row 0 from the bottom is y = 3.
        int y = kSide - 1 - yFromBottom;
        // The 24-bit picture stores the colour itself; the 4- and 8-bit pictures store an index
        // into the full 16-entry table.
        return bits == 1 ? (x + y) % 2 : bits == 24 ? ExpectedColor(24, x, y) : (DWORD)(y * kSide + x);
    });
}

// Draws the four pictures side by side, each stretched over a quarter of
// the client width, then at its own size below, with its depth written
// beside that.
class DibWindow : public CWnd
{
public:
    DibWindow()
    {
        // A load failure is reported but does not stop construction, so the test still runs and
        // its pixel checks show the failure.
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(LoadBytes(m_dibs[i], DepthPicture(kDepths[i])));
    }
    // The cell of picture i in client coordinates.
    CRect Cell(int i) const
    {
        CRect client;
        GetClientRect(&client);
        // Four equal columns, each cell inset by 4. For example, with a 464-pixel client each
        // column is 116 wide and cell 0 spans 4 to 112.
        int width = client.Width() / 4;
        // The cell's bottom leaves room for the own-size copy and its label, so it depends on
        // m_nLabelHeight from the latest paint.
        return CRect(i * width + 4, 4, (i + 1) * width - 4, client.bottom - m_nLabelHeight - 8);
    }
    // Where picture i is drawn at its own size.
    CPoint Copy(int i) const
    {
        CRect cell = Cell(i);
        return CPoint(cell.left, cell.bottom + 4);
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != WM_PAINT)
            return CWnd::WindowProc(message, wParam, lParam);
        CPaintDC dc(this);
        CRect client;
        GetClientRect(&client);
        dc.FillSolidRect(&client, RGB(255, 255, 255));
        // Measured before any Cell call in this paint. Cell and Copy called from outside use the
        // value from the last paint.
        m_nLabelHeight = dc.GetTextExtent(CString("24-bit")).cy;
        for (int i = 0; i < 4; ++i)
        {
            CRect cell = Cell(i);
            // The stretched draw's result is kept; the test expects 4 for each picture.
            m_nLines[i] = m_dibs[i].StretchDraw(&dc, cell.left, cell.top, cell.Width(), cell.Height(), 0, 0, kSide,
                                                kSide);
            CPoint copy = Copy(i);
            // Drawn at 4×4 from its 4×4 source, one-to-one, so its pixels can be compared exactly
            // with ExpectedColor.
            m_dibs[i].StretchDraw(&dc, copy.x, copy.y, kSide, kSide, 0, 0, kSide, kSide);
            CString label;
            label.Format("%d-bit", kDepths[i]);
            // The label starts just right of the 4-pixel copy and spans the rest of the cell's
            // width.
            CRect labelRect(copy.x + kSide, cell.bottom + 4, cell.right, client.bottom);
            dc.DrawText(label, &labelRect, DT_CENTER | DT_TOP | DT_SINGLELINE);
        }
        return 0;
    }

    SECDib m_dibs[4];
    int m_nLines[4] = {};
    int m_nLabelHeight = 0;
};

TEST(DibDrawTest, PicturesOfEachDepthDrawStretchedInTheirColours)
{
    DibWindow window;
    ASSERT_TRUE(window.CreateEx(0, AfxRegisterWndClass(0), TEXT("Pictures"), WS_POPUP | WS_CAPTION | WS_VISIBLE, 40,
                                40, 480, 200, NULL, NULL));
    SettleWindows();
    // RDW_UPDATENOW paints at once, so the capture and the label height used by Copy both reflect
    // this paint.
    window.RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW);
    Picture picture = Picture::OfWindow(window.m_hWnd);
    ASSERT_FALSE(picture.Empty());
    EXPECT_NE("", picture.SavePng("frames_dib"));

    // The client area's place in the window picture.
    CRect windowRect, client;
    window.GetWindowRect(&windowRect);
    window.GetClientRect(&client);
    window.ClientToScreen(&client);
    // Offset of the client area inside the whole-window picture, which includes the frame and
    // caption.
    CPoint origin(client.left - windowRect.left, client.top - windowRect.top);
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(kDepths[i]);
        // Halftoning is expected exactly when the screen's depth differs from the picture's.
        EXPECT_EQ(window.m_dibs[i].GetScreenBitsPerPixel() != kDepths[i], window.m_dibs[i].UsesHalftone());
        EXPECT_EQ(kSide, window.m_nLines[i]);
        CPoint copy = origin + window.Copy(i);
        // Only the own-size copy is checked pixel by pixel; the stretched cells are kept for the
        // saved picture.
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                EXPECT_EQ(ExpectedColor(kDepths[i], x, y), picture.At(copy.x + x, copy.y + y)) << "pixel " << x << "," << y;
    }
    window.DestroyWindow();
}

TEST(DibDrawTest, PicturesOfBitmapsTakeTheirDepthAndPixels)
{
    HDC hScreen = ::GetDC(NULL);
    CDC screen;
    screen.Attach(hScreen);
    CDC memory;
    ASSERT_TRUE(memory.CreateCompatibleDC(&screen));
    struct
    {
        const char* name;
        BOOL colour;
        int bits;
        int colors;
    } const cases[] = {
        { "screen bitmap", TRUE, 24, 0 },
        { "monochrome bitmap", FALSE, 1, 2 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CBitmap bitmap;
        if (c.colour)
            ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&screen, 5, 3));
        else
            ASSERT_TRUE(bitmap.CreateBitmap(5, 3, 1, 1, NULL));
        CBitmap* pOld = memory.SelectObject(&bitmap);
        // A white 5×3 image with black at the top-left (0, 0) and bottom-right (4, 2).
        memory.FillSolidRect(0, 0, 5, 3, RGB(255, 255, 255));
        memory.SetPixel(0, 0, RGB(0, 0, 0));
        memory.SetPixel(4, 2, RGB(0, 0, 0));
        // The bitmap is deselected before CreateFromBitmap reads it, because GDI will not read the
        // bits of a bitmap that is selected into a DC.
        memory.SelectObject(pOld);

        SECDib dib;
        ASSERT_TRUE(dib.CreateFromBitmap(&screen, &bitmap));
        EXPECT_EQ(c.bits, dib.GetBitsPerPixel());
        EXPECT_EQ(c.colors, dib.GetColorCount());
        EXPECT_EQ(5, dib.GetWidth());
        EXPECT_EQ(3, dib.GetHeight());
        // Top-left is in the last row (rows go bottom up), bottom-right in the first.
        const BYTE* pTop = dib.GetPixels() + 2 * dib.GetRowBytes();
        const BYTE* pBottom = dib.GetPixels();
        if (c.bits == 24)
        {
            EXPECT_EQ(0, pTop[0] | pTop[1] | pTop[2]);
            // The first byte of the next pixel, (1, 0), is white.
            EXPECT_EQ(0xFF, pTop[3]);
            // Pixel 4 in the bottom row starts at byte 4 × 3 = 12.
            EXPECT_EQ(0, pBottom[12] | pBottom[13] | pBottom[14]);
        }
        else
        {
            COLORREF black = RGB(0, 0, 0);
            // The monochrome table's order is not fixed, so the test finds which index holds
            // black.
            int blackIndex = memcmp(&dib.GetColorTable()[0], &black, 3) == 0 ? 0 : 1;
            // Pixel 0 is the most significant bit of the first byte.
            EXPECT_EQ(blackIndex, pTop[0] >> 7);
            // Pixel 4 counts from the top bit, so it is bit 7 − 4 = 3 of the first byte.
            EXPECT_EQ(blackIndex, (pBottom[0] >> 3) & 1);
        }
    }
    ::ReleaseDC(NULL, screen.Detach());
}

// Paints the rectangle's background, then shapes and text, in logical coordinates.
void PaintScene(CDC& dc, const CRect& rect)
{
    // The same calls paint both the direct DC and the off-screen one, so any pixel difference
    // comes from the off-screen copy.
    dc.FillSolidRect(&rect, RGB(250, 250, 250));
    CBrush brush(RGB(200, 40, 40));
    CBrush* pOldBrush = dc.SelectObject(&brush);
    dc.Rectangle(10, 10, 90, 60);
    dc.Ellipse(40, 30, 140, 110);
    dc.SelectObject(pOldBrush);
    dc.SetBkMode(TRANSPARENT);
    dc.TextOut(20, 70, CString("Off screen"));
}

TEST(OffscreenDCTest, PaintingThroughItMatchesPaintingDirectlyUnderEachMapping)
{
    const int kWidth = 200, kHeight = 150;
    struct
    {
        const char* name;
        int mapMode;
        CPoint windowOrg, viewportOrg;
        CSize windowExt, viewportExt;
        CRect rect;  // logical
    } const mappings[] = {
        { "plain", MM_TEXT, CPoint(0, 0), CPoint(0, 0), CSize(1, 1), CSize(1, 1), CRect(0, 0, kWidth, kHeight) },
        { "part of the target", MM_TEXT, CPoint(0, 0), CPoint(0, 0), CSize(1, 1), CSize(1, 1), CRect(25, 15, 120, 90) },
        { "viewport origin moved", MM_TEXT, CPoint(0, 0), CPoint(30, 20), CSize(1, 1), CSize(1, 1),
          CRect(-20, -10, 150, 110) },
        { "window origin moved", MM_TEXT, CPoint(15, 25), CPoint(0, 0), CSize(1, 1), CSize(1, 1),
          CRect(20, 30, 180, 160) },
        { "scaled", MM_ANISOTROPIC, CPoint(0, 0), CPoint(10, 5), CSize(100, 100), CSize(130, 90),
          CRect(0, 0, 140, 150) },
        { "y upwards", MM_ANISOTROPIC, CPoint(0, 0), CPoint(0, kHeight), CSize(1, 1), CSize(1, -1),
          CRect(5, 5, 190, 140) },
    };
    // Both memory DCs and the bitmaps are made compatible with the screen.
    CDC screen;
    screen.Attach(::GetDC(NULL));
    for (const auto& m : mappings)
    {
        SCOPED_TRACE(m.name);
        CDC direct, target;
        CBitmap directBitmap, targetBitmap;
        ASSERT_TRUE(direct.CreateCompatibleDC(&screen));
        ASSERT_TRUE(target.CreateCompatibleDC(&screen));
        ASSERT_TRUE(directBitmap.CreateCompatibleBitmap(&screen, kWidth, kHeight));
        ASSERT_TRUE(targetBitmap.CreateCompatibleBitmap(&screen, kWidth, kHeight));
        CBitmap* pOldDirect = direct.SelectObject(&directBitmap);
        CBitmap* pOldTarget = target.SelectObject(&targetBitmap);
        // Both DCs get the same background and mapping. The mode is set first, because the extents
        // only take effect under MM_ANISOTROPIC; in MM_TEXT the 1:1 extents are ignored.
        for (CDC* pDC : { &direct, &target })
        {
            pDC->FillSolidRect(0, 0, kWidth, kHeight, RGB(240, 240, 200));
            pDC->SetMapMode(m.mapMode);
            pDC->SetWindowExt(m.windowExt);
            pDC->SetViewportExt(m.viewportExt);
            pDC->SetWindowOrg(m.windowOrg);
            pDC->SetViewportOrg(m.viewportOrg);
        }
        // Clipped to the rectangle, so the direct painting touches only what the off-screen DC
        // copies back.
        direct.IntersectClipRect(&m.rect);
        PaintScene(direct, m.rect);
        {
            // Scoped so that the off-screen DC's destruction, which writes the painting back to
            // the target, happens before the comparison.
            SECOffscreenDC offscreen(&target, m.rect);
            EXPECT_EQ(m.mapMode, offscreen.GetMapMode());
            EXPECT_EQ(target.GetWindowOrg(), offscreen.GetWindowOrg());
            EXPECT_EQ(target.GetWindowExt(), offscreen.GetWindowExt());
            EXPECT_EQ(target.GetViewportExt(), offscreen.GetViewportExt());
            PaintScene(offscreen, m.rect);
        }
        // After the off-screen DC is gone, the target's origins must be the ones set at the start.
        EXPECT_EQ(m.windowOrg, target.GetWindowOrg()) << "the target's mapping stays";
        EXPECT_EQ(m.viewportOrg, target.GetViewportOrg());
        // Both bitmaps are deselected so the reader DC can select them; a bitmap can be selected
        // into only one DC at a time.
        direct.SelectObject(pOldDirect);
        target.SelectObject(pOldTarget);

        CDC reader;
        ASSERT_TRUE(reader.CreateCompatibleDC(&screen));
        int differing = 0;
        std::vector<COLORREF> expected;
        CBitmap* pOld = reader.SelectObject(&directBitmap);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                expected.push_back(reader.GetPixel(x, y));
        reader.SelectObject(&targetBitmap);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                differing += reader.GetPixel(x, y) != expected[y * kWidth + x];
        reader.SelectObject(pOld);
        EXPECT_EQ(0, differing);
    }
    ::ReleaseDC(NULL, screen.Detach());
}

TEST(OffscreenDCTest, NoTargetThrowsAResourceException)
{
    EXPECT_THROW(
        try { SECOffscreenDC offscreen(NULL, CRect(0, 0, 10, 10)); } catch (CResourceException* e) {
            e->Delete();
            throw 1;
        },
        int);
}
}  // namespace
