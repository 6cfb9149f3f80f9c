// Schedules, schedule items, trigger items: their records, the due test of an
// item and of a schedule, and copying and deleting a trigger's schedule.
#include <model/schedule.h>
#include <model/triggers.h>

#include <model/clock.h>

#include <gtest/gtest.h>

#include "model_test_util.h"

#include <string.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Runs the code under test at a clock the test sets.
class ScheduleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // SetClock(TestNow) makes the code under test read its time from gNow, so each test moves
        // time only by assigning to gNow or adding seconds to it.
        RegisterModelKeys(kServerProgram);
        SetClock(TestNow);
        // Every test starts at 10:15 local on Tuesday 14 May 2024. AddItem below and several due
        // cases rely on this being minute 15 of an hour.
        gNow = Local(2024, 5, 14, 10, 15);
    }
    // Hands SetClock NULL once the test ends, as the counterpart of SetClock(TestNow) in SetUp.
    void TearDown() override { SetClock(NULL); }
};

// Every item field away from its default.
void Fill(CPScheduleItem* item)
{
    // Name, run instance and parent all differ from a new item's, so a field lost by the record or
    // by update changes the bytes that the round trip compares.
    item->SetName("period");
    item->SetRunInstance(1);
    item->SetParentID(8);
    ScheduleEvaluator& e = item->GetEvaluator();
    // The seventeen numeric evaluator fields get consecutive distinct values, counted up from the
    // start value below, so two fields swapped in the record would show.
    long* numbers[] = {&e.m_minuteMode, &e.m_hourMode, &e.m_dayMode, &e.m_daySubMode,
                       &e.m_weekMode, &e.m_monthMode, &e.m_onceTime, &e.m_start, &e.m_end,
                       &e.m_type, &e.m_afterType, &e.m_runCounter, &e.m_validity,
                       &e.m_periodUnit, &e.m_periodCount, &e.m_runLimit, &e.m_afterRunLimit};
    long value = 0x01020300;
    for (long* number : numbers)
        *number = ++value;
    // A new item has 1 here (ConstructorDefaults checks it), so 0 moves the flag off its default.
    e.m_including = 0;
    // Byte 1 of each of the five bit sets is marked, so a set that is not written or read back
    // shows as a byte difference.
    for (unsigned char* set : {e.m_minuteSet, e.m_hourSet, e.m_daySet, e.m_weekSet, e.m_monthSet})
        set[1] = 0xA5;
    // Bytes further into three of the sets are marked with a second pattern, so bytes beyond the
    // first few are covered too.
    e.m_minuteSet[7] = e.m_daySet[45] = e.m_weekSet[6] = 0x5A;
    // The two stamps are taken a minute apart, so the stored times differ and a swap between them
    // would show.
    item->StampTime(0);
    gNow += 60;
    item->StampTime(1);
}

// One persistent class of the round-trip test. It gives the class ID to make the class by, how to
// move its fields off their defaults, and how much longer its filled kind-1 record is than a base
// record with the same name.
struct RecordCase {
    const char* name;
    NeoClassID classID;
    std::function<void(CPPersistBase*)> fill;
    long extraBytes;  // after the base record, when filled
};

