// The Toolbars dialog: its list follows "WM_BARNOTIFY", its entries show
// and hide bars, and the selected bar is renamed, reset, deleted or made
// new; the dialog keeps the manager customizing while open.
#include "picture.h"
#include "recorder.h"
#include "toolbar_fixture.h"
#include "require.h"

#include <string>
#include <vector>

namespace
{
// 200 characters, well past the 128 the rename step expects a user toolbar's title to be cut to.
const CString kLongName(TEXT('n'), 200);

// The frame's bars with the menu bar, and the dialog open beside them.
struct DialogHost : ToolBarHost
{
    // The menu bar object lives in the host so it outlives the dialog. It is handed to the manager
    // before CreateDefaults, so it is made with the default bars and appears in the list.
    SECMenuBar menuBar;
    // Created on the heap by the constructor and deleted in the destructor.
    RecordedWindow<SECToolbarListDialog>* pDialog = NULL;

    DialogHost()
    {
        manager->SetMenuBar(&menuBar);
        CreateDefaults();
        pDialog = new RecordedWindow<SECToolbarListDialog>(manager.get(), pFrame);
        REQUIRE_TRUE(pDialog->CreateModeless());
    }
    ~DialogHost()
    {
        // Some tests close the dialog themselves, such as the New button. Destroying it is
        // therefore done only when its window still exists.
        if (::IsWindow(pDialog->m_hWnd))
            pDialog->DestroyWindow();
        delete pDialog;
    }
    SECCheckListBox& List() { return pDialog->m_logic.m_list; }
    // "Title+" for a checked entry, "Title-" for an unchecked one, in order.
    std::vector<std::string> Entries()
    {
        std::vector<std::string> entries;
        for (int i = 0; i < List().GetCount(); ++i)
        {
            CString text;
            List().GetText(i, text);
            entries.push_back(std::string((LPCSTR)text) + (List().GetCheck(i) ? "+" : "-"));
        }
        return entries;
    }
    // SetCurSel does not send LBN_SELCHANGE to the owner, so the selection handler is called
    // directly to refresh the name field and the Reset/Delete button.
    void Select(UINT nID)
    {
        List().SetCurSel(pDialog->m_logic.FindEntry(nID));
        pDialog->m_logic.OnSelectionChange();
    }
    CString DlgText(UINT nID)
    {
        CString text;
        pDialog->GetDlgItem(nID)->GetWindowText(text);
        return text;
    }
    // A click on the check box of the entry for nID.
    void ClickCheck(UINT nID)
    {
        CRect rect;
        List().GetItemRect(pDialog->m_logic.FindEntry(nID), &rect);
        List().SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(rect.left + 4, rect.top + 4));
        List().SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(rect.left + 4, rect.top + 4));
        SettleWindows();
    }
};

// Open, the dialog sets customize mode 1 and registers itself as the customization dialog. Closing
// with IDOK resets the manager and the default bars to mode 0 and clears the dialog handle.
TEST(ToolbarsDialogTest, OpeningListsEveryBarAndStartsCustomizing)
{
    DialogHost host;
    const std::vector<std::string> kEntries = { "Standard+", "Batch+", "Window+", "Menu bar+" };
    EXPECT_EQ(kEntries, host.Entries()) << "in id order";
    EXPECT_TRUE(host.manager->IsCustomizing());
    EXPECT_EQ(1, host.manager->GetCustomizeMode());
    EXPECT_EQ(host.pDialog->m_hWnd, host.manager->GetCustomizationDialog());
    host.pDialog->CloseDialog(IDOK);
    EXPECT_FALSE(host.manager->IsCustomizing());
    EXPECT_EQ(0, host.manager->GetCustomizeMode());
    EXPECT_EQ(NULL, host.manager->GetCustomizationDialog());
    EXPECT_EQ(0, host.manager->FindToolBarById(kFirstDefaultID)->GetCustomizeMode());
}

