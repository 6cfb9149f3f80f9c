// The source editor's view engine, CSourceView: caret, selections, margin,
// painting with token styles, editing keys and the clipboard. It has no
// window of its own: CSourceViewMfc (source_view_wnd.h) puts it on the
// screen and supplies the operations marked "the window's" below.
//
// Guarantees:
// - The view never changes text itself: every change is an edit action
//   executed by the document's text buffer, which records it for undo and
//   tells every view with a SourceUpdateHint. The focused view moves its
//   caret through the hint; the others keep their caret and selection on the
//   same text (OnTextChanged). The hints of a grouped edit (SUH_GROUPBEGIN
//   to SUH_GROUPEND) are taken as one: every view keeps its positions on the
//   text as the edits come, and updates its scroll bars, caret, scroll
//   position and window once at the group's end.
// - Positions are (column, line) from 0; the column is a byte index into
//   the line and may lie past its end (virtual space). A display column
//   counts tab expansion (tabs stop at multiples of the tab size).
// - The selection exists exactly when its end column is 0 or more. A stream
//   selection runs from start to end; a column block covers, on every line
//   from the start line to the end line, the display columns between the
//   start's and the end's (in either order).
// - Every failed command is reported once through ShowError and leaves the
//   caret and selection as they were (a failed Delete or Backspace of a
//   selection still clears it).
// - Character widths and line heights come from the font (UpdateMetrics);
//   nothing assumes a cell size.
// - Text whose background is the system window colour (the default text's,
//   unless another was chosen) is drawn on the view's background brush
//   colour: a window background chosen apart shows behind the text too.
// Everything runs on the GUI thread.
#pragma once

#include <editor/source_buffer.h>
#include <editor/token_style.h>

#include <framework/framework.h>

#include <string>
#include <vector>

// Process-wide editor options (SetSourceEditorOption).
#define SV_OPT_MARGIN 1        // a left margin of MarginCells() cells
#define SV_OPT_TABSPACES 2     // Tab and auto-indent insert blanks
#define SV_OPT_AUTOINDENT 4    // Enter repeats the line's leading blanks
#define SV_OPT_LINENUMBERS 8   // printed lines carry their numbers
#define SV_OPT_WRAPMARK 16     // printed long lines wrap with a mark
#define SV_OPT_FIXEDMARGIN 32  // the margin stays when the text scrolls sideways

void SetSourceEditorOption(DWORD dwBit, BOOL bOn);

// (column, line) as a position.
inline SourcePos SourcePosAt(int nColumn, int nLine)
{
    return SourcePos{ nColumn, nLine };
}

// Command kinds of ShowError.
enum SourceCommandKind
{
    kSourceEditCommand = 0,
    kSourceCutCommand = 4,
    kSourcePasteCommand = 5,
    kSourceCopyCommand = 6,
    kSourcePrintCommand = 7,
};

// View errors of ShowError.
enum SourceViewError
{
    kViewNoError = 0,
    kViewNothingSelected = 1,
    kViewClipboardUnavailable = 2,  // cannot open it, or it holds no text
    kViewNoMemory = 3,
    kViewBadMargins = 4,
};

// The style of a plain source view's text: the window colours on screen,
// black on white on paper, the stock fixed font.
class CDefaultTokenStyle : public CTokenStyle
{
public:
    CDefaultTokenStyle();
};

// One paint pass, zeroed at its start and carried through the steps.
struct SourcePaintContext
{
    int x, y;          // where the next character goes
    int nColumn;       // display column reached on the line
    int nLine;
    BOOL bInSelection;
    int nSelStart, nSelEnd;  // the line's selected display columns; -1 none
    HBRUSH hSelBrush;
    COLORREF crSelText, crSelBack;
    HDC hDC;
    CDC* pDC;
    RECT clip;
    HGDIOBJ hOldFont, hOldBrush;
    HBRUSH hBackBrush;    // the view's background brush value
    COLORREF crWindow;    // its colour: text on the system window colour takes it
    HBRUSH hMarginBrush;  // NULL: the background brush
    HBRUSH hMarkerBrush;
    BOOL bPrinting;
    int nLastColumn;      // printing: the last display column of a line
    BOOL bMarked;         // the line is drawn in the marked colours
    COLORREF crMarkedText, crMarkedBack;
    BOOL bMeasuring;      // printing: runs advance and stop without drawing
};

