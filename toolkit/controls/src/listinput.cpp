// The list engine's window life and input: creation, size, focus, the
// mouse (selection, dragging, column resizing) and the keyboard.
#include <controls/listctrl.h>

#include <algorithm>

// The map routes the edit's EN_UPDATE and EN_KILLFOCUS, sent under SEC_IDC_LISTEDIT, to
// OnEditUpdate and OnEditKillFocus.
IMPLEMENT_DYNCREATE(SECListCtrl, CWnd)

BEGIN_MESSAGE_MAP(SECListCtrl, SECListBaseC)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_RBUTTONDOWN()
    ON_WM_RBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_WM_MOUSEWHEEL()
    ON_WM_KEYDOWN()
    ON_WM_SYSKEYDOWN()
    ON_WM_SETFOCUS()
    ON_WM_KILLFOCUS()
    ON_WM_HSCROLL()
    ON_WM_VSCROLL()
    ON_WM_SETCURSOR()
    ON_WM_GETDLGCODE()
    ON_WM_TIMER()
    ON_WM_CANCELMODE()
    ON_WM_ENABLE()
    ON_WM_SETTINGCHANGE()
    ON_EN_UPDATE(SEC_IDC_LISTEDIT, OnEditUpdate)
    ON_EN_KILLFOCUS(SEC_IDC_LISTEDIT, OnEditKillFocus)
END_MESSAGE_MAP()

namespace
{
// A move of this many pixels or more on either axis from the press point starts a drag.
const int kDragThreshold = 4;
// This resource id is looked up in the application's resources; IDC_SIZEWE is the fallback.
const WORD kResizeCursorID = 20692;
// The hit flag passed to SelectOnClick for keyboard moves; SelectOnClick leaves that parameter
// unnamed and unused.
const UINT kKeyboardHit = LVHT_ONITEM;
}  // namespace

// ---------------------------------------------------------------- window life

int SECListBaseC::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    m_hResizeCursor = ::LoadCursor(AfxGetResourceHandle(), MAKEINTRESOURCE(kResizeCursorID));
    if (m_hResizeCursor == NULL)
        m_hResizeCursor = ::LoadCursor(NULL, IDC_SIZEWE);
    // When neither the create style nor the stored style is report mode, a single 20-pixel column
    // is inserted so item text has a column.
    if ((lpCreateStruct->style & LVS_TYPEMASK) != LVS_REPORT && (m_dwListStyle & LVS_TYPEMASK) != LVS_REPORT)
    {
        ModifyListStyle(0, LVS_NOCOLUMNHEADER, FALSE);
        InsertColumn(0, TEXT(""), LVCFMT_LEFT, 20, 0, FALSE);
    }
    return 0;
}

void SECListBaseC::OnDestroy()
{
    // Image lists are deleted only when the list owns them.
    if (m_bOwnImageLists)
    {
        for (CImageList*& p : m_pImageLists)
        {
            delete p;
            p = NULL;
        }
    }
    // The tip and edit are destroyed while items and columns still exist, since the edit's focus
    // loss routes through EndLabelEdit, which writes item text.
    if (m_pTip->m_hWnd != NULL)
        m_pTip->DestroyWindow();
    if (m_pEdit->m_hWnd != NULL)
        m_pEdit->DestroyWindow();
    DeleteAllItems();
    DeleteAllColumns();
    // Each scroll bar is destroyed, freed and nulled, so running this again frees nothing twice.
    for (CScrollBar*& p : m_pScrollBars)
    {
        if (p != NULL)
        {
            p->DestroyWindow();
            delete p;
            p = NULL;
        }
    }
    m_dwScrollBars = 0;
    CWnd::OnDestroy();
}

void SECListBaseC::OnSize(UINT nType, int cx, int cy)
{
    // Scroll bars are placed first. Columns are refitted and row heights recomputed only when
    // columns exist, because wrapped labels change height with width.
    PositionScrollBars();
    if (GetColumnCount() > 0)
    {
        FitColumnsIfNeeded();
        ResetItemHeights();
    }
    CWnd::OnSize(nType, cx, cy);
}

