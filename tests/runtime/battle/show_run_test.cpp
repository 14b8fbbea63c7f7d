// Shows played on a stage made in code: the timeline of a blow at chosen
// frames (the step in timed on the swing, the hit at its moment, the wait,
// the walk home), labels, the line-up and the meeting, and the camera's
// shots and chase.
#include "runtime/battle/show_run.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "runtime/battle/show_camera.hpp"
#include "support/battle_fixture.hpp"
#include "support/fake_show_stage.hpp"

namespace lumo::battle {
namespace {

using test::show_command;
using test::show_int;
using test::show_real;
using test::show_text;

constexpr float DT = 1.0F / 30.0F;

struct Played {
  test::FakeShowStage stage;
  BattleCamera camera = BattleCamera::opening(7);
  std::optional<ShowRun> run;
  std::size_t frames = 0;

  Played(std::vector<formats::Entry> commands, std::vector<std::pair<Who, std::uint8_t>> targets) {
    stage.add(who::hero(), {0.0F, 0.0F, 4.5F});
    stage.add(who::foe(0), {0.0F, 0.0F, -2.5F});
    stage.add(who::foe(1), {2.0F, 0.0F, -2.5F});
    run.emplace(std::make_shared<const Show>(test::show_of(std::move(commands))), who::hero(), std::move(targets));
  }
  // Frames until the time `seconds` since the start.
  void until(float seconds) {
    while (static_cast<float>(frames) * DT < seconds - 1e-4F && !run->over()) frame();
  }
  void frame() {
    run->advance(stage, camera, DT);
    stage.tick(DT);
    ++frames;
  }
  Vec3 hero() const { return stage.fighters.at(who::hero()).place; }
};

// A blow: the swing, the step in over 0.2–0.6 of it, the hit at 0.7 of it,
// a sound, 300 ms more, and the end.
std::vector<formats::Entry> blow() {
  return {
      show_command(3, {show_int(7), show_text("attack1a")}),
      show_command(5, {show_int(200), show_int(600)}),
      show_command(85),
      show_command(7),
      show_command(27, {show_int(12)}),
      show_command(8, {show_real(300.0F)}),
      show_command(11),
      show_command(27, {show_int(99)}),  // after the end: never played
  };
}

TEST(ShowRun, ABlowPlaysItsTimelineFrameByFrame) {
  Played p(blow(), {{who::foe(0), 0}});
  p.frame();
  EXPECT_EQ(p.stage.fighters.at(who::hero()).motion, "attack1a");
  EXPECT_EQ(p.run->position(), 2U) << "the wait on the swing holds the frame";
  ASSERT_EQ(p.run->moves().size(), 1U);

  // Before 0.2 of the swing the hero has not left; by 0.6 he stands before the foe.
  p.until(0.2F);
  EXPECT_FLOAT_EQ(p.hero()[2], 4.5F);
  p.until(0.65F);
  // Short of the foe by the mean of the two reaches (0.6 and the foe's width 1).
  EXPECT_NEAR(p.hero()[2], -2.5F + 0.8F, 1e-4F);
  EXPECT_TRUE(p.stage.hits.empty()) << "the hit waits for 0.7 of the swing";

  p.until(0.74F);
  ASSERT_EQ(p.stage.hits.size(), 1U);
  EXPECT_EQ(p.stage.hits[0].target, who::foe(0));
  EXPECT_EQ(p.stage.sounds, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{101, 12}}));

  // 300 ms later the show ends and the hero walks home in half a second.
  const std::size_t hit_frame = p.frames;
  while (!p.run->over() && p.frames < 200) p.frame();
  EXPECT_TRUE(p.run->over());
  const float after = static_cast<float>(p.frames - hit_frame) * DT;
  EXPECT_NEAR(after, 0.3F + 0.5F, 2.5F * DT);
  EXPECT_EQ(p.hero(), (Vec3{0.0F, 0.0F, 4.5F}));
  EXPECT_EQ(p.stage.sounds.size(), 1U) << "nothing after the end command plays";
}

