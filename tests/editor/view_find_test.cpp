// Find and replace in a source view: the dialog's notifications played on a
// small document, the proposed find text, Replace All undone in one step,
// and the dialog moved off the match it covers (picture editor_find.png).
#include "view_fixture.h"

#include <frame_fixture.h>

namespace
{
// A view that answers the wrap question as the test says and counts it.
class WrapView : public CSourceViewMfc
{
    DECLARE_DYNCREATE(WrapView)
public:
    BOOL AskWrapSearch(const CString&) override
    {
        ++s_nAsked;
        return s_bWrap;
    }
    static BOOL s_bWrap;
    static int s_nAsked;
};
IMPLEMENT_DYNCREATE(WrapView, CSourceViewMfc)
BOOL WrapView::s_bWrap = FALSE;
int WrapView::s_nAsked = 0;

const char kText[] =
    "alpha Beta alphabet\n"
    "beta alpha\n"
    "gamma";

const SourcePos kNone = { -1, -1 };
const DWORD kDown = FR_DOWN;
const DWORD kUp = 0;

// Sends the view the dialog's notification with these flags and texts, as
// the system's dialog does.
void Notify(CSourceViewMfc* pView, DWORD dwFlags, const char* pszFind, const char* pszReplace = "")
{
    CFindReplaceDialog dialog;
    dialog.m_fr.Flags = dwFlags;
    dialog.m_fr.lCustData = (LPARAM)&dialog;
    lstrcpyA(dialog.m_fr.lpstrFindWhat, pszFind);
    lstrcpyA(dialog.m_fr.lpstrReplaceWith, pszReplace);
    pView->SendMessage(CSourceViewMfc::s_nFindReplaceMessage, 0, (LPARAM)&dialog.m_fr);
}

void Place(CSourceViewMfc* pView, SourcePos caret, SourcePos selStart = kNone, SourcePos selEnd = kNone)
{
    pView->ClearSelection();
    if (selStart.line >= 0)
    {
        pView->SetAnchor(selStart);
        pView->ExtendSelection(selEnd);
    }
    pView->SetCaret(caret.column, caret.line);
}

const std::string kNotFound = "Cannot find the string 'alpha'";

TEST(SourceFind, FindNextFollowsDirectionCaseWholeWordAndWrap)
{
    struct Case
    {
        const char* pszName;
        SourcePos caret;
        DWORD dwFlags;
        const char* pszFind;
        BOOL bWrap;
        std::vector<SourcePos> matches;  // one per Find Next; kNone: not found
    } cases[] = {
        { "down", Pos(0, 0), kDown, "alpha", FALSE, { Pos(0, 0), Pos(11, 0), Pos(5, 1), kNone } },
        { "down whole word", Pos(0, 0), kDown | FR_WHOLEWORD, "alpha", FALSE, { Pos(0, 0), Pos(5, 1), kNone } },
        { "any case", Pos(0, 0), kDown, "BETA", FALSE, { Pos(6, 0), Pos(0, 1), kNone } },
        { "match case", Pos(0, 0), kDown | FR_MATCHCASE, "beta", FALSE, { Pos(0, 1), kNone } },
        { "up", Pos(10, 1), kUp, "alpha", FALSE, { Pos(5, 1), Pos(11, 0), Pos(0, 0), kNone } },
        { "up from the start", Pos(0, 0), kUp, "alpha", FALSE, { kNone } },
        { "down wraps", Pos(0, 2), kDown, "alpha", TRUE, { Pos(0, 0) } },
        { "up wraps", Pos(0, 0), kUp, "alpha", TRUE, { Pos(5, 1) } },
        { "nowhere even wrapped", Pos(0, 0), kDown, "delta", TRUE, { kNone } },
    };
    EditorHost host(kText, CSize(400, 240), EditorHost::kOneView, RUNTIME_CLASS(WrapView));
    CSourceViewMfc* pView = host.View();
    ErrorBoxes boxes;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        WrapView::s_bWrap = c.bWrap;
        WrapView::s_nAsked = 0;
        Place(pView, c.caret);
        int nNotFound = 0;
        for (size_t i = 0; i < c.matches.size(); i++)
        {
            Notify(pView, c.dwFlags | FR_FINDNEXT, c.pszFind);
            SourcePos want = c.matches[i];
            if (want.line < 0)
            {
                ++nNotFound;
                EXPECT_FALSE(pView->HasSelection()) << "press " << i;
                continue;
            }
            SourcePos wantEnd = Pos(want.column + (int)strlen(c.pszFind), want.line);
            EXPECT_EQ(Describe(want), Describe(pView->GetSelectionStart())) << "press " << i;
            EXPECT_EQ(Describe(wantEnd), Describe(pView->GetSelectionEnd())) << "press " << i;
            EXPECT_EQ(Describe(wantEnd), Describe(pView->GetCaret())) << "press " << i;
        }
        std::vector<std::string> shown = boxes.Take();
        EXPECT_EQ(nNotFound, (int)shown.size());
        if (!shown.empty())
        {
            EXPECT_EQ("Cannot find the string '" + std::string(c.pszFind) + "'", shown[0]);
        }
        EXPECT_EQ(c.bWrap ? 1 : nNotFound, WrapView::s_nAsked);
    }
    // The state keeps the last search for the next dialog.
    EXPECT_STREQ("delta", CSourceViewMfc::s_find.findText);
    EXPECT_EQ(0, CSourceViewMfc::s_find.up);
}

