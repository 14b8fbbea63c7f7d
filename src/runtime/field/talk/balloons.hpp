// The balloons over the field: at most one a frame tells what Confirm would
// do (talk, open, break, search, read, board, pick up, leave), the best of
// the offers by the angle between the hero's facing and the thing; the "!" of
// the roaming monsters that just saw the hero; a scene's own balloon.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <glm/mat4x4.hpp>

#include "runtime/field/talk/talk.hpp"
#include "runtime/gfx/device.hpp"
#include "runtime/gfx/sprite.hpp"
#include "runtime/map/map_data.hpp"
#include "runtime/scene/stage.hpp"

namespace lumo::field::balloon {

inline constexpr float NO_PRIORITY = 3.1416015625F;
inline constexpr std::uint32_t OVER_CHARACTER = 2;
inline constexpr std::uint32_t AT_HERO = 3;
inline constexpr std::uint32_t FOUND = 4;
inline constexpr std::uint32_t MONSTER_MARK = 12;
inline constexpr std::uint32_t OVER_CHARACTER_ALT = 15;
inline constexpr float NEAR_ANGLE = 0.785400390625F;  // 3217/4096
inline constexpr float MARK_TIME_MS = 225.0F;
inline constexpr std::uint32_t ICONS_OFF = 0x40;  // a scene's field_bits: no field icons

// The best offer so far; an offer at or below the best priority replaces it.
struct Pick {
  float best = NO_PRIORITY;
  std::optional<std::uint32_t> icon;
  Vec3 anchor{0.0F};
  void offer(float priority, std::uint32_t i, Vec3 at);
  bool operator==(const Pick&) const = default;
};

// The icon of a character's bubble kind, and whether it hangs over the character.
std::optional<std::pair<std::uint32_t, bool>> for_character(std::uint32_t bubble, std::int32_t kind, bool guest);

// The balloon sheets.
class Icons {
 public:
  virtual ~Icons() = default;
  virtual void draw_over(std::uint32_t icon, Vec3 anchor, const glm::mat4& view_proj, gfx::Extent screen,
                         std::uint32_t frame, std::vector<gfx::Sprite>& sprites) = 0;
  virtual void draw_billboard(std::uint32_t icon, Vec3 anchor, const glm::mat4& view, const glm::mat4& view_proj,
                              gfx::Extent screen, std::vector<gfx::Sprite>& sprites) = 0;
  virtual void draw_scene(const scene::SceneBalloon& b, gfx::Extent screen, std::uint32_t frame,
                          std::vector<gfx::Sprite>& sprites) = 0;
};

// The things near the hero that may offer a balloon, as the field holds them.
struct Pot {
  Vec3 position{0.0F};
  bool whole = true;
};
struct Chest {
  Vec3 position{0.0F};
  bool opened = false;
};
struct DoorSpot {
  map::Zone zone;
  Vec3 center{0.0F};
  bool closed = true;
};
struct Spotted {
  Vec3 position{0.0F};
  float since_ms = 0.0F;  // time in the Spotted state
  float scale = 1.0F;
  float mark_height = 1.0F;
};

struct World {
  Vec3 position{0.0F};
  float facing = 0.0F;
  float hero_height = 1.0F;
  std::span<const Placement> npcs;
  const Bubbles* bubbles = nullptr;
  std::optional<TalkHint> hint;
  bool guest = false;  // visiting another player's world
  std::span<const Pot> pots;
  std::span<const Chest> chests;
  std::span<const DoorSpot> doors;
  std::span<const map::Zone> furniture;
  std::span<const map::Shelf> shelves;
  // The ship's mooring zone when the party has the ship moored on this map.
  std::optional<map::Zone> mooring;
  std::span<const Vec3> sparkles;
  std::span<const map::Warp> warps;
  std::span<const Spotted> spotted;
  double time = 0.0;
};

// The angle between the hero's facing and the direction to `p`, in [0, π].
float aim_angle(Vec3 hero, float facing, Vec3 p);
// The offers of this frame.
Pick talk_request(const World& w);
// The hop of a monster's mark at `t_ms` in its Spotted state, in 1/4096 units.
float mark_hop(float t_ms);
// The frame counter of the sheets: time × 30 saturated.
std::uint32_t frame_counter(double time);

struct Frame {
  glm::mat4 view{1.0F};
  glm::mat4 view_proj{1.0F};
};

// The monsters' marks and the interaction balloon; nothing while `busy` (a
// scene, a window or the menu) or without sheets.
void draw_talk_hint(const World& w, bool busy, Icons* icons, const Frame& frame, gfx::Extent screen,
                    std::vector<gfx::Sprite>& sprites);
// A running scene's balloon, unless the scene switched off the field's icons.
void draw_scene_balloon(const std::optional<scene::SceneBalloon>& b, std::uint32_t field_bits, Icons* icons,
                        double time, gfx::Extent screen, std::vector<gfx::Sprite>& sprites);

}  // namespace lumo::field::balloon
