/*
 * Reads and changes the conditions kept in the core state's maps, which are keyed by fighter.
 * Lookups go through find and fall back to defaults, while the writers index the maps and so may
 * create a record. Buffs and wards wear off by the same countdown, which is handed its random
 * fraction, so the calling loop decides when a number is drawn. The order of those draws is part
 * of the result: moving a step gives a different fraction to what follows it.
 */
#include "runtime/battle/rules/conditions.hpp"

#include <algorithm>
#include <vector>

#include "core/checked.hpp"

namespace lumo::battle {

bool count_down(std::uint8_t& count, std::uint8_t& stage, float r, const ChanceTable& chances) {
  if (count > 0) {
    --count;
    // From here the chance phase takes over on the next call. A ward set with count 3 survives
    // three calls; the fourth lowers the stage from 4 to 3 and ends it below 0.625 in
    // WEAR_OFF_CHANCE, and later calls use 0.75, 0.875 and at last 1.0.
    if (count == 0) stage = MAX_STAGE;
    return false;
  }
  return stage_ends(stage, r, chances);
}

bool stage_ends(std::uint8_t& stage, float r, const ChanceTable& chances) {
  if (stage == 0) return false;
  // Lowered before the table is read, so stage 1 looks up entry 0, the sure end.
  --stage;
  // A restored stage is clamped to 4 on reading; the bound keeps the table safe anyway.
  const float chance = chances[std::min<std::size_t>(stage, chances.size() - 1)];
  // A sure end is sure even for a draw of exactly 1.0, which would otherwise
  // leave the condition at count 0, stage 0: held for ever.
  return chance >= 1.0F || r < chance;
}

Ailments ailments(const BattleCore& core, const Who& who) {
  const auto it = core.state.status.find(who);
  return it == core.state.status.end() ? Ailments{} : it->second;
}

Wards wards_of(const BattleCore& core, const Who& who) {
  const auto it = core.state.wards.find(who);
  return it == core.state.wards.end() ? Wards{} : it->second;
}

std::int8_t buff_level(const BattleCore& core, const Who& who, std::size_t kind) {
  const auto it = core.state.buffs.find(who);
  if (it == core.state.buffs.end() || kind >= it->second.size()) return 0;
  return it->second[kind].level;
}

std::uint8_t tension_of(const BattleCore& core, const Who& who) {
  const auto it = core.state.tension.find(who);
  return it == core.state.tension.end() ? 0 : it->second;
}

float buff_factor(std::size_t kind, std::int8_t level) {
  if (kind == buff::ATTACK) return 1.0F + 0.25F * static_cast<float>(level);
  if (level >= 0) return 1.0F + 0.5F * static_cast<float>(level);
  return level == -1 ? 0.5F : 0.25F;
}

std::int32_t buffed(std::int32_t stat, std::size_t kind, std::int8_t level) {
  // A stat of 30 at attack level 1 gives 37.5, and the added half brings it to 38.
  return core::saturating_cast<std::int32_t>(static_cast<float>(stat) * buff_factor(kind, level) + 0.5F);
}

void set_tension(Rules& r, const Who& who, std::uint8_t level) {
  // Bounded to 1 to 4 because it picks the row of both tables below; level 0 takes row 0, which
  // shows 5 points.
  const std::uint8_t stored = std::clamp<std::uint8_t>(level, 1, TOP_TENSION);
  r.core.state.tension[who] = std::max<std::uint8_t>(level, 1);
  const std::size_t row = stored - 1U;
  push(r, ev::Popup{who, popup::TENSION, TENSION_POINTS[row]});
  say(r, TENSION_MESSAGES[row], std::nullopt, who);
}

std::int32_t warded_resist(const Wards& wards, std::uint32_t element, std::int32_t percent) {
  // Held in 64 bits so that the shifts below cannot overflow on an extreme percentage.
  std::int64_t value = percent;
  if (element >= 1 && element <= 7 && wards.force.on) {
    const bool weakened = (wards.force_kind == 1 && element == 1) || (wards.force_kind == 2 && element == 2) ||
                          (wards.force_kind == 3 && (element == 3 || element == 4)) ||
                          (wards.force_kind == 4 && (element == 5 || element == 6)) ||
                          (wards.force_kind == 5 && element == 7);
    // With force kind 3, element 4 at 40 percent falls to -10, which the last line raises to 0.
    if (weakened) value -= 50;
  }
  if (element >= 9 && element <= 21) {
    // Holy is tested first, so a fighter with both wards on gets the reduction and the sinister
    // ward has no say.
    if (wards.holy.on) {
      value -= 25;
    } else if (wards.sinister.on) {
      value += 25;
    }
  }
  return core::saturating_cast<std::int32_t>(std::max<std::int64_t>(value, 0));
}

void count_down_buffs(Rules& r, const Who& who) {
  std::vector<std::size_t> ended;
  for (std::size_t kind = 0; kind < 3; ++kind) {
    // Drawn before the level is tested, so a fighter without buffs uses up three numbers too and
    // the draws of later fighters do not shift.
    const float f = r.draws.fraction();
    Level& level = r.core.state.buffs[who][kind];
    if (level.level == 0) continue;
    if (count_down(level.count, level.second, f, WEAR_OFF_CHANCE)) {
      level.level = 0;
      level.second = 0;
      say(r, BUFF_END_MESSAGES[kind], std::nullopt, who);
    }
  }
}

void wear_off_wards(Rules& r, const Who& who) {
  Wards w = wards_of(r.core, who);
  std::vector<std::uint32_t> messages;
  const auto step = [&](Ward& ward, const ChanceTable& table, std::optional<std::uint32_t> message) {
    // Unlike the buffs, a ward that is off draws nothing.
    if (!ward.on) return;
    if (count_down(ward.count, ward.second, r.draws.fraction(), table)) {
      ward.on = false;
      ward.second = 0;
      if (message) messages.push_back(*message);
    }
  };
  const auto force_message = static_cast<std::uint32_t>(536U + std::clamp<std::uint32_t>(w.force_kind, 1, 5));
  step(w.heaven, WEAR_OFF_CHANCE, 459);
  step(w.force, SLEEP_WAKE_CHANCE, force_message);
  step(w.holy, WEAR_OFF_CHANCE, 605);
  step(w.sinister, WEAR_OFF_CHANCE, 606);
  step(w.rain, WEAR_OFF_CHANCE, 588);
  step(w.dazzle, SLEEP_WAKE_CHANCE, 455);
  step(w.fizzle, WEAR_OFF_CHANCE, 470);
  step(w.reflect, WEAR_OFF_CHANCE, 451);
  step(w.reverse, WEAR_OFF_CHANCE, 452);
  step(w.spell_guard, SLEEP_WAKE_CHANCE, 467);
  step(w.breath_guard, WEAR_OFF_CHANCE, 468);
  step(w.charm, WEAR_OFF_CHANCE, 464);
  // The one ward here that ends without a message.
  step(w.good_spirit, SLEEP_WAKE_CHANCE, std::nullopt);
  // The steps worked on a copy; it is stored before the messages are said.
  r.core.state.wards[who] = w;
  for (std::uint32_t m : messages) say(r, m, std::nullopt, who);
}

}  // namespace lumo::battle
