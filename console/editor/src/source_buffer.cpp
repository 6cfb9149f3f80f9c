/*
 * Implements a line-based text buffer built on the per-line calls GetLineText, GetLineLength,
 * GetLineBuffer, InsertLine, DeleteLines and the line flags. On those it builds character, text
 * and range edits, length checks against m_nMaxLineLength, copy-out and search. Edits arrive as
 * CSourceAction objects through Execute, which owns them and keeps the done ones in m_history,
 * with m_nCurrent pointing at the last one that is in effect. Load splits a file into lines, wraps
 * over-long ones after ConfirmLongLines, fills the buffer and rescans every line through the
 * language tokenizer, whose per-line state is stored in the line flags. Save writes the lines back
 * joined by CRLF.
 */
#include <editor/source_buffer.h>
#include <editor/source_language.h>

#include <ctype.h>
#include <string.h>

CSourceException::CSourceException(DWORD nCode, const char* pszMessage) : m_nCode(nCode)
{
    // Copies at most sizeof(m_szMessage) - 1 characters and always terminates, so a long message
    // is cut short rather than overrunning the array.
    lstrcpynA(m_szMessage, pszMessage, sizeof(m_szMessage));
}

// Code 2 with a fixed message; RunFileStep shows m_szMessage to the user.
CSrcFileException::CSrcFileException() : CSourceException(2, "File error.")
{
}

// m_nCurrent -1 means there is nothing to undo; lines are limited to 1024 characters and the
// history to 256 actions.
CSourceBuffer::CSourceBuffer()
    : m_bDragging(FALSE), m_bDragColumn(FALSE), m_dragStart{0, 0}, m_dragEnd{0, 0},
      m_bDropDeleted(FALSE), m_bReadOnly(FALSE), m_nMaxLineLength(1024), m_nHistoryLimit(256),
      m_bHistoryEnabled(TRUE), m_nCurrent(-1), m_nLastError(SE_NONE)
{
}

CSourceBuffer::~CSourceBuffer()
{
    // Frees every action the history still owns.
    ClearHistory();
}

// One function-local object is returned on every call and shared by all buffers, so its scan state
// is only meaningful between one Begin and the matching End.
CSourceLanguage* CSourceBuffer::GetLanguage()
{
    static CSourceLanguage plain;
    return &plain;
}

void CSourceBuffer::Reset()
{
    // The history goes first so that no kept action refers to lines that are about to vanish; the
    // buffer ends with the single line inserted at 0.
    ClearHistory();
    DeleteLines(0, GetLineCount());
    InsertLine(0);
}

// ---- Line primitives ------------------------------------------------------

void CSourceBuffer::SetLineText(int nLine, const char* pText, int nLength)
{
    // A null buffer leaves the line unchanged. memmove allows pText to lie inside the line's own
    // storage.
    char* pLine = GetLineBuffer(nLine, nLength);
    if (!pLine)
        return;
    memmove(pLine, pText, nLength);
    ReleaseLineBuffer(nLine, nLength);
}

void CSourceBuffer::EnsureLine(int nLine)
{
    // Inserts a single line at nLine, and only when nLine is at or past the end.
    if (nLine >= GetLineCount())
        InsertLine(nLine);
}

static std::string LineString(CSourceBuffer* pBuffer, int nLine)
{
    const char* pText = pBuffer->GetLineText(nLine);
    // Returns a copy, so the text stays valid while the line itself is edited; a line without text
    // gives an empty string.
    return pText ? std::string(pText, pBuffer->GetLineLength(nLine)) : std::string();
}

