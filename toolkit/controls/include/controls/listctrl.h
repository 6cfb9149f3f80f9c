// The list control: an owner-drawn, multi-column list window that stores,
// lays out, paints and hit-tests its rows itself. Its programming interface
// follows the platform list view (LVITEM, LVCOLUMN, LVNI_, LVHT_, LVN_ and
// NM_ codes), but nothing of it is a platform list view. The tree control
// (treectrl.h) is built on it: each shown tree node is one row.
//
// Guarantees:
// - Row and column arguments are 0-based; an index outside the arrays gives
//   NULL records, 0 results and no change. -1 means "none".
// - Selection is a sorted array of row indexes, never stored in the item's
//   state word; the focus row, the drop-highlight row and the anchor are
//   indexes kept in step with insertions and deletions (DeleteItems lists
//   how each moves). A list with rows and an empty selection gets its
//   focus row selected again.
// - Every column keeps showing its own texts across column insertions and
//   deletions: a column's sub-item index i addresses element i - 1 of every
//   item's sub-item array, and every item has one record per sub-item slot.
//   The main column (sub-item 0) cannot be deleted while items exist.
// - Notifications are WM_NOTIFY messages sent to GetNotifyTarget (the
//   notification window, else the parent) with the control's id; a parent
//   answering 1 (nonzero for selection changes) to LVN_BEGINLABELEDIT or the
//   selection-changing notification vetoes the change.
// - The in-place edit takes at most kListEditLimit characters, so that the
//   edited text always fits the 2048-byte buffer of LVN_ENDLABELEDIT. It
//   moves with its row when rows before it come or go; deleting its row
//   ends it unsaved first (LVN_ENDLABELEDIT still names the row).
// - The plain view (0) draws each row's main cell, as wide as the first
//   column, in lines that flow left to right and wrap before the client's
//   right edge; scrolling and hit testing still go by rows.
// - Painting goes through an off-screen bitmap (none while dragging);
//   WM_ERASEBKGND erases nothing. Row heights are measured once and cached
//   (-1 unknown); rows with callbacks are re-measured when drawn.
// - The scroll bars are child controls (ids 59904 and 59920) that
//   GetScrollBarCtrl names, so the framework's scroll calls on the control
//   address them.
// - Item data and lParam values are pointer-wide.
//
// Limits: GUI-thread objects; no lock. Views other than report (1) and
// plain list (0) show no rows.
#pragma once

#include <framework/framework.h>

#include <vector>

// Extended styles of the list (its own bits, not the platform's).
const DWORD LVXS_ITEMTIPS = 0x100000;
const DWORD LVXS_ROWLINES = 0x400000;
const DWORD LVXS_GRIDLINES = 0x800000;
const DWORD LVXS_FULLROWSELECT = 0x2000000;
const DWORD LVXS_FITFIRSTCOLUMN = 0x4000000;
const DWORD LVXS_KEEPDELETEDWIDTH = 0x8000000;

// Item flag words (SetItemFlags / GetItemFlags).
const UINT LVIF_FLAG_GRAYED = 0x100;
const UINT LVIF_FLAG_HIDDEN = 0x200;
const UINT LVFF_FLAGS = 0x1;  // mask bit: the flag word is asked or set

// Hit-test flags beyond the LVHT_ ones.
const UINT LVHT_HEADERDIVIDER = 0x800;
const UINT LVHT_HEADER = 0x1000;
const UINT LVHT_ONROW = 0x2000;
const UINT LVHT_LEFTOFLABEL = 0x4000;
const UINT LVHT_RIGHTOFLABEL = 0x8000;

// Parts of a cell (GetCellRect).
const int LVCR_CELL = 0;
const int LVCR_ICON = 1;
const int LVCR_LABEL = 2;

const UINT SEC_IDW_HSCROLL = 59904;
const UINT SEC_IDW_VSCROLL = 59920;
const UINT SEC_IDC_LISTEDIT = 1;
const UINT_PTR SEC_EDIT_TIMER = 1;
const UINT kListEditDelay = 500;      // ms from the second click to the edit
const int kListTextMax = 2048;        // the scratch and notification buffers
const int kListEditLimit = kListTextMax - 1;
const int kListHeaderHeight = 18;

// The item flag word request: mask LVFF_FLAGS selects the word.
struct SECListItemFlags
{
    UINT mask = 0;
    UINT value = 0;
    UINT valueMask = 0;
};

