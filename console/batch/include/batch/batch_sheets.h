// The batch's property sheets and wizards. They change only the batch
// document's own database; the server sees the changes when the batch is
// stored.
//
// - "Batch Properties" (CBatchDialog): the Rules page (name, description,
//   the account the batch runs as, its trigger items) and the Default
//   Agents page (the agents new steps of the batch may run on).
// - "Batch Step Wizard" (CBatchStepWizard): a new process or server-script
//   step, new or copied from a template on the server.
// - "Batch Trigger Wizard" (CBatchTriggerWizard): a new schedule or
//   directory-change trigger item; as "Modify Batch Trigger Wizard" it
//   changes an existing one.
// - "Directory Change Trigger Properties" (CBatchTriggerDialog): one
//   directory trigger.
//
// GUARANTEES
// - The Rules page lists every trigger item of the batch, also a schedule
//   trigger whose schedule copy the server does not have yet (its details
//   are then the copy's name in the document). Remove takes the trigger out
//   of the document and, when the server may have it, queues its deletion
//   for the next store.
// - Modifying a schedule trigger gives it a private copy of the chosen
//   template (or a new empty schedule); its old copy leaves the document
//   and is queued for deletion. The wizard starts with the trigger's name
//   and description.
// - A step copied from a template that the server no longer has is not
//   made: the wizard says so and stays on its last page.
// - OK in either sheet marks the batch document modified.
// - Account test results are shown with their text, also when the system
//   has no text for the error (its number is shown then).
#pragma once

#include <batch/batch_doc.h>

#include <console/bitmap_page.h>
#include <console/console_database.h>

#include <vector>

class CPProcessBase;
class CPTriggerItemBase;
class CPTriggerDirNotify;
class CPTriggerSchedule;

// ---------------------------------------------------------------------------
// Batch Properties.

class CBatchRules : public CPropertyPage
{
public:
    CBatchRules();
    void SetDocument(CBatchDoc* pDoc) { m_pDoc = pDoc; }

    BOOL OnSetActive() override;
    BOOL OnKillActive() override;
    // Cancel: the sheet puts the document back.
    void OnReset() override;
    // Empties the trigger list and lists the batch's trigger items again.
    void FillTriggers();
    // The trigger ids of the selected rows, in row order.
    std::vector<long> SelectedTriggers() const;

    afx_msg void OnAdd();
    afx_msg void OnRemove();
    afx_msg void OnProperties();
    afx_msg void OnTestAccess();

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnChange();
    // The person changed the account: its stored password no longer applies.
    afx_msg void OnAccountChange();
    afx_msg void OnHelp();
    // The user, password and Test Access controls follow the check box.
    void EnableAccount();
    DECLARE_MESSAGE_MAP()

private:
    CBatchDoc* m_pDoc;
    BOOL m_bInitialised;
};

class CBatchAgent : public CPropertyPage
{
public:
    CBatchAgent();
    void SetDocument(CBatchDoc* pDoc) { m_pDoc = pDoc; }

    BOOL OnSetActive() override;
    BOOL OnApply() override;
    afx_msg void OnAdd();
    afx_msg void OnRemove();

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnAvailableFocus();
    afx_msg void OnSelectedFocus();
    // Moves the selected items of one list to the end of the other.
    void Move(UINT fromID, UINT toID);
    void UpdateButtons();
    DECLARE_MESSAGE_MAP()

private:
    CBatchDoc* m_pDoc;
    ConsoleDatabase m_agents;
    BOOL m_bLoaded;
};

// "Batch Properties". Its pages change the document as they go (the Rules
// page when it is left, its trigger buttons at once); Cancel, Escape and
// the close box put the document back as it was when the sheet opened, or
// at its last Apply.
class CBatchDialog : public CPropertySheet
{
    DECLARE_DYNAMIC(CBatchDialog)
public:
    explicit CBatchDialog(CBatchDoc* pDoc, CWnd* pParent = NULL);
    BOOL OnInitDialog() override;

