/*
 * Checks the BTA0 reader on files assembled in memory: descriptors go through the test writer,
 * parse turns the bytes back into animations, and the result is compared by value or by exact
 * error. Damaged blocks are wrapped by file_of under the name anim, which then appears in the
 * error text. Track lookup by frame is checked on hand-built tracks, with no file involved.
 */
#include "formats/nitro/bta0.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/nitro_animation_writer.hpp"
#include "support/nitro_writer.hpp"
#include "support/prefixes.hpp"

namespace lumo::formats::nitro::bta0 {
namespace {

using Buffer = std::vector<std::uint8_t>;
using test::Bta0Desc;
using test::Bta0Material;
using test::Bta0Track;

constexpr std::uint16_t CONSTANT = 0x2000;

// Gives the first animation of a file that must be readable. On failure it records the error and
// returns a default animation, so the test goes on and has to check the material count before
// indexing.
TextureAnimation one(const Bta0Desc& desc) {
  auto r = parse(test::bta0_file({desc}));
  EXPECT_TRUE(r.has_value()) << r.error().message();
  return r.has_value() && !r->empty() ? std::move(r->front()) : TextureAnimation{};
}

Buffer file_of(const Buffer& block) { return test::animation_file("BTA0", "SRT0", {{"anim", block}}); }

TEST(Bta0, ReadsTheFirstSrt0Section) {
  EXPECT_TRUE(parse(test::nitro_file("BTA0", {test::nitro_section("PAT0", Buffer(8))})).value().empty());
  EXPECT_EQ(parse(Buffer(15)).error(), ReadError::out_of_bounds(14, 2, 15));

  Bta0Desc first{.name = "first"};
  first.materials = {Bta0Material{.name = "water"}};
  // With one section, the 16-byte header and a single 4-byte offset put the section at byte 20.
  // Copying from there lifts the bare section out, ready to be placed in another file.
  const Buffer a = test::bta0_file({first});
  const Buffer b = test::bta0_file({Bta0Desc{.name = "second"}});
  // A file of both SRT0 sections, the first one first.
  const Buffer both = test::nitro_file("BTA0", {Buffer(a.begin() + 20, a.end()), Buffer(b.begin() + 20, b.end())});
  const auto list = parse(both).value();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].name, "first");
  ASSERT_EQ(list[0].materials.size(), 1u);
  EXPECT_EQ(list[0].materials[0].material, "water");
  // The descriptor sets no tracks for this material, and they read back as scale 1 and translation
  // 0.
  EXPECT_EQ(list[0].materials[0].scale[0], Track(Constant{1.0f}));
  EXPECT_EQ(list[0].materials[0].translation[1], Track(Constant{0.0f}));
}

TEST(Bta0, TracksAreConstantsOrSamples) {
  struct Case {
    const char* what;
    std::uint16_t frames;
    Bta0Track track;
    Track want;
  };
  // Stored numbers are divided by 4096: 0xFFFFF000 is -4096 as a signed word, hence -1. In the
  // flags, 0x1000 selects 16-bit samples, 0x4000 step 2 and 0x8000 step 4. The sample count rounds
  // up: 10 frames at step 4 take 3 samples, for frames 0, 4 and 8.
  const Case cases[] = {
      {"constant 1", 10, {CONSTANT, 0x1000, {}}, Constant{1.0f}},
      {"constant -1", 10, {CONSTANT, 0xFFFFF000, {}}, Constant{-1.0f}},
      {"32-bit samples per frame", 3, {0, 0, "s32"}, Samples{{-0.5f, 1.0f, 0.25f}, 1}},
      {"16-bit samples per frame", 3, {0x1000, 0, "s16"}, Samples{{0.5f, -1.0f, 2.0f}, 1}},
      {"step 2 of 10 frames", 10, {0x5000, 0, "s16"}, Samples{{0.5f, -1.0f, 2.0f, 0.0f, 0.25f}, 2}},
      {"step 4 of 10 frames", 10, {0x9000, 0, "s16"}, Samples{{0.5f, -1.0f, 2.0f}, 4}},
      {"both step bits: step 4", 10, {0xD000, 0, "s16"}, Samples{{0.5f, -1.0f, 2.0f}, 4}},
      {"no frames", 0, {0, 0, "s32"}, Samples{{}, 1}},
  };
  for (const auto& c : cases) {
    Bta0Desc desc{.frames = c.frames};
    // The 16-bit array is longer than the cases need, so reading one sample too many at step 2
    // would add a visible 7/4096.
    desc.arrays = {{"s32", test::i32_array({-2048, 4096, 1024})},
                   {"s16", test::i16_array({0x0800, -4096, 8192, 0, 1024, 7, 7, 7, 7, 7})}};
    Bta0Material m;
    m.tracks[1] = c.track;
    // Garbage in the rotation record is never read.
    m.tracks[2] = {0, 0xFFFFFFFF, {}};
    desc.materials = {m};
    const auto a = one(desc);
    ASSERT_EQ(a.materials.size(), 1u) << c.what;
    EXPECT_EQ(a.frames, c.frames);
    EXPECT_EQ(a.materials[0].scale[1], c.want) << c.what;
  }
}

