// While a change call waits for the disk, its change may still be given up:
// nothing acts on it and no client is shown it. The scheduler leaves alone
// a batch with such a change anywhere under it, and a read that would show
// it waits until it is on disk or given up. The engine and the
// ServerInterface routines run in this process on a database file of the
// test's own, whose flushes the test refuses.
#include <server/rpc_listener.h>
#include <server/transfer_records.h>

#include <model/schedule.h>

#include <server_interface.h>

#include "engine_fixture.h"
#include "full_disk.h"
#include "peer_programs.h"
#include "wait_bound.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <memory>
#include <thread>
#include <vector>

namespace {

const DWORD kAnswerWait = 30000;

bool Eventually(const std::function<bool()>& done)
{
    const DWORD bound = WaitBound(kAnswerWait);
    for (DWORD start = GetTickCount(); GetTickCount() - start < bound; Sleep(10))
        if (done())
            return true;
    return false;
}

// A client's call on a thread of its own, and what it answered.
class Call {
public:
    explicit Call(const std::function<std::string()>& call)
        : m_thread([this, call] {
              m_answer = call();
              m_answered = true;
          })
    {
    }
    ~Call() { Join(); }
    bool Answered() const { return m_answered; }
    std::string Answer()
    {
        Join();
        return m_answer;
    }

private:
    void Join()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    std::atomic<bool> m_answered{false};
    std::string m_answer;
    std::thread m_thread;
};

struct OwnFile {
    FileDatabase file{"pending-change.db"};
};

class PendingChange : private OwnFile, public EngineTest {
protected:
    PendingChange() : EngineTest(file.get()) {}

    // The routines serve the database anew (after a stop), for a new client.
    ServerInterfaceContext Serve()
    {
        StartRpcServer(db(), TestPipe("pending-change-" + std::to_string(++m_served)).c_str());
        return Connect();
    }
    ServerInterfaceContext Connect()
    {
        RpcBlob empty = {0, NULL};
        ServerInterfaceContext session = NULL;
        LONG status = -1;
        OpenSession(&session, &empty, &status);
        EXPECT_EQ(status, kStatusDone);
        return session;
    }

    // The server's stop while calls wait for the disk.
    void Stop()
    {
        CNeoLock lock;
        StopRpcServer();
        EndRpcCalls(WaitBound(kAnswerWait));
    }

    // A console's store of the batch after `edit` changed its copy.
    long StoreEdited(ServerInterfaceContext session, NeoID batchID,
                     const std::function<void(CNeoDatabase*)>& edit)
    {
        InMemoryDatabase copy;
        {
            CNeoLock lock;
            CFocusDatabases focus(db(), db());
            copy.Load(EncodedImage(db(), Batch(batchID).get()));
        }
        std::vector<BYTE> image;
        {
            CNeoLock lock;
            CFocusDatabases focus(copy.get(), copy.get());
            edit(copy.get());
            CNeoRef<CPPersistBase> batch(CPPersistBase::FindByID(copy.get(), kClassBatch, batchID));
            image = EncodedImage(copy.get(), batch.get());
        }
        RpcBlob blob = {(ULONG)image.size(), image.data()};
        LONG status = -1;
        StoreObjects(session, &blob, 0, NULL, &status);
        return status;
    }

    // A console's store of a new batch, of an ID the server gave.
    long StoreNew(ServerInterfaceContext session, NeoID id, const char* name)
    {
        std::vector<BYTE> image;
        {
            CNeoLock lock;
            InMemoryDatabase scratch;
            CPBatch* batch = static_cast<CPBatch*>(CPBatch::Create());
            batch->SetName(name);
            scratch.Add(batch, id);
            image = EncodedImage(scratch.get(), batch);
        }
        RpcBlob blob = {(ULONG)image.size(), image.data()};
        LONG status = -1;
        StoreObjects(session, &blob, 0, NULL, &status);
        return status;
    }

    // The batch's run number and the steps its latest run log shows started.
    std::string Run(NeoID batchID)
    {
        CNeoLock lock;
        CFocusDatabases focus(db(), db());
        std::string text = "run " + std::to_string(Batch(batchID)->GetRunNumber()) + ":";
        CNeoFoundObjects logs, items;
        std::vector<CPBatchLog*> runs = RunLogs(batchID, logs);
        if (!runs.empty())
            for (CPBatchLogItemBase* item : LogItems(runs.back(), kClassBatchLogItemProcess, items))
                text += " " + std::string((LPCTSTR)item->GetName());
        return text;
    }