    // After an apply: the document as it stands is what Cancel keeps.
    void KeepChanges();
    // Cancel: the document as it was kept.
    void DiscardChanges();

    CBatchRules m_rules;
    CBatchAgent m_agents;

private:
    CBatchDoc* m_pDoc;
    BatchDocState m_kept;
};

// ---------------------------------------------------------------------------
// Batch Step Wizard.

enum BatchStepKind {
    kStepNone = 0,
    kStepProcessFromTemplate = 1,
    kStepNewProcess = 2,
    kStepScriptFromTemplate = 3,
    kStepNewScript = 4,
};

// A page of one of the batch's wizards: it reaches the wizard's fields and
// sets its buttons.
template <class Wizard>
class CBatchWizardPage : public CPropertyPageBitmap
{
public:
    CBatchWizardPage(Wizard* wizard, UINT nBitmapID, UINT nIDTemplate)
        : CPropertyPageBitmap(nBitmapID, nIDTemplate), m_wizard(wizard)
    {
    }

protected:
    // Posted: the sheet may still be switching pages.
    void SetButtons(DWORD buttons) { m_wizard->PostMessage(PSM_SETWIZBUTTONS, 0, buttons); }
    Wizard* m_wizard;
};

class CBatchStepWizard;

class CBatchStepPage : public CBatchWizardPage<CBatchStepWizard>
{
public:
    CBatchStepPage(CBatchStepWizard* wizard, UINT nIDTemplate);
};

class CBatchStepChoice : public CBatchStepPage
{
public:
    explicit CBatchStepChoice(CBatchStepWizard* wizard);
    BOOL OnSetActive() override;
    LRESULT OnWizardNext() override;
    BOOL IsProcess() const;

protected:
    BOOL OnInitDialog() override;
};

class CBatchStepProcessName : public CBatchStepPage
{
public:
    explicit CBatchStepProcessName(CBatchStepWizard* wizard);
    BOOL OnSetActive() override;
    BOOL OnKillActive() override;
    LRESULT OnWizardBack() override;
    LRESULT OnWizardNext() override;

protected:
    afx_msg void UpdateButtons();
    DECLARE_MESSAGE_MAP()
};

// A page that lists the server's templates of one class in a drop-down list.
class CBatchStepTemplatePage : public CBatchStepPage
{
public:
    CBatchStepTemplatePage(CBatchStepWizard* wizard, UINT nIDTemplate, NeoClassID templateClass,
                           UINT listID);
    LRESULT OnWizardBack() override;

protected:
    // Reads the templates from the server and lists them, preselecting the
    // wizard's template.
    void FillTemplates();
    // The selected template's id and name; FALSE when none is selected.
    BOOL GetSelectedTemplate(NeoID* id, CString* name) const;

    ConsoleDatabase m_templates;
    NeoClassID m_templateClass;
    UINT m_listID;
};

class CBatchStepScript : public CBatchStepTemplatePage
{
public:
    explicit CBatchStepScript(CBatchStepWizard* wizard);
    BOOL OnSetActive() override;
    LRESULT OnWizardNext() override;

protected:
    BOOL OnInitDialog() override;
    afx_msg void UpdateControls();
    DECLARE_MESSAGE_MAP()
};

class CBatchStepProcessDetails : public CBatchStepTemplatePage
{
public:
    explicit CBatchStepProcessDetails(CBatchStepWizard* wizard);
    BOOL OnSetActive() override;
    LRESULT OnWizardNext() override;
    afx_msg void OnBrowse();
    // Takes a chosen file as the executable: its network name when it has
    // one.
    void TakeExecutable(const char* path);

protected:
    BOOL OnInitDialog() override;
    afx_msg void UpdateControls();
    DECLARE_MESSAGE_MAP()
};

