/*
 * Answers the party's questions about the game tables from an asset store and remembers most of
 * what it parsed. Item, level, spell and resistance lookups each fill a map in AssetTables on
 * first use, which is why those fields are mutable under const methods. tables() hands out one
 * AssetTables per thread, store and language, and item_battle_params() joins several lookups into
 * the gear of a fighter.
 */
#include "runtime/party/gear/item_data.hpp"

#include <map>
#include <string>
#include <tuple>

#include "core/checked.hpp"
#include "runtime/battle/rules/items.hpp"
#include "runtime/hero/outfit.hpp"
#include "runtime/translation.hpp"

namespace lumo::party {

namespace {

constexpr std::string_view kMainItems = "data/prm/itemdt.gp2/itemdt_<LG>.nat";
constexpr std::string_view kBattleParams = "data/prm/itembtlprm.nat";

}  // namespace

std::optional<ItemData> AssetTables::item_data(std::uint32_t id) const {
  if (const auto it = items_.find(id); it != items_.end()) return it->second;
  // Stays empty when the store has no words for the id, and is stored that way too, so an absent
  // item is searched for once.
  std::optional<ItemData> answer;
  if (const auto words = battle::data::item_words(assets_, id)) answer = ItemData{*words};
  items_.emplace(id, answer);
  return answer;
}

namespace {

// The answer kept under the key, asked for once.
template <typename Map, typename Key, typename Ask>
const typename Map::mapped_type& kept(Map& map, const Key& key, Ask ask) {
  auto it = map.find(key);
  // ask() runs only on a miss. Both map types used here keep their elements in place when others
  // are added, so the returned reference outlives later insertions.
  if (it == map.end()) it = map.emplace(key, ask()).first;
  return it->second;
}

}  // namespace

std::optional<battle::Noun> AssetTables::item(std::uint32_t id) const {
  return kept(nouns_, id, [&] { return battle::data::item(assets_, id); });
}

std::optional<battle::data::ItemRecord> AssetTables::item_record(std::uint32_t id) const {
  return kept(records_, id, [&] { return battle::data::item_record(assets_, id); });
}

std::optional<battle::data::ItemLook> AssetTables::item_look(std::uint32_t id) const {
  return kept(looks_, id, [&] { return battle::data::item_look(assets_, id); });
}

bool AssetTables::cursed(std::uint32_t id) const {
  const auto file = assets_.read(kMainItems);
  // The table holds 16-bit ids, so only the low half is compared: 0x00012345 is looked up as
  // 0x2345. An unreadable file counts as not cursed.
  return file && battle::itemdt_flag(*file, id & 0xFFFFU);
}

const std::vector<std::uint8_t>* AssetTables::battle_table() const {
  // The outer optional says whether the read was tried, the inner one whether it gave bytes, so a
  // failed read is remembered instead of repeated.
  if (!battle_) {
    auto bytes = assets_.read(kBattleParams);
    battle_.emplace(bytes ? std::optional<std::vector<std::uint8_t>>(std::move(*bytes)) : std::nullopt);
  }
  return *battle_ ? &**battle_ : nullptr;
}

bool AssetTables::has_battle_params() const { return battle_table() != nullptr; }

std::optional<battle::Piece> AssetTables::battle_piece(std::uint32_t id) const {
  const auto* file = battle_table();
  if (file == nullptr) return std::nullopt;
  // The search uses the low 16 bits, while the piece below is made with the full id.
  const auto record = battle::item_battle_record(*file, id & 0xFFFFU);
  if (!record) return std::nullopt;
  return battle::piece_of(*record, id);
}

std::optional<std::uint8_t> AssetTables::weapon_motion(std::uint32_t id) const {
  return hero::motion_class(assets_, id);
}

battle::data::Resistances AssetTables::resistances(std::span<const std::uint32_t> worn) const {
  // The key keeps the order of the ids, so the same items in another order make a second entry.
  const std::vector<std::uint32_t> key(worn.begin(), worn.end());
  return kept(resistances_, key, [&] { return battle::data::resistances(assets_, worn); });
}

const std::vector<battle::data::LevelRow>& AssetTables::levels(std::uint32_t vocation) const {
  auto it = levels_.find(vocation);
  if (it == levels_.end()) it = levels_.emplace(vocation, battle::data::levels(assets_, vocation)).first;
  return it->second;
}

const std::vector<SkillPanel>& AssetTables::panels() const {
  if (!panels_) panels_ = skills::panels(assets_);
  return *panels_;
}

std::vector<std::pair<std::int32_t, std::int32_t>> AssetTables::spells(std::uint32_t vocation) const {
  return kept(spells_, vocation,
              [&] { return battle::data::spell_table(assets_, core::saturating_cast<std::int32_t>(vocation)); });
}

std::optional<map::companion::Attendant> AssetTables::attendant(std::int64_t number) const {
  return map::companion::attendant(assets_, number);
}

const PartyTables& tables(const Assets& assets) {
  // Keyed by store and language: a second store, or a language changed during
  // the run, gets tables of its own instead of the first one's answers.
  thread_local std::map<std::pair<std::uint64_t, std::string>, std::unique_ptr<AssetTables>> made;
  // Entries are not removed while the thread runs, so the reference returned below lasts until the
  // thread ends.
  auto& slot = made[{assets.serial(), std::string(language_code())}];
  if (!slot) slot = std::make_unique<AssetTables>(assets);
  return *slot;
}

battle::Gear item_battle_params(const PartyTables& tables, std::span<const std::uint32_t> ids) {
  battle::Gear gear;
  // Without the battle table even parry and the shield flag stay unset, although they come from
  // other tables.
  if (!tables.has_battle_params()) return gear;
  for (const std::uint32_t id : ids) {
    // Parry is an unsigned 10-bit count of tenths: a field of 25 adds 2.5. It counts for items
    // without a battle record as well.
    if (const auto look = tables.item_look(id)) gear.parry += static_cast<float>((*look)[6] & 0x3FFU) / 10.0F;
    const auto record = tables.item_record(id);
    if (record && record->category == 1) gear.shield = true;
    auto piece = tables.battle_piece(id);
    if (!piece) continue;
    if (record && record->category == 0) {
      // The motion must be set before the two copies, so that gear.weapon and the entry in
      // gear.pieces both carry it.
      piece->motion = tables.weapon_motion(id).value_or(0);
      gear.weapon = *piece;
      gear.weapon_noun = tables.item(id);
    }
    gear.pieces.push_back(*piece);
  }
  return gear;
}

}  // namespace lumo::party
