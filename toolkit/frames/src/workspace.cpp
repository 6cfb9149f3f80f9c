/*
 * Saves and restores named workspaces under HKEY_CURRENT_USER: the main frame's placement and
 * docking layout, plus one record for each tracked document window. SECWorkspaceManager keeps the
 * names as numbered values with a count under "Workspace List". Each workspace is a key under
 * "Workspaces" with one window_<i> subkey per SECWindowInfo. SECWorkspaceState holds the records
 * and a dock state, and stores them with Write, Read, Rename and Delete. The manager's
 * CaptureState fills a state from the live windows, while RestoreState closes the tracked windows
 * and reopens documents through templates matched by file type name. Only frames passed to
 * AddWindow are captured or closed, and docking and toolbar layout live in application profile
 * sections named after the workspace.
 */
#include <frames/barmanager.h>
#include <frames/controlbar.h>
#include <frames/dockstate.h>
#include <frames/framewnd.h>
#include <frames/mdiframe.h>
#include <frames/workspace.h>
#include <frames/workspacedlg.h>

#include <algorithm>

IMPLEMENT_DYNAMIC(SECWindowInfo, CObject)
IMPLEMENT_DYNAMIC(SECWorkspaceState, CObject)
IMPLEMENT_DYNCREATE(SECWorkspaceManager, CCmdTarget)

namespace
{
const REGSAM kAccess = 0xF003F;
const TCHAR kCount[] = TEXT("worspace_count");
const TCHAR kNamePrefix[] = TEXT("worspace_");
const TCHAR kPathName[] = TEXT("PathName");
const TCHAR kDocType[] = TEXT("DocType");
const TCHAR kWindowTitle[] = TEXT("WindowTitle");
const TCHAR kType[] = TEXT("Type");
const TCHAR kPlacement[] = TEXT("WindowPlacement");
const TCHAR kToolBarSection[] = TEXT("%s-ToolBarManager");
// The most workspace names the menu lists before it falls back to the manager item.
const int kNamesShown = 8;

// Deletes every subkey of the open key (not recursively); a subkey that
// cannot be deleted is stepped over.
void DeleteSubkeys(SECRegistry& reg)
{
    CString strSubkey;
    // i advances only when a delete fails, because a successful delete moves the remaining subkeys
    // down one index. Example: with a, b and c, each delete at index 0 removes the next key, and a
    // key that cannot be deleted is stepped over.
    for (DWORD i = 0; reg.EnumerateKeys(i, strSubkey);)
    {
        if (!reg.DeleteKey(strSubkey))
            i++;
    }
}

// Copies the values of one profile section to another.
void CopyProfileSection(const CString& strFrom, const CString& strTo)
{
    CWinApp* pApp = AfxGetApp();
    if (pApp == NULL)
        return;
    HKEY hFrom = pApp->GetSectionKey(strFrom);
    if (hFrom == NULL)
        return;
    HKEY hTo = pApp->GetSectionKey(strTo);
    TCHAR szName[256];
    BYTE data[1024];
    // The copy stops when the target key is NULL or when enumeration fails. A value whose name or
    // data overflows the fixed buffers makes RegEnumValue fail, and that also ends the copy.
    for (DWORD i = 0; hTo != NULL; i++)
    {
        DWORD cchName = 256, cbData = sizeof(data), dwType = 0;
        if (::RegEnumValue(hFrom, i, szName, &cchName, NULL, &dwType, data, &cbData) != ERROR_SUCCESS)
            break;
        ::RegSetValueEx(hTo, szName, 0, dwType, data, cbData);
    }
    // Both keys opened by GetSectionKey are closed here.
    if (hTo != NULL)
        ::RegCloseKey(hTo);
    ::RegCloseKey(hFrom);
}

// Formats a string with a single text argument.
CString Formatted(LPCTSTR lpszFormat, LPCTSTR lpszText)
{
    CString s;
    s.Format(lpszFormat, lpszText);
    return s;
}

// Removes the profile sections a workspace's docking layout and toolbar
// options were saved in: "<name>-Summary", the "<name>-Bar<i>" it counts
// (at most the 16-bit count a layout holds) and "<name>-ToolBarManager".
void DeleteLayoutSections(const CString& strName)
{
    CWinApp* pApp = AfxGetApp();
    if (pApp == NULL)
        return;
    const int kMaxBars = 0xFFFF;
    CString strSummary = Formatted(TEXT("%s-Summary"), strName);
    // The bar count is read from the summary section and clamped. Example: Bars=3 removes Bar0,
    // Bar1 and Bar2.
    int nBars = std::min((int)pApp->GetProfileInt(strSummary, TEXT("Bars"), 0), kMaxBars);
    for (int i = 0; i < nBars; i++)
    {
        CString strBar;
        strBar.Format(TEXT("%s-Bar%d"), (LPCTSTR)strName, i);
        // A NULL entry removes the whole profile section.
        pApp->WriteProfileString(strBar, NULL, NULL);
    }
    pApp->WriteProfileString(strSummary, NULL, NULL);
    pApp->WriteProfileString(Formatted(kToolBarSection, strName), NULL, NULL);
}

SECControlBarManager* ControlBarManagerOf(CWnd* pWnd)
{
    // MDI frames are checked first. Any window that is neither kind gives NULL.
    if (auto* pMDI = DYNAMIC_DOWNCAST(SECMDIFrameWnd, pWnd))
        return pMDI->GetControlBarManager();
    auto* pSDI = DYNAMIC_DOWNCAST(SECFrameWnd, pWnd);
    return pSDI != NULL ? pSDI->GetControlBarManager() : NULL;
}

// The application's first template whose registry file type name is lpszType.
CDocTemplate* TemplateOfType(CWinApp* pApp, const CString& strType)
{
    for (POSITION pos = pApp->GetFirstDocTemplatePosition(); pos != NULL;)
    {
        CDocTemplate* pTemplate = pApp->GetNextDocTemplate(pos);
        CString strName;
        // Templates that have no file type name are skipped.
        if (pTemplate->GetDocString(strName, CDocTemplate::regFileTypeName) && strName == strType)
            return pTemplate;
    }
    return NULL;
}
}  // namespace