TEST(SourceFind, ReplaceSelectsThenReplacesEachMatch)
{
    EditorHost host(kText);
    CSourceViewMfc* pView = host.View();
    ErrorBoxes boxes;
    // The first press selects the next match, each further one replaces it.
    Place(pView, Pos(1, 0));
    struct Step
    {
        const char* pszText;  // the document after the press
        SourcePos selected;   // kNone: nothing selected, not found shown
    } steps[] = {
        { kText, Pos(11, 0) },
        { "alpha Beta omegabet\nbeta alpha\ngamma", Pos(5, 1) },
        { "alpha Beta omegabet\nbeta omega\ngamma", kNone },
    };
    for (const Step& s : steps)
    {
        Notify(pView, kDown | FR_REPLACE, "alpha", "omega");
        EXPECT_EQ(s.pszText, host.doc.Text());
        if (s.selected.line >= 0)
            EXPECT_EQ(Describe(s.selected), Describe(pView->GetSelectionStart()));
        else
            EXPECT_FALSE(pView->HasSelection());
    }
    EXPECT_EQ(std::vector<std::string>{ kNotFound }, boxes.Take());
}

// After one Replace All of pszFind in the text before: the document is
// pszWant, back to before with one Undo and forward again with Redo; or,
// with pszWant NULL, the not-found message was shown and nothing changed.
void CheckReplaceAll(EditorHost& host, ErrorBoxes& boxes, const std::string& before, const char* pszFind,
                     const char* pszWant)
{
    std::vector<std::string> shown = boxes.Take();
    if (pszWant == NULL)
    {
        EXPECT_EQ(std::vector<std::string>{ "Cannot find the string '" + std::string(pszFind) + "'" }, shown);
        EXPECT_EQ(before, host.doc.Text());
        EXPECT_FALSE(host.doc.CanUndo());
        return;
    }
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(pszWant, host.doc.Text());
    host.doc.Undo();
    EXPECT_EQ(before, host.doc.Text());
    EXPECT_FALSE(host.doc.CanUndo());
    host.doc.Redo();
    EXPECT_EQ(pszWant, host.doc.Text());
}

TEST(SourceFind, ReplaceAllIsOneUndoableStep)
{
    struct Case
    {
        const char* pszName;
        SourcePos selStart, selEnd;  // kNone: no selection, the whole document
        DWORD dwFlags;
        const char* pszFind;
        const char* pszWant;         // NULL: nothing found, unchanged
    } cases[] = {
        { "document", kNone, kNone, kUp, "alpha", "xy Beta xybet\nbeta xy\ngamma" },
        { "document whole word", kNone, kNone, kDown | FR_WHOLEWORD, "alpha", "xy Beta alphabet\nbeta xy\ngamma" },
        { "selection", Pos(6, 0), Pos(10, 1), kDown, "alpha", "alpha Beta xybet\nbeta xy\ngamma" },
        { "selection match case", Pos(0, 0), Pos(4, 1), kDown | FR_MATCHCASE, "beta", "alpha Beta alphabet\nxy alpha\ngamma" },
        { "not found in the selection", Pos(0, 2), Pos(5, 2), kDown, "alpha", NULL },
    };
    EditorHost host(kText);
    CSourceViewMfc* pView = host.View();
    ErrorBoxes boxes;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        host.SetText(kText);
        Place(pView, Pos(0, 0), c.selStart, c.selEnd);
        Notify(pView, c.dwFlags | FR_REPLACEALL, c.pszFind, "xy");
        CheckReplaceAll(host, boxes, kText, c.pszFind, c.pszWant);
    }
}

