// The batch document: the batch with its parts in the document's database,
// the diagram in the batch's blob, the store sequence and the windows opened
// from the diagram.
#include <batch/batch_doc.h>
#include <batch/batch_resources.h>
#include <batch/batch_wizards.h>
#include <batch/script_dialog.h>

#include <console/console_database.h>
#include <console/server_connection.h>

#include <model/batch.h>
#include <model/object_stream.h>
#include <model/schedule.h>
#include <model/steps.h>
#include <model/triggers.h>
#include <schedules/schedule_properties.h>

#include <algorithm>

// Created at run time by its document template; the message map below sends Save, the two
// save-and-run commands and Properties to this document.
IMPLEMENT_DYNCREATE(CBatchDoc, CGoDocument)

BEGIN_MESSAGE_MAP(CBatchDoc, CGoDocument)
    ON_COMMAND(ID_FILE_SAVE, OnFileSave)
    ON_COMMAND(ID_BATCH_SAVE_AND_QUEUE, OnSaveAndQueue)
    ON_COMMAND(ID_BATCH_SAVE_AND_EXECUTE, OnSaveAndExecute)
    ON_COMMAND(ID_BATCH_PROPERTIES, OnProperties)
END_MESSAGE_MAP()

namespace
{
// The status a server call returns when it succeeded; the calls here treat any other value as a
// failure.
const long kStatusDone = 0;
// The smallest step a CMemFile grows by, used when the diagram is read and as the floor of the
// store's step.
const UINT kGrowBytes = 1024;
// The CArchive buffer size in bytes, the same for loading and storing the diagram.
const UINT kArchiveBuffer = 4096;
// The update hint of a store's read-back: every view redraws as it sees fit.
const LPARAM kHintReloaded = 0;

// The parts listed in the navigator, in the order they are listed.
const NeoClassID kNavigatorClasses[] = { kClassTriggerItemBase, kClassProcessExe, kClassProcessScript,
                                         kClassBatchLink };

// The image of every object of `source`, each written once: the database's
// own image keeps the records that its commits replaced (the diagram as it
// was read, for one), which would nearly double what the store sends and the
// server reads. FALSE when it could not be written.
BOOL WriteCurrentImage(CNeoDatabase* source, std::vector<BYTE>& image)
{
    // Any CException from the commit, the search or the writer is deleted here and reported as
    // FALSE; StoreAndDelete then sends nothing and reports kLanguageException.
    try
    {
        // The pending changes are committed first, so the search finds the objects as they now
        // stand.
        source->commit();
        CNeoFoundObjects objects;
        source->findObject(kNeoPersistID, NULL, TRUE, NULL, &objects);
        CNeoImageWriter writer;
        writer.start();
        for (INT_PTR i = 0; i < objects.GetSize(); ++i)
            writer.add(objects.at<CNeoPersist>((int)i));
        // The buffer is sized to the writer's final length before the bytes are copied into it.
        image.resize(writer.finishedLength());
        writer.finishInto(image.data());
    }
    catch (CException* e)
    {
        e->Delete();
        return FALSE;
    }
    return TRUE;
}

// The text, then what went wrong with the call to the server.
void ShowError(const char* text, long status)
{
    // The caller's sentence comes first, then a blank line, then the server's failure text, in a
    // warning box with OK only.
    AfxMessageBox(CString(text) + "\n\n" + ServerFailureText(status), MB_OK | MB_ICONEXCLAMATION);
}
}  // namespace

// ---------------------------------------------------------------------------
CBatchWarningsDialog::CBatchWarningsDialog(const CStringArray& lines, CWnd* pParent)
    : CDialog(IDD_BATCH_WARNINGS, pParent), m_lines(lines)
{
}

// Fills the list with the warning lines in order, one item each, including the blank separator and
// the tab-indented step names that CollectWarnings adds.
BOOL CBatchWarningsDialog::OnInitDialog()
{
    // The base call runs first so the list control exists before lines are added to it.
    CDialog::OnInitDialog();
    HWND hList = ::GetDlgItem(m_hWnd, IDC_BATCH_WARNING_LIST);
    for (INT_PTR i = 0; i < m_lines.GetSize(); ++i)
        ::SendMessage(hList, LB_ADDSTRING, 0, (LPARAM)(LPCTSTR)m_lines[i]);
    return TRUE;
}

// ---------------------------------------------------------------------------
CBatchDoc::CBatchDoc()
    : m_pBatch(NULL), m_pActiveView(NULL), m_readKeyCounter(0), m_pTriggerList(NULL), m_nTriggerCursor(0)
{
}

// The trigger list is freed and the batch's reference dropped; TakeBatch(0) only releases and
// takes nothing.
CBatchDoc::~CBatchDoc()
{
    ReleaseTriggerList();
    TakeBatch(0);
}

void CBatchDoc::SetTitle(LPCTSTR lpszTitle)
{
    CDocumentBase::SetTitle(lpszTitle);
}

// The modified query and its setter both use the plain CDocument flag.
BOOL CBatchDoc::IsModified()
{
    return CDocument::IsModified();
}

void CBatchDoc::SetModifiedFlag(BOOL bModified)
{
    CDocument::SetModifiedFlag(bModified);
}

// The class ID is always kClassBatch; the object ID is the held batch's, or 0 before a batch is
// taken.
long CBatchDoc::GetObjectClassID()
{
    return kClassBatch;
}

long CBatchDoc::GetObjectID()
{
    return m_pBatch != NULL ? m_pBatch->getID() : 0;
}

// A held batch also takes the title as its name and is marked changed, so the next store sends the
// name.
void CBatchDoc::SetDefaultTitle(const char* name)
{
    CDocumentBase::SetDefaultTitle(name);
    if (m_pBatch != NULL)
    {
        m_pBatch->SetName(GetTitle());
        m_pBatch->setDirty(kNeoChanged);
    }
}

// Rebuilds the batch's navigator entries from the database: all are removed, then every listed
// part is added again.
void CBatchDoc::Refresh()
{
    RemoveNavigatorParts();
    AddNavigatorParts();
}

// ---------------------------------------------------------------------------
// New, open and the diagram blob.

void CBatchDoc::TakeBatch(long id)
{
    // Drops the reference on the held batch, then, for a non-zero id with a database, looks the
    // batch up in the document's database. An id of 0 only releases, and m_pBatch stays NULL when
    // the lookup finds nothing.
    if (m_pBatch != NULL)
        m_pBatch->unrefer();
    m_pBatch = NULL;
    if (id != 0 && GetDatabase() != NULL)
        m_pBatch = static_cast<CPBatch*>(CPPersistBase::FindByID(GetDatabase(), kClassBatch, id));
}

