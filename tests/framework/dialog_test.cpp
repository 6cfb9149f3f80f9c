// Dialogs: a modal dialog's data exchange driven by posted input; modal
// dialogs over a main frame (who owns a validation message, where the dialog
// comes up, the frame's idle work while it waits); a three-page branching
// wizard with a page removed while it is shown; and windows made from
// dialog templates with CWnd::CreateDlg (picture: framework_createdlg.png).
#include <framework/framework.h>
#include <gtest/gtest.h>

#include "frame_fixture.h"
#include "gui_test_app.h"
#include "gui_resources.h"
#include "picture.h"
#include "recorder.h"
#include "user_input.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Exchanges four members with the template's controls. The values set at init differ from the
// values the test expects, so the asserts show that OK read the controls back and did not keep the
// initial values.
class DataDialog : public CDialog
{
public:
    DataDialog() : CDialog(IDD_DATA) {}
    CString m_strName = "first";
    int m_nCount = 3;
    // Written into the check box when the dialog opens. The posted click then toggles it, so the
    // expected value 0 can only come from reading the control back.
    int m_bEnabled = 1;
    // Selects the third radio button at init. CheckRadioButton then moves the selection to the
    // first button, which reads back as index 0.
    int m_nKind = 2;
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Text(pDX, IDC_NAME, m_strName);
        DDX_Text(pDX, IDC_COUNT, m_nCount);
        DDX_Check(pDX, IDC_ENABLED, m_bEnabled);
        DDX_Radio(pDX, IDC_KIND_FIRST, m_nKind);
    }
    BOOL OnInitDialog() override
    {
        // The base is called first so the initial exchange fills the controls before the lines
        // below overwrite them. Without it the check box would start unchecked, and the click
        // would make m_bEnabled 1.
        CDialog::OnInitDialog();
        // The user's input, queued before the modal loop runs.
        SetDlgItemText(IDC_NAME, "second");
        // These texts are set at once, but the clicks below are only queued. The modal loop
        // delivers the clicks later, in the order they were posted.
        SetDlgItemText(IDC_COUNT, "41");
        CheckRadioButton(IDC_KIND_FIRST, IDC_KIND_THIRD, IDC_KIND_FIRST);
        GetDlgItem(IDC_ENABLED)->PostMessage(BM_CLICK);
        // OK is posted after the check box click, so the box is toggled before OnOK's exchange
        // reads the controls. In the other order the dialog would close with m_bEnabled still 1.
        GetDlgItem(IDOK)->PostMessage(BM_CLICK);
        return TRUE;
    }
};

TEST(ModalDialogTest, OkReadsTheControlsBackAfterPostedInput)
{
    DataDialog dlg;
    EXPECT_EQ(IDOK, dlg.DoModal());
    EXPECT_STREQ("second", dlg.m_strName);
    EXPECT_EQ(41, dlg.m_nCount);
    EXPECT_EQ(0, dlg.m_bEnabled);
    EXPECT_EQ(0, dlg.m_nKind);
    // DoModal destroys the dialog before it returns, so no window handle is left on the object.
    EXPECT_EQ((HWND)NULL, dlg.m_hWnd);
}

// The owner frame's window rectangle: 600 by 440 pixels, with its centre at (340, 260).
const CRect kOwnerRect(40, 40, 640, 480);
// The top-left corner PlacedDialog moves itself to when asked. It is far from the owner's centre,
// so a dialog placed here does not look centred.
const CPoint kPlacedAt(5, 7);

// A modal dialog over the main frame. Each test's dialog ends itself.
class OwnedDialogTest : public testing::Test
{
protected:
    // The frame is made the application's main window. These tests' dialogs are given no parent,
    // yet the tests expect this frame to be the window they disable and are centred over.
    void SetUp() override
    {
        ASSERT_TRUE(MakeFrameWindow(m_pFrame, new RecordedWindow<CFrameWnd>, [](CFrameWnd* pFrame) {
            return pFrame->Create(NULL, TEXT("Owner"), WS_OVERLAPPEDWINDOW | WS_VISIBLE, kOwnerRect);
        }));
        TheTestApp().m_pMainWnd = m_pFrame;
    }
    void TearDown() override
    {
        // The main-window pointer is cleared before the frame is destroyed, so the application
        // never points at a destroyed frame.
        TheTestApp().m_pMainWnd = NULL;
        if (m_pFrame)
            m_pFrame->DestroyWindow();
    }
    CFrameWnd* m_pFrame = NULL;
};

