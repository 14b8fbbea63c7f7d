// The font the game measures and draws its texts with: a TrueType font,
// optionally with the game's own bitmap font. The implementation (FreeType
// and the cartridge's glyph sheet) is built elsewhere; tests use a fake with
// a fixed advance per code point.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/gfx/image.hpp"

namespace lumo::gfx {

using Rgb = std::array<std::uint8_t, 3>;

struct LineMetrics {
  float ascent = 0.0f;   // above the baseline, positive
  float descent = 0.0f;  // below the baseline, negative or zero
  float line_height = 0.0f;
};

class Font {
 public:
  virtual ~Font() = default;

  // Width in pixels of a one-line text at pixel size `px`.
  virtual float width(std::string_view line, float px) const = 0;
  // The widths `width` gives of the line's prefixes that end where one of its
  // code points ends, each followed by `tail`: `each(end, width)` from the
  // empty prefix (end 0) to the whole line (end = line.size()), until it
  // answers false. A prefix costs the code point it adds, and the tail.
  virtual void prefix_widths(std::string_view line, std::string_view tail, float px,
                             const std::function<bool(std::size_t end, float width)>& each) const = 0;
  // The text (lines separated by "\n") with its drop shadow, on a transparent
  // image; the glyph pixels carry `color`.
  virtual Image render(std::string_view text, float px, Rgb color) const = 0;
  // The text cut into lines no wider than `max_width` where it can break; a
  // piece wider than that stays whole on its line. An empty text gives no line.
  virtual std::vector<std::string> wrap(std::string_view text, float px, float max_width) const = 0;
  virtual LineMetrics line_metrics(float px) const = 0;
  // Whether texts are drawn with the game's bitmap font (sampled nearest),
  // rather than a scalable font (sampled linear).
  virtual bool is_bitmap() const = 0;
};

}  // namespace lumo::gfx