BOOL CBatchDoc::OnNewDocument()
{
    // The base result is not checked; without a server connection no batch is created and the new
    // document is refused.
    CGoDocument::OnNewDocument();
    if (gServerConnection == NULL)
        return FALSE;
    // Held for the rest of the method, over the object ID request, the new batch and the agent
    // lookup.
    CNeoLock lock;
    const NeoID id = gServerConnection->NewObjectID();
    // An ID of 0 means the server gave none; the message appends the thread's last system error
    // code as the status.
    if (id == 0)
    {
        ShowError("A new batch job needs an object ID from the server, which it did not give.",
                  (long)::GetLastError());
        return FALSE;
    }
    {
        // The new batch enters the database under the server's ID and marked new; its local
        // reference ends with the block, and TakeBatch then finds it by ID and holds its own.
        CNeoRef<CPBatch> batch(static_cast<CPBatch*>(CPBatch::Create()));
        batch->setID(id);
        batch->SetNewObject(TRUE);
        GetDatabase()->addObject(batch.get(), TRUE, NULL);
    }
    TakeBatch(id);

    // New steps may run on the server's own agent until the user says
    // otherwise. Computer names compare without case.
    ConsoleDatabase agents;
    // The agents are read into a separate console database; when that read fails the batch starts
    // with no default agent.
    if (gServerConnection->GetObjectsByClass(agents.get(), 0, kClassAgent) == kStatusDone)
    {
        CNeoFoundObjects found;
        agents->findObject(kClassAgent, NULL, TRUE, NULL, &found);
        for (INT_PTR i = 0; i < found.GetSize(); ++i)
        {
            CPPersistBase* agent = found.at<CPPersistBase>((int)i);
            // Only the first agent whose name matches the host is appended; the loop stops there.
            if (agent->GetName().CompareNoCase(gServerConnection->GetHost()) == 0)
            {
                m_pBatch->GetDefaultAgents().Append(agent);
                m_pBatch->setDirty(kNeoChanged);
                break;
            }
        }
    }
    // A new batch is modified from the start, so closing it asks to save.
    SetModifiedFlag(TRUE);
    return TRUE;
}

// Drops the held batch and trigger list, reads the batch with `id` from the server into this
// database and takes it; without a connection the status is kLanguageException and the read fails
// with a message.
BOOL CBatchDoc::ReadBatch(long id)
{
    TakeBatch(0);
    ReleaseTriggerList();
    long status = gServerConnection != NULL ? gServerConnection->GetObjectByID(GetDatabase(), kClassBatch, id)
                                            : kLanguageException;
    if (status == kStatusDone)
        TakeBatch(id);
    if (m_pBatch == NULL)
    {
        ShowError("The batch job could not be read from the server.", status);
        return FALSE;
    }
    // The version as read is what MayStoreAgain compares with at the next save.
    m_serverVersion.Take(GetDatabase(), id);
    // The key counter as read marks which diagram keys are issued here afterwards: KeepKeysAhead
    // moves only keys above it.
    m_readKeyCounter = m_pBatch->GetDiagramKeyCounter();
    m_pBatch->SetNewObject(FALSE);
    m_pBatch->setDirty(kNeoChanged);
    // The name as stored; OnChangesDiscarded gives it back to the navigator item, and SetTitleText
    // compares the title with it.
    m_storedName = m_pBatch->GetName();
    return TRUE;
}

// Runs after a successful store and makes the local database look like a fresh read, then takes
// the server version and the key counter as the new baseline for the next save's comparison and
// key shift.
void CBatchDoc::TakeStored()
{
    // As a read from the server gives them: no part is new any more, and a
    // password set stands as the withheld mark.
    CNeoDatabase* database = GetDatabase();
    CNeoFoundObjects parts;
    database->findObject(kClassPersistBase, NULL, TRUE, NULL, &parts);
    for (INT_PTR i = 0; i < parts.GetSize(); ++i)
    {
        CPPersistBase* part = parts.at<CPPersistBase>((int)i);
        // A part counts as changed when it is new or any of its passwords is non-empty and not the
        // withheld mark; a stored part whose passwords are all empty or withheld is skipped
        // untouched.
        BOOL bChanged = part->IsNewObject();
        part->ForEachPassword(
            [&](ENeoBlob& password) { bChanged = bChanged || (!password.isEmpty() && !IsWithheldPassword(password)); });
        if (!bChanged)
            continue;
        part->SetNewObject(FALSE);
        WithholdPasswords(part);
        part->setDirty(kNeoChanged);
    }
    // Committed before the version is taken, so the baseline includes the changes just made.
    database->commit();
    m_serverVersion.Take(database, m_nID);
    m_readKeyCounter = m_pBatch->GetDiagramKeyCounter();
    m_pBatch->setDirty(kNeoChanged);
}

BOOL CBatchDoc::OnOpenDocument(LPCTSTR lpszPathName)
{
    // The batch is read only after the base open succeeds; the diagram loads after the batch is
    // held, since it comes from the batch's blob, and the navigator is filled last.
    CWaitCursor wait;
    if (!CGoDocument::OnOpenDocument(lpszPathName))
        return FALSE;
    CNeoLock lock;
    if (!ReadBatch(m_nID))
        return FALSE;
    SetTitle(m_pBatch->GetName());
    LoadDiagram();
    AddNavigatorParts();
    // Whatever the load marked changed, the document opens unmodified.
    SetModifiedFlag(FALSE);
    return TRUE;
}

// Deletes the current diagram objects, copies the batch's blob into a memory file and reads it
// back through Serialize; an empty blob leaves an empty diagram. Every view then redraws.
void CBatchDoc::LoadDiagram()
{
    DeleteContents();
    const ENeoBlob& blob = m_pBatch->GetDiagramData();
    if (!blob.isEmpty())
    {
        CMemFile file(kGrowBytes);
        file.Write(blob.getBlob(), (UINT)blob.getLength());
        file.SeekToBegin();
        try
        {
            CArchive ar(&file, CArchive::load, kArchiveBuffer);
            // The diagram objects being read reach this document through the archive.
            ar.m_pDocument = this;
            Serialize(ar);
        }
        catch (CException* e)
        {
            // The diagram document empties itself; the stored parts stay as
            // they are and the next store writes the empty diagram.
            e->Delete();
            DeleteContents();
            AfxMessageBox("The diagram of this batch job is damaged and cannot be shown. Its steps, triggers and "
                          "links are kept.",
                          MB_OK | MB_ICONEXCLAMATION);
        }
    }
    UpdateAllViews(NULL, kGoHintRedrawAll);
}

