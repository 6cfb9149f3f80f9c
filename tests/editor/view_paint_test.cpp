// Token colours, selections and marked lines sampled from the view painted
// into a memory DC, cell by cell (cell sizes come from the view's font).
#include "view_fixture.h"

#include <map>

namespace
{
const COLORREF kNoGlyph = CLR_INVALID;
const COLORREF kBlue = 0xB40000;  // symbols, and marked lines
const WORD kMarked = 0x8000;

struct CellColours
{
    COLORREF back;  // the commonest colour of the cell
    std::vector<COLORREF> glyph;  // every other colour in it
};

CellColours Sample(const Picture& picture, CSourceView* pView, int nColumn, int nLine)
{
    CPoint at = pView->PositionToPoint(nColumn, nLine);
    std::map<COLORREF, int> counts;
    for (int y = at.y; y < at.y + pView->GetLineHeight(); y++)
        for (int x = at.x; x < at.x + pView->GetCharWidth(); x++)
            counts[picture.At(x, y)]++;
    CellColours cell = { kNoGlyph, {} };
    int nMost = 0;
    for (const auto& entry : counts)
        if (entry.second > nMost)
        {
            nMost = entry.second;
            cell.back = entry.first;
        }
    for (const auto& entry : counts)
        if (entry.first != cell.back)
            cell.glyph.push_back(entry.first);
    return cell;
}

std::string Hex(COLORREF c)
{
    char text[16];
    sprintf(text, "%06lX", (unsigned long)c);
    return text;
}

struct Expect
{
    int nColumn, nLine;
    COLORREF back;
    COLORREF glyph;  // kNoGlyph: a blank cell
};

struct Scene
{
    const char* pszName;
    DWORD dwOptions;
    const char* pszScript;  // selects
    std::vector<Expect> cells;
    int nScrollColumns = 0;  // scrolled right after the script
};

const char kText[] = "abc 123 1.5 = x\n\tab cd\nxy\nabcdefgh\nmarked";

TEST(SourceViewPaint, TokensSelectionsAndMarksHaveTheirColours)
{
    EditorHost host(kText);
    host.Focus();
    CSourceViewMfc* pView = host.View();
    host.doc.SetLineFlags(4, kMarked);
    const COLORREF window = ::GetSysColor(COLOR_WINDOW), text = ::GetSysColor(COLOR_WINDOWTEXT);
    const COLORREF high = ::GetSysColor(COLOR_HIGHLIGHT), highText = ::GetSysColor(COLOR_HIGHLIGHTTEXT);
    const Scene scenes[] = {
        { "token colours", 0, "",
          {
              { 0, 0, window, kBlue },       // symbol
              { 4, 0, window, 0x505000 },    // integer
              { 8, 0, window, 0x505050 },    // float
              { 12, 0, window, text },       // another character: the default style's colour
              { 14, 0, window, kBlue },
              { 15, 0, window, kNoGlyph },   // the line break's blank
              { 0, 4, kBlue, 0xFFFFFF },     // a marked line: white on blue
              { 10, 4, kBlue, kNoGlyph },
          } },
        { "stream selection", 0, "{Right}{Right}{+Down}{+Right}{+Right}",
          {
              { 1, 0, window, kBlue },
              { 2, 0, high, highText },
              { 15, 0, high, kNoGlyph },     // the line break shows as one selected cell
              { 16, 0, window, kNoGlyph },   // and nothing right of it
              { 0, 1, high, kNoGlyph },      // a tab's cells
              { 4, 1, high, highText },
              { 5, 1, window, kBlue },
          } },
        { "column block", 0, "{Block 2 0 6 2}",
          {
              { 1, 0, window, kBlue },
              { 2, 0, high, highText },
              { 5, 0, high, highText },
              { 6, 0, window, 0x505000 },
              { 1, 1, window, kNoGlyph },    // a block edge inside a tab's cells
              { 2, 1, high, kNoGlyph },
              { 5, 1, high, highText },
              { 6, 1, window, kNoGlyph },
              { 1, 2, window, kBlue },       // right of a short line the block is filled
              { 3, 2, high, kNoGlyph },
              { 5, 2, high, kNoGlyph },
              { 6, 2, window, kNoGlyph },
          } },
        // With a margin a marked line keeps its colours (its box is below).
        { "margin", SV_OPT_MARGIN, "",
          {
              { 0, 4, window, kBlue },
              { -3, 3, window, kNoGlyph },
          } },
        // A fixed margin stays when the text scrolls right: the cells
        // under it show no text.
        { "fixed margin scrolled", SV_OPT_MARGIN | SV_OPT_FIXEDMARGIN, "",
          {
              { 0, 0, window, kNoGlyph },
              { 1, 0, window, kNoGlyph },
              { 2, 0, window, kBlue },
              { 4, 0, window, 0x505000 },
          },
          2 },
    };
    for (const Scene& scene : scenes)
    {
        SCOPED_TRACE(scene.pszName);
        CSourceView::s_dwOptions = scene.dwOptions;
        pView->OnUpdate(NULL, 0, NULL);
        pView->MoveCaret(0, 0, FALSE);
        host.Type(scene.pszScript);
        pView->ScrollTo(scene.nScrollColumns, 0);
        Picture picture = host.Render();
        for (const Expect& e : scene.cells)
        {
            SCOPED_TRACE("cell " + std::to_string(e.nColumn) + ", " + std::to_string(e.nLine));
            CellColours cell = Sample(picture, pView, e.nColumn, e.nLine);
            EXPECT_EQ(Hex(e.back), Hex(cell.back));
            if (e.glyph == kNoGlyph)
                EXPECT_TRUE(cell.glyph.empty()) << Hex(cell.glyph[0]);
            else
                EXPECT_TRUE(std::find(cell.glyph.begin(), cell.glyph.end(), e.glyph) != cell.glyph.end())
                    << "no " << Hex(e.glyph) << " among " << cell.glyph.size();
        }
        if (scene.dwOptions == SV_OPT_MARGIN)
        {
            // The marked line's box in the margin, in the middle of its cells.
            CPoint box = pView->PositionToPoint(-2, 4);
            EXPECT_EQ(Hex(kBlue), Hex(picture.At(box.x, box.y + pView->GetLineHeight() / 2)));
            CPoint plain = pView->PositionToPoint(-2, 3);
            EXPECT_EQ(Hex(window), Hex(picture.At(plain.x, plain.y + pView->GetLineHeight() / 2)));
        }
    }
    CSourceView::s_dwOptions = 0;
}

// A line broken or joined moves the lines after it, and their marks in a
// fixed margin with them: that margin is painted again, not only the text.
TEST(SourceViewPaint, ALineBrokenOrJoinedRepaintsTheMarginOfTheLinesItMoves)
{
    EditorHost host(kText);
    host.Focus();
    CSourceViewMfc* pView = host.View();
    CSourceView::s_dwOptions = SV_OPT_MARGIN | SV_OPT_FIXEDMARGIN;
    pView->OnUpdate(NULL, 0, NULL);
    host.doc.SetLineFlags(4, kMarked);
    pView->MoveCaret(0, 0, FALSE);
    const struct Edit {
        const char* pszName;
        const char* pszKeys;
    } edits[] = {{"broken", "{Enter}"}, {"joined", "{BS}"}};
    for (const Edit& edit : edits)
    {
        SCOPED_TRACE(edit.pszName);
        pView->UpdateWindow();
        host.Type(edit.pszKeys);
        HRGN update = ::CreateRectRgn(0, 0, 0, 0);
        ::GetUpdateRgn(pView->m_hWnd, update, FALSE);
        for (int nLine : {4, 5})
        {
            CPoint margin = pView->PositionToPoint(-2, nLine) + CPoint(0, pView->GetLineHeight() / 2);
            EXPECT_TRUE(::PtInRegion(update, margin.x, margin.y)) << "line " << nLine;
        }
        ::DeleteObject(update);
    }
    CSourceView::s_dwOptions = 0;
}
}  // namespace
