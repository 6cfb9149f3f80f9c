// CWinApp: the one application object of a program. The program's entry
// point calls its InitInstance and then Run, which serves the main thread's
// message queue until a WM_QUIT is posted. Programs without windows use it
// as it is; GUI programs set m_pMainWnd and use the profile, message boxes
// and the wait cursor below.
//
// Profile: after SetRegistryKey(company) the profile lives in the user's
// registry under Software\<company>\<application name>\<section>; without it
// in an .ini file named after the application (m_pszProfileName). Binary
// values are REG_BINARY in the registry and hex text in an .ini file.
// Documents: the application owns its document templates (AddDocTemplate)
// and deletes them with itself. Commands that no frame handled reach the
// application's message map last.
// Commands: ID_APP_EXIT closes the main window, the recent-file entries
// (ID_FILE_MRU_FILE1 on) open their files; programs map ID_FILE_NEW and
// ID_FILE_OPEN to OnFileNew and OnFileOpen. The recent-file list is read by
// LoadStdProfileSettings and written back by ExitInstance.
// Start: a program's WinMain (the framework's) runs AfxWinMain, which runs
// the application object's InitInstance and then Run (ExitInstance's code).
// Message boxes: AfxMessageBox and CWnd::MessageBox go through
// CWinApp::DoMessageBox, which a test replaces with AfxSetMessageBoxHandler
// to answer without showing a window.
#pragma once

#include <framework/cstring.h>
#include <framework/lists.h>
#include <framework/thread.h>

#include <vector>

class CDocTemplate;
class CDocument;
class CCmdUI;
class COccManager;

// The most recently opened files, newest first, each once (letter case
// aside), at most nSize of them; kept in a profile section as entries
// made from a format with the number from 1 ("File%d").
class CRecentFileList
{
public:
    CRecentFileList(UINT nStartID, LPCTSTR lpszSection, LPCTSTR lpszEntryFormat, int nSize);
    int GetSize() const { return (int)m_names.size(); }
    const CString& operator[](int nIndex) const { return m_names[nIndex]; }
    void Add(LPCTSTR lpszPathName);
    void Remove(int nIndex);
    void ReadList();
    void WriteList();
    // Puts the entries ("&1 path", ...) in the updated menu where its first
    // recent-file item stands; without entries that item stays, disabled.
    void UpdateMenu(CCmdUI* pCmdUI);

private:
    std::vector<CString> m_names;
    UINT m_nStartID;
    int m_nSize;
    CString m_strSection;
    CString m_strEntryFormat;
    CString m_strEmptyItem;  // the menu item's own text, shown without entries
};

class CWinApp;

// One section of the application's profile, held open while many of its
// entries are read or written: each entry then costs one registry call,
// where the application's profile functions open the application's and the
// section's keys again for every entry. Values are read and written as those
// functions do (they use this class), in the .ini file without a registry key.
class CProfileSection
{
public:
    CProfileSection(CWinApp* pApp, LPCTSTR lpszSection);
    ~CProfileSection();
    CProfileSection(const CProfileSection&) = delete;
    CProfileSection& operator=(const CProfileSection&) = delete;

    UINT GetInt(LPCTSTR lpszEntry, int nDefault);
    BOOL WriteInt(LPCTSTR lpszEntry, int nValue);
    CString GetString(LPCTSTR lpszEntry, LPCTSTR lpszDefault = NULL);
    // A NULL value removes the entry.
    BOOL WriteString(LPCTSTR lpszEntry, LPCTSTR lpszValue);
    // *ppData is new[]'ed for the caller to delete[]; FALSE when absent.
    BOOL GetBinary(LPCTSTR lpszEntry, LPBYTE* ppData, UINT* pBytes);
    BOOL WriteBinary(LPCTSTR lpszEntry, LPBYTE pData, UINT nBytes);

private:
    CString m_strSection;
    LPCTSTR m_pszIniFile;  // the .ini file without a registry key, else NULL
    HKEY m_hKey;           // the section's key, NULL where it cannot be opened
};

class CWinApp : public CWinThread
{
    DECLARE_DYNAMIC(CWinApp)
public:
    // lpszAppName NULL names the application after the executable.
    explicit CWinApp(LPCTSTR lpszAppName = NULL);
    ~CWinApp();

    BOOL InitInstance() override { return TRUE; }
    int ExitInstance() override;

    LPSTR m_lpCmdLine;
    int m_nCmdShow;

    HINSTANCE m_hInstance;
    // Makes the ActiveX controls of dialog templates; not owned (ole.h).
    COccManager* m_pOccManager = NULL;
    LPCTSTR m_pszAppName;
    LPCTSTR m_pszExeName;       // file name of the executable without extension
    LPCTSTR m_pszRegistryKey;   // company key of SetRegistryKey, or NULL
    LPCTSTR m_pszProfileName;   // application key, or the .ini file name
    LPCTSTR m_pszHelpFilePath;

