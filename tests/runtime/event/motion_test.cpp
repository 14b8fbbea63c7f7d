/*
 * Builds small animation and timeline files in memory, loads them through load_motions and checks
 * the resulting table, the lookups in it and the poses it yields. The animations move object 0 one
 * unit along x per frame, so the x of a pose reads back as the frame that was sampled. moving and
 * timeline make the file contents, load turns a store of them into a MotionMap, and x_of samples
 * one motion. Later tests wrap a loaded animation in hand-made Motion values to get exact frame
 * ranges; the blend and tint tests need no files.
 */
#include "runtime/event/motion.hpp"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "support/cfgbin_writer.hpp"
#include "support/nitro_animation_writer.hpp"
#include "support/table_store.hpp"

namespace lumo::event {
namespace {

using test::TableStore;

// Flags of the objects that carry no track data. Object 0 keeps 0x80 and 0x400 but has 0x30 in
// place of 0x4, because it supplies an x track.
constexpr std::uint32_t ALL_ABSENT = 0x4 | 0x80 | 0x400;
// The object's index sits in the top byte of the flags, so it must stay below 256: node(2) is
// 0x02000000.
constexpr std::uint32_t node(std::uint32_t n) { return n << 24; }

// An animation of `nodes` objects whose object 0 sits at x = frame number.
test::Bca0Desc moving(std::string name, std::uint16_t frames, std::uint32_t nodes) {
  test::Bca0Desc d{.name = std::move(name), .frames = frames};
  std::vector<std::int32_t> xs;
  // Positions are fixed point with 4096 as 1.0, so frame 12 stores 49152 and reads back as x = 12.
  for (std::int32_t f = 0; f < frames; ++f) xs.push_back(4096 * f);
  std::vector<std::uint8_t> array;
  // Each value is written low byte first: 8192, frame 2, becomes 00 20 00 00. The cast to unsigned
  // comes before the shift so that the bytes do not depend on the sign.
  for (const std::int32_t x : xs)
    for (int b = 0; b < 4; ++b) array.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(x) >> (8 * b)));
  d.arrays = {{"x", array}};
  d.records = {{.flags = 0x30 | 0x80 | 0x400, .data = {{test::track_info(0, 0, false), "x"}, {0}, {0}}}};
  // Starts at 1 because object 0 has its record already; nodes is the total, object 0 included.
  for (std::uint32_t k = 1; k < nodes; ++k) d.records.push_back({.flags = node(k) | ALL_ABSENT});
  return d;
}

// Tests fill this by position, as in {"walk", 10, 18, 2}, so the order of the fields matters.
struct RowSpec {
  std::string name;
  float first, last, speed;
};

// Writes one entry per row, in row order, with the name followed by the three floats.
std::vector<std::uint8_t> timeline(const std::vector<RowSpec>& rows) {
  test::CfgBinWriter w;
  for (const RowSpec& r : rows)
    w.entry(102, {test::raw_str(w.string(r.name)), test::raw_float(r.first), test::raw_float(r.last),
                  test::raw_float(r.speed)});
  return w.build();
}

std::vector<Object> objects(std::size_t n) { return std::vector<Object>(n); }

// Column 3, row 0 of a glm matrix is the x translation. The three objects match the three-object
// animations that most callers load.
float x_of(const Motion& m, float t, bool looping) { return m.locals(objects(3), t, looping).at(0)[3][0]; }

MotionMap load(const TableStore& store, std::size_t nodes = 3) {
  MotionMap m;
  load_motions(store.assets(), "m", nodes, m);
  return m;
}

