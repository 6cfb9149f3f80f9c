/*
 * Tests links between ports. It covers how plain and labelled links route from the ports' spots,
 * the arrowhead geometry, hit testing, rerouting after a node moves, archiving, and how a labelled
 * link reaches the console's seams. PortPair, AddNode and AddLinkedNodes supply the ports. The
 * seams are reached either by overriding virtual members in a link subclass (CountingLink,
 * SheetLink) or through a view that implements IGoLinkHost (LinkHostView). The route and hit tests
 * build and delete one link per case.
 */
#include "diagram_fixture.h"

namespace
{
// Two ports with empty rectangles at given points, so that every link point
// is the point itself, each in a node of its own (a 100 x 100 box below and
// right of the point) for the labelled router.
struct PortPair
{
    PortPair(CPoint from, int nFromSpot, CPoint to, int nToSpot)
    {
        pFromNode = MakeNode(from, nFromSpot, &pFrom);
        pToNode = MakeNode(to, nToSpot, &pTo);
    }
    ~PortPair()
    {
        delete pFromNode;
        delete pToNode;
    }
    static CGoArea* MakeNode(CPoint at, int nSpot, CGoPort** ppPort)
    {
        CGoArea* pNode = new CGoArea;
        // The rectangle gives the labelled router a node body to route around, as the backward
        // case shows.
        pNode->AddChildTail(new CGoRectangle(at.x - 50, at.y + 50, 100, 100), FALSE);
        // A side's link point stands one unit above the middle.
        int dy = nSpot == kGoPortTop || nSpot == kGoPortBottom ? 0 : -1;
        *ppPort = new CGoPort(at.x, at.y + dy, -1, nSpot, nSpot);
        // Left and right ports are built one unit low, so every route in the tables starts and
        // ends exactly on the given point.
        pNode->AddChildTail(*ppPort, FALSE);
        return pNode;
    }
    CGoArea* pFromNode;
    CGoArea* pToNode;
    CGoPort* pFrom;
    CGoPort* pTo;
};

std::vector<CPoint> PointsOf(const CGoLink& link)
{
    std::vector<CPoint> points;
    for (int i = 0; i < link.GetNumPoints(); i++)
        points.push_back(link.GetPoint(i));
    return points;
}

std::string Describe(const std::vector<CPoint>& points)
{
    // The text form of the points lets a failed route print every point at once.
    std::string text;
    for (CPoint p : points)
        text += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
    return text;
}

TEST(DiagramLink, RoutesFollowThePortsAngles)
{
    // Plain links add end segments out of each port whose length grows with the gap: 12 for a gap
    // of 30, 45 for a gap of 600, and 30 for a vertical gap of 90.
    const int R = kGoPortRight, L = kGoPortLeft, T = kGoPortTop, B = kGoPortBottom;
    struct Case
    {
        const char* name;
        bool bLabelled;
        CPoint from;
        int nFromSpot;
        CPoint to;
        int nToSpot;
        std::vector<CPoint> points;
    } cases[] = {
        { "plain, 30 apart: ends of 12", false, { 0, 0 }, R, { 30, 0 }, L, { { 0, 0 }, { 12, 0 }, { 18, 0 }, { 30, 0 } } },
        { "plain, 600 apart: ends of 45", false, { 0, 0 }, R, { 600, 0 }, L,
          { { 0, 0 }, { 45, 0 }, { 555, 0 }, { 600, 0 } } },
        { "plain, downward: the vertical third", false, { 0, 0 }, B, { 0, -90 }, T,
          { { 0, 0 }, { 0, -30 }, { 0, -60 }, { 0, -90 } } },
        { "labelled, right to left", true, { 0, 0 }, R, { 400, -200 }, L,
          { { 0, 0 }, { 200, 0 }, { 200, -200 }, { 400, -200 } } },
        { "labelled, bottom to top: the approach repeats", true, { 0, 0 }, B, { 0, -500 }, T,
          { { 0, 0 }, { 0, -400 }, { 0, -400 }, { 0, -500 } } },
        { "labelled, right to top below", true, { 0, 0 }, R, { 400, -300 }, T,
          { { 0, 0 }, { 400, 0 }, { 400, -200 }, { 400, -300 } } },
        { "labelled, backward around the nodes", true, { 400, 0 }, R, { 0, -300 }, L,
          { { 400, 0 }, { 450, 0 }, { 450, -150 }, { -50, -150 }, { -50, -300 }, { 0, -300 } } },
        { "labelled, up and around to the left side", true, { 0, 0 }, T, { 100, 50 }, L,
          { { 0, 0 }, { 0, 100 }, { 200, 100 }, { 200, 50 }, { 0, 50 }, { 0, 50 }, { 100, 50 } } },
    };
    // Labelled right-to-left routes turn at the midpoint x (200 between 0 and 400). A
    // bottom-to-top route turns 100 short of the target and lists that point twice. The backward
    // route steps 50 out past each node's edge (x = 450 and -50) and crosses between the nodes at
    // y = -150.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PortPair ports(c.from, c.nFromSpot, c.to, c.nToSpot);
        CGoLink* pLink = c.bLabelled ? new CGoLabeledLink(ports.pFrom, ports.pTo, TEXT("x"))
                                     : new CGoLink(ports.pFrom, ports.pTo);
        EXPECT_EQ(Describe(c.points), Describe(PointsOf(*pLink)));
        if (c.bLabelled)
        {
            CGoLinkText* pLabel = static_cast<CGoLabeledLink*>(pLink)->GetLabel();
            // A labelled link's label sits 10 units right of and 10 units below the route's second
            // point.
            EXPECT_TRUE(pLabel->GetLocation() == c.points[1] + CPoint(10, -10)) << "the label by the second point";
        }
        delete pLink;
        // Deleting the link unhooks it from its from port.
        EXPECT_EQ(0, ports.pFrom->GetLinkCount());
    }
}

