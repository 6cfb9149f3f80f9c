/*
 * Ties schedule rules into the database and decides whether a schedule fires. CPScheduleItem
 * stores its ScheduleEvaluator's fields directly, along with two time stamps, and hands the
 * evaluator a pointer back to itself. CPSchedule owns items as children. IsDue asks the excluding
 * items first, and any one that is due vetoes the minute. If none vetoes, the first including item
 * that is due wins, and its ID is kept in m_dueItemID.
 */
#include <model/clock.h>
#include <model/schedule.h>

// The evaluator's fields are stored at their in-memory size, so a build where long or these times
// are wider than 4 bytes stops here rather than writing records of another layout.
static_assert(sizeof(long) == 4, "schedule records hold 4-byte numbers");
static_assert(sizeof(ScheduleEvaluator::m_onceTime) == 4 && sizeof(ScheduleEvaluator::m_start) == 4 &&
                  sizeof(ScheduleEvaluator::m_end) == 4,
              "a schedule's times are stored as 4-byte seconds, whatever the width of time_t");

IMPLEMENT_DYNCREATE(CPScheduleItem, CPPersistBase)

CPScheduleItem::CPScheduleItem() : m_firstStamp(0), m_secondStamp(0)
{
    // IsDueNow uses this pointer to mark the item dirty once it raises the run counter.
    m_evaluator.SetOwner(this);
}

CNeoPersist* CPScheduleItem::Create()
{
    CPScheduleItem* item = new CPScheduleItem;
    // Only objects made through Create get a first stamp; a CPScheduleItem constructed directly
    // keeps 0 in both stamps.
    item->StampTime(0);
    return item;
}

void CPScheduleItem::StampTime(int which)
{
    // Any `which` other than 0 or 1 is ignored; the clock value is narrowed to long.
    if (which == 0)
        m_firstStamp = (long)ClockNow();
    else if (which == 1)
        m_secondStamp = (long)ClockNow();
}

const FieldTable& CPScheduleItem::GetStoredFields() const
{
    // The evaluator's fields in stored order, which puts the validity rule
    // before the run counter and the time stamps before the last value.
    constexpr auto kEvaluator = &CPScheduleItem::m_evaluator;
    static const StoredField kFields[] = {
        Field<kFieldRaw, kEvaluator, &ScheduleEvaluator::m_minuteSet>(),
        Field<kFieldRaw, kEvaluator, &ScheduleEvaluator::m_minuteMode>(),
        Field<kFieldRaw, kEvaluator, &ScheduleEvaluator::m_hourSet>(),
        Field<kFieldRaw, kEvaluator, &ScheduleEvaluator::m_hourMode>(),
        Field<kFieldRaw, kEvaluator, &ScheduleEvaluator::m_daySet>(),
        Field<kFieldRaw, kEvaluator, &ScheduleEvaluator::m_dayMode>(),
        Field<kFieldRaw, kEvaluator, &ScheduleEvaluator::m_daySubMode>(),
        Field<kFieldRaw, kEvaluator, &ScheduleEvaluator::m_weekSet>(),
        Field<kFieldRaw, kEvaluator, &ScheduleEvaluator::m_weekMode>(),
        Field<kFieldRaw, kEvaluator, &ScheduleEvaluator::m_monthSet>(),
        Field<kFieldRaw, kEvaluator, &ScheduleEvaluator::m_monthMode>(),
        Field<kFieldRaw, kEvaluator, &ScheduleEvaluator::m_onceTime>(),
        Field<kFieldRaw, kEvaluator, &ScheduleEvaluator::m_start>(),
        Field<kFieldRaw, kEvaluator, &ScheduleEvaluator::m_end>(),
        Field<kFieldRaw, kEvaluator, &ScheduleEvaluator::m_including>(),
        Field<kFieldRaw, kEvaluator, &ScheduleEvaluator::m_type>(),
        Field<kFieldRaw, kEvaluator, &ScheduleEvaluator::m_afterType>(),
        Field<kFieldRaw, kEvaluator, &ScheduleEvaluator::m_validity>(),
        Field<kFieldRaw, kEvaluator, &ScheduleEvaluator::m_runCounter>().RunState(),
        Field<kFieldRaw, kEvaluator, &ScheduleEvaluator::m_periodUnit>(),
        Field<kFieldRaw, kEvaluator, &ScheduleEvaluator::m_periodCount>(),
        Field<kFieldRaw, kEvaluator, &ScheduleEvaluator::m_runLimit>(),
        Field<kFieldRaw, &CPScheduleItem::m_firstStamp>(),
        Field<kFieldRaw, &CPScheduleItem::m_secondStamp>(),
        Field<kFieldRaw, kEvaluator, &ScheduleEvaluator::m_afterRunLimit>(),
    };
    static const FieldTable kTable(&CPPersistBase::GetStoredFields(), kFields);
    return kTable;
}

// ---------------------------------------------------------------------------
IMPLEMENT_DYNCREATE(CPSchedule, CPPersistBase)

CPSchedule::CPSchedule() : m_dueItemID(0)
{
    m_stepType = 5;
}

CNeoPersist* CPSchedule::Create()
{
    return new CPSchedule;
}

void CPSchedule::CopyChildren(const CopyTarget& target, CNeoDatabase* source, NeoID parentID)
{
    // Unlike CPBatchLog, items are copied under the parent ID the caller passes in.
    CopyChildrenOfClass(target, source, parentID, kClassScheduleItem, 1);
}

CString CPSchedule::GetTypeName() const
{
    return "Schedule";
}

CString CPSchedule::GetTypeDetails() const
{
    return GetName();
}

void CPSchedule::DeleteWithChildren(CNeoDatabase* database)
{
    DeleteItems(database);
}

void CPSchedule::DeleteItems(CNeoDatabase* database)
{
    DeleteChildrenOfClass(database, kClassScheduleItem);
}

BOOL CPSchedule::IsDue()
{
    CNeoDatabase* database = getDatabase();
    if (!database)
        return FALSE;
    CNeoFoundObjects items;
    CNeoOffspring::FindByParent(database, kClassScheduleItem, getID(), FALSE, &items);
    // Any due excluding item vetoes the minute; the including items are then
    // not asked, so their run counters stay as they are.
    bool excluded = false;
    // IsDueNow raises the run counter of each excluding item it asks; the loop stops at the first
    // veto, so later excluding items are not asked.
    for (int i = 0; i < items.GetSize() && !excluded; ++i) {
        ScheduleEvaluator& evaluator = items.at<CPScheduleItem>(i)->GetEvaluator();
        excluded = !evaluator.m_including && evaluator.IsDueNow();
    }
    for (int i = 0; i < items.GetSize() && !excluded; ++i) {
        CPScheduleItem* item = items.at<CPScheduleItem>(i);
        // Including items are asked in order only until one is due, so the counters of those after
        // it are not raised this minute.
        if (item->GetEvaluator().m_including && item->GetEvaluator().IsDueNow()) {
            m_dueItemID = item->getID();
            return TRUE;
        }
    }
    // m_dueItemID is not cleared here and keeps the ID from the last due minute.
    return FALSE;
}
