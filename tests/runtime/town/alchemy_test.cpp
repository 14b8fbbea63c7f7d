/*
 * Drives the alchemy screens key by key and checks the effects they return: saving, taking
 * ingredients, giving the product, and marking recipes as learnt and made. The pure parts, reading
 * recipes from a table, matching a pot and computing a chance, are tested on their own first. The
 * screen tests share a small recipe book, a bag and a fixed random seed, so each result can be
 * predicted exactly. An Alchemy keeps its state and its random sequence between updates, so the
 * order and number of keys matter.
 */
#include "runtime/town/alchemy.hpp"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "config/language.hpp"
#include "runtime/town/script.hpp"
#include "support/cfgbin_writer.hpp"
#include "support/fake_party_tables.hpp"

namespace lumo::town::alchemy {
namespace {

using K = Effect::Kind;
using lumo::test::raw_float;
using lumo::test::raw_int;
using lumo::test::raw_str;

constexpr std::uint32_t A = 10, B = 11, C = 12, HERB = 20, ELIXIR = 21, GEM = 22;

class AlchemyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    config::apply_language(config::Language::builtin(config::Lang::Fr));
    for (const std::uint32_t id : {A, B, C, HERB, ELIXIR, GEM}) tables.add(id, 8);
  }

  // Leaves the chance fields at their defaults; book sets them where a bonus needs them.
  static Recipe recipe(std::int32_t number, std::uint32_t product,
                       std::vector<std::pair<std::int32_t, std::int32_t>> ingredients,
                       std::optional<std::int32_t> bonus = std::nullopt) {
    Recipe r;
    r.number = number;
    r.product = static_cast<std::int32_t>(product);
    r.ingredients = std::move(ingredients);
    r.bonus = bonus;
    return r;
  }

  // Recipe 1 makes a herb of A + 2 B; recipe 2 an elixir of C, with the
  // gem of recipe 3 as its bonus at `bonus_chance` percent.
  std::vector<Recipe> book(std::int32_t bonus_chance = 100) const {
    // Its ingredient, item 99, is in none of the bags used here, so the gem can come out solely as
    // the bonus of recipe 2. Equal statistic bounds make an empty range, which takes the high
    // chance, so bonus_chance applies whatever the statistic is.
    Recipe gem = recipe(3, GEM, {{99, 1}});
    gem.chance_stat = 1;
    gem.chance_low = 0;
    gem.chance_high = bonus_chance;
    gem.stat_low = 0;
    gem.stat_high = 0;
    return {recipe(1, HERB, {{A, 1}, {B, 2}}), recipe(2, ELIXIR, {{C, 1}}, 3), gem};
  }

  // The 1 before room is the random seed, which the golden rolls further down depend on. Without a
  // room function the bag sets no limit on what can be made.
  Alchemy open(std::vector<Recipe> recipes, std::map<std::uint32_t, std::uint32_t> bag,
               std::set<std::int32_t> known = {1, 2}, const Room& room = nullptr) const {
    return Alchemy::open(std::move(recipes), {test::numbered(0, 60), test::numbered(0, 5)}, tables, "Eda", true,
                         std::move(known), std::move(bag), {50, 0, 0, 0, 0, 0, 0, 0, 0}, 1, room);
  }

  lumo::test::FakePartyTables tables;
};

