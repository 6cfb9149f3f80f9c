// The batch's sheets and wizards on a new batch document, against zqserver
// run as a program: the step wizard's pages and the steps it makes, the
// trigger wizard's kinds and its modify mode, the Rules page's trigger list
// and account test, the Default Agents page, the directory trigger sheet,
// and each page as a picture.
#include <batch/batch_doc.h>
#include <batch/batch_sheet_resources.h>
#include <batch/batch_sheets.h>
#include <batch/batch_wizards.h>

#include <console/server_connection.h>
#include <console/utility.h>
#include <schedules/schedule_properties.h>

#include <model/batch.h>
#include <model/object_stream.h>
#include <model/schedule.h>
#include <model/steps.h>
#include <model/triggers.h>

#include <apply_states.h>
#include <batch_parts.h>
#include <gui_test_app.h>
#include <image_bytes.h>
#include <picture.h>

#include "against_server.h"
#include "zqserver_copy.h"

#include "../../console/batch/src/sheet_common.h"
#include "require.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <string>
#include <vector>

namespace {

// StoreObjects and DeleteObjects return this value when they succeed, and the tests compare their
// results against it.
const long kDone = 0;
// The time in milliseconds that StartServerAndConnect may wait for the server.
const DWORD kStartWait = 30000;
// Control IDs of the sheet's Back, Next and Finish buttons, looked up through GetDlgItem in
// Enabled.
const UINT kBackButton = 0x3023, kNextButton = 0x3024, kFinishButton = 0x3025;

// Each message box shown by the code under test is recorded here in order and never appears on
// screen. A test clears the list before the action whose messages it checks.
std::vector<std::string> g_messages;
std::vector<UINT> g_icons;  // each message's MB_ICON... value
// The answer each recorded message box returns. SetUp resets it to IDOK, and a test sets IDYES or
// IDNO to choose how a save question is answered.
int g_answer = IDOK;
// The handler SetUp installs in place of the message box: it records the text and the icon, shows
// nothing, and returns g_answer.
int Record(LPCTSTR text, UINT nType)
{
    g_messages.push_back(text);
    // Only the icon bits are kept, so MB_OK | MB_ICONERROR is recorded as MB_ICONERROR.
    g_icons.push_back(nType & MB_ICONMASK);
    return g_answer;
}

// Handles pending messages in three rounds with a short sleep between them. Messages posted while
// others are being handled, such as page changes and button updates, are handled before the test
// looks at the windows.
void Pump()
{
    MSG msg;
    for (int round = 0; round < 3; ++round) {
        while (PeekMessage(&msg, NULL, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        Sleep(10);
    }
}

// A button counts as offered only when it exists, is shown and is enabled. A button the wizard has
// hidden reads FALSE even when it is enabled.
BOOL Enabled(CPropertySheet& sheet, UINT id)
{
    CWnd* button = sheet.GetDlgItem(id);
    return button && button->IsWindowVisible() && button->IsWindowEnabled();
}

// Pumps after the press, so the sheet's page change and button updates have happened before the
// caller checks them.
void Press(CPropertySheet& sheet, int button)
{
    sheet.PressButton(button);
    Pump();
}

// Clicks a button as the user does (a radio button clears its group).
void Click(CWnd* page, UINT id)
{
    // BM_CLICK goes through the button's own click handling, so a radio button clears the others
    // in its group and the page receives BN_CLICKED.
    CWnd* button = page->GetDlgItem(id);
    ASSERT_TRUE(button != NULL) << id;
    button->SendMessage(BM_CLICK);
}

// Selects the list item with the text and tells the page.
void Choose(CWnd* page, UINT id, const char* text)
{
    // A wParam of -1 makes CB_SELECTSTRING search from the top. Selecting by message does not
    // notify the page, so CBN_SELCHANGE is sent here the way the combo box would send it.
    page->SendDlgItemMessage(id, CB_SELECTSTRING, (WPARAM)-1, (LPARAM)text);
    page->SendMessage(WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), (LPARAM)page->GetDlgItem(id)->m_hWnd);
}

// Pumps first, so the saved PNG shows the sheet after any pending repaints.
void Look(CPropertySheet& sheet, const char* name)
{
    Pump();
    Picture::OfWindow(sheet.m_hWnd).SavePng(name);
}

std::vector<std::string> ListBoxTexts(CWnd* page, UINT id)
{
    std::vector<std::string> texts;
    // Each item is read into a 256-byte buffer.
    int count = (int)page->SendDlgItemMessage(id, LB_GETCOUNT);
    for (int i = 0; i < count; ++i) {
        char text[256] = "";
        page->SendDlgItemMessage(id, LB_GETTEXT, i, (LPARAM)text);
        texts.push_back(text);
    }
    return texts;
}

// Rows of the Rules page's trigger list as "type|details".
std::vector<std::string> TriggerRows(CWnd* page)
{
    std::vector<std::string> rows;
    HWND list = page->GetDlgItem(IDC_TRIGGER_LIST)->m_hWnd;
    // Column 0 holds the trigger's type and column 1 its details, for example "Directory
    // Change|C:\in".
    for (int row = 0; row < ListView_GetItemCount(list); ++row) {
        char type[128] = "", details[256] = "";
        ListView_GetItemText(list, row, 0, type, sizeof type);
        ListView_GetItemText(list, row, 1, details, sizeof details);
        rows.push_back(std::string(type) + "|" + details);
    }
    return rows;
}

// The same IDs in the same order.
bool SameIds(const PersistentIdArray& a, const PersistentIdArray& b)
{
    // Compares the raw blobs: the lengths must match and then the bytes. Two empty arrays count as
    // the same without any bytes being compared.
    const ENeoBlob &x = a.GetBlob(), &y = b.GetBlob();
    return x.getLength() == y.getLength() &&
           (x.getLength() == 0 || memcmp(x.getBlob(), y.getBlob(), x.getLength()) == 0);
}

void SelectRow(CWnd* page, int row)
{
    HWND list = page->GetDlgItem(IDC_TRIGGER_LIST)->m_hWnd;
    // Adds the row to the selection without clearing other rows, so SelectRow(0) followed by
    // SelectRow(2) leaves two rows selected.
    ListView_SetItemState(list, row, LVIS_SELECTED, LVIS_SELECTED);
}

// Drives the next window with the caption once it is shown (modal sheets
// run their own loop): one step each tick, on the sheet's window. Without a
// caption it drives the active window when that is not `beside` (a wizard's
// caption is its page's title).
struct DriveWhenShown {
    // A step is handed the sheet's window and acts on it through messages. The state below is
    // static, so only one drive runs at a time, and a new DriveWhenShown replaces the steps of the
    // one before it.
    typedef std::function<void(HWND)> Step;
    static const char* caption;
    static HWND beside;
    static std::vector<Step> steps;
    static size_t next;
    static void CALLBACK Tick(HWND, UINT, UINT_PTR timer, DWORD)
    {
        // With a caption the window is found by its title. Without one the active window is used,
        // because a wizard's caption changes with its page.
        HWND shown = caption ? FindWindowA(NULL, caption) : GetActiveWindow();
        // Returning here leaves the timer running, so the drive waits tick by tick until the modal
        // window shows up.
        if (!shown || shown == beside || !IsWindowVisible(shown))
            return;
        // Runs one step per tick, that is every 300 ms, so each step's posted messages are handled
        // before the next step runs.
        if (next < steps.size())
            steps[next++](shown);
        // The timer stops after the last step. Tests read next afterwards to confirm that every
        // step ran.
        if (next >= steps.size())
            KillTimer(NULL, timer);
    }
    // Resets the caption, the beside window, the steps and the counter. It must be built before
    // the modal call, whose own message loop then delivers the timer.
    DriveWhenShown(const char* text, std::vector<Step> list, HWND besideWindow = NULL)
    {
        caption = text;
        beside = besideWindow;
        steps = std::move(list);
        next = 0;
        // A timer without a window gets a new ID, which Tick receives and later kills. It fires
        // through the thread's message loop, which is the modal sheet's loop while that sheet
        // runs.
        SetTimer(NULL, 0, 300, Tick);
    }
};
// The caption starts as an empty string rather than NULL, so an unused drive searches by title and
// not for the active window.
const char* DriveWhenShown::caption = "";
HWND DriveWhenShown::beside = NULL;
std::vector<DriveWhenShown::Step> DriveWhenShown::steps;
size_t DriveWhenShown::next = 0;

DriveWhenShown::Step PressButton(int button)
{
    // The press is posted rather than sent, so the step returns before the sheet acts, and the
    // next tick finds the sheet's new page.
    return [button](HWND sheet) { PostMessage(sheet, PSM_PRESSBUTTON, button, 0); };
}

// Sets a control's text on the sheet's current page.
DriveWhenShown::Step Type(UINT id, const char* text)
{
    // The page is looked up again at each step, because pressing Next or Back replaces the current
    // page.
    return [id, text](HWND sheet) {
        HWND page = (HWND)SendMessage(sheet, PSM_GETCURRENTPAGEHWND, 0, 0);
        SetDlgItemTextA(page, id, text);
    };
}

// Chooses a combo item on the sheet's current page, as the user does.
DriveWhenShown::Step Pick(UINT id, int index)
{
    return [id, index](HWND sheet) {
        // CB_SETCURSEL does not notify the page, so CBN_SELCHANGE follows here as a user's choice
        // would send it.
        HWND page = (HWND)SendMessage(sheet, PSM_GETCURRENTPAGEHWND, 0, 0);
        SendDlgItemMessage(page, id, CB_SETCURSEL, index, 0);
        SendMessage(page, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), (LPARAM)GetDlgItem(page, id));
    };
}

// Checks a box on the sheet's current page.
DriveWhenShown::Step Tick(UINT id)
{
    // CheckDlgButton sends no BN_CLICKED, so the page sees the box only when it reads its state,
    // for example on Next.
    return [id](HWND sheet) {
        HWND page = (HWND)SendMessage(sheet, PSM_GETCURRENTPAGEHWND, 0, 0);
        CheckDlgButton(page, id, BST_CHECKED);
    };
}

// A drive with a single step: one button press once the window with the caption is shown.
struct PressWhenShown : DriveWhenShown {
    PressWhenShown(const char* text, int button) : DriveWhenShown(text, {PressButton(button)}) {}
};

class BatchSheets : public ::testing::Test
{
protected:
    // The model's keys are registered once for the whole suite, before any test makes a document.
    static void SetUpTestSuite() { RegisterModelKeys(kConsoleProgram); }

    void SetUp() override
    {
        // The handler is installed before the server starts, so any message shown while connecting
        // is recorded too.
        m_previous = AfxSetMessageBoxHandler(Record);
        g_messages.clear();
        g_answer = IDOK;
        // A failed ASSERT here ends SetUp, and the test body does not run.
        ASSERT_TRUE(StartServerAndConnect(m_server, m_connection, kStartWait));
        m_doc = new CBatchDoc;
        ASSERT_TRUE(m_doc->OnNewDocument());
        // The flag is cleared so that tests can check whether a sheet marks the document as
        // modified.
        m_doc->SetModifiedFlag(FALSE);
    }
    void TearDown() override
    {
        // The document is deleted while the connection is still open. gServerConnection is then
        // cleared, the server copy is killed, and the previous message-box handler is restored.
        delete m_doc;
        m_connection.Disconnect();
        gServerConnection = NULL;
        m_server.Kill();
        AfxSetMessageBoxHandler(m_previous);
    }

