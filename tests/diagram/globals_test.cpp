/*
 * Checks the process-wide graphics globals from GoGlobals: handing out stock pens and brushes,
 * pooled custom GDI wrappers and handles, DC mapping by zoom, cursors, bitmap cache stores and the
 * cache index, and palette mapping. The globals outlive each test, so the tests reset the stock
 * record, hand pooled wrappers back and restore the arrow cursor to leave the state as they found
 * it.
 */
#include "diagram_fixture.h"

namespace
{
TEST(DiagramGlobals, StockObjectsAreHandedOutOnceUntilTheRecordIsReset)
{
    CGoGlobals& g = GoGlobals();
    // Resets first so that the first black pen counts as a change whatever an earlier test left
    // current.
    g.ResetCurrentStock();
    struct Step
    {
        const char* name;
        int kind;
        bool handedOut;
    };
    // GetPen returns NULL when the kind is already current or unknown (200); switching to white
    // makes black new again, and an unknown kind leaves black current.
    const Step steps[] = {
        { "first black pen", BLACK_PEN, true },
        { "black pen again", BLACK_PEN, false },
        { "white pen", WHITE_PEN, true },
        { "black pen after white", BLACK_PEN, true },
        { "no such stock object", 200, false },
        { "black pen still current", BLACK_PEN, false },
    };
    CGdiObject* pBlack = NULL;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        CGdiObject* pPen = g.GetPen(step.kind);
        EXPECT_EQ(step.handedOut, pPen != NULL);
        if (pPen != NULL)
        {
            // The wrapper that is handed out holds the system's own stock handle.
            EXPECT_EQ(::GetStockObject(step.kind), pPen->GetSafeHandle());
        }
        if (step.kind == BLACK_PEN && pPen != NULL)
        {
            if (pBlack != NULL)
            {
                EXPECT_EQ(pBlack, pPen);  // one wrapper per stock object
            }
            pBlack = pPen;
        }
    }
    g.ResetCurrentStock();
    // After a reset, black is handed out again through the same wrapper.
    EXPECT_EQ(pBlack, g.GetPen(BLACK_PEN));
    // Pens and brushes keep separate records.
    EXPECT_NE(nullptr, g.GetBrush(WHITE_BRUSH));
    // A second white brush gives NULL, which shows that brushes keep their own current record
    // while the pen record stays at black.
    EXPECT_EQ(nullptr, g.GetBrush(WHITE_BRUSH));
    g.ResetCurrentStock();
}

TEST(DiagramGlobals, CustomPensAndBrushesComeBackEmptyFromTheirPools)
{
    CGoGlobals& g = GoGlobals();
    // A custom kind yields an empty wrapper from a pool; the caller attaches its own GDI object to
    // it.
    CGdiObject* pPen = g.GetPen(kGoCustomKind);
    ASSERT_NE(nullptr, pPen);
    ASSERT_TRUE(pPen->Attach(::CreatePen(PS_SOLID, 2, RGB(1, 2, 3))));
    HGDIOBJ hPen = pPen->GetSafeHandle();
    // Releasing detaches and deletes the attached GDI object, then returns the empty wrapper to
    // the pool.
    g.ReleasePen(pPen, kGoCustomKind);
    EXPECT_EQ(NULL, pPen->GetSafeHandle());
    EXPECT_EQ(0u, ::GetObjectType(hPen));  // the GDI object is gone
    EXPECT_EQ(pPen, g.GetPen(kGoCustomKind));
    CGdiObject* pSecond = g.GetPen(kGoCustomKind);  // the pool is empty now
    EXPECT_NE(pPen, pSecond);
    g.ReleasePen(pSecond, kGoCustomKind);
    g.ReleasePen(pPen, kGoCustomKind);
    EXPECT_EQ(pPen, g.GetPen(kGoCustomKind));  // newest first
    g.ReleasePen(pPen, kGoCustomKind);

    CGdiObject* pBrush = g.GetBrush(kGoCustomKind);
    // Brushes come from a separate pool, so the pen wrapper held in the pen pool is not handed out
    // here.
    EXPECT_NE(pPen, pBrush);
    g.ReleaseBrush(pBrush, kGoCustomKind);
    EXPECT_EQ(pBrush, g.GetBrush(kGoCustomKind));
    g.ReleaseBrush(pBrush, kGoCustomKind);
}

TEST(DiagramGlobals, PooledHandlesComeBackNewestFirst)
{
    CGoGlobals& g = GoGlobals();
    EXPECT_EQ(nullptr, g.TakePooledHandle());
    CGoHandle* pFirst = new CGoHandle(0, 0, 10, 10, 7);
    CGoHandle* pSecond = new CGoHandle(0, 0, 10, 10, 8);
    g.PoolHandle(pFirst);
    g.PoolHandle(pSecond);
    EXPECT_EQ(pSecond, g.TakePooledHandle());
    EXPECT_EQ(pFirst, g.TakePooledHandle());
    EXPECT_EQ(nullptr, g.TakePooledHandle());
    // Taken handles are no longer in the pool, so the test deletes them itself.
    delete pFirst;
    delete pSecond;
}

