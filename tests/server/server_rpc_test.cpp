// ServerInterface from a client process against the test server program.
#include <server/object_access.h>
#include <server/server_client.h>
#include <server/transfer_records.h>

#include <model/batch.h>
#include <model/run_log.h>
#include <model/schedule.h>
#include <model/steps.h>

#include <seguard/seguard.h>

#include <gtest/gtest.h>

#include "model_test_util.h"
#include "rpc_reply.h"
#include "sample_batch.h"
#include "server_peer.h"
#include "statuses.h"
#include "wait_bound.h"

#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <thread>

namespace {

// One entry of a ListObjectNames reply, as Names decodes it.
struct NameRecord {
    std::string name;
    long id;
};

std::vector<NameRecord> Names(const Reply& reply)
{
    std::vector<NameRecord> names;
    // An empty reply carries no list, so it gives no names and LoadTransferList is not called.
    if (reply.size == 0)
        return names;
    CObList list;
    LoadTransferList(reply.data, reply.size, list);
    for (POSITION p = list.GetHeadPosition(); p;) {
        // Each element is taken as a CSObjectNames, and its name and ID are copied before
        // DeleteTransferList frees the list.
        CSObjectNames* record = static_cast<CSObjectNames*>(list.GetNext(p));
        names.push_back({(const char*)record->GetName(), record->GetID()});
    }
    DeleteTransferList(list);
    return names;
}

// Each test runs its own server process over its own file and holds one session in m_context.
// TearDown closes that session when it is still open, unbinds, and then destroys the peer, which
// asks the server to quit.
class ServerRpc : public ::testing::Test {
protected:
    // Writes the server's database file (filled by `seed`), starts the
    // server over it and opens a session.
    void Start(std::function<void(CNeoDatabase*)> seed = nullptr)
    {
        {
            // The FileDatabase is destroyed when this scope ends, before the server is started
            // over the saved path.
            FileDatabase database("server.db");
            if (seed) {
                seed(database.get());
                // The seeded objects are committed so that the server reads them from the file.
                database->commit(FALSE, TRUE, NULL);
            }
            m_path = database.path();
        }
        Serve();
    }

    // Starts the server over the database file and opens a session.
    void Serve()
    {
        m_peer.reset(new ServerPeer(m_path));
        // An ASSERT here returns only from Serve. The test then goes on, and m_context may still
        // be NULL.
        ASSERT_TRUE(m_peer->Ready());
        // The binding gets an empty address and the peer's pipe endpoint.
        ASSERT_EQ(BindServerInterface("", m_peer->Endpoint().c_str()), RPC_S_OK);
        m_context = OpenClientSession();
        ASSERT_NE(m_context, nullptr);
    }

    // Kills the server, as a crash would, and starts it again over its file.
    void KillAndRestart()
    {
        m_peer->Kill();
        m_context = NULL;  // gone with the server
        // The restarted peer gets the same endpoint name, because the name comes from this
        // process's ID. Serve binds again and opens a fresh session.
        Serve();
    }

    void TearDown() override
    {
        // The close is guarded, so a server that is already gone does not raise out of TearDown.
        if (m_context)
            Guarded([&] { CloseSession(&m_context); });
        UnbindServerInterface();
        // Destroying the peer runs its destructor, which sends "quit" and ends the server when it
        // does not exit in time.
        m_peer.reset();
    }

    // Sends a database's image to StoreObjects.
    LONG Store(InMemoryDatabase& image) { return StoreBytes(m_context, image.Image()); }

    // StoreObjects of an image's bytes; the fault code when the call failed.
    static LONG StoreBytes(ServerInterfaceContext context, std::vector<BYTE> bytes)
    {
        // The blob points into `bytes`, which lives as a parameter for the whole call.
        RpcBlob blob = {(ULONG)bytes.size(), bytes.data()};
        LONG status = -1;
        DWORD fault = Guarded([&] { StoreObjects(context, &blob, 0, NULL, &status); });
        // A raised fault and a returned status are folded into one LONG, so callers compare
        // against either kind of code.
        return fault != kNothingRaised ? (LONG)fault : status;
    }

    LONG ByID(NeoClassID classID, NeoID id, Reply& reply)
    {
        LONG status = -1;
        // A raised fault fails the test, but the status, still -1, is returned all the same.
        EXPECT_EQ(Guarded([&] { GetObjectByID(m_context, classID, id, &reply, &status); }),
                  kNothingRaised);
        return status;
    }

