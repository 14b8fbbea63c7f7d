// A battle on the sample cartridge: its scripted battle's foes read through
// the asset store, fought automatically to the end.
#include <gtest/gtest.h>

#include "config/language.hpp"
#include "extract/extract.hpp"
#include "runtime/battle/flow/flow.hpp"
#include "support/battle_fixture.hpp"
#include "support/recording_reporter.hpp"
#include "support/sample_battle_data.hpp"
#include "support/sample_rom.hpp"
#include "support/temp_dir.hpp"

namespace lumo::battle {
namespace {

TEST(SampleCartridge, ItsScriptedBattleIsWon) {
  config::apply_language(config::Language::builtin(config::Lang::Fr));
  test::TempDir dir;
  test::RecordingReporter report;
  ASSERT_TRUE(extract::extract_rom(test::sample_rom_with_tables(), dir / "out",
                                   {.unpack = true, .pack = false, .raw_fs = false}, report));
  const auto opened = Assets::open_root(dir / "out" / "assets", dir / "mods");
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
  EXPECT_EQ(opening, "Un monstre approche !");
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
  test::RecordingReporter report;
  ASSERT_TRUE(extract::extract_rom(test::sample_rom_with_tables(), dir / "out",
                                   {.unpack = true, .pack = false, .raw_fs = false}, report));
  const auto opened = Assets::open_root(dir / "out" / "assets", dir / "mods");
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

}  // namespace
}  // namespace lumo::battle
