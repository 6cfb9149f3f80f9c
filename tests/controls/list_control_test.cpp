// The list control: deletion shifts, selection by mouse and keys, columns
// that keep their texts, callback texts, GetNextItem, hit testing, row
// metrics and scrolling, the colours of rows, label editing, item tips and
// pictures of the report and plain views.
#include "list_fixture.h"

#include "picture.h"
#include "require.h"

#include <cstdlib>
#include <memory>
#include <string>

namespace
{
const int kNameWidth = 120;
const int kValueWidth = 120;

class ListTest : public ControlTest
{
protected:
    void TearDown() override
    {
        if (m_pList != NULL && m_pList->m_hWnd != NULL)
            m_pList->DestroyWindow();
        m_pList.reset();
        ControlTest::TearDown();
    }
    // A report list over the parent's client area, with Name and Value
    // columns and nRows rows "row N".
    SECListCtrl& MakeList(DWORD dwStyle, DWORD dwExStyle, int nRows)
    {
        if (m_pList != NULL && m_pList->m_hWnd != NULL)
            m_pList->DestroyWindow();
        m_pList.reset(new SECListCtrl);
        REQUIRE_TRUE(m_pList->Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | dwStyle, dwExStyle,
                                     CRect(0, 0, kClientWidth, kClientHeight), &m_parent, kListID));
        m_pList->InsertColumn(0, "Name", LVCFMT_LEFT, kNameWidth);
        m_pList->InsertColumn(1, "Value", LVCFMT_LEFT, kValueWidth);
        for (int i = 0; i < nRows; i++)
            m_pList->InsertItemText(i, ("row " + std::to_string(i)).c_str());
        m_pList->RecalcLayout();
        return *m_pList;
    }
    std::vector<int> Selection() const
    {
        std::vector<int> rows;
        for (int r = m_pList->GetNextItem(-1, LVNI_SELECTED); r != -1; r = m_pList->GetNextItem(r, LVNI_SELECTED))
            rows.push_back(r);
        return rows;
    }
    CPoint LabelCentre(int nRow) const
    {
        CRect label;
        EXPECT_TRUE(m_pList->GetMainItemRect(nRow, &label, LVCR_LABEL));
        return CPoint(label.left + 2, label.CenterPoint().y);
    }
    void Click(UINT message, int nRow, UINT nKeys)
    {
        CPoint pt = LabelCentre(nRow);
        m_pList->SendMessage(message, nKeys, MAKELPARAM(pt.x, pt.y));
        m_pList->SendMessage(message == WM_LBUTTONDOWN ? WM_LBUTTONUP : WM_RBUTTONUP, nKeys & ~(MK_LBUTTON | MK_RBUTTON),
                             MAKELPARAM(pt.x, pt.y));
    }

    std::unique_ptr<SECListCtrl> m_pList;
};

std::string Text(SECListCtrl& list, int nRow, int nSubItem)
{
    TCHAR buffer[kListTextMax];
    list.GetItemTextBuffer(nRow, nSubItem, buffer, kListTextMax);
    return buffer;
}
}  // namespace

// Deleting a band of rows moves the focus, drop and selected rows after it
// up, and those inside it to the row before; a focus row at the band's
// start keeps its index unless that is past the end. An emptied selection
// selects the focus row. One LVN_DELETEITEM names the band's first row.
TEST_F(ListTest, DeleteItemsShiftsFocusDropAndSelection)
{
    struct Case
    {
        const char* name;
        std::vector<int> selected;
        int nFocus, nDrop, nFirst, nCount;
        std::vector<int> expectSelected;
        int nExpectFocus, nExpectDrop;
    };
    const Case cases[] = {
        {"rows after the band move up", {6}, 6, 7, 2, 3, {3}, 3, 4},
        {"rows inside go to the row before", {3}, 3, 4, 2, 3, {1}, 1, 1},
        {"the focus at the band's start keeps its index", {2, 5}, 2, -1, 2, 1, {4}, 2, -1},
        {"the focused last row passes the focus up", {7}, 7, -1, 7, 1, {6}, 6, -1},
        {"rows before the band stay", {0, 1}, 0, 1, 4, 2, {0, 1}, 0, 1},
        {"all rows go", {0}, 0, -1, 0, 8, {}, -1, -1},
    };
    const int kRows = 8;
    SECListCtrl& list = MakeList(0, 0, 0);
    int nDeletedItem = -2;
    m_parent.m_onNotify = [&](NMHDR* p) {
        if (p->code == LVN_DELETEITEM)
            nDeletedItem = ((NMLISTVIEW*)p)->iItem;
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        list.DeleteAllItems();
        for (int i = 0; i < kRows; i++)
            list.InsertItemText(i, "row");
        list.DeselectAllExcept(-1);
        list.SetFocusItem(c.nFocus);
        for (int r : c.selected)
            list.SetSel(r, TRUE);
        list.SetDropHilite(c.nDrop);
        Clear();
        EXPECT_TRUE(list.DeleteItems(c.nFirst, c.nCount));
        EXPECT_EQ(std::vector<std::string>{"LVN_DELETEITEM"}, Notifications());
        EXPECT_EQ(c.nFirst, nDeletedItem);
        EXPECT_EQ(c.expectSelected, Selection());
        EXPECT_EQ(c.nExpectFocus, list.GetFocusItem());
        EXPECT_EQ(c.nExpectDrop, list.GetDropHilite());
        EXPECT_EQ(kRows - c.nCount, list.GetItemCount());
    }
}