    std::string m_path;
    std::unique_ptr<ServerPeer> m_peer;
    ServerInterfaceContext m_context = NULL;
};

// A result that PostProcessUpdate answered with 0 is on disk: the server,
// killed right after the answer, has it after its restart. The agent may
// offer it again (its answer lost): it is not applied a second time.
TEST_F(ServerRpc, AResultAnsweredDoneOutlivesAKillAndIsAppliedOnce)
{
    // The stored instance and every posted result carry this same counter value.
    const NeoID kDispatch = 1;
    NeoID instanceID = 0, batchID = 0, definitionID = 0;
    Start([&](CNeoDatabase* db) {
        // The seed is a batch holding a step definition and a running instance of it with run
        // instance 1, listed in the batch's running list.
        batchID = FileUnder(db, new CPBatch, 0, "running");
        definitionID = FileUnder(db, new CPProcessExe, batchID, "step");
        CPProcessExe* instance = new CPProcessExe;
        instance->SetOriginalID(definitionID);
        instance->SetRunState(kStepRunning);
        instance->SetCounter(kDispatch);
        instanceID = FileUnder(db, instance, batchID, "step", 1);
        CNeoRef<CPBatch> batch(
            static_cast<CPBatch*>(CPPersistBase::FindByID(db, kClassBatch, batchID)));
        // The instance is in the batch's running list when the result for it is posted.
        batch->GetRunningList().addPart(instanceID);
    });
    // The finished step as the agent returns it: the clone it was sent.
    auto result = [&](unsigned long exitCode, const char* output) {
        // Each call builds a fresh image holding one finished step with the given exit code and
        // output.
        CPProcessExe* step = new CPProcessExe;
        step->SetName("step");
        step->SetParentID(batchID);
        step->SetRunInstance(1);
        step->SetOriginalID(definitionID);
        step->SetRunState(kStepFinished);
        step->SetCounter(kDispatch);
        step->SetExitCode(exitCode);
        step->SetStandardOutput(output);
        InMemoryDatabase image;
        // The step is added under instanceID, so the image's object has the stored instance's ID.
        image.Add(step, instanceID);
        return image.Image();
    };
    auto post = [&](std::vector<BYTE> bytes) {
        RpcBlob blob = {(ULONG)bytes.size(), bytes.data()};
        LONG status = -1;
        EXPECT_EQ(Guarded([&] { PostProcessUpdate(m_context, instanceID, &blob, &status); }),
                  kNothingRaised);
        return status;
    };
    // Reads the instance back as "<run state> <exit code> <output>", or gives an empty string when
    // it is not found.
    auto stored = [&] {
        Reply reply;
        EXPECT_EQ(ByID(kClassProcessExe, instanceID, reply), kStatusDone);
        InMemoryDatabase back;
        back.Load(reply.Bytes());
        CNeoRef<CPProcessBase> step(static_cast<CPProcessBase*>(
            CPPersistBase::FindByID(back.get(), kClassProcessBase, instanceID)));
        EXPECT_TRUE(step);
        return step ? std::to_string(step->GetRunState()) + " " +
                          std::to_string(step->GetExitCode()) + " " +
                          (LPCTSTR)step->GetStandardOutput()
                    : std::string();
    };
    // For example, the kStepFinished value followed by " 7 first".
    const std::string kFirstApplied =
        std::to_string(kStepFinished) + " 7 " + std::string("first");

    ASSERT_EQ(post(result(7, "first")), kStatusDone);
    // The kill comes straight after the answer, so only what was on disk by then survives into the
    // restarted server.
    KillAndRestart();
    EXPECT_EQ(stored(), kFirstApplied);
    // The second result carries other values (9, "again"). The check after it shows that the first
    // result's values stay.
    EXPECT_EQ(post(result(9, "again")), kStatusDone);  // stored already
    EXPECT_EQ(stored(), kFirstApplied);
    // A second restart shows that the refused repeat left nothing on disk either.
    KillAndRestart();
    EXPECT_EQ(stored(), kFirstApplied);
}

// Objects of each class in an image.
std::map<NeoClassID, long> ClassCounts(InMemoryDatabase& image)
{
    // Every listed class gets an entry, including classes with zero objects, so comparing two maps
    // also compares the classes that are absent.
    std::map<NeoClassID, long> counts;
    for (NeoClassID id : {kClassBatch, kClassTriggerSchedule, kClassTriggerDirNotify,
                          kClassSchedule, kClassScheduleItem, kClassProcessExe,
                          kClassProcessScript, kClassBatchLink, kClassBatchLinkItem})
        counts[id] = image->countObjects(id);
    return counts;
}

// The server holds the sample batch with its children, stored by a client.
class ServerRpcStoredBatch : public ServerRpc {
protected:
    void SetUp() override
    {
        // Started with no seed, so the server's database holds no objects yet.
        Start();
        m_batchID = BuildSampleBatch(m_sent.get(), 6);
        // As a console does, the client takes its objects' IDs from the
        // server: it reserves them here, so that the server hands them out
        // no more.
        const NeoID highestSent = m_sent->getUniqueID(1);
        LONG reserved = 0, status = -1;
        // Each NewObjectID call answers one ID in `reserved`, and the loop runs until that ID
        // reaches highestSent.
        while (reserved < highestSent) {
            NewObjectID(m_context, &reserved, &status);
            ASSERT_EQ(status, kStatusDone);
        }
        // The store comes after the reservation, so the server's counter is already past the IDs
        // in the image.
        ASSERT_EQ(Store(m_sent), kStatusDone);
    }

    // The batches ListObjectNames lists.
    std::vector<NameRecord> ListedBatches()
    {
        Reply names;
        LONG status = -1;
        // When the status is not done, Names still decodes whatever reply came back.
        ListObjectNames(m_context, kDefinitionsOnly, kClassBatch, &names, &status);
        EXPECT_EQ(status, kStatusDone);
        return Names(names);
    }

    InMemoryDatabase m_sent;
    NeoID m_batchID = 0;
};

TEST_F(ServerRpcStoredBatch, TravelsByIDWithEveryChild)
{
    Reply byID;
    ASSERT_EQ(ByID(kClassBatch, m_batchID, byID), kStatusDone);
    InMemoryDatabase received;
    received.Load(byID.Bytes());
    // The per-class counts must match, and the total under the base class then catches classes
    // that the list leaves out.
    EXPECT_EQ(ClassCounts(received), ClassCounts(m_sent));
    EXPECT_EQ(received->countObjects(kClassPersistBase), m_sent->countObjects(kClassPersistBase));
}

TEST_F(ServerRpcStoredBatch, TravelsByNameWithEveryChild)
{
    Reply byName;
    LONG status = -1;
    GetObjectByName(m_context, kClassBatch, "Nightly load", &byName, &status);
    ASSERT_EQ(status, kStatusDone);
    InMemoryDatabase named;
    named.Load(byName.Bytes());
    // The batch found by name carries the same classes and counts as the one sent.
    EXPECT_EQ(ClassCounts(named), ClassCounts(m_sent));
}

TEST_F(ServerRpcStoredBatch, IsListedOnceAlsoAfterASecondStore)
{
    std::vector<NameRecord> listed = ListedBatches();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].name, "Nightly load");
    EXPECT_EQ(listed[0].id, m_batchID);

    // A second save of the same batch updates it instead of adding another.
    ASSERT_EQ(Store(m_sent), kStatusDone);
    // The second store sends the same IDs, and the listing still shows one batch.
    EXPECT_EQ(ListedBatches().size(), 1u);
}

TEST_F(ServerRpcStoredBatch, IsRenamed)
{
    LONG status = -1;
    RenameObject(m_context, m_batchID, "Weekly load", &status);
    ASSERT_EQ(status, kStatusDone);
    LONG nameFree = -1;
    IsNameFree(m_context, kClassBatch, "Nightly load", &nameFree, &status);
    // After the rename the old name is free and the new one is taken.
    EXPECT_EQ(nameFree, TRUE);
    IsNameFree(m_context, kClassBatch, "Weekly load", &nameFree, &status);
    EXPECT_EQ(nameFree, FALSE);
    char batchName[256] = "";
    GetBatchName(m_context, m_batchID, batchName, &status);
    EXPECT_STREQ(batchName, "Weekly load");
}

