// Run logs: the records of the log classes, their rows for display, pruning
// and deletion of a batch's logs.
#include <model/run_log.h>
#include <model/batch.h>

#include <model/clock.h>

#include <gtest/gtest.h>

#include "model_test_util.h"

#include <utility>
#include <vector>

namespace {

// A fixed clock: 2 March 2024 14:00:00 local time.
time_t FixedNow()
{
    return CTime(2024, 3, 2, 14, 0, 0).GetTime();
}

// Every test runs with the model keys registered and a fixed clock, so defaults that read the
// clock give known values. TearDown hands SetClock NULL so the fixed clock does not carry over
// into other tests.
class RunLog : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterModelKeys(kServerProgram);
        SetClock(FixedNow);
    }
    void TearDown() override { SetClock(NULL); }
};

// Every field set to something other than its default.
void Fill(CPBatchLogItemBase* item)
{
    item->SetName("name");
    item->SetDescription("description");
    item->SetParentID(3);
    item->SetStartTime(COleDateTime(2024, 1, 2, 3, 4, 5));
    item->SetEndTime(COleDateTime(2024, 1, 2, 4, 5, 6));
    item->SetLoggedDiagramKey(17);
    item->SetExitCode(-3);
    item->SetCount(4);
    item->SetServerMessage("message");
    item->SetStandardOut("out");
    item->SetStandardError("error");
    if (CPBatchLog* log = dynamic_cast<CPBatchLog*>(item)) {
        log->SetRunNumber(12);
        ENeoBlob diagram;
        diagram.setBlob("\x01\x00\x02", 3);
        log->SetBatchBlob(diagram);
    }
    if (CPBatchLogItemLink* link = dynamic_cast<CPBatchLogItemLink*>(item))
        link->SetCondition(4, 10, 20);
    if (CPBatchLogItemTrigger* trigger = dynamic_cast<CPBatchLogItemTrigger*>(item)) {
        trigger->SetDirectory("C:\\in");
        trigger->SetTypeFromClass(kClassTriggerDirNotify);
        trigger->SetChangeFilter(0x11);
        trigger->SetWatchSubtree(TRUE);
        trigger->SetScheduleItemName("daily");
    }
}

struct ItemClass {
    NeoClassID id;
    // Expected lengths come from the base record of 40 bytes plus 28 item bytes, which is 68,
    // leaving 12 for the three empty texts of a plain item.
    long emptyLength;  // record length of a new object
    int rowCount;      // rows of a new object
};

// The base record of an empty object is 40 bytes; an item adds three empty
// texts and 28 bytes.
const ItemClass kItemClasses[] = {
    {kClassBatchLogItemBase, 80, 5},
    {kClassBatchLog, 88, 5},
    {kClassBatchLogItemProcess, 80, 9},
    {kClassBatchLogItemTrigger, 100, 7},
    {kClassBatchLogItemLink, 92, 9},
    {kClassBatchLogItemBatch, 80, 5},
};

CPBatchLogItemBase* NewItem(NeoClassID id)
{
    // Objects are created through the class registry by ID, so each class is built the same way
    // whatever its type; the caller releases it with unrefer.
    return static_cast<CPBatchLogItemBase*>(CNeoMetaClass::GetMetaClass(id)->create());
}

// Each class starts with its start time at the clock's now, a zero end time and logged key 0.
// Record lengths follow the table: over the 80 bytes of an item, a run log adds 8, a link 12 and a
// trigger 20. The connector's record alone is 40 bytes.
TEST_F(RunLog, NewItemsHaveTheirDefaults)
{
    for (const ItemClass& c : kItemClasses) {
        SCOPED_TRACE(c.id);
        CPBatchLogItemBase* item = NewItem(c.id);
        EXPECT_EQ(item->getClassID(), c.id);
        EXPECT_EQ(item->GetStartTime(), ClockNowDate());
        EXPECT_EQ(item->GetEndTime().m_dt, 0.0);
        EXPECT_EQ(item->GetLoggedDiagramKey(), 0);
        EXPECT_EQ(item->getFileLength(NeoGetFormat(1)), c.emptyLength);
        EXPECT_EQ(item->GetRowCount(), c.rowCount);
        item->unrefer();
    }
    CPBatchLogConnector connector;
    EXPECT_EQ(connector.getFileLength(NeoGetFormat(1)), 40);
}

