// CSourceView printing: the text rectangle, the page table and the layout of
// one page in cells of the printer font, with line numbers, wrap marks and
// the page decoration; CSourceViewMfc's steps of the framework's print job.
#include <editor/source_doc.h>
#include <editor/source_language.h>
#include <editor/source_view_wnd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
// The margin used on all four sides, in inches; ComputePrintRect turns it into device pixels by
// multiplying by the device's pixels per inch.
const double kMarginInches = 0.75;

// A token run of a line: byte start, length and token code (-1: no style).
struct Run
{
    int nStart, nLength, nToken;
};

// Asks the buffer's language for the line's tokens: Begin, then Next until it returns 0, then End.
// With no language, the whole line becomes one unstyled run with token -1, so such a line always
// yields one run, even an empty one of length 0.
std::vector<Run> LineRuns(CSourceBuffer* pBuffer, int nLine)
{
    std::vector<Run> runs;
    CSourceLanguage* pLanguage = pBuffer->GetLanguage();
    if (pLanguage == NULL)
    {
        runs.push_back(Run{ 0, pBuffer->GetLineLength(nLine), -1 });
        return runs;
    }
    pLanguage->Begin(pBuffer, nLine);
    int nStart = 0, nLength = 0, nToken;
    // Next fills start and length through its reference parameters and returns the token code; a
    // code of 0 ends the line.
    while ((nToken = pLanguage->Next(nStart, nLength)) != 0)
        runs.push_back(Run{ nStart, nLength, nToken });
    pLanguage->End();
    return runs;
}

// The physical page of the device; one without a page (a metafile or memory
// DC) is all printable surface.
CSize PageSize(HDC hDC)
{
    // These are zero on a device without paper, which selects the printable resolution instead.
    int w = ::GetDeviceCaps(hDC, PHYSICALWIDTH), h = ::GetDeviceCaps(hDC, PHYSICALHEIGHT);
    if (w <= 0 || h <= 0)
        return CSize(::GetDeviceCaps(hDC, HORZRES), ::GetDeviceCaps(hDC, VERTRES));
    return CSize(w, h);
}

// One centred line of the page decoration.
void DrawCentred(HDC hDC, const char* pszText, int nCharWidth, const RECT& page, int y, BOOL bNotLeftOfPage)
{
    int nLength = (int)strlen(pszText);
    // Centres across the physical page, then subtracts the unprintable left border, because
    // drawing coordinates start at the printable origin. Example: page 5100 px wide, 10 characters
    // of 50 px, offset 150 gives (5100 - 500 - 0) / 2 - 150 = 2150.
    int x = (page.right - nLength * nCharWidth - page.left) / 2 - ::GetDeviceCaps(hDC, PHYSICALOFFSETX);
    // Text wider than the page is clamped to start at the printable edge, so that its beginning
    // stays visible.
    if (bNotLeftOfPage)
        x = std::max(x, 0);
    ::SetTextColor(hDC, RGB(0, 0, 0));
    ::SetBkColor(hDC, RGB(255, 255, 255));
    ::TextOutA(hDC, x, y, pszText, nLength);
}
}  // namespace

void CSourceView::GetPrintMargins(double& rLeft, double& rRight, double& rTop, double& rBottom)
{
    rLeft = rRight = rTop = rBottom = kMarginInches;
}

