// In-place label editing and item tips of the list engine: the edit's life
// from the click or F2 to commit or cancel, and the pop-up that shows a
// cut-off label whole.
#include <controls/listctrl.h>

#include <algorithm>
#include <memory>

// The edit handles WM_GETDLGCODE and WM_KEYDOWN itself so that Enter and Escape reach
// SECListEdit::OnKeyDown and are not taken by dialog navigation.
BEGIN_MESSAGE_MAP(SECListEdit, CEdit)
    ON_WM_GETDLGCODE()
    ON_WM_KEYDOWN()
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(SECListTip, CWnd)
    ON_WM_PAINT()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace
{
// The edit's rectangle over a label: 1 pixel more at the top and bottom, 4
// more to the left (not past 0, keeping the width), 10 more to the right
// but not past nRightLimit.
CRect EditRect(CRect label, int nRightLimit, int nExtraWidth)
{
    label.InflateRect(0, 1);
    label.left -= 4;
    if (label.left < 0)
    {
        // Worked example: a label from 2 to 50 becomes -2 to 50; moving the overflow back gives 0
        // to 52, so the 52-pixel width is kept. With nExtraWidth 0 and nRightLimit 60, the right
        // edge becomes min(62, 60) = 60.
        label.right -= label.left;
        label.left = 0;
    }
    label.right = std::min((int)label.right + 10 + nExtraWidth, nRightLimit);
    return label;
}
}  // namespace

void SECListBaseC::HideTip()
{
    // The tip's HideTip also repaints the covered cell and gives back any mouse capture the tip
    // took.
    m_pTip->HideTip();
}

void SECListBaseC::CaptureMouse(BOOL bCapture)
{
    // Capture is released only when this window holds it, so a capture held by another window is
    // left alone.
    if (bCapture)
        SetCapture();
    else if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
}

void SECListBaseC::CancelEditTimer()
{
    // KillTimer runs only when a timer id is held and the window still exists; the id is zeroed
    // either way, so a second call does nothing.
    if (m_nEditTimer != 0 && m_hWnd != NULL)
        KillTimer(m_nEditTimer);
    m_nEditTimer = 0;
}

void SECListBaseC::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != SEC_EDIT_TIMER)
    {
        CWnd::OnTimer(nIDEvent);
        return;
    }
    // Killing the timer first makes it fire once. Editing starts only if the candidate row is
    // still the focus row; a double click clears the candidate during the delay, and so does a
    // release that makes it not qualify.
    CancelEditTimer();
    if (m_nEditCandidate != -1 && m_nEditCandidate == m_nFocusRow)
        EditLabel(m_nEditCandidate, m_nCurrentColumn);
}