TEST_F(ServerRpcStoredBatch, IsDeletedWithItsSteps)
{
    LONG status = -1;
    LONG ids[] = {m_batchID};
    DeleteObjects(m_context, 1, ids, &status);
    ASSERT_EQ(status, kStatusDone);
    Reply gone;
    // A missing batch answers kStatusNotFound with an empty reply.
    EXPECT_EQ(ByID(kClassBatch, m_batchID, gone), kStatusNotFound);
    EXPECT_EQ(gone.size, 0u);
    Reply noSteps;
    // With the batch gone, no step of any run mode is left, and listing the base class answers
    // kStatusNotFound.
    ListObjectNames(m_context, kDefinitionsAndRuns, kClassProcessBase, &noSteps, &status);
    EXPECT_EQ(status, kStatusNotFound);
}

// A client's lock on the batch keeps every other client from storing,
// renaming or deleting the batch or a part of it (167, nothing changed)
// while the lock holder changes it freely; another client's unlock leaves
// it locked. It ends with the holder's session, closed or run down after
// the holder was killed.
TEST_F(ServerRpcStoredBatch, ALockKeepsOtherClientsOutUntilItsSessionEnds)
{
    // The steps found in the sent image give the first step's ID as the part to delete.
    CNeoFoundObjects steps;
    m_sent->findObject(kClassProcessBase, NULL, TRUE, NULL, &steps);
    ASSERT_GT(steps.GetSize(), 0);
    LONG batch[] = {m_batchID}, part[] = {(LONG)steps.at<CNeoPersist>(0)->getID()};
    ServerInterfaceContext other = OpenClientSession();
    ASSERT_NE(other, nullptr);
    // "<store> <rename> <delete of a part>" as `client` asks them; the
    // rename keeps the name and the deletion is asked with no part unless
    // it is to go.
    auto changes = [&](ServerInterfaceContext client, bool deletePart) {
        LONG renamed = -1, deleted = -1;
        const LONG stored = StoreBytes(client, m_sent.Image());
        RenameObject(client, m_batchID, "Nightly load", &renamed);
        DeleteObjects(client, deletePart ? 1 : 0, part, &deleted);
        // When no deletion is wanted, DeleteObjects is called with a count of 0 and its status is
        // overwritten with -1. The third field then reads -1, as in "0 0 -1".
        if (!deletePart)
            deleted = -1;
        return std::to_string(stored) + " " + std::to_string(renamed) + " " + std::to_string(deleted);
    };
    // All three changes answer busy.
    const std::string refused = std::to_string(kStatusBusy) + " " + std::to_string(kStatusBusy) + " " +
                                std::to_string(kStatusBusy);
    LONG status = -1;
    LockObjects(m_context, 1, batch, &status);
    ASSERT_EQ(status, kStatusDone);
    EXPECT_EQ(changes(other, true), refused);
    // The other client's unlock answers done, yet the next check shows the lock still holds.
    UnlockObjects(other, 1, batch, &status);
    EXPECT_EQ(status, kStatusDone);
    EXPECT_EQ(changes(other, true), refused) << "another client's unlock";
    // The holder's store and rename succeed, and no part is deleted, so the batch stays whole for
    // the steps below.
    EXPECT_EQ(changes(m_context, false), "0 0 -1") << "the holder's own changes";
    // Another client takes the lock once the holder's session has ended.
    auto lockedByOther = [&] {
        LONG locked = -1, unlocked = -1;
        LockObjects(other, 1, batch, &locked);
        UnlockObjects(other, 1, batch, &unlocked);
        return locked;
    };
    // Closing the holder's session frees its lock.
    ASSERT_EQ(Guarded([&] { CloseSession(&m_context); }), kNothingRaised);
    EXPECT_EQ(lockedByOther(), kStatusDone) << "after the holder's session closed";
    EXPECT_EQ(changes(other, false), "0 0 -1");

    // A holder killed mid-save.
    PROCESS_INFORMATION client;
    HANDLE input, output;
    // A client program is started holding a session on the batch, and the test waits for its
    // "open" line before going on.
    ASSERT_TRUE(StartWithPipes("\"" + ProgramBesideMe("rpc_test_client.exe") + "\" " +
                                   m_peer->Endpoint() + " hold " + std::to_string(m_batchID),
                               &client, &input, &output));
    std::string pending;
    EXPECT_EQ(ReadLineFrom(output, pending, "open", 20000), "open");
    // While that client holds the batch, the store and the rename are busy, and the deletion is
    // not asked for.
    EXPECT_EQ(changes(other, false), std::to_string(kStatusBusy) + " " + std::to_string(kStatusBusy) + " -1");
    TerminateProcess(client.hProcess, 1);
    FinishProgram(client, input, output, pending, 10000);
    LONG locked = -1;
    // Polls every 50 ms within the bounded wait, because the server runs down the dead client's
    // session some time after the kill.
    for (DWORD start = GetTickCount(); GetTickCount() - start < WaitBound(15000); Sleep(50))
        if ((locked = lockedByOther()) == kStatusDone)
            break;
    EXPECT_EQ(locked, kStatusDone) << "after the killed holder's session was run down";
    // With the lock free, the part is deleted as well: "0 0 0".
    EXPECT_EQ(changes(other, true), "0 0 0");
    // m_context is already NULL after its close above, so TearDown does not close a session again.
    Guarded([&] { CloseSession(&other); });
}

TEST_F(ServerRpc, StepWithAParentArrivesOnlyThroughItsParent)
{
    Start();
    InMemoryDatabase sent;
    CPProcessExe* step = new CPProcessExe;
    step->SetName("orphan");
    // Parent 999 is in neither the image nor the seeded database.
    step->SetParentID(999);
    // The step is added with 5000 as its ID.
    NeoID stepID = sent.Add(step, 5000)->getID();
    // The store answers done, yet the step cannot be read by its own ID.
    ASSERT_EQ(Store(sent), kStatusDone);
    Reply reply;
    EXPECT_EQ(ByID(kClassProcessExe, stepID, reply), kStatusNotFound);
}

