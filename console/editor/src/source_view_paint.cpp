// CSourceView painting: lines as runs of token-coloured characters with tab
// expansion, the selection, the margin and marked lines.
#include <editor/source_language.h>
#include <editor/source_view.h>

#include <algorithm>

namespace
{
// Skips empty or inverted rectangles, so callers can pass unclamped edges.
void Fill(HDC hDC, int left, int top, int right, int bottom, HBRUSH hBrush)
{
    if (right <= left || bottom <= top)
        return;
    RECT rect = { left, top, right, bottom };
    ::FillRect(hDC, &rect, hBrush);
}

// Token codes of a plain view's table; only numbers, symbols and strings
// have colours of their own.
const int kTokenCodes = 65;
// Pairs a token code with the screen text colour it gets in the token table.
struct TokenColour
{
    int nToken;
    DWORD dwColour;
};
const TokenColour kTokenColours[] = {
    { 3, 0x505000 },  // integer: teal
    { 4, 0x505050 },  // float: dark grey
    { 5, 0xB40000 },  // symbol: blue
    { 6, 0x500000 },  // string: dark blue
};
}  // namespace

// On screen the default colours follow the system window colours; printing uses black on white.
CDefaultTokenStyle::CDefaultTokenStyle()
{
    SetColour(m_crScreenFore, SOURCE_SYSCOLOUR(COLOR_WINDOWTEXT), TRUE, TS_SCREEN_FORE);
    SetColour(m_crScreenBack, SOURCE_SYSCOLOUR(COLOR_WINDOW), TRUE, TS_SCREEN_BACK);
    SetColour(m_crPrinterFore, 0x000000, TRUE, TS_PRINTER_FORE);
    SetColour(m_crPrinterBack, 0xFFFFFF, TRUE, TS_PRINTER_BACK);
}

CTokenStyle* CSourceView::GetTokenStyle(int nToken)
{
    // The table of kTokenCodes styles is built on the first call. Only the codes listed in
    // kTokenColours get a colour; the others leave DrawRun to fall back to the default style.
    // Codes out of range give NULL.
    static CTokenStyle* s_pTable = NULL;
    if (s_pTable == NULL)
    {
        s_pTable = new CTokenStyle[kTokenCodes];
        for (const TokenColour& c : kTokenColours)
            s_pTable[c.nToken].SetColour(s_pTable[c.nToken].m_crScreenFore, c.dwColour, TRUE, TS_SCREEN_FORE);
    }
    return nToken >= 0 && nToken < kTokenCodes ? &s_pTable[nToken] : NULL;
}

CTokenStyle* CSourceView::GetDefaultStyle()
{
    static CDefaultTokenStyle s_style;
    return &s_style;
}