void CBatchDoc::SaveDiagram()
{
    // The file grows in steps of the diagram's size as last stored: in steps
    // of 1 KB, a large diagram was copied again at nearly every archive flush.
    const UINT nLastLength = (UINT)m_pBatch->GetDiagramData().getLength();
    // E.g. a diagram last stored at 300 bytes grows in 1024-byte steps, one last stored at 50000
    // bytes in 50000-byte steps.
    CMemFile file(std::max(kGrowBytes, nLastLength));
    {
        CArchive ar(&file, CArchive::store, kArchiveBuffer);
        Serialize(ar);
        // Closing the archive flushes its buffer into the file before the length is read.
        ar.Close();
    }
    const UINT length = (UINT)file.GetLength();
    // Detach hands over the file's buffer, which is released with free once the blob has been set
    // from it.
    BYTE* bytes = file.Detach();
    ENeoBlob blob;
    blob.setBlob(bytes, length);
    free(bytes);
    m_pBatch->SetDiagramData(blob);
    m_pBatch->setDirty(kNeoChanged);
    // Committed so the new blob is part of the database image that the store writes.
    GetDatabase()->commit();
}

// ---------------------------------------------------------------------------
// The store sequence.

void CBatchDoc::CollectWarnings(CStringArray& lines)
{
    // Fills `lines` with what the user sees before a store: no triggers, no steps (which ends the
    // list), and after a blank line and a heading each step without an agent, tab-indented; an
    // empty list means no warnings.
    lines.RemoveAll();
    if (m_pBatch == NULL)
        return;
    CNeoLock lock;
    CNeoFoundObjects triggers, steps;
    FindChildren(GetDatabase(), kClassTriggerItemBase, m_pBatch->getID(), TRUE, &triggers);
    FindChildren(GetDatabase(), kClassProcessBase, m_pBatch->getID(), TRUE, &steps);
    if (triggers.GetSize() == 0)
        lines.Add("The Batch Job doesn't have any triggers.");
    if (steps.GetSize() == 0)
    {
        lines.Add("The Batch Job doesn't have any Batch Steps. There is nothing to execute.");
        return;
    }
    CStringArray names;
    FindStepsWithoutAgent(GetDatabase(), m_pBatch->getID(), names);
    if (names.GetSize() == 0)
        return;
    lines.Add("");
    lines.Add(kStepsWithoutAgents);
    for (INT_PTR i = 0; i < names.GetSize(); ++i)
        lines.Add("\t" + names[i]);
}

BOOL CBatchDoc::ValidateBatch()
{
    // With no warnings the store goes on; otherwise the warnings dialog decides, and only OK lets
    // it proceed.
    CStringArray lines;
    CollectWarnings(lines);
    if (lines.GetSize() == 0)
        return TRUE;
    CBatchWarningsDialog dialog(lines, AfxGetMainWnd());
    return dialog.DoModal() == IDOK;
}

BOOL CBatchDoc::StoreAndDelete(const std::vector<long>& addedElsewhere, SaveTurn& turn)
{
    // Sends the database image, then deletes the pending parts and those added elsewhere. FALSE
    // after either failure, with its message; the pending deletions are cleared only after the
    // deletion succeeded.
    std::vector<BYTE> image;
    // A failed image write reports kLanguageException as the status, so both failures take the
    // same path.
    long status = WriteCurrentImage(GetDatabase(), image)
                      ? gServerConnection->StoreImage(image.data(), (unsigned long)image.size())
                      : kLanguageException;
    if (status != kStatusDone)
    {
        // The turn is released before the message box appears, here and after the deletion, so no
        // open question holds it.
        turn.Unlock();
        ShowError("The batch job could not be stored on the server. Nothing was saved; the changes are kept in "
                  "this window.",
                  status);
        return FALSE;
    }
    // The base save runs only after the server accepted the image.
    CGoDocument::OnSaveDocument(NULL);
    // The server takes the deletions whole or not at all. Parts another
    // console added go with this window's: the server then holds the parts
    // that this window's diagram draws.
    std::vector<long> deletions = m_pendingDeletions;
    deletions.insert(deletions.end(), addedElsewhere.begin(), addedElsewhere.end());
    // An empty list goes as a count of 0 with a NULL array.
    status = gServerConnection->DeleteObjects((long)deletions.size(), deletions.empty() ? NULL : deletions.data());
    turn.Unlock();
    if (status != kStatusDone)
    {
        ShowError("The batch job was stored, but the parts removed from it could not be deleted on the server. "
                  "Save again to delete them.",
                  status);
        return FALSE;
    }
    m_pendingDeletions.clear();
    return TRUE;
}

// The path name is unused. The order is: warnings, the running-batch question, the open schedule
// windows, the name and diagram into the database, the version comparison and key shift, the store
// with its deletions, then a reload from what was stored.
BOOL CBatchDoc::OnSaveDocument(LPCTSTR)
{
    CWaitCursor wait;
    if (m_pBatch == NULL || gServerConnection == NULL)
        return FALSE;
    if (!ValidateBatch())
        return FALSE;
    const long running = gServerConnection->GetBatchStatus(m_pBatch->getID());
    // A batch the server reports as executing is stopped only on Yes; No and Cancel end the save
    // with nothing changed.
    if (running == kBatchExecuting)
    {
        if (AfxMessageBox("The batch job is currently executing. Stop the batch job as save anyway?",
                          MB_YESNOCANCEL | MB_ICONEXCLAMATION) != IDYES)
            return FALSE;
        gServerConnection->SetBatchStatus(m_pBatch->getID(), kBatchStopping);
    }

    CNeoLock lock;
    // The schedule windows edit this database: the store takes what they
    // show, so they are saved with it (their removed periods join the
    // deletions) and ask nothing more at their close; but for those the exit
    // was answered No for, whose changes are set aside.
    for (const auto& entry : m_scheduleWindows)
        if (entry.second->IsModified() && entry.second->GetExitAnswer() != IDNO)
            entry.second->OnSaveDocument(NULL);
    // The title becomes the batch's name before the diagram is serialized and committed, so both
    // go in the same image.
    m_pBatch->SetName(GetTitle());
    m_pBatch->setDirty(kNeoChanged);
    SaveDiagram();
    // The comparison comes last before the store, and in the save's turn: a
    // change stored elsewhere while a question was up is asked about too,
    // and no other client's store comes between the two.
    SaveTurn turn(m_pBatch->getID());
    std::vector<long> addedElsewhere;
    // A new batch has no stored version to compare with and no server key counter to keep ahead
    // of.
    if (!IsNew())
    {
        if (!MayStoreAgain(kClassBatch, turn, m_serverVersion, GetDatabase(), "The batch job \"" + GetTitle() + "\"",
                           &addedElsewhere))
            return FALSE;
        // The server's batch as read in the comparison gives the counter that keys issued here
        // must be moved past.
        KeepKeysAhead(turn.Read());
    }
    // Nothing of the local work is lost when the store fails: the next save
    // sends it all again, and the navigator lists the parts all along.
    if (!StoreAndDelete(addedElsewhere, turn))
        return FALSE;
    // The stored name changes only once the store succeeded.
    m_storedName = GetTitle();
    // A closing document skips the reload; otherwise the navigator and diagram are rebuilt from
    // the stored state, the windows bound again and every view told with kHintReloaded.
    if (!IsClosing())
    {
        RemoveNavigatorParts();
        TakeStored();
        CDocumentBase::OnSaveDocument(NULL);
        LoadDiagram();
        AddNavigatorParts();
        RebindEmbeddedWindows();
        UpdateAllViews(NULL, kHintReloaded);
    }
    SetModifiedFlag(FALSE);
    return TRUE;
}

