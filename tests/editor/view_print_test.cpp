// Printing a source view: page layout in printer cells (page table, wrapped
// lines, selections), the texts a page draws, the whole print job on an
// enhanced metafile standing for the printer, invalid margins and a picture
// of a printed page. Sizes come from the DC's font, never assumed.
#include "view_fixture.h"

#include <climits>
#include <cstdio>
#include <cstring>

namespace
{
// Set as the document's path in several tests, which expect it drawn on each printed page two
// printed lines above the text; PrintJob's test counts it to get the number of pages.
const char kPath[] = "C:\\jobs\\nightly.bas";
// The exact text the error box must show when a job's margins are rejected; it is compared with
// what ErrorBoxes collected.
const char kBadMargins[] = "Invalid printing margins.";

// Sets the process-wide editor options for one test and restores them.
class OptionsScope
{
public:
    // The old value is read before it is overwritten, so nested scopes restore in reverse order.
    explicit OptionsScope(DWORD dwOptions) : m_dwOld(CSourceView::s_dwOptions)
    {
        CSourceView::s_dwOptions = dwOptions;
    }
    // Runs even when an ASSERT leaves the test early, so a failed case never leaks its options
    // into later tests.
    ~OptionsScope() { CSourceView::s_dwOptions = m_dwOld; }

private:
    DWORD m_dwOld;
};

// Appends whole copies of the pattern until there are at least nCount characters, then cuts to
// nCount; Repeat(5, "ab") builds "ababab" and returns "ababa", and a count of zero or less returns
// "".
std::string Repeat(int nCount, const char* pszPattern = "x")
{
    std::string text;
    while ((int)text.size() < nCount)
        text += pszPattern;
    return text.substr(0, nCount);
}

// Puts a newline between lines and none after the last: {"a", "b"} gives "a\nb", {"", "", ""}
// gives "\n\n" (three empty lines), and an empty vector gives "".
std::string Join(const std::vector<std::string>& lines)
{
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i)
        text += (i ? "\n" : "") + lines[i];
    return text;
}

// A text drawn into a metafile, at its reference point.
struct Drawn
{
    std::string text;
    // The reference point in the metafile's logical units, which are the printer cells the tests
    // compute from.
    int x, y;
};

struct Recording
{
    // Texts in the order they were drawn, which is the order the tests' expected lists follow.
    std::vector<Drawn> texts;
    // Counts arc records; the tests take each one as a drawn wrap mark.
    int nArcs = 0;
};

int CALLBACK CollectRecord(HDC, HANDLETABLE*, const ENHMETARECORD* pRecord, int, LPARAM lParam)
{
    // lParam carries the Recording that EnumEnhMetaFile was given.
    Recording& rec = *reinterpret_cast<Recording*>(lParam);
    const BYTE* pBase = reinterpret_cast<const BYTE*>(pRecord);
    if (pRecord->iType == EMR_EXTTEXTOUTA || pRecord->iType == EMR_EXTTEXTOUTW)
    {
        // The ANSI and wide records share one layout, so both are read through the ANSI struct;
        // offString counts bytes from the record's start, hence pBase.
        const EMREXTTEXTOUTA* pText = reinterpret_cast<const EMREXTTEXTOUTA*>(pRecord);
        Drawn drawn = { "", pText->emrtext.ptlReference.x, pText->emrtext.ptlReference.y };
        for (DWORD i = 0; i < pText->emrtext.nChars; ++i)
        {
            // Wide characters are cast to char, keeping only the low byte, which is enough for the
            // ASCII texts these tests compare.
            if (pRecord->iType == EMR_EXTTEXTOUTA)
                drawn.text += (char)pBase[pText->emrtext.offString + i];
            else
                drawn.text += (char)reinterpret_cast<const WCHAR*>(pBase + pText->emrtext.offString)[i];
        }
        rec.texts.push_back(drawn);
    }
    else if (pRecord->iType == EMR_ARC)
        ++rec.nArcs;
    // Nonzero keeps the enumeration going through every record.
    return 1;
}

