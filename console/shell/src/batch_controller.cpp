/*
 * Keeps a docked list of batches with their execution status and sends status changes for the
 * selected ones. Refresh rebuilds every row from the server. AddRow, UpdateRow, DeleteRow,
 * RenameRow and ShowStoredBatch change single rows, found by the batch ID kept in each row's item
 * data. The command handlers send the requested status for each selected row. m_bReady is set only
 * after the list exists and is cleared when the bar is destroyed; every row method and the size
 * handler do nothing without it. gBatchController points at the bar while it is created.
 */
#include <shell/batch_controller.h>

#include <shell/navigator.h>

#include <console/server_connection.h>
#include <console/status_panes.h>

#include <server/transfer_records.h>

#include <model/batch.h>

#include <vector>

IMPLEMENT_DYNCREATE(BatchControllerBar, SECControlBar)

BEGIN_MESSAGE_MAP(BatchControllerBar, SECControlBar)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_SIZE()
    ON_CONTEXT_MENU_PROMPTS()
END_MESSAGE_MAP()

BatchControllerBar* gBatchController = NULL;

namespace
{
// These are the column indexes, used both to insert the columns and to set row text.
enum Column { kNameColumn, kStatusColumn };
const int kNameWidth = 120;
const int kStatusWidth = 235;

// The requested status each command sends.
const struct {
    UINT command;
    long requested;
    BOOL onlyWithFocus;
} kCommands[] = {
    {kCmdBatchQueue, 1, TRUE},
    {kCmdBatchExecuteNow, 4, TRUE},
    {kCmdBatchStop, 0, TRUE},
    {kCmdBatchPause, 5, FALSE},
};
}  // namespace

// Status runs from -1 to 5 and indexes the table at status + 1, so 4 gives "Executing" and -1
// gives "Internal Batch Error". Outside that range, the result is FALSE and name is left
// unchanged.
BOOL BatchStateName(long status, CString& name)
{
    static const char* const kNames[] = {"Internal Batch Error", "Stopping", "Queued", "Edited",
                                         "Idle", "Executing", "Paused"};
    if (status < -1 || status > 5)
        return FALSE;
    name = kNames[status + 1];
    return TRUE;
}

BatchControllerBar::BatchControllerBar() : m_bBusy(FALSE), m_pList(NULL), m_bReady(FALSE)
{
}

BatchControllerBar::~BatchControllerBar()
{
    delete m_pList;
}

int BatchControllerBar::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (SECControlBar::OnCreate(lpCreateStruct) == -1)
        return -1;
    // The image list is created only once, even if the window is created again.
    if (m_images.GetSafeHandle() == NULL)
        m_images.Create(kNavigatorImagesID, 16, 1, RGB(255, 0, 255));
    m_pList = new CListCtrl;
    if (!m_pList->Create(WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_SHOWSELALWAYS,
                         CRect(0, 0, 0, 0), this, kBatchListID))
        return -1;
    m_pList->ModifyStyleEx(0, WS_EX_CLIENTEDGE);
    m_pList->SetExtendedStyle(m_pList->GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    m_pList->SetImageList(&m_images, LVSIL_SMALL);
    m_pList->InsertColumn(kNameColumn, "Batch Name", LVCFMT_LEFT, kNameWidth);
    m_pList->InsertColumn(kStatusColumn, "Execution Status", LVCFMT_LEFT, kStatusWidth);
    // Readiness is set after the list and its columns exist, so OnSize calls that come during
    // creation skip the null list.
    m_bReady = TRUE;
    gBatchController = this;
    return 0;
}

void BatchControllerBar::OnDestroy()
{
    m_bReady = FALSE;
    // The global is cleared only if it still points at this bar, so another bar that took it over
    // is left in place.
    if (gBatchController == this)
        gBatchController = NULL;
    SECControlBar::OnDestroy();
}

void BatchControllerBar::OnSize(UINT nType, int cx, int cy)
{
    SECControlBar::OnSize(nType, cx, cy);
    if (!m_bReady)
        return;
    CRect inside;
    GetInsideRect(inside);
    m_pList->MoveWindow(&inside);
}

void BatchControllerBar::Refresh()
{
    if (!m_bReady)
        return;
    CObList names;
    const long listed = gServerConnection->ListObjectNames(names, 0, kClassBatch);
    // A list the server refused (it is stopping) or that did not reach it
    // leaves the rows, and says why; none (an empty reply) empties them.
    if (listed != 1 && (listed != kLanguageException || gServerConnection->GetLinkFailure() != 0)) {
        SayListNotRead(listed);
        return;
    }
    // So do statuses not read (a batch deleted meanwhile has none).
    std::vector<long> statuses;
    for (POSITION at = names.GetHeadPosition(); at != NULL;) {
        const CSObjectNames* record = static_cast<CSObjectNames*>(names.GetNext(at));
        statuses.push_back(gServerConnection->GetBatchStatus(record->GetID()));
        // A failed status call is told by the last error, because -1 is itself a valid status.
        const long failure = (long)::GetLastError();
        if (failure != 0 && failure != (long)kStatusNotFound) {
            DeleteTransferList(names);
            SayListNotRead(failure);
            return;
        }
    }
    m_pList->SetRedraw(FALSE);
    m_pList->DeleteAllItems();
    // Each row is inserted at index 0, so the list ends in the reverse of the server's order.
    // statuses[i] still pairs with the i-th record taken from the head. A not-found status keeps
    // its row with the status column blank unless BatchStateName accepts the value.
    for (size_t i = 0; !names.IsEmpty(); ++i) {
        CSObjectNames* record = static_cast<CSObjectNames*>(names.RemoveHead());
        SetStatusText(InsertRow(0, record->GetName(), record->GetID()), statuses[i]);
        delete record;
    }
    m_pList->SetRedraw(TRUE);
    m_pList->Invalidate();
}

