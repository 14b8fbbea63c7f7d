// The abbey, the alchemy pot, the mail-order shop and the receptionist opened
// on the sample cartridge's map M01 and run by key presses: each change to
// the party, its goods, the story and the register is the counter's.
#include <algorithm>
#include <functional>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "config/tr.hpp"
#include "runtime/field/game/field.hpp"
#include "runtime/field/talk/party_goods.hpp"
#include "runtime/field/walk/field_frame.hpp"
#include "runtime/input/input.hpp"
#include "runtime/party/gear/inventory.hpp"
#include "support/cfgbin_writer.hpp"
#include "support/fake_party_tables.hpp"
#include "support/sample_field.hpp"

namespace lumo::field {
namespace {

using input::Action;
using test::raw_int;
using test::raw_str;

// At half a second a frame, the 60 frames that until() allows make 30 seconds of game time.
constexpr float DT = 0.5F;
constexpr std::uint32_t HERB = 15001;
constexpr std::uint32_t ELIXIR = 15002;
constexpr std::int32_t RECIPE = 4;

// A table of id 103 pairs (number, text) in every language at `path` (with <LG>).
void add_texts(test::Files& files, std::string_view path, const std::map<std::uint32_t, std::string>& texts) {
  // Writing the same table for each language keeps the tests independent of the language in use.
  for (const std::string_view lang : {"de", "en", "es", "fr", "it"}) {
    test::CfgBinWriter w;
    for (const auto& [n, text] : texts) w.entry(103, {raw_int(n), raw_str(w.string(text))});
    std::string at(path);
    // The 4 is the length of "<LG>". The path must contain it, since replace throws when find
    // gives no position.
    at.replace(at.find("<LG>"), 4, lang);
    files[at] = w.build();
  }
}

// The recipe: two herbs make an elixir.
void add_recipe(test::Files& files) {
  for (const std::string_view lang : {"de", "en", "es", "fr", "it"}) {
    test::CfgBinWriter w;
    // Entry 0 is the recipe, 1 the product, then 2 and 3 the first ingredient and its count. What
    // is not set here stays 0.
    std::vector<test::RawValue> v(17, raw_int(0));
    v[0] = raw_int(RECIPE);
    v[1] = raw_int(ELIXIR);
    v[2] = raw_int(HERB);
    v[3] = raw_int(2);
    v[16] = raw_int(0xFFFFFFFFU);  // no bonus
    w.entry(103, v);
    files[fmt::format("data/bin/recipe.gp2/recipe_{}.bin", lang)] = w.build();
  }
}

// A guest record of that number in place group 2.
std::vector<std::uint8_t> guest(std::uint32_t number) {
  std::vector<std::uint8_t> r(232, 0);
  r[0] = 0x0B;
  r[12] = 0x21;  // vocation 1, group 2
  r[13] = 20;    // level 20
  // The number sits above the two lowest bits, which hold 2, and is stored lowest byte first:
  // guest 1 gives 6, so bytes 16 to 19 are 06 00 00 00.
  const std::uint32_t n = number * 4 + 2;
  for (std::size_t k = 0; k < 4; ++k) r[16 + k] = static_cast<std::uint8_t>(n >> (8 * k));
  return r;
}

// Runs the real field frame by frame on the sample map, with made-up party tables behind it. A
// test calls start(), adjusts the saved game and progress, opens a counter with talk(), then
// presses keys through until() and reads the result from saved() and desk().
class TownDesks : public ::testing::Test {
 protected:
  void SetUp() override {
    tables_.add(HERB, 8).add(ELIXIR, 8);
    // Vocations 1 to 12 each get one default level row, so that a change of vocation finds a row
    // to read.
    for (std::uint32_t v = 1; v <= 12; ++v) tables_.level_rows[v] = {battle::data::LevelRow{}};
  }
  // The field on M01 with character 1 in front of the hero saying `line`.
  void start(std::string_view line, test::Files mods = {}) {
    test::add_line(mods, 1, line);
    ASSERT_TRUE(sample_.start(mods));
    field_ = &sample_.field();
    // The place can be set only once the sample has started and field_ points at its field.
    field_->place().position = {1.0F, 0.0F, 0.0F};
    field_->place().facing = 0.0F;
  }
  std::vector<scene::Sound> frame(std::initializer_list<Action> keys = {}) {
    // Input is built anew each frame, so a key given in two frames running counts as two presses
    // and none carries over. Confirm is also passed on its own, beside the input.
    input::Input in{input::Bindings{}};
    for (const Action a : keys) in.press(a);
    const bool confirm = std::find(keys.begin(), keys.end(), Action::Confirm) != keys.end();
    return sample_.frame({.confirm = confirm, .input = &in}, DT, &kit_);
  }
  void talk() {
    frame({Action::Confirm});
    // The second frame has no key, which gives the opened counter a step without answering
    // anything for the player.
    frame();
  }
  // Presses `keys` each frame until `done` holds (at most 60 frames); the sounds heard.
  std::vector<scene::Sound> until(const std::function<bool()>& done, std::initializer_list<Action> keys) {
    std::vector<scene::Sound> heard;
    // The condition is tested before each frame, so no key is pressed once it holds, nor at all if
    // it held from the start. Running out of frames is no failure here; callers check the outcome
    // afterwards.
    for (int f = 0; f < 60 && !done(); ++f) {
      const auto s = frame(keys);
      heard.insert(heard.end(), s.begin(), s.end());
    }
    return heard;
  }
  Desk& desk() { return sample_.explore().talk.desk; }
  Saved& saved() { return field_->saved(); }

