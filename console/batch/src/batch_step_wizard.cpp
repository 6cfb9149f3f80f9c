// The "Batch Step Wizard": a new process or server-script step, new or
// copied from a template on the server.
#include <batch/batch_sheets.h>

#include <batch/batch_doc.h>
#include <batch/batch_sheet_resources.h>

#include <console/server_connection.h>
#include <console/utility.h>

#include <model/steps.h>

#include "sheet_common.h"

// Every page of this wizard uses the IDB_STEP_WIZARD bitmap.
CBatchStepPage::CBatchStepPage(CBatchStepWizard* wizard, UINT nIDTemplate)
    : CBatchWizardPage(wizard, IDB_STEP_WIZARD, nIDTemplate)
{
}

// ---------------------------------------------------------------------------
CBatchStepChoice::CBatchStepChoice(CBatchStepWizard* wizard)
    : CBatchStepPage(wizard, IDD_STEP_CHOICE)
{
}

BOOL CBatchStepChoice::OnInitDialog()
{
    CBatchStepPage::OnInitDialog();
    // A new wizard starts with Process chosen.
    CheckRadioButton(IDC_STEP_PROCESS, IDC_STEP_SCRIPT, IDC_STEP_PROCESS);
    return TRUE;
}

BOOL CBatchStepChoice::OnSetActive()
{
    SetButtons(PSWIZB_NEXT);
    return CBatchStepPage::OnSetActive();
}

BOOL CBatchStepChoice::IsProcess() const
{
    return IsDlgButtonChecked(IDC_STEP_PROCESS) == BST_CHECKED;
}

// Returning a page's dialog ID makes the sheet go to that page.
LRESULT CBatchStepChoice::OnWizardNext()
{
    return IDD_STEP_NAME;
}

// ---------------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CBatchStepProcessName, CBatchStepPage)
    ON_EN_CHANGE(IDC_NAME, UpdateButtons)
END_MESSAGE_MAP()

CBatchStepProcessName::CBatchStepProcessName(CBatchStepWizard* wizard)
    : CBatchStepPage(wizard, IDD_STEP_NAME)
{
}

BOOL CBatchStepProcessName::OnSetActive()
{
    // The stored name is trimmed before it is shown, as the next page decides on trimmed text.
    m_wizard->m_name.TrimLeft();
    m_wizard->m_name.TrimRight();
    SetDlgItemText(IDC_NAME, m_wizard->m_name);
    SetDlgItemText(IDC_DESCRIPTION_TEXT, m_wizard->m_description);
    UpdateButtons();
    return CBatchStepPage::OnSetActive();
}

void CBatchStepProcessName::UpdateButtons()
{
    // Next is enabled only for a non-blank name, so "   " leaves only Back.
    SetButtons(TrimmedItemText(this, IDC_NAME).IsEmpty() ? PSWIZB_BACK : PSWIZB_BACK | PSWIZB_NEXT);
}

BOOL CBatchStepProcessName::OnKillActive()
{
    m_wizard->m_name = TrimmedItemText(this, IDC_NAME);
    GetDlgItemText(IDC_DESCRIPTION_TEXT, m_wizard->m_description);
    return CBatchStepPage::OnKillActive();
}

LRESULT CBatchStepProcessName::OnWizardBack()
{
    return IDD_STEP_CHOICE;
}

LRESULT CBatchStepProcessName::OnWizardNext()
{
    // Which page follows depends on the Process or Script choice on the first page.
    return m_wizard->m_choice.IsProcess() ? IDD_STEP_PROCESS : IDD_STEP_SCRIPT;
}

// ---------------------------------------------------------------------------
CBatchStepTemplatePage::CBatchStepTemplatePage(CBatchStepWizard* wizard, UINT nIDTemplate,
                                               NeoClassID templateClass, UINT listID)
    : CBatchStepPage(wizard, nIDTemplate), m_templateClass(templateClass), m_listID(listID)
{
}

// Templates of this page's class are fetched again on each call into an image that is reset first.
// The entry matching the wizard's m_templateID is reselected, so going back and forth keeps the
// choice.
void CBatchStepTemplatePage::FillTemplates()
{
    CNeoLock lock;
    ResetImage(m_templates.get());
    gServerConnection->GetObjectsByClass(m_templates.get(), 0, m_templateClass);
    SendDlgItemMessage(m_listID, CB_RESETCONTENT);
    CNeoIndexIterator* walk = m_templates->getIterator(m_templateClass, NULL);
    for (CNeoPersist* object = walk->first(); object; object = walk->nextObject()) {
        CPPersistBase* found = static_cast<CPPersistBase*>(object);
        CString name = found->GetName();
        int at = (int)SendDlgItemMessage(m_listID, CB_ADDSTRING, 0, (LPARAM)(LPCSTR)name);
        SendDlgItemMessage(m_listID, CB_SETITEMDATA, at, (LPARAM)found->getID());
        if (found->getID() == m_wizard->m_templateID)
            SendDlgItemMessage(m_listID, CB_SETCURSEL, at);
        // The reference from the iterator is released once the name and ID are copied.
        found->unrefer();
    }
    delete walk;
}