void CBatchDoc::OnChangesDiscarded()
{
    // A batch already on the server gets its stored name back in the navigator; a new batch has
    // none to restore.
    DocumentNavigator* navigator = GetDocumentNavigator();
    if (navigator != NULL && !IsNew())
        navigator->RenameItem(m_nType, m_nID, m_storedName);
}

void CBatchDoc::SetTitleText(const CString& title)
{
    // A name typed in Batch Properties and not saved yet stays: the rename is
    // a change on the server like any other, which the save asks about.
    const BOOL bTypedName = GetTitle() != m_storedName && GetTitle() != title;
    m_storedName = title;
    if (bTypedName)
        return;
    CGoDocument::SetTitleText(title);
    // Batch Properties shows the batch's own name and writes it back.
    if (m_pBatch != NULL)
    {
        m_pBatch->SetName(title);
        m_pBatch->setDirty(kNeoChanged);
    }
}

BOOL CBatchDoc::CloseDependentWindows()
{
    // The list of open windows is copied first, because a window that closes removes itself from
    // the map during the loop.
    for (WindowMap* windows : { &m_scheduleWindows, &m_scriptWindows })
    {
        // A window that closes leaves the map (it forgets itself); one that
        // the user keeps open says so.
        std::vector<CDocumentBase*> open;
        for (const auto& entry : *windows)
            open.push_back(entry.second);
        for (CDocumentBase* window : open)
        {
            window->OnCloseDocument();
            // Still in the map means the window did not close; MayClose then decides whether that
            // stops the whole close with FALSE.
            if (EntryOf(*windows, window) != windows->end() && !window->MayClose())
                return FALSE;
        }
    }
    return TRUE;
}

BOOL CBatchDoc::AskExitQuestions()
{
    // Each window asks its own question first and a Cancel there stops it all; the batch asks when
    // it is modified or any window was answered Yes, since such windows are saved with the batch.
    BOOL bWindowSaves = FALSE;
    for (WindowMap* windows : { &m_scheduleWindows, &m_scriptWindows })
        for (const auto& entry : *windows)
        {
            if (!entry.second->AskExitQuestions())
                return FALSE;
            bWindowSaves = bWindowSaves || entry.second->GetExitAnswer() == IDYES;
        }
    return !(IsModified() || bWindowSaves) || AskExitQuestion();
}

BOOL CBatchDoc::SaveAsAnswered()
{
    // The map, key and window of a window answered No, kept so it can be discarded from the right
    // map after the store.
    struct Discarded
    {
        WindowMap* windows;
        long id;
        CDocumentBase* window;
    };
    std::vector<Discarded> discarded;
    for (WindowMap* windows : { &m_scheduleWindows, &m_scriptWindows })
        for (const auto& entry : *windows)
        {
            // Any window whose own save fails stops the batch's save with FALSE.
            if (!entry.second->SaveAsAnswered())
                return FALSE;
            if (entry.second->GetExitAnswer() == IDNO)
                discarded.push_back({windows, entry.first, entry.second});
        }
    // When the batch itself was not answered Yes, the windows have done their part and nothing
    // more is stored.
    if (m_nExitAnswer != IDYES)
        return TRUE;
    // What a window was answered No to does not go with the batch: the
    // window sets it aside for the store and closes once the batch is
    // stored. A store that fails gives it back: the window stays as it was.
    for (const Discarded& each : discarded)
        each.window->SetAsideChanges();
    // The batch is stored here; on failure every set-aside window takes its changes back.
    if (!CGoDocument::SaveAsAnswered())
    {
        for (const Discarded& each : discarded)
            each.window->TakeBackChanges();
        return FALSE;
    }
    // Only after a successful store are those windows discarded, their changes dropped with them.
    for (const Discarded& each : discarded)
        DiscardEmbeddedWindow(*each.windows, each.id);
    return TRUE;
}

void CBatchDoc::ForgetExitAnswers()
{
    // The windows' answers are cleared before the batch's own, so a later close asks all questions
    // again.
    for (WindowMap* windows : { &m_scheduleWindows, &m_scriptWindows })
        for (const auto& entry : *windows)
            entry.second->ForgetExitAnswers();
    CGoDocument::ForgetExitAnswers();
}

void CBatchDoc::RebindEmbeddedWindows()
{
    // Reattaches each window to its object under the same ID, after the database under it was
    // reloaded.
    for (WindowMap* windows : { &m_scheduleWindows, &m_scriptWindows })
        for (auto& entry : *windows)
            entry.second->AttachEmbedded(TRUE, entry.first);
}

BatchDocState CBatchDoc::SaveState()
{
    // Snapshots the database image, title, modified flag and pending deletions; RestoreState puts
    // exactly these back.
    CNeoLock lock;
    BatchDocState state;
    unsigned long length = 0;
    const BYTE* bytes = GetImageBytes(GetDatabase(), &length);
    state.image.assign(bytes, bytes + length);
    state.title = GetTitle();
    state.bModified = IsModified();
    state.pendingDeletions = m_pendingDeletions;
    return state;
}

void CBatchDoc::RestoreState(const BatchDocState& state)
{
    CNeoLock lock;
    // Read before TakeBatch(0) clears m_pBatch, after which GetObjectID would return 0.
    const long batchID = GetObjectID();
    // The navigator parts, trigger list and batch reference are dropped before the load and taken
    // again from the loaded image.
    RemoveNavigatorParts();
    ReleaseTriggerList();
    TakeBatch(0);
    LoadImage(GetDatabase(), state.image.data(), (unsigned long)state.image.size());
    TakeBatch(batchID);
    AddNavigatorParts();
    RebindEmbeddedWindows();
    m_pendingDeletions = state.pendingDeletions;
    SetTitle(state.title);
    SetModifiedFlag(state.bModified);
}

