// Shows played on a stage made in code: the timeline of a blow at chosen
// frames (the step in timed on the swing, the hit at its moment, the wait,
// the walk home), labels, the line-up and the meeting, and the camera's
// shots and chase.
#include "runtime/battle/flow/show_run.hpp"

#include <cmath>
#include <map>
#include <tuple>

#include <gtest/gtest.h>

#include "runtime/battle/flow/show_camera.hpp"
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

// ---- Effects, hit settings, the special model and the light -------------------

constexpr const char* SPARK = "effect/em0012.chr";
constexpr const char* BOLT = "effect/et0003.chr";

std::size_t played_out(Played& p, std::size_t most = 300) {
  while (!p.run->over() && p.frames < most) p.frame();
  return p.frames;
}

TEST(ShowEffects, NamedEffectsStartInSlotsAndAreCutFrozenAndMoved) {
  Played p(
      {
          show_command(20, {show_int(-1), show_text(SPARK)}),              // number 100
          show_command(20, {show_int(-1), show_text("effect/none.chr")}),  // not loaded: no number taken
          show_command(30, {show_int(7), show_int(2000003)}),              // number 7, the bolt
          show_command(21, {show_int(100), show_int(27), show_text("fly")}),
          show_command(21, {show_int(7), show_int(33)}),
          show_command(21, {show_int(55), show_int(28)}),  // neither named nor built in
          show_command(21, {show_int(25), show_int(29)}),  // built-in status effect 25
          show_command(31),
          show_command(41, {show_int(27)}),
          show_command(42, {show_int(33), show_int(11)}),
          show_command(31),
          show_command(40, {show_int(33)}),
          show_command(31),
      },
      {{who::foe(1), 0}});
  p.stage.loaded = {SPARK, BOLT, "effect/ex0910.chr"};
  p.frame();
  EXPECT_EQ(p.run->effect_names(), (std::map<std::int32_t, std::string>{{7, BOLT}, {100, SPARK}}));
  const auto effects = p.stage.scene_effects.list();
  ASSERT_EQ(effects.size(), 3U);
  EXPECT_EQ(effects[0].name, SPARK);
  EXPECT_EQ(effects[0].part, "fly");
  EXPECT_EQ(effects[0].place, EffectPlace(TiedPlace{who::hero(), {}}));
  EXPECT_EQ(effects[2].name, "effect/ex0910.chr");
  EXPECT_EQ(p.run->slots()[1], (std::pair<std::uint64_t, std::uint64_t>{1, effects[0].serial}));
  EXPECT_EQ(p.run->slots()[7], (std::pair<std::uint64_t, std::uint64_t>{1, effects[1].serial}));
  EXPECT_FALSE(p.run->slots()[2]);

  // The hero steps aside and the spark is frozen where he is now; the bolt
  // goes to the target's middle (half its size above its feet).
  p.stage.fighters.at(who::hero()).place = {1.0F, 0.0F, 4.0F};
  p.frame();
  const auto moved = p.stage.scene_effects.list();
  EXPECT_EQ(moved[0].place, EffectPlace(FixedPlace{{1.0F, 0.0F, 4.0F}, 0.0F}));
  p.stage.fighters.at(who::hero()).place = {0.0F, 0.0F, 4.5F};
  EXPECT_EQ(effect_position(moved[0].place, [&](const Who& w) { return p.stage.position(w); }),
            (Vec3{1.0F, 0.0F, 4.0F}));
  EXPECT_EQ(moved[1].place, EffectPlace(FixedPlace{{2.0F, 0.5F, -2.5F}, 0.0F}));
  p.frame();
  EXPECT_TRUE(p.stage.scene_effects.list()[1].cut);
  EXPECT_FALSE(p.stage.scene_effects.list()[0].cut);
  // At the end every effect is cut, and cut effects go half a second later.
  played_out(p);
  for (const SceneEffect& e : p.stage.scene_effects.list()) EXPECT_TRUE(e.cut);
  for (int i = 0; i < 20; ++i) p.stage.scene_effects.advance(DT);
  EXPECT_TRUE(p.stage.scene_effects.list().empty());
}

