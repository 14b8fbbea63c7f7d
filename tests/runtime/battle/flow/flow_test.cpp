// Whole battles from construction to outcome, headless.
#include "runtime/battle/flow/flow.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include "config/language.hpp"
#include "core/json_pull.hpp"
#include "core/json_write.hpp"
#include "runtime/battle/state/rng.hpp"
#include "support/battle_fixture.hpp"
#include "support/fake_hand_over.hpp"

namespace lumo::battle {
namespace {

namespace json = lumo::core::json;
using test::at_menu;
using test::drive;
using test::DriveOptions;
using test::fixture_setup;
using test::FixtureData;
using test::hero_fighter;
using test::RecordingRules;

// A refused encounter is reported with its error text and gives a null pointer, so a test that may
// meet one has to check before using it.
std::unique_ptr<Battle> build(const FixtureData& data, std::vector<FoeGroup> groups, BattleSetup setup) {
  auto b = Battle::encounter(data, std::move(groups), hero_fighter(), std::move(setup));
  EXPECT_TRUE(b.has_value()) << (b ? "" : b.error().to_string());
  return b ? std::move(*b) : nullptr;
}

// The alternative is chosen by index because a type would not be enough: ABILITY and SPELL both
// carry an ActionOrder.
Order attack_order(std::uint64_t foe) { return Order{std::in_place_index<order::ATTACK>, std::uint64_t{foe}}; }

TEST(BattleHooks, NumberSyntaxAndGroups) {
  EXPECT_EQ(parse_u32("+7"), parse_u32("7"));
  // One leading plus is accepted, but a sign alone, a space or trailing text is not. 4294967296 is
  // one more than 32 bits hold and must be refused, not wrapped to 0.
  for (const std::string_view bad : {"", "+", "-", "-1", "1.5", " 7", "4294967296", "7x"})
    EXPECT_FALSE(parse_u32(bad)) << bad;
  EXPECT_EQ(parse_u64("18446744073709551615"), 18446744073709551615ULL);
  EXPECT_FALSE(parse_u64("18446744073709551616"));

  struct Row {
    std::string_view text;
    std::optional<std::vector<FoeGroup>> groups;
  };
  // A bad part is skipped and the good ones stay, as in "x,7". The result is empty when no part is
  // good. A count of 0 is a valid group without foes.
  const std::vector<Row> rows{
      {"12", std::vector<FoeGroup>{{12, 1}}},
      {"12:3,40", std::vector<FoeGroup>{{12, 3}, {40, 1}}},
      {" 12 : 3 , 40 ", std::vector<FoeGroup>{{12, 3}, {40, 1}}},
      {"x,7", std::vector<FoeGroup>{{7, 1}}},
      {"12:0", std::vector<FoeGroup>{{12, 0}}},
      {"12:", std::nullopt},
      {":3", std::nullopt},
      {"12:3:4", std::nullopt},
      {"", std::nullopt},
  };
  for (const Row& row : rows) EXPECT_EQ(parse_foes(row.text), row.groups) << row.text;

  struct TacticsRow {
    std::string_view text;
    std::vector<std::uint8_t> tactics;
  };
  // 9 is brought down to the highest tactic, 5. 300 does not fit a byte and is dropped rather than
  // lowered.
  for (const TacticsRow& row :
       std::vector<TacticsRow>{{"1,9", {1, 5}}, {"x,2", {2}}, {" +3 , 300, 4", {3, 4}}, {"+", {}}, {"", {}}})
    EXPECT_EQ(parse_tactics(row.text), row.tactics) << row.text;

  using Forced = std::optional<std::pair<std::uint32_t, std::uint64_t>>;
  // Without a second number the action goes to fighter 0, the hero. If the second number is there
  // but bad, the whole hook is dropped instead of falling back to the hero.
  EXPECT_EQ(parse_forced_action("300"), (Forced{{300, 0}}));
  EXPECT_EQ(parse_forced_action("300:2"), (Forced{{300, 2}}));
  EXPECT_EQ(parse_forced_action("+300:+2"), (Forced{{300, 2}}));
  EXPECT_EQ(parse_forced_action("300:x"), Forced{});
  EXPECT_EQ(parse_forced_action("300:+"), Forced{});

  // The variables come through a function, so the test does not touch the process environment.
  // LUMO_AUTO is present but empty, and being present is enough to switch it on.
  const BattleHooks hooks = BattleHooks::read([](std::string_view name) -> std::optional<std::string_view> {
    if (name == "LUMO_FOES") return "12:3";
    if (name == "LUMO_SEED") return "+7";
    if (name == "LUMO_AUTO") return "";
    return std::nullopt;
  });
  EXPECT_EQ(hooks.foes, (std::vector<FoeGroup>{{12, 3}}));
  EXPECT_EQ(hooks.seed, 7U);
  EXPECT_TRUE(hooks.auto_battle);
  EXPECT_FALSE(hooks.check);
}

TEST(BattleConstruction, GeneratorAndHitPoints) {
  std::uint64_t state = 1;
  // The generator works on the caller's state through a reference, so the second draw goes on from
  // where the first one left it.
  Lcg lcg(state);
  EXPECT_EQ(lcg.value(), 1566083941U);
  EXPECT_EQ(lcg.value(), 3820307428U);
  std::uint64_t seven = 7;
  Lcg lcg7(seven);
  EXPECT_EQ(rolled_hp(100, lcg7.fraction()), 91);
  // The edges of the roll: 0 is raised to 1, and values as small as 1 and 2 never shrink, whatever
  // the fraction.
  for (const float r : {0.0F, 0.5F, 1.0F}) {
    EXPECT_EQ(rolled_hp(0, r), 1);
    EXPECT_EQ(rolled_hp(1, r), 1);
    EXPECT_EQ(rolled_hp(2, r), 2);
  }
  // The largest value at the top of the range must come back unchanged, without overflowing on the
  // way.
  EXPECT_EQ(rolled_hp(INT32_MAX, 1.0F), INT32_MAX);

  FixtureData data;
  data.monsters[12].hp = 100;
  std::vector<std::string> events;
  // Seeds 6 and 7 must both roll the 91 that a generator at state 7 gives, so an even seed does
  // not have a sequence of its own here.
  auto six = build(data, {{12, 1}}, fixture_setup(events, 6, false));
  auto seven_battle = build(data, {{12, 1}}, fixture_setup(events, 7, false));
  EXPECT_EQ(six->core().state.foes[0].hp, 91);
  EXPECT_EQ(seven_battle->core().state.foes[0].hp, 91);
}

// The line-up depends on the total as well as on the place: a single foe stands on slot 22, while
// among nine that slot goes to the last.
TEST(BattleConstruction, FormationLettersAndErrors) {
  struct Row {
    std::size_t m;
    std::vector<std::uint32_t> slots;
  };
  const std::vector<Row> rows{
      {1, {22}}, {2, {21, 23}}, {6, {19, 21, 23, 25, 29, 31}}, {9, {19, 21, 23, 25, 29, 31, 33, 37, 22}}};
  for (const Row& row : rows)
    for (std::size_t k = 0; k < row.m; ++k) EXPECT_EQ(formation_slot(row.m, k), row.slots[k]) << row.m << " " << k;
  const Place one = slot_place(22);
  EXPECT_NEAR(one[0], 0.0F, 1e-5F);
  EXPECT_NEAR(one[2], -4.5F, 1e-5F);
  // 7.794 is 4.5 times the square root of three, to the left and level with the centre.
  const Place eighth = slot_place(37);
  EXPECT_NEAR(eighth[0], -7.794F, 1e-4F);
  EXPECT_NEAR(eighth[2], 0.0F, 1e-5F);

  FixtureData data;
  std::vector<std::string> events;
  // Letters follow the species over the whole battle, not the group: the third rat is C although a
  // bat stands in between. The one bat gets no letter.
  auto rats = build(data, {{12, 2}, {40, 1}, {12, 1}}, fixture_setup(events, 1, false));
  std::vector<std::string> names;
  for (const Foe& f : rats->core().state.foes) names.push_back(f.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Rat A", "Rat B", "Bat", "Rat C"}));
  // Two groups name species 12, three foes in all, for one read.
  EXPECT_EQ(data.reads[12], 1U) << "a species is read once";

  auto pair = build(data, {{12, 1}, {40, 1}}, fixture_setup(events, 1, false));
  EXPECT_EQ(pair->core().state.foes[0].name, "Rat");

  // One unknown species refuses the whole encounter, although the first group is good.
  const auto unknown = Battle::encounter(data, {{12, 1}, {999, 1}}, hero_fighter(), fixture_setup(events, 1, false));
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().to_string(), "monstre 999 inconnu");

  // Test groups replace the caller's, and a battle holds at most MAX_BATTLE_FOES.
  BattleSetup setup = fixture_setup(events, 1, false);
  // The first group alone asks for the largest 32-bit count. Adding up or creating that many foes
  // before applying the cap would overflow or run out of memory.
  setup.hooks.foes = std::vector<FoeGroup>{{12, 4294967295U}, {40, 3}};
  auto many = build(data, {{40, 1}}, std::move(setup));
  EXPECT_EQ(many->core().state.foes.size(), MAX_BATTLE_FOES);
}

TEST(BattleConstruction, OpeningPage) {
  FixtureData data;
  struct Row {
    std::vector<FoeGroup> groups;
    std::string_view text;
  };
  // The page names the groups by their monsters' nouns, each counting its
  // foes, and takes the counts of the first two as its numbers.
  const std::vector<Row> rows{{{{12, 3}}, "One group v=3 g=Ratx3"},
                              {{{12, 1}, {40, 2}}, "Two groups v=1 g=Ratx1 g=Batx2 w=2,0,0"},
                              {{{12, 1}, {40, 1}, {12, 1}}, "Two groups v=2 g=Ratx2 g=Batx1 w=1,0,0"}};
  // In the last row the two rat groups are joined, which gives Rat 2 and Bat 1: v is the first
  // count and w starts with the second.
  for (const Row& row : rows) {
    std::vector<std::string> events;
    auto b = build(data, row.groups, fixture_setup(events, 1, false));
    // The pause must come before the page, and nothing else may be queued before the first update.
    ASSERT_EQ(b->core().events.size(), 2U);
    EXPECT_EQ(dump(b->core().events.front()), "Pause 0.6");
    EXPECT_EQ(std::get<ev::Message>(b->core().events.back()).text, row.text);
  }
  EXPECT_EQ(opening_text(3), 9U);
}

TEST(BattleUpdate, OpeningHoldsUntilItsTextIsRead) {
  // The menu labels are the interface texts, in French.
  config::apply_language(config::Language::builtin(config::Lang::Fr));
  FixtureData data;
  std::vector<std::string> events;
  auto b = build(data, {{12, 1}}, fixture_setup(events, 1, false));
  const std::string text = std::get<ev::Message>(b->core().events.back()).text;
  // The text appears at 90 characters a second. The fixed 1.05 seconds include the opening pause
  // of 0.6.
  const float expected = 1.05F + static_cast<float>(text.size()) / 90.0F;
  std::size_t frames = 0;
  while (b->phase() == Phase::Playing && frames < 1000) {
    b->update(BattleInput{}, 1.0F / 30.0F);
    ++frames;
  }
  EXPECT_EQ(b->phase(), Phase::TopMenu);
  // Time moves in frames of a thirtieth, so the measure may be off by up to two of them.
  EXPECT_NEAR(static_cast<float>(frames) / 30.0F, expected, 2.0F / 30.0F);
  EXPECT_EQ(events.front(), "Pause 0.6");
  EXPECT_EQ(b->view().entries.front(), "Combattre");
}

TEST(BattleUpdate, ConfirmRevealsThenReleases) {
  FixtureData data;
  // This is the text used for a single group. Its 90 characters take a full second to appear,
  // which leaves time to interrupt it.
  data.texts_.strings[6] = std::string(90, 'x');
  std::vector<std::string> events;
  auto b = build(data, {{12, 1}}, fixture_setup(events, 1, false));
  b->core().events.pop_front();  // no pause
  for (int i = 0; i < 4; ++i) b->core().events.push_back(ev::Message{fmt::format("line {}", i)});
  b->update({}, 1.0F / 30.0F);  // the text is posted
  ASSERT_EQ(b->view().lines.size(), 1U);
  // 0.2 seconds at 90 characters a second shows about 18 of the 90.
  b->update({}, 0.2F);
  EXPECT_LT(b->view().revealed, b->view().lines[0].size());
  // The first confirm completes the text without going on, and the second one ends the wait. No
  // time passes in either, so the key alone does it.
  b->update({.confirm = true}, 0.0F);
  EXPECT_EQ(b->view().revealed, b->view().lines[0].size());
  EXPECT_EQ(b->phase(), Phase::Playing);
  b->update({.confirm = true}, 0.0F);  // releases the wait
  b->update({}, 0.0F);                 // the next line
  ASSERT_EQ(b->view().lines.size(), 2U);

  // A fourth line pushes out the first.
  for (int i = 0; i < 3; ++i) {
    // One round for a line: show it whole, release it, then let the next update post the following
    // one.
    b->update({.confirm = true}, 0.0F);
    b->update({.confirm = true}, 0.0F);
    b->update({}, 0.0F);
  }
  ASSERT_EQ(b->view().lines.size(), 3U);
  EXPECT_EQ(b->view().lines[0], "line 1");
  // The three lines left have 6 characters each, 18 in all. The count reached on the 90-character
  // text must not carry over.
  EXPECT_LE(b->view().revealed, 18U);
}

TEST(BattleMenus, ConfirmThreeTimesAttacksTheOneFoe) {
  FixtureData data;
  std::vector<std::vector<TurnOrder>> turns;
  auto b = at_menu(data, {{12, 1}}, turns);
  // Each confirm leaves the phase it is checked in. The third one completes the only fighter's
  // order and starts the turn in the same update.
  for (const Phase p : {Phase::TopMenu, Phase::Command, Phase::FoeTarget}) {
    EXPECT_EQ(b->phase(), p);
    b->update({.confirm = true}, 1.0F / 30.0F);
  }
  // The rules of this battle record the orders of a turn, so the size of the list is the number of
  // turns started.
  ASSERT_EQ(turns.size(), 1U);
  ASSERT_EQ(turns[0].size(), 1U);
  EXPECT_EQ(turns[0][0].first, who::hero());
  EXPECT_EQ(turns[0][0].second, attack_order(0));
  EXPECT_EQ(b->phase(), Phase::Playing);
}

TEST(BattleMenus, TargetsWrapAndCancelGoesBack) {
  FixtureData data;
  std::vector<std::vector<TurnOrder>> turns;
  // The last argument puts one companion beside the hero, so a turn needs two orders.
  auto b = at_menu(data, {{12, 3}}, turns, 1);
  b->update({.confirm = true}, 0);  // Combattre
  b->update({.confirm = true}, 0);  // Attaquer
  b->update({.up = true}, 0);       // wraps to the last foe
  EXPECT_EQ(b->view().cursor, 2U);
  b->update({.confirm = true}, 0);  // the hero attacks foe 2; the companion is asked
  EXPECT_EQ(b->phase(), Phase::Command);
  EXPECT_EQ(b->commander(), who::mate(0));
  // Cancelling on the companion's menu goes back one fighter. The hero's attack on foe 2 must not
  // turn up in the turn later on.
  b->update({.cancel = true}, 0);  // back to the hero, its plan dropped
  EXPECT_EQ(b->commander(), who::hero());
  // Three steps down from the first entry reach the fourth.
  b->update({.down = true}, 0);
  b->update({.down = true}, 0);
  b->update({.down = true}, 0);
  b->update({.confirm = true}, 0);  // Défense
  b->update({.confirm = true}, 0);  // the companion: Attaquer
  b->update({.down = true}, 0);
  b->update({.confirm = true}, 0);
  ASSERT_EQ(turns.size(), 1U);
  // One order for each fighter, in party order. A third entry would be the plan that was
  // cancelled.
  ASSERT_EQ(turns[0].size(), 2U);
  EXPECT_EQ(turns[0][0].second, Order{std::in_place_index<order::DEFEND>});
  EXPECT_EQ(turns[0][1].first, who::mate(0));
  EXPECT_EQ(turns[0][1].second, attack_order(1));
}

TEST(BattleMenus, FleeGivesTheFirstAbleFighterTheOnlyPlan) {
  // The menu labels are the interface texts, in French.
  config::apply_language(config::Language::builtin(config::Lang::Fr));
  FixtureData data;
  std::vector<std::vector<TurnOrder>> turns;
  auto b = at_menu(data, {{12, 1}}, turns, 1);
  // With the hero unable to act, the first fighter able to do so is the companion, and it carries
  // the flight for the party.
  b->core().state.status[who::hero()].paralysis = Countdown{3, 0};
  b->update({.down = true}, 0);
  EXPECT_EQ(b->view().entries.at(b->view().cursor), "Fuir");
  b->update({.confirm = true}, 0);
  ASSERT_EQ(turns.size(), 1U);
  // Fleeing is decided for everybody at once, so no one else is asked and the turn holds a single
  // order.
  ASSERT_EQ(turns[0].size(), 1U);
  EXPECT_EQ(turns[0][0].first, who::mate(0));
  EXPECT_EQ(turns[0][0].second, Order{std::in_place_index<order::FLEE>});
  EXPECT_EQ(b->phase(), Phase::Playing);
  EXPECT_EQ(b->commanders(), std::vector<Who>{who::mate(0)}) << "a paralysed hero takes no orders";
}

TEST(BattleMenus, FoeTargetWithoutFoesDoesNothing) {
  FixtureData data;
  std::vector<std::vector<TurnOrder>> turns;
  // A group of 0 foes gives a battle with nobody to aim at.
  auto b = at_menu(data, {{12, 0}}, turns);
  b->update({.confirm = true}, 0);
  b->update({.confirm = true}, 0);
  EXPECT_EQ(b->phase(), Phase::FoeTarget);
  // Moving must not wrap over an empty list, and confirming must not send an order with no foe
  // behind it.
  b->update({.down = true, .confirm = true}, 0);
  EXPECT_EQ(b->phase(), Phase::FoeTarget);
  EXPECT_TRUE(turns.empty());
}

// A group spell chosen in the menus and resolved by the game's own rules:
// aimed at each foe of a rat (group 1) and two bats (group 2), it strikes
// exactly that foe's group.
TEST(BattleMenus, AGroupSpellStrikesTheChosenFoesGroup) {
  FixtureData data;
  data.monsters[12].group = 1;
  data.monsters[40].group = 2;
  ActionRecord fire;
  fire.number = 30;
  fire.name = "Feu";
  fire.kind = 1;
  fire.reach = 4;  // one group of foes
  fire.mp = 2;
  // Equal bounds take the chance out of the amount. The test looks at who is hit, so a foe of the
  // group has to lose something for certain.
  fire.amount = fire.amount_high = 5;
  data.actions[30] = fire;
  // 0 aims at the rat, 1 and 2 at the bats. Aiming at either bat must strike both bats and spare
  // the rat.
  for (std::uint64_t aimed = 0; aimed < 3; ++aimed) {
    std::vector<std::string> events;
    BattleSetup setup = fixture_setup(events, 3, false);
    setup.played = nullptr;
    auto b = build(data, {{12, 1}, {40, 2}}, std::move(setup));
    ASSERT_TRUE(b);
    // The spell goes in before set_abilities, which is what loads the records of the hero's spells
    // from the data.
    b->core().state.hero.spells = {30};
    b->set_abilities(data, {});
    // The opening has to be over before the keys below, which count on the top menu.
    test::play_out(*b);
    std::vector<std::int32_t> before;
    for (const Foe& f : b->core().state.foes) before.push_back(f.hp);
    // Combattre, Sorts, Feu, then the foe.
    for (const BattleInput& key : {BattleInput{.confirm = true}, BattleInput{.down = true},
                                   BattleInput{.confirm = true}, BattleInput{.confirm = true}})
      b->update(key, 0);
    ASSERT_EQ(b->phase(), Phase::FoeTarget);
    for (std::uint64_t k = 0; k < aimed; ++k) b->update({.down = true}, 0);
    b->update({.confirm = true}, 0);
    ASSERT_EQ(b->phase(), Phase::Playing);
    const auto& foes = b->core().state.foes;
    for (std::size_t i = 0; i < foes.size(); ++i) {
      // Each species was given a group number of its own above, so comparing species is the same
      // as comparing groups.
      const bool same_group = foes[i].species == foes[aimed].species;
      // No frame is needed between the confirm and this check: the turn is worked out at once, and
      // the events just show it afterwards.
      EXPECT_EQ(foes[i].hp < before[i], same_group) << "aimed at foe " << aimed << ", foe " << i;
    }
  }
}

// A battle waiting for the hero's command.
std::unique_ptr<Battle> at_command(const FixtureData& data, std::vector<std::vector<TurnOrder>>& turns,
                                   BattleHooks hooks = {}) {
  // Two rats, so a test can fell the first and see the choice move on to the second.
  auto b = at_menu(data, {{12, 2}}, turns, 0, std::move(hooks));
  b->update({.confirm = true}, 0);
  EXPECT_EQ(b->phase(), Phase::Command);
  return b;
}

TEST(BattleAuto, AutomaticChoices) {
  FixtureData data;
  std::vector<std::vector<TurnOrder>> turns;
  // These helpers keep the two kinds apart by index, since both orders hold the same struct.
  const auto ability = [](std::uint32_t n, Target t) {
    return Order{std::in_place_index<order::ABILITY>, ActionOrder{n, std::move(t)}};
  };
  const auto spell = [](std::uint32_t n, Target t) {
    return Order{std::in_place_index<order::SPELL>, ActionOrder{n, std::move(t)}};
  };
  const Target foe0{std::in_place_index<target::FOE>, std::uint64_t{0}};
  {
    auto b = at_command(data, turns);
    EXPECT_EQ(b->automatic_order(), attack_order(0));
    b->core().state.foes[0].hp = 0;
    EXPECT_EQ(b->automatic_order(), attack_order(1)) << "the lowest foe still standing";
  }
  {
    BattleHooks hooks;
    // Action 300 is forced on fighter 0, the hero who gives the orders here.
    hooks.forced = std::pair{300U, std::uint64_t{0}};
    auto b = at_command(data, turns, hooks);
    EXPECT_EQ(b->automatic_order(), attack_order(0)) << "not in the ability map";
    // set_skills takes the spells, the abilities and the items, in that order, and each call
    // replaces the list before it. Scope 2 on the foes' side is a single foe.
    b->set_skills({}, {{.number = 300, .scope = 2, .side = 1}}, {});
    EXPECT_EQ(b->automatic_order(), ability(300, foe0));
    b->set_skills({}, {{.number = 300, .scope = 4, .side = 1}}, {});
    // Scope 4 is a group of foes, named by the species of the foe chosen, here 12.
    EXPECT_EQ(b->automatic_order(), ability(300, Target{std::in_place_index<target::FOES>, 12U}));
    // With no foe standing there is no group to name, so the choice falls back to the plain
    // attack, which still answers foe 0.
    for (Foe& f : b->core().state.foes) f.hp = 0;
    EXPECT_EQ(b->automatic_order(), attack_order(0)) << "a species group with no foe falls through";
  }
  {
    BattleHooks hooks;
    // Place 2 is not the hero, so the forced action must not be used for him.
    hooks.forced = std::pair{300U, std::uint64_t{2}};
    auto b = at_command(data, turns, hooks);
    b->set_skills({}, {{.number = 300, .scope = 2, .side = 1}, {.number = 516, .scope = 1}}, {});
    EXPECT_EQ(b->automatic_order(), attack_order(0)) << "forced on another fighter";
    b->core().state.hero.vocation = 15;
    // The readiness flag makes the hero take the action of his vocation. For vocation 15 this is
    // 516, which he aims at himself.
    b->core().state.ready[who::hero()] = 1;
    EXPECT_EQ(b->automatic_order(), ability(516, Target{std::in_place_index<target::MYSELF>}));
  }
  {
    BattleHooks hooks;
    hooks.auto_items = true;
    auto b = at_command(data, turns, hooks);
    // Item 1 is given a healing skill, effect 2, and item 7 none, so stocking both leaves one.
    b->set_skills({}, {}, {{1, SkillInfo{.number = 12, .effect = 2, .scope = 2}}});
    b->stock_pockets({{0, 1, 1}, {0, 7, 1}});
    b->stock_pockets({{0, 1, 5}});
    ASSERT_EQ(b->core().state.pockets.size(), 1U) << "stocked once, only items with a battle action";
    // The order names the first stocked item by its place. Once its count is 0 the choice has to
    // move on instead of spending an empty stack.
    EXPECT_EQ(b->automatic_order(), (Order{std::in_place_index<order::ITEM>, ItemOrder{0, who::hero()}}));
    b->core().items[0].count = 0;
    EXPECT_EQ(b->automatic_order(), attack_order(0));
  }
  {
    auto b = at_command(data, turns);
    b->core().state.hero.spells = {10, 11, 12, 13};
    // 10 heals, 11 and 12 are equal attacks on all foes, and 13 hits hardest but costs 99. The
    // choice has to weigh cost, need and damage together.
    b->set_skills({{.number = 10, .mp = 3, .effect = 2, .scope = 2},
                   {.number = 11, .mp = 2, .effect = 1, .scope = 3, .side = 1, .max_damage = 20},
                   {.number = 12, .mp = 2, .effect = 1, .scope = 3, .side = 1, .max_damage = 20},
                   {.number = 13, .mp = 99, .effect = 1, .scope = 2, .side = 1, .max_damage = 90}},
                  {}, {});
    EXPECT_EQ(b->automatic_order(), spell(12, Target{std::in_place_index<target::FOES>, std::nullopt}))
        << "no heal above half; the later of two equal attacks; none beyond the magic points";
    // 39 falls below half of the hero's hit points, and from there the heal goes before any
    // attack.
    b->core().state.hero.hp = 39;
    EXPECT_EQ(b->automatic_order(), spell(10, Target{std::in_place_index<target::FRIEND>, who::hero()}));
    // One point pays for none of the spells, the cheapest costing 2.
    b->core().state.hero.mp = 1;
    EXPECT_EQ(b->automatic_order(), attack_order(0));
  }
  EXPECT_EQ(ready_action(0), 505U);
  EXPECT_EQ(ready_action(11), 527U);
  // A vocation outside the table gets 516 rather than reading past its end.
  EXPECT_EQ(ready_action(99), 516U);
}

// A seeded automatic battle: the rules as they are, twice.
TEST(BattleWhole, SeededAutoBattleIsWonTwiceTheSameWay) {
  FixtureData data;
  std::vector<test::DriveResult> runs;
  // The replay check writes its findings here. A temporary file keeps them out of the test's
  // output.
  std::FILE* report = std::tmpfile();
  ASSERT_NE(report, nullptr);
  for (int i = 0; i < 2; ++i) {
    std::vector<std::string> events;
    BattleSetup setup = fixture_setup(events, 7, true);
    setup.hooks.check = true;  // every turn is also replayed from its saved state
    setup.check_report = report;
    auto b = build(data, {{12, 3}}, std::move(setup));
    // The events land in the list given to the setup, and drive is handed the same list so that
    // its result can carry them for the comparison.
    runs.push_back(drive(*b, DriveOptions{}, &events));
    EXPECT_EQ(b->take_result().exp, 15U);
  }
  std::fclose(report);
  ASSERT_EQ(runs[0].outcome, hero::Outcome::Won);
  EXPECT_EQ(runs[0].outcome, runs[1].outcome);
  // Three rats at 5 experience and 3 gold each.
  EXPECT_EQ(runs[0].exp, 15U);
  EXPECT_EQ(runs[0].gold, 9U);
  EXPECT_EQ(runs[0].events, runs[1].events);
  EXPECT_EQ(runs[0].turns, runs[1].turns);
  // Two runs without a turn would be equal as well, so the comparison counts for something only if
  // turns were played.
  EXPECT_GT(runs[0].turns, 0U);
  EXPECT_NE(std::find(runs[0].events.begin(), runs[0].events.end(), "End 0"), runs[0].events.end());
}

// Over a thousand seeded turns, with every bit of the plain attack's weapon
// in hand, each turn replayed from its saved state plays exactly as it did.
TEST(BattleWhole, AThousandSeededTurnsReplayTheSame) {
  FixtureData data;
  std::FILE* report = std::tmpfile();
  ASSERT_NE(report, nullptr);
  // Seed modulo 8 picks the weapon flags: seed 1 takes 0x1, seed 7 takes 0x804 and seed 8 is back
  // at 0.
  constexpr std::array<std::uint32_t, 8> weapons{0, 0x1, 0x2, 0x4, 0x10, 0x20, 0x400, 0x804};
  std::uint32_t turns = 0;
  // The loop ends at 1000 turns. The limit on seeds ends it too if battles become too short, and
  // the check on the total then reports it.
  for (std::uint64_t seed = 1; turns < 1000 && seed < 200; ++seed) {
    std::vector<std::string> events;
    BattleSetup setup = fixture_setup(events, seed, true);
    setup.hooks.check = true;
    setup.check_report = report;
    Fighter hero = hero_fighter();
    hero.gear.weapon = Piece{.id = 1, .flags = weapons[seed % weapons.size()]};
    auto built = Battle::encounter(data, {{50, 1}, {12, 2}, {40, 1}}, std::move(hero), std::move(setup));
    ASSERT_TRUE(built);
    drive(**built, DriveOptions{});
    turns += (*built)->core().state.turn;
  }
  ASSERT_GE(turns, 1000U);
  // The file was being written. A flush and a rewind are needed before the same stream may be
  // read.
  std::fflush(report);
  std::rewind(report);
  std::string text;
  char buffer[4096];
  while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, report)) text.append(buffer, n);
  std::fclose(report);
  std::size_t same = 0;
  // The report has one such line for each turn replayed. Counting them and comparing with the
  // turns played catches a turn that was never checked, which the search for a difference alone
  // would miss.
  for (std::size_t at = text.find("rejoué à l'identique"); at != std::string::npos;
       at = text.find("rejoué à l'identique", at + 1))
    ++same;
  EXPECT_EQ(text.find("DIFFÉRENT"), std::string::npos) << text.substr(0, 4000);
  EXPECT_EQ(same, turns);
}