TEST_F(ServerRpc, MalformedImagesFailAndTheServerKeepsServing)
{
    Start([](CNeoDatabase* db) {
        CPBatch* batch = new CPBatch;
        batch->SetName("kept");
        db->addObject(batch);
        batch->unrefer();
    });
    // The buffer is 300 bytes of one repeated filler byte.
    std::vector<BYTE> garbage(300, 0xA5);
    RpcBlob bad = {(ULONG)garbage.size(), garbage.data()};
    // The blob claims 64 bytes but has no data pointer.
    RpcBlob missing = {64, NULL};
    RpcBlob truncated = {0, NULL};
    InMemoryDatabase real;
    BuildSampleBatch(real.get(), 2);
    std::vector<BYTE> cut = real.Image();
    // The cut keeps the first half of a real image.
    cut.resize(cut.size() / 2);
    truncated = {(ULONG)cut.size(), cut.data()};
    // Each malformed blob goes to both StoreObjects and AddObjects. Neither call may raise, and
    // both must answer ERROR_INVALID_DATA.
    for (RpcBlob* blob : {&bad, &missing, &truncated}) {
        // Both start at 0, so a call that never writes its status fails the check.
        LONG stored = 0, added = 0;
        EXPECT_EQ(Guarded([&] {
                      StoreObjects(m_context, blob, 0, NULL, &stored);
                      AddObjects(m_context, blob, 0, NULL, &added);
                  }),
                  kNothingRaised);
        EXPECT_EQ(stored, ERROR_INVALID_DATA);
        EXPECT_EQ(added, ERROR_INVALID_DATA);
    }
    // The server process is still alive, answers Ping, and still lists the seeded batch.
    EXPECT_TRUE(m_peer->Running());
    EXPECT_EQ(Guarded([] { Ping(); }), kNothingRaised);
    Reply names;
    LONG status = -1;
    ListObjectNames(m_context, kDefinitionsOnly, kClassBatch, &names, &status);
    ASSERT_EQ(status, kStatusDone);
    EXPECT_EQ(Names(names)[0].name, "kept");
}

// What a test can tell of a stored object from an image.
struct StoredObject {
    NeoID id;
    NeoClassID classID;
    NeoID parent;
    // Equality over the three fields lets gtest compare vectors of these, and operator<< prints
    // any mismatch.
    bool operator==(const StoredObject& o) const
    {
        return id == o.id && classID == o.classID && parent == o.parent;
    }
};

std::ostream& operator<<(std::ostream& out, const StoredObject& o)
{
    return out << "{id " << o.id << ", class " << o.classID << ", parent " << o.parent << "}";
}

// Every object of an image, in ID order.
std::vector<StoredObject> ObjectsOf(InMemoryDatabase& image)
{
    std::vector<StoredObject> objects;
    // The iterator over the base class visits objects of every class.
    std::unique_ptr<CNeoIndexIterator> all(image->getIterator(kClassPersistBase, NULL));
    for (CNeoPersist* found = all->first(); found; found = all->nextObject()) {
        // The CNeoRef holds a reference to the object while its fields are read.
        CNeoRef<CPPersistBase> object(static_cast<CPPersistBase*>(found));
        objects.push_back({object->getID(), object->getClassID(), object->GetParentID()});
    }
    return objects;
}

// A file's bytes, read beside a server that has it open.
std::vector<BYTE> FileBytes(const std::string& path)
{
    std::vector<BYTE> bytes;
    // FILE_SHARE_WRITE is needed because the server has the file open for writing; without it
    // CreateFileA fails with a sharing violation.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              NULL, OPEN_EXISTING, 0, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return bytes;
    bytes.resize(GetFileSize(file, NULL));
    DWORD read = 0;
    if (!bytes.empty())
        ReadFile(file, bytes.data(), (DWORD)bytes.size(), &read, NULL);
    // Trimming to the bytes actually read means a failed or short read gives fewer bytes rather
    // than zero padding.
    bytes.resize(read);
    CloseHandle(file);
    return bytes;
}

