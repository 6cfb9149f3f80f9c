// The source document: opening and saving through the framework's calls,
// the long-line question, failure messages, and the Undo and Redo commands.
#include "line_doc.h"

#include <temp_path.h>

#include <gtest/gtest.h>

#include <fstream>

namespace
{

// The message boxes shown, answered with one answer.
struct MessageBoxes
{
    // Shown is a function-local static so the static Capture handler can reach it; it keeps each
    // box's text and style flags, and the constructor clears it so a test sees only its own boxes.
    static std::vector<std::pair<std::string, UINT>>& Shown()
    {
        static std::vector<std::pair<std::string, UINT>> shown;
        return shown;
    }
    static int& Answer()
    {
        static int nAnswer = IDOK;
        return nAnswer;
    }
    // Capture stands in for the framework's message box: it records the box and returns the chosen
    // answer as the user's reply.
    static int Capture(LPCTSTR lpszText, UINT nType)
    {
        Shown().push_back({lpszText, nType});
        return Answer();
    }

    // The previous handler is saved here and put back by the destructor, so the capture lasts one
    // scope; two instances alive at once would share Shown and Answer.
    explicit MessageBoxes(int nAnswer) : m_pfnOld(AfxSetMessageBoxHandler(Capture))
    {
        Shown().clear();
        Answer() = nAnswer;
    }
    ~MessageBoxes() { AfxSetMessageBoxHandler(m_pfnOld); }

