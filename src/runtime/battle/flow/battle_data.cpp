/*
 * Converts the cartridge's monster, action, item and text tables into the records a battle works
 * with. The free functions map one raw record to one battle record, and the methods of
 * AssetsBattleData look the raw record up and pass it through them. BattleData's own versions give
 * empty answers, so a data source made in code overrides just what it needs. Missing data comes
 * back as an empty optional, while a show file that is there but cannot be loaded is an error.
 */
#include "runtime/battle/flow/battle_data.hpp"

#include <fmt/format.h>

#include "config/language_mod.hpp"
#include "core/checked.hpp"
#include "runtime/battle/data/grammar.hpp"
#include "runtime/party/gear/item_data.hpp"
#include "runtime/text/layout.hpp"
#include "runtime/translation.hpp"

namespace lumo::battle {

// The positions in battle_values are fixed by the reader that fills them, so a change of order
// there must be matched here.
MonsterInfo monster_info(std::uint32_t species, const data::Monster& m) {
  MonsterInfo info;
  info.species = species;
  info.name = m.name;
  info.noun = m.noun;
  const auto& v = m.battle_values;
  // Signed fields saturate: a raw value above the largest int32 becomes that largest value and not
  // a negative one.
  info.hp = core::saturating_cast<std::int32_t>(v[2]);
  info.mp = core::saturating_cast<std::int32_t>(v[3]);
  info.exp = v[4];
  info.gold = v[5];
  // The six actions are values 10 to 15.
  for (std::size_t i = 0; i < info.actions.size(); ++i) info.actions[i] = static_cast<std::uint16_t>(v[10 + i]);
  info.attack = core::saturating_cast<std::int32_t>(v[22]);
  info.defense = core::saturating_cast<std::int32_t>(v[23]);
  info.agility = core::saturating_cast<std::int32_t>(v[24]);
  info.resist = m.battle_bytes;
  info.grade = v[16];
  // A drop joins two distant values, the item from 25 and its chance class from 17; the rare one
  // uses 26 and 18.
  info.drop = {v[25], static_cast<std::uint8_t>(v[17])};
  info.rare = {v[26], static_cast<std::uint8_t>(v[18])};
  info.pattern = static_cast<std::uint8_t>(v[0]);
  info.target_style = static_cast<std::uint8_t>(v[1]);
  // The low seven bits alone count, so 0x85 gives level 5.
  info.level = v[19] & 0x7FU;
  // Value 6 packs two flags: 1 is a hard body, 2 a calm foe, and 3 is both.
  info.hard_body = (v[6] & 1U) != 0;
  info.calm = (v[6] & 2U) != 0;
  info.group = v[7];
  // Each trigger pairs its kind (values 20 and 21) with its chance (values 8 and 9).
  info.rage_triggers = {std::pair{static_cast<std::uint8_t>(v[20]), static_cast<std::uint8_t>(v[8])},
                        std::pair{static_cast<std::uint8_t>(v[21]), static_cast<std::uint8_t>(v[9])}};
  return info;
}

// The common drop is stored twice, as separate item and class fields and as the first entry of
// drops, so a change must keep both alike.
FoeBehaviour foe_behaviour(const MonsterInfo& info) {
  FoeBehaviour b;
  b.slots = info.actions;
  b.pattern = info.pattern;
  b.target_style = info.target_style;
  b.mp = info.mp;
  b.resist = info.resist;
  b.hard_body = info.hard_body;
  b.calm = info.calm;
  b.group = info.group;
  b.rage_triggers = info.rage_triggers;
  b.drop_item = info.drop.first;
  b.drop_class = info.drop.second;
  b.rare_class = info.rare.second;
  b.drops = {info.drop, info.rare};
  b.gold = info.gold;
  b.exp = info.exp;
  return b;
}

// The amounts and bounds saturate to int32, while reach and the scaling stat are cut to a byte. An
// action counts as scaled when its scaling stat is not 0.
ActionRecord action_rule_record(const data::Action& a) {
  ActionRecord r;
  r.number = a.number;
  r.name = a.name;
  r.mp = a.mp;
  r.kind = a.kind;
  r.reach = static_cast<std::uint8_t>(a.reach);
  r.amount = core::saturating_cast<std::int32_t>(a.min);
  r.amount_high = core::saturating_cast<std::int32_t>(a.max);
  r.stat_low = core::saturating_cast<std::int32_t>(a.mend_low);
  r.stat_high = core::saturating_cast<std::int32_t>(a.mend_high);
  r.spread = core::saturating_cast<std::int32_t>(a.spread);
  r.cap = core::saturating_cast<std::int32_t>(a.cap);
  r.power_stat = static_cast<std::uint8_t>(a.scaling);
  r.scaled = a.scaling != 0;
  return r;
}

std::vector<AbilityPanel> ability_panels(const std::vector<party::SkillPanel>& panels) {
  std::vector<AbilityPanel> out;
  out.reserve(panels.size());
  for (const party::SkillPanel& p : panels) out.push_back(AbilityPanel{p.ability, p.tree, p.points});
  return out;
}

// These defaults let a data source without a cartridge run a battle: each answers as if the table
// had no such entry.
std::optional<ActionRecord> BattleData::action(std::uint32_t) const { return std::nullopt; }
std::vector<AbilityPanel> BattleData::ability_panels() const { return {}; }
std::optional<formats::CfgBin> BattleData::skill_names() const { return std::nullopt; }
std::string BattleData::skill_text(const formats::cfgbin::Value&) const { return {}; }
std::uint32_t BattleData::item_kind(std::uint32_t) const { return 0; }
std::unique_ptr<ItemParamsCache> BattleData::item_params() const { return nullptr; }
std::optional<StockedItem> BattleData::battle_item(std::uint32_t) const { return std::nullopt; }

std::optional<Noun> BattleData::item_noun(std::uint32_t) const { return std::nullopt; }
ShowRead BattleData::action_show(std::uint32_t) const { return std::nullopt; }
ShowRead BattleData::foe_show(std::uint32_t) const { return std::nullopt; }

// Tries the candidate paths in order and gives the first show that loads. An unreadable file does
// not end the search: if the first path is broken and the second loads, the second is used. The
// error names the first broken path, and arises only when no candidate loads.
ShowRead AssetsBattleData::action_show(std::uint32_t number) const {
  std::optional<std::string> unreadable;
  for (const std::string& path : skill_show_paths(number)) {
    if (!assets_.exists(path)) continue;
    if (std::optional<Show> show = Show::load(assets_, path, false, 0)) return show;
    if (!unreadable) unreadable = path;
  }
  if (unreadable) return std::unexpected(core::Error::format("spectacle {} illisible", *unreadable));
  return std::nullopt;
}

std::string weapon_show_path(std::uint32_t number) {
  // The number is padded to two digits, so 12 gives "mp0212b.chr/mp0212.bact" and 0 gives
  // "mp0200b.chr/mp0200.bact".
  return fmt::format("data/pack_crv/chara_mp.gp2/mp02{:02}b.chr/mp02{:02}.bact", number, number);
}

ShowRead BattleData::weapon_show(std::uint32_t) const { return std::nullopt; }

ShowRead BattleData::default_show() const { return std::nullopt; }

ShowRead AssetsBattleData::default_show() const {
  if (!assets_.exists(DEFAULT_SHOW_PATH)) return std::nullopt;
  // Unlike weapon_show, this asks for the block of one action, so a file that lacks it fails here
  // as well.
  if (std::optional<Show> show = Show::load(assets_, DEFAULT_SHOW_PATH, true, DEFAULT_ACTION)) return show;
  return std::unexpected(core::Error::format("spectacle {} illisible", DEFAULT_SHOW_PATH));
}

ShowRead AssetsBattleData::weapon_show(std::uint32_t number) const {
  const std::string path = weapon_show_path(number);
  if (!assets_.exists(path)) return std::nullopt;
  if (std::optional<Show> show = Show::load(assets_, path, false, 0)) return show;
  return std::unexpected(core::Error::format("spectacle {} illisible", path));
}

ShowRead AssetsBattleData::foe_show(std::uint32_t species) const {
  // The path follows from the species' model name.
  const std::string path = foe_show_path(foe_model_name(species));
  if (!assets_.exists(path)) return std::nullopt;
  if (std::optional<Show> show = Show::load(assets_, path, true, FOE_SHOW_KIND)) return show;
  return std::unexpected(core::Error::format("spectacle {} illisible ou sans bloc de monstre", path));
}

std::optional<MonsterInfo> AssetsBattleData::monster(std::uint32_t species) const {
  const auto m = data::monster(assets_, species);
  if (!m) return std::nullopt;
  return monster_info(species, *m);
}

BattleTexts AssetsBattleData::texts() const {
  BattleTexts t;
  t.actions = data::numbered_texts(assets_, "data/prm/actmsg.gp2/actmsg_<LG>.nat");
  t.strings = data::numbered_texts(assets_, "data/bin/strbtl.gp2/strbtl_<LG>.nat");
  t.texts = data::numbered_texts(assets_, "data/bin/menu/str_btl.gp2/str_btl_<LG>.nat");
  t.results = data::result_texts(assets_);
  t.examine = data::numbered_texts(assets_, "data/bin/menu/str_ex2.gp2/str_ex2_<LG>.nat");
  return t;
}

// The default keeps no cache: each call reads the tables anew.
std::shared_ptr<const BattleTexts> BattleData::shared_texts() const {
  return std::make_shared<const BattleTexts>(texts());
}

// Reads the tables again only when the language or the active translation pack has changed since
// the last read. Battles still holding the former tables keep them alive through their own shared
// pointer.
std::shared_ptr<const BattleTexts> AssetsBattleData::shared_texts() const {
  const auto pack = config::active_language_mod();
  // Without an active pack the second half of the key is empty, so switching a pack on or off also
  // counts as a change.
  std::pair<std::string, std::string> language{std::string(language_code()),
                                               pack != nullptr ? pack->id : std::string()};
  if (!texts_ || texts_language_ != language) {
    texts_ = std::make_shared<const BattleTexts>(texts());
    texts_language_ = std::move(language);
  }
  return texts_;
}

std::optional<std::string> AssetsBattleData::stage_code(std::uint32_t scene) const {
  return data::map_code(assets_, scene);
}

std::optional<ActionRecord> AssetsBattleData::action(std::uint32_t number) const {
  const std::optional<data::Action> a = data::action(assets_, number);
  if (!a) return std::nullopt;
  return action_rule_record(*a);
}

std::vector<AbilityPanel> AssetsBattleData::ability_panels() const {
  // The qualification is needed: unqualified, the name would find this member, which hides the
  // free function.
  return battle::ability_panels(party::skills::panels(assets_));
}

std::optional<formats::CfgBin> AssetsBattleData::skill_names() const {
  const auto bytes = assets_.read("data/bin/str_sklc.gp2/str_sklc_<LG>.bin");
  if (!bytes) return std::nullopt;
  auto table = formats::CfgBin::parse(*bytes);
  if (!table) return std::nullopt;
  return std::move(*table);
}

std::string AssetsBattleData::skill_text(const formats::cfgbin::Value& value) const {
  const auto* s = std::get_if<formats::cfgbin::Str>(&value);
  // A value that is not a string, or a string without bytes, shows as empty text.
  if (s == nullptr || !s->bytes) return {};
  // The order counts: bytes are decoded first, then the article tags are resolved in the
  // nominative, and the result is cleaned last.
  return text::clean(grammar::resolve_article_tags(data::game_text(*s->bytes), grammar::NOMINATIVE, true));
}

std::uint32_t AssetsBattleData::item_kind(std::uint32_t id) const {
  const party::AssetTables tables(assets_);
  const std::optional<party::ItemData> d = tables.item_data(id);
  // Four bits from bit 7 of word 3 give a class from 0 to 15; an unknown item gives 0, the same as
  // no class.
  return d ? d->bits(3, 7, 4) : 0;
}

std::unique_ptr<ItemParamsCache> AssetsBattleData::item_params() const {
  return std::make_unique<ItemParamsCache>(assets_);
}

std::optional<Noun> AssetsBattleData::item_noun(std::uint32_t id) const { return data::item(assets_, id); }

// Each lookup depends on the one before: the item gives an action number, the number gives a
// record. Any of the action, record or noun missing makes the item unusable in battle, whereas
// missing healing bounds just leave heal empty.
std::optional<StockedItem> AssetsBattleData::battle_item(std::uint32_t id) const {
  const std::optional<std::uint32_t> number = data::battle_item(assets_, id);
  if (!number) return std::nullopt;
  std::optional<ActionRecord> record = action(*number);
  if (!record) return std::nullopt;
  std::optional<Noun> noun = data::item(assets_, id);
  if (!noun) return std::nullopt;
  StockedItem out;
  out.noun = std::move(*noun);
  out.action = std::move(*record);
  if (const std::optional<data::HealRange> h = data::item_heal(assets_, id))
    out.heal = ItemHeal{h->min, h->max, h->spread, h->cap, h->hp};
  // A worn piece (a place below the common items' 8) is never used up.
  const std::optional<data::ItemRecord> item = data::item_record(assets_, id);
  // Category 7 is kept and 8 is used up; an item without a record counts as used up too.
  out.kept = item && item->category < 8;
  return out;
}

}  // namespace lumo::battle
