/*
 * Holds the schedule behind a schedule window together with its periods, which sit in a database
 * as children of the schedule, and saves them in one of two ways. A standalone document reads its
 * schedule from the server and notes deleted periods by id. On save it deletes those, stores the
 * database and reads the schedule back. An embedded document lives in a batch document's database:
 * saving takes a new snapshot and hands deleted periods to that owner, while closing without
 * saving puts the snapshot back. TakeCopies, PutBack and DropCopies serve both the snapshot and
 * the set-aside copies.
 */
#include <schedules/sched_doc.h>

#include <console/server_connection.h>

#include <set>

IMPLEMENT_DYNCREATE(CSchedFormDoc, CDocumentBase)

BEGIN_MESSAGE_MAP(CSchedFormDoc, CDocumentBase)
    ON_COMMAND(ID_FILE_SAVE, OnFileSave)
END_MESSAGE_MAP()

namespace
{
// The status of a server call that worked; any other value goes to ServerFailureText.
const long kStatusDone = 0;

void ShowSaveFailure(const CString& title, long status)
{
    CString text;
    text.Format("The Schedule \"%s\" could not be saved on the server.\n\n", (const char*)title);
    AfxMessageBox(text + ServerFailureText(status), MB_OK | MB_ICONEXCLAMATION);
}
}  // namespace

CSchedFormDoc::CSchedFormDoc()
    : m_removedItems(10), m_pSchedule(NULL), m_pSnapshot(NULL), m_pSetAside(NULL), m_bEmbedded(FALSE)
{
}

CSchedFormDoc::~CSchedFormDoc()
{
    // Under the lock, releases every reference the document holds, with the schedule last.
    CNeoLock lock;
    m_items.releaseAll();
    ReleaseRemovedItems();
    DropSnapshot();
    DropCopies(m_pSetAside, m_setAsidePeriods);
    if (m_pSchedule)
        m_pSchedule->unrefer();
}

EmbeddingOwner* CSchedFormDoc::Owner() const
{
    return dynamic_cast<EmbeddingOwner*>(GetOwnerBatchDocument());
}

CNeoDatabase* CSchedFormDoc::GetDatabase()
{
    // An embedded document works in the owner batch's database, so its periods sit beside the
    // batch's objects.
    if (m_bEmbedded && GetOwnerBatchDocument())
        return GetOwnerBatchDocument()->GetDatabase();
    return CDocumentBase::GetDatabase();
}

long CSchedFormDoc::GetObjectClassID()
{
    return m_pSchedule ? (long)m_pSchedule->getClassID() : kClassSchedule;
}

long CSchedFormDoc::GetObjectID()
{
    return m_pSchedule ? (long)m_pSchedule->getID() : 0;
}

BOOL CSchedFormDoc::OnNewDocument()
{
    if (!CDocumentBase::OnNewDocument())
        return FALSE;
    CNeoLock lock;
    CPSchedule* schedule = static_cast<CPSchedule*>(CPSchedule::Create());
    schedule->SetNewObject(TRUE);
    // Without an ID from the server the schedule stays out of the database,
    // which would number it itself, until its first save asks again (an
    // embedded window takes the trigger's copy instead).
    const NeoID id = gServerConnection->NewObjectID();
    if (id != 0) {
        schedule->setID(id);
        CDocumentBase::GetDatabase()->addObject(schedule, TRUE, NULL);
    }
    if (m_pSchedule)
        m_pSchedule->unrefer();
    m_pSchedule = schedule;
    return TRUE;
}

void CSchedFormDoc::AttachEmbedded(BOOL bEmbedded, long id)
{
    CNeoLock lock;
    m_bEmbedded = bEmbedded;
    // Worked out before the swap, because it compares the id asked for with that of the schedule
    // held until now.
    const BOOL rebinding = m_pSchedule != NULL && (long)m_pSchedule->getID() == id;
    // m_bEmbedded is set first, so that GetDatabase searches the owner's database. A NULL result
    // later makes OnOpenDocument fail.
    CPSchedule* schedule =
        static_cast<CPSchedule*>(CPPersistBase::FindByID(GetDatabase(), kClassSchedule, id));
    if (m_pSchedule)
        m_pSchedule->unrefer();
    m_pSchedule = schedule;
    // The owner read its database back after a store: the periods shown
    // are those of the fresh image.
    if (rebinding)
        UpdateAllViews(NULL, kHintRebuild);
}

