/*
 * Applies single effects to one fighter and answers what its state does to an action or an
 * element. The changing functions alter the core state and queue the matching message themselves,
 * so callers need not announce the result.
 */
#include "runtime/battle/rules/effects.hpp"

#include <algorithm>

#include "runtime/battle/rules/conditions.hpp"

namespace lumo::battle {

void inflict(Rules& r, const Who& who, std::uint8_t kind) {
  Ailments& a = r.core.state.status[who];
  std::uint32_t message = 0;
  switch (kind) {
    case ailment::PARALYSIS:
      // The message is chosen before the ailment is set, as it depends on whether the fighter
      // already had it. A repeat leaves the running countdown untouched.
      message = a.paralysis ? 111 : 112;
      if (!a.paralysis) a.paralysis = Countdown{3, 0};
      break;
    case ailment::CONFUSION:
      message = a.confusion ? 133 : 130;
      if (!a.confusion) a.confusion = Countdown{3, 0};
      break;
    case ailment::POISON:
    case ailment::VENOM:
      message = a.poison || a.venom ? 82 : 63;
      // Poison and venom shut each other out: whichever came first stays.
      if (!a.poison && !a.venom) (kind == ailment::POISON ? a.poison : a.venom) = true;
      break;
    // Any other code is taken as sleep, which has a single sure step.
    default:
      message = a.sleep ? 67 : 65;
      if (!a.sleep) a.sleep = Countdown{1, 0};
      break;
  }
  say(r, message, std::nullopt, who);
}

void no_effect(Rules& r) { say(r, 31); }

bool sealed(Rules& r, const Who& actor, const ActionRecord& action) {
  if (!action.spell || !wards_of(r.core, actor).fizzle.on) return false;
  push(r, ev::Clear{});
  const std::shared_ptr<const BattleTexts> texts = r.core.texts;
  say_text(r, text_of(texts->actions, 29), Speech{actor, std::nullopt, 0, std::string_view{action.name}});
  return true;
}

void change_buff(Rules& r, const Who& who, std::size_t kind, std::int32_t step) {
  if (kind >= BUFF_TURNS.size()) return;
  const std::int8_t d = buff_level(r.core, who, kind);
  const auto n =
      static_cast<std::int8_t>(std::clamp<std::int64_t>(static_cast<std::int64_t>(d) + step, MIN_LEVEL, MAX_LEVEL));
  // At the limit nothing is stored, so a buff already at its top level does not get its turns
  // renewed.
  if (n == d) {
    no_effect(r);
    return;
  }
  r.core.state.buffs[who][kind] = Level{n, BUFF_TURNS[kind], 0};
  // Later tests override earlier ones: going from -1 to 0 is a rise, but ends with offset 4, not
  // 2.
  std::uint32_t offset = step > 0 ? 2 : 3;
  if (n == MIN_LEVEL) offset = 1;
  if (n == MAX_LEVEL) offset = 0;
  if (n == 0) offset = 4;
  say(r, BUFF_MESSAGE_BASE[kind] + offset, std::nullopt, who);
}

std::uint8_t stance(const BattleCore& core, const Who& who) {
  // Defending takes precedence over a recorded stance.
  if (std::find(core.defenders.begin(), core.defenders.end(), who) != core.defenders.end()) return 1;
  const auto it = core.stances.find(who);
  return it == core.stances.end() ? 0 : it->second.kind;
}

void wake_on_hit(Rules& r, const Who& who) {
  const auto it = r.core.state.status.find(who);
  if (it == r.core.state.status.end() || !it->second.sleep) return;
  // Drawn for sleepers only; a foe wakes on a fraction below one half.
  const float f = r.draws.fraction();
  if (f < (who::is_foe(who) ? 0.5F : 1.0F)) {
    it->second.sleep.reset();
    say(r, 64, std::nullopt, who);
  }
}

std::optional<std::int32_t> resist_byte(const BattleCore& core, const Who& who, std::uint32_t element) {
  if (element < 1 || element > 21) return std::nullopt;
  // Elements count from 1, the table from 0.
  if (const Fighter* f = core.member(who)) return f->resist[element - 1];
  if (who::is_foe(who) && who::index_of(who) < core.state.foes.size()) {
    return behaviour_of(core, who::index_of(who)).resist[element - 1];
  }
  return std::nullopt;
}

float resist_factor(const BattleCore& core, const Who& who, std::uint32_t element) {
  const std::optional<std::int32_t> percent = resist_byte(core, who, element);
  if (!percent) return 1.0F;
  // A percentage of 50 to element 10 under a holy ward becomes 25, a factor of 0.25.
  return static_cast<float>(warded_resist(wards_of(core, who), element, *percent)) / 100.0F;
}

}  // namespace lumo::battle
