// What a change call does outside the database happens only once the change
// is on disk: consoles hear of it, and a deleted batch's watched folder and
// queued steps end. A call answered with a failure, because its body failed
// part way or because the disk refused its commit until the server stopped,
// has done none of it. The ServerInterface routines run in this process on
// database files of the test's own; the test reads the notification queue.
#include <server/client_notify.h>
#include <server/rpc_listener.h>
#include <server/step_queue.h>

#include <model/batch.h>
#include <model/steps.h>
#include <model/triggers.h>

#include <server_interface.h>

#include "full_disk.h"
#include "model_test_util.h"
#include "peer_programs.h"
#include "sample_batch.h"
#include "statuses.h"
#include "wait_bound.h"
#include "watched_folder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

const DWORD kCallWait = 30000;

// A stored object whose deletion fails, as one whose records cannot be read.
const NeoClassID kUndeletableID = 7302;
class CUndeletable : public CPPersistBase {
public:
    static CNeoPersist* Create() { return new CUndeletable; }
    virtual NeoClassID getClassID() const { return kUndeletableID; }
    virtual void DeleteWithChildren(CNeoDatabase*) { throw (unsigned long)ERROR_READ_FAULT; }
};
CNeoMetaClass gUndeletableMeta(kUndeletableID, kClassPersistBase, "CUndeletable",
                               CUndeletable::Create, 0, 0);

// A database file served by the routines, with a session, and a batch in
// it that runs: its folder watched, a step of its run queued. The test
// holds the trigger item and the step, which leave the database with the
// batch.
class Served {
public:
    explicit Served(const std::string& name) : m_file(name + ".db"), m_folder(name)
    {
        StartRpcServer(m_file.get(), TestPipe(name).c_str());
        RpcBlob empty = {0, NULL};
        LONG status = -1;
        OpenSession(&session, &empty, &status);
        EXPECT_EQ(status, kStatusDone);
        CNeoLock lock;
        CNeoDatabase* database = db();
        CFocusDatabases focus(database, database);
        batchID = FileUnder(database, new CPBatch, 0, "nightly");
        trigger = static_cast<CPTriggerDirNotify*>(CPTriggerDirNotify::Create());
        trigger->refer();
        trigger->SetDirectory(m_folder.path.c_str());
        FileUnder(database, trigger, batchID, "incoming");
        queued = static_cast<CPProcessBase*>(CPProcessExe::Create());
        queued->refer();
        FileUnder(database, queued, batchID, "step", 1);
        undeletableID =
            FileUnder(database, static_cast<CPPersistBase*>(CUndeletable::Create()), 0, "kept");
        newBatchID = database->getUniqueID(1);
        database->commit();
        trigger->Arm(TRUE);
        gStepQueue.Add(queued);
    }
    ~Served()
    {
        CNeoLock lock;
        trigger->Arm(FALSE);
        gStepQueue.RemoveBatch(batchID);
        trigger->unrefer();
        queued->unrefer();
    }
    Served(const Served&) = delete;
    Served& operator=(const Served&) = delete;

    CNeoDatabase* db() { return m_file.get(); }
    bool Holds(NeoClassID classID, NeoID id)
    {
        return CNeoRef<CPPersistBase>(CPPersistBase::FindByID(db(), classID, id)).get() != NULL;
    }
    // Runs the call while the disk refuses every write, until its change is
    // in memory (`landed`) and a commit of it was refused, and then stops
    // as the server's stop does. The call's status.
    long RefusedUntilTheStop(const std::function<long()>& call, const std::function<bool()>& landed)
    {
        FullDisk full;
        long status = -1;
        std::thread caller([&] { status = call(); });
        bool refused = false;
        const DWORD bound = WaitBound(kCallWait);
        for (DWORD start = GetTickCount(); !refused && GetTickCount() - start < bound; Sleep(10)) {
            CNeoLock lock;
            CFocusDatabases focus(db(), db());
            refused = landed() && full.Refused() > 0;
        }
        EXPECT_TRUE(refused) << "the change was not refused by the disk";
        {
            CNeoLock lock;
            StopRpcServer();
            EndRpcCalls(bound);
        }
        caller.join();
        return status;
    }

