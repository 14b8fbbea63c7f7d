// The day and night clock: 420 seconds of play in four phases (night,
// morning, day, evening). The phase picks the map's time slot and the story's
// night flag; the clock turns only on the maps that let it.
#pragma once

#include <cstdint>

#include "runtime/field/game/arrival_rules.hpp"
#include "runtime/map/map_data.hpp"

namespace lumo::field {

inline constexpr float MORNING = 180.0F;
inline constexpr float DAYTIME = DAY_START;
inline constexpr float EVENING = 390.0F;
// The largest step the clock takes in one frame.
inline constexpr float CLOCK_STEP = 3.0F / 60.0F;

struct Clock {
  float value = DAYTIME;  // in [0, 420)
  bool runs = false;      // this map lets the clock turn
  bool night = false;     // the night as the clock last left it
  bool held = false;      // a scene stopped it
  friend bool operator==(const Clock&, const Clock&) = default;
};

// 0 night (below 180), 1 morning (below 210), 2 day (below 390), 3 evening.
std::uint32_t phase(float clock);

// The clock's start for a phase of 0 to 3; none for another value.
std::optional<float> phase_start(std::uint32_t p);

// Follows the story's night flag when someone else changed it (the clock
// jumps to 0 or 210), then hides the map nodes of the other time slots.
void sync_clock(Clock& clock, bool story_night, map::MapData& map);

// One frame of the clock: `dt` is cut to CLOCK_STEP; a dt below 0 or not
// finite counts as 0. Returns true when the night flag changed, so that the
// caller recasts the inhabitants when no battle, scene or dialogue runs.
bool tick_clock(Clock& clock, bool& story_night, map::MapData& map, float dt);

// A scene's request of phase p (0 to 3; other values do nothing): the clock
// moves to the phase's start and the night flag follows, without a recast.
void set_phase(Clock& clock, bool& story_night, map::MapData& map, std::uint32_t p);

}  // namespace lumo::field
