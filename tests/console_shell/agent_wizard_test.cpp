// The agent wizard against a real zqserver and zqagent: the local machine,
// its agent object deleted, is heard on the server's mailslot and listed
// checked; each scan asked for finds it once and says so; Finish stores it;
// closing the wizard in mid-scan waits for the scan's end.
#include "shell_test_app.h"

#include <shell/agent_wizard.h>
#include <shell_resources.h>

#include <server/transfer_records.h>

#include <picture.h>
#include <piped_program.h>
#include <processes.h>

#include "server_fixture.h"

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
        CObList agents;
        if (m_connection.ListObjectNames(agents, 0, kClassAgent) != 1)
            return false;
        long id = 0;
        for (POSITION at = agents.GetHeadPosition(); at;) {
            CSObjectNames* named = static_cast<CSObjectNames*>(agents.GetNext(at));
            if (m_local == (const char*)named->GetName())
                id = named->GetID();
        }
        DeleteTransferList(agents);
        if (id == 0 || m_connection.DeleteObjects(1, &id) != 0)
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
    EXPECT_EQ(1, CAgentWizard::RegisterAgents(wizard.m_finish.GetNames()));
    EXPECT_EQ(0, m_connection.IsNameFree(kClassAgent, m_local.c_str())) << "the agent is stored";
    wizard.DestroyWindow();
}

TEST_F(AgentWizardTest, FinishWithNothingCheckedStoresNothing)
{
    struct Case {
        const char* what;
        std::vector<CString> names;
        int stored;
    } cases[] = {
        {"no name", {}, 0},
        {"a new machine", {"VANTOREL-TEST-NEW"}, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.stored, CAgentWizard::RegisterAgents(c.names)) << c.what;
        for (const CString& name : c.names)
            EXPECT_EQ(0, m_connection.IsNameFree(kClassAgent, name)) << c.what;
    }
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
