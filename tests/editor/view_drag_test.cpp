// Text drag and drop between source views: drags started by a click inside
// the selection, played onto a view's registered drop target as OLE's drag
// loop would (the loop itself is modal), with the text and the undo history
// checked after each drop; drops from other programs, failed drops, edge
// scrolling, and the drop caret (picture editor_drag.png).
#include "view_fixture.h"

#include <frame_fixture.h>

namespace
{
const DWORD kAllowed = DROPEFFECT_COPY | DROPEFFECT_MOVE;

// A view whose drag loop plays the test's drop: the registered drop target
// of s_pTarget gets enter, over and drop at s_point (its client
// coordinates) with s_keys; without a target the loop is the system's.
class DragView : public CSourceViewMfc
{
    DECLARE_DYNCREATE(DragView)
public:
    BOOL IsDropTarget() const { return m_dropTarget.m_hWnd == m_hWnd && m_hWnd != NULL; }

    // Enter, over and drop of pData at a client point, through the IDropTarget
    // that OLE would call; the effect the source gets back.
    DROPEFFECT PlayDrop(LPDATAOBJECT pData, CPoint point, DWORD dwKeys)
    {
        LPDROPTARGET pDrop = m_dropTarget.GetDropTarget();
        ClientToScreen(&point);
        POINTL at = { point.x, point.y };
        DWORD dwEffect = kAllowed;
        pDrop->DragEnter(pData, MK_LBUTTON | dwKeys, at, &dwEffect);
        dwEffect = kAllowed;
        pDrop->DragOver(MK_LBUTTON | dwKeys, at, &dwEffect);
        dwEffect = kAllowed;
        pDrop->Drop(pData, dwKeys, at, &dwEffect);
        pDrop->Release();
        return dwEffect;
    }

    DROPEFFECT RunDragLoop(COleDataSource& source, const CRect& rectStartDrag) override
    {
        s_startRect = rectStartDrag;
        s_bColumnDuringDrag = s_bDraggingColumn;
        if (s_pTarget == NULL)
            return CSourceViewMfc::RunDragLoop(source, rectStartDrag);
        LPDATAOBJECT pData = source.GetDataObject();
        DROPEFFECT effect = s_pTarget->PlayDrop(pData, s_point, s_dwKeys);
        pData->Release();
        return effect;
    }

    static DragView* s_pTarget;
    static CPoint s_point;
    static DWORD s_dwKeys;
    static CRect s_startRect;
    static BOOL s_bColumnDuringDrag;
};
IMPLEMENT_DYNCREATE(DragView, CSourceViewMfc)
DragView* DragView::s_pTarget = NULL;
CPoint DragView::s_point;
DWORD DragView::s_dwKeys = 0;
CRect DragView::s_startRect;
BOOL DragView::s_bColumnDuringDrag = FALSE;

// A host of drag views; OLE is initialised before the views register.
struct DragHost
{
    explicit DragHost(const std::string& text, EditorHost::Layout layout = EditorHost::kOneView)
        : ole(AfxOleInit()), host(text, CSize(400, 240), layout, RUNTIME_CLASS(DragView))
    {
    }
    DragView* View(int nPane = 0) const { return static_cast<DragView*>(host.View(nPane)); }

