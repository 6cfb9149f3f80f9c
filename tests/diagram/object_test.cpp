/*
 * Tests the base diagram object. It covers what each constructor sets and how the nine spots map
 * onto the bounding rectangle. It checks that redraw hints reach the views only for real changes,
 * and that an object with its own view redraws only there. It also covers handle resizing with a
 * minimum size, the exact archive record and what a clone copies. Probe overrides OnBoundsChanged
 * so the tests can count bounds changes. RecordedDocument's view records each redraw hint as a
 * string.
 */
#include "diagram_fixture.h"

namespace
{
// For example, the centre is x 10 + 101 / 2 = 60 and y 0 + -51 / 2 = -25.
const CRect kRect(10, 0, 111, -51);  // 101 x 51: halves round toward zero

// Counts OnBoundsChanged calls and keeps the last previous rectangle.
class Probe : public CGoObject
{
public:
    using CGoObject::CGoObject;
    // Records the previous rectangle so the test can check what was passed before the last bounds
    // change.
    void OnBoundsChanged(const CRect& rectPrevious) override
    {
        m_nBoundsChanged++;
        m_rectPrevious = rectPrevious;
    }
    int m_nBoundsChanged = 0;
    CRect m_rectPrevious;
};

// Only the default constructor leaves the flags at 0. The others set kGoDefaultFlags. Every
// constructor sets the user value to -1. A size grows downward, so CPoint(5, -6) with CSize(20,
// 30) gives a bottom of -36.
TEST(DiagramObject, ConstructorsSetRectangleFlagsAndUserValue)
{
    struct Case
    {
        const char* name;
        CGoObject* (*make)();
        CRect rect;
        WORD flags;
    };
    const Case cases[] = {
        { "default", [] { return new CGoObject(); }, CRect(0, 0, 0, 0), 0 },
        { "rectangle", [] { return new CGoObject(kRect); }, kRect, kGoDefaultFlags },
        { "point", [] { return new CGoObject(CPoint(5, -6)); }, CRect(5, -6, 5, -6), kGoDefaultFlags },
        { "point and size", [] { return new CGoObject(CPoint(5, -6), CSize(20, 30)); }, CRect(5, -6, 25, -36),
          kGoDefaultFlags },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CGoObject* pObject = c.make();
        EXPECT_TRUE(pObject->GetBoundingRect() == c.rect);
        EXPECT_EQ(c.flags, pObject->GetFlags());
        EXPECT_EQ(-1, pObject->GetUserValue());
        EXPECT_EQ(NULL, pObject->GetDocument());
        delete pObject;
    }
    EXPECT_EQ(0x001E, kGoDefaultFlags);
}

TEST(DiagramObject, SpotsNameNinePointsOfTheRectangle)
{
    CGoObject object(kRect);
    const CPoint expected[] = {
        CPoint(60, -25), CPoint(10, 0), CPoint(60, 0), CPoint(111, 0), CPoint(111, -25),
        CPoint(111, -51), CPoint(60, -51), CPoint(10, -51), CPoint(10, -25),
    };
    // The spots are numbered from the centre, then around from the top-left corner to the left
    // middle. That order matches the expected array.
    for (int spot = 0; spot <= kGoSpotLeftMiddle; spot++)
        EXPECT_TRUE(object.GetSpotLocation(spot) == expected[spot]) << "spot " << spot;
    EXPECT_TRUE(object.GetSize() == CSize(101, 51));

    // Moving by a spot keeps the size.
    object.SetSpotLocation(kGoSpotBottomRight, 300, -300);
    // The bottom-right corner lands on (300, -300) and the size stays the same. Left is 300 - 101
    // = 199 and top is -300 + 51 = -249.
    EXPECT_TRUE(object.GetBoundingRect() == CRect(199, -249, 300, -300));
    CGoObject other(CRect(0, 0, 40, -40));
    object.SetSpotLocation(kGoSpotTopLeft, &other, kGoSpotCenter, 1, -1);
    // The top-left corner goes to the other object's centre (20, -20), offset by (1, -1), giving
    // (21, -21).
    EXPECT_TRUE(object.GetBoundingRect() == CRect(21, -21, 122, -72));
    object.MoveBy(21, -21, 100, -100);
    // The location moves by (100, -100) from (21, -21).
    EXPECT_TRUE(object.GetLocation() == CPoint(121, -121));
}

// The counts and flags checked are running totals across the steps. Setting the same rectangle,
// showing an object that is already visible, hiding it twice, setting the same size or changing
// flags sends no hint. Hiding sets kGoErase and showing clears it. After the only real bounds
// change, both the probe's record and the class-wide PreviousRect hold kRect. No kGoBoundsChanging
// flag remains set afterwards.
TEST(DiagramObject, RedrawRequestsReachTheViewsOnlyForRealChanges)
{
    RecordedDocument recorded;
    Probe* pProbe = new Probe(kRect);
    recorded.doc.AddObjectTail(pProbe, FALSE);
    recorded.view.Name(pProbe, "probe");

    struct Step
    {
        const char* name;
        void (*act)(Probe*);
        std::vector<std::string> hints;
        int boundsChanged;
        bool erase;
    };
    const Step steps[] = {
        { "same rectangle", [](Probe* p) { p->SetBoundingRect(kRect); }, {}, 0, false },
        { "new rectangle", [](Probe* p) { p->SetBoundingRect(0, 0, 50, -50); }, { "1:probe" }, 1, false },
        { "shown while visible", [](Probe* p) { p->SetVisible(TRUE); }, {}, 1, false },
        { "hidden", [](Probe* p) { p->SetVisible(FALSE); }, { "1:probe" }, 1, true },
        { "hidden again", [](Probe* p) { p->SetVisible(FALSE); }, {}, 1, true },
        { "shown", [](Probe* p) { p->SetVisible(TRUE); }, { "1:probe" }, 1, false },
        { "same size", [](Probe* p) { p->SetSize(50, 50); }, {}, 1, false },
        { "flags only", [](Probe* p) { p->SetMovable(FALSE); p->SetResizable(FALSE); }, {}, 1, false },
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        step.act(pProbe);
        EXPECT_EQ(step.hints, recorded.view.Take());
        EXPECT_EQ(step.boundsChanged, pProbe->m_nBoundsChanged);
        EXPECT_EQ(step.erase, (pProbe->GetFlags() & kGoErase) != 0);
    }
    EXPECT_TRUE(pProbe->m_rectPrevious == kRect);
    EXPECT_TRUE(CGoObject::PreviousRect() == kRect);
    EXPECT_EQ(0, pProbe->GetFlags() & kGoBoundsChanging);
}

// When kGoOwnView is set, Invalidate sends its hint only to the view given by SetView. The
// document's view receives nothing.
TEST(DiagramObject, AnObjectOfItsOwnViewRedrawsThroughThatViewOnly)
{
    RecordedDocument recorded;
    RecordingView own;
    CGoObject* pObject = new CGoObject(kRect);
    recorded.doc.AddObjectTail(pObject, FALSE);
    own.Name(pObject, "object");
    pObject->SetView(&own);
    pObject->SetFlag(kGoOwnView, TRUE);
    pObject->Invalidate(TRUE);
    EXPECT_EQ(std::vector<std::string>{ "1:object" }, own.Take());
    EXPECT_TRUE(recorded.view.Take().empty());

    CGoObject free(kRect);
    free.Invalidate();  // neither document nor view: nothing to do
}

// The shape starts at 200 x 100. The cases show a minimum of 60 units: a right edge dragged to x
// 120 stops at 160. A mouse move only updates the tracking rectangle. Button up applies it to the
// object. The centre spot changes nothing, yet the call still returns TRUE.
TEST(DiagramObject, ResizingThroughAHandleKeepsTheMinimumSize)
{
    const CRect start(100, -100, 300, -200);
    struct Case
    {
        int spot;
        CPoint pointer;
        CRect tracking;
    };
    const Case cases[] = {
        { kGoSpotRightMiddle, CPoint(120, -150), CRect(100, -100, 160, -200) },
        { kGoSpotRightMiddle, CPoint(400, -150), CRect(100, -100, 400, -200) },
        { kGoSpotLeftMiddle, CPoint(280, -150), CRect(240, -100, 300, -200) },
        { kGoSpotTopLeft, CPoint(50, -190), CRect(50, -140, 300, -200) },
        { kGoSpotBottomCenter, CPoint(0, -120), CRect(100, -100, 300, -160) },
        { kGoSpotBottomRight, CPoint(350, -350), CRect(100, -100, 350, -350) },
        { kGoSpotCenter, CPoint(0, 0), start },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.spot);
        CGoObject object(start);
        CRect tracking = start;
        EXPECT_TRUE(object.DoResize(NULL, NULL, tracking, c.pointer.x, c.pointer.y, c.spot, WM_MOUSEMOVE,
                                    kGoMinResize, kGoMinResize));
        EXPECT_TRUE(tracking == c.tracking);
        EXPECT_TRUE(object.GetBoundingRect() == start);
        object.DoResize(NULL, NULL, tracking, c.pointer.x, c.pointer.y, c.spot, WM_LBUTTONUP, kGoMinResize, kGoMinResize);
        EXPECT_TRUE(object.GetBoundingRect() == c.tracking);
    }
}