// The first row inserted into an empty list is focused and selected, with
// no notification.
TEST_F(ListTest, TheFirstRowIsFocusedAndSelectedSilently)
{
    SECListCtrl& list = MakeList(0, 0, 0);
    Clear();
    list.InsertItemText(0, "first");
    EXPECT_EQ(0, list.GetFocusItem());
    EXPECT_EQ(std::vector<int>{0}, Selection());
    EXPECT_TRUE(Notifications().empty());
}

// Clicks and keys with Shift and Ctrl: a Shift range runs from the anchor,
// Ctrl toggles a row by mouse and moves only the focus by keyboard, a right
// click on a selected row keeps the selection, Space toggles the focus row.
TEST_F(ListTest, ClicksAndKeysSelectWithShiftCtrlAndRightClick)
{
    enum Kind { kClick, kRightClick, kKey };
    struct Step
    {
        const char* name;
        Kind kind;
        int nRowOrKey;
        bool bShift, bCtrl;
        std::vector<int> selected;
        int nFocus, nAnchor;
    };
    const Step steps[] = {
        {"click", kClick, 3, false, false, {3}, 3, 3},
        {"shift-click", kClick, 7, true, false, {3, 4, 5, 6, 7}, 7, 3},
        {"ctrl-click toggles", kClick, 5, false, true, {3, 4, 6, 7}, 5, 5},
        {"right click on a selected row", kRightClick, 6, false, false, {3, 4, 6, 7}, 6, 5},
        {"plain click", kClick, 1, false, false, {1}, 1, 1},
        {"shift-down", kKey, VK_DOWN, true, false, {1, 2}, 2, 1},
        {"ctrl-down moves the focus only", kKey, VK_DOWN, false, true, {1, 2}, 3, 3},
        {"space selects the focus row", kKey, VK_SPACE, false, false, {1, 2, 3}, 3, 3},
        {"space again deselects it", kKey, VK_SPACE, false, false, {1, 2}, 3, 3},
        {"home", kKey, VK_HOME, false, false, {0}, 0, 0},
        {"end", kKey, VK_END, false, false, {9}, 9, 9},
        {"up", kKey, VK_UP, false, false, {8}, 8, 8},
    };
    SECListCtrl& list = MakeList(LVS_NOLABELWRAP, 0, 10);
    list.SetFocus();
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.name);
        Clear();
        if (s.kind == kKey)
        {
            SetModifierKeys(s.bShift, s.bCtrl);
            list.SendMessage(WM_KEYDOWN, s.nRowOrKey, 1);
            SetModifierKeys(false, false);
            EXPECT_EQ(std::vector<std::string>{"LVN_KEYDOWN"}, Notifications());
        }
        else
        {
            UINT nKeys = (s.bShift ? MK_SHIFT : 0) | (s.bCtrl ? MK_CONTROL : 0);
            bool bLeft = s.kind == kClick;
            Click(bLeft ? WM_LBUTTONDOWN : WM_RBUTTONDOWN, s.nRowOrKey, nKeys | (bLeft ? MK_LBUTTON : MK_RBUTTON));
            EXPECT_EQ(std::vector<std::string>{bLeft ? "NM_CLICK" : "NM_RCLICK"}, Notifications());
        }
        EXPECT_EQ(s.selected, Selection());
        EXPECT_EQ(s.nFocus, list.GetFocusItem());
        EXPECT_EQ(s.nAnchor, list.GetAnchor());
    }
    // With single selection a Ctrl-click selects only the clicked row.
    list.SetMultiSelect(FALSE);
    EXPECT_EQ(std::vector<int>{8}, Selection()) << "the old selection stays when one row is selected";
    Click(WM_LBUTTONDOWN, 2, MK_LBUTTON | MK_CONTROL);
    EXPECT_EQ(std::vector<int>{2}, Selection());
}