class CBatchStepFinish : public CBatchStepPage
{
public:
    explicit CBatchStepFinish(CBatchStepWizard* wizard);
    BOOL OnSetActive() override;
    LRESULT OnWizardBack() override;
    BOOL OnWizardFinish() override;
};

class CBatchStepWizard : public CPropertySheet
{
    DECLARE_DYNAMIC(CBatchStepWizard)
public:
    CBatchStepWizard(LPCTSTR caption = "Batch Step Wizard", CWnd* parent = NULL,
                     UINT firstPage = 0);
    ~CBatchStepWizard();

    // The summary of the Finish page.
    CString GetSummary() const;
    // Makes the step of the wizard's fields and adds it to the document;
    // NULL (after a message) when the template is gone from the server.
    CPProcessBase* CreateStep();
    // The step made at Finish, or NULL; the document holds it.
    CPProcessBase* GetCreatedStep() const;

    CBatchDoc* m_pDoc;
    int m_kind;
    CString m_name, m_description;
    CString m_templateName;
    NeoClassID m_templateClass;
    NeoID m_templateID;
    CString m_executable, m_arguments;
    CPProcessBase* m_pCreatedProcess;
    CPProcessBase* m_pCreatedScript;

    CBatchStepChoice m_choice;
    CBatchStepProcessName m_stepName;
    CBatchStepScript m_script;
    CBatchStepProcessDetails m_process;
    CBatchStepFinish m_finish;
};

// ---------------------------------------------------------------------------
// Batch Trigger Wizard and the directory trigger sheet.

enum BatchTriggerChoice { kChosenNone = -1, kChosenSchedule = 0, kChosenDirectory = 1 };

// The directory, its subtree flag and change conditions as the directory
// page and the directory trigger sheet show them.
struct DirectoryWatch {
    CString directory;
    BOOL subdirectories = FALSE;
    unsigned long conditions = 0;

    // Checks the boxes of the set conditions (never clears one).
    void ToPage(CWnd* page) const;
    // Reads the boxes and the directory; a path whose last part has a '.'
    // is cut at its last backslash (a file name leaves its folder).
    void FromPage(CWnd* page);
    static CString DirectoryOf(const char* path);
    // TRUE when a condition box of the page is checked; otherwise says that
    // one is needed (a watch without one never fires), moves the focus to
    // the first box and returns FALSE.
    static BOOL CheckConditions(CWnd* page);
    // Opens the folder browser and puts the chosen folder into the page's
    // directory edit.
    static void Browse(CWnd* page);
};

class CBatchTriggerWizard;

class CBatchTriggerPage : public CBatchWizardPage<CBatchTriggerWizard>
{
public:
    // `titlePart` follows the wizard's caption in the page's title (" -
    // Schedule"), so that the modify wizard's pages say so too.
    CBatchTriggerPage(CBatchTriggerWizard* wizard, UINT nIDTemplate, const char* titlePart = "");
    // Before the wizard runs: the page's title is the caption and its part.
    void TitleAfter(const CString& wizardCaption) { m_strCaption = wizardCaption + m_titlePart; }

private:
    const char* m_titlePart;
};

class CBatchTriggerName : public CBatchTriggerPage
{
public:
    explicit CBatchTriggerName(CBatchTriggerWizard* wizard);
    BOOL OnSetActive() override;
    BOOL OnKillActive() override;

protected:
    afx_msg void UpdateButtons();
    DECLARE_MESSAGE_MAP()
};

class CBatchTriggerChoice : public CBatchTriggerPage
{
public:
    explicit CBatchTriggerChoice(CBatchTriggerWizard* wizard);
    BOOL OnSetActive() override;
    LRESULT OnWizardNext() override;

protected:
    afx_msg void UpdateButtons();
    DECLARE_MESSAGE_MAP()
};

class CBatchTriggerSchedule : public CBatchTriggerPage
{
public:
    explicit CBatchTriggerSchedule(CBatchTriggerWizard* wizard);
    BOOL OnSetActive() override;
    BOOL OnKillActive() override;

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnNewSchedule();
    afx_msg void OnCopySchedule();
    afx_msg void UpdateButtons();
    DECLARE_MESSAGE_MAP()

private:
    ConsoleDatabase m_templates;
};