TEST(DiagramObject, ArchiveRecordHoldsRectangleFlagsParentAndUserValue)
{
    CGoObject object(CRect(1, -2, 30, -40));
    // 0x8000 combined with the default 0x001E gives the 0x801E written below.
    object.SetFlag(0x8000, TRUE);
    object.SetUserValue(7);
    // The record is the class record for schema 2, then the four edges, then the flags word. A
    // zero word follows when there is no parent, then the user value.
    Bytes expected = ClassRecord("CGoObject", 2);
    for (LONG n : { 1, -2, 30, -40 })
        AppendLong(expected, n);
    AppendWord(expected, 0x801E);
    AppendWord(expected, 0);  // no parent
    AppendLong(expected, 7);
    Bytes stored = StoreObject(&object);
    EXPECT_EQ(expected, stored);

    CGoObject* pLoaded = static_cast<CGoObject*>(LoadObject(stored, RUNTIME_CLASS(CGoObject)));
    EXPECT_TRUE(pLoaded->GetBoundingRect() == object.GetBoundingRect());
    EXPECT_EQ(0x801E, pLoaded->GetFlags());
    EXPECT_EQ(7, pLoaded->GetUserValue());
    EXPECT_EQ(NULL, pLoaded->GetParent());
    delete pLoaded;

    // Another schema number is refused.
    Bytes other = stored;
    // Changing this byte to 3 must make loading throw badSchema. MFC throws the exception by
    // pointer, so the handler deletes it.
    other[2] = 3;
    try
    {
        delete LoadObject(other, RUNTIME_CLASS(CGoObject));
        ADD_FAILURE() << "schema 3 loaded";
    }
    catch (CArchiveException* e)
    {
        EXPECT_EQ(CArchiveException::badSchema, e->m_cause);
        e->Delete();
    }
}

// A clone copies the rectangle and the flags. Its user value goes back to -1 and it belongs to no
// document, even though the original was given a user value of 12 and was added to a document.
TEST(DiagramObject, CloneCopiesRectangleAndFlagsOnly)
{
    RecordedDocument recorded;
    CGoObject* pObject = new CGoObject(kRect);
    recorded.doc.AddObjectTail(pObject);
    pObject->SetUserValue(12);
    pObject->SetFlag(kGoCornerHandlesOnly, TRUE);
    CGoObject* pClone = pObject->Clone();
    EXPECT_EQ(RUNTIME_CLASS(CGoObject), pClone->GetRuntimeClass());
    EXPECT_TRUE(pClone->GetBoundingRect() == kRect);
    EXPECT_EQ(pObject->GetFlags(), pClone->GetFlags());
    EXPECT_EQ(-1, pClone->GetUserValue());
    EXPECT_EQ(NULL, pClone->GetDocument());
    delete pClone;
}
}  // namespace
