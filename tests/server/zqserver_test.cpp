// zqserver as a program: its command line, a start that cannot open the
// database, and its life as a service under the service control manager.
#include "services.h"
#include "zqserver_copy.h"

#include <key_file_bytes.h>
#include <temp_path.h>

#include <model/batch.h>
#include <service/account_rights.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

const char kServiceName[] = "zqserver";

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST(ZqserverCommandLine, UnknownArgumentsEndWithCode1)
{
    ZqserverCopy server;
    ASSERT_TRUE(server.copied);
    std::string output;
    EXPECT_EQ(EXIT_FAILURE, server.Run("-bogus", output));
    EXPECT_EQ("Vantorel Server\nUsage: " + server.exe + " [-install|-remove|-debug]\n", output);
    EXPECT_EQ(EXIT_FAILURE, server.Run("-debug -install", output));
    EXPECT_EQ("", output);
}

std::string ReadWholeFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteWholeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The server's database file as a server that ended right after two commits
// leaves it (its log past the last checkpoint), with `damage` applied to
// the bytes; `lastBlock` and `lastSequence` tell where the last commit's
// block starts and its number.
void WriteCrashedDatabase(ZqserverCopy& server, void (*damage)(std::string& image, unsigned long lastBlock),
                          unsigned long* lastBlock, unsigned long* lastSequence)
{
    const unsigned long kDataStart = 1024, kBlockHeader = 24, kBlockMagic = 0x54494D43;
    RegisterModelKeys(kServerProgram);
    std::unique_ptr<CNeoDatabase> database = server.OpenDatabase(TRUE);
    for (const char* name : {"first", "second"}) {
        CNeoRef<CPAgent> agent(static_cast<CPAgent*>(CPAgent::Create()));
        agent->SetName(name);
        database->addObject(agent.get());
        database->commit();
    }
    std::string image = ReadWholeFile(server.DatabaseFile());
    database->close();
    auto word = [&](unsigned long at) {
        return (unsigned long)(unsigned char)image[at] | (unsigned long)(unsigned char)image[at + 1] << 8 |
               (unsigned long)(unsigned char)image[at + 2] << 16 |
               (unsigned long)(unsigned char)image[at + 3] << 24;
    };
    *lastBlock = 0;
    for (unsigned long at = kDataStart; at + kBlockHeader <= image.size() && word(at) == kBlockMagic;
         at += kBlockHeader + word(at + 12))
        *lastBlock = at;
    ASSERT_NE(0u, *lastBlock);
    *lastSequence = word(*lastBlock + 8);
    damage(image, *lastBlock);
    WriteWholeFile(server.DatabaseFile(), image);
}

// An object whose record carries a byte more than the object reads back: a
// record that is damaged although every checksum of the file holds.
class TrailingRecord : public CPPersistBase {
public:
    virtual void writeObject(CNeoStream* stream, NeoTag tag)
    {
        CPPersistBase::writeObject(stream, tag);
        stream->writeChar(0, kNeoNullTag);
    }
};

// The server's database as a server leaves it at its stop when it holds
// enough objects for a key file, which lies beside it: `first`, then
// objects of the base class, all named alike. *id and *mark give the first
// object's ID and where its record lies.
void WriteManyObjects(ZqserverCopy& server, CPPersistBase* first, NeoID* id, unsigned long* mark)
{
    const int kObjects = 4100;
    RegisterModelKeys(kServerProgram);
    std::unique_ptr<CNeoDatabase> database = server.OpenDatabase(TRUE);
    for (int i = 0; i < kObjects; ++i) {
        CNeoRef<CPPersistBase> object(i == 0 ? first : static_cast<CPPersistBase*>(CPPersistBase::Create()));
        char name[32];
        sprintf(name, "object-%04d", i);
        object->SetName(name);
        database->addObject(object.get());
        if (i == 0)
            *id = object->getID();
    }
    database->commit();
    CNeoRef<CPPersistBase> written(CPPersistBase::FindByID(database.get(), kClassPersistBase, *id));
    *mark = (unsigned long)written->getMark();
    database->close();
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(server.KeyFile().c_str()));
}