TEST_F(RunLog, RecordsRoundTripThroughReadUpdateAndClone)
{
    for (const ItemClass& c : kItemClasses) {
        for (short kind : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "class " << c.id << " kind " << kind);
            CPBatchLogItemBase* item = NewItem(c.id);
            Fill(item);
            // Both record kinds 0 and 1 are checked; Record serializes the filled item, and its
            // bytes are the reference for every copy below.
            std::vector<BYTE> bytes = Record(item, kind);

            // Read back on another day, so that no default can pass for a value.
            SetClock([]() { return FixedNow() + 86400 * 40; });
            // The clock has just moved 40 days ahead (86400 seconds times 40), so a field that
            // failed to load would take a different default than the one written.
            CPBatchLogItemBase* back = NewItem(c.id);
            ReadRecord(back, bytes, kind);
            // Re-encoding the read object to the same bytes shows that reading consumed and kept
            // every field of that kind.
            EXPECT_EQ(Record(back, kind), bytes);
            EXPECT_EQ(back->GetStartTime(), COleDateTime(2024, 1, 2, 3, 4, 5));
            EXPECT_EQ(back->GetStandardError(), "error");

            CPBatchLogItemBase* updated = NewItem(c.id);
            // update copies the filled item's fields into a fresh object; its record must match
            // byte for byte, as must a clone's.
            updated->update(item);
            EXPECT_EQ(Record(updated, kind), bytes);
            CNeoPersist* copy = item->clone();
            EXPECT_EQ(Record(copy, kind), bytes);
            // The fixed clock is restored before the next class and kind, because SetUp installs
            // it only once per test.
            SetClock(FixedNow);
            for (CNeoPersist* object : {(CNeoPersist*)item, (CNeoPersist*)back,
                                        (CNeoPersist*)updated, copy})
                object->unrefer();
        }
    }
}

TEST_F(RunLog, ValuesByTagAreConvertedToTheTypeAsked)
{
    CPBatchLog log;
    log.SetLoggedDiagramKey(-5);
    log.SetRunNumber(-2);
    long value = 0;
    unsigned long unsignedValue = 0;
    // getValue converts a tagged field to the type asked: -5 read as a 32-bit unsigned long is
    // 2^32 - 5, or 0xFFFFFFFB, and -2 gives 0xFFFFFFFE.
    EXPECT_TRUE(log.getValue(kTagLoggedDiagramKey, kNeoLongType, &value));
    EXPECT_EQ(value, -5);
    EXPECT_TRUE(log.getValue(kTagLoggedDiagramKey, kNeoULongType, &unsignedValue));
    EXPECT_EQ(unsignedValue, 0xFFFFFFFBUL);
    EXPECT_TRUE(log.getValue(kTagRunNumberKey, kNeoULongType, &unsignedValue));
    EXPECT_EQ(unsignedValue, 0xFFFFFFFEUL);
    EXPECT_TRUE(log.getValue(kTagRunNumberKey, kNeoLongType, &value));
    EXPECT_EQ(value, -2);
    // The base record's tags still answer; an item is no run log.
    log.SetDiagramKey(8);
    EXPECT_TRUE(log.getValue(kTagDiagramKey, kNeoLongType, &value));
    EXPECT_EQ(value, 8);
    CPBatchLogItemProcess item;
    // Only a run log answers the run-number tag; a process item returns false for it.
    EXPECT_FALSE(item.getValue(kTagRunNumberKey, kNeoLongType, &value));
}

TEST_F(RunLog, FillLogItemCopiesKeyNameAndDescription)
{
    CPPersistBase step;
    step.SetDiagramKey(21);
    step.SetName("Copy files");
    step.SetDescription("copies the day's files");
    CPBatchLogItemProcess item;
    // FillLogItem returns the item it filled, and NULL when given NULL. The step's diagram key
    // goes into the logged diagram key, while the item's own diagram key stays -1.
    EXPECT_EQ(step.FillLogItem(&item), &item);
    EXPECT_EQ(item.GetLoggedDiagramKey(), 21);
    EXPECT_EQ(item.GetName(), "Copy files");
    EXPECT_EQ(item.GetDescription(), "copies the day's files");
    EXPECT_EQ(item.GetDiagramKey(), -1);
    EXPECT_EQ(step.FillLogItem(NULL), nullptr);
}

