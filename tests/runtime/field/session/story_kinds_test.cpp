// The story's records of the running field on the sample's map M01, each of
// its kind behind a decoy whose condition fails: those of a map entered
// (MAP_LOADED, then AREAS, then ARRIVAL when no scene is carried), those of
// every free frame, of a pot examined and of the giving window closed.
#include <cstdlib>

#include <gtest/gtest.h>

#include "runtime/field/session/field_scene.hpp"
#include "runtime/input/input.hpp"
#include "support/asset_tree.hpp"
#include "support/cfgbin_writer.hpp"
#include "support/fake_font.hpp"
#include "support/sample_field.hpp"

namespace lumo::field {
namespace {

using test::raw_int;
using test::RawValue;

constexpr float DT = 1.0F / 30.0F;
constexpr std::uint32_t MAP = 2;  // M01
// A flag no record sets: the decoys' condition.
constexpr std::uint32_t NEVER = 999;
// The flags the records of each kind set, and the decoys' (0x100 more).
constexpr std::int32_t LOADED = 0x30;
constexpr std::int32_t AREAS = 0x20;
constexpr std::int32_t ARRIVED = 0x03;
constexpr std::int32_t GIVEN = 0x22;
constexpr std::int32_t EXAMINED = 0x23;
constexpr std::int32_t DECOY = 0x100;
// The pot of M01 is spot 3; the herb, item 1, is what the bag holds.
constexpr std::uint32_t POT = 3;
constexpr std::uint32_t HERB = 1;
// Character 2 stands at (-1, 0, 1); the story has it ask for an item.
constexpr std::uint32_t ASKER = 2;

std::uint32_t word(std::uint32_t code, std::uint32_t arg) { return code << 16 | arg; }

// The records of M01's area, each of its kind from stage 0 to 99.
class Records {
 public:
  Records& add(std::int32_t kind, std::vector<std::uint32_t> words) {
    std::vector<RawValue> v{raw_int(MAP), raw_int(0), raw_int(0),
                            raw_int(99),  raw_int(0), raw_int(static_cast<std::uint32_t>(kind))};
    for (const std::uint32_t w : words) v.push_back(raw_int(w));
    w_.entry(1, v);
    return *this;
  }
  // A record of that kind whose condition never holds, before the real one.
  Records& decoy(std::int32_t kind, std::int32_t flag) {
    return add(kind, {word(4, NEVER), word(104, static_cast<std::uint32_t>(flag + DECOY))});
  }
  std::vector<std::uint8_t> build() { return w_.build(); }

 private:
  test::CfgBinWriter w_;
};

std::vector<std::uint8_t> story_records() {
  namespace k = scene::kind;
  Records r;
  r.decoy(k::MAP_LOADED, LOADED).add(k::MAP_LOADED, {word(104, LOADED)});
  // Each of the arrival's kinds runs only after the one before it.
  r.decoy(k::AREAS, AREAS).add(k::AREAS, {word(4, LOADED), word(104, AREAS)});
  r.decoy(k::ARRIVAL, ARRIVED).add(k::ARRIVAL, {word(4, AREAS), word(104, ARRIVED)});
  // Every free frame gives one gold piece; the decoy a thousand.
  r.add(k::EVERY_FRAME, {word(4, NEVER), word(139, 0), 1000}).add(k::EVERY_FRAME, {word(139, 0), 1});
  // The pot, object 3, answers through the story; the decoy is another object.
  r.add(k::EXAMINE_OBJECT, {word(75, MAP), POT + 1, word(104, EXAMINED + DECOY)})
      .add(k::EXAMINE_OBJECT, {word(75, MAP), POT, word(104, EXAMINED)});
  // Character 2 asks for an item; the herb handed over is answered.
  r.add(k::CHARACTER, {word(6, ASKER), word(189, 0)});
  r.add(k::ITEM_GIVEN, {word(74, 0), HERB + 1, word(104, GIVEN + DECOY)})
      .add(k::ITEM_GIVEN, {word(74, 0), HERB, word(104, GIVEN)});
  return r.build();
}

class StoryKinds : public ::testing::Test {
 protected:
  void SetUp() override {
    test::Files mods{{"data/scenario/triggerM01.bin", story_records()}};
    test::write_assets(mods_.path(), test::AssetMode::Folder, mods);
    auto opened = test::open_sample(mods_.path());
    ASSERT_TRUE(opened) << opened.error().to_string();
    assets_.emplace(std::move(*opened));
  }

