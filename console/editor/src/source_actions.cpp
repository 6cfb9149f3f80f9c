/*
 * Undoable edits of a CSourceBuffer: each action's Do changes the text and announces a
 * SourceUpdateHint to the views, and its Undo puts the text back and announces again. The static
 * helpers are shared: DeleteKeeping removes a range while saving its text, InsertAnnouncing puts
 * text in, and AnnounceCaret sends the closing redraw and caret hint. Group, replace-all and drop
 * actions are built from other actions, doing them in order and undoing them in reverse. A Do that
 * fails part-way takes back what it did and leaves the buffer's last error code set.
 */
#include <editor/source_buffer.h>

#include <limits.h>

static void Announce(CSourceBuffer* pBuffer, SourceUpdateHint& hint)
{
    // Every hint goes out as SOURCE_HINT with no sending view.
    pBuffer->UpdateViews(NULL, SOURCE_HINT, &hint);
}

static void AnnounceRange(CSourceBuffer* pBuffer, DWORD dwFlag, const SourcePos& start, const SourcePos& end)
{
    SourceUpdateHint hint;
    hint.flags = dwFlag;
    hint.rangeStart = start;
    hint.posB = end;
    Announce(pBuffer, hint);
}

// Brackets the hints of the edits made in its lifetime as one grouped edit.
class GroupedHints
{
public:
    // The group begins in the constructor and ends in the destructor, so every return path of Do
    // and Undo closes it.
    explicit GroupedHints(CSourceBuffer* pBuffer) : m_pBuffer(pBuffer) { AnnounceFlag(SUH_GROUPBEGIN); }
    ~GroupedHints() { AnnounceFlag(SUH_GROUPEND); }

private:
    void AnnounceFlag(DWORD dwFlag)
    {
        SourceUpdateHint hint;
        hint.flags = dwFlag;
        Announce(m_pBuffer, hint);
    }
    CSourceBuffer* m_pBuffer;
};

// Deletes the range, keeping its text, and announces it; returns where the
// kept text goes back: the start, or the line's end when the start lay in
// virtual space, so that putting it back restores the line exactly.
static SourcePos DeleteKeeping(CSourceBuffer* pBuffer, const SourcePos& start, const SourcePos& end,
                               std::string& kept)
{
    int nSize = 0;
    // The first call, with no buffer, only reports the size, terminator included; the text must be
    // read before the range is deleted.
    pBuffer->GetText(start, end, NULL, &nSize, TRUE);
    kept.assign(nSize, '\0');
    pBuffer->GetText(start, end, &kept[0], &nSize, TRUE);
    kept.resize(nSize - 1);
    int nLength = pBuffer->GetLineLength(start.line);
    // Example: a start at column 7 on a line of length 3 puts the kept text back at column 3.
    SourcePos insertAt = {start.column < nLength ? start.column : nLength, start.line};
    pBuffer->DeleteRange(start, end);
    AnnounceRange(pBuffer, SUH_DELETED, start, end);
    return insertAt;
}

// Inserts the text and announces it with the caret at its end.
static SourcePos InsertAnnouncing(CSourceBuffer* pBuffer, const SourcePos& at, const char* pszText, int nOldCount)
{
    SourcePos end = pBuffer->InsertText(at.column, at.line, pszText);
    SourceUpdateHint hint;
    hint.flags = SUH_REDRAW | SUH_CARET | SUH_INSERTED;
    // nOldCount is the line count before the edit, so SUH_LINECOUNT is set only when the count
    // changed.
    if (pBuffer->GetLineCount() != nOldCount)
        hint.flags |= SUH_LINECOUNT;
    hint.rangeStart = at;
    hint.posB = end;
    hint.posA = end;
    hint.firstLine = at.line;
    // The rescan covers every line the insertion touched, and its result is the last line to
    // redraw.
    hint.lastLine = pBuffer->RescanLines(at.line, end.line + 1);
    Announce(pBuffer, hint);
    return end;
}

// The closing hint of a deletion: redraw from the line, caret at the start.
static void AnnounceCaret(CSourceBuffer* pBuffer, const SourcePos& caret, int nOldCount, DWORD dwFlags = 0)
{
    SourceUpdateHint hint;
    hint.flags = SUH_REDRAW | SUH_CARET | dwFlags;
    if (pBuffer->GetLineCount() != nOldCount)
        hint.flags |= SUH_LINECOUNT;
    int nLast = pBuffer->GetLineCount() - 1;
    hint.posA = caret;
    // The caret's line is cut to the last line, since the edit may have removed the line it named;
    // after a count change the redraw runs to the last line.
    if (hint.posA.line > nLast)
        hint.posA.line = nLast;
    hint.firstLine = hint.posA.line;
    hint.lastLine = pBuffer->RescanLines(hint.posA.line, hint.posA.line + 1);
    if (hint.flags & SUH_LINECOUNT)
        hint.lastLine = nLast;
    Announce(pBuffer, hint);
}

