/*
 * Checks a value that follows the level: it stays at the first value up to the first level, moves
 * in a straight line to the second value and stays there, with fractions cut toward zero.
 */
#include "runtime/app/lerp_by_level.hpp"

#include <limits>

#include <gtest/gtest.h>

namespace lumo::app {
namespace {

constexpr std::int32_t MAX = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t MIN = std::numeric_limits<std::int32_t>::min();

TEST(LerpByLevel, Table) {
  const struct {
    // Written as first level, second level, first value, second value and a flag. With the flag
    // off, level 99 still gives the first value.
    LevelCurve curve;
    std::int32_t level;
    std::int32_t value;
  } cases[] = {
      {{10, 20, 100, 200, true}, 10, 100},
      {{10, 20, 100, 200, true}, 15, 150},
      {{10, 20, 100, 200, true}, 20, 200},
      {{10, 20, 100, 200, true}, 99, 200},
      {{10, 20, 100, 200, true}, 5, 100},
      {{10, 20, 100, 200, false}, 15, 100},
      {{10, 20, 100, 200, false}, 99, 100},
      {{10, 11, 100, 200, true}, 10, 100},
      {{10, 11, 100, 200, true}, 11, 200},
      {{0, 3, 10, 0, true}, 1, 7},    // 10 − 3.33… truncated toward zero
      {{0, 3, 0, 10, true}, 2, 6},    // 6.66… truncated
      {{20, 10, 1, 2, true}, 15, 1},  // an inverted range: at or below L1 first
      {{20, 10, 1, 2, true}, 25, 2},
      // Spans and steps beyond 32 bits.
      {{MIN, MAX, MIN, MAX, true}, 0, 0},  // 32-bit floats: 2^32 / 2^32 × 2^31
      {{MIN, MAX, 0, MAX, true}, MAX - 1, MAX},
      {{0, MAX, MAX, MIN, true}, MAX - 1, MIN},
  };
  // In the wide rows MAX − 1 becomes 2^31 as a 32-bit float, so the ratio is already 1 and the end
  // value is reached one level early.
  for (const auto& c : cases)
    EXPECT_EQ(lerp_by_level(c.curve, c.level), c.value)
        << c.curve.first_level << ".." << c.curve.second_level << " at " << c.level;
}

}  // namespace
}  // namespace lumo::app
