/*
 * Builds small joint animation files with the test writers, parses them and compares the decoded
 * nodes with values worked out by hand. Most tests describe records, tracks and pivot or basis
 * entries in a Bca0Desc and take the parsed result from one(); those for damaged data cut or patch
 * the bytes and compare the exact ReadError. The evaluation tests carry the parsed animation
 * further, through locals_at and locals_between against a model's rest transforms, and finally
 * into render::pose. The last tests check that shared expansions stay shared and that oversized
 * ones are refused.
 */
#include "formats/nitro/bca0.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "formats/nitro/bmd0.hpp"
#include "formats/nitro/render.hpp"
#include "support/bmd0_writer.hpp"
#include "support/byte_writer.hpp"
#include "support/nitro_animation_writer.hpp"
#include "support/nitro_writer.hpp"
#include "support/prefixes.hpp"
#include "support/skinned_model.hpp"

namespace lumo::formats::nitro::bca0 {
namespace {

using Buffer = std::vector<std::uint8_t>;
using test::Bca0Data;
using test::Bca0Desc;
using test::Bca0Record;
using test::track_info;

// Channel flags.
constexpr std::uint32_t ALL_IDENTITY = 0x1;
// The tests also use bare bits: 0x08, 0x10 and 0x20 make translation x, y and z constant, 0x800,
// 0x1000 and 0x2000 do the same for scale, and 0x200 gives an identity scale. An absent channel
// decodes to no list at all, while an identity one decodes to a list with a single sample.
constexpr std::uint32_t T_ABSENT = 0x4;
constexpr std::uint32_t R_ABSENT = 0x80;
constexpr std::uint32_t R_CONSTANT = 0x100;
constexpr std::uint32_t S_ABSENT = 0x400;
constexpr std::uint32_t ALL_ABSENT = T_ABSENT | R_ABSENT | S_ABSENT;
// The node index sits in the top byte of the flag word, so node(2) is 0x02000000.
constexpr std::uint32_t node(std::uint32_t n) { return n << 24; }

constexpr Rotation IDENTITY{1, 0, 0, 0, 1, 0, 0, 0, 1};

// A failed parse is recorded as a test failure and gives an empty animation, so callers check node
// counts or channels with ASSERT where they go on to index them.
JointAnimation one(const Bca0Desc& desc) {
  auto r = parse(test::bca0_file({desc}));
  EXPECT_TRUE(r.has_value()) << r.error().message();
  return r.has_value() && !r->empty() ? std::move(r->front()) : JointAnimation{};
}

// A file holding `block` as the one animation "anim".
Buffer file_of(const Buffer& block) { return test::animation_file("BCA0", "JNT0", {{"anim", block}}); }

// The tolerance is needed because values such as 0.6 and 0.8 have no exact fixed-point form.
void expect_rotation(const Rotation& got, const Rotation& want, const std::string& what) {
  for (std::size_t i = 0; i < 9; ++i) EXPECT_NEAR(got[i], want[i], 1e-3) << what << " value " << i;
}

void expect_matrix(const glm::mat4& got, const glm::mat4& want, const std::string& what) {
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) EXPECT_NEAR(got[c][r], want[c][r], 1e-5) << what << " column " << c << " row " << r;
  }
}

// ---------------------------------------------------------------- file and header

