/*
 * Tests CRC-32, the GPC1 and GPC2 parsers, and archive::files on top of them. Writers build small
 * archives, and the error tests then overwrite a few bytes to reach one failure at a time. GPC2
 * keeps its table and names behind compression headers and compares the stored hash with the
 * CRC-32 of the name, while GPC1 reports the hash as it finds it. For NARC and GPC2,
 * archive::files also unwraps members and records which compression it removed.
 */
#include "formats/gpc.hpp"

#include <gtest/gtest.h>

#include "formats/crc32.hpp"
#include "support/byte_writer.hpp"
#include "support/prefixes.hpp"
#include "support/rom_writer.hpp"

namespace lumo::formats {
namespace {

using compression::CorvanMethod;
using compression::NintendoKind;
using test::ByteVec;

// A literal passed here ends at its first zero byte, because string_view measures it as a C
// string.
ByteVec bytes_of(std::string_view s) { return {s.begin(), s.end()}; }
std::string text(Bytes b) { return {b.begin(), b.end()}; }

// An LZ10 stream of only literals (at most 8 bytes) behind the Nintendo header.
ByteVec lz10_literals(std::string_view s) {
  // The last 0x00 is the flag byte: eight clear bits announce eight literals. A ninth character
  // would be taken for the next flag byte, and an empty string would write size 0, which means an
  // extended header.
  ByteVec out = {0x10, static_cast<std::uint8_t>(s.size()), 0, 0, 0x00};
  out.insert(out.end(), s.begin(), s.end());
  return out;
}

TEST(Crc32, KnownValues) {
  EXPECT_EQ(crc32({}), 0u);
  EXPECT_EQ(crc32(bytes_of("123456789")), 0xCBF43926u);
}

TEST(Gpc2, ListsEntriesWithCheckedNames) {
  const auto archive = test::Gpc2Writer().file("a.bin", bytes_of("alpha")).file("dir/b", bytes_of("be")).build();
  const auto files = gpc2::parse(archive).value();
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].name, "a.bin");
  EXPECT_EQ(text(files[0].data), "alpha");
  EXPECT_EQ(files[0].hash, crc32(bytes_of("a.bin")));
  EXPECT_EQ(files[1].name, "dir/b");
  EXPECT_EQ(text(files[1].data), "be");
  test::expect_prefixes_fail(archive, [](Bytes d) { return gpc2::parse(d); });
}

TEST(Gpc2, CountKeepsTwelveBitsAndEmptyNameMatchesCrcZero) {
  // Hand-made: one entry named "" (CRC 0) whose data is 2 bytes at the data area.
  test::ByteWriter rows;
  // The twelve bytes of a row start with the hash; the 2 is the size of the data.
  rows.u32(0).u16(0).u8(0).u8(0).u16(2).u8(0).u8(0);
  const auto table = test::corvan_header(0, 12, rows.data());
  const auto names = test::corvan_header(0, 1, {0});
  test::ByteWriter w;
  // The count 0xF001 keeps only its low twelve bits, giving 1. The three positions count 4-byte
  // units: 3, 8 and 10 place the table at 12, the names at 32 and the data at 40, which the
  // padding below must match.
  w.tag("GPC2").u16(0xF001).u16(3).u16(8).u16(10);
  w.pad_to(12).bytes(table).pad_to(32).bytes(names).pad_to(40).tag("ok");
  const auto files = gpc2::parse(w.data()).value();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].name, "");
  EXPECT_EQ(text(files[0].data), "ok");
}

TEST(Gpc2, Errors) {
  EXPECT_EQ(gpc2::parse(bytes_of("GPC")).error().message(), "signature GPC2 absente");
  // The signature is complete here, so the failure moves to the two-byte count at offset 4, of
  // which one byte exists.
  EXPECT_EQ(*gpc2::parse(bytes_of("GPC2\x01")).error().out_of_bounds(), (OutOfBounds{4, 2, 5}));
  // The table offset beyond the archive decompresses nothing.
  test::ByteWriter far;
  // 0x100 units is byte 1024 of a 12-byte archive, so the decompressor gets an empty slice and
  // misses its own 4-byte header at offset 0.
  far.tag("GPC2").u16(1).u16(0x100).u16(0).u16(0);
  EXPECT_EQ(*gpc2::parse(far.data()).error().out_of_bounds(), (OutOfBounds{0, 4, 0}));

  auto good = test::Gpc2Writer().file("name", bytes_of("data")).build();
  // The stored hash is the first word of the (plain) table after its header.
  const std::size_t table = std::size_t{good[6]} * 4 + 4;
  auto bad_hash = good;
  // Lowest byte first, CD AB 00 00 reads as 0x0000abcd, the value in the message.
  bad_hash[table] = 0xCD;
  bad_hash[table + 1] = 0xAB;
  bad_hash[table + 2] = 0;
  bad_hash[table + 3] = 0;
  EXPECT_EQ(gpc2::parse(bad_hash).error().message(), "GPC2 : le hash 0000abcd ne correspond pas au nom name");
  auto bad_name = good;
  bad_name[table + 7] = 0x40;
  EXPECT_EQ(gpc2::parse(bad_name).error().message(), "GPC2 : nom 0 hors de la table");
  auto few_rows = good;
  // Two rows need 24 bytes, but the table still unpacks to 12.
  few_rows[4] = 2;
  EXPECT_EQ(gpc2::parse(few_rows).error().message(), "GPC2 : table de 12 octets pour 2 fichiers");
  auto far_data = good;
  far_data[table + 10] = 1;  // size + 65536
  EXPECT_NE(gpc2::parse(far_data).error().out_of_bounds(), nullptr);
}

