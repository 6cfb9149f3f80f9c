/*
 * Runs a dialog that lists workspaces in an editable list box and applies the user's renames,
 * deletions, reordering and additions when the dialog closes. The editor mirrors each row edit in
 * the manager's name list at once and reports renames and deletions to the dialog. The dialog
 * keeps them in m_renames (starting name to current name) and m_deleted. Open, Save and Done first
 * write the list, then delete records, then rename them, and then close. Cancel rereads the list
 * and drops the edits.
 */
#include <frames/controlbar.h>
#include <frames/workspacedlg.h>

// ------------------------------------------------------------ list editor

void SECWorkspaceListBoxEditor::EnableButtons(BOOL bEnable)
{
    // Open, Save and Done are turned off while a row is being edited and turned back on when
    // editing ends. A button missing from the dialog is skipped.
    for (UINT nID : { ID_SEC_WORKSPACE_OPEN_BUTTON, ID_SEC_WORKSPACE_SAVE_BUTTON, ID_SEC_WORKSPACE_DONE_BUTTON })
    {
        if (CWnd* pButton = m_pDialog->GetDlgItem(nID))
            pButton->EnableWindow(bEnable);
    }
}

void SECWorkspaceListBoxEditor::OnEditStart()
{
    EnableButtons(FALSE);
    SECListBoxEditor::OnEditStart();
}

void SECWorkspaceListBoxEditor::OnEditEnd()
{
    EnableButtons(TRUE);
    SECListBoxEditor::OnEditEnd();
}

void SECWorkspaceListBoxEditor::RestoreRow(int nIndex, const CString& strText)
{
    // Replaces the row's text and clears its item data, then selects the row again.
    CListBox* pList = GetListBox();
    pList->DeleteString(nIndex);
    pList->InsertString(nIndex, strText);
    pList->SetItemData(nIndex, 0);
    SelectRow(nIndex);
}

void SECWorkspaceListBoxEditor::OnItemChanged(int nIndex, const CString& strOld, const CString& strNew)
{
    // Trailing spaces are trimmed before the name is checked, and the row shows the trimmed text
    // if it differs.
    CString strName = strNew;
    strName.TrimRight();
    if (!SECWorkspaceManager::IsValidName(strName))
    {
        m_pDialog->Ask(IDS_SEC_WORKSPACE_INVALID_RENAME);
        RestoreRow(nIndex, strOld);
        return;
    }
    CStringList& names = m_pManager->GetWorkspaceNames();
    if (names.Find(strName) != NULL)
    {
        m_pDialog->Ask(IDS_SEC_WORKSPACE_EXISTS_RENAME, strName);
        RestoreRow(nIndex, strOld);
        return;
    }
    if (strName != strNew)
        RestoreRow(nIndex, strName);
    // The rename is made in place, so the name keeps its position in the manager's list.
    if (POSITION pos = names.Find(strOld))
        names.SetAt(pos, strName);
    m_pDialog->RecordRename(strOld, strName);
}

void SECWorkspaceListBoxEditor::OnItemAdded(int nIndex, const CString& strText)
{
    (void)nIndex;
    CString strName = strText;
    strName.TrimRight();
    // A name that fails the check is not in the list, so deleting its row finds no match and
    // records nothing.
    CStringList& names = m_pManager->GetWorkspaceNames();
    if (!SECWorkspaceManager::IsValidName(strName))
    {
        m_pDialog->Ask(IDS_SEC_WORKSPACE_INVALID_NEW);
        DeleteSelected();
        return;
    }
    if (names.Find(strName) != NULL)
    {
        m_pDialog->Ask(IDS_SEC_WORKSPACE_EXISTS_NEW, strName);
        // The typed row goes, and with it the copy appended here.
        names.AddTail(strName);
        DeleteSelected();
        return;
    }
    names.AddTail(strName);
    // Yes posts the Save command, which runs after this handler returns. No deletes the row again,
    // and since a new name has no entry in m_renames, RecordDelete does nothing.
    if (m_pDialog->Ask(IDS_SEC_WORKSPACE_SAVE_NEW, strName, MB_YESNO) == IDYES)
        m_pDialog->PostMessage(WM_COMMAND, ID_SEC_WORKSPACE_SAVE_BUTTON);
    else
        DeleteSelected();
}

void SECWorkspaceListBoxEditor::OnItemMoved(int nFrom, int nTo, const CString& strText, BOOL bDragged)
{
    CStringList& names = m_pManager->GetWorkspaceNames();
    // Mirrors the row move in the name list. For example, with [A,B,C] and a move from 0 to 2, A
    // is removed to give [B,C], then inserted after index 1 (C) to give [B,C,A]. A target past the
    // end appends.
    POSITION posFrom = names.FindIndex(nFrom);
    if (nFrom != nTo && posFrom != NULL)
    {
        CString strName = names.GetAt(posFrom);
        names.RemoveAt(posFrom);
        POSITION posAfter = nTo > 0 ? names.FindIndex(nTo - 1) : NULL;
        if (nTo == 0)
            names.AddHead(strName);
        else if (posAfter != NULL)
            names.InsertAfter(posAfter, strName);
        else
            names.AddTail(strName);
    }
    SECListBoxEditor::OnItemMoved(nFrom, nTo, strText, bDragged);
}