TEST_F(ScheduleTest, EveryRecordRoundTripsInBothFormatKinds)
{
    // The schedule case only sets a name, so its filled record must be exactly as long as a base
    // record with that name.
    const RecordCase cases[] = {
        {"schedule", kClassSchedule, [](CPPersistBase* o) { o->SetName("nightly"); }, 0},
        {"schedule item", kClassScheduleItem,
         [](CPPersistBase* o) { Fill(static_cast<CPScheduleItem*>(o)); }, 143},
        {"trigger item", kClassTriggerItemBase,
         [](CPPersistBase* o) { static_cast<CPTriggerItemBase*>(o)->SetExecuteNow(TRUE); }, 4},
        {"directory trigger", kClassTriggerDirNotify,
         [](CPPersistBase* o) {
             CPTriggerDirNotify* t = static_cast<CPTriggerDirNotify*>(o);
             t->SetExecuteNow(TRUE);
             t->SetDirectory("C:\\incoming");
             t->SetWatchSubtree(TRUE);
             t->SetChangeFilter(0x111);
         },
         4 + 4 + 11 + 8},
        {"schedule trigger", kClassTriggerSchedule,
         [](CPPersistBase* o) {
             CPTriggerSchedule* t = static_cast<CPTriggerSchedule*>(o);
             t->SetNote("note");
             t->SetScheduleID(77);
             t->SetLastFireTime(COleDateTime(2024, 5, 14, 10, 15, 0));
         },
         4 + 4 + 4 + 12},
        {"trigger", kClassTrigger,
         [](CPPersistBase* o) {
             static_cast<CPTrigger*>(o)->GetParts().addPart(5);
             static_cast<CPTrigger*>(o)->GetParts().addPart(9);
         },
         4 + 8},
    };
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Objects come from the meta class registered for each class ID. A missing registration
        // fails the case before anything is made.
        CNeoMetaClass* meta = CNeoMetaClass::GetMetaClass(c.classID);
        ASSERT_TRUE(meta);
        // A new object and a filled one are both round-tripped, so default values and changed
        // values each have to survive.
        std::unique_ptr<CPPersistBase> fresh(static_cast<CPPersistBase*>(meta->create()));
        std::unique_ptr<CPPersistBase> full(static_cast<CPPersistBase*>(meta->create()));
        // A meta class that made an object of another class would be caught here, before the casts
        // in the fill functions rely on the class.
        ASSERT_EQ(full->getClassID(), c.classID);
        c.fill(full.get());
        // For each object and each format kind, the bytes written are read into a third, new
        // object, whose own record must match byte for byte. This compares every stored field
        // without naming any of them.
        for (CPPersistBase* object : {fresh.get(), full.get()}) {
            for (short kind : {0, 1}) {
                SCOPED_TRACE(kind);
                std::vector<BYTE> written = Record(object, kind);
                std::unique_ptr<CPPersistBase> back(static_cast<CPPersistBase*>(meta->create()));
                ReadRecord(back.get(), written, kind);
                EXPECT_EQ(Record(back.get(), kind), written);
            }
        }
        // A plain base object with the same name gives the length of the shared part of the
        // record. The difference is the class's own fields in a kind-1 record.
        CPPersistBase base;
        base.SetName(full->GetName());
        EXPECT_EQ(full->getFileLength(NeoGetFormat(1)),
                  base.getFileLength(NeoGetFormat(1)) + c.extraBytes);
        // update takes every stored field.
        std::unique_ptr<CPPersistBase> updated(static_cast<CPPersistBase*>(meta->create()));
        // Comparing the kind-1 records of the updated object and the source checks update without
        // listing fields.
        updated->update(full.get());
        EXPECT_EQ(Record(updated.get(), 1), Record(full.get(), 1));
    }
}

TEST_F(ScheduleTest, ConstructorDefaults)
{
    CPSchedule schedule;
    EXPECT_EQ(schedule.GetStepType(), 5);
    EXPECT_EQ(schedule.GetTypeName(), "Schedule");
    schedule.SetName("weekdays");
    EXPECT_EQ(schedule.GetTypeDetails(), "weekdays");

    // Create stamps time 0 with the clock's current value, while the plain constructor on the last
    // line of this block leaves it 0. Stamp 1 stays 0 until StampTime(1).
    std::unique_ptr<CPScheduleItem> item(static_cast<CPScheduleItem*>(CPScheduleItem::Create()));
    const ScheduleEvaluator& e = item->GetEvaluator();
    EXPECT_EQ(e.m_including, 1);
    EXPECT_EQ(e.m_daySubMode, 1);
    EXPECT_EQ(e.m_type, kScheduleOnce);
    EXPECT_EQ(e.m_runCounter, 0);
    EXPECT_EQ(item->GetTimeStamp(0), (long)gNow);
    EXPECT_EQ(item->GetTimeStamp(1), 0);
    // An hour later only stamp 1 moves. Stamp 0 keeps the creation time.
    gNow += 3600;
    item->StampTime(1);
    item->StampTime(2);  // names no stamp
    EXPECT_EQ(item->GetTimeStamp(0), (long)gNow - 3600);
    EXPECT_EQ(item->GetTimeStamp(1), (long)gNow);
    EXPECT_EQ(CPScheduleItem().GetTimeStamp(0), 0);

    CPTriggerSchedule scheduleTrigger;
    // A new schedule trigger refers to schedule ID -1 and has a last fire time of DATE 0.0.
    EXPECT_EQ(scheduleTrigger.GetScheduleID(), -1);
    EXPECT_EQ((DATE)scheduleTrigger.GetLastFireTime(), 0.0);
    EXPECT_EQ(scheduleTrigger.GetTriggerKind(), kTriggerSchedule);
    EXPECT_EQ(scheduleTrigger.GetTypeName(), "Schedule");
    EXPECT_EQ(scheduleTrigger.GetTypeDetails(), "");

    CPTriggerDirNotify directoryTrigger;
    EXPECT_EQ(directoryTrigger.GetTriggerKind(), kTriggerDirectory);
    EXPECT_EQ(directoryTrigger.GetTypeName(), "Directory Change");
    // A directory trigger's type details are its directory path exactly as set.
    directoryTrigger.SetDirectory("D:\\drop");
    EXPECT_EQ(directoryTrigger.GetTypeDetails(), "D:\\drop");
    EXPECT_EQ(CPTriggerItemBase().GetTriggerKind(), kTriggerNone);
}