// ------------------------------------------------------------ window record

SECWindowInfo::SECWindowInfo() : m_dwType(0)
{
    // Zeroed and given its length, so GetWindowPlacement accepts the structure and the length
    // check in Read agrees with it.
    memset(&m_wp, 0, sizeof(m_wp));
    m_wp.length = sizeof(m_wp);
}

void SECWindowInfo::SetFrameType(CWnd* pWnd)
{
    // A window that is not a frame leaves the type unchanged. Bits other than the two frame bits,
    // such as kMainFrame, are kept in every branch.
    if (pWnd == NULL || !pWnd->IsKindOf(RUNTIME_CLASS(CFrameWnd)))
        return;
    // Both toolkit frames keep the toolkit's docking layout.
    if (pWnd->IsKindOf(RUNTIME_CLASS(SECMDIFrameWnd)))
        m_dwType |= kToolkitFrame | kMDIFrame;
    else if (pWnd->IsKindOf(RUNTIME_CLASS(SECFrameWnd)))
        m_dwType = (m_dwType | kToolkitFrame) & ~kMDIFrame;
    else
        m_dwType &= ~(kToolkitFrame | kMDIFrame);
}

BOOL SECWindowInfo::Write(SECRegistry& reg)
{
    // The placement is stored as a raw binary copy of the structure.
    CByteArray placement;
    placement.SetSize(sizeof(m_wp));
    memcpy(placement.GetData(), &m_wp, sizeof(m_wp));
    // Returns FALSE at the first value that cannot be set. Values already written stay in the
    // registry.
    return reg.SetStringValue(kPathName, m_strPathName) && reg.SetStringValue(kDocType, m_strDocType) &&
           reg.SetStringValue(kWindowTitle, m_strTitle) && reg.SetDoubleWordValue(kType, m_dwType) &&
           reg.SetBinaryValue(kPlacement, placement);
}

BOOL SECWindowInfo::Read(SECRegistry& reg)
{
    // Missing strings or a missing type leave the fields as they were. Only the placement decides
    // whether Read succeeds.
    reg.GetStringValue(kPathName, m_strPathName);
    reg.GetStringValue(kDocType, m_strDocType);
    reg.GetStringValue(kWindowTitle, m_strTitle);
    reg.GetDoubleWordValue(kType, m_dwType);
    // Only a whole placement is taken: a shorter or longer value, or one
    // that names another length, would place the window from stray bytes.
    CByteArray placement;
    if (!reg.GetBinaryValue(kPlacement, placement) || placement.GetSize() != (int)sizeof(m_wp))
        return FALSE;
    WINDOWPLACEMENT wp;
    memcpy(&wp, placement.GetData(), sizeof(wp));
    // The stored length field must also match the structure size.
    if (wp.length != sizeof(wp))
        return FALSE;
    m_wp = wp;
    return TRUE;
}

