// Foe behaviour: the choice of action, targets and cover, ailments at the
// start of a turn, the confused turn and instant death.
#include <gtest/gtest.h>

#include "runtime/battle/rules/ailment_turns.hpp"
#include "runtime/battle/rules/conditions.hpp"
#include "runtime/battle/rules/foe_ai.hpp"
#include "runtime/battle/rules/targets.hpp"
#include "support/battle_rules_fakes.hpp"

namespace lumo::battle {
namespace {

using test::BattleBuilder;
using test::FakeWording;
using test::ScriptDraws;
using test::take_events;

// The turn's sides as the foes' choices read them.
Sides view(const test::Sides& t) { return Sides{t.hp, t.foe_hp, t.foe_gone}; }

TEST(BattleFoeAction, WeightedSlotsAndTheDrawOfOne) {
  for (std::uint8_t pattern : std::array<std::uint8_t, 5>{0, 1, 2, 4, 9}) {
    EXPECT_EQ(weighted_slot(pattern, 0), 0U);
    EXPECT_EQ(weighted_slot(pattern, 255), 5U);
    EXPECT_EQ(weighted_slot(pattern, 256), 5U);
  }
  // The state whose next draw is 1.0 still picks slot 5.
  BattleCore core = BattleBuilder{}.build();
  core.behaviours.push_back(FoeBehaviour{{10, 11, 12, 13, 14, 15}, 1, 0, 255, {}});
  core.state.rng = 0x04E2667CA384E6F9ULL;
  Lcg lcg(core.state.rng);
  FakeWording wording;
  Rules r{core, lcg, wording};
  test::Sides t = test::sides_of(core);
  EXPECT_EQ(foe_action(r, 0, view(t)), 15);
}

TEST(BattleFoeAction, FallbackOrderAndPatternThree) {
  // Slot 3 is drawn (pattern 1, 0.7 × 256 = 179); unusable slots hold psyche-up at top tension.
  struct Row {
    std::array<bool, 6> ok;
    std::uint16_t want;
  };
  const std::vector<Row> rows{
      {{false, false, true, false, true, true}, 302},   {{false, false, false, false, true, true}, 304},
      {{false, false, false, false, false, true}, 305}, {{true, true, true, true, true, true}, 303},
      {{false, false, false, false, false, false}, 1},  {{true, false, false, false, true, false}, 300},
  };
  FakeWording wording;
  for (const Row& row : rows) {
    BattleCore core = BattleBuilder{}.build();
    FoeBehaviour b;
    b.pattern = 1;
    for (std::size_t s = 0; s < 6; ++s) b.slots[s] = row.ok[s] ? static_cast<std::uint16_t>(300 + s) : PSYCHE_UP;
    core.behaviours.push_back(b);
    core.state.tension[who::foe(0)] = 4;
    ScriptDraws draws{0.7F};
    Rules r{core, draws, wording};
    test::Sides t = test::sides_of(core);
    EXPECT_EQ(foe_action(r, 0, view(t)), row.want);
  }
  // Pattern 3 draws nothing: turns 0 and 1 give slot 0, then 1, ..., 6 gives 5, 7 gives 0.
  BattleCore core = BattleBuilder{}.build();
  core.behaviours.push_back(FoeBehaviour{{20, 21, 22, 23, 24, 25}, 3, 0, 255, {}});
  ScriptDraws none{};
  Rules r{core, none, wording};
  test::Sides t = test::sides_of(core);
  const std::vector<std::uint16_t> want{20, 20, 21, 22, 23, 24, 25, 20};
  for (std::uint64_t turns = 0; turns < want.size(); ++turns) {
    core.state.foes[0].turns = turns;
    EXPECT_EQ(foe_action(r, 0, view(t)), want[turns]) << turns;
  }
}

TEST(BattleFoeAction, UsabilityAndTargetLists) {
  BattleCore core = BattleBuilder{}.mates(2).foes(2).build();
  auto actions = std::make_shared<ActionTable>();
  (*actions)[40] = ActionRecord{40, 2, 0, {0, 0}};      // heals a foe
  (*actions)[41] = ActionRecord{41, 9, 8, {117, 117}};  // needs magic points of a target
  (*actions)[42] = ActionRecord{42, 9, 0, {5, 6}};
  core.actions = actions;
  core.behaviours.assign(2, FoeBehaviour{});
  core.behaviours[0].target_style = 2;
  core.behaviours[0].mp = 4;
  test::Sides t = test::sides_of(core);
  EXPECT_FALSE(usable(core, 0, 40, view(t)));  // everyone at full health
  t.foe_hp[1] = 20;
  EXPECT_TRUE(usable(core, 0, 40, view(t)));
  EXPECT_FALSE(usable(core, 0, 41, view(t)));  // 4 MP below the cost of 8
  core.state.foe_mp[0] = 255;
  EXPECT_TRUE(usable(core, 0, 41, view(t)));
  EXPECT_EQ(foe_target_mode(core, 0, 42), 6);
  EXPECT_EQ(foe_target_mode(core, 1, 42), 0);
  EXPECT_EQ(foe_target_mode(core, 0, PLAIN_ATTACK), 1);
  EXPECT_FALSE(usable(core, 0, 42, view(t)));  // mode 6: not at half health
  t.foe_hp[0] = 50;
  EXPECT_TRUE(usable(core, 0, 42, view(t)));

  // A watched fighter alone while it stands, even when the mode then empties the list.
  core.state.status[who::foe(0)].watched = std::pair<std::uint8_t, Who>{1, who::mate(1)};
  core.state.companions[1].mp = 0;
  EXPECT_EQ(foe_target_list(core, 0, 0, t.hp), (std::vector<Who>{who::mate(1)}));
  EXPECT_TRUE(foe_target_list(core, 0, 117, t.hp).empty());
  t.hp[who::mate(1)] = 0;
  EXPECT_EQ(foe_target_list(core, 0, 117, t.hp), (std::vector<Who>{who::hero(), who::mate(0)}));
  core.state.wards[who::hero()].reflect.on = true;
  EXPECT_EQ(foe_target_list(core, 0, 2, t.hp), (std::vector<Who>{who::mate(0)}));
}

// Mode 116 of a kind-12 call: fewer than 5 foes remain, and the called
// species is already in the battle (gone foes count), or some species of the
// battle has no foe left in the turn; other actions of the mode only count.
TEST(BattleFoeAction, ACallOfModeOneSixteenNeedsItsSpeciesOrAnEmptiedOne) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::uint32_t, bool>> foes;  // (species, out)
    std::uint16_t action;
    bool usable;
  };
  const Case cases[] = {
      {"another species only", {{50, false}, {60, false}}, 339, false},
      {"the called species, gone", {{50, false}, {179, true}}, 339, true},
      {"a species with no foe left", {{50, false}, {60, true}}, 339, true},
      {"not a call of the table", {{50, false}}, 340, true},
      {"five foes remain", {{179, false}, {179, false}, {179, false}, {179, false}, {179, false}}, 339, false},
  };
  for (const Case& c : cases) {
    BattleCore core = BattleBuilder{}.foes(c.foes.size()).build();
    for (std::size_t i = 0; i < c.foes.size(); ++i) {
      core.state.foes[i].species = c.foes[i].first;
      core.state.foes[i].out = c.foes[i].second;
    }
    auto actions = std::make_shared<ActionTable>();
    (*actions)[339] = ActionRecord{339, 12, 0, {116, 116}};
    (*actions)[340] = ActionRecord{340, 12, 0, {116, 116}};
    core.actions = actions;
    core.behaviours.assign(c.foes.size(), FoeBehaviour{});
    core.behaviours[0].target_style = 1;
    test::Sides t = test::sides_of(core);
    for (std::size_t i = 0; i < c.foes.size(); ++i) t.foe_gone[i] = c.foes[i].second ? 1 : 0;
    EXPECT_EQ(usable(core, 0, c.action, view(t)), c.usable) << c.name;
  }
}

