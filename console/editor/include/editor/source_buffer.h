// CSourceBuffer: the text model of the source editor, with its edit actions
// and undo history.
//
// GUARANTEES
// - Text is a sequence of lines of single-byte characters without their
//   line breaks; a buffer always has at least one line once Reset or Load
//   ran. A position is (column, line) from 0; the column is a byte offset
//   and may lie beyond the line's end (virtual space): inserting there pads
//   the line with blanks first.
// - The buffer does not own the line storage: the line operations are
//   virtual with empty defaults, and the class that holds the text (a
//   document) supplies them.
// - Text changes only through actions given to Execute. A done action is
//   kept in the history (at most 256; the oldest go first) and can be
//   undone and redone; an action that fails leaves the text as it was, no
//   history entry and an error code (GetLastErrorCode). A read-only buffer
//   refuses every action with error 7.
// - Every change is announced through UpdateViews with hint code 1 and a
//   SourceUpdateHint: the lines to redraw, where the caret goes, the range
//   inserted or deleted. An action of many edits (Replace All, its Undo
//   and Redo) brackets their hints with SUH_GROUPBEGIN and SUH_GROUPEND, so
//   that a view moves its caret, scrolls and repaints once for all of them.
// - Load and Save are byte-exact for text files: Load turns each CR LF or LF
//   into a line break, a file that ends with a line break gets an empty last
//   line, and Save writes CR LF between lines and nothing after the last, so
//   loading and saving gives back the same bytes. Lines longer than 1023
//   characters are wrapped (WrapLongLine, each once the whole file is read)
//   after asking ConfirmLongLines (error 4), or the load is cancelled or
//   refused (error 3). A NUL byte fails the load with a CSrcFileException,
//   never reads past its buffer.
// - A range deletion whose end lies past the last line is refused (it
//   changes nothing, and DeleteRange leaves every line in place).
//
// Error codes (GetLastErrorCode): 0 none; 1 the file cannot be opened;
// 2 no stream could be made of it; 3 loading cancelled at a too long line
// (the buffer is left empty); 4 too long lines were wrapped (Load returns
// FALSE, the text is loaded); 5 the maximum line length would be exceeded;
// 6 find or replace found nothing; 7 the buffer is read-only; 8 the range
// to delete ends past the last line.
//
// Everything runs on the GUI thread; nothing is locked.
#pragma once

#include <framework/framework.h>

#include <deque>
#include <string>
#include <vector>

class CSourceBuffer;
class CSourceLanguage;
class CView;
class CWnd;

enum SourceError
{
    SE_NONE = 0,
    SE_OPEN = 1,
    SE_STREAM = 2,
    SE_LOAD_CANCELLED = 3,
    SE_LINES_WRAPPED = 4,
    SE_LINE_TOO_LONG = 5,
    SE_NOT_FOUND = 6,
    SE_READ_ONLY = 7,
    SE_BAD_RANGE = 8,
};

// A place in the text: byte column and line, both from 0.
struct SourcePos
{
    int column;
    int line;
};

inline bool operator==(const SourcePos& a, const SourcePos& b)
{
    return a.column == b.column && a.line == b.line;
}
inline bool operator!=(const SourcePos& a, const SourcePos& b) { return !(a == b); }
// Text order: line first, then column.
inline bool operator<(const SourcePos& a, const SourcePos& b)
{
    return a.line < b.line || (a.line == b.line && a.column < b.column);
}

// Line flag bits: the low byte holds the lexical state at the line's end
// (CSourceLanguage), bit 15 marks the line (shown by the views; the script
// window's breakpoints).
enum
{
    SOURCE_LINE_STATE = 0x00FF,
    SOURCE_LINE_MARKED = 0x8000,
};

// Flag bits of a SourceUpdateHint.
enum
{
    SUH_LINECOUNT = 0x01,   // the line count may have changed
    SUH_REDRAW = 0x02,      // redraw the lines first to last
    SUH_SCROLLEND = 0x04,   // redraw all and scroll to the last line
    SUH_CARET = 0x08,       // put the caret at position A
    SUH_SELECT = 0x10,      // select from position A to position B
    SUH_INVALIDATE = 0x20,  // redraw the whole window
    SUH_INSERTED = 0x40,    // text was inserted from range start to B
    SUH_DELETED = 0x80,     // text was deleted from range start to B
    SUH_GROUPBEGIN = 0x100, // the hints up to the matching SUH_GROUPEND are one edit
    SUH_GROUPEND = 0x200,
};

