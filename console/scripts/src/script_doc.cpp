// The script document: line storage, stored text, the runner and the
// document's commands.
#include <scripts/script_doc.h>
#include <scripts/script_reading.h>

#include <scripts/script_line_wrap.h>

#include <batch/batch_doc.h>
#include <batch/script_dialog.h>
#include <console/server_connection.h>
#include <editor/editor_color_dlg.h>
#include <editor/source_view_wnd.h>
#include <frames/bmpmenu.h>

#include <model/steps.h>

#include <map>

namespace
{

// The filter that both Import and Export hand to their file dialog: description and pattern pairs
// split by |, the list closed by a doubled |.
const char kScriptFilter[] = "Server Scripts (*.bas, *.txt)|*.bas;*.txt||";
// The server message a new script gets when the IDS_SCRIPT_TERMINATED string cannot be loaded from
// the resources.
const char kConstraintMessage[] =
    "The server script violated a constraint and was terminated by the Vantorel server.";
// The status that StoreObjects and GetObjectByID return on success; OnSaveDocument compares
// against it to decide whether to read the script back.
const long kStatusDone = 0;
// Asked before the file dialog opens; any answer but OK ends the import with the script untouched.
const char kImportWarning[] =
    "Warning! Importing a script replaces the current script.\n\nClick the OK button to continue importing.";

// The head of the notice ConfirmLongLines shows, followed by one "Line N:" entry for each wrapped
// line it names.
const char kLongLinesNotice[] =
    "The file contains a line which exceeds the maximum allowable length. This line (and all other long lines) "
    "will be wrapped onto following lines, so that the script does what the file's does:";
// Filled with the 1-based line of the file and the editor's maximum length minus one, the same
// limit WrapLongLine hands to WrapScriptLine.
const char kLineNotWrapped[] =
    "Line %d of the file is longer than %d characters and cannot be wrapped onto following lines without "
    "changing the script: within that length it has no blank in its code, no comment and no string that "
    "can be joined with &.\n\nThe file was not imported.";
// Example: 13 wrapped lines give 10 named entries and then "And 3 more lines.".
const int kNoticeLines = 10;  // wrapped lines the notice names one by one
// The engine refuses a longer script, so that every run of it would fail.
const char kScriptTooLong[] =
    "%s is too long to run: a script has at most %d characters, and this one has %lu.";

// Which document each live engine context belongs to, for the engine's
// message call-back. GUI thread only, like the runner.
std::map<EngineHandle, CScriptDoc*>& Documents()
{
    // A function-local static, built on first use; Compile adds each new context and
    // ReleaseContext erases it, so a lookup finds only live contexts.
    static std::map<EngineHandle, CScriptDoc*> documents;
    return documents;
}

}  // namespace

// Numbers are tried before the base tokenizer, so 1E5 comes back as one TOKEN_FLOAT and &H1F as
// one TOKEN_INTEGER rather than as a symbol and digits. With "1Rem x", the first call takes "1" as
// a number and the next reads "Rem", which becomes a comment to the line's end.
int CScriptLanguage::Next(int& nStart, int& nLength)
{
    bool bReal = false;
    // The bytes from the scan position to the line's end are all the number may use; bReal is set
    // when it has a fraction or an exponent.
    const size_t nNumber = ScriptNumberLength(m_pPos, m_pLineEnd - m_pPos, &bReal);
    if (nNumber > 0)
    {
        // The token's start is its offset from the line's start; m_nTokenLength is kept equal to
        // nLength and m_pPos moves past the number, so the next call starts after it.
        nStart = (int)(m_pPos - m_pLineStart);
        nLength = m_nTokenLength = (int)nNumber;
        m_pPos += nNumber;
        return bReal ? TOKEN_FLOAT : TOKEN_INTEGER;
    }
    const int nToken = CSourceLanguage::Next(nStart, nLength);
    // Rem comes back as a plain symbol, or as a reserved word when the keyword table lists it;
    // either way it starts a comment.
    if ((nToken == TOKEN_SYMBOL || nToken == TOKEN_RESERVED) && IsScriptRem(m_pLineStart + nStart, nLength))
    {
        // The comment token covers everything from Rem to the line's end, and moving m_pPos to the
        // end finishes the line's scan.
        nLength = m_nTokenLength = (int)(m_pLineEnd - m_pLineStart) - nStart;
        m_pPos = m_pLineEnd;
        return TOKEN_COMMENT;
    }
    return nToken;
}

// One table shared by every CScriptLanguage; it stays empty until LoadScriptKeywords fills it.
CKeywordTable& CScriptLanguage::Keywords()
{
    static CKeywordTable table;
    return table;
}

void LoadScriptKeywords()
{
    // Set before the load, so a missing or failing file is never tried again in this process.
    static BOOL bLoaded = FALSE;
    if (bLoaded)
        return;
    bLoaded = TRUE;
    char path[MAX_PATH] = "";
    // GetModuleFileNameA gives the program's full path; cutting after the last backslash leaves
    // the folder with its trailing backslash, so the file name is appended directly.
    GetModuleFileNameA(NULL, path, MAX_PATH);
    if (char* slash = strrchr(path, '\\'))
        slash[1] = 0;
    CScriptLanguage::Keywords().LoadKeywords(CString(path) + "serverscript.dat");
}

IMPLEMENT_DYNCREATE(CScriptDoc, CSourceDocMfc)