TEST(DiagramLink, AnArrowheadIsFiftyLongAndThirtySixWide)
{
    // The base centre lies 50 units back from the tip along the shaft, and the two barbs stand 18
    // units either side of it. For the shaft from (0, 0) to (100, 0), the base is at x = 50 and
    // the barbs are at y = 18 and -18. A zero-length shaft has no direction, so all three points
    // fall on the tip.
    struct Case
    {
        CPoint from, tip;
        POINT expected[3];
    } cases[] = {
        { { 0, 0 }, { 100, 0 }, { { 50, 18 }, { 100, 0 }, { 50, -18 } } },
        { { 0, 0 }, { 0, -100 }, { { 18, -50 }, { 0, -100 }, { -18, -50 } } },
        { { 5, 5 }, { 5, 5 }, { { 5, 5 }, { 5, 5 }, { 5, 5 } } },  // no shaft: no direction
    };
    for (const Case& c : cases)
    {
        POINT points[3];
        CGoLink::ArrowheadPoints(c.from.x, c.from.y, c.tip.x, c.tip.y, points);
        for (int i = 0; i < 3; i++)
            EXPECT_TRUE(CPoint(points[i]) == CPoint(c.expected[i])) << "point " << i << ": " << points[i].x << ","
                                                                   << points[i].y;
    }
}

