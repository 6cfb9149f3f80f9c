// The text buffer: loading and saving byte for byte, edit actions checked
// against a plain model of the text, undo and redo, the history's limit,
// read-only buffers, range checks, search and replace.
#include "line_doc.h"

#include <temp_path.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <functional>
#include <random>
#include <sstream>

namespace
{

// Writes the bytes in binary and truncates the file, so a test controls every CR, LF and NUL that
// reaches the loader.
void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Reads the whole file in binary, so CR LF pairs come back exactly as Save wrote them.
std::string ReadBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

typedef std::vector<std::string> Lines;

// These lines are just under, exactly at and just over 1024 characters, the length the load cases
// treat as the line limit.
const std::string kLine1023(1023, 'a');
const std::string kLine1024(1024, 'b');
const std::string kLine1025(1025, 'c');

// ---- Loading and saving ----------------------------------------------------

struct LoadCase
{
    const char* name;
    std::string bytes;
    Lines lines;
    std::string saved;  // what Save writes; kSame: the bytes loaded
    // What Load returns. It is FALSE for files with long lines even though their text still loads,
    // wrapped.
    BOOL bLoaded;
    // GetLastErrorCode after the load: 0 when all lines fit and 4 when long lines were wrapped.
    int nError;
    int nQuestions;     // long-line questions asked
};

// Cases compare saved against this marker by content. It stands for "the bytes loaded", so most
// cases need not repeat their input.
const std::string kSame = "(the bytes loaded)";

TEST(SourceBufferFiles, LoadAndSaveRoundTrips)
{
    // Each case writes its bytes, loads them, checks lines, error code and question count, then
    // saves and compares the file. LF and CR LF both end a line, but Save always writes CR LF. A
    // 1025-character line wraps into 1024 characters plus "c", and a file with two such lines
    // still asks only once.
    const LoadCase cases[] = {
        {"CR LF with a trailing break", "one\r\ntwo\r\n", {"one", "two", ""}, kSame, TRUE, 0, 0},
        {"no trailing break", "one\r\ntwo", {"one", "two"}, kSame, TRUE, 0, 0},
        {"empty file", "", {""}, kSame, TRUE, 0, 0},
        {"only a break", "\r\n", {"", ""}, kSame, TRUE, 0, 0},
        {"LF breaks become CR LF", "a\nb\n", {"a", "b", ""}, "a\r\nb\r\n", TRUE, 0, 0},
        {"a lone CR stays in its line", "a\rb\r\nc", {"a\rb", "c"}, kSame, TRUE, 0, 0},
        {"a Ctrl+Z byte is text", "a\x1a" "b\r\nc", {"a\x1a" "b", "c"}, kSame, TRUE, 0, 0},
        {"high bytes and tabs", "\t\xe9\xff\r\n", {"\t\xe9\xff", ""}, kSame, TRUE, 0, 0},
        {"a 1023-character line", kLine1023 + "\r\nx", {kLine1023, "x"}, kSame, TRUE, 0, 0},
        // A line of the maximum length counts as too long: the break after
        // it gives an empty line.
        {"a 1024-character line", kLine1024 + "\r\nx", {kLine1024, "", "x"},
         kLine1024 + "\r\n\r\nx", FALSE, 4, 1},
        {"two long lines ask once", kLine1025 + "\r\n" + kLine1025,
         {std::string(1024, 'c'), "c", std::string(1024, 'c'), "c"},
         std::string(1024, 'c') + "\r\nc\r\n" + std::string(1024, 'c') + "\r\nc", FALSE, 4, 1},
    };
    std::string path = TempPath("roundtrip.txt");
    std::string savedPath = TempPath("roundtrip-saved.txt");
    for (const LoadCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        WriteBytes(path, c.bytes);
        CLineDoc doc;
        // Every loaded document starts unmodified, writable and with an empty history, even after
        // its lines were wrapped.
        EXPECT_EQ(c.bLoaded, doc.Load(path.c_str()));
        EXPECT_EQ(c.nError, doc.GetLastErrorCode());
        EXPECT_EQ(c.nQuestions, doc.m_nLongLineQuestions);
        EXPECT_EQ(c.lines, doc.m_lines);
        EXPECT_FALSE(doc.IsModified());
        EXPECT_FALSE(doc.IsReadOnly());
        EXPECT_FALSE(doc.CanUndo());
        ASSERT_TRUE(doc.Save(savedPath.c_str()));
        EXPECT_EQ(c.saved == kSame ? c.bytes : c.saved, ReadBytes(savedPath));
    }
}

TEST(SourceBufferFiles, NulBytesFailTheLoadAndKeepNothing)
{
    // NUL as the only byte, in the middle of a line, and after the last break.
    const std::string cases[] = {
        std::string("\0", 1),
        std::string("ab\0cd\r\nef", 9),
        std::string("abc\r\n\0", 6),
    };
    std::string path = TempPath("nul.txt");
    for (const std::string& bytes : cases)
    {
        WriteBytes(path, bytes);
        CLineDoc doc;
        // The buffer gets old content first, so the check shows a failing load leaves one empty
        // line. It keeps neither "old" nor what it read before the NUL.
        doc.m_lines = {"old"};
        doc.m_flags = {0};
        EXPECT_THROW(doc.Load(path.c_str()), CSrcFileException) << bytes.size();
        EXPECT_EQ(Lines{""}, doc.m_lines);
    }
}

TEST(SourceBufferFiles, CancelledLongLinesLeaveAnEmptyBuffer)
{
    std::string path = TempPath("long.txt");
    WriteBytes(path, "first\r\n" + kLine1025);
    CLineDoc doc;
    // Answering no to the long-line question cancels the load with error 3. The line "first",
    // already read, is dropped as well.
    doc.m_bAcceptLongLines = FALSE;
    EXPECT_FALSE(doc.Load(path.c_str()));
    EXPECT_EQ(3, doc.GetLastErrorCode());
    EXPECT_EQ(Lines{""}, doc.m_lines);
}

TEST(SourceBufferFiles, MissingAndReadOnlyFiles)
{
    CLineDoc doc;
    // A file that does not exist fails with error 1.
    EXPECT_FALSE(doc.Load(TempPath("missing.txt").c_str()));
    EXPECT_EQ(1, doc.GetLastErrorCode());

    // Another program reads the file and lets nobody write it.
    std::string path = TempPath("readonly.txt");
    WriteBytes(path, "locked\r\n");
    // This handle shares only reading, so no one can open the file for writing while it is held.
    // The load still succeeds but marks the document read-only.
    HANDLE hReader = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, hReader);
    EXPECT_TRUE(doc.Load(path.c_str()));
    EXPECT_TRUE(doc.IsReadOnly());
    // Every action is refused with error 7 and leaves no history entry.
    CSourceAction* actions[] = {
        new CInsertCharAction(0, 0, 'x', FALSE),
        new CInsertTextAction(0, 1, "text"),
        new CDeleteRangeAction({0, 0}, {2, 0}),
    };
    for (CSourceAction* pAction : actions)
    {
        EXPECT_FALSE(doc.Execute(pAction));
        EXPECT_EQ(7, doc.GetLastErrorCode());
    }
    EXPECT_EQ((Lines{"locked", ""}), doc.m_lines);
    EXPECT_FALSE(doc.CanUndo());
    // Saving over the file fails too, because hReader stays open until the next line.
    EXPECT_FALSE(doc.Save(path.c_str()));
    CloseHandle(hReader);
}

