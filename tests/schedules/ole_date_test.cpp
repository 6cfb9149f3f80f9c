// OLE automation dates to times, against oleaut32's own conversion.
#include <schedules/ordinal_range.h>

#include <gtest/gtest.h>

#include <math.h>
#include <oleauto.h>
#include <windows.h>

namespace {

// The local date and time of a converted date, as a SYSTEMTIME.
SYSTEMTIME LocalOf(time_t time)
{
    struct tm parts = *localtime(&time);
    SYSTEMTIME st = {};
    st.wYear = (WORD)(parts.tm_year + 1900);
    st.wMonth = (WORD)(parts.tm_mon + 1);
    st.wDayOfWeek = (WORD)parts.tm_wday;
    st.wDay = (WORD)parts.tm_mday;
    st.wHour = (WORD)parts.tm_hour;
    st.wMinute = (WORD)parts.tm_min;
    st.wSecond = (WORD)parts.tm_sec;
    return st;
}

TEST(OleDateToTime, AgreesWithOleAutomationOverTheYears)
{
    // From 1971 to 2999 in steps of a prime number of days and seconds, so
    // that every month, day and second of the day comes up.
    int compared = 0;
    for (double date = 25934.0; date < 401768.0; date += 37.0 + 4099.0 / 86400.0) {
        SYSTEMTIME expected;
        ASSERT_TRUE(VariantTimeToSystemTime(date, &expected)) << date;
        time_t time = OleDateToTime(date);
        ASSERT_NE(time, 0) << date;
        SYSTEMTIME got = LocalOf(time);
        EXPECT_EQ(memcmp(&got, &expected, sizeof got - sizeof got.wMilliseconds), 0)
            << date << ": " << got.wYear << "-" << got.wMonth << "-" << got.wDay << " "
            << got.wHour << ":" << got.wMinute << ":" << got.wSecond << " against "
            << expected.wYear << "-" << expected.wMonth << "-" << expected.wDay << " "
            << expected.wHour << ":" << expected.wMinute << ":" << expected.wSecond;
        ++compared;
        if (HasFailure())
            break;
    }
    printf("%d dates compared\n", compared);
}

TEST(OleDateToTime, RoundsToTheSecondAndRefusesWhatIsNoDate)
{
    const double second = 1.0 / 86400.0;
    const double leapDayNoon = 36585.5;  // 29 February 2000, 12:00
    struct {
        const char* name;
        double date;
        int year, month, day, hour, minute, secondOfMinute;
    } cases[] = {
        {"leap day", leapDayNoon, 2000, 2, 29, 12, 0, 0},
        {"just below a second", leapDayNoon + 0.6 * second, 2000, 2, 29, 12, 0, 1},
        {"just above a second", leapDayNoon + 1.4 * second, 2000, 2, 29, 12, 0, 1},
        {"last second of a day", 36585.0 - second, 2000, 2, 28, 23, 59, 59},
        {"1 March", 36586.25, 2000, 3, 1, 6, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        time_t time = OleDateToTime(c.date);
        ASSERT_NE(time, 0);
        struct tm parts = *localtime(&time);
        EXPECT_EQ(parts.tm_year + 1900, c.year);
        EXPECT_EQ(parts.tm_mon + 1, c.month);
        EXPECT_EQ(parts.tm_mday, c.day);
        EXPECT_EQ(parts.tm_hour, c.hour);
        EXPECT_EQ(parts.tm_min, c.minute);
        EXPECT_EQ(parts.tm_sec, c.secondOfMinute);
    }
    for (double date : {(double)NAN, 2958466.0, -657435.0, 0.0, -1.25, 2958465.0}) {
        EXPECT_EQ(OleDateToTime(date), 0) << date;  // no date, or no time here
    }
}

}  // namespace