    ServerInterfaceContext session = NULL;
    NeoID batchID = 0;
    NeoID undeletableID = 0;
    NeoID newBatchID = 0;  // given by the server, as to a console
    CPTriggerDirNotify* trigger = NULL;
    CPProcessBase* queued = NULL;

private:
    FileDatabase m_file;
    WatchedFolder m_folder;
};

// The image a console sends to store a new batch.
std::vector<BYTE> NewBatchImage(NeoID id)
{
    InMemoryDatabase scratch;
    CPBatch* batch = static_cast<CPBatch*>(CPBatch::Create());
    batch->SetName("added");
    scratch.Add(batch, id);
    return EncodedImage(scratch.get(), batch);
}

class ChangeEffects : public ::testing::Test {
protected:
    void SetUp() override { gClientNotify.AddConsole(m_console); }
    void TearDown() override
    {
        gClientNotify.RemoveConsole(m_console.get());
        gClientNotify.DiscardQueue();
    }
    // The codes of the queued notifications, taken out of the queue.
    std::vector<long> TakeTold()
    {
        std::vector<long> codes;
        const CObList& queue = gClientNotify.GetQueue();
        for (POSITION at = queue.GetHeadPosition(); at;)
            codes.push_back(static_cast<const ConsoleNotification*>(queue.GetNext(at))->code);
        gClientNotify.DiscardQueue();
        return codes;
    }

    std::shared_ptr<ConsoleLink> m_console = std::make_shared<ConsoleLink>();
};

TEST_F(ChangeEffects, FollowAChangeOnlyOnceItIsOnDisk)
{
    auto deleteBatch = [](Served& served, bool withUndeletable) {
        LONG ids[] = {(LONG)served.batchID, (LONG)served.undeletableID};
        LONG status = -1;
        DeleteObjects(served.session, withUndeletable ? 2 : 1, ids, &status);
        return (long)status;
    };
    auto deleted = [](Served& served) { return !served.Holds(kClassBatch, served.batchID); };
    const struct Case {
        const char* name;
        std::function<long(Served&)> call;
        // Set when the disk refuses the change until the stop: the change is
        // in memory once this holds.
        std::function<bool(Served&)> landed;
        long status;
        std::vector<long> told;
        bool runEnded;  // the batch's folder is no longer watched nor its step queued
    } cases[] = {
        {"a deletion on disk", [&](Served& s) { return deleteBatch(s, false); }, nullptr,
         kStatusDone, {kNotifyBatchDeleted}, true},
        {"a deletion that fails part way", [&](Served& s) { return deleteBatch(s, true); },
         nullptr, ERROR_READ_FAULT, {}, false},
        {"a deletion the disk refused", [&](Served& s) { return deleteBatch(s, false); }, deleted,
         ERROR_DISK_FULL, {}, false},
        {"a rename the disk refused",
         [](Served& s) {
             LONG status = -1;
             RenameObject(s.session, (LONG)s.batchID, "renamed", &status);
             return (long)status;
         },
         [](Served& s) {
             CNeoRef<CPPersistBase> batch(CPPersistBase::FindByID(s.db(), kClassBatch, s.batchID));
             return batch->GetName() == "renamed";
         },
         ERROR_DISK_FULL, {}, false},
        {"a new batch's store the disk refused",
         [](Served& s) {
             std::vector<BYTE> image = NewBatchImage(s.newBatchID);
             RpcBlob blob = {(ULONG)image.size(), image.data()};
             LONG status = -1;
             StoreObjects(s.session, &blob, 0, NULL, &status);
             return (long)status;
         },
         [](Served& s) { return s.Holds(kClassBatch, s.newBatchID); }, ERROR_DISK_FULL, {}, false},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Served served("change-effects-" + std::to_string(++number));
        TakeTold();
        const long status = c.landed
                                ? served.RefusedUntilTheStop([&] { return c.call(served); },
                                                             [&] { return c.landed(served); })
                                : c.call(served);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(TakeTold(), c.told);
        CNeoLock lock;
        EXPECT_EQ(!served.trigger->IsArmed(), c.runEnded);
        EXPECT_EQ(!gStepQueue.Contains(served.queued), c.runEnded);
    }
}