char CSourceBuffer::InsertChar(int nColumn, int nLine, char ch, BOOL bOverwrite)
{
    // A newline splits the line. For example, column 2 of "abcdef" leaves "ab" and inserts "cdef"
    // below it; at or past the end of the line it just adds an empty line below.
    if (ch == '\n')
    {
        // Overwrite mode never splits: it only reports the character under the column, or 0.
        if (bOverwrite)
            return nLine < GetLineCount() && nColumn < GetLineLength(nLine) ? GetLineText(nLine)[nColumn] : 0;
        EnsureLine(nLine);
        if (nColumn == 0)
        {
            // At column 0 the new line is inserted above, pushing the whole current line down
            // unchanged.
            InsertLine(nLine);
            return 0;
        }
        std::string text = LineString(this, nLine);
        InsertLine(nLine + 1);
        if (nColumn < (int)text.size())
        {
            SetLineText(nLine + 1, text.data() + nColumn, (int)text.size() - nColumn);
            SetLineText(nLine, text.data(), nColumn);
        }
        return 0;
    }
    EnsureLine(nLine);
    std::string text = LineString(this, nLine);
    char chOld = 0;
    if (nColumn < (int)text.size())
    {
        if (bOverwrite)
        {
            chOld = text[nColumn];
            text[nColumn] = ch;
        }
        else
            text.insert(text.begin() + nColumn, ch);
    }
    else
    {
        // Past the end the line is padded with spaces: column 5 on "ab" gives "ab   " followed by
        // ch.
        text.resize(nColumn, ' ');
        text += ch;
    }
    SetLineText(nLine, text.data(), (int)text.size());
    return chOld;
}

// Splits the line at nColumn, appends the text with CR, LF or CRLF each starting a new line, then
// re-attaches the old tail. The return value is the position just after the inserted text: "X\nY"
// at column 2 of "hello" gives "heX" and "Yllo", and returns column 1 on the next line.
SourcePos CSourceBuffer::InsertText(int nColumn, int nLine, const char* pszText)
{
    EnsureLine(nLine);
    std::string text = LineString(this, nLine);
    std::string tail;
    if (nColumn < (int)text.size())
    {
        tail = text.substr(nColumn);
        text.resize(nColumn);
    }
    else
        text.resize(nColumn, ' ');
    for (const char* p = pszText; *p; ++p)
    {
        if (*p == '\r' || *p == '\n')
        {
            if (p[0] == '\r' && p[1] == '\n')
                ++p;
            SetLineText(nLine, text.data(), (int)text.size());
            InsertLine(++nLine);
            text.clear();
        }
        else
            text += *p;
    }
    SourcePos end = {(int)text.size(), nLine};
    text += tail;
    SetLineText(nLine, text.data(), (int)text.size());
    return end;
}

// TRUE when end lies on a line past the last, or past the end of the last line, where there is no
// line break that could be deleted.
BOOL CSourceBuffer::EndsPastLastLine(const SourcePos& end)
{
    int nCount = GetLineCount();
    return end.line >= nCount || (end.line == nCount - 1 && end.column > GetLineLength(end.line));
}

// Deletes from start up to end. An end column beyond its line's length also removes that line's
// break, joining the following line on.
void CSourceBuffer::DeleteRange(const SourcePos& start, const SourcePos& end)
{
    // An empty, reversed or out-of-range request changes nothing.
    if (start.line < 0 || start.line >= GetLineCount() || !(start < end) || EndsPastLastLine(end))
        return;
    // Taken before DeleteLines, which moves the end line up into start.line.
    std::string kept = LineString(this, start.line);
    if (start.column < (int)kept.size())
        kept.resize(start.column);
    if (end.line > start.line)
        DeleteLines(start.line, end.line - start.line);
    std::string endText = LineString(this, start.line);
    if (end.column > (int)endText.size())
    {
        // The range takes the line break after its last line along.
        DeleteLines(start.line, 1);
        endText = LineString(this, start.line);
        kept += endText;
    }
    else
        kept += endText.substr(end.column);
    SetLineText(start.line, kept.data(), (int)kept.size());
}

// ---- Length checks --------------------------------------------------------

BOOL CSourceBuffer::CanInsertChar(int nColumn, int nLine, BOOL bOverwrite)
{
    // The column is only refused when it is past the limit; a line that does not exist yet is
    // always accepted.
    if (nColumn > m_nMaxLineLength)
        return FALSE;
    if (nLine >= GetLineCount())
        return TRUE;
    int nLength = GetLineLength(nLine);
    // Overwriting inside the line keeps its length unchanged.
    if (bOverwrite && nColumn < nLength)
        return TRUE;
    return nLength < m_nMaxLineLength;
}