// An enhanced metafile standing for the printer; Finish closes it and
// returns what was drawn into it.
class MetafilePrinter
{
public:
    // A metafile in memory (no file name) referenced to the screen, so it measures and records
    // like a device.
    MetafilePrinter() { m_dc.Attach(::CreateEnhMetaFile(NULL, NULL, NULL, NULL)); }
    ~MetafilePrinter()
    {
        // Finish detaches the DC, so only an unfinished metafile is closed here.
        if (m_dc.m_hDC != NULL)
            ::DeleteEnhMetaFile(::CloseEnhMetaFile(m_dc.Detach()));
    }
    CDC* DC() { return &m_dc; }
    // Call once: it detaches the DC, after which DC() is no longer usable for drawing.
    Recording Finish()
    {
        Recording rec;
        HENHMETAFILE hMeta = ::CloseEnhMetaFile(m_dc.Detach());
        RECT bounds = { 0, 0, 1, 1 };
        ::EnumEnhMetaFile(NULL, hMeta, CollectRecord, &rec, &bounds);
        ::DeleteEnhMetaFile(hMeta);
        return rec;
    }

private:
    CDC m_dc;
};

// The print job's printer: a metafile that keeps or drops the dialog's
// Selection choice; it records whether the dialog offered the selection.
HDC g_hJobDC = NULL;
// When TRUE, JobPrinter clears PD_SELECTION, as if the user picked All in the dialog.
BOOL g_bChooseAll = FALSE;
// Rewritten by every job, so each case reads its own job's value.
BOOL g_bOfferedSelection = FALSE;

HDC JobPrinter(CPrintInfo* pInfo)
{
    DWORD& rFlags = pInfo->m_pPD->m_pd.Flags;
    // Offered means the Selection flag is set and not disabled by PD_NOSELECTION.
    g_bOfferedSelection = (rFlags & PD_SELECTION) != 0 && (rFlags & PD_NOSELECTION) == 0;
    if (g_bChooseAll)
        rFlags &= ~PD_SELECTION;
    return g_hJobDC;
}

// Runs File Print on the view with a metafile printer.
Recording PrintJob(CSourceViewMfc* pView, BOOL bChooseAll = FALSE)
{
    // g_hJobDC points at this metafile only until Finish below closes it.
    MetafilePrinter printer;
    g_hJobDC = printer.DC()->m_hDC;
    g_bChooseAll = bChooseAll;
    AFX_PRINTER_DC_HANDLER pfnOld = AfxSetPrinterDCHandler(JobPrinter);
    // SendMessage returns only after the whole print command ran, so the old handler is restored
    // after the job, not during it.
    pView->SendMessage(WM_COMMAND, ID_FILE_PRINT);
    AfxSetPrinterDCHandler(pfnOld);
    return printer.Finish();
}

// The numbers of the line-number texts ("12: "), in drawing order.
std::vector<int> LineNumbers(const Recording& rec)
{
    std::vector<int> numbers;
    for (const Drawn& d : rec.texts)
    {
        int n = 0;
        char szRest[4] = "";
        // %3[: ] reads up to three colons or blanks after the number; "12: " gives n = 12 and ":
        // ", while a page number "2" converts one field and a path converts none, so only
        // line-number texts pass.
        if (sscanf(d.text.c_str(), "%d%3[: ]", &n, szRest) == 2 && strcmp(szRest, ": ") == 0)
            numbers.push_back(n);
    }
    return numbers;
}

// How often the text was drawn (on line y, when given).
int CountText(const Recording& rec, const std::string& text, int y = INT_MIN)
{
    // y INT_MIN matches a text on any line; each match adds the bool as 0 or 1.
    int nCount = 0;
    for (const Drawn& d : rec.texts)
        nCount += d.text == text && (y == INT_MIN || d.y == y);
    return nCount;
}

// Formats each start as "(line,offset) " so a failed comparison prints every page start at once.
std::string Describe(const std::vector<SourcePageStart>& starts)
{
    std::string text;
    for (const SourcePageStart& s : starts)
        text += "(" + std::to_string(s.line) + "," + std::to_string(s.offset) + ") ";
    return text;
}

// Measures the printer font on a metafile like the job does.
void MeasurePrinter(CSourceView* pView)
{
    MetafilePrinter printer;
    // Printer cell sizes come from the same kind of DC that LayOut and the tests then draw on.
    pView->UpdateMetrics(printer.DC(), TRUE);
}

