#include <server/object_access.h>

#include <server/agent_list.h>
#include <server/batch_scheduler.h>
#include <server/client_notify.h>
#include <server/passwords.h>
#include <server/step_queue.h>
#include <server/transfer_records.h>

#include <model/batch.h>
#include <model/run_log.h>
#include <model/steps.h>
#include <model/triggers.h>

#include <algorithm>
#include <memory>
#include <string.h>
#include <string>
#include <vector>

namespace {

// The run-instance flags a mode takes; an unknown mode takes none.
std::vector<long> ModeFlags(long mode)
{
    switch (mode) {
    case kDefinitionsOnly:
        return {0};
    case kRunInstancesOnly:
        return {1};
    case kDefinitionsAndRuns:
        return {0, 1};
    default:
        return {};
    }
}

BOOL PassesMode(long mode, long runInstance)
{
    return mode == kDefinitionsAndRuns || (mode == kDefinitionsOnly && runInstance == 0) ||
           (mode == kRunInstancesOnly && runInstance == 1);
}

// Every worker works with the session database as both focus databases.
struct SessionFocus : CFocusDatabases {
    explicit SessionFocus(ClientSession* session)
        : CFocusDatabases(session->GetSessionDatabase()->GetDatabase(),
                          session->GetSessionDatabase()->GetDatabase())
    {
    }
};

// A found object as a stored-class object, or NULL for objects of other
// classes; the reference is dropped in that case.
CPPersistBase* AsStored(CNeoPersist* object)
{
    if (object == NULL)
        return NULL;
    CPPersistBase* stored = DYNAMIC_DOWNCAST(CPPersistBase, object);
    if (stored == NULL)
        object->unrefer();
    return stored;
}

CPPersistBase* FindRequired(CNeoDatabase* database, NeoClassID classID, CNeoSelect* select)
{
    CPPersistBase* object = AsStored(database->findObject(classID, select));
    if (object == NULL)
        throw kStatusNotFound;
    return object;
}

CPBatch* FindBatch(CNeoDatabase* database, NeoID id)
{
    CNeoIDSelect select(id);
    CPPersistBase* object = FindRequired(database, kClassBatch, &select);
    return static_cast<CPBatch*>(object);
}

// The records of a reply list, deleted when the reply is built.
struct TransferList {
    ~TransferList() { DeleteTransferList(list); }
    void ArchiveInto(RpcBlob* reply)
    {
        unsigned long size = 0;
        reply->data = ArchiveTransferList(list, &size);
        reply->size = size;
    }
    CObList list;
};

void ListNames(ClientSession* session, long mode, NeoClassID classID, CNeoSelect* select,
               RpcBlob* reply)
{
    std::unique_ptr<CNeoIndexIterator> objects(
        session->GetServerDatabase()->getIterator(classID, select));
    CNeoPersist* object = objects->first();
    if (object == NULL)
        throw kStatusNotFound;
    TransferList names;
    for (; object; object = objects->nextObject()) {
        CNeoRef<CNeoPersist> held(object);
        long runInstance = 0;
        CNeoString name;
        object->getValue(kTagRunInstance, kNeoLongType, &runInstance);
        object->getValue(kTagName, kNeoStringType, &name);
        if (!PassesMode(mode, runInstance))
            continue;
        CSObjectNames* record = new CSObjectNames;
        record->Set(name, object->getID());
        names.list.AddTail(record);
    }
    names.ArchiveInto(reply);
}

// A run that a console starts has something to start: throws
// kStatusNoTrigger for a batch without a trigger item and kStatusNoStartStep
// for one whose trigger items lead to no step.
void RefuseRunWithoutStartStep(CPBatch* batch)
{
    CNeoFoundObjects items;
    FindChildren(batch->getDatabase(), kClassTriggerItemBase, batch->getID(), TRUE, &items);
    if (items.GetSize() == 0)
        throw kStatusNoTrigger;
    for (int i = 0; i < items.GetSize(); ++i) {
        ENeoPartMgr steps(batch, kClassProcessBase);
        batch->CollectStartSteps(items.at<CPTriggerItemBase>(i), steps);
        if (steps.getCount() > 0)
            return;
    }
    throw kStatusNoStartStep;
}

// TRUE when the session holds the lock on the ID.
BOOL HoldsLock(ClientSession* session, NeoID id)
{
    const std::vector<long>& held = session->GetLockedIds();
    return std::find(held.begin(), held.end(), (long)id) != held.end();
}

// Throws 167 when another client holds the lock on the object or on an
// object it is a part of: a save holds its object's lock from its last
// comparison to the end of its store, and nothing else changes the object
// in between.
void RefuseIfLockedElsewhere(ClientSession* session, CPPersistBase* object)
{
    auto refuse = [&](CPPersistBase* held) {
        if (held->isBusy() && !HoldsLock(session, held->getID()))
            throw kStatusBusy;
    };
    refuse(object);
    // Parts lie a few levels deep (a schedule copy's period under its
    // trigger under the batch); the bound only guards against a cycle.
    const int kDeepest = 8;
    NeoID parent = object->GetParentID();
    for (int depth = 1; parent != 0 && depth < kDeepest; ++depth) {
        CNeoRef<CPPersistBase> whole(
            CPPersistBase::FindByID(session->GetServerDatabase(), kClassPersistBase, parent));
        if (!whole)
            return;
        refuse(whole.get());
        parent = whole->GetParentID();
    }
}

// Throws 167 when another client has locked the ID while no object has it:
// the lock reserves the ID, so that a save storing anew an object deleted
// on the server has it to itself until its store is done.
void RefuseIfReservedElsewhere(ClientSession* session, NeoID id)
{
    if (ClientSessionList::LockedByAnother(session, (long)id))
        throw kStatusBusy;
}

// Storing an object over one of another class would give that object
// fields of the wrong kind. A link's conditions are let through: they take
// a new ID when theirs is taken.
// Each password withheld from the client, in the objects it sent, becomes
// the stored password it stands for. Throws 5, before anything is stored,
// when the client put a withheld password beside another account.
void ResolvePasswords(ClientSession* session)
{
    BOOL honoured = TRUE;
    std::unique_ptr<CNeoIndexIterator> objects(
        session->GetSessionDatabase()->GetDatabase()->getIterator(kClassPersistBase, NULL));
    for (CNeoPersist* object = objects->first(); object; object = objects->nextObject()) {
        CNeoRef<CNeoPersist> held(object);
        if (CPPersistBase* incoming = DYNAMIC_DOWNCAST(CPPersistBase, object))
            honoured &= ResolveWithheldPasswords(session->GetServerDatabase(), incoming);
    }
    if (!honoured)
        throw kStatusPasswordNotKnown;
}

void RefuseClassConflicts(CNeoDatabase* server, CNeoDatabase* received)
{
    std::unique_ptr<CNeoIndexIterator> objects(received->getIterator(kClassPersistBase, NULL));
    for (CNeoPersist* found = objects->first(); found; found = objects->nextObject()) {
        CNeoRef<CPPersistBase> incoming(static_cast<CPPersistBase*>(found));
        if (incoming->getClassID() == kClassBatchLinkItem && incoming->GetParentID() != 0)
            continue;
        CNeoIDSelect byID(incoming->getID());
        CNeoRef<CNeoPersist> stored(server->findObject(kNeoPersistID, &byID));
        if (stored && stored->getClassID() != incoming->getClassID())
            throw kStatusInvalidData;
    }
}

// The fields that runs change are the server's: a client's copy holds them
// as they were when it was read, perhaps before a trigger fired or a step
// ran. Each object of the image takes them from the stored object of its ID
// and class, which the store updates; any other object is new there and
// starts them as a new object of its class does.
void KeepServerRunState(CNeoDatabase* server, CNeoDatabase* received)
{
    std::unique_ptr<CNeoIndexIterator> objects(received->getIterator(kClassPersistBase, NULL));
    for (CNeoPersist* found = objects->first(); found; found = objects->nextObject()) {
        CNeoRef<CPPersistBase> incoming(static_cast<CPPersistBase*>(found));
        CNeoIDSelect byID(incoming->getID());
        CNeoRef<CNeoPersist> stored(server->findObject(kNeoPersistID, &byID));
        bool same = stored && stored->getClassID() == incoming->getClassID();
        incoming->TakeRunState(same ? static_cast<CPPersistBase*>(stored.get()) : NULL);
    }
}

// Consoles hear that the batch was added once that is on disk.
void TellAdded(CPBatch* batch, ChangeEffects& effects)
{
    const CString name = batch->GetName();
    const NeoID id = batch->getID();
    const long status = batch->GetStatus();
    effects.Add([name, id, status] { gClientNotify.QueueStatus(kNotifyBatchAdded, name, id, status); });
}

// Consoles hear that the object took its new name once that is on disk.
void TellRenamed(CPPersistBase* object, const CString& oldName, ChangeEffects& effects)
{
    const NeoClassID classID = object->getClassID();
    const NeoID id = object->getID();
    const CString name = object->GetName();
    effects.Add([classID, id, oldName, name] {
        gClientNotify.QueueRename(kNotifyObjectRenamed, classID, id, oldName, name);
    });
}

// Nothing of a batch's run outlives the batch once its deletion is on disk:
// consoles hear of it, and its watched folders, queued steps and logon end.
// Until then the run goes on as it stands; the batch and its trigger items
// are held for it, as they leave the database with the batch.
void EndRunOnceDeleted(CPBatch* batch, ChangeEffects& effects)
{
    auto held = std::make_shared<CNeoFoundObjects>();
    FindChildren(batch->getDatabase(), kClassTriggerItemBase, batch->getID(), TRUE, held.get());
    const int triggerItems = held->GetSize();
    batch->refer();
    held->Add(batch);
    const CString name = batch->GetName();
    const NeoID id = batch->getID();
    const long status = batch->GetStatus();
    // Its steps that agents run, or that owe a cancel, are cancelled there:
    // a batch stored again would otherwise start them beside themselves.
    // Their instances go with the batch: a record of each cancel is stored
    // with the delete, and kept until its agent takes the cancel.
    std::vector<GenericThreadQueueManager::Cancel> cancels;
    CNeoFoundObjects steps;
    FindChildren(batch->getDatabase(), kClassProcessBase, batch->getID(), TRUE, &steps);
    for (int i = 0; i < steps.GetSize(); ++i) {
        CPProcessBase* instance = steps.at<CPProcessBase>(i);
        if (instance->GetRunInstance() == 1 && instance->GetAgentID() != 0 &&
            instance->GetAgentStepHandle() != 0)
            cancels.push_back(GenericThreadQueueManager::KeepOwedCancel(
                batch->getDatabase(), instance->GetAgentID(), instance->GetAgentStepHandle()));
    }
    effects.Add([held, triggerItems, name, id, status, cancels] {
        gClientNotify.QueueStatus(kNotifyBatchDeleted, name, id, status);
        for (int i = 0; i < triggerItems; ++i)
            held->at<CPTriggerItemBase>(i)->Arm(FALSE);
        gStepQueue.RemoveBatch(id);
        for (const auto& cancel : cancels)
            gStepQueue.AddCancel(cancel);
        held->at<CPBatch>(triggerItems)->LogonRunAsUser(FALSE);
    });
}

}  // namespace