// ---- CGroupAction ---------------------------------------------------------

CGroupAction::~CGroupAction()
{
    for (CSourceAction* pAction : m_actions)
        delete pAction;
}

BOOL CGroupAction::Do(CSourceBuffer* pBuffer)
{
    for (size_t nDone = 0; nDone < m_actions.size(); ++nDone)
    {
        if (m_actions[nDone]->Do(pBuffer))
            continue;
        // A failed group is deleted without a history entry, so the part
        // already done is taken back: the text stays as it was.
        int nError = pBuffer->GetLastErrorCode();
        while (nDone > 0)
            m_actions[--nDone]->Undo(pBuffer);
        // The failing action's error code is put back after the undos, which could change it.
        pBuffer->SetLastErrorCode(nError);
        return FALSE;
    }
    return TRUE;
}

void CGroupAction::Undo(CSourceBuffer* pBuffer)
{
    for (auto it = m_actions.rbegin(); it != m_actions.rend(); ++it)
        (*it)->Undo(pBuffer);
}

// ---- CInsertTextAction ----------------------------------------------------

CInsertTextAction::CInsertTextAction(int nColumn, int nLine, const char* pszText)
    : m_pos{nColumn, nLine}, m_bReplace(FALSE), m_replaceEnd{0, 0}, m_end{nColumn, nLine}, m_replacedAt{nColumn, nLine},
      m_pszText(pszText),
      m_bDone(FALSE), m_nOldLastLine(0), m_nOldLastLength(0)
{
}

void CInsertTextAction::SetReplaceEnd(int nColumn, int nLine)
{
    m_bReplace = TRUE;
    m_replaceEnd = {nColumn, nLine};
}

BOOL CInsertTextAction::Do(CSourceBuffer* pBuffer)
{
    // Recorded on every Do, so Undo restores the flag as it was before this run.
    m_bWasModified = pBuffer->IsModified();
    int nOldCount = pBuffer->GetLineCount();
    if (!m_bDone)
    {
        // The old last line and its length are taken on the first run only; Undo uses them to
        // remove the lines and blanks this insertion added past the document's end.
        m_nOldLastLine = nOldCount - 1;
        m_nOldLastLength = pBuffer->GetLineLength(m_nOldLastLine);
    }
    if (m_bReplace)
    {
        // A non-empty replace range that ends past the last line fails before anything changes.
        if (m_pos < m_replaceEnd && pBuffer->EndsPastLastLine(m_replaceEnd))
        {
            pBuffer->SetLastErrorCode(SE_BAD_RANGE);
            return FALSE;
        }
        m_replacedAt = DeleteKeeping(pBuffer, m_pos, m_replaceEnd, m_strReplaced);
    }
    const char* pszText = m_bDone ? m_strText.c_str() : m_pszText;
    // When the text would not fit, the replaced text goes back first, so the failure leaves the
    // buffer as it was.
    if (!pBuffer->CanInsertText(m_pos.column, m_pos.line, pszText))
    {
        if (m_bReplace)
            InsertAnnouncing(pBuffer, m_replacedAt, m_strReplaced.c_str(), nOldCount);
        pBuffer->SetLastErrorCode(SE_LINE_TOO_LONG);
        return FALSE;
    }
    // On the first success the text is copied into m_strText and the caller's pointer is dropped;
    // every redo inserts the copy.
    if (!m_bDone)
    {
        m_strText = pszText;
        m_pszText = NULL;
        m_bDone = TRUE;
    }
    m_end = InsertAnnouncing(pBuffer, m_pos, m_strText.c_str(), nOldCount);
    pBuffer->SetModified(TRUE);
    return TRUE;
}