// Columns put in front of, between or after others, and deleted again, in
// random order: every column keeps showing its own texts, and the main
// column (the item texts) cannot be deleted while rows exist.
TEST_F(ListTest, ColumnInsertAndDeleteKeepEveryColumnsTexts)
{
    const int kRows = 4;
    const int kSteps = 60;
    SECListCtrl& list = MakeList(0, 0, kRows);
    // What each column shows: "main" for the item texts, else its own name.
    std::vector<std::string> model = {"main", "Value"};
    auto fill = [&](int nCol, const std::string& name) {
        int nSubItem = list.GetColumnSubItem(nCol);
        for (int r = 0; r < kRows; r++)
            list.SetItemFields(r, nSubItem, LVIF_TEXT | LVIF_DI_SETITEM, (name + std::to_string(r)).c_str(), 0, 0, 0, 0);
    };
    for (int r = 0; r < kRows; r++)
        list.SetItemText(r, 0, ("main" + std::to_string(r)).c_str());
    fill(1, "Value");
    srand(28);
    int nNext = 0;
    for (int step = 0; step < kSteps; step++)
    {
        int nCount = list.GetColumnCount();
        if (rand() % 2 == 0 || nCount < 2)
        {
            int nAt = 1 + rand() % nCount;  // a new main column only at 0, which the table leaves out
            std::string name = "c" + std::to_string(nNext++) + "-";
            ASSERT_EQ(nAt, list.InsertColumn(nAt, name.c_str(), LVCFMT_LEFT, 40));
            model.insert(model.begin() + nAt, name);
            fill(nAt, name);
        }
        else
        {
            int nAt = rand() % nCount;
            BOOL bDeleted = list.DeleteColumn(nAt);
            EXPECT_EQ(model[nAt] != "main", bDeleted != FALSE) << "column " << nAt;
            if (bDeleted)
                model.erase(model.begin() + nAt);
        }
        ASSERT_EQ((int)model.size(), list.GetColumnCount());
        EXPECT_EQ((int)model.size() - 1, list.GetSubItemCount()) << "one slot per sub-item column";
        for (int c = 0; c < list.GetColumnCount(); c++)
        {
            for (int r = 0; r < kRows; r++)
                ASSERT_EQ(model[c] + std::to_string(r), (LPCTSTR)list.GetCellText(r, c)) << "step " << step << " column " << c;
        }
    }
    list.DeleteAllItems();
    EXPECT_TRUE(list.DeleteColumn(0)) << "without rows the main column goes";
}

// A callback text is asked of the parent; an answer marked LVIF_DI_SETITEM
// is stored when the row is painted, so the parent is not asked again. A
// real text set on a callback item without LVIF_DI_SETITEM is not stored.
TEST_F(ListTest, CallbackTextsAreAskedAndStoredWithDiSetItem)
{
    SECListCtrl& list = MakeList(0, 0, 0);
    list.InsertItemText(0, LPSTR_TEXTCALLBACK);
    list.InsertItemText(1, LPSTR_TEXTCALLBACK);
    int nAsked[2] = {0, 0};
    m_parent.m_onNotify = [&](NMHDR* p) {
        NMLVDISPINFO* pInfo = (NMLVDISPINFO*)p;
        if (p->code != LVN_GETDISPINFO || pInfo->item.iSubItem != 0 || !(pInfo->item.mask & LVIF_TEXT))
            return;
        nAsked[pInfo->item.iItem]++;
        lstrcpyn(pInfo->item.pszText, pInfo->item.iItem == 0 ? "asked" : "again", pInfo->item.cchTextMax);
        if (pInfo->item.iItem == 0)
            pInfo->item.mask |= LVIF_DI_SETITEM;
    };
    list.RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW);
    ASSERT_GT(nAsked[0], 0);
    nAsked[0] = nAsked[1] = 0;
    EXPECT_EQ("asked", Text(list, 0, 0));
    EXPECT_EQ("again", Text(list, 1, 0));
    EXPECT_EQ("again", Text(list, 1, 0));
    EXPECT_EQ(0, nAsked[0]) << "row 0 keeps the stored answer";
    EXPECT_EQ(2, nAsked[1]) << "row 1 is asked each time";

    list.SetItemText(1, 0, "real");
    LVITEM lvi = {};
    lvi.mask = LVIF_TEXT;
    lvi.iItem = 1;
    ASSERT_TRUE(list.GetItem(&lvi, FALSE, FALSE));
    EXPECT_EQ(LPSTR_TEXTCALLBACK, lvi.pszText) << "still a callback";
}

TEST_F(ListTest, GetNextItemFindsRowsByStateAndDirection)
{
    struct Case
    {
        int nStart;
        UINT nFlags;
        int nExpect;
    };
    const Case cases[] = {
        {-1, LVNI_SELECTED, 1},  {1, LVNI_SELECTED, 4},       {4, LVNI_SELECTED, -1},
        {0, LVNI_ALL, 1},         {5, LVNI_ALL, -1},           {-1, LVNI_ALL, 0},
        {3, LVNI_ABOVE | LVNI_SELECTED, 1}, {0, LVNI_ABOVE, -1}, {-1, LVNI_ABOVE, -1},
        {-1, LVNI_FOCUSED, 4},    {-1, LVNI_DROPHILITED, 2},   {-1, LVNI_CUT, 5},
        {0, LVNI_BELOW | LVNI_SELECTED, 1}, {0, 0x100, -1},   {0, LVNI_TORIGHT, 1},
        {5, LVNI_TOLEFT, 4},
    };
    SECListCtrl& list = MakeList(0, 0, 6);
    list.DeselectAllExcept(-1);
    list.SetSel(1, TRUE);
    list.SetSel(4, TRUE);
    list.SetFocusItem(4);
    list.SetDropHilite(2);
    list.SetItemState(5, LVIS_CUT, LVIS_CUT);
    for (const Case& c : cases)
        EXPECT_EQ(c.nExpect, list.GetNextItem(c.nStart, c.nFlags)) << "from " << c.nStart << " flags 0x" << std::hex << c.nFlags;
}

