/*
 * Routes server notifications into the shell's navigator tree and batch controller bar through a
 * hidden message-only window. Start creates that window, keeps this object in its user data, and
 * makes the window both the notification queue's sink and the server connection's reconnect
 * target. Stop undoes these before destroying the window. WindowProc dispatches queued
 * notifications on the queue's wake message and runs CatchUp on reconnect or timer messages. The
 * forwarding methods call each view only while it is set, so after Stop they do nothing.
 */
#include <shell/notifications.h>

#include <shell/batch_controller.h>
#include <shell/navigator.h>

#include <console/server_connection.h>

#include <model/batch.h>

namespace
{
const char kWindowClass[] = "VantorelShellNotifications";
const UINT kReconnectMessage = WM_APP + 0x136;
const UINT_PTR kCatchUpTimer = 1;
const UINT kCatchUpDelay = 500;
}  // namespace

ShellNotifications::ShellNotifications() : m_navigator(NULL), m_controller(NULL), m_window(NULL)
{
}

ShellNotifications::~ShellNotifications()
{
    Stop();
}

BOOL ShellNotifications::Start(CNavigator* navigator, BatchControllerBar* controller)
{
    // Stop runs first so that calling Start again leaves no earlier window registered as sink or
    // reconnect target.
    Stop();
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = GetModuleHandle(NULL);
    windowClass.lpszClassName = kWindowClass;
    RegisterClassA(&windowClass);  // fails harmlessly when registered already
    m_window = CreateWindowExA(0, kWindowClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, NULL,
                               windowClass.hInstance, NULL);
    if (m_window == NULL)
        return FALSE;
    // WindowProc reads the object back from here; a reconnect message arriving before this line
    // finds NULL and goes to DefWindowProcA.
    SetWindowLongPtrA(m_window, GWLP_USERDATA, (LONG_PTR)this);
    m_navigator = navigator;
    m_controller = controller;
    gNotificationQueue.SetSink(this, m_window);
    if (gServerConnection)
        gServerConnection->SetReconnectNotice(m_window, kReconnectMessage);
    return TRUE;
}

void ShellNotifications::Stop()
{
    if (m_window == NULL)
        return;
    // The sink is cleared before the window is destroyed, so the queue is not left holding a
    // destroyed handle.
    gNotificationQueue.SetSink(NULL);
    if (gServerConnection)
        gServerConnection->SetReconnectNotice(NULL, 0);
    // A wake message still posted goes with the window.
    DestroyWindow(m_window);
    m_window = NULL;
    m_navigator = NULL;
    m_controller = NULL;
}

LRESULT CALLBACK ShellNotifications::WindowProc(HWND hWnd, UINT message, WPARAM wParam,
                                                LPARAM lParam)
{
    // The wake message needs no object, because Dispatch works on the global queue.
    if (message == NotificationQueue::kWakeMessage) {
        gNotificationQueue.Dispatch();
        return 0;
    }
    ShellNotifications* self =
        reinterpret_cast<ShellNotifications*>(GetWindowLongPtrA(hWnd, GWLP_USERDATA));
    if (self != NULL && (message == kReconnectMessage || message == WM_TIMER)) {
        self->CatchUp();
        return 0;
    }
    return DefWindowProcA(hWnd, message, wParam, lParam);
}

void ShellNotifications::CatchUp()
{
    ::KillTimer(m_window, kCatchUpTimer);
    // A modal window first ends: the refresh asks nothing in the middle of
    // what that window does.
    CWnd* main = AfxGetMainWnd();
    // A disabled main window means a modal window is open, so the refresh is retried every 500 ms.
    // Each tick re-enters here and kills the timer before deciding again.
    if (main != NULL && !main->IsWindowEnabled()) {
        ::SetTimer(m_window, kCatchUpTimer, kCatchUpDelay, NULL);
        return;
    }
    // While disconnected the catch-up is dropped and waits for the next reconnect notice.
    if (m_navigator != NULL && gServerConnection != NULL && gServerConnection->IsConnected()) {
        m_navigator->Refresh();
        // The commands show the tree as it now is, also after the timer's tick.
        ::PostMessage(m_window, WM_KICKIDLE, 0, 0);
    }
}

BOOL ShellNotifications::IsBusy()
{
    // With no controller set, the shell is never reported busy.
    return m_controller != NULL && m_controller->IsBusy();
}

void ShellNotifications::UpdateBatchStatus(const char* name, long id, long status)
{
    if (m_controller)
        m_controller->UpdateRow(name, id, status);
    // A run's log is made as it starts and ends with it.
    if (m_navigator && (status == kBatchExecuting || status == kBatchIdle))
        m_navigator->FillRunLogs();
}

void ShellNotifications::AddBatch(const char* name, long id, long status)
{
    if (m_controller)
        m_controller->AddRow(name, id, status);
    if (m_navigator)
        m_navigator->AddStoredBatch(name, id);
}

void ShellNotifications::DeleteBatch(const char* name, long id)
{
    if (m_controller)
        m_controller->DeleteRow(id);
    if (m_navigator)
        m_navigator->RemoveDeletedBatch(name, id);
}

void ShellNotifications::RenameObject(long classID, long id, const char* oldName,
                                      const char* newName)
{
    if (m_controller)
        m_controller->RenameRow(id, oldName, newName);
    if (m_navigator == NULL)
        return;
    m_navigator->RenameItem(classID, id, newName);
    // The server names a batch's logs after the batch.
    if (classID == kClassBatch)
        m_navigator->BatchRenamed(newName, id);
}
