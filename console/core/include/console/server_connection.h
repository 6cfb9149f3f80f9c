// ServerConnection: the console's one link to its server. Every read, write,
// rename, deletion, status change, name list and account test of the console
// goes through one method here, each a thin wrapper around one procedure of
// ServerInterface.
//
// GUARANTEES
// - No wrapper throws or shows anything: failures come back as the result
//   the method's comment names. RPC faults are caught only by the guard
//   (seguard); a language-level exception inside a wrapper (a failed
//   reconnect, a damaged image or list) comes back as kLanguageException.
// - Before each call the server is pinged; a pipe that was lost (1727, 1753)
//   reconnects once. A session from before a server restart (the call
//   raises 6) reconnects once and the call runs again on the new session.
//   A reconnect that fails ends the wrapper without its call: with the
//   server's refusal of the session (kStatusStopping) when it answered,
//   else with kLanguageException; a server that is down gives the call's
//   own 1722.
// - A connect that fails keeps neither a binding nor a session. After a
//   reconnect that failed, each call connects first, until one works; only
//   Disconnect ends that.
// - Each database loaded from a reply keeps its own image: loading into one
//   database never changes another.
// - A failed NewObjectID gives 0, never a code that could pass as an ID.
// - A list is filled only from a whole, valid reply whose records are all
//   of the list's class; otherwise it stays as it was (an empty reply, the server having found nothing, counts as
//   damaged: kLanguageException).
// - Connect (re)starts the call-back server and registers this computer's
//   call-back endpoint with the server; when either fails the connection
//   still works, and GetCallbackFailure says why no event will come.
// - A reconnect goes to the machine of the last successful Connect, also
//   after a reconnect that failed. One that works is remembered until
//   TakeReconnected, and posts the notice message (SetReconnectNotice):
//   events sent while the console was cut off are lost.
// - A reconnect opens a new session, and the locks this console held end
//   with the old one: until they are unlocked, no store, deletion, rename
//   or lock is sent (kLocksEnded), so that nothing goes on as if they were
//   held.
// - After each call GetLinkFailure is 0 when the call reached the server,
//   otherwise the code of what kept it away (1722 for a server that is
//   down, or the code of the reconnect that failed).
//
// LIMITS
// - One connection per process: the stubs share one implicit binding. The
//   methods are not re-entrant; the console calls them from one thread at a
//   time.
#pragma once

#include <console/console_database.h>
#include <console/server_version.h>

#include <console_interface.h>
#include <server/server_client.h>

#include <zqdb32/zqdb32.h>

#include <string>
#include <vector>

// The exception code of a language-level exception that crosses a wrapper.
const long kLanguageException = (long)0xE06D7363;
// A change not sent because this console's locks ended with a renewed
// session.
const long kLocksEnded = (long)0xE0000001;

class ServerConnection
{
public:
    // `callbackEndpoint`: the pipe where this console hears the server. The
    // console's is the one fixed name; a program that connects beside a
    // console it starts (a benchmark) takes another, or the console would
    // find its own taken. The name is copied.
    explicit ServerConnection(const char* callbackEndpoint = CONSOLE_PIPE_ENDPOINT);
    virtual ~ServerConnection();
    ServerConnection(const ServerConnection&) = delete;
    ServerConnection& operator=(const ServerConnection&) = delete;

    // Binds to the server on `host` (an empty name is passed as it is),
    // opens a session and registers the call-back endpoint; disconnects
    // first when connected. 0, or the failing RPC status or exception code.
    long Connect(const char* host);
    // Closes the session and frees the binding; never fails. The last RPC
    // status (also the thread's last error when the close raised). No call
    // connects again by itself afterwards.
    long Disconnect();
    // Pings the server, reconnecting once when the pipe was lost, or
    // connects when the last reconnect failed; 1. Throws the integer 1727
    // when that reconnect fails.
    int Ping();
    // The message for a failed Connect; a server that is stopping is said
    // as ServerFailureText says it.
    static CString GetErrorText(long code);
    // What the console says when the server cannot be reached (`code`, the
    // link failure), when it was reached again after that, and when it
    // cannot call the console back (`code`, GetCallbackFailure).
    CString GetLostText(long code) const;
    // What it says when the server refused a list (`status`, a stop).
    CString GetListRefusedText(long status) const;
    CString GetReconnectedText() const;
    static CString GetCallbackText(long code);
    // TRUE for the RPC codes of a call that never reached the server.
    static BOOL IsLinkFailure(long code);

