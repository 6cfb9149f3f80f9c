// The tree control: a hierarchy of items with indentation, dotted lines,
// expand buttons, images and optional sub-item columns, with the platform
// tree view's programming interface (HTREEITEM, TVITEM, TVINSERTSTRUCT,
// TVE_, TVGN_, TVHT_ and TVN_ codes), built on the list control
// (listctrl.h): every shown node owns one row.
//
// Guarantees:
// - The rows always hold the displayed nodes in pre-order: a node is
//   displayed when neither it nor an ancestor is hidden (flag 0x200) and
//   every ancestor is expanded. Insertion, deletion, expansion and collapse
//   keep this without rebuilding the rows.
// - An HTREEITEM is the node's address. NULL and TVI_ROOT name the hidden
//   root for every operation but deletion, which takes TVI_ROOT only:
//   DeleteItem(NULL) returns FALSE and deletes nothing.
// - InsertItem returns NULL, and keeps no node, when the insert-after item
//   is not a child of the parent.
// - Deleting a node deletes its subtree, leaves first; each deleted node's
//   TVN_DELETEITEM is sent while the window exists.
// - Selection changes made through the list (clicks, keys) also set or
//   clear the node's TVIS_SELECTED; TVN_SELCHANGING answered 1 vetoes.
// - Item data (lParam) is pointer-wide.
//
// Limits: GUI-thread objects; no lock. Nothing sets a root's hidden-level
// count, so the node links are the raw links.
#pragma once

#include <controls/listctrl.h>

#include <vector>

// Node flag words, as the list's item flags.
const UINT TVNF_GRAYED = LVIF_FLAG_GRAYED;
const UINT TVNF_HIDDEN = LVIF_FLAG_HIDDEN;

// Tree extended styles: each switches a list style.
const DWORD TVXS_MULTISEL = 0x100000;
const DWORD TVXS_WORDWRAP = 0x200000;
const DWORD TVXS_COLUMNHEADER = 0x400000;
const DWORD TVXS_ITEMTIPS = 0x800000;

const int kNoImage = -12;  // a node's image value that shows no image
#define TVI_SORTREVERSE ((HTREEITEM)(ULONG_PTR)0xFFFF0010)

// A node of a hierarchy, knowing nothing of windows.
class SECTreeNode
{
public:
    SECTreeNode() {}
    virtual ~SECTreeNode();  // deletes the subtree
    virtual SECTreeNode* GetParent() const { return m_pParent; }
    virtual SECTreeNode* GetNextSibling() const { return m_pNextSibling; }
    virtual SECTreeNode* GetPrevSibling() const { return m_pPrevSibling; }
    virtual SECTreeNode* GetFirstChild() const { return m_pFirstChild; }
    virtual int QueryNodeValue(int, int) const { return 0; }
    virtual BOOL IsExpanded() const { return FALSE; }
    virtual void SetExpanded(BOOL) {}

    WORD GetLevel() const;  // a child of the top node has level 1
    int GetDepth() const;
    SECTreeNode* GetRootNode() const;
    WORD GetHiddenLevels() const;
    SECTreeNode* GetFirstSibling() const;
    SECTreeNode* GetLastSibling() const;
    SECTreeNode* GetLastChild() const;
    SECTreeNode* GetFirstLeaf() const;
    SECTreeNode* GetLastDescendant() const;
    SECTreeNode* GetNextNode() const;  // pre-order
    SECTreeNode* GetPrevNode() const;
    BOOL HasChildren() const { return GetFirstChild() != NULL; }
    BOOL IsAncestorOf(const SECTreeNode* pNode) const;
    // nPosition: 0 first, 1 or 2 last, else the child after which to insert;
    // FALSE (child not linked) when no child of this node is that value.
    BOOL AddChild(SECTreeNode* pChild, UINT_PTR nPosition);
    void Unlink();
    void DeleteAllChildren();

    // Flags and display, by the flag word of nodes that have one.
    virtual UINT GetNodeFlagWord() const { return 0; }
    BOOL IsNodeHidden() const;
    BOOL IsNodeGrayed() const;
    BOOL IsNodeDisplayed() const;

    SECTreeNode* m_pParent = NULL;
    SECTreeNode* m_pNextSibling = NULL;
    SECTreeNode* m_pPrevSibling = NULL;
    SECTreeNode* m_pFirstChild = NULL;
};

// A node that can present a hierarchy with upper levels hidden.
class SECTreeNodeX : public SECTreeNode
{
public:
    ~SECTreeNodeX() override;
    SECTreeNode* GetParent() const override;
    SECTreeNode* GetNextSibling() const override;
    SECTreeNode* GetPrevSibling() const override;
    SECTreeNode* GetFirstChild() const override;
    WORD m_nHiddenLevels = 0;  // meaningful at the top node
};