TEST(DiagramGlobals, APreparedDCMapsScaleUnitsByZoomWithYUp)
{
    struct Case
    {
        int zoom;
        CSize window;
        CSize viewport;
        CPoint device;  // of the logical point (1000, -500)
    };
    // The viewport-to-window ratio is 32 pixels per 100 units at zoom 100, so (1000,-500) maps to
    // (320,160) with y flipped; at zoom 2 the ratio is 64/10000, giving 6.4 and 3.2, truncated to
    // (6,3).
    const Case cases[] = {
        { 100, CSize(100, 100), CSize(32, -32), CPoint(320, 160) },
        { 50, CSize(100, 100), CSize(16, -16), CPoint(160, 80) },
        { 5, CSize(100, 100), CSize(1, -1), CPoint(10, 5) },
        // A scale unit below one pixel: a hundred units carry the ratio.
        { 2, CSize(10000, 10000), CSize(64, -64), CPoint(6, 3) },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.zoom);
        Canvas canvas(16, 16, c.zoom);
        EXPECT_EQ(MM_ANISOTROPIC, canvas.DC()->GetMapMode());
        EXPECT_TRUE(canvas.DC()->GetWindowExt() == c.window);
        EXPECT_TRUE(canvas.DC()->GetViewportExt() == c.viewport);
        EXPECT_TRUE(canvas.ToDevice(1000, -500) == c.device);
    }
}

TEST(DiagramGlobals, EveryPreparedDCGetsItsStockObjects)
{
    // White pen and black brush: neither is a fresh DC's own.
    CGoRectangle shape(CRect(0, 0, 300, -300));
    shape.SetPenKind(WHITE_PEN);
    shape.SetBrushKind(BLACK_BRUSH);
    // Each pass uses a fresh DC; the second pass shows that the stock record does not skip putting
    // white pen and black brush into a new DC, because a black pixel at the centre proves the
    // black brush filled it.
    for (int pass = 0; pass < 2; pass++)
    {
        SCOPED_TRACE(pass);
        Canvas canvas(100, 100);
        shape.Draw(canvas.DC());
        EXPECT_EQ(RGB(0, 0, 0), canvas.LogicalPixel(150, -150));
    }
}

TEST(DiagramGlobals, CursorsLoadOnFirstUseAndUnknownIndexesChangeNothing)
{
    CGoGlobals& g = GoGlobals();
    // Index 0 is the system arrow cursor.
    HCURSOR hArrow = g.SetCursor(0);
    EXPECT_EQ(::LoadCursor(NULL, IDC_ARROW), hArrow);
    EXPECT_EQ(hArrow, ::GetCursor());
    // Indexes 12 and -1 are out of range, so they return NULL and leave the current cursor
    // unchanged.
    EXPECT_EQ(NULL, g.SetCursor(12));
    EXPECT_EQ(NULL, g.SetCursor(-1));
    EXPECT_EQ(hArrow, ::GetCursor());
    HCURSOR hNoDrop = g.SetCursor(11);
    EXPECT_NE(nullptr, hNoDrop);
    EXPECT_EQ(hNoDrop, ::GetCursor());
    // A second call returns the handle loaded by the first.
    EXPECT_EQ(hNoDrop, g.SetCursor(11));
    g.SetCursor(0);
}

TEST(DiagramGlobals, CacheStoresCarvePiecesOnEightPixelBoundaries)
{
    Canvas canvas(8, 8);
    // A 100-by-40 store without a mask.
    CGoBitmapCacheStore store(canvas.DC(), 100, 40, FALSE);
    struct Case
    {
        CSize piece;
        bool placed;
        int cursor;
        int x;
    };
    // The fit test uses the unrounded width, while the cursor advances by the width rounded up to
    // 8: 52 fits at 48 because 48+52=100, then the cursor moves by 56 to 104; 60 fails because
    // 48+60=108, and height 41 exceeds 40.
    const Case cases[] = {
        { CSize(10, 40), true, 16, 0 },
        { CSize(30, 20), true, 48, 16 },
        { CSize(60, 10), false, 48, -1 },
        { CSize(10, 41), false, 48, -1 },
        { CSize(52, 40), true, 104, 48 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.cursor);
        CGoBitmapCacheDesc desc(canvas.DC(), 1, 1, 0);  // placed by the globals elsewhere
        EXPECT_EQ(c.placed, store.Allocate(&desc, c.piece.cx, c.piece.cy) != FALSE);
        EXPECT_EQ(c.cursor, store.GetCursor());
        if (c.placed)
        {
            EXPECT_EQ(c.x, desc.GetPosition().x);
            EXPECT_EQ(&store, desc.GetStore());
        }
    }
    // A store made with FALSE has no mask bitmap.
    EXPECT_EQ(NULL, store.GetMask());
}