// Where a printed page starts: a source line and the byte offset inside it
// where the page continues a wrapped line (0: the line's start).
struct SourcePageStart
{
    int line;
    int offset;
};

class CSourceView
{
public:
    CSourceView();
    virtual ~CSourceView();

    // ------------------------------------------------ overridable operations
    virtual BOOL IsOptionSet(DWORD dwBit) const;
    // Caret to (column, line), both at least 0; a line past the text
    // becomes the last line. The column is not limited.
    virtual void SetCaret(int nColumn, int nLine);
    // SetCaret, then extend the selection (Shift down or mouse selecting,
    // unless bKeep) or drop it, and scroll the caret into view.
    virtual void MoveCaret(int nColumn, int nLine, BOOL bKeep);
    // The window's.
    virtual CSourceBuffer* GetBuffer() = 0;
    virtual HWND GetWindowHandle() = 0;
    virtual HINSTANCE GetInstanceHandle() = 0;
    // (column, line) of the top-left visible cell.
    virtual CPoint GetScrollPosition() = 0;
    // Scrolls the window so that (column, line) is the top left, within the
    // scroll limits.
    virtual void ScrollTo(int nColumn, int nLine) = 0;
    virtual int GetTabSize();
    // Keeps an unfocused view's caret and selection on their text after
    // another view inserted (bInserted) or deleted the range.
    virtual void OnTextChanged(BOOL bInserted, SourcePos from, SourcePos to);
    // Measures the font, resizes the scroll bars and the caret.
    virtual void RecalcMetrics();
    // 0 Home, 1 start of document, 2 End, 3 end of document (TRUE); 4 cut,
    // 5 paste, 6 copy (their result); other codes FALSE.
    virtual BOOL DoCommand(int nCode, int nUnused1 = 0, int nUnused2 = 0);
    // Paints the part of the window inside the DC's clip box.
    virtual void Draw(CDC* pDC);
    virtual void BeginPaint(int nFirstLine, const RECT& clip, CDC* pDC, SourcePaintContext& ctx);
    virtual void DrawLinePrefix(SourcePaintContext& ctx);
    virtual void FinishLine(SourcePaintContext& ctx);
    virtual void EndPaint(SourcePaintContext& ctx);
    virtual CTokenStyle* GetTokenStyle(int nToken);
    virtual CTokenStyle* GetDefaultStyle();
    // A brush handle, or a system colour index + 1 as in a window class.
    virtual HBRUSH GetBackgroundBrush();
    virtual BOOL IsWordChar(int c);
    // The window's: the one error box.
    virtual void ShowError(int nKind, int nDocError, int nViewError) = 0;
    virtual void UpdateScrollBars() = 0;
    // Called after a double-click selected a word.
    virtual void OnWordDoubleClicked(int nLine, LPCSTR pszLine, int nColumn, int nLength);

