/*
 * Turns experience, seeds, learned panels and worn items into a level and the statistics of a
 * battle fighter. The experience picks a row of the vocation's level table, and panel, seed and
 * item sums are added to that row before clamping. A member whose attendant sheet is found takes
 * its numbers from the sheet; any other member is packed into a Profile and goes through the
 * Profile overload. charms() and that overload share the same helpers, so the fighter's charm is
 * the largest of the six values charms() gives for the same profile.
 */
#include "runtime/party/gear/stats.hpp"

#include <algorithm>
#include <vector>

#include "runtime/party/gear/equipment.hpp"

namespace lumo::party {

namespace {

using battle::data::LevelRow;

// The row index of the experience, from the last row down; 0 when none fits.
std::size_t row_index(const std::vector<LevelRow>& rows, std::uint32_t exp) {
  // The test comes before the decrement, so the unsigned index ends at 0 without wrapping and an
  // empty table skips the loop. With rows at 0, 20 and 50, an experience of 30 gives index 1.
  for (std::size_t i = rows.size(); i-- > 0;)
    if (battle::data::experience(rows[i]) <= exp) return i;
  return 0;
}

// row_index gives 0 for an empty table too, so that case needs a zeroed row here instead of an
// access out of range.
LevelRow row_of(const std::vector<LevelRow>& rows, std::size_t i) { return rows.empty() ? LevelRow{} : rows[i]; }

std::int32_t clamp_stat(std::int64_t v, std::int64_t lo = 0, std::int64_t hi = STAT_MAX) {
  return static_cast<std::int32_t>(std::clamp(v, lo, hi));
}

// Sum of the bonuses of the learned panels by bonus kind (0-18).
std::array<std::int64_t, 19> skill_bonuses(const PartyTables& tables, const Skills& skills) {
  std::array<std::int64_t, 19> sums{};
  const auto& panels = tables.panels();
  // The learned panels come as indices into the panel list. Kinds above 18 are added to slot 18,
  // which keeps the index inside the 19 sums.
  for (const std::size_t k : skills.panels(panels))
    sums[std::min<std::uint32_t>(panels[k].bonus_kind, 18)] += panels[k].bonus;
  return sums;
}

std::vector<std::uint32_t> worn_list(const field::Appearance& look, std::optional<std::uint32_t> extra) {
  std::vector<std::uint32_t> ids = worn(look);
  // The extra item goes last, and order matters: item_battle_params lets a later weapon replace an
  // earlier one.
  if (extra) ids.push_back(*extra);
  return ids;
}

// What the worn items add, in the order attack, defense, deftness, agility,
// might, mending, maximum HP, maximum MP, then the six charm kinds.
struct ItemSums {
  std::int64_t attack = 0, defense = 0, deftness = 0, agility = 0, might = 0, mending = 0, max_hp = 0, max_mp = 0;
  std::array<std::int64_t, 6> charm{};
};

// Adds up the item fields; an id listed twice counts twice.
ItemSums item_sums(const PartyTables& tables, const std::vector<std::uint32_t>& ids) {
  ItemSums s;
  for (const std::uint32_t id : ids) {
    if (const auto look = tables.item_look(id)) {
      // Attack is in bits 0-9 and defense in bits 10-19, both unsigned. The data words below are
      // signed, so an item can lower those statistics: a raw field of 0x3FF counts as -1.
      s.attack += (*look)[5] & 0x3FFU;
      s.defense += ((*look)[5] >> 10) & 0x3FFU;
    }
    const auto data = tables.item_data(id);
    // An item without data words keeps the attack and defense already added.
    if (!data) continue;
    s.deftness += data->signed10(7, 0);
    s.agility += data->signed10(7, 10);
    s.might += data->signed10(7, 20);
    s.mending += data->signed10(8, 0);
    s.max_hp += data->signed10(8, 10);
    s.max_mp += data->signed10(8, 20);
    // Three charm fields fit in a word: kind 4 is read from word 10, bits 10-19.
    for (std::size_t c = 0; c < 6; ++c) s.charm[c] += data->signed10(9 + c / 3, static_cast<unsigned>(10 * (c % 3)));
  }
  return s;
}

std::array<std::int32_t, 6> charms_of(const LevelRow& row, const std::array<std::int64_t, 19>& bonus,
                                      const std::array<std::int32_t, 9>& seeds, const ItemSums& items) {
  // Row, panels and seed give one base for all six kinds; only the item part differs, and each
  // kind is clamped by itself.
  const std::int64_t base = std::int64_t{row[5]} + bonus[10] + seeds[4];
  std::array<std::int32_t, 6> out{};
  for (std::size_t c = 0; c < 6; ++c) out[c] = clamp_stat(base + items.charm[c]);
  return out;
}

// HP and MP as given (else full), within 0 and the maximum.
void fill_points(battle::Fighter& f, std::optional<std::int32_t> hp, std::optional<std::int32_t> mp) {
  // Needs both maxima set already. With a maximum of 100, a given 120 becomes 100 and a given -5
  // becomes 0.
  f.hp = std::clamp(hp.value_or(f.max_hp), 0, f.max_hp);
  f.mp = std::clamp(mp.value_or(f.max_mp), 0, f.max_mp);
}

}  // namespace

std::uint32_t level(const PartyTables& tables, std::uint32_t vocation, std::uint32_t exp) {
  // Levels count from 1, so an empty table or an experience below every row gives level 1.
  return static_cast<std::uint32_t>(row_index(tables.levels(vocation), exp) + 1);
}

std::optional<std::uint32_t> to_next(const PartyTables& tables, std::uint32_t vocation, std::uint32_t exp) {
  // Takes the first row strictly above the experience, which relies on rows in rising order. With
  // rows at 0, 20 and 50, an experience of 20 already looks to 50 and gives 30.
  for (const LevelRow& row : tables.levels(vocation))
    if (battle::data::experience(row) > exp) return battle::data::experience(row) - exp;
  return std::nullopt;
}

std::uint32_t level(const PartyTables& tables, const Member& member) {
  // A number without a sheet falls through to the level of the member's own experience.
  if (member.attendant)
    if (const auto sheet = tables.attendant(*member.attendant)) return sheet->value_5;
  return level(tables, member.vocation, member.exp);
}

std::array<std::int32_t, 6> charms(const PartyTables& tables, const Profile& who) {
  const auto& rows = tables.levels(who.vocation);
  return charms_of(row_of(rows, row_index(rows, who.exp)), skill_bonuses(tables, who.skills), who.seeds,
                   item_sums(tables, worn_list(who.look, who.extra)));
}

battle::Fighter fighter(const PartyTables& tables, const Profile& who) {
  const auto& rows = tables.levels(who.vocation);
  const std::size_t index = row_index(rows, who.exp);
  const LevelRow row = row_of(rows, index);
  const auto bonus = skill_bonuses(tables, who.skills);
  const auto ids = worn_list(who.look, who.extra);
  const ItemSums items = item_sums(tables, ids);
  const auto& seed = who.seeds;

  battle::Fighter f;
  f.name = who.name;
  f.masculine = who.masculine;
  f.level = static_cast<std::uint32_t>(index + 1);
  f.vocation = who.vocation;
  f.exp = who.exp;
  // The maximum HP has a floor of 1, so penalties that bring the sum to -3 still leave 1; the
  // maximum MP may end at 0.
  f.max_hp = clamp_stat(std::int64_t{row[8]} + bonus[11] + seed[7] + items.max_hp, 1);
  f.max_mp = clamp_stat(std::int64_t{row[9]} + bonus[12] + seed[8] + items.max_mp);
  fill_points(f, who.hp, who.mp);
  // Level row, panel kinds and seeds each have their own order, so the indices in a line do not
  // match: agility uses row 3, kind 8 and seed 1. Attack alone takes two panel kinds, 2 and 6.
  f.attack = clamp_stat(std::int64_t{row[1]} + bonus[2] + bonus[6] + seed[0] + items.attack);
  f.defense = clamp_stat(std::int64_t{row[2]} + bonus[7] + seed[2] + items.defense);
  f.agility = clamp_stat(std::int64_t{row[3]} + bonus[8] + seed[1] + items.agility);
  f.deftness = clamp_stat(std::int64_t{row[4]} + bonus[9] + seed[3] + items.deftness);
  f.might = clamp_stat(std::int64_t{row[6]} + bonus[16] + seed[6] + items.might);
  f.mending = clamp_stat(std::int64_t{row[7]} + bonus[15] + seed[5] + items.mending);
  const auto c = charms_of(row, bonus, seed, items);
  f.charm = *std::max_element(c.begin(), c.end());
  // Keeps the table's order and includes spells learned at exactly this level.
  for (const auto& [learned_at, spell] : tables.spells(who.vocation))
    if (learned_at <= static_cast<std::int64_t>(f.level)) f.spells.push_back(static_cast<std::uint32_t>(spell));
  f.resist = tables.resistances(ids);
  f.gear = item_battle_params(tables, ids);
  // These three panels raise parry only with a shield worn. The sum must follow the gear
  // assignment, which would overwrite it; item parry of 2.5 and panel bonuses of 4 give 6.5.
  if (f.gear.shield) {
    const auto& panels = tables.panels();
    std::int64_t parry = 0;
    for (const std::size_t k : who.skills.panels(panels))
      if (panels[k].id == 34 || panels[k].id == 36 || panels[k].id == 38) parry += panels[k].bonus;
    f.gear.parry += static_cast<float>(parry);
  }
  f.fixed = false;
  return f;
}

battle::Fighter fighter(const PartyTables& tables, const Member& member) {
  if (member.attendant) {
    // Without a sheet for the number, the member is built below like any other.
    if (const auto sheet = tables.attendant(*member.attendant)) {
      // An attendant guest fights with its sheet's statistics and its look's
      // items only: no seeds, skills or head item.
      const auto ids = worn(member.look);
      const ItemSums items = item_sums(tables, ids);
      const auto& n = sheet->numbers;  // attack, agility, defense, deftness, charm, mending, might, max HP, max MP
      battle::Fighter f;
      f.name = sheet->model;
      f.masculine = true;
      f.level = sheet->value_5;
      f.vocation = sheet->value_4;
      f.exp = 0;
      f.max_hp = clamp_stat(std::int64_t{n[7]} + items.max_hp, 1);
      f.max_mp = clamp_stat(std::int64_t{n[8]} + items.max_mp);
      fill_points(f, member.hp, member.mp);
      f.attack = clamp_stat(std::int64_t{n[0]} + items.attack);
      f.defense = clamp_stat(std::int64_t{n[2]} + items.defense);
      f.agility = clamp_stat(std::int64_t{n[1]} + items.agility);
      f.deftness = clamp_stat(std::int64_t{n[3]} + items.deftness);
      f.might = clamp_stat(std::int64_t{n[6]} + items.might);
      f.mending = clamp_stat(std::int64_t{n[5]} + items.mending);
      // Only the sheet's charm counts here; the items' charm sums are left out.
      f.charm = clamp_stat(n[4]);
      f.resist = tables.resistances(ids);
      f.gear = item_battle_params(tables, ids);
      f.fixed = true;
      return f;
    }
  }
  Profile who;
  who.name = member.name;
  who.masculine = !member.female;
  who.vocation = member.vocation;
  who.exp = member.exp;
  who.look = member.look;
  // The head item travels as the extra one, so it is counted after the items of the look.
  who.extra = member.head;
  who.hp = member.hp;
  who.mp = member.mp;
  who.seeds = member.seeds.of(member.vocation);
  who.skills = member.skills;
  return fighter(tables, who);
}

}  // namespace lumo::party