void ChangeEffects::Settle(bool onDisk)
{
    std::vector<std::function<void()>> effects;
    effects.swap(m_effects);
    if (onDisk)
        for (const std::function<void()>& effect : effects)
            effect();
}

void ObjectAccess::DeleteObjects(ClientSession* session, long count, const long* ids,
                                 ChangeEffects& effects)
{
    SessionFocus focus(session);
    CNeoDatabase* server = session->GetServerDatabase();
    for (long i = 0; i < count; ++i) {
        CNeoRef<CPPersistBase> object(CPPersistBase::FindByID(server, kClassPersistBase, ids[i]));
        if (object)
            RefuseIfLockedElsewhere(session, object.get());
    }
    for (long i = 0; i < count; ++i) {
        CNeoRef<CPPersistBase> object(CPPersistBase::FindByID(server, kClassPersistBase, ids[i]));
        if (!object)
            continue;
        if (CPBatch* batch = DYNAMIC_DOWNCAST(CPBatch, object.get())) {
            batch->EndRunAtDelete();
            EndRunOnceDeleted(batch, effects);
        } else if (object->getClassID() == kClassAgent) {
            GenericThreadQueueManager::KeepCancelsOfAgent(server, object->getID());
        } else if (object->GetRunInstance()) {
            // A run instance of a batch's run: the run no longer waits for it.
            BatchScheduler::NoteBatch(server, object->GetParentID());
        }
        object->DeleteWithChildren(server);
        server->removeObject(object.get(), TRUE);
    }
    session->RemoveLockedIds(count, ids);
}

