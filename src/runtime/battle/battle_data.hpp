// What a battle reads of the cartridge when it is built: the foes' monster
// records and the battle's text tables. A small interface, so that whole
// battles run in tests over records made in code; `AssetsBattleData` reads
// the cartridge's own tables.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "runtime/assets.hpp"
#include "runtime/battle/data.hpp"
#include "runtime/battle/noun.hpp"
#include "runtime/battle/rules.hpp"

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
  friend bool operator==(const MonsterInfo&, const MonsterInfo&) = default;
};

// The fighting values of a monster record. The battle table carries its
// values unnamed; this is the one place that says which is which: +4 hit
// points, +6 magic points, +8 experience, +12 gold, the six u16 from +24 the
// actions, the u16 at +92, +94 and +96 attack, defence and agility.
MonsterInfo monster_info(std::uint32_t species, const data::Monster& m);

class BattleData {
 public:
  BattleData() = default;
  BattleData(const BattleData&) = delete;
  BattleData& operator=(const BattleData&) = delete;
  virtual ~BattleData() = default;
  virtual std::optional<MonsterInfo> monster(std::uint32_t species) const = 0;
  // The action messages, battle strings, menu texts and result texts.
  virtual BattleTexts texts() const = 0;
  // The map code of a battle scene, none when the map list lacks it.
  virtual std::optional<std::string> stage_code(std::uint32_t scene) const = 0;
};

class AssetsBattleData final : public BattleData {
 public:
  explicit AssetsBattleData(Assets assets) : assets_(std::move(assets)) {}
  std::optional<MonsterInfo> monster(std::uint32_t species) const override;
  BattleTexts texts() const override;
  std::optional<std::string> stage_code(std::uint32_t scene) const override;

 private:
  Assets assets_;
};

}  // namespace lumo::battle
