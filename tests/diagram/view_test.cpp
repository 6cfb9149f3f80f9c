/*
 * Tests the diagram view and its selection: zoom limits and scroll sizes, scrolling an object into
 * view, how each update hint reaches the selection, the scroll sizes and the window, and handle
 * drawing and colours. They also cover the order in which selected objects are deleted,
 * rubber-band selection and nearest-port picking, and printing in page tiles. Each test builds a
 * ViewHost holding a document and a view, adds shapes, and drives view methods or window messages.
 * Results are checked in logical units, in device pixels, or in pixels rendered into a Canvas. At
 * 100 % zoom the view maps 100 logical units to 32 device pixels, as the totals and the grown
 * extent show.
 */
#include "diagram_fixture.h"

#include <functional>
#include <string>
#include <vector>

#include <recorder.h>

namespace
{
// Size of the canvases the view renders into; the page scroll of 320 x 240 below is 80 % of it.
const CSize kClient(400, 300);

TEST(DiagramView, ZoomIsClampedAndSetsTheScrollSizes)
{
    ViewHost host;
    CGoView* pView = host.View();
    int nMode;
    SIZE total, page, line;
    // A wide sheet keeps both scroll bars, and so the client size, above 2 %.
    host.doc.GrowExtent(5000, 5000);
    struct Case
    {
        int nAsked, nZoom;
        CSize total, line;
    } cases[] = {
        { 100, 100, CSize(1632, 1632), CSize(96, 96) },  // the document's step: 300 units
        // A fifth of the client, as single-precision 1 - 0.8 leaves it.
        { 50, 50, CSize(816, 816), CSize(79, 59) },
        { 3000, 3000, CSize(48960, 48960), CSize(79, 59) },
        { 9000, 5000, CSize(81600, 81600), CSize(79, 59) },  // the document's greatest zoom
        { 1, 2, CSize(32, 32), CSize(79, 59) },              // and its least
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.nAsked);
        // Requests above 5000 are held at 5000 and requests below 2 are raised to 2.
        pView->SetZoom(c.nAsked);
        EXPECT_EQ(c.nZoom, pView->GetZoom());
        pView->GetDeviceScrollSizes(nMode, total, page, line);
        EXPECT_TRUE(CSize(total) == c.total) << total.cx << " x " << total.cy;
        EXPECT_TRUE(CSize(line) == c.line) << line.cx << " x " << line.cy;
        EXPECT_TRUE(CSize(page) == CSize(320, 240));
    }
    // At 2 % y still grows upward: a point below the origin is below it on
    // the screen.
    EXPECT_GT(pView->LPtoDP(CPoint(0, -5000)).y, pView->LPtoDP(CPoint(0, 0)).y);

    // The far end of a zoomed diagram scrolls (thumb positions past 32767).
    pView->SetZoom(3000);
    // The low byte is the horizontal code and the high byte the vertical code. 0xFF leaves the
    // horizontal bar alone, while SB_BOTTOM scrolls to the vertical end at 48960 pixels.
    pView->OnScroll(MAKEWORD(0xFF, SB_BOTTOM), 0);
    // 32767 is the most a 16-bit thumb position holds, so the view must reach positions beyond it.
    EXPECT_GT(pView->GetDeviceScrollPosition().y, 32767);
}

TEST(DiagramView, EnsureVisibleScrollsAnObjectInWithAMargin)
{
    ViewHost host;
    CGoView* pView = host.View();
    // The rectangle spans x 1500 to 1600 and y -1800 to -1900, outside the initial window at the
    // origin.
    CGoObject* pObject = new CGoRectangle(1500, -1800, 100, 100);
    host.doc.AddObjectTail(pObject);
    CRect visible;
    pView->GetVisibleRect(&visible);
    EXPECT_TRUE(visible.TopLeft() == CPoint(0, 0));
    pView->EnsureVisible(pObject);
    pView->GetVisibleRect(&visible);
    // Right and bottom edges come in 35 units from the window's sides
    // (within a pixel's rounding).
    EXPECT_NEAR(1600 + 35, visible.right, 4);
    EXPECT_NEAR(-1900 - 35, visible.bottom, 4);
    // A second EnsureVisible on the same object must leave the visible rectangle unchanged.
    CRect again = visible;
    pView->EnsureVisible(pObject);
    pView->GetVisibleRect(&visible);
    EXPECT_TRUE(visible == again) << "already visible: no scroll";

    // Ctrl+Page Down scrolls right by a page (on a sheet wide enough).
    host.doc.GrowExtent(5000, 0);
    pView->ScrollToPosition(CPoint(0, 0));
    // Ctrl is held only for this keystroke and released before any other input.
    SetModifierKeys(false, true);
    host.Key(VK_NEXT);
    SetModifierKeys(false, false);
    CPoint position = pView->GetDeviceScrollPosition();
    // 320 pixels is one page width at 100 %.
    EXPECT_TRUE(position == CPoint(320, 0)) << position.x << "," << position.y;
}

