// The console's members of the schedule evaluator: the setters and getters
// through which the schedule wizard fills a record, the type names, and the
// next run. The next run is searched with the due test itself (IsDueAt), so
// the minute shown is the minute in which the server fires the period.
#ifdef VANTOREL_CONSOLE_BUILD

#include <model/calendar.h>
#include <model/clock.h>
#include <model/schedule.h>

#include <string.h>

namespace {

// The search ends this long after its start (or after the validity window
// opens): the fifth Sunday of February comes back only after 28 years.
const time_t kSearchSpan = (time_t)30 * 366 * 86400;

template <size_t N>
void CopyMask(unsigned char (&to)[N], const unsigned char (&from)[N])
{
    memcpy(to, from, N);
}

// Seconds between the local time the C run time gives for `t` and `t`
// itself, up to a constant: it changes where the zone's offset changes.
long long ZoneOffset(time_t t, const struct tm& at)
{
    long long days = DaysBeforeYear(at.tm_year + 1900 - 1) + at.tm_yday;
    return days * 86400 + at.tm_hour * 3600 + at.tm_min * 60 + at.tm_sec - (long long)t;
}

// Moves from `t` (broken down as `at`) to the start of the next local minute,
// hour or day (`seconds` ahead). A jump across a change of the zone's offset
// could pass over local minutes that come only after the change, so such a
// jump is cut to the next hour, then to the next minute.
time_t Advance(time_t t, const struct tm& at, long seconds)
{
    long toNextMinute = 60 - at.tm_sec;
    long toNextHour = (59 - at.tm_min) * 60 + toNextMinute;
    for (long step : {seconds, toNextHour}) {
        if (step <= toNextMinute)
            break;
        struct tm there;
        if (LocalTimeOf(t + step, &there) && ZoneOffset(t + step, there) == ZoneOffset(t, at))
            return t + step;
    }
    return t + toNextMinute;
}

long SecondsToNextHour(const struct tm& at)
{
    return (59 - at.tm_min) * 60 + 60 - at.tm_sec;
}

long SecondsToNextDay(const struct tm& at)
{
    return (23 - at.tm_hour) * 3600L + SecondsToNextHour(at);
}

CString FormatRun(time_t run)
{
    struct tm parts;
    char text[256];
    if (!LocalTimeOf(run, &parts) || !strftime(text, sizeof text, "%a  %x  %H:%M", &parts))
        return CString();
    return CString(text);
}

}  // namespace

int ScheduleEvaluator::SetOnce(time_t once)
{
    m_type = kScheduleOnce;
    m_onceTime = (long)once;
    return 0;
}

int ScheduleEvaluator::SetHourly(const unsigned char (&minutes)[8], long minuteMode)
{
    m_type = kScheduleHourly;
    CopyMask(m_minuteSet, minutes);
    m_minuteMode = minuteMode;
    return 0;
}

void ScheduleEvaluator::GetHourly(unsigned char (&minutes)[8]) const
{
    CopyMask(minutes, m_minuteSet);
}

int ScheduleEvaluator::SetDaily(const unsigned char (&minutes)[8], long minuteMode,
                                const unsigned char (&hours)[3], long hourMode)
{
    SetHourly(minutes, minuteMode);
    m_type = kScheduleDaily;
    CopyMask(m_hourSet, hours);
    m_hourMode = hourMode;
    return 0;
}

void ScheduleEvaluator::GetDaily(unsigned char (&minutes)[8], unsigned char (&hours)[3]) const
{
    CopyMask(minutes, m_minuteSet);
    CopyMask(hours, m_hourSet);
}

int ScheduleEvaluator::SetWeekly(const unsigned char (&minutes)[8], long minuteMode,
                                 const unsigned char (&hours)[3], long hourMode,
                                 const unsigned char (&days)[46], long dayMode)
{
    SetDaily(minutes, minuteMode, hours, hourMode);
    m_type = kScheduleWeekly;
    CopyMask(m_daySet, days);
    m_dayMode = dayMode;
    return 0;
}

void ScheduleEvaluator::GetWeekly(unsigned char (&minutes)[8], long* minuteMode,
                                  unsigned char (&hours)[3], long* hourMode,
                                  unsigned char (&days)[46], long* dayMode) const
{
    GetDaily(minutes, hours);
    CopyMask(days, m_daySet);
    *minuteMode = m_minuteMode;
    *hourMode = m_hourMode;
    *dayMode = m_dayMode;
}

