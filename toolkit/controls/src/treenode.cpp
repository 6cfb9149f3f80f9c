// Tree nodes: links, the hierarchy walks and structure changes, hidden
// levels, the item node and the store of sub-item texts.
#include <controls/treectrl.h>

// ---------------------------------------------------------------- SECTreeNode

SECTreeNode::~SECTreeNode()
{
    // Deleting a node deletes its whole subtree first, through DeleteAllChildren.
    DeleteAllChildren();
}

// Counts parent steps through GetParent, not raw m_pParent links, so the result can differ from
// GetDepth. The top node gives 0.
WORD SECTreeNode::GetLevel() const
{
    WORD n = 0;
    for (const SECTreeNode* p = GetParent(); p != NULL; p = p->GetParent())
        n++;
    return n;
}

// Counts raw m_pParent links. SECTreeNodeX compares this depth against the hidden level count.
int SECTreeNode::GetDepth() const
{
    int n = 0;
    for (const SECTreeNode* p = m_pParent; p != NULL; p = p->m_pParent)
        n++;
    return n;
}

// Follows raw m_pParent links, so it reaches the true top node even when the parent links it
// reports skip levels.
SECTreeNode* SECTreeNode::GetRootNode() const
{
    const SECTreeNode* p = this;
    while (p->m_pParent != NULL)
        p = p->m_pParent;
    return const_cast<SECTreeNode*>(p);
}

// The hidden level count is stored only on the top node. A tree whose top node is not an
// SECTreeNodeX has no hidden levels.
WORD SECTreeNode::GetHiddenLevels() const
{
    const SECTreeNodeX* pTop = dynamic_cast<const SECTreeNodeX*>(GetRootNode());
    return pTop != NULL ? pTop->m_nHiddenLevels : 0;
}

// Walks back through GetPrevSibling until it ends. A node with no previous sibling returns itself.
SECTreeNode* SECTreeNode::GetFirstSibling() const
{
    const SECTreeNode* p = this;
    while (p->GetPrevSibling() != NULL)
        p = p->GetPrevSibling();
    return const_cast<SECTreeNode*>(p);
}

SECTreeNode* SECTreeNode::GetLastSibling() const
{
    const SECTreeNode* p = this;
    while (p->GetNextSibling() != NULL)
        p = p->GetNextSibling();
    return const_cast<SECTreeNode*>(p);
}

// Gives NULL when there are no children. Otherwise it is the end of the first child's sibling run.
SECTreeNode* SECTreeNode::GetLastChild() const
{
    SECTreeNode* p = GetFirstChild();
    return p != NULL ? p->GetLastSibling() : NULL;
}

// Starts at the first child, so a node without children gives NULL and never itself.
// DeleteAllChildren depends on this to stop.
SECTreeNode* SECTreeNode::GetFirstLeaf() const
{
    SECTreeNode* p = m_pFirstChild;
    while (p != NULL && p->GetFirstChild() != NULL)
        p = p->GetFirstChild();
    return p;
}

// Follows last children downward. A node without children returns itself, which GetPrevNode relies
// on.
SECTreeNode* SECTreeNode::GetLastDescendant() const
{
    const SECTreeNode* p = this;
    while (p->GetLastChild() != NULL)
        p = p->GetLastChild();
    return const_cast<SECTreeNode*>(p);
}

// Pre-order successor: the first child if there is one, else the next sibling of this node or of
// the nearest ancestor that has one. For the last node in a branch, A's child B's last child C
// steps to A's next sibling. After the final node it gives NULL.
SECTreeNode* SECTreeNode::GetNextNode() const
{
    if (GetFirstChild() != NULL)
        return GetFirstChild();
    for (const SECTreeNode* p = this; p != NULL; p = p->GetParent())
    {
        if (p->GetNextSibling() != NULL)
            return p->GetNextSibling();
    }
    return NULL;
}

// Pre-order predecessor: the deepest last descendant of the previous sibling, or the parent when
// this is a first child.
SECTreeNode* SECTreeNode::GetPrevNode() const
{
    if (SECTreeNode* pPrev = GetPrevSibling())
        return pPrev->GetLastDescendant();
    return GetParent();
}

// The walk starts at pNode's parent, so a node is not its own ancestor. A NULL pNode gives FALSE.
BOOL SECTreeNode::IsAncestorOf(const SECTreeNode* pNode) const
{
    for (const SECTreeNode* p = pNode != NULL ? pNode->GetParent() : NULL; p != NULL; p = p->GetParent())
    {
        if (p == this)
            return TRUE;
    }
    return FALSE;
}

