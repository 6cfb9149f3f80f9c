/*
 * Keeps the console's RPC session with the server and turns each request into a guarded stub call,
 * with the message texts and save checks built on top. Connect binds the interface, opens a
 * session, starts the console's callback server and registers it; Close ends the session and
 * unbinds. Requests go through CallServer, which first reaches the server, reconnecting to the
 * remembered host when the session is closed or the server no longer answers. It retries once on a
 * stale session handle and records in m_linkFailure whether a failure was a lost link, which the
 * message functions then prefer over the status. Locks are tagged with a session number that each
 * successful connect increases, so changes are refused with kLocksEnded once a reconnect has ended
 * them. SaveTurn and MayStoreAgain lock an object, read it again and ask the user before storing
 * over changes made elsewhere.
 */
#include <console/server_connection.h>

#include <console/console_database.h>
#include <console/console_rpc.h>
#include <console/utility.h>

#include "close_session.h"

#include <server/transfer_records.h>

#include <model/batch.h>
#include <model/object_stream.h>
#include <model/steps.h>

#include <seguard/seguard.h>

#include <algorithm>
#include <set>
#include <vector>

// The connection that the free functions and SaveTurn below go through; with it NULL, most of them
// give up or answer as if nothing were known.
ServerConnection* gServerConnection = NULL;

namespace
{
// A context handle from before a server restart.
const DWORD kStaleSession = ERROR_INVALID_HANDLE;

// What the console says of every refusal of a server that is stopping.
const char kStoppingText[] = "The server is stopping: it did not carry out the request, and nothing was changed. "
                             "Try again once it has been started again.";

// The format with its one value.
template <class Value>
CString Formatted(const char* format, Value value)
{
    CString text;
    text.Format(format, value);
    return text;
}

// Frees what a stub returned in a reply blob.
void FreeReply(RpcBlob& reply)
{
    // The pointer and size are cleared so that a second call on the same blob frees nothing twice,
    // as CallForReply relies on before each stub run.
    if (reply.data != NULL)
        MIDL_user_free(reply.data);
    reply.data = NULL;
    reply.size = 0;
}

// The committed image of `source` as a blob (its bytes, not copied): 0, or
// kLanguageException when the commit failed.
long WriteBlob(CNeoDatabase* source, RpcBlob& image)
{
    try {
        CNeoLock lock;
        CFocusDatabases focus(source, source);
        unsigned long length = 0;
        image.data = const_cast<BYTE*>(GetImageBytes(source, &length));
        image.size = length;
    } catch (CException* e) {
        // A CException from the commit is deleted here and reported only as kLanguageException.
        e->Delete();
        return kLanguageException;
    }
    return 0;
}
}  // namespace

ServerConnection::ServerConnection(const char* callbackEndpoint)
    : m_bound(FALSE), m_hasServer(FALSE), m_refused(FALSE), m_linkFailure(0), m_reconnected(FALSE), m_noticeWindow(NULL),
      m_noticeMessage(0), m_callbackEndpoint(callbackEndpoint), m_sessionNumber(0), m_lockedSession(0)
{
    // Reset clears only per-session state; m_sessionNumber and m_lockedSession are set once in the
    // initializer list and keep their values across reconnects, which LocksEnded relies on.
    Reset();
}

ServerConnection::~ServerConnection()
{
    // A connection that never bound has nothing to close.
    if (m_connected || m_bound)
        Close();
}

void ServerConnection::Reset()
{
    m_connected = FALSE;
    m_session = NULL;
    m_emptyBlob.size = 0;
    m_emptyBlob.data = NULL;
    m_host.Empty();
    m_clientNumber = 0;
    m_callbackFailure = 0;
}

