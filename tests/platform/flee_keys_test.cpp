// Fleeing a battle by keys alone, through the program's own window: a new
// game, then the field south of the village, where a foe comes; "Fuir" is
// tried until the party gets away. A flight that fails says so before the
// foe strikes; one that succeeds says so, and a press then brings the
// player back to the field.
#include <algorithm>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "runtime/gfx/capture.hpp"
#include "support/battle_lines.hpp"
#include "support/game_folder.hpp"
#include "support/key_script.hpp"
#include "support/sample_routes.hpp"
#include "support/sample_village.hpp"

namespace {

using lumo::gfx::Image;
using lumo::test::battle_lines;
using lumo::test::KeyScript;

// Whether the battle's status window (the party's names and hit points on
// a dark box in the top left corner of a 320 × 240 frame) is drawn.
bool status_window(const Image& image) {
  if (image.width != 320 || image.height != 240) return false;
  std::size_t dark = 0;
  std::size_t all = 0;
  for (std::uint32_t y = 14; y < 40; ++y)
    for (std::uint32_t x = 40; x < 110; ++x, ++all) {
      const std::uint8_t* p = &image.rgba[(std::size_t{y} * image.width + x) * 4];
      if (p[0] < 40 && p[1] < 40 && p[2] < 40) ++dark;
    }
  return dark * 2 > all;
}

TEST(FleeKeys, BothFlightsSayTheirLinesAndTheFlightBringsThePlayerBack) {
  // Rats roam the village's south in this game, where the flight is tried.
  lumo::test::GameFolder game(LUMO_RUNTIME_PROGRAM);
  ASSERT_TRUE(game.ready());
  ASSERT_TRUE(game.lay_over(lumo::test::sample_encounter_files(true)));
  const KeyScript first = lumo::test::new_game();
  const auto created = game.run({"--scene", "title", "--size", "320x240", "--screenshot", "creation.png", "--frames",
                                 std::to_string(first.at() + 10), "--keys", first.keys()},
                                "LUMO_SEED=1");
  ASSERT_EQ(created.status, 0) << created.err;

  // South to the field, west, where a foe comes; the top menu's "Fuir";
  // once more after the foe's turn; the last page of the flight read, then
  // one more press.
  KeyScript k = lumo::test::continued();
  k.hold({"ArrowDown"}, 25).wait(40);
  k.hold({"ArrowLeft"}, 21).hold({"ArrowUp"}, 6);
  k.until(760).press("ArrowDown", 15);
  k.enter(1, 150).enter(1, 60);
  // The frame before the last press.
  const std::uint32_t fled = k.at() - 1;
  k.enter(1, 15);
  const auto run = [&](const std::string& name, std::uint32_t frames) {
    return game.run({"--scene", "title", "--size", "320x240", "--screenshot", name + ".png", "--frames",
                     std::to_string(frames), "--keys", k.keys()},
                    "LUMO_SEED=1 LUMO_DEBUG_BATTLE=1");
  };

  // The flight's page on the battle's screen.
  {
    const auto r = run("fled", fled);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto shot = lumo::gfx::read_png(game / "fled.png");
    ASSERT_TRUE(shot);
    EXPECT_TRUE(status_window(*shot)) << "still in the battle, its line shown";
  }
  // Back on the field.
  const auto r = run("field", k.at());
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> lines = battle_lines(r.err);
  const auto at = [&](std::string_view line) {
    return static_cast<std::size_t>(std::find(lines.begin(), lines.end(), line) - lines.begin());
  };
  const std::size_t failed = at("kael tries to run, but the monsters block the way!");
  const std::size_t away = at("kael runs away!");
  ASSERT_LT(failed, lines.size()) << "the failed flight is said\n" << r.err;
  ASSERT_LT(away, lines.size()) << "the flight is said\n" << r.err;
  ASSERT_LT(failed + 1, away);
  EXPECT_TRUE(lines[failed + 1].ends_with(" attacks!")) << "then the foe strikes: " << lines[failed + 1];
  EXPECT_EQ(away, lines.size() - 1) << "nothing is said after the flight";
  const auto shot = lumo::gfx::read_png(game / "field.png");
  ASSERT_TRUE(shot);
  EXPECT_FALSE(status_window(*shot)) << "the field, not the battle's screen";
}

}  // namespace