// Enters a count that is no number and presses OK once: validation fails
// with a message box, which the hook answers; then the dialog cancels.
HWND g_hBoxOwner = NULL;
// A CBT hook runs for each window created on this thread. A top-level window of the dialog class
// is taken as the validation message box: its owner is noted, and an OK command is posted so the
// box closes once its own loop runs. Every event is then passed on, so creation goes ahead.
LRESULT CALLBACK AnswerMessageBox(int nCode, WPARAM wParam, LPARAM lParam)
{
    if (nCode == HCBT_CREATEWND)
    {
        char szClass[16] = "";
        ::GetClassNameA((HWND)wParam, szClass, sizeof(szClass));
        LPCREATESTRUCT lpcs = ((CBT_CREATEWND*)lParam)->lpcs;
        // Child windows of the dialog class are skipped, so only a top-level box is answered.
        if (strcmp(szClass, "#32770") == 0 && !(lpcs->style & WS_CHILD))
        {
            // For a top-level window, hwndParent holds the owner. The test compares it with the
            // dialog's handle.
            g_hBoxOwner = lpcs->hwndParent;
            ::PostMessage((HWND)wParam, WM_COMMAND, IDOK, 0);
        }
    }
    return ::CallNextHookEx(NULL, nCode, wParam, lParam);
}

// Puts a count that DDX_Text cannot read as an int, then presses OK through the queue. OnOK ends
// the dialog with IDCANCEL whatever the exchange did.
class FailingCountDialog : public CDialog
{
public:
    FailingCountDialog() : CDialog(IDD_DATA) {}
    int m_nCount = 0;
    void DoDataExchange(CDataExchange* pDX) override { DDX_Text(pDX, IDC_COUNT, m_nCount); }
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        SetDlgItemText(IDC_COUNT, "many");
        // Posted, not sent, so OnOK runs from the modal loop after the frame has been disabled.
        PostMessage(WM_COMMAND, IDOK);
        return TRUE;
    }
    void OnOK() override
    {
        // The hook covers only the base OnOK call, so only the message box raised by its failed
        // exchange is answered. The hook is on this thread only.
        HHOOK hHook = ::SetWindowsHookEx(WH_CBT, AnswerMessageBox, NULL, ::GetCurrentThreadId());
        CDialog::OnOK();
        ::UnhookWindowsHookEx(hHook);
        // Ends the dialog after the message box has closed, so DoModal returns IDCANCEL.
        EndDialog(IDCANCEL);
    }
};

TEST_F(OwnedDialogTest, AValidationMessageBelongsToTheDialogAndTheFrameStaysDisabled)
{
    g_hBoxOwner = NULL;
    RecordedWindow<FailingCountDialog> dlg;
    MessageRecorder recorder;
    EXPECT_EQ(IDCANCEL, dlg.DoModal());
    // Who was enabled and disabled, in order.
    std::vector<std::string> seen;
    HWND hDialog = NULL;
    for (const RecordedMessage& m : recorder.Messages())
    {
        // The message box also gets WM_INITDIALOG. Only the first one belongs to the dialog, so
        // later ones are ignored.
        if (m.message == WM_INITDIALOG && hDialog == NULL)
            hDialog = m.hWnd;  // the dialog's, before the message box's
        if (m.message == WM_ENABLE && (m.hWnd == m_pFrame->m_hWnd || (hDialog != NULL && m.hWnd == hDialog)))
            seen.push_back(std::string(m.hWnd == hDialog ? "dialog " : "frame ") + (m.wParam ? "enabled" : "disabled"));
    }
    // The frame is disabled by the modal dialog. The dialog is disabled and re-enabled by the
    // message box it owns, and the frame is enabled again when the dialog ends. If the box were
    // owned by the frame, the dialog entries would be missing.
    const std::vector<std::string> expected = { "frame disabled", "dialog disabled", "dialog enabled",
                                                "frame enabled" };
    EXPECT_EQ(expected, seen);
    EXPECT_EQ(hDialog, g_hBoxOwner) << "the message box is the dialog's";
    EXPECT_TRUE(m_pFrame->IsWindowEnabled());
}

