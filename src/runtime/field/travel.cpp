/*
 * Filters the zoom places by the story's progress, finds a map's evacuation exit and hands
 * departures to the field. Zooms and evacuations wait in field.travel with a line to say, while a
 * plain travel goes straight to the outbox as the pending warp.
 */
#include "runtime/field/travel.hpp"

namespace lumo::field {
namespace {

constexpr std::size_t MOTHER_SLOT = 1;

}  // namespace

std::vector<ZoomPlace> zoom_list(const Field& field) {
  std::vector<ZoomPlace> out;
  const auto& global = field.progress().global;
  for (ZoomPlace& p : zoom_places(field.assets())) {
    const auto flag = zoom_flag(p.number);
    // The range test comes before the cast: a flag above INT32_MAX would turn negative and look up
    // another entry. A place without a flag is left out.
    if (flag && *flag <= static_cast<std::uint32_t>(INT32_MAX) && global.contains(static_cast<std::int32_t>(*flag)))
      out.push_back(std::move(p));
  }
  return out;
}

std::optional<EvacExit> evacuation_exit(const Field& field) {
  const std::int32_t here = field.per_map().map_id;
  // A map with no value in this slot counts as its own mother.
  const std::int32_t mother = map_value(field.assets(), here, MOTHER_SLOT).value_or(here);
  return evac_exit(field.assets(), here, mother);
}

bool evacuate(Field& field, std::int32_t map, Vec3 place, float facing, std::string line) {
  auto code = map_code(field.assets(), map);
  // Leaving before the first write keeps the field untouched when the map has no code.
  if (!code) return false;
  field.travel.queued = zoom::Evac{map::Warp::to(std::move(*code), std::pair{place, facing}, std::nullopt)};
  field.travel.close_menu = true;
  field.travel.say = std::move(line);
  return true;
}

bool travel(Field& field, std::int32_t map, Vec3 place, float facing) {
  auto code = map_code(field.assets(), map);
  if (!code) return false;
  field.outbox().pending = map::Warp::to(std::move(*code), std::pair{place, facing}, std::nullopt);
  field.travel.close_menu = true;
  return true;
}

void queue_zoom(Field& field, zoom::Start start, std::string line) {
  field.travel.queued = std::move(start);
  field.travel.close_menu = true;
  field.travel.say = std::move(line);
}

}  // namespace lumo::field