TEST(ZqserverCommandLine, ARefusedDebugStartEndsWithCode1)
{
    struct Case {
        const char* what;
        void (*prepare)(ZqserverCopy& server);
        const char* said;  // a part of the output
    } cases[] = {
        {"a file where the database folder belongs",
         [](ZqserverCopy& server) {
             HANDLE blocker = CreateFileA(server.DatabaseFolder().c_str(), GENERIC_WRITE, 0, NULL,
                                          CREATE_ALWAYS, 0, NULL);
             ASSERT_NE(INVALID_HANDLE_VALUE, blocker);
             CloseHandle(blocker);
         },
         "zqdata.db"},
        {"a damaged commit before the last",
         [](ZqserverCopy& server) {
             const unsigned long kFirstBlockPayload = 1024 + 24 + 20;
             unsigned long block, sequence;
             WriteCrashedDatabase(
                 server, [](std::string& image, unsigned long) { image[kFirstBlockPayload] ^= 0x5A; },
                 &block, &sequence);
         },
         "the database is damaged"},
        {"a record that does not read back, placed by the key file",
         [](ZqserverCopy& server) {
             NeoID id;
             unsigned long mark;
             WriteManyObjects(server, new TrailingRecord, &id, &mark);
         },
         "is damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZqserverCopy server;
        ASSERT_TRUE(server.copied);
        ASSERT_NO_FATAL_FAILURE(c.prepare(server));
        std::string output;
        EXPECT_EQ(EXIT_FAILURE, server.Run("-DEBUG", output));
        EXPECT_TRUE(Contains(output, c.said)) << output;
        EXPECT_TRUE(Contains(output, server.DatabaseFile())) << output;
        EXPECT_FALSE(Contains(output, kServerStartedLine)) << output;
    }
}

TEST(ZqserverCommandLine, ADamagedLastCommitIsDroppedAndSaidAtTheStart)
{
    ZqserverCopy server;
    ASSERT_TRUE(server.copied);
    unsigned long block = 0, sequence = 0;
    // A byte flipped inside the last commit's records.
    ASSERT_NO_FATAL_FAILURE(WriteCrashedDatabase(
        server, [](std::string& image, unsigned long lastBlock) { image[lastBlock + 24 + 10] ^= 0x5A; },
        &block, &sequence));
    PipedProgram debug(server.exe, "-debug");
    ASSERT_TRUE(debug.Start());
    std::string note = debug.WaitForLine("The database file", 20000);
    EXPECT_TRUE(Contains(note, server.DatabaseFile() + " ended in commit " +
                                   std::to_string(sequence) + ", cut off or damaged while it was "
                                   "written: its "))
        << note;
    EXPECT_TRUE(Contains(note, " bytes at byte " + std::to_string(block) + " were dropped"))
        << note;
    EXPECT_EQ(kServerStartedLine, debug.WaitForLine(kServerStartedLine, 20000));
    std::string output;
    EXPECT_EQ(EXIT_SUCCESS, debug.Stop(output)) << output;
}

// A key file that passes for the database's own but places a record wrongly
// misleads the start: the server drops it, reads every record and starts,
// and at its stop leaves a key file that places every record rightly.
TEST(ZqserverCommandLine, AStartLedAstrayByTheKeyFileDropsItAndStarts)
{
    ZqserverCopy server;
    ASSERT_TRUE(server.copied);
    NeoID id;
    unsigned long mark;
    ASSERT_NO_FATAL_FAILURE(
        WriteManyObjects(server, static_cast<CPPersistBase*>(CPPersistBase::Create()), &id, &mark));
    const std::string keys = server.KeyFile();
    std::vector<unsigned char> lying;
    for (char c : ReadWholeFile(keys))
        lying.push_back((unsigned char)c);
    ASSERT_TRUE(MoveKeyFileRow(lying, (unsigned long)id, mark, mark + 1));
    WriteWholeFile(keys, std::string(lying.begin(), lying.end()));

    ASSERT_TRUE(server.StartDebug()) << server.Printed();
    std::string output;
    EXPECT_EQ(EXIT_SUCCESS, server.StopDebug(output)) << output;
    std::unique_ptr<CNeoDatabase> database = server.OpenDatabase();
    CNeoStringSelect byName(kTagName, "object-0000");
    CNeoRef<CPPersistBase> first(static_cast<CPPersistBase*>(database->findObject(kClassPersistBase, &byName)));
    ASSERT_TRUE(first);
    EXPECT_EQ(id, first->getID());
    database->close();
}

// A copy's folder is named by the process ID, which Wine gives again: the
// database an earlier process of this ID left there (it was killed before
// its clean-up) is gone, and the server starts on a database of its own.
TEST(ZqserverCopyFolder, ADatabaseLeftByAnEarlierProcessOfThisIdIsRemoved)
{
    const std::string leftFolder = TempPath("zqserver");
    CreateDirectoryA(leftFolder.c_str(), NULL);
    CreateDirectoryA((leftFolder + "\\Database").c_str(), NULL);
    WriteWholeFile(leftFolder + "\\Database\\zqdata.db", "left by an earlier run");
    ZqserverCopy server;
    ASSERT_TRUE(server.copied);
    ASSERT_EQ(leftFolder + "\\Database\\zqdata.db", server.DatabaseFile());
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(server.DatabaseFile().c_str()));
}