// ---------------------------------------------------------------------------
// Rows for display.
typedef std::vector<std::pair<CString, CString>> Rows;

Rows RowsOf(const CPBatchLogItemBase& item)
{
    // Every name and value starts as "stale", so a row that leaves either output unwritten shows
    // up as a mismatch.
    Rows rows;
    for (int i = 0; i < item.GetRowCount(); ++i) {
        CString name = "stale", value = "stale";
        item.GetRow(i, name, value);
        rows.push_back({name, value});
    }
    return rows;
}

CString Formatted(const COleDateTime& time)
{
    // The expected time texts are built with the same Format call the rows use, so the comparison
    // does not depend on the locale.
    return time.Format(0x400, 0x400);
}

const COleDateTime kStart(2024, 3, 1, 12, 0, 0);

TEST_F(RunLog, ProcessRowsShowTimesDurationAndOneLineOutput)
{
    CPBatchLogItemProcess item;
    item.SetStartTime(kStart);
    // A span of 1 day, 1 hour, 2 minutes and 3 seconds is shown in hours, 24 + 1 = 25, as "hrs:25
    // min:2 sec:3".
    item.SetEndTime(kStart + COleDateTimeSpan(1, 1, 2, 3));  // 25 hours and a bit
    item.SetExitCode(-1);
    // Counter and count are both 1, so the item holds the result of its hand-over and the exit
    // code -1 is shown.
    item.SetCounter(1);  // its result, from the first dispatch
    item.SetCount(1);
    item.SetStandardOut("line 1\r\nline 2\n");
    // Guards against an empty format result, which would let the time rows compare equal
    // trivially.
    ASSERT_FALSE(Formatted(kStart).IsEmpty());
    EXPECT_EQ(RowsOf(item), (Rows{
                                {"Name", "(no name)"},
                                {"Description", "(no description)"},
                                {"Start time", Formatted(kStart)},
                                {"End time", Formatted(item.GetEndTime())},
                                {"Run duration", "hrs:25 min:2 sec:3"},
                                {"Server message", "(no message)"},
                                {"Exit code", "-1"},
                                {"Standard error", "(no standard error)"},
                                {"Standard out", "line 1line 2"},
                            }));
    CString text = "untouched";
    // The row shows standard out on one line with its line breaks removed; GetRowText gives the
    // full text unchanged.
    item.GetRowText("Standard out", text);
    EXPECT_EQ(text, "line 1\r\nline 2\n");
    // Name has no full text, so text keeps the value from the previous call.
    item.GetRowText("Name", text);
    EXPECT_EQ(text, "line 1\r\nline 2\n");
    CString name = "x", value = "x";
    // Rows run from 0 to 8, so index 9 gives an empty name and value.
    item.GetRow(9, name, value);
    EXPECT_EQ(name + value, "");
}

// A step that ended without a result (stopped, or lost with its server or
// agent) shows no exit code, whatever the field holds, also with the number
// of its hand-over; so does an item of an older server, which left that
// number 0 instead.
TEST_F(RunLog, ProcessWithoutAResultShowsNoExitCode)
{
    const struct
    {
        const char* name;
        long counter;  // the hand-over's number
        long count;    // the hand-over whose result it holds
        const char* exitCode;
    } cases[] = {
        {"not handed over yet", 0, CPBatchLogItemProcess::kNoResult, "(no exit code)"},
        {"handed over, no result", 2, CPBatchLogItemProcess::kNoResult, "(no exit code)"},
        {"the result of the second hand-over", 2, 2, "0"},
        {"an older server's, no result", 0, 0, "(no exit code)"},
        {"an older server's, a result", 2, 0, "0"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CPBatchLogItemProcess item;
        // A new item has no result before any hand-over, whatever its exit-code field holds.
        EXPECT_FALSE(item.HasResult()) << "a new item has none";
        item.SetStartTime(kStart);
        item.SetEndTime(kStart + COleDateTimeSpan(0, 0, 1, 0));
        // The server message is set in every case to show that it does not decide whether the exit
        // code is shown.
        item.SetServerMessage("The Vantorel agent on ALPHA was restarted while the step ran.");
        item.SetCounter(c.counter);
        item.SetCount(c.count);
        Rows rows = RowsOf(item);
        ASSERT_EQ(rows.size(), 9u);
        // Row 6 is the exit-code row of a process item, as in the nine rows above.
        EXPECT_EQ(rows[6], std::make_pair(CString("Exit code"), CString(c.exitCode)));
    }
}

TEST_F(RunLog, ItemStillRunningCountsItsDurationUntilNow)
{
    CPBatchLog log;
    log.SetName("Nightly");
    log.SetDescription("all of it");
    // The end time is left at zero, so the end row reads as still executing. The duration runs to
    // the fixed now: 1 hour 30 minutes exactly.
    log.SetStartTime(ClockNowDate() - COleDateTimeSpan(0, 1, 30, 0));
    Rows rows = RowsOf(log);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].second, "Nightly");
    EXPECT_EQ(rows[1].second, "all of it");
    EXPECT_EQ(rows[3], std::make_pair(CString("End time"), CString("(Batch still executing)")));
    EXPECT_EQ(rows[4].second, "hrs:1 min:30 sec:0");
    // A new item starts now.
    CPBatchLogItemBatch fresh;
    // A new item's start time is the clock's now, so its open duration is zero.
    EXPECT_EQ(RowsOf(fresh)[4].second, "hrs:0 min:0 sec:0");
}

