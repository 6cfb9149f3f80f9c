#include <schedules/ordinal_range.h>

#include <math.h>

namespace {

// The proleptic Gregorian date `days` days after 1 January of year 0
// (counted in whole 400-year cycles of 146097 days).
void CivilFromDays(long long days, int* year, int* month, int* day)
{
    // Shifted to 1 March of year 0, so that the leap day ends each year.
    days -= 60;
    long long era = (days >= 0 ? days : days - 146096) / 146097;
    long long dayOfEra = days - era * 146097;
    long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    long long shiftedMonth = (5 * dayOfYear + 2) / 153;
    *day = (int)(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    *month = (int)(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    *year = (int)(yearOfEra + era * 400 + (*month <= 2 ? 1 : 0));
}

// Days from 1 January of year 0 to 30 December 1899, day 0 of OLE dates.
const long long kOleDayZero = 693959;

}  // namespace

time_t OleDateToTime(double date)
{
    if (isnan(date) || date > 2958465.0 || date < -657434.0)
        return 0;
    // To the nearest second: the fraction counts away from day 0 on both
    // sides (-1.25 is 29 December 1899, 06:00).
    date += (date < 0 ? -0.5 : 0.5) / 86400.0;
    double whole = date < 0 ? ceil(date) : floor(date);
    long seconds = (long)(fabs(date - whole) * 86400.0);
    struct tm parts = {};
    int year, month, day;
    CivilFromDays((long long)whole + kOleDayZero, &year, &month, &day);
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = (int)(seconds / 3600);
    parts.tm_min = (int)(seconds / 60 % 60);
    parts.tm_sec = (int)(seconds % 60);
    parts.tm_isdst = -1;
    time_t time = mktime(&parts);
    return time == (time_t)-1 ? 0 : time;
}
