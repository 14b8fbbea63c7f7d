// The field frame's small rules: the stealth effect's clock and end, the
// inn's price and the pickup icon's life. (The text beep and the dialogue's
// cues are the message window's, in field/dialogue.hpp.)
#pragma once

#include <cstdint>
#include <optional>

namespace lumo::field {

class Field;
struct Talk;

inline constexpr double PICKUP_FRAMES = 60.0;
inline constexpr std::uint32_t HOLY_WATER_TEXT = 51;
inline constexpr std::uint32_t INVISIBLE_TEXT = 50;
// Seconds of real time that Invisibility and the holy water last.
inline constexpr float STEALTH_TIME = 300.0F;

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
// One frame of the field's stealth clock. On its end, while the hero has
// control (`quiet`: no window, scene, battle or menu), its line of the
// standard texts opens as the window; otherwise, or without the text, the
// end passes silently.
void stealth_frame(Field& field, Talk& talk, float dt, bool quiet);

// The gold left after paying `price`: never below 0.
std::uint32_t pay(std::uint32_t gold, std::uint32_t price);

// Whether the pickup icon started at `start` has lived its 60 frames.
bool pickup_over(double time, double start);

}  // namespace lumo::field
