/*
 * Holds the application object and the services that reach it through a global pointer. The
 * constructor records the one CWinApp as that pointer, along with its thread, module, exe name and
 * default profile name. Settings go through a short-lived CProfileSection, which reads and writes
 * either an INI file or a registry key under HKEY_CURRENT_USER, depending on whether
 * SetRegistryKey was called. The recent-file list loads from the profile in
 * LoadStdProfileSettings, changes as files open or fail, rebuilds its menu items on command
 * update, and is written back in ExitInstance. Message boxes, help and the wait cursor also route
 * through the application object.
 */
#include <framework/framework.h>

#include <cstdio>
#include <vector>

IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

namespace
{
CWinApp* g_pApp = NULL;
AFX_MESSAGEBOX_HANDLER g_pfnMessageBox = NULL;
}  // namespace

CWinApp::CWinApp(LPCTSTR lpszAppName)
    : m_lpCmdLine(NULL), m_nCmdShow(SW_SHOWNORMAL), m_pszRegistryKey(NULL), m_pszProfileName(NULL),
      m_pszHelpFilePath(NULL), m_pRecentFileList(NULL), m_nWaitCursorCount(0), m_hcurWaitCursorRestore(NULL)
{
    // Each CWinApp constructed replaces the global pointer, so AfxGetApp returns the most recent
    // one.
    g_pApp = this;
    m_bAutoDelete = FALSE;  // the application object is not heap-allocated
    // The application object stands for the thread that constructs it, so AfxGetThread can return
    // it on that thread.
    m_hThread = GetCurrentThread();
    m_nThreadID = GetCurrentThreadId();
    m_hInstance = GetModuleHandleA(NULL);

    char szPath[MAX_PATH];
    DWORD nLength = GetModuleFileNameA(m_hInstance, szPath, MAX_PATH);
    CString path(szPath, (int)nLength);
    // Cuts at whichever separator, backslash or slash, comes last. Example: C:\tools\app.v2.exe
    // gives app.v2, because only the final extension is removed, and the profile name becomes
    // app.v2.INI.
    int nSlash = path.ReverseFind('\\');
    if (path.ReverseFind('/') > nSlash)
        nSlash = path.ReverseFind('/');
    m_strExeName = path.Mid(nSlash + 1);
    int nDot = m_strExeName.ReverseFind('.');
    if (nDot >= 0)
        m_strExeName = m_strExeName.Left(nDot);
    m_strAppName = lpszAppName != NULL ? CString(lpszAppName) : m_strExeName;
    // The pointer members point into the CString members and stay valid only until those strings
    // change; SetRegistryKey updates both together.
    m_pszAppName = m_strAppName;
    m_pszExeName = m_strExeName;
    m_strProfileName = m_strExeName + TEXT(".INI");
    m_pszProfileName = m_strProfileName;
}

CWinApp::~CWinApp()
{
    // The application owns the recent-file list and every document template in its list, and
    // deletes them all.
    delete m_pRecentFileList;
    while (!m_templateList.IsEmpty())
        delete (CDocTemplate*)m_templateList.RemoveHead();
    if (g_pApp == this)
        g_pApp = NULL;
}

BEGIN_MESSAGE_MAP(CWinApp, CWinThread)
    ON_COMMAND(ID_APP_EXIT, OnAppExit)
    ON_COMMAND_RANGE(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE16, OnOpenRecentFile)
    ON_UPDATE_COMMAND_UI(ID_FILE_MRU_FILE1, OnUpdateRecentFileMenu)
END_MESSAGE_MAP()

int CWinApp::ExitInstance()
{
    // Saves the recent files before the exit code, the wParam of the last message, is returned.
    if (m_pRecentFileList != NULL)
        m_pRecentFileList->WriteList();
    return CWinThread::ExitInstance();
}

void CWinApp::OnAppExit()
{
    // Exit goes through the main window's close handling rather than ending the loop directly.
    if (CWnd* pMainWnd = AfxGetMainWnd())
        pMainWnd->SendMessage(WM_CLOSE);
}

// ---------------------------------------------------------------- recent files