TEST(Bca0, FilesWithoutAnimationsAndDamagedHeaders) {
  // A file that has no JNT0 section is a success with an empty list, not an error.
  EXPECT_TRUE(parse(test::nitro_file("BCA0", {test::nitro_section("MDL0", Buffer(8))})).value().empty());
  EXPECT_EQ(parse(Buffer(15)).error(), ReadError::out_of_bounds(14, 2, 15));

  Bca0Desc desc;
  desc.records = {{.flags = ALL_IDENTITY}};
  const Buffer block = test::bca0_animation(desc);  // 20-byte header, one table slot, a record
  struct Case {
    std::size_t length;
    ReadError error;
  };
  // Each length cuts the block inside a field, and the error names the first read that fails.
  // Under four bytes the signature message wins over an out-of-bounds error. At length 8 the
  // failing read is the one at 12, so nothing at 8 to 11 is read before it.
  const Case cases[] = {
      {0, ReadError::invalid("animation anim : signature J.AC absente")},
      {3, ReadError::invalid("animation anim : signature J.AC absente")},
      {5, ReadError::out_of_bounds(4, 2, 5)},
      {7, ReadError::out_of_bounds(6, 2, 7)},
      {8, ReadError::out_of_bounds(12, 4, 8)},
      {15, ReadError::out_of_bounds(12, 4, 15)},
      {19, ReadError::out_of_bounds(16, 4, 19)},
      {21, ReadError::out_of_bounds(20, 2, 21)},
  };
  for (const auto& c : cases) {
    // Only the block is cut, then wrapped in a complete file, so the offsets and the size in the
    // error are relative to the animation and not to the file.
    const Buffer cut(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(c.length));
    EXPECT_EQ(parse(file_of(cut)).error(), c.error) << c.length;
  }
  Buffer bad = block;
  bad[2] = 'X';
  EXPECT_EQ(parse(file_of(bad)).error(), ReadError::invalid("animation anim : signature J.AC absente"));

  // The dictionary row's offset: past the section, then right at its end.
  Buffer file = test::bca0_file({desc});
  const std::size_t section = file[16] | std::size_t{file[17]} << 8;
  const std::size_t section_size = file[section + 4] | std::size_t{file[section + 5]} << 8;
  // The section header takes 8 bytes and the single dictionary row starts 20 bytes after it.
  const std::size_t row = section + 8 + 20;
  test::ByteWriter w;
  w.bytes(file);
  w.patch_u32(row, static_cast<std::uint32_t>(section_size + 1));
  EXPECT_EQ(parse(w.data()).error(), ReadError::invalid("animation anim hors section"));
  // An offset equal to the section size passes the range check and leaves an empty block, which
  // then fails on its signature; one byte more is refused earlier with a different message.
  w.patch_u32(row, static_cast<std::uint32_t>(section_size));
  EXPECT_EQ(parse(w.data()).error(), ReadError::invalid("animation anim : signature J.AC absente"));

  // A dictionary whose rows are too short for an offset.
  test::ByteWriter body;
  test::write_dictionary(body, {{"anim", {8, 0}}}, 2);
  EXPECT_EQ(parse(test::nitro_file("BCA0", {test::nitro_section("JNT0", body.data())})).error(),
            ReadError::out_of_bounds(0, 4, 2));
}

TEST(Bca0, EveryTruncationFails) {
  Bca0Desc desc{.frames = 4};
  desc.pivots = {{0x0000, 2048, 1024}};
  desc.arrays = {{"x", test::i16_array({0, 4096, 8192, 12288})}, {"r", test::u16_array({0x8000, 0x8000})}};
  // One file mixes a stored axis, constant axes, a stored rotation and an identity record, so the
  // cuts fall in many kinds of data.
  desc.records = {
      {.flags = node(0) | 0x30 | S_ABSENT,
       .data = {{track_info(0, 0, true), "x"}, {0}, {0}, {track_info(1, 0, false), "r"}}},
      {.flags = node(1) | ALL_IDENTITY},
  };
  test::expect_prefixes_fail(test::bca0_file({desc}), [](Bytes b) { return parse(b); });
}

// ---------------------------------------------------------------- records and channels