BOOL SECWorkspaceListBoxEditor::OnItemDeleting(int nIndex, const CString& strText)
{
    (void)nIndex;
    CStringList& names = m_pManager->GetWorkspaceNames();
    POSITION posLast = NULL;
    int nCount = 0;
    // Counts every match and remembers the position of the last one.
    for (POSITION pos = names.GetHeadPosition(); pos != NULL;)
    {
        POSITION posThis = pos;
        if (names.GetNext(pos) == strText)
        {
            posLast = posThis;
            nCount++;
        }
    }
    if (posLast != NULL)
        names.RemoveAt(posLast);
    if (nCount == 1)
        m_pDialog->RecordDelete(strText);
    // Always returns TRUE, whether or not a match was found.
    return TRUE;
}

// ----------------------------------------------------------------- dialog

BEGIN_MESSAGE_MAP(SECWorkspaceManagerDialog, CDialog)
    ON_COMMAND(ID_SEC_WORKSPACE_OPEN_BUTTON, OnOpen)
    ON_COMMAND(ID_SEC_WORKSPACE_SAVE_BUTTON, OnSave)
    ON_COMMAND(ID_SEC_WORKSPACE_DONE_BUTTON, OnDone)
END_MESSAGE_MAP()

SECWorkspaceManagerDialog::SECWorkspaceManagerDialog(SECWorkspaceManager* pManager, CWnd* pParent)
    : CDialog(IDD_SEC_WORKSPACE_MANAGER, pParent), m_pEditor(new SECWorkspaceListBoxEditor(pManager, this)),
      m_pManager(pManager)
{
}

SECWorkspaceManagerDialog::~SECWorkspaceManagerDialog()
{
    // The editor is created in the constructor and owned by the dialog.
    delete m_pEditor;
}

BOOL SECWorkspaceManagerDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    CListBox* pList = (CListBox*)GetDlgItem(IDC_SEC_WORKSPACE_LIST);
    for (POSITION pos = m_pManager->GetFirstWorkspacePosition(); pos != NULL;)
    {
        CString strName = m_pManager->GetNextWorkspace(pos);
        // Inserted, not added: the list shows the manager's order.
        ::SendMessage(pList->GetSafeHwnd(), LB_INSERTSTRING, (WPARAM)-1, (LPARAM)(LPCTSTR)strName);
        // Each workspace starts mapped to itself. Later, RecordRename and RecordDelete find
        // entries by their current name.
        m_renames.SetAt(strName, strName);
    }
    // The editor is set up only after the list box has been filled.
    m_pEditor->Initialize(this, IDC_SEC_WORKSPACE_LIST, LBE_DEFAULT);
    m_pEditor->SetWindowText(SECLoadString(IDS_SEC_WORKSPACE_TITLE));
    CString strActive = m_pManager->GetActiveWorkspace();
    SetDlgItemText(IDC_SEC_ACTIVE_WORKSPACE, strActive.IsEmpty() ? SECLoadString(IDS_SEC_WORKSPACE_NONE) : strActive);
    return TRUE;
}

int SECWorkspaceManagerDialog::Ask(UINT nID, LPCTSTR lpszName, UINT nType)
{
    CString strText = SECLoadString(nID);
    // When a name is given, the loaded string is used as a format with the name as its one
    // argument.
    if (lpszName != NULL)
    {
        CString strFormat = strText;
        strText.Format(strFormat, lpszName);
    }
    // Returns the button the user pressed. Callers compare it with IDYES.
    return MessageBox(strText, SECLoadString(IDS_SEC_WORKSPACE_CAPTION), nType);
}

BOOL SECWorkspaceManagerDialog::RecordRename(const CString& strOld, const CString& strNew)
{
    if (strOld == strNew)
        return FALSE;
    // Follows chains of renames. For example, A→B and then B→C leaves the entry A→C. It returns
    // FALSE for an unchanged name or a name with no entry, such as one added during this session.
    for (POSITION pos = m_renames.GetStartPosition(); pos != NULL;)
    {
        CString strStart, strCurrent;
        m_renames.GetNextAssoc(pos, strStart, strCurrent);
        if (strCurrent == strOld)
        {
            m_renames.SetAt(strStart, strNew);
            return TRUE;
        }
    }
    return FALSE;
}