// With every row 20 pixels high: the page and index metrics, and what
// points hit in the header, on rows and outside, before and after the list
// scrolls down and right.
TEST_F(ListTest, RowMetricsAndHitTestsAtFixedRowHeights)
{
    const int kRows = 30;
    const int kRowHeight = 20;
    const int kOffset = 3;
    SECListCtrl& list = MakeList(LVS_NOLABELWRAP, 0, kRows);
    list.SetColumnWidth(0, 300);
    list.SetColumnWidth(1, 300);
    for (int r = 0; r < kRows; r++)
    {
        list.MeasureItem(r);
        list.SetItemHeight(r, kRowHeight);
    }
    list.RecalcLayout();
    CRect area;
    list.GetItemAreaRect(&area);
    EXPECT_EQ(kListHeaderHeight, area.top);
    int nPage = area.Height() / kRowHeight;
    EXPECT_EQ(nPage, list.GetPageRowCount());
    EXPECT_EQ(nPage - 1, list.GetLastFullyVisibleIndex());
    EXPECT_EQ((area.Height() + kRowHeight - 1) / kRowHeight, list.GetFirstIndexBelowClient());
    EXPECT_EQ(kRows - nPage, list.GetMaxTopIndex());
    EXPECT_EQ(3 * kRowHeight, list.GetRowsHeight(2, 5, FALSE));
    EXPECT_EQ(4, list.CountRowsInHeight(4 * kRowHeight, 0, TRUE));
    EXPECT_EQ(3, list.GetRowAtOffset(CPoint(0, 3 * kRowHeight)));

    list.SetTopIndex(5);
    list.ScrollHorz(-kOffset);
    EXPECT_EQ(5, list.GetTopIndex());
    EXPECT_EQ(kOffset, list.GetHorzOffset());
    EXPECT_EQ(5, list.GetPageUpRowCount());

    CRect label;
    ASSERT_TRUE(list.GetMainItemRect(7, &label, LVCR_LABEL));
    EXPECT_EQ(area.top + 2 * kRowHeight, label.top) << "row 7 is two rows under the top row 5";
    struct Case
    {
        const char* name;
        CPoint point;
        int nRow;
        UINT nFlags;
        int nCol;
    };
    int yRow7 = area.top + 2 * kRowHeight + kRowHeight / 2;
    const Case cases[] = {
        {"header of the first column", CPoint(260, 5), 0, LVHT_HEADER, 0},
        {"header of the second column", CPoint(320, 5), 1, LVHT_HEADER, 0},
        {"divider after the first column", CPoint(300 - kOffset + 3, 5), 0, LVHT_HEADERDIVIDER, 1},
        {"label", CPoint(label.left + 1, yRow7), 7, LVHT_ONROW | LVHT_ONITEMLABEL, 0},
        {"right of the label", CPoint(label.right + 5, yRow7), 7, LVHT_ONROW | LVHT_RIGHTOFLABEL, 0},
        {"second column", CPoint(300 - kOffset + 20, yRow7), 7, LVHT_ONROW, 1},
        {"above", CPoint(10, -1), -1, LVHT_ABOVE, -1},
        {"to the right", CPoint(kClientWidth + 1, 50), -1, LVHT_TORIGHT, -1},
    };
    for (const Case& c : cases)
    {
        UINT nFlags;
        int nCol;
        EXPECT_EQ(c.nRow, list.HitTest(c.point.x, c.point.y, nFlags, nCol)) << c.name;
        EXPECT_EQ(c.nFlags, nFlags) << c.name;
        if (c.nFlags & LVHT_ONROW)
        {
            EXPECT_EQ(c.nCol, nCol) << c.name;
        }
    }
}

