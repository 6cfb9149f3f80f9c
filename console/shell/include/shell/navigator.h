// CNavigator: the docking bar that shows the connected server's objects as
// a tree: a root for the server, six folders by class, one item per stored
// object (and per never-stored open document), and under a batch whose
// document is open one sub-item per step, trigger and link. From it the
// user opens, renames, deletes and refreshes objects.
//
// Tree levels and item data:
//   1 root     "Server on <host>" ("Vantorel" without a host)    0
//   2 folder   the folder's name                                 its class ID
//   3 object   the object's name                                 its ID (< 1: never stored)
//   4 part     the part's name                                   a NavigatorPart, owned
//
// GUARANTEES
// - A folder lists the server's definitions of its class, in index order,
//   less the steps of batches (step types 2 and 4); a folder of a class the
//   server has none of is empty, but one whose list the server refused (it
//   is stopping) or that did not reach it keeps its items, without a
//   message.
// - Refresh first asks whether the server answers: when it does not, it
//   says so (in words, then the code) and leaves the tree and the Batch
//   Controller as they are. It reads every folder before it empties any: a
//   list refused or not read leaves them as they are too, and says why.
//   When the console had to connect again, it rebuilds everything, as
//   events may have been lost, and then says so, over a tree that shows
//   what the server holds.
// - FillFolder keeps the items of objects still listed, so that their
//   handles stay good: selecting an item of a closed folder opens it, which
//   fills it again on the selection's way.
// - Refresh and FillFolder keep the items of never-stored documents that
//   are still open, and Refresh keeps the open batches' parts that were
//   made in the console and not yet stored, the expanded folders and the
//   selection (a part's selection becomes the "Batches" folder).
// - A label edit starts only on an object outside "Agents"; the trimmed
//   text is refused, silently, when empty or equal to a sibling's ignoring
//   case; an accepted text renames the object on the server, then the title
//   of its open document (which takes it as its stored name) and its Batch
//   Controller row. When the server does not take the new name, the console
//   says that nothing was changed, and why, and keeps the old one
//   everywhere.
// - The server names a batch's logs after the batch: a batch stored or
//   renamed here (or, through ShellNotifications, elsewhere) has "Batch
//   Logs" listed again, and the open run-log windows of the batch take its
//   name as their title (the Window menu's entry); a batch deleted leaves
//   them titled "<name> (deleted)", until it is stored again.
// - Delete deletes the object on the server first; only then do its item,
//   its Batch Controller row and its open document (unsaved edits and all)
//   go. When the server does not delete it, the console says that nothing
//   was changed, and why, and keeps them.
// - ClearTree closes every open document of the tree's objects through its
//   close routine and stops, answering FALSE, at the first that stays open.
// - While it exists the navigator is the documents' DocumentNavigator.
//
// LIMITS
// - GUI thread only.
#pragma once

#include <console/docbase.h>
#include <console/console_database.h>

#include <controls/treectrl.h>
#include <frames/controlbar.h>

#include <map>
#include <memory>
#include <vector>

// What the navigator asks of the application: open the stored object
// (type = its class ID). The console's application object implements it;
// the navigator finds it as the running application.
class ObjectOpener
{
public:
    virtual ~ObjectOpener() {}
    virtual void OpenObject(long type, long id) = 0;
};

// The record behind a level-4 item.
struct NavigatorPart
{
    long classID;
    long id;
};

// Bar, tree and command IDs of the navigator.
const UINT kNavigatorBarID = 101;
const UINT kNavigatorTreeID = 102;
const UINT kCmdNavigatorProperties = 32793;
const UINT kCmdNavigatorRefresh = 32823;
const UINT kCmdNavigatorDelete = 32824;
const UINT kCmdNavigatorRename = 32825;
const UINT kCmdNavigatorOpen = 32835;
// The bitmap of the navigator's and the Batch Controller's 16-pixel images.
const UINT kNavigatorImagesID = 158;

// The last text a label edit accepted or refused, trimmed.
extern CString LastLabelText;

// The navigator's tree control (control kNavigatorTreeID); the bar handles
// its notifications.
typedef SECTreeCtrl NavigatorTree;

class CNavigator : public SECControlBar, public DocumentNavigator
{
    DECLARE_DYNCREATE(CNavigator)
public:
    // The folders in tree order.
    static const int kFolderCount = 6;
    struct Folder
    {
        long type;
        const char* name;
        int closedImage;
        int openImage;
        int objectImage;
    };
    static const Folder kFolders[kFolderCount];

    CNavigator();
    ~CNavigator() override;

