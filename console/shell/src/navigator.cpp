/*
 * Shows the server's objects in a docking tree bar: a root, one folder per kFolders entry, object
 * items under the folders and part items under batch items. An item's data depends on its level:
 * the root holds 0, a folder its class type, an object its id, and a part a pointer to a
 * NavigatorPart kept alive by m_parts. ListFolder reads each class from the server into KeptItem
 * lists, which BuildFrom and ShowItems turn into items. Refresh rebuilds the whole tree while
 * keeping expanded folders, never-stored items, new parts and the selection. Open, delete and
 * rename act on the selection through the application, the batch part editors, the server, open
 * documents and the Batch Controller.
 */
#include <shell/navigator.h>

#include <shell/batch_controller.h>

#include <console/server_connection.h>
#include <console/status_panes.h>

#include <model/persist_base.h>

#include <windowsx.h>

#include <algorithm>

IMPLEMENT_DYNCREATE(CNavigator, SECControlBar)

BEGIN_MESSAGE_MAP(CNavigator, SECControlBar)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_SIZE()
    ON_NOTIFY(NM_DBLCLK, kNavigatorTreeID, OnDblClick)
    ON_NOTIFY(NM_CLICK, kNavigatorTreeID, OnClick)
    ON_NOTIFY(TVN_ITEMEXPANDING, kNavigatorTreeID, OnItemExpanding)
    ON_NOTIFY(TVN_KEYDOWN, kNavigatorTreeID, OnTreeKeyDown)
    ON_NOTIFY(TVN_BEGINLABELEDIT, kNavigatorTreeID, OnBeginLabelEdit)
    ON_NOTIFY(TVN_ENDLABELEDIT, kNavigatorTreeID, OnEndLabelEdit)
    ON_COMMAND(kCmdNavigatorOpen, OnCommandOpen)
    ON_COMMAND(kCmdNavigatorDelete, OnCommandDelete)
    ON_COMMAND(kCmdNavigatorRefresh, OnCommandRefresh)
    ON_COMMAND(kCmdNavigatorRename, OnCommandRename)
    ON_COMMAND(kCmdNavigatorProperties, OnCommandProperties)
    ON_UPDATE_COMMAND_UI(kCmdNavigatorOpen, OnUpdateCommand)
    ON_UPDATE_COMMAND_UI(kCmdNavigatorDelete, OnUpdateCommand)
    ON_UPDATE_COMMAND_UI(kCmdNavigatorRefresh, OnUpdateCommand)
    ON_UPDATE_COMMAND_UI(kCmdNavigatorRename, OnUpdateCommand)
    ON_UPDATE_COMMAND_UI(kCmdNavigatorProperties, OnUpdateCommand)
    ON_CONTEXT_MENU_PROMPTS()
END_MESSAGE_MAP()

CString LastLabelText;

// Indexed like m_hFolders: the folder made from kFolders[i] is kept in m_hFolders[i], and this
// order is the folders' order in the tree.
const CNavigator::Folder CNavigator::kFolders[kFolderCount] = {
    {kClassBatch, "Batches", 2, 15, 14},
    {kClassBatchLogConnector, "Batch Logs", 18, 19, 20},
    {kClassSchedule, "Schedule Trigger Templates", 6, 12, 13},
    {kClassProcessExe, "Process Templates", 5, 7, 1},
    {kClassProcessScript, "Server Script Templates", 10, 11, 4},
    {kClassAgent, "Agents", 9, 16, 8},
};

namespace
{
// LevelOf returns the tree node's own level, and callers compare it with these values. So folders
// must sit at kFolderLevel, their objects at kObjectLevel and parts at kPartLevel.
enum Level { kNoLevel, kRootLevel, kFolderLevel, kObjectLevel, kPartLevel };
const int kRootImage = 0;
const DWORD kTreeStyle = 0x5080000F;  // visible bordered child, buttons, lines, labels
const DWORD kTreeExStyle = 0x800000;
// The order in which ClearTree closes the folders' documents.
const long kCloseOrder[] = {kClassBatch, kClassProcessExe, kClassProcessScript, kClassSchedule,
                            kClassAgent, kClassBatchLogConnector};

// Gives the image for a part item by the part's class; any other class gets image 0.
int PartImage(long classID)
{
    switch (classID) {
    case kClassProcessScript:
        return 4;
    case kClassProcessExe:
        return 1;
    case kClassTriggerDirNotify:
    case kClassTriggerSchedule:
        return 17;
    case kClassBatchLink:
        return 3;
    default:
        return 0;
    }
}

// Gives NULL when the batch has no open document or its document is not a BatchPartEditor.
BatchPartEditor* PartEditorOf(long batchID)
{
    return dynamic_cast<BatchPartEditor*>(FindDocument(kClassBatch, batchID));
}

// After a delete or rename that the server did not take: says that nothing
// was changed, and why (ServerFailureText).
void SayNotTaken(const char* change, const CString& name, long status)
{
    CString text;
    text.Format("The server did not %s \"%s\". Nothing was changed.\n\n", change, (const char*)name);
    AfxMessageBox(text + ServerFailureText(status), MB_OK | MB_ICONEXCLAMATION);
}

// The children of an item, taken before they are changed.
std::vector<HTREEITEM> ChildrenOf(SECTreeCtrl& tree, HTREEITEM hItem)
{
    std::vector<HTREEITEM> children;
    for (HTREEITEM child = tree.GetChildItem(hItem); child; child = tree.GetNextSiblingItem(child))
        children.push_back(child);
    return children;
}
}  // namespace

