// Column block actions of the source view.
#include <editor/column_actions.h>
#include <editor/source_view.h>

#include <algorithm>

namespace
{
// Deletes every owned action and empties the vector, so a later call or the destructor finds
// nothing left to delete twice.
void DeleteAll(std::vector<CSourceAction*>& actions)
{
    for (CSourceAction* pAction : actions)
        delete pAction;
    actions.clear();
}

// Performs the recorded pieces in order; when one fails, undoes those done.
BOOL Redo(std::vector<CSourceAction*>& pieces, CSourceBuffer* pBuffer)
{
    for (size_t i = 0; i < pieces.size(); i++)
        if (!pieces[i]->Do(pBuffer))
        {
            // The failed piece is at i and changed nothing, so only pieces i-1 down to 0 are
            // undone, latest first; all of them stay recorded.
            while (i-- > 0)
                pieces[i]->Undo(pBuffer);
            return FALSE;
        }
    return TRUE;
}

void UndoAll(std::vector<CSourceAction*>& pieces, CSourceBuffer* pBuffer)
{
    // Runs in reverse order, so each piece is undone on the text as it left it; the pieces stay
    // recorded for a later redo.
    for (size_t i = pieces.size(); i-- > 0;)
        pieces[i]->Undo(pBuffer);
}

// Performs pAction and records it; on failure deletes it, undoes the pieces
// recorded so far and forgets them.
BOOL DoPiece(std::vector<CSourceAction*>& pieces, CSourceAction* pAction, CSourceBuffer* pBuffer)
{
    if (pAction->Do(pBuffer))
    {
        pieces.push_back(pAction);
        return TRUE;
    }
    // On failure the vector ends empty, so the caller has nothing left to undo or delete.
    delete pAction;
    UndoAll(pieces, pBuffer);
    DeleteAll(pieces);
    return FALSE;
}
}  // namespace

// ---------------------------------------------------------------- block paste

CColumnInsertAction::CColumnInsertAction(CSourceView* pView, SourcePos pos, const char* pszText)
    : m_pos(pos), m_replaceEnd(pos), m_bReplace(FALSE), m_text(pszText != NULL ? pszText : ""), m_bDone(FALSE),
      m_pView(pView)
{
}

CColumnInsertAction::~CColumnInsertAction()
{
    DeleteAll(m_pieces);
}

void CColumnInsertAction::SetReplaceEnd(SourcePos end)
{
    m_replaceEnd = end;
    m_bReplace = TRUE;
}

BOOL CColumnInsertAction::Do(CSourceBuffer* pBuffer)
{
    if (m_bDone)
        return Redo(m_pieces, pBuffer);
    // The start's display column is kept so that each following line gets its piece at the same
    // visible column, even where tabs make the character indexes differ.
    int nDisplay = m_pView->IndexToDisplay(m_pos.column, m_pos.line);
    SourcePos at = m_pos;
    const std::string text = std::move(m_text);
    m_text.clear();
    size_t i = 0;
    for (;;)
    {
        size_t nBreak = text.find_first_of("\r\n", i);
        if (nBreak == std::string::npos)
            break;
        std::string piece = text.substr(i, nBreak - i);
        CInsertTextAction* pInsert = new CInsertTextAction(at.column, at.line, piece.c_str());
        if (m_pieces.empty() && m_bReplace)
            pInsert->SetReplaceEnd(m_replaceEnd.column, m_replaceEnd.line);
        if (!DoPiece(m_pieces, pInsert, pBuffer))
            return FALSE;
        // A "\r\n" pair counts as one break, and so does a lone "\r" or "\n". Example:
        // "ab\r\ncd\n" gives "ab" on the start line and "cd" on the next, with i going 0, 4, 7.
        i = nBreak + (text.compare(nBreak, 2, "\r\n") == 0 ? 2 : 1);
        at = SourcePosAt(0, at.line + 1);
        at.column = m_pView->DisplayToIndex(nDisplay, at.line);
    }
    m_bDone = TRUE;
    return TRUE;
}

void CColumnInsertAction::Undo(CSourceBuffer* pBuffer)
{
    UndoAll(m_pieces, pBuffer);
}

// ---------------------------------------------------------------- block lines

CColumnBlockAction::CColumnBlockAction(CSourceView* pView, SourcePos start, SourcePos end)
    : m_start(start), m_end(end), m_pView(pView), m_nLeft(0), m_nRight(0)
{
}

CColumnBlockAction::~CColumnBlockAction()
{
    DeleteAll(m_pieces);
}