// A foe of the species in the battle lends its profile to a newcomer of the
// species (a scripted battle set its values); another species comes from the
// monster records read; an unknown one from nowhere.
TEST(BattleWhole, FoeFighterCopiesTheCurrentFoe) {
  FixtureData data;
  std::vector<std::string> events;
  auto b = build(data, {{50, 1}, {12, 1}}, fixture_setup(events, 7, true));
  // Taken before the stats change, to show later that the copy keeps the name while its values
  // follow the foe.
  const std::optional<Fighter> book = b->foe_fighter(50);
  ASSERT_TRUE(book);
  // Among the values, 70 is the maximum of hit points, 33 the attack and 22 the defence, the three
  // looked at below.
  b->set_foe_stats(0, {70, 5, 33, 22, 11, 1, 2});
  const std::optional<Fighter> copied = b->foe_fighter(50);
  ASSERT_TRUE(copied);
  EXPECT_EQ(copied->attack, 33);
  EXPECT_EQ(copied->defense, 22);
  EXPECT_EQ(copied->max_hp, 70);
  EXPECT_EQ(copied->name, book->name);
  const std::optional<FoeProfile> profile = b->foe_profile(50);
  ASSERT_TRUE(profile);
  EXPECT_EQ(profile->foe.fighter.attack, 33) << "a called foe of the species copies it too";
  EXPECT_FALSE(b->foe_fighter(9999));
}