void CWinApp::LoadStdProfileSettings(UINT nMaxMRU)
{
    // Any earlier list is dropped without being written, and the new list is read fresh from the
    // profile.
    delete m_pRecentFileList;
    m_pRecentFileList = NULL;
    if (nMaxMRU == 0)
        return;
    // The list is capped at the number of command IDs from ID_FILE_MRU_FILE1 to
    // ID_FILE_MRU_FILE16; a larger request is clamped to that count.
    UINT nMax = ID_FILE_MRU_FILE16 - ID_FILE_MRU_FILE1 + 1;
    m_pRecentFileList = new CRecentFileList(ID_FILE_MRU_FILE1, TEXT("Recent File List"), TEXT("File%d"),
                                            (int)(nMaxMRU < nMax ? nMaxMRU : nMax));
    m_pRecentFileList->ReadList();
}

void CWinApp::AddToRecentFileList(LPCTSTR lpszPathName)
{
    if (m_pRecentFileList != NULL)
        m_pRecentFileList->Add(lpszPathName);
}

void CWinApp::OnOpenRecentFile(UINT nID)
{
    // The command ID gives the list position: ID_FILE_MRU_FILE1 is entry 0. An ID past the current
    // list is ignored.
    int nIndex = (int)(nID - ID_FILE_MRU_FILE1);
    if (m_pRecentFileList == NULL || nIndex >= m_pRecentFileList->GetSize())
        return;
    // A file that no longer opens leaves the list.
    if (OpenDocumentFile((*m_pRecentFileList)[nIndex]) == NULL)
        m_pRecentFileList->Remove(nIndex);
}

void CWinApp::OnUpdateRecentFileMenu(CCmdUI* pCmdUI)
{
    if (m_pRecentFileList != NULL)
        m_pRecentFileList->UpdateMenu(pCmdUI);
    else
        pCmdUI->Enable(FALSE);
}

CRecentFileList::CRecentFileList(UINT nStartID, LPCTSTR lpszSection, LPCTSTR lpszEntryFormat, int nSize)
    : m_nStartID(nStartID), m_nSize(nSize), m_strSection(lpszSection), m_strEntryFormat(lpszEntryFormat)
{
}

void CRecentFileList::Add(LPCTSTR lpszPathName)
{
    // A path already in the list, matched without regard to case, moves to the front instead of
    // appearing twice. Example with size 3: [a, b, c] plus B gives [B, a, c]; then adding d gives
    // [d, B, a].
    for (size_t i = 0; i < m_names.size(); ++i)
    {
        if (m_names[i].CompareNoCase(lpszPathName) == 0)
        {
            m_names.erase(m_names.begin() + i);
            break;
        }
    }
    m_names.insert(m_names.begin(), CString(lpszPathName));
    if ((int)m_names.size() > m_nSize)
        m_names.resize(m_nSize);
}

void CRecentFileList::Remove(int nIndex)
{
    if (nIndex >= 0 && nIndex < GetSize())
        m_names.erase(m_names.begin() + nIndex);
}

void CRecentFileList::ReadList()
{
    m_names.clear();
    CWinApp* pApp = AfxGetApp();
    // Reads the entries File1 through FileN, with the name format filled with 1..N. Empty entries
    // are skipped, so gaps close up.
    for (int i = 1; i <= m_nSize; ++i)
    {
        CString entry;
        entry.Format(m_strEntryFormat, i);
        CString name = pApp->GetProfileString(m_strSection, entry);
        if (!name.IsEmpty())
            m_names.push_back(name);
    }
}

void CRecentFileList::WriteList()
{
    CWinApp* pApp = AfxGetApp();
    for (int i = 1; i <= m_nSize; ++i)
    {
        CString entry;
        entry.Format(m_strEntryFormat, i);
        // Slots past the list's end are written as empty strings, so entries left from a longer
        // list are cleared.
        pApp->WriteProfileString(m_strSection, entry, i <= GetSize() ? (LPCTSTR)m_names[i - 1] : TEXT(""));
    }
}

