// The sample cartridge played as a player plays it, from the title to the
// grotto's boss and the village's counters: by key presses alone, through
// the program's own window and bindings ("--keys" items of keyboard keys and
// typed text), with no tester's hook but the seed of the field's foes. Each
// run goes on from the journal the run before it wrote (the title menu's
// Continue), and ends on a screen whose pixels are checked or with the
// player leaving the game; every run is a screenshot run, whose frames last
// 1/30 s each, so that the presses meet the same pages every time. The
// whole play-through is played once in French and once in English, the
// language set in the settings' file (saves/settings.json) as a player
// sets it; runs that end at marked points of a run's script show its
// screens, whose texts are read in the run's language.
//
// The hero walks 5.76 units a second: a key held for n frames carries him
// n × 0.19 units, straight along the map's x or z axis at the village's
// camera and the grotto's (Right is +x, Down is +z).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "config/settings.hpp"
#include "core/file.hpp"
#include "runtime/gfx/capture.hpp"
#include "runtime/save/save.hpp"
#include "support/battle_lines.hpp"
#include "support/game_folder.hpp"
#include "support/key_script.hpp"
#include "support/sample_battle_data.hpp"
#include "support/sample_colours.hpp"
#include "support/sample_routes.hpp"
#include "support/sample_services.hpp"
#include "support/sample_village.hpp"
#include "support/screen_text.hpp"

