/*
 * Times getVesion in a loop whose results the optimiser cannot discard.
 */
#include "ortelio/ortelio.h"

#include <benchmark/benchmark.h>

static void BM_Version(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(getVesion());
}
BENCHMARK(BM_Version);
