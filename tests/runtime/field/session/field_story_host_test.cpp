// The story's actions carried out through the running field's own host, over
// the sample cartridge's party tables, and the story's nodes on the map.
#include "runtime/field/session/field_story_host.hpp"

#include <algorithm>
#include <memory>

#include <gtest/gtest.h>

#include "runtime/field/game/field.hpp"
#include "runtime/field/talk/story_actions.hpp"
#include "runtime/party/gear/item_data.hpp"
#include "support/sample_field.hpp"

namespace lumo::field {
namespace {

namespace act = scene::action;

struct HostRun {
  test::SampleField sample;
  std::optional<party::AssetTables> tables;
  Encounters encounters;
  MenuHost menu;

  ::testing::AssertionResult start() {
    auto r = sample.start();
    if (!r) return r;
    tables.emplace(sample.assets());
    sample.explore().talk.story_host = std::make_shared<FieldStoryHost>(*tables, encounters, menu);
    return r;
  }
  void apply(std::vector<scene::Action> actions) {
    apply_story_actions(sample.field(), sample.explore().talk, std::move(actions), &sample.explore().camera);
  }
};

TEST(FieldStoryHost, RevivesGivesAndOpensTheGivingWindow) {
  HostRun run;
  ASSERT_TRUE(run.start());
  Saved& s = run.sample.field().saved();
  s.hp = 0;
  s.mp = 0;
  const battle::Fighter hero = member_fighter(run.sample.field(), *run.tables, 0);
  run.apply({act::Revive{0}, act::Give{22001, 2}, act::GiveItem{}, act::NoRoamers{}});
  EXPECT_TRUE(run.sample.explore().talk.unapplied.empty());
  EXPECT_EQ(s.hp, hero.max_hp) << "revived in full from the party's tables";
  ASSERT_TRUE(run.menu.menu) << "the giving window";
  EXPECT_TRUE(run.menu.data);
  EXPECT_FALSE(run.encounters.roaming);
}

TEST(FieldStoryHost, TheLastBattleIsTheEncountersOne) {
  HostRun run;
  ASSERT_TRUE(run.start());
  FieldStoryHost& host = static_cast<FieldStoryHost&>(*run.sample.explore().talk.story_host);
  EXPECT_FALSE(host.last_battle());
  run.encounters.battle_id = 12;
  EXPECT_EQ(host.last_battle(), 12);
  EXPECT_GE(host.best_level(run.sample.field()), 1);
}

TEST(StoryNodes, EveryActionListPutsTheStorysNodesOnTheMap) {
  HostRun run;
  ASSERT_TRUE(run.start());
  Field& field = run.sample.field();
  ASSERT_TRUE(field.map().cells);
  const std::int32_t id = field.per_map().map_id;
  auto& hidden = field.map().cells->hidden;
  hidden.insert(5);
  field.progress().nodes[{id, 5}] = true;
  field.progress().nodes[{id, -2}] = false;
  field.progress().nodes[{id + 1, 7}] = false;  // another map's node
  run.apply({});
  EXPECT_FALSE(hidden.contains(5));
  EXPECT_TRUE(hidden.contains(-2)) << "sign-extended";
  EXPECT_FALSE(hidden.contains(7));
}

}  // namespace
}  // namespace lumo::field
