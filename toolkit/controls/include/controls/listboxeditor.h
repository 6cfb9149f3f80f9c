// The list-box editor: a dialog's list box made an editable list, with a
// title strip of New, Delete, Move Up and Move Down buttons above it,
// in-place editing, keyboard commands and drag reordering.
//
// Guarantees:
// - Without LBE_NOTRAILINGBLANK the list always ends with one empty row
//   that stands for a new item; that row is never deleted, moved, dragged,
//   and nothing is moved or dropped below it. Editing it makes an item and
//   a new empty row.
// - Rows keep their positions, also in a list box with LBS_SORT: the editor
//   inserts rows, never adds them, and a moved row keeps its item data.
// - An item renamed to blanks only, or a new row left empty, is deleted.
//   Esc while editing a new row removes it and restores the selection.
// - The dialog hears WM_COMMAND with the list box's id and window:
//   LBN_SELCHANGE (posted) when the editor is attached, when editing starts
//   and ends and after a click that changed the selection; LBE_DELETED
//   (sent) after a row was deleted (GetLastIndex) and LBE_MOVED (sent)
//   after a row was moved (GetLastIndex to GetLastTarget).
// - A drag moves a row only when the pointer left the double-click
//   rectangle, the button was held more than 250 ms and Esc did not cancel.
// - Operations that do not apply (nothing selected, the trailing row, the
//   top or bottom row, a refused deletion) return FALSE and change nothing.
#pragma once

#include <framework/framework.h>

// Options of SECListBoxEditor::Initialize.
const DWORD LBE_BROWSE = 0x001;           // F2 edits; a "..." button beside the edit
const DWORD LBE_AUTOEDIT = 0x002;         // typing a character starts editing with it
const DWORD LBE_BUTTONS = 0x004;          // bitmap buttons in the title strip
const DWORD LBE_TOOLTIPS = 0x008;         // tooltips for the buttons (with LBE_BUTTONS)
const DWORD LBE_SHORTCUTS = 0x010;        // Insert, Delete, Alt+Up, Alt+Down
const DWORD LBE_DRAGNDROP = 0x020;        // reorder by dragging
const DWORD LBE_NOTRAILINGBLANK = 0x040;  // no trailing empty row
const DWORD LBE_NEWBUTTON = 0x100;
const DWORD LBE_DELBUTTON = 0x200;
const DWORD LBE_UPBUTTON = 0x400;
const DWORD LBE_DOWNBUTTON = 0x800;
const DWORD LBE_DEFAULT = 0xF3E;          // everything but F2 editing and no trailing row

// WM_COMMAND codes to the dialog.
const UINT LBE_DELETED = 10;
const UINT LBE_MOVED = 11;

// Between the parts of the editor.
const UINT WM_LBE_EDITKEY = 0x500;     // edit to list box: wParam 1 after Esc, else 0
const UINT LBE_ENDEDIT = 1000;         // WM_NOTIFY code from the edit: editing ends
const UINT LBE_IDC_EDIT = 100;
const UINT LBE_IDC_BROWSE = 101;

class SECListBoxEditor;

// The in-place edit over one row, a child of the list box. It deletes itself
// with its window.
class SECListBoxEdit : public CEdit
{
public:
    SECListBoxEdit(SECListBoxEditor* pEditor, int nIndex, BOOL bNewItem, int nPrevSel);

    BOOL m_bNewItem;
    int m_nIndex;
    int m_nPrevSel;       // the list's selection before editing
    UINT m_nBrowseID;     // LBE_IDC_BROWSE when the browse button is used, else 0
    BOOL m_bSpaceAdvance;
    int m_nSpaceCount;
    BOOL m_bDone = FALSE;  // the end of editing was signalled
    SECListBoxEditor* m_pEditor;

    // Enter: the text replaces the row's; Esc: a new row goes. Both end editing.
    void Commit();
    void Cancel();

protected:
    void EndEditing();
    void MoveFocus(BOOL bPrevious);
    // The editor forgets an edit whose window goes with the dialog's.
    void PostNcDestroy() override;
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg UINT OnGetDlgCode();
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    DECLARE_MESSAGE_MAP()
};

