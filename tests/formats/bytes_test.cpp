/*
 * Checks bounds-checked readers over a byte range: little-endian integers, borrowed slices, lists
 * of 16-bit values and four-character magics. A read returns its value or a ReadError that tells
 * the offset, the width and the size of the input. Several cases use offsets or lengths so large
 * that adding them would wrap around. The last part sends such an error through LUMO_TRY_ASSIGN,
 * first within Read and then into core::Result.
 */
#include "formats/bytes.hpp"

#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "core/try.hpp"

namespace lumo::formats {
namespace {

std::vector<std::uint8_t> counting(std::size_t n) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i + 1);
  return v;
}

TEST(Bytes, ReadsLittleEndianValues) {
  const std::vector<std::uint8_t> d = {0x01, 0x02, 0xFE, 0xFF, 0x78, 0x56, 0x34, 0x12};
  EXPECT_EQ(read_u8(d, 2).value(), 0xFE);
  EXPECT_EQ(read_u16(d, 0).value(), 0x0201);
  EXPECT_EQ(read_i16(d, 2).value(), -2);
  EXPECT_EQ(read_u32(d, 4).value(), 0x12345678u);
  const auto sub = read_bytes(d, 1, 3).value();
  EXPECT_EQ(sub.data(), d.data() + 1) << "read_bytes borrows from the input";
  EXPECT_EQ(sub.size(), 3u);
  EXPECT_TRUE(read_bytes(d, 8, 0).has_value()) << "an empty read at the very end fits";
}

// One read to try on the 18-byte input. The width picks the reader, and anything but 1 or 2 goes
// to read_u32, so a new row needs a width of 1, 2 or 4.
struct Boundary {
  std::uint64_t offset;
  std::uint64_t width;
  bool ok;
};

TEST(Bytes, BoundariesOfEveryWidth) {
  const auto d = counting(18);
  // The last offset that fits is 18 - width: 14 for four bytes, 17 for one. In the last three rows
  // offset + width wraps to 2, 0 and 0, so a check that adds the two would let the read through.
  const Boundary cases[] = {
      {14, 4, true},
      {15, 4, false},
      {16, 2, true},
      {17, 2, false},
      {17, 1, true},
      {18, 1, false},
      {std::numeric_limits<std::uint64_t>::max() - 1, 4, false},
      {std::numeric_limits<std::uint64_t>::max(), 1, false},
      {std::numeric_limits<std::uint64_t>::max() - 1, 2, false},
  };
  for (const auto& c : cases) {
    // The readers return different types, so pick() reduces each result to its error, or to
    // nullopt on success, and one set of expectations serves the three widths.
    const auto error = [&]() -> std::optional<ReadError> {
      auto pick = [](const auto& r) -> std::optional<ReadError> {
        if (r) return std::nullopt;
        return r.error();
      };
      switch (c.width) {
        case 1: return pick(read_u8(d, c.offset));
        case 2: return pick(read_u16(d, c.offset));
        default: return pick(read_u32(d, c.offset));
      }
    }();
    EXPECT_EQ(!error.has_value(), c.ok) << "offset " << c.offset << " width " << c.width;
    if (!c.ok) {
      ASSERT_TRUE(error.has_value());
      ASSERT_NE(error->out_of_bounds(), nullptr);
      // The error repeats the offset and width as they were asked for, even when they are close to
      // the 64-bit limit.
      EXPECT_EQ(*error->out_of_bounds(), (OutOfBounds{c.offset, c.width, 18}));
    }
    // The same check through read_bytes.
    EXPECT_EQ(read_bytes(d, c.offset, c.width).has_value(), c.ok);
  }
}

TEST(Bytes, ReadBytesNeverWrapsPastTheEnd) {
  const auto d = counting(16);
  // 8 + (2^64 - 5) wraps to 3, which is below 16, so the length has to be compared with what is
  // left after the offset.
  const auto r = read_bytes(d, 8, std::numeric_limits<std::uint64_t>::max() - 4);
  ASSERT_FALSE(r);
  EXPECT_EQ(*r.error().out_of_bounds(), (OutOfBounds{8, std::numeric_limits<std::uint64_t>::max() - 4, 16}));
}

