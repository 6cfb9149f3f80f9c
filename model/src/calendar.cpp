/*
 * Calendar arithmetic on day, month and year triples, plus month stepping on time_t values.
 * IsLeapYear applies the Gregorian rule to year 0 and later and the Julian rule to negative years.
 * DaysBetween takes out the ten days skipped in October 1582. The weekday functions count
 * differently: GetISODayOfWeek and GetDayOfWeekJulian give 1 for Monday to 7 for Sunday, while
 * GetDayOfWeek gives 0 to 6. FloorDiv and FloorMod keep negative counts rounding downward.
 */
#include <model/calendar.h>

#include <stdlib.h>

namespace {

long FloorDiv(long a, long b)
{
    // Rounds toward negative infinity where C division truncates. FloorDiv(-7, 2) is -4, not -3,
    // and so FloorMod(-7, 2) is 1.
    return a / b - (a % b != 0 && (a < 0) != (b < 0));
}

long FloorMod(long a, long b)
{
    return a - FloorDiv(a, b) * b;
}

int DaysInMonth(int month, bool leap)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // An out-of-range month has 0 days rather than reading past the table.
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// Days from 1 January of the year to the date.
int DaysSinceNewYear(int day, int month, int year)
{
    // 1 January gives 0. 1 March of a leap year gives 31 + 29 = 60.
    int days = day - 1;
    for (int m = 1; m < month; ++m)
        days += GetDaysInMonth(m, year);
    return days;
}

int WeeksInYear(int year)
{
    int newYear = GetISODayOfWeek(1, 1, year);
    // ISO rule: a year has 53 weeks when it starts on a Thursday, or on a Wednesday in a leap
    // year. 2020 began on a Wednesday and was leap, so it has 53.
    return newYear == 4 || (newYear == 3 && IsLeapYear(year)) ? 53 : 52;
}

}  // namespace

bool IsJulianLeapYear(int year)
{
    if (year > 0)
        return year % 4 == 0;
    // For zero and negative years, the leap years are those whose magnitude leaves 1 over 4, such
    // as -1 and -5. Year 0 is therefore not leap.
    return abs(year) % 4 == 1;
}