void CRecentFileList::UpdateMenu(CCmdUI* pCmdUI)
{
    CMenu* pMenu = pCmdUI->m_pMenu;
    if (pMenu == NULL)
        return;
    // The first call saves the text of the placeholder item as the text shown when the list is
    // empty.
    if (m_strEmptyItem.IsEmpty())
        pMenu->GetMenuString(m_nStartID, m_strEmptyItem, MF_BYCOMMAND);
    // Every entry shown before goes; the list (or the empty item) comes in its place.
    for (int i = 0; i < m_nSize; ++i)
        pMenu->DeleteMenu(m_nStartID + i, MF_BYCOMMAND);
    if (m_names.empty())
    {
        // With no files, a single grayed placeholder is put back under the first ID.
        pMenu->InsertMenu(pCmdUI->m_nIndex, MF_BYPOSITION | MF_STRING | MF_GRAYED, m_nStartID, m_strEmptyItem);
    }
    else
    {
        for (int i = 0; i < GetSize(); ++i)
        {
            CString text;
            text.Format(TEXT("&%d %s"), i + 1, (LPCTSTR)m_names[i]);
            // Entries are numbered from 1 with an accelerator: the first reads "&1 " followed by
            // its path.
            pMenu->InsertMenu(pCmdUI->m_nIndex + i, MF_BYPOSITION | MF_STRING, m_nStartID + i, text);
        }
        // Moves the update index to the last inserted item, so the menu walk continues after the
        // list. Example: three files at position 5 fill 5 to 7, and m_nIndex becomes 7.
        pCmdUI->m_nIndex += GetSize() - 1;
    }
    pCmdUI->m_nIndexMax = pMenu->GetMenuItemCount();
    pCmdUI->m_bEnableChanged = TRUE;
}

CWinApp* AfxGetApp()
{
    return g_pApp;
}

HINSTANCE AfxGetInstanceHandle()
{
    // Before any application object exists, the handle of the executable itself is used.
    return g_pApp != NULL ? g_pApp->m_hInstance : GetModuleHandleA(NULL);
}

HINSTANCE AfxGetResourceHandle()
{
    return AfxGetInstanceHandle();
}

HINSTANCE AfxFindResourceHandle(LPCTSTR lpszName, LPCTSTR lpszType)
{
    HINSTANCE hResource = AfxGetResourceHandle();
    // Returns the resource handle when the resource is found there, and otherwise falls back to
    // the instance handle.
    if (::FindResource(hResource, lpszName, lpszType) != NULL)
        return hResource;
    return AfxGetInstanceHandle();
}

CWnd* AfxGetMainWnd()
{
    CWinThread* pThread = AfxGetThread();
    // The main window of the calling thread comes first, then the application's.
    if (pThread != NULL && pThread->m_pMainWnd != NULL)
        return pThread->m_pMainWnd;
    return g_pApp != NULL ? g_pApp->m_pMainWnd : NULL;
}

// ---------------------------------------------------------------- profile

void CWinApp::SetRegistryKey(LPCTSTR lpszRegistryKey)
{
    m_strRegistryKey = lpszRegistryKey;
    m_pszRegistryKey = m_strRegistryKey;
    // From now on, the profile name is the application name, used as a registry subkey rather than
    // an INI file name.
    m_strProfileName = m_strAppName;
    m_pszProfileName = m_strProfileName;
}

void CWinApp::SetRegistryKey(UINT nIDRegistryKey)
{
    CString key;
    key.LoadString(nIDRegistryKey);
    SetRegistryKey(key);
}

HKEY CWinApp::GetAppRegistryKey()
{
    if (m_pszRegistryKey == NULL)
        return NULL;
    // Opens HKEY_CURRENT_USER\Software\<registry key>\<profile name> and creates it if it is
    // missing. The caller must close the returned key.
    CString path = CString(TEXT("Software\\")) + m_pszRegistryKey + TEXT("\\") + m_pszProfileName;
    HKEY hKey = NULL;
    DWORD dw;
    if (RegCreateKeyEx(HKEY_CURRENT_USER, path, 0, NULL, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE,
                       NULL, &hKey, &dw) != ERROR_SUCCESS)
        return NULL;
    return hKey;
}

HKEY CWinApp::GetSectionKey(LPCTSTR lpszSection)
{
    HKEY hAppKey = GetAppRegistryKey();
    if (hAppKey == NULL)
        return NULL;
    HKEY hKey = NULL;
    DWORD dw;
    if (RegCreateKeyEx(hAppKey, lpszSection, 0, NULL, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE,
                       NULL, &hKey, &dw) != ERROR_SUCCESS)
        hKey = NULL;
    // The application key is needed only to reach the section, so it is closed here. The caller
    // owns the section key.
    RegCloseKey(hAppKey);
    return hKey;
}

