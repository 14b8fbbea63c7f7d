#include "runtime/field/game/doors.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <utility>

#include <glm/geometric.hpp>

namespace lumo::field {

Doors doors_of(const map::MapData& map) {
  Doors d;
  d.leaves.reserve(map.doors.size());
  d.doorways.reserve(map.doors.size());
  for (const map::Door& door : map.doors) {
    DoorLeaf leaf;
    if (door.place) leaf.placement = door.place->flags;
    d.leaves.push_back(leaf);
    d.doorways.push_back(doorway_of(door));
  }
  return d;
}

map::DoorState door_state(const DoorLeaf& leaf) {
  if (leaf.closing) return map::DoorState::Closing;
  switch (leaf.state) {
    case DoorLeaf::State::Closed: return map::DoorState::Closed;
    case DoorLeaf::State::Swinging: return map::DoorState::Opening;
    case DoorLeaf::State::Fading:
    case DoorLeaf::State::Open: return map::DoorState::Open;
  }
  return map::DoorState::Open;
}

std::int64_t door_node(const map::Door& door) { return door.place ? door.place->node : door.number; }

namespace {

bool names(const map::Warp& warp, std::int64_t node) {
  return std::ranges::any_of(warp.numbers, [node](std::int32_t n) { return node_is(node, n); });
}

}  // namespace

std::vector<std::size_t> exit_doors(const map::MapData& map, std::size_t exit) {
  std::vector<std::size_t> out;
  if (exit >= map.warps.size()) return out;
  for (std::size_t k = 0; k < map.doors.size(); ++k) {
    const auto& place = map.doors[k].place;
    if (place && names(map.warps[exit], place->node)) out.push_back(k);
  }
  return out;
}

std::optional<std::size_t> door_exit_warp(const map::MapData& map, std::span<const std::size_t> opened) {
  std::vector<OpenedExitDoor> exits;
  for (const std::size_t k : opened) {
    if (k >= map.doors.size()) continue;
    const auto& place = map.doors[k].place;
    if (!place || (place->flags & DOOR_EXIT) == 0) continue;
    for (std::size_t i = 0; i < map.warps.size(); ++i)
      if (names(map.warps[i], place->node)) {
        exits.push_back({place->order, i});
        break;
      }
  }
  return door_exit_of(exits);
}

namespace {

// A scene's person at `p` pushes a shut door: inside its placement's zone
// grown by 0.3, or for a plain door within 1.0 of its centre.
bool pushed_by_person(const map::Door& door, map::Vec3 p) {
  if (door.state != map::DoorState::Closed || door.no_push) return false;
  if (door.place) return door.place->zone.contains(p, 0.3F);
  const float dx = door.center.x - p.x;
  const float dz = door.center.z - p.z;
  return dx * dx + dz * dz < 1.0F;
}

// Opens the listed doors that are still shut; each sound number rings once a
// frame (`rung`), and the opened exit doors schedule their exit when asked.
void open_listed(map::MapData& map, Doors& doors, std::span<const std::size_t> list, std::vector<scene::Sound>& sounds,
                 std::set<std::int32_t>& rung, bool schedule) {
  std::vector<std::size_t> opened;
  for (const std::size_t k : list) {
    if (k >= map.doors.size() || doors.leaves[k].state != DoorLeaf::State::Closed) continue;
    const map::Door& door = map.doors[k];
    doors.leaves[k].open();
    map.doors[k].state = door_state(doors.leaves[k]);
    const std::int32_t sound = door.place ? door.place->sound : 0;
    // Both leaves of a double door sound once.
    if (rung.insert(sound).second)
      sounds.emplace_back(
          scene::sound::Se{DOOR_SOUNDS, DOOR_SOUND_BASE + static_cast<std::uint32_t>(std::max(sound, 0))});
    if (door.place) {
      opened.push_back(k);
      doors.opened_nodes.push_back(door.place->node);
    }
  }
  if (schedule && !doors.door_exit)
    if (const auto exit = door_exit_warp(map, opened)) doors.door_exit = std::pair{*exit, DOOR_EXIT_SECONDS};
}

}  // namespace

void open_doors(map::MapData& map, Doors& doors, std::span<const std::size_t> list, std::vector<scene::Sound>& sounds) {
  if (doors.leaves.size() != map.doors.size()) doors = doors_of(map);
  std::set<std::int32_t> rung;
  open_listed(map, doors, list, sounds, rung, true);
}

void apply_door_requests(map::MapData& map, Doors& doors, std::vector<scene::Sound>& sounds) {
  if (doors.leaves.size() != map.doors.size()) doors = doors_of(map);
  auto requests = std::exchange(map.cells->door_requests, {});
  std::set<std::int32_t> rung;
  for (const auto& [op, node] : requests) {
    for (std::size_t k = 0; k < map.doors.size(); ++k) {
      if (door_node(map.doors[k]) != node) continue;
      DoorLeaf& leaf = doors.leaves[k];
      const bool opening =
          (op == static_cast<std::int32_t>(DoorOp::Open) || op == static_cast<std::int32_t>(DoorOp::OpenStaying)) &&
          leaf.state == DoorLeaf::State::Closed;
      if (opening) {
        const std::int32_t sound = map.doors[k].place ? map.doors[k].place->sound : 0;
        if (rung.insert(sound).second)
          sounds.emplace_back(
              scene::sound::Se{DOOR_SOUNDS, DOOR_SOUND_BASE + static_cast<std::uint32_t>(std::max(sound, 0))});
      }
      leaf.script(op);
      map.doors[k].state = door_state(leaf);
    }
  }
}

void update_doors(map::MapData& map, Doors& doors, map::Vec3 position, float facing, bool walking, float dt,
                  std::vector<scene::Sound>& sounds, const DoorPeople& others) {
  if (doors.leaves.size() != map.doors.size()) doors = doors_of(map);
  apply_door_requests(map, doors, sounds);
  // Doors the walking hero pushed open carry their node (and may be refused
  // and schedule an exit); those that people of a scene pushed never do.
  std::vector<std::size_t> by_hero;
  std::vector<std::size_t> by_people;
  for (std::size_t k = 0; k < map.doors.size(); ++k) {
    map::Door& door = map.doors[k];
    const bool closed = doors.leaves[k].state == DoorLeaf::State::Closed;
    const bool hero = closed && door.pushed(position, facing, walking);
    const bool person =
        closed && !hero && std::ranges::any_of(others.people, [&](map::Vec3 p) { return pushed_by_person(door, p); });
    if (push_step(door.push, hero || person, dt)) (hero && walking && door.place ? by_hero : by_people).push_back(k);
  }
  if (others.keepers) {
    // Each node is asked once a frame: both leaves of a double door share the answer.
    std::map<std::int64_t, bool> refused;
    std::erase_if(by_hero, [&](std::size_t k) {
      const std::int64_t node = map.doors[k].place->node;
      const auto [it, fresh] = refused.try_emplace(node, false);
      if (fresh) it->second = others.keepers->door_refuses(node);
      return it->second;
    });
  }
  std::set<std::int32_t> rung;
  open_listed(map, doors, by_hero, sounds, rung, true);
  open_listed(map, doors, by_people, sounds, rung, false);
  for (std::size_t k = 0; k < map.doors.size(); ++k) {
    doors.leaves[k].update(dt);
    map.doors[k].state = door_state(doors.leaves[k]);
  }
}

ConfirmAnswer confirm_step(map::MapData& map, Doors& doors, map::Vec3 position, float facing, float h,
                           std::vector<scene::Sound>& sounds, DoorKeepers* keepers) {
  if (doors.leaves.size() != map.doors.size()) doors = doors_of(map);
  const map::Vec3 forward{std::sin(facing), 0.0F, std::cos(facing)};
  const map::Vec3 reach = position + forward * (CONFIRM_DOOR_AHEAD * h);
  const auto touched = [&](std::size_t k) {
    const auto& doorway = doors.doorways[k];
    return map.doors[k].state == map::DoorState::Closed && doorway &&
           doorway_depth(*doorway, reach, CONFIRM_DOOR_TOUCH * h) > 0.0F;
  };
  std::vector<std::size_t> front;
  for (std::size_t k = 0; k < map.doors.size(); ++k)
    if (map.doors[k].pushed(position, facing, true) || touched(k)) front.push_back(k);
  if (!front.empty()) {
    std::vector<std::size_t> list;
    if (const auto& place = map.doors[front[0]].place) {
      const std::int64_t n = place->node;
      if (keepers && keepers->door_refuses(n)) return {.answered = true, .exit = std::nullopt};
      for (std::size_t i = 0; i < map.warps.size(); ++i)
        if (names(map.warps[i], n)) {
          list = exit_doors(map, i);
          break;
        }
      list.insert(list.end(), front.begin(), front.end());
      for (std::size_t k = 0; k < map.doors.size(); ++k)
        if (map.doors[k].place && map.doors[k].place->node == n) list.push_back(k);
    } else {
      list = front;
    }
    open_doors(map, doors, list, sounds);
    return {.answered = true, .exit = std::nullopt};
  }
  const map::Vec3 ahead = position + forward * (CONFIRM_AHEAD * h);
  for (std::size_t i = 0; i < map.warps.size(); ++i) {
    const map::Warp& w = map.warps[i];
    const bool reached = (w.on_confirm && w.contains(position, EXIT_MARGIN * h)) || w.contains(ahead, 0.5F * h);
    if (!reached || !exit_doors(map, i).empty()) continue;
    if (keepers && keepers->doorway_refuses(i)) return {.answered = true, .exit = std::nullopt};
    return {.answered = true, .exit = i};
  }
  return {};
}

std::optional<std::size_t> doorway_wait_step(map::MapData& map, Doors& doors, const std::set<std::int32_t>& blocked,
                                             std::vector<scene::Sound>& sounds) {
  const auto wait = std::exchange(doors.doorway_wait, std::nullopt);
  if (!wait || *wait >= map.warps.size()) return std::nullopt;
  if (std::ranges::any_of(map.warps[*wait].numbers, [&](std::int32_t n) { return blocked.contains(n); }))
    return std::nullopt;
  const std::vector<std::size_t> guards = exit_doors(map, *wait);
  if (guards.empty()) return *wait;
  open_doors(map, doors, guards, sounds);
  return std::nullopt;
}

namespace {

// The distance from q to the segment a-b.
float segment_distance(map::Vec3 a, map::Vec3 b, map::Vec3 q) {
  const map::Vec3 ab = b - a;
  const float t = std::clamp(glm::dot(q - a, ab) / std::max(glm::dot(ab, ab), 0.000001F), 0.0F, 1.0F);
  return glm::length(a + t * ab - q);
}

// The first exit with a guarding door that is not shut and whose doorway a
// disc of 0.22 h at the hero lies in.
std::optional<std::size_t> doorway_crossed(const map::MapData& map, const Doors& doors, map::Vec3 p, float h) {
  for (std::size_t i = 0; i < map.warps.size(); ++i)
    for (const std::size_t k : exit_doors(map, i)) {
      if (k >= doors.leaves.size() || k >= doors.doorways.size()) continue;
      if (doors.leaves[k].state == DoorLeaf::State::Closed || !doors.doorways[k]) continue;
      if (doorway_depth(*doors.doorways[k], p, DOORWAY_REACH * h) > 0.0F) return i;
    }
  return std::nullopt;
}

}  // namespace

std::optional<Doorway> doorway_of(const map::Door& door) {
  std::vector<map::Vec3> corners;
  for (const map::Tri& t : door.collision)
    for (const map::Vec3& v : t)
      if (std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) corners.push_back(v);
  if (corners.empty()) return std::nullopt;
  Doorway d;
  const auto flat = [](map::Vec3 v) { return map::Vec3{v.x, 0.0F, v.z}; };
  d.a = d.b = flat(corners.front());
  float widest = -1.0F;
  for (std::size_t i = 0; i < corners.size(); ++i)
    for (std::size_t j = i + 1; j < corners.size(); ++j) {
      const float w = glm::length(flat(corners[i]) - flat(corners[j]));
      if (w > widest) {
        widest = w;
        d.a = flat(corners[i]);
        d.b = flat(corners[j]);
      }
    }
  d.low = d.high = corners.front().y;
  for (const map::Vec3& v : corners) {
    d.low = std::min(d.low, v.y);
    d.high = std::max(d.high, v.y);
    d.radius = std::max(d.radius, segment_distance(d.a, d.b, flat(v)));
  }
  return d;
}

float doorway_depth(const Doorway& d, map::Vec3 p, float r) {
  if (!(p.y >= d.low - 1.0F && p.y <= d.high)) return 0.0F;
  return std::max(0.0F, r + d.radius - segment_distance(d.a, d.b, {p.x, 0.0F, p.z}));
}

std::optional<std::size_t> exit_step(const map::MapData& map, Doors& doors, std::optional<std::size_t>& ignore_warp,
                                     map::Vec3 position, float h, float dt, DoorKeepers* keepers) {
  if (doors.door_exit) {
    auto& [exit, left] = *doors.door_exit;
    left -= dt;
    if (!(left > 0.0F)) {
      const std::size_t i = exit;
      doors.door_exit.reset();
      if (i < map.warps.size()) return i;
    }
  }
  if (const auto crossed = doorway_crossed(map, doors, position, h)) return crossed;
  std::optional<std::size_t> inside;
  for (std::size_t i = 0; i < map.warps.size(); ++i) {
    const map::Warp& w = map.warps[i];
    if (!w.on_confirm && w.contains(position, EXIT_MARGIN * h) && exit_doors(map, i).empty()) {
      inside = i;
      break;
    }
  }
  if (ignore_warp && ignore_warp != inside) ignore_warp.reset();
  if (!inside || ignore_warp == inside) return std::nullopt;
  if (keepers && keepers->doorway_refuses(*inside)) return std::nullopt;
  return inside;
}

}  // namespace lumo::field