BOOL CSourceView::ComputePrintRect(CDC* pDC, double dLeft, double dRight, double dTop, double dBottom, RECT& rRect)
{
    // Device capabilities are read from the attribute DC when the CDC has a separate one.
    HDC hDC = pDC->m_hAttribDC != NULL ? pDC->m_hAttribDC : pDC->m_hDC;
    CSize page = PageSize(hDC);
    int dpiX = ::GetDeviceCaps(hDC, LOGPIXELSX), dpiY = ::GetDeviceCaps(hDC, LOGPIXELSY);
    int ox = ::GetDeviceCaps(hDC, PHYSICALOFFSETX), oy = ::GetDeviceCaps(hDC, PHYSICALOFFSETY);
    // Margins in device pixels; for example, 0.75 in at 600 dpi is 450 px.
    int l = (int)(dLeft * dpiX), r = (int)(dRight * dpiX);
    int t = (int)(dTop * dpiY), b = (int)(dBottom * dpiY);
    ::SetRect(&rRect, l - ox, t - oy, page.cx - (r + ox), page.cy - (b + oy));
    // Fails when any margin is narrower than the unprintable border on that side, or when no room
    // is left for text.
    return l >= ox && r >= ox && t >= oy && b >= oy && !::IsRectEmpty(&rRect);
}

// Negative pages map to entry 0, and the table grows with {0, 0} entries, so page 1's entry starts
// at the document's first byte. The returned reference is valid only until the next call that
// grows the table.
SourcePageStart& CSourceView::GetPageStart(int nPage)
{
    nPage = std::max(nPage, 0);
    if ((int)m_pageStarts.size() <= nPage)
        m_pageStarts.resize(nPage + 1, SourcePageStart{ 0, 0 });
    return m_pageStarts[nPage];
}

int CSourceView::GetLineNumberWidth()
{
    if (!IsOptionSet(SV_OPT_LINENUMBERS))
        return 0;
    // The last number's digits, counted in integers (a floating-point
    // logarithm of 10 may come out just below 1), and two cells more.
    int nDigits = 1;
    // Example: 1234 lines gives 1234, 123, 12, 1, which is 4 digits, so the gutter is 6 cells,
    // matching the "%d: " that DrawLineNumber prints.
    for (int nCount = LineCount(); nCount >= 10; nCount /= 10)
        ++nDigits;
    return m_nPrCharWidth * (nDigits + 2);
}

void CSourceView::DrawLineNumber(int nLine, SourcePaintContext& ctx)
{
    if (!IsOptionSet(SV_OPT_LINENUMBERS))
        return;
    char szNumber[16];
    // Numbers are 1-based; the count returned by snprintf becomes the TextOut length.
    int nLength = snprintf(szNumber, sizeof(szNumber), "%d: ", nLine + 1);
    ::TextOutA(ctx.hDC, ctx.x, ctx.y, szNumber, nLength);
}

void CSourceView::DrawWrapMark(CDC* pDC, int x, int y)
{
    HDC hDC = pDC->m_hDC;
    // The mark is centred in the character cell at (x, y), and its diameter is the cell's smaller
    // side so that it fits.
    int cx = x + m_nPrCharWidth / 2, cy = y + m_nPrLineHeight / 2;
    int d = std::min(m_nPrCharWidth, m_nPrLineHeight);
    int r = d / 2, q = d / 4;
    // Counter-clockwise from the bottom point to the top one: the right half.
    ::Arc(hDC, cx - r, cy - r, cx + r, cy + r, cx, cy + r, cx, cy - r);
    ::MoveToEx(hDC, cx, cy + r, NULL);
    ::LineTo(hDC, cx - q, cy + r);
    ::LineTo(hDC, cx, cy + r - q);
    ::MoveToEx(hDC, cx - q, cy + r, NULL);
    ::LineTo(hDC, cx, cy + r + q);
}

void CSourceView::DrawPageDecoration(int nPage, CDC* pDC, const RECT& page, const RECT& text)
{
    char szPage[16];
    snprintf(szPage, sizeof(szPage), "%d", nPage);
    // The page number sits one line height below the text rectangle and may start left of the
    // printable edge.
    DrawCentred(pDC->m_hDC, szPage, m_nPrCharWidth, page, text.bottom + m_nPrLineHeight, FALSE);
}