    BOOL ole;
    EditorHost host;
};

const SourcePos kNone = { -1, -1 };

// Selects from start to end (a stream) in a view that has the focus.
void Select(CSourceView* pView, SourcePos start, SourcePos end)
{
    pView->ClearSelection();
    pView->SetAnchor(start);
    pView->ExtendSelection(end);
    pView->SetCaret(end.column, end.line);
}

// Presses the button on display cell from of the source view, which drags
// the selection to display cell to of the target view.
void DragTo(DragHost& source, SourcePos from, DragHost& target, SourcePos to, DWORD dwKeys, int nSourcePane = 0,
            int nTargetPane = 0)
{
    DragView::s_pTarget = target.View(nTargetPane);
    DragView::s_point = target.host.Cell(to.column, to.line, nTargetPane);
    DragView::s_dwKeys = dwKeys;
    CPoint at = source.host.Cell(from.column, from.line, nSourcePane);
    source.View(nSourcePane)->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    DragView::s_pTarget = NULL;
}

// A data source as another program offers text: CF_TEXT, and the block
// format when bBlockFormat.
struct OtherProgram
{
    OtherProgram(const char* pszText, bool bBlockFormat, bool bText = true)
    {
        auto block = [&]() {
            HGLOBAL h = ::GlobalAlloc(GMEM_MOVEABLE, strlen(pszText) + 1);
            strcpy((char*)::GlobalLock(h), pszText);
            ::GlobalUnlock(h);
            return h;
        };
        if (bText)
            source.CacheGlobalData(CF_TEXT, block());
        if (bBlockFormat || !bText)
            source.CacheGlobalData((CLIPFORMAT)CSourceView::s_cfColumnText, block());
    }
    DROPEFFECT DropInto(DragView* pView, CPoint point)
    {
        LPDATAOBJECT pData = source.GetDataObject();
        DROPEFFECT effect = pView->PlayDrop(pData, point, 0);
        pData->Release();
        return effect;
    }
    COleDataSource source;
};

const char kText[] =
    "alpha beta\n"
    "gamma delta\n"
    "epsilon\n"
    "zeta";

TEST(SourceDrag, MovesAndCopiesWithinAViewAsOneUndoStep)
{
    struct Case
    {
        const char* pszName;
        SourcePos selStart, selEnd;  // kNone: the block columns 0-5 of lines 0 and 1
        SourcePos press;             // the cell pressed inside the selection
        SourcePos drop;              // the display cell dropped on
        DWORD dwKeys;
        const char* pszAfter;
        SourcePos droppedStart, droppedEnd;  // the selection afterwards; kNone: none
    } cases[] = {
        { "a word moved down", Pos(6, 0), Pos(10, 0), Pos(7, 0), Pos(0, 2), 0,
          "alpha \ngamma delta\nbetaepsilon\nzeta", Pos(0, 2), Pos(4, 2) },
        { "a word moved to its line's start", Pos(6, 1), Pos(11, 1), Pos(8, 1), Pos(0, 1), 0,
          "alpha beta\ndeltagamma \nepsilon\nzeta", Pos(0, 1), Pos(5, 1) },
        { "two lines' text moved after the next", Pos(0, 0), Pos(5, 1), Pos(2, 0), Pos(7, 2), 0,
          " delta\nepsilonalpha beta\ngamma\nzeta", Pos(7, 1), Pos(5, 2) },
        { "a word copied with Ctrl", Pos(6, 0), Pos(10, 0), Pos(7, 0), Pos(7, 2), MK_CONTROL,
          "alpha beta\ngamma delta\nepsilonbeta\nzeta", Pos(7, 2), Pos(11, 2) },
        { "a block moved to the last line", kNone, kNone, Pos(1, 1), Pos(0, 3), 0,
          " beta\n delta\nepsilon\nalphazeta\ngamma", Pos(0, 3), Pos(5, 4) },
        { "dropped onto itself", Pos(6, 0), Pos(10, 0), Pos(7, 0), Pos(8, 0), 0, kText, kNone, kNone },
    };
    DragHost host("");
    ASSERT_TRUE(host.View()->IsDropTarget());
    ErrorBoxes boxes;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        host.host.SetText(kText);
        host.host.Focus();
        host.View()->ClearSelection();
        if (c.selStart.line < 0)
            host.host.Type("{Block 0 0 5 1}");
        else
            Select(host.View(), c.selStart, c.selEnd);
        bool bBlock = host.View()->IsColumnMode();

        DragTo(host, c.press, host, c.drop, c.dwKeys);
        EXPECT_EQ(c.pszAfter, host.host.doc.Text());
        EXPECT_EQ(bBlock, (bool)DragView::s_bColumnDuringDrag);
        EXPECT_FALSE(CSourceViewMfc::s_bDraggingColumn) << "the block flag ends with the drag";
        EXPECT_FALSE(host.host.doc.m_bDragging);
        if (c.droppedStart.line < 0)
        {
            // Not a drag after all: the press places the caret.
            EXPECT_FALSE(host.View()->HasSelection());
            EXPECT_EQ(Describe(c.press), Describe(host.View()->GetCaret()));
            EXPECT_FALSE(host.host.doc.CanUndo());
            continue;
        }
        EXPECT_EQ(Describe(c.droppedStart), Describe(host.View()->GetSelectionStart()));
        EXPECT_EQ(Describe(c.droppedEnd), Describe(host.View()->GetSelectionEnd()));
        EXPECT_EQ(bBlock, (bool)host.View()->IsColumnMode());

        // One step each way.
        host.host.doc.Undo();
        EXPECT_EQ(kText, host.host.doc.Text());
        EXPECT_FALSE(host.host.doc.CanUndo());
        host.host.doc.Redo();
        EXPECT_EQ(c.pszAfter, host.host.doc.Text());
    }
    EXPECT_TRUE(boxes.Take().empty());
}

