// The work behind the ServerInterface procedures: each reads or changes the
// server database for one session. Failures are thrown as unsigned long
// codes (server/server_client.h: 232 nothing found, 167 already busy, 8 no
// memory for the reply, 13 an image that cannot be stored, 5 a password the
// client does not know, 259 a batch with no step to start, 1168 a batch
// with no trigger to start it); library
// exceptions pass on. Callers hold a ThreadMediatorGuard, commit after a
// call that changes objects and undo the changes of one that failed part
// way; what a change does outside the database waits in its ChangeEffects.
#ifndef SERVER_OBJECT_ACCESS_H
#define SERVER_OBJECT_ACCESS_H

#include <server/client_session.h>
#include <server/server_client.h>
#include <server_interface.h>

#include <functional>
#include <vector>

// What a change does outside the database: consoles told of it, and for a
// deleted batch its watched folders, queued steps and logon ended. The
// workers note each effect here as their change goes; the caller has them
// done only once the change is on disk, so that nothing outside the
// database tells of or acts on a change that was answered with a failure.
class ChangeEffects {
public:
    ChangeEffects() = default;
    ChangeEffects(const ChangeEffects&) = delete;
    ChangeEffects& operator=(const ChangeEffects&) = delete;

    void Add(std::function<void()> effect) { m_effects.push_back(std::move(effect)); }
    bool Empty() const { return m_effects.empty(); }
    // Under the library lock: when the change is on disk, does the effects
    // in the order they were noted; forgets them either way, letting go of
    // the objects they hold.
    void Settle(bool onDisk);

private:
    std::vector<std::function<void()>> m_effects;
};

class ObjectAccess {
public:
    // Locks: a client's lock on an object (LockObjects) keeps every other
    // client from storing, renaming or deleting the object or its parts
    // (DeleteObjects, StoreObjects and RenameObject throw 167, changing
    // nothing) until the client unlocks it or its session ends. A lock on
    // an ID that no object has reserves the ID: no other client locks it or
    // stores an object under it, and the object the holder stores under it
    // is locked as it arrives.
    static void DeleteObjects(ClientSession* session, long count, const long* ids,
                              ChangeEffects& effects);
    // Throws 167 (and releases the marks it set) when one of them is busy.
    static void LockObjects(ClientSession* session, long count, const long* ids);
    // Releases the session's own locks among the IDs; another client's stay.
    static void UnlockObjects(ClientSession* session, long count, const long* ids);
    // Releases every lock the session holds, as it ends.
    static void ReleaseLocks(ClientSession* session);
    static void GetObjectsByClass(ClientSession* session, long mode, NeoClassID classID,
                                  RpcBlob* reply);
    // Both throw 5, before anything is stored, when an object of the image
    // carries the withheld password of an account other than its own.
    static void AddObjects(ClientSession* session, const RpcBlob* image);
    // Throws 13, before anything is stored, when an object of the image has
    // an ID that the server holds for an object of another class. Consoles
    // are told of each batch it adds and each stored object it renames.
    static void StoreObjects(ClientSession* session, const RpcBlob* image, ChangeEffects& effects);
    static void GetObjectByID(ClientSession* session, NeoClassID classID, NeoID id,
                              RpcBlob* reply);
    static void GetObjectByName(ClientSession* session, NeoClassID classID, const char* name,
                                RpcBlob* reply);
    static void RenameObject(ClientSession* session, NeoID id, const char* newName,
                             ChangeEffects& effects);
    static BOOL IsNameFree(ClientSession* session, NeoClassID classID, const char* name);
    static long NextDocumentNumber(ClientSession* session);
    static NeoID NewObjectID(ClientSession* session);
    static void ListObjectNames(ClientSession* session, long mode, NeoClassID classID,
                                RpcBlob* reply);
    static void ListObjectNamesByKey(ClientSession* session, long mode, NeoClassID classID,
                                     long key, RpcBlob* reply);
    static void ListBatchLogs(ClientSession* session, long mode, NeoID parentID, RpcBlob* reply);
    static long GetBatchStatus(ClientSession* session, NeoID batchID);
    // Throws 1168, changing nothing, when a batch is to execute now and has
    // no trigger item, and 259 when no link leads from a trigger item to a
    // step: the run would start nothing.
    static void SetBatchStatus(ClientSession* session, NeoID batchID, long status);
    // Copies the name into `name` (room for kMaxNameLength + 1 bytes).
    static void GetBatchName(ClientSession* session, NeoID batchID, char* name);
    static void ListUnregisteredAgents(ClientSession* session, RpcBlob* reply);
};

#endif
