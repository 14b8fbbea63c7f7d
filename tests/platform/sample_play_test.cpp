// lumo-runtime played on the sample cartridge as a player plays it: the
// test walk talks to the village's people (LUMO_WALK), timed presses answer
// them (--keys), battles fight themselves (LUMO_AUTO), and what the game
// kept is read back from the journal it wrote, what the battle said from its
// lines (LUMO_DEBUG_BATTLE). Every run is a screenshot run, whose frames last
// 1/30 s each, so that the presses meet the same pages every time.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/file.hpp"
#include "runtime/gfx/capture.hpp"
#include "runtime/save/save.hpp"
#include "support/battle_lines.hpp"
#include "support/game_folder.hpp"
#include "support/program_run.hpp"
#include "support/sample_battle_data.hpp"
#include "support/sample_colours.hpp"
#include "support/sample_village.hpp"

namespace {

namespace fs = std::filesystem;
using lumo::save::SaveData;
using lumo::test::battle_lines;

constexpr std::uint32_t HERB = 1;
constexpr std::uint32_t HERB_PRICE = 8;

// Presses one action after another, `gap` frames apart from frame `first`:
// long enough for every page of the sample to be shown whole before the next
// press turns it. `at` is the frame after the last.
struct Presses {
  std::string keys;
  std::uint32_t at;
  Presses& then(std::initializer_list<const char*> actions, std::uint32_t gap = 25) {
    for (const char* a : actions) {
      keys += fmt::format("{}{}:{}", keys.empty() ? "" : ",", at, a);
      at += gap;
    }
    return *this;
  }
};
Presses from(std::uint32_t first) { return Presses{"", first}; }

// The village's shop from its greeting: buy the first ware (the herb) and leave.
void buy_the_herb(Presses& p) {
  p.then({"confirm",    // the greeting: the menu
          "confirm",    // Buy: what would you like?
          "confirm",    // the list
          "confirm",    // the herb: its price
          "confirm",    // its Yes/No, on yes
          "confirm",    // yes: thanks
          "confirm",    // back to the list
          "cancel",     // the menu
          "cancel",     // goodbye
          "confirm"});  // the shop closes
}

// The priest's church from its greeting: confess (the journal is written),
// then decline to go on, which ends the game.
void confess_and_quit(Presses& p) {
  p.then({"confirm",    // the greeting: the menu
          "confirm",    // confession: the journal is written
          "confirm",    // the adventure is written
          "confirm",    // go on?
          "confirm",    // its Yes/No, on yes
          "down",       // no
          "confirm",    // rest well
          "confirm"});  // the church closes, the game ends
}

class SamplePlay : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    game_ = new lumo::test::GameFolder(LUMO_RUNTIME_PROGRAM);
    ASSERT_TRUE(game_->ready());
  }
  static void TearDownTestSuite() {
    delete game_;
    game_ = nullptr;
  }
  static const fs::path& dir() { return game_->dir(); }
  static fs::path journal_path(const std::string& name) { return dir() / "saves" / (name + ".json"); }

  // A run of `scene` for `frames` frames with `keys`, the journal `journal`
  // and the variables `env`.
  static lumo::test::ProgramOutcome play(const std::string& scene, std::uint32_t frames, const std::string& keys,
                                         const std::string& journal, const std::string& env) {
    std::vector<std::string> args{
        "--scene", scene, "--size", "320x240", "--screenshot", journal + ".png", "--frames", std::to_string(frames)};
    if (!keys.empty()) args.insert(args.end(), {"--keys", keys});
    return game_->run(args, fmt::format("LUMO_SAVE='{}' {}", journal_path(journal).string(), env));
  }
  static std::optional<SaveData> journal(const std::string& name) {
    const auto bytes = lumo::core::read_file(journal_path(name));
    if (!bytes) return std::nullopt;
    auto data = lumo::save::parse(std::span<const std::uint8_t>(*bytes));
    EXPECT_TRUE(data) << data.error().to_string();
    return data ? std::optional<SaveData>(std::move(*data)) : std::nullopt;
  }
  // The player quit: the game ended by itself before the run's last frame,
  // so its screenshot was never taken.
  static bool quit_early(const lumo::test::ProgramOutcome& r) {
    return r.status == 1 && r.err.find("le jeu s'est arrêté à l'image") != std::string::npos;
  }
  // The journal `name` of a new game written by the village's church, the
  // run's variables `env` added: the start of a test's own journal.
  static std::optional<SaveData> confessed(const std::string& name, const std::string& env = "") {
    Presses first = from(30);
    confess_and_quit(first);
    (void)play("field", first.at + 100, first.keys, name,
               fmt::format("{}LUMO_WALK=M01:{}", env.empty() ? "" : env + " ", lumo::test::SAMPLE_PRIEST));
    return journal(name);
  }

  static lumo::test::GameFolder* game_;
};
lumo::test::GameFolder* SamplePlay::game_ = nullptr;

