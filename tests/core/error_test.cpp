/*
 * Checks how errors chain, print and pass through the early-return macros. The chain tests build
 * errors by hand; the macro test calls small helpers that fail on odd numbers, so the message
 * shows which step failed.
 */
#include "core/error.hpp"

#include <gtest/gtest.h>

#include "core/try.hpp"

namespace lumo::core {
namespace {

TEST(Error, DisplaysTheChainOfCauses) {
  const Error root("signature SB2 absente");
  const Error mid = root.context("scripts/a.sb2");
  const Error top = mid.context("scène 12");
  EXPECT_EQ(top.to_string(), "scène 12: scripts/a.sb2: signature SB2 absente");
  EXPECT_EQ(top.message(), "scène 12");
  ASSERT_NE(top.cause(), nullptr);
  EXPECT_EQ(top.cause()->message(), "scripts/a.sb2");
  EXPECT_EQ(fmt::format("{}", top), top.to_string());
  EXPECT_EQ(Error::format("journal : {}", 3).to_string(), "journal : 3");
}

TEST(Error, ReportShowsTheCausesUnderTheMessage) {
  EXPECT_EQ(error_report(Error("seul")), "Error: seul\n");
  EXPECT_EQ(error_report(Error("lecture de a.nds", Error("a.nds : absent"))),
            "Error: lecture de a.nds\n\nCaused by:\n    a.nds : absent\n");
  // Two causes or more are numbered from 0, outermost first; the single cause above has no number.
  EXPECT_EQ(error_report(Error("c").context("b").context("a")), "Error: a\n\nCaused by:\n    0: b\n    1: c\n");
}

Result<int> half(int v) {
  if (v % 2 != 0) return std::unexpected(Error::format("{} est impair", v));
  return v / 2;
}

Result<int> quarter(int v) {
  LUMO_TRY_ASSIGN(const int h, half(v));
  LUMO_TRY_ASSIGN(const int q, half(h));
  return q;
}

Result<void> check_even(int v) {
  LUMO_TRY(half(v));
  return {};
}

TEST(Error, MacrosReturnTheFirstError) {
  EXPECT_EQ(quarter(12).value(), 3);
  // half(6) gives 3, then half(3) fails, so the error comes from the second step and names 3, not
  // 6.
  EXPECT_EQ(quarter(6).error().to_string(), "3 est impair");
  EXPECT_TRUE(check_even(2).has_value());
  EXPECT_EQ(check_even(1).error().to_string(), "1 est impair");
}

}  // namespace
}  // namespace lumo::core
