// The tree control's hierarchy on the list engine: items and their rows,
// insertion and deletion, expansion, selection, keys, mouse, styles and the
// tree notifications.
#include <controls/treectrl.h>

#include "item_text.h"

#include <tchar.h>

#include <algorithm>
#include <functional>

// Tree control built on the list engine. Each list row holds the address of its _Node in m_lParam,
// and an HTREEITEM is that same node pointer cast.
IMPLEMENT_DYNCREATE(SECTreeCtrl, SECListCtrl)

BEGIN_MESSAGE_MAP(SECTreeCtrl, SECTreeBaseC)
    ON_WM_DESTROY()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

namespace
{
// The row state bits the node carries; overlay and state-image bits go to
// the row as all-ones when any of them is set.
const UINT kNodeRowStates = TVIS_CUT | TVIS_DROPHILITED | TVIS_SELECTED;
// Overlay and state-image bits, which SetNodeItem and GetItem treat as one group.
const UINT kImageStates = TVIS_OVERLAYMASK | TVIS_STATEIMAGEMASK;
}  // namespace

// Report mode and shared image lists are set before any window exists. The root node is created at
// once, so InsertItem and lookups always find one.
SECTreeBaseC::SECTreeBaseC()
{
    m_dwListStyle |= LVS_REPORT | LVS_SHAREIMAGELISTS;
    CreateRoot();
}

// The root goes first, then the sub-item texts, then the list's row records. Those records only
// hold node pointers in m_lParam, so they are freed without touching the nodes.
SECTreeBaseC::~SECTreeBaseC()
{
    delete m_pRoot;
    delete m_pStorage;
    // The list's rows name nodes that are gone now.
    for (SECListItem* p : m_items)
        delete p;
    m_items.clear();
}

// The root is its own handle and is always expanded, so its children, the top-level items, are
// displayed. This does nothing while a root exists.
void SECTreeBaseC::CreateRoot()
{
    if (m_pRoot == NULL)
    {
        m_pRoot = CreateNode();
        m_pRoot->m_item.hItem = (HTREEITEM)m_pRoot;
        m_pRoot->SetExpanded(TRUE);
    }
}

// The list needs at least one column to show the tree. A zero-width centred column 0 is added only
// when none exists.
BOOL SECTreeBaseC::Create(DWORD dwStyle, DWORD dwExStyle, const RECT& rect, CWnd* pParentWnd, UINT nID,
                          CCreateContext* pContext)
{
    if (GetColumnCount() == 0)
        InsertColumn(0, TEXT(""), LVCFMT_CENTER, 0, 0, FALSE);
    return SECListBaseC::Create(dwStyle, dwExStyle, rect, pParentWnd, nID, pContext);
}

BOOL SECTreeBaseC::CreateWithoutExStyle(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return Create(dwStyle, 0, rect, pParentWnd, nID);
}

// The bits in 0x3F of the window style and in 0xF00000 of the extended style are moved into the
// tree's own styles. They are stripped before the list's hook and the window see the CREATESTRUCT.
void SECTreeBaseC::PreCreateHook(CREATESTRUCT& cs)
{
    ModifyTreeStyle(0, cs.style & 0x3F, FALSE);
    ModifyTreeExStyle(0, cs.dwExStyle & 0xF00000, FALSE);
    cs.style &= ~0x3Fu;
    cs.dwExStyle &= ~0xF00000u;
    SECListBaseC::PreCreateHook(cs);
}

// ---------------------------------------------------------------- nodes and rows

_Node* SECTreeBaseC::GetNodeFromItem(HTREEITEM hItem) const
{
    // NULL and TVI_ROOT both mean the root here. Any other value is taken as a node pointer
    // without being checked.
    if (hItem == NULL || hItem == TVI_ROOT)
        return m_pRoot;
    return (_Node*)hItem;
}

_Node* SECTreeBaseC::GetNodeAtRow(int nRow) const
{
    SECListItem* pItem = GetItemRecord(nRow);
    return pItem != NULL ? (_Node*)pItem->m_lParam : NULL;
}

// Linear search of the rows from nFirstRow (clamped to 0). Returns -1 when the node has no row
// because it is collapsed away, hidden, or not yet shown.
int SECTreeBaseC::FindNodeRow(const SECTreeNode* pNode, int nFirstRow) const
{
    for (int r = std::max(0, nFirstRow); r < GetItemCount(); r++)
    {
        if ((SECTreeNode*)m_items[r]->m_lParam == pNode)
            return r;
    }
    return -1;
}

// The root never has a row, so it reports -1 like a node that is not displayed.
int SECTreeBaseC::GetItemRow(HTREEITEM hItem) const
{
    if (hItem == NULL || hItem == TVI_ROOT || (_Node*)hItem == m_pRoot)
        return -1;
    return FindNodeRow((_Node*)hItem);
}

void SECTreeBaseC::RemoveNodeRow(SECTreeNode* pNode)
{
    int nRow = FindNodeRow(pNode);
    if (nRow >= 0)
        DeleteItems(nRow, 1);
}

// The list asks for a row's application value. It gets the node's lParam, not the node pointer
// stored in the row.
LPARAM SECTreeBaseC::GetItemLParam(const SECListItem* pItem) const
{
    _Node* pNode = (_Node*)pItem->m_lParam;
    return pNode != NULL ? pNode->m_item.lParam : 0;
}

// Places a new node's row right after the row of the item visible before it. The first top-level
// child goes to row 0. For example, a first child whose parent sits at row 4 finds the parent as
// its previous visible item and lands at row 5.
BOOL SECTreeBaseC::InsertNodeRow(_Node* pNode)
{
    int nRow = 0;
    if (pNode->GetParent() != m_pRoot || pNode->GetPrevSibling() != NULL)
    {
        HTREEITEM hPrev = GetPrevVisibleItem((HTREEITEM)pNode);
        int nPrev = GetItemRow(hPrev);
        nRow = nPrev >= 0 ? nPrev + 1 : 0;
    }
    SECListItem* pItem = NewItemRecord();
    pItem->m_lParam = (LPARAM)pNode;
    InsertItemRecord(nRow, pItem);
    SyncRowState(pNode, nRow);
    return TRUE;
}

// Repaints only a displayed, non-root node's row. Before the window exists, nothing is done.
void SECTreeBaseC::RedrawNodeRow(_Node* pNode)
{
    if (m_hWnd == NULL || pNode == m_pRoot || !pNode->IsNodeDisplayed())
        return;
    int nRow = FindNodeRow(pNode);
    if (nRow >= 0)
        InvalidateItemRange(nRow, nRow);
}

// A new row takes the node's selection, so that the two never disagree.
void SECTreeBaseC::SyncRowState(_Node* pNode, int nRow)
{
    // The node's selected bit is pushed to the new row. If the row was already selected, the node
    // takes the bit instead.
    if (pNode->m_item.state & TVIS_SELECTED)
        AddToSelection(nRow);
    else if (IsItemSelected(nRow))
        pNode->m_item.state |= TVIS_SELECTED;
}

// Adds rows for a just-expanded node's visible descendants, in pre-order, directly under nRow.
// Hidden children are skipped along with their subtrees, and only expanded children are descended
// into. All rows go in with one InsertItemRecords call; the count inserted is returned.
int SECTreeBaseC::InsertChildRows(_Node* pNode, int nRow)
{
    std::vector<SECListItem*> rows;
    std::vector<_Node*> nodes;
    std::function<void(_Node*)> add = [&](_Node* pParent) {
        for (_Node* p = (_Node*)pParent->GetFirstChild(); p != NULL; p = (_Node*)p->GetNextSibling())
        {
            if (p->m_flags & TVNF_HIDDEN)
                continue;
            SECListItem* pItem = NewItemRecord();
            pItem->m_lParam = (LPARAM)p;
            rows.push_back(pItem);
            nodes.push_back(p);
            if (p->IsExpanded())
                add(p);
        }
    };
    add(pNode);
    InsertItemRecords(nRow + 1, rows);
    for (size_t i = 0; i < nodes.size(); i++)
        SyncRowState(nodes[i], nRow + 1 + (int)i);
    return (int)rows.size();
}

// A node's descendants occupy the rows directly after it, so the scan stops at the first row that
// is not a descendant. Both the list's selection and the node's selected bit are cleared before
// the rows go, so no node keeps a selection without a row.
void SECTreeBaseC::RemoveChildRows(_Node* pNode, int nRow)
{
    int nCount = 0;
    for (int r = nRow + 1; r < GetItemCount() && pNode->IsAncestorOf(GetNodeAtRow(r)); r++)
    {
        if (IsItemSelected(r))
            SECListBaseC::SetItemState(r, 0, LVIS_SELECTED);
        GetNodeAtRow(r)->m_item.state &= ~TVIS_SELECTED;
        nCount++;
    }
    if (nCount > 0)
        DeleteItems(nRow + 1, nCount);
}

