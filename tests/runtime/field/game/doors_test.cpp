// Doors and exits in the frame, on maps built in code: pushes, the door exit,
// double doors, the order of two exit doors, and arriving inside an exit.
#include "runtime/field/game/doors.hpp"

#include <cmath>
#include <set>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "runtime/field/walk/movement.hpp"

namespace lumo::field {
namespace {

// Three of these steps add up to just over 0.1 s, the length of a push, so the tests below count
// pushes in threes.
constexpr float DT = 1.0F / 30.0F;

// `placed` holds the door's node and its flags. Without it the door has no place and is a plain
// one, with no node for an exit to refer to. The default sound 3 is the one the tests hear as 203.
map::Door door_at(map::Vec3 center, std::optional<std::pair<std::int64_t, std::uint32_t>> placed = std::nullopt,
                  std::uint32_t order = 0, std::int32_t sound = 3) {
  map::Door d;
  d.center = center;
  if (placed) d.place = map::DoorPlace{placed->first, {}, placed->second, order, sound};
  return d;
}

// Confirm's press spent on a door or an exit, with no exit taken.
constexpr ConfirmAnswer SPENT{.answered = true, .exit = std::nullopt};

// The box reaches 0.5 to each side in x and z, and 1 up and down. `numbers` ties the exit to the
// doors whose node it names; an empty list leaves it without a door.
map::Warp exit_at(map::Vec3 center, std::vector<std::int32_t> numbers) {
  map::Warp w = map::Warp::to("M02", std::pair{map::Vec3{0, 0, 0}, 0.0F}, std::nullopt);
  w.center = center;
  w.half = {0.5F, 1.0F, 0.5F};
  w.numbers = std::move(numbers);
  return w;
}

// Frames of a hero at the origin facing +z; the frame number a door opened on.
std::optional<int> frames_until_open(map::MapData& m, Doors& d, const std::vector<bool>& pushing,
                                     std::vector<scene::Sound>& sounds) {
  // Stops at the first frame that finds door 0 no longer Closed and counts from 1, so pushes after
  // that are not played. An empty answer means that the whole list ran with the door still shut.
  for (std::size_t f = 0; f < pushing.size(); ++f) {
    update_doors(m, d, {0, 0, 0}, 0.0F, pushing[f], DT, sounds);
    if (m.doors[0].state != map::DoorState::Closed) return static_cast<int>(f + 1);
  }
  return std::nullopt;
}

TEST(Doors, APushOpensOnTheThirdFrameAndABrokenOneNever) {
  map::MapData m;
  m.doors.push_back(door_at({0, 0, 0.8F}));
  Doors d = doors_of(m);
  std::vector<scene::Sound> sounds;
  EXPECT_TRUE(door_solid(m.doors[0]));
  EXPECT_EQ(frames_until_open(m, d, {true, true, true}, sounds), 3);
  EXPECT_EQ(sounds, (std::vector<scene::Sound>{scene::sound::Se{100, 200}})) << "a plain door sounds 200";
  EXPECT_FALSE(door_solid(m.doors[0]));

  map::MapData broken;
  broken.doors.push_back(door_at({0, 0, 0.8F}));
  Doors bd = doors_of(broken);
  sounds.clear();
  // The third frame throws away the time gathered so far. The two pushes after it add up to about
  // 0.067 s, short of the 0.1 s needed, so the door neither opens nor sounds.
  EXPECT_EQ(frames_until_open(broken, bd, {true, true, false, true, true}, sounds), std::nullopt);
  EXPECT_TRUE(sounds.empty());
}

// Two leaves share node 0x51, and exit 0 names that node. Both are pushed at once, yet the pair
// must act as one door: one sound and one map change.
TEST(Doors, ADoubleExitDoorSoundsOnceAndLeavesOnceAfterEightFrames) {
  map::MapData m;
  m.doors.push_back(door_at({-0.2F, 0, 0.8F}, std::pair{0x51, DOOR_EXIT}));
  m.doors.push_back(door_at({0.2F, 0, 0.8F}, std::pair{0x51, DOOR_EXIT}));
  m.warps.push_back(exit_at({0, 0, 3}, {0x51}));
  EXPECT_EQ(exit_doors(m, 0), (std::vector<std::size_t>{0, 1}));
  Doors d = doors_of(m);
  std::vector<scene::Sound> sounds;
  std::optional<std::size_t> ignore;
  std::vector<std::size_t> taken;
  // Twelve frames run well past the change, so an exit taken twice would show up in `taken`. The
  // doors are updated before the exit step, as the check on frame 3 relies on.
  for (int f = 1; f <= 12; ++f) {
    update_doors(m, d, {0, 0, 0}, 0.0F, true, DT, sounds);
    if (const auto e = exit_step(m, d, ignore, {0, 0, 0}, 1.0F, DT)) taken.push_back(*e);
    if (f == 3) {
      // The push completes on this frame and starts the countdown to exit 0. The exit step of the
      // same frame has already taken one DT off it.
      EXPECT_EQ(d.door_exit, (std::pair<std::size_t, float>{0, DOOR_EXIT_SECONDS - DT}));
    }
  }
  EXPECT_EQ(sounds, (std::vector<scene::Sound>{scene::sound::Se{100, 203}}));
  EXPECT_EQ(taken, (std::vector<std::size_t>{0}));
  EXPECT_FALSE(d.door_exit);
}

TEST(Doors, OfTwoExitDoorsTheLowerOrderWins) {
  map::MapData m;
  // The order is the last argument: door 0 has 5 and door 1 has 2. Door 1 therefore decides, and
  // its node 0x61 leads to exit 1, although door 0 comes first in the list.
  m.doors.push_back(door_at({-0.2F, 0, 0.8F}, std::pair{0x60, DOOR_EXIT}, 5));
  m.doors.push_back(door_at({0.2F, 0, 0.8F}, std::pair{0x61, DOOR_EXIT}, 2));
  m.warps.push_back(exit_at({-5, 0, 0}, {0x60}));
  m.warps.push_back(exit_at({5, 0, 0}, {0x61}));
  const std::vector<std::size_t> both{0, 1};
  EXPECT_EQ(door_exit_warp(m, both), 1U);
  const std::vector<std::size_t> none_exit{7};
  EXPECT_EQ(door_exit_warp(m, none_exit), std::nullopt) << "an index past the doors is dropped";
}

// A script acts on the leaf in `Doors`, and update_doors then carries the leaf's state over to the
// map's door. That is why an update follows each script before the map is checked. The door stands
// 5 away and nobody pushes, so the scripts alone move it.
TEST(Doors, ScenesDriveTheMapsDoorStateAndReset843ShutsIt) {
  map::MapData m;
  m.doors.push_back(door_at({0, 0, 5}, std::pair{0x70, 0U}));
  Doors d = doors_of(m);
  std::vector<scene::Sound> sounds;
  d.leaves[0].script(static_cast<std::int32_t>(DoorOp::Open));
  update_doors(m, d, {0, 0, 0}, 0.0F, false, DT, sounds);
  EXPECT_EQ(m.doors[0].state, map::DoorState::Opening);
  d.leaves[0].script(static_cast<std::int32_t>(DoorOp::Reset));
  update_doors(m, d, {0, 0, 0}, 0.0F, false, DT, sounds);
  EXPECT_EQ(m.doors[0].state, map::DoorState::Closed);
  EXPECT_TRUE(door_solid(m.doors[0]));
  EXPECT_EQ(d.leaves[0].alpha, 1.0F);
}

TEST(Exits, AnArrivalInsideAnExitWaitsUntilTheHeroLeavesIt) {
  map::MapData m;
  m.warps.push_back(exit_at({0, 0, 0}, {}));
  m.warps.push_back(exit_at({0, 0, 10}, {0x80}));
  m.doors.push_back(door_at({0, 0, 8}, std::pair{0x80, 0U}));
  Doors d = doors_of(m);
  // The hero arrives standing in exit 0. Without this mark the first step would send him straight
  // off again.
  std::optional<std::size_t> ignore = 0;
  EXPECT_EQ(exit_step(m, d, ignore, {0, 0, 0}, 1.0F, DT), std::nullopt);
  EXPECT_EQ(ignore, 0U);
  // At z = 3 he is outside the box, which ends at 0.5, so the mark is dropped. Coming back to z =
  // 0.2 then takes the exit.
  EXPECT_EQ(exit_step(m, d, ignore, {0, 0, 3}, 1.0F, DT), std::nullopt);
  EXPECT_EQ(ignore, std::nullopt) << "left the exit";
  EXPECT_EQ(exit_step(m, d, ignore, {0, 0, 0.2F}, 1.0F, DT), 0U);
  // He stands in the middle of exit 1, but its door with node 0x80 is still shut, so the box alone
  // does not take him.
  EXPECT_EQ(exit_step(m, d, ignore, {0, 0, 10}, 1.0F, DT), std::nullopt) << "a guarded exit is taken through its door";
}

TEST(Exits, ConfirmOpensTheExitDoorInFrontAndTheChangeComesLater) {
  map::MapData m;
  m.doors.push_back(door_at({0, 0, 0.8F}, std::pair{0x90, DOOR_EXIT}));
  m.doors.push_back(door_at({3, 0, 3}, std::pair{0x90, DOOR_EXIT}));  // the other leaf, out of reach
  m.warps.push_back(exit_at({0, 0, 3}, {0x90}));
  m.warps.push_back(exit_at({-3, 0, 0.8F}, {}));
  Doors d = doors_of(m);
  std::vector<scene::Sound> sounds;
  // Confirm needs no three frames of pushing: one press opens the door. It only starts the
  // countdown in `door_exit`; the exit itself is given out later by exit_step.
  EXPECT_EQ(confirm_step(m, d, {0, 0, 0}, 0.0F, 1.0F, sounds), SPENT) << "the press is spent, with no change by itself";
  EXPECT_EQ(m.doors[0].state, map::DoorState::Opening);
  EXPECT_EQ(m.doors[1].state, map::DoorState::Opening) << "both leaves of the exit";
  EXPECT_EQ(sounds.size(), 1U);
  EXPECT_TRUE(d.door_exit);

  // Exit 1 has no door, so here the answer carries the exit at once. Its box begins at z = 0.3 and
  // the hero stands at z = 0: facing it is enough, he need not be inside. Turned by half a circle
  // he gets the empty answer, and the press is left for something else.
  Doors fresh = doors_of(m);
  EXPECT_EQ(confirm_step(m, fresh, {-3, 0, 0}, 0.0F, 1.0F, sounds), (ConfirmAnswer{.answered = true, .exit = 1U}))
      << "an exit without a door faced";
  EXPECT_EQ(confirm_step(m, fresh, {-3, 0, 0}, 3.14159F, 1.0F, sounds), ConfirmAnswer{}) << "turned away";
}

// Keepers that refuse while `refusing` and count what they are asked.
struct CountingKeepers final : DoorKeepers {
  // Can be switched in the middle of a test, so that the same keepers first refuse and then give
  // way. The lists keep the order of the questions and any repeats, which lets a test prove that a
  // question was asked once.
  bool refusing = true;
  std::vector<std::int64_t> doors;
  std::vector<std::size_t> doorways;
  bool door_refuses(std::int64_t node) override {
    doors.push_back(node);
    return refusing;
  }
  bool doorway_refuses(std::size_t exit) override {
    doorways.push_back(exit);
    return refusing;
  }
};

// Confirm in front of a shut door spends the press whatever comes of it:
// the door opens, or its keepers refuse it and it stays shut. A door is in
// front when the hero pushes it or when a disc 0.6 h ahead touches its leaf;
// once open it no longer answers, and the press goes on to what lies beyond.
TEST(Exits, AShutDoorInFrontTakesThePress) {
  map::MapData m;
  map::Door hinged = door_at({2.5F, 0, 0.8F});  // its centre far to the side: never pushed from here
  // One triangle of the leaf crosses the hero's path at z = 0.8, from x = -0.5 to 0.5. The door
  // can be found by this shape alone, since its centre lies 2.5 to the side.
  hinged.collision = {{map::Vec3{-0.5F, 0, 0.8F}, map::Vec3{0.5F, 0, 0.8F}, map::Vec3{0.5F, 2, 0.8F}}};
  m.doors.push_back(hinged);
  Doors d = doors_of(m);
  std::vector<scene::Sound> sounds;
  EXPECT_EQ(confirm_step(m, d, {0, 0, 0}, 3.14159F, 1.0F, sounds), ConfirmAnswer{}) << "turned away";
  EXPECT_EQ(confirm_step(m, d, {0, 0, 0}, 0.0F, 1.0F, sounds), SPENT) << "its leaf ahead";
  EXPECT_NE(m.doors[0].state, map::DoorState::Closed);
  EXPECT_EQ(confirm_step(m, d, {0, 0, 0}, 0.0F, 1.0F, sounds), ConfirmAnswer{}) << "open, it lets the press through";

  map::MapData kept;
  kept.doors.push_back(door_at({0, 0, 0.8F}, std::pair{0x33, 0U}));
  Doors kd = doors_of(kept);
  CountingKeepers keepers;
  // A refusal still answers the press: it is spent, the keepers were asked once by node, and the
  // door has not moved.
  EXPECT_EQ(confirm_step(kept, kd, {0, 0, 0}, 0.0F, 1.0F, sounds, &keepers), SPENT);
  EXPECT_EQ(keepers.doors, (std::vector<std::int64_t>{0x33}));
  EXPECT_EQ(kept.doors[0].state, map::DoorState::Closed) << "refused";
}

TEST(Doors, ADoubleDoorIsRefusedOnceAFrameThenOpensWithOneSoundAndOneExit) {
  map::MapData m;
  m.doors.push_back(door_at({-0.2F, 0, 0.8F}, std::pair{0x51, DOOR_EXIT}));
  m.doors.push_back(door_at({0.2F, 0, 0.8F}, std::pair{0x51, DOOR_EXIT}));
  m.warps.push_back(exit_at({0, 0, 3}, {0x51}));
  Doors d = doors_of(m);
  CountingKeepers keepers;
  std::vector<scene::Sound> sounds;
  std::optional<std::size_t> ignore;
  const DoorPeople others{.people = {}, .keepers = &keepers};
  // The push completes on the third frame, and the question is put once for node 0x51, not once
  // for each leaf. Refused, the pair stays shut and makes no sound.
  for (int f = 1; f <= 3; ++f) update_doors(m, d, {0, 0, 0}, 0.0F, true, DT, sounds, others);
  EXPECT_EQ(keepers.doors, (std::vector<std::int64_t>{0x51})) << "both leaves share one answer";
  EXPECT_EQ(m.doors[0].state, map::DoorState::Closed);
  EXPECT_TRUE(sounds.empty());

  // `others` points to these keepers, so the next question gets the new answer. The push has to
  // build up again from zero.
  keepers.refusing = false;
  std::vector<std::size_t> taken;
  for (int f = 1; f <= 12; ++f) {
    update_doors(m, d, {0, 0, 0}, 0.0F, true, DT, sounds, others);
    if (const auto e = exit_step(m, d, ignore, {0, 0, 0}, 1.0F, DT, &keepers)) taken.push_back(*e);
  }
  // The count includes the refusal above: one question then and one now. Frames after the opening
  // ask nothing more.
  EXPECT_EQ(keepers.doors.size(), 2U);
  EXPECT_EQ(sounds, (std::vector<scene::Sound>{scene::sound::Se{100, 203}}));
  EXPECT_EQ(taken, (std::vector<std::size_t>{0}));
}

TEST(Doors, SceneRequestsAndPeopleMoveTheDoors) {
  map::MapData m;
  m.doors.push_back(door_at({0, 0, 5}, std::pair{0x70, 0U}));
  m.doors.push_back(door_at({9, 0, 9}));
  // This door has a number but no place, so it still counts as a plain door.
  m.doors[1].number = 0x71;
  Doors d = doors_of(m);
  std::vector<scene::Sound> sounds;
  // An opening request rings the door once; one naming no door is dropped.
  m.cells->door_requests = {{540, 0x70}, {540, 0x70}, {540, 0x99}};
  // Update takes the whole queue, including the request for 0x99, which matches no door. The
  // second request for 0x70 finds the door already opening and adds no sound.
  update_doors(m, d, {0, 0, 0}, 0.0F, false, DT, sounds);
  EXPECT_EQ(m.doors[0].state, map::DoorState::Opening);
  EXPECT_EQ(sounds, (std::vector<scene::Sound>{scene::sound::Se{100, 203}}));
  EXPECT_TRUE(m.cells->door_requests.empty());
  // 843 shuts it again, opaque and solid.
  m.cells->door_requests = {{843, 0x70}};
  update_doors(m, d, {0, 0, 0}, 0.0F, false, DT, sounds);
  EXPECT_EQ(m.doors[0].state, map::DoorState::Closed);
  EXPECT_EQ(d.leaves[0].alpha, 1.0F);
  EXPECT_TRUE(door_solid(m.doors[0]));

  // A scene's person next to the plain door pushes it open; no exit follows.
  const std::vector<map::Vec3> people{{9.5F, 0, 9}};
  for (int f = 0; f < 3; ++f)
    update_doors(m, d, {0, 0, 0}, 0.0F, false, DT, sounds, {.people = people, .keepers = nullptr});
  EXPECT_NE(m.doors[1].state, map::DoorState::Closed);
  EXPECT_FALSE(d.door_exit);
}

TEST(Exits, ARefusedDoorwayIsWaitedForAndTakenOnceFree) {
  map::MapData m;
  // No door on this map has node 0x20, so exit 0 is an open doorway and the keepers are asked
  // about the exit itself. Exit 1 is guarded by the door with node 0x21.
  m.warps.push_back(exit_at({0, 0, 0}, {0x20}));
  m.warps.push_back(exit_at({0, 0, 10}, {0x21}));
  m.doors.push_back(door_at({0, 0, 8}, std::pair{0x21, 0U}));
  Doors d = doors_of(m);
  CountingKeepers keepers;
  std::optional<std::size_t> ignore;
  std::vector<scene::Sound> sounds;
  EXPECT_EQ(exit_step(m, d, ignore, {0, 0, 0}, 1.0F, DT, &keepers), std::nullopt);
  EXPECT_EQ(confirm_step(m, d, {0, 0, -0.5F}, 0.0F, 1.0F, sounds, &keepers), SPENT);
  // Walking in and pressing Confirm both ask about exit 0, once each. While refused, neither gives
  // out the exit, though Confirm still spends the press.
  EXPECT_EQ(keepers.doorways, (std::vector<std::size_t>{0, 0}));

  // What the keepers leave waiting: taken once free, dropped while blocked.
  struct Row {
    std::size_t wait;
    std::set<std::int32_t> blocked;
    std::optional<std::size_t> exit;
    bool door_opens;
  };
  // A waiting exit without a door is returned at once, unless its number 0x20 is blocked. For exit
  // 1 the wait opens the door and returns no exit. Index 7 is past the two exits and is dropped.
  // In every row the wait is cleared, so nothing is tried again on a later frame.
  for (const Row& r : {Row{0, {}, 0U, false}, Row{0, {0x20}, std::nullopt, false}, Row{1, {}, std::nullopt, true},
                       Row{7, {}, std::nullopt, false}}) {
    Doors w = doors_of(m);
    // The rows share one map and the third opens its door, so the door is shut again before each
    // check.
    m.doors[0].state = map::DoorState::Closed;
    w.doorway_wait = r.wait;
    EXPECT_EQ(doorway_wait_step(m, w, r.blocked, sounds), r.exit) << r.wait;
    EXPECT_EQ(m.doors[0].state != map::DoorState::Closed, r.door_opens) << r.wait;
    EXPECT_FALSE(w.doorway_wait);
  }
}

// A leaf across the opening from x = -0.5 to 0.5 at z = 1, 0.1 thick and 2 high.
map::Door leaf_door(std::int64_t node) {
  // The door has a node but no exit flag: it can guard an exit, which is then reached by walking
  // through the opening and not by the countdown.
  map::Door d = door_at({0, 1, 1}, std::pair{node, 0U});
  // Adds one upright face as two triangles. The faces at z = 0.95 and 1.05 give the leaf its
  // thickness.
  const auto quad = [&](float z) {
    d.collision.push_back({map::Vec3{-0.5F, 0, z}, map::Vec3{0.5F, 0, z}, map::Vec3{0.5F, 2, z}});
    d.collision.push_back({map::Vec3{-0.5F, 0, z}, map::Vec3{0.5F, 2, z}, map::Vec3{-0.5F, 2, z}});
  };
  quad(0.95F);
  quad(1.05F);
  return d;
}

TEST(Exits, TheDoorwayIsTheShutLeafsFootprint) {
  const auto d = doorway_of(leaf_door(0x51));
  ASSERT_TRUE(d);
  // Seen from above the leaf is 1 by 0.1, and the doorway runs along its diagonal, so its length
  // is about 1.005 and not 1.
  EXPECT_NEAR(glm::length(d->b - d->a), std::sqrt(1.0F + 0.01F), 1e-5F) << "the corners farthest apart";
  EXPECT_NEAR(d->low, 0.0F, 1e-6F);
  EXPECT_NEAR(d->high, 2.0F, 1e-6F);
  EXPECT_FALSE(doorway_of(door_at({0, 0, 0}))) << "no leaf, no doorway";
  struct Row {
    map::Vec3 p;
    float r;
    bool inside;
  };
  // The reach is somewhat more than r. With r = 0.22 a point 0.3 past the end of the leaf, x =
  // 0.8, is inside, and one 0.4 past it, x = 0.9, is not. Height is not treated alike both ways:
  // 0.9 below the bottom still counts, but 0.1 above the top does not.
  const Row rows[] = {
      {{0, 0, 1}, 0.0F, true},       {{0, 0, 1.3F}, 0.22F, true},  {{0, 0, 1.4F}, 0.22F, false},
      {{0.8F, 0, 1}, 0.22F, true},   {{0.9F, 0, 1}, 0.22F, false}, {{0, -0.9F, 1}, 0.22F, true},
      {{0, -1.1F, 1}, 0.22F, false}, {{0, 2.1F, 1}, 0.22F, false},
  };
  for (const Row& r : rows)
    EXPECT_EQ(doorway_depth(*d, r.p, r.r) > 0.0F, r.inside) << r.p.x << "," << r.p.y << "," << r.p.z << " r " << r.r;
}

TEST(Exits, WalkingThroughAnOpenGuardingDoorTakesItsExit) {
  map::MapData m;
  m.doors.push_back(leaf_door(0x51));
  m.warps.push_back(exit_at({0, 0, 6}, {0x51}));
  Doors d = doors_of(m);
  std::optional<std::size_t> ignore;
  // This point lies in the leaf's opening and far from the exit's own box, which begins at z =
  // 5.5. The exit taken below can therefore come only from passing the doorway.
  const map::Vec3 in_doorway{0, 0, 1.1F};
  EXPECT_EQ(exit_step(m, d, ignore, in_doorway, 1.0F, DT), std::nullopt) << "a shut door is no way through";
  // No update_doors runs here, so exit_step goes by the leaf's own state. A leaf that has just
  // begun to swing is enough to let the hero through.
  d.leaves[0].open();
  EXPECT_EQ(exit_step(m, d, ignore, {0, 0, 2}, 1.0F, DT), std::nullopt) << "not yet in the doorway";
  EXPECT_EQ(exit_step(m, d, ignore, in_doorway, 1.0F, DT), 0U);
}

}  // namespace
}  // namespace lumo::field
