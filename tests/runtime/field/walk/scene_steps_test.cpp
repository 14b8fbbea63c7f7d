// Scenes in the field: the step loop's budget and its confirm, the stage's
// requests, a failing or ending step, and the end-of-game save.
#include "runtime/field/walk/scene_steps.hpp"

#include <gtest/gtest.h>

#include "runtime/field/field_state.hpp"

namespace lumo::field {
namespace {

// A scene that counts its steps and the confirms it saw, and ends or fails on
// a given step.
class CountingScene final : public SceneRun {
 public:
  // The count goes up first, so `fail_at`, `end_at` and the number given to `on_step` all start
  // from 1. `on_step` runs before the failure check, so a failing step can still leave requests on
  // the stage.
  core::Result<void> step(bool confirm, bool) override {
    ++steps;
    if (confirm) ++confirms;
    if (on_step) on_step(stage_, steps);
    if (fail_at == steps) return std::unexpected(core::Error("section 3 illisible"));
    return {};
  }
  StageRequests& stage() override { return stage_; }
  // True only while the count equals `end_at`, so the loop has to ask after each step; one step
  // further and the scene would look unfinished again. The default of −1 never matches.
  bool done() const override { return end_at == steps; }
  void finish() override { ++finished; }

  int steps = 0, confirms = 0, finished = 0;
  int fail_at = -1, end_at = -1;
  std::function<void(StageRequests&, int)> on_step;

 private:
  StageRequests stage_;
};

// Owns the values a scene may change. `view` hands out references to them, so a `Targets` must
// outlive its views, and a change made through a view is read back here.
struct Targets {
  Clock clock{.value = 100.0F, .runs = true, .night = true};
  bool night = true;
  map::MapData map;
  std::optional<std::pair<float, float>> bob;
  std::optional<std::int32_t> hp;
  bool poisoned = true;
  std::set<std::int32_t> global;
  std::optional<std::int32_t> express_next = 29507;
  std::optional<std::int32_t> movie;
  SceneTargets view() { return {clock, night, map, bob, hp, poisoned, global, express_next, movie}; }
};

TEST(SceneSteps, StepBudgetAndConfirm) {
  CountingScene scene;
  Targets t;
  float clock = 0.0F;
  // Half a second holds fifteen steps of 1/30 s, but one frame runs at most four.
  EXPECT_EQ(run_scene(scene, clock, 0.5F, true, false, t.view()).steps, 4U);
  EXPECT_LT(clock, 1e-6F) << "the rest of the half second is dropped";
  EXPECT_EQ(scene.confirms, 1) << "confirm reaches the first step only";

  std::uint32_t steps = 0;
  for (int f = 0; f < 10; ++f) steps += run_scene(scene, clock, 1.0F / 60.0F, false, false, t.view()).steps;
  // Ten frames of 1/60 s are 1/6 s, which is five steps of 1/30 s.
  EXPECT_EQ(steps, 5U) << "a step every second frame";

  CountingScene lost;
  float fresh = 0.0F;
  EXPECT_EQ(run_scene(lost, fresh, 0.01F, true, false, t.view()).steps, 0U);
  // 0.01 + 0.03 s is enough for a step, but the confirm came with the earlier frame and was not
  // kept.
  run_scene(lost, fresh, 0.03F, false, false, t.view());
  EXPECT_EQ(lost.confirms, 0) << "a confirm in a frame with no step is lost";

  CountingScene odd;
  float bad = std::nanf("");
  EXPECT_EQ(run_scene(odd, bad, std::nanf(""), false, false, t.view()).steps, 0U);
  // A NaN clock is set back to 0; left as it was, it would stay NaN whatever was added and no step
  // would run again.
  EXPECT_EQ(bad, 0.0F);
}

TEST(SceneSteps, Requests) {
  Targets t;
  SceneFrame frame;
  StageRequests s;
  s.clock_phase = 3;
  s.clock_held = true;
  // `bob` has two levels: no outer value asks for nothing, an outer value with a pair starts the
  // bob, and an outer value holding an empty one stops it.
  s.bob = std::pair{1.0F, 2.0F};
  s.revive_hero = true;
  s.recover = Recover{true, false, 5};
  s.game_cleared = true;
  s.end_save = EndSave::Requested;
  s.pending_taken = true;
  // One view serves both calls below; it sees `t.hp = 0` later on because it refers to `t`.
  SceneTargets view = t.view();
  take_requests(s, view, frame);
  EXPECT_EQ(t.clock.value, EVENING);
  EXPECT_FALSE(t.night);
  EXPECT_TRUE(t.clock.held);
  EXPECT_EQ(t.bob, (std::pair{1.0F, 2.0F}));
  EXPECT_EQ(t.hp, std::nullopt) << "a hero not down is not revived";
  EXPECT_TRUE(t.global.contains(GAME_CLEARED_FLAG));
  EXPECT_TRUE(frame.end_save);
  // The request is marked as handled, so taking the same stage again does not ask for a second
  // save.
  EXPECT_EQ(s.end_save, EndSave::Written);
  // `pending_taken` uses up the waiting express scene.
  EXPECT_FALSE(t.express_next);
  EXPECT_EQ(frame.recover, (Recover{true, false, 5}));

  StageRequests again;
  again.clock_phase = 0;
  again.revive_hero = true;
  again.recover = Recover{false, true, 9};
  // Typed as an inner optional on purpose: a plain `std::nullopt` would clear the outer level and
  // mean no request at all.
  again.bob = std::optional<std::pair<float, float>>{};
  t.hp = 0;
  // `frame` still holds the recovery from the first call, so the new one is refused.
  take_requests(again, view, frame);
  EXPECT_EQ(t.clock.value, 0.0F);
  EXPECT_TRUE(t.night);
  EXPECT_TRUE(t.clock.night);
  EXPECT_EQ(t.hp, 1);
  EXPECT_FALSE(t.poisoned);
  EXPECT_EQ(t.bob, std::nullopt) << "the bob stops";
  EXPECT_EQ(frame.recover, (Recover{true, false, 5})) << "the first recovery of the frame wins";
}

TEST(SceneSteps, EndingFailingAndMovies) {
  Targets t;
  CountingScene ends;
  ends.end_at = 1;
  float clock = 0.0F;
  // Time for two steps, so the end after the first is what stops the loop.
  const SceneFrame f = run_scene(ends, clock, 2.0F / 30.0F, false, false, t.view());
  EXPECT_EQ(ends.steps, 1) << "a scene that ends does not run its second step";
  EXPECT_TRUE(f.finished);
  EXPECT_EQ(ends.finished, 1);

  CountingScene fails;
  fails.fail_at = 2;
  // Four steps fit in this frame; the failure on the second must stop the other two, print the
  // error and still finish the scene once.
  clock = 0.0F;
  testing::internal::CaptureStderr();
  run_scene(fails, clock, 4.0F / 30.0F, false, false, t.view());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "section 3 illisible\n");
  EXPECT_EQ(fails.steps, 2);
  EXPECT_EQ(fails.finished, 1);

