// Whole headless battles (construction included, automatic commands, the
// standard rules), one frame of a battle playing its events, and its view.
#include <benchmark/benchmark.h>

#include "runtime/battle/flow/flow.hpp"
#include "support/battle_fixture.hpp"

namespace {

using lumo::battle::Battle;
using lumo::battle::BattleSetup;

// The battle picks its own commands, so it can run to its end on empty input; a failed encounter
// gives null.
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
    // Seeds run 1, 2, 3 and so on, so the average covers many different battles instead of one
    // repeated course.
    auto b = battle(data, seed++);
    const auto run = lumo::test::drive(*b, {});
    turns += run.turns;
    benchmark::DoNotOptimize(run.outcome);
  }
  // The sum is divided by the iterations: 300 turns over 100 battles show as 3.
  state.counters["turns"] = benchmark::Counter(static_cast<double>(turns), benchmark::Counter::kAvgIterations);
  state.counters["battles/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HeadlessBattle)->Unit(benchmark::kMillisecond);

void BM_BattleUpdate(benchmark::State& state) {
  const lumo::test::FixtureData data;
  auto b = battle(data, 7);
  for (auto _ : state) {
    // A true result means the battle is over. Its successor is built with the clock stopped, so
    // only updates are timed, and seed 7 again gives it the same start.
    if (b->update(lumo::battle::BattleInput{}, 1.0F / 60.0F)) {
      state.PauseTiming();
      b = battle(data, 7);
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_BattleUpdate);

// One frame of an automatic battle of 8 foes whose blows play their own
// show (line-up, shot, swing and step in, hit, wait); the battle starts over
// when it ends.
void BM_BattleShowUpdate(benchmark::State& state) {
  using lumo::test::show_command;
  using lumo::test::show_int;
  lumo::test::FixtureData data;
  const lumo::battle::Show show = lumo::test::show_of({
      show_command(79, {show_int(0)}),
      show_command(12, {show_int(6)}),
      show_command(3, {show_int(7), lumo::test::show_text("attack1a")}),
      show_command(5, {show_int(200), show_int(600)}),
      show_command(85),
      show_command(7),
      show_command(8, {lumo::test::show_real(200.0F)}),
      show_command(79, {show_int(1)}),
  });
  // Keys 12 and 50 are the two foe numbers in the encounter below, so all 7 + 1 foes have this
  // show.
  data.foe_shows[12] = show;
  data.foe_shows[50] = show;
  const auto make = [&] {
    BattleSetup setup;
    setup.hooks.seed = 7;
    setup.hooks.auto_battle = true;
    setup.diagnostics = [](std::string_view) {};
    auto b = Battle::encounter(data, {{12, 7}, {50, 1}}, lumo::test::hero_fighter(), std::move(setup));
    return b ? std::move(*b) : nullptr;
  };
  auto b = make();
  std::size_t showing = 0;
  for (auto _ : state) {
    if (b->update(lumo::battle::BattleInput{}, 1.0F / 60.0F)) {
      state.PauseTiming();
      b = make();
      state.ResumeTiming();
    }
    // Counted after the update and any restart, at most once a frame, so the average is a share
    // between 0 and 1: 40 showing frames in 100 give 0.4.
    if (b->show() != nullptr) ++showing;
  }
  state.counters["show frames"] = benchmark::Counter(static_cast<double>(showing), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_BattleShowUpdate);

void BM_BattleView(benchmark::State& state) {
  const lumo::test::FixtureData data;
  auto b = battle(data, 7);
  // A hundred steps of 1/30 s bring the battle about 3.3 s past its start. The timed loop does not
  // update it, so each view is taken of the same state.
  for (int i = 0; i < 100; ++i) b->update(lumo::battle::BattleInput{}, 1.0F / 30.0F);
  for (auto _ : state) benchmark::DoNotOptimize(b->view());
}
BENCHMARK(BM_BattleView);

}  // namespace
