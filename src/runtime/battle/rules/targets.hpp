// Whom a foe strikes: the weighted pick of a party fighter, and the
// companions that step in front of the one it picked.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "runtime/battle/rules/rules.hpp"

namespace lumo::battle {

// The action flag that lets a blow be covered.
inline constexpr std::uint32_t COVERABLE = 0x1000;
inline constexpr std::uint8_t MAX_TALLY = 99;

// The fighters of `list` that `hp` holds with at least 1, order kept.
std::vector<Who> retain_targets(const std::vector<Who>& list, const HpMap& hp);

// The planned target (consumed) when it still stands, else a weighted pick over the party in `hp`.
std::optional<Who> foe_target(Rules& r, std::uint64_t foe, const HpMap& hp);
// The watched fighter when a candidate; else a pick weighted 2 for the front
// row and the ally, 1 for the back row. Draws once, even for no candidate.
std::optional<Who> pick_target(Rules& r, std::uint64_t foe, const std::vector<Who>& candidates);

struct CoverCandidate {
  Who who;
  std::uint8_t stance = 0;
  std::optional<Who> target;
  friend bool operator==(const CoverCandidate&, const CoverCandidate&) = default;
};

// The party fighters other than `target` that stand, are not held and have a stance.
std::vector<CoverCandidate> cover_candidates(const BattleCore& core, const Who& target, const HpMap& hp);
// Who covers `target` against a blow with `flags`, if anyone.
std::optional<Who> cover_for(Rules& r, const Who& target, std::uint32_t flags, const HpMap& hp);
// Puts each target's coverer in its place, with message 126.
void apply_cover(Rules& r, std::vector<Who>& targets, std::uint32_t flags, const HpMap& hp);

}  // namespace lumo::battle
