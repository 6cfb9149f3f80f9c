// CSourceView editing: keys, typed characters, indenting, word moves and the
// clipboard. Every change is an edit action executed by the buffer.
#include <editor/column_actions.h>
#include <editor/source_view.h>

#include <mbstring.h>
#include <string.h>

#include <algorithm>
#include <string>

namespace
{
// Tests one byte with the multibyte-aware space check; the cast to unsigned char keeps bytes above
// 127 from reaching it as negative values.
bool IsBlank(char c)
{
    return _ismbcspace((unsigned char)c) != 0;
}

// A global memory block holding size bytes of text; NULL when there is no memory.
HGLOBAL MakeClipboardBlock(const char* pText, int nSize)
{
    // The clipboard takes only moveable global memory in SetClipboardData. The caller's size
    // already counts the terminating null, so the block holds a complete C string.
    HGLOBAL hBlock = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, nSize);
    if (hBlock == NULL)
        return NULL;
    void* p = ::GlobalLock(hBlock);
    // A block that cannot be locked is freed here, so callers only have to test the result for
    // NULL.
    if (p == NULL)
    {
        ::GlobalFree(hBlock);
        return NULL;
    }
    memcpy(p, pText, nSize);
    ::GlobalUnlock(hBlock);
    return hBlock;
}
}  // namespace

// Hands one action to the buffer and returns whether it ran. On failure the buffer's last error
// code is reported under nKind. With no buffer the action is deleted here, because nothing else
// receives it.
BOOL CSourceView::Execute(CSourceAction* pAction, int nKind)
{
    CSourceBuffer* pBuffer = GetBuffer();
    if (pBuffer == NULL)
    {
        delete pAction;
        return FALSE;
    }
    if (pBuffer->Execute(pAction))
        return TRUE;
    ShowError(nKind, pBuffer->GetLastErrorCode(), kViewNoError);
    return FALSE;
}

// ---------------------------------------------------------------- keys

void CSourceView::OnKeyDown(UINT nChar, UINT, UINT)
{
    // Ctrl is read once; it turns Left and Right into word moves and Home and End into
    // document-wide moves.
    BOOL bCtrl = IsKeyDown(VK_CONTROL);
    switch (nChar)
    {
    case VK_LEFT:
        if (bCtrl)
            WordLeft();
        else if (m_caret.column == 0 && m_caret.line > 0)
        {
            // Left at column 0 of any line but the first wraps to the end of the previous line
            // instead of stopping.
            int nLine = m_caret.line - 1;
            MoveCaret(GetBuffer()->GetLineLength(nLine), nLine, FALSE);
            UpdateCaretInMargin();
        }
        else
            MoveCaretBy(-1, 0, FALSE);
        break;
    case VK_RIGHT:
        if (bCtrl)
            WordRight();
        else
            MoveCaretBy(1, 0, FALSE);
        break;
    case VK_UP:
        MoveCaretBy(0, -1, TRUE);
        break;
    case VK_DOWN:
        MoveCaretBy(0, 1, TRUE);
        break;
    case VK_PRIOR:
    {
        CPoint scroll = GetScrollPosition();
        // Page Up scrolls first, clamped at the top, then moves the caret by the same page. For
        // example, scroll row 10 with 25-line pages scrolls to row 0 and moves the caret 25 lines
        // up.
        ScrollTo(scroll.x, std::max((int)scroll.y - m_nPageLines, 0));
        MoveCaretBy(0, -m_nPageLines, TRUE);
        break;
    }
    case VK_NEXT:
    {
        CPoint scroll = GetScrollPosition();
        // Page Down is not clamped here; it scrolls and moves the caret a full page down.
        ScrollTo(scroll.x, scroll.y + m_nPageLines);
        MoveCaretBy(0, m_nPageLines, TRUE);
        break;
    }
    case VK_HOME:
        // Home and End map onto DoCommand codes: 0 and 1 are line start and document start, 2 and
        // 3 are line end and document end.
        DoCommand(bCtrl ? 1 : 0);
        break;
    case VK_END:
        DoCommand(bCtrl ? 3 : 2);
        break;
    case VK_INSERT:
        // Flips the overwrite flag that OnChar consults for typed characters, Tab and Enter.
        s_bOverwrite = !s_bOverwrite;
        break;
    case VK_DELETE:
        // With a selection, Delete removes it. Otherwise it removes the one character after the
        // caret when there is one.
        if (HasSelection())
            DeleteSelection(kSourceEditCommand);
        else if (m_caret.column < GetBuffer()->GetLineLength(m_caret.line))
            Execute(new CDeleteRangeAction(m_caret, SourcePosAt(m_caret.column + 1, m_caret.line)));
        else if (m_caret.line < LineCount() - 1)
        {
            // At or past the line's end Delete joins the next line; the
            // range names the line break, so other views move their lines up.
            Execute(new CDeleteRangeAction(m_caret, SourcePosAt(0, m_caret.line + 1)));
        }
        break;
    case VK_ESCAPE:
        if (HasSelection())
            ClearSelection();
        // Escape also collapses the anchor and selection start onto the caret when nothing is
        // selected.
        m_anchor = m_selStart = m_caret;
        break;
    }
}