TEST(Gpc1, ListsEntriesAsStored) {
  const auto archive = test::Gpc1Writer().file("x", bytes_of("ex"), 7).file("y.bin", bytes_of("why")).build();
  const auto files = gpc1::parse(archive).value();
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].name, "x");
  EXPECT_EQ(files[0].hash, 7u) << "kept, not checked";
  EXPECT_EQ(text(files[1].data), "why");
}

TEST(Gpc1, Errors) {
  EXPECT_EQ(gpc1::parse(bytes_of("GPC2")).error().message(), "signature GPC1 absente");
  // Whatever the length from 6 to 9, the error names the two-byte field at offset 8, so the header
  // must fail before the filler is used as a count of rows.
  for (std::size_t n = 6; n <= 9; ++n) {
    const auto cut = ByteVec(n, 0x47);
    auto data = cut;
    data[0] = 'G', data[1] = 'P', data[2] = 'C', data[3] = '1';
    EXPECT_EQ(*gpc1::parse(data).error().out_of_bounds(), (OutOfBounds{8, 2, n}));
  }
  auto good = test::Gpc1Writer().file("name", bytes_of("data")).build();
  auto far_name = good;
  far_name[20 + 7] = 0xFF;
  far_name[8] = 0xFF;  // name area far past the end
  EXPECT_EQ(gpc1::parse(far_name).error().message(), "GPC1 : nom 0 hors du fichier");
  auto far_data = good;
  far_data[20 + 8] = 0xFF;
  EXPECT_EQ(gpc1::parse(far_data).error().message(), "GPC1 : fichier name hors du fichier");
  // Rows start at 20: the hash fits in bytes 20 to 23, and the four-byte field at 24 has a single
  // byte left.
  const ByteVec short_row(good.begin(), good.begin() + 25);
  EXPECT_EQ(*gpc1::parse(short_row).error().out_of_bounds(), (OutOfBounds{24, 4, 25}));
}

TEST(Archive, NarcMembersAreNamedAndUnwrapped) {
  // The stream itself is valid: the flag byte and three literals use 4 bytes of payload. With the
  // spare bytes the payload is 8, and the member must come back whole, header included.
  auto spare = lz10_literals("abc");
  spare.insert(spare.end(), {0, 0, 0, 0});  // four spare bytes: not believed
  ByteVec narc = test::NarcWriter()
                     .file(lz10_literals("packed"))
                     .file(bytes_of("plain"))
                     .file(spare)
                     .file(bytes_of("x"))
                     .file(bytes_of("y"))
                     .file(bytes_of("z"))
                     .file(bytes_of("w"))
                     .file(bytes_of("seven"))
                     .build();
  const auto files = archive::files(Container::Narc, narc).value();
  ASSERT_EQ(files.size(), 8u);
  EXPECT_EQ(files[0].path, "0000.bin");
  EXPECT_EQ(text(files[0].data), "packed");
  EXPECT_EQ(files[0].compression, compression::Compression{NintendoKind::Lz10});
  EXPECT_EQ(text(files[1].data), "plain");
  EXPECT_EQ(files[1].compression, std::nullopt);
  EXPECT_EQ(files[2].data, spare);
  EXPECT_EQ(files[2].compression, std::nullopt);
  EXPECT_EQ(files[7].path, "0007.bin");

  // A name stored in the archive replaces the numbered path.
  const auto named = archive::files(0, test::NarcWriter().file("d/n.bin", bytes_of("q")).build()).value();
  EXPECT_EQ(named[0].path, "d/n.bin");
}

TEST(Archive, Gpc2MembersLoseTheMakersHeaderGpc1MembersStayAsStored) {
  const auto stored = test::corvan_header(0, 5, bytes_of("hello"));
  const auto gpc2 = test::Gpc2Writer().file("s", stored).file("raw", bytes_of("\x07")).build();
  const auto files = archive::files(Container::Gpc2, gpc2).value();
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(text(files[0].data), "hello");
  // CorvanMethod::None still means a header was found and removed; nullopt means the member was
  // left as stored. The one-byte member below is too short for the 4-byte header, so it takes the
  // second path.
  EXPECT_EQ(files[0].compression, compression::Compression{CorvanMethod::None});
  EXPECT_EQ(text(files[1].data), "\x07");
  EXPECT_EQ(files[1].compression, std::nullopt);

  const auto gpc1 = test::Gpc1Writer().file("s", stored).build();
  // Both kind numbers must list the GPC1 archive, with the member's header left in place, whereas
  // Container::Gpc2 insists on its own signature.
  for (const std::uint32_t kind : {2u, 9u}) {
    const auto listed = archive::files(kind, gpc1).value();
    EXPECT_EQ(listed[0].data, stored);
    EXPECT_EQ(listed[0].compression, std::nullopt);
  }
  EXPECT_EQ(archive::files(Container::Gpc2, gpc1).error().message(), "signature GPC2 absente");
}

}  // namespace
}  // namespace lumo::formats
