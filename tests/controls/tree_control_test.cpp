// The tree control and its nodes: links and walks, the rows as the
// pre-order of the shown nodes under random operations, insertion places,
// keys, the notification orders of collapse, reset and vetoed selection,
// sub-item texts, the navigator's use and a picture.
#include "list_fixture.h"

#include "picture.h"
#include "require.h"

#include <cstdlib>
#include <memory>
#include <string>

namespace
{
// ---------------------------------------------------------------- nodes

// A node that logs its deletion.
class LoggedNode : public SECTreeNode
{
public:
    LoggedNode(std::string name, std::vector<std::string>* pLog) : m_name(std::move(name)), m_pLog(pLog) {}
    ~LoggedNode() override { m_pLog->push_back(m_name); }
    std::string m_name;
    std::vector<std::string>* m_pLog;
};

std::string Name(const SECTreeNode* p)
{
    return p != NULL ? static_cast<const LoggedNode*>(p)->m_name : "NULL";
}

std::vector<std::string> Children(const SECTreeNode& node)
{
    std::vector<std::string> names;
    for (SECTreeNode* p = node.GetFirstChild(); p != NULL; p = p->GetNextSibling())
        names.push_back(Name(p));
    return names;
}

TEST(TreeNodeTest, AddChildPlacesFirstLastOrAfterAChild)
{
    std::vector<std::string> log;
    struct Case
    {
        const char* name;
        int nPosition;  // 0, 1, 2; -1 after a; -2 after a node that is no child
        BOOL bLinked;
        std::vector<std::string> expect;
    };
    const Case cases[] = {
        {"first", 0, TRUE, {"c", "a", "b"}},
        {"last (1)", 1, TRUE, {"a", "b", "c"}},
        {"last (2)", 2, TRUE, {"a", "b", "c"}},
        {"after a", -1, TRUE, {"a", "c", "b"}},
        {"after a stranger", -2, FALSE, {"a", "b"}},
    };
    for (const Case& c : cases)
    {
        LoggedNode top("top", &log), stranger("x", &log);
        LoggedNode* a = new LoggedNode("a", &log);
        LoggedNode* b = new LoggedNode("b", &log);
        LoggedNode* child = new LoggedNode("c", &log);
        top.AddChild(a, 2);
        top.AddChild(b, 2);
        UINT_PTR nPosition = c.nPosition >= 0 ? (UINT_PTR)c.nPosition : c.nPosition == -1 ? (UINT_PTR)a : (UINT_PTR)&stranger;
        EXPECT_EQ(c.bLinked, top.AddChild(child, nPosition)) << c.name;
        EXPECT_EQ(c.expect, Children(top)) << c.name;
        if (!c.bLinked)
            delete child;
    }
}

// root(a(a1, a2), b): the pre-order walk, its reverse, levels, display by
// expansion and the hidden flag, and deletion leaves first.
TEST(TreeNodeTest, WalksLevelsDisplayAndDeletionFollowTheHierarchy)
{
    std::vector<std::string> log;
    _Node root;
    root.SetExpanded(TRUE);
    _Node* a = new _Node;
    _Node* a1 = new _Node;
    _Node* a2 = new _Node;
    _Node* b = new _Node;
    root.AddChild(a, 2);
    root.AddChild(b, 2);
    a->AddChild(a1, 2);
    a->AddChild(a2, 2);
    std::vector<SECTreeNode*> order;
    for (SECTreeNode* p = root.GetNextNode(); p != NULL; p = p->GetNextNode())
        order.push_back(p);
    EXPECT_EQ((std::vector<SECTreeNode*>{a, a1, a2, b}), order);
    EXPECT_EQ(a2, b->GetPrevNode());
    EXPECT_EQ(a, a1->GetPrevNode());
    EXPECT_EQ(1, a->GetLevel());
    EXPECT_EQ(2, a1->GetLevel());
    EXPECT_EQ(a1, a2->GetFirstSibling());
    EXPECT_TRUE(a->IsAncestorOf(a2));
    EXPECT_FALSE(b->IsAncestorOf(a2));

    EXPECT_TRUE(a->IsNodeDisplayed());
    EXPECT_FALSE(a1->IsNodeDisplayed()) << "a is collapsed";
    a->SetExpanded(TRUE);
    EXPECT_TRUE(a1->IsNodeDisplayed());
    a->m_flags = TVNF_HIDDEN;
    EXPECT_FALSE(a->IsNodeDisplayed());
    EXPECT_FALSE(a2->IsNodeDisplayed()) << "a hidden parent hides its children";
    EXPECT_TRUE(a2->IsNodeHidden());

    LoggedNode top("top", &log);
    LoggedNode* p = new LoggedNode("p", &log);
    LoggedNode* q = new LoggedNode("q", &log);
    top.AddChild(p, 2);
    p->AddChild(q, 2);
    q->AddChild(new LoggedNode("r", &log), 2);
    p->AddChild(new LoggedNode("s", &log), 2);
    top.DeleteAllChildren();
    EXPECT_EQ((std::vector<std::string>{"r", "q", "s", "p"}), log);
    EXPECT_EQ(NULL, top.GetFirstChild());
}

TEST(TreeNodeTest, SubItemTextsAreStoredPerItemAndColumn)
{
    SECSubItemTextStorage storage;
    HTREEITEM hItem = (HTREEITEM)&storage;
    TCHAR buffer[16] = "junk";
    EXPECT_FALSE(storage.GetText(hItem, 1, buffer, 16));
    EXPECT_STREQ("", buffer);
    EXPECT_TRUE(storage.SetText(hItem, 5, "five"));
    EXPECT_TRUE(storage.GetText(hItem, 5, buffer, 16));
    EXPECT_STREQ("five", buffer);
    EXPECT_TRUE(storage.GetText(hItem, 2, buffer, 16));
    EXPECT_STREQ("", buffer) << "columns before the first set one are empty";
    EXPECT_FALSE(storage.GetText(hItem, 6, buffer, 16));
    EXPECT_TRUE(storage.RemoveItem(hItem));
    EXPECT_FALSE(storage.RemoveItem(hItem));
}

// ---------------------------------------------------------------- the control

const DWORD kNavigatorStyle = 0x5080000F;
const DWORD kNavigatorExStyle = 0x800000;
const UINT kNavigatorID = 102;

class TreeTest : public ControlTest
{
protected:
    void TearDown() override
    {
        if (m_pTree != NULL && m_pTree->m_hWnd != NULL)
            m_pTree->DestroyWindow();
        m_pTree.reset();
        ControlTest::TearDown();
    }
    SECTreeCtrl& MakeTree(DWORD dwStyle = kNavigatorStyle, DWORD dwExStyle = kNavigatorExStyle)
    {
        m_pTree.reset(new SECTreeCtrl);
        REQUIRE_TRUE(m_pTree->Create(dwStyle, dwExStyle, CRect(0, 0, kClientWidth, kClientHeight), &m_parent, kNavigatorID));
        return *m_pTree;
    }
    // The displayed nodes in pre-order, as the rows must hold them.
    std::vector<HTREEITEM> Shown(HTREEITEM hParent = TVI_ROOT)
    {
        std::vector<HTREEITEM> items;
        for (HTREEITEM h = m_pTree->GetChildItem(hParent); h != NULL; h = m_pTree->GetNextSiblingItem(h))
        {
            items.push_back(h);
            if (m_pTree->IsItemExpanded(h))
            {
                std::vector<HTREEITEM> below = Shown(h);
                items.insert(items.end(), below.begin(), below.end());
            }
        }
        return items;
    }
    std::vector<HTREEITEM> Rows()
    {
        std::vector<HTREEITEM> items;
        for (int r = 0; r < m_pTree->GetItemCount(); r++)
            items.push_back((HTREEITEM)m_pTree->GetNodeAtRow(r));
        return items;
    }
    std::vector<std::string> ChildTexts(HTREEITEM hParent)
    {
        std::vector<std::string> texts;
        for (HTREEITEM h = m_pTree->GetChildItem(hParent); h != NULL; h = m_pTree->GetNextSiblingItem(h))
            texts.push_back((LPCTSTR)m_pTree->GetItemText(h));
        return texts;
    }
    HTREEITEM Insert(LPCTSTR lpszText, HTREEITEM hParent, HTREEITEM hAfter = TVI_LAST, BOOL bExpanded = FALSE)
    {
        TVINSERTSTRUCT tvis = {};
        tvis.hParent = hParent;
        tvis.hInsertAfter = hAfter;
        tvis.item.mask = TVIF_TEXT | TVIF_STATE;
        tvis.item.pszText = (LPTSTR)lpszText;
        tvis.item.stateMask = TVIS_EXPANDED;
        tvis.item.state = bExpanded ? TVIS_EXPANDED : 0;
        return m_pTree->InsertItem(&tvis);
    }

