/*
 * Pins the exact bytes the writer produces, with a size slot patched after later fields are in
 * place.
 */
#include "support/byte_writer.hpp"

#include <gtest/gtest.h>

namespace lumo::test {
namespace {

TEST(ByteWriter, GoldenBytes) {
  ByteWriter w;
  w.tag("AB").u8(0x01).u16(0x0302).u32(0x07060504);
  const auto size = w.slot_u32();
  w.cstr("x").align(4, 0xEE).mark("end");
  // The size is 16 here: nine bytes, the four-byte slot, the x with its NUL and one 0xEE.
  w.patch(size, w.size());
  w.i16(-2).pad_to(20, 0x55);
  const std::vector<std::uint8_t> expected = {'A', 'B', 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 16,
                                              0,   0,   0,    'x',  0x00, 0xEE, 0xFE, 0xFF, 0x55, 0x55};
  EXPECT_EQ(w.data(), expected);
  EXPECT_EQ(w.at("end"), 16u);
}

TEST(ByteWriter, U64AndFloat) {
  ByteWriter w;
  w.u64(0x0102030405060708ULL).f32(1.0F);
  const std::vector<std::uint8_t> expected = {8, 7, 6, 5, 4, 3, 2, 1, 0x00, 0x00, 0x80, 0x3F};
  EXPECT_EQ(w.data(), expected);
}

}  // namespace
}  // namespace lumo::test
