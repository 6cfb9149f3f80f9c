/*
 * Decides whether a schedule rule fires in a given local minute. IsDueNow reads the clock into
 * m_evaluationTime and m_now and runs IsDueAt on them. On a due minute it raises the run counter
 * and marks the owner dirty. A once-type rule only compares its stored minute. Every other type
 * must pass the validity window, the date test for its type, the hour test (skipped for hourly
 * rules) and the minute test. The tests read bit sets through IsBitSet, using the values
 * CurrentValue derives from a struct tm.
 */
#include <model/calendar.h>
#include <model/clock.h>
#include <model/schedule.h>

#include <locale.h>
#include <string.h>

ScheduleEvaluator::ScheduleEvaluator() : m_owner(NULL)
{
    Init();
}

void ScheduleEvaluator::Init()
{
    // Sets the C run time's time locale for the whole process to the user's environment, which
    // also affects later strftime calls.
    setlocale(LC_TIME, "");
    memset(m_minuteSet, 0, sizeof m_minuteSet);
    memset(m_hourSet, 0, sizeof m_hourSet);
    memset(m_daySet, 0, sizeof m_daySet);
    memset(m_weekSet, 0, sizeof m_weekSet);
    memset(m_monthSet, 0, sizeof m_monthSet);
    m_minuteMode = m_hourMode = m_dayMode = m_weekMode = m_monthMode = 0;
    // Sub-mode 1 makes the month tests read the day set as plain day numbers.
    m_daySubMode = 1;
    m_onceTime = m_start = m_end = 0;
    m_including = 1;
    m_type = kScheduleOnce;
    m_afterType = 0;
    m_runCounter = 0;
    m_validity = kValidBetween;
    m_periodUnit = kPeriodHours;
    m_periodCount = 0;
    m_runLimit = 0;
    m_afterRunLimit = 0;
    // The clock is sampled once here, so m_now holds a valid local time before the first IsDueNow.
    m_evaluationTime = ClockNow();
    memset(&m_now, 0, sizeof m_now);
    LocalTimeOf(m_evaluationTime, &m_now);
}

bool ScheduleEvaluator::IsDueNow()
{
    m_evaluationTime = ClockNow();
    // A clock value that cannot be converted counts as not due and leaves the counter untouched.
    if (!LocalTimeOf(m_evaluationTime, &m_now) || !IsDueAt(m_evaluationTime, m_now))
        return false;
    ++m_runCounter;
    // The count limits the runs of rule kValidForRuns: it must reach the disk.
    if (m_owner)
        m_owner->setDirty(kNeoChanged);
    return true;
}

bool ScheduleEvaluator::IsDueAt(time_t when, const struct tm& at) const
{
    // A once-type rule ignores the validity window entirely.
    if (m_type == kScheduleOnce)
        return IsOnceTimeAt(at);
    // Each chain stops at the first test that fails; an hourly period has no
    // hour test.
    return IsInValidityWindow(when) && DateMatches(at) &&
           (m_type == kScheduleHourly || HourMatches(at)) && MinuteMatches(at);
}

bool ScheduleEvaluator::DateMatches(const struct tm& at) const
{
    switch (m_type) {
    case kScheduleHourly:
    case kScheduleDaily:
        return true;
    case kScheduleYearlyByDay:
        return DayOfYearMatches(at);
    case kScheduleWeekly:
        return WeekdayMatches(at);
    case kScheduleMonthly:
        return DayOfMonthMatches(at);
    case kScheduleYearlyByMonth:
        return MonthMatches(at) && DayOfMonthMatches(at);
    default:
        return false;
    }
}

bool ScheduleEvaluator::IsInValidityWindow(time_t now) const
{
    switch (m_validity) {
    case kValidBetween:
        // An end of 0 leaves the window open; otherwise both ends count as inside it.
        return m_start <= now && (m_end == 0 || now <= m_end);
    case kValidForPeriods: {
        // The start is compared in hundreds of seconds: with a start of 12345, a time of 12300
        // gives 123 on both sides and is let through up to 45 s early.
        if (m_start / 100 > now / 100)
            return false;
        time_t elapsed = now - m_start;
        switch (m_periodUnit) {
        case kPeriodHours:
            elapsed /= 3600;
            break;
        case kPeriodDays:
            elapsed /= 86400;
            break;
        case kPeriodWeeks:
            elapsed /= 604800;
            break;
        case kPeriodMonths:
            // A span of months varies in length, so the end is computed by AddMonths rather than
            // by dividing.
            return now < AddMonths(m_start, m_periodCount);
        default:
            return false;
        }
        // With hours and a count of 3, start + 3 h − 1 s gives 2 and is inside, while start + 3 h
        // gives 3 and is outside; a time just before the start, let through by the hundreds test,
        // gives a negative value and fails.
        return elapsed >= 0 && elapsed < m_periodCount;
    }
    case kValidForRuns:
        // The window closes once the counter that IsDueNow raises reaches the limit; a limit of 0
        // never opens it.
        return m_start / 100 <= now / 100 && m_runCounter < m_runLimit;
    default:
        return false;
    }
}

bool ScheduleEvaluator::IsOnceTimeNow() const
{
    return IsOnceTimeAt(m_now);
}

bool ScheduleEvaluator::IsOnceTimeAt(const struct tm& at) const
{
    struct tm once;
    if (!LocalTimeOf(m_onceTime, &once))
        return false;
    // Seconds are not compared, so every second of the stored minute matches.
    return once.tm_year == at.tm_year && once.tm_mon == at.tm_mon &&
           once.tm_mday == at.tm_mday && once.tm_hour == at.tm_hour && once.tm_min == at.tm_min;
}