// ---------------------------------------------------------------------------
// The due test of one item at a given local time.

struct DueCase {
    // One due-test case: setup shapes a new evaluator, at is the local time put into gNow, and due
    // is the answer IsDueNow must give.
    const char* name;
    std::function<void(ScheduleEvaluator&)> setup;
    time_t at;
    bool due;
};

// Every bit of every set, so that only the field under test can refuse.
void AllBits(ScheduleEvaluator& e)
{
    // m_weekSet is not filled. The weekly cases below set their days through m_daySet.
    memset(e.m_minuteSet, 0xFF, sizeof e.m_minuteSet);
    memset(e.m_hourSet, 0xFF, sizeof e.m_hourSet);
    memset(e.m_daySet, 0xFF, sizeof e.m_daySet);
    memset(e.m_monthSet, 0xFF, sizeof e.m_monthSet);
}

// Names the bit set that Only narrows. kNoField leaves every set full and only sets the type.
enum Field { kNoField, kMinuteSet, kHourSet, kDaySet, kMonthSet };

// An item of a type with every bit set except in one field, which has only
// the given bits and the given mode (and the day sub-mode).
std::function<void(ScheduleEvaluator&)> Only(long type, Field field, std::vector<int> bits,
                                             long mode = 0, long subMode = 1)
{
    // The lambda captures its arguments by value, so each table entry keeps its own bits and modes
    // after Only returns.
    return [=](ScheduleEvaluator& e) {
        e.m_type = type;
        AllBits(e);
        e.m_daySubMode = subMode;
        unsigned char* set = NULL;
        size_t size = 0;
        long* fieldMode = NULL;
        // Each set comes with its own mode member. The day set uses m_dayMode for the weekly,
        // monthly and yearly-by-day cases alike.
        switch (field) {
        case kMinuteSet:
            set = e.m_minuteSet, size = sizeof e.m_minuteSet, fieldMode = &e.m_minuteMode;
            break;
        case kHourSet:
            set = e.m_hourSet, size = sizeof e.m_hourSet, fieldMode = &e.m_hourMode;
            break;
        case kDaySet:
            set = e.m_daySet, size = sizeof e.m_daySet, fieldMode = &e.m_dayMode;
            break;
        case kMonthSet:
            set = e.m_monthSet, size = sizeof e.m_monthSet, fieldMode = &e.m_monthMode;
            break;
        // kNoField returns before the memset, so set stays NULL and is never written.
        case kNoField:
            return;
        }
        // The set is cleared and only the listed bits are set, counted from bit 0 of byte 0. For
        // example, bit 15 lands in byte 1 as 0x80, and bit 135 in byte 16 as 0x80.
        memset(set, 0, size);
        for (int bit : bits)
            set[bit / 8] |= (unsigned char)(1 << (bit % 8));
        *fieldMode = mode;
    };
}

// Builds an hourly evaluator with every bit set, so only the validity rule, period unit, period
// count and start and end times can decide whether it is due.
std::function<void(ScheduleEvaluator&)> Validity(long rule, long unit, long count, time_t start,
                                                 time_t end = 0)
{
    return [=](ScheduleEvaluator& e) {
        e.m_type = kScheduleHourly;
        AllBits(e);
        e.m_validity = rule;
        e.m_periodUnit = unit;
        e.m_periodCount = count;
        e.m_start = (long)start;
        e.m_end = (long)end;
    };
}

