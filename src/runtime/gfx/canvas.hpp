// The drawing canvas: sprites in layout units (multiplied by `scale` into
// window pixels), for one frame, with texts in three size classes, window
// frames, gauges, truncated texts, scroll arrows and pictures with a hole.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/gfx/device.hpp"
#include "runtime/gfx/font.hpp"
#include "runtime/gfx/sprite.hpp"
#include "runtime/gfx/textures.hpp"

namespace lumo::gfx {

// What window frames are made of.
struct WindowSkin {
  // Eight pieces clockwise from the top-left corner (corner, top edge, corner,
  // right edge, corner, bottom edge, corner, left edge); none: a plain outline.
  std::optional<std::array<TexId, 8>> frame;
  TexId white = 0;
  TexId up_arrow = 0;
  TexId down_arrow = 0;
  // The launcher screen's gamepad picture and white disc, for the key and
  // pad diagrams.
  TexId pad = 0;
  TexId disc = 0;
};

// The layout of texts holding symbols the game's bitmap font lacks, which
// the bitmap font's owner provides.
class SymbolText {
 public:
  virtual ~SymbolText() = default;
  // One line with inline symbols at `px` pixels.
  virtual Image line(std::string_view text, std::uint32_t px, Rgb color) const = 0;
  virtual std::vector<std::string> wrap(std::string_view text, std::uint32_t px, float max_width) const = 0;
};

enum class Align : std::uint8_t { kLeft = 0, kCenter = 1, kRight = 2 };

// Base pixel sizes of the size classes 0 (small), 1 (normal) and 2 (large).
inline constexpr std::array<float, 3> kTextBaseSizes{6.0f, 10.0f, 15.0f};

// A byte colour as the renderer's linear colour: (byte / 255) ^ 2.2.
float srgb_to_linear(std::uint8_t byte);
Color linear_color(Rgb rgb, float alpha = 1.0f);

// Whether a text holds one of the characters « ± ² ½ × – → − that the game's
// bitmap font lacks.
bool has_missing_symbols(std::string_view text);

// The frame of a window around `rect` (in units of `unit` window pixels from
// the origin): eight pieces of the framed skin at 8 units, or four one-unit
// lines of the white texture.
void frame_sprites(Sprites& out, const WindowSkin& skin, float ox, float oy, float unit, Rect rect, Color color);

class Canvas {
 public:
  Canvas(Sprites& sprites, GpuDevice& gpu, const Font& font, Textures& textures, const WindowSkin& skin, float scale,
         const SymbolText* symbols = nullptr)
      : sprites_(sprites), gpu_(gpu), font_(font), textures_(textures), skin_(skin), scale_(scale), symbols_(symbols) {}

  float scale() const { return scale_; }
  Sprites& sprites() { return sprites_; }
  Textures& textures() { return textures_; }
  GpuDevice& gpu() { return gpu_; }
  const Font& font() const { return font_; }
  const WindowSkin& skin() const { return skin_; }

  // The pixel size of a size class's texts: max(round(base × scale / 12), 1).
  std::uint32_t class_px(int size_class) const;
  TexId text_tex(std::string_view text, int size_class, Rgb color);
  // One sprite of the text at (x, y), aligned on x; gives its width in
  // layout units (0 for an empty text, which draws nothing).
  float text(std::string_view text, float x, float y, int size_class, Rgb color, Align align, float alpha);
  void panel(Rect rect, Color color);
  std::vector<std::string> wrap(std::string_view text, int size_class, float width);
  // The width of a text at a size class, in layout units.
  float text_width(std::string_view text, int size_class) const;
  // The background, then the part `fraction` (clamped to 0..1, NaN as 0) of
  // the rect in the colour.
  void gauge(Rect rect, float fraction, Rgb color);
  // The text, or its longest prefix of whole code points followed by "…"
  // that fits `max_width`; nothing when none fits (see `fitted_text`).
  void text_fitted(std::string_view text, float x, float y, float max_width, int size_class, Rgb color);
  // The arrows of a list showing entries first .. first + visible of total.
  void scroll_arrows(Rect rect, std::size_t first, std::size_t visible, std::size_t total, double time);
  void image_with_hole(TexId texture, Rect rect, std::array<float, 4> uv, Color color, std::optional<Rect> hole);

  // A sprite with its rect in layout units.
  void push(TexId texture, Rect rect, Color color, std::array<float, 4> uv = kFullUv);

 private:
  Sprites& sprites_;
  GpuDevice& gpu_;
  const Font& font_;
  Textures& textures_;
  const WindowSkin& skin_;
  float scale_;
  const SymbolText* symbols_;
};

// The text at pixel size `px` when it is no wider than `max_width` pixels,
// else its longest prefix of whole code points followed by "…" that is; empty
// when not even one code point and "…" fit.
std::string fitted_text(const Font& font, std::string_view text, float px, float max_width);

}  // namespace lumo::gfx
