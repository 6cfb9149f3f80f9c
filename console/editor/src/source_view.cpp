// CSourceView: positions, caret, selection, update hints, focus and mouse.
#include <editor/source_language.h>
#include <editor/source_view.h>

#include <mbstring.h>

#include <algorithm>

// Option bits are static, so every view shares them; SetSourceEditorOption changes them and
// IsOptionSet reads them.
DWORD CSourceView::s_dwOptions = 0;
int CSourceView::s_nTabSize = 4;
// Holds a system colour index plus one rather than a real brush handle; ResolveBrush and
// BrushColour turn it into a brush or a colour.
HBRUSH CSourceView::s_hBackgroundBrush = (HBRUSH)(COLOR_WINDOW + 1);
// A set high bit marks a system colour index in the low byte, which ResolveColour passes to
// GetSysColor; without that bit the value is a plain RGB colour.
DWORD CSourceView::s_crSelText = 0x80000000 | COLOR_HIGHLIGHTTEXT;
DWORD CSourceView::s_crSelBack = 0x80000000 | COLOR_HIGHLIGHT;
COLORREF CSourceView::s_crMarker = 0xB40000;
BOOL CSourceView::s_bOverwrite = FALSE;
UINT CSourceView::s_cfColumnText = 0;
// Sixty-four spaces plus the terminating NUL.
const char CSourceView::s_szBlanks[65] = "                                                                ";

namespace
{
// Timer that OnLButtonDown starts, OnLButtonUp kills and OnTimer handles; every 100 ms it moves
// the caret toward a cursor left outside the window so the view scrolls.
const UINT_PTR kScrollTimer = 1;
const UINT kScrollPeriod = 100;
}  // namespace

// Because the options are static, this changes the behaviour of every view at once.
void SetSourceEditorOption(DWORD dwBit, BOOL bOn)
{
    if (bOn)
        CSourceView::s_dwOptions |= dwBit;
    else
        CSourceView::s_dwOptions &= ~dwBit;
}

COLORREF CSourceView::ResolveColour(DWORD dwColour)
{
    // Example: s_crSelBack is 0x80000000 | COLOR_HIGHLIGHT, so it resolves to
    // GetSysColor(COLOR_HIGHLIGHT).
    if (dwColour & 0x80000000)
        return ::GetSysColor(dwColour & 0xFF);
    return dwColour;
}

HBRUSH CSourceView::ResolveBrush(HBRUSH hBrush)
{
    // Window classes take a system colour index + 1 for a brush; so do we.
    UINT_PTR value = (UINT_PTR)hBrush;
    // Values from 1 to COLOR_MENUBAR + 1 are taken as an index plus one; zero and any larger value
    // are returned as a real brush handle.
    if (value != 0 && value <= COLOR_MENUBAR + 1)
        return ::GetSysColorBrush((int)value - 1);
    return hBrush;
}

COLORREF CSourceView::BrushColour(HBRUSH hBrush)
{
    UINT_PTR value = (UINT_PTR)hBrush;
    // Uses the same index-plus-one test as ResolveBrush; a real brush is read through GetObject,
    // and a failed read falls back to the window colour.
    if (value != 0 && value <= COLOR_MENUBAR + 1)
        return ::GetSysColor((int)value - 1);
    LOGBRUSH brush;
    if (::GetObject(hBrush, sizeof brush, &brush) != sizeof brush)
        return ::GetSysColor(COLOR_WINDOW);
    // The mask keeps only the RGB bytes of the logical brush colour.
    return brush.lbColor & 0x00FFFFFF;
}

// m_selEnd starts at (-1, -1), the same state ClearSelection leaves, so a new view has no
// selection.
CSourceView::CSourceView()
    : m_nCharWidth(0), m_nLineHeight(0), m_nPrCharWidth(0), m_nPrLineHeight(0), m_nPageColumns(0),
      m_nPageLines(0), m_bHasFocus(FALSE), m_bColumnMode(FALSE), m_nMarginCells(4), m_caret(SourcePosAt(0, 0)),
      m_anchor(SourcePosAt(0, 0)), m_selStart(SourcePosAt(0, 0)), m_selEnd(SourcePosAt(-1, -1)), m_nCaretWidth(0), m_nCaretHeight(0),
      m_bMouseSelecting(FALSE), m_nTimer(0), m_bCaretHiddenByMargin(FALSE), m_bLineSelecting(FALSE),
      m_nGroupDepth(0)
{
    // The format id is static and registered once for all views; RegisterClipboardFormatA returns
    // the same id for the same name.
    if (s_cfColumnText == 0)
        s_cfColumnText = ::RegisterClipboardFormatA("SourceViewColText");
}

