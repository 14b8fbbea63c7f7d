// The controls page's two diagrams: a stylised gamepad whose bound buttons
// glow and pulse, and a six-row keyboard whose bound keys are highlighted and
// labelled; the gamepad picture they draw; and the paragraph of the
// launcher's pages.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "runtime/gfx/canvas.hpp"
#include "runtime/gfx/image.hpp"

namespace lumo::gfx {

// The gamepad field is 176 × 100 pad pixels; the picture has four pixels to one.
inline constexpr std::uint32_t kPadImageWidth = 704;
inline constexpr std::uint32_t kPadImageHeight = 400;

Image build_pad_image();

// Where a bound pad button glows: centre and radius in pad pixels; none for
// a name the pad does not know.
struct PadSpot {
  float x = 0.0f;
  float y = 0.0f;
  float r = 0.0f;
};
std::optional<PadSpot> pad_button_spot(std::string_view button);

// The pad picture over (x, y, width, width × 100 / 176) with a pulsing glow on
// each bound button; `time` in seconds.
void draw_pad_diagram(Canvas& canvas, float x, float y, float width, std::span<const std::string> bound_buttons,
                      double time);

// The keyboard over (x, y, width, 6 × width / 15); gives its height.
float draw_keyboard(Canvas& canvas, float x, float y, float width, std::span<const std::string> bound_keys,
                    bool azerty);

// The full and the short label of a key cap; both empty for a key without one.
std::pair<std::string, std::string> key_cap_labels(std::string_view name, bool azerty);

void draw_key_cap(Canvas& canvas, std::span<const std::string> bound_keys, bool azerty, std::string_view name,
                  Rect rect);

// Wrapped texts of the launcher's pages, `width` wide from `left`, one line
// every `line_height` layout units.
struct Paragraph {
  float width = 0.0f;
  float left = 0.0f;
  float line_height = 0.0f;

  // Draws the text from `top`; gives the y just below it. With a `bottom`,
  // the lines that would reach below it are left out and the last line drawn
  // ends in "…" to say so.
  float draw(Canvas& canvas, std::string_view text, float top, Rgb color,
             std::optional<float> bottom = std::nullopt) const;
  // How many lines the text takes (a word wider than the paragraph is broken
  // between its characters).
  std::size_t lines(Canvas& canvas, std::string_view text) const;
};

// The paragraph operation of the launcher's pages: `paragraph.draw`.
inline float draw_paragraph(const Paragraph& paragraph, Canvas& canvas, std::string_view text, float top, Rgb color) {
  return paragraph.draw(canvas, text, top, color);
}

}  // namespace lumo::gfx