// Rebuilds the rows from the tree. First, rows of nodes no longer displayed are removed, scanning
// from the bottom so deletions do not shift rows not yet visited. Then a pre-order walk inserts a
// row wherever the expected node is missing. Existing rows are assumed to be in tree order
// already.
void SECTreeBaseC::SyncRows()
{
    for (int r = GetItemCount() - 1; r >= 0; r--)
    {
        _Node* pNode = GetNodeAtRow(r);
        if (!pNode->IsNodeDisplayed())
        {
            if (IsItemSelected(r))
                SECListBaseC::SetItemState(r, 0, LVIS_SELECTED);
            pNode->m_item.state &= ~TVIS_SELECTED;
            DeleteItems(r, 1);
        }
    }
    int nRow = 0;
    std::function<void(_Node*)> walk = [&](_Node* pParent) {
        for (_Node* p = (_Node*)pParent->GetFirstChild(); p != NULL; p = (_Node*)p->GetNextSibling())
        {
            if (p->m_flags & TVNF_HIDDEN)
                continue;
            if (GetNodeAtRow(nRow) != p)
            {
                SECListItem* pItem = NewItemRecord();
                pItem->m_lParam = (LPARAM)p;
                InsertItemRecord(nRow, pItem);
                SyncRowState(p, nRow);
            }
            nRow++;
            if (p->IsExpanded())
                walk(p);
        }
    };
    walk(m_pRoot);
}

// ---------------------------------------------------------------- navigation

HTREEITEM SECTreeBaseC::GetChildItem(HTREEITEM hItem) const
{
    _Node* pNode = GetNodeFromItem(hItem);
    return pNode != NULL ? (HTREEITEM)pNode->GetFirstChild() : NULL;
}

HTREEITEM SECTreeBaseC::GetNextSiblingItem(HTREEITEM hItem) const
{
    _Node* pNode = GetNodeFromItem(hItem);
    return pNode != NULL ? (HTREEITEM)pNode->GetNextSibling() : NULL;
}

// Top-level items report NULL rather than the root, as tree-view callers expect.
HTREEITEM SECTreeBaseC::GetParentItem(HTREEITEM hItem) const
{
    _Node* pNode = GetNodeFromItem(hItem);
    if (pNode == NULL || pNode->GetParent() == m_pRoot)
        return NULL;
    return (HTREEITEM)pNode->GetParent();
}

// For a node with a row, the answer is the previous row's node, or NULL on row 0. For a node
// without a row, it walks back through GetPrevNode to the first displayed node or to the root.
// InsertNodeRow reads the root as "row 0".
HTREEITEM SECTreeBaseC::GetPrevVisibleItem(HTREEITEM hItem) const
{
    if (hItem == NULL || hItem == TVI_ROOT || (_Node*)hItem == m_pRoot)
        return NULL;
    _Node* pNode = (_Node*)hItem;
    int nRow = FindNodeRow(pNode);
    if (nRow >= 0)
        return nRow > 0 ? (HTREEITEM)GetNodeAtRow(nRow - 1) : NULL;
    for (SECTreeNode* p = pNode->GetPrevNode(); p != NULL; p = p->GetPrevNode())
    {
        if (p == m_pRoot || p->IsNodeDisplayed())
            return (HTREEITEM)p;
    }
    return NULL;
}

// The tree's caret is the list's focus row. The result is NULL when no node sits at m_nFocusRow.
HTREEITEM SECTreeBaseC::GetSelectedItem() const
{
    return (HTREEITEM)GetNodeAtRow(m_nFocusRow);
}

// Climbs from hItem to its top-level ancestor and returns that ancestor's first child. NULL and
// TVI_ROOT give the root's first child.
HTREEITEM SECTreeBaseC::GetRootItem(HTREEITEM hItem) const
{
    if (hItem == NULL || hItem == TVI_ROOT)
        return (HTREEITEM)m_pRoot->GetFirstChild();
    SECTreeNode* pTop = (_Node*)hItem;
    while (pTop->GetParent() != NULL && pTop->GetParent() != m_pRoot)
        pTop = pTop->GetParent();
    return (HTREEITEM)pTop->GetFirstChild();
}

BOOL SECTreeBaseC::ItemHasChildren(HTREEITEM hItem) const
{
    _Node* pNode = GetNodeFromItem(hItem);
    return pNode != NULL && pNode->GetFirstChild() != NULL;
}

// TRUE only for a node with no children yet whose cChildren, asked from the owner through
// TVN_GETDISPINFO when it is a callback, is above 0. Expand and the arrow keys use this to open
// nodes whose children are added on demand.
BOOL SECTreeBaseC::ItemAnnouncesChildren(HTREEITEM hItem)
{
    _Node* pNode = GetNodeFromItem(hItem);
    if (pNode == NULL || pNode->GetFirstChild() != NULL)
        return FALSE;
    TVITEM tvi = {};
    tvi.mask = TVIF_CHILDREN | TVIF_HANDLE;
    tvi.hItem = (HTREEITEM)pNode;
    GetNodeItem(&tvi, FALSE, TRUE);
    return tvi.cChildren > 0;
}

BOOL SECTreeBaseC::IsItemExpanded(HTREEITEM hItem) const
{
    _Node* pNode = GetNodeFromItem(hItem);
    return pNode != NULL && pNode->IsExpanded();
}

// ---------------------------------------------------------------- item data

UINT SECTreeBaseC::ApplyItemToNode(_Node* pNode, const TVITEM* pItem)
{
    UINT nReported = 0;
    TVITEM& item = pNode->m_item;
    if (pItem->mask & TVIF_CHILDREN)
    {
        if (item.cChildren == I_CHILDRENCALLBACK)
            nReported |= TVIF_CHILDREN;
        else
            item.cChildren = pItem->cChildren;
    }
    if (pItem->mask & TVIF_IMAGE)
    {
        if (item.iImage == I_IMAGECALLBACK)
            nReported |= TVIF_IMAGE;
        else
            item.iImage = pItem->iImage;
    }
    if (pItem->mask & TVIF_SELECTEDIMAGE)
    {
        if (item.iSelectedImage == I_IMAGECALLBACK)
            nReported |= TVIF_SELECTEDIMAGE;
        else
            item.iSelectedImage = pItem->iSelectedImage;
    }
    if (pItem->mask & TVIF_PARAM)
        item.lParam = pItem->lParam;
    if (pItem->mask & TVIF_STATE)
        item.state = (pItem->state & pItem->stateMask) | (item.state & ~pItem->stateMask);
    if (pItem->mask & TVIF_TEXT)
    {
        if (pItem->pszText == LPSTR_TEXTCALLBACK)
        {
            if (item.pszText != NULL && item.pszText != LPSTR_TEXTCALLBACK)
                delete[] item.pszText;
            item.pszText = LPSTR_TEXTCALLBACK;
            nReported |= TVIF_TEXT;
        }
        else if (item.pszText == LPSTR_TEXTCALLBACK)
            nReported |= TVIF_TEXT;
        else
        {
            if (item.pszText != NULL)
                delete[] item.pszText;
            item.pszText = pItem->pszText != NULL ? CopyText(pItem->pszText) : NULL;
            // New text invalidates any split form of the label kept for the node.
            pNode->m_bSplit = FALSE;
        }
    }
    return nReported;
}

