// A desktop for the workspace tests: a toolkit MDI main frame with a
// navigator bar, two document templates of their own file types, child
// frames that register with the workspace manager, and a store of the
// manager's own below a key made for the test process.
#pragma once

#include <frames/frames.h>
#include <frames/workspacedlg.h>
#include <gtest/gtest.h>

#include "dock_fixture.h"
#include "frames_test_resources.h"
#include "gui_test_app.h"
#include "temp_path.h"
#include "require.h"

#include <map>
#include <string>

const TCHAR kWorkspaceCompany[] = TEXT("Orvane Workspace Tests");

// The manager the child frames register with.
inline SECWorkspaceManager*& TheWorkspaceManager()
{
    static SECWorkspaceManager* s_pManager = NULL;
    return s_pManager;
}

// What an untitled document's Save As answers: a path, or "" to cancel.
inline CString& SaveAsAnswer()
{
    static CString s_answer;
    return s_answer;
}

// A document of a few bytes of text, saved to and opened from its file
// without dialogs; closing it never asks to save.
class TextDoc : public CDocument
{
    DECLARE_DYNCREATE(TextDoc)
public:
    BOOL OnOpenDocument(LPCTSTR lpszPathName) override
    {
        if (::GetFileAttributes(lpszPathName) == INVALID_FILE_ATTRIBUTES)
            return FALSE;
        SetModifiedFlag(FALSE);
        return TRUE;
    }
    BOOL OnSaveDocument(LPCTSTR lpszPathName) override
    {
        HANDLE hFile = ::CreateFile(lpszPathName, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
        if (hFile == INVALID_HANDLE_VALUE)
            return FALSE;
        ::CloseHandle(hFile);
        SetModifiedFlag(FALSE);
        return TRUE;
    }
    BOOL DoSave(LPCTSTR lpszPathName, BOOL bReplace = TRUE) override
    {
        CString strPath = lpszPathName != NULL ? CString(lpszPathName) : SaveAsAnswer();
        ++m_nSaves;
        if (strPath.IsEmpty() || !OnSaveDocument(strPath))
            return FALSE;
        if (bReplace)
            SetPathName(strPath, FALSE);
        return TRUE;
    }
    BOOL SaveModified() override { return TRUE; }
    int m_nSaves = 0;
};

class TextView : public CView
{
    DECLARE_DYNCREATE(TextView)
public:
    void OnDraw(CDC*) override {}
};

// A document child that takes part in workspaces while it exists.
class WorkspaceChild : public SECMDIChildWnd
{
    DECLARE_DYNCREATE(WorkspaceChild)
protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpcs)
    {
        if (SECMDIChildWnd::OnCreate(lpcs) == -1)
            return -1;
        TheWorkspaceManager()->AddWindow(this);
        return 0;
    }
    afx_msg void OnDestroy()
    {
        TheWorkspaceManager()->RemoveWindow(this);
        SECMDIChildWnd::OnDestroy();
    }
    DECLARE_MESSAGE_MAP()
};

// The desktop of one test; everything it made goes with it.
struct Desktop
{
    SECMDIFrameWnd* pFrame;
    ColourBar navigator{ RGB(0, 160, 64) };
    SECToolBarManager* pToolBars;
    CMultiDocTemplate* pBatches;
    CMultiDocTemplate* pLogs;
    SECWorkspaceManager manager;
    CString strBaseKey;   // below HKEY_CURRENT_USER, without a trailing backslash

    Desktop()
    {
        AfxGetApp()->SetRegistryKey(kWorkspaceCompany);
        pBatches = new CMultiDocTemplate(IDR_WS_BATCH, RUNTIME_CLASS(TextDoc), RUNTIME_CLASS(WorkspaceChild),
                                         RUNTIME_CLASS(TextView));
        pLogs = new CMultiDocTemplate(IDR_WS_LOG, RUNTIME_CLASS(TextDoc), RUNTIME_CLASS(WorkspaceChild),
                                      RUNTIME_CLASS(TextView));
        AfxGetApp()->AddDocTemplate(pBatches);
        AfxGetApp()->AddDocTemplate(pLogs);
        pFrame = MakeFrame<SECMDIFrameWnd>();
        pFrame->SetWindowText(TEXT("Vantorel Administrator"));
        AfxGetApp()->m_pMainWnd = pFrame;
        pFrame->EnableDocking(CBRS_ALIGN_ANY);
        REQUIRE_TRUE(navigator.CreateIn(pFrame, TEXT("Navigator"), CBRS_EX_GRIPPER, 101, CBRS_LEFT | CBRS_SIZE_DYNAMIC));
        pFrame->DockControlBarEx(&navigator, AFX_IDW_DOCKBAR_LEFT, 0, 1, 1.0f, 80);
        pToolBars = new SECToolBarManager(pFrame);
        pFrame->SetControlBarManager(pToolBars);
        pFrame->RecalcLayout();
        strBaseKey.Format(TEXT("Software\\%s\\Workspaces %lu"), kWorkspaceCompany, ::GetCurrentProcessId());
        TheWorkspaceManager() = &manager;
        manager.Create(strBaseKey);
    }
    ~Desktop()
    {
        manager.CloseAllWindows();
        if (::IsWindow(pFrame->m_hWnd))
            pFrame->DestroyWindow();
        AfxGetApp()->m_pMainWnd = NULL;
        delete pToolBars;
        TheTestApp().RemoveDocTemplates();
        TheWorkspaceManager() = NULL;
        SECRegistry reg;
        reg.Connect(HKEY_CURRENT_USER);
        reg.DeleteKey(TEXT("\\") + strBaseKey, TRUE);
        HKEY hApp = AfxGetApp()->GetAppRegistryKey();
        if (hApp != NULL)
        {
            ::RegCloseKey(hApp);
            reg.DeleteKey(CString(TEXT("\\Software\\")) + kWorkspaceCompany, TRUE);
        }
    }
    // A document of the template from a new file named lpszName, or untitled.
    TextDoc* Open(CMultiDocTemplate* pTemplate, LPCTSTR lpszName)
    {
        if (lpszName == NULL)
            return (TextDoc*)pTemplate->OpenDocumentFile(NULL);
        CString strPath = Path(lpszName);
        HANDLE hFile = ::CreateFile(strPath, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
        ::CloseHandle(hFile);
        return (TextDoc*)pTemplate->OpenDocumentFile(strPath);
    }
    // The scratch path of a file name (TempPath, which clears the file, is
    // asked once per name).
    static CString Path(LPCTSTR lpszName)
    {
        static std::map<std::string, std::string> s_paths;
        auto it = s_paths.find(lpszName);
        if (it == s_paths.end())
            it = s_paths.emplace(lpszName, TempPath(lpszName)).first;
        return it->second.c_str();
    }
    // The registered windows' documents' paths, in registration order.
    std::vector<std::string> OpenPaths() const
    {
        std::vector<std::string> paths;
        for (POSITION pos = manager.GetFirstWindowPosition(); pos != NULL;)
        {
            CDocument* pDoc = manager.GetNextWindow(pos)->GetActiveDocument();
            paths.push_back(pDoc != NULL ? std::string((LPCTSTR)pDoc->GetPathName()) : "?");
        }
        return paths;
    }
    // A key below the base key, as "reg" names it.
    std::string Key(const std::string& sub) const { return "HKCU\\" + std::string((LPCTSTR)strBaseKey) + "\\" + sub; }
};