TEST(DiagramView, HintsReachTheSelectionTheScrollSizesAndTheWindow)
{
    ViewHost host;
    CGoView* pView = host.View();
    CGoSelection* pSelection = pView->GetSelection();
    CGoRectangle* pA = new CGoRectangle(100, -100, 100, 100);
    CGoRectangle* pB = new CGoRectangle(400, -100, 100, 100);
    host.doc.AddObjectTail(pA);
    host.doc.AddObjectTail(pB);
    // Reads the pending update region without erasing it.
    auto updateRect = [&]() {
        CRect rect;
        pView->GetUpdateRect(&rect, FALSE);
        return rect;
    };
    // The mapped rectangle is normalised because logical y grows upward, and widened by one pixel
    // on each side, as a redraw hint invalidates it.
    auto deviceOf = [&](const CRect& logical) {
        CRect device(pView->LPtoDP(logical.TopLeft()), pView->LPtoDP(logical.BottomRight()));
        device.NormalizeRect();
        device.InflateRect(1, 1);
        return device;
    };
    struct Step
    {
        const char* name;
        std::function<void()> act;
        std::function<bool()> holds;
    } steps[] = {
        { "1 repaints the object and a pixel around it",
          [&] { pView->ValidateRect(NULL); pView->OnUpdate(NULL, kGoHintRedrawObject, pA); },
          [&] { return updateRect() == deviceOf(pA->GetBoundingRect()); } },
        { "a moved object repaints where it was and where it is",
          [&] { pView->ValidateRect(NULL); pA->SetLocation(150, -100); },
          [&] { return updateRect() == deviceOf(CRect(100, -100, 250, -200)); } },
        { "9 paints at once", [&] { pView->OnUpdate(NULL, kGoHintUpdateNow, NULL); },
          [&] { return updateRect().IsRectEmpty() != 0; } },
        { "2 repaints everything", [&] { pView->OnUpdate(NULL, kGoHintRedrawAll, NULL); },
          [&] { CRect client; pView->GetClientRect(&client); return updateRect() == client; } },
        { "6 hides the handles", [&] { pSelection->SelectObject(pA); pSelection->AddObject(pB); host.doc.UpdateAllViews(NULL, kGoHintHideHandles); },
          [&] { return pSelection->GetHandleCount() == 0 && pSelection->GetCount() == 2; } },
        { "7 shows them", [&] { host.doc.UpdateAllViews(NULL, kGoHintShowHandles); },
          [&] { return pSelection->GetHandleCount() == 16; } },
        { "6 inside a selection update is left to its end", [&] { pView->BeginSelectionUpdate(); host.doc.UpdateAllViews(NULL, kGoHintHideHandles, pA); },
          [&] { return pSelection->GetHandleCount() == 0; } },
        { "the end of the update shows them", [&] { pView->EndSelectionUpdate(); },
          [&] { return pSelection->GetHandleCount() == 16; } },
        { "5 deselects the object", [&] { host.doc.RemoveObject(pB); },
          [&] { return pSelection->GetCount() == 1 && pSelection->GetHandleCount() == 8; } },
        { "4 clears the selection", [&] { host.doc.UpdateAllViews(NULL, kGoHintClearSelection); },
          [&] { return pSelection->GetCount() == 0 && pSelection->GetHandleCount() == 0; } },
        { "emptying the document deselects its objects and repaints the window",
          [&] { pSelection->SelectObject(pA); pView->ValidateRect(NULL); host.doc.DeleteContents(); },
          [&] { CRect client; pView->GetClientRect(&client);
                // Clearing the document must empty the selection and invalidate the whole client
                // area.
                return pSelection->GetCount() == 0 && pSelection->GetHandleCount() == 0 && updateRect() == client; } },
        { "8 takes the grown extent", [&] { host.doc.GrowExtent(4000, 100); },
          [&] { int m; SIZE t, p, l; pView->GetDeviceScrollSizes(m, t, p, l); return t.cx == 4100 * 32 / 100; } },
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        step.act();
        EXPECT_TRUE(step.holds());
    }
    // pB was taken out of the document by RemoveObject, so the test deletes it itself.
    delete pB;
}