// ---- Edit actions against a plain model ----------------------------------

// The text as lines, changed the way the buffer's actions change it.
struct TextModel
{
    // Starts as one empty line, as an empty buffer does.
    Lines lines{""};

    // Adds lines down to nLine and pads that line with blanks to nColumn, the way typing in
    // virtual space does.
    void PadTo(int nColumn, int nLine)
    {
        if (nLine >= (int)lines.size())
            lines.resize(nLine + 1);
        if ((int)lines[nLine].size() < nColumn)
            lines[nLine].resize(nColumn, ' ');
    }
    std::string Flat() const
    {
        std::string text;
        for (size_t i = 0; i < lines.size(); ++i)
            text += (i ? "\n" : "") + lines[i];
        return text;
    }
    // The inverse of Flat: "" gives {""}, and "a\n" gives {"a", ""}.
    void SetFlat(const std::string& text)
    {
        lines.clear();
        std::string line;
        for (char ch : text)
            if (ch == '\n')
                lines.push_back(line), line.clear();
            else
                line += ch;
        lines.push_back(line);
    }
    // A position as an offset into the flat text; a column past a line's
    // end stands for its line break.
    size_t Offset(const SourcePos& pos, bool bEnd) const
    {
        // Each line before pos adds its length plus one for its break. With {"ab", "cd"}, position
        // (5, 0) gives offset 2 (the break) when bEnd is false, and 3 (the start of "cd") when it
        // is true.
        size_t offset = 0;
        for (int i = 0; i < pos.line; ++i)
            offset += lines[i].size() + 1;
        int nLength = (int)lines[pos.line].size();
        return offset + (pos.column <= nLength ? pos.column : nLength + (bEnd ? 1 : 0));
    }
    void InsertText(int nColumn, int nLine, std::string text)
    {
        PadTo(nColumn, nLine);
        std::string flat = Flat();
        // CR LF becomes one LF and a lone CR becomes LF, so "a\r\nb\rc" is inserted as "a\nb\nc".
        // Every break style counts as one line break, as the buffer treats it.
        for (size_t i = 0; i < text.size(); ++i)
            if (text[i] == '\r')
            {
                if (i + 1 < text.size() && text[i + 1] == '\n')
                    text.erase(i, 1);
                else
                    text[i] = '\n';
            }
        // Padding first makes a position in virtual space land at the padded line's end and not at
        // its break.
        SetFlat(flat.insert(Offset({nColumn, nLine}, false), text));
    }
    void InsertChar(int nColumn, int nLine, char ch, bool bOverwrite)
    {
        // An overwritten line break inside the text changes nothing.
        if (ch == '\n' && bOverwrite && nLine < (int)lines.size() && nColumn <= (int)lines[nLine].size())
            return;
        PadTo(nColumn, nLine);
        // Overwrite replaces a character only inside the line. At or past its end it inserts, like
        // normal typing.
        if (bOverwrite && nColumn < (int)lines[nLine].size())
            lines[nLine][nColumn] = ch;
        else
            InsertText(nColumn, nLine, std::string(1, ch));
    }
    void DeleteRange(const SourcePos& start, const SourcePos& end)
    {
        // An empty or reversed range deletes nothing.
        if (!(start < end))
            return;
        std::string flat = Flat();
        size_t from = Offset(start, false);
        // The end offset is taken with bEnd, so an end in virtual space takes the line break along
        // and joins the next line.
        SetFlat(flat.erase(from, Offset(end, true) - from));
    }
    // True when the end lies below the last line or past the last line's last character.
    bool EndsPastLastLine(const SourcePos& end) const
    {
        int nLast = (int)lines.size() - 1;
        return end.line > nLast || (end.line == nLast && end.column > (int)lines[nLast].size());
    }
};