CNavigator::CNavigator() : m_hRoot(NULL), m_hFolders(), m_bRebuilding(FALSE)
{
}

CNavigator::~CNavigator()
{
    // Unregisters only while still registered as this navigator.
    if (GetDocumentNavigator() == this)
        SetDocumentNavigator(NULL);
}

int CNavigator::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (SECControlBar::OnCreate(lpCreateStruct) == -1)
        return -1;
    // Magenta pixels in the 16-pixel-wide images are drawn transparent.
    m_images.Create(kNavigatorImagesID, 16, 1, RGB(255, 0, 255));
    if (!m_tree.Create(kTreeStyle, kTreeExStyle, CRect(0, 0, 0, 0), this, kNavigatorTreeID))
        return -1;
    m_tree.ModifyStyleEx(0, WS_EX_CLIENTEDGE);
    m_tree.SetImageList(&m_images, TVSIL_NORMAL);
    m_tree.SetWindowText("Navigator");
    m_tree.SetFocus();
    // From here other code reaches this navigator through GetDocumentNavigator, until OnDestroy or
    // the destructor clears it.
    SetDocumentNavigator(this);
    return 0;
}

void CNavigator::OnDestroy()
{
    if (GetDocumentNavigator() == this)
        SetDocumentNavigator(NULL);
    DeleteAll();
    SECControlBar::OnDestroy();
}

void CNavigator::OnSize(UINT nType, int cx, int cy)
{
    SECControlBar::OnSize(nType, cx, cy);
    // WM_SIZE can arrive before OnCreate has made the tree.
    if (m_tree.m_hWnd == NULL)
        return;
    CRect inside;
    GetInsideRect(inside);
    m_tree.MoveWindow(&inside);
}

// ---------------------------------------------------------------------------
// Items.

int CNavigator::LevelOf(HTREEITEM hItem)
{
    // A NULL item gives kNoLevel without asking the tree.
    _Node* node = hItem ? m_tree.GetNodeFromItem(hItem) : NULL;
    return node ? node->GetLevel() : kNoLevel;
}

long CNavigator::FolderTypeOf(HTREEITEM hItem)
{
    // Climbs from a part or object to its folder. A part's parent is its batch item, whose parent
    // is the Batches folder, so kClassBatch is returned. The root, or no item, gives 0.
    while (hItem && LevelOf(hItem) > kFolderLevel)
        hItem = m_tree.GetParentItem(hItem);
    return hItem && LevelOf(hItem) == kFolderLevel ? (long)m_tree.GetItemData(hItem) : 0;
}

const CNavigator::Folder* CNavigator::FolderOf(long type) const
{
    for (const Folder& folder : kFolders)
        if (folder.type == type)
            return &folder;
    return NULL;
}

HTREEITEM CNavigator::GetFolder(long type) const
{
    // Gives NULL before BuildFrom has made the folders and after DeleteAll.
    for (int i = 0; i < kFolderCount; ++i)
        if (kFolders[i].type == type)
            return m_hFolders[i];
    return NULL;
}

HTREEITEM CNavigator::FindItem(long type, long id)
{
    HTREEITEM folder = GetFolder(type);
    if (folder == NULL)
        return NULL;
    // Only the folder's direct children are searched, and the first item with the id wins.
    for (HTREEITEM item = m_tree.GetChildItem(folder); item; item = m_tree.GetNextSiblingItem(item))
        if ((long)m_tree.GetItemData(item) == id)
            return item;
    return NULL;
}

NavigatorPart* CNavigator::PartOf(HTREEITEM hItem) const
{
    // Meaningful only for part items; at any other level the data is a type or an id, not a
    // pointer.
    return reinterpret_cast<NavigatorPart*>(m_tree.GetItemData(hItem));
}

HTREEITEM CNavigator::InsertItem(HTREEITEM hParent, const char* text, int closedImage,
                                 int openImage, DWORD_PTR data, HTREEITEM hAfter)
{
    TVINSERTSTRUCT insert = {};
    insert.hParent = hParent;
    insert.hInsertAfter = hAfter;
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
    insert.item.pszText = const_cast<char*>(text);
    insert.item.iImage = closedImage;
    insert.item.iSelectedImage = openImage;
    insert.item.lParam = (LPARAM)data;
    return m_tree.InsertItem(&insert);
}