// The item node the tree creates.
class _Node : public SECTreeNodeX
{
public:
    _Node();
    ~_Node() override;
    BOOL IsExpanded() const override { return (m_item.state & TVIS_EXPANDED) != 0; }
    void SetExpanded(BOOL b) override;
    virtual int QueryItemValue(int, int) const { return 0; }
    UINT GetNodeFlagWord() const override { return m_flags; }

    TVITEM m_item;
    BOOL m_bSplit = FALSE;  // the label holds the marker "\{HI}"
    CString m_strHead;
    CString m_strTail;
    int m_nHeadWidth = 0;
    UINT m_flags = 0;
};

// Texts of an item's further columns, kept by the tree itself.
class SECSubItemTextStorage
{
public:
    virtual ~SECSubItemTextStorage();
    BOOL SetText(HTREEITEM hItem, int nCol, LPCTSTR lpszText);
    BOOL GetText(HTREEITEM hItem, int nCol, LPTSTR lpszBuffer, int nLength) const;
    BOOL RemoveItem(HTREEITEM hItem);

protected:
    CMapPtrToPtr m_map;  // item -> CStringArray*, column c at element c - 1
};

// What a pass of painting knows of the node at hand.
class SECTreePaintContext : public SECListPaintContext
{
public:
    explicit SECTreePaintContext(CDC* pDC) : SECListPaintContext(pDC) { memset(&tvi, 0, sizeof(tvi)); }
    TVITEM tvi;
    SECListItemFlags nodeFlags;
    _Node* pNode = NULL;
};

class SECTreeBaseC : public SECListCtrl
{
public:
    SECTreeBaseC();
    ~SECTreeBaseC() override;

    BOOL Create(DWORD dwStyle, DWORD dwExStyle, const RECT& rect, CWnd* pParentWnd, UINT nID,
                CCreateContext* pContext = NULL) override;
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
    { return Create(dwStyle, 0, rect, pParentWnd, nID); }
    BOOL CreateWithoutExStyle(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) override;
    void PreCreateHook(CREATESTRUCT& cs) override;

    // Items and nodes.
    _Node* GetNodeFromItem(HTREEITEM hItem) const;
    HTREEITEM InsertItem(LPTVINSERTSTRUCT lpInsert);
    HTREEITEM InsertItem(LPCTSTR lpszItem, HTREEITEM hParent = TVI_ROOT, HTREEITEM hInsertAfter = TVI_LAST);
    BOOL DeleteItem(HTREEITEM hItem);
    BOOL DeleteAllItems() override;
    BOOL Expand(HTREEITEM hItem, UINT nCode, BOOL bRedraw = TRUE);
    BOOL ExpandAll(HTREEITEM hItem, BOOL bRedraw = TRUE);
    BOOL Select(HTREEITEM hItem, UINT nCode);
    BOOL SelectItem(HTREEITEM hItem);
    BOOL SelectNode(HTREEITEM hItem);
    BOOL SelectDropTarget(HTREEITEM hItem, BOOL bEnsureVisible = TRUE);
    BOOL SelectSetFirstVisible(HTREEITEM hItem);
    BOOL EnsureVisible(HTREEITEM hItem, BOOL bWithParent = FALSE);
    using SECListBaseC::EnsureVisible;
    HTREEITEM HitTest(CPoint point, UINT* pFlags = NULL);
    using SECListBaseC::HitTest;
    SECListEdit* EditLabel(HTREEITEM hItem, int nCol = 0);
    using SECListBaseC::EditLabel;

    // Navigation.
    HTREEITEM GetChildItem(HTREEITEM hItem) const;
    HTREEITEM GetNextSiblingItem(HTREEITEM hItem) const;
    HTREEITEM GetParentItem(HTREEITEM hItem) const;
    HTREEITEM GetPrevVisibleItem(HTREEITEM hItem) const;
    HTREEITEM GetSelectedItem() const;
    HTREEITEM GetCaretItem() const { return GetSelectedItem(); }
    HTREEITEM GetRootItem(HTREEITEM hItem = NULL) const;
    BOOL ItemHasChildren(HTREEITEM hItem) const;
    BOOL ItemAnnouncesChildren(HTREEITEM hItem);
    BOOL IsItemExpanded(HTREEITEM hItem) const;
    int GetItemRow(HTREEITEM hItem) const;  // -1 without a row
    _Node* GetNodeAtRow(int nRow) const;