// Makes random actions on a buffer and its model: positions inside the
// text, in the virtual space of the last line, past the document's end and,
// for deletions, ranges that take line breaks along or end past the last
// line (refused).
class RandomEditor
{
public:
    // Seeded once per run, so a failing sequence can be replayed from the traced seed.
    RandomEditor(CLineDoc& doc, unsigned nSeed) : m_doc(doc), m_random(nSeed) {}

    // Does one random action on both; returns whether the buffer took it.
    bool Step(TextModel& model)
    {
        // Values 0 to 2 type a character, 3 to 5 insert text, and 6 to 9 delete a range: 3, 3 and
        // 4 chances in ten.
        int nKind = Pick(0, 9);
        if (nKind <= 2)
        {
            SourcePos pos = AnyPosition(model);
            // One character in six is a line break, and one action in four overwrites.
            char ch = Pick(0, 5) == 0 ? '\n' : (char)('a' + Pick(0, 25));
            bool bOverwrite = Pick(0, 3) == 0;
            model.InsertChar(pos.column, pos.line, ch, bOverwrite);
            Describe("character", pos, pos, std::string(1, ch) + (bOverwrite ? " overwriting" : ""));
            return Run(new CInsertCharAction(pos.column, pos.line, ch, bOverwrite));
        }
        if (nKind <= 5)
        {
            SourcePos pos = AnyPosition(model);
            std::string text = RandomText();
            CInsertTextAction* pAction;
            // One text insertion in three replaces a range, and only when the position is inside
            // the text; RangeEnd without bWild keeps the end inside it as well.
            if (Pick(0, 2) == 0 && pos.line < (int)model.lines.size() && pos.column <= Length(model, pos.line))
            {
                SourcePos end = RangeEnd(model, pos, false);
                pAction = new CInsertTextAction(pos.column, pos.line, text.c_str());
                pAction->SetReplaceEnd(end.column, end.line);
                // The model deletes first and then inserts, as the replacing action is expected
                // to.
                model.DeleteRange(pos, end);
                Describe("text replacing", pos, end, text);
            }
            else
            {
                pAction = new CInsertTextAction(pos.column, pos.line, text.c_str());
                Describe("text", pos, pos, text);
            }
            model.InsertText(pos.column, pos.line, text);
            return Run(pAction);
        }
        SourcePos start = {0, Pick(0, (int)model.lines.size() - 1)};
        // The deletion starts on an existing line, one time in five up to three columns past that
        // line's end.
        start.column = Pick(0, Length(model, start.line) + (Pick(0, 4) == 0 ? 3 : 0));
        SourcePos end = RangeEnd(model, start, true);
        // A nonempty range ending past the last line must be refused. An empty range is accepted
        // even there, and then changes nothing.
        bool bRefused = model.EndsPastLastLine(end) && start != end;
        if (!bRefused)
            model.DeleteRange(start, end);
        Describe("deletion", start, end, "");
        bool bDone = Run(new CDeleteRangeAction(start, end));
        // The buffer must refuse exactly the ranges the model marks and take all others; a refusal
        // carries error 8.
        EXPECT_EQ(bRefused, !bDone);
        if (bRefused)
        {
            EXPECT_EQ(8, m_doc.GetLastErrorCode());
        }
        return bDone;
    }

