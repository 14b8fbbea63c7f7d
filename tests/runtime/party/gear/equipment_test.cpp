/*
 * Checks what a character wears, what it may wear and what happens to pieces that come off. An
 * appearance keeps torso, legs, feet and one kind of weapon as short numbers in slots, and the
 * other pieces as full ids in a list; the functions tested translate between the two. Equipping
 * and unequipping change the appearance and report what came off, leaving the bag to the caller,
 * whereas a change of vocation moves pieces between appearance, kept outfits and bag by itself. A
 * random run ties these together by requiring that the total of named items stays the same.
 */
#include "runtime/party/gear/equipment.hpp"

#include <map>
#include <random>

#include <gtest/gtest.h>

#include "support/fake_party_tables.hpp"

namespace lumo::party {
namespace {

using test::FakePartyTables;
using Ids = std::vector<std::uint32_t>;

// Slots hold the id without its block: 101 stands for torso 13101, legs 213 for 16213, feet 406
// for 17406 and weapon 4 for 20004. A weapon of 0 means none in the slot, though one may still be
// in the list.
field::Appearance look_of(std::uint32_t body, std::uint32_t weapon, Ids list = {}) {
  field::Appearance a;
  a.body = body;
  a.legs = 213;
  a.feet = 406;
  a.weapon = weapon;
  a.worn = std::move(list);
  return a;
}

// Fills the two words that the wear rules are tested with: w3 carries the weapon class, the
// hero-only bit and the revocations, w4 the sexes and vocations.
ItemData words(std::uint32_t w3, std::uint32_t w4) {
  ItemData d;
  d.words[3] = w3;
  d.words[4] = w4;
  return d;
}

// Torso, legs and feet pieces, slot and listed weapons, a head piece, a
// shield, two accessories, a common item, and pieces that a slot refuses.
FakePartyTables gear_tables() {
  FakePartyTables t;
  // The block of thousands decides the category: 13 is torso (2), 16 legs (3) and 17 feet (6).
  for (const std::uint32_t id : {13101U, 13005U, 13006U, 16213U, 16001U, 17406U, 17002U})
    t.add(id, id / 1000 == 13 ? 2 : id / 1000 == 16 ? 3 : 6);
  // Both blocks are weapons, but 20xxx fits the weapon slot while 21xxx has to go in the list.
  for (const std::uint32_t id : {20004U, 20123U, 20200U, 21005U, 21006U}) t.add(id, 0);
  // 14005 has the torso category but lies outside the 13000 block, so it has no slot number and
  // equip must refuse it.
  t.add(12498, 4).add(30100, 1).add(30001, 7).add(30002, 7).add(40000, 8).add(14005, 2);
  // Written straight into the records instead of through add, so that the empty torso has a
  // category and nothing more.
  t.records[13999] = {.category = 2};
  return t;
}

TEST(Equipment, WornListsSlotsThenWeaponThenList) {
  EXPECT_EQ(worn(look_of(101, 0, {12498})), (Ids{13101, 16213, 17406, 12498}));
  EXPECT_EQ(worn(look_of(101, 4, {12498})), (Ids{13101, 16213, 17406, 20004, 12498}));
  // An empty weapon slot is left out of the list, but a bare torso still appears, as 13999. Code
  // that counts worn items has to allow for this.
  EXPECT_EQ(worn(look_of(BARE, 0)), (Ids{13999, 16213, 17406}));
  const FakePartyTables t = gear_tables();
  // Unlike worn, worn_in does not report the bare torso as a piece.
  EXPECT_EQ(worn_in(t, look_of(BARE, 4, {30001}), 2), std::nullopt);
  EXPECT_EQ(worn_in(t, look_of(BARE, 4, {30001}), 0), 20004U);
  EXPECT_EQ(worn_in(t, look_of(BARE, 4, {30001}), 7), 30001U);
}

TEST(Equipment, EquipRows) {
  // A refused equip must leave the appearance as it was and give nothing back, which the last four
  // rows check.
  struct Case {
    const char* what;
    field::Appearance before;
    std::uint32_t id;
    field::Appearance after;
    Equipped result;
  };
  // A new piece replaces everything of its category, wherever it is kept. With 21005 and 21006
  // listed, equipping 20123 sets the slot to 123, gives both back and leaves head piece 12498
  // alone. In the other direction 21005 clears the slot to 0 and joins the list. Pieces given back
  // come in a fixed order, the slot's before the list's.
  const Case cases[] = {
      {"torso over a named one", look_of(101, 4), 13005, look_of(5, 4), {true, {13101}}},
      {"torso over bare", look_of(BARE, 4), 13005, look_of(5, 4), {true, {}}},
      {"slot weapon", look_of(101, 4), 20123, look_of(101, 123), {true, {20004}}},
      {"listed weapon over slot", look_of(101, 123), 21005, look_of(101, 0, {21005}), {true, {20123}}},
      {"two listed weapons both back",
       look_of(101, 0, {21005, 12498, 21006}),
       20123,
       look_of(101, 123, {12498}),
       {true, {21005, 21006}}},
      {"slot weapon and a listed one",
       look_of(101, 4, {21006}),
       21005,
       look_of(101, 0, {21005}),
       {true, {20004, 21006}}},
      {"accessory moves to the end",
       look_of(101, 4, {30001, 12498}),
       30002,
       look_of(101, 4, {12498, 30002}),
       {true, {30001}}},
      {"shield without one", look_of(101, 4, {12498}), 30100, look_of(101, 4, {12498, 30100}), {true, {}}},
      {"no record", look_of(101, 4), 55555, look_of(101, 4), {false, {}}},
      {"common item", look_of(101, 4), 40000, look_of(101, 4), {false, {}}},
      {"torso id of another block", look_of(101, 4), 14005, look_of(101, 4), {false, {}}},
      {"the empty torso", look_of(101, 4), 13999, look_of(101, 4), {false, {}}},
  };
  const FakePartyTables t = gear_tables();
  for (const Case& c : cases) {
    // equip writes into its argument, so each row works on a copy.
    field::Appearance look = c.before;
    EXPECT_EQ(equip(t, look, c.id), c.result) << c.what;
    EXPECT_EQ(look, c.after) << c.what;
  }
}

TEST(Equipment, UnequipRows) {
  FakePartyTables t = gear_tables();
  // The same appearance goes through all the steps, so each one starts from what the one before
  // left behind.
  field::Appearance look = look_of(101, 7, {30001, 12498});
  // 20007 is not in the tables, yet the weapon comes off. The legs at the end behave differently:
  // 16777 has no name and stays on.
  EXPECT_EQ(unequip(t, look, 0), 20007U);  // named or not
  EXPECT_EQ(look.weapon, 0U);
  EXPECT_EQ(unequip(t, look, 0), std::nullopt);
  EXPECT_EQ(unequip(t, look, 2), 13101U);
  // An emptied torso becomes BARE and not 0, since 0 is a value of its own there; for the weapon 0
  // does mean empty.
  EXPECT_EQ(look.body, BARE);
  EXPECT_EQ(unequip(t, look, 2), std::nullopt);
  EXPECT_EQ(unequip(t, look, 7), 30001U);
  EXPECT_EQ(look.worn, (Ids{12498}));
  EXPECT_EQ(unequip(t, look, 5), std::nullopt);
  EXPECT_EQ(unequip(t, look, 9), std::nullopt);
  look.legs = 777;  // a slot whose piece has no name stays
  EXPECT_EQ(unequip(t, look, 3), std::nullopt);
  EXPECT_EQ(look.legs, 777U);
}

TEST(Equipment, WearRules) {
  FakePartyTables t;
  // The low twelve bits of word 4 stand for vocations, bit 0 being vocation 1. Hence 0xFFE lets in
  // vocations 2 to 12 and keeps out vocation 1.
  constexpr std::uint32_t MAN = 1U << 27, WOMAN = 1U << 28, STRICT = 1U << 29, ALL_VOCATIONS = 0xFFF;
  t.add(1, 2, words(0, WOMAN | ALL_VOCATIONS));               // a woman's torso
  t.add(2, 2, words(0, WOMAN | STRICT | ALL_VOCATIONS));      // even with the medal
  t.add(3, 2, words(1U << 29, WOMAN | ALL_VOCATIONS));        // the hero's only, a woman's
  // The class starts at bit 7 of word 3. No vocation bit is set here, and the rows for item 4 show
  // that such a weapon is refused by class and never by vocation.
  t.add(4, 0, words(12U << 7, MAN | WOMAN));                  // a class-12 weapon
  t.add(5, 1, words(14U << 7, MAN | WOMAN));                  // a class-14 shield
  t.add(6, 2, words(0, MAN | WOMAN | 0xFFE));                 // not for vocation 1
  // The number of revocations needed sits in the top two bits of word 3, so it can't exceed 3.
  t.add(7, 7, words(2U << 30, MAN | WOMAN | ALL_VOCATIONS));  // two revocations needed
  t.add(8, 0, words(0, MAN | WOMAN));                         // no class
  t.records[9] = {.category = 2};                             // no item data
  std::array<std::uint8_t, SKILL_TREES> trees{};
  std::array<std::uint8_t, SKILL_TREES> mastered{};
  // A value of 100 in tree 12 opens class 12 weapons to any vocation. The same in tree 14 does not
  // open the shield, which is why both are filled.
  mastered[12] = 100;
  mastered[14] = 100;
  struct Case {
    std::uint32_t id;
    Wearer w;
    std::optional<std::uint32_t> refused;
  };
  // The starting point of the rows: a male hero of vocation 1 with empty skill trees and no
  // accessory. Rows differ from it in one respect, so a refusal points to one rule.
  const Wearer man{.vocation = 1, .female = false, .hero = true, .trees = trees};
  // The wearer is taken by value, so man itself is never altered.
  auto with = [](Wearer w, auto change) {
    change(w);
    return w;
  };
  // An empty result means the piece may be worn. Vocation 0 passes even the sex rule, and vocation
  // 13, beyond the twelve bits, is not held back by the mask. Vocation 40 gets a plain class
  // refusal. Items without data or without a record are allowed.
  const Case cases[] = {
      {1, man, refusal::SEX},
      {1, with(man, [](Wearer& w) { w.accessory = SEX_MEDAL; }), std::nullopt},
      {2, with(man, [](Wearer& w) { w.accessory = SEX_MEDAL; }), refusal::SEX_EVEN_WITH_MEDAL},
      {3, with(man, [](Wearer& w) { w.hero = false; }), refusal::HERO_ONLY},
      {1, with(man, [](Wearer& w) { w.vocation = 0; }), std::nullopt},
      {9, man, std::nullopt},
      {55, man, std::nullopt},
      {4, man, refusal::CLASS},
      {4, with(man, [&](Wearer& w) { w.trees = mastered; }), std::nullopt},
      {4, with(man, [](Wearer& w) { w.vocation = 8; }), std::nullopt},
      {5, with(man, [&](Wearer& w) { w.trees = mastered; }), refusal::CLASS},
      {5, with(man, [](Wearer& w) { w.vocation = 4; }), std::nullopt},
      {4, with(man, [](Wearer& w) { w.vocation = 40; }), refusal::CLASS},
      {6, man, refusal::VOCATION},
      {6, with(man, [](Wearer& w) { w.vocation = 2; }), std::nullopt},
      {6, with(man, [](Wearer& w) { w.vocation = 13; }), std::nullopt},
      {7, with(man, [](Wearer& w) { w.revocations = 1; }), refusal::REVOCATIONS},
      {7, with(man, [](Wearer& w) { w.revocations = 2; }), std::nullopt},
      {8, man, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(can_wear(t, c.id, c.w), c.refused) << c.id << " vocation " << c.w.vocation;

  // The wearer built for a member carries the accessory of its look (the
  // medal lifts the sex rule) and its renewals of the vocation it has now.
  t.add(SEX_MEDAL, 7);
  // Vocation 3 has a larger number on purpose: reading the wrong entry would give 9 instead of 2.
  const std::map<std::uint32_t, std::uint8_t> renewals{{1, 2}, {3, 9}};
  field::Appearance plain = look_of(BARE, 0);
  field::Appearance medal = look_of(BARE, 0, {SEX_MEDAL});
  const Wearer bare = wearer(t, plain, 1, false, true, trees, renewals);
  EXPECT_EQ(bare.accessory, 0U);
  EXPECT_EQ(bare.revocations, 2U);
  EXPECT_EQ(can_wear(t, 1, bare), refusal::SEX);
  const Wearer lifted = wearer(t, medal, 1, false, true, trees, renewals);
  EXPECT_EQ(lifted.accessory, SEX_MEDAL);
  EXPECT_EQ(can_wear(t, 1, lifted), std::nullopt);
  EXPECT_EQ(can_wear(t, 7, lifted), std::nullopt) << "two renewals of vocation 1";
  // A vocation without an entry counts as never renewed.
  EXPECT_EQ(wearer(t, medal, 5, false, false, trees, renewals).revocations, 0U);
  EXPECT_EQ(weapon_class(t, 4), 12);
  // A class field of 0 means no class, the same answer as for an item that is not in the tables.
  EXPECT_EQ(weapon_class(t, 8), std::nullopt);
  EXPECT_EQ(weapon_class(t, 55), std::nullopt);
}

// One named piece in each place: vocation 1's outfit is kept, everything goes
// to the bag, and coming back puts the same pieces on again.
TEST(Equipment, OutfitsAreKeptPerVocation) {
  const FakePartyTables t = gear_tables();
  field::Appearance look = look_of(101, 4, {30100, 12498, 30001});
  const field::Appearance first = look;
  Outfits outfits;
  Bag bag;
  change_outfit(t, look, outfits, 1, 2, false, bag);
  // The kept outfit is indexed by category: weapon, shield, torso, legs, head, then 5, feet and
  // accessory. A 0 marks a place where nothing was worn.
  EXPECT_EQ(outfits.at(1), (std::array<std::uint32_t, 8>{20004, 30100, 13101, 16213, 12498, 0, 17406, 30001}));
  // Vocation 2 has no kept outfit yet, so the character ends up with nothing on.
  EXPECT_EQ(look.body, BARE);
  EXPECT_EQ(look.legs, BARE);
  EXPECT_EQ(look.feet, BARE);
  EXPECT_EQ(look.weapon, 0U);
  EXPECT_TRUE(look.worn.empty());
  // Eight places less the empty one at 5 make seven pieces.
  EXPECT_EQ(bag.pairs().size(), 7U);
  (void)bag.take(12498, 1);  // sold in between
  // Kept pieces are put on only if the bag still has them. The head piece is gone, so its place
  // stays empty while the other six return and leave the bag empty.
  change_outfit(t, look, outfits, 2, 1, false, bag);
  EXPECT_EQ(look, look_of(101, 4, {30100, 30001}));
  EXPECT_TRUE(bag.pairs().empty());
}

TEST(Equipment, TheMedalOutfitDropsPiecesOfTheOtherSex) {
  FakePartyTables t = gear_tables();
  constexpr std::uint32_t MAN = 1U << 27;
  // The torso is for men only, the legs likewise but with bit 29 set, and the feet are for both
  // sexes. Of the three, the torso alone is dropped from the outfit.
  t.data[13005].words[4] = MAN;
  t.data[16001].words[4] = MAN | (1U << 29);
  t.data[17002].words[4] = MAN | (1U << 28);
  t.add(SEX_MEDAL, 7);
  Outfits outfits{{3, {0, 0, 13005, 16001, 0, 0, 17002, SEX_MEDAL}}};
  // The medal is named in the outfit but is not in the bag; the torso is dropped all the same.
  Bag bag = Bag::from_pairs({{13005, 1}, {16001, 1}, {17002, 1}});
  field::Appearance look = look_of(BARE, 0);
  // With legs and feet bare as well, nothing comes off, so the bag holds just the pieces listed
  // here. Otherwise 16213 and 17406 would be added to it.
  look.legs = BARE;
  look.feet = BARE;
  change_outfit(t, look, outfits, 1, 3, true, bag);
  // The dropped torso is erased from the kept outfit itself, so it won't come back at a later
  // change either. The piece remains in the bag.
  EXPECT_EQ(outfits.at(3), (std::array<std::uint32_t, 8>{0, 0, 0, 16001, 0, 0, 17002, SEX_MEDAL}));
  EXPECT_EQ(look.body, BARE);
  EXPECT_EQ(look.legs, 1U);
  EXPECT_EQ(look.feet, 2U);
  EXPECT_EQ(bag.pairs(), (std::vector<Bag::Pair>{{13005, 1}}));
}

// A piece the bag has no room for stays on, and its category's kept piece
// stays in the bag.
TEST(Equipment, AFullBagLeavesThePieceOn) {
  const FakePartyTables t = gear_tables();
  field::Appearance look = look_of(101, 123, {30001});
  Outfits outfits{{2, {20004, 0, 13005, 0, 0, 0, 0, 30002}}};
  // The bag already has 99 of the weapon being worn, so 20123 can't be put away.
  Bag bag = Bag::from_pairs({{20123, 99}, {20004, 1}, {13005, 1}, {30002, 1}});
  change_outfit(t, look, outfits, 1, 2, false, bag);
  EXPECT_EQ(look.weapon, 123U);
  // Categories are handled one by one: the blocked weapon does not stop torso and accessory from
  // being exchanged.
  EXPECT_EQ(look.body, 5U);
  EXPECT_EQ(look.worn, (Ids{30002}));
  EXPECT_EQ(bag.count(20004), 1U);
  EXPECT_EQ(bag.count(20123), 99U);
  EXPECT_EQ(bag.count(13101), 1U);
  EXPECT_EQ(bag.count(30001), 1U);
}

// The named items in the bag and on the character, counted.
std::map<std::uint32_t, std::uint64_t> holdings(const PartyTables& t, const field::Appearance& look, const Bag& bag) {
  // Items without a name are left out because worn lists the bare torso as 13999. Counting it
  // would make every undressing look like a gain.
  std::map<std::uint32_t, std::uint64_t> out;
  for (const auto& [id, n] : bag.pairs())
    if (t.has_name(id)) out[id] += n;
  for (const std::uint32_t id : worn(look))
    if (t.has_name(id)) ++out[id];
  return out;
}

TEST(Equipment, RandomActionsNeitherMakeNorLoseItems) {
  const FakePartyTables t = gear_tables();
  const Ids pool{13101, 13005, 13006, 16213, 16001, 17406, 17002, 20004, 20123, 20200,
                 21005, 21006, 12498, 30100, 30001, 30002, 40000, 14005, 13999, 55555};
  // A fixed seed makes a failing run repeatable from the run and step in its message.
  std::mt19937 rng(37);
  for (int run = 0; run < 10; ++run) {
    field::Appearance look = look_of(101, 4, {21005, 21006});
    Bag bag;
    // Nearly every kind starts at the limit, so the case without room comes up often; 20123 alone
    // gets three free places.
    for (const std::uint32_t id : pool) (void)bag.put(id, 99);  // a bag at 99 of every kind
    (void)bag.take(20123, 3);
    Outfits outfits;
    std::uint32_t vocation = 1;
    for (int step = 0; step < 1000; ++step) {
      const auto before = holdings(t, look, bag);
      const auto action = static_cast<std::uint32_t>(rng() % 3);
      if (action == 0) {
        const std::uint32_t id = pool[rng() % pool.size()];
        if (bag.count(id) == 0) continue;
        // Work on a copy, since the equip is given up when the bag can't take what comes off.
        field::Appearance trial = look;
        const Equipped r = equip(t, trial, id);
        // The caller takes the piece only once it went on, and gives back
        // what came off; with no room for it, the equip is not done.
        std::map<std::uint32_t, std::uint32_t> back;
        for (const std::uint32_t g : r.given_back) ++back[g];
        bool fits = true;
        // Taking the piece out of the bag frees one place for its own kind. With 99 of 20004 in
        // the bag and 20004 worn, the room is 0, yet swapping one for the other fits because 1 <=
        // 0 + 1.
        for (const auto& [g, n] : back) fits = fits && n <= bag.room(g) + (g == id ? 1 : 0);
        if (!r.applied) {
          EXPECT_EQ(trial, look);
          continue;
        }
        if (!fits) continue;
        look = trial;
        // The piece has to leave the bag before the others go in, or the place counted above would
        // not be free yet.
        ASSERT_EQ(bag.take(id, 1), 1U);
        for (const std::uint32_t g : r.given_back) ASSERT_EQ(bag.put(g, 1), 0U);
      } else if (action == 1) {
        const auto category = static_cast<std::uint32_t>(rng() % 9);
        field::Appearance trial = look;
        const auto off = unequip(t, trial, category);
        if (off && bag.room(*off) == 0) continue;
        // Copied even when nothing was reported as coming off, so a piece that vanished silently
        // would show up in the totals.
        look = trial;
        if (off) (void)bag.put(*off, 1);
      } else {
        // The next vocation may be the current one; that change has to conserve items too.
        const auto next = static_cast<std::uint32_t>(1 + rng() % 4);
        change_outfit(t, look, outfits, vocation, next, false, bag);
        vocation = next;
      }
      ASSERT_EQ(holdings(t, look, bag), before) << "run " << run << " step " << step << " action " << action;
      for (const auto& [id, n] : bag.pairs()) ASSERT_TRUE(n >= 1 && n <= 99);
    }
  }
}

// Each kind is capped at 99. put returns what did not fit, so 150 leaves 51 over and 95 + 10
// leaves 6; take returns what was really there.
TEST(Bag, PutAndTakeKeepTheCap) {
  Bag bag;
  EXPECT_EQ(bag.put(7, 150), 51U);
  EXPECT_EQ(bag.count(7), 99U);
  EXPECT_EQ(bag.put(7, 1), 1U);
  // Item 0 is ignored and reports no surplus, so a return of 0 does not prove that something was
  // stored.
  EXPECT_EQ(bag.put(0, 5), 0U);
  EXPECT_EQ(bag.put(8, 0), 0U);
  EXPECT_EQ(bag.put(9, 95), 0U);
  EXPECT_EQ(bag.put(9, 10), 6U);
  EXPECT_EQ(bag.put(10, 3), 0U);
  EXPECT_EQ(bag.take(9, 200), 99U);
  // A kind taken down to zero loses its pair, and the others keep the order in which they were
  // first put in.
  EXPECT_EQ(bag.pairs(), (std::vector<Bag::Pair>{{7, 99}, {10, 3}}));
  EXPECT_EQ(bag.take(11, 1), 0U);
  // Repeated ids are merged under the cap, 60 + 60 becoming 99, while id 0 and counts of 0 are
  // dropped.
  EXPECT_EQ(Bag::from_pairs({{7, 60}, {0, 5}, {7, 60}, {9, 0}}).pairs(), (std::vector<Bag::Pair>{{7, 99}}));
}

}  // namespace
}  // namespace lumo::party
