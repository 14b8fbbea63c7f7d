// Where the handheld's two 256 × 192 screens go in a window: stacked, fitted
// and centred.
#pragma once

#include "runtime/gfx/device.hpp"
#include "runtime/gfx/sprite.hpp"

namespace lumo::gfx {

struct Layout {
  float width = 0.0f;
  float height = 0.0f;
  // Window pixels per handheld pixel: min(w / 256, h / 384). 0 for an empty
  // window (minimised), which draws nothing.
  float scale = 0.0f;

  static Layout of(float w, float h);
  static Layout of(Extent size) { return of(static_cast<float>(size.width), static_cast<float>(size.height)); }

  bool drawable() const { return scale > 0.0f; }
  // The top-left corner of the pair of screens.
  float x0() const { return (width - 256.0f * scale) / 2.0f; }
  float y0() const { return (height - 384.0f * scale) / 2.0f; }
  Rect top_screen() const { return {x0(), y0(), 256.0f * scale, 192.0f * scale}; }
  Rect bottom_screen() const { return {x0(), y0() + 192.0f * scale, 256.0f * scale, 192.0f * scale}; }
};

}  // namespace lumo::gfx
