// The "Batch Properties" sheet: the Rules and Default Agents pages.
#include <batch/batch_sheets.h>

#include <batch/batch_doc.h>
#include <batch/batch_sheet_resources.h>
#include <batch/batch_wizards.h>

#include <console/server_connection.h>

#include <model/batch.h>
#include <model/schedule.h>
#include <model/triggers.h>

#include "sheet_common.h"

namespace {

// The most selected rows Move takes from a multi-select list in one call. LB_GETSELITEMS fills at
// most this many.
const int kMaxMoved = 1024;

// What the trigger list shows for a trigger: for a schedule trigger the
// name of its schedule copy here, which the next store writes (renamed with
// the trigger, or never stored yet), else the server's details.
CString TriggerDetails(CPTriggerItemBase* trigger, CNeoDatabase* database)
{
    // A non-schedule trigger gives NULL here. So does a schedule trigger with no schedule copy in
    // the document's database; both fall through to the server's details.
    if (CPTriggerSchedule* scheduled = DYNAMIC_DOWNCAST(CPTriggerSchedule, trigger)) {
        CNeoRef<CPSchedule> copy(scheduled->GetSchedule(database));
        if (copy)
            return copy->GetName();
    }
    return trigger->GetTypeDetails();
}

}  // namespace

BEGIN_MESSAGE_MAP(CBatchRules, CPropertyPage)
    ON_BN_CLICKED(IDC_ADD, OnAdd)
    ON_BN_CLICKED(IDC_REMOVE, OnRemove)
    ON_BN_CLICKED(IDC_PROPERTIES, OnProperties)
    ON_BN_CLICKED(IDC_TEST_ACCESS, OnTestAccess)
    ON_BN_CLICKED(IDC_IMPERSONATE, OnChange)
    ON_EN_CHANGE(IDC_NAME, OnChange)
    ON_EN_CHANGE(IDC_USER_ID, OnAccountChange)
    ON_EN_CHANGE(IDC_DESCRIPTION_TEXT, OnChange)
    ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

CBatchRules::CBatchRules() : CPropertyPage(IDD_BATCH_RULES), m_pDoc(NULL), m_bInitialised(FALSE)
{
}

// Two ANSI columns are added: Type at 100 pixels and Details at 300. m_bInitialised is set last,
// so edit notifications sent while the dialog is being created do not reach EnableAccount.
BOOL CBatchRules::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    HWND list = GetDlgItem(IDC_TRIGGER_LIST)->m_hWnd;
    ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT);
    const struct {
        const char* title;
        int width;
    } columns[] = {{"Type", 100}, {"Details", 300}};
    for (int i = 0; i < 2; ++i) {
        LVCOLUMNA column = {};
        column.mask = LVCF_FMT | LVCF_TEXT | LVCF_WIDTH;
        column.fmt = LVCFMT_LEFT;
        column.cx = columns[i].width;
        column.pszText = (LPSTR)columns[i].title;
        ::SendMessage(list, LVM_INSERTCOLUMNA, i, (LPARAM)&column);
    }
    m_bInitialised = TRUE;
    return TRUE;
}

BOOL CBatchRules::OnSetActive()
{
    // The page shows the batch again each time; what it shows is no change
    // of the user's, and a change made before stays one.
    const BOOL modified = IsModified();
    CPBatch* batch = m_pDoc->GetBatch();
    SetDlgItemText(IDC_NAME, batch->GetName());
    SetDlgItemText(IDC_DESCRIPTION_TEXT, batch->GetDescription());
    FillTriggers();
    CString user = batch->GetAccount();
    SetDlgItemText(IDC_USER_ID, user);
    ShowPassword(this, IDC_PASSWORD, batch);
    // Impersonation shows as checked exactly when the batch has a non-empty account.
    CheckDlgButton(IDC_IMPERSONATE, user.IsEmpty() ? BST_UNCHECKED : BST_CHECKED);
    EnableAccount();
    SetModified(modified);
    return CPropertyPage::OnSetActive();
}