    // Stores objects on the server as templates (no parent); their IDs.
    template <class T>
    NeoID StoreTemplate(const char* name, void (*fill)(T*) = NULL)
    {
        // Adds the object with parent 0 to a scratch image, lets fill set its fields, and stores
        // the image on the server. Any result other than kDone gives 0, which is why callers
        // ASSERT_NE against 0.
        CNeoLock lock;
        Scratch image;
        CNeoRef<T> object(image.Add<T>(0, name));
        if (fill)
            fill(object.get());
        return m_connection.StoreObjects(image.get()) == kDone ? object->getID() : 0;
    }

    CNeoDatabase* Database() { return m_doc->GetDatabase(); }

    // A directory trigger "incoming" on C:\in with the given condition,
    // added to the batch.
    CPTriggerDirNotify* AddIncomingTrigger(DWORD filter)
    {
        // The trigger is given a server ID but no new-object mark. It is named "incoming", watches
        // C:\in, and uses the filter flags that were passed in.
        CPTriggerDirNotify* trigger = static_cast<CPTriggerDirNotify*>(CPTriggerDirNotify::Create());
        trigger->setID(m_connection.NewObjectID());
        trigger->SetName("incoming");
        trigger->SetDirectory("C:\\in");
        trigger->SetChangeFilter(filter);
        m_doc->AddPart(trigger);
        return trigger;
    }