std::uint32_t in_bag(const SaveData& s, std::uint32_t item) {
  for (const auto& [id, count] : s.bag)
    if (id == item) return count;
  return 0;
}

TEST_F(SamplePlay, TheShopTakesTheGoldAndPutsTheHerbInTheBag) {
  Presses p = from(30);
  buy_the_herb(p);
  confess_and_quit(p);
  const auto r = play(
      "field", p.at + 100, p.keys, "shop",
      fmt::format("LUMO_GOLD=100 LUMO_WALK=M01:{},M01:{}", lumo::test::SAMPLE_MERCHANT, lumo::test::SAMPLE_PRIEST));
  EXPECT_TRUE(quit_early(r)) << r.status << "\n" << r.err;
  const auto saved = journal("shop");
  ASSERT_TRUE(saved) << r.err;
  EXPECT_EQ(saved->gold, 100 - HERB_PRICE);
  EXPECT_EQ(in_bag(*saved, HERB), 1U);
}

TEST_F(SamplePlay, AChestPutsItsItemInTheBag) {
  // Beside the third chest, facing it: Confirm opens it, two presses close
  // its lines, then the hero walks south out of the village; the journal is
  // written on arrival in the field.
  const std::string keys = "15:confirm,40:confirm,65:confirm,70-110:down";
  const auto r = play("field", 150, keys, "chest", "LUMO_AUTOSAVE=1 LUMO_POS=2,0,6,1.5708");
  EXPECT_EQ(r.status, 0) << r.err;
  const auto saved = journal("chest");
  ASSERT_TRUE(saved) << r.err;
  EXPECT_EQ(saved->map, "F02");
  EXPECT_EQ(in_bag(*saved, lumo::test::SAMPLE_SWEEP_SWORD), 1U);
  EXPECT_EQ(saved->opened.size(), 1U);
}

TEST_F(SamplePlay, TheInnTakesItsPriceForTheNight) {
  Presses p = from(30);
  p.then({"confirm",    // the greeting: the menu
          "confirm",    // the night: good night
          "confirm"});  // the night falls
  p.at += 100;          // the black screen of the night
  p.then({"confirm"});  // good morning: the inn closes
  confess_and_quit(p);
  const auto r = play(
      "field", p.at + 100, p.keys, "inn",
      fmt::format("LUMO_GOLD=100 LUMO_WALK=M01:{},M01:{}", lumo::test::SAMPLE_INNKEEPER, lumo::test::SAMPLE_PRIEST));
  EXPECT_TRUE(quit_early(r)) << r.status << "\n" << r.err;
  const auto saved = journal("inn");
  ASSERT_TRUE(saved) << r.err;
  EXPECT_EQ(saved->gold, 100 - lumo::test::SAMPLE_INN_PRICE);
  EXPECT_FALSE(saved->night) << "the night ends in the morning";
}

