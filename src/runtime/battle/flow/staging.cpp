/*
 * Works out where fighters stand and go, keeping no state of its own. A walk is a Move whose clock
 * advance_moves steps: it hands the place to the caller's callback and drops the move once the
 * clock reaches the duration. The line-up, row and meeting functions only return positions, which
 * the caller has to apply.
 */
#include "runtime/battle/flow/staging.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace lumo::battle {

namespace {

float finite_or(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

// The unit vector from `a` to `b` in the horizontal plane; (0, 0) when they coincide.
std::pair<float, float> toward(const Vec3& a, const Vec3& b) {
  const float dx = b[0] - a[0];
  const float dz = b[2] - a[2];
  const float len = std::sqrt(dx * dx + dz * dz);
  // Two fighters at one spot would otherwise divide by 0; callers read (0, 0) as no direction.
  if (!(len > 0.0F) || !std::isfinite(len)) return {0.0F, 0.0F};
  return {dx / len, dz / len};
}

float height_at(const GroundAt& ground, float x, float z) {
  if (!ground) return 0.0F;
  const auto h = ground(x, z);
  return h && std::isfinite(*h) ? *h : 0.0F;
}

// The z of each fighter of a line-up, by the party's size (1 to 4).
constexpr std::array<std::array<float, 4>, 4> LINE_UP_Z{{
    {3.1399F, 2.94F, 2.94F, 2.94F},
    {3.21F, 3.0698F, 2.94F, 2.94F},
    {3.3398F, 3.1399F, 2.9399F, 2.94F},
    {3.3398F, 3.21F, 3.0698F, 2.9399F},
}};
constexpr float LINE_UP_FALLBACK_Z = 2.94F;
constexpr float LINE_UP_SPACING = 1.5F;
constexpr std::size_t LINE_UP_COUNTED = 4;

}  // namespace

Vec3 move_place(const Move& move) {
  const float duration = std::max(finite_or(move.duration, MIN_MOVE_SECONDS), MIN_MOVE_SECONDS);
  // A negative clock clamps to 0, which keeps a delayed move at `from`.
  const float t = std::clamp(finite_or(move.clock, 0.0F) / duration, 0.0F, 1.0F);
  Vec3 out{};
  for (std::size_t k = 0; k < 3; ++k) out[k] = move.from[k] * (1.0F - t) + move.to[k] * t;
  return out;
}

bool move_done(const Move& move) {
  return !(finite_or(move.clock, 0.0F) < std::max(finite_or(move.duration, MIN_MOVE_SECONDS), MIN_MOVE_SECONDS));
}

void advance_moves(std::vector<Move>& moves, float dt, const std::function<void(const Who&, const Vec3&)>& place) {
  const float step = std::isfinite(dt) ? std::max(dt, 0.0F) : 0.0F;
  for (Move& m : moves) {
    m.clock = finite_or(m.clock + step, 0.0F);
    // A delayed move reports nothing, so its fighter's place is left alone until the clock reaches
    // 0.
    if (place && m.clock >= 0.0F) place(m.who, move_place(m));
  }
  // Dropped only after the loop, so the last report has already put the fighter at `to`.
  std::erase_if(moves, move_done);
}

float motion_seconds(float frames, float speed) {
  const float s = std::isfinite(speed) ? std::max(speed, 0.01F) : 0.01F;
  const float seconds = std::max(frames, 0.0F) * 17.0F / (1000.0F * s);
  return std::isfinite(seconds) ? seconds : 0.0F;
}

Move approach(const Who& actor, const Vec3& from, const Vec3& target, float actor_reach, float target_reach,
              float extra, float motion, float start, float end) {
  const auto [ux, uz] = toward(from, target);
  const float r =
      (finite_or(actor_reach, PARTY_REACH) + finite_or(target_reach, PARTY_REACH)) / 2.0F + finite_or(extra, 0.0F);
  // Reaches of 0.6 and 1.0 without extra stop the actor 0.8 short. From the target's own spot the
  // direction is (0, 0) and the actor stays there.
  const Vec3 to{target[0] - ux * r, from[1], target[2] - uz * r};
  const float m = finite_or(motion, 0.0F);
  float duration = m * (finite_or(end, 0.0F) - finite_or(start, 0.0F));
  if (!(duration > MIN_MOVE_SECONDS)) duration = MIN_MOVE_SECONDS;
  // The delay is a negative clock: a 2 s motion with start 0.25 and end 0.75 gives clock -0.5 and
  // duration 1, so the actor arrives after 1.5 s.
  return Move{actor, from, to, duration, -m * finite_or(start, 0.0F)};
}

void replace_move(std::vector<Move>& moves, Move move) {
  std::erase_if(moves, [&](const Move& m) { return m.who == move.who; });
  moves.push_back(std::move(move));
}

std::vector<Vec3> party_line_up(std::size_t count, const GroundAt& ground) {
  const std::size_t n = std::min(count, LINE_UP_COUNTED);
  std::vector<Vec3> out;
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    // Centred on x = 0: three fighters get -1.5, 0 and 1.5. A fifth stands at 3.75, on the
    // fallback z.
    const float x = (static_cast<float>(i) - static_cast<float>(n - 1) * 0.5F) * LINE_UP_SPACING;
    const float z = n > 0 && i < LINE_UP_COUNTED ? LINE_UP_Z[n - 1][i] : LINE_UP_FALLBACK_Z;
    out.push_back({x, height_at(ground, x, z), z});
  }
  return out;
}

std::vector<float> foe_row(std::span<const float> widths) {
  // With no foe there is no gap at all (k would be -1): nothing to place.
  if (widths.empty()) return {};
  const auto k = static_cast<float>(static_cast<std::int64_t>(widths.size()) - 1);
  float total = 0.0F;
  for (const float w : widths) total += std::max(finite_or(w, FOE_REACH), 0.0F);
  const float limit = 4.0F + 0.1F * k;
  float gap = 0.7F;
  // Three foes of width 1 have total 3, k 2 and limit 4.2; gaps of 0.7 would need 4.4, so the gap
  // becomes 0.6 and the centres -1.6, 0 and 1.6. The test for a single foe keeps k = 0 away from
  // the division.
  if (total + 0.7F * k < limit || widths.size() == 1)
    gap = 0.7F;
  else if (total > limit)
    gap = 0.1F;
  else
    gap = (limit - total) / k;
  float left = -(total + k * gap) / 2.0F;
  std::vector<float> out;
  out.reserve(widths.size());
  for (const float w : widths) {
    const float width = std::max(finite_or(w, FOE_REACH), 0.0F);
    out.push_back(left + width / 2.0F);
    left += width + gap;
  }
  return out;
}

std::optional<std::pair<Vec3, Vec3>> meeting_places(const Vec3& actor, const Vec3& target, float span,
                                                    const GroundAt& ground) {
  const auto [ux, uz] = toward(actor, target);
  if (ux == 0.0F && uz == 0.0F) return std::nullopt;
  // With span 2, an actor at z 3 facing a target at z -3 goes to z 1 and the target to z -1.
  const float half = finite_or(span, 0.0F) / 2.0F;
  const float ax = -half * ux;
  const float az = -half * uz;
  const float tx = half * ux;
  const float tz = half * uz;
  return std::pair{Vec3{ax, height_at(ground, ax, az), az}, Vec3{tx, height_at(ground, tx, tz), tz}};
}

}  // namespace lumo::battle