void CBatchDoc::OnCloseDocument()
{
    // The windows opened from the diagram close first, each with its own
    // question. Each leaves its map before it goes (their embedded close
    // does not tell the batch), so that a batch kept open by Cancel or by a
    // save that did not happen holds no window that is gone.
    for (WindowMap* windows : { &m_scheduleWindows, &m_scriptWindows })
    {
        // Taking the first entry each time stays valid while entries are erased, and ends only
        // when the map is empty.
        while (!windows->empty())
        {
            CDocumentBase* pWindow = windows->begin()->second;
            windows->erase(windows->begin());
            pWindow->CloseEmbedded();
        }
    }
    CGoDocument::OnCloseDocument();
}

// ---------------------------------------------------------------------------
// Finding parts and their diagram objects.

CPPersistBase* CBatchDoc::FindByDiagramKey(LONG nKey)
{
    // Keys are issued from 1 on; -1 marks objects without a diagram object.
    if (nKey <= 0 || GetDatabase() == NULL)
        return NULL;
    // Finds the part whose diagram-key tag equals nKey; e.g. key 5 finds the part drawn by the
    // diagram object whose user value is 5.
    CNeoLongSelect select(kTagDiagramKey, nKey);
    CNeoRef<CNeoPersist> found(GetDatabase()->findObject(kClassPersistBase, &select));
    return static_cast<CPPersistBase*>(found.get());
}

CPPersistBase* CBatchDoc::FindObject(long classID, long id)
{
    if (GetDatabase() == NULL)
        return NULL;
    CNeoRef<CPPersistBase> found(CPPersistBase::FindByID(GetDatabase(), classID, id));
    return found.get();
}

CGoObject* CBatchDoc::FindDiagramObject(CPPersistBase* object)
{
    // A part without a key has no diagram object; otherwise a linear search compares each object's
    // user value with the part's key, returning the first match.
    if (object == NULL || object->GetDiagramKey() <= 0)
        return NULL;
    for (POSITION pos = GetFirstObjectPos(); pos != NULL;)
    {
        CGoObject* pObject = GetNextObject(pos);
        if (pObject->GetUserValue() == object->GetDiagramKey())
            return pObject;
    }
    return NULL;
}

CGoObject* CBatchDoc::DiagramObjectOf(long classID, long id)
{
    return FindDiagramObject(FindObject(classID, id));
}

int CBatchDoc::GetPartClass(LONG nDiagramKey)
{
    CPPersistBase* part = FindByDiagramKey(nDiagramKey);
    // 0 when no part has the key, else the part's class ID.
    return part != NULL ? (int)part->getClassID() : 0;
}

CPTriggerItemBase* CBatchDoc::FindTrigger(long id)
{
    return static_cast<CPTriggerItemBase*>(FindObject(kClassTriggerItemBase, id));
}

CPProcessBase* CBatchDoc::FindStep(long, long id)
{
    // The first argument is not used; a step is found by ID alone among kClassProcessBase.
    return static_cast<CPProcessBase*>(FindObject(kClassProcessBase, id));
}

void CBatchDoc::ReleaseTriggerList()
{
    // The cursor is rewound too, so NextTrigger returns NULL until FirstTrigger runs again.
    delete m_pTriggerList;
    m_pTriggerList = NULL;
    m_nTriggerCursor = 0;
}

CPTriggerItemBase* CBatchDoc::FirstTrigger()
{
    // The list is rebuilt at each walk, so triggers added since the last one are included;
    // NextTrigger continues the walk.
    ReleaseTriggerList();
    if (m_pBatch == NULL)
        return NULL;
    m_pTriggerList = new CNeoFoundObjects;
    FindChildren(GetDatabase(), kClassTriggerItemBase, m_pBatch->getID(), TRUE, m_pTriggerList);
    return NextTrigger();
}

CPTriggerItemBase* CBatchDoc::NextTrigger()
{
    if (m_pTriggerList == NULL || m_nTriggerCursor >= m_pTriggerList->GetSize())
        return NULL;
    // The cursor advances after the read: the first call after FirstTrigger's own returns index 1.
    return m_pTriggerList->at<CPTriggerItemBase>(m_nTriggerCursor++);
}

BOOL CBatchDoc::LinkExists(CPPersistBase* from, CPPersistBase* to)
{
    if (from == NULL || to == NULL || GetDatabase() == NULL)
        return FALSE;
    // TRUE only for a link from `from` to `to`; a link running the other way does not count.
    CNeoAndSelect select;
    select.addTerm(new CNeoLongSelect(kTagLinkSource, from->getID()));
    select.addTerm(new CNeoLongSelect(kTagLinkTarget, to->getID()));
    CNeoRef<CNeoPersist> found(GetDatabase()->findObject(kClassBatchLink, &select));
    return found.get() != NULL;
}

BOOL CBatchDoc::IsNameUnique(CPPersistBase* object)
{
    // No database means not unique. Otherwise no other object of the same class here may have the
    // name, and with a server connection the server must report it free (1).
    if (GetDatabase() == NULL)
        return FALSE;
    const CString name = object->GetName();
    CNeoStringSelect select(kTagName, name);
    CNeoFoundObjects found;
    GetDatabase()->findObject(object->getClassID(), &select, TRUE, NULL, &found);
    for (INT_PTR i = 0; i < found.GetSize(); ++i)
    {
        CPPersistBase* other = found.at<CPPersistBase>((int)i);
        // The object itself is skipped by pointer and by ID, so another instance under its ID is
        // not taken as a clash.
        if (other != object && other->getID() != object->getID() && other->getClassID() == object->getClassID())
            return FALSE;
    }
    return gServerConnection == NULL || gServerConnection->IsNameFree(kClassPersistBase, name) == 1;
}

namespace
{
// The counter's value before its first key: a counter of -1 starts at 1.
NeoID KeysIssuedTo(NeoID counter)
{
    // E.g. -1 and 1 both give 1, and 7 gives 7.
    return counter == -1 ? 1 : counter;
}
}  // namespace

