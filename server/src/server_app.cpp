#include <server/server_app.h>

#include <service/account_rights.h>

#include <model/batch.h>
#include <model/steps.h>
#include <server/passwords.h>
#include <server/step_queue.h>

#include <direct.h>
#include <errno.h>
#include <string.h>

#include <set>
#include <utility>

namespace {
// The library takes paths as length-prefixed strings.
const int kMaxDatabasePath = 255;

// The start error of a database file that the library refused; the
// exception is let go.
CString Refused(const CString& path, CNeoException* e)
{
    CString error;
    error.Format("The database file %s cannot be opened: %s", (LPCTSTR)path, (LPCTSTR)e->getText());
    e->Delete();
    return error;
}
}  // namespace

ServerDatabase::~ServerDatabase() {}

ServerApp::ServerApp() : m_database(NULL), m_location(NULL), m_formats{NULL, NULL} {}

ServerApp::~ServerApp()
{
    delete m_formats[0];
    delete m_formats[1];
    delete m_database;
    delete m_location;
}

CNeoFormat* ServerApp::GetFormat(short kind)
{
    if (kind != 0 && kind != 1)
        return NULL;
    if (!m_formats[kind])
        m_formats[kind] = new CNeoFormat(kind, 1280, 1, 1, 1, 1, 16, 6, 4, 4, 4);
    m_formats[kind]->setKind(kind);
    return m_formats[kind];
}

CString ServerApp::DatabasePath()
{
    char path[MAX_PATH];
    GetModuleFileNameA(NULL, path, sizeof path);
    char* name = strrchr(path, '\\');
    if (name)
        name[1] = '\0';
    return CString(path) + "Database";
}

BOOL ServerApp::InitInstance()
{
    gNeoApp = this;
    CString folder = DatabasePath();
    if (_mkdir(folder) != 0 && errno != EEXIST) {
        m_startError.Format("The database folder %s cannot be created: %s", (LPCTSTR)folder,
                            strerror(errno));
        return FALSE;
    }
    CString path = folder + "\\zqdata.db";
    if (path.GetLength() > kMaxDatabasePath) {
        m_startError.Format("The database file %s cannot be opened: the path is longer than %d "
                            "characters",
                            (LPCTSTR)path, kMaxDatabasePath);
        return FALSE;
    }
    RegisterModelKeys(kServerProgram);
    CNeoLock lock;
    m_recoveryNote.Empty();
    if (!OpenDatabase(path))
        return FALSE;
    if (PrepareDatabase(path))
        return TRUE;
    if (!m_database->keyFileFailed())
        return FALSE;
    // The database opened from its key file, which led to a record it does
    // not describe (or let open() pass over a damaged one). Closing drops
    // it, and the second open reads and checks every record. Nothing was
    // committed yet: the start's work is done again from the file.
    m_database->close();
    return OpenDatabase(path) && PrepareDatabase(path);
}

BOOL ServerApp::PrepareDatabase(const CString& path)
{
    try {
        EnsureLocalAgent();
        ResetBatchesAfterRestart();
        ResendOwedCancels();
        return ProtectPlainPasswords();
    } catch (CNeoException* e) {
        m_startError = Refused(path, e);
        return FALSE;
    }
}

BOOL ServerApp::OpenDatabase(const CString& path)
{
    delete m_database;
    delete m_location;
    m_location = new CNeoFileLocation(path);
    m_database = new ServerDatabase;
    m_database->fSetting = 2;
    gNeoDatabase = m_database;
    gNeoTargetDatabase = m_database;
    m_database->setLocation(m_location);
    try {
        if (!m_database->existsOnDisk())
            m_database->create();
        m_database->open(kNeoReadWrite, TRUE);
    } catch (CNeoException* e) {
        m_startError = Refused(path, e);
        return FALSE;
    }
    // What a first open dropped stays noted: closing cut the file back to
    // its log, so a second open finds nothing more to drop.
    const CNeoDroppedTail& dropped = m_database->getDroppedAtOpen();
    if (dropped.bytes)
        m_recoveryNote.Format("The database file %s ended in commit %lu, cut off or damaged while "
                              "it was written: its %lu bytes at byte %lu were dropped, and the "
                              "database opened with the commits before it.",
                              (LPCTSTR)path, dropped.sequence, dropped.bytes, dropped.offset);
    return TRUE;
}