// ---------------------------------------------------------- profile section

CProfileSection::CProfileSection(CWinApp* pApp, LPCTSTR lpszSection)
    : m_strSection(lpszSection),
      m_pszIniFile(pApp->m_pszRegistryKey == NULL ? pApp->m_pszProfileName : NULL),
      m_hKey(pApp->m_pszRegistryKey == NULL ? NULL : pApp->GetSectionKey(lpszSection))
{
}

CProfileSection::~CProfileSection()
{
    // The section key is closed when the section object goes, which is at the end of each CWinApp
    // profile call.
    if (m_hKey != NULL)
        RegCloseKey(m_hKey);
}

UINT CProfileSection::GetInt(LPCTSTR lpszEntry, int nDefault)
{
    // A non-NULL INI file selects the INI path. Otherwise a NULL key means the registry section
    // could not be opened: reads return the default and writes fail.
    if (m_pszIniFile != NULL)
        return ::GetPrivateProfileInt(m_strSection, lpszEntry, nDefault, m_pszIniFile);
    if (m_hKey == NULL)
        return nDefault;
    DWORD dwValue, dwType, dwCount = sizeof(DWORD);
    LONG lResult = RegQueryValueEx(m_hKey, lpszEntry, NULL, &dwType, (LPBYTE)&dwValue, &dwCount);
    // Only a REG_DWORD value counts; any other type or a failed read gives the default.
    return lResult == ERROR_SUCCESS && dwType == REG_DWORD ? (UINT)dwValue : (UINT)nDefault;
}

BOOL CProfileSection::WriteInt(LPCTSTR lpszEntry, int nValue)
{
    if (m_pszIniFile != NULL)
    {
        // 16 characters hold any int in decimal, sign included, plus the terminator.
        TCHAR sz[16];
        wsprintf(sz, TEXT("%d"), nValue);
        return ::WritePrivateProfileString(m_strSection, lpszEntry, sz, m_pszIniFile);
    }
    return m_hKey != NULL &&
           RegSetValueEx(m_hKey, lpszEntry, 0, REG_DWORD, (const BYTE*)&nValue, sizeof(nValue)) == ERROR_SUCCESS;
}

CString CProfileSection::GetString(LPCTSTR lpszEntry, LPCTSTR lpszDefault)
{
    CString result = lpszDefault != NULL ? lpszDefault : TEXT("");
    if (m_pszIniFile != NULL)
    {
        TCHAR sz[4096];
        ::GetPrivateProfileString(m_strSection, lpszEntry, result, sz, 4096, m_pszIniFile);
        return sz;
    }
    DWORD dwType, dwCount = 0;
    // The first query asks only for the size and type; the second reads into a buffer of that
    // size. Only a REG_SZ value replaces the default.
    if (m_hKey != NULL && RegQueryValueEx(m_hKey, lpszEntry, NULL, &dwType, NULL, &dwCount) == ERROR_SUCCESS &&
        dwType == REG_SZ)
    {
        std::vector<BYTE> buffer(dwCount + 1, 0);
        if (RegQueryValueEx(m_hKey, lpszEntry, NULL, &dwType, buffer.data(), &dwCount) == ERROR_SUCCESS)
            result = (LPCTSTR)buffer.data();
    }
    return result;
}

BOOL CProfileSection::WriteString(LPCTSTR lpszEntry, LPCTSTR lpszValue)
{
    if (m_pszIniFile != NULL)
        return ::WritePrivateProfileString(m_strSection, lpszEntry, lpszValue, m_pszIniFile);
    if (m_hKey == NULL)
        return FALSE;
    // A NULL value deletes the entry in both stores; otherwise the string is written with its
    // terminator.
    LONG lResult = lpszValue == NULL
                       ? RegDeleteValue(m_hKey, lpszEntry)
                       : RegSetValueEx(m_hKey, lpszEntry, 0, REG_SZ, (const BYTE*)lpszValue,
                                       (DWORD)(lstrlen(lpszValue) + 1) * sizeof(TCHAR));
    return lResult == ERROR_SUCCESS;
}

