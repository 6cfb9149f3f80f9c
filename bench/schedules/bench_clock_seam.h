// The schedule benchmarks' clock: a fixed instant, 14 May 2024 10:20 local
// time, on the model's clock seam, so that every run times the same periods.
#pragma once

#include <model/clock.h>

#include <time.h>

inline time_t& BenchInstant()
{
    static time_t instant;
    return instant;
}

// Sets the model's clock to the benchmarks' instant; returns it.
inline time_t PinBenchClock()
{
    struct tm start = {};
    start.tm_year = 124;
    start.tm_mon = 4;
    start.tm_mday = 14;
    start.tm_hour = 10;
    start.tm_min = 20;
    start.tm_isdst = -1;
    BenchInstant() = mktime(&start);
    SetClock([] { return BenchInstant(); });
    return BenchInstant();
}
