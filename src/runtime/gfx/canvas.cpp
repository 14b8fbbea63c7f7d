/*
 * Appends sprites to a caller's list in call order, turning layout units into window pixels with
 * one scale. Text goes from a size class to a pixel size, then to the font's own size, which
 * measuring, wrapping and drawing all derive in the same way. Texts with symbols the bitmap font
 * lacks go through `SymbolText` when one is given. Pictures, gauges and arrows pass through
 * `push`, while texts are appended directly because their textures are already measured in pixels.
 */
#include "runtime/gfx/canvas.hpp"

#include <algorithm>
#include <cmath>

#include "core/checked.hpp"

namespace lumo::gfx {

namespace {

constexpr std::string_view kEllipsis = "…";
constexpr std::array<std::string_view, 8> kMissingSymbols{"«", "±", "²", "½", "×", "–", "→", "−"};

// A byte that continues a UTF-8 sequence: no prefix is cut before it.
bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

float clamp01(float v) { return v > 0.0f ? std::min(v, 1.0f) : 0.0f; }  // NaN gives 0

}  // namespace

float srgb_to_linear(std::uint8_t byte) { return std::pow(static_cast<float>(byte) / 255.0f, 2.2f); }

// Alpha is passed on as it is; only the three colours go through the curve, where byte 128 becomes
// about 0.22.
Color linear_color(Rgb rgb, float alpha) {
  return {srgb_to_linear(rgb[0]), srgb_to_linear(rgb[1]), srgb_to_linear(rgb[2]), alpha};
}

// A plain byte search is enough: in valid UTF-8 a whole character never matches inside another.
bool has_missing_symbols(std::string_view text) {
  return std::any_of(kMissingSymbols.begin(), kMissingSymbols.end(),
                     [&](std::string_view s) { return text.find(s) != std::string_view::npos; });
}

void frame_sprites(Sprites& out, const WindowSkin& skin, float ox, float oy, float unit, Rect rect, Color color) {
  const auto put = [&](TexId tex, float x, float y, float w, float h, std::array<float, 4> uv) {
    out.push_back(Sprite{tex, {ox + x * unit, oy + y * unit, w * unit, h * unit}, color, uv});
  };
  const auto [x, y, w, h] = rect;
  if (skin.frame) {
    const auto& t = *skin.frame;
    constexpr std::array<float, 4> kAcross{0.375f, 0.0f, 0.625f, 1.0f};  // the middle quarter of an edge
    constexpr std::array<float, 4> kDown{0.0f, 0.375f, 1.0f, 0.625f};
    put(t[0], x, y, 8, 8, kFullUv);
    // Edges fill what the 8-unit corners leave: a rect 100 units wide gets edges of 84. A framed
    // rect therefore needs at least 16 units each way.
    put(t[1], x + 8, y, w - 16, 8, kAcross);
    put(t[2], x + w - 8, y, 8, 8, kFullUv);
    put(t[3], x + w - 8, y + 8, 8, h - 16, kDown);
    put(t[4], x + w - 8, y + h - 8, 8, 8, kFullUv);
    put(t[5], x + 8, y + h - 8, w - 16, 8, kAcross);
    put(t[6], x, y + h - 8, 8, 8, kFullUv);
    put(t[7], x, y + 8, 8, h - 16, kDown);
  } else {
    put(skin.white, x, y, w, 1, kFullUv);
    put(skin.white, x, y + h - 1, w, 1, kFullUv);
    put(skin.white, x, y, 1, h, kFullUv);
    put(skin.white, x + w - 1, y, 1, h, kFullUv);
  }
}

void Canvas::push(TexId texture, Rect rect, Color color, std::array<float, 4> uv) {
  sprites_.push_back(
      Sprite{texture, {rect[0] * scale_, rect[1] * scale_, rect[2] * scale_, rect[3] * scale_}, color, uv});
}

std::uint32_t Canvas::class_px(int size_class) const {
  // A class outside 0..2 takes the nearest one, which also keeps the index in the array.
  const float base = kTextBaseSizes[static_cast<std::size_t>(std::clamp(size_class, 0, 2))];
  // At scale 24 the normal class gives 10 × 24 / 12 = 20 pixels. The minimum of 1 keeps a tiny
  // scale from asking for size 0.
  return std::max(core::saturating_cast<std::uint32_t>(std::round(base * scale_ / 12.0f)), 1u);
}

namespace {

// The texture size of a class's pixel size: the font is asked for px × 12 / 1.15.
std::uint32_t font_size_of(std::uint32_t px) {
  // 20 pixels ask for about 208.7 before the cast. Measuring with any other size would not match
  // the texture that `text_tex` makes.
  return core::saturating_cast<std::uint32_t>(static_cast<float>(px) * 12.0f / 1.15f);
}

}  // namespace

TexId Canvas::text_tex(std::string_view text, int size_class, Rgb color) {
  const std::uint32_t px = class_px(size_class);
  const std::uint32_t size = font_size_of(px);
  if (symbols_ != nullptr && font_.is_bitmap() && has_missing_symbols(text)) {
    // The line is laid out at `px` but keyed by the font size; that size grows by about 10 per
    // pixel, so neighbouring pixel sizes do not share a picture.
    return textures_.text_image(gpu_, TextKey{std::string(text), size, color, 1}, Sampler::nearest(),
                                [&] { return symbols_->line(text, px, color); });
  }
  return textures_.text(gpu_, font_, text, size, color);
}

float Canvas::text(std::string_view text, float x, float y, int size_class, Rgb color, Align align, float alpha) {
  // The negated test refuses a NaN scale as well as zero, which the final division relies on.
  if (text.empty() || !(scale_ > 0.0f)) return 0.0f;
  const TexId tex = text_tex(text, size_class, color);
  const auto& t = textures_.get(tex);
  const auto tw = static_cast<float>(t.width);
  // Alignment uses the texture's real width in pixels, before rounding: a 101-pixel text centred
  // on x = 100 at scale 2 starts at 149.5, rounded to 150.
  float left = x * scale_;
  if (align == Align::kCenter) left -= tw / 2.0f;
  if (align == Align::kRight) left -= tw;
  // Whole-pixel corners and the texture's own size keep glyphs from being resampled. The tint is
  // white because the texture was already made in the text's colour.
  sprites_.push_back(Sprite{
      tex, {std::round(left), std::round(y * scale_), tw, static_cast<float>(t.height)}, {1, 1, 1, alpha}, kFullUv});
  return tw / scale_;
}

void Canvas::panel(Rect rect, Color color) { frame_sprites(sprites_, skin_, 0.0f, 0.0f, scale_, rect, color); }

float Canvas::text_width(std::string_view text, int size_class) const {
  if (!(scale_ > 0.0f)) return 0.0f;
  return font_.width(text, static_cast<float>(font_size_of(class_px(size_class)))) / scale_;
}

std::vector<std::string> Canvas::wrap(std::string_view text, int size_class, float width) {
  const std::uint32_t px = class_px(size_class);
  // Must stay the same test as in `text_tex`, or lines would be broken by one layout and drawn by
  // the other.
  if (symbols_ != nullptr && font_.is_bitmap() && has_missing_symbols(text)) {
    return symbols_->wrap(text, px, width * scale_);
  }
  return font_.wrap(text, static_cast<float>(font_size_of(px)), width * scale_);
}

void Canvas::gauge(Rect rect, float fraction, Rgb color) {
  push(skin_.white, rect, linear_color({30, 34, 62}));
  push(skin_.white, {rect[0], rect[1], rect[2] * clamp01(fraction), rect[3]}, linear_color(color));
}

std::string fitted_text(const Font& font, std::string_view text, float px, float max_width) {
  const auto fits = [&](float width) { return width <= max_width; };
  // A longer prefix is never narrower: each walk stops at the first prefix
  // that does not fit, so a text costs what is drawn of it, not its length.
  bool whole = false;
  // Returning false ends the walk, so `whole` becomes true only if every prefix up to the full
  // text fitted.
  font.prefix_widths(text, {}, px, [&](std::size_t end, float width) {
    if (!fits(width)) return false;
    whole = end == text.size();
    return true;
  });
  if (whole) return std::string(text);
  // The longest prefix that ends before a byte starting a code point, with
  // "…" after it; a lone "…" says nothing.
  std::size_t cut = 0;
  // These widths include the "…". The full length is refused first, since the text alone is
  // already too wide and `text[end]` would lie past its end.
  font.prefix_widths(text, kEllipsis, px, [&](std::size_t end, float width) {
    if (end == text.size() || !fits(width)) return false;
    // With "aé" the prefix of 2 bytes ends inside the é, so `cut` stays at 1.
    if (end > 0 && !continuation(text[end])) cut = end;
    return true;
  });
  if (cut == 0) return {};
  return std::string(text.substr(0, cut)) + std::string(kEllipsis);
}

void Canvas::text_fitted(std::string_view text, float x, float y, float max_width, int size_class, Rgb color) {
  if (text.empty() || !(scale_ > 0.0f)) return;
  const auto size = static_cast<float>(font_size_of(class_px(size_class)));
  const std::string shown = fitted_text(font_, text, size, max_width * scale_);
  // Leaving here avoids making a texture for an empty string.
  if (shown.empty()) return;
  const TexId tex = text_tex(shown, size_class, color);
  const auto& t = textures_.get(tex);
  sprites_.push_back(Sprite{
      tex,
      {std::round(x * scale_), std::round(y * scale_), static_cast<float>(t.width), static_cast<float>(t.height)},
      kWhiteColor,
      kFullUv});
}

void Canvas::scroll_arrows(Rect rect, std::size_t first, std::size_t visible, std::size_t total, double time) {
  // The arrows move one unit outwards for the second half of every 0.5 of `time`: 1.3 doubles to
  // 2.6, whose fraction 0.6 gives the shift. A time that is not finite keeps them still.
  const double twice = 2.0 * time;
  const bool up_phase = std::isfinite(twice) ? twice - std::floor(twice) < 0.5 : true;
  const float shift = up_phase ? 0.0f : 1.0f;
  const auto [x, y, w, h] = rect;
  if (first > 0) push(skin_.up_arrow, {x + w / 2 - 4, y - 1 - shift, 8, 8}, kWhiteColor);
  // Testing `first < total` beforehand keeps the unsigned subtraction from wrapping, and `first +
  // visible` is never formed, so it cannot overflow. With first 3, visible 5 and total 8 the end
  // is shown and no arrow appears.
  if (first < total && visible < total - first)
    push(skin_.down_arrow, {x + w / 2 - 4, y + h - 7 + shift, 8, 8}, kWhiteColor);
}

void Canvas::image_with_hole(TexId texture, Rect rect, std::array<float, 4> uv, Color color, std::optional<Rect> hole) {
  if (!hole) {
    push(texture, rect, color, uv);
    return;
  }
  const auto [x, y, w, h] = rect;
  // Refuses empty and NaN sizes: the pieces divide by w and h, and `std::clamp` needs its low
  // bound no higher than its high one.
  if (!(w > 0.0f) || !(h > 0.0f)) return;
  // The hole is clipped to the picture: no piece reaches outside the rect.
  const auto cx = [&](float v) { return std::clamp(v, x, x + w); };
  const auto cy = [&](float v) { return std::clamp(v, y, y + h); };
  // A hole wholly outside collapses onto an edge, and the pieces then cover the full picture.
  const float hx0 = cx((*hole)[0]);
  const float hx1 = cx((*hole)[0] + (*hole)[2]);
  const float hy0 = cy((*hole)[1]);
  const float hy1 = cy((*hole)[1] + (*hole)[3]);
  const auto piece = [&](float x0, float y0, float x1, float y1) {
    if (!(x1 - x0 > 0.0f) || !(y1 - y0 > 0.0f)) return;
    // Each piece keeps its share of the picture: in a rect from 0 to 100 with u from 0 to 1, x =
    // 60 samples 0.6.
    const auto u = [&](float px) { return uv[0] + (uv[2] - uv[0]) * (px - x) / w; };
    const auto v = [&](float py) { return uv[1] + (uv[3] - uv[1]) * (py - y) / h; };
    push(texture, {x0, y0, x1 - x0, y1 - y0}, color, {u(x0), v(y0), u(x1), v(y1)});
  };
  // Above and below take the full width, left and right only the hole's rows, so no two pieces
  // overlap and a translucent picture is not blended twice.
  piece(x, y, x + w, hy0);      // above
  piece(x, hy1, x + w, y + h);  // below
  piece(x, hy0, hx0, hy1);      // left
  piece(hx1, hy0, x + w, hy1);  // right
}

}  // namespace lumo::gfx