// Mirrors InsertText's split line by line. With a limit of 1024, inserting "ab\ncd" at column 1000
// of a line of length 1010 gives lines of 1002 and 2 + 10 characters, so it is allowed.
BOOL CSourceBuffer::CanInsertText(int nColumn, int nLine, const char* pszText)
{
    if (nColumn >= m_nMaxLineLength)
        return FALSE;
    int nLength = nLine < GetLineCount() ? GetLineLength(nLine) : 0;
    // The first line keeps what stands before the column (padded to it),
    // the last line gets what stood after it.
    int nHead = nColumn;
    int nTail = nLength > nColumn ? nLength - nColumn : 0;
    int nPiece = 0;
    for (const char* p = pszText; *p; ++p)
    {
        if (*p == '\r' || *p == '\n')
        {
            if (p[0] == '\r' && p[1] == '\n')
                ++p;
            if (nHead + nPiece > m_nMaxLineLength)
                return FALSE;
            nHead = nPiece = 0;
        }
        else
            ++nPiece;
    }
    return nHead + nPiece + nTail <= m_nMaxLineLength;
}

// Checks that the line DeleteRange would leave, the head of start.line plus the rest after end,
// stays within the limit.
BOOL CSourceBuffer::CanJoin(const SourcePos& start, const SourcePos& end)
{
    int nCount = GetLineCount();
    int nHead = start.line < nCount ? GetLineLength(start.line) : 0;
    if (start.column < nHead)
        nHead = start.column;
    int nTail = 0;
    if (end.line < nCount)
    {
        int nEndLength = GetLineLength(end.line);
        // When end is past its line's end, the break goes too, and the whole following line joins
        // the head.
        if (end.column <= nEndLength)
            nTail = nEndLength - end.column;
        else if (end.line + 1 < nCount)
            nTail = GetLineLength(end.line + 1);  // the line break goes too
    }
    return nHead + nTail <= m_nMaxLineLength;
}

// ---- Text and search ------------------------------------------------------

BOOL CSourceBuffer::GetText(const SourcePos& start, const SourcePos& end, char* pBuffer, int* pnSize, BOOL bCheck)
{
    // Clamps the range to the last existing line.
    int nLast = end.line < GetLineCount() - 1 ? end.line : GetLineCount() - 1;
    // Visits the pieces of the range in order; returns the size with the NUL.
    auto walk = [&](char* pOut) {
        int nSize = 0;
        if (start < end)
        {
            for (int nLine = start.line; nLine <= nLast; ++nLine)
            {
                const char* pText = GetLineText(nLine);
                int nLength = GetLineLength(nLine);
                int nFrom = nLine == start.line ? (start.column < nLength ? start.column : nLength) : 0;
                int nTo = nLine == end.line ? (end.column < nLength ? end.column : nLength) : nLength;
                if (nTo > nFrom)
                {
                    if (pOut)
                        memcpy(pOut + nSize, pText + nFrom, nTo - nFrom);
                    nSize += nTo - nFrom;
                }
                // Every line gets CRLF except the end line when end.column lies within it. For
                // "ab","cd" with start {0,0} and end {1,1}, the text is "ab\r\nc" and the size is
                // 6.
                if (!(nLine == end.line && end.column <= nLength))
                {
                    if (pOut)
                        memcpy(pOut + nSize, "\r\n", 2);
                    nSize += 2;
                }
            }
        }
        if (pOut)
            pOut[nSize] = 0;
        // The size counts the NUL.
        return nSize + 1;
    };
    if (bCheck)
    {
        int nNeeded = walk(NULL);
        BOOL bFits = pBuffer && *pnSize >= nNeeded;
        *pnSize = nNeeded;
        if (!bFits)
            return FALSE;
    }
    if (pBuffer)
        walk(pBuffer);
    return TRUE;
}