BOOL CSchedFormDoc::OnOpenDocument(LPCTSTR lpszPathName)
{
    if (!CDocumentBase::OnOpenDocument(lpszPathName))
        return FALSE;
    CNeoLock lock;
    if (m_bEmbedded) {
        SetModifiedFlag(FALSE);
        if (m_pSchedule == NULL)
            return FALSE;
        // This snapshot is the state that a close without saving goes back to.
        TakeSnapshot();
    } else {
        CNeoDatabase* database = CDocumentBase::GetDatabase();
        long status = gServerConnection->GetObjectByID(database, kClassSchedule, GetID());
        if (m_pSchedule)
            m_pSchedule->unrefer();
        m_pSchedule = status == kStatusDone ? static_cast<CPSchedule*>(CPPersistBase::FindByID(
                                                  database, kClassSchedule, GetID()))
                                            : NULL;
        // A schedule the server no longer has (or could not send) opens no
        // window.
        if (m_pSchedule == NULL)
            return FALSE;
        // MayStoreAgain checks the next save against the version read here.
        m_serverVersion.Take(database, GetID());
    }
    UpdateAllViews(NULL, kHintRebuild);
    return TRUE;
}

void CSchedFormDoc::OnFileSave()
{
    OnSaveDocument(NULL);
}

BOOL CSchedFormDoc::OnSaveDocument(LPCTSTR lpszPathName)
{
    if (m_pSchedule == NULL)
        return FALSE;
    CWaitCursor wait;
    if (m_bEmbedded)
        SaveEmbedded();
    else if (!SaveStandalone())
        return FALSE;
    return CDocumentBase::OnSaveDocument(lpszPathName);
}

void CSchedFormDoc::SaveEmbedded()
{
    CNeoLock lock;
    // Nothing goes to the server. The batch is marked modified, and the new snapshot becomes the
    // state a later close without saving returns to.
    SetModifiedFlag(FALSE);
    if (CDocumentBase* owner = GetOwnerBatchDocument())
        owner->SetModifiedFlag(TRUE);
    TakeSnapshot();
    EmbeddingOwner* owner = Owner();
    while (!m_removedItems.IsEmpty()) {
        CPScheduleItem* item = static_cast<CPScheduleItem*>(m_removedItems.RemoveHead());
        // Periods the server already knows go to the owner for deletion; periods never stored are
        // only dropped. Each one's reference is released either way.
        if (!item->IsNewObject() && owner)
            owner->AddPendingDelete(item);
        item->unrefer();
    }
}