// Scroll codes and the wheel move the top row within 0 .. the last full
// page; the horizontal codes move the offset; a list whose rows all fit
// hides its vertical bar and returns to row 0.
TEST_F(ListTest, ScrollCodesAndTheWheelMoveTheList)
{
    const int kRows = 80;
    SECListCtrl& list = MakeList(LVS_NOLABELWRAP, 0, kRows);
    list.RecalcLayout();
    int nPage = list.GetPageRowCount();
    int nLastTop = kRows - nPage;
    ASSERT_GT(nLastTop, 2 * nPage);
    struct Step
    {
        const char* name;
        UINT message;
        int nCode;  // scroll code, or wheel delta
        int nPos;
        int nExpectTop;
    };
    const Step steps[] = {
        {"line down", WM_VSCROLL, SB_LINEDOWN, 0, 1},
        {"page down", WM_VSCROLL, SB_PAGEDOWN, 0, std::min(nLastTop, 1 + nPage)},
        {"bottom", WM_VSCROLL, SB_BOTTOM, 0, nLastTop},
        {"line down at the end", WM_VSCROLL, SB_LINEDOWN, 0, nLastTop},
        {"a wheel notch down at the end", WM_MOUSEWHEEL, -WHEEL_DELTA, 0, nLastTop},
        {"page up", WM_VSCROLL, SB_PAGEUP, 0, nLastTop - nPage},
        {"line up", WM_VSCROLL, SB_LINEUP, 0, nLastTop - nPage - 1},
        {"top", WM_VSCROLL, SB_TOP, 0, 0},
        {"line up at the top", WM_VSCROLL, SB_LINEUP, 0, 0},
        {"thumb", WM_VSCROLL, SB_THUMBTRACK, 2, 2},
        {"a wheel notch down", WM_MOUSEWHEEL, -WHEEL_DELTA, 0, 3},
        {"half a notch", WM_MOUSEWHEEL, -WHEEL_DELTA / 2, 0, 3},
        {"the other half", WM_MOUSEWHEEL, -WHEEL_DELTA / 2, 0, 4},
        {"two notches up", WM_MOUSEWHEEL, 2 * WHEEL_DELTA, 0, 2},
    };
    for (const Step& s : steps)
    {
        if (s.message == WM_MOUSEWHEEL)
            list.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, (short)s.nCode), 0);
        else
            list.SendMessage(s.message, MAKEWPARAM(s.nCode, s.nPos), 0);
        EXPECT_EQ(s.nExpectTop, list.GetTopIndex()) << s.name;
    }

    list.SetColumnWidth(1, 700);
    list.RecalcLayout();
    CRect area;
    list.GetItemAreaRect(&area);
    int nFarRight = kNameWidth + 700 - area.Width();
    list.SendMessage(WM_HSCROLL, SB_LINERIGHT);
    EXPECT_EQ(15, list.GetHorzOffset());
    list.SendMessage(WM_HSCROLL, SB_RIGHT);
    EXPECT_EQ(nFarRight, list.GetHorzOffset());
    list.SendMessage(WM_HSCROLL, SB_LEFT);
    EXPECT_EQ(0, list.GetHorzOffset());

    list.SendMessage(WM_VSCROLL, SB_BOTTOM);
    list.DeleteItems(5, kRows - 5);
    EXPECT_EQ(0, list.GetTopIndex());
    EXPECT_FALSE(list.GetScrollBarCtrl(SB_VERT)->IsWindowVisible());
}

// Dragging a header divider resizes the column, never below 10 pixels;
// Esc or a right click during the drag keeps the width; the last column's
// divider starts no drag.
TEST_F(ListTest, HeaderDividerDragsResizeColumns)
{
    SECListCtrl& list = MakeList(LVS_NOLABELWRAP, 0, 3);
    struct Case
    {
        const char* name;
        int nCol;
        std::vector<MSG> posted;  // the drag's messages, after the press
        int nExpectWidth;
    };
    const int y = kListHeaderHeight / 2;
    auto move = [&](int x) { return MSG{list.m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y)}; };
    auto up = [&](int x) { return MSG{list.m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(x, y)}; };
    const Case cases[] = {
        {"wider", 0, {move(150), up(160)}, kNameWidth + 40},
        {"not below 10", 0, {move(3), up(3)}, 10},
        {"Esc keeps the width", 0, {move(200), MSG{list.m_hWnd, WM_KEYDOWN, VK_ESCAPE, 1}}, kNameWidth},
        {"a right click keeps the width", 0, {move(200), MSG{list.m_hWnd, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(200, y)}},
         kNameWidth},
        {"the last column", 1, {up(kNameWidth + kValueWidth + 30)}, kValueWidth},
    };
    for (const Case& c : cases)
    {
        list.SetColumnWidth(0, kNameWidth);
        list.SetColumnWidth(1, kValueWidth);
        for (const MSG& m : c.posted)
            list.PostMessage(m.message, m.wParam, m.lParam);
        int x = list.GetColumnRight(c.nCol);
        list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        MSG msg;
        while (::PeekMessage(&msg, list.m_hWnd, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE))
            ;  // what a refused drag left in the queue
        EXPECT_EQ(c.nExpectWidth, list.GetColumnWidth(c.nCol)) << c.name;
        EXPECT_EQ((HWND)NULL, ::GetCapture()) << c.name;
    }
}

// InsertItemBefore puts the new row in the reference row's place, before
// it; InsertItemAfter after it.
TEST_F(ListTest, InsertBeforeAndAfterAReferenceRow)
{
    SECListCtrl& list = MakeList(0, 0, 3);
    SECListItem* pMiddle = list.GetItemRecord(1);
    LVITEM lvi = {};
    lvi.mask = LVIF_TEXT;
    lvi.pszText = (LPTSTR) "before";
    EXPECT_EQ(1, list.InsertItemBefore(pMiddle, &lvi));
    lvi.pszText = (LPTSTR) "after";
    EXPECT_EQ(3, list.InsertItemAfter(pMiddle, &lvi));
    std::vector<std::string> texts;
    for (int r = 0; r < list.GetItemCount(); r++)
        texts.push_back(Text(list, r, 0));
    EXPECT_EQ((std::vector<std::string>{"row 0", "before", "row 1", "after", "row 2"}), texts);
}

