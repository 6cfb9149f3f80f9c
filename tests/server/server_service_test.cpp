#include "full_disk.h"
#include "recording_shell.h"

#include <model/batch.h>
#include <server/server_client.h>
#include <server/server_service.h>

#include <piped_program.h>
#include <processes.h>
#include <wait_bound.h>

#include <gtest/gtest.h>

#include <process.h>

#include <memory>
#include <string>

namespace {

const DWORD kStartWait = 30000;
const DWORD kEndWait = 20000;

// The database file the server keeps beside this program, deleted.
CString FreshDatabasePath()
{
    CString path = ServerApp::DatabasePath() + "\\zqdata.db";
    DeleteFileA(path);
    return path;
}

// At system shutdown the server commits what it holds and ends its worker,
// also when it started nothing else.
TEST(ServerShutdown, CommitsTheDatabaseAndEndsTheWorker)
{
    RecordingSink sink;
    ServerApp app;
    ServerService service(app);
    CString path = FreshDatabasePath();
    ResetEvent(ServerStopEvent());
    ASSERT_TRUE(app.InitInstance()) << (LPCTSTR)app.GetStartError();
    {
        CNeoLock lock;
        CNeoRef<CPBatch> batch(static_cast<CPBatch*>(CPBatch::Create()));
        batch->SetName("uncommitted");
        app.GetDatabase()->addObject(batch.get());
    }

    ServiceShell::ControlHandler(SERVICE_CONTROL_SHUTDOWN);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(ServerStopEvent(), 0));
    bool shuttingDown = false;
    for (const RecordedEntry& entry : sink.entries)
        shuttingDown |= entry.text == "The Vantorel server is shutting down.";
    EXPECT_TRUE(shuttingDown);
    app.CloseDatabase();

    CNeoFileLocation location(path);
    CNeoDatabase database;
    database.setLocation(&location);
    database.open(kNeoReadWrite, FALSE);
    EXPECT_EQ(1, database.countObjects(kClassBatch));
    database.close();
    DeleteFileA(path);
}

// The whole server started in this process, serving its pipe, with
// clients in processes of their own that each ask for the next document
// number: a change.
class ServerInThisProcess : public ::testing::Test {
protected:
    ServerInThisProcess() : m_service(m_app), m_path(FreshDatabasePath()) {}
    ~ServerInThisProcess() override
    {
        if (m_worker)
            CloseHandle(m_worker);
        DeleteFileA(m_path);
    }
    void SetUp() override { ASSERT_TRUE(m_service.OnInit()); }

    // A client of its own that has opened its session and waits to ask.
    std::unique_ptr<PipedProgram> Client()
    {
        std::unique_ptr<PipedProgram> client(new PipedProgram(
            ProgramBesideMe("rpc_test_client.exe"), std::string(SERVER_PIPE_ENDPOINT) + " document"));
        EXPECT_TRUE(client->Start("open", WaitBound(kStartWait)));
        return client;
    }
    // Runs the worker loop on a thread of its own.
    void StartWorker()
    {
        m_worker = (HANDLE)_beginthreadex(NULL, 0, ServerService::WorkerLoop, NULL, 0, NULL);
        ASSERT_TRUE(m_worker != NULL);
    }
    // The worker closes the database after the stop, and ends.
    bool WorkerEnded() { return WaitForSingleObject(m_worker, WaitBound(kEndWait)) == WAIT_OBJECT_0; }
    long DocumentCountersOnDisk()
    {
        CNeoFileLocation location(m_path);
        CNeoDatabase database;
        database.setLocation(&location);
        database.open(kNeoReadWrite, FALSE);
        long count = database.countObjects(kClassDocCounter);
        database.close();
        return count;
    }

    RecordingSink m_sink;
    ServerApp m_app;
    ServerService m_service;
    CString m_path;
    HANDLE m_worker = NULL;
};

// At system shutdown the server stops as at a stop. A change that waits
// for a disk that refuses it is answered with the disk's failure and is not
// kept; the worker closes the database, and a call made afterwards is not
// taken.
TEST_F(ServerInThisProcess, AShutdownAnswersTheChangeUnderWayAsTheFileHoldsIt)
{
    StartWorker();
    std::unique_ptr<PipedProgram> underWay = Client();
    std::unique_ptr<FullDisk> full(new FullDisk);
    underWay->Send("go");
    const DWORD bound = WaitBound(kStartWait);
    for (DWORD start = GetTickCount(); full->Refused() == 0 && GetTickCount() - start < bound;)
        Sleep(10);
    ASSERT_GT(full->Refused(), 0) << "the change was not refused by the disk";

    ServiceShell::ControlHandler(SERVICE_CONTROL_SHUTDOWN);
    EXPECT_TRUE(WorkerEnded());
    const std::string answer = underWay->WaitForLine("document", WaitBound(kEndWait));
    EXPECT_NE(answer.find(" status 112"), std::string::npos) << "answered: " << answer;
    PipedProgram late(ProgramBesideMe("rpc_test_client.exe"),
                      std::string(SERVER_PIPE_ENDPOINT) + " document");
    ASSERT_TRUE(late.Start());
    late.Send("go");
    std::string output;
    EXPECT_NE(late.Finish(output, WaitBound(kEndWait)), -1) << "a call after the shutdown waits";
    EXPECT_EQ(output.find("status 0"), std::string::npos) << output;
    full.reset();
    EXPECT_EQ(DocumentCountersOnDisk(), 0) << "a refused change is on disk";
}

// A call that arrives once the stop has answered the calls under way, as
// the database closes, is answered that the server stops (1255), not that
// its interface is unknown, and changes nothing.
TEST_F(ServerInThisProcess, ACallArrivingAsTheDatabaseClosesIsAnsweredThatTheServerStops)
{
    std::unique_ptr<PipedProgram> late = Client();
    ServiceShell::ControlHandler(SERVICE_CONTROL_STOP);
    late->Send("go");
    EXPECT_EQ(late->WaitForLine("document", WaitBound(kEndWait)), "document 0 status 1255");
    StartWorker();
    EXPECT_TRUE(WorkerEnded());
    EXPECT_EQ(DocumentCountersOnDisk(), 0);
}

}  // namespace