TEST(BattleTargets, WeightedPickSplitsTwoOneOne) {
  BattleCore core = BattleBuilder{}.mates(2).build();
  core.back_line = {false, true, true};
  core.state.rng = 12345;
  Lcg lcg(core.state.rng);
  FakeWording wording;
  Rules r{core, lcg, wording};
  const std::vector<Who> candidates = core.party();
  std::map<Who, int> counts;
  constexpr int N = 40000;
  for (int k = 0; k < N; ++k) ++counts[*pick_target(r, 0, candidates)];
  EXPECT_NEAR(counts[who::hero()] / double{N}, 0.5, 0.01);
  EXPECT_NEAR(counts[who::mate(0)] / double{N}, 0.25, 0.01);
  EXPECT_NEAR(counts[who::mate(1)] / double{N}, 0.25, 0.01);
}

TEST(BattleTargets, PlannedWatchedAndEmpty) {
  BattleCore core = BattleBuilder{}.mates(1).build();
  FakeWording wording;
  HpMap hp = test::hp_of(core);
  {
    ScriptDraws draws{0.9F};  // the second call picks anew
    Rules r{core, draws, wording};
    core.planned_target = who::hero();
    EXPECT_EQ(foe_target(r, 0, hp), who::hero());
    EXPECT_EQ(foe_target(r, 0, hp), who::mate(0));
  }
  {
    ScriptDraws draws{0.0F};  // a fallen planned target is dropped
    Rules r{core, draws, wording};
    core.planned_target = who::mate(0);
    hp[who::mate(0)] = 0;
    EXPECT_EQ(foe_target(r, 0, hp), who::hero());
  }
  {
    ScriptDraws draws{0.5F};  // empty list: one draw, no target
    Rules r{core, draws, wording};
    EXPECT_EQ(pick_target(r, 0, {}), std::nullopt);
  }
  {
    ScriptDraws draws{};  // watched candidate: no draw
    Rules r{core, draws, wording};
    core.state.status[who::foe(0)].watched = std::pair<std::uint8_t, Who>{1, who::hero()};
    EXPECT_EQ(pick_target(r, 0, {who::mate(0), who::hero()}), who::hero());
  }
}

