/*
 * Keeps one moving leaf for each door of the map, matched by index, and turns pushes and the
 * confirm key into opened doors, sounds and map exits. Pushing and confirming both end in
 * `open_doors`, which starts the leaves and may arm a delayed exit in `doors.door_exit`;
 * `exit_step` later counts that delay down and hands out the warp. A warp that names a placed door
 * is reached only through that delay, while a warp without doors is taken by standing in it or
 * confirming at it. After each change the leaf's state is copied back to the map's door.
 */
#include "runtime/field/doors.hpp"

#include <algorithm>
#include <cmath>
#include <set>

namespace lumo::field {

Doors doors_of(const map::MapData& map) {
  Doors d;
  d.leaves.reserve(map.doors.size());
  for (const map::Door& door : map.doors) {
    DoorLeaf leaf;
    if (door.place) leaf.placement = door.place->flags;
    d.leaves.push_back(leaf);
  }
  return d;
}

// Closing wins over the leaf's own state. A fading leaf already counts as open.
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

// A door without a placement is known by its number alone.
std::int64_t door_node(const map::Door& door) { return door.place ? door.place->node : door.number; }

namespace {

bool names(const map::Warp& warp, std::int64_t node) {
  return std::ranges::any_of(warp.numbers, [node](std::int32_t n) { return node_is(node, n); });
}

}  // namespace

std::vector<std::size_t> exit_doors(const map::MapData& map, std::size_t exit) {
  std::vector<std::size_t> out;
  // An index past the warps gives an empty list, the same answer as a warp without doors.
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
    // Only the first warp that names the door counts for it; the door's order goes along so that
    // `door_exit_of` can choose between several doors.
    for (std::size_t i = 0; i < map.warps.size(); ++i)
      if (names(map.warps[i], place->node)) {
        exits.push_back({place->order, i});
        break;
      }
  }
  return door_exit_of(exits);
}

void open_doors(map::MapData& map, Doors& doors, std::span<const std::size_t> list, std::vector<scene::Sound>& sounds) {
  // Leaves and doors are matched by index, so a differing count rebuilds all the leaves, which
  // also drops a pending exit.
  if (doors.leaves.size() != map.doors.size()) doors = doors_of(map);
  std::vector<std::size_t> opened;
  std::set<std::int32_t> rung;
  for (const std::size_t k : list) {
    // Callers may list a door twice: `confirm_step` does. The repeat is passed over once `open()`
    // has moved the leaf out of Closed.
    if (k >= map.doors.size() || doors.leaves[k].state != DoorLeaf::State::Closed) continue;
    const map::Door& door = map.doors[k];
    doors.leaves[k].open();
    map.doors[k].state = door_state(doors.leaves[k]);
    const std::int32_t sound = door.place ? door.place->sound : 0;
    // Both leaves of a double door sound once.
    if (rung.insert(sound).second)
      sounds.emplace_back(
          scene::sound::Se{DOOR_SOUNDS, DOOR_SOUND_BASE + static_cast<std::uint32_t>(std::max(sound, 0))});
    if (door.place) opened.push_back(k);
  }
  // An exit already counting down is kept, so opening another door neither restarts the delay nor
  // changes the destination.
  if (!doors.door_exit)
    if (const auto exit = door_exit_warp(map, opened)) doors.door_exit = std::pair{*exit, DOOR_EXIT_SECONDS};
}

void update_doors(map::MapData& map, Doors& doors, map::Vec3 position, float facing, bool walking, float dt,
                  std::vector<scene::Sound>& sounds) {
  if (doors.leaves.size() != map.doors.size()) doors = doors_of(map);
  std::vector<std::size_t> due;
  for (std::size_t k = 0; k < map.doors.size(); ++k) {
    map::Door& door = map.doors[k];
    const bool pushed = doors.leaves[k].state == DoorLeaf::State::Closed && door.pushed(position, facing, walking);
    // Runs for unpushed doors too, with `pushed` false, so each door's push record sees every
    // tick.
    if (push_step(door.push, pushed, dt)) due.push_back(k);
  }
  open_doors(map, doors, due, sounds);
  // Comes after the opening, so a leaf opened in this tick already moves by `dt`.
  for (std::size_t k = 0; k < map.doors.size(); ++k) {
    doors.leaves[k].update(dt);
    map.doors[k].state = door_state(doors.leaves[k]);
  }
}

std::optional<std::size_t> confirm_step(map::MapData& map, Doors& doors, map::Vec3 position, float facing, float h,
                                        std::vector<scene::Sound>& sounds) {
  std::vector<std::size_t> front;
  for (std::size_t k = 0; k < map.doors.size(); ++k)
    if (map.doors[k].pushed(position, facing, true)) front.push_back(k);
  if (!front.empty()) {
    std::vector<std::size_t> list;
    if (const auto& place = map.doors[front[0]].place) {
      const std::int64_t n = place->node;
      for (std::size_t i = 0; i < map.warps.size(); ++i)
        if (names(map.warps[i], n)) {
          list = exit_doors(map, i);
          break;
        }
      // The list joins the doors of the first warp naming this node, the doors in front and every
      // placed door of the same node, so both halves of a double door open together.
      list.insert(list.end(), front.begin(), front.end());
      for (std::size_t k = 0; k < map.doors.size(); ++k)
        if (map.doors[k].place && map.doors[k].place->node == n) list.push_back(k);
    } else {
      list = front;
    }
    open_doors(map, doors, list, sounds);
    // No warp is returned here even if the door leads out: `exit_step` delivers it after the
    // delay.
    return std::nullopt;
  }
  // Facing 0 looks along +z, and a quarter turn (π/2) along +x.
  const map::Vec3 ahead = position + map::Vec3{std::sin(facing), 0.0F, std::cos(facing)} * (CONFIRM_AHEAD * h);
  for (std::size_t i = 0; i < map.warps.size(); ++i) {
    const map::Warp& w = map.warps[i];
    const bool reached = (w.on_confirm && w.contains(position, EXIT_MARGIN * h)) || w.contains(ahead, 0.5F * h);
    // A warp with doors is refused, since its doors must be opened first.
    if (reached && exit_doors(map, i).empty()) return i;
  }
  return std::nullopt;
}

std::optional<std::size_t> exit_step(const map::MapData& map, Doors& doors, std::optional<std::size_t>& ignore_warp,
                                     map::Vec3 position, float h, float dt) {
  if (doors.door_exit) {
    auto& [exit, left] = *doors.door_exit;
    left -= dt;
    if (!(left > 0.0F)) {
      // `exit` refers into the optional, so it is copied before the reset.
      const std::size_t i = exit;
      doors.door_exit.reset();
      if (i < map.warps.size()) return i;
    }
  }
  std::optional<std::size_t> inside;
  for (std::size_t i = 0; i < map.warps.size(); ++i) {
    const map::Warp& w = map.warps[i];
    if (!w.on_confirm && w.contains(position, EXIT_MARGIN * h) && exit_doors(map, i).empty()) {
      inside = i;
      break;
    }
  }
  // The ignored warp holds only while the player stays inside it. With 3 ignored, standing in 3
  // gives nothing; stepping out clears it, and coming back returns 3. Moving straight into 5
  // clears it and returns 5 in the same call.
  if (ignore_warp && ignore_warp != inside) ignore_warp.reset();
  if (inside && ignore_warp != inside) return inside;
  return std::nullopt;
}

}  // namespace lumo::field