class CBatchTriggerDirectory : public CBatchTriggerPage
{
public:
    explicit CBatchTriggerDirectory(CBatchTriggerWizard* wizard);
    BOOL OnSetActive() override;
    LRESULT OnWizardNext() override;
    BOOL OnKillActive() override;
    afx_msg void OnBrowse();

protected:
    afx_msg void UpdateButtons();
    DECLARE_MESSAGE_MAP()
};

class CBatchTriggerFinish : public CBatchTriggerPage
{
public:
    explicit CBatchTriggerFinish(CBatchTriggerWizard* wizard);
    BOOL OnSetActive() override;
};

class CBatchTriggerWizard : public CPropertySheet
{
    DECLARE_DYNAMIC(CBatchTriggerWizard)
public:
    CBatchTriggerWizard(LPCTSTR caption = "Batch Trigger Wizard", CWnd* parent = NULL,
                        UINT firstPage = 0);

    // Puts the pages of a kind (Schedule or Directory, then Finish) after
    // the Choice page, replacing those of the other kind.
    void SetPathPages(int kind);
    CString GetSummary() const;
    // The trigger item of the wizard's fields, not yet in any database; NULL
    // for no kind, and after a message when the server gives no id or has
    // no such template.
    CPTriggerItemBase* CreateTrigger();

    // Modify mode: the trigger's settings, name and description before the
    // wizard runs; written back after Finish (the new-object flag set).
    // The type of a loaded trigger cannot change: the Choice page shows it
    // greyed, and says so. A schedule trigger's Schedule page offers "Keep
    // the Current Schedule", chosen at first.
    void LoadDirectoryTrigger(CPTriggerDirNotify* trigger);
    void LoadScheduleTrigger(CPTriggerSchedule* trigger);
    void ApplyDirectoryTrigger(CPTriggerDirNotify* trigger);
    // The trigger keeps its schedule, or gets a private copy of the chosen
    // template or a new empty schedule, filed in the document; a replaced
    // copy leaves the document (its window closes) and is queued for
    // deletion. FALSE when no copy could be made (nothing changes then).
    BOOL ApplyScheduleTrigger(CPTriggerSchedule* trigger, CBatchDoc* pDoc);

    int m_kind;
    BOOL m_modifying;     // a loaded trigger is modified
    BOOL m_keepSchedule;  // the trigger keeps its schedule copy
    BOOL m_copy;
    NeoID m_scheduleID;
    DirectoryWatch m_watch;
    CString m_name, m_description;
    BOOL m_pathPagesAdded;

    CBatchTriggerName m_namePage;
    CBatchTriggerChoice m_choice;
    CBatchTriggerSchedule m_schedule;
    CBatchTriggerDirectory m_directory;
    CBatchTriggerFinish m_finish;

private:
    // The new schedule copy of ApplyScheduleTrigger in place of the old.
    BOOL ReplaceSchedule(CPTriggerSchedule* trigger, CBatchDoc* pDoc);
};

class CBatchTriggerRules : public CPropertyPage
{
public:
    CBatchTriggerRules();
    void SetTrigger(CPTriggerDirNotify* trigger) { m_pTrigger = trigger; }
    BOOL OnSetActive() override;
    BOOL OnKillActive() override;
    afx_msg void OnBrowse();

protected:
    DECLARE_MESSAGE_MAP()

private:
    CPTriggerDirNotify* m_pTrigger;
};

class CBatchTriggerDialog : public CPropertySheet
{
    DECLARE_DYNAMIC(CBatchTriggerDialog)
public:
    CBatchTriggerDialog(CPTriggerDirNotify* trigger, LPCTSTR caption = NULL, CWnd* parent = NULL);

    CBatchTriggerRules m_rules;
};
