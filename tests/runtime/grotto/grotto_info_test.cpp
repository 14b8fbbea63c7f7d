/*
 * Checks how a treasure map and the tables give a grotto: style, look, floors, rank, boss, level,
 * name and spot. Most tests fill a Tables by hand with rows that cover qualities 0 to 255, so the
 * quality of the map does not decide the outcome. Ordinary grottos go through grotto_info, which
 * draws from a generator started at the seed, and legendary ones through legend_info, which also
 * takes a ParamSet.
 */
#include "runtime/grotto/grotto_info.hpp"

#include <gtest/gtest.h>

#include "tables_fixture.hpp"

namespace lumo::grotto {
namespace {

TreasureMap map_of(std::uint16_t seed, std::uint8_t quality = 30, std::uint8_t location = 1) {
  TreasureMap m;
  m.seed = seed;
  m.quality = quality;
  m.location = location;
  return m;
}

TEST(GrottoInfo, HandMadeGolden) {
  Tables t;
  t.lang = "en";
  t.styles = {{1, 2, 0}};
  t.looks = {{3, 100}};
  // Equal low and high ends fix the floors at 5 and the rank at 2 whatever is drawn. With no boss,
  // spot or name tables, those results stay empty or 0.
  t.floor_ranges = {{0, 255, 5, 5}};
  t.rank_ranges = {{0, 255, 2, 2}};
  const auto g = grotto_info(t, map_of(4660));
  EXPECT_EQ(g.style, (std::pair<std::uint8_t, std::uint8_t>{0, 1}));
  EXPECT_EQ(g.look, 3);
  EXPECT_EQ(g.floors, 5);
  EXPECT_EQ(g.rank, 2);
  EXPECT_EQ(g.boss, 0);
  EXPECT_EQ(g.boss_index, 0);
  EXPECT_EQ(g.level, 9);
  EXPECT_EQ(g.gen_state, 0x41818D59U);
  EXPECT_EQ(g.seed, 4660);
  EXPECT_FALSE(g.spot);
  EXPECT_TRUE(g.name.empty());
}

// Counts the draws of a grotto by the state it leaves.
std::uint32_t draws_for(const Tables& t, std::uint16_t seed) {
  const auto g = grotto_info(t, map_of(seed));
  // Replays the sequence from the seed until it reaches the state the grotto ended in. The limit
  // of 1000 ends the search if that state does not come up.
  GenState gen{seed, 0};
  while (gen.state != g.gen_state && gen.draws < 1000) gen.draw();
  return gen.draws;
}

TEST(GrottoInfo, DrawsOfStylesAndExtras) {
  Tables t;
  t.styles = {{1, 1, 0}, {2, 2, 0}, {3, 3, 0}};
  EXPECT_EQ(draws_for(t, 99), 5U);  // three styles, the look, the level
  t.styles.clear();
  // Eleven rows add no draws: the 2 left are the look and the level. With twelve rows each extra
  // takes one draw, 2 + 12 = 14.
  t.extra_ranges.assign(11, ExtraRange{0, 1, 3});
  EXPECT_EQ(draws_for(t, 99), 2U);
  t.extra_ranges.assign(12, ExtraRange{0, 1, 3});
  EXPECT_EQ(draws_for(t, 99), 14U);
  const auto g = grotto_info(t, map_of(99));
  for (const auto e : g.extras) {
    EXPECT_GE(e, 1);
    EXPECT_LE(e, 3);
  }
}

TEST(GrottoInfo, LevelBounds) {
  Tables t;
  t.floor_ranges = {{0, 255, 1, 1}};
  t.rank_ranges = {{0, 255, 1, 1}};
  t.boss_ranges = {{0, 255, 1, 1}};
  t.bosses = {{0, 77, 1}};
  int lowest = 99;
  for (std::uint16_t s = 0; s < 200; ++s) lowest = std::min<int>(lowest, grotto_info(t, map_of(s)).level);
  EXPECT_EQ(lowest, 1);
  // Large floors and ranks reach the upper bound: all 50 seeds give exactly 99.
  t.floor_ranges = {{0, 255, 20, 20}};
  t.rank_ranges = {{0, 255, 18, 18}};
  for (std::uint16_t s = 0; s < 50; ++s) EXPECT_EQ(grotto_info(t, map_of(s)).level, 99);
}

TEST(GrottoInfo, BossSpans) {
  Tables t;
  t.bosses = {{0, 300, 1}, {0, 301, 3}};
  // Boss indices count from 1, so bosses[0] has index 1. Index 0 has no weight, which leaves 300
  // as the one possible result.
  t.boss_ranges = {{0, 255, 0, 1}};  // a span from 0: index 0 is an empty entry
  for (std::uint16_t s = 0; s < 40; ++s) {
    const auto g = grotto_info(t, map_of(s));
    EXPECT_EQ(g.boss, 300);
    EXPECT_EQ(g.boss_index, 1);
  }
  t.boss_ranges = {{0, 255, 2, 1}};  // empty span: one draw, no boss
  EXPECT_EQ(grotto_info(t, map_of(5)).boss, 0);
  EXPECT_EQ(draws_for(t, 5), 3U);
  // Indices 1 and 2 weigh 1 and 3, so boss 301 should come up in about 150 of 200 seeds; the check
  // asks for more than 100.
  t.boss_ranges = {{0, 255, 1, 9}};  // past the list: weight 0
  int seen301 = 0;
  for (std::uint16_t s = 0; s < 200; ++s) seen301 += grotto_info(t, map_of(s)).boss == 301 ? 1 : 0;
  EXPECT_GT(seen301, 100);
}

TEST(GrottoInfo, PickWithNegativeSpans) {
  GenState g{4660, 0};                          // first value 19915
  // The divisor d is high - low + 1, here 4 - 5 + 1 = 0. The low end must be returned without
  // dividing, as a remainder by 0 is undefined.
  EXPECT_EQ(pick(RangeRow{0, 0, 5, 4}, g), 5);  // d = 0
  GenState h{4660, 0};
  EXPECT_EQ(pick(RangeRow{0, 0, 5, 3}, h), 5);  // d = −1
  GenState k{4660, 0};
  // Here d = 7 - 10 + 1 = -2 and 19915 % -2 is 1, so the result is 11.
  EXPECT_EQ(pick(RangeRow{0, 0, 10, 7}, k), 10 + 19915 % -2);  // truncating remainder
}

TEST(GrottoInfo, NameOrderAndSameMapSameGrotto) {
  auto t = test::full_tables();
  auto m = map_of(4660, 30, 2);
  const auto en = grotto_info(t, m);
  ASSERT_TRUE(en.spot);
  EXPECT_EQ(en.spot->code, "cd");
  const std::string cave = en.look == 3 ? "Cave " : "Hole ";
  EXPECT_EQ(en.name, "Dark " + cave + "of Ice");
  // French, Italian and Spanish put the place before the adjective; English and German put the
  // adjective first.
  for (const char* lang : {"fr", "it", "es"}) {
    t.lang = lang;
    EXPECT_EQ(grotto_info(t, m).name, cave + "Dark of Ice") << lang;
  }
  t.lang = "de";
  EXPECT_EQ(grotto_info(t, m).name, en.name);
  // The chosen flag, the state and the discoverer must not influence the grotto.
  auto other = m;
  other.chosen = true;
  other.state = 3;
  other.discoverer = "X";
  const auto a = grotto_info(t, m);
  const auto b = grotto_info(t, other);
  EXPECT_EQ(a.name, b.name);
  EXPECT_EQ(a.gen_state, b.gen_state);
  EXPECT_EQ(a.level, b.level);
  EXPECT_FALSE(grotto_info(t, map_of(1, 30, 3)).spot);
}

TEST(GrottoInfo, LegendaryGrotto) {
  const auto t = test::full_tables();
  ParamSet params;
  // Level n reads row n - 1, so level 1 uses rows[0] and level 50 uses rows[49]. The two rows
  // differ in boss and loot picks, which shows which one was read.
  params.rows[0].boss_pick = 0;
  params.rows[0].loot_row = 0;
  params.rows[49].boss_pick = 5;
  params.rows[49].loot_row = 12;
  TreasureMap m;
  m.kind = 2;
  m.quality = 5;
  m.location = 1;
  const auto low = legend_info(t, m, params);
  ASSERT_TRUE(low);
  EXPECT_EQ(low->level, 1);
  EXPECT_EQ(low->boss, 500);
  EXPECT_EQ(low->name, "Old Lair");
  EXPECT_EQ(low->boss_loot[0].item, 20);
  EXPECT_EQ(low->look, 1);
  EXPECT_EQ(low->floors, 1);
  m.legend_level = 50;
  const auto mid = legend_info(t, m, params);
  EXPECT_EQ(mid->boss, 502);
  EXPECT_EQ(mid->boss_loot[0].item, 29);
  // The tables have no legendary grotto for this quality, so the result is empty.
  m.quality = 6;
  EXPECT_FALSE(legend_info(t, m, params));
  std::array<TreasureSlots, 10> rows{};
  rows[3][1] = {5, 5};
  clear_treasure_rows(rows);
  EXPECT_EQ(rows[3][1], (Treasure{}));
}

}  // namespace
}  // namespace lumo::grotto
