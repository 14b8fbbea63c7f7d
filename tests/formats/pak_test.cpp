/*
 * Checks read_pak_index, which turns the bytes of an asset pack into a map from file name to
 * offset and size, on packs it must accept and packs it must refuse. One pack is spelled out byte
 * by byte to pin the layout, while packs built by PakWriter cover the rest. Refused packs are
 * compared by their full message, so rewording an error in the reader means changing the text
 * expected here too.
 */
#include "formats/pak.hpp"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/byte_writer.hpp"
#include "support/pak_writer.hpp"
#include "support/prefixes.hpp"

namespace lumo::formats {
namespace {

using test::PakWriter;

TEST(Pak, ReadsAHandWrittenIndex) {
  test::ByteWriter w;
  // The header takes 4 + 4 + 4 + 8 = 20 bytes and ends with the index length. A row is a 2-byte
  // name length, the name and two 8-byte numbers, so the rows take 23 + 21 = 44 bytes and the data
  // starts at 20 + 44 = 64.
  w.tag("LMOP").u32(1).u32(2).u64(2 + 5 + 16 + 2 + 3 + 16);
  w.u16(5).tag("b/c.x").u64(64).u64(2);
  // The name length counts bytes, not characters: the accented letter takes two, so this name is 3
  // long.
  w.u16(3).tag("\xC3\xA9t").u64(64).u64(0);
  w.pad_to(64, 0xEE).bytes({1, 2});
  const auto index = read_pak_index(w.data());
  ASSERT_TRUE(index) << index.error().message();
  EXPECT_EQ(*index, (PakIndex{{"b/c.x", {64, 2}}, {"\xC3\xA9t", {64, 0}}}));
}

TEST(Pak, WriterAndReaderAgree) {
  const auto pack = PakWriter()
                        .file("data/z.bin", {1, 2, 3})
                        .file("data/a.narc", {4})
                        .file("", {})
                        .file("data/\xC3\xA9quipe.bin", {5, 6})
                        .build();
  const auto index = read_pak_index(pack);
  ASSERT_TRUE(index) << index.error().message();
  ASSERT_EQ(index->size(), 4u);
  // The files hold 3 + 1 + 0 + 2 = 6 bytes, laid down at the pack's end in the order of the file
  // calls, not in name order.
  const auto begin = pack.size() - 6;
  EXPECT_EQ(index->at("data/z.bin"), (PakEntry{begin, 3}));
  EXPECT_EQ(index->at("data/a.narc"), (PakEntry{begin + 3, 1}));
  EXPECT_EQ(index->at(""), (PakEntry{begin + 4, 0})) << "an empty name maps the empty text";
  EXPECT_EQ(index->at("data/\xC3\xA9quipe.bin"), (PakEntry{begin + 4, 2}));
  EXPECT_EQ(index->begin()->first, "") << "names in byte-wise order";
  EXPECT_EQ(index->rbegin()->first, "data/\xC3\xA9quipe.bin") << "bytes above 0x7F sort last";
}

TEST(Pak, LaterRowsWinAndTheRestIsNotExamined) {
  // The extra row repeats the name "a" and points at the 4 signature bytes, which shows that a
  // repeated name is no error and that offsets count from the pack's start.
  const auto dup = PakWriter().file("a", {1, 2}).file("b", {3}).row("a", 0, 4).build();
  EXPECT_EQ(read_pak_index(dup).value().at("a"), (PakEntry{0, 4}));

  // Overlaps, rows pointing at the header, bytes after the index and a wrong
  // index length are all accepted.
  auto loose = PakWriter().row("x", 0, 20).row("y", 10, 20).build();
  // Byte 12 is the low byte of the index length, which two 19-byte rows make 38. The reader goes
  // by the row count, so the wrong length has no effect.
  loose[12] = 0xFF;
  loose.insert(loose.end(), {9, 9, 9});
  EXPECT_EQ(read_pak_index(loose).value().size(), 2u);

  auto empty = PakWriter().build();
  ASSERT_EQ(empty.size(), 20u);
  // Cutting 20 bytes to 12 removes the index length. That is accepted only because the count is 0;
  // the same cut with one row is refused in the table below.
  empty.resize(12);
  EXPECT_TRUE(read_pak_index(empty).value().empty()) << "a 12-byte pack of no entries";
  empty.insert(empty.end(), {0xFF, 0xFF, 0xFF});
  EXPECT_TRUE(read_pak_index(empty).value().empty()) << "count 0 ignores what follows";

  // The header and one row take 20 + 2 + 3 + 16 = 41 bytes, so offset 41 is the first position
  // past the pack, allowed for a size of 0.
  const auto at_end = PakWriter().row("end", 41, 0).build();
  ASSERT_EQ(at_end.size(), 41u);
  EXPECT_EQ(read_pak_index(at_end).value().at("end"), (PakEntry{41, 0})) << "an empty entry at the pack's end";
}

// Takes the pack by value, so the caller's copy stays as it was and calls can be nested to change
// several bytes. The position must lie inside the pack.
std::vector<std::uint8_t> with(std::vector<std::uint8_t> pack, std::size_t at, std::uint8_t value) {
  pack[at] = value;
  return pack;
}

std::vector<std::uint8_t> cut(std::vector<std::uint8_t> pack, std::size_t size) {
  pack.resize(size);
  return pack;
}

TEST(Pak, BrokenPacksNameTheirFault) {
  // This pack is 44 bytes: count at 8, index length at 12, name length at 20, name at 22, offset
  // at 25, size at 33 and data at 41. The cut sizes and patched positions below are chosen from
  // that map; cutting to 40, for example, leaves 7 of the 8 size bytes.
  const auto good = PakWriter().file("a/b", {1, 2, 3}).build();
  // Added in 64 bits, max + 2 wraps to 1, which would look like an end inside the pack. Both
  // orders of the large and small number must be refused.
  const auto max = std::numeric_limits<std::uint64_t>::max();
  const struct {
    const char* name;
    std::vector<std::uint8_t> pack;
    const char* message;
  } cases[] = {
      {"nothing", {}, "paquet d'assets : signature absente"},
      {"three bytes of the magic", cut(good, 3), "paquet d'assets : signature absente"},
      {"another magic", with(good, 3, 'Q'), "paquet d'assets : signature absente"},
      {"no version", cut(good, 7), "paquet d'assets : version inconnue"},
      {"version 2", PakWriter().version(2).file("a", {1}).build(), "paquet d'assets : version inconnue"},
      {"version 0", PakWriter().version(0).build(), "paquet d'assets : version inconnue"},
      {"no count", cut(good, 11), "paquet d'assets tronqué"},
      {"12 bytes and one row", cut(good, 12), "index tronqué"},
      {"half a name length", cut(good, 21), "index tronqué"},
      {"name cut", cut(good, 24), "index tronqué"},
      {"offset cut", cut(good, 26), "index tronqué"},
      {"size cut", cut(good, 40), "index tronqué"},
      {"more rows than written", with(good, 8, 2), "index tronqué"},
      {"huge count", with(with(good, 11, 0xFF), 8, 0xFF), "index tronqué"},
      {"name not UTF-8", with(good, 23, 0xFF), "chemin non UTF-8"},
      {"name of a lone continuation byte", PakWriter().row("\x80", 0, 0).build(), "chemin non UTF-8"},
      {"one byte past the end", PakWriter().row("data/a", 12, 33).build(), "paquet d'assets : data/a hors du fichier"},
      {"entry bytes cut", cut(good, good.size() - 1), "paquet d'assets : a/b hors du fichier"},
      {"offset and size wrap around", PakWriter().row("w", max, 2).build(), "paquet d'assets : w hors du fichier"},
      {"size wraps around", PakWriter().row("w", 2, max).build(), "paquet d'assets : w hors du fichier"},
      {"a later row fails", PakWriter().file("ok", {1}).row("bad", 0, 1000).build(),
       "paquet d'assets : bad hors du fichier"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto index = read_pak_index(c.pack);
    ASSERT_FALSE(index) << "accepted";
    ASSERT_NE(index.error().invalid(), nullptr) << "every failure is Invalid";
    EXPECT_EQ(index.error().message(), c.message);
  }
}

TEST(Pak, EveryTruncatedPackFails) {
  const auto pack = PakWriter().file("a", {1}).file("b/c", {2, 3}).build();
  // The last data byte belongs to b/c, so even a prefix only one byte short leaves an entry
  // reaching outside it.
  test::expect_prefixes_fail(pack, [](Bytes b) { return read_pak_index(b); });
}

}  // namespace
}  // namespace lumo::formats