    // TRUE while a session is open.
    BOOL IsConnected() const { return m_connected; }
    // TRUE from a Connect that worked until Disconnect, also while a
    // reconnect that failed leaves no session: the next call connects.
    BOOL HasServer() const { return m_hasServer; }
    // Pings the server (reconnecting as every call does): 0 when it
    // answered, otherwise the link failure.
    long CheckServer();
    long GetLinkFailure() const { return m_linkFailure; }
    // 0 when the server calls this console back with its events; otherwise
    // the status of the failed call-back start or registration.
    long GetCallbackFailure() const { return m_callbackFailure; }
    // TRUE once after each reconnect made since the last call.
    BOOL TakeReconnected();
    // Where a reconnect posts `message` (NULL: nowhere).
    void SetReconnectNotice(HWND window, UINT message);
    const CString& GetHost() const { return m_host; }
    long GetClientNumber() const { return m_clientNumber; }

    // Loading wrappers: the reply replaces `target`'s objects (the caller's
    // in-memory database). The server's status, or an exception code.
    long GetObjectsByClass(CNeoDatabase* target, long mode, NeoClassID classID);
    long GetObjectByID(CNeoDatabase* target, NeoClassID classID, NeoID id);
    long GetObjectByName(CNeoDatabase* target, NeoClassID classID, const char* name);
    // Sends the whole database. The server's status, or an exception code.
    long StoreObjects(CNeoDatabase* source);
    // Sends an image (model/object_stream.h) as StoreObjects sends a
    // database's; the bytes are not kept.
    long StoreImage(const void* bytes, unsigned long length);
    long DeleteObjects(long count, const long* ids);
    // Locks the objects for this session: until it unlocks them or ends, no
    // other client stores, renames or deletes them or their parts. An object
    // another client holds answers kStatusBusy at once, and nothing is
    // locked. Unlocking releases this session's own locks only, and sends
    // nothing for locks that have ended. The server's status, or an
    // exception code.
    long LockObjects(long count, const long* ids);
    long UnlockObjects(long count, const long* ids);
    // TRUE while this console holds locks (LockObjects less UnlockObjects)
    // of a session that a reconnect has since replaced.
    BOOL LocksEnded() const;
    long RenameObject(NeoID id, const char* name);
    // The server's status, also set as the thread's last error; or an
    // exception code.
    long TestBatchLogon(const char* domain, const char* user, const char* password);
    long TestFileAccess(const char* domain, const char* user, const char* password,
                        const char* file);
    // 1 when no object of the class has the name; 0 otherwise and on a
    // failure (its code becomes the thread's last error).
    long IsNameFree(NeoClassID classID, const char* name);
    // The next number; an exception code on a failure, which also becomes
    // the last error.
    long NextDocumentNumber();
    // A new object ID; 0 on a failure, whose code becomes the last error.
    NeoID NewObjectID();
    // Archived lists (CSObjectNames, CSBatchLogDetails) appended to `list`:
    // 1; the server's status when it refused (kStatusStopping); or an
    // exception code, also when it found none. The list is unchanged but
    // for 1.
    long ListObjectNames(CObList& list, long mode, NeoClassID classID);
    long ListUnregisteredAgents(CObList& list);
    long ListBatchLogs(CObList& list, long mode, NeoID parentID);
    // The batch's status value; -1 on a failure, whose code becomes the
    // thread's last error (0 after a call that worked: -1 is also the
    // status of a batch in an internal error).
    long GetBatchStatus(NeoID batchID);
    // 0; the server's status (a refusal, kStatusNoTrigger or
    // kStatusNoStartStep for a batch to execute with no trigger or no step
    // to start) or an exception code on a failure,
    // which also becomes the last error.
    long SetBatchStatus(NeoID batchID, long requested);

private:
    template <class Stub>
    long CallServer(Stub stub, BOOL change = FALSE);
    template <class Stub>
    long CallForReply(RpcBlob& reply, LONG& status, Stub stub);
    template <class Stub>
    long CallForImage(CNeoDatabase* target, Stub stub);
    template <class Stub>
    long CallForList(CObList& list, CRuntimeClass* record, Stub stub);
    long ReceiveImage(CNeoDatabase* target, RpcBlob& reply);
    long LoadArchiveList(CObList& list, RpcBlob& reply, CRuntimeClass* record);
    void Reset();
    // Closes the session and frees the binding (Disconnect, keeping the
    // machine that a reconnect goes to).
    long Close();
    // Makes sure the call has a session: connects when the last reconnect
    // failed, else pings, reconnecting once when the pipe was lost. 0, or
    // what Reconnect gave.
    long Reach();
    // Connects to the last connected machine: 0, the server's refusal of
    // the session, or kLanguageException when it was not reached (the link
    // failure says why).
    long Reconnect();