BEGIN_MESSAGE_MAP(CScriptDoc, CSourceDocMfc)
    ON_COMMAND(ID_SCRIPT_RUN, OnRun)
    ON_COMMAND(ID_SCRIPT_PAUSE, OnPause)
    ON_COMMAND(ID_SCRIPT_STOP, OnStop)
    ON_COMMAND(ID_SCRIPT_STEP_INTO, OnStepInto)
    ON_COMMAND(ID_SCRIPT_STEP_OVER, OnStepOver)
    ON_COMMAND(ID_SCRIPT_PROPERTIES, OnProperties)
    ON_COMMAND(ID_SCRIPT_COLORS, OnColors)
    ON_COMMAND(ID_SCRIPT_IMPORT, OnImport)
    ON_COMMAND(ID_SCRIPT_EXPORT, OnExport)
    ON_COMMAND(ID_SCRIPT_CLEAR_OUTPUT, OnClearOutput)
    ON_COMMAND(ID_FILE_SAVE, OnSave)
    ON_UPDATE_COMMAND_UI(ID_SCRIPT_RUN, OnUpdateRun)
    ON_UPDATE_COMMAND_UI(ID_SCRIPT_PAUSE, OnUpdatePause)
    ON_UPDATE_COMMAND_UI(ID_SCRIPT_STOP, OnUpdateStop)
    ON_UPDATE_COMMAND_UI(ID_SCRIPT_STEP_INTO, OnUpdateStep)
    ON_UPDATE_COMMAND_UI(ID_SCRIPT_STEP_OVER, OnUpdateStep)
END_MESSAGE_MAP()

CScriptDoc::CScriptDoc()
    : m_nLanguage(1), m_pCurrentLine(NULL), m_bBusy(FALSE), m_bPaused(FALSE), m_bRunning(FALSE),
      m_bStepping(FALSE), m_nLine(0), m_nSecondResult(0), m_context(0), m_pScript(NULL),
      m_pSnapshot(NULL), m_pSetAside(NULL), m_bEmbedded(FALSE), m_bCompileNeeded(TRUE)
{
    // The document always holds at least one line, as an empty buffer has one empty line.
    m_lines.resize(1);
}

CScriptDoc::~CScriptDoc()
{
    // The context leaves both maps and is destroyed before the script reference is released, so no
    // engine entry names this document or its script once it is gone.
    ReleaseContext();
    if (m_pSnapshot)
        m_pSnapshot->unrefer();
    if (m_pSetAside)
        m_pSetAside->unrefer();
    if (m_pScript)
        m_pScript->unrefer();
}

// ---- Line storage ---------------------------------------------------------

ScriptLine& CScriptDoc::GetLine(int nLine)
{
    // Any index past the end grows the vector, so a read of a line not yet stored yields an empty
    // record.
    if (nLine >= (int)m_lines.size()) {
        // Growing moves the records: the runner's pointer would dangle.
        ClearCurrentLine();
        m_lines.resize(nLine + 1);
    }
    return m_lines[nLine < 0 ? 0 : nLine];
}

const char* CScriptDoc::GetLineText(int nLine)
{
    return nLine < 0 ? NULL : (const char*)GetLine(nLine).text;
}

int CScriptDoc::GetLineLength(int nLine)
{
    return nLine < 0 ? 0 : GetLine(nLine).text.GetLength();
}

void CScriptDoc::DeleteLines(int nFirst, int nCount)
{
    if (nFirst < 0 || nCount <= 0 || nFirst >= (int)m_lines.size())
        return;
    int nEnd = nFirst + nCount < (int)m_lines.size() ? nFirst + nCount : (int)m_lines.size();
    // The current line record may move: the runner forgets it.
    ClearCurrentLine();
    m_lines.erase(m_lines.begin() + nFirst, m_lines.begin() + nEnd);
}

void CScriptDoc::InsertLine(int nLine)
{
    if (nLine < 0)
        return;
    // Inserting shifts, and may reallocate, the records after the insertion point, so the runner's
    // pointer is dropped first.
    ClearCurrentLine();
    // An index at or past the end grows the vector with empty lines up to it rather than
    // inserting.
    if (nLine >= (int)m_lines.size())
        m_lines.resize(nLine + 1);
    else
        m_lines.insert(m_lines.begin() + nLine, ScriptLine());
}

char* CScriptDoc::GetLineBuffer(int nLine, int nLength)
{
    if (nLine < 0)
        return NULL;
    CString& text = GetLine(nLine).text;
    // The buffer has at least the line's current length, so the existing text is never cut short;
    // the caller writes into it and ReleaseLineBuffer then sets the real length.
    return text.GetBuffer(nLength > text.GetLength() ? nLength : text.GetLength());
}

int CScriptDoc::ReleaseLineBuffer(int nLine, int nLength)
{
    if (nLine < 0)
        return 0;
    // ReleaseBuffer fixes the string's length at nLength characters, whatever the buffer held
    // beyond that.
    GetLine(nLine).text.ReleaseBuffer(nLength);
    return nLength;
}

WORD CScriptDoc::GetLineFlags(int nLine)
{
    return nLine < 0 ? 0 : GetLine(nLine).flags;
}

void CScriptDoc::SetLineFlags(int nLine, WORD wFlags)
{
    if (nLine >= 0)
        GetLine(nLine).flags = wFlags;
}

CSourceLanguage* CScriptDoc::GetLanguage()
{
    static CScriptLanguage language;
    // One language object serves every document; any value of m_nLanguage other than 1 gives no
    // language, so no colouring.
    return m_nLanguage == 1 ? &language : NULL;
}

void CScriptDoc::SetModified(BOOL bModified)
{
    // Every change of the flag, including the FALSE that LoadText sets, makes the next Compile
    // build the script afresh.
    m_bCompileNeeded = TRUE;
    CSourceDocMfc::SetModified(bModified);
}

// ---- Stored text ----------------------------------------------------------