// nPosition 0 inserts first, and 1 or 2 append after the last child. Any other value must equal
// the address of an existing child, which the new child then follows. An address that matches no
// child returns FALSE.
BOOL SECTreeNode::AddChild(SECTreeNode* pChild, UINT_PTR nPosition)
{
    pChild->m_pParent = this;
    if (m_pFirstChild == NULL)
    {
        pChild->m_pPrevSibling = pChild->m_pNextSibling = NULL;
        m_pFirstChild = pChild;
        return TRUE;
    }
    if (nPosition == 0)
    {
        pChild->m_pPrevSibling = NULL;
        pChild->m_pNextSibling = m_pFirstChild;
        m_pFirstChild->m_pPrevSibling = pChild;
        m_pFirstChild = pChild;
        return TRUE;
    }
    SECTreeNode* pAfter = NULL;
    if (nPosition == 1 || nPosition == 2)
    {
        pAfter = m_pFirstChild;
        while (pAfter->m_pNextSibling != NULL)
            pAfter = pAfter->m_pNextSibling;
    }
    else
    {
        for (SECTreeNode* p = m_pFirstChild; p != NULL; p = p->m_pNextSibling)
        {
            if ((UINT_PTR)p == nPosition)
            {
                pAfter = p;
                break;
            }
        }
        if (pAfter == NULL)
            return FALSE;
    }
    pChild->m_pPrevSibling = pAfter;
    pChild->m_pNextSibling = pAfter->m_pNextSibling;
    if (pAfter->m_pNextSibling != NULL)
        pAfter->m_pNextSibling->m_pPrevSibling = pChild;
    pAfter->m_pNextSibling = pChild;
    return TRUE;
}

// Patches both neighbours and the parent's first-child link. The node keeps its own children and
// its sibling pointers.
void SECTreeNode::Unlink()
{
    if (m_pNextSibling != NULL)
        m_pNextSibling->m_pPrevSibling = m_pPrevSibling;
    if (m_pPrevSibling != NULL)
        m_pPrevSibling->m_pNextSibling = m_pNextSibling;
    if (m_pParent != NULL && m_pParent->m_pFirstChild == this)
        m_pParent->m_pFirstChild = m_pNextSibling;
    m_pParent = NULL;
}

// Removes the first leaf each time, so every node is already childless when it is deleted and the
// subtree is taken apart bottom-up.
void SECTreeNode::DeleteAllChildren()
{
    while (SECTreeNode* pLeaf = GetFirstLeaf())
    {
        pLeaf->Unlink();
        delete pLeaf;
    }
}

// Hidden if this node or any ancestor carries TVNF_HIDDEN.
BOOL SECTreeNode::IsNodeHidden() const
{
    for (const SECTreeNode* p = this; p != NULL; p = p->GetParent())
    {
        if (p->GetNodeFlagWord() & TVNF_HIDDEN)
            return TRUE;
    }
    return FALSE;
}

BOOL SECTreeNode::IsNodeGrayed() const
{
    for (const SECTreeNode* p = this; p != NULL; p = p->GetParent())
    {
        if (p->GetNodeFlagWord() & TVNF_GRAYED)
            return TRUE;
    }
    return FALSE;
}

// Displayed only if no node on the way up is hidden and every ancestor is expanded. The top node
// itself need not be expanded.
BOOL SECTreeNode::IsNodeDisplayed() const
{
    for (const SECTreeNode* p = this;;)
    {
        if (p->GetNodeFlagWord() & TVNF_HIDDEN)
            return FALSE;
        const SECTreeNode* pParent = p->GetParent();
        if (pParent == NULL)
            return TRUE;
        if (!pParent->IsExpanded())
            return FALSE;
        p = pParent;
    }
}

// ---------------------------------------------------------------- SECTreeNodeX

SECTreeNodeX::~SECTreeNodeX()
{
    m_nHiddenLevels = 0;
}

// With h hidden levels, nodes at depth h+1 report their grandparent. With h of 1, children of the
// top node's children answer with the top node itself.
SECTreeNode* SECTreeNodeX::GetParent() const
{
    WORD h = GetHiddenLevels();
    if (h != 0 && GetDepth() == h + 1 && m_pParent != NULL)
        return m_pParent->m_pParent;
    return m_pParent;
}

