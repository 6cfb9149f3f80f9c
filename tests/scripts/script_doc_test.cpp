// The script document: the runner's states and hints, the engine context's
// life, the stored text, its colouring as the engine reads it, the extension
// functions in the console, embedded closing and Import; the cutting of a
// long line in a double-byte code page.
#include "script_fixture.h"

#include <scripts/script_line_wrap.h>

#include <model/object_stream.h>
#include <temp_path.h>
#include <mutation_seed.h>

#include <gtest/gtest.h>

#include <string.h>

#include <fstream>
#include <iterator>
#include <sstream>

namespace
{

// Lines of the runner's script (1-based in the table).
const char kCounterScript[] =
    "Dim count\n"           // 1
    "Sub Bump()\n"          // 2
    "  count = count + 1\n" // 3
    "End Sub\n"             // 4
    "count = 1\n"           // 5
    "Bump\n"                // 6
    "Print count";          // 7

const int kNone = 0;

std::string HintNames(const std::vector<int>& hints)
{
    std::string names;
    for (int hint : hints) {
        names += names.empty() ? "" : " ";
        switch (hint) {
        case kHintEngineMessage: names += "message"; break;
        case kHintCurrentLine: names += "line"; break;
        case kHintPaused: names += "paused"; break;
        case kHintClearOutput: names += "clear"; break;
        case kHintRunning: names += "running"; break;
        default: names += std::to_string(hint);
        }
    }
    return names;
}

class ScriptDocTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_script = static_cast<CPProcessScript*>(CPProcessScript::Create());
        m_doc = new ScriptDocProbe;
        m_doc->m_bAutoDelete = FALSE;  // the test deletes it
        m_doc->Use(m_script);
        m_doc->AddView(&m_view);
    }
    void TearDown() override
    {
        m_doc->RemoveView(&m_view);
        delete m_doc;
        m_script->unrefer();
    }
    void Load(const std::string& text)
    {
        SetStoredText(m_script, StoredBytes(text));
        m_doc->LoadText(m_script);
    }
    // The state as "running stepping paused".
    std::string State() const
    {
        return std::to_string(m_doc->IsRunning()) + std::to_string(m_doc->IsStepping()) +
               std::to_string(m_doc->IsPaused());
    }
    int CurrentLine() const
    {
        return m_doc->GetCurrentLine() ? (int)m_doc->GetCurrentLine()->lineNumber : kNone;
    }
    // Ticks until the runner stops running or pauses (bounded).
    void TickUntilStopped()
    {
        for (int i = 0; i < 1000 && m_doc->IsRunning() && !m_doc->IsPaused(); ++i)
            m_doc->OnTimerTick();
    }

    CPProcessScript* m_script;
    ScriptDocProbe* m_doc;
    HintView m_view;
};

TEST_F(ScriptDocTest, RunnerStatesAndHintsFollowTheCommands)
{
    enum Action { kRun, kPause, kStepInto, kStepOver, kTick, kTicks, kStop, kEditLine1 };
    const char* kActionNames[] = {"Run", "Pause", "Step Into", "Step Over", "tick", "ticks", "Stop",
                                  "edit"};
    struct Case {
        Action action;
        const char* hints;  // the hints the action sent
        const char* state;  // running, stepping, paused
        int currentLine;    // the current line's number, kNone when none
    } cases[] = {
        {kRun, "running", "100", kNone},
        {kTick, "line", "111", 5},        // the breakpoint on the first executable line
        // A step leaves the line ("line" without one), then shows the next.
        {kStepOver, "line line", "011", 6},    // count = 1 ran
        {kStepInto, "line line", "011", 3},    // into Bump
        {kStepOver, "line line", "011", 7},    // out of Bump
        {kStepOver, "line message line", "011", 5},  // "2" printed, the end: compiled afresh
        {kRun, "line running", "100", kNone},  // continues without recompiling
        {kTicks, "message", "010", kNone},  // "2" printed, the end
        {kRun, "running", "100", kNone},  // after the end: compiled afresh
        {kTick, "line", "111", 5},
        {kPause, "paused", "111", 5},
        {kEditLine1, "", "111", 5},       // an edit while paused
        {kStepOver, "line line", "011", 6},  // not recompiled: the old text goes on
        {kStop, "line", "000", kNone},
    };
    Load(kCounterScript);
    m_doc->GetLine(4).breakpoint = 1;
    EngineHandle firstContext = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(kActionNames[c.action]);
        m_view.hints.clear();
        switch (c.action) {
        case kRun: m_doc->Run(); break;
        case kPause: m_doc->Pause(); break;
        case kStepInto: m_doc->StepInto(); break;
        case kStepOver: m_doc->StepOver(); break;
        case kTick: m_doc->OnTimerTick(); break;
        case kTicks: TickUntilStopped(); break;
        case kStop: m_doc->Stop(); break;
        case kEditLine1: m_doc->GetLine(0).text = "Dim count, other"; m_doc->SetModified(TRUE); break;
        }
        EXPECT_EQ(c.hints, HintNames(m_view.hints));
        EXPECT_EQ(c.state, State());
        EXPECT_EQ(c.currentLine, CurrentLine());
        if (!firstContext)
            firstContext = m_doc->GetContext();
    }
    // Each context that ended left both maps.
    EXPECT_TRUE(CScriptDoc::FromContext(firstContext) == NULL);
    EXPECT_TRUE(ScriptEngineMap::Find(firstContext) == NULL);
    EXPECT_EQ(0u, m_doc->GetContext());
}

