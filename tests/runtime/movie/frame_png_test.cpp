#include "runtime/movie/frame_png.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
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
  // Opaque but for the last pixel of every other row, on a row that ends
  // inside a word of the encoder's bitmaps and on one that ends with it.
  for (const std::uint32_t width : {20u, 16u})
    out.push_back(make("translucent at the row's end only, " + std::to_string(width) + " wide", width, 8,
                       [width](auto x, auto y, auto c) {
                         if (c == 3) return x == width - 1 && y % 2 == 1 ? 254u : 255u;
                         return (x / 5 + y + c) % 2 == 0 ? 70u : 90u;
                       }));
  // Flat stretches of random lengths, where only some channels change at a
  // stretch's start, and rows that repeat the one above but for a stretch:
  // the filter leaves runs of zeros that begin and end at every byte of a
  // pixel. Every fourth row is translucent, among opaque ones.
  {
    Picture p{"runs at every byte, translucent rows among opaque ones", 45, 24, {}};
    std::array<std::uint8_t, 4> pixel{10, 20, 30, 255};
    for (std::uint32_t y = 0; y < p.height; ++y) {
      const std::size_t row = p.rgba.size();
      const auto changed = static_cast<std::uint32_t>(random() % p.width);
      for (std::uint32_t x = 0; x < p.width; ++x) {
        if (y % 3 == 1 && (x < changed || x > changed + 5)) {
          for (std::size_t c = 0; c < 4; ++c) p.rgba.push_back(p.rgba[row - p.width * 4 + x * 4 + c]);
          continue;
        }
        if (x == 0 || random() % 6 == 0)
          for (std::size_t c = 0; c < 3; ++c)
            if (random() % 2 == 0) pixel[c] = static_cast<std::uint8_t>(random());
        pixel[3] = y % 4 == 2 ? static_cast<std::uint8_t>(128 + x % 5) : 255;
        p.rgba.insert(p.rgba.end(), pixel.begin(), pixel.end());
      }
    }
    out.push_back(std::move(p));
  }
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

// The rows given one at a time make the same file as the whole picture, on
// every picture of the table (odd widths, noise that stored blocks win),
// with one encoder kept from one picture to the next in both ways.
TEST(FramePng, RowsGivenOneAtATimeMakeTheSameFile) {
  const test::TempDir dir;
  FramePngEncoder whole;
  FramePngEncoder by_rows;
  for (const Picture& p : pictures()) {
    const auto expected = whole.encode(p.width, p.height, p.rgba);
    ASSERT_TRUE(expected) << p.name;
    std::vector<std::uint32_t> asked;
    const std::size_t row_bytes = std::size_t{p.width} * 4;
    const auto png = by_rows.encode_rows(p.width, p.height, [&](std::uint32_t y, std::uint8_t* out) {
      asked.push_back(y);
      std::copy_n(p.rgba.begin() + static_cast<std::ptrdiff_t>(y * row_bytes), row_bytes, out);
    });
    ASSERT_TRUE(png) << p.name;
    EXPECT_TRUE(std::equal(png->begin(), png->end(), expected->begin(), expected->end())) << p.name;
    ASSERT_EQ(asked.size(), p.height) << p.name;
    for (std::uint32_t y = 0; y < p.height; ++y) EXPECT_EQ(asked[y], y) << p.name;
    ASSERT_TRUE(core::write_plain_file(dir / "frame.png", *png)) << p.name;
    const auto image = gfx::read_png(dir / "frame.png");
    ASSERT_TRUE(image) << p.name << " : " << image.error().to_string();
    EXPECT_TRUE(image->rgba == p.rgba) << p.name;
  }
  EXPECT_EQ(by_rows.encode_rows(0, 4, [](std::uint32_t, std::uint8_t*) {}).error().to_string(),
            "PNG : image vide (0 × 4 pixels)");
}

// The predictor as PNG defines it: of left, up and up-left (0 before the
// first pixel), the nearest to left + up - up-left, ties in that order.
int paeth(const std::vector<std::uint8_t>& row, const std::vector<std::uint8_t>& up, std::size_t x) {
  const int a = x >= 4 ? row[x - 4] : 0;
  const int b = up[x];
  const int c = x >= 4 ? up[x - 4] : 0;
  const int p = a + b - c;
  const int pa = std::abs(p - a);
  const int pb = std::abs(p - b);
  const int pc = std::abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Every way of running the filter gives the predictor's bytes: rows of
// every width up to past two vector steps, of noise and of bytes at both
// ends, where the distances saturate.
TEST(FramePng, EveryFilterGivesTheSameBytes) {
  const auto filters = paeth_filters();
  ASSERT_EQ(filters.front().name, "plain");
  std::mt19937 random(11);
  for (const bool extremes : {false, true}) {
    for (std::size_t pixels = 1; pixels <= 20; ++pixels) {
      const std::size_t bytes = pixels * 4;
      std::vector<std::uint8_t> row(bytes);
      std::vector<std::uint8_t> up(bytes);
      for (auto* v : {&row, &up})
        for (auto& b : *v) b = static_cast<std::uint8_t>(extremes ? (random() % 2 == 0 ? 0 : 255) : random());
      std::vector<std::uint8_t> expected(bytes);
      for (std::size_t x = 0; x < bytes; ++x) expected[x] = static_cast<std::uint8_t>(row[x] - paeth(row, up, x));
      for (const PaethFilter& f : filters) {
        std::vector<std::uint8_t> out(bytes);
        f.row(row.data(), up.data(), out.data(), bytes);
        EXPECT_EQ(out, expected) << f.name << ", " << pixels << " pixels" << (extremes ? ", extremes" : "");
      }
    }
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
