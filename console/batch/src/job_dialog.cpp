/*
 * Runs a four-page property sheet that edits a process object: its rules, its environment, its
 * limits and the agents allowed to run it. CJobDialog owns the pages. In OnInitDialog it creates
 * every page window, then gets its object in one of three modes: it makes a new template in its
 * own database, fetches a stored template from the server, or loads a step it was handed. Apply on
 * the rules page sends WM_SHEET_APPLY to the sheet. ApplyChanges then validates the pages, checks
 * the name, writes every page into the object, and either marks the owning batch modified or
 * stores the template on the server. A page that refuses input sends or posts WM_SHEET_SHOW_PAGE
 * so that the sheet brings it to the front.
 */
#include <batch/job_dialog.h>

#include <batch/batch_doc.h>
#include <batch/sheet_resources.h>

#include <console/server_connection.h>
#include <console/utility.h>
#include <controls/listboxeditor.h>
#include <model/steps.h>

#include "sheet_common.h"

#include <stdlib.h>

#include <vector>

namespace
{
// Caps how many selected rows Move reads per click, since GetSelItems fills a fixed stack array of
// this size.
const int kMaxMovedAgents = 1024;
const DWORD kEnvironmentEditorOptions = 0xF3E;

// Load and Store use a row's index into kPriorities as the combo box row, so the combo rows must
// stay in array order.
struct Priority {
    const char* name;
    long value;
};
const Priority kPriorities[] = {{"Time Critical", 15}, {"High", 2},          {"Above Normal", 1},
                                {"Normal", 0},         {"Below Normal", -1}, {"Low", -2}};
// Index of "Normal" (value 0) in kPriorities.
const int kNormalPriority = 3;

// A button's index is the program kind: Load checks button i when the kind is i, and Store saves
// the index of the checked button.
const UINT kTypeButtons[] = {IDC_TYPE_AUTO, IDC_TYPE_32BIT, IDC_TYPE_16BIT, IDC_TYPE_BATCH};

// Four limits, matching the count of 4 passed by CJobConstraints. Each entry names its controls,
// default text, refusal message and accessors. The working set has no unit control and no unit
// accessors. The lambdas cast the step to CPProcessExe, so this page must only ever be given such
// steps.
const StepLimit kJobLimits[] = {
    kStartMemoryLimit,
    {IDC_WORKING_SET_CHECK, IDC_WORKING_SET, IDC_WORKING_SET_SPIN, 0, IDC_WORKING_SET_LABEL, "512",
     IDS_WORKING_SET_INVALID,
     [](CPProcessBase* s) { return static_cast<CPProcessExe*>(s)->GetWorkingSetLimit(); },
     [](CPProcessBase* s, long v) { static_cast<CPProcessExe*>(s)->SetWorkingSetLimit(v); }, NULL,
     NULL},
    {IDC_CPU_CHECK, IDC_CPU, IDC_CPU_SPIN, IDC_CPU_UNIT, 0, "5", IDS_CPU_INVALID,
     [](CPProcessBase* s) { return static_cast<CPProcessExe*>(s)->GetCpuTimeLimit(); },
     [](CPProcessBase* s, long v) { static_cast<CPProcessExe*>(s)->SetCpuTimeLimit(v); },
     [](CPProcessBase* s) { return static_cast<CPProcessExe*>(s)->GetCpuTimeUnit(); },
     [](CPProcessBase* s, long v) { static_cast<CPProcessExe*>(s)->SetCpuTimeUnit(v); }},
    kDurationLimit,
};
}  // namespace

// ------------------------------------------------------------------- rules

BEGIN_MESSAGE_MAP(CJobProcess, CStepRulesPage)
    ON_BN_CLICKED(IDC_PROGRAM_BROWSE, OnBrowse)
    ON_EN_KILLFOCUS(IDC_PROGRAM_PATH, OnProgramKillFocus)
END_MESSAGE_MAP()

CJobProcess::CJobProcess(CJobDialog* pSheet) : CStepRulesPage(IDD_JOB_PROCESS), m_pJobSheet(pSheet)
{
}

// Sets the defaults a new template shows: Auto type and Normal priority. Load overrides both.
BOOL CJobProcess::OnInitDialog()
{
    CStepRulesPage::OnInitDialog();
    CheckRadioButton(IDC_TYPE_AUTO, IDC_TYPE_BATCH, IDC_TYPE_AUTO);
    CComboBox* priority = (CComboBox*)GetDlgItem(IDC_PRIORITY);
    for (const Priority& entry : kPriorities)
        priority->AddString(entry.name);
    priority->SetCurSel(kNormalPriority);
    return TRUE;
}

