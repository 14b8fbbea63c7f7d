/*
 * Applies the small rules of a field frame: stealth_frame runs the effect down through
 * tick_stealth and opens its closing line, while pay and pickup_over are plain sums on their
 * arguments.
 */
#include "runtime/field/frame_rules.hpp"

#include <cmath>

#include "runtime/battle/data.hpp"
#include "runtime/field/field.hpp"
#include "runtime/field/talk.hpp"

namespace lumo::field {

bool stealth_refused(std::int32_t map_id) {
  return map_id == 10000 || map_id == 10100 || map_id == 5900 || map_id == 6401;
}

std::optional<std::uint32_t> tick_stealth(std::optional<Stealth>& stealth, float dt, std::int32_t map_id) {
  if (!stealth) return std::nullopt;
  // A zero, negative or non-finite step takes no time off, yet a refused map still ends the effect
  // below.
  if (std::isfinite(dt) && dt > 0.0F) stealth->left -= dt;
  if (stealth->left > 0.0F && !stealth_refused(map_id)) return std::nullopt;
  // Read before the reset, which destroys the record.
  const bool holy = stealth->holy_water;
  stealth.reset();
  return holy ? HOLY_WATER_TEXT : INVISIBLE_TEXT;
}

void stealth_frame(Field& field, Talk& talk, float dt, bool quiet) {
  // Ticked before the quiet test, so time also runs behind an open window; the end is reported
  // once, and its line is not kept for later.
  const auto ended = tick_stealth(field.stealth, dt, field.per_map().map_id);
  if (!ended || !quiet) return;
  const auto texts = battle::data::numbered_texts(field.assets(), "data/bin/strstd.gp2/strstd_<LG>.nat");
  const auto it = texts.find(*ended);
  if (it == texts.end()) return;
  open_line(talk, it->second, field.saved().hero_name);
}

// Compared first because unsigned subtraction would wrap: 30 gold against a price of 50 leaves 0.
std::uint32_t pay(std::uint32_t gold, std::uint32_t price) { return gold > price ? gold - price : 0; }

// At 30 frames a second, an icon started at 10.0 still lives at exactly 12.0 and is over just
// after.
bool pickup_over(double time, double start) { return (time - start) * 30.0 > PICKUP_FRAMES; }

}  // namespace lumo::field