// Writes a TVITEM into its node, tells the owner about callback fields through TVN_SETDISPINFO,
// and mirrors state and image onto the node's row when it has one. Rows of undisplayed nodes are
// left alone and TRUE is still returned.
BOOL SECTreeBaseC::SetNodeItem(TVITEM* pItem)
{
    _Node* pNode = GetNodeFromItem(pItem->hItem);
    if (pNode == NULL)
        return FALSE;
    UINT nReported = ApplyItemToNode(pNode, pItem);
    if (nReported != 0)
    {
        TVITEM copy = *pItem;
        copy.mask = nReported;
        NotifySetTreeDispInfo(&copy);
    }
    int nRow = GetItemRow((HTREEITEM)pNode);
    if (nRow < 0)
        return TRUE;
    LVITEM lvi = {};
    lvi.iItem = nRow;
    if (pItem->mask & TVIF_STATE)
    {
        lvi.mask |= LVIF_STATE;
        lvi.stateMask = pItem->stateMask & kNodeRowStates;
        lvi.state = pItem->state & kNodeRowStates;
        // If any overlay or state-image bit is in the mask, the row receives the whole group. It
        // is set to all ones when the node has any of them, and cleared otherwise.
        if (pItem->stateMask & kImageStates)
        {
            lvi.stateMask |= kImageStates;
            lvi.state |= (pNode->m_item.state & kImageStates) ? kImageStates : 0;
        }
    }
    if (pItem->mask & TVIF_IMAGE)
    {
        lvi.mask |= LVIF_IMAGE | LVIF_DI_SETITEM;
        lvi.iImage = pItem->iImage;
    }
    if (lvi.mask != 0)
        SECListBaseC::SetItem(&lvi, TRUE);
    BOOL bDrop = (pItem->mask & TVIF_STATE) && (pItem->stateMask & TVIS_DROPHILITED);
    // Text, image, drop-highlight or image-state changes alter the row's look. They reset its
    // height and redraw it, except while that row's label is being edited.
    if (((pItem->mask & (TVIF_TEXT | TVIF_IMAGE)) ||
         ((pItem->mask & TVIF_STATE) && (pItem->stateMask & (TVIS_DROPHILITED | kImageStates)))) &&
        nRow != m_nEditRow)
    {
        ResetNodeHeight((HTREEITEM)pNode);
        RedrawTreeItems((HTREEITEM)pNode, FALSE, FALSE, FALSE, bDrop);
    }
    return TRUE;
}

// A node without a text reads as the empty string.
BOOL SECTreeBaseC::GetNodeItem(TVITEM* pItem, BOOL bCopyText, BOOL bNotify)
{
    // Reads the masked fields from the node. Callback fields are collected in nAsk. With bNotify,
    // the owner fills them through TVN_GETDISPINFO, and afterwards the caller's other mask bits
    // are put back. Without bCopyText, pszText points into the node's own buffer.
    _Node* pNode = GetNodeFromItem(pItem->hItem);
    if (pNode == NULL)
        return FALSE;
    const TVITEM& item = pNode->m_item;
    UINT nAsk = 0;
    if (pItem->mask & TVIF_CHILDREN)
    {
        pItem->cChildren = item.cChildren;
        if (item.cChildren == I_CHILDRENCALLBACK)
            nAsk |= TVIF_CHILDREN;
    }
    if (pItem->mask & TVIF_IMAGE)
    {
        pItem->iImage = item.iImage;
        if (item.iImage == I_IMAGECALLBACK)
            nAsk |= TVIF_IMAGE;
    }
    if (pItem->mask & TVIF_SELECTEDIMAGE)
    {
        pItem->iSelectedImage = item.iSelectedImage;
        if (item.iSelectedImage == I_IMAGECALLBACK)
            nAsk |= TVIF_SELECTEDIMAGE;
    }
    if (pItem->mask & TVIF_PARAM)
        pItem->lParam = item.lParam;
    if (pItem->mask & TVIF_STATE)
        pItem->state = item.state & pItem->stateMask;
    if (pItem->mask & TVIF_TEXT)
    {
        if (item.pszText == LPSTR_TEXTCALLBACK)
        {
            nAsk |= TVIF_TEXT;
            if (!bNotify)
                pItem->pszText = LPSTR_TEXTCALLBACK;
            else if (pItem->pszText != NULL && pItem->cchTextMax > 0)
                pItem->pszText[0] = 0;
        }
        else if (bCopyText)
        {
            if (pItem->pszText != NULL && pItem->cchTextMax > 0)
                lstrcpyn(pItem->pszText, item.pszText != NULL ? item.pszText : TEXT(""), pItem->cchTextMax);
        }
        else
            pItem->pszText = item.pszText != NULL ? item.pszText : (LPTSTR)TEXT("");
    }
    if (bNotify && nAsk != 0)
    {
        // The owner gets the item's application value to find its data.
        pItem->lParam = item.lParam;
        UINT nMask = pItem->mask;
        pItem->mask = nAsk;
        NotifyGetTreeDispInfo(pItem);
        pItem->mask |= nMask & ~nAsk;
    }
    return TRUE;
}

BOOL SECTreeBaseC::SetItemText(HTREEITEM hItem, LPCTSTR lpszText)
{
    TVITEM tvi = {};
    tvi.mask = TVIF_HANDLE | TVIF_TEXT;
    tvi.hItem = hItem;
    tvi.pszText = (LPTSTR)lpszText;
    return SetNodeItem(&tvi);
}

BOOL SECTreeBaseC::SetItemImage(HTREEITEM hItem, int nImage, int nSelectedImage)
{
    TVITEM tvi = {};
    tvi.mask = TVIF_HANDLE | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    tvi.hItem = hItem;
    tvi.iImage = nImage;
    tvi.iSelectedImage = nSelectedImage;
    return SetNodeItem(&tvi);
}

BOOL SECTreeBaseC::SetItemState(HTREEITEM hItem, UINT nState, UINT nStateMask)
{
    TVITEM tvi = {};
    tvi.mask = TVIF_HANDLE | TVIF_STATE;
    tvi.hItem = hItem;
    tvi.state = nState;
    tvi.stateMask = nStateMask;
    return SetNodeItem(&tvi);
}

BOOL SECTreeBaseC::SetItemData(HTREEITEM hItem, DWORD_PTR dwData)
{
    TVITEM tvi = {};
    tvi.mask = TVIF_HANDLE | TVIF_PARAM;
    tvi.hItem = hItem;
    tvi.lParam = (LPARAM)dwData;
    return SetNodeItem(&tvi);
}

DWORD_PTR SECTreeBaseC::GetItemData(HTREEITEM hItem) const
{
    _Node* pNode = GetNodeFromItem(hItem);
    return pNode != NULL ? (DWORD_PTR)pNode->m_item.lParam : 0;
}

// Column 0 comes from the node through the shared m_pszScratch buffer, so text callbacks are
// resolved. Other columns come from the sub-item storage when it is on, and otherwise from the
// list cell of the item's row. An item without a row has no cell and gives an empty string.
CString SECTreeBaseC::GetItemText(HTREEITEM hItem, int nCol)
{
    if (nCol == 0)
    {
        TVITEM tvi = {};
        tvi.mask = TVIF_TEXT | TVIF_HANDLE;
        tvi.hItem = hItem;
        tvi.pszText = m_pszScratch;
        tvi.cchTextMax = kListTextMax;
        m_pszScratch[0] = 0;
        if (!GetNodeItem(&tvi, TRUE, TRUE))
            return CString();
        return CString(tvi.pszText != NULL && tvi.pszText != LPSTR_TEXTCALLBACK ? tvi.pszText : TEXT(""));
    }
    if (m_pStorage != NULL)
    {
        m_pStorage->GetText(hItem, nCol, m_pszScratch, kListTextMax);
        return CString(m_pszScratch);
    }
    int nRow = GetItemRow(hItem);
    return nRow >= 0 ? GetCellText(nRow, nCol) : CString();
}

// Switching storage on keeps an existing store. Switching it off deletes all texts stored so far.
BOOL SECTreeBaseC::StoreSubItemText(BOOL bStore)
{
    if (bStore && m_pStorage == NULL)
        m_pStorage = new SECSubItemTextStorage;
    else if (!bStore)
    {
        delete m_pStorage;
        m_pStorage = NULL;
    }
    return TRUE;
}

// With storage on, column numbers up to GetColumnCount() are accepted and the text is kept per
// item, even for items without a row. Without storage, only items with a row can take sub-item
// text.
BOOL SECTreeBaseC::SetSubItemText(HTREEITEM hItem, int nCol, LPCTSTR lpszText)
{
    if (nCol == 0)
        return SetItemText(hItem, lpszText);
    if (m_pStorage != NULL)
    {
        if (nCol > GetColumnCount() || !m_pStorage->SetText(hItem, nCol, lpszText))
            return FALSE;
        ResetNodeHeight(hItem);
        RedrawTreeItems(hItem, FALSE, TRUE, TRUE, FALSE);
        return TRUE;
    }
    int nRow = GetItemRow(hItem);
    return nRow >= 0 && SECListBaseC::SetItemText(nRow, nCol, lpszText);
}

