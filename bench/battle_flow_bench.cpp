// Whole headless battles (construction included, automatic commands, the
// standard rules), one frame of a battle playing its events, and its view.
#include <benchmark/benchmark.h>

#include "runtime/battle/flow.hpp"
#include "support/battle_fixture.hpp"

namespace {

using lumo::battle::Battle;
using lumo::battle::BattleSetup;

// The seed is the one thing that varies between calls; the foes, the hero and the automatic
// commands stay the same. A failed encounter gives null.
std::unique_ptr<Battle> battle(const lumo::test::FixtureData& data, std::uint64_t seed) {
  BattleSetup setup;
  setup.hooks.seed = seed;
  setup.hooks.auto_battle = true;
  setup.diagnostics = [](std::string_view) {};
  auto b = Battle::encounter(data, {{12, 2}, {50, 1}}, lumo::test::hero_fighter(), std::move(setup));
  return b ? std::move(*b) : nullptr;
}

void BM_HeadlessBattle(benchmark::State& state) {
  const lumo::test::FixtureData data;
  std::uint64_t seed = 1;
  std::size_t turns = 0;
  for (auto _ : state) {
    // Seeds run 1, 2, 3 and so on, so the mean covers different battles rather than one repeated.
    auto b = battle(data, seed++);
    const auto run = lumo::test::drive(*b, {});
    turns += run.turns;
    benchmark::DoNotOptimize(run.outcome);
  }
  // kAvgIterations divides the sum by the iterations: 30 turns over 10 battles show as 3.
  state.counters["turns"] = benchmark::Counter(static_cast<double>(turns), benchmark::Counter::kAvgIterations);
  state.counters["battles/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HeadlessBattle)->Unit(benchmark::kMillisecond);

void BM_BattleUpdate(benchmark::State& state) {
  const lumo::test::FixtureData data;
  auto b = battle(data, 7);
  for (auto _ : state) {
    // When update returns true the battle is replaced by a new one from the same seed, with the
    // clock paused so that construction is not counted.
    if (b->update(lumo::battle::BattleInput{}, 1.0F / 60.0F)) {
      state.PauseTiming();
      b = battle(data, 7);
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_BattleUpdate);

void BM_BattleView(benchmark::State& state) {
  const lumo::test::FixtureData data;
  auto b = battle(data, 7);
  // Advances 100 steps of 1/30 s, about 3.3 s, so the view is taken from a battle under way.
  for (int i = 0; i < 100; ++i) b->update(lumo::battle::BattleInput{}, 1.0F / 30.0F);
  for (auto _ : state) benchmark::DoNotOptimize(b->view());
}
BENCHMARK(BM_BattleView);

}  // namespace
