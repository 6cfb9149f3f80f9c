// CJobDialog: the property sheet of a process (CPProcessExe): a stored
// process template, a new one, or a process step of a batch diagram. Its
// four pages are "Rules" (CJobProcess), "Environment" (CJobEnvironment),
// "Constraints" (CJobConstraints) and "Agents" (CJobAgent, which the script
// sheet shares).
//
// GUARANTEES
// - OK checks every page first; the first page that refuses is shown with
//   its message and the sheet stays open. Then the name is checked (a
//   template against the server, a step against its batch), before anything
//   is written into the object: a refused name leaves the object as it was.
// - A template (modes 0 and 1) is stored on the server when OK succeeds; a
//   store the server refuses keeps the sheet open and says so. A stored
//   template that another console deleted or changed since the sheet read
//   it is stored only after the user says Yes.
// - A step (mode 2) is written into the batch document's database only; the
//   batch is marked modified and stored with the batch.
// - Messages are shown as they are, never depending on the thread's last
//   error.
#pragma once

#include <batch/step_pages.h>

#include <console/console_database.h>
#include <console/server_version.h>

#include <vector>

class CBatchDoc;
class CJobDialog;
class CPProcessExe;

// WM_USER + 200 (page to sheet): validate and store; the answer is TRUE
// when the sheet may close. WM_USER + 201: show the page of index wParam.
const UINT WM_SHEET_APPLY = WM_USER + 200;
const UINT WM_SHEET_SHOW_PAGE = WM_USER + 201;

// Modes of CJobDialog.
enum JobSheetMode { kNewTemplate = 0, kStoredTemplate = 1, kBatchStep = 2 };

class CJobProcess : public CStepRulesPage
{
public:
    explicit CJobProcess(CJobDialog* pSheet);
    BOOL Validate();
    void Load(CPProcessExe* process);
    void Store(CPProcessExe* process);
    // "...": the chosen file's universal name into "Executable File:".
    void OnBrowse();
    // The universal name of a path, or the path.
    void SetProgramPath(const char* path);

protected:
    BOOL OnInitDialog() override;
    BOOL OnApply() override;
    BOOL PrepareAccessTest(CString& file) override;
    afx_msg void OnProgramKillFocus();
    DECLARE_MESSAGE_MAP()

private:
    CJobDialog* m_pJobSheet;
};

class CJobEnvironment : public CStepEnvironmentPage
{
public:
    explicit CJobEnvironment(CJobDialog* pSheet);
    ~CJobEnvironment() override;
    // The exit code may be empty, else a run of digits no larger than a
    // stored value holds (2147483647); else its message (which names what
    // was typed and the range), the page shown, the focus there and FALSE.
    BOOL Validate();
    void Load(CPProcessExe* process);
    void Store(CPProcessExe* process);

protected:
    BOOL OnInitDialog() override;
    // The list editor tells of selections and edits alike: the page is
    // modified only once the variables differ from those last loaded or
    // stored.
    afx_msg void OnEnvironmentNotified();
    DECLARE_MESSAGE_MAP()

private:
    // The environment block the list stands for: each non-empty entry and
    // its NUL, then one more NUL; empty without entries.
    std::vector<char> ListedBlock() const;

    CJobDialog* m_pJobSheet;
    class SECListBoxEditor* m_pEditor;
    std::vector<char> m_unchangedBlock;
};

class CJobConstraints : public CStepConstraintsPage
{
public:
    explicit CJobConstraints(CJobDialog* pSheet);

protected:
    void ShowRefusal() override;

private:
    CJobDialog* m_pJobSheet;
};

// The agents allowed to run a step: "Available Agent(s)" and "Selected
// Agent(s)", each entry an agent's name with its ID as item data. It reads
// every agent from the server when it opens.
class CJobAgent : public CPropertyPage
{
public:
    CJobAgent();
    // Selected: the object's allowed agents found among the agents read;
    // available: every other agent (all of them without an object).
    void LoadAgents(CPProcessBase* object);
    // The object's allowed agents := the selected entries, in list order.
    void SaveAgents(CPProcessBase* object);
    // The object the page's own apply saves into (the script sheet's).
    void SetObject(CPProcessBase* object) { m_pObject = object; }
    // Moves the selected entries to the other list.
    void OnAdd();
    void OnRemove();

protected:
    BOOL OnInitDialog() override;
    BOOL OnApply() override;
    afx_msg void OnSetFocusList(UINT nID);
    DECLARE_MESSAGE_MAP()

private:
    void Move(UINT fromID, UINT toID);
    void UpdateButtons();

    ConsoleDatabase m_database;
    CPProcessBase* m_pObject;
};

class CJobDialog : public CPropertySheet
{
public:
    CJobDialog(LPCTSTR pszCaption, CWnd* pParentWnd = NULL, UINT iSelectPage = 0);
    ~CJobDialog() override;

    void SetMode(long mode) { m_mode = mode; }
    void SetObjectID(long id) { m_objectID = id; }
    // Mode 2: the step edited and the batch document it belongs to.
    void SetObject(CPProcessExe* object) { m_pObject = object; }
    void SetSheetContext(CBatchDoc* pDocument) { m_pOwnerDocument = pDocument; }

    CPProcessExe* GetObject() const { return m_pObject; }
    CJobProcess* GetRulesPage() const { return m_pRules; }
    CJobEnvironment* GetEnvironmentPage() const { return m_pEnvironment; }
    CJobConstraints* GetConstraintsPage() const { return m_pConstraints; }
    CJobAgent* GetAgentPage() const { return m_pAgents; }

    BOOL OnInitDialog() override;
    // Validates, checks the name, stores (see GUARANTEES); TRUE: the sheet
    // may close.
    BOOL ApplyChanges();

protected:
    afx_msg LRESULT OnApplyRequest(WPARAM, LPARAM);
    afx_msg LRESULT OnShowPage(WPARAM wParam, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    BOOL IsTypedNameFree(const CString& name);
    void LoadPages();

    CBatchDoc* m_pOwnerDocument;
    CString m_nameAtOpen;
    long m_objectID;
    long m_mode;
    CJobProcess* m_pRules;
    CJobEnvironment* m_pEnvironment;
    CJobConstraints* m_pConstraints;
    CJobAgent* m_pAgents;
    ConsoleDatabase m_database;
    CPProcessExe* m_pObject;
    // The template as the sheet last read or stored it (modes 0 and 1).
    ServerVersion m_serverVersion;
};

// File > New > Process Template: the sheet "Process Template" over a new
// template; TRUE when it was stored.
BOOL NewProcessTemplate(CWnd* pParent);
// The sheet "Process Template Properties" over the stored template `id`;
// TRUE when it was stored.
BOOL OpenProcessTemplate(long id, CWnd* pParent);
