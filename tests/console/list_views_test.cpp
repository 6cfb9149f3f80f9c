// The list view bases of the console's panes: the full-row list view drawn
// by itself (styles, colours, highlight to the client's right edge, the
// "..." shortening, focus repaints) and the list box view's styles and extent.
#include <console/listbox_view.h>
#include <console/listview_ex.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "picture.h"
#include "recorder.h"
#include "require.h"

namespace
{
// Gives the parent's screen rectangle; the parent's client area sets the size of every view made
// in these tests.
const CRect kParentRect(60, 60, 520, 260);
// The columns start at x 0, so they end at 90 + 110 = 200, which the colour test samples just
// inside and well beyond.
const int kNameWidth = 90;
const int kValueWidth = 110;
const COLORREF kTextColour = RGB(0, 0, 160);
const COLORREF kTextBkColour = RGB(255, 240, 200);
const COLORREF kBkColour = RGB(210, 250, 210);
// Row 1, "Payroll", is made selected and focused by Fill; the colour, highlight and focus tests
// all sample this row.
const int kSelectedRow = 1;

struct Row
{
    LPCSTR name;
    LPCSTR value;
};
const Row kRows[] = {
    {"Daily backup", "Every day at 02:00"},
    {"Payroll", "Last Friday of the month, from 18:00 on"},
    {"Cleanup", "Hourly"},
};

// A framework parent that records what its children send it, holding a view.
class ListViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_parent.CreateEx(0, AfxRegisterWndClass(0, NULL, (HBRUSH)(COLOR_WINDOW + 1)), "List views",
                                      WS_POPUP | WS_CAPTION | WS_VISIBLE, kParentRect, NULL, 0));
    }
    void TearDown() override { m_parent.DestroyWindow(); }

    // A full-row list view filling the parent, with the rows and the second one selected.
    CListViewEx* MakeListView(DWORD dwStyle)
    {
        // The caller gets the view without owning a separate delete; it goes with its window when
        // TearDown destroys the parent.
        CListViewEx* pView = new RecordedWindow<CListViewEx>;
        Fill(pView, dwStyle);
        return pView;
    }

    // Takes a plain CListView so the focus test can fill a baseline list and a CListViewEx with
    // the same columns, rows and selection.
    void Fill(CListView* pView, DWORD dwStyle)
    {
        CRect rc;
        m_parent.GetClientRect(rc);
        REQUIRE_TRUE(pView->Create(NULL, NULL, AFX_WS_DEFAULT_VIEW | dwStyle, rc, &m_parent, AFX_IDW_PANE_FIRST));
        CListCtrl& list = pView->GetListCtrl();
        list.InsertColumn(0, "Name", LVCFMT_LEFT, kNameWidth);
        list.InsertColumn(1, "Value", LVCFMT_LEFT, kValueWidth);
        for (int i = 0; i < (int)(sizeof kRows / sizeof kRows[0]); ++i)
        {
            list.InsertItem(i, kRows[i].name);
            list.SetItemText(i, 1, kRows[i].value);
        }
        // Setting LVIS_FOCUSED as well as LVIS_SELECTED gives the list a focused item, so focus
        // moves repaint a known row.
        list.SetItemState(kSelectedRow, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }

    // How many rows the parent was asked to draw since the last call.
    int DrawnRows()
    {
        // An owner-drawn list control sends its parent one WM_DRAWITEM per row it paints, so this
        // counts rows drawn by the list.
        int n = 0;
        for (const std::string& name : m_recorder.Names(m_parent.m_hWnd))
            n += name == "WM_DRAWITEM";
        // Clearing makes each call count only what arrived since the previous call, which is why
        // callers make one call first to discard earlier messages.
        m_recorder.Clear();
        return n;
    }

    static Picture ClientPicture(CWnd* pWnd)
    {
        // RDW_UPDATENOW makes the painting finish before the capture and RDW_ALLCHILDREN includes
        // child windows; without them, GetDC could read pixels that have not been painted yet.
        pWnd->RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        CRect rc;
        pWnd->GetClientRect(rc);
        HDC hDC = ::GetDC(pWnd->m_hWnd);
        Picture picture = Picture::OfDC(hDC, 0, 0, rc.Width(), rc.Height());
        ::ReleaseDC(pWnd->m_hWnd, hDC);
        return picture;
    }

    // Returns true if any pixel in the rectangle has the colour, because the glyph pixels of a
    // text are not at known places.
    static bool RowHasColour(const Picture& picture, const CRect& rcRow, COLORREF colour)
    {
        for (int y = rcRow.top; y < rcRow.bottom; ++y)
            for (int x = rcRow.left; x < rcRow.right; ++x)
                if (picture.At(x, y) == colour)
                    return true;
        return false;
    }

    // Declared before m_parent, so the recorder is constructed before the parent and destroyed
    // after it.
    MessageRecorder m_recorder;
    RecordedWindow<CWnd> m_parent;
};