long ServerConnection::Connect(const char* host)
{
    // Any earlier binding is closed first, so one ServerConnection holds at most one session.
    if (m_connected || m_bound) {
        Close();
        Reset();
    }
    // m_refused tells Reconnect whether a failure below was the server's own status rather than
    // the link; it is cleared so an earlier refusal does not carry over.
    m_refused = FALSE;
    CNeoCriticalRelease release;
    // On a bind failure the RPC status is returned as it is and m_bound stays FALSE, so a later
    // Close skips unbinding.
    RPC_STATUS bound = BindServerInterface(host);
    if (bound != RPC_S_OK) {
        m_connected = FALSE;
        return bound;
    }
    m_bound = TRUE;
    LONG number = 0, status = 0;
    // One guard covers both calls, so an exception raised in NextClientNumber also skips
    // OpenSession.
    DWORD code = Guarded([&] {
        NextClientNumber(&number, &status);
        OpenSession(&m_session, &m_emptyBlob, &status);
    });
    m_clientNumber = number;
    if (code != kNothingRaised || status != 0) {
        // No binding stays without its session: the next call connects
        // anew rather than reach the server with none.
        m_refused = code == kNothingRaised;
        Close();
        // For example, a raised RPC_S_SERVER_UNAVAILABLE is returned as that code with m_refused
        // FALSE, while a nonzero status such as kStatusStopping is returned with m_refused TRUE.
        return code != kNothingRaised ? (long)code : (long)status;
    }
    // A failure to start the callback server does not fail Connect: it is kept in
    // m_callbackFailure for GetCallbackText, and the session is used without live notices.
    m_callbackFailure = StartConsoleRpcServer(m_clientNumber, m_callbackEndpoint.c_str());
    char computer[260] = "";
    GetLocalComputerName(computer, sizeof computer);
    status = 0;
    // The console that serves the endpoint hears the server already; this
    // session's registration would send it every event twice.
    code = m_callbackFailure == RPC_S_DUPLICATE_ENDPOINT ? kNothingRaised : Guarded([&] {
        RegisterConsole(ServerInterface_Binding, m_session, computer, m_callbackEndpoint.c_str(),
                        &status);
    });
    if (code != kNothingRaised) {
        Close();
        return code;
    }
    // A refused registration counts as a callback failure only when the callback server started;
    // an earlier start failure keeps its own code.
    if (m_callbackFailure == 0)
        m_callbackFailure = status;
    m_connected = TRUE;
    // Each successful connect gets a new session number; locks taken under the previous one are
    // then reported ended by LocksEnded.
    ++m_sessionNumber;
    m_host = host;
    // Close empties m_host, but m_server and m_hasServer keep the host so that Reach can reconnect
    // after a lost session.
    m_server = host;
    m_hasServer = TRUE;
    m_linkFailure = 0;
    return 0;
}

long ServerConnection::Disconnect()
{
    // Clearing m_hasServer stops Reach from reconnecting on its own after a disconnect the user
    // asked for.
    m_hasServer = FALSE;
    return Close();
}

long ServerConnection::Close()
{
    m_host.Empty();
    CNeoCriticalRelease release;
    // The session is closed before the binding it travels over is released.
    long last = CloseRemoteSession(m_session, [&] { CloseSession(&m_session); });
    if (m_bound)
        UnbindServerInterface();
    m_bound = FALSE;
    m_connected = FALSE;
    return last;
}

int ServerConnection::Ping()
{
    // Unlike the other calls, Ping reports failure by throwing the RPC code as an int.
    if (Reach() != 0)
        throw (int)RPC_S_CALL_FAILED_DNE;
    return 1;
}

long ServerConnection::Reach()
{
    // A connection that was closed, for example by a failed Connect, but still has a host is
    // opened again before anything is sent.
    if (!m_connected && m_hasServer)
        return Reconnect();
    DWORD code = Guarded([] { ::Ping(); });
    // Only these three codes, which mean the server or its interface is gone, lead to a reconnect;
    // any other Ping failure gives 0 here and is left to the call that follows.
    if (code == RPC_S_CALL_FAILED_DNE || code == EPT_S_NOT_REGISTERED || code == RPC_S_UNKNOWN_IF)
        return Reconnect();
    return 0;
}

long ServerConnection::Reconnect()
{
    // A copy: Connect empties the names it is given.
    CString server = m_server;
    long code = Connect(server);
    if (code == 0 && !m_connected)
        code = RPC_S_CALL_FAILED_DNE;
    if (code != 0) {
        // The server's own refusal (it is stopping) is the call's answer.
        if (m_refused)
            return code;
        // The link failure is stored for GetLinkFailure and the caller sees kLanguageException,
        // which ServerFailureText replaces with the lost-server text while m_linkFailure is
        // nonzero.
        m_linkFailure = code;
        return kLanguageException;
    }
    // The flag waits for TakeReconnected; the posted message lets a window read its data again
    // without polling.
    m_reconnected = TRUE;
    if (m_noticeWindow != NULL)
        ::PostMessage(m_noticeWindow, m_noticeMessage, 0, 0);
    return 0;
}