TEST(Bta0, AtHoldsEachSampleForItsStep) {
  const Track t = Samples{{1, 2, 3}, 2};
  // The index is the frame divided by the step, rounded down and held at the last sample: frame 3
  // gives index 1, value 2, and frame 1000 stays on the third.
  const std::pair<std::uint32_t, float> cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 2}, {4, 3}, {5, 3}, {1000, 3}};
  for (const auto& [frame, want] : cases) EXPECT_EQ(t.at(frame), want) << frame;
  EXPECT_EQ(Track(Samples{{}, 1}).at(3), 0.0f);
  EXPECT_EQ(Track(Constant{-2.5f}).at(77), -2.5f);
}

TEST(Bta0, Errors) {
  Bta0Desc desc{.frames = 2};
  desc.materials = {Bta0Material{}};
  const Buffer block = test::bta0_animation(desc);
  EXPECT_EQ(parse(file_of({})).error(), ReadError::invalid("animation anim : signature M.AT absente"));
  EXPECT_EQ(parse(file_of(Buffer(block.begin(), block.begin() + 5))).error(), ReadError::out_of_bounds(4, 2, 5));
  Buffer bad = block;
  bad[3] = 0;
  EXPECT_EQ(parse(file_of(bad)).error(), ReadError::invalid("animation anim : signature M.AT absente"));

  // Rows too short for the translation tracks at 24 and 32.
  struct Row {
    std::uint16_t size;
    ReadError error;
  };
  // Offsets count from the row's start. A track record has its flags at +2 and its value at +4, so
  // 36 bytes leave the record at 32 its flags but not its value.
  for (const auto& r : {Row{24, ReadError::out_of_bounds(26, 2, 24)}, Row{28, ReadError::out_of_bounds(28, 4, 28)},
                        Row{36, ReadError::out_of_bounds(36, 4, 36)}}) {
    Bta0Desc short_row = desc;
    short_row.row_size = r.size;
    EXPECT_EQ(parse(test::bta0_file({short_row})).error(), r.error) << r.size;
  }

  // Samples past the block's end: the second of two 32-bit samples.
  Bta0Desc cut{.frames = 2};
  // One sample is stored where two frames need two. The array ends the block, so the failing read
  // starts exactly at the block's length.
  cut.arrays = {{"s", test::i32_array({4096})}};
  Bta0Material m;
  m.tracks[0] = {0, 0, "s"};
  cut.materials = {m};
  const Buffer cut_block = test::bta0_animation(cut);
  EXPECT_EQ(parse(file_of(cut_block)).error(), ReadError::out_of_bounds(cut_block.size(), 4, cut_block.size()));

  test::expect_prefixes_fail(test::bta0_file({cut, desc}), [](Bytes b) { return parse(b); });
}

TEST(Bta0, SharedSampleArraysAreBoundedByTheFileSize) {
  // 255 materials whose four tracks all read one array of 65535 samples.
  Bta0Desc desc{.frames = 65535};
  // Each track fits this array exactly, so no single read fails; the total does. 255 × 4 × 65535
  // is 66,845,700 values, while the limit is 4,194,304 plus 64 per file byte, which would take a
  // file of nearly 979,000 bytes.
  desc.arrays = {{"s", Buffer(2 * 65535, 0)}};
  for (int i = 0; i < 255; ++i) {
    Bta0Material m{.name = "m" + std::to_string(i)};
    for (const std::size_t k : {0u, 1u, 3u, 4u}) m.tracks[k] = {0x1000, 0, "s"};
    desc.materials.push_back(m);
  }
  const Buffer file = test::bta0_file({desc});
  EXPECT_EQ(parse(file).error().message(),
            fmt::format("animation anim : plus de {} valeurs décodées pour un fichier de {} octets",
                        (std::uint64_t{1} << 22) + 64 * file.size(), file.size()));
}

}  // namespace
}  // namespace lumo::formats::nitro::bta0
