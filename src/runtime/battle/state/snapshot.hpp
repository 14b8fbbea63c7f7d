// The state-bearing part of a running battle (`Core`, which the battle flow
// embeds) and the two operations that connect it with `BattleState`: taking a
// snapshot and restoring one.
//
// Party fighters are stored by party position: their place in the party list
// (formation order) with the guest left out, written Mate(p).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "runtime/battle/state/fighter.hpp"
#include "runtime/battle/state/state.hpp"
#include "runtime/battle/state/status.hpp"
#include "runtime/battle/state/who.hpp"

namespace lumo::battle {

// Most foes a battle holds; a state naming more is refused before the battle is touched.
inline constexpr std::size_t MAX_FOES = 12;

struct Foe {
  std::uint32_t species = 0;
  std::string plain_name;
  std::string name;  // shown: the plain name, or "{plain} {letter}" when the species repeats
  Fighter fighter;
  FoeStats stats{};
  std::int32_t hp = 0;
  std::int32_t max_hp = 0;
  Place position{};
  Place home{};
  std::uint64_t turns = 0;
  bool out = false;
  bool hidden = false;
  float fade = 1.0F;  // 1 shown, 0 hidden
  std::string motion = "stand";
  friend bool operator==(const Foe&, const Foe&) = default;
};

// A pocket item: owner 0 the hero, k + 1 companion k.
struct PocketItem {
  std::uint8_t owner = 0;
  std::uint32_t id = 0;
  std::uint32_t count = 0;
  friend bool operator==(const PocketItem&, const PocketItem&) = default;
};

struct Core {
  std::uint64_t rng = 0;
  std::uint32_t turn = 0;
  std::uint32_t flee_tries = 0;
  bool foes_surprised = false;
  std::vector<Foe> foes;
  Fighter hero;
  std::vector<Fighter> companions;
  std::optional<std::int32_t> guest_hp;  // the attendant guest, when there is one
  // The party side in formation order: Hero, Mate(i), Ally, only those present.
  std::vector<Who> party;
  std::map<Who, Ailments> status;
  std::map<Who, std::uint8_t> tension;
  std::map<Who, Buffs> buffs;
  std::map<Who, Wards> wards;
  std::map<Who, std::uint8_t> ready;
  std::map<std::uint64_t, std::int32_t> foe_mp;  // by foe index
  std::optional<Combo> combo;
  std::uint64_t combo_count = 0;
  std::vector<PocketItem> pockets;
  std::uint32_t exp = 0;
  std::uint32_t gold = 0;
  std::vector<std::uint32_t> loot;
  std::vector<std::uint64_t> defeated;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> defeated_species;
  std::optional<float> exp_rate;
  std::optional<float> gold_rate;
  std::vector<std::uint32_t> itemised;
  std::vector<std::uint32_t> rare_marked;
  std::optional<QuestLoot> theft;
  std::vector<std::uint32_t> pending;  // species to load on the next frame
  friend bool operator==(const Core&, const Core&) = default;
};

// What restore needs of the battle rules and the battle flow.
class FoeMaker {
 public:
  virtual ~FoeMaker() = default;
  // The fighter of a foe of that species, or none when its monster data are not loaded.
  virtual std::optional<Fighter> foe_fighter(std::uint32_t species) const = 0;
  // A new foe from its fighter, standing idle at its home place, display values reset.
  virtual Foe make_foe(std::uint32_t species, Fighter fighter, const Place& home) const = 0;
};

struct MembersMismatch {
  friend bool operator==(const MembersMismatch&, const MembersMismatch&) = default;
};
struct UnloadedSpecies {
  std::vector<std::uint32_t> species;
  friend bool operator==(const UnloadedSpecies&, const UnloadedSpecies&) = default;
};
// More foes than a battle holds (the count given).
struct TooManyFoes {
  std::size_t count = 0;
  friend bool operator==(const TooManyFoes&, const TooManyFoes&) = default;
};
using RestoreError = std::variant<MembersMismatch, UnloadedSpecies, TooManyFoes>;

// "Members", "Species([12, 40])", "Foes(13)".
std::string debug_text(const RestoreError& e);

// The party list without the guest: position p holds the fighter at p.
std::vector<Who> party_positions(const Core& core);
// Hero and Mate(i) to Mate(p); a fighter the list does not hold, the guest and foes as they stand.
Who to_position(std::span<const Who> positions, const Who& w);
// Mate(p) back to the fighter at p; a position past the list stays Mate(p).
Who from_position(std::span<const Who> positions, const Who& w);

// Only reads.
BattleState snapshot(const Core& core);
// Rewrites the battle from the state. On failure nothing changes, except
// that UnloadedSpecies has queued its species in `pending`.
std::optional<RestoreError> restore(Core& core, const FoeMaker& maker, const BattleState& state);

// How many of the given foes have hit points, doubled, below their first stat.
// Indexes past the foe list are skipped.
std::size_t low_hp_count(const Core& core, std::span<const std::uint64_t> foes);

}  // namespace lumo::battle