TEST_F(RunLog, LinkRowsNameTheRuleThatMatched)
{
    // Operators 0 to 5 each name a rule with one or both bounds; 7 is out of range and gives the
    // error text.
    const struct {
        long op;
        const char* rule;
    } cases[] = {
        {0, "less than 10"},          {1, "greater than 10"},
        {2, "equal to 10"},           {3, "not equal to 10"},
        {4, "between 10 and 20"},     {5, "not between 10 and 20"},
        {7, "!!Error, Logic Range not found."},
    };
    for (const auto& c : cases) {
        CPBatchLogItemLink link;
        link.SetCondition(c.op, 10, 20);
        link.SetCount(2);
        link.SetExitCode(3);
        link.SetServerMessage("Maximum reached");
        Rows rows = RowsOf(link);
        ASSERT_EQ(rows.size(), 9u);
        // Rows 5 to 8 are the link's own rows, after the five base rows.
        EXPECT_EQ(Rows(rows.begin() + 5, rows.end()), (Rows{
                                                          {"Recursion count", "2"},
                                                          {"Server message", "Maximum reached"},
                                                          {"Exit code", "3"},
                                                          {"Link rule", c.rule},
                                                      }));
        // The condition of a batch link reads the same in the console.
        CPBatchLinkItem condition;
        condition.SetCondition(c.op, 10, 20);
        // The console's condition text for a batch link uses the same wording as the log row.
        EXPECT_EQ(condition.GetConditionText(), c.rule);
    }
    CPBatchLogItemLink link;
    CString text = "untouched";
    // A link has no standard-out text, so GetRowText leaves the string as it was.
    link.GetRowText("Standard out", text);
    EXPECT_EQ(text, "untouched");
    link.SetServerMessage("first\nsecond");
    link.GetRowText("Server message", text);
    EXPECT_EQ(text, "first\nsecond");
}

TEST_F(RunLog, TriggerRowsHideTheTimesAndDescribeTheTrigger)
{
    CPBatchLogItemTrigger directory;
    directory.SetName("Inbox");
    directory.SetTypeFromClass(kClassTriggerDirNotify);
    directory.SetDirectory("C:\\inbox");
    directory.SetChangeFilter(0x11);
    // A trigger blanks the three time rows as empty pairs and shows its start time as the
    // triggered time; a directory trigger has ten rows.
    EXPECT_EQ(RowsOf(directory), (Rows{
                                     {"Name", "Inbox"},
                                     {"Description", "(no description)"},
                                     {"", ""},
                                     {"", ""},
                                     {"", ""},
                                     {"Trigger type", "Directory Change Notification"},
                                     {"Triggered time", Formatted(ClockNowDate())},
                                     {"Monitored directory", "C:\\inbox"},
                                     {"Monitor subdirectories", "No"},
                                     {"Conditions", "Filename Change, Modified Date Change, "},
                                 }));
    directory.SetChangeFilter(0x13F);
    // With a wider filter and the subtree watched, the subtree row reads "Yes" and the conditions
    // row lists more changes.
    directory.SetWatchSubtree(TRUE);
    Rows rows = RowsOf(directory);
    EXPECT_EQ(rows[8].second, "Yes");
    EXPECT_EQ(rows[9].second, "Filename Change, Directory Name Change, Attribute Change, "
                              "File Size Change, Modified Date Change, Security Change ");

    CPBatchLogItemTrigger schedule;
    schedule.SetTypeFromClass(kClassTriggerSchedule);
    schedule.SetScheduleItemName("Weekdays at 6");
    rows = RowsOf(schedule);
    // A schedule trigger has eight rows: its schedule item name takes the place of the directory
    // rows.
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ(rows[5].second, "Schedule");
    EXPECT_EQ(rows[7], std::make_pair(CString("Schedule item name"), CString("Weekdays at 6")));

    CPBatchLogItemTrigger other;
    other.SetTypeFromClass(kClassTriggerItemBase);
    rows = RowsOf(other);
    // Any other trigger class gives an empty type and no extra rows, seven in all.
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[5], std::make_pair(CString("Trigger type"), CString("")));
}

