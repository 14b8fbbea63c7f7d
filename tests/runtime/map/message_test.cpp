/*
 * Checks how message text with tags becomes pages of plain text. The pages function takes the text
 * and the hero's name, but also reads two pieces of outside state: the party set for the calling
 * thread and the current language. Sound and shake tags become single private code points that cue
 * decodes later, and split_choice cuts a question from its two answers.
 */
#include "runtime/map/message.hpp"

#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

#include "config/language.hpp"
#include "core/utf8.hpp"

namespace lumo::map::npc {
namespace {

using Pages = std::vector<std::string>;

std::string cp(char32_t c) {
  std::string s;
  core::append_utf8(s, c);
  return s;
}

class Message : public ::testing::Test {
 protected:
  // The party outlives a test on the same thread, so it is set again before each one. The first
  // flag selects the male forms the Tags table expects.
  void SetUp() override { set_party({true, false, false}); }
};

TEST_F(Message, Tags) {
  struct Case {
    const char* text;
    const char* hero;
    Pages want;
  };
  // Conditions need not be closed under their own name: ENDIF_X ends IF_VOWEL_X, and an unknown
  // condition such as X counts as true. A blank page is dropped, so two spaces give no page at
  // all, and a bracket that opens no tag stays in the text.
  const Case cases[] = {
      {"Bonjour<!>", "", {"Bonjour !"}},
      {"<IF_MALE>il<ELSE_MALE>elle<ENDIF_MALE> part", "", {"il part"}},
      {"<if_male>il<else_male>elle<endif_male> part", "", {"il part"}},
      {"<IF_FEMALE>elle<ENDIF_FEMALE>.", "", {"."}},
      {"<Cap><HERO> arrive", "élise", {"Élise arrive"}},
      {"<cap>élan", "", {"Élan"}},
      {"<Cap> 12 ans", "", {"12 Ans"}},
      {"un<PAGE>  <PAGE>deux", "", {"un", "deux"}},
      {"//Ari// Salut", "", {"Ari : Salut"}},
      {"//Ari//Salut", "", {"Ari :Salut"}},
      {"ligne\\nsuite", "", {"ligne\nsuite"}},
      {"fin<END>jamais", "", {"fin"}},
      {"a<CLOSE>b", "", {"a"}},
      {"a<inconnu>b", "", {"ab"}},
      {"a < b", "", {"a < b"}},
      {"<YES>oui<,>", "", {"oui,"}},
      {"<IF_VOWEL_HERO>d'<ELSE_VOWEL_HERO>de <ENDIF_VOWEL_HERO><HERO>", "Ari", {"d'Ari"}},
      {"<IF_VOWEL_HERO>d'<ELSE_VOWEL_HERO>de <ENDIF_VOWEL_HERO><HERO>", "Bo", {"de Bo"}},
      {"<IF_VOWEL_FR_HERO>d'<ELSE_VOWEL_FR_HERO>de <ENDIF_VOWEL_FR_HERO><HERO>", "Ève", {"d'Ève"}},
      {"<IF_VOWEL_X>non<ENDIF_X><IF_X>oui<ENDIF_X>", "", {"oui"}},
      {"  ", "", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(pages(c.text, c.hero), c.want) << c.text;
}

TEST_F(Message, Cues) {
  struct Case {
    const char* text;
    std::string want;
  };
  // The number is added to 0xF131 and capped at 200: 12 gives 0xF13D, 199 gives 0xF1F8, and 250
  // gives 0xF1F9. The largest 32-bit value is still capped, while one more overflows and the tag
  // yields nothing.
  const Case cases[] = {
      {"<ME_12>", cp(0xF13D)},
      {"<ME_+12>", cp(0xF13D)},
      {"<ME_250>", cp(0xF1F9)},
      {"<ME_199>", cp(0xF1F8)},
      {"<ME_x>", ""},
      {"<ME_-1>", ""},
      {"<ME_+>", ""},
      {"<ME_4294967296>", ""},
      {"<ME_4294967295>", cp(0xF1F9)},
      {"<SHAKE>", cp(SHAKE_CUE)},
      {"<QUEST_SE>", cp(0xF132)},
      {"<QUEST_FAILED>", cp(0xF144)},
  };
  for (const Case& c : cases) {
    // The leading letter keeps the page from being blank, since a tag that yields nothing would
    // otherwise leave no page to look at.
    const auto p = pages(std::string("a") + c.text, "");
    ASSERT_EQ(p.size(), 1U) << c.text;
    EXPECT_EQ(p[0], "a" + c.want) << c.text;
  }
  // The cue is the low byte of the code point, 0x3D here. 0xF130 lies just under the base of the
  // numbered cues and is refused.
  EXPECT_EQ(cue(0xF13D), 0x3DU);
  EXPECT_EQ(cue(SHAKE_CUE), 255U);
  EXPECT_EQ(cue(0xF130), std::nullopt);
}

TEST_F(Message, PartyIsPerThread) {
  set_party({false, true, true});
  EXPECT_EQ(pages("<IF_SOLO>seul<ENDIF_SOLO>", ""), Pages{"seul"});
  Pages other;
  // The new thread never calls set_party, so it sees the default party, which is not solo. Joining
  // before the comparison makes reading its result well defined.
  std::thread([&] { other = pages("<IF_SOLO>seul<ELSE_SOLO>groupe<ENDIF_SOLO>", ""); }).join();
  EXPECT_EQ(other, Pages{"groupe"});
}

TEST_F(Message, GermanPossessive) {
  ::setenv("LUMO_LANG", "de", 1);
  // The language is remembered once read, so each change of the variable must be followed by this
  // call to take effect.
  config::forget_current_language();
  EXPECT_EQ(pages("<HERO><IF_LAST_LETTER_S_DE_HERO>'<ELSE_X>s<ENDIF_X>", "Hans"), Pages{"Hans'"});
  EXPECT_EQ(pages("<HERO><IF_LAST_LETTER_S_DE_HERO>'<ELSE_X>s<ENDIF_X>", "Ari"), Pages{"Aris"});
  ::setenv("LUMO_LANG", "fr", 1);
  config::forget_current_language();
  EXPECT_EQ(pages("<HERO><IF_LAST_LETTER_S_DE_HERO>'<ELSE_X>s<ENDIF_X>", "Hans"), Pages{"Hanss"});
  ::unsetenv("LUMO_LANG");
  config::forget_current_language();
}

TEST_F(Message, ManyOpenBracketsStayLinear) {
  // With no closing bracket anywhere, a search to the end from each opening one would take about
  // 20 billion steps. The text must also come back whole.
  const std::string text(200'000, '<');
  EXPECT_EQ(pages(text, "").at(0).size(), text.size());
}

TEST(SplitChoice, Parts) {
  // The answers are stored yes first, whichever order the text gives them in. Text after JP_A is
  // left out, and text after LB_A joins the yes answer even though the no answer stands between
  // them.
  EXPECT_EQ(split_choice("Q ?<YESNO><YES>oui<JP_A>x<NO>non<LB_A> fin"), (Choice{"Q ?", "oui fin", "non"}));
  EXPECT_EQ(split_choice("Q<NOYES><NO>non<YES>oui"), (Choice{"Q", "oui", "non"}));
  EXPECT_EQ(split_choice("Q<YESNO_NOTSE><YES>oui"), (Choice{"Q", "oui", ""}));
  EXPECT_EQ(split_choice("rien"), std::nullopt);
}

}  // namespace
}  // namespace lumo::map::npc
