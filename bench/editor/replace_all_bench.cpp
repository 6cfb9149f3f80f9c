// Replace All of a word in the 100,000-line script of the editor benchmarks,
// asked of a source view through the find dialog's notification, and the
// one Undo that takes it back; each beside Python's str.replace of the same
// word on the same text (replace_all_anchor.py, run first by make bench).
// The view has the focus, so it moves its caret to the last replacement (and
// to the first after the Undo), scrolling and repainting; the same Replace
// All and Undo in a document without views give the text buffer's own share.
// The text is checked after each step.
#include "bench_script.h"
#include "bench_view.h"

#include <bench_anchor.h>
#include <bench_clock.h>

#include <stdio.h>
#include <string.h>

#include <string>

namespace
{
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

// The same Replace All and Undo in a document without views: the text
// buffer's own share of the time.
void BufferAlone(const std::string& script, double& replace, double& undo, bool& bCorrect)
{
    CLineDoc doc;
    BenchView::LoadLines(doc, script);
    const std::string original = doc.Text();
    SourceFindState state = {};
    state.text = kWord;
    state.textLength = (int)strlen(kWord);
    state.matchCase = 1;
    double t0 = Now();
    bCorrect = doc.Execute(new CReplaceAllAction(state, kReplacement, SourcePosAt(-1, -1))) != FALSE;
    double t1 = Now();
    bCorrect = bCorrect && CountOf(doc.Text(), kReplacement) == CountOf(original, kWord);
    double t2 = Now();
    doc.Undo();
    double t3 = Now();
    bCorrect = bCorrect && doc.Text() == original;
    replace = t1 - t0;
    undo = t3 - t2;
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
    BenchView bench(script, kClient);
    CLineDoc& doc = bench.doc;
    CSourceViewMfc* pView = bench.pView;
    const std::string original = doc.Text();

    int nMatches = CountOf(original, kWord);
    double t0 = Now();
    ReplaceAll(pView);
    double replace = Now() - t0;
    bool bCorrect = CountOf(doc.Text(), kReplacement) == nMatches;
    t0 = Now();
    doc.Undo();
    pView->UpdateWindow();
    double undo = Now() - t0;
    bCorrect = bCorrect && doc.Text() == original;

    double aloneReplace = 0, aloneUndo = 0;
    bool bAloneCorrect = false;
    BufferAlone(script, aloneReplace, aloneUndo, bAloneCorrect);
    bCorrect = bCorrect && bAloneCorrect;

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
    Print("Replace All", replace, anchor);
    Print("Undo of the Replace All", undo, anchor);
    Print("Replace All and Undo", replace + undo, anchor);
    Print("Replace All, no view", aloneReplace, anchor);
    Print("Undo of the Replace All, no view", aloneUndo, anchor);
    return bCorrect ? 0 : 1;
}