// A text rectangle of nCells text cells (beside the line numbers) and
// nLines printed lines, with half a line to spare below.
RECT CellRect(CSourceView* pView, int nCells, int nLines)
{
    int cw = pView->GetPrinterCharWidth(), lh = pView->GetPrinterLineHeight();
    // Left one cell in, top three lines down to leave room for the path; the half line spare at
    // the bottom never holds another line. With cw 8, lh 16, no numbers and 10 cells by 4 lines:
    // {8, 48, 88, 120}.
    RECT rect = { cw, lh * 3, cw + pView->GetLineNumberWidth() + nCells * cw, lh * 3 + nLines * lh + lh / 2 };
    return rect;
}

// The start of every page when the document is laid out without drawing.
std::vector<SourcePageStart> LayOut(CSourceView* pView, const RECT& rect, BOOL bSelection)
{
    MetafilePrinter printer;
    std::vector<SourcePageStart> starts;
    // Every caller clears the page table first and then visits the pages in order from page 1.
    for (int nPage = 1;; ++nPage)
    {
        // The start is read before the page is laid out, so the list ends with the last page's
        // start.
        starts.push_back(pView->GetPageStart(nPage));
        // FALSE lays the page out without drawing; PrintPage returns FALSE on the last page.
        if (!pView->PrintPage(nPage, FALSE, printer.DC(), rect.left, rect.top, rect.right, rect.bottom, bSelection))
            break;
        // Stops a layout that never ends after 51 pages instead of looping forever.
        if (nPage > 50)
            break;
    }
    return starts;
}

TEST(SourcePrint, PagesBreakAndWrapInPrinterCells)
{
    const std::string kAlphabet = "abcdefghijklmnopqrstuvwxy";
    struct Case
    {
        const char* name;
        DWORD dwOptions;
        int nCells, nLines;
        std::vector<std::string> text;
        std::vector<SourcePageStart> starts;  // page 1 on
    };
    // Traces: 25 letters in 10 cells start page 2 at offset 10, or 9 when the mark takes the tenth
    // cell; with the mark, 19 characters fill two rows (9 plus a final 10), but 20 need three, so
    // page 2 starts at (1,18); 45 characters at 20 per two-line page give offsets 0, 20, 40.
    const Case kCases[] = {
        { "four lines fill one page", 0, 10, 4, { "a", "b", "c", "d" }, { { 0, 0 } } },
        { "a fifth line starts page 2", 0, 10, 4, { "a", "b", "c", "d", "e" }, { { 0, 0 }, { 4, 0 } } },
        { "a wrapped line resumes at its offset", 0, 10, 4, { "a", "b", "c", kAlphabet }, { { 0, 0 }, { 3, 10 } } },
        { "the wrap mark keeps the last cell", SV_OPT_WRAPMARK, 10, 4, { "a", "b", "c", kAlphabet },
          { { 0, 0 }, { 3, 9 } } },
        { "the final character takes the last cell", SV_OPT_WRAPMARK, 10, 4, { Repeat(19), Repeat(20), "c" },
          { { 0, 0 }, { 1, 18 } } },
        { "a line over three pages", 0, 10, 2, { Repeat(45) }, { { 0, 0 }, { 0, 20 }, { 0, 40 } } },
        { "line numbers leave the text its cells", SV_OPT_LINENUMBERS, 10, 3, { Repeat(11), "b", "c" },
          { { 0, 0 }, { 2, 0 } } },
        { "a one-cell line takes a character each", SV_OPT_WRAPMARK, 1, 2, { "abc" }, { { 0, 0 }, { 0, 2 } } },
        { "empty lines take a printed line each", 0, 10, 2, { "", "", "" }, { { 0, 0 }, { 2, 0 } } },
    };
    EditorHost host;
    CSourceViewMfc* pView = host.View();
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.name);
        OptionsScope options(c.dwOptions);
        host.SetText(Join(c.text));
        MeasurePrinter(pView);
        // The text and the options change with each case, so page starts from the previous case
        // must not be reused.
        pView->ClearPageTable();
        std::vector<SourcePageStart> starts = LayOut(pView, CellRect(pView, c.nCells, c.nLines), FALSE);
        EXPECT_EQ(Describe(c.starts), Describe(starts));
    }
}