    // ------------------------------------------------ printing
    // Pages are laid out in cells of the printer font (UpdateMetrics with
    // bPrinting first): long lines wrap onto the next printed lines, a page
    // break inside a line resumes at its byte offset, and every page's first
    // printed line carries its source line's number again.
    // The margins in inches: 0.75 each.
    virtual void GetPrintMargins(double& rLeft, double& rRight, double& rTop, double& rBottom);
    // The text rectangle in device units of the printer for the margins;
    // FALSE when a margin lies inside the unprintable border or the
    // rectangle is empty. A device without a physical page (a metafile or
    // memory DC) counts its whole surface as the page.
    BOOL ComputePrintRect(CDC* pDC, double dLeft, double dRight, double dTop, double dBottom, RECT& rRect);
    // The page table's entry of a page (page 1 is entry 1), created zeroed.
    SourcePageStart& GetPageStart(int nPage);
    // Lays out one page from its start entry inside the text rectangle,
    // draws it when bDraw is set and records the next page's start; TRUE
    // when another page follows. With bSelectionOnly the lines from the
    // selection's first to its last are printed, from page 1 on.
    BOOL PrintPage(int nPage, BOOL bDraw, CDC* pDC, int left, int top, int right, int bottom, BOOL bSelectionOnly);
    // 0 without SV_OPT_LINENUMBERS, else room for "%d: " of the last line.
    virtual int GetLineNumberWidth();
    virtual void DrawLineNumber(int nLine, SourcePaintContext& ctx);
    // The wrap glyph in the printer cell at (x, y): a right half circle
    // with an arrowhead at its bottom.
    virtual void DrawWrapMark(CDC* pDC, int x, int y);
    // The page number centred below the text, black on white.
    virtual void DrawPageDecoration(int nPage, CDC* pDC, const RECT& page, const RECT& text);
    void ClearPageTable() { m_pageStarts.clear(); }

    // ------------------------------------------------ positions and selection
    void SetAnchor(SourcePos p);
    void ExtendSelection(SourcePos p);
    void ClearSelection();
    int IndexToDisplay(int nColumn, int nLine);
    int DisplayToIndex(int nDisplay, int nLine);
    // (display column, line) under a client point.
    SourcePos PointToPosition(int x, int y);
    CPoint PositionToPoint(int nDisplay, int nLine);
    CPoint GetCaretPoint();
    void EnsureCaretVisible();
    void MoveCaretBy(int dx, int dy, BOOL bKeepDisplayColumn);
    // Whether p lies in the selection (start, end); *pBefore says, when it
    // does not, whether it lies before it.
    BOOL HitTestSelection(SourcePos p, SourcePos start, SourcePos end, BOOL bColumnMode, BOOL* pBefore);
    int GetMarginWidth();
    void UpdateMetrics(CDC* pDC, BOOL bPrinting);
    void UpdateCaretInMargin();
    void OnUpdate(const SourceUpdateHint* pHint);
    // Takes a hint inside a grouped edit: follows its text change now and
    // keeps the rest in m_groupHint for the group's end.
    void GatherGroupHint(const SourceUpdateHint& hint);

    // ------------------------------------------------ window messages
    void OnSetFocus();
    void OnKillFocus();
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnLButtonDblClk(UINT nFlags, CPoint point);
    void OnTimer(UINT_PTR nID);
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);

    // ------------------------------------------------ editing
    BOOL Cut();
    BOOL Copy();
    BOOL Paste();
    // The text of a locked CF_TEXT block: up to its first NUL or the block's
    // end (another program's text need not end inside its block).
    static std::string TextOfBlock(HGLOBAL hBlock, const char* pLocked);
    void WordLeft();
    void WordRight();
    // Tab and Shift+Tab on a selection of lines: a tab added to or one
    // leading blank taken from each line; a selection that ends at the start
    // of a line (lines picked in the margin) leaves that line alone.
    void IndentLines();
    void UnindentLines();
    int LastSelectedLine();
    void IndentBlock();
    void UnindentBlock();
    // The blanks and tabs that start the line (tabs as blanks with
    // SV_OPT_TABSPACES), or an empty string.
    CString GetLeadingIndent(int nLine);
    // The column block's text, every line ending with CR LF, NUL included in
    // *pnSize; with bMeasure only the size (pszOut may be NULL).
    BOOL GetColumnText(SourcePos start, SourcePos end, char* pszOut, int* pnSize, BOOL bMeasure);

    // ------------------------------------------------ state
    SourcePos GetCaret() const { return m_caret; }
    SourcePos GetAnchor() const { return m_anchor; }
    SourcePos GetSelectionStart() const { return m_selStart; }
    SourcePos GetSelectionEnd() const { return m_selEnd; }
    BOOL HasSelection() const { return m_selEnd.column >= 0; }
    BOOL IsColumnMode() const { return m_bColumnMode; }
    BOOL HasFocus() const { return m_bHasFocus; }
    int GetCharWidth() const { return m_nCharWidth; }
    int GetLineHeight() const { return m_nLineHeight; }
    int GetPrinterCharWidth() const { return m_nPrCharWidth; }
    int GetPrinterLineHeight() const { return m_nPrLineHeight; }
    int GetMarginCells() const { return m_nMarginCells; }

    // Process-wide state.
    static DWORD s_dwOptions;
    static int s_nTabSize;
    static HBRUSH s_hBackgroundBrush;
    static DWORD s_crSelText;    // colours as 32-bit editor colours
    static DWORD s_crSelBack;
    static COLORREF s_crMarker;
    static BOOL s_bOverwrite;
    static UINT s_cfColumnText;  // "SourceViewColText"
    static const char s_szBlanks[65];

    // An editor colour (COLORREF, or 0x80000000 + a system colour index) as a COLORREF.
    static COLORREF ResolveColour(DWORD dwColour);
    // A brush value (handle, or system colour index + 1) as a brush handle.
    static HBRUSH ResolveBrush(HBRUSH hBrush);
    // The colour of a brush value's solid brush.
    static COLORREF BrushColour(HBRUSH hBrush);