// A script that loops without statements, or a call that runs on, leaves
// each tick and step to the window, and Stop ends it.
TEST_F(ScriptDocTest, AnEndlessLoopLeavesTheTicksAndStepsAndStopEndsIt)
{
    const char kEndless[] =
        "Sub Forever()\n"  // 1
        "  Do\n"           // 2
        "    x = x + 1\n"  // 3
        "  Loop\n"         // 4
        "End Sub\n"        // 5
        "Do\n"             // 6
        "Loop";             // 7
    const int kTicks = 5;
    Load(kEndless);
    m_doc->Run();
    for (int i = 0; i < kTicks; ++i)
        m_doc->OnTimerTick();
    EXPECT_EQ("100", State());
    m_doc->Stop();
    EXPECT_EQ("000", State());
    EXPECT_EQ(0u, m_doc->GetContext());

    Load(std::string(kEndless, strlen(kEndless) - strlen("Do\nLoop")) + "Forever");
    m_doc->StepInto();
    EXPECT_EQ(6, CurrentLine());
    m_doc->StepOver();
    EXPECT_EQ("011", State());
    EXPECT_EQ(3, CurrentLine());
    m_doc->Stop();
    EXPECT_EQ("000", State());
}

// The engine's messages as the document's views get them.
struct MessageView : public CView {
    void OnDraw(CDC*) override {}
    void OnUpdate(CView*, LPARAM lHint, CObject* pHint) override
    {
        if (lHint != kHintEngineMessage)
            return;
        const EngineMessage* message = (const EngineMessage*)pHint;
        kinds.push_back(message->kind);
        if (message->errorText)
            texts.push_back(message->errorText);
    }
    std::vector<int> kinds;
    std::vector<std::string> texts;  // error texts
};

TEST_F(ScriptDocTest, ACompileErrorIsShownOnceAndItsContextEnds)
{
    MessageView messages;
    m_doc->AddView(&messages);
    Load("Print 1\nIf Then\nPrint 2");
    {
        AnsweredBoxes boxes;
        m_doc->Run();
        ASSERT_EQ(1u, boxes.texts.size());
        EXPECT_EQ("The script contains a syntax error. Check the output window for specifics.",
                  boxes.texts[0]);
    }
    EXPECT_EQ(std::vector<int>{kMessageCompileError}, messages.kinds);
    EXPECT_EQ("000", State());
    EXPECT_EQ(0u, m_doc->GetContext());
    // Mended, Run again compiles again.
    m_doc->GetLine(1).text = "Print 3";
    m_doc->Run();
    EXPECT_EQ("100", State());
    TickUntilStopped();
    EXPECT_EQ("010", State());
    m_doc->RemoveView(&messages);
}

