// The "Batch Trigger Wizard" (also in modify mode) and the "Directory Change
// Trigger Properties" sheet.
#include <batch/batch_sheets.h>

#include <batch/batch_doc.h>
#include <batch/batch_sheet_resources.h>

#include <console/server_connection.h>

#include <model/schedule.h>
#include <model/triggers.h>

#include <shlobj.h>

#include "sheet_common.h"

namespace {

// The condition boxes, in the order the summary lists them.
const struct {
    // Dialog ID of the check box that stands for this condition; the box is matched to its flag by
    // table row alone.
    UINT boxID;
    // One FILE_NOTIFY_CHANGE_* bit from the Win32 change-notification filter. Each row's bit is
    // distinct, so the rows can be OR-ed together and tested one by one.
    unsigned long flag;
    // The line GetSummary writes for this condition when its bit is set.
    const char* summary;
} kChangeConditions[] = {
    {IDC_FILENAME_CHANGE, FILE_NOTIFY_CHANGE_FILE_NAME, "Filename Change"},
    {IDC_DIRECTORY_NAME_CHANGE, FILE_NOTIFY_CHANGE_DIR_NAME, "Directory Name Change"},
    {IDC_ATTRIBUTES_CHANGE, FILE_NOTIFY_CHANGE_ATTRIBUTES, "Attribute Change"},
    {IDC_SIZE_CHANGE, FILE_NOTIFY_CHANGE_SIZE, "File Size Change"},
    {IDC_MODIFIED_DATE_CHANGE, FILE_NOTIFY_CHANGE_LAST_WRITE, "Modified Date Change"},
    {IDC_SECURITY_CHANGE, FILE_NOTIFY_CHANGE_SECURITY, "Security Change"},
};

}  // namespace

// ---------------------------------------------------------------------------
void DirectoryWatch::ToPage(CWnd* page) const
{
    // Boxes are only ever checked here, never cleared. A box whose flag is off keeps whatever
    // state the page already had.
    page->SetDlgItemText(IDC_PATH, directory);
    if (subdirectories)
        page->CheckDlgButton(IDC_SUBDIRECTORIES, BST_CHECKED);
    // Each set bit checks its box. For example, FILE_NOTIFY_CHANGE_FILE_NAME |
    // FILE_NOTIFY_CHANGE_SIZE checks Filename Change and File Size Change and leaves the other
    // four alone.
    for (const auto& condition : kChangeConditions)
        if (conditions & condition.flag)
            page->CheckDlgButton(condition.boxID, BST_CHECKED);
}

void DirectoryWatch::FromPage(CWnd* page)
{
    // The mask is rebuilt from scratch, so a box the user unchecked drops its bit instead of
    // keeping the old value.
    conditions = 0;
    for (const auto& condition : kChangeConditions)
        if (page->IsDlgButtonChecked(condition.boxID) == BST_CHECKED)
            conditions |= condition.flag;
    subdirectories = page->IsDlgButtonChecked(IDC_SUBDIRECTORIES) == BST_CHECKED;
    CString text;
    page->GetDlgItemText(IDC_PATH, text);
    // The typed path is passed through DirectoryOf, so a file path entered by hand is stored as
    // its folder.
    directory = DirectoryOf(text);
}

CString DirectoryWatch::DirectoryOf(const char* path)
{
    // A file named instead of a folder leaves its folder. Only the last part
    // of the path is looked at, so dots in folder names above it do not cut
    // the path, and an existing folder is kept whatever its name.
    CString text = path;
    // Only a backslash counts as a separator. A path with none, such as "report.txt", is returned
    // unchanged.
    int slash = text.ReverseFind('\\');
    // "C:\data\in" has no dot in "in" and is returned at once, without touching the disk.
    if (slash < 0 || text.Mid(slash + 1).Find('.') < 0)
        return text;
    // GetFileAttributesA gives INVALID_FILE_ATTRIBUTES for a path that does not exist, so a
    // missing "C:\logs.old" is cut like a file name.
    DWORD attributes = GetFileAttributesA(text);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return text;
    // The backslash goes with the name. "C:\data\report.txt" becomes "C:\data", and
    // "C:\report.txt" becomes "C:".
    return text.Left(slash);
}