// Replace All over a column block (an Alt drag) replaces only the matches
// that lie wholly within the block's columns, as one undo step; the text
// left and right of the block stays.
TEST(SourceFind, ReplaceAllKeepsToAColumnBlock)
{
    const char kGrid[] =
        "alpha alpha alpha\n"
        "xalpha alpha\n"
        "alpha";
    struct Case
    {
        const char* pszName;
        const char* pszBlock;
        const char* pszWant;  // NULL: nothing found, unchanged
    } cases[] = {
        { "matches inside and across the block's edges", "{Block 6 0 12 2}", "alpha xy alpha\nxalpha xy\nalpha" },
        { "only parts of matches inside", "{Block 2 0 8 1}", NULL },
    };
    EditorHost host(kGrid);
    host.Focus();
    CSourceViewMfc* pView = host.View();
    ErrorBoxes boxes;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        host.SetText(kGrid);
        pView->MoveCaret(0, 0, FALSE);
        host.Type(c.pszBlock);
        ASSERT_TRUE(pView->IsColumnMode());
        Notify(pView, kDown | FR_REPLACEALL, "alpha", "xy");
        CheckReplaceAll(host, boxes, kGrid, "alpha", c.pszWant);
    }
}

// Replace All, its Undo and its Redo over a document longer than the
// window, with a second view of it: the focused view ends with its caret at
// the last edit, scrolled into view; the other keeps its caret on the same
// text and repaints the changed text.
TEST(SourceFind, ReplaceAllUpdatesEveryView)
{
    const int kLines = 60;
    const SourcePos kOtherCaret = Pos(14, 50);  // before the 'y' of line 50
    std::string text;
    for (int i = 0; i < kLines; ++i)
    {
        text += i ? "\n" : "";
        text += i == 2 ? "alpha here" : i == 30 ? "an alpha" : i == 50 ? "x alpha alpha y" : "line";
    }
    EditorHost host(text, CSize(400, 240), EditorHost::kSourceSplitter);
    CSourceViewMfc* pFocused = host.View(0);
    CSourceViewMfc* pOther = host.View(1);
    pOther->SetCaret(kOtherCaret.column, kOtherCaret.line);
    host.Focus(0);
    ErrorBoxes boxes;
    struct Step
    {
        const char* pszName;
        std::function<void()> run;
        SourcePos focusedCaret;  // the last edit's caret
        SourcePos otherCaret;    // the 'y' of line 50, wherever it went
    } steps[] = {
        { "Replace All", [&] { Notify(pFocused, kDown | FR_REPLACEALL, "alpha", "omega_x"); }, Pos(17, 50), Pos(18, 50) },
        { "Undo", [&] { host.doc.Undo(); }, Pos(0, 2), kOtherCaret },
        { "Redo", [&] { host.doc.Redo(); }, Pos(17, 50), Pos(18, 50) },
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.pszName);
        pFocused->UpdateWindow();
        pOther->UpdateWindow();
        step.run();
        EXPECT_EQ(Describe(step.focusedCaret), Describe(pFocused->GetCaret()));
        EXPECT_FALSE(pFocused->HasSelection());
        CRect client;
        pFocused->GetClientRect(&client);
        CPoint caret = pFocused->GetCaretPoint();
        EXPECT_TRUE(client.PtInRect(caret)) << caret.x << "," << caret.y;
        EXPECT_EQ(Describe(step.otherCaret), Describe(pOther->GetCaret()));
        EXPECT_TRUE(::GetUpdateRect(pOther->m_hWnd, NULL, FALSE));
    }
    EXPECT_TRUE(boxes.Take().empty());
}

CFindReplaceDialog* OpenDialog()
{
    return static_cast<CFindReplaceDialog*>(CSourceViewMfc::s_find.dialog);
}

