// Random schedule periods of every type, with sparse masks, the modes the
// due test knows (and now and then one it does not) and random validity
// windows around an instant; shared by the next-run tests and benchmark.
#ifndef TESTS_SCHEDULES_RANDOM_PERIOD_H
#define TESTS_SCHEDULES_RANDOM_PERIOD_H

#include <model/schedule.h>

#include <random>

class RandomPeriods {
public:
    explicit RandomPeriods(unsigned seed) : m_random(seed) {}

    int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }

    // A period whose validity window and once time lie around `around`.
    ScheduleEvaluator Make(time_t around)
    {
        static const long kTypes[] = {kScheduleOnce,    kScheduleHourly,  kScheduleDaily,
                                      kScheduleYearlyByDay, kScheduleWeekly, kScheduleMonthly,
                                      kScheduleYearlyByMonth, 3, 9};
        ScheduleEvaluator e;
        e.m_type = kTypes[Below(Below(10) == 0 ? 9 : 7)];
        SetSome(e.m_minuteSet, 60, 1 + Below(4));
        SetSome(e.m_hourSet, 24, 1 + Below(4));
        e.m_minuteMode = Mode();
        e.m_hourMode = Mode();
        e.m_dayMode = Below(8) == 0 ? Below(4) : 1 + Below(2);
        e.m_daySubMode = Below(2);
        e.m_monthMode = Mode();
        SetSome(e.m_monthSet, 12, 1 + Below(6));
        int days = e.m_type == kScheduleWeekly       ? 8
                   : e.m_type == kScheduleYearlyByDay ? 367
                   : e.m_daySubMode == 0              ? 36
                                                      : 32;
        SetSome(e.m_daySet, days, 1 + Below(days < 40 ? 8 : 40));
        e.m_onceTime = (long)(around + Spread());
        e.m_validity = Below(12) == 0 ? 3 : Below(2) == 0 ? kValidBetween : Below(3);
        e.m_start = Below(3) == 0 ? 0 : (long)(around + Spread());
        e.m_end = Below(2) == 0 ? 0 : (long)(around + Spread() + 30 * 86400);
        e.m_periodUnit = Below(5);
        e.m_periodCount = Below(40);
        e.m_runLimit = Below(5);
        e.m_runCounter = Below(3);
        return e;
    }

private:
    // Mostly 0 (the value itself), sometimes a fixed bit or counted from the
    // end, now and then an unknown mode.
    long Mode() { return Below(6) == 0 ? Below(4) : 0; }
    // Seconds within two days either way, not always whole minutes.
    long Spread() { return Below(4 * 86400) - 2 * 86400; }

    template <size_t N>
    void SetSome(unsigned char (&set)[N], int bits, int count)
    {
        for (int i = 0; i < count; ++i)
            ScheduleEvaluator::SetBit(set, Below(bits));
    }

    std::mt19937 m_random;
};

#endif