// Each change of the bars reaches the dialog as "WM_BARNOTIFY" and its
// list follows.
TEST(ToolbarsDialogTest, TheListFollowsBarNotifications)
{
    // The steps share pUser and run in order. The last one destroys the toolbar the first one
    // made, and each entry list assumes the ones before.
    DialogHost host;
    SECCustomToolBar* pUser = NULL;
    const struct
    {
        const char* name;
        std::function<void()> act;
        std::vector<int> codes;
        std::vector<std::string> entries;
    } kSteps[] = {
        { "a user toolbar is made", [&] { pUser = host.manager->CreateNewToolBar(TEXT("Mine")); },
          { kBarCreated }, { "Standard+", "Batch+", "Window+", "Mine+", "Menu bar+" } },
        { "a bar is hidden",
          [&] { host.pFrame->ShowControlBar(host.manager->FindToolBarById(kSecondDefaultID), FALSE, FALSE); },
          { kBarHidden }, { "Standard+", "Batch-", "Window+", "Mine+", "Menu bar+" } },
        { "it is shown again",
          [&] { host.pFrame->ShowControlBar(host.manager->FindToolBarById(kSecondDefaultID), TRUE, FALSE); },
          { kBarShown }, { "Standard+", "Batch+", "Window+", "Mine+", "Menu bar+" } },
        { "the user toolbar is destroyed", [&] { pUser->DestroyWindow(); }, { kBarDestroyed },
          { "Standard+", "Batch+", "Window+", "Menu bar+" } },
    };
    for (const auto& step : kSteps)
    {
        // A fresh recorder per step keeps one step's notifications out of the next. Only the
        // bar-notify message sent to the dialog counts, with its code in lParam.
        MessageRecorder recorder;
        step.act();
        SettleWindows();
        std::vector<int> codes;
        for (const RecordedMessage& m : recorder.Messages())
        {
            if (m.hWnd == host.pDialog->m_hWnd && m.message == SECToolBarManager::BarNotifyMessage())
                codes.push_back((int)m.lParam);
        }
        EXPECT_EQ(step.codes, codes) << step.name;
        EXPECT_EQ(step.entries, host.Entries()) << step.name;
    }
}

TEST(ToolbarsDialogTest, EntriesShowAndHideTheirBarsButNeverTheMenuBar)
{
    DialogHost host;
    SECCustomToolBar* pBatch = host.manager->FindToolBarById(kSecondDefaultID);
    // Two clicks on the Batch entry hide and then show the bar. A click on the menu bar's entry
    // leaves the bar visible and its check set again.
    host.ClickCheck(kSecondDefaultID);
    EXPECT_FALSE(pBatch->IsWindowVisible());
    EXPECT_FALSE(host.List().GetCheck(host.pDialog->m_logic.FindEntry(kSecondDefaultID)));
    host.ClickCheck(kSecondDefaultID);
    EXPECT_TRUE(pBatch->IsWindowVisible());
    host.ClickCheck(kMenuBarID);
    EXPECT_TRUE(host.menuBar.IsWindowVisible());
    EXPECT_TRUE(host.List().GetCheck(host.pDialog->m_logic.FindEntry(kMenuBarID))) << "checked again";
}

