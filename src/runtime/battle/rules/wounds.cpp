/*
 * Applies a loss of hit points to a fighter in the caller's map and queues what follows. A blow
 * runs through wound, which says the message and shows the new value, then sends a survivor to the
 * readiness test and one left below 1 to fall. The marks of readiness, ailments and tension live
 * in the battle state shared by the whole turn.
 */
#include "runtime/battle/rules/wounds.hpp"

#include <algorithm>

#include "core/checked.hpp"
#include "runtime/battle/rules/conditions.hpp"

namespace lumo::battle {

std::int32_t ready_chance(float share) {
  for (const auto& [bound, chance] : READY_CHANCE) {
    if (share >= bound) return chance;
  }
  return 0;
}

namespace {

// The readiness test of a fighter that still stands after a loss.
void readiness_test(Rules& r, const Who& who, std::int32_t amount) {
  // A fighter that is barred or already ready leaves before the draw, so it uses up no random
  // number.
  const Ailments a = ailments(r.core, who);
  if (a.sleep || a.paralysis || a.lost || a.confusion || r.core.state.ready.contains(who)) return;
  const Fighter* f = r.core.member(who);
  if (f == nullptr || f->level < 10) return;
  if (f->max_hp <= 0 || f->hp <= 0) return;
  const float share = static_cast<float>(amount) / static_cast<float>(f->max_hp);
  const std::int32_t v = ready_chance(share);
  // Fighters already ready raise the chance, up to a factor of 4. With two ready and a share of
  // 0.55, n is 3 and v is 16, so the chance is 48 percent.
  const auto n = static_cast<std::int32_t>(std::min<std::size_t>(r.core.state.ready.size() + 1, 4));
  const std::int32_t chance = n * v;
  const float roll = r.draws.fraction();
  if (core::saturating_cast<std::int32_t>(roll * 100.0F) < chance) make_ready(r, who);
}

}  // namespace

bool wound(Rules& r, const Who& who, std::int32_t amount, std::uint32_t message, HpMap& hp) {
  if (amount < 1) message = 4;
  say(r, message, std::nullopt, who, amount);
  std::int32_t& now = hp[who];
  const std::int32_t old = now;
  // The 64-bit difference cannot overflow and keeps its sign for the tests below: 12 less 30 gives
  // -18, shown as 0, and the fighter falls.
  const std::int64_t left = static_cast<std::int64_t>(old) - amount;
  now = core::saturating_cast<std::int32_t>(std::max<std::int64_t>(left, 0));
  push(r, ev::Hp{who, now});
  if (amount > 0 && left > 0) {
    readiness_test(r, who, amount);
    return true;
  }
  if (left < 1) {
    fall(r, who);
    return false;
  }
  return true;
}

void make_ready(Rules& r, const Who& who) {
  std::uint8_t kind = 7;
  if (const Fighter* f = r.core.member(who)) {
    if (f->level >= 75) {
      kind = 10;
    } else if (f->level >= 50) {
      kind = 9;
    } else if (f->level >= 25) {
      kind = 8;
    }
  }
  r.core.state.ready[who] = kind;
  say(r, 531, who);
}

void fall(Rules& r, const Who& who) {
  r.core.state.ready.erase(who);
  r.core.state.status.erase(who);
  r.core.state.tension.erase(who);
  say(r, 8, std::nullopt, who);
  push(r, ev::Motion{who, "death", false, false});
}

bool spirit_stops(Rules& r, const Who& who) {
  if (who::is_foe(who)) return false;
  if (!wards_of(r.core, who).good_spirit.on) return false;
  say(r, 589, std::nullopt, who);
  return true;
}

}  // namespace lumo::battle