    ZqserverCopy m_server;
    ServerConnection m_connection;
    CBatchDoc* m_doc = NULL;
    AFX_MESSAGEBOX_HANDLER m_previous = NULL;
};

// ---------------------------------------------------------------------------
// Batch Step Wizard

struct StepWizard {
    // Creates the wizard modeless, so the test can drive it page by page. REQUIRE_TRUE stops the
    // test if Create fails.
    explicit StepWizard(CBatchDoc* doc)
    {
        wizard.m_pDoc = doc;
        REQUIRE_TRUE(wizard.Create());
        Pump();
    }
    ~StepWizard() { wizard.DestroyWindow(); }
    // The active page changes with every Next and Back, so callers ask for it again after each
    // press.
    CPropertyPage* Page() { return wizard.GetActivePage(); }
    // From the Choice page to the page after Step Name.
    void Name(UINT kindID, const char* name, const char* description = "")
    {
        Click(Page(), kindID);
        Press(wizard, PSBTN_NEXT);
        Page()->SetDlgItemText(IDC_NAME, name);
        Page()->SetDlgItemText(IDC_DESCRIPTION_TEXT, description);
        Press(wizard, PSBTN_NEXT);
    }
    CBatchStepWizard wizard;
};

TEST_F(BatchSheets, StepNameOffersNextOnlyForANameWithText)
{
    StepWizard w(m_doc);
    EXPECT_TRUE(Enabled(w.wizard, kNextButton));
    EXPECT_FALSE(Enabled(w.wizard, kBackButton));
    Look(w.wizard, "batch_step_wizard_choice");
    Press(w.wizard, PSBTN_NEXT);
    ASSERT_EQ(w.Page(), &w.wizard.m_stepName);
    // Next follows each change in both directions: an empty name or one made only of spaces takes
    // it away, any text brings it back, and clearing the name takes it away again.
    const struct {
        const char* name;
        BOOL next;
    } cases[] = {{"", FALSE}, {"   ", FALSE}, {" step ", TRUE}, {"", FALSE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        w.Page()->SetDlgItemText(IDC_NAME, c.name);
        Pump();
        EXPECT_EQ(Enabled(w.wizard, kNextButton), c.next);
        EXPECT_TRUE(Enabled(w.wizard, kBackButton));
    }
    w.Page()->SetDlgItemText(IDC_NAME, "  nightly copy ");
    w.Page()->SetDlgItemText(IDC_DESCRIPTION_TEXT, "copies the day's files");
    Look(w.wizard, "batch_step_wizard_name");
    Press(w.wizard, PSBTN_NEXT);
    EXPECT_EQ(w.Page(), &w.wizard.m_process);
    // The stored name has its leading and trailing spaces trimmed.
    EXPECT_EQ(w.wizard.m_name, "nightly copy");
}

TEST_F(BatchSheets, NewProcessStepSplitsItsCommandAndTakesTheBatchsAgents)
{
    // The batch's default agents become just this one ID. The block ends before any wizard runs,
    // so the CPAgent only lends its ID to Append.
    const NeoID kAgent = 4242;
    {
        CPAgent agent;
        agent.setID(kAgent);
        m_doc->GetBatch()->GetDefaultAgents().RemoveAll();
        m_doc->GetBatch()->GetDefaultAgents().Append(&agent);
    }
    // The command is expected to split after a path ending in ".exe" in any case, even when the
    // path has spaces. A quoted path is kept with its quotes. Otherwise the split falls after the
    // first word. Spaces around the command go, and spaces inside the arguments stay, as in "-v
    // 2".
    const struct {
        const char* typed;
        const char* executable;
        const char* arguments;
    } cases[] = {
        {"C:\\bin\\tool.exe -x 1", "C:\\bin\\tool.exe", "-x 1"},
        {"  C:\\bin\\tool.exe  ", "C:\\bin\\tool.exe", ""},
        {"C:\\Program Files\\a.exe", "C:\\Program Files\\a.exe", ""},
        {"C:\\Program Files\\A.EXE /q out.bat", "C:\\Program Files\\A.EXE", "/q out.bat"},
        {"\"C:\\My Tools\\run\" -v  2", "\"C:\\My Tools\\run\"", "-v  2"},
        {"tool -x", "tool", "-x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Each case finishes its own wizard, so each one starts on a fresh wizard.
        StepWizard w(m_doc);
        w.Name(IDC_STEP_PROCESS, "run tool", "a tool");
        ASSERT_EQ(w.Page(), &w.wizard.m_process);
        EXPECT_FALSE(Enabled(w.wizard, kNextButton)) << "no executable yet";
        w.Page()->SetDlgItemText(IDC_PATH, c.typed);
        Pump();
        EXPECT_TRUE(Enabled(w.wizard, kNextButton));
        Look(w.wizard, "batch_step_wizard_process");
        Press(w.wizard, PSBTN_NEXT);
        ASSERT_EQ(w.Page(), &w.wizard.m_finish);
        EXPECT_EQ(w.wizard.m_kind, kStepNewProcess);
        CString summary;
        w.Page()->GetDlgItemText(IDC_SUMMARY_TEXT, summary);
        // The summary is made of tab-separated lines, and its last line holds the arguments, with
        // nothing after them.
        EXPECT_EQ(std::string(summary), std::string("Step Type:\tProcess\nName:\t\trun tool\n"
                                                    "Description:\ta tool\nExecutable:\t") +
                                            c.executable + "\nArguments:\t" + c.arguments);
        Look(w.wizard, "batch_step_wizard_finish");
        Press(w.wizard, PSBTN_FINISH);
        CPProcessExe* step = DYNAMIC_DOWNCAST(CPProcessExe, w.wizard.GetCreatedStep());
        ASSERT_TRUE(step);
        EXPECT_STREQ(step->GetProgramPath(), c.executable);
        EXPECT_STREQ(step->GetArguments(), c.arguments);
        EXPECT_STREQ(step->GetName(), "run tool");
        EXPECT_STREQ(step->GetDescription(), "a tool");
        // This is the same step-type value that AddProcessStep sets.
        EXPECT_EQ(step->GetStepType(), 2);
        EXPECT_TRUE(step->IsNewObject());
        // The new step belongs to the document's batch and lives in the document's database.
        EXPECT_EQ(step->GetParentID(), m_doc->GetBatch()->getID());
        EXPECT_EQ(step->getDatabase(), Database());
        // The step's allowed agents are the batch's default agents, with the same IDs in the same
        // order.
        EXPECT_TRUE(SameIds(step->GetAllowedAgents(), m_doc->GetBatch()->GetDefaultAgents()));
    }
    // Each wizard that finishes leaves the document marked as modified.
    EXPECT_TRUE(m_doc->IsModified());
}

// Keys posted to the window with the focus, run through the sheet's dialog
// keys as the console's loop runs them.
void PressKey(CPropertySheet& sheet, UINT key, bool bShift = false)
{
    // Sets Shift in the thread's keyboard state, so handlers that read the key state see
    // Shift+Tab.
    BYTE state[256];
    ::GetKeyboardState(state);
    state[VK_SHIFT] = bShift ? 0x80 : 0;
    ::SetKeyboardState(state);
    // In the key-up lParam, bits 30 and 31 mark the previous key state and the transition. The
    // repeat count is 1 for both messages.
    HWND focus = ::GetFocus();
    ::PostMessage(focus, WM_KEYDOWN, key, 1);
    ::PostMessage(focus, WM_KEYUP, key, 0xC0000001);
    MSG msg;
    // Each message goes to the sheet's PreTranslateMessage first, as in the console's loop. Dialog
    // keys such as Tab and Enter are handled there and never dispatched, so no tab character
    // reaches an edit control.
    while (PeekMessage(&msg, NULL, 0, 0, PM_REMOVE)) {
        if (sheet.PreTranslateMessage(&msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    // Shift is released after the keys have been handled, so later key presses are not shifted.
    state[VK_SHIFT] = 0;
    ::SetKeyboardState(state);
    Pump();
}

// The keyboard alone: Tab and Shift+Tab leave the Name page's description
// for the wizard's buttons and come back; Enter on Next goes on; on the
// Finish page Finish has the focus and Enter finishes.
TEST_F(BatchSheets, TheKeyboardAloneTakesTheStepWizardThroughItsPages)
{
    // The name is typed in so that Next is offered. The keyboard alone then moves the focus and
    // presses the buttons.
    StepWizard w(m_doc);
    Click(w.Page(), IDC_STEP_PROCESS);
    Press(w.wizard, PSBTN_NEXT);
    ASSERT_EQ(w.Page(), &w.wizard.m_stepName);
    w.Page()->SetDlgItemText(IDC_NAME, "by keys");
    Pump();
    HWND description = w.Page()->GetDlgItem(IDC_DESCRIPTION_TEXT)->m_hWnd;
    // WM_NEXTDLGCTL with lParam TRUE moves the focus to the given control.
    w.wizard.SendMessage(WM_NEXTDLGCTL, (WPARAM)description, TRUE);
    ASSERT_EQ(description, ::GetFocus());
    PressKey(w.wizard, VK_TAB);
    // When the focus is on a window whose parent is the wizard, it is on one of the wizard's own
    // buttons and not on a control inside a page.
    EXPECT_EQ(w.wizard.m_hWnd, ::GetParent(::GetFocus())) << "Tab reaches the wizard's buttons";
    PressKey(w.wizard, VK_TAB, true);
    EXPECT_EQ(description, ::GetFocus()) << "Shift+Tab comes back";
    CString text;
    w.Page()->GetDlgItemText(IDC_DESCRIPTION_TEXT, text);
    EXPECT_STREQ("", text) << "no tab typed into it";

    HWND next = w.wizard.GetDlgItem(kNextButton)->m_hWnd;
    // With the focus on Next, Enter presses it. The same Next window is used again on the next
    // page.
    w.wizard.SendMessage(WM_NEXTDLGCTL, (WPARAM)next, TRUE);
    PressKey(w.wizard, VK_RETURN);
    ASSERT_EQ(w.Page(), &w.wizard.m_process);
    w.Page()->SetDlgItemText(IDC_PATH, "C:\\bin\\tool.exe");
    Pump();
    w.wizard.SendMessage(WM_NEXTDLGCTL, (WPARAM)next, TRUE);
    PressKey(w.wizard, VK_RETURN);
    ASSERT_EQ(w.Page(), &w.wizard.m_finish);
    HWND finish = w.wizard.GetDlgItem(kFinishButton)->m_hWnd;
    // The Finish page puts the focus on Finish, so a single Enter ends the wizard.
    EXPECT_EQ(finish, ::GetFocus());
    Look(w.wizard, "batch_step_wizard_finish_focus");
    PressKey(w.wizard, VK_RETURN);
    ASSERT_TRUE(w.wizard.GetCreatedStep() != NULL) << "Enter finished";
    EXPECT_STREQ(w.wizard.GetCreatedStep()->GetName(), "by keys");
}

TEST_F(BatchSheets, CopiedTemplateKeepsItsSettingsWithTheBatchsAgents)
{
    // The template has a path, arguments, an account and an allowed agent with ID 777. The copy is
    // expected to keep the first three and replace the agents.
    NeoID processTemplate = StoreTemplate<CPProcessExe>("copy files", [](CPProcessExe* t) {
        t->SetProgramPath("C:\\tools\\copy.exe");
        t->SetArguments("/all");
        t->SetAccount("ops");
        CPAgent other;
        other.setID(777);
        t->GetAllowedAgents().Append(&other);
    });
    ASSERT_NE(processTemplate, 0);
    StepWizard w(m_doc);
    w.Name(IDC_STEP_PROCESS, "copy step");
    // The two choices are one: each click takes the other back.
    for (UINT nChoice : {IDC_COPY_PROCESS, IDC_NEW_PROCESS, IDC_COPY_PROCESS}) {
        Click(w.Page(), nChoice);
        Pump();
        BOOL bCopy = nChoice == IDC_COPY_PROCESS;
        EXPECT_EQ(bCopy ? BST_UNCHECKED : BST_CHECKED, w.Page()->IsDlgButtonChecked(IDC_NEW_PROCESS));
        EXPECT_EQ(bCopy ? BST_CHECKED : BST_UNCHECKED, w.Page()->IsDlgButtonChecked(IDC_COPY_PROCESS));
        EXPECT_EQ(!bCopy, !!w.Page()->GetDlgItem(IDC_PATH)->IsWindowEnabled());
    }
    // Copy without a chosen template keeps Next from being offered.
    EXPECT_FALSE(Enabled(w.wizard, kNextButton)) << "no template chosen";
    Choose(w.Page(), IDC_PROCESS_TEMPLATES, "copy files");
    Pump();
    EXPECT_TRUE(Enabled(w.wizard, kNextButton));
    Press(w.wizard, PSBTN_NEXT);
    EXPECT_EQ(w.wizard.m_kind, kStepProcessFromTemplate);
    EXPECT_EQ(w.wizard.m_templateID, processTemplate);
    Press(w.wizard, PSBTN_FINISH);
    CPProcessExe* step = DYNAMIC_DOWNCAST(CPProcessExe, w.wizard.GetCreatedStep());
    ASSERT_TRUE(step);
    // The copy gets its own ID. It takes its name from the wizard and all its other settings from
    // the template.
    EXPECT_NE(step->getID(), processTemplate);
    EXPECT_STREQ(step->GetName(), "copy step");
    EXPECT_STREQ(step->GetProgramPath(), "C:\\tools\\copy.exe");
    EXPECT_STREQ(step->GetArguments(), "/all");
    EXPECT_STREQ(step->GetAccount(), "ops");
    EXPECT_TRUE(step->IsNewObject());
    EXPECT_TRUE(SameIds(step->GetAllowedAgents(), m_doc->GetBatch()->GetDefaultAgents()));
}

TEST_F(BatchSheets, BackFromFinishReturnsToThePageOfTheChosenKind)
{
    // A template is stored first, so that choosing Copy has something to pick.
    NeoID scriptTemplate = StoreTemplate<CPProcessScript>("script template");
    ASSERT_NE(scriptTemplate, 0);
    StepWizard w(m_doc);
    w.Name(IDC_STEP_SCRIPT, "script step");
    ASSERT_EQ(w.Page(), &w.wizard.m_script);
    // A new script needs no more input, so Next is offered straight away. Choosing Copy takes Next
    // away until a template is picked.
    EXPECT_TRUE(Enabled(w.wizard, kNextButton)) << "a new script needs nothing more";
    Click(w.Page(), IDC_COPY_SCRIPT);
    Pump();
    EXPECT_FALSE(Enabled(w.wizard, kNextButton));
    Choose(w.Page(), IDC_SCRIPT_TEMPLATES, "script template");
    Pump();
    Look(w.wizard, "batch_step_wizard_script");
    Press(w.wizard, PSBTN_NEXT);
    ASSERT_EQ(w.Page(), &w.wizard.m_finish);
    EXPECT_EQ(w.wizard.GetSummary(), "Step Type:\tServer Script\nScript Name:\tscript step\n"
                                     "Description:\t\nScript Details:\tTemplate Based");
    // Back from Finish returns to the page of the chosen kind, and the template choice is kept.
    Press(w.wizard, PSBTN_BACK);
    EXPECT_EQ(w.Page(), &w.wizard.m_script);
    EXPECT_EQ(w.wizard.m_templateID, scriptTemplate) << "the chosen template stays selected";
    Press(w.wizard, PSBTN_BACK);
    EXPECT_EQ(w.Page(), &w.wizard.m_stepName);
    // Goes back to the Choice page and switches to the process kind. Back from that kind's Finish
    // page must then lead to the process page.
    Press(w.wizard, PSBTN_BACK);
    Click(w.Page(), IDC_STEP_PROCESS);
    Press(w.wizard, PSBTN_NEXT);
    Press(w.wizard, PSBTN_NEXT);
    w.Page()->SetDlgItemText(IDC_PATH, "C:\\a.exe");
    Press(w.wizard, PSBTN_NEXT);
    Press(w.wizard, PSBTN_BACK);
    EXPECT_EQ(w.Page(), &w.wizard.m_process);
}

// The template is deleted on the server after it was chosen and before Finish is pressed.
TEST_F(BatchSheets, ATemplateDeletedBeforeFinishGivesAMessageAndNoStep)
{
    NeoID scriptTemplate = StoreTemplate<CPProcessScript>("short lived");
    ASSERT_NE(scriptTemplate, 0);
    StepWizard w(m_doc);
    w.Name(IDC_STEP_SCRIPT, "step");
    Click(w.Page(), IDC_COPY_SCRIPT);
    Choose(w.Page(), IDC_SCRIPT_TEMPLATES, "short lived");
    Press(w.wizard, PSBTN_NEXT);
    // DeleteObjects takes a count and an array of IDs, here just the template.
    long ids[] = {scriptTemplate};
    ASSERT_EQ(m_connection.DeleteObjects(1, ids), kDone);
    CObArray steps;
    Press(w.wizard, PSBTN_FINISH);
    EXPECT_EQ(g_messages, std::vector<std::string>{"The template \"short lived\" no longer exists "
                                                   "on the server.\n\nPlease choose another "
                                                   "template."});
    EXPECT_EQ(w.wizard.GetCreatedStep(), nullptr);
    EXPECT_EQ(w.Page(), &w.wizard.m_finish) << "the wizard stays for another choice";
    // No process step was added under the batch in the document's database.
    FindChildren(Database(), kClassProcessBase, m_doc->GetBatch()->getID(), TRUE, &steps);
    EXPECT_EQ(steps.GetSize(), 0);
}

TEST_F(BatchSheets, RunBatchStepWizardGivesNullOnCancel)
{
    // The drive is set up before the modal wizard runs, and that wizard's loop delivers its timer.
    // Cancel makes the wizard return nullptr.
    PressWhenShown cancel("Batch Step Wizard", PSBTN_CANCEL);
    EXPECT_EQ(RunBatchStepWizard(m_doc, NULL), nullptr);
}

// ---------------------------------------------------------------------------
// Batch Trigger Wizard

// Batch Properties on the document, modeless.
struct Properties {
    // The sheet is created modeless, so its pages can be read and driven directly.
    explicit Properties(CBatchDoc* doc) : sheet(doc)
    {
        REQUIRE_TRUE(sheet.Create());
        Pump();
    }
    ~Properties()
    {
        // OK may already have destroyed the window, so it is destroyed here only if it still
        // exists.
        if (sheet.m_hWnd)
            sheet.DestroyWindow();
    }
    CBatchDialog sheet;
};

struct TriggerWizard {
    // The caption is passed in, so a modify wizard can be shown. Creation is left to Start, so
    // that Load... can prime the wizard before its window exists.
    explicit TriggerWizard(const char* caption = "Batch Trigger Wizard") : wizard(caption) {}
    void Start()
    {
        REQUIRE_TRUE(wizard.Create());
        Pump();
    }
    ~TriggerWizard() { wizard.DestroyWindow(); }
    CPropertyPage* Page() { return wizard.GetActivePage(); }
    // From the Name page through the Choice page.
    void Choose(const char* name, int kind)
    {
        Page()->SetDlgItemText(IDC_NAME, name);
        Press(wizard, PSBTN_NEXT);
        Page()->SendDlgItemMessage(IDC_TRIGGER_TYPE, CB_SETCURSEL, kind);
        Press(wizard, PSBTN_NEXT);
    }
    CBatchTriggerWizard wizard;
};

TEST_F(BatchSheets, TriggerWizardShowsThePagesOfTheChosenKindOnly)
{
    TriggerWizard w;
    w.Start();
    // The Name page offers Next only once a name has been typed.
    EXPECT_FALSE(Enabled(w.wizard, kNextButton)) << "no name";
    w.Page()->SetDlgItemText(IDC_NAME, "watch");
    Pump();
    EXPECT_TRUE(Enabled(w.wizard, kNextButton));
    Look(w.wizard, "batch_trigger_wizard_name");
    Press(w.wizard, PSBTN_NEXT);
    EXPECT_FALSE(Enabled(w.wizard, kNextButton)) << "no kind chosen";
    w.Page()->SendDlgItemMessage(IDC_TRIGGER_TYPE, CB_SETCURSEL, kChosenSchedule);
    Look(w.wizard, "batch_trigger_wizard_choice");
    Press(w.wizard, PSBTN_NEXT);
    // Choosing Schedule leads to the schedule page, and the caption adds the page's title after "
    // - ".
    EXPECT_EQ(w.Page(), &w.wizard.m_schedule);
    CString caption;
    w.wizard.GetWindowText(caption);
    EXPECT_EQ(caption, "Batch Trigger Wizard - Schedule");
    Look(w.wizard, "batch_trigger_wizard_schedule");
    Press(w.wizard, PSBTN_BACK);
    w.Page()->SendDlgItemMessage(IDC_TRIGGER_TYPE, CB_SETCURSEL, kChosenDirectory);
    Press(w.wizard, PSBTN_NEXT);
    EXPECT_EQ(w.Page(), &w.wizard.m_directory);
    // With Directory chosen the wizard has four pages: the schedule page is removed and Finish
    // moves to index 3.
    EXPECT_EQ(w.wizard.GetPageCount(), 4);
    EXPECT_EQ(w.wizard.GetPageIndex(&w.wizard.m_schedule), -1);
    EXPECT_EQ(w.wizard.GetPageIndex(&w.wizard.m_finish), 3);
}

TEST_F(BatchSheets, DirectoryTriggerTakesTheFolderConditionsAndSummary)
{
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    // A real folder whose name contains a dot, made inside the temp folder and removed at the end
    // of the test.
    std::string dotted = std::string(folder) + "batch.sheets";
    CreateDirectoryA(dotted.c_str(), NULL);
    // The cases check how the directory is read from the text. A file path is cut back to its
    // folder, dots in a folder above do not make it a file, and an existing folder with a dot in
    // its name is kept whole. The summary lists the conditions in a fixed order, whatever order
    // the boxes were ticked in.
    const struct {
        const char* name;
        std::string typed;
        std::vector<UINT> boxes;
        std::string directory;
        unsigned long conditions;
        const char* conditionLines;
    } cases[] = {
        {"file name", "C:\\data.v2\\in\\file.txt", {IDC_MODIFIED_DATE_CHANGE}, "C:\\data.v2\\in",
         FILE_NOTIFY_CHANGE_LAST_WRITE, "\t\t\tModified Date Change\n"},
        {"dots above the folder", "C:\\data.v2\\in", {IDC_SIZE_CHANGE, IDC_FILENAME_CHANGE},
         "C:\\data.v2\\in", FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE,
         "\t\t\tFilename Change\n\t\t\tFile Size Change\n"},
        {"existing folder with a dot", dotted, {IDC_SECURITY_CHANGE, IDC_ATTRIBUTES_CHANGE},
         dotted, FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SECURITY,
         "\t\t\tAttribute Change\n\t\t\tSecurity Change\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TriggerWizard w;
        w.Start();
        w.Choose("watch", kChosenDirectory);
        ASSERT_EQ(w.Page(), &w.wizard.m_directory);
        EXPECT_FALSE(Enabled(w.wizard, kNextButton));
        w.Page()->SetDlgItemText(IDC_PATH, c.typed.c_str());
        // Subdirectories starts unchecked, so this click turns it on, and the summary then reads
        // Yes.
        Click(w.Page(), IDC_SUBDIRECTORIES);
        for (UINT box : c.boxes)
            w.Page()->CheckDlgButton(box, BST_CHECKED);
        Pump();
        EXPECT_TRUE(Enabled(w.wizard, kNextButton));
        Look(w.wizard, "batch_trigger_wizard_directory");
        Press(w.wizard, PSBTN_NEXT);
        ASSERT_EQ(w.Page(), &w.wizard.m_finish);
        EXPECT_EQ(std::string(w.wizard.GetSummary()),
                  "Trigger Type:\t\tDirectory Change\nDirectory to Monitor:\t" + c.directory +
                      "\nMonitor Sub Directories:\tYes\nConditions to Monitor:\n" +
                      c.conditionLines);
        Look(w.wizard, "batch_trigger_wizard_finish");
        Press(w.wizard, PSBTN_FINISH);
        // CreateTrigger builds the trigger, and the CNeoRef holds it while the test checks it.
        CNeoRef<CPTriggerItemBase> made(w.wizard.CreateTrigger());
        CPTriggerDirNotify* trigger = DYNAMIC_DOWNCAST(CPTriggerDirNotify, made.get());
        ASSERT_TRUE(trigger);
        EXPECT_NE(trigger->getID(), 0);
        EXPECT_STREQ(trigger->GetName(), "watch");
        EXPECT_STREQ(trigger->GetDirectory(), c.directory.c_str());
        EXPECT_TRUE(trigger->GetWatchSubtree());
        EXPECT_EQ(trigger->GetChangeFilter(), c.conditions);
    }
    RemoveDirectoryA(dotted.c_str());
}

// A watch without a condition never fires: the wizard's directory page and
// the directory trigger sheet keep the page until one is checked.
TEST_F(BatchSheets, ADirectoryTriggerNeedsACondition)
{
    // Both the wizard's directory page and the trigger sheet show this same message.
    const std::string kNeedsOne = "Please select at least one of the Conditions to monitor: a "
                                  "Directory Change Trigger without one never starts the batch.";
    {
        TriggerWizard w;
        w.Start();
        w.Choose("watch", kChosenDirectory);
        ASSERT_EQ(w.Page(), &w.wizard.m_directory);
        w.Page()->SetDlgItemText(IDC_PATH, "C:\\in");
        Pump();
        // Only messages from this press are counted, so the list is cleared just before it.
        g_messages.clear();
        Press(w.wizard, PSBTN_NEXT);
        EXPECT_EQ(g_messages, std::vector<std::string>{kNeedsOne});
        EXPECT_EQ(w.Page(), &w.wizard.m_directory);
        // Along with the message, the focus moves to the first condition box.
        EXPECT_EQ(GetFocus(), w.Page()->GetDlgItem(IDC_FILENAME_CHANGE)->m_hWnd);
        Click(w.Page(), IDC_SECURITY_CHANGE);
        Press(w.wizard, PSBTN_NEXT);
        EXPECT_EQ(w.Page(), &w.wizard.m_finish);
        // Once a box is ticked, Next goes on without any further message.
        EXPECT_EQ(g_messages.size(), 1u);
    }
    CPTriggerDirNotify* trigger = AddIncomingTrigger(FILE_NOTIFY_CHANGE_SIZE);
    CBatchTriggerDialog sheet(trigger);
    ASSERT_TRUE(sheet.Create());
    Pump();
    CWnd* page = &sheet.m_rules;
    // Clicking unticks the only condition, while the name is changed in the same edit.
    Click(page, IDC_SIZE_CHANGE);
    page->SetDlgItemText(IDC_NAME, "outgoing");
    g_messages.clear();
    Press(sheet, PSBTN_OK);
    EXPECT_EQ(g_messages, std::vector<std::string>{kNeedsOne});
    ASSERT_TRUE(::IsWindow(sheet.m_hWnd)) << "the sheet stays open";
    // The sheet refuses OK as a whole: neither the new name nor the empty filter reaches the
    // trigger.
    EXPECT_STREQ(trigger->GetName(), "incoming") << "nothing is written";
    EXPECT_EQ(trigger->GetChangeFilter(), (unsigned long)FILE_NOTIFY_CHANGE_SIZE);
    Click(page, IDC_ATTRIBUTES_CHANGE);
    Press(sheet, PSBTN_OK);
    // Ticking Attributes alone replaces the Size condition, and this time OK writes both the name
    // and the filter.
    EXPECT_EQ(trigger->GetChangeFilter(), (unsigned long)FILE_NOTIFY_CHANGE_ATTRIBUTES);
    EXPECT_STREQ(trigger->GetName(), "outgoing");
    if (::IsWindow(sheet.m_hWnd))
        sheet.DestroyWindow();
}

TEST_F(BatchSheets, ScheduleTriggerIsANewScheduleACopyOrNothing)
{
    NeoID schedule = StoreTemplate<CPSchedule>("weekdays");
    ASSERT_NE(schedule, 0);
    // A new schedule always gives a trigger. A copy gives one only when a template has been
    // chosen.
    const struct {
        const char* name;
        bool copy;
        const char* chosen;
        bool made;
    } cases[] = {
        {"new schedule", false, NULL, true},
        {"copy of a template", true, "weekdays", true},
        {"copy without a template", true, NULL, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TriggerWizard w;
        w.Start();
        w.Choose("nightly", kChosenSchedule);
        ASSERT_EQ(w.Page(), &w.wizard.m_schedule);
        EXPECT_TRUE(Enabled(w.wizard, kNextButton));
        // The templates list stays disabled until Copy is chosen.
        EXPECT_FALSE(w.Page()->GetDlgItem(IDC_SCHEDULE_TEMPLATES)->IsWindowEnabled());
        if (c.copy) {
            Click(w.Page(), IDC_COPY_SCHEDULE);
            Pump();
            EXPECT_TRUE(w.Page()->GetDlgItem(IDC_SCHEDULE_TEMPLATES)->IsWindowEnabled());
            if (c.chosen)
                Choose(w.Page(), IDC_SCHEDULE_TEMPLATES, c.chosen);
        }
        Press(w.wizard, PSBTN_NEXT);
        CPTriggerItemBase* made = w.wizard.CreateTrigger();
        ASSERT_EQ(made != NULL, c.made);
        if (!made)
            continue;
        EXPECT_EQ(w.wizard.GetSummary(), "Trigger Type:\t\tSchedule\nSchedule Name:\t\tnightly");
        CPTriggerSchedule* trigger = DYNAMIC_DOWNCAST(CPTriggerSchedule, made);
        ASSERT_TRUE(trigger);
        // A trigger made by the wizard is expected to have no new-object mark.
        EXPECT_FALSE(trigger->IsNewObject());
        NeoID copyID = trigger->GetScheduleID();
        EXPECT_NE(copyID, schedule);
        // The trigger is added to the document before the schedule copy is looked up, because the
        // copy is searched for in the document's database.
        m_doc->AddPart(trigger);
        CNeoRef<CPSchedule> copy(trigger->GetSchedule(Database()));
        ASSERT_TRUE(copy);
        EXPECT_STREQ(copy->GetName(), "nightly");
        // The copy takes the trigger's name and has the trigger as its parent, not the template.
        EXPECT_EQ(copy->GetParentID(), trigger->getID());
    }
}

// A schedule trigger read from the server, with its stored schedule copy.
NeoID AddStoredScheduleTrigger(CBatchDoc* doc, const char* name, NeoID* copyID)
{
    // Builds a trigger as if it had been read from the server. Its schedule copy has its
    // new-object mark cleared, so it counts as stored. The caller gets only the ID back and looks
    // the trigger up again.
    CNeoLock lock;
    CPTriggerSchedule* trigger = static_cast<CPTriggerSchedule*>(CPTriggerSchedule::Create());
    trigger->setID(gServerConnection->NewObjectID());
    trigger->SetName(name);
    trigger->SetDescription("its description");
    EXPECT_TRUE(trigger->CreateNewSchedule("old copy", ""));
    *copyID = trigger->GetScheduleID();
    doc->AddPart(trigger);
    CNeoRef<CPSchedule> copy(trigger->GetSchedule(doc->GetDatabase()));
    copy->SetNewObject(FALSE);
    return trigger->getID();
}

TEST_F(BatchSheets, ModifyingAScheduleTriggerGivesItAPrivateCopyAndQueuesTheOld)
{
    NeoID schedule = StoreTemplate<CPSchedule>("month end");
    ASSERT_NE(schedule, 0);
    NeoID oldCopy;
    NeoID id = AddStoredScheduleTrigger(m_doc, "monthly", &oldCopy);
    // The trigger is found again in the document, as the sheets find it.
    CPTriggerSchedule* trigger = static_cast<CPTriggerSchedule*>(m_doc->FindTrigger(id));
    ASSERT_TRUE(trigger);

    TriggerWizard w("Modify Batch Trigger Wizard");
    w.wizard.LoadScheduleTrigger(trigger);
    w.Start();
    // Each page says in the caption bar that the trigger is modified.
    auto caption = [&] {
        CString text;
        w.wizard.GetWindowText(text);
        return std::string(text);
    };
    EXPECT_EQ(caption(), "Modify Batch Trigger Wizard");
    CString name, description;
    w.Page()->GetDlgItemText(IDC_NAME, name);
    w.Page()->GetDlgItemText(IDC_DESCRIPTION_TEXT, description);
    EXPECT_EQ(name, "monthly");
    EXPECT_EQ(description, "its description");
    w.Page()->SetDlgItemText(IDC_NAME, "month end run");
    Press(w.wizard, PSBTN_NEXT);
    // The Choice page opens with the trigger's existing kind selected.
    EXPECT_EQ(w.Page()->SendDlgItemMessage(IDC_TRIGGER_TYPE, CB_GETCURSEL), kChosenSchedule);
    Press(w.wizard, PSBTN_NEXT);
    EXPECT_EQ(caption(), "Modify Batch Trigger Wizard - Schedule");
    Click(w.Page(), IDC_COPY_SCHEDULE);
    Choose(w.Page(), IDC_SCHEDULE_TEMPLATES, "month end");
    Press(w.wizard, PSBTN_NEXT);
    EXPECT_EQ(caption(), "Modify Batch Trigger Wizard - Finish");
    CString heading;
    w.Page()->GetDlgItemText(IDC_SUMMARY_HEADING, heading);
    // The Finish page's heading speaks of a change rather than a new trigger.
    EXPECT_EQ(heading, "The Batch Trigger will be changed to the following properties for you:");
    Look(w.wizard, "batch_trigger_wizard_modify_finish");
    Press(w.wizard, PSBTN_FINISH);
    ASSERT_TRUE(w.wizard.ApplyScheduleTrigger(trigger, m_doc));

    NeoID newCopy = trigger->GetScheduleID();
    EXPECT_NE(newCopy, schedule);
    // Choosing a template gives the trigger a fresh copy that is neither the template nor the old
    // copy.
    EXPECT_NE(newCopy, oldCopy);
    EXPECT_STREQ(trigger->GetName(), "month end run");
    // The old copy is removed from the document's database. Because it was stored, its ID is
    // queued for deletion on the server.
    EXPECT_EQ(CPPersistBase::FindByID(Database(), kClassSchedule, oldCopy), nullptr);
    CNeoRef<CPSchedule> copy(trigger->GetSchedule(Database()));
    ASSERT_TRUE(copy);
    EXPECT_STREQ(copy->GetName(), "month end run");
    EXPECT_EQ(m_doc->GetPendingDeletions(), std::vector<long>{oldCopy});
    EXPECT_FALSE(trigger->IsNewObject()) << "a stored trigger stays deletable on the server";
}

// The names of the periods of a schedule copy in the document.
std::vector<std::string> PeriodsOf(CNeoDatabase* database, NeoID scheduleID)
{
    // Finds the schedule items whose parent is the schedule and returns their names in the order
    // they were found.
    CNeoLock lock;
    CNeoFoundObjects items;
    FindChildren(database, kClassScheduleItem, scheduleID, TRUE, &items);
    std::vector<std::string> names;
    for (int i = 0; i < items.GetSize(); ++i)
        names.push_back((const char*)items.at<CPScheduleItem>(i)->GetName());
    return names;
}

// Modifying a schedule trigger keeps its schedule and periods unless a new
// one is chosen, shows its type greyed with the reason, and renames its
// node and item too.
TEST_F(BatchSheets, ModifyingAScheduleTriggerKeepsItsScheduleUnlessAnotherIsChosen)
{
    // A trigger whose schedule has five periods is modified twice: once leaving the schedule page
    // as it opens, and once with New chosen on it.
    const std::vector<std::string> kPeriods = {"p1", "p2", "p3", "p4", "p5"};
    const struct {
        const char* name;
        UINT choice;  // 0: as the page starts
        bool kept;
    } cases[] = {
        {"as the page starts", 0, true},
        {"a new schedule", IDC_NEW_SCHEDULE, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // AddScheduleTrigger gives the trigger a new schedule copy that has never been stored.
        CPTriggerSchedule* trigger = AddScheduleTrigger(m_doc, c.name, 200, -100);
        ASSERT_TRUE(trigger);
        const NeoID copyID = trigger->GetScheduleID();
        for (const std::string& period : kPeriods) {
            CNeoLock lock;
            // Each period is added to the document's database as a child of the trigger's schedule
            // copy.
            CPScheduleItem* item = static_cast<CPScheduleItem*>(CPScheduleItem::Create());
            item->setID(m_connection.NewObjectID());
            item->SetParentID(copyID);
            item->SetName(period.c_str());
            Database()->addObject(item, TRUE, NULL);
            item->unrefer();
        }
        ASSERT_EQ(PeriodsOf(Database(), copyID), kPeriods);

        TriggerWizard w("Modify Batch Trigger Wizard");
        w.wizard.LoadScheduleTrigger(trigger);
        w.Start();
        w.Page()->SetDlgItemText(IDC_NAME, "renamed");
        Press(w.wizard, PSBTN_NEXT);
        ASSERT_EQ(w.Page(), &w.wizard.m_choice);
        // The kind cannot change while a trigger is modified: the list is disabled and the note
        // explaining why is shown.
        EXPECT_FALSE(w.Page()->GetDlgItem(IDC_TRIGGER_TYPE)->IsWindowEnabled());
        EXPECT_TRUE(w.Page()->GetDlgItem(IDC_TRIGGER_TYPE_FIXED)->IsWindowVisible());
        EXPECT_TRUE(Enabled(w.wizard, kNextButton));
        Look(w.wizard, "batch_trigger_wizard_modify_choice");
        Press(w.wizard, PSBTN_NEXT);
        ASSERT_EQ(w.Page(), &w.wizard.m_schedule);
        // Keep is shown and checked when the page opens, and the templates list starts disabled.
        EXPECT_TRUE(w.Page()->GetDlgItem(IDC_KEEP_SCHEDULE)->IsWindowVisible());
        EXPECT_TRUE(w.Page()->IsDlgButtonChecked(IDC_KEEP_SCHEDULE));
        EXPECT_FALSE(w.Page()->GetDlgItem(IDC_SCHEDULE_TEMPLATES)->IsWindowEnabled());
        Look(w.wizard, "batch_trigger_wizard_modify_schedule");
        if (c.choice)
            Click(w.Page(), c.choice);
        Press(w.wizard, PSBTN_NEXT);
        Press(w.wizard, PSBTN_FINISH);
        ASSERT_TRUE(w.wizard.ApplyScheduleTrigger(trigger, m_doc));
        EXPECT_STREQ(trigger->GetName(), "renamed");
        // Keeping the schedule keeps its ID and all five periods. A new schedule gets another ID
        // and no periods. Neither case queues a deletion, because AddScheduleTrigger's copies were
        // never stored.
        EXPECT_EQ(trigger->GetScheduleID() == copyID, c.kept);
        EXPECT_EQ(PeriodsOf(Database(), trigger->GetScheduleID()),
                  c.kept ? kPeriods : std::vector<std::string>{});
        EXPECT_TRUE(m_doc->GetPendingDeletions().empty()) << "no copy was stored";
    }
    CPTriggerSchedule* trigger = static_cast<CPTriggerSchedule*>(m_doc->FirstTrigger());
    ASSERT_TRUE(trigger);
    const NeoID copyID = trigger->GetScheduleID();
    {
        // With no caption the drive follows the active window: the name is typed, Next is pressed
        // through Choice and Schedule, and then Finish.
        DriveWhenShown modify(NULL, {Type(IDC_NAME, "nightly"), PressButton(PSBTN_NEXT),
                                     PressButton(PSBTN_NEXT), PressButton(PSBTN_NEXT),
                                     PressButton(PSBTN_FINISH)});
        EXPECT_TRUE(ModifyTrigger(m_doc, trigger, NULL));
    }
    EXPECT_EQ(trigger->GetScheduleID(), copyID);
    // The rename also changes the label on the trigger's node in the diagram.
    auto* node = DYNAMIC_DOWNCAST(CBatchDiagramNode, m_doc->FindDiagramObject(trigger));
    ASSERT_TRUE(node);
    EXPECT_STREQ(node->GetLabel()->GetText(), "nightly");
    Properties p(m_doc);
    // The Rules list shows a schedule trigger by the name of its schedule copy, which the rename
    // changed as well.
    EXPECT_EQ(TriggerRows(&p.sheet.m_rules).front(), "Schedule|nightly") << "its schedule copy took the name";
}

TEST_F(BatchSheets, ModifyingADirectoryTriggerStartsFromItsSettings)
{
    CPTriggerDirNotify* trigger = AddIncomingTrigger(FILE_NOTIFY_CHANGE_SIZE);
    TriggerWizard w("Modify Batch Trigger Wizard");
    w.wizard.LoadDirectoryTrigger(trigger);
    w.Start();
    Press(w.wizard, PSBTN_NEXT);
    EXPECT_FALSE(w.Page()->GetDlgItem(IDC_TRIGGER_TYPE)->IsWindowEnabled()) << "the type stays";
    Press(w.wizard, PSBTN_NEXT);
    ASSERT_EQ(w.Page(), &w.wizard.m_directory);
    EXPECT_TRUE(Enabled(w.wizard, kNextButton));
    EXPECT_TRUE(w.Page()->IsDlgButtonChecked(IDC_SIZE_CHANGE));
    w.Page()->SetDlgItemText(IDC_PATH, "C:\\out");
    Press(w.wizard, PSBTN_NEXT);
    Press(w.wizard, PSBTN_FINISH);
    w.wizard.ApplyDirectoryTrigger(trigger);
    EXPECT_STREQ(trigger->GetDirectory(), "C:\\out");
    EXPECT_STREQ(trigger->GetName(), "incoming");
    EXPECT_EQ(trigger->GetChangeFilter(), (unsigned long)FILE_NOTIFY_CHANGE_SIZE);
}

// ---------------------------------------------------------------------------
// Batch Properties

TEST_F(BatchSheets, RulesListEveryTriggerAndRemoveQueuesStoredOnes)
{
    // The triggers are one read as stored, a schedule trigger never stored, and a directory
    // trigger marked as new.
    NeoID storedCopy;
    NeoID stored = AddStoredScheduleTrigger(m_doc, "stored", &storedCopy);
    CPTriggerSchedule* fresh = static_cast<CPTriggerSchedule*>(CPTriggerSchedule::Create());
    fresh->setID(m_connection.NewObjectID());
    fresh->SetName("fresh");
    ASSERT_TRUE(fresh->CreateNewSchedule("fresh schedule", ""));
    m_doc->AddPart(fresh);
    CPTriggerDirNotify* watch = static_cast<CPTriggerDirNotify*>(CPTriggerDirNotify::Create());
    watch->setID(m_connection.NewObjectID());
    watch->SetDirectory("C:\\in");
    watch->SetNewObject(TRUE);
    m_doc->AddPart(watch);

    Properties p(m_doc);
    CWnd* rules = &p.sheet.m_rules;
    // A schedule trigger's row shows its schedule copy's name, and a directory trigger's row shows
    // its directory.
    EXPECT_EQ(TriggerRows(rules), (std::vector<std::string>{"Schedule|old copy",
                                                           "Schedule|fresh schedule",
                                                           "Directory Change|C:\\in"}));
    Look(p.sheet, "batch_properties_rules");
    SelectRow(rules, 0);
    SelectRow(rules, 2);
    // OnRemove takes out every selected row. Only the stored trigger is queued for deletion on the
    // server.
    p.sheet.m_rules.OnRemove();
    EXPECT_EQ(TriggerRows(rules), std::vector<std::string>{"Schedule|fresh schedule"});
    EXPECT_EQ(m_doc->GetPendingDeletions(), std::vector<long>{stored})
        << "the never-stored directory trigger is not queued";
    EXPECT_EQ(m_doc->FindTrigger(stored), nullptr);
}

TEST_F(BatchSheets, RulesAddAndModifyTriggersThroughTheWizard)
{
    CPTriggerDirNotify* watch = AddIncomingTrigger(FILE_NOTIFY_CHANGE_FILE_NAME);
    // The flag is cleared after the trigger has been added, so that IsModified below reflects only
    // what the wizard changed.
    m_doc->SetModifiedFlag(FALSE);
    Properties p(m_doc);
    CWnd* rules = &p.sheet.m_rules;
    SelectRow(rules, 0);
    {
        // The sheet's window is passed as the one to pass over, so the drive waits for the wizard
        // that opens on top of the sheet. The steps are Next through Name and Choice, then the
        // path, Next and Finish.
        DriveWhenShown modify(NULL,
                              {PressButton(PSBTN_NEXT), PressButton(PSBTN_NEXT),
                               Type(IDC_PATH, "D:\\drop"), PressButton(PSBTN_NEXT),
                               PressButton(PSBTN_FINISH)},
                              p.sheet.m_hWnd);
        p.sheet.m_rules.OnProperties();
    }
    EXPECT_EQ(TriggerRows(rules), std::vector<std::string>{"Directory Change|D:\\drop"});
    // Modifying the trigger keeps the name it had.
    EXPECT_STREQ(watch->GetName(), "incoming") << "the name starts as it was";
    EXPECT_TRUE(m_doc->IsModified());
    {
        // Adding a trigger runs the whole wizard: name, the Directory kind, a path, the Size
        // condition, and Finish.
        DriveWhenShown add(NULL,
                           {Type(IDC_NAME, "added"), PressButton(PSBTN_NEXT),
                            Pick(IDC_TRIGGER_TYPE, kChosenDirectory), PressButton(PSBTN_NEXT),
                            Type(IDC_PATH, "E:\\more"), Tick(IDC_SIZE_CHANGE), PressButton(PSBTN_NEXT),
                            PressButton(PSBTN_FINISH)},
                           p.sheet.m_hWnd);
        p.sheet.m_rules.OnAdd();
    }
    EXPECT_EQ(TriggerRows(rules), (std::vector<std::string>{"Directory Change|D:\\drop",
                                                           "Directory Change|E:\\more"}));
}

TEST_F(BatchSheets, RulesWriteNameAndAccountAndTestTheAccount)
{
    CPBatch* batch = m_doc->GetBatch();
    // A batch with an account opens with Impersonate checked and Test Access enabled.
    batch->SetAccount("DOMAIN\\ops");
    batch->SetPassword("secret");
    {
        Properties p(m_doc);
        CWnd* rules = &p.sheet.m_rules;
        EXPECT_TRUE(rules->IsDlgButtonChecked(IDC_IMPERSONATE));
        EXPECT_TRUE(rules->GetDlgItem(IDC_TEST_ACCESS)->IsWindowEnabled());
        // Test Access checks the fields in order: a User ID that is empty after trimming, then a
        // missing password, and only then a logon, which fails here with the system's own text.
        const struct {
            const char* user;
            const char* password;
            std::string message;
        } cases[] = {
            {"  ", "x", "The impersonation test determines if the users account has access to "
                        "the specified executable file.\n\nThe test failed because no 'User "
                        "ID:' was specified.\n\nPlease specify a valid 'User ID:'"},
            {"ops", "", "The impersonation test determines if the users account has access to "
                        "the specified executable file.\n\nThe test failed because no "
                        "'Password:' was specified.\n\nPlease specify a valid 'Password:'"},
            {" DOMAIN\\ops ", "x", "The impersonation test failed.\nSeveral security related factors could "
                                   "have contributed to the failure. \n\nMessage:\n" +
                                   std::string(SystemErrorText(ERROR_NONE_MAPPED))},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.user);
            g_messages.clear();
            rules->SetDlgItemText(IDC_USER_ID, c.user);
            rules->SetDlgItemText(IDC_PASSWORD, c.password);
            p.sheet.m_rules.OnTestAccess();
            EXPECT_EQ(g_messages, std::vector<std::string>{c.message});
        }
        CString trimmed;
        rules->GetDlgItemText(IDC_USER_ID, trimmed);
        // The test leaves the User ID field trimmed.
        EXPECT_EQ(trimmed, "DOMAIN\\ops");
        rules->SendMessage(WM_COMMAND, ID_HELP);
        // Help on the page asks for the help context of the Rules dialog.
        EXPECT_EQ(TheTestApp().m_lastHelpData, (DWORD_PTR)(0x20000 + IDD_BATCH_RULES));

        rules->SetDlgItemText(IDC_NAME, "renamed batch");
        // Unchecking the box by message sends no notification, so BN_CLICKED is sent to let the
        // page disable the account fields.
        rules->CheckDlgButton(IDC_IMPERSONATE, BST_UNCHECKED);
        rules->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_IMPERSONATE, BN_CLICKED),
                           (LPARAM)rules->GetDlgItem(IDC_IMPERSONATE)->m_hWnd);
        EXPECT_FALSE(rules->GetDlgItem(IDC_USER_ID)->IsWindowEnabled());
        Press(p.sheet, PSBTN_OK);
    }
    EXPECT_STREQ(batch->GetName(), "renamed batch");
    // With Impersonate off, OK clears both the account and the password.
    EXPECT_STREQ(batch->GetAccount(), "");
    EXPECT_STREQ(batch->GetPassword(), "");
}

// A rename made elsewhere, which the window takes as its title, is the
// name Batch Properties shows and writes back: OK keeps it.
TEST_F(BatchSheets, ANameTakenFromARenameElsewhereStaysThroughBatchProperties)
{
    // The title taken from elsewhere is what the Name field shows, and OK writes it to the batch
    // as well.
    m_doc->SetTitleText("renamed elsewhere");
    {
        Properties p(m_doc);
        CString shown;
        p.sheet.m_rules.GetDlgItemText(IDC_NAME, shown);
        EXPECT_STREQ(shown, "renamed elsewhere");
        Press(p.sheet, PSBTN_OK);
    }
    EXPECT_STREQ(m_doc->GetTitle(), "renamed elsewhere");
    EXPECT_STREQ(m_doc->GetBatch()->GetName(), "renamed elsewhere");
}

// A name typed in Batch Properties and not saved yet is not lost to a
// rename made elsewhere: the window keeps it, and the save asks before it
// stores it over the new name. No keeps it unsaved; Yes stores it.
TEST_F(BatchSheets, ANameTypedHereIsNotLostToARenameElsewhere)
{
    // The batch is saved once so that it exists on the server, and the name typed in Batch
    // Properties becomes the window's title.
    m_doc->SetTitle("");
    m_doc->SetBatchName("nightly");
    AddScheduleTrigger(m_doc, "start", 200, -100);
    AddProcessStep(m_doc, "step", "exit 0", 200, -400);
    ASSERT_TRUE(m_doc->OnSaveDocument(NULL));
    const long id = m_doc->GetObjectID();
    {
        Properties p(m_doc);
        p.sheet.m_rules.SetDlgItemText(IDC_NAME, "typed here");
        Look(p.sheet, "batch_properties_typed_name");
        Press(p.sheet, PSBTN_OK);
    }
    ASSERT_STREQ(m_doc->GetTitle(), "typed here");
    // Another console renames the batch; the navigator hands the window the
    // server's new name.
    ASSERT_EQ(m_connection.RenameObject(id, "renamed elsewhere"), kDone);
    // The window keeps the name typed here, even though it was told about the new name.
    m_doc->SetTitleText("renamed elsewhere");
    EXPECT_STREQ(m_doc->GetTitle(), "typed here");
    EXPECT_STREQ(m_doc->GetBatch()->GetName(), "typed here");
    // Reads the batch from the server into a scratch database, to see which name is stored there.
    auto storedName = [&] {
        CNeoLock lock;
        ConsoleDatabase scratch;
        m_connection.GetObjectByID(scratch.get(), kClassBatch, id);
        CNeoRef<CPPersistBase> batch(scratch.Find(kClassBatch, id));
        return batch ? std::string(batch->GetName()) : std::string("(none)");
    };
    // No comes first, because the save that follows Yes stores the typed name.
    for (int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer == IDNO ? "No" : "Yes");
        g_answer = answer;
        g_messages.clear();
        // With No the save fails, and with Yes it succeeds. Either way it asks exactly once.
        EXPECT_EQ(!!m_doc->OnSaveDocument(NULL), answer == IDYES);
        ASSERT_EQ(g_messages.size(), 1u);
        EXPECT_EQ(g_messages[0].find("The batch job \"typed here\" was changed on the server"), 0u) << g_messages[0];
        EXPECT_EQ(storedName(), answer == IDNO ? "renamed elsewhere" : "typed here");
    }
}

// Test Access passes only an account the batch's steps could run as: where
// the server's logon proves nothing (under Wine any account logs on), an
// account that does not exist fails the test, as it fails the steps. A pass
// is said with the information icon, a failure with the error icon.
TEST_F(BatchSheets, TestAccessPassesOnlyAnAccountTheStepsCanRunAs)
{
    char current[256] = "";
    DWORD size = sizeof current;
    // The account the test runs as is the one expected to pass.
    ASSERT_TRUE(GetUserNameA(current, &size));
    const struct {
        std::string user;
        std::string message;
        UINT icon;
    } cases[] = {
        {"nosuchuser",
         "The impersonation test failed.\nSeveral security related factors could have "
         "contributed to the failure. \n\nMessage:\n" +
             std::string(SystemErrorText(ERROR_NONE_MAPPED)),
         MB_ICONERROR},
        {current, "Congratulations!\n\nThe account details are valid and can be used for impersonation",
         MB_ICONINFORMATION},
    };
    Properties p(m_doc);
    CWnd* rules = &p.sheet.m_rules;
    // Impersonate is turned on with its notification, so that the account fields and Test Access
    // are enabled.
    rules->CheckDlgButton(IDC_IMPERSONATE, BST_CHECKED);
    rules->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_IMPERSONATE, BN_CLICKED),
                       (LPARAM)rules->GetDlgItem(IDC_IMPERSONATE)->m_hWnd);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        rules->SetDlgItemText(IDC_USER_ID, c.user.c_str());
        rules->SetDlgItemText(IDC_PASSWORD, "secret");
        g_messages.clear();
        g_icons.clear();
        // The button is clicked with BM_CLICK, so the page's own click path runs the test.
        rules->GetDlgItem(IDC_TEST_ACCESS)->SendMessage(BM_CLICK);
        Pump();
        EXPECT_EQ(g_messages, std::vector<std::string>{c.message});
        EXPECT_EQ(g_icons, std::vector<UINT>{c.icon});
    }
}

// A password the server withheld shows as a mask; the batch keeps it until
// one is typed over it, and the account test says that the stored one
// cannot be tested there. Typing in the User ID empties the mask: the
// other account does not get the stored password.
TEST_F(BatchSheets, AWithheldPasswordShowsAMaskAndChangesOnlyWhenTyped)
{
    // Each case starts from a batch whose password was withheld, then leaves the password alone,
    // types over it, clears it, or changes the User ID.
    const struct {
        const char* name;
        const char* typed;        // NULL: nothing typed
        const char* typedInUser;  // appended to the User ID; NULL: nothing
    } cases[] = {{"untouched", NULL, NULL},
                 {"typed over", "new secret", NULL},
                 {"typed away", "", NULL},
                 {"account changed", NULL, "2"}};
    // Posts each character as WM_CHAR, the way keystrokes arrive, so the edit and the page react
    // as they would to typing.
    auto type = [](HWND edit, const char* text) {
        for (const char* at = text; *at; ++at)
            ::PostMessage(edit, WM_CHAR, (WPARAM)(unsigned char)*at, 0);
        Pump();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPBatch* batch = m_doc->GetBatch();
        batch->SetAccount("DOMAIN\\ops");
        batch->SetPassword("stored");
        // After this, the sheet has only a mask to show and not the stored password.
        WithholdPasswords(batch);
        {
            Properties p(m_doc);
            CWnd* rules = &p.sheet.m_rules;
            CString shown;
            rules->GetDlgItemText(IDC_PASSWORD, shown);
            EXPECT_FALSE(shown.IsEmpty());
            HWND edit = rules->GetDlgItem(IDC_PASSWORD)->m_hWnd;
            if (c.typed) {
                ::SendMessage(edit, EM_SETSEL, 0, -1);
                ::SendMessage(edit, WM_CHAR, '\b', 0);
                type(edit, c.typed);
            } else if (c.typedInUser) {
                HWND user = rules->GetDlgItem(IDC_USER_ID)->m_hWnd;
                ::SendMessage(user, EM_SETSEL, ::GetWindowTextLength(user), ::GetWindowTextLength(user));
                type(user, c.typedInUser);
                rules->GetDlgItemText(IDC_PASSWORD, shown);
                EXPECT_TRUE(shown.IsEmpty()) << (LPCTSTR)shown;
            } else {
                g_messages.clear();
                rules->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TEST_ACCESS, BN_CLICKED),
                                   (LPARAM)rules->GetDlgItem(IDC_TEST_ACCESS)->m_hWnd);
                ASSERT_EQ(g_messages.size(), 1u);
                // The test cannot check a withheld password, so it says so and puts the focus on
                // the password field.
                EXPECT_EQ(g_messages[0].find("The stored password cannot be tested here"), 0u)
                    << g_messages[0];
                EXPECT_EQ(::GetFocus(), edit);
            }
            Press(p.sheet, PSBTN_OK);
        }
        if (c.typedInUser) {
            EXPECT_STREQ(batch->GetAccount(), "DOMAIN\\ops2");
            // A changed account does not keep the stored password.
            EXPECT_FALSE(batch->HasPassword());
        } else if (c.typed) {
            EXPECT_STREQ(batch->GetAccount(), "DOMAIN\\ops");
            EXPECT_STREQ(batch->GetPassword(), c.typed);
        } else {
            EXPECT_STREQ(batch->GetAccount(), "DOMAIN\\ops");
            // Left untouched, the batch still has a password, although none can be read from it
            // here.
            EXPECT_TRUE(batch->HasPassword());
            EXPECT_STREQ(batch->GetPassword(), "");
        }
    }
}