TEST(Bca0, RecordsFillTheirNodes) {
  Bca0Desc desc{.frames = 5};
  desc.records = {
      {.flags = node(2) | ALL_IDENTITY},
      {.flags = node(0) | ALL_ABSENT},
      {.flags = node(2) | T_ABSENT | R_ABSENT | 0x200},  // replaces the first record
  };
  // The table has four slots, hence four nodes, and each slot names a record. The node filled is
  // the one in the record's flags, not the slot's position: slots 0 and 2 both write node 2, slots
  // 1 and 3 both write node 0, and nodes 1 and 3 stay empty.
  desc.table = {0, 1, 2, 1};
  const auto a = one(desc);
  EXPECT_EQ(a.name, "anim");
  EXPECT_EQ(a.frames, 5u);
  ASSERT_EQ(a.nodes.size(), 4u);
  for (const std::size_t k : {0u, 1u, 3u}) {
    EXPECT_FALSE(a.nodes[k].translation || a.nodes[k].rotation || a.nodes[k].scale) << k;
  }
  // The later record replaces the node as a whole: the identity translation and rotation of the
  // first one are not merged in.
  EXPECT_FALSE(a.nodes[2].translation);
  EXPECT_FALSE(a.nodes[2].rotation);
  ASSERT_TRUE(a.nodes[2].scale);
  EXPECT_EQ(*a.nodes[2].scale, std::vector<glm::vec3>{glm::vec3(1.0f)});

  Bca0Desc identity;
  identity.records = {{.flags = ALL_IDENTITY}};
  const auto i = one(identity);
  EXPECT_EQ(*i.nodes[0].translation, std::vector<glm::vec3>{glm::vec3(0.0f)});
  EXPECT_EQ(*i.nodes[0].rotation, std::vector<Rotation>{IDENTITY});
  EXPECT_EQ(*i.nodes[0].scale, std::vector<glm::vec3>{glm::vec3(1.0f)});

  Bca0Desc outside;
  // Two records give a table of two slots, so the valid nodes are 0 and 1.
  outside.records = {{.flags = node(0) | ALL_ABSENT}, {.flags = node(2) | ALL_ABSENT}};
  EXPECT_EQ(parse(test::bca0_file({outside})).error(), ReadError::invalid("animation anim : nœud 2 hors limites"));
}

TEST(Bca0, AxesAreJoinedAndScaleSamplesArePairs) {
  Bca0Desc desc{.frames = 3};
  desc.arrays = {
      {"y16", test::i16_array({0, 4096, 8192})},
      {"z32", test::i32_array({-4096, -8192, -12288})},
      {"s16", test::i16_array({4096, 999, 8192, 999, 12288, 999})},  // every second value is not read
  };
  // The data words follow channel order, and a constant translation axis takes one word while a
  // constant scale axis takes two, of which the first holds the value. With 4096 as 1.0, x is 8192
  // / 4096 = 2 on every frame, while y and z take one sample per frame from a 16-bit and a 32-bit
  // array.
  desc.records = {{.flags = 0x08 | R_ABSENT | 0x1000 | 0x2000,  // translation x, scale y and z constant
                   .data = {{8192},
                            {track_info(0, 0, true), "y16"},
                            {track_info(0, 0, false), "z32"},
                            {track_info(0, 0, true), "s16"},
                            {2048},
                            {0},
                            {4096 * 3},
                            {0}}}};
  const auto a = one(desc);
  const std::vector<glm::vec3> translation{{2, 0, -1}, {2, 1, -2}, {2, 2, -3}};
  const std::vector<glm::vec3> scale{{1, 0.5f, 3}, {2, 0.5f, 3}, {3, 0.5f, 3}};
  EXPECT_EQ(*a.nodes[0].translation, translation);
  EXPECT_FALSE(a.nodes[0].rotation);
  EXPECT_EQ(*a.nodes[0].scale, scale);

  // Three constant axes give one vector; frames = 0 gives animated axes one sample.
  Bca0Desc fixed{.frames = 0};
  fixed.arrays = {{"y", test::i16_array({4096})}};
  fixed.records = {
      {.flags = node(0) | 0x38 | R_ABSENT | S_ABSENT, .data = {{4096}, {8192}, {12288}}},
      {.flags = node(1) | 0x28 | R_ABSENT | S_ABSENT, .data = {{4096}, {track_info(0, 0, true), "y"}, {0}}}};
  const auto f = one(fixed);
  EXPECT_EQ(f.frames, 0u);
  EXPECT_EQ(*f.nodes[0].translation, std::vector<glm::vec3>{glm::vec3(1, 2, 3)});
  EXPECT_EQ(*f.nodes[1].translation, std::vector<glm::vec3>{glm::vec3(1, 1, 0)});
}