BOOL CSourceView::DoCommand(int nCode, int, int)
{
    int nLast = std::max(LineCount() - 1, 0);
    switch (nCode)
    {
    case 0:
        // Each move is a delta from the caret. For example, code 1 moves by (-column, -line),
        // landing at (0, 0).
        MoveCaretBy(-m_caret.column, 0, FALSE);
        return TRUE;
    case 1:
        MoveCaretBy(-m_caret.column, -m_caret.line, FALSE);
        return TRUE;
    case 2:
        MoveCaretBy(GetBuffer()->GetLineLength(m_caret.line) - m_caret.column, 0, FALSE);
        return TRUE;
    case 3:
        // Code 3 lands at the end of the last line.
        MoveCaretBy(GetBuffer()->GetLineLength(nLast) - m_caret.column, nLast - m_caret.line, FALSE);
        return TRUE;
    case 4:
        return Cut();
    case 5:
        return Paste();
    case 6:
        return Copy();
    }
    // Unknown codes report FALSE and change nothing.
    return FALSE;
}

// A column selection is removed as a rectangle of per-line pieces, a stream selection as one
// range. The selection is cleared whether or not the action ran.
BOOL CSourceView::DeleteSelection(int nKind)
{
    CSourceAction* pAction;
    if (m_bColumnMode)
        pAction = new CColumnDeleteAction(this, m_selStart, m_selEnd);
    else
        pAction = new CDeleteRangeAction(m_selStart, m_selEnd);
    BOOL bDone = Execute(pAction, nKind);
    ClearSelection();
    m_anchor = m_selStart = m_caret;
    return bDone;
}

// ---------------------------------------------------------------- characters

