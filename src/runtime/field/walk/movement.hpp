// The hero's movement on the field: walls push the body sphere out so that the
// hero slides along them; missing ground, a deep drop and other bodies refuse
// a step. Free functions over a map; no state of their own.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "runtime/map/map_data.hpp"

namespace lumo::field {

using map::Tri;
using map::Vec3;

// 0x189 / 4096 units a frame at 60 frames a second.
inline constexpr float HERO_SPEED = 0x189 / 4096.0F * 60.0F;
inline constexpr float HERO_RADIUS = 0.5F;
inline constexpr float BODY_CENTER = 0.5F;
// The longest piece moved at once, so that the centre cannot pass behind a
// one-sided wall.
inline constexpr float MAX_SUBSTEP = 0.2F;
// A shut door's triangle joins the walls when it comes this near the centre.
inline constexpr float DOOR_REACH = HERO_RADIUS + 2.0F * MAX_SUBSTEP;
// A step is never cut into more pieces than this: a huge step (a stalled
// frame, a bad stick) costs at most this many pieces.
inline constexpr std::uint32_t MAX_PIECES = 64;

// Another body's test of a candidate place: true when it refuses the place.
using BlockTest = std::function<bool(Vec3)>;

// A shut door, or one swinging shut again, is part of the walls.
bool door_solid(const map::Door& door);

// The sphere at `center` of radius `r` pushed out of the front faces, then the
// front edges and corners, of `tris` (two passes, in list order).
Vec3 push_out(std::span<const Tri> tris, Vec3 center, float r);

// The walls that can touch a hero whose feet are at `p`: the wall grid's
// 3 × 3 cells around p, then the near triangles of solid doors. `out` is
// cleared first, so one buffer serves every call.
void walls_around(const map::MapData& map, Vec3 p, std::vector<Tri>& out);
std::vector<Tri> walls_around(const map::MapData& map, Vec3 p);

// How far the walls push a hero standing at `p`, horizontally (y is 0).
Vec3 wall_push(const map::MapData& map, Vec3 p);

// The hero's place after a wanted step from `from`, cut into pieces of at most
// MAX_SUBSTEP; none when he does not move at all. A step that is not finite,
// or a height that is not a finite number above 0, leaves him in place.
std::optional<Vec3> hero_step(const map::MapData& map, Vec3 from, Vec3 step, float h, const BlockTest& other);
// One piece: the step, then its x and z alone, then the three at half length.
std::optional<Vec3> hero_substep(const map::MapData& map, Vec3 from, Vec3 step, float h, const BlockTest& other);

// A character's body: its centre and radius.
struct Body {
  Vec3 center{0.0F};
  float radius = 0.0F;
};

// Whether a character refuses place `p` for a hero now at `now`: the hero
// would come into its body and closer to it than he is.
bool blocked_by_body(std::span<const Body> bodies, Vec3 now, Vec3 p);

// A treasure where the hero walks: its spot and its radius (0 never blocks).
struct TreasureSpot {
  Vec3 spot{0.0F};
  float radius = 0.0F;
};

// Whether a treasure refuses place `p` for a hero of height `h` now at `now`.
bool blocked_by_treasure(std::span<const TreasureSpot> treasures, Vec3 now, Vec3 p, float h);

// The ground record of the triangle below (x, z), searched from height
// `from` down; none without collision, triangle or record.
std::optional<formats::Ground> ground_record(const map::MapData& map, float x, float z, float from);

}  // namespace lumo::field
