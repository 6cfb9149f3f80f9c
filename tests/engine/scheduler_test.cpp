// The scheduler thread, its commits, directory and schedule triggers and
// the notification queue's limits.
#include "engine_fixture.h"

#include "watched_folder.h"

#include <functional>

TEST_F(EngineTest, ScheduleTriggerWithoutItsScheduleNeverFires)
{
    CPTriggerSchedule trigger;
    EXPECT_FALSE(trigger.IsFired());
}

TEST_F(EngineTest, DirectoryTriggersFireOnChangesOneRunAtATime)
{
    WatchedFolder firstFolder("first"), secondFolder("second");
    const std::string& first = firstFolder.path;
    const std::string& second = secondFolder.path;
    NeoID batch = AddBatch("watching", kBatchQueued);
    AddDirectoryTrigger(batch, first);
    AddDirectoryTrigger(batch, second);
    // A folder that does not exist yet, in a folder no trigger watches.
    WatchedFolder laterParent("later parent");
    const std::string later = laterParent.path + "\\later";
    NeoID missing = AddBatch("missing folder", kBatchQueued);
    AddDirectoryTrigger(missing, later);
    Tick(3);
    EXPECT_EQ(Batch(batch)->GetRunNumber(), 0);

    // Changes reach the notifications a little later: tick until they do.
    auto tickUntilRun = [&](NeoID id, long run) {
        for (int i = 0; i < 250 && Batch(id)->GetRunNumber() < run; ++i) {
            Sleep(20);
            Tick();
        }
        return Batch(id)->GetRunNumber();
    };
    ASSERT_TRUE(firstFolder.AddFile());
    ASSERT_TRUE(secondFolder.AddFile());
    EXPECT_EQ(tickUntilRun(batch, 1), 1);
    // The second trigger, still signalled, starts the next run.
    EXPECT_EQ(tickUntilRun(batch, 2), 2);
    Tick(14);
    EXPECT_EQ(Batch(batch)->GetRunNumber(), 2);
    EXPECT_EQ(Batch(missing)->GetPhase(), kPhaseArmed);
    EXPECT_EQ(Batch(missing)->GetRunNumber(), 0);

    // Once the missing folder exists, its trigger watches it.
    ASSERT_TRUE(CreateDirectoryA(later.c_str(), NULL));
    Tick(2);
    const std::string file = later + "\\new.txt";
    HANDLE hFile = CreateFileA(file.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    ASSERT_NE(hFile, INVALID_HANDLE_VALUE);
    CloseHandle(hFile);
    EXPECT_EQ(tickUntilRun(missing, 1), 1);
    DeleteFileA(file.c_str());
    RemoveDirectoryA(later.c_str());

    CNeoFoundObjects found;
    std::vector<CPBatchLog*> logs = RunLogs(batch, found);
    ASSERT_EQ(logs.size(), 2u);
    std::vector<std::string> directories;
    for (CPBatchLog* log : logs) {
        std::vector<CPBatchLogItemBase*> items = LogItems(log, kClassBatchLogItemTrigger, found);
        ASSERT_EQ(items.size(), 1u);
        CPBatchLogItemTrigger* item = static_cast<CPBatchLogItemTrigger*>(items[0]);
        EXPECT_EQ(item->GetTriggerType(), kTriggerLogDirectory);
        directories.push_back((LPCTSTR)item->GetDirectory());
    }
    EXPECT_EQ(directories, std::vector<std::string>({first, second}));

    // Stopping disarms the watches and lets the items go.
    for (NeoID id : {batch, missing})
        Batch(id)->SetStatus(kBatchStopping);
    Tick();
    CNeoFoundObjects triggers;
    FindChildren(db(), kClassTriggerDirNotify, batch, TRUE, &triggers);
    for (int i = 0; i < triggers.GetSize(); ++i)
        EXPECT_FALSE(triggers.at<CPTriggerDirNotify>(i)->IsArmed());
}

TEST_F(EngineTest, NotificationsWaitOnlyForRegisteredConsolesAndUpToTheLimit)
{
    NeoID batch = AddBatch("noisy", kBatchIdle);
    for (int i = 0; i < 2500; ++i)
        Batch(batch)->SetStatus(i % 2 ? kBatchIdle : kBatchPaused);
    EXPECT_EQ(gClientNotify.GetQueue().GetCount(), ClientNotifyManager::kMaxQueued);
    gClientNotify.DiscardQueue();
    gClientNotify.RemoveConsole(m_console.get());
    Batch(batch)->SetStatus(kBatchQueued);
    Tick(2);
    EXPECT_EQ(Batch(batch)->GetPhase(), kPhaseFinished);  // stored, but told to nobody
    EXPECT_TRUE(gClientNotify.GetQueue().IsEmpty());
}

TEST_F(EngineTest, APassTicksOnlyTheBatchesWithSomethingToDo)
{
    std::vector<NeoID> idle;
    for (int i = 0; i < 40; ++i)
        idle.push_back(AddBatch("idle", kBatchIdle));
    NeoID queued = AddBatch("queued", kBatchQueued);
    Tick();
    EXPECT_EQ(Batch(queued)->GetPhase(), kPhaseArmed);
    // Stopped between passes, a batch is stopped by the next one.
    Batch(queued)->SetStatus(kBatchStopping);
    Tick();
    EXPECT_EQ(Batch(queued)->GetStatus(), kBatchIdle);

    // A pass over idle batches leaves them out of memory.
    db()->commit();
    db()->purge(1000);
    const long cached = db()->cachedCount();
    Tick();
    EXPECT_EQ(db()->cachedCount(), cached);

    // Queued between passes, a batch is ticked by the next one.
    Batch(idle[7])->SetStatus(kBatchQueued);
    Tick();
    EXPECT_EQ(Batch(idle[7])->GetPhase(), kPhaseArmed);
    // So is a batch stored queued.
    NeoID stored = AddBatch("stored", kBatchQueued);
    Tick();
    EXPECT_EQ(Batch(stored)->GetPhase(), kPhaseArmed);
}

TEST_F(EngineTest, AStoreOrDeleteTicksNoOtherBatch)
{
    std::vector<NeoID> idle;
    for (int i = 0; i < 40; ++i)
        idle.push_back(AddBatch("idle", kBatchIdle));
    Tick();
    struct Case {
        const char* change;
        std::function<void()> make;
        long cachedAfter;  // objects in memory after the change, beside those before
    } cases[] = {
        {"an idle batch stored", [&] { AddBatch("stored", kBatchIdle); }, 1},
        {"a batch deleted",
         [&] {
             CNeoRef<CPBatch> batch(Batch(idle[3]));
             db()->removeObject(batch.get());
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        db()->commit();
        db()->purge(1000);
        const long cached = db()->cachedCount();
        c.make();
        Tick();
        EXPECT_EQ(db()->cachedCount(), cached + c.cachedAfter);
    }
}

TEST_F(EngineTest, ARunWaitingForItsStepsIsLeftAloneUntilAResultArrives)
{
    const Condition any = {kNotEqualTo, 0x12345678, 0};
    std::vector<NeoID> batches;
    for (int i = 0; i < 3; ++i) {
        NeoID batch = AddBatch("waiting", kBatchExecuting);
        NeoID trigger = AddScheduleTrigger(batch, 9, 0);
        NeoID first = AddStep(batch, "first"), second = AddStep(batch, "second");
        AddLink(batch, trigger, first, {});
        AddLink(batch, first, second, {any});
        batches.push_back(batch);
    }
    Tick(3);
    DispatchQueued();
    std::vector<NeoID> held = m_agents.HeldIDs();
    ASSERT_EQ(held.size(), batches.size());
    for (NeoID batch : batches)
        ASSERT_EQ(Batch(batch)->GetPhase(), kPhaseMonitoring);

    // While every step runs, passes read none of the runs' instances.
    Tick();
    db()->commit();
    db()->purge(1000);
    const long cached = db()->cachedCount();
    Tick(3);
    EXPECT_EQ(db()->cachedCount(), cached);
    EXPECT_FALSE(db()->isDirty());

    // A result wakes its own run: the next pass follows its link.
    Finish(held[1], 0);
    Tick();
    DispatchQueued();
    EXPECT_EQ(m_agents.HeldIDs().size(), batches.size());
    EXPECT_EQ(Batch(batches[1])->GetRunningList().getCount(), 1);
    CNeoRef<CPProcessBase> next(
        static_cast<CPProcessBase*>(Batch(batches[1])->GetRunningList().getPart(0)));
    ASSERT_TRUE(next);
    EXPECT_EQ(std::string((LPCTSTR)next->GetName()), "second");
}

// The scheduler as zqserver runs it: its own thread on a database file.
TEST(BatchSchedulerThread, CommitsRunStartsAndShutsRunsDownWhenStopped)
{
    FileDatabase file("scheduler.db");
    NeoID batchID;
    {
        CPBatch* batch = new CPBatch;
        batch->SetName("threaded");
        batch->SetStatusValue(kBatchExecuting);
        batch->SetSavedStatus(kBatchQueued);
        file->addObject(batch);
        batchID = batch->getID();
        // A step that no agent takes keeps the run in its monitoring phase.
        CPTriggerItemBase* trigger = new CPTriggerDirNotify;
        trigger->SetParentID(batchID);
        file->addObject(trigger);
        CPProcessExe* step = new CPProcessExe;
        step->SetParentID(batchID);
        file->addObject(step);
        CPBatchLink* link = new CPBatchLink;
        link->SetParentID(batchID);
        link->SetSourceID(trigger->getID());
        link->SetTargetID(step->getID());
        file->addObject(link);
        for (CNeoPersist* object : {(CNeoPersist*)trigger, (CNeoPersist*)step, (CNeoPersist*)link,
                                    (CNeoPersist*)batch})
            object->unrefer();
        file->commit();
    }
    BatchScheduler scheduler;
    auto batchPhase = [&] {
        CNeoLock lock;
        CNeoRef<CPBatch> batch(
            static_cast<CPBatch*>(CPPersistBase::FindByID(file.get(), kClassBatch, batchID)));
        return batch->GetPhase();
    };
    scheduler.Start(file.get());
    for (int i = 0; i < 100 && batchPhase() != kPhaseMonitoring; ++i)
        Sleep(50);
    ASSERT_EQ(batchPhase(), kPhaseMonitoring);
    Sleep(300);  // a whole pass after the start

    // The run's start was committed without waiting for a stop: the bytes
    // on disk hold its open run log.
    {
        CNeoLock lock;
        HANDLE handle = CreateFileA(file.path().c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING, 0, NULL);
        ASSERT_NE(handle, INVALID_HANDLE_VALUE);
        std::vector<BYTE> bytes(GetFileSize(handle, NULL));
        DWORD read = 0;
        ReadFile(handle, bytes.data(), (DWORD)bytes.size(), &read, NULL);
        CloseHandle(handle);
        // Opened as a file, as after a crash: a live file may run on past its
        // log (with zeros), which an image in memory may not.
        FileDatabase onDisk("scheduler-on-disk.db");
        onDisk->close();
        handle = CreateFileA(onDisk.path().c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
        ASSERT_NE(handle, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        WriteFile(handle, bytes.data(), (DWORD)bytes.size(), &written, NULL);
        CloseHandle(handle);
        onDisk->open(kNeoReadWrite, FALSE);
        CNeoRef<CPBatchLog> log(static_cast<CPBatchLog*>(onDisk->findObject(kClassBatchLog, NULL)));
        ASSERT_TRUE(log);
        EXPECT_EQ(log->GetRunNumber(), 1);
        EXPECT_EQ(log->GetEndTime().m_dt, 0);
    }

    {
        CNeoLock lock;
        scheduler.Stop();
        gStepQueue.RemoveBatch(batchID);
    }
    file.Reopen();
    CNeoRef<CPBatch> batch(
        static_cast<CPBatch*>(CPPersistBase::FindByID(file.get(), kClassBatch, batchID)));
    EXPECT_EQ(batch->GetStatus(), kBatchExecuting);
    EXPECT_EQ(batch->GetSavedStatus(), kBatchExecuting);
    EXPECT_EQ(batch->GetPhase(), kPhaseLogon);
    CNeoRef<CPBatchLog> log(static_cast<CPBatchLog*>(file->findObject(kClassBatchLog, NULL)));
    ASSERT_TRUE(log);
    EXPECT_NE(log->GetEndTime().m_dt, 0);
}