TEST(SourceDrag, MovesBetweenViewsAndDocumentsAndTakesOtherProgramsTextAsAStream)
{
    DragHost split(kText, EditorHost::kSourceSplitter);
    DragHost other("one\ntwo");
    ErrorBoxes boxes;

    // A block dragged into the document's other view arrives as a block
    // there, and leaves the first view without a selection.
    split.host.Focus(0);
    split.host.Type("{Block 0 0 5 1}", 0);
    DragTo(split, Pos(1, 0), split, Pos(2, 2), 0, 0, 1);
    EXPECT_EQ(" beta\n delta\nepalphasilon\nzegammata", split.host.doc.Text());
    EXPECT_TRUE(split.View(1)->IsColumnMode());
    EXPECT_EQ(Describe(Pos(2, 2)), Describe(split.View(1)->GetSelectionStart()));
    EXPECT_EQ(Describe(Pos(7, 3)), Describe(split.View(1)->GetSelectionEnd()));
    EXPECT_FALSE(split.View(0)->HasSelection());
    split.host.doc.Undo();
    EXPECT_EQ(kText, split.host.doc.Text());
    EXPECT_FALSE(split.host.doc.CanUndo());

    // Text from another program is a stream, even when it offers the block
    // format: the block flag went with the drag.
    OtherProgram program("AB\r\nCD", true);
    EXPECT_EQ(DROPEFFECT_MOVE, program.DropInto(split.View(1), split.host.Cell(3, 0, 1)));
    EXPECT_EQ("alpAB\nCDha beta\ngamma delta\nepsilon\nzeta", split.host.doc.Text());
    EXPECT_FALSE(split.View(1)->IsColumnMode());
    split.host.doc.Undo();

    // Between documents: a copy leaves the source as it was, selected; a
    // move deletes it there, each document keeping its own step.
    struct Case
    {
        const char* pszName;
        DWORD dwKeys;
        const char* pszSource;
        const char* pszTarget;
    } cases[] = {
        { "copy", MK_CONTROL, kText, "onbetae\ntwo" },
        { "move", 0, "alpha \ngamma delta\nepsilon\nzeta", "onbetae\ntwo" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        split.host.SetText(kText);
        other.host.SetText("one\ntwo");
        split.host.Focus(0);
        Select(split.View(0), Pos(6, 0), Pos(10, 0));
        DragTo(split, Pos(7, 0), other, Pos(2, 0), c.dwKeys);
        EXPECT_EQ(c.pszSource, split.host.doc.Text());
        EXPECT_EQ(c.pszTarget, other.host.doc.Text());
        EXPECT_EQ(c.dwKeys == MK_CONTROL, (bool)split.View(0)->HasSelection());
        EXPECT_EQ(c.dwKeys != MK_CONTROL, (bool)split.host.doc.CanUndo());
        other.host.doc.Undo();
        EXPECT_EQ("one\ntwo", other.host.doc.Text());
        EXPECT_FALSE(other.host.doc.CanUndo());
    }
    EXPECT_TRUE(boxes.Take().empty());
}

TEST(SourceDrag, FailedDropsLoseNoTextAndLeaveNoHistory)
{
    const std::string kLong(1000, 'a');
    const std::string kLines = kLong + "\n" + std::string(30, 'b') + "\nc";
    struct Case
    {
        const char* pszName;
        bool bOtherDocument;
        bool bReadOnly;
        std::string text;
        SourcePos selStart, selEnd, press, drop;
        const char* pszBox;
    } cases[] = {
        { "moved into a read-only document", true, true, kText, Pos(6, 0), Pos(10, 0), Pos(7, 0), Pos(1, 0),
          "Command failed. Document is read-only." },
        { "moved within a read-only document", false, true, kText, Pos(6, 0), Pos(10, 0), Pos(7, 0), Pos(1, 2),
          "Command failed. Document is read-only." },
        // The deletion of the dragged line is done before the insertion
        // fails, and put back.
        { "moved onto a line it would make too long", false, false, kLines, Pos(0, 1), Pos(30, 1), Pos(3, 1),
          Pos(10, 0), "Command failed. Maximum line length exceeded." },
    };
    DragHost source("");
    DragHost target("");
    ErrorBoxes boxes;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        DragHost& to = c.bOtherDocument ? target : source;
        source.host.SetText(c.text);
        target.host.SetText("one\ntwo");
        to.host.doc.SetReadOnly(c.bReadOnly);
        source.host.Focus();
        Select(source.View(), c.selStart, c.selEnd);
        DragTo(source, c.press, to, c.drop, 0);
        EXPECT_EQ(std::vector<std::string>{ c.pszBox }, boxes.Take());
        EXPECT_EQ(c.text, source.host.doc.Text());
        EXPECT_EQ("one\ntwo", target.host.doc.Text());
        EXPECT_FALSE(source.host.doc.CanUndo());
        EXPECT_FALSE(target.host.doc.CanUndo());
        to.host.doc.SetReadOnly(FALSE);
    }

    // Data without text.
    OtherProgram program("AB", false, false);
    EXPECT_EQ(DROPEFFECT_NONE, program.DropInto(target.View(), target.host.Cell(1, 0)));
    std::vector<std::string> shown = boxes.Take();
    ASSERT_EQ(1u, shown.size());
    EXPECT_EQ(0u, shown[0].find("Clipboard error: ")) << shown[0];
    EXPECT_EQ("one\ntwo", target.host.doc.Text());
}

