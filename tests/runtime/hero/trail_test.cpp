#include "runtime/hero/trail.hpp"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

namespace lumo::hero {
namespace {

float speed_of(std::string_view) { return 0.5f; }

TEST(Trail, SettlesAtTheGaps) {
  struct Case {
    Gaps gaps;
    float leader_speed;  // units per second along +z
    float want;
  };
  const std::vector<Case> cases{
      {GAPS, 0.0f, 1.0f}, {GAPS, 3.0f, 2.05f}, {COFFIN_GAPS, 0.0f, 1.4f}, {COFFIN_GAPS, 3.0f, 3.2f}};
  for (const Case& c : cases) {
    glm::vec3 hero(0.0f);
    Trail t(hero, {0, 0, -3}, 0.0f);
    const float dt = 1.0f / 60.0f;
    for (int frame = 0; frame < 600; ++frame) {
      hero.z += c.leader_speed * dt;
      t.follow(hero, c.gaps, dt, speed_of);
    }
    EXPECT_NEAR(t.distance, c.want, 1e-4) << c.leader_speed << " " << c.gaps.first;
    EXPECT_NEAR(glm::distance(t.pos, hero), c.want, 0.1f) << "on a straight path";
    EXPECT_LE(t.points.size(), Trail::CAPACITY);
  }
}

TEST(Trail, GaitWithHysteresisAndFades) {
  // The gait depends on the smoothed speed and on the current gait.
  Trail t({0, 0, 0}, {0, 0, 0}, 0.0f);
  t.anim = "run";
  t.speed = 3.5f;
  t.since_change = 1.0f;
  t.points = {{0, 0, 0}};
  const auto hold = [&](Trail& tr) {
    // A step that keeps the smoothed speed at 3.5: the walker moves 3.5 × dt.
    const float dt = 0.01f;
    const glm::vec3 next = tr.pos + glm::vec3(0, 0, 3.5f * dt);
    tr.points = {next + glm::vec3(0, 0, 0.5f), next};
    tr.distance = 0.5f;
    tr.leader_x = next.x;
    tr.leader_z = next.z + 0.5f;
    tr.follow(next + glm::vec3(0, 0, 0.5f), {0.5f, 0.5f}, dt, speed_of);
  };
  hold(t);
  EXPECT_EQ(t.anim, "run") << "3.5 keeps running";
  Trail s({0, 0, 0}, {0, 0, 0}, 0.0f);
  s.speed = 3.5f;
  s.since_change = 1.0f;
  hold(s);
  EXPECT_EQ(s.anim, "walk") << "3.5 from standing walks";
  ASSERT_TRUE(s.fade);
  EXPECT_EQ(s.fade->anim, "stand");
  // A change back within 0.2 s is not made.
  s.speed = 0.0f;
  s.follow(s.points.front(), {0.5f, 0.5f}, 0.05f, speed_of);
  EXPECT_EQ(s.anim, "walk");
}

TEST(Trail, WalkOrderPutsTheFallenLast) {
  EXPECT_EQ(walk_order({false, true, false, true}), (std::vector<std::size_t>{0, 2, 1, 3}));
  EXPECT_EQ(walk_order({true, true}), (std::vector<std::size_t>{0, 1}));
  EXPECT_TRUE(walk_order({}).empty());
}

// Ground at height `level` inside a ring of radii [inner, outer] around the
// origin, nowhere else; water nowhere.
class RingGround : public SnapGround {
 public:
  RingGround(float inner, float outer, float level) : inner_(inner), outer_(outer), level_(level) {}
  bool ground(float x, float z, float from, float& height) const override {
    ++probes;
    if (!holds_ground(x, z) || from < level_) return false;
    height = level_;
    return true;
  }
  bool water(float, float, float&) const override { return false; }
  bool collision_ground(float, float, float, float&) const override { return false; }
  bool holds_ground(float x, float z) const override {
    const float r = std::hypot(x, z);
    return r >= inner_ && r <= outer_;
  }
  mutable int probes = 0;