// Ends itself from its first timer tick (after nTick ms).
class PlacedDialog : public CDialog
{
public:
    // bPlaceItself moves the dialog to kPlacedAt at init. nTick is the timer interval in ms after
    // which the dialog records where it was shown and ends.
    explicit PlacedDialog(bool bPlaceItself, UINT nTick = 50)
        : CDialog(IDD_DATA), m_bPlaceItself(bPlaceItself), m_nTick(nTick) {}
    CRect m_rectShown;
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        if (m_bPlaceItself)
            SetWindowPos(NULL, kPlacedAt.x, kPlacedAt.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        // The timer fires from the modal loop, after init and after any placement by the
        // framework. The rectangle noted at the first tick is therefore where the dialog came up.
        SetTimer(1, m_nTick);
        return TRUE;
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_TIMER)
        {
            // The timer is killed first, so a later tick cannot end the dialog a second time.
            KillTimer(1);
            // The rectangle is read before EndDialog, while the window still exists.
            GetWindowRect(&m_rectShown);
            EndDialog(IDCANCEL);
            return 0;
        }
        return CDialog::WindowProc(message, wParam, lParam);
    }

private:
    bool m_bPlaceItself;
    UINT m_nTick;
};

TEST_F(OwnedDialogTest, ADialogThatDidNotPlaceItselfComesUpOverTheMiddleOfItsOwner)
{
    static const struct
    {
        bool bPlaceItself;
        bool bCentred;
    } cases[] = { { false, true }, { true, false } };
    CRect owner;
    m_pFrame->GetWindowRect(&owner);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.bPlaceItself);
        PlacedDialog dlg(c.bPlaceItself);
        dlg.DoModal();
        CPoint centre = dlg.m_rectShown.CenterPoint();
        CPoint ownerCentre = owner.CenterPoint();
        // One pixel is allowed for rounding when the difference between the two sizes is odd.
        EXPECT_EQ(c.bCentred, abs(centre.x - ownerCentre.x) <= 1 && abs(centre.y - ownerCentre.y) <= 1);
        if (c.bPlaceItself)
        {
            EXPECT_EQ(kPlacedAt, dlg.m_rectShown.TopLeft());
        }
    }
}

// Once the file dialog over g_hFileDialogOwner shows, notes where and cancels it.
HWND g_hFileDialogOwner = NULL;
CRect g_rectFileDialog;
// Timer callback: until the owner's last active popup is a visible window other than the owner, it
// returns and waits for the next tick. Once such a popup is shown, it stops the timer, notes the
// popup's rectangle and posts Cancel to it.
void CALLBACK CancelShownFileDialog(HWND, UINT, UINT_PTR idEvent, DWORD)
{
    HWND hDialog = ::GetLastActivePopup(g_hFileDialogOwner);
    if (hDialog == g_hFileDialogOwner || !::IsWindowVisible(hDialog))
        return;
    ::KillTimer(NULL, idEvent);
    ::GetWindowRect(hDialog, &g_rectFileDialog);
    ::PostMessage(hDialog, WM_COMMAND, IDCANCEL, 0);
}

TEST_F(OwnedDialogTest, TheFileDialogsComeUpOverTheMiddleOfTheirOwner)
{
    CRect owner;
    m_pFrame->GetWindowRect(&owner);
    g_hFileDialogOwner = m_pFrame->m_hWnd;
    for (BOOL bOpen : { TRUE, FALSE })
    {
        SCOPED_TRACE(bOpen ? "open" : "save");
        // Reset so the rectangle from the open pass cannot satisfy the save pass.
        g_rectFileDialog.SetRectEmpty();
        // A thread timer with no window. Its callback runs from the file dialog's own loop while
        // DoModal blocks.
        UINT_PTR nTimer = ::SetTimer(NULL, 0, 50, CancelShownFileDialog);
        CFileDialog dialog(bOpen, NULL, NULL, OFN_HIDEREADONLY, TEXT("All Files (*.*)|*.*||"), m_pFrame);
        EXPECT_EQ(IDCANCEL, dialog.DoModal());
        ::KillTimer(NULL, nTimer);
        ASSERT_FALSE(g_rectFileDialog.IsRectEmpty()) << "it was shown";
        CPoint centre = g_rectFileDialog.CenterPoint(), ownerCentre = owner.CenterPoint();
        EXPECT_LE(abs(centre.x - ownerCentre.x), 1) << centre.x;
        EXPECT_LE(abs(centre.y - ownerCentre.y), 1) << centre.y;
    }
}