void SECListBaseC::OnSettingChange(UINT uFlags, LPCTSTR lpszSection)
{
    // System colors are reloaded only when the list follows them.
    if (m_bTrackSysColors)
        LoadSysColors();
    CWnd::OnSettingChange(uFlags, lpszSection);
}

void SECListBaseC::OnCancelMode()
{
    // Hiding the tip also gives back its mouse capture.
    HideTip();
    CWnd::OnCancelMode();
}

void SECListBaseC::OnEnable(BOOL bEnable)
{
    if (!bEnable)
        HideTip();
    Invalidate();
}

UINT SECListBaseC::OnGetDlgCode()
{
    // Arrows, Tab and all keys stay with the list; KeyOperations forwards Tab and Escape to the
    // parent itself.
    return DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTALLKEYS | DLGC_WANTCHARS;
}

void SECListBaseC::OnSetFocus(CWnd* pOldWnd)
{
    CWnd::OnSetFocus(pOldWnd);
    m_bHasFocus = TRUE;
    // In single selection only the focus row is repainted; in multi-selection the whole client
    // area is.
    if (!IsMultiSelect() && m_nFocusRow != -1)
        RedrawItems(m_nFocusRow, TRUE, FALSE, FALSE, FALSE);
    else
        Invalidate(FALSE);
    NotifyParent(NM_SETFOCUS);
}

void SECListBaseC::OnKillFocus(CWnd* pNewWnd)
{
    CWnd::OnKillFocus(pNewWnd);
    m_bHasFocus = FALSE;
    // Focus moving into the list's own label edit isn't a real loss: the edit stays open and no
    // NM_KILLFOCUS is sent. Any other focus loss commits the edit.
    if (pNewWnd != NULL && pNewWnd->m_hWnd != NULL && pNewWnd->m_hWnd == m_pEdit->m_hWnd)
        return;
    EndLabelEdit(TRUE);
    if (!IsMultiSelect() && m_nFocusRow != -1)
        RedrawItems(m_nFocusRow, FALSE, FALSE, FALSE, FALSE);
    else
        Invalidate(FALSE);
    NotifyParent(NM_KILLFOCUS);
}

BOOL SECListBaseC::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
{
    // m_bOverDivider is set by OnMouseMove from the latest hit test.
    if (nHitTest == HTCLIENT && m_bOverDivider)
    {
        ::SetCursor(m_hResizeCursor);
        return FALSE;
    }
    return CWnd::OnSetCursor(pWnd, nHitTest, message);
}

// ---------------------------------------------------------------- selection by click

BOOL SECListBaseC::SelectOnClick(int nRow, UINT, UINT nKeys, BOOL bByMouse)
{
    // Returns FALSE only when the parent vetoes through NotifySelChanging, and TRUE in every other
    // case, including no-ops. After a veto, further Shift or Ctrl clicks do nothing until a plain
    // click reaches the notification again and clears m_bSelVetoed.
    int nOld = m_nFocusRow;
    if (IsMultiSelect() && (nKeys & (MK_SHIFT | MK_CONTROL)))
    {
        if (m_bSelVetoed)
            return TRUE;
        if (nKeys & MK_CONTROL)
        {
            // Ctrl with a keyboard move shifts focus only; Space toggles the selection later.
            if (!bByMouse)
            {
                SetFocusItem(nRow);
                HideTip();
                return TRUE;
            }
            HideTip();
            m_bSelVetoed = NotifySelChanging(nRow, nOld, bByMouse) != 0;
            if (m_bSelVetoed)
                return FALSE;
            SetFocusAndSelect(nRow, !IsItemSelected(nRow));
        }
        else
        {
            // Shift with no anchor, or on the focus row itself, changes nothing.
            if (m_nAnchorRow == -1 || nRow == m_nFocusRow)
                return TRUE;
            m_bSelVetoed = NotifySelChanging(nRow, nOld, bByMouse) != 0;
            if (m_bSelVetoed)
                return FALSE;
            // The anchor is saved because SetFocusAndSelect can move it. Example: anchor 3,
            // Shift-click 7 selects 3..7 with focus 7 and anchor still 3; Shift-click 1 then
            // selects 1..3.
            int nAnchor = m_nAnchorRow;
            HideTip();
            DeselectAllExcept(-1);
            SetSelRange(nAnchor, nRow, TRUE);
            SetFocusAndSelect(nRow, TRUE);
            m_nAnchorRow = nAnchor;
            InvalidateItemRange(nAnchor, nRow);
        }
    }
    else
    {
        // Clicking the focused, already selected row sends no notifications.
        if (nRow == m_nFocusRow && IsItemSelected(nRow))
            return TRUE;
        // A right press on a selected row moves focus but keeps the current selection and anchor.
        if ((nKeys & MK_RBUTTON) && IsItemSelected(nRow))
        {
            HideTip();
            int nAnchor = m_nAnchorRow;
            SetFocusItem(nRow);
            m_nAnchorRow = nAnchor;
            return TRUE;
        }
        m_bSelVetoed = NotifySelChanging(nRow, nOld, bByMouse) != 0;
        if (m_bSelVetoed)
            return FALSE;
        HideTip();
        DeselectAllExcept(nRow);
        SetFocusAndSelect(nRow, TRUE);
    }
    NotifySelChanged(nRow, nOld, bByMouse);
    return TRUE;
}