TEST(SourceDrag, HoveringNearTheEdgesScrollsTowardsThem)
{
    std::string text;
    for (int i = 0; i < 200; i++)
        text += std::string(300, 'a' + i % 26) + "\n";
    DragHost host(text);
    DragView* pView = host.View();
    OtherProgram program("x", false);
    COleDataObject data;
    data.Attach(program.source.GetDataObject());
    CRect client;
    pView->GetClientRect(&client);
    const int cw = pView->GetCharWidth(), lh = pView->GetLineHeight();
    const CPoint kScroll(10, 50);
    struct Case
    {
        const char* pszName;
        CPoint point;
        CPoint scrolled;  // columns and lines
        DWORD dwKeys;
        DROPEFFECT effect;
    } cases[] = {
        { "inside", client.CenterPoint(), CPoint(0, 0), 0, DROPEFFECT_MOVE },
        { "inside with Ctrl", client.CenterPoint(), CPoint(0, 0), MK_CONTROL, DROPEFFECT_COPY },
        { "in the last line", CPoint(client.CenterPoint().x, client.bottom - 1), CPoint(0, 1), 0, DROPEFFECT_MOVE },
        { "at the top", CPoint(client.CenterPoint().x, 0), CPoint(0, -2), 0, DROPEFFECT_MOVE },
        { "in the first line", CPoint(client.CenterPoint().x, lh - 1), CPoint(0, -1), 0, DROPEFFECT_MOVE },
        { "at the right", CPoint(client.right - 1, client.CenterPoint().y), CPoint(1, 0), 0, DROPEFFECT_MOVE },
        { "in the left corner", CPoint(cw - 1, lh - 1), CPoint(-1, -1), 0, DROPEFFECT_MOVE },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        pView->ScrollTo(kScroll.x, kScroll.y);
        SourcePos under = pView->PointToPosition(c.point.x, c.point.y);
        under.column = pView->DisplayToIndex(under.column, under.line);
        EXPECT_EQ(c.effect, pView->OnDragEnter(&data, c.dwKeys, c.point));
        EXPECT_EQ(kScroll + c.scrolled, pView->GetScrollPosition());
        EXPECT_EQ(Describe(under), Describe(pView->GetDropPosition())) << "the cell under the point before scrolling";
        // Each further move scrolls again.
        pView->OnDragOver(&data, c.dwKeys, c.point);
        EXPECT_EQ(kScroll + c.scrolled + c.scrolled, pView->GetScrollPosition());
        pView->OnDragLeave();
    }
}