void CBatchRules::FillTriggers()
{
    HWND list = GetDlgItem(IDC_TRIGGER_LIST)->m_hWnd;
    // The list is rebuilt from scratch in the document's trigger order. Each row's lParam holds
    // the trigger's ID, which is how SelectedTriggers maps rows back to the document.
    ListView_DeleteAllItems(list);
    int row = 0;
    for (CPTriggerItemBase* trigger = m_pDoc->FirstTrigger(); trigger;
         trigger = m_pDoc->NextTrigger()) {
        CString type = trigger->GetTypeName();
        CString details = TriggerDetails(trigger, m_pDoc->GetDatabase());
        LVITEMA item = {};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = row;
        item.pszText = (LPSTR)(LPCSTR)type;
        item.lParam = (LPARAM)trigger->getID();
        // The index the list actually used is read back for setting the Details sub-item.
        int at = (int)::SendMessage(list, LVM_INSERTITEMA, 0, (LPARAM)&item);
        ListView_SetItemText(list, at, 1, (LPSTR)(LPCSTR)details);
        ++row;
    }
}

std::vector<long> CBatchRules::SelectedTriggers() const
{
    std::vector<long> ids;
    HWND list = GetDlgItem(IDC_TRIGGER_LIST)->m_hWnd;
    // The walk starts at -1 and visits each selected row in turn. With no selection the vector is
    // empty.
    for (int row = ListView_GetNextItem(list, -1, LVNI_SELECTED); row >= 0;
         row = ListView_GetNextItem(list, row, LVNI_SELECTED)) {
        LVITEMA item = {};
        item.mask = LVIF_PARAM;
        item.iItem = row;
        ::SendMessage(list, LVM_GETITEMA, 0, (LPARAM)&item);
        ids.push_back((long)item.lParam);
    }
    return ids;
}

BOOL CBatchRules::OnKillActive()
{
    // Every time the page is left, its fields are written back to the batch, whether or not
    // anything changed.
    CString name, description, user;
    GetDlgItemText(IDC_NAME, name);
    GetDlgItemText(IDC_DESCRIPTION_TEXT, description);
    BOOL impersonates = IsDlgButtonChecked(IDC_IMPERSONATE);
    // Without impersonation the user stays empty, so the account is cleared and the password is
    // set to empty below.
    if (impersonates)
        GetDlgItemText(IDC_USER_ID, user);
    m_pDoc->SetBatchName(name);
    m_pDoc->SetBatchDescription(description);
    CPBatch* batch = m_pDoc->GetBatch();
    batch->SetAccount(user);
    if (impersonates)
        StoreTypedPassword(this, IDC_PASSWORD, batch);
    else
        batch->SetPassword("");
    batch->setDirty();
    return CPropertyPage::OnKillActive();
}

void CBatchRules::OnReset()
{
    // Cancel puts the document back to the sheet's last kept snapshot: the one taken when the
    // sheet was built, or at the last Apply.
    if (CBatchDialog* sheet = DYNAMIC_DOWNCAST(CBatchDialog, GetSheet()))
        sheet->DiscardChanges();
    CPropertyPage::OnReset();
}

void CBatchRules::EnableAccount()
{
    // The user ID, password and test button follow the impersonation check box.
    BOOL on = IsDlgButtonChecked(IDC_IMPERSONATE);
    for (UINT id : {IDC_USER_ID, IDC_PASSWORD, IDC_TEST_ACCESS})
        GetDlgItem(id)->EnableWindow(on);
}

void CBatchRules::OnChange()
{
    SetModified(TRUE);
    // Until OnInitDialog finishes, only the modified flag is set.
    if (m_bInitialised)
        EnableAccount();
}

void CBatchRules::OnAccountChange()
{
    // This runs before the shared change handling whenever the user ID edit changes.
    ForgetMaskOfOtherAccount(this, IDC_USER_ID, IDC_PASSWORD);
    OnChange();
}

void CBatchRules::OnHelp()
{
    // 0x20000 is MFC's base for dialog resource help IDs (HID_BASE_RESOURCE), added to this page's
    // dialog ID.
    AfxGetApp()->WinHelp(0x20000 + IDD_BATCH_RULES);
}