// A character that can be part of a name: a whole-word match has none
// beside it.
static BOOL IsNameChar(char ch)
{
    return ch == '_' || isalnum((unsigned char)ch) != 0;
}

// Searches from state.line and state.column, both clamped, line by line in the chosen direction,
// and writes the first hit to pos. Matches never span a line break. A match starting exactly at
// the start column is found, so a repeated search has to move past the previous hit. Empty search
// text returns the start of the clamped line.
BOOL CSourceBuffer::Find(const SourceFindState& state, SourcePos& pos)
{
    int nCount = GetLineCount();
    if (nCount <= 0)
        return FALSE;
    int nFindLength = state.textLength;
    int nLine = state.line < 0 ? 0 : state.line >= nCount ? nCount - 1 : state.line;
    if (nFindLength <= 0)
    {
        pos = {0, nLine};
        return TRUE;
    }
    auto equal = [&](char a, char b) {
        return state.matchCase ? a == b : tolower((unsigned char)a) == tolower((unsigned char)b);
    };
    BOOL bFirst = TRUE;
    for (; nLine >= 0 && nLine < nCount; nLine += state.up ? -1 : 1, bFirst = FALSE)
    {
        const char* pText = GetLineText(nLine);
        int nLength = GetLineLength(nLine);
        // Only the first line starts at the given column; later lines are scanned whole, from
        // their end when searching upward.
        int nStart = bFirst ? (state.column < 0 ? 0 : state.column > nLength ? nLength : state.column)
                            : (state.up ? nLength : 0);
        // Negative when the line is shorter than the text, which skips the line.
        int nLastStart = nLength - nFindLength;
        int nColumn = state.up ? (nStart < nLastStart ? nStart : nLastStart) : nStart;
        for (; nColumn >= 0 && nColumn <= nLastStart; nColumn += state.up ? -1 : 1)
        {
            int i = 0;
            while (i < nFindLength && equal(pText[nColumn + i], state.text[i]))
                ++i;
            if (i < nFindLength)
                continue;
            // A whole-word hit must not have a name character directly before or after it.
            if (state.wholeWord && ((nColumn > 0 && IsNameChar(pText[nColumn - 1])) ||
                                    (nColumn + nFindLength < nLength && IsNameChar(pText[nColumn + nFindLength]))))
                continue;
            pos = {nColumn, nLine};
            return TRUE;
        }
    }
    return FALSE;
}

BOOL CSourceBuffer::IsLineMarked(int nLine)
{
    return nLine >= 0 && nLine < GetLineCount() && (GetLineFlags(nLine) & SOURCE_LINE_MARKED);
}

// ---- History --------------------------------------------------------------

BOOL CSourceBuffer::Execute(CSourceAction* pAction)
{
    m_nLastError = SE_NONE;
    if (m_bReadOnly)
    {
        m_nLastError = SE_READ_ONLY;
        delete pAction;
        return FALSE;
    }
    BOOL bDone = pAction->Do(this);
    if (bDone && m_bHistoryEnabled)
        AddToHistory(pAction);
    else
        delete pAction;
    return bDone;
}

void CSourceBuffer::AddToHistory(CSourceAction* pAction)
{
    // A new action discards every action that was undone and not redone.
    while ((int)m_history.size() > m_nCurrent + 1)
    {
        delete m_history.back();
        m_history.pop_back();
    }
    m_history.push_back(pAction);
    m_nCurrent = (int)m_history.size() - 1;
    // Trims the oldest actions down to the limit, shifting the cursor with them. With a limit of
    // 256 and a full list, the cursor stays at 255.
    while ((int)m_history.size() > m_nHistoryLimit)
    {
        delete m_history.front();
        m_history.pop_front();
        --m_nCurrent;
    }
}

void CSourceBuffer::Undo()
{
    if (m_nCurrent < 0)
        return;
    // Undoes the action at the cursor and steps the cursor back, so Redo can run the same action's
    // Do again.
    m_history[m_nCurrent--]->Undo(this);
}

