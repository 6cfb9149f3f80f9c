// BatchControllerBar: the docking bar that lists every batch defined on the
// server with its execution status, and sends Queue, Execute Now, Stop and
// Pause for the selected batches. It is filled by Refresh and kept current
// by the server's notifications (ShellNotifications).
//
// Each row: "Batch Name" with the batch image, "Execution Status" with the
// status name (BatchStateName); the row's item data is the batch ID.
//
// GUARANTEES
// - Refresh lists the server's batch definitions in the reverse of the
//   server's order, each with the status the server gives; a server with
//   none (or a damaged list) leaves the list empty, and a list the server
//   refused (it is stopping) or that did not reach it leaves the rows as
//   they were and says why.
// - A status request goes to every selected row, in list order; the rows
//   change only when the server's notifications come back. IsBusy is TRUE
//   while the requests are sent; their failures are not shown.
// - AddRow of a batch listed already sets its row's status: a batch has one
//   row, whether a refresh came before or after its event.
// - UpdateRow finds the batch's row by its ID (names may repeat) and
//   appends a row for a batch it does not list; a status outside
//   -1..5 leaves the status text as it was.
// - Row operations before the list exists or after the bar's window went
//   do nothing.
// - While its window exists the bar is gBatchController.
//
// LIMITS
// - GUI thread only.
#pragma once

#include <frames/controlbar.h>

// Bar and list IDs, and the commands the bar handles.
const UINT kBatchControllerBarID = 107;
const UINT kBatchListID = 108;
const UINT kCmdBatchQueue = 32925;
const UINT kCmdBatchExecuteNow = 32929;
const UINT kCmdBatchStop = 32933;
const UINT kCmdBatchPause = 32937;
// The batch image in the navigator's image list.
const int kBatchImage = 14;

// The name of a batch status; FALSE for a value outside -1..5.
BOOL BatchStateName(long status, CString& name);

class BatchControllerBar : public SECControlBar
{
    DECLARE_DYNCREATE(BatchControllerBar)
public:
    BatchControllerBar();
    ~BatchControllerBar() override;

    // Lists the server's batches anew.
    void Refresh();
    void AddRow(const char* name, long id, long status);
    // Sets the status of the batch's row; appends a row without one.
    void UpdateRow(const char* name, long id, long status);
    void DeleteRow(long id);
    void RenameRow(long id, const char* oldName, const char* newName);
    // A batch this console stored: its row shows the name. A batch without
    // a row (new, in a console the server does not tell of changes) gets
    // one with the status the server gives.
    void ShowStoredBatch(const char* name, long id);
    BOOL IsBusy() const { return m_bBusy; }
    BOOL IsReady() const { return m_bReady; }
    CListCtrl* GetList() { return m_pList; }

    // Queue, Execute Now and Stop are handled while the list has the focus
    // (else they pass on, to the active batch document); Pause whenever.
    // All four are enabled when a row is selected and the bar is not busy.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnDestroy();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    DECLARE_MESSAGE_MAP()

private:
    // Sends the requested status for every selected row.
    void SendStatus(long requested);
    int FindRow(long id);
    // The new row's index.
    int InsertRow(int index, const char* name, long id);
    void SetStatusText(int row, long status);

    BOOL m_bBusy;
    CListCtrl* m_pList;
    BOOL m_bReady;
    CImageList m_images;
};

// The console's Batch Controller, while its window exists.
extern BatchControllerBar* gBatchController;
