/*
 * Exercises items, item lists and the icon and tree views that show them. MakeItem builds each
 * item from a non-selectable rectangle icon and a one-line text label, so picks and selections
 * land on the item itself. The item tests cover icon fitting, label placement, cell bookkeeping,
 * list membership with the view hints it sends, ownership on deletion and an archive round trip.
 * The icon-view tests cover how items fill rows of 200-unit cells, stay in cell order, move by
 * dragging and appear when a view shows a list. IconViewHost gives each of those tests a fresh
 * view whose client area is 450 x 700 units.
 */
#include "diagram_fixture.h"

namespace
{
// An item of a rectangle icon (not selectable, so a pick gives the item)
// and a one-line label.
CGoItem* MakeItem(LPCTSTR lpszLabel, CSize icon = CSize(100, 100), bool bList = false)
{
    // The icon starts at the origin with the requested size; Layout later rescales it to fit its
    // cell.
    CGoRectangle* pIcon = new CGoRectangle(0, 0, icon.cx, icon.cy);
    pIcon->SetSelectable(FALSE);
    pIcon->SetBrushKind(kGoCustomKind);
    pIcon->SetBrushColor(RGB(80, 140, 220));
    CGoText* pLabel = new CGoText(0, 0, 0, 30, lpszLabel, NULL, FW_NORMAL, FALSE, FALSE, kGoAlignLeft, FALSE, FALSE);
    pLabel->SetSelectable(FALSE);
    // A list item is built the same way; callers passing true cast the result back to CGoItemList.
    if (bList)
        return new CGoItemList(pIcon, pLabel);
    return new CGoItem(pIcon, pLabel);
}

TEST(DiagramItem, TheIconFitsItsCellKeepingItsAspectRatio)
{
    struct Case
    {
        CSize icon;
        CSize fitted;  // into 40 x 40
    };
    // Fitting scales both sides by the smaller of 40 / width and 40 / height. For 64 x 32 that is
    // min(0.625, 1.25) = 0.625, which gives 40 x 20. A zero height falls back to a 1.0 ratio,
    // which fills the whole 40 x 40 cell.
    const Case cases[] = {
        { { 64, 32 }, { 40, 20 } },
        { { 32, 64 }, { 20, 40 } },
        { { 50, 50 }, { 40, 40 } },
        { { 64, 0 }, { 40, 40 } },  // no height: ratio 1.0
        { { 0, 0 }, { 40, 40 } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.icon.cx << " x " << c.icon.cy);
        CGoItem* pItem = MakeItem(TEXT("Copy"), c.icon);
        // The arguments include the 40 x 40 box the icon must fit, the icon spot the label hangs
        // from (bottom centre), the label's own spot and the (0, -5) offset checked below.
        pItem->Layout(TRUE, 40, 40, kGoSpotBottomCenter, TRUE, 0, 20, kGoSpotTopCenter, 0, -5);
        EXPECT_EQ(c.fitted, pItem->GetIcon()->GetSize());
        EXPECT_TRUE(pItem->IsLaidOut());
        // A laid-out item holds exactly two children, its icon and its label.
        EXPECT_EQ(2, pItem->GetChildCount());
        delete pItem;
    }

    // The label's spot sits on the icon's spot plus the offset, aligned by
    // its spot.
    const struct
    {
        int labelSpot;
        int alignment;
    } spots[] = {
        { kGoSpotTopCenter, kGoAlignCenter },   { kGoSpotCenter, kGoAlignCenter },
        { kGoSpotBottomCenter, kGoAlignCenter }, { kGoSpotTopLeft, kGoAlignLeft },
        { kGoSpotBottomLeft, kGoAlignLeft },     { kGoSpotLeftMiddle, kGoAlignLeft },
        { kGoSpotTopRight, kGoAlignRight },      { kGoSpotRightMiddle, kGoAlignRight },
        { kGoSpotBottomRight, kGoAlignRight },
    };
    CGoItem* pItem = MakeItem(TEXT("Report"), CSize(64, 32));
    // The label's alignment follows the horizontal side of its spot: left spots align left, right
    // spots align right, and the rest centre. Its spot always lands 5 units below the icon's
    // bottom centre.
    for (const auto& s : spots)
    {
        SCOPED_TRACE(s.labelSpot);
        pItem->Layout(TRUE, 40, 40, kGoSpotBottomCenter, TRUE, 0, 20, s.labelSpot, 0, -5);
        EXPECT_EQ(s.alignment, pItem->GetLabel()->GetAlignment());
        CPoint under = pItem->GetIcon()->GetSpotLocation(kGoSpotBottomCenter);
        EXPECT_EQ(CPoint(under.x, under.y - 5), pItem->GetLabel()->GetSpotLocation(s.labelSpot));
    }
    // Detaching resets the item: both children go, the laid-out flag clears and the size drops to
    // 1 x 1.
    pItem->DetachFromView();
    EXPECT_EQ(0, pItem->GetChildCount());
    EXPECT_FALSE(pItem->IsLaidOut());
    EXPECT_EQ(CSize(1, 1), pItem->GetSize());
    delete pItem;
}

TEST(DiagramItem, AnItemKeepsTheCellItIsGiven)
{
    // A fresh item has no cell, reported as row and column -1. SetCell takes the row, the column,
    // then the x and y offset inside the cell.
    CGoItem item;
    EXPECT_EQ(-1, item.GetRow());
    EXPECT_EQ(-1, item.GetColumn());
    item.SetCell(2, 3, 5, -6);
    EXPECT_EQ(2, item.GetRow());
    EXPECT_EQ(3, item.GetColumn());
    EXPECT_EQ(CPoint(5, -6), item.GetCellOffset());
    // Items themselves are neither selectable nor resizable.
    EXPECT_FALSE(item.IsSelectable());
    EXPECT_FALSE(item.IsResizable());
}

TEST(DiagramItem, AListTellsTheViewsWhatJoinsAndLeavesIt)
{
    // RecordedDocument pairs a document with a view that records update hints. Name tags an
    // object, and Take returns the hints gathered since its last call as "hint:name" strings.
    RecordedDocument recorded;
    CGoItemList* pList = static_cast<CGoItemList*>(MakeItem(TEXT("Folder"), CSize(100, 100), true));
    recorded.doc.AddObjectTail(pList, FALSE);
    CGoItem* pA = MakeItem(TEXT("A"));
    CGoItem* pB = MakeItem(TEXT("B"));
    CGoItem* pC = MakeItem(TEXT("C"));
    recorded.view.Name(pA, "a");
    recorded.view.Name(pB, "b");
    recorded.view.Name(pC, "c");
    // Draining the setup hints and clearing the modified flag means each step and the final
    // IsModified check see only the list operations.
    recorded.view.Take();
    recorded.doc.SetModifiedFlag(FALSE);

    struct Step
    {
        const char* what;
        void (*run)(CGoItemList*, CGoItem*, CGoItem*, CGoItem*);
        std::vector<std::string> hints;
        const char* order;
    };
    // Adding at either end is expected to send hint 1 for the new item and removing to send hint
    // 5, while the two insertions send no hint at all.
    const Step steps[] = {
        { "add a at the tail", [](CGoItemList* l, CGoItem* a, CGoItem*, CGoItem*) { l->AddItemTail(a); }, { "1:a" }, "a" },
        { "add b at the head", [](CGoItemList* l, CGoItem*, CGoItem* b, CGoItem*) { l->AddItemHead(b); }, { "1:b" }, "ba" },
        { "insert c after b",
          [](CGoItemList* l, CGoItem*, CGoItem* b, CGoItem* c) { l->InsertItemAfter(l->FindItem(b), c); }, {}, "bca" },
        { "remove c", [](CGoItemList* l, CGoItem*, CGoItem*, CGoItem* c) { l->RemoveItem(c); }, { "5:c" }, "ba" },
        { "insert c before b",
          [](CGoItemList* l, CGoItem*, CGoItem* b, CGoItem* c) { l->InsertItemBefore(l->FindItem(b), c); }, {}, "cba" },
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.what);
        s.run(pList, pA, pB, pC);
        EXPECT_EQ(s.hints, recorded.view.Take());
        std::string order;
        for (POSITION pos = pList->GetFirstItemPos(); pos != NULL;)
            order += (char)pList->GetNextItem(pos)->GetLabel()->GetText()[0] - 'A' + 'a';
        EXPECT_EQ(s.order, order);
    }
    EXPECT_TRUE(recorded.doc.IsModified());
    // A member item points back to its list and takes the list's document, down to its icon.
    EXPECT_EQ(pList, pA->GetOwnerList());
    EXPECT_EQ(&recorded.doc, pA->GetDocument());
    EXPECT_EQ(&recorded.doc, pA->GetIcon()->GetDocument());

