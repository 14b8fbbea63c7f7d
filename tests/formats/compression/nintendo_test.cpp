/*
 * Checks decompress_nintendo with fixed byte strings, which pin the header layout and the exact
 * errors, and with writer-made files, which must come back unchanged. The first byte gives the
 * kind and the next three the size, lowest byte first; a size of 0 moves the real size into four
 * more bytes. Results keep the payload length apart from the part the decoder used, so trailing
 * bytes stay visible.
 */
#include "formats/compression/nintendo.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/compression_writer.hpp"

namespace lumo::formats::compression {
namespace {

using Buf = std::vector<std::uint8_t>;

TEST(Nintendo, ReadsTheTypeHeader) {
  struct Case {
    const char* name;
    Buf data;
    std::string bytes;
    std::uint64_t consumed;
    NintendoKind kind;
    std::uint64_t payload_len;
  };
  // The first case has 13 bytes: 4 of header leave a payload of 9, of which the tree and one code
  // word use 8. In the LZ11 case, flag byte 0x20 makes the third token a back-reference, and 0x20
  // 0x01 copies 2 + 1 = 3 bytes from 1 + 1 = 2 back, turning "ab" into "ababa".
  const Case cases[] = {
      {"Huffman 8-bit, one spare byte",
       {0x28, 0x04, 0x00, 0x00, 0x01, 0xC0, 'A', 'B', 0x00, 0x00, 0x00, 0x60, 0xEE},
       "ABBA",
       8,
       NintendoKind::Huffman8,
       9},
      {"extended header", {0x30, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x80, 'z'}, "zzz", 2, NintendoKind::Rle, 2},
      {"extended header, size 0", {0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, "", 0, NintendoKind::Lz10, 0},
      {"LZ11", {0x11, 0x05, 0x00, 0x00, 0x20, 'a', 'b', 0x20, 0x01}, "ababa", 5, NintendoKind::Lz11, 5},
      {"Huffman 4-bit",
       {0x24, 0x01, 0x00, 0x00, 0x01, 0xC0, 0x03, 0x0A, 0x00, 0x00, 0x00, 0x40},
       "\xA3",
       8,
       NintendoKind::Huffman4,
       8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = decompress_nintendo(c.data);
    ASSERT_TRUE(r.has_value()) << r.error().message();
    // Conversion to an unsigned byte is modulo 256, so "\xA3" compares as 0xA3 even where char is
    // signed.
    EXPECT_EQ(r->bytes, Buf(c.bytes.begin(), c.bytes.end()));
    EXPECT_EQ(r->consumed, c.consumed);
    EXPECT_EQ(r->kind, c.kind);
    EXPECT_EQ(r->payload_len, c.payload_len);
  }
}

TEST(Nintendo, RefusesBadHeaders) {
  struct Case {
    const char* name;
    Buf data;
    // Bounds errors hold the offset, the bytes wanted and the bytes present: an extended size cut
    // after three bytes wants 4 at offset 4 of 7.
    ReadError want;
  };
  const Case cases[] = {
      {"shorter than the header", {0x10, 0x01, 0x00}, ReadError::out_of_bounds(0, 4, 3)},
      {"unknown type", {0x05, 0x01, 0x00, 0x00}, ReadError::invalid("type de compression Nintendo inconnu 0x05")},
      {"unknown type 0x00", {0x00, 0x01, 0x00, 0x00}, ReadError::invalid("type de compression Nintendo inconnu 0x00")},
      {"unknown type 0xff", {0xFF, 0x01, 0x00, 0x00}, ReadError::invalid("type de compression Nintendo inconnu 0xff")},
      {"extended header cut", {0x10, 0x00, 0x00, 0x00}, ReadError::out_of_bounds(4, 4, 4)},
      {"extended header cut inside", {0x10, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00}, ReadError::out_of_bounds(4, 4, 7)},
      // Decoder errors are passed on with offsets from the payload.
      {"decoder error", {0x10, 0x02, 0x00, 0x00, 0x00, 'a'}, ReadError::out_of_bounds(2, 1, 2)},
      {"back-reference",
       {0x11, 0x05, 0x00, 0x00, 0x20, 'a', 'b', 0x20, 0x02},
       ReadError::invalid("LZ : référence 3 octets en arrière, seulement 2 écrits")},
      {"absurd extended size",
       {0x10, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 'a'},
       ReadError::invalid("LZ10 : taille décompressée 4294967295 impossible, ces données en donnent au plus 18")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = decompress_nintendo(c.data);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), c.want) << r.error().message();
  }
}

TEST(Nintendo, RoundTripsEveryKind) {
  const Buf data = test::sample_binary(5000);
  for (const auto kind :
       {NintendoKind::Lz10, NintendoKind::Lz11, NintendoKind::Huffman4, NintendoKind::Huffman8, NintendoKind::Rle}) {
    for (const Buf& d : {data, Buf{}}) {
      const Buf file = test::nintendo_file(kind, d);
      const auto r = decompress_nintendo(file);
      ASSERT_TRUE(r.has_value()) << variant_name(kind) << " : " << r.error().message();
      EXPECT_EQ(r->kind, kind);
      EXPECT_EQ(r->bytes, d);
      // Empty data has size 0, which calls for the extended header, hence 8 bytes instead of 4.
      EXPECT_EQ(r->payload_len, file.size() - (d.empty() ? 8 : 4));
      // Equality means the decoder leaves none of the writer's bytes unread.
      EXPECT_EQ(r->consumed, r->payload_len);
    }
  }
}

}  // namespace
}  // namespace lumo::formats::compression