SECListEdit* SECListBaseC::EditLabel(int nRow, int nCol)
{
    // Only one edit runs at a time. A row without an item record is refused and NULL is returned.
    if (m_pEdit->m_hWnd != NULL || GetItemRecord(nRow) == NULL)
        return NULL;
    HideTip();
    int nSubItem = std::max(0, GetColumnSubItem(nCol));
    // If another row is still marked as edited, that edit is committed before this one takes over.
    if (m_nEditRow != -1 && m_nEditRow != nRow)
        EndLabelEdit(TRUE);
    // Clearing the candidate stops a pending edit timer from opening the edit a second time.
    m_nEditCandidate = -1;
    m_nEditRow = nRow;
    m_nCurrentColumn = nCol;
    // The row is scrolled into view and sized before its label rectangle is read, so the edit
    // lands on the cell as it is currently laid out.
    EnsureVisible(nRow);
    EnsureHeight(nRow);
    CRect label, area;
    GetCellRect(nRow, nCol, &label, LVCR_LABEL);
    GetItemAreaRect(&area);
    CRect rect = EditRect(label, area.right, 0);
    // Without label wrap the edit is a single visual line that scrolls sideways and accepts
    // Return. Otherwise it wraps and grows downward.
    DWORD dwStyle = HasListStyle(LVS_NOLABELWRAP) ? WS_CHILD | WS_BORDER | ES_MULTILINE | ES_AUTOHSCROLL | ES_WANTRETURN
                                                  : WS_CHILD | WS_BORDER | ES_MULTILINE | ES_AUTOVSCROLL;
    // The window is created without WS_VISIBLE and stays hidden until the parent has had its
    // chance to veto. On failure the edited row is reset so that no edit is taken to be running.
    if (!m_pEdit->Create(dwStyle, rect, this, SEC_IDC_LISTEDIT))
    {
        m_nEditRow = -1;
        return NULL;
    }
    // The notification buffer holds kListTextMax bytes with the terminator.
    m_pEdit->SetLimitText(kListEditLimit);
    // EM_SETTABSTOPS with no stops sets the default tab spacing.
    m_pEdit->SendMessage(EM_SETTABSTOPS, 0, 0);
    CString text = GetCellText(nRow, nCol);
    m_pEdit->SetWindowText(text);
    {
        // The font comes from the same paint context used to draw the cell, so the edit text
        // matches the drawn label. The context and DC are released at the end of this block.
        CClientDC dc(this);
        std::unique_ptr<SECListPaintContext> context(NewPaintContext(&dc));
        context->lvi.iItem = nRow;
        context->lvi.iSubItem = nSubItem;
        context->pItem = m_items[nRow];
        context->pColumn = GetColumnRecord(nCol);
        context->pSubItem = m_items[nRow]->GetSubItem(nSubItem);
        context->nColumn = nCol;
        PrepareItemContext(context.get());
        m_pEdit->SendMessage(WM_SETFONT, (WPARAM)context->pFont->GetSafeHandle(), FALSE);
    }
    m_pEdit->SetSel(0, -1);
    m_pEdit->SendMessage(EM_SCROLLCARET);
    // A result of 1 from the parent vetoes the edit. The still-hidden edit is destroyed and all
    // edit state is reset.
    if (NotifyBeginLabelEdit(nRow, nSubItem) == 1)
    {
        m_pEdit->DestroyWindow();
        m_nEditRow = -1;
        m_nEditCandidate = -1;
        m_bEndingEdit = FALSE;
        return NULL;
    }
    m_pEdit->ShowWindow(SW_SHOW);
    m_pEdit->SetFocus();
    // The text from before the edit is kept so EndLabelEdit can restore it on cancel or veto.
    m_strTextBeforeEdit = text;
    RedrawItems(nRow, FALSE, TRUE, FALSE, FALSE);
    m_bEndingEdit = FALSE;
    return m_pEdit;
}

// On each EN_UPDATE the typed text is written straight into the item. This lets the row re-measure
// (a wrapping label can change height) and the edit follow the new label rectangle.
void SECListBaseC::OnEditUpdate()
{
    if (m_nEditRow == -1 || m_pEdit->m_hWnd == NULL)
        return;
    int nRow = m_nEditRow;
    int nSubItem = std::max(0, GetColumnSubItem(m_nCurrentColumn));
    CString text;
    m_pEdit->GetWindowText(text);
    int nOldHeight = m_items[nRow]->m_cy;
    SetItemText(nRow, nSubItem, text);
    MeasureItem(nRow);
    if (m_items[nRow]->m_cy != nOldHeight)
    {
        ResetItemHeights();
        RedrawItems(nRow, FALSE, TRUE, TRUE, FALSE);
    }
    PlaceEdit();
}

void SECListBaseC::PlaceEdit()
{
    CRect label, area;
    if (m_nEditRow == -1 || m_pEdit->m_hWnd == NULL || !GetCellRect(m_nEditRow, m_nCurrentColumn, &label, LVCR_LABEL))
        return;
    GetItemAreaRect(&area);
    // With several columns the edit stops at the current column's right edge; with one column it
    // stops at the item area. Example: label 20..80 with limit 200 gives 16..min(80+14, 200) =
    // 16..94.
    int nLimit = GetColumnCount() > 1 ? GetColumnRight(m_nCurrentColumn) : area.right;
    CRect rect = EditRect(label, nLimit, 4);
    m_pEdit->SetWindowPos(NULL, rect.left, rect.top, rect.Width(), rect.Height(), SWP_NOACTIVATE | SWP_NOZORDER);
}

