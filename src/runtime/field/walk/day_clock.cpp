/*
 * Advances the clock and keeps three things in step: its value, the story's night flag and the
 * map's time slot. clock.night remembers the flag as last seen here, so a difference from the
 * story's flag reveals a change made elsewhere.
 */
#include "runtime/field/walk/day_clock.hpp"

#include <array>
#include <cmath>

#include "runtime/map/map_nodes.hpp"

namespace lumo::field {

std::uint32_t phase(float clock) { return day_phase(clock); }

std::optional<float> phase_start(std::uint32_t p) {
  constexpr std::array<float, 4> starts{0.0F, MORNING, DAYTIME, EVENING};
  if (p >= starts.size()) return std::nullopt;
  return starts[p];
}

void sync_clock(Clock& clock, bool story_night, map::MapData& map) {
  if (story_night != clock.night) {
    clock.value = story_night ? 0.0F : DAYTIME;
    clock.night = story_night;
  }
  // A value that is no longer finite (nothing should make one) falls back on
  // the night flag rather than reach the journal.
  if (!std::isfinite(clock.value)) clock.value = story_night ? 0.0F : DAYTIME;
  map::set_time_slot(map, phase(clock.value));
}

bool tick_clock(Clock& clock, bool& story_night, map::MapData& map, float dt) {
  // Runs even for a stopped clock, so an outside change of the flag still reaches the map.
  sync_clock(clock, story_night, map);
  if (!clock.runs || clock.held) return false;
  const float step = std::isfinite(dt) && dt > 0.0F ? std::min(dt, CLOCK_STEP) : 0.0F;
  const std::uint32_t before = phase(clock.value);
  clock.value = wrap_clock(clock.value + step);
  const std::uint32_t now = phase(clock.value);
  if (now == before) return false;
  map::set_time_slot(map, now);
  const bool night = now == 0;
  // Morning to day, or day to evening, changes the slot but not the flag. From 179.98 a step of
  // 0.05 enters morning and clears it.
  if (night == story_night) return false;
  story_night = night;
  // Must follow story_night: otherwise the next sync would take this change for a foreign one and
  // jump the clock.
  clock.night = night;
  return true;
}

void set_phase(Clock& clock, bool& story_night, map::MapData& map, std::uint32_t p) {
  const auto start = phase_start(p);
  if (!start) return;
  clock.value = *start;
  clock.night = p == 0;
  story_night = p == 0;
  map::set_time_slot(map, p);
}

}  // namespace lumo::field
