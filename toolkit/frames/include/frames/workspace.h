// Workspaces: named snapshots of an MDI desktop (the open documents, where
// their windows and the main window lie, the docking layout and the
// toolbar options) kept in the user's registry.
//
// GUARANTEES
// - Store below the base key B given to Create, under HKEY_CURRENT_USER:
//   B + "Workspace List" holds "worspace_count" (REG_DWORD) and
//   "worspace_0", "worspace_1", ... (REG_SZ) in list order; each workspace
//   is the key B + "Workspaces\<name>" with one subkey "window_<i>" per
//   window record holding "PathName", "DocType", "WindowTitle" (REG_SZ),
//   "Type" (REG_DWORD: 1 toolkit frame, 2 main frame, 4 MDI frame) and
//   "WindowPlacement" (REG_BINARY, the 44 bytes of a WINDOWPLACEMENT). The
//   main frame's record comes first with its window text as title;
//   document windows follow as "Window 0", "Window 1", ...
// - The docking layout and the toolbar options go to the application
//   profile under the workspace's name ("<name>-Summary", "<name>-Bar<i>",
//   "<name>-ToolBarManager").
// - Saving a workspace replaces its window records: none is left stale.
// - Reading keeps within what the store holds: a list count past the
//   names present reads the names present; a record whose placement is
//   not 44 bytes (or says another length) or whose document type matches
//   no template is skipped whole, the others are restored.
// - An untitled modified document is saved through ID_FILE_SAVE before it
//   is recorded; when the user cancels, the record keeps an empty path and
//   restores as a new document of its type.
// - Renaming moves a workspace's records and profile sections without
//   touching the live frame; empty names and names holding '\' are refused.
// - The workspace menu (update of 43031) lists the first eight names as
//   "&<n> <name>" (the active one checked) with ids 43031-43038, then
//   "&Workspaces..." (43039) when there are more; with no name only
//   "&Workspaces..." (43031).
#pragma once

#include <frames/registry.h>
#include <frames/workspaceres.h>

class SECControlBarManager;
class SECWorkspaceManagerDialog;

// One window of a workspace.
class SECWindowInfo : public CObject
{
    DECLARE_DYNAMIC(SECWindowInfo)
public:
    enum { kToolkitFrame = 1, kMainFrame = 2, kMDIFrame = 4 };

    SECWindowInfo();

    // Bits 1 and 4 from the window's kind of frame; bit 2 is left alone.
    virtual void SetFrameType(CWnd* pWnd);
    // The five values into the registry object's open key.
    virtual BOOL Write(SECRegistry& reg);
    // The five values from the open key; FALSE when the placement is
    // missing or is not the 44 bytes of a placement.
    virtual BOOL Read(SECRegistry& reg);

    CString m_strPathName;
    CString m_strDocType;  // the template's registry file type name
    CString m_strTitle;
    DWORD m_dwType;
    WINDOWPLACEMENT m_wp;
};
static_assert(sizeof(WINDOWPLACEMENT) == 44, "a stored placement is 44 bytes");

// One workspace in memory: its window records, its docking layout and the
// main frame's bar manager.
class SECWorkspaceState : public CObject
{
    DECLARE_DYNAMIC(SECWorkspaceState)
public:
    SECWorkspaceState();
    ~SECWorkspaceState() override;
    SECWorkspaceState(const SECWorkspaceState&) = delete;
    SECWorkspaceState& operator=(const SECWorkspaceState&) = delete;

    // Replaces the records under strKey + name; the layout and options go
    // to the profile under the name.
    virtual BOOL Write(const CString& strKey, const CString& strName);
    // The records (skipping any that cannot be read whole) and the layout.
    // Nothing is applied to the live frame.
    virtual BOOL Read(const CString& strKey, const CString& strName);
    // Writes what was read under the new name, then deletes the old one.
    virtual BOOL Rename(const CString& strKey, const CString& strOld, const CString& strNew);
    // Deletes the workspace's records and its key.
    virtual BOOL Delete(const CString& strKey, const CString& strName);

    void DeleteRecords();
    // The main frame's record with the toolkit bit, or NULL.
    SECWindowInfo* ToolkitMainRecord() const;

    CObList m_records;          // owned SECWindowInfo
    CDockState* m_pDockState;   // owned, or NULL
    CString m_strName;
    CString m_strReadFrom;      // the name the state was read under
    SECControlBarManager* m_pManager;  // the live frame's, while captured; not owned
};

class SECWorkspaceManager : public CCmdTarget
{
    DECLARE_DYNCREATE(SECWorkspaceManager)
public:
    SECWorkspaceManager();
    ~SECWorkspaceManager() override;