// Subclasses the dialog's list box and passes its keys, clicks and drags to the editor.
class SECListBoxEditorHelper : public CListBox
{
public:
    explicit SECListBoxEditorHelper(SECListBoxEditor* pEditor) : m_pEditor(pEditor) {}

protected:
    SECListBoxEditor* m_pEditor;
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnSysKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg LRESULT OnEditKey(WPARAM wParam, LPARAM lParam);
    afx_msg void OnEndEdit(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnBrowse();
    DECLARE_MESSAGE_MAP()
};

// Runs one drag of a row in a modal loop, drawing the drop line.
class SECListBoxDragWnd : public CWnd
{
public:
    SECListBoxDragWnd(CListBox* pListBox, BOOL bTrailingRow);
    ~SECListBoxDragWnd();

    // Drags row nIndex from ptStart (list coordinates) until the button is
    // released; TRUE with the row's old and new index when it moved. The
    // trailing row is never dragged. Throws CResourceException when the
    // window class cannot be registered.
    BOOL Run(int nIndex, CPoint ptStart, int& nFrom, int& nTo);

    // Where a row dropped over row nItem goes (in its lower or upper half):
    // that row's index or the next one's, -1 past the end; over the
    // trailing row the row before it counts (its lower half), so nothing
    // lands below the trailing row. *pnLineItem: the row whose edge the
    // drop line marks.
    static int DropIndex(int nItem, BOOL bLowerHalf, int nCount, BOOL bTrailingRow, int* pnLineItem = NULL);
    // The index a row moved from nFrom to drop index nDrop ends at, once
    // it is taken out; -1: appended.
    static int TargetIndex(int nFrom, int nDrop, int nCount, BOOL bTrailingRow);

    static const DWORD kMinDragTime = 250;

protected:
    BOOL m_bDragging = FALSE;
    BOOL m_bCancelled = FALSE;
    BOOL m_bMoved = FALSE;  // the pointer left the double-click rectangle
    BOOL m_bTrailingRow;
    DWORD m_dwLastScroll = 0;
    DWORD m_dwScrollInterval = 300;
    DWORD m_dwStartTime = 0;
    DWORD m_dwEndTime = 0;
    HCURSOR m_hPrevCursor = NULL;
    UINT m_nScrollDirection = 0;  // 1 left, 2 above, 4 right, 8 below
    BOOL m_bWasInside = FALSE;
    int m_yLine = -1;             // the drawn drop line, -1 none
    int m_nDragIndex = -1;
    int m_nDropIndex = -2;        // -2: none yet, -1: at the end
    CPoint m_ptStart;
    CListBox* m_pListBox;

    void OnPointer(CPoint ptScreen);
    // How long the loop waits for input: until the next scroll step is due.
    DWORD IdleWait() const;
    void AutoScroll();
    void DrawLine(int y);
    BOOL Drop(int& nFrom, int& nTo);
};

// Tracks the pointer over a title-strip button held down; TRUE when the
// button was released over it.
class SECFakeButton : public CWnd
{
public:
    SECFakeButton(const CRect& rcScreen, HBITMAP hNormal);
    ~SECFakeButton();
    BOOL Track();

protected:
    BOOL m_bPressed = TRUE;
    BOOL m_bDone = FALSE;
    CBitmap m_bmpPressed;
    HBITMAP m_hNormal;
    CRect m_rcButton;  // screen coordinates

    void Draw();
};

class SECListBoxEditor : public CWnd
{
public:
    SECListBoxEditor();
    ~SECListBoxEditor();

    BOOL PreTranslateMessage(MSG* pMsg) override;