int ScheduleEvaluator::GetCurrentValue(int index) const
{
    return CurrentValue(m_now, index);
}

int ScheduleEvaluator::CurrentValue(const struct tm& at, int index)
{
    int year = at.tm_year + 1900;
    int day = at.tm_mday;
    // tm_mon is zero-based and GetDaysInMonth is given 1 to 12.
    int daysInMonth = GetDaysInMonth(at.tm_mon + 1, year);
    switch (index) {
    case kCurrentMinute:
        return at.tm_min;
    case kCurrentHour:
        return at.tm_hour;
    case kCurrentWeekday:
        return at.tm_wday;
    case kCurrentDay:
        return day;
    case kCurrentWeekFromFirst:
        // Days 1–7 are week 1, and day 15 is week 3.
        return (day - 1) / 7 + 1;
    case kCurrentWeekFromLast:
        // In a 31-day month, days 25–31 give 1 and day 24 gives 2.
        return (daysInMonth - day) / 7 + 1;
    case kCurrentDaysInMonth:
        return daysInMonth;
    case kCurrentDayOfYear:
        return at.tm_yday + 1;
    case kCurrentDaysInYear:
        return GetDaysInYear(year);
    case kCurrentWeekdayWeek: {
        // The weekday of day 1, kept in 0–6 even when the difference is negative: day 10 on a
        // Tuesday (2) gives ((2 − 9) % 7 + 7) % 7 = 0, a Sunday, and week (0 + 10) / 7 + 1 = 2.
        int firstWeekday = ((at.tm_wday - (day - 1)) % 7 + 7) % 7;
        return (firstWeekday + day) / 7 + 1;
    }
    case kCurrentWholeWeeksInMonth:
        return daysInMonth / 7;
    case kCurrentWeekOfYear:
        return GetWeekOfYear(day, at.tm_mon + 1, year);
    case kCurrentWholeWeeksInYear:
        return GetDaysInYear(year) / 7;
    case kCurrentMonth:
        // Zero-based (0–11), unlike the day values above.
        return at.tm_mon;
    default:
        return 0;
    }
}

bool ScheduleEvaluator::MinuteMatches(const struct tm& at) const
{
    int minute = CurrentValue(at, kCurrentMinute);
    switch (m_minuteMode) {
    case 1:
        return IsBitSet(m_minuteSet, 0);
    case 2:
        // Mode 2 counts back from the end of the hour: minute 59 tests bit 0.
        return IsBitSet(m_minuteSet, 59 - minute);
    default:
        return IsBitSet(m_minuteSet, minute);
    }
}

bool ScheduleEvaluator::HourMatches(const struct tm& at) const
{
    int hour = CurrentValue(at, kCurrentHour);
    switch (m_hourMode) {
    case 1:
        return IsBitSet(m_hourSet, 0);
    case 2:
        return IsBitSet(m_hourSet, 23 - hour);
    default:
        return IsBitSet(m_hourSet, hour);
    }
}

bool ScheduleEvaluator::MonthMatches(const struct tm& at) const
{
    switch (m_monthMode) {
    case 1:
        return IsBitSet(m_monthSet, 1);
    case 2:
        return IsBitSet(m_monthSet, 12);
    default:
        return IsBitSet(m_monthSet, CurrentValue(at, kCurrentMonth));
    }
}

bool ScheduleEvaluator::DayOfYearMatches(const struct tm& at) const
{
    int day = CurrentValue(at, kCurrentDayOfYear);
    switch (m_dayMode) {
    case 0:
    case 1:
        return IsBitSet(m_daySet, day);
    case 2:
        return IsBitSet(m_daySet, CurrentValue(at, kCurrentDaysInYear) - day + 1);
    default:
        // A day mode above 2 always passes.
        return true;
    }
}

bool ScheduleEvaluator::WeekdayMatches(const struct tm& at) const
{
    int weekday = CurrentValue(at, kCurrentWeekday);
    switch (m_dayMode) {
    case 0:
        return IsBitSet(m_daySet, weekday);
    case 1:
        return IsBitSet(m_daySet, 0);
    case 2:
        // Mode 2 counts back from the end of the week: Sunday (0) tests bit 7 and Saturday (6)
        // tests bit 1.
        return IsBitSet(m_daySet, 7 - weekday);
    default:
        return true;
    }
}

bool ScheduleEvaluator::DayOfMonthMatches(const struct tm& at) const
{
    int day = CurrentValue(at, kCurrentDay);
    int weekday = CurrentValue(at, kCurrentWeekday);
    // Sub-mode 0 names the n-th weekday: bits 1-7 are Sunday to Saturday of
    // week 1, bits 8-14 those of week 2, and so on.
    if (m_dayMode == 0)
        return IsBitSet(m_daySet, day);
    if (m_dayMode == 1 && m_daySubMode == 0)
        return IsBitSet(m_daySet, CurrentValue(at, kCurrentWeekFromFirst) * 7 + weekday - 6);
    if (m_dayMode == 1 && m_daySubMode == 1)
        return IsBitSet(m_daySet, day);
    if (m_dayMode == 2 && m_daySubMode == 0)
        return IsBitSet(m_daySet, CurrentValue(at, kCurrentWeekFromLast) * 7 + weekday - 6);
    // Counted from the end: bit 1 is the last day of the month.
    if (m_dayMode == 2 && m_daySubMode == 1)
        return IsBitSet(m_daySet, CurrentValue(at, kCurrentDaysInMonth) - day + 1);
    // Any other combination of mode and sub-mode always passes.
    return true;
}