// Pixel probes of rows drawn into a memory context: a selected row in the
// highlight colour while the list has the focus, unselected without it,
// in the menu colours with LVS_SHOWSELALWAYS, and the drop row inverted.
TEST_F(ListTest, RowsAreColouredBySelectionFocusAndDropHighlight)
{
    struct Case
    {
        const char* name;
        DWORD dwStyle;
        bool bFocus;
        int nSelected, nDrop;
        COLORREF expect;
    };
    const Case cases[] = {
        {"selected with the focus", 0, true, 1, -1, ::GetSysColor(COLOR_HIGHLIGHT)},
        {"selected without the focus", 0, false, 1, -1, ::GetSysColor(COLOR_WINDOW)},
        {"selected, shown always, without the focus", LVS_SHOWSELALWAYS, false, 1, -1, ::GetSysColor(COLOR_MENU)},
        {"drop-highlighted", 0, true, 0, 1, ::GetSysColor(COLOR_WINDOWTEXT)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SECListCtrl& list = MakeList(LVS_NOLABELWRAP | c.dwStyle, 0, 4);
        list.DeselectAllExcept(-1);
        list.SetFocusAndSelect(c.nSelected, TRUE);
        list.SetDropHilite(c.nDrop);
        if (c.bFocus)
            list.SetFocus();
        else
            m_parent.SetFocus();
        CRect client;
        list.GetClientRect(&client);
        CClientDC screen(&list);
        CDC mem;
        mem.CreateCompatibleDC(&screen);
        CBitmap bitmap;
        bitmap.CreateCompatibleBitmap(&screen, client.Width(), client.Height());
        CBitmap* pOld = mem.SelectObject(&bitmap);
        list.OnDraw(&mem);
        CRect label;
        ASSERT_TRUE(list.GetMainItemRect(1, &label, LVCR_LABEL));
        EXPECT_EQ(c.expect, mem.GetPixel(label.right + 1, label.top + 1));
        mem.SelectObject(pOld);
    }
}

// The edit's life: F2 opens it over the label with the text selected, the
// cell follows the typing, Esc and a parent answering 0 put the old text
// back, an answer of 1 keeps the new one; a 3,000-character paste is cut to
// what the 2048-byte notification buffer holds; a parent answering 1 to
// LVN_BEGINLABELEDIT gets no edit.
TEST_F(ListTest, TheInPlaceEditCommitsCancelsAndLimitsItsText)
{
    SECListCtrl& list = MakeList(LVS_EDITLABELS | LVS_NOLABELWRAP, 0, 3);
    size_t nNotifiedLength = 0;
    m_parent.m_onNotify = [&](NMHDR* p) {
        NMLVDISPINFO* pInfo = (NMLVDISPINFO*)p;
        if (p->code == LVN_ENDLABELEDIT && pInfo->item.pszText != NULL)
            nNotifiedLength = strlen(pInfo->item.pszText);
    };
    struct Case
    {
        const char* name;
        std::string typed;
        UINT nKey;  // ends the edit
        LRESULT nEndAnswer;
        std::string expect;
    };
    const std::string kLong(3000, 'x');
    const Case cases[] = {
        {"Esc cancels", "typed", VK_ESCAPE, 1, "row 1"},
        {"the parent refuses", "typed", VK_RETURN, 0, "row 1"},
        {"the parent takes it", "typed", VK_RETURN, 1, "typed"},
        {"a long paste is cut", kLong, VK_RETURN, 1, std::string(kListEditLimit, 'x')},
    };
    list.SetFocus();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        list.SetItemText(1, 0, "row 1");
        list.SetFocusAndSelect(1, TRUE);
        m_parent.m_answers[LVN_ENDLABELEDIT] = c.nEndAnswer;
        Clear();
        list.SendMessage(WM_KEYDOWN, VK_F2, 1);
        SECListEdit* pEdit = list.GetEditControl();
        ASSERT_NE((HWND)NULL, pEdit->m_hWnd);
        int nStart, nEnd;
        pEdit->GetSel(nStart, nEnd);
        EXPECT_EQ(5, nEnd - nStart) << "the old text is selected";
        pEdit->ReplaceSel(c.typed.c_str());
        EXPECT_EQ(c.typed.substr(0, kListEditLimit), Text(list, 1, 0)) << "the cell follows the typing";
        pEdit->SendMessage(WM_KEYDOWN, c.nKey, 1);
        EXPECT_EQ((HWND)NULL, pEdit->m_hWnd);
        EXPECT_EQ(c.expect, Text(list, 1, 0));
        EXPECT_EQ((std::vector<std::string>{"LVN_KEYDOWN", "LVN_BEGINLABELEDITA", "NM_SETFOCUS", "LVN_ENDLABELEDITA"}),
                  Notifications());
        if (c.nKey == VK_RETURN)
        {
            EXPECT_EQ(std::min(c.typed.size(), (size_t)kListEditLimit), nNotifiedLength);
        }
    }
    m_parent.m_answers[LVN_BEGINLABELEDIT] = 1;
    EXPECT_EQ(NULL, list.EditLabel(1, 0));
    EXPECT_EQ((HWND)NULL, list.GetEditControl()->m_hWnd);
    EXPECT_EQ(-1, list.GetEditRow());
}