void CScriptDoc::StoreText(CPProcessScript* script)
{
    if (!m_bEmbedded)
        script->SetName(GetTitle());
    CMemFile file(1024);
    for (size_t i = 0; i < m_lines.size(); ++i) {
        file.Write((const char*)m_lines[i].text, m_lines[i].text.GetLength());
        // LF goes between lines and not after the last: lines "a", "" and "b" store "a\n\nb" and
        // then two NULs, which LoadText splits back into three lines.
        if (i + 1 < m_lines.size())
            file.Write("\n", 1);
    }
    file.Write("\0\0", 2);
    DWORD length = file.GetLength();
    // Detach hands the memory file's buffer to this function, which frees it after passing it to
    // SetScriptText.
    BYTE* bytes = file.Detach();
    script->SetScriptText(bytes, length);
    free(bytes);
}

BOOL CScriptDoc::RefuseIfTooLong(const CString& subject, const char* consequence)
{
    // Counted as StoreText writes it, without the closing NULs: one LF per gap between lines plus
    // every line's characters. Lines "ab" and "c" give 1 + 2 + 1 = 4.
    unsigned long length = m_lines.empty() ? 0 : (unsigned long)m_lines.size() - 1;
    for (const ScriptLine& line : m_lines)
        length += (unsigned long)line.text.GetLength();
    // A script of exactly the engine's limit is accepted.
    if (length <= (unsigned long)kEngineMaxScriptLength)
        return FALSE;
    CString text;
    text.Format(kScriptTooLong, (const char*)subject, (int)kEngineMaxScriptLength, length);
    // The subject and the two lengths fill kScriptTooLong, and the consequence follows after a
    // blank line.
    AfxMessageBox(text + "\n\n" + consequence, MB_OK | MB_ICONEXCLAMATION);
    return TRUE;
}

void CScriptDoc::LoadText(CPProcessScript* script)
{
    // The records are about to be replaced, so the runner's pointer into them is dropped first.
    ClearCurrentLine();
    // The text starts as one empty line, so a blob that is missing or holds no bytes still gives
    // one empty line.
    m_lines.assign(1, ScriptLine());
    const ENeoBlob& blob = script->GetScriptText();
    const char* p = (const char*)blob.getBlob();
    const char* pEnd = p ? p + blob.getLength() : NULL;
    // The text ends at the first NUL or at the blob's end, whichever comes
    // first: a blob without NULs never reads past its bytes.
    if (p) {
        if (const char* nul = (const char*)memchr(p, 0, pEnd - p))
            pEnd = nul;
        int nLine = 0;
        // Each LF ends a line and the text after the last LF, even when empty, becomes the last
        // line: "a\n" gives "a" and "". Each pass grows the vector by one record through GetLine.
        for (;;) {
            const char* lf = (const char*)memchr(p, '\n', pEnd - p);
            const char* end = lf ? lf : pEnd;
            GetLine(nLine).text = CString(p, (int)(end - p));
            if (!lf)
                break;
            p = lf + 1;
            ++nLine;
        }
    }
    // The loaded text counts as unchanged but needs compiling, and the colouring is rescanned over
    // every line.
    SetModified(FALSE);
    RescanLines(0, GetLineCount());
}

// ---- Opening, saving, closing ---------------------------------------------

CPProcessScript* CScriptDoc::FindStoredScript(long id)
{
    // An embedded step lives in its batch's database, a stand-alone script in the document's own;
    // with neither there is nothing to search.
    CDocumentBase* owner = m_bEmbedded ? GetOwnerBatchDocument() : this;
    CNeoDatabase* database = owner ? owner->GetDatabase() : NULL;
    if (!database)
        return NULL;
    // The cast yields NULL when the object found under that id is not a CPProcessScript.
    return dynamic_cast<CPProcessScript*>(CPPersistBase::FindByID(database, kClassProcessScript, id));
}

BOOL CScriptDoc::CreateNewScript()
{
    // An id of 0 stands for no server connection or no id given; both fail before any object is
    // created.
    NeoID id = gServerConnection ? gServerConnection->NewObjectID() : 0;
    CNeoDatabase* database = GetDatabase();
    if (id == 0 || !database)
        return FALSE;
    CPProcessScript* script = static_cast<CPProcessScript*>(CPProcessScript::Create());
    script->setID(id);
    script->SetNewObject(TRUE);
    script->SetExitCode(255);
    CString message;
    if (!message.LoadString(IDS_SCRIPT_TERMINATED))
        message = kConstraintMessage;
    script->SetServerMessage(message);
    {
        // The database lock is held only while the object is added.
        CNeoLock lock;
        database->addObject(script);
    }
    // The reference from Create passes to the document; SetKey records the class and id it is
    // known by.
    BindScript(script);
    SetKey(kClassProcessScript, id);
    return TRUE;
}

void CScriptDoc::AttachEmbedded(BOOL bEmbedded, long id)
{
    m_bEmbedded = bEmbedded;
    // When no step has that id the document is left with no script, and a live context is taken
    // out of the script map.
    BindScript(FindStoredScript(id));
    SetKey(kClassProcessScript, id);
}

void CScriptDoc::BindScript(CPProcessScript* script)
{
    // The new object takes over first, the previous one's exit code is read while it is still
    // held, and only then is it released.
    CPProcessScript* previous = m_pScript;
    m_pScript = script;
    if (m_context) {
        // A running script's extension functions reach the object the
        // window edits now, with the exit code the run has set so far.
        if (script && previous)
            script->SetExitCodeValue(previous->GetExitCodeValue());
        if (script)
            ScriptEngineMap::Add(m_context, script);
        else
            ScriptEngineMap::Remove(m_context);
    }
    if (previous)
        previous->unrefer();
}