BOOL CBatchStepTemplatePage::GetSelectedTemplate(NeoID* id, CString* name) const
{
    int at = (int)SendDlgItemMessage(m_listID, CB_GETCURSEL);
    // Without a selection, id and name are left as they were.
    if (at == CB_ERR)
        return FALSE;
    *id = (NeoID)SendDlgItemMessage(m_listID, CB_GETITEMDATA, at);
    int length = (int)SendDlgItemMessage(m_listID, CB_GETLBTEXTLEN, at);
    SendDlgItemMessage(m_listID, CB_GETLBTEXT, at, (LPARAM)name->GetBuffer(length + 1));
    name->ReleaseBuffer();
    return TRUE;
}

LRESULT CBatchStepTemplatePage::OnWizardBack()
{
    // Both template pages go back to the name page.
    return IDD_STEP_NAME;
}

// ---------------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CBatchStepScript, CBatchStepTemplatePage)
    ON_BN_CLICKED(IDC_NEW_SCRIPT, UpdateControls)
    ON_BN_CLICKED(IDC_COPY_SCRIPT, UpdateControls)
    ON_CBN_SELCHANGE(IDC_SCRIPT_TEMPLATES, UpdateControls)
END_MESSAGE_MAP()

CBatchStepScript::CBatchStepScript(CBatchStepWizard* wizard)
    : CBatchStepTemplatePage(wizard, IDD_STEP_SCRIPT, kClassProcessScript, IDC_SCRIPT_TEMPLATES)
{
}

BOOL CBatchStepScript::OnInitDialog()
{
    CBatchStepTemplatePage::OnInitDialog();
    // A new script is the default choice.
    CheckRadioButton(IDC_NEW_SCRIPT, IDC_COPY_SCRIPT, IDC_NEW_SCRIPT);
    return TRUE;
}

BOOL CBatchStepScript::OnSetActive()
{
    // Only Back is enabled until UpdateControls looks at the choice.
    SetButtons(PSWIZB_BACK);
    FillTemplates();
    UpdateControls();
    return CBatchStepTemplatePage::OnSetActive();
}

void CBatchStepScript::UpdateControls()
{
    BOOL copy = IsDlgButtonChecked(IDC_COPY_SCRIPT) == BST_CHECKED;
    GetDlgItem(IDC_SCRIPT_TEMPLATES)->EnableWindow(copy);
    BOOL chosen = SendDlgItemMessage(IDC_SCRIPT_TEMPLATES, CB_GETCURSEL) != CB_ERR;
    // A new script is always ready; a copy needs a chosen template.
    SetButtons(!copy || chosen ? PSWIZB_BACK | PSWIZB_NEXT : PSWIZB_BACK);
}

LRESULT CBatchStepScript::OnWizardNext()
{
    BOOL copy = IsDlgButtonChecked(IDC_COPY_SCRIPT) == BST_CHECKED;
    m_wizard->m_kind = copy ? kStepScriptFromTemplate : kStepNewScript;
    m_wizard->m_templateClass = kClassProcessScript;
    m_wizard->m_templateName.Empty();
    // CB_ERR marks "no template" unless the combo has a selection. A selection is recorded even
    // for a new script, but only the copy kinds read it in CreateStep.
    m_wizard->m_templateID = CB_ERR;
    NeoID id;
    CString name;
    if (GetSelectedTemplate(&id, &name)) {
        m_wizard->m_templateID = id;
        m_wizard->m_templateName = name;
    }
    return IDD_STEP_FINISH;
}

// ---------------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CBatchStepProcessDetails, CBatchStepTemplatePage)
    ON_BN_CLICKED(IDC_NEW_PROCESS, UpdateControls)
    ON_BN_CLICKED(IDC_COPY_PROCESS, UpdateControls)
    ON_BN_CLICKED(IDC_BROWSE, OnBrowse)
    ON_EN_CHANGE(IDC_PATH, UpdateControls)
    ON_CBN_SELCHANGE(IDC_PROCESS_TEMPLATES, UpdateControls)
END_MESSAGE_MAP()