void CSourceView::OnChar(UINT nChar, UINT, UINT)
{
    CSourceBuffer* pBuffer = GetBuffer();
    if (pBuffer == NULL)
        return;
    // Used to tell a caret inside the text from one placed past the line's end.
    int nLength = pBuffer->GetLineLength(m_caret.line);
    if (nChar == '\b')
    {
        // A column block goes as Delete takes it, not as the stream range
        // between its corners.
        if (HasSelection())
            DeleteSelection(kSourceEditCommand);
        else if (m_caret.column > nLength)
            MoveCaretBy(-1, 0, FALSE);
        else if (m_caret.column == 0 && m_caret.line > 0)
        {
            // Backspace at column 0 joins this line to the previous one by deleting the range from
            // the previous line's end up to the caret. Backspace past the line's end only moves
            // left, since there is no character there to remove.
            int nPrevious = m_caret.line - 1;
            Execute(new CDeleteRangeAction(SourcePosAt(pBuffer->GetLineLength(nPrevious), nPrevious), m_caret));
        }
        else if (m_caret.column > 0)
            Execute(new CDeleteRangeAction(SourcePosAt(m_caret.column - 1, m_caret.line), m_caret));
        return;
    }
    // Tab over a multi-line selection indents instead of typing; Shift+Tab unindents. Column mode
    // shifts the block, stream mode shifts whole lines.
    if (nChar == '\t' && HasSelection() && m_selStart.line != m_selEnd.line)
    {
        BOOL bShift = IsKeyDown(VK_SHIFT);
        if (m_bColumnMode)
            bShift ? UnindentBlock() : IndentBlock();
        else
            bShift ? UnindentLines() : IndentLines();
        return;
    }
    if (nChar == '\t' && s_bOverwrite && m_caret.column < nLength)
    {
        int nTab = GetTabSize();
        // Overwrite Tab moves the caret to the next tab stop without inserting, clamped to the
        // line's end. For example, with tab size 4, column 5 goes to 5 - 1 + 4 = 8.
        MoveCaret(std::min(m_caret.column - m_caret.column % nTab + nTab, nLength), m_caret.line, FALSE);
    }
    else if (nChar == '\r')
    {
        int nLine = m_caret.line;
        // In overwrite mode Enter only moves to the start of the next line. On the last line it
        // inserts a break as in insert mode.
        if (s_bOverwrite && nLine < LineCount() - 1)
            MoveCaret(0, nLine + 1, FALSE);
        else if (Execute(new CInsertCharAction(m_caret.column, nLine, '\n', FALSE)) && IsOptionSet(SV_OPT_AUTOINDENT))
        {
            // Read after the break is inserted, so it is the indent of the line's left part; it is
            // then copied to the start of the new line.
            CString indent = GetLeadingIndent(nLine);
            if (!indent.IsEmpty())
                Execute(new CInsertTextAction(0, nLine + 1, indent));
        }
    }
    else if (nChar >= 32 || nChar == '\t')
    {
        ::SetCursor(NULL);
        std::string text(1, (char)nChar);
        // With tabs as spaces, Tab becomes GetTabSize() spaces, which then go through the
        // multi-character insert path.
        if (nChar == '\t' && IsOptionSet(SV_OPT_TABSPACES))
            text.assign(GetTabSize(), ' ');
        if (HasSelection())
        {
            // With a selection, the typed text replaces everything from the selection start to its
            // end in one action.
            CInsertTextAction* pAction = new CInsertTextAction(m_selStart.column, m_selStart.line, text.c_str());
            pAction->SetReplaceEnd(m_selEnd.column, m_selEnd.line);
            Execute(pAction);
        }
        else if (text.size() == 1)
            Execute(new CInsertCharAction(m_caret.column, m_caret.line, text[0], s_bOverwrite));
        else
            Execute(new CInsertTextAction(m_caret.column, m_caret.line, text.c_str()));
    }
    else
        return;
    // Reached only after a handled key; control characters other than Backspace, Tab and Enter
    // return earlier and leave the selection alone.
    if (HasSelection())
        ClearSelection();
    m_anchor = m_selStart = m_caret;
}

// Returns the run of spaces and tabs at the start of nLine. With tabs as spaces, each tab becomes
// GetTabSize() spaces. A line past the end gives an empty string.
CString CSourceView::GetLeadingIndent(int nLine)
{
    CString indent;
    if (nLine >= LineCount())
        return indent;
    const char* pText = GetBuffer()->GetLineText(nLine);
    int nLength = GetBuffer()->GetLineLength(nLine);
    for (int i = 0; i < nLength && (pText[i] == ' ' || pText[i] == '\t'); i++)
    {
        if (pText[i] == '\t' && IsOptionSet(SV_OPT_TABSPACES))
            indent += CString(' ', GetTabSize());
        else
            indent += pText[i];
    }
    return indent;
}