namespace {

namespace fs = std::filesystem;
using lumo::gfx::Image;
using lumo::save::SaveData;
using lumo::test::ask_the_villager;
using lumo::test::brick;
using lumo::test::chest_wood;
using lumo::test::continued;
using lumo::test::flat_red;
using lumo::test::KeyScript;
using lumo::test::new_game;
using lumo::test::pixels;
using lumo::test::save_from_the_menu;
using lumo::test::stone;

// What the sample's village costs and gives.
constexpr std::uint32_t CHEST_GOLD = 120;
constexpr std::uint32_t HERB = 1;
constexpr std::uint32_t HERB_PRICE = 8;
constexpr std::uint32_t HERB_RESALE = 4;
constexpr std::uint32_t BELL_PRICE = 30;
constexpr std::uint32_t WOLF_GOLD = 5;
constexpr std::uint32_t WOLF_EXP = 6;
constexpr std::uint32_t GOLEM_GOLD = 25;
constexpr std::uint32_t GOLEM_EXP = 30;
constexpr std::int32_t VILLAGE_MAP = 2;
// A treasure map's state once its grotto's boss is beaten, and the mark of
// its boss's first treasure taken.
constexpr std::uint8_t FOUND = 2;
constexpr std::uint8_t CONQUERED = 3;
constexpr std::uint8_t BOSS_TREASURE = 1U << 2U;

// The yellow of the stairs' frame on a grotto floor's map.
bool yellow(int r, int g, int b) { return r > 200 && g > 200 && b < 80; }

// Run 2: the villager answered No; the chest of gold south-west; the shop:
// the herb bought, then sold back, and the Evac bell bought (the last row
// of his list); the journal written; back beside the opened chest, which
// the run's last frame shows.
KeyScript village() {
  KeyScript k = continued();
  ask_the_villager(k);
  k.enter(1, 25).enter(1, 20);  // "No": his answer, closed
  k.hold({"ArrowDown"}, 26).hold({"ArrowLeft"}, 27);
  k.enter(1, 25).enter(1, 25).enter(1, 20);  // the chest: opened, its gold, closed
  // The merchant, from the east, facing west.
  k.hold({"ArrowRight"}, 12).hold({"ArrowUp"}, 16).hold({"ArrowLeft"}, 4);
  k.enter(1, 30);                            // his greeting
  k.enter(1, 25).enter(1, 25).enter(1, 25);  // the menu; Buy: what would you like?; the list
  k.mark("shop");
  k.enter(1, 30).enter(1, 15);                                 // the herb: its price; its Yes/No
  k.enter(1, 30).enter(1, 25);                                 // Yes: thanks; the list
  k.press("Escape", 20).press("ArrowDown", 15).enter(1, 30);   // the menu; Sell: what?
  k.enter(1, 25).enter(1, 30).enter(1, 15);                    // the list; the herb: its price; its Yes/No
  k.enter(1, 30);                                              // Yes: a deal
  k.enter(1, 25).enter(1, 25).enter(1, 25);                    // the bag empty: the menu; Buy: what?; the list
  for (int row = 0; row < 5; ++row) k.press("ArrowDown", 12);  // the bell
  k.enter(1, 30).enter(1, 15);                                 // its price; its Yes/No
  k.enter(1, 30).enter(1, 25);                                 // Yes: thanks; the list
  k.press("Escape", 20).press("Escape", 25).enter(1, 25);      // the menu; goodbye; closed
  k.mark("menu");
  save_from_the_menu(k);
  k.hold({"ArrowDown"}, 16).hold({"ArrowLeft"}, 14);  // the chest, in view
  return k;
}

// Run 3: south to the field, west, where a wolf comes (the field's first
// foe of seed 9; the village, safe, draws none before it); Enter fights it
// (Fight, Attack, the wolf, each turn's lines and blows, the victory's
// pages: one press each, no more, since a press in the field with nobody
// in front opens the menu); back north to the village, the journal written.
constexpr std::uint32_t WOLF_SEED = 9;
KeyScript battle() {
  KeyScript k = continued();
  k.hold({"ArrowDown"}, 25).wait(40);                  // the field
  k.hold({"ArrowLeft"}, 21).hold({"ArrowUp"}, 6);      // where the wolf comes
  k.until(760).mark("battle").enter(20, 25).wait(20);  // the battle, won in two turns
  // North first, off the ring where the field's next foe walks, then east
  // to the middle and north into the way back to the village.
  k.hold({"ArrowUp"}, 26).hold({"ArrowRight"}, 21).hold({"ArrowUp"}, 8).wait(60);
  save_from_the_menu(k);
  return k;
}

// Run 4: the inn's night; the old man's treasure map; the journal written
// from the menu beside him.
KeyScript inn_and_map() {
  KeyScript k = continued();
  k.hold({"ArrowDown"}, 16).hold({"ArrowRight"}, 17);                     // the innkeeper, facing east
  k.enter(1, 40).enter(1, 25).mark("inn").enter(1, 25);                   // his greeting; the list; the night
  k.enter(1, 120).enter(1, 25);                                           // the black screen; good morning, closed
  k.hold({"ArrowUp"}, 32).hold({"ArrowRight"}, 4);                        // the old man, facing east
  k.mark("old man").enter(1, 30).enter(1, 30).enter(1, 30).enter(1, 30);  // his two pages, the map's line
  save_from_the_menu(k);
  return k;
}

// From beside the old man: the map followed from the field menu (Items, the
// bag, its maps, the map, Follow; the menu closed page by page), the spot
// west of him at (-1, 0, -1.5) that the top screen marks, where Enter finds
// the grotto, closes its line and goes in: the first floor, 40 frames on.
void into_the_grotto(KeyScript& k) {
  k.press("KeyX", 15).enter(1, 15).press("ArrowDown", 15).enter(1, 15);
  k.press("ArrowDown", 15).press("ArrowDown", 15).press("ArrowDown", 15).enter(1, 15);
  k.enter(1, 15).enter(1, 15);
  for (int page = 0; page < 5; ++page) k.press("Escape", 15);
  k.wait(5).hold({"ArrowLeft"}, 21).hold({"ArrowDown"}, 8).wait(10);
  k.enter(1, 90).enter(1, 30).enter(1, 40);  // found; its line closed; floor 1 at (18, 0, 26)
}

// Run 5: the grotto's first floor, north until the hero meets its wall;
// the top screen shows the floor's map and the grotto's name.
KeyScript grotto_floor() {
  KeyScript k = continued();
  into_the_grotto(k);
  k.hold({"ArrowUp"}, 60).mark("floor");
  return k;
}

// The way down that the floor's map shows: from the arrival at (18, 0, 26)
// south, then east onto the stairs at (24, 0, 56); the boss floor, its
// arrival at (0, 0, 5), the golem 9 units north.
void down_to_the_boss(KeyScript& k) { k.hold({"ArrowDown"}, 156).hold({"ArrowRight"}, 31).wait(24); }

// The field menu (X), Items, the bag, its first group, the bell, Use: the
// hero rings it.
void ring_the_bell(KeyScript& k) {
  k.press("KeyX", 15).enter(1, 15).press("ArrowDown", 15).enter(1, 15);
  k.mark("bell").enter(1, 15).enter(1, 15).enter(1, 15);
}

// Run 6: the grotto again, down to the boss floor by the floor's map, and
// out of it by the Evac bell: the hero stands on the village's spot again,
// where the journal is written.
KeyScript grotto_and_bell() {
  KeyScript k = continued();
  into_the_grotto(k);
  down_to_the_boss(k);
  ring_the_bell(k);
  k.wait(120);
  save_from_the_menu(k);
  return k;
}

// From the spot, north a step (the villager stands south of it), where
// Enter opens the grotto again, found already: its first floor at once.
void back_into_the_grotto(KeyScript& k) { k.hold({"ArrowUp"}, 3).enter(1, 60); }

// Run 7: the grotto's first floor again, left by the Evac spell (the field
// menu, Spells, the hero, Évasion): the village's spot, where the journal
// is written.
KeyScript grotto_and_spell() {
  KeyScript k = continued();
  back_into_the_grotto(k);
  k.hold({"ArrowDown"}, 40);
  k.press("KeyX", 15).press("ArrowDown", 12).press("ArrowDown", 12).press("ArrowDown", 12);
  k.enter(1, 15).enter(1, 15).enter(1, 15);
  k.wait(120);
  save_from_the_menu(k);
  return k;
}

// Run 8: into the grotto once more; down to its boss and toward the golem, whom Enter fights (Fight,
// Attack each turn, the victory's pages), after which the hero stands on
// the village's spot again. West and north to the priest, faced from the
// south (beside the spot, Enter would open the grotto again): the
// confession writes the journal, and the player declines to go on, which
// ends the game.
KeyScript grotto_and_church() {
  KeyScript k = continued();
  back_into_the_grotto(k);
  down_to_the_boss(k);                                    // the boss floor
  k.hold({"ArrowUp"}, 41).wait(34);                       // the golem comes
  k.enter(49, 20).wait(150).enter(1, 60);                 // the battle, won; the village
  k.hold({"ArrowLeft"}, 16).hold({"ArrowUp"}, 12);        // the priest, facing north
  k.enter(1, 30).enter(1, 25).mark("church");             // his greeting; the menu
  k.enter(1, 30).enter(1, 30).enter(1, 30).enter(1, 15);  // confession: written; go on?; its Yes/No
  k.press("ArrowDown", 15).enter(1, 30).enter(1, 30);     // No: rest well; the game ends
  return k;
}

// Run 9: Continue, and the journal written again from the menu.
KeyScript continue_and_save() {
  KeyScript k = continued();
  save_from_the_menu(k);
  return k;
}

// Run 10: from the church, east round its altar and south to the merchant,
// faced from the east: two herbs bought. North and west round the church to
// the alchemist, faced from the south: the two herbs into the free pot
// (the bag's second row, under the spears), which makes the elixir. Back
// south of the church and of the merchant, east along the south of the
// village and north to the abbot, faced from the west: the hero becomes a
// warrior, and the journal is written.
KeyScript pot_and_abbey() {
  KeyScript k = continued();
  k.hold({"ArrowDown"}, 5).hold({"ArrowRight"}, 7).hold({"ArrowDown"}, 21).hold({"ArrowLeft"}, 4);
  k.enter(1, 30).enter(1, 25).enter(1, 25).enter(1, 25);  // his greeting; the menu; Buy: what?; the list
  for (int herb = 0; herb < 2; ++herb) k.enter(1, 30).enter(1, 15).enter(1, 30).enter(1, 25);  // price; Yes: thanks
  k.press("Escape", 20).press("Escape", 25).enter(1, 25);                                      // the menu; goodbye
  k.hold({"ArrowUp"}, 21).hold({"ArrowLeft"}, 14).hold({"ArrowUp"}, 15).hold({"ArrowLeft"}, 7).hold({"ArrowUp"}, 2);
  k.mark("pot");
  k.enter(1, 40).enter(1, 40);                                    // her greeting; the pot's menu
  k.press("ArrowDown", 15).enter(1, 40).enter(1, 40);             // the free pot: what goes in?; the bag
  k.enter(1, 40).enter(1, 40);                                    // the herbs: how many?; the quantity
  k.press("ArrowRight", 15).press("ArrowDown", 15).enter(1, 40);  // two, OK: in the pot
  k.enter(1, 40).press("ArrowDown", 15).press("ArrowDown", 15);   // the bag again, its two rows
  k.enter(1, 40).enter(3, 40).enter(1, 40).enter(3, 40);          // OK; what it makes, shall we?; Yes; success
  k.press("ArrowDown", 15).enter(1, 40).enter(1, 40);             // once more? No; the pot goes quiet
  k.hold({"ArrowRight"}, 7).hold({"ArrowDown"}, 15).hold({"ArrowRight"}, 14).hold({"ArrowDown"}, 27);
  k.hold({"ArrowRight"}, 47).hold({"ArrowUp"}, 8).hold({"ArrowRight"}, 2);
  k.mark("abbey");
  k.enter(1, 40).enter(2, 40).enter(1, 40).enter(1, 40);  // talk; "Abbey."; change?; Yes; which one?
  k.enter(1, 40).enter(1, 40).enter(1, 40).enter(2, 40);  // the warrior; sure?; Yes; a warrior now
  save_from_the_menu(k);
  return k;
}

// The Yes/No window of the message window's question, as a 320 × 240 frame
// draws it: a dark box in the right part above the message window, its two
// answers one above the other. The row its cursor (a white arrow at the
// box's left) stands on, or none without such a box.
std::optional<int> yes_no_cursor(const Image& image) {
  if (image.width != 320 || image.height != 240) return std::nullopt;
  const auto at = [&](std::uint32_t x, std::uint32_t y) { return &image.rgba[(std::size_t{y} * image.width + x) * 4]; };
  const auto dark = [&](std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* p = at(x, y);
    return p[0] < 30 && p[1] < 30 && p[2] < 30;
  };
  const auto white = [&](std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* p = at(x, y);
    return p[0] > 200 && p[1] > 200 && p[2] > 200;
  };
  // The box: the rows of the right part above the message window (whose top
  // is at 68 % of the height) that are mostly dark.
  std::optional<std::uint32_t> top, bottom, left;
  for (std::uint32_t y = 60; y < 160; ++y) {
    std::uint32_t n = 0;
    std::optional<std::uint32_t> first;
    for (std::uint32_t x = 192; x < 316; ++x)
      if (dark(x, y)) {
        ++n;
        if (!first) first = x;
      }
    if (n < 40) continue;
    if (!top) top = y;
    bottom = y;
    left = left ? std::min(*left, *first) : *first;
  }
  if (!top || *bottom - *top < 24) return std::nullopt;
  // The arrow: white pixels in the box's first columns, in its upper or lower half.
  const std::uint32_t middle = (*top + *bottom) / 2;
  std::size_t upper = 0, lower = 0;
  for (std::uint32_t y = *top; y <= *bottom; ++y)
    for (std::uint32_t x = *left + 4; x < *left + 20; ++x)
      if (white(x, y)) ++(y < middle ? upper : lower);
  if ((upper == 0) == (lower == 0)) return std::nullopt;
  return upper > 0 ? 0 : 1;
}

// The language the player sets in the settings' file, and what the run's
// battles say in it: each foe's coming, his fall and, for the golem, his drop.
struct Tongue {
  std::string_view code;
  lumo::config::Lang lang;
  std::vector<std::string_view> wolf, golem;
};
// Named by its code in the tests' list.
void PrintTo(const Tongue& t, std::ostream* os) { *os << t.code; }

// What the run's screens show in each language: the interface's words and
// the cartridge's own (its items' and monsters' names, its people's lines).
// A screen shows the texts of its language and none of the other's.
struct Shown {
  std::string_view screen;
  std::vector<std::string_view> fr, en;
};
const Shown SHOWN[] = {
    {"question", {"Oui", "Non", "As-tu vu le puits ?"}, {"Yes", "No", "Have you seen the well?"}},
    {"old man", {"J'ai trouvé cette vieille carte."}, {"I found this old map."}},
    {"shop", {"herbe, 8 pièces d'or"}, {"herb, 8 gold coins."}},
    {"menu",
     {"Objets", "Équipement", "Statut", "Sorts", "Divers", "Fermer"},
     {"Items", "Equipment", "Status", "Spells", "Misc.", "Close"}},
    {"battle", {"Combattre", "Fuir", "Examiner", "Tactiques"}, {"Fight", "Flee", "Examine", "Tactics"}},
    {"target", {"Attaquer", "Défense", "loup"}, {"Attack", "Defend", "wolf"}},
    {"inn", {"Bonne nuit !"}, {"Good night!"}},
    {"bag", {"Objets courants", "cloche", "évasion"}, {"Common items", "evac bell"}},
    {"bell", {"Utiliser", "Jeter", "Annuler"}, {"Use", "Discard", "Cancel"}},
    {"church", {"Dites-moi ce que vous avez", "accompli."}, {"Tell me what you have done."}},
    {"pot", {"Que mettre dans le chaudron ?"}, {"What goes into the pot?"}},
    {"abbey",
     {"Quelle vocation choisir ?", "Guerrier", "Prêtre", "Voleur"},
     {"Which vocation will it be?", "Warrior", "Priest", "Thief"}},
};

class SampleKeys : public ::testing::TestWithParam<Tongue> {
 protected:
  SampleKeys() : game_(LUMO_RUNTIME_PROGRAM, settings()) {}
  static lumo::config::Settings settings() {
    lumo::config::Settings s;
    s.language = lumo::config::Language::builtin(GetParam().lang);
    return s;
  }

