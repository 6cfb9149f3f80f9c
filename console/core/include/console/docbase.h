// CDocumentBase: the base of every console document, and the registry of
// the open documents. A console document stands for one object stored on
// the server (its type is the object's class ID, its ID the object's ID,
// negative while the document was never stored); it never reads or writes a
// file of its own: the derived classes load from and store to the server in
// their open and save routines, around the base routines here.
//
// GUARANTEES
// - OnNewDocument gives the document an empty database of its own and
//   marks it modified and new; it returns TRUE.
// - OnOpenDocument ignores its path, reads nothing, and clears the new and
//   modified marks; it returns TRUE. Derived classes load their object
//   first.
// - OnSaveDocument ignores its path: it clears the new mark, moves the
//   navigator item and the document from (type, old ID) to the ID that
//   GetObjectID now answers and tells the navigator that the object is
//   stored under the title. Derived classes store their object first and
//   return FALSE, without calling it, when that failed.
// - OnCloseDocument of a modified document asks "Save changes to <title>"
//   with Yes, No and Cancel. Cancel, or a Yes whose save fails or is
//   cancelled, leaves the document open, registered and modified, with
//   MayClose FALSE; nothing of it is lost. Yes with a save that works, and
//   No, close it. A document closed without ever being stored takes its
//   navigator item with it.
// - The exit asks before it carries anything out: AskExitQuestions asks
//   "Save changes to <title>" of a modified document and keeps the answer,
//   which SaveAsAnswered (a Yes) and the close then carry out without
//   asking again; ForgetExitAnswers drops it, and the next close asks.
// - The first SetTitle after construction only marks the title as set (the
//   framework's automatic title is never shown); later calls set it, and so
//   does every call after SetObject.
// - The registry holds each document at most once and at most one
//   document per (type, ID); a document leaves it when it is destroyed,
//   and only that document does.
//
// LIMITS
// - GUI thread only; the registry has no lock.
#pragma once

#include <console/console_database.h>
#include <console/server_version.h>

#include <framework/framework.h>

class CPPersistBase;

// What a document tells the navigator about its object. The navigator
// implements it and announces itself with SetDocumentNavigator; without one
// the calls go nowhere.
class DocumentNavigator
{
public:
    virtual ~DocumentNavigator() {}
    // The item of (type, oldID) now stands for newID (a first save).
    virtual void SetItemId(long type, long oldID, long newID) = 0;
    // Deletes the items of (type, id).
    virtual void RemoveItem(long type, long id) = 0;
    // Deletes the sub-items (steps, triggers, links) under (type, parentID).
    virtual void RemoveAllPartItems(long type, long parentID) = 0;
    // The sub-item of the object under (type, parentID) shows its name.
    virtual void UpdatePartItem(CPPersistBase* object, long type, long parentID) = 0;
    // Adds or deletes the sub-item of a part (step, trigger, link) under
    // the batch (type, parentID).
    virtual void AddPartItem(CPPersistBase* object, long type, long parentID) = 0;
    virtual void RemovePartItem(CPPersistBase* object, long type, long parentID) = 0;
    // The item of (type, id) shows the name, and an open document of (type,
    // id) that shows another takes it as its title (SetTitleText).
    virtual void RenameItem(long type, long id, const char* name) = 0;
    // The document's object (type, id) was stored under the name: its item
    // shows it, and so does a batch's Batch Controller row.
    virtual void ObjectStored(long type, long id, const char* name)
    {
        (void)type, (void)id, (void)name;
    }
    // The part (step, trigger, link) whose item is selected; FALSE when the
    // selection is no part.
    virtual BOOL GetSelectedPart(long& classID, long& id)
    {
        (void)classID, (void)id;
        return FALSE;
    }
};