TEST(DiagramGlobals, TheCacheIndexCountsUsersAndReusesReleasedPieces)
{
    CGoGlobals& g = GoGlobals();
    Canvas canvas(8, 8);
    CDC* pDC = canvas.DC();
    CGoBitmapCacheDesc* pA = g.AcquireCachedBitmap(pDC, TEXT("a"), 20, 20, 0);
    ASSERT_NE(nullptr, pA);
    CGoBitmapCacheStore* pStore = pA->GetStore();
    EXPECT_TRUE(pStore->GetSize() == CSize(240, 24));  // ten pieces of (20 + 7) & ~7
    // The same name returns the same descriptor and counts a second user.
    EXPECT_EQ(pA, g.AcquireCachedBitmap(pDC, TEXT("a"), 20, 20, 0));
    CGoBitmapCacheDesc* pB = g.AcquireCachedBitmap(pDC, TEXT("b"), 40, 24, 0);
    EXPECT_EQ(pStore, pB->GetStore());
    // b is placed after a's 24-pixel piece, at x 24.
    EXPECT_EQ(24, pB->GetPosition().x);

    g.ReleaseCachedBitmap(TEXT("a"));  // one user left
    // a still has one user, so its piece is not handed to c.
    EXPECT_NE(pA, g.AcquireCachedBitmap(pDC, TEXT("c"), 8, 8, 0));
    g.ReleaseCachedBitmap(TEXT("a"));
    g.ReleaseCachedBitmap(TEXT("b"));
    // Once a has no users, it reports its whole rounded piece of 24 by 24.
    EXPECT_TRUE(pA->GetSize() == CSize(24, 24));  // back to the whole piece

    struct Case
    {
        const char* name;
        CSize size;
        CGoBitmapCacheDesc* reused;
    };
    const Case cases[] = {
        // b (40 x 24) comes first; a (24 x 24) is not lower, so b stays the pick.
        { "d", CSize(16, 16), pB },
        { "e", CSize(16, 16), pA },
        { "f", CSize(16, 16), NULL },  // none left: a new piece
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CGoBitmapCacheDesc* pDesc = g.AcquireCachedBitmap(pDC, c.name, c.size.cx, c.size.cy, 0);
        if (c.reused != NULL)
        {
            EXPECT_EQ(c.reused, pDesc);
        }
        else
        {
            EXPECT_TRUE(pDesc != pA && pDesc != pB);
        }
        // A reused piece reports the size that was requested, not the size of its piece.
        EXPECT_TRUE(pDesc->GetSize() == c.size);
    }
    // A piece with a mask comes from a store with a mask.
    CGoBitmapCacheDesc* pMasked = g.AcquireCachedBitmap(pDC, TEXT("m"), 16, 16, 1);
    EXPECT_NE(nullptr, pMasked->GetMask());
    // A masked request is served from a different store, one that has a mask.
    EXPECT_NE(pStore, pMasked->GetStore());
}

TEST(DiagramGlobals, ThePaletteHandsOutEntriesUpTo246ThenMapsToTheNearest)
{
    CGoPalette palette;
    EXPECT_EQ(RGB(255, 0, 0), palette.MapColor(RGB(255, 0, 0)));  // inactive
    palette.SetActive(TRUE);
    struct Case
    {
        COLORREF color;
        COLORREF mapped;
        int nextFree;
    };
    // Mapped values are palette indexes: 0x01 in the top byte and the entry number below it.
    // nextFree counts the entries handed out so far.
    const Case cases[] = {
        { RGB(0, 0, 0), 0x01000000, 1 },  // entry 0 already holds black
        { RGB(255, 0, 0), 0x01000001, 2 },
        { RGB(0, 0, 255), 0x01000002, 3 },
        { RGB(255, 0, 0), 0x01000001, 3 },  // the same entry again
        { 0x01000007, 0x01000007, 3 },      // already an entry
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.color);
        EXPECT_EQ(c.mapped, palette.MapColor(c.color));
        EXPECT_EQ(c.nextFree, palette.GetNextFree());
    }
    // Each new colour takes the next entry until all kUsableEntries are used.
    for (int i = 3; i < CGoPalette::kUsableEntries; i++)
        EXPECT_EQ(0x01000000u | i, palette.MapColor(RGB(i, 128, 64)));
    EXPECT_EQ(CGoPalette::kUsableEntries, palette.GetNextFree());
    // With the palette full, (100,129,64) maps to the nearest entry, 100, which holds
    // (100,128,64), and no entry is added.
    EXPECT_EQ(0x01000000u | 100, palette.MapColor(RGB(100, 129, 64)));  // nearest
    EXPECT_EQ(0x01000001u, palette.MapColor(RGB(250, 2, 2)));
    EXPECT_EQ(CGoPalette::kUsableEntries, palette.GetNextFree());

    // The globals map through the palette only while it is on.
    CGoGlobals& g = GoGlobals();
    // The global palette is off, so colours pass through unchanged and there is no palette handle.
    EXPECT_EQ(RGB(1, 2, 3), g.MapColor(RGB(1, 2, 3)));
    EXPECT_EQ(NULL, g.GetPaletteHandle());
}
}  // namespace
