/*
 * Carries out the foe actions that heal, drain magic, or bring in new foes, and the ailment action
 * that costs a target its turn. foe_call and foe_merge settle species, place and profile first and
 * then hand over to add_foe, which names the newcomer, rolls its hit points and appends it to the
 * lists that share one foe index. ailment_action rolls resistance for each target and leaves the
 * final decision to lose_turn. Hit points and gone flags belong to the caller and are changed in
 * place.
 */
#include "runtime/battle/rules/foe_steps.hpp"

#include <algorithm>
#include <cmath>

#include "core/checked.hpp"
#include "runtime/battle/rules/conditions.hpp"
#include "runtime/battle/rules/effects.hpp"
#include "runtime/battle/rules/foe_ai.hpp"
#include "runtime/battle/rules/lists.hpp"
#include "runtime/battle/rules/targets.hpp"
#include "runtime/battle/rules/wounds.hpp"

namespace lumo::battle {

namespace {

std::int32_t trunc(float x) { return core::saturating_cast<std::int32_t>(x); }

// a + r × 2s − s, at least 0, cut toward zero.
std::int32_t spread_roll(Draws& draws, std::int32_t amount, std::int32_t spread) {
  // Amount 20 and spread 5 at draw 0.75 give 22.5, cut to 22; the draw is spent even when the
  // spread is 0.
  const float r = draws.fraction();
  const auto s = static_cast<float>(spread);
  const float value = r * 2.0F * s - s + static_cast<float>(amount);
  return value < 0.0F ? 0 : trunc(value);
}

}  // namespace

std::optional<std::uint32_t> called_species(std::uint32_t action) {
  for (const auto& [number, species] : CALLED_SPECIES) {
    if (number == action) return species;
  }
  return std::nullopt;
}

std::pair<float, float> cell_place(std::uint32_t cell) {
  const std::uint32_t row = cell / 9;
  // Column 4 lies at x 0, and odd rows shift by half a column. Cell 19 is row 2, column 1, at
  // (-7.794, -4.5); cell 29 is row 3, column 2, at (-3.897, -2.25).
  float x = static_cast<float>(cell % 9) * 2.598F - 10.392F;
  if (row % 2 == 1) x += 1.299F;
  return {x, static_cast<float>(row) * 2.25F - 9.0F};
}

std::optional<std::pair<float, float>> free_cell(const BattleCore& core, const GoneFlags& foe_gone) {
  if (standing_foes(foe_gone).size() >= MAX_STANDING_FOES) return std::nullopt;
  for (std::uint32_t cell : CALL_CELLS) {
    const auto [x, z] = cell_place(cell);
    bool free = true;
    for (std::size_t i = 0; i < core.state.foes.size() && free; ++i) {
      if (gone(foe_gone, i)) continue;
      const Place& p = core.state.foes[i].position;
      const float dx = p[0] - x;
      const float dz = p[2] - z;
      // The cell is taken at height 0, so a foe's own height adds to its distance; a foe at
      // exactly 2 still blocks the cell.
      free = std::sqrt(dx * dx + p[1] * p[1] + dz * dz) > 2.0F;
    }
    if (free) return std::pair{x, z};
  }
  return std::nullopt;
}

void say_named(Rules& r, std::uint32_t number, std::optional<Who> actor, std::optional<Who> target,
               std::string_view name, std::int64_t value) {
  // This shared pointer keeps the text table alive until the message has been said.
  const std::shared_ptr<const BattleTexts> texts = r.core.texts;
  say_text(r, text_of(texts->actions, number), Speech{actor, target, value, name});
}

std::string bare_name(std::string_view name) {
  // "Bat A" becomes "Bat", while "Bat a" and "Bat AB" stay whole.
  if (name.size() >= 2 && name[name.size() - 2] == ' ' && name.back() >= 'A' && name.back() <= 'Z') {
    name.remove_suffix(2);
  }
  return std::string(name);
}

std::string lettered(std::string_view bare, std::size_t k) {
  // k counts from 0, so 0 gives A and 1 gives B; from 25 on the letter stays Z.
  const char letter = static_cast<char>('A' + std::min<std::size_t>(k, 25));
  return std::string(bare) + ' ' + letter;
}

void foe_heal(Rules& r, std::uint64_t foe, std::uint16_t action, FoeHp& foe_hp, const GoneFlags& foe_gone) {
  const ActionRecord* found = action_record(r.core, action);
  if (found == nullptr) return;
  const ActionRecord record = *found;
  say_named(r, record.message, who::foe(foe), std::nullopt, record.name);
  std::optional<std::size_t> target;
  std::int64_t lowest = 0;
  for (std::size_t i = 0; i < foe_hp.size() && i < r.core.state.foes.size(); ++i) {
    if (gone(foe_gone, i) || foe_hp[i] <= 0) continue;
    const std::int64_t max = std::max(r.core.state.foes[i].max_hp, 1);
    // The share left in thousandths, in 64 bits so the product cannot overflow. 150 of 1000 gives
    // 150 and 50 of 100 gives 500, so the first foe is healed; on a tie the earlier one stays
    // chosen.
    const std::int64_t ratio = static_cast<std::int64_t>(foe_hp[i]) * 1000 / (max < 2 ? 1 : max);
    if (!target || ratio < lowest) {
      target = i;
      lowest = ratio;
    }
  }
  if (!target) return;
  const Who t = who::foe(*target);
  queue_effect(r, action, who::foe(foe), {{t, ORDINARY_TARGET}});
  std::int64_t amount = spread_roll(r.draws, record.amount, record.spread);
  // Healing stops at the maximum: a roll of 30 at 90 of 100 restores 10. A foe above its maximum
  // would give a negative amount, which becomes 0.
  amount =
      std::min<std::int64_t>(amount, static_cast<std::int64_t>(r.core.state.foes[*target].max_hp) - foe_hp[*target]);
  if (amount < 1) amount = 0;
  foe_hp[*target] = core::saturating_cast<std::int32_t>(foe_hp[*target] + amount);
  push(r, ev::Hp{t, foe_hp[*target]});
  say(r, 569, t, t, amount);
}

bool foe_drain_mp(Rules& r, std::uint64_t foe, std::uint16_t action, const HpMap& hp) {
  const ActionRecord* found = action_record(r.core, action);
  if (found == nullptr) return false;
  const ActionRecord record = *found;
  // Taking the planned target also clears it, so it serves one action at most. If that fighter has
  // fallen or has no entry, a new target is picked below.
  std::optional<Who> target = std::exchange(r.core.planned_target, std::nullopt);
  if (target) {
    const auto it = hp.find(*target);
    if (it == hp.end() || it->second < 1) target.reset();
  }
  if (!target) target = pick_target(r, foe, foe_target_list(r.core, foe, 117, hp));
  if (!target) return false;
  const Who self = who::foe(foe);
  say_named(r, record.message, self, *target, record.name);
  queue_effect(r, action, self, {{*target, ORDINARY_TARGET}});
  // True although nothing is drained: the foe has used its action and must not strike as well.
  if (spirit_stops(r, *target)) return true;
  Fighter* f = member_of(r.core, *target);
  const std::int32_t mp = f != nullptr ? f->mp : 0;
  // The roll is limited by what the fighter has: a roll of 12 against 7 points takes 7, and 0
  // points lead to the no-effect message.
  const std::int32_t amount = std::min(spread_roll(r.draws, record.amount, record.spread), std::max(mp, 0));
  if (amount > 0 && f != nullptr) {
    f->mp -= amount;
    push(r, ev::Mp{*target, f->mp});
    const std::uint32_t message =
        record.result_messages[0] != 0 ? record.result_messages[0] : record.result_messages[1];
    say(r, message, self, *target, amount);
  } else {
    no_effect(r);
  }
  return true;
}

std::size_t add_foe(Rules& r, FoeProfile profile, float x, float z, FoeHp& foe_hp, GoneFlags& foe_gone) {
  BattleCore& core = r.core;
  const float y = host_of(r).ground_height(x, z);
  // Species and bare names are read here because the profile's foe and noun are moved from further
  // down.
  const std::uint32_t species = profile.foe.species;
  const std::string bare = bare_name(profile.foe.plain_name);
  const std::string bare_plural = bare_name(profile.noun.plural);
  std::size_t k = 0;
  std::size_t first = 0;
  // Foes already gone count too, so letters are not handed out again: with A gone and B standing,
  // the next is C.
  for (std::size_t i = 0; i < core.state.foes.size(); ++i) {
    if (core.state.foes[i].species != species) continue;
    if (k == 0) first = i;
    ++k;
  }
  if (core.foe_nouns.size() < core.state.foes.size()) core.foe_nouns.resize(core.state.foes.size());
  // A lone foe without a letter becomes A once a second of its species arrives, which then takes
  // B. The references end before the list grows, since growth may move its elements.
  if (k == 1 && core.state.foes[first].name == bare_name(core.state.foes[first].name)) {
    Foe& present = core.state.foes[first];
    present.name = lettered(bare_name(present.name), 0);
    Noun& noun = core.foe_nouns[first];
    noun.name = lettered(bare_name(noun.name), 0);
    noun.plural = lettered(bare_name(noun.plural), 0);
  }
  Foe foe = std::move(profile.foe);
  Noun noun = std::move(profile.noun);
  foe.plain_name = bare;
  foe.name = k >= 1 ? lettered(bare, k) : bare;
  noun.name = k >= 1 ? lettered(bare_name(noun.name), k) : bare_name(noun.name);
  noun.plural = k >= 1 ? lettered(bare_plural, k) : bare_plural;
  const float r1 = r.draws.fraction();
  // The factor runs from 0.8 to 1.0 with the draw: a maximum of 50 at draw 0.5 gives 45. The
  // result becomes both current and maximum hit points.
  const float factor = 0.8F + r1 * (1.0F - 0.8F);
  const std::int32_t hp = std::max(trunc(static_cast<float>(foe.fighter.max_hp) * factor + 0.5F), 1);
  foe.hp = foe.max_hp = hp;
  foe.fighter.hp = foe.fighter.max_hp = hp;
  foe.position = foe.home = Place{x, y, z};
  foe.motion = "appear";
  foe.out = false;
  foe.turns = 0;
  const std::size_t index = core.state.foes.size();
  core.state.foes.push_back(std::move(foe));
  core.foe_nouns.push_back(std::move(noun));
  if (core.behaviours.size() < index) core.behaviours.resize(index);
  core.behaviours.push_back(profile.behaviour);
  // Both lists are brought to the new index first, so the entries pushed next line up with the
  // foe; slots filled in here count as gone.
  foe_hp.resize(index, 0);
  foe_gone.resize(index, 1);
  foe_hp.push_back(hp);
  foe_gone.push_back(0);
  push(r, ev::NewFoe{index});
  return index;
}

void foe_call(Rules& r, std::uint64_t foe, std::uint16_t action, FoeHp& foe_hp, GoneFlags& foe_gone) {
  const Who self = who::foe(foe);
  // Without a record the action counts as kind 11, which calls the actor's own species.
  std::uint32_t kind = 11;
  if (const ActionRecord* record = action_record(r.core, action)) {
    const std::string name = record->name;
    kind = record->kind;
    say_named(r, record->message, self, std::nullopt, name);
  }
  push(r, ev::Motion{self, "magic", false, false});
  std::optional<std::uint32_t> species;
  if (kind == 12) {
    species = called_species(action);
  } else if (foe < r.core.state.foes.size()) {
    species = r.core.state.foes[foe].species;
  }
  const std::optional<std::pair<float, float>> place = free_cell(r.core, foe_gone);
  std::optional<FoeProfile> profile;
  // The host is asked only when both place and species are known; lacking any of the three ends in
  // message 57.
  if (place && species) profile = host_of(r).foe_profile(*species);
  if (!profile) {
    say(r, 57);
    return;
  }
  const std::size_t index = add_foe(r, std::move(*profile), place->first, place->second, foe_hp, foe_gone);
  say(r, 56, std::nullopt, who::foe(index));
}

void foe_merge(Rules& r, std::uint64_t foe, std::uint16_t action, FoeHp& foe_hp, GoneFlags& foe_gone) {
  const ActionRecord* found = action_record(r.core, action);
  if (found == nullptr || foe >= r.core.state.foes.size()) return;
  const ActionRecord record = *found;
  const Who self = who::foe(foe);
  say_named(r, record.message, self, std::nullopt, record.name);
  const std::optional<std::uint32_t> species = called_species(action);
  std::optional<FoeProfile> profile;
  // The profile is fetched before a foe is removed, so a failed lookup leaves every foe standing.
  if (species) profile = host_of(r).foe_profile(*species);
  if (!profile) return;
  push(r, ev::Motion{self, "magic", false, false});
  // Species and position are copied now, because add_foe may move the foe list while it grows.
  const std::uint32_t own = r.core.state.foes[foe].species;
  const Place at = r.core.state.foes[foe].position;
  for (std::uint64_t i : standing_foes(foe_gone)) {
    if (i >= r.core.state.foes.size() || r.core.state.foes[i].species != own) continue;
    if (i < foe_hp.size()) foe_hp[i] = 0;
    foe_gone[i] = 1;
    push(r, ev::Fade{i, 0.5F});
  }
  const std::size_t index = add_foe(r, std::move(*profile), at[0], at[2], foe_hp, foe_gone);
  say(r, record.foe_message, std::nullopt, who::foe(index));
}

std::pair<bool, std::uint32_t> lose_turn(Rules& r, const Who& target, std::uint8_t reason, std::uint32_t action,
                                         bool allowed) {
  const Ailments a = ailments(r.core, target);
  bool gate = allowed;
  // From tension 4 on only actions 508 and 527 get through, and neither overrides a target that
  // was not allowed.
  if (tension_of(r.core, target) >= 4 && action != 508) gate = gate && action == 527;
  const bool same = a.lost && *a.lost == reason;
  const bool paralysed = a.paralysis && (reason == 3 || reason == 4 || reason == 5 || reason == 8);
  const bool asleep = a.sleep && reason >= 2 && reason <= 8;
  if (!gate || same || paralysed || asleep) {
    const bool foe = who::is_foe(target);
    // Paralysis or sleep sets the message ahead of a repeated reason. When only the gate is closed
    // it stays 0, and ailment_action then uses its own miss message.
    std::uint32_t message = 0;
    if (paralysed || asleep) {
      message = foe ? 27 : 621;
    } else if (same) {
      switch (reason) {
        case 2: message = 35; break;
        case 3: message = 104; break;
        case 4: message = 91; break;
        case 5: message = foe ? 96 : 97; break;
        case 6: message = 123; break;
        case 7: message = 327; break;
        case 8: message = 333; break;
        default: break;
      }
    }
    return {true, message};
  }
  r.core.state.status[target].lost = reason;
  if (r.core.state.tension.erase(target) != 0) say(r, 604, std::nullopt, target);
  return {false, 0};
}

void ailment_action(Rules& r, const Who& actor, const ActionRecord& action,
                    const std::vector<std::pair<Who, bool>>& targets) {
  std::vector<std::pair<Who, std::uint8_t>> coded;
  for (const auto& [t, standing] : targets) coded.emplace_back(t, ORDINARY_TARGET);
  queue_effect(r, static_cast<std::int32_t>(action.number), actor, std::move(coded));
  const bool foe_actor = who::is_foe(actor);
  const std::uint32_t chance = foe_actor ? action.foe_chance : action.chance;
  const auto reason = static_cast<std::uint8_t>(std::min<std::uint32_t>(action.ailment, 15));
  const std::uint32_t element = action.element == 0 ? 15 : action.element;
  for (const auto& [t, standing] : targets) {
    const bool foe_target = who::is_foe(t);
    const std::uint32_t miss = foe_target ? action.foe_miss_message : action.party_miss_message;
    if (foe_actor && !foe_target && spirit_stops(r, t)) continue;
    std::uint32_t message = 0;
    bool missed = false;
    // An action whose resisted field is not 1 skips this roll, spends no draw and goes straight to
    // lose_turn.
    if (action.resisted == 1) {
      const float draw = r.draws.fraction();
      float factor = 1.0F;
      if (element <= 21 && r.core.exists(t)) factor = resist_factor(r.core, t, element);
      // Chance 60 with factor 0.5 gives 30, so a draw of 0.25 lands and 0.4 misses.
      const std::int32_t c = trunc(static_cast<float>(chance) * factor + 0.5F);
      if (!(static_cast<float>(c) > draw * 100.0F)) {
        message = miss;
        missed = true;
      }
    }
    if (!missed) {
      // The standing flag is passed as allowed, so a fallen target is always blocked, even after a
      // successful roll.
      const auto [blocked, said] = lose_turn(r, t, reason, action.number, standing);
      if (blocked) {
        message = said != 0 ? said : miss;
      } else {
        if (!(action.number == 169 && !foe_actor)) {
          r.core.ailments_landed = static_cast<std::uint8_t>(std::min(r.core.ailments_landed + 1, 99));
        }
        // The mask binds tighter than the choice, so it trims only the party message to its low
        // ten bits.
        message = foe_target ? action.foe_message : action.party_message & 0x3FFU;
      }
    }
    if (action.number != 527 && message != 0) say(r, message, actor, t);
  }
}

}  // namespace lumo::battle