TEST(Bca0, SteppedTracksInterpolateBeforeTheirFullFrame) {
  struct Case {
    std::uint32_t step_code, full_from;
    std::uint16_t frames;
    std::vector<float> values;  // per frame; sample k holds k
  };
  // Before full_from a track stores one sample every 2 frames for code 1 and every 4 for codes 2
  // and 3; from there on it stores every frame. With code 1 and full_from 4, frame 3 lies halfway
  // between samples 1 and 2 and gives 1.5, frame 4 is sample 4 / 2 = 2, and frame 5 is sample 2 +
  // 1 = 3.
  const Case cases[] = {
      {0, 0, 4, {0, 1, 2, 3}},
      {1, 4, 8, {0, 0.5f, 1, 1.5f, 2, 3, 4, 5}},
      {2, 8, 10, {0, 0.25f, 0.5f, 0.75f, 1, 1.25f, 1.5f, 1.75f, 2, 3}},
      {3, 8, 10, {0, 0.25f, 0.5f, 0.75f, 1, 1.25f, 1.5f, 1.75f, 2, 3}},
      {1, 0, 3, {0, 1, 2}},  // every frame stored from frame 0
  };
  for (const auto& c : cases) {
    Bca0Desc desc{.frames = c.frames};
    desc.arrays = {{"x", test::i32_array({0, 4096, 8192, 12288, 16384, 20480})}};
    desc.records = {
        {.flags = 0x30 | R_ABSENT | S_ABSENT, .data = {{track_info(c.step_code, c.full_from, false), "x"}, {0}, {0}}}};
    const auto a = one(desc);
    ASSERT_TRUE(a.nodes[0].translation);
    std::vector<float> xs;
    for (const auto& v : *a.nodes[0].translation) xs.push_back(v.x);
    EXPECT_EQ(xs, c.values) << c.step_code << " " << c.full_from;
  }

  // An odd frame before the full frame whose next sample lies past the end.
  Bca0Desc cut{.frames = 2};
  cut.arrays = {{"x", test::i32_array({4096})}};
  // Frame 1 needs samples 0 and 1, but only sample 0 is stored and the array ends the block, so
  // the 4-byte read starts exactly at the block's end.
  cut.records = {{.flags = 0x30 | R_ABSENT | S_ABSENT, .data = {{track_info(1, 2, false), "x"}, {0}, {0}}}};
  const Buffer block = test::bca0_animation(cut);
  EXPECT_EQ(parse(file_of(block)).error(), ReadError::out_of_bounds(block.size(), 4, block.size()));
}

// ---------------------------------------------------------------- rotations

TEST(Bca0, RotationIndicesDecodePivotsAndBases) {
  const float A = 0.5f;
  const float B = 0.25f;
  struct Case {
    const char* what;
    std::uint16_t index;
    Rotation want;
  };
  // Bit 0x8000 of an index selects the pivot table and the other bits the entry; without it the
  // index goes to the basis table. The low four bits of a pivot entry give the place of the ±1
  // among the nine values, and A, B, B, A fill the places outside its row and column. Bit 0x10
  // negates the pivot, 0x20 the second B and 0x40 the second A. Modes 9 and 15 name a place
  // outside the nine and give the identity.
  const Case cases[] = {
      {"pivot mode 0, negated pivot", 0x8000, {-1, 0, 0, 0, A, B, 0, B, A}},
      {"pivot mode 4, B and A negated", 0x8001, {A, 0, B, 0, 1, 0, -B, 0, -A}},
      {"pivot mode 8", 0x8002, {A, B, 0, B, A, 0, 0, 0, 1}},
      {"pivot mode 9", 0x8003, IDENTITY},
      {"pivot mode 15", 0x8004, IDENTITY},
      {"basis, sixth value positive", 0, {0.6f, 0, 0.8f, -0.8f, 0, 0.6f, 0, -1, 0}},
      {"basis, sixth value negative", 1, {0.6f, 0, 0.8f, 0.8f, 0, -0.6f, 0, 1, 0}},
  };
  Bca0Desc desc;
  desc.pivots = {{0x0010, 2048, 1024}, {0x0064, 2048, 1024}, {0x0008, 2048, 1024}, {0x0009, 1, 1}, {0x000F, 1, 1}};
  // A basis entry holds two columns, and the third is their cross product: (0.6, 0, 0.8) × (-0.8,
  // 0, 0.6) = (0, -1, 0). In the second entry the sixth value must come back as -0.6, which turns
  // the third column to (0, 1, 0).
  desc.bases = {test::basis_entry({0.6f, 0, 0.8f, -0.8f, 0}, 0.6f), test::basis_entry({0.6f, 0, 0.8f, 0.8f, 0}, 0.4f)};
  for (std::uint32_t i = 0; i < std::size(cases); ++i) {
    // A constant rotation takes 4 bytes: the scale behind it must still read.
    desc.records.push_back({.flags = node(i) | T_ABSENT | R_CONSTANT | 0x3800,
                            .data = {{cases[i].index}, {4096 * 2}, {0}, {4096}, {0}, {4096}, {0}}});
  }
  const auto a = one(desc);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    ASSERT_TRUE(a.nodes[i].rotation) << cases[i].what;
    ASSERT_EQ(a.nodes[i].rotation->size(), 1u);
    expect_rotation(a.nodes[i].rotation->front(), cases[i].want, cases[i].what);
    EXPECT_EQ(*a.nodes[i].scale, std::vector<glm::vec3>{glm::vec3(2, 1, 1)}) << cases[i].what;
  }

  // A pivot entry past the table's end.
  Bca0Desc past;
  past.records = {{.flags = T_ABSENT | R_CONSTANT | S_ABSENT, .data = {{0x8000 | 0x7FFF}}}};
  EXPECT_TRUE(parse(test::bca0_file({past})).error().out_of_bounds() != nullptr);
}

