/*
 * Edits a process script in a four-page property sheet: rules, environment, constraints and
 * agents. SetObject hands the same script to every page. Each of the three pages here checks its
 * fields in StoreInto and writes into the script only when they pass, holding a CNeoLock while it
 * writes. The rules page also refuses a blank name, or a changed name that the server reports as
 * not free. It then tests an impersonated account's logon before the apply goes on.
 */
#include <batch/script_dialog.h>

#include <batch/sheet_resources.h>

#include <console/server_connection.h>
#include <model/steps.h>

#include <limits.h>

#include "sheet_common.h"

namespace
{
// The constraints page shows these two limits, start memory first and then duration; the count of
// 2 passed to its constructor matches this table.
const StepLimit kScriptLimits[] = {kStartMemoryLimit, kDurationLimit};
}  // namespace

// ------------------------------------------------------------------- rules

CScriptProcess::CScriptProcess() : CScriptPage<CStepRulesPage>(IDD_SCRIPT_PROCESS)
{
}

void CScriptProcess::LoadFrom(CPProcessScript* script)
{
    LoadRules(script);
}

BOOL CScriptProcess::StoreInto(CPProcessScript* script)
{
    // A refused field stops here, before the lock is taken and before anything is written.
    if (!Validate())
        return FALSE;
    CNeoLock lock;
    StoreRules(script);
    return TRUE;
}

BOOL CScriptProcess::Validate()
{
    const CString name = GetTypedName();
    if (name.IsEmpty()) {
        GetSheet()->SetActivePage(this);
        return Refuse(IDC_STEP_NAME, IDS_SCRIPT_NAME_BLANK);
    }
    // The server is asked only when the name differs from the script's own, so keeping a script's
    // name never counts as taken.
    if (name != m_pObject->GetName() &&
        gServerConnection->IsNameFree(kClassProcessScript, name) == 0) {
        GetSheet()->SetActivePage(this);
        return Refuse(IDC_STEP_NAME, IDS_SCRIPT_NAME_TAKEN);
    }
    // Without impersonation there is no account to test, so the page passes.
    if (IsDlgButtonChecked(IDC_IMPERSONATE) != BST_CHECKED)
        return TRUE;
    CString domain, user, password;
    GetAccount(domain, user, password);
    long status;
    {
        // The wait cursor stays up only for the server's logon test.
        CWaitCursor wait;
        status = gServerConnection->TestBatchLogon(domain, user, password);
    }
    // A failed test does not refuse the page: the person chooses, and Validate returns TRUE either
    // way.
    if (status != 0) {
        GetSheet()->SetActivePage(this);
        // The account is kept on Yes and cleared on No; the apply goes on.
        if (ShowSheetMessage(IDS_ACCOUNT_NOT_VALIDATED, MB_YESNO | MB_ICONQUESTION) == IDNO) {
            SetDlgItemText(IDC_ACCOUNT_USER, "");
            SetDlgItemText(IDC_ACCOUNT_PASSWORD, "");
        }
    }
    return TRUE;
}

void CScriptProcess::OnAccessRefused()
{
    // OnTestAccess calls this after a failed test, so the focus lands in the user field.
    GetDlgItem(IDC_ACCOUNT_USER)->SetFocus();
}

// ------------------------------------------------------------- environment

CScriptEnvironment::CScriptEnvironment() : CScriptPage<CStepEnvironmentPage>(IDD_SCRIPT_ENVIRONMENT)
{
}

void CScriptEnvironment::LoadFrom(CPProcessScript* script)
{
    LoadEnvironment(script);
}

BOOL CScriptEnvironment::StoreInto(CPProcessScript* script)
{
    CString text;
    GetDlgItemText(IDC_EXIT_CODE, text);
    // StoreEnvironment reads the code with atoi, so any text passes unless its leading number
    // leaves the long range. For example, "abc" passes and stores 0, while "99999999999" is
    // refused.
    const CString beyond = LeadingNumberOutside(text, LONG_MIN, LONG_MAX);
    if (!beyond.IsEmpty()) {
        CString message;
        message.LoadString(IDS_EXIT_CODE_INVALID);
        AfxMessageBox(message + "\n\n" + beyond, MB_OK | MB_ICONINFORMATION);
        GetSheet()->SetActivePage(this);
        GetDlgItem(IDC_EXIT_CODE)->SetFocus();
        return FALSE;
    }
    CNeoLock lock;
    StoreEnvironment(script);
    return TRUE;
}

// ------------------------------------------------------------- constraints

CScriptConstraints::CScriptConstraints()
    : CScriptPage<CStepConstraintsPage>(IDD_SCRIPT_CONSTRAINTS, kScriptLimits, 2, FALSE)
{
}

void CScriptConstraints::LoadFrom(CPProcessScript* script)
{
    LoadConstraints(script);
}

BOOL CScriptConstraints::StoreInto(CPProcessScript* script)
{
    if (!ValidateConstraints())
        return FALSE;
    CNeoLock lock;
    StoreConstraints(script);
    return TRUE;
}

void CScriptConstraints::ShowRefusal()
{
    // Brings this page forward when one of its fields is refused, before the focus moves to that
    // field.
    GetSheet()->SetActivePage(this);
}

// ------------------------------------------------------------------- sheet

CScriptDialog::CScriptDialog(LPCTSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage)
    : CPropertySheet(pszCaption, pParentWnd, iSelectPage), m_pObject(NULL)
{
    // The pages are created here and deleted in the destructor; AddPage only lists them in the
    // sheet.
    m_pRules = new CScriptProcess;
    m_pEnvironment = new CScriptEnvironment;
    m_pConstraints = new CScriptConstraints;
    m_pAgents = new CJobAgent;
    AddPage(m_pRules);
    AddPage(m_pEnvironment);
    AddPage(m_pConstraints);
    AddPage(m_pAgents);
}

CScriptDialog::~CScriptDialog()
{
    delete m_pRules;
    delete m_pEnvironment;
    delete m_pConstraints;
    delete m_pAgents;
}

void CScriptDialog::SetObject(CPProcessScript* object)
{
    m_pObject = object;
    m_pRules->SetObject(object);
    m_pEnvironment->SetObject(object);
    m_pConstraints->SetObject(object);
    m_pAgents->SetObject(object);
}

BOOL CScriptDialog::OnInitDialog()
{
    CPropertySheet::OnInitDialog();
    // The Agents page is made now so that it can list the script's agents.
    SetActivePage(kAgentsPage);
    // The Rules page is made active again, so the sheet opens on it. LoadAgents runs after both
    // switches, once the Agents page's window exists.
    SetActivePage(kRulesPage);
    m_pAgents->LoadAgents(m_pObject);
    return TRUE;
}