CSourceView::~CSourceView()
{
}

BOOL CSourceView::IsOptionSet(DWORD dwBit) const
{
    return (s_dwOptions & dwBit) != 0;
}

int CSourceView::GetTabSize()
{
    return s_nTabSize;
}

HBRUSH CSourceView::GetBackgroundBrush()
{
    return s_hBackgroundBrush;
}

BOOL CSourceView::IsWordChar(int c)
{
    return c == '_' || _ismbcalnum((unsigned char)c);
}

// Does nothing by default; OnLButtonDblClk calls it with the line, its text, and the start and
// length of the selected word.
void CSourceView::OnWordDoubleClicked(int, LPCSTR, int, int)
{
}

int CSourceView::LineCount()
{
    CSourceBuffer* pBuffer = GetBuffer();
    // A view without a buffer counts as having zero lines, which makes the position helpers treat
    // every line as lying past the end.
    return pBuffer != NULL ? pBuffer->GetLineCount() : 0;
}

// ---------------------------------------------------------------- columns and points

int CSourceView::IndexToDisplay(int nColumn, int nLine)
{
    // Turns a byte index into a display column: each tab advances to the next multiple of the tab
    // size, and each index past the line end counts as one cell. Example with tab size 4 and text
    // "a\tb": 'a' gives d = 1, and the tab gives (1/4 + 1)*4 - 1 = 3 more cells, so index 2 maps
    // to 4. Index 5 maps to 5 + 2 = 7.
    nColumn = std::max(nColumn, 0);
    nLine = std::max(nLine, 0);
    if (nLine >= LineCount())
        return nColumn;
    const char* pText = GetBuffer()->GetLineText(nLine);
    int nLength = GetBuffer()->GetLineLength(nLine);
    int nTab = GetTabSize();
    int d = 0;
    int i = 0;
    for (; i < nColumn && i < nLength; i++)
        d += pText[i] == '\t' ? (d / nTab + 1) * nTab - d : 1;
    return d + (nColumn - i);
}

int CSourceView::DisplayToIndex(int nDisplay, int nLine)
{
    // Inverse of IndexToDisplay: a column that falls inside a character's cells maps to that
    // character. Example with "a\tb" and tab size 4: column 2 lies in the tab's cells 1–3 and maps
    // to index 1, column 4 maps to 2, and column 6 maps to 3 + (6 - 5) = 4.
    nDisplay = std::max(nDisplay, 0);
    nLine = std::max(nLine, 0);
    if (nLine >= LineCount())
        return nDisplay;
    const char* pText = GetBuffer()->GetLineText(nLine);
    int nLength = GetBuffer()->GetLineLength(nLine);
    int nTab = GetTabSize();
    int d = 0;
    for (int i = 0; i < nLength; i++)
    {
        // The check runs before d advances, so the first character whose start lies past the
        // target is found; its predecessor holds the target.
        if (nDisplay < d)
            return std::max(i - 1, 0);
        d += pText[i] == '\t' ? (d / nTab + 1) * nTab - d : 1;
    }
    // A target inside the cells of a final tab belongs to that tab.
    if (nDisplay < d)
        return nLength - 1;
    return nLength + (nDisplay - d);
}

SourcePos CSourceView::PointToPosition(int x, int y)
{
    CPoint scroll = GetScrollPosition();
    // Returns a display column rather than a byte index; callers convert it with DisplayToIndex.
    // The pixel coordinates are truncated to whole cells, and the margin cells are taken off.
    int nCol = (m_nCharWidth > 0 ? x / m_nCharWidth : 0) + scroll.x;
    if (IsOptionSet(SV_OPT_MARGIN))
        nCol -= m_nMarginCells;
    int nLine = (m_nLineHeight > 0 ? y / m_nLineHeight : 0) + scroll.y;
    return SourcePosAt(std::max(nCol, 0), std::max(nLine, 0));
}