// ---------------------------------------------------------------------------
// Logs in a database.
class RunLogDatabase : public RunLog {
protected:
    void SetUp() override
    {
        RunLog::SetUp();
        file = new FileDatabase("run_log.db");
        // Each test gets its own database file; db is the handle the tests use.
        db = file->get();
    }
    void TearDown() override
    {
        delete file;
        RunLog::TearDown();
    }
    void Reopen()
    {
        // Reopening closes and opens the file again, so db is fetched anew. What the tests check
        // afterwards was read from disk, not from memory.
        file->Reopen();
        db = file->get();
    }

    template <class T>
    T* Add(NeoID parent)
    {
        // The new object's local reference is released after adding; tests that keep one across
        // pruning, deletion or reopening call refer on it first.
        T* object = new T;
        object->SetParentID(parent);
        db->addObject(object);
        object->unrefer();
        return object;
    }
    // A connector with `count` logs, each with a process and a link item;
    // returns the logs' IDs in the order they were added.
    std::vector<NeoID> AddLogs(CPBatchLogConnector* connector, int count)
    {
        std::vector<NeoID> ids;
        for (int i = 0; i < count; ++i) {
            CPBatchLog* log = Add<CPBatchLog>(connector->getID());
            Add<CPBatchLogItemProcess>(log->getID());
            Add<CPBatchLogItemLink>(log->getID());
            ids.push_back(log->getID());
        }
        // All logs and items are committed at once, before the code under test runs.
        db->commit();
        return ids;
    }

    FileDatabase* file = NULL;
    CNeoDatabase* db = NULL;
};

TEST_F(RunLogDatabase, PruningMakesRoomForOneMoreLog)
{
    const struct {
        int present;
        int deleted;  // the oldest ones
    } cases[] = {{9, 0}, {10, 1}, {12, 3}};
    // Each case uses its own connector, so logs from earlier cases are not counted.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.present);
        CPBatchLogConnector* connector = Add<CPBatchLogConnector>(0);
        connector->refer();
        std::vector<NeoID> logs = AddLogs(connector, c.present);
        long itemsBefore = db->countObjects(kClassBatchLogItemBase);

        // Pruning to 10 leaves at most 9 logs, making room for one more. 9 logs lose none, 10 lose
        // the oldest one, and 12 lose the oldest three.
        connector->PruneLogs(db, 10);

        EXPECT_EQ(ChildIDs(db, kClassBatchLog, connector->getID()),
                  std::vector<NeoID>(logs.begin() + c.deleted, logs.end()));
        for (int i = 0; i < c.deleted; ++i)
            EXPECT_TRUE(ChildIDs(db, kClassBatchLogItemBase, logs[i]).empty());
        // Each deleted log takes itself and its two items along.
        EXPECT_EQ(db->countObjects(kClassBatchLogItemBase), itemsBefore - 3 * c.deleted);
        connector->unrefer();
    }
}