  // A run from the title with the script's keys, captured `after` frames
  // after its last key; only the roaming foes' seed is set, and the battles'
  // lines are written. The screenshot is kept where LUMO_SHOTS names a folder.
  lumo::test::ProgramOutcome play(const std::string& name, const KeyScript& k, std::uint32_t after = 10,
                                  std::uint32_t seed = 1) {
    auto r = game_.run({"--scene", "title", "--size", "320x240", "--screenshot", name + ".png", "--frames",
                        std::to_string(k.at() + after), "--keys", k.keys()},
                       fmt::format("LUMO_SEED={} LUMO_DEBUG_BATTLE=1", seed));
    if (const char* dir = std::getenv("LUMO_SHOTS")) {
      std::error_code ec;
      fs::create_directories(dir, ec);
      fs::copy_file(game_ / (name + ".png"), fs::path(dir) / fmt::format("{}_{}.png", name, GetParam().code),
                    fs::copy_options::overwrite_existing, ec);
    }
    return r;
  }
  // What the script's run shows `after` frames past its mark, in a run that
  // ends there; the journal stays as it was before it (the golem's defeat,
  // for one, writes it), for the whole run to play from.
  std::optional<Image> snap(const std::string& name, const KeyScript& k, std::string_view mark, std::uint32_t after,
                            std::uint32_t seed = 1, const std::string& size = "512x384") {
    const fs::path saves = game_ / "saves";
    const fs::path kept = game_ / "saves.kept";
    std::error_code ec;
    fs::remove_all(kept, ec);
    fs::copy(saves, kept, fs::copy_options::recursive, ec);
    EXPECT_FALSE(ec) << ec.message();
    const auto r = game_.run({"--scene", "title", "--size", size, "--screenshot", name + ".png", "--frames",
                              std::to_string(k.at(mark) + after), "--keys", k.keys()},
                             fmt::format("LUMO_SEED={}", seed));
    EXPECT_EQ(r.status, 0) << r.err;
    fs::remove_all(saves, ec);
    fs::rename(kept, saves, ec);
    EXPECT_FALSE(ec) << ec.message();
    keep(name);
    return picture(name);
  }
  void keep(const std::string& name) {
    if (const char* dir = std::getenv("LUMO_SHOTS")) {
      std::error_code ec;
      fs::create_directories(dir, ec);
      fs::copy_file(game_ / (name + ".png"), fs::path(dir) / fmt::format("{}_{}.png", name, GetParam().code),
                    fs::copy_options::overwrite_existing, ec);
    }
  }
  // The screen's texts of the run's language found on its picture, and none
  // of the other language's but those that are part of its own ("No" of "Non").
  void expect_shown(std::string_view screen, const std::optional<Image>& shot) {
    ASSERT_TRUE(shot) << screen;
    for (const Shown& s : SHOWN) {
      if (s.screen != screen) continue;
      const bool english = GetParam().lang == lumo::config::Lang::En;
      const auto& own = english ? s.en : s.fr;
      const auto& other = english ? s.fr : s.en;
      for (const std::string_view text : own)
        EXPECT_TRUE(lumo::test::shows_text(*shot, text)) << screen << ": " << text;
      for (const std::string_view text : other)
        if (std::ranges::none_of(own, [&](std::string_view o) { return o.find(text) != std::string_view::npos; }))
          EXPECT_FALSE(lumo::test::shows_text(*shot, text)) << screen << ": " << text;
      return;
    }
    ADD_FAILURE() << "no texts for " << screen;
  }
  // The battle's lines, the first of `lines` first, the others after it in order.
  static void expect_said(const std::string& err, const std::vector<std::string_view>& lines) {
    const std::vector<std::string> said = lumo::test::battle_lines(err);
    ASSERT_FALSE(said.empty()) << err;
    EXPECT_EQ(said.front(), lines.front());
    auto at = said.begin();
    for (const std::string_view line : lines) {
      at = std::find(at, said.end(), line);
      EXPECT_NE(at, said.end()) << line << "\n" << err;
      if (at == said.end()) return;
    }
  }
  std::optional<SaveData> journal() {
    const auto bytes = lumo::core::read_file(game_ / "saves/journal1.json");
    if (!bytes) return std::nullopt;
    auto data = lumo::save::parse(std::span<const std::uint8_t>(*bytes));
    EXPECT_TRUE(data) << data.error().to_string();
    return data ? std::optional<SaveData>(std::move(*data)) : std::nullopt;
  }
  std::optional<Image> picture(const std::string& name) {
    auto png = lumo::gfx::read_png(game_ / (name + ".png"));
    EXPECT_TRUE(png) << name;
    return png ? std::optional<Image>(std::move(*png)) : std::nullopt;
  }

