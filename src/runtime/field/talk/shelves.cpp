/*
 * Turns the shelf the hero faces into the text to show, and tests whether he can board the moored
 * ship. assets_shelf chains the table's path, its parse and the lookup, and comes back empty at
 * the first that fails; shelf_text answers that with the standard text. Only shelf_text changes
 * the story's progress, so a second call for the same recipe book can give another text.
 */
#include "runtime/field/talk/shelves.hpp"

#include <cmath>
#include <limits>
#include <numbers>

#include "core/utf8.hpp"
#include "runtime/battle/data/data.hpp"
#include "runtime/map/cfg_value.hpp"

namespace lumo::field {
namespace {

// A number: an integer as i32, a real truncated with saturation, a string −1.
std::int32_t number(const formats::cfgbin::Value& v) {
  if (std::holds_alternative<formats::cfgbin::Str>(v)) return -1;
  return map::cfg::as_i32(&v);
}

std::optional<std::string> text(const formats::cfgbin::Value& v) {
  const auto* s = std::get_if<formats::cfgbin::Str>(&v);
  if (!s || !s->bytes) return std::nullopt;
  return battle::data::game_text(*s->bytes);
}

// The search resumes where the erased copy stood, so adjacent copies go too; `what` must not be
// empty, or the loop would never end.
void remove_all(std::string& s, std::string_view what) {
  for (auto at = s.find(what); at != std::string::npos; at = s.find(what, at)) s.erase(at, what.size());
}

}  // namespace

std::string shelf_table(std::string_view map_code) {
  std::string letter = "M";
  if (!map_code.empty()) {
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(map_code.data()), map_code.size());
    const auto seq = core::utf8_sequence_at(bytes);
    // A multi-byte first character is kept whole; without a sequence, the first byte alone is
    // taken.
    letter = std::string(map_code.substr(0, seq ? seq->length : 1));
  }
  return "data/scenario/htana" + letter + ".gp2/htana" + letter + "_<LG>.bin";
}

std::optional<ShelfRecord> shelf_in(const formats::CfgBin& table, std::int32_t map, std::int32_t shelf) {
  const formats::Entry* found = nullptr;
  for (const auto& e : table.entries) {
    // Values 0 to 6 are read unchecked below, so shorter entries must be dropped here.
    if (e.id != SHELF_ENTRY || e.values.size() < 7) continue;
    if (number(e.values[0]) == map && number(e.values[1]) == shelf) found = &e;
  }
  if (!found) return std::nullopt;
  const auto& v = found->values;
  ShelfRecord r{.recipe_book = number(v[2]) == 1,
                .book = number(v[3]),
                .plain = text(v[4]).value_or(std::string()),
                .first = text(v[5]),
                .again = text(v[6]),
                .recipes = {}};
  for (std::size_t k = 7; k < v.size(); ++k) r.recipes.push_back(number(v[k]));
  return r;
}

std::optional<ShelfRecord> assets_shelf(const Assets& assets, std::string_view map_code, std::int32_t map,
                                        std::int32_t shelf) {
  const auto bytes = assets.read(shelf_table(map_code));
  if (!bytes) return std::nullopt;
  const auto table = formats::CfgBin::parse(*bytes);
  if (!table) return std::nullopt;
  return shelf_in(*table, map, shelf);
}

float facing_gap(float a, float b) {
  constexpr float PI = std::numbers::pi_v<float>;
  // fmod keeps the sign of its dividend, hence the correction below: for a = -3 and b = 3 it gives
  // -2.858, raised to 3.425, and the gap is 0.283.
  const float d = std::fmod(a - b + PI, 2.0F * PI);
  return (d < 0.0F ? d + 2.0F * PI : d) - PI;
}

const map::Shelf* shelf_faced(std::span<const map::Shelf> shelves, map::Vec3 p, float facing) {
  for (const auto& s : shelves)
    if (s.zone.contains(p, 0.0F) && std::abs(facing_gap(facing, s.facing)) < SHELF_TOLERANCE) return &s;
  return nullptr;
}

std::string shelf_text(const std::optional<ShelfRecord>& record, scene::Progress& progress, std::string_view standard) {
  std::string out;
  if (!record) {
    out = standard;
  } else if (!record->recipe_book || !progress.global.contains(ALCHEMY_USED_FLAG)) {
    // No flag is set here, so a recipe book opened before the pot was used still has its first
    // reading ahead.
    out = record->plain;
  } else {
    // A book number whose flag falls outside the flag range reads as a plain book.
    const std::int64_t flag = std::int64_t{RECIPE_BOOK_FLAG} + record->book;
    // The sum is made in 64 bits because a book number near the 32-bit maximum would overflow;
    // book 2 gives 0x114E.
    if (flag < std::numeric_limits<std::int32_t>::min() || flag > std::numeric_limits<std::int32_t>::max()) {
      out = record->plain;
    } else if (progress.global.contains(static_cast<std::int32_t>(flag))) {
      out = record->again.value_or(record->plain);
    } else {
      // The flag sends later readings to the branch above, so the recipes are taught once.
      progress.global.insert(static_cast<std::int32_t>(flag));
      progress.recipes.insert(record->recipes.begin(), record->recipes.end());
      out = record->first.value_or(record->plain);
    }
  }
  remove_all(out, "<SE_RECIPE>");
  return out;
}

std::optional<Boarding> board(std::span<const map::Mooring> moorings, const scene::Progress& progress,
                              std::int32_t ship_map, std::int32_t ship_mooring, std::int32_t map_id, map::Vec3 p) {
  if (!progress.global.contains(HAS_SHIP) || ship_map != map_id) return std::nullopt;
  // Standing at another mooring than the ship's own gives nothing.
  for (const auto& m : moorings)
    if (m.number == ship_mooring && m.zone.contains(p, 0.0F)) return Boarding{m.sea, m.sea_facing};
  return std::nullopt;
}

}  // namespace lumo::field
