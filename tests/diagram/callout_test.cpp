/*
 * Tests CGoCallout, whose text, balloon and shadow are its children while its CGoAnchor is a
 * separate object in the document. The Callout helper builds one, adds the anchor and the callout,
 * names each part for the recording view and clears the setup hints; Removals then lists, in
 * order, the named objects that left the document. The tests cover the side the pointer leaves
 * from, balloon and shadow geometry, moves that keep the parts together, deletion starting from
 * any part, clones, an archive round trip and an anchor dropped onto a node.
 */
#include "diagram_fixture.h"

namespace
{
// A callout of one text at (x, y) pointing at an anchor, both in the
// document, with the parts named for the recording view.
struct Callout
{
    Callout(RecordedDocument& recorded, CPoint anchor, int x = 1000, int y = -1000, int nShape = kGoBalloonBox)
    {
        pAnchor = new CGoAnchor(anchor);
        pText = new CGoCalloutText(x, y, TEXT("Check the share"));
        pCallout = new CGoCallout(pText, pAnchor, nShape);
        recorded.doc.AddObjectTail(pAnchor, FALSE);
        recorded.doc.AddObjectTail(pCallout, FALSE);
        recorded.view.Name(pAnchor, "anchor");
        recorded.view.Name(pText, "text");
        recorded.view.Name(pCallout, "callout");
        recorded.view.Name(pCallout->GetBalloon(), "balloon");
        recorded.view.Name(pCallout->GetShadow(), "shadow");
        // Discards the hints from building, so each test sees only its own.
        recorded.view.Take();
    }
    CGoAnchor* pAnchor;
    CGoCalloutText* pText;
    CGoCallout* pCallout;
};

// The hints naming objects that left the document.
std::vector<std::string> Removals(RecordingView& view)
{
    // rfind at position 0 tests for the prefix; names keep the recorded order, and Take empties
    // the view.
    std::vector<std::string> removed;
    for (const std::string& hint : view.Take())
        if (hint.rfind("5:", 0) == 0)
            removed.push_back(hint.substr(2));
    return removed;
}

TEST(DiagramCallout, ThePointerLeavesTheSideThatFacesTheAnchor)
{
    const CRect box(1000, -1000, 1400, -1200);  // left, top, right, bottom (y up)
    struct Case
    {
        const char* where;
        CPoint anchor;
        int side;
    };
    // Sides are 0 inside, 1 top, 2 right, 3 bottom and 4 left. Beyond a corner the larger distance
    // wins: (900, -700) is 100 left and 300 above, so top; (500, -950) is 500 left and 50 above,
    // so left.
    const Case cases[] = {
        { "straight above the middle", { 1200, -500 }, 1 },
        { "above, left, nearer in x", { 900, -700 }, 1 },
        { "above, left, nearer in y", { 500, -950 }, 4 },
        { "far right at the text's height", { 3000, -1100 }, 2 },
        { "inside the box", { 1200, -1100 }, 0 },
        { "straight below", { 1200, -2000 }, 3 },
        { "far left at the text's height", { 100, -1100 }, 4 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.where);
        EXPECT_EQ(c.side, CGoCalloutBalloon::FacingSide(box, c.anchor));
    }

    // A real callout: the balloon's box is the text grown by 30 on each
    // side, the shadow's 13 right and 11 down; the anchor is a point of
    // the balloon only when the pointer is there.
    RecordedDocument recorded;
    Callout callout(recorded, CPoint(1100, -300));
    const CRect& text = callout.pText->GetBoundingRect();
    CGoCalloutBalloon* pBalloon = callout.pCallout->GetBalloon();
    // With y upward, growing by 30 raises the top and lowers the bottom.
    EXPECT_TRUE(pBalloon->GetBox() == CRect(text.left - 30, text.top + 30, text.right + 30, text.bottom - 30));
    CRect shadow = pBalloon->GetBox();
    shadow.OffsetRect(13, -11);
    EXPECT_TRUE(callout.pCallout->GetShadow()->GetBox() == shadow);
    // The anchor at (1100, -300) is above the box, so the pointer leaves the top and its tip,
    // point 2, is the anchor.
    EXPECT_EQ(1, pBalloon->GetSide());
    EXPECT_EQ(7, pBalloon->GetNumPoints());  // four corners and three pointer points
    EXPECT_TRUE(pBalloon->GetPoint(2) == CPoint(1100, -300));

    // Moving the anchor updates the balloon at once.
    callout.pAnchor->SetLocation(text.left + 10, text.top - 10);  // inside: no pointer
    EXPECT_EQ(0, pBalloon->GetSide());
    EXPECT_EQ(4, pBalloon->GetNumPoints());
}

TEST(DiagramCallout, MovingTheTextOrTheBalloonKeepsThePartsTogether)
{
    RecordedDocument recorded;
    Callout callout(recorded, CPoint(3000, -1050), 1000, -1000, kGoBalloonFolded);
    CGoCalloutBalloon* pBalloon = callout.pCallout->GetBalloon();
    // (3000, -1050) lies to the right of the text, so the side is 2; the folded shape fills with
    // WINDING.
    EXPECT_EQ(2, pBalloon->GetSide());
    EXPECT_EQ(WINDING, pBalloon->GetFillMode());

    CRect box = pBalloon->GetBox();
    CPoint anchor = callout.pText->GetAnchorPoint();
    // Moving the text 100 right and 50 down carries the balloon's box by the same amount, and
    // moving the balloon below carries the text.
    callout.pText->SetLocation(anchor.x + 100, anchor.y - 50);
    box.OffsetRect(100, -50);
    EXPECT_TRUE(pBalloon->GetBox() == box);

    CRect text = callout.pText->GetBoundingRect();
    CPoint balloon = pBalloon->GetLocation();
    pBalloon->SetLocation(balloon.x - 200, balloon.y + 20);
    text.OffsetRect(-200, 20);
    EXPECT_TRUE(callout.pText->GetBoundingRect() == text);
    box.OffsetRect(-200, 20);
    EXPECT_TRUE(pBalloon->GetBox() == box);

    // The whole callout moves its text once.
    CRect area = callout.pCallout->GetBoundingRect();
    callout.pCallout->SetLocation(area.left + 500, area.top);
    text.OffsetRect(500, 0);
    EXPECT_TRUE(callout.pText->GetBoundingRect() == text);
}

TEST(DiagramCallout, DeletingAnyPartDeletesTheWholeCalloutEachPartOnce)
{
    struct Case
    {
        const char* deleted;
        CGoObject* (*pick)(Callout&);
        std::vector<std::string> removed;  // in order, each once
    };
    // The anchor is removed last when it was the one deleted and first when the callout was;
    // otherwise it comes after the balloon and before the callout. The shadow always goes before
    // the text.
    const Case cases[] = {
        { "anchor", [](Callout& c) -> CGoObject* { return c.pAnchor; },
          { "shadow", "text", "balloon", "callout", "anchor" } },
        { "text", [](Callout& c) -> CGoObject* { return c.pText; },
          { "shadow", "text", "balloon", "anchor", "callout" } },
        { "balloon", [](Callout& c) -> CGoObject* { return c.pCallout->GetBalloon(); },
          { "shadow", "text", "balloon", "anchor", "callout" } },
        { "shadow", [](Callout& c) -> CGoObject* { return c.pCallout->GetShadow(); },
          { "shadow", "text", "balloon", "anchor", "callout" } },
        { "callout", [](Callout& c) -> CGoObject* { return c.pCallout; },
          { "anchor", "shadow", "text", "balloon", "callout" } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.deleted);
        RecordedDocument recorded;
        Callout callout(recorded, CPoint(100, -100));
        delete c.pick(callout);
        EXPECT_EQ(c.removed, Removals(recorded.view));
        EXPECT_EQ(0, recorded.doc.GetObjectCount());
    }

    // A document closing with a callout in it, anchor first or last.
    for (BOOL bAnchorFirst : { TRUE, FALSE })
    {
        RecordedDocument recorded;
        Callout callout(recorded, CPoint(100, -100));
        if (!bAnchorFirst)
            recorded.doc.BringToFront(callout.pAnchor);
        // DeleteContents must cope with the anchor coming either before or after its callout in
        // the document.
        recorded.doc.DeleteContents();
        EXPECT_EQ(0, recorded.doc.GetObjectCount());
    }
}

// A clone (as a drop makes) is a callout of its own: its parts are named,
// its anchor is a copy, and deleting its text takes the clone apart with
// each part once while the original stays whole.
TEST(DiagramCallout, ACloneIsAWholeCalloutOfItsOwn)
{
    RecordedDocument recorded;
    Callout callout(recorded, CPoint(100, -100));
    CGoCallout* pClone = static_cast<CGoCallout*>(callout.pCallout->Clone());
    ASSERT_NE(nullptr, pClone->GetText());
    ASSERT_NE(nullptr, pClone->GetBalloon());
    ASSERT_NE(nullptr, pClone->GetShadow());
    ASSERT_NE(nullptr, pClone->GetAnchor());
    for (CGoObject* pPart : std::initializer_list<CGoObject*>{pClone->GetText(), pClone->GetBalloon(), pClone->GetShadow()})
        EXPECT_EQ(pClone, pPart->GetParent());
    // The clone's text and anchor are new objects, carrying the same text and location.
    EXPECT_NE(callout.pText, pClone->GetText());
    EXPECT_NE(callout.pAnchor, pClone->GetAnchor());
    EXPECT_TRUE(pClone->GetAnchor()->GetLocation() == callout.pAnchor->GetLocation());
    EXPECT_EQ(callout.pText->GetText(), pClone->GetText()->GetText());

    // Only the clone is added, not its anchor copy, and the expected removals name no anchor.
    recorded.doc.AddObjectTail(pClone, FALSE);
    recorded.view.Name(pClone, "clone");
    recorded.view.Name(pClone->GetText(), "clone text");
    recorded.view.Name(pClone->GetBalloon(), "clone balloon");
    recorded.view.Name(pClone->GetShadow(), "clone shadow");
    recorded.view.Take();
    delete pClone->GetText();
    EXPECT_EQ((std::vector<std::string>{"clone shadow", "clone text", "clone balloon", "clone"}), Removals(recorded.view));
    EXPECT_EQ(2, recorded.doc.GetObjectCount()) << "the original callout and its anchor";
    // The original keeps its three parts.
    EXPECT_EQ(3, callout.pCallout->GetChildCount());
}

TEST(DiagramCallout, AnArchiveRoundTripKeepsThePartsAndTheirOwners)
{
    RecordedDocument recorded;
    Callout callout(recorded, CPoint(1200, -300), 1000, -1000, kGoBalloonFolded);
    CRect box = callout.pCallout->GetBalloon()->GetBox();
    RecordedDocument loaded;
    // Storing and loading keep the document order, anchor then callout, and rebuild the callout's
    // link to the loaded anchor.
    LoadDocument(loaded.doc, StoreDocument(recorded.doc));
    ASSERT_EQ(2, loaded.doc.GetObjectCount());
    POSITION pos = loaded.doc.GetFirstObjectPos();
    CGoAnchor* pAnchor = DYNAMIC_DOWNCAST(CGoAnchor, loaded.doc.GetNextTopObject(pos));
    CGoCallout* pCallout = DYNAMIC_DOWNCAST(CGoCallout, loaded.doc.GetNextTopObject(pos));
    ASSERT_TRUE(pAnchor != NULL && pCallout != NULL);
    EXPECT_EQ(pAnchor, pCallout->GetAnchor());
    EXPECT_EQ(1, pAnchor->GetAttachedCount());
    EXPECT_EQ(callout.pText->GetText(), pCallout->GetText()->GetText());
    EXPECT_TRUE(pCallout->GetBalloon()->GetBox() == box);
    // IsShadow still tells the shadow from the balloon after loading.
    EXPECT_FALSE(pCallout->GetBalloon()->IsShadow());
    EXPECT_TRUE(pCallout->GetShadow()->IsShadow());
    EXPECT_EQ(3, pCallout->GetChildCount());
    delete pAnchor;  // takes the loaded callout with it
    EXPECT_EQ(0, loaded.doc.GetObjectCount());
}

TEST(DiagramCallout, ThePointerDroppedOnANodeFollowsTheNode)
{
    ViewHost host;
    CGoPort* ports[4];
    // AddNode fills ports with the node's four ports; this test uses only the node.
    CGoArea* pNode = AddNode(host.doc, 100, -500, TEXT("Copy"), ports);
    CGoAnchor* pAnchor = new CGoAnchor(CPoint(600, -150));
    CGoCalloutText* pText = new CGoCalloutText(500, -100, TEXT("Note"));
    CGoCallout* pCallout = new CGoCallout(pText, pAnchor);
    host.doc.AddObjectTail(pAnchor);
    host.doc.AddObjectTail(pCallout);
    CGoCalloutBalloon* pBalloon = pCallout->GetBalloon();
    host.View()->GetSelection()->SelectObject(pBalloon);
    // With the balloon selected, its one handle is the pointer's tip at the anchor.
    EXPECT_EQ(1, host.View()->GetSelection()->GetHandleCount());

    // Drag the pointer handle (the anchor's point) onto the node.
    host.Drag(pAnchor->GetLocation(), { { 300, -500 }, { 250, -650 } });
    // Dropped on the node, the anchor becomes its child at the drop point, below the text, so the
    // side is 3.
    EXPECT_EQ(pNode, pAnchor->GetParent());
    EXPECT_TRUE(pAnchor->GetLocation() == CPoint(250, -650));
    EXPECT_EQ(3, pBalloon->GetSide());

    CPoint node = pNode->GetLocation();
    pNode->SetLocation(node.x - 50, node.y - 100);
    // Moving the node 50 left and 100 down moves the anchor from (250, -650) to (200, -750).
    EXPECT_TRUE(pAnchor->GetLocation() == CPoint(200, -750));
    EXPECT_EQ(3, pBalloon->GetSide());
    EXPECT_TRUE(pBalloon->GetPoint(4) == CPoint(200, -750));  // after three corners and the pointer's base

    // Dragged off again onto the background: back at the top level.
    host.View()->GetSelection()->Deselect(NULL);
    host.View()->GetSelection()->SelectObject(pBalloon);
    host.Drag(pAnchor->GetLocation(), { { 900, -900 } });
    // Dropped on the background, the anchor leaves the node and lands at the drop point.
    EXPECT_EQ(nullptr, pAnchor->GetParent());
    EXPECT_TRUE(pAnchor->GetLocation() == CPoint(900, -900));
}
}  // namespace
