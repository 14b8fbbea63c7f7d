// The spells and abilities the field menu casts outside battle that are
// neither plain healing nor the field's own travel spells: poison cures,
// healing oneself, the hazard ward, the whistle, the pit trap, the treasure
// count and marks, and the vocation change. They act on the field through
// `AbilityWorld` and answer the line the menu shows.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "runtime/assets.hpp"
#include "runtime/battle/data/data.hpp"
#include "runtime/battle/data/noun.hpp"

namespace lumo::party {

using TextMap = std::map<std::uint32_t, std::string>;

// A member as the field's battle profile sees it.
struct AbilityFighter {
  std::string name;
  bool female = false;
  std::int32_t hp = 0;
  std::int32_t max_hp = 0;
  std::int32_t mp = 0;
  std::int32_t mending = 0;
};

// A treasure of the current map, as far as the count reads it.
struct AbilityTreasure {
  bool chest = false;
  bool blue = false;
  std::uint32_t contents = 0;  // 0: none
  bool opened = false;
};

struct AbilitySound {
  std::uint32_t archive = 0;
  std::uint32_t index = 0;
  friend bool operator==(const AbilitySound&, const AbilitySound&) = default;
};

// What the field offers the abilities. Members are 0 (the hero) to
// `party_size() - 1`.
class AbilityWorld {
 public:
  virtual ~AbilityWorld() = default;
  virtual std::size_t party_size() const = 0;
  virtual AbilityFighter fighter(std::size_t who) const = 0;
  virtual void set_hp_mp(std::size_t who, std::int32_t hp, std::int32_t mp) = 0;
  virtual bool poisoned(std::size_t who) const = 0;
  virtual void cure_poison(std::size_t who) = 0;
  virtual std::uint32_t map_id() const = 0;
  virtual void set_ward(std::uint32_t map) = 0;
  virtual void play(AbilitySound sound) = 0;
  virtual void start_whistle(float seconds) = 0;
  virtual std::vector<AbilityTreasure> treasures() const = 0;
  virtual bool treasure_marks() const = 0;
  // Marks the treasures on the minimap and shows it.
  virtual void mark_treasures() = 0;
  // Slot `slot` of the current map's entry in the map list.
  virtual std::optional<std::int64_t> map_value(std::uint32_t slot) const = 0;
  // Slot `slot` of a battle stage's entry in the map list.
  virtual std::optional<std::int64_t> stage_value(std::uint32_t stage, std::uint32_t slot) const = 0;
  // The battle stage of the ground under the hero.
  virtual std::optional<std::uint32_t> battle_stage() const = 0;
  virtual bool has_pit() const = 0;
  // Pays the MP, queues the incantation and digs the pit where the hero stands.
  virtual void dig_pit(std::size_t caster, std::uint32_t mp) = 0;
  // Keeps (caster, MP) for the answer of the replace-the-pit question.
  virtual void ask_pit(std::size_t caster, std::uint32_t mp) = 0;
  virtual void close_menu_saying(std::string line) = 0;
  virtual void open_abbey(std::size_t caster, std::string line) = 0;
  // One draw in 0..n-1 of the field's generator.
  virtual std::uint32_t below(std::uint32_t n) = 0;
};

// The text tables the abilities speak from.
struct AbilityTexts {
  TextMap tm;        // "data/bin/menu/str_tm.gp2/str_tm_<LG>.nat"
  TextMap standard;  // "data/bin/strstd.gp2/strstd_<LG>.nat"
  TextMap pit;       // "data/bin/str_pit.gp2/str_pit_<LG>.bin"
};
AbilityTexts ability_texts(const Assets& assets);

// The spells handled here.
inline constexpr std::array<std::uint32_t, 9> ABILITY_SPELLS{35, 162, 164, 206, 207, 210, 211, 213, 215};

// The entries of id 103 of a cfgbin table holding an integer then a present text.
TextMap pit_texts(const Assets& assets, std::string_view path);
// Template `number` of `texts` rendered for the actor (and target), cleaned,
// line feeds made spaces.
std::string ability_line(const battle::Noun& actor, bool solo, const TextMap& texts, std::uint32_t number,
                         const battle::Noun* target = nullptr, std::array<std::int64_t, 4> values = {},
                         std::string_view name = {});
// A pit text rendered for the actor alone, cleaned, without "<YESNO>", line feeds made spaces.
std::string pit_line(const battle::Noun& actor, bool solo, const TextMap& pit, std::uint32_t number);
// For each treasure that counts (a chest that is not blue, with contents), whether it is opened.
std::vector<bool> counted_chests(const std::vector<AbilityTreasure>& treasures);
// The HP healed by spell 164 for the draw `w` in 0..2000.
std::int32_t self_heal_amount(const battle::data::Action& action, std::int32_t mending, std::uint32_t w);

// Casts `spell`. None: not a spell handled here, or a caster or target
// outside the party (nothing changed). A present value: handled, with the
// line the menu shows, or without one when the menu closed with a dialogue.
std::optional<std::optional<std::string>> field_ability(AbilityWorld& world, const AbilityTexts& texts,
                                                        std::size_t caster, std::uint32_t spell,
                                                        std::optional<std::size_t> target,
                                                        const battle::data::Action& action);

}  // namespace lumo::party
