// Next runs and texts of schedule periods: a table of periods under a zone
// with daylight saving, the first minute the due test fires against the
// next run for random periods and instants, and mutated records.
#include <model/clock.h>
#include <model/schedule.h>

#include <gtest/gtest.h>

#include "mutation_seed.h"
#include "random_period.h"
#include "time_zone.h"

#include <ctype.h>
#include <locale.h>
#include <stdio.h>
#include <string.h>

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace {

// A US zone: the C run time applies US change days to every zone it reads
// from TZ, so only a US zone changes its clocks on its own days. In 2024 its
// clocks go forward at 02:00 on 10 March and back at 02:00 on 3 November.
const char kZone[] = "EST5EDT";

// The instant the test's clock returns once SetClock(TestNow) is in force; each check sets it
// before calling IsDueNow or GetNextRunText, so those calls see that instant as the current time.
time_t gNow;
time_t TestNow()
{
    return gNow;
}

// Builds a local wall-clock instant in the current TZ. tm_isdst = -1 lets mktime decide whether
// daylight saving applies, so summer and winter dates both come out right without the caller
// naming the offset.
time_t Local(int year, int month, int day, int hour, int minute, int second = 0)
{
    struct tm parts = {};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    parts.tm_isdst = -1;
    return mktime(&parts);
}

// Instants are compared through this text so that a failing check prints readable local times
// instead of raw seconds.
std::string Show(time_t t)
{
    char text[64];
    strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", localtime(&t));
    return text;
}

// The text of a minute as the schedule view shows it, in the C locale's
// names.
std::string RunText(time_t run)
{
    char text[256];
    // In the C locale %x gives month/day/two-digit year, so 14 May 2024 at 10:45 reads "Tue
    // 05/14/24  10:45", with two spaces between the fields.
    strftime(text, sizeof text, "%a  %x  %H:%M", localtime(&run));
    return text;
}

// Pins the checks to the zone, with its change days verified first, to the
// test's clock, and to the C locale's day and month names.
void InPinnedZone(const std::function<void()>& checks)
{
    InTimeZone(kZone, [&] {
        // On the forward change 02:00 to 02:59 does not exist, so 01:59 and 03:00 are only 60
        // seconds apart. If they are not, the run time does not know the zone's days and every
        // case below would be meaningless.
        ASSERT_EQ(Local(2024, 3, 10, 3, 0) - Local(2024, 3, 10, 1, 59), 60);
        // On the back change 01:00 to 01:59 happens twice, so midnight to 03:00 takes four hours
        // instead of three.
        ASSERT_EQ(Local(2024, 11, 3, 3, 0) - Local(2024, 11, 3, 0, 0), 4 * 3600);
        // A summer noon is used as the default now, and the assertion confirms that daylight
        // saving is in force at that instant.
        gNow = Local(2024, 7, 1, 12, 0);
        ASSERT_EQ(localtime(&gNow)->tm_isdst, 1);
        // An ASSERT failing inside checks only returns from that lambda, so the clock is still put
        // back on the next line. Failures on the lines above return before the clock is set at
        // all.
        SetClock(TestNow);
        checks();
        SetClock(NULL);
    });
}

typedef std::initializer_list<int> Bits;

// N comes from the array type, so the whole mask is cleared before the listed bits are set. The
// sizes used here give 64 minute bits for 0..59, 24 hour bits, 368 day bits (enough for day 366)
// and 16 month bits.
template <size_t N>
void Fill(unsigned char (&set)[N], Bits bits)
{
    memset(set, 0, N);
    for (int bit : bits)
        ScheduleEvaluator::SetBit(set, bit);
}

// A period as the wizard writes it: the setter of its type with modes 0 for
// minutes and hours.
struct Period {
    // Aggregate initialisation leaves trailing members value-initialised. For example
    // {kScheduleHourly, {15, 45}} has no hours, days or months, and modes 0.
    long type;
    Bits minutes, hours, days;
    long dayMode, daySubMode;
    Bits months;

    // Each mask is refilled from its list and passed to the setter for the type. Any type without
    // a case here, kScheduleOnce included, only gets m_type written; the text test then calls
    // SetOnce itself.
    ScheduleEvaluator Make() const
    {
        unsigned char m[8], h[3], d[46], mo[2];
        Fill(m, minutes);
        Fill(h, hours);
        Fill(d, days);
        Fill(mo, months);
        ScheduleEvaluator e;
        switch (type) {
        case kScheduleHourly:
            e.SetHourly(m, 0);
            break;
        case kScheduleDaily:
            e.SetDaily(m, 0, h, 0);
            break;
        case kScheduleWeekly:
            e.SetWeekly(m, 0, h, 0, d, dayMode);
            break;
        case kScheduleMonthly:
            e.SetMonthly(m, 0, h, 0, d, dayMode, daySubMode);
            break;
        case kScheduleYearlyByDay:
            e.SetYearlyByDays(m, 0, h, 0, d, dayMode);
            break;
        case kScheduleYearlyByMonth:
            e.SetYearlyByMonths(m, 0, h, 0, d, dayMode, mo, daySubMode);
            break;
        default:
            e.m_type = type;
            break;
        }
        return e;
    }
};

const long kFromStart = 1, kFromEnd = 2;
const long kWeekPositions = 0, kDayNumbers = 1;
const Bits kNone = {};
// Also the value that run starts with, so a never-due case passes only when FindNextRun returns
// run as -1.
const time_t kNoRun = -1;

TEST(NextRun, PeriodsOfEveryTypeRunInTheMinuteTheDueTestFires)
{
    InPinnedZone([] {
        struct Case {
            const char* name;
            Period period;
            time_t now;
            ScheduleEvaluator::NextRun outcome;
            time_t run;
        };
        // 6 March 2024 falls on a Wednesday, which puts the weekly case's Friday on the 8th.
        const time_t wednesdayNoon = Local(2024, 3, 6, 12, 0);
        const Case cases[] = {
            {"hourly, later this hour", {kScheduleHourly, {15, 45}}, Local(2024, 5, 14, 10, 20),
             ScheduleEvaluator::kNextRunFound, Local(2024, 5, 14, 10, 45)},
            {"hourly, next hour", {kScheduleHourly, {15, 45}}, Local(2024, 5, 14, 10, 50),
             ScheduleEvaluator::kNextRunFound, Local(2024, 5, 14, 11, 15)},
            {"hourly, this minute", {kScheduleHourly, {15, 45}}, Local(2024, 5, 14, 10, 45, 30),
             ScheduleEvaluator::kNextRunFound, Local(2024, 5, 14, 10, 45)},
            {"daily, later today", {kScheduleDaily, {0}, {8, 20}}, wednesdayNoon,
             ScheduleEvaluator::kNextRunFound, Local(2024, 3, 6, 20, 0)},
            {"weekly, first hour of Friday", {kScheduleWeekly, {0}, {8, 20}, {5}, 0},
             wednesdayNoon, ScheduleEvaluator::kNextRunFound, Local(2024, 3, 8, 8, 0)},
            {"monthly 31st skips April",
             {kScheduleMonthly, {0}, {9}, {31}, kFromStart, kDayNumbers},
             Local(2024, 4, 15, 12, 0), ScheduleEvaluator::kNextRunFound,
             Local(2024, 5, 31, 9, 0)},
            {"monthly last day in a leap February",
             {kScheduleMonthly, {0}, {9}, {1}, kFromEnd, kDayNumbers}, Local(2024, 2, 10, 12, 0),
             ScheduleEvaluator::kNextRunFound, Local(2024, 2, 29, 9, 0)},
            {"monthly first Monday", {kScheduleMonthly, {0}, {9}, {2}, kFromStart, kWeekPositions},
             Local(2024, 5, 14, 12, 0), ScheduleEvaluator::kNextRunFound,
             Local(2024, 6, 3, 9, 0)},
            {"monthly last Saturday",
             {kScheduleMonthly, {0}, {9}, {7}, kFromEnd, kWeekPositions},
             Local(2024, 5, 14, 12, 0), ScheduleEvaluator::kNextRunFound,
             Local(2024, 5, 25, 9, 0)},
            {"yearly 29 February", {kScheduleYearlyByMonth, {0}, {9}, {29}, kFromStart,
              kDayNumbers, {1}},
             Local(2025, 3, 1, 12, 0), ScheduleEvaluator::kNextRunFound,
             Local(2028, 2, 29, 9, 0)},
            {"yearly 31st of February or April",
             {kScheduleYearlyByMonth, {0}, {9}, {31}, kFromStart, kDayNumbers, {1, 3}},
             Local(2024, 5, 14, 12, 0), ScheduleEvaluator::kNextRunNever, kNoRun},
            {"yearly fifth Sunday of February",
             {kScheduleYearlyByMonth, {0}, {9}, {29}, kFromStart, kWeekPositions, {1}},
             Local(2024, 3, 1, 12, 0), ScheduleEvaluator::kNextRunFound,
             Local(2032, 2, 29, 9, 0)},
            {"day 366 of a leap year", {kScheduleYearlyByDay, {0}, {9}, {366}, kFromStart},
             Local(2025, 1, 1, 0, 0), ScheduleEvaluator::kNextRunFound,
             Local(2028, 12, 31, 9, 0)},
            {"first day of the year counted from its end",
             {kScheduleYearlyByDay, {0}, {9}, {366}, kFromEnd}, Local(2024, 1, 1, 10, 0),
             ScheduleEvaluator::kNextRunFound, Local(2028, 1, 1, 9, 0)},
            {"daily 02:30 on the day the clocks go forward", {kScheduleDaily, {30}, {2}},
             Local(2024, 3, 10, 0, 0), ScheduleEvaluator::kNextRunFound,
             Local(2024, 3, 11, 2, 30)},
            {"hourly across the hour the clocks skip", {kScheduleHourly, {30}},
             Local(2024, 3, 10, 1, 45), ScheduleEvaluator::kNextRunFound,
             Local(2024, 3, 10, 1, 45) + 45 * 60},
            {"daily 01:30 in the hour the clocks repeat", {kScheduleDaily, {30}, {1}},
             Local(2024, 11, 3, 0, 0) + 6300, ScheduleEvaluator::kNextRunFound,
             Local(2024, 11, 3, 0, 0) + 6300 + 2700},
            {"type 3", {3}, wednesdayNoon, ScheduleEvaluator::kNextRunNever, kNoRun},
            {"type 5", {5}, wednesdayNoon, ScheduleEvaluator::kNextRunNever, kNoRun},
            {"type 9", {9}, wednesdayNoon, ScheduleEvaluator::kNextRunNever, kNoRun},
            {"no minute", {kScheduleDaily, kNone, {8}}, wednesdayNoon,
             ScheduleEvaluator::kNextRunNever, kNoRun},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            ScheduleEvaluator e = c.period.Make();
            time_t run = kNoRun;
            // run is reset to kNoRun for each case, so one case's result cannot leak into the next
            // comparison.
            EXPECT_EQ(e.FindNextRun(c.now, &run), c.outcome);
            EXPECT_EQ(Show(run), Show(c.run));
            if (c.outcome == ScheduleEvaluator::kNextRunFound) {
                // The due test agrees at that minute.
                gNow = run > c.now ? run : c.now;
                EXPECT_TRUE(e.IsDueNow());
            }
        }
    });
}

TEST(NextRun, TextsNameTheRunOrWhyThereIsNone)
{
    InPinnedZone([] {
        // The 30 seconds matter for the once cases. now - 20 is 10:20:10, still in this minute,
        // and is shown as a run. now - 40 is 10:19:50, in the previous minute, and gets "(Duration
        // has ended)" after its time.
        const time_t now = Local(2024, 5, 14, 10, 20, 30);
        gNow = now;
        struct Case {
            const char* name;
            Period period;
            long onceTime;
            long rule, start, end, limit, runs;
            std::string text;
        };
        const Period hourly = {kScheduleHourly, {15, 45}};
        const Period once = {kScheduleOnce};
        const long day = 86400;
        const Case cases[] = {
            {"hourly", hourly, 0, kValidBetween, 0, 0, 0, 0, "Tue  05/14/24  10:45"},
            {"once ahead", once, (long)Local(2024, 5, 15, 7, 5, 40), kValidBetween, 0, 0, 0, 0,
             "Wed  05/15/24  07:05"},
            {"once earlier in this minute", once, (long)now - 20, kValidBetween, 0, 0, 0, 0,
             "Tue  05/14/24  10:20"},
            {"once in the minute before", once, (long)now - 40, kValidBetween, 0, 0, 0, 0,
             "Tue  05/14/24  10:19(Duration has ended)"},
            {"window ended", hourly, 0, kValidBetween, (long)now - 2 * day, (long)now - day, 0, 0,
             "Duration has ended"},
            {"window ends before the next minute due", hourly, 0, kValidBetween, 0,
             (long)Local(2024, 5, 14, 10, 40), 0, 0, "Duration has ended"},
            {"runs used up", hourly, 0, kValidForRuns, (long)now - day, 0, 3, 3,
             "Duration has ended"},
            {"runs left", hourly, 0, kValidForRuns, (long)now - day, 0, 3, 2,
             "Tue  05/14/24  10:45"},
            {"window ahead", hourly, 0, kValidBetween, (long)now + day, 0, 0, 0,
             "Waiting for duration to begin"},
            {"never due", {kScheduleYearlyByMonth, {0}, {9}, {31}, kFromStart, kDayNumbers, {1}},
             0, kValidBetween, 0, 0, 0, 0, "Invalid Schedule Item"},
            {"type 3", {3}, 0, kValidBetween, 0, 0, 0, 0, "Invalid Schedule Item"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            ScheduleEvaluator e = c.period.Make();
            // Make writes no once time, so it is set here from the case.
            if (c.period.type == kScheduleOnce)
                e.SetOnce(c.onceTime);
            // Unit and count are passed as 0, so only the between and runs rules are covered. In
            // "runs used up" the counter equals the limit of 3, so the text says the duration has
            // ended; with 2 runs made, the next minute is shown.
            e.SetValidity(c.rule, c.start, c.end, 0, 0, c.limit);
            e.m_runCounter = c.runs;
            // Set before each text so that %a and %x use the C names that the expected strings are
            // written in.
            setlocale(LC_TIME, "C");
            EXPECT_EQ(std::string(e.GetNextRunText()), c.text);
        }
    });
}

TEST(NextRun, MaskHelpersFindTheNextSetBitAndTheNextMonthWithEnoughDays)
{
    const struct BitCase {
        Bits bits;
        int low, from, high, next;
    } bitCases[] = {
        {{5, 20}, 0, 10, 59, 20},  // ahead
        {{5, 20}, 0, 20, 59, 20},  // the bit itself
        {{5, 20}, 0, 21, 59, 5},   // none ahead: the first from low
        {{59}, 0, 30, 59, 59},     // the last bit
        {{2}, 3, 10, 59, 10},      // set only below low: from
        {kNone, 0, 7, 59, 7},      // none set: from
        {{40}, 0, 10, 30, 10},     // set only above high: from
    };
    for (const BitCase& c : bitCases) {
        SCOPED_TRACE(testing::Message() << "from " << c.from);
        unsigned char minutes[8];
        Fill(minutes, c.bits);
        EXPECT_EQ(ScheduleEvaluator::NextSetBit(c.low, c.from, minutes, c.high), c.next);
    }

    // Needs the pinned zone because the month a time falls in is taken in local time.
    InPinnedZone([] {
        // Months count from 0 (January).
        const struct MonthCase {
            Bits months;
            time_t at;
            int minimumDays, month;
        } monthCases[] = {
            {{1, 5}, Local(2024, 3, 15, 12, 0), 1, 5},    // June, after March
            {{1, 5}, Local(2024, 3, 15, 12, 0), 31, -1},  // neither has 31 days
            {{1}, Local(2024, 4, 1, 12, 0), 29, 1},       // February of a leap year
            {{1}, Local(2023, 4, 1, 12, 0), 29, -1},      // ... of another year
            {{0, 11}, Local(2024, 12, 5, 12, 0), 31, 11}, // the month of the time itself
            {{3}, Local(2024, 7, 1, 12, 0), 30, 3},       // April, from January on
            {kNone, Local(2024, 7, 1, 12, 0), 1, -1},
        };
        for (const MonthCase& c : monthCases) {
            SCOPED_TRACE(Show(c.at));
            ScheduleEvaluator e;
            // Only the month mask is filled, so each case depends on nothing but the months and
            // the instant.
            Fill(e.m_monthSet, c.months);
            EXPECT_EQ(e.NextMonthWithDays(c.at, c.minimumDays), c.month);
        }
    });
}

TEST(NextRun, SettersWriteTheTypeAndWholeMasks)
{
    ScheduleEvaluator e;
    unsigned char m[8], h[3], d[46], mo[2];
    Fill(m, {0, 59});
    Fill(h, {23});
    Fill(d, {1, 366});
    Fill(mo, {0, 11});
    // A fill value that no setter writes, so the check at the end of this block shows that
    // SetYearlyByMonths leaves the week mask alone.
    memset(e.m_weekSet, 0x33, sizeof e.m_weekSet);
    EXPECT_EQ(e.SetYearlyByMonths(m, 0, h, 0, d, kFromEnd, mo, kWeekPositions), 0);
    unsigned char m2[8], h2[3], d2[46], mo2[2];
    long dayMode = -1, subMode = -1;
    e.GetYearlyByMonths(m2, h2, d2, mo2, &dayMode, &subMode);
    EXPECT_EQ(e.m_type, kScheduleYearlyByMonth);
    // The ORed result is 0 only if all four masks read back equal to what was written.
    EXPECT_EQ(memcmp(m, m2, sizeof m) | memcmp(h, h2, sizeof h) | memcmp(d, d2, sizeof d) |
                  memcmp(mo, mo2, sizeof mo),
              0);
    EXPECT_EQ(dayMode, kFromEnd);
    EXPECT_EQ(subMode, kWeekPositions);
    EXPECT_EQ(e.m_weekSet[0], 0x33);  // not a field of any setter

    // Each rule writes its own fields and leaves the others.
    struct {
        long rule;
        long start, end, unit, count, limit;
    } rules[] = {{kValidBetween, 10, 200, 100, 100, 100},
                 {kValidForPeriods, 20, 100, 3, 7, 100},
                 {kValidForRuns, 30, 100, 100, 100, 5}};
    for (const auto& r : rules) {
        // Resetting these to 100 each round makes a field the rule does not write read back as
        // 100. Every call passes end 200, unit 3, count 7 and limit 5. The rows then show that
        // between writes the end, periods writes unit and count, and runs writes the limit; start
        // is written by all three.
        e.m_end = e.m_periodUnit = e.m_periodCount = e.m_runLimit = 100;
        EXPECT_EQ(e.SetValidity(r.rule, r.start, 200, 3, 7, 5), 0);
        long got[6];
        e.GetValidity(&got[0], &got[1], &got[2], &got[3], &got[4], &got[5]);
        EXPECT_EQ(std::vector<long>(got, got + 6),
                  (std::vector<long>{r.rule, r.start, r.end, r.unit, r.count, r.limit}));
    }
}

TEST(NextRun, TypeNamesAndSummary)
{
    // Types 3, 5, 9 and -1 must give an empty name, the same ones Make leaves without a setter.
    const std::map<long, std::string> names = {
        {0, "Once"},    {1, "Hourly"},  {2, "Daily"},          {3, ""}, {4, "Yearly (Days)"},
        {5, ""},        {6, "Weekly"},  {7, "Monthly"},        {8, "Yearly (Months)"},
        {9, ""},        {-1, ""}};
    ScheduleEvaluator e;
    for (const auto& n : names) {
        e.m_type = n.first;
        EXPECT_EQ(e.GetTypeName(), n.second) << n.first;
    }
    CPScheduleItem item;
    item.SetName("Nightly");
    item.GetEvaluator().m_type = kScheduleWeekly;
    // With m_including at 0 the summary's Type line reads "Exclusive".
    item.GetEvaluator().m_including = 0;
    CString text;
    item.GetSummaryText(text);
    EXPECT_STREQ(text, "Name:\t\tNightly\r\nType:\t\tExclusive\r\nOccurs:\t\tWeekly\r\n");
}

// The instants in [minute, minute + 60) at which a period's due test can
// turn true: the start of the minute (or `from` in its own minute) and the
// openings of a validity window that opens within the minute.
std::vector<time_t> InstantsOfMinute(const ScheduleEvaluator& e, time_t minute, time_t from)
{
    // The first instant is from when from lies inside this minute, otherwise the minute's start.
    std::vector<time_t> instants = {minute < from ? from : minute};
    // m_start itself and m_start truncated to a multiple of 100 are both tried. Each is added only
    // if it falls after the first instant and before the minute ends.
    for (time_t opening : {(time_t)e.m_start, (time_t)(e.m_start / 100) * 100})
        if (opening > instants[0] && opening < minute + 60)
            instants.push_back(opening);
    return instants;
}

// The first instant from `from` on, within `minutes`, at which IsDueNow of
// a copy of the period fires on the test's clock; its minute, or kNoRun.
time_t FirstMinuteDue(const ScheduleEvaluator& period, time_t from, int minutes)
{
    // The calls run on a copy, so whatever IsDueNow does to its evaluator does not reach the
    // caller's period.
    ScheduleEvaluator e = period;
    // Drops the local seconds, so a from of 10:20:30 gives a first minute of 10:20:00.
    time_t fromMinute = from - localtime(&from)->tm_sec;
    for (int i = 0; i < minutes; ++i) {
        time_t minute = fromMinute + 60 * i;
        for (time_t at : InstantsOfMinute(period, minute, from)) {
            gNow = at;
            if (e.IsDueNow())
                return minute;
        }
    }
    return kNoRun;
}

TEST(NextRun, TheFirstMinuteTheDueTestFiresIsTheNextRunShown)
{
    InPinnedZone([] {
        unsigned seed = MutationSeed();
        RandomPeriods random(seed);
        const int kPeriods = 300;
        // 4320 minutes are checked one by one. A period whose next run is later than that is
        // checked only at its run.
        const int kWindow = 3 * 1440;  // minutes followed by the due test
        // Noon on the day before each clock change. Adding up to 86400 seconds puts from anywhere
        // up to the next noon, which spans the 02:00 change.
        const time_t changeDays[] = {Local(2024, 3, 9, 12, 0), Local(2024, 11, 2, 12, 0)};
        std::map<std::string, int> counts;
        for (int i = 0; i < kPeriods; ++i) {
            time_t from = random.Below(4) == 0
                              ? changeDays[random.Below(2)] + random.Below(86400)
                              : Local(2020 + random.Below(10), 1, 1, 0, 0) +
                                    (time_t)random.Below(365) * 86400 + random.Below(86400);
            // The period is made from from, and FindNextRun and the due scan both start at that
            // same instant.
            ScheduleEvaluator e = random.Make(from);
            time_t run = kNoRun;
            ScheduleEvaluator::NextRun next = e.FindNextRun(from, &run);
            time_t first = FirstMinuteDue(e, from, kWindow);
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", period " << i << ", type "
                                            << e.m_type << ", from " << Show(from));
            if (first != kNoRun) {
                ++counts["due within three days"];
                EXPECT_EQ(next, ScheduleEvaluator::kNextRunFound);
                EXPECT_EQ(Show(run), Show(first));
            } else if (next == ScheduleEvaluator::kNextRunFound) {
                ++counts["due later"];
                // No due minute was found in the window, so a found run must lie at or after the
                // window's last minute, and it must then be due in its own minute.
                EXPECT_GE(run, from + 60 * (kWindow - 1));
                EXPECT_NE(FirstMinuteDue(e, run, 1), kNoRun) << Show(run);
            } else {
                ++counts[next == ScheduleEvaluator::kNextRunNever ? "never due" : "window closed"];
            }
            // The text shows that minute.
            gNow = from;
            setlocale(LC_TIME, "C");
            std::string text(ScheduleEvaluator(e).GetNextRunText());
            // A non-once period whose validity starts after from has a run, but its text says it
            // is waiting. For the once type the expected text is judged only by whether "(Duration
            // has ended)" appears.
            bool waiting = e.m_type != kScheduleOnce && e.m_start != 0 && e.m_start > from;
            if (e.m_type == kScheduleOnce)
                EXPECT_EQ(text.find("(Duration has ended)") == std::string::npos,
                          next == ScheduleEvaluator::kNextRunFound);
            else if (next == ScheduleEvaluator::kNextRunFound)
                EXPECT_EQ(text, waiting ? "Waiting for duration to begin" : RunText(run));
            else
                EXPECT_EQ(text, next == ScheduleEvaluator::kNextRunNever ? "Invalid Schedule Item"
                                                                         : "Duration has ended");
            // Stops at the first failing period so the trace with the seed and the period number
            // is not buried under later failures.
            if (HasFailure())
                break;
        }
        // The seed and the case counts are printed, so a failing run can be repeated with the same
        // seed and the spread of cases can be seen.
        printf("seed %u:", seed);
        for (const auto& c : counts)
            printf(" %s %d;", c.first.c_str(), c.second);
        printf("\n");
    });
}

TEST(NextRun, MutatedRecordsGiveATextAndEnd)
{
    unsigned seed = MutationSeed();
    RandomPeriods random(seed);
    // Unlike the tests above, this one does not pin the zone. Only the clock is pinned, since the
    // check is just that some text comes back.
    SetClock(TestNow);
    std::map<std::string, int> counts;
    const int kRecords = 1000;
    for (int i = 0; i < kRecords; ++i) {
        // now lands within 100 million seconds either side of 14 May 2024, about three years each
        // way.
        gNow = Local(2024, 5, 14, 10, 20) + random.Below(200000000) - 100000000;
        ScheduleEvaluator e = random.Make(gNow);
        // Random bytes over random stretches of the record's fields.
        unsigned char* bytes = reinterpret_cast<unsigned char*>(&e.m_minuteSet);
        // The byte span runs from the start of m_minuteSet to the end of m_afterRunLimit. Between
        // 1 and 12 of those bytes are overwritten with random values.
        size_t size = (unsigned char*)&e.m_afterRunLimit + sizeof e.m_afterRunLimit - bytes;
        for (int n = 1 + random.Below(12); n > 0; --n)
            bytes[random.Below((int)size)] = (unsigned char)random.Below(256);
        std::string text(e.GetNextRunText());
        EXPECT_FALSE(text.empty()) << "seed " << seed << ", record " << i;
        // Texts ending in a digit are counted as minutes, and texts containing "(Duration" as once
        // periods that ended. Any other text is counted under itself.
        ++counts[isdigit((unsigned char)text[text.size() - 1]) ? "a minute"
                 : text.find("(Duration") != std::string::npos ? "once, ended"
                                                                : text];
    }
    // The clock is put back here, since this test set it without InPinnedZone.
    SetClock(NULL);
    printf("seed %u, %d records:", seed, kRecords);
    for (const auto& c : counts)
        printf(" %s %d;", c.first.c_str(), c.second);
    printf("\n");
}

}  // namespace
