#include "diagram_fixture.h"

namespace
{
TEST(DiagramDrawable, NewDrawablesDrawWithTheBlackPenAndFillWhite)
{
    CGoDrawable drawable(0, 0, 300, 300);
    EXPECT_EQ(BLACK_PEN, drawable.GetPenKind());
    EXPECT_EQ(PS_SOLID, drawable.GetPenStyle());
    EXPECT_EQ(0, drawable.GetPenWidth());
    EXPECT_EQ(WHITE_BRUSH, drawable.GetBrushKind());
    EXPECT_TRUE(drawable.GetBoundingRect() == CRect(0, 0, 300, -300));

    Canvas canvas(120, 120);
    canvas.Clear(kRed);
    drawable.Draw(canvas.DC());
    EXPECT_EQ(kBlack, canvas.PixelAt(0, 50));     // the outline
    EXPECT_EQ(kWhite, canvas.PixelAt(48, 48));    // the fill
    EXPECT_EQ(kRed, canvas.PixelAt(100, 100));    // outside
}

TEST(DiagramDrawable, SettersRedrawOnChangeAndWidePensDrawInsideTheFrame)
{
    RecordedDocument recorded;
    CGoDrawable* pShape = new CGoDrawable(0, 0, 100, 100);
    recorded.doc.AddObjectTail(pShape, FALSE);
    recorded.view.Name(pShape, "shape");
    struct Step
    {
        const char* name;
        int (*act)(CGoDrawable*);
        int returned;
        int style;
        int width;
        size_t redraws;
    };
    const Step steps[] = {
        { "dash", [](CGoDrawable* p) { return p->SetPenStyle(PS_DOT); }, PS_SOLID, PS_DOT, 0, 1 },
        { "dash again", [](CGoDrawable* p) { return p->SetPenStyle(PS_DOT); }, PS_DOT, PS_DOT, 0, 0 },
        { "width 1", [](CGoDrawable* p) { return p->SetPenWidth(1); }, 0, PS_DOT, 1, 1 },
        { "width 3", [](CGoDrawable* p) { return p->SetPenWidth(3); }, 1, PS_INSIDEFRAME, 3, 2 },
        { "dash when wide", [](CGoDrawable* p) { return p->SetPenStyle(PS_DOT); }, PS_INSIDEFRAME, PS_INSIDEFRAME, 3, 0 },
        { "custom kind", [](CGoDrawable* p) { return p->SetPenKind(kGoCustomKind); }, BLACK_PEN, PS_INSIDEFRAME, 3, 1 },
        { "colour", [](CGoDrawable* p) { return (int)p->SetPenColor(kRed); }, (int)kGoDefaultPenColor, PS_INSIDEFRAME, 3, 1 },
        { "same colour", [](CGoDrawable* p) { return (int)p->SetPenColor(kRed); }, (int)kRed, PS_INSIDEFRAME, 3, 0 },
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        EXPECT_EQ(step.returned, step.act(pShape));
        EXPECT_EQ(step.style, pShape->GetPenStyle());
        EXPECT_EQ(step.width, pShape->GetPenWidth());
        EXPECT_EQ(step.redraws, recorded.view.Take().size());
    }
    EXPECT_NE(0, pShape->GetFlags() & kGoErase);
}

TEST(DiagramDrawable, StockPensAreSelectedOnceAndCustomOnesGoBackToThePool)
{
    Canvas canvas(50, 50);
    CGoRectangle first(CRect(0, 0, 50, -50)), second(CRect(60, 0, 110, -50));
    CGdiObject *pPen, *pOld;
    first.SelectPen(canvas.DC(), pPen, pOld);
    EXPECT_NE(nullptr, pPen);
    second.SelectPen(canvas.DC(), pPen, pOld);
    EXPECT_EQ(nullptr, pPen);
    EXPECT_EQ(nullptr, pOld);
    second.RestorePen(canvas.DC(), pPen, pOld);
    EXPECT_EQ(::GetStockObject(BLACK_PEN), ::GetCurrentObject(*canvas.DC(), OBJ_PEN));

    // A custom brush is made, selected, and given back after drawing.
    CGoRectangle custom(CRect(0, 0, 100, -100));
    custom.SetBrushKind(kGoCustomKind);
    custom.SetBrushColor(kRed);
    HGDIOBJ hBefore = ::GetCurrentObject(*canvas.DC(), OBJ_BRUSH);
    custom.Draw(canvas.DC());
    EXPECT_EQ(kRed, canvas.LogicalPixel(50, -50));
    EXPECT_EQ(hBefore, ::GetCurrentObject(*canvas.DC(), OBJ_BRUSH));
    CGdiObject* pPooled = GoGlobals().GetBrush(kGoCustomKind);
    EXPECT_EQ(NULL, pPooled->GetSafeHandle());
    GoGlobals().ReleaseBrush(pPooled, kGoCustomKind);
}

// A stroke from (10, -100) rightwards, one point every 4 units.
void AddLine(CGoStroke& stroke, int nPoints)
{
    for (int i = 0; i < nPoints; i++)
        stroke.AddPoint(10 + 4 * i, -100);
    stroke.RecalcBounds();
}

TEST(DiagramStroke, ALongStrokeIsOneConnectedLine)
{
    CGoStroke stroke(1);
    AddLine(stroke, 250);
    EXPECT_EQ(250, stroke.GetNumPoints());
    Canvas canvas(340, 60);
    stroke.Draw(canvas.DC());
    CPoint from = canvas.ToDevice(10, -100), to = canvas.ToDevice(10 + 4 * 249, -100);
    int gaps = 0;
    for (int x = from.x; x < to.x; x++)
        gaps += canvas.PixelAt(x, from.y) != kBlack;
    EXPECT_EQ(0, gaps);
    // Bounds: around the points, grown by the pen width + 3.
    EXPECT_TRUE(stroke.GetBoundingRect() == CRect(6, -96, 1010, -104));
}

TEST(DiagramStroke, XorOutlinesUndoThemselves)
{
    CGoStroke stroke(1);
    AddLine(stroke, 50);
    Canvas canvas(80, 60);
    for (bool wide : { false, true })
    {
        SCOPED_TRACE(wide);
        wide ? stroke.DrawXorOutlineWide(canvas.DC(), 0) : stroke.DrawXorOutline(canvas.DC());
        EXPECT_EQ(RGB(127, 127, 127), canvas.LogicalPixel(100, -100));  // white XOR grey
        wide ? stroke.DrawXorOutlineWide(canvas.DC(), 0) : stroke.DrawXorOutline(canvas.DC());
        EXPECT_EQ(kWhite, canvas.LogicalPixel(100, -100));
        EXPECT_EQ(R2_COPYPEN, canvas.DC()->GetROP2());
    }
}

TEST(DiagramStroke, PolylinesAreHitNearASegmentAndBeziersAnywhereInside)
{
    Canvas canvas(400, 400);
    CGoStroke polyline(1);
    polyline.AddPoint(0, 0);
    polyline.AddPoint(1000, 0);
    polyline.AddPoint(1000, -1000);
    polyline.RecalcBounds();
    CGoStroke bezier(1);
    bezier.SetBezier(TRUE);
    for (CPoint p : { CPoint(0, 0), CPoint(0, -1000), CPoint(1000, -1000), CPoint(1000, 0) })
        bezier.AddPoint(p.x, p.y);
    bezier.RecalcBounds();

    struct Case
    {
        CGoStroke* stroke;
        CPoint point;
        bool hit;
    };
    const Case cases[] = {
        { &polyline, CPoint(500, 3), true },
        { &polyline, CPoint(500, -3), true },
        { &polyline, CPoint(500, -11), false },
        { &polyline, CPoint(990, -500), true },
        { &polyline, CPoint(980, -500), false },
        { &polyline, CPoint(500, -500), false },
        { &polyline, CPoint(2000, 0), false },  // outside the bounds
        { &bezier, CPoint(500, -500), true },
        { &bezier, CPoint(5, -5), true },
        { &bezier, CPoint(500, 50), false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y);
        CPoint device = canvas.ToDevice(c.point.x, c.point.y);
        EXPECT_EQ(c.hit, c.stroke->PtInObject(canvas.DC(), c.point.x, c.point.y, device.x, device.y) != FALSE);
    }
}

TEST(DiagramStroke, MovingTheStrokeMovesItsPointsAndBoundsNeverDo)
{
    RecordedDocument recorded;
    CGoStroke* pStroke = new CGoStroke(2);
    pStroke->AddPoint(100, -100);
    pStroke->AddPoint(200, -300);
    pStroke->RecalcBounds();
    recorded.doc.AddObjectTail(pStroke, FALSE);
    recorded.view.Name(pStroke, "stroke");
    EXPECT_TRUE(pStroke->GetBoundingRect() == CRect(95, -95, 205, -305));

    pStroke->SetLocation(0, 0);
    EXPECT_TRUE(pStroke->GetPoint(0) == CPoint(5, -5));
    EXPECT_TRUE(pStroke->GetPoint(1) == CPoint(105, -205));

    // A handle drag moves one point; the stroke redraws itself.
    CRect tracking;
    EXPECT_FALSE(pStroke->DoResize(NULL, NULL, tracking, 300, -10, kGoFirstPointSpot + 1, WM_MOUSEMOVE, 60, 60));
    EXPECT_TRUE(pStroke->GetPoint(0) == CPoint(5, -5));
    EXPECT_TRUE(pStroke->GetPoint(1) == CPoint(300, -10));
    EXPECT_TRUE(pStroke->GetBoundingRect() == CRect(0, 0, 305, -15));
    EXPECT_EQ((std::vector<std::string>{ "1:stroke", "1:stroke", "1:stroke" }), recorded.view.Take());
}

TEST(DiagramStroke, ArchiveRecordEndsWithThePointArrayAndTheBezierFlag)
{
    CGoStroke stroke(1);
    stroke.AddPoint(1, -2);
    stroke.AddPoint(3, -4);
    stroke.SetBezier(TRUE);
    Bytes stored = StoreObject(&stroke);
    Bytes head = ClassRecord("CGoStroke", 3);
    ASSERT_GT(stored.size(), head.size());
    EXPECT_TRUE(std::equal(head.begin(), head.end(), stored.begin()));
    Bytes tail;
    AppendWord(tail, 4);
    for (LONG n : { 1, -2, 3, -4, 1 })
        AppendLong(tail, n);
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), stored.end() - tail.size()));
    // The drawable record: pen kind, style, width, brush kind.
    Bytes pens;
    for (WORD w : { BLACK_PEN, PS_SOLID, 1, WHITE_BRUSH })
        AppendWord(pens, (WORD)w);
    EXPECT_TRUE(std::equal(pens.begin(), pens.end(), stored.end() - tail.size() - pens.size()));

    CGoStroke* pLoaded = static_cast<CGoStroke*>(LoadObject(stored, RUNTIME_CLASS(CGoStroke)));
    EXPECT_EQ(2, pLoaded->GetNumPoints());
    EXPECT_TRUE(pLoaded->IsBezier());
    EXPECT_TRUE(pLoaded->GetBoundingRect() == stroke.GetBoundingRect());
    EXPECT_EQ(stored, StoreObject(pLoaded));
    delete pLoaded;
}
}  // namespace
