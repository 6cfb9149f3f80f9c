// The source view window: scroll bars, the wheel alone and in splitters,
// views that follow another view's edits, and the error box.
#include "view_fixture.h"

namespace
{
std::string Lines(int nCount)
{
    std::string text;
    for (int i = 0; i < nCount; i++)
        text += (i ? "\n" : "") + std::string("line ") + std::to_string(i);
    return text;
}

int ScrollLine(CSourceViewMfc* pView)
{
    // The view's scroll position counts in lines and columns, not pixels; ScrollTo(0, 1000) below
    // reads back as 99, so y is the index of the top line.
    return pView->GetScrollPosition().y;
}

TEST(SourceViewWindow, ScrollBarsCountLinesAndColumns)
{
    EditorHost host(Lines(100));
    CSourceViewMfc* pView = host.View();
    CRect client;
    pView->GetClientRect(&client);
    // The page is the number of whole lines that fit, less one; for example a 200-pixel client
    // with 16-pixel lines gives 12 - 1 = 11.
    int nPageLines = client.Height() / pView->GetLineHeight() - 1;
    int nPageColumns = client.Width() / pView->GetCharWidth() - 1;
    SCROLLINFO si = { sizeof(si), SIF_ALL };
    ASSERT_TRUE(::GetScrollInfo(pView->m_hWnd, SB_VERT, &si));
    // nMax is set so the highest position, nMax - nPage + 1, works out to 99 for any page size:
    // with 11, nMax is 109 and 109 - 11 + 1 = 99, which puts the last line at the top.
    EXPECT_EQ(100 + nPageLines - 2, si.nMax);
    EXPECT_EQ((UINT)nPageLines, si.nPage);
    ASSERT_TRUE(::GetScrollInfo(pView->m_hWnd, SB_HORZ, &si));
    // The horizontal range has the same form, built on 1024 * 4 columns.
    EXPECT_EQ(1024 * 4 + nPageColumns - 2, si.nMax);

    // Bar messages and ScrollTo, clamped so that the last line can reach the top.
    struct Case
    {
        UINT nMessage, nCode;
        int nLine;
    } cases[] = {
        { WM_VSCROLL, SB_LINEDOWN, 1 },
        { WM_VSCROLL, SB_PAGEDOWN, 1 + nPageLines },
        { WM_VSCROLL, SB_LINEUP, nPageLines },
        { WM_VSCROLL, SB_PAGEUP, 0 },
        { WM_VSCROLL, SB_LINEUP, 0 },
    };
    for (const Case& c : cases)
    {
        pView->SendMessage(c.nMessage, c.nCode, 0);
        EXPECT_EQ(c.nLine, ScrollLine(pView)) << c.nCode;
    }
    // A page to the right moves the view by 10 columns.
    pView->SendMessage(WM_HSCROLL, SB_PAGERIGHT, 0);
    EXPECT_EQ(10, pView->GetScrollPosition().x);
    pView->ScrollTo(0, 1000);
    EXPECT_EQ(99, ScrollLine(pView));

    // A shorter document scrolls a view that stood past its end back.
    pView->ScrollTo(0, 90);
    // The delete must go through the focused view, so focus comes before the selection is made.
    host.Focus();
    pView->SetAnchor(Pos(0, 40));
    pView->ExtendSelection(Pos(0, 99));
    host.Type("{Del}");
    EXPECT_EQ(41, host.doc.GetLineCount());
    EXPECT_EQ(40, ScrollLine(pView));
}

TEST(SourceViewWindow, WheelScrollsThreeLinesANotch)
{
    EditorHost host(Lines(100));
    CSourceViewMfc* pView = host.View();
    struct Case
    {
        short nDelta;
        int nLine;  // after the delta
    } cases[] = {
        { -120, 3 }, { -240, 9 }, { 120, 6 },
        // Small deltas add up until they make a notch.
        { -40, 6 }, { -40, 6 }, { -40, 9 }, { 60, 9 }, { 60, 6 },
    };
    for (const Case& c : cases)
    {
        // The delta goes in the high word of wParam and no keys are held. A negative delta scrolls
        // down, and 120 is one notch.
        pView->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, c.nDelta), 0);
        EXPECT_EQ(c.nLine, ScrollLine(pView)) << c.nDelta;
    }
}