    std::unique_ptr<SECTreeCtrl> m_pTree;
};
}  // namespace

// The navigator's tree: its style words move into the tree and list styles
// (buttons, lines, lines at root, label editing, item tips, one selection).
TEST_F(TreeTest, TheNavigatorsStylesReachTheTreeAndTheList)
{
    SECTreeCtrl& tree = MakeTree();
    EXPECT_EQ((DWORD)(TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_EDITLABELS), tree.GetTreeStyle());
    EXPECT_EQ(kNavigatorExStyle, tree.GetTreeExStyle());
    EXPECT_TRUE(tree.HasListStyle(LVS_REPORT | LVS_EDITLABELS | LVS_SINGLESEL | LVS_NOLABELWRAP | LVS_NOCOLUMNHEADER));
    EXPECT_TRUE(tree.GetItemTips());
    EXPECT_EQ((DWORD)(WS_CHILD | WS_VISIBLE | WS_BORDER), tree.GetStyle() & 0xFFFF0000);
    EXPECT_EQ(kNavigatorID, (UINT)tree.GetDlgCtrlID());
    EXPECT_EQ(1, tree.GetColumnCount());

    HTREEITEM hServer = Insert("Server", TVI_ROOT);
    HTREEITEM hBatches = Insert("Batches", hServer);
    HTREEITEM hNightly = Insert("Nightly", hBatches);
    tree.SetItemData(hNightly, (DWORD_PTR)&tree);
    EXPECT_EQ((DWORD_PTR)&tree, tree.GetItemData(hNightly)) << "item data keeps a whole pointer";
    EXPECT_EQ(hServer, tree.GetRootItem(NULL));
    EXPECT_EQ(hBatches, tree.GetRootItem(hNightly)) << "the first child of the top-level ancestor";
    EXPECT_EQ(hBatches, tree.GetParentItem(hNightly));
    EXPECT_EQ(NULL, tree.GetParentItem(hServer));
    EXPECT_EQ(3, tree.GetNodeFromItem(hNightly)->GetLevel());
    EXPECT_TRUE(tree.SelectItem(hNightly));
    EXPECT_EQ(hNightly, tree.GetSelectedItem());
    EXPECT_EQ(Shown(), Rows()) << "selecting expanded the ancestors";
    EXPECT_FALSE(tree.DeleteItem(NULL)) << "NULL is no item";
    EXPECT_EQ(3, tree.GetItemCount());
    EXPECT_TRUE(tree.DeleteItem(hBatches));
    EXPECT_EQ(1, tree.GetItemCount());
    EXPECT_EQ(NULL, tree.GetChildItem(hServer));
}

