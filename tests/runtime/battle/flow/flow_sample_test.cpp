// A battle on the sample cartridge: its scripted battle's foes read through
// the asset store, fought automatically to the end.
#include <algorithm>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include "config/language.hpp"
#include "runtime/battle/flow/flow.hpp"
#include "support/battle_fixture.hpp"
#include "support/sample_assets.hpp"
#include "support/sample_battle_data.hpp"
#include "support/temp_dir.hpp"

namespace lumo::battle {
namespace {

TEST(SampleCartridge, ItsScriptedBattleIsWon) {
  config::apply_language(config::Language::builtin(config::Lang::Fr));
  test::TempDir dir;
  const auto opened = test::extract_sample(dir.path());
  ASSERT_TRUE(opened) << opened.error().to_string();
  const AssetsBattleData data(*opened);
  const auto scripted = data::event_battle(*opened, 1);
  ASSERT_TRUE(scripted);
  std::vector<FoeGroup> groups;
  std::uint32_t foes = 0;
  for (const auto& [species, count] : scripted->groups) {
    groups.push_back({static_cast<std::uint32_t>(species), static_cast<std::uint32_t>(count)});
    foes += static_cast<std::uint32_t>(count);
  }
  ASSERT_EQ(foes, 3U);

  BattleSetup setup;
  setup.hooks.seed = 7;
  setup.hooks.auto_battle = true;
  setup.hooks.check = true;
  setup.diagnostics = [](std::string_view) {};
  auto battle = Battle::encounter(data, groups, test::hero_fighter(), std::move(setup));
  ASSERT_TRUE(battle) << battle.error().to_string();
  const std::string opening = std::get<ev::Message>((*battle)->core().events.back()).text;
  EXPECT_EQ(opening, "Des monstres approchent : 3 gluants !") << "the group named and counted";
  EXPECT_EQ((*battle)->core().state.foes.at(2).name, "gluant C");
  // The gluants stage their blows with their own show, read with the battle.
  EXPECT_TRUE((*battle)->has_model(1));
  // The hero's ability from its skill panel: its record, its sort key and its tree's names.
  (*battle)->set_abilities(data, {{40}});
  EXPECT_EQ((*battle)->core().abilities.at(who::hero()), std::vector<std::uint32_t>{40});
  EXPECT_EQ((*battle)->core().ability_order.at(40), 20U);
  EXPECT_EQ((*battle)->ability_setup().skill_names.at(15), std::vector<std::string>{"Taillade"});
  EXPECT_EQ(action_record((*battle)->core(), 40)->name, "Taillade");
  const test::DriveResult run = test::drive(**battle, {});
  EXPECT_EQ(run.outcome, hero::Outcome::Won);
  EXPECT_EQ(run.exp, 3U * foes);
  EXPECT_EQ(run.gold, 2U * foes);
}

// The foes' profiles of the monster table reach the battle's rules.
TEST(SampleCartridge, ItsFoesBehaveByTheirMonsterRecords) {
  config::apply_language(config::Language::builtin(config::Lang::Fr));
  test::TempDir dir;
  const auto opened = test::extract_sample(dir.path());
  ASSERT_TRUE(opened) << opened.error().to_string();
  const AssetsBattleData data(*opened);
  BattleSetup setup;
  setup.hooks.seed = 7;
  setup.diagnostics = [](std::string_view) {};
  auto battle = Battle::encounter(data, {{test::SAMPLE_WOLF, 1}, {test::SAMPLE_GOLEM, 1}}, test::hero_fighter(),
                                  std::move(setup));
  ASSERT_TRUE(battle) << battle.error().to_string();
  const auto& behaviours = (*battle)->core().behaviours;
  ASSERT_EQ(behaviours.size(), 2U);
  const FoeBehaviour& wolf = behaviours[0];
  EXPECT_EQ(wolf.pattern, 3);
  EXPECT_EQ(wolf.target_style, 2);
  EXPECT_EQ(wolf.group, 2U);
  EXPECT_EQ(wolf.rage_triggers[1], (std::pair<std::uint8_t, std::uint8_t>{18, 25}));
  const FoeBehaviour& golem = behaviours[1];
  EXPECT_TRUE(golem.hard_body);
  EXPECT_TRUE(golem.calm);
  EXPECT_EQ(golem.resist[21], 0) << "never charmed";
}

// The wolf's second blow is its call: the newcomer is made from the wolf's
// own record, read with the battle, and named with the next letter.
TEST(SampleCartridge, TheWolfsCallBringsAnotherWolf) {
  config::apply_language(config::Language::builtin(config::Lang::Fr));
  test::TempDir dir;
  const auto opened = test::extract_sample(dir.path());
  ASSERT_TRUE(opened) << opened.error().to_string();
  const AssetsBattleData data(*opened);
  std::vector<std::string> lines;
  BattleSetup setup;
  setup.hooks.seed = 7;
  setup.hooks.auto_battle = true;
  setup.diagnostics = [](std::string_view) {};
  setup.played = [&](const BattleEvent& e) {
    if (const auto* m = std::get_if<ev::Message>(&e)) lines.push_back(m->text);
  };
  // A hero who cannot fell the wolf, so that it takes its turns.
  Fighter hero = test::hero_fighter();
  hero.attack = 1;
  hero.hp = hero.max_hp = 999;
  auto battle = Battle::encounter(data, {{test::SAMPLE_WOLF, 1}}, hero, std::move(setup));
  ASSERT_TRUE(battle) << battle.error().to_string();
  ASSERT_TRUE((*battle)->foe_profile(test::SAMPLE_WOLF));
  EXPECT_FALSE((*battle)->foe_profile(test::SAMPLE_GOLEM)) << "no foe of the battle calls it";
  test::DriveOptions options;
  options.max_frames = 3000;
  (void)test::drive(**battle, options);
  const auto& foes = (*battle)->core().state.foes;
  ASSERT_GE(foes.size(), 2U);
  EXPECT_EQ(foes[0].name, "loup A");
  EXPECT_EQ(foes[1].name, "loup B");
  EXPECT_EQ(foes[1].species, test::SAMPLE_WOLF);
  EXPECT_EQ((*battle)->core().behaviours.at(1).pattern, 3) << "the newcomer fights by the record too";
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
    return l.ends_with("accourt à l'appel !");
  })) << fmt::format("{}", fmt::join(lines, "\n"));
  // A species met in the middle of a battle (a restored state's newcomer) is read on the next frame.
  (*battle)->core().state.pending.push_back(test::SAMPLE_GOLEM);
  (void)(*battle)->update(BattleInput{}, 0.0F);
  EXPECT_TRUE((*battle)->core().state.pending.empty());
  EXPECT_TRUE((*battle)->foe_profile(test::SAMPLE_GOLEM));
}

}  // namespace
}  // namespace lumo::battle
