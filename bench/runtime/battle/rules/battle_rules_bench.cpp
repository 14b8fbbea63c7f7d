// Whole battle turns headless: the hero, two companions and the ally against
// eight foes with mixed orders, a new seed each turn, on a copy of one fixture;
// the same with a replay check (copy, resolve twice, compare); and raw draws.
#include <benchmark/benchmark.h>

#include "runtime/battle/rules/turn.hpp"
#include "support/battle_rules_fakes.hpp"

namespace {

namespace battle = lumo::battle;

battle::BattleCore fixture() {
  battle::BattleCore core = lumo::test::BattleBuilder{}.mates(2).ally().foes(8).build();
  core.behaviours.assign(8, battle::FoeBehaviour{});
  for (std::size_t i = 0; i < 8; ++i) core.behaviours[i].pattern = static_cast<std::uint8_t>(i % 5);
  core.state.hero.hp = core.state.hero.max_hp = 100000;
  for (battle::Fighter& f : core.state.companions) f.hp = f.max_hp = 100000;
  return core;
}

std::vector<battle::TurnOrder> orders() {
  using battle::Order;
  return {{battle::who::hero(), Order{std::in_place_index<battle::order::ATTACK>, std::uint64_t{3}}},
          {battle::who::mate(0), Order{std::in_place_index<battle::order::DEFEND>}},
          {battle::who::mate(1), std::nullopt}};
}

void turn(battle::BattleCore& core, const std::vector<battle::TurnOrder>& given) {
  battle::Lcg lcg(core.state.rng);
  lumo::test::FakeWording wording;
  battle::Rules r{core, lcg, wording};
  battle::resolve_turn(r, {}, given);
}

void ResolveTurn4v8(benchmark::State& state) {
  const battle::BattleCore base = fixture();
  const std::vector<battle::TurnOrder> given = orders();
  std::uint64_t seed = 1;
  for (auto _ : state) {
    battle::BattleCore core = base;
    core.state.rng = seed++;
    turn(core, given);
    benchmark::DoNotOptimize(core.events.size());
  }
}
BENCHMARK(ResolveTurn4v8)->Name("ResolveTurn/4v8");

void ReplayCheckedTurn(benchmark::State& state) {
  const battle::BattleCore base = fixture();
  const std::vector<battle::TurnOrder> given = orders();
  std::uint64_t seed = 1;
  for (auto _ : state) {
    battle::BattleCore core = base;
    core.state.rng = seed++;
    battle::BattleCore copy = core;
    turn(core, given);
    turn(copy, given);
    benchmark::DoNotOptimize(core == copy);
  }
}
BENCHMARK(ReplayCheckedTurn);

void Draw(benchmark::State& state) {
  std::uint64_t s = 1;
  battle::Lcg lcg(s);
  for (auto _ : state) benchmark::DoNotOptimize(lcg.value());
}
BENCHMARK(Draw);

}  // namespace