void CSourceView::Draw(CDC* pDC)
{
    // With no character metrics yet there is nothing to lay out.
    if (m_nCharWidth <= 0 || m_nLineHeight <= 0)
        return;
    RECT clip;
    ::GetClipBox(pDC->m_hDC, &clip);
    CPoint scroll = GetScrollPosition();
    int nCount = LineCount();
    int nFirst = std::max((int)(clip.top / m_nLineHeight + scroll.y), 0);
    int nLast = std::max((int)(clip.bottom / m_nLineHeight + 1 + scroll.y), 0);
    // Lines past the document's end are painted as empty lines by the second loop.
    int nTextEnd = std::max(std::min(nLast, nCount), 0);

    SourcePaintContext ctx = {};
    BeginPaint(nFirst, clip, pDC, ctx);

    int nSelStart = 0, nSelEnd = 0;
    if (HasSelection())
    {
        // Both corners are converted to display columns once, since every line compares against
        // them.
        nSelStart = IndexToDisplay(m_selStart.column, m_selStart.line);
        nSelEnd = IndexToDisplay(m_selEnd.column, m_selEnd.line);
    }
    CSourceBuffer* pBuffer = GetBuffer();
    CSourceLanguage* pLanguage = pBuffer != NULL ? pBuffer->GetLanguage() : NULL;

    BOOL bMargin = IsOptionSet(SV_OPT_MARGIN);
    int nMarginEdge = m_nMarginCells * m_nCharWidth;
    if (!IsOptionSet(SV_OPT_FIXEDMARGIN))
        nMarginEdge -= scroll.x * m_nCharWidth;
    // Text is skipped when the clip lies wholly inside the margin.
    BOOL bText = !bMargin || clip.right >= nMarginEdge;

    // Resets the per-line state and moves down one line, back to the scrolled left edge.
    auto advance = [&]() {
        ctx.y += m_nLineHeight;
        ctx.nColumn = 0;
        ctx.bMarked = FALSE;
        ctx.nLine++;
        ctx.x = -(m_nCharWidth * scroll.x);
    };
    for (int nLine = nFirst; nLine < nTextEnd; nLine++)
    {
        ctx.nSelStart = ctx.nSelEnd = -1;
        if (HasSelection() && nLine >= m_selStart.line && nLine <= m_selEnd.line)
        {
            // A column block has the same columns on every line. In a stream selection, lines
            // after the first start inside it, and only the last line has an end column.
            if (m_bColumnMode)
            {
                ctx.bInSelection = FALSE;
                ctx.nSelStart = std::min(nSelStart, nSelEnd);
                ctx.nSelEnd = std::max(nSelStart, nSelEnd);
            }
            else
            {
                ctx.bInSelection = nLine > m_selStart.line;
                ctx.nSelStart = nLine == m_selStart.line ? nSelStart : 0;
                if (nLine == m_selEnd.line)
                    ctx.nSelEnd = nSelEnd;
            }
        }
        else
            ctx.bInSelection = FALSE;

        DrawLinePrefix(ctx);
        if (bText)
        {
            if (bMargin)
                ctx.x += m_nMarginCells * m_nCharWidth;
            const char* pText = pBuffer->GetLineText(nLine);
            int nLength = pBuffer->GetLineLength(nLine);
            int nUsed = 0;
            if (pLanguage == NULL)
                DrawRun(pText, nLength, -1, ctx, &nUsed);
            else
            {
                pLanguage->Begin(pBuffer, nLine);
                int nStart = 0, nTokenLength = 0, nToken;
                while ((nToken = pLanguage->Next(nStart, nTokenLength)) != 0)
                    DrawRun(pText + nStart, nTokenLength, nToken, ctx, &nUsed);
                pLanguage->End();
            }
            // The line break shows as one selected cell inside a selection.
            if (nLine < nTextEnd - 1)
                DrawRun(" ", 1, 1, ctx, &nUsed);
            FinishLine(ctx);
        }
        advance();
    }
    for (int nLine = nTextEnd; nLine < nLast; nLine++)
    {
        ctx.nSelStart = ctx.nSelEnd = -1;
        ctx.bInSelection = FALSE;
        DrawLinePrefix(ctx);
        if (bMargin)
            ctx.x += m_nMarginCells * m_nCharWidth;
        FinishLine(ctx);
        advance();
    }
    // A line of background colour between the margin and the text.
    if (bText && bMargin && nMarginEdge - 1 >= 0)
        Fill(ctx.hDC, nMarginEdge - 1, clip.top, nMarginEdge, clip.bottom, ResolveBrush(ctx.hBackBrush));
    EndPaint(ctx);
}