// Requires LVFF_FLAGS in the mask. The node keeps every masked flag, but only the grayed and
// hidden bits are passed to its row. Rows are not added or removed here.
BOOL SECTreeBaseC::SetNodeFlags(HTREEITEM hItem, const SECListItemFlags& flags)
{
    _Node* pNode = GetNodeFromItem(hItem);
    if (pNode == NULL || !(flags.mask & LVFF_FLAGS))
        return FALSE;
    pNode->m_flags = (flags.value & flags.valueMask) | (pNode->m_flags & ~flags.valueMask);
    int nRow = GetItemRow(hItem);
    if (nRow >= 0)
    {
        SECListItemFlags row = flags;
        row.value &= TVNF_GRAYED | TVNF_HIDDEN;
        row.valueMask &= TVNF_GRAYED | TVNF_HIDDEN;
        SECListBaseC::SetItemFlags(nRow, row);
    }
    return TRUE;
}

// When any flags are callbacks, the owner supplies them, and only if bNotify is set; otherwise
// flags are left untouched. Otherwise only the grayed and hidden bits asked for in valueMask are
// reported, and all other bits read as 0.
BOOL SECTreeBaseC::GetNodeFlags(HTREEITEM hItem, SECListItemFlags& flags, BOOL bNotify)
{
    _Node* pNode = GetNodeFromItem(hItem);
    if (pNode == NULL)
        return FALSE;
    if (m_nFlagsCallbackMask != 0)
    {
        if (bNotify)
            NotifyGetFlagsDispInfo(hItem, flags);
        return TRUE;
    }
    flags.value = 0;
    if ((flags.valueMask & TVNF_GRAYED) && pNode->IsNodeGrayed())
        flags.value |= TVNF_GRAYED;
    if ((flags.valueMask & TVNF_HIDDEN) && pNode->IsNodeHidden())
        flags.value |= TVNF_HIDDEN;
    return TRUE;
}

// Sorting compares column-0 texts without regard to case, with callback texts resolved first.
int SECTreeBaseC::CompareItems(HTREEITEM hA, HTREEITEM hB)
{
    CString a = GetItemText(hA, 0);
    CString b = GetItemText(hB, 0);
    return lstrcmpi(a, b);
}

// ---------------------------------------------------------------- the list's item calls

BOOL SECTreeBaseC::SetItem(const LVITEM* pItem, BOOL bRedraw)
{
    // A column-0 change to a row that has a node goes to the node: text, image, application value
    // and node state bits. Everything else goes on to the list. Sub-items, and rows without a
    // node, go straight to the list.
    _Node* pNode = GetNodeAtRow(pItem->iItem);
    if (pItem->iSubItem != 0 || pNode == NULL)
        return SECListBaseC::SetItem(pItem, bRedraw);
    TVITEM tvi = {};
    tvi.hItem = (HTREEITEM)pNode;
    tvi.mask = TVIF_HANDLE;
    if (pItem->mask & LVIF_TEXT)
    {
        tvi.mask |= TVIF_TEXT;
        tvi.pszText = pItem->pszText;
    }
    if (pItem->mask & LVIF_IMAGE)
    {
        tvi.mask |= TVIF_IMAGE;
        tvi.iImage = pItem->iImage;
    }
    // The row's node is the list item's value; an application value given
    // through the list is the node's.
    if (pItem->mask & LVIF_PARAM)
    {
        tvi.mask |= TVIF_PARAM;
        tvi.lParam = pItem->lParam;
    }
    UINT nNodeStates = pItem->stateMask & (kNodeRowStates | kImageStates);
    if ((pItem->mask & LVIF_STATE) && nNodeStates != 0)
    {
        tvi.mask |= TVIF_STATE;
        tvi.stateMask = nNodeStates;
        tvi.state = pItem->state & nNodeStates;
    }
    if (tvi.mask != TVIF_HANDLE)
        SetNodeItem(&tvi);
    // The fields already given to the node are taken out. LVIF_STATE is dropped when no list-only
    // state bits remain. If nothing is left, the call counts as done.
    LVITEM rest = *pItem;
    rest.mask &= ~(LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM);
    rest.stateMask &= ~nNodeStates;
    if (!(rest.mask & LVIF_STATE) || rest.stateMask == 0)
        rest.mask &= ~LVIF_STATE;
    return rest.mask == 0 || SECListBaseC::SetItem(&rest, bRedraw);
}

// Merges two sources for column 0. Focus, selection and drop-highlight come from the list's own
// row state. Text, image, cut and image-state bits come from the node. lParam is always the node's
// application value, never the row's stored node pointer.
BOOL SECTreeBaseC::GetItem(LVITEM* pItem, BOOL bCopyText, BOOL bNotify)
{
    _Node* pNode = GetNodeAtRow(pItem->iItem);
    if (pItem->iSubItem != 0 || pNode == NULL)
        return SECListBaseC::GetItem(pItem, bCopyText, bNotify);
    LVITEM rest = *pItem;
    rest.mask &= ~(LVIF_TEXT | LVIF_IMAGE);
    if (!SECListBaseC::GetItem(&rest, bCopyText, FALSE))
        return FALSE;
    TVITEM tvi = {};
    tvi.hItem = (HTREEITEM)pNode;
    tvi.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM;
    tvi.stateMask = (UINT)-1;
    if (pItem->mask & LVIF_TEXT)
    {
        tvi.mask |= TVIF_TEXT;
        tvi.pszText = pItem->pszText;
        tvi.cchTextMax = pItem->cchTextMax;
    }
    if (pItem->mask & LVIF_IMAGE)
        tvi.mask |= TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    GetNodeItem(&tvi, bCopyText, bNotify);
    if (pItem->mask & LVIF_TEXT)
        pItem->pszText = tvi.pszText;
    if (pItem->mask & LVIF_IMAGE)
        pItem->iImage = NodeImage(pNode);
    if (pItem->mask & LVIF_STATE)
        pItem->state = (rest.state & (LVIS_FOCUSED | LVIS_SELECTED | LVIS_DROPHILITED)) |
                       (tvi.state & (TVIS_CUT | kImageStates) & pItem->stateMask);
    pItem->lParam = pNode->m_item.lParam;
    return TRUE;
}

BOOL SECTreeBaseC::SetItemFlags(int nRow, const SECListItemFlags& flags)
{
    _Node* pNode = GetNodeAtRow(nRow);
    return pNode != NULL && SetNodeFlags((HTREEITEM)pNode, flags);
}

BOOL SECTreeBaseC::GetItemFlags(int nRow, SECListItemFlags& flags, BOOL bNotify)
{
    _Node* pNode = GetNodeAtRow(nRow);
    return pNode != NULL && GetNodeFlags((HTREEITEM)pNode, flags, bNotify);
}

// A row uses callbacks if its node has any callback field, or if the list's own record does.
BOOL SECTreeBaseC::HasCallbacks(int nRow) const
{
    _Node* pNode = GetNodeAtRow(nRow);
    if (pNode != NULL && (pNode->m_item.pszText == LPSTR_TEXTCALLBACK || pNode->m_item.iImage == I_IMAGECALLBACK ||
                          pNode->m_item.iSelectedImage == I_IMAGECALLBACK ||
                          pNode->m_item.cChildren == I_CHILDRENCALLBACK))
        return TRUE;
    return SECListBaseC::HasCallbacks(nRow);
}

// ---------------------------------------------------------------- insertion

HTREEITEM SECTreeBaseC::InsertItem(LPCTSTR lpszItem, HTREEITEM hParent, HTREEITEM hInsertAfter)
{
    TVINSERTSTRUCT tvis = {};
    tvis.hParent = hParent;
    tvis.hInsertAfter = hInsertAfter;
    tvis.item.mask = TVIF_TEXT;
    tvis.item.pszText = (LPTSTR)lpszItem;
    return InsertItem(&tvis);
}

// Where a new node goes among the children of pParent, as AddChild takes
// it: 0 first, 2 last, or the child it follows.
UINT_PTR SECTreeBaseC::ResolveInsertPosition(HTREEITEM hAfter, _Node* pNode, _Node* pParent)
{
    // TVI_ROOT, TVI_LAST and NULL all append.
    if (hAfter == TVI_ROOT || hAfter == TVI_LAST || hAfter == NULL)
        return 2;
    if (hAfter == TVI_FIRST)
        return 0;
    if (hAfter == TVI_SORT || hAfter == TVI_SORTREVERSE)
    {
        // After the last child that does not sort after the new node.
        int nSign = hAfter == TVI_SORT ? 1 : -1;
        UINT_PTR nPosition = 0;
        for (SECTreeNode* p = pParent->GetFirstChild(); p != NULL; p = p->GetNextSibling())
        {
            // Example: children "a" and "c", inserting "b" with TVI_SORT. "a" compares below "b",
            // so the position becomes "a". "c" compares above, so the loop stops and "b" goes
            // after "a". A result of 0 means no child sorts first, and the node becomes the first
            // child.
            if (nSign * CompareItems((HTREEITEM)p, (HTREEITEM)pNode) > 0)
                break;
            nPosition = (UINT_PTR)p;
        }
        return nPosition;
    }
    // A named sibling is used only when the parent already has children. Under an empty parent the
    // node is appended.
    return pParent->GetFirstChild() != NULL ? (UINT_PTR)hAfter : 2;
}

