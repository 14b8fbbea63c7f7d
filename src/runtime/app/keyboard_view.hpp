// The on-screen keyboard of the name entries as the drawing sees it: the typed
// text, the prompt, and the keys of the page shown with their places, sizes,
// labels and the highlight. The keyboard's state and layout belong to the
// menu that runs it; this only reads them.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumo::app {

// Cells of a grid: a key number, or one of these.
inline constexpr std::int32_t CELL_EMPTY = -1;
inline constexpr std::int32_t CELL_CONTINUES = -2;  // the key to the left goes on here

struct KeyboardKey {
  std::int32_t number = 0;
  std::uint8_t kind = 0;  // 0 a character, 1 caps lock, 2 shift, 3 and 4 labelled, 5 backspace
  std::string label;
  std::string alt_label;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint8_t style = 0;   // 15: wide cells
  std::uint32_t cells = 1;  // width in cells
};

struct KeyboardPage {
  std::uint32_t number = 0;
  std::vector<std::int32_t> keys;  // the key numbers that the page shows
};

struct KeyboardGrid {
  std::vector<std::int32_t> cells;  // row by row
  std::uint32_t row_length = 0;
};

struct KeyboardLayout {
  std::vector<KeyboardPage> pages;
  std::vector<KeyboardKey> keys;
  std::vector<KeyboardGrid> grids;  // one per page, in the order of `pages`
};

struct KeyboardState {
  std::optional<std::string> typed;  // nothing: no keyboard is open
  std::map<std::uint32_t, std::string> texts;
  std::optional<KeyboardLayout> layout;
  std::uint32_t column = 0;
  std::uint32_t row = 0;
  std::uint32_t mode = 0;
  std::uint8_t second = 0;  // with the mode, chooses the alternate labels
};

struct KeyView {
  std::string label;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint64_t width = 0;
  std::uint32_t height = 16;
  bool highlighted = false;
  friend bool operator==(const KeyView&, const KeyView&) = default;
};

struct KeyboardView {
  std::string typed;
  std::string prompt;
  std::vector<KeyView> keys;
};

// The text that a font can show: control codes of the game's texts removed.
using CleanText = std::function<std::string(std::string_view)>;

// The view of an open keyboard; nothing when no keyboard is open.
std::optional<KeyboardView> keyboard_view(const KeyboardState& state, const CleanText& clean);

// The key number under the cursor of a page's grid, going left over the cells
// where a key continues; nothing on an empty cell or outside the grid.
std::optional<std::int32_t> key_under_cursor(const KeyboardGrid& grid, std::uint32_t column, std::uint32_t row);

}  // namespace lumo::app