void ServerApp::EnsureLocalAgent()
{
    char name[256] = "";
    GetLocalComputerName(name, sizeof name);
    CNeoStringSelect byName(kTagName, name);
    CNeoRef<CNeoPersist> existing(m_database->findObject(kClassAgent, &byName));
    if (existing)
        return;
    CNeoRef<CPAgent> agent(static_cast<CPAgent*>(CPAgent::Create()));
    agent->SetName(name);
    m_database->addObject(agent.get());
    agent->setDirty();
}

CString ServerApp::RunningMarkPath() const
{
    return CString(m_location->getName()) + ".running";
}

void ServerApp::ResetBatchesAfterRestart()
{
    // A run that the last stop interrupted starts again from the logon phase.
    // The last process ended when it last marked that it ran, or last wrote
    // the database, whichever came later.
    COleDateTime ended;
    ended.SetStatus(COleDateTime::invalid);
    WIN32_FILE_ATTRIBUTE_DATA file;
    if (GetFileAttributesExA(m_location->getName(), GetFileExInfoStandard, &file))
        ended = COleDateTime(file.ftLastWriteTime);
    const COleDateTime marked = RunningMark::Read(RunningMarkPath());
    if (marked.GetStatus() == COleDateTime::valid &&
        (ended.GetStatus() != COleDateTime::valid || marked > ended))
        ended = marked;
    if (ended.GetStatus() != COleDateTime::valid)
        ended = ClockNowDate();
    ForEachBatch(m_database, [&](CPBatch* batch) { batch->ResetAfterRestart(ended); });
}

void ServerApp::StartRunningMark()
{
    m_runningMark.Start(RunningMarkPath());
}

void ServerApp::StopRunningMark()
{
    m_runningMark.Stop();
}

void ServerApp::ResendOwedCancels()
{
    CFocusDatabases focus(m_database, m_database);
    // A step that a run instance still holds is cancelled as that instance's
    // (ResetBatchesAfterRestart), once a result it may have has come in.
    std::set<std::pair<NeoID, long>> held;
    CNeoFoundObjects instances;
    CNeoLongSelect runInstances(kTagRunInstance, 1);
    m_database->findObject(kClassProcessBase, &runInstances, TRUE, NULL, &instances);
    for (int i = 0; i < instances.GetSize(); ++i) {
        CPProcessBase* instance = instances.at<CPProcessBase>(i);
        held.insert({instance->GetAgentID(), instance->GetAgentStepHandle()});
    }
    std::unique_ptr<CNeoIndexIterator> records(m_database->getIterator(kClassOwedCancel, NULL));
    for (CNeoPersist* record = records->first(); record; record = records->nextObject()) {
        CNeoRef<CPOwedCancel> owed(static_cast<CPOwedCancel*>(record));
        if (!held.count({owed->GetAgentID(), owed->GetStepHandle()}))
            gStepQueue.AddCancel({owed->GetAgentID(), owed->GetStepHandle(), owed->getID(),
                                  (LPCTSTR)owed->GetAgentName()});
    }
}

BOOL ServerApp::ProtectPlainPasswords()
{
    BOOL changed = FALSE;
    std::unique_ptr<CNeoIndexIterator> objects(m_database->getIterator(kClassPersistBase, NULL));
    for (CNeoPersist* object = objects->first(); object; object = objects->nextObject()) {
        CNeoRef<CPPersistBase> stored(static_cast<CPPersistBase*>(object));
        if (ProtectPasswords(stored.get())) {
            stored->setDirty(kNeoChanged);
            changed = TRUE;
        }
    }
    return !changed || CommitDatabase(m_startError, TRUE);
}

void ServerApp::StartBatchScheduler()
{
    m_scheduler.Start(m_database);
}

void ServerApp::WakeBatchScheduler()
{
    m_scheduler.Wake();
}

void ServerApp::StopBatchScheduler()
{
    m_scheduler.Stop();
}

BOOL ServerApp::CommitDatabase(CString& error, BOOL compact)
{
    CNeoLock lock;
    if (!m_database || !m_database->isOpen())
        return TRUE;
    try {
        if (compact)
            m_database->commitAndCompact();
        else
            m_database->commit(FALSE, TRUE, NULL);
    } catch (CNeoException* e) {
        error.Format("The database file %s could not be saved: %s",
                     (LPCTSTR)m_location->getName(), (LPCTSTR)e->getText());
        e->Delete();
        return FALSE;
    }
    return TRUE;
}

void ServerApp::CloseDatabase()
{
    CNeoLock lock;
    if (m_database && m_database->isOpen())
        m_database->close(FALSE);
}