    // An item deleted leaves its list; the list deletes the rest.
    delete pC;
    EXPECT_EQ(2, pList->GetItemCount());
    delete pList;
    EXPECT_EQ(0, recorded.doc.GetObjectCount());
}

TEST(DiagramItem, AnItemListArchiveRoundTripKeepsItsItemsInOrder)
{
    RecordedDocument recorded;
    CGoItemList* pList = static_cast<CGoItemList*>(MakeItem(TEXT("Folder"), CSize(100, 100), true));
    // A non-default flag shows that the flag itself is archived.
    pList->SetListFlag(7);
    recorded.doc.AddObjectTail(pList, FALSE);
    const LPCTSTR names[] = { TEXT("First"), TEXT("Second"), TEXT("Third") };
    for (LPCTSTR name : names)
        pList->AddItemTail(MakeItem(name, CSize(64, 32)));
    // The list's own Layout fits its 100 x 100 icon; the loaded member icons are still expected to
    // report 64 x 32 after it.
    pList->Layout(TRUE, 40, 40, kGoSpotBottomCenter, TRUE, 0, 20, kGoSpotTopCenter, 0, -5);

    RecordedDocument loaded;
    // The recorded document is stored to an archive and read back into a second, empty document.
    LoadDocument(loaded.doc, StoreDocument(recorded.doc));
    ASSERT_EQ(1, loaded.doc.GetObjectCount());
    POSITION top = loaded.doc.GetFirstObjectPos();
    CGoItemList* pLoaded = DYNAMIC_DOWNCAST(CGoItemList, loaded.doc.GetNextTopObject(top));
    ASSERT_NE(nullptr, pLoaded);
    EXPECT_EQ(7, pLoaded->GetListFlag());
    EXPECT_EQ(CString(TEXT("Folder")), pLoaded->GetLabel()->GetText());
    ASSERT_EQ(3, pLoaded->GetItemCount());
    int i = 0;
    for (POSITION pos = pLoaded->GetFirstItemPos(); pos != NULL; i++)
    {
        CGoItem* pItem = pLoaded->GetNextItem(pos);
        EXPECT_EQ(CString(names[i]), pItem->GetLabel()->GetText());
        EXPECT_EQ(CSize(64, 32), pItem->GetIcon()->GetSize());
        EXPECT_EQ(pLoaded, pItem->GetOwnerList());
        EXPECT_EQ(&loaded.doc, pItem->GetDocument());
    }
    // Stored again, the archive is the same.
    EXPECT_EQ(StoreDocument(recorded.doc), StoreDocument(loaded.doc));
}

