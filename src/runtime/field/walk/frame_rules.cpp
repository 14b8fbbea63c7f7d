/*
 * Counts down the stealth effect and carries a pickup icon from its start to its removal, with the
 * price rule between them. Both effects live in optionals that their frame functions empty at the
 * end, so an empty optional means nothing is running. The stealth clock runs on frame deltas,
 * while the pickup compares field time with its stored start.
 */
#include "runtime/field/walk/frame_rules.hpp"

#include <cctype>
#include <cmath>

#include "runtime/battle/data/data.hpp"
#include "runtime/field/game/field.hpp"
#include "runtime/field/talk/talk.hpp"

namespace lumo::field {

bool stealth_refused(std::int32_t map_id) {
  return map_id == 10000 || map_id == 10100 || map_id == 5900 || map_id == 6401;
}

std::optional<std::uint32_t> tick_stealth(std::optional<Stealth>& stealth, float dt, std::int32_t map_id) {
  if (!stealth) return std::nullopt;
  // A NaN or negative dt leaves the remaining time alone, but a refused map still ends the effect
  // below.
  if (std::isfinite(dt) && dt > 0.0F) stealth->left -= dt;
  if (stealth->left > 0.0F && !stealth_refused(map_id)) return std::nullopt;
  // Read before the reset, which destroys the record.
  const bool holy = stealth->holy_water;
  stealth.reset();
  return holy ? HOLY_WATER_TEXT : INVISIBLE_TEXT;
}

void stealth_frame(Field& field, Talk& talk, float dt, bool quiet) {
  // Ticked before the quiet test, so the effect also runs out while a window or battle is up.
  const auto ended = tick_stealth(field.stealth, dt, field.per_map().map_id);
  if (!ended || !quiet) return;
  const auto texts = battle::data::numbered_texts(field.assets(), "data/bin/strstd.gp2/strstd_<LG>.nat");
  const auto it = texts.find(*ended);
  if (it == texts.end()) return;
  open_line(talk, it->second, field.saved().hero_name);
}

// The comparison comes first because an unsigned 30 - 50 would wrap to a huge sum.
std::uint32_t pay(std::uint32_t gold, std::uint32_t price) { return gold > price ? gold - price : 0; }

// Strictly greater: exactly 2 seconds after the start gives 60 and the icon still lives.
bool pickup_over(double time, double start) { return (time - start) * 30.0 > PICKUP_FRAMES; }

std::optional<PickupSheet> pickup_sheet(const Assets& assets, std::uint32_t item) {
  const auto look = battle::data::equipment(assets, item);
  if (!look) return std::nullopt;
  const auto letter = static_cast<unsigned char>((*look)[0]);
  if (letter >= 0x80 || std::isalnum(letter) == 0) return std::nullopt;
  const std::uint32_t number = (*look)[1] == ITEM_NO_MODEL ? (*look)[2] : (*look)[1];
  return PickupSheet{static_cast<char>(letter), number};
}

Pickup show_pickup(std::optional<PickupSheet> sheet, glm::vec3 from, double time, PickupStyle style) {
  Pickup p;
  p.state = sheet ? Pickup::State::ToLoad : Pickup::State::NoIcon;
  p.sheet = sheet;
  p.from = from;
  p.start = time;
  p.style = style;
  return p;
}

void sync_pickup(std::optional<Pickup>& pickup, double time, const LoadPickupIcon& load) {
  if (!pickup) return;
  if (pickup_over(time, pickup->start)) {
    pickup.reset();
    return;
  }
  // Either outcome below leaves ToLoad, so a failed load is not retried every frame.
  if (pickup->state != Pickup::State::ToLoad) return;
  const auto icon = pickup->sheet && load ? load(*pickup->sheet) : std::nullopt;
  pickup->state = icon ? Pickup::State::Loaded : Pickup::State::NoIcon;
  if (icon) pickup->icon = *icon;
}

}  // namespace lumo::field
