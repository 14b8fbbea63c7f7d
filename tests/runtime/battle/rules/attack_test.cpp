// The party's plain attack, blow by blow: every case draws exactly the
// fractions given, in the order the attack takes them. The hero strikes with
// 60 against a defence of 40: the base damage is (60 - 20) / 2 = 20 with the
// two damage draws at 0.5, minus 1.25, plus 0.5 × 2.5, plus 0.
#include "runtime/battle/rules/attack.hpp"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/battle/rules/conditions.hpp"
#include "support/battle_rules_fakes.hpp"

namespace lumo::battle {
namespace {

using test::BattleBuilder;
using test::FakeWording;
using test::ScriptDraws;
using test::Sides;
using test::sides_of;
using test::take_events;

struct BlowCase {
  const char* name;
  std::uint32_t weapon;   // the weapon's flags; 0 bare hands
  std::size_t foes;       // all of species 1 but foe 1, of species 2
  std::function<void(BattleCore&)> setup;
  std::vector<float> draws;
  std::vector<std::int32_t> foe_hp;  // after the attack, by foe
  std::int32_t hero_hp;
  std::vector<std::string> said;  // lines of the events, in this order
};

// No dodge, no block; the base damage; no critical.
const std::vector<float> PLAIN{0.9F, 0.9F, 0.5F, 0.5F, 0.5F};

std::vector<float> joined(std::initializer_list<std::vector<float>> parts) {
  std::vector<float> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

FoeBehaviour& behaviour(BattleCore& core, std::size_t foe) {
  if (core.behaviours.size() <= foe) core.behaviours.resize(core.state.foes.size());
  return core.behaviours[foe];
}

const std::vector<BlowCase>& blow_cases() {
  static const std::vector<BlowCase> cases{
      {"Plain", 0, 1, {}, PLAIN, {80}, 100, {"Msg #1 a=Hero", "Motion Hero attack1a once wait", "Msg #5 t=Foe0 v=20"}},
      // A critical (0.01 below 0.02): (0.5 × 0.1 + 0.95) × 60 = 60 beats 20 and 24.
      // Below half: the rage test draws once (the foe has no trigger 3).
      {"Critical", 0, 1, {}, {0.9F, 0.9F, 0.5F, 0.5F, 0.01F, 0.5F, 0.9F}, {40}, 100,
       {"Msg #140", "Msg #5 t=Foe0 v=60"}},
      // Sweep: species 1 (foes 0 and 2) then species 2 (foe 1), at 1.0, 0.8 and 0.6;
      // one critical draw for the whole sweep and one swing.
      {"Sweep",
       0x2,
       3,
       {},
       joined({{0.5F}, {0.9F, 0.9F, 0.5F, 0.5F}, {0.9F, 0.9F, 0.5F, 0.5F}, {0.9F, 0.9F, 0.5F, 0.5F}}),
       {80, 88, 84},
       100,
       {"Msg #5 t=Foe0 v=20", "Msg #5 t=Foe2 v=16", "Msg #5 t=Foe1 v=12"}},
      // A critical sweep: (0.5 × 0.5 + 1.5) × each hit's damage.
      {"SweepCritical",
       0x2,
       3,
       {},
       joined({{0.001F}, {0.9F, 0.9F, 0.5F, 0.5F, 0.5F}, {0.9F, 0.9F, 0.5F, 0.5F, 0.5F}, {0.9F, 0.9F, 0.5F, 0.5F, 0.5F}}),
       {65, 79, 72},
       100,
       {"Msg #5 t=Foe0 v=35", "Msg #5 t=Foe2 v=28", "Msg #5 t=Foe1 v=21"}},
      // The group bit strikes the chosen foe's species only.
      {"Group", 0x1, 3, {}, joined({{0.5F}, {0.9F, 0.9F, 0.5F, 0.5F}, {0.9F, 0.9F, 0.5F, 0.5F}}), {80, 100, 84}, 100, {}},
      // Twice: message 16, two swings and two blows on the one foe.
      {"DoubleStrike",
       0x4,
       1,
       {},
       joined({PLAIN, PLAIN}),
       {60},
       100,
       {"Msg #16 a=Hero", "Motion Hero attack1a once wait", "Msg #5 t=Foe0 v=20", "Motion Hero attack1a once wait",
        "Msg #5 t=Foe0 v=20"}},
      // A foe felled by the first strike is skipped by the second.
      {"DoubleStrikeFells", 0x4, 1, [](BattleCore& c) { c.state.foes[0].hp = 15; }, PLAIN, {0}, 100, {"Msg #9 t=Foe0"}},
      // Sure hit: no dodge (even at 100 %), block or miss draws, and exactly 1.
      {"SureHit",
       0x400,
       1,
       [](BattleCore& c) { behaviour(c, 0).evasion = 100; },
       {0.5F, 0.5F, 0.5F},
       {99},
       100,
       {"Msg #5 t=Foe0 v=1"}},
      {"SureHitCritical", 0x400, 1, {}, {0.5F, 0.5F, 0.01F, 0.5F}, {99}, 100, {"Msg #140", "Msg #5 t=Foe0 v=1"}},
      {"Dodged",
       0,
       1,
       [](BattleCore& c) { behaviour(c, 0).evasion = 50; },
       {0.2F},
       {100},
       100,
       {"Sound 101 55", "Motion Foe0 sake once", "Msg #151 t=Foe0"}},
      {"Blocked",
       0,
       1,
       [](BattleCore& c) { behaviour(c, 0).block = 50; },
       {0.9F, 0.2F},
       {100},
       100,
       {"Sound 101 57", "Motion Foe0 guard once", "Msg #150 t=Foe0"}},
      // Bit 0x20: no block draw at all.
      {"Unblockable", 0x20, 1, [](BattleCore& c) { behaviour(c, 0).block = 100; }, {0.9F, 0.5F, 0.5F, 0.5F}, {80}, 100,
       {}},
      // Bit 0x800 misses below 0.25: the no-damage line 7.
      {"ClumsyMiss", 0x800, 1, {}, {0.9F, 0.9F, 0.1F}, {100}, 100, {"Msg #7 t=Foe0"}},
      {"ClumsyHit", 0x800, 1, {}, {0.9F, 0.9F, 0.3F, 0.5F, 0.5F, 0.5F}, {80}, 100, {}},
      // Dazzled: a miss when the draw × 8 is below 5.
      {"Dazzled", 0, 1, [](BattleCore& c) { c.state.wards[who::hero()].dazzle.on = true; }, {0.9F, 0.9F, 0.5F},
       {100}, 100, {"Msg #7 t=Foe0"}},
      // Deflection (stance 9): 0.5 × 5 ≥ 2 turns to the party, whose one fighter is not the foe.
      {"Deflected",
       0,
       1,
       [](BattleCore& c) { c.stances[who::foe(0)] = Stance{9, std::nullopt}; },
       {0.5F, 0.0F},
       {100},
       100,
       {"Motion Foe0 sake once", "Msg #322 t=Foe0"}},
      // Below: the standing foes, here the foe itself: line 323 and the blow goes on.
      {"DeflectionFails",
       0,
       1,
       [](BattleCore& c) { c.stances[who::foe(0)] = Stance{9, std::nullopt}; },
       joined({{0.1F, 0.0F}, PLAIN}),
       {80},
       100,
       {"Msg #323 t=Foe0", "Msg #5 t=Foe0 v=20"}},
      // Counter (stance 4): the foe's 60 on the hero's 40 is 20; a sure hit is countered too.
      {"Countered",
       0x400,
       1,
       [](BattleCore& c) { c.stances[who::foe(0)] = Stance{4, std::nullopt}; },
       {0.5F, 0.5F, 0.99F},  // the wounded hero's readiness draw last
       {100},
       80,
       {"Msg #440 t=Foe0", "Sound 101 68", "Motion Foe0 attack1a once wait", "Motion Hero damage once"}},
      // The hero defends: the counter is halved.
      {"CounterOnDefender",
       0,
       1,
       [](BattleCore& c) {
         c.stances[who::foe(0)] = Stance{4, std::nullopt};
         c.defenders.push_back(who::hero());
       },
       {0.5F, 0.5F, 0.99F},
       {100},
       90,
       {}},
      // A countered attacker that falls strikes no more.
      {"CounterFells",
       0x4,
       1,
       [](BattleCore& c) {
         c.stances[who::foe(0)] = Stance{4, std::nullopt};
         c.state.hero.hp = 10;
       },
       {0.5F, 0.5F},
       {100},
       0,
       {}},
      // A foe in stance 1 takes half; one that defends half again.
      {"FoeStance",
       0,
       1,
       [](BattleCore& c) {
         c.stances[who::foe(0)] = Stance{1, std::nullopt};
         c.defenders.push_back(who::foe(0));
       },
       PLAIN,
       {95},
       100,
       {}},
      // Hard body: a plain hit deals integer(r × 2); bit 0x10 adds one; a critical keeps its value.
      {"HardBody", 0, 1, [](BattleCore& c) { behaviour(c, 0).hard_body = true; }, joined({PLAIN, {0.6F}}), {99}, 100,
       {}},
      {"HardBodyBonus", 0x10, 1, [](BattleCore& c) { behaviour(c, 0).hard_body = true; }, joined({PLAIN, {0.4F}}),
       {99}, 100, {}},
      {"HardBodyCritical", 0, 1, [](BattleCore& c) { behaviour(c, 0).hard_body = true; },
       {0.9F, 0.9F, 0.5F, 0.5F, 0.01F, 0.5F, 0.9F}, {40}, 100, {}},
      // Tension 2 at level 30: integer(20 × 2.5) + (30 / 10 + 1) × 2 = 58.
      {"Tension", 0, 1, [](BattleCore& c) { c.state.tension[who::hero()] = 2; }, joined({PLAIN, {0.9F}}), {42}, 100,
       {}},
      // Attack buff +2: integer(60 × 1.5 + 0.5) = 90 gives (90 - 20) / 2 = 35 - 2.1875 + 2.1875.
      {"AttackBuff", 0, 1, [](BattleCore& c) { c.state.buffs[who::hero()][buff::ATTACK].level = 2; }, PLAIN, {65},
       100, {}},
      // A mate struck the foe last with the same action: the combo count goes to 1, × 1.2 and sound 26.
      {"Combo",
       0,
       1,
       [](BattleCore& c) { c.state.combo = Combo{who::mate(0), 1, 0}; },
       PLAIN,
       {76},
       100,
       {"Sound 101 26", "Msg #5 t=Foe0 v=24"}},
      // A sleeping foe skips dodge and block, and wakes half of the time.
      {"AsleepWakes",
       0,
       1,
       [](BattleCore& c) {
         c.state.status[who::foe(0)].sleep = Countdown{2, 0};
         behaviour(c, 0).evasion = 100;
       },
       {0.5F, 0.5F, 0.5F, 0.4F},
       {80},
       100,
       {"Msg #64 t=Foe0"}},
  };
  return cases;
}

class PartyBlow : public ::testing::TestWithParam<BlowCase> {};

TEST_P(PartyBlow, DrawsAndDeals) {
  const BlowCase& c = GetParam();
  BattleCore core = BattleBuilder{}.mates(1).foes(c.foes).build();
  if (c.foes > 1) core.state.foes[1].species = 2;
  if (c.weapon != 0) core.state.hero.gear.weapon = Piece{.id = 1, .flags = c.weapon};
  if (c.setup) c.setup(core);
  FakeWording wording;
  Sides s = sides_of(core);
  {
    ScriptDraws draws(c.draws);
    Rules r{core, draws, wording};
    stage_attack(r, who::hero(), 0, 60, s.hp, s.foe_hp, s.foe_gone);
  }
  EXPECT_EQ(s.foe_hp, c.foe_hp);
  EXPECT_EQ(s.hp.at(who::hero()), c.hero_hp);
  const std::string events = take_events(core);
  std::size_t at = 0;
  for (const std::string& line : c.said) {
    const std::size_t found = events.find(line, at);
    ASSERT_NE(found, std::string::npos) << line << " after " << at << " in\n" << events;
    at = found + line.size();
  }
  // The attack spends the tension it had.
  EXPECT_FALSE(core.state.tension.contains(who::hero()));
}

INSTANTIATE_TEST_SUITE_P(Blows, PartyBlow, ::testing::ValuesIn(blow_cases()),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(PartyBlow, RageAtHalfWatchesTheStriker) {
  BattleCore core = BattleBuilder{}.build();
  core.state.foes[0].hp = 60;
  core.behaviours.resize(1);
  core.behaviours[0].rage_triggers[0] = {3, 50};
  core.behaviours[0].rage_turns = {2, 2};
  FakeWording wording;
  Sides s = sides_of(core);
  ScriptDraws draws(joined({PLAIN, {0.1F, 0.0F}}));
  Rules r{core, draws, wording};
  stage_attack(r, who::hero(), 0, 60, s.hp, s.foe_hp, s.foe_gone);
  const auto watched = ailments(core, who::foe(0)).watched;
  ASSERT_TRUE(watched);
  EXPECT_EQ(watched->second, who::hero());
  // A blow that stays above half draws nothing more.
  core.state.status.clear();
  core.last_hit = {};
  ScriptDraws again(PLAIN);
  Rules r2{core, again, wording};
  s.foe_hp[0] = 100;
  stage_attack(r2, who::hero(), 0, 60, s.hp, s.foe_hp, s.foe_gone);
  EXPECT_FALSE(ailments(core, who::foe(0)).watched);
}

// The combo of successive blows on one foe: another fighter raises the
// count, the same fighter keeps it, another action or foe starts over.
TEST(PartyBlow, CombosChainAcrossFighters) {
  BattleCore core = BattleBuilder{}.mates(2).build();
  FakeWording wording;
  ScriptDraws none{};
  Rules r{core, none, wording};
  EXPECT_EQ(set_focus(r, who::hero(), 1, true, 0, 100), 100);
  EXPECT_EQ(set_focus(r, who::mate(0), 1, true, 0, 100), 120);
  EXPECT_EQ(set_focus(r, who::mate(1), 1, true, 0, 100), 150);
  EXPECT_EQ(set_focus(r, who::mate(1), 1, true, 3, 100), 150) << "the same fighter keeps the count";
  EXPECT_EQ(set_focus(r, who::hero(), 1, true, 3, 100), 200);
  EXPECT_EQ(set_focus(r, who::mate(0), 1, true, 3, 100), 200) << "at most 3";
  EXPECT_EQ(take_events(core), "Sound 101 26\nSound 101 23\nSound 101 23\nSound 101 24\nSound 101 24\n");
  EXPECT_EQ(set_focus(r, who::hero(), 40, true, 3, 100), 100) << "another action starts over";
  EXPECT_EQ(core.state.combo_count, 0U);
  EXPECT_EQ(set_focus(r, who::mate(0), 40, true, 3, 0), 0);
  EXPECT_FALSE(core.state.combo) << "a blow of no damage breaks the chain";
  set_focus(r, who::hero(), 1, true, 0, 100);
  EXPECT_EQ(set_focus(r, who::foe(0), 1, true, 0, 100), 100);
  EXPECT_FALSE(core.state.combo) << "a foe's blow breaks it";
}

}  // namespace
}  // namespace lumo::battle
