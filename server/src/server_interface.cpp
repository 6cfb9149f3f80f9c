// The ServerInterface routines and their listener. Every routine returns 0
// and reports through its status: 0, a code a worker threw, the system error
// of a failed read or write of the database, 13 (ERROR_INVALID_DATA) for
// data the library refused, kStatusStopping once the server's stop has
// begun, or the thread's last system error for any other failure. A routine
// that changes stored objects answers 0 only once the change is committed
// to disk, and a failure only with nothing of the change left; a routine
// that reads them answers no change that may still be given up, and
// kStatusChangeUndecided when the disk has neither taken nor let go of one
// it would show for the disk wait.
#include <server/account_test.h>
#include <server/agent_updates.h>
#include <server/commit_group.h>
#include <server/object_access.h>
#include <server/rpc_listener.h>
#include <model/persist_base.h>
#include <service/pipe_listener.h>
#include <service/remote_call.h>
#include <service/thread_mediator.h>

#include <seguard/seguard.h>

#include <server_interface.h>

#include <stdio.h>
#include <string.h>

#include <deque>
#include <memory>

namespace {

CNeoDatabase* gServerDatabase;

// Refused: a text too long for where it goes, a console that cannot be
// bound, a full result queue.
const long kStatusRefused = 1;
// A console's host text goes into a 260-byte network address.
const size_t kMaxHostText = 259;
const LONG kFirstClientNumber = 12201;
const LONG kLastClientNumber = 12400;
volatile LONG gClientNumber = kFirstClientNumber - 1;

BOOL TextFits(const char* text, size_t limit)
{
    return text != NULL && strnlen(text, limit + 1) <= limit;
}

enum CallKind { kReads, kChanges };

// The commits of the change calls, shared by the calls that wait together.
CommitGroup gCommits;

// Calls inside DatabaseCall, and whether the server's stop has begun; the
// last call to leave after the stop began sets gCallsEnded.
volatile LONG gCallsInFlight;
volatile LONG gStopping;
HANDLE gCallsEnded = CreateEventA(NULL, TRUE, FALSE, NULL);

// The effects of the change calls whose bodies ended, in the order they
// ended (under the library lock): a call's effects are done, or dropped,
// once it is answered and every call before it has been, so that consoles
// hear of changes in the order they were made, whichever call's thread
// wakes first. Guarded by the library lock.
struct EffectsInTurn {
    std::shared_ptr<ChangeEffects> effects;
    bool answered = false;
    bool onDisk = false;
};
std::deque<std::shared_ptr<EffectsInTurn>> gEffectsInTurn;

// Under the library lock: settles the effects at the head of the turn whose
// calls are answered.
void SettleEffectsInTurn()
{
    while (!gEffectsInTurn.empty() && gEffectsInTurn.front()->answered) {
        std::shared_ptr<EffectsInTurn> first = gEffectsInTurn.front();
        gEffectsInTurn.pop_front();
        first->effects->Settle(first->onDisk);
    }
}

struct CallInFlight {
    CallInFlight() { InterlockedIncrement(&gCallsInFlight); }
    ~CallInFlight()
    {
        if (InterlockedDecrement(&gCallsInFlight) == 0 && gStopping)
            SetEvent(gCallsEnded);
    }
};

// Runs a body that uses a database, holding a ThreadMediatorGuard; once the
// stop has begun, a body that has not begun does not run. A body that
// changes stored objects either ends and the call waits, without the guard,
// until a commit has carried its changes to disk (or the commit group gives
// them up with its undo point, which it takes over), or fails part way and
// its changes are undone before the guard is left: a failed call leaves
// nothing of itself, and takes no part in a commit. The change's `effects`
// outside the database are done, under the guard again, only once it is on
// disk, after those of the changes made before it; for a change that is
// still undecided as the call is answered, once the group decides it.
template <class Body>
long DatabaseCall(Body body, CallKind kind = kReads,
                  const std::shared_ptr<ChangeEffects>& effects = nullptr)
{
    CallInFlight counted;
    if (gStopping)
        return kStatusStopping;
    auto unlessStopping = [&] {
        if (gStopping)
            throw kStatusStopping;
    };
    if (kind == kReads)
        return MediatedCall([&] {
            unlessStopping();
            body();
        });
    CommitGroup::Change change(gCommits);
    bool marked = false, ended = false;
    std::shared_ptr<EffectsInTurn> turn;
    long status = MediatedCall(
        [&] {
            unlessStopping();
            gServerDatabase->setUndoPoint();
            marked = true;
            body();
            ended = true;
        },
        [&] {
            if (!marked)
                return;
            if (!ended) {
                gServerDatabase->undoToPoint();
                return;
            }
            if (effects && !effects->Empty()) {
                turn = std::make_shared<EffectsInTurn>();
                turn->effects = effects;
                gEffectsInTurn.push_back(turn);
            }
            auto settle = [turn](bool onDisk) {
                turn->answered = true;
                turn->onDisk = onDisk;
                SettleEffectsInTurn();
            };
            change.BodyDone(turn ? std::function<void(bool)>(settle) : nullptr);
        });
    if (status == 0)
        status = change.WaitOnDisk();
    if (turn && !change.LeftUndecided())
        MediatedCall([&] {
            turn->answered = true;
            turn->onDisk = status == 0;
            SettleEffectsInTurn();
        });
    else if (!turn && effects && !effects->Empty())
        MediatedCall([&] { effects->Settle(false); });
    return status;
}

template <class Body>
long SessionCall(ServerInterfaceContext context, Body body)
{
    ClientSession* session = static_cast<ClientSession*>(context);
    return DatabaseCall([&] { body(session); });
}

// A session call that answers what stored objects hold. It answers only
// changes that can no longer be given up: while one that the read would see
// (`sees`, asked under the guard) may still be, the call waits until a
// change is decided, and reads again; once it has waited the disk wait
// since it arrived, it answers kStatusChangeUndecided: memory holds no
// other copy of what the file held before the change.
template <class Sees, class Body>
long ReadCall(ServerInterfaceContext context, Sees sees, Body body)
{
    // The waits between the reads are the call's too.
    CallInFlight counted;
    const DWORD arrivedAt = GetTickCount();
    for (;;) {
        bool undecided = false;
        unsigned long decided = 0;
        long status = SessionCall(context, [&](ClientSession* session) {
            decided = gCommits.Decided();
            {
                // Objects it reads are built in the server database.
                CFocusDatabases focus(gServerDatabase, gServerDatabase);
                undecided = sees();
            }
            if (!undecided)
                body(session);
        });
        if (!undecided || status != 0)
            return status;
        if (!gCommits.AwaitDecision(decided, arrivedAt))
            return kStatusChangeUndecided;
    }
}

// What a read sees: an object with everything under it, or the objects of a
// class.
auto Under(NeoID id)
{
    return [id] { return gServerDatabase->mayBeGivenUp(id) != FALSE; };
}
auto OfClass(NeoClassID classID)
{
    return [classID] { return gServerDatabase->mayBeGivenUpIn(classID) != FALSE; };
}

// A session call that changes stored objects: its 0 means on disk, and its
// body notes what it does outside the database in the effects it is given.
template <class Body>
long ChangeCall(ServerInterfaceContext context, Body body)
{
    ClientSession* session = static_cast<ClientSession*>(context);
    std::shared_ptr<ChangeEffects> effects = std::make_shared<ChangeEffects>();
    return DatabaseCall([&] { body(session, *effects); }, kChanges, effects);
}

// A read that answers with a blob; a failed call's blob is empty.
template <class Sees, class Body>
long ReplyCall(ServerInterfaceContext context, RpcBlob* reply, Sees sees, Body body)
{
    reply->size = 0;
    reply->data = NULL;
    long status = ReadCall(context, sees, body);
    if (status != 0) {
        MIDL_user_free(reply->data);
        reply->size = 0;
        reply->data = NULL;
    }
    return status;
}

unsigned ContextText(ServerInterfaceContext context)
{
    return (unsigned)(UINT_PTR)context;
}

// A session that ends, closed or run down, leaves no lock behind: a console
// that died mid-save would otherwise keep its object from every save.
void DeleteSession(ServerInterfaceContext context)
{
    ClientSession* session = static_cast<ClientSession*>(context);
    DatabaseCall([&] { ObjectAccess::ReleaseLocks(session); });
    DatabaseCall([&] { ClientSessionList::Delete(session); });
}

}  // namespace

