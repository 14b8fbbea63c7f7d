// The church and the shop opened by a line on the sample cartridge's map
// M01: character 1 speaks the service's tag, the keys run the counter, and
// the party's gold, bag and journal change only as the counter asked.
#include <algorithm>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "extract/extract.hpp"
#include "runtime/field/field.hpp"
#include "runtime/field/field_frame.hpp"
#include "runtime/field/gpu_maps.hpp"
#include "runtime/gfx/textures.hpp"
#include "runtime/input/input.hpp"
#include "runtime/party/inventory.hpp"
#include "runtime/party/stats.hpp"
#include "support/asset_tree.hpp"
#include "support/cfgbin_writer.hpp"
#include "support/fake_gpu.hpp"
#include "support/fake_hero.hpp"
#include "support/fake_party_tables.hpp"
#include "support/recording_reporter.hpp"
#include "support/sample_rom.hpp"
#include "support/temp_dir.hpp"

namespace lumo::field {
namespace {

using test::raw_int;

// Long frames: each page is typed whole before the next key.
constexpr float DT = 0.5F;
// The sword that shop 2 sells.
constexpr std::uint32_t SWORD = 17000;

// The sample cartridge is extracted once for the whole suite, while each test gets its own party
// tables and mods folder. A test calls start first, since the helpers use field_ without checking
// it, then changes the saved state, then drives the counter with frame and talk.
class DeskServices : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new test::TempDir;
    test::RecordingReporter report;
    // Unpacks the assets under out, where start later opens them as the root beneath the test's
    // mods.
    ASSERT_TRUE(extract::extract_rom(test::sample_rom_with_tables(), *dir_ / "out",
                                     {.unpack = true, .pack = false, .raw_fs = false}, report));
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  // Price and resale value are kept apart so that the two directions of trade cannot be confused:
  // at the shop's 150 % the sword costs 150, and it sells for 90.
  void SetUp() override {
    tables_.add(SWORD, 0);
    tables_.records[SWORD].price = 100;
    tables_.records[SWORD].resale = 1;
    tables_.records[SWORD].sell = 90;
  }

  // The field on M01 with character 1, at (1, 0, 1), saying `line`; the
  // hero stands in front of it.
  void start(std::string_view line) {
    // A new folder for each call, mods1, then mods2, so a test that starts several times never
    // reads the line of an earlier round.
    const auto mods = mods_dir_.path() / fmt::format("mods{}", ++starts_);
    std::map<std::string, std::vector<std::uint8_t>> files;
    // The same line goes into all five languages, so the test does not depend on which one the
    // field reads.
    for (const std::string_view lang : {"de", "en", "es", "fr", "it"}) {
      test::CfgBinWriter w;
      w.entry(1, {raw_int(0xFFFFFFFFU), raw_int(0), raw_int(0), test::raw_str(w.string(line))});
      files[fmt::format("data/scenario/M01A0.gp2/001_{}.bin", lang)] = w.build();
    }
    test::write_assets(mods, test::AssetMode::Folder, files);
    auto opened = Assets::open_root(*dir_ / "out" / "assets", mods);
    ASSERT_TRUE(opened) << opened.error().to_string();
    assets_.emplace(std::move(*opened));
    auto loaded = Field::load(*assets_, maps_, hero_, {}, {.new_game = false, .look = &look_, .name = &name_});
    ASSERT_TRUE(loaded) << loaded.error().to_string();
    field_.emplace(std::move(*loaded));
    // The callback finds nothing for whatever it is asked.
    explore_ = start_explore(*field_, [](std::string_view) { return std::optional<std::string>{}; });
    arrive_explore(explore_, *field_, *assets_);
    // Set after the arrival, so that this is the position the first frame sees: one unit from the
    // character along z, with facing 0 turned towards it.
    field_->place().position = {1.0F, 0.0F, 0.0F};
    field_->place().facing = 0.0F;
  }

  // One frame with these keys; the sounds it made.
  std::vector<scene::Sound> frame(std::initializer_list<input::Action> keys = {}) {
    // A new Input every frame makes each listed key a fresh press, so two calls with Confirm are
    // two presses and not one key held down.
    input::Input in{input::Bindings{}};
    for (const input::Action a : keys) in.press(a);
    // Confirm reaches the frame twice, as a flag of its own and among the keys.
    const bool confirm = std::find(keys.begin(), keys.end(), input::Action::Confirm) != keys.end();
    // Emptied first, so the result holds this frame's sounds alone. Loops that assign it to heard
    // end with the sounds of their last frame.
    field_->outbox().sounds.clear();
    world_frame(*field_, explore_, {.confirm = confirm, .input = &in}, DT, &kit_);
    return field_->outbox().sounds;
  }
  // Talks to character 1 and lets the counter open.
  void talk() {
    frame({input::Action::Confirm});
    frame();
  }
  Desk& desk() { return explore_.talk.desk; }