// A journal of the village with two companions, one fallen and one hurt,
// and a hurt hero, by day: the rest until the evening charges the two who
// stand, restores them, and turns the clock to the night's first hour.
TEST_F(SamplePlay, TheInnsRestRestoresTheStandingAndMakesItEvening) {
  auto before = confessed("inn_rest", "LUMO_PARTY=1,2");
  ASSERT_TRUE(before);
  ASSERT_EQ(before->party.size(), 2U);
  before->gold = 100;
  before->hp = 1;
  before->mp = 0;
  before->party[0].hp = 0;
  before->party[1].hp = 1;
  before->party[1].mp = 0;
  before->night = false;
  before->clock = 300.0F;
  ASSERT_TRUE(lumo::save::write_to(journal_path("inn_rest"), *before));

  Presses p = from(30);
  p.then({"confirm",    // the greeting: the menu
          "confirm",    // the rest (LUMO_INN): its price
          "confirm"});  // the party sleeps
  p.at += 100;          // the black screen
  p.then({"confirm"});  // the waking line: the inn closes
  confess_and_quit(p);
  const auto r = play("continue", p.at + 100, p.keys, "inn_rest",
                      fmt::format("LUMO_INN=rest LUMO_DEBUG_STORY=1 LUMO_WALK=M01:{},M01:{}",
                                  lumo::test::SAMPLE_INNKEEPER, lumo::test::SAMPLE_PRIEST));
  EXPECT_TRUE(quit_early(r)) << r.status << "\n" << r.err;
  EXPECT_NE(r.err.find(fmt::format("auberge : {} pièces d'or, reste {}", 2 * lumo::test::SAMPLE_INN_PRICE,
                                   100 - 2 * lumo::test::SAMPLE_INN_PRICE)),
            std::string::npos)
      << r.err;
  const auto saved = journal("inn_rest");
  ASSERT_TRUE(saved) << r.err;
  EXPECT_EQ(saved->gold, 100 - 2 * lumo::test::SAMPLE_INN_PRICE) << "the fallen companion does not pay";
  EXPECT_FALSE(saved->hp || saved->mp) << "the hero at full HP and MP";
  ASSERT_EQ(saved->party.size(), 2U);
  EXPECT_EQ(saved->party[0].hp, 0) << "the fallen companion stays down";
  EXPECT_FALSE(saved->party[1].hp || saved->party[1].mp) << "the standing companion at full HP and MP";
  EXPECT_TRUE(saved->night) << "the rest ends in the evening";
  EXPECT_LT(saved->clock, 60.0F) << "the clock restarted at the night's beginning";
}

// The text lines drawn in a column of a screenshot: runs of pixel rows in
// which some pixel of x in [x0, x1) matches `ink`, between y0 and y1.
std::size_t text_lines(const lumo::gfx::Image& image, std::uint32_t x0, std::uint32_t x1, std::uint32_t y0,
                       std::uint32_t y1, const std::function<bool(const std::uint8_t*)>& ink) {
  std::size_t lines = 0;
  bool in_line = false;
  for (std::uint32_t y = y0; y < y1 && y < image.height; ++y) {
    bool inked = false;
    for (std::uint32_t x = x0; x < x1 && x < image.width && !inked; ++x)
      inked = ink(&image.rgba[(std::size_t{y} * image.width + x) * 4]);
    if (inked && !in_line) ++lines;
    in_line = inked;
  }
  return lines;
}

bool white_ink(const std::uint8_t* p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; }

// Beside the chest at (-6, 0, 6), facing it, and the pot at (-2, 0, 5) in
// view: both are drawn in their models, not left invisible.
TEST_F(SamplePlay, TheVillagesChestAndPotAreDrawnWhereTheyStand) {
  const auto r = play("field", 100, "1-19:down,22-52:left,56:down", "props", "");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto png = lumo::gfx::read_png(dir() / "props.png");
  ASSERT_TRUE(png) << png.error().to_string();
  EXPECT_GT(lumo::test::pixels(*png, lumo::test::chest_wood), 200U) << "the chest and the pot";
}

// The member card of the status page: the hero's eleven status lines, drawn
// in the right column at a 4:3 window size (the window is 320 × 240, 1.25
// window pixels per handheld pixel).
TEST_F(SamplePlay, TheStatusPageShowsTheMembersElevenLines) {
  const std::string keys = "30:menu,45:down,55:down,65:confirm,80:confirm";
  const auto r = play("field", 110, keys, "status", "");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto png = lumo::gfx::read_png(dir() / "status.png");
  ASSERT_TRUE(png) << png.error().to_string();
  // The panel's text, right of its frame, between the member list and the hint bar.
  EXPECT_EQ(text_lines(*png, 172, 290, 64, 220, white_ink), 11U);
}

