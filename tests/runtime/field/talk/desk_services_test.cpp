// The church and the shop opened by a line on the sample cartridge's map
// M01: character 1 speaks the service's tag, the keys run the counter, and
// the party's gold, bag and journal change only as the counter asked.
#include <algorithm>

#include <gtest/gtest.h>

#include "config/tr.hpp"
#include "runtime/field/game/field.hpp"
#include "runtime/field/game/map_music.hpp"
#include "runtime/field/talk/party_goods.hpp"
#include "runtime/field/walk/field_frame.hpp"
#include "runtime/input/input.hpp"
#include "runtime/party/gear/inventory.hpp"
#include "runtime/party/gear/stats.hpp"
#include "support/fake_party_tables.hpp"
#include "support/sample_field.hpp"

namespace lumo::field {
namespace {

// Long frames: each page is typed whole before the next key.
constexpr float DT = 0.5F;
// The sword that shop 2 sells.
constexpr std::uint32_t SWORD = 17000;

// The sample holds the game while kit_ holds the address of tables_ and goes along with each
// frame, so a test can change a record between starts and the counter reads the new value.
// Whatever a test writes into tables_ stays there for its later rows; start does not reset it.
class DeskServices : public ::testing::Test {
 protected:
  void SetUp() override {
    // The figures behind the shop rows: price 100 at shop 2's 150 % costs 150, and one sword sold
    // brings 90, which takes the seller from 10 gold to 100.
    tables_.add(SWORD, 0);
    tables_.records[SWORD].price = 100;
    tables_.records[SWORD].resale = 1;
    tables_.records[SWORD].sell = 90;
  }

  // The field on M01 with character 1, at (1, 0, 1), saying `line`; the
  // hero stands in front of it.
  void start(std::string_view line, test::Files mods = {}) {
    // The mods are taken by value so that the line can be added to them before the sample starts.
    // field_ is fetched again after each start, so a test must take its reference to saved() after
    // this call, not before.
    test::add_line(mods, 1, line);
    ASSERT_TRUE(sample_.start(mods));
    field_ = &sample_.field();
    // One unit from the character along the third axis; facing 0 must look along it, or the
    // Confirm of talk() would reach nobody.
    field_->place().position = {1.0F, 0.0F, 0.0F};
    field_->place().facing = 0.0F;
  }

  // One frame with these keys; the sounds it made.
  std::vector<scene::Sound> frame(std::initializer_list<input::Action> keys = {}) {
    // A new Input for each frame, so no key stays held from the frame before and a loop of
    // Confirms is a row of separate presses. Confirm goes in twice, as the flag and among the
    // pressed actions; the other keys go in by the Input alone.
    input::Input in{input::Bindings{}};
    for (const input::Action a : keys) in.press(a);
    const bool confirm = std::find(keys.begin(), keys.end(), input::Action::Confirm) != keys.end();
    return sample_.frame({.confirm = confirm, .input = &in}, DT, &kit_);
  }
  // Talks to character 1 and lets the counter open.
  void talk() {
    // The first frame spends the Confirm on the character. The second has no key, so the counter
    // opens on its first page with nothing pressed against it.
    frame({input::Action::Confirm});
    frame();
  }
  // Both accessors look the state up in the sample at each call, so they stay right across the
  // restarts that the table-driven tests make for each row.
  Desk& desk() { return sample_.explore().talk.desk; }
  FieldTalk& talk_state() { return sample_.explore().talk; }