void SECListBaseC::OnEditKillFocus()
{
    // Any loss of focus by the edit commits the edit.
    EndLabelEdit(TRUE);
}

BOOL SECListBaseC::EndLabelEdit(BOOL bCommit)
{
    // m_bEndingEdit blocks re-entry. Moving focus or destroying the edit sends EN_KILLFOCUS, which
    // would call back into here. The flag stays TRUE until EditLabel clears it.
    if (m_pEdit->m_hWnd == NULL || m_bEndingEdit)
        return FALSE;
    m_bEndingEdit = TRUE;
    CString text;
    m_pEdit->GetWindowText(text);
    // The keyboard stays with the list rather than going wherever the
    // system puts it when the focused edit goes.
    if (::GetFocus() == m_pEdit->m_hWnd)
        SetFocus();
    m_pEdit->DestroyWindow();
    int nSubItem = std::max(0, GetColumnSubItem(m_nCurrentColumn));
    int nRow = m_nEditRow;
    m_nEditRow = -1;
    // The typed text stays only when committing and the parent returns nonzero. Otherwise the
    // saved text is put back, undoing the live writes made by OnEditUpdate.
    if (NotifyEndLabelEdit(nRow, nSubItem, text, bCommit) != 0 && bCommit)
        SetItemText(nRow, nSubItem, text);
    else
        SetItemText(nRow, nSubItem, m_strTextBeforeEdit);
    ResetItemHeights();
    Invalidate();
    return TRUE;
}

// ---------------------------------------------------------------- the edit

UINT SECListEdit::OnGetDlgCode()
{
    // Asking for all keys keeps the dialog from taking Enter, Escape and Tab away from the edit.
    return DLGC_WANTALLKEYS;
}

void SECListEdit::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    // Return commits only when labels don't wrap; with wrapping it goes to the edit as text.
    if (nChar == VK_RETURN && !m_pClient->IsLabelWrap())
    {
        m_pClient->EndLabelEdit(TRUE);
        return;
    }
    if (nChar == VK_ESCAPE)
    {
        // Escape ends the edit without committing, so the original text is restored.
        m_pClient->EndLabelEdit(FALSE);
        return;
    }
    CEdit::OnKeyDown(nChar, nRepCnt, nFlags);
}

// ---------------------------------------------------------------- the tip

void SECListTip::KeepOnScreen(CRect& rect)
{
    // Only horizontal position is adjusted, against the primary screen width. Example: right 1100
    // on a 1024-wide screen shifts the tip by -76. The left check runs second, so a tip wider than
    // the screen keeps its left edge visible.
    int nScreen = ::GetSystemMetrics(SM_CXSCREEN);
    if (rect.right > nScreen)
        rect.OffsetRect(nScreen - rect.right, 0);
    if (rect.left < 0)
        rect.OffsetRect(-rect.left, 0);
}