TEST_F(ScheduleTest, ItemDueByTypeModeAndValidity)
{
    // 14 May 2024 is a Tuesday, the 135th day of a leap year; May has 31 days.
    const time_t tue14 = Local(2024, 5, 14, 10, 15);
    // 31 May at 10:15 is the last day of the month, used by the counted-from-the-end monthly
    // cases.
    const time_t may31 = Local(2024, 5, 31, 10, 15);
    // A once item is left with its default type. It is due only within the minute of its time:
    // 10:15:30 counts at 10:15, but 10:15 does not count a minute or a day later.
    auto once = [](time_t at) { return [at](ScheduleEvaluator& e) { e.m_onceTime = (long)at; }; };
    // Modes that count from the end mirror the value. At minute 15, hourly mode 2 reads bit 59 -
    // 15 = 44. At hour 10, daily mode 2 reads 23 - 10 = 13. On Tuesday (2), weekly mode 2 reads 7
    // - 2 = 5. On day 135 of 366, yearly mode 2 reads 366 - 135 + 1 = 232. Month bits start at 0,
    // so May is bit 4. Monthly mode 2 with sub-mode 1 reads days from the end: 31 May is bit 1 and
    // 30 May is bit 2.
    const DueCase cases[] = {
        {"once, that minute", once(tue14 + 30), tue14, true},
        {"once, next minute", once(tue14), tue14 + 60, false},
        {"once, next day", once(tue14), tue14 + 86400, false},
        {"hourly minute 15", Only(kScheduleHourly, kMinuteSet, {15}), tue14, true},
        {"hourly minute 16", Only(kScheduleHourly, kMinuteSet, {16}), tue14, false},
        {"hourly mode 1 reads bit 0", Only(kScheduleHourly, kMinuteSet, {0}, 1), tue14, true},
        {"hourly mode 2 counts from 59", Only(kScheduleHourly, kMinuteSet, {44}, 2), tue14, true},
        {"daily hour 10", Only(kScheduleDaily, kHourSet, {10}), tue14, true},
        {"daily hour 11", Only(kScheduleDaily, kHourSet, {11}), tue14, false},
        {"daily mode 2 counts from 23", Only(kScheduleDaily, kHourSet, {13}, 2), tue14, true},
        {"daily checks the minute", Only(kScheduleDaily, kMinuteSet, {14}), tue14, false},
        {"weekly Tuesday", Only(kScheduleWeekly, kDaySet, {2}), tue14, true},
        {"weekly Monday", Only(kScheduleWeekly, kDaySet, {1}), tue14, false},
        {"weekly mode 1 reads bit 0", Only(kScheduleWeekly, kDaySet, {0}, 1), tue14, true},
        {"weekly mode 2 counts from 7", Only(kScheduleWeekly, kDaySet, {5}, 2), tue14, true},
        {"weekly other mode passes", Only(kScheduleWeekly, kDaySet, {}, 3), tue14, true},
        {"monthly 14th", Only(kScheduleMonthly, kDaySet, {14}, 0), tue14, true},
        {"monthly 15th", Only(kScheduleMonthly, kDaySet, {15}, 0), tue14, false},
        {"monthly mode 1 day 14", Only(kScheduleMonthly, kDaySet, {14}, 1, 1), tue14, true},
        // Week 2 from the first: 2 * 7 + 2 - 6 = bit 10.
        {"monthly 2nd Tuesday", Only(kScheduleMonthly, kDaySet, {10}, 1, 0), tue14, true},
        {"monthly 1st Tuesday", Only(kScheduleMonthly, kDaySet, {3}, 1, 0), tue14, false},
        {"monthly 2nd Tuesday on the 7th", Only(kScheduleMonthly, kDaySet, {10}, 1, 0),
         tue14 - 7 * 86400, false},
        // 28 May is in the last 7 days: week 1 from the end, bit 3.
        {"monthly last Tuesday", Only(kScheduleMonthly, kDaySet, {3}, 2, 0), tue14 + 14 * 86400, true},
        {"monthly last Tuesday on the 21st", Only(kScheduleMonthly, kDaySet, {3}, 2, 0),
         tue14 + 7 * 86400, false},
        {"monthly last day", Only(kScheduleMonthly, kDaySet, {1}, 2, 1), may31, true},
        {"monthly last day on the 30th", Only(kScheduleMonthly, kDaySet, {1}, 2, 1), may31 - 86400,
         false},
        {"monthly 2nd last day on the 30th", Only(kScheduleMonthly, kDaySet, {2}, 2, 1),
         may31 - 86400, true},
        {"monthly last day of a leap February", Only(kScheduleMonthly, kDaySet, {1}, 2, 1),
         Local(2024, 2, 29, 10, 15), true},
        {"monthly 31st bit on the last day", Only(kScheduleMonthly, kDaySet, {31}, 2, 1), may31,
         false},
        {"monthly other sub-mode passes", Only(kScheduleMonthly, kDaySet, {}, 1, 2), tue14, true},
        {"yearly day 135", Only(kScheduleYearlyByDay, kDaySet, {135}), tue14, true},
        {"yearly day 136", Only(kScheduleYearlyByDay, kDaySet, {136}), tue14, false},
        {"yearly day mode 1", Only(kScheduleYearlyByDay, kDaySet, {135}, 1), tue14, true},
        {"yearly day counted from the end", Only(kScheduleYearlyByDay, kDaySet, {232}, 2), tue14, true},
        {"yearly May", Only(kScheduleYearlyByMonth, kMonthSet, {4}), tue14, true},
        {"yearly June", Only(kScheduleYearlyByMonth, kMonthSet, {5}), tue14, false},
        {"yearly month mode 1 reads bit 1", Only(kScheduleYearlyByMonth, kMonthSet, {1}, 1), tue14,
         true},
        {"yearly month mode 2 reads bit 12", Only(kScheduleYearlyByMonth, kMonthSet, {12}, 2), tue14,
         true},
        {"yearly by month checks the day", Only(kScheduleYearlyByMonth, kDaySet, {15}), tue14, false},
        {"type 3", Only(3, kNoField, {}), tue14, false},
        {"type 5", Only(5, kNoField, {}), tue14, false},
        {"type 9", Only(9, kNoField, {}), tue14, false},
        {"rule 0 open", Validity(kValidBetween, 0, 0, 0), tue14, true},
        {"rule 0 not started", Validity(kValidBetween, 0, 0, tue14 + 1), tue14, false},
        {"rule 0 ended", Validity(kValidBetween, 0, 0, tue14 - 7200, tue14 - 1), tue14, false},
        {"rule 0 ends now", Validity(kValidBetween, 0, 0, tue14 - 7200, tue14), tue14, true},
        {"rule 1 hour 2 of 3", Validity(kValidForPeriods, kPeriodHours, 3, tue14 - 7200), tue14,
         true},
        {"rule 1 hour 3 of 2", Validity(kValidForPeriods, kPeriodHours, 2, tue14 - 7200), tue14,
         false},
        {"rule 1 days", Validity(kValidForPeriods, kPeriodDays, 2, tue14 - 86400), tue14, true},
        {"rule 1 days over", Validity(kValidForPeriods, kPeriodDays, 1, tue14 - 86400), tue14,
         false},
        {"rule 1 weeks", Validity(kValidForPeriods, kPeriodWeeks, 1, tue14 - 6 * 86400), tue14,
         true},
        {"rule 1 weeks over", Validity(kValidForPeriods, kPeriodWeeks, 1, tue14 - 7 * 86400),
         tue14, false},
        {"rule 1 not started", Validity(kValidForPeriods, kPeriodHours, 5, tue14 + 3600), tue14,
         false},
        {"rule 1 month into leap February",
         Validity(kValidForPeriods, kPeriodMonths, 1, Local(2024, 1, 31, 10, 15)),
         Local(2024, 2, 29, 10, 14), true},
        {"rule 1 month over", Validity(kValidForPeriods, kPeriodMonths, 1, Local(2024, 1, 31, 10, 15)),
         Local(2024, 2, 29, 10, 15), false},
        {"rule 1 unknown unit", Validity(kValidForPeriods, 4, 5, tue14 - 60), tue14, false},
        {"unknown rule", Validity(3, 0, 5, 0), tue14, false},
    };
    // Each case gets a new evaluator, so no run counter carries over from an earlier case.
    for (const DueCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScheduleEvaluator e;
        c.setup(e);
        // The clock is set only after setup, so the start and end times in each case are fixed
        // relative to tue14 before the check runs.
        gNow = c.at;
        // Period rules count from m_start. With a start two hours back, hour 2 of 3 is due and
        // hour 2 of 2 is over. A week that started 6 days back is still running, and one that
        // started 7 days back is over. A month from 10:15 on 31 January ends at 10:15 on 29
        // February.
        EXPECT_EQ(e.IsDueNow(), c.due);
        // A due answer adds exactly one run and a refusal adds none, whichever field refused.
        EXPECT_EQ(e.m_runCounter, c.due ? 1 : 0);
    }
}