// The details card of the sweeping sword in the bag: under its name, its
// count, its description on one line, a blank line, its attack, who may wear
// it and its resale price: five lines of text.
TEST_F(SamplePlay, TheBagsDetailsCardShowsTheSwordsLines) {
  auto saved = confessed("card");
  ASSERT_TRUE(saved);
  saved->bag = {{lumo::test::SAMPLE_SWEEP_SWORD, 1}};
  ASSERT_TRUE(lumo::save::write_to(journal_path("card"), *saved));
  const std::string keys = "30:menu,45:confirm,55:down,65:confirm,80:down,95:confirm,110:map";
  const auto r = play("continue", 140, keys, "card", "");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto png = lumo::gfx::read_png(dir() / "card.png");
  ASSERT_TRUE(png) << png.error().to_string();
  const auto brown = [](const std::uint8_t* p) { return p[0] < 120 && p[1] < 90 && p[2] < 60 && p[0] > p[2]; };
  EXPECT_EQ(text_lines(*png, 30, 290, 40, 200, brown), 5U);
}

// The hero's card, opened by the Map key on the hero's row of the items
// page, with the sweeping sword worn: the right pane shows the sword's icon
// left of its name on the first row, and the footer under the left pane
// gives the level, its word at the left and its number at the right (the
// window is 320 × 240, 1.25 window pixels per handheld pixel).
TEST_F(SamplePlay, TheHerosCardShowsThePiecesIconsAndTheLevel) {
  auto saved = confessed("hero_card");
  ASSERT_TRUE(saved);
  saved->look.weapon = lumo::test::SAMPLE_SWEEP_SWORD - 20000;
  ASSERT_TRUE(lumo::save::write_to(journal_path("hero_card"), *saved));
  const auto r = play("continue", 90, "30:menu,45:confirm,60:map", "hero_card", "");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto png = lumo::gfx::read_png(dir() / "hero_card.png");
  ASSERT_TRUE(png) << png.error().to_string();
  const auto count = [&](std::uint32_t x0, std::uint32_t x1, std::uint32_t y0, std::uint32_t y1,
                         const std::function<bool(const std::uint8_t*)>& ink) {
    std::size_t n = 0;
    for (std::uint32_t y = y0; y < y1; ++y)
      for (std::uint32_t x = x0; x < x1; ++x) n += ink(&png->rgba[(std::size_t{y} * png->width + x) * 4]) ? 1 : 0;
    return n;
  };
  // The icon's 16 × 16 at (135, 40): the blade's silver.
  const auto silver = [](const std::uint8_t* p) {
    return std::min({p[0], p[1], p[2]}) > 150 && std::abs(int{p[0]} - int{p[2]}) < 40;
  };
  EXPECT_GT(count(169, 189, 50, 70, silver), 15U) << "the sword's icon, where the background has none";
  // The footer's word at (8, 177) and its number at (121, 177).
  EXPECT_GT(count(10, 60, 221, 236, white_ink), 10U) << "the footer's word";
  EXPECT_GT(count(151, 165, 221, 236, white_ink), 5U) << "the level";
}

// Enter is bound to both Confirm and Start: each of its presses brings both
// actions in one frame. In the field menu it chooses, as its hint says: up
// twice to the miscellany (past the system row), Enter, up to its last row,
// the journal, and Enter writes it.
TEST_F(SamplePlay, EnterChoosesInTheFieldMenu) {
  const std::string keys = "30:menu,45:up,55:up,65:confirm,65:start,80:up,95:confirm,95:start";
  const auto r = play("field", 130, keys, "enter", "");
  EXPECT_EQ(r.status, 0) << r.err;
  const auto saved = journal("enter");
  ASSERT_TRUE(saved) << "the journal row was not chosen\n" << r.err;
  EXPECT_EQ(saved->map, "M01");
}

TEST_F(SamplePlay, TheOldManGivesHisTreasureMapOnce) {
  Presses p = from(30);
  p.then({"confirm",    // his first page
          "confirm",    // his second: the window closes and the map is given
          "confirm"});  // the gift's line
  confess_and_quit(p);
  const auto r = play("field", p.at + 100, p.keys, "map",
                      fmt::format("LUMO_WALK=M01:{},M01:{}", lumo::test::SAMPLE_MAP_GIVER, lumo::test::SAMPLE_PRIEST));
  EXPECT_TRUE(quit_early(r)) << r.status << "\n" << r.err;
  const auto saved = journal("map");
  ASSERT_TRUE(saved) << r.err;
  ASSERT_EQ(saved->treasure_maps.maps.size(), 1U);
  const auto& m = saved->treasure_maps.maps.front();
  EXPECT_EQ(m.quality, lumo::test::SAMPLE_MAP_QUALITY);
  EXPECT_EQ(m.seed, lumo::test::SAMPLE_MAP_SEED);
  EXPECT_EQ(m.location, 1U);
  EXPECT_TRUE(std::find(saved->flags.begin(), saved->flags.end(), lumo::test::SAMPLE_MAP_GIVEN) != saved->flags.end());
}

