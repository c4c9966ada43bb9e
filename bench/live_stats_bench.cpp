// What one poll of the page costs: the live figures read afresh, and the inventory once it
// is stored.
#include <benchmark/benchmark.h>

#include "core/system_info.h"

namespace {

void bm_get_live_stats(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(velmo::get_live_stats());
}
BENCHMARK(bm_get_live_stats);

void bm_get_hardware_info_stored(benchmark::State& state) {
  velmo::get_hardware_info();  // computes and stores the record
  for (auto _ : state) benchmark::DoNotOptimize(velmo::get_hardware_info());
}
BENCHMARK(bm_get_hardware_info_stored);

}  // namespace

BENCHMARK_MAIN();
