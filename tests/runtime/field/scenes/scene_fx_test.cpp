// A scene's requests that change the field itself: pieces of gear taken off
// and given back on the hero or a companion, and the map's fog switched off
// until the next arrival.
#include <gtest/gtest.h>

#include "runtime/field/scenes/field_scenes.hpp"
#include "support/fake_party_tables.hpp"
#include "support/sample_field.hpp"

namespace lumo::field {
namespace {

using Swap = scene::Stage::GearSwap;

// Slot 4 of the scenes is the accessory category 5.
constexpr std::int32_t ACCESSORY_SLOT = 4;
// Both pieces are registered under category 5 below, so wearing one keeps the other from being
// given back.
constexpr std::uint32_t RING = 25001;
constexpr std::uint32_t CHARM = 25002;

struct SwapCase {
  // Becomes the suffix of the generated test's name, so it must be unique and hold only letters,
  // digits and underscores.
  const char* name;
  std::vector<Swap> swaps;
  bool wear_charm_between = false;  // the charm is put on before the last swap
  std::vector<std::uint32_t> worn;  // the hero's worn list afterwards
  // Expected reload flag after all the swaps: it is cleared once before the first, so one
  // effective swap is enough to leave it true.
  bool reload;
};

class GearSwaps : public ::testing::TestWithParam<SwapCase> {};

TEST_P(GearSwaps, OnTheHero) {
  test::SampleField sample;
  ASSERT_TRUE(sample.start());
  test::FakePartyTables tables;
  tables.add(RING, 5).add(CHARM, 5);
  Field& field = sample.field();
  field.saved().look.worn = {RING};
  // Cleared after the start so that a true value at the end can only come from the swaps.
  field.outbox().hero_reload = false;
  // Lives outside the loop because the piece taken off by one call is kept here for a later call
  // to give back.
  FieldScenes scenes;
  const SwapCase& c = GetParam();
  for (std::size_t k = 0; k < c.swaps.size(); ++k) {
    // With two swaps this runs at k = 1: the ring came off at k = 0, so the charm fills the empty
    // category before the give-back.
    if (c.wear_charm_between && k + 1 == c.swaps.size()) party::equip(tables, field.saved().look, CHARM);
    scenes.fx.gear_swaps = {c.swaps[k]};
    apply_gear_swaps(scenes, field, tables);
  }
  EXPECT_EQ(field.saved().look.worn, c.worn);
  EXPECT_EQ(field.outbox().hero_reload, c.reload);
  EXPECT_TRUE(scenes.fx.gear_swaps.empty()) << "each swap is applied once";
}

// A swap reads as who, slot, and true to give back or false to take off. Who 0 is the hero; -1 and
// 5 match nobody here.
INSTANTIATE_TEST_SUITE_P(
    Rows, GearSwaps,
    ::testing::Values(
        SwapCase{"TakenOffAndGivenBack", {{0, ACCESSORY_SLOT, false}, {0, ACCESSORY_SLOT, true}}, false, {RING}, true},
        SwapCase{"TakenOff", {{0, ACCESSORY_SLOT, false}}, false, {}, true},
        SwapCase{"ASecondTakeOffLosesThePiece",
                 {{0, ACCESSORY_SLOT, false}, {0, ACCESSORY_SLOT, false}, {0, ACCESSORY_SLOT, true}},
                 false,
                 {},
                 true},
        SwapCase{"AFilledCategoryKeepsItsPiece",
                 {{0, ACCESSORY_SLOT, false}, {0, ACCESSORY_SLOT, true}},
                 true,
                 {CHARM},
                 true},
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
  // Companions count from 1 because 0 is the hero, so 2 means party[1].
  scenes.fx.gear_swaps = {{2, ACCESSORY_SLOT, false}};
  apply_gear_swaps(scenes, field, tables);
  EXPECT_TRUE(field.saved().party[1].look.worn.empty());
  // The piece taken off is held by the scenes, not by the companion's look.
  EXPECT_EQ(scenes.stashed_piece, RING);
  EXPECT_FALSE(field.outbox().hero_reload) << "the hero's model stays";
}

}  // namespace
}  // namespace lumo::field
