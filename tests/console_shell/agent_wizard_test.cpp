// The agent wizard against a real zqserver and zqagent: the local machine,
// its agent object deleted, is heard on the server's mailslot and listed
// checked; each scan asked for finds it once and says so; Finish stores it,
// and says why when the server did not take it; closing the wizard in
// mid-scan waits for the scan's end.
#include "shell_test_app.h"

#include <shell/agent_wizard.h>
#include <shell/navigator.h>
#include <shell_resources.h>

#include <server/transfer_records.h>

#include <picture.h>
#include <piped_program.h>
#include <processes.h>

#include "server_fixture.h"

#include <algorithm>

namespace
{
// The agent announces itself every 10 seconds in its first minute.
const DWORD kHeardWait = 40000;
const DWORD kScanWait = 60000;
const int kChoosePage = 1;
const int kFinishPage = 2;
// The wizard's Next and Finish buttons.
const int kNextButton = 0x3024;
const int kFinishButton = 0x3025;

std::vector<std::string> NamesIn(CObList& list)
{
    std::vector<std::string> names;
    for (POSITION at = list.GetHeadPosition(); at;)
        names.push_back((const char*)static_cast<CSObjectNames*>(list.GetNext(at))->GetName());
    DeleteTransferList(list);
    return names;
}

bool Contains(const std::vector<std::string>& names, const std::string& name)
{
    for (const std::string& each : names)
        if (lstrcmpiA(each.c_str(), name.c_str()) == 0)
            return true;
    return false;
}

// Runs the thread's messages until `done` holds; FALSE after `timeoutMs`.
template <class Done>
bool PumpUntil(Done done, DWORD timeoutMs)
{
    for (DWORD start = GetTickCount(); !done(); Sleep(20)) {
        if (GetTickCount() - start > timeoutMs)
            return false;
        MSG msg;
        while (PeekMessage(&msg, NULL, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    return true;
}

// The server's agent objects of that name.
int AgentsNamed(ServerConnection& connection, const std::string& name)
{
    CObList agents;
    if (connection.ListObjectNames(agents, 0, kClassAgent) != 1)
        return -1;
    std::vector<std::string> names = NamesIn(agents);
    return (int)std::count(names.begin(), names.end(), name);
}

// Deletes the agent object of that name.
bool DeleteAgent(ServerConnection& connection, const std::string& name)
{
    CObList agents;
    if (connection.ListObjectNames(agents, 0, kClassAgent) != 1)
        return false;
    long id = 0;
    for (POSITION at = agents.GetHeadPosition(); at;) {
        CSObjectNames* named = static_cast<CSObjectNames*>(agents.GetNext(at));
        if (name == (const char*)named->GetName())
            id = named->GetID();
    }
    DeleteTransferList(agents);
    return id != 0 && connection.DeleteObjects(1, &id) == 0;
}

class AgentWizardTest : public ConnectedConsole
{
protected:
    void SetUp() override
    {
        ConnectedConsole::SetUp();
        ASSERT_TRUE(m_agent.Start(kListeningLine, kStartWait));
    }
    void TearDown() override
    {
        m_agent.Kill();
        ConnectedConsole::TearDown();
    }

    // Deletes the local machine's agent object and waits until the server
    // lists the machine as heard but unregistered.
    bool UnregisterLocalAgent()
    {
        if (!DeleteAgent(m_connection, m_local))
            return false;
        for (DWORD start = GetTickCount(); GetTickCount() - start < kHeardWait; Sleep(500)) {
            CObList heard;
            if (m_connection.ListUnregisteredAgents(heard) == 1 && Contains(NamesIn(heard), m_local))
                return true;
            DeleteTransferList(heard);
        }
        return false;
    }

    PipedProgram m_agent{ProgramBesideMe("zqagent.exe"), "-debug"};
};

TEST_F(AgentWizardTest, HeardMachineIsListedCheckedScannedOnRequestAndStoredByFinish)
{
    ASSERT_TRUE(UnregisterLocalAgent());
    CAgentWizard wizard;
    ASSERT_TRUE(wizard.Create());
    ASSERT_TRUE(wizard.SetActivePage(kChoosePage));
    using Entries = std::vector<std::pair<CString, BOOL>>;
    Entries heard = wizard.m_choose.GetEntries();
    ASSERT_EQ(1u, heard.size());
    EXPECT_STREQ(m_local.c_str(), heard[0].first);
    EXPECT_TRUE(heard[0].second) << "a heard machine is listed checked";
    wizard.UpdateWindow();
    Picture::OfWindow(wizard.m_hWnd).SavePng("agent_wizard_choose");
    auto said = [&] {
        CString text;
        wizard.m_choose.GetDlgItemText(IDC_SCAN_STATE, text);
        return std::string(text);
    };
    HWND scan = wizard.m_choose.GetDlgItem(IDC_SCAN)->m_hWnd;
    HWND stop = wizard.m_choose.GetDlgItem(IDC_STOP_SCAN)->m_hWnd;
    // No scan runs until one is asked for, and the page says so.
    EXPECT_EQ(std::string::npos, said().find("being scanned")) << said();
    EXPECT_TRUE(::IsWindowEnabled(scan));
    EXPECT_FALSE(::IsWindowEnabled(stop));

    // The scan probes this machine's agent: it answers, its name is free,
    // and it is listed already, so the list stays as it is and the page
    // says so. Space on the focused Scan Workstations starts it; the button
    // goes grey while it runs, and the keyboard stays with the wizard: on
    // Stop Scan while the scan runs, on Next once it has ended. A run of the
    // wizard scans once: the button stays grey after the scan, also after
    // Back and Next.
    const std::string kEnded =
        "The scan has ended: 1 machine(s) with a new Vantorel Agent answered, 1 already listed.";
    wizard.SendMessage(WM_NEXTDLGCTL, (WPARAM)scan, TRUE);
    ASSERT_EQ(scan, ::GetFocus());
    ::PostMessage(scan, WM_KEYDOWN, VK_SPACE, 0x00390001);
    ::PostMessage(scan, WM_KEYUP, VK_SPACE, 0xC0390001);
    MSG msg;
    ASSERT_TRUE(PumpUntil([&] { return !::PeekMessage(&msg, scan, WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE); },
                          kScanWait));
    if (wizard.m_choose.IsScanning()) {
        EXPECT_EQ(stop, ::GetFocus()) << "while scanning";
        EXPECT_FALSE(::IsWindowEnabled(scan)) << "while scanning";
        EXPECT_EQ(0u, said().find("Your network is being scanned")) << said();
    }
    EXPECT_FALSE(wizard.GetDlgItem(IDCANCEL) == NULL);
    ASSERT_TRUE(PumpUntil([&] { return !wizard.m_choose.IsScanning() && said() == kEnded; }, kScanWait))
        << said();
    EXPECT_TRUE(wizard.m_choose.IsScanned());
    EXPECT_EQ(::GetDlgItem(wizard.m_hWnd, kNextButton), ::GetFocus()) << "after the scan";
    EXPECT_EQ(heard, wizard.m_choose.GetEntries());
    EXPECT_FALSE(::IsWindowEnabled(scan)) << "after the scan";
    EXPECT_FALSE(::IsWindowEnabled(stop)) << "after the scan";
    wizard.UpdateWindow();
    Picture::OfWindow(wizard.m_hWnd).SavePng("agent_wizard_scanned");
    ASSERT_TRUE(wizard.SetActivePage(kFinishPage));
    ASSERT_TRUE(wizard.SetActivePage(kChoosePage));
    EXPECT_FALSE(::IsWindowEnabled(scan)) << "after Back and Next";
    EXPECT_EQ(kEnded, said()) << "after Back and Next";

    // Finish only with a machine ticked.
    HWND finish = ::GetDlgItem(wizard.m_hWnd, kFinishButton);
    CListCtrl* list = static_cast<CListCtrl*>(wizard.m_choose.GetDlgItem(IDC_AGENT_LIST));
    for (BOOL ticked : {FALSE, TRUE}) {
        ASSERT_TRUE(wizard.SetActivePage(kChoosePage));
        ListView_SetCheckState(list->m_hWnd, 0, ticked);
        ASSERT_TRUE(wizard.SetActivePage(kFinishPage));
        EXPECT_EQ(ticked, ::IsWindowEnabled(finish)) << "ticked " << ticked;
    }
    ASSERT_EQ(1u, wizard.m_finish.GetNames().size());
    EXPECT_EQ(0, CAgentWizard::RegisterAgents(wizard.m_finish.GetNames()));
    EXPECT_EQ(0, m_connection.IsNameFree(kClassAgent, m_local.c_str())) << "the agent is stored";
    wizard.DestroyWindow();
}

TEST_F(AgentWizardTest, FinishWithNothingCheckedStoresNothing)
{
    struct Case {
        const char* what;
        std::vector<CString> names;
    } cases[] = {
        {"no name", {}},
        {"a new machine", {"VANTOREL-TEST-NEW"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(0, CAgentWizard::RegisterAgents(c.names)) << c.what;
        for (const CString& name : c.names)
            EXPECT_EQ(0, m_connection.IsNameFree(kClassAgent, name)) << c.what;
    }
}

using AgentWizardAgainstServer = ConnectedConsole;

std::vector<std::string> g_boxes;
int RecordBox(LPCTSTR text, UINT)
{
    g_boxes.push_back(text);
    return IDOK;
}

// Finish with the server stopped says that the Agents were not registered
// and why, in the words of a lost server, stores nothing and keeps the
// wizard on its Finish page. With the server back, Finish registers them,
// but not again the local machine, which the server registered itself as
// it started; the navigator's Agents folder lists them without F5: the
// reconnect reads the folders again.
TEST_F(AgentWizardAgainstServer, AFinishTheServerDidNotTakeSaysWhyAndKeepsTheWizardOpen)
{
    const std::string kNew = "VANTOREL-TEST-LATE";
    ASSERT_TRUE(DeleteAgent(m_connection, m_local));
    CMainFrame* pFrame = TheShellApp().OpenFrame();
    ASSERT_TRUE(pFrame != NULL);
    CNavigator& navigator = pFrame->GetNavigator();
    navigator.BuildTree();
    auto shown = [&] {
        std::vector<std::string> names;
        SECTreeCtrl& tree = navigator.GetTree();
        for (HTREEITEM item = tree.GetChildItem(navigator.GetFolder(kClassAgent)); item;
             item = tree.GetNextSiblingItem(item))
            names.push_back((const char*)tree.GetItemText(item));
        return names;
    };
    ASSERT_TRUE(shown().empty());
    CAgentWizard wizard(pFrame);
    ASSERT_TRUE(wizard.Create());
    ASSERT_TRUE(wizard.SetActivePage(kChoosePage));
    CListCtrl* list = static_cast<CListCtrl*>(wizard.m_choose.GetDlgItem(IDC_AGENT_LIST));
    for (const std::string& name : {m_local, kNew})
        ListView_SetCheckState(list->m_hWnd, list->InsertItem(list->GetItemCount(), name.c_str()), TRUE);
    ASSERT_TRUE(wizard.SetActivePage(kFinishPage));
    const HWND finishPage = wizard.m_finish.m_hWnd;
    g_boxes.clear();
    AFX_MESSAGEBOX_HANDLER previous = AfxSetMessageBoxHandler(RecordBox);

    // Finish as the button is pressed: its press is posted.
    auto finish = [&] {
        wizard.PressButton(PSBTN_FINISH);
        return PumpUntil([&] { return !g_boxes.empty() || wizard.m_finish.GetStoredCount() > 0; },
                         WaitBound(kStartWait));
    };
    m_server.Kill();
    finish();
    EXPECT_EQ(finishPage, (HWND)wizard.SendMessage(PSM_GETCURRENTPAGEHWND)) << "the wizard stays on Finish";
    EXPECT_EQ(0, wizard.m_finish.GetStoredCount());
    ASSERT_EQ(1u, g_boxes.size()) << "a Finish the server never heard";
    EXPECT_EQ(0u, g_boxes[0].find("The Agents were not registered with the Vantorel server.\n\nThe server on " +
                                  m_local + " cannot be reached."))
        << g_boxes[0];
    EXPECT_NE(std::string::npos, g_boxes[0].find("Error code: 1722")) << g_boxes[0];

    // The server is back: Finish again, as a person does until it answers.
    ASSERT_TRUE(m_server.StartDebug());
    for (DWORD start = GetTickCount();
         wizard.m_finish.GetStoredCount() == 0 && GetTickCount() - start < WaitBound(kStartWait); Sleep(100)) {
        g_boxes.clear();
        ASSERT_TRUE(finish());
    }
    EXPECT_EQ(2, wizard.m_finish.GetStoredCount()) << (g_boxes.empty() ? "" : g_boxes[0]);
    EXPECT_EQ(1, AgentsNamed(m_connection, kNew));
    EXPECT_EQ(1, AgentsNamed(m_connection, m_local)) << "registered once";
    std::vector<std::string> both = {m_local, kNew};
    std::sort(both.begin(), both.end());
    EXPECT_TRUE(PumpUntil(
        [&] {
            std::vector<std::string> names = shown();
            std::sort(names.begin(), names.end());
            return names == both;
        },
        WaitBound(kStartWait)))
        << "the Agents folder follows: " << shown().size() << " agents";
    ASSERT_EQ(1u, g_boxes.size());
    EXPECT_EQ(0u, g_boxes[0].find("The connection to the server on " + m_local + " was lost and has been made again."))
        << g_boxes[0];
    AfxSetMessageBoxHandler(previous);
    wizard.DestroyWindow();
    TheShellApp().CloseFrame();
}

// A scan stopped by closing the wizard has ended once the page is gone.
TEST_F(AgentWizardTest, ClosingTheWizardEndsTheScan)
{
    CAgentWizard wizard;
    ASSERT_TRUE(wizard.Create());
    ASSERT_TRUE(wizard.SetActivePage(kChoosePage));
    wizard.m_choose.StartScan();
    EXPECT_TRUE(wizard.m_choose.IsScanning() || wizard.m_choose.IsScanned());
    wizard.DestroyWindow();
    EXPECT_FALSE(wizard.m_choose.IsScanning());
}
}  // namespace