// The base runs first. The sheet's ApplyChanges result then decides whether Apply succeeds.
BOOL CJobProcess::OnApply()
{
    CStepRulesPage::OnApply();
    return (BOOL)m_pJobSheet->SendMessage(WM_SHEET_APPLY);
}

BOOL CJobProcess::Validate()
{
    // Each refusal shows this page before its message.
    if (TrimEdit(IDC_STEP_NAME).IsEmpty()) {
        m_pJobSheet->SendMessage(WM_SHEET_SHOW_PAGE, kRulesPage);
        return Refuse(IDC_STEP_NAME, IDS_PROCESS_NAME_BLANK);
    }
    // The trimmed path, not the raw text, is what is split and written back.
    const CString path = TrimEdit(IDC_PROGRAM_PATH);
    if (path.IsEmpty()) {
        m_pJobSheet->SendMessage(WM_SHEET_SHOW_PAGE, kRulesPage);
        return Refuse(IDC_PROGRAM_PATH, IDS_PROGRAM_PATH_BLANK);
    }
    // A path with blanks is taken as the step wizard takes it: in double
    // quotes, or ending in a program's extension. Anything after it is a
    // command line parameter.
    CString program, parameters;
    // For C:\Tools\run.exe -q the parameters are -q, so the path is refused.
    SplitCommand(path, program, parameters);
    if (!parameters.IsEmpty()) {
        m_pJobSheet->SendMessage(WM_SHEET_SHOW_PAGE, kRulesPage);
        AfxMessageBox("The 'Executable File' field cannot contain command line parameters.",
                      MB_OKCANCEL | MB_ICONINFORMATION);
        GetDlgItem(IDC_PROGRAM_PATH)->SetFocus();
        return FALSE;
    }
    // Writes back the form that Store saves. "C:\My Tools\run" typed in quotes comes back in
    // quotes, because without them it would split at the blank.
    SetDlgItemText(IDC_PROGRAM_PATH, StoredProgramPath(program));
    return TRUE;
}

// Fills the rules page from the process. A priority value matching no entry leaves row 0 selected.
// A kind outside 0..3 leaves all four type buttons unchecked.
void CJobProcess::Load(CPProcessExe* process)
{
    LoadRules(process);
    SetDlgItemText(IDC_PROGRAM_PATH, process->GetProgramPath());
    SetDlgItemText(IDC_ARGUMENTS, process->GetArguments());
    SetDlgItemText(IDC_WORK_DIRECTORY, process->GetWorkingDirectory());
    int priority = 0;
    for (int i = 0; i < (int)(sizeof kPriorities / sizeof kPriorities[0]); ++i)
        if (kPriorities[i].value == process->GetCpuPriority())
            priority = i;
    ((CComboBox*)GetDlgItem(IDC_PRIORITY))->SetCurSel(priority);
    const long kind = process->GetProgramKind();
    for (int i = 0; i < 4; ++i)
        CheckDlgButton(kTypeButtons[i], i == kind ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_INTERACTIVE, process->GetInteractive() ? BST_CHECKED : BST_UNCHECKED);
}

// Copies the rules page into the process.
void CJobProcess::Store(CPProcessExe* process)
{
    StoreRules(process);
    CString text;
    GetDlgItemText(IDC_PROGRAM_PATH, text);
    process->SetProgramPath(text);
    GetDlgItemText(IDC_ARGUMENTS, text);
    // One command line: line breaks (Enter, a paste) become blanks, and
    // none is left at its ends.
    text.Replace('\r', ' ');
    text.Replace('\n', ' ');
    text.TrimLeft();
    text.TrimRight();
    process->SetArguments(text);
    GetDlgItemText(IDC_WORK_DIRECTORY, text);
    process->SetWorkingDirectory(text);
    // With no type button checked the kind is not set, so the process keeps its previous kind.
    for (int i = 0; i < 4; ++i)
        if (IsDlgButtonChecked(kTypeButtons[i]) == BST_CHECKED)
            process->SetProgramKind(i);
    // GetCurSel gives -1 with no selection, and then the previous priority stays.
    const int priority = ((CComboBox*)GetDlgItem(IDC_PRIORITY))->GetCurSel();
    if (priority >= 0)
        process->SetCpuPriority(kPriorities[priority].value);
    process->SetInteractive(IsDlgButtonChecked(IDC_INTERACTIVE) == BST_CHECKED);
}

