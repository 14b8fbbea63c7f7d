// The party's goods as the counters change them: room and giving over the bag
// and the pockets, the best level, and the abbey's changes applied so that
// nothing is created or lost.
#include "runtime/field/talk/party_goods.hpp"

#include <gtest/gtest.h>

#include "runtime/party/gear/inventory.hpp"
#include "support/fake_party_tables.hpp"

namespace lumo::field {
namespace {

constexpr std::uint32_t HERB = 1001;    // common, lives in the slots
constexpr std::uint32_t SEED = 1002;    // common, kept in the bag
constexpr std::uint32_t SHIELD = 1003;  // equipment
// The medal that renewing vocation 5 brings.
constexpr std::uint32_t MEDAL_5 = 18047;

using Pairs = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// Level n + 1 from 10 × n experience, up to level `top`.
std::vector<battle::data::LevelRow> level_rows(std::uint32_t top) {
  // Row n holds the experience needed for level n + 1: 40 reaches row 4, level 5, and 200 reaches
  // row 20, level 21.
  std::vector<battle::data::LevelRow> rows(top);
  for (std::uint32_t n = 0; n < top; ++n) rows[n][0] = static_cast<std::int32_t>(10 * n);
  return rows;
}

// Fills the first n slots; the others stay 0, which is an empty slot.
party::Pocket pocket_with(std::uint32_t id, std::size_t n) {
  party::Pocket p{};
  for (std::size_t k = 0; k < n; ++k) p[k] = id;
  return p;
}

class PartyGoods : public ::testing::Test {
 protected:
  void SetUp() override {
    tables.add(HERB, 8).add(SEED, 8).add(SHIELD, 3).add(MEDAL_5, 9);
    tables.records[SEED].to_bag = true;
    // Vocations 1 to 12 get level rows; 13 has none, which the last test relies on.
    for (std::uint32_t v = 1; v <= 12; ++v) tables.level_rows[v] = level_rows(99);
  }
  // A hero with one companion, Ina, of vocation 5 and with empty pockets.
  Saved with_companion() const {
    Saved s;
    s.party.push_back(party::Member::make("Ina", true, 5, Appearance::initial()));
    return s;
  }
  test::FakePartyTables tables;
};

TEST_F(PartyGoods, GivingFillsTheHerosSlotsThenTheBagAndCountsWhatFoundNoPlace) {
  // Room is the free slots plus what the bag can take up to 99 of an item. With six slots used, a
  // herb has 2 + 99 = 101 places, and of three herbs two go to the slots and one to the bag. A
  // seed with 98 in the bag has room for one, so two of three come back.
  const struct {
    const char* name;
    std::uint32_t item;
    Pairs bag;
    std::size_t hero_slots_used;
    std::uint32_t n;
    std::uint32_t room;
    std::uint32_t rest;
    Pairs bag_after;
    std::size_t hero_slots_after;
  } rows[] = {
      {"two free slots, then the bag", HERB, {}, 6, 3, 101, 0, {{HERB, 1}}, 8},
      {"a bag item ignores the slots", SEED, {{SEED, 98}}, 0, 3, 1, 2, {{SEED, 99}}, 0},
      {"everything full", HERB, {{HERB, 99}}, 8, 1, 0, 1, {{HERB, 99}}, 8},
      {"equipment to the bag", SHIELD, {}, 0, 2, 99, 0, {{SHIELD, 2}}, 0},
  };
  for (const auto& r : rows) {
    Saved s = with_companion();
    s.bag = r.bag;
    s.pocket = pocket_with(r.item == HERB ? HERB : SEED, r.hero_slots_used);
    EXPECT_EQ(hero_room(tables, s, r.item), r.room) << r.name;
    EXPECT_EQ(give_hero(tables, s, r.item, r.n), r.rest) << r.name;
    EXPECT_EQ(s.bag, r.bag_after) << r.name;
    EXPECT_EQ(8 - party::pocket_room(s.pocket), r.hero_slots_after) << r.name;
    EXPECT_TRUE(party::pocket_items(s.party[0].pocket).empty()) << r.name << ": never a companion's slots";
  }
}

TEST_F(PartyGoods, APurchaseFillsEveryMembersSlotsAndGivesBackTheRest) {
  // The bag's herbs and the hero's slots are full, which leaves only Ina's last two slots. Of
  // three bought herbs one comes back, and the party holds 99 + 2 = 101.
  Saved s = with_companion();
  s.bag = {{HERB, 99}};
  s.pocket = pocket_with(SEED, 8);
  s.party[0].pocket = pocket_with(SEED, 6);
  EXPECT_EQ(purchase_room(tables, s, HERB), 2U);
  EXPECT_EQ(hero_room(tables, s, HERB), 0U);
  EXPECT_EQ(put_bought(tables, s, HERB, 3), 1U);
  EXPECT_EQ(holding(s, HERB), 101U);
  EXPECT_EQ(s.party[0].pocket[7], HERB);
}

TEST_F(PartyGoods, TheBestLevelCountsTheHeroAndTheCompanionsStanding) {
  Saved s = with_companion();
  s.look.skyborn = false;
  s.hero_vocation = 1;
  s.exp = 40;            // level 5
  s.party[0].exp = 200;  // level 21
  EXPECT_EQ(best_level(tables, s), 21);
  s.party[0].hp = 0;
  EXPECT_EQ(best_level(tables, s), 5) << "a fallen companion does not count";
  s.party[0].hp.reset();
  s.look.skyborn = true;
  s.party.clear();
  // The hero's 40 experience is still there but does not count without a vocation.
  EXPECT_EQ(best_level(tables, s), 1) << "no vocation while skyborn";
}

TEST_F(PartyGoods, TheHerosVocationChangeKeepsTheExperienceOfEach) {
  Saved s;
  s.hero_vocation = 3;
  // More than the 980 that level 99 needs, so the level stays at the top row.
  s.exp = 1200;
  s.hp = 7;
  const auto candidates = abbey_candidates(tables, s);
  ASSERT_EQ(candidates.size(), 1U);
  EXPECT_EQ(candidates[0].levels[0], 1U);
  EXPECT_EQ(candidates[0].levels[3], 99U);
  EXPECT_EQ(candidates[0].levels[7], 1U);

  // Member 0 is the hero. The 1200 moves into hero_exps under vocation 3, and vocation 7, never
  // tried, starts from 0.
  EXPECT_TRUE(apply_abbey(tables, s, {0, 7})) << "the hero's model is rebuilt";
  EXPECT_EQ(s.hero_vocation, 7U);
  EXPECT_EQ(s.exp, 0U);
  EXPECT_EQ(s.hero_exps, (std::map<std::uint32_t, std::uint32_t>{{3, 1200}}));
  // The old HP are dropped with the vocation they belonged to.
  EXPECT_FALSE(s.hp);

  s.exp = 50;
  EXPECT_TRUE(apply_abbey(tables, s, {0, 3}));
  EXPECT_EQ(s.exp, 1200U);
  // hero_exps holds only the vocations not in use: 3 has left it to become current, and 7 is put
  // away with its 50.
  EXPECT_EQ(s.hero_exps, (std::map<std::uint32_t, std::uint32_t>{{7, 50}}));
}

TEST_F(PartyGoods, ARenewalGivesTheMedalToTheHeroOrChangesNothing) {
  const struct {
    const char* name;
    Pairs bag;
    bool renewed;
  } rows[] = {{"room for the medal", {}, true}, {"the bag full of that medal", {{MEDAL_5, 99}}, false}};
  for (const auto& r : rows) {
    Saved s = with_companion();
    party::Member& m = s.party[0];
    // 990 is enough for level 99 with these rows.
    m.exp = 990;
    m.mp = 3;
    s.bag = r.bag;
    const Saved before = s;
    EXPECT_EQ(abbey_candidates(tables, s)[1].medal_fits, r.renewed) << r.name;
    // Vocation 0 asks for a renewal. The result is false even when it succeeds, because it tells
    // whether the hero's model must be rebuilt, and Ina is a companion.
    EXPECT_FALSE(apply_abbey(tables, s, {1, 0})) << r.name;
    if (!r.renewed) {
      // The medal's place is settled before anything is touched: a refused renewal leaves the
      // whole save equal to the copy.
      EXPECT_EQ(s, before) << r.name;
      continue;
    }
    EXPECT_EQ(m.exp, 0U) << r.name;
    EXPECT_EQ(m.revocations.at(5), 1U) << r.name;
    EXPECT_FALSE(m.mp) << r.name;
    EXPECT_EQ(s.bag, (Pairs{{MEDAL_5, 1}})) << r.name;
    // The medal goes to the bag even though the renewed companion has free slots.
    EXPECT_TRUE(party::pocket_items(m.pocket).empty()) << r.name;
  }
}

TEST_F(PartyGoods, AChangeForNobodyOrNoVocationChangesNothing) {
  Saved s = with_companion();
  const Saved before = s;
  // With one companion only members 0 and 1 exist, so 2 is nobody.
  for (const town::abbey::Change c : {town::abbey::Change{2, 3}, town::abbey::Change{1, 13}}) {
    EXPECT_FALSE(apply_abbey(tables, s, c));
    EXPECT_EQ(s, before) << c.who << " " << c.vocation;
  }
}

}  // namespace
}  // namespace lumo::field