TEST_F(SamplePlay, SaveQuitAndContinueComeBackToTheSamePlace) {
  Presses p = from(30);
  confess_and_quit(p);
  const auto first = play("field", p.at + 100, p.keys, "continue",
                          fmt::format("LUMO_POS=-2.5,0,-1.5,1.2 LUMO_WALK=M01:{}", lumo::test::SAMPLE_PRIEST));
  EXPECT_TRUE(quit_early(first)) << first.status << "\n" << first.err;
  const auto saved = journal("continue");
  ASSERT_TRUE(saved) << first.err;
  EXPECT_EQ(saved->map, "M01");
  EXPECT_EQ(saved->position, (std::array<float, 3>{-2.5F, 0.0F, -1.5F}));
  EXPECT_FLOAT_EQ(saved->facing, 1.2F);

  // Continued, the game starts where it was saved; its arrival writes the journal again.
  const auto second = play("continue", 20, "", "continue", "LUMO_AUTOSAVE=1");
  EXPECT_EQ(second.status, 0) << second.err;
  const auto again = journal("continue");
  ASSERT_TRUE(again);
  EXPECT_GT(again->playtime, saved->playtime) << "written by the continued game";
  EXPECT_EQ(again->map, saved->map);
  EXPECT_EQ(again->position, saved->position);
  EXPECT_FLOAT_EQ(again->facing, saved->facing);
  EXPECT_EQ(again->gold, saved->gold);
}

// One battle per species in English, won by the hero with the prologue's
// guest beside him (the guest earns nothing): the opening page, a line naming
// the species, the victory's pages with the experience and gold its foes are
// worth, and no line the sample's tables lack.
struct SpeciesBattle {
  const char* name;
  std::int32_t battle;
  const char* species;
  std::uint32_t exp;
  std::uint32_t gold;
  const char* opening;  // the first page, naming and counting the foes
};

class SampleBattle : public SamplePlay, public ::testing::WithParamInterface<SpeciesBattle> {};

TEST_P(SampleBattle, EndsWithItsLinesAndItsVictoryPages) {
  const SpeciesBattle& b = GetParam();
  const auto r = play("field", 3000, "", fmt::format("battle{}", b.battle),
                      fmt::format("LUMO_BATTLE={} LUMO_AUTO=1 LUMO_DEBUG_BATTLE=1 LUMO_SEED=7", b.battle));
  EXPECT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> lines = battle_lines(r.err);
  ASSERT_FALSE(lines.empty()) << r.err;
  EXPECT_EQ(lines.front(), b.opening);
  const auto said = [&](const std::string& end) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.ends_with(end); });
  };
  const auto names = [&](std::string_view who) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with(who); });
  };
  EXPECT_TRUE(names(b.species)) << "no line names the " << b.species;
  EXPECT_TRUE(said(fmt::format(" gains {} experience points.", b.exp))) << r.err;
  EXPECT_TRUE(said(fmt::format(" picks up {} gold coins.", b.gold))) << r.err;
  for (const std::string& l : lines) EXPECT_FALSE(l.starts_with("(message ")) << "a line the sample's tables lack";
}

INSTANTIATE_TEST_SUITE_P(
    EverySpecies, SampleBattle,
    ::testing::Values(SpeciesBattle{"Gluants", 1, "slime", 9, 6, "Monsters approach: 3 slimes!"},
                      SpeciesBattle{"Rats", lumo::test::SAMPLE_RATS_BATTLE, "rat", 4, 2, "Monsters approach: 2 rats!"},
                      SpeciesBattle{"Bats", lumo::test::SAMPLE_BATS_BATTLE, "bat", 6, 6, "Monsters approach: 2 bats!"},
                      SpeciesBattle{"Wolf", lumo::test::SAMPLE_WOLF_BATTLE, "wolf", 6, 5,
                                    "A monster approaches: wolf!"},
                      SpeciesBattle{"Golem", lumo::test::SAMPLE_GOLEM_BATTLE, "stone golem", 30, 25,
                                    "A monster approaches: stone golem!"}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

// What the sample holds but the game does not play yet: each run is written
// out whole and skipped, its message naming the missing join.

// Two wolves: the hero fights the first while the second, on its third turn,
// takes its second blow, the call, and another wolf comes.
TEST_F(SamplePlay, TheWolfCallsForHelpWithItsSecondBlow) {
  const auto r =
      play("field", 1500, "", "wolf_call",
           fmt::format("LUMO_BATTLE={} LUMO_AUTO=1 LUMO_DEBUG_BATTLE=1 LUMO_SEED=7", lumo::test::SAMPLE_WOLVES_BATTLE));
  EXPECT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> lines = battle_lines(r.err);
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
    return l.ends_with(" answers the call!");
  })) << r.err;
}

