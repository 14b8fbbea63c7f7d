// The field on the real renderer: the renderer's count of live buffers and
// textures stays flat while the party goes back and forth between the
// sample cartridge's map and its dungeon.
#include <gtest/gtest.h>

#include "platform/gfx.hpp"
#include "platform/window.hpp"
#include "runtime/field/game/map_list.hpp"
#include "runtime/field/session/field_scene.hpp"
#include "runtime/gfx/textures.hpp"
#include "runtime/input/input.hpp"
#include "support/fake_font.hpp"
#include "support/sample_field.hpp"
#include "support/temp_dir.hpp"

namespace lumo::platform {
namespace {

TEST(FieldMemoryGpu, AfterFiftyMapChangesTheRendererHoldsWhatItHeldAfterTheFirst) {
  auto w = Window::create("lumo test", 64, 64, true);
  ASSERT_TRUE(w) << w.error().to_string();
  Window window = std::move(*w);
  auto g = Gfx::create(window.get(), GfxOptions{1});
  ASSERT_TRUE(g) << g.error().to_string();
  Gfx& gpu = **g;
  const auto& root = test::sample_assets();
  ASSERT_TRUE(root);
  test::TempDir mods;
  auto assets = Assets::open_root(*root, mods.path());
  ASSERT_TRUE(assets) << assets.error().to_string();
  gfx::Textures textures;
  lumo::testing::FakeFont font;
  const field::Appearance look = field::Appearance::initial();
  const std::string name = "Ana";
  auto scene = field::load_field_scene({gpu, *assets, font, textures, true, look, name, nullptr, std::nullopt});
  ASSERT_TRUE(scene) << scene.error().to_string();
  input::Input input{input::Bindings{}};
  std::vector<std::pair<std::size_t, std::size_t>> live;  // after each change: buffers, textures
  for (int change = 1; change <= 50; ++change) {
    const std::string to = change % 2 == 1 ? "D01" : "M01";
    ASSERT_TRUE((*scene)->enter(gpu, textures, {.map = to, .position = {}, .facing = {}, .scene = {}}));
    for (int k = 0; k < 2; ++k) {
      (void)(*scene)->update(gpu, textures, input, 1.0F / 30.0F);
      input.end_frame();
    }
    const GfxStats stats = gpu.stats();
    live.emplace_back(stats.mesh_buffers, stats.textures);
  }
  // The first round trip makes what stays for the whole game (the names of
  // the top screen, kept by the text cache); from then on every visit holds
  // what the same visit held before.
  EXPECT_EQ(live[48], live[2]) << "in D01 after the third change and after the 49th";
  EXPECT_EQ(live[49], live[1]) << "on M01 after the second change and after the 50th";
}

}  // namespace
}  // namespace lumo::platform