// Places the context at the first line, selects the fixed font and the background brush, and keeps
// the previous ones for EndPaint. It also creates the selection and marker brushes, which EndPaint
// deletes.
void CSourceView::BeginPaint(int nFirstLine, const RECT& clip, CDC* pDC, SourcePaintContext& ctx)
{
    CPoint scroll = GetScrollPosition();
    ctx.nColumn = 0;
    ctx.nLine = nFirstLine;
    ctx.clip = clip;
    ctx.x = -(m_nCharWidth * scroll.x);
    ctx.y = (nFirstLine - scroll.y) * m_nLineHeight;
    ctx.pDC = pDC;
    ctx.hDC = pDC->m_hDC;
    ctx.hOldFont = ::SelectObject(ctx.hDC, ::GetStockObject(ANSI_FIXED_FONT));
    ctx.hBackBrush = GetBackgroundBrush();
    ctx.crWindow = BrushColour(ctx.hBackBrush);
    ctx.hOldBrush = ::SelectObject(ctx.hDC, ResolveBrush(ctx.hBackBrush));
    if (ctx.hMarginBrush == NULL)
        ctx.hMarginBrush = ctx.hBackBrush;
    ctx.crSelText = ResolveColour(s_crSelText);
    ctx.crSelBack = ::GetNearestColor(ctx.hDC, ResolveColour(s_crSelBack));
    ctx.hSelBrush = ::CreateSolidBrush(ctx.crSelBack);
    ctx.hMarkerBrush = ::CreateSolidBrush(::GetNearestColor(ctx.hDC, s_crMarker));
    if (IsOptionSet(SV_OPT_MARGIN))
    {
        int w = m_nMarginCells * m_nCharWidth;
        if (!IsOptionSet(SV_OPT_FIXEDMARGIN))
            w = std::max(w + ctx.x, 0);
        w -= 1;
        if (w > 0)
            Fill(ctx.hDC, 0, clip.top, w, clip.bottom, ResolveBrush(ctx.hMarginBrush));
    }
}

void CSourceView::DrawLinePrefix(SourcePaintContext& ctx)
{
    // Only marked lines, and never when printing. With a margin, the marker is a box inset by a
    // quarter cell. Without one, the whole line is drawn in white on the marker colour through
    // bMarked.
    if (ctx.bPrinting || ctx.nLine >= LineCount() || !(GetBuffer()->GetLineFlags(ctx.nLine) & SOURCE_LINE_MARKED))
        return;
    if (!IsOptionSet(SV_OPT_MARGIN))
    {
        ctx.bMarked = TRUE;
        ctx.crMarkedText = 0xFFFFFF;
        ctx.crMarkedBack = ::GetNearestColor(ctx.hDC, s_crMarker);
        return;
    }
    RECT box = { ctx.x, ctx.y, ctx.x + m_nMarginCells * m_nCharWidth - 1, ctx.y + m_nLineHeight };
    ::InflateRect(&box, -std::max(m_nCharWidth / 4, 1), -std::max(m_nLineHeight / 4, 1));
    ::FillRect(ctx.hDC, &box, ctx.hMarkerBrush);
}

void CSourceView::SetRunColours(SourcePaintContext& ctx, COLORREF crText, COLORREF crBack)
{
    ::SetTextColor(ctx.hDC, crText);
    ::SetBkColor(ctx.hDC, crBack);
}

