// The field abilities on the running field: the members' figures and poison,
// the hazard ward, the whistle's delay, the map's treasures and their marks,
// the map list's values, the battle stage under the hero and the trap pit,
// offered to the abilities the field menu casts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "runtime/battle/state/fighter.hpp"
#include "runtime/field/game/field.hpp"
#include "runtime/map/treasure.hpp"
#include "runtime/party/menu/field_ability.hpp"

namespace lumo::field {

// The incantation a dug pit plays.
inline constexpr std::uint32_t PIT_ARCHIVE = 100;
inline constexpr std::uint32_t PIT_SOUND = 100;

// The map's treasures as the count and the marks read them.
std::vector<party::AbilityTreasure> ability_treasures(std::span<const FieldTreasure> treasures);

// Member `caster`'s HP and MP are written, the incantation is queued and the
// pit is dug where the hero stands, replacing any pit of this map.
void dig_pit(Field& field, const PitAsked& asked);

// The window of the replace-the-pit question closed with `answer`: a yes (0)
// digs the new pit, a no keeps the old one and costs nothing. False when no
// such question was open.
bool answer_pit(Field& field, std::int32_t answer);

// The abilities' view of the running field. `fighter` gives a member's battle
// figures (0 the hero); `rng` is the generator the heal draws from.
class FieldAbilities final : public party::AbilityWorld {
 public:
  using FighterOf = std::function<battle::Fighter(std::size_t)>;
  FieldAbilities(Field& field, FighterOf fighter, map::treasure::Rng& rng)
      : field_(field), fighter_(std::move(fighter)), rng_(rng) {}

  std::size_t party_size() const override;
  party::AbilityFighter fighter(std::size_t who) const override;
  void set_hp_mp(std::size_t who, std::int32_t hp, std::int32_t mp) override;
  bool poisoned(std::size_t who) const override;
  void cure_poison(std::size_t who) override;
  std::uint32_t map_id() const override;
  void set_ward(std::uint32_t map) override;
  void play(party::AbilitySound sound) override;
  void start_whistle(float seconds) override;
  std::vector<party::AbilityTreasure> treasures() const override;
  bool treasure_marks() const override;
  void mark_treasures() override;
  std::optional<std::int64_t> map_value(std::uint32_t slot) const override;
  std::optional<std::int64_t> stage_value(std::uint32_t stage, std::uint32_t slot) const override;
  std::optional<std::uint32_t> battle_stage() const override;
  bool has_pit() const override;
  void dig_pit(std::size_t caster, std::uint32_t mp) override;
  void ask_pit(std::size_t caster, std::uint32_t mp) override;
  void close_menu_saying(std::string line) override;
  void open_abbey(std::size_t caster, std::string line) override;
  std::uint32_t below(std::uint32_t n) override;

 private:
  // What paying `mp` leaves member `caster`: its HP and its MP less `mp`, never below 0.
  PitAsked paying(std::size_t caster, std::uint32_t mp) const;

  Field& field_;
  FighterOf fighter_;
  map::treasure::Rng& rng_;
};

}  // namespace lumo::field
