// lumo-runtime on the sample cartridge with the field menu opened by a key:
// the menu's windows are drawn over the field.
#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "runtime/gfx/capture.hpp"
#include "support/game_folder.hpp"

namespace {

namespace fs = std::filesystem;
using lumo::gfx::Image;

std::array<int, 3> at(const Image& image, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* p = &image.rgba[(std::size_t{y} * image.width + x) * 4];
  return {p[0], p[1], p[2]};
}

TEST(FieldMenuWindow, TheMenuKeyOpensTheMenuOverTheSampleMap) {
  const lumo::test::GameFolder game(LUMO_RUNTIME_PROGRAM);
  ASSERT_TRUE(game.ready());

  const auto shot = [&](std::vector<std::string> args, const std::string& name, const std::string& frames = "40",
                        const std::string& env = "") {
    args.insert(args.end(), {"--scene", "field", "--size", "640x480", "--frames", frames});
    return game.screenshot(args, name, env);
  };
  const Image field = shot({}, "field.png");
  const Image menu = shot({"--keys", "5:menu"}, "menu.png");
  ASSERT_EQ(menu.width, 640U);
  ASSERT_EQ(menu.height, 480U);
  ASSERT_EQ(field.width, 640U);
  // 2.5 window pixels per handheld pixel: inside the command window, right
  // of its rubrics' texts, the window's near-black fill hides the floor's
  // light stones.
  const auto floor = at(field, 250, 200);
  const auto inside = at(menu, 250, 200);
  EXPECT_GE(std::min({floor[0], floor[1], floor[2]}), 150);
  EXPECT_LE(std::max({inside[0], inside[1], inside[2]}), 64) << inside[0] << "," << inside[1] << "," << inside[2];
  // The minimap gives way to the menu.
  const auto minimap = at(field, 475, 430);
  EXPECT_GT(minimap[1], minimap[0] + 50) << "the sample map's green minimap";
  const auto hidden = at(menu, 475, 430);
  EXPECT_LE(hidden[1], hidden[0] + 10);
  // The dim darkens the field right of the windows, above the party blocks.
  std::size_t darker = 0;
  std::size_t counted = 0;
  for (std::uint32_t y = 260; y < 310; y += 7) {
    for (std::uint32_t x = 330; x < 630; x += 11) {
      const auto a = at(field, x, y);
      const auto b = at(menu, x, y);
      ++counted;
      if (b[0] + b[1] + b[2] < a[0] + a[1] + a[2]) ++darker;
    }
  }
  EXPECT_GT(darker, counted / 2);

  // The equipment screen of the hero: the map gives way to the preview (the
  // member's model on dark brown), and the text window's dark fill at the
  // bottom left.
  const Image equip = shot({"--keys", "5:menu,10:down,15:confirm,20:confirm"}, "equip.png");
  ASSERT_EQ(equip.width, 640U);
  const auto shown = at(equip, 500, 150);
  const auto map = at(field, 500, 150);
  const int moved = std::abs(shown[0] - map[0]) + std::abs(shown[1] - map[1]) + std::abs(shown[2] - map[2]);
  EXPECT_GT(moved, 30) << "the map still shows: " << shown[0] << "," << shown[1] << "," << shown[2];
  const auto text_window = at(equip, 150, 410);
  EXPECT_LE(std::max({text_window[0], text_window[1], text_window[2]}), 64);

  // With the sword of the third chest in the bag, the weapon grid's first
  // cell shows its icon: silver blade and dark outline, where an item
  // without a picture is a plain pale cell.
  const Image armed = shot({"--keys", "15:confirm,40:confirm,65:confirm,85:menu,95:down,105:confirm,115:confirm"},
                           "armed.png", "130", "LUMO_POS=2,0,6,1.5708");
  ASSERT_EQ(armed.width, 640U);
  std::size_t silver = 0;
  std::size_t dark = 0;
  for (std::uint32_t y = 172; y < 228; ++y) {
    for (std::uint32_t x = 347; x < 403; ++x) {
      const auto c = at(armed, x, y);
      if (std::min({c[0], c[1], c[2]}) > 150 && std::abs(c[0] - c[2]) < 40) ++silver;
      if (std::max({c[0], c[1], c[2]}) < 70) ++dark;
    }
  }
  EXPECT_GT(silver, 100U) << "the blade's pixels in the grid's first cell";
  EXPECT_GT(dark, 50U) << "the icon's outline";
}

}  // namespace