// The hint object passed with hint code 1 to the views. Every record
// starts cleared.
class SourceUpdateHint : public CObject
{
public:
    SourceUpdateHint() : flags(0), firstLine(0), lastLine(0), posA{0, 0}, rangeStart{0, 0}, posB{0, 0} {}

    DWORD flags;
    int firstLine;
    int lastLine;
    SourcePos posA;        // caret (SUH_CARET) or selection anchor (SUH_SELECT)
    SourcePos rangeStart;  // start of the inserted or deleted range
    SourcePos posB;        // end of that range, or the selection's end
};

// The hint code that carries a SourceUpdateHint.
const LPARAM SOURCE_HINT = 1;

// An error of the source editor that stops a load or a save; its message is
// shown to the user.
class CSourceException
{
public:
    CSourceException(DWORD nCode, const char* pszMessage);
    virtual ~CSourceException() {}

    DWORD m_nCode;
    char m_szMessage[121];
};

// A read, write or close failure of Load or Save: code 2, "File error.".
class CSrcFileException : public CSourceException
{
public:
    CSrcFileException();
};

// The search fields of the find and replace state (the find dialog keeps
// one process-wide instance); Find reads the first seven.
struct SourceFindState
{
    const char* text;     // the find text
    int textLength;
    int column;           // where the search starts
    int line;
    int up;               // 1: towards the document start
    int matchCase;
    int wholeWord;        // 1: only matches with no letter, digit or '_' beside them
    char findText[121];   // the last find text (at most 120 characters)
    char replaceText[123];
    CWnd* dialog;         // the open find or replace dialog, or none
    BOOL findOnly;        // the open dialog is a find dialog
};

// An edit action: the only way text changes. Do returns TRUE when it
// changed the text; Undo takes the change back. Every action remembers the
// buffer's modified flag from before its Do and restores it on Undo.
class CSourceAction
{
public:
    CSourceAction() : m_bWasModified(FALSE) {}
    virtual ~CSourceAction() {}
    virtual BOOL Do(CSourceBuffer* pBuffer) = 0;
    virtual void Undo(CSourceBuffer* pBuffer) = 0;

protected:
    BOOL m_bWasModified;
};

// A list of actions done as one step, Undo going last first. Do stops at
// the first failure and takes back the children done before it.
class CGroupAction : public CSourceAction
{
public:
    ~CGroupAction() override;
    // The group owns the action.
    void Add(CSourceAction* pAction) { m_actions.push_back(pAction); }
    int GetCount() const { return (int)m_actions.size(); }
    BOOL Do(CSourceBuffer* pBuffer) override;
    void Undo(CSourceBuffer* pBuffer) override;

private:
    std::vector<CSourceAction*> m_actions;
};

// Inserts the text at (column, line); with SetReplaceEnd it first deletes
// the range from there to the replace end. Lines and blanks added to reach
// the position are taken back by Undo when they lay past the document's end.
class CInsertTextAction : public CSourceAction
{
public:
    CInsertTextAction(int nColumn, int nLine, const char* pszText);
    void SetReplaceEnd(int nColumn, int nLine);
    // The end of the inserted text, once done.
    SourcePos GetEnd() const { return m_end; }
    BOOL Do(CSourceBuffer* pBuffer) override;
    void Undo(CSourceBuffer* pBuffer) override;

protected:
    SourcePos m_pos;
    BOOL m_bReplace;
    SourcePos m_replaceEnd;
    SourcePos m_end;
    std::string m_strReplaced;  // the text the replace range held
    SourcePos m_replacedAt;     // where it goes back
    const char* m_pszText;      // the caller's text until the first Do
    std::string m_strText;      // the inserted text, kept for redo
    BOOL m_bDone;               // Do ran once: m_strText holds the text
    int m_nOldLastLine;         // last line and its length before the first Do
    int m_nOldLastLength;
};

// Inserts or overwrites one character, or splits a line (character '\n').
// At a position outside the text it works as an inserted text.
class CInsertCharAction : public CSourceAction
{
public:
    CInsertCharAction(int nColumn, int nLine, char ch, BOOL bOverwrite);
    ~CInsertCharAction() override;
    BOOL Do(CSourceBuffer* pBuffer) override;
    void Undo(CSourceBuffer* pBuffer) override;

private:
    SourcePos m_pos;
    char m_ch;
    BOOL m_bOverwrite;
    char m_chOverwritten;
    CInsertTextAction* m_pDelegate;
};