TEST_F(BatchSheets, SystemErrorTextNeverShowsAnEmptyMessage)
{
    // The system's own text where it has one, else the number.
    CString denied = SystemErrorText(ERROR_ACCESS_DENIED);
    EXPECT_FALSE(denied.IsEmpty());
    EXPECT_EQ(denied.Find("Error "), -1) << (LPCTSTR)denied;
    // A code with no system text gives "Error " followed by the code in decimal: 0x2000ABCD is
    // 536870912 + 43981 = 536914893.
    EXPECT_EQ(SystemErrorText(0x2000ABCD), "Error 536914893");
}

TEST_F(BatchSheets, DefaultAgentsListSelectedAndAvailableAndApplyTheOrder)
{
    NeoID alpha = StoreTemplate<CPAgent>("alpha");
    NeoID beta = StoreTemplate<CPAgent>("beta");
    // A second agent named "beta", with its own ID.
    NeoID twin = StoreTemplate<CPAgent>("beta");
    NeoID gamma = StoreTemplate<CPAgent>("gamma");
    ASSERT_TRUE(alpha && beta && twin && gamma);
    PersistentIdArray& defaults = m_doc->GetBatch()->GetDefaultAgents();
    defaults.RemoveAll();
    CPAgent chosen;
    chosen.setID(beta);
    defaults.Append(&chosen);

    Properties p(m_doc);
    p.sheet.SetActivePage(&p.sheet.m_agents);
    Pump();
    CWnd* page = &p.sheet.m_agents;
    std::vector<std::string> available = ListBoxTexts(page, IDC_AVAILABLE_AGENTS);
    EXPECT_EQ(ListBoxTexts(page, IDC_SELECTED_AGENTS), std::vector<std::string>{"beta"});
    // The Available list hides every agent that has the name of a selected one, so neither "beta"
    // appears.
    EXPECT_EQ(std::count(available.begin(), available.end(), "beta"), 0)
        << "an agent named as a selected one is hidden";
    EXPECT_EQ(std::count(available.begin(), available.end(), "alpha"), 1);
    EXPECT_EQ(std::count(available.begin(), available.end(), "gamma"), 1);
    Look(p.sheet, "batch_properties_agents");

    int at = (int)page->SendDlgItemMessage(IDC_AVAILABLE_AGENTS, LB_FINDSTRINGEXACT, (WPARAM)-1,
                                           (LPARAM) "gamma");
    // For a list that allows several selections, LB_SETSEL takes the state in wParam and the index
    // in lParam.
    page->SendDlgItemMessage(IDC_AVAILABLE_AGENTS, LB_SETSEL, TRUE, at);
    p.sheet.m_agents.OnAdd();
    EXPECT_EQ(ListBoxTexts(page, IDC_SELECTED_AGENTS), (std::vector<std::string>{"beta", "gamma"}));
    // An index of -1 applies to every item: this line clears the selection, and the next one
    // selects only the first row.
    page->SendDlgItemMessage(IDC_SELECTED_AGENTS, LB_SETSEL, FALSE, -1);
    page->SendDlgItemMessage(IDC_SELECTED_AGENTS, LB_SETSEL, TRUE, 0);
    p.sheet.m_agents.OnRemove();
    EXPECT_EQ(ListBoxTexts(page, IDC_SELECTED_AGENTS), std::vector<std::string>{"gamma"});
    // Everything moved out of a list takes its button away.
    page->SendDlgItemMessage(IDC_SELECTED_AGENTS, LB_SETSEL, TRUE, -1);
    p.sheet.m_agents.OnRemove();
    EXPECT_FALSE(page->GetDlgItem(IDC_REMOVE)->IsWindowEnabled());
    at = (int)page->SendDlgItemMessage(IDC_AVAILABLE_AGENTS, LB_FINDSTRINGEXACT, (WPARAM)-1,
                                       (LPARAM) "alpha");
    page->SendDlgItemMessage(IDC_AVAILABLE_AGENTS, LB_SETSEL, FALSE, -1);
    page->SendDlgItemMessage(IDC_AVAILABLE_AGENTS, LB_SETSEL, TRUE, at);
    p.sheet.m_agents.OnAdd();
    Press(p.sheet, PSBTN_OK);
    // After OK the defaults hold only alpha, the one agent added after all the removals.
    ASSERT_EQ(defaults.GetCount(), 1);
    ConsoleDatabase agents;
    {
        CNeoLock lock;
        m_connection.GetObjectsByClass(agents.get(), 0, kClassAgent);
    }
    // The first default is resolved by its ID among the agents read from the server.
    CNeoRef<CPPersistBase> first(defaults.FindObjectAt(0, agents.get(), kClassAgent));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->getID(), alpha);
}