TEST_F(ServerRpc, AKilledServerKeepsEveryAcknowledgedChangeAndNoHalfStore)
{
    NeoID renamedID = 0, deletedID = 0, deletedStepID = 0, statusID = 0;
    Start([&](CNeoDatabase* db) {
        renamedID = FileUnder(db, new CPBatch, 0, "to rename");
        deletedID = FileUnder(db, new CPBatch, 0, "to delete");
        deletedStepID = FileUnder(db, new CPProcessExe, deletedID, "step of the deleted batch");
        statusID = FileUnder(db, new CPBatch, 0, "status");
        // The document counter exists: no call below takes a new ID.
        CPDocCounter* counter = new CPDocCounter;
        db->addObject(counter);
        counter->unrefer();
    });

    // A second client stores batches all the time, also while the server
    // is killed.
    const int kBackgroundBatches = 400, kBackgroundSteps = 1;
    // The ID ranges do not meet: the stored batch starts at 100000, and background batch i starts
    // at 200000 + i*100, so batch 3 starts at 200300.
    const NeoID kStoredFirstID = 100000, kBackgroundFirstID = 200000, kIDsPerBatch = 100;
    std::vector<std::vector<BYTE>> backgroundImages;
    for (int i = 0; i < kBackgroundBatches; ++i)
        backgroundImages.push_back(SampleBatchImage(kBackgroundFirstID + i * kIDsPerBatch,
                                               ("background " + std::to_string(i)).c_str(),
                                               kBackgroundSteps));
    // Counts the background stores that were answered done. It is written by the background thread
    // and read by the test thread.
    std::atomic<int> acknowledged(0);
    std::thread background([&] {
        ServerInterfaceContext context = OpenClientSession();
        // The thread stops at the first store that does not answer 0, which is where the kill cuts
        // it off.
        for (int i = 0; context && i < kBackgroundBatches; ++i) {
            if (StoreBytes(context, backgroundImages[i]) != 0)
                return;
            acknowledged = i + 1;
        }
    });
    // The kill ends the second client's calls, also when an assertion fails.
    struct KillFirst {
        ~KillFirst()
        {
            if (client.joinable()) {
                peer->Kill();
                client.join();
            }
        }
        ServerPeer* peer;
        std::thread& client;
    } killFirst{m_peer.get(), background};
    // Waits up to 20 seconds for three answered stores, so the kill lands while stores are still
    // arriving.
    for (DWORD start = GetTickCount(); acknowledged < 3 && GetTickCount() - start < 20000;)
        Sleep(1);
    ASSERT_GE(acknowledged, 3);

    NeoID storedID = 0;
    std::vector<BYTE> stored = SampleBatchImage(kStoredFirstID, "stored", 3, &storedID);
    LONG number = 0;
    struct Change {
        const char* call;
        std::function<void(LONG*)> run;
    } changes[] = {
        {"StoreObjects", [&](LONG* status) { *status = StoreBytes(m_context, stored); }},
        {"RenameObject", [&](LONG* status) { RenameObject(m_context, renamedID, "renamed", status); }},
        {"DeleteObjects", [&](LONG* status) { LONG ids[] = {deletedID}; DeleteObjects(m_context, 1, ids, status); }},
        {"SetBatchStatus", [&](LONG* status) { SetBatchStatus(m_context, statusID, kBatchQueued, status); }},
        {"NextDocumentNumber", [&](LONG* status) { NextDocumentNumber(m_context, &number, status); }},
    };
    // Each change must answer done before the kill, so every one of them counts as acknowledged.
    for (Change& c : changes) {
        SCOPED_TRACE(c.call);
        LONG status = -1;
        ASSERT_EQ(Guarded([&] { c.run(&status); }), kNothingRaised);
        ASSERT_EQ(status, kStatusDone);
    }
    m_peer->Kill();
    // After this join the thread is no longer joinable, so killFirst's destructor does nothing.
    background.join();
    const int answered = acknowledged;
    // If all 400 stores were answered, no store was in flight when the kill came, and the
    // whole-or-nothing check would prove nothing.
    ASSERT_LT(answered, kBackgroundBatches) << "the second client was done before the kill";
    m_context = NULL;
    Serve();

    Reply storedBack;
    ASSERT_EQ(ByID(kClassBatch, storedID, storedBack), kStatusDone);
    InMemoryDatabase sent, back;
    sent.Load(stored);
    back.Load(storedBack.Bytes());
    // The stored batch comes back with the same IDs, classes and parents it was sent with.
    EXPECT_EQ(ObjectsOf(back), ObjectsOf(sent));
    char name[256] = "";
    LONG status = -1, value = -1;
    GetBatchName(m_context, renamedID, name, &status);
    EXPECT_STREQ(name, "renamed");
    Reply gone;
    EXPECT_EQ(ByID(kClassBatch, deletedID, gone), kStatusNotFound);
    EXPECT_EQ(ByID(kClassProcessExe, deletedStepID, gone), kStatusNotFound);
    GetBatchStatus(m_context, statusID, &value, &status);
    EXPECT_EQ(value, kBatchQueued);
    LONG next = 0;
    NextDocumentNumber(m_context, &next, &status);
    // The next number is one past the one taken before the kill, so that increment reached the
    // disk.
    EXPECT_EQ(next, number + 1);

    // Every answered store is there; a store cut off by the kill is there
    // whole or not at all.
    InMemoryDatabase whole;
    // The first background image serves as the shape every background batch must have, since all
    // were built with the same step count.
    whole.Load(backgroundImages[0]);
    Reply names;
    ListObjectNames(m_context, kDefinitionsOnly, kClassBatch, &names, &status);
    ASSERT_EQ(status, kStatusDone);
    std::set<std::string> present;
    for (const NameRecord& record : Names(names)) {
        // Only the batches whose names start with the 11 characters of "background " are checked.
        if (record.name.compare(0, 11, "background ") != 0)
            continue;
        present.insert(record.name);
        Reply image;
        ASSERT_EQ(ByID(kClassBatch, record.id, image), kStatusDone);
        InMemoryDatabase received;
        received.Load(image.Bytes());
        EXPECT_EQ(ClassCounts(received), ClassCounts(whole)) << record.name;
    }
    for (int i = 0; i < answered; ++i)
        EXPECT_TRUE(present.count("background " + std::to_string(i))) << "background " << i;
    // At most one more than was answered may be present: the store that was cut off, and that one
    // must be whole.
    EXPECT_LE(present.size(), (size_t)answered + 1);
}

TEST_F(ServerRpc, ReadsLeaveTheFileAsItWas)
{
    NeoID batchID = 0;
    Start([&](CNeoDatabase* db) { batchID = BuildSampleBatch(db, 5); });
    const std::vector<BYTE> fileBefore = FileBytes(m_path);
    ASSERT_FALSE(fileBefore.empty());
    const int kReads = 1000;
    for (int i = 0; i < kReads; ++i) {
        Reply image;
        ASSERT_EQ(ByID(kClassBatch, batchID, image), kStatusDone) << "read " << i;
    }
    // After 1000 reads the file matches byte for byte.
    EXPECT_TRUE(FileBytes(m_path) == fileBefore);
}

TEST_F(ServerRpc, AStoreBackOfAReadBatchKeepsEveryObjectAndID)
{
    NeoID batchID = 0;
    Start([&](CNeoDatabase* db) { batchID = BuildSampleBatch(db, 5); });
    auto storedObjects = [&] {
        Reply all;
        LONG status = -1;
        // Reads every object of every class, definitions and run instances alike.
        GetObjectsByClass(m_context, kDefinitionsAndRuns, kClassPersistBase, &all, &status);
        EXPECT_EQ(status, kStatusDone);
        InMemoryDatabase image;
        image.Load(all.Bytes());
        return ObjectsOf(image);
    };
    const std::vector<StoredObject> before = storedObjects();
    Reply first;
    ASSERT_EQ(ByID(kClassBatch, batchID, first), kStatusDone);
    InMemoryDatabase read;
    read.Load(first.Bytes());
    for (int save = 1; save <= 2; ++save) {
        SCOPED_TRACE(save);
        // The read image is stored back unchanged, and this happens twice.
        ASSERT_EQ(StoreBytes(m_context, first.Bytes()), kStatusDone);
        // The whole database is unchanged, with no new objects and no changed IDs or parents.
        EXPECT_EQ(storedObjects(), before);
        Reply again;
        ASSERT_EQ(ByID(kClassBatch, batchID, again), kStatusDone);
        InMemoryDatabase reread;
        reread.Load(again.Bytes());
        EXPECT_EQ(ObjectsOf(reread), ObjectsOf(read));
    }
}