void CSourceBuffer::Redo()
{
    if (!CanRedo())
        return;
    m_history[++m_nCurrent]->Do(this);
}

void CSourceBuffer::ClearHistory()
{
    for (CSourceAction* pAction : m_history)
        delete pAction;
    m_history.clear();
    m_nCurrent = -1;
}

// ---- Tokenizing -----------------------------------------------------------

int CSourceBuffer::RescanLines(int nFrom, int nTo)
{
    CSourceLanguage* pLanguage = GetLanguage();
    if (!pLanguage)
        return nFrom;
    int nCount = GetLineCount();
    int nLine = nFrom;
    for (; nLine < nCount; ++nLine)
    {
        pLanguage->Begin(this, nLine);
        int nStart, nLength;
        // Tokens are only consumed here; only the state left for End matters.
        while (pLanguage->Next(nStart, nLength) != TOKEN_END)
        {
        }
        if (!pLanguage->End() && nLine >= nTo)
            break;
    }
    return nLine < nCount ? nLine : nCount - 1;
}

// ---- Positions ------------------------------------------------------------

SourcePos CSourceBuffer::AdjustPositionAfterInsert(const SourcePos& pos, const SourcePos& start, const SourcePos& end)
{
    if (pos < start)
        return pos;
    if (pos.line == start.line)
        return {end.column + pos.column - start.column, end.line};
    return {pos.column, pos.line + end.line - start.line};
}

// Maps pos through deleting start..end. Positions inside the range or at end collapse to start, a
// later position on the end line is re-based onto start's column, and later lines move up.
SourcePos CSourceBuffer::AdjustPositionAfterDelete(const SourcePos& pos, const SourcePos& start, const SourcePos& end)
{
    if (!(start < pos))
        return pos;
    if (pos < end)
        return start;
    if (pos.line == end.line)
        return {start.column + pos.column - end.column, start.line};
    return {pos.column, pos.line - (end.line - start.line)};
}

// ---- Files ----------------------------------------------------------------

// Reads the whole file through the handle; FALSE on a read failure.
static BOOL ReadWholeFile(HANDLE hFile, std::string& data)
{
    // Reads in 64 KB blocks until a read returns no bytes.
    char block[65536];
    for (;;)
    {
        DWORD nRead = 0;
        if (!::ReadFile(hFile, block, sizeof(block), &nRead, NULL))
            return FALSE;
        if (nRead == 0)
            return TRUE;
        data.append(block, nRead);
    }
}