TEST(ToolbarsDialogTest, TheSelectedBarIsRenamedResetOrDeleted)
{
    DialogHost host;
    SECCustomToolBar* pUser = host.manager->CreateNewToolBar(TEXT("Mine"));
    // Floating the user toolbar gives it a frame of its own, so the rename can be checked against
    // that frame's title too.
    host.pFrame->FloatControlBar(pUser, CPoint(300, 300));
    SettleWindows();
    CEdit* pEdit = (CEdit*)host.pDialog->GetDlgItem(IDC_SEC_TOOLBAR_NAME);

    // A built-in bar: its name shown, not editable, "&Reset".
    host.Select(kFirstDefaultID);
    EXPECT_EQ(CString(TEXT("Standard")), host.DlgText(IDC_SEC_TOOLBAR_NAME));
    EXPECT_FALSE(pEdit->IsWindowEnabled());
    EXPECT_EQ(CString(TEXT("&Reset")), host.DlgText(IDC_SEC_TOOLBAR_RESET));
    SECCustomToolBar* pStandard = host.manager->FindToolBarById(kFirstDefaultID);
    const UINT kOne = ID_MAGENTA;
    // One button replaces Standard's set. The Reset command must bring back exactly
    // kDefaultIDs[0].
    pStandard->SetButtons(&kOne, 1);
    host.pDialog->SendMessage(WM_COMMAND, IDC_SEC_TOOLBAR_RESET);
    EXPECT_EQ(std::vector<UINT>(kDefaultIDs[0], kDefaultIDs[0] + kDefaultCounts[0]), ButtonIds(pStandard));

    // A user toolbar: renamed (cut to 128) with its floating frame.
    host.Select(kFirstUserToolBarID);
    EXPECT_TRUE(pEdit->IsWindowEnabled());
    EXPECT_EQ(CString(TEXT("&Delete")), host.DlgText(IDC_SEC_TOOLBAR_RESET));
    // EM_LIMITTEXT with 0 raises the edit's limit to its maximum. That lets the 200-character name
    // in, so OnRename itself must cut it.
    pEdit->SendMessage(EM_LIMITTEXT, 0);  // as text pasted past the limit would be
    pEdit->SetWindowText(kLongName);
    // Marks the text as changed, as typing into the edit would.
    pEdit->SendMessage(EM_SETMODIFY, TRUE);
    host.pDialog->m_logic.OnRename();
    CString title;
    pUser->GetWindowText(title);
    EXPECT_EQ(kLongName.Left(128), title);
    CString floating;
    pUser->GetParentFrame()->GetWindowText(floating);
    EXPECT_EQ(title, floating);
    // The renamed entry stays selected at the same index and shows the new title.
    int nEntry = host.pDialog->m_logic.FindEntry(kFirstUserToolBarID);
    EXPECT_EQ(nEntry, host.List().GetCurSel());
    CString entry;
    host.List().GetText(nEntry, entry);
    EXPECT_EQ(title, entry);

    // Deleted: the entry goes and the selection moves to the next one.
    host.pDialog->SendMessage(WM_COMMAND, IDC_SEC_TOOLBAR_RESET);
    SettleWindows();
    EXPECT_TRUE(host.manager->FindToolBarById(kFirstUserToolBarID) == NULL);
    EXPECT_EQ(-1, host.pDialog->m_logic.FindEntry(kFirstUserToolBarID));
    EXPECT_EQ(nEntry, host.List().GetCurSel());
    EXPECT_EQ(kMenuBarID, (UINT)host.List().GetItemData(host.List().GetCurSel()));
    EXPECT_EQ(CString(TEXT("&Reset")), host.DlgText(IDC_SEC_TOOLBAR_RESET)) << "the menu bar is no user toolbar";
}

// Fills in the New Toolbar dialog once it is shown and presses OK.
std::string g_newName;
// Sending IDC_SEC_TOOLBAR_NEW runs the New Toolbar dialog modally, and its message loop dispatches
// this thread timer. The callback polls for the dialog by its standard "#32770" class and title.
// Once found, it stops the timer, fills in the name and posts IDOK.
void CALLBACK AnswerNewToolBar(HWND, UINT, UINT_PTR nTimer, DWORD)
{
    HWND hDialog = ::FindWindow(TEXT("#32770"), TEXT("New Toolbar"));
    if (hDialog == NULL)
        return;
    ::KillTimer(NULL, nTimer);
    ::SetDlgItemTextA(hDialog, IDC_SEC_NEWTOOLBAR_NAME, g_newName.c_str());
    ::PostMessage(hDialog, WM_COMMAND, IDOK, 0);
}

TEST(ToolbarsDialogTest, NewMakesAFloatingUserToolbarAndClosesTheDialog)
{
    DialogHost host;
    g_newName = "Batch tools";
    // A thread timer with a NULL window, firing every 20 ms, until the callback finds the dialog.
    UINT_PTR nTimer = ::SetTimer(NULL, 0, 20, AnswerNewToolBar);
    host.pDialog->SendMessage(WM_COMMAND, IDC_SEC_TOOLBAR_NEW);
    ::KillTimer(NULL, nTimer);
    SECCustomToolBar* pBar = host.manager->FindToolBarById(kFirstUserToolBarID);
    ASSERT_TRUE(pBar != NULL);
    CString title;
    pBar->GetWindowText(title);
    EXPECT_EQ(CString(TEXT("Batch tools")), title);
    EXPECT_TRUE(pBar->IsFloating());
    CRect top, floating;
    host.pFrame->GetControlBar(AFX_IDW_DOCKBAR_TOP)->GetWindowRect(&top);
    pBar->GetParentFrame()->GetWindowRect(&floating);
    // The new bar floats, with its frame lower on screen than the top dock bar's bottom edge.
    EXPECT_GT(floating.top, top.bottom) << "below the top dock bar";
    EXPECT_FALSE(::IsWindow(host.pDialog->m_hWnd)) << "closed for button customizing";
    EXPECT_FALSE(host.manager->IsCustomizing());
}