TEST_F(ServerRpc, AnImageOverAnObjectOfAnotherClassIsRefusedWhole)
{
    NeoID stepID = 0;
    Start([&](CNeoDatabase* db) {
        NeoID holder = FileUnder(db, new CPBatch, 0, "holder");
        stepID = FileUnder(db, new CPProcessExe, holder, "stored step");
    });
    const NeoID kNewBatchID = 50000;
    struct Case {
        const char* image;
        std::function<CPPersistBase*()> intruder;
        NeoID parent;
    } cases[] = {
        {"a batch with the step's ID", [] { return new CPBatch; }, 0},
        {"a script step with the step's ID under a new batch",
         [] { return new CPProcessScript; }, kNewBatchID},
    };
    // Each image pairs a new batch with an object of another class that takes the stored step's
    // ID.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        InMemoryDatabase image;
        CPBatch* fresh = new CPBatch;
        fresh->SetName("fresh");
        image.Add(fresh, kNewBatchID);
        CPPersistBase* intruder = c.intruder();
        intruder->SetName("intruder");
        intruder->SetParentID(c.parent);
        image.Add(intruder, stepID);
        // The refusal covers the whole image: the new batch's name stays free, and the stored step
        // keeps its name.
        EXPECT_EQ(Store(image), ERROR_INVALID_DATA);

        LONG nameFree = 0, status = -1;
        IsNameFree(m_context, kClassBatch, "fresh", &nameFree, &status);
        EXPECT_EQ(nameFree, TRUE);
        Reply kept;
        ASSERT_EQ(ByID(kClassProcessExe, stepID, kept), kStatusDone);
        InMemoryDatabase received;
        received.Load(kept.Bytes());
        CNeoRef<CPPersistBase> step(CPPersistBase::FindByID(received.get(), kClassProcessExe, stepID));
        ASSERT_TRUE(step);
        EXPECT_EQ(step->GetName(), "stored step");
    }
}

// Definitions and run instances of process steps, schedules that exist
// only as run instances, and no agents.
void SeedModes(CNeoDatabase* db)
{
    // Sets the name and run instance, adds the object, and drops the local reference.
    auto add = [db](CPPersistBase* object, const char* name, long runInstance) {
        object->SetName(name);
        object->SetRunInstance(runInstance);
        db->addObject(object);
        object->unrefer();
    };
    // This gives two definitions (run instance 0) and one run instance of process steps, plus a
    // schedule that exists only as run instance 1.
    add(new CPProcessExe, "copy files", 0);
    add(new CPProcessExe, "send mail", 0);
    add(new CPProcessExe, "copy files", 1);
    add(new CPSchedule, "nights", 1);
}

// A listing mode the server does not know: it takes no objects.
const long kUnknownMode = kDefinitionsAndRuns + 1;

TEST_F(ServerRpc, ModeFilterOfClassReadsAndNameLists)
{
    Start(SeedModes);
    // For each class and mode, the table holds the expected status and object count of
    // GetObjectsByClass and the status of ListObjectNames. When a listing is done, its name count
    // must equal the object count.
    struct Case {
        NeoClassID classID;
        long mode;
        LONG objectsStatus;  // GetObjectsByClass
        long objects;
        LONG namesStatus;    // ListObjectNames
    } cases[] = {
        {kClassProcessExe, kDefinitionsOnly, kStatusDone, 2, kStatusDone},
        {kClassProcessExe, kRunInstancesOnly, kStatusDone, 1, kStatusDone},
        {kClassProcessExe, kDefinitionsAndRuns, kStatusDone, 3, kStatusDone},
        {kClassProcessExe, kUnknownMode, kStatusDone, 0, kStatusDone},
        {kClassProcessBase, kDefinitionsAndRuns, kStatusDone, 3, kStatusDone},  // subclasses count
        {kClassSchedule, kDefinitionsOnly, kStatusNotFound, 0, kStatusDone},
        {kClassSchedule, kDefinitionsAndRuns, kStatusDone, 1, kStatusDone},
        {kClassAgent, kDefinitionsAndRuns, kStatusNotFound, 0, kStatusNotFound},
        {kClassAgent, kUnknownMode, kStatusDone, 0, kStatusNotFound},
    };
    // The two calls can differ. Schedules with definitions only give kStatusNotFound for objects
    // but done with no names; agents in the unknown mode give done with no objects but
    // kStatusNotFound for names.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "class " << c.classID << " mode " << c.mode);
        Reply objects;
        LONG status = -1;
        GetObjectsByClass(m_context, c.mode, c.classID, &objects, &status);
        ASSERT_EQ(status, c.objectsStatus);
        // A done read is counted through its image; any other status must come with an empty
        // reply.
        if (status == kStatusDone) {
            InMemoryDatabase image;
            image.Load(objects.Bytes());
            EXPECT_EQ(image->countObjects(kClassPersistBase), c.objects);
        } else {
            EXPECT_EQ(objects.size, 0u);
        }
        Reply names;
        ListObjectNames(m_context, c.mode, c.classID, &names, &status);
        ASSERT_EQ(status, c.namesStatus);
        if (status == kStatusDone) {
            EXPECT_EQ((long)Names(names).size(), c.objects);
        }
    }
}

TEST_F(ServerRpc, StatusCodesOfRefusalsAndAnswersOfIdleManagers)
{
    Start(SeedModes);
    // The names are 300 characters and the file name 200, and every call given them must answer
    // kStatusRefused.
    const std::string longName(300, 'n');
    const std::string longFile(200, 'f');
    const NeoID kMissingID = 777;
    Reply reply;
    LONG status = -1, value = -1;
    struct Case {
        const char* call;
        std::function<void()> run;
        LONG expected;
    } cases[] = {
        {"GetObjectByID missing", [&] { GetObjectByID(m_context, kClassBatch, kMissingID, &reply, &status); }, kStatusNotFound},
        {"GetObjectByName missing", [&] { GetObjectByName(m_context, kClassBatch, "none", &reply, &status); }, kStatusNotFound},
        {"GetObjectByName too long", [&] { GetObjectByName(m_context, kClassBatch, longName.c_str(), &reply, &status); }, kStatusRefused},
        {"RenameObject missing", [&] { RenameObject(m_context, kMissingID, "x", &status); }, kStatusNotFound},
        {"RenameObject too long", [&] { RenameObject(m_context, 1, longName.c_str(), &status); }, kStatusRefused},
        {"IsNameFree too long", [&] { IsNameFree(m_context, kClassBatch, longName.c_str(), &value, &status); }, kStatusRefused},
        {"GetBatchStatus missing", [&] { GetBatchStatus(m_context, kMissingID, &value, &status); }, kStatusNotFound},
        {"SetBatchStatus missing", [&] { SetBatchStatus(m_context, kMissingID, kBatchExecuting, &status); }, kStatusNotFound},
        {"GetBatchName missing", [&] { char name[256]; GetBatchName(m_context, kMissingID, name, &status); }, kStatusNotFound},
        {"ListBatchLogs missing", [&] { ListBatchLogs(m_context, kDefinitionsAndRuns, kMissingID, &reply, &status); }, kStatusNotFound},
        {"TestFileAccess file too long", [&] { TestFileAccess("", "user", "pw", longFile.c_str(), &status); }, kStatusRefused},
        {"PostProcessUpdate queued", [&] { RpcBlob step = {0, NULL}; PostProcessUpdate(m_context, 5, &step, &status); }, kStatusDone},
        {"RegisterConsole host too long", [&] { RegisterConsole(ServerInterface_Binding, m_context, longName.c_str(), "x", &status); }, kStatusRefused},
        {"RegisterConsole (bound, nothing sent yet)", [&] { RegisterConsole(ServerInterface_Binding, m_context, "host", "x", &status); }, kStatusDone},
        {"RegisterConsole again", [&] { RegisterConsole(ServerInterface_Binding, m_context, "other", "x", &status); }, kStatusDone},
        {"NoOp", [&] { RpcBlob none = {0, NULL}; NoOp(m_context, 1, 2, &none, &status); }, kStatusDone},
        {"ListUnregisteredAgents", [&] { ListUnregisteredAgents(m_context, &reply, &status); }, kStatusDone},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.call);
        status = -1;
        // Each case starts from a freed, empty reply, and the last call's reply is kept for the
        // check after the loop.
        MIDL_user_free(reply.data);
        reply.data = NULL;
        reply.size = 0;
        ASSERT_EQ(Guarded([&] { c.run(); }), kNothingRaised);
        EXPECT_EQ(status, c.expected);
    }
    // The last call's empty agent list: a zero count and no records.
    EXPECT_EQ(reply.Bytes(), (std::vector<BYTE>{0, 0}));
}