// Reads the check boxes themselves, not a DirectoryWatch, so it sees the page as it is before
// FromPage runs. It returns as soon as one box is found checked.
BOOL DirectoryWatch::CheckConditions(CWnd* page)
{
    for (const auto& condition : kChangeConditions)
        if (page->IsDlgButtonChecked(condition.boxID) == BST_CHECKED)
            return TRUE;
    AfxMessageBox("Please select at least one of the Conditions to monitor: a Directory Change "
                  "Trigger without one never starts the batch.",
                  MB_OK | MB_ICONINFORMATION);
    // Focus goes to the first row's box, Filename Change, so the user lands on the conditions.
    page->GetDlgItem(kChangeConditions[0].boxID)->SetFocus();
    // The wizard page turns FALSE into -1 from OnWizardNext, and the properties page returns it
    // from OnKillActive; both keep the current page showing.
    return FALSE;
}

void DirectoryWatch::Browse(CWnd* page)
{
    // MAX_PATH is the size both pszDisplayName and SHGetPathFromIDListA expect. The buffer starts
    // empty.
    char chosen[MAX_PATH] = "";
    BROWSEINFOA info = {};
    info.hwndOwner = page->m_hWnd;
    info.pszDisplayName = chosen;
    info.lpszTitle = "Select a Directory to Monitor";
    // BIF_RETURNONLYFSDIRS limits the choice to file-system folders, so a path can normally be
    // taken from the result.
    info.ulFlags = BIF_RETURNONLYFSDIRS;
    LPITEMIDLIST folder = SHBrowseForFolderA(&info);
    // Cancel gives NULL and leaves the path box untouched.
    if (folder == NULL)
        return;
    // Setting the text raises EN_CHANGE, which on the wizard page reruns UpdateButtons and enables
    // Next. A pick with no file-system path leaves the box as it was.
    if (SHGetPathFromIDListA(folder, chosen))
        page->SetDlgItemText(IDC_PATH, chosen);
    // The item list returned by the shell is freed with CoTaskMemFree whether or not a path was
    // found.
    CoTaskMemFree(folder);
}

// ---------------------------------------------------------------------------
CBatchTriggerPage::CBatchTriggerPage(CBatchTriggerWizard* wizard, UINT nIDTemplate, const char* titlePart)
    : CBatchWizardPage(wizard, IDB_TRIGGER_WIZARD, nIDTemplate), m_titlePart(titlePart)
{
}

// ---------------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CBatchTriggerName, CBatchTriggerPage)
    ON_EN_CHANGE(IDC_NAME, UpdateButtons)
END_MESSAGE_MAP()

CBatchTriggerName::CBatchTriggerName(CBatchTriggerWizard* wizard)
    : CBatchTriggerPage(wizard, IDD_TRIGGER_NAME)
{
}

BOOL CBatchTriggerName::OnSetActive()
{
    // The page is refilled from the wizard on every activation, so a Back-then-Next round trip
    // shows what was typed before.
    SetDlgItemText(IDC_NAME, m_wizard->m_name);
    SetDlgItemText(IDC_DESCRIPTION_TEXT, m_wizard->m_description);
    // Back is never offered: this is the first page.
    UpdateButtons();
    return CBatchTriggerPage::OnSetActive();
}

void CBatchTriggerName::UpdateButtons()
{
    // Flag 0 enables no button. A name of only spaces trims to empty and keeps Next off.
    SetButtons(TrimmedItemText(this, IDC_NAME).IsEmpty() ? 0 : PSWIZB_NEXT);
}