TEST(Bytes, U16ListReadsInOrderAndNamesTheFailingElement) {
  const std::vector<std::uint8_t> d = {0xAA, 0x01, 0x00, 0x02, 0x00, 0x03};
  EXPECT_EQ(read_u16_list(d, 1, 2).value(), (std::vector<std::uint16_t>{1, 2}));
  // Offset 100 is far outside the six bytes, but with no element to read there is nothing to
  // refuse.
  EXPECT_TRUE(read_u16_list(d, 100, 0).value().empty()) << "count 0 touches nothing";

  // The elements lie at 1, 3 and 5, and the last one has a single byte left. The error is about
  // that element, not about the list as a whole.
  const auto r = read_u16_list(d, 1, 3);
  ASSERT_FALSE(r);
  EXPECT_EQ(*r.error().out_of_bounds(), (OutOfBounds{5, 2, 6}));

  // A huge count on a short slice fails at the first missing element, cheaply.
  const auto big = read_u16_list(d, 0, std::numeric_limits<std::uint64_t>::max());
  // The elements at 0, 2 and 4 fit; the one at 6 is the first that is missing.
  ASSERT_FALSE(big);
  EXPECT_EQ(*big.error().out_of_bounds(), (OutOfBounds{6, 2, 6}));
}

TEST(Bytes, MagicOf) {
  const std::vector<std::uint8_t> riff = {'R', 'I', 'F', 'F', 0x00};
  const std::vector<std::uint8_t> three = {'N', 'D', 'S'};
  const std::vector<std::uint8_t> control = {'N', 0x01, 'R', 'C'};
  const std::vector<std::uint8_t> edges = {0x20, 0x7E, 'a', 'b'};
  const std::vector<std::uint8_t> del = {'a', 'b', 'c', 0x7F};
  // Four bytes are looked at, so the zero after "RIFF" does not matter, while fewer than four give
  // nullopt. The accepted range is 0x20 to 0x7E, both included, and spaces are kept.
  EXPECT_EQ(magic_of(riff), "RIFF");
  EXPECT_EQ(magic_of(three), std::nullopt);
  EXPECT_EQ(magic_of(control), std::nullopt);
  EXPECT_EQ(magic_of(edges), " ~ab");
  EXPECT_EQ(magic_of(del), std::nullopt);
}

TEST(Bytes, MessageTexts) {
  // Offset and size are printed in hexadecimal, the number of bytes in decimal.
  EXPECT_EQ(ReadError::out_of_bounds(16, 4, 18).message(), "lecture hors limites : 4 octet(s) à 0x10, taille 0x12");
  EXPECT_EQ(ReadError::out_of_bounds(0, 4, 0).message(), "lecture hors limites : 4 octet(s) à 0x0, taille 0x0");
  EXPECT_EQ(ReadError::invalid("SDAT : signature absente").message(), "SDAT : signature absente");
  EXPECT_EQ(ReadError::invalid("cfgbin : type de valeur inconnu {}", 7).message(), "cfgbin : type de valeur inconnu 7");
}

Read<std::uint32_t> sum_of_two(Bytes d) {
  LUMO_TRY_ASSIGN(const auto a, read_u16(d, 0));
  LUMO_TRY_ASSIGN(const auto b, read_u16(d, 2));
  return std::uint32_t{a} + b;
}

core::Result<std::uint32_t> as_core_error(Bytes d) {
  // On failure the macro returns from this function, and the ReadError becomes a core error on the
  // way out.
  LUMO_TRY_ASSIGN(auto v, sum_of_two(d));
  return v;
}

TEST(Bytes, ErrorsPropagateThroughTheMacros) {
  const std::vector<std::uint8_t> d = {1, 0, 2};
  const auto r = sum_of_two(d);
  ASSERT_FALSE(r);
  // The first value takes bytes 0 and 1. The second needs bytes 2 and 3, and the input has just
  // three.
  EXPECT_EQ(*r.error().out_of_bounds(), (OutOfBounds{2, 2, 3})) << "the very field that did not fit";
  const auto c = as_core_error(d);
  ASSERT_FALSE(c);
  EXPECT_EQ(c.error().to_string(), "lecture hors limites : 2 octet(s) à 0x2, taille 0x3");
}

}  // namespace
}  // namespace lumo::formats
