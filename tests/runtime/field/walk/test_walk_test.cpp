// The test walk's steps: targets of every sort, labels, spaces, steps that do
// not parse, and codes that would leave the i32 range.
#include "runtime/field/walk/test_walk.hpp"

#include <gtest/gtest.h>

namespace lumo::field {
namespace {

TEST(TestWalk, Targets) {
  const std::pair<const char*, std::optional<std::int32_t>> cases[] = {
      {"12", 12},
      {"A12", -1012},
      {"D3", -2003},
      {"T0", -3000},
      {" 7 ", 7},
      {"A", std::nullopt},
      {"A-1", std::nullopt},
      {"x", std::nullopt},
      {"", std::nullopt},
      {"A2147483647", std::nullopt},
      {"D2147481649", std::nullopt},
      {"T2147480647", -2147483647},
      {"99999999999", std::nullopt},
  };
  for (const auto& [text, code] : cases) EXPECT_EQ(walk_target(text), code) << text;
}

TEST(TestWalk, Steps) {
  const auto steps = parse_walk(" M01 : A12 , M02:3:40,bad,M03:x, :4,M04:D1:zz,M05:T2");
  const std::deque<WalkStep> expected{{"M01", -1012, std::nullopt}, {"M02", 3, 40}, {"M05", -3002, std::nullopt}};
  EXPECT_EQ(steps, expected);
  EXPECT_TRUE(parse_walk("").empty());
  EXPECT_EQ(talk_step("M01", "5"), (WalkStep{"M01", 5, std::nullopt}));
  EXPECT_EQ(talk_step("M01", "cinq"), (WalkStep{"M01", -1, std::nullopt}));
}

}  // namespace
}  // namespace lumo::field
