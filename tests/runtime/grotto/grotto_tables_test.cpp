/*
 * Writes tables to bytes, parses them back and compares, then damages the bytes to see what the
 * parsers refuse and which offset they name. The tdata file starts with a 32-bit section count
 * followed by one 32-bit offset per section, low byte first, so section i has its offset at 4 + 4
 * * i; the tests that patch bytes by hand rely on this. Parameter files have no such header: their
 * fixed rows come first and a list of extras may follow.
 */
#include "runtime/grotto/grotto_tables.hpp"

#include <gtest/gtest.h>

#include "support/byte_writer.hpp"
#include "support/tdata_writer.hpp"
#include "tables_fixture.hpp"

namespace lumo::grotto {
namespace {

// Checks mostly look past the first record or field, such as bosses[1] or the third boss of a
// legend, so that a wrong record size shows up as a wrong value.
TEST(GrottoTables, ReadsEverySection) {
  const auto t = Tables::parse(lumo::test::write_tdata(test::full_tables()), "fr");
  ASSERT_TRUE(t) << t.error().to_string();
  EXPECT_EQ(t->lang, "fr");
  EXPECT_EQ(t->boss_ranges, (std::vector<RangeRow>{{0, 255, 1, 2}}));
  ASSERT_EQ(t->bosses.size(), 2U);
  EXPECT_EQ(t->bosses[1].battle, 301);
  EXPECT_EQ(t->bosses[1].weight, 3);
  EXPECT_EQ(t->looks[1].percent, 60);
  EXPECT_EQ(t->rank_words[0].text, test::raw("Dark "));
  EXPECT_EQ(t->styles[0].percent, 50);
  ASSERT_EQ(t->spots.size(), 2U);
  EXPECT_EQ(t->spots[0].code, "ab");
  EXPECT_EQ(t->spots[0].map, 12U);
  EXPECT_EQ(t->spots[0].pos, (glm::vec3{1.5F, 0.0F, -2.0F}));
  ASSERT_EQ(t->place_words.size(), 5U);
  EXPECT_EQ(t->place_words[2].variant, 3);
  EXPECT_EQ(t->place_words[2].text, test::raw("Cave "));
  // Trailing spaces belong to the text and must survive, since these words are pieces of a longer
  // name.
  EXPECT_EQ(t->boss_words[0].text, test::raw("of Ice  "));
  ASSERT_EQ(t->boss_treasures.size(), 1U);
  EXPECT_EQ(t->boss_treasures[0].slots[1], (Treasure{11, 20}));
  ASSERT_EQ(t->legend_treasures.size(), 1U);
  EXPECT_EQ(t->legend_treasures[0].rows[9][0].item, 29);
  ASSERT_EQ(t->legends.size(), 1U);
  EXPECT_EQ(t->legends[0].title, "Old Lair");
  EXPECT_EQ(t->legends[0].bosses[2], 502);
}

TEST(GrottoTables, SectionCountAndOddFields) {
  // The second argument sets the number of sections. 16 is too few, because section 16 counted
  // from 0 is needed; 20 is accepted, so surplus sections do no harm.
  const auto few = Tables::parse(lumo::test::write_tdata(test::full_tables(), 16), "en");
  ASSERT_FALSE(few);
  EXPECT_EQ(few.error().to_string(), "tdata : 16 sections");
  EXPECT_TRUE(Tables::parse(lumo::test::write_tdata(test::full_tables(), 20), "en"));

  auto t = test::full_tables();
  // The explicit length keeps the two zero bytes in the string; built from the literal alone it
  // would end at "ab". The parser has to drop this padding.
  t.spots = {{std::string("ab\0\0", 4), 1, {}}};
  const auto bytes = lumo::test::write_tdata(t);
  const auto read = Tables::parse(bytes, "en");
  ASSERT_TRUE(read) << read.error().to_string();
  EXPECT_EQ(read->spots[0].code, "ab");
}

TEST(GrottoTables, LegendIdTakesItsLowByte) {
  // Written by hand: the writer keeps ids to one byte.
  auto bytes = lumo::test::write_tdata(test::full_tables());
  // Reads the offset of section 16 from the header at byte 68. Three of its four bytes are enough
  // for a file this small.
  const auto off16 = static_cast<std::size_t>(bytes[4 + 16 * 4] | bytes[5 + 16 * 4] << 8 | bytes[6 + 16 * 4] << 16);
  // The id 5 becomes 0x0105, or 261, in the file, and must still be read as 5.
  bytes[off16 + 3] = 0x01;  // the id's high byte
  const auto t = Tables::parse(bytes, "en");
  ASSERT_TRUE(t) << t.error().to_string();
  EXPECT_EQ(t->legends[0].id, 5);
}

TEST(GrottoTables, PartialRecordOfSectionFourteenIsLeftOut) {
  auto t = test::full_tables();
  auto bytes = lumo::test::write_tdata(t);
  // Move section 15 and 16 five bytes later: section 14 now ends in a partial record.
  const auto off = [&](std::size_t i) {
    return static_cast<std::uint32_t>(bytes[4 + 4 * i] | bytes[5 + 4 * i] << 8 | bytes[6 + 4 * i] << 16);
  };
  const std::uint32_t at15 = off(15);
  // The five filler bytes go in where section 15 began. The header lies before that point, so the
  // offsets can still be read and patched where they were.
  bytes.insert(bytes.begin() + at15, 5, 0xEE);
  for (std::size_t i = 15; i <= 16; ++i) {
    // Both offsets grow by the five inserted bytes, otherwise sections 15 and 16 would be read
    // from the filler. Section 14 ends where 15 starts, so it alone becomes longer.
    const std::uint32_t v = off(i) + 5;
    for (std::size_t b = 0; b < 4; ++b) bytes[4 + 4 * i + b] = static_cast<std::uint8_t>(v >> (8 * b));
  }
  const auto r = Tables::parse(bytes, "en");
  ASSERT_TRUE(r) << r.error().to_string();
  EXPECT_EQ(r->boss_treasures.size(), 1U);
  EXPECT_EQ(r->legend_treasures.size(), 1U);
}

// Every prefix of a whole file fails with the offset of the first thing that
// runs past its end, and never reads beyond it.
TEST(GrottoTables, EveryTruncationNamesItsOffset) {
  const auto bytes = lumo::test::write_tdata(test::full_tables());
  std::size_t failures = 0;
  // Starts at the empty file and stops one byte short of the whole, so even the loss of the last
  // byte has to be noticed.
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    const auto r = Tables::parse(cut, "en");
    ASSERT_FALSE(r) << n;
    ++failures;
    const std::string text = r.error().to_string();
    ASSERT_TRUE(text.starts_with("tdata tronqué en 0x")) << text;
    // The offset is printed in hexadecimal after a fixed text, hence the base of 16.
    const auto at = std::stoul(text.substr(std::string("tdata tronqué en 0x").size()), nullptr, 16);
    // A text's length follows two unread bytes: a cut inside them names the length.
    EXPECT_LE(at, n + 2) << n;
  }
  EXPECT_EQ(failures, bytes.size());
  const auto empty = Tables::parse({}, "en");
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().to_string(), "tdata tronqué en 0x0");
  const std::vector<std::uint8_t> three{17, 0, 0};
  // The count needs four bytes and only three are there. The error names 0x3, the first missing
  // byte, and not the start of the field.
  EXPECT_EQ(Tables::parse(three, "en").error().to_string(), "tdata tronqué en 0x3");
}

