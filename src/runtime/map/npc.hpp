// The characters of the current map as the field moves and draws them: their
// wandering on the routes of their placement, and the frame of a villager
// sheet seen from the eye.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "formats/spr.hpp"
#include "runtime/map/placement.hpp"

namespace lumo::map::npc {

// How a scene lets an actor walk: judged from its own movement, never, or at
// a given speed (the walking animation's time scaled by it).
struct Gait {
  enum class Kind : std::uint8_t { Free, Still, Walk };
  Kind kind = Kind::Free;
  float speed = 1.0F;
};

// The walk state of one character.
struct Wander {
  float waiting = 0.0F;
  float pause = 0.0F;
  bool moving = false;
  Vec3 target{0.0F};
  std::size_t point = 0;  // index into a Points route
  std::uint64_t rng = 1;
};

// What a sprite character draws this frame: the slot of its villager layout
// and the quad of the sprite.
struct SpriteLook {
  std::uint32_t slot = 0;
  std::array<Vec3, 4> quad{};
};

class Npc {
 public:
  // `seed` starts its own generator (0 is made 1, which the xorshift needs).
  Npc(Placement place, std::uint64_t seed);

  // One wander step of `dt` seconds.
  void walk(float dt);

  // The sprite for this frame of a sheet of `frame_count` frames, the sprite
  // being `width` × `height`: walking when the gait is Free and it moved since
  // the last frame drawn, or the gait is Walk (its time scaled by the speed);
  // never when Still.
  SpriteLook sprite(std::size_t frame_count, float width, float height, Vec3 eye, float time);

  Placement place;    // place.position is the current position
  Vec3 origin{0.0F};  // where it was placed: the middle of a Line route
  float facing = 0.0F;
  Gait gait;
  bool frozen = false;
  Wander wander;
  std::optional<Vec3> drawn;  // the position of the last frame drawn

 private:
  std::uint64_t next();
  std::optional<Vec3> next_target();
};

// The frame slot (0 to 15) of a villager sheet for a character facing
// `facing` at `position`, seen from `eye`; `t` is the clock in seconds.
// Still, or with fewer than 12 frames: one of eight stands by the angle to the
// eye; walking: frames 0-2, 3-5, 6-8 or 9-11 of one of four directions,
// stepping 0, 1, 2, 1 every 2/15 s.
std::uint32_t sprite_frame(std::size_t frame_count, float facing, Vec3 position, Vec3 eye, bool walking, float t);

// The sheet frames of the 16 slots: walking down, up, left and right (three
// each, the middle one the stand), then the diagonal stands left-down,
// right-down, left-up and right-up. A direction lacking its walk takes its
// stand thrice; a missing diagonal takes the stand of its down or up side.
// None when a direction has neither, or a key names a frame the sheet lacks.
using Layout = std::array<std::uint32_t, 16>;
std::optional<Layout> villager_layout(const formats::SpriteSheet& sheet);

// The four corners of a sprite of `width` × `height` standing at `position`
// and turned to the eye about the vertical axis, bottom left first and
// counter-clockwise; when the eye is farther than 0.6, every corner is
// pulled 0.3 towards it so that the ground does not cut the sprite.
std::array<Vec3, 4> sprite_quad(Vec3 position, Vec3 eye, float width, float height);

// A character's body, where the hero meets it: a centre and a radius.
struct Body {
  Vec3 center{0.0F};
  float radius = 0.0F;
};
// The radius of a character whose placement gives none.
inline constexpr float BODY_RADIUS = 0.5F;
// The body a placement gives its character, where it stands now: with the
// body row of its walk (id 20: offset in x, offset in z, radius, after the
// row's counter), the radius at the place moved by that offset; otherwise
// the place itself and BODY_RADIUS. A row of numbers that are not finite
// counts as none, and a negative radius as 0.
Body body(const Placement& place);

}  // namespace lumo::map::npc