BOOL CBatchTriggerName::OnKillActive()
{
    // The text is copied back untrimmed. Trimming only decides whether Next is enabled.
    GetDlgItemText(IDC_NAME, m_wizard->m_name);
    GetDlgItemText(IDC_DESCRIPTION_TEXT, m_wizard->m_description);
    return CBatchTriggerPage::OnKillActive();
}

// ---------------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CBatchTriggerChoice, CBatchTriggerPage)
    ON_CBN_SELCHANGE(IDC_TRIGGER_TYPE, UpdateButtons)
END_MESSAGE_MAP()

CBatchTriggerChoice::CBatchTriggerChoice(CBatchTriggerWizard* wizard)
    : CBatchTriggerPage(wizard, IDD_TRIGGER_CHOICE)
{
}

BOOL CBatchTriggerChoice::OnSetActive()
{
    // The list is emptied before it is filled, so repeated activations do not stack duplicate
    // entries.
    SendDlgItemMessage(IDC_TRIGGER_TYPE, CB_RESETCONTENT);
    // The list index is taken as the kind value itself (see the CB_SETCURSEL below and
    // OnWizardNext). This insertion order must therefore match the values of kChosenSchedule and
    // kChosenDirectory.
    for (const char* kind : {"Schedule", "Directory Change Notification"})
        SendDlgItemMessage(IDC_TRIGGER_TYPE, CB_ADDSTRING, 0, (LPARAM)kind);
    // With kChosenNone nothing is selected, so UpdateButtons leaves Next off until a type is
    // picked.
    if (m_wizard->m_kind == kChosenSchedule || m_wizard->m_kind == kChosenDirectory)
        SendDlgItemMessage(IDC_TRIGGER_TYPE, CB_SETCURSEL, m_wizard->m_kind);
    // A trigger of the batch is one object of its type, named in the
    // diagram and on the server by its ID: its type stays.
    GetDlgItem(IDC_TRIGGER_TYPE)->EnableWindow(!m_wizard->m_modifying);
    // While modifying, this label is shown beside the disabled combo.
    GetDlgItem(IDC_TRIGGER_TYPE_FIXED)->ShowWindow(m_wizard->m_modifying ? SW_SHOW : SW_HIDE);
    UpdateButtons();
    return CBatchTriggerPage::OnSetActive();
}

void CBatchTriggerChoice::UpdateButtons()
{
    // CB_GETCURSEL returns CB_ERR while nothing is selected.
    BOOL chosen = SendDlgItemMessage(IDC_TRIGGER_TYPE, CB_GETCURSEL) != CB_ERR;
    SetButtons(chosen ? PSWIZB_BACK | PSWIZB_NEXT : PSWIZB_BACK);
}

LRESULT CBatchTriggerChoice::OnWizardNext()
{
    int kind = (int)SendDlgItemMessage(IDC_TRIGGER_TYPE, CB_GETCURSEL);
    // Any index that is not one of the two kinds returns -1, which keeps the wizard on this page.
    if (kind != kChosenSchedule && kind != kChosenDirectory)
        return -1;
    // The kind's pages are added before the base class moves on, so the page that follows is the
    // one for the chosen kind.
    m_wizard->SetPathPages(kind);
    return CBatchTriggerPage::OnWizardNext();
}

// ---------------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CBatchTriggerSchedule, CBatchTriggerPage)
    ON_BN_CLICKED(IDC_NEW_SCHEDULE, OnNewSchedule)
    ON_BN_CLICKED(IDC_KEEP_SCHEDULE, OnNewSchedule)
    ON_BN_CLICKED(IDC_COPY_SCHEDULE, OnCopySchedule)
    ON_CBN_SELCHANGE(IDC_SCHEDULE_TEMPLATES, UpdateButtons)
END_MESSAGE_MAP()