TEST_F(ScheduleTest, RunLimitAllowsThatManyRuns)
{
    ScheduleEvaluator e;
    // The evaluator is hourly with every minute bit set and starts now, so only the run limit can
    // refuse.
    Validity(kValidForRuns, 0, 0, gNow)(e);
    e.m_runLimit = 3;
    int runs = 0;
    // Five checks a minute apart are made. The first three are due, and the fourth and fifth are
    // refused once the counter reaches the limit of 3.
    for (int minute = 0; minute < 5; ++minute, gNow += 60)
        runs += e.IsDueNow();
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(e.m_runCounter, 3);
}

TEST_F(ScheduleTest, CurrentValuesOfTheMonthAndYear)
{
    ScheduleEvaluator e;
    // May 2024 has 31 days. The weeks from the first fit (day - 1) / 7 + 1: 1 on the 7th, 2 on the
    // 8th and 3 on the 15th. The weeks from the last fit (31 - day) / 7 + 1: 1 on the 25th, 2 on
    // the 24th and the 18th. February 2024 has 29 days and so 4 whole weeks. 30 December 2024
    // counts as week 1, and index 14 answers 0.
    struct {
        time_t at;
        int index;
        int value;
    } cases[] = {
        {Local(2024, 5, 7, 0, 0), kCurrentWeekFromFirst, 1},
        {Local(2024, 5, 8, 0, 0), kCurrentWeekFromFirst, 2},
        {Local(2024, 5, 15, 0, 0), kCurrentWeekFromFirst, 3},
        {Local(2024, 5, 25, 0, 0), kCurrentWeekFromLast, 1},
        {Local(2024, 5, 24, 0, 0), kCurrentWeekFromLast, 2},
        {Local(2024, 5, 18, 0, 0), kCurrentWeekFromLast, 2},
        {Local(2024, 2, 10, 0, 0), kCurrentDaysInMonth, 29},
        {Local(2023, 12, 31, 23, 59), kCurrentDayOfYear, 365},
        {Local(2024, 12, 31, 23, 59), kCurrentDaysInYear, 366},
        {Local(2024, 5, 14, 0, 0), kCurrentWeekdayWeek, 3},  // the 1st is a Wednesday
        {Local(2024, 2, 10, 0, 0), kCurrentWholeWeeksInMonth, 4},
        {Local(2024, 12, 30, 0, 0), kCurrentWeekOfYear, 1},
        {Local(2024, 5, 14, 0, 0), kCurrentWholeWeeksInYear, 52},
        {Local(2024, 5, 14, 0, 0), kCurrentMonth, 4},
        {Local(2024, 5, 14, 0, 0), 14, 0},
    };
    // One evaluator serves every case, and IsDueNow runs at each case's time before
    // GetCurrentValue is read.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        gNow = c.at;
        e.IsDueNow();
        EXPECT_EQ(e.GetCurrentValue(c.index), c.value);
    }
}