TEST(BattleWhole, DeathsAreRecordedOnce) {
  FixtureData data;
  std::vector<std::string> events;
  auto b = build(data, {{12, 3}}, fixture_setup(events, 7, true));
  drive(*b, DriveOptions{});
  // One record per fallen foe, with no repeat when a later turn finds the same foe still down.
  ASSERT_EQ(b->defeats().size(), 3U);
  for (const Defeat& d : b->defeats()) {
    EXPECT_EQ(d.species, 12U);
    EXPECT_EQ(d.killer, 0U);
    EXPECT_GT(d.ratio, 0.0F);
  }
  // The species list counts, where defeats() lists: three rats make a single pair.
  EXPECT_EQ(b->core().state.defeated_species, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{12, 3}}));
  // The hero is alone, so his share is the whole 3 times 5.
  EXPECT_EQ(b->shares(), (std::vector<std::uint32_t>{15}));
}

TEST(BattleHandOver, SurpriseAndLineUp) {
  // The first value is the party's chance and the second the foes'. The approach shifts them: 1
  // doubles down on the party's side and leaves the foes none, 2 does the reverse.
  EXPECT_EQ(surprise_edges(250, 0), (std::pair{14, 2}));
  EXPECT_EQ(surprise_edges(250, 1), (std::pair{24, 0}));
  EXPECT_EQ(surprise_edges(250, 2), (std::pair{0, 12}));
  EXPECT_GT(surprise_edges(INT32_MAX, 1).first, 100'000'000) << "no overflow";
  FixtureData data;
  data.texts_.strings[11] = "Surprise";
  data.texts_.strings[14] = "Ambush";
  std::size_t party_first = 0;
  std::size_t foes_first = 0;
  for (std::uint64_t seed = 1; seed <= 200; ++seed) {
    std::vector<std::vector<TurnOrder>> turns;
    std::vector<std::string> events;
    BattleSetup setup = fixture_setup(events, seed, false);
    auto recording = std::make_unique<RecordingRules>(turns);
    // The battle takes ownership of the rules. This reference stays good because the battle lives
    // until the end of the loop body.
    const RecordingRules& seen = *recording;
    setup.rules = std::move(recording);
    auto b = build(data, {{12, 1}}, std::move(setup));
    // The deftness is set after the build and before surprise(), which reads it for the roll.
    b->core().state.hero.deftness = 250;
    b->surprise(2);
    EXPECT_FALSE(b->core().state.foes_surprised) << "the hero turned away never surprises";
    // No key was pressed, so a recorded turn can be nothing but the foes' free one. Its orders are
    // empty because the party was not asked.
    if (!turns.empty()) {
      ++foes_first;
      EXPECT_TRUE(turns[0].empty());
      EXPECT_EQ(seen.foes_only, std::vector<bool>{true}) << "only the foes act in their free turn";
      EXPECT_EQ(std::get<ev::Message>(b->core().events.back()).text, "Ambush a=Hero t=Foe0 v=1");
    }
    auto c = build(data, {{12, 1}}, fixture_setup(events, seed, false));
    c->core().state.hero.deftness = 250;
    c->surprise(1);
    if (c->core().state.foes_surprised) ++party_first;
  }
  // The rolls vary with the seed, so the counts have bounds and no exact value. The party's edge
  // is 24 against the foes' 12, hence its higher range.
  EXPECT_GT(foes_first, 5U);
  EXPECT_LT(foes_first, 50U);
  EXPECT_GT(party_first, 25U);
  EXPECT_LT(party_first, 80U);

  std::vector<std::string> events;
  BattleSetup setup = fixture_setup(events, 1, false);
  setup.mates = {hero_fighter(), hero_fighter()};
  auto b = build(data, {{12, 1}}, std::move(setup));
  b->add_mates(2);
  // The row is centred with steps of 1.7, so three fighters stand at -1.7, 0 and 1.7.
  EXPECT_NEAR(b->party_body(who::hero()).position[0], -1.7F, 1e-5F);
  EXPECT_NEAR(b->party_body(who::mate(0)).position[0], 0.0F, 1e-5F);
  EXPECT_NEAR(b->party_body(who::mate(1)).position[0], 1.7F, 1e-5F);
  EXPECT_EQ(b->party_body(who::mate(1)).position[2], 4.5F);
}