// Apply follows the changes: grey as the sheet opens and while its pages are
// only looked at, offered once the name is typed in, a trigger removed or an
// agent added, and kept while the pages are turned; grey again once applied.
TEST_F(BatchSheets, ApplyIsOfferedOnceSomethingChanged)
{
    ASSERT_NE(StoreTemplate<CPAgent>("alpha"), 0);
    AddIncomingTrigger(FILE_NOTIFY_CHANGE_FILE_NAME);
    Properties p(m_doc);
    CWnd* rules = &p.sheet.m_rules;
    CWnd* agents = &p.sheet.m_agents;
    auto show = [&](CPropertyPage* page) {
        p.sheet.SetActivePage(page);
        Pump();
    };
    // ApplyAfterEach runs the steps in order and records after each one whether Apply is enabled.
    // Looking at pages never offers Apply, while a change offers it until it is applied.
    const std::vector<SheetStep> steps = {
        {"opened", [] {}},
        {"Default Agents shown", [&] { show(&p.sheet.m_agents); }},
        {"Rules shown", [&] { show(&p.sheet.m_rules); }},
        {"the name typed", [&] { rules->SetDlgItemText(IDC_NAME, "renamed"); }},
        {"Default Agents shown", [&] { show(&p.sheet.m_agents); }},
        {"Rules shown", [&] { show(&p.sheet.m_rules); }},
        {"applied", [&] { Press(p.sheet, PSBTN_APPLYNOW); }},
        {"a trigger removed",
         [&] {
             SelectRow(rules, 0);
             Click(rules, IDC_REMOVE);
         }},
        {"applied", [&] { Press(p.sheet, PSBTN_APPLYNOW); }},
        {"Default Agents shown", [&] { show(&p.sheet.m_agents); }},
        {"an agent added",
         [&] {
             agents->SendDlgItemMessage(IDC_AVAILABLE_AGENTS, LB_SETSEL, TRUE, 0);
             Click(agents, IDC_ADD);
         }},
    };
    EXPECT_EQ(ApplyAfterEach(p.sheet.m_hWnd, steps), (std::vector<std::string>{
                        "opened: grey", "Default Agents shown: grey", "Rules shown: grey",
                        "the name typed: Apply", "Default Agents shown: Apply", "Rules shown: Apply",
                        "applied: grey", "a trigger removed: Apply", "applied: grey",
                        "Default Agents shown: grey", "an agent added: Apply"}));
    EXPECT_STREQ(m_doc->GetBatch()->GetName(), "renamed");
    // The trigger removed before the second apply really is gone from the document.
    EXPECT_EQ(m_doc->FirstTrigger(), nullptr);
}

