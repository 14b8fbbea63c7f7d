// Scenes in the running field on the sample cartridge's map M01: talking to
// character 2 plays scene 10 through a map change that carries it; its
// message shows in the window, Confirm closes it, scene 10 chains scene 11,
// and the end of scene 11 runs its EVENT_END record.
#include "runtime/field/scenes/field_scenes.hpp"

#include <gtest/gtest.h>

#include "runtime/field/game/field.hpp"
#include "runtime/field/walk/field_frame.hpp"
#include "runtime/field/walk/scene_steps.hpp"
#include "support/cfgbin_writer.hpp"
#include "support/sample_field.hpp"
#include "support/sb2_writer.hpp"

namespace lumo::field {
namespace {

using test::raw_int;

constexpr float DT = 1.0F / 60.0F;
constexpr std::int32_t ENDED_FLAG = 0x601;
constexpr std::int32_t WRONG_FLAG = 0x602;
constexpr std::uint32_t DOORWAY_NUMBER = 0x30;

// The map's records laid over the sample's: talking to character 2 plays
// scene 10; the end of scene 11 sets ENDED_FLAG, that of scene 10 (which
// chains and so never runs its end records) WRONG_FLAG.
std::vector<std::uint8_t> scene_records() {
  test::CfgBinWriter w;
  const auto record = [&](std::uint32_t kind, std::vector<std::uint32_t> words) {
    std::vector<test::RawValue> v{raw_int(2), raw_int(0), raw_int(0), raw_int(99), raw_int(0), raw_int(kind)};
    for (const std::uint32_t word : words) v.push_back(raw_int(word));
    w.entry(1, std::move(v));
  };
  record(0, {6U << 16U | 2U, 119U << 16U | 10U});
  record(11, {8U << 16U | 10U, 104U << 16U | WRONG_FLAG});
  record(11, {8U << 16U | 11U, 104U << 16U | ENDED_FLAG});
  // Doorway DOORWAY_NUMBER blocks itself when the hero reaches it.
  record(17, {29U << 16U, DOORWAY_NUMBER, 0, 108U << 16U, DOORWAY_NUMBER, 0});
  return w.build();
}

// Scene 11 as the sample has it, asking first for the transition into battle 12.
std::vector<std::uint8_t> scene_11_with_battle() {
  using formats::sb2::SCOPE_LOCAL;
  test::Sb2Writer w;
  w.inline_headers().section(0, "scene").section(1, "cast").section(2, "end");
  w.function("cast").push_int(2).push_ref(SCOPE_LOCAL, 0).engine(2).ret();
  w.function("scene", 1)
      .push_int(547)
      .push_int(0)
      .push_int(12)
      .engine(3)
      .push_int(204)
      .push_int(10)
      .push_ref(SCOPE_LOCAL, 0)
      .engine(3)
      .ret();
  w.function("end", 1).push_int(8).engine(1).push_var(SCOPE_LOCAL, 0).engine(1).ret();
  return w.build();
}

class SampleScenes : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(s_.start({{"data/scenario/triggerM01.bin", scene_records()},
                          {"data/event/ev00011.gp2/ev00011.stb", scene_11_with_battle()}}));
    field_ = &s_.field();
    assets_ = &s_.assets();
    scenes_ = start_scenes(no_env);
    // In front of character 2, facing it.
    field_->place().position = {-1.0F, 0.0F, 0.0F};
    field_->place().facing = 0.0F;
  }

  static std::optional<std::string> no_env(std::string_view) { return std::nullopt; }

  // One frame as the running field has it: the scene mode while a scene
  // runs, else exploration; a map change asked for is carried out.
  void frame(FrameInput in = {}) {
    if (scenes_.running())
      scene_frame(scenes_, *field_, explore_, in, DT);
    else
      world_frame(*field_, explore_, in, DT);
    if (auto warp = std::exchange(field_->outbox().pending, std::nullopt)) {
      ASSERT_TRUE(field_->enter(s_.maps, *warp));
      arrive_explore(explore_, *field_, *assets_);
      play_started(scenes_, *field_, explore_);
    }
  }

  test::SampleField s_;
  // The started sample's field, assets and exploration.
  Field* field_ = nullptr;
  Assets* assets_ = nullptr;
  Explore& explore_ = s_.explore();
  FieldScenes scenes_;
};

TEST_F(SampleScenes, ATalkPlaysItsSceneWhichChainsAndEndsMarked) {
  frame({.confirm = true});
  ASSERT_TRUE(scenes_.running());
  EXPECT_EQ(scenes_.event->stage.info.id, 10);

  // The message comes in the first steps and is written two letters a step.
  for (int k = 0; k < 20 && !scene_dialogue_view(scenes_); ++k) frame();
  auto view = scene_dialogue_view(scenes_);
  ASSERT_TRUE(view);
  EXPECT_EQ(view->text, "Welcome.");
  for (int k = 0; k < 20; ++k) frame();
  view = scene_dialogue_view(scenes_);
  ASSERT_TRUE(view);
  EXPECT_EQ(view->shown, 8U);
  // The hero actor stands where the scene cast him: the hero's place.
  ASSERT_TRUE(scenes_.event->stage.actors.contains(10));
  EXPECT_EQ(scenes_.event->stage.actors.at(10).body.kind, scene::BodyKind::Hero);

  // Confirm reaches the next step; a frame without a step would lose it.
  while (scenes_.clock + DT < EVENT_STEP) frame();
  frame({.confirm = true});
  for (int k = 0; k < 30 && scenes_.running(); ++k) frame();
  EXPECT_FALSE(scenes_.running());
  EXPECT_EQ(scenes_.ended, (std::vector<std::int32_t>{10, 11}));
  EXPECT_TRUE(field_->progress().flags.contains(ENDED_FLAG));
  EXPECT_FALSE(field_->progress().flags.contains(WRONG_FLAG));
  EXPECT_FALSE(scene_dialogue_view(scenes_));
  // Scene 11's transition into battle waits for the field, which plays it.
  EXPECT_EQ(scenes_.fx.battle_wipe, 12);

  // Exploration has the frame again.
  frame();
  EXPECT_FALSE(scenes_.running());
}

