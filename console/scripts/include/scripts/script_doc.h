// CScriptDoc: the document of a server-script window. It edits one
// CPProcessScript, a server-script template stored on the server or, in
// embedded mode, a script step in a batch document's database, holding the
// text line by line for the source editor. It also steps the script on the
// script engine for debugging: Run compiles and lets the view's 1 ms timer
// execute one statement per tick until a breakpoint, Pause, Stop or the end;
// Step Into and Step Over execute one statement each while paused. The
// timer ticks only during a free run, so an open window leaves the console
// idle otherwise.
//
// GUARANTEES
// - An engine context lives from a successful compile until Stop, the next
//   compile, a failed compile or the document's end; whenever it ends it
//   leaves both maps (context to document, context to step) and is
//   destroyed. No engine message reaches a document after that.
// - Only the line the runner stands on shows its current-line mark: Run,
//   Stop and the steps tell the views (kHintCurrentLine, no current line)
//   when the runner leaves it.
// - The stored text joins the lines with LF and ends with two NUL bytes;
//   opening it gives back the same lines, empty lines included.
// - A stand-alone save that the server refuses leaves the document
//   modified, says so and returns FALSE; a save reads the script back by
//   its ID.
// - No save stores, and no import takes, a script longer than the engine
//   runs (kEngineMaxScriptLength, as stored): it is refused with that
//   reason, and the document keeps its text and stays modified.
// - The engine's context serves the object the window edits: a save or a
//   new binding (AttachEmbedded) moves it to the new object.
// - Import replaces the text, leaves the buffer writable and the document
//   modified, and puts the editor views at the start of the text; lines too
//   long for the editor are wrapped when the user says OK to the notice.
//   Cancel there, a file that cannot be read or a script too long to run
//   keeps the script as it was.
// - OK in the Properties sheet marks the script modified, and embedded its
//   batch; Cancel changes nothing.
//
// Hints to the views (sender NULL): 0 full refresh; kHintEngineMessage
// with the engine's record; kHintCurrentLine, kHintPaused and kHintRunning
// (a free run starts: the editor views start their timers) with the
// document; kHintClearOutput.
#pragma once

#include <editor/source_doc.h>
#include <editor/source_language.h>
#include <scripts/script_resources.h>

#include <model/script_engine.h>

#include <vector>

class CPProcessScript;

// One line of the script.
struct ScriptLine
{
    CString text;
    WORD flags = 0;        // the buffer's line flags
    WORD breakpoint = 0;   // non-zero: the runner stops before the line
    long lineNumber = -1;  // 1-based, written when the engine names the line
    BOOL current = FALSE;  // the runner's current line (drawn in the margin)

    ScriptLine() {}
    // A copy keeps the text and flags and has no breakpoint.
    ScriptLine(const ScriptLine& other) : text(other.text), flags(other.flags) {}
    ScriptLine& operator=(const ScriptLine& other)
    {
        text = other.text;
        flags = other.flags;
        breakpoint = 0;
        return *this;
    }
    // A record moved (the lines after one inserted or deleted) keeps all it
    // has: its breakpoint stays on its line.
    ScriptLine(ScriptLine&& other) noexcept = default;
    ScriptLine& operator=(ScriptLine&& other) noexcept = default;
};

// The script language: ' and Rem comments, "..." strings, numbers and the
// reserved words of the keyword table (compared without letter case), each
// read as the engine reads it (scripts/script_reading.h): &H1Rem is a
// number and a comment.
class CScriptLanguage : public CSourceLanguage
{
public:
    CScriptLanguage() : CSourceLanguage("", "", "'", '"') {}
    int Next(int& nStart, int& nLength) override;
    BOOL IsReservedWord(const char* pszText, int nLength) override
    {
        return Keywords().IsKeyword(pszText, nLength, FALSE);
    }
    // The process's keyword table (empty until LoadScriptKeywords).
    static CKeywordTable& Keywords();
};

// Loads the keyword table once from "serverscript.dat" in the program's
// folder; a missing file leaves it empty.
void LoadScriptKeywords();

class CScriptDoc : public CSourceDocMfc
{
    DECLARE_DYNCREATE(CScriptDoc)
public:
    CScriptDoc();
    ~CScriptDoc() override;

    // A new script template with an id from the server: mark 1, exit code
    // 255 and the constraint message. FALSE when the server gave no id.
    BOOL CreateNewScript();
    void AttachEmbedded(BOOL bEmbedded, long id) override;
    void CloseEmbedded() override;
    void SetAsideChanges() override;
    void TakeBackChanges() override;
    void OnStepPropertiesChanged(CPPersistBase* object);
    // The step's diagram node and navigator item show its name; the title
    // reads "<batch> - <step>".
    void UpdateEmbeddedTitle();

    // The runner.
    void Run();
    void Pause();
    void Stop();
    void StepInto() { Step(TRUE); }
    void StepOver() { Step(FALSE); }
    // One tick of a free run: executes one statement.
    void OnTimerTick();
    // Whether ticks execute statements: running, neither stepping nor paused.
    BOOL IsRunningFreely() const { return m_bRunning && !m_bStepping && !m_bPaused; }
    BOOL Compile();

    // Writes the lines into the object's script blob (stand-alone: the name
    // := the title first).
    void StoreText(CPProcessScript* script);
    // Replaces the lines with the stored text of the object.
    void LoadText(CPProcessScript* script);

