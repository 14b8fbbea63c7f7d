/*
 * Works out where the travel commands lead and leaves the result in the field for later steps to
 * act on. A departure with a line is stored in field.travel as a queued start, the line and a
 * request to close the menu, while travel puts its warp straight into the outbox. blow_whistle
 * returns its warp to the caller instead. Map codes are looked up before anything is written, so a
 * failed lookup leaves the field unchanged.
 */
#include "runtime/field/game/travel.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace lumo::field {
namespace {

constexpr std::size_t MOTHER_SLOT = 1;

// The field areas, where the sky is entered above the hero, scaled down six times.
constexpr std::int32_t AREAS_FIRST = 20000;
constexpr std::int32_t AREAS_LAST = 29999;
constexpr float AREA_SCALE = 6.0F;
// The towns and places where the express lands at the map's own place on the world.
constexpr std::array<std::int32_t, 19> WORLD_PLACED{100,  198,  200,  201,  400,  1100, 1200, 1300, 1500, 1700,
                                                    1800, 1900, 2000, 2100, 2200, 2300, 4200, 5700, 5800};
constexpr std::int32_t WHISTLE_FLAG = 4417;
constexpr float SKY_HEIGHT = 10.0F;

}  // namespace

std::vector<ZoomPlace> zoom_list(const Field& field) {
  std::vector<ZoomPlace> out;
  const auto& global = field.progress().global;
  for (ZoomPlace& p : zoom_places(field.assets())) {
    const auto flag = zoom_flag(p.number);
    // The flag set is searched by signed number, so a flag above INT32_MAX is ruled out first; the
    // cast would turn it into a negative number that might match another entry.
    if (flag && *flag <= static_cast<std::uint32_t>(INT32_MAX) && global.contains(static_cast<std::int32_t>(*flag)))
      out.push_back(std::move(p));
  }
  return out;
}

std::optional<EvacExit> evacuation_exit(const Field& field) {
  const std::int32_t here = field.per_map().map_id;
  const std::int32_t mother = map_value(field.assets(), here, MOTHER_SLOT).value_or(here);
  return evac_exit(field.assets(), here, mother);
}

bool evacuate(Field& field, std::int32_t map, Vec3 place, float facing, std::string line) {
  auto code = map_code(field.assets(), map);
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

std::variant<map::Warp, std::uint32_t> blow_whistle(Field& field) {
  const PerMap& m = field.per_map();
  const auto [x0, z0] = m.world_place.second;
  const Vec3 hero = field.place().position;
  float x = x0;
  float z = z0;
  // In a field area, the hero's place is shifted by the map's offset and divided by six: with
  // hero.x 60 and x0 600, x is 110. The listed towns use x0 and z0 unchanged.
  if (m.map_id >= AREAS_FIRST && m.map_id <= AREAS_LAST) {
    x = (hero.x + x0) / AREA_SCALE;
    z = (hero.z + z0) / AREA_SCALE;
  } else if (std::ranges::find(WORLD_PLACED, m.map_id) == WORLD_PLACED.end()) {
    return WHISTLE_REFUSED;
  }
  // The last refusals stand before the flag and sky place are written, so a refused whistle
  // changes nothing.
  if (!std::isfinite(x) || !std::isfinite(z)) return WHISTLE_REFUSED;
  auto code = map_code(field.assets(), SKY_MAP);
  if (!code) return WHISTLE_REFUSED;
  const float facing = std::numbers::pi_v<float>;
  field.progress().global.insert(WHISTLE_FLAG);
  // The saved flight place is 10 up, while the warp below enters the sky map at height 0 with the
  // same x, z and facing.
  field.saved().sky_place = {{x, SKY_HEIGHT, z}, facing};
  return map::Warp::to(std::move(*code), std::pair{Vec3{x, 0.0F, z}, facing}, std::nullopt);
}

}  // namespace lumo::field
