// The agent wizard ("New Agent Wizard"): finds machines that run an agent
// and have no agent object on the server, lets the user pick some, and
// stores one agent object per pick.
//
// GUARANTEES
// - The Choose page lists, checked, the machines the server heard and has
//   no agent object for; Scan Workstations adds, unchecked, the machines of
//   the network whose agent answers and whose name is free on the server.
//   No name is listed twice.
// - The scan runs on a thread of its own that only probes agents: it passes
//   each machine that answered to the page by a posted message, and the
//   page asks the server on the GUI thread. The scan ends by itself after
//   one pass over the network's list; Stop Scan ends it after the machine
//   being probed. Closing the wizard stops the scan and waits for its end.
// - The page's first line says what the scan does: how to start it before
//   it runs, that the network is being scanned while it runs, and when it
//   ends (by itself or stopped) how many machines with a new agent answered
//   and how many of those were listed already, none included.
// - A run of the wizard scans once: Scan Workstations is available until
//   the scan starts and greyed from then on (also after Back and Next),
//   Stop Scan only while it runs; Back and Next wait for its end.
// - Finish stores one new agent object per listed name in one StoreObjects,
//   but none for a name the server has an agent object for already.
//   With no name ticked the Finish button is greyed and the Finish page says
//   to go back. A Finish the server did not take (it cannot be reached, or
//   refused) stores none of them, says that the Agents were not registered
//   and why, and keeps the wizard open, so that Finish can try again.
#pragma once

#include <console/bitmap_page.h>

#include <atomic>
#include <vector>

class CAgentGreetingPage : public CPropertyPageBitmap
{
public:
    CAgentGreetingPage();
    BOOL OnSetActive() override;
};

class CAgentChoosePage : public CPropertyPageBitmap
{
public:
    // Posted by the scan thread: a machine whose agent answered (lParam a
    // new CString the page deletes), and the end of the scan.
    enum { WM_AGENT_ANSWERED = WM_APP + 0x40, WM_SCAN_ENDED };

    CAgentChoosePage();
    ~CAgentChoosePage() override;

    BOOL OnSetActive() override;
    // The checked names, in list order.
    std::vector<CString> GetCheckedNames() const;
    // Every listed name with its check, in list order.
    std::vector<std::pair<CString, BOOL>> GetEntries() const;
    BOOL IsScanned() const { return m_bScanned; }
    BOOL IsScanning() const { return m_hThread != NULL; }

    // Starts the scan (Scan Workstations) and stops it (Stop Scan).
    void StartScan();
    void StopScan() { m_stop = true; }

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnScan();
    afx_msg void OnStopScan();
    afx_msg void OnDestroy();
    afx_msg LRESULT OnAgentAnswered(WPARAM, LPARAM lParam);
    afx_msg LRESULT OnScanEnded(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    static DWORD WINAPI ScanThread(void* page);
    void Scan();
    // Adds the name unless it is listed; TRUE when added.
    BOOL AddName(const CString& name, BOOL bChecked);
    void JoinScan();
    void SetScanButtons(BOOL bScanning);

    CListCtrl m_list;
    BOOL m_bScanned;
    int m_nAnswered;  // machines of the last scan whose new agent answered
    int m_nFound;     // of them, the machines it added to the list
    HANDLE m_hThread;
    HWND m_hWndPage;  // read by the scan thread
    std::atomic<bool> m_stop;
};

class CAgentFinishPage : public CPropertyPageBitmap
{
public:
    explicit CAgentFinishPage(CAgentChoosePage& choose);
    BOOL OnSetActive() override;
    BOOL OnWizardFinish() override;
    const std::vector<CString>& GetNames() const { return m_names; }
    // The number of agents a Finish registered, 0 before one that worked.
    int GetStoredCount() const { return m_nStored; }

private:
    CAgentChoosePage& m_choose;
    std::vector<CString> m_names;
    int m_nStored;
};

class CAgentWizard : public CPropertySheet
{
public:
    explicit CAgentWizard(CWnd* pParent = NULL);

    // Stores a new agent object for each name that has none on the server
    // (IDs from the server) in one StoreObjects: 0 when every name has its
    // agent object then (also when there is no name); otherwise nothing is
    // stored and the result is the status of the call that failed, for
    // ServerFailureText right after.
    static long RegisterAgents(const std::vector<CString>& names);

    CAgentGreetingPage m_greeting;
    CAgentChoosePage m_choose;
    CAgentFinishPage m_finish;
};