long CScriptDoc::GetObjectClassID()
{
    // Before a script is bound, the class constant and m_nID stand in for the object.
    return m_pScript ? (long)m_pScript->getClassID() : kClassProcessScript;
}

long CScriptDoc::GetObjectID()
{
    return m_pScript ? (long)m_pScript->getID() : m_nID;
}

BOOL CScriptDoc::OnOpenDocument(LPCTSTR lpszPathName)
{
    CWaitCursor wait;
    if (m_bEmbedded) {
        // The object lives in the batch's database: no database of our own.
        m_bNew = FALSE;
        SetModifiedFlag(FALSE);
        // The clone records the step as it was when opened: a close that declines to save restores
        // it, and SetAsideChanges resets the step to it.
        if (m_pScript)
            m_pSnapshot = static_cast<CPProcessScript*>(m_pScript->clone());
    } else {
        if (!CDocumentBase::OnOpenDocument(lpszPathName))
            return FALSE;
        // Any non-zero status from the server fails the open before the database is searched.
        if (gServerConnection && gServerConnection->GetObjectByID(GetDatabase(), m_nType, m_nID) != 0)
            return FALSE;
        CPProcessScript* script = FindStoredScript(m_nID);
        if (!script)
            return FALSE;
        BindScript(script);
        m_pScript->SetNewObject(FALSE);
        // The version of the script as read now; the next save checks against it before storing.
        m_serverVersion.Take(GetDatabase(), m_nID);
    }
    if (m_pScript)
        LoadText(m_pScript);
    // Hint 0 makes every view refresh whole.
    UpdateAllViews(NULL, 0, NULL);
    return TRUE;
}