void CNavigator::DeletePartItem(HTREEITEM hItem)
{
    // The pointer is read before the item goes, and its owner in m_parts is freed only afterwards,
    // so the tree never holds a freed pointer.
    NavigatorPart* part = PartOf(hItem);
    m_tree.DeleteItem(hItem);
    m_parts.erase(std::remove_if(m_parts.begin(), m_parts.end(),
                                 [part](const std::unique_ptr<NavigatorPart>& kept) {
                                     return kept.get() == part;
                                 }),
                  m_parts.end());
}

void CNavigator::DeleteObjectItem(HTREEITEM hItem)
{
    // Parts are removed one by one first so their NavigatorPart entries leave m_parts. Deleting
    // the object item alone would drop its children from the tree but leave their entries behind.
    for (HTREEITEM part : ChildrenOf(m_tree, hItem))
        DeletePartItem(part);
    m_tree.DeleteItem(hItem);
}

void CNavigator::DeleteAll()
{
    // The tree window may already be gone when this runs during destruction.
    if (m_tree.m_hWnd != NULL)
        m_tree.DeleteAllItems();
    // The parts are freed only after the tree no longer has items pointing at them.
    m_parts.clear();
    m_hRoot = NULL;
    // With the handles reset, GetFolder gives NULL, so AddItem and the other item methods do
    // nothing until BuildFrom runs again.
    std::fill(std::begin(m_hFolders), std::end(m_hFolders), (HTREEITEM)NULL);
}

void CNavigator::AddItem(const char* text, long type, long id)
{
    // Does nothing before the tree is built. FolderOf cannot give NULL here, since GetFolder found
    // the type.
    HTREEITEM folder = GetFolder(type);
    if (folder == NULL)
        return;
    const Folder* kind = FolderOf(type);
    InsertItem(folder, text, kind->objectImage, kind->objectImage, (DWORD_PTR)id);
    // The tree lays out and paints its rows only when asked: an item added
    // on its own (an event, a new document) shows at once.
    m_tree.ResetItemHeights();
    m_tree.Invalidate();
}

void CNavigator::RemoveItem(long type, long id)
{
    HTREEITEM folder = GetFolder(type);
    if (folder == NULL)
        return;
    // Every item with the id goes, not just the first.
    for (HTREEITEM item : ChildrenOf(m_tree, folder))
        if ((long)m_tree.GetItemData(item) == id)
            DeleteObjectItem(item);
}

void CNavigator::SetItemId(long type, long oldID, long newID)
{
    // Only the first item with the old id is changed; if none is found, nothing happens.
    if (HTREEITEM item = FindItem(type, oldID))
        m_tree.SetItemData(item, (DWORD_PTR)newID);
}

void CNavigator::RenameItem(long type, long id, const char* name)
{
    if (HTREEITEM item = FindItem(type, id))
        m_tree.SetItemText(item, name);
    // A document that shows the name already (its own title, which it
    // passes here to show on its item) has nothing to take.
    CDocumentBase* document = FindDocument(type, id);
    if (document != NULL && document->GetTitle() != name)
        document->SetTitleText(name);
}

void CNavigator::ObjectStored(long type, long id, const char* name)
{
    if (HTREEITEM item = FindItem(type, id))
        m_tree.SetItemText(item, name);
    // Only storing a batch reaches the Batch Controller and the log folder.
    if (type != kClassBatch)
        return;
    if (gBatchController)
        gBatchController->ShowStoredBatch(name, id);
    // The server names a batch's logs after the batch.
    FillRunLogs();
}

void CNavigator::AddPartItem(CPPersistBase* object, long type, long parentID)
{
    HTREEITEM parent = FindItem(type, parentID);
    if (parent == NULL)
        return;
    const long classID = object->getClassID();
    // m_parts owns the part, and the item's data is its raw pointer, valid until DeletePartItem or
    // DeleteAll frees it.
    m_parts.emplace_back(new NavigatorPart{classID, (long)object->getID()});
    const int image = PartImage(classID);
    InsertItem(parent, object->GetName(), image, image, (DWORD_PTR)m_parts.back().get());
}

std::vector<HTREEITEM> CNavigator::PartItemsOf(CPPersistBase* object, long type, long parentID)
{
    std::vector<HTREEITEM> items;
    if (HTREEITEM parent = FindItem(type, parentID))
        for (HTREEITEM item : ChildrenOf(m_tree, parent)) {
            const NavigatorPart* part = PartOf(item);
            // All matching items are returned, so a part shown twice is removed or renamed in
            // every place.
            if (part->classID == (long)object->getClassID() && part->id == (long)object->getID())
                items.push_back(item);
        }
    return items;
}

void CNavigator::RemovePartItem(CPPersistBase* object, long type, long parentID)
{
    for (HTREEITEM item : PartItemsOf(object, type, parentID))
        DeletePartItem(item);
}

void CNavigator::RemoveAllPartItems(long type, long parentID)
{
    if (HTREEITEM parent = FindItem(type, parentID))
        for (HTREEITEM item : ChildrenOf(m_tree, parent))
            DeletePartItem(item);
}

void CNavigator::UpdatePartItem(CPPersistBase* object, long type, long parentID)
{
    for (HTREEITEM item : PartItemsOf(object, type, parentID))
        m_tree.SetItemText(item, object->GetName());
    m_tree.Invalidate();
}

