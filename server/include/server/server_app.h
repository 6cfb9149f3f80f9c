// The application object of zqserver: it opens the server database beside
// the executable and prepares it for a new start.
#ifndef SERVER_SERVER_APP_H
#define SERVER_SERVER_APP_H

#include <server/batch_scheduler.h>
#include <server/running_mark.h>

#include <zqdb32/zqdb32.h>

// The server's database.
class ServerDatabase : public CNeoDatabase {
public:
    virtual ~ServerDatabase();
};

class ServerApp : public CNeoAppMFC {
public:
    ServerApp();
    virtual ~ServerApp();

    // Opens (or creates) "Database\zqdata.db" beside the executable, adds
    // this computer's agent when missing and turns interrupted runs back
    // into queued batches. A password an older server stored in plain text
    // is protected there and then, and the file rewritten so that its plain
    // bytes leave the disk. Every stored object is read: when one that the
    // key file placed does not read back, the key file is dropped and the
    // database opened again from its records. FALSE when the database
    // cannot be opened, read or written; then GetStartError() names the
    // file and the reason.
    virtual BOOL InitInstance();
    // Formats of kinds 0 and 1, made on first use and kept.
    virtual CNeoFormat* GetFormat(short kind);

    ServerDatabase* GetDatabase() const { return m_database; }
    const CString& GetStartError() const { return m_startError; }
    // After InitInstance: what opening the database dropped from the end of
    // its file (a commit cut off or damaged while a server that ended wrote
    // it), with the bytes and the commit; empty when it dropped nothing.
    const CString& GetRecoveryNote() const { return m_recoveryNote; }
    // The database path InitInstance uses: "<exe folder>Database\zqdata.db".
    static CString DatabasePath();

    // Writes the changes; FALSE with `error` set when the commit failed.
    // Nothing to do while the database is not open. With `compact`, the
    // file is then rewritten with only its current records.
    BOOL CommitDatabase(CString& error, BOOL compact = FALSE);
    void CloseDatabase();

    void EnsureLocalAgent();
    // Ends the runs that the last server process left, its steps' items at
    // the last moment that process is known to have run.
    void ResetBatchesAfterRestart();
    // Hands the step queue the cancels kept for steps whose batches were
    // deleted before their agents took them.
    void ResendOwedCancels();
    BOOL ProtectPlainPasswords();

    // The scheduler thread that runs the batches; stopping it shuts down
    // every batch's run and commits.
    void StartBatchScheduler();
    void StopBatchScheduler();
    void WakeBatchScheduler();

    // Marks, beside the database file, that this process runs, until it
    // stops: "zqdata.db.running".
    void StartRunningMark();
    void StopRunningMark();

private:
    BOOL OpenDatabase(const CString& path);
    // The start's work on the open database (the three calls above); FALSE,
    // with the start error set, when the database refused it.
    BOOL PrepareDatabase(const CString& path);
    CString RunningMarkPath() const;

    ServerDatabase* m_database;
    CNeoFileLocation* m_location;
    CNeoFormat* m_formats[2];
    CString m_startError;
    CString m_recoveryNote;
    BatchScheduler m_scheduler;
    RunningMark m_runningMark;
};

#endif
