// A script coloured by the user's token table in two source views side by
// side, one with a stream selection and one with a column block: the
// picture editor_view.png.
#include "view_fixture.h"

#include <editor/source_language.h>
#include <frame_fixture.h>

namespace
{
// A BASIC-like language: ' comments, "strings", a few reserved words.
class ScriptLanguage : public CSourceLanguage
{
public:
    ScriptLanguage() : CSourceLanguage("", "", "'", '"')
    {
        for (const char* pszWord : { "Sub", "End", "Dim", "As", "Integer", "For", "To", "Next", "If", "Then", "Print" })
            m_keywords.AddKeyword(pszWord);
    }
    BOOL IsReservedWord(const char* pszText, int nLength) override
    {
        return m_keywords.IsKeyword(pszText, nLength, FALSE);
    }

private:
    CKeywordTable m_keywords;
};

const char kScript[] =
    "' Rotates the log files\n"
    "Sub Main()\n"
    "\tDim count As Integer\n"
    "\tcount = 0\n"
    "\tFor i = 1 To 10\n"
    "\t\tIf Exists(\"log\" & i) Then count = count + 1\n"
    "\tNext\n"
    "\tPrint \"rotated \"; count; 2.5\n"
    "End Sub";

TEST(SourceViewPicture, ColouredScriptWithStreamAndColumnSelections)
{
    CDC screen;
    screen.Attach(::GetDC(NULL));
    ASSERT_TRUE(CreateScreenFonts(10, screen.GetDeviceCaps(LOGPIXELSX)));
    ::ReleaseDC(NULL, screen.Detach());
    ScriptLanguage language;
    EditorHost host(kScript, CSize(300, 200), EditorHost::kSourceSplitter, RUNTIME_CLASS(TableView));
    host.doc.m_pLanguage = &language;
    host.doc.RescanLines(0, host.doc.GetLineCount());
    host.doc.UpdateAllViews(NULL);

    // The table's colours, in the table's fonts.
    Picture plain = host.Render(0);
    struct Case
    {
        int nColumn, nLine;  // a display cell
        int nToken;
    } cases[] = {
        { 2, 0, TOKEN_COMMENT }, { 0, 1, TOKEN_RESERVED }, { 12, 3, TOKEN_INTEGER }, { 19, 5, TOKEN_STRING },
    };
    for (const Case& c : cases)
    {
        CSourceViewMfc* pView = host.View(0);
        DWORD dwColour = 0;
        ASSERT_TRUE(g_tokenStyles[c.nToken].GetForeColour(dwColour, FALSE));
        CPoint at = pView->PositionToPoint(c.nColumn, c.nLine);
        bool bFound = false;
        for (int y = at.y; y < at.y + pView->GetLineHeight(); y++)
            for (int x = at.x; x < at.x + pView->GetCharWidth(); x++)
                bFound = bFound || plain.At(x, y) == CSourceView::ResolveColour(dwColour);
        EXPECT_TRUE(bFound) << "token " << c.nToken;
    }

    // Left: a stream selection over three lines; right: a column block.
    host.Focus(0);
    host.View(0)->MoveCaret(7, 2, FALSE);
    host.Type("{+Down}{+Down}{+Right}{+Right}{+Right}", 0);
    host.Focus(1);
    host.Type("{Block 4 3 13 6}", 1);
    host.View(1)->SendMessage(WM_KILLFOCUS);
    SettleWindows();
    std::string path = Picture::OfWindow(host.m_pFrame->m_hWnd).SavePng("editor_view");
    EXPECT_FALSE(path.empty());
    DeleteScreenFonts();
}
}  // namespace
