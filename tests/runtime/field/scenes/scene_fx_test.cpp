// A scene's requests that change the field itself: pieces of gear taken off
// and given back on the hero or a companion, and the map's fog switched off
// until the next arrival.
#include <map>
#include <random>

#include <gtest/gtest.h>

#include "runtime/field/encounter/encounters.hpp"
#include "runtime/field/menu/field_menu_host.hpp"
#include "runtime/field/scenes/field_scenes.hpp"
#include "runtime/hero/hand_over.hpp"
#include "runtime/party/gear/inventory.hpp"
#include "support/fake_battle_maker.hpp"
#include "support/fake_party_tables.hpp"
#include "support/sample_field.hpp"

namespace lumo::field {
namespace {

using Swap = scene::Stage::GearSwap;

// Slot 4 of the scenes is the accessory category 5.
constexpr std::int32_t ACCESSORY_SLOT = 4;
constexpr std::uint32_t RING = 25001;
constexpr std::uint32_t CHARM = 25002;

struct SwapCase {
  const char* name;
  std::vector<Swap> swaps;
  bool wear_charm_between = false;  // the charm is put on before the last swap
  std::vector<std::uint32_t> worn;  // the hero's worn list afterwards
  bool reload;
  std::uint32_t rings_in_bag = 0;         // afterwards
  std::uint32_t rings_in_bag_before = 0;  // at the start
  std::optional<std::uint32_t> stashed = std::nullopt;
};

class GearSwaps : public ::testing::TestWithParam<SwapCase> {};

TEST_P(GearSwaps, OnTheHero) {
  test::SampleField sample;
  ASSERT_TRUE(sample.start());
  test::FakePartyTables tables;
  tables.add(RING, 5).add(CHARM, 5);
  Field& field = sample.field();
  field.saved().look.worn = {RING};
  field.outbox().hero_reload = false;
  const SwapCase& c = GetParam();
  field.saved().bag.clear();
  if (c.rings_in_bag_before != 0) field.saved().bag = {{RING, c.rings_in_bag_before}};
  FieldScenes scenes;
  for (std::size_t k = 0; k < c.swaps.size(); ++k) {
    if (c.wear_charm_between && k + 1 == c.swaps.size()) party::equip(tables, field.saved().look, CHARM);
    scenes.fx.gear_swaps = {c.swaps[k]};
    apply_gear_swaps(scenes, field, tables);
  }
  EXPECT_EQ(field.saved().look.worn, c.worn);
  EXPECT_EQ(field.outbox().hero_reload, c.reload);
  EXPECT_EQ(party::Bag::from_pairs(field.saved().bag).count(RING), c.rings_in_bag);
  EXPECT_EQ(scenes.stashed_piece, c.stashed);
  EXPECT_TRUE(scenes.fx.gear_swaps.empty()) << "each swap is applied once";
}

INSTANTIATE_TEST_SUITE_P(
    Rows, GearSwaps,
    ::testing::Values(
        SwapCase{"TakenOffAndGivenBack", {{0, ACCESSORY_SLOT, false}, {0, ACCESSORY_SLOT, true}}, false, {RING}, true},
        SwapCase{"TakenOff", {{0, ACCESSORY_SLOT, false}}, false, {}, true, 0, 0, RING},
        SwapCase{"ASecondTakeOffOfAnEmptyCategoryKeepsThePieceAside",
                 {{0, ACCESSORY_SLOT, false}, {0, ACCESSORY_SLOT, false}, {0, ACCESSORY_SLOT, true}},
                 false,
                 {RING},
                 true},
        SwapCase{"ASecondTakeOffPutsTheFirstPieceInTheBag",
                 {{0, ACCESSORY_SLOT, false}, {0, ACCESSORY_SLOT, false}},
                 true,
                 {},
                 true,
                 1,
                 0,
                 CHARM},
        SwapCase{"AFilledCategoryKeepsItsPieceAndTheBagTheOther",
                 {{0, ACCESSORY_SLOT, false}, {0, ACCESSORY_SLOT, true}},
                 true,
                 {CHARM},
                 true,
                 1},
        SwapCase{"WithoutRoomInTheBagThePieceStaysAside",
                 {{0, ACCESSORY_SLOT, false}, {0, ACCESSORY_SLOT, true}},
                 true,
                 {CHARM},
                 true,
                 party::BAG_KIND_MAX,
                 party::BAG_KIND_MAX,
                 RING},
        SwapCase{
            "SlotsWithoutACategoryAndNobodyChangeNothing",
            {{0, 2, false}, {0, 10, false}, {0, -1, false}, {-1, ACCESSORY_SLOT, false}, {5, ACCESSORY_SLOT, false}},
            false,
            {RING},
            false}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(GearSwaps, ACompanionsSwapChangesHisLookOnly) {
  test::SampleField sample;
  ASSERT_TRUE(sample.start());
  test::FakePartyTables tables;
  tables.add(RING, 5);
  Field& field = sample.field();
  field.saved().party.resize(2);
  field.saved().party[1].look.worn = {RING};
  field.outbox().hero_reload = false;
  FieldScenes scenes;
  scenes.fx.gear_swaps = {{2, ACCESSORY_SLOT, false}};
  apply_gear_swaps(scenes, field, tables);
  EXPECT_TRUE(field.saved().party[1].look.worn.empty());
  EXPECT_EQ(scenes.stashed_piece, RING);
  EXPECT_FALSE(field.outbox().hero_reload) << "the hero's model stays";
}

// Every piece the party holds: the bag, the pockets, what the hero and the
// companions wear (an empty slot wears nothing) and the piece a scene put
// aside.
std::map<std::uint32_t, std::uint64_t> holdings(const Saved& s, const FieldScenes& scenes) {
  std::map<std::uint32_t, std::uint64_t> out;
  for (const auto& [id, n] : s.bag) out[id] += n;
  const auto pocket = [&](const party::Pocket& p) {
    for (const std::uint32_t id : p)
      if (id != 0) ++out[id];
  };
  const auto wearing = [&](const Appearance& look) {
    for (const auto& [base, slot] : {std::pair{13000U, look.body}, {16000U, look.legs}, {17000U, look.feet}})
      if (slot != party::BARE) ++out[base + slot];
    if (look.weapon != 0) ++out[20000 + look.weapon];
    for (const std::uint32_t id : look.worn) ++out[id];
  };
  pocket(s.pocket);
  wearing(s.look);
  for (const auto& m : s.party) {
    pocket(m.pocket);
    wearing(m.look);
  }
  if (scenes.stashed_piece) ++out[*scenes.stashed_piece];
  return out;
}

// Equipping and taking off through the menu, the scenes' gear swaps and the
// weapons a battle changes, in any order on the hero and a companion, with
// the item tables naming the ids of the empty torso, legs and feet slots:
// every piece stays somewhere, and none appears.
TEST(GearSwaps, NoSequenceOfGearChangesMakesOrLosesAnItem) {
  test::SampleField sample;
  ASSERT_TRUE(sample.start());
  Field& field = sample.field();
  test::FakePartyTables tables;
  // Every piece may be worn by anyone, so that the menu refuses none.
  party::ItemData anyone;
  anyone.words[4] = 0xFFFU | (1U << 27) | (1U << 28);
  const std::vector<std::pair<std::uint32_t, std::uint32_t>> pieces{
      {13001, 2}, {13002, 2}, {13999, 2}, {16001, 3}, {16999, 3}, {17001, 6}, {17999, 6}, {20001, 0},
      {20002, 0}, {21001, 0}, {30001, 1}, {31001, 4}, {32001, 5}, {25001, 7}, {25002, 7}};
  for (const auto& [id, category] : pieces) tables.add(id, category, anyone);
  const std::vector<std::optional<std::uint32_t>> weapons{std::nullopt, 20001, 20002, 21001};

  map::treasure::Rng rng = map::treasure::Rng::seeded(11);
  const JournalWriter writer = [](const save::SaveData&) -> core::Result<void> { return {}; };
  const MenuKit kit{tables, rng, writer};
  Encounters enc;
  test::FakeBattleMaker maker;
  FieldHandOver services(field, enc, maker, sample.assets(), tables);

  std::mt19937 draw(59);
  for (int run = 0; run < 20; ++run) {
    Saved& s = field.saved();
    s.look.body = 1;
    s.look.legs = party::BARE;
    s.look.feet = 1;
    s.look.weapon = 1;
    s.look.worn = {30001};
    s.party.resize(1);
    Appearance& mate = s.party[0].look;
    mate.body = party::BARE;
    mate.legs = 1;
    mate.feet = party::BARE;
    mate.weapon = 0;
    mate.worn = {21001, 25001};
    s.pocket = {};
    s.party[0].pocket = {};
    s.bag = {{13002, 2}, {16001, 1}, {17001, 1}, {20001, 1}, {20002, 2},
             {21001, 1}, {31001, 1}, {32001, 2}, {25002, 1}};
    FieldScenes scenes;
    for (int step = 0; step < 200; ++step) {
      const auto before = holdings(s, scenes);
      const std::size_t who = draw() % 2;
      const auto action = draw() % 4;
      if (action == 0) {
        const std::uint32_t id = pieces[draw() % pieces.size()].first;
        (void)menu_command(field, kit, std::nullopt, party::command::Equip{who, id});
      } else if (action == 1) {
        (void)menu_command(field, kit, std::nullopt,
                           party::command::Unequip{who, static_cast<std::uint32_t>(draw() % 9)});
      } else if (action == 2) {
        // A scene's swaps: on the hero, the companion or nobody, any slot.
        for (auto n = 1 + draw() % 3; n > 0; --n)
          scenes.fx.gear_swaps.push_back(
              {static_cast<std::int32_t>(draw() % 3), static_cast<std::int32_t>(draw() % 10), draw() % 2 == 0});
        apply_gear_swaps(scenes, field, tables);
      } else {
        hero::HandOver hand = hand_over_of(field, sample.explore(), enc, tables);
        hero::BattleSpoils spoils;
        spoils.weapon_changes = {{who, weapons[draw() % weapons.size()]}};
        hero::take_spoils(hand, std::move(spoils), services);
      }
      ASSERT_EQ(holdings(s, scenes), before) << "run " << run << " step " << step << " action " << action;
    }
  }
}

}  // namespace
}  // namespace lumo::field