// Shows the path as GetUniversalName returns it, both for a browsed file and on leaving the field.
void CJobProcess::SetProgramPath(const char* path)
{
    SetDlgItemText(IDC_PROGRAM_PATH, GetUniversalName(path));
}

void CJobProcess::OnBrowse()
{
    // An open dialog that accepts only an existing file.
    CFileDialog dialog(TRUE, NULL, NULL, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, NULL, this);
    if (dialog.DoModal() == IDOK)
        SetProgramPath(dialog.GetPathName());
}

void CJobProcess::OnProgramKillFocus()
{
    CString path;
    GetDlgItemText(IDC_PROGRAM_PATH, path);
    const CString universal = GetUniversalName(path);
    // The field is rewritten only when the name changes, so an unchanged path is left alone.
    if (universal != path)
        SetDlgItemText(IDC_PROGRAM_PATH, universal);
}

BOOL CJobProcess::PrepareAccessTest(CString& file)
{
    // The file the agent would start: the path without the quotes that a
    // path with blanks may have.
    GetDlgItemText(IDC_PROGRAM_PATH, file);
    // Every quote is removed, not only those at the ends, before trimming. An empty result refuses
    // the test.
    file.Remove('"');
    file.TrimLeft();
    file.TrimRight();
    if (file.IsEmpty())
        return Refuse(IDC_PROGRAM_PATH, IDS_TEST_NO_PROGRAM);
    return TRUE;
}

// ------------------------------------------------------------- environment

BEGIN_MESSAGE_MAP(CJobEnvironment, CStepEnvironmentPage)
    ON_LBN_SELCHANGE(IDC_ENVIRONMENT_LIST, OnEnvironmentNotified)
    ON_CONTROL(LBE_DELETED, IDC_ENVIRONMENT_LIST, OnEnvironmentNotified)
    ON_CONTROL(LBE_MOVED, IDC_ENVIRONMENT_LIST, OnEnvironmentNotified)
END_MESSAGE_MAP()

CJobEnvironment::CJobEnvironment(CJobDialog* pSheet)
    : CStepEnvironmentPage(IDD_JOB_ENVIRONMENT), m_pJobSheet(pSheet), m_pEditor(NULL)
{
}

CJobEnvironment::~CJobEnvironment()
{
    // Deletes the editor made in OnInitDialog. The pointer is still NULL if the page never opened.
    delete m_pEditor;
}

BOOL CJobEnvironment::OnInitDialog()
{
    CStepEnvironmentPage::OnInitDialog();
    // Defaults for a new template: exit code 255 and the loaded termination message.
    SetDlgItemText(IDC_EXIT_CODE, "255");
    CString message;
    message.LoadString(IDS_PROCESS_TERMINATED);
    SetDlgItemText(IDC_MESSAGE, message);
    // Load and the notifications use this editor, so the page must be initialised first.
    // CJobDialog::OnInitDialog makes sure of that by activating every page.
    m_pEditor = new SECListBoxEditor;
    m_pEditor->Initialize(this, IDC_ENVIRONMENT_LIST, kEnvironmentEditorOptions);
    return TRUE;
}

// Trims the exit code and writes it back. A blank code is accepted; otherwise an empty reason from
// DigitsRefusal means accepted. A refusal shows the reason under the message, then posts a request
// for this page and focuses the field.
BOOL CJobEnvironment::Validate()
{
    CString text;
    GetDlgItemText(IDC_EXIT_CODE, text);
    text.TrimLeft();
    text.TrimRight();
    SetDlgItemText(IDC_EXIT_CODE, text);
    if (text.IsEmpty())
        return TRUE;
    const CString reason = DigitsRefusal(text, 0);
    if (reason.IsEmpty())
        return TRUE;
    CString message;
    message.LoadString(IDS_EXIT_CODE_INVALID);
    AfxMessageBox(message + "\n\n" + reason, MB_OK | MB_ICONINFORMATION);
    m_pJobSheet->PostMessage(WM_SHEET_SHOW_PAGE, kEnvironmentPage);
    GetDlgItem(IDC_EXIT_CODE)->SetFocus();
    return FALSE;
}

