/*
 * Checks how message texts with tags in angle brackets are filled from a Context of values,
 * strings and nouns, for a language given by number. A noun with Forms also gets an article, and
 * its bracketed German tags come out by case as resolve_article_tags gives them. member_noun finds
 * the noun that a member name stands for, and capitalised shows the mapping seen with the CAP tag.
 * The Context points at nouns it does not own, so they have to outlive the rendering. mem2_text
 * stands apart: it reads one string from a configuration table.
 */
#include "runtime/battle/data/grammar.hpp"

#include <gtest/gtest.h>

#include "config/language.hpp"
#include "support/cfgbin_writer.hpp"
#include "support/table_store.hpp"

namespace lumo::battle::grammar {
namespace {

// The language changes results: the last-letter-S condition holds for DE and not for FR, EN can
// suppress singular articles, and FR contracts prepositions.
constexpr std::uint8_t DE = 0;
constexpr std::uint8_t EN = 1;
constexpr std::uint8_t FR = 3;

// Gender sits in bits 24 and 25 of a noun's word; a noun with neither bit takes the masculine
// branch.
constexpr std::uint32_t FEMININE = 1U << 24;
constexpr std::uint32_t NEUTER = 2U << 24;

// Keeps the raw texts in Forms, so that rendering can resolve their tags for another case; the
// shown name and plural are the nominative.
Noun with_forms(std::string name, std::string plural, std::array<std::string, 4> articles, std::uint32_t word = 0,
                std::uint32_t count = 1) {
  // Resolved before the return statement moves name and plural away, after which their contents
  // can no longer be relied on.
  std::string shown = resolve_article_tags(name, NOMINATIVE, true);
  std::string shown_plural = resolve_article_tags(plural, NOMINATIVE, true);
  return Noun{shown, shown_plural, count, word, Forms{std::move(name), std::move(plural), std::move(articles)}};
}

struct Case {
  std::uint8_t lang;
  std::string_view text;
  std::string_view expected;
};

TEST(Render, FillsConditionsAndSubstitutions) {
  const Noun wolf = Noun::proper("Loup", true);
  Context c;
  // Numbering starts at 1 and there are four values and two strings, so VAL_0, VAL_5, STR_0 and
  // STR_3 name nothing and their tags stay as written.
  c.values = {5, -3, 0, 0};
  c.strings = {"un", "deux"};
  c.actor = &wolf;
  c.action_name = "Frizz";
  // 18446744073709551617 is 2^64 + 1: arithmetic that wrapped would take it for VAL_1 and print 5.
  // An ST tag around another tag ends at the outer closing bracket, or at the inner one if there
  // is no other. Tags in a skipped branch have no effect, so the CAP there leaves the later "loup"
  // alone, and a nested ENDIF_ does not end the outer skip. An unknown condition holds.
  const Case cases[] = {
      {FR, "Rien à voir.", "Rien à voir."},
      {FR, "<cap>le loup", "Le loup"},
      {FR, "<CAP><VAL_1> loups", "5 loups"},
      {FR, "<CAP><STR_1> et <STR_2>", "Un et deux"},
      {FR, "<CAP>", ""},
      {FR, "<CAP><CAP>été", "Été"},
      {FR, "<VAL_2> PV", "-3 PV"},
      {FR, "<VAL_+1>", "5"},
      {FR, "<VAL_5>", "<VAL_5>"},
      {FR, "<VAL_0>", "<VAL_0>"},
      {FR, "<VAL_99999999999999999999>", "<VAL_99999999999999999999>"},
      {FR, "<VAL_18446744073709551617>", "<VAL_18446744073709551617>"},
      {FR, "<STR_0>", "<STR_0>"},
      {FR, "<STR_+>", "<STR_+>"},
      {FR, "<STR_3>", "<STR_3>"},
      {FR, "<Nothing here>", "<Nothing here>"},
      {FR, "<ACTION> !", "Frizz !"},
      {FR, "<def_art_action>", "Frizz"},
      {FR, "<LEADER>", "<LEADER>"},
      {FR, "<HERO>", "<HERO>"},
      {FR, "a < b", "a < b"},
      {FR, "a <b", "a <b"},
      {FR, "<ST=a<b>c>rest", "rest"},
      {FR, "<ST=a<b", "<ST=a<b"},
      {FR, "<ST=a<b>c", "c"},
      {FR, "<ST=abc>", "<ST=abc>"},
      {FR, "<IF_SOLO>seul<ELSE_>ensemble<ENDIF_>", "ensemble"},
      {FR, "<IF_UNKNOWN>oui<ENDIF_>", "oui"},
      {FR, "<ENDIF_><ELSE_>x", "x"},
      {FR, "<IF_SOLO><CAP><VAL_1><ACTOR><ENDIF_>loup", "loup"},
      {FR, "<IF_SOLO><IF_UNKNOWN>a<ENDIF_>b<ENDIF_>c", "c"},
      {FR, "<IF_SOLO>a", ""},
  };
  for (const Case& k : cases) EXPECT_EQ(render_in(k.lang, k.text, c), k.expected) << k.text;
}

TEST(Render, CountsForSingularAndFrenchSingular) {
  Context c;
  // IF_SING holds for 1 alone, IF_SING_FR for 0 as well; -1 counts as plural in both.
  for (const auto& [value, sing, sing_fr] : std::vector<std::tuple<std::int64_t, std::string, std::string>>{
           {1, "objet", "objet"}, {0, "objets", "objet"}, {2, "objets", "objets"}, {-1, "objets", "objets"}}) {
    c.values[0] = value;
    EXPECT_EQ(render_in(FR, "<IF_SING VAL_1>objet<ELSE_>objets<ENDIF_>", c), sing) << value;
    EXPECT_EQ(render_in(FR, "<IF_SING_FR VAL_1>objet<ELSE_>objets<ENDIF_>", c), sing_fr) << value;
  }
  c.values[0] = 1;
  EXPECT_EQ(render_in(FR, "<IF_SING VAL_1x>a<ELSE_>b<ENDIF_>", c), "b") << "more text after the digits";
  EXPECT_EQ(render_in(FR, "<IF_SING>a<ELSE_>b<ENDIF_>", c), "b");
}

TEST(Render, TakesOneGenderBranch) {
  const Noun he = Noun::proper("Ali", true);
  const Noun she = Noun::proper("Ada", false);
  Noun it = Noun::proper("R2", true);
  // Replaces the whole word, so the bits that proper had set are gone and neuter alone remains.
  it.word = NEUTER;
  // The three conditions share one ENDIF_: a taken branch stops at the next gender condition, so
  // "il" is not followed by "elle". Without an actor the masculine branch is taken.
  constexpr std::string_view text = "<IF_ACTOR_M>il<IF_ACTOR_F>elle<IF_ACTOR_N>iel<ENDIF_>";
  Context c;
  EXPECT_EQ(render_in(FR, text, c), "il");
  for (const auto& [noun, expected] :
       std::vector<std::pair<const Noun*, std::string>>{{&he, "il"}, {&she, "elle"}, {&it, "iel"}}) {
    c.actor = noun;
    EXPECT_EQ(render_in(FR, text, c), expected);
  }
  c.target = &she;
  EXPECT_EQ(render_in(FR, "<IF_DEF_TARGET_M>m<IF_DEF_TARGET_F>f<ENDIF_>", c), "m") << "names no member";
  EXPECT_EQ(render_in(FR, "<IF_TARGET_M>m<IF_TARGET_F>f<ENDIF_>", c), "f");
  EXPECT_EQ(render_in(FR, "<IF_ACTION_M>m<ELSE_>f<ENDIF_>", c), "m");
}

TEST(Render, TestsMembersOfTheContext) {
  const Noun ana = Noun::proper("Ana", false);
  const Noun hans = Noun::proper("Hans", true);
  Noun pair = Noun::proper("Ciseaux", true);
  // Added with |= so that the bits set by proper stay. The count of 3 is what makes IF_TARGET_SING
  // false later on.
  pair.word |= word_bits::PLURAL_ONLY;
  pair.count = 3;
  Context c;
  // With no members in the Context, male and singular conditions hold, while female, PR, vowel,
  // last-letter and PLRNOUN conditions fail.
  const Case missing[] = {
      {FR, "<IF_MALE>o<ELSE_>n<ENDIF_>", "o"},           {FR, "<IF_FEMALE>o<ELSE_>n<ENDIF_>", "n"},
      {FR, "<IF_HERO_MALE>o<ELSE_>n<ENDIF_>", "o"},      {FR, "<IF_HERO_FEMALE>o<ELSE_>n<ENDIF_>", "n"},
      {FR, "<IF_ACTOR_MALE>o<ELSE_>n<ENDIF_>", "o"},     {FR, "<IF_ACTOR_PR>o<ELSE_>n<ENDIF_>", "n"},
      {FR, "<IF_TARGET_SING>o<ELSE_>n<ENDIF_>", "o"},    {FR, "<IF_VOWEL_ACTOR>o<ELSE_>n<ENDIF_>", "n"},
      {FR, "<IF_VOWEL_FR_ACTOR>o<ELSE_>n<ENDIF_>", "n"}, {DE, "<IF_LAST_LETTER_S_ACTOR>o<ELSE_>n<ENDIF_>", "n"},
      {FR, "<IF_TARGET_PLRNOUN>o<ELSE_>n<ENDIF_>", "n"},
  };
  for (const Case& k : missing) EXPECT_EQ(render_in(k.lang, k.text, c), k.expected) << "missing: " << k.text;
  EXPECT_EQ(render_in(FR, "<ACTOR> et <Def_Art_Target>", c), "<ACTOR> et <Def_Art_Target>")
      << "a missing member leaves the tag as written";

  // Set after the loop above, whose rows need a Context without members.
  c.leader = &ana;
  c.actor = &hans;
  c.target = &pair;
  c.solo = true;
  c.female_party = true;
  // LEADER and HERO both mean the leader. Hans ends in s for DE, with or without DE_DE in the tag,
  // but the same condition fails for FR.
  const Case present[] = {
      {FR, "<IF_MALE>o<ELSE_>n<ENDIF_>", "n"},
      {FR, "<IF_FEMALE>o<ELSE_>n<ENDIF_>", "o"},
      {FR, "<IF_HERO_FEMALE>o<ELSE_>n<ENDIF_>", "o"},
      {FR, "<IF_ALONE>o<ELSE_>n<ENDIF_>", "o"},
      {FR, "<IF_FEMALE_PARTY>o<ELSE_>n<ENDIF_>", "o"},
      {FR, "<IF_ACTOR_PR>o<ELSE_>n<ENDIF_>", "o"},
      {FR, "<IF_TARGET_SING>o<ELSE_>n<ENDIF_>", "n"},
      {FR, "<IF_TARGET_PLRNOUN>o<ELSE_>n<ENDIF_>", "o"},
      {FR, "<IF_VOWEL_LEADER>o<ELSE_>n<ENDIF_>", "o"},
      {FR, "<IF_VOWEL_FR_HERO>o<ELSE_>n<ENDIF_>", "o"},
      {FR, "<IF_VOWEL_ACTOR>o<ELSE_>n<ENDIF_>", "n"},
      {DE, "<IF_LAST_LETTER_S_ACTOR>o<ELSE_>n<ENDIF_>", "o"},
      {DE, "<IF_LAST_LETTER_S_DE_DE_ACTOR>o<ELSE_>n<ENDIF_>", "o"},
      {FR, "<IF_LAST_LETTER_S_ACTOR>o<ELSE_>n<ENDIF_>", "n"},
      {DE, "<IF_LAST_LETTER_S_LEADER>o<ELSE_>n<ENDIF_>", "n"},
      {FR, "<HERO> et <LEADER>", "Ana et Ana"},
  };
  for (const Case& k : present) EXPECT_EQ(render_in(k.lang, k.text, c), k.expected) << k.text;
  // ß counts as an s here; in UTF-8 it takes two bytes, so looking at the last byte alone would
  // not find it.
  const Noun strauss = Noun::proper("Strauß", true);
  c.actor = &strauss;
  EXPECT_EQ(render_in(DE, "<IF_LAST_LETTER_S_ACTOR>o<ELSE_>n<ENDIF_>", c), "o");
}

TEST(Render, WordsNounPhrases) {
  // Articles are stored as indefinite singular, indefinite plural, definite singular, definite
  // plural. An article may itself be a tag: in the genitive [defm] gives "des" and Wolf[ges] gives
  // "Wolfes".
  const Noun wolf = with_forms("Wolf[ges]", "Wölfe", {"[indefm]", "", "[defm]", "[defplr]"});
  // Count 2 makes plain tags use the plural, which SGL overrides. The space stored in "un " is
  // kept beside the joining one, hence two spaces before "elfe", while l’ joins directly.
  const Noun elf = with_forms("elfe", "elfes", {"un ", "des", "l’", "les"}, FEMININE, 2);
  // The word bit drops the singular article for EN, the definite one too; the EN plural and the FR
  // text keep theirs.
  const Noun potion =
      with_forms("potion", "potions", {"a", "some", "the", "the"}, word_bits::NO_ENGLISH_SINGULAR_ARTICLE);
  const Noun slime = with_forms("slime", "slimes", {"a", "some", "the", "the"});
  const Noun bare = Noun::proper("Ana", false);
  Context c;
  c.target = &wolf;
  c.actor = &elf;
  c.item = &potion;
  c.monsters = {&slime, &elf};
  c.leader = &bare;
  // Monster numbers start at 1. No number, or 0, means the first monster, and 3 is past the two in
  // the list, so that tag stays.
  const Case cases[] = {
      {DE, "<DEF_ART_GEN_TARGET>", "des Wolfes"},
      {DE, "<DEF_ART_TARGET>", "der Wolf"},
      {DE, "<ART_DAT_TARGET>", "einem Wolf"},
      {DE, "<INDEF_ART_ACC_TARGET>", "einen Wolf"},
      {DE, "<INDEF_TARGET>", "Wolf"},
      {DE, "<DEF_ART_PLR_DAT_TARGET>", "den Wölfe"},
      {DE, "<CAP><def_art_target>", "Der Wolf"},
      {FR, "<DEF_ART_SGL_ACTOR>", "l’elfe"},
      {FR, "<DEF_ART_ACTOR>", "les elfes"},
      {FR, "<ART_SGL_ACTOR>", "un  elfe"},
      {FR, "<ACTOR>", "elfes"},
      {FR, "<SGL_ACTOR>", "elfe"},
      {FR, "<ART_M_NAME2>", "des elfes"},
      {FR, "<M_NAME>", "slime"},
      {FR, "<M_NAME0>", "slime"},
      {FR, "<M_NAME3>", "<M_NAME3>"},
      {EN, "<ART_I_NAME>", "potion"},
      {EN, "<DEF_ART_I_NAME>", "potion"},
      {EN, "<ART_PLR_I_NAME>", "some potions"},
      {FR, "<ART_I_NAME>", "a potion"},
      {EN, "<ART_M_NAME1>", "a slime"},
      {FR, "<DEF_ART_ACTOR_X>", "les elfes"},
      {FR, "<DEF_ART_LEADER>", "<DEF_ART_LEADER>"},
  };
  for (const Case& k : cases) EXPECT_EQ(render_in(k.lang, k.text, c), k.expected) << k.text;
  // Under an item tag a noun without Forms gives its stored text, whereas the leader row above
  // keeps its tag.
  c.item = &bare;
  EXPECT_EQ(render_in(FR, "<DEF_ART_PLR_I_NAME>", c), "Ana") << "without forms the stored texts, no article";
}

TEST(Render, JoinsArticlesAndContractsFrenchPrepositions) {
  const Noun loup = with_forms("loup", "loups", {"un", "des", "le", "les"});
  const Noun one = with_forms("x", "x", {"a", "", "l'", "l'"});
  Context c;
  c.target = &loup;
  c.item = &one;
  EXPECT_EQ(render_in(FR, "<DEF_ART_TARGET>", c), "le loup");
  EXPECT_EQ(render_in(FR, "<DEF_ART_I_NAME>", c), "l'x");
  // After d’ the article "du" becomes part of a plain "de", so the result is "de loup" and not
  // "d’du loup".
  const Noun du = with_forms("loup", "loups", {"un", "des", "du", "des"});
  c.target = &du;
  EXPECT_EQ(render_in(FR, "d’<DEF_ART_TARGET>", c), "de loup");
  EXPECT_EQ(render_in(EN, "d’<DEF_ART_TARGET>", c), "d’du loup") << "only French contracts";
  const Noun de_la = with_forms("lune", "lunes", {"une", "des", "de la", "des"});
  c.target = &de_la;
  EXPECT_EQ(render_in(FR, "d’<DEF_ART_TARGET>", c), "de lune");
  // The contraction also reaches text that came from no tag: d’ before "de l’" leaves "d’", and
  // before "des" or "de la" it leaves "de".
  EXPECT_EQ(render_in(FR, "d’de l’arbre, d’des loups, d’de la lune", c), "d’arbre, de loups, de lune");
}

TEST(Capitalised, UsesTheFullUpperCaseMapping) {
  // One character may become two (ß to SS, ŉ to ʼN), and ǆ takes its upper-case form, not the
  // title-case one. A byte that is not UTF-8 stays, with the text after it. The literal with the
  // byte FF is closed before the letter a, since a hex escape would swallow that letter.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"ßtraße", "SStraße"},
      {"été", "Été"},
      {"5 loups", "5 loups"},
      {"ǆ", "Ǆ"},
      {"ﬁn", "FIn"},
      {"ŉ", "ʼN"},
      {"Zoé", "Zoé"},
      {"", ""},
      {"\xFF"
       "a",
       "\xFF"
       "a"},
      {"ωμέγα", "Ωμέγα"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(capitalised(text), expected) << text;
  Context c;
  EXPECT_EQ(render_in(DE, "<CAP>ßig", c), "SSig");
}

TEST(ResolveArticleTags, ReplacesArticleAndEndingTagsPerCase) {
  struct Row {
    std::string_view text;
    std::uint8_t grammatical_case;
    // Selects between two sets of endings: in the nominative groß[adjm] gains an r when this is
    // true and nothing when it is false.
    bool not_definite;
    std::string_view expected;
  };
  // Article tags bring their own space, and one already there is not doubled, so "[defm] Schwert"
  // gives a single space. Unknown tags and tags in capitals stay; in "[[defm]x" the first bracket
  // is plain text. Case 9 is none of the four and gives the nominative "der".
  const Row rows[] = {
      {"[defm]", NOMINATIVE, true, "der "},
      {"[defm] Schwert", NOMINATIVE, true, "der Schwert"},
      {"[defm]Schwert", DATIVE, true, "dem Schwert"},
      {"[defplr]Wölfe", GENITIVE, true, "der Wölfe"},
      {"[indefm]Wolf", ACCUSATIVE, true, "einen Wolf"},
      {"[indeff]Katze", GENITIVE, true, "einer Katze"},
      {"[indefn]Schwert", ACCUSATIVE, true, "ein Schwert"},
      {"[deff]Axt", DATIVE, true, "der Axt"},
      {"[defn]Ei", GENITIVE, true, "des Ei"},
      {"Wolf[ges]", GENITIVE, true, "Wolfes"},
      {"Wolf[ges]", NOMINATIVE, true, "Wolf"},
      {"Hans[g']", GENITIVE, true, "Hans’"},
      {"Bär[sgl_inf_2]", DATIVE, false, "Bären"},
      {"Bote[sgl_inf_1]", ACCUSATIVE, true, "Boten"},
      {"Herz[sgl_inf_3]", GENITIVE, true, "Herzs"},
      {"groß[adjm]", NOMINATIVE, true, "großr"},
      {"groß[adjm]", NOMINATIVE, false, "groß"},
      {"klein[adjn]", ACCUSATIVE, true, "kleins"},
      {"klein[adjf]", GENITIVE, true, "kleinn"},
      {"alt[adjp]", NOMINATIVE, false, "altn"},
      {"alt[adjp]", GENITIVE, true, "altr"},
      {"Kind[plr_inf_1]", GENITIVE, true, "Kindn"},
      {"Kind[plr_inf_1]", GENITIVE, false, "Kind"},
      {"Kind[dn]", DATIVE, true, "Kindn"},
      {"Gen[gen]", GENITIVE, true, "Genen"},
      {"Ger[gs]", GENITIVE, true, "Gers"},
      {"[xyz]", NOMINATIVE, true, "[xyz]"},
      {"[[defm]x", NOMINATIVE, true, "[der x"},
      {"[DEFM]", NOMINATIVE, true, "[DEFM]"},
      {"no tags", GENITIVE, true, "no tags"},
      {"[defm]", 9, true, "der "},
  };
  for (const Row& r : rows)
    EXPECT_EQ(resolve_article_tags(r.text, r.grammatical_case, r.not_definite), r.expected) << r.text;
}

TEST(MemberNoun, NamesTheContextsMembers) {
  const Noun a = Noun::proper("a", true);
  const Noun b = Noun::proper("b", true);
  const Noun m1 = Noun::proper("m1", true);
  const Noun m2 = Noun::proper("m2", true);
  Context c;
  c.item = &a;
  c.leader = &b;
  c.monsters = {&m1, &m2};
  // Addresses are compared, so the Context's own noun must come back and not an equal one.
  EXPECT_EQ(member_noun("I", c), &a);
  EXPECT_EQ(member_noun("I_NAME1", c), &a);
  EXPECT_EQ(member_noun("I2", c), nullptr);
  EXPECT_EQ(member_noun("HERO", c), &b);
  EXPECT_EQ(member_noun("LEADER", c), &b);
  EXPECT_EQ(member_noun("ACTOR", c), nullptr);
  // M names count from 1; without digits (MX) or with 0 the first monster is meant, and 3 is past
  // the end.
  EXPECT_EQ(member_noun("M_NAME2", c), &m2);
  EXPECT_EQ(member_noun("MX", c), &m1);
  EXPECT_EQ(member_noun("M0", c), &m1);
  EXPECT_EQ(member_noun("M3", c), nullptr);
  EXPECT_EQ(member_noun("", c), nullptr);
  EXPECT_EQ(member_noun("Q", c), nullptr);
}

TEST(Mem2Text, TakesTheFirstEntryWithANumberAndAString) {
  config::apply_language(config::Language::builtin(config::Lang::Fr));
  test::CfgBinWriter w;
  const auto first = w.string("premier<#9C>");
  const auto second = w.string("second");
  // The entries before "premier" fail one after another: a number without a string, id 104 instead
  // of 103, and the string value 0xFFFFFFFF, which holds no string. The later "second" must not
  // replace the match.
  w.entry(103, {test::raw_int(7)});
  w.entry(104, {test::raw_int(7), test::raw_str(second)});
  w.entry(103, {test::raw_int(7), test::raw_str(0xFFFFFFFF)});
  w.entry(103, {test::raw_int(7), test::raw_str(first)});
  w.entry(103, {test::raw_int(7), test::raw_str(second)});
  const test::TableStore store({{"data/menu/str_mem2.gp2/str_mem2_fr.bin", w.build()}});
  EXPECT_EQ(mem2_text(store.assets(), 7), "premierœ");
  EXPECT_EQ(mem2_text(store.assets(), 8), std::nullopt);
  // Three bytes do not parse as a table; the result is the same nullopt as for a number that is
  // not listed.
  const test::TableStore broken({{"data/menu/str_mem2.gp2/str_mem2_fr.bin", {1, 2, 3}}});
  EXPECT_EQ(mem2_text(broken.assets(), 7), std::nullopt);
}

}  // namespace
}  // namespace lumo::battle::grammar
