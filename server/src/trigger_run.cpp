// Trigger items at run time: watching a directory for changes, asking a
// schedule whether it is due, and the log items of the trigger that fired.
#include <model/clock.h>
#include <model/run_log.h>
#include <model/schedule.h>
#include <model/triggers.h>

// Arming opens the change handle when none is open and takes a reference only on the first arm, so
// one disarm balances it; disarming closes the handle and drops that reference.
void CPTriggerDirNotify::Arm(BOOL arm)
{
    if (arm) {
        if (m_notification == INVALID_HANDLE_VALUE)
            m_notification = FindFirstChangeNotificationA(GetDirectory(), m_watchSubtree,
                                                          m_changeFilter);
        if (m_armed)
            return;
        // The handle must survive between ticks, so the item stays in memory.
        refer();
        m_armed = TRUE;
        return;
    }
    if (!m_armed)
        return;
    if (m_notification != INVALID_HANDLE_VALUE)
        FindCloseChangeNotification(m_notification);
    m_notification = INVALID_HANDLE_VALUE;
    m_armed = FALSE;
    unrefer();
}

BOOL CPTriggerDirNotify::IsFired()
{
    // Arms the item, or tries again to watch a directory that could not be
    // watched: it may exist now.
    if (m_notification == INVALID_HANDLE_VALUE)
        Arm(TRUE);
    if (m_notification == INVALID_HANDLE_VALUE)
        return FALSE;
    // A zero wait polls the handle without blocking the caller.
    if (WaitForSingleObject(m_notification, 0) != WAIT_OBJECT_0)
        return FALSE;
    // Without this the handle stays signalled and later calls would keep reporting the same
    // change.
    Rearm();
    return TRUE;
}

void CPTriggerDirNotify::Rearm()
{
    FindNextChangeNotification(m_notification);
}

CPBatchLogItemBase* CPTriggerDirNotify::FillLogItem(CPBatchLogItemBase* item)
{
    // Without an item, a new trigger log item is created and filled.
    CPBatchLogItemTrigger* logItem =
        item ? static_cast<CPBatchLogItemTrigger*>(item)
             : static_cast<CPBatchLogItemTrigger*>(CPBatchLogItemTrigger::Create());
    logItem->SetDirectory(GetDirectory());
    logItem->SetWatchSubtree(m_watchSubtree);
    logItem->SetChangeFilter((long)m_changeFilter);
    return CPPersistBase::FillLogItem(logItem);
}

namespace {
// Drops seconds and fractions: 10:42:37 becomes 10:42:00.
COleDateTime ToMinute(const COleDateTime& time)
{
    return COleDateTime(time.GetYear(), time.GetMonth(), time.GetDay(), time.GetHour(),
                        time.GetMinute(), 0);
}
}  // namespace

BOOL CPTriggerSchedule::IsFired()
{
    // Marked changed on every call, fired or not, since m_lastFireTime may be rewritten below.
    setDirty(kNeoChanged);
    COleDateTime now = ClockNowDate();
    COleDateTime minute = ToMinute(now);
    if (m_lastFireTime.m_dt != 0)
        m_lastFireTime = ToMinute(m_lastFireTime);
    // Fires at most once per minute: a last fire at 10:42:37 and now 10:42:50 both give 10:42:00,
    // so FALSE; at 10:43:05 the schedule is asked again.
    if (m_lastFireTime == minute)
        return FALSE;
    CNeoRef<CPSchedule> schedule(
        static_cast<CPSchedule*>(FindByID(getDatabase(), kClassSchedule, m_scheduleID)));
    if (!schedule) {
        // Cleared, so FillLogItem finds no schedule and names no schedule item.
        m_firedScheduleID = 0;
        return FALSE;
    }
    if (!schedule->IsDue())
        return FALSE;
    // The full time is kept; the next call cuts it to its minute.
    m_lastFireTime = now;
    m_firedScheduleID = schedule->getID();
    return TRUE;
}

CPBatchLogItemBase* CPTriggerSchedule::FillLogItem(CPBatchLogItemBase* item)
{
    CPBatchLogItemTrigger* logItem =
        item ? static_cast<CPBatchLogItemTrigger*>(item)
             : static_cast<CPBatchLogItemTrigger*>(CPBatchLogItemTrigger::Create());
    // The schedule that fired last gives the name of the item it found due.
    CNeoRef<CPSchedule> schedule(
        static_cast<CPSchedule*>(FindByID(getDatabase(), kClassSchedule, m_firedScheduleID)));
    if (schedule) {
        CNeoRef<CPPersistBase> dueItem(
            FindByID(getDatabase(), kClassScheduleItem, schedule->GetDueItemID()));
        if (dueItem)
            logItem->SetScheduleItemName(dueItem->GetName());
    }
    logItem->SetStartTimeNow();
    return CPPersistBase::FillLogItem(logItem);
}