// --------------------------------------------------------- workspace state

SECWorkspaceState::SECWorkspaceState() : m_pDockState(NULL), m_pManager(NULL)
{
}

SECWorkspaceState::~SECWorkspaceState()
{
    // The state owns its records and its dock state.
    DeleteRecords();
    delete m_pDockState;
}

void SECWorkspaceState::DeleteRecords()
{
    // Each record is a heap SECWindowInfo owned by the list.
    while (!m_records.IsEmpty())
        delete m_records.RemoveHead();
}

SECWindowInfo* SECWorkspaceState::ToolkitMainRecord() const
{
    for (POSITION pos = m_records.GetHeadPosition(); pos != NULL;)
    {
        auto* pInfo = (SECWindowInfo*)m_records.GetNext(pos);
        // Both bits must be set. This record decides whether the dock state is a toolkit
        // SECDockState.
        const DWORD kBits = SECWindowInfo::kToolkitFrame | SECWindowInfo::kMainFrame;
        if ((pInfo->m_dwType & kBits) == kBits)
            return pInfo;
    }
    return NULL;
}

BOOL SECWorkspaceState::Write(const CString& strKey, const CString& strName)
{
    m_strName = strName;
    // strKey must end in a backslash, as the manager's keys do, so the workspace key is strKey
    // followed by the name.
    CString strWorkspace = strKey + strName;
    SECRegistry reg;
    reg.Connect(HKEY_CURRENT_USER);
    // Existing window subkeys are cleared first, so a smaller set of windows leaves no stale
    // window_<i> keys.
    if (!reg.CreateKey(strWorkspace, NULL, REG_OPTION_NON_VOLATILE, kAccess) || !reg.Open(strWorkspace, kAccess))
        return FALSE;
    DeleteSubkeys(reg);
    reg.Close();
    int i = 0;
    for (POSITION pos = m_records.GetHeadPosition(); pos != NULL; i++)
    {
        auto* pInfo = (SECWindowInfo*)m_records.GetNext(pos);
        CString strRecord;
        // Records are written as window_0, window_1 and so on, in list order.
        strRecord.Format(TEXT("%s\\window_%d"), (LPCTSTR)strWorkspace, i);
        SECRegistry record;
        record.Connect(HKEY_CURRENT_USER);
        // The first failure returns FALSE. Records already written stay.
        if (!record.CreateKey(strRecord, NULL, REG_OPTION_NON_VOLATILE, kAccess) || !pInfo->Write(record))
            return FALSE;
    }
    if (m_pDockState == NULL)
        return TRUE;
    // The toolkit save path needs both an SECDockState and a toolkit main record. Any other dock
    // state uses its own SaveState.
    if (auto* pDockState = dynamic_cast<SECDockState*>(m_pDockState); pDockState && ToolkitMainRecord() != NULL)
    {
        pDockState->CleanUpBarIds();
        pDockState->SaveState(strName);
        // The options of a captured frame come from its live manager; those
        // of a workspace read from the store move with its profile section.
        if (m_pManager != NULL)
            m_pManager->SaveState(strName);
        else if (!m_strReadFrom.IsEmpty() && m_strReadFrom != strName)
            CopyProfileSection(Formatted(kToolBarSection, m_strReadFrom), Formatted(kToolBarSection, strName));
    }
    else
        m_pDockState->SaveState(strName);
    return TRUE;
}

BOOL SECWorkspaceState::Read(const CString& strKey, const CString& strName)
{
    // Records are cleared first, so a failed open leaves the state empty.
    DeleteRecords();
    m_strName = strName;
    CString strWorkspace = strKey + strName;
    SECRegistry reg;
    reg.Connect(HKEY_CURRENT_USER);
    if (!reg.Open(strWorkspace, kAccess))
        return FALSE;
    CString strSubkey;
    // A record whose subkey cannot be opened, or whose placement is not whole, is dropped. Records
    // keep registry enumeration order.
    for (DWORD i = 0; reg.EnumerateKeys(i, strSubkey); i++)
    {
        auto* pInfo = new SECWindowInfo;
        SECRegistry record;
        record.Connect(HKEY_CURRENT_USER);
        if (record.Open(strWorkspace + TEXT("\\") + strSubkey, kAccess) && pInfo->Read(record))
            m_records.AddTail(pInfo);
        else
            delete pInfo;
    }
    // Remembers the source name, so a later Write under another name copies its toolbar section.
    m_strReadFrom = strName;
    CWinApp* pApp = AfxGetApp();
    SECControlBarManager* pManager = pApp != NULL ? ControlBarManagerOf(pApp->m_pMainWnd) : NULL;
    // An existing dock state is reused. A new one is an SECDockState only when a toolkit main
    // record was read.
    if (m_pDockState == NULL)
    {
        if (ToolkitMainRecord() != NULL)
        {
            auto* pDockState = new SECDockState;
            pDockState->m_pManager = pManager;
            m_pDockState = pDockState;
        }
        else
            m_pDockState = new CDockState;
    }
    // The layout loads from the profile sections named strName even when no records were read.
    m_pDockState->LoadState(strName);
    return TRUE;
}