CPoint CSourceView::PositionToPoint(int nDisplay, int nLine)
{
    CPoint scroll = GetScrollPosition();
    int nMargin = IsOptionSet(SV_OPT_MARGIN) ? m_nMarginCells : 0;
    // Gives the top-left pixel of a cell, reversing PointToPosition; the result is negative for
    // cells scrolled off the top or left.
    return CPoint(m_nCharWidth * (nDisplay + nMargin - scroll.x), m_nLineHeight * (nLine - scroll.y));
}

CPoint CSourceView::GetCaretPoint()
{
    return PositionToPoint(IndexToDisplay(m_caret.column, m_caret.line), m_caret.line);
}

int CSourceView::GetMarginWidth()
{
    if (!IsOptionSet(SV_OPT_MARGIN))
        return 0;
    if (IsOptionSet(SV_OPT_FIXEDMARGIN))
        return m_nMarginCells * m_nCharWidth;
    // A margin that is not fixed scrolls with the text. Example: 4 margin cells, an 8-pixel cell
    // width and horizontal scroll 3 leave 8 pixels; a scroll of 4 or more leaves none.
    return std::max((m_nMarginCells - (int)GetScrollPosition().x) * m_nCharWidth, 0);
}

int CSourceView::FixedMarginWidth()
{
    return IsOptionSet(SV_OPT_MARGIN) && IsOptionSet(SV_OPT_FIXEDMARGIN) ? m_nMarginCells * m_nCharWidth : 0;
}

// ---------------------------------------------------------------- caret

void CSourceView::SetCaret(int nColumn, int nLine)
{
    // The line is clamped to the last line, or to 0 when the buffer is empty; the column is only
    // kept at 0 or more and may pass the line end.
    nLine = std::max(nLine, 0);
    int nCount = LineCount();
    if (nLine >= nCount)
        nLine = std::max(nCount - 1, 0);
    m_caret = SourcePosAt(std::max(nColumn, 0), nLine);
}

void CSourceView::MoveCaret(int nColumn, int nLine, BOOL bKeep)
{
    SetCaret(nColumn, nLine);
    // With Shift held or during a mouse drag, the selection grows from the anchor. Otherwise, or
    // when the caret lands back on the anchor, the selection collapses and the anchor follows the
    // caret. bKeep forces that collapse.
    if ((IsKeyDown(VK_SHIFT) || m_bMouseSelecting) && m_caret != m_anchor && !bKeep)
        ExtendSelection(m_caret);
    else
    {
        if (HasSelection())
            ClearSelection();
        m_anchor = m_selStart = m_caret;
    }
    EnsureCaretVisible();
}

void CSourceView::MoveCaretBy(int dx, int dy, BOOL bKeepDisplayColumn)
{
    int nCol, nLine;
    // A vertical move that keeps the display column keeps the caret in the same screen column
    // across tabs. Example: a caret after a leading tab, at column 4, moving onto a line of spaces
    // lands on index 4.
    if (dy == 0 || !bKeepDisplayColumn)
    {
        nCol = std::max(m_caret.column + dx, 0);
        nLine = std::max(m_caret.line + dy, 0);
    }
    else
    {
        int nDisplay = IndexToDisplay(m_caret.column, m_caret.line);
        nLine = std::max(m_caret.line + dy, 0);
        nCol = DisplayToIndex(nDisplay, nLine);
    }
    MoveCaret(nCol, nLine, FALSE);
}