// How the tip window and the in-place edit talk to their owner.
class SECListClient
{
public:
    virtual ~SECListClient() {}
    virtual HWND GetOwnerWindow() const { return NULL; }
    virtual BOOL IsLabelWrap() const { return FALSE; }
    virtual BOOL EndLabelEdit(BOOL bCommit) { (void)bCommit; return FALSE; }
    virtual int GetColumnSubItem(int nCol) const { (void)nCol; return -1; }
    virtual void GetScrollOffset(int& x, int& y) const { x = y = 0; }
    virtual void GetItemAreaRect(LPRECT lpRect) const { ::SetRectEmpty(lpRect); }
    virtual BOOL GetCellRect(int nRow, int nCol, LPRECT lpRect, int nPart) const
    { (void)nRow; (void)nCol; (void)lpRect; (void)nPart; return FALSE; }
    virtual CString GetCellText(int nRow, int nCol) { (void)nRow; (void)nCol; return CString(); }
    virtual void ClientToScreen(LPRECT lpRect) const { (void)lpRect; }
    virtual void CaptureMouse(BOOL bCapture) { (void)bCapture; }
    virtual BOOL IsItemSelected(int nRow) const { (void)nRow; return FALSE; }
    virtual COLORREF GetSelTextColor() const { return 0; }
    virtual COLORREF GetSelBkColor() const { return 0; }
    virtual COLORREF GetTipTextColor() const { return 0; }
    virtual COLORREF GetTipBkColor() const { return 0; }
    virtual CFont* GetItemFont() const { return NULL; }
};

// One cell of a sub-item column in one row.
class SECListSubItem
{
public:
    ~SECListSubItem();
    LPTSTR m_pszText = LPSTR_TEXTCALLBACK;  // NULL, callback or an owned copy
    DWORD m_dwSpare = 0;
    CRect m_rcText;  // label, relative to the cell
};

// One row.
class SECListItem
{
public:
    SECListItem() {}
    virtual ~SECListItem();
    SECListSubItem* GetSubItem(int nSubItem) const;  // 1-based; NULL when missing
    int GetSubItemCount() const { return (int)m_subItems.size(); }

    std::vector<SECListSubItem*> m_subItems;  // sub-item i at element i - 1, owned
    LPTSTR m_pszText = NULL;                   // NULL, callback or an owned copy
    UINT m_state = 0;     // LVIS_ bits other than selected, focused, drop-highlighted
    int m_iImage = 0;
    LPARAM m_lParam = 0;
    int m_cy = -1;        // row height; -1 not measured
    UINT m_flags = 0;     // LVIF_FLAG_GRAYED, LVIF_FLAG_HIDDEN
    CRect m_rcText;       // label, relative to the row origin
    CRect m_rcIcon;
    CRect m_rcStateIcon;
};

// One column, in display order.
struct SECListColumn
{
    UINT mask = 0;
    int fmt = LVCFMT_LEFT;
    int cx = 0;
    CString strHeading;
    int cchTextMax = 0;
    int iSubItem = 0;  // 0: the main column, showing the item text
};

// What one pass of painting or measuring knows about the cell at hand.
class SECListPaintContext
{
public:
    explicit SECListPaintContext(CDC* pDC);
    virtual ~SECListPaintContext() {}
    LVITEM lvi;
    SECListItemFlags flags;
    CDC* pDC;
    CRect rect;           // the row while rows are drawn, the cell while cells are
    int nColumn = 0;
    int nView = 0;
    int nSpare = 0;
    CFont* pFont = NULL;
    SECListItem* pItem = NULL;
    SECListSubItem* pSubItem = NULL;
    SECListColumn* pColumn = NULL;
    COLORREF clrText = 0;
    COLORREF clrTextBk = 0;
    COLORREF clrBk = 0;
    COLORREF clrRowBk = 0;
};

class SECListEdit;
class SECListTip;

// The engine. Created as SECListCtrl (or a tree class), never alone.
class SECListBaseC : public CWnd, public SECListClient
{
public:
    SECListBaseC();
    ~SECListBaseC() override;