// Keys issued here since the read could clash with keys another client stored meanwhile. E.g. read
// at 10, server at 14, local at 12: shift 4, local keys 11 and 12 become 15 and 16, and the
// counter becomes 16.
void CBatchDoc::KeepKeysAhead(CNeoDatabase* server)
{
    CNeoRef<CPPersistBase> stored(CPPersistBase::FindByID(server, kClassBatch, m_pBatch->getID()));
    // A batch the server does not hold leaves the keys as they are.
    if (!stored)
        return;
    const NeoID read = KeysIssuedTo(m_readKeyCounter);
    const NeoID shift = KeysIssuedTo(static_cast<CPBatch*>(stored.get())->GetDiagramKeyCounter()) - read;
    // No gap, or a server counter behind the one read, needs no shift.
    if (shift <= 0)
        return;
    const NeoID issued = KeysIssuedTo(m_pBatch->GetDiagramKeyCounter());
    auto issuedHere = [&](NeoID key) { return key > read && key <= issued; };
    CNeoFoundObjects parts;
    GetDatabase()->findObject(kClassPersistBase, NULL, TRUE, NULL, &parts);
    for (INT_PTR i = 0; i < parts.GetSize(); ++i)
    {
        CPPersistBase* part = parts.at<CPPersistBase>((int)i);
        if (!issuedHere(part->GetDiagramKey()))
            continue;
        part->SetDiagramKey(part->GetDiagramKey() + shift);
        part->setDirty(kNeoChanged);
    }
    // The diagram objects carry the same keys as user values, so both sides move by the same shift
    // and stay matched.
    for (POSITION pos = GetFirstObjectPos(); pos != NULL;)
    {
        CGoObject* pObject = GetNextObject(pos);
        if (issuedHere(pObject->GetUserValue()))
            pObject->SetUserValue(pObject->GetUserValue() + shift);
    }
    m_pBatch->SetDiagramKeyCounter(issued + shift);
    // The shifted user values are serialized back into the diagram blob and committed.
    SaveDiagram();
}

LONG CBatchDoc::NextDiagramKey()
{
    // A counter of -1 is set to 1 first, so the first key issued is 2, the next 3, and so on.
    if (m_pBatch->GetDiagramKeyCounter() == -1)
        m_pBatch->SetDiagramKeyCounter(1);
    m_pBatch->SetDiagramKeyCounter(m_pBatch->GetDiagramKeyCounter() + 1);
    m_pBatch->setDirty(kNeoChanged);
    return m_pBatch->GetDiagramKeyCounter();
}

// ---------------------------------------------------------------------------
// Adding and removing parts.

void CBatchDoc::AddPart(CPTriggerItemBase* trigger)
{
    CNeoLock lock;
    // The trigger is parented to the batch, added, marked changed, attached to this database and
    // listed in the navigator; the document becomes modified.
    trigger->SetParentID(m_pBatch->getID());
    GetDatabase()->addObject(trigger, TRUE, NULL);
    trigger->setDirty(kNeoChanged);
    trigger->OnAttach(GetDatabase());
    if (DocumentNavigator* navigator = GetDocumentNavigator())
        navigator->AddPartItem(trigger, m_nType, m_nID);
    SetModifiedFlag(TRUE);
}

void CBatchDoc::AddStep(CPProcessBase* step)
{
    CNeoLock lock;
    step->SetParentID(m_pBatch->getID());
    // The batch's agents are given to the step before it enters the database.
    m_pBatch->AssignBatchAgents(step);
    GetDatabase()->addObject(step, TRUE, NULL);
    step->setDirty(kNeoChanged);
    if (DocumentNavigator* navigator = GetDocumentNavigator())
        navigator->AddPartItem(step, m_nType, m_nID);
    SetModifiedFlag(TRUE);
}

void CBatchDoc::AddLink(CPBatchLink* link, NeoID conditionID)
{
    CNeoLock lock;
    link->SetParentID(m_pBatch->getID());
    GetDatabase()->addObject(link, TRUE, NULL);
    link->setDirty(kNeoChanged);
    if (DocumentNavigator* navigator = GetDocumentNavigator())
        navigator->AddPartItem(link, m_nType, m_nID);

    // Every link starts with one condition: exit code equal to 0.
    CNeoRef<CPBatchLinkItem> condition(static_cast<CPBatchLinkItem*>(CPBatchLinkItem::Create()));
    // The condition's ID comes from the caller, and it is parented by the link's ID, so the link
    // must already hold its ID.
    condition->setID(conditionID);
    condition->SetNewObject(TRUE);
    condition->SetCondition(kEqualTo, 0, 0);
    condition->SetParentID(link->getID());
    GetDatabase()->addObject(condition.get(), TRUE, NULL);
    SetModifiedFlag(TRUE);
}

BOOL CBatchDoc::DeleteObject(LONG nKey, BOOL)
{
    CNeoLock lock;
    // Only parts with a diagram key can be deleted this way; a key with no part returns FALSE and
    // changes nothing.
    CPPersistBase* found = FindByDiagramKey(nKey);
    if (found == NULL)
        return FALSE;
    found->refer();  // held while it leaves the database
    CNeoRef<CPPersistBase> part(found);
    // An open script window, or the window of a schedule trigger's schedule, is discarded without
    // a question before the part goes.
    if (part->getClassID() == kClassProcessScript)
        DiscardEmbeddedWindow(m_scriptWindows, part->getID());
    if (part->getClassID() == kClassTriggerSchedule)
    {
        CNeoRef<CPSchedule> schedule(static_cast<CPTriggerSchedule*>(part.get())->GetSchedule(GetDatabase()));
        if (schedule)
            DiscardEmbeddedWindow(m_scheduleWindows, schedule->getID());
    }
    // A new part was never stored, so it needs no server deletion: a step added and deleted before
    // a save sends nothing.
    if (!part->IsNewObject())
        AddPendingDelete(part.get());
    part->DeleteWithChildren(GetDatabase());
    if (DocumentNavigator* navigator = GetDocumentNavigator())
        navigator->RemovePartItem(part.get(), m_nType, m_nID);
    GetDatabase()->removeObject(part.get(), TRUE);
    GetDatabase()->commit();
    SetModifiedFlag(TRUE);
    return TRUE;
}

BOOL CBatchDoc::DeleteTrigger(long id)
{
    CNeoLock lock;
    // The trigger is found by ID, not by diagram key; RemoveWithChildren then takes it and its
    // children out of the database.
    CNeoRef<CPPersistBase> trigger(CPPersistBase::FindByID(GetDatabase(), kClassTriggerItemBase, id));
    if (!trigger)
        return FALSE;
    // The trigger's schedule goes with it, and so does a window open on it.
    if (trigger->getClassID() == kClassTriggerSchedule)
        DiscardEmbeddedWindow(m_scheduleWindows, static_cast<CPTriggerSchedule*>(trigger.get())->GetScheduleID());
    if (DocumentNavigator* navigator = GetDocumentNavigator())
        navigator->RemovePartItem(trigger.get(), m_nType, m_nID);
    trigger->RemoveWithChildren(GetDatabase());
    GetDatabase()->commit();
    SetModifiedFlag(TRUE);
    return TRUE;
}

void CBatchDoc::AddPendingDelete(CPPersistBase* object)
{
    // Each ID is listed once, however often the same part reaches here.
    if (std::find(m_pendingDeletions.begin(), m_pendingDeletions.end(), object->getID()) == m_pendingDeletions.end())
        m_pendingDeletions.push_back(object->getID());
}