BOOL SECWorkspaceState::Rename(const CString& strKey, const CString& strOld, const CString& strNew)
{
    // The new name is written first, and the old one is deleted only after that succeeds. The
    // result is Delete's, and m_strName is set again because Delete empties it.
    if (!Write(strKey, strNew))
        return FALSE;
    BOOL bDeleted = Delete(strKey, strOld);
    m_strName = strNew;
    return bDeleted;
}

BOOL SECWorkspaceState::Delete(const CString& strKey, const CString& strName)
{
    CString strWorkspace = strKey + strName;
    SECRegistry reg;
    reg.Connect(HKEY_CURRENT_USER);
    // A missing workspace returns FALSE, and its profile sections are then left in place.
    if (!reg.Open(strWorkspace, kAccess))
        return FALSE;
    // Window subkeys are removed first, then the workspace key is deleted from its parent.
    DeleteSubkeys(reg);
    reg.Close();
    SECRegistry parent;
    parent.Connect(HKEY_CURRENT_USER);
    if (parent.Open(strKey, kAccess))
        parent.DeleteKey(strName);
    DeleteLayoutSections(strName);
    m_strName.Empty();
    return TRUE;
}

// ------------------------------------------------------- workspace manager

BEGIN_MESSAGE_MAP(SECWorkspaceManager, CCmdTarget)
    ON_COMMAND(ID_SEC_WORKSPACE_NEW, OnManagerCommand)
    ON_COMMAND(ID_SEC_WORKSPACE_OPEN, OnOpenCommand)
    ON_COMMAND(ID_SEC_WORKSPACE_SAVE, OnSaveCommand)
    ON_COMMAND(ID_SEC_WORKSPACE_CLOSE, OnCloseCommand)
    ON_COMMAND(ID_SEC_WORKSPACE_SAVEAS, OnManagerCommand)
    ON_COMMAND(ID_SEC_WORKSPACE_DELETE, OnManagerCommand)
    ON_COMMAND_RANGE(ID_SEC_WORKSPACE_FIRST_NAME, ID_SEC_WORKSPACE_MANAGER, OnWorkspaceRange)
    ON_UPDATE_COMMAND_UI(ID_SEC_WORKSPACE_FIRST_NAME, OnUpdateWorkspaceMenu)
END_MESSAGE_MAP()

SECWorkspaceManager::SECWorkspaceManager() : m_pApp(NULL)
{
}

SECWorkspaceManager::~SECWorkspaceManager()
{
}

BOOL SECWorkspaceManager::Create(CWinApp* pApp, LPCTSTR lpszBaseKey)
{
    m_strActive.Empty();
    // Falls back to the current application when pApp is NULL.
    m_pApp = pApp != NULL ? pApp : AfxGetApp();
    m_strBaseKey = lpszBaseKey;
    // A trailing backslash is added if missing. Example: "Software\\App" becomes
    // "Software\\App\\Workspaces\\" for m_strWorkspacesKey.
    if (m_strBaseKey.Right(1) != TEXT("\\"))
        m_strBaseKey += TEXT("\\");
    m_strListKey = m_strBaseKey + TEXT("Workspace List\\");
    m_strWorkspacesKey = m_strBaseKey + TEXT("Workspaces\\");
    ReadWorkspaceList();
    return TRUE;
}

void SECWorkspaceManager::AddWindow(CFrameWnd* pFrame)
{
    // Duplicates are not checked, and RemoveWindow removes only the first match.
    m_windows.AddTail(pFrame);
}

void SECWorkspaceManager::RemoveWindow(CFrameWnd* pFrame)
{
    if (POSITION pos = m_windows.Find(pFrame))
        m_windows.RemoveAt(pos);
}

void SECWorkspaceManager::CloseAllWindows()
{
    for (POSITION pos = m_windows.GetHeadPosition(); pos != NULL;)
    {
        auto* pWnd = (CWnd*)m_windows.GetNext(pos);
        // GetNext has already moved pos past this entry, so the entry can be removed while
        // WM_CLOSE is being handled.
        pWnd->SendMessage(WM_CLOSE);
    }
}