TEST(ToolbarsDialogTest, PictureOfTheToolbarsDialog)
{
    DialogHost host;
    host.manager->CreateNewToolBar(TEXT("Batch tools"));
    host.pFrame->ShowControlBar(host.manager->FindToolBarById(kThirdDefaultID), FALSE, FALSE);
    host.Select(kFirstUserToolBarID);
    ::SetWindowPos(host.pDialog->m_hWnd, HWND_TOP, 60, 60, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    SettleWindows();
    Picture picture = Picture::OfWindow(host.pDialog->m_hWnd);
    ASSERT_FALSE(picture.Empty());
    EXPECT_FALSE(picture.SavePng("frames_toolbars_dialog").empty());
}
}  // namespace

namespace
{
// A page of no content beside the Toolbars page, hearing what it sends.
const DWORD kPageStyle = WS_CHILD | WS_CAPTION | DS_CONTROL;
// A dialog template built in memory for ConstructIndirect, so the other page needs no resource.
const WORD kEmptyPage[] = { LOWORD(kPageStyle), HIWORD(kPageStyle), 0, 0, 0, 0, 0, 120, 60, 0, 0, 0 };

// The page lists the bars and customizes while shown; cool look and large
// buttons changed on it reach the other pages of its sheet.
TEST(ToolbarsPageTest, OptionsApplyAndTheOtherPagesHearOfTheLookChanging)
{
    ToolBarHost host;
    host.CreateDefaults();
    SECToolbarListPage page(host.manager.get());
    RecordedWindow<CPropertyPage> other;
    other.ConstructIndirect((LPCDLGTEMPLATE)kEmptyPage);
    CPropertySheet sheet(TEXT("Options"));
    sheet.AddPage(&page);
    sheet.AddPage(&other);
    ASSERT_TRUE(sheet.Create(host.pFrame));
    // Activating page 1 and then page 0 makes the sheet create both page windows and leaves the
    // Toolbars page shown, which starts customizing.
    sheet.SetActivePage(1);
    sheet.SetActivePage(0);
    SettleWindows();
    ASSERT_TRUE(page.m_hWnd != NULL && other.m_hWnd != NULL);
    // Only the three default bars: this host has no menu bar.
    EXPECT_EQ(3, page.m_logic.m_list.GetCount());
    EXPECT_TRUE(host.manager->IsCustomizing());

    const struct
    {
        const char* name;
        UINT nCheck;
        std::vector<WPARAM> heard;
    } kCases[] = {
        { "tooltips: nothing to tell", IDC_SEC_TOOLTIPS, {} },
        { "cool look", IDC_SEC_COOLLOOK, { 2 } },
        { "large buttons", IDC_SEC_LARGEBUTTONS, { 1 } },
    };
    for (const auto& c : kCases)
    {
        MessageRecorder recorder;
        // BM_CLICK toggles the check box and notifies the page. Only what reaches the other page
        // as the style-changing message counts, by its wParam: tooltips send nothing, cool look
        // sends 2, large buttons 1.
        page.GetDlgItem(c.nCheck)->SendMessage(BM_CLICK);
        std::vector<WPARAM> heard;
        for (const RecordedMessage& m : recorder.Messages())
        {
            if (m.hWnd == other.m_hWnd && m.message == SECToolbarListPage::StyleChangingMessage())
                heard.push_back(m.wParam);
        }
        EXPECT_EQ(c.heard, heard) << c.name;
    }
    // Each click flipped one option from the manager's starting state of tooltips on, cool look
    // off and small buttons.
    EXPECT_FALSE(host.manager->ToolTipsEnabled());
    EXPECT_TRUE(host.manager->CoolLookEnabled());
    EXPECT_TRUE(host.manager->LargeButtons());
    sheet.DestroyWindow();
    // Customizing ends with the page's window, here when the sheet is destroyed.
    EXPECT_FALSE(host.manager->IsCustomizing()) << "the page's window went";
}
}  // namespace