    // Item data.
    BOOL SetNodeItem(TVITEM* pItem);
    BOOL GetNodeItem(TVITEM* pItem, BOOL bCopyText = TRUE, BOOL bNotify = TRUE);
    virtual BOOL SetNodeFlags(HTREEITEM hItem, const SECListItemFlags& flags);
    virtual BOOL GetNodeFlags(HTREEITEM hItem, SECListItemFlags& flags, BOOL bNotify = TRUE);
    BOOL SetItemText(HTREEITEM hItem, LPCTSTR lpszText);
    using SECListBaseC::SetItemText;
    CString GetItemText(HTREEITEM hItem, int nCol = 0);
    BOOL SetItemImage(HTREEITEM hItem, int nImage, int nSelectedImage);
    BOOL SetItemState(HTREEITEM hItem, UINT nState, UINT nStateMask);
    using SECListBaseC::SetItemState;
    BOOL SetItemData(HTREEITEM hItem, DWORD_PTR dwData);
    using SECListBaseC::SetItemData;
    DWORD_PTR GetItemData(HTREEITEM hItem) const;
    using SECListBaseC::GetItemData;
    virtual BOOL StoreSubItemText(BOOL bStore);
    virtual BOOL IsSubItemTextStored() const { return m_pStorage != NULL; }
    virtual BOOL SetSubItemText(HTREEITEM hItem, int nCol, LPCTSTR lpszText);
    virtual int CompareItems(HTREEITEM hA, HTREEITEM hB);

    // Styles. The plural forms read, set or change the style and the
    // extended style together.
    virtual void GetTreeStyles(DWORD& dwStyle, DWORD& dwExStyle) const;
    virtual void SetTreeStyles(DWORD dwStyle, DWORD dwExStyle, BOOL bRedraw = TRUE);
    virtual DWORD GetTreeStyle() const;
    virtual DWORD GetTreeExStyle() const { return m_dwTreeExStyle; }
    virtual void SetTreeStyle(DWORD dwStyle, BOOL bRedraw = TRUE);
    virtual void SetTreeExStyle(DWORD dwExStyle, BOOL bRedraw = TRUE);
    virtual void ModifyTreeStyle(DWORD dwRemove, DWORD dwAdd, BOOL bRedraw = TRUE);
    virtual void ModifyTreeExStyle(DWORD dwRemove, DWORD dwAdd, BOOL bRedraw = TRUE);
    virtual void ModifyTreeStyles(DWORD dwRemove, DWORD dwAdd, DWORD dwExRemove, DWORD dwExAdd, BOOL bRedraw = TRUE);
    int GetIndent() const { return m_nIndent; }
    void SetIndent(int nIndent) { m_nIndent = nIndent + (nIndent & 1); }

    // Drawing steps.
    virtual void RedrawTreeItems(HTREEITEM hItem, BOOL bLabelOnly, BOOL bErase, BOOL bToBottom, BOOL bUpdateNow);
    virtual void MeasureTreeLabel(CDC* pDC, _Node* pNode, LPCTSTR lpszText, CRect& rect);
    virtual void DrawTreeLines(SECTreePaintContext* pContext);
    virtual void DrawExpandButton(SECTreePaintContext* pContext);
    virtual void DrawDottedHLine(CDC* pDC, BOOL bSelected, int x1, int x2, int y);
    virtual void DrawDottedVLine(CDC* pDC, BOOL bSelected, int x, int y1, int y2);
    virtual BOOL GetButtonRect(_Node* pNode, const CRect& row, CRect& rect);

    // Drag images, for derived classes; the caller owns what they return.
    // A bitmap of the text's extent with the text drawn in the DC's font.
    virtual CBitmap* CreateTextBitmap(CDC* pDC, LPCTSTR lpszText);
    // A one-image masked list of that bitmap.
    virtual CImageList* CreateDragImage(CDC* pDC, LPCTSTR lpszText);
    // A one-image masked list of image nIndex of pList; NULL when missing.
    virtual CImageList* ImageListFromIcon(CImageList* pList, int nIndex);
    // Image 0 of both lists side by side, the second 6 pixels after the
    // first; NULL when either list is missing.
    virtual CImageList* MergeImageLists(CImageList* pFirst, CImageList* pSecond);

    // Notifications.
    virtual void NotifyGetTreeDispInfo(TVITEM* pItem);
    virtual void NotifyItemExpanded(HTREEITEM hItem, UINT nCode);
    virtual LRESULT NotifyItemExpanding(HTREEITEM hItem, UINT nCode);
    virtual void NotifySetTreeDispInfo(TVITEM* pItem);
    virtual void NotifyGetFlagsDispInfo(HTREEITEM hItem, SECListItemFlags& flags) { (void)hItem; (void)flags; }
    // A notification hook for derived classes; the control never calls it.
    virtual void OnSpareTreeNotify() {}
    virtual void NotifyDeleteTreeItem(HTREEITEM hItem);
    virtual BOOL DeleteNode(HTREEITEM hItem);
    virtual _Node* CreateNode() { return new _Node; }

