/*
 * Checks the arithmetic helpers at the edges of their types: the range test for an offset and
 * length, addition and multiplication that report overflow, and the clamping cast. The expected
 * values are limits or the first value past them.
 */
#include "core/checked.hpp"

#include <limits>

#include <gtest/gtest.h>

namespace lumo::core {
namespace {

constexpr auto MAX = std::numeric_limits<std::uint64_t>::max();

TEST(Checked, FitsWithoutWrapping) {
  struct Case {
    std::uint64_t offset, len, size;
    bool fits;
  };
  // Offset MAX - 1 plus length 4 wraps to 2, which a plain sum would accept as within 18. A zero
  // length fits at offset 18, the very end, but not at 19.
  const Case cases[] = {
      {0, 0, 0, true},    {0, 1, 0, false},        {14, 4, 18, true},   {15, 4, 18, false},     {18, 0, 18, true},
      {19, 0, 18, false}, {MAX - 1, 4, 18, false}, {4, MAX, 18, false}, {MAX, MAX, MAX, false}, {0, MAX, MAX, true},
  };
  for (const auto& c : cases) EXPECT_EQ(fits(c.offset, c.len, c.size), c.fits) << c.offset << "+" << c.len;
}

TEST(Checked, AddAndMultiplyReportOverflow) {
  EXPECT_EQ(checked_add<std::uint64_t>(MAX - 1, 1), MAX);
  EXPECT_EQ(checked_add<std::uint64_t>(MAX, 1), std::nullopt);
  // The product is 65536 below 2^32; the next line's is exactly 2^32, the first that does not fit.
  EXPECT_EQ(checked_mul<std::uint32_t>(0x10000, 0xFFFF), 0xFFFF0000u);
  EXPECT_EQ(checked_mul<std::uint32_t>(0x10000, 0x10000), std::nullopt);
  EXPECT_EQ(checked_mul<std::uint64_t>(0, MAX), 0u);
}

TEST(Checked, SaturatingCastTruncatesClampsAndZeroesNan) {
  constexpr float inf = std::numeric_limits<float>::infinity();
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(saturating_cast<std::int32_t>(2.9f), 2);
  EXPECT_EQ(saturating_cast<std::int32_t>(-2.9f), -2);
  EXPECT_EQ(saturating_cast<std::int32_t>(nan), 0);
  EXPECT_EQ(saturating_cast<std::int32_t>(inf), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(saturating_cast<std::int32_t>(-inf), std::numeric_limits<std::int32_t>::min());
  // float(0x7FFFFFFF) is 2^31, one past the range.
  EXPECT_EQ(saturating_cast<std::int32_t>(static_cast<float>(0x7FFFFFFF)), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(saturating_cast<std::int32_t>(-2147483648.0), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(saturating_cast<std::uint8_t>(-1.0), 0u);
  EXPECT_EQ(saturating_cast<std::uint8_t>(255.9), 255u);
  EXPECT_EQ(saturating_cast<std::uint64_t>(1e30), std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(saturating_cast<std::int16_t>(std::int64_t{-70000}), std::numeric_limits<std::int16_t>::min());
  // Wrapping would give 65531 here, and 0 on the next line, since the low 32 bits of 2^40 are
  // zero.
  EXPECT_EQ(saturating_cast<std::uint16_t>(-5), 0u);
  EXPECT_EQ(saturating_cast<std::uint32_t>(std::uint64_t{1} << 40), std::numeric_limits<std::uint32_t>::max());
  EXPECT_EQ(saturating_cast<std::int32_t>(std::uint32_t{7}), 7);
}

}  // namespace
}  // namespace lumo::core