// The plural style forms change the style and the extended style at once,
// and the list styles follow both.
TEST_F(TreeTest, TreeStylesChangeBothWordsAndTheList)
{
    struct Case
    {
        const char* name;
        std::function<void(SECTreeCtrl&)> change;
        DWORD dwStyle, dwExStyle;
        DWORD dwListOn, dwListOff;  // list styles set and clear afterwards
    };
    const DWORD kLines = TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT;
    const Case cases[] = {
        {"modify", [](SECTreeCtrl& t) { t.ModifyTreeStyles(TVS_EDITLABELS, TVS_DISABLEDRAGDROP, TVXS_ITEMTIPS, TVXS_MULTISEL); },
         kLines | TVS_DISABLEDRAGDROP, TVXS_MULTISEL, LVS_NOLABELWRAP, LVS_EDITLABELS | LVS_SINGLESEL},
        {"set", [](SECTreeCtrl& t) { t.SetTreeStyles(TVS_HASLINES | TVS_SHOWSELALWAYS, TVXS_WORDWRAP | TVXS_COLUMNHEADER); },
         TVS_HASLINES | TVS_SHOWSELALWAYS, TVXS_WORDWRAP | TVXS_COLUMNHEADER, LVS_SHOWSELALWAYS | LVS_SINGLESEL,
         LVS_NOLABELWRAP | LVS_NOCOLUMNHEADER | LVS_EDITLABELS},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SECTreeCtrl& tree = MakeTree();
        c.change(tree);
        DWORD dwStyle = 0, dwExStyle = 0;
        tree.GetTreeStyles(dwStyle, dwExStyle);
        EXPECT_EQ(c.dwStyle, dwStyle);
        EXPECT_EQ(c.dwExStyle, dwExStyle);
        EXPECT_TRUE(tree.HasListStyle(c.dwListOn));
        EXPECT_EQ(0u, tree.GetListStyle() & c.dwListOff);
        EXPECT_EQ((c.dwExStyle & TVXS_ITEMTIPS) != 0, tree.GetItemTips() != FALSE);
        tree.DestroyWindow();
    }
}