    // The last action, for failure messages.
    const std::string& Last() const { return m_last; }

private:
    void Describe(const char* pszKind, const SourcePos& a, const SourcePos& b, const std::string& text)
    {
        std::ostringstream out;
        out << pszKind << " (" << a.column << ", " << a.line << ")-(" << b.column << ", " << b.line << ") \"";
        for (char ch : text)
            out << (ch == '\r' ? "\\r" : ch == '\n' ? "\\n" : std::string(1, ch));
        out << "\"";
        m_last = out.str();
    }
    int Pick(int nLow, int nHigh) { return std::uniform_int_distribution<int>(nLow, nHigh)(m_random); }
    static int Length(const TextModel& model, int nLine) { return (int)model.lines[nLine].size(); }

    // One position in eight lies in the last line's virtual space, one in eight lies one or two
    // lines below the last line, and the rest fall inside existing lines, their ends included.
    SourcePos AnyPosition(const TextModel& model)
    {
        int nLast = (int)model.lines.size() - 1;
        switch (Pick(0, 7))
        {
        case 0:  // virtual space of the last line
            return {Length(model, nLast) + Pick(1, 6), nLast};
        case 1:  // past the document's end
            return {Pick(0, 4), nLast + Pick(1, 2)};
        default:
        {
            int nLine = Pick(0, nLast);
            return {Pick(0, Length(model, nLine)), nLine};
        }
        }
    }
    // An end after the start, sometimes in virtual space or past the end.
    SourcePos RangeEnd(const TextModel& model, const SourcePos& start, bool bWild)
    {
        int nLast = (int)model.lines.size() - 1;
        // The end lands 0 to 2 lines below the start, clipped to the last line. With bWild, one
        // clipped end in four goes one line past it.
        int nLine = start.line + Pick(0, 2);
        if (nLine > nLast)
            nLine = bWild && Pick(0, 3) == 0 ? nLast + 1 : nLast;
        int nLength = nLine <= nLast ? Length(model, nLine) : 0;
        // With bWild, one end in four gets two extra columns into virtual space. Without it, an
        // end on the last line is capped at its length.
        int nColumn = Pick(0, nLength) + (bWild && Pick(0, 3) == 0 ? 2 : 0);
        if (!bWild && nLine == nLast && nColumn > nLength)
            nColumn = nLength;
        SourcePos end = {nColumn, nLine};
        // An end before the start becomes the start, which gives an empty range.
        return end < start ? start : end;
    }
    std::string RandomText()
    {
        // Mixes CR LF, lone LF and lone CR, so the buffer's handling of each break is checked
        // against the model.
        static const char* const pieces[] = {"x", "yz", "\r\n", "\n", "\r", "word ", "\t"};
        std::string text;
        for (int n = Pick(1, 4); n > 0; --n)
            text += pieces[Pick(0, 6)];
        return text;
    }
    bool Run(CSourceAction* pAction) { return m_doc.Execute(pAction) != FALSE; }

    CLineDoc& m_doc;
    std::mt19937 m_random;
    std::string m_last;
};

