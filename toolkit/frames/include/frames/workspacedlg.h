// The Workspace Manager dialog: the workspace names in an editable list
// where they are added, renamed, moved and deleted; Open, Save and Done
// apply the changes to the store, Cancel drops them. See workspace.h.
//
// GUARANTEES
// - Until Open, Save or Done only the manager's name list changes; then
//   the list is written, deleted workspaces lose their records, and
//   renames move the records in two passes through free temporary names,
//   so that swapped or chained names lose nothing. A workspace renamed
//   and then deleted leaves no records.
// - Empty names, names holding '\' and names already listed are refused
//   with a message, leaving the list and the manager's names as they were.
#pragma once

#include <controls/listboxeditor.h>
#include <frames/workspace.h>
#include <frames/workspaceres.h>

class SECWorkspaceManagerDialog;

// Keeps the manager's names in step with the list and tells the dialog
// of renames and deletions.
class SECWorkspaceListBoxEditor : public SECListBoxEditor
{
public:
    SECWorkspaceListBoxEditor(SECWorkspaceManager* pManager, SECWorkspaceManagerDialog* pDialog)
        : m_pManager(pManager), m_pDialog(pDialog)
    {
    }

    // Open, Save and Done are disabled while a name is edited.
    void OnEditStart() override;
    void OnEditEnd() override;
    void OnItemChanged(int nIndex, const CString& strOld, const CString& strNew) override;
    void OnItemAdded(int nIndex, const CString& strText) override;
    void OnItemMoved(int nFrom, int nTo, const CString& strText, BOOL bDragged) override;
    BOOL OnItemDeleting(int nIndex, const CString& strText) override;

protected:
    // Puts strText back as row nIndex, selected.
    void RestoreRow(int nIndex, const CString& strText);
    void EnableButtons(BOOL bEnable);

    SECWorkspaceManager* m_pManager;
    SECWorkspaceManagerDialog* m_pDialog;
};

class SECWorkspaceManagerDialog : public CDialog
{
public:
    SECWorkspaceManagerDialog(SECWorkspaceManager* pManager, CWnd* pParent = NULL);
    ~SECWorkspaceManagerDialog() override;

    BOOL OnInitDialog() override;
    // A message box with the caption "Workspace Manager": string nID,
    // formatted with lpszName when given; returns the button pressed.
    virtual int Ask(UINT nID, LPCTSTR lpszName = NULL, UINT nType = MB_OK);
    // Notes that the workspace now named strOld is named strNew; FALSE
    // when it was not one the dialog started with.
    BOOL RecordRename(const CString& strOld, const CString& strNew);
    // Notes that the workspace now named strName is deleted.
    void RecordDelete(const CString& strName);
    // Writes the name list, deletes and renames the stored workspaces.
    void ApplyChanges();

    SECWorkspaceListBoxEditor* GetEditor() const { return m_pEditor; }

protected:
    void OnCancel() override;
    // Open or Save of the selected workspace; FALSE when none is selected.
    BOOL ApplyToSelected(BOOL bSave);
    // A name no stored workspace has, for the first pass of renames.
    CString FreeTemporaryName(int& nNext) const;

    SECWorkspaceListBoxEditor* m_pEditor;  // owned
    SECWorkspaceManager* m_pManager;
    CMapStringToString m_renames;  // name at the start -> current name
    CStringList m_deleted;         // names at the start

    afx_msg void OnOpen();
    afx_msg void OnSave();
    afx_msg void OnDone();
    DECLARE_MESSAGE_MAP()
};