    // Attaches the editor to the dialog's list box nID: the title strip takes
    // the top of the list's place, the list the rest; FALSE without the list.
    virtual BOOL Initialize(CWnd* pDialog, UINT nID, DWORD dwOptions = LBE_DEFAULT);
    // With space advance a blank or backspace on the list, or m_nSpaceCount
    // blanks typed at the end of an edit, move on to the next field.
    virtual void SetSpaceAdvance(BOOL bSpaceAdvance) { m_bSpaceAdvance = bSpaceAdvance; }
    // Ends the edit (from Enter, Esc or lost focus) and tells what became
    // of the row: OnItemChanged for a renamed row, OnItemAdded for a new or
    // trailing row; nothing after Esc.
    virtual void EndEdit();
    virtual void OnEditStart();  // posts LBN_SELCHANGE
    virtual void OnEditEnd();    // selects the last row when none is; posts LBN_SELCHANGE
    // A row renamed to blanks only is deleted.
    virtual void OnItemChanged(int nIndex, const CString& strOld, const CString& strNew);
    // A row added empty or blank is deleted.
    virtual void OnItemAdded(int nIndex, const CString& strText);
    // Keeps the indexes (GetLastIndex, GetLastTarget) and sends LBE_MOVED.
    virtual void OnItemMoved(int nFrom, int nTo, const CString& strText, BOOL bDragged);
    // TRUE: the row may be deleted.
    virtual BOOL OnItemDeleting(int nIndex, const CString& strText) { (void)nIndex; (void)strText; return TRUE; }
    // Edits a new empty row at the end (before the trailing row).
    virtual BOOL NewItem();
    // Deletes the selected row, or with multiple selection the selected rows
    // up to the first that may not go.
    virtual BOOL DeleteSelected();
    virtual BOOL MoveDown();
    virtual BOOL MoveUp();
    // Edits the selected row, starting with the typed character ch (0: none).
    virtual void EditCurrent(UINT ch = 0);
    // The strip's height: the font's line and borders, or the bitmaps' height + 2.
    virtual int CalcTitleHeight();
    // Places the present buttons at the strip's right end.
    virtual void LayoutButtons();
    virtual void UpdateToolTips();
    // Gives the list what an owner sized the strip to below the title height.
    virtual void LayoutTitleStrip();
    // Which buttons are present, from LBE_NEWBUTTON to LBE_DOWNBUTTON.
    virtual void SetButtons(DWORD dwOptions);
    // Opens an edit over row nIndex with the row's text, all selected, or
    // with lpszInitial and the caret after it; FALSE for no such row.
    virtual BOOL StartEdit(int nIndex, BOOL bNewItem, LPCTSTR lpszInitial = NULL);
    // Moves row nIndex up one place with its item data.
    virtual void MoveItemUp(int nIndex);
    // Deletes a row and sends LBE_DELETED; FALSE for no such row, the
    // trailing row or a row OnItemDeleting keeps.
    virtual BOOL DeleteItem(int nIndex);
    virtual void SetSpaceCount(int nCount) { m_nSpaceCount = nCount; }
    // Called when the browse button is pressed.
    virtual void OnBrowse() {}

    SECListBoxEditorHelper* GetListBox() const { return m_pListBox; }
    SECListBoxEdit* GetEdit() const { return m_pEdit; }
    DWORD GetOptions() const { return m_dwOptions; }
    int GetLastIndex() const { return m_nLastIndex; }
    int GetLastTarget() const { return m_nLastTarget; }
    BOOL HasTrailingRow() const { return !(m_dwOptions & LBE_NOTRAILINGBLANK); }
    // The selected row (with multiple selection the one selected row), or -1.
    int GetSelection() const;
    void SelectRow(int nIndex);
    void SetEditCancelled(BOOL bCancelled) { m_bEditCancelled = bCancelled; }
    CToolTipCtrl& GetToolTip() { return m_toolTip; }
    // The rectangle of button 0 (New) to 3 (Move Down) in the strip.
    CRect GetButtonRect(int nButton) const { return m_rcButtons[nButton]; }

    enum { kNew, kDelete, kUp, kDown, kButtons };

protected:
    CButton* m_pBrowseButton = NULL;  // beside the edit with LBE_BROWSE
    CToolTipCtrl m_toolTip;
    SECListBoxEdit* m_pEdit = NULL;
    SECListBoxEditorHelper* m_pListBox = NULL;  // owned
    CRect m_rcButtons[kButtons];
    BOOL m_bButtonPresent[kButtons];
    DWORD m_dwOptions = 0;
    BOOL m_bInitialized = FALSE;
    int m_nTitleHeight = 0;
    BOOL m_bNewItemEdit = FALSE;
    CString m_strStartText;
    BOOL m_bEditCancelled = FALSE;
    int m_nLastIndex = -1;
    int m_nLastTarget = -1;
    BOOL m_bSpaceAdvance = FALSE;
    int m_nSpaceCount = 1;

    void Notify(UINT nCode, BOOL bPost);
    void AppendTrailingRowIfNeeded();
    CString RowText(int nIndex) const;
    void ButtonBitmapSize(int nButton, CSize& size) const;
    void RunButton(int nButton);

    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnMove(int x, int y);
    afx_msg LRESULT OnNcHitTest(CPoint point);
    DECLARE_MESSAGE_MAP()

    friend class SECListBoxEditorHelper;
    friend class SECListBoxEdit;
};

// Moves the focus from pFrom to the dialog's next (or previous) tab stop,
// selecting all its text when it is an edit.
void SECMoveToTabStop(CWnd* pDialog, CWnd* pFrom, BOOL bPrevious);
// Selects row nIndex alone, in a list of single or multiple selection.
void SECSelectListRow(CListBox* pListBox, int nIndex);