// Random insertions (first, last, sorted, after), deletions, expansions,
// collapses and selections: after each the rows are the pre-order of the
// shown nodes, and the selected rows are those of selected nodes.
TEST_F(TreeTest, RandomOperationsKeepTheRowsThePreOrderOfTheShownNodes)
{
    const int kSteps = 400;
    SECTreeCtrl& tree = MakeTree();
    std::vector<HTREEITEM> items;
    srand(2028);
    for (int step = 0; step < kSteps; step++)
    {
        HTREEITEM hAny = items.empty() ? TVI_ROOT : items[rand() % items.size()];
        switch (items.empty() ? 0 : rand() % 6)
        {
        case 0:
        case 1:
        {
            const HTREEITEM afters[] = {TVI_FIRST, TVI_LAST, TVI_SORT};
            HTREEITEM hParent = rand() % 4 == 0 ? TVI_ROOT : hAny;
            HTREEITEM hAfter = afters[rand() % 3];
            HTREEITEM hChild = tree.GetChildItem(hParent);
            if (hChild != NULL && rand() % 3 == 0)
                hAfter = hChild;
            HTREEITEM hNew = Insert(("n" + std::to_string(rand() % 50)).c_str(), hParent, hAfter, rand() % 2);
            ASSERT_NE((HTREEITEM)NULL, hNew);
            items.push_back(hNew);
            break;
        }
        case 2:
            if (rand() % 3 == 0)
            {
                tree.DeleteItem(hAny);
                // The deleted item and its descendants are gone.
                std::vector<HTREEITEM> kept;
                std::vector<HTREEITEM> shownAll;
                std::function<void(HTREEITEM)> collect = [&](HTREEITEM h) {
                    for (HTREEITEM c = tree.GetChildItem(h); c != NULL; c = tree.GetNextSiblingItem(c))
                    {
                        shownAll.push_back(c);
                        collect(c);
                    }
                };
                collect(TVI_ROOT);
                items = shownAll;
            }
            break;
        case 3:
            tree.Expand(hAny, TVE_TOGGLE, rand() % 2);
            break;
        case 4:
            tree.SelectItem(hAny);
            EXPECT_EQ(hAny, tree.GetSelectedItem());
            break;
        case 5:
            tree.Expand(hAny, TVE_EXPAND, FALSE);
            break;
        }
        ASSERT_EQ(Shown(), Rows()) << "step " << step;
        for (int r = 0; r < tree.GetItemCount(); r++)
        {
            BOOL bNodeSelected = (tree.GetNodeAtRow(r)->m_item.state & TVIS_SELECTED) != 0;
            ASSERT_EQ(tree.IsItemSelected(r), bNodeSelected) << "step " << step << " row " << r;
        }
        ASSERT_LE(tree.GetSelectedCount(), 1);
    }
}