BOOL CNavigator::GetSelectedPart(long& classID, long& id)
{
    HTREEITEM selected = m_tree.GetSelectedItem();
    // classID and id are left untouched unless a part is selected.
    if (LevelOf(selected) != kPartLevel)
        return FALSE;
    classID = PartOf(selected)->classID;
    id = PartOf(selected)->id;
    return TRUE;
}

// ---------------------------------------------------------------------------
// Building, filling, clearing and refreshing.

std::vector<CNavigator::KeptItem> CNavigator::KeepNeverStored(HTREEITEM hFolder)
{
    std::vector<KeptItem> kept;
    for (HTREEITEM item : ChildrenOf(m_tree, hFolder)) {
        const long id = (long)m_tree.GetItemData(item);
        // Ids below 1 mark items with no server object yet. Their text and id are kept so they can
        // be added again while their documents stay open.
        if (id < 1)
            kept.push_back({m_tree.GetItemText(item), id});
    }
    return kept;
}

void CNavigator::AddStillOpen(long type, const std::vector<KeptItem>& kept)
{
    // Items whose documents have closed are dropped.
    for (const KeptItem& item : kept)
        if (FindDocument(type, item.id))
            AddItem(item.text, type, item.id);
}

long CNavigator::ListFolder(long type, std::vector<KeptItem>& listed)
{
    // With no connection, the folder lists nothing and reports success.
    if (gServerConnection == NULL)
        return 0;
    const long loaded = gServerConnection->GetObjectsByClass(m_database.get(), 0, type);
    // None: an empty folder.
    if (loaded == (long)kStatusNotFound)
        return 0;
    // Any other nonzero status is returned before listed is touched, so the caller can keep what
    // the folder showed.
    if (loaded != 0)
        return loaded;
    CNeoLock lock;
    CNeoIndexIterator objects(m_database.get(), type);
    for (CNeoPersist* found = objects.first(); found; found = objects.nextObject()) {
        CNeoRef<CNeoPersist> held(found);
        CPPersistBase* object = static_cast<CPPersistBase*>(found);
        const long stepType = object->GetStepType();
        // m_logBatches records every log connector's batch, even one left out of the list.
        // TitleRunLogs uses it to find a batch's logs.
        if (stepType != 2 && stepType != 4)
            listed.push_back({object->GetName(), (long)object->getID()});
        if (type == kClassBatchLogConnector)
            m_logBatches[(long)object->getID()] = (long)object->GetParentID();
    }
    return 0;
}

void CNavigator::FillFolder(HTREEITEM hFolder)
{
    CWaitCursor wait;
    const long type = (long)m_tree.GetItemData(hFolder);
    // The server's objects in index order, then the never-stored items whose
    // documents are still open. A server that refuses the list (it is
    // stopping) or cannot be reached leaves what the folder showed.
    std::vector<KeptItem> listed;
    if (ListFolder(type, listed) != 0)
        return;
    // The never-stored items are read from the folder before ShowItems replaces its children, and
    // they go after the server's objects.
    for (const KeptItem& item : KeepNeverStored(hFolder))
        if (FindDocument(type, item.id))
            listed.push_back(item);
    ShowItems(hFolder, listed);
}

// Merges listed into the folder's children in one forward pass. An item whose id is found further
// on is kept with its part children, shown items passed over are deleted, and the rest are
// inserted after the last kept or inserted item. For example, shown [3,5,7] with listed [5,9,7]: 5
// is found at 1, so 3 is deleted; 9 is not found from 7 on and goes in after 5; 7 is kept, giving
// [5,9,7].
void CNavigator::ShowItems(HTREEITEM hFolder, const std::vector<KeptItem>& listed)
{
    const Folder* kind = FolderOf((long)m_tree.GetItemData(hFolder));
    const std::vector<HTREEITEM> shown = ChildrenOf(m_tree, hFolder);
    size_t next = 0;  // the first shown item not yet kept or deleted
    HTREEITEM after = TVI_FIRST;
    for (const KeptItem& item : listed) {
        // The search starts at next, so a listed item whose match lies earlier is made anew
        // without its parts. Shown [5,7] with listed [7,5] keeps 7, deletes the old 5 and inserts
        // a new 5 after 7.
        size_t at = next;
        while (at < shown.size() && (long)m_tree.GetItemData(shown[at]) != item.id)
            ++at;
        if (at == shown.size()) {
            after = InsertItem(hFolder, item.text, kind->objectImage, kind->objectImage,
                               (DWORD_PTR)item.id, after);
            continue;
        }
        // The items passed over are no longer listed here.
        for (; next < at; ++next)
            DeleteObjectItem(shown[next]);
        if (m_tree.GetItemText(shown[at]) != item.text)
            m_tree.SetItemText(shown[at], item.text);
        after = shown[at];
        next = at + 1;
    }
    // Whatever is left after the last kept item is no longer listed.
    for (; next < shown.size(); ++next)
        DeleteObjectItem(shown[next]);
}

