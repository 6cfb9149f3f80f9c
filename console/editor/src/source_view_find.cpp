// The source view's find and replace: the one modeless dialog of the
// process, the searches it asks for, Replace and Replace All.
#include <editor/column_actions.h>
#include <editor/source_view_wnd.h>

#include <algorithm>
#include <string.h>

// Initialises the shared find state with its first member taken from the state's own findText
// array; the other members start at zero.
SourceFindState CSourceViewMfc::s_find = { CSourceViewMfc::s_find.findText };
// The id of the message the common Find/Replace dialog sends its owner for every button press and
// when it closes.
const UINT CSourceViewMfc::s_nFindReplaceMessage = ::RegisterWindowMessageA("commdlg_FindReplace");

namespace
{
// How far the dialog keeps from the match it moves away from.
const int kDialogGap = 20;

// A modal message box naming the text that was searched for.
void ShowNotFound(LPCSTR pszText)
{
    CString text;
    text.Format("Cannot find the string '%s'", pszText);
    AfxMessageBox(text, MB_OK);
}
}  // namespace

// Returns the dialog unchanged unless it overlaps the match. If so, it moves vertically to
// whichever side of the match has more screen room, kDialogGap pixels away. For example, on a
// 1000-pixel screen a match at 700–720 has 280 pixels below and 700 above, so a 300-pixel dialog
// moves to top 380.
CRect MoveDialogOffMatch(const CRect& dialog, const CRect& match, int cyScreen)
{
    CRect overlap;
    if (!overlap.IntersectRect(&dialog, &match))
        return dialog;
    int nTop;
    if (cyScreen - match.bottom < match.top)
        nTop = std::max((int)match.top - kDialogGap - dialog.Height(), 0);
    else
        nTop = match.bottom + kDialogGap;
    CRect moved = dialog;
    moved.OffsetRect(0, nTop - dialog.top);
    return moved;
}

BOOL CSourceViewMfc::AskWrapSearch(const CString&)
{
    // Always declines, so a search that reaches the end of the document reports not found.
    return FALSE;
}

void CSourceViewMfc::OnEditFind()
{
    OnEditFindReplace(TRUE);
}

void CSourceViewMfc::OnEditReplace()
{
    OnEditFindReplace(FALSE);
}

void CSourceViewMfc::OnEditFindReplace(BOOL bFindOnly)
{
    // Only one dialog exists at a time. The same mode just brings it forward; switching between
    // Find and Replace closes it and builds a new one.
    if (s_find.dialog != NULL)
    {
        if (s_find.findOnly == bFindOnly)
        {
            ::SetActiveWindow(s_find.dialog->m_hWnd);
            s_find.dialog->ShowWindow(SW_SHOW);
            return;
        }
        s_find.dialog->SendMessage(WM_CLOSE);
        s_find.dialog = NULL;
    }

    // A selection within one line is proposed; otherwise the last find text.
    CString strFind = s_find.findText;
    // A selection on one line in stream mode, clamped to the line's length, fills the find box. A
    // multi-line, column or empty selection uses the stored text.
    if (HasSelection() && m_selStart.line == m_selEnd.line && !m_bColumnMode)
    {
        CSourceBuffer* pBuffer = GetBuffer();
        int nLength = pBuffer->GetLineLength(m_selStart.line);
        int nFrom = std::min(m_selStart.column, nLength);
        int nTo = std::min(m_selEnd.column, nLength);
        if (nTo > nFrom)
            strFind = CString(pBuffer->GetLineText(m_selStart.line) + nFrom, nTo - nFrom);
    }
    DWORD dwFlags = (s_find.up ? 0 : FR_DOWN) | (s_find.matchCase ? FR_MATCHCASE : 0);

    CFindReplaceDialog* pDialog = new CFindReplaceDialog;
    // The view is the dialog's owner, so its notifications arrive at OnFindReplace; a dialog that
    // fails to create is deleted here.
    if (!pDialog->Create(bFindOnly, strFind, s_find.replaceText, dwFlags, this))
    {
        delete pDialog;
        return;
    }
    s_find.dialog = pDialog;
    s_find.findOnly = bFindOnly;
    ::SetActiveWindow(pDialog->m_hWnd);
    pDialog->ShowWindow(SW_SHOW);
}

