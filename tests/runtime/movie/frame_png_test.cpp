#include "runtime/movie/frame_png.hpp"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/file.hpp"
#include "runtime/gfx/capture.hpp"
#include "support/temp_dir.hpp"

namespace lumo::movie {
namespace {

struct Picture {
  std::string name;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
};

// Opaque pictures as movies give them, and a few that no movie gives but any
// picture may be: noise (no code beats stored blocks), translucent pixels,
// sizes of one pixel and odd sizes.
std::vector<Picture> pictures() {
  std::mt19937 random(7);
  const auto make = [&](std::string name, std::uint32_t w, std::uint32_t h, auto pixel) {
    Picture p{std::move(name), w, h, {}};
    p.rgba.reserve(std::size_t{w} * h * 4);
    for (std::uint32_t y = 0; y < h; ++y)
      for (std::uint32_t x = 0; x < w; ++x)
        for (std::uint32_t c = 0; c < 4; ++c) p.rgba.push_back(static_cast<std::uint8_t>(pixel(x, y, c)));
    return p;
  };
  const auto opaque = [](auto f) {
    return [f](std::uint32_t x, std::uint32_t y, std::uint32_t c) { return c == 3 ? 255u : f(x, y, c); };
  };
  std::vector<Picture> out;
  out.push_back(make("one pixel", 1, 1, [](auto, auto, auto c) { return 40 + c; }));
  out.push_back(make("flat", 256, 192, opaque([](auto, auto, auto) { return 90u; })));
  out.push_back(make("gradient", 256, 192, opaque([](auto x, auto y, auto c) { return (x + 2 * y + 50 * c) & 255; })));
  out.push_back(make("bands of flat and busy rows", 67, 41, opaque([&](auto x, auto y, auto) {
                       return (y / 4) % 2 == 0 ? 30u : static_cast<std::uint32_t>(random() % 7 + x % 3);
                     })));
  out.push_back(make("noise", 96, 64, [&](auto, auto, auto) { return random() & 255; }));
  out.push_back(
      make("odd and translucent", 13, 7, [](auto x, auto y, auto c) { return (x * 37 + y * 11 + c * 101) & 255; }));
  out.push_back(make("one column", 1, 300, opaque([](auto, auto y, auto) { return y & 255; })));
  // Bytes at both ends, where the filter's distances reach their largest.
  out.push_back(make("extremes", 40, 40, [&](auto x, auto y, auto) {
    return (x + y) % 3 == 0 ? 0u : (x * y) % 5 == 0 ? 255u : static_cast<std::uint32_t>(random() & 255);
  }));
  // Tall enough that the literals are counted on some rows only: the other
  // rows hold byte values that no counted row has, which still need codes.
  out.push_back(make("values only on rows not counted", 64, 96, opaque([&](auto x, auto y, auto c) {
                       return y % 4 == 0 ? 100u : static_cast<std::uint32_t>((x * 7 + y * 13 + c * 29) & 255);
                     })));
  return out;
}

TEST(FramePng, EveryPictureReadsBackTheSame) {
  const test::TempDir dir;
  FramePngEncoder encoder;  // one encoder for all, as a writer thread keeps it
  for (const Picture& p : pictures()) {
    const auto png = encoder.encode(p.width, p.height, p.rgba);
    ASSERT_TRUE(png) << p.name;
    ASSERT_TRUE(core::write_plain_file(dir / "frame.png", *png)) << p.name;
    const auto image = gfx::read_png(dir / "frame.png");
    ASSERT_TRUE(image) << p.name << " : " << image.error().to_string();
    EXPECT_EQ(image->width, p.width) << p.name;
    EXPECT_EQ(image->height, p.height) << p.name;
    EXPECT_TRUE(image->rgba == p.rgba) << p.name;
    // 8-bit RGBA, as the frames of a movie are.
    ASSERT_GE(png->size(), 26u);
    EXPECT_EQ((*png)[24], 8) << p.name;
    EXPECT_EQ((*png)[25], 6) << p.name;
  }
}

TEST(FramePng, SmallerThanTheScanlinesAndNeverMuchLarger) {
  FramePngEncoder encoder;
  for (const Picture& p : pictures()) {
    const std::size_t scanlines = p.rgba.size() + p.height;
    const auto png = encoder.encode(p.width, p.height, p.rgba);
    ASSERT_TRUE(png);
    // Stored blocks at worst: 5 bytes a block of 65,535, plus the file's 63
    // bytes of signature (8), IHDR (25), IDAT's frame (12), zlib header and
    // check (6) and IEND (12).
    EXPECT_LE(png->size(), scanlines + 5 * (scanlines / 65535 + 1) + 63) << p.name;
    if (p.name == "flat") {
      EXPECT_LT(png->size(), 2000u);
    } else if (p.name == "gradient") {
      EXPECT_LT(png->size(), scanlines / 4);
    }
  }
}

TEST(FramePng, SizeThePixelsCannotFillIsRefused) {
  FramePngEncoder encoder;
  const std::vector<std::uint8_t> rgba(12);
  EXPECT_EQ(encoder.encode(2, 2, rgba).error().to_string(), "PNG : 12 octets pour 2 × 2 pixels");
  EXPECT_EQ(encoder.encode(0, 3, rgba).error().to_string(), "PNG : 12 octets pour 0 × 3 pixels");
  EXPECT_TRUE(encoder.encode(3, 1, rgba));
}

}  // namespace
}  // namespace lumo::movie