TEST_F(BatchSheets, OkInTheSheetsMarksTheBatchModified)
{
    {
        // Pressing OK with nothing changed is still expected to mark the batch as modified.
        PressWhenShown ok("Batch Properties", PSBTN_OK);
        EXPECT_TRUE(RunBatchProperties(m_doc, NULL));
    }
    EXPECT_TRUE(m_doc->IsModified());
    m_doc->SetModifiedFlag(FALSE);
    CPTriggerDirNotify* trigger = static_cast<CPTriggerDirNotify*>(CPTriggerDirNotify::Create());
    trigger->setID(m_connection.NewObjectID());
    trigger->SetChangeFilter(FILE_NOTIFY_CHANGE_FILE_NAME);
    m_doc->AddPart(trigger);
    m_doc->SetModifiedFlag(FALSE);
    {
        // The trigger sheet's caption is the title passed to it, "incoming".
        PressWhenShown ok("incoming", PSBTN_OK);
        EXPECT_TRUE(RunDirectoryTriggerSheet(m_doc, trigger, "incoming", NULL));
    }
    EXPECT_TRUE(m_doc->IsModified());
}

// ---------------------------------------------------------------------------
// Cancel in every sheet and wizard of a batch

// What a sheet may change in a batch document: the batch with all its parts
// (as the image of a copy), the title, the modified mark and the pending
// deletions.
struct DocumentState {
    // The batch and all its parts, written as an image and passed through ImageWithoutSalt before
    // it is compared.
    std::vector<unsigned char> parts;
    std::string title;
    BOOL modified;
    std::vector<long> pending;
    bool operator==(const DocumentState& other) const
    {
        return parts == other.parts && title == other.title && modified == other.modified &&
               pending == other.pending;
    }
};