BOOL CProfileSection::GetBinary(LPCTSTR lpszEntry, LPBYTE* ppData, UINT* pBytes)
{
    *ppData = NULL;
    *pBytes = 0;
    if (m_pszIniFile != NULL)
    {
        // Two hex digits per byte.
        CString text = GetString(lpszEntry, NULL);
        // Each byte is stored as two hex digits, so an empty or odd-length string is rejected.
        // Example: 0AFF gives the two bytes 0x0A and 0xFF.
        if (text.IsEmpty() || text.GetLength() % 2 != 0)
            return FALSE;
        UINT n = (UINT)text.GetLength() / 2;
        *ppData = new BYTE[n];
        for (UINT i = 0; i < n; ++i)
        {
            unsigned value = 0;
            sscanf((LPCTSTR)text + 2 * i, "%2x", &value);
            (*ppData)[i] = (BYTE)value;
        }
        *pBytes = n;
        return TRUE;
    }
    if (m_hKey == NULL)
        return FALSE;
    DWORD dwType, dwCount = 0;
    LONG lResult = RegQueryValueEx(m_hKey, lpszEntry, NULL, &dwType, NULL, &dwCount);
    // Sizes the buffer from a first query, allocating at least one byte so an empty value still
    // gets a buffer, then reads into it.
    if (lResult == ERROR_SUCCESS && dwType == REG_BINARY)
    {
        *ppData = new BYTE[dwCount > 0 ? dwCount : 1];
        lResult = RegQueryValueEx(m_hKey, lpszEntry, NULL, &dwType, *ppData, &dwCount);
        *pBytes = dwCount;
    }
    if (lResult != ERROR_SUCCESS || dwType != REG_BINARY)
    {
        // Any failure frees the buffer and resets both outputs, so the caller never receives a
        // partial result.
        delete[] *ppData;
        *ppData = NULL;
        *pBytes = 0;
        return FALSE;
    }
    return TRUE;
}

BOOL CProfileSection::WriteBinary(LPCTSTR lpszEntry, LPBYTE pData, UINT nBytes)
{
    if (m_pszIniFile != NULL)
    {
        CString text;
        for (UINT i = 0; i < nBytes; ++i)
        {
            TCHAR sz[3];
            // Writes two uppercase hex digits per byte, the format GetBinary reads: 0x0A and 0xFF
            // give 0AFF.
            wsprintf(sz, TEXT("%02X"), pData[i]);
            text += sz;
        }
        return WriteString(lpszEntry, text);
    }
    return m_hKey != NULL && RegSetValueEx(m_hKey, lpszEntry, 0, REG_BINARY, pData, nBytes) == ERROR_SUCCESS;
}

// ------------------------------------------------------------------ profile

UINT CWinApp::GetProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nDefault)
{
    // Each call builds a temporary section, which opens and closes its registry key within the one
    // statement.
    return CProfileSection(this, lpszSection).GetInt(lpszEntry, nDefault);
}

BOOL CWinApp::WriteProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nValue)
{
    return CProfileSection(this, lpszSection).WriteInt(lpszEntry, nValue);
}

CString CWinApp::GetProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszDefault)
{
    return CProfileSection(this, lpszSection).GetString(lpszEntry, lpszDefault);
}

BOOL CWinApp::WriteProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszValue)
{
    // Deleting a whole section in the registry removes the section key. In the INI case, a NULL
    // entry goes to WriteString and on to WritePrivateProfileString, which removes the section.
    if (m_pszRegistryKey != NULL && lpszEntry == NULL)
    {
        // No entry: remove the whole section.
        HKEY hAppKey = GetAppRegistryKey();
        if (hAppKey == NULL)
            return FALSE;
        LONG lResult = RegDeleteKey(hAppKey, lpszSection);
        RegCloseKey(hAppKey);
        return lResult == ERROR_SUCCESS;
    }
    return CProfileSection(this, lpszSection).WriteString(lpszEntry, lpszValue);
}

BOOL CWinApp::GetProfileBinary(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPBYTE* ppData, UINT* pBytes)
{
    return CProfileSection(this, lpszSection).GetBinary(lpszEntry, ppData, pBytes);
}