// Parses the environment block as NUL-terminated strings ended by an empty one. "A=1\0B=2\0\0"
// gives rows A=1 and B=2. The loop stops at an empty string, at the end of the block or on a NULL
// blob. A last string with no NUL is taken up to the end.
void CJobEnvironment::Load(CPProcessExe* process)
{
    LoadEnvironment(process);
    CListBox* list = (CListBox*)GetDlgItem(IDC_ENVIRONMENT_LIST);
    // The editor's trailing empty row stays last.
    while (list->GetCount() > (m_pEditor->HasTrailingRow() ? 1 : 0))
        list->DeleteString(0);
    const ENeoBlob& block = process->GetEnvironment();
    const char* at = (const char*)block.getBlob();
    const char* end = at + block.getLength();
    for (int row = 0; at != NULL && at < end && *at != '\0'; ++row) {
        const char* stop = (const char*)memchr(at, '\0', end - at);
        CString entry(at, (int)((stop ? stop : end) - at));
        list->InsertString(row, entry);
        at = stop ? stop + 1 : end;
    }
    // This snapshot is the baseline that the notifications compare against, so loading alone marks
    // nothing modified.
    m_unchangedBlock = ListedBlock();
}

void CJobEnvironment::Store(CPProcessExe* process)
{
    StoreEnvironment(process);
    // The baseline becomes what was stored. An empty list stores NULL with size 0.
    m_unchangedBlock = ListedBlock();
    process->SetEnvironment(m_unchangedBlock.empty() ? NULL : m_unchangedBlock.data(),
                            (unsigned long)m_unchangedBlock.size());
}

// Builds the block from the rows and skips empty ones, which also drops the editor's trailing row.
// The final NUL is added only when some entry exists. Rows A=1, "" and B=2 give A=1\0B=2\0\0,
// which is 9 bytes.
std::vector<char> CJobEnvironment::ListedBlock() const
{
    CListBox* list = (CListBox*)GetDlgItem(IDC_ENVIRONMENT_LIST);
    std::vector<char> block;
    for (int i = 0; i < list->GetCount(); ++i) {
        CString entry;
        list->GetText(i, entry);
        if (entry.IsEmpty())
            continue;
        block.insert(block.end(), (const char*)entry, (const char*)entry + entry.GetLength());
        block.push_back('\0');
    }
    if (!block.empty())
        block.push_back('\0');
    return block;
}

// Sets the page modified only when the rows differ from the baseline. Returning to the baseline
// does not clear it.
void CJobEnvironment::OnEnvironmentNotified()
{
    if (ListedBlock() != m_unchangedBlock)
        SetModified();
}

// ------------------------------------------------------------- constraints

CJobConstraints::CJobConstraints(CJobDialog* pSheet)
    : CStepConstraintsPage(IDD_JOB_CONSTRAINTS, kJobLimits, 4, TRUE), m_pJobSheet(pSheet)
{
}

void CJobConstraints::ShowRefusal()
{
    // Posts rather than sends, so the page switch happens after the caller's message box.
    m_pJobSheet->PostMessage(WM_SHEET_SHOW_PAGE, kConstraintsPage);
}

// ------------------------------------------------------------------ agents

BEGIN_MESSAGE_MAP(CJobAgent, CPropertyPage)
    ON_BN_CLICKED(IDC_AGENTS_ADD, OnAdd)
    ON_BN_CLICKED(IDC_AGENTS_REMOVE, OnRemove)
    ON_CONTROL_RANGE(LBN_SETFOCUS, IDC_AGENTS_SELECTED, IDC_AGENTS_AVAILABLE, OnSetFocusList)
END_MESSAGE_MAP()

CJobAgent::CJobAgent() : CPropertyPage(IDD_JOB_AGENTS), m_pObject(NULL)
{
}

// Fetches every agent from the server into the page's database, when a connection exists. The
// lists stay empty until LoadAgents runs.
BOOL CJobAgent::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    CWaitCursor wait;
    if (gServerConnection != NULL)
        gServerConnection->GetObjectsByClass(m_database.get(), 0, kClassAgent);
    UpdateButtons();
    return TRUE;
}

BOOL CJobAgent::OnApply()
{
    // Nothing is saved while the page has no object.
    if (m_pObject != NULL)
        SaveAgents(m_pObject);
    return CPropertyPage::OnApply();
}

