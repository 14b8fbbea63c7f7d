/*
 * Plays the recruiter's dialogue frame by frame with pressed keys, then checks the text on show,
 * the open menu and the moves of members between party and roster. The fixture fills the text
 * tables with their own numbers, so "M19" means text 19 and "E186" menu text 186. A test opens the
 * bar, calls to_menu to run through the texts, and picks a row with frame. Party and roster belong
 * to the fixture and are handed to each update, which changes them in place. Creation screens come
 * from a factory: a scripted one by default, the real flow in the last test.
 */
#include "runtime/party/town/recruiter.hpp"

#include <cstdlib>
#include <initializer_list>

#include <gtest/gtest.h>

#include "config/language.hpp"
#include "core/json.hpp"
#include "core/json_pull.hpp"
#include "core/json_write.hpp"
#include "runtime/party/town/charamake.hpp"
#include "support/fake_party_tables.hpp"
#include "support/table_store.hpp"

namespace lumo::party {
namespace {

using input::Action;
using recruiter::After;

// A creation screen that stays open for `frames` frames, then ends.
class ScriptedScreen final : public CreationScreen {
 public:
  ScriptedScreen(int frames, Outcome end, std::string name, bool female)
      : frames_(frames), end_(end), name_(std::move(name)), female_(female) {}
  // The count is tested before it is lowered: with 2 frames the calls return Open, Open, then the
  // end outcome. Each call also queues one sound, so a whole run leaves three.
  core::Result<Outcome> update(const input::Input&, float) override {
    sounds_.emplace_back(scene::sound::Se{});
    return frames_-- > 0 ? Outcome::Open : end_;
  }
  std::string name() const override { return name_; }
  bool female() const override { return female_; }
  field::Appearance look() const override {
    field::Appearance a;
    // A value the tests can recognise, to prove that the recruit's look was taken from the screen.
    a.hair = 6;
    return a;
  }
  // Hands the queue over and leaves it empty, so a sound is not delivered twice.
  std::vector<scene::Sound> take_sounds() override { return std::exchange(sounds_, {}); }

 private:
  int frames_;
  Outcome end_;
  std::string name_;
  bool female_;
  std::vector<scene::Sound> sounds_;
};

class Bar : public ::testing::Test {
 protected:
  void SetUp() override {
    config::apply_language(config::Language::builtin(config::Lang::Fr));
    // The variable is removed from the process so that a value set in the shell cannot reach the
    // code under test.
    unsetenv("LUMO_AUTO");
    for (const std::uint32_t id :
         {0U, 1U, 5U, 7U, 8U, 11U, 12U, 19U, 21U, 22U, 23U, 24U, 25U, 27U, 28U, 30U, 69U, 72U, 76U, 80U, 81U})
      bar.texts[id] = "M" + std::to_string(id);
    for (const std::uint32_t id : {185U, 186U, 187U, 188U, 190U}) bar.menu_texts[id] = "E" + std::to_string(id);
    bar.menu_texts[201] = " Nv ";
    // The one vocation name given here: the first row of the vocation list shows it, while a
    // member of vocation 2 is listed as "vocation 2".
    bar.menu_texts[18] = "Guerrier";
  }

  // Runs one update and returns whether the bar is still open. Actions passed together belong to
  // the same frame, so {Down, Confirm} moves one row and takes it. An error fails the test and
  // returns false, as a closed bar does.
  bool frame(std::initializer_list<Action> actions, std::uint32_t roll = 0) {
    input::Input in{input::Bindings{}};
    for (const Action a : actions) in.press(a);
    auto r = bar.update(tables, store.assets(), create, in, 1, "Eda", party, roster, roll);
    EXPECT_TRUE(r) << r.error().to_string();
    return r && *r;
  }
  std::string said() const { return bar.text() ? std::string(bar.text()->first) : "-"; }
  // Confirms until a menu or question opens.
  void to_menu() {
    // The condition comes before the key press, so the menu that opens is not confirmed by
    // accident. Ten tries at most keep a bar that never offers a choice from hanging the test.
    for (int k = 0; k < 10 && !bar.menu && !bar.yes_no; ++k) frame({Action::Confirm});
  }