    // Profile: each call opens the section anew (CProfileSection keeps it
    // open for many entries).
    void SetRegistryKey(LPCTSTR lpszRegistryKey);
    void SetRegistryKey(UINT nIDRegistryKey);
    UINT GetProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nDefault);
    BOOL WriteProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nValue);
    CString GetProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszDefault = NULL);
    BOOL WriteProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszValue);
    // *ppData is new[]'ed for the caller to delete[]; FALSE when absent.
    BOOL GetProfileBinary(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPBYTE* ppData, UINT* pBytes);
    BOOL WriteProfileBinary(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPBYTE pData, UINT nBytes);
    // HKEY_CURRENT_USER\Software\<company>\<application>, created when
    // missing; NULL without a registry key. The caller closes it.
    HKEY GetAppRegistryKey();
    HKEY GetSectionKey(LPCTSTR lpszSection);

    // Documents.
    void AddDocTemplate(CDocTemplate* pTemplate) { m_templateList.AddTail(pTemplate); }
    POSITION GetFirstDocTemplatePosition() const { return m_templateList.GetHeadPosition(); }
    CDocTemplate* GetNextDocTemplate(POSITION& pos) const { return (CDocTemplate*)m_templateList.GetNext(pos); }
    // SaveModified of every document of every template; FALSE when one was cancelled.
    virtual BOOL SaveAllModified();
    // Closes every document without asking.
    virtual void CloseAllDocuments(BOOL bEndSession);
    // Opens the file with the template whose file extension it has (else
    // the first template); NULL when it cannot be opened.
    virtual CDocument* OpenDocumentFile(LPCTSTR lpszFileName);
    // Makes a new document of the only template, or of the one chosen in
    // a list of the templates' file-new names.
    afx_msg void OnFileNew();
    // Asks for a file and opens it.
    afx_msg void OnFileOpen();
    afx_msg void OnAppExit();
    afx_msg void OnOpenRecentFile(UINT nID);
    afx_msg void OnUpdateRecentFileMenu(CCmdUI* pCmdUI);
    virtual void AddToRecentFileList(LPCTSTR lpszPathName);
    // Reads the recent-file list of nMaxMRU entries (0: no list) from the profile.
    void LoadStdProfileSettings(UINT nMaxMRU = 4);
    CRecentFileList* m_pRecentFileList;

    // Help: shows the help file's topic (nCmd HELP_CONTEXT: dwData is a help context).
    virtual void WinHelp(DWORD_PTR dwData, UINT nCmd = HELP_CONTEXT);

    // Message boxes.
    virtual int DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT nIDPrompt);

    // Wait cursor: nCode 1 shows it (counted), -1 undoes one, 0 restores it
    // after something changed the cursor.
    virtual void DoWaitCursor(int nCode);

    HCURSOR LoadCursor(UINT nIDResource) const { return ::LoadCursor(m_hInstance, MAKEINTRESOURCE(nIDResource)); }
    HCURSOR LoadStandardCursor(LPCTSTR lpszCursorName) const { return ::LoadCursor(NULL, lpszCursorName); }
    HICON LoadIcon(UINT nIDResource) const { return ::LoadIcon(m_hInstance, MAKEINTRESOURCE(nIDResource)); }
    HICON LoadStandardIcon(LPCTSTR lpszIconName) const { return ::LoadIcon(NULL, lpszIconName); }

protected:
    CPtrList m_templateList;
    DECLARE_MESSAGE_MAP()

private:
    CString m_strAppName;
    CString m_strExeName;
    CString m_strRegistryKey;
    CString m_strProfileName;
    int m_nWaitCursorCount;
    HCURSOR m_hcurWaitCursorRestore;
};

CWinApp* AfxGetApp();
// The application object's start and run (see above); the exit code.
int AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow);
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
// The module that holds the resource lpszName of type lpszType: the resource
// module when it has it, else the program's own.
HINSTANCE AfxFindResourceHandle(LPCTSTR lpszName, LPCTSTR lpszType);
// The main window of the current thread, or of the application.
CWnd* AfxGetMainWnd();

int AfxMessageBox(LPCTSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
int AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = (UINT)-1);
// Replaces every message box of the process with pfnHandler (NULL restores
// the real ones); returns the previous handler.
typedef int (*AFX_MESSAGEBOX_HANDLER)(LPCTSTR lpszText, UINT nType);
AFX_MESSAGEBOX_HANDLER AfxSetMessageBoxHandler(AFX_MESSAGEBOX_HANDLER pfnHandler);

// Shows the wait cursor for its lifetime.
class CWaitCursor
{
public:
    CWaitCursor();
    ~CWaitCursor();
    void Restore();
};
