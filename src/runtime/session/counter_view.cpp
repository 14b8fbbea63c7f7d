#include "runtime/session/counter_view.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "config/tr.hpp"
#include "runtime/gfx/list_window.hpp"

namespace lumo::session {

gfx::Rect counter_list_rect(float w, float message_top, std::size_t rows, float line, float u) {
  const float width = std::max(0.45f * w, 0.0f);
  const float height = static_cast<float>(std::min(rows, COUNTER_ROWS)) * line + 8.0f * u;
  const float x = std::max(w - width - 4.0f * u, 0.0f);
  const float y = std::max(message_top - height - 2.0f * u, 0.0f);
  return {x, y, width, height};
}

void draw_counter_list(gfx::Sprites& out, gfx::Textures& textures, gfx::GpuDevice& gpu, const gfx::Font& font,
                       gfx::TexId border, gfx::TexId fill, const CounterListView& view, float w, float message_top,
                       std::uint32_t text_px, float u) {
  if (view.rows.empty()) return;
  gfx::ListWindow list;
  list.entries.reserve(view.rows.size());
  for (const auto& [text, enabled] : view.rows) list.entries.push_back({text, {}, enabled});
  // A cursor past the rows (a list that shrank) marks the last one.
  list.cursor = std::min(view.cursor, view.rows.size() - 1);
  list.per_page = COUNTER_ROWS;
  const float line = 1.35f * static_cast<float>(text_px);
  const gfx::Rect rect = counter_list_rect(w, message_top, view.rows.size(), line, u);
  // A row too long for the window (a long name with its price) takes the
  // rows a smaller size, down to 8 pixels, rather than run out of the box.
  std::uint32_t px = text_px;
  const float room = rect[2] - 8.0f * u;
  const auto too_wide = [&](const gfx::ListEntry& e) {
    return font.width("▶ " + e.label, static_cast<float>(px)) > room;
  };
  while (px > 8 && std::ranges::any_of(list.entries, too_wide)) --px;
  gfx::draw_list_window(out, textures, gpu, font, border, fill, rect, list, px, u);
  if (!view.gold) return;
  // The gold window: one row, its label (the text before the amount's
  // placeholder) at the left and the amount at the right, level with the
  // list's last row.
  const std::string_view tpl = config::tr("Or : {gold}");
  const std::string_view label = tpl.substr(0, tpl.find("{gold}"));
  gfx::ListWindow gold;
  gold.entries.push_back(
      {std::string(label.substr(0, label.find_last_not_of(' ') + 1)), fmt::format("{} G", *view.gold), true});
  gold.cursor = gold.entries.size();  // no row marked
  const float height = line + 6.0f * u;
  const gfx::Rect at{4.0f * u, std::max(message_top - height - 2.0f * u, 0.0f), std::max(0.3f * w, 0.0f), height};
  gfx::draw_list_window(out, textures, gpu, font, border, fill, at, gold, text_px, u);
}

}  // namespace lumo::session
