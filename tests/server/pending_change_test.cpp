// While a change call waits for the disk, its change may still be given up:
// nothing acts on it and no client is shown it. The scheduler leaves alone
// a batch with such a change anywhere under it, and a read that would show
// it waits until it is on disk or given up. The engine and the
// ServerInterface routines run in this process on a database file of the
// test's own, whose flushes the test refuses.
#include <server/commit_group.h>
#include <server/batch_scheduler.h>
#include <server/rpc_listener.h>
#include <server/transfer_records.h>

#include <model/schedule.h>

#include <server_interface.h>

#include "engine_fixture.h"
#include "full_disk.h"
#include "held_flush.h"
#include "peer_programs.h"
#include "wait_bound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string.h>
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

    // An Executing batch whose run has started its one step, queued for
    // its agent and, when `handedOver`, taken by it.
    NeoID RunningBatch(const char* name, bool handedOver)
    {
        NeoID batch = 0;
        {
            CNeoLock lock;
            CFocusDatabases focus(db(), db());
            batch = AddBatch(name, kBatchExecuting);
            AddLink(batch, AddScheduleTrigger(batch, 10, 0), AddStep(batch, "first"), {});
            db()->commit();
        }
        Tick(3);
        if (handedOver)
            DispatchQueued();
        return batch;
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

std::string BatchByID(ServerInterfaceContext session, NeoID id)
{
    RpcBlob reply = {0, NULL};
    LONG status = -1;
    GetObjectByID(session, kClassBatch, id, &reply, &status);
    return BatchSent(status, reply);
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

// A client stores a new batch, and the disk takes 5 s to flush it. Reads of
// what the flush does not carry are answered at once meanwhile; a read of
// the new batch waits for the flush and then shows it.
TEST_F(PendingChange, AFlushUnderWayHoldsUpNoReadOfWhatItDoesNotCarry)
{
    NeoID kept = 0, added = 0;
    {
        CNeoLock lock;
        CFocusDatabases focus(db(), db());
        kept = AddBatch("kept", kBatchIdle);
        db()->commit();
        added = db()->getUniqueID(1);
    }
    auto byID = [](NeoID id) { return [id](ServerInterfaceContext s) { return BatchByID(s, id); }; };
    const struct Read {
        const char* name;
        std::function<std::string(ServerInterfaceContext)> read;
        bool waits;
        std::string answer;
    } reads[] = {
        {"another batch by its ID", byID(kept), false, "0: kept"},
        {"another batch's status",
         [&](ServerInterfaceContext s) {
             LONG batchStatus = -1, status = -1;
             GetBatchStatus(s, kept, &batchStatus, &status);
             return std::to_string(status) + ": " + std::to_string(batchStatus);
         },
         false, "0: " + std::to_string(kBatchIdle)},
        {"the new batch by its ID", byID(added), true, "0: added"},
    };
    ServerInterfaceContext writer = Serve();
    ServerInterfaceContext reader = Connect();
    HeldFlush slow;
    Call store([&] { return std::to_string(StoreNew(writer, added, "added")); });
    EXPECT_TRUE(slow.Began(WaitBound(kAnswerWait))) << "the store did not flush";
    std::vector<std::unique_ptr<Call>> waiting;
    for (const Read& r : reads) {
        if (r.waits) {
            waiting.emplace_back(new Call([&] { return r.read(reader); }));
            continue;
        }
        const DWORD start = GetTickCount();
        EXPECT_EQ(r.read(reader), r.answer) << r.name;
        EXPECT_LT(GetTickCount() - start, WaitBound(100)) << r.name << ": waited for the flush";
    }
    slow.End();
    EXPECT_EQ(store.Answer(), std::to_string(kStatusDone));
    size_t next = 0;
    for (const Read& r : reads) {
        if (r.waits) {
            EXPECT_EQ(waiting[next++]->Answer(), r.answer) << r.name;
        }
    }
}

// A console's edit of a batch's description.
std::function<void(CNeoDatabase*)> Describe(NeoID batchID, const char* text)
{
    return [batchID, text](CNeoDatabase* copy) {
        CNeoRef<CPPersistBase> batch(CPPersistBase::FindByID(copy, kClassBatch, batchID));
        batch->SetDescription(text);
    };
}

std::string Times(const std::vector<DWORD>& took)
{
    std::string text;
    for (DWORD ms : took)
        text += std::to_string(ms) + " ms ";
    return text;
}

// While the disk takes 5 s over each flush, the server goes on committing:
// a change call, and a second one arriving during its flush while the
// scheduler passes over a running batch; a scheduler pass alone; a pass of
// the step queue that hands a step over; an agent's result applied. No
// commit holds the library lock over a flush: a read of a batch that no
// pending change touches is answered at once, each time, whatever commits.
TEST_F(PendingChange, NoReadOfWhatNoPendingChangeTouchesWaitsForAFlush)
{
    NeoID kept = 0, other = 0, third = 0;
    {
        CNeoLock lock;
        CFocusDatabases focus(db(), db());
        kept = AddBatch("kept", kBatchIdle);
        other = AddBatch("other", kBatchIdle);
        third = AddBatch("third", kBatchIdle);
        db()->commit();
    }
    ServerInterfaceContext writer = Serve(), second = Connect(), reader = Connect();
    const struct Case {
        const char* name;
        bool handedOver;  // the running batch's step is with its agent
        // On a thread of its own: work that commits, its flush held.
        std::function<void()> commits;
        // On another, once that flush began.
        std::function<void()> meanwhile;
    } cases[] = {
        {"a change, and a second arriving during its flush, the scheduler passing", true,
         [&] { StoreEdited(writer, other, Describe(other, "edited")); },
         [&] {
             std::thread store([&] { StoreEdited(second, third, Describe(third, "edited")); });
             // Once its body has ended, the scheduler's pass finds it to commit.
             Eventually([&] { return db()->isDirty() != FALSE; });
             Tick();
             store.join();
         }},
        {"a pass of the scheduler over a running batch", true, [&] { Tick(); }, nullptr},
        {"a pass of the step queue that hands a step over", false,
         [&] {
             gStepQueue.SetDatabase(db());
             DispatchQueued();
             gStepQueue.SetDatabase(NULL);
         },
         nullptr},
        {"an agent's result applied", true,
         [&] {
             m_agents.Finish(m_agents.HeldIDs().back(), 0);
             gAgentUpdates.Apply();
         },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunningBatch(c.name, c.handedOver);
        std::vector<DWORD> took;
        {
            HeldFlush slow;
            std::thread committing(c.commits);
            std::thread meanwhile;
            const bool began = slow.Began(WaitBound(30000));
            EXPECT_TRUE(began) << "nothing was flushed";
            if (began && c.meanwhile)
                meanwhile = std::thread(c.meanwhile);
            for (int i = 0; began && i < 5; ++i) {
                const DWORD start = GetTickCount();
                EXPECT_EQ(BatchByID(reader, kept), "0: kept");
                took.push_back(GetTickCount() - start);
                Sleep(200);
            }
            slow.End();
            committing.join();
            if (meanwhile.joinable())
                meanwhile.join();
        }
        for (DWORD ms : took)
            EXPECT_LT(ms, WaitBound(100)) << "a read waited for a flush: " << Times(took);
    }
}

// Every flush takes longer than the disk wait. Each call is answered by the
// disk wait from its arrival, and truly: a read of another batch at once; a
// new batch stored, and another's edit arriving during its flush, that the
// file may or may not come to hold them; a read of the new batch, that its
// change is undecided; an agent's result, that it may not be stored, so
// that its agent offers it again. Once the disk takes them, the changes are
// there, reads show them, and consoles hear of the new batch.
TEST_F(PendingChange, EveryCallIsAnsweredByTheDiskWaitWhileAFlushLastsLonger)
{
    NeoID kept = 0, other = 0, added = 0;
    {
        CNeoLock lock;
        CFocusDatabases focus(db(), db());
        kept = AddBatch("kept", kBatchIdle);
        other = AddBatch("other", kBatchIdle);
        db()->commit();
        added = db()->getUniqueID(1);
    }
    const NeoID running = RunningBatch("running", true);
    const NeoID step = m_agents.HeldIDs().back();
    std::vector<BYTE> result = m_agents.Result(step, 0);
    ServerInterfaceContext writer = Serve();
    gAgentUpdates.Start(db());
    TakeNotifications();
    const std::string undecided = std::to_string(kStatusOutcomeUnknown);
    const DWORD kDiskWait = CommitGroup::kDiskWaitMs;
    const struct Asked {
        const char* name;
        std::function<std::string(ServerInterfaceContext)> call;
        std::string answer;
        DWORD by;  // answered at the latest, from its arrival
    } calls[] = {
        {"the new batch stored", [&](ServerInterfaceContext s) { return std::to_string(StoreNew(s, added, "added")); },
         undecided, kDiskWait},
        {"another batch's edit",
         [&](ServerInterfaceContext s) { return std::to_string(StoreEdited(s, other, Describe(other, "edited"))); },
         undecided, kDiskWait},
        {"a read of the new batch", [&](ServerInterfaceContext s) { return BatchByID(s, added); },
         std::to_string(kStatusChangeUndecided) + ":", kDiskWait},
        {"a read of another batch", [&](ServerInterfaceContext s) { return BatchByID(s, kept); }, "0: kept",
         100},
        {"an agent's result",
         [&](ServerInterfaceContext s) {
             RpcBlob blob = {(ULONG)result.size(), result.data()};
             LONG status = -1;
             PostProcessUpdate(s, step, &blob, &status);
             return std::to_string(status);
         },
         undecided, kDiskWait},
    };
    const size_t n = sizeof calls / sizeof calls[0];
    std::vector<ServerInterfaceContext> sessions;
    for (size_t i = 0; i < n; ++i)
        sessions.push_back(i == 0 ? writer : Connect());
    std::vector<DWORD> took(n, INFINITE);
    std::vector<std::unique_ptr<Call>> made;
    std::vector<bool> inTime(n, false);
    std::vector<Notification> heardMeanwhile;
    {
        HeldFlush slow(kDiskWait + 15000);
        auto make = [&](size_t i) {
            made.emplace_back(new Call([&, i] {
                const DWORD start = GetTickCount();
                std::string answer = calls[i].call(sessions[i]);
                took[i] = GetTickCount() - start;
                return answer;
            }));
        };
        make(0);
        const bool began = slow.Began(WaitBound(30000));
        EXPECT_TRUE(began) << "the store did not flush";
        std::atomic<bool> ticking(began);
        std::thread scheduler([&] {
            for (; ticking; Sleep(250))
                Tick();
        });
        for (size_t i = 1; began && i < n; ++i)
            make(i);
        for (DWORD start = GetTickCount(); GetTickCount() - start < kDiskWait + WaitBound(2000); Sleep(50)) {
            bool all = true;
            for (const auto& call : made)
                all &= call->Answered();
            if (all)
                break;
        }
        for (size_t i = 0; i < made.size(); ++i)
            inTime[i] = made[i]->Answered();
        {
            // Notifications are queued under the library lock.
            CNeoLock lock;
            heardMeanwhile = TakeNotifications();
        }
        slow.End();
        ticking = false;
        scheduler.join();
    }
    for (size_t i = 0; i < made.size(); ++i) {
        EXPECT_TRUE(inTime[i]) << calls[i].name << ": not answered by the disk wait";
        EXPECT_EQ(made[i]->Answer(), calls[i].answer) << calls[i].name;
        EXPECT_LE(took[i], calls[i].by + WaitBound(500)) << calls[i].name;
    }
    const Notification heardOfIt = {kNotifyBatchAdded, kBatchIdle};
    EXPECT_EQ(std::count(heardMeanwhile.begin(), heardMeanwhile.end(), heardOfIt), 0)
        << "consoles heard of the new batch before it was on disk";
    EXPECT_EQ(BatchByID(writer, added), "0: added") << "once on disk";
    EXPECT_TRUE(Eventually([&] {
        CNeoLock lock;
        std::vector<Notification> heard = TakeNotifications();
        return std::count(heard.begin(), heard.end(), heardOfIt) == 1;
    })) << "consoles did not hear of the new batch once it was on disk";
    gAgentUpdates.Stop();
    CNeoLock lock;
    CFocusDatabases focus(db(), db());
    EXPECT_STREQ((LPCTSTR)Batch(other)->GetDescription(), "edited");
    EXPECT_EQ(Step(step)->GetRunState(), kStepFinished) << "the result once on disk";
    EXPECT_EQ(Batch(running)->GetRunNumber(), 1);
}

// The disk refuses a store's flush, then every write and the cut of the
// file, so that the change can neither land nor be given up. The store is
// answered at the disk wait that the file may or may not come to hold it,
// and a read that would show it waits at most the disk wait from its
// arrival, then says that the change is undecided; once the disk takes the
// change, the read shows it.
std::atomic<bool> gStoreFlushRefused(false);
DWORD FlushThenEveryWriteRefused(const char* step)
{
    const bool write = strcmp(step, "write") == 0 || strcmp(step, "resize") == 0;
    if (strcmp(step, "flush") == 0 || (write && gStoreFlushRefused)) {
        gStoreFlushRefused = true;
        return ERROR_DISK_FULL;
    }
    return 0;
}

TEST_F(PendingChange, AReadOfAChangeThatWaitsOnSaysSoAtTheDiskWait)
{
    NeoID added = 0;
    {
        CNeoLock lock;
        CFocusDatabases focus(db(), db());
        AddBatch("kept", kBatchIdle);
        db()->commit();
        added = db()->getUniqueID(1);
    }
    const std::string undecided = std::to_string(kStatusChangeUndecided) + ":";
    auto byID = [&](ServerInterfaceContext s) { return BatchByID(s, added); };
    const struct Read {
        const char* name;
        std::function<std::string(ServerInterfaceContext)> read;
        std::string onDisk;
    } reads[] = {
        {"the list of batches", BatchNames, "0: kept added"},
        {"the new batch by its ID", byID, "0: added"},
    };
    ServerInterfaceContext writer = Serve();
    gStoreFlushRefused = false;
    gNeoFileFault = FlushThenEveryWriteRefused;
    Call store([&] { return std::to_string(StoreNew(writer, added, "added")); });
    ASSERT_TRUE(Eventually([&] { return gStoreFlushRefused.load(); })) << "the store did not wait for the disk";
    std::vector<std::unique_ptr<Call>> calls;
    std::vector<DWORD> took(sizeof reads / sizeof reads[0], INFINITE);
    for (size_t i = 0; i < took.size(); ++i) {
        ServerInterfaceContext reader = Connect();
        calls.emplace_back(new Call([&, i, reader] {
            const DWORD start = GetTickCount();
            std::string answer = reads[i].read(reader);
            took[i] = GetTickCount() - start;
            return answer;
        }));
    }
    const DWORD bound = CommitGroup::kDiskWaitMs + WaitBound(2000);
    for (DWORD start = GetTickCount(); GetTickCount() - start < bound; Sleep(50)) {
        bool all = true;
        for (const auto& call : calls)
            all &= call->Answered();
        if (all)
            break;
    }
    std::vector<bool> answeredInTime;
    for (const auto& call : calls)
        answeredInTime.push_back(call->Answered());
    EXPECT_TRUE(store.Answered()) << "the store waited past the disk wait";
    gNeoFileFault = NULL;
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_TRUE(answeredInTime[i]) << reads[i].name << ": waited past the disk wait";
        EXPECT_EQ(calls[i]->Answer(), undecided) << reads[i].name;
        EXPECT_GE(took[i], CommitGroup::kDiskWaitMs - 100) << reads[i].name << ": answered before the disk wait";
    }
    EXPECT_EQ(store.Answer(), std::to_string(kStatusOutcomeUnknown)) << "at the disk wait";
    for (const Read& r : reads)
        EXPECT_EQ(r.read(writer), r.onDisk) << r.name << ", once on disk";
}

// A step ends with exit code 0 while a console's change to its batch waits
// for the disk, so that its result is applied but not collected; the
// change is given up at the server's stop. Whether the server then stops or
// ends, the step's item keeps its exit code and its own end, and says that
// the run ended before its result was collected.
TEST_F(PendingChange, AResultThatArrivedWhileItsBatchWasHeldIsLoggedAsNotCollected)
{
    const struct {
        const char* name;
        bool shutDown;  // else the server process ends without it
    } cases[] = {{"the server stopped", true}, {"the server ended", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NeoID batch = 0;
        {
            CNeoLock lock;
            CFocusDatabases focus(db(), db());
            batch = AddBatch(c.name, kBatchQueued);
            AddLink(batch, AddScheduleTrigger(batch, 9, 0), AddStep(batch, "first"), {});
            db()->commit();
        }
        SetTime(2026, 3, 10, 9, 0, 0);
        Tick(3);
        DispatchQueued();
        ASSERT_EQ(m_agents.HeldIDs().size(), 1u);
        const NeoID first = m_agents.HeldIDs()[0];
        ServerInterfaceContext session = Serve();
        std::string status;
        {
            FullDisk full("flush");
            Call store([&] {
                return std::to_string(StoreEdited(session, batch, [&](CNeoDatabase* copy) {
                    CNeoRef<CPPersistBase> edited(CPPersistBase::FindByID(copy, kClassBatch, batch));
                    edited->SetDescription("edited");
                }));
            });
            EXPECT_TRUE(Eventually([&] { return full.Refused() > 1; })) << "the change did not wait for the disk";
            SetTime(2026, 3, 10, 9, 0, 12);
            Finish(first, 0);
            Tick(3);
            SetTime(2026, 3, 10, 9, 0, 33);
            Stop();
            status = store.Answer();
        }
        EXPECT_EQ(status, std::to_string(ERROR_DISK_FULL));
        CNeoLock lock;
        CFocusDatabases focus(db(), db());
        if (c.shutDown) {
            Batch(batch)->ShutDownRun();
            EXPECT_EQ(CommitChanges(db()), 0);
        }
        Batch(batch)->ResetAfterRestart(COleDateTime(2026, 3, 10, 9, 0, 34));
        CNeoFoundObjects logs, items;
        std::vector<CPBatchLogItemBase*> steps =
            LogItems(RunLogs(batch, logs).at(0), kClassBatchLogItemProcess, items);
        ASSERT_EQ(steps.size(), 1u);
        EXPECT_EQ(steps[0]->GetExitCode(), 0);
        EXPECT_EQ(steps[0]->GetEndTime(), COleDateTime(2026, 3, 10, 9, 0, 12));
        EXPECT_STREQ((LPCTSTR)steps[0]->GetServerMessage(),
                     "The run ended before the step's result was collected.");
    }
}

}  // namespace