TEST(GrottoTables, ACountBeyondTheFileAllocatesNothing) {
  lumo::test::ByteWriter w;
  // The count claims over four thousand million sections, but only one offset follows. Reading
  // stops at byte 8, where the second offset should be, so the parser must not reserve memory from
  // the count beforehand.
  w.u32(0xFFFFFFFFU).u32(0);
  const auto r = Tables::parse(w.take(), "en");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().to_string(), "tdata tronqué en 0x8");
}

TEST(GrottoParams, RowsAndExtras) {
  ParamSet set;
  set.rows[0].boss_pick = 2;
  set.rows[98].loot_row = 10;
  // Four different bytes, so a wrong byte order cannot give the right value.
  set.rows[4].a = 0x01020304;
  const auto plain = lumo::test::write_params(set);
  // 99 rows of 24 bytes make 2376. One byte less is refused, while a file of exactly this size has
  // an empty list of extras.
  ASSERT_EQ(plain.size(), 2376U);
  const auto read = parse_params(plain);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->rows[0].boss_pick, 2);
  EXPECT_EQ(read->rows[98].loot_row, 10);
  EXPECT_EQ(read->rows[4].a, 0x01020304U);
  EXPECT_TRUE(read->extras.empty());
  EXPECT_FALSE(parse_params(std::span(plain).first(2375)));

  // A negative value and one above 255 show that the value is signed and wider than a byte.
  set.extras = {{-3, 7}, {400, 9}};
  auto with = lumo::test::write_params(set);
  const auto both = parse_params(with);
  ASSERT_TRUE(both);
  ASSERT_EQ(both->extras.size(), 2U);
  EXPECT_EQ(both->extras[0].value, -3);
  EXPECT_EQ(both->extras[1].flag, 9);
  with.pop_back();  // the last entry's +3 now lies past the end
  // An incomplete extra at the end is dropped without failing the file, unlike a short row.
  EXPECT_EQ(parse_params(with)->extras.size(), 1U);
}

}  // namespace
}  // namespace lumo::grotto