TEST(SourceDrag, APressThatDoesNotDragPlacesTheCaret)
{
    // The system's loop: a move that stays on the selection's lines, then
    // the release, is no drag.
    DragHost host(kText);
    host.host.Focus();
    Select(host.View(), Pos(2, 0), Pos(4, 2));
    CPoint press = host.host.Cell(8, 1), moved = host.host.Cell(3, 1);
    host.View()->PostMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(moved.x, moved.y));
    host.View()->PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(moved.x, moved.y));
    host.View()->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(press.x, press.y));
    EXPECT_FALSE(host.View()->HasSelection());
    EXPECT_EQ(Describe(Pos(8, 1)), Describe(host.View()->GetCaret()));
    EXPECT_EQ(kText, host.host.doc.Text());
    // The drag would have started above line 0's top or below line 2's.
    CPoint origin(0, 0);
    host.View()->ClientToScreen(&origin);
    EXPECT_EQ(origin.y, DragView::s_startRect.top);
    EXPECT_EQ(origin.y + 2 * host.View()->GetLineHeight(), DragView::s_startRect.bottom);
}

// The view's client area as it stands on the screen.
Picture ClientPicture(CWnd* pView)
{
    CRect client;
    pView->GetClientRect(&client);
    HDC hDC = ::GetDC(pView->m_hWnd);
    Picture picture = Picture::OfDC(hDC, 0, 0, client.Width(), client.Height());
    ::ReleaseDC(pView->m_hWnd, hDC);
    return picture;
}

TEST(SourceDrag, PictureOfTheDropCaretDuringADrag)
{
    const char kScript[] =
        "Sub Main()\n"
        "\tDim count As Integer\n"
        "\tcount = 0\n"
        "\tPrint \"rotated \"; count\n"
        "End Sub";
    DragHost host(kScript, EditorHost::kOneView);
    host.host.Focus();
    Select(host.View(), Pos(1, 2), Pos(10, 2));
    SettleWindows();
    host.View()->SendMessage(WM_KILLFOCUS);  // no blinking caret between the two pictures
    Picture before = ClientPicture(host.View());

    // Text from elsewhere hovers after "Print".
    OtherProgram program("count = 0", false);
    COleDataObject data;
    data.Attach(program.source.GetDataObject());
    host.View()->OnDragEnter(&data, 0, host.host.Cell(10, 3));
    Picture during = ClientPicture(host.View());
    // As the screen shows it: a repaint would erase the inverted bar.
    RECT bounds;
    std::string path = Picture::OfWindows({ host.host.m_pFrame->m_hWnd }, &bounds).SavePng("editor_drag");
    EXPECT_FALSE(path.empty());

    // The bar stands at the left of cell (10, 3), one line high; nothing else changed.
    CPoint at = host.View()->PositionToPoint(10, 3);
    int nChanged = 0, nOutside = 0;
    for (int y = 0; y < during.Height(); y++)
        for (int x = 0; x < during.Width(); x++)
        {
            if (before.At(x, y) == during.At(x, y))
                continue;
            bool bInBar = x >= at.x && x < at.x + 2 && y >= at.y && y < at.y + host.View()->GetLineHeight();
            (bInBar ? nChanged : nOutside)++;
        }
    EXPECT_GT(nChanged, 0);
    EXPECT_EQ(0, nOutside);
    host.View()->OnDragLeave();
}
}  // namespace
