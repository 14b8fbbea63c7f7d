// The game session's field scene draws the sample's map M01: its parts, and
// the top screen with the map's minimap and the hero's marker.
#include <gtest/gtest.h>

#include "extract/extract.hpp"
#include "runtime/field/field_scene.hpp"
#include "support/fake_font.hpp"
#include "support/fake_gpu.hpp"
#include "support/recording_reporter.hpp"
#include "support/sample_rom.hpp"
#include "support/temp_dir.hpp"

namespace lumo::field {
namespace {

TEST(FieldSceneDraw, TheSampleMapWithItsMinimap) {
  const test::TempDir dir;
  test::RecordingReporter report;
  ASSERT_TRUE(extract::extract_rom(test::sample_rom_with_tables(), dir / "out",
                                   {.unpack = true, .pack = false, .raw_fs = false}, report));
  const Assets assets = Assets::open_root(dir / "out" / "assets", dir / "mods").value();
  lumo::testing::FakeGpu gpu;
  gfx::Textures textures;
  lumo::testing::FakeFont font;
  const Appearance look = Appearance::initial();
  const std::string name = "Ana";
  auto scene = load_field_scene({gpu, assets, font, textures, true, look, name, nullptr});
  ASSERT_TRUE(scene) << scene.error().to_string();
  auto& impl = dynamic_cast<FieldSceneImpl&>(**scene);

  const auto& minimap = impl.drawing().minimap();
  ASSERT_TRUE(minimap);
  EXPECT_EQ(minimap->size, (glm::vec2{64, 64}));
  EXPECT_EQ(minimap->scale, 4.0F);
  EXPECT_EQ(minimap->corner, (glm::vec2{-4, -4}));
  EXPECT_EQ(minimap->markers.size(), 1U);
  EXPECT_FALSE(impl.drawing().world_map());  // the sample has no sea

  input::Input input{input::Bindings{}};
  ASSERT_EQ((*scene)->update(gpu, textures, input, 1.0F / 30.0F), std::nullopt);
  gfx::Frame frame;
  gfx::Sprites sprites;
  (*scene)->draw(frame, 1280, 960, textures, sprites);
  EXPECT_EQ(frame.meshes.size(), impl.field().map().parts.size());
  EXPECT_NE(frame.view_proj, glm::mat4{1.0F});
  EXPECT_EQ((*scene)->clear_color(), (std::array<double, 3>{0, 0, 0}));

  // The top screen at the bottom right, k = min(0.32 × 1280 / 256, 0.42 × 960 / 192) = 1.6;
  // the square picture fills the map's 176 rows.
  const auto picture = std::ranges::find(sprites, minimap->texture, &gfx::Sprite::tex);
  ASSERT_NE(picture, sprites.end());
  const float k = 1.6F;
  const float x0 = 1280 - 256 * k - 0.02F * 1280;
  const float y0 = 960 - 192 * k - 0.02F * 960;
  EXPECT_NEAR(picture->rect[1], y0, 1e-3);
  EXPECT_NEAR(picture->rect[3], 176 * k, 1e-3);
  EXPECT_NEAR(picture->rect[0], x0 + (256 - 176) * k / 2, 1e-3);
  // The hero's marker, the last sprite of the map, is centred where he stands.
  const auto marker = std::ranges::find(sprites, minimap->markers[0], &gfx::Sprite::tex);
  ASSERT_NE(marker, sprites.end());
  const glm::vec3 hero = impl.field().place().position;
  const float l = 176 * k / 64;
  EXPECT_NEAR(marker->rect[0] + marker->rect[2] / 2, picture->rect[0] + l * (hero.x * 4 + 32), 1e-3);
  EXPECT_NEAR(marker->rect[1] + marker->rect[3] / 2, picture->rect[1] + l * (hero.z * 4 + 32), 1e-3);

  // The Map action hides the top screen.
  input.press(input::Action::Map);
  ASSERT_EQ((*scene)->update(gpu, textures, input, 1.0F / 30.0F), std::nullopt);
  input.end_frame();
  gfx::Sprites hidden;
  gfx::Frame again;
  (*scene)->draw(again, 1280, 960, textures, hidden);
  EXPECT_TRUE(hidden.empty());
}

}  // namespace
}  // namespace lumo::field
