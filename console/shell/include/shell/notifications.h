// ShellNotifications: delivers the server's events from the notification
// queue to the Batch Controller and the navigator, on the GUI thread.
//
//   code 1 status changed   Batch Controller: UpdateRow; navigator, when a
//                           run starts or ends: FillRunLogs
//   code 3 batch added      Batch Controller: AddRow; navigator: AddStoredBatch
//   code 4 batch deleted    Batch Controller: DeleteRow; navigator: RemoveDeletedBatch
//   code 5 object renamed   Batch Controller: RenameRow; navigator: RenameItem
//                           (and BatchRenamed for a batch)
//
// When the server connection had to connect again (the server was
// restarted), the events sent meanwhile are lost: the navigator's Refresh
// says so and reads everything again, once no modal window is open.
//
// GUARANTEES
// - Between Start and Stop, records reach the bars only on the thread that
//   called Start (through a message-only window of that thread), never on
//   the queue's dispatch thread. While the Batch Controller is busy they
//   wait in the queue, in their order.
// - After Stop (and after the object is destroyed) no record reaches the
//   bars; records keep waiting in the queue. The main frame stops it before
//   its bars' windows go.
//
// LIMITS
// - Start and Stop run on the GUI thread.
#pragma once

#include <console/console_rpc.h>

class BatchControllerBar;
class CNavigator;

class ShellNotifications : public NotificationSink
{
public:
    ShellNotifications();
    ~ShellNotifications() override;
    ShellNotifications(const ShellNotifications&) = delete;
    ShellNotifications& operator=(const ShellNotifications&) = delete;

    // Makes the bars gNotificationQueue's sink; FALSE when the window
    // could not be made. Either bar may be NULL.
    BOOL Start(CNavigator* navigator, BatchControllerBar* controller);
    void Stop();

    BOOL IsBusy() override;
    void UpdateBatchStatus(const char* name, long id, long status) override;
    void AddBatch(const char* name, long id, long status) override;
    void DeleteBatch(const char* name, long id) override;
    void RenameObject(long classID, long id, const char* oldName, const char* newName) override;

private:
    // Refreshes the navigator after a reconnect, later while a modal
    // window is open.
    void CatchUp();
    static LRESULT CALLBACK WindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

    CNavigator* m_navigator;
    BatchControllerBar* m_controller;
    HWND m_window;
};
