// Where the fighters stand and go while a blow or a show is staged: the
// moves that carry a fighter from a point to a point (a step toward its
// target timed on its motion, the walk back), the party's line-up, the foes'
// row, the meeting of two fighters at the stage's centre, and the length of
// a motion in seconds.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/battle/flow/camera.hpp"
#include "runtime/battle/state/who.hpp"

namespace lumo::battle {

// A party fighter's reach; a foe's is its width (FOE_REACH when it has none).
inline constexpr float PARTY_REACH = 0.6F;
inline constexpr float FOE_REACH = 1.0F;
// The shortest move, in seconds.
inline constexpr float MIN_MOVE_SECONDS = 0.01F;
// The length of the motion of a fighter that does not exist.
inline constexpr float MISSING_MOTION_SECONDS = 0.6F;

// A fighter carried in a straight line; a negative clock delays the start.
struct Move {
  Who who;
  Vec3 from{};
  Vec3 to{};
  float duration = MIN_MOVE_SECONDS;  // seconds, at least MIN_MOVE_SECONDS
  float clock = 0;                    // seconds since the start
  friend bool operator==(const Move&, const Move&) = default;
};

// Where the move has carried its fighter: `from` until it starts, `to` once it is over.
Vec3 move_place(const Move& move);
bool move_done(const Move& move);

// Advances every move by `dt` seconds and reports each fighter's place;
// finished moves are dropped after their last report. A `dt` that is not
// finite or below 0 counts as 0.
void advance_moves(std::vector<Move>& moves, float dt, const std::function<void(const Who&, const Vec3&)>& place);

// Seconds of a motion of `frames` frames at `speed` frames per 17 ms tick
// (speed at least 0.01); 0 for a length that is not finite.
float motion_seconds(float frames, float speed);

// The actor's step toward its target, timed on the actor's motion of
// `motion` seconds: it starts at fraction `start` of the motion and arrives
// at fraction `end`, stopping short of the target by the mean of the two
// reaches plus `extra`, at the actor's own height.
Move approach(const Who& actor, const Vec3& from, const Vec3& target, float actor_reach, float target_reach,
              float extra, float motion, float start, float end);

// Puts `move` in the list in place of every earlier move of its fighter.
void replace_move(std::vector<Move>& moves, Move move);

// The ground's height at (x, z), none where there is no ground.
using GroundAt = std::function<std::optional<float>(float x, float z)>;

// The party's line-up: fighter i of `count` (at most four counted) in a row
// across the stage, each at its ground height (0 without ground).
std::vector<Vec3> party_line_up(std::size_t count, const GroundAt& ground);

// The x of each foe of the row, left to right, from the foes' widths: the
// row is at most 4 + 0.1 per gap wide, with gaps of 0.7 where they fit.
std::vector<float> foe_row(std::span<const float> widths);
// The z of the foes' row in a line-up.
inline constexpr float FOE_ROW_Z = -2.5F;

// Where two fighters meet at the stage's centre, the actor on the side it
// comes from: `span` apart along the line from the actor's place to the
// target's, at the ground's height; none when they stand at one place.
std::optional<std::pair<Vec3, Vec3>> meeting_places(const Vec3& actor, const Vec3& target, float span,
                                                    const GroundAt& ground);

// A show's fighters walk home in this many seconds.
inline constexpr float BLOW_RETURN_SECONDS = 0.5F;

}  // namespace lumo::battle
