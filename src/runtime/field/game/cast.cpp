#include "runtime/field/game/cast.hpp"

#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>

#include "runtime/map/map_data.hpp"
#include "runtime/map/npc.hpp"

namespace lumo::field {

void refresh_cast(Cast& cast, std::vector<map::npc::Placement> fresh) {
  std::vector<bool> taken(cast.npcs.size(), false);
  std::optional<std::size_t> talking;
  for (std::size_t k = 0; k < fresh.size(); ++k) {
    map::npc::Placement& p = fresh[k];
    for (std::size_t o = 0; o < cast.npcs.size(); ++o) {
      const map::npc::Placement& old = cast.npcs[o];
      if (taken[o] || old.id != p.id || old.kind != p.kind || old.name != p.name) continue;
      taken[o] = true;
      p.position = old.position;
      p.facing = old.facing;
      if (cast.talking == o) talking = k;
      break;
    }
  }
  cast.npcs = std::move(fresh);
  cast.talk_hint.reset();
  cast.talking = talking;
}

void remove_from_cast(Cast& cast, std::size_t index) {
  if (index >= cast.npcs.size()) return;
  cast.npcs.erase(cast.npcs.begin() + static_cast<std::ptrdiff_t>(index));
  cast.talk_hint.reset();
  if (cast.talking == index)
    cast.talking.reset();
  else if (cast.talking && *cast.talking > index)
    --*cast.talking;
}

bool blocks(const map::npc::Placement& npc) { return npc.kind != 1 && npc.name.has_value(); }

namespace {

constexpr float RING_STEP = 0.25F;
constexpr int RINGS = 12;
constexpr int WAYS = 16;
// As the hero's step: ground at most 0.8 h above, less than 1.5 h below.
constexpr float RISE = 0.8F;
constexpr float DROP = 1.5F;
// A body's reach in height.
constexpr float BODY_HEIGHT = 2.0F;

bool touched(std::span<const map::npc::Placement> npcs, glm::vec3 p) {
  for (const map::npc::Placement& npc : npcs) {
    if (!blocks(npc)) continue;
    const map::npc::Body body = map::npc::body(npc);
    const glm::vec3 d = p - body.center;
    if (std::fabs(d.y) < BODY_HEIGHT && glm::length(d) <= HERO_HALF_WIDTH + body.radius) return true;
  }
  return false;
}

}  // namespace

glm::vec3 clear_of_cast(const map::MapData& map, std::span<const map::npc::Placement> npcs, glm::vec3 p, float facing,
                        float h) {
  if (!touched(npcs, p)) return p;
  // Ahead of the hero first: those he stood among are then beside or
  // behind him, and Confirm does not take them for someone in front.
  const float ahead = std::isfinite(facing) ? facing : 0.0F;
  for (int ring = 1; ring <= RINGS; ++ring) {
    const float r = RING_STEP * static_cast<float>(ring);
    for (int way = 0; way < WAYS; ++way) {
      // Alternately either side of the way ahead, widening.
      const int side = (way + 1) / 2 * (way % 2 == 0 ? 1 : -1);
      const float a = ahead + 2.0F * std::numbers::pi_v<float> * static_cast<float>(side) / WAYS;
      const float x = p.x + r * std::sin(a);
      const float z = p.z + r * std::cos(a);
      const auto y = map.on_dry_ground(x, z, p.y + RISE * h, h);
      if (!y || !(p.y - *y < DROP * h)) continue;
      const glm::vec3 q{x, *y, z};
      if (!touched(npcs, q)) return q;
    }
  }
  return p;
}

}  // namespace lumo::field