// What the navigator asks of an open batch document about its parts (the
// batch document implements it): select the part's node in the diagram,
// show its properties, delete it (the navigator follows the document).
class BatchPartEditor
{
public:
    virtual ~BatchPartEditor() {}
    virtual void SelectPart(long classID, long id) = 0;
    virtual void ShowPartProperties(long classID, long id) = 0;
    virtual void DeletePart(long classID, long id) = 0;
};


void SetDocumentNavigator(DocumentNavigator* navigator);
DocumentNavigator* GetDocumentNavigator();

class CDocumentBase : public CDocument
{
    DECLARE_DYNCREATE(CDocumentBase)
public:
    CDocumentBase();
    ~CDocumentBase() override;

    // The class ID and ID of the document's stored object; each document
    // class answers for its own object (the base answers 0).
    virtual long GetObjectClassID() { return 0; }
    virtual long GetObjectID() { return 0; }
    // A process step (class 32) or batch link (class 38) of this document
    // was stored: its navigator sub-item shows its name.
    virtual void UpdateNavigatorPart(CPPersistBase* object);
    // "<name> <n>" with the server's next document number.
    virtual void SetDefaultTitle(const char* name);
    // Reloads or redraws the document; the base does nothing.
    virtual void Refresh() {}
    // The server renamed the object: the document takes the name as its
    // title, and as the name the server holds (its next save stores it
    // without asking).
    virtual void SetTitleText(const CString& title);
    // Stores the type and ID (the object itself is read by the open
    // routine); the next SetTitle gives the caption.
    virtual void SetObject(CPPersistBase* object, long type, long id);

    BOOL OnNewDocument() override;
    BOOL OnOpenDocument(LPCTSTR lpszPathName) override;
    BOOL OnSaveDocument(LPCTSTR lpszPathName) override;
    void OnCloseDocument() override;
    // The close routine's No: the unsaved changes go with the window. The
    // base does nothing; a document whose unsaved changes show elsewhere
    // puts back there what is stored.
    virtual void OnChangesDiscarded() {}
    // The framework's save question is never asked: the close routine asks.
    BOOL SaveModified() override { return TRUE; }
    void SetTitle(LPCTSTR lpszTitle) override;
    // Brings the frame of the first view to the top.
    virtual void ActivateFrame();

    long GetType() const { return m_nType; }
    long GetID() const { return m_nID; }
    // TRUE until the document's object is stored or opened from the server.
    BOOL IsNew() const { return m_bNew; }
    // TRUE while a close the user confirmed (Yes or No) runs.
    BOOL IsClosing() const { return m_bClosing; }
    // FALSE after the user cancelled the save question or the save failed.
    BOOL MayClose() const { return m_bMayClose; }
    // The database the document works in: its own (NULL before
    // OnNewDocument or OnOpenDocument); a window opened from a batch
    // diagram answers with its owner's.
    virtual CNeoDatabase* GetDatabase() { return m_pDatabase ? m_pDatabase->get() : NULL; }
    // The MDI child frame of batch and schedule windows, set by the frame.
    HWND GetFrameWindow() const { return m_hFrameWnd; }
    void SetFrameWindow(HWND hFrameWnd) { m_hFrameWnd = hFrameWnd; }
    // A window opened from a batch diagram on one of its parts (a script
    // step's script, a schedule trigger's schedule) edits the object of id
    // in the owner's database: the batch document binds it after creating
    // it, and again after each store of the batch. The base does nothing.
    virtual void AttachEmbedded(BOOL bEmbedded, long id) {}
    // The batch document closes the window: a modified one asks "Save
    // changes to <title>" with Yes and No only. The base closes.
    virtual void CloseEmbedded() { OnCloseDocument(); }
    // A window opened from a batch diagram that the exit was answered No
    // for, while the batch is stored: SetAsideChanges puts its object in the
    // owner's database back as the window last saved it and keeps what the
    // window changed, which TakeBackChanges puts back (the store failed and
    // the window stays). The window itself, its text and its views, stays
    // as it is. The base has nothing to set aside.
    virtual void SetAsideChanges() {}
    virtual void TakeBackChanges() {}
    // Closes the windows opened from this document (a batch's script and
    // schedule windows), each with its own question, Cancel included, before
    // the document itself goes (exit, delete); FALSE when one stays open.
    // The base has none.
    virtual BOOL CloseDependentWindows() { return TRUE; }
    // The exit's question, asked of a modified document (and first of the
    // windows opened from it); FALSE on Cancel. The answer is kept.
    virtual BOOL AskExitQuestions();
    // Saves what was answered Yes; FALSE when a save failed or was cancelled.
    virtual BOOL SaveAsAnswered();
    // The exit stopped: the answers are dropped.
    virtual void ForgetExitAnswers() { m_nExitAnswer = 0; }
    // The kept answer (IDYES, IDNO), or 0.
    int GetExitAnswer() const { return m_nExitAnswer; }

