/*
 * Settles which party fighter a foe's blow hits. `foe_target` uses up the planned target or passes
 * the standing party to `pick_target`, which prefers the fighter the foe watches and otherwise
 * makes a weighted draw. `apply_cover` works on a list of targets already picked and lets
 * `cover_for` put a companion with a fitting stance in place of each. The picks share `r.draws`,
 * so a change in how many are made, or in which order, alters the later ones.
 */
#include "runtime/battle/rules/targets.hpp"

#include <algorithm>

#include "core/checked.hpp"
#include "runtime/battle/rules/conditions.hpp"

namespace lumo::battle {

std::vector<Who> retain_targets(const std::vector<Who>& list, const HpMap& hp) {
  std::vector<Who> kept;
  for (const Who& who : list) {
    const auto it = hp.find(who);
    if (it != hp.end() && it->second >= 1) kept.push_back(who);
  }
  return kept;
}

std::optional<Who> foe_target(Rules& r, std::uint64_t foe, const HpMap& hp) {
  // Cleared even when the planned fighter has fallen, so a plan never carries over to a later
  // blow.
  const std::optional<Who> planned = std::exchange(r.core.planned_target, std::nullopt);
  if (planned) {
    const auto it = hp.find(*planned);
    if (it != hp.end() && it->second > 0) return planned;
  }
  std::vector<Who> candidates;
  for (const Who& who : r.core.party()) {
    if (hp.contains(who)) candidates.push_back(who);
  }
  return pick_target(r, foe, retain_targets(candidates, hp));
}

namespace {

std::uint64_t weight(const BattleCore& core, const Who& who) {
  std::optional<std::size_t> position;
  if (who::is_hero(who)) position = 0;
  // The hero is position 0 and mate n position n + 1 in `back_line`; anyone without an entry there
  // counts as front row.
  if (who::is_mate(who) && who::index_of(who) < core.back_line.size()) position = who::index_of(who) + 1;
  if (position && *position < core.back_line.size()) return core.back_line[*position] ? 1 : 2;
  return 2;
}

// One draw; the candidate at min(trunc(n × r), n − 1) of a non-empty list.
template <typename T>
const T& pick_one(Rules& r, const std::vector<T>& list) {
  const float f = r.draws.fraction();
  const auto at = core::saturating_cast<std::size_t>(static_cast<float>(list.size()) * f);
  // The list must not be empty, as `size() - 1` would wrap; the clamp catches a product that
  // rounds up to the size.
  return list[std::min(at, list.size() - 1)];
}

}  // namespace

std::optional<Who> pick_target(Rules& r, std::uint64_t foe, const std::vector<Who>& candidates) {
  if (const auto& watched = ailments(r.core, who::foe(foe)).watched) {
    const auto it = std::find(candidates.begin(), candidates.end(), watched->second);
    if (it != candidates.end()) return *it;
  }
  std::uint64_t total = 0;
  for (const Who& who : candidates) total += weight(r.core, who);
  const float f = r.draws.fraction();
  // The loop below walks the weights until `k` falls inside one: with weights 2, 1, 2 and a draw
  // of 0.5, `k` is 2, the first fighter takes it down to 0 and the second is picked.
  std::uint64_t k = core::saturating_cast<std::uint64_t>(static_cast<float>(total) * f);
  k = std::min(k, total == 0 ? 0 : total - 1);
  for (const Who& who : candidates) {
    const std::uint64_t w = weight(r.core, who);
    if (w > k) return who;
    k -= w;
  }
  if (candidates.empty()) return std::nullopt;
  return candidates.back();
}

std::vector<CoverCandidate> cover_candidates(const BattleCore& core, const Who& target, const HpMap& hp) {
  std::vector<CoverCandidate> list;
  for (const Who& who : core.party()) {
    if (who == target) continue;
    const auto it = hp.find(who);
    if (it == hp.end() || it->second < 1) continue;
    const Ailments a = ailments(core, who);
    if (a.sleep || a.paralysis || a.lost) continue;
    const auto stance = core.stances.find(who);
    if (stance == core.stances.end()) continue;
    list.push_back(CoverCandidate{who, stance->second.kind, stance->second.target});
  }
  return list;
}

std::optional<Who> cover_for(Rules& r, const Who& target, std::uint32_t flags, const HpMap& hp) {
  if (who::is_foe(target) || (flags & COVERABLE) == 0) return std::nullopt;
  const std::vector<CoverCandidate> all = cover_candidates(r.core, target, hp);
  const auto with = [&](std::uint8_t stance, bool for_target) {
    std::vector<Who> list;
    for (const CoverCandidate& c : all) {
      if (c.stance == stance && (!for_target || c.target == target)) list.push_back(c.who);
    }
    return list;
  };
  // The stances rank 8, 7, 6: the first covers whoever is struck, the second a target at 8% or
  // less, the third only the one it names. No draw is made when none of them fits.
  if (const std::vector<Who> anyone = with(8, false); !anyone.empty()) return pick_one(r, anyone);
  const auto it = hp.find(target);
  const std::int32_t h = it == hp.end() ? 0 : it->second;
  std::int32_t max = 0;
  if (const Fighter* f = r.core.member(target)) max = f->max_hp;
  if (who::is_ally(target) && r.core.ally) max = r.core.ally->max_hp;
  const float d = max >= 2 ? static_cast<float>(max) : 1.0F;
  if (h <= 0 || static_cast<float>(h) / d <= 0.08F) {
    if (const std::vector<Who> low = with(7, false); !low.empty()) return pick_one(r, low);
  }
  if (const std::vector<Who> designated = with(6, true); !designated.empty()) {
    const Who coverer = pick_one(r, designated);
    r.core.covers = static_cast<std::uint8_t>(std::min<int>(r.core.covers + 1, MAX_TALLY));
    return coverer;
  }
  return std::nullopt;
}

void apply_cover(Rules& r, std::vector<Who>& targets, std::uint32_t flags, const HpMap& hp) {
  for (Who& target : targets) {
    if (const std::optional<Who> coverer = cover_for(r, target, flags, hp)) {
      // Said before the swap, while `target` still names the fighter first struck.
      say(r, 126, *coverer, target);
      target = *coverer;
    }
  }
}

}  // namespace lumo::battle