CBatchTriggerSchedule::CBatchTriggerSchedule(CBatchTriggerWizard* wizard)
    : CBatchTriggerPage(wizard, IDD_TRIGGER_SCHEDULE, " - Schedule")
{
}

BOOL CBatchTriggerSchedule::OnInitDialog()
{
    // OnInitDialog runs once, when the page is first created. The default radio is set only then,
    // and later activations keep the user's choice.
    CBatchTriggerPage::OnInitDialog();
    // A trigger being modified keeps its schedule unless another is chosen.
    const BOOL modifying = m_wizard->m_modifying;
    GetDlgItem(IDC_KEEP_SCHEDULE)->ShowWindow(modifying ? SW_SHOW : SW_HIDE);
    // CheckRadioButton checks one ID in the range and clears the rest. IDC_KEEP_SCHEDULE has to
    // lie between IDC_NEW_SCHEDULE and IDC_COPY_SCHEDULE to be part of that group.
    CheckRadioButton(IDC_NEW_SCHEDULE, IDC_COPY_SCHEDULE,
                     modifying ? IDC_KEEP_SCHEDULE : IDC_NEW_SCHEDULE);
    return TRUE;
}

BOOL CBatchTriggerSchedule::OnSetActive()
{
    {
        CNeoLock lock;
        // The template list is rebuilt from the server's schedule objects on each activation, all
        // under the lock opened above.
        ResetImage(m_templates.get());
        gServerConnection->GetObjectsByClass(m_templates.get(), 0, kClassSchedule);
        SendDlgItemMessage(IDC_SCHEDULE_TEMPLATES, CB_RESETCONTENT);
        CNeoIndexIterator* walk = m_templates->getIterator(kClassSchedule, NULL);
        for (CNeoPersist* object = walk->first(); object; object = walk->nextObject()) {
            CPPersistBase* schedule = static_cast<CPPersistBase*>(object);
            CString name = schedule->GetName();
            int at = (int)SendDlgItemMessage(IDC_SCHEDULE_TEMPLATES, CB_ADDSTRING, 0,
                                             (LPARAM)(LPCSTR)name);
            // Each item keeps the schedule's ID as its data, so OnKillActive gets the ID even when
            // two schedules share a name.
            SendDlgItemMessage(IDC_SCHEDULE_TEMPLATES, CB_SETITEMDATA, at,
                               (LPARAM)schedule->getID());
            // The current m_scheduleID is preselected. In modify mode that is the trigger's own
            // schedule; after an earlier Copy it is the chosen template.
            if (schedule->getID() == m_wizard->m_scheduleID)
                SendDlgItemMessage(IDC_SCHEDULE_TEMPLATES, CB_SETCURSEL, at);
            schedule->unrefer();
        }
        // The iterator belongs to this code and is deleted once the walk ends.
        delete walk;
    }
    BOOL copy = IsDlgButtonChecked(IDC_COPY_SCHEDULE) == BST_CHECKED;
    // The radio state is replayed so the combo's enabled state and the buttons match the checked
    // radio.
    copy ? OnCopySchedule() : OnNewSchedule();
    return CBatchTriggerPage::OnSetActive();
}

// Handles both the New and the Keep radio. Neither needs a template, so Next is always enabled.
void CBatchTriggerSchedule::OnNewSchedule()
{
    GetDlgItem(IDC_SCHEDULE_TEMPLATES)->EnableWindow(FALSE);
    SetButtons(PSWIZB_BACK | PSWIZB_NEXT);
}

void CBatchTriggerSchedule::OnCopySchedule()
{
    GetDlgItem(IDC_SCHEDULE_TEMPLATES)->EnableWindow(TRUE);
    // Copy enables the template list and lets UpdateButtons decide about Next.
    UpdateButtons();
}

void CBatchTriggerSchedule::UpdateButtons()
{
    CString text;
    // The combo's window text is the selected template's name, and it is empty while none is
    // chosen.
    GetDlgItemText(IDC_SCHEDULE_TEMPLATES, text);
    SetButtons(text.IsEmpty() ? PSWIZB_BACK : PSWIZB_BACK | PSWIZB_NEXT);
}

