// Calendar routines against facts computed by Python's datetime, the Julian
// routines, and local-time arithmetic across daylight-saving changes.
#include <model/calendar.h>
#include <model/schedule.h>

#include <model/clock.h>

#include <gtest/gtest.h>

#include "model_test_util.h"
#include "time_zone.h"

#include <stdlib.h>
#include <string.h>

#include <functional>

namespace {

struct CalendarYear {
    int year, leap, daysInYear, newYearWeekday, lastDayWeek, newYearWeek, daysInFebruary;
};
struct CalendarDate {
    int day, month, year, weekday, week;
    long daysFrom2000;
};
#include "fixtures/calendar_fixture.inc"

// Each fixture year is checked against every calendar routine at once; SCOPED_TRACE puts the year
// into any failure message. GetDayOfWeek takes year, month, day, unlike the others, and expects
// ISO weekdays with Sunday as 0: ISO 7 becomes 0 through % 7, other weekdays keep their number.
TEST(Calendar, YearsAgreeWithTheFixture)
{
    for (const CalendarYear& y : kCalendarYears) {
        SCOPED_TRACE(y.year);
        EXPECT_EQ(IsLeapYear(y.year), y.leap != 0);
        EXPECT_EQ(GetDaysInYear(y.year), y.daysInYear);
        EXPECT_EQ(GetDaysInMonth(2, y.year), y.daysInFebruary);
        EXPECT_EQ(GetISODayOfWeek(1, 1, y.year), y.newYearWeekday);
        EXPECT_EQ(GetDayOfWeek(y.year, 1, 1), y.newYearWeekday % 7);
        EXPECT_EQ(GetWeekOfYear(31, 12, y.year), y.lastDayWeek);
        EXPECT_EQ(GetWeekOfYear(1, 1, y.year), y.newYearWeek);
    }
}

TEST(Calendar, DatesAgreeWithTheFixture)
{
    for (const CalendarDate& d : kCalendarDates) {
        SCOPED_TRACE(testing::Message() << d.day << "." << d.month << "." << d.year);
        EXPECT_EQ(GetISODayOfWeek(d.day, d.month, d.year), d.weekday);
        EXPECT_EQ(GetDayOfWeek(d.year, d.month, d.day), d.weekday % 7);
        EXPECT_EQ(GetWeekOfYear(d.day, d.month, d.year), d.week);
        // Swapping the two dates must only flip the sign, so a date before 2000 gives a negative
        // count from the first call.
        EXPECT_EQ(DaysBetween(1, 1, 2000, d.day, d.month, d.year), d.daysFrom2000);
        EXPECT_EQ(DaysBetween(d.day, d.month, d.year, 1, 1, 2000), -d.daysFrom2000);
    }
}

TEST(Calendar, LeapYearRulesAndMonthLengths)
{
    // The expected flags for negative years do not follow divisibility of the number itself: -1
    // and -5 are leap in both calendars, -4 in neither. Year 0 is leap only in the Gregorian one.
    struct {
        int year;
        bool gregorian, julian;
    } years[] = {{1900, false, true}, {2000, true, true}, {2004, true, true}, {2001, false, false},
                 {0, true, false},    {-1, true, true},   {-4, false, false}, {-5, true, true}};
    for (const auto& y : years) {
        SCOPED_TRACE(y.year);
        EXPECT_EQ(IsLeapYear(y.year), y.gregorian);
        EXPECT_EQ(IsJulianLeapYear(y.year), y.julian);
    }
    EXPECT_EQ(GetDaysInMonthJulian(2, 1900), 29);
    EXPECT_EQ(GetDaysInMonth(2, 1900), 28);
    EXPECT_EQ(GetDaysInMonthJulian(4, 1900), 30);
    // Month numbers outside 1 to 12 give 0 days from both routines rather than a length of some
    // other month.
    for (int month : {0, 13}) {
        EXPECT_EQ(GetDaysInMonth(month, 2024), 0);
        EXPECT_EQ(GetDaysInMonthJulian(month, 2024), 0);
    }
    EXPECT_EQ(DaysBeforeMonth(3), 61);  // February counted as 30 days
    EXPECT_EQ(DaysBeforeYear(1), 365);
    EXPECT_EQ(GetDayOfWeek(1, 1, 1), 1);  // 1 January of year 1 is a Monday
}

TEST(Calendar, JulianWeekdays)
{
    // Julian dates and the weekdays of their Gregorian equivalents.
    struct {
        int day, month, year, weekday;
    } dates[] = {{4, 10, 1582, 4}, {25, 12, 1642, 7}, {29, 2, 1900, 2}, {1, 1, 2000, 5}};
    for (const auto& d : dates) {
        SCOPED_TRACE(d.year);
        EXPECT_EQ(GetDayOfWeekJulian(d.day, d.month, d.year), d.weekday);
    }
}

// The Julian calendar ends on 4 October 1582 and the Gregorian one starts on 15 October, so those
// two are one day apart. Dates on one side keep normal spacing. 1 September to 1 November is 30 +
// 31 - 10 = 51. 20 October to 1 January 1583 is 11 + 30 + 31 + 1 = 73.
TEST(Calendar, TheReformSkipsTenDays)
{
    EXPECT_EQ(DaysBetween(4, 10, 1582, 15, 10, 1582), 1);
    EXPECT_EQ(DaysBetween(15, 10, 1582, 4, 10, 1582), -1);
    EXPECT_EQ(DaysBetween(1, 10, 1582, 3, 10, 1582), 2);
    EXPECT_EQ(DaysBetween(1, 9, 1582, 1, 11, 1582), 51);
    EXPECT_EQ(DaysBetween(20, 10, 1582, 1, 1, 1583), 73);
    // Weekdays of 1582 follow the days actually lived.
    EXPECT_EQ(GetISODayOfWeek(15, 10, 1582), 5);
    EXPECT_EQ(GetISODayOfWeek(4, 10, 1582), 4);
    // Before the reform the ISO weekday must agree with the Julian weekday routine.
    EXPECT_EQ(GetISODayOfWeek(1, 1, 1582), GetDayOfWeekJulian(1, 1, 1582));
}

// ISO weeks start on Monday and can cross the year boundary. 31 December 2003 falls in week 1 of
// 2004. 1 January 2005 falls in week 53 of 2004. Sunday 3 January 2010 still belongs to week 53 of
// 2009, and Monday 4 January starts week 1.
TEST(Calendar, WeekOfYearAtTheTurnOfTheYear)
{
    EXPECT_EQ(GetWeekOfYear(31, 12, 2003), 1);
    EXPECT_EQ(GetWeekOfYear(1, 1, 2005), 53);
    EXPECT_EQ(GetWeekOfYear(3, 1, 2010), 53);
    EXPECT_EQ(GetWeekOfYear(4, 1, 2010), 1);
}

TEST(Calendar, DateComparisonsGoByYearMonthDay)
{
    EXPECT_TRUE(IsEarlierDate(31, 12, 2023, 1, 1, 2024));
    EXPECT_TRUE(IsEarlierDate(30, 4, 2024, 1, 5, 2024));
    EXPECT_FALSE(IsEarlierDate(1, 5, 2024, 1, 5, 2024));
    EXPECT_TRUE(IsLaterDate(2, 5, 2024, 1, 5, 2024));
    EXPECT_FALSE(IsLaterDate(1, 5, 2024, 1, 5, 2024));
}

// Returns a copy, because localtime hands back a shared buffer that the next call overwrites.
struct tm LocalParts(time_t time)
{
    return *localtime(&time);
}

// The day is cut to the target month's length: 31 October 2023 plus 4 months is 29 February 2024.
// 15 November 2023 plus 14 months carries into January 2025.
TEST(Calendar, AddMonthsCutsTheDayAndCarriesTheYear)
{
    struct {
        time_t from;
        int months;
        time_t to;
    } cases[] = {
        {Local(2023, 1, 31, 9, 30), 1, Local(2023, 2, 28, 9, 30)},
        {Local(2024, 1, 31, 9, 30), 1, Local(2024, 2, 29, 9, 30)},
        {Local(2023, 10, 31, 9, 30), 4, Local(2024, 2, 29, 9, 30)},
        {Local(2023, 11, 15, 9, 30), 14, Local(2025, 1, 15, 9, 30)},
        {Local(2023, 11, 15, 9, 30), 0, Local(2023, 11, 15, 9, 30)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.months);
        EXPECT_EQ(AddMonths(c.from, c.months), c.to);
    }
}

const char kZoneWithDaylightSaving[] = "CET-1CEST";

// An ASSERT failure returns only from the inner lambda, so checks() is then skipped rather than
// run in a zone that proves nothing.
void InZoneWithDaylightSaving(const std::function<void()>& checks)
{
    InTimeZone(kZoneWithDaylightSaving, [&] {
        // Without daylight saving in effect the checks would prove nothing.
        ASSERT_EQ(LocalParts(Local(2024, 7, 15, 12, 0)).tm_isdst, 1);
        ASSERT_EQ(LocalParts(Local(2024, 1, 15, 12, 0)).tm_isdst, 0);
        // 15 January to 15 July 2024 is 16 + 29 + 31 + 30 + 31 + 30 + 15 = 182 days. The summer
        // clock runs an hour ahead, so one hour less elapses.
        ASSERT_EQ(Local(2024, 7, 15, 12, 0) - Local(2024, 1, 15, 12, 0), 182 * 86400 - 3600);
        checks();
    });
}

TEST(DaylightSaving, AddMonthsKeepsTheLocalTimeOfDay)
{
    InZoneWithDaylightSaving([] {
        // Winter to summer and summer to winter.
        for (time_t from : {Local(2024, 1, 15, 12, 0), Local(2024, 7, 15, 12, 0)}) {
            struct tm start = LocalParts(from);
            struct tm to = LocalParts(AddMonths(from, 6));
            EXPECT_NE(to.tm_isdst, start.tm_isdst);
            EXPECT_EQ(to.tm_hour, 12);
            EXPECT_EQ(to.tm_min, 0);
            EXPECT_EQ(to.tm_mday, 15);
            EXPECT_EQ(to.tm_mon, (start.tm_mon + 6) % 12);
        }
    });
}

TEST(DaylightSaving, ItemsAreDueAtTheLocalTime)
{
    InZoneWithDaylightSaving([] {
        // IsDueNow reads time through the hook, so the loop drives it by setting gNow;
        // SetClock(NULL) below restores the real clock.
        SetClock(TestNow);
        ScheduleEvaluator daily;
        daily.m_type = kScheduleDaily;
        // The bits ask for 12:00 local. It must match in both winter and summer, and one hour
        // later it must not.
        ScheduleEvaluator::SetBit(daily.m_hourSet, 12);
        ScheduleEvaluator::SetBit(daily.m_minuteSet, 0);
        for (time_t at : {Local(2024, 1, 15, 12, 0), Local(2024, 7, 15, 12, 0)}) {
            gNow = at;
            EXPECT_TRUE(daily.IsDueNow());
            gNow = at + 3600;
            EXPECT_FALSE(daily.IsDueNow());
        }

        // Valid for one month from mid-February: until noon local time in March,
        // after the clocks went forward.
        ScheduleEvaluator month;
        month.m_validity = kValidForPeriods;
        month.m_periodUnit = kPeriodMonths;
        month.m_periodCount = 1;
        // The window ends at 12:00 local on 15 March and that end is exclusive: 11:59 is inside,
        // while 12:00 and 12:30 are outside.
        month.m_start = (long)Local(2024, 2, 15, 12, 0);
        ASSERT_EQ(LocalParts(Local(2024, 3, 15, 12, 0)).tm_isdst, 1);
        EXPECT_TRUE(month.IsInValidityWindow(Local(2024, 3, 15, 11, 59)));
        EXPECT_FALSE(month.IsInValidityWindow(Local(2024, 3, 15, 12, 0)));
        EXPECT_FALSE(month.IsInValidityWindow(Local(2024, 3, 15, 12, 30)));
        SetClock(NULL);
    });
}

}  // namespace