// Cancels the modal dialog over its frame when it is first updated at idle time.
class IdleCancellingBar : public SolidBar
{
public:
    IdleCancellingBar() : SolidBar(kTopBarSize, kTopFill) {}
    // When the bar gets its idle update while the frame has a popup, it posts Cancel to that
    // popup. That popup is the modal dialog.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        HWND hFrame = ::GetParent(m_hWnd);
        HWND hDialog = ::GetLastActivePopup(hFrame);
        if (message == WM_IDLEUPDATECMDUI && hDialog != hFrame)
            ::PostMessage(hDialog, WM_COMMAND, IDCANCEL, 0);
        return SolidBar::WindowProc(message, wParam, lParam);
    }
};

TEST_F(OwnedDialogTest, TheFramesBarsAreUpdatedWhileTheDialogWaits)
{
    // The dialog's own timer is only a fallback for ending it. If idle updates never came, the
    // recorded list would lack the bar's entry.
    const UINT kLongTick = 5000;  // ends the dialog if idle time never came
    RecordedWindow<IdleCancellingBar> bar;
    ASSERT_TRUE(bar.Create(m_pFrame, TEXT("Bar"), CBRS_TOP, kTopBarID));
    MessageRecorder recorder;
    PlacedDialog dlg(false, kLongTick);
    EXPECT_EQ(IDCANCEL, dlg.DoModal());
    // The first idle time of the dialog's loop, as the frame and its bar saw it.
    std::vector<std::string> seen;
    for (const RecordedMessage& m : recorder.Messages())
    {
        // Windows sends WM_ENTERIDLE with MSGF_DIALOGBOX to a dialog's owner when the dialog's
        // loop has nothing to do.
        bool bFrameIdle = m.hWnd == m_pFrame->m_hWnd && m.message == WM_ENTERIDLE && m.wParam == MSGF_DIALOGBOX;
        bool bBarUpdate = m.hWnd == bar.m_hWnd && m.message == WM_IDLEUPDATECMDUI;
        // Only the first two matches are kept, so later idle rounds do not change the result.
        if ((bFrameIdle || bBarUpdate) && seen.size() < 2)
            seen.push_back((bFrameIdle ? "frame " : "bar ") + MessageRecorder::Name(m.message));
    }
    const std::vector<std::string> expected = { "frame WM_ENTERIDLE", "bar WM_IDLEUPDATECMDUI" };
    EXPECT_EQ(expected, seen);
}

std::vector<std::string> g_calls;

// Records each call by page name in g_calls. OnWizardNext returns m_nNext: 0 moves to the next
// page in order, and a template id jumps to that page.
class WizardPage : public CPropertyPage
{
public:
    WizardPage(UINT nID, const char* name) : CPropertyPage(nID), m_name(name) {}
    BOOL OnSetActive() override
    {
        g_calls.push_back(m_name + ".OnSetActive");
        // Each page enables all three buttons, so Finish can be pressed on any page.
        GetSheet()->SetWizardButtons(PSWIZB_NEXT | PSWIZB_BACK | PSWIZB_FINISH);
        return CPropertyPage::OnSetActive();
    }
    BOOL OnKillActive() override
    {
        g_calls.push_back(m_name + ".OnKillActive");
        return CPropertyPage::OnKillActive();
    }
    LRESULT OnWizardNext() override
    {
        g_calls.push_back(m_name + ".OnWizardNext");
        return m_nNext;
    }
    BOOL OnWizardFinish() override
    {
        g_calls.push_back(m_name + ".OnWizardFinish");
        return TRUE;
    }
    std::string m_name;
    LRESULT m_nNext = 0;
};

