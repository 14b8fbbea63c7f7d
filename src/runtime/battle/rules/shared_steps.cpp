/*
 * Carries out actions on a battle's shared state: buffs, wards, ailments, hit points and magic
 * points. buff_action and cure first turn the order's aim into a list of fighters, then queue the
 * effect and apply the change target by target, while raise_wards and transfer get their targets
 * from the caller. Hit points live in the HpMap that is passed in, and the other state hangs off
 * Rules::core. Outcomes are reported through pushed events and said messages, so state changes and
 * reports have to stay in step.
 */
#include "runtime/battle/rules/shared_steps.hpp"

#include <algorithm>

#include "core/checked.hpp"
#include "runtime/battle/rules/conditions.hpp"
#include "runtime/battle/rules/effects.hpp"
#include "runtime/battle/rules/lists.hpp"
#include "runtime/battle/rules/rage.hpp"
#include "runtime/battle/rules/wounds.hpp"

namespace lumo::battle {

namespace {

std::int32_t trunc(float x) { return core::saturating_cast<std::int32_t>(x); }

std::vector<std::pair<Who, std::uint8_t>> coded(const std::vector<Who>& targets, std::uint8_t code) {
  std::vector<std::pair<Who, std::uint8_t>> out;
  out.reserve(targets.size());
  for (const Who& w : targets) out.emplace_back(w, code);
  return out;
}

// Looks among the members first, then in the ally slot. A fighter found in neither yields 0, which
// transfer then treats as having no room for more.
std::int32_t max_hp_of(const BattleCore& core, const Who& who) {
  if (const Fighter* f = core.member(who)) return f->max_hp;
  if (who::is_ally(who) && core.ally) return core.ally->max_hp;
  return 0;
}

std::int32_t hp_in(const HpMap& hp, const Who& who) {
  const auto it = hp.find(who);
  return it == hp.end() ? 0 : it->second;
}

// The party fighters an order aims at: its friend, the actor for Myself, else the whole list.
std::vector<Who> party_aim(const Who& actor, const std::optional<Target>& aim, const std::vector<Who>& party) {
  if (aim && aim->index() == target::FRIEND) return {std::get<target::FRIEND>(*aim)};
  if (aim && aim->index() == target::MYSELF) return {actor};
  return party;
}

// The foes an order aims at: its foe, the standing foes of its group, else every listed foe.
std::vector<Who> foe_aim(const BattleCore& core, const std::optional<Target>& aim, const GoneFlags& foe_gone,
                         const std::vector<std::uint64_t>& foes) {
  if (aim && aim->index() == target::FOE) return {who::foe(std::get<target::FOE>(*aim))};
  if (aim && aim->index() == target::FOES && std::get<target::FOES>(*aim)) {
    return as_foes(group_of(core, foe_gone, std::get<target::FOES>(*aim)));
  }
  return as_foes(foes);
}

}  // namespace

Who friend_of(std::uint8_t n) { return n == 0 ? who::hero() : who::mate(n - 1U); }

// The foe that names the group need not be standing itself: its group number comes from its
// behaviour, and the standing foes are then filtered by that number.
std::vector<std::uint64_t> group_of(const BattleCore& core, const GoneFlags& foe_gone,
                                    std::optional<std::uint32_t> foe) {
  std::vector<std::uint64_t> standing = standing_foes(foe_gone);
  if (!foe) return standing;
  const std::uint32_t group = behaviour_of(core, *foe).group;
  std::erase_if(standing, [&](std::uint64_t i) { return behaviour_of(core, i).group != group; });
  return standing;
}

std::vector<Who> as_foes(const std::vector<std::uint64_t>& foes) {
  std::vector<Who> out;
  out.reserve(foes.size());
  for (std::uint64_t i : foes) out.push_back(who::foe(i));
  return out;
}

// A step of 1 or more goes to the actor's own side and a step of 0 or less to the opposing side,
// but an aim at Myself overrides both. The effect is queued before the levels change.
void buff_action(Rules& r, const Who& actor, const ActionRecord& action, const std::optional<Target>& aim,
                 const std::vector<Who>& party, const std::vector<std::uint64_t>& foes) {
  // Kinds 3, 4 and 5 become slots 0, 1 and 2; leaving early keeps the unsigned subtraction from
  // wrapping.
  if (action.kind < 3 || action.kind > 5) return;
  const std::size_t kind = action.kind - 3U;
  const std::int32_t step = action.step;
  const bool foe_actor = who::is_foe(actor);
  std::vector<Who> targets;
  if (aim && aim->index() == target::MYSELF) {
    targets = {actor};
  } else if (step >= 1) {
    if (foe_actor) {
      targets = action.reach == 1 || action.reach == 2 ? std::vector<Who>{actor} : as_foes(foes);
    } else if (aim && aim->index() == target::FRIEND) {
      targets = {std::get<target::FRIEND>(*aim)};
    } else {
      targets = action.reach == 1 ? std::vector<Who>{actor} : party;
    }
  } else if (!foe_actor) {
    // foe_aim wants flags of gone foes, while this function receives a list. The flags start at 1
    // and are cleared for the listed foes: with four foes and the list 1, 3 they become 1, 0, 1,
    // 0, so a group aim stays within the list.
    GoneFlags gone_flags(r.core.state.foes.size(), 1);
    for (std::uint64_t i : foes) {
      if (i < gone_flags.size()) gone_flags[i] = 0;
    }
    targets = foe_aim(r.core, aim, gone_flags, foes);
  } else if (action.reach == 2 && !party.empty()) {
    // One draw picks one party fighter: 4 fighters and a draw of 0.6 give 2.4, so index 2. The min
    // holds a product that reaches the party size on the last entry.
    const float f = r.draws.fraction();
    const auto at = core::saturating_cast<std::size_t>(static_cast<float>(party.size()) * f);
    targets = {party[std::min(at, party.size() - 1)]};
  } else {
    targets = party;
  }
  queue_effect(r, static_cast<std::int32_t>(action.number), actor, coded(targets, ORDINARY_TARGET));
  for (const Who& t : targets) change_buff(r, t, kind, step);
}

void raise_wards(Rules& r, const ActionRecord& action, const std::vector<std::pair<Who, bool>>& targets) {
  for (const auto& [who, alive] : targets) {
    bool living = alive;
    // A force ward needs a positive step; a step of 0 or less takes the same path as a fallen
    // target and ends in the miss message.
    if (action.kind == 46 && action.step <= 0) living = false;
    const bool known =
        action.kind == 39 || action.kind == 46 || action.kind == 48 || action.kind == 64 || action.kind == 65;
    const bool foe = who::is_foe(who);
    if (!living || !known) {
      const std::uint32_t miss = foe ? action.foe_miss_message : action.party_miss_message;
      if (miss != 0) say(r, miss, who, who);
      continue;
    }
    Wards& w = r.core.state.wards[who];
    switch (action.kind) {
      case 39: w.heaven = Ward{true, 6, 0}; break;
      case 46:
        w.force = Ward{true, 5, 0};
        w.force_kind = static_cast<std::uint8_t>(std::min<std::int32_t>(action.step, 5));
        break;
      case 48: w.rain = Ward{true, 6, 0}; break;
      // Holy and sinister wards exclude each other, so raising one resets the other, here and in
      // the default branch that serves kind 65.
      case 64:
        w.holy = Ward{true, 5, 0};
        w.sinister = Ward{};
        break;
      default:
        w.sinister = Ward{true, 5, 0};
        w.holy = Ward{};
        break;
    }
    // The mask binds to the party message alone and keeps its low ten bits, so 1108 becomes 84.
    // The foe message is used whole.
    const std::uint32_t message = foe ? action.foe_message : action.party_message & 0x3FFU;
    if (message != 0) say(r, message, who, who);
  }
}

void cure(Rules& r, const Who& actor, const ActionRecord& action, const std::optional<Target>& aim, HpMap& hp,
          const std::vector<Who>& party, const GoneFlags& foe_gone) {
  const std::uint32_t kind = action.kind;
  if (kind == 7 || kind == 9 || kind == 18 || kind == 20) {
    const std::vector<Who> targets = party_aim(actor, aim, party);
    queue_effect(r, static_cast<std::int32_t>(action.number), actor, coded(targets, TRANSFER_RECEIVER));
    for (const Who& t : targets) {
      const bool living = hp_in(hp, t) >= 1;
      const auto it = r.core.state.status.find(t);
      // A fighter without a status entry gives a null pointer and so ends in no_effect, and no
      // empty entry is created for it.
      Ailments* a = it == r.core.state.status.end() ? nullptr : &it->second;
      if (kind == 7 && living && a != nullptr && (a->poison || a->venom)) {
        a->poison = false;
        a->venom = false;
        say(r, 84, std::nullopt, t);
      } else if (kind == 9 && living && a != nullptr && a->sleep) {
        a->sleep.reset();
        say(r, 64, std::nullopt, t);
      } else if (kind == 20 && living && a != nullptr && a->paralysis) {
        a->paralysis.reset();
        say(r, 505, std::nullopt, t);
      } else if (kind == 18 && !living && r.core.exists(t) && !who::is_foe(t)) {
        float f = 1.0F;
        if (action.number == 39) {
          f = 0.5F;
        } else if (action.number == 38 || action.number == 84) {
          const Fighter* m = r.core.member(actor);
          const std::int64_t mending = m != nullptr ? m->mending : 0;
          if (mending <= action.stat_low) {
            f = 0.25F;
          } else if (mending >= action.stat_high) {
            f = 0.5F;
          } else {
            // Between the limits the share rises from 25 to 50 percent in whole percents. Limits
            // of 100 and 200 with mending 150 give 50 × 25 / 100 = 12, so f is 0.37.
            const std::int64_t span =
                std::max<std::int64_t>(static_cast<std::int64_t>(action.stat_high) - action.stat_low, 1);
            const std::int64_t part = (mending - action.stat_low) * 25 / span;
            f = static_cast<float>(part + 25) / 100.0F;
          }
        }
        // The floor of 1 keeps a revived fighter from staying at 0: a maximum of 3 at 0.25 is
        // 0.75, which truncates to 0.
        const std::int32_t value = std::max(trunc(static_cast<float>(max_hp_of(r.core, t)) * f), 1);
        hp[t] = value;
        push(r, ev::Hp{t, value});
        push(r, ev::Motion{t, "stand", false, false});
        say(r, 32, std::nullopt, t);
      } else {
        no_effect(r);
      }
    }
    return;
  }
  if (kind == 8 || kind == 21) {
    std::vector<Who> targets;
    if (aim && aim->index() == target::FOE) {
      targets = {who::foe(std::get<target::FOE>(*aim))};
    } else {
      const std::optional<std::uint32_t> group =
          aim && aim->index() == target::FOES ? std::get<target::FOES>(*aim) : std::nullopt;
      targets = as_foes(group_of(r.core, foe_gone, group));
    }
    queue_effect(r, static_cast<std::int32_t>(action.number), actor, coded(targets, ORDINARY_TARGET));
    for (const Who& t : targets) {
      // Drawn before the resistance is looked up, so a target whose chance turns out to be 0 uses
      // up a draw too.
      const float draw = r.draws.fraction();
      const std::int32_t byte = resist_byte(r.core, t, action.element).value_or(100);
      const Wards w = wards_of(r.core, t);
      // Only the force ward changes this chance: a holy or sinister ward does not.
      Wards force_only;
      force_only.force = w.force;
      force_only.force_kind = w.force_kind;
      const std::int32_t base = action.element <= 7 ? warded_resist(force_only, action.element, byte) : byte;
      // Resistance scales the chance, which is then rounded to a whole percent. A base of 50 and a
      // chance of 75 give 37.5, rounded to 38: a draw of 0.37 lands, one of 0.40 does not.
      const float c = static_cast<float>(base) / 100.0F * static_cast<float>(action.chance);
      if (static_cast<float>(trunc(c + 0.5F)) > draw * 100.0F) {
        inflict(r, t, kind == 8 ? ailment::SLEEP : ailment::CONFUSION);
      } else {
        no_effect(r);
      }
    }
    return;
  }
  no_effect(r);
}

void transfer(Rules& r, const Who& giver, const Who& receiver, const ActionRecord& action, std::int32_t amount,
              HpMap& hp) {
  const bool hit_points = action.kind == 14;
  Fighter* give_record = member_of(r.core, giver);
  Fighter* take_record = member_of(r.core, receiver);
  std::int64_t h = 0;
  std::int64_t g = 0;
  std::int64_t f = 0;
  if (hit_points) {
    h = hp_in(hp, giver);
    g = hp_in(hp, receiver);
    f = max_hp_of(r.core, receiver);
  } else {
    h = give_record != nullptr ? give_record->mp : 0;
    g = take_record != nullptr ? take_record->mp : 0;
    f = take_record != nullptr ? take_record->max_mp : 0;
  }
  std::int64_t a = amount;
  // Refused when both are the same fighter, when the receiver is full, or when the giver has at
  // most 1 hit point or no magic points.
  bool fails = giver == receiver || g >= f || (hit_points ? h <= 1 : h <= 0);
  if (!fails) {
    // A request above the giver's stock is cut to it, less one for hit points: 50 asked of a giver
    // with 30 becomes 29.
    if (a > h) a = hit_points ? h - 1 : h;
    fails = hp_in(hp, receiver) < 1 || !hp.contains(receiver) || a < 1;
  }
  if (fails) {
    if (action.party_miss_message != 0) say(r, action.party_miss_message, giver, receiver);
    return;
  }
  // The part that fits under the receiver's maximum. With a at 40 and a receiver at 90 of 100, o
  // is 10: a giver of hit points still loses 40, a giver of magic points pays 10.
  const std::int64_t o = std::max<std::int64_t>(std::min(a, f - g), 0);
  if (hit_points) {
    if (g == 1 && action.number == 183) r.core.rescues = static_cast<std::uint8_t>(std::min(r.core.rescues + 1, 99));
    const auto left = static_cast<std::int32_t>(h - a);
    hp[giver] = left;
    push(r, ev::Popup{giver, popup::DAMAGE, static_cast<std::int32_t>(a)});
    push(r, ev::Hp{giver, left});
    if (left < 1) fall(r, giver);
    hp[receiver] = static_cast<std::int32_t>(g + o);
    push(r, ev::Popup{receiver, popup::HEALING, static_cast<std::int32_t>(o)});
    push(r, ev::Hp{receiver, hp[receiver]});
  } else {
    if (give_record != nullptr) give_record->mp = static_cast<std::int32_t>(h - o);
    push(r, ev::Mp{giver, static_cast<std::int32_t>(h - o)});
    if (take_record != nullptr) take_record->mp = static_cast<std::int32_t>(g + o);
    push(r, ev::Mp{receiver, static_cast<std::int32_t>(g + o)});
  }
  const std::uint32_t message = action.party_message & 0x3FFU;
  if (message != 0) say(r, message, giver, receiver, o);
}

// Flat outside the stat limits and linear between them. Limits 100 and 200, amounts 30 and 80 and
// a stat of 150 give 0.5 per point, 25 for the 50 points over, and 55 in all.
std::int32_t party_amount(const ActionRecord& action, std::int32_t stat) {
  if (!action.scaled || stat <= action.stat_low) return action.amount;
  if (stat >= action.stat_high) return action.amount_high;
  const std::int64_t span = std::max<std::int64_t>(static_cast<std::int64_t>(action.stat_high) - action.stat_low, 1);
  const float per =
      static_cast<float>(static_cast<std::int64_t>(action.amount_high) - action.amount) / static_cast<float>(span);
  const auto over = static_cast<float>(static_cast<std::int64_t>(stat) - action.stat_low);
  return core::saturating_cast<std::int32_t>(static_cast<std::int64_t>(action.amount) + trunc(per * over));
}

std::int32_t spread_amount(Draws& draws, const ActionRecord& action, std::int32_t amount) {
  const float r = draws.fraction();
  const auto spread = static_cast<float>(action.spread);
  // The draw is stretched to lie around the amount: 0.25 with a spread of 10 and an amount of 40
  // gives 5 − 10 + 40 = 35. A cap of 0 or less sets no upper limit.
  const std::int32_t value = trunc(r * 2.0F * spread - spread + static_cast<float>(amount));
  const std::int32_t low = std::max(value, 0);
  return action.cap > 0 ? std::min(low, action.cap) : low;
}

// The foe must already be marked as watched, so callers store the watcher first. When the rage
// list is full, the return comes before the flags are touched.
void raise_rage_event(Rules& r, std::uint64_t foe) {
  if (r.core.rages.size() >= MAX_RAGES) return;
  const auto it = r.core.state.status.find(who::foe(foe));
  if (it == r.core.state.status.end() || !it->second.watched) return;
  // This clears the spotlight, so a caller that wants it on has to set it after this call, as
  // cast_status does.
  it->second.spotlit = false;
  it->second.riled = true;
  const Who watcher = it->second.watched->second;
  note_rage(r.core, foe, watcher);
  if ((who::is_hero(watcher) || who::is_mate(watcher)) && foe < r.core.state.foes.size() &&
      r.core.state.foes[foe].species == 323) {
    r.core.rage_record = true;
  }
}

}  // namespace lumo::battle