TEST_F(ListViewTest, CreationMakesAnOwnerDrawnReportAndFullRowCanBeSwitched)
{
    // Even though LVS_SMALLICON is asked for, creation turns the view into an owner-drawn report
    // with full-row selection on.
    CListViewEx* pView = MakeListView(LVS_SMALLICON | LVS_SHOWSELALWAYS);
    DWORD style = pView->GetStyle();
    EXPECT_EQ((DWORD)LVS_REPORT, style & LVS_TYPEMASK);
    EXPECT_NE(0u, style & LVS_OWNERDRAWFIXED);
    EXPECT_TRUE(pView->GetFullRowSel());
    EXPECT_TRUE(pView->IsKindOf(RUNTIME_CLASS(CListView)));

    // Each switch: its result, then whether a repaint reaches the parent
    // as owner-draw requests, one per row.
    const struct
    {
        BOOL bOn;
        BOOL bExpectChanged;
        int nExpectDrawn;
    } kCases[] = {
        {TRUE, FALSE, 3},
        {FALSE, TRUE, 0},
        {FALSE, FALSE, 0},
        {TRUE, TRUE, 3},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(testing::Message() << "on " << c.bOn << " changed " << c.bExpectChanged);
        EXPECT_EQ(c.bExpectChanged, pView->SetFullRowSel(c.bOn));
        EXPECT_EQ((DWORD)LVS_REPORT, pView->GetStyle() & LVS_TYPEMASK);
        // The full-row state is the LVS_OWNERDRAWFIXED bit, and switching it never changes the
        // report type.
        EXPECT_EQ(c.bOn, (pView->GetStyle() & LVS_OWNERDRAWFIXED) != 0);
        // Discards any draw requests sent before this case's redraw.
        DrawnRows();
        pView->RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        EXPECT_EQ(c.nExpectDrawn, DrawnRows());
    }
}

TEST_F(ListViewTest, RowsUseTheGivenColoursAndTheHighlightRunsToTheClientEdge)
{
    CListViewEx* pView = MakeListView(LVS_SHOWSELALWAYS);
    CListCtrl& list = pView->GetListCtrl();
    list.SetTextColor(kTextColour);
    list.SetTextBkColor(kTextBkColour);
    list.SetBkColor(kBkColour);
    CRect rcClient;
    pView->GetClientRect(rcClient);
    const COLORREF highlight = ::GetSysColor(COLOR_HIGHLIGHT);

    // Colour right of the columns in the selected row, and what else must hold.
    const struct
    {
        BOOL bClientWidthSel;
        COLORREF expectRightOfColumns;
        const char* picture;
    } kCases[] = {
        {TRUE, highlight, "listviewex"},
        {FALSE, kBkColour, "listviewex_columns_only"},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.picture);
        // m_bClientWidthSel is read while painting, so setting it and then capturing a fresh
        // picture is enough to see its effect.
        pView->m_bClientWidthSel = c.bClientWidthSel;
        Picture picture = ClientPicture(pView);
        picture.SavePng(c.picture);

        CRect rcSelected, rcOther;
        list.GetItemRect(kSelectedRow, rcSelected, LVIR_BOUNDS);
        list.GetItemRect(0, rcOther, LVIR_BOUNDS);
        int yMid = rcSelected.CenterPoint().y;
        int xColumnsEnd = kNameWidth + kValueWidth;
        // Leaves room beyond the columns for the sample at rcClient.right - 3; without it, that
        // sample could fall inside a column.
        ASSERT_LT(xColumnsEnd + 10, rcClient.right);
        // Inside the columns, past any text of the short "Value" cells.
        EXPECT_EQ(highlight, picture.At(xColumnsEnd - 2, yMid));
        // Row 0 is unselected, so its cells show the text background colour rather than the list's
        // own background.
        EXPECT_EQ(kTextBkColour, picture.At(xColumnsEnd - 2, rcOther.CenterPoint().y));
        EXPECT_EQ(c.expectRightOfColumns, picture.At(rcClient.right - 3, yMid));
        // Below the rows the list's own background.
        EXPECT_EQ(kBkColour, picture.At(5, rcClient.bottom - 3));
        // The texts in their colours.
        EXPECT_TRUE(RowHasColour(picture, rcOther, kTextColour));
        // The selected row draws its text in the system highlight-text colour, not in kTextColour.
        EXPECT_TRUE(RowHasColour(picture, rcSelected, ::GetSysColor(COLOR_HIGHLIGHTTEXT)));
    }
}