// Deleting a connector's logs is a change of its caller's, as a server call
// makes it under an undo point: it commits nothing itself, so that it is
// undone whole, or kept whole by the caller's commit.
TEST_F(RunLogDatabase, DeletingAConnectorIsOneChangeOfItsCaller)
{
    CPBatchLogConnector* connector = Add<CPBatchLogConnector>(0);
    connector->refer();
    // The other connector's one log and two items, 3 objects, must outlive the deletion.
    CPBatchLogConnector* other = Add<CPBatchLogConnector>(0);
    NeoID otherID = other->getID();
    AddLogs(other, 1);
    std::vector<NeoID> logs = AddLogs(connector, 22);
    const long items = db->countObjects(kClassBatchLogItemBase);

    db->setUndoPoint();
    // DeleteWithChildren must not commit: undoing to the point restores all 22 logs and their
    // items.
    ASSERT_NO_THROW(connector->DeleteWithChildren(db));
    EXPECT_TRUE(ChildIDs(db, kClassBatchLog, connector->getID()).empty());
    EXPECT_EQ(db->countObjects(kClassBatchLogItemBase), 3);  // the other connector's
    db->undoToPoint();
    EXPECT_EQ(ChildIDs(db, kClassBatchLog, connector->getID()), logs);
    EXPECT_EQ(db->countObjects(kClassBatchLogItemBase), items);

    db->setUndoPoint();
    // The second time the deletion is kept: clearing the undo point and committing makes it
    // persist across the reopen.
    connector->DeleteWithChildren(db);
    db->clearUndoPoint();
    db->commit();
    NeoID connectorID = connector->getID();
    connector->unrefer();
    Reopen();
    EXPECT_TRUE(ChildIDs(db, kClassBatchLog, connectorID).empty());
    EXPECT_EQ(db->countObjects(kClassBatchLogItemBase), 3);
    EXPECT_EQ(ChildIDs(db, kClassBatchLog, otherID).size(), 1u);
}

TEST_F(RunLogDatabase, ClassSearchesAndTheRunNumberIndex)
{
    for (const ItemClass& c : kItemClasses) {
        CPBatchLogItemBase* item = NewItem(c.id);
        item->SetParentID(5);
        if (c.id == kClassBatchLog)
            static_cast<CPBatchLog*>(item)->SetRunNumber(31);
        db->addObject(item);
        item->unrefer();
    }
    db->commit();
    Reopen();
    // The batch item is not counted under the item base class, though it is one of the six
    // children of parent 5.
    EXPECT_EQ(db->countObjects(kClassBatchLogItemBase), 5);  // not the batch item
    EXPECT_EQ(ChildIDs(db, kClassPersistBase, 5).size(), 6u);
    EXPECT_EQ(ChildIDs(db, kClassBatchLogItemBatch, 5).size(), 1u);

    // The run number has a tag index on run logs, and a lookup by run number 31 finds the log.
    EXPECT_NE(db->getTagIndex(kClassBatchLog, kTagRunNumberKey), -1);
    CNeoULongSelect byRun(kTagRunNumberKey, 31);
    CPBatchLog* log = static_cast<CPBatchLog*>(db->findObject(kClassBatchLog, &byRun));
    ASSERT_TRUE(log);
    EXPECT_EQ(log->GetRunNumber(), 31);
    log->unrefer();
}

TEST_F(RunLogDatabase, LogCopiesItsItemsIntoAnotherDatabase)
{
    CPBatchLogConnector* connector = Add<CPBatchLogConnector>(0);
    CPBatchLog* log = Add<CPBatchLog>(connector->getID());
    log->refer();
    CPBatchLogItemTrigger* trigger = Add<CPBatchLogItemTrigger>(log->getID());
    trigger->SetScheduleItemName("hourly");
    Add<CPBatchLogItemProcess>(log->getID());
    // CopyChildren copies only the log's children of the item classes, so the batch item is left
    // in the source.
    Add<CPBatchLogItemBatch>(log->getID());  // not a class-43 item: stays behind

    FileDatabase target("run_log_copy.db");
    CPBatchLog* copy = static_cast<CPBatchLog*>(log->clone());
    target->addObject(copy);
    copy->CopyChildren(target.get(), db, log->getID());

    // The 3 objects are the log's copy, the trigger and the process item.
    EXPECT_EQ(target->countObjects(kClassBatchLogItemBase), 3);
    CNeoIDSelect byID(trigger->getID());
    CPBatchLogItemTrigger* back =
        static_cast<CPBatchLogItemTrigger*>(target->findObject(kClassBatchLogItemTrigger, &byID));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetScheduleItemName(), "hourly");
    // A copied item keeps its ID and its parent, so it is found by the source ID and still points
    // at the log.
    EXPECT_EQ(back->GetParentID(), log->getID());
    back->unrefer();
    copy->unrefer();
    log->unrefer();
}

}  // namespace
