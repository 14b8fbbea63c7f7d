// A battle lost on the sample cartridge, by key presses alone through the
// program's own window: a new game, the chest of gold, then south through
// the field F02 to the far field F03, where the boar comes from the north
// end and fells the level-1 hero in three blows. The defeat's page is shown
// on the battle's screen, the fallen hero's name in red; then the party
// stands up healed in the village with half its gold, where the journal is
// written. Every frame lasts 1/30 s (a screenshot run), so that the presses
// meet the same pages every time.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <span>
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
#include "support/sample_routes.hpp"
#include "support/screen_text.hpp"

namespace {

using lumo::gfx::Image;
using lumo::test::battle_lines;
using lumo::test::KeyScript;

constexpr std::uint32_t CHEST_GOLD = 120;

// A new game (its villager's question answered No), the chest of gold
// south-west, then east and south out of the village: the field F02, whose
// middle the party reaches; on south across it to the far field F03, whose
// middle the party reaches; south again, out of reach of the path's north
// end, where the boar then appears; north toward it, until it meets the
// hero: the battle opens.
KeyScript to_the_boar() {
  KeyScript k = lumo::test::new_game();
  k.enter(1, 25).enter(1, 20);  // "No": his answer, closed
  k.hold({"ArrowDown"}, 26).hold({"ArrowLeft"}, 27);
  k.enter(1, 25).enter(1, 25).enter(1, 20);            // the chest: opened, its gold, closed
  k.hold({"ArrowRight"}, 30).hold({"ArrowDown"}, 20);  // the field F02
  k.wait(60).hold({"ArrowDown"}, 38);                  // the far field F03
  k.wait(37).hold({"ArrowDown"}, 26).wait(69);         // its south end; the boar appears
  k.hold({"ArrowUp"}, 60).wait(95);                    // toward it: the battle
  return k;
}

// Fight, Attack and each line of the three turns, one press each: the last
// shows the defeat's page.
constexpr int TO_THE_DEFEAT = 25;

KeyScript to_the_defeat() {
  KeyScript k = to_the_boar();
  k.enter(TO_THE_DEFEAT, 25).wait(10);
  return k;
}

// The defeat's page turned: the battle is over and the party stands in the
// village, where the journal is written from the field menu.
KeyScript to_the_return() {
  KeyScript k = to_the_boar();
  k.enter(TO_THE_DEFEAT + 1, 25).wait(60);
  lumo::test::save_from_the_menu(k);
  return k.wait(20);
}

// The pixels of a rectangle of a 320 × 240 frame that `is` holds.
template <typename Is>
std::size_t count(const Image& image, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1, Is is) {
  std::size_t n = 0;
  for (std::uint32_t y = y0; y < y1 && y < image.height; ++y)
    for (std::uint32_t x = x0; x < x1 && x < image.width; ++x) {
      const std::uint8_t* p = &image.rgba[(std::size_t{y} * image.width + x) * 4];
      if (is(p[0], p[1], p[2])) ++n;
    }
  return n;
}
bool dark(int r, int g, int b) { return r < 40 && g < 40 && b < 40; }
bool red(int r, int g, int b) { return r > 150 && g < 90 && b < 90; }
bool white(int r, int g, int b) { return r > 200 && g > 200 && b > 200; }

// The language the player sets in the settings' file, and the battle's
// lines in it: the boar's coming, the hero's fall and the defeat's page,
// whose line the message window shows.
struct Tongue {
  std::string_view code;
  lumo::config::Lang lang;
  std::string_view coming, fallen, defeat;
};
// Named by its code in the tests' list.
void PrintTo(const Tongue& t, std::ostream* os) { *os << t.code; }

class SampleDefeat : public ::testing::TestWithParam<Tongue> {
 protected:
  SampleDefeat() : game_(LUMO_RUNTIME_PROGRAM, settings()) {}
  static lumo::config::Settings settings() {
    lumo::config::Settings s;
    s.language = lumo::config::Language::builtin(GetParam().lang);
    return s;
  }