void CInsertTextAction::Undo(CSourceBuffer* pBuffer)
{
    int nOldCount = pBuffer->GetLineCount();
    std::string inserted;
    DeleteKeeping(pBuffer, m_pos, m_end, inserted);
    if (m_bReplace)
    {
        // The blanks that padded a replace range starting in virtual space
        // go before the replaced text comes back.
        if (m_replacedAt < m_pos)
            pBuffer->DeleteRange(m_replacedAt, m_pos);
        InsertAnnouncing(pBuffer, m_replacedAt, m_strReplaced.c_str(), nOldCount);
    }
    AnnounceCaret(pBuffer, m_pos, nOldCount);
    // Lines and blanks the Do added past the document's old end go again.
    int nCount = pBuffer->GetLineCount();
    if (nCount - 1 > m_nOldLastLine || pBuffer->GetLineLength(m_nOldLastLine) > m_nOldLastLength)
    {
        if (nCount - 1 > m_nOldLastLine)
            pBuffer->DeleteLines(m_nOldLastLine + 1, nCount - 1 - m_nOldLastLine);
        if (pBuffer->GetLineLength(m_nOldLastLine) > m_nOldLastLength)
        {
            std::string text(pBuffer->GetLineText(m_nOldLastLine), m_nOldLastLength);
            char* pLine = pBuffer->GetLineBuffer(m_nOldLastLine, m_nOldLastLength);
            memcpy(pLine, text.data(), m_nOldLastLength);
            pBuffer->ReleaseLineBuffer(m_nOldLastLine, m_nOldLastLength);
        }
        SourcePos lastEnd = {m_nOldLastLength, m_nOldLastLine};
        // An end at column INT_MAX on the old last line makes the hint cover the whole removed
        // tail.
        SourcePos oldEnd = {INT_MAX, nCount - 1};
        SourceUpdateHint hint;
        hint.flags = SUH_REDRAW | SUH_CARET | SUH_DELETED | (nCount - 1 > m_nOldLastLine ? SUH_LINECOUNT : 0);
        hint.firstLine = m_nOldLastLine;
        hint.lastLine = nCount - 1;
        hint.rangeStart = lastEnd;
        hint.posB = oldEnd;
        hint.posA = m_pos < lastEnd ? m_pos : lastEnd;
        Announce(pBuffer, hint);
    }
    pBuffer->SetModified(m_bWasModified);
}

// ---- CInsertCharAction ----------------------------------------------------

CInsertCharAction::CInsertCharAction(int nColumn, int nLine, char ch, BOOL bOverwrite)
    : m_pos{nColumn, nLine}, m_ch(ch), m_bOverwrite(bOverwrite), m_chOverwritten(0), m_pDelegate(NULL)
{
}

CInsertCharAction::~CInsertCharAction()
{
    delete m_pDelegate;
}

BOOL CInsertCharAction::Do(CSourceBuffer* pBuffer)
{
    if (m_pDelegate)
        return m_pDelegate->Do(pBuffer);
    m_bWasModified = pBuffer->IsModified();
    int nCount = pBuffer->GetLineCount();
    int nLine = m_pos.line;
    if (nLine >= nCount || m_pos.column > pBuffer->GetLineLength(nLine))
    {
        // Outside the text: an inserted text pads and appends as needed.
        char text[2] = {m_ch == '\n' ? '\r' : m_ch, 0};
        // The delegate then does every redo and undo of this action; it is dropped again if it
        // fails, so a later Do starts afresh.
        m_pDelegate = new CInsertTextAction(m_pos.column, nLine, text);
        if (m_pDelegate->Do(pBuffer))
            return TRUE;
        delete m_pDelegate;
        m_pDelegate = NULL;
        return FALSE;
    }
    // A line break is not checked, since splitting a line makes nothing longer.
    if (m_ch != '\n' && !pBuffer->CanInsertChar(m_pos.column, nLine, m_bOverwrite))
    {
        pBuffer->SetLastErrorCode(SE_LINE_TOO_LONG);
        return FALSE;
    }
    int nLength = pBuffer->GetLineLength(nLine);
    // The returned character is kept for Undo, which puts it back in overwrite mode when it is not
    // 0.
    m_chOverwritten = pBuffer->InsertChar(m_pos.column, nLine, m_ch, m_bOverwrite);
    SourceUpdateHint hint;
    hint.firstLine = nLine;
    if (m_ch == '\n')
    {
        hint.flags = SUH_REDRAW | SUH_CARET;
        // Inserting a break adds a line, so both halves are rescanned; in overwrite mode the count
        // is left alone, but the caret still moves to the next line's start.
        if (!m_bOverwrite)
        {
            hint.flags |= SUH_LINECOUNT | SUH_INSERTED;
            pBuffer->RescanLines(nLine, nLine + 2);
        }
        hint.lastLine = pBuffer->GetLineCount() - 1;
        hint.posA = {0, nLine + 1};
    }
    else
    {
        hint.flags = SUH_REDRAW | SUH_CARET;
        hint.lastLine = pBuffer->RescanLine(nLine);
        hint.posA = {m_pos.column + 1, nLine};
        // SUH_INSERTED is set only when the line grew: an insertion, or an overwrite at the line's
        // end.
        if (pBuffer->GetLineLength(nLine) > nLength)
            hint.flags |= SUH_INSERTED;
    }
    hint.rangeStart = m_pos;
    hint.posB = hint.posA;
    pBuffer->SetModified(TRUE);
    Announce(pBuffer, hint);
    return TRUE;
}