BOOL CColumnBlockAction::Do(CSourceBuffer* pBuffer)
{
    // A NULL view marks a block that has already run once. LeftIndex and RightIndex need the view,
    // so later runs replay the recorded pieces.
    if (m_pView == NULL)
        return Redo(m_pieces, pBuffer);
    int d0 = m_pView->IndexToDisplay(m_start.column, m_start.line);
    int d1 = m_pView->IndexToDisplay(m_end.column, m_end.line);
    // Ordering the display columns lets either corner be the anchor: ends at display 12 and 4 give
    // left 4 and right 12.
    m_nLeft = std::min(d0, d1);
    m_nRight = std::max(d0, d1);
    if (!DoLines(pBuffer))
        return FALSE;
    m_pView = NULL;
    return TRUE;
}

void CColumnBlockAction::Undo(CSourceBuffer* pBuffer)
{
    UndoAll(m_pieces, pBuffer);
}

int CColumnBlockAction::LeftIndex(int nLine) const
{
    return m_pView->DisplayToIndex(m_nLeft, nLine);
}

int CColumnBlockAction::RightIndex(int nLine) const
{
    return m_pView->DisplayToIndex(m_nRight, nLine);
}

// ---------------------------------------------------------------- block delete

CColumnDeleteAction::CColumnDeleteAction(CSourceView* pView, SourcePos start, SourcePos end)
    : CColumnBlockAction(pView, start, end)
{
}

BOOL CColumnDeleteAction::DoLines(CSourceBuffer* pBuffer)
{
    // Lines past the buffer's end and lines that do not reach the left edge are skipped, and the
    // right edge is cut to the line's length. Example: left index 4, right 10 and line length 6
    // delete columns 4 to 6.
    for (int nLine = m_end.line; nLine >= m_start.line; nLine--)
    {
        if (nLine >= pBuffer->GetLineCount())
            continue;
        int nLength = pBuffer->GetLineLength(nLine);
        int c0 = LeftIndex(nLine);
        if (c0 >= nLength)
            continue;
        int c1 = std::min(RightIndex(nLine), nLength);
        if (!DoPiece(m_pieces, new CDeleteRangeAction(SourcePosAt(c0, nLine), SourcePosAt(c1, nLine)), pBuffer))
            return FALSE;
    }
    return TRUE;
}

// ---------------------------------------------------------- block replace all

CColumnReplaceAllAction::CColumnReplaceAllAction(CSourceView* pView, const SourceFindState& state,
                                                 const char* pszReplace, SourcePos start, SourcePos end)
    : CColumnBlockAction(pView, start, end), m_state(state), m_strFind(state.text, state.textLength),
      m_strReplace(pszReplace)
{
    // The state points at this action's own copy of the find text, and up is cleared so every line
    // is searched forward from the block's left edge.
    m_state.text = m_strFind.c_str();
    m_state.up = 0;
}

BOOL CColumnReplaceAllAction::DoLines(CSourceBuffer* pBuffer)
{
    for (int nLine = m_start.line; nLine <= m_end.line && nLine < pBuffer->GetLineCount(); nLine++)
    {
        // Each block line gets its own replace-all limited to columns c0 to c1; a part shorter
        // than the find text is skipped.
        int c0 = LeftIndex(nLine);
        int c1 = std::min(RightIndex(nLine), pBuffer->GetLineLength(nLine));
        if (c1 - c0 < (int)m_strFind.size())
            continue;
        SourceFindState state = m_state;
        state.column = c0;
        state.line = nLine;
        CReplaceAllAction* pLine = new CReplaceAllAction(state, m_strReplace.c_str(), SourcePosAt(c1, nLine));
        if (pLine->Do(pBuffer))
        {
            m_pieces.push_back(pLine);
            continue;
        }
        delete pLine;
        int nError = pBuffer->GetLastErrorCode();
        // A line without a match is not an error. Any other failure takes back every line already
        // done and keeps the failing line's error code for the caller.
        if (nError == SE_NOT_FOUND)
            continue;
        UndoAll(m_pieces, pBuffer);
        DeleteAll(m_pieces);
        pBuffer->SetLastErrorCode(nError);
        return FALSE;
    }
    if (m_pieces.empty())
    {
        pBuffer->SetLastErrorCode(SE_NOT_FOUND);
        return FALSE;
    }
    return TRUE;
}

// ---------------------------------------------------------------- block move

BOOL CColumnDropAction::Do(CSourceBuffer* pBuffer)
{
    // The preceding action goes first and is taken back if the insertion fails, so a failed drop
    // leaves the text as it was; Undo runs the two in reverse order.
    if (!m_preceding.Do(pBuffer))
        return FALSE;
    if (CColumnInsertAction::Do(pBuffer))
        return TRUE;
    m_preceding.Undo(pBuffer);
    return FALSE;
}

void CColumnDropAction::Undo(CSourceBuffer* pBuffer)
{
    CColumnInsertAction::Undo(pBuffer);
    m_preceding.Undo(pBuffer);
}