  test::FakePartyTables tables_;
  // Holds a pointer to tables_, so items a test adds after SetUp are seen by the counters too.
  RecruiterKit kit_{&tables_, {}};
  test::SampleField sample_;
  Field* field_ = nullptr;
};

TEST_F(TownDesks, TheAbbeyChangesTheHerosVocationAndBackKeepingEachExperience) {
  start("<DAMA>");
  field_->progress().global = {0x799, 0x1146};  // changes open, vocation 7 unlocked
  saved().hero_vocation = 1;
  saved().exp = 1200;
  // The list is in vocation order: vocation 7 is six rows below the first and vocation 1 is the
  // first row itself. The second round starts from the state the first one left.
  for (const auto& [from, to, rows_down] : {std::tuple{1U, 7U, 6}, std::tuple{7U, 1U, 0}}) {
    talk();
    ASSERT_TRUE(desk().abbey) << from;
    // Yes to a change, then the list of the seven vocations offered.
    until([&] { return desk().abbey->menu && desk().abbey->menu->rows.size() == 7; }, {Action::Confirm});
    ASSERT_TRUE(desk().abbey->menu) << from;
    for (int k = 0; k < rows_down; ++k) frame({Action::Down});
    // Cleared just before the choice, so that a true value afterwards can come only from this
    // change.
    field_->outbox().hero_reload = false;
    until([&] { return saved().hero_vocation == to; }, {Action::Confirm});
    EXPECT_EQ(saved().hero_vocation, to);
    EXPECT_TRUE(field_->outbox().hero_reload) << "the hero's model follows the outfit";
    until([&] { return !desk().abbey; }, {Action::Confirm});
    EXPECT_FALSE(desk().abbey);
    if (to == 7) {
      EXPECT_EQ(saved().exp, 0U);
      // The 1200 points are filed under vocation 1 and the new vocation starts from 0. On the way
      // back they are taken out of the map again.
      EXPECT_EQ(saved().hero_exps, (std::map<std::uint32_t, std::uint32_t>{{1, 1200}}));
    } else {
      EXPECT_EQ(saved().exp, 1200U) << "the experience of vocation 1 comes back";
      EXPECT_FALSE(saved().hero_exps.contains(1));
    }
  }
}

TEST_F(TownDesks, ThePotTakesTheIngredientsAndGivesTheProductIntoRoom) {
  test::Files mods;
  add_recipe(mods);
  start("<RENKIN>", mods);
  field_->progress().recipes = {RECIPE};
  saved().bag = {{HERB, 3}};
  int writes = 0;
  // Takes the place of the real journal write and reports success. It counts its calls and looks
  // at the game as it is handed over, before the elixir is added.
  sample_.explore().talk.write_journal = [&](const save::SaveData& d) -> core::Result<void> {
    ++writes;
    EXPECT_EQ(d.bag.size(), 1U) << "the journal holds the game before the product";
    return {};
  };
  talk();
  ASSERT_TRUE(desk().alchemy);
  // Stops on the frame where the count reaches 1, so the further Confirm presses do not go on past
  // the first mixture.
  const auto heard = until([&] { return saved().alchemies == 1; }, {Action::Confirm});
  EXPECT_EQ(saved().alchemies, 1U);
  EXPECT_EQ(writes, 1);
  // The recipe uses 2 of the 3 herbs, which leaves 1. The elixir is not in the bag because the
  // pocket still had room.
  EXPECT_EQ(saved().bag, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{HERB, 1}}));
  EXPECT_EQ(party::pocket_items(saved().pocket), (std::vector<std::uint32_t>{ELIXIR})) << "a common item's slot";
  EXPECT_TRUE(saved().recipes_made.contains(RECIPE));
  EXPECT_EQ(std::ranges::count(heard, scene::Sound{scene::sound::Fanfare{62}}), 1);
  const auto closing = until([&] { return !desk().alchemy; }, {Action::Cancel});
  EXPECT_FALSE(desk().alchemy);
  // The pot plays its own music while open, so leaving it has to bring back the map's.
  EXPECT_NE(std::ranges::find(closing, scene::Sound{scene::sound::MapBgm{}}), closing.end());
}