void SECListTip::ShowTip(UINT nHitFlags, int nRow, int nCol, int, int)
{
    if (m_hWnd == NULL)
    {
        // The popup is created on first use, owned by the owner window.
        LPCTSTR lpszClass =
            AfxRegisterWndClass(CS_SAVEBITS | CS_OWNDC | CS_HREDRAW | CS_VREDRAW, ::LoadCursor(NULL, IDC_ARROW));
        if (!CreateEx(0, lpszClass, TEXT(""), WS_POPUP | WS_BORDER, 0, 0, 0, 0, m_pClient->GetOwnerWindow(), NULL))
            return;
    }
    int nSubItem = m_pClient->GetColumnSubItem(nCol);
    CRect area;
    m_pClient->GetItemAreaRect(&area);
    // A tip applies over a label, or anywhere on a row in a subitem column, with a valid row and
    // column, and only while the application has an active window.
    BOOL bApplies = ((nHitFlags & LVHT_ONITEMLABEL) || ((nHitFlags & LVHT_ONROW) && nSubItem > 0)) && nRow >= 0 &&
                    nCol >= 0 && ::GetActiveWindow() != NULL;
    if (!bApplies)
    {
        HideTip();
        return;
    }
    CRect cell, label;
    if (!m_pClient->GetCellRect(nRow, nCol, &cell, LVCR_CELL) || !m_pClient->GetCellRect(nRow, nCol, &label, LVCR_LABEL))
        return;
    // The 5-pixel margin decides whether the label counts as cut off. Example: cell right 100
    // becomes 95, so a label ending at 95 gets no tip and one ending at 97 gets one.
    cell.right -= 5;
    if (label.right <= std::min(cell.right, area.right) && label.left >= area.left)
    {
        HideTip();
        return;
    }
    // The same cell already showing is left as is, so mouse moves inside it don't redraw the tip.
    if (IsWindowVisible() && m_nRow == nRow && m_nSubItem == nSubItem)
        return;
    HideTip();
    label.InflateRect(2, 0, 2, 2);
    m_nRow = nRow;
    m_nSubItem = nSubItem;
    m_rcCell = cell;
    CString text = m_pClient->GetCellText(nRow, nCol);
    // A cell with empty text shows no tip.
    if (text.IsEmpty())
        return;
    SetTipText(text);
    m_pClient->ClientToScreen(&label);
    KeepOnScreen(label);
    SetWindowPos(NULL, label.left - 1, label.top, label.Width() + 3, cell.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(SW_SHOWNOACTIVATE);
    // Capturing the mouse sends pointer moves over the popup to the list, which can then move or
    // hide the tip.
    m_pClient->CaptureMouse(TRUE);
    m_bCaptured = TRUE;
    UpdateWindow();
}

void SECListTip::HideTip()
{
    // Hiding repaints the cell the tip covered at once.
    if (m_hWnd != NULL && IsWindowVisible())
    {
        ShowWindow(SW_HIDE);
        ::RedrawWindow(m_pClient->GetOwnerWindow(), &m_rcCell, NULL, RDW_INVALIDATE | RDW_UPDATENOW | RDW_FRAME);
    }
    m_nRow = m_nSubItem = -1;
    m_rcCell.SetRectEmpty();
    // Capture is given back only when the tip took it and the owner still holds it.
    if (m_bCaptured && ::GetCapture() == m_pClient->GetOwnerWindow())
        m_pClient->CaptureMouse(FALSE);
    m_bCaptured = FALSE;
}

void SECListTip::RefreshTip()
{
    // Repaints a visible tip, for example after a click has changed the row's selection colors.
    if (m_hWnd != NULL && IsWindowVisible())
    {
        Invalidate();
        UpdateWindow();
    }
}

void SECListTip::OnPaint()
{
    CPaintDC dc(this);
    // A reset row index means the tip has nothing to show; the CPaintDC still validates the area.
    if (m_nRow < 0)
        return;
    // A selected row is drawn in selection colors so the tip matches the row beneath it.
    BOOL bSelected = m_pClient->IsItemSelected(m_nRow);
    COLORREF clrText = bSelected ? m_pClient->GetSelTextColor() : m_pClient->GetTipTextColor();
    COLORREF clrBk = bSelected ? m_pClient->GetSelBkColor() : m_pClient->GetTipBkColor();
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, clrBk);
    CFont* pOld = dc.SelectObject(m_pClient->GetItemFont());
    dc.SetTextColor(clrText);
    dc.SetBkMode(TRANSPARENT);
    client.left += 2;
    dc.DrawText(m_strText, &client, DT_NOPREFIX | DT_EXPANDTABS | DT_SINGLELINE | DT_VCENTER);
    dc.SelectObject(pOld);
}

void SECListTip::OnDestroy()
{
    CWnd::OnDestroy();
    m_nRow = -1;
    // Capture is given back here as in HideTip, so a destroyed tip never leaves the list holding
    // the mouse.
    if (m_bCaptured && ::GetCapture() == m_pClient->GetOwnerWindow())
        m_pClient->CaptureMouse(FALSE);
    m_bCaptured = FALSE;
}