// A text longer than the engine takes is refused before it compiles: the box
// says what the engine answered, the output says why.
TEST_F(ScriptDocTest, AScriptTooLongForTheEngineIsRefusedWithItsReason)
{
    MessageView messages;
    m_doc->AddView(&messages);
    Load("Print 1\n" + std::string(kEngineMaxScriptLength, ' '));
    {
        AnsweredBoxes boxes;
        m_doc->Run();
        ASSERT_EQ(1u, boxes.texts.size());
        EXPECT_EQ("An internal buffer is full. (Server Script error: 80040004)", boxes.texts[0]);
    }
    EXPECT_EQ(std::vector<int>{kMessageGeneral}, messages.kinds);
    EXPECT_EQ(std::vector<std::string>{"The script is too long: a script has at most 2097152 "
                                       "characters"},
              messages.texts);
    EXPECT_EQ("000", State());
    EXPECT_EQ(0u, m_doc->GetContext());
    m_doc->RemoveView(&messages);
}

TEST_F(ScriptDocTest, ExtensionFunctionsReachTheDocumentsStep)
{
    // The step that the engine's extension call-back reaches is the
    // document's, from the compile on.
    Load("Print GetExitCode()");
    m_doc->Run();
    ASSERT_NE(0u, m_doc->GetContext());
    EngineHandle context = m_doc->GetContext();
    EXPECT_EQ(m_script, ScriptEngineMap::Find(context));
    SHORT small = -2;
    LONG big = 70000;
    auto i2 = [](SHORT v) { VARIANT x; VariantInit(&x); x.vt = VT_I2; x.iVal = v; return x; };
    auto i4 = [](LONG v) { VARIANT x; VariantInit(&x); x.vt = VT_I4; x.lVal = v; return x; };
    auto ref = [](VARTYPE vt, void* p) { VARIANT x; VariantInit(&x); x.vt = VT_BYREF | vt; x.byref = p; return x; };
    VARIANT real;
    VariantInit(&real);
    real.vt = VT_R8;
    real.dblVal = 1.5;
    struct Case {
        const char* what;
        std::vector<VARIANT> args;
        long status;
        long valueAfter;
    } cases[] = {
        {"VT_I2", {i2(-1)}, 0, -1},
        {"VT_I4", {i4(123456)}, 0, 123456},
        {"VT_I2 by reference", {ref(VT_I2, &small)}, 0, -2},
        {"VT_I4 by reference", {ref(VT_I4, &big)}, 0, 70000},
        {"a wrong type", {real}, (long)0x80028027, 70000},
        {"a wrong count", {i4(1), i4(2)}, (long)0x8002000E, 70000},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        DISPPARAMS params = {c.args.data(), NULL, (UINT)c.args.size(), 0};
        VARIANT result;
        VariantInit(&result);
        EXPECT_EQ(c.status, CPProcessScript::ExtensionCallback(context, "SetExitCode", &params, &result));
        EXPECT_EQ(c.valueAfter, m_script->GetExitCodeValue());
    }
    // The script reads the value set, as a 32-bit integer.
    TickUntilStopped();
    VARIANT result;
    VariantInit(&result);
    DISPPARAMS none = {NULL, NULL, 0, 0};
    EXPECT_EQ(0, CPProcessScript::ExtensionCallback(context, "getexitcode", &none, &result));
    EXPECT_EQ(VT_I4, result.vt);
    EXPECT_EQ(70000, result.lVal);
    m_doc->Stop();
    EXPECT_EQ(1, CPProcessScript::ExtensionCallback(context, "GetExitCode", &none, &result));
}