TEST(DiagramSelection, HandlesAreFivePixelsSquareAndColouredByPrimary)
{
    ViewHost host;
    CGoView* pView = host.View();
    CGoSelection* pSelection = pView->GetSelection();
    CGoRectangle* pA = new CGoRectangle(100, -100, 200, 200);
    CGoRectangle* pB = new CGoRectangle(500, -100, 200, 200);
    // A rectangle that cannot be resized gets only an outline handle, so the count is eight plus
    // one.
    pB->SetResizable(FALSE);
    host.doc.AddObjectTail(pA);
    host.doc.AddObjectTail(pB);
    EXPECT_EQ(pA, pSelection->SelectObject(pA));
    EXPECT_EQ(pB, pSelection->AddObject(pB));
    // Adding an object that is already selected returns it and adds no handles.
    EXPECT_EQ(pB, pSelection->AddObject(pB)) << "already selected";
    EXPECT_EQ(9, pSelection->GetHandleCount()) << "eight squares and an outline";

    for (int zoom : { 100, 50 })
    {
        SCOPED_TRACE(zoom);
        pView->SetZoom(zoom);
        Canvas canvas(kClient.cx, kClient.cy, zoom);
        host.Render(canvas);
        CPoint corner = canvas.ToDevice(100, -100);
        int nGreen = 0;
        // Scans a 9 x 9 pixel window around the primary's top-left corner; the same count at 50 %
        // shows handles do not scale with zoom.
        for (int y = corner.y - 4; y <= corner.y + 4; y++)
            for (int x = corner.x - 4; x <= corner.x + 4; x++)
                nGreen += canvas.PixelAt(x, y) == RGB(0, 255, 0);
        EXPECT_EQ(9, nGreen) << "a black frame around 3 x 3 green pixels";
        // Two pixels in from the corner lies the black frame around the green centre.
        EXPECT_EQ(RGB(0, 0, 0), canvas.PixelAt(corner.x - 2, corner.y - 2));
        // The non-primary object is outlined in cyan and the primary in green.
        EXPECT_EQ(RGB(0, 255, 255), canvas.LogicalPixel(600, -100 + 5)) << "the outline of the other";
        if (zoom == 100)
        {
            EXPECT_NE("", canvas.Save("diagram_handles"));
        }
    }

    // Toggling the primary off makes the other one primary: green.
    pSelection->ToggleObject(pA);
    EXPECT_EQ(pB, pSelection->GetPrimary());
    // With pA gone only pB's outline handle is left.
    EXPECT_EQ(1, pSelection->GetHandleCount());
    Canvas canvas(kClient.cx, kClient.cy, 50);
    host.Render(canvas);
    EXPECT_EQ(RGB(0, 255, 0), canvas.LogicalPixel(600, -100 + 5));

    pSelection->AddObject(pA);
    pSelection->DeleteSelectedObjects();
    EXPECT_EQ(0, pSelection->GetCount());
    EXPECT_EQ(0, pSelection->GetHandleCount());
    EXPECT_EQ(0, host.doc.GetObjectCount());
    // DeleteSelectedObjects returns handles to the global pool; one is taken and put back so the
    // pool is left as it was.
    CGoHandle* pPooled = GoGlobals().TakePooledHandle();
    EXPECT_NE(nullptr, pPooled) << "handles go back to the pool";
    GoGlobals().PoolHandle(pPooled);
}

// A rectangle that logs when it loses the selection and when it is deleted.
class LoggedRect : public CGoRectangle
{
public:
    // m_log is a reference, so the vector must outlive every LoggedRect.
    LoggedRect(std::vector<std::string>& log, const char* name) : CGoRectangle(0, 0, 100, 100), m_log(log), m_name(name) {}
    ~LoggedRect() override { m_log.push_back(m_name + " deleted"); }
    void LostSelection(CGoSelection* pSelection) override
    {
        m_log.push_back(m_name + " lost");
        // The base call keeps the selection's own handling of the lost object.
        CGoRectangle::LostSelection(pSelection);
    }

private:
    std::vector<std::string>& m_log;
    std::string m_name;
};

// Deleting the selection takes each object out of it before deleting it,
// one in a document and one outside any.
TEST(DiagramSelection, DeletedObjectsLeaveTheSelectionFirst)
{
    ViewHost host;
    CGoSelection* pSelection = host.View()->GetSelection();
    std::vector<std::string> log;
    LoggedRect* pInDocument = new LoggedRect(log, "in");
    LoggedRect* pOutside = new LoggedRect(log, "out");
    host.doc.AddObjectTail(pInDocument);
    pSelection->SelectObject(pInDocument);
    pSelection->AddObject(pOutside);
    pSelection->DeleteSelectedObjects();
    // Each object logs "lost" before "deleted", whether or not it is in a document.
    EXPECT_EQ((std::vector<std::string>{"in lost", "in deleted", "out lost", "out deleted"}), log);
    EXPECT_EQ(0, pSelection->GetCount());
    EXPECT_EQ(0, host.doc.GetObjectCount());
}