    AFX_MESSAGEBOX_HANDLER m_pfnOld;
};

// A line document that asks the user about long lines, as the source
// document does.
class AskingDoc : public CLineDoc
{
public:
    // Calls CSourceDocMfc's version by name, past any override in CLineDoc, so opening a file with
    // a long line asks the question the tests expect among the captured boxes.
    BOOL ConfirmLongLines() override { return CSourceDocMfc::ConfirmLongLines(); }
};

const char kLongLineQuestion[] =
    "The file contains a line which exceeds the maximum allowable length. This line (and all other long lines) "
    "will be wrapped onto following lines.";

TEST(SourceDocument, OpeningFiles)
{
    std::string longPath = TempPath("long.bas");
    // 1100 characters, then CRLF and "end"; when wrapping is accepted the test expects 3 lines, so
    // the long line is split in two.
    std::ofstream(longPath, std::ios::binary) << std::string(1100, 'x') << "\r\nend";
    std::string nulPath = TempPath("nul.bas");
    // The length argument keeps all three bytes; a plain literal would stop at the NUL.
    std::ofstream(nulPath, std::ios::binary) << std::string("a\0b", 3);
    const struct
    {
        const char* name;
        std::string path;
        int answer;
        BOOL opened;
        std::vector<std::string> messages;
        // Line count after the call; a refused or failed open leaves a single line.
        size_t lines;
    } cases[] = {
        {"long lines wrapped", longPath, IDOK, TRUE, {kLongLineQuestion}, 3},
        {"long lines cancelled", longPath, IDCANCEL, FALSE, {kLongLineQuestion}, 1},
        {"a file that is not text", nulPath, IDOK, FALSE, {"File error."}, 1},
        {"a missing file", TempPath("missing.bas"), IDOK, FALSE, {}, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh capture for each case clears the boxes of the case before.
        MessageBoxes boxes(c.answer);
        AskingDoc doc;
        EXPECT_EQ(c.opened, doc.OnOpenDocument(c.path.c_str()));
        std::vector<std::string> shown;
        for (const auto& box : MessageBoxes::Shown())
            shown.push_back(box.first);
        EXPECT_EQ(c.messages, shown);
        EXPECT_EQ(c.lines, doc.m_lines.size());
        if (c.opened)
        {
            // Only the wrapped case opens, and its first box is the question, so index 0 exists.
            EXPECT_EQ(MB_OKCANCEL | MB_ICONINFORMATION, MessageBoxes::Shown()[0].second);
            EXPECT_STRCASEEQ(c.path.c_str(), doc.GetPathName());
            EXPECT_FALSE(doc.IsModified());
        }
        else
        {
            // A refused or failed open sets no path name.
            EXPECT_TRUE(doc.GetPathName().IsEmpty());
        }
    }
}

TEST(SourceDocument, AFailedSaveKeepsTheModifiedFlag)
{
    MessageBoxes boxes(IDOK);
    CLineDoc doc;
    // The insert marks the document modified, so both saves start from a changed document.
    ASSERT_TRUE(doc.Execute(new CInsertTextAction(0, 0, "text")));
    // The folder does not exist, so the save fails; the test expects no message box and the
    // modified flag kept.
    EXPECT_FALSE(doc.OnSaveDocument(TempPath("no-such-folder\\file.bas").c_str()));
    EXPECT_TRUE(doc.IsModified());
    EXPECT_TRUE(MessageBoxes::Shown().empty());
    std::string path = TempPath("saved.bas");
    EXPECT_TRUE(doc.OnSaveDocument(path.c_str()));
    EXPECT_FALSE(doc.IsModified());
    // DeleteContents leaves one empty line and no undo history.
    doc.DeleteContents();
    EXPECT_EQ(std::vector<std::string>{""}, doc.m_lines);
    EXPECT_FALSE(doc.CanUndo());
}

// The enabled state of a command as the document's update handler sets it.
BOOL IsEnabled(CCmdTarget& target, UINT nID)
{
    // Probe stands in for a menu item: DoUpdate sends the update through the target's handlers and
    // Enable records the result; bEnabled starts at -1, so a command no handler touches fails both
    // TRUE and FALSE checks.
    struct Probe : CCmdUI
    {
        BOOL bEnabled = -1;
        void Enable(BOOL bOn) override { bEnabled = bOn; }
    } probe;
    probe.m_nID = nID;
    probe.DoUpdate(&target, FALSE);
    return probe.bEnabled;
}

TEST(SourceDocument, UndoAndRedoCommands)
{
    CLineDoc doc;
    const struct
    {
        UINT command;  // 0: an edit
        BOOL undo, redo;
        const char* text;
    } steps[] = {
        {0, FALSE, FALSE, ""},
        {0, TRUE, FALSE, "x"},
        {ID_EDIT_UNDO, FALSE, TRUE, ""},
        {ID_EDIT_REDO, TRUE, FALSE, "x"},
        {0, TRUE, FALSE, "xx"},
        {ID_EDIT_UNDO, TRUE, TRUE, "x"},
        {ID_EDIT_UNDO, FALSE, TRUE, ""},
    };
    // The first edit step only checks the starting state: nothing to undo or redo and an empty
    // line. Then "x" is typed, undone, redone, a second "x" clears redo, and two undos return to
    // "".
    bool bFirst = true;
    for (const auto& step : steps)
    {
        if (step.command)
        {
            // CN_COMMAND dispatches the command as a menu choice would; TRUE means a handler took
            // it.
            EXPECT_TRUE(doc.OnCmdMsg(step.command, CN_COMMAND, NULL, NULL));
        }
        else if (!bFirst)
        {
            ASSERT_TRUE(doc.Execute(new CInsertCharAction(0, 0, 'x', FALSE)));
        }
        bFirst = false;
        EXPECT_EQ(step.undo, IsEnabled(doc, ID_EDIT_UNDO)) << step.text;
        EXPECT_EQ(step.redo, IsEnabled(doc, ID_EDIT_REDO)) << step.text;
        EXPECT_EQ(step.text, doc.m_lines[0]);
    }
}

// A view that records the updates its document sends.
class HintView : public CView
{
public:
    void OnDraw(CDC* pDC) override { (void)pDC; }
    void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override
    {
        (void)pSender;
        // The hint object carries the change flags and posA, recorded as the caret.
        const SourceUpdateHint* pSource = static_cast<const SourceUpdateHint*>(pHint);
        m_updates.push_back({lHint, pSource->flags, pSource->posA});
    }

    struct Update
    {
        LPARAM hint;
        DWORD flags;
        SourcePos caret;
    };
    std::vector<Update> m_updates;
};

TEST(SourceDocument, ViewsGetTheBufferHints)
{
    CLineDoc doc;
    // With auto-delete on, removing the last view would delete this stack document.
    doc.m_bAutoDelete = FALSE;
    HintView view;
    doc.AddView(&view);
    // "ab\r\nc" makes two lines, so the single update carries the line-count flag and the caret
    // lands at position (1, 1), just after "c".
    ASSERT_TRUE(doc.Execute(new CInsertTextAction(0, 0, "ab\r\nc")));
    doc.RemoveView(&view);
    ASSERT_EQ(1u, view.m_updates.size());
    EXPECT_EQ(SOURCE_HINT, view.m_updates[0].hint);
    EXPECT_EQ((DWORD)(SUH_LINECOUNT | SUH_REDRAW | SUH_CARET | SUH_INSERTED), view.m_updates[0].flags);
    EXPECT_EQ((SourcePos{1, 1}), view.m_updates[0].caret);
}

}  // namespace