  // A run from the title with the script's keys, captured on its last frame;
  // only the roaming foes' seed is set, and the battle's lines are written.
  lumo::test::ProgramOutcome play(const std::string& name, const KeyScript& k) {
    auto r = game_.run({"--scene", "title", "--size", "320x240", "--screenshot", name + ".png", "--frames",
                        std::to_string(k.at()), "--keys", k.keys()},
                       "LUMO_SEED=1 LUMO_DEBUG_BATTLE=1");
    // The screenshot is kept where LUMO_SHOTS names a folder.
    if (const char* dir = std::getenv("LUMO_SHOTS")) {
      std::error_code ec;
      std::filesystem::create_directories(dir, ec);
      std::filesystem::copy_file(game_ / (name + ".png"),
                                 std::filesystem::path(dir) / fmt::format("{}_{}.png", name, GetParam().code),
                                 std::filesystem::copy_options::overwrite_existing, ec);
    }
    return r;
  }
  std::optional<Image> picture(const std::string& name) {
    auto png = lumo::gfx::read_png(game_ / (name + ".png"));
    EXPECT_TRUE(png) << name;
    return png ? std::optional<Image>(std::move(*png)) : std::nullopt;
  }

  lumo::test::GameFolder game_;
};

TEST_P(SampleDefeat, TheBoarOfTheFarFieldFellsTheHeroWhoStandsUpInTheVillage) {
  ASSERT_TRUE(game_.ready());

  // The defeat's page on the battle's screen: the message window holds its
  // line, the status window the fallen hero's name and hit points in red.
  {
    const auto r = play("defeat", to_the_defeat());
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = battle_lines(r.err);
    ASSERT_GE(lines.size(), 3U) << r.err;
    EXPECT_EQ(lines.front(), GetParam().coming);
    EXPECT_EQ(lines[lines.size() - 2], GetParam().fallen);
    EXPECT_EQ(lines.back(), GetParam().defeat) << "the defeat's page, said last";
    const auto shot = picture("defeat");
    ASSERT_TRUE(shot);
    EXPECT_GT(count(*shot, 10, 175, 310, 235, dark), 10000U) << "the message window";
    EXPECT_GT(count(*shot, 10, 175, 310, 235, white), 500U) << "its line";
    EXPECT_TRUE(lumo::test::shows_text(*shot, GetParam().defeat)) << "the defeat's line in the message window";
    EXPECT_GT(count(*shot, 10, 8, 120, 50, dark), 2000U) << "the status window";
    EXPECT_GT(count(*shot, 10, 8, 120, 50, red), 50U) << "the fallen hero, in red";
  }

  // The return: the village, at its revival place, the hero healed (his hit
  // and magic points unrecorded: full), half the chest's gold kept, the
  // wipe-out counted and nothing won.
  {
    const auto r = play("return", to_the_return());
    ASSERT_EQ(r.status, 0) << r.err;
    const auto bytes = lumo::core::read_file(game_ / "saves/journal1.json");
    ASSERT_TRUE(bytes) << "the menu's journal row\n" << r.err;
    const auto saved = lumo::save::parse(std::span<const std::uint8_t>(*bytes));
    ASSERT_TRUE(saved) << saved.error().to_string();
    EXPECT_EQ(saved->map, "M01") << "the last town: no church has taken a confession";
    EXPECT_NEAR(saved->position[0], 0.0F, 0.3F);
    EXPECT_NEAR(saved->position[2], 1.25F, 0.3F) << "the village's arrival place";
    EXPECT_FALSE(saved->hp) << "healed";
    EXPECT_FALSE(saved->mp) << "healed";
    EXPECT_EQ(saved->gold, CHEST_GOLD / 2) << "half the gold";
    EXPECT_EQ(saved->exp, 0U);
    EXPECT_EQ(saved->accolades.records.wipeouts, 1U);
    EXPECT_EQ(saved->accolades.records.victories, 0U);
    EXPECT_TRUE(saved->bestiary.defeated.empty()) << "the boar stands";
    const auto shot = picture("return");
    ASSERT_TRUE(shot);
    EXPECT_LT(count(*shot, 10, 8, 120, 50, dark), 1000U) << "the field, not the battle's status window";
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, SampleDefeat,
                         ::testing::Values(Tongue{"fr", lumo::config::Lang::Fr, "Un monstre approche : sanglier !",
                                                  "kael est vaincu !", "L'équipe a été vaincue..."},
                                           Tongue{"en", lumo::config::Lang::En, "A monster approaches: boar!",
                                                  "kael is defeated!", "The party has been defeated..."}),
                         [](const ::testing::TestParamInfo<Tongue>& p) { return std::string(p.param.code); });

}  // namespace
