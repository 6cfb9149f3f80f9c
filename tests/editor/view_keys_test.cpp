// Keystroke scripts on a focused source view: the text, the caret and the
// selection after each script.
#include "view_fixture.h"

namespace
{
const SourcePos kNone = { -1, -1 };

struct KeyCase
{
    const char* pszName;
    const char* pszText;
    DWORD dwOptions;  // SV_OPT_ bits switched on for the case
    SourcePos caret;  // where the script starts
    const char* pszScript;
    const char* pszExpected;
    SourcePos expectCaret;
    SourcePos selStart, selEnd;  // selEnd kNone: no selection
    BOOL bColumnMode;
};

// Two lines whose tabs put the same display column at different bytes.
const char kTabbed[] = "\tab\nabcdefgh\nx\tyz";

const KeyCase kCases[] = {
    // Virtual space: the caret goes past the end; typing pads with blanks,
    // Backspace there only moves.
    { "right past the end, type", "abc", 0, { 3, 0 }, "{Right}{Right}x", "abc  x", { 6, 0 }, {}, kNone },
    { "click past the end, type", "d\nabc", 0, { 0, 0 }, "{Click 7 1}x", "d\nabc    x", { 8, 1 }, {}, kNone },
    { "backspace in virtual space", "abc", 0, { 6, 0 }, "{BS}{BS}", "abc", { 4, 0 }, {}, kNone },
    // Tab columns: vertical moves keep the display column, not the byte.
    { "down keeps the display column", kTabbed, 0, { 2, 0 }, "{Down}", kTabbed, { 5, 1 }, {}, kNone },
    { "up into a tab's cells", kTabbed, 0, { 2, 1 }, "{Up}", kTabbed, { 0, 0 }, {}, kNone },
    { "down onto a tab line", kTabbed, 0, { 5, 1 }, "{Down}", kTabbed, { 3, 2 }, {}, kNone },
    { "tab typed", "ab", 0, { 1, 0 }, "{Tab}", "a\tb", { 2, 0 }, {}, kNone },
    { "tab as blanks", "ab", SV_OPT_TABSPACES, { 1, 0 }, "{Tab}", "a    b", { 5, 0 }, {}, kNone },
    // Overwrite mode (Insert toggles it; the script toggles it back).
    { "overwrite replaces", "abcd", 0, { 1, 0 }, "{Ins}XY{Ins}", "aXYd", { 3, 0 }, {}, kNone },
    { "overwrite past the end appends", "ab", 0, { 1, 0 }, "{Ins}XYZ{Ins}", "aXYZ", { 4, 0 }, {}, kNone },
    { "overwrite tab jumps a stop", "abcdefgh", 0, { 1, 0 }, "{Ins}{Tab}{Ins}", "abcdefgh", { 4, 0 }, {}, kNone },
    { "overwrite enter moves down", "abc\ndef", 0, { 2, 0 }, "{Ins}{Enter}{Ins}", "abc\ndef", { 0, 1 }, {}, kNone },
    { "overwrite enter on the last line", "abc", 0, { 1, 0 }, "{Ins}{Enter}{Ins}", "a\nbc", { 0, 1 }, {}, kNone },
    // Enter and auto-indent.
    { "enter auto-indents", "\t  ab", SV_OPT_AUTOINDENT, { 5, 0 }, "{Enter}x", "\t  ab\n\t  x", { 4, 1 }, {}, kNone },
    { "enter without auto-indent", "  ab", 0, { 4, 0 }, "{Enter}", "  ab\n", { 0, 1 }, {}, kNone },
    // Backspace and Delete.
    { "backspace joins lines", "ab\ncd", 0, { 0, 1 }, "{BS}", "abcd", { 2, 0 }, {}, kNone },
    { "backspace at the start does nothing", "ab", 0, { 0, 0 }, "{BS}", "ab", { 0, 0 }, {}, kNone },
    { "delete at the end joins lines", "ab\ncd", 0, { 2, 0 }, "{Del}", "abcd", { 2, 0 }, {}, kNone },
    { "delete past the end joins lines", "ab\ncd", 0, { 4, 0 }, "{Del}", "abcd", { 4, 0 }, {}, kNone },
    { "delete at the document's end", "ab", 0, { 2, 0 }, "{Del}", "ab", { 2, 0 }, {}, kNone },
    // Selections: Shift extends from the anchor; typing replaces.
    { "shift+right selects", "abcdef", 0, { 1, 0 }, "{+Right}{+Right}", "abcdef", { 3, 0 }, { 1, 0 }, { 3, 0 } },
    { "shift+left selects backwards", "abcdef", 0, { 4, 0 }, "{+Left}{+Left}", "abcdef", { 2, 0 }, { 2, 0 }, { 4, 0 } },
    { "typing replaces the selection", "abcdef", 0, { 1, 0 }, "{+Right}{+Right}X", "aXdef", { 2, 0 }, {}, kNone },
    { "escape drops the selection", "abcdef", 0, { 1, 0 }, "{+Right}{Esc}", "abcdef", { 2, 0 }, {}, kNone },
    { "ctrl+end goes to the end", "ab\ncd", 0, { 1, 0 }, "{^End}", "ab\ncd", { 2, 1 }, {}, kNone },
    // Tab and Shift+Tab on line selections.
    { "tab on one line replaces", "abcd", 0, { 1, 0 }, "{+Right}{+Right}{Tab}", "a\td", { 2, 0 }, {}, kNone },
    { "tab indents lines", "a\nb\nc", 0, { 0, 0 }, "{+Down}{+Right}{Tab}", "\ta\n\tb\nc", { 2, 1 }, { 0, 0 },
      { 2, 1 } },
    { "shift+tab unindents lines", "\ta\nb\n  c", 0, { 0, 0 }, "{+Down}{+Down}{+Right}{+Tab}", "a\nb\n c",
      { 2, 2 }, { 0, 0 }, { 2, 2 } },
    // Lines selected in the margin end at the start of the next line, which stays.
    { "tab leaves the line the selection ends at its start", "a\nb\nc", 0, { 0, 0 }, "{+Down}{+Down}{Tab}",
      "\ta\n\tb\nc", { 2, 1 }, { 0, 0 }, { 2, 1 } },
    { "shift+tab leaves the line the selection ends at its start", "\ta\n\tb\n\tc", 0, { 0, 0 },
      "{+Down}{+Down}{+Tab}", "a\nb\n\tc", { 1, 1 }, { 0, 0 }, { 1, 1 } },
    // Column blocks (Alt-drag): indent, unindent, and both deletes.
    { "tab indents a block", "abc\ndef", 0, { 0, 0 }, "{Block 1 0 2 1}{Tab}", "a\tbc\nd\tef",
      { 3, 1 }, { 2, 0 }, { 3, 1 }, TRUE },
    { "tab indents a block dragged leftwards", "abc\ndef", 0, { 0, 0 }, "{Block 2 0 1 1}{Tab}", "a\tbc\nd\tef",
      { 2, 1 }, { 3, 0 }, { 2, 1 }, TRUE },
    { "shift+tab unindents a block", "abc\ndef", 0, { 0, 0 }, "{Block 1 0 2 1}{Tab}{+Tab}", "abc\ndef",
      { 2, 1 }, { 1, 0 }, { 2, 1 }, TRUE },
    { "delete takes a block", "abcd\nefgh\nij", 0, { 0, 0 }, "{Block 1 0 3 2}{Del}", "ad\neh\ni",
      { 1, 0 }, {}, kNone },
    { "backspace takes a block as delete does", "abcd\nefgh\nij", 0, { 0, 0 }, "{Block 1 0 3 2}{BS}", "ad\neh\ni",
      { 1, 0 }, {}, kNone },
    // Word moves.
    { "ctrl+right over words", "foo bar(x) y", 0, { 0, 0 }, "{^Right}{^Right}{^Right}", "foo bar(x) y",
      { 8, 0 }, {}, kNone },
    { "ctrl+left over words", "foo bar(x) y", 0, { 12, 0 }, "{^Left}{^Left}{^Left}", "foo bar(x) y",
      { 8, 0 }, {}, kNone },
    { "ctrl+right to the next line", "ab\n  cd", 0, { 2, 0 }, "{^Right}", "ab\n  cd", { 2, 1 }, {}, kNone },
    { "enter auto-indents tabs as blanks", "\tab", SV_OPT_AUTOINDENT | SV_OPT_TABSPACES, { 3, 0 }, "{Enter}",
      "\tab\n    ", { 4, 1 }, {}, kNone },
    // The mouse: Shift+click extends from the anchor, a plain click drops
    // the selection, a drag in the margin takes whole lines, a double-click
    // a word.
    { "shift+click extends", "abcdef", 0, { 1, 0 }, "{+Click 4 0}", "abcdef", { 4, 0 }, { 1, 0 }, { 4, 0 } },
    { "click drops the selection", "abcdef", 0, { 1, 0 }, "{+Right}{Click 4 0}", "abcdef", { 4, 0 }, {}, kNone },
    { "margin drag takes lines", "a\nb\nc\nd", SV_OPT_MARGIN, { 0, 0 }, "{Drag -2 0 -2 1}", "a\nb\nc\nd",
      { 0, 2 }, { 0, 0 }, { 0, 2 } },
    { "double-click takes a word", "foo bar_1(x)", 0, { 0, 0 }, "{DblClick 5 0}", "foo bar_1(x)",
      { 9, 0 }, { 4, 0 }, { 9, 0 } },
    // Home and End.
    { "home and end", "abc\ndefg", 0, { 1, 1 }, "{End}", "abc\ndefg", { 4, 1 }, {}, kNone },
    { "ctrl+home", "abc\ndefg", 0, { 2, 1 }, "{^Home}", "abc\ndefg", { 0, 0 }, {}, kNone },
};

TEST(SourceViewKeys, ScriptsGiveTextCaretAndSelection)
{
    EditorHost host;
    host.Focus();
    CSourceViewMfc* pView = host.View();
    ErrorBoxes boxes;
    for (const KeyCase& c : kCases)
    {
        SCOPED_TRACE(c.pszName);
        CSourceView::s_dwOptions = c.dwOptions;
        host.SetText(c.pszText);
        pView->OnUpdate(NULL, 0, NULL);
        pView->MoveCaret(c.caret.column, c.caret.line, FALSE);
        host.Type(c.pszScript);
        EXPECT_EQ(c.pszExpected, host.doc.Text());
        EXPECT_EQ(Describe(c.expectCaret), Describe(pView->GetCaret()));
        if (c.selEnd.column < 0)
            EXPECT_FALSE(pView->HasSelection())
                << Describe(pView->GetSelectionStart()) << "-" << Describe(pView->GetSelectionEnd());
        else
        {
            EXPECT_EQ(Describe(c.selStart) + "-" + Describe(c.selEnd),
                      Describe(pView->GetSelectionStart()) + "-" + Describe(pView->GetSelectionEnd()));
            EXPECT_EQ(c.bColumnMode, pView->IsColumnMode());
        }
        EXPECT_FALSE(CSourceView::s_bOverwrite);
        EXPECT_TRUE(boxes.Take().empty());
        // Every script is one or more steps the history takes back.
        while (host.doc.CanUndo())
            host.doc.Undo();
        EXPECT_EQ(c.pszText, host.doc.Text());
    }
    CSourceView::s_dwOptions = 0;
}
}  // namespace
