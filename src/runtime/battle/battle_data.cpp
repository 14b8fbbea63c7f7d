/*
 * Turns the cartridge's records and text tables into the plain values a battle works on. The
 * numbers of a monster record are picked by index, and the signed ones are clamped to the range of
 * their type rather than wrapped. A species without a record gives no value, and the numbered
 * texts are read again at every call.
 */
#include "runtime/battle/battle_data.hpp"

#include "core/checked.hpp"

namespace lumo::battle {

MonsterInfo monster_info(std::uint32_t species, const data::Monster& m) {
  MonsterInfo info;
  info.species = species;
  info.name = m.name;
  info.noun = m.noun;
  const auto& v = m.battle_values;
  info.hp = core::saturating_cast<std::int32_t>(v[2]);
  info.mp = core::saturating_cast<std::int32_t>(v[3]);
  info.exp = v[4];
  info.gold = v[5];
  for (std::size_t i = 0; i < info.actions.size(); ++i) info.actions[i] = static_cast<std::uint16_t>(v[10 + i]);
  info.attack = core::saturating_cast<std::int32_t>(v[22]);
  info.defense = core::saturating_cast<std::int32_t>(v[23]);
  info.agility = core::saturating_cast<std::int32_t>(v[24]);
  info.resist = m.battle_bytes;
  return info;
}

std::optional<MonsterInfo> AssetsBattleData::monster(std::uint32_t species) const {
  const auto m = data::monster(assets_, species);
  if (!m) return std::nullopt;
  return monster_info(species, *m);
}

BattleTexts AssetsBattleData::texts() const {
  BattleTexts t;
  // A table that is absent, or whose length contradicts its header, gives an empty map here, not a
  // failure.
  t.actions = data::numbered_texts(assets_, "data/prm/actmsg.gp2/actmsg_<LG>.nat");
  t.strings = data::numbered_texts(assets_, "data/bin/strbtl.gp2/strbtl_<LG>.nat");
  t.texts = data::numbered_texts(assets_, "data/bin/menu/str_btl.gp2/str_btl_<LG>.nat");
  t.results = data::result_texts(assets_);
  return t;
}

std::optional<std::string> AssetsBattleData::stage_code(std::uint32_t scene) const {
  return data::map_code(assets_, scene);
}

}  // namespace lumo::battle