void CInsertCharAction::Undo(CSourceBuffer* pBuffer)
{
    if (m_pDelegate)
    {
        m_pDelegate->Undo(pBuffer);
        return;
    }
    int nOldCount = pBuffer->GetLineCount();
    if (m_ch == '\n' && m_bOverwrite)
    {
        // Nothing was changed.
    }
    else if (m_bOverwrite && m_chOverwritten)
        pBuffer->InsertChar(m_pos.column, m_pos.line, m_chOverwritten, TRUE);
    else
    {
        // An insertion, or an overwrite that appended at the line's end;
        // for a line break the deletion joins the lines again.
        SourcePos end = {m_pos.column + 1, m_pos.line};
        pBuffer->DeleteRange(m_pos, end);
        AnnounceRange(pBuffer, SUH_DELETED, m_pos, end);
    }
    // SUH_LINECOUNT is passed in every case, so the redraw runs to the document's last line.
    AnnounceCaret(pBuffer, m_pos, nOldCount, SUH_LINECOUNT);
    pBuffer->SetModified(m_bWasModified);
}

// ---- CDropInsertAction ----------------------------------------------------

void CDropPrecedingAction::Set(CSourceAction* pAction, BOOL bAlreadyDone)
{
    // Takes ownership of pAction, deleting any earlier one. bAlreadyDone tells that the caller has
    // already performed it, so only the next Do skips it and later redos perform it.
    delete m_pAction;
    m_pAction = pAction;
    m_bSkipNextDo = bAlreadyDone;
}

BOOL CDropPrecedingAction::Do(CSourceBuffer* pBuffer)
{
    if (m_pAction == NULL)
        return TRUE;
    if (m_bSkipNextDo)
    {
        m_bSkipNextDo = FALSE;
        return TRUE;
    }
    return m_pAction->Do(pBuffer);
}

void CDropPrecedingAction::Undo(CSourceBuffer* pBuffer)
{
    if (m_pAction != NULL)
        m_pAction->Undo(pBuffer);
}

CDropInsertAction::CDropInsertAction(int nColumn, int nLine, const char* pszText)
    : CInsertTextAction(nColumn, nLine, pszText)
{
}

BOOL CDropInsertAction::Do(CSourceBuffer* pBuffer)
{
    // The preceding action comes first and is taken back if the insertion fails; Undo goes in the
    // reverse order.
    if (!m_preceding.Do(pBuffer))
        return FALSE;
    if (CInsertTextAction::Do(pBuffer))
        return TRUE;
    m_preceding.Undo(pBuffer);
    return FALSE;
}

void CDropInsertAction::Undo(CSourceBuffer* pBuffer)
{
    CInsertTextAction::Undo(pBuffer);
    m_preceding.Undo(pBuffer);
}

// ---- CDeleteRangeAction ---------------------------------------------------

CDeleteRangeAction::CDeleteRangeAction(const SourcePos& start, const SourcePos& end)
    : m_start(end < start ? end : start), m_end(end < start ? start : end), m_insertAt{0, 0}
{
}

BOOL CDeleteRangeAction::Do(CSourceBuffer* pBuffer)
{
    m_bWasModified = pBuffer->IsModified();
    if (m_start < m_end && pBuffer->EndsPastLastLine(m_end))
    {
        pBuffer->SetLastErrorCode(SE_BAD_RANGE);
        return FALSE;
    }
    // The start line's head and the end line's tail must fit on one line once joined.
    if (!pBuffer->CanJoin(m_start, m_end))
    {
        pBuffer->SetLastErrorCode(SE_LINE_TOO_LONG);
        return FALSE;
    }
    int nOldCount = pBuffer->GetLineCount();
    m_insertAt = DeleteKeeping(pBuffer, m_start, m_end, m_strText);
    AnnounceCaret(pBuffer, m_start, nOldCount);
    pBuffer->SetModified(TRUE);
    return TRUE;
}

void CDeleteRangeAction::Undo(CSourceBuffer* pBuffer)
{
    InsertAnnouncing(pBuffer, m_insertAt, m_strText.c_str(), pBuffer->GetLineCount());
    pBuffer->SetModified(m_bWasModified);
}

// ---- CReplaceAllAction ----------------------------------------------------

