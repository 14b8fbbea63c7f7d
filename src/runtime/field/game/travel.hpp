// The field's side of the travel commands of the field menu: the zoom places
// reached, the evacuation's exit, and the departures they queue. A departure
// closes the menu, and its line opens as the window once the menu is closed;
// the zoom starts when that window closes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "runtime/field/game/field.hpp"
#include "runtime/field/game/map_list.hpp"
#include "runtime/field/game/zoom.hpp"

namespace lumo::field {

// The zoom places whose game flag 0x200 + number is set, in file order.
std::vector<ZoomPlace> zoom_list(const Field& field);
// Where an evacuation leaves the current map for: the exit of the map or of
// its mother map (slot 1 of its entry; the map itself when absent).
std::optional<EvacExit> evacuation_exit(const Field& field);
// Queues the evacuation to `map` at a place, closes the menu and says the
// line; false, and nothing changes, when the map has no code.
bool evacuate(Field& field, std::int32_t map, Vec3 place, float facing, std::string line);
// A map change to `map` at a place, at once, closing the menu; false, and
// nothing changes, when the map has no code.
bool travel(Field& field, std::int32_t map, Vec3 place, float facing);
// Queues a zoom start, closes the menu and says the departure line.
void queue_zoom(Field& field, zoom::Start start, std::string line);

// The text the express whistle answers with where the express cannot come.
inline constexpr std::uint32_t WHISTLE_REFUSED = 30001;
// The express whistle: where the sky map is entered from the current map and
// the hero's place, as the warp that boards the express; the flag of the
// whistle is set and the flight starts there. Where the express cannot come
// (or the sky map has no code), the failure text's number and no change.
std::variant<map::Warp, std::uint32_t> blow_whistle(Field& field);

}  // namespace lumo::field
