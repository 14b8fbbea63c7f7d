/*
 * Checks the lookups behind guests: presets read from table rows, attitudes chosen by direction,
 * records found by identifier, and the world object that joins these to map files. Rows and binary
 * tables are built in memory with known numbers at known offsets, then read back through the
 * functions under test. The last test also writes an asset folder, because PresetWorld takes
 * arrivals and treasures from the files of a map.
 */
#include "runtime/map/guests.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "formats/bytes.hpp"
#include "runtime/map/fixtures.hpp"
#include "support/map_writer.hpp"
#include "support/temp_dir.hpp"

namespace lumo::map {
namespace {

using lumo::test::entry;
using lumo::test::i;
using lumo::test::s;

// The size checks allow rows too short to be a preset. Value 19 holds the number for the first
// slot, here 3.
formats::Entry preset_row(std::int64_t number, std::size_t values = 35, std::int64_t body = 0, std::int64_t sex = 0) {
  std::vector<formats::cfgbin::Value> v(values, i(0));
  v[0] = i(number);
  if (values > 1) v[1] = s("Ari");
  if (values > 2) v[2] = i(sex);
  if (values > 8) v[8] = i(body);
  if (values > 20) v[19] = i(3), v[20] = i(1);
  return entry(1, v);
}

TEST(Guests, PresetRowsAndShift) {
  std::vector<formats::Entry> rows;
  for (int k = 0; k < 7; ++k) rows.push_back(preset_row(k));
  // Guest n is the row at 7 + n once short rows are dropped. Without this row, number 107 sits at
  // place 7 and is guest 0, 108 is guest 1, and guest 2 is past the end.
  rows.push_back(preset_row(100, 34));  // skipped: shifts the rest
  rows.push_back(preset_row(107, 35, 2, 1));
  rows.push_back(preset_row(108, 35, 5));
  std::vector<std::uint8_t> list(3 * SLOT_RECORD, 0);
  // Slot numbers count from 1, so slot number 3 is read from the record at 2 * SLOT_RECORD.
  formats::store_u32(list, 2 * SLOT_RECORD, 0xABCD);
  const SlotLists lists = [&](std::size_t slot) {
    return slot == 0 ? std::span<const std::uint8_t>(list) : std::span<const std::uint8_t>{};
  };
  const auto t = lumo::test::table(rows);
  const auto p0 = guest_preset_of(t, 0, lists);
  ASSERT_TRUE(p0.has_value());
  EXPECT_EQ(p0->record.number, 107);
  EXPECT_EQ(p0->record.name, "Ari");
  EXPECT_TRUE(p0->record.female);
  EXPECT_EQ(p0->build, (Build{3809, 3973}));
  EXPECT_EQ(p0->slots[0], 0xABCDU) << "slot number 3: record 2";
  EXPECT_EQ(p0->slots[1], 0U);
  EXPECT_EQ(guest_preset_of(t, 1, lists)->build, DEFAULT_BUILD) << "body type 5";
  EXPECT_FALSE(guest_preset_of(t, 2, lists).has_value());
  EXPECT_FALSE(guest_preset_of(t, -1, lists).has_value());
  // A slot number past its list keeps 0.
  std::vector<formats::Entry> far = rows;
  // Index 8 is the row numbered 107, the one guest 0 reads; its list holds three records, far
  // fewer than 200.
  far[8].values[19] = i(200);
  EXPECT_EQ(guest_preset_of(lumo::test::table(far), 0, lists)->slots[0], 0U);
}

TEST(Guests, Attitudes) {
  // Direction 3 takes the 4 at its own index and also the closing 5, while 0 and 40 are left out.
  // Direction 0 gets only the 1, and a row cut to five values yields nothing even for it.
  const std::vector<std::int32_t> row{1, 2, 3, 4, 0, 40, 5};
  EXPECT_EQ(attitudes::for_direction(row, 3), (std::vector<std::int32_t>{4, 5}));
  EXPECT_EQ(attitudes::for_direction(row, 0), (std::vector<std::int32_t>{1}));
  EXPECT_TRUE(attitudes::for_direction(row, 7).empty());
  EXPECT_TRUE(attitudes::for_direction(std::span(row).first(5), 0).empty());
}

TEST(Attitudes, PositionsInTheGamesOrder) {
  EXPECT_EQ(attitudes::position(0), 0);
  EXPECT_EQ(attitudes::position(1), 19);
  EXPECT_EQ(attitudes::position(18), 11);
  EXPECT_EQ(attitudes::position(31), 31);
  EXPECT_EQ(attitudes::position(32), -1);
  EXPECT_EQ(attitudes::position(-1), -1);
}

TEST(Guests, RecordsAndWorld) {
  // A 12-byte header starts with the count, then come records of 32 bytes. The identifier is at 24
  // in a record, and the word at 16 packs two numbers of which the lower takes ten bits: (7 << 10)
  // | 5 gives 5 for false and 7 for true.
  std::vector<std::uint8_t> table(12 + 2 * 32, 0);
  formats::store_u32(table, 0, 2);
  table[12 + 32 + 24] = 9;
  formats::store_u32(table, 12 + 32 + 16, (7U << 10) | 5U);
  EXPECT_EQ(record_by_id(table, 9, false), 5);
  EXPECT_EQ(record_by_id(table, 9, true), 7);
  EXPECT_EQ(record_by_id(table, 8, true), std::nullopt);
  EXPECT_EQ(record_by_id(std::span(table).first(50), 9, true), std::nullopt) << "record cut short";

  lumo::test::TempDir dir;
  const Assets assets = test::assets_with(
      dir.path(),
      {{"data/map/M01.amdj/M01M0000.bmbl",
        lumo::test::table_bytes({entry(110, {i(1), i(2), i(3), i(0)}), entry(110, {i(4), i(5), i(6), i(0)})})},
       {"data/scenario/treasure.nsarc/M01.bin", lumo::test::table_bytes({entry(103, {i(0x00020007), i(8), i(0)})})}});
  PresetWorld w(assets, lumo::test::table({entry(1, {i(3), i(0), i(0), i(0), s("Bo")})}), table);
  EXPECT_EQ(w.entry_name(3), "Bo");
  EXPECT_EQ(w.entry_name(4), std::nullopt);
  ASSERT_TRUE(w.map_arrival("M01").has_value());
  EXPECT_EQ(w.map_arrival("M01")->first, (Vec3{1, 2, 3})) << "the first arrival, not the map's spawn";
  // The query's high half, 8, matches the row's second value, and its low half, 2, the high half
  // of 0x00020007; the answer is that value's low half, 7.
  EXPECT_EQ(w.treasure("M01", (8U << 16) | 2U), 7);
  EXPECT_EQ(w.treasure("M01", 1), std::nullopt);
  EXPECT_EQ(w.record(9, true), 7);
}

}  // namespace
}  // namespace lumo::map