BOOL CSchedFormDoc::SaveStandalone()
{
    // Periods another console added go: the server then holds this
    // window's schedule whole.
    std::vector<long> addedElsewhere;
    // The turn is held from the version check to Unlock, around every server call of the save.
    SaveTurn turn(m_pSchedule->getID());
    // A new document has no server version to check. Otherwise a FALSE result ends the save before
    // anything is sent.
    if (!IsNew() && !MayStoreAgain(kClassSchedule, turn, m_serverVersion, CDocumentBase::GetDatabase(),
                                   "The Schedule \"" + GetTitle() + "\"", &addedElsewhere))
        return FALSE;
    CNeoLock lock;
    if (m_pSchedule->getID() == 0 && !TakeScheduleID())
        return FALSE;
    m_pSchedule->SetName(GetTitle());
    m_pSchedule->setDirty(2);
    long status = kStatusDone;
    // Both kinds of deletion go in one call, before the store.
    if (m_removedIDs.GetSize() > 0 || !addedElsewhere.empty()) {
        std::vector<long> ids(m_removedIDs.GetData(), m_removedIDs.GetData() + m_removedIDs.GetSize());
        ids.insert(ids.end(), addedElsewhere.begin(), addedElsewhere.end());
        status = gServerConnection->DeleteObjects((long)ids.size(), ids.data());
        // Periods the server no longer had are gone all the same.
        if (status == 232)
            status = kStatusDone;
        // The ids are kept on failure, so the next save sends them again.
        if (status == kStatusDone)
            m_removedIDs.RemoveAll();
    }
    CNeoDatabase* database = CDocumentBase::GetDatabase();
    if (status == kStatusDone)
        status = gServerConnection->StoreObjects(database);
    const NeoID id = m_pSchedule->getID();
    if (status == kStatusDone) {
        // Reads the schedule back so that the document holds the server's image and its version.
        status = gServerConnection->GetObjectByID(database, kClassSchedule, id);
        CPSchedule* stored = status == kStatusDone ? static_cast<CPSchedule*>(
                                                         CPPersistBase::FindByID(database, kClassSchedule, id))
                                                   : NULL;
        if (stored) {
            m_pSchedule->unrefer();
            m_pSchedule = stored;
            m_serverVersion.Take(database, id);
        } else if (status == kStatusDone) {
            status = 232;
        }
    }
    turn.Unlock();
    UpdateAllViews(NULL, kHintRebuild);
    if (status != kStatusDone) {
        // Nothing is lost: the document keeps its periods and its deletions
        // and stays modified, so that the next save sends them again.
        SetModifiedFlag(TRUE);
        ShowSaveFailure(GetTitle(), status);
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CSchedFormDoc::TakeScheduleID()
{
    const NeoID id = gServerConnection->NewObjectID();
    if (id == 0) {
        ShowSaveFailure(GetTitle(), (long)::GetLastError());
        return FALSE;
    }
    // The periods are collected while the schedule still has id 0, because CollectItems finds
    // children by the schedule's id. They are moved to the new id before the schedule takes it.
    for (int i = 0, count = CollectItems(); i < count; ++i) {
        GetItem(i)->SetParentID(id);
        GetItem(i)->setDirty(2);
    }
    m_items.releaseAll();
    m_pSchedule->setID(id);
    CDocumentBase::GetDatabase()->addObject(m_pSchedule, TRUE, NULL);
    return TRUE;
}

void CSchedFormDoc::OnCloseDocument()
{
    if (!m_bEmbedded) {
        CDocumentBase::OnCloseDocument();
        return;
    }
    EmbeddingOwner* owner = Owner();
    if (IsModified()) {
        // Cancel keeps the window open and clears m_bMayClose. Yes saves, then drops the snapshot
        // that save just took. No puts the snapshot back.
        switch (AskSaveChanges(MB_YESNOCANCEL)) {
        case IDCANCEL:
            m_bClosing = FALSE;
            m_bMayClose = FALSE;
            return;
        case IDYES:
            m_bClosing = TRUE;
            m_pSchedule->setDirty(2);
            OnSaveDocument(NULL);
            DropSnapshot();
            break;
        default: {
            CNeoLock lock;
            m_bClosing = TRUE;
            RestoreSnapshot();
            break;
        }
        }
        m_bMayClose = TRUE;
    }
    // The owner forgets this document. Then CDocument's close is called directly, going past
    // CDocumentBase's.
    if (owner)
        owner->ForgetScheduleDocument(this);
    CDocument::OnCloseDocument();
}

void CSchedFormDoc::CloseEmbedded()
{
    // Only Yes or No is offered and the window closes either way. The frame is brought to the top
    // so that the question shows over it. No keeps the changes as they are, without restoring the
    // snapshot.
    if (IsModified()) {
        if (CWnd* frame = CWnd::FromHandle(GetFrameWindow()))
            frame->BringWindowToTop();
        m_bClosing = TRUE;
        if (AskSaveChanges(MB_YESNO) == IDYES)
            OnSaveDocument(NULL);
    }
    CDocument::OnCloseDocument();
}

int CSchedFormDoc::CollectItems()
{
    CNeoLock lock;
    m_items.releaseAll();
    // Gives 0 with no schedule or database. The list keeps its items until the next CollectItems
    // or releaseAll.
    if (m_pSchedule && GetDatabase())
        FindChildren(GetDatabase(), kClassScheduleItem, m_pSchedule->getID(), TRUE, &m_items);
    return (int)m_items.GetSize();
}

CPScheduleItem* CSchedFormDoc::GetItem(int index) const
{
    if (index < 0 || index >= m_items.GetSize())
        return NULL;
    return m_items.at<CPScheduleItem>(index);
}

BOOL CSchedFormDoc::AddItem(CPScheduleItem* item)
{
    // The caller's reference passes to the document: it is released on failure and also once the
    // database has the period.
    const NeoID id = NewObjectIDFor("Schedule Period");
    if (id == 0) {
        CNeoLock lock;
        item->unrefer();
        return FALSE;
    }
    {
        CNeoLock lock;
        item->SetParentID(m_pSchedule->getID());
        item->setID(id);
        // Every period is stored with run-instance 1; the server has not
        // seen this one yet.
        item->SetRunInstance(1);
        item->SetNewObject(TRUE);
        GetDatabase()->addObject(item, TRUE, NULL);
        item->setDirty(2);
        item->unrefer();
    }
    UpdateAllViews(NULL, kHintNone);
    return TRUE;
}

void CSchedFormDoc::DeleteItem(CPScheduleItem* item)
{
    CNeoLock lock;
    // An embedded document keeps a reference, so that a close without saving can put the period
    // back and a save can pass it to the owner. A standalone document records only ids the server
    // knows.
    if (m_bEmbedded) {
        item->refer();
        m_removedItems.AddTail(item);
    } else if (!item->IsNewObject()) {
        m_removedIDs.Add((DWORD)item->getID());
    }
    GetDatabase()->removeObject(item, TRUE);
    SetModifiedFlag(TRUE);
}

void CSchedFormDoc::TakeSnapshot()
{
    TakeCopies(m_pSnapshot, m_periodSnapshots);
}

void CSchedFormDoc::TakeCopies(CPSchedule*& schedule, CObArray& periods)
{
    // Earlier copies in these slots are released first. The periods are cloned from a fresh
    // CollectItems.
    DropCopies(schedule, periods);
    schedule = static_cast<CPSchedule*>(m_pSchedule->clone());
    for (int i = 0, count = CollectItems(); i < count; ++i)
        periods.Add(GetItem(i)->clone());
}

void CSchedFormDoc::RestoreSnapshot()
{
    CNeoDatabase* database = GetDatabase();
    // The periods deleted since the last save come back first, so that
    // they are found by their ids below.
    for (POSITION at = m_removedItems.GetHeadPosition(); at != NULL;)
        database->addObject(static_cast<CPScheduleItem*>(m_removedItems.GetNext(at)), TRUE, NULL);
    // Removed periods are released even without a snapshot, in which case only the deletions are
    // undone.
    ReleaseRemovedItems();
    if (m_pSnapshot == NULL)
        return;
    PutBack(m_pSnapshot, m_periodSnapshots);
    DropSnapshot();
}

void CSchedFormDoc::PutBack(CPSchedule* schedule, const CObArray& periods)
{
    CNeoDatabase* database = GetDatabase();
    // Copied periods are updated in place or re-added as fresh clones, so the arrays keep their
    // copies. Periods with no copy go. With copies of 5 and 7 and periods 7 and 9 present, 5
    // returns, 7 is updated and 9 is removed.
    m_pSchedule->update(schedule);
    std::set<NeoID> kept;
    for (INT_PTR i = 0; i < periods.GetSize(); ++i) {
        CPScheduleItem* copy = static_cast<CPScheduleItem*>(periods[i]);
        kept.insert(copy->getID());
        CNeoRef<CPPersistBase> period(CPPersistBase::FindByID(database, kClassScheduleItem, copy->getID()));
        if (period) {
            period->update(copy);
        } else {
            CNeoRef<CNeoPersist> again(copy->clone());
            database->addObject(again.get(), TRUE, NULL);
        }
    }
    for (int i = 0, count = CollectItems(); i < count; ++i)
        if (kept.count(GetItem(i)->getID()) == 0)
            database->removeObject(GetItem(i), TRUE);
    m_items.releaseAll();
    UpdateAllViews(NULL, kHintRebuild);
}

void CSchedFormDoc::SetAsideChanges()
{
    CNeoLock lock;
    // Needs a snapshot to show, and does nothing while changes are already set aside, so a second
    // call cannot overwrite them.
    if (m_pSchedule == NULL || m_pSnapshot == NULL || m_pSetAside != NULL)
        return;
    TakeCopies(m_pSetAside, m_setAsidePeriods);
    PutBack(m_pSnapshot, m_periodSnapshots);
}

void CSchedFormDoc::TakeBackChanges()
{
    CNeoLock lock;
    if (m_pSetAside == NULL)
        return;
    // The set-aside state is shown again and its copies are released.
    PutBack(m_pSetAside, m_setAsidePeriods);
    DropCopies(m_pSetAside, m_setAsidePeriods);
}

void CSchedFormDoc::DropSnapshot()
{
    DropCopies(m_pSnapshot, m_periodSnapshots);
}

void CSchedFormDoc::DropCopies(CPSchedule*& schedule, CObArray& periods)
{
    if (schedule)
        schedule->unrefer();
    schedule = NULL;
    for (INT_PTR i = 0; i < periods.GetSize(); ++i)
        static_cast<CNeoPersist*>(periods[i])->unrefer();
    periods.RemoveAll();
}

void CSchedFormDoc::ReleaseRemovedItems()
{
    while (!m_removedItems.IsEmpty())
        static_cast<CPScheduleItem*>(m_removedItems.RemoveHead())->unrefer();
}