// The frames a scene holds count for the field's time, its day's clock and
// the play time, as every frame of the field does.
TEST_F(SampleScenes, TheClockAndThePlayTimeGoOnUnderAScene) {
  explore_.clock.runs = true;
  explore_.clock.value = 100.0F;
  frame({.confirm = true});
  ASSERT_TRUE(scenes_.running());
  const double playtime = field_->saved().playtime, time = explore_.time;
  const float clock = explore_.clock.value;
  int held = 0;
  for (; held < 20 && scenes_.running(); ++held) frame();
  ASSERT_GT(held, 0);
  const double length = held * static_cast<double>(DT);
  EXPECT_NEAR(field_->saved().playtime - playtime, length, 1e-6);
  EXPECT_NEAR(explore_.time - time, length, 1e-6);
  EXPECT_NEAR(explore_.clock.value - clock, length, 1e-3);
}

TEST_F(SampleScenes, AnUnlistedSceneStartsNothing) {
  const Place before = field_->place();
  for (const std::int32_t id : {12345, -1}) {
    play_scene(scenes_, *field_, explore_, id);
    EXPECT_FALSE(scenes_.running()) << id;
    EXPECT_FALSE(field_->outbox().pending) << id;
  }
  // Scene 12 is listed without a script: it does not start either.
  play_scene(scenes_, *field_, explore_, 12);
  EXPECT_FALSE(scenes_.running());
  EXPECT_EQ(field_->place().position, before.position);
}

TEST_F(SampleScenes, ASceneOfAnotherMapBecomesAMapChangeThatCarriesIt) {
  // The sample lists scene 10 on map 2 (M01): from another map id it warps.
  field_->per_map().map_id = 3;
  play_scene(scenes_, *field_, explore_, 10);
  EXPECT_FALSE(scenes_.running());
  ASSERT_TRUE(field_->outbox().pending);
  EXPECT_EQ(field_->outbox().pending->event, 10);
  EXPECT_EQ(field_->outbox().pending->destination, "M01");
}

// A scene that ends with a map change to a grotto floor map while a run is
// open goes back into the run's floor (the first while none was entered);
// without a run such a map, which has no code, changes nothing.
TEST_F(SampleScenes, AMapChangeToAGrottoFloorGoesBackIntoTheRun) {
  struct Case {
    std::optional<std::uint8_t> floor;  // none: no run
    std::int32_t map;
    const char* destination;  // none: no map change
    std::uint8_t next;
  };
  for (const Case& c : {Case{2, 40001, "Z02M01", 2}, Case{0, 41505, "Z02M01", 1}, Case{3, 40500, "Z02M99", 3},
                        Case{2, 40000, nullptr, 0}, Case{std::nullopt, 40001, nullptr, 0}}) {
    SCOPED_TRACE(c.map);
    field_->grotto.floor_next.reset();
    field_->grotto.run.reset();
    if (c.floor) {
      grotto::GrottoRun run;
      run.info.look = 2;
      run.info.floors = 3;
      run.floor = *c.floor;
      field_->grotto.run = run;
    }
    play_scene(scenes_, *field_, explore_, 11);
    ASSERT_TRUE(scenes_.running());
    scenes_.event->stage.outcome.map = scene::MapChange{c.map, {1.0F, 0.0F, 2.0F}, 0.5F, 10};
    for (int k = 0; k < 200 && scenes_.running(); ++k) scene_frame(scenes_, *field_, explore_, {}, DT);
    ASSERT_FALSE(scenes_.running());
    const auto pending = std::exchange(field_->outbox().pending, std::nullopt);
    if (!c.destination) {
      EXPECT_FALSE(pending);
      EXPECT_FALSE(field_->grotto.floor_next);
      continue;
    }
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->destination, c.destination);
    EXPECT_TRUE(pending->spawn) << "arriving at the floor's spawn";
    EXPECT_FALSE(pending->event) << "with no scene";
    EXPECT_EQ(field_->grotto.floor_next, c.next);
  }
}

TEST_F(SampleScenes, ADoorwayRecordRefusesTheExitUntilTheHeroLeavesIt) {
  // The sample's exit to M02 lies round (0, 0, -6).
  const map::Vec3 inside{0.0F, 0.0F, -6.0F};
  field_->place().position = inside;
  world_frame(*field_, explore_, {}, DT);
  ASSERT_TRUE(field_->outbox().pending) << "an exit without a doorway number is taken";
  EXPECT_EQ(field_->outbox().pending->destination, "M02");
  field_->outbox().pending.reset();

  field_->map().warps[0].numbers = {static_cast<std::int32_t>(DOORWAY_NUMBER)};
  field_->per_map().ignore_warp.reset();
  for (int f = 0; f < 3; ++f) {
    field_->place().position = inside;
    world_frame(*field_, explore_, {}, DT);
    EXPECT_FALSE(field_->outbox().pending) << f;
  }
  EXPECT_TRUE(field_->per_map().blocked_doorways.contains(static_cast<std::int32_t>(DOORWAY_NUMBER)));
  EXPECT_EQ(field_->per_map().ignore_warp, 0U);
  EXPECT_FALSE(field_->per_map().doors.doorway_wait) << "dropped while the doorway is blocked";
}

}  // namespace
}  // namespace lumo::field
