// A benchmark prints each goal beside its figure, anchor and ratio, as
// "(goal at least 0.9: met)" or "(goal at least 0.9: not met)".
#ifndef BENCH_BENCH_GOAL_H
#define BENCH_BENCH_GOAL_H

inline const char* Met(bool met) { return met ? "met" : "not met"; }

#endif