    // Creation: the style bits 0xF3FF and extended bits 0x0FF00000 move
    // into the list style words before the window is made.
    BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                CWnd* pParentWnd, UINT nID, CCreateContext* pContext = NULL) override;
    virtual BOOL Create(DWORD dwStyle, DWORD dwExStyle, const RECT& rect, CWnd* pParentWnd, UINT nID,
                        CCreateContext* pContext = NULL);
    virtual BOOL CreateWithoutExStyle(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    virtual BOOL CreateEx(DWORD dwExStyle, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID,
                          CCreateContext* pContext = NULL);
    // Replaces a dialog's item by the control, with the item's id, styles
    // (plus WS_BORDER) and rectangle.
    virtual BOOL ReplaceDialogItem(UINT nID, CWnd* pParent);
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    CScrollBar* GetScrollBarCtrl(int nBar) const override;

    // Colours and fonts.
    virtual COLORREF GetBkColor() const;
    virtual COLORREF GetTextColor() const { return m_clrText; }
    virtual COLORREF GetTextBkColor() const { return m_clrTextBk; }
    virtual COLORREF GetGrayTextColor() const { return m_clrGrayText; }
    virtual COLORREF GetInactiveBkColor() const { return m_clrInactiveBk; }
    virtual COLORREF GetActiveBkColor() const { return m_clrActiveBk; }
    virtual CFont* GetHeaderFont() const;
    virtual CWnd* GetNotifyWnd() const { return m_pNotifyWnd; }
    virtual void SetBkColor(COLORREF clr) { m_clrBk = m_clrTextBk = clr; }
    virtual void SetTextColor(COLORREF clr) { m_clrText = clr; }
    virtual void SetTextBkColor(COLORREF clr) { m_clrTextBk = clr; }
    virtual void SetSelTextColor(COLORREF clr) { m_clrSelText = clr; }
    virtual void SetSelBkColor(COLORREF clr) { m_clrSelBk = clr; }
    virtual void SetGrayTextColor(COLORREF clr) { m_clrGrayText = clr; }
    virtual void SetInactiveBkColor(COLORREF clr) { m_clrInactiveBk = clr; }
    virtual void SetActiveBkColor(COLORREF clr) { m_clrActiveBk = clr; }
    virtual void SetTipBkColor(COLORREF clr) { m_clrTipBk = clr; }
    virtual void SetTipTextColor(COLORREF clr) { m_clrTipText = clr; }
    virtual void SetItemFont(CFont* pFont) { m_pItemFont = pFont; }
    virtual void SetHeaderFont(CFont* pFont) { m_pHeaderFont = pFont; }
    virtual void SetNotifyWnd(CWnd* pWnd) { m_pNotifyWnd = pWnd; }
    virtual void SetTrackSysColors(BOOL b) { m_bTrackSysColors = b; }
    virtual BOOL GetTrackSysColors() const { return m_bTrackSysColors; }

    // Row metrics.
    virtual void RedrawItems(int nFirst, BOOL bLabelOnly, BOOL bErase, BOOL bToBottom, BOOL bUpdateNow);
    virtual void InvalidateItemRange(int nFirst, int nLast);
    virtual int GetTopIndex() const { return m_nTopIndex; }
    virtual int GetPageRowCount();
    virtual int GetPageUpRowCount();
    virtual int GetMaxTopIndex();
    virtual int GetLastFullyVisibleIndex();
    virtual int GetFirstIndexBelowClient();
    virtual int GetFirstIndexAboveClient();
    virtual int GetRowAtOffset(CPoint point);
    virtual int GetRowAtOrAboveOffset(CPoint point) { return GetRowAtOffset(point); }
    virtual int GetRowAtPoint(CPoint point) { return GetRowAtOffset(point); }
    virtual BOOL SetItemHeight(int nRow, int cy);
    virtual int GetRowsHeight(int nFrom, int nTo, BOOL bIncludeLast);
    virtual int CountRowsInHeight(int cy, int nRow, BOOL bForward);
    virtual void ResetItemHeights();
    virtual void ResetItemHeight(int nRow);

    // Columns.
    virtual BOOL DeleteColumnByHeading(LPCTSTR lpszHeading);
    virtual BOOL DeleteColumn(int nCol);
    virtual void DeleteAllColumns();
    virtual int AddColumnFromInfo(const LVCOLUMN* pColumn);
    virtual int AddColumn(LPCTSTR lpszHeading, int nFormat = LVCFMT_LEFT, int nWidth = -1, int nSubItem = -1);
    virtual int AddColumnRecord(SECListColumn* pColumn);
    virtual int InsertColumnFromInfo(int nCol, const LVCOLUMN* pColumn, BOOL bRedraw = TRUE);
    virtual int InsertColumn(int nCol, LPCTSTR lpszHeading, int nFormat = LVCFMT_LEFT, int nWidth = -1,
                             int nSubItem = -1, BOOL bRedraw = TRUE);
    // Takes ownership of the record.
    virtual int InsertColumnRecord(int nCol, SECListColumn* pColumn, BOOL bRedraw = TRUE);
    virtual BOOL GetColumn(int nCol, LVCOLUMN* pColumn) const;
    virtual BOOL SetColumn(int nCol, const LVCOLUMN* pColumn, BOOL bRedraw = TRUE);
    virtual int GetColumnLeft(int nCol) const;
    virtual int GetColumnRight(int nCol) const;
    virtual BOOL SetColumnWidth(int nCol, int cx);
    virtual int GetColumnWidth(int nCol) const;
    virtual BOOL SetColumnFormat(int nCol, int fmt);
    virtual int GetColumnFormat(int nCol) const;
    virtual BOOL SetColumnHeading(int nCol, LPCTSTR lpszHeading);
    virtual CString GetColumnHeading(int nCol) const;
    virtual BOOL HasColumnHeading(LPCTSTR lpszHeading) const;
    virtual int GetColumnCount() const { return (int)m_columns.size(); }
    virtual BOOL FindColumn(LPCTSTR lpszHeading, int& nCol, int& nSubItem) const;
    virtual SECListColumn* GetColumnRecord(int nCol) const;

    // Items.
    virtual LPARAM GetItemLParam(const SECListItem* pItem) const { return pItem->m_lParam; }
    virtual int GetItemCount() const { return (int)m_items.size(); }
    virtual int GetSubItemCount() const { return m_nSubItemSlots; }
    virtual BOOL SetItem(const LVITEM* pItem, BOOL bRedraw = TRUE);
    virtual BOOL SetItemFields(int nItem, int nSubItem, UINT nMask, LPCTSTR lpszText, int nImage, UINT nState,
                               UINT nStateMask, LPARAM lParam);
    virtual BOOL SetItemFlags(int nRow, const SECListItemFlags& flags);
    virtual BOOL GetItem(LVITEM* pItem, BOOL bCopyText = TRUE, BOOL bNotify = TRUE);
    virtual BOOL GetItemFlags(int nRow, SECListItemFlags& flags, BOOL bNotify = TRUE);
    virtual BOOL SetItemText(int nItem, int nSubItem, LPCTSTR lpszText);
    virtual int GetItemTextBuffer(int nItem, int nSubItem, LPTSTR lpszText, int nLen);
    virtual BOOL DeleteItemRecord(SECListItem* pItem);
    virtual BOOL DeleteItems(int nFirst, int nCount);
    virtual BOOL DeleteAllItems();
    virtual int GetSelectedCount() const { return (int)m_selection.size(); }
    virtual BOOL GetMainItemRect(int nRow, LPRECT lpRect, int nPart) const;
    // Takes ownership of the record; returns its row.
    virtual int InsertItemRecord(int nRow, SECListItem* pItem);
    virtual int InsertItemFields(UINT nMask, int nItem, LPCTSTR lpszText, UINT nState, UINT nStateMask,
                                 int nImage, LPARAM lParam);
    virtual int InsertItemWithImage(int nItem, LPCTSTR lpszText, int nImage);
    virtual int InsertItemText(int nItem, LPCTSTR lpszText);
    virtual int InsertItem(const LVITEM* pItem);
    virtual int InsertItemAfter(SECListItem* pReference, LVITEM* pItem);
    virtual int InsertItemBefore(SECListItem* pReference, LVITEM* pItem);
    // Inserts a block of records at nRow as InsertItemRecord does one.
    void InsertItemRecords(int nRow, const std::vector<SECListItem*>& items);
    SECListItem* GetItemRecord(int nRow) const;
    int FindItemRecord(const SECListItem* pItem) const;

    // Selection and focus.
    virtual void SetFocusAndSelect(int nRow, BOOL bSelect);
    virtual void SetFocusItem(int nRow);
    virtual void DeselectAllExcept(int nRow);
    virtual void SetSelRange(int nFrom, int nTo, BOOL bSelect);
    virtual int GetFocusItem() const { return m_nFocusRow; }
    virtual CSize GetExtent();
    virtual BOOL SetItemState(int nItem, UINT nState, UINT nMask);
    virtual UINT GetItemState(int nItem, UINT nMask);
    virtual BOOL SetItemData(int nItem, DWORD_PTR dwData);
    virtual DWORD_PTR GetItemData(int nItem);
    virtual BOOL SetSel(int nRow, BOOL bSelect);
    virtual UINT GetCallbackMask() const { return m_nCallbackMask; }
    virtual void SetCallbackMask(UINT nMask) { m_nCallbackMask = nMask; }
    virtual UINT GetFlagsCallbackMask() const { return m_nFlagsCallbackMask; }
    virtual void SetFlagsCallbackMask(UINT nMask) { m_nFlagsCallbackMask = nMask; }
    virtual BOOL HasCallbacks(int nRow) const;
    virtual int GetNextItem(int nRow, UINT nFlags);
    virtual void SetDropHilite(int nRow);
    virtual int GetDropHilite() const { return m_nDropRow; }
    int GetAnchor() const { return m_nAnchorRow; }

    // Image lists: 0 normal, 1 small, 2 state.
    virtual CImageList* GetImageList(int nWhich) const;
    virtual CImageList* SetImageList(CImageList* pImageList, int nWhich);
    virtual CImageList* CopyImageList(CImageList* pImageList);

    // Hit testing and scrolling.
    virtual int HitTest(int x, int y, UINT& nFlags, int& nCol);
    virtual void SetTopIndex(int nRow);
    virtual void ScrollHorz(int dx);
    virtual void ScrollVert(int nRows, BOOL bReveal = FALSE);
    virtual BOOL EnsureVisible(int nRow, BOOL bPartialOK = FALSE);
    virtual BOOL EnsureRangeVisible(int nFirst, int nLast, BOOL bPartialOK = FALSE);

    // Label editing.
    virtual SECListEdit* EditLabel(int nRow, int nCol);
    virtual SECListEdit* GetEditControl() const { return m_pEdit; }
    virtual void CancelEditTimer();
    int GetEditRow() const { return m_nEditRow; }
    // Moves the open edit over its row's label (after rows above it came or went).
    void PlaceEdit();

    // Styles.
    virtual BOOL HasListStyle(DWORD dwBits) const { return (m_dwListStyle & dwBits) == dwBits; }
    virtual BOOL HasListExStyle(DWORD dwBits) const { return (m_dwListExStyle & dwBits) == dwBits; }
    virtual void GetListStyles(DWORD& dwStyle, DWORD& dwExStyle) const
    { dwStyle = m_dwListStyle; dwExStyle = m_dwListExStyle; }
    virtual void SetListStyles(DWORD dwStyle, DWORD dwExStyle, BOOL bRedraw = TRUE);
    virtual DWORD GetListStyle() const { return m_dwListStyle; }
    virtual DWORD GetListExStyle() const { return m_dwListExStyle; }
    virtual void SetListStyle(DWORD dwStyle, BOOL bRedraw = TRUE);
    virtual void SetListExStyle(DWORD dwExStyle, BOOL bRedraw = TRUE);
    virtual void ModifyListStyle(DWORD dwRemove, DWORD dwAdd, BOOL bRedraw = TRUE);
    virtual void ModifyListExStyle(DWORD dwRemove, DWORD dwAdd, BOOL bRedraw = TRUE);
    virtual void ModifyListStyles(DWORD dwRemove, DWORD dwAdd, DWORD dwExRemove, DWORD dwExAdd, BOOL bRedraw = TRUE);
    virtual void SetLabelWrap(BOOL b);
    virtual void SetItemTips(BOOL b);
    virtual void SetMultiSelect(BOOL b);
    virtual BOOL GetItemTips() const { return HasListExStyle(LVXS_ITEMTIPS); }
    virtual BOOL IsHeaderVisible() const { return !HasListStyle(LVS_NOCOLUMNHEADER); }
    virtual void SetHeaderVisible(BOOL b);
    virtual BOOL IsMultiSelect() const { return !HasListStyle(LVS_SINGLESEL); }
    virtual void SetAutoRelayout(BOOL b) { m_bAutoRelayout = b; }
    virtual BOOL GetAutoRelayout() const { return m_bAutoRelayout; }

    // Layout.
    virtual void RecalcLayout();
    virtual int GetTotalWidth(SECListPaintContext* pContext = NULL);
    virtual int GetRowCount() const { return GetItemCount(); }
    virtual void GetListClientRect(LPRECT lpRect) const { GetClientRect(lpRect); }
    virtual CDC* GetListDC();
    virtual BOOL FitColumnsIfNeeded();
    virtual CScrollBar* CreateScrollBarCtrl(DWORD dwStyle, UINT nID);
    virtual void AppendSubItems(SECListItem* pItem);
    virtual void RemoveSubItems(SECListItem* pItem);
    virtual void InitItemRecord(SECListItem* pItem);
    virtual SECListItem* NewItemRecord();
    virtual void ShowScrollBarCtrl(int nBar, BOOL bShow, SCROLLINFO* pInfo);
    virtual void PrepareBkColor(SECListPaintContext* pContext);
    virtual void PrepareRowBkColor(SECListPaintContext* pContext);
    virtual void PrepareItemColors(SECListPaintContext* pContext);
    virtual void PrepareItemFont(SECListPaintContext* pContext);
    virtual CPen* GetGridPen() const;
    virtual CPen* GetRowLinePen() const;
    virtual void MeasureRowCells(SECListPaintContext* pContext);
    virtual void MeasureItem(int nRow, SECListPaintContext* pContext = NULL);
    virtual void MeasureCell(SECListPaintContext* pContext, int& cy);
    virtual void MeasureIcon(SECListPaintContext* pContext, CRect& rect);
    virtual void MeasureLabel(SECListPaintContext* pContext, CRect& rect);
    virtual void PositionScrollBars();
    virtual BOOL FitFirstColumn();
    virtual int GetRowGap() const { return 0; }
    virtual int TrackColumnResize(int x, int y, int nCol);

    // Painting.
    virtual void OnDraw(CDC* pDC);
    virtual void PrepareItemContext(SECListPaintContext* pContext);
    virtual SECListPaintContext* NewPaintContext(CDC* pDC) { return new SECListPaintContext(pDC); }
    virtual BOOL CreateMemDC(CDC* pDC, CDC*& pResult, const CRect& rect);
    virtual void DrawHeader(SECListPaintContext* pContext);
    virtual void DrawItems(SECListPaintContext* pContext);
    virtual void DrawReportRow(SECListPaintContext* pContext);
    virtual void DrawCell(SECListPaintContext* pContext);
    virtual void DrawItemImage(SECListPaintContext* pContext);
    virtual void DrawItemLabel(SECListPaintContext* pContext);
    virtual void DrawRowLine(CDC* pDC, int nRow, const CRect& rect);
    virtual void DrawGridLines(CDC* pDC, int nRow, const CRect& rect);
    virtual void UpdateVScroll(int nRows);
    virtual void UpdateHScroll(int nWidth);

    // Keys: (focus row, sub-item of the current column, Shift, Ctrl, repeat, flags).
    virtual void OnUpKey(int nRow, int nSubItem, BOOL bShift, BOOL bCtrl, UINT nRep, UINT nFlags);
    virtual void OnDownKey(int nRow, int nSubItem, BOOL bShift, BOOL bCtrl, UINT nRep, UINT nFlags);
    virtual void OnF2Key(int nRow, int nSubItem, BOOL bShift, BOOL bCtrl, UINT nRep, UINT nFlags);
    virtual void OnReturnKey(int nRow, int nSubItem, BOOL bShift, BOOL bCtrl, UINT nRep, UINT nFlags);
    virtual void OnHomeKey(int nRow, int nSubItem, BOOL bShift, BOOL bCtrl, UINT nRep, UINT nFlags);
    virtual void OnEndKey(int nRow, int nSubItem, BOOL bShift, BOOL bCtrl, UINT nRep, UINT nFlags);
    virtual void OnLeftKey(int nRow, int nSubItem, BOOL bShift, BOOL bCtrl, UINT nRep, UINT nFlags);
    virtual void OnBackspaceKey(int nRow, int nSubItem, BOOL bShift, BOOL bCtrl, UINT nRep, UINT nFlags);
    virtual void OnRightKey(int nRow, int nSubItem, BOOL bShift, BOOL bCtrl, UINT nRep, UINT nFlags);
    virtual void OnMultiplyKey(int nRow, int nSubItem, BOOL bShift, BOOL bCtrl, UINT nRep, UINT nFlags);
    virtual void OnPageUpKey(int nRow, int nSubItem, BOOL bShift, BOOL bCtrl, UINT nRep, UINT nFlags);
    virtual void OnPageDownKey(int nRow, int nSubItem, BOOL bShift, BOOL bCtrl, UINT nRep, UINT nFlags);

    // Notifications.
    virtual LRESULT NotifyParent(int nCode);
    virtual void NotifyBeginDrag(int nRow, int x, int y) { (void)nRow; (void)x; (void)y; }
    virtual LRESULT NotifyBeginLabelEdit(int nRow, int nSubItem);
    virtual void NotifyBeginRDrag(int nRow, int x, int y) { (void)nRow; (void)x; (void)y; }
    virtual void NotifyDeleteItem(int nRow);
    virtual LRESULT NotifyEndLabelEdit(int nRow, int nSubItem, CString& text, BOOL bCommit);
    virtual void NotifySelChanged(int nNew, int nOld, int nHow) { (void)nNew; (void)nOld; (void)nHow; }
    virtual LRESULT NotifySelChanging(int nNew, int nOld, int nHow) { (void)nNew; (void)nOld; (void)nHow; return 0; }
    virtual void NotifyGetDispInfo(LVITEM* pItem);
    virtual void NotifySetDispInfo(LVITEM* pItem) { (void)pItem; }
    virtual void NotifyGetItemFlagsDispInfo(int nRow, SECListItemFlags& flags) { (void)nRow; (void)flags; }
    virtual void NotifyReserved() {}
    virtual void NotifyInsertItem(int nRow);
    virtual void NotifyKeyDown(UINT nVKey);
    virtual BOOL SelectOnClick(int nRow, UINT nHitFlags, UINT nKeys, BOOL bByMouse);
    virtual void OnItemClicked(int nRow, BOOL bByMouse) { (void)nRow; (void)bByMouse; }
    virtual CWnd* GetNotifyTarget() const;
    virtual void PreCreateHook(CREATESTRUCT& cs);
    virtual void ClickSelects(CPoint point, int nRow, UINT nHitFlags, BOOL& bArmDrag, BOOL& bSelect);

    // SECListClient.
    HWND GetOwnerWindow() const override { return m_hWnd; }
    BOOL IsLabelWrap() const override { return !HasListStyle(LVS_NOLABELWRAP); }
    BOOL EndLabelEdit(BOOL bCommit) override;
    int GetColumnSubItem(int nCol) const override;
    void GetScrollOffset(int& x, int& y) const override { x = m_nHorzOffset; y = m_nVertOffset; }
    void GetItemAreaRect(LPRECT lpRect) const override;
    BOOL GetCellRect(int nRow, int nCol, LPRECT lpRect, int nPart) const override;
    CString GetCellText(int nRow, int nCol) override;
    using CWnd::ClientToScreen;
    void ClientToScreen(LPRECT lpRect) const override { CWnd::ClientToScreen(lpRect); }
    void CaptureMouse(BOOL bCapture) override;
    BOOL IsItemSelected(int nRow) const override;
    COLORREF GetSelTextColor() const override { return m_clrSelText; }
    COLORREF GetSelBkColor() const override { return m_clrSelBk; }
    COLORREF GetTipTextColor() const override { return m_clrTipText; }
    COLORREF GetTipBkColor() const override { return m_clrTipBk; }
    CFont* GetItemFont() const override;

    int GetCurrentColumn() const { return m_nCurrentColumn; }
    int GetHorzOffset() const { return m_nHorzOffset; }
    BOOL IsDragging() const { return m_bDragging; }
    BOOL HasFocus() const { return m_bHasFocus; }
    SECListTip* GetTip() const { return m_pTip; }
    // Reloads the colour table from the system.
    void LoadSysColors();

protected:
    friend class SECListTip;
    friend class SECListEdit;

    std::vector<SECListColumn*> m_columns;
    std::vector<SECListItem*> m_items;
    std::vector<int> m_selection;  // sorted rows
    int m_nFocusRow = -1;
    int m_nDropRow = -1;
    int m_nAnchorRow = -1;
    int m_nSubItemSlots = 0;
    DWORD m_dwListStyle = 0;
    DWORD m_dwListExStyle = 0;
    int m_nTopIndex = 0;
    int m_nHeaderHeight = kListHeaderHeight;
    int m_nHorzOffset = 0;
    int m_nVertOffset = 0;
    DWORD m_dwScrollBars = 0;  // 0x100000 horizontal shown, 0x200000 vertical shown

    COLORREF m_clrText, m_clrTextBk, m_clrSelText, m_clrSelBk, m_clrGrayText;
    COLORREF m_clrInactiveBk, m_clrActiveBk, m_clrTipBk, m_clrTipText, m_clrBk;
    CFont* m_pItemFont = NULL;
    CFont* m_pHeaderFont = NULL;
    CImageList* m_pImageLists[3] = {NULL, NULL, NULL};
    BOOL m_bOwnImageLists = FALSE;

    int m_nEditCandidate = -1;
    int m_nCurrentColumn = 0;
    int m_nEditRow = -1;
    CString m_strTextBeforeEdit;
    UINT_PTR m_nEditTimer = 0;
    BOOL m_bEndingEdit = FALSE;

    CPoint m_ptButtonDown;
    BOOL m_bDragArmed = FALSE;
    BOOL m_bDragging = FALSE;
    BOOL m_bOverDivider = FALSE;
    BOOL m_bSelVetoed = FALSE;
    LRESULT m_lLastNotifyResult = 0;
    UINT m_nCallbackMask = 0;
    UINT m_nFlagsCallbackMask = 0;
    BOOL m_bAutoRelayout = FALSE;
    BOOL m_bTrackSysColors = FALSE;
    CWnd* m_pNotifyWnd = NULL;
    HCURSOR m_hResizeCursor = NULL;
    TCHAR* m_pszScratch;  // kListTextMax bytes
    SECListTip* m_pTip;
    SECListEdit* m_pEdit;
    int m_nWheelDelta = 0;
    BOOL m_bHasFocus = FALSE;  // kept by WM_SETFOCUS and WM_KILLFOCUS: painting asks it per cell
    CScrollBar* m_pScrollBars[2] = {NULL, NULL};  // horizontal, vertical; owned

    // Selection array helpers: whether nRow is there, and where it is or goes.
    BOOL FindInSelection(int nRow, int& nPos) const;
    void AddToSelection(int nRow);
    void RemoveFromSelection(int nRow);
    void ResetAllHeights();
    int EnsureHeight(int nRow);  // measures an unknown height; the height
    BOOL IsVScrollShown() const { return (m_dwScrollBars & 0x200000) != 0; }
    BOOL IsHScrollShown() const { return (m_dwScrollBars & 0x100000) != 0; }
    int ItemAreaHeight() const;
    int RowsFittingAbove(int cyRoom);
    int ItemAreaTop() const;
    int RowTop(int nRow) const;  // from the stored heights, rows at or below the top row
    int MainColumn() const;      // the first column showing sub-item 0, or -1
    SECListItem* EnterRow(SECListPaintContext* pContext, int nRow);
    void DrawPlainItems(SECListPaintContext* pContext, const CRect& client, const CRect& clip);
    void HideTip();
    void KeyOperations(UINT nChar, UINT nRepCnt, UINT nFlags);
    void SelectByKey(int nRow, int nScrollCode, BOOL bShift, BOOL bCtrl);
    void ButtonDown(UINT nFlags, CPoint point, BOOL bLeft);
    void ResizeColumnByDrag(int nCol, int dx);
    LRESULT SendNotify(NMHDR* pHeader, int nCode);
    void SetEditTimer();

public:
    // Message handlers (routed by SECListCtrl's map).
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnDestroy();
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnRButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint point);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnSysKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    afx_msg UINT OnGetDlgCode();
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnCancelMode();
    afx_msg void OnEnable(BOOL bEnable);
    afx_msg void OnSettingChange(UINT uFlags, LPCTSTR lpszSection);
    afx_msg void OnEditUpdate();
    afx_msg void OnEditKillFocus();
};

