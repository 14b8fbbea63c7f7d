/*
 * Checks how padded pixel rows become a tightly packed RGBA image and how such an image is stored
 * as a PNG. The packing tests call pack_capture on hand-made bytes, so they need no GPU. The PNG
 * tests write into a temporary folder, then look at both the value read back and the files left
 * there.
 */
#include "runtime/gfx/capture.hpp"

#include <gtest/gtest.h>

#include "core/file.hpp"
#include "support/temp_dir.hpp"

namespace lumo::gfx {
namespace {

TEST(PackCapture, PaddedRowsFlipSwapAndOpaqueAlpha) {
  // Two rows of two pixels in rows of 12 bytes (4 bytes of padding each).
  const std::vector<std::uint8_t> src{1, 2,  3,  4,  5,  6,  7,  8,  99, 99, 99, 99,  //
                                      9, 10, 11, 12, 13, 14, 15, 16, 99, 99, 99, 99};
  struct Case {
    bool flip, swap;
    std::vector<std::uint8_t> want;
  };
  const Case cases[] = {
      {false, false, {1, 2, 3, 255, 5, 6, 7, 255, 9, 10, 11, 255, 13, 14, 15, 255}},
      {true, false, {9, 10, 11, 255, 13, 14, 15, 255, 1, 2, 3, 255, 5, 6, 7, 255}},
      {false, true, {3, 2, 1, 255, 7, 6, 5, 255, 11, 10, 9, 255, 15, 14, 13, 255}},
  };
  for (const Case& c : cases) {
    const Image img = pack_capture(src, 12, 2, 2, c.flip, c.swap);
    EXPECT_EQ(img.width, 2u);
    EXPECT_EQ(img.rgba, c.want) << c.flip << c.swap;
  }
}

TEST(PackCapture, AThousandPixelRowReadsItsPaddedStride) {
  std::vector<std::uint8_t> src(4096 * 2, 0);
  src[4096] = 77;  // first pixel of the second row
  // A row is 4000 bytes and the stride 4096, so 96 bytes are skipped: the second row is read at
  // 4096 and written at 4000.
  const Image img = pack_capture(src, 4096, 1000, 2, false, false);
  ASSERT_EQ(img.rgba.size(), 8000u);
  EXPECT_EQ(img.rgba[4000], 77);
}

TEST(PackCapture, TooFewBytesOrAZeroSizeGiveNothing) {
  const std::vector<std::uint8_t> src(15, 0);
  // Two rows of 8 bytes need 16, one more than src holds.
  EXPECT_TRUE(pack_capture(src, 8, 2, 2, false, false).rgba.empty());
  EXPECT_TRUE(pack_capture(src, 4, 2, 1, false, false).rgba.empty());  // stride shorter than a row
  EXPECT_TRUE(pack_capture(src, 8, 0, 1, false, false).rgba.empty());
}

TEST(Png, WrittenWholeAndReadBack) {
  test::TempDir dir;
  // The second pixel has alpha 128: unlike packing, which forces 255, the PNG must keep it.
  const Image img{2, 1, {255, 0, 0, 255, 0, 0, 255, 128}};
  // Nothing here creates the folder "a", so write_png has to.
  ASSERT_TRUE(write_png(dir / "a" / "shot.png", img));
  auto back = read_png(dir / "a" / "shot.png");
  ASSERT_TRUE(back) << back.error().to_string();
  EXPECT_EQ(*back, img);
  // Only the finished file is left in the folder.
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir / "a")) ++files;
  EXPECT_EQ(files, 1u);
}

TEST(Png, EmptyImageAndBadFileAreErrors) {
  test::TempDir dir;
  auto empty = write_png(dir / "e.png", Image{});
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().to_string(), "PNG : 0 octets pour 0 × 0 pixels");
  EXPECT_FALSE(std::filesystem::exists(dir / "e.png"));
  ASSERT_TRUE(core::write_file(dir / "bad.png", std::string_view("pas une image")));
  EXPECT_FALSE(read_png(dir / "bad.png"));
}

}  // namespace
}  // namespace lumo::gfx