TEST(ShowEffects, APlaceByModeForTheActorOrTheFirstTarget) {
  struct Case {
    std::int32_t mode;
    FixedPlace want;
  };
  // The hero (party) at (0, 0, 4.5) acts on foe 1 at (2, 0, −2.5).
  constexpr float PI_F = 3.14159274F;
  const std::vector<Case> cases{
      {0, {{0, 0, 0}, 0}},        {1, {{0, 0, 2.5F}, PI_F}},   {2, {{0, 0, -2.5F}, 0}},   {3, {{0, 0, 4.5F}, 0}},
      {4, {{2, 0, -2.5F}, 0}},    {5, {{0, 0, -2.5F}, 0}},     {6, {{0, 0, 2.5F}, PI_F}}, {7, {{2, 0, -2.5F}, 0}},
      {10, {{0, 0.8F, 4.5F}, 0}}, {11, {{2, 0.5F, -2.5F}, 0}}, {12, {{0, 0, 4.5F}, 0}},
  };
  for (const Case& c : cases) {
    Played p({show_command(20, {show_int(1), show_text(SPARK)}), show_command(21, {show_int(1), show_int(26)}),
              show_command(42, {show_int(26), show_int(c.mode)}), show_command(31)},
             {{who::foe(1), 0}});
    p.stage.loaded = {SPARK};
    p.frame();
    ASSERT_EQ(p.stage.scene_effects.list().size(), 1U) << c.mode;
    EXPECT_EQ(p.stage.scene_effects.list()[0].place, EffectPlace(c.want)) << "mode " << c.mode;
  }
}

TEST(ShowEffects, AProjectileFliesForItsWaitAndTheWaitOnEffectsIsBounded) {
  // Speed 0.1: the flight from the hero's middle to foe 0's takes distance / 0.1 × 0.017 s.
  Played p({show_command(20, {show_int(-1), show_text(SPARK)}), show_command(25, {show_int(0), show_real(0.1F)}),
            show_command(27, {show_int(1)})},
           {{who::foe(0), 0}});
  p.stage.loaded = {SPARK};
  p.frame();
  ASSERT_EQ(p.stage.scene_effects.list().size(), 1U);
  const auto* flight = std::get_if<FlightPlace>(&p.stage.scene_effects.list()[0].place);
  ASSERT_NE(flight, nullptr);
  EXPECT_EQ(flight->from, (Vec3{0.0F, 0.8F, 4.5F}));
  EXPECT_EQ(flight->to, (Vec3{0.0F, 0.5F, -2.5F}));
  const float seconds = std::hypot(0.3F, 7.0F) / 0.1F * 0.017F;
  EXPECT_FLOAT_EQ(flight->duration, seconds);
  // The sound after the flight comes when the flight is over.
  while (p.stage.sounds.empty() && p.frames < 200) {
    p.stage.scene_effects.advance(DT);
    p.frame();
  }
  EXPECT_NEAR(static_cast<float>(p.frames) * DT, seconds, 2.0F * DT);
  EXPECT_EQ(effect_position(p.stage.scene_effects.list()[0].place, {}), flight->to);

  // Command 67 waits while an effect plays, at most EFFECT_WAIT_MS of show time.
  Played w({show_command(21, {show_int(25), show_int(26)}), show_command(67), show_command(27, {show_int(2)})}, {});
  w.stage.loaded = {"effect/ex0910.chr"};
  played_out(w);
  EXPECT_NEAR(static_cast<float>(w.frames) * DT, EFFECT_WAIT_MS / 1000.0F, 2.0F * DT);
  // Once cut, it waits no more.
  Played c({show_command(21, {show_int(25), show_int(26)}), show_command(40, {show_int(26)}), show_command(67),
            show_command(27, {show_int(2)})},
           {});
  c.stage.loaded = {"effect/ex0910.chr"};
  c.frame();
  EXPECT_EQ(c.stage.sounds.size(), 1U);
}

TEST(ShowEffects, TheSeventeenthEffectRemovesTheOldest) {
  SceneEffects effects;
  for (int i = 0; i < 17; ++i) effects.start(SPARK, "0", FixedPlace{});
  ASSERT_EQ(effects.list().size(), MAX_SCENE_EFFECTS);
  EXPECT_EQ(effects.list().front().serial, 2U);
  EXPECT_EQ(effects.list().back().serial, 17U);
  EXPECT_EQ(effects.find(1), nullptr);
}

TEST(ShowHits, HitSettingsRideInEveryCueUntilCleared) {
  Played p(
      {
          show_command(66, {show_int(9)}),
          show_command(68, {show_int(1)}),
          show_command(80, {show_real(0.5F), show_int(2)}),
          show_command(117, {show_int(3)}),
          show_command(118, {show_int(4), show_real(1.0F), show_real(2.0F), show_real(3.0F)}),
          show_command(55, {show_int(12), show_int(5)}),
          show_command(64, {show_real(1.5F)}),
          show_command(62),
          show_command(61),
          show_command(62),
          show_command(66),
          show_command(7),
      },
      {{who::foe(0), 0}});
  played_out(p);
  ASSERT_EQ(p.stage.hits.size(), 3U);
  HitSettings want;
  want.value = 9;
  want.flag = true;
  want.pair_values = {0.5F, 2.0F};
  want.kind = std::tuple{3, 1.0F, 0.0F};
  want.quad = std::tuple{4, 1.0F, 2.0F, 3.0F};
  want.pair = {12, 5};
  want.floats = {1.5F, 0, 0, 0};
  EXPECT_EQ(p.stage.hits[0].settings, want);
  // Cleared, the pair still comes from command 55.
  HitSettings cleared;
  cleared.pair = {12, 5};
  EXPECT_EQ(p.stage.hits[1].settings, cleared);
  EXPECT_EQ(p.stage.hits[2].settings, cleared);

  // A guarding target starts the pair at 31.
  test::FakeShowStage stage;
  stage.add(who::hero(), {});
  stage.add(who::foe(0), {0.0F, 0.0F, -2.5F});
  BattleCamera cam = BattleCamera::opening(1);
  ShowRun guarded(std::make_shared<const Show>(test::show_of({show_command(62)})), who::foe(0), {{who::hero(), 0}},
                  true);
  guarded.advance(stage, cam, DT);
  ASSERT_EQ(stage.hits.size(), 1U);
  EXPECT_EQ(stage.hits[0].settings.pair, (std::array<std::int64_t, 2>{GUARDED_HIT, -2}));
}