CBatchStepProcessDetails::CBatchStepProcessDetails(CBatchStepWizard* wizard)
    : CBatchStepTemplatePage(wizard, IDD_STEP_PROCESS, kClassProcessExe, IDC_PROCESS_TEMPLATES)
{
}

BOOL CBatchStepProcessDetails::OnInitDialog()
{
    CBatchStepTemplatePage::OnInitDialog();
    CheckRadioButton(IDC_NEW_PROCESS, IDC_COPY_PROCESS, IDC_NEW_PROCESS);
    return TRUE;
}

BOOL CBatchStepProcessDetails::OnSetActive()
{
    SetButtons(PSWIZB_BACK);
    FillTemplates();
    UpdateControls();
    return CBatchStepTemplatePage::OnSetActive();
}

void CBatchStepProcessDetails::UpdateControls()
{
    BOOL copy = IsDlgButtonChecked(IDC_COPY_PROCESS) == BST_CHECKED;
    // The path and Browse apply to a new process, the template list to a copy. Each enables only
    // with its choice.
    GetDlgItem(IDC_PATH)->EnableWindow(!copy);
    GetDlgItem(IDC_BROWSE)->EnableWindow(!copy);
    GetDlgItem(IDC_PROCESS_TEMPLATES)->EnableWindow(copy);
    // A copy needs a chosen template; a new process needs a non-blank path.
    BOOL ready = copy ? SendDlgItemMessage(IDC_PROCESS_TEMPLATES, CB_GETCURSEL) != CB_ERR
                      : !TrimmedItemText(this, IDC_PATH).IsEmpty();
    SetButtons(ready ? PSWIZB_BACK | PSWIZB_NEXT : PSWIZB_BACK);
}

void CBatchStepProcessDetails::OnBrowse()
{
    CFileSelectDialog dialog(TRUE, NULL, NULL, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, NULL, this);
    // Only OK takes the chosen file.
    if (dialog.DoModal() == IDOK)
        TakeExecutable(dialog.GetPathName());
}

void CBatchStepProcessDetails::TakeExecutable(const char* path)
{
    CWaitCursor wait;
    // The path is shown in the form GetUniversalName returns, and the buttons are refreshed for
    // the new text.
    SetDlgItemText(IDC_PATH, GetUniversalName(path));
    UpdateControls();
}

LRESULT CBatchStepProcessDetails::OnWizardNext()
{
    m_wizard->m_templateClass = kClassProcessExe;
    NeoID id;
    CString name;
    // Copy counts only when a template is selected. Otherwise the path branch runs.
    if (IsDlgButtonChecked(IDC_COPY_PROCESS) == BST_CHECKED && GetSelectedTemplate(&id, &name)) {
        m_wizard->m_kind = kStepProcessFromTemplate;
        m_wizard->m_templateName = name;
        m_wizard->m_templateID = id;
        m_wizard->m_executable.Empty();
        m_wizard->m_arguments.Empty();
    } else {
        // The trimmed command line is split into executable and arguments, and the executable is
        // then passed through StoredProgramPath.
        SplitCommand(TrimmedItemText(this, IDC_PATH), m_wizard->m_executable, m_wizard->m_arguments);
        m_wizard->m_executable = StoredProgramPath(m_wizard->m_executable);
        m_wizard->m_kind = kStepNewProcess;
        m_wizard->m_templateName.Empty();
        m_wizard->m_templateClass = 0;
        m_wizard->m_templateID = 0;
    }
    return IDD_STEP_FINISH;
}

// ---------------------------------------------------------------------------
CBatchStepFinish::CBatchStepFinish(CBatchStepWizard* wizard)
    : CBatchStepPage(wizard, IDD_STEP_FINISH)
{
}

BOOL CBatchStepFinish::OnSetActive()
{
    SetButtons(PSWIZB_BACK | PSWIZB_FINISH);
    // The summary is rebuilt from the wizard's fields on every visit.
    SetDlgItemText(IDC_SUMMARY_TEXT, m_wizard->GetSummary());
    return CBatchStepPage::OnSetActive();
}

LRESULT CBatchStepFinish::OnWizardBack()
{
    // Back goes to whichever detail page set m_kind.
    BOOL script = m_wizard->m_kind == kStepScriptFromTemplate || m_wizard->m_kind == kStepNewScript;
    return script ? IDD_STEP_SCRIPT : IDD_STEP_PROCESS;
}

BOOL CBatchStepFinish::OnWizardFinish()
{
    // When CreateStep fails, FALSE keeps the wizard open.
    if (!m_wizard->CreateStep())
        return FALSE;
    return CBatchStepPage::OnWizardFinish();
}

// ---------------------------------------------------------------------------
IMPLEMENT_DYNAMIC(CBatchStepWizard, CPropertySheet)