void SECListBaseC::ClickSelects(CPoint point, int nRow, UINT nHitFlags, BOOL& bArmDrag, BOOL& bSelect)
{
    // The flags are only ever set to TRUE, so the caller must start them at FALSE.
    if (nRow < 0)
        return;
    if (nHitFlags & (LVHT_ONITEMICON | LVHT_ONITEMLABEL))
    {
        bSelect = bArmDrag = TRUE;
        return;
    }
    if (!(nHitFlags & LVHT_ONROW) || (nHitFlags & LVHT_ONITEMSTATEICON))
        return;
    // Full-row select selects without arming a drag. Otherwise a hit left of the label counts only
    // past the icon's right edge.
    if (HasListExStyle(LVXS_FULLROWSELECT))
        bSelect = TRUE;
    else if (nHitFlags & LVHT_LEFTOFLABEL)
    {
        CRect icon;
        if (GetMainItemRect(nRow, &icon, LVCR_ICON) && point.x >= icon.right)
            bSelect = bArmDrag = TRUE;
    }
}

// ---------------------------------------------------------------- mouse

// A button press: the left button on a header divider resizes the column
// (but the last); elsewhere either button selects as ClickSelects says.
void SECListBaseC::ButtonDown(UINT nFlags, CPoint point, BOOL bLeft)
{
    // Focus is taken first so the row draws as focused and any open edit is committed.
    if (::GetFocus() != m_hWnd)
        SetFocus();
    UINT nHit;
    int nCol;
    int nRow = HitTest(point.x, point.y, nHit, nCol);
    m_bDragArmed = FALSE;
    if (bLeft)
        m_nCurrentColumn = nCol < 0 ? 0 : nCol;
    if (bLeft && (nHit & LVHT_HEADERDIVIDER))
    {
        // On divider hits, HitTest's returned value is used as the column index. The last column
        // can't be dragged.
        if (nRow >= 0 && nRow < GetColumnCount() - 1)
            ResizeColumnByDrag(nRow, TrackColumnResize(point.x, point.y, nRow));
    }
    else
    {
        BOOL bArm = FALSE, bSelect = FALSE;
        ClickSelects(point, nRow, nHit, bArm, bSelect);
        m_bDragArmed = bArm;
        if (bSelect)
        {
            SelectOnClick(nRow, nHit, nFlags, TRUE);
            OnItemClicked(nRow, TRUE);
        }
    }
    // The press point is kept for the drag threshold and for the begin-drag notification.
    m_ptButtonDown = point;
    m_pTip->RefreshTip();
    m_bDragging = FALSE;
    Default();
}

void SECListBaseC::OnLButtonDown(UINT nFlags, CPoint point)
{
    ButtonDown(nFlags, point, TRUE);
}

void SECListBaseC::OnRButtonDown(UINT nFlags, CPoint point)
{
    ButtonDown(nFlags, point, FALSE);
}

void SECListBaseC::SetEditTimer()
{
    // The timer id is stored so that CancelEditTimer can kill it.
    m_nEditTimer = SetTimer(SEC_EDIT_TIMER, kListEditDelay);
}