void CBatchDoc::SetBatchName(const char* name)
{
    // The name is set on the batch and as the title; it reaches the server at the next save.
    m_pBatch->SetName(name);
    m_pBatch->setDirty(kNeoChanged);
    SetTitle(name);
}

void CBatchDoc::SetBatchDescription(const char* text)
{
    m_pBatch->SetDescription(text);
    m_pBatch->setDirty(kNeoChanged);
}

// ---------------------------------------------------------------------------
// The navigator.

void CBatchDoc::AddNavigatorParts()
{
    DocumentNavigator* navigator = GetDocumentNavigator();
    // Nothing is listed without a navigator or a batch; otherwise the parts go in class by class,
    // in kNavigatorClasses order.
    if (navigator == NULL || m_pBatch == NULL)
        return;
    for (NeoClassID classID : kNavigatorClasses)
    {
        CNeoFoundObjects parts;
        FindChildren(GetDatabase(), classID, m_pBatch->getID(), TRUE, &parts);
        for (INT_PTR i = 0; i < parts.GetSize(); ++i)
            navigator->AddPartItem(parts.at<CPPersistBase>((int)i), m_nType, m_nID);
    }
}

void CBatchDoc::RemoveNavigatorParts()
{
    if (DocumentNavigator* navigator = GetDocumentNavigator())
        navigator->RemoveAllPartItems(m_nType, m_nID);
}

void CBatchDoc::UpdateNavigatorItem(CPPersistBase* object)
{
    DocumentNavigator* navigator = GetDocumentNavigator();
    if (navigator == NULL)
        return;
    // A part updates its own item; NULL renames the batch's item to the current title.
    if (object != NULL)
        navigator->UpdatePartItem(object, m_nType, m_nID);
    else
        navigator->RenameItem(m_nType, m_nID, GetTitle());
}

void CBatchDoc::OnPartRenamed(CPPersistBase* part)
{
    // The name goes to the navigator item, then to a node's label or a link's label, whichever the
    // diagram object is.
    UpdateNavigatorItem(part);
    CGoObject* pObject = FindDiagramObject(part);
    if (CBatchDiagramNode* pNode = DYNAMIC_DOWNCAST(CBatchDiagramNode, pObject))
        pNode->SetLabelText(part->GetName());
    CGoLabeledLink* pLink = DYNAMIC_DOWNCAST(CGoLabeledLink, pObject);
    if (pLink != NULL && pLink->GetLabel() != NULL)
        pLink->GetLabel()->SetText(part->GetName());
    CPTriggerSchedule* trigger = DYNAMIC_DOWNCAST(CPTriggerSchedule, part);
    // A part that is not a schedule trigger gives a NULL schedule, which ends the method here.
    CNeoRef<CPSchedule> schedule(trigger != NULL ? trigger->GetSchedule(GetDatabase()) : NULL);
    if (!schedule)
        return;
    // The trigger's private schedule is named after it, and so is its window.
    schedule->SetName(trigger->GetName());
    schedule->setDirty(kNeoChanged);
    if (CDocumentBase* window = GetScheduleWindow(schedule->getID()))
        window->SetTitle(EmbeddedTitle(schedule.get()));
}

CString CBatchDoc::EmbeddedTitle(CPPersistBase* object)
{
    // E.g. batch "Nightly" and step "Copy" give "Nightly - Copy".
    return GetTitle() + " - " + object->GetName();
}

void CBatchDoc::DiscardScheduleWindow(long scheduleID)
{
    DiscardEmbeddedWindow(m_scheduleWindows, scheduleID);
}

void CBatchDoc::OnStepPropertiesChanged(CPProcessBase* step)
{
    // An open script window refreshes itself; without one only the navigator item is updated.
    if (CDocumentBase* window = GetScriptWindow(step->getID()))
        window->Refresh();
    else
        UpdateNavigatorItem(step);
}

void CBatchDoc::SelectNode(CBatchDiagramNode* pNode)
{
    // Nothing is selected without an active view or a node.
    if (m_pActiveView != NULL && pNode != NULL)
        m_pActiveView->GetSelection()->SelectObject(pNode);
}

void CBatchDoc::SelectPart(long classID, long id)
{
    CGoObject* pObject = DiagramObjectOf(classID, id);
    if (m_pActiveView != NULL && pObject != NULL)
        m_pActiveView->GetSelection()->SelectObject(pObject);
}

void CBatchDoc::ShowPartProperties(long classID, long id)
{
    CGoObject* pObject = DiagramObjectOf(classID, id);
    if (CBatchDiagramNode* pNode = DYNAMIC_DOWNCAST(CBatchDiagramNode, pObject))
        pNode->ShowProperties();
    else if (CGoLabeledLink* pLink = DYNAMIC_DOWNCAST(CGoLabeledLink, pObject))
        pLink->ShowProperties(m_pActiveView);
}

void CBatchDoc::DeletePart(long classID, long id)
{
    CGoObject* pObject = DiagramObjectOf(classID, id);
    // The delete goes through the view: its object is selected and the view's delete command sent,
    // so the view's own delete handling runs.
    if (m_pActiveView == NULL || pObject == NULL)
        return;
    m_pActiveView->GetSelection()->SelectObject(pObject);
    m_pActiveView->SendMessage(WM_COMMAND, ID_NODE_DELETE);
}

// ---------------------------------------------------------------------------
// Property sheets.

BOOL CBatchDoc::RunPartProperties(LONG nDiagramKey, int nClass, LPCTSTR lpszTitle, CString& strName)
{
    // Cancel or an unknown key leaves everything as is. After OK the part is marked changed and
    // the document modified; a script step refreshes its window or item, other parts have their
    // name carried to diagram and navigator; strName returns the name.
    CPPersistBase* part = FindByDiagramKey(nDiagramKey);
    if (part == NULL)
        return FALSE;
    // A link gives no node, and SelectNode then selects nothing.
    SelectNode(DYNAMIC_DOWNCAST(CBatchDiagramNode, FindDiagramObject(part)));
    if (!RunPartSheet(nClass, part, lpszTitle))
        return FALSE;
    part->setDirty(kNeoChanged);
    if (nClass == kBatchClassScriptStep)
        OnStepPropertiesChanged(static_cast<CPProcessBase*>(part));
    else
        OnPartRenamed(part);
    SetModifiedFlag(TRUE);
    strName = part->GetName();
    return TRUE;
}

