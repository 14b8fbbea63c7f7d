/*
 * Tests spr::parse on files that SprWriter assembles in memory. Each test describes frames,
 * colours and animations, builds the bytes, parses them and reads composed RGBA pixels or
 * animation keys back from the sheet. Most drawn values depend on the column alone, so a pixel's
 * colour tells which column of a part landed there. Broken input splits two ways: a fault in the
 * frames, pixels or colours fails the whole parse with an exact ReadError, while a fault in the
 * animation section behind them keeps the frames and empties the animation list.
 */
#include "formats/spr.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "formats/nitro/rlcn.hpp"
#include "support/spr_writer.hpp"

namespace lumo::formats {
namespace {

using nitro::expand_colour;
using nitro::Rgba;
using test::SprAnimation;
using test::SprFrame;
using test::SprPart;
using test::SprWriter;
using Buffer = std::vector<std::uint8_t>;

// Reads one pixel from the row-major buffer at four bytes each: (2, 1) in a frame 8 wide starts at
// byte (1 × 8 + 2) × 4 = 40. There is no bounds check, so the position must lie inside the frame.
Rgba pixel(const SpriteFrame& f, std::uint32_t x, std::uint32_t y) {
  const auto at = (std::size_t{y} * f.width + x) * 4;
  return {f.rgba[at], f.rgba[at + 1], f.rgba[at + 2], f.rgba[at + 3]};
}

// Eight colours whose words are 1 … 8 apart from colour 0, so a drawn colour names its value.
std::vector<std::uint16_t> eight_colours() { return {0, 0x001F, 0x03E0, 0x7C00, 0x7FFF, 0x0010, 0x0200, 0x4000}; }

// Values of a part whose pixel in column c is (c % 7) + 1.
std::vector<std::uint8_t> by_column(std::size_t width, std::size_t height) {
  std::vector<std::uint8_t> out;
  // k % width is the column, which % 7 + 1 folds into 1 … 7: column 6 gives 7 and column 7 gives 1
  // again. The value 0 never occurs, and all rows are alike.
  for (std::size_t k = 0; k < width * height; ++k) out.push_back(static_cast<std::uint8_t>(k % width % 7 + 1));
  return out;
}

// One expected pixel; x and y count from the frame's top left corner, not from a part's.
struct Probe {
  std::uint32_t frame, x, y;
  std::optional<std::uint8_t> value;  // the colour number drawn; none: transparent
};

TEST(Spr, ComposesFramesFromParts) {
  // The palette of eight colours ends at number 7, so value 9 has no entry.
  std::vector<std::uint8_t> nines(64, 9);
  std::vector<std::uint8_t> holes(64, 2);
  holes[1] = 0;
  // Expected values follow from the part's column. With x = -4, frame column 0 shows part column
  // 4, hence 4 % 7 + 1 = 5, and frame column 11 shows part column 15, hence 2; frame column 12
  // lies past the 16-pixel part and stays clear.
  const struct Case {
    std::string what;
    std::vector<SprFrame> frames;
    std::vector<Probe> probes;
  } cases[] = {
      {"a part drawn at its place",
       {{8, 8, {{.values = by_column(8, 8)}}}},
       {{0, 0, 0, 1}, {0, 7, 7, 1}, {0, 6, 3, 7}}},
      {"a part that starts left of the frame is clipped",
       {{16, 8, {{.x = -4, .width_code = 1, .values = by_column(16, 8)}}}},
       {{0, 0, 0, 5}, {0, 11, 7, 2}, {0, 12, 0, std::nullopt}, {0, 15, 7, std::nullopt}}},
      {"a part past the bottom right is clipped",
       {{8, 8, {{.x = 6, .y = 6, .values = by_column(8, 8)}}}},
       {{0, 6, 6, 1}, {0, 7, 7, 2}, {0, 5, 5, std::nullopt}}},
      {"width code 7 is 128 pixels like code 4",
       {{128, 8, {{.width_code = 7, .values = by_column(128, 8)}}}},
       {{0, 127, 0, 127 % 7 + 1}, {0, 64, 7, 64 % 7 + 1}}},
      {"later parts lie on top where they have pixels",
       {{8, 8, {{.values = by_column(8, 8)}, {.values = holes}}}},
       {{0, 0, 0, 2}, {0, 1, 0, 2}, {0, 2, 0, 2}}},
      {"the first part shows through a hole of the later one",
       {{8, 8, {{.values = by_column(8, 8)}, {.y = 1, .values = holes}}}},
       {{0, 0, 0, 1}, {0, 1, 1, 2}, {0, 0, 1, 2}, {0, 1, 0, 2}}},
      {"a value without a colour stays transparent", {{8, 8, {{.values = nines}}}}, {{0, 0, 0, std::nullopt}}},
      {"frames in order",
       {{8, 8, {}}, {8, 16, {{.height_code = 1, .values = nines}, {.y = 8, .values = by_column(8, 8)}}}},
       {{0, 0, 0, std::nullopt}, {1, 0, 0, std::nullopt}, {1, 3, 8, 4}}},
  };
  for (const auto& c : cases) {
    SprWriter w;
    for (const auto& f : c.frames) w.frame(f);
    const auto sheet = spr::parse(w.colours(eight_colours()).build());
    ASSERT_TRUE(sheet.has_value()) << c.what << ": " << sheet.error().message();
    // A mismatch must stop the test here, because the loops below index the parsed frames by the
    // expected count.
    ASSERT_EQ(sheet->frames.size(), c.frames.size()) << c.what;
    for (std::size_t i = 0; i < c.frames.size(); ++i) {
      EXPECT_EQ(sheet->frames[i].width, c.frames[i].width) << c.what;
      EXPECT_EQ(sheet->frames[i].height, c.frames[i].height) << c.what;
      // A frame without parts still gets its full buffer: 8 × 8 × 4 = 256 bytes.
      EXPECT_EQ(sheet->frames[i].rgba.size(), std::size_t{c.frames[i].width} * c.frames[i].height * 4) << c.what;
    }
    for (const auto& p : c.probes) {
      // Without a value all four channels must be zero, so the colour bytes of a transparent pixel
      // count as well as its alpha.
      const Rgba want = p.value ? expand_colour(eight_colours()[*p.value]) : Rgba{0, 0, 0, 0};
      EXPECT_EQ(pixel(sheet->frames[p.frame], p.x, p.y), want)
          << c.what << ": frame " << p.frame << " at (" << p.x << ", " << p.y << ")";
    }
    EXPECT_TRUE(sheet->animations.empty()) << c.what;
  }
}

TEST(Spr, Errors) {
  // The offsets in the cases follow from this 60-byte file: 4 bytes of file header, the frame
  // header at 4, the part header at 12, 64 values packed two to a byte at 20, the colour count at
  // 52 and two colours from 56.
  const auto one_part = SprWriter().frame({8, 8, {{.values = by_column(8, 8)}}}).colours({0, 1}).build();
  // n must not exceed the size of one_part, or the range would run past its end.
  const auto cut = [&](std::size_t n) {
    return Buffer(one_part.begin(), one_part.begin() + static_cast<std::ptrdiff_t>(n));
  };
  // A sheet of one frame whose only part's pixels lie past the end.
  const auto no_pixels = [] {
    // Codes 4 and 4 give 128 × 128 pixels, or 8192 bytes at half a byte each. The resize keeps
    // just the 4 + 8 + 8 bytes of headers.
    auto b = SprWriter().frame({8, 8, {{.width_code = 4, .height_code = 4}}}).build();
    b.resize(20);
    return b;
  }();
  // Frames without parts carry no pixel data, so a tiny file can declare huge images and reach the
  // size limits.
  const auto big = [](std::uint16_t w, std::uint16_t h, std::size_t frames) {
    SprWriter s;
    for (std::size_t i = 0; i < frames; ++i) s.frame({w, h, {}});
    return s.build();
  };
  const struct Case {
    std::string what;
    Buffer file;
    // out_of_bounds takes the field's offset, the bytes it needs and the file's size: cut(9)
    // leaves one of the two bytes at offset 8.
    ReadError error;
  } cases[] = {
      {"one byte", Buffer{1}, ReadError::out_of_bounds(0, 2, 1)},
      {"frame header cut at the part count", cut(9), ReadError::out_of_bounds(8, 2, 9)},
      {"part header cut", cut(19), ReadError::out_of_bounds(18, 2, 19)},
      {"no colour count", cut(12 + 8 + 32 + 2), ReadError::out_of_bounds(52, 4, 54)},
      {"colour cut", cut(12 + 8 + 32 + 4 + 3), ReadError::out_of_bounds(58, 2, 59)},
      {"257 colours", SprWriter().declared_colours(257).build(), ReadError::invalid("spr : 257 couleurs")},
      // The colour count follows the pixels, so it is the first field missing.
      {"pixels past the end", no_pixels, ReadError::out_of_bounds(20 + 8192, 4, 20)},
      {"a side past 1024", big(1025, 1, 1), ReadError::invalid("spr : image 0 de 1025 × 1 pixels trop grande")},
      // 32768 × 32768 × 4 is 2^32, which wraps to 0 in 32 bits.
      {"a frame whose byte count wraps 32 bits", big(32768, 32768, 1),
       ReadError::invalid("spr : image 0 de 32768 × 32768 pixels trop grande")},
      {"frames beyond the sheet's pixel budget", big(1024, 1024, 17),
       ReadError::invalid("spr : images trop grandes, plus de 16777216 pixels")},
  };
  for (const auto& c : cases) {
    const auto r = spr::parse(c.file);
    ASSERT_FALSE(r.has_value()) << c.what;
    EXPECT_EQ(r.error(), c.error) << c.what << ": " << r.error().message();
  }
  // Every cut before the animation section fails.
  for (std::size_t n = 0; n < one_part.size(); ++n) EXPECT_FALSE(spr::parse(cut(n)).has_value()) << n;
  // Both limits are inclusive. 16 × 1024 × 1024 is exactly the 16777216 pixels allowed, which a
  // 17th frame exceeds.
  EXPECT_TRUE(spr::parse(SprWriter().colours(std::vector<std::uint16_t>(256, 1)).build()).has_value()) << "256 colours";
  EXPECT_TRUE(spr::parse(big(1024, 1024, 16)).has_value()) << "16 frames of the largest size";
}

TEST(Spr, AnEmptySheet) {
  const auto sheet = spr::parse(SprWriter().build()).value();
  EXPECT_TRUE(sheet.frames.empty());
  EXPECT_TRUE(sheet.animations.empty());
  EXPECT_EQ(sheet.animation("walk_up"), nullptr);
}

TEST(Spr, ReadsAnimations) {
  const std::string thirty(30, 'n');
  // Two entries share the name walk_up but differ in their keys; the lookup below compares
  // addresses to tell which one was found.
  const auto file = SprWriter()
                        .frame({8, 8, {}})
                        .colours({0, 1, 2})
                        .animation({.name = "walk_up", .keys = {{1, 2, 0}, {3, 4, 5}}})
                        .animation({.name = thirty + "cut", .keys = {}})
                        .animation({.name = "a\xFF", .keys = {{9, 9, 9}}})
                        .animation({.name = "walk_up", .keys = {{7, 7, 7}}})
                        .build();
  const auto sheet = spr::parse(file).value();
  ASSERT_EQ(sheet.animations.size(), 4u);
  EXPECT_EQ(sheet.animations[0].name, "walk_up");
  EXPECT_EQ(sheet.animations[0].keys, (std::vector<SpriteKey>{{1, 2, 0}, {3, 4, 5}}));
  EXPECT_EQ(sheet.animations[1].name, thirty) << "a 30-byte name without NUL keeps all 30 bytes";
  EXPECT_TRUE(sheet.animations[1].keys.empty());
  // The byte 0xFF cannot occur in UTF-8, so it becomes U+FFFD, encoded as EF BF BD.
  EXPECT_EQ(sheet.animations[2].name, "a\xEF\xBF\xBD");
  EXPECT_EQ(sheet.animation("walk_up"), &sheet.animations[0]) << "the first of that name";
  // A lookup needs the whole name in the same case; a prefix does not match.
  EXPECT_EQ(sheet.animation("Walk_up"), nullptr);
  EXPECT_EQ(sheet.animation("walk"), nullptr);

  // Any cut inside the animation section keeps the frames and drops every animation.
  const std::size_t section = 4 + 8 + 4 + 6;
  for (std::size_t n = section; n < file.size(); ++n) {
    const auto cut = spr::parse(Buffer(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(n)));
    ASSERT_TRUE(cut.has_value()) << n;
    EXPECT_EQ(cut->frames.size(), 1u) << n;
    EXPECT_TRUE(cut->animations.empty()) << n;
  }
}

TEST(Spr, AFaultInTheAnimationsDropsThemAll) {
  // Each animation stores one key, and only the third can declare another number. Two good entries
  // thus precede the fault, and an empty result shows that they are dropped too.
  const auto with = [](std::uint32_t third_keys, std::size_t count = 3) {
    SprWriter w;
    w.frame({8, 8, {{.values = by_column(8, 8)}}}).colours(eight_colours());
    for (std::size_t i = 0; i < count; ++i) {
      w.animation(
          {.name = "a", .keys = {{1, 1, 0}}, .declared_keys = i == 2 ? std::optional(third_keys) : std::nullopt});
    }
    return w.build();
  };
  const struct Case {
    std::string what;
    Buffer file;
    std::size_t animations;
  } cases[] = {
      {"sound", with(1), 3},
      {"300 keys in the third animation", with(300), 0},
      {"256 keys past the end", with(256), 0},
      {"more than 256 animations", with(1, 257), 0},
  };
  for (const auto& c : cases) {
    const auto sheet = spr::parse(c.file).value();
    EXPECT_EQ(sheet.animations.size(), c.animations) << c.what;
    ASSERT_EQ(sheet.frames.size(), 1u) << c.what;
    // Column 0 holds value 1, which is the colour word 0x001F.
    EXPECT_EQ(pixel(sheet.frames[0], 0, 0), expand_colour(0x001F)) << c.what << ": the frames are intact";
  }
}

}  // namespace
}  // namespace lumo::formats