void SECListBaseC::OnLButtonUp(UINT nFlags, CPoint point)
{
    m_bDragArmed = FALSE;
    if (m_bDragging)
    {
        m_bDragging = FALSE;
        return;
    }
    UINT nHit;
    int nCol;
    int nRow = HitTest(point.x, point.y, nHit, nCol);
    BOOL bFullRow = HasListExStyle(LVXS_FULLROWSELECT);
    BOOL bOnItem = (nHit & (LVHT_ONITEMICON | LVHT_ONITEMLABEL)) || (bFullRow && (nHit & LVHT_ONROW));
    if (!bOnItem && (nHit & LVHT_LEFTOFLABEL) && nRow >= 0)
    {
        CRect icon;
        bOnItem = GetMainItemRect(nRow, &icon, LVCR_ICON) && point.x >= icon.right;
    }
    // Two clicks start an edit. The timer check uses the candidate from the previous release,
    // before it is updated below. Example: first click on selected row 5 sets candidate 5 but
    // starts no timer; a second click on row 5 starts the timer, and OnTimer opens the edit.
    if (bOnItem && nRow >= 0 && nRow == m_nEditCandidate)
        SetEditTimer();
    if (HasListStyle(LVS_EDITLABELS) && nRow >= 0 && IsItemSelected(nRow) &&
        ((nHit & LVHT_ONITEMLABEL) || (bFullRow && (nHit & LVHT_ONROW) && m_nCurrentColumn > 0)))
        m_nEditCandidate = nRow;
    else
        m_nEditCandidate = -1;
    CWnd::OnLButtonUp(nFlags, point);
    NotifyParent(NM_CLICK);
}

void SECListBaseC::OnLButtonDblClk(UINT nFlags, CPoint point)
{
    // A double click cancels any pending label edit.
    m_nEditCandidate = -1;
    CancelEditTimer();
    CWnd::OnLButtonDblClk(nFlags, point);
    NotifyParent(NM_DBLCLK);
}

void SECListBaseC::OnRButtonUp(UINT nFlags, CPoint point)
{
    m_bDragArmed = FALSE;
    if (m_bDragging)
    {
        m_bDragging = FALSE;
        return;
    }
    m_pTip->RefreshTip();
    CWnd::OnRButtonUp(nFlags, point);
    NotifyParent(NM_RCLICK);
}

void SECListBaseC::OnMouseMove(UINT nFlags, CPoint point)
{
    // While dragging, no hit tests or tip updates run.
    if (m_bDragging)
        return;
    UINT nHit;
    int nCol;
    int nRow = HitTest(point.x, point.y, nHit, nCol);
    m_bOverDivider = (nHit & LVHT_HEADERDIVIDER) != 0;
    BOOL bStarted = FALSE;
    // A drag needs a held button, a focus row, a press that armed it and a move of at least
    // kDragThreshold. Example: press at (10,10), moving to (13,12) doesn't start one, but moving
    // to (14,10) does.
    if ((nFlags & (MK_LBUTTON | MK_RBUTTON)) && m_nFocusRow != -1 && m_bDragArmed &&
        (abs(point.x - m_ptButtonDown.x) >= kDragThreshold || abs(point.y - m_ptButtonDown.y) >= kDragThreshold))
    {
        m_bDragArmed = FALSE;
        m_bDragging = bStarted = TRUE;
    }
    // Tips appear only with item tips and no label wrap, and are hidden while dragging or over the
    // row being edited.
    if (HasListExStyle(LVXS_ITEMTIPS) && HasListStyle(LVS_NOLABELWRAP))
    {
        if (m_bDragging || (nRow >= 0 && nRow == m_nEditRow))
            HideTip();
        else
            m_pTip->ShowTip(nHit, nRow, nCol, point.x, point.y);
    }
    if (bStarted)
    {
        // The begin-drag notice reports the focus row and the press point, not the current
        // pointer.
        if (nFlags & MK_LBUTTON)
            NotifyBeginDrag(m_nFocusRow, m_ptButtonDown.x, m_ptButtonDown.y);
        else
            NotifyBeginRDrag(m_nFocusRow, m_ptButtonDown.x, m_ptButtonDown.y);
    }
    CWnd::OnMouseMove(nFlags, point);
}

