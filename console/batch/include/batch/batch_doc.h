// CBatchDoc: the document of a batch diagram window. It holds one batch
// with all its parts (steps, trigger items, links and their conditions,
// the schedule copies of schedule triggers) in the document's own object
// database, and the diagram that draws them. A diagram object and its
// stored object share one integer, the diagram key: the diagram object's
// user value equals the stored object's diagram key.
//
// The batch is read from the server when the window opens and stored back
// whole on save, with the IDs of the parts removed since the last store;
// the batch is checked before each store ("Batch Job Warnings"). The
// navigator's sub-items of the batch follow the database, and the script
// and schedule windows opened from the diagram belong to the document.
//
// GUARANTEES
// - Save runs in a fixed order: the check (a "Don't Save" stores nothing),
//   the executing question (Yes stops the batch), the diagram into the
//   batch's blob, the comparison with the server's batch (MayStoreAgain: a
//   No, or a batch that could not be read, stores nothing), StoreObjects
//   with the whole database, DeleteObjects with the pending deletions and
//   the parts added elsewhere, the last three in the save's turn (SaveTurn:
//   no other client changes the batch between the comparison and the
//   store, and another console's save waits), then (unless the window is closing) the
//   database taken as the server now holds it (no part new, each password
//   withheld, as a read gives them: the comparison's read is the save's one
//   whole read), its diagram loaded again and the open script and schedule
//   windows bound again to their objects. So a Yes to "changed on the server" leaves the server with this
//   window's batch whole: the parts its diagram draws, and no others.
// - A store or a deletion the server refuses ends the save with FALSE and a
//   message; the document stays modified and keeps its pending deletions
//   and its parts, so the next save sends everything again.
// - Closing the batch first closes the script and schedule windows opened
//   from its diagram (each with its own question); a batch kept open
//   afterwards (Cancel, or a save that did not happen) holds none of them.
// - CloseDependentWindows (the navigator's delete) closes them the way the
//   user does, with Cancel: one kept open stops it. The exit asks them
//   before the batch and carries out nothing until every answer is in.
// - A window opened from the diagram leaves the document as it closes,
//   whatever its object became; one whose part leaves the batch (deleted,
//   a trigger removed in Batch Properties or given a new schedule) closes
//   with it, without a question.
// - RestoreState gives back the database, title, modified mark and pending
//   deletions that SaveState took.
// - Two parts of a batch never share a diagram key, whichever windows added
//   them: keys this window issued that another console's store has passed
//   since the window read the batch are issued again at the save, past the
//   server's counter.
// - Deleting a part that was never stored leaves no trace; a stored part's
//   ID is sent once, with the next store.
// - A diagram blob that is not a diagram archive opens as an empty diagram
//   with a message; the parts in the database are kept as read.
// - A new batch proposes the agent named as the server's host (without
//   regard to case) for its new steps.
// - Objects that the finders return belong to the document's database and
//   are valid while they are in it (they are not referenced for the caller).
#pragma once

#include <batch/batch_nodes.h>

#include <console/docbase.h>

#include <diagram/diagram.h>

#include <map>
#include <vector>

class CPBatch;
class CPBatchLink;
class CPPersistBase;
class CPProcessBase;
class CPTriggerItemBase;
class SaveTurn;

// The "Batch Job Warnings" dialog (resource 291): the problems found, one
// line each, with "Save Anyway" (IDOK) and "Don't Save" (IDCANCEL).
class CBatchWarningsDialog : public CDialog
{
public:
    CBatchWarningsDialog(const CStringArray& lines, CWnd* pParent = NULL);
    BOOL OnInitDialog() override;

private:
    const CStringArray& m_lines;
};

// What a property sheet may change in a batch document: its database, its
// title, its modified mark and its pending deletions (not the diagram).
struct BatchDocState
{
    std::vector<BYTE> image;
    CString title;
    BOOL bModified = FALSE;
    std::vector<long> pendingDeletions;
};

class CBatchDoc : public CGoDocument, public IBatchNodeHost, public BatchPartEditor, public EmbeddingOwner
{
    DECLARE_DYNCREATE(CBatchDoc)
public:
    CBatchDoc();
    ~CBatchDoc() override;