BOOL CBatchTriggerSchedule::OnKillActive()
{
    // Keep and Copy are read before the ID is cleared below, because clearing depends on Keep.
    m_wizard->m_keepSchedule = IsDlgButtonChecked(IDC_KEEP_SCHEDULE) == BST_CHECKED;
    m_wizard->m_copy = IsDlgButtonChecked(IDC_COPY_SCHEDULE) == BST_CHECKED;
    m_wizard->m_kind = kChosenSchedule;
    if (!m_wizard->m_keepSchedule)
        m_wizard->m_scheduleID = 0;
    if (m_wizard->m_copy) {
        int at = (int)SendDlgItemMessage(IDC_SCHEDULE_TEMPLATES, CB_GETCURSEL);
        // Copy with no template marks the kind as none. CreateTrigger then returns NULL,
        // ApplyScheduleTrigger returns FALSE and the summary comes out blank.
        if (at == CB_ERR)
            m_wizard->m_kind = kChosenNone;
        else
            m_wizard->m_scheduleID =
                (NeoID)SendDlgItemMessage(IDC_SCHEDULE_TEMPLATES, CB_GETITEMDATA, at);
    }
    return CBatchTriggerPage::OnKillActive();
}

// ---------------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CBatchTriggerDirectory, CBatchTriggerPage)
    ON_EN_CHANGE(IDC_PATH, UpdateButtons)
    ON_BN_CLICKED(IDC_BROWSE, OnBrowse)
END_MESSAGE_MAP()

CBatchTriggerDirectory::CBatchTriggerDirectory(CBatchTriggerWizard* wizard)
    : CBatchTriggerPage(wizard, IDD_TRIGGER_DIRECTORY, " - Directory Change")
{
}

BOOL CBatchTriggerDirectory::OnSetActive()
{
    // The page is filled from m_watch, which LoadDirectoryTrigger sets in modify mode and FromPage
    // sets after an earlier visit.
    m_wizard->m_watch.ToPage(this);
    UpdateButtons();
    return CBatchTriggerPage::OnSetActive();
}

void CBatchTriggerDirectory::UpdateButtons()
{
    // Next needs a non-blank path. The conditions are checked only when Next is pressed.
    SetButtons(TrimmedItemText(this, IDC_PATH).IsEmpty() ? PSWIZB_BACK : PSWIZB_BACK | PSWIZB_NEXT);
}

void CBatchTriggerDirectory::OnBrowse()
{
    DirectoryWatch::Browse(this);
}

LRESULT CBatchTriggerDirectory::OnWizardNext()
{
    if (!DirectoryWatch::CheckConditions(this))
        return -1;
    return CBatchTriggerPage::OnWizardNext();
}

BOOL CBatchTriggerDirectory::OnKillActive()
{
    // This also runs when the user goes Back, so the edits survive a trip back to the choice page.
    m_wizard->m_watch.FromPage(this);
    // The kind is set when this page is left, not on the choice page. GetSummary and CreateTrigger
    // read it from here.
    m_wizard->m_kind = kChosenDirectory;
    return CBatchTriggerPage::OnKillActive();
}

// ---------------------------------------------------------------------------
CBatchTriggerFinish::CBatchTriggerFinish(CBatchTriggerWizard* wizard)
    : CBatchTriggerPage(wizard, IDD_TRIGGER_FINISH, " - Finish")
{
}

BOOL CBatchTriggerFinish::OnSetActive()
{
    SetButtons(PSWIZB_BACK | PSWIZB_FINISH);
    // In modify mode the heading is replaced; otherwise the dialog's own heading stays.
    if (m_wizard->m_modifying)
        SetDlgItemText(IDC_SUMMARY_HEADING, "The Batch Trigger will be changed to the following properties for you:");
    // The summary is built from m_kind and the fields the earlier pages stored when they were
    // left.
    SetDlgItemText(IDC_SUMMARY_TEXT, m_wizard->GetSummary());
    return CBatchTriggerPage::OnSetActive();
}

