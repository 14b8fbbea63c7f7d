// The minimap: which picture serves which map, one map's loaded minimap (its
// picture, party markers and, for the world map, its icons and places), the
// flag that records a place as seen, and the drawing into a window rectangle.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "runtime/assets.hpp"
#include "runtime/gfx/device.hpp"
#include "runtime/gfx/sprite.hpp"
#include "runtime/gfx/textures.hpp"

namespace lumo::field::minimap {

inline constexpr std::string_view FOLDER = "data/pack_crv/minimap.gp2";
inline constexpr std::string_view PLACES_PATH = "data/map/w_offset.bin";
inline constexpr std::string_view ICONS_PATH = "data/ani/obj_mm_w.pac";
// The index name of the world map's picture.
inline constexpr std::string_view WORLD_NAME = "O00";
inline constexpr std::int32_t OCEAN = 10000;
inline constexpr std::int32_t SKY = 10100;
// The world map's size in its own pixels.
inline constexpr float WORLD_WIDTH = 256.0F;
inline constexpr float WORLD_HEIGHT = 192.0F;
inline constexpr std::int32_t VISIT_FLAG_BASE = 2710;
// The pulse of the world map's translucent icons, in milliseconds.
inline constexpr std::int32_t PULSE_PERIOD_MS = 1376;

struct Entry {
  std::string name;                // the description's file stem
  std::optional<glm::vec2> point;  // a fixed spot on a shared picture
  friend bool operator==(const Entry&, const Entry&) = default;
};
using Index = std::map<std::int32_t, Entry>;

// Every ".bmmp" description of the minimap folder: maps claimed by an entry
// 107 take that picture; else the shared picture (108) listing the fewest
// maps, the first read on a tie; the sky borrows the sea's picture.
Index index(const Assets& assets);

// The raw game flag that records a place as seen: 2710 + map / 100 for maps
// 100 to 9999, none for any other number.
constexpr std::optional<std::int32_t> visit_flag(std::int32_t map) {
  if (map < 100 || map > 9999) return std::nullopt;
  return VISIT_FLAG_BASE + map / 100;
}

// Where the hero shows on the world map, in its pixels; none for a place
// without world coordinates.
std::optional<glm::vec2> world_hero(std::int32_t map, std::int32_t sort, glm::vec2 place, glm::vec3 hero);
// The point clamped to [m, 256 − m] × [m, 192 − m].
glm::vec2 keep_on_screen(glm::vec2 point, float margin);

// The pulse's alpha at `ms`: 1 at both ends of the period, 5/16 in its middle.
float pulse_alpha(float ms);

struct WorldPlace {
  std::int32_t map = 0;
  std::int32_t key = 0;
  glm::vec2 at{0.0F};
  friend bool operator==(const WorldPlace&, const WorldPlace&) = default;
};

struct WorldObject {
  gfx::TexId texture = 0;
  std::int32_t key = 0;
  glm::vec2 size{0.0F};
  bool translucent = false;
  friend bool operator==(const WorldObject&, const WorldObject&) = default;
};

struct WorldMarks {
  std::optional<glm::vec2> hero;
  std::optional<glm::vec2> ship;
  float ms = 0.0F;
};

// The textures made for minimaps, by file (and cell): a map entered again
// reuses them instead of registering its picture anew.
struct Pictures {
  std::map<std::string, std::optional<gfx::TexId>> textures;
  std::map<std::string, std::optional<WorldObject>> icons;
};

}  // namespace lumo::field::minimap

namespace lumo::field {

class Minimap {
 public:
  gfx::TexId texture = 0;
  glm::vec2 size{0.0F};
  float scale = 1.0F;
  glm::vec2 corner{0.0F};
  std::optional<glm::vec2> point;
  std::vector<gfx::TexId> markers;
  std::vector<minimap::WorldPlace> places;
  std::vector<minimap::WorldObject> objects;

  bool is_world() const { return !objects.empty(); }

  // The map's minimap; none without an index entry, a description, a picture
  // name or a readable picture. With `trace`, one line on the error output.
  static std::optional<Minimap> load(gfx::GpuDevice& gpu, const Assets& assets, gfx::Textures& textures,
                                     minimap::Pictures& pictures, const minimap::Index& index, std::int32_t map,
                                     bool trace = false);

  // The picture fitted into `rect`, then the chests, the places seen, and the
  // world marks or the people (the hero first in `people`).
  void draw_in(gfx::Sprites& sprites, gfx::Rect rect, const std::vector<glm::vec3>& people,
               const std::vector<glm::vec3>& chests, const std::function<bool(std::int32_t)>& flag,
               const std::optional<minimap::WorldMarks>& marks) const;
  // The people's dots alone (the hero first in `people`) where `draw_in`
  // puts them for the same rectangle: over another picture of the same area
  // fitted into it, such as a followed treasure map's.
  void draw_people(gfx::Sprites& sprites, gfx::Rect rect, const std::vector<glm::vec3>& people) const;
};

}  // namespace lumo::field
