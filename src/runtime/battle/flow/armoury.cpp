/*
 * Keeps the weapons in hand and in the bag while a battle's menus change them. The menus ask
 * kinds, then choices, for what a slot may take, and equip carries the choice out on the bag, the
 * hand and the fighter together. Each change made is also appended to a list for whoever reads it
 * afterwards.
 */
#include "runtime/battle/flow/armoury.hpp"

#include <algorithm>
#include <climits>

#include "runtime/battle/flow/menus.hpp"
#include "runtime/battle/flow/show_names.hpp"

namespace lumo::battle {

void Armoury::set(std::vector<std::optional<std::uint32_t>> held,
                  std::vector<std::pair<std::uint32_t, std::uint32_t>> bag,
                  std::map<std::uint32_t, std::uint32_t> wearers, std::map<std::uint32_t, WeaponInfo> info) {
  // Filtering comes first, so the stored bag starts without empty stacks or items that have no
  // weapon kind. The list of changes is not touched by a new set.
  std::erase_if(bag, [](const auto& e) { return e.second == 0 || !weapon_kind(e.first); });
  held_ = std::move(held);
  bag_ = std::move(bag);
  wearers_ = std::move(wearers);
  info_ = std::move(info);
}

std::vector<std::uint8_t> Armoury::kinds(std::size_t slot) const {
  std::vector<std::uint8_t> kinds;
  const std::optional<std::uint32_t> held = slot < held_.size() ? held_[slot] : std::nullopt;
  for (std::uint8_t k = 0; k < WEAPON_KINDS; ++k) {
    // The weapon in hand counts for its kind whatever the wearers map says of it.
    bool any = held && weapon_kind(*held) == k;
    for (const auto& [id, count] : bag_) {
      if (any) break;
      if (count == 0 || weapon_kind(id) != k) continue;
      const auto mask = wearers_.find(id);
      // Bit n stands for slot n: with mask 5 (binary 101) slots 0 and 2 may wear the item and slot
      // 1 may not. The slot is taken modulo 8 to keep to the mask's low eight bits.
      any = wearers_.empty() || mask == wearers_.end() || ((mask->second >> (slot % 8)) & 1U) != 0;
    }
    if (any) kinds.push_back(k);
  }
  return kinds;
}

std::vector<std::uint32_t> Armoury::choices(std::size_t slot, std::uint8_t kind) const {
  std::vector<std::uint32_t> list;
  const std::optional<std::uint32_t> held = slot < held_.size() ? held_[slot] : std::nullopt;
  // The weapon in hand heads the list, and its id comes a second time when the bag holds another
  // of it.
  if (held && weapon_kind(*held) == kind) list.push_back(*held);
  for (const auto& [id, count] : bag_) {
    if (count == 0 || weapon_kind(id) != kind) continue;
    const auto mask = wearers_.find(id);
    if (wearers_.empty() || mask == wearers_.end() || ((mask->second >> (slot % 8)) & 1U) != 0) list.push_back(id);
  }
  return list;
}

std::vector<std::pair<std::uint32_t, Noun>> Armoury::equip(std::size_t slot, std::uint32_t item, Fighter& f) {
  const std::optional<std::uint32_t> old = slot < held_.size() ? held_[slot] : std::nullopt;
  // Stands in for a weapon without info, with power 0, no piece and not sticking. info_of returns
  // a reference to it, so it must outlive the lambda's uses.
  const WeaponInfo none;
  const auto info_of = [&](std::uint32_t id) -> const WeaponInfo& {
    const WeaponInfo* w = info(id);
    return w != nullptr ? *w : none;
  };
  const auto to_bag = [&](std::uint32_t id) {
    const auto at = std::find_if(bag_.begin(), bag_.end(), [&](const auto& e) { return e.first == id; });
    if (at == bag_.end())
      bag_.emplace_back(id, 1);
    else
      at->second = at->second == UINT32_MAX ? at->second : at->second + 1;
  };
  // The gear's weapon piece is swapped: the old one's piece leaves the worn pieces.
  const auto set_weapon = [&](const std::optional<Piece>& piece, const std::optional<Noun>& noun) {
    if (f.gear.weapon) {
      const std::uint32_t id = f.gear.weapon->id;
      std::erase_if(f.gear.pieces, [&](const Piece& p) { return p.id == id; });
    }
    if (piece) f.gear.pieces.push_back(*piece);
    f.gear.weapon = piece;
    f.gear.weapon_noun = noun;
  };
  const auto adjust_attack = [&](std::int64_t delta) {
    // The sum is made in 64 bits and then clamped, so extreme powers cannot overflow the attack.
    f.attack = static_cast<std::int32_t>(std::clamp<std::int64_t>(f.attack + delta, INT32_MIN, INT32_MAX));
  };
  std::vector<std::pair<std::uint32_t, Noun>> texts;  // (menu text, the weapon named)
  const auto in_bag = [&](std::uint32_t id) {
    const auto at = std::find_if(bag_.begin(), bag_.end(), [&](const auto& e) { return e.first == id; });
    return at == bag_.end() ? std::uint32_t{0} : at->second;
  };
  // The order of the cases matters: sticking is tested before the same-item case, so choosing a
  // sticking weapon again does not take it off.
  if (old && info_of(*old).sticking) {
    texts.emplace_back(STUCK_TEXT, info_of(*old).noun);
  } else if (old && in_bag(*old) >= BAG_WEAPON_MAX) {
    texts.emplace_back(BAG_FULL_LINE, info_of(*old).noun);
  } else if (old && *old == item) {
    to_bag(*old);
    held_[slot] = std::nullopt;
    adjust_attack(-std::int64_t{info_of(*old).power});
    set_weapon(std::nullopt, std::nullopt);
    changes_.emplace_back(static_cast<std::uint8_t>(std::min<std::size_t>(slot, 255)), std::nullopt);
    // A fighter with no hit points left gets another text than a standing one, here 23 instead of
    // 22.
    texts.emplace_back(f.hp < 1 ? 23 : 22, info_of(*old).noun);
  } else {
    if (old) to_bag(*old);
    if (const auto at = std::find_if(bag_.begin(), bag_.end(), [&](const auto& e) { return e.first == item; });
        at != bag_.end() && at->second > 0)
      at->second -= 1;
    std::erase_if(bag_, [](const auto& e) { return e.second == 0; });
    // A slot past the end of the list was empty-handed, and the list grows to reach it.
    if (held_.size() <= slot) held_.resize(slot + 1);
    held_[slot] = item;
    // Only the difference in power is added: going from power 10 to 25 raises the attack by 15,
    // from bare hands by 25.
    adjust_attack(std::int64_t{info_of(item).power} - (old ? std::int64_t{info_of(*old).power} : 0));
    std::optional<Piece> piece = info_of(item).piece;
    // A weapon without a known piece still gets a plain one with its id, by which set_weapon finds
    // and removes it at the next swap.
    if (!piece) piece = Piece{item, 0, 0, {}, 0};
    set_weapon(piece, info_of(item).noun);
    changes_.emplace_back(static_cast<std::uint8_t>(std::min<std::size_t>(slot, 255)), item);
    texts.emplace_back(f.hp < 1 ? 21 : 20, info_of(item).noun);
    if (info_of(item).sticking) texts.emplace_back(36, info_of(item).noun);
  }
  std::erase_if(bag_, [](const auto& e) { return e.second == 0; });
  return texts;
}

}  // namespace lumo::battle