// What a drop that moves text within a document does before its insertion:
// the deletion of the dragged text, owned by the drop action, done before
// the insertion and undone after it, so that the move is one undo step.
// When the insertion fails, the deletion is undone at once: a failed move
// loses no text. A view that performed the deletion itself (to find where
// the drop lands once the text is gone) sets it as already done, and the
// drop's first Do skips it.
class CDropPrecedingAction
{
public:
    CDropPrecedingAction() : m_pAction(NULL), m_bSkipNextDo(FALSE) {}
    ~CDropPrecedingAction() { delete m_pAction; }
    // Takes ownership of pAction.
    void Set(CSourceAction* pAction, BOOL bAlreadyDone);
    // TRUE when there is none or it was done.
    BOOL Do(CSourceBuffer* pBuffer);
    void Undo(CSourceBuffer* pBuffer);

private:
    CDropPrecedingAction(const CDropPrecedingAction&) = delete;
    CDropPrecedingAction& operator=(const CDropPrecedingAction&) = delete;
    CSourceAction* m_pAction;
    BOOL m_bSkipNextDo;
};

// The insertion of a text drag and drop: a preceding action (the deletion
// of the dragged text) and the insertion, one undo step.
class CDropInsertAction : public CInsertTextAction
{
public:
    CDropInsertAction(int nColumn, int nLine, const char* pszText);
    // The action owns the preceding action.
    void SetPrecedingAction(CSourceAction* pAction, BOOL bAlreadyDone = FALSE)
    {
        m_preceding.Set(pAction, bAlreadyDone);
    }
    BOOL Do(CSourceBuffer* pBuffer) override;
    void Undo(CSourceBuffer* pBuffer) override;

private:
    CDropPrecedingAction m_preceding;
};

// Deletes the range from start to end; a range ending in virtual space
// takes the line break after its last line along. Refused (error 8) when
// the end lies past the last line.
class CDeleteRangeAction : public CSourceAction
{
public:
    CDeleteRangeAction(const SourcePos& start, const SourcePos& end);
    BOOL Do(CSourceBuffer* pBuffer) override;
    void Undo(CSourceBuffer* pBuffer) override;

private:
    SourcePos m_start;
    SourcePos m_end;
    SourcePos m_insertAt;  // where Undo puts the text back
    std::string m_strText;
};

// Replaces the find state's matches from its start position up to the
// range end ((-1, -1): the document's end) by the replace text; error 6
// when nothing was found. Clearing m_bReplaceAll replaces the first match
// only.
class CReplaceAllAction : public CSourceAction
{
public:
    CReplaceAllAction(const SourceFindState& state, const char* pszReplace, const SourcePos& rangeEnd);
    ~CReplaceAllAction() override;
    BOOL Do(CSourceBuffer* pBuffer) override;
    void Undo(CSourceBuffer* pBuffer) override;

    BOOL m_bReplaceAll;
    int m_nCount;  // replacements made

private:
    SourceFindState m_state;
    std::string m_strFind;
    std::string m_strReplace;
    SourcePos m_rangeEnd;
    std::vector<CInsertTextAction*> m_made;
    BOOL m_bDoneOnce;  // later Do calls redo the made actions
};

class CSourceBuffer
{
public:
    CSourceBuffer();
    virtual ~CSourceBuffer();

    // The language that tokenizes the lines; by default one with no
    // delimiters.
    virtual CSourceLanguage* GetLanguage();

    // Line storage, supplied by the class that holds the text.
    virtual int GetLineCount() { return 0; }
    virtual const char* GetLineText(int nLine) { (void)nLine; return NULL; }
    virtual int GetLineLength(int nLine) { (void)nLine; return 0; }
    virtual void DeleteLines(int nFirst, int nCount) { (void)nFirst; (void)nCount; }
    // Inserts an empty line at nLine; at or beyond the end, appends empty
    // lines up to it.
    virtual void InsertLine(int nLine) { (void)nLine; }
    // The line's text, writable for at least nLength bytes (plus a NUL);
    // ReleaseLineBuffer then fixes its length at nLength.
    virtual char* GetLineBuffer(int nLine, int nLength) { (void)nLine; (void)nLength; return NULL; }
    virtual int ReleaseLineBuffer(int nLine, int nLength) { (void)nLine; (void)nLength; return 0; }
    virtual WORD GetLineFlags(int nLine) { (void)nLine; return 0; }
    virtual void SetLineFlags(int nLine, WORD wFlags) { (void)nLine; (void)wFlags; }