    // The root and the six folders, each filled from the server; the root
    // expanded.
    void BuildTree();
    // Closes the tree's open documents and empties the tree; FALSE, with
    // the tree left as it is, when a document stayed open.
    BOOL ClearTree();
    void FillFolder(HTREEITEM hFolder);
    void AddItem(const char* text, long type, long id);
    void RemoveItem(long type, long id) override;
    void SetItemId(long type, long oldID, long newID) override;
    // The item of (type, id) shows the name, and an open document of (type,
    // id) that shows another takes it as its title and stored name.
    void RenameItem(long type, long id, const char* name) override;
    void ObjectStored(long type, long id, const char* name) override;
    void AddPartItem(CPPersistBase* object, long type, long parentID) override;
    void RemovePartItem(CPPersistBase* object, long type, long parentID) override;
    void RemoveAllPartItems(long type, long parentID) override;
    void UpdatePartItem(CPPersistBase* object, long type, long parentID) override;
    // The selected part's class ID and ID; FALSE when no part is selected.
    BOOL GetSelectedPart(long& classID, long& id);
    void Refresh();
    // What the server's events change: a batch stored elsewhere gets its
    // item, a batch deleted elsewhere loses it (unless its document is
    // open), and the run logs are listed again when a run starts or ends;
    // the batch's open run-log windows are titled after it.
    void AddStoredBatch(const char* name, long id);
    void RemoveDeletedBatch(const char* name, long id);
    void BatchRenamed(const char* name, long id);
    void FillRunLogs();
    void OpenSelection();
    void DeleteSelection();
    void RenameSelection();
    // Whether a navigator command (Open, Delete, Refresh, Rename,
    // Properties) applies to the selection; the main frame's menu uses the
    // same rules.
    BOOL IsCommandEnabled(UINT nID);

    NavigatorTree& GetTree() { return m_tree; }
    // The folder item of a class, or NULL.
    HTREEITEM GetFolder(long type) const;
    // The level-3 item of (type, id), or NULL.
    HTREEITEM FindItem(long type, long id);
    HTREEITEM GetRoot() const { return m_hRoot; }

    void OnExtendContextMenu(CMenu* pMenu) override;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnDestroy();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnDblClick(NMHDR* pNotify, LRESULT* pResult);
    afx_msg void OnClick(NMHDR* pNotify, LRESULT* pResult);
    afx_msg void OnItemExpanding(NMHDR* pNotify, LRESULT* pResult);
    // Enter opens the selection, Delete deletes it, F5 refreshes.
    afx_msg void OnTreeKeyDown(NMHDR* pNotify, LRESULT* pResult);
    afx_msg void OnBeginLabelEdit(NMHDR* pNotify, LRESULT* pResult);
    afx_msg void OnEndLabelEdit(NMHDR* pNotify, LRESULT* pResult);
    afx_msg void OnCommandOpen();
    afx_msg void OnCommandDelete();
    afx_msg void OnCommandRefresh();
    afx_msg void OnCommandRename();
    afx_msg void OnCommandProperties();
    afx_msg void OnUpdateCommand(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()

private:
    // TRUE when the server answers; otherwise says so.
    BOOL ServerAnswers();
    // After a reconnect, says so (and when the server cannot call this
    // console back, that too).
    void SayWhenReconnected();
    // A level-3 item kept over a rebuild: its text and ID.
    struct KeptItem
    {
        CString text;
        long id;
    };
    int LevelOf(HTREEITEM hItem);
    long FolderTypeOf(HTREEITEM hItem);
    const Folder* FolderOf(long type) const;
    HTREEITEM InsertItem(HTREEITEM hParent, const char* text, int closedImage, int openImage,
                         DWORD_PTR data, HTREEITEM hAfter = TVI_LAST);
    // The never-stored items of the folder (data below 1).
    std::vector<KeptItem> KeepNeverStored(HTREEITEM hFolder);
    // Appends those whose documents are still open.
    void AddStillOpen(long type, const std::vector<KeptItem>& kept);
    // The server's definitions of the class, in index order, less the
    // steps of batches: 0 (none counts), or the status of a list the server
    // refused or that did not reach it.
    long ListFolder(long type, std::vector<KeptItem>& listed);
    // The root and the folders showing what was listed; the root expanded.
    void BuildFrom(const std::vector<KeptItem> listed[kFolderCount]);
    // Makes the folder's level-3 items those listed, in that order. A shown
    // item whose ID is listed, in the listed order, stays (its handle, parts
    // and selection with it) and takes the listed text; the others go and
    // the missing ones are inserted.
    void ShowItems(HTREEITEM hFolder, const std::vector<KeptItem>& listed);
    // A part kept over a rebuild: its batch and record.
    struct KeptPart
    {
        long batchID;
        NavigatorPart part;
    };
    // Deletes a level-4 item and its record.
    void DeletePartItem(HTREEITEM hItem);
    // Deletes a level-3 item with its parts.
    void DeleteObjectItem(HTREEITEM hItem);
    // The part records of the open batches' parts made in the console.
    std::vector<KeptPart> KeepNewParts();
    NavigatorPart* PartOf(HTREEITEM hItem) const;
    // The level-4 items of the object under (type, parentID).
    std::vector<HTREEITEM> PartItemsOf(CPPersistBase* object, long type, long parentID);
    // Deletes every item and record; the tree is empty.
    void DeleteAll();
    // The open run-log windows of the batch take the title.
    void TitleRunLogs(long batchID, const CString& title);

    CString m_strOldLabel;
    ConsoleDatabase m_database;
    HTREEITEM m_hRoot;
    HTREEITEM m_hFolders[kFolderCount];
    CImageList m_images;
    NavigatorTree m_tree;
    // The records behind the level-4 items.
    std::vector<std::unique_ptr<NavigatorPart>> m_parts;
    // Set while Refresh rebuilds: expanding a folder then fills nothing.
    BOOL m_bRebuilding;
    // The batch of each run-log connector, as the server last listed them.
    std::map<long, long> m_logBatches;
};