void CSourceView::EnsureCaretVisible()
{
    HWND hWnd = GetWindowHandle();
    // Does nothing until UpdateMetrics has measured the font and a window exists.
    if (m_nCharWidth <= 0 || m_nLineHeight <= 0 || hWnd == NULL)
        return;
    CPoint caret = GetCaretPoint();
    RECT client;
    ::GetClientRect(hWnd, &client);
    int cw = m_nCharWidth, lh = m_nLineHeight;
    int m = FixedMarginWidth();
    CPoint scroll = GetScrollPosition();

    // A window narrower or shorter than the margins asked for never
    // scrolls the caret out at the other side.
    int dx = 0;
    // A caret left of the fixed margin scrolls at least 5 cells left. A caret past the right edge
    // scrolls enough to leave 5 cells of room, but never further than the caret's distance from
    // the margin.
    if (caret.x < m)
        dx = std::min((int)caret.x - m, -5 * cw);
    else if (caret.x > client.right - cw)
        dx = std::min(5 * cw - (int)client.right + (int)caret.x, (int)caret.x - m);
    // Column 0 always scrolls fully left, so line starts are never cut off.
    if (m_caret.column == 0 && scroll.x > 0)
        dx = -cw * scroll.x;
    int dy = 0;
    // A caret below the view scrolls up just far enough to leave one free line under it. Example:
    // client height 300 and line height 20 with the caret at 290 gives dy = 30, which is one line.
    if (caret.y < 0)
        dy = caret.y;
    else if (caret.y > client.bottom - lh)
        dy = std::min(2 * lh - (int)client.bottom + (int)caret.y, (int)caret.y);

    // Pixel shifts become whole cells, with the division truncating toward zero, and the new
    // scroll is clamped at 0.
    int nNewCol = std::max(dx / cw + (int)scroll.x, 0);
    int nNewLine = std::max(dy / lh + (int)scroll.y, 0);
    if (nNewCol == scroll.x && nNewLine == scroll.y)
    {
        ::SetCaretPos(caret.x, caret.y);
        return;
    }
    // A horizontal scroll that would leave part of the margin showing is snapped back to 0.
    if (nNewCol < m_nMarginCells)
        nNewCol = 0;
    ::HideCaret(hWnd);
    ScrollTo(nNewCol, nNewLine);
    caret = GetCaretPoint();
    ::SetCaretPos(caret.x, caret.y);
    ::ShowCaret(hWnd);
}

void CSourceView::UpdateCaretInMargin()
{
    // Only matters with focus and a fixed margin, where text can scroll underneath the margin.
    if (!m_bHasFocus || !IsOptionSet(SV_OPT_MARGIN) || !IsOptionSet(SV_OPT_FIXEDMARGIN))
        return;
    HWND hWnd = GetWindowHandle();
    CPoint caret = GetCaretPoint();
    ::SetCaretPos(caret.x, caret.y);
    if (caret.x < GetMarginWidth())
    {
        // m_bCaretHiddenByMargin keeps HideCaret and ShowCaret in pairs, since Windows counts
        // nested hides.
        if (!m_bCaretHiddenByMargin)
        {
            ::HideCaret(hWnd);
            m_bCaretHiddenByMargin = TRUE;
        }
    }
    else if (m_bCaretHiddenByMargin)
    {
        ::ShowCaret(hWnd);
        m_bCaretHiddenByMargin = FALSE;
    }
}

// ---------------------------------------------------------------- selection

void CSourceView::SetAnchor(SourcePos p)
{
    // Collapses the selection to a single point, so a following ExtendSelection grows from p.
    m_anchor = m_selStart = m_selEnd = p;
}

void CSourceView::InvalidateLines(int nFirst, int nLast, BOOL bToBottom)
{
    HWND hWnd = GetWindowHandle();
    if (hWnd == NULL || m_nLineHeight <= 0)
        return;
    if (nFirst > nLast)
        std::swap(nFirst, nLast);
    RECT client;
    ::GetClientRect(hWnd, &client);
    int nTop = GetScrollPosition().y;
    RECT band = client;
    // Lines that move take their marks in a fixed margin with them.
    band.left = bToBottom ? 0 : FixedMarginWidth();
    band.top = std::max((nFirst - nTop) * m_nLineHeight, 0);
    band.bottom = bToBottom ? client.bottom : std::min((nLast - nTop + 1) * m_nLineHeight, (int)client.bottom);
    if (band.bottom > band.top)
        ::InvalidateRect(hWnd, &band, FALSE);
}

void CSourceView::InvalidateAll()
{
    if (HWND hWnd = GetWindowHandle())
        ::InvalidateRect(hWnd, NULL, FALSE);
}