void ObjectAccess::LockObjects(ClientSession* session, long count, const long* ids)
{
    SessionFocus focus(session);
    CNeoFoundObjects locked;
    for (long i = 0; i < count; ++i) {
        CNeoRef<CPPersistBase> object(
            CPPersistBase::FindByID(session->GetServerDatabase(), kClassPersistBase, ids[i]));
        // An ID that no object has is held by the lock lists alone: once
        // locked, it is busy as a marked object is.
        const BOOL busy = object ? object->isBusy()
                                 : HoldsLock(session, ids[i]) || ClientSessionList::LockedByAnother(session, ids[i]);
        if (busy) {
            for (int j = 0; j < locked.GetSize(); ++j)
                locked.at<CNeoPersist>(j)->setUnbusy();
            throw kStatusBusy;
        }
        if (!object)
            continue;
        object->setBusy();
        locked.Add(object.release());
    }
    session->AddLockedIds(count, ids);
}

void ObjectAccess::UnlockObjects(ClientSession* session, long count, const long* ids)
{
    SessionFocus focus(session);
    for (long i = 0; i < count; ++i) {
        if (!HoldsLock(session, ids[i]))
            continue;
        CNeoRef<CPPersistBase> object(
            CPPersistBase::FindByID(session->GetServerDatabase(), kClassPersistBase, ids[i]));
        if (object)
            object->setUnbusy();
    }
    session->RemoveLockedIds(count, ids);
}

