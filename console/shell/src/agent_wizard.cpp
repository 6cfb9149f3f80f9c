/*
 * Runs a three-page wizard that registers new agent machines with the server. The choose page
 * lists agents the server has heard from but not registered, all ticked. It can also scan the
 * network once on a worker thread: the thread probes each machine's agent and posts the names that
 * answer. The GUI thread then asks the server whether each name is free and adds it unticked. The
 * finish page reads the ticked names when it is shown, and RegisterAgents stores one new agent
 * object per unregistered name in a single call. The worker and the page share m_stop, m_hWndPage
 * and m_hThread. Each posted name is a heap string owned by whoever takes it off the queue.
 */
#include <shell/agent_wizard.h>

#include <console/agent_connection.h>
#include <console/console_database.h>
#include <console/server_connection.h>
#include <model/batch.h>
#include <oscalls/oscalls.h>
#include <server/transfer_records.h>

#include <shell_resources.h>

namespace
{
// These are the machine types asked of the network browse call.
const DWORD kScannedTypes = SV_TYPE_WORKSTATION | SV_TYPE_NT;
const char kScanning[] =
    "Your network is being scanned for new Vantorel Agents. This process may take a few minutes.";

// Whether the machine's agent answers; whether the server has the name
// already is asked on the GUI thread.
BOOL ProbeAgent(const char* machine)
{
    // A nonzero Connect result means no connection, so the machine counts as having no agent.
    AgentConnection probe;
    if (probe.Connect(machine) != 0)
        return FALSE;
    BOOL answered = probe.Ping();
    probe.Disconnect();
    return answered;
}
}  // namespace

// ------------------------------------------------------------------ greeting

CAgentGreetingPage::CAgentGreetingPage()
    : CPropertyPageBitmap(IDB_WIZARD_PANEL, IDD_AGENT_GREETING, IDD_AGENT_GREETING)
{
}

BOOL CAgentGreetingPage::OnSetActive()
{
    // The first page offers only Next; there is nothing to go Back to.
    GetSheet()->SetWizardButtons(PSWIZB_NEXT);
    return CPropertyPageBitmap::OnSetActive();
}

// -------------------------------------------------------------------- choose

BEGIN_MESSAGE_MAP(CAgentChoosePage, CPropertyPageBitmap)
    ON_BN_CLICKED(IDC_SCAN, OnScan)
    ON_BN_CLICKED(IDC_STOP_SCAN, OnStopScan)
    ON_WM_DESTROY()
    ON_MESSAGE(WM_AGENT_ANSWERED, OnAgentAnswered)
    ON_MESSAGE(WM_SCAN_ENDED, OnScanEnded)
END_MESSAGE_MAP()

CAgentChoosePage::CAgentChoosePage()
    : CPropertyPageBitmap(IDB_WIZARD_PANEL, IDD_AGENT_CHOOSE, IDD_AGENT_CHOOSE),
      m_bScanned(FALSE), m_nAnswered(0), m_nFound(0), m_hThread(NULL), m_hWndPage(NULL), m_stop(false)
{
}

// The scan thread works on this object, so it is stopped and waited for before the page is torn
// down.
CAgentChoosePage::~CAgentChoosePage()
{
    JoinScan();
}

BOOL CAgentChoosePage::OnInitDialog()
{
    CPropertyPageBitmap::OnInitDialog();
    // A single column as wide as the list holds the names; the check boxes carry the choice.
    m_list.SubclassDlgItem(IDC_AGENT_LIST, this);
    m_list.SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    CRect client;
    m_list.GetClientRect(&client);
    m_list.InsertColumn(0, "", LVCFMT_LEFT, client.Width());
    // The worker thread posts to this raw handle rather than touching the page object.
    m_hWndPage = m_hWnd;
    GetDlgItem(IDC_STOP_SCAN)->EnableWindow(FALSE);
    return TRUE;
}