void CSourceView::ExtendSelection(SourcePos p)
{
    SourcePos oldStart = m_selStart, oldEnd = m_selEnd;
    p = SourcePosAt(std::max(p.column, 0), std::max(p.line, 0));
    // Orders anchor and p so that m_selStart never follows m_selEnd, whichever way the user drags.
    if (m_anchor < p)
    {
        m_selStart = m_anchor;
        m_selEnd = p;
    }
    else
    {
        m_selStart = p;
        m_selEnd = m_anchor;
    }
    m_selStart = SourcePosAt(std::max(m_selStart.column, 0), std::max(m_selStart.line, 0));
    m_selEnd = SourcePosAt(std::max(m_selEnd.column, 0), std::max(m_selEnd.line, 0));

    HWND hWnd = GetWindowHandle();
    // In column mode a change of one end alters the width on every line, so the union of the old
    // and new line ranges is repainted.
    if (m_bColumnMode)
    {
        InvalidateLines(std::min(oldStart.line, m_selStart.line), std::max(oldEnd.line, m_selEnd.line));
        return;
    }
    // In stream mode only the lines between each end's old and new position change. They are
    // painted at once so that dragging stays smooth.
    if (oldStart != m_selStart)
    {
        InvalidateLines(oldStart.line, m_selStart.line);
        if (hWnd != NULL)
            ::UpdateWindow(hWnd);
    }
    if (oldEnd != m_selEnd)
    {
        // After ClearSelection the old end is on line -1, so it is raised to 0.
        InvalidateLines(std::max(oldEnd.line, 0), m_selEnd.line);
        if (hWnd != NULL)
            ::UpdateWindow(hWnd);
    }
}

void CSourceView::ClearSelection()
{
    // The (-1, -1) end is the no-selection state. Column mode ends with the selection, and the
    // whole window is repainted to remove the highlight.
    m_selEnd = SourcePosAt(-1, -1);
    m_bColumnMode = FALSE;
    InvalidateAll();
}

BOOL CSourceView::HitTestSelection(SourcePos p, SourcePos start, SourcePos end, BOOL bColumnMode, BOOL* pBefore)
{
    BOOL bBefore = FALSE;
    BOOL bInside = FALSE;
    if (p.line < start.line)
        bBefore = TRUE;
    else if (p.line <= end.line)
    {
        // In column mode the block spans every line from start to end, between the two display
        // columns, low end included and high end excluded.
        if (bColumnMode)
        {
            int d = IndexToDisplay(p.column, p.line);
            int d0 = IndexToDisplay(start.column, start.line);
            int d1 = IndexToDisplay(end.column, end.line);
            int lo = std::min(d0, d1), hi = std::max(d0, d1);
            bInside = d >= lo && d < hi;
            bBefore = d < lo;
        }
        else
        {
            // In stream mode the range is half-open. Example: with a selection from (2,1) to
            // (5,3), (0,1) is before it, (0,2) is inside, and (5,3) is neither.
            bBefore = p.line == start.line && p.column < start.column;
            bInside = !bBefore && !(p.line == end.line && p.column >= end.column);
        }
    }
    if (pBefore != NULL)
        *pBefore = bBefore;
    return bInside;
}

// ---------------------------------------------------------------- document changes

void CSourceView::OnTextChanged(BOOL bInserted, SourcePos from, SourcePos to)
{
    // A focused view returns here, so only views without focus shift their caret and selection to
    // follow an edit. A drop clears m_bHasFocus for a moment to use this path.
    if (m_bHasFocus)
        return;
    CSourceBuffer* pBuffer = GetBuffer();
    if (pBuffer == NULL)
        return;
    auto adjust = [&](SourcePos p) {
        return bInserted ? pBuffer->AdjustPositionAfterInsert(p, from, to)
                         : pBuffer->AdjustPositionAfterDelete(p, from, to);
    };
    m_caret = adjust(m_caret);
    // After a deletion the caret line is clamped to the last line.
    m_caret.line = std::min(m_caret.line, std::max(LineCount() - 1, 0));
    if (!HasSelection())
        return;
    SourcePos start = adjust(m_selStart), end = adjust(m_selEnd);
    if (start != m_selStart || end != m_selEnd)
    {
        m_selStart = start;
        m_selEnd = end;
        InvalidateAll();
        // A selection squeezed to one point by a deletion is cleared.
        if (start == end)
            ClearSelection();
    }
}

