// The application object of the console shell's test programs: the
// console's own application, whose tests start only the parts they need.
// Its main frame answers the Connect dialog as the test says: it connects
// to a host, or cancels.
#pragma once

#include <shell/console_app.h>
#include <shell/main_frame.h>

#include <console/server_connection.h>

#include <recorder.h>

#include <atomic>
#include <string>
#include <vector>

class TestMainFrame : public CMainFrame
{
public:
    // The host the Connect dialog connects to; empty: the user cancels.
    static std::string s_connectHost;
    static int s_dialogRuns;
    // The frame's window cannot be made while this is set.
    static BOOL s_refuseWindow;
    static int s_deleted;

    ~TestMainFrame() override { ++s_deleted; }

protected:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override { return !s_refuseWindow && CMainFrame::PreCreateWindow(cs); }
    void RunConnectDialog() override
    {
        ++s_dialogRuns;
        if (!s_connectHost.empty() && gServerConnection != NULL)
            gServerConnection->Connect(s_connectHost.c_str());
    }
};

class ShellTestApp : public ConsoleApp
{
public:
    // The main frame as start-up makes it, hidden; its messages go to the
    // thread's MessageRecorder.
    CMainFrame* OpenFrame();
    // The same frame shown topmost at 900 x 640 and in the foreground; NULL
    // when it is not made or does not come to the front.
    CMainFrame* OpenFrameInFront();
    // Destroys the frame and drops the WM_QUIT it may have posted.
    void CloseFrame();

    // The batch template with the stand-in batch document (once).
    void InstallBatchTemplate();

    // Runs the application's own message loop (Run) until a WM_QUIT comes;
    // the application stays as it is (ExitInstance is not run).
    int RunUntilQuit();
    // The idle updates the loop has run (OnIdle with count 0); read from
    // any thread.
    std::atomic<int> idleUpdates{0};

    // Help requests are written down, never shown: no help viewer or
    // browser is started by the tests.
    void WinHelp(DWORD_PTR dwData, UINT) override { helpIds.push_back(dwData); }
    std::vector<DWORD_PTR> helpIds;

protected:
    CMainFrame* CreateMainFrame() override { return new RecordedWindow<TestMainFrame>; }
    BOOL OnIdle(LONG lCount) override;
    int ExitInstance() override;

private:
    BOOL m_bInLoop = FALSE;
};

ShellTestApp& TheShellApp();