// ---------------------------------------------------------------------------
IMPLEMENT_DYNAMIC(CBatchTriggerWizard, CPropertySheet)

CBatchTriggerWizard::CBatchTriggerWizard(LPCTSTR caption, CWnd* parent, UINT firstPage)
    : CPropertySheet(caption, parent, firstPage),
      m_kind(kChosenNone),
      m_modifying(FALSE),
      m_keepSchedule(FALSE),
      m_copy(FALSE),
      m_scheduleID(0),
      m_pathPagesAdded(FALSE),
      m_namePage(this),
      m_choice(this),
      m_schedule(this),
      m_directory(this),
      m_finish(this)
{
    // Each page's title is given the sheet caption before any page is added.
    for (CBatchTriggerPage* page : std::initializer_list<CBatchTriggerPage*>{
             &m_namePage, &m_choice, &m_schedule, &m_directory, &m_finish})
        page->TitleAfter(caption);
    // Only the name and choice pages exist at first. SetPathPages adds the rest once the kind is
    // known.
    AddPage(&m_namePage);
    AddPage(&m_choice);
    SetWizardMode();
}

void CBatchTriggerWizard::SetPathPages(int kind)
{
    // The kind's page sits at index 2 and Finish at index 3. Index 3 is removed first, because
    // removing index 2 first would move Finish down to 2.
    if (m_pathPagesAdded) {
        RemovePage(3);
        RemovePage(2);
    }
    // The cast gives both branches of the conditional one type.
    AddPage(kind == kChosenSchedule ? (CPropertyPage*)&m_schedule : &m_directory);
    AddPage(&m_finish);
    // For example: choose Schedule, go Back, then choose Directory. The pages become name, choice,
    // directory, finish, with no second Finish page.
    m_pathPagesAdded = TRUE;
}

CString CBatchTriggerWizard::GetSummary() const
{
    CString summary;
    if (m_kind == kChosenSchedule) {
        // The schedule-name line shows m_name. CreateTrigger and ReplaceSchedule pass the same
        // m_name when they make the schedule.
        summary = "Trigger Type:\t\tSchedule\nSchedule Name:\t\t" + m_name;
    } else if (m_kind == kChosenDirectory) {
        // The tab counts line the values up in one column under the labels.
        summary = "Trigger Type:\t\tDirectory Change\nDirectory to Monitor:\t" +
                  m_watch.directory + "\nMonitor Sub Directories:\t" +
                  (m_watch.subdirectories ? "Yes\n" : "No\n") + "Conditions to Monitor:\n";
        // The conditions are listed in table order. A mask holding only
        // FILE_NOTIFY_CHANGE_LAST_WRITE gives the single line "\t\t\tModified Date Change".
        for (const auto& condition : kChangeConditions)
            if (m_watch.conditions & condition.flag)
                summary += CString("\t\t\t") + condition.summary + "\n";
    }
    return summary;
}

