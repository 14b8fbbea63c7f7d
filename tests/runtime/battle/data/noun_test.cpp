/*
 * Checks the Noun type: how proper packs gender and spelling flags into word, how elides decides
 * from them, and what debug_text prints. With bit 30 set a noun is judged by its first characters,
 * with is_vowel naming the vowels; the nouns without it follow bit 28.
 */
#include "runtime/battle/data/noun.hpp"

#include <gtest/gtest.h>

namespace lumo::battle {
namespace {

TEST(Noun, ProperNounsAreWordedBySpelling) {
  // 0x48000000 is bits 27 and 30; passing false adds bit 24, which gives 0x49000000. Name and
  // plural are the same text and the count is 1.
  const Noun hero = Noun::proper("Ana", true);
  EXPECT_EQ(hero, (Noun{"Ana", "Ana", 1, 0x48000000, std::nullopt}));
  EXPECT_EQ(Noun::proper("Ana", false).word, 0x49000000u);
  const Noun empty = Noun::proper("", true);
  EXPECT_EQ(empty.name, "");
  EXPECT_EQ(empty.plural, "");
  EXPECT_EQ(empty.count, 1u);
  EXPECT_FALSE(empty.elides());
}

TEST(Noun, ElidesBySpellingOfCodePoints) {
  struct Case {
    std::string_view name;
    bool elides;
  };
  // Judged by decoded characters, not bytes: É takes two bytes and counts as one vowel, and an h
  // followed by a cut sequence does not elide. A start with h or y depends on more than that
  // letter: hibou elides, haut and Hibou do not.
  const Case cases[] = {
      {"Ana", true},  {"Éloi", true}, {"ours", true},   {"hibou", true},     {"héros", true}, {"haut", false},
      {"hé", false},  {"h", false},   {"Hibou", false}, {"yéti", true},      {"Yann", false}, {"Œdipe", false},
      {"Bob", false}, {"", false},    {"h\xC3", false}, {"\xC3\xA9t", true},
  };
  for (const Case& c : cases) EXPECT_EQ(Noun::proper(c.name, true).elides(), c.elides) << c.name;
}

TEST(Noun, FormsTakeTheVowelBitUnlessSpellingDecides) {
  Noun noun{"loup", "loups", 1, 0x10000000, Forms{"loup", "loups", {}}};
  EXPECT_TRUE(noun.elides()) << "bit 28 decides whatever the spelling";
  noun.word = 0;
  noun.name = "arbre";
  EXPECT_FALSE(noun.elides());
  // Bits 30 and 28 together: bit 28 alone would make loup elide, but bit 30 takes precedence.
  noun.word = 0x50000000;
  noun.name = "loup";
  EXPECT_FALSE(noun.elides()) << "with bit 30 the spelling decides";
  noun.name = "arbre";
  EXPECT_TRUE(noun.elides());
}

TEST(IsVowel, KnowsExactlyItsFiftyThreeCharacters) {
  const std::u32string vowels = U"AEIOUaeiouÀÁÂÄÈÉÊËÌÍÎÏÒÓÔÖÙÚÛÜàáâäèéêëìíîïòóôöùúûüÆæñ";
  ASSERT_EQ(vowels.size(), 53u);
  std::size_t count = 0;
  // The count over U+0000 to U+2FFF, together with the loop over the 53 below, shows that no other
  // character in that range passes.
  for (char32_t c = 0; c < 0x3000; ++c) count += is_vowel(c) ? 1U : 0U;
  EXPECT_EQ(count, 53u);
  for (const char32_t c : vowels) EXPECT_TRUE(is_vowel(c)) << static_cast<std::uint32_t>(c);
  for (const char32_t c : std::u32string(U"YyÅØŒœÑÃ")) EXPECT_FALSE(is_vowel(c)) << static_cast<std::uint32_t>(c);
}

TEST(Noun, DebugTextNamesTheFieldsInOrder) {
  // 1207959552 is 0x48000000 in decimal. The quote in the name is escaped, while the ö in the next
  // noun is printed as it is.
  EXPECT_EQ(debug_text(Noun::proper("A\"b", true)),
            R"(Noun { name: "A\"b", plural: "A\"b", count: 1, word: 1207959552, forms: None })");
  const Noun noun{"Wolf", "Wölfe", 2, 5, Forms{"Wolf[ges]", "Wölfe", {"ein", "", "[defm]", "die"}}};
  EXPECT_EQ(debug_text(noun),
            R"(Noun { name: "Wolf", plural: "Wölfe", count: 2, word: 5, forms: Some(Forms { name: "Wolf[ges]", )"
            R"(plural: "Wölfe", articles: ["ein", "", "[defm]", "die"] }) })");
}

}  // namespace
}  // namespace lumo::battle