DocumentState StateOf(CBatchDoc* doc)
{
    // Writes the batch and its parts from the document's database into an image, under the lock.
    CNeoLock lock;
    CNeoImageWriter writer;
    writer.start();
    CopyIntoImage(&writer, doc->GetDatabase(), doc->GetBatch(), FALSE);
    unsigned long length = 0;
    const unsigned char* bytes = writer.finish(&length);
    return {ImageWithoutSalt(std::vector<unsigned char>(bytes, bytes + length)), (LPCTSTR)doc->GetTitle(),
            doc->IsModified(), doc->GetPendingDeletions()};
}

// The sheet's current page as the step acts on it.
HWND CurrentPage(HWND sheet)
{
    return (HWND)SendMessage(sheet, PSM_GETCURRENTPAGEHWND, 0, 0);
}

// A click on a button of the current page.
DriveWhenShown::Step ClickOnPage(UINT id)
{
    // Sends BN_CLICKED directly to the current page, as if the button had been clicked.
    return [id](HWND sheet) {
        HWND page = CurrentPage(sheet);
        SendMessage(page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(page, id));
    };
}

// The three ways to cancel a sheet: its button, Escape, the close box.
DriveWhenShown::Step CancelButton()
{
    return PressButton(PSBTN_CANCEL);
}
DriveWhenShown::Step EscapeKey()
{
    // Escape goes to the control that has the focus when it lies inside the sheet, and to the
    // sheet itself otherwise.
    return [](HWND sheet) {
        HWND focus = GetFocus();
        PostMessage(focus && IsChild(sheet, focus) ? focus : sheet, WM_KEYDOWN, VK_ESCAPE, 0);
    };
}
DriveWhenShown::Step CloseBox()
{
    // SC_CLOSE is what a click on the close box sends.
    return [](HWND sheet) { PostMessage(sheet, WM_SYSCOMMAND, SC_CLOSE, 0); };
}

