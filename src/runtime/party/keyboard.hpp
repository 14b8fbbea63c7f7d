// The on-screen keyboard of the name entry: keys and pages read from a
// cfgbin table, the cursor moved over the page's grid, keys pressed and
// touched. Entries of id 101 are keys (code, x, y, text, alternate text,
// kind, extra[, span]); entries of id 103 are pages (id, columns, rows, then
// the cells row by row: a key code, -1 empty, -2 covered by the key to the left).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/cfgbin.hpp"
#include "runtime/assets.hpp"

namespace lumo::party {

struct KeyboardKey {
  std::string text;
  std::string alt_text;
  std::int32_t code = 0;
  float x = 0;
  float y = 0;
  std::int32_t kind = 0;
  std::int32_t extra = 0;  // 15: a wide key, 24 pixels a cell
  std::int32_t span = 1;   // cells wide, at least 1
  friend bool operator==(const KeyboardKey&, const KeyboardKey&) = default;
};

struct KeyboardPage {
  std::vector<std::int32_t> cells;
  std::int64_t columns = 0;
  std::int64_t rows = 0;
  std::int32_t id = 0;
  friend bool operator==(const KeyboardPage&, const KeyboardPage&) = default;
};

// What pressing a key did.
enum class KeyOutcome : std::uint8_t { Typed, Erased, End, SetChanged, Nothing };

// The display text of a string value; empty for any other value or none.
std::string layout_text(const formats::cfgbin::Value* value);

struct KeyboardLayout {
  std::vector<KeyboardKey> keys;
  std::vector<KeyboardPage> pages;
  std::size_t column = 0;
  std::size_t row = 0;
  std::int32_t set = 1;
  bool shift = false;

  // The layout of the table at `path`; none when it cannot be read, holds a
  // malformed key, or has no key or no page.
  static std::optional<KeyboardLayout> load(const Assets& assets, std::string_view path);
  static std::optional<KeyboardLayout> from_table(const formats::CfgBin& table);

  std::optional<KeyboardKey> key_at_cursor() const;
  // Moves the cursor by (dx, dy) to the next key, skipping empty cells and,
  // sideways, the cells of the same wide key; false, and nothing moves, when
  // no key lies that way or the move is (0, 0).
  bool step(std::int32_t dx, std::int32_t dy);
  // Applies the key under the cursor to `name`, at most `limit` code points
  // typed (a key of several characters may pass it); the flag says whether
  // text was added or a character erased.
  std::pair<KeyOutcome, bool> press(std::string& name, std::size_t limit);
  // Puts the cursor on the key whose touch area holds the lower-screen point.
  bool point(float x, float y);

  friend bool operator==(const KeyboardLayout&, const KeyboardLayout&) = default;

 private:
  const KeyboardPage* page() const;
  // The key code at (c, r) of the page, covered cells resolved to the left.
  std::optional<std::int32_t> code_at(const KeyboardPage& p, std::int64_t c, std::int64_t r) const;
  const KeyboardKey* key_of(std::int32_t code) const;
};

}  // namespace lumo::party