// Breakpoints stay on their lines as lines are inserted and deleted around
// them, the buffer growing included; a copied line has none. Lines that
// moved lost theirs, and growing the buffer lost them all, while the margin
// still showed them.
TEST_F(ScriptDocTest, BreakpointsStayOnTheirLinesAsLinesComeAndGo)
{
    enum Edit { kInsertAbove, kInsertAtEnd, kDeleteAbove };
    const char* kEditNames[] = {"insert above", "insert at the end", "delete above"};
    struct Case {
        Edit edit;
        std::vector<int> breakpoints;  // the lines (0-based) with one, after the edit
    } cases[] = {
        {kInsertAbove, {1, 6}},
        {kInsertAtEnd, {1, 6}},
        {kInsertAtEnd, {1, 6}},
        {kDeleteAbove, {0, 5}},
    };
    Load(kCounterScript);
    m_doc->GetLine(0).breakpoint = 1;
    m_doc->GetLine(5).breakpoint = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(kEditNames[c.edit]);
        switch (c.edit) {
        case kInsertAbove: m_doc->InsertLine(0); break;
        case kInsertAtEnd: m_doc->InsertLine(m_doc->GetLineCount()); break;
        case kDeleteAbove: m_doc->DeleteLines(0, 1); break;
        }
        std::vector<int> found;
        for (int line = 0; line < m_doc->GetLineCount(); ++line)
            if (m_doc->GetLine(line).breakpoint)
                found.push_back(line);
        EXPECT_EQ(c.breakpoints, found);
    }
    ScriptLine copy(m_doc->GetLine(0));
    EXPECT_EQ(0, copy.breakpoint);
    EXPECT_EQ(m_doc->GetLine(0).text, copy.text);
}

TEST_F(ScriptDocTest, StoredTextKeepsEmptyLinesAndEndsWithTwoNuls)
{
    const std::vector<std::string> kTexts = {
        "Print 1", "\nPrint 1\n\n\nPrint 2\n", "", "a\n\nb", "\n\n",
    };
    for (const std::string& text : kTexts) {
        SCOPED_TRACE("text \"" + text + "\"");
        Load(text);
        m_doc->StoreText(m_script);
        const ENeoBlob& blob = m_script->GetScriptText();
        EXPECT_EQ(StoredBytes(text), std::string((const char*)blob.getBlob(), blob.getLength()));
        // Reopened, the lines come back as they were.
        std::vector<std::string> before;
        for (int i = 0; i < m_doc->GetLineCount(); ++i)
            before.push_back(m_doc->GetLineText(i));
        m_doc->LoadText(m_script);
        std::vector<std::string> after;
        for (int i = 0; i < m_doc->GetLineCount(); ++i)
            after.push_back(m_doc->GetLineText(i));
        EXPECT_EQ(before, after);
        EXPECT_FALSE(m_doc->IsModified());
    }
}

