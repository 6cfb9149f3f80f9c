// zqadmin.exe run as a user runs it, driven from another process through
// its windows: the Connect dialog, the main frame and the Batch Controller's
// rows. The end-to-end tests and the console demo share it.
#pragma once

#include <windows.h>

#include <string>

class ZqadminProcess
{
public:
    ZqadminProcess() = default;
    // Ends a console still running.
    ~ZqadminProcess();
    ZqadminProcess(const ZqadminProcess&) = delete;
    ZqadminProcess& operator=(const ZqadminProcess&) = delete;

    // Starts the program with its bars and its window where it makes them
    // (the layout and the place an earlier console saved are removed);
    // FALSE when it cannot be started.
    bool Start(const std::string& path);
    // Starts the program with the layout and the place the last console
    // left.
    bool StartAsLeft(const std::string& path);
    // The program's Connect dialog, once it shows; NULL after `timeoutMs`.
    HWND WaitForConnectDialog(DWORD timeoutMs);
    // Names the host in the Connect dialog and presses Connect (or Cancel).
    bool Connect(const std::string& host, DWORD timeoutMs);
    bool CancelConnect(DWORD timeoutMs);
    // The program's main frame, or NULL.
    HWND MainWindow() const;
    // Rows of the Batch Controller: -1 without a main window.
    int BatchRows() const;
    // Waits until the Batch Controller has at least `rows` rows.
    bool WaitForBatchRows(int rows, DWORD timeoutMs) const;
    // Has every window of the main frame paint itself again and waits until
    // they all have: what another process asks to be redrawn is painted by
    // the program's own thread, later. FALSE when a window is still to be
    // painted after `timeoutMs`.
    bool Repaint(DWORD timeoutMs) const;
    // Opens the item-th object of the navigator's folder (0 "Batches", 1
    // "Batch Logs", ...) as a user does with the keyboard: Home, down to
    // the folder, Right to open it, down to the object, then Open. The
    // folders above it must be closed. The window that shows the object,
    // maximised, or NULL after `timeoutMs`.
    HWND OpenFromNavigator(int folder, int item, DWORD timeoutMs);
    // The same keys and Open, without waiting for what they bring; FALSE
    // without a navigator.
    bool SelectAndOpenInNavigator(int folder, int item) const;
    // The program's shown dialog (a message box, a sheet) whose title
    // starts with `title` ("": any), once it shows; NULL after `timeoutMs`.
    HWND WaitForDialog(const char* title, DWORD timeoutMs) const;
    // Waits for the Tip of the Day, presses Close and waits until it is
    // gone; false when no tip showed, or it stayed, within `timeoutMs`.
    bool CloseTip(DWORD timeoutMs);
    // Presses a key in the program's window that has the focus (the
    // accelerators apply) and gives the program half a second to handle it.
    void PressKey(WPARAM key) const;
    // Asks the main frame to close (WM_CLOSE).
    void Close() const;
    // The exit code once the program ended; -1 when it still runs after
    // `timeoutMs`.
    int WaitForExit(DWORD timeoutMs);
    void Kill();
    DWORD ProcessId() const { return m_process.dwProcessId; }

private:
    HWND FindTopWindow(const char* className, const char* title) const;

    PROCESS_INFORMATION m_process = {};
};

// Switches the console's Tip of the Day after connecting on or off (the
// "StartUp" value of its profile), for the consoles started after it.
void SetTipAtStartUp(bool shown);

// The text of a message box.
std::string MessageBoxText(HWND box);

// The computer's name, the host a local console connects to.
std::string LocalComputerName();