// The page re-reads the server's unregistered agents each time it is shown. AddName skips names
// already listed, so going Back and Next adds only names heard since the last visit, and earlier
// ticks are kept.
BOOL CAgentChoosePage::OnSetActive()
{
    m_stop = false;
    CObList heard;
    {
        CWaitCursor wait;
        m_list.SetRedraw(FALSE);
        // A result of 1 is success; on any other result the list stays as it was and the records
        // fetched so far are still freed.
        if (gServerConnection != NULL && gServerConnection->ListUnregisteredAgents(heard) == 1)
            for (POSITION at = heard.GetHeadPosition(); at;)
                AddName(static_cast<CSObjectNames*>(heard.GetNext(at))->GetName(), TRUE);
        DeleteTransferList(heard);
        m_list.SetRedraw(TRUE);
        m_list.Invalidate();
    }
    // While a scan runs, Back and Next stay grey so the wizard cannot leave the page.
    GetSheet()->SetWizardButtons(IsScanning() ? 0 : PSWIZB_BACK | PSWIZB_NEXT);
    return CPropertyPageBitmap::OnSetActive();
}

// The result is TRUE only for a new row, and the scan's count of found machines relies on that.
// Empty names are rejected, and names are compared without case, so "HOST1" and "host1" share one
// row.
BOOL CAgentChoosePage::AddName(const CString& name, BOOL bChecked)
{
    if (name.IsEmpty())
        return FALSE;
    for (int i = 0; i < m_list.GetItemCount(); ++i)
        if (m_list.GetItemText(i, 0).CompareNoCase(name) == 0)
            return FALSE;
    int item = m_list.InsertItem(m_list.GetItemCount(), name);
    ListView_SetCheckState(m_list.m_hWnd, item, bChecked);
    return TRUE;
}

std::vector<std::pair<CString, BOOL>> CAgentChoosePage::GetEntries() const
{
    std::vector<std::pair<CString, BOOL>> entries;
    // Before the page's window exists (the page was never shown), there is nothing to read, and
    // the list is empty.
    if (m_list.m_hWnd == NULL)
        return entries;
    for (int i = 0; i < m_list.GetItemCount(); ++i)
        entries.push_back({m_list.GetItemText(i, 0), ListView_GetCheckState(m_list.m_hWnd, i) != 0});
    return entries;
}

std::vector<CString> CAgentChoosePage::GetCheckedNames() const
{
    std::vector<CString> names;
    for (const auto& entry : GetEntries())
        if (entry.second)
            names.push_back(entry.first);
    return names;
}

void CAgentChoosePage::SetScanButtons(BOOL bScanning)
{
    HWND hBefore = ::GetFocus();
    GetSheet()->SetWizardButtons(bScanning ? 0 : PSWIZB_BACK | PSWIZB_NEXT);
    // Scan stays grey after the one scan is done, as well as while it runs.
    GetDlgItem(IDC_SCAN)->EnableWindow(!bScanning && !m_bScanned);
    GetDlgItem(IDC_STOP_SCAN)->EnableWindow(bScanning);
    // A button greyed under the focus takes the keyboard with it: Stop Scan
    // takes the focus while the scan runs, the wizard's default button after.
    if (hBefore == NULL || !::IsChild(GetSheet()->m_hWnd, hBefore) || ::IsWindowEnabled(hBefore))
        return;
    if (bScanning)
        GetSheet()->SendMessage(WM_NEXTDLGCTL, (WPARAM)GetDlgItem(IDC_STOP_SCAN)->m_hWnd, TRUE);
    else
        GetSheet()->KeepFocusOnAButton();
}

void CAgentChoosePage::OnScan()
{
    StartScan();
}

void CAgentChoosePage::OnStopScan()
{
    StopScan();
}

void CAgentChoosePage::StartScan()
{
    // One scan a run of the wizard.
    if (m_bScanned || m_hThread != NULL)
        return;
    m_stop = false;
    m_hThread = CreateThread(NULL, 0, ScanThread, this, 0, NULL);
    // If the thread could not start, the status line is left alone and the buttons go back to the
    // idle state.
    if (m_hThread != NULL)
        SetDlgItemText(IDC_SCAN_STATE, kScanning);
    SetScanButtons(m_hThread != NULL);
}