// The editor colours numbers and comments as the engine reads them: Rem
// starts a comment also right after a number, in any letter case. The engine
// runs each line after b = 1 and prints b: 1 where the comment took b's
// assignment.
TEST_F(ScriptDocTest, TheEditorColoursNumbersAndRemCommentsAsTheEngineReadsThem)
{
    const int INTEGER = TOKEN_INTEGER, REAL = TOKEN_FLOAT, SYM = TOKEN_SYMBOL, COMMENT = TOKEN_COMMENT;
    const std::pair<int, std::string> a = {SYM, "a"}, is = {TOKEN_OTHER, "="}, blank = {TOKEN_WHITE, " "};
    const struct {
        const char* line;
        std::vector<std::pair<int, std::string>> tokens;
        const char* b;  // printed
    } cases[] = {
        {"a = &H1Rem : b = 2", {a, blank, is, blank, {INTEGER, "&H1"}, {COMMENT, "Rem : b = 2"}}, "1"},
        {"a = 1E5rem : b = 2", {a, blank, is, blank, {REAL, "1E5"}, {COMMENT, "rem : b = 2"}}, "1"},
        {"a = 1Rem : b = 2", {a, blank, is, blank, {INTEGER, "1"}, {COMMENT, "Rem : b = 2"}}, "1"},
        {"a = .5 REM : b = 2", {a, blank, is, blank, {REAL, ".5"}, blank, {COMMENT, "REM : b = 2"}}, "1"},
        {"a = &HFF& ' b = 2", {a, blank, is, blank, {INTEGER, "&HFF&"}, blank, {COMMENT, "' b = 2"}}, "1"},
        {"Remark = 1.5E2 : b = 2",
         {{SYM, "Remark"}, blank, is, blank, {REAL, "1.5E2"}, blank, {TOKEN_OTHER, ":"}, blank, {SYM, "b"}, blank,
          is, blank, {INTEGER, "2"}},
         "2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        Load(c.line);
        CSourceLanguage* language = m_doc->GetLanguage();
        ASSERT_NE(nullptr, language);
        std::vector<std::pair<int, std::string>> tokens;
        language->Begin(m_doc, 0);
        int nStart = 0, nLength = 0, nCode;
        while ((nCode = language->Next(nStart, nLength)) != TOKEN_END)
            tokens.push_back({nCode, std::string(c.line).substr(nStart, nLength)});
        language->End();
        EXPECT_EQ(c.tokens, tokens);
        EXPECT_EQ(std::vector<std::string>{c.b}, EngineOutputOf(std::string("b = 1\n") + c.line + "\nPrint b"));
    }
}

TEST_F(ScriptDocTest, MutatedStoredScriptsOpenWithinTheirBytes)
{
    // Blobs without NULs, with NULs anywhere, of CR LF, LF and other bytes:
    // each opens as the text before its first NUL split at LF, and nothing
    // is read past the blob.
    const int kScripts = 1000;
    unsigned seed = MutationSeed();
    srand(seed);
    const char kBytes[] = {'\n', '\r', '\0', 'a', ' ', '"', '\''};
    for (int n = 0; n < kScripts; ++n) {
        std::string bytes(rand() % 64, 'x');
        for (char& ch : bytes)
            ch = rand() % 3 ? kBytes[rand() % sizeof kBytes] : (char)(rand() % 256);
        SetStoredText(m_script, bytes);
        m_doc->LoadText(m_script);
        std::string text = bytes.substr(0, bytes.find('\0'));
        std::string joined;
        for (int i = 0; i < m_doc->GetLineCount(); ++i)
            joined += (i ? "\n" : "") + std::string(m_doc->GetLineText(i));
        ASSERT_EQ(text, joined) << "seed " << seed << ", script " << n;
    }
}

TEST_F(ScriptDocTest, ImportLeavesAnEditableModifiedScript)
{
    // A read-only file gives an editable script; a line too long for the
    // editor (a comment) is wrapped when the user says OK to the notice, and
    // the script is changed; Cancel there keeps the script as it was.
    const std::string kLong = "'" + std::string(1499, 'x');
    const char kWrapped[] = "The file contains a line which exceeds the maximum allowable length. This line (and "
                            "all other long lines) will be wrapped onto following lines, so that the script does "
                            "what the file's does:\nLine 2: its comment goes on as a comment (').";
    const struct {
        const char* what;
        std::string bytes;
        int answer;
        std::vector<std::string> lines;
        std::vector<std::string> messages;
    } cases[] = {
        {"a read-only file", "Print 1\r\nPrint 2", IDOK, {"Print 1", "Print 2"}, {}},
        {"a long line", "Print 1\r\n" + kLong + "\r\nPrint 3", IDOK,
         {"Print 1", kLong.substr(0, 1023), "'" + kLong.substr(1023), "Print 3"}, {kWrapped}},
        {"a long line cancelled", "Print 1\r\n" + kLong, IDCANCEL, {"Print 0"}, {kWrapped}},
    };
    const std::string path = TempPath("import.bas");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            std::ofstream out(path, std::ios::binary);
            out << c.bytes;
        }
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
        Load("Print 0");
        EXPECT_FALSE(m_doc->IsModified());
        AnsweredBoxes boxes(c.answer);
        const bool imported = c.answer == IDOK;
        EXPECT_EQ(imported, !!m_doc->Import(path.c_str()));
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        std::vector<std::string> lines;
        for (int i = 0; i < m_doc->GetLineCount(); ++i)
            lines.push_back(m_doc->GetLineText(i));
        EXPECT_EQ(c.lines, lines);
        EXPECT_EQ(c.messages, boxes.texts);
        EXPECT_FALSE(m_doc->IsReadOnly());
        EXPECT_EQ(imported, !!m_doc->IsModified());
    }
    ::DeleteFileA(path.c_str());
}

TEST_F(ScriptDocTest, ExportWritesTheLinesAndKeepsTheChangesUnsaved)
{
    const std::string path = TempPath("export.bas");
    for (bool edited : {false, true}) {
        SCOPED_TRACE(edited ? "edited" : "as loaded");
        Load("Print 1\n\nPrint 2");
        if (edited)
            m_doc->SetModified(TRUE);
        EXPECT_TRUE(m_doc->Export(path.c_str()));
        std::ifstream in(path, std::ios::binary);
        std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ("Print 1\r\n\r\nPrint 2", written);
        EXPECT_EQ(edited, !!m_doc->IsModified()) << "a close of an edited script still asks";
    }
    ::DeleteFileA(path.c_str());
}