RPC_STATUS StartRpcServer(CNeoDatabase* serverDatabase, const char* endpoint)
{
    gServerDatabase = serverDatabase;
    gCommits.SetDatabase(serverDatabase);
    gStopping = FALSE;
    ResetEvent(gCallsEnded);
    return StartPipeListener(ServerInterface_v1_0_s_ifspec, endpoint, 20);
}

void StopRpcServer()
{
    // The interface stays registered, so that a call arriving later is
    // answered that the server stops, not that the interface is unknown.
    gStopping = TRUE;
}

void EndRpcCalls(DWORD timeout)
{
    gCommits.Stop(kStatusStopping);
    CNeoCriticalRelease release;
    if (gCallsInFlight > 0)
        WaitForSingleObject(gCallsEnded, timeout);
}

void StopRpcListening()
{
    // The runtime ends its connections: no thread of it is left mid-call,
    // holding a lock that the program's end needs.
    RpcMgmtStopServerListening(NULL);
}

int OpenSessionCount()
{
    int count = 0;
    DatabaseCall([&] { count = ClientSessionList::Count(); });
    return count;
}

// A client that vanished without closing its session.
void ServerInterfaceRundown(ServerInterfaceContext context)
{
    DeleteSession(context);
}

void __RPC_USER ServerInterfaceContext_rundown(ServerInterfaceContext context)
{
    ServerInterfaceRundown(context);
}