LRESULT CSourceViewMfc::OnFindReplace(WPARAM, LPARAM lParam)
{
    CFindReplaceDialog* pDialog = CFindReplaceDialog::GetNotifier(lParam);
    // On close, the pointer is dropped only if it is still the current dialog, so closing an older
    // one does not forget a newer one.
    if (pDialog->IsTerminating())
    {
        if (s_find.dialog == pDialog)
            s_find.dialog = NULL;
        return 0;
    }
    // Notifications other than Find Next, Replace and Replace All are ignored.
    if (!pDialog->FindNext() && !pDialog->ReplaceCurrent() && !pDialog->ReplaceAll())
        return 0;

    // The state keeps at most 120 characters of the find text.
    CString strDialogText = pDialog->GetFindString();
    // The copy is truncated to the state's buffer, and textLength is measured from the copy, so
    // searches use the truncated text.
    lstrcpynA(s_find.findText, strDialogText, sizeof(s_find.findText));
    s_find.text = s_find.findText;
    s_find.textLength = (int)strlen(s_find.findText);
    s_find.up = !pDialog->SearchDown();
    s_find.matchCase = pDialog->MatchCase();
    s_find.wholeWord = pDialog->MatchWholeWord();
    LPCSTR pszFind = s_find.findText;
    CString strReplace = pDialog->GetReplaceString();
    CSourceBuffer* pBuffer = GetBuffer();
    SourcePos found;

    if (pDialog->FindNext())
        FindFromSelection(pDialog);
    else if (pDialog->ReplaceCurrent())
    {
        // Replace searches from the selection start. Only a match starting exactly there is
        // replaced, then the next one is selected. Otherwise the match found is only selected, so
        // the first press shows what will be replaced. For example, replacing "ab" with "xyz" at
        // column 4 searches next from column 7.
        SourcePos start = HasSelection() ? m_selStart : m_caret;
        s_find.column = start.column;
        s_find.line = start.line;
        if (!FindNext(s_find, pszFind, found))
        {
            ShowNotFound(pszFind);
            return 0;
        }
        if (found == start)
        {
            // The selection is the match: replace it and select the next one.
            CInsertTextAction* pAction = new CInsertTextAction(found.column, found.line, strReplace);
            pAction->SetReplaceEnd(found.column + s_find.textLength, found.line);
            if (!Execute(pAction))
                return 0;
            s_find.column = found.column + strReplace.GetLength();
            s_find.line = found.line;
            if (!FindNext(s_find, pszFind, found))
            {
                ShowNotFound(pszFind);
                return 0;
            }
        }
        ShowMatch(pszFind, found.column, found.line, pDialog);
    }
    else
    {
        // Replace All goes down from the selection's start, or over the whole
        // document, as one action; within a column block it keeps to the
        // block's columns.
        SourceFindState state = s_find;
        // Works on a copy forced downward, so the direction stored for later searches is not
        // changed.
        state.up = 0;
        // This end is passed when there is no selection, and the search starts at (0, 0).
        SourcePos end = SourcePosAt(-1, -1);
        if (HasSelection())
        {
            state.column = m_selStart.column;
            state.line = m_selStart.line;
            end = m_selEnd;
        }
        else
            state.column = state.line = 0;
        CSourceAction* pAction = HasSelection() && m_bColumnMode
                                     ? (CSourceAction*)new CColumnReplaceAllAction(this, state, strReplace, m_selStart, m_selEnd)
                                     : new CReplaceAllAction(state, strReplace, end);
        // Runs straight on the buffer instead of through Execute, so a not-found result can get
        // its own message rather than the generic edit error.
        if (!pBuffer->Execute(pAction))
        {
            if (pBuffer->GetLastErrorCode() == SE_NOT_FOUND)
                ShowNotFound(pszFind);
            else
                ShowError(kSourceEditCommand, pBuffer->GetLastErrorCode(), kViewNoError);
        }
    }
    return 0;
}