BOOL SECWorkspaceManager::IsValidName(const CString& strName)
{
    // The name becomes one registry key component, so it must not be empty or contain a backslash.
    return !strName.IsEmpty() && strName.Find(TEXT('\\')) < 0;
}

void SECWorkspaceManager::OpenWorkspace(const CString& strName)
{
    CWaitCursor wait;
    SECWorkspaceState state;
    // The active name changes only when the read succeeds. The outcome of the restore is not
    // checked.
    if (ReadState(&state, strName))
    {
        RestoreState(&state);
        m_strActive = strName;
    }
}

void SECWorkspaceManager::SaveWorkspace(const CString& strName)
{
    CWaitCursor wait;
    if (!IsValidName(strName))
        return;
    SECWorkspaceState state;
    // Capture, then write. The name becomes active only if both succeed. The name list is not
    // changed here.
    if (CaptureState(&state) && WriteState(&state, strName))
        m_strActive = strName;
}

BOOL SECWorkspaceManager::RenameWorkspace(const CString& strOld, const CString& strNew)
{
    CWaitCursor wait;
    if (!IsValidName(strNew))
        return FALSE;
    SECWorkspaceState state;
    // Only the new name is checked for validity. The state is read from the old name, then written
    // under the new one.
    return ReadState(&state, strOld) && RenameState(&state, strOld, strNew);
}

BOOL SECWorkspaceManager::AddWorkspace(const CString& strName)
{
    if (!IsValidName(strName) || IsWorkspace(strName))
        return FALSE;
    // Removes the trailing backslash to form the key path.
    CString strKey = m_strListKey.Left(m_strListKey.GetLength() - 1);
    SECRegistry reg;
    reg.Connect(HKEY_CURRENT_USER);
    // Opens the list key, or creates it and then opens it.
    if (!reg.Open(strKey, kAccess) &&
        !(reg.CreateKey(strKey, NULL, REG_OPTION_NON_VOLATILE, kAccess) && reg.Open(strKey, kAccess)))
        return FALSE;
    DWORD dwCount = 0;
    // The new name is stored at index count. Example: a count of 3 writes "worspace_3" and sets
    // the count to 4. A missing count starts at 0.
    reg.GetDoubleWordValue(kCount, dwCount);
    CString strValue;
    strValue.Format(TEXT("%s%d"), kNamePrefix, (int)dwCount);
    reg.SetDoubleWordValue(kCount, dwCount + 1);
    reg.SetStringValue(strValue, strName);
    m_names.AddTail(strName);
    m_strActive = strName;
    return TRUE;
}

BOOL SECWorkspaceManager::DeleteWorkspace(const CString& strName)
{
    CWaitCursor wait;
    // The active workspace's windows are closed before its data is deleted.
    if (strName == m_strActive)
        CloseWorkspace();
    SECWorkspaceState state;
    // The registry result is ignored. FALSE means only that the name was not in the list, and the
    // list key is not rewritten here.
    DeleteState(&state, strName);
    POSITION pos = m_names.Find(strName);
    if (pos == NULL)
        return FALSE;
    m_names.RemoveAt(pos);
    return TRUE;
}

void SECWorkspaceManager::CloseWorkspace()
{
    CWaitCursor wait;
    CloseAllWindows();
    m_strActive.Empty();
}

void SECWorkspaceManager::ReadWorkspaceList()
{
    // The list is cleared even when the key or the count is missing.
    m_names.RemoveAll();
    SECRegistry reg;
    reg.Connect(HKEY_CURRENT_USER);
    DWORD dwCount = 0;
    if (!reg.Open(m_strListKey.Left(m_strListKey.GetLength() - 1), kAccess) || !reg.GetDoubleWordValue(kCount, dwCount))
        return;
    // A count past the names stored reads the names there are.
    for (DWORD i = 0; i < dwCount && i < reg.GetValueCount(); i++)
    {
        CString strValue, strName;
        strValue.Format(TEXT("%s%d"), kNamePrefix, (int)i);
        // Missing or invalid entries are skipped, so later names move up in the list.
        if (reg.GetStringValue(strValue, strName) && IsValidName(strName))
            m_names.AddTail(strName);
    }
}