void CSourceView::OnUpdate(const SourceUpdateHint* pHint)
{
    if (pHint == NULL)
        return;
    DWORD flags = pHint->flags;
    // Groups can nest. The outermost begin resets the gathered flags, hints inside the group are
    // merged, and the matching outermost end replays the merged hint through OnUpdate once. An end
    // without a begin is ignored.
    if (flags & SUH_GROUPBEGIN)
    {
        if (m_nGroupDepth++ == 0)
            m_groupHint.flags = 0;
        return;
    }
    if (flags & SUH_GROUPEND)
    {
        if (m_nGroupDepth > 0 && --m_nGroupDepth == 0)
            OnUpdate(&m_groupHint);
        return;
    }
    if (m_nGroupDepth > 0)
    {
        GatherGroupHint(*pHint);
        return;
    }
    // The line count is handled first, so the scroll bars reflect the new size before the repaint
    // and scrolling below.
    if (flags & SUH_LINECOUNT)
        UpdateScrollBars();
    if (flags & SUH_REDRAW)
        InvalidateLines(pHint->firstLine, pHint->lastLine, (flags & SUH_LINECOUNT) != 0);
    if (flags & SUH_SCROLLEND)
    {
        InvalidateAll();
        ScrollTo(GetScrollPosition().x, LineCount());
    }
    if (flags & SUH_SELECT)
    {
        SetAnchor(pHint->posA);
        ExtendSelection(pHint->posB);
    }
    // Only the focused view moves its caret. bKeep stops a held Shift from turning the move into a
    // selection.
    if ((flags & SUH_CARET) && m_bHasFocus)
        MoveCaret(pHint->posA.column, pHint->posA.line, TRUE);
    if (flags & SUH_INVALIDATE)
        InvalidateAll();
    if (flags & SUH_INSERTED)
        OnTextChanged(TRUE, pHint->rangeStart, pHint->posB);
    if (flags & SUH_DELETED)
        OnTextChanged(FALSE, pHint->rangeStart, pHint->posB);
}

void CSourceView::GatherGroupHint(const SourceUpdateHint& hint)
{
    // Positions on the text follow each edit, since the next edit's range
    // counts on them.
    if (hint.flags & SUH_INSERTED)
        OnTextChanged(TRUE, hint.rangeStart, hint.posB);
    if (hint.flags & SUH_DELETED)
        OnTextChanged(FALSE, hint.rangeStart, hint.posB);
    SourceUpdateHint& group = m_groupHint;
    if (hint.flags & SUH_REDRAW)
    {
        int nFirst = std::min(hint.firstLine, hint.lastLine), nLast = std::max(hint.firstLine, hint.lastLine);
        BOOL bFirst = (group.flags & SUH_REDRAW) == 0;
        group.firstLine = bFirst ? nFirst : std::min(group.firstLine, nFirst);
        group.lastLine = bFirst ? nLast : std::max(group.lastLine, nLast);
    }
    // A later caret or selection replaces an earlier one.
    if (hint.flags & (SUH_CARET | SUH_SELECT))
    {
        group.flags &= ~(DWORD)(SUH_CARET | SUH_SELECT);
        group.posA = hint.posA;
        group.posB = hint.posB;
    }
    // INSERTED and DELETED were already applied above, so the replayed group hint must not shift
    // positions a second time.
    group.flags |= hint.flags & ~(DWORD)(SUH_INSERTED | SUH_DELETED);
}

// ---------------------------------------------------------------- metrics and focus

HGDIOBJ CSourceView::GetDefaultFontHandle(BOOL bPrinting)
{
    CFont* pFont = NULL;
    // If the default style gives no font, the stock ANSI fixed font is used.
    HGDIOBJ hFont = GetDefaultStyle()->GetFont(pFont, bPrinting) && pFont != NULL ? pFont->GetSafeHandle() : NULL;
    return hFont != NULL ? hFont : ::GetStockObject(ANSI_FIXED_FONT);
}

