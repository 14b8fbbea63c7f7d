/*
 * Runs a lift's menu, either a yes or no question or a list of floors. `open` builds the rows, and
 * `update` takes the menu by value each frame and returns it moved, closed or turned into a ride,
 * so the caller must keep the returned menu.
 */
#include "runtime/field/talk/lift.hpp"

#include "config/tr.hpp"

namespace lumo::field::lift {

Answer update(Lift lift, const Keys& keys) {
  const std::size_t n = lift.floors.empty() ? 2 : lift.floors.size();
  if (lift.cursor >= n) lift.cursor = 0;
  // Adding n first keeps the unsigned cursor from wrapping below zero: from row 0 of 3, up gives
  // 2. The move comes before confirm, which therefore picks the new row.
  if (keys.up) lift.cursor = (lift.cursor + n - 1) % n;
  if (keys.down) lift.cursor = (lift.cursor + 1) % n;
  if (keys.cancel) return Closed{};
  if (!keys.confirm && !keys.automatic) return lift;
  if (lift.floors.empty()) {
    if (lift.cursor == 1) return Closed{};
    return Ride{CORRIDOR, CORRIDOR_X};
  }
  const std::int32_t f = lift.floors[lift.cursor];
  if (f == 0) return Ride{CORRIDOR, CORRIDOR_X};
  // Computed wide: a floor read from anywhere cannot overflow the map number.
  const std::int64_t map = FLOOR_MAPS + f;
  if (map < INT32_MIN || map > INT32_MAX) return Closed{};
  return Ride{static_cast<std::int32_t>(map), FLOOR_X};
}

std::int32_t ride_scene(std::int64_t rank) {
  if (rank < 3) return 53351;
  if (rank <= 4) return 53352;
  if (rank == 5) return 53353;
  return 53354;
}

std::string_view shown(std::string_view line) {
  const auto at = line.find("<YESNO>");
  return at == std::string_view::npos ? line : line.substr(0, at);
}

Lift open(std::vector<std::int32_t> floors, const std::map<std::uint32_t, std::string>& texts) {
  const auto line = [&texts](std::int64_t n) {
    const auto it = n >= 0 && n <= UINT32_MAX ? texts.find(static_cast<std::uint32_t>(n)) : texts.end();
    return it == texts.end() ? std::string{} : std::string(shown(it->second));
  };
  Lift lift;
  lift.question = line(floors.empty() ? 0 : 1);
  if (floors.empty()) {
    lift.labels = {std::string(config::tr("Oui")), std::string(config::tr("Non"))};
  } else {
    // Floor 3 is labelled by text 103. Labels follow the order of `floors`, since the cursor
    // indexes both, and a missing text leaves an empty label.
    for (const std::int32_t f : floors) lift.labels.push_back(line(std::int64_t{f} + 100));
  }
  lift.floors = std::move(floors);
  return lift;
}

}  // namespace lumo::field::lift