// ---------------------------------------------------------------- word moves

void CSourceView::WordLeft()
{
    int nLine = m_caret.line;
    int nLength = GetBuffer()->GetLineLength(nLine);
    // A caret in the space past the line's end starts from the line's end.
    int nCol = std::min(m_caret.column, nLength);
    if (nCol == 0)
    {
        if (nLine == 0)
            return;
        nLine--;
        nCol = GetBuffer()->GetLineLength(nLine);
        // An empty previous line is a stop of its own, so the caret stops at its column 0.
        if (nCol == 0)
        {
            MoveCaret(0, nLine, FALSE);
            return;
        }
    }
    const char* pText = GetBuffer()->GetLineText(nLine);
    // Skips blanks, then one run of word characters or one run of other non-blank characters. For
    // example, in "foo  bar" the caret at column 5 skips back to 3, then over "foo" to 0.
    while (nCol > 0 && IsBlank(pText[nCol - 1]))
        nCol--;
    if (nCol > 0 && IsWordChar((unsigned char)pText[nCol - 1]))
        while (nCol > 0 && IsWordChar((unsigned char)pText[nCol - 1]))
            nCol--;
    else
        while (nCol > 0 && !IsWordChar((unsigned char)pText[nCol - 1]) && !IsBlank(pText[nCol - 1]))
            nCol--;
    MoveCaret(nCol, nLine, FALSE);
}

void CSourceView::WordRight()
{
    int nLine = m_caret.line;
    int nLength = GetBuffer()->GetLineLength(nLine);
    int nCol = m_caret.column;
    // At or past the line's end the caret goes to the next line and skips its leading blanks. On
    // the last line it does not move.
    if (nCol >= nLength)
    {
        if (nLine >= LineCount() - 1)
            return;
        nLine++;
        nCol = 0;
        nLength = GetBuffer()->GetLineLength(nLine);
    }
    else
    {
        const char* pText = GetBuffer()->GetLineText(nLine);
        // Otherwise it skips the run under the caret, then the blanks after it. For example, in
        // "foo  bar" from column 0 it passes "foo" to 3, then the blanks to 5.
        if (IsWordChar((unsigned char)pText[nCol]))
            while (nCol < nLength && IsWordChar((unsigned char)pText[nCol]))
                nCol++;
        else
            while (nCol < nLength && !IsWordChar((unsigned char)pText[nCol]) && !IsBlank(pText[nCol]))
                nCol++;
    }
    const char* pText = GetBuffer()->GetLineText(nLine);
    while (nCol < nLength && IsBlank(pText[nCol]))
        nCol++;
    MoveCaret(nCol, nLine, FALSE);
}

// ---------------------------------------------------------------- indenting

void CSourceView::SelectWholeLines(int nFirst, int nLast)
{
    // Selects from column 0 of nFirst to the end of nLast, with the caret at the end.
    ClearSelection();
    SetAnchor(SourcePosAt(0, nFirst));
    SourcePos end = SourcePosAt(GetBuffer()->GetLineLength(nLast), nLast);
    ExtendSelection(end);
    SetCaret(end.column, end.line);
    EnsureCaretVisible();
}

int CSourceView::LastSelectedLine()
{
    return m_selEnd.column == 0 && m_selEnd.line > m_selStart.line ? m_selEnd.line - 1 : m_selEnd.line;
}

void CSourceView::IndentLines()
{
    int nFirst = m_selStart.line, nLast = LastSelectedLine();
    // All insertions go into one group and run as one action. The lines are then reselected, so
    // repeated Tabs keep working on the same lines.
    CGroupAction* pGroup = new CGroupAction;
    for (int nLine = nFirst; nLine <= nLast; nLine++)
        pGroup->Add(new CInsertCharAction(0, nLine, '\t', FALSE));
    Execute(pGroup);
    SelectWholeLines(nFirst, nLast);
}

