/*
 * Checks the reading and writing of cfgbin tables: a 16-byte header, a run of entries with typed
 * values, and a table of NUL-terminated strings that the values point into. golden_file() spells
 * out such a file by hand and golden_table() holds the same content as objects; parse() and
 * to_bytes() must turn each into the other. Other round trips start from tables in memory, while
 * the broken inputs come from CfgBinWriter, bare headers or cut files. Errors are compared down to
 * the offset, so the order of the checks in parse() is part of what is tested.
 */
#include "formats/cfgbin.hpp"

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "support/byte_writer.hpp"
#include "support/cfgbin_writer.hpp"
#include "support/prefixes.hpp"

namespace lumo::formats {
namespace {

using cfgbin::Float;
using cfgbin::Int;
using cfgbin::Str;
using cfgbin::Value;
using test::raw_float;
using test::raw_int;
using test::raw_str;

std::vector<std::uint8_t> bytes_of(std::string_view s) { return {s.begin(), s.end()}; }
Value str(std::string_view s) { return Str{bytes_of(s)}; }
// No string at all, stored as 0xFFFFFFFF. It is not the same value as str(""), which is present
// and empty.
Value absent() { return Str{}; }

// Three entries written out field by field: 4 values (one code byte), 5 values
// (two code bytes and three bytes of padding), none (one byte of padding), then
// padding to 16 and a string table of "abc" and the empty string.
std::vector<std::uint8_t> golden_file() {
  // Each value has a 2-bit type code, four to a byte, lowest bits first: 0 for a string, 1 for an
  // integer, 2 for a float. Padding of 0xFF after the code bytes brings the values to a multiple
  // of 4.
  test::ByteWriter w;
  // The words are the number of entries, the offset of the string table, its length without
  // padding, and the number of distinct strings.
  w.u32(3).u32(0x50).u32(5).u32(2);
  // id 0x64: Int 7, Float 1.5, Str "abc", no string. Codes 1 | 2 << 2.
  w.u16(0x64).u8(4).u8(0x09);
  // A value is one 32-bit word: an integer as it is, a float by its bits, a string by its offset
  // in the string table.
  w.u32(7).u32(0x3FC00000).u32(0).u32(0xFFFFFFFF);
  // id 0x65: Str "abc", Str "", Int 0xFFFFFFFF, Float -0.0, Int 2. Codes 1 << 4 | 2 << 6, then 1.
  w.u16(0x65).u8(5).u8(0x90).u8(0x01).bytes({0xFF, 0xFF, 0xFF});
  // 0xFFFFFFFF is an ordinary integer here, because the type code decides and not the word.
  // 0x80000000 is -0.0, whose sign has to survive.
  w.u32(0).u32(4).u32(0xFFFFFFFF).u32(0x80000000).u32(2);
  // id 0x66: no values.
  w.u16(0x66).u8(0).u8(0xFF);
  // The entries take 20 + 28 + 4 = 52 bytes after the 16 of the header and end at 68, so 12 bytes
  // of padding reach 0x50.
  w.fill(12, 0xFF);
  // "abc" and its NUL take offsets 0 to 3 and the empty string is the NUL at 4, which gives the
  // length of 5 in the header.
  w.tag("abc").u8(0).u8(0);
  w.fill(11, 0xFF);
  return w.take();
}

CfgBin golden_table() {
  return CfgBin{{
      Entry{0x64, {Int{7}, Float{1.5F}, str("abc"), absent()}},
      Entry{0x65, {str("abc"), str(""), Int{0xFFFFFFFF}, Float{-0.0F}, Int{2}}},
      Entry{0x66, {}},
  }};
}

TEST(CfgBin, ReadsAndWritesTheGoldenFile) {
  const auto file = golden_file();
  ASSERT_EQ(file.size(), 96u);
  const auto table = CfgBin::parse(file);
  ASSERT_TRUE(table) << table.error().message();
  EXPECT_EQ(*table, golden_table());
  const auto& empty = std::get<Str>(table->entries[1].values[1]);
  ASSERT_TRUE(empty.bytes.has_value()) << "a pointer to an empty string is a present, empty string";
  EXPECT_TRUE(empty.bytes->empty());

  const auto written = golden_table().to_bytes();
  ASSERT_TRUE(written) << written.error().message();
  EXPECT_EQ(*written, file);
}

TEST(CfgBin, EmptyTable) {
  // Without entries or strings the string table offset still has to be valid: it points just
  // behind the header, at 16, with a length of 0.
  const std::vector<std::uint8_t> file = {0, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const auto table = CfgBin::parse(file);
  ASSERT_TRUE(table) << table.error().message();
  EXPECT_TRUE(table->entries.empty());
  EXPECT_EQ(CfgBin{}.to_bytes().value(), file);
}

// One entry with n equal values, used to reach the limits of the code bytes and of the one-byte
// value count.
CfgBin with_values(std::size_t n, const Value& v) { return CfgBin{{Entry{1, std::vector<Value>(n, v)}}}; }

TEST(CfgBin, TablesRoundTrip) {
  // A NaN is not equal to itself as a plain float, so the comparison after the round trip needs a
  // Float equality that accepts it.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<std::uint8_t> high = {0x82, 0xA0, 0xFF, '<', '#'};
  const struct {
    const char* name;
    CfgBin table;
  } cases[] = {
      {"entry without values", CfgBin{{Entry{0xFFFF, {}}}}},
      {"four values, one code byte", with_values(4, Float{2.0F})},
      {"five values, two code bytes", with_values(5, Int{0x12345678})},
      {"255 values, the most an entry holds", with_values(255, str("x"))},
      {"NaN and infinity keep their bits",
       CfgBin{{Entry{2, {Float{nan}, Float{-std::numeric_limits<float>::infinity()}, Float{1e-40F}}}}}},
      {"strings shared between entries", CfgBin{{Entry{1, {str("a"), str("b")}}, Entry{2, {str("b"), str("a")}}}}},
      {"bytes of any value but NUL", CfgBin{{Entry{3, {Str{high}, absent(), str("")}}}}},
      {"a string that is the tail of another", CfgBin{{Entry{4, {str("cdef"), str("ef"), str("")}}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto bytes = c.table.to_bytes();
    ASSERT_TRUE(bytes) << bytes.error().message();
    // The padding after the string table brings the whole file to a multiple of 16.
    EXPECT_EQ(bytes->size() % 16, 0u);
    const auto back = CfgBin::parse(*bytes);
    ASSERT_TRUE(back) << back.error().message();
    EXPECT_EQ(*back, c.table);
    EXPECT_EQ(back->to_bytes().value(), *bytes) << "a table read from a file writes back the same bytes";
  }
}

TEST(CfgBin, EqualStringsAreStoredOnce) {
  const CfgBin table{{Entry{1, {str("Slime"), str("Drake")}}, Entry{2, {str("Slime"), absent(), str("")}}}};
  const auto bytes = table.to_bytes().value();
  // 16 of header, 16 + 4 bytes of entries, padding to 48, then "Slime\0Drake\0\0".
  ASSERT_EQ(bytes.size(), 64u);
  // The first entry starts at 16 with its values at 20 and 24; the second starts at 28 with its
  // values at 32, 36 and 40. The entries end at 44, and padding takes the string table to 48.
  EXPECT_EQ(read_u32(bytes, 4).value(), 48u);
  // "Slime" and "Drake" take 6 bytes each with their NUL, and the empty string takes one more: 6 +
  // 6 + 1 = 13. The padding up to 64 is not counted.
  EXPECT_EQ(read_u32(bytes, 8).value(), 13u);
  EXPECT_EQ(read_u32(bytes, 12).value(), 3u) << "distinct strings, the empty one included";
  EXPECT_EQ(read_u32(bytes, 20).value(), 0u);
  EXPECT_EQ(read_u32(bytes, 24).value(), 6u);
  EXPECT_EQ(read_u32(bytes, 32).value(), 0u) << "the second \"Slime\" shares the first one's offset";
  EXPECT_EQ(read_u32(bytes, 36).value(), 0xFFFFFFFFu);
  EXPECT_EQ(read_u32(bytes, 40).value(), 12u) << "an empty string points at its own NUL";
}

TEST(CfgBin, WritingRefusesWhatWouldReadBackDifferently) {
  // The value count is one byte, so 256 does not fit. A NUL inside a string would end it early on
  // reading: 'a', 0, 'b' would come back as "a". The message gives the entry's index and id, and
  // for a string also the index of the value.
  const struct {
    const char* name;
    CfgBin table;
    const char* message;
  } cases[] = {
      {"256 values", CfgBin{{Entry{7, {}}, Entry{0x1A, std::vector<Value>(256, Int{0})}}},
       "cfgbin : entrée 1 (id 0x1a) : 256 valeurs, au plus 255"},
      {"a NUL inside a string", CfgBin{{Entry{0x64, {Int{0}, Str{std::vector<std::uint8_t>{'a', 0, 'b'}}}}}},
       "cfgbin : entrée 0 (id 0x64), valeur 1 : chaîne contenant un octet nul"},
      {"a lone NUL", CfgBin{{Entry{2, {Str{std::vector<std::uint8_t>{0}}}}}},
       "cfgbin : entrée 0 (id 0x2), valeur 0 : chaîne contenant un octet nul"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto bytes = c.table.to_bytes();
    ASSERT_FALSE(bytes);
    ASSERT_NE(bytes.error().invalid(), nullptr);
    EXPECT_EQ(bytes.error().message(), c.message);
  }
}

TEST(CfgBin, StringAt) {
  // Offset 1 starts in the middle of a string and reads its tail, and 2 and 3 each sit on a NUL.
  // From 4 on no NUL follows. Offset 5 equals the size and still counts as unterminated; 6 is the
  // first that lies outside the table.
  const std::vector<std::uint8_t> area = {'a', 'b', 0, 0, 'c'};
  const struct {
    std::uint64_t offset;
    const char* text;     // the string found, or nullptr
    const char* message;  // the error otherwise
  } cases[] = {
      {0, "ab", nullptr},
      {1, "b", nullptr},
      {2, "", nullptr},
      {3, "", nullptr},
      {4, nullptr, "chaîne non terminée (0x4)"},
      {5, nullptr, "chaîne non terminée (0x5)"},
      {6, nullptr, "chaîne hors table (0x6)"},
      {std::numeric_limits<std::uint64_t>::max(), nullptr, "chaîne hors table (0xffffffffffffffff)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offset);
    const auto s = cfgbin::string_at(area, c.offset);
    if (c.text != nullptr) {
      ASSERT_TRUE(s) << s.error().message();
      EXPECT_EQ(std::string(s->begin(), s->end()), c.text);
      // For an empty string the test makes no demand on where the result points.
      if (!s->empty()) {
        EXPECT_EQ(s->data(), area.data() + c.offset) << "borrowed from the area";
      }
    } else {
      ASSERT_FALSE(s);
      EXPECT_EQ(s.error().message(), c.message);
    }
  }
  EXPECT_EQ(CfgBin::string(area, 1).value().size(), 1u);
}

std::vector<std::uint8_t> header_only(std::uint32_t count, std::uint32_t offset, std::uint32_t length,
                                      std::size_t extra) {
  // A header whose fourth word is 0, followed by zero bytes in the place of entries and strings.
  // Nothing is adjusted, so the offset and length may contradict the size of the file.
  test::ByteWriter w;
  w.u32(count).u32(offset).u32(length).u32(0).fill(extra, 0);
  return w.take();
}

std::vector<std::uint8_t> cut(std::vector<std::uint8_t> file, std::size_t size) {
  // Keeps the first size bytes. A size above the file's own would append zeros instead of cutting.
  file.resize(size);
  return file;
}

TEST(CfgBin, BrokenTablesNameTheirFault) {
  // The string takes offsets 0 to 3 of a 4-byte table. A delta of 4 lands on the table's end and a
  // delta of 5 past it, which are two different errors.
  const auto one_string = [](std::uint32_t offset_delta) {
    test::CfgBinWriter w;
    const auto at = w.string("abc");
    w.entry(1, {raw_int(1), raw_str(at + offset_delta)});
    return w.build();
  };
  const auto header = golden_file();
  // The header words are checked first, then the place of the string table (at least 16 and a
  // multiple of 16), then its range, then the entries. So 0xFFFFFFF0, a multiple of 16, fails on
  // its range even with length 0. The cut files put the table at 16 so that the header passes, and
  // their missing bytes are reported before the overlap with the table. Between entries and table
  // the 12 bytes of the golden file pass, while gaps of 16 and 24 are refused.
  const struct {
    const char* name;
    std::vector<std::uint8_t> file;
    ReadError error;
  } cases[] = {
      {"no bytes", {}, OutOfBounds{0, 4, 0}},
      {"three bytes", cut(header, 3), OutOfBounds{0, 4, 3}},
      {"no string table offset", cut(header, 7), OutOfBounds{4, 4, 7}},
      {"no string table length", cut(header, 11), OutOfBounds{8, 4, 11}},
      {"string table at 0", header_only(0, 0, 0, 0), Invalid{"cfgbin : table des chaînes mal placée (0x0)"}},
      {"string table at 8", header_only(0, 8, 0, 0), Invalid{"cfgbin : table des chaînes mal placée (0x8)"}},
      {"string table at 24", header_only(0, 24, 0, 16), Invalid{"cfgbin : table des chaînes mal placée (0x18)"}},
      {"string table past the end", header_only(0, 16, 1, 0), OutOfBounds{16, 1, 16}},
      {"string table offset past the end", header_only(0, 0xFFFFFFF0, 0, 0), OutOfBounds{0xFFFFFFF0, 0, 16}},
      {"huge length", header_only(0, 16, 0xFFFFFFFF, 4), OutOfBounds{16, 0xFFFFFFFF, 20}},
      {"no entry id", header_only(1, 16, 0, 1), OutOfBounds{16, 2, 17}},
      {"no value count", header_only(0xFFFFFFFF, 16, 0, 2), OutOfBounds{18, 1, 18}},
      {"no code bytes", cut(test::CfgBinWriter().entry(1, std::vector(5, raw_int(0))).table_offset(16).build(), 20),
       OutOfBounds{19, 2, 20}},
      {"no value", cut(test::CfgBinWriter().entry(1, {raw_int(0), raw_int(1)}).table_offset(16).build(), 22),
       OutOfBounds{20, 4, 22}},
      {"type code 3", test::CfgBinWriter().entry(1, {raw_int(1), {3, 0}}).build(),
       Invalid{"cfgbin : type de valeur inconnu 3"}},
      {"string at the table's end", one_string(4), Invalid{"chaîne non terminée (0x4)"}},
      {"string past the table", one_string(5), Invalid{"chaîne hors table (0x5)"}},
      {"string into the padding", test::CfgBinWriter().entry(1, {raw_str(0)}).string_bytes({'a', 'b'}).build(),
       Invalid{"chaîne non terminée (0x0)"}},
      {"entries over the string table", test::CfgBinWriter().entry(1, {}).table_offset(16).table_length(0).build(),
       Invalid{"cfgbin : les entrées débordent sur la table des chaînes"}},
      // The third entry is read from the padding: 255 values, whose 64 code bytes do not fit.
      {"count beyond the entries", test::CfgBinWriter().entry(1, {raw_int(0)}).entry(2, {}).count(3).build(),
       OutOfBounds{31, 64, 32}},
      {"bytes after the entries", test::CfgBinWriter().entry(1, {raw_float(1.0F)}).gap(24).build(),
       Invalid{"cfgbin : 0x18 octets inexpliqués après les entrées"}},
      {"count below the entries", test::CfgBinWriter().entry(1, {raw_int(0)}).count(0).build(),
       Invalid{"cfgbin : 0x10 octets inexpliqués après les entrées"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto table = CfgBin::parse(c.file);
    ASSERT_FALSE(table) << "accepted";
    EXPECT_EQ(table.error(), c.error) << table.error().message();
  }
}

TEST(CfgBin, EveryTruncatedFileFails) {
  // The padding after the string table is not needed: the file ends with the table's last NUL at 85.
  auto file = golden_file();
  file.resize(85);
  // The shortened file must still parse before its prefixes are tried; otherwise they could fail
  // for the same reason as the whole and prove nothing.
  EXPECT_EQ(CfgBin::parse(file).value(), golden_table());
  test::expect_prefixes_fail(file, [](Bytes b) { return CfgBin::parse(b); });
}

TEST(CfgBin, AbsentStringNeedsNoStringTable) {
  // The string table is empty here, so looking up any offset would fail. 0xFFFFFFFF has to be
  // taken as "no string" before a lookup.
  const auto file = test::CfgBinWriter().entry(9, {raw_str(0xFFFFFFFF), raw_int(3)}).build();
  EXPECT_EQ(CfgBin::parse(file).value(), (CfgBin{{Entry{9, {absent(), Int{3}}}}}));
}

}  // namespace
}  // namespace lumo::formats
