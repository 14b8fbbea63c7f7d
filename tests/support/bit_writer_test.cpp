#include "support/bit_writer.hpp"

#include <gtest/gtest.h>

namespace lumo::test {
namespace {

TEST(BitWriter, GoldenWords) {
  // 1 010 011 011, then zeros: the word 1010 0110 1100 0000, stored low byte first.
  BitWriter w;
  w.bit(true).bits(0b010, 3).ue(2).se(-1);
  EXPECT_EQ(w.size_bits(), 10u);
  EXPECT_EQ(w.take(), (std::vector<std::uint8_t>{0xC0, 0xA6}));

  // ue(3) = 00100, se(2) = ue(3), se(0) = 1; 17 bits make two words.
  BitWriter v;
  v.ue(3).se(2).se(0).bits(0x3F, 6);
  EXPECT_EQ(v.take(), (std::vector<std::uint8_t>{0x3F, 0x21, 0x00, 0x80}));
  EXPECT_TRUE(BitWriter().take().empty());
}

}  // namespace
}  // namespace lumo::test