// ---------------------------------------------------------------- keyboard

void SECListBaseC::OnSysKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    NotifyKeyDown(nChar);
    CWnd::OnSysKeyDown(nChar, nRepCnt, nFlags);
}

void SECListBaseC::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    NotifyKeyDown(nChar);
    KeyOperations(nChar, nRepCnt, nFlags);
    CWnd::OnKeyDown(nChar, nRepCnt, nFlags);
}

void SECListBaseC::KeyOperations(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    // A negative GetKeyState means the key is down.
    BOOL bShift = ::GetKeyState(VK_SHIFT) < 0;
    BOOL bCtrl = ::GetKeyState(VK_CONTROL) < 0;
    // With no focus row, nRow is -1, so Down selects row 0 and Up does nothing.
    int nRow = m_nFocusRow;
    int nSubItem = std::max(0, GetColumnSubItem(m_nCurrentColumn));
    switch (nChar)
    {
    case VK_UP:
        OnUpKey(nRow, nSubItem, bShift, bCtrl, nRepCnt, nFlags);
        break;
    case VK_DOWN:
        OnDownKey(nRow, nSubItem, bShift, bCtrl, nRepCnt, nFlags);
        break;
    case VK_F2:
        OnF2Key(nRow, nSubItem, bShift, bCtrl, nRepCnt, nFlags);
        break;
    case VK_RETURN:
        OnReturnKey(nRow, nSubItem, bShift, bCtrl, nRepCnt, nFlags);
        break;
    case VK_HOME:
        OnHomeKey(nRow, nSubItem, bShift, bCtrl, nRepCnt, nFlags);
        break;
    case VK_END:
        OnEndKey(nRow, nSubItem, bShift, bCtrl, nRepCnt, nFlags);
        break;
    case VK_LEFT:
    case VK_SUBTRACT:
    case VK_OEM_MINUS:
        OnLeftKey(nRow, nSubItem, bShift, bCtrl, nRepCnt, nFlags);
        break;
    case VK_BACK:
        OnBackspaceKey(nRow, nSubItem, bShift, bCtrl, nRepCnt, nFlags);
        break;
    case VK_RIGHT:
    case VK_ADD:
    case VK_OEM_PLUS:
        OnRightKey(nRow, nSubItem, bShift, bCtrl, nRepCnt, nFlags);
        break;
    case VK_MULTIPLY:
        OnMultiplyKey(nRow, nSubItem, bShift, bCtrl, nRepCnt, nFlags);
        break;
    case VK_PRIOR:
        OnPageUpKey(nRow, nSubItem, bShift, bCtrl, nRepCnt, nFlags);
        break;
    case VK_NEXT:
        OnPageDownKey(nRow, nSubItem, bShift, bCtrl, nRepCnt, nFlags);
        break;
    case VK_SPACE:
        if (nRow != -1)
            SetFocusAndSelect(nRow, !IsItemSelected(nRow));
        break;
    case VK_TAB:
        // The parent moves to the previous control when Shift is held and to the next one
        // otherwise.
        GetParent()->PostMessage(WM_NEXTDLGCTL, bShift, 0);
        break;
    case VK_ESCAPE:
        // Escape is turned into a Cancel command for the parent.
        GetParent()->PostMessage(WM_COMMAND, IDCANCEL, 0);
        break;
    }
}

namespace
{
UINT KeysOf(BOOL bShift, BOOL bCtrl)
{
    // Builds mouse-style key flags so keyboard moves reuse SelectOnClick's Shift and Ctrl rules.
    return (bShift ? MK_SHIFT : 0) | (bCtrl ? MK_CONTROL : 0);
}
}  // namespace

void SECListBaseC::OnUpKey(int nRow, int, BOOL bShift, BOOL bCtrl, UINT, UINT)
{
    // Moving happens only when the neighbor row exists and the selection isn't vetoed; the new row
    // is then scrolled into view.
    if (nRow > 0 && SelectOnClick(nRow - 1, kKeyboardHit, KeysOf(bShift, bCtrl), FALSE))
    {
        OnItemClicked(nRow - 1, FALSE);
        EnsureVisible(nRow - 1);
    }
}