// A result that nothing would store is refused, so that the agent keeps it
// and offers it again.
TEST_F(ServerRpc, AServerThatAppliesNoResultsRefusesEach)
{
    Start();
    // The result worker is stopped before any result is posted.
    ASSERT_TRUE(m_peer->StopResultWorker());
    // All 16 posts are refused, not only those after some queue fills.
    for (int posted = 1; posted <= 16; ++posted) {
        RpcBlob step = {0, NULL};
        LONG status = -1;
        ASSERT_EQ(Guarded([&] { PostProcessUpdate(m_context, 5, &step, &status); }),
                  kNothingRaised);
        EXPECT_EQ(status, kStatusRefused) << "result " << posted;
    }
}

TEST_F(ServerRpc, StopServerListeningIsRefusedToClients)
{
    Start();
    LONG stopped = -1;
    // A client's call to StopServerListening is refused with ERROR_ACCESS_DENIED, and the server
    // still answers Ping.
    ASSERT_EQ(Guarded([&] { stopped = StopServerListening(); }), kNothingRaised);
    EXPECT_EQ(stopped, ERROR_ACCESS_DENIED);
    EXPECT_EQ(Guarded([] { Ping(); }), kNothingRaised);
}

TEST_F(ServerRpc, LocksAreHeldUntilUnlocked)
{
    NeoID a = 0, b = 0;
    Start([&](CNeoDatabase* db) {
        for (NeoID* id : {&a, &b}) {
            CPProcessExe* step = new CPProcessExe;
            db->addObject(step);
            *id = step->getID();
            step->unrefer();
        }
    });
    LONG status = -1;
    LONG both[] = {a, b}, first[] = {a}, second[] = {b}, secondThenFirst[] = {b, a};
    LockObjects(m_context, 2, both, &status);
    EXPECT_EQ(status, kStatusDone);
    // The same session locking a again is busy: a lock is not taken twice, even by its holder.
    LockObjects(m_context, 1, first, &status);
    EXPECT_EQ(status, kStatusBusy);
    UnlockObjects(m_context, 2, both, &status);
    EXPECT_EQ(status, kStatusDone);
    LockObjects(m_context, 1, first, &status);
    EXPECT_EQ(status, kStatusDone);
    // b is locked first, then a is found busy: b is released again.
    LockObjects(m_context, 2, secondThenFirst, &status);
    EXPECT_EQ(status, kStatusBusy);
    // b locks again, which shows the failed two-object lock released it.
    LockObjects(m_context, 1, second, &status);
    EXPECT_EQ(status, kStatusDone);
}

TEST_F(ServerRpc, BatchStatusKeepsTheStatusARunReturnsTo)
{
    NeoID batchID = 0;
    // A batch whose trigger leads to a step: Execute Now has a step to start.
    Start([&](CNeoDatabase* db) {
        batchID = BuildSampleBatch(db, 1);
        CNeoRef<CPBatch> batch(static_cast<CPBatch*>(CPPersistBase::FindByID(db, kClassBatch, batchID)));
        batch->SetName("status");
        batch->SetAccount("");
        batch->SetStatusValue(kBatchQueued);
        batch->SetSavedStatus(kBatchQueued);
    });
    auto savedStatus = [&]() {
        Reply image;
        EXPECT_EQ(ByID(kClassBatch, batchID, image), kStatusDone);
        InMemoryDatabase received;
        received.Load(image.Bytes());
        CNeoRef<CPPersistBase> batch(CPPersistBase::FindByID(received.get(), kClassBatch, batchID));
        return static_cast<CPBatch*>(batch.get())->GetSavedStatus();
    };
    LONG status = -1, value = -1;
    // Setting executing changes the current status but leaves the saved status queued.
    SetBatchStatus(m_context, batchID, kBatchExecuting, &status);
    ASSERT_EQ(status, kStatusDone);
    GetBatchStatus(m_context, batchID, &value, &status);
    EXPECT_EQ(value, kBatchExecuting);
    EXPECT_EQ(savedStatus(), kBatchQueued);
    SetBatchStatus(m_context, batchID, kBatchStopping, &status);
    // Stopping sets the saved status to idle, and pausing afterwards leaves it idle.
    EXPECT_EQ(savedStatus(), kBatchIdle);
    SetBatchStatus(m_context, batchID, kBatchPaused, &status);
    EXPECT_EQ(savedStatus(), kBatchIdle);
}

TEST_F(ServerRpc, DocumentNumbersAndObjectIDsAreNew)
{
    Start();
    LONG first = 0, second = 0, status = -1;
    NextDocumentNumber(m_context, &first, &status);
    ASSERT_EQ(status, kStatusDone);
    NextDocumentNumber(m_context, &second, &status);
    // Two calls in a row give consecutive numbers.
    EXPECT_EQ(second, first + 1);
    LONG id1 = 0, id2 = 0;
    NewObjectID(m_context, &id1, &status);
    NewObjectID(m_context, &id2, &status);
    EXPECT_GT(id1, 0);
    EXPECT_NE(id1, id2);
}

