// The door leaf's operations from each state, its animation, the push and the
// choice of the exit that opened doors lead to.
#include "runtime/field/game/door_leaf.hpp"

#include <gtest/gtest.h>

namespace lumo::field {
namespace {

using State = DoorLeaf::State;

// Sets the fields by hand instead of running operations, so every row can start from its own
// state. A Swinging or Fading leaf made here already stands at its target angle, and an Open one
// has faded out to alpha 0.
DoorLeaf in_state(State s) {
  DoorLeaf d;
  d.placement = DOOR_WIDE;
  d.state = s;
  if (s != State::Closed) d.angle = d.target = 1.5707964F;
  if (s == State::Open) d.alpha = 0.0F;
  return d;
}

TEST(FieldDoorLeaf, OperationsFromEveryState) {
  struct Row {
    std::int32_t op;
    State from;
    State to;
    bool rebuild;
  };
  // 540 and 584 start a swing from Closed and leave a leaf already on its way alone; 563 swings an
  // open or fading one back. 585 and 586 jump from Closed to Open with no animation, and 843 jumps
  // to Closed. The jumps report a rebuild, 843 even when the leaf was already shut. The unknown
  // 999 changes nothing.
  const Row rows[] = {
      {540, State::Closed, State::Swinging, false},   {540, State::Open, State::Open, false},
      {584, State::Closed, State::Swinging, false},   {584, State::Fading, State::Fading, false},
      {563, State::Closed, State::Closed, false},     {563, State::Open, State::Swinging, false},
      {563, State::Fading, State::Swinging, false},   {585, State::Closed, State::Open, true},
      {585, State::Swinging, State::Swinging, false}, {586, State::Closed, State::Open, true},
      {586, State::Open, State::Open, false},         {843, State::Open, State::Closed, true},
      {843, State::Swinging, State::Closed, true},    {843, State::Closed, State::Closed, true},
      {999, State::Closed, State::Closed, false},
  };
  for (const Row& r : rows) {
    DoorLeaf d = in_state(r.from);
    EXPECT_EQ(d.script(r.op), r.rebuild) << r.op;
    EXPECT_EQ(d.state, r.to) << r.op;
  }
  // Starts from angle 1.5707964, alpha 0 and closing set, so each check below sees a value that
  // the reset really changed.
  DoorLeaf reset = in_state(State::Open);
  reset.closing = true;
  reset.script(843);
  EXPECT_EQ(reset.angle, 0.0F);
  EXPECT_EQ(reset.alpha, 1.0F) << "opaque";
  EXPECT_TRUE(reset.solid()) << "and solid";
  EXPECT_FALSE(reset.closing);

  DoorLeaf staying = in_state(State::Closed);
  staying.script(584);
  EXPECT_TRUE(staying.stay_open);
  DoorLeaf at_once = in_state(State::Closed);
  at_once.placement = DOOR_REVERSED;
  at_once.script(586);
  EXPECT_EQ(at_once.angle, -1.2566F);
}

TEST(FieldDoorLeaf, SwingsFadesAndCloses) {
  DoorLeaf d;
  d.placement = 0;
  d.open();
  int frames = 0;
  // The cap makes a leaf that never finishes its swing fail the state check below instead of
  // hanging the test. Twelve steps reach 1.2 rad, so the thirteenth ends the swing.
  while (d.state == State::Swinging && frames < 100) {
    EXPECT_TRUE(d.update(1.0F / 30));
    ++frames;
  }
  EXPECT_EQ(d.state, State::Fading);
  EXPECT_EQ(frames, 13) << "1.2566 rad at 0.1 rad a frame";
  while (d.state == State::Fading && frames < 200) {
    d.update(1.0F / 30);
    ++frames;
  }
  EXPECT_EQ(d.state, State::Open);
  EXPECT_EQ(d.alpha, 0.0F);
  EXPECT_FALSE(d.solid());
  EXPECT_FALSE(d.update(1.0F / 30));

  // This placement skips the fade: the leaf ends Open at alpha 1, still drawn.
  DoorLeaf kept;
  kept.placement = DOOR_STAYS;
  kept.open();
  for (int k = 0; k < 20; ++k) kept.update(1.0F / 30);
  EXPECT_EQ(kept.state, State::Open);
  EXPECT_EQ(kept.alpha, 1.0F);
  kept.script(563);
  EXPECT_TRUE(kept.solid()) << "solid while swinging shut";
  for (int k = 0; k < 20; ++k) kept.update(1.0F / 30);
  EXPECT_EQ(kept.state, State::Closed);
  EXPECT_FALSE(kept.closing);
}

// The time pushed adds up in `push`, which goes back to zero when the door opens or when a frame
// passes without a push.
TEST(FieldDoorLeaf, PushOpensOnTheThirdFrame) {
  float push = 0;
  EXPECT_FALSE(push_step(push, true, 1.0F / 30));
  EXPECT_FALSE(push_step(push, true, 1.0F / 30));
  EXPECT_TRUE(push_step(push, true, 1.0F / 30)) << "0.1000000089 s is past 0.1";
  EXPECT_EQ(push, 0.0F);

  EXPECT_FALSE(push_step(push, true, 1.0F / 30));
  EXPECT_FALSE(push_step(push, true, 1.0F / 30));
  EXPECT_FALSE(push_step(push, false, 1.0F / 30)) << "a push broken for one frame";
  EXPECT_FALSE(push_step(push, true, 1.0F / 30));
  EXPECT_FALSE(push_step(push, true, 1.0F / 30));
  EXPECT_TRUE(push_step(push, true, 1.0F / 30));
}

TEST(FieldDoorLeaf, ExitOfOpenedDoorsAndNodes) {
  // Each pair is an order and an exit. Order 2 beats 5, and exit 1 beats exit 3 although it is
  // listed later.
  const OpenedExitDoor opened[] = {{5, 0}, {2, 3}, {2, 1}};
  EXPECT_EQ(door_exit_of(opened), 1U) << "the lower order wins, then the earlier exit";
  EXPECT_EQ(door_exit_of({}), std::nullopt);
  EXPECT_TRUE(node_is(0x1'0000'0007LL, 7)) << "the node truncated to 32 bits";
  EXPECT_TRUE(node_is(0xFFFF'FFFFLL, -1));
  EXPECT_FALSE(node_is(8, 7));
}

}  // namespace
}  // namespace lumo::field
