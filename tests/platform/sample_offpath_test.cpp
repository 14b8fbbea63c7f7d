// The sample cartridge played off the route of the key-only play-through,
// where a newcomer walks: each case continues a journal written here (the
// hero where the case needs him) and plays it by key presses alone, through
// the program's own window and bindings, as a screenshot run whose frames
// last 1/30 s each.
//
// The hero walks 5.76 units a second: a key held for n frames carries him
// n × 0.19 units, straight along the map's x or z axis at the village's
// camera (Right is +x, Down is +z). The village M01 has the banker at
// (1, 0, 1) and the villager at (-1, 0, 1), each touching a hero closer
// than 1 unit; the merchant at (-4, 0, 3); the old man's map has its spot
// at (-1, 0, -1.5).
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/file.hpp"
#include "runtime/event/motion.hpp"
#include "runtime/gfx/capture.hpp"
#include "runtime/party/member.hpp"
#include "runtime/save/save.hpp"
#include "support/game_folder.hpp"
#include "support/key_script.hpp"
#include "support/pixels.hpp"
#include "support/sample_creation.hpp"
#include "support/sample_looks.hpp"
#include "support/sample_routes.hpp"
#include "support/sample_village.hpp"
#include "support/srgb.hpp"

namespace {

namespace fs = std::filesystem;
using lumo::gfx::Image;
using lumo::save::SaveData;
using lumo::test::continued;
using lumo::test::KeyScript;
using lumo::test::save_from_the_menu;

constexpr std::uint32_t HERB = 1;
constexpr std::uint32_t SEED = 5;
constexpr std::uint32_t HERB_RESALE = 4;

// A new game's journal in the village, the hero at `at` facing `facing`.
SaveData village_journal(std::array<float, 3> at, float facing) {
  SaveData s;
  s.map = "M01";
  s.position = at;
  s.facing = facing;
  s.story = {1, 1, 1};
  s.name = "kael";
  s.look = lumo::field::Appearance::initial();
  s.pocket = std::array<std::uint32_t, 8>{};
  s.hero_vocation = 6;
  s.clock = 214.0F;
  return s;
}

// The old man's treasure map, followed.
lumo::grotto::TreasureMap followed_map() {
  lumo::grotto::TreasureMap m;
  m.location = 1;
  m.quality = lumo::test::SAMPLE_MAP_QUALITY;
  m.seed = lumo::test::SAMPLE_MAP_SEED;
  m.chosen = true;
  return m;
}

// How far a place is from the nearest of the two people beside the start.
float from_the_start_pair(const std::array<float, 3>& p) {
  const auto d = [&](float x) { return std::hypot(p[0] - x, p[2] - 1.0F); };
  return std::min(d(1.0F), d(-1.0F));
}

bool dark(const Image& image, std::uint32_t x, std::uint32_t y) {
  const lumo::test::Rgb p = lumo::test::rgb_at(image, x, y);
  return p.r < 30 && p.g < 30 && p.b < 30;
}
bool white(const Image& image, std::uint32_t x, std::uint32_t y) {
  const lumo::test::Rgb p = lumo::test::rgb_at(image, x, y);
  return p.r > 200 && p.g > 200 && p.b > 200;
}
std::size_t count(const Image& image, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1,
                  bool (*test)(const Image&, std::uint32_t, std::uint32_t)) {
  std::size_t n = 0;
  for (std::uint32_t y = y0; y < y1; ++y)
    for (std::uint32_t x = x0; x < x1; ++x)
      if (test(image, x, y)) ++n;
  return n;
}

// The row of the battle's first menu (Fight, Flee, Examine, Tactics, 11
// pixels apart from y = 188 in a 320 × 240 frame) that its white arrow, at
// the box's left, stands on; none without the arrow.
std::optional<int> battle_menu_row(const Image& image) {
  if (image.width != 320 || image.height != 240) return std::nullopt;
  for (std::uint32_t y = 182; y < 236; ++y)
    if (count(image, 15, y, 30, y + 1, white) > 0) return static_cast<int>((y + 3 - 188) / 11);
  return std::nullopt;
}

// The Yes/No window of a question in a 320 × 240 frame: a dark box in the
// right part above the message window (whose top is at 68 % of the height),
// its cursor a white arrow at the box's left; the row the cursor stands on.
std::optional<int> yes_no_row(const Image& image) {
  if (image.width != 320 || image.height != 240) return std::nullopt;
  std::optional<std::uint32_t> top, bottom, left;
  for (std::uint32_t y = 60; y < 160; ++y) {
    std::optional<std::uint32_t> first;
    std::uint32_t n = 0;
    for (std::uint32_t x = 192; x < 316; ++x)
      if (dark(image, x, y)) {
        ++n;
        if (!first) first = x;
      }
    if (n < 40) continue;
    if (!top) top = y;
    bottom = y;
    left = left ? std::min(*left, *first) : *first;
  }
  if (!top || *bottom - *top < 24) return std::nullopt;
  const std::uint32_t middle = (*top + *bottom) / 2;
  const std::size_t upper = count(image, *left + 4, *top, *left + 20, middle, white);
  const std::size_t lower = count(image, *left + 4, middle, *left + 20, *bottom + 1, white);
  if ((upper == 0) == (lower == 0)) return std::nullopt;
  return upper > 0 ? 0 : 1;
}

class SampleOffPath : public ::testing::Test {
 protected:
  SampleOffPath() : game_(LUMO_RUNTIME_PROGRAM) {}