// The presentation's events: the pace, the party's moves home, the marks,
// the camera and the question, each as the frame plays it.
TEST(BattleUpdate, PresentationEventsPlayAtThePaceOfTheScreen) {
  FixtureData data;
  std::vector<std::string> events;
  auto b = build(data, {{12, 1}}, fixture_setup(events, 1, false));
  b->core().events.clear();
  b->update({}, 1.0F);  // the hero's opening motion is over: he stands

  // A slow motion of half speed for 1000 ms after 200 ms: motions run at
  // half their pace from 0.2 s to 1.2 s only.
  b->apply_tempo(ev::Tempo{ev::tempo::SLOW, 0.5F, 1000.0F, 200.0F});
  struct Step {
    float dt;
    float seconds;  // of motion the step plays
  };
  // The first step uses up the delay at full pace. The next two cover the slow second and play
  // half of their time, and the last is at full pace again.
  for (const Step& step : std::vector<Step>{{0.2F, 0.2F}, {0.5F, 0.25F}, {0.5F, 0.25F}, {0.5F, 0.5F}}) {
    const float before = b->party_body(who::hero()).time;
    b->update({}, step.dt);
    // Motion time runs in ticks of 17 ms, so 0.25 seconds are about 14.7 ticks.
    EXPECT_NEAR(b->party_body(who::hero()).time - before, step.seconds * 1000.0F / 17.0F, 0.05F) << step.dt;
  }
  // A blend runs over its span; one to the scale already reached does not
  // start again; a shake reaches the camera; values that are not finite
  // change nothing.
  b->apply_tempo(ev::Tempo{ev::tempo::BLEND, 0.5F, 400.0F, 0});
  b->update({}, 0.1F);
  // A quarter of the 400 ms span has passed, so the scale has gone a quarter of the way from 1 to
  // 0.5: 1 - 0.125 = 0.875.
  EXPECT_NEAR(b->tempo_blend().current(), 0.875F, 1e-5F);
  b->update({}, 0.5F);
  b->apply_tempo(ev::Tempo{ev::tempo::BLEND, 0.5F, 400.0F, 0});
  // The blend stops at its span although 600 ms went by. A restart for the same scale would show 0
  // here.
  EXPECT_EQ(b->tempo_blend().elapsed_ms, 400.0F);
  EXPECT_EQ(b->tempo_blend().current(), 0.5F);
  b->apply_tempo(ev::Tempo{ev::tempo::BLEND, 2.0F, 0.0F, 0});
  EXPECT_EQ(b->tempo_blend().current(), 2.0F) << "a blend without a span is at once";
  b->apply_tempo(ev::Tempo{ev::tempo::SHAKE, 0.2F, 500.0F, 0});
  EXPECT_EQ(b->camera().shake_amplitude, 0.2F);
  b->apply_tempo(ev::Tempo{ev::tempo::SLOW, NAN, 500.0F, 0});
  // The refused command must leave no half-set slow motion behind: the earlier one is over, and
  // its span is still 0.
  EXPECT_EQ(b->slow_motion().span_ms, 0.0F);

  // Then the events, one a frame, while the battle plays its turn.
  auto c = build(data, {{12, 1}}, fixture_setup(events, 1, false));
  c->core().events.clear();
  const Place home = c->home_of(who::hero());
  const Place out{home[0] + 2, home[1], home[2] - 2};
  // The order matters: two moves that hold the queue, a known and an unknown mark, a camera shot
  // and the question at the end.
  for (BattleEvent e : std::vector<BattleEvent>{ev::Move{who::hero(), out, 0.5F}, ev::Move{who::hero(), home, 0.1F},
                                                ev::Mark{who::foe(0), 25}, ev::Mark{who::foe(0), 99},
                                                ev::Camera{who::hero(), 6, who::foe(0)}, ev::Ask{}})
    c->core().events.push_back(std::move(e));
  // An update of no length still takes one event, so the travel starts without having covered any
  // ground.
  c->update({}, 0.0F);
  EXPECT_EQ(c->party_body(who::hero()).motion, "run");
  c->update({}, 0.25F);
  // Six events were queued and the first is being played, so five must be left at half of its 0.5
  // seconds.
  EXPECT_EQ(c->core().events.size(), 5U) << "the travel holds the queue";
  c->update({}, 0.25F);  // arrives, and sets off home
  // The position is the exact goal, not a sum of small steps, so it can be compared without a
  // tolerance.
  EXPECT_EQ(c->party_body(who::hero()).position, out);
  c->update({}, 0.2F);  // home: it stands...
  c->update({}, 0.0F);  // ...and faces the foes
  EXPECT_EQ(c->party_body(who::hero()).position, home);
  EXPECT_EQ(c->party_body(who::hero()).motion, "stand");
  EXPECT_FLOAT_EQ(c->party_body(who::hero()).facing, 3.14159274F);

  // A mark plays its built-in status effect on the fighter, halfway up its
  // model and half its size in front; an unknown one nothing.
  c->set_foe_height(12, 3.0F);
  c->update({}, 0.0F);
  c->update({}, 0.0F);
  // Two marks were played and one effect started, so 99 was passed over without holding up the
  // queue.
  ASSERT_EQ(c->scene_effects().started(), 1U);
  EXPECT_EQ(c->scene_effects().list().back().name, "effect/ex0910.chr");
  // The effect is tied to its fighter by an offset, not put at a fixed point in the scene.
  const auto* tied = std::get_if<TiedPlace>(&c->scene_effects().list().back().place);
  ASSERT_NE(tied, nullptr);
  EXPECT_EQ(tied->offset, (Vec3{0.0F, 1.5F, 0.5F}));
  // A close shot of the foe moves the camera onto it; the question opens on yes.
  c->update({}, 0.0F);
  const Vec3 look = c->camera().view().target;
  EXPECT_NEAR(look[0], c->foe_body(0).position[0], 1e-4F);
  EXPECT_NEAR(look[2], c->foe_body(0).position[2], 1e-4F);
  c->update({}, 0.0F);
  EXPECT_EQ(c->phase(), Phase::YesNo);

  // A waited motion holds the queue for its own length, 1.5 s at most; one
  // the battle has no length for lasts 20 ticks of 17 ms.
  struct Wait {
    const char* motion;
    float seconds;
  };
  auto d = build(data, {{12, 1}}, fixture_setup(events, 1, false));
  // Lengths are in ticks: 30 make 0.51 seconds, and 300 would make 5.1 and are cut to 1.5. "guard"
  // is left out, to get the default of 0.34.
  d->set_party_motions({{"attack1a", 30.0F}, {"magic", 300.0F}});
  for (const Wait& w : {Wait{"attack1a", 30.0F * 0.017F}, Wait{"magic", 1.5F}, Wait{"guard", 20.0F * 0.017F}}) {
    d->core().events.clear();
    d->core().events.push_back(ev::Motion{who::hero(), w.motion, true, false});
    // The sound marks the end of the wait: the moment it is heard is the moment the queue moved
    // on.
    d->core().events.push_back(ev::Sound{101, 1});
    d->update({}, 0.0F);  // the motion starts: the sound waits
    float waited = 0;
    const std::size_t sounds = d->sounds().size();
    // The limit of 3 seconds is twice the longest wait expected, so a queue that stays blocked
    // fails the check and does not hang.
    while (d->sounds().size() == sounds && waited < 3.0F) {
      d->update({}, 0.01F);
      waited += 0.01F;
    }
    EXPECT_NEAR(waited, w.seconds, 0.015F) << w.motion;
  }
}

