/*
 * Builds small text tables in memory, serves them through a TableStore and compares what the
 * readers return with results written out by hand. A numbered-text table is a 4-byte header,
 * 8-byte entries of id and text offset, then a text area. Texts of that kind also form the article
 * table, from which entry_noun picks articles by a packed code. game_text and parse_text_index are
 * checked on raw bytes without a store.
 */
#include "runtime/battle/data/data.hpp"

#include <gtest/gtest.h>

#include "config/language.hpp"
#include "support/asset_tree.hpp"
#include "support/battle_tables_writer.hpp"
#include "support/nat_writer.hpp"
#include "support/table_store.hpp"

namespace lumo::battle::data {
namespace {

using test::AssetMode;
using test::bytes_of;
using test::nat_file;
using test::nat_header;
using test::TableStore;

constexpr std::string_view kTable = "data/bin/strstd.gp2/strstd_<LG>.nat";
constexpr std::string_view kFrTable = "data/bin/strstd.gp2/strstd_fr.nat";

// numbered_texts takes no language, so one has to be applied before a read: with French, the LG
// placeholder in kTable becomes fr and the path equals kFrTable.
class NumberedTexts : public ::testing::Test {
 protected:
  void SetUp() override { config::apply_language(config::Language::builtin(config::Lang::Fr)); }
};

TEST_F(NumberedTexts, ReadsATableOnlyWhenItsLengthMatchesTheHeader) {
  // Two entries and ten text bytes: exactly 4 + 16 + 10 = 30 bytes.
  const auto good = nat_file(nat_header(2, 10), {7, 0, 9, 5}, std::string_view("abcd\0efgh\0", 10));
  ASSERT_EQ(good.size(), 30u);
  for (const AssetMode mode : {AssetMode::Folder, AssetMode::Pack}) {
    const TableStore store({{std::string(kFrTable), good}}, mode);
    EXPECT_EQ(numbered_texts(store.assets(), kTable), (std::map<std::uint32_t, std::string>{{7, "abcd"}, {9, "efgh"}}));
  }
  // One byte under (29), one byte over (31) and a file shorter than the header: none may yield
  // even the entries that could still be read.
  auto shorter = good;
  shorter.pop_back();
  auto longer = good;
  longer.push_back('x');
  for (const auto& bytes : {shorter, longer, bytes_of("abc")}) {
    const TableStore store({{std::string(kFrTable), bytes}});
    EXPECT_TRUE(numbered_texts(store.assets(), kTable).empty()) << bytes.size() << " bytes";
  }
  const TableStore none({});
  EXPECT_TRUE(numbered_texts(none.assets(), kTable).empty());
}

// Id 1 is listed at offset 0 ("abc") and again at offset 4, so the later "defghi" replaces the
// first text.
TEST_F(NumberedTexts, LaterIdsWinAndOffsetsPastTheAreaGiveEmptyTexts) {
  // Entry 3 points past the area (11 > 10); entry 4 at its very end; the last
  // string has no zero byte and runs to the end of the area.
  const auto bytes = nat_file(nat_header(5, 10), {1, 0, 2, 4, 1, 4, 3, 11, 4, 10}, std::string_view("abc\0defghi", 10));
  const TableStore store({{std::string(kFrTable), bytes}});
  EXPECT_EQ(numbered_texts(store.assets(), kTable),
            (std::map<std::uint32_t, std::string>{{1, "defghi"}, {2, "defghi"}, {3, ""}, {4, ""}}));
}

TEST_F(NumberedTexts, ReadsHeadersTheFormatsNatReaderRefuses) {
  // A text length that sets bit 31, and a count of 0.
  std::vector<std::uint8_t> big = nat_file(nat_header(1, 0x80000), {5, 0}, "hi");
  // nat_file wrote two text bytes, so zeros pad the file to the announced 4 + 8 + 0x80000 bytes;
  // without them the length check would refuse it.
  big.resize(4 + 8 + 0x80000, 0);
  const TableStore store(
      {{std::string(kFrTable), big}, {"data/bin/empty_fr.nat", nat_file(nat_header(0, 3), {}, "abc")}});
  EXPECT_EQ(numbered_texts(store.assets(), kTable), (std::map<std::uint32_t, std::string>{{5, "hi"}}));
  EXPECT_TRUE(numbered_texts(store.assets(), "data/bin/empty_<LG>.nat").empty());
}

constexpr std::string_view kFrArticles = "data/prm/article.gp2/article_fr.nat";

TEST_F(NumberedTexts, EachStoreGetsItsOwnArticleTable) {
  // Both stores hold number 100 at the same path, so a cache keyed by path or language alone would
  // hand "un" to the second store.
  const TableStore first({{std::string(kFrArticles), test::numbered_text_file({{100, "un"}})}});
  const TableStore second({{std::string(kFrArticles), test::numbered_text_file({{100, "une"}})}});
  const auto a = article_table(first.assets(), "fr");
  EXPECT_EQ(article_text(*a, 100), "un");
  EXPECT_EQ(article_text(*article_table(second.assets(), "fr"), 100), "une");
  EXPECT_EQ(article_table(first.assets(), "fr"), a) << "loaded once per store";
  const Assets copy = first.assets();
  EXPECT_EQ(article_table(copy, "fr"), a) << "copies of a store share its table";
  EXPECT_EQ(article_text(*a, 5), "");
}

TEST(EntryNoun, TakesItsArticlesFromTheCode) {
  const TextMap articles{{100, "ein"}, {300, "-"}, {0, "der"}, {200, "die"}, {105, "un"}, {301, "des"}, {2, "l’"}};
  const Noun zero = entry_noun("[defm]Wolf[ges]", "", 0, articles);
  EXPECT_EQ(zero.name, "der Wolf");
  EXPECT_EQ(zero.plural, "der Wolf") << "an empty plural shows the name";
  EXPECT_EQ(zero.count, 1u);
  EXPECT_EQ(zero.word, 0u);
  ASSERT_TRUE(zero.forms);
  EXPECT_EQ(*zero.forms, (Forms{"[defm]Wolf[ges]", "", {"ein", "-", "der", "die"}}));
  // Four 6-bit fields pick the articles: bits 0-5 add to 100, 6-11 to 300, 12-17 to 0 and 18-23 to
  // 200. Here that gives 105 "un", 301 "des", 2 "l’" and 263, which the map lacks, so an empty
  // text. The bits above stay in word.
  const std::uint32_t code = 5 | (1 << 6) | (2 << 12) | (63U << 18) | 0x11000000;
  const Noun arbre = entry_noun("arbre", "arbres", code, articles);
  EXPECT_EQ(arbre.word, code);
  EXPECT_EQ(arbre.plural, "arbres");
  EXPECT_EQ(arbre.forms->articles, (std::array<std::string, 4>{"un", "des", "l’", ""}));
}

TEST(GameText, TurnsByteEscapesIntoCharacters) {
  struct Case {
    std::string_view stored;
    std::string_view shown;
  };
  // Hex codes 80 to 9F follow Windows-1252, so 9C is œ and 92 is ’. A plus sign is accepted (+9 is
  // a tab), and an escape without a valid number or a closing bracket stays as written.
  const Case cases[] = {
      {"Tr<#9C>ne", "Trœne"}, {"l<#92>arbre", "l’arbre"}, {"<#85>", "…"},       {"caf<#e9>", "café"},
      {"caf<#E9>", "café"},   {"<#41><#+9>", "A\t"},      {"<#zz>", "<#zz>"},   {"fin<#9C", "fin<#9C"},
      {"<#9C)", "<#9C)"},     {"<#<#9C>", "<#œ"},         {"<'e>t<'e>", "été"}, {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(game_text(bytes_of(c.stored)), c.shown) << c.stored;
  }
  EXPECT_EQ(game_text(bytes_of(std::string_view("ab\0cd", 5))), "ab") << "the text ends at the first zero byte";
  const std::vector<std::uint8_t> raw{'a', 0xE9};
  EXPECT_EQ(game_text(raw), "aé") << "a byte the decoder escapes comes back as its Latin-1 character";
}

TEST(ParseTextIndex, GivesTheEntriesThatFit) {
  const auto bytes = nat_file(nat_header(2, 0), {1, 2, 3, 4}, "");
  // Entries start after the 4-byte header, so entry 1 is at 4 + 8 = 12; a third would end at 28,
  // past the 20 bytes of the file.
  const auto entries = parse_text_index(bytes, 8, 2);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].data(), bytes.data() + 12);
  EXPECT_EQ(entries[1].size(), 8u);
  EXPECT_EQ(parse_text_index(bytes, 8, 3).size(), 2u) << "a third entry would lie outside the table";
  EXPECT_TRUE(parse_text_index(std::span(bytes).first(3), 8, 1).empty());
}

}  // namespace
}  // namespace lumo::battle::data