void CNavigator::BuildTree()
{
    // A folder whose list fails is built from an empty list.
    std::vector<KeptItem> listed[kFolderCount];
    for (int i = 0; i < kFolderCount; ++i)
        ListFolder(kFolders[i].type, listed[i]);
    BuildFrom(listed);
}

// Expects an empty tree; each call adds another root.
void CNavigator::BuildFrom(const std::vector<KeptItem> listed[kFolderCount])
{
    CString host = gServerConnection ? gServerConnection->GetHost() : CString();
    CString rootText = host.IsEmpty() ? CString("Vantorel") : "Server on " + host;
    // The root's data is 0. Each folder's is its class type, which FolderTypeOf and
    // OnItemExpanding read back.
    m_hRoot = InsertItem(TVI_ROOT, rootText, kRootImage, kRootImage, 0);
    for (int i = 0; i < kFolderCount; ++i) {
        m_hFolders[i] = InsertItem(m_hRoot, kFolders[i].name, kFolders[i].closedImage,
                                   kFolders[i].closedImage, (DWORD_PTR)kFolders[i].type);
        ShowItems(m_hFolders[i], listed[i]);
    }
    // Expanding the root also reaches OnItemExpanding, which ignores items that are not folders.
    m_tree.Expand(m_hRoot, TVE_EXPAND);
}

BOOL CNavigator::ClearTree()
{
    // With no tree, no document is closed and the result is TRUE.
    if (m_hRoot == NULL)
        return TRUE;
    for (long type : kCloseOrder) {
        // The ids are copied first because closing a document can remove its item from the folder.
        std::vector<long> ids;
        for (HTREEITEM item : ChildrenOf(m_tree, GetFolder(type)))
            ids.push_back((long)m_tree.GetItemData(item));
        for (long id : ids) {
            CDocumentBase* document = FindDocument(type, id);
            if (document == NULL)
                continue;
            document->OnCloseDocument();
            // A document still found after its close stops the clearing. Documents already closed
            // stay closed, and the tree stays as it is.
            if (FindDocument(type, id) != NULL)
                return FALSE;
        }
    }
    DeleteAll();
    return TRUE;
}

std::vector<CNavigator::KeptPart> CNavigator::KeepNewParts()
{
    std::vector<KeptPart> kept;
    for (HTREEITEM batch : ChildrenOf(m_tree, GetFolder(kClassBatch))) {
        const long batchID = (long)m_tree.GetItemData(batch);
        CDocumentBase* document = FindDocument(kClassBatch, batchID);
        // Only batches whose open document has a database are searched for new parts.
        if (document == NULL || document->GetDatabase() == NULL)
            continue;
        for (HTREEITEM item : ChildrenOf(m_tree, batch)) {
            const NavigatorPart* part = PartOf(item);
            CNeoLock lock;
            CPPersistBase* object =
                CPPersistBase::FindByID(document->GetDatabase(), part->classID, part->id);
            if (object == NULL)
                continue;
            // Parts not yet stored are kept so that Refresh can add them back after the rebuild.
            // Each object FindByID gave is released with unrefer.
            if (object->IsNewObject())
                kept.push_back({batchID, *part});
            object->unrefer();
        }
    }
    return kept;
}

BOOL CNavigator::ServerAnswers()
{
    // With no connection object this reports TRUE, and Refresh goes on.
    if (gServerConnection == NULL)
        return TRUE;
    CWaitCursor wait;
    return !SayWhenServerLost(gServerConnection->CheckServer());
}

void CNavigator::SayWhenReconnected()
{
    if (gServerConnection == NULL || !gServerConnection->TakeReconnected())
        return;
    AfxMessageBox(gServerConnection->GetReconnectedText(), MB_OK | MB_ICONINFORMATION);
    if (const long failure = gServerConnection->GetCallbackFailure())
        AfxMessageBox(ServerConnection::GetCallbackText(failure), MB_OK | MB_ICONEXCLAMATION);
}

void CNavigator::AddStoredBatch(const char* name, long id)
{
    // Before the tree is built, or when the batch is already shown, only the logs' titles change.
    if (m_hRoot != NULL && FindItem(kClassBatch, id) == NULL)
        AddItem(name, kClassBatch, id);
    TitleRunLogs(id, name);
}

void CNavigator::RemoveDeletedBatch(const char* name, long id)
{
    // A batch whose document is open keeps its item.
    if (FindDocument(kClassBatch, id) == NULL)
        RemoveItem(kClassBatch, id);
    // Its logs stay on the server: their windows stay, saying so.
    TitleRunLogs(id, CString(name) + " (deleted)");
}

void CNavigator::BatchRenamed(const char* name, long id)
{
    FillRunLogs();
    TitleRunLogs(id, name);
}

void CNavigator::TitleRunLogs(long batchID, const CString& title)
{
    // Only logs that ListFolder has seen are in m_logBatches. A title that already matches is not
    // set again.
    for (const auto& log : m_logBatches)
        if (log.second == batchID)
            if (CDocumentBase* document = FindDocument(kClassBatchLogConnector, log.first))
                if (document->GetTitle() != title)
                    document->SetTitleText(title);
}

