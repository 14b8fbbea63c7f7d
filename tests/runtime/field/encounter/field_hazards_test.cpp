// The hazards in the running field, on the sample map: a poisoned hero
// walking loses 1 HP every 81 steps of 1/30 s, with the flash and the harm
// sound; standing still the harm waits; the figures are written back.
#include "runtime/field/encounter/field_hazards.hpp"

#include <gtest/gtest.h>

#include "runtime/field/encounter/encounters.hpp"
#include "support/fake_party_tables.hpp"
#include "support/sample_field.hpp"

namespace lumo::field {
namespace {

constexpr float STEP = 1.0F / 30.0F;

TEST(FieldHazards, PoisonTakesOneHpEveryEightyOneWalkingSteps) {
  test::SampleField sample;
  ASSERT_TRUE(sample.start());
  // The hero (vocation 0): 60 HP.
  test::FakePartyTables tables;
  tables.level_rows[0] = {battle::data::LevelRow{0, 10, 10, 10, 10, 10, 10, 50, 60, 20, 0}};
  Field& field = sample.field();
  field.saved().hero_poisoned = true;
  const std::int32_t full = hero_fighter(tables, field).max_hp;
  ASSERT_GT(full, 2);

  for (int k = 0; k < 80; ++k) hazards_frame(field, tables, STEP, true);
  EXPECT_FALSE(field.saved().hp) << "no harm before the 81st step";
  field.outbox().sounds.clear();
  hazards_frame(field, tables, STEP, true);
  EXPECT_EQ(field.saved().hp, full - 1);
  EXPECT_EQ(field.outbox().sounds.size(), 1U) << "the harm sound";
  ASSERT_TRUE(field.hazards.flash);

  // The full counter waits while the hero stands, and harms at the first walking step.
  for (int k = 0; k < 200; ++k) hazards_frame(field, tables, STEP, k < 80);
  EXPECT_EQ(field.saved().hp, full - 1);
  EXPECT_FALSE(field.hazards.flash) << "the flash is over";
  hazards_frame(field, tables, STEP, true);
  EXPECT_EQ(field.saved().hp, full - 2);

  // Poison never takes the last HP.
  field.saved().hp = 1;
  for (int k = 0; k < 200; ++k) hazards_frame(field, tables, STEP, true);
  EXPECT_EQ(field.saved().hp, 1);
}

}  // namespace
}  // namespace lumo::field