// Rows inserted or deleted while row 3's label is edited: the edit moves
// with its row and Enter stores the text there; deleting the edited row (or
// every row) ends the edit unsaved, LVN_ENDLABELEDIT naming it before it goes.
TEST_F(ListTest, AnOpenEditFollowsItsRowWhenRowsComeAndGo)
{
    struct Case
    {
        const char* name;
        std::function<void(SECListCtrl&)> change;
        int nRowAfter;  // -1: the edit has ended
    };
    const Case cases[] = {
        {"a row inserted above", [](SECListCtrl& l) { l.InsertItemText(0, "new"); }, 4},
        {"a row inserted below", [](SECListCtrl& l) { l.InsertItemText(5, "new"); }, 3},
        {"two rows deleted above", [](SECListCtrl& l) { l.DeleteItems(1, 2); }, 1},
        {"the edited row deleted with the row above", [](SECListCtrl& l) { l.DeleteItems(2, 2); }, -1},
        {"every row deleted", [](SECListCtrl& l) { l.DeleteAllItems(); }, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SECListCtrl& list = MakeList(LVS_EDITLABELS | LVS_NOLABELWRAP, 0, 6);
        list.SetFocus();
        m_parent.m_answers[LVN_ENDLABELEDIT] = 1;
        std::vector<std::pair<int, bool>> ends;  // row, cancelled
        m_parent.m_onNotify = [&](NMHDR* p) {
            if (p->code == LVN_ENDLABELEDIT)
            {
                NMLVDISPINFO* pInfo = (NMLVDISPINFO*)p;
                ends.push_back({pInfo->item.iItem, pInfo->item.pszText == NULL});
                EXPECT_EQ("typed", Text(list, pInfo->item.iItem, 0)) << "the named row is still there";
            }
        };
        list.SetFocusAndSelect(3, TRUE);
        list.SendMessage(WM_KEYDOWN, VK_F2, 1);
        SECListEdit* pEdit = list.GetEditControl();
        ASSERT_NE((HWND)NULL, pEdit->m_hWnd);
        pEdit->ReplaceSel("typed");

        c.change(list);
        EXPECT_EQ(c.nRowAfter, list.GetEditRow());
        if (c.nRowAfter == -1)
        {
            EXPECT_EQ((HWND)NULL, pEdit->m_hWnd);
            EXPECT_EQ((std::vector<std::pair<int, bool>>{{3, true}}), ends);
        }
        else
        {
            CRect label, edit;
            ASSERT_TRUE(list.GetMainItemRect(c.nRowAfter, &label, LVCR_LABEL));
            pEdit->GetWindowRect(&edit);
            list.ScreenToClient(&edit);
            EXPECT_EQ(label.top - 1, edit.top) << "the edit lies over its row";
            pEdit->SendMessage(WM_KEYDOWN, VK_RETURN, 1);
            EXPECT_EQ((std::vector<std::pair<int, bool>>{{c.nRowAfter, false}}), ends);
            EXPECT_EQ("typed", Text(list, c.nRowAfter, 0));
        }
        m_parent.m_onNotify = nullptr;
    }
}

// A second click on a selected row's label opens the edit after the delay;
// a double click never does.
TEST_F(ListTest, ASecondClickOnASelectedLabelStartsTheEdit)
{
    SECListCtrl& list = MakeList(LVS_EDITLABELS | LVS_NOLABELWRAP, 0, 3);
    list.SetFocus();
    Click(WM_LBUTTONDOWN, 2, MK_LBUTTON);
    Click(WM_LBUTTONDOWN, 2, MK_LBUTTON);
    EXPECT_TRUE(SettleUntil([&] { return list.GetEditControl()->m_hWnd != NULL; }));
    EXPECT_EQ(2, list.GetEditRow());
    list.EndLabelEdit(FALSE);

    Click(WM_LBUTTONDOWN, 2, MK_LBUTTON);
    CPoint pt = LabelCentre(2);
    list.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
    list.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
    DWORD start = ::GetTickCount();
    SettleUntil([&] { return ::GetTickCount() - start > 2 * kListEditDelay; });
    EXPECT_EQ((HWND)NULL, list.GetEditControl()->m_hWnd);
}

// Over a label cut off by its column the tip shows the whole text; over a
// label that fits there is none.
TEST_F(ListTest, ACutOffLabelShowsWholeInATip)
{
    SECListCtrl& list = MakeList(LVS_NOLABELWRAP, LVXS_ITEMTIPS, 2);
    const char kLongText[] = "a label far too long for its narrow column";
    list.SetItemText(0, 0, kLongText);
    list.SetColumnWidth(0, 60);
    list.ResetItemHeights();
    m_parent.SetForegroundWindow();
    ASSERT_TRUE(SettleUntil([&] { return ::GetActiveWindow() == m_parent.m_hWnd; }));

    CPoint pt = LabelCentre(0);
    list.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(pt.x, pt.y));
    SECListTip* pTip = list.GetTip();
    ASSERT_NE((HWND)NULL, pTip->m_hWnd);
    EXPECT_TRUE(pTip->IsWindowVisible());
    EXPECT_EQ(kLongText, std::string(pTip->GetTipText()));

    pt = LabelCentre(1);
    list.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(pt.x, pt.y));
    EXPECT_FALSE(pTip->IsWindowVisible()) << "row 1 fits";
}