void CSourceView::UpdateMetrics(CDC* pDC, BOOL bPrinting)
{
    // The font is selected only while measuring and then restored. Screen and printer metrics are
    // kept apart, each with line height equal to height plus external leading.
    HGDIOBJ hOld = ::SelectObject(pDC->m_hDC, GetDefaultFontHandle(bPrinting));
    TEXTMETRIC tm;
    ::GetTextMetrics(pDC->m_hAttribDC, &tm);
    ::SelectObject(pDC->m_hDC, hOld);
    if (bPrinting)
    {
        m_nPrCharWidth = tm.tmAveCharWidth;
        m_nPrLineHeight = tm.tmHeight + tm.tmExternalLeading;
    }
    else
    {
        m_nCharWidth = tm.tmAveCharWidth;
        m_nLineHeight = tm.tmHeight + tm.tmExternalLeading;
    }
}

void CSourceView::RecalcMetrics()
{
    HWND hWnd = GetWindowHandle();
    CDC dc;
    dc.Attach(::GetDC(hWnd));
    UpdateMetrics(&dc, FALSE);
    ::ReleaseDC(hWnd, dc.Detach());
    UpdateScrollBars();
    // The caret is a quarter of a character wide, at least 2 pixels: an 8-pixel width gives 2, a
    // 12-pixel width gives 3.
    m_nCaretWidth = std::max(m_nCharWidth / 4, 2);
    m_nCaretHeight = m_nLineHeight;
    if (m_bHasFocus)
    {
        ::CreateCaret(hWnd, NULL, m_nCaretWidth, m_nCaretHeight);
        ::ShowCaret(hWnd);
    }
    // A zero move clamps the caret again and scrolls it into view with the new metrics.
    MoveCaretBy(0, 0, FALSE);
}

void CSourceView::OnSetFocus()
{
    m_bHasFocus = TRUE;
    int nCount = LineCount();
    // Edits made while the view lacked focus can leave the caret or selection past the end. The
    // caret then moves to the end of the document, a selection starting there is cleared, and one
    // running past it is trimmed.
    if (nCount > 0)
    {
        int nLast = nCount - 1;
        int nLastLength = GetBuffer()->GetLineLength(nLast);
        if (m_caret.line >= nCount)
            m_caret = SourcePosAt(nLastLength, nLast);
        if (HasSelection())
        {
            SourcePos docEnd = SourcePosAt(nLastLength, nLast);
            if (!(m_selStart < docEnd))
                ClearSelection();
            else if (docEnd < m_selEnd)
                ExtendSelection(docEnd);
        }
    }
    HWND hWnd = GetWindowHandle();
    ::CreateCaret(hWnd, NULL, m_nCaretWidth, m_nCaretHeight);
    CPoint caret = GetCaretPoint();
    ::SetCaretPos(caret.x, caret.y);
    if (!m_bCaretHiddenByMargin)
        ::ShowCaret(hWnd);
}

void CSourceView::OnKillFocus()
{
    m_bHasFocus = FALSE;
    ::DestroyCaret();
}

// ---------------------------------------------------------------- mouse

SourcePos CSourceView::PositionAtPoint(CPoint point)
{
    // Adding half a cell rounds to the nearest cell boundary. Example: with an 8-pixel cell width,
    // x = 13 gives column 2, after the character clicked.
    SourcePos p = PointToPosition(point.x + m_nCharWidth / 2, point.y);
    return SourcePosAt(DisplayToIndex(p.column, p.line), p.line);
}

void CSourceView::OnLButtonDown(UINT, CPoint point)
{
    SourcePos p = PositionAtPoint(point);
    HWND hWnd = GetWindowHandle();
    // A click in the margin selects the whole line, from its start to the start of the next line;
    // SetCaret keeps the caret on the last line when there is no next one.
    if (point.x < GetMarginWidth())
    {
        m_bLineSelecting = TRUE;
        if (HasSelection())
            ClearSelection();
        SetAnchor(SourcePosAt(0, p.line));
        ExtendSelection(SourcePosAt(0, p.line + 1));
        SetCaret(0, p.line + 1);
    }
    else
    {
        m_bLineSelecting = FALSE;
        MoveCaret(p.column, p.line, FALSE);
        // Holding Alt while clicking starts a column selection.
        m_bColumnMode = IsKeyDown(VK_MENU);
    }
    ::SetCapture(hWnd);
    m_bMouseSelecting = TRUE;
    m_nTimer = ::SetTimer(hWnd, kScrollTimer, kScrollPeriod, NULL);
    UpdateCaretInMargin();
}