// LUMO_TACTICS sets the companions' tactics as they join, over the saved
// ones; an item beyond the companions present is left out.
TEST(BattleHandOver, TestTacticsGoToTheCompanionsPresent) {
  FixtureData data;
  std::vector<std::string> events;
  BattleSetup setup = fixture_setup(events, 1, false);
  setup.hooks.tactics = {1, 5, 2};
  setup.mates = {hero_fighter(), hero_fighter()};
  auto b = build(data, {{12, 1}}, std::move(setup));
  b->add_mates(1);
  // The hero's own byte comes first and stays 5. Of the three test tactics, the first is in use as
  // one companion is present.
  EXPECT_EQ(b->tactics_bytes(), (std::vector<std::uint8_t>{5, 1}));
  // A saved tactic of 3 for that companion must not win over the hook's 1.
  b->set_tactics({std::nullopt, 3}, {false, false});
  EXPECT_EQ(b->tactics_bytes(), (std::vector<std::uint8_t>{5, 1}));
  b->add_mates(2);
  // The second companion gets the second test tactic, 5. The 2 has nobody to go to.
  EXPECT_EQ(b->tactics_bytes(), (std::vector<std::uint8_t>{5, 1, 5}));
}

// The party's weapon shows: one per weapon motion, read once however many
// fighters hold it; one that is not there is looked for again later.
TEST(BattleHandOver, WeaponShowsAreReadOncePerMotion) {
  FixtureData data;
  // Shows are given for motions 0 and 4. Motion 9, which the sword uses, has none.
  data.weapon_shows[0] = test::show_of({test::show_command(7)});
  data.weapon_shows[4] = test::show_of({test::show_command(7)});
  std::vector<std::string> events;
  BattleSetup setup = fixture_setup(events, 1, false);
  Fighter spear = hero_fighter();
  spear.gear.weapon = Piece{17003, 0x400, 0, {}, 4};
  Fighter lance = spear;
  // Another weapon with the same motion, so the two share a show although their ids differ.
  lance.gear.weapon->id = 17004;
  Fighter sword = hero_fighter();
  sword.gear.weapon = Piece{17001, 0x2, 0, {}, 9};
  setup.mates = {hero_fighter(), spear, lance, sword};
  auto b = build(data, {{12, 1}}, std::move(setup));
  EXPECT_EQ(b->weapon_shows().size(), 1U) << "the bare-handed hero's";
  b->add_mates(4);
  // Five fighters hold weapons of three motions. Two shows are kept, as the one for 9 was not
  // found.
  EXPECT_EQ(b->weapon_shows().size(), 2U);
  EXPECT_TRUE(b->weapon_shows().contains(4));
  EXPECT_EQ(data.weapon_show_reads[0], 1U);
  EXPECT_EQ(data.weapon_show_reads[4], 1U);
  EXPECT_EQ(data.weapon_show_reads[9], 1U) << "sought, not found";
  EXPECT_EQ(weapon_show_path(3), "data/pack_crv/chara_mp.gp2/mp0203b.chr/mp0203.bact");
}