TEST(SourcePrint, LineNumberColumnFitsTheLastNumber)
{
    struct Case
    {
        DWORD dwOptions;
        int nLines;
        int nCells;
    };
    // The column fits the last line number's digits plus two cells for ": "; 9 lines give 1 + 2 =
    // 3, 100 lines give 5, and no column is kept without the option.
    const Case kCases[] = {
        { SV_OPT_LINENUMBERS, 9, 3 },
        { SV_OPT_LINENUMBERS, 10, 4 },
        { SV_OPT_LINENUMBERS, 99, 4 },
        { SV_OPT_LINENUMBERS, 100, 5 },
        { 0, 100, 0 },
    };
    EditorHost host;
    CSourceViewMfc* pView = host.View();
    for (const Case& c : kCases)
    {
        OptionsScope options(c.dwOptions);
        host.SetText(Join(std::vector<std::string>(c.nLines, "line")));
        MeasurePrinter(pView);
        EXPECT_EQ(c.nCells * pView->GetPrinterCharWidth(), pView->GetLineNumberWidth()) << c.nLines << " lines";
    }
}

TEST(SourcePrint, PageContinuingAWrappedLineShowsItsNumberAndMark)
{
    OptionsScope options(SV_OPT_LINENUMBERS | SV_OPT_WRAPMARK);
    EditorHost host(Join({ "a", "b", "c", "abcdefghijklmnopqrstuvwxy", "e" }));
    host.doc.SetPathName(kPath, FALSE);
    CSourceViewMfc* pView = host.View();
    MeasurePrinter(pView);
    RECT rect = CellRect(pView, 10, 4);
    int cw = pView->GetPrinterCharWidth(), lh = pView->GetPrinterLineHeight();
    int n = pView->GetLineNumberWidth();
    // Five lines take one digit, so the text starts three cells in; the cell checks below depend
    // on this.
    ASSERT_EQ(3 * cw, n);

    MetafilePrinter printer;
    pView->ClearPageTable();
    // Page 1 is only laid out, so the recording holds page 2 alone, and PrintPage returns FALSE
    // because page 2 is the last.
    ASSERT_TRUE(pView->PrintPage(1, FALSE, printer.DC(), rect.left, rect.top, rect.right, rect.bottom, FALSE));
    EXPECT_FALSE(pView->PrintPage(2, TRUE, printer.DC(), rect.left, rect.top, rect.right, rect.bottom, FALSE));
    Recording rec = printer.Finish();

    // Texts with their cells: x in printer cells from the text's left, y in
    // printed lines from its top (the path two lines above, the page number
    // one below the last whole line).
    struct Expected
    {
        const char* text;
        int nLine;
        int nCell;  // -1: centred, not checked
    };
    // Page 1 ends with "abcdefghi" and a mark; page 2 repeats the number "4: " for the continued
    // line, whose first row ends in the document's single remaining mark and whose second row
    // "stuvwxy" ends the line.
    const Expected kTexts[] = {
        { kPath, -2, -1 },          { "2", 4, -1 }, { "4: ", 0, 0 }, { "jklmnopqr", 0, 3 },
        { "stuvwxy", 1, 3 },        { "5: ", 2, 0 }, { "e", 2, 3 },
    };
    std::string drawn;
    for (const Drawn& d : rec.texts)
        drawn += "[" + d.text + "] ";
    ASSERT_EQ(sizeof(kTexts) / sizeof(kTexts[0]), rec.texts.size()) << drawn;
    for (size_t i = 0; i < rec.texts.size(); ++i)
    {
        const Expected& e = kTexts[i];
        const Drawn& d = rec.texts[i];
        EXPECT_EQ(e.text, d.text) << "text " << i;
        // Row 4 stands for the page number, one line below rect.bottom rather than rect.top + 4 *
        // lh because of the spare half line: top 48, lh 16 gives 136, not 112.
        int y = e.nLine == 4 ? rect.bottom + lh : rect.top + e.nLine * lh;
        EXPECT_EQ(y, d.y) << d.text;
        if (e.nCell >= 0)
        {
            EXPECT_EQ(rect.left + e.nCell * cw, d.x) << d.text;
        }
    }
    EXPECT_EQ(1, rec.nArcs) << "one wrap mark on the page";
}

