/*
 * Checks the readers of encounter data: zones with their weighted slots, the battle tables those
 * zones refer to, monster scales and field monsters, and the seeding of random draws. The table
 * readers walk entries in order, so an entry's meaning depends on the block or zone opened before
 * it. Zones are read first, since their values select which battle tables are kept.
 */
#include "runtime/map/encounter.hpp"

#include <gtest/gtest.h>

#include "formats/bytes.hpp"
#include "support/map_writer.hpp"

namespace lumo::map::encounter {
namespace {

using test::entry;
using test::f;
using test::i;
using test::s;

TEST(Encounter, ZonesOfOneMapBlock) {
  // A slot number packs an id in its low 12 bits and a second field above: 0x3123 gives 0x123 and
  // 3, while 0x1000 has id 0. A weight that is absent, a text or 0 becomes 1.0, and a zone value
  // may be stored as a float.
  const auto bytes = test::table_bytes({
      entry(103, {i(0x3001)}),  // before the block
      entry(105, {i(7)}),
      entry(103, {i(0x3002)}),  // before any zone of the block: dropped
      entry(104, {i(40)}),
      entry(103, {i(0x3123)}),
      entry(103, {i(0x0005), f(2.5F)}),
      entry(103, {i(0x0006), s("x")}),
      entry(103, {i(0x0007), i(0)}),
      entry(103, {i(0x1000)}),  // id 0: dropped
      entry(102, {i(99)}),
      entry(104, {f(41.0F)}),
      entry(105, {i(7)}),  // the second 105 closes the block
      entry(104, {i(42)}),
  });
  const auto z = zones_of(bytes, 7);
  ASSERT_EQ(z.size(), 2U);
  EXPECT_EQ(z[0].value, 40U);
  EXPECT_EQ(z[0].second, 99U);
  ASSERT_EQ(z[0].slots.size(), 4U);
  EXPECT_EQ(z[0].slots[0], (Slot{0x123, 3, 1.0F}));
  EXPECT_EQ(z[0].slots[1].weight, 2.5F);
  EXPECT_EQ(z[0].slots[2].weight, 1.0F);
  EXPECT_EQ(z[0].slots[3].weight, 1.0F);
  EXPECT_EQ(z[1].value, 41U);
  EXPECT_TRUE(zones_of(bytes, 8).empty());
  EXPECT_TRUE(zones_of(std::vector<std::uint8_t>{1, 2, 3}, 7).empty());
}

TEST(Encounter, LimitsOfSix) {
  std::vector<formats::Entry> e{entry(105, {i(1)})};
  for (int k = 0; k < 8; ++k) e.push_back(entry(104, {i(k)}));
  // These follow all eight zones, yet the last kept zone is full: zones over the limit are dropped
  // and do not become the current one.
  for (int k = 0; k < 8; ++k) e.push_back(entry(103, {i(k + 1)}));
  const auto z = zones_of(test::table_bytes(e), 1);
  ASSERT_EQ(z.size(), MAX_ZONES);
  EXPECT_EQ(z.back().slots.size(), MAX_SLOTS);
}

TEST(Encounter, BattlesNamedByZones) {
  const std::vector<Zone> zones{{{}, 40, 0}};
  // Only tables of 40 are kept. Its second 104 continues the first table, so the rows (3, 4) and
  // (5, 0) are followed by four of the six added below before the limit is reached.
  std::vector<formats::Entry> e{entry(104, {i(41)}),      entry(102, {i(1), i(2)}), entry(104, {i(40)}),
                                entry(102, {i(3), i(4)}), entry(102, {i(5)}),       entry(103, {i(6)}),
                                entry(104, {i(43)}),      entry(104, {i(40)})};
  for (int k = 0; k < 6; ++k) e.push_back(entry(102, {i(10 + k)}));
  const Battles b = battles_of(test::table_bytes(e), zones);
  ASSERT_EQ(b.size(), 1U);
  const BattleTable& t = b.at(40);
  EXPECT_EQ(t.key, 40U);
  ASSERT_EQ(t.rows.size(), 6U);
  EXPECT_EQ(t.rows[0], (std::pair<std::uint32_t, std::uint32_t>{3, 4}));
  EXPECT_EQ(t.rows[1], (std::pair<std::uint32_t, std::uint32_t>{5, 0}));
  EXPECT_EQ(t.members, (std::vector<std::uint32_t>{6}));
  // A kept 104 with nothing behind it adds no table.
  EXPECT_TRUE(battles_of(test::table_bytes({entry(104, {i(40)})}), zones).empty());
}

// Writes a 32-bit count and then 28-byte records, with the id at byte 8 and a signed scale, low
// byte first, at 14. A scale of 0x1000 stands for 1.0, so 0xF000, which is -4096, reads as -1.0.
std::vector<std::uint8_t> monster_file(std::uint32_t count, std::size_t records, std::int16_t scale) {
  std::vector<std::uint8_t> out;
  formats::append_u32(out, count);
  for (std::size_t r = 0; r < records; ++r) {
    std::vector<std::uint8_t> rec(28, 0);
    rec[8] = static_cast<std::uint8_t>(r + 1);
    rec[14] = static_cast<std::uint8_t>(scale & 0xFF);
    rec[15] = static_cast<std::uint8_t>((scale >> 8) & 0xFF);
    out.insert(out.end(), rec.begin(), rec.end());
  }
  return out;
}

TEST(Encounter, MonsterScales) {
  EXPECT_TRUE(scales_of(std::vector<std::uint8_t>{1, 0, 0}).empty());
  EXPECT_EQ(scales_of(monster_file(10, 5, 0x1000)).size(), 5U);
  EXPECT_EQ(scales_of(monster_file(0x1002, 5, 0x1000)).size(), 2U) << "the count is 12 bits";
  EXPECT_EQ(scales_of(monster_file(1, 1, 0x1000)).at(1), 1.0F);
  EXPECT_EQ(scales_of(monster_file(1, 1, static_cast<std::int16_t>(0xF000))).at(1), -1.0F);
}

TEST(Encounter, FieldMonsterRows) {
  // The packed number holds five 3-bit fields, lowest first, hence 1 to 5. 0x1FF is cut to 8 bits,
  // and a row needs its seventh value to count.
  const auto m = monsters_of(test::table_bytes({
      entry(101, {i(-2), i(0x1FF), i(0), i(0b101'100'011'010'001), f(1.5F), i(3), i(4)}),
      entry(101, {i(5), f(300.0F), i(0), f(70000.0F), f(0), i(0)}),  // 6 values: skipped
  }));
  ASSERT_EQ(m.size(), 1U);
  const FieldMonster& r = m.at(-2);
  EXPECT_EQ(r.value_1, 0xFF);
  EXPECT_EQ(r.value_4, 1.5F);
  EXPECT_EQ(r.value_5_6, 7);
  EXPECT_EQ(r.fields, (std::array<std::uint8_t, 5>{1, 2, 3, 4, 5}));
}

TEST(Encounter, DrawSeeding) {
  // The caller's state is advanced in place, one step per seed, so a later draw continues from
  // there.
  std::uint64_t rng = 1;
  const Draws d = seed_draws(rng);
  // x = 1 stepped three times by x ^= x << 13, x ^= x >> 7, x ^= x << 17.
  std::uint64_t x = 1;
  std::array<std::uint32_t, 3> want{};
  for (auto& w : want) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    w = static_cast<std::uint32_t>((x >> 16) % 4294967295ULL);
  }
  EXPECT_EQ(d.seeds, want);
  EXPECT_EQ(rng, x);
  EXPECT_EQ(want[0], 0x4082U);  // 0x40822041 >> 16
  EXPECT_TRUE(d.fresh);
}

}  // namespace
}  // namespace lumo::map::encounter
