// What a battle reads of the cartridge when it is built: the foes' monster
// records and the battle's text tables. A small interface, so that whole
// battles run in tests over records made in code; `AssetsBattleData` reads
// the cartridge's own tables.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "formats/cfgbin.hpp"
#include "runtime/assets.hpp"
#include "runtime/battle/data/data.hpp"
#include "runtime/battle/data/noun.hpp"
#include "runtime/battle/flow/show.hpp"
#include "runtime/battle/rules/abilities.hpp"
#include "runtime/battle/rules/items.hpp"
#include "runtime/battle/rules/rules.hpp"
#include "runtime/party/skills.hpp"

namespace lumo::battle {

// A foe species as the battle uses it.
struct MonsterInfo {
  std::uint32_t species = 0;
  std::string name;  // without a letter: the grouping key of the opening page
  Noun noun;
  std::int32_t hp = 0;
  std::int32_t mp = 0;
  std::int32_t attack = 0;
  std::int32_t defense = 0;
  std::int32_t agility = 0;
  std::uint32_t exp = 0;
  std::uint32_t gold = 0;
  std::array<std::uint16_t, 6> actions{1, 1, 1, 1, 1, 1};
  std::array<std::uint8_t, 22> resist{};
  std::uint32_t grade = 0;  // the strongest foe by grade is the one "Examiner" names
  // The common and the rare item it may drop, each with its chance class (0-6; above 6 never; item 0 none).
  std::pair<std::uint32_t, std::uint8_t> drop{0, 0};
  std::pair<std::uint32_t, std::uint8_t> rare{0, 0};
  // How it fights: its behaviour pattern, target style, level (7 bits),
  // group, hard body, whether it never rages, and its two rage triggers
  // (trigger kind, chance in percent).
  std::uint8_t pattern = 0;
  std::uint8_t target_style = 0;
  std::uint32_t level = 0;
  std::uint32_t group = 0;
  bool hard_body = false;
  bool calm = false;
  std::array<std::pair<std::uint8_t, std::uint8_t>, 2> rage_triggers{};
  friend bool operator==(const MonsterInfo&, const MonsterInfo&) = default;
};

// The fighting values of a monster record. The battle table carries its
// values unnamed; this is the one place that says which is which: +4 hit
// points, +6 magic points, +8 experience, +12 gold, the six u16 from +24 the
// actions, the u16 at +92, +94 and +96 attack, defence and agility, the u16
// at +98 and +100 the common and the rare drop, and the 7-bit values of +36
// the grade, the two drops' chance classes and the level. Byte +2 is the
// behaviour pattern, +3 the target style; of the flags at +16, bit 3 marks a
// hard body, bit 4 a foe that never rages, bits 5-7 its group, and the
// values selected by bits 13-15 and 16-18 are the chances of the two rage
// triggers whose kinds are the bytes +40 and +41.
MonsterInfo monster_info(std::uint32_t species, const data::Monster& m);

// What a foe of the species fights by: its actions, magic points (255
// unlimited), resistances and charm, drops, winnings and the fields above.
FoeBehaviour foe_behaviour(const MonsterInfo& info);

// The rule record of an action table entry: the fields the table names
// (number, name, cost, kind, reach, the amount's range, stat range, spread,
// cap and the stat it follows). The table's other bits stay unmapped: the
// record's remaining fields keep their defaults.
ActionRecord action_rule_record(const data::Action& a);

// The skill panel entries as the battle's ability lists read them: the
// panel's ability, its tree as the panel number (the names of "str_sklc" are
// grouped by tree) and the points it needs as the sort key.
std::vector<AbilityPanel> ability_panels(const std::vector<party::SkillPanel>& panels);

// An item as a battle stocks it: its noun, its healing bounds, whether it is
// a worn piece (never used up) and the record of its battle action.
struct StockedItem {
  Noun noun;
  std::optional<ItemHeal> heal;
  bool kept = false;
  ActionRecord action;
  friend bool operator==(const StockedItem&, const StockedItem&) = default;
};

using ShowRead = core::Result<std::optional<Show>>;

class BattleData {
 public:
  BattleData() = default;
  BattleData(const BattleData&) = delete;
  BattleData& operator=(const BattleData&) = delete;
  virtual ~BattleData() = default;
  virtual std::optional<MonsterInfo> monster(std::uint32_t species) const = 0;
  // The action messages, battle strings, menu texts and result texts.
  virtual BattleTexts texts() const = 0;
  // The same, shared by the battles built from this data: read once for each
  // language (the default reads them for each battle).
  virtual std::shared_ptr<const BattleTexts> shared_texts() const;
  // The map code of a battle scene, none when the map list lacks it.
  virtual std::optional<std::string> stage_code(std::uint32_t scene) const = 0;

