/*
 * Rages noted during an action wait in `core.rages` until `announce_rages` takes the whole list,
 * clears each foe's riled mark and says the line for pairs that still hold.
 */
#include "runtime/battle/rules/rage.hpp"

#include <utility>

namespace lumo::battle {

bool gone(const GoneFlags& flags, std::uint64_t foe) { return foe >= flags.size() || flags[foe] != 0; }

void note_rage(BattleCore& core, std::uint64_t foe, const Who& target) {
  if (core.rages.size() < MAX_RAGES) core.rages.emplace_back(foe, target);
}

void announce_rages(Rules& r, const HpMap& hp, const GoneFlags& foe_gone) {
  // The list is emptied first, so entries behind a targetless one are dropped, not kept for the
  // next call.
  const std::vector<PendingRage> pending = std::exchange(r.core.rages, {});
  for (const auto& [foe, target] : pending) {
    if (!target) break;
    const Who who = who::foe(foe);
    if (auto it = r.core.state.status.find(who); it != r.core.state.status.end()) it->second.riled = false;
    if (gone(foe_gone, foe) || foe >= r.core.state.foes.size() || r.core.state.foes[foe].out) continue;
    // With its target down, the foe also loses its watched fighter and spotlight.
    if (const auto it = hp.find(*target); it != hp.end() && it->second <= 0) {
      if (auto st = r.core.state.status.find(who); st != r.core.state.status.end()) {
        st->second.watched.reset();
        st->second.spotlit = false;
      }
      continue;
    }
    push(r, ev::Clear{});
    say(r, 530, who, *target);
  }
}

}  // namespace lumo::battle