// ---------------------------------------------------------------------------
// Schedules and trigger items in database files.

class ScheduleDatabase : public ScheduleTest {
protected:
    void SetUp() override
    {
        ScheduleTest::SetUp();
        // Objects are added to source, and the copy tests move them into target, a second file.
        sourceFile = new FileDatabase("schedule_source.db");
        targetFile = new FileDatabase("schedule_target.db");
        source = sourceFile->get();
        target = targetFile->get();
    }
    void TearDown() override
    {
        delete sourceFile;
        delete targetFile;
        ScheduleTest::TearDown();
    }
    // Tests look objects up again by ID after reopening rather than keep pointers across it.
    void ReopenSource()
    {
        sourceFile->Reopen();
        source = sourceFile->get();
    }

    // Adds an object under a parent; the database keeps it.
    template <class T>
    T* Add(CNeoDatabase* db, NeoID parent, long runInstance = 1)
    {
        // Run instance defaults to 1. The copy tests pass 0 to make children that CopyChildren is
        // expected to leave out.
        T* object = new T;
        object->SetParentID(parent);
        object->SetRunInstance(runInstance);
        db->addObject(object);
        // Callers keep using the returned pointer after this unrefer, relying on the reference the
        // database holds.
        object->unrefer();
        return object;
    }
    // An hourly item due at minute 15 of every hour.
    CPScheduleItem* AddItem(CNeoDatabase* db, NeoID schedule, bool including,
                            long runInstance = 1)
    {
        CPScheduleItem* item = Add<CPScheduleItem>(db, schedule, runInstance);
        ScheduleEvaluator& e = item->GetEvaluator();
        // Only minute bit 15 is set, so with the clock at 10:15 from SetUp the tests below find a
        // new item due at once, and not at minute 16.
        e.m_type = kScheduleHourly;
        e.m_including = including;
        ScheduleEvaluator::SetBit(e.m_minuteSet, 15);
        return item;
    }