TEST(SourceBufferActions, RandomSequencesFollowTheModelAndUndoToTheStart)
{
    // The seed changes from run to run. SCOPED_TRACE prints it, so a failing run can be repeated
    // with that seed.
    unsigned nSeed = GetTickCount();
    SCOPED_TRACE(testing::Message() << "seed " << nSeed);
    for (int nRun = 0; nRun < 20; ++nRun)
    {
        CLineDoc doc;
        doc.m_lines = {"first line", "", "\tthird"};
        doc.m_flags.assign(3, 0);
        TextModel model;
        model.lines = doc.m_lines;
        RandomEditor editor(doc, nSeed + nRun);
        // texts[k] is the text after the k-th accepted action. A refused action must leave no
        // history entry, so it adds no state.
        std::vector<std::string> texts = {model.Flat()};
        for (int nStep = 0; nStep < 200; ++nStep)
        {
            if (editor.Step(model))
                texts.push_back(model.Flat());
            ASSERT_EQ(model.Flat(), doc.Text()) << "run " << nRun << " step " << nStep << ": " << editor.Last();
            ASSERT_FALSE(doc.m_lines.empty());
        }
        // Undo walks texts backwards and checks every state; redo then walks forward. This needs
        // each accepted action to be exactly one history entry. At most 200 entries stays under
        // the 256 the history keeps.
        for (size_t n = texts.size() - 1; n > 0; --n)
        {
            ASSERT_TRUE(doc.CanUndo());
            doc.Undo();
            ASSERT_EQ(texts[n - 1], doc.Text()) << "run " << nRun << " undo to " << n - 1;
        }
        EXPECT_FALSE(doc.CanUndo());
        for (size_t n = 1; n < texts.size(); ++n)
        {
            doc.Redo();
            ASSERT_EQ(texts[n], doc.Text()) << "run " << nRun << " redo " << n;
        }
        EXPECT_FALSE(doc.CanRedo());
    }
}

// A character typed in virtual space pads the line with blanks: undoing it
// on the last line gives the line its old length back; elsewhere the blanks
// stay.
TEST(SourceBufferActions, VirtualSpaceTyping)
{
    struct
    {
        Lines before;
        int nLine;
        Lines typed;
        Lines undone;
    } cases[] = {
        {{"abc"}, 0, {"abc       x"}, {"abc"}},
        {{"abc", "z"}, 0, {"abc       x", "z"}, {"abc       ", "z"}},
        {{"abc"}, 2, {"abc", "", "          x"}, {"abc"}},
    };
    for (const auto& c : cases)
    {
        CLineDoc doc;
        doc.m_lines = c.before;
        doc.m_flags.assign(c.before.size(), 0);
        ASSERT_TRUE(doc.Execute(new CInsertCharAction(10, c.nLine, 'x', FALSE)));
        EXPECT_EQ(c.typed, doc.m_lines);
        doc.Undo();
        EXPECT_EQ(c.undone, doc.m_lines);
    }
}

TEST(SourceBufferActions, RangesEndingPastTheLastLineAreRefused)
{
    const struct
    {
        SourcePos start, end;
    } cases[] = {
        {{3, 1}, {4, 1}},   // Delete at the end of the last line
        {{0, 0}, {0, 2}},   // a whole-line range after the last line
        {{1, 0}, {9, 5}},
    };
    for (const auto& c : cases)
    {
        CLineDoc doc;
        doc.m_lines = {"one", "two"};
        doc.m_flags = {0, 0};
        EXPECT_FALSE(doc.Execute(new CDeleteRangeAction(c.start, c.end)));
        EXPECT_EQ(8, doc.GetLastErrorCode());
        // Calling DeleteRange directly with the same range also leaves the lines as they were and
        // adds no history.
        doc.DeleteRange(c.start, c.end);
        EXPECT_EQ((Lines{"one", "two"}), doc.m_lines);
        EXPECT_FALSE(doc.CanUndo());
    }
}

TEST(SourceBufferActions, LengthLimitsFailWithoutAHistoryEntry)
{
    // A 1024-character line is full. Two 600-character lines make 1200 when joined, and 600 plus
    // 425 makes 1025, one over the limit.
    const std::string full(1024, 'f');
    const std::string half(600, 'h');
    const std::string overfill(425, 'x');
    const std::string tailed = "a\r\n" + half;
    struct Case
    {
        const char* name;
        Lines lines;
        CSourceAction* pAction;
    };
    std::vector<Case> cases = {
        {"a character into a full line", {full}, new CInsertCharAction(5, 0, 'x', FALSE)},
        {"text at the maximum column", {""}, new CInsertTextAction(1024, 0, "x")},
        {"text that overfills the line", {half}, new CInsertTextAction(300, 0, overfill.c_str())},
        {"a last piece that overfills with the tail", {half}, new CInsertTextAction(0, 0, tailed.c_str())},
        {"joining two long lines", {half, half}, new CDeleteRangeAction({600, 0}, {0, 1})},
        {"joining through virtual space", {half, "", half}, new CDeleteRangeAction({600, 0}, {1, 1})},
    };
    // Actions made of others take back what they did before the failure.
    CGroupAction* pGroup = new CGroupAction;
    pGroup->Add(new CInsertCharAction(0, 0, 'x', FALSE));
    pGroup->Add(new CInsertTextAction(0, 1, overfill.c_str()));
    CDropInsertAction* pDrop = new CDropInsertAction(0, 1, overfill.c_str());
    pDrop->SetPrecedingAction(new CDeleteRangeAction({0, 0}, {10, 0}));
    cases.push_back({"a group failing in its second action", {half, half}, pGroup});
    cases.push_back({"a drop whose insertion fails", {half, half}, pDrop});
    for (auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CLineDoc doc;
        doc.m_lines = c.lines;
        doc.m_flags.assign(c.lines.size(), 0);
        doc.SetModified(FALSE);
        EXPECT_FALSE(doc.Execute(c.pAction));
        // A line-length limit fails with error 5. The lines are left as they were, and no history
        // entry remains.
        EXPECT_EQ(5, doc.GetLastErrorCode());
        EXPECT_EQ(c.lines, doc.m_lines);
        EXPECT_FALSE(doc.CanUndo());
    }
}