TEST(Bca0, AnimatedRotationsBlendBetweenSamples) {
  Bca0Desc desc{.frames = 3};
  desc.pivots = {{0x0000, 2048, 1024}, {0x0009, 0, 0}};
  desc.arrays = {{"r", test::u16_array({0x8000, 0x8001})}};
  // Step 2 up to frame 2 puts the two indices at frames 0 and 2. Frame 1 averages the decoded
  // matrices, not the indices: 0.5 and 1 give 0.75, 0.25 and 0 give 0.125.
  desc.records = {{.flags = T_ABSENT | S_ABSENT, .data = {{track_info(1, 2, false), "r"}}}};
  const auto a = one(desc);
  ASSERT_TRUE(a.nodes[0].rotation);
  ASSERT_EQ(a.nodes[0].rotation->size(), 3u);
  const Rotation first{1, 0, 0, 0, 0.5f, 0.25f, 0, 0.25f, 0.5f};
  expect_rotation((*a.nodes[0].rotation)[0], first, "frame 0");
  // Halfway, value by value and not re-normalised.
  expect_rotation((*a.nodes[0].rotation)[1], {1, 0, 0, 0, 0.75f, 0.125f, 0, 0.125f, 0.75f}, "frame 1");
  expect_rotation((*a.nodes[0].rotation)[2], IDENTITY, "frame 2");
}

// ---------------------------------------------------------------- evaluation

// A model of three objects with rest transforms, read back through the model reader.
std::vector<bmd0::Object> model_objects() {
  test::ModelDesc m;
  // Node flag 0x2 drops the rotation and 0x4 the scale, so the root and the hand only translate
  // while the arm also scales by 2.
  m.nodes = {
      {.name = "root", .flags = 0x6, .translation = {4096, 0, 0}},
      {.name = "arm", .flags = 0x2, .translation = {0, 8192, 0}, .scale = {8192, 8192, 8192}},
      {.name = "hand", .flags = 0x6, .translation = {0, 0, 4096 * 3}},
  };
  m.inverse_binds.assign(3, test::inverse_translation(0, 0, 0));
  m.render_commands = {0x01};
  auto models = bmd0::parse(test::bmd0_file({m}));
  EXPECT_TRUE(models.has_value()) << models.error().message();
  return models.value().at(0).objects;
}