BOOL ServerConnection::IsLinkFailure(long code)
{
    // Codes that mean the server could not be reached; CallServer keeps one of these in
    // m_linkFailure, and any other code counts as the server's answer.
    switch (code) {
    case RPC_S_SERVER_UNAVAILABLE:
    case RPC_S_SERVER_TOO_BUSY:
    case RPC_S_CALL_FAILED:
    case RPC_S_CALL_FAILED_DNE:
    case EPT_S_NOT_REGISTERED:
    case RPC_S_COMM_FAILURE:
    // The server's pipe is still open but it no longer serves its
    // interface: it is ending, between the end of its listening and its exit.
    case RPC_S_UNKNOWN_IF:
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL ServerConnection::TakeReconnected()
{
    // Reads and clears in one step, so each reconnect is reported once.
    BOOL reconnected = m_reconnected;
    m_reconnected = FALSE;
    return reconnected;
}

void ServerConnection::SetReconnectNotice(HWND window, UINT message)
{
    m_noticeWindow = window;
    m_noticeMessage = message;
}

long ServerConnection::CheckServer()
{
    // A session call: it reaches the server's sessions, not only its pipe.
    LONG value = 0, status = 0;
    // The call's code and status are not used: only m_linkFailure is returned, 0 whenever the
    // server answered in any way.
    CallServer([&] { ::GetBatchStatus(m_session, 0, &value, &status); });
    return m_linkFailure;
}

CString ServerConnection::GetLostText(long code) const
{
    // The link failure's own text follows the notice, for example the busy text from GetErrorText
    // for RPC_S_SERVER_TOO_BUSY.
    return Formatted("The server on %s cannot be reached. What was last read from it stays shown "
                     "until it answers again.\n\n",
                     (LPCTSTR)m_server) +
           GetErrorText(code);
}

CString ServerConnection::GetListRefusedText(long status) const
{
    return Formatted("The server on %s did not list its objects. What was last read from it stays "
                     "shown until it answers again.\n\n",
                     (LPCTSTR)m_server) +
           ServerFailureText(status);
}

CString ServerConnection::GetReconnectedText() const
{
    return Formatted("The connection to the server on %s was lost and has been made again. "
                     "Changes made while it was lost are read again now.",
                     (LPCTSTR)m_server);
}

CString ServerConnection::GetCallbackText(long code)
{
    // This code comes from StartConsoleRpcServer when another console holds the endpoint; Connect
    // then skips registration, so the text names the other console rather than a server failure.
    if (code == RPC_S_DUPLICATE_ENDPOINT)
        return "Another console on this computer takes the server's notices (" CONSOLE_PIPE_ENDPOINT
               "), so this console is not updated live: batches, statuses and names changed "
               "elsewhere show only after Refresh (F5).";
    return Formatted("The server cannot tell this console about changes: batches, statuses and "
                     "names changed elsewhere show only after Refresh (F5). Error code: %d",
                     (int)code);
}

CString ServerConnection::GetErrorText(long code)
{
    const char* format;
    switch (code) {
    // A stopping server gets the same text here as in ServerFailureText, without an error code.
    case (long)kStatusStopping:
        return kStoppingText;
    case RPC_S_CANT_CREATE_ENDPOINT:
        format = "Unable to connect to server or create endpoint. Error code: %d";
        break;
    case RPC_S_SERVER_UNAVAILABLE:
    case EPT_S_NOT_REGISTERED:
        format = "Unable to connect to server. Error code: %d";
        break;
    case RPC_S_SERVER_TOO_BUSY:
        format = "The server is busy, try again later. Error code: %d";
        break;
    default:
        format = "An unknown error has occured. Error code: %d";
        break;
    }
    return Formatted(format, (int)code);
}

BOOL ServerConnection::LocksEnded() const
{
    // For example, locks taken at session 3 are ended once a reconnect makes it 4, and stay ended
    // until UnlockObjects empties the list; LockObjects, sent as a change, is refused meanwhile.
    return !m_lockedIds.empty() && m_lockedSession != m_sessionNumber;
}

// Reaches the server (Reach), then runs the stub under the guard; a stale
// session reconnects once and the stub runs again. 0, the stub's RPC code,
// the server's refusal of a new session, or kLanguageException. A `change`
// is not sent once this console's locks have ended with a renewed session:
// kLocksEnded. Keeps whether the call reached the server (GetLinkFailure).
template <class Stub>
long ServerConnection::CallServer(Stub stub, BOOL change)
{
    CNeoCriticalRelease release;
    long code = 0;
    // Cleared first, so a code left by an earlier call does not reach the message functions.
    m_linkFailure = 0;
    try {
        code = Reach();
        if (code != 0)
            return code;
        // Checked after Reach, since Reach may just have reconnected and renumbered the session.
        if (change && LocksEnded())
            return kLocksEnded;
        code = (long)Guarded(stub);
        // There is only one retry: a second stale handle is returned as the stub's code.
        if (code == kStaleSession) {
            code = Reconnect();
            if (code != 0)
                return code;
            if (change && LocksEnded())
                return kLocksEnded;
            code = (long)Guarded(stub);
        }
    } catch (...) {
        // Any C++ exception from Reach or the stub ends here; m_linkFailure keeps whatever
        // Reconnect stored.
        return kLanguageException;
    }
    m_linkFailure = IsLinkFailure(code) ? code : 0;
    return code;
}

// Opens a reply as the image of `target`, which keeps the bytes as its own.
long ServerConnection::ReceiveImage(CNeoDatabase* target, RpcBlob& reply)
{
    long result = 0;
    // An empty reply loads nothing and counts as success, leaving target as it was.
    if (reply.size != 0 && reply.data != NULL) {
        try {
            CNeoLock lock;
            LoadImage(target, reply.data, reply.size);
        } catch (CException* e) {
            e->Delete();
            result = kLanguageException;
        } catch (...) {
            result = kLanguageException;
        }
    }
    // The reply is freed on every path, so the caller must not use it afterwards.
    FreeReply(reply);
    return result;
}

// Appends the records of an archived list, each of class `record`; the list
// is unchanged when the reply is empty or damaged, or holds anything else.
long ServerConnection::LoadArchiveList(CObList& list, RpcBlob& reply, CRuntimeClass* record)
{
    // 1 means loaded; records go to a local list first, so a bad reply never leaves `list` half
    // appended.
    long result = 1;
    CObList loaded;
    try {
        if (reply.size == 0 || reply.data == NULL)
            result = kLanguageException;
        else
            LoadTransferList(reply.data, reply.size, loaded);
        // Every record is checked against `record`; the first mismatch ends the loop.
        for (POSITION at = loaded.GetHeadPosition(); at != NULL && result == 1;) {
            CObject* loadedRecord = loaded.GetNext(at);
            if (loadedRecord == NULL || !loadedRecord->IsKindOf(record))
                result = kLanguageException;
        }
    } catch (CException* e) {
        e->Delete();
        result = kLanguageException;
    } catch (...) {
        result = kLanguageException;
    }
    FreeReply(reply);
    // On success `list` takes the records' pointers; otherwise DeleteTransferList disposes of the
    // loaded ones.
    if (result == 1)
        list.AddTail(&loaded);
    else
        DeleteTransferList(loaded);
    return result;
}

// Calls a stub that answers with a reply blob and a status; on a failure
// the reply is freed and its code returned.
template <class Stub>
long ServerConnection::CallForReply(RpcBlob& reply, LONG& status, Stub stub)
{
    // The reply is freed before each run of the stub, because CallServer may run it twice after a
    // stale session and would otherwise overwrite the first reply unfreed.
    long code = CallServer([&] {
        FreeReply(reply);
        stub(reply, status);
    });
    if (code != 0)
        FreeReply(reply);
    return code;
}

// The reply opens as `target`'s image: the status, or the code of what
// failed.
template <class Stub>
long ServerConnection::CallForImage(CNeoDatabase* target, Stub stub)
{
    RpcBlob reply = {0, NULL};
    // status starts at -1, so a stub that never sets it is not read as success.
    LONG status = -1;
    long code = CallForReply(reply, status, stub);
    if (code == 0)
        code = ReceiveImage(target, reply);
    // A transport or load failure comes before the server's status; with both 0 the result is the
    // status, for example kStatusNotFound for an object the server does not hold.
    return code != 0 ? code : status;
}

// The reply is an archived list: 1, the server's refusal (a stop), or the
// code of what failed. An empty reply tells "none", also with the status
// that says so.
template <class Stub>
long ServerConnection::CallForList(CObList& list, CRuntimeClass* record, Stub stub)
{
    RpcBlob reply = {0, NULL};
    LONG status = -1;
    long code = CallForReply(reply, status, stub);
    // kStatusNotFound is treated like 0 and goes on to LoadArchiveList; any other status is
    // returned and its reply freed.
    if (code == 0 && status != 0 && status != (LONG)kStatusNotFound) {
        FreeReply(reply);
        code = status;
    }
    return code != 0 ? code : LoadArchiveList(list, reply, record);
}

long ServerConnection::GetObjectsByClass(CNeoDatabase* target, long mode, NeoClassID classID)
{
    return CallForImage(target, [&](RpcBlob& reply, LONG& status) {
        ::GetObjectsByClass(m_session, mode, classID, &reply, &status);
    });
}

long ServerConnection::GetObjectByID(CNeoDatabase* target, NeoClassID classID, NeoID id)
{
    return CallForImage(target, [&](RpcBlob& reply, LONG& status) {
        ::GetObjectByID(m_session, classID, id, &reply, &status);
    });
}

long ServerConnection::GetObjectByName(CNeoDatabase* target, NeoClassID classID, const char* name)
{
    return CallForImage(target, [&](RpcBlob& reply, LONG& status) {
        ::GetObjectByName(m_session, classID, name, &reply, &status);
    });
}

long ServerConnection::StoreObjects(CNeoDatabase* source)
{
    RpcBlob image = {0, NULL};
    // A commit failure is returned without contacting the server.
    if (WriteBlob(source, image) != 0)
        return kLanguageException;
    return StoreImage(image.data, image.size);
}

long ServerConnection::StoreImage(const void* bytes, unsigned long length)
{
    RpcBlob image = {length, static_cast<BYTE*>(const_cast<void*>(bytes))};
    LONG status = -1;
    // Sent as a change, so it is refused with kLocksEnded once this console's locks have ended
    // with a reconnect; DeleteObjects and RenameObject do the same.
    long code = CallServer([&] { ::StoreObjects(m_session, &image, 0, NULL, &status); }, TRUE);
    return code != 0 ? code : status;
}

long ServerConnection::DeleteObjects(long count, const long* ids)
{
    LONG status = -1;
    long code = CallServer(
        [&] { ::DeleteObjects(m_session, count, const_cast<LONG*>((const LONG*)ids), &status); }, TRUE);
    return code != 0 ? code : status;
}

long ServerConnection::LockObjects(long count, const long* ids)
{
    LONG status = -1;
    long code = CallServer(
        [&] { ::LockObjects(m_session, count, const_cast<LONG*>((const LONG*)ids), &status); }, TRUE);
    // Only a lock the server granted is remembered, under the current session number; ids are
    // appended, so an id locked twice appears twice, and UnlockObjects removes every copy.
    if (code == 0 && status == 0) {
        m_lockedSession = m_sessionNumber;
        m_lockedIds.insert(m_lockedIds.end(), ids, ids + count);
    }
    return code != 0 ? code : status;
}

long ServerConnection::UnlockObjects(long count, const long* ids)
{
    // Locks that ended with a renewed session have nothing left to release.
    const BOOL ended = LocksEnded();
    // Ids are dropped from the local list before the server is asked, so a failed unlock call
    // still forgets them.
    for (long i = 0; i < count; ++i)
        m_lockedIds.erase(std::remove(m_lockedIds.begin(), m_lockedIds.end(), ids[i]), m_lockedIds.end());
    if (ended)
        return 0;
    LONG status = -1;
    // Not sent as a change, so a reconnect during the call does not turn the unlock into
    // kLocksEnded.
    long code = CallServer(
        [&] { ::UnlockObjects(m_session, count, const_cast<LONG*>((const LONG*)ids), &status); });
    return code != 0 ? code : status;
}

long ServerConnection::RenameObject(NeoID id, const char* name)
{
    LONG status = -1;
    long code = CallServer([&] { ::RenameObject(m_session, id, name, &status); }, TRUE);
    return code != 0 ? code : status;
}

long ServerConnection::TestBatchLogon(const char* domain, const char* user, const char* password)
{
    LONG status = -1;
    long code = CallServer([&] { ::TestBatchLogon(domain, user, password, &status); });
    if (code != 0)
        return code;
    // The server's status is also set as the last error; a failed call leaves the last error
    // untouched.
    SetLastError(status);
    return status;
}

long ServerConnection::TestFileAccess(const char* domain, const char* user, const char* password,
                                      const char* file)
{
    LONG status = -1;
    long code = CallServer([&] { ::TestFileAccess(domain, user, password, file, &status); });
    if (code != 0)
        return code;
    SetLastError(status);
    return status;
}

long ServerConnection::IsNameFree(NeoClassID classID, const char* name)
{
    LONG nameFree = 0, status = -1;
    long code = CallServer([&] { ::IsNameFree(m_session, classID, name, &nameFree, &status); });
    // A failed call answers 0, i.e. not free, with the code as the last error; only the call's
    // code is looked at.
    if (code != 0) {
        SetLastError(code);
        return 0;
    }
    return nameFree;
}

long ServerConnection::NextDocumentNumber()
{
    LONG number = 0, status = -1;
    long code = CallServer([&] { ::NextDocumentNumber(m_session, &number, &status); });
    // A failed call returns its code and sets it as the last error; on success the number is
    // returned without looking at the status.
    if (code != 0) {
        SetLastError(code);
        return code;
    }
    return number;
}

NeoID ServerConnection::NewObjectID()
{
    LONG id = 0, status = -1;
    long code = CallServer([&] { ::NewObjectID(m_session, &id, &status); });
    // Here a nonzero server status also fails; 0 is the failure answer, with the cause as the last
    // error, which NewObjectIDFor reads.
    if (code == 0 && status != 0)
        code = status;
    if (code != 0) {
        SetLastError(code);
        return 0;
    }
    return id;
}

long ServerConnection::ListObjectNames(CObList& list, long mode, NeoClassID classID)
{
    return CallForList(list, RUNTIME_CLASS(CSObjectNames), [&](RpcBlob& reply, LONG& status) {
        ::ListObjectNames(m_session, mode, classID, &reply, &status);
    });
}

long ServerConnection::ListUnregisteredAgents(CObList& list)
{
    return CallForList(list, RUNTIME_CLASS(CSObjectNames), [&](RpcBlob& reply, LONG& status) {
        ::ListUnregisteredAgents(m_session, &reply, &status);
    });
}

long ServerConnection::ListBatchLogs(CObList& list, long mode, NeoID parentID)
{
    return CallForList(list, RUNTIME_CLASS(CSBatchLogDetails), [&](RpcBlob& reply, LONG& status) {
        ::ListBatchLogs(m_session, mode, parentID, &reply, &status);
    });
}

long ServerConnection::GetBatchStatus(NeoID batchID)
{
    LONG value = -1, status = -1;
    long code = CallServer([&] { ::GetBatchStatus(m_session, batchID, &value, &status); });
    if (code == 0)
        code = status;
    // The last error is set on every path, 0 on success; a failure answers -1.
    SetLastError(code);
    return code != 0 ? -1 : value;
}

long ServerConnection::SetBatchStatus(NeoID batchID, long requested)
{
    LONG status = -1;
    long code = CallServer([&] { ::SetBatchStatus(m_session, batchID, requested, &status); });
    // The call's code and the server's status come back as one value; for example, a refusal with
    // kStatusStopping is returned as that value.
    if (code == 0)
        code = status;
    SetLastError(code);
    return code;
}

BOOL SayWhenServerLost(long status)
{
    // Only a failed status whose cause was a lost link gets the message; TRUE tells the caller it
    // was shown.
    if (status == 0 || gServerConnection == NULL || gServerConnection->GetLinkFailure() == 0)
        return FALSE;
    AfxMessageBox(gServerConnection->GetLostText(gServerConnection->GetLinkFailure()),
                  MB_OK | MB_ICONEXCLAMATION);
    return TRUE;
}

void SayListNotRead(long status)
{
    if (gServerConnection == NULL)
        return;
    const long lost = gServerConnection->GetLinkFailure();
    // A lost link comes first; otherwise the status is taken as the server's refusal.
    const CString text =
        lost != 0 ? gServerConnection->GetLostText(lost) : gServerConnection->GetListRefusedText(status);
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

CString ServerFailureText(long status)
{
    // Whatever status is passed, a recorded link failure gives the lost-server text instead, for
    // example for kLanguageException after a failed reconnect.
    if (gServerConnection != NULL && gServerConnection->GetLinkFailure() != 0)
        return gServerConnection->GetLostText(gServerConnection->GetLinkFailure());
    switch (status)
    {
    case (long)kStatusNotFound:
        return "The server has no such object: it was deleted there, perhaps from another console.";
    case (long)kStatusBusy:
        return "The object is busy on the server: another client has locked it. Try again later.";
    case (long)kStatusNoMemory:
        return "The server did not have the memory for its answer.";
    case (long)kStatusInvalidData:
        return "The server could not carry out the change: the data of an object, as sent or as "
               "stored on the server, is not valid there (for example, an object sent with the ID "
               "of a stored object of another kind).";
    case (long)kStatusNoTrigger:
        return "The batch job has no trigger to start it: add a trigger, link it to the step that runs "
               "first, save, and start the batch job again.";
    case (long)kStatusNoStartStep:
        return "The batch job has no step to start: no link leads from its trigger to a step. "
               "Link the trigger to the step that runs first, save, and start the batch job again.";
    case (long)kStatusPasswordNotKnown:
        return "The server was not given the password of a run-as account. Type the account's "
               "password and save again.";
    case (long)kStatusStopping:
        return kStoppingText;
    case ERROR_DISK_FULL:
        return "The server's disk is full: nothing was changed. Free space on the server's disk "
               "and try again.";
    case kLanguageException:
        return "The server's answer could not be read.";
    case kLocksEnded:
        return "The connection to the server was lost and made again meanwhile, which ended this console's "
               "lock on the object: the change was not sent, as another console may have changed the object "
               "since. Save again to compare it with what the server holds now.";
    default:
        // Other codes use the system's message text with the number appended.
        return SystemErrorText(status) + Formatted(" (error %ld)", status);
    }
}

NeoID NewObjectIDFor(const char* what)
{
    const NeoID id = gServerConnection != NULL ? gServerConnection->NewObjectID() : 0;
    // 0 is NewObjectID's failure answer; its cause is read back from the last error that
    // NewObjectID set.
    if (id == 0)
        AfxMessageBox(Formatted("The server did not give an ID for the new %s.\n\n", what) +
                          ServerFailureText((long)::GetLastError()) +
                          Formatted("\n\nThe new %s has been ignored.", what),
                      MB_OK | MB_ICONEXCLAMATION);
    return id;
}

BOOL SayWhenStatusFailed(long status)
{
    if (status == 0)
        return FALSE;
    AfxMessageBox(ServerFailureText(status), MB_OK | MB_ICONEXCLAMATION);
    // The message is shown for any nonzero status; TRUE only when the cause was a lost link.
    return gServerConnection != NULL && gServerConnection->GetLinkFailure() != 0;
}

const char kStepsWithoutAgents[] = "The following Batch Steps don't have any Agents";

void FindStepsWithoutAgent(CNeoDatabase* database, NeoID batchID, CStringArray& names)
{
    std::set<NeoID> agents;
    CObList listed;
    // 1 from ListObjectNames means the agents were listed; without that list, every step that
    // allows at least one agent counts as runnable.
    const BOOL known =
        gServerConnection != NULL && gServerConnection->ListObjectNames(listed, 0, kClassAgent) == 1;
    for (POSITION at = listed.GetHeadPosition(); at != NULL;)
        agents.insert(static_cast<CSObjectNames*>(listed.GetNext(at))->GetID());
    DeleteTransferList(listed);
    CNeoLock lock;
    CNeoFoundObjects steps;
    FindChildren(database, kClassProcessBase, batchID, TRUE, &steps);
    for (INT_PTR i = 0; i < steps.GetSize(); ++i)
    {
        CPProcessBase* step = steps.at<CPProcessBase>((int)i);
        // Steps with a nonzero GetRunInstance are skipped.
        if (step->GetRunInstance() != 0)
            continue;
        PersistentIdArray& allowed = step->GetAllowedAgents();
        const int count = allowed.GetCount();
        BOOL runnable = FALSE;
        for (int n = 0; n < count && !runnable; ++n)
            runnable = !known || agents.count(allowed.GetAt(n)) != 0;
        if (!runnable)
            names.Add(step->GetName());
    }
}

BOOL ExecuteBatchNow(NeoID batchID)
{
    // TRUE only when setting the status failed over a lost link.
    if (SayWhenStatusFailed(gServerConnection->SetBatchStatus(batchID, kBatchExecuting)))
        return TRUE;
    ConsoleDatabase batch;
    // The batch is read again to check its steps; a failed read ends quietly with FALSE.
    if (gServerConnection->GetObjectByID(batch.get(), kClassBatch, batchID) != kStatusDone)
        return FALSE;
    CStringArray names;
    FindStepsWithoutAgent(batch.get(), batchID, names);
    if (names.GetSize() == 0)
        return FALSE;
    CString text = CString("The batch job was started. ") + kStepsWithoutAgents + ":\n";
    for (INT_PTR i = 0; i < names.GetSize(); ++i)
        text += "\t" + names[i] + "\n";
    text += "\nEach of them that the run reaches ends without running, and its item in the run log says why. "
            "Choose an agent on the Agents page of each, save, and start the batch job again.";
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
}

namespace
{
// A part of an object that another client added, as the save's question
// names it.
struct AddedPart
{
    long id;
    CString name;
};

// The parts of `server` (the object just read again) that neither `read`
// nor `local` holds: another client added them since the window read the
// object. Only the uppermost of each added branch: the server deletes a part
// with its own parts.
std::vector<AddedPart> FindAddedElsewhere(CNeoDatabase* server, const ServerVersion& read, CNeoDatabase* local)
{
    CNeoFoundObjects found;
    // Every persistent object in the image read again is looked at: the first pass collects added
    // ids, and the second needs that full set to test each part's parent.
    server->findObject(kClassPersistBase, NULL, TRUE, NULL, &found);
    std::set<NeoID> added;
    for (int i = 0; i < found.GetSize(); ++i) {
        const NeoID id = found.at<CNeoPersist>(i)->getID();
        CNeoRef<CPPersistBase> here(CPPersistBase::FindByID(local, kClassPersistBase, id));
        if (!here && !read.Holds(id))
            added.insert(id);
    }
    std::vector<AddedPart> parts;
    for (int i = 0; i < found.GetSize(); ++i) {
        CPPersistBase* part = found.at<CPPersistBase>(i);
        if (added.count(part->getID()) != 0 && added.count(part->GetParentID()) == 0)
            parts.push_back({(long)part->getID(), part->GetName()});
    }
    return parts;
}

// What a Yes does to the parts added elsewhere, for the question.
CString AddedPartsText(const std::vector<AddedPart>& parts)
{
    if (parts.empty())
        return CString();
    // At most five names are listed; unnamed parts are skipped, and a sixth name adds ", ..."
    // instead. For example, seven named parts give the first five and then ", ...".
    const size_t kNamed = 5;
    CString names;
    size_t named = 0;
    for (const AddedPart& part : parts) {
        if (part.name.IsEmpty())
            continue;
        if (named == kNamed) {
            names += ", ...";
            break;
        }
        names += CString(named == 0 ? "" : ", ") + "\"" + part.name + "\"";
        ++named;
    }
    if (!names.IsEmpty())
        names = " (" + names + ")";
    // The count includes unnamed parts, so three added parts with one name read "the 3 parts ...
    // (\"name\")".
    if (parts.size() == 1)
        return " It is stored whole: the part added there since this window read it" + names + " is deleted.";
    return Formatted(" It is stored whole: the %d parts added there since this window read it", (int)parts.size()) +
           names + " are deleted.";
}

// A save that finds its object locked waits at most this long, asking again
// at each pause.
DWORD gSaveTurnWait = 60000;
const DWORD kSaveTurnPause = 100;
}  // namespace

long SaveTurn::Lock()
{
    // A turn already held is not locked again.
    if (m_locked)
        return 0;
    if (gServerConnection == NULL)
        return kLanguageException;
    const long id = (long)m_id;
    long status = gServerConnection->LockObjects(1, &id);
    // Only kStatusBusy is tried again; with the 60000 ms default and 100 ms pauses that is about
    // 600 further attempts. The unsigned subtraction keeps the elapsed time right across
    // GetTickCount's wraparound.
    for (const DWORD start = GetTickCount(); status == (long)kStatusBusy && GetTickCount() - start < gSaveTurnWait;) {
        {
            CNeoCriticalRelease release;
            Sleep(kSaveTurnPause);
        }
        status = gServerConnection->LockObjects(1, &id);
    }
    // Any other failure, including kStatusBusy after the wait, leaves the turn unlocked and is
    // returned.
    m_locked = status == 0;
    return status;
}

void SaveTurn::Unlock()
{
    if (!m_locked)
        return;
    // Cleared before the call, so a failed unlock is not tried again by a later Unlock.
    m_locked = FALSE;
    // A lock the server did not take back ends with this console's session.
    const long id = (long)m_id;
    if (gServerConnection != NULL)
        gServerConnection->UnlockObjects(1, &id);
}

DWORD SaveTurn::SetWait(DWORD ms)
{
    // The previous wait is returned so that a caller can restore it.
    const DWORD replaced = gSaveTurnWait;
    gSaveTurnWait = ms;
    return replaced;
}

BOOL MayStoreAgain(NeoClassID classID, SaveTurn& turn, const ServerVersion& read, CNeoDatabase* local,
                   const CString& what, std::vector<long>* addedElsewhere)
{
    // Cleared first, so the list holds only the parts found on the final read that the store goes
    // ahead with.
    if (addedElsewhere != NULL)
        addedElsewhere->clear();
    // Without a connection the store is allowed without any check.
    if (gServerConnection == NULL)
        return TRUE;
    CNeoLock lock;
    const NeoID id = turn.GetID();
    // The server's version that the user agreed to store over: at first the
    // one this window read. A question is a pause in which another client
    // may store again, so after each Yes the turn is taken again and the
    // object read once more.
    ServerVersion agreed = read;
    BOOL agreedGone = FALSE;
    for (;;) {
        // A lock failure skips the read and is handled like a failed read below, unless it is
        // kStatusNotFound.
        long lookup = turn.Lock();
        if (lookup == 0)
            lookup = gServerConnection->GetObjectByID(turn.Read(), classID, id);
        if (lookup == (long)kStatusNotFound) {
            // After a Yes for a deleted object, finding it still gone allows the store without
            // asking again.
            if (agreedGone)
                return TRUE;
            // The turn is released before each question, so other clients are not held up while
            // the user decides.
            turn.Unlock();
            if (AfxMessageBox(what + " is no longer on the server: it was deleted there, perhaps from "
                                     "another console, after this window read it.\n\nStore it on the "
                                     "server again, as this window shows it? No keeps it here unsaved.",
                              MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
                return FALSE;
            agreedGone = TRUE;
            continue;
        }
        if (lookup != 0) {
            turn.Unlock();
            AfxMessageBox(what + " could not be stored: it could not be read again from the server first, to "
                                 "see whether another console changed it. Nothing was saved; the changes are kept "
                                 "in this window.\n\n" +
                              ServerFailureText(lookup),
                          MB_OK | MB_ICONEXCLAMATION);
            return FALSE;
        }
        // With no version known from the first read there is nothing to compare, so the store goes
        // ahead holding the turn.
        if (!read.IsKnown())
            return TRUE;
        ServerVersion now;
        now.Take(turn.Read(), id);
        // The same client content holds the same parts: only a change made
        // elsewhere can have added some.
        const std::vector<AddedPart> added =
            now.IsSameAs(read) ? std::vector<AddedPart>() : FindAddedElsewhere(turn.Read(), read, local);
        // After a Yes for a deleted object that has since come back, agreedGone forces a new
        // question, since the user agreed to its absence and not to this version.
        if (!agreedGone && now.IsSameAs(agreed)) {
            if (addedElsewhere != NULL)
                for (const AddedPart& part : added)
                    addedElsewhere->push_back(part.id);
            // Returns with the turn still locked.
            return TRUE;
        }
        turn.Unlock();
        if (AfxMessageBox(what + " was changed on the server, perhaps from another console, after this "
                                 "window read it.\n\nStore this window's version over those changes?" +
                              AddedPartsText(added) + " No keeps it here unsaved.",
                          MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
            return FALSE;
        // The version just shown becomes the agreed one; the loop then locks and reads again, and
        // goes on to store only if nothing changed since this answer.
        agreed = now;
        agreedGone = FALSE;
    }
}