void SECWorkspaceManager::WriteWorkspaceList()
{
    CString strKey = m_strListKey.Left(m_strListKey.GetLength() - 1);
    SECRegistry reg;
    reg.Connect(HKEY_CURRENT_USER);
    // The key is deleted and recreated, so no stale numbered values remain. Names are written from
    // 0 to n-1, then the count.
    reg.DeleteKey(strKey);
    if (!reg.CreateKey(strKey, NULL, REG_OPTION_NON_VOLATILE, kAccess))
        return;
    int i = 0;
    for (POSITION pos = m_names.GetHeadPosition(); pos != NULL; i++)
    {
        CString strValue;
        strValue.Format(TEXT("%s%d"), kNamePrefix, i);
        reg.SetStringValue(strValue, m_names.GetNext(pos));
    }
    reg.SetDoubleWordValue(kCount, (DWORD)m_names.GetCount());
    reg.Close();
}

BOOL SECWorkspaceManager::ReadState(SECWorkspaceState* pState, const CString& strName)
{
    return pState->Read(m_strWorkspacesKey, strName);
}

BOOL SECWorkspaceManager::WriteState(SECWorkspaceState* pState, const CString& strName)
{
    return pState->Write(m_strWorkspacesKey, strName);
}

BOOL SECWorkspaceManager::RenameState(SECWorkspaceState* pState, const CString& strOld, const CString& strNew)
{
    return pState->Rename(m_strWorkspacesKey, strOld, strNew);
}

BOOL SECWorkspaceManager::DeleteState(SECWorkspaceState* pState, const CString& strName)
{
    return pState->Delete(m_strWorkspacesKey, strName);
}

BOOL SECWorkspaceManager::CaptureState(SECWorkspaceState* pState)
{
    // The records are cleared. The dock state is replaced only when a new one is captured.
    pState->DeleteRecords();
    CWnd* pMain = m_pApp != NULL ? m_pApp->m_pMainWnd : NULL;
    SECWindowInfo* pMainInfo = NULL;
    if (pMain != NULL)
    {
        pMainInfo = new SECWindowInfo;
        pMainInfo->SetFrameType(pMain);
        pMainInfo->m_dwType |= SECWindowInfo::kMainFrame;
        ::GetWindowPlacement(pMain->m_hWnd, &pMainInfo->m_wp);
        pMain->GetWindowText(pMainInfo->m_strTitle);
    }
    // CanCaptureDockState can veto capturing the docking layout.
    if (pMainInfo != NULL && CanCaptureDockState())
    {
        // The old dock state is freed before it is replaced.
        delete pState->m_pDockState;
        if (pMainInfo->m_dwType & SECWindowInfo::kToolkitFrame)
        {
            pState->m_pManager = ControlBarManagerOf(pMain);
            auto* pDockState = new SECDockState;
            pDockState->m_pManager = pState->m_pManager;
            // kToolkitFrame is set only for CFrameWnd kinds, so the cast holds in this branch.
            pDockState->GetState((CFrameWnd*)pMain);
            pState->m_pDockState = pDockState;
        }
        else
        {
            pState->m_pDockState = new CDockState;
            ((CFrameWnd*)pMain)->GetDockState(*pState->m_pDockState);
        }
    }
    if (pMainInfo != NULL)
    {
        // The main record is kept only if IsWorkspaceWindow accepts the main window. The dock
        // state is captured either way.
        if (IsWorkspaceWindow(pMain))
            pState->m_records.AddTail(pMainInfo);
        else
            delete pMainInfo;
    }
    int nWindow = 0;
    for (POSITION pos = m_windows.GetHeadPosition(); pos != NULL;)
    {
        // Skips non-frames, excluded frames and, below, windows without a document template.
        auto* pFrame = DYNAMIC_DOWNCAST(CFrameWnd, (CObject*)m_windows.GetNext(pos));
        if (pFrame == NULL || !IsWorkspaceWindow(pFrame))
            continue;
        CDocument* pDoc = pFrame->GetActiveDocument();
        CDocTemplate* pTemplate = pDoc != NULL ? pDoc->GetDocTemplate() : NULL;
        if (pTemplate == NULL)
            continue;
        auto* pInfo = new SECWindowInfo;
        pInfo->SetFrameType(pFrame);
        pInfo->m_dwType &= ~SECWindowInfo::kMainFrame;
        ::GetWindowPlacement(pFrame->m_hWnd, &pInfo->m_wp);
        pInfo->m_strPathName = pDoc->GetPathName();
        // A modified document goes through SaveUntitledDocument, and CanRecordDocumentWindow can
        // veto. Either refusal drops the record.
        if ((pDoc->IsModified() && !SaveUntitledDocument(pInfo->m_strPathName, pFrame, pDoc)) ||
            !CanRecordDocumentWindow(pFrame))
        {
            delete pInfo;
            continue;
        }
        // Stores the template's file type name, which TemplateOfType matches on restore.
        pTemplate->GetDocString(pInfo->m_strDocType, CDocTemplate::regFileTypeName);
        // Only kept windows are numbered: Window 0, Window 1, and so on.
        pInfo->m_strTitle.Format(TEXT("Window %d"), nWindow++);
        pState->m_records.AddTail(pInfo);
    }
    return TRUE;
}