// LUMO_DEBUG_CAMERA tells each camera command of a show and each chase.
TEST(BattleUpdate, TheCameraTellsItsCommandsAndChases) {
  FixtureData data;
  // Command 12 with the argument 6 is the one expected to be told, as "12 [6]".
  data.foe_shows[50] = test::show_of({test::show_command(12, {test::show_int(6)}), test::show_command(7)});
  std::vector<std::string> lines;
  // Both settings are tried with the same seed, so the lines differ because of the hook and not
  // because of another course of the battle.
  for (const bool debug : {false, true}) {
    lines.clear();
    std::vector<std::string> events;
    BattleSetup setup = fixture_setup(events, 5, true);
    setup.hooks.debug_camera = debug;
    setup.diagnostics = [&](std::string_view line) { lines.emplace_back(line); };
    auto b = build(data, {{50, 1}}, std::move(setup));  // the ogre lives long enough to strike
    (void)drive(*b, {});
    const bool told =
        std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return l == "caméra : 12 [6]"; });
    EXPECT_EQ(told, debug) << fmt::format("{}", fmt::join(lines, "\n"));
  }
}

// The attendant guest takes the ally slot, stands in the party's row and
// strikes the foes in the turns of a whole battle.
TEST(BattleHandOver, TheAttendantGuestFightsBesideTheHero) {
  FixtureData data;
  std::vector<std::string> events;
  auto b = build(data, {{12, 2}}, fixture_setup(events, 3, true));
  // The third value, 0, is the guest's hit points. They are raised to 1, or the guest would join
  // already down.
  b->add_guest(AllyRecord{"Gardien", true, 0, 25, 10, 400}, "chara_sub/s210f.chr");
  b->add_guest(AllyRecord{"Autre", true, 50, 1, 1, 1}, "chara_sub/s001f.chr");
  EXPECT_EQ(b->core().ally->name, "Gardien") << "a second guest is ignored";
  EXPECT_EQ(b->core().state.guest_hp, 1) << "at least one hit point";
  EXPECT_EQ(b->guest_model(), "chara_sub/s210f.chr");
  // Two stand in the row, half a step of 1.7 to each side of the centre.
  EXPECT_NEAR(b->party_body(who::hero()).position[0], -0.85F, 1e-5F);
  EXPECT_NEAR(b->party_body(who::ally()).position[0], 0.85F, 1e-5F);
  // With 1 hit point the guest could fall before acting, so both values are raised for the whole
  // battle.
  b->core().ally->max_hp = 500;
  b->core().state.guest_hp = 500;
  const auto run = drive(*b, {});
  EXPECT_EQ(run.outcome, hero::Outcome::Won);
  // A strike can be shown as a motion, a staging or an effect, and one of them is enough.
  const auto strikes = [](const std::string& e) {
    return e.starts_with("Motion Ally attack") || e.starts_with("Staging Ally") || e.starts_with("Effect Ally");
  };
  EXPECT_TRUE(std::any_of(events.begin(), events.end(), strikes)) << "the guest strikes";
}

TEST(BattleHandOver, PoisonComesInAndGoesOut) {
  FixtureData data;
  std::vector<std::string> events;
  BattleSetup setup = fixture_setup(events, 1, false);
  setup.mates = {hero_fighter()};
  auto b = build(data, {{12, 1}}, std::move(setup));
  b->add_mates(1);
  b->set_poisoned({false, true});
  EXPECT_EQ(b->poisoned(), (std::vector<bool>{false, true}));
  // Flags add poison and do not take it away: the companion stays poisoned in spite of its false.
  // The third flag has no fighter and is ignored.
  b->set_poisoned({true, false, true});
  EXPECT_EQ(b->poisoned(), (std::vector<bool>{true, true}));
  b->set_poisoned({});
  EXPECT_EQ(b->poisoned(), (std::vector<bool>{true, true}));
}

TEST(BattleWhole, ScriptedKeysWinAndTwentySeedsEnd) {
  FixtureData data;
  std::vector<std::string> events;
  auto b = build(data, {{12, 2}}, fixture_setup(events, 3, false));
  DriveOptions options;
  options.keys = [](Phase p, std::size_t frame) {
    BattleInput in;
    // The key is released on odd frames, so every press is a new one. Confirming while events play
    // hurries the texts along.
    in.confirm = frame % 2 == 0 && (p == Phase::TopMenu || p == Phase::Command || p == Phase::FoeTarget ||
                                    p == Phase::Over || p == Phase::Playing);
    return in;
  };
  const auto run = drive(*b, options);
  EXPECT_EQ(run.outcome, hero::Outcome::Won);
  EXPECT_EQ(b->take_result().exp, 10U);
  for (std::uint64_t seed = 1; seed <= 20; ++seed) {
    std::vector<std::string> seen;
    auto s = build(data, {{12, 2}, {40, 1}}, fixture_setup(seen, seed, true));
    // The seed decides who wins. What is asked here is that the battle comes to an end at all.
    EXPECT_TRUE(drive(*s, DriveOptions{}).outcome) << seed;
  }
}

// Every turn of many seeded battles replays the same from its saved state.
TEST(BattleWhole, ReplayCheckFindsNoMismatch) {
  FixtureData data;
  std::FILE* report = std::tmpfile();
  ASSERT_NE(report, nullptr);
  const std::vector<std::vector<FoeGroup>> fixtures{{{12, 3}}, {{12, 1}, {40, 2}}, {{50, 1}, {12, 2}}};
  std::size_t battles = 0;
  for (const auto& groups : fixtures) {
    for (std::uint64_t seed = 1; seed <= 200; ++seed) {
      std::vector<std::string> events;
      BattleSetup setup = fixture_setup(events, seed, true);
      // The events are not needed here, and leaving them unrecorded lightens 600 battles.
      setup.played = nullptr;
      setup.hooks.check = true;
      setup.check_report = report;
      auto b = build(data, groups, std::move(setup));
      if (drive(*b, DriveOptions{}).outcome) ++battles;
    }
  }
  std::fflush(report);
  std::rewind(report);
  std::string text;
  std::array<char, 4096> chunk{};
  while (const std::size_t n = std::fread(chunk.data(), 1, chunk.size(), report)) text.append(chunk.data(), n);
  std::fclose(report);
  // Three fixtures with 200 seeds each. A smaller number means that a battle did not end.
  EXPECT_EQ(battles, 600U);
  // Without this, an empty report would pass the two checks that follow.
  EXPECT_NE(text.find("rejoué à l'identique"), std::string::npos);
  EXPECT_EQ(text.find("DIFFÉRENT"), std::string::npos) << text.substr(0, 2000);
  EXPECT_EQ(text.find("non reposé"), std::string::npos) << text.substr(0, 2000);
}

