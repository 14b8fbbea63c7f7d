// The field frame's small rules: the stealth effect's clock and end, the
// inn's price and the icon of an item just obtained (its sheet, its one load
// and its life). (The text beep and the dialogue's
// cues are the message window's, in field/dialogue.hpp.)
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace lumo {
class Assets;
}

namespace lumo::field {

class Field;
struct Talk;

inline constexpr double PICKUP_FRAMES = 60.0;
// A look's model number that stands for no model of that sex.
inline constexpr std::uint32_t ITEM_NO_MODEL = 999;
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

// How the icon of an item just obtained moves: lifted out of a chest, rising
// from a pot, a barrel or furniture, or from the hero's place at a sparkle.
enum class PickupStyle : std::uint8_t { Chest, Rise, Gather };

// The icon sheet "data/ani/d_" + letter + three-digit number + ".spr".
struct PickupSheet {
  char letter = 0;
  std::uint32_t number = 0;
  friend bool operator==(const PickupSheet&, const PickupSheet&) = default;
};

// A loaded icon: its texture and its size in pixels.
struct PickupIcon {
  std::size_t texture = 0;
  glm::vec2 size{0.0F};
  friend bool operator==(const PickupIcon&, const PickupIcon&) = default;
};

// The icon of an item just obtained, from its start in field time.
struct Pickup {
  enum class State : std::uint8_t { ToLoad, Loaded, NoIcon };
  State state = State::ToLoad;
  PickupIcon icon;
  std::optional<PickupSheet> sheet;
  glm::vec3 from{0.0F};
  double start = 0.0;
  PickupStyle style = PickupStyle::Rise;
};

// The icon sheet of an item: the letter and the man's model number of its
// look (the woman's when the man's is 999); none for an item without a look
// or whose look has no letter.
std::optional<PickupSheet> pickup_sheet(const Assets& assets, std::uint32_t item);

// A new pickup rising from `from` at field time `time`; without a sheet (found
// gold, an item without a look) it has no icon but the same life.
Pickup show_pickup(std::optional<PickupSheet> sheet, glm::vec3 from, double time, PickupStyle style);

// Reads and registers an icon sheet's first image; none when the sheet is
// missing, unreadable or has no image.
using LoadPickupIcon = std::function<std::optional<PickupIcon>(const PickupSheet&)>;
// One frame of the pickup: removed once it has lived its 60 frames, else its
// icon loaded, tried once (a failure, or no loader, leaves it without icon).
void sync_pickup(std::optional<Pickup>& pickup, double time, const LoadPickupIcon& load);

}  // namespace lumo::field