    // List operations the tree replaces.
    LPARAM GetItemLParam(const SECListItem* pItem) const override;
    BOOL SetItem(const LVITEM* pItem, BOOL bRedraw = TRUE) override;
    BOOL GetItem(LVITEM* pItem, BOOL bCopyText = TRUE, BOOL bNotify = TRUE) override;
    BOOL SetItemFlags(int nRow, const SECListItemFlags& flags) override;
    BOOL GetItemFlags(int nRow, SECListItemFlags& flags, BOOL bNotify = TRUE) override;
    BOOL HasCallbacks(int nRow) const override;
    CImageList* SetImageList(CImageList* pImageList, int nWhich) override;
    void SetLabelWrap(BOOL b) override;
    void SetItemTips(BOOL b) override;
    void SetMultiSelect(BOOL b) override;
    void SetHeaderVisible(BOOL b) override;
    void PrepareItemContext(SECListPaintContext* pContext) override;
    SECListPaintContext* NewPaintContext(CDC* pDC) override { return new SECTreePaintContext(pDC); }
    void PrepareItemFont(SECListPaintContext* pContext) override;
    void MeasureCell(SECListPaintContext* pContext, int& cy) override;
    void DrawCell(SECListPaintContext* pContext) override;
    void OnHomeKey(int nRow, int nSubItem, BOOL bShift, BOOL bCtrl, UINT nRep, UINT nFlags) override;
    void OnEndKey(int nRow, int nSubItem, BOOL bShift, BOOL bCtrl, UINT nRep, UINT nFlags) override;
    void OnLeftKey(int nRow, int nSubItem, BOOL bShift, BOOL bCtrl, UINT nRep, UINT nFlags) override;
    void OnBackspaceKey(int nRow, int nSubItem, BOOL bShift, BOOL bCtrl, UINT nRep, UINT nFlags) override;
    void OnRightKey(int nRow, int nSubItem, BOOL bShift, BOOL bCtrl, UINT nRep, UINT nFlags) override;
    void OnMultiplyKey(int nRow, int nSubItem, BOOL bShift, BOOL bCtrl, UINT nRep, UINT nFlags) override;
    void NotifyBeginDrag(int nRow, int x, int y) override;
    LRESULT NotifyBeginLabelEdit(int nRow, int nSubItem) override;
    void NotifyBeginRDrag(int nRow, int x, int y) override;
    void NotifyDeleteItem(int nRow) override;
    LRESULT NotifyEndLabelEdit(int nRow, int nSubItem, CString& text, BOOL bCommit) override;
    void NotifySelChanged(int nNew, int nOld, int nHow) override;
    LRESULT NotifySelChanging(int nNew, int nOld, int nHow) override;
    void NotifyGetDispInfo(LVITEM* pItem) override;
    void NotifySetDispInfo(LVITEM* pItem) override;
    void NotifyKeyDown(UINT nVKey) override;

    afx_msg void OnDestroy();
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);

protected:
    _Node* m_pRoot = NULL;
    SECSubItemTextStorage* m_pStorage = NULL;
    int m_nIndent = 20;
    DWORD m_dwTreeStyle = 0;
    DWORD m_dwTreeExStyle = 0;
    CFont m_boldFont;

    void CreateRoot();
    // Where a new node goes among pParent's children, as AddChild takes it.
    UINT_PTR ResolveInsertPosition(HTREEITEM hInsertAfter, _Node* pNode, _Node* pParent);
    int FindNodeRow(const SECTreeNode* pNode, int nFirstRow = 0) const;
    void RemoveNodeRow(SECTreeNode* pNode);
    BOOL InsertNodeRow(_Node* pNode);
    // Paints the node's row again, when it has one: its button shows
    // whether the node has children.
    void RedrawNodeRow(_Node* pNode);
    void SyncRowState(_Node* pNode, int nRow);
    int InsertChildRows(_Node* pNode, int nRow);
    void RemoveChildRows(_Node* pNode, int nRow);
    void SyncRows();
    BOOL DeleteOneNode(_Node* pNode, BOOL bRemoveRow);
    UINT ApplyItemToNode(_Node* pNode, const TVITEM* pItem);
    BOOL NodeHasImage(const _Node* pNode) const;
    int NodeImage(const _Node* pNode) const;  // the image shown, or kNoImage
    BOOL LinesAtRoot() const;
    void ResetNodeHeight(HTREEITEM hItem);
    void FillTreeView(NMTREEVIEW& nm, int nNew, int nOld, int nHow);
    void CopyNodeItem(_Node* pNode, TVITEM& item);
    // TVN_BEGINDRAG or TVN_BEGINRDRAG, unless drag and drop is off.
    void NotifyDrag(int nCode, int nRow, int x, int y);
};

class SECTreeCtrl : public SECTreeBaseC
{
    DECLARE_DYNCREATE(SECTreeCtrl)
public:
    SECTreeCtrl() {}

protected:
    DECLARE_MESSAGE_MAP()
};