  test::FakePartyTables tables_;
  RecruiterKit kit_{&tables_, {}};
  test::SampleField sample_;
  Field* field_ = nullptr;
};

TEST_F(DeskServices, TheConfessionWritesTheJournalOrSaysWhyNot) {
  const struct {
    const char* name;
    bool written;
  } rows[] = {{"written", true}, {"refused", false}};
  for (const auto& r : rows) {
    start("<CHURCH=1>");
    int writes = 0;
    std::int32_t journal_revive = -1;
    // The revive map is read inside the callback, at the moment of the write. That proves the
    // church sets it before it writes the journal; a check after the scene would also pass if it
    // were set too late.
    talk_state().write_journal = [&](const save::SaveData& d) -> core::Result<void> {
      ++writes;
      journal_revive = field_->progress().revive_map;
      (void)d;
      if (r.written) return {};
      return std::unexpected(core::Error("disque plein"));
    };
    talk();
    ASSERT_TRUE(desk().church) << r.name;
    ASSERT_TRUE(field_dialogue_view(talk_state())) << "the church's greeting is shown";

    // Confirm picks the first service, the confession.
    std::vector<scene::Sound> heard;
    // The loop ends on the very frame that wrote, so `heard` holds that frame's sounds and none
    // from the pages before it.
    for (int f = 0; f < 20 && writes == 0; ++f) heard = frame({input::Action::Confirm});
    ASSERT_EQ(writes, 1) << r.name;
    EXPECT_EQ(journal_revive, field_->per_map().map_id) << r.name;
    const std::vector<scene::Sound> expected{scene::sound::Se{100, 5}, scene::sound::Fanfare{60}};
    // std::search wants the two sounds side by side and in this order. Both rows expect them, so
    // the confession sounds the same whether the journal was written or refused.
    EXPECT_TRUE(std::search(heard.begin(), heard.end(), expected.begin(), expected.end()) != heard.end()) << r.name;

    // "No" to going on: the player leaves the game, unless the journal was lost.
    for (int f = 0; f < 40 && desk().church; ++f) {
      // Down moves the cursor from yes to no and Confirm takes it in the same frame. Confirm
      // alone, as on the other pages, would answer yes and go on playing.
      if (desk().church->yes_no)
        frame({input::Action::Down, input::Action::Confirm});
      else
        frame({input::Action::Confirm});
    }
    EXPECT_FALSE(desk().church) << r.name;
    EXPECT_EQ(field_->outbox().quit, r.written) << r.name;
    const auto& window = talk_state().talk.dialogue;
    // Once the church has closed, the reason for a refusal is in the talk's ordinary dialogue
    // window, not in the desk; after a good write no window is left.
    if (r.written) {
      EXPECT_FALSE(window) << r.name;
    } else {
      ASSERT_TRUE(window) << r.name;
      ASSERT_FALSE(window->pages.empty());
      // In the interface's language, with the journal's outermost words.
      EXPECT_EQ(window->pages.front().rfind(
                    config::format_named(config::tr("Journal non enregistré : {e}"), {{"e", "disque plein"}}), 0),
                0U)
          << window->pages.front();
    }
  }
}

TEST_F(DeskServices, ARaisedCompanionStandsAtFullHealthAndIsCured) {
  using input::Action;
  start("<CHURCH=1>");
  Saved& s = field_->saved();
  s.gold = 100;
  party::Member fallen = party::Member::make("Ina", true, 1, Appearance::initial());
  // hp is optional: 0 is a fallen member, while no value means full health. That is why the raised
  // companion is checked for an empty hp and not for a number.
  fallen.hp = 0;
  fallen.poisoned = true;
  fallen.exp = 30;
  // Level n + 1 from 10 × n experience: the companion stands at level 4.
  tables_.level_rows[1].resize(10);
  // Rows 0 to 9 ask for 0, 10, 20 ... 90 experience. The companion's 30 reaches row 3, hence level
  // 4, while the hero is at level 1; the two values of best_level below tell who was counted.
  for (std::size_t n = 0; n < 10; ++n) tables_.level_rows[1][n][0] = static_cast<std::int32_t>(10 * n);
  s.party.push_back(fallen);
  talk();
  EXPECT_EQ(talk_state().best_level, 1) << "the fallen companion does not count";
  ASSERT_TRUE(desk().church);
  // The main menu: confession, raising, leaving.
  for (int f = 0; f < 10 && !desk().church->menu; ++f) frame({Action::Confirm});
  ASSERT_TRUE(desk().church->menu);
  frame({Action::Down});
  frame({Action::Confirm});
  // The members' list, the hero first.
  for (int f = 0; f < 10 && !(desk().church->menu && desk().church->menu->rows.size() == 2); ++f)
    frame({Action::Confirm});
  // Two rows, the hero and Ina, tell the members' list from the main menu, which has three here.
  // Without the row count the loop above would stop at once on the main menu.
  ASSERT_TRUE(desk().church->menu);
  frame({Action::Down});
  std::vector<scene::Sound> heard;
  for (int f = 0; f < 20 && s.gold == 100; ++f) heard = frame({Action::Confirm});
  // Read from the saved party, since push_back stored a copy and `fallen` still shows the state
  // before the raising. Experience sets the level, so the price comes out the same after the
  // raising as before.
  const std::uint32_t price = town::church::raise_price(party::level(tables_, s.party[0]));
  EXPECT_EQ(s.gold, 100 - price);
  EXPECT_FALSE(s.party[0].hp) << "at full health";
  EXPECT_FALSE(s.party[0].poisoned);
  EXPECT_EQ(talk_state().best_level, 4) << "counted again once the companion stands";
  EXPECT_NE(std::ranges::find(heard, scene::Sound{scene::sound::Fanfare{59}}), heard.end());
  EXPECT_FALSE(field_->outbox().quit);
}

TEST_F(DeskServices, TheBlessingPutsEveryCursedPieceWornInTheBag) {
  using input::Action;
  // A cursed ring and a cursed sword of the worn list (where the shop puts
  // what it sells), a cursed slot weapon, a harmless shield of the list.
  constexpr std::uint32_t RING = 7301;
  constexpr std::uint32_t BLADE = 5101;
  // The weapon slot holds the id less 20000: this blade is worn as weapon 7 and must come into the
  // bag as 20007. Pieces in the worn list keep their full id.
  constexpr std::uint32_t SLOT_BLADE = 20007;
  constexpr std::uint32_t SHIELD = 6101;
  tables_.add(RING, 7).add(BLADE, 0).add(SLOT_BLADE, 0).add(SHIELD, 1);
  // A ring without a name is no piece: the curse is the named ring's.
  constexpr std::uint32_t NAMELESS = 7302;
  tables_.records[NAMELESS].category = 7;
  tables_.cursed_ids = {RING, BLADE, SLOT_BLADE};
  const struct {
    const char* name;
    std::uint32_t who;  // 0 the hero, 1 the companion
    std::uint32_t weapon;
    std::vector<std::uint32_t> worn;
    // The lifted ids are listed slot weapon first, then the worn list; the checks below count each
    // id, so this order does not matter. The order of worn_after does, as it is compared whole.
    std::vector<std::uint32_t> lifted;  // in the bag afterwards
    std::vector<std::uint32_t> worn_after;
  } rows[] = {
      {"a companion's cursed ring of the worn list", 1, 0, {SHIELD, RING}, {RING}, {SHIELD}},
      {"the hero's cursed sword of the worn list beside an unknown slot weapon",
       0,
       STARTING_WEAPON,
       {BLADE},
       {BLADE},
       {}},
      {"the hero's cursed slot weapon and ring", 0, SLOT_BLADE - 20000, {RING, SHIELD}, {SLOT_BLADE, RING}, {SHIELD}},
      {"a companion's sword and ring of the worn list", 1, 0, {BLADE, SHIELD, RING}, {BLADE, RING}, {SHIELD}},
      {"a companion's cursed ring behind a nameless one", 1, 0, {NAMELESS, RING}, {RING}, {NAMELESS}},
  };
  for (const auto& r : rows) {
    start("<CHURCH=1>");
    Saved& s = field_->saved();
    s.gold = 1000;
    s.bag.clear();
    s.party = {party::Member::make("Ina", true, 1, Appearance::initial())};
    // A reference into the saved game, so the curse is really put on the hero or on Ina. A copy
    // would leave both unharmed and the church with nothing to bless.
    Appearance& look = r.who == 0 ? s.look : s.party[0].look;
    look.weapon = r.weapon;
    look.worn = r.worn;
    talk();
    ASSERT_TRUE(desk().church) << r.name;
    // The main menu: confession, raising, blessing, leaving.
    for (int f = 0; f < 10 && !desk().church->menu; ++f) frame({Action::Confirm});
    ASSERT_TRUE(desk().church->menu) << r.name;
    // The blessing is the third row here. The menu of the raising test, where nobody wears a
    // curse, has no such row.
    frame({Action::Down});
    frame({Action::Down});
    frame({Action::Confirm});
    for (int f = 0; f < 10 && !(desk().church->menu && desk().church->menu->rows.size() == 2); ++f)
      frame({Action::Confirm});
    ASSERT_TRUE(desk().church->menu) << r.name;
    if (r.who == 1) frame({Action::Down});
    // Cleared just before the blessing, so that a reload asked for earlier, while the field
    // started, cannot pass for the one checked below.
    field_->outbox().hero_reload = false;
    std::vector<scene::Sound> heard;
    for (int f = 0; f < 20 && s.gold == 1000; ++f) heard = frame({Action::Confirm});
    const Appearance& after = r.who == 0 ? s.look : s.party[0].look;
    // Each row expects the same price, whether one piece is lifted or two.
    EXPECT_EQ(s.gold, 1000 - town::church::bless_price(1)) << r.name;
    EXPECT_NE(std::ranges::find(heard, scene::Sound{scene::sound::Fanfare{59}}), heard.end()) << r.name;
    ASSERT_TRUE(desk().church) << r.name;
    const auto said = desk().church->text();
    ASSERT_TRUE(said) << r.name;
    EXPECT_EQ(said->first,
              r.who == 0 ? s.hero_name + " est délivré de la malédiction." : "Ina est délivré de la malédiction.")
        << r.name;
    const party::Bag bag = party::Bag::from_pairs(s.bag);
    for (const std::uint32_t id : r.lifted) EXPECT_EQ(bag.count(id), 1U) << r.name << ": " << id;
    // Together with the count of one for each lifted id, the size proves that the bag holds those
    // pieces and nothing more; the harmless shield stays on.
    EXPECT_EQ(s.bag.size(), r.lifted.size()) << r.name << ": nothing else comes off";
    EXPECT_EQ(after.worn, r.worn_after) << r.name;
    EXPECT_FALSE(wears_curse(tables_, after)) << r.name;
    // The slot becomes 0 when its own blade was cursed. Otherwise it keeps its weapon, even when a
    // sword of the worn list was lifted, as in the hero's second row.
    const bool slot_lifted = std::ranges::find(r.lifted, SLOT_BLADE) != r.lifted.end();
    EXPECT_EQ(after.weapon, slot_lifted ? 0U : r.weapon) << r.name;
    EXPECT_EQ(field_->outbox().hero_reload, r.who == 0) << r.name << ": the hero's model follows";
  }
}

TEST_F(DeskServices, ANightAtTheInnRestoresTheStandingAndTurnsTheClock) {
  using input::Action;
  // Two heads pay, the hero and Oto, and the fallen Ina does not: a stay costs 20. So 100 leaves
  // 80, 25 leaves 5, 20 just suffices and 19 buys nothing.
  constexpr std::uint32_t PER_HEAD = 10;  // the sample inn's line 10000
  const struct {
    const char* name;
    bool night;
    bool rest;  // the rest until the evening, the second choice
    std::uint32_t gold;
    std::uint32_t gold_after;
    bool stays;
    bool night_after;
    float clock_after;
  } rows[] = {
      {"a night by day wakes in the morning of the same day", false, false, 100, 100 - 2 * PER_HEAD, true, false, 300},
      {"a rest until the evening makes it night", false, true, 25, 5, true, true, 0},
      {"a night at night wakes at daytime", true, false, 20, 0, true, false, DAYTIME},
      {"gold one short of the standing heads buys nothing", false, false, 19, 19, false, false, 300},
  };
  for (const auto& r : rows) {
    start("<INN=1>");
    Saved& s = field_->saved();
    s.gold = r.gold;
    s.hp = 3;
    s.mp = 0;
    party::Member fallen = party::Member::make("Ina", true, 1, Appearance::initial());
    fallen.hp = 0;
    fallen.mp = 4;
    fallen.poisoned = true;
    party::Member standing = party::Member::make("Oto", false, 1, Appearance::initial());
    standing.hp = 5;
    standing.mp = 1;
    standing.poisoned = true;
    s.party = {fallen, standing};
    // Night is kept in the story and in the clock; both are set alike so that the inn starts from
    // one consistent time of day.
    field_->progress().story.night = r.night;
    Clock& clock = sample_.explore().clock;
    // With `runs` off, the long frames of this test do not move the clock, so the exact values
    // expected below come from the inn alone.
    clock = Clock{.value = r.night ? 100.0F : 300.0F, .runs = false, .night = r.night};
    talk();
    ASSERT_TRUE(desk().inn) << r.name;
    for (int f = 0; f < 10 && !desk().inn->menu; ++f) frame({Action::Confirm});
    ASSERT_TRUE(desk().inn->menu) << r.name;
    if (r.rest) frame({Action::Down});

    std::vector<scene::Sound> heard;
    bool slept = false;
    bool window_in_the_dark = false;
    // Sounds are gathered over the whole stay because the jingle falls on some frame in the
    // middle. The flag for a window during sleep is kept once set, so a single wrong frame fails
    // the row.
    for (int f = 0; f < 60 && desk().inn; ++f) {
      const auto sounds = frame({Action::Confirm});
      heard.insert(heard.end(), sounds.begin(), sounds.end());
      if (desk().sleep) {
        slept = true;
        window_in_the_dark = window_in_the_dark || field_dialogue_view(talk_state()).has_value();
      }
    }
    EXPECT_FALSE(desk().inn) << r.name;
    EXPECT_EQ(slept, r.stays) << r.name;
    EXPECT_FALSE(window_in_the_dark) << r.name << ": the inn shows no window during the night";
    EXPECT_EQ(s.gold, r.gold_after) << r.name;
    const scene::Sound jingle{
        scene::sound::JingleThen{INN_JINGLE, inn_music(sample_.assets(), field_->per_map().map_id)}};
    EXPECT_EQ(std::ranges::count(heard, jingle), r.stays ? 1 : 0) << r.name;
    EXPECT_EQ(field_->progress().story.night, r.night_after) << r.name;
    EXPECT_EQ(clock.value, r.clock_after) << r.name;
    // The saved clock must follow the live one, or loading the game would bring back another time
    // of day.
    EXPECT_EQ(s.clock, r.clock_after) << r.name;
    if (r.stays) {
      // As with the raising, an empty value means full, so both must be empty for the restored
      // members.
      EXPECT_FALSE(s.hp || s.mp) << r.name << ": the hero at full HP and MP";
      EXPECT_FALSE(s.party[1].hp || s.party[1].mp) << r.name << ": the standing companion too";
    } else {
      EXPECT_EQ(s.hp, 3) << r.name;
      EXPECT_EQ(s.party[1].hp, 5) << r.name;
    }
    EXPECT_EQ(s.party[0].hp, 0) << r.name << ": the fallen companion waits for the church";
    EXPECT_EQ(s.party[0].mp, 4) << r.name;
    EXPECT_TRUE(s.party[0].poisoned && s.party[1].poisoned) << r.name << ": poison stays";
  }
}

TEST_F(DeskServices, TheShopMovesGoldAndItemsByThePrice) {
  using input::Action;
  const struct {
    const char* name;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> bag;
    std::uint32_t gold;
    bool sell;
    std::uint32_t gold_after;  // 0: the gold before less the sword's price
    std::uint32_t swords_after;
    // Category 8 makes the sword a common ware, which may go to the hero's pocket when the bag is
    // full at 99: the total held then becomes 100. With the default 0 the purchase is undone and
    // the gold returns to 5000.
    std::uint32_t category = 0;
  } rows[] = {
      {"a purchase", {}, 5000, false, 0, 1},
      {"a purchase the bag cannot hold is refunded", {{SWORD, 99}}, 5000, false, 5000, 99},
      {"a common ware the bag cannot hold takes a slot", {{SWORD, 99}}, 5000, false, 0, 100, 8},
      {"a sale", {{SWORD, 1}}, 10, true, 100, 0},
  };
  for (const auto& r : rows) {
    // Set in each row, as the tables outlive start() and would otherwise keep the category of the
    // row before.
    tables_.records[SWORD].category = r.category;
    start("Bienvenue !<SHOP=2>");
    field_->saved().gold = r.gold;
    field_->saved().bag = r.bag;
    talk();
    ASSERT_TRUE(desk().shop) << r.name;
    ASSERT_FALSE(desk().shop->stock().empty());
    EXPECT_EQ(desk().shop->stock().front(), (town::shop::Ware{SWORD, 150})) << "shop 2 sells at 150 %";

    // Through the greeting into the menu, then Buy (the first row) or Sell.
    for (int f = 0; f < 10 && !desk().shop->menu; ++f) frame({Action::Confirm});
    ASSERT_TRUE(desk().shop->menu) << r.name;
    if (r.sell) frame({Action::Down});
    // Into the list, the first row, and yes to the price.
    bool answered = false;
    for (int f = 0; f < 20 && !answered; ++f) {
      // The question is looked for before the key is sent, so the Confirm that follows is the one
      // that says yes, and the loop ends right after it with one deal made.
      answered = desk().shop->yes_no.has_value();
      frame({Action::Confirm});
    }
    ASSERT_TRUE(answered) << r.name;
    const Saved& s = field_->saved();
    EXPECT_EQ(s.gold, r.gold_after == 0 ? r.gold - 150 : r.gold_after) << r.name;
    EXPECT_EQ(holding(s, SWORD), r.swords_after) << r.name;
  }
}

TEST_F(DeskServices, MedalsHandedInAreTakenAndTheRewardGiven) {
  using town::medals::MINI_MEDAL;
  using Pairs = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
  constexpr std::uint32_t FIRST_REWARD = 22042;  // at 4 medals
  const struct {
    const char* name;
    bool to_bag;
    std::uint32_t rewards_held;
    // Five medals in the bag and one in the pocket make six, enough for the reward at 4. The lists
    // are compared whole, so a medal entry left behind with a count of zero would fail.
    Pairs bag_after;
    std::vector<std::uint32_t> pocket_after;
  } rows[] = {
      {"a common reward takes the hero's slot", false, 0, {}, {FIRST_REWARD}},
      {"a reward kept in the bag", true, 0, {{FIRST_REWARD, 1}}, {}},
      {"a full bag and a free slot", false, 99, {{FIRST_REWARD, 99}}, {FIRST_REWARD}},
  };
  for (const auto& r : rows) {
    tables_.add(FIRST_REWARD, 8);
    tables_.records[FIRST_REWARD].to_bag = r.to_bag;
    start("Bonjour.");
    Saved& s = field_->saved();
    s.bag = {{MINI_MEDAL, 5}};
    if (r.rewards_held > 0) s.bag.emplace_back(FIRST_REWARD, r.rewards_held);
    ASSERT_TRUE(party::pocket_put(s.pocket, MINI_MEDAL));
    // The story opens the exchange; the counter frame that follows opens it.
    desk().medals_asked = true;
    frame();
    ASSERT_TRUE(desk().medals) << r.name;
    EXPECT_EQ(desk().medals->held(), 6U) << "the bag and the pocket";
    EXPECT_TRUE(field_dialogue_view(talk_state()));
    for (int f = 0; f < 60 && desk().medals; ++f) frame({input::Action::Confirm});
    EXPECT_FALSE(desk().medals) << r.name;
    // All six are taken and counted, not just the four that the reward asks for.
    EXPECT_EQ(s.medals_given, 6U) << r.name;
    EXPECT_EQ(s.bag, r.bag_after) << r.name;
    EXPECT_EQ(party::pocket_items(s.pocket), r.pocket_after) << r.name;
  }
}

TEST_F(DeskServices, AShopWithoutItsStockSaysTheLine) {
  start("Rien à vendre.<SHOP=9>");
  field_->saved().gold = 300;
  talk();
  // No counter opens for shop 9. The line goes on as plain dialogue, with the gold untouched.
  EXPECT_FALSE(desk().shop);
  EXPECT_FALSE(desk().open());
  ASSERT_TRUE(talk_state().talk.dialogue);
  EXPECT_EQ(field_->saved().gold, 300U);
}

}  // namespace
}  // namespace lumo::field
