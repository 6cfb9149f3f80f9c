/*
 * Each client session gets a private in-memory database image. The image loads the bytes a client
 * sends and serializes server objects into blobs allocated for the RPC reply. ClientSession
 * creates that image on first use, registers its console link with the notification manager, and
 * records the object IDs it holds locked. ClientSessionList keeps every session so that a lock
 * held by one session can be checked against the others.
 */
#include <server/client_session.h>
#include <service/thread_mediator.h>

#include <algorithm>
#include <list>

SessionDatabase::SessionDatabase(CNeoDatabase* server) : m_server(server)
{
    CFocusDatabases focus(&m_database, &m_database);
    m_database.setLocation(&m_location);
    ResetImage(&m_database);
}

SessionDatabase::~SessionDatabase()
{
    ThreadMediatorGuard guard;
    m_database.close(FALSE);
}

void SessionDatabase::LoadImage(const RpcBlob* blob)
{
    // A nonzero size with no bytes is refused; a zero size passes through even with null data.
    if (blob->size > 0 && blob->data == NULL)
        CNeoException::Throw(CNeoException::kBadArgument, "image without bytes");
    ::LoadImage(&m_database, blob->data, blob->size);
}

// The memory comes from MIDL_user_allocate, so the reply owns it; if allocation fails, an unsigned
// long is thrown before the writer is finished.
void SessionDatabase::CopyToBlob(RpcBlob* blob)
{
    unsigned long length = m_writer.finishedLength();
    BYTE* bytes = static_cast<BYTE*>(MIDL_user_allocate(length));
    if (bytes == NULL)
        throw 8UL;
    m_writer.finishInto(bytes);
    blob->size = length;
    blob->data = bytes;
}

void SessionDatabase::SendObject(CPPersistBase* object, RpcBlob* blob)
{
    m_writer.start();
    CopyIntoImage(&m_writer, m_server, object, TRUE);
    CopyToBlob(blob);
}

void SessionDatabase::SendObjects(const CObArray& objects, RpcBlob* blob)
{
    m_writer.start();
    CopyTarget target(&m_writer, TRUE);
    for (int i = 0; i < objects.GetSize(); ++i)
        target.WriteToImage(static_cast<CPPersistBase*>(objects.GetAt(i)), FALSE);
    CopyToBlob(blob);
}

CPPersistBase* SessionDatabase::FindInServer(NeoClassID classID, const CPPersistBase* object)
{
    return CPPersistBase::FindSameInDatabase(m_server, classID, object);
}

ClientSession::ClientSession(CNeoDatabase* server) : m_server(server), m_database(NULL)
{
}

ClientSession::~ClientSession()
{
    DropConsoleLink();
    delete m_database;
}

void ClientSession::DropConsoleLink()
{
    if (!m_console)
        return;
    gClientNotify.RemoveConsole(m_console.get());
    m_console.reset();
}

// When the current link is still registered, it returns TRUE without binding again; a link that
// the sender dropped after a failed send is replaced, and the old one is released by the
// assignment.
BOOL ClientSession::RegisterConsole(const char* host)
{
    if (m_console && gClientNotify.IsRegistered(m_console.get()))
        return TRUE;
    // A new link each time: a dropped one may still be in a send.
    std::shared_ptr<ConsoleLink> link = std::make_shared<ConsoleLink>();
    if (link->Bind(host) != RPC_S_OK)
        return FALSE;
    m_console = link;
    gClientNotify.AddConsole(link);
    return TRUE;
}

SessionDatabase* ClientSession::GetSessionDatabase()
{
    if (m_database == NULL)
        m_database = new SessionDatabase(m_server);
    return m_database;
}

void ClientSession::AddLockedIds(long count, const long* ids)
{
    // Duplicates are kept; RemoveLockedIds erases every copy of each given ID.
    m_lockedIds.insert(m_lockedIds.end(), ids, ids + count);
}

void ClientSession::RemoveLockedIds(long count, const long* ids)
{
    for (long i = 0; i < count; ++i)
        m_lockedIds.erase(std::remove(m_lockedIds.begin(), m_lockedIds.end(), ids[i]),
                          m_lockedIds.end());
}

namespace {
std::list<ClientSession*> gSessions;
}  // namespace

ClientSession* ClientSessionList::Create(CNeoDatabase* server)
{
    ClientSession* session = new ClientSession(server);
    gSessions.push_back(session);
    return session;
}

// The destructor then drops the session's console link and its image.
void ClientSessionList::Delete(ClientSession* session)
{
    gSessions.remove(session);
    delete session;
}

int ClientSessionList::Count()
{
    return (int)gSessions.size();
}

// Linear in all sessions and their held IDs; the asking session's own locks are ignored.
bool ClientSessionList::LockedByAnother(const ClientSession* session, long id)
{
    for (const ClientSession* other : gSessions) {
        const std::vector<long>& held = other->GetLockedIds();
        if (other != session && std::find(held.begin(), held.end(), id) != held.end())
            return true;
    }
    return false;
}