int ScheduleEvaluator::SetMonthly(const unsigned char (&minutes)[8], long minuteMode,
                                  const unsigned char (&hours)[3], long hourMode,
                                  const unsigned char (&days)[46], long dayMode, long daySubMode)
{
    SetWeekly(minutes, minuteMode, hours, hourMode, days, dayMode);
    m_type = kScheduleMonthly;
    m_daySubMode = daySubMode;
    return 0;
}

void ScheduleEvaluator::GetMonthly(unsigned char (&minutes)[8], unsigned char (&hours)[3],
                                   unsigned char (&days)[46], long* dayMode,
                                   long* daySubMode) const
{
    GetYearlyByDays(minutes, hours, days, dayMode);
    *daySubMode = m_daySubMode;
}

int ScheduleEvaluator::SetYearlyByDays(const unsigned char (&minutes)[8], long minuteMode,
                                       const unsigned char (&hours)[3], long hourMode,
                                       const unsigned char (&days)[46], long dayMode)
{
    SetWeekly(minutes, minuteMode, hours, hourMode, days, dayMode);
    m_type = kScheduleYearlyByDay;
    return 0;
}

void ScheduleEvaluator::GetYearlyByDays(unsigned char (&minutes)[8], unsigned char (&hours)[3],
                                        unsigned char (&days)[46], long* dayMode) const
{
    GetDaily(minutes, hours);
    CopyMask(days, m_daySet);
    *dayMode = m_dayMode;
}

int ScheduleEvaluator::SetYearlyByMonths(const unsigned char (&minutes)[8], long minuteMode,
                                         const unsigned char (&hours)[3], long hourMode,
                                         const unsigned char (&days)[46], long dayMode,
                                         const unsigned char (&months)[2], long daySubMode)
{
    SetMonthly(minutes, minuteMode, hours, hourMode, days, dayMode, daySubMode);
    m_type = kScheduleYearlyByMonth;
    CopyMask(m_monthSet, months);
    return 0;
}

void ScheduleEvaluator::GetYearlyByMonths(unsigned char (&minutes)[8], unsigned char (&hours)[3],
                                          unsigned char (&days)[46], unsigned char (&months)[2],
                                          long* dayMode, long* daySubMode) const
{
    GetMonthly(minutes, hours, days, dayMode, daySubMode);
    CopyMask(months, m_monthSet);
}

int ScheduleEvaluator::SetValidity(long rule, long start, long end, long unit, long count,
                                   long limit)
{
    m_validity = rule;
    m_start = start;
    if (rule == kValidBetween) {
        m_end = end;
    } else if (rule == kValidForPeriods) {
        m_periodUnit = unit;
        m_periodCount = count;
    } else if (rule == kValidForRuns) {
        m_runLimit = limit;
    }
    return 0;
}

void ScheduleEvaluator::GetValidity(long* rule, long* start, long* end, long* unit, long* count,
                                    long* limit) const
{
    *rule = m_validity;
    *start = m_start;
    *end = m_end;
    *unit = m_periodUnit;
    *count = m_periodCount;
    *limit = m_runLimit;
}

const char* ScheduleEvaluator::GetTypeName() const
{
    switch (m_type) {
    case kScheduleOnce:
        return "Once";
    case kScheduleHourly:
        return "Hourly";
    case kScheduleDaily:
        return "Daily";
    case kScheduleYearlyByDay:
        return "Yearly (Days)";
    case kScheduleWeekly:
        return "Weekly";
    case kScheduleMonthly:
        return "Monthly";
    case kScheduleYearlyByMonth:
        return "Yearly (Months)";
    default:
        return "";
    }
}

bool ScheduleEvaluator::SomeMinuteMatches() const
{
    struct tm at = {};
    for (at.tm_min = 0; at.tm_min < 60; ++at.tm_min)
        if (MinuteMatches(at))
            return true;
    return false;
}

bool ScheduleEvaluator::SomeHourMatches() const
{
    struct tm at = {};
    for (at.tm_hour = 0; at.tm_hour < 24; ++at.tm_hour)
        if (HourMatches(at))
            return true;
    return false;
}

time_t ScheduleEvaluator::WindowOpening(time_t t) const
{
    // Every rule's window is one stretch of time: closed before it opens, it
    // stays closed once it has ended.
    time_t opening = t;
    if (m_validity == kValidBetween)
        opening = m_start;
    else if (m_validity == kValidForPeriods || m_validity == kValidForRuns)
        opening = (time_t)(m_start / 100) * 100;  // the rules compare hundreds of seconds
    return opening > t ? opening : t;
}

