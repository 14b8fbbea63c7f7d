/*
 * Drives the receptionist's counter through its main menu, guest register, room choice and
 * canvassing, and checks what is shown and what is asked of the caller. Most visits are key
 * scripts run by test::drive, which turns characters into frames and gathers pages and effects
 * until the service closes. Canvassing takes two steps: update emits a Canvass effect, then the
 * caller must pass the result to canvassed before the conversation goes on. The reply and question
 * helpers, which cut tagged lines into their parts, are checked on their own.
 */
#include "runtime/town/receptionist.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/language.hpp"
#include "runtime/town/script.hpp"

namespace lumo::town::receptionist {
namespace {

using K = Effect::Kind;

class ReceptionistTest : public ::testing::Test {
 protected:
  void SetUp() override { config::apply_language(config::Language::builtin(config::Lang::Fr)); }
};

Texts texts() {
  Texts t{test::numbered(0, 100), {{3, "Prêtre"}, {53, "Sage"}}};
  t.lines[92] = "Guetter</N>Parler</N>Registre</N>Partir";
  t.lines[38] = "L38<YESNO><NO>garde<YES>parti<END>";
  t.lines[44] = "L44<YESNO><NO>reste<YES>va<END>";
  return t;
}

// Vocation 3 matches the Prêtre entry of texts(), and together with level 12 it gives the ending
// of the register rows, Prêtre  Niv. 12. Changing either value changes those expected rows.
Guest guest(std::string name, std::uint32_t card, bool royal) {
  Guest g;
  g.name = std::move(name);
  g.card = card;
  g.vocation = 3;
  g.level = 12;
  g.royal = royal;
  return g;
}

TEST_F(ReceptionistTest, ReplyTags) {
  const struct {
    std::string_view text, yes, no;
  } rows[] = {
      {"Q<YESNO><NO>non<YES>oui<END>", "oui", "non"},
      {"Q<YESNO><NO>non<YES>oui", "", "non"},
      {"Q<YESNO><YES>oui<END>", "", ""},
      {"Q<END><YES>oui<NO>non<YESNO>", "", ""},  // out of order
      {"<NO>x<YES>y<END><YESNO>", "", ""},       // tags before the question
      {"", "", ""},
      {"<YESNO><NO><YES><END>", "", ""},
  };
  // A reply is the text between its own tag and the next one, and the tags must come in order.
  // Without END the yes reply is empty while the no reply, already closed by YES, is still found;
  // without NO both are empty.
  for (const auto& r : rows) {
    EXPECT_EQ(reply(r.text, true), r.yes) << r.text;
    EXPECT_EQ(reply(r.text, false), r.no) << r.text;
  }
  // The question is the text before the YESNO tag, or the whole line when there is no such tag.
  EXPECT_EQ(question("Partir ?<YESNO><NO>a"), "Partir ?");
  EXPECT_EQ(question("Sans question"), "Sans question");
}

TEST_F(ReceptionistTest, Scripts) {
  struct Row {
    const char* name;
    Flags flags;
    std::vector<Guest> guests;
    std::string script;
    std::vector<std::string> pages;
    std::vector<Effect> effects;
    bool closed;
  };
  // Six guests already hold suites and the seventh does not, so the same list serves both for
  // refusing one more suite and for giving one up.
  std::vector<Guest> six_royal;
  for (std::uint32_t k = 0; k < 6; ++k) six_royal.push_back(guest("R" + std::to_string(k), k, true));
  six_royal.push_back(guest("Sept", 77, false));
  // Two confirms pass the greeting and L41, so the keys after them move in the main menu. In the
  // seventh suite row, two Up presses wrap from the first guest past Annuler to Sept, whose move
  // is refused with L33. Moving R0 out instead gives a Move effect with card 0 and false.
  const std::vector<Row> rows{
      {"leave",
       {},
       {},
       "yyddd"
       "yy",
       {"Bonjour", "L41", "L28"},
       {},
       true},
      {"canvass", {}, {}, "yyy", {"Bonjour", "L41"}, {{K::Canvass}}, false},
      {"leave question yes", {}, {}, "yydyyy", {"Bonjour", "L41", "L44"}, {{K::Leave}}, true},
      {"leave question no", {}, {}, "yydyyny", {"Bonjour", "L41", "L44", "L42"}, {}, false},
      {"second flag", {false, true, false}, {}, "yydyy", {"Bonjour", "L41", "L63"}, {}, false},
      {"seventh suite refused", {}, six_royal, "yyddyyuuyy", {"Bonjour", "L41", "L31", "L33"}, {}, false},
      {"a suite left", {}, six_royal, "yyddyyyy", {"Bonjour", "L41", "L31", "L37"}, {{K::Move, 0, false}}, false},
      {"into a suite",
       {},
       {guest("Ana", 5, false)},
       "yyddyyyy",
       {"Bonjour", "L41", "L31", "L35"},
       {{K::Move, 5, true}},
       false},
      {"send away",
       {},
       {guest("Ana", 5, false)},
       "yyddyyydyyy",
       {"Bonjour", "L41", "L31", "L38", "parti"},
       {{K::SendAway, 5}},
       false},
      {"keep", {}, {guest("Ana", 5, false)}, "yyddyyydyyny", {"Bonjour", "L41", "L31", "L38", "garde"}, {}, false},
      {"no guest: Annuler", {}, {}, "yyddyyy", {"Bonjour", "L41", "L31", "L42"}, {}, false},
  };
  for (const Row& r : rows) {
    Receptionist c = Receptionist::open(texts(), "Bonjour", "Eda", true, r.flags, r.guests, {});
    const auto t = test::drive<Effect>(c, r.script, [&](const input::Input& in) { return c.update(in, 1); });
    EXPECT_EQ(t.pages, r.pages) << r.name;
    EXPECT_EQ(t.effects, r.effects) << r.name;
    EXPECT_EQ(t.closed, r.closed) << r.name;
  }
}

TEST_F(ReceptionistTest, ListsAndCanvassing) {
  // With an empty greeting the main menu is open from the start, so no press is spent on pages.
  Receptionist c = Receptionist::open(texts(), "", "Eda", true, {true, false, true},
                                      {guest("Ana", 5, true), guest("Bo", 6, false)}, {});
  ASSERT_TRUE(c.menu);
  EXPECT_EQ(c.menu->rows.size(), 4U);
  EXPECT_EQ(c.menu->rows[2].first, "Registre");
  (void)c.update(test::key('d'), 1);
  (void)c.update(test::key('d'), 1);
  (void)c.update(test::key('y'), 1);
  (void)c.update(test::key('y'), 1);
  ASSERT_TRUE(c.menu);
  // The star marks a guest who holds a suite. Annuler comes last and is present even when the
  // register is empty, as the no guest script shows.
  EXPECT_EQ(c.menu->rows, (std::vector<std::pair<std::string, bool>>{
                              {"★ Ana  Prêtre  Niv. 12", true}, {"Bo  Prêtre  Niv. 12", true}, {"Annuler", true}}));
  (void)c.update(test::key('y'), 1);
  ASSERT_TRUE(c.menu);
  // Ana already holds a suite, so the first choice offered is the ordinary room.
  EXPECT_EQ(c.menu->rows[0].first, "Chambre ordinaire");
  (void)c.update(test::key('c'), 1);  // back to the register
  ASSERT_TRUE(c.menu);
  EXPECT_EQ(c.menu->rows.size(), 3U);

  // Canvassing, then its result.
  Receptionist w = Receptionist::open(texts(), "", "Eda", true, {}, {}, {});
  EXPECT_EQ(w.update(test::key('y'), 1).second, (Effect{K::Canvass}));
  // A press made while the result is awaited keeps the service open.
  EXPECT_TRUE(w.update(test::key('y'), 1).first);
  w.canvassed(3, {guest("Cy", 9, false)});
  // The result is told over three pages, one confirm for each, after which the main menu is back
  // and the new guest is in the register.
  const auto t = test::drive<Effect>(w, "yyy", [&](const input::Input& in) { return w.update(in, 1); });
  EXPECT_EQ(t.pages, (std::vector<std::string>{"L51", "L56", "L42"}));
  ASSERT_TRUE(w.menu);
  EXPECT_EQ(w.guests().size(), 1U);
}

TEST_F(ReceptionistTest, AutomaticVisitConfirmsEverything) {
  Receptionist c = Receptionist::open(texts(), "Bonjour", "Eda", true, {}, {}, {}, true);
  std::vector<Effect> effects;
  // No key is pressed: the automatic visit must confirm by itself. The bound of 10 frames makes a
  // visit that never canvasses fail instead of hanging.
  for (int i = 0; i < 10 && effects.empty(); ++i) {
    if (auto e = c.update(test::keys(), 1).second) effects.push_back(*e);
  }
  EXPECT_EQ(effects, (std::vector<Effect>{{K::Canvass}}));

  // The result comes back; the visit then takes its leave instead of canvassing again.
  c.canvassed(0, {});
  bool open = true;
  // The visit has to remember that it has canvassed; if it began again, a second effect would
  // appear or the 40 frames would run out with the service still open.
  for (int i = 0; i < 40 && open; ++i) {
    const auto [still_open, effect] = c.update(test::keys(), 1);
    open = still_open;
    EXPECT_FALSE(effect) << i;
  }
  EXPECT_FALSE(open);
}

}  // namespace
}  // namespace lumo::town::receptionist
