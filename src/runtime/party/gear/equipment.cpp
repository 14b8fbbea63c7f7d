#include "runtime/party/gear/equipment.hpp"

#include <algorithm>
#include <map>

namespace lumo::party {

namespace {

constexpr std::uint32_t kWeaponBase = 20000;

// The base id of a slot category (torso, legs, feet), or 0.
constexpr std::uint32_t slot_base(std::uint32_t category) {
  switch (category) {
    case 2: return 13000;
    case 3: return 16000;
    case 6: return 17000;
    default: return 0;
  }
}

std::uint32_t& slot_of(field::Appearance& look, std::uint32_t category) {
  return category == 2 ? look.body : category == 3 ? look.legs : look.feet;
}
std::uint32_t slot_value(const field::Appearance& look, std::uint32_t category) {
  return category == 2 ? look.body : category == 3 ? look.legs : look.feet;
}

// The id a slot shows: base + slot, in 64 bits so that a slot read from a
// journal cannot wrap onto another item.
std::optional<std::uint32_t> slot_item(std::uint32_t base, std::uint32_t slot) {
  const std::uint64_t id = std::uint64_t{base} + slot;
  if (id > UINT32_MAX) return std::nullopt;
  return static_cast<std::uint32_t>(id);
}

// The piece a slot holds: base + slot; none for the empty slot, whose id
// names no piece even when the item tables list it.
std::optional<std::uint32_t> slot_piece(std::uint32_t base, std::uint32_t slot) {
  if (slot == BARE) return std::nullopt;
  return slot_item(base, slot);
}

// The first worn-list entry whose record has the category.
std::optional<std::size_t> listed(const PartyTables& tables, const field::Appearance& look, std::uint32_t category) {
  for (std::size_t k = 0; k < look.worn.size(); ++k) {
    const auto record = tables.item_record(look.worn[k]);
    if (record && record->category == category) return k;
  }
  return std::nullopt;
}

void give_if_named(const PartyTables& tables, std::vector<std::uint32_t>& out, std::uint32_t id) {
  if (tables.has_name(id)) out.push_back(id);
}

// What `change_outfit` takes off for category k, without taking it: the
// weapon slot or the first listed weapon; a slot piece that has a name; the
// first listed piece of the other categories.
std::optional<std::uint32_t> next_off(const PartyTables& tables, const field::Appearance& look, std::uint32_t k) {
  if (k == 0 && look.weapon != 0) return slot_item(kWeaponBase, look.weapon);
  if (const std::uint32_t base = slot_base(k); base != 0) {
    const auto id = slot_piece(base, slot_value(look, k));
    if (!id || !tables.has_name(*id)) return std::nullopt;
    return id;
  }
  const auto at = listed(tables, look, k);
  if (!at) return std::nullopt;
  return look.worn[*at];
}

void take_off(const PartyTables& tables, field::Appearance& look, std::uint32_t k) {
  if (k == 0 && look.weapon != 0) {
    look.weapon = 0;
  } else if (slot_base(k) != 0) {
    slot_of(look, k) = BARE;
  } else if (const auto at = listed(tables, look, k)) {
    look.worn.erase(look.worn.begin() + static_cast<std::ptrdiff_t>(*at));
  }
}

}  // namespace

std::vector<std::uint32_t> worn(const field::Appearance& look) {
  std::vector<std::uint32_t> out;
  out.reserve(4 + look.worn.size());
  for (const auto& [base, slot] : {std::pair{13000U, look.body}, {16000U, look.legs}, {17000U, look.feet}})
    if (const auto id = slot_item(base, slot)) out.push_back(*id);
  if (look.weapon != 0)
    if (const auto id = slot_item(kWeaponBase, look.weapon)) out.push_back(*id);
  out.insert(out.end(), look.worn.begin(), look.worn.end());
  return out;
}

std::optional<std::uint32_t> first_of_category(const PartyTables& tables, std::span<const std::uint32_t> ids,
                                               std::uint32_t category) {
  for (const std::uint32_t id : ids) {
    const auto record = tables.item_record(id);
    if (record && record->category == category && tables.has_name(id)) return id;
  }
  return std::nullopt;
}

std::optional<std::uint32_t> worn_in(const PartyTables& tables, const field::Appearance& look, std::uint32_t category) {
  // An empty torso, legs or feet slot wears nothing, whatever its id names.
  std::vector<std::uint32_t> pieces;
  pieces.reserve(4 + look.worn.size());
  for (const auto& [base, slot] : {std::pair{13000U, look.body}, {16000U, look.legs}, {17000U, look.feet}})
    if (const auto id = slot_piece(base, slot)) pieces.push_back(*id);
  if (look.weapon != 0)
    if (const auto id = slot_item(kWeaponBase, look.weapon)) pieces.push_back(*id);
  pieces.insert(pieces.end(), look.worn.begin(), look.worn.end());
  return first_of_category(tables, pieces, category);
}

std::optional<std::uint8_t> weapon_class(const PartyTables& tables, std::uint32_t id) {
  const auto data = tables.item_data(id);
  if (!data) return std::nullopt;
  const auto c = static_cast<std::uint8_t>(data->bits(3, 7, 4));
  if (c == 0) return std::nullopt;
  return c;
}

Equipped equip(const PartyTables& tables, field::Appearance& look, std::uint32_t id) {
  const auto record = tables.item_record(id);
  if (!record || record->category >= CATEGORIES) return {};
  const std::uint32_t c = record->category;
  Equipped out;
  if (const std::uint32_t base = slot_base(c); base != 0) {
    // A slot holds a number 0-998 of its own block: another block's id would
    // come back as a different item, and 999 is the empty slot.
    if (id / 1000 != base / 1000 || id % 1000 == BARE) return {};
    std::uint32_t& slot = slot_of(look, c);
    if (const auto old = slot_piece(base, slot)) give_if_named(tables, out.given_back, *old);
    slot = id % 1000;
    out.applied = true;
    return out;
  }
  const auto found = listed(tables, look, c);
  if (c != 0) {
    if (found) {
      give_if_named(tables, out.given_back, look.worn[*found]);
      look.worn.erase(look.worn.begin() + static_cast<std::ptrdiff_t>(*found));
    }
    look.worn.push_back(id);
    out.applied = true;
    return out;
  }
  // A weapon replaces the slot weapon or the first listed one, and a second
  // listed weapon comes off with it: both are given back.
  if (look.weapon != 0) {
    if (const auto old = slot_item(kWeaponBase, look.weapon)) give_if_named(tables, out.given_back, *old);
  } else if (found) {
    give_if_named(tables, out.given_back, look.worn[*found]);
    look.worn.erase(look.worn.begin() + static_cast<std::ptrdiff_t>(*found));
  }
  if (const auto second = listed(tables, look, 0)) {
    give_if_named(tables, out.given_back, look.worn[*second]);
    look.worn.erase(look.worn.begin() + static_cast<std::ptrdiff_t>(*second));
  }
  if (id > kWeaponBase && id < kWeaponBase + 1000) {
    look.weapon = id - kWeaponBase;
  } else {
    look.weapon = 0;
    look.worn.push_back(id);
  }
  out.applied = true;
  return out;
}

std::optional<std::uint32_t> unequip(const PartyTables& tables, field::Appearance& look, std::uint32_t category) {
  if (category == 0 && look.weapon != 0) {
    const auto id = slot_item(kWeaponBase, look.weapon);
    look.weapon = 0;
    return id;
  }
  if (const std::uint32_t base = slot_base(category); base != 0) {
    std::uint32_t& slot = slot_of(look, category);
    // Taking off an empty slot gives nothing.
    const auto id = slot_piece(base, slot);
    if (!id || !tables.has_name(*id)) return std::nullopt;
    slot = BARE;
    return id;
  }
  const auto at = listed(tables, look, category);
  if (!at) return std::nullopt;
  const std::uint32_t id = look.worn[*at];
  look.worn.erase(look.worn.begin() + static_cast<std::ptrdiff_t>(*at));
  return id;
}

std::optional<std::uint32_t> take_off_shown(const PartyTables& tables, field::Appearance& look,
                                            std::uint32_t category) {
  const auto id = worn_in(tables, look, category);
  if (!id) return std::nullopt;
  // The same order as `worn_in`: the slots, the weapon slot, then the list.
  for (const std::uint32_t c : {2U, 3U, 6U}) {
    std::uint32_t& slot = slot_of(look, c);
    if (slot_piece(slot_base(c), slot) == id) {
      slot = BARE;
      return id;
    }
  }
  if (look.weapon != 0 && slot_item(kWeaponBase, look.weapon) == id) {
    look.weapon = 0;
    return id;
  }
  const auto at = std::find(look.worn.begin(), look.worn.end(), *id);
  if (at == look.worn.end()) return std::nullopt;
  look.worn.erase(at);
  return id;
}

std::optional<std::uint32_t> can_wear(const PartyTables& tables, std::uint32_t id, const Wearer& wearer) {
  const auto data = tables.item_data(id);
  const auto record = tables.item_record(id);
  if (!data || !record) return std::nullopt;
  if (wearer.vocation == 0) return std::nullopt;
  if (data->bits(3, 29, 1) != 0 && !wearer.hero) return refusal::HERO_ONLY;
  const bool sex_ok = data->bits(4, wearer.female ? 28 : 27, 1) != 0;
  if (wearer.accessory == SEX_MEDAL) {
    if (data->bits(4, 29, 1) != 0 && !sex_ok) return refusal::SEX_EVEN_WITH_MEDAL;
  } else if (!sex_ok) {
    return refusal::SEX;
  }
  if (data->bits(3, 30, 2) > wearer.revocations) return refusal::REVOCATIONS;
  if (record->category <= 1) {
    const auto c = weapon_class(tables, id);
    if (!c) return std::nullopt;
    if (wearer.vocation < VOCATION_TREES.size()) {
      const auto& row = VOCATION_TREES[wearer.vocation];
      if (std::find(row.begin(), row.end(), *c) != row.end()) return std::nullopt;
    }
    if (*c <= 13 && *c < wearer.trees.size() && wearer.trees[*c] >= 100) return std::nullopt;
    return refusal::CLASS;
  }
  if (record->category >= CATEGORIES || wearer.vocation >= 13) return std::nullopt;
  if (data->bits(4, wearer.vocation - 1, 1) != 0) return std::nullopt;
  return refusal::VOCATION;
}

void change_outfit(const PartyTables& tables, field::Appearance& look, Outfits& outfits, std::uint32_t old,
                   std::uint32_t next, bool female, Bag& bag) {
  std::array<std::uint32_t, CATEGORIES> kept{};
  for (std::uint32_t k = 0; k < CATEGORIES; ++k) kept[k] = worn_in(tables, look, k).value_or(0);
  outfits[old] = kept;

  // Everything comes off into the bag; a piece the bag has no room for stays on.
  std::array<bool, CATEGORIES> left_on{};
  for (std::uint32_t k = 0; k < CATEGORIES; ++k) {
    const auto id = next_off(tables, look, k);
    if (!id) continue;
    if (*id != 0 && bag.room(*id) == 0) {
      left_on[k] = true;
      continue;
    }
    take_off(tables, look, k);
    (void)bag.put(*id, 1);
  }

  const auto it = outfits.find(next);
  if (it == outfits.end()) return;
  auto& outfit = it->second;
  if (outfit[7] == SEX_MEDAL && bag.count(SEX_MEDAL) == 0) {
    const unsigned sex_bit = female ? 28 : 27;
    for (std::size_t k = 0; k < 7; ++k) {
      const auto data = outfit[k] == 0 ? std::nullopt : tables.item_data(outfit[k]);
      if (data && data->bits(4, 29, 1) == 0 && data->bits(4, sex_bit, 1) == 0) outfit[k] = 0;
    }
  }
  for (std::uint32_t k = 0; k < CATEGORIES; ++k) {
    const std::uint32_t id = outfit[k];
    if (id == 0 || left_on[k] || bag.take(id, 1) == 0) continue;
    field::Appearance trial = look;
    const Equipped r = equip(tables, trial, id);
    // What the piece would take off must fit in the bag, else it stays in the bag.
    std::map<std::uint32_t, std::uint32_t> back;
    for (const std::uint32_t g : r.given_back) ++back[g];
    const bool fits =
        std::all_of(back.begin(), back.end(), [&](const auto& b) { return b.second <= bag.room(b.first); });
    if (!r.applied || !fits) {
      (void)bag.put(id, 1);
      continue;
    }
    look = std::move(trial);
    for (const std::uint32_t g : r.given_back) (void)bag.put(g, 1);
  }
}

Wearer wearer(const PartyTables& tables, const field::Appearance& look, std::uint32_t vocation, bool female, bool hero,
              std::span<const std::uint8_t> trees, const std::map<std::uint32_t, std::uint8_t>& revocations) {
  Wearer w;
  w.vocation = vocation;
  w.female = female;
  w.hero = hero;
  w.trees = trees;
  const auto it = revocations.find(vocation);
  w.revocations = it == revocations.end() ? std::uint8_t{0} : it->second;
  w.accessory = worn_in(tables, look, 7).value_or(0);
  return w;
}

}  // namespace lumo::party