TEST(SourcePrint, PrintJobPrintsTheDocumentOrItsSelection)
{
    const int kDocLines = 100;
    std::vector<std::string> lines;
    for (int i = 1; i <= kDocLines; ++i)
        lines.push_back("line " + std::to_string(i));
    struct Case
    {
        const char* name;
        SourcePos selStart, selEnd;  // end column -1: no selection
        BOOL bChooseAll;
        BOOL bOffered;
        int nFirst, nLast;  // line numbers printed
    };
    const Case kCases[] = {
        { "no selection", Pos(0, 0), Pos(-1, 0), FALSE, FALSE, 1, kDocLines },
        { "the selection's lines", Pos(3, 19), Pos(2, 28), FALSE, TRUE, 20, 29 },
        { "a selection ending at a line start", Pos(0, 40), Pos(0, 42), FALSE, TRUE, 41, 43 },
        { "all chosen over a selection", Pos(3, 19), Pos(2, 28), TRUE, TRUE, 1, kDocLines },
    };
    OptionsScope options(SV_OPT_LINENUMBERS);
    EditorHost host(Join(lines));
    host.doc.SetPathName(kPath, FALSE);
    CSourceViewMfc* pView = host.View();
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.name);
        // Clears the previous case's selection so a case without one prints the whole document.
        pView->ClearSelection();
        if (c.selEnd.column >= 0)
        {
            pView->SetAnchor(c.selStart);
            pView->ExtendSelection(c.selEnd);
        }
        ErrorBoxes boxes;
        Recording rec = PrintJob(pView, c.bChooseAll);
        EXPECT_TRUE(boxes.Take().empty());
        EXPECT_EQ(c.bOffered, g_bOfferedSelection);

        std::vector<int> expected;
        for (int i = c.nFirst; i <= c.nLast; ++i)
            expected.push_back(i);
        EXPECT_EQ(expected, LineNumbers(rec));
        const RECT& text = pView->GetPrintRect();
        // Lines here are short and never wrap, so pages are the printed lines divided by lines per
        // page, rounded up: 100 lines at 45 a page give 3.
        int nPerPage = (text.bottom - text.top) / pView->GetPrinterLineHeight();
        ASSERT_GT(nPerPage, 0);
        int nPages = ((int)expected.size() + nPerPage - 1) / nPerPage;
        EXPECT_EQ(nPages, CountText(rec, kPath));
        int yPageNumber = text.bottom + pView->GetPrinterLineHeight();
        // Checks one page past the last so that an extra page number fails the test.
        for (int nPage = 1; nPage <= nPages + 1; ++nPage)
            EXPECT_EQ(nPage <= nPages ? 1 : 0, CountText(rec, std::to_string(nPage), yPageNumber)) << "page " << nPage;
    }
}

// A view whose margins a test chooses.
double g_margins[4] = { 0.75, 0.75, 0.75, 0.75 };

class MarginView : public CSourceViewMfc
{
    DECLARE_DYNCREATE(MarginView)
public:
    // Reads the globals at print time, so each case sets them just before its job.
    void GetPrintMargins(double& rLeft, double& rRight, double& rTop, double& rBottom) override
    {
        rLeft = g_margins[0];
        rRight = g_margins[1];
        rTop = g_margins[2];
        rBottom = g_margins[3];
    }
};
IMPLEMENT_DYNCREATE(MarginView, CSourceViewMfc)