  // Static because the suite's set-up and tear-down are static; it is null outside them.
  static test::TempDir* dir_;
  test::TempDir mods_dir_;
  int starts_ = 0;
  test::FakePartyTables tables_;
  // Holds a pointer to tables_, so records a test adds are seen through it, and tables_ has to be
  // declared before it.
  RecruiterKit kit_{&tables_, {}};
  std::optional<Assets> assets_;
  lumo::testing::FakeGpu gpu_;
  gfx::Textures textures_;
  map::MapTextures cache_;
  map::NitroModels models_;
  // Built from the four members above it, which must therefore stay declared first.
  GpuMaps maps_{gpu_, textures_, cache_, models_};
  test::FakeHero hero_{1.0F};
  const Appearance look_ = Appearance::initial();
  const std::string name_ = "Ayla";
  // Empty until start has loaded it. A later start replaces the field, so references into it must
  // be taken again.
  std::optional<Field> field_;
  Explore explore_;
};
test::TempDir* DeskServices::dir_ = nullptr;

TEST_F(DeskServices, TheConfessionWritesTheJournalOrSaysWhyNot) {
  const struct {
    const char* name;
    bool written;
  } rows[] = {{"written", true}, {"refused", false}};
  for (const auto& r : rows) {
    start("<CHURCH=1>");
    int writes = 0;
    std::int32_t journal_revive = -1;
    // Installed after start, which assigns a new explore_ and would drop an earlier callback.
    explore_.talk.write_journal = [&](const save::SaveData& d) -> core::Result<void> {
      ++writes;
      // Read at the moment of writing: the revival place must already be this map when the journal
      // is saved, not set afterwards. The initial -1 shows a callback that never ran.
      journal_revive = field_->progress().revive_map;
      (void)d;
      if (r.written) return {};
      return std::unexpected(core::Error("disque plein"));
    };
    talk();
    ASSERT_TRUE(desk().church) << r.name;
    ASSERT_TRUE(field_dialogue_view(explore_.talk)) << "the church's greeting is shown";

    // Confirm picks the first service, the confession.
    std::vector<scene::Sound> heard;
    // Stops at the first write, so heard keeps that very frame's sounds. The limit of 20 frames
    // turns a stuck counter into a failed test instead of an endless one.
    for (int f = 0; f < 20 && writes == 0; ++f) heard = frame({input::Action::Confirm});
    ASSERT_EQ(writes, 1) << r.name;
    EXPECT_EQ(journal_revive, field_->per_map().map_id) << r.name;
    // The two sounds must follow each other directly. They are expected in both rows, so a refused
    // journal still plays them.
    const std::vector<scene::Sound> expected{scene::sound::Se{100, 5}, scene::sound::Fanfare{60}};
    EXPECT_TRUE(std::search(heard.begin(), heard.end(), expected.begin(), expected.end()) != heard.end()) << r.name;

    // "No" to going on: the player leaves the game, unless the journal was lost.
    for (int f = 0; f < 40 && desk().church; ++f) {
      // Down and Confirm in the same frame choose the second answer; while no question is open,
      // Confirm alone moves the text on.
      if (desk().church->yes_no)
        frame({input::Action::Down, input::Action::Confirm});
      else
        frame({input::Action::Confirm});
    }
    EXPECT_FALSE(desk().church) << r.name;
    EXPECT_EQ(field_->outbox().quit, r.written) << r.name;
    // This is the ordinary talk window, not the church's, so the failure message is still readable
    // after the counter has closed.
    const auto& window = explore_.talk.talk.dialogue;
    if (r.written) {
      EXPECT_FALSE(window) << r.name;
    } else {
      ASSERT_TRUE(window) << r.name;
      ASSERT_FALSE(window->pages.empty());
      // Searching backwards from position 0 can match only at the start, so this tests the prefix
      // and leaves the error's own text free.
      EXPECT_EQ(window->pages.front().rfind("Journal non enregistré : ", 0), 0U) << window->pages.front();
    }
  }
}

TEST_F(DeskServices, ARaisedCompanionStandsAtFullHealthAndIsCured) {
  using input::Action;
  start("<CHURCH=1>");
  Saved& s = field_->saved();
  s.gold = 100;
  party::Member fallen = party::Member::make("Ina", true, 1, Appearance::initial());
  // hp is optional: 0 is a fallen member, while an empty value means full health, which is what
  // raising has to leave behind.
  fallen.hp = 0;
  fallen.poisoned = true;
  s.party.push_back(fallen);
  talk();
  ASSERT_TRUE(desk().church);
  // The main menu: confession, raising, leaving.
  for (int f = 0; f < 10 && !desk().church->menu; ++f) frame({Action::Confirm});
  ASSERT_TRUE(desk().church->menu);
  frame({Action::Down});
  // Chooses raising, the second of three rows. The loop that follows waits for a menu of exactly
  // two rows, the hero and Ina, which cannot be mistaken for the main menu.
  frame({Action::Confirm});
  // The members' list, the hero first.
  for (int f = 0; f < 10 && !(desk().church->menu && desk().church->menu->rows.size() == 2); ++f)
    frame({Action::Confirm});
  ASSERT_TRUE(desk().church->menu);
  // Moves from the hero to Ina. In the saved party she is at index 0, because the hero is not part
  // of that list.
  frame({Action::Down});
  std::vector<scene::Sound> heard;
  // Ends on the frame that takes the gold, so the fanfare is looked for among that frame's sounds.
  for (int f = 0; f < 20 && s.gold == 100; ++f) heard = frame({Action::Confirm});
  const std::uint32_t price = town::church::raise_price(party::level(tables_, s.party[0]));
  EXPECT_EQ(s.gold, 100 - price);
  EXPECT_FALSE(s.party[0].hp) << "at full health";
  EXPECT_FALSE(s.party[0].poisoned);
  EXPECT_NE(std::ranges::find(heard, scene::Sound{scene::sound::Fanfare{59}}), heard.end());
  EXPECT_FALSE(field_->outbox().quit);
}

TEST_F(DeskServices, TheShopMovesGoldAndItemsByThePrice) {
  using input::Action;
  const struct {
    const char* name;
    // Pairs of item and count. The second row starts with 99 swords, which leaves no room for
    // another.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> bag;
    std::uint32_t gold;
    bool sell;
    std::uint32_t gold_after;  // 0: the gold before less the sword's price
    std::uint32_t swords_after;
  } rows[] = {
      {"a purchase", {}, 5000, false, 0, 1},
      {"a purchase the bag cannot hold is refunded", {{SWORD, 99}}, 5000, false, 5000, 99},
      {"a sale", {{SWORD, 1}}, 10, true, 100, 0},
  };
  for (const auto& r : rows) {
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
    // Buy is the first row and Sell the next one down.
    if (r.sell) frame({Action::Down});
    // Into the list, the first row, and yes to the price.
    bool answered = false;
    for (int f = 0; f < 20 && !answered; ++f) {
      // Read before the key is sent, so the loop ends only after a Confirm has been given to the
      // open question. Read afterwards, it would stop with the question still unanswered.
      answered = desk().shop->yes_no.has_value();
      frame({Action::Confirm});
    }
    ASSERT_TRUE(answered) << r.name;
    const Saved& s = field_->saved();
    // A purchase leaves 5000 - 150 = 4850, a sale gives 10 + 90 = 100, and the refused purchase
    // ends with its 5000 intact.
    EXPECT_EQ(s.gold, r.gold_after == 0 ? r.gold - 150 : r.gold_after) << r.name;
    // Adds up every entry of the sword, so the count holds even if the bag lists it more than
    // once.
    std::uint32_t swords = 0;
    for (const auto& [id, n] : s.bag)
      if (id == SWORD) swords += n;
    EXPECT_EQ(swords, r.swords_after) << r.name;
  }
}

TEST_F(DeskServices, MedalsHandedInAreTakenAndTheRewardGiven) {
  using town::medals::MINI_MEDAL;
  constexpr std::uint32_t FIRST_REWARD = 22042;  // at 4 medals
  // The reward's record is added before the field starts, alongside the sword from SetUp.
  tables_.add(FIRST_REWARD, 8);
  start("Bonjour.");
  Saved& s = field_->saved();
  // Five medals here and one in the pocket make the six the counter must find. Both places have to
  // be emptied for the last two checks to hold.
  s.bag = {{MINI_MEDAL, 5}};
  ASSERT_TRUE(party::pocket_put(s.pocket, MINI_MEDAL));
  // The story opens the exchange; the counter frame that follows opens it.
  desk().medals_asked = true;
  frame();
  ASSERT_TRUE(desk().medals);
  EXPECT_EQ(desk().medals->held(), 6U) << "the bag and the pocket";
  EXPECT_TRUE(field_dialogue_view(explore_.talk));
  for (int f = 0; f < 60 && desk().medals; ++f) frame({input::Action::Confirm});
  EXPECT_FALSE(desk().medals);
  EXPECT_EQ(s.medals_given, 6U);
  // Six medals pass the mark of 4, so one reward is given, and it is all that remains in the bag.
  EXPECT_EQ(s.bag, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{FIRST_REWARD, 1}}));
  EXPECT_TRUE(party::pocket_items(s.pocket).empty());
}

TEST_F(DeskServices, AShopWithoutItsStockSaysTheLine) {
  start("Rien à vendre.<SHOP=9>");
  field_->saved().gold = 300;
  // Shop 9 has no stock in the sample data: the counter stays shut, and the text before the tag
  // appears as ordinary dialogue.
  talk();
  EXPECT_FALSE(desk().shop);
  EXPECT_FALSE(desk().open());
  ASSERT_TRUE(explore_.talk.talk.dialogue);
  EXPECT_EQ(field_->saved().gold, 300U);
}

}  // namespace
}  // namespace lumo::field