TEST(Motions, WholeFilesAndTimelinePasses) {
  // A file named like its row is the whole file, with the row's speed.
  const TableStore own(
      {{"m/stand.nsbca", test::bca0_file({moving("a", 10, 3)})}, {"m/t.bcfg", timeline({{"stand", 3, 5, 0.25f}})}});
  // The row asks for frames 3 to 5, but its name is also the file's, so the range becomes 0 to 9
  // for 10 frames and only the speed is taken from the row.
  const MotionMap a = load(own);
  ASSERT_TRUE(a.contains("stand"));
  EXPECT_TRUE(a.at("stand").own);
  EXPECT_EQ(a.at("stand").first, 0.0f);
  EXPECT_EQ(a.at("stand").last, 9.0f);
  EXPECT_EQ(a.at("stand").speed, 0.25f);
  EXPECT_EQ(a.at("a").speed, 0.5f) << "the internal name at speed 0.5";

  // A single file cut by a timeline.
  const TableStore cut({{"m/body.nsbca", test::bca0_file({moving("inner", 20, 3)})},
                        {"m/t.bcfg", timeline({{"stand", 1, 9, 1}, {"walk", 10, 18, 2}})}});
  const MotionMap b = load(cut);
  EXPECT_FALSE(b.at("walk").own);
  EXPECT_EQ(b.at("walk").first, 10.0f);
  EXPECT_EQ(b.at("walk").last, 18.0f);
  // The time is counted in frames from the start of the pass: 10 + 2 = 12. The row's speed of 2 is
  // not applied here, or x would be 14.
  EXPECT_EQ(x_of(b.at("walk"), 2, false), 12.0f);
  for (const char* name : {"body", "inner"}) {
    EXPECT_TRUE(b.at(name).own) << name;
    EXPECT_EQ(b.at(name).speed, 0.5f) << name;
  }

  // A pass inside another file's row is relative to that row.
  const TableStore owner({{"m/walk.nsbca", test::bca0_file({moving("w", 9, 3)})},
                          {"m/run.nsbca", test::bca0_file({moving("r", 9, 3)})},
                          {"m/t.bcfg", timeline({{"walk", 10, 18, 1}, {"step_left", 10, 14, 1}})}});
  // The row walk covers frames 10 to 18, the 9 frames of its own file, so step_left at 10 to 14
  // becomes 0 to 4 of that file and shares its animation.
  const MotionMap c = load(owner);
  EXPECT_EQ(c.at("step_left").first, 0.0f);
  EXPECT_EQ(c.at("step_left").last, 4.0f);
  EXPECT_EQ(c.at("step_left").anim, c.at("walk").anim);
}

TEST(Motions, SkeletonFit) {
  const TableStore store({{"m/a.nsbca", test::bca0_file({moving("a", 4, 10)})}});
  // The animation has 10 objects: skeletons of 12 and 8, two away on either side, are accepted,
  // and 13 is refused.
  EXPECT_TRUE(load(store, 12).contains("a"));
  EXPECT_TRUE(load(store, 8).contains("a"));
  EXPECT_FALSE(load(store, 13).contains("a"));
  // The exact count wins over an earlier near one.
  const TableStore two({{"m/b.nsbca", test::bca0_file({moving("near", 4, 11), moving("exact", 4, 12)})}});
  EXPECT_TRUE(load(two, 12).contains("exact"));
  // With 11 objects it would fit a skeleton of 12 by itself; it is left out because an exact match
  // is there.
  EXPECT_FALSE(load(two, 12).contains("near"));
  // Damaged files are skipped silently.
  const TableStore bad({{"m/c.nsbca", {1, 2, 3}}, {"m/t.bcfg", {9, 9}}});
  EXPECT_TRUE(load(bad).empty());
}

TEST(Motions, Lookup) {
  const TableStore store(
      {{"m/f.nsbca", test::bca0_file({moving("f", 4, 3)})}, {"m/t.bcfg", timeline({{"0", 0, 3, 1}})}});
  const MotionMap m = load(store);
  // The table holds f, which is a whole file, and the pass 0, but neither 1 nor stand. A false own
  // therefore shows which of the two was picked.
  const auto found = find_motion(m, "1");
  ASSERT_TRUE(found);
  EXPECT_FALSE(found->own) << "the timeline pass named 0";
  MotionMap with_stand = m;
  // Starts at frame 1 while the pass 0 starts at 0, so the check below proves that stand is
  // preferred.
  with_stand["stand"] = Motion{m.at("f").anim, 1, 2, 1, false};
  EXPECT_EQ(find_motion(with_stand, "1")->first, 1.0f);

  const TableStore mixed(
      {{"m/a.nsbca", test::bca0_file({moving("a", 4, 3)})}, {"m/b.nsbca", test::bca0_file({moving("b", 4, 3)})}});
  // Two different animations leave no single one to fall back on, and no stand exists either, so
  // both lookups come back empty.
  EXPECT_FALSE(only_motion(load(mixed)));
  EXPECT_FALSE(find_motion(load(mixed), "zz"));
  EXPECT_FALSE(only_motion(MotionMap{}));
}

TEST(Motions, MateMotions) {
  const TableStore store({{"m/a.nsbca", test::bca0_file({moving("a", 4, 3)})}});
  const auto anim = load(store).at("a").anim;
  MotionMap scene{{"wave", Motion{anim, 1, 2, 1, false}}, {"stand", Motion{anim, 0, 0, 1, false}}};
  // Every motion in the two tables starts at a different frame, so first alone tells which entry
  // was returned.
  MotionMap own{{"stand", Motion{anim, 3, 3, 1, false}}, {"bow", Motion{anim, 2, 3, 1, false}}};
  EXPECT_EQ(mate_motion(scene, nullptr, "zz")->first, 0.0f) << "the scene's stand";
  EXPECT_EQ(mate_motion(scene, &own, "bow")->first, 2.0f);
  EXPECT_EQ(mate_motion(scene, &own, "wave")->first, 1.0f) << "loaded into the scene's table";
  // The requested name is looked for in both tables before any stand is used, and then the mate's
  // own stand beats the scene's.
  EXPECT_EQ(mate_motion(scene, &own, "zz")->first, 3.0f) << "its own stand";
}