protected:
    // Whether the key is down in the thread's keyboard state.
    static BOOL IsKeyDown(int nVirtKey) { return (::GetKeyState(nVirtKey) & 0x8000) != 0; }
    int LineCount();
    // Executes the action; on failure shows an edit error of nKind with the
    // buffer's code and returns FALSE.
    BOOL Execute(CSourceAction* pAction, int nKind = kSourceEditCommand);
    // Deletes the selection as a block or a range; clears it either way.
    BOOL DeleteSelection(int nKind);
    BOOL InsertTyped(const char* pszText, char c);
    // The selection's text as Copy and a text drag offer it, in a new
    // moveable, shareable global block, and for a column block (every line
    // ending with CR LF) the same again for "SourceViewColText". A failure
    // is shown as a copy error and leaves no block.
    BOOL MakeSelectionBlocks(HGLOBAL* phText, HGLOBAL* phColumn);
    void SelectWholeLines(int nFirst, int nLast);
    // The smaller display column of a column block: where its lines are
    // indented and unindented, whichever way the block was dragged.
    int BlockLeftEdge();
    void InvalidateLines(int nFirst, int nLast, BOOL bToBottom = FALSE);
    void InvalidateAll();
    int FixedMarginWidth();
    void DrawRun(const char* pText, int nCount, int nToken, SourcePaintContext& ctx, int* pnUsed);
    void DrawChars(const char* pText, int nCount, SourcePaintContext& ctx);
    void SetRunColours(SourcePaintContext& ctx, COLORREF crText, COLORREF crBack);
    void SetCursorAt(CPoint point);
    // The default style's font of the screen or printer set, or the stock
    // fixed font when it has none: what the metrics are measured with.
    HGDIOBJ GetDefaultFontHandle(BOOL bPrinting);
    SourcePos PositionAtPoint(CPoint point);

    int m_nCharWidth;
    int m_nLineHeight;
    int m_nPrCharWidth;
    int m_nPrLineHeight;
    int m_nPageColumns;
    int m_nPageLines;
    BOOL m_bHasFocus;
    BOOL m_bColumnMode;
    int m_nMarginCells;
    SourcePos m_caret;
    SourcePos m_anchor;
    SourcePos m_selStart;
    SourcePos m_selEnd;
    int m_nCaretWidth, m_nCaretHeight;
    BOOL m_bMouseSelecting;
    UINT_PTR m_nTimer;
    BOOL m_bCaretHiddenByMargin;
    BOOL m_bLineSelecting;
    std::vector<SourcePageStart> m_pageStarts;  // the page table, entry 0 unused
    int m_nGroupDepth;             // open grouped edits
    SourceUpdateHint m_groupHint;  // what the grouped edit's hints ask for, taken at its end
};