TEST(SourceBufferActions, HistoryKeepsTheLast256Actions)
{
    CLineDoc doc;
    // Column i is always the line's end, so after 300 steps the line holds 300 characters.
    for (int i = 0; i < 300; ++i)
        ASSERT_TRUE(doc.Execute(new CInsertCharAction(i, 0, 'a', FALSE)));
    int nUndone = 0;
    for (; doc.CanUndo(); ++nUndone)
        doc.Undo();
    // Only the last 256 actions can be undone, which leaves the first 44 characters.
    EXPECT_EQ(256, nUndone);
    EXPECT_EQ(std::string(300 - 256, 'a'), doc.m_lines[0]);
    doc.Undo();  // nothing left to undo
    EXPECT_EQ(std::string(300 - 256, 'a'), doc.m_lines[0]);

    // A new action after undos discards what was undone.
    doc.Redo();
    // Two redos and one undo leave 45 characters with one redo pending. The new action must
    // discard it.
    doc.Redo();
    doc.Undo();
    EXPECT_TRUE(doc.CanRedo());
    ASSERT_TRUE(doc.Execute(new CInsertTextAction(0, 0, "new ")));
    EXPECT_FALSE(doc.CanRedo());
    EXPECT_EQ("new " + std::string(45, 'a'), doc.m_lines[0]);
}

// Actions remember the modified flag: undoing back to a saved state makes
// the document unmodified again.
TEST(SourceBufferActions, UndoRestoresTheModifiedFlag)
{
    CLineDoc doc;
    doc.SetModified(FALSE);
    CGroupAction* pGroup = new CGroupAction;
    // "ab\r\ncd" gives {"ab", "cd"}, and the overwrite at (1, 1) turns "cd" into "cx". One undo
    // takes back the whole group along with the modified flag.
    pGroup->Add(new CInsertTextAction(0, 0, "ab\r\ncd"));
    pGroup->Add(new CInsertCharAction(1, 1, 'x', TRUE));
    ASSERT_TRUE(doc.Execute(pGroup));
    EXPECT_EQ((Lines{"ab", "cx"}), doc.m_lines);
    EXPECT_TRUE(doc.IsModified());
    doc.Undo();
    EXPECT_EQ(Lines{""}, doc.m_lines);
    EXPECT_FALSE(doc.IsModified());
}