// Lays out one page from its page-table entry and only measures when bDraw is FALSE. It returns
// TRUE when text remains, after storing the next page's start, so pages must first be laid out in
// order from page 1.
BOOL CSourceView::PrintPage(int nPage, BOOL bDraw, CDC* pDC, int left, int top, int right, int bottom,
                            BOOL bSelectionOnly)
{
    CSourceBuffer* pBuffer = GetBuffer();
    HDC hDC = pDC->m_hDC;
    // Clamped to 1 so that the divisions below cannot divide by zero.
    int cw = std::max(m_nPrCharWidth, 1), lh = std::max(m_nPrLineHeight, 1);
    // Selects the printer font; the old font is restored before returning.
    HGDIOBJ hOldFont = ::SelectObject(hDC, GetDefaultFontHandle(TRUE));
    RECT text = { left, top, right, bottom };
    if (bDraw)
    {
        CSize page = PageSize(hDC);
        RECT pageRect = { 0, 0, page.cx, page.cy };
        DrawPageDecoration(nPage, pDC, pageRect, text);
    }

    int nPageLines = std::max((bottom - top) / lh, 1);
    int n = GetLineNumberWidth();
    // Cells per printed row after the gutter; for example, (4200 - 300) / 50 = 78. Both counts are
    // at least 1, so a tiny rectangle still makes progress.
    int nCells = std::max((right - left - n) / cw, 1);
    SourcePageStart start = GetPageStart(nPage);
    int nEndLine = LineCount() - 1;
    // Page 1 starts at the top selected line, and layout stops after the bottom selected line;
    // whole lines are printed. Later pages take their start from the table.
    if (bSelectionOnly && HasSelection())
    {
        if (nPage == 1)
            start = SourcePageStart{ std::min(m_selStart.line, m_selEnd.line), 0 };
        nEndLine = std::min(nEndLine, std::max(m_selStart.line, m_selEnd.line));
    }

    SourcePaintContext ctx = {};
    ctx.bPrinting = TRUE;
    ctx.bMeasuring = !bDraw;
    ctx.nLastColumn = nCells - 1;
    // -1 turns off selection highlighting on paper.
    ctx.nSelStart = ctx.nSelEnd = -1;
    ctx.pDC = pDC;
    ctx.hDC = hDC;
    ctx.y = top;
    BOOL bWrapMark = IsOptionSet(SV_OPT_WRAPMARK);
    int nPrinted = 0;
    int nLine = start.line;
    int nOffset = start.offset;
    BOOL bMore = FALSE;
    // Continuation rows begin after the gutter with no line number, because numbers are drawn only
    // at the start of a source line.
    auto nextPrintedLine = [&]() {
        ++nPrinted;
        ctx.y += lh;
        ctx.x = left + n;
        ctx.nColumn = 0;
    };
    while (!bMore && nPrinted < nPageLines && nLine <= nEndLine)
    {
        ctx.x = left;
        ctx.nColumn = 0;
        ctx.nLine = nLine;
        if (bDraw)
            DrawLineNumber(nLine, ctx);
        ctx.x = left + n;
        const char* pText = pBuffer->GetLineText(nLine);
        for (const Run& run : LineRuns(pBuffer, nLine))
        {
            // nOffset is nonzero only when a line wrapped from the previous page continues here;
            // runs wholly before it get nLeft <= 0 and are skipped.
            int nFrom = std::max(run.nStart, nOffset);
            int nLeft = run.nStart + run.nLength - nFrom;
            while (nLeft > 0)
            {
                int nUsed = 0;
                // nUsed receives the bytes that fit before the last column; any remainder wraps to
                // a new row.
                DrawRun(pText + nFrom, nLeft, run.nToken, ctx, &nUsed);
                // A printed line too narrow for the wrap mark still takes
                // one character, so that the layout moves on.
                if (nUsed == 0 && ctx.nColumn == 0)
                {
                    DrawRun(pText + nFrom, 1, run.nToken, ctx, &nUsed);
                    nUsed = 1;
                }
                nFrom += nUsed;
                nLeft -= nUsed;
                // The run ended without filling the row, so the next run continues on the same
                // row.
                if (nLeft == 0)
                    break;
                if (bDraw && bWrapMark)
                    DrawWrapMark(pDC, ctx.x, ctx.y);
                nextPrintedLine();
                if (nPrinted >= nPageLines)
                {
                    // The page filled up mid-line, so the next page resumes at byte nFrom of this
                    // line.
                    GetPageStart(nPage + 1) = SourcePageStart{ nLine, nFrom };
                    bMore = TRUE;
                    break;
                }
            }
            if (bMore)
                break;
        }
        if (bMore)
            break;
        nextPrintedLine();
        ++nLine;
        nOffset = 0;
    }
    // The page filled exactly at a line boundary, so the next page starts at the beginning of
    // nLine.
    if (!bMore && nLine <= nEndLine)
    {
        GetPageStart(nPage + 1) = SourcePageStart{ nLine, 0 };
        bMore = TRUE;
    }
    ::SelectObject(hDC, hOldFont);
    return bMore;
}