TEST_F(ListViewTest, SelectionShowsOnlyWithFocusUnlessAlwaysShown)
{
    const struct
    {
        DWORD dwStyle;
        bool bExpectHighlight;
    } kCases[] = {
        {LVS_SHOWSELALWAYS, true},
        {0, false},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.dwStyle);
        // The view is never given focus here, so only LVS_SHOWSELALWAYS keeps the selected row
        // highlighted.
        CListViewEx* pView = MakeListView(c.dwStyle);
        CRect rc;
        pView->GetListCtrl().GetItemRect(kSelectedRow, rc, LVIR_BOUNDS);
        Picture picture = ClientPicture(pView);
        // Samples 2 pixels inside the row's right bound.
        EXPECT_EQ(c.bExpectHighlight, picture.At(rc.right - 2, rc.CenterPoint().y) == ::GetSysColor(COLOR_HIGHLIGHT));
        // Destroys each case's view so the next one is the parent's only pane with
        // AFX_IDW_PANE_FIRST.
        pView->DestroyWindow();
    }
}

TEST_F(ListViewTest, FocusRepaintsTheSelectionExceptToAndFromTheListsOwnEditor)
{
    // Where the focus goes, and whether the full-row list repaints its
    // selected row at once, while the focus moves, beyond what the list
    // control itself paints then.
    struct Move
    {
        int nTarget;  // 0 the list, 1 its editor, 2 a window outside
        const char* name;
        int nExpectExtra;
    };
    // The order matters because each move starts where the previous one left the focus, and the
    // first move starts from outside, where the lambda puts the focus.
    const Move kMoves[] = {
        {0, "list from outside", 1},
        {1, "editor from the list", 0},
        {0, "list from its editor", 0},
        {2, "outside from the list", 1},
    };
    // The rows drawn during each move, for a list of the given class.
    auto drawnAtMoves = [&](CListView* pView, DWORD dwStyle) {
        Fill(pView, dwStyle);
        CEdit editor;  // stands in for the list's label editor
        // The editor is a child of the list window itself, so focus moving to or from it stays
        // inside the list.
        REQUIRE_TRUE(editor.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 40, 16), pView, 7));
        CEdit outside;
        // This window is a sibling of the view under the parent, so focus moving to it leaves the
        // list.
        REQUIRE_TRUE(outside.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 40, 16), &m_parent, 8));
        ::SetWindowPos(m_parent.m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        // The parent must be the foreground window, or SetFocus may not move the keyboard focus
        // and the GetFocus check below would fail.
        m_parent.SetForegroundWindow();
        outside.SetFocus();
        // Flushes pending paints before the first move so they are not counted as drawn during it.
        pView->UpdateWindow();
        CWnd* targets[] = {pView, &editor, &outside};
        std::vector<int> drawn;
        for (const Move& move : kMoves)
        {
            DrawnRows();
            targets[move.nTarget]->SetFocus();
            EXPECT_EQ(targets[move.nTarget]->m_hWnd, ::GetFocus()) << move.name;
            // Counts only the rows drawn while SetFocus runs, before UpdateWindow below paints
            // what the move invalidated.
            drawn.push_back(DrawnRows());
            // Paints what is still pending so it does not land in the next move's count.
            pView->UpdateWindow();
        }
        outside.DestroyWindow();
        pView->DestroyWindow();
        return drawn;
    };
    // A plain owner-drawn report is the baseline for what the list control paints by itself. For
    // example, a move into the list from outside must draw exactly one row more in the full-row
    // view than in this one.
    std::vector<int> plain = drawnAtMoves(new CListView, LVS_REPORT | LVS_OWNERDRAWFIXED);
    // Style 0 is enough because creation makes a CListViewEx an owner-drawn report anyway.
    std::vector<int> fullRow = drawnAtMoves(new CListViewEx, 0);
    for (size_t i = 0; i < sizeof kMoves / sizeof kMoves[0]; ++i)
        EXPECT_EQ(plain[i] + kMoves[i].nExpectExtra, fullRow[i]) << kMoves[i].name;
}