DWORD WINAPI CAgentChoosePage::ScanThread(void* page)
{
    static_cast<CAgentChoosePage*>(page)->Scan();
    return 0;
}

// One pass over the network's machine list, asked for whole: each machine
// whose agent answers the probe goes to the page.
void CAgentChoosePage::Scan()
{
    BrowseCalls& browse = Os<BrowseCalls>();
    BYTE* buffer = NULL;
    DWORD read = 0, total = 0;
    // With MAX_PREFERRED_LENGTH the whole list is asked for at once. ERROR_MORE_DATA still leaves
    // `read` entries in the buffer, and those are probed.
    NET_API_STATUS status = browse.ServerEnum(kScannedTypes, MAX_PREFERRED_LENGTH, &buffer, &read, &total);
    if ((status == NERR_Success || status == ERROR_MORE_DATA) && buffer != NULL) {
        const SERVER_INFO_100* machines = (const SERVER_INFO_100*)buffer;
        // m_stop is checked between machines, so a stop takes effect after the probe in progress
        // returns.
        for (DWORD i = 0; i < read && !m_stop; ++i) {
            char name[MAX_PATH] = "";
            if (WideCharToMultiByte(CP_ACP, 0, machines[i].sv100_name, -1, name, sizeof name, NULL,
                                    NULL) == 0)
                continue;
            if (!ProbeAgent(name))
                continue;
            CString* found = new CString(name);
            // Ownership of the string passes to the page with the message. If the post fails, no
            // one else will free it, so it is freed here.
            if (!::PostMessage(m_hWndPage, WM_AGENT_ANSWERED, 0, (LPARAM)found))
                delete found;
        }
    }
    if (buffer != NULL)
        browse.FreeBuffer(buffer);
    ::PostMessage(m_hWndPage, WM_SCAN_ENDED, 0, 0);
}

// m_nAnswered counts answering machines with no agent object on the server; m_nFound counts those
// that were not already in the list. The string is freed here in every case.
LRESULT CAgentChoosePage::OnAgentAnswered(WPARAM, LPARAM lParam)
{
    CString* name = (CString*)lParam;
    // An agent object of that name means the machine is registered.
    if (gServerConnection != NULL && gServerConnection->IsNameFree(kClassAgent, *name) == 1) {
        ++m_nAnswered;
        if (AddName(*name, FALSE))
            ++m_nFound;
    }
    delete name;
    return 0;
}

// The thread has posted its last message, so the join waits only for it to return.
LRESULT CAgentChoosePage::OnScanEnded(WPARAM, LPARAM)
{
    JoinScan();
    m_bScanned = TRUE;
    SetScanButtons(FALSE);
    // Machines listed already (heard by the server) count as answered too:
    // the line says what the list shows.
    CString said;
    // Example: 5 answered and 3 were added, so the line reads that 5 answered and 2 were already
    // listed.
    if (m_nAnswered == 0)
        said = "The scan has ended: no machine with a new Vantorel Agent answered.";
    else if (m_nFound == m_nAnswered)
        said.Format("The scan has ended: %d machine(s) with a new Vantorel Agent answered, all added below.",
                    m_nAnswered);
    else
        said.Format("The scan has ended: %d machine(s) with a new Vantorel Agent answered, %d already listed.",
                    m_nAnswered, m_nAnswered - m_nFound);
    SetDlgItemText(IDC_SCAN_STATE, said);
    return 0;
}

void CAgentChoosePage::JoinScan()
{
    if (m_hThread == NULL)
        return;
    // The stop flag is set first so a running scan finishes after its current probe instead of
    // walking the whole list.
    m_stop = true;
    WaitForSingleObject(m_hThread, INFINITE);
    CloseHandle(m_hThread);
    m_hThread = NULL;
}

void CAgentChoosePage::OnDestroy()
{
    // The thread is joined before draining, so no further names can be posted after the queue is
    // emptied.
    JoinScan();
    // Machines the scan posted that were not taken yet.
    MSG msg;
    while (::PeekMessage(&msg, m_hWnd, WM_AGENT_ANSWERED, WM_AGENT_ANSWERED, PM_REMOVE))
        delete (CString*)msg.lParam;
    m_hWndPage = NULL;
    CPropertyPageBitmap::OnDestroy();
}