// Sorted insertion compares texts without case and puts an equal text after
// the first; TVI_FIRST leads; an insert-after item that is no child of the
// parent gives NULL and keeps no node.
TEST_F(TreeTest, InsertionPlacesSortedFirstLastAndAfter)
{
    SECTreeCtrl& tree = MakeTree();
    HTREEITEM hParent = Insert("parent", TVI_ROOT, TVI_LAST, TRUE);
    for (const char* text : {"b", "A", "c"})
        Insert(text, hParent, TVI_SORT);
    HTREEITEM hSecondB = Insert("B", hParent, TVI_SORT);
    EXPECT_EQ((std::vector<std::string>{"A", "b", "B", "c"}), ChildTexts(hParent));
    Insert("first", hParent, TVI_FIRST);
    Insert("after b", hParent, hSecondB);
    Insert("last", hParent, TVI_LAST);
    EXPECT_EQ((std::vector<std::string>{"first", "A", "b", "B", "after b", "c", "last"}), ChildTexts(hParent));

    HTREEITEM hTop = Insert("top", TVI_ROOT, TVI_FIRST);
    EXPECT_EQ(hTop, tree.GetChildItem(TVI_ROOT));
    EXPECT_EQ(0, tree.GetItemRow(hTop));
    int nCount = tree.GetItemCount();
    EXPECT_EQ(NULL, Insert("lost", hParent, hTop)) << "hTop is no child of hParent";
    EXPECT_EQ(nCount, tree.GetItemCount());
    EXPECT_EQ(7u, ChildTexts(hParent).size());

    HTREEITEM hReversed = Insert("reversed", TVI_ROOT, TVI_LAST, TRUE);
    for (const char* text : {"b", "A", "c", "B"})
        Insert(text, hReversed, TVI_SORTREVERSE);
    EXPECT_EQ((std::vector<std::string>{"c", "b", "B", "A"}), ChildTexts(hReversed));
    EXPECT_EQ(Shown(), Rows());
}

// Left collapses or moves to the parent (nothing on a collapsed top-level
// item), Backspace does the same, Right expands or moves to the first
// child, Multiply expands the whole subtree.
TEST_F(TreeTest, LeftRightBackspaceAndMultiplyExpandAndMove)
{
    SECTreeCtrl& tree = MakeTree();
    HTREEITEM hA = Insert("a", TVI_ROOT);
    HTREEITEM hA1 = Insert("a1", hA);
    HTREEITEM hA1x = Insert("a1x", hA1);
    HTREEITEM hB = Insert("b", TVI_ROOT);
    struct Step
    {
        const char* name;
        UINT nKey;
        HTREEITEM hExpectSelected;
        bool bExpandedA, bExpandedA1;
    };
    const Step steps[] = {
        {"left on a collapsed top-level item", VK_LEFT, hA, false, false},
        {"right expands", VK_RIGHT, hA, true, false},
        {"right again moves to the first child", VK_RIGHT, hA1, true, false},
        {"multiply expands the subtree", VK_MULTIPLY, hA1, true, true},
        {"left collapses", VK_LEFT, hA1, true, false},
        {"backspace moves to the parent", VK_BACK, hA, true, false},
        {"minus collapses", VK_SUBTRACT, hA, false, false},
        {"plus expands", VK_ADD, hA, true, false},
    };
    tree.SelectItem(hA);
    tree.SetFocus();
    for (const Step& s : steps)
    {
        tree.SendMessage(WM_KEYDOWN, s.nKey, 1);
        EXPECT_EQ(s.hExpectSelected, tree.GetSelectedItem()) << s.name;
        EXPECT_EQ(s.bExpandedA, tree.IsItemExpanded(hA) != FALSE) << s.name;
        EXPECT_EQ(s.bExpandedA1, tree.IsItemExpanded(hA1) != FALSE) << s.name;
        EXPECT_EQ(Shown(), Rows()) << s.name;
    }
    (void)hA1x;
    (void)hB;
}