CPTriggerItemBase* CBatchTriggerWizard::CreateTrigger()
{
    // Without a chosen kind, for example Copy with no template, nothing is made.
    if (m_kind != kChosenSchedule && m_kind != kChosenDirectory)
        return NULL;
    CWaitCursor wait;
    CNeoLock lock;
    // The server ID is obtained before any object is built, so a 0 (no ID) returns before anything
    // needs releasing.
    const NeoID id = NewObjectIDFor("Trigger");
    if (id == 0)
        return NULL;
    if (m_kind == kChosenDirectory) {
        CPTriggerDirNotify* trigger = static_cast<CPTriggerDirNotify*>(CPTriggerDirNotify::Create());
        trigger->setID(id);
        trigger->SetDirectory(m_watch.directory);
        trigger->SetWatchSubtree(m_watch.subdirectories);
        trigger->SetChangeFilter(m_watch.conditions);
        trigger->SetName(m_name);
        trigger->SetDescription(m_description);
        // The caller gets the reference Create returned. CBatchView::AddTriggerAt hands the
        // trigger to the document and then unrefers it.
        return trigger;
    }
    CPTriggerSchedule* trigger = static_cast<CPTriggerSchedule*>(CPTriggerSchedule::Create());
    trigger->setID(id);
    // Copy builds the schedule from the template m_scheduleID; otherwise a new schedule is made.
    BOOL made = m_copy ? trigger->CopyScheduleTemplate(m_name, m_description, m_scheduleID)
                       : trigger->CreateNewSchedule(m_name, m_description);
    if (!made) {
        // The unfinished trigger is released before the message is shown and NULL is returned.
        trigger->unrefer();
        AfxMessageBox("The schedule of the trigger could not be made: the template is no longer "
                      "on the server or the server cannot be reached.",
                      MB_OK | MB_ICONEXCLAMATION);
        return NULL;
    }
    trigger->SetName(m_name);
    trigger->SetDescription(m_description);
    return trigger;
}

void CBatchTriggerWizard::LoadDirectoryTrigger(CPTriggerDirNotify* trigger)
{
    // The Load methods have to run before the sheet is shown, because OnSetActive and OnInitDialog
    // read m_modifying and the fields set here.
    m_modifying = TRUE;
    m_kind = kChosenDirectory;
    m_watch.directory = trigger->GetDirectory();
    m_watch.subdirectories = trigger->GetWatchSubtree();
    m_watch.conditions = trigger->GetChangeFilter();
    m_name = trigger->GetName();
    m_description = trigger->GetDescription();
}

void CBatchTriggerWizard::LoadScheduleTrigger(CPTriggerSchedule* trigger)
{
    m_modifying = TRUE;
    // Keep is assumed until the schedule page is left with another radio checked.
    m_keepSchedule = TRUE;
    m_kind = kChosenSchedule;
    // This ID also preselects the trigger's schedule in the template list.
    m_scheduleID = trigger->GetScheduleID();
    m_name = trigger->GetName();
    m_description = trigger->GetDescription();
}

void CBatchTriggerWizard::ApplyDirectoryTrigger(CPTriggerDirNotify* trigger)
{
    trigger->SetDirectory(m_watch.directory);
    trigger->SetWatchSubtree(m_watch.subdirectories);
    trigger->SetChangeFilter(m_watch.conditions);
    trigger->SetName(m_name);
    trigger->SetDescription(m_description);
    // setDirty marks the trigger as changed.
    trigger->setDirty();
}

BOOL CBatchTriggerWizard::ApplyScheduleTrigger(CPTriggerSchedule* trigger, CBatchDoc* pDoc)
{
    // A schedule page left with Copy but no template sets the kind to none, and nothing is
    // applied.
    if (m_kind != kChosenSchedule)
        return FALSE;
    // With Keep the schedule is left alone. Otherwise a failed replacement returns before the name
    // or description is touched.
    if (!m_keepSchedule && !ReplaceSchedule(trigger, pDoc))
        return FALSE;
    trigger->SetName(m_name);
    trigger->SetDescription(m_description);
    trigger->setDirty();
    return TRUE;
}

