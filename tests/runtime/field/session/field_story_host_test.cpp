// The story's actions carried out through the running field's own host, over
// the sample cartridge's party tables, and the story's nodes on the map.
#include "runtime/field/session/field_story_host.hpp"

#include <algorithm>
#include <memory>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "runtime/field/game/field.hpp"
#include "runtime/field/talk/story_actions.hpp"
#include "runtime/map/guests.hpp"
#include "runtime/party/gear/item_data.hpp"
#include "support/map_writer.hpp"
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
    // The tables are read from the sample's assets, so the sample has to start first. On a failed
    // start the tables and the host are never made, which is why the tests assert the result
    // before they use either.
    auto r = sample.start();
    if (!r) return r;
    tables.emplace(sample.assets());
    // The host works on this run's own tables, encounters and menu, so a test can read what an
    // action did straight from those members.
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
  // The full hit points to compare with are worked out before the actions run, while the saved
  // ones are still 0.
  const battle::Fighter hero = member_fighter(run.sample.field(), *run.tables, 0);
  run.apply({act::Revive{0}, act::Give{22001, 2}, act::GiveItem{}, act::NoRoamers{}});
  EXPECT_TRUE(run.sample.explore().talk.unapplied.empty());
  EXPECT_EQ(s.hp, hero.max_hp) << "revived in full from the party's tables";
  ASSERT_TRUE(run.menu.menu) << "the giving window";
  EXPECT_TRUE(run.menu.data);
  EXPECT_FALSE(run.encounters.roaming);
}

// The story's guest action on the running field: preset 0 of the preset
// table (its eighth row) joins the recruiting place's list in its own look,
// the build of its body type and its skin, eyes and hair colour.
TEST(FieldStoryHost, AStoryGuestJoinsInItsPresetsLook) {
  using test::entry;
  using test::i;
  using test::s;
  std::vector<formats::Entry> rows;
  // Eight rows, 0 to 7, because preset 0 is read from row 7. The seven rows before it carry
  // another name, so a lookup that is off by one row shows up in the name check.
  for (int k = 0; k <= 7; ++k) {
    std::vector<formats::cfgbin::Value> v(map::PRESET_VALUES, i(0));
    v[0] = i(k);
    v[1] = s(k == 7 ? "Lyra" : "Rien");
    v[2] = i(1);  // a woman
    v[5] = i(6);
    v[6] = i(11);
    v[7] = i(4);
    v[8] = i(1);  // her body type
    rows.push_back(entry(1, std::move(v)));
  }
  test::Files files;
  // The same table goes in for all five languages, so the guest's name does not depend on which
  // one the sample loads.
  for (const char* lang : {"de", "en", "es", "fr", "it"})
    files[fmt::format("data/bin/presetdt.gp2/presetdt_{}.bin", lang)] = test::table_bytes(rows);
  HostRun run;
  ASSERT_TRUE(run.sample.start(files));
  // The sample was started with extra files rather than through start(), so the tables and the
  // host are set up by hand here, in the same order.
  run.tables.emplace(run.sample.assets());
  run.sample.explore().talk.story_host = std::make_shared<FieldStoryHost>(*run.tables, run.encounters, run.menu);
  run.apply({act::Guest{0}});
  const auto& roster = run.sample.field().saved().roster;
  ASSERT_EQ(roster.size(), 1U);
  const party::Member& lyra = roster.front();
  EXPECT_EQ(lyra.name, "Lyra");
  EXPECT_TRUE(lyra.female);
  EXPECT_TRUE(lyra.look.female());
  EXPECT_EQ(lyra.look.build, (Build{3641, 4091})) << "the woman's build of body type 1";
  EXPECT_EQ(lyra.look.skin, 6U);
  EXPECT_EQ(lyra.look.eyes, 11U);
  EXPECT_EQ(lyra.look.hair_colour, 4U);
  EXPECT_FALSE(lyra.look.skyborn);
}

TEST(FieldStoryHost, TheLastBattleIsTheEncountersOne) {
  HostRun run;
  ASSERT_TRUE(run.start());
  // start() put a FieldStoryHost behind this pointer, so the unchecked downcast holds.
  FieldStoryHost& host = static_cast<FieldStoryHost&>(*run.sample.explore().talk.story_host);
  EXPECT_FALSE(host.last_battle());
  // Set after the host was built: the answer 12 shows that it looks at the encounters when asked
  // and keeps no earlier copy.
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
  // Node 5 begins hidden and its entry says shown, while -2 begins shown and its entry says
  // hidden, so both directions are tried. Node 7 belongs to map id + 1 and must be left alone.
  field.progress().nodes[{id, 5}] = true;
  field.progress().nodes[{id, -2}] = false;
  field.progress().nodes[{id + 1, 7}] = false;  // another map's node
  // An empty list is enough: the nodes are brought up to date even when there is no action to
  // carry out.
  run.apply({});
  EXPECT_FALSE(hidden.contains(5));
  EXPECT_TRUE(hidden.contains(-2)) << "sign-extended";
  EXPECT_FALSE(hidden.contains(7));
}

}  // namespace
}  // namespace lumo::field