// A flush that lasts until the test lets it end, the first one only.
HANDLE gHeldFlushStarted;
HANDLE gHeldFlushEnds;
std::atomic<bool> gFlushHeld(false);
DWORD FirstFlushHeld(const char* step)
{
    if (std::string(step) == "flush" && !gFlushHeld.exchange(true)) {
        SetEvent(gHeldFlushStarted);
        WaitForSingleObject(gHeldFlushEnds, INFINITE);
    }
    return 0;
}

// Two renames of one batch that one commit carries, made while a commit
// before them flushes: consoles hear of them in the order they were made,
// and are left with the batch's last name, whichever call's thread wakes
// first.
TEST_F(ChangeEffects, OfOneCommitFollowInTheOrderTheChangesWereMade)
{
    const int kRounds = 5;
    for (int round = 1; round <= kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Served served("change-effects-order-" + std::to_string(round));
        TakeTold();
        gHeldFlushStarted = CreateEventA(NULL, TRUE, FALSE, NULL);
        gHeldFlushEnds = CreateEventA(NULL, TRUE, FALSE, NULL);
        gFlushHeld = false;
        gNeoFileFault = FirstFlushHeld;
        auto rename = [&](const char* name) {
            LONG status = -1;
            RenameObject(served.session, (LONG)served.batchID, name, &status);
            return (long)status;
        };
        auto named = [&](const char* name) {
            const DWORD bound = WaitBound(kCallWait);
            for (DWORD start = GetTickCount(); GetTickCount() - start < bound; Sleep(5)) {
                CNeoLock lock;
                CFocusDatabases focus(served.db(), served.db());
                CNeoRef<CPPersistBase> batch(CPPersistBase::FindByID(served.db(), kClassBatch, served.batchID));
                if (batch->GetName() == name)
                    return true;
            }
            return false;
        };
        const char* const names[] = {"zero", "first", "second"};
        long statuses[3] = {-1, -1, -1};
        std::vector<std::thread> calls;
        calls.emplace_back([&] { statuses[0] = rename(names[0]); });
        EXPECT_EQ(WaitForSingleObject(gHeldFlushStarted, WaitBound(kCallWait)), WAIT_OBJECT_0);
        for (int i = 1; i < 3; ++i) {
            calls.emplace_back([&, i] { statuses[i] = rename(names[i]); });
            EXPECT_TRUE(named(names[i])) << names[i];
        }
        SetEvent(gHeldFlushEnds);
        for (std::thread& call : calls)
            call.join();
        gNeoFileFault = NULL;
        CloseHandle(gHeldFlushStarted);
        CloseHandle(gHeldFlushEnds);
        EXPECT_EQ(std::vector<long>(statuses, statuses + 3), std::vector<long>(3, kStatusDone));
        std::vector<std::string> told;
        const CObList& queue = gClientNotify.GetQueue();
        for (POSITION at = queue.GetHeadPosition(); at;) {
            const ConsoleNotification* record = static_cast<const ConsoleNotification*>(queue.GetNext(at));
            if (record->code == kNotifyObjectRenamed)
                told.push_back((const char*)record->secondText);
        }
        EXPECT_EQ(told, std::vector<std::string>(names, names + 3));
    }
}

}  // namespace