BOOL CBatchTriggerWizard::ReplaceSchedule(CPTriggerSchedule* trigger, CBatchDoc* pDoc)
{
    CWaitCursor wait;
    CNeoLock lock;
    CNeoDatabase* database = pDoc->GetDatabase();
    // The old schedule is held before the new one is made, so it can be taken away afterwards.
    CNeoRef<CPSchedule> old(trigger->GetSchedule(database));
    BOOL made = m_copy ? trigger->CopyScheduleTemplate(m_name, m_description, m_scheduleID)
                       : trigger->CreateNewSchedule(m_name, m_description);
    if (!made) {
        AfxMessageBox("The schedule of the trigger could not be made: the template is no longer "
                      "on the server or the server cannot be reached.",
                      MB_OK | MB_ICONEXCLAMATION);
        // On failure the old schedule has not been touched and the trigger still uses it.
        return FALSE;
    }
    // The old copy is the trigger's alone: it leaves with its periods, and
    // its window with it.
    if (old) {
        // Any window open on the old schedule is closed by its ID.
        pDoc->DiscardScheduleWindow(old->getID());
        // Only a schedule already stored on the server is queued for deletion there. A new one is
        // only removed locally.
        if (!old->IsNewObject())
            pDoc->AddPendingDelete(old.get());
        old->RemoveWithChildren(database);
    }
    // Runs after the old schedule has gone, with the trigger now holding its new one.
    trigger->OnAttach(database);
    return TRUE;
}

// ---------------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CBatchTriggerRules, CPropertyPage)
    ON_BN_CLICKED(IDC_BROWSE, OnBrowse)
END_MESSAGE_MAP()

CBatchTriggerRules::CBatchTriggerRules() : CPropertyPage(IDD_TRIGGER_RULES), m_pTrigger(NULL)
{
}

BOOL CBatchTriggerRules::OnSetActive()
{
    // m_pTrigger has to be set, as the dialog's constructor does, before the page is shown.
    SetDlgItemText(IDC_NAME, m_pTrigger->GetName());
    SetDlgItemText(IDC_DESCRIPTION_TEXT, m_pTrigger->GetDescription());
    // A local DirectoryWatch lets this page share ToPage with the wizard.
    DirectoryWatch watch;
    watch.directory = m_pTrigger->GetDirectory();
    watch.subdirectories = m_pTrigger->GetWatchSubtree();
    watch.conditions = m_pTrigger->GetChangeFilter();
    watch.ToPage(this);
    // The execute-now box, like the conditions, is only ever checked here, never cleared.
    if (m_pTrigger->GetExecuteNow())
        CheckDlgButton(IDC_EXECUTE_NOW, BST_CHECKED);
    return CPropertyPage::OnSetActive();
}

BOOL CBatchTriggerRules::OnKillActive()
{
    // FALSE keeps this page active, and the sheet stays open, while no condition is checked.
    if (!DirectoryWatch::CheckConditions(this))
        return FALSE;
    CString name, description;
    GetDlgItemText(IDC_NAME, name);
    GetDlgItemText(IDC_DESCRIPTION_TEXT, description);
    DirectoryWatch watch;
    // FromPage also passes the path through DirectoryOf.
    watch.FromPage(this);
    m_pTrigger->SetName(name);
    m_pTrigger->SetDescription(description);
    m_pTrigger->SetWatchSubtree(watch.subdirectories);
    m_pTrigger->SetChangeFilter(watch.conditions);
    m_pTrigger->SetDirectory(watch.directory);
    m_pTrigger->SetExecuteNow(IsDlgButtonChecked(IDC_EXECUTE_NOW) == BST_CHECKED);
    // setDirty marks the trigger as changed.
    m_pTrigger->setDirty();
    return CPropertyPage::OnKillActive();
}

void CBatchTriggerRules::OnBrowse()
{
    DirectoryWatch::Browse(this);
}

IMPLEMENT_DYNAMIC(CBatchTriggerDialog, CPropertySheet)

CBatchTriggerDialog::CBatchTriggerDialog(CPTriggerDirNotify* trigger, LPCTSTR caption,
                                         CWnd* parent)
    : CPropertySheet(caption ? caption : "Directory Change Trigger Properties", parent, 0)
{
    // The trigger is set before the page is added, because OnSetActive reads it.
    m_rules.SetTrigger(trigger);
    AddPage(&m_rules);
}