LONG OpenSession(ServerInterfaceContext* context, RpcBlob*, LONG* status)
{
    *context = NULL;
    *status = DatabaseCall([&] {
        *context = ClientSessionList::Create(gServerDatabase);
        printf("Incoming connection received. Context handle: 0x%x\n", ContextText(*context));
        fflush(stdout);
    });
    return 0;
}

LONG CloseSession(ServerInterfaceContext* context)
{
    printf("Disconnecting context handle: 0x%x\n", ContextText(*context));
    fflush(stdout);
    DeleteSession(*context);
    *context = NULL;
    return 0;
}

LONG DeleteObjects(ServerInterfaceContext context, LONG count, LONG ids[], LONG* status)
{
    *status = ChangeCall(context, [&](ClientSession* session, ChangeEffects& effects) {
        ObjectAccess::DeleteObjects(session, count, ids, effects);
    });
    return 0;
}

LONG LockObjects(ServerInterfaceContext context, LONG count, LONG ids[], LONG* status)
{
    *status = SessionCall(context, [&](ClientSession* session) {
        ObjectAccess::LockObjects(session, count, ids);
    });
    return 0;
}

LONG UnlockObjects(ServerInterfaceContext context, LONG count, LONG ids[], LONG* status)
{
    *status = SessionCall(context, [&](ClientSession* session) {
        ObjectAccess::UnlockObjects(session, count, ids);
    });
    return 0;
}

LONG GetObjectsByClass(ServerInterfaceContext context, LONG mode, LONG classID, RpcBlob* image,
                       LONG* status)
{
    *status = ReplyCall(context, image, OfClass(classID), [&](ClientSession* session) {
        ObjectAccess::GetObjectsByClass(session, mode, classID, image);
    });
    return 0;
}

LONG AddObjects(ServerInterfaceContext context, RpcBlob* image, LONG, LONG[], LONG* status)
{
    *status = ChangeCall(context, [&](ClientSession* session, ChangeEffects&) {
        ObjectAccess::AddObjects(session, image);
    });
    return 0;
}

LONG StoreObjects(ServerInterfaceContext context, RpcBlob* image, LONG, LONG[], LONG* status)
{
    *status = ChangeCall(context, [&](ClientSession* session, ChangeEffects& effects) {
        ObjectAccess::StoreObjects(session, image, effects);
    });
    return 0;
}

LONG GetObjectByID(ServerInterfaceContext context, LONG classID, LONG id, RpcBlob* image,
                   LONG* status)
{
    *status = ReplyCall(context, image, Under(id), [&](ClientSession* session) {
        ObjectAccess::GetObjectByID(session, classID, id, image);
    });
    return 0;
}