    // Document and document-base operations.
    void SetTitle(LPCTSTR lpszTitle) override;
    BOOL IsModified() override;
    void SetModifiedFlag(BOOL bModified = TRUE) override;
    BOOL OnNewDocument() override;
    BOOL OnOpenDocument(LPCTSTR lpszPathName) override;
    BOOL OnSaveDocument(LPCTSTR lpszPathName) override;
    void OnCloseDocument() override;
    // A name given in Batch Properties and discarded leaves the navigator.
    void OnChangesDiscarded() override;
    // The server's new name is the stored name from now on: discarded
    // changes no longer bring back the old one. It is the title and the
    // batch's name too, unless a name typed here waits to be saved: that
    // name stays, and the save asks before it stores it over the new one.
    void SetTitleText(const CString& title) override;
    BOOL CloseDependentWindows() override;
    // The exit asks the windows opened from the diagram first; the batch
    // asks too when it is modified or a window's Yes will change it. Its
    // Yes saves the windows answered Yes into the batch and stores it
    // without the changes of those answered No, which close once it is
    // stored; a store that fails leaves every window open with its changes.
    BOOL AskExitQuestions() override;
    BOOL SaveAsAnswered() override;
    void ForgetExitAnswers() override;
    long GetObjectClassID() override;
    long GetObjectID() override;
    void SetDefaultTitle(const char* name) override;
    void Refresh() override;

    // What the view, the nodes, the sheets and the embedded windows use.
    CPPersistBase* FindByDiagramKey(LONG nKey);
    CPPersistBase* FindObject(long classID, long id);
    CGoObject* FindDiagramObject(CPPersistBase* object);
    void AddPart(CPTriggerItemBase* trigger);
    void AddStep(CPProcessBase* step);
    // Adds the link with its first condition, which takes `conditionID`
    // (an ID the server gave).
    void AddLink(CPBatchLink* link, NeoID conditionID);
    BOOL LinkExists(CPPersistBase* from, CPPersistBase* to);
    BOOL DeleteObject(LONG nKey, BOOL bUnused = FALSE);
    CPTriggerItemBase* FirstTrigger();
    CPTriggerItemBase* NextTrigger();
    CPTriggerItemBase* FindTrigger(long id);
    CPProcessBase* FindStep(long unused, long id);
    BOOL DeleteTrigger(long id);
    void SetBatchName(const char* name);
    void SetBatchDescription(const char* text);
    BOOL IsNameUnique(CPPersistBase* object);
    void OnStepPropertiesChanged(CPProcessBase* step);
    void UpdateNavigatorItem(CPPersistBase* object);
    // A part renamed: its navigator item and its node's or link's label
    // show the new name; a schedule trigger's schedule copy takes it, and
    // the caption of the copy's window.
    void OnPartRenamed(CPPersistBase* part);
    // Closes the schedule window of the schedule's ID, if one is open,
    // without a question (the schedule leaves the batch).
    void DiscardScheduleWindow(long scheduleID);
    // The next diagram key from the batch's counter (a counter of -1 starts
    // at 1, so its first key is 2).
    LONG NextDiagramKey();
    // The lines of "Batch Job Warnings" for the batch as it stands; empty
    // when nothing is wrong.
    void CollectWarnings(CStringArray& lines);
    // The IDs of removed parts that the next store deletes on the server.
    const std::vector<long>& GetPendingDeletions() const { return m_pendingDeletions; }
    // The document as it stands, and the document put back as it stood
    // (the sheets' Cancel); the windows opened from the diagram are bound
    // again to their objects.
    BatchDocState SaveState();
    void RestoreState(const BatchDocState& state);
    // The windows opened from the diagram, by the ID of their object.
    CDocumentBase* GetScriptWindow(long stepID) const;
    CDocumentBase* GetScheduleWindow(long scheduleID) const;

    CPBatch* GetBatch() const { return m_pBatch; }
    // The batch view activated last (set by the view as it activates):
    // nodes are selected there before their sheets open, and the navigator
    // deletes parts through its Delete command.
    CGoGridView* GetActiveView() const { return m_pActiveView; }
    void SetActiveView(CGoGridView* pView) { m_pActiveView = pView; }

