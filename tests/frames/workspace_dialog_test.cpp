// The Workspace Manager dialog, run modally with a script posted into its
// loop: renames that swap and chain names, a rename then a deletion,
// refused names, new names saved or dropped, Cancel, and its picture.
#include "workspace_fixture.h"

#include "picture.h"

#include <functional>
#include <map>
#include <set>

namespace
{
// Posted from OnInitDialog, so the script runs inside DoModal's own loop once the dialog is set
// up.
const UINT WM_RUN_SCRIPT = WM_APP + 1;

// Answers its message boxes with m_nAnswer and notes which were asked;
// runs m_script once its loop runs.
class ScriptedDialog : public SECWorkspaceManagerDialog
{
public:
    using SECWorkspaceManagerDialog::SECWorkspaceManagerDialog;
    // Runs once, when WM_RUN_SCRIPT arrives. Most scripts end by pressing Done or Cancel.
    std::function<void(ScriptedDialog&)> m_script;
    // The ID of every message Ask was called with, in order; the tests compare it with the
    // questions they expect.
    std::vector<UINT> m_asked;
    // The reply to every question. It is IDNO unless a test sets IDYES, so a new name is not saved
    // by default.
    int m_nAnswer = IDNO;

    // Stands in for the message box, so the run needs no user; the text and style are ignored.
    int Ask(UINT nID, LPCTSTR, UINT) override
    {
        m_asked.push_back(nID);
        return m_nAnswer;
    }
    BOOL OnInitDialog() override
    {
        SECWorkspaceManagerDialog::OnInitDialog();
        // Posted rather than run here, so the script starts only when the modal loop pumps
        // messages.
        PostMessage(WM_RUN_SCRIPT);
        return TRUE;
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Handled here and never passed on, so the base dialog does not see the private message.
        if (message == WM_RUN_SCRIPT)
        {
            if (m_script)
                m_script(*this);
            return 0;
        }
        return SECWorkspaceManagerDialog::WindowProc(message, wParam, lParam);
    }
    CListBox* List() { return GetEditor()->GetListBox(); }
    // Searching from -1 covers the whole list. A missing name gives -1, which Type treats as a new
    // row.
    int Row(LPCTSTR lpszName) { return List()->FindStringExact(-1, lpszName); }
    // Types strText over row nIndex (a new row for -1) and presses Enter.
    void Type(int nIndex, LPCTSTR lpszText)
    {
        if (nIndex < 0)
            GetEditor()->NewItem();
        else
        {
            GetEditor()->SelectRow(nIndex);
            GetEditor()->EditCurrent(0);
        }
        // A fatal failure here returns from Type only; the script goes on.
        ASSERT_NE(nullptr, GetEditor()->GetEdit());
        GetEditor()->GetEdit()->SetWindowText(lpszText);
        // Commit stands in for Enter. The editor checks the text at this point, and a refusal goes
        // through Ask.
        GetEditor()->GetEdit()->Commit();
    }
    void Rename(LPCTSTR lpszOld, LPCTSTR lpszNew) { Type(Row(lpszOld), lpszNew); }
    void Delete(LPCTSTR lpszName)
    {
        // The row is looked up by name, so a renamed row is found under its new name.
        GetEditor()->SelectRow(Row(lpszName));
        GetEditor()->DeleteSelected();
    }
    // Posted, so the button's handler runs after the script returns, from the dialog's loop.
    void Press(UINT nID) { PostMessage(WM_COMMAND, nID); }
    // Every row's text in list order, including the editor's empty last row, which the tests
    // expect as "".
    std::vector<std::string> Rows()
    {
        std::vector<std::string> rows;
        for (int i = 0; i < List()->GetCount(); i++)
        {
            CString text;
            List()->GetText(i, text);
            rows.push_back((LPCTSTR)text);
        }
        return rows;
    }
};

// The manager's names in its own order, which the tests compare with the expected order.
std::vector<std::string> Names(SECWorkspaceManager& manager)
{
    std::vector<std::string> names;
    for (POSITION pos = manager.GetFirstWorkspacePosition(); pos != NULL;)
        names.push_back((LPCTSTR)manager.GetNextWorkspace(pos));
    return names;
}

// The file names (after the scratch prefix) of a stored workspace's documents, or "none" when it has no key.
std::string Stored(SECWorkspaceManager& manager, LPCTSTR lpszName)
{
    SECRegistry reg;
    reg.Connect(HKEY_CURRENT_USER);
    // A workspace with no key gives "none", which is distinct from a stored workspace without
    // files, which gives "".
    if (!reg.Open(manager.GetWorkspacesKey() + lpszName))
        return "none";
    SECWorkspaceState state;
    manager.ReadState(&state, lpszName);
    std::string files;
    for (POSITION pos = state.m_records.GetHeadPosition(); pos != NULL;)
    {
        auto* pInfo = (SECWindowInfo*)state.m_records.GetNext(pos);
        CString path = pInfo->m_strPathName;
        if (!path.IsEmpty())
            files += std::string(files.empty() ? "" : " ") + (LPCTSTR)path.Mid(path.ReverseFind('-') + 1);
    }
    return files;
}

// Workspaces A, B and C, each with its own documents, and D not yet stored.
void StoreThree(Desktop& desktop)
{
    // Two file slots per workspace, with NULL in an unused slot.
    const LPCTSTR kFiles[3][2] = { { TEXT("a1.bat"), NULL }, { TEXT("b1.bat"), TEXT("b2.log") },
                                   { TEXT("c1.log"), NULL } };
    const LPCTSTR kNames[3] = { TEXT("A"), TEXT("B"), TEXT("C") };
    for (int i = 0; i < 3; i++)
    {
        // Each workspace starts with no windows open, so it records only its own documents.
        desktop.manager.CloseAllWindows();
        for (LPCTSTR lpszFile : kFiles[i])
        {
            if (lpszFile != NULL)
                desktop.Open(lpszFile[CString(lpszFile).GetLength() - 1] == 't' ? desktop.pBatches : desktop.pLogs,
                             lpszFile);
        }
        ASSERT_TRUE(desktop.manager.AddWorkspace(kNames[i]));
        desktop.manager.SaveWorkspace(kNames[i]);
    }
    // The tests start with nothing open.
    desktop.manager.CloseAllWindows();
}

}  // namespace