// ---------------------------------------------------------------------------
// The service through the service control manager.

class ZqserverService : public ::testing::Test {
protected:
    void SetUp() override
    {
        manager = OpenSCManagerA(NULL, NULL, SC_MANAGER_ALL_ACCESS);
        ASSERT_TRUE(manager != NULL);
        RemoveServiceIfInstalled(manager, kServiceName);  // left over from an earlier run
        ASSERT_TRUE(server.copied);
        RegisterModelKeys(kServerProgram);
        ASSERT_EQ((NET_API_STATUS)NERR_Success, GetLocalComputerName(computer, sizeof computer));
    }
    void TearDown() override
    {
        if (service)
            CloseServiceHandle(service);
        RemoveServiceIfInstalled(manager, kServiceName);
        CloseServiceHandle(manager);
    }
    bool Control(DWORD code, DWORD state)
    {
        SERVICE_STATUS status;
        return ControlService(service, code, &status) && WaitForServiceState(service, state);
    }

    // Installs the service with -install and opens it.
    void Install()
    {
        std::string output;
        ASSERT_EQ(EXIT_SUCCESS, server.Run("-install", output));
        EXPECT_EQ("Vantorel Server installed.\n", output);
        service = OpenServiceA(manager, kServiceName, SERVICE_ALL_ACCESS);
        ASSERT_TRUE(service != NULL);
    }
    // Starts the installed service and waits until it runs.
    void Start()
    {
        ASSERT_TRUE(StartServiceA(service, 0, NULL));
        ASSERT_TRUE(WaitForServiceState(service, SERVICE_RUNNING));
    }
    // Installs the service, starts it and stops it again: its database
    // holds this computer's agent.
    void FirstStartAndStop()
    {
        ASSERT_NO_FATAL_FAILURE(Install());
        ASSERT_NO_FATAL_FAILURE(Start());
        ASSERT_TRUE(Control(SERVICE_CONTROL_STOP, SERVICE_STOPPED));
    }

    ZqserverCopy server;
    SC_HANDLE manager = NULL;
    SC_HANDLE service = NULL;
    char computer[256] = "";
};

TEST_F(ZqserverService, InstallAndRemoveSayWhatTheyDidAndFailWithExitCode1)
{
    std::string output;
    EXPECT_EQ(EXIT_FAILURE, server.Run("-remove", output));
    EXPECT_TRUE(Contains(output, "OpenService failed - ")) << output;
    ASSERT_EQ(EXIT_SUCCESS, server.Run("-install", output));
    EXPECT_EQ("Vantorel Server installed.\n", output);
    EXPECT_EQ(EXIT_FAILURE, server.Run("-install", output));
    EXPECT_TRUE(Contains(output, "CreateService failed - ")) << output;
    ASSERT_EQ(EXIT_SUCCESS, server.Run("-remove", output));
    EXPECT_EQ("Vantorel Server removed.\n", output);  // not running: no stopping texts
}

