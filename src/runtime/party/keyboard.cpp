/*
 * Loads an on-screen keyboard from a table and runs its cursor, typing and pointing. A page is a
 * grid of key codes: code_at() turns a cell into a code and key_of() turns the code into a key,
 * and moving, pressing and pointing all build on that grid. The shared state is the key set, the
 * shift flag and the cursor cell. The set decides which page is in use, so changing it can change
 * what lies under the cursor.
 */
#include "runtime/party/keyboard.hpp"

#include <algorithm>
#include <variant>

#include "core/utf8.hpp"
#include "runtime/battle/data/data.hpp"
#include "runtime/text/layout.hpp"

namespace lumo::party {

namespace {

constexpr std::uint16_t kKeyEntry = 101;
constexpr std::uint16_t kPageEntry = 103;
constexpr std::int32_t kWideExtra = 15;

const formats::cfgbin::Int* int_at(const formats::Entry& e, std::size_t k) {
  // Null stands both for a position past the end and for a value of another type, so callers need
  // one check.
  return k < e.values.size() ? std::get_if<formats::cfgbin::Int>(&e.values[k]) : nullptr;
}

std::int32_t as_signed(const formats::cfgbin::Int& v) { return static_cast<std::int32_t>(v.value); }

// The number of code points of a UTF-8 text.
std::size_t length(std::string_view s) { return core::code_points(s).size(); }

}  // namespace

std::string layout_text(const formats::cfgbin::Value* value) {
  const auto* s = value == nullptr ? nullptr : std::get_if<formats::cfgbin::Str>(value);
  // A missing value, one that is not a string and a string without bytes all give an empty text.
  if (s == nullptr || !s->bytes) return {};
  return text::clean(battle::data::game_text(*s->bytes));
}

std::optional<KeyboardLayout> KeyboardLayout::load(const Assets& assets, std::string_view path) {
  const auto bytes = assets.read(path);
  if (!bytes) return std::nullopt;
  const auto table = formats::CfgBin::parse(*bytes);
  if (!table) return std::nullopt;
  return from_table(*table);
}

std::optional<KeyboardLayout> KeyboardLayout::from_table(const formats::CfgBin& table) {
  KeyboardLayout layout;
  for (const auto& e : table.entries) {
    if (e.id == kKeyEntry) {
      const auto* code = int_at(e, 0);
      const auto* x = int_at(e, 1);
      const auto* y = int_at(e, 2);
      const auto* kind = int_at(e, 5);
      const auto* extra = int_at(e, 6);
      // One malformed key entry rejects the whole layout, while a page entry that is too short is
      // merely skipped.
      if (code == nullptr || x == nullptr || y == nullptr || e.values.size() < 7 || kind == nullptr || extra == nullptr)
        return std::nullopt;
      KeyboardKey k;
      k.code = as_signed(*code);
      // Positions are signed in the table.
      k.x = static_cast<float>(as_signed(*x));
      k.y = static_cast<float>(as_signed(*y));
      k.text = layout_text(&e.values[3]);
      k.alt_text = layout_text(&e.values[4]);
      k.kind = as_signed(*kind);
      k.extra = as_signed(*extra);
      // The eighth value is optional. A span below 1 is raised to 1, so that point() always has a
      // width to hit.
      const auto* span = int_at(e, 7);
      k.span = span == nullptr ? 1 : std::max(as_signed(*span), 1);
      layout.keys.push_back(std::move(k));
    } else if (e.id == kPageEntry) {
      std::vector<std::int32_t> ints;
      for (const auto& v : e.values)
        if (const auto* i = std::get_if<formats::cfgbin::Int>(&v)) ints.push_back(as_signed(*i));
      // The first three integers are id, columns and rows. The check also keeps begin() + 3 below
      // within the list.
      if (ints.size() < 3) continue;
      KeyboardPage p;
      p.id = ints[0];
      p.columns = ints[1];
      p.rows = ints[2];
      p.cells.assign(ints.begin() + 3, ints.end());
      layout.pages.push_back(std::move(p));
    }
  }
  if (layout.keys.empty() || layout.pages.empty()) return std::nullopt;
  return layout;
}

const KeyboardPage* KeyboardLayout::page() const {
  // Only sets 4 and 8 have a page of their own; every other set, 1 and 2 among them, uses page 3.
  const std::int32_t wanted = set == 4 ? 4 : set == 8 ? 8 : 3;
  const auto it = std::find_if(pages.begin(), pages.end(), [&](const KeyboardPage& p) { return p.id == wanted; });
  return it == pages.end() ? nullptr : &*it;
}

std::optional<std::int32_t> KeyboardLayout::code_at(const KeyboardPage& p, std::int64_t c, std::int64_t r) const {
  if (p.columns <= 0 || p.rows <= 0 || c < 0 || r < 0 || c >= p.columns || r >= p.rows) return std::nullopt;
  // A cell of -2 belongs to the key on its left, so the search walks left within the row until it
  // meets a code; -1 is an empty cell. In a row of 65, -2, -2, -1 the first three columns give 65
  // and the last gives nothing.
  for (; c >= 0; --c) {
    const std::int64_t index = r * p.columns + c;  // in bounds: both below the page's size
    // A page can store fewer cells than its columns and rows promise.
    if (index >= static_cast<std::int64_t>(p.cells.size())) return std::nullopt;
    const std::int32_t v = p.cells[static_cast<std::size_t>(index)];
    if (v == -1) return std::nullopt;
    if (v != -2) return v;
  }
  return std::nullopt;
}

const KeyboardKey* KeyboardLayout::key_of(std::int32_t code) const {
  const auto it = std::find_if(keys.begin(), keys.end(), [&](const KeyboardKey& k) { return k.code == code; });
  return it == keys.end() ? nullptr : &*it;
}

std::optional<KeyboardKey> KeyboardLayout::key_at_cursor() const {
  const KeyboardPage* p = page();
  if (p == nullptr) return std::nullopt;
  const auto code = code_at(*p, static_cast<std::int64_t>(column), static_cast<std::int64_t>(row));
  if (!code) return std::nullopt;
  const KeyboardKey* k = key_of(*code);
  if (k == nullptr) return std::nullopt;
  return *k;
}

bool KeyboardLayout::step(std::int32_t dx, std::int32_t dy) {
  // Without a move there is no next cell: Left with Right, or Up with Down.
  if (dx == 0 && dy == 0) return false;
  const KeyboardPage* p = page();
  if (p == nullptr || p->columns <= 0 || p->rows <= 0) return false;
  const auto from = code_at(*p, static_cast<std::int64_t>(column), static_cast<std::int64_t>(row));
  // Works on copies, so a move that finds no key leaves the cursor where it was.
  std::int64_t c = static_cast<std::int64_t>(column);
  std::int64_t r = static_cast<std::int64_t>(row);
  while (true) {
    c += dx;
    r += dy;
    if (c < 0 || r < 0 || c >= p->columns || r >= p->rows) return false;
    // Past the stored cells every cell is empty, and a forward move only goes further.
    if (dx >= 0 && dy >= 0 && r * p->columns + c >= static_cast<std::int64_t>(p->cells.size())) return false;
    const auto here = code_at(*p, c, r);
    // Empty cells are jumped over, and a sideways move also passes the remaining cells of the key
    // it started on. In a row of 65, -2, 66, Right from column 0 lands on column 2, and Left from
    // there goes back to column 0, because the loop below slides to the key's first cell.
    if (!here || (dy == 0 && here == from)) continue;
    while (c > 0 && code_at(*p, c - 1, r) == here) --c;
    column = static_cast<std::size_t>(c);
    row = static_cast<std::size_t>(r);
    return true;
  }
}

// The bool of the result tells whether the name changed; the outcome alone does not, since a
// refused key also gives Typed.
std::pair<KeyOutcome, bool> KeyboardLayout::press(std::string& name, std::size_t limit) {
  const auto key = key_at_cursor();
  if (!key) return {KeyOutcome::Nothing, false};
  const auto page_check = [&] {
    const KeyboardPage* p = page();
    // The new page may have no key at the old cursor cell; the cursor then returns to the first
    // cell.
    if (p == nullptr || !code_at(*p, static_cast<std::int64_t>(column), static_cast<std::int64_t>(row))) {
      column = 0;
      row = 0;
    }
  };
  switch (key->kind) {
    case 0: {
      // The alternate text applies in set 2 without shift, or in set 1 with shift. A key without
      // one types its normal text.
      const bool alternate = set == 2 - (shift ? 1 : 0) && !key->alt_text.empty();
      const std::string& typed = alternate ? key->alt_text : key->text;
      // The limit counts code points, not bytes, so an accented letter of two bytes uses one
      // place. Texts containing '<' are not typed.
      if (typed.empty() || typed.find('<') != std::string::npos || length(name) >= limit)
        return {KeyOutcome::Typed, false};
      name += typed;
      // Shift lasts for one typed key; a refused key returns above and leaves it on.
      shift = false;
      return {KeyOutcome::Typed, true};
    }
    case 1:
      set = set == 2 ? 1 : 2;
      shift = false;
      return {KeyOutcome::SetChanged, false};
    case 2:
      set = 1;
      shift = !shift;
      return {KeyOutcome::SetChanged, false};
    case 3:
    case 4:
    case 7:
      set = key->kind == 3 ? 1 : key->kind == 4 ? 4 : 8;
      shift = false;
      // Must follow the change of set, because page() chooses by it.
      page_check();
      return {KeyOutcome::SetChanged, false};
    case 5: {
      // Erasing works on code points, so a character of several bytes goes as a whole and the name
      // stays valid UTF-8.
      std::u32string cps = core::code_points(name);
      if (cps.empty()) return {KeyOutcome::Erased, false};
      cps.pop_back();
      name.clear();
      for (const char32_t c : cps) core::append_utf8(name, c);
      return {KeyOutcome::Erased, true};
    }
    case 6: return {KeyOutcome::End, false};
    default: return {KeyOutcome::Nothing, false};
  }
}

bool KeyboardLayout::point(float x, float y) {
  const KeyboardPage* p = page();
  if (p == nullptr || p->columns <= 0 || p->rows <= 0) return false;
  // Only the stored cells can hold keys: a page claiming a huge grid costs no more than its cells.
  const auto stored = static_cast<std::int64_t>(p->cells.size());
  for (std::int64_t r = 0; r < p->rows && r * p->columns < stored; ++r) {
    for (std::int64_t c = 0; c < p->columns && r * p->columns + c < stored; ++c) {
      const auto code = code_at(*p, c, r);
      // Only the first cell of a key is tested, so the cursor lands on the same cell that step()
      // would choose.
      if (!code || (c > 0 && code_at(*p, c - 1, r) == code)) continue;
      const KeyboardKey* k = key_of(*code);
      if (k == nullptr) continue;
      // The width is per unit of span: a span of 2 covers 32, or 48 for a wide key.
      const float w = k->extra == kWideExtra ? 24.0F : 16.0F;
      // Left and top edges belong to the key, right and bottom edges do not, so keys that touch
      // never both match a point.
      if (x >= k->x && x < k->x + static_cast<float>(k->span) * w && y >= k->y && y < k->y + 16.0F) {
        column = static_cast<std::size_t>(c);
        row = static_cast<std::size_t>(r);
        return true;
      }
    }
  }
  return false;
}

}  // namespace lumo::party