    // Clears the history, deletes every line and inserts one empty line.
    virtual void Reset();
    // Does the action and keeps it for undo; deletes it when it failed or
    // the history is off. TRUE when done.
    virtual BOOL Execute(CSourceAction* pAction);
    // The lines that the file's line nLine, of the maximum length or more,
    // becomes (the file's other lines give its context): by default pieces
    // of the maximum length, the rest in the last. FALSE when the line
    // cannot be wrapped.
    virtual BOOL WrapLongLine(const std::vector<std::string>& lines, int nLine,
                              std::vector<std::string>& pieces);
    // Asked once, after every long line of a file was wrapped: TRUE to go
    // on loading the file wrapped. When a line could not be wrapped the load
    // is refused whatever the answer.
    virtual BOOL ConfirmLongLines() = 0;
    // Tokenizes lines from nFrom on until a line at or beyond nTo keeps its
    // stored end state; returns the last line scanned.
    virtual int RescanLines(int nFrom, int nTo);
    virtual int RescanLine(int nLine) { return RescanLines(nLine, nLine); }
    // Tells the views about a change (hint code SOURCE_HINT with a
    // SourceUpdateHint).
    virtual void UpdateViews(CView* pSender, LPARAM lHint, SourceUpdateHint* pHint)
    { (void)pSender; (void)lHint; (void)pHint; }
    virtual BOOL IsModified() { return TRUE; }
    virtual void SetModified(BOOL bModified) { (void)bModified; }

    BOOL Load(LPCSTR pszPath);
    BOOL Save(LPCSTR pszPath);

    // Primitives of the actions: they change lines and do not notify.
    // InsertChar returns the overwritten character or 0; InsertText the end
    // of the inserted text.
    char InsertChar(int nColumn, int nLine, char ch, BOOL bOverwrite);
    SourcePos InsertText(int nColumn, int nLine, const char* pszText);
    void DeleteRange(const SourcePos& start, const SourcePos& end);

    // Length checks against the maximum line length.
    BOOL CanInsertChar(int nColumn, int nLine, BOOL bOverwrite);
    BOOL CanInsertText(int nColumn, int nLine, const char* pszText);
    BOOL CanJoin(const SourcePos& start, const SourcePos& end);

    // The text from start to end with CR LF between lines and a NUL. With
    // bCheck, *pnSize gets the size needed and a NULL or too small buffer
    // gives FALSE; without it the text is copied untested.
    BOOL GetText(const SourcePos& start, const SourcePos& end, char* pBuffer, int* pnSize, BOOL bCheck);
    // The next match of the state's find text from its start position.
    BOOL Find(const SourceFindState& state, SourcePos& pos);

    void Undo();
    void Redo();
    void ClearHistory();
    BOOL CanUndo() const { return m_nCurrent >= 0; }
    BOOL CanRedo() const { return m_nCurrent + 1 < (int)m_history.size(); }

    BOOL IsLineMarked(int nLine);
    // TRUE when a range ending at end would take a line break that does not
    // exist: the end lies at or past the line count, or in the virtual
    // space of the last line. Such ranges are never deleted.
    BOOL EndsPastLastLine(const SourcePos& end);

    static SourcePos AdjustPositionAfterInsert(const SourcePos& pos, const SourcePos& start, const SourcePos& end);
    static SourcePos AdjustPositionAfterDelete(const SourcePos& pos, const SourcePos& start, const SourcePos& end);

    int GetLastErrorCode() const { return m_nLastError; }
    void SetLastErrorCode(int nError) { m_nLastError = nError; }
    BOOL IsReadOnly() const { return m_bReadOnly; }
    void SetReadOnly(BOOL bReadOnly) { m_bReadOnly = bReadOnly; }
    int GetMaxLineLength() const { return m_nMaxLineLength; }
    void EnableHistory(BOOL bEnable) { m_bHistoryEnabled = bEnable; }

    // Text drag state, kept by the views.
    BOOL m_bDragging;       // a drag from this buffer is in progress
    BOOL m_bDragColumn;     // the dragged text is a column block
    SourcePos m_dragStart;  // the dragged range
    SourcePos m_dragEnd;
    BOOL m_bDropDeleted;    // the drop already deleted the dragged text

protected:
    BOOL m_bReadOnly;
    int m_nMaxLineLength;
    int m_nHistoryLimit;
    BOOL m_bHistoryEnabled;
    std::deque<CSourceAction*> m_history;
    int m_nCurrent;  // index of the last action done; -1 when none
    int m_nLastError;

private:
    void AddToHistory(CSourceAction* pAction);
    // Replaces line nLine's text.
    void SetLineText(int nLine, const char* pText, int nLength);
    // Appends empty lines until nLine exists.
    void EnsureLine(int nLine);
};
