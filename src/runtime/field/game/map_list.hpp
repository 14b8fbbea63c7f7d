// The map list and the small travel tables: map codes and identifiers, the
// values of a map's list entry, the zoom destinations, the evacuation exits
// and the spell list's places. Each reader reads and parses its file at every
// call (callers call them a few times per map change, never per frame); a
// missing or broken file reads as absent.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "runtime/assets.hpp"

namespace lumo::field {

inline constexpr std::string_view MAP_LIST = "data/map/maplist9.bin";
inline constexpr std::string_view ZOOM_TABLE = "data/map/loola.gp2/loola_<LG>.bin";
inline constexpr std::string_view EVAC_TABLE = "data/map/riremito.bin";
inline constexpr std::string_view SPELL_TABLE = "data/prm/spelltable.bin";

// The maps whose arrival marks zoom place n (game flag 0x200 + n).
inline constexpr std::array<std::int32_t, 18> ZOOM_PLACES = {1100, 1200, 100,  1300, 20007, 1500, 5800, 1800, 1700,
                                                             1900, 200,  2000, 2100, 2200,  2300, 8612, 5700, 400};
// The field spells and abilities the field menu can cast besides the healing ones.
inline constexpr std::array<std::uint32_t, 16> FIELD_SPELLS = {35,  38,  39,  162, 164, 202, 205, 206,
                                                               207, 208, 209, 210, 211, 213, 215, 217};

struct ZoomPlace {
  std::int32_t number = 0;
  std::string name;
  std::int32_t map = 0;
  glm::vec3 pos{0.0F};
  friend bool operator==(const ZoomPlace&, const ZoomPlace&) = default;
};

struct EvacExit {
  std::int32_t map = 0;
  glm::vec3 place{0.0F};
  float facing = 0.0F;
  friend bool operator==(const EvacExit&, const EvacExit&) = default;
};

// The game flag of zoom place n, computed wide so that no number overflows.
std::optional<std::uint32_t> zoom_flag(std::int64_t n);

// `LUMO_MAP` when set, else "M01".
std::string start_map();
// The identifier of a map code; a stored identifier is read as signed 32-bit,
// the field's own type for it.
std::optional<std::int32_t> map_id(const Assets& assets, std::string_view code);
std::optional<std::string> map_code(const Assets& assets, std::int32_t id);
// The integer at `slot` of the first entry of `id` that has one there.
std::optional<std::int32_t> map_value(const Assets& assets, std::int32_t id, std::size_t slot);
// The float at `slot` of the first entry of `id` that has one there; a float
// that is not finite counts as absent.
std::optional<float> map_float(const Assets& assets, std::int32_t id, std::size_t slot);
// `map_float`, else `map_value` turned into a float.
std::optional<float> map_number(const Assets& assets, std::int32_t id, std::size_t slot);

std::vector<ZoomPlace> zoom_places(const Assets& assets);
std::optional<EvacExit> evac_exit(const Assets& assets, std::int32_t map, std::int32_t parent);
std::optional<std::uint32_t> spell_of_place(const Assets& assets, std::int64_t place);

}  // namespace lumo::field