TEST(DiagramView, ARubberBandTakesWhatLiesStrictlyInsideAndTheLaterPortWinsATie)
{
    ViewHost host;
    CGoView* pView = host.View();
    CGoRectangle* pBox = new CGoRectangle(100, -100, 100, 100);
    host.doc.AddObjectTail(pBox);
    // A band equal to the box's own bounds does not select it; one unit larger on every side does.
    pView->SelectInRect(CRect(100, -100, 200, -200));
    EXPECT_EQ(0, pView->GetSelection()->GetCount()) << "touching the border is not inside";
    pView->SelectInRect(CRect(99, -99, 201, -201));
    EXPECT_EQ(1, pView->GetSelection()->GetCount());

    CGoPort* pFirst = new CGoPort(300, -100, -1, kGoPortCenter, kGoPortCenter);
    CGoPort* pSecond = new CGoPort(500, -100, -1, kGoPortCenter, kGoPortCenter);
    host.doc.AddObjectTail(pFirst);
    host.doc.AddObjectTail(pSecond);
    CClientDC dc(pView);
    // Ports are picked only after SetLinkTargetMark(TRUE).
    EXPECT_EQ(nullptr, pView->PickNearestPort(&dc, 400, -100)) << "unmarked ports are not targets";
    pFirst->SetLinkTargetMark(TRUE);
    pSecond->SetLinkTargetMark(TRUE);
    // An empty port's link point is one unit above its place: y = -99.
    struct Case
    {
        int x, nMax;
        CGoPort* expected;
    } cases[] = {
        { 400, -1, NULL },     // 100 away from both: beyond the 45 units
        { 345, -1, pFirst },   // exactly 45
        { 346, -1, NULL },
        { 400, 100, pSecond }, // a tie: the later one
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, pView->PickNearestPort(&dc, c.x, -99, c.nMax)) << c.x << ", " << c.nMax;
}

// Notes the logical point at the device origin of every page it draws.
class PageView : public CGoView
{
    // Dynamic creation lets ViewHost build this view from its runtime class.
    DECLARE_DYNCREATE(PageView)
public:
    void OnDraw(CDC* pDC) override
    {
        if (pDC->IsPrinting())
        {
            CPoint origin(0, 0);
            // Maps the device origin back to logical units, giving the top-left of the tile that
            // this page prints.
            pDC->DPtoLP(&origin);
            origins.push_back(origin);
        }
        CGoView::OnDraw(pDC);
    }
    std::vector<CPoint> origins;
};
IMPLEMENT_DYNCREATE(PageView, CGoView)

HDC g_hMetafile = NULL;
// Installed as the printer DC handler so the print command draws into the metafile instead of a
// printer.
HDC MetafileDC(CPrintInfo*)
{
    return g_hMetafile;
}

TEST(DiagramView, PrintingTilesTheDiagramInSheets)
{
    // No printer here: an enhanced metafile stands in; it reports the
    // screen's size in millimetres, which makes the tile.
    g_hMetafile = ::CreateEnhMetaFile(NULL, NULL, NULL, NULL);
    ASSERT_NE((HDC)NULL, g_hMetafile);
    // Ten logical units per millimetre of the metafile's reported size make one page tile.
    CSize tile(::GetDeviceCaps(g_hMetafile, HORZSIZE) * 10, ::GetDeviceCaps(g_hMetafile, VERTSIZE) * 10);
    ASSERT_GT(tile.cx, 0);
    ViewHost host(RUNTIME_CLASS(PageView));
    // Reaching exactly one tile across still takes a second page.
    host.doc.AddObjectTail(new CGoRectangle(CRect(tile.cx - 100, -100, tile.cx, -200)));
    host.doc.AddObjectTail(new CGoRectangle(CRect(100, -tile.cy - 100, 200, -tile.cy - 200)));
    AFX_PRINTER_DC_HANDLER pfnOld = AfxSetPrinterDCHandler(MetafileDC);
    host.View()->SendMessage(WM_COMMAND, ID_FILE_PRINT);
    // Restores the previous handler so later code gets the usual printer DC.
    AfxSetPrinterDCHandler(pfnOld);
    ::DeleteEnhMetaFile(::CloseEnhMetaFile(g_hMetafile));

    PageView* pView = host.View<PageView>();
    EXPECT_EQ(2, pView->GetPagesAcross());
    EXPECT_EQ(2, pView->GetPagesDown());
    EXPECT_TRUE(pView->GetPageTile() == tile);
    // Pages are drawn across a row before moving down, so the second page starts one tile to the
    // right.
    const std::vector<CPoint> expected = { CPoint(0, 0), CPoint(tile.cx, 0), CPoint(0, -tile.cy),
                                           CPoint(tile.cx, -tile.cy) };
    ASSERT_EQ(expected.size(), pView->origins.size());
    for (size_t i = 0; i < expected.size(); i++)
    {
        EXPECT_NEAR(expected[i].x, pView->origins[i].x, 1) << "page " << i + 1;
        EXPECT_NEAR(expected[i].y, pView->origins[i].y, 1) << "page " << i + 1;
    }
}
}  // namespace
