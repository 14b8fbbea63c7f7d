/*
 * Builds a drawable snapshot of the keyboard from its state: it picks the page for the mode, finds
 * the key under the cursor in the matching grid, then lists the page's keys. Missing data shortens
 * the view instead of failing.
 */
#include "runtime/app/keyboard_view.hpp"

#include <algorithm>

#include "config/tr.hpp"

namespace lumo::app {
namespace {

std::string key_label(const KeyboardKey& key, const KeyboardState& state) {
  switch (key.kind) {
    case 0: {
      // The alternate labels show in the mode 2 − second (signed: a second
      // flag above 2 matches no mode).
      const bool alternate = std::int64_t{state.mode} == 2 - std::int64_t{state.second};
      // A `second` of 0 pairs with mode 2, and 1 with mode 1. A key without an alternate label
      // keeps its normal one.
      return alternate && !key.alt_label.empty() ? key.alt_label : key.label;
    }
    case 1: return std::string(config::tr("Verr"));
    case 2: return std::string(config::tr("Maj"));
    case 5: return std::string(config::tr("Eff"));
    default: return key.label;
  }
}

}  // namespace

std::optional<std::int32_t> key_under_cursor(const KeyboardGrid& grid, std::uint32_t column, std::uint32_t row) {
  // A column at or past the row's end would read the next row.
  if (column >= grid.row_length) return std::nullopt;
  const auto cell_at = [&](std::uint32_t c) -> std::optional<std::int32_t> {
    // Computed in 64 bits so that a large row cannot wrap round to a valid cell.
    const std::uint64_t index = std::uint64_t{row} * grid.row_length + c;
    if (index >= grid.cells.size()) return std::nullopt;
    return grid.cells[index];
  };
  // In a row 7, -2, -2 the cursor at column 2 walks left to key 7. Column 0 ends the walk, so it
  // never enters the previous row.
  auto cell = cell_at(column);
  while (cell && *cell == CELL_CONTINUES && column > 0) cell = cell_at(--column);
  if (!cell || *cell < 0) return std::nullopt;
  return cell;
}

std::optional<KeyboardView> keyboard_view(const KeyboardState& state, const CleanText& clean) {
  if (!state.typed) return std::nullopt;
  KeyboardView view;
  view.typed = *state.typed;
  if (const auto prompt = state.texts.find(14); prompt != state.texts.end()) view.prompt = clean(prompt->second);
  if (!state.layout) return view;
  const KeyboardLayout& layout = *state.layout;

  // Modes other than 4 and 8 share page 3.
  const std::uint32_t shown = state.mode == 4 || state.mode == 8 ? state.mode : 3;
  const auto page = std::ranges::find(layout.pages, shown, &KeyboardPage::number);
  if (page == layout.pages.end()) return view;
  std::vector<std::int32_t> on_page = page->keys;
  on_page.erase(std::unique(on_page.begin(), on_page.end()), on_page.end());

  std::optional<std::int32_t> highlighted;
  // Grids are matched by the page's position in the list, not by its number.
  const auto page_index = static_cast<std::size_t>(page - layout.pages.begin());
  if (page_index < layout.grids.size())
    highlighted = key_under_cursor(layout.grids[page_index], state.column, state.row);

  for (const KeyboardKey& key : layout.keys) {
    if (std::ranges::find(on_page, key.number) == on_page.end()) continue;
    // Three cells give a width of 72 in style 15 and 48 otherwise. An empty `highlighted` equals
    // no key number.
    view.keys.push_back({.label = key_label(key, state),
                         .x = key.x,
                         .y = key.y,
                         .width = std::uint64_t{key.cells} * (key.style == 15 ? 24U : 16U),
                         .height = 16,
                         .highlighted = highlighted == key.number});
  }
  return view;
}

}  // namespace lumo::app
