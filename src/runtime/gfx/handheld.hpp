// Sprite operations of the game session's screens, in handheld pixels: a
// handheld point (x, y) lands at (ox + x · u, oy + y · u) in the window.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "runtime/gfx/canvas.hpp"

namespace lumo::gfx {

struct ScreenPlace {
  float ox = 0.0f;
  float oy = 0.0f;
  float u = 1.0f;  // window pixels per handheld pixel

  Rect to_window(Rect r) const { return {ox + r[0] * u, oy + r[1] * u, r[2] * u, r[3] * u}; }
};

// A message window: its dark fill, then its frame (the framed skin's pieces
// at 8 handheld pixels, or four one-pixel lines).
void window_sprites(Sprites& out, const WindowSkin& skin, const ScreenPlace& place, Rect rect);

// Four 8 × 8 corner pieces around a square cursor of `size` handheld pixels
// at (x, y), top-left, top-right, bottom-left, bottom-right; nothing without
// the textures.
void cursor_corners(Sprites& out, const ScreenPlace& place, const std::optional<std::array<TexId, 4>>& corners, float x,
                    float y, float size);

// A rectangle (window pixels) edged `border` pixels wide: the border texture
// under it, then the fill texture in a deep blue tint.
void boxed_rect(Sprites& out, Rect rect, float border, TexId border_tex, TexId fill_tex);

// The text at size `size` pixels, its top-left corner at (x, y) in window pixels.
void text_at(Sprites& out, GpuDevice& gpu, const Font& font, Textures& textures, float x, float y,
             std::string_view text, Rgb color, std::uint32_t size);

// A label at (dx, dy) handheld pixels inside `rect` (window pixels), at
// max(round(10 u), 8) pixels; tinted when `rect` is exactly the highlighted one.
void label_text(Sprites& out, GpuDevice& gpu, const Font& font, Textures& textures, Rect rect, std::string_view text,
                Rgb color, float dx, float dy, float u, std::optional<Rect> highlight, Color highlight_tint);

}  // namespace lumo::gfx
