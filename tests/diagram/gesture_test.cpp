/*
 * Drives a diagram view through mouse, keyboard and drop input via the ViewHost fixture, then
 * checks what each gesture leaves behind: the selection, object positions, the view's mouse state,
 * mouse capture and the callbacks that were raised. GestureView and TrackingBox append to the
 * shared g_events list, and TakeEvents empties it, so each check sees only what happened since the
 * previous one. The table-driven tests run their rows in order, and later rows depend on the
 * selection and positions that earlier rows left.
 */
#include "diagram_fixture.h"

#include <functional>

namespace
{
// Shared record of callback notes. GestureView and TrackingBox fill it, and only TakeEvents clears
// it, so a test that leaves notes behind passes them on to the next check.
std::vector<std::string> g_events;

// A view that notes the decisions it is asked for.
class GestureView : public CGoView
{
    DECLARE_DYNCREATE(GestureView)
public:
    // Keeps the coordinates in the note so that a step can assert the exact point reported, e.g.
    // "background click 300,-600".
    void OnBackgroundClick(int x, int y) override
    {
        g_events.push_back("background click " + std::to_string(x) + "," + std::to_string(y));
    }
    void OnLinkAborted(CGoPort* pFrom, CGoPort* pTo) override
    {
        // The suffix separates a release over some port (pTo non-null) from a release elsewhere;
        // the link tests expect both forms.
        g_events.push_back(std::string("link aborted") + (pTo != NULL ? " over a port" : ""));
        (void)pFrom;
    }
    CGoLink* CreateLink(CGoPort* pFrom, CGoPort* pTo) override
    {
        g_events.push_back("create link");
        // Calls the base so that the link is still made; the override only records that creation
        // was requested.
        return CGoView::CreateLink(pFrom, pTo);
    }
};
IMPLEMENT_DYNCREATE(GestureView, CGoView)

// A box that takes the press itself and notes what the view tells it.
class TrackingBox : public CGoRectangle
{
public:
    TrackingBox(int x, int y) : CGoRectangle(x, y, 100, 100) {}
// Each expansion overrides one mouse hook to append its name and return TRUE for every event it
// receives.
#define NOTE(hook, name, result) \
    BOOL hook(UINT, CPoint, CPoint, CDC*, CView*) override \
    { \
        g_events.push_back(name); \
        return result; \
    }
    NOTE(OnLButtonDown, "down", TRUE)
    NOTE(OnMouseMoveOutside, "outside", TRUE)
    NOTE(OnMouseMoveInside, "inside", TRUE)
    NOTE(OnLButtonUp, "up", TRUE)
#undef NOTE
};

std::vector<std::string> TakeEvents()
{
    std::vector<std::string> events;
    // Swapping leaves g_events empty, so the next comparison holds only later events.
    events.swap(g_events);
    return events;
}

CPoint Centre(CGoObject* pObject)
{
    // Used as a press point that surely lands on the object; for a 100-unit box at (100,-100) the
    // tests treat it as (150,-150), since y grows upward.
    return pObject->GetSpotLocation(kGoSpotCenter);
}

struct Boxes
{
    // Two 100-unit squares on one row, A spanning x 100–200 and B spanning x 400–500, so that the
    // space between them and below them counts as empty.
    explicit Boxes(ViewHost& host)
    {
        pA = new CGoRectangle(100, -100, 100, 100);
        pB = new CGoRectangle(400, -100, 100, 100);
        host.doc.AddObjectTail(pA);
        host.doc.AddObjectTail(pB);
    }
    CGoRectangle* pA;
    CGoRectangle* pB;
};

TEST(DiagramGesture, ClicksSelectAndMovesPastTenUnitsDrag)
{
    ViewHost host(RUNTIME_CLASS(GestureView));
    Boxes boxes(host);
    CGoSelection* pSelection = host.View()->GetSelection();
    CGoRectangle* pA = boxes.pA;
    CGoRectangle* pB = boxes.pB;
    // At 625 % a unit is two pixels: every offset arrives as written.
    host.View()->SetZoom(625);
    // One press-drag-release per row, released at from + by. For example, the 11-unit row drags
    // from (150,-150) to (150,-161) with both boxes selected, so pA moves from (100,-100) to
    // (100,-111), and the next row clicks its new centre.
    struct Step
    {
        const char* name;
        CPoint from;
        CPoint by;
        UINT flags;
        std::vector<CGoObject*> selection;
        CPoint aAt;
        std::vector<std::string> events;
    } steps[] = {
        { "a click selects", Centre(pA), { 0, 0 }, 0, { pA }, { 100, -100 }, {} },
        { "shift+click adds", Centre(pB), { 0, 0 }, MK_SHIFT, { pA, pB }, { 100, -100 }, {} },
        { "10 units away is still a click: the only selection", { 150, -150 }, { 0, -10 }, 0, { pA },
          { 100, -100 }, {} },
        { "ctrl+click toggles on", Centre(pB), { 0, 0 }, MK_CONTROL, { pA, pB }, { 100, -100 }, {} },
        { "11 units away moves the selection", { 150, -150 }, { 0, -11 }, 0, { pA, pB }, { 100, -111 }, {} },
        { "shift+click toggles off", { 150, -161 }, { 0, 0 }, MK_SHIFT, { pB }, { 100, -111 }, {} },
        { "shift on empty space keeps the selection", { 300, -600 }, { 0, 0 }, MK_SHIFT, { pB },
          { 100, -111 }, { "background click 300,-600" } },
        { "a rubber band selects what lies inside", { 50, -50 }, { 200, -200 }, 0, { pA }, { 100, -111 }, {} },
        { "empty space clears", { 300, -600 }, { 0, 0 }, 0, {}, { 100, -111 }, { "background click 300,-600" } },
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        CPoint to = step.from + step.by;
        // Presses at step.from, moves to the listed point and releases there, carrying the
        // modifier flags for the row.
        host.Drag(step.from, { to }, step.flags);
        std::vector<CGoObject*> selection;
        // Walks the selection from its head, so the comparison also checks order, e.g. pA before
        // pB after shift+click.
        for (POSITION pos = pSelection->GetHeadPosition(); pos != NULL;)
            selection.push_back(pSelection->GetNext(pos));
        EXPECT_EQ(step.selection, selection);
        EXPECT_TRUE(pA->GetLocation() == step.aAt) << pA->GetLocation().x << "," << pA->GetLocation().y;
        EXPECT_EQ(step.events, TakeEvents());
        // The view must be idle and free of capture after every gesture, otherwise the next row
        // would start mid-gesture.
        EXPECT_EQ(kGoMouseIdle, host.View()->GetMouseState());
        EXPECT_EQ(NULL, ::GetCapture());
    }
}

TEST(DiagramGesture, AnObjectThatTakesThePressHearsWhereThePointerGoes)
{
    ViewHost host;
    TrackingBox* pBox = new TrackingBox(100, -100);
    host.doc.AddObjectTail(pBox);
    // The press at (150,-150) is inside the box (100–200); the points after it are outside except
    // the last, and the box expects exactly one note per hook, in that order.
    host.Drag({ 150, -150 }, { { 300, -300 }, { 350, -300 }, { 150, -150 } });
    EXPECT_EQ((std::vector<std::string>{ "down", "outside", "inside", "up" }), TakeEvents());
}

TEST(DiagramGesture, AResizeKeepsSixtyUnitsAndEscapePutsThingsBack)
{
    ViewHost host;
    Boxes boxes(host);
    CGoView* pView = host.View();
    pView->GetSelection()->SelectObject(boxes.pA);
    // Pulls the bottom-right handle at (200,-200) toward (110,-110), which would leave 10 units;
    // the box stops at 60 by 60 instead.
    host.Drag({ 200, -200 }, { { 150, -150 }, { 110, -110 } });
    EXPECT_TRUE(boxes.pA->GetBoundingRect() == CRect(100, -100, 160, -160));
    const int kFontHeight = 50;
    CGoText* pText = new CGoText(100, -400, 0, kFontHeight, TEXT("Job"), NULL, FW_NORMAL, FALSE, FALSE, kGoAlignLeft,
                                 FALSE, FALSE);
    host.doc.AddObjectTail(pText);
    const CRect textRect = pText->GetBoundingRect();

    // Each case starts a gesture without releasing; Escape must then undo it, and check verifies
    // the state from before start.
    struct Case
    {
        const char* name;
        std::function<void()> start;
        std::function<void()> check;
    } cases[] = {
        { "a resize",
          [&] {
              // Presses the corner handle of the 60-unit box at (160,-160) and drags outward;
              // after Escape the box must be 60 by 60 again.
              host.Mouse(WM_LBUTTONDOWN, 160, -160, MK_LBUTTON);
              host.Mouse(WM_MOUSEMOVE, 300, -300, MK_LBUTTON);
          },
          [&] { EXPECT_TRUE(boxes.pA->GetBoundingRect() == CRect(100, -100, 160, -160)); } },
        { "a move",
          [&] {
              host.Mouse(WM_LBUTTONDOWN, 125, -125, MK_LBUTTON);
              host.Mouse(WM_MOUSEMOVE, 500, -500, MK_LBUTTON);
              // The press is 25 units inside pA, so moving to (500,-500) puts its location at
              // (500-25, -500+25) = (475,-475) while the gesture is live.
              EXPECT_TRUE(boxes.pA->GetLocation() == CPoint(475, -475));
          },
          [&] { EXPECT_TRUE(boxes.pA->GetLocation() == CPoint(100, -100)); } },
        { "a live text resize",
          [&] {
              pView->GetSelection()->SelectObject(pText);
              CPoint handle = pText->GetSpotLocation(kGoSpotBottomCenter);
              host.Mouse(WM_LBUTTONDOWN, handle.x, handle.y, MK_LBUTTON);
              host.Mouse(WM_MOUSEMOVE, handle.x, handle.y - 100, MK_LBUTTON);
              // Dragging the bottom-centre handle 100 units down grows the font during the drag to
              // more than 50 units above its starting height.
              EXPECT_GT(pText->GetFontHeight(), kFontHeight + 50);
          },
          [&] {
              EXPECT_EQ(kFontHeight, pText->GetFontHeight());
              EXPECT_TRUE(pText->GetBoundingRect() == textRect);
          } },
        { "a rubber band",
          [&] {
              // The band from (50,-50) to (600,-600) covers both boxes, yet after Escape the check
              // expects nothing to be selected.
              host.Mouse(WM_LBUTTONDOWN, 50, -50, MK_LBUTTON);
              host.Mouse(WM_MOUSEMOVE, 600, -600, MK_LBUTTON);
          },
          [&] { EXPECT_EQ(0, pView->GetSelection()->GetCount()); } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.start();
        // Capture held by the view proves that the gesture is still live when Escape arrives.
        EXPECT_EQ(pView, CWnd::GetCapture());
        host.Key(VK_ESCAPE);
        c.check();
        EXPECT_EQ(kGoMouseIdle, pView->GetMouseState());
        EXPECT_EQ(NULL, ::GetCapture());
    }
}

TEST(DiagramGesture, TheZoomBoxZoomsToARectangleOrEndsWithEscape)
{
    ViewHost host;
    CGoView* pView = host.View();
    Boxes boxes(host);
    // Enters zoom-box mode; the view then shows the zoom cursor and holds a zoom box object until
    // the mode ends.
    pView->BeginZoomBox(FALSE);
    EXPECT_NE(nullptr, pView->GetZoomBox());
    HCURSOR hZoom = ::LoadCursor(::GetModuleHandle(NULL), MAKEINTRESOURCE(kGoZoomCursorID));
    ASSERT_NE(nullptr, hZoom) << "the library carries its zoom cursor";
    EXPECT_EQ(hZoom, ::GetCursor());
    host.Mouse(WM_MOUSEMOVE, 300, -300);
    host.Mouse(WM_LBUTTONDOWN, 100, -100, MK_LBUTTON);
    host.Mouse(WM_MOUSEMOVE, 300, -300, MK_LBUTTON);
    // Escape during the drag ends the mode without zooming, so the zoom stays at 100.
    host.Key(VK_ESCAPE);
    EXPECT_EQ(100, pView->GetZoom());
    EXPECT_EQ(nullptr, pView->GetZoomBox());
    EXPECT_EQ(kGoMouseIdle, pView->GetMouseState());

    // Escape between the presses ends it too, and it starts again.
    pView->BeginZoomBox(FALSE);
    host.Key(VK_ESCAPE);
    EXPECT_EQ(nullptr, pView->GetZoomBox());
    pView->BeginZoomBox(FALSE);
    ASSERT_NE(nullptr, pView->GetZoomBox());
    // A box 250 units wide by 200 high; fitting it to the window must raise the zoom above 300.
    host.Drag({ 100, -100 }, { { 350, -300 } });
    EXPECT_EQ(nullptr, pView->GetZoomBox());
    EXPECT_GT(pView->GetZoom(), 300) << "a box of 250 units fills the window";
}

TEST(DiagramGesture, LinksAreDrawnFromPortToPort)
{
    ViewHost host(RUNTIME_CLASS(GestureView));
    CGoPort* pFrom = new CGoPort(100, -100, -1, kGoPortRight, kGoPortRight);
    CGoPort* pTo = new CGoPort(600, -100, -1, kGoPortLeft, kGoPortLeft);
    for (CGoPort* pPort : { pFrom, pTo })
    {
        pPort->SetStyle(0);
        host.doc.AddObjectTail(pPort);
    }
    CPoint target = pTo->GetToLinkPoint();
    // The releases go 100 units below the target (too far), back onto the source port (aborted
    // with a port under the pointer), and 25 units right and down of the target (close enough to
    // link).
    struct Case
    {
        const char* name;
        CPoint release;
        std::vector<std::string> events;
        int nLinks;
    } cases[] = {
        { "far from every port", target + CPoint(0, -100), { "link aborted" }, 0 },
        { "back on its own port", Centre(pFrom), { "link aborted over a port" }, 0 },
        { "near the other port", target + CPoint(25, -25), { "create link" }, 1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Every drag passes (300,-300) first, so the pointer leaves the source port before the
        // release.
        host.Drag(Centre(pFrom), { { 300, -300 }, c.release });
        EXPECT_EQ(c.events, TakeEvents());
        EXPECT_EQ(c.nLinks, pTo->GetLinkCount());
        EXPECT_EQ(nullptr, host.View()->GetTemporaryLink());
    }
    CGoLink* pLink = pTo->GetLink(0);
    EXPECT_EQ(pFrom, pLink->GetFromPort());
    // The end point equals the target port's link point, not the release point 25 units away from
    // it.
    EXPECT_TRUE(pLink->GetEndPoint() == target);
}

TEST(DiagramGesture, ARelinkReplacesTheLinkOnlyOnceTheNewOneIsMade)
{
    ViewHost host(RUNTIME_CLASS(GestureView));
    LinkedNodes nodes = AddLinkedNodes(host.doc);
    CGoSelection* pSelection = host.View()->GetSelection();
    pSelection->SelectObject(nodes.pLink);
    // Serialised bytes of the whole document, so that a cancelled or refused relink can be shown
    // to change nothing at all.
    const Bytes before = StoreDocument(host.doc);
    const int nObjects = host.doc.GetObjectCount();
    // The handle on the second point re-links from the to port.
    CPoint handle = nodes.pLink->GetPoint(1);

    host.Mouse(WM_LBUTTONDOWN, handle.x, handle.y, MK_LBUTTON);
    host.Mouse(WM_MOUSEMOVE, 500, -800, MK_LBUTTON);
    EXPECT_EQ(kGoMouseLinkFrom, host.View()->GetMouseState());
    host.Key(VK_ESCAPE);
    EXPECT_EQ(before, StoreDocument(host.doc)) << "cancelled: nothing changed";
    EXPECT_EQ((std::vector<std::string>{ "link aborted" }), TakeEvents());

    // Released at (500,-900), where there is no port, the relink aborts and the old link stays
    // selected.
    host.Drag(handle, { { 500, -800 }, { 500, -900 } });
    EXPECT_EQ(before, StoreDocument(host.doc)) << "refused: nothing changed";
    EXPECT_EQ((std::vector<std::string>{ "link aborted" }), TakeEvents());
    EXPECT_EQ(nodes.pLink, pSelection->GetPrimary()) << "still selected";

    CPoint top = nodes.pFromPorts[0]->GetToLinkPoint();
    host.Drag(handle, { { 500, -800 }, top });
    EXPECT_EQ((std::vector<std::string>{ "create link" }), TakeEvents());
    // The count falls by one net: the old link and its label are removed and one new link is
    // added.
    EXPECT_EQ(nObjects - 2, host.doc.GetObjectCount() - 1) << "the old link and its label went, a new link came";
    EXPECT_EQ(1, nodes.pToPorts[3]->GetLinkCount());
    EXPECT_EQ(0, pSelection->GetCount());
}

TEST(DiagramGesture, MovingAPortEndsWithAnEmptySelection)
{
    ViewHost host;
    CGoPort* pPort = new CGoPort(100, -100, -1, kGoPortCenter, kGoPortCenter);
    pPort->SetStyle(0);
    pPort->SetSelectable(TRUE);
    // Selectable and closed to links, so a press drags the port instead of starting a link.
    pPort->EnableLinks(FALSE);
    host.doc.AddObjectTail(pPort);
    host.Drag(Centre(pPort), { { 200, -200 } });
    // The port moves by the pointer's travel from its centre to (200,-200), leaving its location
    // at (175,-175).
    EXPECT_TRUE(pPort->GetLocation() == CPoint(175, -175));
    EXPECT_EQ(0, host.View()->GetSelection()->GetCount());
}

TEST(DiagramGesture, DroppedObjectsCascadeFromTheDropPoint)
{
    ViewHost source, target;
    Boxes boxes(source);
    CGoEllipse* pThird = new CGoEllipse(CRect(100, -400, 200, -500));
    source.doc.AddObjectTail(pThird);
    CGoSelection* pSelection = source.View()->GetSelection();
    pSelection->SelectObject(boxes.pA);
    pSelection->AddObject(boxes.pB);
    pSelection->AddObject(pThird);
    CPoint screen = target.Device(300, -300);
    target.View()->ClientToScreen(&screen);
    // Drops the three selected source objects at the screen point of logical (300,-300), with pA
    // as the object under the pointer.
    target.View()->DropObjects(source.View(), boxes.pA, screen.x, screen.y, 0);
    ASSERT_EQ(3, target.doc.GetObjectCount());
    // The first clone is centred on the drop point and each next one is offset by (70,-70); the
    // tolerance of 2 absorbs the rounding of device conversion.
    const CPoint centres[] = { CPoint(300, -300), CPoint(370, -370), CPoint(440, -440) };
    POSITION pos = target.doc.GetFirstObjectPos();
    for (const CPoint& centre : centres)
    {
        CGoObject* pClone = target.doc.GetNextObject(pos);
        EXPECT_NEAR(centre.x, Centre(pClone).x, 2);
        EXPECT_NEAR(centre.y, Centre(pClone).y, 2);
    }
    EXPECT_TRUE(boxes.pA->GetLocation() == CPoint(100, -100)) << "the sources stay";
}

TEST(DiagramGesture, TheBorderBandScrollsALineOnlyWhileThePointerMoves)
{
    ViewHost host;
    CGoView* pView = host.View();
    CPoint band(200, 295);  // within 11 pixels of the bottom
    // Busy-waits until strictly more than ms milliseconds have passed since start.
    auto waitPast = [](DWORD start, DWORD ms) {
        while (::GetTickCount() - start <= ms)
            ::Sleep(5);
    };
    DWORD start = ::GetTickCount();
    // The first call in the band only starts the delay timer and does not scroll.
    pView->CheckAutoScroll(band.x, band.y);
    EXPECT_EQ(0, pView->GetDeviceScrollPosition().y) << "the first step only starts the wait";
    waitPast(start, CGoView::s_nScrollDelay + 10);
    EXPECT_EQ(0, pView->GetDeviceScrollPosition().y) << "holding still scrolls nothing";
    start = ::GetTickCount();
    // After the delay, a call with the pointer moved scrolls by one line of 96 device pixels.
    pView->CheckAutoScroll(band.x + 1, band.y);
    EXPECT_EQ(96, pView->GetDeviceScrollPosition().y) << "one line";
    pView->CheckAutoScroll(band.x + 2, band.y);
    // (A step that came late on a busy machine has scrolled already.)
    if (::GetTickCount() - start < (DWORD)CGoView::s_nScrollInterval)
    {
        EXPECT_EQ(96, pView->GetDeviceScrollPosition().y) << "the next only after the interval";
    }
    start = ::GetTickCount();
    int nNow = pView->GetDeviceScrollPosition().y;
    waitPast(start, CGoView::s_nScrollInterval + 10);
    pView->CheckAutoScroll(band.x + 3, band.y);
    EXPECT_EQ(nNow + 96, pView->GetDeviceScrollPosition().y);
    // (200, 150) lies outside the bottom band, so nothing scrolls even after the interval has
    // passed.
    pView->CheckAutoScroll(200, 150);
    EXPECT_EQ(nNow + 96, pView->GetDeviceScrollPosition().y) << "outside the band";
}
}  // namespace
