// The scene lists: every scripted scene's map, compiled script, three script
// sections, optional hero place and flags, read from three cfgbin tables.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

namespace lumo {
class Assets;
}

namespace lumo::scene {

// The scene plays where the hero is, whatever its map.
inline constexpr std::int32_t EVENT_HERE = 0x80;
// The hero takes the entry's facing even on the current map.
inline constexpr std::int32_t EVENT_FACING = 0x100;

struct EventPlace {
  glm::vec3 position{0.0F};
  float facing = 0.0F;
  friend bool operator==(const EventPlace&, const EventPlace&) = default;
};

struct EventInfo {
  std::int32_t id = 0;
  std::int32_t map = 0;
  // The compiled script and the scene's text table ("<LG>" for the language).
  std::string script;
  std::string text;
  // Script sections in list order: scene, cast, end.
  std::array<std::uint32_t, 3> sections{};
  std::optional<EventPlace> place;
  std::int32_t flags = 0;
  friend bool operator==(const EventInfo&, const EventInfo&) = default;
};

namespace event {

// The first scene of that number, in list order and entry order.
std::optional<EventInfo> lookup(const Assets& assets, std::int32_t id);
// Every scene of the three lists, duplicates included.
std::vector<EventInfo> all(const Assets& assets);
// Whether the scene comes from the second list (the spot scenes).
bool is_spot(const EventInfo& info);

}  // namespace event

}  // namespace lumo::scene
