// A battle on the sample cartridge: its scripted battle's foes read through
// the asset store, fought automatically to the end.
#include <algorithm>
#include <cmath>
#include <numbers>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include "config/language.hpp"
#include "runtime/battle/flow/flow.hpp"
#include "runtime/battle/flow/menu_presets.hpp"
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

// The sample's lines follow who falls: a bat is felled in the feminine, the
// hero in the masculine; the boar of the far field fells a hero of level 1
// and the defeat's page closes the battle.
TEST(SampleCartridge, ItsLinesAreWordedForWhoFallsAndHowTheBattleEnds) {
  config::apply_language(config::Language::builtin(config::Lang::Fr));
  test::TempDir dir;
  const auto opened = test::extract_sample(dir.path());
  ASSERT_TRUE(opened) << opened.error().to_string();
  const AssetsBattleData data(*opened);
  // A level-1 hero of the sample: 40 hit points, attack 24, defence 10.
  Fighter weak = test::hero_fighter();
  weak.name = "kael";
  weak.hp = weak.max_hp = 40;
  weak.attack = 24;
  weak.defense = 10;
  const struct {
    const char* name;
    std::uint32_t species;
    std::uint32_t count;
    Fighter hero;
    hero::Outcome outcome;
    std::vector<std::string> said;  // lines said, in this order
  } cases[] = {
      {"two bats",
       test::SAMPLE_BAT,
       2,
       test::hero_fighter(),
       hero::Outcome::Won,
       {"chauve-souris est vaincue !", "chauve-souris est vaincue !", "Victoire !"}},
      {"the boar", test::SAMPLE_BOAR, 1, weak, hero::Outcome::Lost, {"kael est vaincu !", "L'équipe a été vaincue..."}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> lines;
    BattleSetup setup;
    setup.hooks.seed = 7;
    setup.hooks.auto_battle = true;
    setup.diagnostics = [](std::string_view) {};
    setup.played = [&](const BattleEvent& e) {
      if (const auto* m = std::get_if<ev::Message>(&e)) lines.push_back(m->text);
    };
    auto battle = Battle::encounter(data, {{c.species, c.count}}, c.hero, std::move(setup));
    ASSERT_TRUE(battle) << c.name << ": " << battle.error().to_string();
    test::DriveOptions options;
    options.max_frames = 20000;
    const test::DriveResult run = test::drive(**battle, options);
    EXPECT_EQ(run.outcome, c.outcome) << c.name;
    auto from = lines.begin();
    for (const std::string& line : c.said) {
      from = std::find(from, lines.end(), line);
      ASSERT_NE(from, lines.end()) << c.name << ": " << line << "\n" << fmt::format("{}", fmt::join(lines, "\n"));
      ++from;
    }
    if (c.outcome == hero::Outcome::Lost) {
      ASSERT_FALSE(lines.empty());
      EXPECT_EQ(lines.back(), "L'équipe a été vaincue...") << c.name << ": the defeat's page, said last";
    }
  }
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

// Whether `p` is within the view of `eye` on a 4:3 screen, a little inside its edges.
bool in_view(const EyeView& eye, const Vec3& p) {
  const auto sub = [](const Vec3& a, const Vec3& b) { return Vec3{a[0] - b[0], a[1] - b[1], a[2] - b[2]}; };
  const auto dot = [](const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
  const auto unit = [&](const Vec3& v) {
    const float n = std::sqrt(dot(v, v));
    return Vec3{v[0] / n, v[1] / n, v[2] / n};
  };
  const Vec3 forward = unit(sub(eye.target, eye.eye));
  const Vec3 right = unit(Vec3{-forward[2], 0.0F, forward[0]});
  const Vec3 up{right[1] * forward[2] - right[2] * forward[1], right[2] * forward[0] - right[0] * forward[2],
                right[0] * forward[1] - right[1] * forward[0]};
  const Vec3 d = sub(p, eye.eye);
  const float depth = dot(d, forward);
  const float t = std::tan(eye.fov * 0.5F * std::numbers::pi_v<float> / 180.0F) * 0.9F;
  return depth > 0.5F && std::abs(dot(d, right) / depth) <= t * 4.0F / 3.0F && std::abs(dot(d, up) / depth) <= t;
}

// The sample's foes that have a view of their own for the menus: while
// orders are given the camera stands where its preset puts it, and shows
// every foe the player can pick, whole, turn after turn (a called wolf too).
TEST(SampleCartridge, ThePresetsOfItsFoesShowTheFoesThePlayerPicks) {
  config::apply_language(config::Language::builtin(config::Lang::Fr));
  test::TempDir dir;
  const auto opened = test::extract_sample(dir.path());
  ASSERT_TRUE(opened) << opened.error().to_string();
  const AssetsBattleData data(*opened);
  // The scripted battles, then the largest meetings of the map's zones:
  // rats, bats beside a wolf, gluants beside a rat.
  std::vector<std::pair<std::string, std::vector<FoeGroup>>> battles;
  for (const std::int32_t number :
       {test::SAMPLE_WOLF_BATTLE, test::SAMPLE_WOLVES_BATTLE, test::SAMPLE_GUEST_BATTLE, test::SAMPLE_GOLEM_BATTLE}) {
    const auto scripted = data::event_battle(*opened, number);
    ASSERT_TRUE(scripted) << number;
    std::vector<FoeGroup> groups;
    for (const auto& [species, count] : scripted->groups)
      if (species > 0 && count > 0)
        groups.push_back({static_cast<std::uint32_t>(species), static_cast<std::uint32_t>(count)});
    battles.emplace_back(fmt::format("battle {}", number), std::move(groups));
  }
  battles.push_back({"rats", {{5, 2}}});
  battles.push_back({"bats and a wolf", {{test::SAMPLE_BAT, 2}, {test::SAMPLE_WOLF, 1}}});
  battles.push_back({"bats", {{test::SAMPLE_BAT, 2}}});
  battles.push_back({"gluants and a rat", {{1, 2}, {5, 1}}});
  for (const auto& [number, groups] : battles) {
    BattleSetup setup;
    setup.hooks.seed = 7;
    setup.diagnostics = [](std::string_view) {};
    auto battle = Battle::encounter(data, groups, test::hero_fighter(), std::move(setup));
    ASSERT_TRUE(battle) << battle.error().to_string();
    Battle& b = **battle;
    std::vector<std::uint32_t> species;
    for (const FoeGroup& g : groups) species.push_back(g.species);
    const auto preset = menu_preset(menu_presets(), species, [] { return 0.0F; });
    ASSERT_TRUE(preset) << number << ": its foe has a view of its own";
    std::size_t menus = 0;
    for (int frame = 0; frame < 20000 && menus < 4; ++frame) {
      const Phase before = b.phase();
      const BattleInput press{.confirm =
                                  before == Phase::TopMenu || before == Phase::Command || before == Phase::FoeTarget};
      if (b.update(press, 1.0F / 30.0F)) break;
      if (b.phase() != Phase::TopMenu || before == Phase::TopMenu) continue;
      ++menus;
      EXPECT_TRUE(b.camera().free_eye) << number;
      EXPECT_EQ(b.camera().view().eye, preset->eye) << number;
      EXPECT_EQ(b.camera().view().target, preset->target) << number;
      const EyeView eye{b.camera().view().eye, b.camera().view().target, 2.0F * b.camera().half_fov};
      for (std::size_t i = 0; i < b.core().state.foes.size(); ++i) {
        const Foe& foe = b.core().state.foes[i];
        if (foe.hp <= 0 || foe.out) continue;
        const Vec3 feet = b.foe_body(i).position;
        const Vec3 head{feet[0], feet[1] + b.stand_height(who::foe(i)), feet[2]};
        EXPECT_TRUE(in_view(eye, feet) && in_view(eye, head))
            << number << ", menu " << menus << ": " << foe.name << " at " << feet[0] << ", " << feet[2];
      }
    }
    EXPECT_GE(menus, 1U) << number;
  }
}

}  // namespace
}  // namespace lumo::battle
