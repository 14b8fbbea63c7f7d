// A character's level, charm values and battle fighter, worked out from the
// level table of its vocation, its worn items, seeds and learned panels.
// Sums are taken in 64 bits and every statistic is clamped to 0-999
// (maximum HP 1-999).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "runtime/battle/state/fighter.hpp"
#include "runtime/field/appearance.hpp"
#include "runtime/party/gear/item_data.hpp"
#include "runtime/party/member.hpp"
#include "runtime/party/skills.hpp"

namespace lumo::party {

inline constexpr std::int32_t STAT_MAX = 999;

std::uint32_t level(const PartyTables& tables, std::uint32_t vocation, std::uint32_t exp);
// The experience still needed for the next level; none at the last.
std::optional<std::uint32_t> to_next(const PartyTables& tables, std::uint32_t vocation, std::uint32_t exp);
// The member's level: its attendant sheet's, else that of its experience.
std::uint32_t level(const PartyTables& tables, const Member& member);

// What a fighter is made of.
struct Profile {
  std::string name;
  bool masculine = true;
  std::uint32_t vocation = 0;
  std::uint32_t exp = 0;
  field::Appearance look;
  std::optional<std::uint32_t> extra;  // one more worn item
  std::optional<std::int32_t> hp;      // none: full
  std::optional<std::int32_t> mp;
  std::array<std::int32_t, 9> seeds{};  // the vocation's seed bonuses
  Skills skills;
};

// The six charm values, each 0-999.
std::array<std::int32_t, 6> charms(const PartyTables& tables, const Profile& who);
battle::Fighter fighter(const PartyTables& tables, const Profile& who);
// The member's fighter: from its attendant sheet when it has one, else from
// its vocation, experience, look, head item, seeds and skills.
battle::Fighter fighter(const PartyTables& tables, const Member& member);

}  // namespace lumo::party