// The report view with grid lines: a selection of two rows with the focus
// on the second, a drop-highlighted row, and an edit open on another.
TEST_F(ListTest, ReportViewIsPictured)
{
    SECListCtrl& list = MakeList(LVS_EDITLABELS | LVS_NOLABELWRAP | LVS_SHOWSELALWAYS, LVXS_GRIDLINES, 0);
    list.InsertColumn(2, "Status", LVCFMT_RIGHT, 100);
    const char* names[] = {"Nightly backup", "Copy logs", "Rebuild index", "Mail report",
                           "Purge temp", "Archive", "Check disks", "Restart agent"};
    for (int i = 0; i < 8; i++)
    {
        list.InsertItemText(i, names[i]);
        list.SetItemFields(i, 1, LVIF_TEXT | LVIF_DI_SETITEM, ("step " + std::to_string(i + 1)).c_str(), 0, 0, 0, 0);
        list.SetItemFields(i, 2, LVIF_TEXT | LVIF_DI_SETITEM, i % 3 == 0 ? "Idle" : "Queued", 0, 0, 0, 0);
    }
    list.RecalcLayout();
    list.SetFocus();
    list.DeselectAllExcept(-1);
    list.SetSel(1, TRUE);
    list.SetFocusAndSelect(2, TRUE);
    list.SetDropHilite(4);
    ASSERT_NE(nullptr, list.EditLabel(6, 0));
    list.GetEditControl()->ReplaceSel("Check all disks");
    SettleWindows();
    EXPECT_NE("", Picture::OfWindow(m_parent.m_hWnd).SavePng("controls_list"));
    list.EndLabelEdit(FALSE);
}

// The plain view flows the rows' cells, each as wide as the first column,
// from left to right and wraps before the right edge: 400 pixels hold four
// cells of 96. The selected row 5 is the second cell of the second line.
TEST_F(ListTest, PlainViewFlowsCellsAndWraps)
{
    const int kCell = 96;
    const int kPerLine = kClientWidth / kCell;
    m_pList.reset(new SECListCtrl);
    ASSERT_TRUE(m_pList->Create(WS_CHILD | WS_VISIBLE | LVS_NOLABELWRAP | LVS_SHOWSELALWAYS, 0,
                                CRect(0, 0, kClientWidth, kClientHeight), &m_parent, kListID));
    SECListCtrl& list = *m_pList;
    const char* names[] = {"Backup", "Copy logs", "Reindex", "Mail", "Purge", "Archive",
                           "Disks", "Restart", "Compact", "Rotate", "Upload"};
    for (int i = 0; i < 11; i++)
        list.InsertItemText(i, names[i]);
    list.SetColumnWidth(0, kCell);
    list.ResetItemHeights();
    m_parent.SetForegroundWindow();
    ASSERT_TRUE(SettleUntil([&] { return ::GetActiveWindow() == m_parent.m_hWnd; }));
    list.SetFocus();
    list.DeselectAllExcept(-1);
    list.SetFocusAndSelect(5, TRUE);
    SettleWindows();

    Picture picture = Picture::OfWindow(list.m_hWnd);
    ASSERT_FALSE(picture.Empty());
    EXPECT_NE("", picture.SavePng("controls_list_plain"));
    const int cyLine = list.GetRowsHeight(0, 0, TRUE);
    ASSERT_GT(cyLine, 0);
    struct Case
    {
        int nRow;
        COLORREF fill;  // right of the label, inside its cell
    };
    const Case cases[] = {
        {5, ::GetSysColor(COLOR_HIGHLIGHT)},
        {0, list.GetBkColor()},
        {1, list.GetBkColor()},
        {4, list.GetBkColor()},
        {6, list.GetBkColor()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.nRow);
        int x = (c.nRow % kPerLine) * kCell + kCell - 6;
        int y = (c.nRow / kPerLine) * cyLine + cyLine / 2;
        EXPECT_EQ(c.fill, picture.At(x, y));
    }
    EXPECT_EQ(list.GetBkColor(), picture.At(kPerLine * kCell + 4, cyLine + cyLine / 2)) << "nothing past the last cell of a line";
}
