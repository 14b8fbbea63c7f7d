// The field frame's small rules: the stealth effect's end, the text beep, the
// dialogue's sound cues, the inn's price and the pickup icon's life.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumo::field {

inline constexpr float BEEP_GAP = 1.0F / 15.0F;
inline constexpr double PICKUP_FRAMES = 60.0;
inline constexpr std::uint32_t HOLY_WATER_TEXT = 51;
inline constexpr std::uint32_t INVISIBLE_TEXT = 50;

struct Stealth {
  float left = 0.0F;  // seconds of real time
  bool holy_water = false;
};

// The maps where stealth does not hold: the ocean, the sky, the ship's deck
// and the express car.
bool stealth_refused(std::int32_t map_id);

// One frame of the stealth effect; on its end, the number of its line in the
// standard texts (the caller shows it when nothing else runs).
std::optional<std::uint32_t> tick_stealth(std::optional<Stealth>& stealth, float dt, std::int32_t map_id);

// The text window shown this frame, as the beep and the cues read it.
struct ShownText {
  std::string_view text;
  std::uint32_t shown = 0;  // code points shown
  bool silent = false;
  std::int32_t voice = 0;
};

struct Beep {
  std::string text;
  std::uint32_t shown = 0;
  float since = 1.0F;
};

// The beep of a frame: the sound index of archive 100 (12 low, 11 high, 10
// normal) when characters appeared, at most one each 1/15 s. Counts code points.
std::optional<std::uint32_t> beep_text(Beep& beep, const std::optional<ShownText>& window, float dt);

struct CuesFired {
  std::string text;
  std::uint32_t fired = 0;
};

// The cues of a page reached by the shown count this frame, in text order.
std::vector<std::uint32_t> fire_cues(CuesFired& fired, const std::optional<ShownText>& window);

// The gold left after paying `price`: never below 0.
std::uint32_t pay(std::uint32_t gold, std::uint32_t price);

// Whether the pickup icon started at `start` has lived its 60 frames.
bool pickup_over(double time, double start);

}  // namespace lumo::field