// Two shared battles in one test: each one's plans are the other's received plans.
struct SharedPair {
  std::unique_ptr<Battle> a, b;
  std::vector<std::string> a_diag, b_diag;
};

// Both sides get the same seed, foes and fighters. They must start alike, as each one works out
// the turns by itself and just the orders travel between them.
SharedPair shared_pair(const FixtureData& data, std::uint64_t seed) {
  SharedPair p;
  std::vector<std::string> unused;
  for (int side = 0; side < 2; ++side) {
    BattleSetup setup = fixture_setup(unused, seed, true);
    // The list unused ends with this function, so the battles must not go on recording into it.
    setup.played = nullptr;
    std::vector<std::string>& diag = side == 0 ? p.a_diag : p.b_diag;
    setup.diagnostics = [&diag](std::string_view line) { diag.emplace_back(line); };
    setup.mates = {hero_fighter()};
    auto battle = build(data, {{50, 1}}, std::move(setup));
    battle->add_mates(1);
    // Player 1's hero and player 2's hero; each battle sees the other as its companion.
    if (side == 0)
      battle->set_players({{who::hero(), 1}, {who::mate(0), 2}});
    else
      battle->set_players({{who::hero(), 2}, {who::mate(0), 1}});
    (side == 0 ? p.a : p.b) = std::move(battle);
  }
  return p;
}

// take_plans_out empties the outbox, so calling this in each frame delivers an order once. The
// number passed on is that of the sender.
void exchange(SharedPair& p) {
  for (auto& [turn, order] : p.a->take_plans_out()) p.b->receive({turn, 1, order});
  for (auto& [turn, order] : p.b->take_plans_out()) p.a->receive({turn, 2, order});
}

// LUMO_FIGHT_GEAR: in a shared battle the automatic top menu once takes the
// hero's weapon off, a change the other player is sent, and then fights.
TEST(BattleShared, TheTestGearChangeHappensOnce) {
  const FixtureData data;
  for (const bool hook : {false, true}) {
    std::vector<std::string> unused;
    BattleSetup setup = fixture_setup(unused, 3, true);
    setup.hooks.fight_gear = hook;
    setup.mates = {hero_fighter()};
    auto b = build(data, {{50, 1}}, std::move(setup));
    b->add_mates(1);
    // A roster with a second player makes the battle shared. That player never sends an order
    // here, so the battle stops at Waiting once the hero's is given.
    b->set_players({{who::hero(), 1}, {who::mate(0), 2}});
    b->core().state.hero.gear.weapon = Piece{20001, 0, 0, {}, 0};
    // The weapon in hand has to be known to the battle with its noun and attack, so that taking it
    // off can be worked out.
    b->set_weapons({20001}, {}, {}, {{20001, {Noun::proper("Epee", false), 10, std::nullopt, false}}});
    for (int frame = 0; frame < 600 && b->phase() != Phase::Waiting; ++frame) b->update({}, 1.0F / 30.0F);
    EXPECT_EQ(b->phase(), Phase::Waiting) << "the hero's order is given either way";
    EXPECT_EQ(b->weapon_changes().size(), hook ? 1U : 0U);
    if (hook) {
      // An empty weapon id tells the other player that the hand is now bare.
      EXPECT_EQ(b->weapon_changes().front(), (std::pair<std::uint8_t, std::optional<std::uint32_t>>{0, std::nullopt}));
    }
  }
}

TEST(BattleShared, TwoPlayersKeepEqualFingerprints) {
  FixtureData data;
  SharedPair p = shared_pair(data, 11);
  std::optional<hero::Outcome> a_end, b_end;
  // A side that has ended is not updated again, but the exchange goes on so that the other one can
  // still get its last orders.
  for (std::size_t frame = 0; frame < 40'000 && !(a_end && b_end); ++frame) {
    if (!a_end) a_end = p.a->update({}, 1.0F / 30.0F);
    if (!b_end) b_end = p.b->update({}, 1.0F / 30.0F);
    exchange(p);
  }
  ASSERT_TRUE(a_end && b_end);
  EXPECT_EQ(a_end, hero::Outcome::Won);
  EXPECT_EQ(a_end, b_end);
  // A few turns at least must have been compared, or equal lists would prove little.
  EXPECT_GE(p.a->prints().size(), 5U);
  // A fingerprint is made for each turn. Equal lists mean that both games went through the same
  // states, and not just that they ended alike.
  EXPECT_EQ(p.a->prints(), p.b->prints());
  EXPECT_TRUE(p.a_diag.empty());
}

TEST(BattleShared, UntranslatableOrderActsAlone) {
  FixtureData data;
  SharedPair p = shared_pair(data, 5);
  while (p.a->phase() == Phase::Playing) p.a->update({}, 1.0F / 30.0F);
  // The order is for turn 1 and arrives before the hero has chosen. It must be kept until then,
  // and foe 999 does not exist.
  p.a->receive({1, 2, WireOrder{std::in_place_index<order::ATTACK>, 999}});
  p.a->update({.confirm = true}, 0);  // Combattre: the hero is the one commander
  p.a->update({.confirm = true}, 0);  // Attaquer
  p.a->update({.confirm = true}, 0);  // the one foe
  ASSERT_EQ(p.a_diag.size(), 1U);
  EXPECT_EQ(p.a_diag[0], "combat : commande du joueur 2 intraduisible (Attack(999)) : il agit seul");
  // The bad order counts as an answer: the turn runs at once and does not wait for the timeout.
  EXPECT_EQ(p.a->phase(), Phase::Playing);
  EXPECT_EQ(p.a->core().state.turn, 1U);
  EXPECT_EQ(p.a->prints().size(), 1U);
  auto out = p.a->take_plans_out();
  // What goes out is the hero's own plan. The order received from player 2 must not be sent back.
  ASSERT_EQ(out.size(), 1U);
  EXPECT_EQ(out[0].first, 1U);
}

// An item order crosses the wire by player numbers and item id, and comes
// back as the battle item and the fighter it is used on: player 2 gives its
// herb to player 1, and player 1's game uses player 2's herb on its own hero.
TEST(BattleShared, AnItemOrderNamesPlayersOnTheWireAndFightersInTheTurn) {
  FixtureData data;
  StockedItem herb;
  herb.noun = Noun::proper("Herbe", false);
  herb.action.number = 12;
  herb.action.kind = 2;
  herb.action.reach = 2;
  data.items[1] = herb;
  SharedPair p = shared_pair(data, 5);
  // The same herb has a different holder in each battle: place 1 for player 1, who sees player 2
  // as a companion, and place 0 for player 2.
  p.a->stock_pockets({{1, 1, 1}});  // player 2's herb, its companion's in a's battle
  p.b->stock_pockets({{0, 1, 1}});  // the same herb, b's hero's own
  ASSERT_EQ(p.a->core().items.size(), 1U);
  for (Battle* b : {p.a.get(), p.b.get()})
    while (b->phase() == Phase::Playing) b->update({}, 1.0F / 30.0F);
  p.b->update({.confirm = true}, 0);  // Combattre
  ASSERT_EQ(p.b->phase(), Phase::Command);
  // For player 2, mate(0) is player 1's hero.
  p.b->choose(Order{std::in_place_index<order::ITEM>, ItemOrder{0, who::mate(0)}});
  auto sent = p.b->take_plans_out();
  ASSERT_EQ(sent.size(), 1U);
  // Places in the party mean different fighters on each side, so the wire carries player numbers:
  // owner 2, item id 1, used on player 1.
  EXPECT_EQ(json::to_text(sent[0].second, json::Writer::Style::Compact), R"({"Item":{"owner":2,"id":1,"to":1}})");
  // A received text reads back as the same wire order.
  EXPECT_EQ(json::from_text<WireOrder>(R"({"Item":{"owner":2,"id":1,"to":1}})").value(), sent[0].second);
  p.a->receive({sent[0].first, 2, sent[0].second});
  p.a->update({.confirm = true}, 0);
  // Player 2's order is already in, so this choice completes the turn and the herb is used at
  // once.
  p.a->choose(attack_order(0));
  EXPECT_TRUE(p.a_diag.empty()) << p.a_diag.front();
  EXPECT_EQ(p.a->core().items[0].count, 0) << "player 2's herb is used up";
  EXPECT_EQ(p.a->core().used, (std::vector<std::pair<Who, std::uint32_t>>{{who::mate(0), 1}}));
  // An Auto order goes on no wire: the others let that fighter act on its own too.
  SharedPlay shared;
  // A fresh SharedPlay with a roster is enough to ask for a translation.
  shared.set_players({{who::hero(), 1}});
  EXPECT_FALSE(shared.to_wire(Order{AutoOrder{}}, p.a->core()));
}

