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
  const Case cases[] = {
      {0, 0, 0, true},    {0, 1, 0, false},        {14, 4, 18, true},   {15, 4, 18, false},     {18, 0, 18, true},
      {19, 0, 18, false}, {MAX - 1, 4, 18, false}, {4, MAX, 18, false}, {MAX, MAX, MAX, false}, {0, MAX, MAX, true},
  };
  for (const auto& c : cases) EXPECT_EQ(fits(c.offset, c.len, c.size), c.fits) << c.offset << "+" << c.len;
}

TEST(Checked, AddAndMultiplyReportOverflow) {
  EXPECT_EQ(checked_add<std::uint64_t>(MAX - 1, 1), MAX);
  EXPECT_EQ(checked_add<std::uint64_t>(MAX, 1), std::nullopt);
  EXPECT_EQ(checked_mul<std::uint32_t>(0x10000, 0xFFFF), 0xFFFF0000u);
  EXPECT_EQ(checked_mul<std::uint32_t>(0x10000, 0x10000), std::nullopt);
  EXPECT_EQ(checked_mul<std::uint64_t>(0, MAX), 0u);
}

}  // namespace
}  // namespace lumo::core