TEST(ShowScene, TheSpecialModelTheLightAndTheMenuHold) {
  Played p(
      {
          show_command(34, {show_text("chara/ms01_a.chr")}),
          show_command(39, {show_int(15)}),
          show_command(3, {show_int(25), show_text("spin")}),
          show_command(26, {show_int(25), show_real(0.5F)}),
          show_command(27, {show_int(1)}),
          show_command(116, {show_real(0.5F), show_real(0.25F)}),
          show_command(119, {show_int(0)}),
          show_command(96, {show_real(0.2F), show_real(100.0F)}),
          show_command(31),
          show_command(35),
          show_command(31),
      },
      {{who::foe(1), 0}});
  p.frame();
  ASSERT_TRUE(p.stage.special_model);
  EXPECT_EQ(*p.stage.special_model, (SpecialModel{"chara/ms01_a.chr", "spin", 0.0F, who::foe(1)}));
  EXPECT_TRUE(p.stage.motions.empty()) << "selector 25 moves no fighter";
  // Command 26 on the special model waits for half of its motion.
  for (int i = 0; i < 5; ++i) {
    p.stage.special_model->time += 1.5F;
    p.frame();
  }
  EXPECT_TRUE(p.stage.sounds.empty());
  p.stage.special_model->time = SPECIAL_MOTION_FRAMES * 0.5F;
  p.frame();
  EXPECT_EQ(p.stage.sounds.size(), 1U);
  EXPECT_EQ(p.stage.scene_light.color, (std::array<float, 3>{0.5F, 0.25F, 0.0F}));
  EXPECT_EQ(p.stage.menu_hold, true);
  EXPECT_FLOAT_EQ(p.stage.scene_light.goal, 0.2F);
  p.stage.scene_light.advance(0.05F);
  EXPECT_NEAR(p.stage.scene_light.brightness, 0.6F, 1e-5F);
  p.frame();
  EXPECT_FALSE(p.stage.special_model);
  played_out(p);
  EXPECT_FLOAT_EQ(p.stage.scene_light.brightness, 1.0F);
}

TEST(ShowScene, MotionsDimTheSceneOnceAndDressedFightersTakeTheirCutMotions) {
  Played p({show_command(33, {show_int(7), show_text("chara/ms05_b.chr")}),
            show_command(33, {show_int(15), show_text("chara/unknown.chr")}),
            show_command(3, {show_int(24), show_text("attack1a")}), show_command(3, {show_int(7), show_text("magic")}),
            show_command(31), show_command(3, {show_int(7), show_text("attack1a"), show_int(1), show_int(2)}),
            show_command(31)},
           {{who::foe(0), 0}});
  p.stage.folders = {"ms05_b"};
  p.stage.cut_motions = {"ms05_b/magic"};
  p.frame();
  EXPECT_EQ(p.run->dressing().size(), 1U);
  EXPECT_EQ(p.stage.motions,
            (std::vector<std::pair<Who, std::string>>{{who::foe(0), "attack1a"}, {who::hero(), "ms05_b/magic"}}));
  // The first motion dims to 0.6 over 300 ms, the cast to 0.3 over a second.
  EXPECT_FLOAT_EQ(p.stage.scene_light.goal, CAST_DIM);
  EXPECT_FLOAT_EQ(p.stage.scene_light.fade_ms, CAST_DIM_MS);
  p.stage.scene_light.fade(0.9F, 0.0F);
  p.frame();
  EXPECT_FLOAT_EQ(p.stage.scene_light.brightness, 0.9F) << "option bit 1: no dimming";
  EXPECT_EQ(p.stage.motions.back(), (std::pair<Who, std::string>{who::hero(), "attack1a"}))
      << "a motion the lent set lacks keeps its own name";
}

}  // namespace
}  // namespace lumo::battle