BOOL CSourceBuffer::Load(LPCSTR pszPath)
{
    m_nLastError = SE_NONE;
    // Opening for writing only decides m_bReadOnly; the handle is used for reading alone. If it
    // fails, the file is reopened read-only and the buffer is marked read-only.
    HANDLE hFile = ::CreateFileA(pszPath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, NULL);
    if (hFile != INVALID_HANDLE_VALUE)
        m_bReadOnly = FALSE;
    else
    {
        hFile = ::CreateFileA(pszPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, NULL);
        if (hFile == INVALID_HANDLE_VALUE)
        {
            m_nLastError = SE_OPEN;
            return FALSE;
        }
        m_bReadOnly = TRUE;
    }
    std::string data;
    BOOL bRead = ReadWholeFile(hFile, data);
    BOOL bClosed = ::CloseHandle(hFile);

    // The old contents are dropped before the data is checked, and the buffer counts as modified
    // until loading completes.
    Reset();
    SetModified(TRUE);
    // A NUL byte, a failed read or a failed close is thrown as CSrcFileException instead of
    // returning FALSE.
    if (!bRead || !bClosed || memchr(data.data(), 0, data.size()))
    {
        // Not a text file (or unreadable): nothing of it is kept, so that
        // no part of it can be saved back in its place.
        Reset();
        throw CSrcFileException();
    }
    // Lines end at LF, with a CR before it removed.
    std::vector<std::string> lines;
    for (size_t start = 0;;)
    {
        size_t lf = data.find('\n', start);
        if (lf == std::string::npos)
        {
            lines.push_back(data.substr(start));
            break;
        }
        // CRLF and LF end a line; a lone CR stays in the text. A final LF gives a last empty line,
        // which Save turns back into a trailing CRLF.
        size_t end = lf > start && data[lf - 1] == '\r' ? lf - 1 : lf;
        lines.push_back(data.substr(start, end - start));
        start = lf + 1;
    }
    // A line of the maximum length or more goes on in following lines; a
    // piece of the maximum length is followed by a line even where the
    // file's line break comes right after it.
    BOOL bLong = FALSE, bWrapped = TRUE;
    std::vector<std::string> text;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        // Lines at the limit or longer are split. With 1024, a 2500-character line becomes 1024,
        // 1024 and 452 characters, and a 1024-character line that is not the last one is followed
        // by an added empty line.
        if ((int)lines[i].size() < m_nMaxLineLength)
        {
            text.push_back(lines[i]);
            continue;
        }
        bLong = TRUE;
        std::vector<std::string> pieces;
        if (!WrapLongLine(lines, (int)i, pieces) || pieces.empty())
        {
            bWrapped = FALSE;
            continue;
        }
        text.insert(text.end(), pieces.begin(), pieces.end());
        if ((int)pieces.back().size() >= m_nMaxLineLength && i + 1 < lines.size())
            text.push_back(std::string());
    }
    // Cancelling, or a line that could not be wrapped, leaves an empty buffer and
    // SE_LOAD_CANCELLED.
    if (bLong && (!ConfirmLongLines() || !bWrapped))
    {
        Reset();
        m_nLastError = SE_LOAD_CANCELLED;
        return FALSE;
    }
    for (size_t i = 0; i < text.size(); ++i)
    {
        // Reset left exactly one line, and each further line is added in order.
        EnsureLine((int)i);
        SetLineText((int)i, text[i].data(), (int)text[i].size());
    }
    if (bLong)
        m_nLastError = SE_LINES_WRAPPED;
    SetModified(FALSE);
    RescanLines(0, GetLineCount());
    // A wrapped file is fully loaded but reported as FALSE with SE_LINES_WRAPPED; OnOpenDocument
    // accepts that case.
    return !bLong;
}

BOOL CSourceBuffer::WrapLongLine(const std::vector<std::string>& lines, int nLine,
                                 std::vector<std::string>& pieces)
{
    const std::string& text = lines[nLine];
    // Appends consecutive pieces of at most m_nMaxLineLength characters; only lines[nLine] is
    // read.
    for (size_t from = 0; from < text.size(); from += m_nMaxLineLength)
        pieces.push_back(text.substr(from, m_nMaxLineLength));
    return TRUE;
}

BOOL CSourceBuffer::Save(LPCSTR pszPath)
{
    // CREATE_ALWAYS truncates the existing file. A failed open returns FALSE, while write or close
    // failures throw.
    HANDLE hFile = ::CreateFileA(pszPath, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (hFile == INVALID_HANDLE_VALUE)
        return FALSE;
    std::string block;
    BOOL bWritten = TRUE;
    auto flush = [&]() {
        DWORD nWritten = 0;
        if (!block.empty() && (!::WriteFile(hFile, block.data(), (DWORD)block.size(), &nWritten, NULL) ||
                               nWritten != block.size()))
            bWritten = FALSE;
        block.clear();
    };
    int nCount = GetLineCount();
    // Lines are joined by CRLF with none after the last, written in batches of about 64 KB, and
    // appending stops after the first failed write.
    for (int nLine = 0; nLine < nCount && bWritten; ++nLine)
    {
        if (nLine > 0)
            block += "\r\n";
        block.append(GetLineText(nLine), GetLineLength(nLine));
        if (block.size() >= 65536)
            flush();
    }
    flush();
    if (!::CloseHandle(hFile) || !bWritten)
        throw CSrcFileException();
    // Only a complete write clears the modified flag.
    SetModified(FALSE);
    return TRUE;
}