TEST(BattleShared, NeverWaitsForever) {
  FixtureData data;
  // A champion that never sends: the turn runs after the timeout.
  SharedPair p = shared_pair(data, 5);
  while (p.a->phase() == Phase::Playing) p.a->update({}, 1.0F / 30.0F);
  // The roster names player 2, whose order is not in.
  EXPECT_FALSE(p.a->plans_ready());
  p.a->update({.confirm = true}, 0);
  p.a->update({.confirm = true}, 0);
  p.a->update({.confirm = true}, 0);
  EXPECT_EQ(p.a->phase(), Phase::Waiting);
  EXPECT_EQ(p.a->view().lines[0], "En attente des autres joueurs…");
  std::size_t frames = 0;
  // The limit on frames keeps the test finite if the timeout should never come.
  while (p.a->phase() == Phase::Waiting && frames < 10'000) {
    p.a->update({}, 1.0F / 30.0F);
    ++frames;
  }
  EXPECT_EQ(p.a->phase(), Phase::Playing);
  EXPECT_NEAR(static_cast<float>(frames) / 30.0F, PLAN_TIMEOUT, 0.1F);
  // The plan is sent out when the waiting begins. The timeout must not send it a second time.
  EXPECT_EQ(p.a->take_plans_out().size(), 1U) << "the hero's plan is published once";

  // A companion with no roster entry is not waited for.
  SharedPair q = shared_pair(data, 5);
  // The new roster replaces the one from shared_pair. The companion is still in the battle, but no
  // player stands behind it.
  q.a->set_players({{who::hero(), 1}});
  EXPECT_TRUE(q.a->plans_ready());
}

// Player 1's hero is down from the start while player 2's wins the fight:
// player 1 loses, player 2 wins; what player 2's hero used or stole stays on
// player 2's side.
TEST(BattleShared, TheOutcomeIsEachPlayersOwn) {
  FixtureData data;
  SharedPair p = shared_pair(data, 11);
  // The same fighter goes down in both battles: player 1's hero is the companion on player 2's
  // side. Changing one alone would make the two states differ from the start.
  p.a->core().state.hero.hp = 0;
  p.b->core().state.companions[0].hp = 0;
  // On player 1's side, 1002 and 1004 are the hero's own. 1001 and 1003 belong to the fighter of
  // player 2.
  p.a->core().used = {{who::mate(0), 1001}, {who::hero(), 1002}};
  p.a->core().stolen = {{1, 1003}, {0, 1004}};
  hero::HandOver a_hand, b_hand;
  a_hand.gold = 9;
  test::FakeField a_field, b_field;
  a_field.bag = {{1001, 1}, {1002, 1}};
  bool a_over = false, b_over = false;
  for (std::size_t frame = 0; frame < 40'000 && !(a_over && b_over); ++frame) {
    if (!a_over) a_over = hero::update_battle(a_hand, *p.a, a_field, 1.0F / 30.0F);
    if (!b_over) b_over = hero::update_battle(b_hand, *p.b, b_field, 1.0F / 30.0F);
    exchange(p);
  }
  ASSERT_TRUE(a_over && b_over);
  EXPECT_EQ(b_hand.outcome, hero::Outcome::Won);
  EXPECT_EQ(a_hand.outcome, hero::Outcome::Lost) << "the others won, the own hero is down";
  EXPECT_EQ(a_hand.wipeouts, 1U);
  // A wipeout halves the gold, rounded down: 9 becomes 4.
  EXPECT_EQ(a_hand.gold, 4U);
  EXPECT_EQ(a_field.bag[1001], 1U) << "the other player's item is removed on its side";
  EXPECT_EQ(a_field.bag[1002], 0U);
  // The stolen item goes into the pocket of the fighter who took it, place 0 for the hero.
  EXPECT_EQ((a_field.pockets[{0, 1004}]), 1U);
  EXPECT_FALSE(a_field.pockets.contains({1, 1003})) << "the other player's theft is not given here";
  EXPECT_FALSE(a_field.pockets.contains({0, 1003}));
  EXPECT_NE(std::find(a_field.calls.begin(), a_field.calls.end(), "model back 2"), a_field.calls.end());
}

// A player who left in mid-fight no longer gives orders, yet its fighter
// stays its own: its items and thefts are not the party's, its model goes back.
TEST(BattleShared, ADepartedPlayersFighterStaysTheirs) {
  FixtureData data;
  SharedPair p = shared_pair(data, 5);
  // Player 2 is no longer waited for, but its fighter keeps its owner, which the spoils and the
  // result below rely on.
  p.a->release_player(2);
  EXPECT_TRUE(p.a->plans_ready()) << "nobody to wait for";
  p.a->core().used = {{who::mate(0), 1001}};
  p.a->core().stolen = {{1, 1003}};
  const hero::BattleSpoils spoils = p.a->take_spoils();
  EXPECT_TRUE(spoils.used.empty());
  ASSERT_EQ(spoils.stolen.size(), 1U);
  EXPECT_FALSE(spoils.stolen[0].first) << "no thief of the party's own";
  const hero::BattleResult result = p.a->take_result();
  ASSERT_EQ(result.mates.size(), 1U);
  // The owner has to survive the departure, or the model could not be given back to the right
  // player.
  EXPECT_EQ(result.mates[0].owner, 2U);
}

TEST(BattleShared, ChampionsJoin) {
  FixtureData data;
  std::vector<std::string> events;
  auto b = build(data, {{12, 1}}, fixture_setup(events, 1, false));
  b->set_players({{who::hero(), 2}});
  b->set_skills({}, {}, {{1, SkillInfo{.number = 12}}});
  // Item 1 has a battle skill, set just above, and item 9 has none, so one pocket entry is
  // expected.
  Champion c{.player = 1, .fighter = hero_fighter(), .items = {{1, 2}, {9, 1}}, .poisoned = true, .back = true};
  c.fighter.name = "Other";
  // A champion comes from another player's game, so its lists are cut to a maximum and not taken
  // at whatever length they have.
  c.fighter.spells.assign(1000, 3);
  b->join_player(c);
  // The second call must not add a second fighter for player 1, nor stock its items again.
  b->join_player(c);  // already present
  ASSERT_EQ(b->core().state.companions.size(), 1U);
  EXPECT_EQ(b->core().state.companions[0].spells.size(), MAX_CHAMPION_ENTRIES);
  EXPECT_EQ(b->tactics(), (std::vector<std::uint8_t>{5, 5}));
  EXPECT_EQ(b->core().back_line, (std::vector<bool>{false, true}));
  EXPECT_EQ(b->poisoned(), (std::vector<bool>{false, true}));
  EXPECT_EQ(b->core().state.pockets, (std::vector<PocketItem>{{1, 1, 2}}));
  // Player 1 comes before player 2 although it joined later. Both games see the same order this
  // way, whoever is the hero in each.
  EXPECT_EQ(b->party(), (std::vector<Who>{who::mate(0), who::hero()})) << "by player number";
  EXPECT_EQ(b->commanders(), std::vector<Who>{who::hero()}) << "a shared battle commands its own hero only";
  // Gear is addressed by player number. Number 9 is nobody here and must change nothing.
  b->set_remote_gear(1, 77, Gear{});
  EXPECT_EQ(b->core().state.companions[0].attack, 77);
  b->set_remote_gear(9, 1, Gear{});
  EXPECT_EQ(b->core().state.companions[0].attack, 77);
}

TEST(BattleHandOver, ScriptedBattleEndsAndItsOutcomeIsApplied) {
  FixtureData data;
  test::FakeField field;
  // The field makes the battle by its number. The factory turns a failed encounter into an error
  // of its own result, so start_battle can report it.
  field.battles[7] = [&]() -> core::Result<std::unique_ptr<hero::BattleApi>> {
    std::vector<std::string> events;
    BattleSetup setup = fixture_setup(events, 7, true);
    // The list events belongs to the factory call and is gone when the battle is played.
    setup.played = nullptr;
    auto b = Battle::encounter(data, {{12, 2}}, hero_fighter(), std::move(setup));
    if (!b) return std::unexpected(b.error());
    return std::unique_ptr<hero::BattleApi>(std::move(*b));
  };
  hero::HandOver hand;
  hand.exp = 100;
  hand.gold = 5;
  std::ostringstream err;
  auto battle = hero::start_battle(hand, 7, field, err);
  ASSERT_TRUE(battle);
  // The hand-over has to know of battle 7 before the updates, as its number comes back in the
  // field's BATTLE_WON call.
  hero::enter_battle(hand, *battle, 7, std::nullopt);
  bool over = false;
  for (int frame = 0; frame < 20'000 && !over; ++frame) over = hero::update_battle(hand, *battle, field, 1.0F / 30.0F);
  ASSERT_TRUE(over);
  // Two rats give 10 experience and 6 gold, added to the 100 and 5 the hero came with.
  EXPECT_EQ(hand.exp, 110U);
  EXPECT_EQ(hand.gold, 11U);
  EXPECT_EQ(hand.victories, 1U);
  EXPECT_NE(std::find(field.calls.begin(), field.calls.end(), "BATTLE_WON 7"), field.calls.end());
}

}  // namespace
}  // namespace lumo::battle
