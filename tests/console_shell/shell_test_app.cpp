/*
 * Test application object that opens the console's main frame on demand, hidden or topmost and in
 * front, closes it again without leaving a WM_QUIT behind, runs the message loop while counting
 * idle updates, and registers the batch document template. The frame and the application share the
 * TestMainFrame statics defined below. Each test reads and sets these statics between its calls.
 */
#include "shell_test_app.h"
#include "shell_documents.h"

#include <shell_resources.h>

#include <frame_fixture.h>

std::string TestMainFrame::s_connectHost;
int TestMainFrame::s_dialogRuns = 0;
BOOL TestMainFrame::s_refuseWindow = FALSE;
int TestMainFrame::s_deleted = 0;

namespace
{
ShellTestApp g_app;
const TCHAR kTestCompany[] = TEXT("Orvane Shell Tests");
}  // namespace

ShellTestApp& TheShellApp()
{
    return g_app;
}

CMainFrame* ShellTestApp::OpenFrame()
{
    // SetRegistryKey is called only while no key is set, so a second OpenFrame in the same process
    // does not set it again.
    if (m_pszRegistryKey == NULL)
        SetRegistryKey(kTestCompany);
    // A window class registered by an earlier frame in this process makes registration fail with
    // ERROR_CLASS_ALREADY_EXISTS. In that case the frame is still loaded.
    if (!RegisterInstanceClass() && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return NULL;
    return LoadMainFrame() ? m_pMainFrame : NULL;
}

CMainFrame* ShellTestApp::OpenFrameInFront()
{
    CMainFrame* pFrame = OpenFrame();
    if (pFrame == NULL)
        return NULL;
    ::SetWindowPos(pFrame->m_hWnd, HWND_TOPMOST, 0, 0, 900, 640, SWP_SHOWWINDOW);
    pFrame->RecalcLayout();
    pFrame->SetForegroundWindow();
    // NULL when the frame does not become the foreground window within the time SettleUntil
    // allows.
    return SettleUntil([&] { return ::GetForegroundWindow() == pFrame->m_hWnd; }) ? pFrame : NULL;
}

void ShellTestApp::CloseFrame()
{
    if (m_pMainFrame != NULL)
        m_pMainFrame->DestroyWindow();
    m_pMainFrame = NULL;
    m_pMainWnd = NULL;
    MSG msg;
    // Destroying the main frame can post WM_QUIT. It is removed here so that a later RunUntilQuit
    // or message loop does not end at once.
    while (::PeekMessage(&msg, NULL, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
}

int ShellTestApp::RunUntilQuit()
{
    m_bInLoop = TRUE;
    int code = Run();
    m_bInLoop = FALSE;
    return code;
}

BOOL ShellTestApp::OnIdle(LONG lCount)
{
    // Counts only the first idle call of each idle period, not the later calls with a higher
    // count.
    if (lCount == 0)
        ++idleUpdates;
    return ConsoleApp::OnIdle(lCount);
}

int ShellTestApp::ExitInstance()
{
    // Inside RunUntilQuit, the ExitInstance that Run calls on WM_QUIT stops at CWinThread's, so
    // ConsoleApp's clean-up is skipped and the application stays usable.
    return m_bInLoop ? CWinThread::ExitInstance() : ConsoleApp::ExitInstance();
}

BOOL StandInBatchDoc::s_saveWorks = TRUE;
BOOL StandInBatchDoc::s_windows = FALSE;
int StandInBatchDoc::s_saves = 0;
IMPLEMENT_DYNCREATE(StandInBatchDoc, CDocumentBase)
IMPLEMENT_DYNCREATE(StandInView, CView)

void ShellTestApp::InstallBatchTemplate()
{
    // Returns when a batch template is already set, so repeated calls add only one template.
    if (GetDocumentTemplate(kClassBatch) != NULL)
        return;
    CMultiDocTemplate* pTemplate = new CMultiDocTemplate(
        IDR_MAINFRAME, RUNTIME_CLASS(StandInBatchDoc), RUNTIME_CLASS(CChildFrame), RUNTIME_CLASS(StandInView));
    AddDocTemplate(pTemplate);
    SetDocumentTemplate(kClassBatch, pTemplate);
}
