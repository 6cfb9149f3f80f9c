/*
 * Checks the grid view's geometry and snapping. It covers where the nearest grid point lies,
 * including on a staggered grid, how a dragged box snaps under each move-snap mode, how a
 * side-handle resize snaps, and how the grid styles render. Each test builds a fresh ViewHost
 * around a CGoGridView, so zoom, stagger and snap modes start from their defaults every time. The
 * expectations describe a default grid of 200-unit cells whose point (0, 0) sits at (100, -100),
 * with logical y falling downwards.
 */
#include "diagram_fixture.h"

namespace
{
TEST(DiagramGrid, TheNearestGridPointOfTheDefaultGrid)
{
    ViewHost host(RUNTIME_CLASS(CGoGridView));
    CGoGridView* pGrid = host.View<CGoGridView>();
    // By default nothing is drawn and nothing snaps, yet NearestGridPoint still answers from the
    // grid geometry.
    EXPECT_EQ(kGoGridNone, pGrid->GetGridStyle());
    EXPECT_EQ(kGoSnapNever, pGrid->GetMoveSnapMode());
    struct Case
    {
        CPoint at, expected;
    } cases[] = {
        { { 250, -260 }, { 300, -300 } },
        { { 199, -100 }, { 100, -100 } },
        { { 200, -100 }, { 100, -100 } },   // halfway: the left column
        { { 100, -250 }, { 100, -300 } },   // nearer row 1
        { { 100, -200 }, { 100, -100 } },   // halfway: the upper row
        { { -500, -100 }, { 100, -100 } },  // left of the origin: column 0
        { { 100, 500 }, { 100, -100 } },    // above the origin: row 0
    };
    // Worked case: (250, -260) is 50 from the column at x = 300 and 40 from the row at y = -300,
    // so it gives (300, -300). Points left of or above the origin clamp to column or row 0 rather
    // than reaching a negative index.
    for (const Case& c : cases)
        EXPECT_TRUE(pGrid->NearestGridPoint(c.at.x, c.at.y) == c.expected) << c.at.x << "," << c.at.y;

    // A staggered grid lifts its odd columns.
    pGrid->SetGridStagger(50);
    // A stagger of 50 moves column 1's row 1 up from y = -300 to -250, so (290, -60) lands on
    // column 1, row 0, which now sits at (300, -50).
    EXPECT_TRUE(pGrid->GetGridPoint(1, 1) == CPoint(300, -250));
    EXPECT_TRUE(pGrid->NearestGridPoint(290, -60) == CPoint(300, -50));
    // SnapX and SnapY break a halfway tie the other way from NearestGridPoint. The x value 200
    // lies halfway between 100 and 300 and goes to 300 here, where NearestGridPoint chose 100.
    CPoint point(199, -199);
    pGrid->SnapX(point);
    pGrid->SnapY(point);
    EXPECT_TRUE(point == CPoint(100, -100));
    point = CPoint(200, -200);
    pGrid->SnapX(point);
    pGrid->SnapY(point);
    EXPECT_TRUE(point == CPoint(300, -300)) << "ties go right and down";
}

TEST(DiagramGrid, MovesSnapLiveOrOnRelease)
{
    ViewHost host(RUNTIME_CLASS(CGoGridView));
    CGoGridView* pGrid = host.View<CGoGridView>();
    pGrid->SetZoom(625);  // a unit is two pixels: points arrive as written
    // The box's corner is at (100, -100), so a grab at (125, -125) falls inside its 50 x 50
    // extent.
    CGoRectangle* pBox = new CGoRectangle(100, -100, 50, 50);
    host.doc.AddObjectTail(pBox);
    // The box's x becomes 100 + dx after the drag. With dx 90 it reaches 190, nearer the column at
    // 100 than the one at 300. With dx 110 it reaches 210, nearer 300. Live mode snaps on every
    // move, on-release mode only at button up, and never mode leaves the box where it was dropped.
    struct Case
    {
        const char* name;
        int nMode;
        int dx;
        CPoint duringMove, afterRelease;
    } cases[] = {
        { "live, 90 units: stays", kGoSnapLive, 90, { 100, -100 }, { 100, -100 } },
        { "live, 110 units: one cell", kGoSnapLive, 110, { 300, -100 }, { 300, -100 } },
        { "on release: follows, then snaps", kGoSnapOnRelease, 110, { 210, -100 }, { 300, -100 } },
        { "never", kGoSnapNever, 110, { 210, -100 }, { 210, -100 } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The one box is shared by every case, so its position and the mode are reset first.
        pBox->SetLocation(100, -100);
        pGrid->SetMoveSnapMode(c.nMode);
        host.Mouse(WM_LBUTTONDOWN, 125, -125, MK_LBUTTON);
        host.Mouse(WM_MOUSEMOVE, 125 + c.dx / 2, -125, MK_LBUTTON);
        host.Mouse(WM_MOUSEMOVE, 125 + c.dx, -125, MK_LBUTTON);
        EXPECT_TRUE(pBox->GetLocation() == c.duringMove) << pBox->GetLocation().x;
        host.Mouse(WM_LBUTTONUP, 125 + c.dx, -125);
        EXPECT_TRUE(pBox->GetLocation() == c.afterRelease) << pBox->GetLocation().x;
    }
}

TEST(DiagramGrid, ResizingThroughASideHandleSnapsOnlyThatSide)
{
    ViewHost host(RUNTIME_CLASS(CGoGridView));
    CGoGridView* pGrid = host.View<CGoGridView>();
    pGrid->SetZoom(625);
    pGrid->SetResizeSnapMode(kGoSnapLive);
    CGoRectangle* pBox = new CGoRectangle(100, -100, 100, 100);
    host.doc.AddObjectTail(pBox);
    pGrid->GetSelection()->SelectObject(pBox);
    // The drag starts on the middle of the right side (x = 200) and ends at (280, -170). The right
    // edge snaps from 280 to the column at 300, while the 20-unit vertical motion leaves top and
    // bottom untouched.
    host.Drag({ 200, -150 }, { { 280, -170 } });
    EXPECT_TRUE(pBox->GetBoundingRect() == CRect(100, -100, 300, -200));
}

TEST(DiagramPicture, NodesLinksAndTheGridAt100And50Percent)
{
    // Loads the shared port images that FreeSharedImages releases at the end of the test.
    LoadPortImages();
    ViewHost host(RUNTIME_CLASS(CGoGridView), CSize(420, 300));
    CGoGridView* pGrid = host.View<CGoGridView>();
    pGrid->SetGridStyle(kGoGridSmallCrosses);
    AddLinkedNodes(host.doc, 100, -100);
    CGoPort* ports[4];
    AddNode(host.doc, 100, -800, TEXT("Archive"), ports);

    // The left half at 100 %, the right half at 50 % (scrolled to the top).
    Canvas picture(840, 300);
    // Each zoom is rendered into its own 420 x 300 canvas and then copied into one half of the 840
    // x 300 picture.
    for (int zoom : { 100, 50 })
    {
        pGrid->SetZoom(zoom);
        Canvas canvas(420, 300);
        host.Render(canvas);
        if (zoom == 100)
        {
            // A grid cross at (500, -100); a port's blue dot on the right.
            EXPECT_EQ(RGB(0, 0, 0), canvas.LogicalPixel(500, -100));
            EXPECT_EQ(RGB(0, 0, 200), canvas.LogicalPixel(400, -250));
        }
        // Both DCs are switched to MM_TEXT with zero origins so BitBlt copies raw device pixels.
        // SaveDC and RestoreDC put the canvas's own mapping back afterwards.
        CDC* pDC = picture.DC();
        pDC->SetMapMode(MM_TEXT);
        pDC->SetViewportOrg(0, 0);
        pDC->SetWindowOrg(0, 0);
        CDC* pFrom = canvas.DC();
        int nSaved = pFrom->SaveDC();
        pFrom->SetMapMode(MM_TEXT);
        pFrom->SetViewportOrg(0, 0);
        pFrom->SetWindowOrg(0, 0);
        pDC->BitBlt(zoom == 100 ? 0 : 420, 0, 420, 300, pFrom, 0, 0, SRCCOPY);
        pFrom->RestoreDC(nSaved);
    }
    EXPECT_NE("", picture.Save("diagram_view"));

    // Lines instead of crosses; crosses again on a staggered grid.
    pGrid->SetZoom(100);
    pGrid->SetGridStyle(kGoGridDottedLines);
    // Black pixels down x = 500 between two grid rows.
    auto blackBetweenRows = [](Canvas& canvas) {
        int nBlack = 0;
        // Device y grows as logical y falls, so the loop walks downward from logical -130 to -170,
        // a span between the grid rows at -100 and -300.
        for (int y = canvas.ToDevice(500, -130).y; y < canvas.ToDevice(500, -170).y; y++)
            nBlack += canvas.PixelAt(canvas.ToDevice(500, 0).x, y) == RGB(0, 0, 0);
        return nBlack;
    };
    Canvas lines(420, 300);
    host.Render(lines);
    EXPECT_GT(blackBetweenRows(lines), 0) << "a dotted line between the crosses";
    pGrid->SetGridStagger(50);
    Canvas staggered(420, 300);
    host.Render(staggered);
    // A staggered grid is drawn with crosses again, so that span holds no black pixel.
    EXPECT_EQ(0, blackBetweenRows(staggered)) << "staggered: crosses";
    EXPECT_EQ(RGB(0, 0, 0), staggered.LogicalPixel(300, -50)) << "odd columns 50 units higher";
    CGoPort::FreeSharedImages();
}
}  // namespace