  CountingScene movie;
  movie.on_step = [](StageRequests& s, int n) {
    if (n == 1) s.movie = 12;
  };
  clock = 0.0F;
  // A request made during a step reaches the targets within the same `run_scene` call.
  run_scene(movie, clock, 1.0F / 30.0F, false, false, t.view());
  EXPECT_EQ(t.movie, 12);
}

TEST(SceneSteps, EndSave) {
  save::SaveData data;
  data.map = "M01";
  save::SaveData written;
  // Keeps a copy of what would be written, so the tests can look at it without touching the disk.
  const auto ok = [&](const save::SaveData& d) -> core::Result<void> {
    written = d;
    return {};
  };
  EXPECT_EQ(end_save(data, "E09", ok), std::nullopt);
  EXPECT_EQ(written.map, "E09");
  EXPECT_TRUE(written.spawn);
  // `data` itself was not changed by the first call: its map is still M01.
  EXPECT_EQ(end_save(data, std::nullopt, ok), std::nullopt);
  EXPECT_EQ(written.map, "M01") << "without a code the map stays";

  const auto broken = [](const save::SaveData&) -> core::Result<void> {
    return std::unexpected(core::Error("saves/slot1.json : disque plein"));
  };
  // Captured only to keep the error out of the test's output; the returned message is what counts.
  testing::internal::CaptureStderr();
  EXPECT_EQ(end_save(data, "E09", broken), "journal : saves/slot1.json : disque plein");
  testing::internal::GetCapturedStderr();

  // The story's trace says where the journal resumes and whether the game is won.
  data.global = {3, GAME_CLEARED_FLAG};
  testing::internal::CaptureStderr();
  EXPECT_EQ(end_save(data, "E09", ok, true), std::nullopt);
  // Without the flag in `global` the same trace says false, and without a code it names the map of
  // `data`.
  data.global = {3};
  EXPECT_EQ(end_save(data, std::nullopt, ok, true), std::nullopt);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "sauvegarde de fin : reprise en E09 (jeu fini : true)\n"
            "sauvegarde de fin : reprise en M01 (jeu fini : false)\n");
}

}  // namespace
}  // namespace lumo::field
