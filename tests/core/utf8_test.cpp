#include "core/utf8.hpp"

#include <gtest/gtest.h>

namespace lumo::core {
namespace {

constexpr std::string_view R = "\xEF\xBF\xBD";

std::string rep(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += R;
  return s;
}

TEST(Utf8, ValidTextPassesUnchanged) {
  const std::string_view texts[] = {"", "abc", "Ã©tÃ©", "été", "日本", "\xF0\x9F\x98\x80", "\x7F", "\xF4\x8F\xBF\xBF"};
  for (auto t : texts) {
    EXPECT_EQ(utf8_lossy(t), t);
    EXPECT_TRUE(utf8_valid(t));
  }
}

TEST(Utf8, OneReplacementPerMaximalInvalidSubsequence) {
  struct Case {
    std::string_view in;
    std::string out;
  };
  const Case cases[] = {
      {"\x80", rep(1)},         // lone continuation byte
      {"\x80\x80", rep(2)},     // each continuation on its own
      {"a\xC3", "a" + rep(1)},  // truncated at the end
      {"\xE6\x97", rep(1)},     // truncated three-byte sequence: one
      {"\xE6\x97"
       "a",
       rep(1) + "a"},                // the breaking byte is kept
      {"\xC0\xAF", rep(2)},          // overlong lead C0 is never valid
      {"\xE0\x80\xAF", rep(3)},      // E0 needs A0..BF next
      {"\xED\xA0\x80", rep(3)},      // surrogates
      {"\xF4\x90\x80\x80", rep(4)},  // above U+10FFFF
      {"\xF5\x80", rep(2)},
      {"\xF0\x9F\x98", rep(1)},  // three of four bytes
      {"\xF0\x9F\x98"
       "\xF0\x9F\x98\x80",
       rep(1) + "\xF0\x9F\x98\x80"},
      {"\xFF\xFE", rep(2)},
      {"\xE2\x82\xAC\xE2\x82", "\xE2\x82\xAC" + rep(1)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8_lossy(c.in), c.out) << testing::PrintToString(std::string(c.in));
    EXPECT_FALSE(utf8_valid(c.in));
    EXPECT_TRUE(utf8_valid(utf8_lossy(c.in)));
  }
}

}  // namespace
}  // namespace lumo::core
