// A font with a fixed advance per code point: a text of n code points at
// pixel size px is n × advance × px wide, and its picture is that width
// (rounded up) by one px-high row per line, filled with the colour.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runtime/gfx/font.hpp"

namespace lumo::testing {

class FakeFont : public gfx::Font {
 public:
  explicit FakeFont(float advance = 0.5f, bool bitmap = false) : advance_(advance), bitmap_(bitmap) {}

  float width(std::string_view line, float px) const override;
  void prefix_widths(std::string_view line, std::string_view tail, float px,
                     const std::function<bool(std::size_t, float)>& each) const override;
  gfx::Image render(std::string_view text, float px, gfx::Rgb color) const override;
  std::vector<std::string> wrap(std::string_view text, float px, float max_width) const override;
  gfx::LineMetrics line_metrics(float px) const override { return {0.8f * px, -0.2f * px, px}; }
  bool is_bitmap() const override { return bitmap_; }

  // Every text rendered, in order.
  mutable std::vector<std::string> rendered;

 private:
  float advance_;
  bool bitmap_;
};

}  // namespace lumo::testing
