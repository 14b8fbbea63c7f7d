// lumo-runtime on the sample cartridge in the new game's character creation:
// the figurine stands in the left-hand screen, the menus take the right one.
#include <algorithm>
#include <array>
#include <filesystem>

#include <gtest/gtest.h>

#include "runtime/gfx/capture.hpp"
#include "support/game_folder.hpp"

namespace {

namespace fs = std::filesystem;
using lumo::gfx::Image;

// The sample's figurine wears the field hero's red shirt: red high, green
// and blue low, which nothing of the creation's first screens shows.
bool shirt(const Image& image, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* p = &image.rgba[(std::size_t{y} * image.width + x) * 4];
  return p[0] > 140 && p[1] < 60 && p[2] < 60;
}

TEST(CreationWindow, TheFigurineStandsInTheLeftScreen) {
  const lumo::test::GameFolder game(LUMO_RUNTIME_PROGRAM);
  ASSERT_TRUE(game.ready());

  // 1024 × 384: two handheld screens side by side at 2 window pixels a pixel.
  const std::vector<std::string> args{"--scene",      "charamake", "--size",   "1024x384",
                                      "--screenshot", "cm.png",    "--frames", "30"};
  const auto r = game.run(args);
  ASSERT_EQ(r.status, 0) << r.err;
  const auto png = lumo::gfx::read_png(game / "cm.png");
  ASSERT_TRUE(png);
  ASSERT_EQ(png->width, 1024U);
  ASSERT_EQ(png->height, 384U);
  std::size_t left = 0, right = 0;
  std::uint32_t lowest = 0, leftmost = 1024, rightmost = 0;
  for (std::uint32_t y = 0; y < 384; ++y) {
    for (std::uint32_t x = 0; x < 1024; ++x) {
      if (!shirt(*png, x, y)) continue;
      (x < 512 ? left : right) += 1;
      lowest = std::max(lowest, y);
      leftmost = std::min(leftmost, x);
      rightmost = std::max(rightmost, x);
    }
  }
  EXPECT_GT(left, 400U) << "the figurine";
  EXPECT_EQ(right, 0U) << "nothing of it on the touch screen";
  // The camera looks 13 units right of the figurine: it stands left of the screen's middle.
  EXPECT_LT(rightmost, 256U);
  EXPECT_GT(leftmost, 0U);
  EXPECT_GT(lowest, 290U) << "its shirt low in the screen, under the camera's height";

  // The golden at 30 frames, probe by probe (tolerance 8 a channel for the
  // rasteriser): the figurine's shirt, the upper screen's picture behind it
  // (its sky above and beside it, its green checkers at its feet), and on the
  // touch screen the first page's chosen button and the violet backdrop of
  // its grid.
  const struct {
    std::uint32_t x, y;
    std::array<int, 3> rgb;
  } golden[] = {
      {90, 290, {189, 49, 41}}, {116, 200, {181, 206, 247}}, {400, 40, {99, 140, 214}},
      {20, 370, {99, 148, 82}}, {700, 100, {255, 206, 99}},  {920, 300, {33, 24, 57}},
  };
  for (const auto& g : golden) {
    const std::uint8_t* p = &png->rgba[(std::size_t{g.y} * png->width + g.x) * 4];
    for (std::size_t c = 0; c < 3; ++c) EXPECT_NEAR(p[c], g.rgb[c], 8) << g.x << "," << g.y << " channel " << c;
  }
}

// Each page of the creation names itself where the others do, at the top
// left of the touch screen, in the captions' gold: the Sex page (the first),
// the hair colour's (the fourth) and the Name page (the last).
TEST(CreationWindow, EveryPageShowsItsCaption) {
  const lumo::test::GameFolder game(LUMO_RUNTIME_PROGRAM);
  ASSERT_TRUE(game.ready());
  const struct {
    const char* page;
    const char* keys;
  } pages[] = {{"sex", "1:up"},
               {"hair colour", "20:confirm,25:confirm,30:confirm"},
               {"name", "20:confirm,25:confirm,30:confirm,35:confirm,40:confirm,45:confirm,50:confirm"}};
  for (const auto& page : pages) {
    const std::string name = std::string("caption ") + page.page + ".png";
    const auto r = game.run(
        {"--scene", "charamake", "--size", "1024x384", "--screenshot", name, "--frames", "70", "--keys", page.keys});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto png = lumo::gfx::read_png(game / name);
    ASSERT_TRUE(png);
    // The caption's band: handheld pixels 8 to 120 across and 8 to 24 down
    // of the touch screen, two window pixels each.
    std::size_t gold = 0;
    for (std::uint32_t y = 16; y < 48; ++y)
      for (std::uint32_t x = 528; x < 752; ++x) {
        const std::uint8_t* p = &png->rgba[(std::size_t{y} * png->width + x) * 4];
        if (p[0] > 215 && p[1] > 184 && p[1] < 255 && p[2] < 140) ++gold;
      }
    EXPECT_GT(gold, 60U) << page.page;
  }
}

}  // namespace
