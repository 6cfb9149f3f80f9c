// Replace All of a word in the 100,000-line script of the editor benchmarks,
// asked of a source view through the find dialog's notification, and the
// one Undo that takes it back; each beside Python's str.replace of the same
// word on the same text (replace_all_anchor.py, run first by make bench).
// The best of a few rounds; each round's text is checked.
#include "bench_script.h"

#include <bench_anchor.h>
#include <bench_clock.h>

#include <editor/source_view_wnd.h>
#include <line_doc.h>

#include <stdio.h>

#include <algorithm>
#include <string>

namespace
{
const int kRounds = 3;
const char kWord[] = "total";
const char kReplacement[] = "grand_total";
const CRect kClient(0, 0, 640, 480);

CWinApp g_app(TEXT("Editor Replace All bench"));

int CountOf(const std::string& text, const std::string& word)
{
    int n = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size()))
        ++n;
    return n;
}

// Replace All as the find dialog asks for it: down, matching case, over
// the whole document (no selection).
void ReplaceAll(CSourceViewMfc* pView)
{
    CFindReplaceDialog dialog;
    dialog.m_fr.Flags = FR_REPLACEALL | FR_DOWN | FR_MATCHCASE;
    dialog.m_fr.lCustData = (LPARAM)&dialog;
    lstrcpyA(dialog.m_fr.lpstrFindWhat, kWord);
    lstrcpyA(dialog.m_fr.lpstrReplaceWith, kReplacement);
    pView->SendMessage(CSourceViewMfc::s_nFindReplaceMessage, 0, (LPARAM)&dialog.m_fr);
    pView->UpdateWindow();
}

void Print(const char* pszStep, double seconds, double anchor)
{
    if (anchor > 0)
        printf("%-34s %8.3f s, anchor Python str.replace %8.4f s, ratio %.1f\n", pszStep, seconds, anchor,
               seconds / anchor);
    else
        printf("%-34s %8.3f s (no anchor)\n", pszStep, seconds);
}
}  // namespace

int main()
{
    std::string script = MakeBenchScript();
    CLineDoc doc;
    doc.m_bAutoDelete = FALSE;
    doc.m_lines.clear();
    size_t start = 0;
    for (size_t end; (end = script.find("\r\n", start)) != std::string::npos; start = end + 2)
        doc.m_lines.push_back(script.substr(start, end - start));
    doc.m_lines.push_back(script.substr(start));
    doc.m_flags.assign(doc.m_lines.size(), 0);
    doc.RescanLines(0, doc.GetLineCount());
    const std::string original = doc.Text();

    CCreateContext context;
    context.m_pNewViewClass = RUNTIME_CLASS(CSourceViewMfc);
    context.m_pCurrentDoc = &doc;
    CFrameWnd* pFrame = new CFrameWnd;
    pFrame->Create(NULL, TEXT("Source view"), WS_OVERLAPPEDWINDOW, kClient, NULL, NULL, 0, &context);
    CSourceViewMfc* pView =
        static_cast<CSourceViewMfc*>(CWnd::FromHandlePermanent(::GetDlgItem(*pFrame, AFX_IDW_PANE_FIRST)));
    pFrame->InitialUpdateFrame(&doc, TRUE);
    pView->SetFocus();
    pView->UpdateWindow();

    int nMatches = CountOf(original, kWord);
    double replaceBest = 1e9, undoBest = 1e9;
    bool bCorrect = true;
    for (int i = 0; i < kRounds; i++)
    {
        double t0 = Now();
        ReplaceAll(pView);
        double t1 = Now();
        std::string replaced = doc.Text();
        doc.Undo();
        pView->UpdateWindow();
        double t2 = Now();
        bCorrect = bCorrect && CountOf(replaced, kReplacement) == nMatches && doc.Text() == original;
        replaceBest = std::min(replaceBest, t1 - t0);
        undoBest = std::min(undoBest, t2 - t1);
    }
    pFrame->DestroyWindow();

    double anchor = AnchorValue("PYTHON_REPLACE_SECONDS");
    double anchorCount = AnchorValue("PYTHON_REPLACE_COUNT");
    double anchorBytes = AnchorValue("PYTHON_TEXT_BYTES");
    printf("\"%s\" to \"%s\" in %d lines (%d matches, %d bytes): text after Replace All and Undo %s\n", kWord,
           kReplacement, kBenchScriptLines, nMatches, (int)script.size(), bCorrect ? "right" : "WRONG");
    if (anchor > 0 && (anchorCount != nMatches || anchorBytes != (double)script.size()))
    {
        printf("the anchor counted %.0f matches in %.0f bytes: not the same text\n", anchorCount, anchorBytes);
        anchor = -1;
    }
    Print("Replace All", replaceBest, anchor);
    Print("Undo of the Replace All", undoBest, anchor);
    Print("Replace All and Undo", replaceBest + undoBest, anchor);
    return bCorrect ? 0 : 1;
}