void ObjectAccess::ReleaseLocks(ClientSession* session)
{
    const std::vector<long> held = session->GetLockedIds();
    UnlockObjects(session, (long)held.size(), held.data());
}

void ObjectAccess::GetObjectsByClass(ClientSession* session, long mode, NeoClassID classID,
                                     RpcBlob* reply)
{
    SessionFocus focus(session);
    std::vector<long> flags = ModeFlags(mode);
    CNeoFoundObjects found;
    for (long flag : flags) {
        CNeoLongSelect select(kTagRunInstance, flag);
        session->GetServerDatabase()->findObject(classID, &select, TRUE, NULL, &found);
    }
    if (!flags.empty() && found.GetSize() == 0)
        throw kStatusNotFound;
    session->GetSessionDatabase()->SendObjects(found, reply);
}

void ObjectAccess::AddObjects(ClientSession* session, const RpcBlob* image)
{
    SessionFocus focus(session);
    SessionDatabase* received = session->GetSessionDatabase();
    received->LoadImage(image);
    ResolvePasswords(session);
    std::unique_ptr<CNeoIndexIterator> objects(
        received->GetDatabase()->getIterator(kClassPersistBase, NULL));
    for (CNeoPersist* object = objects->first(); object; object = objects->nextObject()) {
        CNeoRef<CNeoPersist> held(object);
        CNeoRef<CNeoPersist> copy(object->clone());
        copy->setID(0);
        if (CPPersistBase* stored = DYNAMIC_DOWNCAST(CPPersistBase, copy.get())) {
            stored->TakeRunState(NULL);
            ProtectPasswords(stored);
        }
        session->GetServerDatabase()->addObject(copy.get(), TRUE, NULL);
    }
}