void CSourceView::UnindentLines()
{
    int nFirst = m_selStart.line, nLast = LastSelectedLine();
    CGroupAction* pGroup = new CGroupAction;
    bool bAny = false;
    // Also stops at the last line, in case the selection reaches past it.
    for (int nLine = nFirst; nLine <= nLast && nLine < LineCount(); nLine++)
    {
        // Only one leading space or tab is removed per line; lines starting with text are left as
        // they are.
        char c = GetBuffer()->GetLineLength(nLine) > 0 ? GetBuffer()->GetLineText(nLine)[0] : 0;
        if (c == ' ' || c == '\t')
        {
            pGroup->Add(new CDeleteRangeAction(SourcePosAt(0, nLine), SourcePosAt(1, nLine)));
            bAny = true;
        }
    }
    // Lines that all start with text leave no empty step in the history.
    if (bAny)
        Execute(pGroup);
    else
        delete pGroup;
    SelectWholeLines(nFirst, nLast);
}

// The display column (tabs expanded) of the block's leftmost corner, since the two corners can be
// on either side.
int CSourceView::BlockLeftEdge()
{
    return std::min(IndexToDisplay(m_selStart.column, m_selStart.line),
                    IndexToDisplay(m_selEnd.column, m_selEnd.line));
}

void CSourceView::IndentBlock()
{
    int nDisplay = BlockLeftEdge();
    CGroupAction* pGroup = new CGroupAction;
    for (int nLine = m_selStart.line; nLine <= m_selEnd.line; nLine++)
        pGroup->Add(new CInsertCharAction(DisplayToIndex(nDisplay, nLine), nLine, '\t', FALSE));
    // Copies are taken before Execute, so the new corners are computed from the positions before
    // the edit, each moved right by one index.
    SourcePos start = m_selStart, end = m_selEnd, anchor = m_anchor;
    if (!Execute(pGroup))
        return;
    m_anchor = SourcePosAt(anchor.column + 1, anchor.line);
    m_selStart = SourcePosAt(start.column + 1, start.line);
    m_selEnd = SourcePosAt(end.column + 1, end.line);
    m_bColumnMode = TRUE;
    SetCaret(m_selEnd.column, m_selEnd.line);
    EnsureCaretVisible();
    InvalidateAll();
}

void CSourceView::UnindentBlock()
{
    int nDisplay = BlockLeftEdge();
    // A block already at column 0 on its first line cannot move left.
    if (DisplayToIndex(nDisplay, m_selStart.line) == 0)
        return;
    CSourceBuffer* pBuffer = GetBuffer();
    char cFirst = 0;
    CGroupAction* pGroup = new CGroupAction;
    for (int nLine = m_selStart.line; nLine <= m_selEnd.line; nLine++)
    {
        // The character just left of the edge on each line. Every line must have a space or tab
        // there, of the same kind as on the first line, or the whole unindent is abandoned. For
        // example, a tab on the first line and a space on the next means nothing changes.
        int c = std::max(DisplayToIndex(nDisplay, nLine) - 1, 0);
        // Lines past the end, or too short to reach the edge, read as 0, which fails the test.
        char ch = nLine < LineCount() && c < pBuffer->GetLineLength(nLine) ? pBuffer->GetLineText(nLine)[c] : 0;
        if (nLine == m_selStart.line)
            cFirst = ch;
        if ((ch != ' ' && ch != '\t') || ch != cFirst)
        {
            delete pGroup;
            return;
        }
        pGroup->Add(new CDeleteRangeAction(SourcePosAt(c, nLine), SourcePosAt(c + 1, nLine)));
    }
    SourcePos start = m_selStart, end = m_selEnd, anchor = m_anchor;
    if (!Execute(pGroup))
        return;
    // Columns already at 0 stay at 0 instead of going negative.
    m_anchor = SourcePosAt(std::max(anchor.column - 1, 0), anchor.line);
    m_selStart = SourcePosAt(start.column - 1, start.line);
    m_selEnd = SourcePosAt(std::max(end.column - 1, 0), end.line);
    m_bColumnMode = TRUE;
    SetCaret(m_selEnd.column, m_selEnd.line);
    EnsureCaretVisible();
    InvalidateAll();
}