// Dispatches every queued message without waiting. Messages posted later, such as timers, are left
// for another call.
void Pump()
{
    MSG msg;
    while (PeekMessage(&msg, NULL, 0, 0, PM_REMOVE))
    {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

TEST(WizardTest, BranchingPagesAndAPageRemovedWhileShownCallThePagesInOrder)
{
    g_calls.clear();
    WizardPage start(IDD_PAGE_START, "start"), middle(IDD_PAGE_MIDDLE, "middle"), end(IDD_PAGE_END, "end");
    CPropertySheet sheet("Wizard");
    sheet.AddPage(&start);
    sheet.AddPage(&middle);
    sheet.AddPage(&end);
    sheet.SetWizardMode();
    ASSERT_TRUE(sheet.Create());
    Pump();
    // The sheet is modeless, so Pump is needed for the start page to be activated.
    EXPECT_EQ(&start, sheet.GetActivePage());

    // The start page branches to the end page by its template id.
    start.m_nNext = IDD_PAGE_END;
    sheet.SendMessage(PSM_PRESSBUTTON, PSBTN_NEXT);
    Pump();
    EXPECT_EQ(&end, sheet.GetActivePage());

    // The middle page leaves while the sheet is shown.
    sheet.RemovePage(&middle);
    Pump();
    EXPECT_EQ(2, sheet.GetPageCount());
    // Removing the middle page moves the end page from index 2 to index 1.
    EXPECT_EQ(1, sheet.GetActiveIndex());

    sheet.SendMessage(PSM_PRESSBUTTON, PSBTN_FINISH);
    Pump();

    const std::vector<std::string> expected = {
        "start.OnSetActive", "start.OnWizardNext", "start.OnKillActive", "end.OnSetActive", "end.OnWizardFinish",
    };
    EXPECT_EQ(expected, g_calls);
    sheet.DestroyWindow();
}

// Keys posted to the window with the focus, run through the sheet's
// dialog keys as the application's loop runs them.
void PostKeysThroughSheet(CPropertySheet& sheet, std::initializer_list<UINT> keys)
{
    // Each message is offered to the sheet's PreTranslateMessage first, as an application loop
    // would do. Messages it handles are not dispatched. The focus is read again for each key
    // because the previous key may have moved it.
    for (UINT key : keys)
    {
        HWND hFocus = ::GetFocus();
        ::PostMessage(hFocus, WM_KEYDOWN, key, 1);
        ::PostMessage(hFocus, WM_KEYUP, key, 0xC0000001);
        MSG msg;
        while (PeekMessage(&msg, NULL, 0, 0, PM_REMOVE))
        {
            if (sheet.PreTranslateMessage(&msg))
                continue;
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
}

// Where Finish replaces Next it takes the focus, is the default button and
// has its access letter: Enter there finishes (picture:
// framework_wizard_finish.png).
TEST(WizardTest, TheFinishButtonTakesTheFocusFromNextAndEnterFinishes)
{
    g_calls.clear();
    // LastPage shows Back and Finish but not Next, so Finish takes Next's place. FirstPage shows
    // only Next.
    class LastPage : public WizardPage
    {
    public:
        using WizardPage::WizardPage;
        BOOL OnSetActive() override
        {
            g_calls.push_back(m_name + ".OnSetActive");
            GetSheet()->SetWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
            return CPropertyPage::OnSetActive();
        }
    };
    class FirstPage : public WizardPage
    {
    public:
        using WizardPage::WizardPage;
        BOOL OnSetActive() override
        {
            g_calls.push_back(m_name + ".OnSetActive");
            GetSheet()->SetWizardButtons(PSWIZB_NEXT);
            return CPropertyPage::OnSetActive();
        }
    };
    FirstPage start(IDD_PAGE_START, "start");
    LastPage end(IDD_PAGE_END, "end");
    CPropertySheet sheet("Wizard");
    sheet.AddPage(&start);
    sheet.AddPage(&end);
    sheet.SetWizardMode();
    ASSERT_TRUE(sheet.Create());
    Pump();
    HWND hNext = ::GetDlgItem(sheet.m_hWnd, CPropertySheet::kNextButtonID);
    HWND hFinish = ::GetDlgItem(sheet.m_hWnd, CPropertySheet::kFinishButtonID);
    ASSERT_TRUE(hNext != NULL && hFinish != NULL);
    // WM_NEXTDLGCTL with a nonzero lParam takes wParam as the handle of the control that gets the
    // focus.
    sheet.SendMessage(WM_NEXTDLGCTL, (WPARAM)hNext, TRUE);
    ASSERT_EQ(hNext, ::GetFocus());

    // Enter with the focus on Next presses it and turns to the end page.
    PostKeysThroughSheet(sheet, { VK_RETURN });
    ASSERT_EQ(&end, sheet.GetActivePage());
    EXPECT_EQ(hFinish, ::GetFocus());
    // DM_GETDEFID returns the default button's id in the low word.
    EXPECT_EQ(CPropertySheet::kFinishButtonID, LOWORD(sheet.SendMessage(DM_GETDEFID)));
    char text[32] = "";
    ::GetWindowTextA(hFinish, text, sizeof text);
    // The ampersand makes F the access letter.
    EXPECT_STREQ("&Finish", text);
    Picture::OfWindow(sheet.m_hWnd).SavePng("framework_wizard_finish");

    PostKeysThroughSheet(sheet, { VK_RETURN });
    Pump();
    const std::vector<std::string> expected = { "start.OnSetActive", "start.OnWizardNext", "start.OnKillActive",
                                                "end.OnSetActive", "end.OnWizardFinish" };
    EXPECT_EQ(expected, g_calls);
    // The sheet may already be gone after Finish, so it is destroyed only if it is still a window.
    if (::IsWindow(sheet.m_hWnd))
        sheet.DestroyWindow();
}

// Keys typed into a sheet's page, as the application's loop runs them, reach
// the sheet's dialog keys: Tab goes on from the page's last control to the
// sheet's buttons and back, Ctrl+Tab and Ctrl+Page Down turn to the next
// page, Ctrl+Shift+Tab back.
TEST(PropertySheetTest, TabReachesTheSheetsButtonsAndCtrlTabTurnsThePages)
{
    CPropertyPage fields(IDD_PAGE_FIELDS), end(IDD_PAGE_END);
    CPropertySheet sheet("Sheet");
    sheet.AddPage(&fields);
    sheet.AddPage(&end);
    ASSERT_TRUE(sheet.Create());
    sheet.SetForegroundWindow();
    // Keys are pressed only once the sheet is in the foreground. The test stops if that never
    // happens.
    ASSERT_TRUE(PumpUntil([&] { return ::GetForegroundWindow() == sheet.m_hWnd; }));
    HWND hCheck = ::GetDlgItem(fields.m_hWnd, IDC_PAGE_CHECK);
    ::SetFocus(hCheck);
    ASSERT_EQ(hCheck, ::GetFocus());
    // Where the focus is, and on which page; or the page alone.
    auto place = [&](bool bFocus) -> std::string {
        HWND hFocus = ::GetFocus();
        std::string page = "page " + std::to_string(sheet.GetActiveIndex() + 1);
        if (!bFocus)
            return page;
        const char* where = hFocus == hCheck                              ? "check"
                            : hFocus == ::GetDlgItem(sheet.m_hWnd, IDOK) ? "OK"
                                                                         : "elsewhere";
        return std::string(where) + " on " + page;
    };
    // A page turned by the keyboard puts the focus where the system does.
    const struct
    {
        const char* keys;
        std::vector<WORD> presses;
        bool bFocus;
        const char* place;
    } steps[] = {
        { "Tab", { VK_TAB }, true, "OK on page 1" },
        { "Shift+Tab", { VK_SHIFT, VK_TAB }, true, "check on page 1" },
        { "Ctrl+Tab", { VK_CONTROL, VK_TAB }, false, "page 2" },
        { "Ctrl+Shift+Tab", { VK_CONTROL, VK_SHIFT, VK_TAB }, false, "page 1" },
        { "Ctrl+Page Down", { VK_CONTROL, VK_NEXT }, false, "page 2" },
    };
    std::vector<std::string> expected, seen;
    for (const auto& step : steps)
    {
        const std::string before = place(true);
        PressKeys(step.presses);
        // Waits up to 3000 ms for the focus or the page to change. If nothing changes, the
        // unchanged place is recorded and shows up in the comparison.
        PumpUntil([&] { return place(true) != before; }, 3000);
        expected.push_back(std::string(step.keys) + ": " + step.place);
        seen.push_back(std::string(step.keys) + ": " + place(step.bFocus));
    }
    // The lists are compared once, so a failure shows every step side by side.
    EXPECT_EQ(expected, seen);
    sheet.DestroyWindow();
}

// A window made from a dialog template; it notes what WM_INITDIALOG found.
class TemplateWindow : public CWnd
{
public:
    int m_nInits = 0;
    bool m_bControlsAtInit = false;
    afx_msg LRESULT OnInitDialog(WPARAM, LPARAM)
    {
        ++m_nInits;
        // Either control is checked, because each template holds only one of them.
        m_bControlsAtInit = GetDlgItem(IDC_NOTES) != NULL || GetDlgItem(IDC_NAME) != NULL;
        // Passes the message on to default handling after noting what it found.
        return Default();
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(TemplateWindow, CWnd)
    ON_MESSAGE(WM_INITDIALOG, OnInitDialog)
END_MESSAGE_MAP()

TEST(CreateDlgTest, AWindowIsMadeFromATemplateWithItsControls)
{
    const UINT kMissingTemplate = 9999;
    const struct
    {
        UINT nTemplate;
        bool bMade;
        bool bChild;  // the template has WS_CHILD
        UINT nControl;
        CSize sizeUnits;  // the template's size in dialog units
    } kCases[] = {
        { IDD_NOTES_FORM, true, true, IDC_NOTES, CSize(160, 60) },
        { IDD_DATA, true, false, IDC_NAME, CSize(180, 90) },
        { kMissingTemplate, false, false, 0, CSize(0, 0) },
    };
    CFrameWnd* pFrame = MakeFrame();
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.nTemplate);
        TemplateWindow window;
        // A missing template must make creation fail rather than produce a window without
        // controls.
        ASSERT_EQ(c.bMade, !!window.CreateDlg(MAKEINTRESOURCE(c.nTemplate), pFrame));
        if (!c.bMade)
        {
            // A failed creation leaves no handle on the object and never sends WM_INITDIALOG.
            EXPECT_EQ(NULL, window.m_hWnd);
            EXPECT_EQ(0, window.m_nInits);
            continue;
        }
        // The object is attached as the handle's permanent window, not a temporary one.
        EXPECT_EQ(&window, CWnd::FromHandlePermanent(window.m_hWnd));
        EXPECT_EQ(c.bChild, !!(window.GetStyle() & WS_CHILD));
        // A child template gets the frame as its parent. A popup template gets it as its owner.
        EXPECT_EQ(pFrame->m_hWnd, c.bChild ? ::GetParent(window.m_hWnd) : ::GetWindow(window.m_hWnd, GW_OWNER));
        EXPECT_NE(nullptr, window.GetDlgItem(c.nControl));
        EXPECT_EQ(1, window.m_nInits);
        EXPECT_TRUE(window.m_bControlsAtInit);
        if (c.bChild)
        {
            // MapDialogRect turns dialog units into pixels by the dialog's font. For example, with
            // a horizontal base unit of 6 pixels, 160 units become 160 * 6 / 4 = 240 pixels.
            CRect units(0, 0, c.sizeUnits.cx, c.sizeUnits.cy);
            ::MapDialogRect(window.m_hWnd, &units);
            CRect client;
            window.GetClientRect(&client);
            EXPECT_EQ(units.Size(), client.Size());
            window.ShowWindow(SW_SHOWNA);
            window.UpdateWindow();
            Picture::OfWindow(window.m_hWnd).SavePng("framework_createdlg");
        }
        window.DestroyWindow();
        // DestroyWindow detaches the object, so its handle is cleared.
        EXPECT_EQ(NULL, window.m_hWnd);
    }
    pFrame->DestroyWindow();
}

// A page made from a template in memory shows its controls in the sheet.
TEST(PropertyPageTest, APageFromATemplateInMemoryShowsItsControls)
{
    const UINT kLabelID = 1234;
    const DWORD dwPage = WS_CHILD | WS_CAPTION | DS_CONTROL, dwLabel = WS_CHILD | WS_VISIBLE | SS_LEFT;
    const WORD kTemplate[] = {
        LOWORD(dwPage), HIWORD(dwPage), 0, 0, 1, 0, 0, 120, 60, 0, 0, 0,  // the page, one item
        LOWORD(dwLabel), HIWORD(dwLabel), 0, 0, 7, 7, 80, 10, (WORD)kLabelID, 0xFFFF, 0x0082, 'H', 'i', 0, 0,
    };
    CPropertyPage page;
    // kTemplate lives until the end of the test, past the point where the sheet creates the page
    // from it.
    page.ConstructIndirect((LPCDLGTEMPLATE)kTemplate);
    CPropertySheet sheet("Sheet");
    sheet.AddPage(&page);
    ASSERT_TRUE(sheet.Create());
    Pump();
    // The page's window exists only once the sheet has created it and Pump has run.
    ASSERT_TRUE(page.m_hWnd != NULL);
    CWnd* pLabel = page.GetDlgItem(kLabelID);
    ASSERT_TRUE(pLabel != NULL);
    CString text;
    pLabel->GetWindowText(text);
    // The label's text comes from the template in memory, so reading it back shows the items were
    // built.
    EXPECT_EQ(CString("Hi"), text);
    sheet.DestroyWindow();
}
}  // namespace
