/*
 * Encodes RGBA pixels as PNG and decodes them again with libspng, so that the encoder is judged by
 * an independent reader and not by its own code. A second test gives sizes that do not match the
 * pixel buffer and expects the exact refusal.
 */
#include "core/png.hpp"

#include <gtest/gtest.h>
#include <spng.h>

#include "core/file.hpp"
#include "support/temp_dir.hpp"

namespace lumo::core {
namespace {

// The picture of a PNG file as 8-bit RGBA, with its size.
struct Decoded {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
};

// On failure the result has no pixels, though width and height may be set if only the last step
// failed. The context reads from `png` in place, so those bytes must outlive it.
Decoded decode(std::span<const std::uint8_t> png) {
  Decoded out;
  spng_ctx* ctx = spng_ctx_new(0);
  spng_set_png_buffer(ctx, png.data(), png.size());
  spng_ihdr ihdr{};
  std::size_t size = 0;
  if (spng_get_ihdr(ctx, &ihdr) == 0 && spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size) == 0) {
    out.width = ihdr.width;
    out.height = ihdr.height;
    out.rgba.resize(size);
    if (spng_decode_image(ctx, out.rgba.data(), size, SPNG_FMT_RGBA8, 0) != 0) out.rgba.clear();
  }
  spng_ctx_free(ctx);
  return out;
}

TEST(Png, PixelsSurviveTheRoundTrip) {
  // 3 × 2 pixels of 4 bytes make 24. The third pixel is blue with alpha 0: its colour must survive
  // although it is invisible.
  const std::vector<std::uint8_t> rgba{255, 0, 0, 255, 0, 255, 0, 128, 0, 0,  255, 0,
                                       1,   2, 3, 4,   5, 6,   7, 8,   9, 10, 11,  12};
  test::TempDir dir;
  // The `shots` folder does not exist yet, so the write has to create it.
  ASSERT_TRUE(write_png(dir / "shots/a.png", 3, 2, rgba));
  const auto file = read_file(dir / "shots/a.png");
  ASSERT_TRUE(file);
  const Decoded picture = decode(*file);
  EXPECT_EQ(picture.width, 3u);
  EXPECT_EQ(picture.height, 2u);
  EXPECT_EQ(picture.rgba, rgba);
}

TEST(Png, SizeThePixelsCannotFillIsRefused) {
  const std::vector<std::uint8_t> rgba(12);
  struct Case {
    std::uint32_t width, height;
    const char* message;
  };
  // 2 × 2 needs 16 bytes and 0 × 3 none, so 12 is wrong both ways. 0x40000000 × 4 needs 2^34,
  // which a 32-bit product would wrap to 0.
  for (const auto& c :
       {Case{2, 2, "PNG : 12 octets pour 2 × 2 pixels"}, Case{0, 3, "PNG : 12 octets pour 0 × 3 pixels"},
        Case{0x40000000, 4, "PNG : 12 octets pour 1073741824 × 4 pixels"}}) {
    const auto png = encode_png(c.width, c.height, rgba);
    ASSERT_FALSE(png);
    EXPECT_EQ(png.error().to_string(), c.message);
  }
}

}  // namespace
}  // namespace lumo::core