void CSourceView::DrawRun(const char* pText, int nCount, int nToken, SourcePaintContext& ctx, int* pnUsed)
{
    // The token's style is used first, the default style for anything it does not set.
    CTokenStyle* pStyle = nToken >= 0 ? GetTokenStyle(nToken) : NULL;
    CTokenStyle* pDefault = GetDefaultStyle();
    CFont* pFont = NULL;
    if ((pStyle == NULL || !pStyle->GetFont(pFont, ctx.bPrinting)) && !pDefault->GetFont(pFont, ctx.bPrinting))
        pFont = NULL;
    // An empty font (a printer's) keeps the device's current one.
    if (pFont != NULL && pFont->GetSafeHandle() != NULL)
        ::SelectObject(ctx.hDC, pFont->GetSafeHandle());

    COLORREF crText, crBack;
    if (ctx.bMarked)
    {
        crText = ctx.crMarkedText;
        crBack = ctx.crMarkedBack;
    }
    else
    {
        DWORD dwText = 0, dwBack = 0;
        if (pStyle == NULL || !pStyle->GetForeColour(dwText, ctx.bPrinting))
            pDefault->GetForeColour(dwText, ctx.bPrinting);
        if (pStyle == NULL || !pStyle->GetBackColour(dwBack, ctx.bPrinting))
            pDefault->GetBackColour(dwBack, ctx.bPrinting);
        crText = ResolveColour(dwText);
        // The window background, given as a system colour, uses the colour resolved once in
        // BeginPaint.
        crBack = dwBack == SOURCE_SYSCOLOUR(COLOR_WINDOW) ? ctx.crWindow : ResolveColour(dwBack);
    }

    // The column where the selection starts or ends within this run; -1 none.
    int nSwitch = -1;
    if (!ctx.bPrinting)
    {
        if (!ctx.bInSelection)
        {
            SetRunColours(ctx, crText, crBack);
            // Outside the selection, the next switch is its start, unless that column has already
            // been passed.
            nSwitch = ctx.nSelStart >= ctx.nColumn ? ctx.nSelStart : -1;
        }
        else
        {
            SetRunColours(ctx, ctx.crSelText, ctx.crSelBack);
            nSwitch = ctx.nSelEnd;
        }
    }
    auto toggleAt = [&](int nColumn) {
        // Loops, so a selection that starts and ends at or before the column toggles on and off in
        // one call.
        while (nSwitch >= 0 && nSwitch <= nColumn)
        {
            if (!ctx.bInSelection)
            {
                SetRunColours(ctx, ctx.crSelText, ctx.crSelBack);
                ctx.bInSelection = TRUE;
                nSwitch = ctx.nSelEnd;
            }
            else
            {
                SetRunColours(ctx, crText, crBack);
                ctx.bInSelection = FALSE;
                nSwitch = -1;
            }
        }
    };

    int nTab = GetTabSize();
    int nPendingStart = 0;
    int i = 0;
    for (; i < nCount; i++)
    {
        int nColumn = ctx.nColumn + (i - nPendingStart);
        // When printing, drawing stops at the last column. With a wrap mark it stops one column
        // earlier when at least two characters remain, leaving a cell for the mark.
        if (ctx.bPrinting && (nColumn > ctx.nLastColumn ||
                              (IsOptionSet(SV_OPT_WRAPMARK) && nColumn >= ctx.nLastColumn && nCount - i >= 2)))
            break;
        if (nSwitch >= 0 && nSwitch <= nColumn)
        {
            DrawChars(pText + nPendingStart, i - nPendingStart, ctx);
            nPendingStart = i;
            toggleAt(ctx.nColumn);
        }
        if (pText[i] != '\t')
            continue;
        DrawChars(pText + nPendingStart, i - nPendingStart, ctx);
        // Blanks to the next tab stop. For example, at column 5 with tab size 4, (5 / 4 + 1) * 4 -
        // 5 = 3.
        int nBlanks = (ctx.nColumn / nTab + 1) * nTab - ctx.nColumn;
        if (ctx.bPrinting)
        {
            nBlanks = std::min(nBlanks, ctx.nLastColumn - ctx.nColumn);
            if (nBlanks <= 0)
            {
                nPendingStart = i;
                break;
            }
        }
        while (nBlanks > 0)
        {
            // Blanks come from s_szBlanks in pieces of at most 64, cut at the switch column, so
            // the selection colour changes mid-tab.
            int nPiece = std::min(nBlanks, 64);
            if (nSwitch > ctx.nColumn)
                nPiece = std::min(nPiece, nSwitch - ctx.nColumn);
            DrawChars(s_szBlanks, nPiece, ctx);
            nBlanks -= nPiece;
            toggleAt(ctx.nColumn);
        }
        // The tab is drawn; pending text resumes after it.
        nPendingStart = i + 1;
    }
    // Draws whatever follows the last tab or switch. *pnUsed reports how many input characters
    // were consumed, which is fewer when printing stopped early.
    DrawChars(pText + nPendingStart, i - nPendingStart, ctx);
    *pnUsed = i;
}

