/*
 * Turns elapsed time into a frame count, from which the music's start, the spin, the roll and the
 * widening all derive; step has to run first in a frame, as the other methods read the count it
 * leaves.
 */
#include "runtime/field/walk/battle_wipe.hpp"

#include <algorithm>
#include <cmath>

#include "core/checked.hpp"

namespace lumo::field {
namespace {

constexpr double FRAMES_PER_SECOND = 30.0;
constexpr float WIDEN_BASE = 15.0F;
constexpr float WIDEN_PER_FRAME = 0.4333F;
constexpr float RADIANS_PER_DEGREE = 0.0174532925F;

}  // namespace

BattleWipe BattleWipe::make(std::uint32_t music, bool encounter) {
  BattleWipe w;
  w.music = music;
  w.hold = encounter ? ENCOUNTER_HOLD : 0;
  return w;
}

BattleWipe::Step BattleWipe::step(float dt) {
  if (std::isfinite(dt) && dt > 0.0F) time += static_cast<double>(dt);
  // Recounted from the total time, so a long dt may skip frames.
  frames = core::saturating_cast<std::int32_t>(time * FRAMES_PER_SECOND);
  Step out;
  // The latch gives the music out once, even when one step jumps past the whole hold.
  if (!started && frames >= hold) {
    started = true;
    out.music = music;
  }
  out.over = over();
  return out;
}

std::optional<std::int32_t> BattleWipe::spin_frames() const {
  if (frames < hold) return std::nullopt;
  return std::min(frames - hold, WIPE_SPIN);
}

float BattleWipe::roll() const {
  return static_cast<float>(spin_frames().value_or(0)) * WIPE_SPIN_DEGREES * RADIANS_PER_DEGREE;
}

float BattleWipe::widening() const {
  const auto spin = spin_frames();
  if (!spin) return 1.0F;
  // 1 at spin frame 0, about 1.52 at frame 18.
  return (WIDEN_BASE + WIDEN_PER_FRAME * static_cast<float>(*spin)) / WIDEN_BASE;
}

}  // namespace lumo::field