TEST_F(AlchemyTest, ReadingRecipes) {
  lumo::test::CfgBinWriter w;
  const auto s = raw_str(w.string("x"));
  // Seventeen values are the least a recipe needs: number, product, three pairs of item and count,
  // the chance fields, and the bonus at index 16.
  std::vector<lumo::test::RawValue> v(17, raw_int(0));
  v[0] = raw_int(7);
  // 3e9 is more than a 32-bit signed integer can hold (2147483647), so the value must stop at that
  // limit; a plain conversion would be undefined.
  v[1] = raw_float(3e9F);
  v[2] = raw_int(A);
  v[3] = raw_int(2);
  v[4] = raw_int(B);
  v[5] = raw_int(0);  // dropped: no count
  v[6] = s;           // a text reads −1: dropped
  v[7] = raw_int(1);
  v[8] = raw_int(0xFFFFFFFFU);  // −1 reads as no statistic
  // NaN has no integer value, and reads as 0.
  v[9] = raw_float(std::numeric_limits<float>::quiet_NaN());
  v[16] = raw_int(5);
  w.entry(103, v);
  w.entry(103, std::vector<lumo::test::RawValue>(16, raw_int(1)));  // too short
  w.entry(102, v);
  const auto table = formats::CfgBin::parse(w.build());
  ASSERT_TRUE(table);
  const auto got = read_recipes(*table);
  ASSERT_EQ(got.size(), 1U);
  EXPECT_EQ(got[0].number, 7);
  EXPECT_EQ(got[0].product, std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(got[0].ingredients, (std::vector<std::pair<std::int32_t, std::int32_t>>{{A, 2}}));
  EXPECT_EQ(got[0].chance_stat, 0);
  EXPECT_EQ(got[0].chance_low, 0);
  EXPECT_EQ(got[0].bonus, 5);
}

TEST_F(AlchemyTest, MatchingThePot) {
  // A match gives the index of the recipe and how many times the pot makes it. Every ingredient
  // must give the same factor: A 2 and B 4 make recipe 0 twice, while A 2 with B 3 would be 2 and
  // 1.5 times. The order in the pot is free, but an item listed twice, a missing ingredient or an
  // empty pot matches nothing.
  const std::vector<Recipe> rs = book();
  const struct {
    Pot pot;
    std::optional<std::pair<std::size_t, std::uint32_t>> match;
  } rows[] = {
      {{{A, 2}, {B, 4}}, std::pair<std::size_t, std::uint32_t>{0, 2}},
      {{{B, 2}, {A, 1}}, std::pair<std::size_t, std::uint32_t>{0, 1}},
      {{{A, 2}, {B, 3}}, std::nullopt},
      {{{A, 1}, {A, 1}}, std::nullopt},
      {{{C, 3}, {C, 3}}, std::nullopt},
      {{{C, 3}}, std::pair<std::size_t, std::uint32_t>{1, 3}},
      {{{A, 1}}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const auto& r : rows) EXPECT_EQ(match_pot(rs, r.pot), r.match);
}

TEST_F(AlchemyTest, Chances) {
  Recipe b;
  b.chance_stat = 1;
  // The chance grows in a straight line over the statistic's range: with 10 to 90 over 0 to 100, a
  // statistic of 50 gives 10 + 80 × 50 / 100 = 50. Outside the range the statistic counts as the
  // nearer bound, so 5000 gives 90.
  const struct {
    std::int32_t low, high, stat_low, stat_high, stat;
    std::int64_t chance;
  } rows[] = {
      {10, 90, 0, 100, 50, 50},
      {10, 90, 0, 100, -500, 10},
      {10, 90, 0, 100, 5000, 90},
      {30, 70, 5, 5, 99, 70},   // an empty range takes the high chance
      {90, 10, 0, 100, 0, 90},  // bounds given the other way round
      {std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(),
       std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(), 0, 49},
      {0, 0, 0, 0, 0, 0},
  };
  for (const auto& r : rows) {
    b.chance_low = r.low;
    b.chance_high = r.high;
    b.stat_low = r.stat_low;
    b.stat_high = r.stat_high;
    const std::int64_t g = chance(b, r.stat);
    EXPECT_GE(g, 0);
    EXPECT_LE(g, 100);
    // The row with the extreme bounds is checked for staying within 0 to 100. Its differences do
    // not fit in 32 bits, so the sums need a wider type.
    if (r.low != std::numeric_limits<std::int32_t>::min()) {
      EXPECT_EQ(g, r.chance) << r.low << " " << r.stat;
    }
  }
  // Without a statistic there is nothing to roll against, and success is certain.
  b.chance_stat = 0;
  EXPECT_EQ(chance(b, 0), 100);
}

TEST_F(AlchemyTest, MakingAKnownRecipe) {
  // The bag allows two herbs: 3 A would do for three, but 4 B at 2 each do for two. The first
  // Learn and Made pair names the recipe that was brewed, the second the one whose product came
  // out. With no bonus both are recipe 1.
  Alchemy a = open(book(), {{A, 3}, {B, 4}});
  // Main → recipes → the herb (twice possible: ask how many) → 2 → OK → Oui.
  const auto t =
      test::drive<Effect>(a, "yyyyyrdyyyyyy", [&](const input::Input& in) { return a.update(in, 1, "Eda"); });
  EXPECT_EQ(t.effects, (std::vector<Effect>{{K::Save},
                                            {K::Take, A, 2},
                                            {K::Take, B, 4},
                                            {K::Give, HERB, 2},
                                            {K::Learn, 0, 0, 1},
                                            {K::Made, 0, 0, 1},
                                            {K::Learn, 0, 0, 1},
                                            {K::Made, 0, 0, 1}}));
  EXPECT_EQ(t.pages, (std::vector<std::string>{"L0", "L1", "L6", "L7", "L10", "L26", "L56", "L33"}));
  EXPECT_EQ(a.state(), Alchemy::State::Again);
}

TEST_F(AlchemyTest, TheQuantityRowFollowsRightThenLeft) {
  using input::Action;
  using Keys = std::vector<std::vector<Action>>;
  // Each inner list holds the keys pressed in one frame. The quantity starts at 1, so twelve
  // frames of Right would reach 13 without the limit of 9.
  const struct {
    const char* name;
    Keys frames;
    std::uint32_t quantity;
  } rows[] = {
      {"Right twice", {{Action::Right}, {Action::Right}}, 3},
      {"Left stops at one", {{Action::Left}, {Action::Left}}, 1},
      {"Right past the most that can be made", Keys(12, {Action::Right}), 9},
      {"Right and Left in one frame go up, then down", {{Action::Right}, {Action::Right, Action::Left}}, 2},
  };
  for (const auto& r : rows) {
    // Nine herbs can be made: A × 1 and B × 2 from 9 A and 18 B.
    Alchemy a = open(book(), {{A, 9}, {B, 18}});
    // Five confirmations lead from the first page to the quantity menu; the check on the state
    // below fails early if that path changes.
    for (int f = 0; f < 5; ++f) (void)a.update(test::ok(), 1, "Eda");
    ASSERT_EQ(a.state(), Alchemy::State::RecipeQuantity) << r.name;
    ASSERT_TRUE(a.menu) << r.name;
    for (const auto& frame : r.frames) {
      // A new Input for each frame, so that a key pressed in one frame is not still down in the
      // next.
      input::Input in{input::Bindings{}};
      for (const Action k : frame) in.press(k);
      (void)a.update(in, 1, "Eda");
    }
    ASSERT_TRUE(a.menu) << r.name;
    EXPECT_EQ(a.menu->rows[0].first, fmt::format("◀ {} ▶", r.quantity)) << r.name;
  }
  // At the most: Right and Left in the same frame leave one below it.
  Alchemy a = open(book(), {{A, 9}, {B, 18}});
  for (int f = 0; f < 5; ++f) (void)a.update(test::ok(), 1, "Eda");
  for (int f = 0; f < 10; ++f) (void)a.update(test::keys({Action::Right}), 1, "Eda");
  (void)a.update(test::keys({Action::Right, Action::Left}), 1, "Eda");
  ASSERT_TRUE(a.menu);
  EXPECT_EQ(a.menu->rows[0].first, "◀ 8 ▶");
}

TEST_F(AlchemyTest, NoRoomForTheProduct) {
  // The bag holds 99 herbs and no slot is free: the herb's row is disabled.
  const Room none_for_herbs = [](std::uint32_t item) { return item == HERB ? 0U : 99U; };
  Alchemy a = open(book(), {{A, 3}, {B, 4}}, {1}, none_for_herbs);
  const auto step = [&](char k) { return a.update(test::key(k), 1, "Eda"); };
  (void)step('y');
  (void)step('y');
  (void)step('y');
  ASSERT_TRUE(a.menu);
  EXPECT_EQ(a.menu->rows[0], (std::pair<std::string, bool>{"item 20", false}));
  // Confirming a disabled row returns no effects and leaves the menu open. The possible count is 0
  // although the ingredients would do for two herbs.
  EXPECT_TRUE(step('y').second.empty());
  EXPECT_TRUE(a.menu);
  EXPECT_EQ(a.possible(0), 0U);

  // A free pot that would make herbs is refused before anything is taken.
  Alchemy free = open(book(), {{A, 3}, {B, 4}}, {}, none_for_herbs);
  // Main → pot: A ×1 → OK; B → ×2 → OK; the OK row (after A and B).
  const auto t = test::drive<Effect>(free,
                                     "ydyy"
                                     "yydyy"
                                     "dyyrdyy"
                                     "ddy"
                                     "y",
                                     [&](const input::Input& in) { return free.update(in, 1, "Eda"); });
  // Not even the Save is returned, so a refused brew leaves nothing for the caller to carry out or
  // undo.
  EXPECT_TRUE(t.effects.empty());
  EXPECT_NE(std::find_if(t.pages.begin(), t.pages.end(),
                         [](const std::string& p) { return p.find("sac est plein") != std::string::npos; }),
            t.pages.end());
}

TEST_F(AlchemyTest, FreePotMakesAndTeaches) {
  // No recipe is known at the start, so this brew has to find recipe 2 by its ingredients and
  // teach it.
  Alchemy a = open(book(), {{C, 2}}, {});
  const auto step = [&](char k) { return a.update(test::key(k), 1, "Eda"); };
  for (const char k : std::string("ydyy")) (void)step(k);  // Main → the free pot
  ASSERT_TRUE(a.menu);
  ASSERT_EQ(a.menu->rows.size(), 3U);
  EXPECT_EQ(a.menu->rows[1], (std::pair<std::string, bool>{"OK", false}));  // the pot is empty
  for (const char k : std::string("yyrdyy")) (void)step(k);                 // C ×2 into the pot
  EXPECT_EQ(a.pot(), (Pot{{C, 2}}));
  ASSERT_TRUE(a.panel());
  EXPECT_EQ(*a.panel(), (std::vector<std::string>{"Dans la marmite :", "  item 12 ×2"}));
  std::vector<Effect> effects;
  // Moves to the OK row and confirms until the first effects arrive, then stops, so that the list
  // holds the effects of a single brew. The gem replaces the elixir in the same number: 2 C make 2
  // gems.
  for (const char k : std::string("dyyyyyyyyyyyyy")) {
    const auto [open, e] = step(k);
    effects.insert(effects.end(), e.begin(), e.end());
    if (!effects.empty()) break;
  }
  // The bonus is sure at 100 %: the gem is made, both recipes are learnt.
  EXPECT_EQ(effects, (std::vector<Effect>{{K::Save},
                                          {K::Take, C, 2},
                                          {K::Give, GEM, 2},
                                          {K::Learn, 0, 0, 2},
                                          {K::Made, 0, 0, 2},
                                          {K::Learn, 0, 0, 3},
                                          {K::Made, 0, 0, 3}}));
}

TEST_F(AlchemyTest, GoldenRollsOfSeedOne) {
  // Seed 1 rolls 65, 97, 51, 43, 45, 56: a chance of 52 succeeds on the third to fifth.
  Alchemy a = open(book(52), {{C, 10}}, {2});
  std::vector<bool> made_gem;
  const auto step = [&](char k) { return a.update(test::key(k), 1, "Eda"); };
  for (int round = 0; round < 6; ++round) {
    // Main → recipes → the elixir → how many: 1 → OK → through the chance pages → Oui.
    for (int i = 0; i < 40 && a.state() != Alchemy::State::RecipeQuantity; ++i) (void)step('y');
    for (int i = 0; i < 3 && !a.menu; ++i) (void)step('y');
    (void)step('d');
    std::vector<Effect> effects;
    for (int i = 0; i < 20 && effects.empty(); ++i) {
      auto [open, e] = step('y');
      effects = e;
    }
    ASSERT_GE(effects.size(), 3U) << round;
    // The effects come as Save, Take, Give, so index 2 is the product: the gem when the roll
    // succeeded, otherwise the elixir.
    made_gem.push_back(effects[2].item == GEM);
    // Back to the main state, so that the next round begins from the same place.
    for (int i = 0; i < 20 && a.state() != Alchemy::State::Main; ++i) (void)step('y');
  }
  EXPECT_EQ(made_gem, (std::vector<bool>{false, false, true, true, true, false}));
}

}  // namespace
}  // namespace lumo::town::alchemy