  // The game's field scene of a continued game on M01, without a start scene.
  FieldSceneImpl& start() {
    auto loaded = load_field_scene(
        {rig_.gpu, *assets_, font_, rig_.textures, false, rig_.look, rig_.name, nullptr, std::nullopt});
    EXPECT_TRUE(loaded) << loaded.error().to_string();
    scene_ = std::move(*loaded);
    return dynamic_cast<FieldSceneImpl&>(*scene_);
  }
  FieldSceneImpl& scene() { return dynamic_cast<FieldSceneImpl&>(*scene_); }
  const std::set<std::int32_t>& flags() { return scene().field().progress().flags; }
  // One frame of the game with these presses.
  void frame(std::initializer_list<input::Action> presses = {}) {
    input::Input in{input::Bindings{}};
    for (const input::Action a : presses) in.press(a);
    (void)scene().update(rig_.gpu, rig_.textures, in, DT);
  }

  test::TempDir mods_;
  std::optional<Assets> assets_;
  test::FieldRig rig_;
  lumo::testing::FakeFont font_;
  std::unique_ptr<session::FieldScene> scene_;
};

TEST_F(StoryKinds, AMapEnteredRunsItsLoadingAreasAndArrivalRecordsInTurn) {
  ::setenv("LUMO_DEBUG_STORY", "1", 1);
  ::testing::internal::CaptureStderr();
  start();
  const std::string said = ::testing::internal::GetCapturedStderr();
  ::unsetenv("LUMO_DEBUG_STORY");
  EXPECT_EQ(flags(), (std::set<std::int32_t>{LOADED, AREAS, ARRIVED})) << "the first map, in order, no decoy";
  EXPECT_NE(said.find("déclencheur (type 30) : [(104, 48)]\n"), std::string::npos) << said;
  EXPECT_NE(said.find("déclencheur (type 20) : [(4, 48), (104, 32)]\n"), std::string::npos) << said;
  EXPECT_LT(said.find("(type 30)"), said.find("(type 20)"));
  EXPECT_LT(said.find("(type 20)"), said.find("(type 3)"));

  // After a map change without a scene, all three again.
  scene().field().progress().flags.clear();
  ASSERT_TRUE(scene().enter(rig_.gpu, rig_.textures, {.map = "M01", .position = {}, .facing = {}, .scene = {}}));
  EXPECT_EQ(flags(), (std::set<std::int32_t>{LOADED, AREAS, ARRIVED}));

  // A change that carries a scene loads the map and its areas, and leaves the arrival to the scene.
  scene().field().progress().flags.clear();
  ASSERT_TRUE(scene().enter(rig_.gpu, rig_.textures, {.map = "M01", .position = {}, .facing = {}, .scene = 10}));
  EXPECT_TRUE(scene().scenes().running());
  EXPECT_EQ(flags(), (std::set<std::int32_t>{LOADED, AREAS}));
}

TEST_F(StoryKinds, EveryFreeFrameRunsItsRecords) {
  start();
  std::uint32_t& gold = scene().field().saved().gold;
  gold = 0;
  for (int k = 0; k < 3; ++k) frame();
  EXPECT_EQ(gold, 3U) << "one piece a frame, never the decoy's";

  // A window open holds free exploration: no record runs under it.
  scene().field().place().position = {-1.0F, 0.0F, 0.0F};
  scene().field().place().facing = 0.0F;
  frame({input::Action::Confirm});
  ASSERT_TRUE(scene().explore().talk.talk.dialogue);
  const std::uint32_t talked = gold;
  for (int k = 0; k < 3; ++k) frame();
  EXPECT_EQ(gold, talked);
}

TEST_F(StoryKinds, APotExaminedAsksTheStoryInsteadOfBreaking) {
  start();
  scene().field().place().position = {-2.0F, 0.0F, 4.0F};
  scene().field().place().facing = 0.0F;
  frame({input::Action::Confirm});
  EXPECT_TRUE(flags().contains(EXAMINED));
  EXPECT_FALSE(flags().contains(EXAMINED + DECOY));
  const auto& treasures = scene().field().per_map().treasures;
  const auto pot =
      std::ranges::find_if(treasures, [](const FieldTreasure& t) { return (t.spot.key & 0xFFFFU) == POT; });
  ASSERT_NE(pot, treasures.end());
  EXPECT_FALSE(pot->opened) << "the record replaced the search";
  EXPECT_FALSE(scene().explore().talk.talk.dialogue);
}

TEST_F(StoryKinds, TheItemHandedOverInTheGivingWindowIsAnsweredWhenItCloses) {
  start();
  scene().field().saved().bag = {{HERB, 3}};
  scene().field().place().position = {-1.0F, 0.0F, 0.0F};
  scene().field().place().facing = 0.0F;
  frame({input::Action::Confirm});
  ASSERT_TRUE(scene().menu_open()) << "the story opened the giving window";
  EXPECT_FALSE(flags().contains(GIVEN));
  frame({input::Action::Confirm});
  EXPECT_FALSE(scene().menu_open());
  EXPECT_EQ(scene().field().progress().given_item, static_cast<std::int32_t>(HERB));
  EXPECT_TRUE(flags().contains(GIVEN));
  EXPECT_FALSE(flags().contains(GIVEN + DECOY));
}

}  // namespace
}  // namespace lumo::field