// Collapsing an item whose descendant has the focus moves the selection to
// it (action 1); a collapse-reset deletes every child; a parent answering
// TVN_SELCHANGING with 1 keeps the selection; an item that only announces
// children expands when the parent adds them on TVN_ITEMEXPANDING.
TEST_F(TreeTest, NotificationsOfCollapseResetVetoAndAnnouncedChildren)
{
    SECTreeCtrl& tree = MakeTree();
    HTREEITEM hA = Insert("a", TVI_ROOT, TVI_LAST, TRUE);
    HTREEITEM hA1 = Insert("a1", hA);
    Insert("a2", hA);
    HTREEITEM hB = Insert("b", TVI_ROOT);
    tree.SelectItem(hA1);
    UINT nAction = 99;
    m_parent.m_onNotify = [&](NMHDR* p) {
        if (p->code == TVN_SELCHANGED)
            nAction = ((NMTREEVIEW*)p)->action;
    };
    Clear();
    EXPECT_TRUE(tree.Expand(hA, TVE_COLLAPSE, TRUE));
    EXPECT_EQ((std::vector<std::string>{"TVN_ITEMEXPANDINGA", "TVN_SELCHANGINGA", "TVN_SELCHANGEDA", "LVN_DELETEITEM",
                                        "TVN_ITEMEXPANDEDA"}),
              Notifications());
    EXPECT_EQ((UINT)TVC_BYMOUSE, nAction);
    EXPECT_EQ(hA, tree.GetSelectedItem());

    Clear();
    EXPECT_TRUE(tree.Expand(hA, TVE_COLLAPSE | TVE_COLLAPSERESET, TRUE));
    EXPECT_EQ((std::vector<std::string>{"TVN_ITEMEXPANDINGA", "TVN_DELETEITEMA", "TVN_DELETEITEMA", "TVN_ITEMEXPANDEDA"}),
              Notifications());
    EXPECT_EQ(NULL, tree.GetChildItem(hA));

    // A click on b that the parent vetoes.
    m_parent.m_answers[TVN_SELCHANGING] = 1;
    CRect label;
    ASSERT_TRUE(tree.GetMainItemRect(tree.GetItemRow(hB), &label, LVCR_LABEL));
    tree.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(label.left + 2, label.CenterPoint().y));
    tree.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(label.left + 2, label.CenterPoint().y));
    EXPECT_EQ(hA, tree.GetSelectedItem());
    m_parent.m_answers.clear();

    // b announces children; the parent adds one when asked.
    TVITEM tvi = {};
    tvi.mask = TVIF_HANDLE | TVIF_CHILDREN;
    tvi.hItem = hB;
    tvi.cChildren = 1;
    tree.SetNodeItem(&tvi);
    m_parent.m_onNotify = [&](NMHDR* p) {
        if (p->code == TVN_ITEMEXPANDING && ((NMTREEVIEW*)p)->itemNew.hItem == hB && tree.GetChildItem(hB) == NULL)
            Insert("b1", hB);
    };
    EXPECT_TRUE(tree.Expand(hB, TVE_TOGGLE, TRUE));
    EXPECT_TRUE(tree.IsItemExpanded(hB));
    EXPECT_EQ(Shown(), Rows());
}

// Deleting everything: the rows are emptied before the first TVN_DELETEITEM,
// so a handler that reads the list finds no row naming a freed node.
TEST_F(TreeTest, DeletingTheRootEmptiesTheRowsBeforeNotifying)
{
    SECTreeCtrl& tree = MakeTree();
    HTREEITEM hA = Insert("a", TVI_ROOT, TVI_LAST, TRUE);
    Insert("a1", hA);
    Insert("b", TVI_ROOT);
    ASSERT_EQ(3, tree.GetItemCount());
    std::vector<int> rowsSeen;
    m_parent.m_onNotify = [&](NMHDR* p) {
        if (p->code == TVN_DELETEITEM)
            rowsSeen.push_back(tree.GetItemCount());
    };
    EXPECT_TRUE(tree.DeleteAllItems());
    EXPECT_EQ((std::vector<int>{0, 0, 0}), rowsSeen);
    EXPECT_EQ(NULL, tree.GetChildItem(TVI_ROOT));
}

