// A companion of the hero, with the seeds eaten and the outfits kept.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <type_traits>

#include "core/json.hpp"
#include "runtime/assets.hpp"
#include "runtime/field/appearance.hpp"
#include "runtime/party/skills.hpp"

namespace lumo::party {

// Team size counting the hero.
inline constexpr std::size_t PARTY = 4;
// An empty torso, legs or feet slot of a look.
inline constexpr std::uint32_t BARE = 999;

using Pocket = std::array<std::uint32_t, 8>;
// The item worn in each equipment category 0 to 7, per vocation left.
using Outfits = std::map<std::uint32_t, std::array<std::uint32_t, 8>>;

// Bonuses from seeds: per vocation, in the order attack, agility, defense,
// deftness, charm, mending, might, maximum HP, maximum MP.
struct Seeds {
  std::map<std::uint32_t, std::array<std::int32_t, 9>> by_vocation;
  std::uint32_t skill_points = 0;
  friend bool operator==(const Seeds&, const Seeds&) = default;

  // The bonuses of a vocation, nine zeros without an entry.
  std::array<std::int32_t, 9> of(std::uint32_t vocation) const;
  // Eats a seed: raises the statistic's bonus of that vocation by 2 (3 for
  // 22045 and 22046), never past 999 - `base` - the bonus so far, or the
  // skill points by 2 up to 2600 (22053; points above it from a journal
  // stay). Gives the gain; none for an item that is no seed.
  std::optional<std::int32_t> eat(std::uint32_t item, std::uint32_t vocation, std::int32_t base);
};

constexpr auto json_fields(std::type_identity<Seeds>) {
  namespace json = core::json;
  // Both keys are required; an absent `Seeds` as a whole takes the default record.
  return json::fields<Seeds>("Seeds", json::field<&Seeds::by_vocation>("by_vocation"),
                             json::field<&Seeds::skill_points>("skill_points"));
}

struct Member {
  std::string name;
  bool female = false;
  field::Appearance look;
  std::uint32_t vocation = 0;  // any number as stored; bounded where it indexes a table
  std::uint32_t exp = 0;
  std::optional<std::int32_t> hp;  // none: full
  std::optional<std::int32_t> mp;
  std::optional<std::uint32_t> head;
  Seeds seeds;
  std::map<std::uint32_t, std::uint32_t> exps;
  Skills skills;
  std::map<std::uint32_t, std::uint8_t> revocations;
  Pocket pocket{};
  bool poisoned = false;
  Outfits outfits;
  std::optional<std::int32_t> attendant;

  // A new member of that vocation in its starting clothes; hair, face, skin,
  // eyes and build stay those of `look`, which is no longer skyborn.
  static Member make(std::string name, bool female, std::uint32_t vocation, field::Appearance look);
  // The experience in a vocation: `exp` for the current one, else the kept one, else 0.
  std::uint32_t exp_in(std::uint32_t vocation) const;
  // Keeps the experience of the vocation left and takes up the new one's, at full HP and MP.
  void change_vocation(std::uint32_t next);
  friend bool operator==(const Member&, const Member&) = default;
};

// A vocation's starting clothes (torso, legs, feet and weapon) put on `look`.
void starting_clothes(field::Appearance& look, std::uint32_t vocation, bool female);

constexpr auto json_fields(std::type_identity<Member>) {
  namespace json = core::json;
  using M = Member;
  constexpr auto d = json::Absent::Defaulted;
  return json::fields<M>("Member", json::field<&M::name>("name"), json::field<&M::female>("female"),
                         json::field<&M::look>("look"), json::field<&M::vocation>("vocation"),
                         json::field<&M::exp>("exp"), json::field<&M::hp>("hp", d), json::field<&M::mp>("mp", d),
                         json::field<&M::head>("head", d), json::field<&M::seeds>("seeds", d),
                         json::field<&M::exps>("exps", d), json::field<&M::skills>("skills", d),
                         json::field<&M::revocations>("revocations", d), json::field<&M::pocket>("pocket", d),
                         json::field<&M::poisoned>("poisoned", d), json::field<&M::outfits>("outfits", d),
                         json::field<&M::attendant>("attendant", d));
}

// A default name for a new companion from the names 20000-20100 (man) or
// 21000-21100 (woman) of the creation texts; `index` wraps around the names
// there are; "Yves" or "Iris" without any.
std::string given_name(const Assets& assets, bool female, std::uint32_t index);
// Text `vocation` + 17 of `texts`, else the translated "vocation {vocation}".
std::string vocation_name(const std::map<std::uint32_t, std::string>& texts, std::uint32_t vocation);
// The medal given for revoking vocation 1 to 12.
std::optional<std::uint32_t> revocation_medal(std::uint32_t vocation);

}  // namespace lumo::party