// Creates the node, applies the given item, finds its place, links it under the parent and gives
// it a row if it is displayed. The returned handle is the node's address. The root is recreated
// first in case DeleteNode has freed it.
HTREEITEM SECTreeBaseC::InsertItem(LPTVINSERTSTRUCT lpInsert)
{
    CreateRoot();
    _Node* pParent = GetNodeFromItem(lpInsert->hParent);
    _Node* pNode = CreateNode();
    pNode->m_item.hItem = (HTREEITEM)pNode;
    TVITEM item = lpInsert->item;
    item.mask |= TVIF_HANDLE;
    item.hItem = (HTREEITEM)pNode;
    UINT nReported = ApplyItemToNode(pNode, &item);
    if (nReported != 0)
    {
        TVITEM copy = item;
        copy.mask = nReported;
        NotifySetTreeDispInfo(&copy);
    }
    UINT_PTR nPosition = ResolveInsertPosition(lpInsert->hInsertAfter, pNode, pParent);
    if (!pParent->AddChild(pNode, nPosition))
    {
        // Nothing refers to the node yet: it goes, and the caller hears NULL.
        pNode->m_pParent = NULL;
        delete pNode;
        return NULL;
    }
    // A new node starts collapsed unless TVIS_EXPANDED is both in the state mask and in the state.
    BOOL bExpanded = (item.mask & TVIF_STATE) && (item.stateMask & TVIS_EXPANDED) && (item.state & TVIS_EXPANDED);
    pNode->SetExpanded(bExpanded);
    // Without a window, or under a collapsed or hidden ancestor, no row is made. EnsureVisible and
    // SyncRows add it later.
    if (m_hWnd != NULL && pNode->IsNodeDisplayed())
        InsertNodeRow(pNode);
    // A parent that just got its first child changes look, so its row is repainted.
    if (pParent->GetFirstChild() == pNode && pNode->GetNextSibling() == NULL)
        RedrawNodeRow(pParent);
    if (m_bAutoRelayout && m_hWnd != NULL)
    {
        ResetItemHeights();
        Invalidate();
    }
    return (HTREEITEM)pNode;
}

// ---------------------------------------------------------------- deletion

BOOL SECTreeBaseC::DeleteItem(HTREEITEM hItem)
{
    // Heights and the whole window are refreshed after a deletion only when auto-relayout is on.
    if (!DeleteNode(hItem))
        return FALSE;
    if (m_bAutoRelayout && m_hWnd != NULL)
    {
        ResetItemHeights();
        Invalidate();
    }
    return TRUE;
}

BOOL SECTreeBaseC::DeleteAllItems()
{
    return DeleteItem(TVI_ROOT);
}

// Only TVI_ROOT names the root here: NULL is no item and deletes nothing.
BOOL SECTreeBaseC::DeleteNode(HTREEITEM hItem)
{
    if (hItem == NULL)
        return FALSE;
    // Deleting the root frees every node leaf by leaf, without removing rows one by one, and then
    // builds a fresh root. The tree therefore always has a root afterwards.
    if (hItem == TVI_ROOT || (_Node*)hItem == m_pRoot)
    {
        // The rows go first: the owner's TVN_DELETEITEM handlers may look at
        // the list, whose rows must not name the nodes already freed.
        SECListBaseC::DeleteAllItems();
        if (m_pRoot != NULL)
        {
            while (_Node* pLeaf = (_Node*)m_pRoot->GetFirstLeaf())
                DeleteOneNode(pLeaf, FALSE);
            delete m_pRoot;
            m_pRoot = NULL;
        }
        CreateRoot();
        return TRUE;
    }
    _Node* pNode = (_Node*)hItem;
    // Leaves are deleted first, because DeleteOneNode refuses any node that still has children.
    while (_Node* pLeaf = (_Node*)pNode->GetFirstLeaf())
        DeleteOneNode(pLeaf, TRUE);
    return DeleteOneNode(pNode, TRUE);
}

// Deletes one childless node: its row (when asked and a window exists), its link, and then the
// node itself. TVN_DELETEITEM is sent only while a window exists. A node with children returns
// FALSE untouched.
BOOL SECTreeBaseC::DeleteOneNode(_Node* pNode, BOOL bRemoveRow)
{
    if (pNode->GetFirstChild() != NULL)
        return FALSE;
    if (m_hWnd != NULL && bRemoveRow)
    {
        int nRow = FindNodeRow(pNode);
        if (nRow >= 0)
            DeleteItems(nRow, 1);
    }
    _Node* pParent = (_Node*)pNode->GetParent();
    pNode->Unlink();
    // A parent left without children is repainted so its row shows the change.
    if (bRemoveRow && pParent != NULL && pParent->GetFirstChild() == NULL)
        RedrawNodeRow(pParent);
    if (m_hWnd != NULL)
        NotifyDeleteTreeItem((HTREEITEM)pNode);
    delete pNode;
    return TRUE;
}

// ---------------------------------------------------------------- expansion

BOOL SECTreeBaseC::Expand(HTREEITEM hItem, UINT nCode, BOOL bRedraw)
{
    // Expands, collapses or toggles a node, with TVN_ITEMEXPANDING before the change and
    // TVN_ITEMEXPANDED after it. A childless node that announces no children returns TRUE at once,
    // with no notification.
    _Node* pNode = GetNodeFromItem(hItem);
    if (pNode == NULL)
        return FALSE;
    if (pNode->GetFirstChild() == NULL && !ItemAnnouncesChildren(hItem))
        return TRUE;
    if ((nCode & 0xFF) == TVE_TOGGLE)
        nCode = pNode->IsExpanded() ? TVE_COLLAPSE : TVE_EXPAND;
    // An owner answer of 1 vetoes the change. Children the owner inserts while handling this
    // notification are seen by the first-child check below.
    if (NotifyItemExpanding((HTREEITEM)pNode, nCode) == 1)
        return FALSE;
    BOOL bResult = TRUE;
    int nRow = GetItemRow((HTREEITEM)pNode);
    // The root counts as having a row, at -1, so expanding it inserts rows from row 0. Other nodes
    // without a row only change their expanded flag.
    BOOL bHasRow = nRow >= 0 || pNode == m_pRoot;
    if (nCode == TVE_EXPAND)
    {
        if (!pNode->IsExpanded())
        {
            // A node that announced children but got none is not marked expanded, and the call
            // returns FALSE.
            if (pNode->GetFirstChild() == NULL)
                bResult = FALSE;
            else
            {
                pNode->SetExpanded(TRUE);
                if (bHasRow && m_hWnd != NULL)
                    InsertChildRows(pNode, nRow);
            }
        }
    }
    else if (nCode == TVE_COLLAPSE || nCode == TVE_COLLAPSERESET || nCode == (TVE_COLLAPSE | TVE_COLLAPSERESET))
    {
        if (pNode->IsExpanded())
        {
            // If the focus row lies inside the subtree being collapsed, focus and selection move
            // to the node itself before its child rows disappear. Otherwise the caret would be
            // left on a removed row.
            _Node* pFocus = GetNodeAtRow(m_nFocusRow);
            if (pFocus != NULL && pNode->IsAncestorOf(pFocus) && nRow >= 0)
            {
                int nOld = m_nFocusRow;
                NotifySelChanging(nRow, nOld, 1);
                SelectNode((HTREEITEM)pNode);
                NotifySelChanged(nRow, nOld, 1);
            }
            pNode->SetExpanded(FALSE);
            if (bHasRow && m_hWnd != NULL)
                RemoveChildRows(pNode, nRow);
        }
        // TVE_COLLAPSERESET also deletes the children after the collapse, so the next expand can
        // ask for them afresh.
        if (nCode & TVE_COLLAPSERESET)
        {
            while (SECTreeNode* pChild = pNode->GetFirstChild())
                DeleteNode((HTREEITEM)pChild);
        }
    }
    else
        return TRUE;
    NotifyItemExpanded((HTREEITEM)pNode, nCode);
    if (bRedraw && m_hWnd != NULL && bResult)
    {
        if (nCode == TVE_EXPAND && pNode->GetLastChild() != NULL)
            EnsureVisible((HTREEITEM)pNode->GetLastChild(), TRUE);
        // If recomputing heights changes the client rectangle, for example when a scroll bar
        // appears or goes, everything is repainted. Otherwise only the node's rows are.
        CRect before;
        GetClientRect(&before);
        ResetItemHeights();
        CRect after;
        GetClientRect(&after);
        if (before == after)
            RedrawTreeItems((HTREEITEM)pNode, FALSE, TRUE, TRUE, FALSE);
        else
            Invalidate();
    }
    return bResult;
}