void ObjectAccess::StoreObjects(ClientSession* session, const RpcBlob* image,
                                ChangeEffects& effects)
{
    SessionFocus focus(session);
    SessionDatabase* received = session->GetSessionDatabase();
    received->LoadImage(image);
    CNeoDatabase* server = session->GetServerDatabase();
    RefuseClassConflicts(server, received->GetDatabase());
    ResolvePasswords(session);
    KeepServerRunState(server, received->GetDatabase());
    // Objects with a parent arrive through their parent's children.
    std::unique_ptr<CNeoIndexIterator> objects(received->GetDatabase()->getIterator(
        kClassPersistBase, new CNeoULongSelect(kNeoParentTag, 0)));
    for (CNeoPersist* found = objects->first(); found; found = objects->nextObject()) {
        CNeoRef<CPPersistBase> incoming(static_cast<CPPersistBase*>(found));
        CNeoRef<CPPersistBase> stored(received->FindInServer(incoming->getClassID(), incoming.get()));
        if (stored)
            RefuseIfLockedElsewhere(session, stored.get());
        else
            RefuseIfReservedElsewhere(session, incoming->getID());
    }
    for (CNeoPersist* found = objects->first(); found; found = objects->nextObject()) {
        CNeoRef<CPPersistBase> incoming(static_cast<CPPersistBase*>(found));
        CNeoRef<CPPersistBase> stored(received->FindInServer(incoming->getClassID(), incoming.get()));
        // A password the client typed is protected.
        if (stored) {
            const CString oldName = stored->GetName();
            stored->update(incoming.get());
            if (stored->GetName() != oldName)
                TellRenamed(stored.get(), oldName, effects);
            stored->CopyChildren(server, received->GetDatabase(), incoming->getID());
            ProtectPasswordsWithChildren(server, stored.get());
            if (CPBatch* batch = DYNAMIC_DOWNCAST(CPBatch, stored.get()))
                batch->NameRunLogs();
            continue;
        }
        CNeoRef<CPPersistBase> copy(static_cast<CPPersistBase*>(incoming->clone()));
        // Stored now: a later save of the same object updates it.
        copy->SetNewObject(FALSE);
        // The lock that reserved its ID goes on as the lock on the object.
        if (HoldsLock(session, copy->getID()))
            copy->setBusy();
        server->addObject(copy.get(), TRUE, NULL);
        copy->CopyChildren(server, received->GetDatabase(), incoming->getID());
        ProtectPasswordsWithChildren(server, copy.get());
        if (CPBatch* batch = DYNAMIC_DOWNCAST(CPBatch, copy.get())) {
            batch->ContinueRunNumbers();
            TellAdded(batch, effects);
        }
    }
}

void ObjectAccess::GetObjectByID(ClientSession* session, NeoClassID classID, NeoID id,
                                 RpcBlob* reply)
{
    SessionFocus focus(session);
    CNeoIDSelect select(id);
    CNeoRef<CPPersistBase> stored(FindRequired(session->GetServerDatabase(), classID, &select));
    session->GetSessionDatabase()->SendObject(stored.get(), reply);
}

void ObjectAccess::GetObjectByName(ClientSession* session, NeoClassID classID, const char* name,
                                   RpcBlob* reply)
{
    SessionFocus focus(session);
    CNeoStringSelect select(kTagName, name);
    CNeoRef<CPPersistBase> stored(FindRequired(session->GetServerDatabase(), classID, &select));
    session->GetSessionDatabase()->SendObject(stored.get(), reply);
}

void ObjectAccess::RenameObject(ClientSession* session, NeoID id, const char* newName,
                                ChangeEffects& effects)
{
    SessionFocus focus(session);
    CNeoIDSelect select(id);
    CNeoRef<CPPersistBase> stored(
        FindRequired(session->GetServerDatabase(), kClassPersistBase, &select));
    RefuseIfLockedElsewhere(session, stored.get());
    const CString oldName = stored->GetName();
    stored->SetName(newName);
    TellRenamed(stored.get(), oldName, effects);
    // Without the mark the next commit would not write the new name.
    stored->setDirty(kNeoChanged);
    if (CPBatch* batch = DYNAMIC_DOWNCAST(CPBatch, stored.get()))
        batch->NameRunLogs();
}

BOOL ObjectAccess::IsNameFree(ClientSession* session, NeoClassID classID, const char* name)
{
    SessionFocus focus(session);
    CNeoStringSelect select(kTagName, name);
    CNeoRef<CNeoPersist> found(session->GetServerDatabase()->findObject(classID, &select));
    return !found;
}