TEST_F(TownDesks, ThePotMakesNothingThatCannotBeCarried) {
  test::Files mods;
  add_recipe(mods);
  start("<RENKIN>", mods);
  field_->progress().recipes = {RECIPE};
  // The herbs are enough for one elixir, but there is nowhere to put it: the bag already holds 99
  // and the pocket is filled on the next line. Both must be full for possible() to give 0.
  saved().bag = {{HERB, 2}, {ELIXIR, 99}};
  saved().pocket.fill(HERB);
  // A copy, not a reference, so it keeps the state from before the counter opened.
  const Saved before = saved();
  talk();
  ASSERT_TRUE(desk().alchemy);
  EXPECT_EQ(desk().alchemy->possible(0), 0U);
  until([&] { return !desk().alchemy; }, {Action::Confirm});
  EXPECT_EQ(saved().bag, before.bag);
  EXPECT_EQ(saved().pocket, before.pocket);
  EXPECT_EQ(saved().alchemies, 0U);
}

TEST_F(TownDesks, TheMailOrderShopDeliversItsFirstVisitAndSellsFromTheStock) {
  constexpr std::uint32_t OFFERED = 20017;  // of the first week's list
  tables_.add(OFFERED, 8);
  tables_.records[OFFERED].price = 40;
  start("Bonjour.");
  // Fixes the clock just after the shop's first week begins, so that the offer does not depend on
  // the day the test runs.
  sample_.explore().talk.now = [] { return town::vpc::EPOCH + 60; };
  saved().gold = 1000;
  // Sets the request directly instead of answering the question in a talk; the next frame opens
  // the shop.
  desk().vpc_asked = true;
  frame();
  ASSERT_TRUE(desk().vpc);
  const scene::Progress& p = field_->progress();
  EXPECT_TRUE(saved().vpc_state.visited);
  EXPECT_EQ(p.royal_guests, town::vpc::ALL_ROYAL_GUESTS);
  EXPECT_TRUE(p.quest_news);
  // The checks below read stock[0] as the line of the offered item, which holds only while the
  // stock has this single line.
  ASSERT_EQ(saved().vpc_state.stock.size(), 1U);
  const std::uint32_t left = saved().vpc_state.stock[0].left;

  until([&] { return holding(saved(), OFFERED) == 1; }, {Action::Confirm});
  EXPECT_EQ(holding(saved(), OFFERED), 1U);
  // 1000 gold less the price of 40.
  EXPECT_EQ(saved().gold, 960U);
  EXPECT_EQ(saved().vpc_state.stock[0].left, left - 1);
  EXPECT_TRUE(saved().accolades.records.discovered.contains(OFFERED));

  // A later visit brings no news.
  until([&] { return !desk().vpc; }, {Action::Cancel});
  // Cleared by hand, because the first visit set it; only then does a false value show that the
  // second visit left it alone.
  field_->progress().quest_news = false;
  desk().vpc_asked = true;
  frame();
  EXPECT_TRUE(desk().vpc);
  EXPECT_FALSE(field_->progress().quest_news);
}