// -------------------------------------------------------------------- finish

CAgentFinishPage::CAgentFinishPage(CAgentChoosePage& choose)
    : CPropertyPageBitmap(IDB_WIZARD_PANEL, IDD_AGENT_FINISH, IDD_AGENT_FINISH), m_choose(choose),
      m_nStored(0)
{
}

BOOL CAgentFinishPage::OnSetActive()
{
    // The names are re-read on each visit, so ticks changed after going Back are picked up.
    m_names = m_choose.GetCheckedNames();
    // Nothing ticked: nothing to finish.
    GetSheet()->SetWizardButtons(PSWIZB_BACK |
                                 (m_names.empty() ? PSWIZB_DISABLEDFINISH : PSWIZB_FINISH));
    CListBox* list = (CListBox*)GetDlgItem(IDC_AGENT_LIST);
    list->ResetContent();
    for (const CString& name : m_names)
        list->AddString(name);
    if (m_names.empty())
        list->AddString("(No agent is ticked: go Back and tick one.)");
    return CPropertyPageBitmap::OnSetActive();
}

BOOL CAgentFinishPage::OnWizardFinish()
{
    long failure;
    CString why;
    {
        CWaitCursor wait;
        failure = CAgentWizard::RegisterAgents(m_names);
        if (failure != 0)
            why = ServerFailureText(failure);
    }
    if (failure != 0) {
        // The wizard stays as it is: Finish tries again once the server
        // answers.
        AfxMessageBox("The Agents were not registered with the Vantorel server.\n\n" + why,
                      MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    // The stored count is kept for after the wizard closes; the application refreshes its
    // navigator only when it is above zero.
    m_nStored = (int)m_names.size();
    return CPropertyPageBitmap::OnWizardFinish();
}

// -------------------------------------------------------------------- wizard

CAgentWizard::CAgentWizard(CWnd* pParent)
    : CPropertySheet("New Agent Wizard", pParent), m_finish(m_choose)
{
    // The pages are shown in the order they are added: greeting, choose, finish.
    AddPage(&m_greeting);
    AddPage(&m_choose);
    AddPage(&m_finish);
    SetWizardMode();
}

// The result is 0 when every name ends up registered, including when all were registered already
// and nothing is stored. Otherwise it is the first lookup failure, the last error from a failed ID
// request, or the storing call's result. Nothing is stored unless every name was checked or got an
// ID.
long CAgentWizard::RegisterAgents(const std::vector<CString>& names)
{
    // An empty list succeeds without touching the server, even if there is no connection.
    if (names.empty())
        return 0;
    if (gServerConnection == NULL)
        return RPC_S_SERVER_UNAVAILABLE;
    CNeoLock lock;
    ConsoleDatabase image, found;
    int created = 0;
    for (const CString& name : names) {
        // A machine registered meanwhile (the server registers its own as
        // it starts) keeps its one agent object.
        const long lookup = gServerConnection->GetObjectByName(found.get(), kClassAgent, name);
        // A lookup result of 0 means the name has an agent object already.
        if (lookup == 0)
            continue;
        // Any failure other than not-found returns before anything is stored, so earlier names in
        // the loop are not half-registered.
        if (lookup != (long)kStatusNotFound)
            return lookup;
        NeoID id = gServerConnection->NewObjectID();
        // An agent left out would be lost without a word: all or none.
        if (id == 0)
            return (long)::GetLastError();
        CNeoRef<CPAgent> agent(static_cast<CPAgent*>(CPAgent::Create()));
        agent->setID(id);
        agent->SetNewObject(TRUE);
        agent->SetName(name);
        image->addObject(agent.get(), TRUE, NULL);
        ++created;
    }
    // All new objects go to the server in one call, and the call is skipped when every name was
    // registered already.
    return created > 0 ? gServerConnection->StoreObjects(image.get()) : 0;
}
