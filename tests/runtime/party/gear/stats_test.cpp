/*
 * Checks how a fighter's battle numbers are worked out from a profile or a party member.
 * FakePartyTables holds the level rows, spells, items and panels in memory, so each expected sum
 * can be followed from the values set in the test. An ordinary fighter adds up level row, seeds,
 * items and skill panels, and the totals are then clamped; an attendant with a sheet takes its
 * base numbers from there instead.
 */
#include "runtime/party/gear/stats.hpp"

#include <gtest/gtest.h>

#include "support/fake_party_tables.hpp"

namespace lumo::party {
namespace {

using battle::data::LevelRow;
using test::FakePartyTables;

// A signed 10-bit field at `first`.
constexpr std::uint32_t s10(std::int32_t v, unsigned first) {
  // The mask cuts a negative value to ten bits so that it cannot spill into the fields above: -30
  // is stored as 994.
  return (static_cast<std::uint32_t>(v) & 0x3FFU) << first;
}

// Vocation 1: three levels at 10, 100 and 1000 experience.
FakePartyTables stat_tables() {
  FakePartyTables t;
  // exp, attack, defense, agility, deftness, charm, might, mending, max HP, max MP, unread
  t.level_rows[1] = {LevelRow{10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 0},
                     LevelRow{100, 21, 22, 23, 24, 25, 26, 27, 28, 29, 0},
                     LevelRow{1000, 31, 32, 33, 34, 35, 36, 37, 38, 39, 0}};
  // Pairs of level and spell, deliberately not in level order: at level 2 the result is 500 and
  // 502, so the row for level 3 is passed over without ending the scan.
  t.spell_rows[1] = {{1, 500}, {3, 501}, {2, 502}};
  return t;
}

Profile profile(std::uint32_t exp) {
  Profile p;
  p.name = "Ana";
  p.vocation = 1;
  p.exp = exp;
  p.look.body = BARE;
  p.look.legs = BARE;
  p.look.feet = BARE;
  p.look.weapon = 0;
  return p;
}

TEST(Stats, LevelsAndExperienceToTheNext) {
  const FakePartyTables t = stat_tables();
  struct Case {
    std::uint32_t exp, level;
    std::optional<std::uint32_t> next;
  };
  // A row's experience is what its level needs, but level 1 is also the floor: 0 and 9 are level 1
  // while still counting towards the first row's 10. Reaching a threshold exactly is enough, and
  // past the last row there is no next.
  for (const Case& c : {Case{0, 1, 10}, Case{9, 1, 1}, Case{10, 1, 90}, Case{100, 2, 900}, Case{999, 2, 1},
                        Case{1000, 3, std::nullopt}, Case{4294967295U, 3, std::nullopt}}) {
    EXPECT_EQ(level(t, 1, c.exp), c.level) << c.exp;
    EXPECT_EQ(to_next(t, 1, c.exp), c.next) << c.exp;
  }
  // Vocation 7 has no level rows: it stays at level 1, and its fighter gets the lowest values, 1
  // for maximum HP and 0 for attack.
  EXPECT_EQ(level(t, 7, 500), 1U);
  EXPECT_EQ(to_next(t, 7, 500), std::nullopt);
  const battle::Fighter none = fighter(t, [] {
    Profile p = profile(0);
    p.vocation = 7;
    return p;
  }());
  EXPECT_EQ(none.level, 1U);
  EXPECT_EQ(none.max_hp, 1);
  EXPECT_EQ(none.attack, 0);
}

TEST(Stats, FighterSumsTheLevelItemsSeedsAndSkills) {
  FakePartyTables t = stat_tables();
  ItemData ring;
  ring.words[7] = s10(5, 0) | s10(-30, 10) | s10(7, 20);    // deftness, agility, might
  ring.words[8] = s10(3, 0) | s10(-100, 10) | s10(2, 20);   // mending, max HP, max MP
  ring.words[9] = s10(1, 0) | s10(40, 10) | s10(-5, 20);    // charms 0-2
  ring.words[10] = s10(0, 0) | s10(0, 10) | s10(-500, 20);  // charms 3-5
  t.add(30001, 7, ring);
  // The sixth look word packs attack 6 in its low ten bits and defense 4 in the next ten.
  t.looks[30001] = {0, 0, 0, 0, 0, 6U | (4U << 10), 0, 0};
  t.add(30100, 1);
  t.looks[30100] = {0, 0, 0, 0, 0, 0, 25, 0};  // parry 2.5
  t.pieces[30100] = battle::Piece{.id = 30100};
  SkillPanel strong{.bonus_kind = 2, .id = 34, .points = 0, .bonus = 4, .tree = 15};
  SkillPanel charm{.bonus_kind = 10, .id = 35, .points = 0, .bonus = 2, .tree = 15};
  // This panel needs 0 points, so it counts although tree 16 has none spent.
  SkillPanel guard{.bonus_kind = 0, .id = 36, .points = 0, .bonus = 3, .tree = 16};
  t.panel_list = {strong, charm, guard};

  Profile p = profile(150);
  p.look.worn = {30001};
  p.extra = 30100;
  // Seeds run in another order than the level rows: attack, agility, defense, deftness, charm,
  // mending, might, max HP, max MP. So defense gets 3 and agility 2.
  p.seeds = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  p.skills.trees[15] = 1;
  p.skills.trees[16] = 0;
  p.hp = 5000;
  const battle::Fighter f = fighter(t, p);
  EXPECT_EQ(f.level, 2U);
  EXPECT_EQ(f.attack, 21 + 4 + 1 + 6);
  EXPECT_EQ(f.defense, 22 + 3 + 4);
  EXPECT_EQ(f.agility, 0);  // 23 + 2 - 30 clamps to 0
  EXPECT_EQ(f.deftness, 24 + 4 + 5);
  EXPECT_EQ(f.might, 26 + 7 + 7);
  EXPECT_EQ(f.mending, 27 + 6 + 3);
  EXPECT_EQ(f.max_hp, 1);  // 28 + 8 - 100
  // The stored 5000 is cut to the maximum, which is itself raised from -64 to 1. MP was not set
  // and so starts full.
  EXPECT_EQ(f.hp, 1);
  EXPECT_EQ(f.max_mp, 29 + 9 + 2);
  EXPECT_EQ(f.mp, f.max_mp);
  EXPECT_EQ(f.charm, 25 + 2 + 5 + 40);  // the largest charm, not their sum
  // Each entry is 25 + 2 + 5 = 32 plus one of the ring's six values, clamped: 32 - 5 is 27, and 32
  // - 500 becomes 0.
  EXPECT_EQ(charms(t, p), (std::array<std::int32_t, 6>{33, 72, 27, 32, 32, 0}));
  EXPECT_EQ(f.spells, (std::vector<std::uint32_t>{500, 502}));
  ASSERT_TRUE(f.gear.shield);
  EXPECT_FLOAT_EQ(f.gear.parry, 2.5F + 4 + 3);  // panels 34 and 36 guard a shield bearer
  EXPECT_EQ(f.gear.pieces.size(), 1U);
  EXPECT_FALSE(f.fixed);

  // Without the shield the panels' parry goes too, not just the shield's own 2.5.
  p.extra.reset();
  EXPECT_FLOAT_EQ(fighter(t, p).gear.parry, 0.0F);
  // Current HP may be 0, unlike maximum HP, which never falls below 1 here.
  p.hp = 0;
  EXPECT_EQ(fighter(t, p).hp, 0);
}

TEST(Stats, ExtremeSeedsSaturate) {
  const FakePartyTables t = stat_tables();
  Profile p = profile(5000);
  // Adding a level row to these seeds would overflow 32 bits; the sum must end at 999 and not wrap
  // to a negative number.
  p.seeds.fill(INT32_MAX);
  p.hp = INT32_MIN;
  p.mp = INT32_MAX;
  battle::Fighter f = fighter(t, p);
  for (const std::int32_t v :
       {f.attack, f.defense, f.agility, f.deftness, f.might, f.mending, f.max_hp, f.max_mp, f.charm})
    EXPECT_EQ(v, 999);
  EXPECT_EQ(f.hp, 0);
  EXPECT_EQ(f.mp, 999);
  p.seeds.fill(-INT32_MAX);
  f = fighter(t, p);
  EXPECT_EQ(f.max_hp, 1);
  EXPECT_EQ(f.attack, 0);
  EXPECT_EQ(f.charm, 0);
}

TEST(Stats, AttendantsFightFromTheirSheet) {
  FakePartyTables t = stat_tables();
  map::companion::Attendant sheet;
  sheet.model = "Guard";
  sheet.value_4 = 3;
  sheet.value_5 = 12;
  // Same order as the seeds: 50 is attack, 40 agility, 30 defense. The fifth, 2000, is charm and
  // is clamped to 999.
  sheet.numbers = {50, 40, 30, 20, 2000, 10, 60, 300, 5};
  t.sheets[2] = sheet;
  ItemData boots;
  boots.words[8] = s10(7, 10);
  t.add(12000, 6, boots);
  Member m = Member::make("Ana", true, 1, {});
  m.look.body = BARE;
  m.look.legs = BARE;
  m.look.feet = BARE;
  m.look.weapon = 0;
  m.look.worn = {12000};
  m.head = 12000;  // not counted for a guest
  // Would add 100 to each number; the guest's attack of 50 below shows that seeds are left out.
  // Worn items still count: 300 + 7 maximum HP.
  m.seeds.by_vocation[1].fill(100);
  m.attendant = 2;
  m.hp = 20;
  EXPECT_EQ(level(t, m), 12U);
  battle::Fighter f = fighter(t, m);
  EXPECT_EQ(f.name, "Guard");
  EXPECT_TRUE(f.masculine);
  EXPECT_EQ(f.vocation, 3U);
  EXPECT_EQ(f.level, 12U);
  EXPECT_EQ(f.attack, 50);
  EXPECT_EQ(f.agility, 40);
  EXPECT_EQ(f.defense, 30);
  EXPECT_EQ(f.max_hp, 307);
  EXPECT_EQ(f.hp, 20);
  EXPECT_EQ(f.charm, 999);
  EXPECT_TRUE(f.spells.empty());
  EXPECT_TRUE(f.fixed);

  m.attendant = 9;  // no such sheet: an ordinary member
  f = fighter(t, m);
  EXPECT_EQ(f.name, "Ana");
  EXPECT_FALSE(f.masculine);
  EXPECT_EQ(f.attack, 11 + 100);
  // The 14 is the same boots counted twice, once as worn and once as the head item.
  EXPECT_EQ(f.max_hp, 18 + 100 + 14);  // the head item counts too
  EXPECT_EQ(level(t, m), 1U);
}

}  // namespace
}  // namespace lumo::party
