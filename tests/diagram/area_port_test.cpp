/*
 * Exercises CGoArea and CGoPort in a recorded document, on a canvas and through the fixture's
 * archive helpers. An area must keep its rectangle at the union of its children, move or scale
 * them with itself, pick among stacked and nested children, and delete each child with itself. A
 * port must place link points and angles by spot, size itself by style at any zoom, round-trip
 * through an archive, reroute its links and draw only from 40 percent zoom up. Tests that set a
 * drawing view clear it with NULL at 100 before they end.
 */
#include "diagram_fixture.h"

namespace
{
// With y growing upward, the top at -100 lies above the bottom at -300, so this is a 200 by 200
// square.
const CRect kAreaRect(100, -100, 300, -300);

// An area of two boxes: a selectable one on the left and one that may not
// be selected on the right.
struct TwoBoxes
{
    // The boxes meet at x = 200, so the area starts as their union, (100, -100, 300, -200).
    TwoBoxes()
    {
        pLeft = new CGoRectangle(100, -100, 100, 100);
        pRight = new CGoRectangle(200, -100, 100, 100);
        // Not selectable, so a pick that wants selectable objects passes over it; not resizable,
        // so scaling the area only moves it.
        pRight->SetSelectable(FALSE);
        pRight->SetResizable(FALSE);
        area.AddChildTail(pLeft, FALSE);
        area.AddChildTail(pRight, FALSE);
    }
    CGoArea area;
    CGoRectangle* pLeft;
    CGoRectangle* pRight;
};

TEST(DiagramArea, TheRectangleIsTheUnionOfTheChildrenAndGrowsTheExtentAtOnce)
{
    RecordedDocument recorded;
    CGoArea* pArea = new CGoArea;
    recorded.doc.AddObjectTail(pArea);
    pArea->SetBoundingRect(kAreaRect);
    // With no children there is nothing to take a union of, so the rectangle set by hand is kept.
    EXPECT_FALSE(pArea->RecalcBounds()) << "no children: the rectangle stays";
    EXPECT_TRUE(pArea->GetBoundingRect() == kAreaRect);

    // Inside: nothing now; the next drawing shrinks it to the child.
    pArea->AddChildTail(new CGoObject(CRect(150, -150, 200, -200)), FALSE);
    // A child inside the rectangle leaves it unchanged until Draw recalculates it.
    EXPECT_TRUE(pArea->GetBoundingRect() == kAreaRect);
    Canvas canvas(10, 10);
    pArea->Draw(canvas.DC());
    EXPECT_TRUE(pArea->GetBoundingRect() == CRect(150, -150, 200, -200));

    // Sticking out: it grows at once, and so does the document's extent.
    recorded.view.Take();
    // The Take just above empties the recorded hints, so the single hint checked below comes from
    // this addition alone.
    pArea->AddChildTail(new CGoObject(CRect(2400, -150, 2500, -3000)), FALSE);
    EXPECT_TRUE(pArea->GetBoundingRect() == CRect(150, -150, 2500, -3000));
    // The extent is the grown rectangle's right edge, 2500, and its depth, 3000, each plus 100.
    EXPECT_TRUE(recorded.doc.GetExtent() == CSize(2600, 3100));
    EXPECT_EQ(std::vector<std::string>{ "8" }, recorded.view.Take());
}

TEST(DiagramArea, MovingMovesTheChildrenAndResizingScalesThem)
{
    TwoBoxes boxes;
    ASSERT_TRUE(boxes.area.GetBoundingRect() == CRect(100, -100, 300, -200));
    boxes.area.SetBoundingRect(CRect(150, -50, 350, -150));
    EXPECT_TRUE(boxes.pLeft->GetBoundingRect() == CRect(150, -50, 250, -150));
    EXPECT_TRUE(boxes.pRight->GetBoundingRect() == CRect(250, -50, 350, -150));

    // Twice as wide: distances from the left side double; only the
    // resizable child doubles its width.
    boxes.area.SetBoundingRect(CRect(150, -50, 550, -150));
    // Width 200 becomes 400: the right box's offset of 100 from the left side becomes 200, putting
    // it at 350, and it keeps its width of 100, so it ends at 450 rather than 550.
    EXPECT_TRUE(boxes.pLeft->GetBoundingRect() == CRect(150, -50, 350, -150));
    EXPECT_TRUE(boxes.pRight->GetBoundingRect() == CRect(350, -50, 450, -150));
    EXPECT_TRUE(boxes.area.GetBoundingRect() == CRect(150, -50, 450, -150)) << "the union again";
    EXPECT_EQ(0, boxes.area.GetFlags() & kGoAdjustingChildren);
}

TEST(DiagramArea, PickingGoesFromTheTopChildAndGrabbingAreasTakeUnselectableClicks)
{
    Canvas canvas(10, 10);
    TwoBoxes boxes;
    CGoArea outer;
    CGoArea* pInner = new CGoArea;
    CGoRectangle* pInnerBox = new CGoRectangle(120, -120, 20, 20);
    pInner->AddChildTail(pInnerBox, FALSE);
    outer.AddChildTail(new CGoRectangle(100, -100, 100, 100), FALSE);
    outer.AddChildTail(pInner, FALSE);
    // Without grab, a click at x = 200, where the boxes meet, passes over the top, unselectable
    // box to the left one below; with grab, an unselectable hit returns the area itself. The
    // nested case yields the box inside the inner area rather than the inner area.
    struct Case
    {
        const char* name;
        CGoArea* pArea;
        BOOL bGrab;
        CPoint at;
        BOOL bSelectableOnly;
        CGoObject* expected;
    } cases[] = {
        { "selectable child", &boxes.area, TRUE, CPoint(150, -150), TRUE, boxes.pLeft },
        { "unselectable child, any wanted", &boxes.area, TRUE, CPoint(250, -150), FALSE, boxes.pRight },
        { "unselectable child: the grabbing area", &boxes.area, TRUE, CPoint(250, -150), TRUE, &boxes.area },
        { "no grab: the child below", &boxes.area, FALSE, CPoint(200, -150), TRUE, boxes.pLeft },
        { "no grab, nothing below", &boxes.area, FALSE, CPoint(250, -150), TRUE, NULL },
        { "nothing hit", &boxes.area, TRUE, CPoint(350, -150), TRUE, NULL },
        { "nested: the innermost first", &outer, TRUE, CPoint(130, -130), TRUE, pInnerBox },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.pArea->SetGrabChildren(c.bGrab);
        EXPECT_EQ(c.expected, c.pArea->PickChild(canvas.DC(), c.at.x, c.at.y, c.bSelectableOnly));
    }
}

TEST(DiagramArea, DeletingAnAreaErasesAndDeletesEveryChild)
{
    RecordedDocument recorded;
    CGoArea* pArea = new CGoArea;
    CGoObject* pA = new CGoObject(CRect(0, 0, 10, -10));
    CGoObject* pB = new CGoObject(CRect(20, 0, 30, -10));
    pArea->AddChildTail(pA, FALSE);
    pArea->AddChildTail(pB, FALSE);
    recorded.doc.AddObjectTail(pArea, FALSE);
    recorded.view.Name(pA, "a");
    recorded.view.Name(pB, "b");
    recorded.view.Name(pArea, "area");
    // pB was added through the area, yet it reports the area's document.
    EXPECT_EQ(&recorded.doc, pB->GetDocument());
    delete pArea;
    // Each child is erased before the area itself, and the document is left empty.
    EXPECT_EQ((std::vector<std::string>{ "5:a", "5:b", "5:area" }), recorded.view.Take());
    EXPECT_EQ(0, recorded.doc.GetObjectCount());
}

TEST(DiagramPort, LinkPointsAndAnglesFollowThePortSpots)
{
    // The fourth argument is the to-spot and the fifth the from-spot, as the round trip below
    // shows.
    CGoPort port(0, 0, -1, kGoPortCenter, kGoPortCenter);
    port.SetBoundingRect(CRect(0, 0, 50, -50));
    // Angles are degrees counter-clockwise from the right with y upward, so top is 90 and bottom
    // 270. The centre has no direction, -1; spot 9, none of the named spots, gives the rectangle's
    // top-left corner and 0.
    struct Case
    {
        int spot;
        CPoint point;
        int angle;
    } cases[] = {
        { kGoPortCenter, CPoint(25, -24), -1 }, { kGoPortTop, CPoint(25, 0), 90 },
        { kGoPortRight, CPoint(50, -24), 0 },   { kGoPortBottom, CPoint(25, -50), 270 },
        { kGoPortLeft, CPoint(0, -24), 180 },   { 9, CPoint(0, 0), 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.spot);
        EXPECT_TRUE(port.GetLinkPoint(c.spot) == c.point);
        EXPECT_EQ(c.angle, port.SpotToAngle(c.spot));
    }
}

TEST(DiagramPort, AStyleGivesFiftyUnitsWhateverTheZoomAndStoresSigned)
{
    RecordedDocument recorded;
    recorded.doc.SetDrawingView(&recorded.view, 300);
    CGoPort* pPort = new CGoPort(100, -100, -1, kGoPortLeft, kGoPortRight);
    recorded.doc.AddObjectTail(pPort);
    EXPECT_TRUE(pPort->GetSize() == CSize(0, 0));
    pPort->SetLinkTargetMark(TRUE);
    // At 300 percent zoom, style 2 still sizes the port 50 by 50 from its location (100, -100),
    // where it was 0 by 0.
    pPort->SetStyle(2);
    EXPECT_TRUE(pPort->GetBoundingRect() == CRect(100, -100, 150, -150));
    EXPECT_FALSE(pPort->GetLinkTargetMark()) << "sizing clears the mark";
    recorded.doc.SetDrawingView(NULL, 100);

    // Style -1 and the spots come back as they were stored.
    pPort->SetStyle(-1);
    // The negative style must come back as -1, and the loaded port must store to exactly the same
    // bytes.
    Bytes bytes = StoreObject(pPort);
    CGoPort* pLoaded = static_cast<CGoPort*>(LoadObject(bytes, RUNTIME_CLASS(CGoPort)));
    EXPECT_EQ(-1, pLoaded->GetStyle());
    EXPECT_EQ(kGoPortLeft, pLoaded->GetToSpot());
    EXPECT_EQ(kGoPortRight, pLoaded->GetFromSpot());
    EXPECT_EQ(bytes, StoreObject(pLoaded));
    delete pLoaded;
}

TEST(DiagramPort, ChangedSpotsRerouteTheLinksAndADeletedPortTakesThem)
{
    RecordedDocument recorded;
    CGoPort* pFrom = new CGoPort(0, 0, -1, kGoPortRight, kGoPortRight);
    CGoPort* pTo = new CGoPort(600, 0, -1, kGoPortLeft, kGoPortLeft);
    recorded.doc.AddObjectTail(pFrom);
    recorded.doc.AddObjectTail(pTo);
    CGoLink* pLink = new CGoLink(pFrom, pTo);
    recorded.doc.AddObjectTail(pLink);
    EXPECT_EQ(1, pFrom->GetLinkCount());
    CPoint second = pLink->GetPoint(1);
    EXPECT_EQ(kGoPortLeft, pTo->SetToSpot(kGoPortLeft));
    EXPECT_TRUE(pLink->GetPoint(1) == second);
    pFrom->SetFromSpot(kGoPortBottom);
    // (0, -12) lies straight below the from-port at (0, 0).
    EXPECT_TRUE(pLink->GetPoint(1) == CPoint(0, -12)) << "the route leaves downward now";

    recorded.view.Name(pLink, "link");
    recorded.view.Take();
    // Deleting a port deletes its link: the other port loses it, only pTo stays in the document,
    // and the link's hint is among those recorded.
    delete pFrom;
    EXPECT_EQ(0, pTo->GetLinkCount());
    EXPECT_EQ(1, recorded.doc.GetObjectCount());
    std::vector<std::string> hints = recorded.view.Take();
    EXPECT_NE(hints.end(), std::find(hints.begin(), hints.end(), "5:link"));
}

TEST(DiagramPort, NothingIsDrawnBelowFortyPercent)
{
    LoadPortImages();
    RecordedDocument recorded;
    CGoPort* pPort = new CGoPort(0, 0, -1, kGoPortTop, kGoPortTop);
    pPort->SetStyle(1);
    recorded.doc.AddObjectTail(pPort);
    for (int zoom : { 39, 40, 100 })
    {
        SCOPED_TRACE(zoom);
        Canvas canvas(40, 40, zoom);
        recorded.doc.SetDrawingView(&recorded.view, zoom);
        pPort->Draw(canvas.DC());
        CPoint centre = canvas.ToDevice(25, -25);
        // At 39 percent the centre stays white because nothing is drawn; at 40 and above it shows
        // the image's blue.
        EXPECT_EQ(zoom < 40 ? RGB(255, 255, 255) : RGB(0, 0, 200), canvas.PixelAt(centre.x, centre.y));
        EXPECT_EQ(RGB(255, 255, 255), canvas.PixelAt(0, 0)) << "the mask keeps the corner";
    }
    recorded.doc.SetDrawingView(NULL, 100);
    CGoPort::FreeSharedImages();
}
}  // namespace
