// The framed, paged list of the battle's command menus and the town
// services, and the rectangle of the message window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "runtime/gfx/device.hpp"
#include "runtime/gfx/font.hpp"
#include "runtime/gfx/sprite.hpp"
#include "runtime/gfx/textures.hpp"

namespace lumo::gfx {

struct ListEntry {
  std::string label;
  std::string right;  // empty for none
  bool enabled = true;
};

struct ListWindow {
  std::vector<ListEntry> entries;
  std::optional<std::string> title;
  std::optional<std::string> footer;
  std::size_t cursor = 0;
  std::size_t per_page = 1;  // 0 counts as 1
  bool focused = true;       // false for a list shown behind another one
};

// Appends the window's sprites: border and fill over `rect` (window pixels),
// title and separator, page counter and arrows, rows, highlight bar, footer.
// Texts are drawn at `text_px` pixels at their own size; `u` is the unit of
// margins and lines.
void draw_list_window(Sprites& out, Textures& textures, GpuDevice& gpu, const Font& font, TexId border, TexId fill,
                      Rect rect, const ListWindow& list, std::uint32_t text_px, float u);

// The parts of the touch pad that the message window keeps clear of, in
// window pixels (the touch insets of the screen state).
struct PadBands {
  bool shown = false;     // the pad is on screen
  float left = 0.0f;      // band of the stick cluster along the left edge
  float right = 0.0f;     // band of the face buttons along the right edge
  float bottom = 0.0f;    // band of the stick along the bottom edge
  float corner_x = 0.0f;  // just right of the left shoulder button
};

// The message window's rectangle in a W × H window: at the bottom between
// the pad's bands, or at the top when less than 40 % of the width is left there.
Rect text_window_rect(float w, float h, const PadBands& pad);

}  // namespace lumo::gfx