  lumo::test::GameFolder game_;
};

// The player left the game from the church: it ended by itself before the
// run's last frame, so its screenshot was never taken.
bool quit_early(const lumo::test::ProgramOutcome& r) {
  return r.status == 1 && r.err.find("le jeu s'est arrêté à l'image") != std::string::npos;
}

TEST_P(SampleKeys, TheSampleIsPlayedByKeysAlone) {
  ASSERT_TRUE(game_.ready());

  // A new game, its hero named on the keyboard, saved from the menu that
  // Enter opens; the villager's question opens its Yes/No on the Enter after it, Down on No.
  {
    const auto r = play("creation", new_game());
    ASSERT_EQ(r.status, 0) << r.err;
    const auto saved = journal();
    ASSERT_TRUE(saved) << "the menu's journal row\n" << r.err;
    EXPECT_EQ(saved->name, "kael") << "typed, then offered by Enter";
    EXPECT_EQ(saved->map, "M01");
    EXPECT_EQ(saved->gold, 0U);
    const auto shot = picture("creation");
    ASSERT_TRUE(shot);
    EXPECT_EQ(yes_no_cursor(*shot), 1) << "the Yes/No window, its cursor on No";
    expect_shown("question", shot);
  }

  // The village: No answered, a chest opened, the herb bought and sold back;
  // the opened chest drawn where it stands.
  {
    const KeyScript k = village();
    expect_shown("shop", snap("shop", k, "shop", 10));
    expect_shown("menu", snap("menu", k, "menu", 25));
    const auto r = play("village", k);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto saved = journal();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->opened.size(), 1U) << "the chest of gold";
    EXPECT_EQ(saved->gold, CHEST_GOLD - HERB_PRICE + HERB_RESALE - BELL_PRICE)
        << "the chest's gold, the herb bought and sold back, the bell bought";
    EXPECT_EQ(saved->bag, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{lumo::test::SAMPLE_EVAC_BELL, 1}}))
        << "the herb sold, the bell kept";
    const auto shot = picture("village");
    ASSERT_TRUE(shot);
    EXPECT_GT(pixels(*shot, chest_wood), 200U) << "the chest beside the hero";
  }

  // A wolf beaten on the field south of the village.
  std::uint32_t gold = 0;
  {
    const auto before = journal();
    ASSERT_TRUE(before);
    const KeyScript k = battle();
    expect_shown("battle", snap("battle_menu", k, "battle", 10, WOLF_SEED));
    expect_shown("target", snap("battle_target", k, "battle", 60, WOLF_SEED));
    const auto r = play("battle", k, 10, WOLF_SEED);
    ASSERT_EQ(r.status, 0) << r.err;
    expect_said(r.err, GetParam().wolf);
    const auto saved = journal();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->map, "M01") << "back in the village";
    EXPECT_EQ(saved->exp, before->exp + WOLF_EXP);
    EXPECT_EQ(saved->gold, before->gold + WOLF_GOLD);
    EXPECT_TRUE(saved->hp.has_value()) << "the wolf's bites";
    EXPECT_EQ(saved->bestiary.defeated, (std::map<std::uint32_t, std::uint32_t>{{lumo::test::SAMPLE_WOLF, 1}}));
    gold = saved->gold;
  }

  // The inn's night heals the bites; the old man gives his map.
  SaveData mapped;
  {
    const KeyScript k = inn_and_map();
    expect_shown("inn", snap("inn", k, "inn", 10));
    expect_shown("old man", snap("old_man", k, "old man", 28));
    const auto r = play("map", k);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto saved = journal();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->gold, gold - lumo::test::SAMPLE_INN_PRICE) << "the night for one";
    EXPECT_FALSE(saved->hp || saved->mp) << "healed by the night";
    ASSERT_EQ(saved->treasure_maps.maps.size(), 1U) << "the old man's map";
    EXPECT_EQ(saved->treasure_maps.maps.front().seed, lumo::test::SAMPLE_MAP_SEED);
    EXPECT_TRUE(std::ranges::find(saved->flags, static_cast<std::int32_t>(lumo::test::SAMPLE_MAP_GIVEN)) !=
                saved->flags.end());
    mapped = *saved;
  }

  // The map's grotto found and entered: its first floor draws its stone
  // floor and brick walls, and plays every sound it asks for; the top
  // screen shows the floor's map, the stairs framed in yellow on it.
  {
    const KeyScript k = grotto_floor();
    const auto big = snap("grotto_floor", k, "floor", 0, 1, "1024x768");
    ASSERT_TRUE(big);
    EXPECT_GT(pixels(*big, yellow), 16U) << "the stairs on the floor's map, in a large window";
    const auto r = play("grotto", k);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("injouable"), std::string::npos) << "every sound plays\n" << r.err;
    const auto shot = picture("grotto");
    ASSERT_TRUE(shot);
    const std::size_t all = std::size_t{shot->width} * shot->height;
    EXPECT_GT(pixels(*shot, stone), all / 4) << "the floor";
    EXPECT_GT(pixels(*shot, brick), all / 50) << "a wall";
    EXPECT_LT(pixels(*shot, flat_red), all / 100);
    EXPECT_GT(pixels(*shot, yellow), 4U) << "the stairs on the floor's map";
  }

  // Down to the boss floor by the floor's map, and out by the bell: back on
  // the village's spot, the bell gone, the map found but not conquered.
  {
    const KeyScript k = grotto_and_bell();
    expect_shown("bag", snap("bag", k, "bell", 14));
    expect_shown("bell", snap("bell_use", k, "bell", 29));
    const auto r = play("bell", k);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto saved = journal();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->map, "M01") << "the bell leads back where the grotto was entered";
    EXPECT_NEAR(saved->position[0], -1.0F, 0.5F);
    EXPECT_NEAR(saved->position[2], 0.1F, 0.5F) << "1.6 south of the spot";
    EXPECT_TRUE(saved->bag.empty()) << "the bell rung";
    ASSERT_EQ(saved->treasure_maps.maps.size(), 1U);
    EXPECT_EQ(saved->treasure_maps.maps.front().state, FOUND) << "the boss not beaten";
    EXPECT_EQ(saved->gold, mapped.gold);
    mapped = *saved;
  }

  // In again, and out by the Evac spell: back on the spot, its magic points spent.
  {
    const auto r = play("spell", grotto_and_spell());
    ASSERT_EQ(r.status, 0) << r.err;
    const auto saved = journal();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->map, "M01") << "the spell leads back where the grotto was entered";
    EXPECT_NEAR(saved->position[0], -1.0F, 0.5F);
    EXPECT_NEAR(saved->position[2], 0.1F, 0.5F);
    EXPECT_EQ(saved->mp, std::optional<std::int32_t>(4)) << "Évasion's 4 of the hero's 8";
    EXPECT_EQ(saved->treasure_maps.maps.front().state, FOUND);
  }

  // Down to the grotto's boss and back: the golem beaten, the map
  // conquered, its treasure and the golem's drop in the bag; the church
  // writes the journal, and the player leaves the game there.
  SaveData confessed;
  {
    const KeyScript k = grotto_and_church();
    expect_shown("church", snap("church", k, "church", 28));
    const auto r = play("church", k, 200);
    EXPECT_TRUE(quit_early(r)) << r.status << "\n" << r.err;
    expect_said(r.err, GetParam().golem);
    const auto saved = journal();
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->treasure_maps.maps.size(), 1U);
    const auto& map = saved->treasure_maps.maps.front();
    EXPECT_EQ(map.state, CONQUERED) << "the boss beaten";
    EXPECT_EQ(map.discoverer, "kael");
    EXPECT_EQ(map.conqueror, "kael");
    EXPECT_EQ(map.loot_taken & BOSS_TREASURE, BOSS_TREASURE) << "the boss's treasure dropped";
    EXPECT_EQ(saved->gold, mapped.gold + GOLEM_GOLD);
    EXPECT_EQ(saved->exp, mapped.exp + GOLEM_EXP);
    EXPECT_TRUE(saved->hp.has_value()) << "the golem's blows";
    EXPECT_EQ(saved->bag, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{lumo::test::SAMPLE_SURE_SPEAR, 2}}))
        << "the grotto's treasure and the golem's drop";
    EXPECT_EQ(saved->bestiary.defeated,
              (std::map<std::uint32_t, std::uint32_t>{{lumo::test::SAMPLE_WOLF, 1}, {lumo::test::SAMPLE_GOLEM, 1}}));
    EXPECT_EQ(saved->map, "M01");
    EXPECT_EQ(saved->revive_map, VILLAGE_MAP) << "the church's village";
    confessed = *saved;
  }

  // Continued, the game stands where the church wrote it.
  {
    const auto r = play("continue", continue_and_save());
    ASSERT_EQ(r.status, 0) << r.err;
    const auto saved = journal();
    ASSERT_TRUE(saved);
    EXPECT_GT(saved->playtime, confessed.playtime) << "written by the continued game";
    EXPECT_EQ(saved->name, "kael");
    EXPECT_EQ(saved->map, confessed.map);
    EXPECT_EQ(saved->position, confessed.position);
    EXPECT_EQ(saved->gold, confessed.gold);
    EXPECT_EQ(saved->treasure_maps.maps.size(), 1U);
    confessed = *saved;
  }

  // Two of the village's counters in one walk: the herbs bought, the
  // pot's elixir and its recipe, the abbey's warrior.
  {
    const KeyScript k = pot_and_abbey();
    expect_shown("pot", snap("pot", k, "pot", 120));
    expect_shown("abbey", snap("abbey", k, "abbey", 160));
    const auto r = play("pot_and_abbey", k);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto saved = journal();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->gold, confessed.gold - 2 * HERB_PRICE) << "two herbs";
    EXPECT_EQ(saved->recipes, (std::vector<std::int32_t>{lumo::test::SAMPLE_ELIXIR_RECIPE})) << "the pot's recipe";
    const auto held = [&](std::uint32_t item) {
      std::uint32_t n = 0;
      for (const auto& [id, count] : saved->bag) n += id == item ? count : 0;
      if (saved->pocket) n += static_cast<std::uint32_t>(std::ranges::count(*saved->pocket, item));
      return n;
    };
    EXPECT_EQ(held(lumo::test::SAMPLE_ELIXIR), 1U) << "the pot's elixir";
    EXPECT_EQ(held(HERB), 0U) << "both herbs in the pot";
    EXPECT_EQ(saved->hero_vocation, std::optional<std::uint32_t>(1)) << "a warrior";
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, SampleKeys,
                         ::testing::Values(Tongue{"fr",
                                                  lumo::config::Lang::Fr,
                                                  {"Un monstre approche : loup !", "loup est vaincu !"},
                                                  {"Un monstre approche : golem de pierre !",
                                                   "golem de pierre est vaincu !",
                                                   "golem de pierre a laissé quelque chose."}},
                                           Tongue{"en",
                                                  lumo::config::Lang::En,
                                                  {"A monster approaches: wolf!", "wolf is defeated!"},
                                                  {"A monster approaches: stone golem!", "stone golem is defeated!",
                                                   "stone golem left something behind."}}),
                         [](const ::testing::TestParamInfo<Tongue>& p) { return std::string(p.param.code); });

}  // namespace