void CNavigator::FillRunLogs()
{
    HTREEITEM folder = GetFolder(kClassBatchLogConnector);
    if (folder == NULL)
        return;
    HTREEITEM selected = m_tree.GetSelectedItem();
    // The selection is remembered by id, not by handle, because FillFolder may delete and reinsert
    // the item. A log no longer listed is not selected again.
    const BOOL inFolder = selected != NULL && m_tree.GetParentItem(selected) == folder;
    const long selectedID = inFolder ? (long)m_tree.GetItemData(selected) : 0;
    FillFolder(folder);
    if (inFolder)
        if (HTREEITEM again = FindItem(kClassBatchLogConnector, selectedID))
            m_tree.SelectItem(again);
}

void CNavigator::Refresh()
{
    // The tree stays as it is while the server does not answer.
    if (!ServerAnswers())
        return;
    CWaitCursor wait;
    // Every folder is read before any is emptied: a list the server refuses
    // (it is stopping) leaves the tree as it is, and says so.
    std::vector<KeptItem> listed[kFolderCount];
    for (int i = 0; i < kFolderCount; ++i)
        if (const long failure = ListFolder(kFolders[i].type, listed[i])) {
            SayListNotRead(failure);
            return;
        }
    HTREEITEM selected = m_tree.GetSelectedItem();
    const int selectedLevel = LevelOf(selected);
    const long selectedType = FolderTypeOf(selected);
    // The selection is kept as its level, its folder's type and, for an object, its id, because
    // every handle changes in the rebuild.
    const long selectedID = selectedLevel == kObjectLevel ? (long)m_tree.GetItemData(selected) : 0;

    BOOL expanded[kFolderCount] = {};
    std::vector<KeptItem> neverStored[kFolderCount];
    std::vector<KeptPart> newParts;
    // When the tree was never built there is nothing to keep, and every expanded flag stays FALSE.
    if (m_hRoot != NULL) {
        for (int i = 0; i < kFolderCount; ++i) {
            expanded[i] = m_tree.IsItemExpanded(m_hFolders[i]);
            neverStored[i] = KeepNeverStored(m_hFolders[i]);
        }
        newParts = KeepNewParts();
    }

    DeleteAll();
    BuildFrom(listed);
    // While this is set, OnItemExpanding neither refills the folders, which BuildFrom has just
    // filled, nor moves the selection to them.
    m_bRebuilding = TRUE;
    for (int i = 0; i < kFolderCount; ++i) {
        if (expanded[i])
            m_tree.Expand(m_hFolders[i], TVE_EXPAND);
        // Never-stored items that are still open are added after the server's items, whether or
        // not the folder was expanded.
        AddStillOpen(kFolders[i].type, neverStored[i]);
    }
    m_bRebuilding = FALSE;
    for (const KeptPart& kept : newParts) {
        CDocumentBase* document = FindDocument(kClassBatch, kept.batchID);
        if (document == NULL || document->GetDatabase() == NULL)
            continue;
        CNeoLock lock;
        if (CPPersistBase* object = CPPersistBase::FindByID(document->GetDatabase(),
                                                            kept.part.classID, kept.part.id)) {
            // A new part goes back only while its batch's document, database and object are still
            // there.
            AddPartItem(object, kClassBatch, kept.batchID);
            object->unrefer();
        }
    }

    HTREEITEM select = NULL;
    // A selected part selects the Batches folder instead, since parts may not come back. A
    // selected object is found again by id; one no longer listed leaves the selection to the tree.
    if (selectedLevel == kFolderLevel || selectedLevel == kPartLevel)
        select = GetFolder(selectedLevel == kPartLevel ? (long)kClassBatch : selectedType);
    else if (selectedLevel == kObjectLevel)
        select = FindItem(selectedType, selectedID);
    if (select)
        m_tree.SelectItem(select);

    // Open documents and the controller are refreshed only after the tree shows the server's
    // state.
    RefreshAllDocuments();
    if (gBatchController)
        gBatchController->Refresh();
    // A reconnect is said once the tree shows what the server holds: the
    // notice says that what changed meanwhile has been read again.
    SayWhenReconnected();
}

// ---------------------------------------------------------------------------
// Open, delete, rename.

void CNavigator::OpenSelection()
{
    HTREEITEM selected = m_tree.GetSelectedItem();
    switch (LevelOf(selected)) {
    case kObjectLevel:
        // Opening an object needs an application that implements ObjectOpener; otherwise nothing
        // happens.
        if (ObjectOpener* opener = dynamic_cast<ObjectOpener*>(AfxGetApp()))
            opener->OpenObject(FolderTypeOf(selected), (long)m_tree.GetItemData(selected));
        break;
    case kPartLevel: {
        const NavigatorPart* part = PartOf(selected);
        // A part's parent item is its batch, whose data is the batch id used to find the editor.
        // Trigger parts get no properties here.
        BatchPartEditor* editor =
            PartEditorOf((long)m_tree.GetItemData(m_tree.GetParentItem(selected)));
        const BOOL isTrigger =
            part->classID == kClassTriggerDirNotify || part->classID == kClassTriggerSchedule;
        if (editor && !isTrigger)
            editor->ShowPartProperties(part->classID, part->id);
        break;
    }
    default:
        break;
    }
}