    FileDatabase* sourceFile = NULL;
    FileDatabase* targetFile = NULL;
    CNeoDatabase* source = NULL;
    CNeoDatabase* target = NULL;
};

TEST_F(ScheduleDatabase, ExcludingItemVetoesAndIncludingItemIsRecorded)
{
    CPSchedule* schedule = Add<CPSchedule>(source, 1);
    CPScheduleItem* excluding = AddItem(source, schedule->getID(), false);
    CPScheduleItem* first = AddItem(source, schedule->getID(), true);
    CPScheduleItem* second = AddItem(source, schedule->getID(), true);

    // The excluding item matches minute 15 and vetoes the schedule. Its run counter records that
    // match, while both including items keep a counter of 0.
    EXPECT_FALSE(schedule->IsDue());
    EXPECT_EQ(excluding->GetEvaluator().m_runCounter, 1);
    EXPECT_EQ(first->GetEvaluator().m_runCounter, 0);
    EXPECT_EQ(second->GetEvaluator().m_runCounter, 0);

    // With the excluding item no longer matching, the first including item added is the one
    // reported and counted. The second, which also matches, stays at 0, so one check runs one
    // item.
    ScheduleEvaluator::SetBit(excluding->GetEvaluator().m_minuteSet, 15, false);
    EXPECT_TRUE(schedule->IsDue());
    EXPECT_EQ(schedule->GetDueItemID(), first->getID());
    EXPECT_EQ(first->GetEvaluator().m_runCounter, 1);
    EXPECT_EQ(second->GetEvaluator().m_runCounter, 0);

    gNow += 60;  // minute 16: nothing is due
    EXPECT_FALSE(schedule->IsDue());
    CPSchedule empty;
    EXPECT_FALSE(empty.IsDue());  // in no database
}

TEST_F(ScheduleDatabase, RunLimitSurvivesCommitPurgeAndReopening)
{
    // Run limit 2 with one check per hour: the first two checks are due and the third is not, each
    // check after commit, purge and reopening. The run counter therefore reaches the file with the
    // item.
    CPSchedule* schedule = Add<CPSchedule>(source, 1);
    NeoID scheduleID = schedule->getID();
    CPScheduleItem* item = AddItem(source, scheduleID, true);
    item->GetEvaluator().m_validity = kValidForRuns;
    item->GetEvaluator().m_runLimit = 2;
    source->commit();

    // The schedule is looked up by ID on each call. The clock then moves an hour, to minute 15 of
    // the next hour.
    auto dueNow = [&]() {
        CPSchedule* stored = static_cast<CPSchedule*>(CPPersistBase::FindByID(source, kClassSchedule, scheduleID));
        bool due = stored->IsDue();
        stored->unrefer();
        source->commit();
        source->purge(1000);
        gNow += 3600;
        return due;
    };
    EXPECT_TRUE(dueNow());
    ReopenSource();
    EXPECT_TRUE(dueNow());
    ReopenSource();
    EXPECT_FALSE(dueNow());
}

TEST_F(ScheduleDatabase, CopyingAScheduleTakesOnlyItsRunInstanceItems)
{
    CPSchedule* schedule = Add<CPSchedule>(source, 1);
    NeoID item = AddItem(source, schedule->getID(), true)->getID();
    AddItem(source, schedule->getID(), true, 0);  // not a schedule item's flag
    // clone makes the copy that goes into target. CopyChildren then brings the items found under
    // the given source parent ID across.
    CPSchedule* copy = static_cast<CPSchedule*>(schedule->clone());
    target->addObject(copy);
    copy->CopyChildren(target, source, schedule->getID());
    // The copy keeps source IDs: the only item under the copied schedule has the ID of the
    // run-instance-1 item, and the run-instance-0 item is left out.
    EXPECT_EQ(ChildIDs(target, kClassScheduleItem, copy->getID()), std::vector<NeoID>{item});
    copy->unrefer();
}