void SECListBaseC::OnDownKey(int nRow, int, BOOL bShift, BOOL bCtrl, UINT, UINT)
{
    if (nRow + 1 < GetItemCount() && SelectOnClick(nRow + 1, kKeyboardHit, KeysOf(bShift, bCtrl), FALSE))
    {
        OnItemClicked(nRow + 1, FALSE);
        EnsureVisible(nRow + 1);
    }
}

// Selects nRow from the keyboard after scrolling by nScrollCode (-1: none),
// and repaints.
void SECListBaseC::SelectByKey(int nRow, int nScrollCode, BOOL bShift, BOOL bCtrl)
{
    // Scrolling comes first so that, when nRow is -1, the top and last fully visible rows reflect
    // the new position. Page Up then picks the top row and any other case picks the last fully
    // visible one, but never above the top.
    if (nScrollCode >= 0)
        SendMessage(WM_VSCROLL, nScrollCode);
    if (nRow < 0)
        nRow = nScrollCode == SB_PAGEUP ? m_nTopIndex : std::max(m_nTopIndex, GetLastFullyVisibleIndex());
    SelectOnClick(nRow, kKeyboardHit, KeysOf(bShift, bCtrl), FALSE);
    OnItemClicked(nRow, FALSE);
    Invalidate(FALSE);
}

void SECListBaseC::OnHomeKey(int, int, BOOL bShift, BOOL bCtrl, UINT, UINT)
{
    // Home and End scroll to the top or bottom only when the vertical bar is shown.
    if (GetItemCount() > 0)
        SelectByKey(0, IsVScrollShown() ? SB_TOP : -1, bShift, bCtrl);
}

void SECListBaseC::OnEndKey(int, int, BOOL bShift, BOOL bCtrl, UINT, UINT)
{
    if (GetItemCount() > 0)
        SelectByKey(GetItemCount() - 1, IsVScrollShown() ? SB_BOTTOM : -1, bShift, bCtrl);
}

void SECListBaseC::OnPageUpKey(int nRow, int nSubItem, BOOL bShift, BOOL bCtrl, UINT nRep, UINT nFlags)
{
    // Example: top 10, last fully visible 24, focus 17. Page Down selects 24 without scrolling;
    // pressing it again scrolls a page and selects the new last fully visible row. Page Up mirrors
    // this at the top.
    if (!IsVScrollShown())
        OnHomeKey(nRow, nSubItem, bShift, bCtrl, nRep, nFlags);
    else if (nRow == m_nTopIndex)
        SelectByKey(-1, SB_PAGEUP, bShift, bCtrl);
    else
        SelectByKey(m_nTopIndex, -1, bShift, bCtrl);
}

void SECListBaseC::OnPageDownKey(int nRow, int nSubItem, BOOL bShift, BOOL bCtrl, UINT nRep, UINT nFlags)
{
    if (!IsVScrollShown())
        OnEndKey(nRow, nSubItem, bShift, bCtrl, nRep, nFlags);
    else if (nRow == GetLastFullyVisibleIndex())
        SelectByKey(-1, SB_PAGEDOWN, bShift, bCtrl);
    else
        SelectByKey(std::max(m_nTopIndex, GetLastFullyVisibleIndex()), -1, bShift, bCtrl);
}

void SECListBaseC::OnF2Key(int nRow, int, BOOL, BOOL, UINT, UINT)
{
    // F2 opens the focus row's label in the current column, only when labels are editable.
    if (HasListStyle(LVS_EDITLABELS))
        EditLabel(nRow, m_nCurrentColumn);
}

void SECListBaseC::OnReturnKey(int, int, BOOL, BOOL, UINT, UINT)
{
    NotifyParent(NM_RETURN);
}

// These keys have no action at this level.
void SECListBaseC::OnLeftKey(int, int, BOOL, BOOL, UINT, UINT) {}
void SECListBaseC::OnBackspaceKey(int, int, BOOL, BOOL, UINT, UINT) {}
void SECListBaseC::OnRightKey(int, int, BOOL, BOOL, UINT, UINT) {}
void SECListBaseC::OnMultiplyKey(int, int, BOOL, BOOL, UINT, UINT) {}