TEST(SECWorkspaceManagerDialogTest, RenamesAndDeletionsApplyOnDoneAndLoseNothing)
{
    const struct
    {
        const char* name;
        std::function<void(ScriptedDialog&)> edits;
        std::vector<std::string> names;
        std::map<std::string, std::string> stored;  // workspace -> its files, or "none"
    } cases[] = {
        { "swap",
          [](ScriptedDialog& d) {
              // The swap goes through X. After Done, X has no key, and A and B hold each other's
              // files.
              d.Rename(TEXT("A"), TEXT("X"));
              d.Rename(TEXT("B"), TEXT("A"));
              d.Rename(TEXT("X"), TEXT("B"));
          },
          { "B", "A", "C" },
          { { "A", "b1.bat b2.log" }, { "B", "a1.bat" }, { "C", "c1.log" }, { "X", "none" } } },
        { "chain",
          [](ScriptedDialog& d) {
              // Renaming C first frees its name, so each later rename targets a name that is no
              // longer listed.
              d.Rename(TEXT("C"), TEXT("D"));
              d.Rename(TEXT("B"), TEXT("C"));
              d.Rename(TEXT("A"), TEXT("B"));
          },
          { "B", "C", "D" },
          { { "A", "none" }, { "B", "a1.bat" }, { "C", "b1.bat b2.log" }, { "D", "c1.log" } } },
        { "renamed twice",
          [](ScriptedDialog& d) {
              // Only the last name is stored; neither A nor the middle name Y is left in the
              // store.
              d.Rename(TEXT("A"), TEXT("Y"));
              d.Rename(TEXT("Y"), TEXT("Z"));
          },
          { "Z", "B", "C" },
          { { "A", "none" }, { "Y", "none" }, { "Z", "a1.bat" } } },
        { "renamed, then deleted",
          [](ScriptedDialog& d) {
              // A row deleted under its new name takes the original workspace with it: neither A
              // nor X remains.
              d.Rename(TEXT("A"), TEXT("X"));
              d.Delete(TEXT("X"));
          },
          { "B", "C" },
          { { "A", "none" }, { "X", "none" }, { "B", "b1.bat b2.log" } } },
        { "deleted, its name taken",
          [](ScriptedDialog& d) {
              // Deleting A frees the name for B, so A's key ends up holding B's files and B has
              // none.
              d.Delete(TEXT("A"));
              d.Rename(TEXT("B"), TEXT("A"));
          },
          { "A", "C" },
          { { "A", "b1.bat b2.log" }, { "B", "none" } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh desktop for each case, so no case sees workspaces stored by another.
        Desktop desktop;
        StoreThree(desktop);
        ScriptedDialog dialog(&desktop.manager, desktop.pFrame);
        dialog.m_script = [&](ScriptedDialog& d) {
            c.edits(d);
            // Nothing is stored before Done.
            EXPECT_EQ("a1.bat", Stored(desktop.manager, TEXT("A")));
            d.Press(ID_SEC_WORKSPACE_DONE_BUTTON);
        };
        // Done ends the dialog with IDOK.
        EXPECT_EQ(IDOK, (int)dialog.DoModal());
        // None of these edits is refused, so no question is asked.
        EXPECT_EQ(std::vector<UINT>(), dialog.m_asked);
        EXPECT_EQ(c.names, Names(desktop.manager));
        // Reading the list back from the store shows it was written, not only kept in memory.
        desktop.manager.ReadWorkspaceList();
        EXPECT_EQ(c.names, Names(desktop.manager)) << "as stored";
        for (const auto& s : c.stored)
            EXPECT_EQ(s.second, Stored(desktop.manager, s.first.c_str())) << s.first;
    }
}

TEST(SECWorkspaceManagerDialogTest, InvalidAndDuplicateNamesAreRefused)
{
    const struct
    {
        const char* name;
        int nRow;  // -1: a new row
        LPCTSTR lpszText;
        UINT nMessage;
    } cases[] = {
        { "renamed empty", 0, TEXT(""), IDS_SEC_WORKSPACE_INVALID_RENAME },
        { "renamed blank", 0, TEXT("   "), IDS_SEC_WORKSPACE_INVALID_RENAME },
        { "renamed with a backslash", 1, TEXT("x\\y"), IDS_SEC_WORKSPACE_INVALID_RENAME },
        { "renamed to another's name", 0, TEXT("B"), IDS_SEC_WORKSPACE_EXISTS_RENAME },
        { "added with a backslash", -1, TEXT("x\\y"), IDS_SEC_WORKSPACE_INVALID_NEW },
        { "added under a listed name", -1, TEXT("C"), IDS_SEC_WORKSPACE_EXISTS_NEW },
    };
    // One desktop serves all cases, since each refused edit leaves the names as they were, as the
    // last check shows.
    Desktop desktop;
    StoreThree(desktop);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScriptedDialog dialog(&desktop.manager, desktop.pFrame);
        std::vector<std::string> rows;
        dialog.m_script = [&](ScriptedDialog& d) {
            // After a refusal the rows are unchanged, with "" as the editor's empty new row.
            d.Type(c.nRow, c.lpszText);
            rows = d.Rows();
            d.Press(ID_SEC_WORKSPACE_DONE_BUTTON);
        };
        dialog.DoModal();
        // Exactly one question is asked, the message for that refusal.
        EXPECT_EQ(std::vector<UINT>{ c.nMessage }, dialog.m_asked);
        EXPECT_EQ((std::vector<std::string>{ "A", "B", "C", "" }), rows);
        EXPECT_EQ((std::vector<std::string>{ "A", "B", "C" }), Names(desktop.manager));
    }
}

TEST(SECWorkspaceManagerDialogTest, ANewNameIsSavedOrDroppedAndCancelDropsEdits)
{
    Desktop desktop;
    StoreThree(desktop);
    // An open document gives a new workspace something to record; "Weekend" later stores new.log.
    desktop.Open(desktop.pLogs, TEXT("new.log"));
    {
        SCOPED_TRACE("No to saving the new name");
        ScriptedDialog dialog(&desktop.manager, desktop.pFrame);
        std::vector<std::string> rows;
        dialog.m_script = [&](ScriptedDialog& d) {
            // Cancelling with an unsaved new name asks whether to save it. The default IDNO drops
            // it, and DoModal returns IDCANCEL.
            d.Type(-1, TEXT("Weekend"));
            rows = d.Rows();
            d.Press(IDCANCEL);
        };
        EXPECT_EQ(IDCANCEL, (int)dialog.DoModal());
        EXPECT_EQ(std::vector<UINT>{ IDS_SEC_WORKSPACE_SAVE_NEW }, dialog.m_asked);
        EXPECT_EQ((std::vector<std::string>{ "A", "B", "C", "" }), rows);
    }
    {
        SCOPED_TRACE("a rename cancelled");
        ScriptedDialog dialog(&desktop.manager, desktop.pFrame);
        dialog.m_script = [&](ScriptedDialog& d) {
            // Cancel drops both the rename and the deletion: B and C keep their names and their
            // files.
            d.Rename(TEXT("B"), TEXT("Q"));
            d.Delete(TEXT("C"));
            d.Press(IDCANCEL);
        };
        dialog.DoModal();
        EXPECT_EQ((std::vector<std::string>{ "A", "B", "C" }), Names(desktop.manager));
        EXPECT_EQ("b1.bat b2.log", Stored(desktop.manager, TEXT("B")));
        EXPECT_EQ("c1.log", Stored(desktop.manager, TEXT("C")));
    }
    {
        SCOPED_TRACE("Yes to saving the new name");
        ScriptedDialog dialog(&desktop.manager, desktop.pFrame);
        // Yes stores the new name with the documents open at that moment and makes it the active
        // workspace.
        dialog.m_nAnswer = IDYES;
        dialog.m_script = [&](ScriptedDialog& d) { d.Type(-1, TEXT("Weekend")); };
        EXPECT_EQ(IDOK, (int)dialog.DoModal());
        EXPECT_EQ((std::vector<std::string>{ "A", "B", "C", "Weekend" }), Names(desktop.manager));
        EXPECT_EQ("new.log", Stored(desktop.manager, TEXT("Weekend")));
        EXPECT_EQ(TEXT("Weekend"), desktop.manager.GetActiveWorkspace());
    }
    {
        SCOPED_TRACE("Open without a selection, then Open of A");
        // With nothing open, the paths afterwards are only the ones that opening A brings back.
        desktop.manager.CloseAllWindows();
        ScriptedDialog dialog(&desktop.manager, desktop.pFrame);
        dialog.m_script = [&](ScriptedDialog& d) {
            // With no row selected, Open asks IDS_SEC_WORKSPACE_SELECT instead of opening
            // anything.
            d.List()->SetCurSel(-1);
            // Sent, not posted, so the question is asked before A's row is selected.
            d.SendMessage(WM_COMMAND, ID_SEC_WORKSPACE_OPEN_BUTTON);
            d.GetEditor()->SelectRow(d.Row(TEXT("A")));
            d.Press(ID_SEC_WORKSPACE_OPEN_BUTTON);
        };
        EXPECT_EQ(IDOK, (int)dialog.DoModal());
        EXPECT_EQ(std::vector<UINT>{ IDS_SEC_WORKSPACE_SELECT }, dialog.m_asked);
        EXPECT_EQ(std::vector<std::string>{ (LPCTSTR)Desktop::Path(TEXT("a1.bat")) }, desktop.OpenPaths());
        EXPECT_EQ(TEXT("A"), desktop.manager.GetActiveWorkspace());
    }
}

TEST(SECWorkspaceManagerDialogTest, PictureOfTheDialog)
{
    Desktop desktop;
    StoreThree(desktop);
    // Set before the dialog opens, so the active-workspace field shows B.
    desktop.manager.SetActiveWorkspace(TEXT("B"));
    ScriptedDialog dialog(&desktop.manager, desktop.pFrame);
    std::string saved;
    CString strActive;
    dialog.m_script = [&](ScriptedDialog& d) {
        d.GetEditor()->SelectRow(1);
        d.RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        SettleWindows();
        saved = Picture::OfWindow(d.m_hWnd).SavePng("frames_workspaces");
        // Read before Cancel is pressed, while the control still exists.
        d.GetDlgItemText(IDC_SEC_ACTIVE_WORKSPACE, strActive);
        d.Press(IDCANCEL);
    };
    dialog.DoModal();
    EXPECT_NE("", saved);
    EXPECT_EQ(TEXT("B"), strActive);
}