// Fills Selected with the object's allowed agents that resolve in the page's database; unresolved
// IDs are dropped. Available gets every other agent, matched by exact name. Each row's item data
// holds the agent's ID. With a NULL object, every agent is available.
void CJobAgent::LoadAgents(CPProcessBase* object)
{
    CListBox* selected = (CListBox*)GetDlgItem(IDC_AGENTS_SELECTED);
    CListBox* available = (CListBox*)GetDlgItem(IDC_AGENTS_AVAILABLE);
    selected->ResetContent();
    available->ResetContent();
    CNeoLock lock;
    if (object != NULL) {
        PersistentIdArray& allowed = object->GetAllowedAgents();
        const int count = allowed.GetCount();
        for (int i = 0; i < count; ++i) {
            CNeoRef<CPPersistBase> agent(allowed.FindObjectAt(i, m_database.get(), kClassAgent));
            if (agent.get() == NULL)
                continue;
            int row = selected->AddString(agent->GetName());
            selected->SetItemData(row, (DWORD_PTR)agent->getID());
        }
    }
    CNeoIndexIterator agents(m_database.get(), kClassAgent);
    for (CNeoPersist* found = agents.first(); found; found = agents.nextObject()) {
        CNeoRef<CPPersistBase> agent(static_cast<CPPersistBase*>(found));
        const CString name = agent->GetName();
        if (selected->FindStringExact(-1, name) != LB_ERR)
            continue;
        int row = available->AddString(name);
        available->SetItemData(row, (DWORD_PTR)agent->getID());
    }
    UpdateButtons();
}

// Replaces the allowed list with the IDs of the Selected rows, in row order. IDs not found in the
// database are skipped.
void CJobAgent::SaveAgents(CPProcessBase* object)
{
    CListBox* selected = (CListBox*)GetDlgItem(IDC_AGENTS_SELECTED);
    CNeoLock lock;
    PersistentIdArray& allowed = object->GetAllowedAgents();
    allowed.RemoveAll();
    for (int i = 0; i < selected->GetCount(); ++i) {
        CNeoRef<CPPersistBase> agent(
            m_database.Find(kClassAgent, (NeoID)selected->GetItemData(i)));
        if (agent.get() != NULL)
            allowed.Append(agent.get());
    }
}

// Moves the selected rows between two multi-select lists and keeps each ID as item data.
void CJobAgent::Move(UINT fromID, UINT toID)
{
    CListBox* from = (CListBox*)GetDlgItem(fromID);
    CListBox* to = (CListBox*)GetDlgItem(toID);
    // Only up to kMaxMovedAgents rows are moved per click.
    int rows[kMaxMovedAgents];
    const int count = from->GetSelItems(kMaxMovedAgents, rows);
    // Clears the destination's selection, so only the moved rows end up selected there.
    to->SetSel(-1, FALSE);
    for (int i = 0; i < count; ++i) {
        CString name;
        from->GetText(rows[i], name);
        int row = to->AddString(name);
        to->SetItemData(row, from->GetItemData(rows[i]));
        to->SetSel(row, TRUE);
    }
    // Deletes from the highest index down. With rows 1 and 3 selected, deleting row 1 first would
    // shift row 3 to row 2.
    for (int i = count - 1; i >= 0; --i)
        from->DeleteString(rows[i]);
    from->Invalidate();
    to->Invalidate();
    UpdateButtons();
    // A click that moves nothing leaves the page unmodified.
    if (count > 0)
        SetModified();
}

void CJobAgent::OnAdd()
{
    Move(IDC_AGENTS_AVAILABLE, IDC_AGENTS_SELECTED);
}

void CJobAgent::OnRemove()
{
    Move(IDC_AGENTS_SELECTED, IDC_AGENTS_AVAILABLE);
}

void CJobAgent::OnSetFocusList(UINT)
{
    UpdateButtons();
}

// Each button depends on whether its source list has any rows, not on whether anything is
// selected.
void CJobAgent::UpdateButtons()
{
    GetDlgItem(IDC_AGENTS_ADD)
        ->EnableWindow(((CListBox*)GetDlgItem(IDC_AGENTS_AVAILABLE))->GetCount() > 0);
    GetDlgItem(IDC_AGENTS_REMOVE)
        ->EnableWindow(((CListBox*)GetDlgItem(IDC_AGENTS_SELECTED))->GetCount() > 0);
}

// ------------------------------------------------------------------- sheet