CBatchStepWizard::CBatchStepWizard(LPCTSTR caption, CWnd* parent, UINT firstPage)
    : CPropertySheet(caption, parent, firstPage),
      m_pDoc(NULL),
      m_kind(kStepNone),
      m_templateClass(0),
      m_templateID(0),
      m_pCreatedProcess(NULL),
      m_pCreatedScript(NULL),
      m_choice(this),
      m_stepName(this),
      m_script(this),
      m_process(this),
      m_finish(this)
{
    // Pages are added in the order the wizard walks them; SetWizardMode turns the sheet into a
    // wizard.
    AddPage(&m_choice);
    AddPage(&m_stepName);
    AddPage(&m_script);
    AddPage(&m_process);
    AddPage(&m_finish);
    SetWizardMode();
}

CBatchStepWizard::~CBatchStepWizard()
{
}

CString CBatchStepWizard::GetSummary() const
{
    CString summary;
    // For a new process the executable and arguments are listed; for a template copy only
    // "Template Based" is shown.
    if (m_kind == kStepScriptFromTemplate || m_kind == kStepNewScript)
        summary = "Step Type:\tServer Script\nScript Name:\t" + m_name + "\nDescription:\t" +
                  m_description + "\nScript Details:\t" +
                  (m_kind == kStepNewScript ? "New Script" : "Template Based");
    else
        summary = "Step Type:\tProcess\nName:\t\t" + m_name + "\nDescription:\t" + m_description +
                  (m_kind == kStepNewProcess ? "\nExecutable:\t" + m_executable + "\nArguments:\t" + m_arguments
                                             : CString("\nExecutable:\tTemplate Based"));
    return summary;
}

CPProcessBase* CBatchStepWizard::GetCreatedStep() const
{
    // The created pointer that matches the current kind is returned. For kStepNone, and before any
    // CreateStep, the result is NULL.
    if (m_kind == kStepScriptFromTemplate || m_kind == kStepNewScript)
        return m_pCreatedScript;
    if (m_kind == kStepProcessFromTemplate || m_kind == kStepNewProcess)
        return m_pCreatedProcess;
    return NULL;
}

CPProcessBase* CBatchStepWizard::CreateStep()
{
    CNeoLock lock;
    CWaitCursor wait;
    BOOL script = m_kind == kStepScriptFromTemplate || m_kind == kStepNewScript;
    CPProcessBase* step = NULL;
    // For the copy kinds the template is looked up first in the document's database, then fetched
    // from the server into scratch.
    if (m_kind == kStepProcessFromTemplate || m_kind == kStepScriptFromTemplate) {
        // The template may be a step of this batch already; otherwise the
        // server's copy is read.
        ConsoleDatabase scratch;
        CPPersistBase* found =
            CPPersistBase::FindByID(m_pDoc->GetDatabase(), kClassProcessBase, m_templateID);
        if (!found) {
            gServerConnection->GetObjectByID(scratch.get(), m_templateClass, m_templateID);
            found = scratch.Find(kClassProcessBase, m_templateID);
        }
        CNeoRef<CPPersistBase> source(found);
        // A template that can be found in neither place gives a message, and no step is made.
        if (!source) {
            CString message;
            message.Format("The template \"%s\" no longer exists on the server.\n\nPlease choose "
                           "another template.",
                           (LPCTSTR)m_templateName);
            AfxMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
            return NULL;
        }
        // The clone is made inside the block, while scratch and source are still alive.
        step = static_cast<CPProcessBase*>(source->clone());
    } else if (m_kind == kStepNewScript) {
        step = static_cast<CPProcessBase*>(CPProcessScript::Create());
    } else if (m_kind == kStepNewProcess) {
        CPProcessExe* process = static_cast<CPProcessExe*>(CPProcessExe::Create());
        process->SetProgramPath(m_executable);
        process->SetArguments(m_arguments);
        step = process;
    } else {
        // kStepNone makes no step.
        return NULL;
    }
    const NeoID id = NewObjectIDFor("Batch Step");
    // An ID of 0 means none was granted. The new step is released and nothing is added.
    if (id == 0) {
        step->unrefer();
        return NULL;
    }
    step->setID(id);
    step->SetNewObject(TRUE);
    step->SetName(m_name);
    step->SetDescription(m_description);
    // Script steps get step type 4 and processes 2.
    step->SetStepType(script ? 4 : 2);
    // The step is added to the document before the wizard's reference is released. The pointer
    // returned stays usable only while the document holds it.
    m_pDoc->AddStep(step);
    (script ? m_pCreatedScript : m_pCreatedProcess) = step;
    // The document's database holds the step now.
    step->unrefer();
    return step;
}
