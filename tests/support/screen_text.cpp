#include "support/screen_text.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

#include "core/file.hpp"
#include "runtime/text/font.hpp"
#include "support/sample_font.hpp"

namespace lumo::test {
namespace {

const text::Font& sample_font() {
  static const text::Font font = [] {
    const auto files = sample_font_files();
    auto game = text::GameFont::parse(files.at("data/pack_crv/fd_me.bin"), files.at("data/pack_crv/fi_me.bin"));
    if (!game) throw std::runtime_error("the sample's game font does not read");
    // The game font draws every text; the system font the program keeps beside it is never asked.
    auto bytes = core::read_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    if (!bytes) throw std::runtime_error("DejaVu Sans does not read");
    auto ttf = text::TrueType::parse(std::move(*bytes));
    if (!ttf) throw std::runtime_error("DejaVu Sans does not parse");
    return text::Font::of(std::move(game), std::move(*ttf));
  }();
  return font;
}

// The text as the font draws it at a scale: where its letters are, and
// where only their shadow is.
struct Stamp {
  std::uint32_t width = 0, height = 0;
  std::uint32_t first = 0, last = 0;  // the columns of the first and last letter pixels
  std::uint32_t top = 0, bottom = 0;  // the rows of the highest and lowest
  std::vector<std::uint8_t> kind;     // 0 nothing, 1 letter, 2 shadow
};

}  // namespace

gfx::Image sample_text(std::string_view text, std::uint32_t scale, gfx::Rgb ink) {
  return sample_font().render(text, (static_cast<float>(scale) * SAMPLE_FONT_HEIGHT) / 1.15F, ink);
}

namespace {

Stamp stamp(std::string_view text, std::uint32_t scale) {
  const gfx::Image img = sample_text(text, scale, gfx::Rgb{255, 255, 255});
  Stamp s;
  s.width = img.width;
  s.height = img.height;
  s.kind.assign(std::size_t{img.width} * img.height, 0);
  for (std::size_t i = 0; i < s.kind.size(); ++i) {
    const std::uint8_t* p = &img.rgba[i * 4];
    if (p[3] == 0) continue;
    s.kind[i] = p[0] == 255 ? 1 : 2;
  }
  s.first = s.width;
  s.top = s.height;
  for (std::size_t i = 0; i < s.kind.size(); ++i)
    if (s.kind[i] == 1) {
      s.first = std::min(s.first, static_cast<std::uint32_t>(i % s.width));
      s.last = std::max(s.last, static_cast<std::uint32_t>(i % s.width));
      s.top = std::min(s.top, static_cast<std::uint32_t>(i / s.width));
      s.bottom = std::max(s.bottom, static_cast<std::uint32_t>(i / s.width));
    }
  return s;
}

int distance(const std::uint8_t* a, const std::uint8_t* b) {
  return std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])});
}

// Every letter pixel of the stamp at (x, y) is of one colour, nearly every
// other pixel between its letters' top and bottom rows is far from that
// colour, and so are the columns of two letter gaps before it and four
// after it (a letter's own margin and the next one's): no letter of the
// same ink stands that close, so that "No" is not found in "Non". The rows above and below are left alone: a list's
// lines are nearer each other than the font's own line height.
bool at(const gfx::Image& shot, const Stamp& s, std::uint32_t scale, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* ink = nullptr;
  std::size_t others = 0, like = 0;
  for (std::uint32_t j = s.top; j <= s.bottom; ++j)
    for (std::uint32_t i = s.first; i <= s.last; ++i) {
      if (s.kind[std::size_t{j} * s.width + i] != 1) continue;
      const std::uint8_t* p = &shot.rgba[((std::size_t{y} + j) * shot.width + x + i) * 4];
      if (ink == nullptr) ink = p;
      if (distance(p, ink) > 24) return false;
    }
  if (ink == nullptr) return false;

  for (std::uint32_t j = s.top; j <= s.bottom; ++j)
    for (std::uint32_t i = s.first; i <= s.last; ++i) {
      if (s.kind[std::size_t{j} * s.width + i] == 1) continue;
      ++others;
      if (distance(&shot.rgba[((std::size_t{y} + j) * shot.width + x + i) * 4], ink) <= 24) ++like;
    }

  if (like * 10 > others) return false;
  const auto clear = [&](std::int64_t column) {
    if (column < 0 || column >= static_cast<std::int64_t>(shot.width)) return true;
    std::uint32_t n = 0;
    for (std::uint32_t j = s.top; j <= s.bottom; ++j)
      if (distance(&shot.rgba[((std::size_t{y} + j) * shot.width + static_cast<std::size_t>(column)) * 4], ink) <= 24)
        ++n;
    return n <= 1;
  };
  for (std::uint32_t i = 1; i <= 2 * scale; ++i)
    if (!clear(std::int64_t{x} + s.first - i)) return false;
  for (std::uint32_t i = 1; i <= 4 * scale; ++i)
    if (!clear(std::int64_t{x} + s.last + i)) return false;
  return true;
}

}  // namespace

bool shows_text(const gfx::Image& shot, std::string_view text) {
  for (std::uint32_t scale = 1; scale <= 3; ++scale) {
    // The letters lie inside the picture; their shadow may fall off its edge.
    const Stamp s = stamp(text, scale);
    if (s.first == s.width || s.last >= shot.width || s.bottom >= shot.height) continue;
    for (std::uint32_t y = 0; y + s.bottom < shot.height; ++y)
      for (std::uint32_t x = 0; x + s.last < shot.width; ++x)
        if (at(shot, s, scale, x, y)) return true;
  }
  return false;
}

}  // namespace lumo::test