BEGIN_MESSAGE_MAP(CJobDialog, CPropertySheet)
    ON_MESSAGE(WM_SHEET_APPLY, OnApplyRequest)
    ON_MESSAGE(WM_SHEET_SHOW_PAGE, OnShowPage)
END_MESSAGE_MAP()

CJobDialog::CJobDialog(LPCTSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage)
    : CPropertySheet(pszCaption, pParentWnd, iSelectPage), m_pOwnerDocument(NULL), m_objectID(0),
      m_mode(kNewTemplate), m_pObject(NULL)
{
    // The sheet owns the four pages and deletes them in its destructor. The order they are added
    // in gives the page indices used by SetActivePage.
    m_pRules = new CJobProcess(this);
    m_pEnvironment = new CJobEnvironment(this);
    m_pConstraints = new CJobConstraints(this);
    m_pAgents = new CJobAgent;
    AddPage(m_pRules);
    AddPage(m_pEnvironment);
    AddPage(m_pConstraints);
    AddPage(m_pAgents);
}

CJobDialog::~CJobDialog()
{
    // A template of the sheet's own database was held since it was found.
    if (m_mode != kBatchStep && m_pObject != NULL) {
        CNeoLock lock;
        m_pObject->unrefer();
    }
    delete m_pRules;
    delete m_pEnvironment;
    delete m_pConstraints;
    delete m_pAgents;
}

BOOL CJobDialog::OnInitDialog()
{
    CPropertySheet::OnInitDialog();
    // Every page window is made now, so that OK can check and store them all.
    for (int page = kAgentsPage; page >= kRulesPage; --page)
        SetActivePage(page);
    // The lock is held for the whole load.
    CNeoLock lock;
    switch (m_mode) {
    case kNewTemplate: {
        const NeoID id = NewObjectIDFor("Process Template");
        // An ID of 0 means no object can be made, so the sheet closes as cancelled.
        if (id == 0) {
            EndDialog(IDCANCEL);
            return TRUE;
        }
        CNeoRef<CPProcessExe> process(static_cast<CPProcessExe*>(CPProcessExe::Create()));
        process->SetNewObject(TRUE);
        process->setID(id);
        m_database->addObject(process.get(), TRUE, NULL);
        // m_pObject keeps the reference that the destructor drops for templates.
        m_pObject = process.release();
        m_nameAtOpen = m_pObject->GetName();
        m_pRules->SetDlgItemText(IDC_STEP_NAME, m_nameAtOpen);
        // A new template loads only its name and the agent lists; the other pages keep their
        // defaults.
        m_pAgents->LoadAgents(NULL);
        break;
    }
    case kStoredTemplate: {
        // A stored template is fetched by ID. If it is not found, the sheet shows a message and
        // cancels.
        gServerConnection->GetObjectByID(m_database.get(), kClassProcessExe, m_objectID);
        m_pObject = static_cast<CPProcessExe*>(m_database.Find(kClassProcessExe, m_objectID));
        if (m_pObject == NULL) {
            ShowSheetMessage(IDS_PROCESS_NOT_FOUND, MB_OK | MB_ICONINFORMATION);
            EndDialog(IDCANCEL);
            return TRUE;
        }
        // Records the server's version. MayStoreAgain compares against it before a later store.
        m_serverVersion.Take(m_database.get(), m_objectID);
        LoadPages();
        break;
    }
    // A batch step loads only when an object was handed to the sheet.
    default:
        if (m_pObject != NULL)
            LoadPages();
        break;
    }
    // What the pages show as they open, a new template's defaults too, is
    // no change of the user's: Apply waits for one.
    for (int page = kRulesPage; page <= kAgentsPage; ++page)
        GetPage(page)->SetModified(FALSE);
    return TRUE;
}

void CJobDialog::LoadPages()
{
    // Records the name first, so that keeping it counts as free in IsTypedNameFree.
    m_nameAtOpen = m_pObject->GetName();
    m_pRules->Load(m_pObject);
    m_pEnvironment->Load(m_pObject);
    m_pConstraints->LoadConstraints(m_pObject);
    m_pAgents->LoadAgents(m_pObject);
}