// Expands the node and then every child in turn, all without drawing, and redraws once at the top.
// A node that cannot expand stops the recursion at that branch.
BOOL SECTreeBaseC::ExpandAll(HTREEITEM hItem, BOOL bRedraw)
{
    _Node* pNode = GetNodeFromItem(hItem);
    if (pNode == NULL || !Expand(hItem, TVE_EXPAND, FALSE))
        return FALSE;
    for (SECTreeNode* p = pNode->GetFirstChild(); p != NULL; p = p->GetNextSibling())
        ExpandAll((HTREEITEM)p, FALSE);
    if (bRedraw && m_hWnd != NULL)
    {
        ResetItemHeights();
        Invalidate();
    }
    return TRUE;
}

// ---------------------------------------------------------------- selection and visibility

BOOL SECTreeBaseC::SelectNode(HTREEITEM hItem)
{
    // Only a node with a row can take focus and selection.
    int nRow = GetItemRow(hItem);
    if (nRow < 0)
        return FALSE;
    SetFocusAndSelect(nRow, TRUE);
    return TRUE;
}

// Makes the item visible first, which expands its ancestors. For TVGN_CARET, a TVN_SELCHANGING
// answer of 1 cancels the selection. Action code 2 reports TVC_UNKNOWN to the owner.
BOOL SECTreeBaseC::Select(HTREEITEM hItem, UINT nCode)
{
    if (!EnsureVisible(hItem, FALSE))
        return FALSE;
    switch (nCode)
    {
    case TVGN_FIRSTVISIBLE:
        return SelectSetFirstVisible(hItem);
    case TVGN_DROPHILITE:
        return SelectDropTarget(hItem, TRUE);
    case TVGN_CARET:
    {
        int nRow = GetItemRow(hItem);
        int nOld = m_nFocusRow;
        if (NotifySelChanging(nRow, nOld, 2) == 1)
            return FALSE;
        if (SelectNode(hItem))
            NotifySelChanged(nRow, nOld, 2);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

// Adds the row to the selection under the usual change notifications. Without TVXS_MULTISEL it
// then also makes the item the caret through Select.
BOOL SECTreeBaseC::SelectItem(HTREEITEM hItem)
{
    if (!EnsureVisible(hItem, FALSE))
        return FALSE;
    int nRow = GetItemRow(hItem);
    int nOld = m_nFocusRow;
    if (NotifySelChanging(nRow, nOld, 2) != 1 && SetSel(nRow, TRUE))
        NotifySelChanged(nRow, nOld, 2);
    if (!(m_dwTreeExStyle & TVXS_MULTISEL))
        return Select(hItem, TVGN_CARET);
    return TRUE;
}

// NULL clears the drop highlight, by passing -1 to the list.
BOOL SECTreeBaseC::SelectDropTarget(HTREEITEM hItem, BOOL bEnsureVisible)
{
    if (hItem == NULL)
    {
        SetDropHilite(-1);
        return TRUE;
    }
    if (bEnsureVisible && !EnsureVisible(hItem, FALSE))
        return FALSE;
    int nRow = GetItemRow(hItem);
    if (nRow < 0)
        return FALSE;
    SetDropHilite(nRow);
    return TRUE;
}

BOOL SECTreeBaseC::SelectSetFirstVisible(HTREEITEM hItem)
{
    if (!EnsureVisible(hItem, FALSE))
        return FALSE;
    int nRow = GetItemRow(hItem);
    if (nRow < 0)
        return FALSE;
    SetTopIndex(nRow);
    return TRUE;
}

// Expand only adds rows when the expanded node already has one. An ancestor opened while its own
// ancestors are still collapsed gets no rows, so SyncRows rebuilds them afterwards. With
// bWithParent, the range from the parent's row to the item's row is scrolled into view. For a
// top-level item that parent row is -1.
BOOL SECTreeBaseC::EnsureVisible(HTREEITEM hItem, BOOL bWithParent)
{
    if (hItem == NULL || hItem == TVI_ROOT)
        return FALSE;
    _Node* pNode = (_Node*)hItem;
    if (GetItemRow(hItem) < 0)
    {
        for (SECTreeNode* p = pNode->GetParent(); p != NULL && p != m_pRoot; p = p->GetParent())
        {
            if (!p->IsExpanded() && !Expand((HTREEITEM)p, TVE_EXPAND, FALSE))
                return FALSE;
        }
        SyncRows();
        RecalcLayout();
        Invalidate();
    }
    int nRow = GetItemRow(hItem);
    if (nRow < 0)
        return FALSE;
    if (bWithParent)
        return SECListBaseC::EnsureRangeVisible(GetItemRow((HTREEITEM)pNode->GetParent()), nRow);
    return SECListBaseC::EnsureVisible(nRow);
}

HTREEITEM SECTreeBaseC::HitTest(CPoint point, UINT* pFlags)
{
    UINT nHit;
    int nCol;
    int nRow = SECListBaseC::HitTest(point.x, point.y, nHit, nCol);
    UINT nFlags = 0;
    HTREEITEM hItem = NULL;
    if (nHit & LVHT_ONROW)
    {
        _Node* pNode = GetNodeAtRow(nRow);
        if (nHit & LVHT_ONITEMLABEL)
            nFlags = TVHT_ONITEMLABEL | LVHT_LEFTOFLABEL;
        else if (nHit & LVHT_ONITEMICON)
            nFlags = TVHT_ONITEMICON | LVHT_LEFTOFLABEL;
        else if (nHit & LVHT_ONITEMSTATEICON)
            nFlags = TVHT_ONITEMSTATEICON | LVHT_LEFTOFLABEL;
        else if (nHit & LVHT_RIGHTOFLABEL)
            nFlags = TVHT_ONITEMRIGHT | LVHT_LEFTOFLABEL;
        else if (nHit & LVHT_LEFTOFLABEL)
        {
            CRect row, button;
            GetCellRect(nRow, std::max(0, MainColumn()), &row, LVCR_CELL);
            // The expand button only counts when TVS_HASBUTTONS is set. A click left of the label
            // is otherwise on the indent.
            BOOL bButton = (m_dwTreeStyle & TVS_HASBUTTONS) && GetButtonRect(pNode, row, button) && button.PtInRect(point);
            nFlags = (bButton ? TVHT_ONITEMBUTTON : TVHT_ONITEMINDENT) | LVHT_LEFTOFLABEL;
        }
        // With full-row select, a click anywhere on the row still returns the item.
        if (nFlags != 0 || HasListExStyle(LVXS_FULLROWSELECT))
            hItem = (HTREEITEM)pNode;
        if (nFlags == 0)
            nFlags = LVHT_LEFTOFLABEL;
    }
    else if (nHit & LVHT_ABOVE)
        nFlags = TVHT_ABOVE;
    else if (nHit & LVHT_BELOW)
        nFlags = TVHT_BELOW;
    else if (nHit & LVHT_TOLEFT)
        nFlags = TVHT_TOLEFT;
    else if (nHit & LVHT_TORIGHT)
        nFlags = TVHT_TORIGHT;
    else if (nHit & LVHT_HEADERDIVIDER)
        nFlags = 0x1000;
    else if (nHit & LVHT_HEADER)
        nFlags = 0x2000;
    else
        nFlags = TVHT_NOWHERE;
    if (pFlags != NULL)
        *pFlags = nFlags;
    return hItem;
}

// Label editing needs TVS_EDITLABELS and an item with a row. The column is remembered in
// m_nCurrentColumn before the list starts the edit.
SECListEdit* SECTreeBaseC::EditLabel(HTREEITEM hItem, int nCol)
{
    int nRow = GetItemRow(hItem);
    if (!(GetTreeStyle() & TVS_EDITLABELS) || nRow < 0)
        return NULL;
    m_nCurrentColumn = nCol;
    return SECListBaseC::EditLabel(nRow, nCol);
}

// ---------------------------------------------------------------- styles

DWORD SECTreeBaseC::GetTreeStyle() const
{
    // The edit-labels and show-selection-always bits are kept in the list style. They are read
    // back from there into the tree style.
    return m_dwTreeStyle | (HasListStyle(LVS_EDITLABELS) ? TVS_EDITLABELS : 0) |
           (HasListStyle(LVS_SHOWSELALWAYS) ? TVS_SHOWSELALWAYS : 0);
}

// Only the 0x17 bits are kept as tree style. The two list-backed bits are moved into the list
// style instead.
void SECTreeBaseC::SetTreeStyle(DWORD dwStyle, BOOL bRedraw)
{
    m_dwTreeStyle = dwStyle & 0x17;
    ModifyListStyle(LVS_EDITLABELS | LVS_SHOWSELALWAYS,
                    ((dwStyle & TVS_EDITLABELS) ? LVS_EDITLABELS : 0) |
                        ((dwStyle & TVS_SHOWSELALWAYS) ? LVS_SHOWSELALWAYS : 0),
                    bRedraw);
}

// Each tree flag turns off an opposing list style, and its absence turns that style on. For
// example, TVXS_MULTISEL removes LVS_SINGLESEL, while leaving it out adds LVS_SINGLESEL.
void SECTreeBaseC::SetTreeExStyle(DWORD dwExStyle, BOOL bRedraw)
{
    m_dwTreeExStyle = dwExStyle;
    DWORD dwAdd = 0;
    DWORD dwRemove = 0;
    (dwExStyle & TVXS_MULTISEL ? dwRemove : dwAdd) |= LVS_SINGLESEL;
    (dwExStyle & TVXS_WORDWRAP ? dwRemove : dwAdd) |= LVS_NOLABELWRAP;
    (dwExStyle & TVXS_COLUMNHEADER ? dwRemove : dwAdd) |= LVS_NOCOLUMNHEADER;
    BOOL bTips = (dwExStyle & TVXS_ITEMTIPS) != 0;
    ModifyListStyles(dwRemove, dwAdd, bTips ? 0 : LVXS_ITEMTIPS, bTips ? LVXS_ITEMTIPS : 0, bRedraw);
}

void SECTreeBaseC::ModifyTreeStyle(DWORD dwRemove, DWORD dwAdd, BOOL bRedraw)
{
    SetTreeStyle((GetTreeStyle() & ~dwRemove) | dwAdd, bRedraw);
}

void SECTreeBaseC::ModifyTreeExStyle(DWORD dwRemove, DWORD dwAdd, BOOL bRedraw)
{
    SetTreeExStyle((m_dwTreeExStyle & ~dwRemove) | dwAdd, bRedraw);
}

void SECTreeBaseC::GetTreeStyles(DWORD& dwStyle, DWORD& dwExStyle) const
{
    dwStyle = GetTreeStyle();
    dwExStyle = GetTreeExStyle();
}

// The tree style is applied without redrawing, so only the extended-style change redraws.
void SECTreeBaseC::SetTreeStyles(DWORD dwStyle, DWORD dwExStyle, BOOL bRedraw)
{
    SetTreeStyle(dwStyle, FALSE);
    SetTreeExStyle(dwExStyle, bRedraw);
}

void SECTreeBaseC::ModifyTreeStyles(DWORD dwRemove, DWORD dwAdd, DWORD dwExRemove, DWORD dwExAdd, BOOL bRedraw)
{
    SetTreeStyles((GetTreeStyle() & ~dwRemove) | dwAdd, (GetTreeExStyle() & ~dwExRemove) | dwExAdd, bRedraw);
}

void SECTreeBaseC::SetLabelWrap(BOOL b)
{
    ModifyTreeExStyle(b ? 0 : TVXS_WORDWRAP, b ? TVXS_WORDWRAP : 0);
}

void SECTreeBaseC::SetItemTips(BOOL b)
{
    ModifyTreeExStyle(b ? 0 : TVXS_ITEMTIPS, b ? TVXS_ITEMTIPS : 0);
}

// Before multi-selection is switched off, a selection of more than one row is cleared through
// DeselectAllExcept(-1).
void SECTreeBaseC::SetMultiSelect(BOOL b)
{
    if (!b && GetSelectedCount() > 1)
        DeselectAllExcept(-1);
    ModifyTreeExStyle(b ? 0 : TVXS_MULTISEL, b ? TVXS_MULTISEL : 0);
}

void SECTreeBaseC::SetHeaderVisible(BOOL b)
{
    ModifyTreeExStyle(b ? 0 : TVXS_COLUMNHEADER, b ? TVXS_COLUMNHEADER : 0);
    if (m_hWnd != NULL)
        RecalcLayout();
}

// The indent grows to at least the width of the first normal image, and never shrinks here.
CImageList* SECTreeBaseC::SetImageList(CImageList* pImageList, int nWhich)
{
    if (nWhich == LVSIL_NORMAL && pImageList != NULL && pImageList->GetImageCount() > 0)
    {
        IMAGEINFO info;
        if (pImageList->GetImageInfo(0, &info))
        {
            CRect rect(info.rcImage);
            rect.NormalizeRect();
            m_nIndent = std::max(m_nIndent, (int)rect.Width());
        }
    }
    return SECListBaseC::SetImageList(pImageList, nWhich);
}

// ---------------------------------------------------------------- keys and mouse

void SECTreeBaseC::OnHomeKey(int nRow, int nSubItem, BOOL bShift, BOOL bCtrl, UINT nRep, UINT nFlags)
{
    SECListBaseC::OnHomeKey(nRow, nSubItem, bShift, bCtrl, nRep, nFlags);
}

void SECTreeBaseC::OnEndKey(int nRow, int nSubItem, BOOL bShift, BOOL bCtrl, UINT nRep, UINT nFlags)
{
    SECListBaseC::OnEndKey(nRow, nSubItem, bShift, bCtrl, nRep, nFlags);
}

// On an expanded node that has or announces children, the left arrow collapses it. On any other
// node it moves the caret to the parent. Top-level items have no parent, so nothing happens and
// the tip stays.
void SECTreeBaseC::OnLeftKey(int nRow, int, BOOL, BOOL, UINT, UINT)
{
    _Node* pNode = GetNodeAtRow(nRow);
    if (pNode == NULL)
        return;
    HTREEITEM hItem = (HTREEITEM)pNode;
    if (pNode->IsExpanded() && (pNode->GetFirstChild() != NULL || ItemAnnouncesChildren(hItem)))
        Expand(hItem, TVE_COLLAPSE, TRUE);
    else
    {
        HTREEITEM hParent = GetParentItem(hItem);
        if (hParent == NULL)
            return;
        DeselectAllExcept(-1);
        Select(hParent, TVGN_CARET);
    }
    HideTip();
}

void SECTreeBaseC::OnBackspaceKey(int nRow, int nSubItem, BOOL bShift, BOOL bCtrl, UINT nRep, UINT nFlags)
{
    OnLeftKey(nRow, nSubItem, bShift, bCtrl, nRep, nFlags);
}

// On an expanded node with children, the right arrow moves the caret to its first child. On a
// collapsed node that has or announces children, it expands the node.
void SECTreeBaseC::OnRightKey(int nRow, int, BOOL, BOOL, UINT, UINT)
{
    _Node* pNode = GetNodeAtRow(nRow);
    if (pNode == NULL)
        return;
    HTREEITEM hItem = (HTREEITEM)pNode;
    if (pNode->IsExpanded() && pNode->GetFirstChild() != NULL)
    {
        DeselectAllExcept(-1);
        Select((HTREEITEM)pNode->GetFirstChild(), TVGN_CARET);
    }
    else if (pNode->GetFirstChild() != NULL || ItemAnnouncesChildren(hItem))
        Expand(hItem, TVE_EXPAND, TRUE);
    HideTip();
}

void SECTreeBaseC::OnMultiplyKey(int nRow, int, BOOL, BOOL, UINT, UINT)
{
    if (_Node* pNode = GetNodeAtRow(nRow))
        ExpandAll((HTREEITEM)pNode, TRUE);
}

// A click on an expand button toggles the node and is not passed on to the list, so selection
// stays as it was.
void SECTreeBaseC::OnLButtonDown(UINT nFlags, CPoint point)
{
    if (::GetFocus() != m_hWnd)
        SetFocus();
    UINT nHit = 0;
    HTREEITEM hItem = HitTest(point, &nHit);
    if (hItem != NULL && (nHit & TVHT_ONITEMBUTTON))
    {
        Expand(hItem, TVE_TOGGLE, TRUE);
        return;
    }
    SECListBaseC::OnLButtonDown(nFlags, point);
}

// The list handles the double click first. The node is toggled only if the owner's last
// notification returned 0 and neither Shift nor Ctrl was held.
void SECTreeBaseC::OnLButtonDblClk(UINT nFlags, CPoint point)
{
    SECListBaseC::OnLButtonDblClk(nFlags, point);
    if (m_lLastNotifyResult != 0 || (nFlags & (MK_SHIFT | MK_CONTROL)))
        return;
    UINT nHit = 0;
    HTREEITEM hItem = HitTest(point, &nHit);
    if (hItem != NULL && (nHit & (TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMBUTTON)))
        Expand(hItem, TVE_TOGGLE, TRUE);
}

// All items are deleted while m_hWnd is still valid, so every node sends TVN_DELETEITEM.
void SECTreeBaseC::OnDestroy()
{
    DeleteItem(TVI_ROOT);
    SECListBaseC::OnDestroy();
}

// ---------------------------------------------------------------- notifications

void SECTreeBaseC::CopyNodeItem(_Node* pNode, TVITEM& item)
{
    if (pNode == NULL)
        return;
    // The notification gets a copy of the node's whole item, with hItem set to the node.
    item = pNode->m_item;
    item.hItem = (HTREEITEM)pNode;
}

void SECTreeBaseC::FillTreeView(NMTREEVIEW& nm, int nNew, int nOld, int nHow)
{
    if (nOld != -1)
        CopyNodeItem(GetNodeAtRow(nOld), nm.itemOld);
    if (nNew != -1)
        CopyNodeItem(GetNodeAtRow(nNew), nm.itemNew);
    // How code 0 means keyboard, 1 means mouse, and anything else is reported as unknown.
    nm.action = nHow == 0 ? TVC_BYKEYBOARD : (nHow == 1 ? TVC_BYMOUSE : TVC_UNKNOWN);
}

LRESULT SECTreeBaseC::NotifySelChanging(int nNew, int nOld, int nHow)
{
    NMTREEVIEW nm = {};
    FillTreeView(nm, nNew, nOld, nHow);
    return SendNotify(&nm.hdr, TVN_SELCHANGING);
}

void SECTreeBaseC::NotifySelChanged(int nNew, int nOld, int nHow)
{
    NMTREEVIEW nm = {};
    FillTreeView(nm, nNew, nOld, nHow);
    SendNotify(&nm.hdr, TVN_SELCHANGED);
}

void SECTreeBaseC::NotifyGetTreeDispInfo(TVITEM* pItem)
{
    NMTVDISPINFO nm = {};
    nm.item = *pItem;
    // The owner's answer is copied back into the caller's item.
    SendNotify(&nm.hdr, TVN_GETDISPINFO);
    *pItem = nm.item;
}

void SECTreeBaseC::NotifySetTreeDispInfo(TVITEM* pItem)
{
    NMTVDISPINFO nm = {};
    nm.item = *pItem;
    SendNotify(&nm.hdr, TVN_SETDISPINFO);
}

LRESULT SECTreeBaseC::NotifyItemExpanding(HTREEITEM hItem, UINT nCode)
{
    NMTREEVIEW nm = {};
    CopyNodeItem(GetNodeFromItem(hItem), nm.itemNew);
    nm.action = nCode;
    return SendNotify(&nm.hdr, TVN_ITEMEXPANDING);
}

void SECTreeBaseC::NotifyItemExpanded(HTREEITEM hItem, UINT nCode)
{
    NMTREEVIEW nm = {};
    _Node* pNode = GetNodeFromItem(hItem);
    CopyNodeItem(pNode, nm.itemNew);
    // The state reported is only TVIS_EXPANDED, or 0, as the node stands after the change.
    nm.itemNew.state = pNode->IsExpanded() ? TVIS_EXPANDED : 0;
    nm.action = nCode;
    SendNotify(&nm.hdr, TVN_ITEMEXPANDED);
}

void SECTreeBaseC::NotifyDrag(int nCode, int nRow, int x, int y)
{
    // With drag and drop disabled, the drag the list began is ended and no notification is sent.
    if (m_dwTreeStyle & TVS_DISABLEDRAGDROP)
    {
        m_bDragging = FALSE;
        return;
    }
    NMTREEVIEW nm = {};
    CopyNodeItem(GetNodeAtRow(nRow), nm.itemNew);
    nm.ptDrag = CPoint(x, y);
    SendNotify(&nm.hdr, nCode);
}

void SECTreeBaseC::NotifyBeginDrag(int nRow, int x, int y)
{
    NotifyDrag(TVN_BEGINDRAG, nRow, x, y);
}

void SECTreeBaseC::NotifyBeginRDrag(int nRow, int x, int y)
{
    NotifyDrag(TVN_BEGINRDRAG, nRow, x, y);
}

void SECTreeBaseC::NotifyDeleteItem(int nRow)
{
    SECListBaseC::NotifyDeleteItem(nRow);
}

void SECTreeBaseC::NotifyDeleteTreeItem(HTREEITEM hItem)
{
    NMTREEVIEW nm = {};
    nm.itemOld.mask = TVIF_PARAM | TVIF_HANDLE;
    nm.itemOld.hItem = hItem;
    // The owner receives the item's application value to free its data. Stored sub-item texts for
    // the handle are dropped after the notification.
    nm.itemOld.lParam = GetNodeFromItem(hItem)->m_item.lParam;
    if (GetNotifyTarget() != NULL)
        SendNotify(&nm.hdr, TVN_DELETEITEM);
    if (m_pStorage != NULL)
        m_pStorage->RemoveItem(hItem);
}

LRESULT SECTreeBaseC::NotifyBeginLabelEdit(int nRow, int nSubItem)
{
    if (nSubItem != 0)
        return SECListBaseC::NotifyBeginLabelEdit(nRow, nSubItem);
    NMTVDISPINFO nm = {};
    CopyNodeItem(GetNodeAtRow(nRow), nm.item);
    nm.item.mask |= TVIF_TEXT;
    return SendNotify(&nm.hdr, TVN_BEGINLABELEDIT);
}

LRESULT SECTreeBaseC::NotifyEndLabelEdit(int nRow, int nSubItem, CString& text, BOOL bCommit)
{
    if (nSubItem != 0)
        return SECListBaseC::NotifyEndLabelEdit(nRow, nSubItem, text, bCommit);
    // The edited text is copied into a local buffer the owner may read and change. A cancelled
    // edit sends a NULL pszText. After a committed edit, the buffer's contents become the new
    // text.
    TCHAR buffer[kListTextMax];
    lstrcpyn(buffer, text, kListTextMax);
    NMTVDISPINFO nm = {};
    CopyNodeItem(GetNodeAtRow(nRow), nm.item);
    nm.item.mask |= TVIF_TEXT;
    nm.item.pszText = bCommit ? buffer : NULL;
    nm.item.cchTextMax = kListTextMax;
    LRESULT lResult = SendNotify(&nm.hdr, TVN_ENDLABELEDIT);
    if (bCommit && nm.item.pszText != NULL)
        text = nm.item.pszText;
    return lResult;
}

void SECTreeBaseC::NotifyKeyDown(UINT nVKey)
{
    NMTVKEYDOWN nm = {};
    nm.wVKey = (WORD)nVKey;
    SendNotify(&nm.hdr, TVN_KEYDOWN);
}

void SECTreeBaseC::NotifyGetDispInfo(LVITEM* pItem)
{
    // With sub-item storage on, sub-item text is read from the store rather than asked from the
    // owner.
    if (m_pStorage != NULL && pItem->iSubItem > 0 && (pItem->mask & LVIF_TEXT))
    {
        _Node* pNode = GetNodeAtRow(pItem->iItem);
        m_pStorage->GetText((HTREEITEM)pNode, pItem->iSubItem, pItem->pszText, pItem->cchTextMax);
        return;
    }
    SECListBaseC::NotifyGetDispInfo(pItem);
}

void SECTreeBaseC::NotifySetDispInfo(LVITEM* pItem)
{
    // Only stored sub-item texts are written here. Any other display information goes nowhere.
    if (m_pStorage != NULL && pItem->iSubItem > 0 && (pItem->mask & LVIF_TEXT) && pItem->pszText != LPSTR_TEXTCALLBACK)
        m_pStorage->SetText((HTREEITEM)GetNodeAtRow(pItem->iItem), pItem->iSubItem, pItem->pszText);
}