bool IsLeapYear(int year)
{
    if (year < 0)
        return IsJulianLeapYear(year);
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int GetDaysInMonthJulian(int month, int year)
{
    return DaysInMonth(month, IsJulianLeapYear(year));
}

int GetDaysInMonth(int month, int year)
{
    return DaysInMonth(month, IsLeapYear(year));
}

int GetDaysInYear(int year)
{
    int days = 0;
    for (int month = 1; month <= 12; ++month)
        days += GetDaysInMonth(month, year);
    return days;
}

bool IsEarlierDate(int day1, int month1, int year1, int day2, int month2, int year2)
{
    if (year1 != year2)
        return year1 < year2;
    if (month1 != month2)
        return month1 < month2;
    return day1 < day2;
}

bool IsLaterDate(int day1, int month1, int year1, int day2, int month2, int year2)
{
    return IsEarlierDate(day2, month2, year2, day1, month1, year1);
}

long DaysBetween(int day1, int month1, int year1, int day2, int month2, int year2)
{
    long days = DaysSinceNewYear(day2, month2, year2) - DaysSinceNewYear(day1, month1, year1);
    for (int year = year1; year < year2; ++year)
        days += GetDaysInYear(year);
    for (int year = year2; year < year1; ++year)
        days -= GetDaysInYear(year);
    // The reform went from 4 October 1582 straight to 15 October.
    bool firstBefore = !IsLaterDate(day1, month1, year1, 4, 10, 1582);
    bool secondBefore = !IsLaterDate(day2, month2, year2, 4, 10, 1582);
    bool firstAfter = !IsEarlierDate(day1, month1, year1, 15, 10, 1582);
    bool secondAfter = !IsEarlierDate(day2, month2, year2, 15, 10, 1582);
    // Dates from 5 to 14 October 1582 count as neither before nor after, so a span touching them
    // gets no adjustment. From 4 to 15 October 1582, the day counts differ by 11, less 10, giving
    // 1.
    if (firstBefore && secondAfter)
        days -= 10;
    else if (secondBefore && firstAfter)
        days += 10;
    return days;
}

int GetDayOfWeekJulian(int day, int month, int year)
{
    // Zeller's congruence: January and February count as months 13 and 14 of
    // the year before; h is 0 on a Saturday.
    if (month < 3) {
        month += 12;
        year -= 1;
    }
    // The full year stands in for the century split, which is the Julian form with no century
    // correction.
    long h = FloorMod(day + 13 * (month + 1) / 5 + year + FloorDiv(year, 4) + 5, 7);
    // Shifts h so that Monday (h 2) gives 1, Saturday (h 0) gives 6 and Sunday (h 1) gives 7.
    return (int)((h + 5) % 7) + 1;
}

int GetISODayOfWeek(int day, int month, int year)
{
    // Dates of 1582 are counted from the first Gregorian day, a Friday.
    if (year == 1582)
        return (int)FloorMod(4 + DaysBetween(15, 10, 1582, day, month, year), 7) + 1;
    // For 1 January 2024 this gives 506 - 20 + 5 + 2024 + 0 - 1 = 2514. That is 1 mod 7, Monday; a
    // result of 0 becomes 7, Sunday.
    long n = year / 4 - year / 100 + year / 400 + year + DaysSinceNewYear(day, month, year) -
             (IsLeapYear(year) ? 1 : 0);
    int weekday = (int)FloorMod(n, 7);
    return weekday == 0 ? 7 : weekday;
}

int GetWeekOfYear(int day, int month, int year)
{
    int dayOfYear = DaysSinceNewYear(day, month, year) + 1;
    // Ordinal day minus ISO weekday plus 10, over 7. 1 January 2021, a Friday, gives (1 - 5 + 10)
    // / 7 = 0, so it is the last week of 2020, week 53.
    int week = (dayOfYear - GetISODayOfWeek(day, month, year) + 10) / 7;
    if (week < 1)
        return WeeksInYear(year - 1);
    // 31 December 2024, a Tuesday, gives (366 - 2 + 10) / 7 = 53. That exceeds 2024's 52 weeks, so
    // it is week 1.
    if (week > WeeksInYear(year))
        return 1;
    return week;
}

long DaysBeforeMonth(int month)
{
    // Counts February as 30 days. Month 1 gives 0, month 2 gives 31 and month 3 gives 61, two more
    // than a common year's 59, which GetDayOfWeek takes back.
    return (month * 3057L - 3007) / 100;
}

long DaysBeforeYear(long years)
{
    // Days in whole Gregorian years: 1 year gives 365, and 2023 years give 738885.
    return years * 365 + years / 4 - years / 100 + years / 400;
}

int GetDayOfWeek(int year, int month, int day)
{
    // 1 January 2024 gives 0 + 1 + 738885 = 738886. That is 1 mod 7, a Monday, so 0 falls on a
    // Sunday.
    long n = DaysBeforeMonth(month) + day + DaysBeforeYear(year - 1);
    if (month > 2)
        n -= IsLeapYear(year) ? 1 : 2;
    return (int)FloorMod(n, 7);
}

bool LocalTimeOf(time_t time, struct tm* parts)
{
    // localtime's result is copied out at once, since later calls may overwrite it.
    struct tm* local = localtime(&time);
    if (!local)
        return false;
    *parts = *local;
    return true;
}

time_t AddMonths(time_t time, int months)
{
    if (months == 0)
        return time;
    struct tm date;
    if (!LocalTimeOf(time, &date))
        return (time_t)-1;
    long month = date.tm_mon + (long)months;
    // Floor division keeps backward steps right. January minus one month gives month -1, so the
    // year drops by one and the month becomes 11, December.
    date.tm_year += (int)FloorDiv(month, 12);
    date.tm_mon = (int)FloorMod(month, 12);
    int days = GetDaysInMonth(date.tm_mon + 1, date.tm_year + 1900);
    // A day past the new month's end is clamped to its last day. For example, 31 January 2024 plus
    // one month gives 29 February.
    if (date.tm_mday > days)
        date.tm_mday = days;
    // Let mktime decide whether daylight saving applies on the new date, so
    // the local time of day stays the same across a change.
    date.tm_isdst = -1;
    return mktime(&date);
}
