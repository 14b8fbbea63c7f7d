// The battle state's text and fingerprint, paid on every shared-battle turn
// and twice by the replay check, and the quest scripts run after a battle.
#include <benchmark/benchmark.h>

#include "runtime/battle/state/quests.hpp"
#include "runtime/battle/state/state.hpp"
#include "support/fake_battle.hpp"
#include "support/sb2_writer.hpp"

namespace {

using namespace lumo::battle;

// Four members, eight foes, every fighter in all five maps, pockets full.
BattleState full_state() {
  lumo::test::FakeBattle b = lumo::test::FakeBattle::make(3, {12, 12, 12, 40, 40, 55, 56, 57});
  std::vector<Who> everyone = b.core.party;
  for (std::uint64_t i = 0; i < b.core.foes.size(); ++i) everyone.push_back(who::foe(i));
  for (const Who& w : everyone) {
    Ailments a;
    a.sleep = Countdown{1, 3};
    a.watched = std::pair<std::uint8_t, Who>{4, who::foe(1)};
    b.core.status[w] = a;
    b.core.tension[w] = 2;
    b.core.buffs[w] = Buffs{Level{1, 5, 0}, Level{-1, 2, 3}, Level{}};
    b.core.wards[w].holy = Ward{true, 3, 0};
    b.core.ready[w] = 1;
  }
  for (std::uint8_t owner = 0; owner < 4; ++owner)
    for (std::uint32_t id = 0; id < 8; ++id) b.core.pockets.push_back({owner, 100 + id, 2});
  b.core.exp_rate = 1.75F;
  b.core.loot = {1, 2, 3};
  return snapshot(b.core);
}

void BM_WriteAndHashState(benchmark::State& st) {
  const BattleState s = full_state();
  for (auto _ : st) benchmark::DoNotOptimize(write_and_hash(s));
  st.SetBytesProcessed(st.iterations() * static_cast<std::int64_t>(write_battle_state(s).size()));
}
BENCHMARK(BM_WriteAndHashState);

// The two apart: the text, then FNV-1a over it one byte a step.
void BM_WriteStateThenHash(benchmark::State& st) {
  const BattleState s = full_state();
  for (auto _ : st) {
    std::string text = write_battle_state(s);
    benchmark::DoNotOptimize(fnv1a(text));
  }
}
BENCHMARK(BM_WriteStateThenHash);

// Each alone: the text, and FNV-1a over it (one multiply chain, about four
// cycles a byte whatever the writer does).
void BM_WriteStateOnly(benchmark::State& st) {
  const BattleState s = full_state();
  for (auto _ : st) benchmark::DoNotOptimize(write_battle_state(s));
}
BENCHMARK(BM_WriteStateOnly);

void BM_HashStateTextOnly(benchmark::State& st) {
  const std::string text = write_battle_state(full_state());
  for (auto _ : st) benchmark::DoNotOptimize(fnv1a(text));
  st.SetBytesProcessed(st.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_HashStateTextOnly);

// The same value two bytes a step.
void BM_HashStateTextPairs(benchmark::State& st) {
  const std::string text = write_battle_state(full_state());
  for (auto _ : st) benchmark::DoNotOptimize(fnv1a_pairs(text));
  st.SetBytesProcessed(st.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_HashStateTextPairs);

void BM_ReadState(benchmark::State& st) {
  const std::string text = write_battle_state(full_state());
  for (auto _ : st) benchmark::DoNotOptimize(read_battle_state(text));
  st.SetBytesProcessed(st.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ReadState);

// Eight quests whose scripts each run about `steps` instructions, or loop forever (0).
QuestBook quest_book(std::int32_t loops) {
  lumo::test::Sb2Writer w;
  for (std::int32_t q = 0; q < 8; ++q) w.section(q, "q");
  namespace sb2 = lumo::formats::sb2;
  w.function("q", 1).push_ref(sb2::SCOPE_LOCAL, 0).push_int(loops).assign().pop().label("again");
  w.push_int(13).push_int(0).engine(2);
  if (loops > 0) {
    w.push_ref(sb2::SCOPE_LOCAL, 0).push_var(sb2::SCOPE_LOCAL, 0).push_int(1).sub().assign().pop();
    w.push_var(sb2::SCOPE_LOCAL, 0).jump_if_false("out");
  }
  w.jump("again").label("out").ret();
  QuestBook book;
  auto script = sb2::Script::parse(w.build());
  book.scripts[1] = std::make_shared<const sb2::Script>(std::move(*script));
  for (std::int32_t q = 0; q < 8; ++q) book.entries.push_back({q, 0, QUEST_TRACKED, {}});
  return book;
}

void BM_QuestScripts(benchmark::State& st) {
  const QuestBook book = quest_book(60);  // about 1,000 steps a quest
  for (auto _ : st) {
    XorShiftDraw draw(5);
    benchmark::DoNotOptimize(run_quest_scripts(book, {}, {}, 3, std::ref(draw), nullptr));
  }
}
BENCHMARK(BM_QuestScripts);

void BM_EndlessQuestScripts(benchmark::State& st) {
  const QuestBook book = quest_book(0);
  for (auto _ : st) {
    XorShiftDraw draw(5);
    benchmark::DoNotOptimize(run_quest_scripts(book, {}, {}, 3, std::ref(draw), nullptr));
  }
}
BENCHMARK(BM_EndlessQuestScripts)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
