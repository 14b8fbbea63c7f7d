// The choice list of an open town counter, drawn as the services' list
// window above the message window: its rows a page of eight at a time, the
// cursor's row marked, disabled rows dimmed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/gfx/device.hpp"
#include "runtime/gfx/font.hpp"
#include "runtime/gfx/sprite.hpp"
#include "runtime/gfx/textures.hpp"

namespace lumo::session {

// Rows a page of a counter's list.
inline constexpr std::size_t COUNTER_ROWS = 8;

struct CounterListView {
  std::vector<std::pair<std::string, bool>> rows;  // text, enabled
  std::size_t cursor = 0;
  // The party's gold, shown in its own window beside the list; none hides it.
  std::optional<std::uint32_t> gold;
  friend bool operator==(const CounterListView&, const CounterListView&) = default;
};

// Where the list stands in a W × H window: at the right, above the message
// window whose top is `message_top`, sized for `rows` rows of `line` pixels.
gfx::Rect counter_list_rect(float w, float message_top, std::size_t rows, float line, float u);

// Appends the list's sprites, and the gold window at the left when the view
// has the gold; nothing for a list without rows.
void draw_counter_list(gfx::Sprites& out, gfx::Textures& textures, gfx::GpuDevice& gpu, const gfx::Font& font,
                       gfx::TexId border, gfx::TexId fill, const CounterListView& view, float w, float message_top,
                       std::uint32_t text_px, float u);

}  // namespace lumo::session