void CBatchRules::OnAdd()
{
    // NULL means the wizard produced no trigger, and then nothing changes.
    CPTriggerItemBase* trigger = RunBatchTriggerWizard(m_pDoc, this);
    if (trigger) {
        m_pDoc->AddPart(trigger);
        FillTriggers();
        SetModified(TRUE);
    }
}

void CBatchRules::OnRemove()
{
    const std::vector<long> selected = SelectedTriggers();
    if (selected.empty())
        return;
    // A trigger that is not a new object is queued in the document for deletion at the next store.
    // A new one is just dropped. Either way it leaves the document's list.
    for (long id : selected) {
        // A trigger the server may hold goes with the next store.
        CPTriggerItemBase* trigger = m_pDoc->FindTrigger(id);
        if (trigger && !trigger->IsNewObject())
            m_pDoc->AddPendingDelete(trigger);
        m_pDoc->DeleteTrigger(id);
    }
    FillTriggers();
    SetModified(TRUE);
}

void CBatchRules::OnProperties()
{
    std::vector<long> ids = SelectedTriggers();
    if (ids.empty())
        return;
    // With several rows selected, only the first is edited.
    CPTriggerItemBase* trigger = m_pDoc->FindTrigger(ids[0]);
    if (trigger && ModifyTrigger(m_pDoc, trigger, this)) {
        FillTriggers();
        SetModified(TRUE);
    }
}

void CBatchRules::OnTestAccess()
{
    CWaitCursor wait;
    if (RefuseTestOfWithheldPassword(this, IDC_PASSWORD))
        return;
    CString user = TrimmedItemText(this, IDC_USER_ID);
    CString password = FieldPassword(this, IDC_PASSWORD);
    // The user ID is checked before the password, so with both empty the message names "User ID:".
    const char* missing = user.IsEmpty() ? "User ID:" : password.IsEmpty() ? "Password:" : NULL;
    if (missing) {
        CString message;
        message.Format("The impersonation test determines if the users account has access to the "
                       "specified executable file.\n\nThe test failed because no '%s' was "
                       "specified.\n\nPlease specify a valid '%s'",
                       missing, missing);
        AfxMessageBox(message, MB_OK | MB_ICONINFORMATION);
        return;
    }
    // The trimmed user ID is written back into the edit.
    SetDlgItemText(IDC_USER_ID, user);
    CString domain;
    // A domain is split off at the first backslash. "CORP\jsmith" gives domain "CORP" and user
    // "jsmith". "A\b\c" gives domain "A" and user "b". With no backslash the domain is empty.
    int slash = user.Find('\\');
    if (slash >= 0) {
        domain = user.Left(slash);
        user = user.Mid(slash + 1);
        int next = user.Find('\\');
        if (next >= 0)
            user = user.Left(next);
    }
    long result = gServerConnection->TestBatchLogon(domain, user, password);
    // 0 means the logon worked. Any other result is turned into message text by SystemErrorText.
    if (result != 0) {
        CString message;
        message.Format("The impersonation test failed.\nSeveral security related factors could "
                       "have contributed to the failure. \n\nMessage:\n%s",
                       (LPCTSTR)SystemErrorText(result));
        AfxMessageBox(message, MB_OK | MB_ICONSTOP);
    } else {
        AfxMessageBox("Congratulations!\n\nThe account details are valid and can be used for "
                      "impersonation",
                      MB_OK | MB_ICONINFORMATION);
    }
}

BEGIN_MESSAGE_MAP(CBatchAgent, CPropertyPage)
    ON_BN_CLICKED(IDC_ADD, OnAdd)
    ON_BN_CLICKED(IDC_REMOVE, OnRemove)
    ON_CONTROL(LBN_SETFOCUS, IDC_AVAILABLE_AGENTS, OnAvailableFocus)
    ON_CONTROL(LBN_SETFOCUS, IDC_SELECTED_AGENTS, OnSelectedFocus)
END_MESSAGE_MAP()

