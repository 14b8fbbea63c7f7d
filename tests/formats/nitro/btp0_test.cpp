/*
 * Checks the BTP0 reader and the lookup of the key that applies at a frame. Files are built from
 * descriptors and parsed back; for most error cases a valid block is cut at a chosen length and
 * wrapped again by file_of, so the failing read can be named exactly. Name fields are also decoded
 * straight from raw bytes, and the lookup runs on tracks built by hand.
 */
#include "formats/nitro/btp0.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/nitro_animation_writer.hpp"
#include "support/nitro_writer.hpp"
#include "support/prefixes.hpp"

namespace lumo::formats::nitro::btp0 {
namespace {

using Buffer = std::vector<std::uint8_t>;
using test::Btp0Desc;
using test::Btp0Material;

Buffer file_of(const Buffer& block) { return test::animation_file("BTP0", "PAT0", {{"anim", block}}); }

TEST(Btp0, ReadsNamesAndKeys) {
  // A file without a PAT0 section is still readable; it yields an empty list, not an error.
  EXPECT_TRUE(parse(test::nitro_file("BTP0", {test::nitro_section("SRT0", Buffer(8))})).value().empty());
  EXPECT_EQ(parse(Buffer(15)).error(), ReadError::out_of_bounds(14, 2, 15));

  Btp0Desc desc{.name = "blink", .frames = 30};
  // The second name fills its 16-byte field completely, so no NUL ends it.
  desc.textures = {"abc", "sixteen_letters!", "eye"};
  desc.palettes = {"eye_pl"};
  desc.materials = {Btp0Material{.name = "eyes", .keys = {{0, 0, 0}, {10, 200, 1}}}, Btp0Material{.name = "mouth"}};
  const auto list = parse(test::btp0_file({desc, Btp0Desc{.name = "none"}})).value();
  ASSERT_EQ(list.size(), 2u);
  const auto& a = list[0];
  EXPECT_EQ(a.name, "blink");
  EXPECT_EQ(a.frames, 30u);
  EXPECT_EQ(a.textures, (std::vector<std::string>{"abc", "sixteen_letters!", "eye"}));
  EXPECT_EQ(a.palettes, std::vector<std::string>{"eye_pl"});
  ASSERT_EQ(a.materials.size(), 2u);
  EXPECT_EQ(a.materials[0].material, "eyes");
  // A texture index past the table is read without complaint.
  EXPECT_EQ(a.materials[0].keys, (std::vector<Key>{{0, 0, 0}, {10, 200, 1}}));
  EXPECT_TRUE(a.materials[1].keys.empty());
  EXPECT_TRUE(list[1].textures.empty());
  EXPECT_TRUE(list[1].palettes.empty());

  // The name stops at the first NUL, which drops the z bytes behind it, and the invalid byte 0xFF
  // becomes U+FFFD, three bytes in UTF-8.
  const Buffer raw = {'a', 0xFF, 'b', 0, 'z', 'z', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  // The literal is split because a hex escape swallows all hex digits that follow, and b is one.
  EXPECT_EQ(read_names16(raw, 0, 1).value(), std::vector<std::string>{"a\xEF\xBF\xBD"
                                                                      "b"});
  // With a count of 0 nothing is read, so even a start past the data is no error.
  EXPECT_TRUE(read_names16(raw, 100, 0).value().empty());
  EXPECT_EQ(read_names16(raw, 0, 2).error(), ReadError::out_of_bounds(16, 16, 16));
}

TEST(Btp0, AtGivesTheKeyInForce) {
  struct Case {
    const char* what;
    std::vector<Key> keys;
    std::uint32_t frame;
    std::optional<Pattern> want;
  };
  const std::vector<Key> two = {{0, 1, 2}, {10, 3, 4}};
  // The key in force is the last one in list order whose frame is not past the requested one, or
  // else the first in the list. With keys at 10 and 0, frame 12 admits both and the later entry
  // wins; with keys at 10 and 20, frame 3 admits neither and gets the first.
  const Case cases[] = {
      {"no keys", {}, 0, std::nullopt},
      {"before the second key", two, 9, Pattern{1, 2}},
      {"at the second key", two, 10, Pattern{3, 4}},
      {"past the frames", two, 5000, Pattern{3, 4}},
      {"before the only key", {{5, 7, 8}}, 0, Pattern{7, 8}},
      {"keys out of order", {{10, 1, 1}, {0, 2, 2}}, 12, Pattern{2, 2}},
      {"keys out of order, early frame", {{10, 1, 1}, {0, 2, 2}}, 5, Pattern{2, 2}},
      {"all keys later", {{10, 1, 1}, {20, 2, 2}}, 3, Pattern{1, 1}},
  };
  for (const auto& c : cases) {
    const PatternTrack t{"m", c.keys};
    EXPECT_EQ(t.at(c.frame), c.want) << c.what;
  }
}

TEST(Btp0, Errors) {
  Btp0Desc desc{.frames = 4};
  const Buffer block = test::btp0_animation(desc);  // no names
  struct Case {
    std::size_t length;
    ReadError error;
  };
  // The lengths step through the fixed header: the signature, two bytes at 4, single bytes at 6
  // and 7, then two bytes at 8 and at 10.
  const Case cases[] = {
      {2, ReadError::invalid("animation anim : signature M.PT absente")},
      {5, ReadError::out_of_bounds(4, 2, 5)},
      {6, ReadError::out_of_bounds(6, 1, 6)},
      {7, ReadError::out_of_bounds(7, 1, 7)},
      {8, ReadError::out_of_bounds(8, 2, 8)},
      {9, ReadError::out_of_bounds(8, 2, 9)},
      {10, ReadError::out_of_bounds(10, 2, 10)},
      {11, ReadError::out_of_bounds(10, 2, 11)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse(file_of(Buffer(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(c.length)))).error(),
              c.error)
        << c.length;
  }

  // Offsets count from the row's start. The halfword at 0 is read before the one at 6, so four
  // bytes satisfy the first read and fail the second.
  for (const auto& [size, error] : {std::pair{std::uint16_t{4}, ReadError::out_of_bounds(6, 2, 4)},
                                    {std::uint16_t{1}, ReadError::out_of_bounds(0, 2, 1)}}) {
    Btp0Desc short_row;
    short_row.materials = {Btp0Material{}};
    short_row.row_size = size;
    EXPECT_EQ(parse(test::btp0_file({short_row})).error(), error) << size;
  }

  Btp0Desc keys;
  keys.textures = {"t"};
  keys.materials = {Btp0Material{.keys = {{1, 0, 0}, {2, 0, 0}}}};
  const Buffer keys_block = test::btp0_animation(keys);
  // The last key cut after its frame, then after its texture index.
  for (const std::size_t cut : {2u, 1u}) {
    // A key takes four bytes, two for the frame and one for each index, and the keys end the
    // block. Dropping two bytes or one therefore puts the missing index right at the new end.
    const Buffer b(keys_block.begin(), keys_block.end() - static_cast<std::ptrdiff_t>(cut));
    EXPECT_EQ(parse(file_of(b)).error(), ReadError::out_of_bounds(b.size(), 1, b.size())) << cut;
  }
  test::expect_prefixes_fail(test::btp0_file({keys}), [](Bytes b) { return parse(b); });
}

}  // namespace
}  // namespace lumo::formats::nitro::btp0
