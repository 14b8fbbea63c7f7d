/*
 * Checks the steps that turn game text into lines: replacing markup, cutting where a line may
 * break, and filling lines up to a width measured by a function the caller passes in. The tables
 * hold literal text, so no font or game data is needed. Splitting at newlines is checked apart,
 * since unlike wrapping it gives no line for an empty text.
 */
#include "runtime/text/layout.hpp"

#include <gtest/gtest.h>

namespace lumo::text {
namespace {

TEST(Clean, MarkupBecomesDisplayText) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"Bonjour<PAGE>monde", "Bonjour\nmonde"},
      {"Hourra<!>", "Hourra !"},
      {"Quoi<?> Et<:> puis<;> voil<,>", "Quoi ? Et : puis ; voil,"},
      {"ligne\\nsuite", "ligne\nsuite"},
      {"a<inconnu>b", "ab"},
      {"coupé <sans fin", "coupé "},
      {"a > b", "a > b"},
      {"", ""},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(clean(in), want) << in;
}

TEST(BreakLines, SpacesAndEastAsianRules) {
  // The flag is true when a space came before the piece, so a caller joining pieces knows where to
  // put one back.
  EXPECT_EQ(break_lines("deux mots"), (std::vector<Piece>{{"deux", false}, {"mots", true}}));
  EXPECT_EQ(break_lines("a  b"), (std::vector<Piece>{{"a", false}, {"", true}, {"b", true}}));
  // Breaks between the ideographs, none before the full stop.
  EXPECT_EQ(break_lines("漢字語。"), (std::vector<Piece>{{"漢", false}, {"字", false}, {"語。", false}}));
  // None after an opening bracket.
  EXPECT_EQ(break_lines("「漢字"), (std::vector<Piece>{{"「漢", false}, {"字", false}}));
  EXPECT_EQ(break_lines(""), (std::vector<Piece>{{"", false}}));
  // A lone spaced-off sign stays with the word before it; not at the start, nor inside a word.
  EXPECT_EQ(break_lines("herbe  50 %"), (std::vector<Piece>{{"herbe", false}, {"", true}, {"50 %", true}}));
  EXPECT_EQ(break_lines("Prêt ? Oui !"), (std::vector<Piece>{{"Prêt ?", false}, {"Oui !", true}}));
  EXPECT_EQ(break_lines("% de"), (std::vector<Piece>{{"%", false}, {"de", true}}));
  EXPECT_EQ(break_lines("a %b"), (std::vector<Piece>{{"a", false}, {"%b", true}}));
}

TEST(Wrap, FillsLinesAndKeepsEmptyParagraphs) {
  // Counts code points, not bytes: each ideograph measures 1, though UTF-8 stores it in three
  // bytes.
  const auto width = [](std::string_view s) { return static_cast<float>(code_points(s).size()); };
  struct Case {
    std::string_view text;
    float max;
    std::vector<std::string> want;
  };
  // A line may be exactly as wide as the limit, and a word wider than it stands alone, uncut. With
  // limit 8, "herbe 50" would fit, but "50 %" is one piece and moves down whole.
  const Case cases[] = {
      {"a b c", 3, {"a b", "c"}},
      {"a b c", 10, {"a b c"}},
      {"immense mot", 3, {"immense", "mot"}},
      {"fin\n", 10, {"fin", ""}},
      {"", 10, {""}},
      {"un\n\ndeux", 10, {"un", "", "deux"}},
      {"漢字語", 2, {"漢字", "語"}},
      {"herbe 50 %", 8, {"herbe", "50 %"}},
  };
  for (const Case& c : cases) EXPECT_EQ(wrap(c.text, c.max, width), c.want) << c.text;
}

TEST(TextLines, NoLineForEmptyTextNorAfterAFinalNewline) {
  EXPECT_TRUE(text_lines("").empty());
  EXPECT_EQ(text_lines("a\n"), (std::vector<std::string_view>{"a"}));
  EXPECT_EQ(text_lines("a\n\nb"), (std::vector<std::string_view>{"a", "", "b"}));
}

}  // namespace
}  // namespace lumo::text