void CSourceViewMfc::OnEditRepeat()
{
    // With no find text yet, Repeat opens the Find dialog instead of searching.
    if (s_find.textLength == 0)
        OnEditFind();
    else
        FindFromSelection(s_find.dialog);
}

void CSourceViewMfc::FindFromSelection(CWnd* pDialog)
{
    // Downward searches start at the selection's end and upward ones at its start, so a selected
    // match is not found again.
    SourcePos start = !HasSelection() ? m_caret : s_find.up ? m_selStart : m_selEnd;
    s_find.column = start.column;
    s_find.line = start.line;
    SourcePos found;
    if (!FindNext(s_find, s_find.findText, found))
        ShowNotFound(s_find.findText);
    else
        ShowMatch(s_find.findText, found.column, found.line, pDialog);
}

// Searches from the state's position and selects the match in stream mode, with the caret at its
// end; without a match the selection is cleared. The state's position is changed in place.
BOOL CSourceViewMfc::FindNext(SourceFindState& state, LPCSTR pszText, SourcePos& found)
{
    CSourceBuffer* pBuffer = GetBuffer();
    int nLines = pBuffer->GetLineCount();
    BOOL bFound = FALSE;
    // Upwards a match must start before the start position.
    BOOL bCanSearch = TRUE;
    if (state.up)
    {
        // Past the last line, upward searching starts beyond the end of the last line; INT_MAX
        // keeps the column past any line's end after the decrement.
        if (state.line >= nLines)
            state.line = nLines - 1, state.column = INT_MAX;
        // Steps back one position, wrapping to the end of the previous line; at (0, 0) there is
        // nothing above to search.
        if (state.column > 0)
            --state.column;
        else if (state.line > 0)
            --state.line, state.column = pBuffer->GetLineLength(state.line);
        else
            bCanSearch = FALSE;
    }
    if (bCanSearch && state.textLength > 0)
        bFound = pBuffer->Find(state, found);
    if (!bFound && state.textLength > 0 && nLines > 0 && AskWrapSearch(pszText))
    {
        state.line = state.up ? nLines - 1 : 0;
        state.column = state.up ? pBuffer->GetLineLength(nLines - 1) : 0;
        bFound = pBuffer->Find(state, found);
    }
    if (bFound)
    {
        m_bColumnMode = FALSE;
        SetAnchor(found);
        ExtendSelection(SourcePosAt(found.column + state.textLength, found.line));
        SetCaret(found.column + state.textLength, found.line);
        EnsureCaretVisible();
    }
    else
        ClearSelection();
    InvalidateAll();
    return bFound;
}

void CSourceViewMfc::ShowMatch(LPCSTR pszText, int nColumn, int nLine, CWnd* pDialog)
{
    CRect client;
    GetClientRect(&client);
    CPoint scroll = GetScrollPosition();
    int nVisibleLines = m_nLineHeight > 0 ? client.Height() / m_nLineHeight : 0;
    int nTop = scroll.y;
    if (nLine <= scroll.y)
        nTop = std::max(nLine - 1, 0);
    else if (nLine >= scroll.y + nVisibleLines)
        nTop = nLine - nVisibleLines + 2;
    if (nTop != scroll.y)
        ScrollTo(scroll.x, nTop);

    // The caret at the match's end is in view; bring in its start too.
    int nStart = IndexToDisplay(nColumn, nLine);
    scroll = GetScrollPosition();
    if (nStart < scroll.x)
        ScrollTo(nStart, scroll.y);

    if (pDialog == NULL || pDialog->m_hWnd == NULL)
        return;
    // The dialog is moved only if it exists. The match's width is computed from the fixed
    // character width and the length of the find text.
    int nLength = (int)strlen(pszText);
    CPoint at = PositionToPoint(nStart, nLine);
    CRect match(at.x, at.y, at.x + nLength * m_nCharWidth, at.y + m_nLineHeight);
    ClientToScreen(&match);
    CRect dialog;
    pDialog->GetWindowRect(&dialog);
    CRect moved = MoveDialogOffMatch(dialog, match, ::GetSystemMetrics(SM_CYSCREEN));
    if (!moved.EqualRect(&dialog))
        pDialog->SetWindowPos(NULL, moved.left, moved.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