// The mouse on the tree: a press on the button toggles the item, a double
// click on the label toggles it unless the parent answers NM_DBLCLK, a
// drag past the threshold sends TVN_BEGINDRAG unless drag and drop is off.
TEST_F(TreeTest, ButtonsDoubleClicksAndDragsOfTheMouse)
{
    for (DWORD dwDragStyle : {0ul, (unsigned long)TVS_DISABLEDRAGDROP})
    {
        SCOPED_TRACE(dwDragStyle ? "drag and drop off" : "drag and drop on");
        SECTreeCtrl& tree = MakeTree(kNavigatorStyle | dwDragStyle);
        HTREEITEM hA = Insert("a", TVI_ROOT);
        Insert("a1", hA);
        int nRow = tree.GetItemRow(hA);
        CRect cell, button, label;
        ASSERT_TRUE(tree.GetCellRect(nRow, 0, &cell, LVCR_CELL));
        ASSERT_TRUE(tree.GetButtonRect(tree.GetNodeFromItem(hA), cell, button));
        UINT nFlags = 0;
        EXPECT_EQ(hA, tree.HitTest(button.CenterPoint(), &nFlags));
        EXPECT_TRUE(nFlags & TVHT_ONITEMBUTTON);
        CPoint pt = button.CenterPoint();
        tree.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
        tree.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
        EXPECT_TRUE(tree.IsItemExpanded(hA)) << "the button expands";

        ASSERT_TRUE(tree.GetMainItemRect(nRow, &label, LVCR_LABEL));
        pt = CPoint(label.left + 2, label.CenterPoint().y);
        tree.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
        EXPECT_FALSE(tree.IsItemExpanded(hA)) << "a double click collapses";
        m_parent.m_answers[NM_DBLCLK] = 1;
        tree.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
        EXPECT_FALSE(tree.IsItemExpanded(hA)) << "the parent took the double click";
        m_parent.m_answers.clear();

        Clear();
        tree.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
        tree.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(pt.x + 2, pt.y));
        EXPECT_FALSE(tree.IsDragging()) << "within the threshold";
        tree.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(pt.x + 6, pt.y + 4));
        tree.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(pt.x + 6, pt.y + 4));
        std::vector<std::string> drags;
        for (const std::string& name : Notifications())
        {
            if (name == "TVN_BEGINDRAGA")
                drags.push_back(name);
        }
        EXPECT_EQ(dwDragStyle ? 0u : 1u, drags.size());
        EXPECT_FALSE(tree.IsDragging());
        tree.DestroyWindow();
    }
}

// A node's row is painted again when the node gets its first child and when
// it loses its last, open or closed: the row's button comes and goes with
// them, though no row of the node's own changes.
TEST_F(TreeTest, ARowRepaintsWhenItsNodeGetsItsFirstChildOrLosesItsLast)
{
    SECTreeCtrl& tree = MakeTree();
    for (BOOL bExpanded : {FALSE, TRUE})
    {
        SCOPED_TRACE(bExpanded ? "open" : "closed");
        tree.DeleteAllItems();
        HTREEITEM hParent = Insert("parent", TVI_ROOT, TVI_LAST, bExpanded);
        Insert("below", TVI_ROOT);
        CRect row;
        ASSERT_TRUE(tree.GetCellRect(tree.GetItemRow(hParent), 0, &row, LVCR_CELL));
        auto rowRepaints = [&] {
            CRect update;
            tree.GetUpdateRect(&update, FALSE);
            return update.IntersectRect(&update, &row) != FALSE;
        };
        tree.UpdateWindow();
        ASSERT_FALSE(rowRepaints());
        HTREEITEM hChild = Insert("child", hParent);
        EXPECT_TRUE(rowRepaints()) << "the first child came";
        tree.UpdateWindow();
        tree.DeleteItem(hChild);
        EXPECT_TRUE(rowRepaints()) << "the last child went";
    }
}