TEST(Bca0, LocalsAtFramesAndBetweenThem) {
  const auto objects = model_objects();
  ASSERT_EQ(objects.size(), 3u);
  // Node 0 moves along x over 4 frames; node 1 keeps its rest transform but
  // takes a quarter turn about z; the model's third object has no node.
  Bca0Desc desc{.frames = 4};
  desc.pivots = {{0x0028, 0, 4096}};  // pivot 1 at value 8; A = 0, B = 1, −B, A: a quarter turn about z
  desc.arrays = {{"x", test::i32_array({0, 4096 * 10, 4096 * 20, 4096 * 30})}};
  // An animated channel replaces the rest value instead of adding to it: the root's rest
  // translation (1, 0, 0) disappears, and its y comes from the constant 4096.
  desc.records = {
      {.flags = node(0) | 0x30 | R_ABSENT | S_ABSENT, .data = {{track_info(0, 0, false), "x"}, {4096}, {0}}},
      {.flags = node(1) | T_ABSENT | R_CONSTANT | S_ABSENT, .data = {{0x8000}}},
  };
  const auto a = one(desc);
  ASSERT_EQ(a.nodes.size(), 2u);

  const auto at = [&](float x) {
    // Node 0: translation (x, 1, 0), rest rotation and scale.
    return glm::mat4{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {x, 1, 0, 1}};
  };
  // Node 1: first rotation column (0, 1, 0), second (−1, 0, 0), scale 2, rest translation (0, 2, 0).
  const glm::mat4 arm{{0, 2, 0, 0}, {-2, 0, 0, 0}, {0, 0, 2, 0}, {0, 2, 0, 1}};
  const glm::mat4 hand{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 3, 1}};

  // The result has one matrix per object of the model, in object order, and not one per animation
  // node.
  const auto two = a.locals_at(objects, 2);
  ASSERT_EQ(two.size(), 3u);
  expect_matrix(two[0], at(20), "frame 2, node 0");
  expect_matrix(two[1], arm, "frame 2, node 1");
  expect_matrix(two[2], hand, "frame 2, object without a node");
  expect_matrix(a.locals_at(objects, 99)[0], at(30), "a frame past the samples holds the last one");

  const auto half = a.locals_between(objects, 1, 2, 0.5f);
  expect_matrix(half[0], at(15), "halfway between frames 1 and 2");
  expect_matrix(half[1], arm, "halfway, constant node");
  // In these three cases the second frame must have no effect: it equals the first, or its weight
  // is negligible. A weight of 0.001 towards frame 3 would move x from 10 to 10.02, far over the
  // tolerance of expect_matrix, so such a small weight has to count as zero.
  for (const auto& [b, w] : std::vector<std::pair<std::uint32_t, float>>{{1, 0.7f}, {3, 0.001f}, {3, 0.0f}}) {
    const auto got = a.locals_between(objects, 1, b, w);
    const auto want = a.locals_at(objects, 1);
    for (std::size_t i = 0; i < 3; ++i) expect_matrix(got[i], want[i], "frame 1 alone");
  }
  // Fewer objects than nodes: one matrix per object.
  EXPECT_EQ(a.locals_at(std::span(objects).first(1), 0).size(), 1u);
}

TEST(Bca0, LocalMatrixIsTranslationRotationScale) {
  // Nine different rotation values and three different scales expose a transposed matrix or a
  // wrong order: the scale multiplies whole columns, as in (4, 5, 6) × 3 = (12, 15, 18).
  const NodeTransform t{{5, 6, 7}, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {2, 3, 4}};
  expect_matrix(local_matrix(t), glm::mat4{{2, 4, 6, 0}, {12, 15, 18, 0}, {28, 32, 36, 0}, {5, 6, 7, 1}}, "local");
}

TEST(Bca0, DrivesAPosedModel) {
  // A chain of three nodes a quarter unit apart: the root slides along x, the
  // middle node turns a quarter about z, the last keeps its rest transform.
  const auto models = bmd0::parse(test::bmd0_file({test::skinned_model(3, 3)}));
  ASSERT_TRUE(models.has_value()) << models.error().message();
  const bmd0::Model& model = models->at(0);
  Bca0Desc desc{.frames = 3};
  desc.pivots = {{0x0028, 0, 4096}};
  desc.arrays = {{"x", test::i16_array({0, 4096, 4096 * 3})}};
  desc.records = {
      {.flags = node(0) | 0x30 | R_ABSENT | S_ABSENT, .data = {{track_info(0, 0, true), "x"}, {0}, {0}}},
      {.flags = node(1) | T_ABSENT | R_CONSTANT | S_ABSENT, .data = {{0x8000}}},
  };
  const auto a = one(desc);

  const glm::mat4 step = glm::translate(glm::mat4(1.0f), glm::vec3(0, 0.25f, 0));
  const glm::mat4 turn = glm::rotate(glm::mat4(1.0f), glm::radians(90.0f), glm::vec3(0, 0, 1));
  struct Case {
    const char* what;
    std::vector<glm::mat4> locals;
    float x;
  };
  // The x samples are 0, 1 and 3, so a quarter of the way from frame 1 to frame 2 gives 1 + 0.25 ×
  // 2 = 1.5.
  const Case cases[] = {
      {"frame 0", a.locals_at(model.objects, 0), 0.0f},
      {"frame 2", a.locals_at(model.objects, 2), 3.0f},
      {"a quarter from frame 1 to 2", a.locals_between(model.objects, 1, 2, 0.25f), 1.5f},
  };
  for (const auto& c : cases) {
    const auto posed = render::pose(model, std::span<const glm::mat4>(c.locals));
    ASSERT_TRUE(posed.has_value()) << posed.error().message();
    ASSERT_EQ(posed->world.size(), 3u);
    const glm::mat4 root = glm::translate(glm::mat4(1.0f), glm::vec3(c.x, 0, 0));
    // Each world matrix is the parent's times the local one. The last node's step is taken inside
    // the turned frame, so its 0.25 along y ends up as -0.25 along x.
    const glm::mat4 want[] = {root, root * step * turn, root * step * turn * step};
    for (std::size_t k = 0; k < 3; ++k) {
      // A world entry is optional, so it is checked before it is dereferenced.
      ASSERT_TRUE(posed->world[k].has_value()) << c.what;
      expect_matrix(*posed->world[k], want[k], fmt::format("{}, node {}", c.what, k));
    }
  }
}

