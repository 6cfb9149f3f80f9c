// The next-run texts of 1,000 random periods, as the schedule view fills its
// Next Occurrence column, beside 1,000 calls of the due test on the same
// periods in the same run; prints both, the ratio and the slowest period.
#include <model/clock.h>
#include <model/schedule.h>

#include <stdio.h>

#include <vector>

#include "bench_clock.h"
#include "bench_clock_seam.h"
#include "random_period.h"

int main()
{
    const int kPeriods = 1000;
    const time_t now = PinBenchClock();
    RandomPeriods random(38);
    std::vector<ScheduleEvaluator> periods;
    for (int i = 0; i < kPeriods; ++i)
        periods.push_back(random.Make(now));

    double slowest = 0;
    size_t characters = 0;
    double begin = Now();
    for (ScheduleEvaluator& e : periods) {
        double one = Now();
        characters += e.GetNextRunText().GetLength();
        if (Now() - one > slowest)
            slowest = Now() - one;
    }
    double texts = Now() - begin;

    int due = 0;
    begin = Now();
    for (ScheduleEvaluator& e : periods)
        due += e.IsDueNow();
    double dueTests = Now() - begin;

    printf("next-run texts of %d periods: %.2f ms (%zu characters; slowest period %.3f ms)\n",
           kPeriods, texts * 1000, characters, slowest * 1000);
    printf("anchor, %d due tests on the same periods: %.3f ms (%d due)\n", kPeriods,
           dueTests * 1000, due);
    printf("ratio: %.1f\n", texts / dueTests);
    SetClock(NULL);
    return 0;
}