// ---------------------------------------------------------------------------
// The icon view

const int kCell = 200;

// Sizes the view's client area to cx x cy logical units at 100 %.
void SetClientUnits(ViewHost& host, int cx, int cy)
{
    // At 100 % one logical unit is 0.32 pixels, so cx units need cx * 32 / 100 pixels; for
    // example, 650 units need 208. Only the frame's outer size can be set, so it grows by the gap
    // between that figure and the current client width.
    CRect outer, inner;
    host.m_pFrame->GetWindowRect(&outer);
    host.View()->GetClientRect(&inner);
    host.m_pFrame->SetWindowPos(NULL, 0, 0, outer.Width() + cx * 32 / 100 - inner.Width(),
                                outer.Height() + cy * 32 / 100 - inner.Height(),
                                SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

struct IconViewHost : ViewHost
{
    // A 144 x 224 pixel client area is 450 x 700 units at 100 % (144 * 100 / 32 = 450), which the
    // first icon-view test asserts.
    IconViewHost() : ViewHost(RUNTIME_CLASS(CGoIconView), CSize(144, 224))
    {
        CGoIconView* pView = View<CGoIconView>();
        pView->SetGridWidth(kCell);
        pView->SetGridHeight(kCell);
        // Sets the layout that every added item receives, with the label hung below the icon's
        // bottom centre.
        pView->SetItemLayout(CSize(100, 100), kGoSpotBottomCenter, CPoint(0, 30), kGoSpotTopCenter, CPoint(0, -10));
    }
    std::vector<CGoItem*> AddItems(int n)
    {
        std::vector<CGoItem*> items;
        for (int i = 0; i < n; i++)
        {
            TCHAR name[8];
            // The labels I0, I1 and so on keep the items distinct; AddItem places each item under
            // the view's current arrange mode.
            wsprintf(name, TEXT("I%d"), i);
            items.push_back(MakeItem(name));
            View<CGoIconView>()->AddItem(items.back());
        }
        return items;
    }
};

// Reports each item's cell as (column, row), the order the expectations are written in.
std::vector<CPoint> Cells(const std::vector<CGoItem*>& items)
{
    std::vector<CPoint> cells;
    for (CGoItem* pItem : items)
        cells.push_back(CPoint(pItem->GetColumn(), pItem->GetRow()));
    return cells;
}

// A tree view hands a list's opening and closing on to its On...
// operations, which an application fills in.
TEST(DiagramTreeView, OpeningAndClosingABranchReachTheHooks)
{
    // Overrides only the two hooks and knows one list by name, so any other pointer, NULL
    // included, is reported as "other".
    class Tree : public CGoTreeView
    {
    public:
        std::vector<std::string> calls;
        void OnExpandList(CGoItemList* pList) override { calls.push_back("expand " + Name(pList)); }
        void OnCollapseList(CGoItemList* pList) override { calls.push_back("collapse " + Name(pList)); }
        CGoItemList* pNamed = NULL;

    private:
        std::string Name(CGoItemList* pList) const { return pList == pNamed ? "list" : "other"; }
    };
    Tree tree;
    CGoItemList list;
    tree.pNamed = &list;
    tree.ExpandList(&list);
    tree.CollapseList(&list);
    // A NULL list is still passed on to the hook rather than dropped.
    tree.ExpandList(NULL);
    EXPECT_EQ((std::vector<std::string>{ "expand list", "collapse list", "expand other" }), tree.calls);
}

TEST(DiagramIconView, ItemsFillTheRowsOfTheWindowInReadingOrder)
{
    IconViewHost host;
    CGoIconView* pView = host.View<CGoIconView>();
    // With 200-unit cells, columns 0 and 1 fit in 450 units and a third would not, so five items
    // fill rows of two.
    ASSERT_EQ(450, pView->GetVisibleArea().right);
    std::vector<CGoItem*> items = host.AddItems(5);
    // (column, row): two columns end left of 450.
    const std::vector<CPoint> kTwoColumns = { { 0, 0 }, { 1, 0 }, { 0, 1 }, { 1, 1 }, { 0, 2 } };
    EXPECT_EQ(kTwoColumns, Cells(items));
    for (CGoItem* pItem : items)
    {
        EXPECT_TRUE(pItem->IsPlaced());
        // Placing an item puts its snap spot exactly on its cell's grid point.
        CPoint grid = pView->GetGridPoint(pItem->GetRow(), pItem->GetColumn());
        EXPECT_EQ(grid, pItem->GetSpotLocation(pView->GetSnapSpot()));
    }

    // Re-arranged in other widths (and back).
    struct Case
    {
        int width;
        int columns;
    };
    const Case cases[] = { { 650, 3 }, { 850, 4 }, { 450, 2 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.width);
        // ArrangeItems reflows the items for the new width: item i goes to column i % columns and
        // row i / columns, where 650 units hold three cells and 850 hold four.
        SetClientUnits(host, c.width, 700);
        pView->ArrangeItems();
        for (size_t i = 0; i < items.size(); i++)
            EXPECT_EQ(CPoint((int)i % c.columns, (int)i / c.columns), Cells(items)[i]);
    }
}

TEST(DiagramIconView, ManualModePlacesNothingAndDefersTheLayout)
{
    IconViewHost host;
    CGoIconView* pView = host.View<CGoIconView>();
    // In manual mode, adding leaves each item unplaced with row -1, and RelayoutItems only marks a
    // layout as pending. Switching to free mode and arranging then carries the layout out.
    pView->SetArrangeMode(kGoArrangeManual);
    std::vector<CGoItem*> items = host.AddItems(3);
    for (CGoItem* pItem : items)
    {
        EXPECT_FALSE(pItem->IsPlaced());
        EXPECT_EQ(-1, pItem->GetRow());
    }
    pView->RelayoutItems();
    EXPECT_TRUE(pView->IsLayoutPending());
    pView->SetArrangeMode(kGoArrangeFree);
    pView->ArrangeItems();
    EXPECT_FALSE(pView->IsLayoutPending());
    const std::vector<CPoint> kPlaced = { { 0, 0 }, { 1, 0 }, { 0, 1 } };
    EXPECT_EQ(kPlaced, Cells(items));
}

TEST(DiagramIconView, ItemsAreKeptInCellOrderWithTheirOffsets)
{
    struct Cell
    {
        int row, column, dx, dy;
    };
    // Each cell entry is (row, column, dx, dy). Items 2, 3 and 4 share cell (0, 0) and differ only
    // by their offsets.
    const Cell cells[] = { { 1, 0, 0, 0 }, { 0, 1, 0, 0 }, { 0, 0, 10, 0 }, { 0, 0, 0, 0 }, { 0, 0, 10, -5 } };
    struct Case
    {
        int orientation;
        std::vector<int> order;  // indexes into cells
    };
    // Orientation 0 sorts by row, then column, then x offset rising, then y offset falling. In
    // cell (0, 0) that puts item 3 (dx 0) before item 2 (dx 10, dy 0), and item 2 before item 4
    // (dx 10, dy -5). Orientation 1 sorts by column before row, so item 0 at row 1, column 0 comes
    // ahead of item 1 at column 1.
    const Case cases[] = {
        { 0, { 3, 2, 4, 1, 0 } },  // row, column, x up, y down
        { 1, { 3, 2, 4, 0, 1 } },  // column, row, y down, x up
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.orientation);
        IconViewHost host;
        CGoIconView* pView = host.View<CGoIconView>();
        pView->SetArrangeMode(kGoArrangeManual);
        pView->SetOrientation(c.orientation);
        std::vector<CGoItem*> items;
        for (const Cell& cell : cells)
        {
            items.push_back(MakeItem(TEXT("x")));
            items.back()->SetCell(cell.row, cell.column, cell.dx, cell.dy);
            pView->InsertItemSorted(items.back());
        }
        std::vector<CGoItem*> sequence;
        // Null entries are skipped.
        for (POSITION pos = pView->GetFirstItemPos(); pos != NULL;)
            if (CGoItem* pItem = pView->GetNextItem(pos))
                sequence.push_back(pItem);
        std::vector<CGoItem*> expected;
        for (int i : c.order)
            expected.push_back(items[i]);
        EXPECT_EQ(expected, sequence);
    }
}

TEST(DiagramIconView, AMovedItemTakesTheNearestCellAndItsPlaceInTheSequence)
{
    IconViewHost host;
    CGoIconView* pView = host.View<CGoIconView>();
    std::vector<CGoItem*> items = host.AddItems(3);  // (0, 0), (1, 0), (0, 1)
    CPoint centre = items[0]->GetIcon()->GetSpotLocation(kGoSpotCenter);
    // A 225-unit drag (72 pixels at 0.32 pixels per unit) made in two moves takes the item from
    // cell (0, 0) to (1, 1). The 25 units left over on each axis are kept as the cell offset (25,
    // -25).
    host.Drag(centre, { centre + CPoint(100, -100), centre + CPoint(225, -225) });  // 72 pixels
    EXPECT_EQ(1, items[0]->GetRow());
    EXPECT_EQ(1, items[0]->GetColumn());
    EXPECT_EQ(CPoint(25, -25), items[0]->GetCellOffset());
    std::vector<CGoItem*> sequence;
    for (POSITION pos = pView->GetFirstItemPos(); pos != NULL;)
        if (CGoItem* pItem = pView->GetNextItem(pos))
            sequence.push_back(pItem);
    // Cell (1, 1) comes after (0, 1) in reading order, so the moved item goes to the end of the
    // sequence, and it stays selected.
    EXPECT_EQ((std::vector<CGoItem*>{ items[1], items[2], items[0] }), sequence);
    EXPECT_TRUE(pView->GetSelection()->IsSelected(items[0]));
}

TEST(DiagramIconView, AViewShowingAListNamesItsFrameAfterIt)
{
    IconViewHost host;
    CGoIconView* pView = host.View<CGoIconView>();
    CGoItemList* pList = static_cast<CGoItemList*>(MakeItem(TEXT("Reports"), CSize(100, 100), true));
    // The list is a top-level document object, so the view shows it; its members belong to no view
    // until the view switches to the list.
    host.doc.AddObjectTail(pList);
    std::vector<CGoItem*> inside;
    for (int i = 0; i < 3; i++)
    {
        inside.push_back(MakeItem(TEXT("R")));
        pList->AddItemTail(inside.back());
    }
    // An item is shown by its list's view, else by the view of the top level.
    EXPECT_EQ(pView, pList->GetView());
    EXPECT_EQ(NULL, inside[0]->GetView());
    // ChangeItemList makes this the list's view: the members now report this view and the list
    // itself no longer does. The frame title becomes the list's label with FWS_ADDTOTITLE cleared,
    // and the members are arranged in the same cells as top-level items.
    pView->ChangeItemList(pList);
    EXPECT_EQ(pList, pView->GetItemList());
    EXPECT_EQ(pView, pList->GetListView());
    EXPECT_EQ(pView, inside[0]->GetView());
    EXPECT_EQ(NULL, pList->GetView());
    CString title;
    host.m_pFrame->GetWindowText(title);
    EXPECT_EQ(CString(TEXT("Reports")), title);
    EXPECT_EQ(0u, host.m_pFrame->GetStyle() & FWS_ADDTOTITLE);
    const std::vector<CPoint> kPlaced = { { 0, 0 }, { 1, 0 }, { 0, 1 } };
    EXPECT_EQ(kPlaced, Cells(inside));
    // A pick finds the list's items, not the document's.
    CClientDC dc(pView);
    // OnPrepareDC gives the DC the view's mapping so the logical centre of the icon maps to the
    // right pixel.
    pView->OnPrepareDC(&dc);
    CPoint centre = inside[1]->GetIcon()->GetSpotLocation(kGoSpotCenter);
    EXPECT_EQ(inside[1], pView->PickObject(&dc, centre.x, centre.y, TRUE));
}
}  // namespace