TEST(Motions, LocalsAtTimes) {
  const TableStore store({{"m/a.nsbca", test::bca0_file({moving("a", 20, 3)})}});
  const auto anim = load(store).at("a").anim;
  const Motion eight{anim, 2, 10, 1, false};
  // The loop length is last - first = 8 frames, not 9: 20 mod 8 is 4, and 2 + 4 = 6.
  EXPECT_EQ(x_of(eight, 20, true), 6.0f) << "t = 4";
  EXPECT_EQ(x_of(eight, 20, false), 10.0f) << "held at the end";
  EXPECT_EQ(x_of(eight, 1.5f, false), 3.5f);
  // 15 + 30 is 45 and the motion claims to run to 40, but the animation has 20 frames, so frame 19
  // is held.
  EXPECT_EQ(x_of(Motion{anim, 15, 40, 1, false}, 30, false), 19.0f) << "clamped to the animation";
  // A time that is not a number gives the first frame instead of spreading into the matrices.
  EXPECT_EQ(x_of(eight, std::nanf(""), true), 2.0f);

  MotionMap m = load(store);
  EXPECT_FALSE(pose_locals(m, objects(3), "", 0, false, std::nullopt));
  m["far"] = Motion{anim, 10, 19, 1, false};
  // The old motion stands at x = 0 and the new one at x = 10, so a half fade lands on 5. With a
  // weight of 0, below, nothing of the old pose is left.
  const auto faded = pose_locals(m, objects(3), "far", 0, false, Fade{"a", 0, false, 0.5f});
  ASSERT_TRUE(faded);
  EXPECT_FLOAT_EQ((*faded)[0][3][0], 5.0f);
  const auto unfaded = pose_locals(m, objects(3), "far", 0, false, Fade{"a", 0, false, 0.0f});
  EXPECT_FLOAT_EQ((*unfaded)[0][3][0], 10.0f);
}

TEST(Motions, Blend) {
  const glm::mat4 a = glm::translate(glm::mat4(1.0f), {2, 0, 0});
  const glm::mat4 b = glm::rotate(glm::scale(glm::mat4(1.0f), {3, 3, 3}), glm::radians(90.0f), {0, 0, 1});
  const glm::mat4 half = blend(a, b, 0.5f);
  EXPECT_NEAR(half[3][0], 1.0f, 1e-6);
  // Scale and rotation are blended apart: length 2 lies between 1 and 3, and 45 degrees between 0
  // and 90. Mixing the matrices entry by entry would give (0.5, 1.5), about 1.58 long.
  const glm::vec3 x = glm::vec3(half[0]);
  EXPECT_NEAR(glm::length(x), 2.0f, 1e-5);
  EXPECT_NEAR(std::atan2(x.y, x.x), glm::radians(45.0f), 1e-5);
  const glm::mat4 end = blend(a, b, 1.0f);
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) EXPECT_NEAR(end[c][r], b[c][r], 1e-5);
}

TEST(Motions, Tint) {
  struct Case {
    Tint tint;
    std::array<float, 4> want;
  };
  // On the colour (1, 0.5, 1), mode 2 multiplies and mode 0 adds. Mode 1 multiplies too, except
  // that a tint of all ones doubles the colour. Results above 1 are kept and alpha is untouched.
  const std::vector<Case> cases{{{2, {0.5f, 1, 0}}, {0.5f, 0.5f, 0, 1}},
                                {{0, {1, 0, 0.25f}}, {2, 0.5f, 1.25f, 1}},
                                {{1, {1, 1, 1}}, {2, 1, 2, 1}},
                                {{1, {0.5f, 1, 1}}, {0.5f, 0.5f, 1, 1}}};
  for (const Case& c : cases) {
    std::vector<gfx::MeshVertex> v(1);
    v[0].color = {1, 0.5f, 1, 1};
    tint(v, c.tint);
    EXPECT_EQ(v[0].color, c.want) << c.tint.mode;
  }
  // A texture name alone is not enough; the palette must be named as well.
  formats::nitro::bmd0::Material m;
  EXPECT_FALSE(paletted(m));
  m.texture = "t";
  EXPECT_FALSE(paletted(m));
  m.palette = "p";
  EXPECT_TRUE(paletted(m));
}

}  // namespace
}  // namespace lumo::event