BOOL SECWorkspaceManager::RestoreState(SECWorkspaceState* pState)
{
    // Tracked windows are closed before the records are reopened.
    CloseAllWindows();
    CWnd* pMain = m_pApp != NULL ? m_pApp->m_pMainWnd : NULL;
    for (POSITION pos = pState->m_records.GetHeadPosition(); pos != NULL;)
    {
        auto* pInfo = (SECWindowInfo*)pState->m_records.GetNext(pos);
        if (pInfo->m_dwType & SECWindowInfo::kMainFrame)
        {
            auto* pFrame = DYNAMIC_DOWNCAST(CFrameWnd, pMain);
            if (pFrame == NULL || !CanRestoreRecord(pInfo))
                continue;
            ::SetWindowPlacement(pFrame->m_hWnd, &pInfo->m_wp);
            if (pState->m_pDockState == NULL)
                continue;
            // The toolkit layout needs both an SECDockState and kToolkitFrame on the record.
            // Otherwise the MFC SetDockState is used.
            if (auto* pDockState = dynamic_cast<SECDockState*>(pState->m_pDockState);
                pDockState != NULL && (pInfo->m_dwType & SECWindowInfo::kToolkitFrame))
            {
                pDockState->SetState(pFrame);
                pState->m_pManager = ControlBarManagerOf(pFrame);
                // The workspace's toolbar options apply when it is opened.
                if (pState->m_pManager != NULL)
                    pState->m_pManager->LoadState(pState->m_strName);
            }
            else
                pFrame->SetDockState(*pState->m_pDockState);
            continue;
        }
        // Records are matched to templates by file type name, and a record with no match is
        // skipped.
        CDocTemplate* pTemplate = m_pApp != NULL ? TemplateOfType(m_pApp, pInfo->m_strDocType) : NULL;
        if (pTemplate == NULL || !CanRestoreRecord(pInfo))
            continue;
        // Opens the saved path, or a new document.
        CDocument* pDoc = OpenDocumentFile(pTemplate, pInfo->m_strPathName);
        POSITION posView = pDoc != NULL ? pDoc->GetFirstViewPosition() : NULL;
        CView* pView = posView != NULL ? pDoc->GetNextView(posView) : NULL;
        // The placement is applied to the frame of the document's first view.
        if (CFrameWnd* pFrame = pView != NULL ? pView->GetParentFrame() : NULL)
            ::SetWindowPlacement(pFrame->m_hWnd, &pInfo->m_wp);
    }
    return TRUE;
}

CDocument* SECWorkspaceManager::OpenDocumentFile(CDocTemplate* pTemplate, const CString& strPath)
{
    if (pTemplate == NULL)
        return NULL;
    CDocument* pDoc = NULL;
    // An empty path, or a file that fails to open, gives a new untitled document.
    if (!strPath.IsEmpty())
        pDoc = pTemplate->OpenDocumentFile(strPath, TRUE);
    if (pDoc == NULL)
        pDoc = pTemplate->OpenDocumentFile(NULL, TRUE);
    return pDoc;
}

BOOL SECWorkspaceManager::SaveUntitledDocument(CString& strPath, CFrameWnd* pFrame, CDocument* pDoc)
{
    if (pFrame == NULL)
        return FALSE;
    // A document with a path counts as saved and is not written. An untitled one is activated and
    // sent ID_FILE_SAVE.
    if (!strPath.IsEmpty())
        return TRUE;
    pFrame->ActivateFrame(-1);
    pFrame->SendMessage(WM_COMMAND, ID_FILE_SAVE);
    // The path is read back afterwards and may still be empty. TRUE is returned either way.
    strPath = pDoc->GetPathName();
    return TRUE;
}

SECWorkspaceManagerDialog* SECWorkspaceManager::CreateManagerDialog(CWnd* pParent)
{
    return new SECWorkspaceManagerDialog(this, pParent);
}