// ---------------------------------------------------------------- the print job

BOOL CSourceViewMfc::OnPreparePrinting(CPrintInfo* pInfo)
{
    // The dialog's Selection choice is enabled only when the view has a selection.
    DWORD& rFlags = pInfo->m_pPD->m_pd.Flags;
    if (HasSelection())
        rFlags = (rFlags | PD_SELECTION) & ~PD_NOSELECTION;
    else
        rFlags = (rFlags | PD_NOSELECTION) & ~PD_SELECTION;
    if (!DoPreparePrinting(pInfo))
        return FALSE;
    CDC dc;
    // The dialog's DC is only borrowed: it is attached to measure, then detached so that the CDC
    // destructor does not delete it.
    dc.Attach(pInfo->m_pPD->m_pd.hDC);
    double dLeft, dRight, dTop, dBottom;
    GetPrintMargins(dLeft, dRight, dTop, dBottom);
    BOOL bValid = ComputePrintRect(&dc, dLeft, dRight, dTop, dBottom, m_printRect);
    dc.Detach();
    if (!bValid)
        ShowError(kSourcePrintCommand, 0, kViewBadMargins);
    return bValid;
}

void CSourceViewMfc::OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo)
{
    CView::OnBeginPrinting(pDC, pInfo);
    // TRUE takes the metrics from the printer DC, so the m_nPr* cell sizes match the printer font
    // before layout.
    UpdateMetrics(pDC, TRUE);
    m_bPrintSelection = pInfo->m_pPD->PrintSelection();
    ClearPageTable();
    // Measures each page in turn to fill the page table; the first page that returns FALSE is the
    // last one. Example: pages 1 and 2 return TRUE and page 3 returns FALSE, so the maximum page
    // is 3.
    int nPage = 1;
    while (PrintPage(nPage, FALSE, pDC, m_printRect.left, m_printRect.top, m_printRect.right, m_printRect.bottom,
                     m_bPrintSelection))
        ++nPage;
    pInfo->SetMaxPage(nPage);
}

void CSourceViewMfc::OnPrint(CDC* pDC, CPrintInfo* pInfo)
{
    // Draws from the page table that OnBeginPrinting filled.
    PrintPage((int)pInfo->m_nCurPage, TRUE, pDC, m_printRect.left, m_printRect.top, m_printRect.right,
              m_printRect.bottom, m_bPrintSelection);
}

void CSourceViewMfc::OnEndPrinting(CDC* pDC, CPrintInfo* pInfo)
{
    CView::OnEndPrinting(pDC, pInfo);
    ClearPageTable();
}

void CSourceViewMfc::DrawPageDecoration(int nPage, CDC* pDC, const RECT& page, const RECT& text)
{
    CDocument* pDoc = GetDocument();
    if (pDoc != NULL)
        DrawCentred(pDC->m_hDC, pDoc->GetPathName(), m_nPrCharWidth, page, text.top - 2 * m_nPrLineHeight, TRUE);
    CSourceView::DrawPageDecoration(nPage, pDC, page, text);
}
