// The world's dressing drawn for real: an area's lighting at two phases of
// the day, a shadow on the ground and a particle burst, read back at probe
// points.
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "platform/gfx.hpp"
#include "platform/window.hpp"
#include "runtime/world/lighting.hpp"
#include "runtime/world/particles.hpp"
#include "runtime/world/shadows.hpp"
#include "support/srgb.hpp"

namespace lumo::platform {
namespace {

using gfx::MeshVertex;
using Rgb = std::array<int, 3>;

constexpr std::uint32_t SIDE = 64;

using test::srgb;

::testing::AssertionResult probe(const gfx::Image& img, std::uint32_t x, std::uint32_t y, const Rgb& want) {
  const std::size_t i = (std::size_t{y} * img.width + x) * 4;
  const Rgb got{img.rgba[i], img.rgba[i + 1], img.rgba[i + 2]};
  for (std::size_t c = 0; c < 3; ++c)
    if (std::abs(got[c] - want[c]) > 2)
      return ::testing::AssertionFailure() << "at " << x << "," << y << " got " << got[0] << "," << got[1] << ","
                                           << got[2] << " want " << want[0] << "," << want[1] << "," << want[2];
  return ::testing::AssertionSuccess();
}

// A square of side 2 around the origin on the ground (y = 0), normal up.
std::vector<MeshVertex> ground(float half, std::array<float, 3> normal) {
  const auto v = [&](float x, float z) { return MeshVertex::make({x, 0, z}, normal, {0, 0}, {1, 1, 1, 1}); };
  return {v(-half, -half), v(-half, half), v(half, half), v(-half, -half), v(half, half), v(half, -half)};
}

class WorldGpuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto w = Window::create("lumo test", SIDE, SIDE, true);
    ASSERT_TRUE(w) << w.error().to_string();
    window_ = std::make_unique<Window>(std::move(*w));
    auto g = Gfx::create(window_->get(), GfxOptions{1});
    ASSERT_TRUE(g) << g.error().to_string();
    gfx_ = std::move(*g);
  }

  // Looking straight down on the ground, x to the right, −z up the picture, 2 units to each side.
  static gfx::Frame from_above() {
    gfx::Frame f;
    f.view = glm::lookAt(glm::vec3(0, 5, 0), glm::vec3(0, 0, 0), glm::vec3(0, 0, -1));
    f.view_proj = glm::orthoRH_ZO(-2.0f, 2.0f, -2.0f, 2.0f, 0.1f, 100.0f) * f.view;
    return f;
  }

  gfx::Image draw(const gfx::Frame& f) {
    auto img = gfx_->render_image(f);
    EXPECT_TRUE(img) << img.error().to_string();
    return img ? *img : gfx::Image{};
  }

  std::unique_ptr<Window> window_;
  std::unique_ptr<Gfx> gfx_;
};

TEST_F(WorldGpuTest, LitGroundAtNightAndByDay) {
  const gfx::GpuTexture white = gfx_->create_texture(1, 1, std::vector<std::uint8_t>{255, 255, 255, 255}, {});
  gfx::Mesh floor = gfx_->mesh(ground(2, {0, 1, 0}));
  // Light 0 shines straight down; night is dim and blue-grey, the day bright.
  world::AdvancedEntry night;
  night.dirs = {{{0, -1, 0}, {0, 0, 0}}};
  night.colors = {{{0.25f, 0.25f, 0.25f}, {0, 0, 0}}};
  night.ambient = {0.25f, 0.25f, 0.25f};
  world::AdvancedEntry day = night;
  day.colors[0] = {0.5f, 0.5f, 0.5f};
  world::Slots<world::AdvancedEntry> slots;
  slots[0] = night;
  slots[2] = day;
  const std::optional<world::Lighting> lighting = world::Lighting{slots};

  const struct {
    std::uint32_t clock;
    bool night;  // the story's night flag
    Rgb colour;
  } cases[] = {
      {300, false, {srgb(0.75), srgb(0.75), srgb(0.75)}},
      {100, true, {srgb(0.5 * 0.42), srgb(0.5 * 0.48), srgb(0.5 * 0.8)}},  // outdoors at night: the night tint
  };
  for (const auto& c : cases) {
    gfx::Frame f = from_above();
    f.meshes.push_back({&floor, &white, false});
    world::LightingState state;
    state.clock = static_cast<float>(c.clock);
    state.outdoor = true;
    state.story_night = c.night;
    world::apply_lighting(f, lighting, {}, state);
    EXPECT_TRUE(probe(draw(f), 32, 32, c.colour)) << c.clock;
  }
}

TEST_F(WorldGpuTest, ShadowUnderAModel) {
  const gfx::GpuTexture white = gfx_->create_texture(1, 1, std::vector<std::uint8_t>{255, 255, 255, 255}, {});
  gfx::Textures textures;
  const gfx::TexId black = textures.add(*gfx_, gfx::Image{1, 1, {0, 0, 0, 255}}, false);
  gfx::Mesh floor = gfx_->mesh(ground(2, {0, 0, 0}));
  // A model one unit across: its shadow at the origin covers −0.5..0.5.
  world::Shadows shadows(world::shadow_template(ground(0.5f, {0, 0, 0})), black);
  const std::vector<world::ShadowSpot> spots{{{0, 0, 0}, 1.0f}};
  shadows.update(*gfx_, spots);
  gfx::Frame f = from_above();
  f.meshes.push_back({&floor, &white, false});
  shadows.draw(f, textures);
  const gfx::Image img = draw(f);
  EXPECT_TRUE(probe(img, 32, 32, {srgb(1 - 10.0 / 31), srgb(1 - 10.0 / 31), srgb(1 - 10.0 / 31)}));
  EXPECT_TRUE(probe(img, 8, 8, {255, 255, 255}));  // beside it, the lit ground
}

TEST_F(WorldGpuTest, ParticleBurstAtItsFrame) {
  gfx::Textures textures;
  const gfx::TexId white = textures.white(*gfx_);
  formats::Beff burst;
  burst.rate = {{0, 1.0f}};
  burst.duration = 1;
  burst.direction = {{0, 1.0f, 0.0f, 0.0f}};  // along +x
  burst.motion_tracks[1] = {{0, 0.1f}};       // 0.1 a tick
  burst.settings[0] = 100;  // lifetime
  burst.size_keys = {{0, 0.5f, 0.5f, 0.0f}};
  world::Emitter emitter(burst, white, 1);
  for (int i = 0; i < 10; ++i) emitter.update(world::PARTICLE_TICK);
  emitter.refresh(*gfx_);
  gfx::Frame f = from_above();
  emitter.draw(f, textures);
  const gfx::Image img = draw(f);
  EXPECT_TRUE(probe(img, 48, 32, {255, 255, 255}));  // x = 1 after ten ticks
  EXPECT_TRUE(probe(img, 32, 32, {0, 0, 0}));        // nothing left at the start
}

}  // namespace
}  // namespace lumo::platform
