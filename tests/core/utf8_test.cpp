/*
 * Checks the handling of UTF-8 at three levels: whole texts repaired or validated, single
 * sequences decoded and encoded again, and text escaped for display. Malformed input is the main
 * matter, with the number of replacement characters fixed for each kind. The helpers build the
 * expected text from the three bytes of U+FFFD.
 */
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
  // The third text is été encoded twice. It is valid UTF-8 and must not be repaired. The last is
  // U+10FFFF, the highest code point.
  const std::string_view texts[] = {"", "abc", "Ã©tÃ©", "été", "日本", "\xF0\x9F\x98\x80", "\x7F", "\xF4\x8F\xBF\xBF"};
  for (auto t : texts) {
    EXPECT_EQ(utf8_lossy(t), t);
    EXPECT_TRUE(utf8_valid(t));
  }
}

// A cut-off sequence that began well counts once, and a byte that can start or continue nothing
// counts by itself. E6 97 is a good start, so it gives one replacement; in E0 80 AF the 80 cannot
// follow E0, so the three bytes give three.
TEST(Utf8, OneReplacementPerMaximalInvalidSubsequence) {
  struct Case {
    std::string_view in;
    std::string out;
  };
  // Some literals are split in two because a hex escape takes every hex digit after it: `\x97a`
  // would be read as one number.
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
    // Counting must agree with decoding on malformed text too, where each replacement is one code
    // point.
    EXPECT_EQ(code_point_count(c.in), code_points(c.in).size()) << testing::PrintToString(std::string(c.in));
  }
  // é, t, é, a space and one emoji: 5 code points in 10 bytes.
  EXPECT_EQ(code_point_count("\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80"), 5U);
}

TEST(Utf8, OneSequenceAtATimeAndBack) {
  const struct {
    std::string_view bytes;
    std::optional<char32_t> code_point;  // of the sequence at the start
    std::size_t length;
  } cases[] = {
      {"A", U'A', 1},
      {"\xC3\xA9t\xC3\xA9", U'\u00E9', 2},
      {"\xE2\x82\xAC", U'\u20AC', 3},
      {"\xF0\x9F\x98\x80", U'\U0001F600', 4},
      {"\xF4\x8F\xBF\xBF", U'\U0010FFFF', 4},
      {"", std::nullopt, 0},
      {"\x80", std::nullopt, 0},
      {"\xC0\xAF", std::nullopt, 0},          // overlong
      {"\xED\xA0\x80", std::nullopt, 0},      // surrogate
      {"\xE2\x82", std::nullopt, 0},          // cut short
      {"\xF4\x90\x80\x80", std::nullopt, 0},  // above U+10FFFF
  };
  for (const auto& c : cases) {
    const auto seq = utf8_sequence_at(std::span(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size()));
    ASSERT_EQ(seq.has_value(), c.code_point.has_value()) << testing::PrintToString(std::string(c.bytes));
    // Where nothing decodes there is no length to compare, and the 0 of the table goes unused.
    if (!seq) continue;
    EXPECT_EQ(seq->code_point, *c.code_point);
    EXPECT_EQ(seq->length, c.length);
    std::string back;
    append_utf8(back, seq->code_point);
    // Only the first sequence is compared: for é, t, é that is 2 bytes of 5.
    EXPECT_EQ(back, c.bytes.substr(0, c.length));
  }
}

// A backslash is left as it is, so escaping twice equals escaping once. The price is that an
// escaped 1B and a typed `\x1B` look alike. U+009B is valid UTF-8 but a control character, so both
// its bytes are escaped.
TEST(Utf8, EscapedTextShowsNoControlCharacter) {
  const struct {
    std::string_view text, shown;
  } cases[] = {
      {"data/é → ok.bin", "data/é → ok.bin"},
      {"a\x1b[31mb\x07", "a\\x1B[31mb\\x07"},
      {"cr\rlf\n\x7f", "cr\\x0Dlf\\x0A\\x7F"},
      {"csi \xC2\x9B"
       "2J",
       "csi \\xC2\\x9B2J"},  // a C1 control in UTF-8
      {"\xff\xe2\x82"
       "b",
       "\\xFF\\xE2\\x82b"},  // bytes of no sequence
      {std::string_view("nul\0!", 5), "nul\\x00!"},
      {"back\\x1B", "back\\x1B"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(escaped_text(c.text), c.shown) << testing::PrintToString(std::string(c.text));
    EXPECT_EQ(escaped_text(escaped_text(c.text)), escaped_text(c.text)) << "escaping again changes nothing";
  }
}

}  // namespace
}  // namespace lumo::core