CBatchAgent::CBatchAgent() : CPropertyPage(IDD_BATCH_AGENTS), m_pDoc(NULL), m_bLoaded(FALSE)
{
}

BOOL CBatchAgent::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    return TRUE;
}

BOOL CBatchAgent::OnSetActive()
{
    // The lists are filled only on the first activation, so moves made earlier survive switching
    // tabs.
    if (!m_bLoaded) {
        m_bLoaded = TRUE;
        CWaitCursor wait;
        CNeoLock lock;
        gServerConnection->GetObjectsByClass(m_agents.get(), 0, kClassAgent);
        SendDlgItemMessage(IDC_AVAILABLE_AGENTS, LB_RESETCONTENT);
        SendDlgItemMessage(IDC_SELECTED_AGENTS, LB_RESETCONTENT);
        auto add = [this](UINT listID, CPPersistBase* agent) {
            CString name = agent->GetName();
            int at = (int)SendDlgItemMessage(listID, LB_ADDSTRING, 0, (LPARAM)(LPCSTR)name);
            SendDlgItemMessage(listID, LB_SETITEMDATA, at, (LPARAM)agent->getID());
        };
        // The batch's default agents fill the selected list first, in their stored order. An ID
        // not found among the fetched agents shows nowhere, and OnApply, which rebuilds from the
        // list, drops it.
        PersistentIdArray& defaults = m_pDoc->GetBatch()->GetDefaultAgents();
        int count = defaults.GetCount();
        for (int i = 0; i < count; ++i) {
            CNeoRef<CPPersistBase> agent(defaults.FindObjectAt(i, m_agents.get(), kClassAgent));
            if (agent)
                add(IDC_SELECTED_AGENTS, agent.get());
        }
        // An agent becomes available only if no selected entry has the same name.
        // LB_FINDSTRINGEXACT ignores case, so any agent whose name matches a selected one is left
        // out.
        CNeoIndexIterator* walk = m_agents->getIterator(kClassAgent, NULL);
        for (CNeoPersist* object = walk->first(); object; object = walk->nextObject()) {
            CPPersistBase* agent = static_cast<CPPersistBase*>(object);
            CString name = agent->GetName();
            if (SendDlgItemMessage(IDC_SELECTED_AGENTS, LB_FINDSTRINGEXACT, (WPARAM)-1,
                                   (LPARAM)(LPCSTR)name) == LB_ERR)
                add(IDC_AVAILABLE_AGENTS, agent);
            // Each object from the iterator is released once its name and ID have been copied into
            // the list.
            agent->unrefer();
        }
        delete walk;
        UpdateButtons();
    }
    return CPropertyPage::OnSetActive();
}

void CBatchAgent::UpdateButtons()
{
    GetDlgItem(IDC_ADD)->EnableWindow(SendDlgItemMessage(IDC_AVAILABLE_AGENTS, LB_GETCOUNT) > 0);
    GetDlgItem(IDC_REMOVE)->EnableWindow(SendDlgItemMessage(IDC_SELECTED_AGENTS, LB_GETCOUNT) > 0);
}