  // What the party's ability lists read when a battle starts. The defaults
  // give nothing: no action records, panels, names or item kinds.
  virtual std::optional<ActionRecord> action(std::uint32_t number) const;
  virtual std::vector<AbilityPanel> ability_panels() const;
  // The skill-name table ("str_sklc") and the shown form of one of its texts.
  virtual std::optional<formats::CfgBin> skill_names() const;
  virtual std::string skill_text(const formats::cfgbin::Value& value) const;
  // The weapon class of an item (its item data's word 3, bits 7-10), 0 for none.
  virtual std::uint32_t item_kind(std::uint32_t id) const;
  // The per-item battle parameters, held by the battle as long as it lasts; none without a cartridge.
  virtual std::unique_ptr<ItemParamsCache> item_params() const;
  // What a pocket item brings into battle; none for an item without a battle
  // action, without a record of that action or without a name.
  virtual std::optional<StockedItem> battle_item(std::uint32_t id) const;
  // The noun of an item (a foe's drop), none for an item the tables lack (the default).
  virtual std::optional<Noun> item_noun(std::uint32_t id) const;
  // The show of an action (a skill, a spell, an item's use) and a foe
  // species' own show: none when the cartridge has no such file (the
  // default), an error naming the file when it is there but unreadable.
  virtual ShowRead action_show(std::uint32_t number) const;
  virtual ShowRead foe_show(std::uint32_t species) const;
  // The battle-motion show of weapon motion `number` (0 bare hands), read
  // without picking a block; none without such a file (the default).
  virtual ShowRead weapon_show(std::uint32_t number) const;
  // The show of the default action (DEFAULT_ACTION), its block picked for
  // that action; none without the file (the default).
  virtual ShowRead default_show() const;
};

// The foes' default action, whose show the battle reads when a foe has it.
inline constexpr std::uint32_t DEFAULT_ACTION = 161;
inline constexpr std::string_view DEFAULT_SHOW_PATH = "data/bin/actdef.nsarc/default.bact";

// Where the show of weapon motion `number` lies: "data/pack_crv/chara_mp.gp2/mp0203b.chr/mp0203.bact" for 3.
std::string weapon_show_path(std::uint32_t number);

class AssetsBattleData final : public BattleData {
 public:
  explicit AssetsBattleData(Assets assets) : assets_(std::move(assets)) {}
  std::optional<MonsterInfo> monster(std::uint32_t species) const override;
  BattleTexts texts() const override;
  std::shared_ptr<const BattleTexts> shared_texts() const override;
  std::optional<std::string> stage_code(std::uint32_t scene) const override;
  std::optional<ActionRecord> action(std::uint32_t number) const override;
  std::vector<AbilityPanel> ability_panels() const override;
  std::optional<formats::CfgBin> skill_names() const override;
  std::string skill_text(const formats::cfgbin::Value& value) const override;
  std::uint32_t item_kind(std::uint32_t id) const override;
  std::unique_ptr<ItemParamsCache> item_params() const override;
  std::optional<StockedItem> battle_item(std::uint32_t id) const override;
  std::optional<Noun> item_noun(std::uint32_t id) const override;
  ShowRead action_show(std::uint32_t number) const override;
  ShowRead foe_show(std::uint32_t species) const override;
  ShowRead weapon_show(std::uint32_t number) const override;
  ShowRead default_show() const override;

 private:
  Assets assets_;
  // The shared tables and the language (and translation pack) they were read in.
  mutable std::shared_ptr<const BattleTexts> texts_;
  mutable std::pair<std::string, std::string> texts_language_;
};

}  // namespace lumo::battle