LONG GetObjectByName(ServerInterfaceContext context, LONG classID, const char* name,
                     RpcBlob* image, LONG* status)
{
    // The name may be another's once a change is given up, and the object
    // found by it is sent with everything under it.
    auto sees = [&] {
        if (!TextFits(name, kMaxNameLength))
            return false;
        CNeoStringSelect byName(kTagName, name);
        CNeoRef<CNeoPersist> named(gServerDatabase->findObject(classID, &byName));
        return OfClass(classID)() || (named && Under(named->getID())());
    };
    *status = ReplyCall(context, image, sees, [&](ClientSession* session) {
        if (!TextFits(name, kMaxNameLength))
            throw (unsigned long)kStatusRefused;
        ObjectAccess::GetObjectByName(session, classID, name, image);
    });
    return 0;
}

LONG RenameObject(ServerInterfaceContext context, LONG id, const char* newName, LONG* status)
{
    *status = ChangeCall(context, [&](ClientSession* session, ChangeEffects& effects) {
        if (!TextFits(newName, kMaxNameLength))
            throw (unsigned long)kStatusRefused;
        ObjectAccess::RenameObject(session, id, newName, effects);
    });
    return 0;
}

LONG IsNameFree(ServerInterfaceContext context, LONG classID, const char* name, LONG* nameFree,
                LONG* status)
{
    *nameFree = 0;
    *status = ReadCall(context, OfClass(classID), [&](ClientSession* session) {
        if (!TextFits(name, kMaxNameLength))
            throw (unsigned long)kStatusRefused;
        *nameFree = ObjectAccess::IsNameFree(session, classID, name) ? 1 : 0;
    });
    return 0;
}

LONG NoOp(ServerInterfaceContext context, LONG, LONG, RpcBlob*, LONG* status)
{
    *status = SessionCall(context, [&](ClientSession* session) { session->GetSessionDatabase(); });
    return 0;
}

LONG PostProcessUpdate(ServerInterfaceContext, LONG processID, RpcBlob* result, LONG* status)
{
    // The result worker applies it; 0 once it is on disk, so that the agent
    // may forget the step. A disk that holds the commit up holds the agent's
    // call no longer than a change call's: the agent offers the result
    // again, and a result applied already is not applied twice.
    *status = result ? gAgentUpdates.Deliver(processID, result->data, result->size,
                                             CommitGroup::kDiskWaitMs, kStatusOutcomeUnknown)
                     : kStatusRefused;
    return 0;
}

LONG Ping(void)
{
    return 0;
}

LONG StopServerListening(void)
{
    // Only the service's own stop sequence ends the listener.
    return ERROR_ACCESS_DENIED;
}

LONG TestBatchLogon(const char* domain, const char* user, const char* password, LONG* status)
{
    SetLastError(0);
    HANDLE token = NULL;
    if (!LogonBatchUser(domain, user, password, &token)) {
        *status = LastErrorStatus();
        return 0;
    }
    Os<LogonCalls>().CloseToken(token);
    *status = 0;
    return 0;
}

LONG TestFileAccess(const char* domain, const char* user, const char* password, const char* file,
                    LONG* status)
{
    SetLastError(0);
    // OpenFile keeps the path in a fixed buffer.
    if (!TextFits(file, OFS_MAXPATHNAME - 1)) {
        *status = kStatusRefused;
        return 0;
    }
    LogonCalls& logon = Os<LogonCalls>();
    HANDLE token = NULL;
    if (!LogonBatchUser(domain, user, password, &token)) {
        *status = LastErrorStatus();
        return 0;
    }
    // With a token no thread can act as, the file is tried as the service's
    // own account.
    BOOL impersonating = logon.CanImpersonate();
    if (impersonating && !logon.Impersonate(token)) {
        *status = LastErrorStatus();
        logon.CloseToken(token);
        return 0;
    }
    OFSTRUCT details;
    *status = OpenFile(file, &details, OF_EXIST) == HFILE_ERROR ? LastErrorStatus() : 0;
    if (impersonating)
        logon.RevertToSelf();
    logon.CloseToken(token);
    return 0;
}

LONG GetServerEnvironment(RpcBlob* environment, LONG* status)
{
    environment->size = 0;
    environment->data = NULL;
    SetLastError(0);
    char* block = GetEnvironmentStringsA();
    if (block == NULL) {
        *status = LastErrorStatus();
        return 0;
    }
    // The block ends with two NUL bytes in a row.
    size_t length = 0;
    while (block[length] != 0 || block[length + 1] != 0)
        ++length;
    length += 2;
    BYTE* copy = static_cast<BYTE*>(MIDL_user_allocate(length));
    if (copy == NULL) {
        *status = kStatusNoMemory;
    } else {
        memcpy(copy, block, length);
        environment->size = (ULONG)length;
        environment->data = copy;
        *status = 0;
    }
    FreeEnvironmentStringsA(block);
    return 0;
}