TEST(ShortenText, CutsFromTheEndAndEndsInDots)
{
    // Widths are measured in the same DC and font that ShortenText is given, so the expected cuts
    // match its own measurements.
    HDC hDC = ::CreateCompatibleDC(NULL);
    ::SelectObject(hDC, ::GetStockObject(DEFAULT_GUI_FONT));
    CDC* pDC = CDC::FromHandle(hDC);
    auto width = [&](const char* text) {
        SIZE size = {};
        ::GetTextExtentPoint32A(hDC, text, lstrlenA(text), &size);
        return (int)size.cx;
    };
    // kSpare is passed as the margin: the full text is kept only when nWidth is at least its
    // extent plus kSpare.
    const int kSpare = 12;
    const char* kText = "Schedule period";
    const struct
    {
        int nWidth;
        const char* expect;
    } kCases[] = {
        {width(kText) + kSpare, "Schedule period"},
        {width("Sched") + width("...") + kSpare, "Sched..."},
        {width("Sched") + width("...") + kSpare - 1, "Sche..."},
        {1, "S..."},
        {-20, "S..."},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.nWidth);
        CString shortened = CListViewEx::ShortenText(pDC, kText, c.nWidth, kSpare);
        EXPECT_STREQ(c.expect, (LPCSTR)shortened);
    }
    // Empty text comes back empty, not as "...", even at zero width.
    EXPECT_STREQ("", (LPCSTR)CListViewEx::ShortenText(pDC, "", 0, kSpare));
    ::DeleteDC(hDC);
}

TEST_F(ListViewTest, ListBoxViewScrollsBothWaysAcrossItsExtent)
{
    // Creating through the runtime class checks that CListBoxView supports dynamic creation.
    CObject* pObject = RUNTIME_CLASS(CListBoxView)->CreateObject();
    ASSERT_NE(nullptr, pObject);
    CListBoxView* pView = static_cast<CListBoxView*>(pObject);
    CRect rc;
    m_parent.GetClientRect(rc);
    ASSERT_TRUE(pView->Create(NULL, NULL, AFX_WS_DEFAULT_VIEW, rc, &m_parent, AFX_IDW_PANE_FIRST));

    CREATESTRUCT cs = {};
    // Calls PreCreateWindow again, on a zeroed CREATESTRUCT, only to read the styles and class it
    // asks for.
    ASSERT_TRUE(pView->PreCreateWindow(cs));
    const DWORD kExpectStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL | LBS_NOINTEGRALHEIGHT;
    EXPECT_EQ(kExpectStyle, cs.style & kExpectStyle);
    EXPECT_STREQ("LISTBOX", cs.lpszClass);

    char className[32] = "";
    ::GetClassNameA(pView->m_hWnd, className, sizeof className);
    // GetClassName returns the system class's registered spelling; class names are not
    // case-sensitive, so "LISTBOX" above names the same class.
    EXPECT_STREQ("ListBox", className);

    // The extent stays 0 until WM_INITIALUPDATE sets it to kHorizontalExtent.
    EXPECT_EQ(0, pView->GetListBox().GetHorizontalExtent());
    pView->SendMessage(WM_INITIALUPDATE);
    EXPECT_EQ(CListBoxView::kHorizontalExtent, pView->GetListBox().GetHorizontalExtent());

    // Without integral height the list fills its view to the last pixel;
    // more lines than it shows bring both scroll bars.
    for (int i = 0; i < 40; ++i)
        pView->GetListBox().AddString("A line of output that runs on well past the right edge of the pane");
    CRect rcWindow;
    pView->GetWindowRect(rcWindow);
    // The window keeps the full client height, because LBS_NOINTEGRALHEIGHT stops the list box
    // from shrinking to a whole number of lines.
    EXPECT_EQ(rc.Height(), rcWindow.Height());
    EXPECT_EQ((DWORD)(WS_VSCROLL | WS_HSCROLL), pView->GetStyle() & (WS_VSCROLL | WS_HSCROLL));
    Picture::OfWindow(m_parent.m_hWnd).SavePng("listboxview");
}
}  // namespace