TEST(SourcePrint, MarginsOutsideThePrintableAreaCancelTheJob)
{
    struct Case
    {
        const char* name;
        double margins[4];  // left, right, top, bottom in inches
        bool bValid;
    };
    // A negative margin lies inside the printer's border, and top plus bottom of 20 inches leaves
    // no text area; each such job shows one error box and prints no page.
    const Case kCases[] = {
        { "three quarters of an inch", { 0.75, 0.75, 0.75, 0.75 }, true },
        { "no margins", { 0, 0, 0, 0 }, true },
        { "left inside the border", { -0.25, 0.75, 0.75, 0.75 }, false },
        { "bottom inside the border", { 0.75, 0.75, 0.75, -0.25 }, false },
        { "no room left between them", { 0.75, 0.75, 20, 20 }, false },
    };
    // MarginView is created from its runtime class, which is why it declares DYNCREATE.
    EditorHost host("one\ntwo", CSize(400, 240), EditorHost::kOneView, RUNTIME_CLASS(MarginView));
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.name);
        std::copy(c.margins, c.margins + 4, g_margins);
        ErrorBoxes boxes;
        Recording rec = PrintJob(host.View());
        std::vector<std::string> expected;
        if (!c.bValid)
            expected.push_back(kBadMargins);
        EXPECT_EQ(expected, boxes.Take());
        // Line numbers are off here, so the only text "1" is page 1's number, proof that a page
        // printed.
        EXPECT_EQ(c.bValid ? 1 : 0, CountText(rec, "1")) << "the page number printed";
    }
    // Puts back the default so later tests see three-quarter-inch margins.
    std::fill(g_margins, g_margins + 4, 0.75);
}

TEST(SourcePrint, PictureOfAPrintedPage)
{
    OptionsScope options(SV_OPT_LINENUMBERS | SV_OPT_WRAPMARK);
    std::vector<std::string> lines = {
        "' Nightly batch: copy the day's logs and mail the summary",
        "Sub Main()",
        "    Dim count As Integer",
        "    count = CopyLogs(\"D:\\logs\\today\", \"\\\\archive\\logs\")",
        "    If count = 0 Then",
        "        MailSummary \"ops@example.com\", \"No logs today\"",
        "    Else",
        "        MailSummary \"ops@example.com\", \"Copied \" & count & \" logs from the machines of the "
        "night shift, see the archive share for the full list of files and their sizes\"",
        "    End If",
        "End Sub",
    };
    EditorHost host(Join(lines));
    host.doc.SetPathName(kPath, FALSE);
    CSourceViewMfc* pView = host.View();

    // The page is the memory DC's surface; the text rectangle keeps 60
    // cells and 16 lines, so that the long line wraps and the page number
    // stays near the text.
    CDC screen;
    // The memory DC compatible with the screen stands for the page; its HORZRES and VERTRES give
    // the page size.
    ASSERT_TRUE(screen.CreateCompatibleDC(NULL));
    CSize page(::GetDeviceCaps(screen.m_hDC, HORZRES), ::GetDeviceCaps(screen.m_hDC, VERTRES));
    pView->UpdateMetrics(&screen, TRUE);
    RECT rect;
    ASSERT_TRUE(pView->ComputePrintRect(&screen, 0.75, 0.75, 0.75, 0.75, rect));
    int cw = pView->GetPrinterCharWidth(), lh = pView->GetPrinterLineHeight();
    // Narrows the print area to 60 text cells and 16 lines when it is larger, so the long line
    // wraps and the page stays short.
    rect.right = std::min((int)rect.right, (int)rect.left + pView->GetLineNumberWidth() + 60 * cw);
    rect.bottom = std::min((int)rect.bottom, (int)rect.top + 16 * lh);
    pView->ClearPageTable();
    BOOL bMore = TRUE;
    // The picture is cut three lines below the text, enough for the page number drawn one line
    // under it.
    Picture picture = RenderPicture(CSize(page.cx, std::min((int)page.cy, (int)rect.bottom + 3 * lh)), [&](CDC* pDC) {
        RECT all = { 0, 0, page.cx, page.cy };
        ::FillRect(pDC->m_hDC, &all, (HBRUSH)::GetStockObject(WHITE_BRUSH));
        bMore = pView->PrintPage(1, TRUE, pDC, rect.left, rect.top, rect.right, rect.bottom, FALSE);
    });
    // Everything, the wrapped line included, fits on page 1.
    EXPECT_FALSE(bMore);
    // SavePng returns the saved file's path, empty when saving failed.
    EXPECT_FALSE(picture.SavePng("editor_print").empty());
}
}  // namespace