CReplaceAllAction::CReplaceAllAction(const SourceFindState& state, const char* pszReplace, const SourcePos& rangeEnd)
    : m_bReplaceAll(TRUE), m_nCount(0), m_state(state), m_strFind(state.text, state.textLength),
      m_strReplace(pszReplace), m_rangeEnd(rangeEnd), m_bDoneOnce(FALSE)
{
    m_state.text = m_strFind.c_str();
}

CReplaceAllAction::~CReplaceAllAction()
{
    for (CInsertTextAction* pAction : m_made)
        delete pAction;
}

BOOL CReplaceAllAction::Do(CSourceBuffer* pBuffer)
{
    m_bWasModified = pBuffer->IsModified();
    GroupedHints group(pBuffer);
    // A redo performs the recorded replacements again; their results are not checked.
    if (m_bDoneOnce)
    {
        for (CInsertTextAction* pAction : m_made)
            pAction->Do(pBuffer);
        return TRUE;
    }
    int nFindLength = (int)m_strFind.size();
    SourceFindState state = m_state;
    SourcePos match;
    // The range's end moves with the text that each replacement puts before
    // it, so that only matches inside the range are replaced.
    SourcePos rangeEnd = m_rangeEnd;
    // An empty find text would match at the same place for ever.
    BOOL bFound = nFindLength > 0 && pBuffer->Find(state, match);
    while (bFound)
    {
        // A negative range column means there is no range. A match must end within the range: with
        // the range ending at column 20, a 3-character match at column 18 on that line stops the
        // loop.
        if (rangeEnd.column >= 0 &&
            (match.line > rangeEnd.line || (match.line == rangeEnd.line && match.column + nFindLength > rangeEnd.column)))
            break;
        CInsertTextAction* pAction = new CInsertTextAction(match.column, match.line, m_strReplace.c_str());
        pAction->SetReplaceEnd(match.column + nFindLength, match.line);
        if (!pAction->Do(pBuffer))
        {
            delete pAction;
            int nError = pBuffer->GetLastErrorCode();
            // A failure undoes every replacement made, latest first, and keeps the failing error
            // code, so nothing of this run stays.
            for (auto it = m_made.rbegin(); it != m_made.rend(); ++it)
            {
                (*it)->Undo(pBuffer);
                delete *it;
            }
            m_made.clear();
            m_nCount = 0;
            pBuffer->SetLastErrorCode(nError);
            return FALSE;
        }
        m_made.push_back(pAction);
        ++m_nCount;
        if (rangeEnd.column >= 0)
        {
            const SourcePos inserted = pAction->GetEnd();
            // Example: range end column 20 and a match at column 4 of length 3, replaced by 6
            // characters ending at column 10: the end moves to 10 + 20 - 7 = 23. Replacements that
            // add lines move its line down by as many.
            if (rangeEnd.line == match.line)
                rangeEnd.column = inserted.column + rangeEnd.column - (match.column + nFindLength);
            rangeEnd.line += inserted.line - match.line;
        }
        if (!m_bReplaceAll)
            break;
        // The next search starts one column before the match, or at INT_MAX on the line above when
        // the match began a line; a match at the document's start ends the loop.
        if (state.up)
        {
            // Upwards the search goes on before the match.
            if (match.column > 0)
                state.column = match.column - 1;
            else if (match.line > 0)
                state.line = match.line - 1, state.column = INT_MAX;
            else
                break;
            if (match.column > 0)
                state.line = match.line;
        }
        else
        {
            // Forwards, the search resumes after the replacement, so its own text is never
            // searched: replacing "a" by "aa" does not run for ever.
            state.column = pAction->GetEnd().column;
            state.line = pAction->GetEnd().line;
        }
        bFound = pBuffer->Find(state, match);
    }
    if (m_nCount == 0)
    {
        pBuffer->SetLastErrorCode(SE_NOT_FOUND);
        return FALSE;
    }
    m_bDoneOnce = TRUE;
    return TRUE;
}

void CReplaceAllAction::Undo(CSourceBuffer* pBuffer)
{
    GroupedHints group(pBuffer);
    // Undone in reverse order inside one group; the final hint redraws every line with
    // SUH_LINECOUNT, since the line count may have changed.
    for (auto it = m_made.rbegin(); it != m_made.rend(); ++it)
        (*it)->Undo(pBuffer);
    pBuffer->SetModified(m_bWasModified);
    SourceUpdateHint hint;
    hint.flags = SUH_LINECOUNT | SUH_REDRAW;
    hint.firstLine = 0;
    hint.lastLine = pBuffer->GetLineCount() - 1;
    Announce(pBuffer, hint);
}
