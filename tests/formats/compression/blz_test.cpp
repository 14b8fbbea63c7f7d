/*
 * Tests decompress on BLZ blocks, whose stream is read backward from a footer at the end while the
 * output fills from its top down. Hand-made blocks fix the exact bytes or message, encoded blocks
 * check larger data both ways, and blocks with one changed byte check that damage stays contained.
 * The footer holds a 24-bit length of the compressed zone, one byte for its own length and a
 * 32-bit increment, the number of bytes the output has beyond the block.
 */
#include "formats/compression/blz.hpp"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "support/compression_writer.hpp"

namespace lumo::formats::blz {
namespace {

using Buf = std::vector<std::uint8_t>;

Buf text(const std::string& s) { return Buf(s.begin(), s.end()); }

// In the reference case the block has 16 bytes and increment 7, so 23 come out. The zone length 14
// leaves the first 2 bytes stored. Flag 0x10 announces three literals and then a reference, whose
// bytes 0xF0 0x00 mean 15 + 3 bytes from 0 + 3 positions above.
TEST(Blz, DecodesHandMadeBlocks) {
  struct Case {
    const char* name;
    Buf block;
    std::variant<Buf, std::string> want;  // the output or the message
  };
  std::string zyx = "PP";
  for (int i = 0; i < 7; ++i) zyx += "zyx";
  // Some blocks also fix the order of the checks: the one with zone length 13 in 12 bytes has an
  // impossible footer length of 0xFF too, yet the zone is reported. The positions in the messages
  // are output offsets: 12 + 1 bytes less three literals stop at 10, or 0xa.
  const Case cases[] = {
      {"too short", {1, 2, 3, 4, 0, 0, 0}, "bloc BLZ trop court"},
      {"increment 0", {1, 2, 3, 4, 0, 0, 0, 0}, Buf{1, 2, 3, 4, 0, 0, 0, 0}},
      {"increment 0 whatever the footer",
       {0xAA, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0},
       Buf{0xAA, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}},
      // Stored "PP", then read backward: flag 0x10, 'x', 'y', 'z', a reference
      // of 18 bytes from 3 above, whose source starts at the last position.
      {"literals and a reference",
       {'P', 'P', 0x00, 0xF0, 'z', 'y', 'x', 0x10, 0x0E, 0x00, 0x00, 0x08, 0x07, 0x00, 0x00, 0x00},
       text(zyx)},
      {"compressed zone larger than the block",
       {0, 0, 0, 0, 0x0D, 0x00, 0x00, 0xFF, 0x01, 0x00, 0x00, 0x00},
       "BLZ : zone compressée plus grande que le bloc"},
      {"footer longer than the block", {0x08, 0x00, 0x00, 0x09, 0x01, 0x00, 0x00, 0x00}, "BLZ : pied invalide"},
      {"empty stream",
       {1, 2, 3, 4, 0x08, 0x00, 0x00, 0x08, 0x05, 0x00, 0x00, 0x00},
       "BLZ incohérent : fin d'écriture à 0x11, attendu 0x4"},
      {"stream ends with output left",
       {'c', 'b', 'a', 0x00, 0x0C, 0x00, 0x00, 0x08, 0x01, 0x00, 0x00, 0x00},
       "BLZ incohérent : fin d'écriture à 0xa, attendu 0x0"},
      {"reference one past the buffer",
       {0x00, 0x00, 'y', 'x', 0x20, 0x0D, 0x00, 0x00, 0x08, 0x01, 0x00, 0x00, 0x00},
       "BLZ : référence hors du tampon"},
      {"reference below the block",
       {0x00, 0x80, 0x0A, 0x00, 0x00, 0x08, 0x01, 0x00, 0x00, 0x00},
       "BLZ : référence coupée au début du bloc"},
      // Three literals, then references of 18 that bring the output to 0
      // while a stream byte is still unread.
      {"output below the buffer",
       {0xAA, 0x00, 0xF0, 0x00, 0xF0, 0x00, 0xF0, 0x00, 0xF0, 0x00, 0xF0, 0x63,
        0x62, 0x61, 0x1F, 0x17, 0x00, 0x00, 0x08, 0x1B, 0x00, 0x00, 0x00},
       "BLZ : écriture avant le début du tampon"},
      {"increment beyond the stream",
       {'a', 0x00, 0x0A, 0x00, 0x00, 0x08, 0xFF, 0xFF, 0xFF, 0xFF},
       "BLZ : incrément 4294967295 impossible, 2 octet(s) de flux donnent au plus 27 octet(s)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The copy shows that decompress leaves its input untouched, on failure as well.
    const Buf before = c.block;
    const auto r = decompress(c.block);
    if (const auto* want = std::get_if<Buf>(&c.want)) {
      ASSERT_TRUE(r.has_value()) << r.error().message();
      EXPECT_EQ(*r, *want);
    } else {
      ASSERT_FALSE(r.has_value());
      EXPECT_EQ(r.error(), ReadError::invalid(std::get<std::string>(c.want))) << r.error().message();
    }
    EXPECT_EQ(c.block, before);
  }
}

TEST(Blz, RoundTripsThroughTheEncoder) {
  // The noise sits at the head, the part that a backward stream reaches last.
  Buf mixed = test::sample_noise(3000);
  for (const Buf& part : {test::sample_text(20000), test::sample_binary(20000)})
    mixed.insert(mixed.end(), part.begin(), part.end());
  struct Case {
    const char* name;
    Buf data;
    std::size_t plain;
  };
  const Case cases[] = {
      {"text", test::sample_text(30000), 0},
      {"binary with a stored head", test::sample_binary(30000), 1000},
      {"incompressible head", mixed, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto block = test::encode_blz(c.data, c.plain);
    ASSERT_TRUE(block.has_value());
    EXPECT_LT(block->size(), c.data.size() / 2);
    // The first c.plain bytes are stored, so they appear unchanged at the start of the block.
    EXPECT_TRUE(std::equal(c.data.begin(), c.data.begin() + static_cast<std::ptrdiff_t>(c.plain), block->begin()));
    const auto r = decompress(*block);
    ASSERT_TRUE(r.has_value()) << r.error().message();
    EXPECT_EQ(*r, c.data);
  }
  // Noise does not shrink, and the encoder then returns nothing instead of a larger block.
  EXPECT_FALSE(test::encode_blz(test::sample_noise(1000)).has_value());
}

// Any byte of a valid block changed: a clean error or an output of the
// announced length, never an access outside the buffer (AddressSanitizer).
TEST(Blz, CorruptedBlocksStayInside) {
  const Buf data = test::sample_text(600);
  const Buf block = test::encode_blz(data).value();
  // The loop covers the footer as well, so lengths and increment get damaged along with the
  // stream. XOR with a nonzero value guarantees a changed byte.
  for (std::size_t at = 0; at < block.size(); ++at) {
    for (const int flip : {0x01, 0x10, 0xFF}) {
      Buf bad = block;
      bad[at] = static_cast<std::uint8_t>(bad[at] ^ flip);
      const auto r = decompress(bad);
      if (!r) continue;
      // The increment is read from the damaged block, since the announced length may itself have
      // changed. If it became 0, the block comes back as it is, and the sum still holds.
      const std::uint64_t increment = read_u32(bad, bad.size() - 4).value();
      EXPECT_EQ(r->size(), bad.size() + increment) << at;
    }
  }
}

}  // namespace
}  // namespace lumo::formats::blz