TEST(SourceFind, DialogProposesTheSelectionOrTheLastFindText)
{
    EditorHost host(kText);
    CSourceViewMfc* pView = host.View();
    host.Focus();
    lstrcpyA(CSourceViewMfc::s_find.findText, "gamma");
    struct Case
    {
        const char* pszName;
        SourcePos selStart, selEnd;
        const char* pszProposed;
    } cases[] = {
        { "one-line selection", Pos(6, 0), Pos(10, 0), "Beta" },
        { "selection over two lines", Pos(6, 0), Pos(4, 1), "gamma" },
        { "no selection", kNone, kNone, "gamma" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        Place(pView, Pos(0, 0), c.selStart, c.selEnd);
        pView->OnEditFindReplace(TRUE);
        ASSERT_TRUE(OpenDialog() != NULL);
        EXPECT_STREQ(c.pszProposed, OpenDialog()->GetFindString());
        EXPECT_TRUE(CSourceViewMfc::s_find.findOnly);
        // The other command closes this dialog and opens its own.
        HWND hFind = OpenDialog()->m_hWnd;
        pView->OnEditFindReplace(FALSE);
        ASSERT_TRUE(OpenDialog() != NULL);
        EXPECT_FALSE(::IsWindow(hFind));
        EXPECT_FALSE(CSourceViewMfc::s_find.findOnly);
        OpenDialog()->SendMessage(WM_CLOSE);
        EXPECT_TRUE(OpenDialog() == NULL);
    }
}

TEST(SourceFind, DialogMovesOffTheMatch)
{
    const int kScreen = 600;
    struct Case
    {
        const char* pszName;
        CRect dialog, match, want;
    } cases[] = {
        { "apart", CRect(0, 0, 100, 50), CRect(0, 100, 40, 116), CRect(0, 0, 100, 50) },
        { "covering, room below", CRect(0, 80, 100, 180), CRect(0, 100, 40, 116), CRect(0, 136, 100, 236) },
        { "covering, room above", CRect(0, 380, 100, 480), CRect(0, 400, 40, 416), CRect(0, 280, 100, 380) },
        { "above clamped to the top", CRect(0, 300, 100, 700), CRect(0, 400, 40, 416), CRect(0, 0, 100, 400) },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        CRect got = MoveDialogOffMatch(c.dialog, c.match, kScreen);
        EXPECT_TRUE(got.EqualRect(&c.want)) << got.left << "," << got.top << "," << got.right << "," << got.bottom;
    }

    // A match far down scrolls into view and the real dialog leaves it.
    std::string text = kText;
    for (int i = 0; i < 40; i++)
        text += "\nline " + std::to_string(i);
    text += "\nfind me here";
    EditorHost host(text, CSize(320, 160));
    CSourceViewMfc* pView = host.View();
    host.Focus();
    Place(pView, Pos(0, 0));
    lstrcpyA(CSourceViewMfc::s_find.findText, "");
    pView->OnEditFindReplace(TRUE);
    CFindReplaceDialog* pDialog = OpenDialog();
    ASSERT_TRUE(pDialog != NULL);
    SourceFindState state = CSourceViewMfc::s_find;
    state.text = "me";
    state.textLength = 2;
    state.up = state.matchCase = state.wholeWord = 0;
    state.column = state.line = 0;
    SourcePos found;
    ASSERT_TRUE(pView->FindNext(state, "me", found));
    EXPECT_EQ(Describe(Pos(5, 43)), Describe(found));
    CPoint at = pView->PositionToPoint(pView->IndexToDisplay(found.column, found.line), found.line);
    CRect match(at.x, at.y, at.x + 2 * pView->GetCharWidth(), at.y + pView->GetLineHeight());
    pView->ClientToScreen(&match);
    CRect dialog;
    pDialog->GetWindowRect(&dialog);
    pDialog->SetWindowPos(NULL, match.left - 20, match.top - dialog.Height() / 2, 0, 0,
                          SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    pView->ShowMatch("me", found.column, found.line, pDialog);

    // Scrolling may have moved the match: measure it again.
    at = pView->PositionToPoint(pView->IndexToDisplay(found.column, found.line), found.line);
    CRect client;
    pView->GetClientRect(&client);
    EXPECT_TRUE(client.PtInRect(at)) << "the match is out of view";
    match = CRect(at.x, at.y, at.x + 2 * pView->GetCharWidth(), at.y + pView->GetLineHeight());
    pView->ClientToScreen(&match);
    CRect moved, overlap;
    pDialog->GetWindowRect(&moved);
    EXPECT_FALSE(overlap.IntersectRect(&moved, &match));
    EXPECT_EQ(dialog.Size(), moved.Size());

    host.m_pFrame->UpdateWindow();
    pDialog->UpdateWindow();
    SettleWindows();
    RECT bounds;
    std::string path = Picture::OfWindows({ host.m_pFrame->m_hWnd, pDialog->m_hWnd }, &bounds).SavePng("editor_find");
    EXPECT_FALSE(path.empty());
    pDialog->SendMessage(WM_CLOSE);
}
}  // namespace
