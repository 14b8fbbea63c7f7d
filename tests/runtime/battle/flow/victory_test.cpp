// The victory: experience shares, level-ups with their spells and skill
// points, gold, drops from the species' tables, a theft's item and the end.
#include <algorithm>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include "runtime/battle/draw/screen_view.hpp"
#include "runtime/battle/flow/flow.hpp"
#include "runtime/battle/state/rng.hpp"
#include "support/battle_fixture.hpp"
#include "support/battle_rules_fakes.hpp"

namespace lumo::battle {
namespace {

using test::FixtureData;

std::unique_ptr<Battle> won(const FixtureData& data, std::vector<FoeGroup> groups, std::vector<std::string>& diag) {
  std::vector<std::string> events;
  BattleSetup setup = test::fixture_setup(events, 7, false);
  setup.played = nullptr;
  setup.diagnostics = [&diag](std::string_view line) { diag.emplace_back(line); };
  auto b = Battle::encounter(data, std::move(groups), test::hero_fighter(), std::move(setup));
  EXPECT_TRUE(b) << (b ? "" : b.error().to_string());
  (*b)->core().events.clear();
  return std::move(*b);
}

void win(Battle& b, const std::vector<std::pair<bool, std::uint32_t>>& earners) {
  test::FakeWording wording;
  Lcg draws(b.core().state.rng);
  Rules r{b.core(), draws, wording, &b};
  b.victory(r, earners);
}

std::vector<std::string> messages(const Battle& b) {
  std::vector<std::string> out;
  for (const BattleEvent& e : b.core().events)
    if (const auto* m = std::get_if<ev::Message>(&e)) out.push_back(m->text);
  return out;
}

TEST(Victory, SharesDropsAndTheft) {
  FixtureData data;
  data.monsters[12].rare = {500, 0};  // a rat always drops its rare item
  data.monsters[12].drop = {501, 0};  // and so never its common one
  data.monsters[40].drop = {600, 0};
  data.item_nouns[600] = Noun::proper("Plume", false);  // read with the battle
  std::vector<std::string> diag;
  auto b = won(data, {{12, 1}, {40, 2}}, diag);
  auto& state = b->core().state;
  state.exp = 100;
  state.defeated = {0, 1, 2};
  state.theft = QuestLoot{18, 40, 0, 0, 0, 22185, false};
  b->set_item_nouns({{500, Noun::proper("Gemme", false)}});
  win(*b, {{true, 10}, {true, 20}});
  EXPECT_EQ(b->shares(), (std::vector<std::uint32_t>{37, 64}));
  EXPECT_EQ(state.loot, (std::vector<std::uint32_t>{500, 600, 22185})) << "one drop test per species";
  EXPECT_FALSE(state.theft) << "the theft is taken";
  const std::vector<std::string> said = messages(*b);
  const std::vector<std::string> drops{"R#17 a=Hero t=Foe0", "R#19 a=Hero i=Gemme", "R#17 a=Hero t=Foe1",
                                       "R#19 a=Hero i=Plume", "R#42 t=Foe1"};
  ASSERT_GE(said.size(), drops.size() + 1);
  EXPECT_EQ(std::vector<std::string>(said.end() - static_cast<std::ptrdiff_t>(drops.size()), said.end()), drops);
  ASSERT_FALSE(b->core().events.empty());
  EXPECT_EQ(b->core().events.back(), BattleEvent{ev::End{0}});
  EXPECT_TRUE(diag.empty());

  // With eight items won already no drop is tested, but a theft still adds its item.
  auto full = won(data, {{12, 1}}, diag);
  full->core().state.loot.assign(8, 1);
  full->core().state.defeated = {0, 5};
  full->core().state.theft = QuestLoot{2, 12, 0, 0, 0, 22175, false};
  win(*full, {{true, 10}});
  EXPECT_EQ(full->core().state.loot.size(), 9U);
  EXPECT_EQ(full->core().state.loot.back(), 22175U);
  ASSERT_FALSE(messages(*full).empty());
  EXPECT_EQ(messages(*full).back(), "R#41 t=Foe0") << "a theft for another quest than 18 is told by text 41";
  EXPECT_EQ(diag.size(), 1U) << "the missing foe 5 is reported, not read";
}

// A member wearing a piece that raises experience takes 1.05 times its share:
// levels 10 and 20 sharing 100 (A = 4, W = 38) give 37 and ceil(63.16 × 1.05) = 67.
TEST(Victory, ExperienceGearRaisesItsWearersShare) {
  test::BattleBuilder builder;
  BattleCore core = builder.build();
  core.texts = test::numbered_texts();
  core.state.exp = 100;
  test::FakeWording wording;
  Lcg draws(core.state.rng);
  Rules r{core, draws, wording};
  VictoryBook book;
  book.exp_factors = {1.0F, EXP_GEAR_FACTOR};
  Winnings won;
  run_victory(r, book, {}, nullptr, [](std::string_view) {}, won, {{true, 10}, {true, 20}});
  EXPECT_EQ(won.shares, (std::vector<std::uint32_t>{37, 67}));
  // A slot beyond the factors takes 1.0; the gold line names no actor.
  core.state.exp = 100;
  core.state.gold = 5;
  book.exp_factors = {EXP_GEAR_FACTOR};
  run_victory(r, book, {}, nullptr, [](std::string_view) {}, won, {{true, 10}, {true, 20}});
  EXPECT_EQ(won.shares, (std::vector<std::uint32_t>{39, 64}));
  bool gold = false;
  for (const BattleEvent& e : core.events)
    if (const auto* m = std::get_if<ev::Message>(&e); m != nullptr && m->text == "R#16 v=5") gold = true;
  EXPECT_TRUE(gold);
}

TEST(Victory, LevelsSpellsAndSkillPointsOfSeveralLevelsAtOnce) {
  FixtureData data;
  data.actions[12] = ActionRecord{};
  data.actions[12].name = "Soin";
  data.actions[30] = ActionRecord{};
  data.actions[30].name = "Feu";
  std::vector<std::string> diag;
  auto b = won(data, {{12, 1}}, diag);
  b->core().state.hero.level = 1;
  b->core().state.hero.exp = 5;
  b->core().state.exp = 30;
  // Level k + 1 at index k: (experience, cumulative skill points).
  Battle::Progression hero;
  hero.levels = {{0, 0}, {10, 5}, {30, 12}, {1000, 20}};
  hero.spells = {{2, 12}, {3, 77}, {3, 30}, {4, 31}};  // 77 has no name: skipped
  b->set_progression({hero});
  b->set_cheats(0x00010000);  // experience doubled, gold as it is
  const std::uint32_t gold = b->core().state.gold;
  win(*b, {{true, 1}});
  EXPECT_EQ(b->core().state.exp, 60U);
  EXPECT_EQ(b->core().state.gold, gold);
  EXPECT_EQ(b->shares(), std::vector<std::uint32_t>{60});
  const std::vector<std::string> said = messages(*b);
  EXPECT_EQ(said, (std::vector<std::string>{"R#25 a=Hero v=60", "R#10 a=Hero v=3", "R#12 a=Hero s=|Soin",
                                            "R#12 a=Hero s=|Feu", "R#13 v=12"}));
  EXPECT_EQ(std::count(b->core().events.begin(), b->core().events.end(), BattleEvent{ev::Music{53}}), 1);
  EXPECT_EQ(b->take_spoils().skill_gains, std::vector<std::uint32_t>{12});
  EXPECT_TRUE(b->take_spoils().skill_gains.empty()) << "handed once";
  EXPECT_EQ(b->core().state.hero.level, 1U) << "the field adds the shares afterwards";

  // The hero's box shows his level while the experience's page is read,
  // then the new one with the page of his level-up.
  EXPECT_EQ(screen_view(*b).party.at(0).level, std::optional<std::uint32_t>(1));
  const auto showing = [&](std::string_view page) {
    const View v = b->view();
    return std::ranges::any_of(v.lines, [&](const std::string& l) { return l.starts_with(page); });
  };
  bool read = false;
  bool announced = false;
  for (int f = 0; f < 3000 && !announced; ++f) {
    b->update({.confirm = f % 20 == 19}, 1.0F / 30.0F);
    announced = showing("R#10 ");
    if (!announced && showing("R#25 ")) {
      read = true;
      EXPECT_EQ(screen_view(*b).party.at(0).level, std::optional<std::uint32_t>(1)) << "at frame " << f;
    }
  }
  EXPECT_TRUE(read);
  ASSERT_TRUE(announced);
  EXPECT_EQ(screen_view(*b).party.at(0).level, std::optional<std::uint32_t>(3)) << "the level the page announces";

  // A level table that ends below the hero's level gives no level-up.
  auto high = won(data, {{12, 1}}, diag);
  high->core().state.hero.level = 10;
  high->core().state.exp = 5000;
  high->set_progression({hero});
  win(*high, {{true, 10}});
  EXPECT_EQ(messages(*high), std::vector<std::string>{"R#25 a=Hero v=5000"});
}

// Won battles fought through to the end in the game's own words: the line
// of the victory names the one species of a formation (compared by the
// species' names, without the letters that tell its foes apart) or says
// "monstre", and the drop line names the item dropped.
TEST(Victory, TheGameWordsTheVictoryAndTheDrops) {
  struct Row {
    std::vector<FoeGroup> groups;
    bool bats_named_rat;
    const char* line;
  };
  const std::vector<Row> rows{
      {{{12, 3}}, false, "Rat : victoire"},
      {{{12, 1}, {40, 2}}, false, "monstre : victoire"},
      {{{12, 1}, {40, 1}}, true, "Rat : victoire"},
  };
  for (const Row& row : rows) {
    FixtureData data;
    data.texts_.results[1] = "<TARGET> : victoire";
    data.texts_.results[19] = "<ACTOR> obtient <I_NAME> !";
    data.monsters[12].drop = {501, 0};  // a rat always drops its tail
    data.item_nouns[501] = Noun::proper("Queue", false);
    if (row.bats_named_rat) {
      data.monsters[40].name = "Rat";
      data.monsters[40].noun = Noun::proper("Rat", true);
    }
    std::vector<std::string> events;
    BattleSetup setup = test::fixture_setup(events, 7, true);
    setup.wording.reset();  // the game's grammar
    auto b = Battle::encounter(data, row.groups, test::hero_fighter(), std::move(setup));
    ASSERT_TRUE(b) << b.error().to_string();
    const test::DriveResult run = test::drive(**b, {});
    ASSERT_EQ(run.outcome, hero::Outcome::Won) << row.line;
    EXPECT_EQ(std::count(events.begin(), events.end(), fmt::format("Msg {}", row.line)), 1)
        << fmt::format("{}", fmt::join(events, "\n"));
    EXPECT_EQ(std::count(events.begin(), events.end(), "Msg Hero obtient Queue !"), 1) << row.line;
  }
}

}  // namespace
}  // namespace lumo::battle