BOOL CScriptDoc::OnSaveDocument(LPCTSTR lpszPathName)
{
    CWaitCursor wait;
    if (!m_pScript || RefuseIfTooLong("The Server Script \"" + GetTitle() + "\"", "It was not saved."))
        return FALSE;
    if (m_bEmbedded) {
        // An embedded save writes into the step object and marks it dirty; the batch is marked
        // modified, since it is the batch that stores the step.
        StoreText(m_pScript);
        m_pScript->setDirty();
        SetModifiedFlag(FALSE);
        if (CDocumentBase* owner = GetOwnerBatchDocument())
            owner->SetModifiedFlag(TRUE);
        UpdateEmbeddedTitle();
        // The snapshot now matches the saved state, so a later close without saving returns to
        // this text and not to the one opened.
        if (m_pSnapshot)
            m_pSnapshot->update(m_pScript);
        return TRUE;
    }
    // A store or read-back the server refuses leaves the document modified
    // and says so: the text is not lost and the user can save again. The
    // script is read back by its ID: another script may have its name.
    const long id = (long)m_pScript->getID();
    // The turn is held from the version check until the read-back ends, where it is unlocked
    // whether the save worked or not.
    SaveTurn turn(id);
    // A new script has no server version to check; an existing one is checked against the version
    // taken at open or at the last save.
    if (!IsNew() && !MayStoreAgain(kClassProcessScript, turn, m_serverVersion, GetDatabase(),
                                   "The Server Script \"" + GetTitle() + "\"", NULL))
        return FALSE;
    StoreText(m_pScript);
    m_pScript->setDirty();
    // Without a connection the status is kLanguageException, so the save fails and reports that.
    long status = gServerConnection ? gServerConnection->StoreObjects(GetDatabase()) : kLanguageException;
    if (status == kStatusDone)
        status = gServerConnection->GetObjectByID(GetDatabase(), kClassProcessScript, id);
    // A store that worked but a read-back that finds no script under the id is reported as
    // kStatusNotFound.
    CPProcessScript* stored = status == kStatusDone ? FindStoredScript(id) : NULL;
    turn.Unlock();
    if (!stored) {
        CString text;
        text.Format("The Server Script \"%s\" could not be saved on the server.\n\n",
                    (const char*)GetTitle());
        AfxMessageBox(text + ServerFailureText(status == kStatusDone ? (long)kStatusNotFound : status),
                      MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    // The document moves to the object read back, takes its version for the next check, and only
    // then counts as saved.
    BindScript(stored);
    m_serverVersion.Take(GetDatabase(), id);
    UpdateAllViews(NULL, 0, NULL);
    SetModifiedFlag(FALSE);
    return CDocumentBase::OnSaveDocument(lpszPathName);
}

void CScriptDoc::OnCloseDocument()
{
    if (!m_bEmbedded) {
        CDocumentBase::OnCloseDocument();
        return;
    }
    if (IsModified()) {
        // Each answer leaves m_bClosing and m_bMayClose set as shown: Cancel keeps the window, Yes
        // closes only after a save that works, and No restores the step.
        switch (AskSaveChanges(MB_YESNOCANCEL)) {
        case IDCANCEL:
            m_bClosing = FALSE;
            m_bMayClose = FALSE;
            return;
        case IDYES:
            m_bClosing = TRUE;
            if (!OnSaveDocument(NULL)) {
                // A refused save keeps the window and its work.
                m_bClosing = FALSE;
                m_bMayClose = FALSE;
                return;
            }
            break;
        // No restores the step to its state at open; the snapshot is released and cleared so the
        // destructor does not release it a second time.
        default:
            m_bClosing = TRUE;
            if (m_pScript && m_pSnapshot) {
                m_pScript->update(m_pSnapshot);
                m_pSnapshot->unrefer();
                m_pSnapshot = NULL;
                UpdateEmbeddedTitle();
            }
            break;
        }
        m_bMayClose = TRUE;
    }
    // The batch forgets this document before the context is released and the base close runs.
    if (EmbeddingOwner* owner = dynamic_cast<EmbeddingOwner*>(GetOwnerBatchDocument()))
        owner->ForgetScriptDocument(this);
    ReleaseContext();
    CDocument::OnCloseDocument();
}

void CScriptDoc::CloseEmbedded()
{
    // Only Yes or No is offered, and the save's result is not checked: the document closes either
    // way.
    if (IsModified()) {
        ActivateFrame();
        if (AskSaveChanges(MB_YESNO) == IDYES) {
            OnSaveDocument(NULL);
        }
    }
    m_bClosing = TRUE;
    ReleaseContext();
    CDocument::OnCloseDocument();
}

void CScriptDoc::SetAsideChanges()
{
    // Needs a script and a snapshot; when changes are already set aside it does nothing, so a
    // second call cannot overwrite them.
    if (!m_pScript || !m_pSnapshot || m_pSetAside)
        return;
    // The clone keeps the edited state while the step itself goes back to its snapshot.
    m_pSetAside = static_cast<CPProcessScript*>(m_pScript->clone());
    m_pScript->update(m_pSnapshot);
    UpdateEmbeddedTitle();
}

void CScriptDoc::TakeBackChanges()
{
    if (!m_pSetAside)
        return;
    // The step gets back the edited state kept by SetAsideChanges, and the kept copy is released.
    m_pScript->update(m_pSetAside);
    m_pSetAside->unrefer();
    m_pSetAside = NULL;
    UpdateEmbeddedTitle();
}

void CScriptDoc::OnStepPropertiesChanged(CPPersistBase*)
{
    UpdateEmbeddedTitle();
}

void CScriptDoc::UpdateEmbeddedTitle()
{
    CDocumentBase* owner = GetOwnerBatchDocument();
    if (!owner || !m_pScript)
        return;
    // Each cast can fail, so a batch without a diagram node for this step still gets its navigator
    // item and the window title updated.
    if (CBatchDoc* batch = dynamic_cast<CBatchDoc*>(owner))
        if (CGoObject* node = batch->FindDiagramObject(m_pScript))
            if (CBatchDiagramNode* batchNode = dynamic_cast<CBatchDiagramNode*>(node))
                batchNode->SetLabelText(m_pScript->GetName());
    if (DocumentNavigator* navigator = GetDocumentNavigator())
        navigator->UpdatePartItem(m_pScript, owner->GetType(), owner->GetID());
    // The base class's SetTitle is called directly, with the batch's title and the step's name.
    CDocument::SetTitle(owner->GetTitle() + " - " + m_pScript->GetName());
}

// ---- The runner -----------------------------------------------------------

CScriptDoc* CScriptDoc::FromContext(EngineHandle context)
{
    auto found = Documents().find(context);
    return found == Documents().end() ? NULL : found->second;
}

void CScriptDoc::ReleaseContext()
{
    if (!m_context)
        return;
    // The context leaves both maps before it is destroyed, so an engine message arriving meanwhile
    // finds no document.
    Documents().erase(m_context);
    ScriptEngineMap::Remove(m_context);
    ScriptEngine().destroy(m_context);
    m_context = 0;
}

void CScriptDoc::ClearCurrentLine()
{
    if (m_pCurrentLine)
        m_pCurrentLine->current = FALSE;
    m_pCurrentLine = NULL;
}

// The runner leaves the line it showed: the views paint its mark away.
void CScriptDoc::LeaveCurrentLine()
{
    if (!m_pCurrentLine)
        return;
    ClearCurrentLine();
    UpdateAllViews(NULL, kHintCurrentLine, this);
}

BOOL CScriptDoc::FailCompile(long code)
{
    // The error text stays available through GetErrorText after the box closes; any half-built
    // context is released.
    m_strError = ScriptErrorText(code);
    AfxMessageBox(m_strError, MB_ICONERROR);
    ReleaseContext();
    return FALSE;
}

BOOL CScriptDoc::Compile()
{
    // Nothing changed since the last compile: the existing context, if any, is kept as it is.
    if (!m_bCompileNeeded)
        return TRUE;
    m_nLine = 0;
    ReleaseContext();
    const ScriptEngineLibrary& engine = ScriptEngine();
    if (!engine.Loaded()) {
        m_strError = "The script engine Enable40.dll could not be loaded.";
        AfxMessageBox(m_strError, MB_ICONERROR);
        return FALSE;
    }
    int nLast = GetLineCount() - 1;
    SourcePos start = {0, 0};
    SourcePos end = {GetLineLength(nLast), nLast};
    int nSize = 0;
    GetText(start, end, NULL, &nSize, TRUE);
    std::vector<char> text(nSize + 1, 0);
    GetText(start, end, text.data(), &nSize, TRUE);
    m_strCompileText = text.data();

    CWnd* pMain = AfxGetMainWnd();
    long result = engine.create("Server Script", 0, pMain ? pMain->m_hWnd : NULL, &m_context);
    if (result != kEngineOK) {
        // m_context is reset because create may have written it before failing.
        m_context = 0;
        return FailCompile(result);
    }
    // The document and its script are registered before the message call-back is set, so messages
    // raised during compile find their document.
    Documents()[m_context] = this;
    ScriptEngineMap::Add(m_context, m_pScript);
    engine.setOption(m_context, 1, 1);
    result = engine.setMessage(m_context, OnEngineMessage);
    // Each setting is tried only while the previous one succeeded; the first failing code is the
    // one FailCompile reports.
    if (result == kEngineOK)
        result = engine.setExtension(m_context, CPProcessScript::ExtensionCallback);
    if (result == kEngineOK)
        result = engine.setScript(m_context, m_strCompileText);
    if (result == kEngineOK)
        result = engine.compile(m_context);
    if (result != kEngineOK)
        return FailCompile(result);
    m_bCompileNeeded = FALSE;
    return TRUE;
}

void CScriptDoc::Run()
{
    LeaveCurrentLine();
    // From a pause the run goes on in the same context; otherwise the script is compiled afresh
    // and starts from its beginning.
    if (!m_bPaused) {
        m_bCompileNeeded = TRUE;
        if (!Compile())
            return;
    }
    m_bRunning = TRUE;
    m_bStepping = FALSE;
    m_bPaused = FALSE;
    // kHintRunning makes the editor views start the timer whose ticks call OnTimerTick.
    UpdateAllViews(NULL, kHintRunning, this);
}

void CScriptDoc::Pause()
{
    // m_bRunning stays TRUE, so IsRunningFreely turns false and ticks stop executing, while Run
    // and Stop stay enabled.
    m_bStepping = TRUE;
    m_bPaused = TRUE;
    UpdateAllViews(NULL, kHintPaused, this);
}

void CScriptDoc::Stop()
{
    LeaveCurrentLine();
    ReleaseContext();
    m_bRunning = FALSE;
    m_bStepping = FALSE;
    m_bPaused = FALSE;
}

ScriptLine& CScriptDoc::RecordLine()
{
    // The engine numbers lines from 1 and the records from 0: m_nLine 3 reads record 2 and stores
    // 3 as its lineNumber. A line past the end grows the vector.
    ScriptLine& line = GetLine(m_nLine - 1);
    line.lineNumber = m_nLine;
    return line;
}

void CScriptDoc::Step(BOOL bInto)
{
    // A step always leaves the runner paused and not running freely, even when the compile below
    // fails.
    m_bStepping = TRUE;
    m_bPaused = TRUE;
    m_bRunning = FALSE;
    LeaveCurrentLine();
    // Compiles only when there is no context; otherwise the step continues where the context
    // stands.
    if (!m_context && !Compile())
        return;
    const ScriptEngineLibrary& engine = ScriptEngine();
    ScriptEngineLibrary::Step step = bInto ? engine.stepInto : engine.stepOver;
    step(m_context, &m_nSecondResult, &m_nLine);
    // A negative line means the script ended; it is compiled again and its first statement taken,
    // and a failure in either leaves no current line.
    if (m_nLine < 0) {
        // The script ended: the next step starts it afresh.
        m_bCompileNeeded = TRUE;
        if (!Compile() || step(m_context, &m_nSecondResult, &m_nLine) != kEngineOK)
            return;
    }
    if (m_nLine > 0) {
        m_pCurrentLine = &RecordLine();
        UpdateAllViews(NULL, kHintCurrentLine, this);
    }
}

void CScriptDoc::OnTimerTick()
{
    // m_bBusy keeps a tick that arrives while a statement is still executing from starting another
    // one.
    if (!IsRunningFreely() || m_bBusy)
        return;
    m_bBusy = TRUE;
    long result = ScriptEngine().stepInto(m_context, &m_nSecondResult, &m_nLine);
    // On an error or at the end, running stops with stepping set and pause cleared: Run is enabled
    // again and the step commands are not. The context is kept.
    if (result != kEngineOK || m_nLine < 0) {
        m_bRunning = FALSE;
        m_bStepping = TRUE;
        m_bPaused = FALSE;
    }
    if (m_nLine > 0 && m_context) {
        ScriptLine& line = RecordLine();
        // Breakpoints are checked only during a free run; hitting one pauses the runner on that
        // line.
        if (line.breakpoint && !m_bStepping) {
            m_bStepping = TRUE;
            m_bPaused = TRUE;
        }
        // The mark is shown only when the run pauses there, so a free run repaints no line on each
        // tick.
        if (m_bStepping && m_bPaused) {
            m_pCurrentLine = &line;
            UpdateAllViews(NULL, kHintCurrentLine, this);
        }
    }
    m_bBusy = FALSE;
}

long __stdcall CScriptDoc::OnEngineMessage(const EngineMessage* record)
{
    // Messages for a context no document owns are dropped; the engine's record reaches the views
    // as the hint object.
    if (CScriptDoc* doc = FromContext(record->context))
        doc->UpdateAllViews(NULL, kHintEngineMessage, (CObject*)record);
    return 0;
}

CString CScriptDoc::ScriptErrorText(long code)
{
    static const struct {
        unsigned long code;
        const char* text;
    } texts[] = {
        {0x80040001, "Context argument is invalid. (Script error: %x)"},
        {0x80040002, "Too many open files. (Server Script error: %x)"},
        {0x80040003, "File not found. (Server Script error: %x)"},
        {0x80040004, "An internal buffer is full. (Server Script error: %x)"},
        {0x80040005, "Unhandled exception. (Server Script error: %x)"},
        {0x80040006, "Read error on file. (Server Script error: %x)"},
        {0x80040007, "Type mismatch. (Server Script error: %x)"},
        {0x80040008, "Invalid state for this API call. (Server Script error: %x)"},
        {0x80040009, "The script contains a syntax error. Check the output window for specifics."},
        {0x8004000A, "Syntax error with expected token. (Server Script error: %x)"},
        {0x80040013, "Symbol table full. (Server Script error: %x)"},
        {0x80040014, "Compiled code file is out of date. (Server Script error: %x)"},
        {0x80040015, "The script generated a untime error. (Server Script error: %x)"},
        {0x80040017, "Enable Active Scriting call failed. (Server Script error: %x)"},
        {0x8004800B, "Duplicate declaration. (Server Script error: %x)"},
        {0x8004800C, "Variable not defined. (Server Script error: %x)"},
        {0x8004800D, "Type declaration character does not match declared data type for symbol. (Server Script error: %x)"},
        {0x8004800E, "User defined type not defined. (Server Script error: %x)"},
        {0x8004800F, "Method or data member not found. (Server Script error: %x)"},
        {0x80048010, "Argument not optional. (Server Script error: %x)"},
        {0x80048011, "Wrong number of arguments. (Server Script error: %x)"},
        {0x80048012, "Sub or function not defined. (Server Script error: %x)"},
    };
    // A code not in the table gets the generic text; the code fills %x in hexadecimal, and a text
    // without %x does not show it.
    const char* format = "An unknown error has occured. (Server Script error: %x)";
    for (const auto& entry : texts)
        if (entry.code == (unsigned long)code)
            format = entry.text;
    CString text;
    text.Format(format, (unsigned long)code);
    return text;
}

// ---- Commands -------------------------------------------------------------

void CScriptDoc::OnRun() { Run(); }
// Each command forwards to its public method.
void CScriptDoc::OnPause() { Pause(); }
void CScriptDoc::OnStop() { Stop(); }
void CScriptDoc::OnStepInto() { StepInto(); }
void CScriptDoc::OnStepOver() { StepOver(); }
void CScriptDoc::OnClearOutput() { UpdateAllViews(NULL, kHintClearOutput, NULL); }
void CScriptDoc::OnSave() { OnSaveDocument(NULL); }

void CScriptDoc::OnProperties()
{
    if (!m_pScript)
        return;
    // The sheet opens with the stand-alone script named after the window's current title.
    if (!m_bEmbedded)
        m_pScript->SetName(GetTitle());
    CScriptDialog sheet("Script Properties", AfxGetMainWnd());
    sheet.SetObject(m_pScript);
    if (RunPropertiesSheet(sheet) != IDOK)
        return;
    // The sheet changed the object: the window (and, embedded, its batch)
    // has something to save.
    SetModifiedFlag(TRUE);
    if (m_bEmbedded) {
        if (CDocumentBase* owner = GetOwnerBatchDocument())
            owner->SetModifiedFlag(TRUE);
        UpdateEmbeddedTitle();
    } else {
        // A stand-alone window's title follows the name set in the sheet.
        SetTitle(m_pScript->GetName());
    }
}

INT_PTR CScriptDoc::RunPropertiesSheet(CPropertySheet& sheet)
{
    return sheet.DoModal();
}

void CScriptDoc::OnColors()
{
    CScriptColorDlg dlg(AfxGetMainWnd());
    dlg.DoModal();
}

// Import and Export open in the process's current folder, which their own
// choice moves and the console's other file dialogs keep: the next opens
// where the last left off. Without a folder given, the system's dialog
// opens where any of the program's file dialogs last chose a file (an
// icon, for Change Icon).
static CString ScriptFileFolder()
{
    // GetCurrentDirectoryA fills the buffer; if it fails, the buffer stays empty.
    char folder[MAX_PATH] = "";
    ::GetCurrentDirectoryA(MAX_PATH, folder);
    return folder;
}

void CScriptDoc::OnImport()
{
    if (AfxMessageBox(kImportWarning, MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK)
        return;
    CFileDialog dlg(TRUE, NULL, NULL, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kScriptFilter);
    dlg.m_ofn.lpstrTitle = "Server Script Import";
    const CString folder = ScriptFileFolder();
    // lpstrInitialDir points into folder, which lives until DoModal returns.
    dlg.m_ofn.lpstrInitialDir = folder;
    if (dlg.DoModal() != IDOK)
        return;
    // Import reports its own failures, so its result is not used here.
    Import(dlg.GetPathName());
}

BOOL CScriptDoc::WrapLongLine(const std::vector<std::string>& lines, int nLine, std::vector<std::string>& pieces)
{
    int kinds = kCutNone;
    // Wrapped to the editor's maximum length minus one, read in the ANSI code page; kinds collects
    // the ways the pieces join.
    if (!WrapScriptLine(lines, (size_t)nLine, GetMaxLineLength() - 1, CP_ACP, pieces, kinds)) {
        // Only the first line that cannot be wrapped is kept for the refusal.
        if (m_nUnwrappable < 0)
            m_nUnwrappable = nLine;
        return FALSE;
    }
    m_wrapped.push_back({nLine, kinds});
    return TRUE;
}

BOOL CScriptDoc::ConfirmLongLines()
{
    std::vector<std::pair<int, int>> wrapped;
    // The records are taken and both members reset, so the next load starts with an empty record
    // whatever the answer here.
    wrapped.swap(m_wrapped);
    const int nUnwrappable = m_nUnwrappable;
    m_nUnwrappable = -1;
    CString text;
    // A line that cannot be wrapped gets a refusal with OK only, and the file is not loaded.
    if (nUnwrappable >= 0) {
        text.Format(kLineNotWrapped, nUnwrappable + 1, GetMaxLineLength() - 1);
        AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    text = kLongLinesNotice;
    for (size_t i = 0; i < wrapped.size() && i < (size_t)kNoticeLines; ++i) {
        CString line;
        line.Format("\nLine %d:", wrapped[i].first + 1);
        const char* separator = " ";
        for (const auto& kind : {std::make_pair(kCutComment, "its comment goes on as a comment (')"),
                                 std::make_pair(kCutString, "a string is closed and joined to its rest (\" & _)"),
                                 std::make_pair(kCutStatement, "the statement goes on after a line continuation (_)")})
            if (wrapped[i].second & kind.first) {
                line += separator;
                line += kind.second;
                separator = "; ";
            }
        text += line + ".";
    }
    if (wrapped.size() > (size_t)kNoticeLines) {
        CString more;
        more.Format("\nAnd %d more lines.", (int)wrapped.size() - kNoticeLines);
        text += more;
    }
    // TRUE only when the user answers OK.
    return AfxMessageBox(text, MB_OKCANCEL | MB_ICONINFORMATION) == IDOK;
}

BOOL CScriptDoc::Import(LPCSTR pszPath)
{
    // The imported text belongs to the script, not to the file: a
    // read-only file still gives an editable script, and the script is
    // changed until it is saved.
    // Lines too long for the editor are wrapped so that the engine reads
    // them as before, and the text is loaded when the user says OK to that;
    // Cancel, a line that cannot be wrapped so, a file that cannot be read
    // or a script too long to run leaves the script as it was (its lines are
    // kept aside meanwhile).
    // The views follow the text read so far while the notice is up, so
    // their carets and scroll positions are kept aside too, and so is the
    // runner's current line, one of the kept records.
    const BOOL bWasModified = IsModified();
    std::vector<ScriptLine> kept;
    // m_lines is left empty for the load, while the old records wait in kept.
    kept.swap(m_lines);
    // Swapping moves the whole buffer without moving its records, so the pointer into kept stays
    // valid.
    ScriptLine* pKeptCurrentLine = m_pCurrentLine;
    m_pCurrentLine = NULL;
    struct ViewPlace
    {
        CSourceViewMfc* pView;
        SourcePos caret;
        CPoint scroll;
    };
    std::vector<ViewPlace> places;
    for (POSITION pos = GetFirstViewPosition(); pos != NULL;)
        if (CSourceViewMfc* pView = DYNAMIC_DOWNCAST(CSourceViewMfc, GetNextView(pos)))
            places.push_back({pView, pView->GetCaret(), pView->GetScrollPosition()});
    // A load that stopped only to report wrapped lines, SE_LINES_WRAPPED, counts as loaded.
    BOOL bLoaded = RunFileStep(&CSourceBuffer::Load, pszPath) || GetLastErrorCode() == SE_LINES_WRAPPED;
    // The length is checked on the loaded lines, before either outcome is applied.
    bLoaded = bLoaded && !RefuseIfTooLong("The script in the file", "The file was not imported.");
    // Called on both outcomes, so the buffer is writable afterwards.
    SetReadOnly(FALSE);
    if (!bLoaded)
    {
        m_lines.swap(kept);
        m_pCurrentLine = pKeptCurrentLine;
        // Restores the modified state it had before the import began.
        SetModifiedFlag(bWasModified);
        UpdateAllViews(NULL, 0, NULL);
        // Scrolling back moves the text alone, past a margin drawn while the
        // view stood elsewhere: each view is drawn whole again.
        for (const ViewPlace& place : places)
        {
            place.pView->MoveCaret(place.caret.column, place.caret.line, FALSE);
            place.pView->ScrollTo(place.scroll.x, place.scroll.y);
            place.pView->Invalidate();
        }
        return FALSE;
    }
    // The new text counts as changed and needs compiling before it runs.
    SetModified(TRUE);
    UpdateAllViews(NULL, 0, NULL);
    // The new text is read from its start.
    for (POSITION pos = GetFirstViewPosition(); pos != NULL;)
        if (CSourceViewMfc* pView = DYNAMIC_DOWNCAST(CSourceViewMfc, GetNextView(pos)))
            pView->MoveCaret(0, 0, TRUE);
    return TRUE;
}

void CScriptDoc::OnExport()
{
    // The Save dialog adds "bas" to a name typed without an extension.
    CFileDialog dlg(FALSE, "bas", NULL, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kScriptFilter);
    dlg.m_ofn.lpstrTitle = "Server Script Export";
    const CString folder = ScriptFileFolder();
    dlg.m_ofn.lpstrInitialDir = folder;
    if (dlg.DoModal() == IDOK)
        Export(dlg.GetPathName());
}

BOOL CScriptDoc::Export(LPCSTR pszPath)
{
    // A copy in a file is no save: the script keeps its changes until it
    // is saved to the server (or into its batch), and a close still asks.
    const BOOL bModified = IsModified();
    BOOL bWritten = RunFileStep(&CSourceBuffer::Save, pszPath);
    // Whatever the save step did to the modified flag, the flag returns to its earlier value.
    SetModifiedFlag(bModified);
    return bWritten;
}

// Run is enabled when idle or paused, Pause only during a free run, Stop while running or paused,
// and the steps only when paused.
void CScriptDoc::OnUpdateRun(CCmdUI* pCmdUI) { pCmdUI->Enable(!m_bRunning || m_bPaused); }
void CScriptDoc::OnUpdatePause(CCmdUI* pCmdUI) { pCmdUI->Enable(m_bRunning && !m_bStepping); }
void CScriptDoc::OnUpdateStop(CCmdUI* pCmdUI) { pCmdUI->Enable(m_bRunning || m_bPaused); }
void CScriptDoc::OnUpdateStep(CCmdUI* pCmdUI) { pCmdUI->Enable(m_bPaused); }

void CScriptDoc::ShowContextMenu(int x, int y, CWnd* pView)
{
    CMenu menu;
    if (!menu.LoadMenu(IDR_SCRIPT_POPUP))
        return;
    // The first submenu of the popup resource is tracked through the bitmap-menu plug-in at x, y,
    // with pView as its window.
    if (CMenu* popup = menu.GetSubMenu(0))
        SECBmpMenuPlugIn::TrackPopup(popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, x, y, pView);
}
