// Grotto floors: one thread over floors 1–15 of every seed, the costliest floor,
// and the sweep of every seed and floor number on every core.
#include <atomic>
#include <cstdint>

#include <benchmark/benchmark.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "runtime/grotto/floor_check.hpp"  // tests/
#include "runtime/grotto/floor_generator.hpp"

namespace {

void BM_GenerateFloor(benchmark::State& state) {
  std::uint32_t i = 0;
  for (auto _ : state) {
    const auto seed = static_cast<std::uint16_t>(i / 15);
    const auto floor = static_cast<std::uint8_t>(i % 15 + 1);
    benchmark::DoNotOptimize(lumo::grotto::generate_floor(seed, floor));
    i = (i + 1) % (65536U * 15U);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GenerateFloor);

void BM_GenerateCostliestFloor(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(lumo::grotto::generate_floor(23492, 3));
}
BENCHMARK(BM_GenerateCostliestFloor);

// Every seed and every floor number: reports the most draws seen, and among
// floors 1–15 those with open cells or chests the start cannot reach.
void BM_SweepEveryInput(benchmark::State& state) {
  std::uint32_t most = 0;
  long disconnected_floors = 0;
  long lost_chest_floors = 0;
  for (auto _ : state) {
    std::atomic<std::uint32_t> max_draws{0};
    std::atomic<long> disconnected{0};
    std::atomic<long> lost_chests{0};
    tbb::parallel_for(tbb::blocked_range<std::uint32_t>(0, 65536U), [&](const tbb::blocked_range<std::uint32_t>& r) {
      std::uint32_t local = 0;
      long open = 0;
      long chests = 0;
      for (std::uint32_t seed = r.begin(); seed != r.end(); ++seed) {
        for (std::uint32_t floor = 0; floor < 256; ++floor) {
          const auto f =
              lumo::grotto::generate_floor(static_cast<std::uint16_t>(seed), static_cast<std::uint8_t>(floor));
          if (f.gen.draws > local) local = f.gen.draws;
          if (floor < 1 || floor > 15) continue;
          const auto reach = lumo::grotto::test::check_floor(f);
          open += reach.all_open ? 0 : 1;
          chests += reach.all_chests ? 0 : 1;
        }
      }
      disconnected += open;
      lost_chests += chests;
      std::uint32_t seen = max_draws.load();
      while (local > seen && !max_draws.compare_exchange_weak(seen, local)) {
      }
    });
    most = max_draws.load();
    disconnected_floors = disconnected.load();
    lost_chest_floors = lost_chests.load();
  }
  state.counters["most_draws"] = most;
  state.counters["disconnected_floors"] = static_cast<double>(disconnected_floors);
  state.counters["lost_chest_floors"] = static_cast<double>(lost_chest_floors);
  state.SetItemsProcessed(state.iterations() * 65536 * 256);
}
BENCHMARK(BM_SweepEveryInput)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