 private:
  float inner_, outer_, level_;
};

TEST(Snap, RingsInOrder) {
  const float h = 2.0f;
  // Ring i has radius i × h × 0.25 = 0.5 i: ground only on ring 3 (radius 1.5).
  const RingGround ring(1.4f, 1.6f, 0.0f);
  const auto spot = snap(ring, {0, 0, 0}, h);
  ASSERT_TRUE(spot);
  EXPECT_NEAR(spot->x, 1.5f, 1e-5) << "the first point of ring 3, at angle 0";
  EXPECT_NEAR(spot->z, 0.0f, 1e-5);
  EXPECT_EQ(ring.probes, 2) << "the point itself, then the first ring point holding ground";

  const RingGround nowhere(1000.0f, 1000.0f, 0.0f);
  EXPECT_FALSE(snap(nowhere, {0, 0, 0}, h));
  const auto spots = behind_spots(&nowhere, {5, 1, 5}, 0.0f, h, 3);
  EXPECT_EQ(spots, (std::vector<glm::vec3>(3, glm::vec3(5, 1, 5)))) << "no ground: the hero's position";

  // Ground far below the hero is refused too.
  const RingGround low(0.0f, 100.0f, -10.0f);
  EXPECT_EQ(behind_spots(&low, {0, 0, 0}, 0.0f, h, 1).front(), glm::vec3(0.0f));
  const RingGround flat(0.0f, 100.0f, 0.0f);
  EXPECT_EQ(behind_spots(&flat, {0, 0, 0}, 0.0f, h, 2), (std::vector<glm::vec3>{{0, 0, -1}, {0, 0, -2}}));
}

// The search as first written, point by point with its own trigonometry: the
// reference the table of ring directions must match to the bit.
std::optional<glm::vec3> reference_snap(const SnapGround& map, const glm::vec3& p, float h) {
  const auto accepted = [&](float x, float z, float from) -> std::optional<float> {
    float e = 0.0f, water = 0.0f, record = 0.0f;
    if (!map.ground(x, z, from, e)) return std::nullopt;
    if (!map.water(x, z, water) || water <= e - 0.05f * h) return e;
    if (map.collision_ground(x, z, e + 0.1f * h, record) && std::abs(record - e) <= 0.1f * h) return e;
    return std::nullopt;
  };
  if (const auto e = accepted(p.x, p.z, p.y + 0.5f * h)) return glm::vec3(p.x, *e, p.z);
  for (int ring = 0; ring < 200; ++ring) {
    const int count = std::max(8 * ring, 1);
    const float radius = static_cast<float>(ring) * h * 0.25f;
    for (int j = 0; j < count; ++j) {
      const float angle = static_cast<float>(j) / static_cast<float>(count) * 2.0f * 3.14159265358979f;
      const float x = p.x + radius * std::cos(angle);
      const float z = p.z + radius * std::sin(angle);
      if (!map.holds_ground(x, z)) continue;
      if (const auto e = accepted(x, z, p.y + 1.5f * h)) return glm::vec3(x, *e, z);
    }
  }
  return std::nullopt;
}

// Ground everywhere, under water everywhere: every ring point is probed, and
// each probe is recorded.
class Flooded : public SnapGround {
 public:
  bool ground(float, float, float, float& height) const override {
    height = 0.0f;
    return true;
  }
  bool water(float, float, float& height) const override {
    height = 1.0f;
    return true;
  }
  bool collision_ground(float, float, float, float&) const override { return false; }
  bool holds_ground(float x, float z) const override {
    probes.emplace_back(x, z);
    return true;
  }
  mutable std::vector<std::pair<float, float>> probes;
};

TEST(Snap, SameAnswersAsThePointByPointSearch) {
  // Every point of the 200 rings, for a few centres and heights: the same
  // floats, in the same order.
  for (const auto& [p, h] : std::vector<std::pair<glm::vec3, float>>{
           {{0, 0, 0}, 1.7f}, {{123.456f, -7, -98.7f}, 2.0f}, {{-0.001f, 3, 4096.5f}, 0.37f}}) {
    const Flooded fast, slow;
    EXPECT_FALSE(snap(fast, p, h));
    EXPECT_FALSE(reference_snap(slow, p, h));
    ASSERT_EQ(fast.probes.size(), 159'201U);
    EXPECT_TRUE(fast.probes == slow.probes) << p.x << " " << h;
  }
  // Found spots on ground rings of many radii and centres.
  int found = 0;
  for (float inner = 0.3f; inner < 40.0f; inner *= 1.37f) {
    const RingGround ring(inner, inner * 1.05f + 0.01f, 0.25f);
    for (const glm::vec3 p : {glm::vec3(0, 1, 0), glm::vec3(0.3f, 0, -0.2f), glm::vec3(-1.1f, 2, 0.7f)}) {
      for (const float h : {0.5f, 1.7f}) {
        const auto want = reference_snap(ring, p, h);
        EXPECT_EQ(snap(ring, p, h), want) << inner << " " << p.x << " " << h;
        found += want.has_value() ? 1 : 0;
      }
    }
  }
  EXPECT_GT(found, 20);
}

TEST(Trail, PlaceFileBehindTheHero) {
  std::vector<Trail> trails(3, Trail({0, 0, 0}, {0, 0, 0}, 0.0f));
  const std::vector<std::size_t> order{2, 0, 1};
  const std::vector<glm::vec3> spots{{0, 0, -1}, {0, 0, -2}, {0, 0, -3}};
  place_file(trails, order, spots, {0, 0, 0}, 0.5f);
  EXPECT_EQ(trails[2].pos, spots[0]);
  EXPECT_EQ(trails[0].pos, spots[1]);
  EXPECT_EQ(trails[1].pos, spots[2]);
  EXPECT_EQ(trails[0].points.front(), spots[0]) << "led by the spot before";
  EXPECT_EQ(trails[1].facing, 0.5f);
}

}  // namespace
}  // namespace lumo::hero
