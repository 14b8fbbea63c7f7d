#include "formats/nitro/bma0.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/nitro_animation_writer.hpp"
#include "support/nitro_writer.hpp"
#include "support/prefixes.hpp"

namespace lumo::formats::nitro::bma0 {
namespace {

using Buffer = std::vector<std::uint8_t>;
using test::Bma0Desc;
using test::Bma0Material;

Buffer file_of(const Buffer& block) { return test::animation_file("BMA0", "MAT0", {{"anim", block}}); }

// A material whose diffuse track is the array "d" and whose second word names
// the array "next" that follows it; alpha is the array "a" when given.
Bma0Desc sized(std::uint16_t frames, std::size_t gap, bool with_alpha) {
  Bma0Desc desc{.frames = frames};
  Buffer d;
  for (std::size_t i = 0; i < gap; ++i) d.push_back(static_cast<std::uint8_t>(i + 1));
  desc.arrays = {{"d", d}, {"next", Buffer(16, 0xEE)}};
  Bma0Material m{.name = "body"};
  m.words[0] = 0;
  m.arrays[0] = "d";
  m.words[1] = 0;
  m.arrays[1] = "next";
  if (with_alpha) {
    desc.arrays.push_back({"a", Buffer{31, 20, 10, 0}});
    m.words[4] = 0;
    m.arrays[4] = "a";
  }
  desc.materials = {m};
  return desc;
}

TEST(Bma0, ArraysAreSizedByTheNextOne) {
  struct Case {
    const char* what;
    std::uint16_t frames;
    std::size_t gap;
    Track diffuse;
  };
  const Case cases[] = {
      {"16 bytes: 8 values", 8, 16, Samples{{0x0201, 0x0403, 0x0605, 0x0807, 0x0A09, 0x0C0B, 0x0E0D, 0x100F}, 1}},
      {"8 bytes: step 2", 8, 8, Samples{{0x0201, 0x0403, 0x0605, 0x0807}, 2}},
      {"6 bytes: step 4", 8, 6, Samples{{0x0201, 0x0403}, 4}},
      {"odd frames, step 2", 7, 8, Samples{{0x0201, 0x0403, 0x0605, 0x0807}, 2}},
      // Too short even at 4 frames per value: the values go on into the next array.
      {"4 bytes for 9 frames: step 4, read on", 9, 4, Samples{{0x0201, 0x0403, 0xEEEE}, 4}},
      {"no frames", 0, 4, Samples{{}, 1}},
  };
  for (const auto& c : cases) {
    const auto list = parse(test::bma0_file({sized(c.frames, c.gap, true)}));
    ASSERT_TRUE(list.has_value()) << c.what << ": " << list.error().message();
    ASSERT_EQ(list->size(), 1u);
    const auto& a = list->front();
    EXPECT_EQ(a.frames, c.frames);
    ASSERT_EQ(a.materials.size(), 1u);
    EXPECT_EQ(a.materials[0].material, "body");
    EXPECT_EQ(a.materials[0].diffuse, c.diffuse) << c.what;
  }
  // Alpha is the last array, sized by the end of the animation: one byte per value.
  const auto a = parse(test::bma0_file({sized(4, 8, true)})).value()[0];
  EXPECT_EQ(a.materials[0].alpha, Track(Samples{{31, 20, 10, 0}, 1}));
  // The same 8 bytes give an alpha track 8 values at step 1.
  Bma0Desc eight{.frames = 8};
  eight.arrays = {{"a", Buffer{1, 2, 3, 4, 5, 6, 7, 8}}, {"next", Buffer(4)}};
  Bma0Material m;
  m.words[4] = 0;
  m.arrays[4] = "a";
  m.words[2] = 0;
  m.arrays[2] = "next";
  eight.materials = {m};
  EXPECT_EQ(parse(test::bma0_file({eight})).value()[0].materials[0].alpha, Track(Samples{{1, 2, 3, 4, 5, 6, 7, 8}, 1}));
  EXPECT_EQ(parse(test::bma0_file({eight})).value()[0].materials[0].diffuse, Track(Constant{0}));
}

TEST(Bma0, AtHoldsValuesAndConstants) {
  Bma0Desc desc{.frames = 4};
  Bma0Material m;
  m.words[0] = 0x20000010;
  desc.materials = {m};
  const Track diffuse = parse(test::bma0_file({desc})).value()[0].materials[0].diffuse;
  EXPECT_EQ(diffuse, Track(Constant{16}));
  EXPECT_EQ(diffuse.at(12345), 16);

  const Track t = Samples{{5, 6, 7}, 4};
  const std::pair<std::uint32_t, std::uint16_t> cases[] = {{0, 5}, {3, 5}, {4, 6}, {8, 7}, {11, 7}, {500, 7}};
  for (const auto& [frame, want] : cases) EXPECT_EQ(t.at(frame), want) << frame;
  EXPECT_EQ(Track(Samples{{}, 1}).at(0), 0);
}

TEST(Bma0, Errors) {
  const Buffer block = test::bma0_animation(sized(4, 8, true));
  EXPECT_EQ(parse(file_of(Buffer(block.begin(), block.begin() + 3))).error(),
            ReadError::invalid("animation anim : signature M.AM absente"));
  EXPECT_EQ(parse(file_of(Buffer(block.begin(), block.begin() + 5))).error(), ReadError::out_of_bounds(4, 2, 5));

  Bma0Desc short_row = sized(4, 8, false);
  short_row.row_size = 8;
  EXPECT_EQ(parse(test::bma0_file({short_row})).error(), ReadError::out_of_bounds(8, 4, 8));

  // The last array too short for its frames runs past the animation's end.
  Bma0Desc last{.frames = 8};
  last.arrays = {{"a", Buffer{1}}};
  Bma0Material m;
  m.words[4] = 0;
  m.arrays[4] = "a";
  last.materials = {m};
  const Buffer last_block = test::bma0_animation(last);
  EXPECT_EQ(parse(file_of(last_block)).error(), ReadError::out_of_bounds(last_block.size(), 1, last_block.size()));

  test::expect_prefixes_fail(test::bma0_file({sized(8, 16, true)}), [](Bytes b) { return parse(b); });
}

}  // namespace
}  // namespace lumo::formats::nitro::bma0
