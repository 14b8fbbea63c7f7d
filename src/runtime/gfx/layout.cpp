/*
 * Computes the scale that fits both stacked screens: 1024 × 768 gives min(4, 2) = 2.
 */
#include "runtime/gfx/layout.hpp"

#include <algorithm>
#include <cmath>

namespace lumo::gfx {

Layout Layout::of(float w, float h) {
  Layout layout;
  // The negated comparisons also reject NaN.
  if (!(w > 0.0f) || !(h > 0.0f) || !std::isfinite(w) || !std::isfinite(h)) return layout;
  layout.width = w;
  layout.height = h;
  layout.scale = std::min(w / 256.0f, h / 384.0f);
  return layout;
}

}  // namespace lumo::gfx
