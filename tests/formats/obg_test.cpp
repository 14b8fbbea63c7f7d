/*
 * Writes small map pictures with a builder, decodes them and checks single pixels of the resulting
 * RGBA image. The builder collects colours, 8 × 8 tiles of palette indices and a tile map, and
 * build() turns them into the bytes that decode() reads. Malformed input must come back as an
 * error, while a tile number without a tile only leaves a hole in the picture.
 */
#include "formats/obg.hpp"

#include <gtest/gtest.h>

#include "support/obg_writer.hpp"

namespace {

using lumo::formats::ScreenImage;
using lumo::test::ObgWriter;

// Rows are stored from the top, four bytes per pixel. Nothing checks the range, so x and y must
// lie inside the image.
std::array<std::uint8_t, 4> pixel(const ScreenImage& image, std::size_t x, std::size_t y) {
  const std::size_t at = (y * image.width + x) * 4;
  return {image.rgba[at], image.rgba[at + 1], image.rgba[at + 2], image.rgba[at + 3]};
}

TEST(Obg, ColoursWidenToEightBitsAndIndexZeroStaysTransparent) {
  // Pixels not set below stay at index 0 and are therefore transparent.
  std::array<std::uint8_t, 64> pixels{};
  pixels[0] = 0;  // index 0, whatever palette entry 0 holds
  pixels[1] = 1;  // white
  // White and this red pin the widening together: a shift by three would turn 31 into 248, and
  // repeating the top bits would turn 4 into 33, while 4 × 255 / 31 cut to a whole number gives
  // 32.
  pixels[2] = 2;  // red 4 → 32 (not the 33 of the other colour expansion)
  pixels[8] = 3;  // blue 31, row 1
  const auto file = ObgWriter(1, 1)
                        .colour(0, 0x7FFF)
                        .colour(1, 0x7FFF)
                        .colour(2, 0x0004)
                        .colour(3, 0x7C00)
                        .tile(pixels)
                        .map({0})
                        .build();
  const auto image = lumo::formats::obg::decode(file);
  ASSERT_TRUE(image) << image.error().message();
  EXPECT_EQ(image->width, 8U);
  EXPECT_EQ(image->height, 8U);
  EXPECT_EQ(pixel(*image, 0, 0), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
  EXPECT_EQ(pixel(*image, 1, 0), (std::array<std::uint8_t, 4>{255, 255, 255, 255}));
  EXPECT_EQ(pixel(*image, 2, 0), (std::array<std::uint8_t, 4>{32, 0, 0, 255}));
  EXPECT_EQ(pixel(*image, 0, 1), (std::array<std::uint8_t, 4>{0, 0, 255, 255}));
}

TEST(Obg, TheTileMapPlacesTilesAndIgnoresTheHighBits) {
  // Two tiles across; the second entry names tile 1 with flip bits set.
  const auto file =
      ObgWriter(2, 1).colour(1, 0x001F).colour(2, 0x03E0).solid_tile(1).solid_tile(2).map({0, 0x0C01}).build();
  const auto image = lumo::formats::obg::decode(file);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 16U);
  // The last pixel of the left tile and the first of the right one sit on both sides of the tile
  // border. Taken whole, 0x0C01 would be tile 3073, past the two that exist.
  EXPECT_EQ(pixel(*image, 7, 7), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
  EXPECT_EQ(pixel(*image, 8, 0), (std::array<std::uint8_t, 4>{0, 255, 0, 255}));
}

TEST(Obg, ATileNumberPastTheCountLeavesItsBlockTransparent) {
  // With one tile in the file, number 1 is the first that does not exist.
  const auto file = ObgWriter(2, 1).colour(1, 0x7FFF).solid_tile(1).map({0, 1}).build();
  const auto image = lumo::formats::obg::decode(file);
  ASSERT_TRUE(image);
  EXPECT_EQ(pixel(*image, 0, 0)[3], 255);
  EXPECT_EQ(pixel(*image, 8, 0), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
}

TEST(Obg, NoTilesAndAZeroMapDecodeToATransparentPicture) {
  const auto image = lumo::formats::obg::decode(ObgWriter(2, 2).build());
  ASSERT_TRUE(image);
  // 2 × 2 tiles are 16 × 16 pixels, and each of their four bytes must be zero.
  EXPECT_EQ(image->rgba, std::vector<std::uint8_t>(16 * 16 * 4, 0));
}

TEST(Obg, ShortFilesAndEmptyPicturesAreRefused) {
  auto full = ObgWriter(2, 1).solid_tile(1).map({0, 0}).build();
  // The file ends exactly with its last needed byte, so losing one is enough to make it too short.
  auto short_by_one = full;
  short_by_one.pop_back();
  const struct {
    const char* what;
    std::vector<std::uint8_t> file;
  } cases[] = {
      {"one byte short", short_by_one},
      {"five bytes", {2, 1, 0, 0, 0}},
      {"width 0", ObgWriter(0, 1).build()},
      {"height 0", ObgWriter(1, 0).build()},
      {"a count the tiles cannot back", ObgWriter(1, 1).count(0xFFFF).build()},
  };
  for (const auto& c : cases) {
    const auto image = lumo::formats::obg::decode(c.file);
    ASSERT_FALSE(image) << c.what;
    // Only the start of the message is compared, which leaves the exact cause open for each case.
    EXPECT_TRUE(image.error().message().starts_with("image de mini-carte")) << c.what;
  }
  // The uncut file decodes, so the first case fails because of its missing byte alone.
  EXPECT_TRUE(lumo::formats::obg::decode(full));
}

}  // namespace