// The list engine with its message map.
class SECListCtrl : public SECListBaseC
{
    DECLARE_DYNCREATE(SECListCtrl)
public:
    SECListCtrl() {}

protected:
    DECLARE_MESSAGE_MAP()
};

// The edit box over a label being renamed; Return commits without label
// wrap, Esc cancels.
class SECListEdit : public CEdit
{
public:
    explicit SECListEdit(SECListClient* pClient) : m_pClient(pClient) {}
    afx_msg UINT OnGetDlgCode();
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);

protected:
    SECListClient* m_pClient;
    DECLARE_MESSAGE_MAP()
};

// The pop-up that shows a cut-off label whole.
class SECListTip : public CWnd
{
public:
    explicit SECListTip(SECListClient* pClient) : m_pClient(pClient) {}
    void ShowTip(UINT nHitFlags, int nRow, int nCol, int x, int y);
    void HideTip();
    void RefreshTip();
    void SetTipText(const CString& text) { m_strText = text; }
    const CString& GetTipText() const { return m_strText; }
    int GetRow() const { return m_nRow; }
    static void KeepOnScreen(CRect& rect);

    afx_msg void OnPaint();
    afx_msg void OnDestroy();

protected:
    int m_nRow = -1;
    int m_nSubItem = -1;
    SECListClient* m_pClient;
    CString m_strText;
    CRect m_rcCell;
    BOOL m_bCaptured = FALSE;
    DECLARE_MESSAGE_MAP()
};
