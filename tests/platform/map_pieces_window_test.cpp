// The map's living pieces in lumo-runtime's window, run as a process on the
// sample cartridge: the hall K01's flowing tile and fog, its wardrobe that
// opens, and the village's roof that follows the story.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/file.hpp"
#include "runtime/gfx/capture.hpp"
#include "support/game_folder.hpp"
#include "support/map_writer.hpp"
#include "support/pixels.hpp"
#include "support/sample_world_features.hpp"

namespace {

namespace fs = std::filesystem;
using lumo::gfx::Image;

using lumo::test::Rgb;
using lumo::test::rgb_at;

// The mean colour of the square of side 2r + 1 around (x, y).
Rgb mean_at(const Image& image, std::uint32_t x, std::uint32_t y, std::uint32_t r) {
  long sums[3] = {0, 0, 0};
  long n = 0;
  for (std::uint32_t yy = y - r; yy <= y + r; ++yy) {
    for (std::uint32_t xx = x - r; xx <= x + r; ++xx) {
      const Rgb c = rgb_at(image, xx, yy);
      sums[0] += c.r;
      sums[1] += c.g;
      sums[2] += c.b;
      ++n;
    }
  }
  return {static_cast<int>(sums[0] / n), static_cast<int>(sums[1] / n), static_cast<int>(sums[2] / n)};
}

double mean_difference(const Image& a, const Image& b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.rgba.size(); ++i) sum += std::abs(int{a.rgba[i]} - int{b.rgba[i]});
  return a.rgba.empty() ? 0 : sum / static_cast<double>(a.rgba.size());
}

class MapPiecesWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    game_ = new lumo::test::GameFolder(LUMO_RUNTIME_PROGRAM);
    ASSERT_TRUE(game_->ready());
  }
  static void TearDownTestSuite() {
    delete game_;
    game_ = nullptr;
  }
  void TearDown() override { fs::remove_all(dir() / "mods"); }
  static const fs::path& dir() { return game_->dir(); }

  // The field at 640 × 480 after `frames` frames; the picture, or an empty
  // one after a failure.
  static Image shot(std::vector<std::string> args, const std::string& name, std::uint32_t frames,
                    const std::string& env) {
    args.insert(args.end(), {"--scene", "field", "--size", "640x480", "--frames", std::to_string(frames)});
    return game_->screenshot(args, name, env);
  }

  static lumo::test::GameFolder* game_;
};
lumo::test::GameFolder* MapPiecesWindow::game_ = nullptr;

const std::string HALL = "LUMO_MAP=K01";
// Where the village's roof is seen from: the far side of the square, facing it.
const std::string VILLAGE_VIEW = "LUMO_POS=1,0,-1.5,3.1416";
// Where the pieces show at 640 × 480 seen from the spawn: the left half of
// the flowing tile and of the wardrobe's door, a point beyond the hall's
// floor, and the village's roof beyond its square.
constexpr std::uint32_t FLOW_X = 410, FLOW_Y = 300;
constexpr std::uint32_t DOOR_X = 280, DOOR_Y = 250;
constexpr std::uint32_t BEYOND_X = 60, BEYOND_Y = 100;
constexpr std::uint32_t ROOF_X = 420, ROOF_Y = 100;

bool reddish(Rgb c) { return c.r > c.b + 60; }
bool bluish(Rgb c) { return c.b > c.r + 60; }

// The flowing tile's texture has moved by half its width between frames 30
// and 90: its red half now shows blue.
TEST_F(MapPiecesWindow, TheFlowingTileMovesBetweenFramesThirtyAndNinety) {
  const Image early = shot({}, "flow30.png", 30, HALL);
  const Image late = shot({}, "flow90.png", 90, HALL);
  ASSERT_EQ(early.width, 640u);
  ASSERT_EQ(late.width, 640u);
  const Rgb before = mean_at(early, FLOW_X, FLOW_Y, 3), after = mean_at(late, FLOW_X, FLOW_Y, 3);
  EXPECT_TRUE(reddish(before)) << before.r << " " << before.g << " " << before.b;
  EXPECT_TRUE(bluish(after)) << after.r << " " << after.g << " " << after.b;
}

// The hall's fog greys the whole screen; laid over with a map table that
// names no effect, the same hall shows none.
TEST_F(MapPiecesWindow, TheFogCoversTheHallAndGoesWithItsEffect) {
  const Image fog = shot({}, "fog.png", 30, HALL);
  const fs::path named = dir() / "mods" / lumo::test::FEATURES_EFFECT_NAME;
  fs::create_directories(named.parent_path());
  ASSERT_TRUE(lumo::core::write_file(named, lumo::test::table_bytes({lumo::test::entry(100, {lumo::test::i(0)})})));
  const Image clear = shot({}, "clear.png", 30, HALL);
  ASSERT_EQ(fog.rgba.size(), clear.rgba.size());
  EXPECT_GT(mean_difference(fog, clear), 4.0);
  // The black beyond the hall's floor shows the fog's grey.
  const Rgb foggy = mean_at(fog, BEYOND_X, BEYOND_Y, 2), plain = mean_at(clear, BEYOND_X, BEYOND_Y, 2);
  EXPECT_LT(plain.g, 10) << plain.g;
  EXPECT_GT(foggy.g, 40) << foggy.g;
  EXPECT_TRUE(std::abs(foggy.r - foggy.g) < 8 && std::abs(foggy.b - foggy.g) < 8) << "grey";
}

// Confirm before the wardrobe opens it: its door turns from yellow to blue.
TEST_F(MapPiecesWindow, TheWardrobeOpensWhenSearched) {
  const Image shut = shot({}, "shut.png", 60, HALL);
  const Image open = shot({"--keys", "20:confirm"}, "open.png", 60, HALL);
  ASSERT_EQ(shut.width, 640u);
  ASSERT_EQ(open.width, 640u);
  const Rgb before = mean_at(shut, DOOR_X, DOOR_Y, 3), after = mean_at(open, DOOR_X, DOOR_Y, 3);
  EXPECT_TRUE(before.r > before.b + 60 && before.g > before.b + 60) << before.r << " " << before.g << " " << before.b;
  EXPECT_TRUE(bluish(after)) << after.r << " " << after.g << " " << after.b;
}

// The village shows its intact roof (green) in the first chapter and the
// damaged one (orange) after it, never both.
TEST_F(MapPiecesWindow, TheVillageRoofFollowsTheStory) {
  const Image first = shot({}, "roof1.png", 30, "LUMO_STORY=1,1,1 " + VILLAGE_VIEW);
  const Image later = shot({}, "roof2.png", 30, "LUMO_STORY=2,1,1 " + VILLAGE_VIEW);
  ASSERT_EQ(first.width, 640u);
  ASSERT_EQ(later.width, 640u);
  const Rgb intact = mean_at(first, ROOF_X, ROOF_Y, 2), damaged = mean_at(later, ROOF_X, ROOF_Y, 2);
  EXPECT_TRUE(intact.g > 200 && intact.r < 80 && intact.b < 80) << intact.r << " " << intact.g << " " << intact.b;
  EXPECT_TRUE(damaged.r > 200 && damaged.g < damaged.r - 30 && damaged.b < 80)
      << damaged.r << " " << damaged.g << " " << damaged.b;
}

}  // namespace