TEST_F(ServerRpc, RunLogsAreListedWithStartTimeAndRunNumber)
{
    const NeoID connector = 4242;
    // There are 45 logs under parent 4242 with run numbers 1 to 45. Start day i is 1 + i % 28, so
    // run 45 starts on day 18.
    Start([&](CNeoDatabase* db) {
        for (int i = 1; i <= 45; ++i) {
            CPBatchLog* log = new CPBatchLog;
            log->SetName("run");
            log->SetParentID(connector);
            log->SetRunNumber(i);
            log->SetStartTime(COleDateTime(2024, 1, 1 + i % 28, 10, 0, 0));
            db->addObject(log);
            log->unrefer();
        }
    });
    Reply reply;
    LONG status = -1;
    ListBatchLogs(m_context, kDefinitionsAndRuns, connector, &reply, &status);
    ASSERT_EQ(status, kStatusDone);
    CObList list;
    LoadTransferList(reply.data, reply.size, list);
    // All 45 logs are listed, and the list ends with run 45.
    ASSERT_EQ(list.GetCount(), 45);
    CSBatchLogDetails* last = static_cast<CSBatchLogDetails*>(list.GetTail());
    EXPECT_EQ(last->GetRunNumber(), 45);
    EXPECT_EQ(last->GetStartTime(), COleDateTime(2024, 1, 1 + 45 % 28, 10, 0, 0));
    DeleteTransferList(list);
}

TEST_F(ServerRpc, EnvironmentBlockEndsWithTwoNulBytes)
{
    // The variable is set before the server starts, and its entry is looked for in the server's
    // block.
    SetEnvironmentVariableA("VANTOREL_ENVIRONMENT_PROBE", "present");
    Start();
    Reply environment;
    LONG status = -1;
    GetServerEnvironment(&environment, &status);
    ASSERT_EQ(status, kStatusDone);
    // A block must hold at least its two closing NUL bytes.
    ASSERT_GE(environment.size, 2u);
    EXPECT_EQ(environment.data[environment.size - 1], 0);
    EXPECT_EQ(environment.data[environment.size - 2], 0);
    std::string block(reinterpret_cast<char*>(environment.data), environment.size);
    // Length 35 takes in the NUL after the 34 characters of the entry, so the match also checks
    // that the entry is terminated.
    EXPECT_NE(block.find(std::string("VANTOREL_ENVIRONMENT_PROBE=present\0", 35)),
              std::string::npos);
}

TEST_F(ServerRpc, ClientNumbersWrapAfter12400AndNeverRepeatAcrossCallers)
{
    Start();
    std::vector<LONG> numbers;
    // The 201 calls show a cycle of 200 numbers: the first is 12201, the 200th is 12400, and the
    // 201st wraps to 12201.
    for (int i = 0; i < 201; ++i) {
        LONG number = 0, status = -1;
        NextClientNumber(&number, &status);
        ASSERT_EQ(status, kStatusDone);
        numbers.push_back(number);
    }
    EXPECT_EQ(numbers.front(), 12201);
    EXPECT_EQ(numbers[199], 12400);
    EXPECT_EQ(numbers[200], 12201);

    // 199 more from four callers at once: with the 201 above, one full cycle.
    std::set<LONG> seen;
    std::mutex lock;
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t)
        callers.emplace_back([&, t] {
            // Three threads make 50 calls and one makes 49, 199 in all. These continue from 12202
            // to 12400, so 199 distinct values mean no caller got a repeat.
            for (int i = 0; i < (t == 3 ? 49 : 50); ++i) {
                LONG number = 0, status = -1;
                // A fault ends only that thread, and the set then comes up short.
                if (Guarded([&] { NextClientNumber(&number, &status); }) != kNothingRaised)
                    return;
                std::lock_guard<std::mutex> hold(lock);
                seen.insert(number);
            }
        });
    for (std::thread& caller : callers)
        caller.join();
    EXPECT_EQ(seen.size(), 199u);
    EXPECT_EQ(*seen.begin(), 12202);
    EXPECT_EQ(*seen.rbegin(), 12400);
}

TEST_F(ServerRpc, SessionOfAKilledClientIsRunDown)
{
    Start();
    // At first the fixture's own session is the only one.
    ASSERT_EQ(m_peer->SessionCount(), 1);
    PROCESS_INFORMATION client;
    HANDLE input, output;
    ASSERT_TRUE(StartWithPipes("\"" + ProgramBesideMe("rpc_test_client.exe") + "\" " +
                                   m_peer->Endpoint() + " hold",
                               &client, &input, &output));
    std::string pending;
    // The client prints "open" once it holds its session, and the count is taken only after that.
    EXPECT_EQ(ReadLineFrom(output, pending, "open", 20000), "open");
    EXPECT_EQ(m_peer->SessionCount(), 2);
    TerminateProcess(client.hProcess, 1);
    WaitForSingleObject(client.hProcess, 10000);
    int sessions = -1;
    // Polls every 50 ms for up to 15 seconds until the dead client's session is run down.
    for (DWORD start = GetTickCount(); GetTickCount() - start < 15000; Sleep(50))
        if ((sessions = m_peer->SessionCount()) == 1)
            break;
    EXPECT_EQ(sessions, 1);
    // This test started the client, so it closes the client's handles itself.
    CloseHandle(client.hProcess);
    CloseHandle(client.hThread);
    CloseHandle(input);
    CloseHandle(output);
}

TEST_F(ServerRpc, ListenerStopsCleanly)
{
    Start();
    ASSERT_EQ(Guarded([&] { CloseSession(&m_context); }), kNothingRaised);
    // With its session closed, the server quits on request and exits with 0.
    EXPECT_EQ(m_peer->Stop(), (DWORD)EXIT_SUCCESS);
}

TEST_F(ServerRpc, ClosedSessionLeavesTheList)
{
    Start();
    ASSERT_EQ(m_peer->SessionCount(), 1);
    ASSERT_EQ(Guarded([&] { CloseSession(&m_context); }), kNothingRaised);
    // CloseSession sets the context to NULL, so TearDown does not close it again.
    EXPECT_EQ(m_context, nullptr);
    // Once the only session is closed, the server counts none.
    EXPECT_EQ(m_peer->SessionCount(), 0);
}

}  // namespace
