/*
 * Checks how table rows are turned into the characters standing on one map. Each row kind carries
 * a condition on story stage, quest or flags; among the rows that hold, one wins for each
 * character, and its map and position decide whether the character appears. Walk rows have no
 * character of their own and attach to the record before them, so row order matters throughout.
 * Results come back sorted by character id.
 */
#include "runtime/map/placement.hpp"

#include <limits>
#include <utility>

#include <gtest/gtest.h>

#include "support/map_writer.hpp"

namespace lumo::map::npc {
namespace {

using test::entry;
using test::f;
using test::i;
using test::s;
using Values = std::vector<formats::cfgbin::Value>;

constexpr std::int32_t kMap = 10;

// These four values close a placement row. Leaving them out gives a row that can win but places
// nobody.
Values pos(float x = 1, float y = 2, float z = 3, float facing = 0.5F) { return {f(x), f(y), f(z), f(facing)}; }
Values cat(Values a, const Values& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct World {
  // By default the story stands at stage 2045 by day, with no flag set and no quest known, so
  // stage rows in the tests must match 2, 4, 5.
  Story story{2, 4, 5, false};
  std::set<std::uint32_t> global;
  std::map<std::int32_t, std::uint8_t> quests;
};

std::vector<Placement> run(std::vector<formats::Entry> rows, const World& w = {},
                           std::vector<formats::Entry> cast = {}) {
  // The cast table comes first in this call although it is the last parameter of run, because few
  // tests need one.
  return placements_of(test::table(std::move(cast)), test::table(std::move(rows)), kMap, w.story, w.global, w.quests);
}

std::vector<std::int32_t> ids(const std::vector<Placement>& p) {
  std::vector<std::int32_t> out;
  for (const auto& x : p) out.push_back(x.id);
  return out;
}

TEST(Placement, StoryStage) {
  // The stage packs the three numbers as 2 × 1000 + 4 × 10 + 5.
  EXPECT_EQ((Story{2, 4, 5, false}).stage(), 2045);
  EXPECT_EQ((Story{2, 4, 5, true}).debug(), "Story { major: 2, minor: 4, step: 5, night: true }");
}

// The area is cut by code points: a non-ASCII character is kept whole, a
// stray byte counts as one, a short code is all of it.
TEST(Placement, AreaOfCutsByCodePoints) {
  // Three code points are kept, whatever their length in bytes. Some literals are split in two
  // because a hex escape would otherwise swallow the digits or letters A to F that follow it.
  const std::pair<const char*, const char*> cases[] = {
      {"D01M01", "D01"},
      {"M0", "M0"},
      {"", ""},
      {"\xC3\xA9\xC3\xA9\xC3\xA9x", "\xC3\xA9\xC3\xA9\xC3\xA9"},
      {"\xE2\x82\xAC"
       "01M",
       "\xE2\x82\xAC"
       "01"},
      {"D\xF0\x9F\x8C\x8A"
       "1M01",
       "D\xF0\x9F\x8C\x8A"
       "1"},
      {"\xC3", "\xC3"},
      {"\xFF\xFE"
       "AB",
       "\xFF\xFE"
       "A"},
  };
  for (const auto& [code, want] : cases) EXPECT_EQ(area_of(code), want) << code;
}

TEST(Placement, RowKinds) {
  struct Case {
    const char* what;
    std::vector<formats::Entry> rows;
    std::vector<std::int32_t> want;
  };
  // An id 4 row holds stage, time of day, map and character; time 2 holds by day, and 1 does not.
  // An id 5 row starts with two stages that bound a range. The winner is chosen before its map and
  // position are looked at, so a winning row for another map, or one without a position, takes the
  // character away instead of letting the id 3 row through.
  const Case cases[] = {
      {"id 3 on this map", {entry(3, cat({i(kMap), i(1)}, pos()))}, {1}},
      {"id 3 on another map", {entry(3, cat({i(11), i(1)}, pos()))}, {}},
      {"id 3 without position", {entry(3, {i(kMap), i(1)})}, {}},
      {"id 4 at the stage", {entry(4, cat({i(2), i(4), i(5), i(2), i(kMap), i(1)}, pos()))}, {1}},
      {"id 4 at another stage", {entry(4, cat({i(2), i(4), i(4), i(2), i(kMap), i(1)}, pos()))}, {}},
      {"id 4 at night only", {entry(4, cat({i(2), i(4), i(5), i(1), i(kMap), i(1)}, pos()))}, {}},
      {"id 5 over a range", {entry(5, cat({i(1), i(0), i(0), i(3), i(0), i(0), i(0), i(kMap), i(1)}, pos()))}, {1}},
      {"id 3 loses to a holding id 5",
       {entry(3, cat({i(kMap), i(1)}, pos(9))),
        entry(5, cat({f(1), f(0), f(0), f(3), f(0), f(0), f(2), i(kMap), i(1)}, pos(7)))},
       {1}},
      {"id 17 without position hides an id 3",
       {entry(3, cat({i(kMap), i(1)}, pos())), entry(17, {i(0x10005), i(0), i(2), i(kMap), i(1)})},
       {}},
      {"the winner names another map",
       {entry(3, cat({i(kMap), i(1)}, pos())), entry(4, cat({i(2), i(4), i(5), i(2), i(11), i(1)}, pos()))},
       {}},
      {"output sorted by id",
       {entry(3, cat({i(kMap), i(9)}, pos())), entry(3, cat({i(kMap), i(2)}, pos())),
        entry(3, cat({i(kMap), i(5)}, pos()))},
       {2, 5, 9}},
  };
  for (const Case& c : cases) EXPECT_EQ(ids(run(c.rows)), c.want) << c.what;

  // The ids alone cannot tell which row won, so the position is checked: 9 belongs to the id 3 row
  // and 7 to the id 5 row.
  const auto p = run({entry(3, cat({i(kMap), i(1)}, pos(9))),
                      entry(5, cat({f(1), f(0), f(0), f(3), f(0), f(0), f(2), i(kMap), i(1)}, pos(7)))});
  EXPECT_EQ(p.at(0).position.x, 7.0F);
}

TEST(Placement, FirstOfEqualsWinsAndWalksBelongToTheirRecord) {
  // Both id 4 rows hold and rank alike, so the first one wins with x = 1. The speed of 0.5 follows
  // the second and is lost with it, while the box numbered 77 is kept for the character.
  const auto p = run({
      entry(13, {i(0), f(9)}),  // before any record: no effect
      entry(4, cat({i(2), i(4), i(5), i(2), i(kMap), i(1)}, pos(1))),
      entry(7, {i(0), f(4), f(5), f(-4), f(-5)}),
      entry(11, {i(0), i(4), i(8)}),
      entry(4, cat({i(2), i(4), i(5), i(2), i(kMap), i(1)}, pos(2))),
      entry(13, {i(0), f(0.5F)}),
      entry(6, {i(1), f(-1), f(-2), f(1), f(2), i(77)}),
  });
  ASSERT_EQ(p.size(), 1U);
  EXPECT_EQ(p[0].position.x, 1.0F);
  EXPECT_EQ(p[0].walk.route, (Route{Box{4, 5, -4, -5}}));
  // The id 11 row lists its bits one by one, and 4 and 8 combine to 12.
  EXPECT_EQ(p[0].walk.bits, 12U);
  EXPECT_EQ(p[0].walk.speed, Walk::DEFAULT_SPEED);
  ASSERT_EQ(p[0].boxes.size(), 1U);
  EXPECT_EQ(p[0].boxes[0].number, 77);
  EXPECT_TRUE(p[0].boxes[0].contains(0, 0));
}

TEST(Placement, WalkRows) {
  const auto walk_of = [](std::vector<formats::Entry> rows) {
    // The record must come first, as a walk row with no record before it has no effect.
    rows.insert(rows.begin(), entry(3, cat({i(kMap), i(1)}, pos())));
    return run(rows).at(0).walk;
  };
  EXPECT_EQ(walk_of({entry(8, {i(0), f(1), f(2)})}).route, (Route{Line{1, 2}}));
  // Points are read in whole triples, so the leftover 4 and 5 are dropped. Rows 9 and 10 differ in
  // the flag they give the route.
  EXPECT_EQ(walk_of({entry(9, {i(0), f(1), f(2), f(3), f(4), f(5)})}).route, (Route{Points{{{1, 2, 3}}, false}}));
  EXPECT_EQ(walk_of({entry(10, {i(0), f(1), f(2), f(3)})}).route, (Route{Points{{{1, 2, 3}}, true}}));
  // A speed that is not a number is ignored and leaves the default in place.
  EXPECT_EQ(walk_of({entry(13, {i(0), f(std::nanf(""))})}).speed, Walk::DEFAULT_SPEED);
  // The kind 13 comes out as 5, the value of its low three bits.
  EXPECT_EQ(walk_of({entry(18, {i(0), i(13), f(0.5F)})}).pair, (std::pair<std::uint8_t, float>{5, 0.5F}));
  // The pair row is the character's balloon: its kind and its height.
  const struct {
    std::vector<formats::Entry> rows;
    std::optional<std::uint32_t> bubble;
    float height;
  } balloons[] = {
      {{}, std::nullopt, 0.0F},
      {{entry(18, {i(0), i(3), f(0.75F)})}, 3U, 0.75F},
      {{entry(18, {i(0), i(4)})}, 4U, 0.0F},
      {{entry(18, {i(0), i(2), f(std::nanf(""))})}, 2U, 0.0F},
      {{entry(18, {i(0), i(1), f(std::numeric_limits<float>::infinity())})}, 1U, 0.0F},
  };
  for (const auto& b : balloons) {
    const Walk w = walk_of(b.rows);
    EXPECT_EQ(w.bubble(), b.bubble);
    EXPECT_EQ(w.bubble_height(), b.height);
  }
  EXPECT_EQ(walk_of({entry(20, {i(0), f(1), f(2), f(3)})}).point, (Vec3{1, 2, 3}));
}

TEST(Placement, Cast) {
  const auto p = run({entry(3, cat({i(kMap), i(1)}, pos())), entry(3, cat({i(kMap), i(2)}, pos()))}, {},
                     {entry(3, {i(1), i(4), i(0), s("vil01"), i(7)}), entry(3, {i(2), i(1), i(0), s("x")})});
  // The index works because the result is sorted by id. The voice is translated and not copied, as
  // 7 becomes 2, and a cast row too short to hold one gives 0.
  EXPECT_EQ(p[0].kind, 4);
  EXPECT_EQ(p[0].name, "vil01");
  EXPECT_EQ(p[0].voice, 2);
  EXPECT_EQ(p[1].voice, 0);
}

TEST(Placement, QuestTests) {
  struct Case {
    std::int32_t test;
    std::uint8_t state;
    bool holds;
  };
  // Test -1 looks at the low two bits of the state, so 4 passes like 0 while 1 fails. A test
  // number with no meaning, such as 9, holds.
  for (const Case c : {Case{-1, 0, true}, Case{-1, 4, true}, Case{-1, 1, false}, Case{0, 2, true}, Case{1, 4, true},
                       Case{2, 3, true}, Case{3, 1, true}, Case{4, 8, true}, Case{4, 9, false}, Case{9, 0, true}}) {
    EXPECT_EQ(quest_state_holds(c.test, c.state), c.holds) << c.test << " " << int{c.state};
  }
  // The -1 test read from a table holds only for a quest not offered.
  for (const int state : {0, 1, 2, 3, 4, 8}) {
    World w;
    w.quests[30] = static_cast<std::uint8_t>(state);
    const auto p = run({entry(14, cat({i(30), i(-1), i(2), i(kMap), i(1)}, pos()))}, w);
    // States 0, 4 and 8 have their low two bits clear and place the character; 1, 2 and 3 do not.
    EXPECT_EQ(p.size(), (state & 3) == 0 ? 1U : 0U) << state;
  }
}

TEST(Placement, QuestRule) {
  World w;
  // Test 2 holds in state 3, so no row below is refused by its own condition. What is left to
  // decide between them is the order of the rows and quests.
  w.quests = {{30, 3}, {31, 3}};
  // A later id-14 row of an earlier quest, both done: skipped after a holding row of quest 31.
  auto p = run({entry(14, cat({i(31), i(2), i(2), i(kMap), i(1)}, pos(1))),
                entry(14, cat({i(30), i(2), i(2), i(kMap), i(1)}, pos(2)))},
               w);
  ASSERT_EQ(p.size(), 1U);
  EXPECT_EQ(p[0].position.x, 1.0F);
  // An id-21 row of this map sets P: id-14 rows after it are skipped.
  p = run({entry(21, cat({i(31), i(2), i(0), i(0), i(0), i(9), i(9), i(9), i(2), i(kMap), i(2)}, pos(5))),
           entry(14, cat({i(30), i(2), i(2), i(kMap), i(2)}, pos(6)))},
          w);
  ASSERT_EQ(p.size(), 1U);
  EXPECT_EQ(p[0].position.x, 5.0F);
}

TEST(Placement, FlagConditions) {
  World w;
  w.global = {5};
  const auto row = [](std::vector<formats::cfgbin::Value> head) {
    // The conditions come first, and the time, map and character follow directly after the last
    // pair.
    return entry(17, cat(cat(std::move(head), {i(2), i(kMap), i(1)}), pos()));
  };
  // A condition is a pair: a word with the kind in its upper half and the flag number in its lower
  // half, then the value wanted. 0x10005 with 1 asks for flag 5 to be set, and 0x10006 with 0 asks
  // for flag 6 to be clear.
  EXPECT_EQ(run({row({i(0x10005), i(1)})}, w).size(), 1U);
  EXPECT_EQ(run({row({i(0x20005), i(1), i(0x10006), i(0)})}, w).size(), 1U);
  EXPECT_EQ(run({row({i(0x10005), i(0)})}, w).size(), 0U);
  EXPECT_EQ(run({row({i(0x30005), i(1)})}, w).size(), 0U) << "unknown kind";
  // Here pairs use up the whole row, which leaves no map or character to place.
  EXPECT_EQ(run({entry(17, {i(0x10005), i(1), i(0x10005)})}, w).size(), 0U) << "pairs to the end";
}

}  // namespace
}  // namespace lumo::map::npc