TEST(BattleTargets, Cover) {
  FakeWording wording;
  struct Row {
    std::int32_t hp;
    std::uint8_t stance;
    bool covered;
    std::size_t draws;
  };
  const std::vector<Row> rows{{80, 7, true, 1},  {81, 7, false, 0}, {0, 7, true, 1},
                              {500, 8, true, 1}, {500, 6, true, 1}, {500, 9, false, 0}};
  for (const Row& row : rows) {
    BattleCore core = BattleBuilder{}.mates(2).build();
    core.state.hero.max_hp = 1000;
    core.stances[who::mate(0)] = Stance{row.stance, who::hero()};
    core.stances[who::mate(1)] = Stance{6, who::mate(1)};  // never covers itself
    HpMap hp = test::hp_of(core);
    hp[who::hero()] = row.hp;
    ScriptDraws draws = row.draws == 1 ? ScriptDraws{0.3F} : ScriptDraws{};
    Rules r{core, draws, wording};
    std::vector<Who> targets{who::hero(), who::foe(0)};
    apply_cover(r, targets, COVERABLE, hp);
    EXPECT_EQ(targets[0], row.covered ? who::mate(0) : who::hero()) << row.hp << " " << int{row.stance};
    EXPECT_EQ(targets[1], who::foe(0));
    EXPECT_EQ(core.covers, row.stance == 6 ? 1 : 0);
  }
  BattleCore core = BattleBuilder{}.mates(1).build();
  core.stances[who::mate(0)] = Stance{8, std::nullopt};
  core.state.status[who::mate(0)].sleep = Countdown{1, 0};
  ScriptDraws draws{};
  Rules r{core, draws, wording};
  EXPECT_EQ(cover_for(r, who::mate(0), COVERABLE, test::hp_of(core)), std::nullopt);  // never itself
  EXPECT_EQ(cover_for(r, who::hero(), COVERABLE, test::hp_of(core)), std::nullopt);
  core.state.status.clear();
  EXPECT_EQ(cover_for(r, who::hero(), 0, test::hp_of(core)), std::nullopt);
}

TEST(BattleAilments, CanAct) {
  FakeWording wording;
  {
    BattleCore core = BattleBuilder{}.build();
    ScriptDraws draws{0.99F};
    Rules r{core, draws, wording};
    EXPECT_TRUE(can_act(r, who::hero()));
    EXPECT_EQ(core.state.status.at(who::hero()), Ailments{});
  }
  {
    // Asleep and paralysed: only sleep steps down, message 68, tension lost.
    BattleCore core = BattleBuilder{}.build();
    core.state.status[who::hero()].sleep = Countdown{1, 0};
    core.state.status[who::hero()].paralysis = Countdown{3, 0};
    core.state.tension[who::hero()] = 2;
    ScriptDraws draws{0.0F};
    Rules r{core, draws, wording};
    EXPECT_FALSE(can_act(r, who::hero()));
    EXPECT_EQ(core.state.status[who::hero()].sleep, (Countdown{0, 4}));
    EXPECT_EQ(core.state.status[who::hero()].paralysis, (Countdown{3, 0}));
    EXPECT_TRUE(core.state.tension.empty());
    EXPECT_EQ(take_events(core), "Clear\nMsg #68 t=Hero\n");
  }
  {
    // Sleep and confusion end together: 116 with the fighter as target.
    BattleCore core = BattleBuilder{}.build();
    core.state.status[who::hero()].sleep = Countdown{0, 4};
    core.state.status[who::hero()].confusion = Countdown{0, 4};
    ScriptDraws draws{0.1F};
    Rules r{core, draws, wording};
    EXPECT_FALSE(can_act(r, who::hero()));
    EXPECT_EQ(take_events(core), "Clear\nMsg #116 t=Hero\n");
  }
  {
    // Sleep alone ends: 116 as actor; a lost turn of reason 5 says 98 for a foe.
    BattleCore core = BattleBuilder{}.build();
    core.state.status[who::hero()].sleep = Countdown{0, 1};
    core.state.status[who::foe(0)].lost = 5;
    ScriptDraws draws{1.0F, 0.5F};
    Rules r{core, draws, wording};
    EXPECT_FALSE(can_act(r, who::hero()));
    EXPECT_FALSE(can_act(r, who::foe(0)));
    EXPECT_FALSE(core.state.status[who::foe(0)].lost.has_value());
    EXPECT_EQ(take_events(core), "Clear\nMsg #116 a=Hero\nClear\nMsg #98 a=Foe0 t=Foe0\n");
  }
}