    CString m_host;
    CString m_server;  // the host of the last successful Connect
    ServerInterfaceContext m_session;
    RpcBlob m_emptyBlob;
    BOOL m_connected;
    BOOL m_bound;
    BOOL m_hasServer;  // from a Connect that worked until Disconnect
    BOOL m_refused;  // the last Connect failed on the server's own refusal
    long m_clientNumber;
    long m_linkFailure;
    long m_callbackFailure;
    BOOL m_reconnected;
    HWND m_noticeWindow;
    UINT m_noticeMessage;
    std::string m_callbackEndpoint;
    long m_sessionNumber;  // counts the sessions opened
    std::vector<long> m_lockedIds;
    long m_lockedSession;  // the session number of the locks held
};

// The console's connection, created and deleted by the application.
extern ServerConnection* gServerConnection;

// After a call of the connection that returned `status`: when it failed
// because the server could not be reached (the call's link failure, also
// when the reconnect before it failed), says so in a box and returns TRUE;
// else FALSE, without a word. For commands whose other results are not shown.
BOOL SayWhenServerLost(long status);
// After a list that was not read (`status`, neither done nor "none"): says
// that what was last read from the server stays shown, and why.
void SayListNotRead(long status);

// Words for a call of the connection that failed with `status`, asked right
// after it: the lost server's text (GetLostText) when the call did not reach
// it, what the server's own refusals mean (and a full disk on the server,
// which keeps nothing of the call), otherwise the system's text for the
// code, with the code.
CString ServerFailureText(long status);

// A new object ID from the server for a new `what` ("Trigger"). 0 when the
// server gave none, after saying why in a box and that the new `what` has
// been ignored: an object without the server's ID could never be stored.
NeoID NewObjectIDFor(const char* what);

// A save's turn at its object on the server: from just before the last
// read of its comparison (MayStoreAgain) to the end of its store and its
// deletions, the console holds the server's lock on the object, so that no
// other client changes the object in between, and another console's save
// of it waits for its turn. The lock is never held over a question to the
// user. It ends with the turn's scope, or with the console's session; a
// session renewed meanwhile ends it, and the store is then refused
// (kLocksEnded), the work kept for the next save to compare again.
class SaveTurn
{
public:
    explicit SaveTurn(NeoID id) : m_id(id), m_locked(FALSE) {}
    ~SaveTurn() { Unlock(); }
    SaveTurn(const SaveTurn&) = delete;
    SaveTurn& operator=(const SaveTurn&) = delete;

    NeoID GetID() const { return m_id; }
    // Locks the object, waiting while another client holds it, at most the
    // wait (a minute; tests shorten it): 0, kStatusBusy when it was held all
    // that time, or the failure of the call.
    long Lock();
    void Unlock();
    // The object with its parts as the comparison last read it: what the
    // store goes over.
    CNeoDatabase* Read() { return m_read.get(); }
    // Sets the wait; the wait it replaces.
    static DWORD SetWait(DWORD ms);

private:
    NeoID m_id;
    BOOL m_locked;
    ConsoleDatabase m_read;
};

// Right before a save stores an object (class, the turn's ID) that its
// window read from the server (`read`) and shows as `local` (its database),
// takes the save's turn and reads the object again. When the server no
// longer has it (another console deleted it), says so of `what` ("The
// Schedule \"Weekdays\"") and asks whether to store it anew; when another
// client stored a change to it since `read`, says so and asks whether to
// store this window's version over it. That version is stored whole: the
// parts added elsewhere since `read` (the uppermost of each added branch, as
// the server deletes a part with its parts) are named in the question and
// given in `addedElsewhere` (NULL: the object has no parts), for the store to
// delete. The turn is given up for each question, in which others may
// store: after a Yes it is taken again, the object read again, and a new
// change asked about. When the turn cannot be had or the object cannot be
// read, says so with the failure. TRUE: store, in the turn (also for an
// object never read, `read` unknown); FALSE: store nothing.
BOOL MayStoreAgain(NeoClassID classID, SaveTurn& turn, const ServerVersion& read, CNeoDatabase* local,
                   const CString& what, std::vector<long>* addedElsewhere);

// After a status change that returned `status`: a failure is said in a box
// (ServerFailureText). TRUE when the server could not be reached, so that
// no more changes are tried.
BOOL SayWhenStatusFailed(long status);

// The line before the names of the steps that no agent can run.
extern const char kStepsWithoutAgents[];
// Appends the names of the steps of the batch `batchID` in `database` (its
// definitions, in database order) that no agent can run: their Agents page
// names none, or only agents the server no longer holds (deleted, perhaps
// made again as a new agent). When the server's agents cannot be read, the
// steps that name none.
void FindStepsWithoutAgent(CNeoDatabase* database, NeoID batchID, CStringArray& names);
// Execute Now of a stored batch: its status change, said as
// SayWhenStatusFailed says it; once it is started, a warning that names the
// steps that no agent can run (each that the run reaches ends without
// running, saying so in the run log). TRUE when the server could not be
// reached.
BOOL ExecuteBatchNow(NeoID batchID);