void CNavigator::DeleteSelection()
{
    HTREEITEM selected = m_tree.GetSelectedItem();
    const int level = LevelOf(selected);
    // A part is deleted through its batch's editor, with no question asked here; with no open
    // editor, nothing happens.
    if (level == kPartLevel) {
        const NavigatorPart* part = PartOf(selected);
        if (BatchPartEditor* editor =
                PartEditorOf((long)m_tree.GetItemData(m_tree.GetParentItem(selected))))
            editor->DeletePart(part->classID, part->id);
        return;
    }
    if (level != kObjectLevel)
        return;
    const long type = FolderTypeOf(selected);
    // A batch's logs are listed under the batch's name: the question says
    // that they, not the batch, go.
    const CString what = type == kClassBatchLogConnector
                             ? "the batch logs of " + m_tree.GetItemText(selected)
                             : m_tree.GetItemText(selected);
    if (AfxMessageBox("Delete " + what + "?", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    long id = (long)m_tree.GetItemData(selected);
    CDocumentBase* document = FindDocument(type, id);
    // The windows opened from it ask first (a batch's script and schedule
    // windows); Cancel keeps the object and its windows.
    if (document && !document->CloseDependentWindows())
        return;
    // The server deletes first: when it does not, the item, the window and
    // its unsaved edits stay.
    if (id >= 0 && gServerConnection) {
        CWaitCursor wait;
        // DeleteObjects takes an array, so the one id is passed by address.
        const long status = gServerConnection->DeleteObjects(1, &id);
        if (status != 0) {
            SayNotTaken("delete", m_tree.GetItemText(selected), status);
            return;
        }
    }
    // The Batch Controller loses the row here too: a console that the
    // server does not tell of changes would keep it.
    if (type == kClassBatch && gBatchController)
        gBatchController->DeleteRow(id);
    if (document) {
        // A new document's close takes its own item.
        if (!document->IsNew())
            DeleteObjectItem(selected);
        document->SetModifiedFlag(FALSE);
        document->OnCloseDocument();
        m_tree.Invalidate();
    } else {
        DeleteObjectItem(selected);
    }
}

void CNavigator::RenameSelection()
{
    if (HTREEITEM selected = m_tree.GetSelectedItem())
        m_tree.EditLabel(selected);
}

BOOL CNavigator::IsCommandEnabled(UINT nID)
{
    // A hidden navigator's selection is seen nowhere: nothing acts on it.
    const int level = IsVisible() ? LevelOf(m_tree.GetSelectedItem()) : kNoLevel;
    switch (nID) {
    case kCmdNavigatorRefresh:
        return TRUE;
    case kCmdNavigatorOpen:
    case kCmdNavigatorRename:
        return level == kObjectLevel;
    case kCmdNavigatorDelete:
        return level == kObjectLevel || level == kPartLevel;
    case kCmdNavigatorProperties:
        return level == kPartLevel;
    default:
        return FALSE;
    }
}

// ---------------------------------------------------------------------------
// Messages.

void CNavigator::OnDblClick(NMHDR*, LRESULT* pResult)
{
    OpenSelection();
    *pResult = 0;
}

void CNavigator::OnClick(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
    // NM_CLICK carries no point and comes before the selection changes. So the message's screen
    // position is converted to tree coordinates and hit-tested.
    DWORD position = GetMessagePos();
    CPoint point(GET_X_LPARAM(position), GET_Y_LPARAM(position));
    m_tree.ScreenToClient(&point);
    HTREEITEM hit = m_tree.HitTest(point);
    if (LevelOf(hit) != kPartLevel)
        return;
    const NavigatorPart* part = PartOf(hit);
    // A click on a part selects the same part in its batch's editor, when one is open.
    if (BatchPartEditor* editor = PartEditorOf((long)m_tree.GetItemData(m_tree.GetParentItem(hit))))
        editor->SelectPart(part->classID, part->id);
}

void CNavigator::OnItemExpanding(NMHDR* pNotify, LRESULT* pResult)
{
    *pResult = 0;
    const NMTREEVIEW* notify = reinterpret_cast<NMTREEVIEW*>(pNotify);
    HTREEITEM folder = notify->itemNew.hItem;
    if (LevelOf(folder) != kFolderLevel)
        return;
    const long type = (long)m_tree.GetItemData(folder);
    const Folder* kind = FolderOf(type);
    const BOOL expanding = (notify->action & 0xFF) == TVE_EXPAND;
    // Expanding a folder reads it from the server again, and expanding Batches also refreshes
    // every open document.
    if (expanding && !m_bRebuilding) {
        FillFolder(folder);
        if (type == kClassBatch)
            RefreshAllDocuments();
    }
    // The folder's image follows its state, during rebuilds too.
    const int image = expanding ? kind->openImage : kind->closedImage;
    m_tree.SetItemImage(folder, image, image);
    if (!m_bRebuilding)
        m_tree.SelectItem(folder);
}

void CNavigator::OnTreeKeyDown(NMHDR* pNotify, LRESULT* pResult)
{
    *pResult = 0;
    switch (reinterpret_cast<NMTVKEYDOWN*>(pNotify)->wVKey) {
    case VK_RETURN:
        OpenSelection();
        break;
    case VK_DELETE:
        DeleteSelection();
        break;
    case VK_F5:
        Refresh();
        break;
    default:
        break;
    }
}

void CNavigator::OnBeginLabelEdit(NMHDR* pNotify, LRESULT* pResult)
{
    HTREEITEM item = reinterpret_cast<NMTVDISPINFO*>(pNotify)->item.hItem;
    // Only object items outside the Agents folder can be renamed, and a result of 1 cancels the
    // edit. The old label is kept for the failure message and the controller's rename.
    const BOOL allowed = LevelOf(item) == kObjectLevel && FolderTypeOf(item) != kClassAgent;
    if (allowed)
        m_strOldLabel = m_tree.GetItemText(item);
    *pResult = allowed ? 0 : 1;
}

void CNavigator::OnEndLabelEdit(NMHDR* pNotify, LRESULT* pResult)
{
    NMTVDISPINFO* notify = reinterpret_cast<NMTVDISPINFO*>(pNotify);
    HTREEITEM item = notify->item.hItem;
    // pszText is NULL when the edit was cancelled. The trimmed text is later copied back into this
    // buffer, bounded by its length plus one; trimming only shortens, so "  Daily " (8 characters)
    // fits as "Daily", and result 1 makes the tree take it.
    CString text = notify->item.pszText ? notify->item.pszText : "";
    text.TrimLeft();
    text.TrimRight();
    // Recorded before any check, so an empty or refused edit leaves its text here too.
    LastLabelText = text;
    *pResult = 0;
    // An empty name, or one equal to a sibling's when case is ignored ("Nightly" and "nightly"),
    // is refused with result 0, and the old label stays.
    if (text.IsEmpty())
        return;
    for (HTREEITEM sibling : ChildrenOf(m_tree, m_tree.GetParentItem(item)))
        if (sibling != item && m_tree.GetItemText(sibling).CompareNoCase(text) == 0)
            return;
    CWaitCursor wait;
    const long type = FolderTypeOf(item);
    const long id = (long)m_tree.GetItemData(item);
    // A never-stored document has no object on the server to rename. One
    // the server did not rename keeps its old name everywhere.
    if (id >= 0 && gServerConnection) {
        const long status = gServerConnection->RenameObject(id, text);
        if (status != 0) {
            SayNotTaken("rename", m_strOldLabel, status);
            return;
        }
    }
    // The item shows the trimmed text.
    lstrcpyn(notify->item.pszText, text, lstrlen(notify->item.pszText) + 1);
    *pResult = 1;
    if (CDocumentBase* document = FindDocument(type, id))
        document->SetTitleText(text);
    // The controller gets the old and new names along with the id.
    if (gBatchController)
        gBatchController->RenameRow(id, m_strOldLabel, text);
    // A batch's logs are named after it, so the log folder is read again.
    if (type == kClassBatch)
        FillRunLogs();
}

void CNavigator::OnCommandOpen()
{
    OpenSelection();
}

void CNavigator::OnCommandDelete()
{
    DeleteSelection();
}

void CNavigator::OnCommandRefresh()
{
    Refresh();
}

void CNavigator::OnCommandRename()
{
    RenameSelection();
}

// Properties shares OpenSelection, which at a part shows that part's properties; IsCommandEnabled
// allows the command only at part level.
void CNavigator::OnCommandProperties()
{
    OpenSelection();
}

void CNavigator::OnUpdateCommand(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(IsCommandEnabled(pCmdUI->m_nID));
}

void CNavigator::OnExtendContextMenu(CMenu* pMenu)
{
    static const struct {
        UINT command;  // 0: a separator
        const char* text;
    } kItems[] = {
        {kCmdNavigatorOpen, "&Open Selection..."},
        {0, NULL},
        {kCmdNavigatorDelete, "&Delete"},
        {kCmdNavigatorRefresh, "Re&fresh"},
        {kCmdNavigatorRename, "Rena&me"},
        {0, NULL},
        {kCmdNavigatorProperties, "P&roperties..."},
        {0, NULL},
    };
    // The menu's first entry is removed and the list goes in from position 0. Each entry's
    // enabling is fixed when the menu is built.
    pMenu->RemoveMenu(0, MF_BYPOSITION);
    UINT position = 0;
    for (const auto& entry : kItems) {
        if (entry.command == 0)
            pMenu->InsertMenu(position++, MF_BYPOSITION | MF_SEPARATOR);
        else
            pMenu->InsertMenu(position++,
                              MF_BYPOSITION | MF_STRING |
                                  (IsCommandEnabled(entry.command) ? MF_ENABLED : MF_GRAYED),
                              entry.command, entry.text);
    }
}