BOOL CBatchDoc::RunPartSheet(int nClass, CPPersistBase* pPart, LPCTSTR lpszTitle)
{
    // Each sheet works on the part in this document's database.
    CWnd* pParent = AfxGetMainWnd();
    // Only these four classes have a sheet; any other nClass returns FALSE as if cancelled.
    switch (nClass) {
    case kBatchClassProcessStep: {
        // The process step sheet runs in kBatchStep mode with this document as its context.
        CJobDialog sheet(lpszTitle, pParent);
        sheet.SetMode(kBatchStep);
        sheet.SetObject(static_cast<CPProcessExe*>(pPart));
        sheet.SetSheetContext(this);
        return sheet.DoModal() == IDOK;
    }
    case kBatchClassScriptStep: {
        CScriptDialog sheet(lpszTitle, pParent);
        sheet.SetObject(static_cast<CPProcessScript*>(pPart));
        return sheet.DoModal() == IDOK;
    }
    case kBatchClassDirectoryTrigger:
        return RunDirectoryTriggerSheet(this, static_cast<CPTriggerDirNotify*>(pPart), lpszTitle, pParent);
    case kBatchClassScheduleTrigger:
        return RunScheduleTriggerSheet(this, static_cast<CPTriggerSchedule*>(pPart), lpszTitle, pParent);
    }
    return FALSE;
}

// ---------------------------------------------------------------------------
// The script and schedule windows opened from the diagram.

CDocumentBase* CBatchDoc::GetScriptWindow(long stepID) const
{
    auto at = m_scriptWindows.find(stepID);
    return at == m_scriptWindows.end() ? NULL : at->second;
}

CDocumentBase* CBatchDoc::GetScheduleWindow(long scheduleID) const
{
    auto at = m_scheduleWindows.find(scheduleID);
    return at == m_scheduleWindows.end() ? NULL : at->second;
}

void CBatchDoc::OpenEmbeddedWindow(long type, CPPersistBase* object, WindowMap& windows)
{
    const long id = object->getID();
    auto at = windows.find(id);
    // A window already open for the object's ID is activated rather than opened twice.
    if (at != windows.end())
    {
        at->second->ActivateFrame();
        return;
    }
    CMultiDocTemplate* pTemplate = GetDocumentTemplate(type);
    if (pTemplate == NULL)
        return;
    const CString title = EmbeddedTitle(object);
    CDocumentBase* pWindow = DYNAMIC_DOWNCAST(CDocumentBase, pTemplate->OpenDocumentFile(NULL));
    // A missing template, or a document not derived from CDocumentBase, opens nothing and records
    // nothing.
    if (pWindow == NULL)
        return;
    pWindow->SetOwnerBatchDocument(this);
    pWindow->AttachEmbedded(TRUE, id);
    pWindow->SetTitle(title);
    // A schedule window is given its object by class and ID before it opens.
    if (type == kClassSchedule)
        pWindow->SetObject(NULL, kClassSchedule, id);
    pWindow->OnOpenDocument(NULL);
    // Recorded last, so only a window that went through all the steps above is listed.
    windows[id] = pWindow;
}

void CBatchDoc::DiscardEmbeddedWindow(WindowMap& windows, long id)
{
    auto at = windows.find(id);
    if (at == windows.end())
        return;
    CDocumentBase* pWindow = at->second;
    // The entry leaves the map and the window is marked unmodified before its close, so it closes
    // without asking to save.
    windows.erase(at);
    pWindow->SetModifiedFlag(FALSE);
    pWindow->CloseEmbedded();
}

void CBatchDoc::OpenScriptStep(LONG nDiagramKey)
{
    CPPersistBase* step = FindByDiagramKey(nDiagramKey);
    // Only a script step opens a window; any other key does nothing.
    if (step != NULL && step->getClassID() == kClassProcessScript)
        OpenEmbeddedWindow(kClassProcessScript, step, m_scriptWindows);
}

void CBatchDoc::OpenSchedule(LONG nDiagramKey)
{
    CPPersistBase* trigger = FindByDiagramKey(nDiagramKey);
    if (trigger == NULL || trigger->getClassID() != kClassTriggerSchedule)
        return;
    CNeoRef<CPSchedule> schedule(static_cast<CPTriggerSchedule*>(trigger)->GetSchedule(GetDatabase()));
    if (!schedule)
        return;
    // Both the trigger and its schedule are marked changed as the window opens on the schedule.
    trigger->setDirty(kNeoChanged);
    schedule->setDirty(kNeoChanged);
    OpenEmbeddedWindow(kClassSchedule, schedule.get(), m_scheduleWindows);
}

CBatchDoc::WindowMap::iterator CBatchDoc::EntryOf(WindowMap& windows, CDocumentBase* window)
{
    // Finds a window by value; end() when it is not in the map.
    return std::find_if(windows.begin(), windows.end(),
                        [window](const WindowMap::value_type& entry) { return entry.second == window; });
}

void CBatchDoc::ForgetScriptDocument(CDocumentBase* window)
{
    ForgetWindow(m_scriptWindows, window);
}

void CBatchDoc::ForgetScheduleDocument(CDocumentBase* window)
{
    ForgetWindow(m_scheduleWindows, window);
}

void CBatchDoc::ForgetWindow(WindowMap& windows, CDocumentBase* window)
{
    // A window not in the map is ignored, so forgetting it a second time does nothing.
    auto at = EntryOf(windows, window);
    if (at != windows.end())
        windows.erase(at);
}

// ---------------------------------------------------------------------------
// Commands.

void CBatchDoc::OnFileSave()
{
    OnSaveDocument(NULL);
}

void CBatchDoc::OnSaveAndQueue()
{
    // The batch is queued only when the save succeeded; a failed status change is reported through
    // SayWhenStatusFailed.
    if (OnSaveDocument(NULL))
        SayWhenStatusFailed(gServerConnection->SetBatchStatus(GetObjectID(), kBatchQueued));
}

void CBatchDoc::OnSaveAndExecute()
{
    // Read before the save, which may stop an executing batch on Yes; a batch executing before is
    // not started again. Without a batch or connection this is -1, and the save then fails.
    const long before = m_pBatch != NULL && gServerConnection != NULL
                            ? gServerConnection->GetBatchStatus(m_pBatch->getID())
                            : -1;
    if (OnSaveDocument(NULL) && before != kBatchExecuting)
        SayWhenStatusFailed(gServerConnection->SetBatchStatus(GetObjectID(), kBatchExecuting));
}

void CBatchDoc::OnProperties()
{
    DocumentNavigator* navigator = GetDocumentNavigator();
    long classID = 0, id = 0;
    if (navigator == NULL || !navigator->GetSelectedPart(classID, id))
        return;
    // Only a selected script step, process step or link shows properties; triggers and an empty
    // selection do nothing.
    switch (classID)
    {
    case kClassProcessScript:
    case kClassProcessExe:
    case kClassBatchLink:
        ShowPartProperties(classID, id);
        break;
    default:
        break;
    }
}
