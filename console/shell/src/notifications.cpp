#include <shell/notifications.h>

#include <shell/batch_controller.h>
#include <shell/navigator.h>

namespace
{
const char kWindowClass[] = "VantorelShellNotifications";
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
    m_navigator = navigator;
    m_controller = controller;
    gNotificationQueue.SetSink(this, m_window);
    return TRUE;
}

void ShellNotifications::Stop()
{
    if (m_window == NULL)
        return;
    gNotificationQueue.SetSink(NULL);
    // A wake message still posted goes with the window.
    DestroyWindow(m_window);
    m_window = NULL;
    m_navigator = NULL;
    m_controller = NULL;
}

LRESULT CALLBACK ShellNotifications::WindowProc(HWND hWnd, UINT message, WPARAM wParam,
                                                LPARAM lParam)
{
    if (message == NotificationQueue::kWakeMessage) {
        gNotificationQueue.Dispatch();
        return 0;
    }
    return DefWindowProcA(hWnd, message, wParam, lParam);
}

BOOL ShellNotifications::IsBusy()
{
    return m_controller != NULL && m_controller->IsBusy();
}

void ShellNotifications::UpdateBatchStatus(const char* name, long id, long status)
{
    if (m_controller)
        m_controller->UpdateRow(name, id, status);
}

void ShellNotifications::AddBatch(const char* name, long id, long status)
{
    if (m_controller)
        m_controller->AddRow(name, id, status);
}

void ShellNotifications::DeleteBatch(long id)
{
    if (m_controller)
        m_controller->DeleteRow(id);
}

void ShellNotifications::RenameObject(long classID, long id, const char* oldName,
                                      const char* newName)
{
    if (m_controller)
        m_controller->RenameRow(id, oldName, newName);
    if (m_navigator)
        m_navigator->RenameItem(classID, id, newName);
}