ScheduleEvaluator::NextRun ScheduleEvaluator::FindNextRun(time_t from, time_t* run) const
{
    struct tm at;
    if (!LocalTimeOf(from, &at))
        return kNextRunNever;
    time_t fromMinute = from - at.tm_sec;
    if (m_type == kScheduleOnce) {
        // Due in each minute that reads as the once time: after the clocks
        // went back, the same local minute comes an hour later once more.
        struct tm once;
        if (!LocalTimeOf(m_onceTime, &once))
            return kNextRunNever;
        time_t minute = m_onceTime - once.tm_sec;
        for (time_t candidate : {minute - 3600, minute, minute + 3600}) {
            if (candidate >= fromMinute && LocalTimeOf(candidate, &at) && IsOnceTimeAt(at)) {
                *run = candidate;
                return kNextRunFound;
            }
        }
        return kNextRunWindowClosed;
    }
    switch (m_type) {
    case kScheduleHourly:
    case kScheduleDaily:
    case kScheduleYearlyByDay:
    case kScheduleWeekly:
    case kScheduleMonthly:
    case kScheduleYearlyByMonth:
        break;
    default:
        return kNextRunNever;
    }
    if (!SomeMinuteMatches() || (m_type != kScheduleHourly && !SomeHourMatches()))
        return kNextRunNever;
    if (m_type == kScheduleYearlyByMonth && m_monthMode == 0 && NextMonthWithDays(from, 1) < 0)
        return kNextRunNever;

    // Walks forward from `from`, skipping the rest of a day, an hour or a
    // minute whose test fails, until the due test holds. The span is
    // measured from the search's start, never added to a time, so that it
    // cannot pass the greatest time.
    time_t t = from;
    time_t start = from;
    while (t - start <= kSearchSpan) {
        if (!LocalTimeOf(t, &at))
            return kNextRunNever;
        if (IsDueAt(t, at)) {
            *run = t - at.tm_sec;
            return kNextRunFound;
        }
        if (!IsInValidityWindow(t)) {
            time_t opening = WindowOpening(t);
            if (opening == t)
                return kNextRunWindowClosed;
            t = opening;
            start = t;
        } else if (!DateMatches(at)) {
            t = Advance(t, at, SecondsToNextDay(at));
        } else if (m_type != kScheduleHourly && !HourMatches(at)) {
            t = Advance(t, at, SecondsToNextHour(at));
        } else {
            t = Advance(t, at, SecondsToNextMinute(at));
        }
    }
    return kNextRunNever;
}

long ScheduleEvaluator::SecondsToNextMinute(const struct tm& at) const
{
    // By the minute set itself: the next set minute of this hour, or the
    // next hour when the set minutes of this one have passed.
    if (m_minuteMode == 0) {
        int next = NextSetBit(0, at.tm_min, m_minuteSet, 59);
        if (next > at.tm_min)
            return (next - at.tm_min) * 60L - at.tm_sec;
        if (next < at.tm_min)
            return SecondsToNextHour(at);
    }
    return 60 - at.tm_sec;
}

int ScheduleEvaluator::NextMonthWithDays(time_t t, int minimumDays) const
{
    struct tm at;
    if (!LocalTimeOf(t, &at))
        return -1;
    for (int i = 0; i < 12; ++i) {
        int month = (at.tm_mon + i) % 12;
        if (IsBitSet(m_monthSet, month) &&
            GetDaysInMonth(month + 1, at.tm_year + 1900) >= minimumDays)
            return month;
    }
    return -1;
}

CString ScheduleEvaluator::GetNextRunText()
{
    m_evaluationTime = ClockNow();
    LocalTimeOf(m_evaluationTime, &m_now);
    time_t run = 0;
    NextRun next = FindNextRun(m_evaluationTime, &run);
    if (m_type == kScheduleOnce) {
        CString text = FormatRun(m_onceTime);
        if (text.IsEmpty())
            return "Invalid Schedule Item";
        if (next != kNextRunFound)
            text += "(Duration has ended)";
        return text;
    }
    switch (next) {
    case kNextRunFound:
        if (m_start != 0 && m_start > m_evaluationTime)
            return "Waiting for duration to begin";
        return FormatRun(run);
    case kNextRunWindowClosed:
        return "Duration has ended";
    default:
        return "Invalid Schedule Item";
    }
}

void CPScheduleItem::GetSummaryText(CString& text) const
{
    text.Format("Name:\t\t%s\r\nType:\t\t%s\r\nOccurs:\t\t%s\r\n", (const char*)GetName(),
                m_evaluator.m_including ? "Inclusive" : "Exclusive",
                m_evaluator.GetTypeName());
}

#endif