// A plain link's end segments lie by the ports and are not hit; a labelled
// link's reach halfway between the nodes, so it is hit along its whole line
// but not where the line lies on a port.
TEST(DiagramLink, ALinkIsHitOnItsLineButNotByOrOnItsPorts)
{
    struct Case
    {
        const char* name;
        bool bLabelled;
        CPoint at;
        bool bHit;
    } cases[] = {
        { "plain, middle segment", false, { 300, -100 }, true },
        { "plain, first segment", false, { 20, 0 }, false },
        { "labelled, first segment", true, { 100, 0 }, true },
        { "labelled, middle segment", true, { 300, -100 }, true },
        { "labelled, last segment", true, { 500, -200 }, true },
        { "labelled, off the line", true, { 400, 0 }, false },
        { "labelled, on the from port", true, { 2, 0 }, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The from port gets an 8 x 8 rectangle around (0, 0), so (2, 0) lies on it. By the
        // routing rule above, the labelled route here turns at x = 300, so (400, 0) is off the
        // line.
        PortPair ports({ 0, 0 }, kGoPortRight, { 600, -200 }, kGoPortLeft);
        ports.pFrom->SetBoundingRectXYWH(-4, 4, 8, 8);
        CGoLink* pLink = c.bLabelled ? new CGoLabeledLink(ports.pFrom, ports.pTo, TEXT("x"))
                                     : new CGoLink(ports.pFrom, ports.pTo);
        Canvas canvas(10, 10);
        CPoint device = canvas.ToDevice(c.at.x, c.at.y);
        // PtInObject is given the point both in logical units and in the canvas DC's device
        // pixels.
        EXPECT_EQ(c.bHit, !!pLink->PtInObject(canvas.DC(), c.at.x, c.at.y, device.x, device.y))
            << Describe(PointsOf(*pLink));
        delete pLink;
    }
}

TEST(DiagramLink, MovingANodeReroutesAndLoadingKeepsThePoints)
{
    CGoDocument doc;
    LinkedNodes nodes = AddLinkedNodes(doc);
    std::vector<CPoint> before = PointsOf(*nodes.pLink);
    // Moving the target node 300 units down changes the route, and the last point follows the
    // target port's to-link point.
    nodes.pTo->SetLocation(nodes.pTo->GetLocation() + CPoint(0, -300));
    std::vector<CPoint> after = PointsOf(*nodes.pLink);
    EXPECT_NE(Describe(before), Describe(after));
    EXPECT_TRUE(after.back() == nodes.pToPorts[3]->GetToLinkPoint());

    CGoDocument loaded;
    LoadDocument(loaded, StoreDocument(doc));
    int nLinks = 0;
    // Only labelled links are checked. Loading must restore the stored points rather than reroute,
    // list the link on its port again, and point the label back at its link.
    for (POSITION pos = loaded.GetFirstObjectPos(); pos != NULL;)
    {
        CGoLabeledLink* pLink = DYNAMIC_DOWNCAST(CGoLabeledLink, loaded.GetNextObject(pos));
        if (pLink == NULL)
            continue;
        nLinks++;
        EXPECT_EQ(Describe(after), Describe(PointsOf(*pLink)));
        EXPECT_EQ(1, pLink->GetFromPort()->GetLinkCount()) << "the port lists the link again";
        EXPECT_EQ(pLink, pLink->GetLabel()->GetLink());
        EXPECT_EQ(7, pLink->GetUserValue());
    }
    EXPECT_EQ(1, nLinks);
}

// Counts the calls into the console's seams.
class CountingLink : public CGoLabeledLink
{
public:
    // The static deleted list keeps the ids from every CountingLink instance for as long as the
    // test program runs.
    CountingLink(CGoPort* pFrom, CGoPort* pTo) : CGoLabeledLink(pFrom, pTo, TEXT("label")) {}
    void DeleteBatchLink(LONG nLinkId) override { deleted.push_back(nLinkId); }
    static std::vector<LONG> deleted;
};
std::vector<LONG> CountingLink::deleted;

TEST(DiagramLink, ASelectedLinkIsRedAndIsStoredAsItLooksUnselected)
{
    ViewHost host;
    CGoPort *fromPorts[4], *toPorts[4];
    AddNode(host.doc, 100, -100, TEXT("From"), fromPorts);
    AddNode(host.doc, 700, -100, TEXT("To"), toPorts);
    CountingLink* pLink = new CountingLink(fromPorts[1], toPorts[3]);
    pLink->SetUserValue(42);
    host.doc.AddObjectTail(pLink);
    // y comes from the route's first point; the colour checks at x = 500 look along that same
    // height.
    const int y = pLink->GetPoint(0).y;
    // The colour of the line near (x, y): the line may fall a pixel off.
    auto lineColour = [&](Canvas& canvas, int x) {
        // Scans five device pixels around the line's row and returns the first one that isn't
        // white, or white if none is found.
        CPoint device = canvas.ToDevice(x, y);
        for (int dy = -2; dy <= 2; dy++)
            if (canvas.PixelAt(device.x, device.y + dy) != RGB(255, 255, 255))
                return canvas.PixelAt(device.x, device.y + dy);
        return RGB(255, 255, 255);
    };

    // Selecting the label selects the link.
    CGoSelection* pSelection = host.View()->GetSelection();
    // SelectObject returns what was actually selected, the link rather than the label, though
    // IsSelected still answers true for the label.
    EXPECT_EQ(pLink, pSelection->SelectObject(pLink->GetLabel()));
    EXPECT_TRUE(pSelection->IsSelected(pLink->GetLabel()));
    EXPECT_EQ(2, pSelection->GetHandleCount()) << "one on each inner point";
    Canvas canvas(400, 300);
    host.Render(canvas);
    EXPECT_EQ(RGB(255, 0, 0), lineColour(canvas, 500)) << "red while selected";
    EXPECT_NE("", canvas.Save("diagram_selected_link"));

    CGoDocument loaded;
    // The link was stored while selected and drawn red, yet it loads with a black pen and brush,
    // so selection colouring is not archived.
    LoadDocument(loaded, StoreDocument(host.doc));
    CGoLabeledLink* pLoaded = NULL;
    for (POSITION pos = loaded.GetFirstObjectPos(); pos != NULL && pLoaded == NULL;)
        pLoaded = DYNAMIC_DOWNCAST(CGoLabeledLink, loaded.GetNextObject(pos));
    ASSERT_NE(nullptr, pLoaded);
    EXPECT_EQ(BLACK_PEN, pLoaded->GetPenKind()) << "stored as it looks unselected";
    EXPECT_EQ(BLACK_BRUSH, pLoaded->GetBrushKind());

    pSelection->Deselect(NULL);
    canvas.Clear();
    host.Render(canvas);
    EXPECT_EQ(RGB(0, 0, 0), lineColour(canvas, 500));
    int nCount = host.doc.GetObjectCount();
    // The request passes the user value 42 to DeleteBatchLink and removes two objects from the
    // document, the link and its label.
    pLink->OnDeleteRequest();
    EXPECT_EQ(std::vector<LONG>{ 42 }, CountingLink::deleted) << "the stored link goes too";
    EXPECT_EQ(nCount - 2, host.doc.GetObjectCount()) << "with its label";
}

// A link whose console says which node is the trigger node and answers the
// sheet as told, recording whether it was asked for the trigger pages.
class SheetLink : public CGoLabeledLink
{
public:
    // bOK decides the sheet's answer. The label text it writes is applied only when that answer is
    // TRUE, as the cancelled case keeps "label".
    SheetLink(CGoPort* pFrom, CGoPort* pTo, CGoObject* pTriggerNode, BOOL bOK)
        : CGoLabeledLink(pFrom, pTo, TEXT("label")), m_pTriggerNode(pTriggerNode), m_bOK(bOK)
    {
    }
    BOOL IsTriggerNode(CGoObject* pNode) override { return pNode == m_pTriggerNode; }
    BOOL RunLinkSheet(CGoView* pView, BOOL bTriggerPages, CString& strLabel) override
    {
        (void)pView;
        sheets.push_back(bTriggerPages);
        strLabel = TEXT("= 1");
        return m_bOK;
    }
    std::vector<BOOL> sheets;

private:
    CGoObject* m_pTriggerNode;
    BOOL m_bOK;
};

TEST(DiagramLink, ADoubleClickOnTheLabelRunsTheSheetWithTriggerPagesForATriggerNode)
{
    ViewHost host;
    CGoPort *triggerPorts[4], *stepPorts[4], *endPorts[4];
    CGoArea* pTrigger = AddNode(host.doc, 100, -100, TEXT("Trigger"), triggerPorts);
    AddNode(host.doc, 100, -500, TEXT("Step"), stepPorts);
    AddNode(host.doc, 700, -100, TEXT("End"), endPorts);
    // Each case double-clicks the label's centre and runs the sheet once. Only links from the
    // trigger node ask for trigger pages, and in every case the link ends up as the primary
    // selection.
    struct Case
    {
        const char* name;
        CGoPort* pFrom;
        BOOL bOK;
        BOOL bTriggerPages;
        CString label;
    } cases[] = {
        { "from the trigger node, OK", triggerPorts[1], TRUE, TRUE, TEXT("= 1") },
        { "from a step, OK", stepPorts[1], TRUE, FALSE, TEXT("= 1") },
        { "from the trigger node, cancelled", triggerPorts[1], FALSE, TRUE, TEXT("label") },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SheetLink* pLink = new SheetLink(c.pFrom, endPorts[3], pTrigger, c.bOK);
        host.doc.AddObjectTail(pLink);
        CPoint at = pLink->GetLabel()->GetSpotLocation(kGoSpotCenter);
        host.Mouse(WM_LBUTTONDBLCLK, at.x, at.y);
        EXPECT_EQ(std::vector<BOOL>{ c.bTriggerPages }, pLink->sheets);
        EXPECT_EQ(c.label, pLink->GetLabel()->GetText());
        EXPECT_EQ(pLink, host.View()->GetSelection()->GetPrimary()) << "the link is the selection";
        // Clearing the selection and deleting the link lets the next case start with neither.
        host.View()->ClearSelection();
        delete pLink;
    }
}
// A view that hosts the labelled links of its document, as the console's
// batch view does, recording what the links ask.
class LinkHostView : public CGoView, public IGoLinkHost
{
    // Dynamic creation lets ViewHost build this view from its RUNTIME_CLASS.
    DECLARE_DYNCREATE(LinkHostView)
public:
    void DeleteBatchLink(LONG nLinkId) override { calls.push_back("delete " + std::to_string(nLinkId)); }
    BOOL IsTriggerNode(CGoObject* pNode) override { return pNode == s_pTriggerNode; }
    // Records which pages were asked for, whether the sheet runs in this view, and the link's user
    // value, then renames the label and accepts.
    BOOL RunLinkSheet(CGoLabeledLink* pLink, CGoView* pView, BOOL bTriggerPages, CString& strLabel) override
    {
        calls.push_back(std::string("sheet ") + (bTriggerPages ? "trigger" : "step") +
                        (pView == this ? " here" : " elsewhere") + " " + std::to_string(pLink->GetUserValue()));
        strLabel = TEXT("renamed");
        return TRUE;
    }
    std::vector<std::string> calls;
    static CGoObject* s_pTriggerNode;
};
IMPLEMENT_DYNCREATE(LinkHostView, CGoView)
CGoObject* LinkHostView::s_pTriggerNode = NULL;

TEST(DiagramLink, APlainLabelledLinkAsksTheViewThatHostsItsDocument)
{
    ViewHost host(RUNTIME_CLASS(LinkHostView));
    CGoPort *triggerPorts[4], *stepPorts[4];
    LinkHostView::s_pTriggerNode = AddNode(host.doc, 100, -100, TEXT("Trigger"), triggerPorts);
    AddNode(host.doc, 700, -100, TEXT("Step"), stepPorts);
    // A link as an archive gives it back: the library's own class.
    CGoLabeledLink* pLink = new CGoLabeledLink(triggerPorts[1], stepPorts[3], TEXT("Link 1"));
    pLink->SetUserValue(7);
    host.doc.AddObjectTail(pLink);
    CPoint at = pLink->GetLabel()->GetSpotLocation(kGoSpotCenter);
    host.Mouse(WM_LBUTTONDBLCLK, at.x, at.y);
    EXPECT_EQ(CString(TEXT("renamed")), pLink->GetLabel()->GetText());
    // The expected calls are the trigger-page sheet run in this view for user value 7, then the
    // delete reporting id 7.
    pLink->OnDeleteRequest();
    EXPECT_EQ((std::vector<std::string>{ "sheet trigger here 7", "delete 7" }), host.View<LinkHostView>()->calls);

    // Without a host the link does nothing of the console's.
    CGoDocument bare;
    // Turns off MFC's auto-delete for this stack document, which has no view and so no link host.
    bare.m_bAutoDelete = FALSE;
    CGoPort *fromPorts[4], *toPorts[4];
    AddNode(bare, 100, -100, TEXT("A"), fromPorts);
    AddNode(bare, 700, -100, TEXT("B"), toPorts);
    CGoLabeledLink* pBare = new CGoLabeledLink(fromPorts[1], toPorts[3], TEXT("Link 2"));
    bare.AddObjectTail(pBare);
    // With no host, the label keeps its text, IsTriggerNode is false, and the delete request adds
    // nothing to the first view's two recorded calls.
    pBare->ShowProperties(NULL);
    EXPECT_EQ(CString(TEXT("Link 2")), pBare->GetLabel()->GetText());
    EXPECT_FALSE(pBare->IsTriggerNode(fromPorts[1]->GetParent()));
    pBare->OnDeleteRequest();
    EXPECT_EQ(2u, host.View<LinkHostView>()->calls.size()) << "the host heard nothing more";
}
}  // namespace