LONG Reserved19(void)
{
    return 0;
}

LONG Reserved20(void)
{
    return 0;
}

LONG Reserved21(void)
{
    return 0;
}

LONG Reserved22(void)
{
    return 0;
}

LONG Reserved23(void)
{
    return 0;
}

LONG NextDocumentNumber(ServerInterfaceContext context, LONG* number, LONG* status)
{
    *number = 0;
    *status = ChangeCall(context, [&](ClientSession* session, ChangeEffects&) {
        *number = ObjectAccess::NextDocumentNumber(session);
    });
    return 0;
}

LONG NewObjectID(ServerInterfaceContext context, LONG* id, LONG* status)
{
    *id = 0;
    *status = SessionCall(context, [&](ClientSession* session) {
        *id = ObjectAccess::NewObjectID(session);
    });
    return 0;
}

LONG ListObjectNames(ServerInterfaceContext context, LONG mode, LONG classID, RpcBlob* list,
                     LONG* status)
{
    *status = ReplyCall(context, list, OfClass(classID), [&](ClientSession* session) {
        ObjectAccess::ListObjectNames(session, mode, classID, list);
    });
    return 0;
}

LONG ListObjectNamesByKey(ServerInterfaceContext context, LONG mode, LONG classID, LONG key,
                          RpcBlob* list, LONG* status)
{
    *status = ReplyCall(context, list, OfClass(classID), [&](ClientSession* session) {
        ObjectAccess::ListObjectNamesByKey(session, mode, classID, key, list);
    });
    return 0;
}

LONG ListBatchLogs(ServerInterfaceContext context, LONG mode, LONG parentID, RpcBlob* list,
                   LONG* status)
{
    *status = ReplyCall(context, list, Under(parentID), [&](ClientSession* session) {
        ObjectAccess::ListBatchLogs(session, mode, parentID, list);
    });
    return 0;
}

LONG GetBatchStatus(ServerInterfaceContext context, LONG batchID, LONG* batchStatus, LONG* status)
{
    *batchStatus = 0;
    *status = ReadCall(context, Under(batchID), [&](ClientSession* session) {
        *batchStatus = ObjectAccess::GetBatchStatus(session, batchID);
    });
    return 0;
}

LONG SetBatchStatus(ServerInterfaceContext context, LONG batchID, LONG batchStatus, LONG* status)
{
    *status = ChangeCall(context, [&](ClientSession* session, ChangeEffects&) {
        ObjectAccess::SetBatchStatus(session, batchID, batchStatus);
    });
    return 0;
}

LONG GetBatchName(ServerInterfaceContext context, LONG batchID, char name[256], LONG* status)
{
    name[0] = 0;
    *status = ReadCall(context, Under(batchID), [&](ClientSession* session) {
        ObjectAccess::GetBatchName(session, batchID, name);
    });
    return 0;
}

LONG RegisterConsole(handle_t, ServerInterfaceContext context, const char* host, const char*,
                     LONG* status)
{
    // Under the guard only so that the session cannot close meanwhile.
    *status = SessionCall(context, [&](ClientSession* session) {
        if (!TextFits(host, kMaxHostText) || !session->RegisterConsole(host))
            throw (unsigned long)kStatusRefused;
    });
    return 0;
}

LONG ListUnregisteredAgents(ServerInterfaceContext context, RpcBlob* list, LONG* status)
{
    *status = ReplyCall(context, list, OfClass(kClassAgent), [&](ClientSession* session) {
        ObjectAccess::ListUnregisteredAgents(session, list);
    });
    return 0;
}

LONG NextClientNumber(LONG* number, LONG* status)
{
    // Wrap and increment in one step: concurrent callers never share a number.
    LONG current, next;
    do {
        current = gClientNumber;
        next = current >= kLastClientNumber ? kFirstClientNumber : current + 1;
    } while (InterlockedCompareExchange(&gClientNumber, next, current) != current);
    *number = next;
    *status = 0;
    return 0;
}
