// The test suite's brief run (bench/run.py --brief sets PALLARIX_BENCH_BRIEF): every benchmark
// once with the least work, to see that none errors. Its times are no figures.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>

inline bool benchBrief()
{
    static const bool brief = std::getenv("PALLARIX_BENCH_BRIEF") != nullptr;
    return brief;
}

// n iterations or repetitions, one in a brief run.
inline int briefTurns(int n)
{
    return benchBrief() ? 1 : n;
}

// n fixture pictures, pages or files; brief of them in a brief run.
inline int briefCount(int n, int brief)
{
    return benchBrief() ? brief : n;
}

// A fixture picture's side: a quarter of it in a brief run.
inline int briefSide(int side)
{
    return benchBrief() ? side / 4 : side;
}

// A minimum time of seconds, a hundredth of a second in a brief run.
inline double briefMinTime(double seconds)
{
    return benchBrief() ? 0.01 : seconds;
}

// For ->Apply(briefOnce): one iteration in a brief run, where a minimum time would repeat a
// benchmark's untimed work (paused timing, setup per turn) many times over.
inline void briefOnce(benchmark::internal::Benchmark *benchmark)
{
    if (benchBrief())
        benchmark->Iterations(1);
}
