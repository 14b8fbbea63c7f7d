/*
 * Appends sprites to the caller's list, pushing backgrounds before what lies over them. Window and
 * cursor pieces start in handheld pixels and go through ScreenPlace; boxes and texts are
 * positioned in window pixels. A text first becomes a texture, whose own size then sets the size
 * of its sprite.
 */
#include "runtime/gfx/handheld.hpp"

#include <algorithm>
#include <cmath>

#include "core/checked.hpp"

namespace lumo::gfx {

void window_sprites(Sprites& out, const WindowSkin& skin, const ScreenPlace& place, Rect rect) {
  const auto [x, y, w, h] = rect;
  out.push_back(Sprite{skin.white, place.to_window({x + 1, y + 1, w - 2, h - 2}), {0.0f, 0.0f, 0.03f, 0.95f}, kFullUv});
  // Takes the handheld rect unconverted, with origin and scale beside it, unlike the fill above.
  frame_sprites(out, skin, place.ox, place.oy, place.u, rect, kWhiteColor);
}

void cursor_corners(Sprites& out, const ScreenPlace& place, const std::optional<std::array<TexId, 4>>& corners, float x,
                    float y, float size) {
  if (!corners) return;
  // Each 8-pixel piece sticks out 3 pixels: for x = 10 and size 16 the left one starts at 7 and
  // the right one ends at 21 + 8 = 29, against a cursor edge of 26.
  const std::array<std::array<float, 2>, 4> at{
      {{x - 3, y - 3}, {x + size - 5, y - 3}, {x - 3, y + size - 5}, {x + size - 5, y + size - 5}}};
  for (std::size_t i = 0; i < 4; ++i) {
    out.push_back(Sprite{(*corners)[i], place.to_window({at[i][0], at[i][1], 8, 8}), kWhiteColor, kFullUv});
  }
}

void boxed_rect(Sprites& out, Rect rect, float border, TexId border_tex, TexId fill_tex) {
  const auto [x, y, w, h] = rect;
  out.push_back(Sprite{border_tex, {x - border, y - border, w + 2 * border, h + 2 * border}, kWhiteColor, kFullUv});
  out.push_back(Sprite{fill_tex, rect, {0.02f, 0.02f, 0.12f, 1.0f}, kFullUv});
}

namespace {

void text_sprite(Sprites& out, TexId tex, const GpuTexture& t, float x, float y, Color tint) {
  out.push_back(Sprite{tex, {x, y, static_cast<float>(t.width), static_cast<float>(t.height)}, tint, kFullUv});
}

}  // namespace

void text_at(Sprites& out, GpuDevice& gpu, const Font& font, Textures& textures, float x, float y,
             std::string_view text, Rgb color, std::uint32_t size) {
  const TexId tex = textures.text(gpu, font, text, size, color);
  text_sprite(out, tex, textures.get(tex), x, y, kWhiteColor);
}

void label_text(Sprites& out, GpuDevice& gpu, const Font& font, Textures& textures, Rect rect, std::string_view text,
                Rgb color, float dx, float dy, float u, std::optional<Rect> highlight, Color highlight_tint) {
  // u = 1.26 gives 13 pixels; u = 0.5 gives 5, raised to 8.
  const std::uint32_t size = std::max(core::saturating_cast<std::uint32_t>(std::round(10.0f * u)), 8u);
  const TexId tex = textures.text(gpu, font, text, size, color);
  // Exact float comparison: the highlight must be computed the same way as rect, or the tint is
  // lost.
  const bool lit = highlight && *highlight == rect;
  text_sprite(out, tex, textures.get(tex), rect[0] + dx * u, rect[1] + dy * u, lit ? highlight_tint : kWhiteColor);
}

}  // namespace lumo::gfx
