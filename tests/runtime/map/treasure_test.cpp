/*
 * Builds treasure tables in memory and checks the path from table entry to spot, then from spot to
 * contents, with a seeded generator passed by reference through the draws. Rng::state is compared
 * directly, which shows whether a call drew a number and not just what it returned. Separate tests
 * cover the seed taken from the environment and the choice of texture and translucency for each
 * material.
 */
#include "runtime/map/treasure.hpp"

#include <cstdlib>

#include <gtest/gtest.h>

#include "runtime/map/fixtures.hpp"
#include "support/map_writer.hpp"
#include "support/temp_dir.hpp"

namespace lumo::map::treasure {
namespace {

using lumo::test::entry;
using lumo::test::f;
using lumo::test::i;
using lumo::test::s;

// Packs one random-table row: weight in bits 0 to 6, content in 7 to 22, kind in 23 to 25, group
// from 26 up. Nothing is masked, so a weight of 128 or more would spill into the content. row(30,
// 7, 0, 2) is 30 + 896 + 134217728 = 134218654.
std::uint32_t row(std::uint32_t weight, std::uint32_t content, std::uint32_t kind, std::uint32_t group) {
  return weight | (content << 7) | (kind << 23) | (group << 26);
}

TEST(Treasure, Spots) {
  const auto spots = spots_of(lumo::test::table({
      entry(103, {i(0x0001'0123), i(0), f(1), f(2), f(3), f(4)}),  // empty chest whatever value 0
      entry(103, {i(0x0002'012C), i(4), f(1), f(2), f(3)}),        // 300 gold, five values: fourth 0
      entry(103, {i(0x0003'0005), i(48)}),                         // two values: skipped
      entry(103, {i(0x0004'0005), i(1), i(0)}),                    // type 1: dropped
      entry(103, {i(0x0005'0005), i(65), i(0)}),                   // type 65: dropped
      entry(103, {i(0x0006'0007), i(48), i(0)}),                   // furniture 1, at the origin
      entry(103, {i(0x0007'0008), i(16), i(0), f(5)}),             // four values: at the origin
      entry(103, {i(0x0008'0009), i(48), i(0)}),                   // furniture 2
      entry(103, {i(0x0009'0009), s("x"), i(0)}),                  // text type: chest 0
      entry(103, {i(0x000A'8001), i(8), f(std::nanf("")), f(1), f(1), f(1)}),
  }));
  // Ten entries less the three dropped ones leave seven, so spots[2] is the sixth entry. The
  // skipped two-value entry of type 48 uses up no furniture number: the next one is still
  // Furniture(1).
  ASSERT_EQ(spots.size(), 7U);
  EXPECT_EQ(spots[0].kind.debug(), "Chest { blue: false, locked: false }");
  EXPECT_EQ(spots[0].content, 0);
  EXPECT_EQ(spots[0].key, 1U);
  EXPECT_EQ(spots[0].fourth, 4.0F);
  // The key joins the type, in the high half, to the high half of value 0: type 4 with 0x0002'012C
  // gives 0x0004'0002. The low half, 0x012C, is the 300.
  EXPECT_EQ(spots[1].key, (4U << 16) | 2U);
  EXPECT_EQ(spots[1].fourth, 0.0F);
  EXPECT_EQ(spots[2].kind.debug(), "Furniture(1)");
  EXPECT_EQ(spots[2].pos, Vec3{0.0F});
  EXPECT_EQ(spots[3].kind.debug(), "Pot");
  EXPECT_EQ(spots[3].pos, Vec3{0.0F});
  EXPECT_EQ(spots[4].kind.debug(), "Furniture(2)");
  EXPECT_EQ(spots[5].kind.type, Kind::Type::Chest);
  EXPECT_EQ(spots[6].pos.x, 0.0F) << "a NaN position gives 0";
}

TEST(Treasure, PlainChestsAndGold) {
  lumo::test::TempDir dir;
  const Assets assets = test::assets_with(dir.path(), {});
  Rng rng = Rng::seeded(5);
  const auto chest = [](std::int32_t content) {
    Spot s;
    s.content = content;
    return s;
  };
  EXPECT_EQ(contents(assets, chest(0), rng), (Content{Nothing{}}));
  EXPECT_EQ(contents(assets, chest(0x8001), rng), (Content{Item{0x8001}})) << "bit 15 is no gold flag";
  // Bit 31 marks gold and the low bits hold the amount, 0x12C = 300. The cast is there because the
  // literal exceeds the signed range.
  EXPECT_EQ(contents(assets, chest(static_cast<std::int32_t>(0x8000'012CU)), rng), (Content{Gold{300}}));
  EXPECT_EQ(rng.state, 5U) << "no draw for plain chests";
  Spot pot = chest(3);
  pot.kind.type = Kind::Type::Pot;
  EXPECT_EQ(contents(assets, pot, rng), (Content{Nothing{}})) << "missing table";
  EXPECT_NE(rng.state, 5U) << "the generator advanced anyway";
}

TEST(Treasure, Draws) {
  const std::vector<std::uint32_t> rows{row(30, 7, 0, 2), row(10, 50, 1, 2), row(90, 9, 0, 3)};
  EXPECT_EQ(pick(rows, 2, 0), (Content{Item{7}}));
  EXPECT_EQ(pick(rows, 2, 29), (Content{Item{7}}));
  // Weights add up within the asked group only: rolls 0 to 29 give item 7, 30 to 39 give 50 gold,
  // and 40 upwards give nothing. The weight 90 row is in group 3; counted here, it would fill the
  // rolls from 40.
  EXPECT_EQ(pick(rows, 2, 30), (Content{Gold{50}}));
  for (std::uint32_t roll = 40; roll < 100; ++roll) EXPECT_EQ(pick(rows, 2, roll), (Content{Nothing{}})) << roll;
  EXPECT_EQ(grotto_chest_rows(rows, 2, 1), (std::vector<std::uint32_t>{rows[0]}));
  EXPECT_EQ(grotto_chest_rows(rows, 3, 5), (std::vector<std::uint32_t>{rows[2]}));

  lumo::test::TempDir dir;
  std::vector<formats::Entry> table;
  for (const auto r : rows) table.push_back(entry(105, {i(r)}));
  const Assets assets =
      test::assets_with(dir.path(), {{"data/scenario/treasure.nsarc/randTTT.bin", lumo::test::table_bytes(table)},
                                     {"data/scenario/treasure.nsarc/randTD.bin", lumo::test::table_bytes(table)}});
  EXPECT_EQ(random_table(assets), rows);
  Spot pot;
  pot.kind.type = Kind::Type::Pot;
  pot.content = 2;
  // Each call starts a fresh generator, so its twenty results may depend on the seed alone. Two
  // runs are compared with each other, not with fixed values.
  const auto roll_all = [&](std::uint64_t seed) {
    Rng rng = Rng::seeded(seed);
    std::vector<Content> out;
    for (int k = 0; k < 20; ++k) out.push_back(contents(assets, pot, rng));
    return out;
  };
  EXPECT_EQ(roll_all(42), roll_all(42));
}

TEST(Treasure, SeedZeroStillRolls) {
  ::setenv("LUMO_SEED", "0", 1);
  // The variable is read during this call, so it can be unset at once and does not leak into later
  // tests.
  Rng rng = Rng::from_environment();
  ::unsetenv("LUMO_SEED");
  EXPECT_EQ(rng.state, 1U);
  bool nonzero = false;
  // Once a roll is nonzero, `||` short-circuits and the generator is not advanced again.
  for (int k = 0; k < 10; ++k) nonzero = nonzero || (rng.next() >> 16) % 100 != 0;
  EXPECT_TRUE(nonzero);
  ::setenv("LUMO_SEED", "77", 1);
  EXPECT_EQ(Rng::from_environment().state, 77U);
  ::unsetenv("LUMO_SEED");
}

TEST(Treasure, MaterialTextures) {
  const std::vector<MaterialLook> m{{0, true, 31}, {1, true, 31}, {2, true, 20}, {3, false, 20}, {9, true, 31}};
  const bool partial[] = {false, true, false};
  // A material turns translucent through its texture's partial flag (index 1) or a third value
  // below 31 (index 2), and the latter holds even without a texture (index 3).
  const auto t = treasure_material_textures(m, partial);
  ASSERT_EQ(t.size(), 5U);
  EXPECT_EQ(t[0].texture, 0U);
  EXPECT_FALSE(t[0].translucent);
  EXPECT_TRUE(t[1].translucent);
  EXPECT_TRUE(t[2].translucent);
  EXPECT_EQ(t[3].texture, std::nullopt);
  EXPECT_TRUE(t[3].translucent);
  EXPECT_EQ(t[4].texture, std::nullopt) << "past the texture list";
}

}  // namespace
}  // namespace lumo::map::treasure
