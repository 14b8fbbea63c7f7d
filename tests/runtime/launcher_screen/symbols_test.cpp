#include "runtime/launcher_screen/symbols.hpp"

#include <gtest/gtest.h>

#include "support/fake_font.hpp"

namespace lumo::launcher_screen {
namespace {

// The pieces as text: runs as they are, glyphs as "[c]".
std::vector<std::string> shown(std::string_view text) {
  std::vector<std::string> out;
  for (const Piece& p : parse_symbols(text)) {
    if (const auto* run = std::get_if<std::string_view>(&p)) {
      out.emplace_back(*run);
    } else {
      out.push_back("[" + std::string(std::get<const Glyph*>(p)->character) + "]");
    }
  }
  return out;
}

TEST(Symbols, TextsAreCutIntoRunsAndGlyphs) {
  const struct {
    std::string_view text;
    std::vector<std::string> pieces;
  } cases[] = {
      {"", {}},
      {"Volume +", {"Volume +"}},
      {"Volume −", {"Volume ", "[−]"}},
      {"→ suite", {"[→]", " suite"}},
      {"«×»", {"[«]", "[×]", "[»]"}},
      {"m² ±1 – é", {"m", "[²]", " ", "[±]", "1 ", "[–]", " é"}},
  };
  for (const auto& c : cases) EXPECT_EQ(shown(c.text), c.pieces) << c.text;
}

TEST(Symbols, AGlyphCountsItsWidthAndOnePixel) {
  const testing::FakeFont font;
  // "Volume " is 7 code points at 0.5 × 10; the minus is 5 wide, so 6 glyph pixels of 2.
  EXPECT_FLOAT_EQ(symbols_width(font, "Volume −", 10, 2), 35.0f + 12.0f);
}

TEST(Symbols, WrapKeepsParagraphsAndLongWords) {
  const testing::FakeFont font;  // 5 units a character at size 10
  const struct {
    std::string_view text;
    float width;
    std::vector<std::string> lines;
  } cases[] = {
      {"a\n\nb", 100, {"a", "", "b"}},
      {"unmotlong court", 20, {"unmotlong", "court"}},
      {"ab cd ef", 25, {"ab cd", "ef"}},
      {"→ ab", 100, {"→ ab"}},
  };
  for (const auto& c : cases) EXPECT_EQ(wrap_symbols(font, c.text, 10, 1, c.width), c.lines) << c.text;
}

TEST(Symbols, AGlyphLineIsFifteenPixelsHighWithItsShadow) {
  const testing::FakeFont font;
  const gfx::Image line = symbol_line(font, "−", 10, 2, {255, 0, 0});
  EXPECT_EQ(line.height, 30u);
  EXPECT_EQ(line.width, 12u + 1 + 2);
  const auto px = [&](std::uint32_t x, std::uint32_t y) {
    const std::size_t at = (std::size_t{y} * line.width + x) * 4;
    return std::array<int, 4>{line.rgba[at], line.rgba[at + 1], line.rgba[at + 2], line.rgba[at + 3]};
  };
  EXPECT_EQ(px(0, 12), (std::array<int, 4>{255, 0, 0, 255}));  // ink at row 6
  EXPECT_EQ(px(10, 14), (std::array<int, 4>{0, 0, 0, 255}));   // the shadow one glyph pixel lower, to the right
  EXPECT_EQ(px(0, 0)[3], 0);
  // A pixel size of 0 is taken as 1.
  EXPECT_EQ(symbol_line(font, "−", 10, 0, {255, 0, 0}).height, 15u);
}

TEST(Symbols, TheDiscIsOpaqueInsideAndSoftAtItsEdge) {
  const gfx::Image disc = disc_image(64, 32);
  const auto alpha = [&](std::uint32_t x, std::uint32_t y) { return disc.rgba[(std::size_t{y} * 64 + x) * 4 + 3]; };
  EXPECT_EQ(alpha(32, 32), 255);
  EXPECT_EQ(alpha(31, 31), 255);
  EXPECT_EQ(alpha(0, 0), 0);
  EXPECT_EQ(alpha(63, 63), 0);
  const int edge = alpha(1, 26);  // 31 pixels from the centre: half covered
  EXPECT_GT(edge, 0);
  EXPECT_LT(edge, 255);
}

}  // namespace
}  // namespace lumo::launcher_screen