BOOL SECWorkspaceManager::RunManagerDialog()
{
    // The main window is the dialog's parent.
    SECWorkspaceManagerDialog* pDialog = CreateManagerDialog(m_pApp != NULL ? m_pApp->m_pMainWnd : NULL);
    if (pDialog == NULL)
        return FALSE;
    pDialog->DoModal();
    // The heap dialog is deleted after its modal run.
    delete pDialog;
    return TRUE;
}

void SECWorkspaceManager::OnManagerCommand()
{
    RunManagerDialog();
}

void SECWorkspaceManager::OnOpenCommand()
{
    // The name list is read again before the dialog opens.
    ReadWorkspaceList();
    RunManagerDialog();
}

void SECWorkspaceManager::OnSaveCommand()
{
    CWaitCursor wait;
    // With no active workspace, the dialog is shown so a name can be chosen.
    if (m_strActive.IsEmpty())
        RunManagerDialog();
    else
        SaveWorkspace(m_strActive);
}

void SECWorkspaceManager::OnCloseCommand()
{
    CloseWorkspace();
}

BOOL SECWorkspaceManager::OnWorkspaceRange(UINT nID)
{
    if (nID != ID_SEC_WORKSPACE_MANAGER)
    {
        ReadWorkspaceList();
        // IDs map to list positions. Example: ID_SEC_WORKSPACE_FIRST_NAME + 2 opens the third
        // name. ID_SEC_WORKSPACE_MANAGER, or an ID past the list, opens the dialog.
        POSITION pos = m_names.FindIndex((int)(nID - ID_SEC_WORKSPACE_FIRST_NAME));
        if (pos != NULL)
        {
            OpenWorkspace(m_names.GetAt(pos));
            return TRUE;
        }
    }
    return RunManagerDialog();
}

void SECWorkspaceManager::OnUpdateWorkspaceMenu(CCmdUI* pCmdUI)
{
    CMenu* pMenu = pCmdUI->m_pMenu;
    // Only the item holding ID_SEC_WORKSPACE_FIRST_NAME, which marks the list's place, triggers a
    // rebuild.
    if (pMenu == NULL || pMenu->GetMenuItemID(pCmdUI->m_nIndex) != ID_SEC_WORKSPACE_FIRST_NAME)
        return;
    UINT nIndex = pCmdUI->m_nIndex;
    // Deletes the run of consecutive items whose IDs lie in the workspace range.
    for (int n = pMenu->GetMenuItemCount() - (int)nIndex; n > 0; n--)
    {
        UINT nID = pMenu->GetMenuItemID(nIndex);
        if (nID < ID_SEC_WORKSPACE_FIRST_NAME || nID > ID_SEC_WORKSPACE_MANAGER)
            break;
        pMenu->DeleteMenu(nIndex, MF_BYPOSITION);
    }
    UINT nID = ID_SEC_WORKSPACE_FIRST_NAME;
    int nShown = 0;
    // Inserts up to kNamesShown items such as "&1 name", and checks the active workspace.
    for (POSITION pos = m_names.GetHeadPosition(); pos != NULL && nShown < kNamesShown; nShown++)
    {
        CString strName = m_names.GetNext(pos);
        CString strItem;
        strItem.Format(TEXT("&%d %s"), nShown + 1, (LPCTSTR)strName);
        UINT nFlags = MF_BYPOSITION | MF_STRING | (strName == m_strActive ? MF_CHECKED : MF_UNCHECKED);
        pMenu->InsertMenu(nIndex++, nFlags, nID++, strItem);
    }
    CString strManager = SECLoadString(IDS_SEC_WORKSPACES_ITEM);
    // With more names than shown, a manager item is added. With none, the manager text takes
    // ID_SEC_WORKSPACE_FIRST_NAME, so the marker is still there for the next update.
    if (m_names.GetCount() > kNamesShown)
        pMenu->InsertMenu(nIndex++, MF_BYPOSITION | MF_STRING, ID_SEC_WORKSPACE_MANAGER, strManager);
    else if (m_names.IsEmpty())
        pMenu->InsertMenu(nIndex++, MF_BYPOSITION | MF_STRING, ID_SEC_WORKSPACE_FIRST_NAME, strManager);
    // Resets the CCmdUI position so MFC's update loop carries on after the inserted items.
    // m_bEnableChanged keeps MFC from disabling them automatically.
    pCmdUI->m_nIndexMax = pMenu->GetMenuItemCount();
    pCmdUI->m_nIndex = nIndex - 1;
    pCmdUI->m_bEnableChanged = TRUE;
}