TEST(SourceViewWindow, SourceSplitterScrollsItsRowTogether)
{
    struct Case
    {
        EditorHost::Layout layout;
        int nLines;  // of both panes after a notch
    } cases[] = {
        { EditorHost::kSourceSplitter, 3 },
        { EditorHost::kPlainSplitter, 0 },  // a plain splitter leaves the wheel alone
    };
    for (const Case& c : cases)
    {
        EditorHost host(Lines(100), CSize(200, 200), c.layout);
        host.m_pSplitter->SetActivePane(0, 0);
        host.View(0)->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, -120), 0);
        EXPECT_EQ(c.nLines, ScrollLine(host.View(0)));
        EXPECT_EQ(c.nLines, ScrollLine(host.View(1)));
    }
}

TEST(SourceViewWindow, UnfocusedViewKeepsCaretAndSelectionOnTheirText)
{
    EditorHost host("a\nb\nc\nxyz\nw", CSize(200, 200), EditorHost::kSourceSplitter);
    CSourceViewMfc* pOther = host.View(1);
    pOther->MoveCaret(2, 3, FALSE);
    pOther->SetAnchor(Pos(1, 3));
    pOther->ExtendSelection(Pos(1, 4));
    host.Focus(0);
    struct Case
    {
        const char* pszName;
        SourcePos at;
        const char* pszScript;
        SourcePos caret, selStart, selEnd;
    } cases[] = {
        { "lines inserted above", { 0, 0 }, "{Enter}{Enter}", { 2, 5 }, { 1, 5 }, { 1, 6 } },
        { "columns inserted before on the line", { 0, 5 }, "12", { 4, 5 }, { 3, 5 }, { 1, 6 } },
        { "lines deleted above", { 0, 2 }, "{BS}{BS}", { 4, 3 }, { 3, 3 }, { 1, 4 } },
        { "text deleted before on the line", { 2, 3 }, "{BS}{BS}", { 2, 3 }, { 1, 3 }, { 1, 4 } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        host.View(0)->MoveCaret(c.at.column, c.at.line, FALSE);
        host.Type(c.pszScript, 0);
        EXPECT_EQ(Describe(c.caret), Describe(pOther->GetCaret()));
        EXPECT_EQ(Describe(c.selStart) + "-" + Describe(c.selEnd),
                  Describe(pOther->GetSelectionStart()) + "-" + Describe(pOther->GetSelectionEnd()));
    }
    // Focus given after the document shrank puts the caret on its last line.
    host.SetText("short");
    host.Focus(1);
    EXPECT_EQ(Describe(Pos(5, 0)), Describe(pOther->GetCaret()));
    EXPECT_FALSE(pOther->HasSelection());
}

TEST(SourceViewWindow, FailedEditsShowOneErrorBox)
{
    EditorHost host;
    host.Focus();
    ErrorBoxes boxes;
    struct Case
    {
        const char* pszName;
        std::string text;
        BOOL bReadOnly;
        const char* pszScript;
        const char* pszBox;
    } cases[] = {
        { "line too long", std::string(1024, 'a'), FALSE, "x", "Command failed. Maximum line length exceeded." },
        { "read-only", "abc", TRUE, "x", "Command failed. Document is read-only." },
        { "read-only enter", "abc", TRUE, "{Enter}", "Command failed. Document is read-only." },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        // Each case resets the text and the read-only flag, so a case does not depend on the one
        // before it.
        host.SetText(c.text);
        host.doc.SetReadOnly(c.bReadOnly);
        host.View()->MoveCaret(0, 0, FALSE);
        host.Type(c.pszScript);
        EXPECT_EQ(c.text, host.doc.Text());
        EXPECT_EQ(std::vector<std::string>{ c.pszBox }, boxes.Take());
        EXPECT_EQ((UINT)MB_ICONERROR, boxes.LastType() & MB_ICONMASK);
        // A failed edit leaves the text unchanged and does not move the caret.
        EXPECT_EQ(Describe(Pos(0, 0)), Describe(host.View()->GetCaret()));
    }
    host.doc.SetReadOnly(FALSE);
}
}  // namespace
