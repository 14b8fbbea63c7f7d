// The shared world's state difference: markers on and off, nodes changed and
// gone, gather picks with their age, the host's rest, and the 0.25 s step;
// then a change and a whole world applied.
#include "runtime/field/walk/world_state.hpp"

#include <limits>
#include <set>

#include <gtest/gtest.h>

namespace lumo::field {
namespace {

// Starting state of the difference and change tests. The values matter: flag 5, mark 7, shown node
// 10, hidden node 11 and the pick at instant 20 are relied on by the lists expected below.
WorldState base() {
  WorldState w;
  w.flags = {5, 1};
  w.marks = {7};
  w.global = {100};
  w.opened = {3};
  w.nodes = {{1, 10, true}, {1, 11, false}};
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
  // A moved clock makes no difference even on the host. Ship, companion and night give nothing on
  // a guest, while the same night edit counts on the host; a flag counts from a guest too.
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
    WorldState now = base();
    c.edit(now);
    EXPECT_EQ(state_difference(last, now, 30.0, c.host).has_value(), c.changes) << c.name;
  }

  WorldState now = base();
  now.flags.push_back(9);
  now.marks.clear();
  // Flag 9 is only in the new state, so it comes as on; mark 7 is only in the last one, so it
  // comes as off. Entries in both, such as flag 5, are left out.
  auto d = state_difference(last, now, 30.0, true);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->on, (std::vector<std::pair<Marker, std::int64_t>>{{marker::FLAG, 9}}));
  EXPECT_EQ(d->off, (std::vector<std::pair<Marker, std::int64_t>>{{marker::MARK, 7}}));
  EXPECT_TRUE(d->nodes.empty());
  EXPECT_FALSE(d->rest);

  // The host's rest: the reduced new state, its lists empty and no clock.
  WorldState night = base();
  night.night = true;
  d = state_difference(last, night, 30.0, true);
  // Stops when either optional is empty, because the lines below reach through both.
  ASSERT_TRUE(d && d->rest);
  EXPECT_TRUE(d->on.empty() && d->off.empty() && d->nodes.empty() && d->gathered.empty());
  EXPECT_TRUE(d->rest->night);
  EXPECT_TRUE(d->rest->flags.empty());
  EXPECT_FALSE(d->rest->clock);
}

TEST(StateDifference, NodesAndPicks) {
  const WorldState last = base();
  WorldState now = base();
  now.nodes = {{1, 10, false}};
  now.gathered = {{"F07:2", 27.0}};
  // Picks travel as ages: F07:2 was taken at 27 and now is 30, so its age is 3. F07:1 is missing
  // from the new state and goes out without an age. New picks come before withdrawn ones, and the
  // comparison below depends on that order.
  const auto d = state_difference(last, now, 30.0, false);
  ASSERT_TRUE(d);
  // Node 10 hidden now (state 0), node 11 gone from the state (state 2).
  EXPECT_EQ(d->nodes, (std::vector<NodeEntry>{{1, 10, 0}, {1, 11, 2}}));
  EXPECT_EQ(d->gathered,
            (std::vector<std::pair<std::string, std::optional<double>>>{{"F07:2", 3.0}, {"F07:1", std::nullopt}}));

  WorldState odd = base();
  // 30 minus NaN is NaN again, so the age is replaced by 0; the entry is still sent, as it differs
  // from the instant 20 held before.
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
  // Counts its calls to tell when step really asks for a state, and captures by reference so that
  // a later edit shows in the next snapshot.
  const auto snap = [&] {
    ++snapshots;
    return state;
  };
  EXPECT_FALSE(shared.step(0.1F, snap, 0.0, true)) << "the first snapshot is only kept";
  EXPECT_EQ(snapshots, 1);
  state.flags.push_back(42);
  EXPECT_FALSE(shared.step(0.1F, snap, 0.0, true));
  EXPECT_EQ(snapshots, 1) << "not before 0.25 s";
  // 0.1 + 0.2 s since the first snapshot passes 0.25 s, so a second one is taken and compared with
  // the first.
  const auto change = shared.step(0.2F, snap, 0.0, true);
  EXPECT_EQ(snapshots, 2);
  ASSERT_TRUE(change);
  EXPECT_EQ(change->on, (std::vector<std::pair<Marker, std::int64_t>>{{marker::FLAG, 42}}));
  // Time enough for another snapshot, but the one holding 42 is now the state compared against;
  // were the first still kept, 42 would be reported again.
  EXPECT_FALSE(shared.step(0.3F, snap, 0.0, true)) << "nothing changed since";
}

