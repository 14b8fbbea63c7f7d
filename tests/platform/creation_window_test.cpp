// lumo-runtime on the sample cartridge in the new game's character creation:
// the figurine stands in the left-hand screen, the menus take the right one.
#include <algorithm>
#include <array>
#include <filesystem>

#include <gtest/gtest.h>

#include "config/settings.hpp"
#include "core/file.hpp"
#include "extract/extract.hpp"
#include "runtime/gfx/capture.hpp"
#include "support/program_run.hpp"
#include "support/recording_reporter.hpp"
#include "support/sample_rom.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using lumo::gfx::Image;

// The sample's figurine is yellow: red and green high, blue low.
bool yellow(const Image& image, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* p = &image.rgba[(std::size_t{y} * image.width + x) * 4];
  return p[0] > 120 && p[1] > 120 && p[2] * 2 < p[0];
}

TEST(CreationWindow, TheFigurineStandsInTheLeftScreen) {
  lumo::test::TempDir game;
  const fs::path program = game.path() / "lumo-runtime";
  std::error_code ec;
  fs::create_hard_link(LUMO_RUNTIME_PROGRAM, program, ec);
  if (ec) fs::copy_file(LUMO_RUNTIME_PROGRAM, program);
  lumo::test::RecordingReporter report;
  ASSERT_TRUE(lumo::extract::extract_rom(lumo::test::sample_rom_with_tables(), game.path() / "build/extracted",
                                         {.unpack = true, .pack = true, .raw_fs = false}, report));
  lumo::config::Settings settings;
  settings.auto_update = false;
  fs::create_directories(game.path() / "saves");
  ASSERT_TRUE(lumo::core::write_file(game.path() / lumo::config::SETTINGS_PATH, settings.to_text()));

  // 1024 × 384: two handheld screens side by side at 2 window pixels a pixel.
  const std::vector<std::string> args{"--scene",      "charamake", "--size",   "1024x384",
                                      "--screenshot", "cm.png",    "--frames", "30"};
  const auto r = lumo::test::run_in(game.path(), "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " +
                                                     lumo::test::shell_command(program.string(), args));
  ASSERT_EQ(r.status, 0) << r.err;
  const auto png = lumo::gfx::read_png(game.path() / "cm.png");
  ASSERT_TRUE(png);
  ASSERT_EQ(png->width, 1024U);
  ASSERT_EQ(png->height, 384U);
  std::size_t left = 0, right = 0;
  std::uint32_t lowest = 0, leftmost = 1024, rightmost = 0;
  for (std::uint32_t y = 0; y < 384; ++y) {
    for (std::uint32_t x = 0; x < 1024; ++x) {
      if (!yellow(*png, x, y)) continue;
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
  EXPECT_GT(lowest, 300U) << "its feet low in the screen, under the camera's height";

  // The golden at 30 frames, probe by probe (tolerance 8 a channel for the
  // rasteriser): the figurine's body, the plain backdrop behind it where the
  // sample has no upper-screen picture, both above and beside it, and the
  // right-hand screen dark (the sample has no page pictures, and its texts
  // stand on the upper screen's right half).
  const struct {
    std::uint32_t x, y;
    std::array<int, 3> rgb;
  } golden[] = {
      {116, 280, {255, 255, 0}}, {116, 200, {0, 13, 20}}, {400, 40, {0, 13, 20}},
      {30, 370, {0, 13, 20}},    {700, 100, {0, 0, 0}},   {900, 300, {0, 0, 0}},
  };
  for (const auto& g : golden) {
    const std::uint8_t* p = &png->rgba[(std::size_t{g.y} * png->width + g.x) * 4];
    for (std::size_t c = 0; c < 3; ++c) EXPECT_NEAR(p[c], g.rgb[c], 8) << g.x << "," << g.y << " channel " << c;
  }
}

}  // namespace