void CSourceView::OnLButtonUp(UINT, CPoint)
{
    // The capture is released only when this window holds it.
    if (::GetCapture() == GetWindowHandle())
        ::ReleaseCapture();
    m_bMouseSelecting = FALSE;
    if (m_nTimer != 0)
        ::KillTimer(GetWindowHandle(), m_nTimer);
    m_nTimer = 0;
}

void CSourceView::SetCursorAt(CPoint point)
{
    if (point.x < GetMarginWidth())
    {
        ::SetCursor(::LoadCursor(NULL, IDC_ARROW));
        return;
    }
    // Moving out of the margin ends whole-line selection, so a margin drag becomes a character
    // drag once it reaches the text.
    m_bLineSelecting = FALSE;
    BOOL bOverSelection = FALSE;
    // The arrow over an existing selection is shown only while no drag is in progress.
    if (HasSelection() && !m_bMouseSelecting)
    {
        SourcePos p = PointToPosition(point.x, point.y);
        p.column = DisplayToIndex(p.column, p.line);
        bOverSelection = HitTestSelection(p, m_selStart, m_selEnd, m_bColumnMode, NULL);
    }
    ::SetCursor(::LoadCursor(NULL, bOverSelection ? IDC_ARROW : IDC_IBEAM));
}

void CSourceView::OnMouseMove(UINT, CPoint point)
{
    SetCursorAt(point);
    if (!m_bMouseSelecting)
        return;
    RECT client;
    ::GetClientRect(GetWindowHandle(), &client);
    // Points outside the window are left to OnTimer, which scrolls as well.
    if (!::PtInRect(&client, point))
        return;
    SourcePos p = PositionAtPoint(point);
    if (m_bLineSelecting)
        p = SourcePosAt(0, p.line + 1);
    SourcePos before = m_caret;
    MoveCaret(p.column, p.line, FALSE);
    // Covers a move that MoveCaret collapsed instead of extending, so the drag still selects.
    if (!HasSelection() && m_caret != before)
        ExtendSelection(m_caret);
}

void CSourceView::OnTimer(UINT_PTR)
{
    if (!HasSelection())
        return;
    HWND hWnd = GetWindowHandle();
    POINT cursor;
    ::GetCursorPos(&cursor);
    ::ScreenToClient(hWnd, &cursor);
    RECT client;
    ::GetClientRect(hWnd, &client);
    // Moving the caret toward a point beyond the edge makes MoveCaret's EnsureCaretVisible scroll
    // one step per tick.
    if (cursor.x < 0 || cursor.y < 0 || cursor.x > client.right || cursor.y > client.bottom)
    {
        SourcePos p = PositionAtPoint(cursor);
        MoveCaret(p.column, p.line, FALSE);
    }
}

void CSourceView::OnLButtonDblClk(UINT, CPoint point)
{
    if (point.x < GetMarginWidth())
    {
        ClearSelection();
        return;
    }
    // Uses the caret placed by the preceding button-down. A double-click past the line end or on a
    // space or tab selects nothing.
    int nLine = m_caret.line;
    if (nLine >= LineCount())
        return;
    const char* pText = GetBuffer()->GetLineText(nLine);
    int nLength = GetBuffer()->GetLineLength(nLine);
    int nCol = m_caret.column;
    if (nCol >= nLength || pText[nCol] == ' ' || pText[nCol] == '\t')
        return;
    int nStart = nCol, nEnd = nCol + 1;
    // A word character grows to the whole run of word characters; any other character selects only
    // itself. Example: in "foo.bar", index 5 selects 4–7 ("bar"), and index 3 selects just the
    // '.'.
    if (IsWordChar((unsigned char)pText[nCol]))
    {
        while (nStart > 0 && IsWordChar((unsigned char)pText[nStart - 1]))
            nStart--;
        while (nEnd < nLength && IsWordChar((unsigned char)pText[nEnd]))
            nEnd++;
    }
    SetAnchor(SourcePosAt(nStart, nLine));
    ExtendSelection(SourcePosAt(nEnd, nLine));
    SetCaret(nEnd, nLine);
    EnsureCaretVisible();
    OnWordDoubleClicked(nLine, pText, nStart, nEnd - nStart);
}