void CBatchAgent::Move(UINT fromID, UINT toID)
{
    CWnd* from = GetDlgItem(fromID);
    CWnd* to = GetDlgItem(toID);
    int selected[kMaxMoved];
    // LB_GETSELITEMS returns LB_ERR for a single-selection list, which is handled below.
    int count = (int)from->SendMessage(LB_GETSELITEMS, kMaxMoved, (LPARAM)selected);
    if (count == LB_ERR) {
        // A single-selection list: its one selected item.
        int at = (int)from->SendMessage(LB_GETCURSEL);
        // With nothing selected, count is 0 and selected[0] is never read.
        count = at == LB_ERR ? 0 : 1;
        selected[0] = at;
    }
    // Redraw is off during the moves so the lists are not repainted once per item. They are
    // invalidated once at the end.
    from->SetRedraw(FALSE);
    to->SetRedraw(FALSE);
    for (int i = 0; i < count; ++i) {
        CString text;
        int length = (int)from->SendMessage(LB_GETTEXTLEN, selected[i]);
        from->SendMessage(LB_GETTEXT, selected[i], (LPARAM)text.GetBuffer(length + 1));
        text.ReleaseBuffer();
        LPARAM id = from->SendMessage(LB_GETITEMDATA, selected[i]);
        int at = (int)to->SendMessage(LB_ADDSTRING, 0, (LPARAM)(LPCSTR)text);
        to->SendMessage(LB_SETITEMDATA, at, id);
        // LB_SETSEL fails on a single-selection target, so the moved item is made current there
        // instead.
        if (to->SendMessage(LB_SETSEL, TRUE, at) == LB_ERR)
            to->SendMessage(LB_SETCURSEL, at);
    }
    // Rows are deleted from the last collected index down, so each deletion leaves the indices
    // still to delete where they were.
    for (int i = count - 1; i >= 0; --i)
        from->SendMessage(LB_DELETESTRING, selected[i]);
    from->SetRedraw(TRUE);
    to->SetRedraw(TRUE);
    from->Invalidate();
    to->Invalidate();
    SetModified(TRUE);
    UpdateButtons();
}

void CBatchAgent::OnAdd()
{
    Move(IDC_AVAILABLE_AGENTS, IDC_SELECTED_AGENTS);
}

void CBatchAgent::OnRemove()
{
    Move(IDC_SELECTED_AGENTS, IDC_AVAILABLE_AGENTS);
}

void CBatchAgent::OnAvailableFocus()
{
    // Gaining focus refreshes only the button that list drives.
    GetDlgItem(IDC_ADD)->EnableWindow(SendDlgItemMessage(IDC_AVAILABLE_AGENTS, LB_GETCOUNT) > 0);
}

void CBatchAgent::OnSelectedFocus()
{
    GetDlgItem(IDC_REMOVE)->EnableWindow(SendDlgItemMessage(IDC_SELECTED_AGENTS, LB_GETCOUNT) > 0);
}

BOOL CBatchAgent::OnApply()
{
    CPBatch* batch = m_pDoc->GetBatch();
    PersistentIdArray& defaults = batch->GetDefaultAgents();
    // The default agents are rebuilt from the selected list's item data, in the list's order.
    defaults.RemoveAll();
    int count = (int)SendDlgItemMessage(IDC_SELECTED_AGENTS, LB_GETCOUNT);
    for (int i = 0; i < count; ++i) {
        CPAgent agent;
        agent.setID((NeoID)SendDlgItemMessage(IDC_SELECTED_AGENTS, LB_GETITEMDATA, i));
        defaults.Append(&agent);
    }
    batch->setDirty();
    // The last page applied: what the sheet changed is kept.
    if (CBatchDialog* sheet = DYNAMIC_DOWNCAST(CBatchDialog, GetSheet()))
        sheet->KeepChanges();
    return CPropertyPage::OnApply();
}

IMPLEMENT_DYNAMIC(CBatchDialog, CPropertySheet)

CBatchDialog::CBatchDialog(CBatchDoc* pDoc, CWnd* pParent)
    : CPropertySheet("Batch Properties", pParent, 0), m_pDoc(pDoc), m_kept(pDoc->SaveState())
{
    // Both pages edit the same document. m_kept was taken from it before any page ran.
    m_rules.SetDocument(pDoc);
    m_agents.SetDocument(pDoc);
    AddPage(&m_rules);
    AddPage(&m_agents);
}

BOOL CBatchDialog::OnInitDialog()
{
    BOOL result = CPropertySheet::OnInitDialog();
    // Both pages exist from the start, so OK applies both.
    SetActivePage(&m_agents);
    // The rules page is activated last, so it is the one shown first.
    SetActivePage(&m_rules);
    return result;
}

void CBatchDialog::KeepChanges()
{
    // The current document state becomes the one Cancel returns to.
    m_kept = m_pDoc->SaveState();
}

void CBatchDialog::DiscardChanges()
{
    m_pDoc->RestoreState(m_kept);
}