// What the views are told: the flags of each action's hints in order.
TEST(SourceBufferActions, HintsTellTheViewsWhatChanged)
{
    // A break adds SUH_LINECOUNT to an insertion's flags. An overwrite sends neither SUH_INSERTED
    // nor SUH_LINECOUNT. The joining deletion sends two hints, SUH_DELETED first and then a redraw
    // with the line count.
    const DWORD kInsert = SUH_REDRAW | SUH_CARET | SUH_INSERTED;
    const DWORD kBreak = SUH_LINECOUNT | kInsert;
    const struct
    {
        const char* name;
        std::function<CSourceAction*()> make;
        std::vector<DWORD> flags;
    } cases[] = {
        {"character", [] { return new CInsertCharAction(1, 0, 'x', FALSE); }, {kInsert}},
        {"overwrite", [] { return new CInsertCharAction(1, 0, 'x', TRUE); }, {SUH_REDRAW | SUH_CARET}},
        {"line break", [] { return new CInsertCharAction(1, 0, '\n', FALSE); }, {kBreak}},
        {"text with a break", [] { return new CInsertTextAction(0, 0, "a\r\nb"); }, {kBreak}},
        {"deletion joining lines", [] { return new CDeleteRangeAction({1, 0}, {0, 1}); },
         {SUH_DELETED, SUH_REDRAW | SUH_CARET | SUH_LINECOUNT}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CLineDoc doc;
        doc.m_lines = {"abc", "def"};
        doc.m_flags = {0, 0};
        ASSERT_TRUE(doc.Execute(c.make()));
        // The whole list is compared, so the number of hints is checked along with their flags.
        EXPECT_EQ(c.flags, doc.m_hintFlags);
    }
}

TEST(SourceBufferText, GetTextChecksTheSize)
{
    CLineDoc doc;
    doc.m_lines = {"abc", "de", "f"};
    doc.m_flags = {0, 0, 0};
    const struct
    {
        SourcePos start, end;
        const char* text;
    } cases[] = {
        {{1, 0}, {1, 2}, "bc\r\nde\r\nf"},
        {{1, 0}, {5, 1}, "bc\r\nde\r\n"},  // an end in virtual space takes the break
        {{2, 1}, {2, 1}, ""},
        {{7, 0}, {1, 1}, "\r\nd"},         // a start in virtual space begins at the break
    };
    for (const auto& c : cases)
    {
        int nSize = 0;
        // With a NULL buffer, GetText fails but reports the size needed, terminating zero
        // included: "bc\r\nde\r\nf" has 9 characters, so nSize is 10. A buffer one byte short also
        // fails.
        EXPECT_FALSE(doc.GetText(c.start, c.end, NULL, &nSize, TRUE));
        EXPECT_EQ((int)strlen(c.text) + 1, nSize);
        std::vector<char> small(nSize - 1);
        int nSmall = nSize - 1;
        EXPECT_FALSE(doc.GetText(c.start, c.end, small.data(), &nSmall, TRUE));
        std::vector<char> text(nSize);
        EXPECT_TRUE(doc.GetText(c.start, c.end, text.data(), &nSize, TRUE));
        EXPECT_STREQ(c.text, text.data());
    }
}

// Builds a find state whose length is taken from the text. The last three arguments are 0 or 1
// flags; every other field stays zero.
SourceFindState FindState(const char* pszText, int nColumn, int nLine, int nUp, int nCase, int nWhole)
{
    SourceFindState state = {};
    state.text = pszText;
    state.textLength = (int)strlen(pszText);
    state.column = nColumn;
    state.line = nLine;
    state.up = nUp;
    state.matchCase = nCase;
    state.wholeWord = nWhole;
    return state;
}

TEST(SourceBufferText, Find)
{
    CLineDoc doc;
    doc.m_lines = {"Dim total", "total = totals + 1", "print Total", "x=total,(total) total_1 _total"};
    doc.m_flags = {0, 0, 0, 0};
    const struct
    {
        const char* name;
        SourceFindState state;
        BOOL bFound;
        SourcePos pos;
    } cases[] = {
        {"down from the start", FindState("total", 0, 0, 0, 0, 0), TRUE, {4, 0}},
        {"down from a column", FindState("total", 5, 0, 0, 0, 0), TRUE, {0, 1}},
        {"match case skips Total", FindState("Total", 0, 0, 0, 1, 0), TRUE, {6, 2}},
        {"whole word finds no part of a word", FindState("tota", 0, 0, 0, 0, 1), FALSE, {0, 0}},
        {"whole word", FindState("total", 1, 1, 0, 0, 1), TRUE, {6, 2}},
        // A word's edge is any character that cannot be part of a name.
        {"whole word after =", FindState("total", 0, 3, 0, 0, 1), TRUE, {2, 3}},
        {"whole word in parentheses", FindState("total", 3, 3, 0, 0, 1), TRUE, {9, 3}},
        {"whole word: _ and digits are part of a name", FindState("total", 10, 3, 0, 0, 1), FALSE, {0, 0}},
        {"up from inside a line", FindState("total", 9, 1, 1, 0, 0), TRUE, {8, 1}},
        {"up to an earlier line", FindState("total", 0, 2, 1, 1, 0), TRUE, {8, 1}},
        {"up from the start", FindState("print", 0, 0, 1, 0, 0), FALSE, {0, 0}},
        {"past the end", FindState("nowhere", 0, 7, 0, 0, 0), FALSE, {0, 0}},
        {"an empty text matches at the line start", FindState("", 4, 1, 0, 0, 0), TRUE, {0, 1}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Starts at (-1, -1), so a found position must have been written by Find.
        SourcePos pos = {-1, -1};
        EXPECT_EQ(c.bFound, doc.Find(c.state, pos));
        if (c.bFound)
        {
            EXPECT_EQ(c.pos, pos);
        }
    }
}

TEST(SourceBufferText, ReplaceAll)
{
    const Lines text = {"a = a + 1", "b = a", "a"};
    const struct
    {
        const char* name;
        SourceFindState state;
        const char* replace;
        SourcePos rangeEnd;
        BOOL bReplaceAll;
        BOOL bDone;
        int nCount;
        Lines result;
    } cases[] = {
        {"whole document", FindState("a", 0, 0, 0, 0, 0), "xy", {-1, -1}, TRUE, TRUE, 4,
         {"xy = xy + 1", "b = xy", "xy"}},
        {"within a range", FindState("a", 2, 0, 0, 0, 0), "z", {5, 1}, TRUE, TRUE, 2, {"a = z + 1", "b = z", "a"}},
        {"first only", FindState("a", 0, 1, 0, 0, 0), "q", {-1, -1}, FALSE, TRUE, 1, {"a = a + 1", "b = q", "a"}},
        {"replacement holding the text", FindState("a", 0, 0, 0, 0, 0), "aa", {-1, -1}, TRUE, TRUE, 4,
         {"aa = aa + 1", "b = aa", "aa"}},
        {"upwards", FindState("a", 9, 2, 1, 0, 0), "b", {-1, -1}, TRUE, TRUE, 4, {"b = b + 1", "b = b", "b"}},
        {"nothing found", FindState("none", 0, 0, 0, 0, 0), "x", {-1, -1}, TRUE, FALSE, 0, text},
        {"range ends before the first match", FindState("a", 0, 1, 0, 0, 0), "x", {3, 1}, TRUE, FALSE, 0, text},
        // The range's end moves with each replacement before it.
        {"a range that shrinks", FindState("a", 0, 0, 0, 0, 0), "", {4, 0}, TRUE, TRUE, 1, {" = a + 1", "b = a", "a"}},
        {"a range that grows", FindState("a", 0, 0, 0, 0, 0), "xyz", {5, 0}, TRUE, TRUE, 2,
         {"xyz = xyz + 1", "b = a", "a"}},
        {"an empty find text", FindState("", 0, 0, 0, 0, 0), "x", {-1, -1}, TRUE, FALSE, 0, text},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CLineDoc doc;
        doc.m_lines = text;
        doc.m_flags.assign(text.size(), 0);
        doc.SetModified(FALSE);
        // In these cases a range end of (-1, -1) lets the replacement run through the whole
        // document. With "aa", the search goes on after the inserted text, so the count stays 4.
        CReplaceAllAction* pAction = new CReplaceAllAction(c.state, c.replace, c.rangeEnd);
        pAction->m_bReplaceAll = c.bReplaceAll;
        int nCount = 0;
        EXPECT_EQ(c.bDone, doc.Execute(pAction));
        if (c.bDone)
            nCount = pAction->m_nCount;
        else
        {
            // When nothing is replaced, the action fails with error 6.
            EXPECT_EQ(6, doc.GetLastErrorCode());
        }
        EXPECT_EQ(c.nCount, nCount);
        EXPECT_EQ(c.result, doc.m_lines);
        // Undo runs even after a failed action. Either way the original lines and the unmodified
        // flag must come back.
        doc.Undo();
        EXPECT_EQ(text, doc.m_lines);
        EXPECT_FALSE(doc.IsModified());
    }
}

TEST(SourceBufferText, PositionsFollowInsertionsAndDeletions)
{
    // A range spanning two line breaks, from (2, 1) to (3, 3), used as both an inserted and a
    // deleted piece.
    const SourcePos start = {2, 1}, end = {3, 3};
    const struct
    {
        SourcePos pos, afterInsert, afterDelete;
    } cases[] = {
        {{5, 0}, {5, 0}, {5, 0}},  // before the range
        {{2, 1}, {3, 3}, {2, 1}},  // at its start
        {{6, 1}, {7, 3}, {2, 1}},  // on its first line
        {{1, 2}, {1, 4}, {2, 1}},  // inside
        {{7, 3}, {7, 5}, {6, 1}},  // on its last line
        {{4, 6}, {4, 8}, {4, 4}},  // below
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.afterInsert, CSourceBuffer::AdjustPositionAfterInsert(c.pos, start, end));
        EXPECT_EQ(c.afterDelete, CSourceBuffer::AdjustPositionAfterDelete(c.pos, start, end));
    }
}

}  // namespace