// ---------------------------------------------------------------- clipboard

BOOL CSourceView::GetColumnText(SourcePos start, SourcePos end, char* pszOut, int* pnSize, BOOL bMeasure)
{
    // Copies the rectangle between two display columns, mapped back to indexes on each line and
    // clamped to its length. Each row ends in CRLF, empty rows too. With bMeasure or a NULL buffer
    // it only reports the size, which includes the null.
    int d0 = IndexToDisplay(start.column, start.line), d1 = IndexToDisplay(end.column, end.line);
    int lo = std::min(d0, d1), hi = std::max(d0, d1);
    std::string text;
    for (int nLine = start.line; nLine <= end.line && nLine < LineCount(); nLine++)
    {
        int nLength = GetBuffer()->GetLineLength(nLine);
        int c0 = std::min(DisplayToIndex(lo, nLine), nLength);
        int c1 = std::min(DisplayToIndex(hi, nLine), nLength);
        if (c1 > c0)
            text.append(GetBuffer()->GetLineText(nLine) + c0, c1 - c0);
        text += "\r\n";
    }
    int nSize = (int)text.size() + 1;
    if (bMeasure || pszOut == NULL)
    {
        *pnSize = nSize;
        return TRUE;
    }
    // A buffer that is too small gives FALSE and leaves *pnSize as it was.
    if (*pnSize < nSize)
        return FALSE;
    memcpy(pszOut, text.c_str(), nSize);
    *pnSize = nSize;
    return TRUE;
}

BOOL CSourceView::MakeSelectionBlocks(HGLOBAL* phText, HGLOBAL* phColumn)
{
    CSourceBuffer* pBuffer = GetBuffer();
    int nSize = 0;
    std::string text;
    BOOL bRead;
    if (m_bColumnMode)
    {
        // Measures first, then sizes the string to hold the text and its null before reading into
        // it.
        GetColumnText(m_selStart, m_selEnd, NULL, &nSize, TRUE);
        text.resize(nSize);
        bRead = GetColumnText(m_selStart, m_selEnd, &text[0], &nSize, FALSE);
    }
    else
    {
        pBuffer->GetText(m_selStart, m_selEnd, NULL, &nSize, TRUE);
        text.resize(nSize);
        bRead = pBuffer->GetText(m_selStart, m_selEnd, &text[0], &nSize, TRUE);
    }
    if (!bRead)
    {
        ShowError(kSourceCopyCommand, pBuffer->GetLastErrorCode(), kViewNoError);
        return FALSE;
    }
    *phText = MakeClipboardBlock(text.c_str(), nSize);
    *phColumn = m_bColumnMode && *phText != NULL ? MakeClipboardBlock(text.c_str(), nSize) : NULL;
    // If either block fails, any block made is freed and both outputs are NULL, so callers never
    // get half a pair.
    if (*phText == NULL || (m_bColumnMode && *phColumn == NULL))
    {
        if (*phText != NULL)
            ::GlobalFree(*phText);
        *phText = *phColumn = NULL;
        ShowError(kSourceCopyCommand, 0, kViewNoMemory);
        return FALSE;
    }
    return TRUE;
}