    // IBatchNodeHost
    int GetPartClass(LONG nDiagramKey) override;
    void SelectNode(CBatchDiagramNode* pNode) override;
    BOOL RunPartProperties(LONG nDiagramKey, int nClass, LPCTSTR lpszTitle, CString& strName) override;
    void OpenScriptStep(LONG nDiagramKey) override;
    void OpenSchedule(LONG nDiagramKey) override;

    // BatchPartEditor (the navigator)
    void SelectPart(long classID, long id) override;
    void ShowPartProperties(long classID, long id) override;
    void DeletePart(long classID, long id) override;

    // EmbeddingOwner (the script and schedule windows)
    void ForgetScriptDocument(CDocumentBase* window) override;
    void ForgetScheduleDocument(CDocumentBase* window) override;
    void AddPendingDelete(CPPersistBase* object) override;

protected:
    // Runs the property sheet of a part (class 31, 32, 35 or 36) under the
    // title; TRUE on OK. The one place that knows the sheet classes.
    virtual BOOL RunPartSheet(int nClass, CPPersistBase* pPart, LPCTSTR lpszTitle);

    // The store of the batch and the deletions, with the parts added
    // elsewhere, right after the comparison in the save's turn, which ends
    // with them; FALSE (and a message, once the turn is over) when the
    // server refused them, with the local work kept.
    virtual BOOL StoreAndDelete(const std::vector<long>& addedElsewhere, SaveTurn& turn);

    afx_msg void OnFileSave();
    afx_msg void OnSaveAndQueue();
    afx_msg void OnSaveAndExecute();
    afx_msg void OnProperties();
    DECLARE_MESSAGE_MAP()

    CPBatch* m_pBatch;  // referenced while the document holds it
    CGoGridView* m_pActiveView;

private:
    typedef std::map<long, CDocumentBase*> WindowMap;

    // The batch of the database after a load (referenced), or NULL.
    void TakeBatch(long id);
    // Reads the batch with its parts into the database; FALSE (and a
    // message) when the server did not give it.
    BOOL ReadBatch(long id);
    // The diagram from the batch's blob; a blob that is not a diagram leaves
    // it empty and says so.
    void LoadDiagram();
    // The diagram into the batch's blob; the database is committed.
    void SaveDiagram();
    // "Batch Job Warnings" when something is wrong; FALSE when the user
    // chose not to save.
    BOOL ValidateBatch();
    // The keys this window issued since it read the batch that another
    // console's store has passed (the server's counter, in `server`, ran
    // ahead of the one read) are issued again past it, in the parts and in
    // the diagram: a key names its part in the run logs too, and is never
    // given twice.
    void KeepKeysAhead(CNeoDatabase* server);
    // After a store: the database as the server now holds it, as a read
    // would give it, and the version the next save compares with.
    void TakeStored();
    void AddNavigatorParts();
    void RemoveNavigatorParts();
    // The script and schedule windows take their objects from the database
    // again, after it was replaced.
    void RebindEmbeddedWindows();
    // Opens, or activates, the window of the template `type` on the object
    // (a script step, a schedule trigger's copy).
    void OpenEmbeddedWindow(long type, CPPersistBase* object, WindowMap& windows);
    // The caption of the window on the object: the batch's title and the
    // object's name.
    CString EmbeddedTitle(CPPersistBase* object);
    // Closes the window of the object's ID, if one is open, without a question.
    void DiscardEmbeddedWindow(WindowMap& windows, long id);
    // The entry of the window, under whatever key it was put; end() when
    // the map does not hold it.
    static WindowMap::iterator EntryOf(WindowMap& windows, CDocumentBase* window);
    // Takes the window out of the map, whatever object it shows.
    static void ForgetWindow(WindowMap& windows, CDocumentBase* window);
    // The node or link of the part (classID, id), as the navigator names
    // parts; NULL when there is none.
    CGoObject* DiagramObjectOf(long classID, long id);
    void ReleaseTriggerList();

    std::vector<long> m_pendingDeletions;
    CString m_storedName;      // the batch's name as the server has it
    NeoID m_readKeyCounter;    // the batch's diagram-key counter as read
    CNeoFoundObjects* m_pTriggerList;
    int m_nTriggerCursor;
    WindowMap m_scriptWindows;
    WindowMap m_scheduleWindows;
};