// The prologue's scripted battle beside the attendant guest: its green model
// stands with the hero in the party's row.
TEST_F(SamplePlay, TheAttendantGuestFightsBesideTheHero) {
  const auto r = play("field", 60, "", "guest", fmt::format("LUMO_BATTLE={}", lumo::test::SAMPLE_GUEST_BATTLE));
  ASSERT_EQ(r.status, 0) << r.err;
  const auto png = lumo::gfx::read_png(dir() / "guest.png");
  ASSERT_TRUE(png) << png.error().to_string();
  std::size_t green = 0;
  for (std::size_t p = 0; p + 3 < png->rgba.size(); p += 4) {
    const int red = png->rgba[p], g = png->rgba[p + 1], blue = png->rgba[p + 2];
    if (g > 150 && g > red + 80 && g > blue + 80) ++green;
  }
  EXPECT_GT(green, 50U) << "the guest's model";

  // Played out, the guest takes the foes' blows beside the hero.
  const auto fought =
      play("field", 1500, "", "guest_fight",
           fmt::format("LUMO_BATTLE={} LUMO_AUTO=1 LUMO_DEBUG_BATTLE=1 LUMO_SEED=7", lumo::test::SAMPLE_GUEST_BATTLE));
  EXPECT_EQ(fought.status, 0) << fought.err;
  const std::vector<std::string> lines = battle_lines(fought.err);
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
    return l.starts_with(fmt::format("{} ", lumo::test::SAMPLE_GUEST_NAME));
  })) << fought.err;
}

// The hero wears a weapon of the shop into a battle against two bats: its
// flag makes his first turn strike both bats before either of them attacks.
struct WeaponBlow {
  const char* name;
  std::uint32_t weapon;
};
class SampleWeapon : public SamplePlay, public ::testing::WithParamInterface<WeaponBlow> {};

TEST_P(SampleWeapon, StrikesBothBatsInTheHerosFirstTurn) {
  const WeaponBlow& w = GetParam();
  // A journal of the village with the weapon worn, written by the church.
  Presses p = from(30);
  confess_and_quit(p);
  const std::string name = fmt::format("weapon{}", w.weapon);
  (void)play("field", p.at + 100, p.keys, name, fmt::format("LUMO_WALK=M01:{}", lumo::test::SAMPLE_PRIEST));
  auto saved = journal(name);
  ASSERT_TRUE(saved);
  saved->look.worn = {w.weapon};
  ASSERT_TRUE(lumo::save::write_to(journal_path(name), *saved));
  const auto r =
      play("continue", 1200, "", name,
           fmt::format("LUMO_BATTLE={} LUMO_AUTO=1 LUMO_DEBUG_BATTLE=1 LUMO_SEED=7", lumo::test::SAMPLE_BATS_BATTLE));
  EXPECT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> lines = battle_lines(r.err);
  // The first blow of a bat (the hero's own attack says the same line).
  const auto first_attack = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
    return l.starts_with("bat") && l.ends_with(" attacks!");
  });
  const auto struck = std::count_if(lines.begin(), first_attack, [](const std::string& l) {
    return l.starts_with("bat") && l.find(" takes ") != std::string::npos;
  });
  EXPECT_GE(struck, 2) << r.err;
}

INSTANTIATE_TEST_SUITE_P(ShopWeapons, SampleWeapon,
                         ::testing::Values(WeaponBlow{"Sweep", lumo::test::SAMPLE_SWEEP_SWORD},
                                           WeaponBlow{"DoubleStrike", lumo::test::SAMPLE_TWIN_DAGGERS}),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

}  // namespace