// ---------------------------------------------------------------- bounds

TEST(Bca0, RepeatedRecordsShareTheirExpansion) {
  // 4000 node slots naming one record of 20000 animated frames: expanded once.
  Bca0Desc desc{.frames = 20000};
  desc.pivots = {{0x0009, 0, 0}};
  desc.arrays = {{"r", Buffer(2 * 20000, 0)}};
  // Setting each high byte makes every index 0x8000, which is pivot entry 0, here the identity.
  for (std::size_t i = 0; i < 20000; ++i) desc.arrays[0].second[2 * i + 1] = 0x80;
  desc.records = {{.flags = T_ABSENT | S_ABSENT, .data = {{track_info(0, 0, false), "r"}}},
                  {.flags = node(1) | T_ABSENT | S_ABSENT, .data = {{track_info(0, 0, false), "r"}}}};
  // 3999 slots name record 0, which always lands in node 0. Expanding it once per slot would
  // decode about 80 million rotations.
  desc.table.assign(4000, 0);
  desc.table[1] = 1;
  const auto a = one(desc);
  ASSERT_EQ(a.nodes.size(), 4000u);
  ASSERT_TRUE(a.nodes[0].rotation);
  EXPECT_EQ(a.nodes[0].rotation->size(), 20000u);
  // Two records with the same channel bytes share one list.
  EXPECT_EQ(a.nodes[0].rotation.get(), a.nodes[1].rotation.get());
  // Slot 2 names record 0, so node 2 itself is never filled.
  EXPECT_FALSE(a.nodes[2].rotation);
}

TEST(Bca0, ExpansionIsBoundedByTheFileSize) {
  // Records that differ only in an unused part of their track word each
  // expand 65535 frames from one shared array: past the allowance, an error.
  Bca0Desc desc{.frames = 65535};
  desc.pivots = {{0x0009, 0, 0}};
  desc.arrays = {{"r", Buffer(2 * 65535, 0)}};
  // Putting i in the track word makes all 200 records differ, so none can reuse another's list.
  // Together they ask for 200 × 65535, about 13.1 million frames, while the 131070-byte array adds
  // only about 8.4 million to the fixed part of 4194304. The margin is narrow, so fewer records or
  // a larger file may bring the total back under the allowance.
  for (std::uint32_t i = 0; i < 200; ++i) {
    desc.records.push_back({.flags = T_ABSENT | S_ABSENT, .data = {{track_info(0, 0, false) | i, "r"}}});
  }
  const Buffer file = test::bca0_file({desc});
  const auto r = parse(file);
  ASSERT_FALSE(r.has_value());
  ASSERT_TRUE(r.error().invalid() != nullptr);
  EXPECT_EQ(r.error().message(),
            fmt::format("animation anim : plus de {} valeurs décodées pour un fichier de {} octets",
                        (std::uint64_t{1} << 22) + 64 * file.size(), file.size()));
}

}  // namespace
}  // namespace lumo::formats::nitro::bca0