// An unchanged name is always free. Templates ask the server. A step with no owning batch is free.
// Otherwise the batch judges a probe that carries the step's ID and the typed name.
BOOL CJobDialog::IsTypedNameFree(const CString& name)
{
    if (name == m_nameAtOpen)
        return TRUE;
    if (m_mode != kBatchStep)
        return gServerConnection->IsNameFree(kClassProcessExe, name) != 0;
    if (m_pOwnerDocument == NULL)
        return TRUE;
    // The batch is asked about a free copy carrying the new name, so that a
    // refused name never reaches the live step.
    CNeoRef<CPProcessExe> probe(static_cast<CPProcessExe*>(CPProcessExe::Create()));
    probe->setID(m_pObject->getID());
    probe->SetName(name);
    return m_pOwnerDocument->IsNameUnique(probe.get());
}

// Runs in a fixed order. Page validation short-circuits from rules to environment to constraints.
// Then the name is checked, stored templates get a version check, and the pages are written under
// the lock. A step only updates its batch; a template is stored on the server.
BOOL CJobDialog::ApplyChanges()
{
    if (m_pObject == NULL)
        return FALSE;
    if (!m_pRules->Validate() || !m_pEnvironment->Validate() ||
        !m_pConstraints->ValidateConstraints())
        return FALSE;
    const CString name = m_pRules->GetTypedName();
    if (!IsTypedNameFree(name)) {
        SetActivePage(kRulesPage);
        ShowSheetMessage(IDS_PROCESS_NAME_TAKEN, MB_OK | MB_ICONINFORMATION);
        return FALSE;
    }
    // The turn is passed to MayStoreAgain and is unlocked when the server store fails.
    SaveTurn turn(m_pObject->getID());
    // A new template was never stored, so it has no version to compare against.
    if (m_mode != kBatchStep && !m_pObject->IsNewObject() &&
        !MayStoreAgain(kClassProcessExe, turn, m_serverVersion, m_database.get(),
                       "The Process Template \"" + m_nameAtOpen + "\"", NULL))
        return FALSE;
    CNeoLock lock;
    m_pRules->Store(m_pObject);
    m_pEnvironment->Store(m_pObject);
    m_pConstraints->StoreConstraints(m_pObject);
    m_pAgents->SaveAgents(m_pObject);
    m_pObject->setDirty(kNeoChanged);
    if (m_mode == kBatchStep) {
        if (m_pOwnerDocument != NULL) {
            m_pOwnerDocument->UpdateNavigatorItem(m_pObject);
            m_pOwnerDocument->SetModifiedFlag(TRUE);
        }
        return TRUE;
    }
    // A nonzero status is a failure. Its text is shown under the loaded message, and Apply returns
    // FALSE.
    const long status = gServerConnection->StoreObjects(m_database.get());
    if (status != 0) {
        turn.Unlock();
        CString message;
        message.LoadString(IDS_PROCESS_STORE_FAILED);
        AfxMessageBox(message + "\n\n" + ServerFailureText(status), MB_OK | MB_ICONERROR);
        return FALSE;
    }
    // Stored: a later Apply updates it, and asks first when another console
    // stored it since.
    m_pObject->SetNewObject(FALSE);
    m_nameAtOpen = name;
    ConsoleDatabase stored;
    // The version is refreshed only if the fetch succeeds; otherwise the earlier one stays.
    if (gServerConnection->GetObjectByID(stored.get(), kClassProcessExe, m_pObject->getID()) == 0)
        m_serverVersion.Take(stored.get(), m_pObject->getID());
    return TRUE;
}

LRESULT CJobDialog::OnApplyRequest(WPARAM, LPARAM)
{
    // The result goes back to CJobProcess::OnApply through SendMessage.
    return ApplyChanges();
}

LRESULT CJobDialog::OnShowPage(WPARAM wParam, LPARAM)
{
    // wParam is a page index such as kRulesPage.
    SetActivePage((int)wParam);
    return 0;
}

// ---------------------------------------------------------------- commands

BOOL NewProcessTemplate(CWnd* pParent)
{
    // Returns TRUE only when the sheet closes with OK.
    CJobDialog sheet("Process Template", pParent);
    sheet.SetMode(kNewTemplate);
    return sheet.DoModal() == IDOK;
}

BOOL OpenProcessTemplate(long id, CWnd* pParent)
{
    CJobDialog sheet("Process Template Properties", pParent);
    // The ID must be set before DoModal, because OnInitDialog fetches by it.
    sheet.SetMode(kStoredTemplate);
    sheet.SetObjectID(id);
    return sheet.DoModal() == IDOK;
}