void SECWorkspaceManagerDialog::RecordDelete(const CString& strName)
{
    for (POSITION pos = m_renames.GetStartPosition(); pos != NULL;)
    {
        CString strStart, strCurrent;
        m_renames.GetNextAssoc(pos, strStart, strCurrent);
        if (strCurrent == strName)
        {
            // The starting name is added to m_deleted only once.
            if (m_deleted.Find(strStart) == NULL)
                m_deleted.AddTail(strStart);
            // Its records are deleted under the starting name: no rename is
            // left to apply to them.
            m_renames.RemoveKey(strStart);
            return;
        }
    }
}

CString SECWorkspaceManagerDialog::FreeTemporaryName(int& nNext) const
{
    for (;;)
    {
        CString strName;
        // nNext is passed by reference, so each call goes on from the last number tried. A name is
        // returned only if it is neither a current workspace nor an existing registry key under
        // the workspaces key.
        strName.Format(TEXT("~rename %d"), nNext++);
        SECRegistry reg;
        reg.Connect(HKEY_CURRENT_USER);
        if (!m_pManager->IsWorkspace(strName) && !reg.Open(m_pManager->GetWorkspacesKey() + strName, KEY_READ))
            return strName;
    }
}

void SECWorkspaceManagerDialog::ApplyChanges()
{
    m_pManager->WriteWorkspaceList();
    // The active name is read before any renames, so deleted workspaces are matched by their
    // starting names.
    CString strActive = m_pManager->GetActiveWorkspace();
    // Deleted workspaces first, under the names they had at the start, so
    // that a name they free can be taken by a rename.
    for (POSITION pos = m_deleted.GetHeadPosition(); pos != NULL;)
    {
        CString strStart = m_deleted.GetNext(pos);
        if (strStart == strActive)
            m_pManager->CloseWorkspace();
        SECWorkspaceState state;
        m_pManager->DeleteState(&state, strStart);
    }
    // Renames in two passes through names no workspace has, so that a swap
    // or a chain never writes over records still to be moved.
    CStringList targets, temporaries;
    int nNext = 0;
    for (POSITION pos = m_renames.GetStartPosition(); pos != NULL;)
    {
        CString strStart, strCurrent;
        m_renames.GetNextAssoc(pos, strStart, strCurrent);
        // Entries still mapped to themselves were never renamed.
        if (strStart == strCurrent)
            continue;
        CString strTemporary = FreeTemporaryName(nNext);
        // If moving a workspace to its temporary name fails, it gets no target and is left
        // unrenamed. For example, swapping A and B moves A→~rename 0 and B→~rename 1, then ~rename
        // 0→B and ~rename 1→A.
        if (!m_pManager->RenameWorkspace(strStart, strTemporary))
            continue;
        temporaries.AddTail(strTemporary);
        targets.AddTail(strCurrent);
        // The active workspace is given its new name in the first pass, before its records reach
        // that name.
        if (strStart == m_pManager->GetActiveWorkspace())
            m_pManager->SetActiveWorkspace(strCurrent);
    }
    // Both lists are filled together, so each temporary name is paired with its target by
    // position.
    for (POSITION posTemp = temporaries.GetHeadPosition(), posTarget = targets.GetHeadPosition(); posTemp != NULL;)
        m_pManager->RenameWorkspace(temporaries.GetNext(posTemp), targets.GetNext(posTarget));
    // Both records are cleared, so a later call does not repeat these changes.
    m_renames.RemoveAll();
    m_deleted.RemoveAll();
}

BOOL SECWorkspaceManagerDialog::ApplyToSelected(BOOL bSave)
{
    CWaitCursor wait;
    CListBox* pList = m_pEditor->GetListBox();
    int nSel = m_pEditor->GetSelection();
    CString strName;
    // With no selection, or a blank row, the user is asked to choose one. FALSE keeps the dialog
    // open.
    if (nSel >= 0)
        pList->GetText(nSel, strName);
    if (strName.IsEmpty())
    {
        Ask(IDS_SEC_WORKSPACE_SELECT);
        return FALSE;
    }
    // Changes are applied first, so the selected name matches the stored records.
    ApplyChanges();
    if (bSave)
        m_pManager->SaveWorkspace(strName);
    else
        m_pManager->OpenWorkspace(strName);
    return TRUE;
}

void SECWorkspaceManagerDialog::OnOpen()
{
    if (ApplyToSelected(FALSE))
        OnOK();
}

void SECWorkspaceManagerDialog::OnSave()
{
    if (ApplyToSelected(TRUE))
        OnOK();
}

void SECWorkspaceManagerDialog::OnDone()
{
    CWaitCursor wait;
    ApplyChanges();
    OnOK();
}

void SECWorkspaceManagerDialog::OnCancel()
{
    // The editor changed the manager's name list directly, so the list is reread to undo those
    // edits. The recorded renames and deletions are never applied.
    m_pManager->ReadWorkspaceList();
    CDialog::OnCancel();
}