TEST(ShowRun, LabelsConditionsAndHitFlagsSteerTheShow) {
  struct Case {
    const char* name;
    std::vector<formats::Entry> commands;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> sounds;
    std::size_t hits;
  };
  const std::vector<Case> cases{
      {"skip to the label",
       {show_command(9, {show_int(5), show_int(0)}), show_command(27, {show_int(1)}), show_command(10, {show_int(4)}),
        show_command(27, {show_int(2)}), show_command(10, {show_int(5)}), show_command(27, {show_int(3)})},
       {{101, 3}},
       0},
      {"a label that never comes drops the rest",
       {show_command(9, {show_int(8)}), show_command(27, {show_int(1)}), show_command(62)},
       {},
       0},
      {"far from the targets: condition 2 holds",
       {show_command(9, {show_int(1), show_int(2), show_real(3.0F)}), show_command(27, {show_int(1)}),
        show_command(10, {show_int(1)}), show_command(62)},
       {},
       2},
      {"a never condition skips nothing",
       {show_command(9, {show_int(1), show_int(7)}), show_command(27, {show_int(1)}), show_command(10, {show_int(1)})},
       {{101, 1}},
       0},
      {"flag bit 1 queues no hit; 7 clears it",
       {show_command(93, {show_int(2)}), show_command(62), show_command(7)},
       {},
       2},
      {"banked sounds need a bank",
       {show_command(70, {show_int(4)}), show_command(69, {show_int(33)}), show_command(70, {show_int(4)}),
        show_command(129)},
       {{33, 4}, {101, 7}},
       0},
  };
  for (const Case& c : cases) {
    Played p(c.commands, {{who::foe(0), 0}, {who::foe(1), 0}});
    while (!p.run->over() && p.frames < 100) p.frame();
    EXPECT_TRUE(p.run->over()) << c.name;
    EXPECT_EQ(p.stage.sounds, c.sounds) << c.name;
    EXPECT_EQ(p.stage.hits.size(), c.hits) << c.name;
  }
}

TEST(ShowRun, TheMessageWaitGivesUpAfterASecond) {
  Played p({show_command(19), show_command(27, {show_int(1)})}, {});
  p.stage.lines = true;
  p.until(0.9F);
  EXPECT_TRUE(p.stage.sounds.empty());
  p.until(1.2F);
  EXPECT_EQ(p.stage.sounds.size(), 1U);
}

TEST(ShowRun, TheLineUpAndTheMeetingPlaceEveryone) {
  Played p({show_command(79, {show_int(0)}), show_command(31), show_command(79, {show_int(2)}), show_command(31)},
           {{who::foe(0), 0}});
  for (std::uint64_t i = 0; i < 4; ++i) p.stage.add(who::mate(i), {0.0F, 0.0F, 0.0F});
  p.frame();
  // Five in the party: x counted with four, the fifth at the fallback z.
  const std::vector<std::pair<Who, Vec3>> lined{{who::hero(), {-2.25F, 0.0F, 3.3398F}},
                                                {who::mate(2), {2.25F, 0.0F, 2.9399F}},
                                                {who::mate(3), {3.75F, 0.0F, 2.94F}}};
  for (const auto& [w, at] : lined) {
    const Vec3 got = p.stage.fighters.at(w).place;
    for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(got[k], at[k], 1e-4F);
  }
  // Two foes of width 1 in a row 1.7 wide at z -2.5.
  EXPECT_NEAR(p.stage.fighters.at(who::foe(0)).place[0], -0.85F, 1e-4F);
  EXPECT_NEAR(p.stage.fighters.at(who::foe(1)).place[0], 0.85F, 1e-4F);

  // The meeting: home first, then 6.3 + 0.5 apart about the centre.
  p.frame();
  const Vec3 hero = p.stage.fighters.at(who::hero()).place;
  const Vec3 foe = p.stage.fighters.at(who::foe(0)).place;
  EXPECT_NEAR(hero[2] - foe[2], 6.8F, 1e-4F);
  EXPECT_NEAR(hero[2] + foe[2], 0.0F, 1e-4F);
}