    // Binds the manager to the base key (a backslash is added when it
    // lacks one) and reads the list. pApp NULL: the current application.
    BOOL Create(CWinApp* pApp, LPCTSTR lpszBaseKey);
    BOOL Create(LPCTSTR lpszBaseKey) { return Create(NULL, lpszBaseKey); }

    void AddWindow(CFrameWnd* pFrame);
    void RemoveWindow(CFrameWnd* pFrame);
    POSITION GetFirstWorkspacePosition() const { return m_names.GetHeadPosition(); }
    CString GetNextWorkspace(POSITION& pos) const { return m_names.GetNext(pos); }
    POSITION GetFirstWindowPosition() const { return m_windows.GetHeadPosition(); }
    CFrameWnd* GetNextWindow(POSITION& pos) const { return (CFrameWnd*)m_windows.GetNext(pos); }
    CString GetActiveWorkspace() const { return m_strActive; }
    void SetActiveWorkspace(LPCTSTR lpszName) { m_strActive = lpszName; }
    BOOL IsWorkspace(LPCTSTR lpszName) const { return m_names.Find(lpszName) != NULL; }
    // The in-memory name list, which the manager dialog edits.
    CStringList& GetWorkspaceNames() { return m_names; }
    // WM_CLOSE to every registered window.
    void CloseAllWindows();
    // Whether a name can be a workspace's: not empty, no '\'.
    static BOOL IsValidName(const CString& strName);

    virtual void OpenWorkspace(const CString& strName);
    virtual void SaveWorkspace(const CString& strName);
    // Moves the stored workspace; the name list and active name stay.
    virtual BOOL RenameWorkspace(const CString& strOld, const CString& strNew);
    // Adds a new name to the list and the store, and makes it active.
    virtual BOOL AddWorkspace(const CString& strName);
    virtual BOOL DeleteWorkspace(const CString& strName);
    virtual void CloseWorkspace();
    virtual void ReadWorkspaceList();
    virtual void WriteWorkspaceList();
    virtual BOOL ReadState(SECWorkspaceState* pState, const CString& strName);
    virtual BOOL WriteState(SECWorkspaceState* pState, const CString& strName);
    virtual BOOL RenameState(SECWorkspaceState* pState, const CString& strOld, const CString& strNew);
    virtual BOOL DeleteState(SECWorkspaceState* pState, const CString& strName);
    virtual BOOL CaptureState(SECWorkspaceState* pState);
    virtual BOOL RestoreState(SECWorkspaceState* pState);
    // A document of the template from the path, else a new one; NULL without a template.
    virtual CDocument* OpenDocumentFile(CDocTemplate* pTemplate, const CString& strPath);
    // Saves an untitled document of pFrame through ID_FILE_SAVE and takes
    // its new path (empty when the user cancelled); FALSE without a frame.
    virtual BOOL SaveUntitledDocument(CString& strPath, CFrameWnd* pFrame, CDocument* pDoc);
    // Hooks: whether a document window is recorded, a record restored, a
    // window takes part, and the docking layout is captured.
    virtual BOOL CanRecordDocumentWindow(CFrameWnd* pFrame)
    {
        (void)pFrame;
        return TRUE;
    }
    virtual BOOL CanRestoreRecord(SECWindowInfo* pInfo)
    {
        (void)pInfo;
        return TRUE;
    }
    virtual BOOL IsWorkspaceWindow(CWnd* pWnd)
    {
        (void)pWnd;
        return TRUE;
    }
    virtual BOOL CanCaptureDockState() { return TRUE; }
    // A new dialog for this manager; the caller runs it and deletes it.
    virtual SECWorkspaceManagerDialog* CreateManagerDialog(CWnd* pParent);
    virtual CString GetListKey() const { return m_strListKey; }
    virtual CString GetWorkspacesKey() const { return m_strWorkspacesKey; }

    // Runs the manager dialog; FALSE when none could be made.
    BOOL RunManagerDialog();

protected:
    CStringList m_names;
    CString m_strActive;
    CObList m_windows;  // registered frames, not owned
    CWinApp* m_pApp;
    CString m_strBaseKey;
    CString m_strListKey;
    CString m_strWorkspacesKey;

    afx_msg void OnManagerCommand();
    afx_msg void OnOpenCommand();
    afx_msg void OnSaveCommand();
    afx_msg void OnCloseCommand();
    afx_msg BOOL OnWorkspaceRange(UINT nID);
    afx_msg void OnUpdateWorkspaceMenu(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()
};