  test::FakePartyTables tables;
  test::TableStore store{{}};
  Recruiter bar;
  std::vector<Member> party;
  std::vector<Member> roster;
  // Read when the factory runs, so a test must set it before it picks a vocation.
  CreationScreen::Outcome end = CreationScreen::Outcome::Done;
  CreationFactory create = [this](std::int32_t, bool female,
                                  const std::string& name) -> core::Result<std::unique_ptr<CreationScreen>> {
    // The two added spaces make the registered name prove that it was trimmed.
    return std::unique_ptr<CreationScreen>(new ScriptedScreen(2, end, name + "  ", female));
  };
};

Member member(std::string name) { return Member::make(std::move(name), false, 2, {}); }

TEST_F(Bar, MainMenuShowsLeaveOnlyWithCompanions) {
  bar.open("Eda", party);
  EXPECT_EQ(said(), "M0");
  to_menu();
  ASSERT_TRUE(bar.menu);
  // Without companions the rows tested put joining at 0, creation at 1 and erasing at 2. With one,
  // leaving takes row 2, so the same keys pick another action.
  EXPECT_EQ(bar.menu->list.rows.size(), 4U);
  party.push_back(member("Bo"));
  bar.open("Eda", party);
  to_menu();
  ASSERT_TRUE(bar.menu);
  EXPECT_EQ(bar.menu->list.rows.size(), 5U);
  EXPECT_EQ(bar.menu->list.rows[2].first, "E186");
}

TEST_F(Bar, ACreationRegistersOneCompanion) {
  // Three companions fill the party, so the recruit made below cannot join it and has to stay in
  // the roster.
  party = {member("A"), member("B"), member("C")};
  bar.open("Eda", party);
  to_menu();
  frame({Action::Down, Action::Confirm});  // new companion
  EXPECT_EQ(said(), "M19");
  to_menu();
  ASSERT_EQ(bar.menu->list.rows.size(), 6U);
  EXPECT_EQ(bar.menu->list.rows[0].first, "Guerrier");
  frame({Action::Confirm}, 3);  // a woman, name index 1
  ASSERT_TRUE(bar.pending);
  EXPECT_TRUE(bar.pending->female);
  EXPECT_EQ(bar.pending->name, "Iris");
  // Choosing a vocation only sets pending; the screen exists after the next frame.
  frame({});
  ASSERT_TRUE(bar.making);
  for (int k = 0; k < 3; ++k) frame({});
  EXPECT_FALSE(bar.making);
  ASSERT_EQ(roster.size(), 1U);
  EXPECT_EQ(roster[0].name, "Iris");  // trimmed
  EXPECT_TRUE(roster[0].female);
  EXPECT_EQ(roster[0].vocation, 1U);
  EXPECT_EQ(roster[0].look.hair, 6U);
  // Three sounds from the scripted screen, one per update, then the map music asked for when it
  // ends.
  EXPECT_EQ(bar.sounds.size(), 4U);
  EXPECT_EQ(bar.sounds.back(), scene::Sound(scene::sound::MapBgm{}));
  EXPECT_EQ(said(), "M22");
  to_menu();
  ASSERT_TRUE(bar.yes_no);
  EXPECT_EQ(said(), "M21");
  frame({Action::Confirm});  // yes, with a full party
  EXPECT_EQ(said(), "M5");
  EXPECT_EQ(party.size(), 3U);
  EXPECT_EQ(roster.size(), 1U);
}

TEST_F(Bar, AbandonedCreationReturnsToTheMenu) {
  end = CreationScreen::Outcome::Back;
  bar.open("Eda", party);
  to_menu();
  frame({Action::Down, Action::Confirm});
  to_menu();
  frame({Action::Confirm});
  // More frames than the scripted screen needs, so its Back outcome has surely been handled.
  for (int k = 0; k < 5; ++k) frame({});
  EXPECT_TRUE(roster.empty());
  EXPECT_EQ(said(), "M1");
}

TEST_F(Bar, EraseRemovesOnlyTheChosenEntry) {
  roster = {member("A"), member("B"), member("C")};
  bar.open("Eda", party);
  to_menu();
  frame({Action::Down});
  // A second frame for the second Down: row 2 is reached one step per frame.
  frame({Action::Down, Action::Confirm});  // erase
  EXPECT_EQ(said(), "M24");
  to_menu();
  ASSERT_EQ(bar.menu->list.rows.size(), 3U);
  EXPECT_EQ(bar.menu->list.rows[1].first, "B  Nv 1  vocation 2");
  frame({Action::Down, Action::Confirm});
  EXPECT_EQ(said(), "M25");
  to_menu();
  ASSERT_TRUE(bar.yes_no);
  frame({Action::Confirm});
  ASSERT_EQ(roster.size(), 2U);
  EXPECT_EQ(roster[0].name, "A");
  EXPECT_EQ(roster[1].name, "C");
  EXPECT_EQ(said(), "M30");
}

TEST_F(Bar, JoinAndLeave) {
  roster = {member("A")};
  party = {member("G")};
  party[0].attendant = 4;
  Member down = member("D");
  down.hp = 0;
  // The party is now G, who attends, and D, who has 0 hp. A joins behind them at row 2, so the
  // leave list offers one row of each case.
  party.push_back(down);
  bar.open("Eda", party);
  to_menu();
  frame({Action::Confirm});  // join
  EXPECT_EQ(said(), "M76");
  to_menu();
  frame({Action::Confirm});
  EXPECT_EQ(party.size(), 3U);
  EXPECT_TRUE(roster.empty());
  EXPECT_EQ(said(), "M8");
  to_menu();
  frame({Action::Down});
  frame({Action::Down, Action::Confirm});  // leave
  to_menu();
  frame({Action::Confirm});  // the attending guest: nothing happens
  EXPECT_TRUE(bar.menu);
  frame({Action::Down, Action::Confirm});  // fallen
  EXPECT_EQ(said(), "M12");
  to_menu();
  // The refusal led back to the main menu, so leaving has to be chosen again before A can be
  // picked.
  frame({Action::Down});
  frame({Action::Down, Action::Confirm});
  to_menu();
  frame({Action::Down});
  frame({Action::Down, Action::Confirm});
  EXPECT_EQ(said(), "M11");
  ASSERT_EQ(roster.size(), 1U);
  EXPECT_EQ(roster[0].name, "A");
  EXPECT_EQ(party.size(), 2U);
}

TEST_F(Bar, AutoConfirmRunCloses) {
  bar.automatic = true;
  bar.open("Eda", party);
  bool open = true;
  int frames = 0;
  // Up is the only key sent, and only in the main menu, so texts and the choice itself must
  // advance without Confirm. The limit of 50 frames ends the loop if the bar stays open.
  for (; open && frames < 50; ++frames)
    open = frame(bar.menu && bar.menu->kind == After::MainMenu ? std::initializer_list<Action>{Action::Up}
                                                               : std::initializer_list<Action>{});
  EXPECT_FALSE(open);
  EXPECT_EQ(said(), "M28");
}

TEST_F(Bar, CancelClosesFromTheMainMenu) {
  bar.open("Eda", party);
  to_menu();
  frame({Action::Down, Action::Confirm});
  to_menu();
  frame({Action::Cancel});
  EXPECT_EQ(said(), "M1");
  to_menu();
  frame({Action::Cancel});
  EXPECT_EQ(said(), "M28");
  // Cancel brings up the farewell but the bar is still open; confirming that text is what makes
  // update return false.
  EXPECT_FALSE(frame({Action::Confirm}));
}

// The bar runs the real creation flow: a recruit made by keys joins the roster.
TEST_F(Bar, TheCreationFlowRegistersTheRecruit) {
  create = [](std::int32_t vocation, bool female,
              const std::string& name) -> core::Result<std::unique_ptr<CreationScreen>> {
    return std::unique_ptr<CreationScreen>(
        new charamake::FlowScreen(charamake::CharaMake::start(true, vocation, female, name), {}));
  };
  bar.open("Eda", party);
  to_menu();
  frame({Action::Down, Action::Confirm});
  to_menu();
  frame({Action::Down, Action::Confirm}, 0);  // vocation 2, a man named from the fallback
  frame({});
  ASSERT_TRUE(bar.making);
  for (int k = 0; k < 7; ++k) frame({Action::Confirm});  // through the seven pages of choices
  frame({Action::Confirm});                              // offers the name
  frame({Action::Confirm});                              // "Oui"
  // Leaves a few frames for the finished screen to be collected, and stops as soon as it is.
  for (int k = 0; k < 3 && bar.making; ++k) frame({});
  EXPECT_FALSE(bar.making);
  ASSERT_EQ(roster.size(), 1U);
  EXPECT_EQ(roster[0].name, "Yves");
  EXPECT_EQ(roster[0].vocation, 2U);
  EXPECT_EQ(roster[0].look.weapon, 600U);
  // A member built by the real flow, with its worn gear, must survive being written as JSON and
  // read back.
  EXPECT_EQ(core::json::from_text<Member>(core::json::to_text(roster[0])).value(), roster[0]);
}

}  // namespace
}  // namespace lumo::party
