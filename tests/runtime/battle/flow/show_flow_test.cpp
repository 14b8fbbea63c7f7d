// Shows in whole battles: a foe's own show read when the battle is built and
// played for its blows, the number shown on the hit's frame, an action's
// show played from its event, and a missing show told once.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include "runtime/battle/flow/flow.hpp"
#include "runtime/battle/flow/show_camera.hpp"
#include "support/battle_fixture.hpp"

namespace lumo::battle {
namespace {

using test::fixture_setup;
using test::FixtureData;
using test::hero_fighter;
using test::show_command;
using test::show_int;
using test::show_real;
using test::show_text;

constexpr float DT = 1.0F / 30.0F;

// A swing, the hit at 0.7 of it, a pause, the end.
Show swing_show() {
  return test::show_of({show_command(3, {show_int(7), show_text("attack1a")}), show_command(85), show_command(7),
                        show_command(8, {show_real(200.0F)}), show_command(11)});
}

std::unique_ptr<Battle> build(const FixtureData& data, std::vector<FoeGroup> groups, BattleSetup setup) {
  auto b = Battle::encounter(data, std::move(groups), hero_fighter(), std::move(setup));
  EXPECT_TRUE(b.has_value()) << (b ? "" : b.error().to_string());
  return b ? std::move(*b) : nullptr;
}

TEST(BattleShows, AFoesOwnShowIsReadAtTheStartAndStagesItsBlows) {
  FixtureData data;
  data.foe_shows[12] = swing_show();
  std::vector<std::string> events;
  auto battle = build(data, {{12, 3}}, fixture_setup(events, 7, true));
  ASSERT_TRUE(battle);
  EXPECT_EQ(data.show_reads[12], 1U) << "read when the battle is built, once for the species";
  EXPECT_TRUE(battle->has_model(12));

  bool shown = false;
  bool dodged = false;
  std::optional<hero::Outcome> outcome;
  for (std::size_t frame = 0; frame < 20'000 && !outcome; ++frame) {
    outcome = battle->update({}, DT);
    if (battle->show() == nullptr) continue;
    shown = true;
    // The rats' blows miss this hero: he dodges on the hit's frame, while the show still plays.
    if (battle->party_body(who::hero()).motion == "sake") dodged = true;
  }
  EXPECT_EQ(outcome, hero::Outcome::Won);
  EXPECT_TRUE(shown);
  EXPECT_TRUE(dodged);
  EXPECT_TRUE(std::any_of(events.begin(), events.end(), [](const std::string& e) { return e.starts_with("Staging"); }));
  EXPECT_EQ(data.show_reads[12], 1U);
  EXPECT_EQ(battle->party_body(who::hero()).position, (Place{0.0F, 0.0F, 4.5F})) << "everyone home";
}

TEST(BattleShows, AnUnreadableShowIsToldOnceAndTheBlowsArePlain) {
  FixtureData data;
  data.broken_foe_shows.insert(40);
  std::vector<std::string> events;
  std::vector<std::string> lines;
  BattleSetup setup = fixture_setup(events, 7, true);
  setup.diagnostics = [&lines](std::string_view line) { lines.emplace_back(line); };
  // Bats (their show unreadable) and rats (none at all: not told).
  auto battle = build(data, {{40, 3}, {12, 1}}, std::move(setup));
  ASSERT_TRUE(battle);
  EXPECT_FALSE(battle->has_model(40));
  EXPECT_EQ(lines, std::vector<std::string>{"combat : spectacle m040 illisible : coups ordinaires"});
  const test::DriveResult run = test::drive(*battle, {});
  EXPECT_EQ(run.outcome, hero::Outcome::Won);
  EXPECT_EQ(battle->show(), nullptr);
  EXPECT_EQ(lines.size(), 1U);
}

TEST(BattleShows, AnActionsShowHoldsTheQueueAndTimesItsNumber) {
  FixtureData data;
  std::vector<std::string> events;
  auto battle = build(data, {{12, 1}}, fixture_setup(events, 7, false));
  ASSERT_TRUE(battle);
  auto& queue = battle->core().events;
  queue.clear();
  queue.push_back(ev::Effect{who::hero(), {{who::foe(0), 0}}, std::make_shared<const Show>(swing_show())});
  queue.push_back(ev::Popup{who::foe(0), popup::DAMAGE, 7});
  queue.push_back(ev::Message{"after"});

  const Vec3 eye_before = battle->view().eye.eye;
  std::size_t frame = 0;
  std::optional<std::size_t> numbered;
  while (frame < 120 && battle->view().lines.empty()) {
    battle->update({}, DT);
    ++frame;
    if (!numbered && !battle->view().popups.empty()) {
      numbered = frame;
      EXPECT_NE(battle->show(), nullptr) << "the number comes with the hit, inside the show";
      EXPECT_EQ(battle->foe_body(0).motion, "damage");
      EXPECT_NE(battle->view().eye.eye, eye_before) << "the blow's camera cut to the chase";
    }
  }
  ASSERT_TRUE(numbered);
  // The event's frame, the swing's first frame, then 0.7 of its 20 ticks of 17 ms.
  EXPECT_NEAR(static_cast<float>(*numbered) * DT, 2.0F * DT + 0.7F * 20.0F * 0.017F, 1.5F * DT);
  EXPECT_EQ(battle->show(), nullptr);
  EXPECT_EQ(battle->view().lines.front(), "after");
  EXPECT_EQ(battle->sounds().back(), (std::pair<std::uint64_t, std::uint64_t>{101, 30})) << "a blow on a foe";
  // After the show the camera glides away from the chase, and once the
  // menus open it settles on the foe and holds still.
  for (int i = 0; i < 300; ++i) battle->update({}, DT);
  ASSERT_EQ(battle->view().phase, Phase::TopMenu);
  EXPECT_FALSE(battle->camera().idle_spin);
  const Vec3 eye_after = battle->view().eye.eye;
  const Vec3 settled = battle->camera().view().eye;
  for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(eye_after[k], settled[k], 0.05F);
  EXPECT_FLOAT_EQ(battle->camera().view().target[2], battle->foe_body(0).position[2]);
  EXPECT_EQ(battle->camera().chases, 1U);
  // The field hears the hit through the hand-over, once.
  const std::vector<hero::BattleEffect> heard = battle->take_sounds();
  EXPECT_NE(std::find(heard.begin(), heard.end(), hero::BattleEffect{101, 30}), heard.end());
  EXPECT_TRUE(battle->take_sounds().empty());
}

// A show's hits play as steps at their own moments of its clock: the
// effect first, then the sound of the show's hit bank, then the hit with
// its sound by kind, its flinch and its shake; each step after the one
// before and its tail. Without an effect of its own a blow's hit shows its
// spark (the critical's for a critical).
TEST(BattleShows, TheHitsOfAShowPlayAtTheirMoments) {
  FixtureData data;
  std::vector<std::string> events;
  auto battle = build(data, {{12, 2}}, fixture_setup(events, 7, false));
  ASSERT_TRUE(battle);
  auto& queue = battle->core().events;
  queue.clear();
  // Effect at 100 ms, sound at 200 ms, hit at 300 ms, a tail of 100 ms; a shake of 0.1 for 400 ms.
  auto show = std::make_shared<const Show>(test::show_of({
      show_command(71, {show_int(7)}),
      show_command(55, {show_int(0), show_int(12)}),
      show_command(64, {show_real(100.0F)}),
      show_command(72, {show_real(200.0F)}),
      show_command(65, {show_real(300.0F)}),
      show_command(63, {show_real(100.0F)}),
      show_command(80, {show_real(0.1F), show_real(400.0F)}),
      show_command(62),
      show_command(11),
  }));
  queue.push_back(ev::Effect{who::hero(), {{who::foe(0), 1}, {who::foe(1), 2}}, show});
  queue.push_back(ev::Message{"after"});
  battle->update({}, DT);  // the show starts
  std::map<std::string, int> first;
  const auto note = [&](const std::string& what, int frame) { first.try_emplace(what, frame); };
  for (int frame = 1; frame < 90 && battle->view().lines.empty(); ++frame) {
    const std::size_t sounds = battle->sounds().size();
    const std::size_t effects = battle->scene_effects().started();
    battle->update({}, DT);
    for (std::size_t k = sounds; k < battle->sounds().size(); ++k)
      note(fmt::format("sound {} {}", battle->sounds()[k].first, battle->sounds()[k].second), frame);
    if (battle->scene_effects().started() > effects) note(battle->scene_effects().list().back().name, frame);
    if (battle->foe_body(0).motion == "damage") note("flinch", frame);
    if (battle->foe_body(1).motion == "sake") note("dodge", frame);
    if (battle->camera().shake_left > 0) note("shake", frame);
  }
  // The hits are queued on the show's first frame, whose clock is then at
  // 33 ms: 100 ms on the third frame, 200 ms on the sixth, 300 ms on the ninth.
  EXPECT_EQ(first["bin/btarc.nsarc/eb0010.chr"], 3) << "the critical's spark";
  EXPECT_EQ(first["sound 7 12"], 6);
  EXPECT_EQ(first["sound 101 38"], 9) << "a critical on a foe";
  EXPECT_EQ(first["flinch"], 9);
  EXPECT_EQ(first["shake"], 9);
  // The second target's step starts on the frame after the first one's
  // tail is over (400 ms, the twelfth frame): its hit eight frames later.
  EXPECT_EQ(first["sound 101 55"], 21) << "a dodge on a foe";
  EXPECT_EQ(first["dodge"], 21);
  EXPECT_EQ(first.count("bin/btarc.nsarc/eb0000.chr"), 0U) << "no spark where nothing landed";
  EXPECT_EQ(battle->show(), nullptr) << "the show lasts until its last step is played";
  ASSERT_FALSE(battle->view().lines.empty());
}

// A cut-in: the show brings its rig (a special character model) to the
// actor and plays the rig's camera motion. While it plays, the rig's two
// camera joints, carried to where the actor stands and as it faces, are
// the camera's view; the motion holds its last frame, and at the end of
// the run the camera glides back from where the cut-in left it.
TEST(BattleShows, ACutInsCameraJointsAreTheView) {
  FixtureData data;
  std::vector<std::string> events;
  auto battle = build(data, {{12, 1}}, fixture_setup(events, 7, false));
  ASSERT_TRUE(battle);
  auto& queue = battle->core().events;
  queue.clear();
  auto show = std::make_shared<const Show>(test::show_of({
      show_command(34, {show_text("ms07_a")}),
      show_command(39, {show_int(7)}),
      show_command(3, {show_int(25), show_text("0")}),
      show_command(26, {show_int(25), show_int(1000)}),
      show_command(35),
      show_command(11),
  }));
  queue.push_back(ev::Effect{who::hero(), {{who::foe(0), 0}}, show});
  queue.push_back(ev::Pause{2.0F});
  // The rig as the stage poses it: 30 frames of 2 a tick, the eye 2 in front of its fighter and 1 up, looking 1 up.
  battle->set_cut_rig(Battle::CutRig{"ms07_a", "0", 30.0F, 2.0F, {0.0F, 1.0F, 2.0F}, {0.0F, 1.0F, 0.0F}});
  battle->update({}, DT);  // the show starts
  battle->update({}, DT);  // the rig comes and plays
  battle->update({}, DT);  // its joints hold the camera
  const Vec3 hero = battle->find_party_body(who::hero())->position;
  ASSERT_TRUE(battle->camera().fixed);
  // The hero faces the foes (π): the rig's front is toward them.
  const CameraView want{{hero[0], hero[1] + 1.0F, hero[2] - 2.0F}, {hero[0], hero[1] + 1.0F, hero[2]}};
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_NEAR(battle->view().eye.eye[k], want.eye[k], 1e-4F) << k;
    EXPECT_NEAR(battle->view().eye.target[k], want.target[k], 1e-4F) << k;
  }
  // The motion lasts 15 ticks (30 frames at 2 a tick): the show goes on after it.
  int frames = 0;
  while (battle->show() != nullptr && frames < 60) {
    battle->update({}, DT);
    ++frames;
  }
  EXPECT_LT(frames, 15) << "the wait for the rig's motion ends with it";
  EXPECT_FALSE(battle->camera().fixed);
  // From there the camera glides back to where it stood before the show.
  EXPECT_TRUE(battle->camera().smoothing);
  for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(battle->camera().smoothed_view.eye[k], want.eye[k], 1e-4F);
}

// A show that dresses its actor in a character's motions plays that
// character's motion once the character's motions are lent, and its own
// motion otherwise.
TEST(BattleShows, ADressedFighterPlaysTheCharactersMotionOnceItIsLent) {
  Show dressed = test::show_of({show_command(33, {show_int(7), show_text("chara/ms05_b.chr")}),
                                show_command(3, {show_int(7), show_text("attack1a")}), show_command(85),
                                show_command(7), show_command(11)});
  dressed.charas = {"chara/ms05_b.chr"};
  for (const bool lent : {true, false}) {
    SCOPED_TRACE(lent ? "lent" : "not lent");
    FixtureData data;
    data.foe_shows[12] = dressed;
    std::vector<std::string> events;
    auto battle = build(data, {{12, 3}}, fixture_setup(events, 7, true));
    ASSERT_TRUE(battle);
    EXPECT_EQ(battle->charas(), (std::set<std::string, std::less<>>{"ms05_b"})) << "named by the foe's show";
    if (lent) {
      battle->lend_chara_motions("ms05_b", {{"attack1a", 30.0F}});
      // The party's motions given later keep the character's.
      battle->set_party_motions({{"stand", 40.0F}});
      EXPECT_FLOAT_EQ(battle->motion_ticks(who::hero(), "ms05_b/attack1a"), 30.0F);
      EXPECT_TRUE(battle->cut_motions().contains("ms05_b/attack1a"));
    }
    std::set<std::string> played;
    std::optional<hero::Outcome> outcome;
    for (std::size_t frame = 0; frame < 20'000 && !outcome; ++frame) {
      outcome = battle->update({}, DT);
      for (std::size_t i = 0; i < battle->foe_body_count(); ++i) played.insert(battle->foe_body(i).motion);
    }
    EXPECT_EQ(outcome, hero::Outcome::Won);
    EXPECT_EQ(played.contains("ms05_b/attack1a"), lent);
    EXPECT_EQ(played.contains("attack1a"), !lent);
  }
}

TEST(BattleBoss, ALegendaryBossFightsWithTheFiguresItIsGiven) {
  FixtureData data;
  std::vector<std::string> events;
  auto battle = build(data, {{12, 1}}, fixture_setup(events, 7, true));
  ASSERT_TRUE(battle);
  const Foe before = battle->core().state.foes[0];
  battle->set_foe_stats(0, {600, 4'000'000'000U, 55, 44, 33, 1234, 567});
  const Foe& boss = battle->core().state.foes[0];
  EXPECT_EQ(boss.stats, (FoeStats{600, 2147483647, 55, 44, 33, 1234, 567})) << "beyond the signed range: its top";
  EXPECT_EQ(boss.hp, 600);
  EXPECT_EQ(boss.max_hp, 600);
  EXPECT_EQ(boss.fighter.hp, 600);
  EXPECT_EQ(boss.fighter.attack, 55);
  EXPECT_EQ(boss.fighter.defense, 44);
  EXPECT_EQ(boss.fighter.agility, 33);
  EXPECT_EQ(boss.species, before.species);
  battle->set_foe_stats(1, {1, 1, 1, 1, 1, 1, 1});  // no second foe: nothing changes
  EXPECT_EQ(battle->core().state.foes.size(), 1U);

  // Felled, it gives its own experience and gold.
  battle->set_foe_stats(0, {3, 0, 1, 0, 1, 1234, 567});
  const test::DriveResult run = test::drive(*battle, {});
  EXPECT_EQ(run.outcome, hero::Outcome::Won);
  EXPECT_EQ(run.exp, 1234U);
  EXPECT_EQ(run.gold, 567U);
}

// At the victory the camera circles the party: the wide view about its
// mean place, turning slowly.
TEST(BattleCameraIdle, TheWideViewCirclesTheParty) {
  BattleCamera cam = BattleCamera::opening(3);
  const std::vector<Vec3> near{{0.0F, 0.0F, 4.5F}};
  idle_view(cam, near);
  // |c| = 4.5: e = 7.5 < 8, so the look point is pulled in by 7.5 / 8 and the distance is 12.
  EXPECT_FLOAT_EQ(cam.target[2], 4.5F * 7.5F / 8.0F);
  EXPECT_FLOAT_EQ(cam.target[1], 0.5F);
  EXPECT_FLOAT_EQ(cam.orbit_distance, 12.0F);
  EXPECT_FLOAT_EQ(cam.orbit_angle, IDLE_YAW);
  EXPECT_FLOAT_EQ(cam.orbit_height, IDLE_RISE);
  EXPECT_TRUE(cam.idle_spin);
  EXPECT_TRUE(cam.smoothing) << "the view glides there";
  const std::vector<Vec3> centre{{-1.0F, 0.0F, 1.0F}, {1.0F, 0.0F, 2.0F}};
  idle_view(cam, centre);
  EXPECT_FLOAT_EQ(cam.orbit_distance, 12.0F - 1.5F);
  EXPECT_FLOAT_EQ(cam.target[2], 1.5F);
  idle_view(cam, {});  // no party: the stage's centre
  EXPECT_FLOAT_EQ(cam.orbit_distance, 12.0F);
  EXPECT_FLOAT_EQ(cam.target[0], 0.0F);
}

// While orders are given the camera looks from behind the party, over its
// heads, at the foes, all of them in the middle of the view; it holds still.
TEST(BattleCameraMenus, TheMenusShowTheFoes) {
  const std::vector<Vec3> party{{-0.85F, 0.0F, 4.5F}, {0.85F, 0.0F, 4.5F}};
  const std::vector<Vec3> foes{{-3.897F, 0.0F, -2.25F}, {0.0F, 0.0F, -4.5F}, {3.897F, 0.0F, -2.25F}};
  // Where the sight from the eye to the look point passes over the party's row.
  const auto over_party = [](const CameraView& v) {
    const float t = (v.eye[2] - 4.5F) / (v.eye[2] - v.target[2]);
    return v.eye[1] + (v.target[1] - v.eye[1]) * t;
  };
  {
    BattleCamera cam = BattleCamera::opening(3);
    cam.idle_spin = true;
    menu_view(cam, MenuFraming{party, foes, 0.5F});
    const CameraView v = cam.view();
    const Vec3 look{0.0F, 0.5F, -3.0F};
    for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(v.target[k], look[k], 1e-4F);
    EXPECT_GT(v.eye[2], 4.5F) << "behind the party";
    EXPECT_GE(over_party(v), 1.6F + 0.4F - 1e-3F) << "over the party's heads";
    EXPECT_FALSE(cam.idle_spin);
    EXPECT_TRUE(cam.smoothing) << "the view glides there";
    // Every foe within the view's narrowest half angle across.
    const float axis = std::atan2(v.target[0] - v.eye[0], v.target[2] - v.eye[2]);
    for (const Vec3& f : foes)
      EXPECT_LE(std::abs(wrap_angle(std::atan2(f[0] - v.eye[0], f[2] - v.eye[2]) - axis)), std::atan(0.35F)) << f[0];
  }
  // A row too wide for the stage: the eye stays over it.
  const std::vector<Vec3> wide{{-12.0F, 0.0F, -4.5F}, {12.0F, 0.0F, -4.5F}};
  BattleCamera cam = BattleCamera::opening(3);
  menu_view(cam, MenuFraming{party, wide, 0.5F});
  const Vec3 eye = orbit_eye(cam);
  EXPECT_LE(std::hypot(eye[0], eye[2]), 16.5F + 1e-3F);

  // In a battle: the camera is placed when the top menu opens and stays
  // there through the menus, picking a foe or going back alike.
  FixtureData data;
  std::vector<std::string> events;
  auto battle = build(data, {{12, 3}}, fixture_setup(events, 7, false));
  ASSERT_TRUE(battle);
  for (int frame = 0; frame < 2000 && battle->view().phase != Phase::TopMenu; ++frame) battle->update({}, DT);
  ASSERT_EQ(battle->view().phase, Phase::TopMenu);
  const auto look = [&] { return battle->camera().view().target; };
  const float mean_z =
      (battle->foe_body(0).position[2] + battle->foe_body(1).position[2] + battle->foe_body(2).position[2]) / 3.0F;
  EXPECT_NEAR(look()[2], mean_z, 1e-4F);
  const CameraView placed = battle->camera().view();
  battle->update({}, DT);
  battle->update({.confirm = true}, DT);  // Combattre
  battle->update({.confirm = true}, DT);  // Attaquer
  ASSERT_EQ(battle->view().phase, Phase::FoeTarget);
  battle->update({.down = true}, DT);
  battle->update({.cancel = true}, DT);
  ASSERT_EQ(battle->view().phase, Phase::Command);
  EXPECT_EQ(battle->camera().view(), placed) << "set once, it holds still";

  // A blow's shot lasts its action: the camera follows the actor from the
  // shot, and the next action starts from the view before it.
  auto shot = build(data, {{12, 1}}, fixture_setup(events, 7, false));
  ASSERT_TRUE(shot);
  auto& queue = shot->core().events;
  queue.clear();
  queue.push_back(ev::Camera{who::hero(), 3, who::foe(0)});
  queue.push_back(ev::Clear{});
  const Vec3 opening = shot->camera().target;
  shot->update({}, 0.0F);
  EXPECT_EQ(shot->camera().subject, who::hero()) << "following the hero";
  EXPECT_NEAR(shot->camera().view().target[2], shot->foe_body(0).position[2] + 0.0F, 1.5F) << "on the foe";
  shot->update({}, 0.0F);
  EXPECT_EQ(shot->camera().subject, std::nullopt) << "back";
  EXPECT_EQ(shot->camera().target, opening);
  EXPECT_TRUE(shot->camera().smoothing) << "gliding there";
}

// The camera follows the fighter it is given: after a blow's shot its look
// point eases after the actor as it runs to the foe; a show that stands the
// camera on a fighter carries it along wherever that fighter goes.
TEST(BattleCameraFollows, TheSubjectAndTheAimFrameByFrame) {
  FixtureData data;
  std::vector<std::string> events;
  auto b = build(data, {{12, 1}}, fixture_setup(events, 7, false));
  ASSERT_TRUE(b);
  auto& queue = b->core().events;
  queue.clear();
  const Vec3 to{0.0F, 0.0F, -3.0F};
  queue.push_back(ev::Camera{who::hero(), 3, who::foe(0)});
  queue.push_back(ev::Move{who::hero(), to, 1.0F});
  queue.push_back(ev::Pause{3.0F});
  const auto gap = [&] {
    const Vec3 t = b->camera().target;
    const Vec3 p = b->find_party_body(who::hero())->position;
    return std::hypot(t[0] - p[0], t[1] - (p[1] + 0.8F), t[2] - p[2]);
  };
  b->update({}, DT);
  ASSERT_EQ(b->camera().subject, who::hero());
  float last = gap();
  for (int frame = 0; frame < 60; ++frame) {
    b->update({}, DT);
    EXPECT_LE(gap(), last + 0.3F) << frame << ": it keeps up with the run";
    last = gap();
  }
  EXPECT_LT(gap(), 0.5F) << "the look point has caught up with the hero";

  // A show standing the camera on its actor (command 39), who then steps to the foe.
  auto show = std::make_shared<const Show>(
      test::show_of({show_command(39, {show_int(7)}), show_command(5, {show_int(0), show_int(1000)}),
                     show_command(8, {show_real(600.0F)}), show_command(11)}));
  auto moved = build(data, {{12, 1}}, fixture_setup(events, 7, false));
  ASSERT_TRUE(moved);
  moved->core().events.clear();
  moved->core().events.push_back(ev::Effect{who::hero(), {{who::foe(0), 0}}, show});
  moved->update({}, DT);  // the show starts
  moved->update({}, DT);  // its first commands
  ASSERT_EQ(moved->camera().aim, who::hero());
  // Each frame the rig stands where the fighter stood when the frame began.
  bool went = false;
  for (int frame = 0; frame < 15; ++frame) {
    const Vec3 at = moved->find_party_body(who::hero())->position;
    moved->update({}, DT);
    went = went || at[2] < 4.0F;
    EXPECT_EQ(moved->camera().rig_offset, at) << frame;
  }
  EXPECT_TRUE(went) << "the hero stepped toward the foe";
}

// The hero's plain blows as the battle plays them, by the motion class of
// his weapon: the camera's shot, the run to the foe, the swing and the way
// home, or the swing from where he stands; a weapon with a show of its own
// has it played instead of the plain staging.
TEST(BattleBlows, ABlowPlaysItsStagingInOrderOrItsWeaponsShow) {
  const auto staging = [](const std::vector<std::string>& events) {
    std::vector<std::string> out;
    for (const std::string& e : events) {
      for (const char* head :
           {"Camera Hero", "Move Hero", "Motion Hero attack1a", "Motion Hero stand", "FaceFront Hero", "Effect Hero"})
        if (e.starts_with(head)) out.push_back(e);
      if (e == "FaceFront Hero") break;
    }
    return out;
  };
  const std::string to_foe = fmt::format("Move Hero 0 0 {} 0.3", -4.5F + 1.6F);
  struct Row {
    std::uint32_t motion;
    bool show;
    std::vector<std::string> staging;
  };
  const std::vector<Row> rows{
      {0,
       false,
       {"Camera Hero 3 Foe0", to_foe, "Motion Hero attack1a once wait", "Move Hero 0 0 4.5 0.3",
        "Motion Hero stand loop", "FaceFront Hero"}},
      {8, false, {"Camera Hero 3 Foe0", "FaceFront Hero"}},
      {3, true, {"Effect Hero Foe0:0", "Move Hero 0 0 4.5 0.3", "Motion Hero stand loop", "FaceFront Hero"}},
  };
  for (const Row& row : rows) {
    FixtureData data;
    if (row.show) data.weapon_shows[row.motion] = swing_show();
    std::vector<std::string> events;
    BattleSetup setup = fixture_setup(events, 7, true);
    Fighter hero = hero_fighter();
    hero.gear.weapon = Piece{20001, 0, 0, {}, row.motion};
    auto b = Battle::encounter(data, {{50, 1}}, std::move(hero), std::move(setup));
    ASSERT_TRUE(b) << b.error().to_string();
    bool shown = false;
    bool at_foe = false;
    for (int frame = 0; frame < 3000 && (*b)->core().state.turn < 2; ++frame) {
      (*b)->update({}, DT);
      shown = shown || (*b)->show() != nullptr;
      at_foe = at_foe || (*b)->party_body(who::hero()).position[2] < -2.0F;
    }
    std::vector<std::string> played = staging(events);
    // The class-8 weapon's swing comes after it faces the foes.
    if (row.motion == 8) {
      EXPECT_TRUE(std::find(events.begin(), events.end(), "Motion Hero attack1a once wait") != events.end());
      EXPECT_FALSE(at_foe) << "it strikes from where it stands";
    } else if (!row.show) {
      EXPECT_TRUE(at_foe) << "the hero runs to the foe";
    }
    EXPECT_EQ(played, row.staging) << fmt::format("{}", fmt::join(events, "\n"));
    EXPECT_EQ(shown, row.show);
  }
}

}  // namespace
}  // namespace lumo::battle