TEST_F(TownDesks, TheReceptionistMovesAGuestToASuiteAndSendsOneAway) {
  test::Files mods;
  add_texts(mods, "data/bin/tlkpcstr.gp2/tlkpcstr_<LG>.bin",
            {{31, "Le registre."},
             {35, "En suite."},
             {38, "Partir ?<YESNO><NO>Non.<YES>Oui.<END>"},
             {92, "Démarcher</N>Parler</N>Registre</N>Au revoir"}});
  start("<RIKKA>", mods);
  // A reference into the saved game, so the checks at the end see what the counter wrote.
  auto& places = saved().rencontre.register_.places;
  places[0] = core::json::Hex{guest(1)};
  places[1] = core::json::Hex{guest(2)};
  talk();
  ASSERT_TRUE(desk().receptionist);
  ASSERT_TRUE(desk().receptionist->menu);
  // The text numbered 92 is cut at each </N>, which gives four rows. Two steps down reach the
  // third, the register.
  EXPECT_EQ(desk().receptionist->menu->rows.size(), 4U);
  frame({Action::Down});
  frame({Action::Down});
  // The register, the first guest, "Suite royale".
  until([&] { return desk().receptionist->menu && desk().receptionist->menu->rows.size() == 3; }, {Action::Confirm});
  until([&] { return desk().receptionist->guests().front().royal; }, {Action::Confirm});
  ASSERT_TRUE(places[0]);
  // The upper half of byte 12 is the place group. It was 2 in the record made by guest() and
  // becomes 9.
  EXPECT_EQ(places[0]->bytes[12] >> 4U, 9U) << "in the first suite";

  // Back in the list: the second guest, "Faire partir", yes.
  until([&] { return desk().receptionist->menu && desk().receptionist->menu->rows.size() == 3; }, {Action::Confirm});
  ASSERT_TRUE(desk().receptionist->menu);
  frame({Action::Down});
  frame({Action::Confirm});
  ASSERT_TRUE(desk().receptionist->menu);
  // Compared through tr, as the row is shown in the language in use.
  EXPECT_EQ(desk().receptionist->menu->rows[1].first, config::tr("Faire partir"));
  frame({Action::Down});
  // Confirm picks the row and then answers yes to the question. The guest's place is emptied and
  // the other guest keeps place 0, with no moving up.
  until([&] { return desk().receptionist->guests().size() == 1; }, {Action::Confirm});
  EXPECT_TRUE(places[0]);
  EXPECT_FALSE(places[1]) << "sent away";
}

}  // namespace
}  // namespace lumo::field

namespace lumo::field {
namespace {

TEST_F(TownDesks, TheAutomaticRunReachesEveryCounterOnce) {
  // LUMO_AUTO is read once with the field's talk and handed to the counters.
  for (const std::string_view line : {"<INN=1>", "<DAMA>"}) {
    start(line);
    // Must follow start(), which sets up the talk anew for each line, and come before talk(), when
    // the counter opens and takes the setting over.
    sample_.explore().talk.talk.auto_talk = true;
    talk();
    ASSERT_TRUE(desk().open()) << line;
    // No keys are passed, so the counter has to go through its own steps and close within 100
    // frames.
    for (int f = 0; f < 100 && desk().open(); ++f) frame();
    EXPECT_FALSE(desk().open()) << line << ": no key was pressed";
  }
}

}  // namespace
}  // namespace lumo::field

namespace lumo::field {
namespace {

TEST_F(TownDesks, TheOpenCountersListIsWhatTheScreenDraws) {
  start("<DAMA>");
  // Only the flag that opens changes is set; the test needs a list on screen, not a given number
  // of rows.
  field_->progress().global = {0x799};
  talk();
  ASSERT_TRUE(desk().abbey);
  until([&] { return desk().abbey->menu.has_value(); }, {Action::Confirm});
  ASSERT_TRUE(desk().abbey->menu);
  EXPECT_EQ(field_counter_menu(sample_.explore().talk), desk().abbey->menu);
  frame({Action::Confirm});
  // Confirm may end the list or lead straight to another. Just the first case must give an empty
  // result, and abbey is tested before its menu because the counter itself may have closed.
  if (!desk().abbey || !desk().abbey->menu) {
    EXPECT_FALSE(field_counter_menu(sample_.explore().talk)) << "no list while the counter speaks";
  }
}

}  // namespace
}  // namespace lumo::field
