/*
 * Tests the simpler shape classes. It checks what each stores in an archive and copies in a clone,
 * how handles set the cursor, how ruler ticks depend on units and zoom, and how a polygon's fill
 * mode changes filling and hit testing. It also checks which runs of a polypolyline are drawn, and
 * renders a picture of every shape at two zooms. RoundTrip stores an object and loads it back by
 * its runtime class. The caller must delete the result.
 */
#include "diagram_fixture.h"

#include <set>

namespace
{

template <class T>
T* RoundTrip(T* pObject)
{
    // Loads by the object's own runtime class, so the copy has the same type as the original.
    return static_cast<T*>(LoadObject(StoreObject(pObject), pObject->GetRuntimeClass()));
}

TEST(DiagramShapes, OnlyTheRoundRectangleStoresFieldsOfItsOwn)
{
    CGoRoundRectangle round(CRect(0, 0, 200, -100));
    round.SetCorner(30, 20);
    CGoRoundRectangle* pRound = RoundTrip(&round);
    EXPECT_TRUE(pRound->GetCorner() == CSize(30, 20));
    CGoRoundRectangle* pRoundClone = static_cast<CGoRoundRectangle*>(round.Clone());
    EXPECT_TRUE(pRoundClone->GetCorner() == CSize(30, 20));
    delete pRound;
    delete pRoundClone;

    // Bevel and note styles are not stored: a loaded shape has the default.
    CGo3DRect bevel(CRect(0, 0, 100, -100));
    bevel.SetBevelStyle(2);
    CGo3DRect* pBevel = RoundTrip(&bevel);
    EXPECT_EQ(1, pBevel->GetBevelStyle());
    CGo3DNoteRect note(CRect(0, 0, 100, -100));
    note.SetNoteStyle(0);
    CGo3DNoteRect* pNote = RoundTrip(&note);
    EXPECT_EQ(1, pNote->GetNoteStyle());
    delete pBevel;
    delete pNote;

    // Same record as a drawable (apart from the class name).
    CGoRectangle rectangle(CRect(0, 0, 100, -100));
    Bytes plain = StoreObject(&rectangle);
    Bytes handle = StoreObject(&bevel);
    // The two records have the same length once each class name is subtracted. The bevel style
    // adds no bytes of its own.
    EXPECT_EQ(plain.size() - strlen("CGoRectangle"), handle.size() - strlen("CGo3DRect"));
}

TEST(DiagramShapes, HandlesAreNotSelectableAndShowTheirCursor)
{
    CGoHandle handle(0, 0, 20, 20, 7);
    EXPECT_FALSE(handle.IsSelectable());
    // The cursor is set as a side effect of the mouse-over. It is reset afterwards so later tests
    // do not see it.
    EXPECT_TRUE(handle.OnMouseOver(0, CPoint(1, 1), CPoint(10, -10), NULL, NULL));
    EXPECT_EQ(::LoadCursor(NULL, IDC_SIZENWSE), ::GetCursor());
    GoGlobals().SetCursor(0);
}

std::set<int> Numbers(const std::vector<CGoRuler::Tick>& ticks)
{
    std::set<int> numbers;
    for (const CGoRuler::Tick& tick : ticks)
        if (tick.nNumber != 0)
            numbers.insert(tick.nNumber);
    return numbers;
}

TEST(DiagramRuler, TicksThinOutAsTheZoomFalls)
{
    CGoRuler ruler(CRect(0, 0, 1000, -60));
    struct Case
    {
        int units;
        int zoom;
        std::set<int> numbers;
        size_t ticks;
    };
    // The ruler is 1000 units long and each centimetre is 100 units. At 100 % that gives 9
    // numbered majors at 100 to 900, and 10 halves at 50 to 950. The tenths are the 99 positions
    // 10 to 990 minus those 19 ticks, which is 80. At 40 % only even majors remain, and at 20 %
    // there are none.
    const Case cases[] = {
        { CGoRuler::kCentimetres, 100, { 1, 2, 3, 4, 5, 6, 7, 8, 9 }, 9 + 10 + 80 },
        { CGoRuler::kCentimetres, 40, { 2, 4, 6, 8 }, 4 },
        { CGoRuler::kCentimetres, 20, {}, 0 },
        { CGoRuler::kMillimetres, 100, { 10, 20, 30, 40, 50, 60, 70, 80, 90 }, 99 },
        { CGoRuler::kInches, 100, { 1, 2, 3 }, 3 + 4 + 4 * 14 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "units " << c.units << " at " << c.zoom << " %");
        ruler.SetUnits(c.units);
        std::vector<CGoRuler::Tick> ticks = ruler.GetTicks(c.zoom);
        EXPECT_EQ(c.numbers, Numbers(ticks));
        EXPECT_EQ(c.ticks, ticks.size());
    }
    // Centimetres at 100 %: majors are as long as half a unit (or the
    // thickness), halves a third, tenths a fifth.
    ruler.SetUnits(CGoRuler::kCentimetres);
    std::set<std::pair<int, int>> kinds;
    for (const CGoRuler::Tick& tick : ruler.GetTicks(100))
        kinds.insert({ tick.nPos % 100 == 0 ? 0 : tick.nPos % 50 == 0 ? 1 : 2, tick.nLength });
    EXPECT_EQ((std::set<std::pair<int, int>>{ { 0, 50 }, { 1, 33 }, { 2, 20 } }), kinds);
}

TEST(DiagramRuler, UnitsCycleOnDoubleClickAndUnknownUnitsAreMillimetres)
{
    CGoRuler ruler(CRect(0, 0, 1000, -60));
    EXPECT_EQ(CGoRuler::kMillimetres, ruler.GetUnits());
    const int cycle[] = { CGoRuler::kCentimetres, CGoRuler::kInches, CGoRuler::kMillimetres };
    for (int units : cycle)
    {
        EXPECT_TRUE(ruler.OnLButtonDblClk(0, CPoint(), CPoint(), NULL, NULL));
        EXPECT_EQ(units, ruler.GetUnits());
    }
    // 5 is none of the three known units, so it becomes millimetres.
    ruler.SetUnits(5);
    EXPECT_EQ(CGoRuler::kMillimetres, ruler.GetUnits());
}

TEST(DiagramPolygon, TheFillModeDecidesWhetherTheStarsCentreIsFilledAndHit)
{
    struct Case
    {
        int mode;
        bool centre;
    };
    // ALTERNATE leaves the overlap at the centre of the star unfilled, while WINDING fills it. Hit
    // testing follows the same rule.
    const Case cases[] = { { ALTERNATE, false }, { WINDING, true } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        CGoPolygon star(0);
        AddStar(star);
        star.SetBrushKind(BLACK_BRUSH);
        // SetFillMode returns the previous mode, and a new polygon starts with ALTERNATE.
        EXPECT_EQ(ALTERNATE, star.SetFillMode(c.mode));
        Canvas canvas(330, 330);
        star.Draw(canvas.DC());
        CPoint centre = canvas.ToDevice(500, -500);
        EXPECT_EQ(c.centre ? kBlack : kWhite, canvas.PixelAt(centre.x, centre.y));
        EXPECT_EQ(c.centre, star.PtInObject(canvas.DC(), 500, -500, centre.x, centre.y) != FALSE);
        // A point of the star is filled and hit either way; a corner of the
        // bounds is neither.
        CPoint arm = canvas.ToDevice(500, -200);
        EXPECT_EQ(kBlack, canvas.PixelAt(arm.x, arm.y));
        EXPECT_TRUE(star.PtInObject(canvas.DC(), 500, -200, arm.x, arm.y));
        EXPECT_FALSE(star.PtInObject(canvas.DC(), 130, -130, 0, 0));
        // After drawing, the DC is back to ALTERNATE, whatever mode the star used.
        EXPECT_EQ(ALTERNATE, ::GetPolyFillMode(*canvas.DC()));

        CGoPolygon* pLoaded = RoundTrip(&star);
        EXPECT_EQ(c.mode, pLoaded->GetFillMode());
        delete pLoaded;
    }
}

TEST(DiagramPolygon, APolyPolylineDrawsOnlyTheWholeRunsItHas)
{
    CGoPolyPolyline lines(0);
    for (CPoint p : { CPoint(0, -100), CPoint(300, -100), CPoint(0, -200), CPoint(300, -200), CPoint(0, -250) })
        lines.AddPoint(p.x, p.y);
    lines.RecalcBounds();
    struct Case
    {
        const char* name;
        std::vector<DWORD> runs;
        bool first, second;
    };
    // A run is drawn only if the points after the earlier runs cover it whole. With {2, 4}, the
    // second run starts at the third point and needs four points, but only three remain.
    const Case cases[] = {
        { "no runs", {}, false, false },
        { "two runs", { 2, 2 }, true, true },
        { "second run too long", { 2, 4 }, true, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        lines.GetRunLengths().RemoveAll();
        for (DWORD run : c.runs)
            lines.GetRunLengths().Add(run);
        Canvas canvas(110, 110);
        lines.Draw(canvas.DC());
        EXPECT_EQ(c.first ? kBlack : kWhite, canvas.LogicalPixel(150, -100));
        EXPECT_EQ(c.second ? kBlack : kWhite, canvas.LogicalPixel(150, -200));
        EXPECT_EQ(kWhite, canvas.LogicalPixel(150, -150));  // runs are not joined
    }

    // The run lengths are not stored, so a loaded copy has its points and no runs. A clone copies
    // the runs.
    CGoPolyPolyline* pLoaded = RoundTrip(&lines);
    EXPECT_EQ(5, pLoaded->GetNumPoints());
    EXPECT_EQ(0, pLoaded->GetRunLengths().GetSize());
    delete pLoaded;
    CGoPolyPolyline* pClone = static_cast<CGoPolyPolyline*>(lines.Clone());
    EXPECT_EQ(lines.GetRunLengths().GetSize(), pClone->GetRunLengths().GetSize());
    delete pClone;

    // An open point is provisional: the next bounds drop it with its run.
    lines.SetOpenPoint(TRUE);
    lines.RecalcBounds();
    EXPECT_FALSE(lines.HasOpenPoint());
    // Setting the open point and then recalculating the bounds drops the last point and its run.
    // Five points become four, and the two runs {2, 4} left from the last case become one.
    EXPECT_EQ(4, lines.GetNumPoints());
    EXPECT_EQ(1, lines.GetRunLengths().GetSize());
}

COLORREF Stripes(int x, int y)
{
    // Makes a pattern of 8-pixel green and white squares. The bitmap shapes are drawn from it.
    return (x / 8 + y / 8) % 2 ? RGB(0, 128, 0) : RGB(255, 255, 255);
}

void DrawAll(CGoDocument& doc, CDC* pDC)
{
    for (POSITION pos = doc.GetFirstObjectPos(); pos != NULL;)
        doc.GetNextObject(pos)->Draw(pDC);
}

// The document holds all 17 shapes. Each is drawn twice on one canvas: at 100 % from the top, and
// at 50 % starting 260 device pixels down. The drawing view is reset to none at 100 %. The DC is
// then set back to 100 % before the spot checks, which read logical points on the top copy.
TEST(DiagramPicture, EveryShapeAt100And50Percent)
{
    std::string file = WriteTempFile("stripes.bmp", MakeBmp(64, 32, 24, Stripes));
    RecordedDocument recorded;
    AddEveryShape(recorded.doc, file);
    EXPECT_EQ(17, recorded.doc.GetObjectCount());

    // The top half at 100 %, the bottom half at 50 %.
    Canvas canvas(600, 260 + 130);
    for (int zoom : { 100, 50 })
    {
        GoGlobals().PrepareDC(canvas.DC(), FALSE, zoom);
        canvas.DC()->SetViewportOrg(0, zoom == 100 ? 0 : 260);
        recorded.doc.SetDrawingView(&recorded.view, zoom);
        DrawAll(recorded.doc, canvas.DC());
    }
    recorded.doc.SetDrawingView(NULL, 100);
    EXPECT_NE("", canvas.Save("diagram_shapes"));

    // Spot checks at 100 %: fills and the sunken bevel's grey band.
    GoGlobals().PrepareDC(canvas.DC(), FALSE, 100);
    canvas.DC()->SetViewportOrg(0, 0);
    EXPECT_EQ(RGB(255, 255, 160), canvas.LogicalPixel(500, -100));
    EXPECT_EQ(RGB(160, 220, 255), canvas.LogicalPixel(720, -100));
    EXPECT_EQ(RGB(255, 200, 0), canvas.LogicalPixel(870, -350));  // the star's filled centre
    CPoint sunken = canvas.ToDevice(1100, -20);
    EXPECT_EQ(RGB(128, 128, 128), canvas.PixelAt(sunken.x + 2, sunken.y + 10));
    EXPECT_EQ(RGB(192, 192, 192), canvas.LogicalPixel(1340, -410));  // missing resource: grey
    EXPECT_EQ(RGB(255, 0, 0), canvas.LogicalPixel(1260, -270));     // resource's red half
    EXPECT_EQ(RGB(0, 0, 255), canvas.LogicalPixel(1420, -270));      // and its blue half
}
}  // namespace
