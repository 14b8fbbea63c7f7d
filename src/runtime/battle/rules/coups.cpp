/*
 * Carries out effects that reach a whole side at once. The foe swap, fortune and the party ward
 * first fix their list of targets and queue the effect on it, then change the battle state; the
 * two restoring effects walk the party directly and skip the fallen. Hit points and gone flags
 * belong to the caller and are passed in, while levels, wards, marks and reward rates live in the
 * core state.
 */
#include "runtime/battle/rules/coups.hpp"

#include <algorithm>

#include "core/checked.hpp"
#include "runtime/battle/rules/foe_steps.hpp"
#include "runtime/battle/rules/lists.hpp"
#include "runtime/battle/rules/party_actions.hpp"
#include "runtime/battle/rules/targets.hpp"

namespace lumo::battle {

namespace {

std::vector<std::pair<Who, std::uint8_t>> on_foes(const std::vector<std::uint64_t>& foes) {
  std::vector<std::pair<Who, std::uint8_t>> out;
  for (std::uint64_t i : foes) out.emplace_back(who::foe(i), ORDINARY_TARGET);
  return out;
}

// True when the species was new to the list, which lets fortune use it both to mark species and to
// skip repeats.
bool add_once(std::vector<std::uint32_t>& list, std::uint32_t species) {
  if (std::find(list.begin(), list.end(), species) != list.end()) return false;
  list.push_back(species);
  return true;
}

}  // namespace

std::size_t swap_tier(std::int64_t levels) {
  if (levels > 200) return 3;
  if (levels > 120) return 2;
  if (levels > 60) return 1;
  return 0;
}

std::vector<std::pair<std::uint32_t, std::size_t>> swap_outcome(std::size_t outcome) {
  switch (outcome) {
    case 0: return {{297, 4}};
    case 1: return {{297, 3}, {294, 2}};
    case 2: return {{294, 2}, {295, 2}};
    default: return {{295, 2}, {296, 1}};
  }
}

// One percentage roll is spent along the row of the tier. With summed levels of 130 the row is 20,
// 30, 50, 0; a roll of 45 fails against 20, drops to 25, passes against 30 and picks outcome 1:
// three of species 297, then two of 294.
void tiered_strike(Rules& r, const Who& actor, std::uint32_t action, FoeHp& foe_hp, GoneFlags& foe_gone) {
  BattleCore& core = r.core;
  // The hero and the companions count towards the tier; the guest does not.
  std::int64_t levels = core.state.hero.level;
  for (const Fighter& f : core.state.companions) levels += f.level;
  const std::array<std::uint8_t, 4>& row = SWAP_TIERS[swap_tier(levels)];
  std::int32_t p = core::saturating_cast<std::int32_t>(r.draws.fraction() * 100.0F);
  std::size_t outcome = 3;
  for (std::size_t i = 0; i < 3; ++i) {
    if (p < row[i]) {
      outcome = i;
      break;
    }
    p -= row[i];
  }
  // Taken before any flag changes, since the effect, the fades and the closing message all need
  // the foes that stood at the start.
  const std::vector<std::uint64_t> out = standing_foes(foe_gone);
  queue_effect(r, static_cast<std::int32_t>(action), actor, on_foes(out));
  for (std::uint64_t i : out) {
    // Must come before the search for cells below, which is given these flags.
    foe_gone[i] = 1;
    push(r, ev::Fade{i, 0.5F});
  }
  bool stop = false;
  for (const auto& [species, count] : swap_outcome(outcome)) {
    for (std::size_t k = 0; k < count && !stop; ++k) {
      const std::optional<std::pair<float, float>> cell = free_cell(core, foe_gone);
      std::optional<FoeProfile> profile = cell ? host_of(r).foe_profile(species) : std::nullopt;
      if (!profile) {
        // The break leaves the inner loop alone; the flag also ends the outer one, so no later
        // species is tried once a cell or profile is lacking. Foes already added stay.
        stop = true;
        break;
      }
      add_foe(r, std::move(*profile), cell->first, cell->second, foe_hp, foe_gone);
    }
  }
  say(r, out.size() < 2 ? 544 : 545, actor);
}

void fortune(Rules& r, const Who& actor, std::uint32_t action, const GoneFlags& foe_gone, std::uint8_t lang) {
  BattleCore& core = r.core;
  const std::vector<std::uint64_t> targets = standing_foes(foe_gone);
  queue_effect(r, static_cast<std::int32_t>(action), actor, on_foes(targets));
  // One rate from 1.5 to 2 serves both experience and gold.
  const float rate = 1.5F + r.draws.fraction() * 0.5F;
  core.state.exp_rate = rate;
  core.state.gold_rate = rate;
  // A single roll is shared by all species: 0 to 9 can mark rare drops, 10 to 49 ordinary items,
  // and 50 or more neither. Items and rare marks therefore never occur together.
  const std::int32_t m = core::saturating_cast<std::int32_t>(r.draws.fraction() * 100.0F);
  bool e = false;
  bool g = false;
  bool item = false;
  bool rare = false;
  std::vector<std::uint32_t> seen;
  for (std::uint64_t i : targets) {
    // A species is handled once however many of its foes stand.
    if (i >= core.state.foes.size() || !add_once(seen, core.state.foes[i].species)) continue;
    const std::uint32_t species = core.state.foes[i].species;
    const FoeBehaviour& b = behaviour_of(core, i);
    e = e || b.exp != 0;
    g = g || b.gold != 0;
    if (m >= 10 && m < 50 && b.drop_class < 7) {
      add_once(core.state.itemised, species);
      // Set even if the species was already on the list, so the message follows this roll and not
      // the older marks.
      item = true;
    }
    if (m <= 9 && b.rare_class <= 6) {
      add_once(core.state.rare_marked, species);
      rare = true;
    }
  }
  // Counts foes, not species: two foes of one species are already many.
  const bool many = targets.size() >= 2;
  std::uint32_t text = 31;
  if (e && g) {
    text = item ? (many ? 447 : 548) : rare ? (many ? 448 : 549) : 446;
  } else if (e) {
    text = item ? (many ? 614 : 616) : rare ? (many ? 615 : 617) : 611;
  } else {
    text = item ? (many ? 612 : 618) : rare ? (many ? 613 : 619) : 31;
  }
  const std::optional<Who> first = targets.empty() ? std::nullopt : std::optional<Who>{who::foe(targets[0])};
  say_multiplied(r, text, rate, lang, actor, first);
}

void ward_party(Rules& r, const Who& actor, std::uint32_t action, std::uint32_t party_message, const HpMap& hp) {
  const std::vector<Who> targets = retain_targets(r.core.party(), hp);
  std::vector<std::pair<Who, std::uint8_t>> coded;
  for (const Who& t : targets) coded.emplace_back(t, ORDINARY_TARGET);
  queue_effect(r, static_cast<std::int32_t>(action), actor, std::move(coded));
  // Overwrites a ward still running, so its three sure steps start afresh.
  for (const Who& t : targets) r.core.state.wards[t].good_spirit = Ward{true, 3, 0};
  // The low ten bits hold the message number; zero there means nothing is said.
  if ((party_message & 0x3FFU) != 0) say(r, party_message & 0x3FFU, actor, actor);
}

void restore_mp_all(Rules& r, const HpMap& hp) {
  for (const Who& w : r.core.party()) {
    Fighter* f = member_of(r.core, w);
    const auto it = hp.find(w);
    // The fallen and those without an hp entry are passed over before the draw, so they use up no
    // random number.
    if (f == nullptr || it == hp.end() || it->second < 1) continue;
    const float share = r.draws.fraction() * 0.3F + 0.2F;
    const std::int64_t gain = core::saturating_cast<std::int32_t>(share * static_cast<float>(f->max_mp));
    const std::int32_t old = f->mp;
    // Capped at the maximum, yet never below the old value if that was already higher. With 70 of
    // 80 points and a gain of 20 the fighter ends at 80, and the message reports 10.
    f->mp = static_cast<std::int32_t>(std::max<std::int64_t>(std::min<std::int64_t>(old + gain, f->max_mp), old));
    push(r, ev::Mp{w, f->mp});
    say(r, 571, w, w, f->mp - old);
  }
}

void heal_all(Rules& r, HpMap& hp) {
  for (const Who& w : r.core.party()) {
    const auto it = hp.find(w);
    if (it == hp.end() || it->second <= 0) continue;
    // Ailments are lifted before the healing, and a fighter without a record is not given one.
    if (const auto st = r.core.state.status.find(w); st != r.core.state.status.end()) {
      Ailments& a = st->second;
      a.sleep.reset();
      a.paralysis.reset();
      a.confusion.reset();
      a.venom = false;
      a.poison = false;
      a.lost.reset();
    }
    std::int32_t max = 0;
    if (const Fighter* f = r.core.member(w)) max = f->max_hp;
    if (who::is_ally(w) && r.core.ally) max = r.core.ally->max_hp;
    // Two fifths of the maximum, but at least 75: a maximum of 200 heals 80, while 150 would give
    // 60 and is raised to 75.
    const std::int32_t amount =
        std::max(core::saturating_cast<std::int32_t>(static_cast<float>(max) * 0.4F + 0.5F), 75);
    heal_fighter(r, w, amount, hp);
  }
}

}  // namespace lumo::battle
