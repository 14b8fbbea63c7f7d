// Bookshelves and the moored ship: what Confirm does on the field when there
// is nobody to talk to. A shelf shows one text of its map family's shelf
// table; a recipe book teaches its recipes at its first reading once the
// alchemy pot has been used.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/cfgbin.hpp"
#include "runtime/assets.hpp"
#include "runtime/field/game/arrival_rules.hpp"
#include "runtime/map/map_data.hpp"
#include "runtime/scene/progress.hpp"

namespace lumo::field {

// The facing tolerance of a shelf, about 117°.
inline constexpr float SHELF_TOLERANCE = 8364.2F / 4096.0F;
inline constexpr std::int32_t RECIPE_BOOK_FLAG = 0x114C;
inline constexpr std::uint32_t UNKNOWN_SHELF_TEXT = 0x53;
inline constexpr std::string_view STANDARD_TEXTS = "data/bin/strstd.gp2/strstd_<LG>.nat";
inline constexpr std::uint16_t SHELF_ENTRY = 0x66;
// Set when the alchemy pot opens for the first time.
inline constexpr std::int32_t ALCHEMY_USED_FLAG = 0x777;

struct ShelfRecord {
  bool recipe_book = false;
  std::int32_t book = 0;
  std::string plain;
  std::optional<std::string> first;
  std::optional<std::string> again;
  std::vector<std::int32_t> recipes;
  bool operator==(const ShelfRecord&) const = default;
};

// "data/scenario/htana{L}.gp2/htana{L}_<LG>.bin" for the map code's first
// character, "M" for an empty code.
std::string shelf_table(std::string_view map_code);
// The last entry of the table for that map and shelf.
std::optional<ShelfRecord> shelf_in(const formats::CfgBin& table, std::int32_t map, std::int32_t shelf);
// The same read from the assets; none when the table is missing or broken.
std::optional<ShelfRecord> assets_shelf(const Assets& assets, std::string_view map_code, std::int32_t map,
                                        std::int32_t shelf);

// The facing gap brought into [−π, π) with a Euclidean remainder.
float facing_gap(float a, float b);
// The first shelf whose zone holds the hero and which he faces.
const map::Shelf* shelf_faced(std::span<const map::Shelf> shelves, map::Vec3 p, float facing);

// The text a shelf shows and what reading it changes in the story: the first
// reading of a recipe book after the pot was used sets its flag and teaches
// its recipes. `standard` is standard text 0x53, for a shelf without record.
std::string shelf_text(const std::optional<ShelfRecord>& record, scene::Progress& progress, std::string_view standard);

// The ship's boarding: when the party has the ship, it lies on this map and
// the hero stands at its mooring, the warp to the sea; the ship is set at sea.
struct Boarding {
  map::Vec3 place{0.0F};
  float facing = 0.0F;
};
std::optional<Boarding> board(std::span<const map::Mooring> moorings, const scene::Progress& progress,
                              std::int32_t ship_map, std::int32_t ship_mooring, std::int32_t map_id, map::Vec3 p);

}  // namespace lumo::field
