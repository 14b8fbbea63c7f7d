// Effect scripts as the battle starts them: the trace of a script's start
// with the effects it found, the casting motion a member's model has, and
// the effects of the fighters' marks by number.
#include <algorithm>

#include <gtest/gtest.h>

#include "runtime/battle/flow/flow.hpp"
#include "support/battle_fixture.hpp"

namespace lumo::battle {
namespace {

using test::FixtureData;

std::unique_ptr<Battle> built(const FixtureData& data, std::vector<std::string>& diag, bool debug) {
  std::vector<std::string> events;
  BattleSetup setup = test::fixture_setup(events, 3, false);
  setup.played = nullptr;
  setup.hooks.debug = debug;
  setup.diagnostics = [&diag](std::string_view line) { diag.emplace_back(line); };
  auto b = Battle::encounter(data, {{12, 1}}, test::hero_fighter(), std::move(setup));
  EXPECT_TRUE(b) << (b ? "" : b.error().to_string());
  // Still playing, the opening left out: the events pushed play one a frame.
  (*b)->core().events.clear();
  return std::move(*b);
}

TEST(EffectScripts, AScriptsStartIsTracedWithTheEffectsFound) {
  FixtureData data;
  Show show = test::show_of({test::show_command(8, {test::show_int(100)}), test::show_command(11)});
  show.effects = {"effect/em0001.chr", "effect/em0002.chr"};
  data.foe_shows[12] = show;
  for (const bool debug : {false, true}) {
    std::vector<std::string> diag;
    auto b = built(data, diag, debug);
    b->set_missing_effect("effect/em0002.chr");
    diag.clear();
    b->core().events.push_back(ev::Staging{who::foe(0), {{who::hero(), 0}}});
    b->update({}, 1.0F / 30.0F);
    ASSERT_NE(b->show(), nullptr) << "the foe's own show plays";
    const bool traced =
        std::find(diag.begin(), diag.end(), "combat : script (2 commandes, effets chargés 1/2)") != diag.end();
    EXPECT_EQ(traced, debug) << "told with LUMO_DEBUG_BATTLE only";
  }
}

TEST(EffectScripts, AMemberCastsWithTheCastingMotionItsModelHas) {
  FixtureData data;
  std::vector<std::string> diag;
  auto b = built(data, diag, false);
  struct Row {
    Battle::MotionTicks motions;
    std::string shown;
  };
  for (const Row& row :
       {Row{{{"magic1", 30.0F}, {"magic_in", 20.0F}}, "magic1"}, Row{{{"magic_in", 20.0F}}, "magic_in"},
        Row{{{"magic", 10.0F}, {"magic1", 30.0F}}, "magic"}, Row{{{"stand", 10.0F}}, "magic"}}) {
    b->set_party_motions(row.motions);
    b->core().events.push_back(ev::Motion{who::hero(), "magic", false, false});
    b->update({}, 1.0F / 30.0F);
    ASSERT_NE(b->find_party_body(who::hero()), nullptr);
    EXPECT_EQ(b->find_party_body(who::hero())->motion, row.shown);
  }
  // A foe's "magic" is its own.
  b->core().events.push_back(ev::Motion{who::foe(0), "magic", false, false});
  b->update({}, 1.0F / 30.0F);
  EXPECT_EQ(b->foe_body(0).motion, "magic");
}

// A foe with the default action brings the default show for it, read with
// the battle; a battle whose foes lack that action reads none.
TEST(EffectScripts, TheDefaultActionsShow) {
  FixtureData data;
  data.defaults = test::show_of({test::show_command(11)});
  std::vector<std::string> diag;
  auto plain = built(data, diag, false);
  EXPECT_FALSE(plain->core().effects.contains(161));
  data.monsters[12].actions = {1, 161, 1, 1, 1, 1};
  auto b = built(data, diag, false);
  EXPECT_TRUE(b->core().effects.contains(161));
}

TEST(EffectScripts, TheMarksEffectsByNumber) {
  FixtureData data;
  std::vector<std::string> diag;
  auto b = built(data, diag, false);
  EXPECT_EQ(b->effect_path(2), "bin/btarc.nsarc/eb0100.chr");
  EXPECT_EQ(b->effect_path(36), "effect/eb0011.chr");
  EXPECT_EQ(b->effect_path(4), std::nullopt);
  // A mark's effect goes once it has played.
  b->core().events.push_back(ev::Mark{who::foe(0), 2});
  b->core().events.push_back(ev::Pause{2.0F});
  b->update({}, 1.0F / 30.0F);
  ASSERT_EQ(b->scene_effects().list().size(), 1U);
  EXPECT_EQ(b->scene_effects().list().front().name, "bin/btarc.nsarc/eb0100.chr");
  for (int frame = 0; frame < 20; ++frame) b->update({}, 1.0F / 30.0F);
  EXPECT_TRUE(b->scene_effects().list().empty());
}

}  // namespace
}  // namespace lumo::battle
