/*
 * Checks the monsters that roam a map's path graph. Roaming is built from encounter zones, a graph
 * and a seed; each update spawns and moves roamers and returns an encounter when the hero touches
 * one. The roamer met is then remembered until battle_over ends the fight. The last tests cover
 * the mirrored mode, where apply_views replaces local spawning with a list of views and keeps the
 * roamer being fought.
 */
#include "runtime/map/roaming.hpp"

#include <cmath>
#include <cstdlib>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "support/map_writer.hpp"

namespace lumo::map {
namespace {

using lumo::test::entry;
using lumo::test::f;
using lumo::test::i;

TEST(Roaming, PathStems) {
  struct Case {
    const char* code;
    const char* stem;
  };
  // The stems fit two steps: a code of up to four characters gains P00 at its end, then the fourth
  // character, if there is one, becomes P. AB grows to ABP00 and ends as ABPP0, while D01M01 only
  // has its M replaced.
  for (const Case c : {Case{"D01M01", "D01P01"}, Case{"M01", "M01P00"}, Case{"ABCD", "ABCPP00"}, Case{"", "P00"},
                       Case{"AB", "ABPP0"}, Case{"ABCDEFG", "ABCPEFG"}}) {
    EXPECT_EQ(path_stem(c.code), c.stem) << c.code;
  }
}

TEST(Roaming, GraphFile) {
  const PathGraph g = read_graph(lumo::test::table({
      entry(100, {i(0), i(7), i(1), f(1), f(2), f(3)}),
      entry(100, {i(0), i(8), f(-3), f(4)}),  // four values: skipped
      entry(100, {i(0), i(9), f(2.5F), i(4), i(5), i(6)}),
      entry(100, {i(0), i(7), i(0), f(9), f(9), f(9)}),  // the id 7 again: links go to the first
      entry(101, {i(7), i(9)}),
      entry(101, {i(7), i(8)}),  // unknown id: dropped
      entry(101, {i(9)}),
  }));
  // Both nodes with id 7 are kept, so the id 9 sits at index 1. Zones drop their fraction, 2.5
  // giving 2, and whole numbers are accepted as coordinates.
  ASSERT_EQ(g.size(), 3U);
  EXPECT_EQ(g[0].zone, 1U);
  EXPECT_EQ(g[1].zone, 2U);
  EXPECT_EQ(g[1].pos, (Vec3{4, 5, 6}));
  // Links hold positions in the graph and not ids, and a single row links both ways.
  EXPECT_EQ(g[0].links, (std::vector<std::size_t>{1}));
  EXPECT_EQ(g[1].links, (std::vector<std::size_t>{0}));
  EXPECT_TRUE(g[2].links.empty());
}

// Eight nodes on a ring of radius 20 around the origin, all of zone 0.
PathGraph ring() {
  PathGraph g(8);
  for (std::size_t k = 0; k < g.size(); ++k) {
    const float a = static_cast<float>(k) * 0.785398F;
    // Ids start at 100 so that an id used where an index is meant would show.
    g[k].id = static_cast<std::uint32_t>(100 + k);
    g[k].pos = {20.0F * std::sin(a), 0.0F, 20.0F * std::cos(a)};
    // Adding 7 modulo 8 steps back by one without taking an unsigned number below zero.
    g[k].links = {(k + 1) % g.size(), (k + 7) % g.size()};
  }
  return g;
}

encounter::State one_zone(std::uint32_t second = 0) {
  encounter::State s;
  // The zone offers monster 5 with weight 1 and monster 6 with weight 3. Tests that place their
  // roamers by hand keep the last value at 0, while those that need spawns pass 12 or 15.
  s.zones = {{{{5, 0, 1.0F}, {6, 0, 3.0F}}, 40, second}};
  return s;
}

float graph_distance(const PathGraph& g, Vec3 p) {
  float best = 1e30F;
  for (std::size_t a = 0; a < g.size(); ++a) {
    for (const std::size_t b : g[a].links) {
      const Vec3 ab = g[b].pos - g[a].pos;
      // Clamping t keeps the nearest point on the segment between two nodes instead of on the
      // endless line through them. Linked nodes must lie apart, since equal positions would divide
      // by zero.
      const float t = std::clamp(glm::dot(p - g[a].pos, ab) / glm::dot(ab, ab), 0.0F, 1.0F);
      best = std::min(best, glm::distance(p, g[a].pos + ab * t));
    }
  }
  return best;
}

struct Trace {
  std::vector<Vec3> positions;
  std::size_t most = 0;
  std::size_t contacts = 0;
  bool off_graph = false;
};

Trace walk(std::uint32_t seed, std::size_t frames, std::uint32_t second = 0) {
  Roaming r(one_zone(second), ring(), seed);
  Trace t;
  for (std::size_t n = 0; n < frames; ++n) {
    // The hero circles at radius 18, just inside the ring of radius 20. At 0.002 radians a frame,
    // 10,000 frames make a little over three rounds.
    const float a = static_cast<float>(n) * 0.002F;
    encounter::Member hero{{18.0F * std::sin(a), 0.0F, 18.0F * std::cos(a)}, a, true, 10.0F};
    if (r.update(hero, {}, 1.0F, false, 1.0F / 30.0F)) {
      ++t.contacts;
      // The fight is ended at once as won, which removes the roamer and lets the walk go on.
      r.battle_over(false);
    }
    t.most = std::max(t.most, r.roamers().size());
    for (const Roamer& m : r.roamers()) {
      t.positions.push_back(m.pos);
      // Charging and teleporting roamers may leave the paths, so only the other states are held to
      // the graph, with a small allowance for rounding.
      if (m.state != RoamState::Charge && m.state != RoamState::Teleport && graph_distance(r.graph(), m.pos) > 1e-3F) {
        t.off_graph = true;
      }
    }
  }
  return t;
}

TEST(Roaming, SeededWalksRepeatAndStayOnTheGraph) {
  const Trace a = walk(7, 10'000, 12);
  const Trace b = walk(7, 10'000, 12);
  // Comparing every position exactly requires all randomness to come from the seed; the last check
  // shows that the seed does matter.
  EXPECT_EQ(a.positions, b.positions);
  EXPECT_LE(a.most, Roaming::MAX_ROAMERS);
  EXPECT_GT(a.most, 0U) << "a zone of k = 12 spawns";
  EXPECT_FALSE(a.off_graph);
  EXPECT_NE(walk(8, 3'000, 12).positions, walk(7, 3'000, 12).positions);
}

TEST(Roaming, NeverMoreThanTwelve) {
  Roaming r(one_zone(15), ring(), 3);
  encounter::Member hero{{0, 0, 0}, 0, false, 0};  // at the centre, 20 from every node
  r.unseen = true;
  for (int n = 0; n < 20'000; ++n) {
    r.update(hero, {}, 1, false, 0.1F);
    ASSERT_LE(r.roamers().size(), Roaming::MAX_ROAMERS);
    // From the second step on the hero circles outside the ring, at radius 25, which varies its
    // distance to the nodes over 2,000 s.
    hero.pos = {25.0F * std::sin(static_cast<float>(n) * 0.01F), 0, 25.0F * std::cos(static_cast<float>(n) * 0.01F)};
  }
}

TEST(Roaming, NoneSettingAndEmptyGraphSpawnNothing) {
  Roaming none(one_zone(15), ring(), 3);
  none.setting = encounter::Setting::None;
  Roaming bare(one_zone(15), {}, 3);
  // These steps make 30 s. The debug test below sees a spawn within 20 s from the same spot, so an
  // empty list here is not merely a matter of waiting.
  for (int n = 0; n < 300; ++n) {
    none.update({{0, 0, 0}, 0, false, 0}, {}, 1, false, 0.1F);
    bare.update({{0, 0, 0}, 0, false, 0}, {}, 1, false, 0.1F);
  }
  EXPECT_TRUE(none.roamers().empty());
  EXPECT_TRUE(bare.roamers().empty());
}

Roaming with_roamer(Vec3 at) {
  Roaming r(one_zone(), ring(), 1);
  Roamer m;
  m.id = 42;
  m.monster = 5;
  m.pos = at;
  m.state = RoamState::Frozen;  // stays put
  r.roamers().push_back(m);
  return r;
}

TEST(Roaming, ContactAndBattleOver) {
  // Scale 1, size 1: r = 133/2048 × 7.5 + 0.5.
  const float radius = 133.0F / 2048.0F * 15.0F * 0.5F + 0.5F;
  Roamer m;
  m.pos = {0, 0, 0};
  // The radius comes to about 0.987, so the two points lie just inside and just outside it.
  EXPECT_TRUE(m.touches({radius - 0.01F, 0, 0}));
  EXPECT_FALSE(m.touches({radius + 0.01F, 0, 0}));
  EXPECT_FALSE(m.touches({0, 0, 0})) << "distance 0";

  Roaming r = with_roamer({0, 0, 0});
  r.roamers()[0].state = RoamState::Rest;
  r.roamers()[0].timer = -1e9F;
  r.unseen = true;
  // Half a unit is well within the contact radius. The unseen flag set above does not prevent a
  // contact.
  encounter::Member hero{{0.5F, 0, 0}, 0, false, 0};
  const auto c = r.update(hero, {}, 1, false, 0.01F);
  ASSERT_TRUE(c.has_value());
  EXPECT_EQ(c->leader, 5U);
  EXPECT_EQ(r.met(), 42U);
  r.battle_over(true);
  EXPECT_EQ(r.roamers().size(), 1U) << "a fled foe stays";
  EXPECT_FALSE(r.met().has_value());
  // The hero keeps beside the foe, which walks on.
  const auto beside = [&] { return Vec3{r.roamers()[0].pos.x + 0.5F, 0, r.roamers()[0].pos.z}; };
  // 74 steps of 1/30 s make 2.47 s, just short of the 2.5 s during which a foe that was fled
  // cannot be touched again. The three steps allowed afterwards absorb rounding in the timer.
  for (int n = 0; n < 74; ++n) {
    hero.pos = beside();
    EXPECT_FALSE(r.update(hero, {}, 1, false, 1.0F / 30.0F)) << n;
  }
  bool touched = false;
  for (int n = 0; n < 3 && !touched; ++n) {
    // The foe moves during each update, so the hero's place is worked out again before the next
    // one.
    hero.pos = beside();
    touched = r.update(hero, {}, 1, false, 1.0F / 30.0F).has_value();
  }
  EXPECT_TRUE(touched) << "after 2.5 s";
  r.battle_over(false);
  EXPECT_TRUE(r.roamers().empty());
}

TEST(Roaming, FrozenPitAndWhistle) {
  Roaming r = with_roamer({1, 0, 1});
  // A frozen roamer is reported by id through this call, while update ignores it at the same
  // distance.
  EXPECT_EQ(r.touched_frozen({1.3F, 0, 1}), 42U);
  EXPECT_EQ(r.update({{1.3F, 0, 1}, 0, false, 0}, {}, 1, false, 0.01F), std::nullopt) << "frozen: no contact";
  // This pit is more than 5 units from the roamer, beyond its radius of 2. The next one is well
  // under a unit away, and the fall removes the roamer.
  EXPECT_EQ(r.fall_into({5, 0, 5}, 2), std::nullopt);
  const auto fell = r.fall_into({1.5F, 0.5F, 1}, 2);
  ASSERT_TRUE(fell.has_value());
  EXPECT_EQ(fell->leader, 5U);
  EXPECT_TRUE(r.roamers().empty());

  encounter::State s;
  // Negative and NaN weights count as nothing, which leaves monster 7 as the only possible draw
  // for any seed or repetition.
  s.zones = {{{{5, 0, -4.0F}, {6, 0, std::nanf("")}, {7, 0, 2.0F}}, 40, 0}};
  Roaming w(s, ring(), 9);
  for (int n = 0; n < 20; ++n) EXPECT_EQ(w.pick_leader({0, 0, 20}), (std::pair<std::uint32_t, std::uint32_t>{7, 0}));
  encounter::State z;
  z.zones = {{{{5, 0, -1.0F}}, 40, 0}};
  EXPECT_EQ(Roaming(z, ring(), 9).pick_leader({0, 0, 0}), std::nullopt) << "weights sum to 0";
}

TEST(Roaming, DebugLines) {
  ::setenv("LUMO_DEBUG_ROAM", "1", 1);
  // The variable is read while the object is built, so it can be unset straight afterwards and
  // does not leak into other tests.
  Roaming r(one_zone(12), ring(), 7);
  ::unsetenv("LUMO_DEBUG_ROAM");
  testing::internal::CaptureStderr();
  for (int n = 0; n < 200; ++n) r.update({{0, 0, 0}, 0, false, 0}, {}, 1, false, 0.1F);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("monstre errant "), std::string::npos) << err;
  EXPECT_NE(err.find(" ; membre au nœud "), std::string::npos);
}

// ---- The mirrored copy of another player's roamers -------------------------

RoamView view(std::uint32_t id, std::uint32_t kind, RoamState state = RoamState::Walk, bool flag = false) {
  return RoamView{id, kind, 0, 1.5F, {1.0F, 0.0F, 2.0F}, 0.5F, 0.75F, state, flag, 0.25F};
}

TEST(Roaming, ViewsMakeTheMirroredCopy) {
  Roaming r(one_zone(), ring(), 1);
  // Kinds 5 and 6 belong to the zone; kind 77 does not and is dropped, so the roamer with id 9
  // ends up at index 1.
  const std::vector<RoamView> first{view(3, 5), view(9, 6, RoamState::Teleport, true), view(4, 77)};
  r.apply_views(first);
  ASSERT_EQ(r.roamers().size(), 2U) << "kind 77 is named by no zone of the map: no roamer";
  const Roamer& a = r.roamers()[0];
  EXPECT_EQ(a.id, 3U);
  EXPECT_EQ(a.monster, 5U);
  EXPECT_EQ(a.scale, 1.5F);
  EXPECT_EQ(a.pos, (Vec3{1.0F, 0.0F, 2.0F}));
  EXPECT_EQ(a.alpha, 0.75F);
  EXPECT_EQ(a.timer, 0.25F);
  EXPECT_EQ(a.previous, RoamState::Walk) << "a new roamer's previous state is its state";
  EXPECT_EQ(a.frame, 3.0F) << "its motion starts at its id modulo 30";
  // The flag of a view arrives in the roamer's moved field, and views reads it back from there.
  EXPECT_TRUE(r.roamers()[1].moved);
  // The views come back as they went.
  const auto back = r.views();
  ASSERT_EQ(back.size(), 2U);
  EXPECT_EQ(back[1].state, RoamState::Teleport);
  EXPECT_TRUE(back[1].flag);
}

TEST(Roaming, ViewsOfKnownRoamers) {
  struct Case {
    const char* what;
    RoamView next;
    RoamState state;
    RoamState previous;
  };
  for (const Case& c : {
           Case{"an equal state keeps the previous one", view(3, 5, RoamState::Walk), RoamState::Walk,
                RoamState::Appear},
           Case{"a new state", view(3, 5, RoamState::Chase), RoamState::Chase, RoamState::Walk},
           Case{"a teleport whose flag differs", view(3, 5, RoamState::Teleport, true), RoamState::Teleport,
                RoamState::Teleport},
       }) {
    Roaming r(one_zone(), ring(), 1);
    // The known roamer starts in Teleport only for the teleport case, with its flag false. The
    // second view then differs by the flag alone.
    r.apply_views(std::vector{view(3, 5, c.state == RoamState::Teleport ? RoamState::Teleport : RoamState::Walk)});
    // Appear acts as a marker: it survives if the update counts as the same state and is
    // overwritten by the old state if it counts as a new one. A teleport with another flag counts
    // as new, so Teleport replaces it.
    r.roamers()[0].previous = RoamState::Appear;
    RoamView next = c.next;
    next.monster = 6;  // kind, zone and scale never change
    next.scale = 3.0F;
    r.apply_views(std::vector{next});
    ASSERT_EQ(r.roamers().size(), 1U) << c.what;
    EXPECT_EQ(r.roamers()[0].state, c.state) << c.what;
    EXPECT_EQ(r.roamers()[0].previous, c.previous) << c.what;
    EXPECT_EQ(r.roamers()[0].monster, 5U) << c.what;
    EXPECT_EQ(r.roamers()[0].scale, 1.5F) << c.what;
  }
}

TEST(Roaming, AnEmptyListKeepsOnlyTheRoamerMet) {
  Roaming r(one_zone(), ring(), 1);
  r.apply_views(std::vector{view(3, 5), view(8, 6)});
  // The hero touches a roamer of the copy.
  r.mirrored = true;
  const Vec3 near = r.roamers()[0].pos + Vec3{0.2F, 0.0F, 0.0F};
  ASSERT_TRUE(r.update({near, 0.0F, true, 1.0F}, {}, 1.0F, false, 0.0F).has_value());
  // Both roamers stand at the same place, so either could be the one touched; the id is asked for
  // and not assumed.
  const auto met = r.met();
  ASSERT_TRUE(met.has_value());
  RoamView moved = view(*met, 5);
  moved.pos = {30.0F, 0.0F, 30.0F};
  // This list names only the roamer met, so the other one goes. The new position must not reach
  // the one in the fight.
  r.apply_views(std::vector{moved});
  ASSERT_EQ(r.roamers().size(), 1U);
  EXPECT_NE(r.roamers()[0].pos, moved.pos) << "the roamer being fought is left as it is";
  r.apply_views({});
  ASSERT_EQ(r.roamers().size(), 1U);
  EXPECT_EQ(r.roamers()[0].id, *met);
}

TEST(Roaming, FightsEndedElsewhere) {
  Roaming r(one_zone(), ring(), 1);
  r.apply_views(std::vector{view(3, 5, RoamState::Frozen), view(4, 5, RoamState::Frozen)});
  // Fleeing puts the roamer to rest with its timer restarted from 0, in place of the 0.25 its view
  // brought, and keeps the state it had as the previous one.
  r.fight_ended(3, true);
  EXPECT_EQ(r.roamers()[0].state, RoamState::Rest) << "fled: the roamer rests";
  EXPECT_EQ(r.roamers()[0].previous, RoamState::Frozen);
  EXPECT_EQ(r.roamers()[0].timer, 0.0F);
  r.fight_ended(4, false);
  ASSERT_EQ(r.roamers().size(), 1U) << "beaten: it goes";
  r.fight_ended(99, false);
  EXPECT_EQ(r.roamers().size(), 1U) << "an unknown id changes nothing";
}

}  // namespace
}  // namespace lumo::map