TEST_F(BatchSheets, CancelLeavesTheBatchAsTheSheetFoundIt)
{
    NeoID copyID;
    // The document holds a stored schedule trigger, a directory trigger, a process step and a
    // script step, so that every sheet has a part to open.
    const NeoID stored = AddStoredScheduleTrigger(m_doc, "stored", &copyID);
    CPTriggerDirNotify* watch = static_cast<CPTriggerDirNotify*>(CPTriggerDirNotify::Create());
    watch->setID(m_connection.NewObjectID());
    watch->SetName("incoming");
    watch->SetDirectory("C:\\in");
    m_doc->AddPart(watch);
    const NeoID watchID = watch->getID();
    // Steps are opened through their diagram keys, as a double click on their nodes would open
    // them.
    const LONG processKey = AddProcessStep(m_doc, "copy", "copy a b", 600, -100)->GetDiagramKey();
    const LONG scriptKey = AddScriptStep(m_doc, "report", 600, -600)->GetDiagramKey();
    // A Cancel may give the document its database back as new objects: the
    // sheets find their parts afresh.
    auto trigger = [this](NeoID id) { return m_doc->FindTrigger(id); };
    m_doc->GetBatch()->SetAccount("ops");
    m_doc->GetBatch()->SetPassword("secret");
    // The account and the modified flag are set before any state is taken, so every Cancel must
    // leave them as they are.
    m_doc->SetModifiedFlag(FALSE);

    const char kProperties[] = "Batch Properties";
    // Changes three fields on the Rules page and then switches to the second page, so the Cancel
    // comes from another page.
    const std::vector<DriveWhenShown::Step> kRenameAndLeave = {
        Type(IDC_NAME, "renamed"), Type(IDC_DESCRIPTION_TEXT, "changed"), Type(IDC_USER_ID, "other"),
        [](HWND sheet) { PostMessage(sheet, PSM_SETCURSEL, 1, 0); }};
    // An index of -1 selects every row, and Remove then takes every trigger out of the list.
    const std::vector<DriveWhenShown::Step> kRemoveTriggers = {
        [](HWND sheet) { ListView_SetItemState(GetDlgItem(CurrentPage(sheet), IDC_TRIGGER_LIST), -1,
                                               LVIS_SELECTED, LVIS_SELECTED); },
        ClickOnPage(IDC_REMOVE)};
    CString name;
    struct Case {
        const char* what;
        const char* caption;  // NULL: a wizard, the active window
        std::vector<DriveWhenShown::Step> edits;
        DriveWhenShown::Step cancel;
        std::function<BOOL()> run;  // the sheet's answer
    } cases[] = {
        {"Batch Properties, renamed, Cancel", kProperties, kRenameAndLeave, CancelButton(),
         [&] { return RunBatchProperties(m_doc, NULL); }},
        {"Batch Properties, renamed, Escape", kProperties, kRenameAndLeave, EscapeKey(),
         [&] { return RunBatchProperties(m_doc, NULL); }},
        {"Batch Properties, renamed, close box", kProperties, kRenameAndLeave, CloseBox(),
         [&] { return RunBatchProperties(m_doc, NULL); }},
        {"Batch Properties, triggers removed, Cancel", kProperties, kRemoveTriggers, CancelButton(),
         [&] { return RunBatchProperties(m_doc, NULL); }},
        {"Directory Change Trigger Properties", "incoming", {Type(IDC_NAME, "outgoing")}, EscapeKey(),
         [&] {
             return RunDirectoryTriggerSheet(m_doc, static_cast<CPTriggerDirNotify*>(trigger(watchID)), "incoming",
                                             NULL);
         }},
        {"Schedule Trigger Properties", "stored", {Type(IDC_NAME, "other")}, CloseBox(),
         [&] {
             return RunScheduleTriggerSheet(m_doc, static_cast<CPTriggerSchedule*>(trigger(stored)), "stored", NULL);
         }},
        {"Process Step Properties", "Process Step Properties", {Type(IDC_NAME, "other")}, CancelButton(),
         [&] {
             return m_doc->RunPartProperties(processKey, kBatchClassProcessStep, "Process Step Properties", name);
         }},
        {"Server Script Step Properties", "Server Script Step Properties", {Type(IDC_NAME, "other")}, EscapeKey(),
         [&] {
             return m_doc->RunPartProperties(scriptKey, kBatchClassScriptStep, "Server Script Step Properties",
                                             name);
         }},
        {"Batch Step Wizard", NULL, {PressButton(PSBTN_NEXT), Type(IDC_NAME, "step"), PressButton(PSBTN_NEXT)},
         CancelButton(), [&] { return RunBatchStepWizard(m_doc, NULL) != NULL; }},
        {"Batch Trigger Wizard", NULL, {Type(IDC_NAME, "trigger"), PressButton(PSBTN_NEXT)}, CloseBox(),
         [&] { return RunBatchTriggerWizard(m_doc, NULL) != NULL; }},
        {"Modify Batch Trigger Wizard", NULL, {Type(IDC_NAME, "renamed"), PressButton(PSBTN_NEXT)}, EscapeKey(),
         [&] { return ModifyTrigger(m_doc, trigger(watchID), NULL); }},
    };
    // The main window is passed as the one to pass over, so a wizard driven through the active
    // window is never confused with it.
    HWND main = AfxGetMainWnd() ? AfxGetMainWnd()->m_hWnd : NULL;
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DocumentState before = StateOf(m_doc);
        std::vector<DriveWhenShown::Step> steps = c.edits;
        steps.push_back(c.cancel);
        BOOL answer;
        {
            // The edits run first and the cancel last, one per timer tick, while c.run holds the
            // modal sheet.
            DriveWhenShown drive(c.caption, steps, main);
            answer = c.run();
            // Every step, including the cancel, has run once next equals the number of steps.
            EXPECT_EQ(steps.size(), DriveWhenShown::next) << "every step reached the sheet";
        }
        EXPECT_FALSE(answer);
        const DocumentState after = StateOf(m_doc);
        // The whole state must match. The separate checks below show which part differed.
        EXPECT_TRUE(before == after);
        EXPECT_EQ(before.title, after.title);
        EXPECT_EQ(before.pending, after.pending);
        EXPECT_EQ(before.modified, after.modified);
        // No Cancel may remove the stored trigger, and the later cases look it up again.
        EXPECT_TRUE(m_doc->FindTrigger(stored) != NULL);
    }
    EXPECT_STREQ(m_doc->GetBatch()->GetAccount(), "ops");
}

// ---------------------------------------------------------------------------
// Directory Change Trigger Properties

TEST_F(BatchSheets, DirectoryTriggerSheetLoadsAndWritesTheTrigger)
{
    // The trigger has two conditions and Execute Now set, so the sheet's boxes show what it
    // loaded.
    CPTriggerDirNotify* trigger = static_cast<CPTriggerDirNotify*>(CPTriggerDirNotify::Create());
    trigger->setID(m_connection.NewObjectID());
    trigger->SetName("incoming");
    trigger->SetDescription("new files");
    trigger->SetDirectory("C:\\in");
    trigger->SetWatchSubtree(TRUE);
    trigger->SetChangeFilter(FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE);
    trigger->SetExecuteNow(TRUE);
    m_doc->AddPart(trigger);

    CBatchTriggerDialog sheet(trigger);
    ASSERT_TRUE(sheet.Create());
    Pump();
    CWnd* page = &sheet.m_rules;
    CString text;
    page->GetDlgItemText(IDC_PATH, text);
    EXPECT_EQ(text, "C:\\in");
    EXPECT_TRUE(page->IsDlgButtonChecked(IDC_FILENAME_CHANGE));
    EXPECT_TRUE(page->IsDlgButtonChecked(IDC_MODIFIED_DATE_CHANGE));
    EXPECT_FALSE(page->IsDlgButtonChecked(IDC_SIZE_CHANGE));
    EXPECT_TRUE(page->IsDlgButtonChecked(IDC_EXECUTE_NOW));
    Look(sheet, "directory_trigger_sheet");
    page->SetDlgItemText(IDC_NAME, "outgoing");
    // A path to a file is saved as its folder, here C:\out.
    page->SetDlgItemText(IDC_PATH, "C:\\out\\list.txt");
    page->CheckDlgButton(IDC_FILENAME_CHANGE, BST_UNCHECKED);
    page->CheckDlgButton(IDC_EXECUTE_NOW, BST_UNCHECKED);
    Press(sheet, PSBTN_OK);
    EXPECT_STREQ(trigger->GetName(), "outgoing");
    EXPECT_STREQ(trigger->GetDirectory(), "C:\\out");
    // Unticking Filename leaves only Modified Date, so the filter holds just
    // FILE_NOTIFY_CHANGE_LAST_WRITE.
    EXPECT_EQ(trigger->GetChangeFilter(), (unsigned long)FILE_NOTIFY_CHANGE_LAST_WRITE);
    EXPECT_FALSE(trigger->GetExecuteNow());
    if (sheet.m_hWnd)
        sheet.DestroyWindow();
}

}  // namespace