TEST(EmbeddedScriptWindow, NoRestoresTheStepOnlyWhenTheUserClosesIt)
{
    // The properties sheet renames the step itself and the text is edited;
    // only the user's No puts the step back as the window found it.
    RegisterModelKeys(kConsoleProgram);
    const long kStepID = 77;
    const char kOpened[] = "Print \"opened\"";
    const char kEdited[] = "Print \"edited\"";
    struct Case {
        const char* what;
        bool byOwner;  // CloseEmbedded (the batch closes) or OnCloseDocument
        int answer;
        const char* nameAfter;
        const char* textAfter;
        BOOL ownerModified;
    } cases[] = {
        {"closed by the user, No", false, IDNO, "step", kOpened, FALSE},
        {"closed by the user, Yes", false, IDYES, "renamed", kEdited, TRUE},
        {"closed by the batch, No", true, IDNO, "renamed", kOpened, FALSE},
        {"closed by the batch, Yes", true, IDYES, "renamed", kEdited, TRUE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OwnerDoc owner;
        CPProcessScript* step = static_cast<CPProcessScript*>(CPProcessScript::Create());
        step->setID(kStepID);
        step->SetName("step");
        SetStoredText(step, StoredBytes(kOpened));
        {
            CNeoLock lock;
            owner.GetDatabase()->addObject(step);
        }
        owner.SetModifiedFlag(FALSE);
        ScriptDocProbe* doc = new ScriptDocProbe;
        doc->SetOwnerBatchDocument(&owner);
        doc->AttachEmbedded(TRUE, kStepID);
        ASSERT_TRUE(doc->GetScript() == step);
        ASSERT_TRUE(doc->OnOpenDocument(NULL));
        EXPECT_STREQ(kOpened, doc->GetLineText(0));
        step->SetName("renamed");
        doc->GetLine(0).text = kEdited;
        doc->SetModified(TRUE);
        AnsweredBoxes boxes(c.answer);
        if (c.byOwner)
            doc->CloseEmbedded();
        else
            doc->OnCloseDocument();
        EXPECT_EQ(1u, boxes.texts.size());
        EXPECT_EQ(c.byOwner ? 0u : 1u, owner.forgotten.size());
        EXPECT_STREQ(c.nameAfter, step->GetName());
        EXPECT_EQ(StoredBytes(c.textAfter),
                  std::string((const char*)step->GetScriptText().getBlob(), step->GetScriptText().getLength()));
        EXPECT_EQ(c.ownerModified, owner.IsModified());
        step->unrefer();
    }
}

// A step of an owner's database, as the batch holds it.
CPProcessScript* AddStep(OwnerDoc& owner, long id, const char* name)
{
    CPProcessScript* step = static_cast<CPProcessScript*>(CPProcessScript::Create());
    step->setID(id);
    step->SetName(name);
    CNeoLock lock;
    owner.GetDatabase()->addObject(step);
    return step;
}

TEST(EmbeddedScriptWindow, TheRunningScriptFollowsTheStepTheWindowIsBoundTo)
{
    // A batch store reads its steps back as new objects and binds the
    // window again: the engine's extension functions reach the new step,
    // which carries the exit code the run has set, never the released one.
    RegisterModelKeys(kConsoleProgram);
    const long kStepID = 78;
    OwnerDoc owner;
    CPProcessScript* before = AddStep(owner, kStepID, "step");
    ScriptDocProbe* doc = new ScriptDocProbe;
    doc->m_bAutoDelete = FALSE;
    doc->SetOwnerBatchDocument(&owner);
    doc->AttachEmbedded(TRUE, kStepID);
    ASSERT_TRUE(doc->OnOpenDocument(NULL));
    SetStoredText(before, StoredBytes("Print GetExitCode()"));
    doc->LoadText(before);
    doc->Run();
    const EngineHandle context = doc->GetContext();
    ASSERT_NE(0u, context);
    VARIANT five;
    VariantInit(&five);
    five.vt = VT_I4;
    five.lVal = 5;
    DISPPARAMS one = {&five, NULL, 1, 0};
    VARIANT result;
    VariantInit(&result);
    ASSERT_EQ(0, CPProcessScript::ExtensionCallback(context, "SetExitCode", &one, &result));

    {
        CNeoLock lock;
        owner.GetDatabase()->removeObject(before);
    }
    before->unrefer();
    CPProcessScript* after = AddStep(owner, kStepID, "step");
    doc->AttachEmbedded(TRUE, kStepID);
    EXPECT_EQ(after, doc->GetScript());
    EXPECT_EQ(after, ScriptEngineMap::Find(context));
    EXPECT_EQ(5, after->GetExitCodeValue());
    DISPPARAMS none = {NULL, NULL, 0, 0};
    EXPECT_EQ(0, CPProcessScript::ExtensionCallback(context, "GetExitCode", &none, &result));
    EXPECT_EQ(5, result.lVal);
    doc->Stop();
    delete doc;
    after->unrefer();
}

TEST(ScriptProperties, OkMarksTheScriptAndItsBatchModifiedCancelNothing)
{
    RegisterModelKeys(kConsoleProgram);
    const struct {
        const char* what;
        BOOL embedded;
        INT_PTR answer;
        BOOL modified;
        BOOL ownerModified;
    } cases[] = {
        {"stand-alone, OK", FALSE, IDOK, TRUE, FALSE},
        {"stand-alone, Cancel", FALSE, IDCANCEL, FALSE, FALSE},
        {"embedded, OK", TRUE, IDOK, TRUE, TRUE},
        {"embedded, Cancel", TRUE, IDCANCEL, FALSE, FALSE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OwnerDoc owner;
        CPProcessScript* step = AddStep(owner, 79, "step");
        ScriptDocProbe* doc = new ScriptDocProbe;
        doc->m_bAutoDelete = FALSE;
        if (c.embedded) {
            doc->SetOwnerBatchDocument(&owner);
            doc->AttachEmbedded(TRUE, 79);
        } else {
            doc->Use(step);
            doc->SetTitle("step");
            doc->SetTitle("step");
        }
        owner.SetModifiedFlag(FALSE);
        doc->SetModifiedFlag(FALSE);
        doc->RunProperties(c.answer);
        EXPECT_EQ(c.modified, doc->IsModified());
        EXPECT_EQ(c.ownerModified, owner.IsModified());
        delete doc;
        step->unrefer();
    }
}

}  // namespace

// A line cut for the editor never splits a character of a double-byte code
// page (Shift-JIS here) in a comment or a string, whatever the length of the
// pieces, and the engine reads the pieces as it reads the line.
TEST(ScriptLineWrap, NoPieceEndsInsideADoubleByteCharacter)
{
    const UINT kShiftJis = 932;
    ASSERT_TRUE(IsDBCSLeadByteEx(kShiftJis, 0x82)) << "the code page is known";
    std::string hiragana, kanji;  // 0x82 0xA0; 0x95 0x5C, whose second byte is a backslash
    for (int i = 0; i < 40; ++i) {
        hiragana += "\x82\xA0";
        kanji += "\x95\x5C";
    }
    const std::string lines[] = {"Print 1 ' " + hiragana, "Print \"" + kanji + "\"",
                                 "Print \"a" + hiragana + "\" & \"b\""};
    for (const std::string& line : lines) {
        for (size_t nMax : {16, 17}) {
            SCOPED_TRACE(line.substr(0, 8) + " in pieces of " + std::to_string(nMax));
            std::vector<std::string> pieces;
            int kinds = 0;
            ASSERT_TRUE(WrapScriptLine({line}, 0, nMax, kShiftJis, pieces, kinds));
            std::string joined;
            for (const std::string& piece : pieces) {
                EXPECT_LE(piece.size(), nMax);
                size_t at = 0;
                while (at < piece.size())
                    at += IsDBCSLeadByteEx(kShiftJis, (BYTE)piece[at]) ? 2 : 1;
                EXPECT_EQ(piece.size(), at) << "a piece ends inside a character";
                joined += (joined.empty() ? "" : "\r\n") + piece;
            }
            EXPECT_EQ(EngineOutputOf(line), EngineOutputOf(joined));
        }
    }
}