TEST_F(ScheduleDatabase, ScheduleTriggerCopiesAndDeletesItsScheduleWithItems)
{
    // The trigger has run instance 0 and its schedule the default 1, and SetScheduleID links the
    // two.
    CPTriggerSchedule* trigger = Add<CPTriggerSchedule>(source, 1, 0);
    CPSchedule* schedule = Add<CPSchedule>(source, trigger->getID());
    trigger->SetScheduleID(schedule->getID());
    std::vector<NeoID> items = {AddItem(source, schedule->getID(), true)->getID(),
                                AddItem(source, schedule->getID(), false)->getID()};
    Add<CPSchedule>(source, trigger->getID(), 0);  // a template under it is no copy of its own

    CPTriggerSchedule* copy = static_cast<CPTriggerSchedule*>(trigger->clone());
    target->addObject(copy);
    copy->CopyChildren(target, source, trigger->getID());
    // Only the schedule the trigger names arrives, under its source ID, together with both its
    // items, the excluding one included.
    EXPECT_EQ(ChildIDs(target, kClassSchedule, copy->getID()),
              std::vector<NeoID>{schedule->getID()});
    EXPECT_EQ(ChildIDs(target, kClassScheduleItem, schedule->getID()), items);

    // Copied again: the existing copies take the source's fields.
    schedule->SetName("renamed");
    copy->CopyChildren(target, source, trigger->getID());
    // Counting every object of each class in target shows that the second copy added no
    // duplicates.
    EXPECT_EQ(target->countObjects(kClassSchedule), 1);
    EXPECT_EQ(target->countObjects(kClassScheduleItem), 2);
    CPPersistBase* copied = CPPersistBase::FindByID(target, kClassSchedule, schedule->getID());
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->GetName(), "renamed");
    copied->unrefer();

    // Removes the trigger's schedule and that schedule's items from target.
    copy->DeleteWithChildren(target);
    EXPECT_EQ(target->countObjects(kClassSchedule), 0);
    EXPECT_EQ(target->countObjects(kClassScheduleItem), 0);
    EXPECT_EQ(target->countObjects(kClassTriggerSchedule), 1);  // the trigger itself stays
    copy->unrefer();
    target->commit();

    // A trigger without its schedule deletes nothing.
    CPTriggerSchedule orphan;
    // A default trigger names schedule ID -1, so the two items in source are left alone.
    orphan.DeleteWithChildren(source);
    EXPECT_EQ(source->countObjects(kClassScheduleItem), 2);
}

TEST_F(ScheduleDatabase, TriggerPartsAreUpdatedOrClonedOnce)
{
    CPPersistBase* existing = Add<CPPersistBase>(source, 0);
    CPPersistBase* missing = Add<CPPersistBase>(source, 0);
    existing->SetName("new name");
    // stale shares existing's ID in target but carries an older name, while missing has no object
    // in target.
    CPPersistBase* stale = new CPPersistBase;
    stale->setID(existing->getID());
    stale->SetName("old name");
    target->addObject(stale);

    CPTrigger* trigger = new CPTrigger;
    trigger->setID(1000);
    trigger->GetParts().addPart(existing->getID());
    trigger->GetParts().addPart(missing->getID());
    target->addObject(trigger);
    // CopyChildren updates in place the target object a part names when one exists, and clones the
    // source object when none does. The parts list keeps its two entries.
    trigger->CopyChildren(target, source, 0);

    // The very object added as stale now holds the source's name, so the existing copy was updated
    // rather than replaced.
    EXPECT_EQ(stale->GetName(), "new name");
    CPPersistBase* cloned = CPPersistBase::FindByID(target, kClassPersistBase, missing->getID());
    EXPECT_TRUE(cloned);
    if (cloned)
        cloned->unrefer();
    EXPECT_EQ(trigger->GetParts().getCount(), 2);
    stale->unrefer();
    trigger->unrefer();
}

}  // namespace