TEST(ShowCamera, ShotsAndCommandsFrameTheBlow) {
  test::FakeShowStage stage;
  stage.add(who::hero(), {0.0F, 0.0F, 4.5F});
  stage.add(who::foe(0), {0.0F, 0.0F, -2.5F});
  const std::vector<Who> none;
  const std::vector<Who> foe{who::foe(0), who::foe(7)};
  BattleCamera cam = BattleCamera::opening(3);

  // A group shot of targets none of which exists leaves the camera as it was.
  const std::vector<Who> ghosts{who::foe(9)};
  const CameraView before = cam.view();
  take_shot(cam, {stage, who::hero(), ghosts}, 3, 0.0F, 1.8F);
  EXPECT_EQ(cam.view(), before);

  // Close on a foe of size 1: look at its middle from far enough.
  take_shot(cam, {stage, who::hero(), foe}, 6, 0.5F, 1.8F);
  EXPECT_EQ(cam.rig_offset, (Vec3{0.0F, 0.0F, -2.5F}));
  EXPECT_FLOAT_EQ(cam.target[1], 1.0F);
  EXPECT_NEAR(cam.orbit_distance, 1.0F + 1.8F + 4.0F, 1e-4F);
  EXPECT_TRUE(cam.pull_in);

  // The foes' side, close variant, widens the view.
  take_shot(cam, {stage, who::hero(), foe}, 15, 0.0F, 1.8F);
  EXPECT_FLOAT_EQ(cam.half_fov, 22.0F);

  // The view angle is held within 1..80.
  for (const auto& [angle, want] : std::vector<std::pair<float, float>>{{0.5F, 1.0F}, {100.0F, 80.0F}, {30, 30}}) {
    const std::vector<formats::cfgbin::Value> args{show_real(angle)};
    camera_command(cam, {stage, who::hero(), none}, 123, args);
    EXPECT_FLOAT_EQ(cam.half_fov, want);
  }
}

TEST(ShowCamera, TheChaseCutsFirstAndAfterFourFollows) {
  test::FakeShowStage stage;
  stage.add(who::hero(), {0.0F, 0.0F, 4.5F});
  stage.add(who::foe(0), {0.0F, 0.0F, -2.5F});
  const std::vector<Who> foe{who::foe(0)};
  const ShotCast cast{stage, who::hero(), foe};
  const std::vector<formats::Entry> plain{show_command(3, {show_int(7), show_text("attack1a")}), show_command(7)};

  for (std::uint64_t seed = 1; seed < 40; ++seed) {
    BattleCamera cam = BattleCamera::opening(seed);
    const auto first = plan_chase(cam, cast, plain);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->cut);
    cam.uncut = 4;
    EXPECT_TRUE(plan_chase(cam, cast, plain)->cut);
    EXPECT_EQ(cam.uncut, 0U);
    EXPECT_EQ(cam.chases, 2U);
    const CameraView v = cam.view();
    for (const float x : {v.eye[0], v.eye[1], v.eye[2], v.target[0], v.target[1], v.target[2]})
      EXPECT_TRUE(std::isfinite(x));
  }
  // A show that takes its own shot before its hit is not chased; shot 10 keeps the chase.
  BattleCamera cam = BattleCamera::opening(5);
  const std::vector<formats::Entry> shot{show_command(12, {show_int(3)}), show_command(7)};
  EXPECT_FALSE(plan_chase(cam, cast, shot));
  const std::vector<formats::Entry> keep{show_command(12, {show_int(10)}), show_command(7), show_command(12)};
  EXPECT_TRUE(plan_chase(cam, cast, keep));
}

TEST(ShowArgs, ArgumentsReadByKind) {
  const std::vector<formats::cfgbin::Value> args{show_int(-3),   show_real(2.9F), show_real(NAN),
                                                 show_text("x"), show_int(250),   show_real(3e10F)};
  EXPECT_EQ(int_arg(args, 0, 9), -3);
  EXPECT_EQ(int_arg(args, 1, 9), 2);
  EXPECT_EQ(int_arg(args, 2, 9), 0);
  EXPECT_EQ(int_arg(args, 3, 9), 9);
  EXPECT_EQ(int_arg(args, 5, 9), 2147483647);
  EXPECT_EQ(int_arg(args, 6, 9), 9);
  EXPECT_FLOAT_EQ(fraction_arg(args, 4, 0.0F), 0.25F);
  EXPECT_FLOAT_EQ(fraction_arg(args, 1, 0.0F), 2.9F);
  EXPECT_FLOAT_EQ(number_arg(args, 2, 1.5F), 1.5F);
  EXPECT_FLOAT_EQ(number_arg(args, 3, 1.5F), 1.5F);
}

}  // namespace
}  // namespace lumo::battle