void CSourceView::DrawChars(const char* pText, int nCount, SourcePaintContext& ctx)
{
    if (nCount <= 0)
        return;
    int cw = ctx.bPrinting ? m_nPrCharWidth : m_nCharWidth;
    int nSkip = 0;
    // With a fixed margin, characters that would land under it are skipped but still advance the
    // position. For example, a 4-cell margin of 8-pixel cells with x at 16 skips (32 - 16) / 8 = 2
    // characters.
    if (!ctx.bPrinting && cw > 0 && IsOptionSet(SV_OPT_MARGIN) && IsOptionSet(SV_OPT_FIXEDMARGIN))
        nSkip = std::max(m_nMarginCells * m_nCharWidth - ctx.x, 0) / cw;
    // Measuring only advances the column and x.
    if (nSkip < nCount && !ctx.bMeasuring)
        ::TextOutA(ctx.hDC, ctx.x + nSkip * cw, ctx.y, pText + nSkip, nCount - nSkip);
    ctx.nColumn += nCount;
    ctx.x += nCount * cw;
}

void CSourceView::FinishLine(SourcePaintContext& ctx)
{
    // Fills the rest of the line after the text up to the clip's right edge: a marked line in its
    // marker colour, otherwise the background. The selected part is painted with the selection
    // brush.
    if (ctx.x >= ctx.clip.right)
        return;
    int cw = ctx.bPrinting ? m_nPrCharWidth : m_nCharWidth;
    int lh = ctx.bPrinting ? m_nPrLineHeight : m_nLineHeight;
    HBRUSH hMarked = ctx.bMarked ? ::CreateSolidBrush(ctx.crMarkedBack) : NULL;
    HBRUSH hLine = hMarked != NULL ? hMarked : ResolveBrush(ctx.hBackBrush);
    int left = std::max(ctx.x, ctx.bPrinting ? 0 : FixedMarginWidth());
    int top = ctx.y, bottom = ctx.y + lh, right = ctx.clip.right;
    if (HasSelection() && ctx.nLine >= m_selStart.line && ctx.nLine <= m_selEnd.line)
    {
        int lx = -(cw * GetScrollPosition().x) + (IsOptionSet(SV_OPT_MARGIN) ? m_nMarginCells * cw : 0);
        // Selection edges are placed from display columns at the scrolled text origin, not from
        // ctx.x, so they stay aligned after tabs.
        int selLeft = m_bColumnMode || ctx.nLine == m_selStart.line ? ctx.nSelStart * cw + lx : lx;
        int selRight = selLeft;
        if (m_bColumnMode || (ctx.nLine == m_selEnd.line && ctx.nSelEnd >= 0))
        {
            selRight = ctx.nSelEnd * cw + lx;
            ctx.bInSelection = FALSE;
        }
        Fill(ctx.hDC, left, top, std::min(selLeft, right), bottom, hLine);
        Fill(ctx.hDC, std::max(left, selLeft), top, std::min(selRight, right), bottom, ctx.hSelBrush);
        // The background fill continues from whichever selection edge is furthest right.
        left = std::max(left, std::max(selLeft, selRight));
    }
    Fill(ctx.hDC, left, top, right, bottom, hLine);
    // The marked-line brush is created per call and deleted here.
    if (hMarked != NULL)
        ::DeleteObject(hMarked);
}

// Restores the font and brush BeginPaint replaced before deleting the brushes it created, so
// neither is deleted while still selected.
void CSourceView::EndPaint(SourcePaintContext& ctx)
{
    ::SelectObject(ctx.hDC, ctx.hOldFont);
    ::SelectObject(ctx.hDC, ctx.hOldBrush);
    ::DeleteObject(ctx.hSelBrush);
    ::DeleteObject(ctx.hMarkerBrush);
}