long ObjectAccess::NextDocumentNumber(ClientSession* session)
{
    SessionFocus focus(session);
    CNeoDatabase* server = session->GetServerDatabase();
    CNeoRef<CPDocCounter> counter(
        static_cast<CPDocCounter*>(server->findObject(kClassDocCounter, NULL)));
    if (!counter) {
        CNeoRef<CPDocCounter> created(new CPDocCounter);
        server->addObject(created.get(), TRUE, NULL);
        return created->Next();
    }
    return counter->Next();
}

NeoID ObjectAccess::NewObjectID(ClientSession* session)
{
    SessionFocus focus(session);
    return session->GetServerDatabase()->getUniqueID(1);
}

void ObjectAccess::ListObjectNames(ClientSession* session, long mode, NeoClassID classID,
                                   RpcBlob* reply)
{
    SessionFocus focus(session);
    ListNames(session, mode, classID, NULL, reply);
}

void ObjectAccess::ListObjectNamesByKey(ClientSession* session, long mode, NeoClassID classID,
                                        long key, RpcBlob* reply)
{
    SessionFocus focus(session);
    ListNames(session, mode, classID, new CNeoLongSelect(kTagLinkSource, key), reply);
}

void ObjectAccess::ListBatchLogs(ClientSession* session, long mode, NeoID parentID,
                                 RpcBlob* reply)
{
    SessionFocus focus(session);
    CNeoDatabase* server = session->GetServerDatabase();
    std::unique_ptr<CNeoIndexIterator> logs(
        server->getIterator(kClassBatchLog, new CNeoULongSelect(kNeoParentTag, parentID)));
    CNeoPersist* object = logs->first();
    if (object == NULL)
        throw kStatusNotFound;
    TransferList details;
    for (long visited = 1; object; object = logs->nextObject(), ++visited) {
        CNeoRef<CPBatchLog> log(static_cast<CPBatchLog*>(object));
        if (PassesMode(mode, log->GetRunInstance())) {
            CSBatchLogDetails* record = new CSBatchLogDetails;
            record->Set(log->GetName(), log->getID());
            record->SetStartTime(log->GetStartTime());
            record->SetRunNumber(log->GetRunNumber());
            details.list.AddTail(record);
        }
        // Long histories: keep the cache small while walking them. A read
        // writes nothing: what is to be committed waits for its commit,
        // and the read for no flush.
        if (visited % 20 == 0)
            server->purge(1000);
    }
    details.ArchiveInto(reply);
}

long ObjectAccess::GetBatchStatus(ClientSession* session, NeoID batchID)
{
    SessionFocus focus(session);
    CNeoRef<CPBatch> batch(FindBatch(session->GetServerDatabase(), batchID));
    return batch->GetStatus();
}

void ObjectAccess::SetBatchStatus(ClientSession* session, NeoID batchID, long status)
{
    SessionFocus focus(session);
    CNeoRef<CPBatch> batch(FindBatch(session->GetServerDatabase(), batchID));
    if (status == kBatchExecuting)
        RefuseRunWithoutStartStep(batch.get());
    batch->SetStatus(status);
}

void ObjectAccess::GetBatchName(ClientSession* session, NeoID batchID, char* name)
{
    SessionFocus focus(session);
    CNeoRef<CPBatch> batch(FindBatch(session->GetServerDatabase(), batchID));
    lstrcpynA(name, batch->GetName(), kMaxNameLength + 1);
}

void ObjectAccess::ListUnregisteredAgents(ClientSession* session, RpcBlob* reply)
{
    std::vector<std::string> heard;
    gAgentList.SetLocked(TRUE);
    for (POSITION at = gAgentList.GetFirstPosition(); at;)
        heard.push_back(gAgentList.GetNextEntry(at)->name);
    gAgentList.SetLocked(FALSE);
    SessionFocus focus(session);
    TransferList names;
    for (const std::string& name : heard) {
        if (!IsNameFree(session, kClassAgent, name.c_str()))
            continue;
        CSObjectNames* record = new CSObjectNames;
        record->Set(name.c_str(), 0);
        names.list.AddTail(record);
    }
    names.ArchiveInto(reply);
}