    int m_served = 0;
};

// The hour at which a schedule period is due.
int DueHour(CPPersistBase* period)
{
    ScheduleEvaluator& e = static_cast<CPScheduleItem*>(period)->GetEvaluator();
    for (int hour = 0; hour < 24; ++hour)
        if (e.m_hourSet[hour / 8] & (1 << (hour % 8)))
            return hour;
    return -1;
}

// A console changes a schedule period of a queued batch to fire now, or a
// link's condition while the batch runs, and the disk refuses every flush
// until the server stops: no pass acts on the change, and once it is given
// up the batch runs as it was.
TEST_F(PendingChange, NoRunActsOnAChangeAnywhereUnderItsBatchBeforeItIsOnDisk)
{
    const struct Case {
        const char* name;
        long status;  // the batch's, as stored
        bool period;  // the part changed: the period, else the condition
        std::function<void(CPPersistBase*)> edit;
        std::function<bool(CPPersistBase*)> edited;
        const char* before;  // the run, as the change is made
        const char* after;   // while the change waits, and once it is given up
    } cases[] = {
        {"a period of a queued batch changed to fire now", kBatchQueued, true,
         [](CPPersistBase* period) {
             ScheduleEvaluator& e = static_cast<CPScheduleItem*>(period)->GetEvaluator();
             memset(e.m_hourSet, 0, sizeof e.m_hourSet);
             ScheduleEvaluator::SetBit(e.m_hourSet, 9);
         },
         [](CPPersistBase* period) { return DueHour(period) == 9; }, "run 0:", "run 0:"},
        {"the condition of a link of a running batch changed to hold", kBatchExecuting, false,
         [](CPPersistBase* condition) {
             static_cast<CPBatchLinkItem*>(condition)->SetCondition(kEqualTo, 1, 0);
         },
         [](CPPersistBase* condition) {
             return static_cast<CPBatchLinkItem*>(condition)->GetValue() == 1;
         },
         "run 1: first", "run 1: first"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The period is due at 10:00, and the clock shows 9:00; the step
        // "second" follows "first" on exit code 0.
        NeoID batch = 0, part = 0;
        {
            CNeoLock lock;
            CFocusDatabases focus(db(), db());
            batch = AddBatch(c.name, c.status);
            NeoID trigger = AddScheduleTrigger(batch, 10, 0);
            NeoID first = AddStep(batch, "first");
            AddLink(batch, trigger, first, {});
            NeoID link = AddLink(batch, first, AddStep(batch, "second"), {{kEqualTo, 0, 0}});
            part = c.period ? ChildIDs(db(), kClassScheduleItem,
                                       ChildIDs(db(), kClassSchedule, trigger).at(0)).at(0)
                            : ChildIDs(db(), kClassBatchLinkItem, link).at(0);
            db()->commit();
        }
        auto edited = [&](CNeoDatabase* in) {
            CNeoLock lock;
            CFocusDatabases focus(in, in);
            CNeoRef<CPPersistBase> found(CPPersistBase::FindByID(in, kClassPersistBase, part));
            return c.edited(found.get());
        };
        Tick(3);
        DispatchQueued();
        EXPECT_EQ(Run(batch), c.before);
        ServerInterfaceContext session = Serve();
        std::string whileWaiting, status;
        {
            FullDisk full("flush");
            Call store([&] {
                return std::to_string(StoreEdited(session, batch, [&](CNeoDatabase* copy) {
                    CNeoRef<CPPersistBase> found(CPPersistBase::FindByID(copy, kClassPersistBase, part));
                    c.edit(found.get());
                }));
            });
            // The commit was refused, and made again.
            EXPECT_TRUE(Eventually([&] { return edited(db()) && full.Refused() > 1; }))
                << "the change did not wait for the disk";
            // The running step ends with exit code 1.
            for (NeoID held : m_agents.HeldIDs())
                Finish(held, 1);
            Tick(3);
            DispatchQueued();
            whileWaiting = Run(batch);
            Stop();
            status = store.Answer();
        }
        EXPECT_EQ(status, std::to_string(ERROR_DISK_FULL));
        EXPECT_EQ(whileWaiting, c.after) << "while the change waited";
        EXPECT_FALSE(edited(db())) << "the change was kept";
        Tick(3);
        DispatchQueued();
        EXPECT_EQ(Run(batch), c.after) << "once it was given up";
    }
}

// What a read answered: its status, and the names it shows.
std::string Shown(long status, const std::vector<std::string>& names)
{
    std::string text = std::to_string(status) + ":";
    for (const std::string& name : names)
        text += " " + name;
    return text;
}

std::string BatchNames(ServerInterfaceContext session)
{
    RpcBlob reply = {0, NULL};
    LONG status = -1;
    ListObjectNames(session, kDefinitionsOnly, kClassBatch, &reply, &status);
    std::vector<std::string> names;
    if (status == kStatusDone) {
        CObList list;
        LoadTransferList(reply.data, reply.size, list);
        for (POSITION at = list.GetHeadPosition(); at;)
            names.push_back((const char*)static_cast<CSObjectNames*>(list.GetNext(at))->GetName());
        DeleteTransferList(list);
    }
    MIDL_user_free(reply.data);
    return Shown(status, names);
}

// The batch an image holds, by name.
std::string BatchSent(long status, RpcBlob& reply)
{
    std::vector<std::string> names;
    if (status == kStatusDone) {
        CNeoLock lock;
        InMemoryDatabase image;
        image.Load(std::vector<BYTE>(reply.data, reply.data + reply.size));
        CNeoRef<CPPersistBase> batch(static_cast<CPPersistBase*>(image->findObject(kClassBatch, NULL)));
        names.push_back((LPCTSTR)batch->GetName());
    }
    MIDL_user_free(reply.data);
    return Shown(status, names);
}

// A client stores a new batch while the disk refuses every flush, and other
// clients read meanwhile. A read that would show the new batch waits: once
// the disk takes the change it shows it, and once the server's stop has
// given it up it has shown nothing of it. A read of another batch is
// answered at once.
TEST_F(PendingChange, AReadShowsAChangeOnlyOnceItCanNoLongerBeGivenUp)
{
    NeoID kept = 0;
    {
        CNeoLock lock;
        CFocusDatabases focus(db(), db());
        kept = AddBatch("kept", kBatchIdle);
        db()->commit();
    }
    NeoID added = 0;
    auto byID = [](const NeoID& id) {
        return [&id](ServerInterfaceContext s) {
            RpcBlob reply = {0, NULL};
            LONG status = -1;
            GetObjectByID(s, kClassBatch, id, &reply, &status);
            return BatchSent(status, reply);
        };
    };
    const std::string stopped = std::to_string(kStatusStopping) + ":";
    const struct Read {
        const char* name;
        std::function<std::string(ServerInterfaceContext)> read;
        bool waits;
        // What it answers when the disk takes the change, and at the stop.
        std::string onDisk, givenUp;
    } reads[] = {
        {"the list of batches", BatchNames, true, "0: kept added", stopped},
        {"the new batch by its ID", byID(added), true, "0: added", stopped},
        {"the new batch by its name",
         [&](ServerInterfaceContext s) {
             RpcBlob reply = {0, NULL};
             LONG status = -1;
             GetObjectByName(s, kClassBatch, "added", &reply, &status);
             return BatchSent(status, reply);
         },
         true, "0: added", stopped},
        {"another batch by its ID", byID(kept), false, "0: kept", "0: kept"},
    };
    for (bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "given up at the stop" : "taken by the disk");
        ServerInterfaceContext writer = Serve();
        std::vector<ServerInterfaceContext> readers;
        for (size_t i = 0; i < sizeof reads / sizeof reads[0]; ++i)
            readers.push_back(Connect());
        {
            CNeoLock lock;
            added = db()->getUniqueID(1);
        }
        std::unique_ptr<FullDisk> full(new FullDisk("flush"));
        Call store([&] { return std::to_string(StoreNew(writer, added, "added")); });
        EXPECT_TRUE(Eventually([&] {
            CNeoLock lock;
            CNeoRef<CPPersistBase> batch(CPPersistBase::FindByID(db(), kClassBatch, added));
            return batch && full->Refused() > 0;
        })) << "the store did not wait for the disk";
        std::vector<std::unique_ptr<Call>> calls;
        for (size_t i = 0; i < readers.size(); ++i)
            calls.emplace_back(new Call([&, i] { return reads[i].read(readers[i]); }));
        // The reads that do not wait are answered, and the commit has been
        // refused twice more meanwhile.
        const int refused = full->Refused();
        EXPECT_TRUE(Eventually([&] {
            bool answered = full->Refused() >= refused + 2;
            for (size_t i = 0; i < calls.size(); ++i)
                answered &= reads[i].waits || calls[i]->Answered();
            return answered;
        }));
        for (size_t i = 0; i < calls.size(); ++i)
            EXPECT_EQ(calls[i]->Answered(), !reads[i].waits) << reads[i].name << ", while the change waited";
        if (stop)
            Stop();
        full.reset();
        EXPECT_EQ(store.Answer(), std::to_string(stop ? ERROR_DISK_FULL : kStatusDone));
        for (size_t i = 0; i < calls.size(); ++i)
            EXPECT_EQ(calls[i]->Answer(), stop ? reads[i].givenUp : reads[i].onDisk) << reads[i].name;
    }
}

}  // namespace
