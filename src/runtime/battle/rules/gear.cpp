/*
 * Scales the amount of an action by the wielder's weapon and force ward, lets the weapon work on
 * the struck foe, and gives the wielder part of the total back. The weapon's part of each step is
 * switched on by its own bit of action_flags and needs an actor that core.member knows and that
 * holds a weapon. gear_block only reads the battle and returns the new amount. gear_reaction and
 * gear_counter change the battle state and the turn's hit points passed in by reference, and push
 * events and messages to show it.
 */
#include "runtime/battle/rules/gear.hpp"

#include <algorithm>

#include "core/checked.hpp"
#include "runtime/battle/rules/conditions.hpp"
#include "runtime/battle/rules/effects.hpp"
#include "runtime/battle/rules/status_spells.hpp"

namespace lumo::battle {

namespace {

// Elements that a force ward of kind 1-5 weakens.
std::vector<std::uint32_t> force_elements(std::uint8_t kind) {
  switch (kind) {
    case 1: return {1};
    case 2: return {2};
    case 3: return {3, 4};
    case 4: return {5, 6};
    case 5: return {7};
    default: return {};
  }
}

// The foe's own resistance in percent, wards left out. Elements outside 1-22 give 100, which
// leaves an amount unchanged.
std::int32_t foe_resist(const BattleCore& core, std::uint64_t foe, std::uint32_t element) {
  if (element < 1 || element > 22) return 100;
  return behaviour_of(core, foe).resist[element - 1];
}

// The foe's resistance with its wards above 0.
bool open_to(const BattleCore& core, std::uint64_t foe, std::uint32_t element) {
  return resist_factor(core, who::foe(foe), element) > 0.0F;
}

// Sleep, confusion, venom and paralysis ask for this; felling and the lowerings do not.
bool calm_enough(const BattleCore& core, const Who& foe) { return tension_of(core, foe) < TOP_TENSION; }

}  // namespace

// The three bits give 0-7: flags 0x1800000 have bits 23 and 24 set, so the element is 3.
std::uint32_t weapon_element(const Piece& weapon) { return (weapon.flags >> 23U) & 7U; }

float gear_block(const BattleCore& core, const Who& actor, std::uint32_t action_flags, std::uint32_t element,
                 std::uint32_t action, std::uint64_t foe, float amount) {
  std::optional<float> candidate;
  const Wards own = wards_of(core, actor);
  // The actor's own force ward lends its elements to an element 8 action, whether or not a weapon
  // is held. The element the foe resists least counts: with ward kind 3, resistances 80 and 120
  // and an amount of 50, the candidate is 120 * 55 / 100 = 66.
  if (element == 8 && action != 505 && action != 517 && own.force.on && own.force_kind >= 1 && own.force_kind <= 5) {
    std::int32_t t = 0;
    for (std::uint32_t e : force_elements(own.force_kind)) t = std::max(t, foe_resist(core, foe, e));
    candidate = static_cast<float>(t) * (1.1F * amount) / 100.0F;
  }
  const Fighter* f = core.member(actor);
  if (f == nullptr || (action_flags & WEAPON_MULTIPLIERS) == 0 || !f->gear.weapon) {
    return candidate.value_or(amount);
  }
  const Piece& weapon = *f->gear.weapon;
  float result = candidate.value_or(amount);
  if (const std::uint32_t e = weapon_element(weapon); e != 0) {
    const Wards theirs = wards_of(core, who::foe(foe));
    // A foe's force ward against the weapon's element takes 50 points off its resistance. At 100
    // an amount of 40 becomes 20; at 30 the sum is negative and is held at 0, so that a blow never
    // turns into healing.
    std::int32_t m = 0;
    if (theirs.force.on) {
      const std::vector<std::uint32_t> weak = force_elements(theirs.force_kind);
      if (std::find(weak.begin(), weak.end(), e) != weak.end()) m = -50;
    }
    const float by_element = amount * static_cast<float>(std::max(foe_resist(core, foe, e) + m, 0)) / 100.0F;
    // Both values start from the untouched amount and the larger one wins, so ward and weapon
    // element do not multiply each other.
    result = candidate ? std::max(by_element, *candidate) : by_element;
  }
  const std::uint8_t family = behaviour_of(core, foe).family;
  // The kin values are tenths: 10 changes nothing, 15 gives half as much again. Families outside
  // 1-12 have no multiplier.
  if (family >= 1 && family <= 12) result = result * static_cast<float>(weapon.kin[family]) / 10.0F;
  return result;
}

void gear_reaction(Rules& r, const Who& actor, std::uint32_t action_flags, std::uint64_t foe, bool sure, FoeHp& foe_hp,
                   GoneFlags& foe_gone) {
  const Fighter* f = r.core.member(actor);
  if (gone(foe_gone, foe) || foe >= foe_hp.size() || (action_flags & WEAPON_REACTIONS) == 0 || f == nullptr ||
      !f->gear.weapon) {
    return;
  }
  const Piece weapon = *f->gear.weapon;
  // The mask joins the four flag bits tested below. A weapon with none of them and no rider leaves
  // before the draw, so it does not shift the sequence of random numbers.
  if (weapon.riders == 0 && (weapon.flags & 0x38000080U) == 0) return;
  const Who t = who::foe(foe);
  // All the chances share this one whole number, so a low one can set off several reactions on the
  // same blow. A limit of 20.5 lets 0 to 20 pass.
  const auto m = static_cast<float>(core::saturating_cast<std::int32_t>(r.draws.fraction() * 100.0F));
  const auto below = [&](float limit) { return sure || m < limit; };
  // This reaction has no chance to pass. Tension falls by one level, and the entry is erased
  // rather than kept at 0.
  if ((weapon.flags & 0x80U) != 0) {
    if (const auto it = r.core.state.tension.find(t); it != r.core.state.tension.end()) {
      const std::uint8_t old = it->second;
      if (old <= 1) {
        r.core.state.tension.erase(it);
      } else {
        it->second = static_cast<std::uint8_t>(old - 1);
      }
      // The message goes by the level before the drop: 1 to 3 take entries 0 to 2, higher levels
      // the last one.
      say(r, old >= 1 && old <= 3 ? TENSION_CALM_MESSAGES[old - 1U] : TENSION_CALM_MESSAGES[3], std::nullopt, t);
    }
  }
  if ((weapon.flags & 0x8000000U) != 0 && open_to(r.core, foe, 10) && calm_enough(r.core, t) &&
      !ailments(r.core, t).paralysis && below(20.5F)) {
    Ailments& a = r.core.state.status[t];
    // Read before the countdown is set, since the message differs for a foe already asleep. The
    // other ailments below do the same.
    const bool was = a.sleep.has_value();
    a.sleep = Countdown{1, 0};
    say(r, was ? 382 : 146, std::nullopt, t);
  }
  if ((weapon.flags & 0x10000000U) != 0 && !behaviour_of(r.core, foe).unfellable && open_to(r.core, foe, 11) &&
      (sure || m <= 10.0F)) {
    Wards& w = r.core.state.wards[t];
    // A heaven ward is used up to survive the felling with 1 hit point: from 57, the popup shows
    // 56. The foe still stands, so the later reactions go on.
    if (w.heaven.on) {
      w.heaven = Ward{};
      const std::int32_t before = foe_hp[foe];
      foe_hp[foe] = std::min(before, 1);
      push(r, ev::Popup{t, popup::DAMAGE, before - foe_hp[foe]});
      push(r, ev::Hp{t, foe_hp[foe]});
    } else {
      push(r, ev::Screen{2, 0.05F, 1000.0F, 0.0F});
      push(r, ev::Screen{0, 0.1F, 600.0F, 50.0F});
      push(r, ev::Motion{t, std::string(FELLED_MOTION), false, false});
      push(r, ev::Sound{101, 66});
      say(r, 599, std::nullopt, t);
      // The foe's hit points are noted here before the next line clears them.
      r.core.last_hit = LastHit{actor, r.core.last_hit.action, foe_hp[foe], 0};
      foe_hp[foe] = 0;
      push(r, ev::Hp{t, 0});
      // The motion is already queued above, so none is asked for here. The return keeps the
      // remaining reactions off a fallen foe.
      host_of(r).record_death(r, foe, foe_gone, 9, false);
      return;
    }
  }
  if ((weapon.flags & 0x20000000U) != 0 && open_to(r.core, foe, 13) && calm_enough(r.core, t) && below(10.5F)) {
    Ailments& a = r.core.state.status[t];
    const bool was = a.confusion.has_value();
    a.confusion = Countdown{3, 0};
    say(r, was ? 132 : 130, std::nullopt, t);
  }
  if ((weapon.riders & 0x1U) != 0 && open_to(r.core, foe, 16) && calm_enough(r.core, t) && below(12.5F)) {
    Ailments& a = r.core.state.status[t];
    const bool was = a.venom;
    a.venom = true;
    // Venom takes the place of poison, so the two are not set together.
    a.poison = false;
    say(r, was ? 268 : 266, std::nullopt, t);
  }
  if ((weapon.riders & 0x2U) != 0 && open_to(r.core, foe, 17) && calm_enough(r.core, t) && below(10.0F)) {
    Ailments& a = r.core.state.status[t];
    const bool was = a.paralysis.has_value();
    // The first count restarts at 3, while the second is carried over from a paralysis already
    // running.
    a.paralysis = Countdown{3, a.paralysis ? a.paralysis->second : std::uint8_t{0}};
    say(r, was ? 110 : 30, std::nullopt, t);
  }
  const std::array<std::tuple<std::uint32_t, std::uint32_t, std::size_t>, 2> lowerings{
      {{0x4U, 18U, buff::ATTACK}, {0x8U, 19U, buff::DEFENCE}}};
  for (const auto& [bit, element, kind] : lowerings) {
    // A level of -1 can still be lowered, one of -2 cannot. Attack and defence are tested apart,
    // so both may fall on one blow.
    if ((weapon.riders & bit) != 0 && open_to(r.core, foe, element) && (sure || m <= 19.0F) &&
        buff_level(r.core, t, kind) >= -1) {
      change_buff(r, t, kind, -1);
    }
  }
}

void gear_counter(Rules& r, const Who& actor, std::uint32_t action_flags, std::int64_t total, HpMap& hp) {
  const Fighter* f = r.core.member(actor);
  // Totals up to 3 are refused because a quarter of them rounds down to 0.
  if ((action_flags & WEAPON_HEALING) == 0 || f == nullptr || !f->gear.weapon || (f->gear.weapon->flags & 0x8U) == 0 ||
      total <= 3) {
    return;
  }
  const auto it = hp.find(actor);
  if (it == hp.end() || it->second <= 0 || it->second >= f->max_hp) return;
  // A total of 30 heals 7, or 5 if only 5 are missing. The smaller value is taken in 64 bits,
  // before the cast, and only the turn's map is changed.
  const auto heal = static_cast<std::int32_t>(std::min<std::int64_t>(total / 4, f->max_hp - it->second));
  it->second += heal;
  push(r, ev::Popup{actor, popup::HEALING, heal});
  push(r, ev::Hp{actor, it->second});
  say(r, 533, actor, actor, heal);
}

}  // namespace lumo::battle
