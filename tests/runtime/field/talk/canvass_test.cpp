// Canvassing at the keeper of the guest rooms on the sample cartridge's map
// M01, with tag mode's sockets faked: the journal saved first, the own card
// sent, the cards that answered admitted as guests and the journal saved
// again; a journal that cannot be written refuses the canvass.
#include <chrono>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "config/tr.hpp"
#include "runtime/field/game/field.hpp"
#include "runtime/field/talk/desk_frames.hpp"
#include "runtime/field/talk/dialogue.hpp"
#include "runtime/field/walk/field_frame.hpp"
#include "runtime/input/input.hpp"
#include "runtime/net/rencontre.hpp"
#include "runtime/save/dssave.hpp"
#include "support/card_writer.hpp"
#include "support/cfgbin_writer.hpp"
#include "support/fake_tag_net.hpp"
#include "support/sample_field.hpp"
#include "support/temp_dir.hpp"

namespace lumo::field {
namespace {

using input::Action;
using test::raw_int;
using test::raw_str;

constexpr float DT = 0.5F;

// The keeper's lines, in every language.
void add_keeper_lines(test::Files& files) {
  const std::map<std::uint32_t, std::string> texts = {{42, "Autre chose ?"},
                                                      {44, "Une carte ?<YESNO><NO>Bien.<YES>Voici.<END>"},
                                                      {51, "Voyons qui est venu."},
                                                      {53, "Des invités sont arrivés."},
                                                      {54, "Personne."},
                                                      {92, "Démarcher</N>Parler</N>Registre</N>Au revoir"}};
  for (const std::string_view lang : {"de", "en", "es", "fr", "it"}) {
    test::CfgBinWriter w;
    for (const auto& [n, text] : texts) w.entry(103, {raw_int(n), raw_str(w.string(text))});
    files[fmt::format("data/bin/tlkpcstr.gp2/tlkpcstr_{}.bin", lang)] = w.build();
  }
}

class Canvass : public ::testing::Test {
 protected:
  void SetUp() override {
    test::Files mods;
    add_keeper_lines(mods);
    test::add_line(mods, 1, "<RIKKA>");
    ASSERT_TRUE(sample_.start(mods));
    sample_.field().place().position = {1.0F, 0.0F, 0.0F};
    sample_.field().place().facing = 0.0F;
    FieldTalk& t = sample_.explore().talk;
    t.tag = tag_;
    t.tag_folder = [this] { return folder_.path(); };
    t.write_journal = [this](const save::SaveData& d) -> core::Result<void> {
      journals_.push_back(d);
      if (journal_error_) return std::unexpected(core::Error(*journal_error_).context("saves/journal1.json"));
      return {};
    };
    tag_->answers = {test::tag_card(7, "Mia"), test::tag_card(8, "Leo")};
  }
  void frame(std::initializer_list<Action> keys = {}) {
    input::Input in{input::Bindings{}};
    for (const Action a : keys) in.press(a);
    const bool confirm = std::find(keys.begin(), keys.end(), Action::Confirm) != keys.end();
    sample_.frame({.confirm = confirm, .input = &in}, DT, nullptr);
  }
  // Talks to the keeper and chooses the first row, canvassing.
  void canvass() {
    frame({Action::Confirm});
    frame();
    ASSERT_TRUE(desk().receptionist);
    ASSERT_TRUE(desk().receptionist->menu);
    frame({Action::Confirm});
    frame();  // the canvass starts
  }
  // Frames until the exchange's thread is done and its result taken (at most 5 s).
  void wait_exchange() {
    for (int n = 0; n < 500 && desk().canvass_job; ++n) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      frame();
    }
    ASSERT_FALSE(desk().canvass_job);
  }
  Desk& desk() { return sample_.explore().talk.desk; }
  net::RencontreSave& rencontre() { return sample_.field().saved().rencontre; }