// The node just above the hidden level reports a grandchild as its first child. It looks only
// under its first child.
SECTreeNode* SECTreeNodeX::GetFirstChild() const
{
    WORD h = GetHiddenLevels();
    if (h != 0 && GetDepth() == h - 1)
        return m_pFirstChild != NULL ? m_pFirstChild->m_pFirstChild : NULL;
    return m_pFirstChild;
}

// At the end of a sibling run under a hidden-level node, this continues into the first child of
// the parent's next sibling. The children of all hidden-level nodes then read as one sibling run.
SECTreeNode* SECTreeNodeX::GetNextSibling() const
{
    WORD h = GetHiddenLevels();
    if (h != 0 && GetDepth() == h + 1 && m_pNextSibling == NULL)
    {
        SECTreeNode* pUncle = m_pParent != NULL ? m_pParent->m_pNextSibling : NULL;
        return pUncle != NULL ? pUncle->m_pFirstChild : NULL;
    }
    return m_pNextSibling;
}

// Mirror of GetNextSibling: a first child steps back to the last child of the parent's previous
// sibling. It gives NULL if that node has no children.
SECTreeNode* SECTreeNodeX::GetPrevSibling() const
{
    WORD h = GetHiddenLevels();
    if (h != 0 && GetDepth() == h + 1 && m_pPrevSibling == NULL)
    {
        SECTreeNode* pUncle = m_pParent != NULL ? m_pParent->m_pPrevSibling : NULL;
        if (pUncle == NULL || pUncle->m_pFirstChild == NULL)
            return NULL;
        SECTreeNode* p = pUncle->m_pFirstChild;
        while (p->m_pNextSibling != NULL)
            p = p->m_pNextSibling;
        return p;
    }
    return m_pPrevSibling;
}

// ---------------------------------------------------------------- _Node

_Node::_Node()
{
    // Both image indexes start as kNoImage, so NodeHasImage is false until an image is set.
    memset(&m_item, 0, sizeof(m_item));
    m_item.iImage = kNoImage;
    m_item.iSelectedImage = kNoImage;
}

_Node::~_Node()
{
    // Children go first, while this node is whole.
    DeleteAllChildren();
    // The node owns its text buffer, except for the callback marker, which is never freed.
    if (m_item.pszText != NULL && m_item.pszText != LPSTR_TEXTCALLBACK)
        delete[] m_item.pszText;
}

void _Node::SetExpanded(BOOL b)
{
    if (b)
        m_item.state |= TVIS_EXPANDED;
    else
        m_item.state &= ~TVIS_EXPANDED;
}

// ---------------------------------------------------------------- SECSubItemTextStorage

SECSubItemTextStorage::~SECSubItemTextStorage()
{
    // Each map value is a CStringArray owned by this store, deleted here before the map is
    // emptied.
    POSITION pos = m_map.GetStartPosition();
    while (pos != NULL)
    {
        void* key;
        void* value;
        m_map.GetNextAssoc(pos, key, value);
        delete (CStringArray*)value;
    }
    m_map.RemoveAll();
}

BOOL SECSubItemTextStorage::SetText(HTREEITEM hItem, int nCol, LPCTSTR lpszText)
{
    // Column 0 is the item's own label, so stored columns start at 1. Column n sits at index n-1.
    if (nCol < 1)
        return FALSE;
    void* value = NULL;
    if (!m_map.Lookup(hItem, value))
    {
        value = new CStringArray;
        m_map.SetAt(hItem, value);
    }
    ((CStringArray*)value)->SetAtGrow(nCol - 1, lpszText != NULL && lpszText != LPSTR_TEXTCALLBACK ? lpszText : TEXT(""));
    return TRUE;
}

BOOL SECSubItemTextStorage::GetText(HTREEITEM hItem, int nCol, LPTSTR lpszBuffer, int nLength) const
{
    void* value = NULL;
    // Found only when the item has an array long enough to hold the column.
    BOOL bFound = nCol >= 1 && m_map.Lookup(hItem, value) && nCol - 1 < ((CStringArray*)value)->GetSize();
    // When nLength is positive, the buffer is filled even for a miss, with an empty string.
    if (nLength > 0)
        lstrcpyn(lpszBuffer, bFound ? (LPCTSTR)((CStringArray*)value)->GetAt(nCol - 1) : TEXT(""), nLength);
    return bFound;
}

BOOL SECSubItemTextStorage::RemoveItem(HTREEITEM hItem)
{
    void* value = NULL;
    // Items with no stored text give FALSE and change nothing.
    if (!m_map.Lookup(hItem, value))
        return FALSE;
    delete (CStringArray*)value;
    m_map.RemoveKey(hItem);
    return TRUE;
}