// Puts the selection on the clipboard as CF_TEXT, plus the column format for a column selection.
// It fails with a message when nothing is selected or the clipboard cannot be taken.
BOOL CSourceView::Copy()
{
    if (!HasSelection())
    {
        ShowError(kSourceCopyCommand, 0, kViewNothingSelected);
        return FALSE;
    }
    HGLOBAL hText, hColumn;
    if (!MakeSelectionBlocks(&hText, &hColumn))
        return FALSE;
    BOOL bOpen = ::OpenClipboard(GetWindowHandle());
    // EmptyClipboard makes this window the clipboard owner; SetClipboardData is only tried once
    // opening and emptying both succeed.
    BOOL bSet = bOpen && ::EmptyClipboard() && ::SetClipboardData(CF_TEXT, hText) != NULL;
    if (bSet)
        hText = NULL;  // the clipboard's now
    // The column format is offered only after the plain text was accepted.
    if (bSet && hColumn != NULL)
    {
        bSet = ::SetClipboardData(s_cfColumnText, hColumn) != NULL;
        if (bSet)
            hColumn = NULL;
    }
    if (bOpen)
        ::CloseClipboard();
    // A block the clipboard did not take is still ours and is freed here, after the clipboard is
    // closed.
    if (hText != NULL)
        ::GlobalFree(hText);
    if (hColumn != NULL)
        ::GlobalFree(hColumn);
    if (!bSet)
    {
        ShowError(kSourceCopyCommand, 0, kViewClipboardUnavailable);
        return FALSE;
    }
    return TRUE;
}

BOOL CSourceView::Cut()
{
    if (!HasSelection())
    {
        ShowError(kSourceCutCommand, 0, kViewNothingSelected);
        return FALSE;
    }
    // Nothing is deleted unless the copy succeeded, so a failed Cut leaves the text in place.
    if (!Copy())
        return FALSE;
    return DeleteSelection(kSourceCutCommand);
}

std::string CSourceView::TextOfBlock(HGLOBAL hBlock, const char* pLocked)
{
    // The length is bounded by the block's size, so a block without a null is not read past its
    // end.
    return std::string(pLocked, strnlen(pLocked, ::GlobalSize(hBlock)));
}

BOOL CSourceView::Paste()
{
    if (!::OpenClipboard(GetWindowHandle()))
    {
        ShowError(kSourcePasteCommand, 0, kViewClipboardUnavailable);
        return FALSE;
    }
    HGLOBAL hText = ::GetClipboardData(CF_TEXT);
    if (hText == NULL)
    {
        ::CloseClipboard();
        ShowError(kSourcePasteCommand, 0, kViewClipboardUnavailable);
        return FALSE;
    }
    const char* pLocked = (const char*)::GlobalLock(hText);
    if (pLocked == NULL)
    {
        ::CloseClipboard();
        ShowError(kSourcePasteCommand, 0, kViewNoMemory);
        return FALSE;
    }
    // The text is copied out before unlocking and closing, so the clipboard is not held open
    // during the edit.
    std::string text = TextOfBlock(hText, pLocked);
    ::GlobalUnlock(hText);
    ::CloseClipboard();
    const char* pszText = text.c_str();
    // With a selection, the paste goes to its start and replaces everything up to its end.
    SourcePos at = HasSelection() ? m_selStart : m_caret;
    CSourceAction* pAction;
    // The column format on the clipboard decides between a block insert and a stream insert;
    // checking a format's availability does not need the clipboard open.
    if (::IsClipboardFormatAvailable(s_cfColumnText))
    {
        CColumnInsertAction* pBlock = new CColumnInsertAction(this, at, pszText);
        if (HasSelection())
            pBlock->SetReplaceEnd(m_selEnd);
        pAction = pBlock;
    }
    else
    {
        CInsertTextAction* pInsert = new CInsertTextAction(at.column, at.line, pszText);
        if (HasSelection())
            pInsert->SetReplaceEnd(m_selEnd.column, m_selEnd.line);
        pAction = pInsert;
    }
    // The selection is cleared only when the paste action ran.
    if (Execute(pAction, kSourcePasteCommand) && HasSelection())
        ClearSelection();
    return TRUE;
}
