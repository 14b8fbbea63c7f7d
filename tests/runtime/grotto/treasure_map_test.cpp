/*
 * Checks how treasure maps are drawn, stored in a list and written to or read from JSON. The roll
 * tests pass a GenState that the draws advance and count, so they can tell a drawn value from one
 * that was given. Fixed results such as seed 21468 hold for a default GenState and for draws taken
 * in the same order; adding or moving a draw changes them.
 */
#include "runtime/grotto/treasure_map.hpp"

#include <set>

#include <gtest/gtest.h>

#include "core/json_pull.hpp"
#include "core/json_write.hpp"

namespace lumo::grotto {
namespace {

// A zero quality, seed or location asks for a draw, three in all here; a given value is kept and
// costs none.
TEST(TreasureMapRoll, DrawsQualitySeedAndLocation) {
  GenState gen;
  const auto m = TreasureMap::roll(0, 0, 0, 1, 0, gen);
  EXPECT_EQ(m.quality, 2);
  EXPECT_EQ(m.seed, 21468);
  EXPECT_EQ(m.location, 25);
  EXPECT_EQ(gen.draws, 3U);
  EXPECT_EQ(m.state, 1);
  EXPECT_EQ(m.kind, 1);
  EXPECT_FALSE(m.chosen);

  GenState quiet;
  const auto given = TreasureMap::roll(248, 7, 9, 50, 3, quiet);
  EXPECT_EQ(quiet.draws, 0U);
  EXPECT_EQ(given.quality, 248);
  EXPECT_EQ(given.seed, 7);
  EXPECT_EQ(given.location, 9);

  GenState high;
  // 248 is the highest quality accepted as given. 249 is drawn anew, which takes the single draw,
  // as seed and location are given.
  EXPECT_NE(TreasureMap::roll(249, 7, 9, 1, 0, high).quality, 249);
  EXPECT_EQ(high.draws, 1U);
}

// Every r of a base gives a quality in the uneven spread the game has.
TEST(TreasureMapRoll, QualitySpreadOfABase) {
  // The level and bonus that set the base, with the lowest and highest quality it may give.
  struct Case {
    std::uint32_t level, bonus;
    int lo, hi;
  };
  for (const Case c : {Case{30, 0, 41, 48}, Case{99, 10, 179, 216}, Case{0, 0, 2, 2}}) {
    std::set<int> seen;
    for (std::uint32_t s = 0; s < 4000; ++s) {
      // The multiplier spreads the starting states apart; the second field starts the draw count
      // at zero.
      GenState g{s * 7919U, 0};
      seen.insert(TreasureMap::roll(0, 1, 1, c.level, c.bonus, g).quality);
    }
    EXPECT_EQ(*seen.begin(), c.lo) << c.level;
    EXPECT_EQ(*seen.rbegin(), c.hi) << c.level;
    // As many distinct values as the range holds means no gaps: 41 to 48 must give 8.
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(c.hi - c.lo + 1)) << c.level;
  }
}

// Locations run from 1 to a count that grows with quality, changing between 50 and 51 and between
// 80 and 81. With 3000 seeds the highest one drawn is the count itself.
TEST(TreasureMapRoll, LocationsByQuality) {
  // The location draws are the same r for all: its count alone changes.
  for (const auto& [quality, n] :
       std::vector<std::pair<std::uint8_t, int>>{{50, 47}, {51, 131}, {80, 131}, {81, 150}}) {
    int most = 0;
    for (std::uint32_t s = 0; s < 3000; ++s) {
      GenState g{s, 0};
      most = std::max<int>(most, TreasureMap::roll(quality, 1, 0, 1, 0, g).location);
    }
    EXPECT_EQ(most, n) << int{quality};
  }
}

TEST(TreasureMapRoll, LegendaryMap) {
  GenState gen;
  // Number 14 falls back to 1, whereas 13 below is kept; level 0 is raised to 1.
  const auto m = TreasureMap::legendary(14, 0, 1, 0, gen);
  EXPECT_EQ(m.kind, 2);
  EXPECT_EQ(m.quality, 1);
  EXPECT_EQ(m.legend_level, 1);
  EXPECT_EQ(m.seed, 0);
  EXPECT_EQ(m.location, 37);  // 21468 mod 47 + 1 on the second draw
  EXPECT_EQ(gen.draws, 2U);
  GenState again;
  const auto n = TreasureMap::legendary(13, 99, 1, 0, again);
  EXPECT_EQ(n.quality, 13);
  EXPECT_EQ(n.legend_level, 99);
}

TEST(MapList, HoldsNinetyNine) {
  MapList list;
  for (int i = 0; i < 99; ++i) ASSERT_TRUE(list.add(TreasureMap{}));
  // A full list refuses the map and stays as it was.
  EXPECT_FALSE(list.add(TreasureMap{}));
  EXPECT_EQ(list.maps.size(), 99U);
}

TEST(TreasureMapJson, WritesTenKeysAndReadsDefaults) {
  TreasureMap m;
  m.discoverer = "Ana";
  m.seed = 4660;
  m.quality = 30;
  m.location = 5;
  const std::string text = core::json::to_text(m, core::json::Writer::Style::Compact);
  EXPECT_EQ(text, R"({"state":1,"kind":1,"chosen":false,"discoverer":"Ana","conqueror":"","location":5,)"
                  R"("loot_taken":0,"quality":30,"legend_level":0,"seed":4660})");
  EXPECT_EQ(core::json::from_text<TreasureMap>(text).value(), m);

  // These five keys are the required ones; the other five take their defaults.
  const auto short_form =
      core::json::from_text<TreasureMap>(R"({"seed":9,"quality":2,"location":1,"kind":1,"state":2})");
  ASSERT_TRUE(short_form) << short_form.error().to_string();
  EXPECT_EQ(short_form->seed, 9);
  EXPECT_EQ(short_form->state, 2);
  EXPECT_TRUE(short_form->discoverer.empty());
  EXPECT_EQ(short_form->legend_level, 0);

  struct Bad {
    const char* text;
    const char* error;
  };
  // In turn: a required key left out, a key given twice, a number too large for its 8-bit field,
  // and an array with fewer than ten elements.
  for (const Bad b :
       {Bad{R"({"state":1,"kind":1,"location":1,"quality":2})", "missing field `seed`"},
        Bad{R"({"state":1,"state":1,"kind":1,"location":1,"quality":2,"seed":1})", "duplicate field `state`"},
        Bad{R"({"state":256,"kind":1,"location":1,"quality":2,"seed":1})", "256"},
        Bad{R"([1, 1, false])", "struct TreasureMap with 10 elements"}}) {
    const auto r = core::json::from_text<TreasureMap>(b.text);
    ASSERT_FALSE(r) << b.text;
    EXPECT_NE(r.error().to_string().find(b.error), std::string::npos) << r.error().to_string();
  }
  // An array is read by position, in the order in which the keys are written, so the seed comes
  // last.
  const auto array = core::json::from_text<TreasureMap>(R"([2, 1, true, "A", "B", 3, 4, 5, 6, 7])");
  ASSERT_TRUE(array) << array.error().to_string();
  EXPECT_EQ(array->seed, 7);
  EXPECT_EQ(array->conqueror, "B");
}

}  // namespace
}  // namespace lumo::grotto