  test::SampleField sample_;
  test::TempDir folder_;
  std::shared_ptr<test::FakeTagNet> tag_ = std::make_shared<test::FakeTagNet>();
  std::vector<save::SaveData> journals_;
  std::optional<std::string> journal_error_;
};

// Without a card of her own and no room open, the keeper offers to make one:
// a yes closes her counter and asks for the card editor.
TEST_F(Canvass, TheKeepersOfferOpensTheCardEditor) {
  frame({Action::Confirm});
  frame();
  ASSERT_TRUE(desk().receptionist && desk().receptionist->menu);
  desk().receptionist->menu->cursor = 1;
  frame({Action::Confirm});
  for (int n = 0; n < 10 && desk().receptionist && !desk().receptionist->yes_no; ++n) frame({Action::Confirm});
  ASSERT_TRUE(desk().receptionist && desk().receptionist->yes_no) << "the question";
  EXPECT_FALSE(desk().card_editor_asked);
  frame({Action::Confirm});
  EXPECT_TRUE(desk().card_editor_asked);
  EXPECT_FALSE(desk().receptionist) << "her counter closes";
}

TEST_F(Canvass, TwoCardsThatAnswerBecomeGuestsOfTheRooms) {
  tag_->hold();
  canvass();
  ASSERT_TRUE(desk().canvass_job) << "the exchange runs on its own thread";
  ASSERT_EQ(journals_.size(), 1U) << "the journal is saved before the exchange";
  for (int n = 0; n < 3; ++n) frame();
  EXPECT_TRUE(desk().canvass_job) << "frames go on while the exchange waits";
  EXPECT_TRUE(desk().receptionist);
  tag_->release();
  wait_exchange();

  ASSERT_EQ(tag_->sent().size(), 1U);
  EXPECT_EQ(tag_->offered(), tag_->sent().front()) << "the answer service gives the same card";
  ASSERT_TRUE(rencontre().player_id);
  EXPECT_EQ(net::card_id(tag_->sent().front()), *rencontre().player_id);
  EXPECT_EQ(rencontre().canvassed, 2U);
  ASSERT_TRUE(desk().receptionist);
  const auto& guests = desk().receptionist->guests();
  ASSERT_EQ(guests.size(), 2U);
  EXPECT_EQ(guests[0].name, "Leo");
  EXPECT_EQ(guests[1].name, "Mia");
  // Both stand in the ordinary guest rooms.
  EXPECT_NE(net::guest_card(rencontre().register_, 2, 0), nullptr);
  EXPECT_NE(net::guest_card(rencontre().register_, 2, 1), nullptr);
  ASSERT_EQ(journals_.size(), 2U) << "saved again once the register changed";
  EXPECT_EQ(journals_.back().rencontre.register_, rencontre().register_);
  EXPECT_TRUE(desk().canvass_closed) << "no more canvassing until the hero leaves the rest house";

  std::string stem;
  net::hex_string(*rencontre().player_id, stem);
  EXPECT_TRUE(std::filesystem::exists(folder_ / "envoi" / (stem + ".lumotag")));
  EXPECT_EQ(net::list_card_files(folder_ / "recus").size(), 2U);
}

TEST_F(Canvass, TheIdentityStaysTheSameFromOneCanvassToTheNext) {
  canvass();
  wait_exchange();
  for (int n = 0; n < 20 && !(desk().receptionist && desk().receptionist->menu); ++n) frame({Action::Confirm});
  ASSERT_TRUE(desk().receptionist && desk().receptionist->menu);
  desk().receptionist->menu->cursor = 0;
  frame({Action::Confirm});
  frame();
  wait_exchange();
  const auto sent = tag_->sent();
  ASSERT_EQ(sent.size(), 2U);
  EXPECT_EQ(net::card_id(sent[0]), net::card_id(sent[1]));
  EXPECT_EQ(rencontre().canvassed, 2U) << "the same two players are registered already";
  ASSERT_FALSE(journals_.empty());
  EXPECT_EQ(journals_.back().rencontre.player_id, rencontre().player_id) << "the journal keeps it";
}

TEST_F(Canvass, GuestsRegisteredEarlierDoNotKeepANewcomerOut) {
  // Three cards of an earlier exchange still lie in the folder, their players registered;
  // they sort before the newcomer's.
  std::vector<net::Card> earlier;
  for (std::uint32_t p = 1; p <= 3; ++p) {
    earlier.push_back(test::tag_card(p, "Old"));
    ASSERT_TRUE(net::keep_card(folder_ / "recus", earlier.back()));
  }
  (void)net::admit(rencontre().register_, earlier, net::CardId{}, {2026, 1, 1});
  tag_->answers = {test::tag_card(0x00FF'FFFF, "Neo")};
  canvass();
  wait_exchange();
  EXPECT_EQ(rencontre().canvassed, 1U);
  ASSERT_TRUE(desk().receptionist);
  ASSERT_EQ(desk().receptionist->guests().size(), 4U);
  EXPECT_EQ(desk().receptionist->guests().front().name, "Neo");
}

TEST_F(Canvass, AJournalThatCannotBeWrittenRefusesTheCanvass) {
  journal_error_ = "disque plein";
  ::testing::internal::CaptureStderr();
  canvass();
  // The journal's own line names the outermost words, the file's path.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "rencontre : journal non sauvegardé (saves/journal1.json)\n");
  EXPECT_FALSE(desk().canvass_job);
  EXPECT_TRUE(tag_->sent().empty()) << "no card goes out";
  EXPECT_EQ(rencontre().canvassed, 0U);
  EXPECT_TRUE(std::all_of(rencontre().register_.places.begin(), rencontre().register_.places.end(),
                          [](const auto& p) { return !p; }));
  ASSERT_TRUE(desk().receptionist);
  const auto text = desk().receptionist->text();
  ASSERT_TRUE(text);
  // In the interface's language, with the journal's outermost words, its path.
  const std::string said =
      config::format_named(config::tr("Journal non enregistré : {e}"), {{"e", "saves/journal1.json"}});
  EXPECT_NE(text->first.find(said), std::string_view::npos) << text->first;
}

// A guest of the first room, on its floor, greets the hero with the title
// its card names, read from the cartridge's titles table in the guest's form;
// a title with no name for that form says none.
TEST(GuestCard, TheGuestNamesItsTitleFromTheTitlesTable) {
  test::Files mods;
  // One greeting row, the same words whatever the day.
  for (const std::string_view lang : {"de", "en", "es", "fr", "it"}) {
    test::CfgBinWriter w;
    std::vector<test::RawValue> row;
    for (int kind = 0; kind <= 8; ++kind) row.push_back(raw_str(w.string("<STR_1>, <STR_3>.")));
    w.entry(102, row);
    mods[fmt::format("data/bin/profsen.gp2/profsen_{}.bin", lang)] = w.build();
  }
  test::SampleField sample;
  ASSERT_TRUE(sample.start(mods));
  const struct {
    std::uint32_t title;
    bool woman;
    std::string said;
  } cases[] = {{1, false, "Tom, Brave Hero."},
               {1, true, "Tom, Brave Heroine."},
               {2, true, "Tom, Meadow Queen."},
               {2, false, "Tom, ."}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.said);
    field::Field& f = sample.field();
    // Guest 1 sits in the first room, number 2, on the floor 50102.
    f.per_map().map_id = 50102;
    f.place().position = {1.0F, 0.0F, 0.0F};
    f.place().facing = 0.0F;
    const std::vector<std::uint8_t> name = save::dssave::utf8_to_ds_text("Tom", 11);
    auto& places = f.saved().rencontre.register_.places;
    std::fill(places.begin(), places.end(), std::nullopt);
    places[0] = core::json::Hex{test::CardWriter()
                                    .name(std::string(name.begin(), name.end()))
                                    .room(2)
                                    .player(77)
                                    .born(1990, 3, 10)
                                    .title(c.title)
                                    .woman(c.woman)
                                    .build()};
    input::Input in{input::Bindings{}};
    in.press(Action::Confirm);
    sample.frame({.confirm = true, .input = &in}, DT, nullptr);
    const auto& window = sample.explore().talk.talk.dialogue;
    ASSERT_TRUE(window);
    EXPECT_EQ(window->pages, PageList{c.said});
    EXPECT_EQ(sample.explore().talk.talk.talking->id, 1);
    for (int n = 0; n < 10 && sample.explore().talk.talk.dialogue; ++n) {
      input::Input next{input::Bindings{}};
      next.press(Action::Confirm);
      sample.frame({.confirm = true, .input = &next}, DT, nullptr);
    }
    ASSERT_FALSE(sample.explore().talk.talk.dialogue);
    for (int n = 0; n < 5; ++n) sample.frame({}, DT, nullptr);
  }
}

}  // namespace
}  // namespace lumo::field

namespace lumo::field {
namespace {

// A game whose journal holds a card answers the players nearby from the
// start, with that card; one that never made a card stays silent.
TEST_F(Canvass, AGameWithACardAnswersFromTheStart) {
  FieldTalk& t = sample_.explore().talk;
  offer_own_card(t, sample_.field(), nullptr);
  EXPECT_FALSE(tag_->offered()) << "no card record yet";
  canvass();
  wait_exchange();
  ASSERT_TRUE(rencontre().card) << "the first exchange made the record";
  const auto identity = rencontre().player_id;
  // The same game loaded again: its answer service starts without a card.
  auto fresh = std::make_shared<test::FakeTagNet>();
  t.tag = fresh;
  offer_own_card(t, sample_.field(), nullptr);
  ASSERT_TRUE(fresh->offered());
  EXPECT_EQ(net::card_id(*fresh->offered()), net::card_id(tag_->sent().front()));
  EXPECT_EQ(rencontre().player_id, identity) << "the identity is kept";
}

}  // namespace
}  // namespace lumo::field
