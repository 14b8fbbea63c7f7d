// The shared world's state difference: markers on and off, nodes changed and
// gone, gather picks with their age, the host's rest, and the 0.25 s step.
#include "runtime/field/world_state.hpp"

#include <gtest/gtest.h>

namespace lumo::field {
namespace {

// Nodes carry a number here, 1 or 0, where the difference adds 2 for a node that is gone. Several
// expected lists below repeat these values.
WorldState base() {
  WorldState w;
  w.flags = {5, 1};
  w.marks = {7};
  w.global = {100};
  w.opened = {3};
  w.nodes = {{1, 10, 1}, {1, 11, 0}};
  w.gathered = {{"F07:1", 20.0}};
  w.clock = 100.0F;
  w.companion = 2;
  return w;
}

TEST(StateDifference, Cases) {
  const WorldState last = base();
  struct Case {
    const char* name;
    void (*edit)(WorldState&);
    bool host;
    bool changes;
  };
  // The night edit appears twice with opposite results: only the host's counts. The clock is
  // ignored even there.
  const Case cases[] = {
      {"same", [](WorldState&) {}, true, false},
      {"clock alone", [](WorldState& w) { w.clock = 200.0F; }, true, false},
      {"ship on a guest", [](WorldState& w) { w.ship = Ship{}; }, false, false},
      {"companion on a guest", [](WorldState& w) { w.companion.reset(); }, false, false},
      {"night on a guest", [](WorldState& w) { w.night = true; }, false, false},
      {"night on the host", [](WorldState& w) { w.night = true; }, true, true},
      {"a flag", [](WorldState& w) { w.flags.push_back(9); }, false, true},
  };
  for (const Case& c : cases) {
    // Copied anew for each row, so one edit cannot leak into the next comparison.
    WorldState now = base();
    c.edit(now);
    EXPECT_EQ(state_difference(last, now, 30.0, c.host).has_value(), c.changes) << c.name;
  }

  WorldState now = base();
  now.flags.push_back(9);
  now.marks.clear();
  // Only what differs is listed: 9 was added and 7 removed, while flags 5 and 1 are in both states
  // and stay out. No rest comes along, although this is the host.
  auto d = state_difference(last, now, 30.0, true);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->on, (std::vector<std::pair<Marker, std::int64_t>>{{Marker::Flag, 9}}));
  EXPECT_EQ(d->off, (std::vector<std::pair<Marker, std::int64_t>>{{Marker::Mark, 7}}));
  EXPECT_TRUE(d->nodes.empty());
  EXPECT_FALSE(d->rest);

  // The host's rest: the reduced new state, its lists empty and no clock.
  WorldState night = base();
  night.night = true;
  d = state_difference(last, night, 30.0, true);
  // Both optionals must hold a value before the checks below read through them.
  ASSERT_TRUE(d && d->rest);
  EXPECT_TRUE(d->on.empty() && d->off.empty() && d->nodes.empty() && d->gathered.empty());
  EXPECT_TRUE(d->rest->night);
  EXPECT_TRUE(d->rest->flags.empty());
  EXPECT_FALSE(d->rest->clock);
}

TEST(StateDifference, NodesAndPicks) {
  const WorldState last = base();
  WorldState now = base();
  now.nodes = {{1, 10, 0}};
  now.gathered = {{"F07:2", 27.0}};
  // Node 10 went from 1 to 0 and is sent with its new number; node 11 is absent and is sent as 2.
  // The pick at 27 is 30 - 27 = 3 old.
  const auto d = state_difference(last, now, 30.0, false);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->nodes, (std::vector<NodeRecord>{{1, 10, 0}, {1, 11, 2}}));
  EXPECT_EQ(d->gathered,
            (std::vector<std::pair<std::string, std::optional<double>>>{{"F07:2", 3.0}, {"F07:1", std::nullopt}}));

  WorldState odd = base();
  // NaN cannot give an age, so 0 is sent in its place.
  odd.gathered = {{"F07:1", std::nan("")}};
  const auto n = state_difference(last, odd, 30.0, false);
  ASSERT_TRUE(n);
  ASSERT_EQ(n->gathered.size(), 1U);
  EXPECT_EQ(n->gathered[0].second, 0.0) << "no number never travels";
}

TEST(StateDifference, TheSharedStep) {
  SharedState shared;
  WorldState state = base();
  int snapshots = 0;
  // Reads state at the time of the call, so flag 42 is seen by the second snapshot and not the
  // first.
  const auto snap = [&] {
    ++snapshots;
    return state;
  };
  EXPECT_FALSE(shared.step(0.1F, snap, 0.0, true)) << "the first snapshot is only kept";
  EXPECT_EQ(snapshots, 1);
  state.flags.push_back(42);
  // Too early: no snapshot is taken, so the new flag stays unnoticed until the following step.
  EXPECT_FALSE(shared.step(0.1F, snap, 0.0, true));
  EXPECT_EQ(snapshots, 1) << "not before 0.25 s";
  const auto change = shared.step(0.2F, snap, 0.0, true);
  EXPECT_EQ(snapshots, 2);
  ASSERT_TRUE(change);
  EXPECT_EQ(change->on, (std::vector<std::pair<Marker, std::int64_t>>{{Marker::Flag, 42}}));
  // The second snapshot has replaced the first, so flag 42 is not reported again.
  EXPECT_FALSE(shared.step(0.3F, snap, 0.0, true)) << "nothing changed since";
}

}  // namespace
}  // namespace lumo::field