TEST(ApplyChange, Cases) {
  struct Case {
    const char* name;
    Change change;
    void (*expect)(const WorldState&);
  };
  Change rest;
  rest.rest = WorldState{};
  rest.rest->story = {3, 2, 1};
  rest.rest->flags = {999};  // the rest's lists never replace the switches
  rest.rest->companion = std::nullopt;
  Change both;
  // Off wins for 9, which is switched both ways in one change, and 5 is not added twice.
  both.on = {{marker::FLAG, 9}, {marker::FLAG, 5}};
  both.off = {{marker::FLAG, 9}};
  Change unfit;
  // Numbers travel as 64 bits but the lists are narrower: -1 has no place among the unsigned
  // opened ones and 2^40 overflows a 32-bit mark. 101 fits and is still applied, so one unfit
  // entry does not drop the others.
  unfit.on = {{marker::OPENED, -1}, {marker::MARK, std::int64_t{1} << 40}, {marker::GLOBAL, 101}, {Marker{9}, 6}};
  Change nodes;
  // Hidden, gone, shown, and a state that names none, passed over.
  nodes.nodes = {{1, 10, 0}, {1, 11, 2}, {2, 1, 1}, {1, 12, 3}};
  Change picks;
  // With now at 100, an age of 30 becomes the instant 70. A missing age removes F07:1, and an
  // infinite one is passed over.
  picks.gathered = {{"F07:1", std::nullopt}, {"F08:2", 30.0}, {"F09:3", std::numeric_limits<double>::infinity()}};
  Change mark;
  mark.on = {{marker::MARK, 8}};
  const std::vector<Case> cases = {
      {"on and off of one number", both,
       [](const WorldState& w) {
         EXPECT_EQ(w.flags, (std::vector<std::int32_t>{5, 1})) << "9 absent, 5 once";
       }},
      {"numbers that fit no list, and kinds of no list, are skipped", unfit,
       [](const WorldState& w) {
         EXPECT_EQ(w.flags, (std::vector<std::int32_t>{5, 1}));
         EXPECT_EQ(w.opened, (std::vector<std::uint32_t>{3}));
         EXPECT_EQ(w.marks, (std::vector<std::int32_t>{7}));
         EXPECT_EQ(w.global, (std::vector<std::int32_t>{100, 101}));
       }},
      {"nodes replaced and withdrawn", nodes,
       [](const WorldState& w) {
         EXPECT_EQ(w.nodes, (std::vector<std::tuple<std::int32_t, std::int32_t, bool>>{{1, 10, false}, {2, 1, true}}));
       }},
      {"gathering taken back to instants", picks,
       [](const WorldState& w) {
         EXPECT_EQ(w.gathered, (std::vector<std::pair<std::string, double>>{{"F08:2", 70.0}}));
       }},
      {"rest rebuilds all but the switches", rest,
       [](const WorldState& w) {
         // Stage, companion and clock follow the rest, even where it holds nothing; the flags and
         // both nodes stay as in the base state.
         EXPECT_EQ(w.story, (std::array<std::int32_t, 3>{3, 2, 1}));
         EXPECT_EQ(w.flags, (std::vector<std::int32_t>{5, 1}));
         EXPECT_FALSE(w.companion);
         EXPECT_FALSE(w.clock);
         EXPECT_EQ(w.nodes.size(), 2U);
       }},
      {"no rest leaves the stage, clock and ship", mark,
       [](const WorldState& w) {
         EXPECT_EQ(w.clock, 100.0F);
         EXPECT_EQ(w.companion, 2);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorldState w = base();
    apply_change(c.change, w, 100.0);
    c.expect(w);
  }
}

TEST(ApplyWorld, Cases) {
  struct Case {
    const char* name;
    void (*edit)(WorldState&);
    void (*expect)(const Saved&, const Progress&);
  };
  // Clocks outside the day wrap over 420: -30 + 420 = 390 and 450 - 420 = 30.
  const std::vector<Case> cases = {
      {"six threads, live 9",
       [](WorldState& w) {
         // Thread k gets stage k + 1 and flag k, so index 4 is known by stage 5 and flag 4. A live
         // index of 9 comes out as 4.
         for (int k = 0; k < 6; ++k)
           w.threads.emplace_back(std::array<std::int32_t, 3>{k + 1, 0, 0}, std::vector<std::int32_t>{k},
                                  std::vector<std::int32_t>{});
         w.live = 9;
       },
       [](const Saved&, const Progress& p) {
         EXPECT_EQ(p.threads[4].stage[0], 5);
         EXPECT_EQ(p.threads[4].flags, (std::set<std::int32_t>{4}));
         EXPECT_EQ(p.live, 4);
       }},
      {"no clock at night", [](WorldState& w) { w.night = true; },
       [](const Saved& s, const Progress& p) {
         // Without a clock the night switch picks the time: 0 at night, 210 by day.
         EXPECT_EQ(s.clock, 0.0F);
         EXPECT_TRUE(p.story.night);
       }},
      {"no clock by day", [](WorldState&) {}, [](const Saved& s, const Progress&) { EXPECT_EQ(s.clock, 210.0F); }},
      {"clock -30", [](WorldState& w) { w.clock = -30.0F; },
       [](const Saved& s, const Progress&) { EXPECT_EQ(s.clock, 390.0F); }},
      {"clock 450", [](WorldState& w) { w.clock = 450.0F; },
       [](const Saved& s, const Progress&) { EXPECT_EQ(s.clock, 30.0F); }},
      {"switches, nodes, chests and gathering",
       [](WorldState& w) {
         w.flags = {4};
         w.global = {8};
         w.nodes = {{3, 4, true}};
         w.opened = {12};
         w.gathered = {{"F01:1", 5.0}};
         w.quests = {{7, 2}};
       },
       [](const Saved& s, const Progress& p) {
         EXPECT_EQ(p.flags, (std::set<std::int32_t>{4}));
         EXPECT_EQ(p.global, (std::set<std::int32_t>{8}));
         EXPECT_EQ(p.nodes.size(), 1U);
         EXPECT_EQ(s.opened, (std::set<std::uint32_t>{12}));
         EXPECT_EQ(s.gathered.at("F01:1"), 5.0);
         EXPECT_EQ(p.quests.at(7), 2);
       }},
      {"no ship is the starting one", [](WorldState&) {},
       [](const Saved& s, const Progress&) { EXPECT_EQ(s.ship, Ship{}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Saved saved;
    // Set beforehand so that a merge or a skipped field would leave a trace: the flags must become
    // exactly {4}, and a world without a ship must reset this one.
    saved.ship.map = 1234;
    saved.ship.at_sea = true;
    Progress progress;
    progress.flags = {1, 2, 3};
    WorldState w;
    c.edit(w);
    apply_world(saved, progress, w);
    c.expect(saved, progress);
  }
}

TEST(ApplyWorld, AnIndexNotValidHereKeepsTheGuestsOwn) {
  Saved saved;
  Progress progress;
  progress.companion = 1;
  progress.express_stop = 2;
  saved.ship.map = 1900;
  WorldState w;
  w.companion = 40;
  w.express_stop = 99;
  w.ship = Ship{};
  w.ship->map = -5;
  // Builds a check for 0 to n - 1. n is captured by value, since the parameter is gone once the
  // outer lambda returns.
  const auto below = [](std::int32_t n) { return [n](std::int32_t v) { return v >= 0 && v < n; }; };
  // 40 is not below 4, 99 is not below 10 and -5 is negative, so each check refuses and the values
  // set above remain.
  apply_world(saved, progress, w, {.companion = below(4), .express_stop = below(10), .ship_map = below(10000)});
  EXPECT_EQ(progress.companion, 1);
  EXPECT_EQ(progress.express_stop, 2);
  EXPECT_EQ(saved.ship.map, 1900);
}

}  // namespace
}  // namespace lumo::field