  void SetUp() override { ASSERT_TRUE(game_.ready()); }

  void write_journal(const SaveData& data) { ASSERT_TRUE(lumo::save::write_to(game_ / "saves/journal1.json", data)); }
  // A run from the title with the script's keys, captured `after` frames
  // after its last key, at `size`; only the roaming foes' seed is set.
  lumo::test::ProgramOutcome play(const std::string& name, const KeyScript& k, std::uint32_t after = 10,
                                  std::string_view size = "320x240") {
    return game_.run({"--scene", "title", "--size", std::string(size), "--screenshot", name + ".png", "--frames",
                      std::to_string(k.at() + after), "--keys", k.keys()},
                     "LUMO_SEED=1");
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
  // Keeps a screenshot for the record where LUMO_SHOTS names a folder.
  void keep(const std::string& name) {
    if (const char* dir = std::getenv("LUMO_SHOTS")) {
      std::error_code ec;
      fs::create_directories(dir, ec);
      fs::copy_file(game_ / (name + ".png"), fs::path(dir) / (name + ".png"), fs::copy_options::overwrite_existing, ec);
    }
  }

  lumo::test::GameFolder game_;
};

// With the old man's map followed, the villager faced from his north, 1.6
// units from the map's spot (within its reach of 2.4), answers Confirm: his
// greeting, then his question, then its Yes/No; the spot is not dug.
TEST_F(SampleOffPath, TheVillagerInFrontTakesConfirmBeforeTheDigSpot) {
  SaveData s = village_journal({-1.0F, 0.0F, -0.15F}, 0.0F);
  s.treasure_maps.maps = {followed_map()};
  write_journal(s);
  KeyScript k = continued();
  k.enter(1, 30).enter(1, 40).enter(1, 15);
  const auto r = play("dig_spot_talk", k);
  ASSERT_EQ(r.status, 0) << r.err;
  keep("dig_spot_talk");
  const auto shot = picture("dig_spot_talk");
  ASSERT_TRUE(shot);
  EXPECT_EQ(yes_no_row(*shot), 0) << "the villager's question, its cursor on Yes";
}

// Down held as a roaming foe of the village meets the hero, repeating as a
// window system sends a held key: the battle's first menu opens on Fight
// and stays there until the key is pressed anew.
TEST_F(SampleOffPath, AKeyHeldIntoABattleDoesNotMoveItsFirstMenu) {
  // A rat roams the village's south in this game.
  ASSERT_TRUE(game_.lay_over(lumo::test::sample_encounter_files(true)));
  write_journal(village_journal({0.0F, 0.0F, 1.25F}, 0.0F));
  KeyScript k = continued();
  k.hold({"ArrowDown"}, 25).wait(40).hold({"ArrowLeft"}, 21).hold({"ArrowUp"}, 6);
  k.until(685).hold_repeating("ArrowDown", 230);  // held into the battle
  const auto r = play("held_key_battle", k, 0);
  ASSERT_EQ(r.status, 0) << r.err;
  keep("held_key_battle");
  const auto shot = picture("held_key_battle");
  ASSERT_TRUE(shot);
  EXPECT_EQ(battle_menu_row(*shot), 0) << "Fight, where the menu opened";
}

// The colours a lit face of the skyborn hero shows of a paletted texture in
// 15-bit colour `c`: its four shades (the sample's pieces shade their
// palettes so), each widened to 8 bits and added the tint of the celestial
// race among humans in linear light.
std::array<lumo::test::Rgb, 4> tinted_shades(std::uint16_t c) {
  std::array<lumo::test::Rgb, 4> out{};
  for (int k = 0; k < 4; ++k) {
    std::array<int, 3> v{};
    for (int ch = 0; ch < 3; ++ch) {
      const unsigned part = (static_cast<unsigned>(c) >> (5U * static_cast<unsigned>(ch))) & 0x1FU;
      const unsigned five = part * static_cast<unsigned>(10 - k) / 10U;
      const int wide = static_cast<int>((five << 3U) | (five >> 2U));
      v[static_cast<std::size_t>(ch)] =
          lumo::test::srgb(lumo::test::linear(wide) + lumo::event::SKYBORN_TINT.color[ch]);
    }
    out[static_cast<std::size_t>(k)] = {v[0], v[1], v[2]};
  }
  return out;
}
std::size_t shown_in(const Image& image, const std::array<lumo::test::Rgb, 4>& shades) {
  std::size_t n = 0;
  for (std::uint32_t y = 0; y < image.height; ++y)
    for (std::uint32_t x = 0; x < image.width; ++x) {
      const lumo::test::Rgb p = lumo::test::rgb_at(image, x, y);
      for (const lumo::test::Rgb& s : shades)
        if (std::abs(p.r - s.r) <= 4 && std::abs(p.g - s.g) <= 4 && std::abs(p.b - s.b) <= 4) {
          ++n;
          break;
        }
    }
  return n;
}
bool magenta(const Image& image, std::uint32_t x, std::uint32_t y) {
  const lumo::test::Rgb p = lumo::test::rgb_at(image, x, y);
  return p.r > 200 && p.g < 60 && p.b > 200;
}

// The hero of a journal whose hair is golden, or blue, shows that hair on
// the field and in the battle that a wolf starts, in the creation's shades
// under the celestial tint, and never the other colour; his clothes are
// textured (his shirt on the field): nothing of him is the flat magenta of
// a missing texture.
TEST_F(SampleOffPath, TheHeroShowsTheJournalsHairOnTheFieldAndInBattle) {
  constexpr std::array<std::uint32_t, 2> COLOURS{3, 7};
  for (std::size_t i = 0; i < COLOURS.size(); ++i) {
    const std::uint32_t colour = COLOURS[i];
    SaveData s = village_journal({0.0F, 0.0F, 1.25F}, 0.0F);
    s.look.hair_colour = colour;
    write_journal(s);
    KeyScript field = continued();
    field.wait(30);
    const std::string field_name = fmt::format("hero_field_{}", colour);
    ASSERT_EQ(play(field_name, field).status, 0);
    KeyScript battle = continued();
    battle.hold({"ArrowDown"}, 25).wait(40).hold({"ArrowLeft"}, 21).hold({"ArrowUp"}, 6).until(780);
    const std::string battle_name = fmt::format("hero_battle_{}", colour);
    ASSERT_EQ(play(battle_name, battle).status, 0);
    keep(field_name);
    keep(battle_name);
    const auto own = tinted_shades(lumo::test::SAMPLE_HAIR_COLOURS[colour]);
    const auto other = tinted_shades(lumo::test::SAMPLE_HAIR_COLOURS[COLOURS[1 - i]]);
    for (const std::string& name : {field_name, battle_name}) {
      const auto shot = picture(name);
      ASSERT_TRUE(shot);
      EXPECT_GT(shown_in(*shot, own), 40U) << name << ": the journal's hair";
      EXPECT_LT(shown_in(*shot, other), 5U) << name << ": not another hair";
      // The battle's first menu leaves only his head above the screen's foot.
      if (name == field_name) {
        EXPECT_GT(shown_in(*shot, tinted_shades(lumo::test::SAMPLE_HERO_SHIRT)), 20U) << name << ": his shirt";
      }
      EXPECT_EQ(count(*shot, 0, 0, shot->width, shot->height, magenta), 0U) << name;
    }
  }
}

// A journal on a map the game files lack: Continue keeps the game up on the
// title menu, which says why, and leaves the journal as it was.
TEST_F(SampleOffPath, ContinueOnAMissingMapStaysInTheGame) {
  SaveData s = village_journal({0.0F, 0.0F, 1.25F}, 0.0F);
  s.map = "Z99";
  write_journal(s);
  const auto before = lumo::core::read_file(game_ / "saves/journal1.json");
  ASSERT_TRUE(before);
  KeyScript k = continued();
  k.wait(30);
  const auto r = play("missing_map", k);
  EXPECT_EQ(r.status, 0) << "the game went on to its last frame\n" << r.err;
  EXPECT_NE(r.err.find("journal : Z99 : aucune archive de carte"), std::string::npos) << r.err;
  const auto shot = picture("missing_map");
  ASSERT_TRUE(shot);
  EXPECT_GT(count(*shot, 100, 180, 220, 230, white), 100U) << "the notice's words";
  EXPECT_EQ(lumo::core::read_file(game_ / "saves/journal1.json"), before) << "the journal kept as it was";
}

// A journal that stands the hero inside the villager: Continue puts him where
// nobody touches him, and he walks on from there.
TEST_F(SampleOffPath, ContinueNeverStandsTheHeroInsideACharacter) {
  write_journal(village_journal({-0.5F, 0.0F, 1.0F}, 0.0F));
  KeyScript k = continued();
  save_from_the_menu(k);
  const auto r = play("contact_continue", k);
  ASSERT_EQ(r.status, 0) << r.err;
  const auto placed = journal();
  ASSERT_TRUE(placed);
  EXPECT_GT(from_the_start_pair(placed->position), 1.0F)
      << placed->position[0] << ", " << placed->position[2] << ": clear of the villager and the banker";

  KeyScript walk = continued();
  walk.hold({"ArrowDown"}, 10);
  save_from_the_menu(walk);
  ASSERT_EQ(play("contact_walk", walk).status, 0);
  const auto walked = journal();
  ASSERT_TRUE(walked);
  EXPECT_GT(walked->position[2], placed->position[2] + 1.0F) << "walked south, away from them";
}

// The treasure map followed from the menu: the menu shows no empty note, and
// X, which its hint bar names for closing, closes it.
TEST_F(SampleOffPath, TheMapPageClosesByItsHintAfterFollowing) {
  SaveData s = village_journal({3.0F, 0.0F, -3.0F}, 1.57F);
  lumo::grotto::TreasureMap map = followed_map();
  map.chosen = false;
  s.treasure_maps.maps = {map};
  write_journal(s);
  // Items, the bag, its maps, the map, Follow.
  KeyScript k = continued();
  k.press("KeyX", 15).enter(1, 15).press("ArrowDown", 15).enter(1, 15);
  k.press("ArrowDown", 15).press("ArrowDown", 15).press("ArrowDown", 15).enter(1, 15);
  k.enter(1, 15).enter(1, 30);
  ASSERT_EQ(play("map_followed", k, 0).status, 0);
  const auto followed = picture("map_followed");
  ASSERT_TRUE(followed);
  // The party's block (its name, HP and MP) at the bottom, not an empty box.
  EXPECT_GT(count(*followed, 10, 175, 160, 215, white), 60U) << "the party block under the menu";

  k.press("KeyX", 30);
  ASSERT_EQ(play("map_closed", k, 0).status, 0);
  const auto closed = picture("map_closed");
  ASSERT_TRUE(closed);
  // The command window is dark all over; the village under it has only
  // the dark letters of its signs there.
  EXPECT_LT(count(*closed, 10, 10, 120, 100, dark), 4000U) << "the menu's command window gone";
  save_from_the_menu(k);
  ASSERT_EQ(play("map_saved", k).status, 0);
  const auto saved = journal();
  ASSERT_TRUE(saved);
  ASSERT_EQ(saved->treasure_maps.maps.size(), 1U);
  EXPECT_TRUE(saved->treasure_maps.maps.front().chosen) << "followed";
}

bool parchment(const Image& image, std::uint32_t x, std::uint32_t y) {
  const lumo::test::Rgb p = lumo::test::rgb_at(image, x, y);
  return p.r > 190 && p.g > 160 && p.g < 225 && p.b > 100 && p.b < 175;
}
bool red(const Image& image, std::uint32_t x, std::uint32_t y) {
  const lumo::test::Rgb p = lumo::test::rgb_at(image, x, y);
  return p.r > 170 && p.g < 70 && p.b < 70;
}

// With the map followed, the top screen's corner shows its parchment with
// the red cross, in the village and on the field south of it, which has no
// map of its own; in the village the hero's dot stands on it where he is.
TEST_F(SampleOffPath, TheFollowedMapShowsItsCrossAndTheHero) {
  const auto corner = [&](const std::string& name, const std::string& map, std::array<float, 3> at) {
    SaveData s = village_journal(at, 0.0F);
    s.map = map;
    s.treasure_maps.maps = {followed_map()};
    write_journal(s);
    KeyScript k = continued();
    k.wait(30);
    EXPECT_EQ(play(name, k).status, 0) << name;
    return picture(name);
  };
  const auto west = corner("followed_west", "M01", {-3.0F, 0.0F, -0.5F});
  const auto east = corner("followed_east", "M01", {2.0F, 0.0F, -0.5F});
  const auto field = corner("followed_field", "F02", {0.0F, 0.0F, -4.0F});
  ASSERT_TRUE(west && east && field);
  for (const Image* shot : {&*west, &*field})
    EXPECT_GT(count(*shot, 200, 150, 320, 240, parchment), 3000U) << "the parchment in the corner";
  // The cross stays, the hero's dot moves with him: the red differs.
  std::size_t moved = 0;
  for (std::uint32_t y = 150; y < 240; ++y)
    for (std::uint32_t x = 200; x < 320; ++x)
      if (red(*west, x, y) != red(*east, x, y)) ++moved;
  EXPECT_GT(moved, 20U) << "the hero's dot, 5 units apart";
}

// The equipment page of a companion whose body the game files lack (the
// bare body stands in), beside the villager: its picture shows the member
// on the page's backdrop, without the field behind it (nor the villager's
// cyan).
TEST_F(SampleOffPath, TheEquipmentPictureNeverShowsTheField) {
  SaveData s = village_journal({-1.0F, 0.0F, -0.2F}, 3.14F);
  lumo::field::Appearance look = lumo::field::Appearance::initial();
  look.body = 998;
  s.party = {lumo::party::Member::make("Ilse", true, 1, look)};
  write_journal(s);
  KeyScript k = continued();
  k.press("KeyX", 15).press("ArrowDown", 15).enter(1, 15);  // Equipment: whose?
  k.press("ArrowDown", 15).enter(1, 30);                    // the companion's page
  ASSERT_EQ(play("equipment", k).status, 0);
  keep("equipment");
  const auto shot = picture("equipment");
  ASSERT_TRUE(shot);
  const auto field = [](const Image& image, std::uint32_t x, std::uint32_t y) {
    const lumo::test::Rgb p = lumo::test::rgb_at(image, x, y);
    const bool cyan = p.r < 60 && p.g > 200 && p.b > 200;
    // The village floor's two greys.
    const bool grey = std::abs(p.r - p.g) < 6 && std::abs(p.g - p.b) < 6;
    const bool stone = grey && (std::abs(p.r - 156) < 8 || std::abs(p.r - 198) < 8);
    return cyan || stone;
  };
  // The picture's hole: handheld pixels 6 to 118 across and 20 to 138 down,
  // 1.25 window pixels each.
  EXPECT_EQ(count(*shot, 10, 28, 145, 170, field), 0U) << "the field seen through the picture";
}

// The herb in the bag sold to the merchant, a seed in the hero's pocket:
// the sell list holds the bag only, so the sale empties it, and Enter on
// "Marché conclu !" brings the shop's menu back; leaving it, the journal is
// written from the field menu.
TEST_F(SampleOffPath, AfterTheLastSaleEnterBringsTheShopMenuBack) {
  SaveData s = village_journal({-2.9F, 0.0F, 3.0F}, -1.57F);
  s.bag = {{HERB, 1}};
  s.pocket = std::array<std::uint32_t, 8>{SEED, 0, 0, 0, 0, 0, 0, 0};
  s.gold = 50;
  write_journal(s);
  KeyScript k = continued();
  k.enter(1, 30).enter(1, 25);                         // his greeting; the menu
  k.press("ArrowDown", 15).enter(1, 30).enter(1, 25);  // Sell: what?; the list
  k.enter(1, 30).enter(1, 15);                         // the herb: its price; its Yes/No
  k.enter(1, 30);                                      // Yes: a deal
  k.enter(1, 25).press("Escape", 25).enter(1, 25);     // the menu; goodbye; closed
  save_from_the_menu(k);
  const auto r = play("sold", k);
  ASSERT_EQ(r.status, 0) << r.err;
  const auto saved = journal();
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->gold, 50 + HERB_RESALE) << "written after the sale";
  EXPECT_TRUE(saved->bag.empty());
  ASSERT_TRUE(saved->pocket);
  EXPECT_EQ((*saved->pocket)[0], SEED) << "the pocket's seed, never offered";
}

}  // namespace