// With sub-item text storage the tree keeps further columns' texts itself;
// a column beyond the column count is refused.
TEST_F(TreeTest, SubItemTextsAreKeptByTheTree)
{
    SECTreeCtrl& tree = MakeTree();
    tree.InsertColumn(1, "Status", LVCFMT_LEFT, 80);
    tree.InsertColumn(2, "Next run", LVCFMT_LEFT, 80);
    HTREEITEM hItem = Insert("Nightly", TVI_ROOT);
    tree.StoreSubItemText(TRUE);
    EXPECT_TRUE(tree.SetSubItemText(hItem, 2, "02:00"));
    EXPECT_EQ("02:00", std::string(tree.GetItemText(hItem, 2)));
    EXPECT_EQ("02:00", std::string(tree.GetCellText(0, 2))) << "the list asks the tree for the cell";
    EXPECT_FALSE(tree.SetSubItemText(hItem, 4, "no such column")) << "beyond the column count";
    EXPECT_TRUE(tree.SetSubItemText(hItem, 0, "Nightly batch"));
    EXPECT_EQ("Nightly batch", std::string(tree.GetItemText(hItem, 0)));
}

// The drag images a derived tree may build: a text's image as large as
// the text, one image taken out of a list, and two merged side by side.
TEST_F(TreeTest, DragImagesOfTextsIconsAndMergedLists)
{
    SECTreeCtrl& tree = MakeTree();
    CClientDC dc(&tree);
    CFont* pOld = dc.SelectObject(tree.GetItemFont());
    CSize text = dc.GetTextExtent("Nightly backup", 14);
    std::unique_ptr<CImageList> pText(tree.CreateDragImage(&dc, "Nightly backup"));
    dc.SelectObject(pOld);
    ASSERT_NE(nullptr, pText);
    int cx, cy;
    ASSERT_TRUE(ImageList_GetIconSize(pText->m_hImageList, &cx, &cy));
    EXPECT_EQ(text, CSize(cx, cy));
    EXPECT_EQ(1, pText->GetImageCount());

    CImageList icons;
    icons.Create(16, 16, ILC_MASK | ILC_COLOR24, 2, 1);
    for (int i = 0; i < 2; i++)
        icons.Add(::LoadIcon(NULL, IDI_APPLICATION));
    std::unique_ptr<CImageList> pOne(tree.ImageListFromIcon(&icons, 1));
    ASSERT_NE(nullptr, pOne);
    EXPECT_EQ(1, pOne->GetImageCount());
    EXPECT_EQ(nullptr, tree.ImageListFromIcon(&icons, 2));
    std::unique_ptr<CImageList> pMerged(tree.MergeImageLists(&icons, pOne.get()));
    ASSERT_NE(nullptr, pMerged);
    ASSERT_TRUE(ImageList_GetIconSize(pMerged->m_hImageList, &cx, &cy));
    EXPECT_EQ(16 + 6 + 16, cx);
    EXPECT_EQ(nullptr, tree.MergeImageLists(&icons, NULL));
}

// Each top-level item with two levels below, lines and buttons, the second
// collapsed, the first child selected.
TEST_F(TreeTest, TreeIsPictured)
{
    SECTreeCtrl& tree = MakeTree();
    tree.SetFocus();
    HTREEITEM hServer = Insert("Server ORION", TVI_ROOT, TVI_LAST, TRUE);
    HTREEITEM hBatches = Insert("Batches", hServer, TVI_LAST, TRUE);
    for (const char* name : {"Nightly backup", "Copy logs", "Mail report"})
        Insert(name, hBatches, TVI_SORT);
    HTREEITEM hTemplates = Insert("Process templates", hServer, TVI_LAST, FALSE);
    Insert("cmd.exe", hTemplates);
    HTREEITEM hAgents = Insert("Agents", hServer, TVI_LAST, TRUE);
    Insert("ORION", hAgents);
    Insert("VEGA", hAgents);
    Insert("Server VEGA", TVI_ROOT);
    tree.RecalcLayout();
    tree.SelectItem(tree.GetChildItem(hBatches));
    SettleWindows();
    EXPECT_NE("", Picture::OfWindow(m_parent.m_hWnd).SavePng("controls_tree"));
}