TEST(BattleAilments, ConfusedTurn) {
  FakeWording wording;
  {
    // The only living member never strikes; its confusion still steps down.
    BattleCore core = BattleBuilder{}.build();
    core.state.status[who::hero()].confusion = Countdown{3, 0};
    test::Sides t = test::sides_of(core);
    ScriptDraws draws{0.1F};
    Rules r{core, draws, wording};
    confused_turn(r, who::hero(), t.hp, t.foe_hp, t.foe_gone);
    EXPECT_EQ(take_events(core), "Clear\nMsg #135 a=Hero\n");
    EXPECT_EQ(core.state.status[who::hero()].confusion, (Countdown{2, 0}));
  }
  {
    // A foe strikes the last other foe: 60 attack on 40 defence gives 20 − 1.25 + 0 + (2 × 0.5 − 1) = 18.
    BattleCore core = BattleBuilder{}.foes(3).build();
    test::Sides t = test::sides_of(core);
    ScriptDraws draws{0.1F, 1.0F, 0.0F, 0.5F};
    Rules r{core, draws, wording};
    confused_turn(r, who::foe(1), t.hp, t.foe_hp, t.foe_gone);
    EXPECT_EQ(t.foe_hp[2], 82);
    EXPECT_EQ(core.attacker, who::foe(1));
    EXPECT_EQ(
        take_events(core),
        "Clear\nMsg #303 a=Foe1 t=Foe2\nMotion Foe2 damage once\nPopup Foe2 0 18\nMsg #2 t=Foe2 v=18\nHp Foe2 82\n");
  }
  {
    // A blow that cannot hurt draws nothing; one at or below a sixteenth of the attack draws once.
    ScriptDraws draws{0.5F};
    EXPECT_EQ(blow_damage(draws, 10, 40), 0);
    EXPECT_EQ(blow_damage(draws, 64, 126), 2);
  }
}

TEST(BattleAilments, InstantDeath) {
  FakeWording wording;
  BattleCore core = BattleBuilder{}.foes(3).build();
  core.behaviours.assign(3, FoeBehaviour{});
  core.behaviours[0].resist.fill(100);
  core.behaviours[1].resist[4] = 50;  // element 5
  core.state.wards[who::foe(0)].heaven.on = true;
  test::Sides t = test::sides_of(core);
  t.foe_gone[2] = 1;
  const ActionRecord action{77, 17, 0, {}, 5, 100, 0, 140, 141};
  // Foe 0: heaven saves it at 1; foe 1: 50 % against a roll of 60 fails; foe 2 gone, no draw.
  ScriptDraws draws{0.0F, 0.6F};
  Rules r{core, draws, wording};
  instant_death(r, who::hero(), action, DeathReach::All, 0, t.foe_hp, t.foe_gone);
  EXPECT_EQ(t.foe_hp[0], 1);
  EXPECT_FALSE(core.state.wards[who::foe(0)].heaven.on);
  EXPECT_EQ(take_events(core),
            "Sound 101 100\nMotion Hero magic once wait\nMsg #200 t=Foe0\nPopup Foe0 0 99\nHp Foe0 1\n"
            "Msg #141 a=Hero t=Foe1\n");
  ScriptDraws again{0.49F};
  Rules r2{core, again, wording};
  instant_death(r2, who::hero(), action, DeathReach::One, 1, t.foe_hp, t.foe_gone);
  EXPECT_EQ(t.foe_hp[1], 0);
  EXPECT_EQ(t.foe_gone[1], 1);
  EXPECT_EQ(core.last_hit.value, 100);
}

}  // namespace
}  // namespace lumo::battle