    // The batch document that owns the edited object of a window opened
    // from a batch diagram; NULL otherwise.
    CDocumentBase* GetOwnerBatchDocument() const { return m_pOwnerBatchDoc; }
    void SetOwnerBatchDocument(CDocumentBase* owner) { m_pOwnerBatchDoc = owner; }

protected:
    // Sets the type and ID (the registry does; see RegisterDocument).
    void SetKey(long type, long id)
    {
        m_nType = type;
        m_nID = id;
    }
    friend CDocumentBase* RegisterDocument(CDocumentBase* document, long type, long id);
    // The kept exit answer, else the user's to "Save changes to <title>"
    // with the buttons (MB_YESNOCANCEL, MB_YESNO).
    int AskSaveChanges(UINT buttons);
    // Asks the exit's question and keeps the answer; FALSE on Cancel.
    BOOL AskExitQuestion();

    long m_nType;
    long m_nID;
    BOOL m_bTitleSet;
    HWND m_hFrameWnd;
    ConsoleDatabase* m_pDatabase;
    BOOL m_bClosing;
    BOOL m_bMayClose;
    BOOL m_bNew;
    CDocumentBase* m_pOwnerBatchDoc;
    int m_nExitAnswer;
    // The object as the document last read it from the server: a save asks
    // before it stores over another client's changes (MayStoreAgain).
    ServerVersion m_serverVersion;

private:
    void MakeDatabase();
    // Takes the document's items out of the navigator as it closes.
    void LeaveNavigator();
};

// What a window opened from a batch diagram asks of its owner, the batch
// document (found through GetOwnerBatchDocument).
class EmbeddingOwner
{
public:
    virtual ~EmbeddingOwner() {}
    // The script or schedule window is closing: it leaves the owner's map,
    // whatever object it shows by then (none, when its object has left the
    // batch).
    virtual void ForgetScriptDocument(CDocumentBase* window) = 0;
    virtual void ForgetScheduleDocument(CDocumentBase* window) = 0;
    // The object (stored on the server) was removed: its ID goes with the
    // batch's next store.
    virtual void AddPendingDelete(CPPersistBase* object) = 0;
};

// The document template of each document type (21 batch, 23 schedule, 31
// server script, 47 run log), registered by the application at start-up.
void SetDocumentTemplate(long type, CMultiDocTemplate* pTemplate);
// The template of the type, or NULL.
CMultiDocTemplate* GetDocumentTemplate(long type);
// Empties the template registry (the application deletes the templates).
void ForgetDocumentTemplates();

// The registry of open documents, keyed by (type, ID).
// The first registered document of (type, id), or NULL.
CDocumentBase* FindDocument(long type, long id);
// Sets the document's type and ID and adds it; when a document of (type,
// id) is registered already, that one is returned and nothing is added.
CDocumentBase* RegisterDocument(CDocumentBase* document, long type, long id);
// Removes the first document of (type, id).
void UnregisterDocument(long type, long id);
// Refresh of every registered document, in registration order.
void RefreshAllDocuments();
// The registered documents, in registration order.
int GetDocumentCount();
CDocumentBase* GetDocumentAt(int index);