TEST_F(ZqserverService, PausesContinuesAndStopsOnControls)
{
    ASSERT_NO_FATAL_FAILURE(Install());
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_TRUE(Control(SERVICE_CONTROL_PAUSE, SERVICE_PAUSED));
    EXPECT_TRUE(Control(SERVICE_CONTROL_CONTINUE, SERVICE_RUNNING));
    EXPECT_TRUE(Control(SERVICE_CONTROL_STOP, SERVICE_STOPPED));
}

TEST_F(ZqserverService, FirstStartCreatesTheDatabaseWithThisComputersAgent)
{
    ASSERT_NO_FATAL_FAILURE(FirstStartAndStop());
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(server.DatabaseFile().c_str()));
    std::unique_ptr<CNeoDatabase> database = server.OpenDatabase();
    ASSERT_EQ(1, database->countObjects(kClassAgent));
    CNeoStringSelect byName(kTagName, computer);
    CNeoRef<CNeoPersist> agent(database->findObject(kClassAgent, &byName));
    EXPECT_TRUE(agent);
    database->close();
}

TEST_F(ZqserverService, NextStartQueuesABatchThatWasRunningWhenTheServerEnded)
{
    ASSERT_NO_FATAL_FAILURE(FirstStartAndStop());
    NeoID batchID = 0;
    {
        std::unique_ptr<CNeoDatabase> database = server.OpenDatabase();
        CNeoRef<CPBatch> batch(static_cast<CPBatch*>(CPBatch::Create()));
        batch->SetName("nightly");
        batch->SetStatusValue(kBatchExecuting);
        batch->SetSavedStatus(kBatchIdle);
        batch->SetPhaseValue(kPhaseMonitoring);
        database->addObject(batch.get());
        batchID = batch->getID();
        database->commit();
        database->close();
    }
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(Control(SERVICE_CONTROL_STOP, SERVICE_STOPPED));

    std::unique_ptr<CNeoDatabase> database = server.OpenDatabase();
    EXPECT_EQ(1, database->countObjects(kClassAgent));
    CNeoRef<CPBatch> batch(
        static_cast<CPBatch*>(CPPersistBase::FindByID(database.get(), kClassBatch, batchID)));
    ASSERT_TRUE(batch);
    EXPECT_EQ(kBatchQueued, batch->GetStatus());
    EXPECT_EQ(kBatchQueued, batch->GetSavedStatus());
    EXPECT_EQ(kPhaseLogon, batch->GetPhase());
    database->close();
}

// A client in another process is given a client number and lists this
// computer's agent.
TEST_F(ZqserverService, RunningServiceAnswersClientsOnItsPipe)
{
    ASSERT_NO_FATAL_FAILURE(FirstStartAndStop());
    ASSERT_NO_FATAL_FAILURE(Start());
    std::string client = "\"" + ProgramBesideMe("rpc_test_client.exe") + "\" \\pipe\\zqserver1 ";
    std::string output;
    EXPECT_EQ(EXIT_SUCCESS, RunProgram(client + "ping", output));
    EXPECT_EQ("number 12201\n", output);
    EXPECT_EQ(EXIT_SUCCESS, RunProgram(client + "agents", output));
    EXPECT_EQ("agent " + std::string(computer) + "\n", output);
}

TEST_F(ZqserverService, RemoveStopsARunningServiceFirst)
{
    ASSERT_NO_FATAL_FAILURE(Install());
    ASSERT_NO_FATAL_FAILURE(Start());
    std::string output;
    ASSERT_EQ(EXIT_SUCCESS, server.Run("-remove", output));
    EXPECT_EQ("Stopping Vantorel Server.\nVantorel Server stopped.\nVantorel Server removed.\n",
              output);
    CloseServiceHandle(service);
    service = NULL;
    EXPECT_TRUE(OpenServiceA(manager, kServiceName, SERVICE_ALL_ACCESS) == NULL);
}

}  // namespace