int BatchControllerBar::InsertRow(int index, const char* name, long id)
{
    LVITEM item = {};
    item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
    item.iItem = index;
    item.pszText = const_cast<char*>(name);
    item.iImage = kBatchImage;
    // The batch ID stays in the item data; FindRow and SendStatus read it from there.
    item.lParam = id;
    return m_pList->InsertItem(&item);
}

void BatchControllerBar::SetStatusText(int row, long status)
{
    CString text;
    if (BatchStateName(status, text))
        m_pList->SetItemText(row, kStatusColumn, text);
}

// A linear search by ID returns -1 when no row holds the batch.
int BatchControllerBar::FindRow(long id)
{
    for (int row = 0; row < m_pList->GetItemCount(); ++row)
        if ((long)m_pList->GetItemData(row) == id)
            return row;
    return -1;
}

void BatchControllerBar::AddRow(const char* name, long id, long status)
{
    if (!m_bReady)
        return;
    // A batch listed already (a refresh came before its event) keeps one row.
    int row = FindRow(id);
    if (row < 0)
        row = InsertRow(m_pList->GetItemCount(), name, id);
    SetStatusText(row, status);
}

void BatchControllerBar::UpdateRow(const char* name, long id, long status)
{
    if (!m_bReady)
        return;
    // By ID: two batches may share a name.
    int row = FindRow(id);
    if (row < 0)
        row = InsertRow(m_pList->GetItemCount(), name, id);
    SetStatusText(row, status);
}

void BatchControllerBar::DeleteRow(long id)
{
    if (!m_bReady)
        return;
    int row = FindRow(id);
    if (row >= 0)
        m_pList->DeleteItem(row);
}

// The old name is not checked; the row is found by ID alone.
void BatchControllerBar::RenameRow(long id, const char*, const char* newName)
{
    if (!m_bReady)
        return;
    int row = FindRow(id);
    if (row >= 0)
        m_pList->SetItemText(row, kNameColumn, newName);
}

// An existing row only takes the new name and keeps its status. A new row is added at the end and
// gets a status only if the server call succeeded.
void BatchControllerBar::ShowStoredBatch(const char* name, long id)
{
    if (!m_bReady)
        return;
    int row = FindRow(id);
    if (row >= 0) {
        m_pList->SetItemText(row, kNameColumn, name);
        return;
    }
    row = InsertRow(m_pList->GetItemCount(), name, id);
    // -1 is also a status: a failed call is told by its last error.
    const long status = gServerConnection->GetBatchStatus(id);
    if (::GetLastError() == 0)
        SetStatusText(row, status);
}

void BatchControllerBar::SendStatus(long requested)
{
    CWaitCursor wait;
    // The busy flag greys the status commands while the loop talks to the server.
    m_bBusy = TRUE;
    // The rows follow the server's events; a refusal is said. A server that
    // cannot be reached is said once, and the rest not tried.
    for (int row = m_pList->GetNextItem(-1, LVNI_SELECTED); row >= 0;
         row = m_pList->GetNextItem(row, LVNI_SELECTED)) {
        const NeoID id = (NeoID)m_pList->GetItemData(row);
        const BOOL lost = requested == kBatchExecuting
                              ? ExecuteBatchNow(id)
                              : SayWhenStatusFailed(gServerConnection->SetBatchStatus(id, requested));
        // A TRUE result means the server could not be reached, so the remaining selected rows are
        // not tried.
        if (lost)
            break;
    }
    m_bBusy = FALSE;
}

// The table's commands are claimed here only while the bar is ready and, for focus-only commands,
// while the list has focus. In every other case they go on to the base class.
BOOL BatchControllerBar::OnCmdMsg(UINT nID, int nCode, void* pExtra,
                                  AFX_CMDHANDLERINFO* pHandlerInfo)
{
    for (const auto& command : kCommands) {
        if (command.command != nID || !m_bReady)
            continue;
        if (command.onlyWithFocus && CWnd::GetFocus() != m_pList)
            break;
        if (nCode == CN_UPDATE_COMMAND_UI) {
            // The command is enabled only with a selection and no send in progress.
            static_cast<CCmdUI*>(pExtra)->Enable(m_pList->GetSelectedCount() > 0 && !m_bBusy);
            return TRUE;
        }
        if (nCode == CN_COMMAND) {
            // A non-null handler-info asks only whether the command is handled, so the status is
            // sent only on a real command.
            if (pHandlerInfo == NULL)
                SendStatus(command.requested);
            return TRUE;
        }
        break;
    }
    return SECControlBar::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}
