// The transition into battle: after its hold (15 frames for an encounter, 0
// for a scene's battle) the battle music starts and the view spins and widens
// for 18 frames; then the battle that waits is entered.
#pragma once

#include <cstdint>
#include <optional>

namespace lumo::field {

inline constexpr std::uint32_t ENCOUNTER_MUSIC = 23;
inline constexpr std::int32_t ENCOUNTER_HOLD = 15;
inline constexpr std::int32_t WIPE_SPIN = 18;
inline constexpr float WIPE_SPIN_DEGREES = 8.0F;

struct BattleWipe {
  std::uint32_t music = ENCOUNTER_MUSIC;
  std::int32_t hold = ENCOUNTER_HOLD;
  double time = 0.0;        // seconds; a double, so that counting frames never drifts
  std::int32_t frames = 0;  // int(time × 30)
  bool started = false;     // the music was started

  static BattleWipe make(std::uint32_t music, bool encounter);

  // What one frame of the transition asks for.
  struct Step {
    std::optional<std::uint32_t> music;  // start this battle music now
    bool over = false;                   // the spin is complete
  };
  // A dt below 0 or not finite counts as 0.
  Step step(float dt);

  // Whether the spin is complete.
  bool over() const { return frames - hold >= WIPE_SPIN; }
  // Frames since the spin began, 0 to 18; none before the hold is over.
  std::optional<std::int32_t> spin_frames() const;
  // The view's roll in radians: 8° a frame of the spin.
  float roll() const;
  // The widening of the field of view: (15 + 0.4333 × spin frames) / 15.
  float widening() const;
};

}  // namespace lumo::field
