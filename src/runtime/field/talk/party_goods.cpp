/*
 * Answers what the hero and his companions can hold and applies what the town hands out, working
 * directly on the saved state. Asking for room and placing units rest on the same tests of an
 * item's record. Saved keeps the bag as plain pairs, so code that changes it builds a party::Bag,
 * works on that copy and must store the pairs back. apply_abbey pays a renewal's medal through
 * these helpers before it resets anything.
 */
#include "runtime/field/talk/party_goods.hpp"

#include <algorithm>
#include <array>
#include <limits>

#include "runtime/party/gear/equipment.hpp"
#include "runtime/party/gear/inventory.hpp"
#include "runtime/party/member.hpp"
#include "runtime/town/service.hpp"

namespace lumo::field {
namespace {

// Renewals of a vocation are counted up to what the journal stores.
constexpr std::uint8_t REVOCATIONS_MAX = 255;
constexpr std::uint32_t COMMON_CATEGORY = 8;
constexpr std::uint32_t VOCATION_LAST = 12;

bool common(const party::PartyTables& tables, std::uint32_t item) {
  const auto r = tables.item_record(item);
  return r && r->category == COMMON_CATEGORY;
}

// The first renewal creates the entry at 0 and makes it 1; at 255 the count stays put, since one
// more would wrap the 8-bit value to 0.
void count_renewal(std::map<std::uint32_t, std::uint8_t>& by, std::uint32_t vocation) {
  std::uint8_t& n = by[vocation];
  if (n < REVOCATIONS_MAX) ++n;
}

// The hero's vocation as the counters see it: none while skyborn.
std::uint32_t hero_vocation(const Saved& s) { return s.look.skyborn ? 0 : s.hero_vocation; }

// The renewal's medal goes to the hero; without room for it nothing changes.
bool give_medal(const party::PartyTables& tables, Saved& s, std::uint32_t vocation) {
  // A vocation without a medal counts as paid. Otherwise room is checked before giving, so false
  // means the state is untouched and the caller can still stop.
  const auto medal = party::revocation_medal(vocation);
  if (!medal) return true;
  if (hero_room(tables, s, *medal) == 0) return false;
  give_hero(tables, s, *medal, 1);
  return true;
}

}  // namespace

bool wears_curse(const party::PartyTables& tables, const Appearance& look) {
  for (std::uint32_t c = 0; c < CURSE_CATEGORIES; ++c)
    if (const auto id = party::worn_in(tables, look, c); id && tables.cursed(*id)) return true;
  return false;
}

std::uint32_t holding(const Saved& s, std::uint32_t item) {
  std::uint64_t n = 0;
  for (const auto& [id, count] : s.bag)
    if (id == item) n += count;
  const auto in_pocket = [&](const party::Pocket& p) {
    n += static_cast<std::uint64_t>(std::count(p.begin(), p.end(), item));
  };
  // Item 0 is not looked for in the pockets, where it would match each slot that holds 0.
  if (item != 0) {
    in_pocket(s.pocket);
    for (const party::Member& m : s.party) in_pocket(m.pocket);
  }
  return town::add_sat(n, 0);
}

bool goes_to_pocket(const party::PartyTables& tables, std::uint32_t item) {
  const auto r = tables.item_record(item);
  return r && r->category == COMMON_CATEGORY && !r->to_bag;
}

std::uint32_t hero_room(const party::PartyTables& tables, const Saved& s, std::uint32_t item) {
  if (item == 0) return 0;
  const std::uint32_t bag = party::Bag::from_pairs(s.bag).room(item);
  return goes_to_pocket(tables, item) ? bag + party::pocket_room(s.pocket) : bag;
}

// Wider than hero_room: companions' slots count too, and a common item gets slot room here even if
// its record sends it to the bag.
std::uint32_t purchase_room(const party::PartyTables& tables, const Saved& s, std::uint32_t item) {
  if (item == 0) return 0;
  std::uint32_t room = party::Bag::from_pairs(s.bag).room(item);
  if (!common(tables, item)) return room;
  room += party::pocket_room(s.pocket);
  for (const party::Member& m : s.party) room += party::pocket_room(m.pocket);
  return room;
}

std::uint32_t give_hero(const party::PartyTables& tables, Saved& s, std::uint32_t item, std::uint32_t n) {
  if (item == 0) return n;
  // With n = 5 and 2 units taken by the slots, 3 go on to the bag; if that can take only 1, the
  // result is 2.
  const std::uint32_t slotted = goes_to_pocket(tables, item) ? party::into_pocket(s.pocket, item, n, true, false) : 0;
  if (slotted == n) return 0;
  party::Bag bag = party::Bag::from_pairs(s.bag);
  const std::uint32_t rest = bag.put(item, n - slotted);
  s.bag = bag.pairs();
  return rest;
}

std::uint32_t put_bought(const party::PartyTables& tables, Saved& s, std::uint32_t item, std::uint32_t n) {
  party::Bag bag = party::Bag::from_pairs(s.bag);
  // The pockets are passed by address and change in place; only the bag is a copy that needs
  // writing back.
  std::vector<party::Pocket*> pockets{&s.pocket};
  for (party::Member& m : s.party) pockets.push_back(&m.pocket);
  const std::uint32_t rest = party::purchase(bag, pockets, item, n, common(tables, item));
  s.bag = bag.pairs();
  return rest;
}

party::Profile hero_profile(const Saved& s) {
  party::Profile p;
  p.name = s.hero_name;
  p.masculine = s.look.face < 10;
  p.vocation = hero_vocation(s);
  p.exp = s.exp;
  p.look = s.look;
  // Unset health stays unset, while a stored 0 becomes 1, so a profile with health set has at
  // least 1.
  p.hp = s.hp ? std::optional(std::max(*s.hp, 1)) : std::nullopt;
  p.mp = s.mp;
  p.seeds = s.seeds.of(p.vocation);
  p.skills = s.skills;
  return p;
}

party::Wearer member_wearer(const party::PartyTables& tables, const Saved& s, std::size_t who) {
  if (who >= 1 && who <= s.party.size()) {
    const party::Member& m = s.party[who - 1];
    return party::wearer(tables, m.look, m.vocation, m.female, false, m.skills.trees, m.revocations);
  }
  return party::wearer(tables, s.look, hero_vocation(s), s.look.female(), true, s.skills.trees, s.hero_revocations);
}

std::int32_t best_level(const party::PartyTables& tables, const Saved& s) {
  std::uint32_t best = party::level(tables, hero_vocation(s), s.exp);
  // Health that is not set compares unequal to 0, so such a companion counts as standing.
  for (const party::Member& m : s.party)
    if (m.hp != 0) best = std::max(best, party::level(tables, m));
  return static_cast<std::int32_t>(std::min<std::uint32_t>(best, std::numeric_limits<std::int32_t>::max()));
}

std::vector<town::abbey::Candidate> abbey_candidates(const party::PartyTables& tables, const Saved& s) {
  std::vector<town::abbey::Candidate> out;
  const auto medal_fits = [&](std::uint32_t vocation) {
    const auto medal = party::revocation_medal(vocation);
    return !medal || hero_room(tables, s, *medal) > 0;
  };
  // This reference holds only until the next emplace_back, which may move the elements, so the
  // hero is filled in completely before companions are added.
  auto& hero = out.emplace_back();
  hero.name = s.hero_name;
  hero.masculine = s.look.face < 10;
  hero.cursed = wears_curse(tables, s.look);
  hero.vocation = hero_vocation(s);
  for (std::uint32_t v = 1; v < hero.levels.size(); ++v) {
    const auto kept = s.hero_exps.find(v);
    // The current vocation's experience lives in s.exp and the others' in hero_exps, with 0 where
    // there is no entry. The stored vocation is compared, not hero_vocation(s), which is 0 while
    // skyborn.
    const std::uint32_t exp = v == s.hero_vocation ? s.exp : kept == s.hero_exps.end() ? 0 : kept->second;
    hero.levels[v] = party::level(tables, v, exp);
  }
  hero.medal_fits = medal_fits(hero.vocation);
  for (const party::Member& m : s.party) {
    auto& c = out.emplace_back();
    c.name = m.name;
    c.masculine = !m.female;
    c.dead = m.hp && *m.hp <= 0;
    c.cursed = wears_curse(tables, m.look);
    c.vocation = m.vocation;
    for (std::uint32_t v = 1; v < c.levels.size(); ++v) c.levels[v] = party::level(tables, v, m.exp_in(v));
    c.medal_fits = medal_fits(m.vocation);
  }
  return out;
}

bool apply_abbey(const party::PartyTables& tables, Saved& s, const town::abbey::Change& change) {
  const std::uint32_t v = change.vocation;
  if (change.who > s.party.size() || v > VOCATION_LAST) return false;
  // Only the vocation changes write this copy back. give_medal updates s.bag itself, so storing
  // this older copy after a renewal would lose the medal.
  party::Bag bag = party::Bag::from_pairs(s.bag);
  if (change.who == 0) {
    if (v == 0) {
      const std::uint32_t renewed = hero_vocation(s);
      if (!give_medal(tables, s, renewed)) return false;
      s.exp = 0;
      count_renewal(s.hero_revocations, renewed);
    } else {
      party::change_outfit(tables, s.look, s.hero_outfits, s.hero_vocation, v, s.look.face >= 10, bag);
      s.bag = bag.pairs();
      // From vocation 3 with 500 experience to 5 with 200 kept: 500 is stored under 3, 200 becomes
      // s.exp and the entry for 5 is erased. Storing first also lets a change to the same vocation
      // keep its experience.
      s.hero_exps[s.hero_vocation] = s.exp;
      const auto kept = s.hero_exps.find(v);
      s.exp = kept == s.hero_exps.end() ? 0 : kept->second;
      if (kept != s.hero_exps.end()) s.hero_exps.erase(kept);
      s.hero_vocation = v;
    }
    s.hp.reset();
    s.mp.reset();
    return v != 0;
  }
  party::Member& m = s.party[change.who - 1];
  if (v == 0) {
    if (!give_medal(tables, s, m.vocation)) return false;
    m.exp = 0;
    count_renewal(m.revocations, m.vocation);
    m.hp.reset();
    m.mp.reset();
    return false;
  }
  party::change_outfit(tables, m.look, m.outfits, m.vocation, v, m.female, bag);
  s.bag = bag.pairs();
  m.change_vocation(v);
  return false;
}

}  // namespace lumo::field