BOOL CWinApp::WriteProfileBinary(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPBYTE pData, UINT nBytes)
{
    return CProfileSection(this, lpszSection).WriteBinary(lpszEntry, pData, nBytes);
}

// ---------------------------------------------------------------- message boxes

AFX_MESSAGEBOX_HANDLER AfxSetMessageBoxHandler(AFX_MESSAGEBOX_HANDLER pfnHandler)
{
    // Returns the handler it replaces, so a caller can put that one back later.
    AFX_MESSAGEBOX_HANDLER pfnOld = g_pfnMessageBox;
    g_pfnMessageBox = pfnHandler;
    return pfnOld;
}

int CWinApp::DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT)
{
    // An installed handler takes every message box the application shows.
    if (g_pfnMessageBox != NULL)
        return g_pfnMessageBox(lpszPrompt, nType);
    CWnd* pOwner = CWnd::GetSafeOwner(NULL);
    if ((nType & MB_ICONMASK) == 0)
    {
        UINT nButtons = nType & MB_TYPEMASK;
        // A box with no icon gets one based on its buttons: a question icon when the buttons offer
        // a choice (MB_YESNO, for example), and an exclamation mark otherwise.
        nType |= nButtons == MB_OKCANCEL || nButtons == MB_YESNO || nButtons == MB_YESNOCANCEL
                     ? MB_ICONQUESTION
                     : MB_ICONEXCLAMATION;
    }
    return ::MessageBox(pOwner->GetSafeHwnd(), lpszPrompt, m_pszAppName, nType);
}

int AfxMessageBox(LPCTSTR lpszText, UINT nType, UINT nIDHelp)
{
    // Without an application object, the installed handler is used, or else a plain box with no
    // owner and the default title.
    if (g_pApp != NULL)
        return g_pApp->DoMessageBox(lpszText, nType, nIDHelp);
    if (g_pfnMessageBox != NULL)
        return g_pfnMessageBox(lpszText, nType);
    return ::MessageBox(NULL, lpszText, NULL, nType);
}

int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp)
{
    CString text;
    text.LoadString(nIDPrompt);
    // A help ID of (UINT)-1 takes the prompt's string ID as the help ID.
    return AfxMessageBox(text, nType, nIDHelp == (UINT)-1 ? nIDPrompt : nIDHelp);
}

// ---------------------------------------------------------------- help

void CWinApp::WinHelp(DWORD_PTR dwData, UINT nCmd)
{
    CWnd* pMainWnd = AfxGetMainWnd();
    ::WinHelp(pMainWnd->GetSafeHwnd(), m_pszHelpFilePath, nCmd, dwData);
}

// ---------------------------------------------------------------- wait cursor

void CWinApp::DoWaitCursor(int nCode)
{
    // The shared system cursor, loaded once rather than looked up at each wait.
    static const HCURSOR hcurWait = ::LoadCursor(NULL, IDC_WAIT);
    // Calls nest as a count. Example: two CWaitCursor objects raise it to 2, and only the first
    // saves the cursor to restore. When the count returns to 0, that cursor is set again. A code
    // of 0 puts the wait cursor back while any wait is active.
    m_nWaitCursorCount += nCode;
    if (m_nWaitCursorCount > 0)
    {
        HCURSOR hcurPrev = ::SetCursor(hcurWait);
        if (nCode > 0 && m_nWaitCursorCount == 1)
            m_hcurWaitCursorRestore = hcurPrev;
    }
    else
    {
        // Clamped so that extra ends cannot drive the count below zero.
        m_nWaitCursorCount = 0;
        ::SetCursor(m_hcurWaitCursorRestore);
    }
}

CWaitCursor::CWaitCursor()
{
    // Without an application object, the wait cursor does nothing.
    if (CWinApp* pApp = AfxGetApp())
        pApp->DoWaitCursor(1);
}

CWaitCursor::~CWaitCursor()
{
    if (CWinApp* pApp = AfxGetApp())
        pApp->DoWaitCursor(-1);
}

void CWaitCursor::Restore()
{
    // Code 0 leaves the count unchanged and sets the wait cursor again, for example after
    // something else has changed the cursor during the wait.
    if (CWinApp* pApp = AfxGetApp())
        pApp->DoWaitCursor(0);
}