    void ShowContextMenu(int x, int y, CWnd* pView);
    // Replaces the text with a file's (the Import command after its
    // questions); FALSE when the file could not be read, or has a long
    // line that cannot be wrapped, or the user cancelled at its long lines,
    // or its script is too long to run.
    BOOL Import(LPCSTR pszPath);
    // Writes the text into a file (the Export command after its dialog),
    // lines joined by CR LF; the document stays as modified as it was.
    // FALSE when the file could not be written.
    BOOL Export(LPCSTR pszPath);

    BOOL OnOpenDocument(LPCTSTR lpszPathName) override;
    BOOL OnSaveDocument(LPCTSTR lpszPathName) override;
    void OnCloseDocument() override;
    long GetObjectClassID() override;
    long GetObjectID() override;

    // Line storage for the buffer.
    int GetLineCount() override { return (int)m_lines.size(); }
    const char* GetLineText(int nLine) override;
    int GetLineLength(int nLine) override;
    void DeleteLines(int nFirst, int nCount) override;
    void InsertLine(int nLine) override;
    char* GetLineBuffer(int nLine, int nLength) override;
    int ReleaseLineBuffer(int nLine, int nLength) override;
    WORD GetLineFlags(int nLine) override;
    void SetLineFlags(int nLine, WORD wFlags) override;
    CSourceLanguage* GetLanguage() override;
    void SetModified(BOOL bModified) override;
    // A line too long for the editor becomes lines the engine reads as that
    // line (WrapScriptLine): a comment goes on as a comment, a string is
    // closed and joined to its rest with & and a line continuation, a
    // statement goes on after a line continuation at a blank. FALSE where it
    // has no such place within the editor's length.
    BOOL WrapLongLine(const std::vector<std::string>& lines, int nLine,
                      std::vector<std::string>& pieces) override;
    // The notice names each wrapped line and how it goes on; a line that
    // cannot be wrapped is named in a refusal instead, and the file is not
    // loaded.
    BOOL ConfirmLongLines() override;

    // The line record, grown to the index when it lies past the end.
    ScriptLine& GetLine(int nLine);
    ScriptLine* GetCurrentLine() const { return m_pCurrentLine; }
    CPProcessScript* GetScript() const { return m_pScript; }
    EngineHandle GetContext() const { return m_context; }
    BOOL IsRunning() const { return m_bRunning; }
    BOOL IsStepping() const { return m_bStepping; }
    BOOL IsPaused() const { return m_bPaused; }
    BOOL IsEmbedded() const { return m_bEmbedded; }
    const CString& GetErrorText() const { return m_strError; }
    // The document that owns an engine context, or NULL.
    static CScriptDoc* FromContext(EngineHandle context);
    // The text of an engine result.
    static CString ScriptErrorText(long code);
    static long __stdcall OnEngineMessage(const EngineMessage* record);

protected:
    void Step(BOOL bInto);
    // The line the engine named next becomes the current line.
    ScriptLine& RecordLine();
    // Forgets the runner's line; Leave also has the views paint its mark
    // away (the runner moves on), Clear does not (the lines are edited).
    void ClearCurrentLine();
    void LeaveCurrentLine();
    // Takes the context out of both maps and destroys it.
    void ReleaseContext();
    BOOL FailCompile(long code);
    CPProcessScript* FindStoredScript(long id);
    // The document edits `script` (its reference passes to the document).
    void BindScript(CPProcessScript* script);
    // The Properties sheet, modal; its answer.
    virtual INT_PTR RunPropertiesSheet(CPropertySheet& sheet);

    afx_msg void OnRun();
    afx_msg void OnPause();
    afx_msg void OnStop();
    afx_msg void OnStepInto();
    afx_msg void OnStepOver();
    afx_msg void OnProperties();
    afx_msg void OnColors();
    afx_msg void OnImport();
    afx_msg void OnExport();
    afx_msg void OnClearOutput();
    afx_msg void OnSave();
    afx_msg void OnUpdateRun(CCmdUI* pCmdUI);
    afx_msg void OnUpdatePause(CCmdUI* pCmdUI);
    afx_msg void OnUpdateStop(CCmdUI* pCmdUI);
    afx_msg void OnUpdateStep(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()

protected:
    std::vector<ScriptLine> m_lines;
    long m_nLanguage;
    ScriptLine* m_pCurrentLine;
    BOOL m_bBusy;
    CString m_strError;
    BOOL m_bPaused;
    BOOL m_bRunning;
    BOOL m_bStepping;
    long m_nLine;
    long m_nSecondResult;
    EngineHandle m_context;
    CString m_strCompileText;
    CPProcessScript* m_pScript;
    CPProcessScript* m_pSnapshot;
    CPProcessScript* m_pSetAside;  // embedded: the step as changed, set aside
    BOOL m_bEmbedded;
    BOOL m_bCompileNeeded;
    // When the text, stored, is longer than the engine runs: says so of the
    // subject ("The script in the file") and what follows, and TRUE.
    BOOL RefuseIfTooLong(const CString& subject, const char* consequence);
    // What the wrapping of the file being loaded did, for its notice: each
    // wrapped line's index with its ScriptLineCut kinds, and the first line that
    // could not be wrapped (-1: none).
    std::vector<std::pair<int, int>> m_wrapped;
    int m_nUnwrappable = -1;
};
