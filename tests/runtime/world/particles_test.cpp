#include "runtime/world/particles.hpp"

#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "support/asset_tree.hpp"
#include "support/beff_writer.hpp"
#include "support/bmd0_writer.hpp"
#include "support/chara_writer.hpp"
#include "support/fake_gpu.hpp"
#include "support/map_writer.hpp"
#include "support/nitro_writer.hpp"
#include "support/temp_dir.hpp"
#include "support/tex0_writer.hpp"

namespace lumo::world {
namespace {

using formats::Beff;

// Straight up at one unit a tick, long-lived, `rate` a tick.
Beff fountain(float rate) {
  Beff e;
  e.rate = {{0, rate}};
  e.emitter_tracks[1] = {{0, 1.0f}};     // speed
  e.emitter_tracks[2] = {{0, 1000.0f}};  // lifetime
  return e;
}

void run(Emitter& em, int ticks) {
  for (int i = 0; i < ticks; ++i) em.update(PARTICLE_TICK);
}

TEST(Particles, CountsByTrack) {
  const struct {
    const char* what;
    std::function<void(Beff&)> edit;
    int ticks;
    std::size_t live;
  } cases[] = {
      {"every tick", [](Beff&) {}, 5, 15},
      {"interval 4", [](Beff& e) { e.interval = 4; }, 9, 9},  // ticks 0, 4, 8
      {"start 5, before", [](Beff& e) { e.start = 5; }, 5, 0},
      {"start 5, after", [](Beff& e) { e.start = 5; }, 6, 3},
      {"duration 4", [](Beff& e) { e.duration = 4; }, 20, 12},
      {"duration 4, cleared", [](Beff& e) { e.duration = 4, e.clear_at_end = true; }, 20, 0},
      {"duration 4, looping", [](Beff& e) { e.duration = 4, e.looping = true; }, 20, 60},
      {"lifetime 5",
       [](Beff& e) {
         e.emitter_tracks[2] = {{0, 5.0f}};
       },
       10, 15},
      {"rate ramps",
       [](Beff& e) {
         e.rate = {{0, 0.0f}, {4, 4.0f}};
       },
       5, 10},  // 0 + 1 + 2 + 3 + 4
      {"capped",
       [](Beff& e) {
         e.rate = {{0, 100000.0f}};
       },
       2, MAX_PARTICLES},
  };
  for (const auto& c : cases) {
    Beff e = fountain(3.0f);
    c.edit(e);
    Emitter em(e, 0, 1);
    run(em, c.ticks);
    EXPECT_EQ(em.particles().size(), c.live) << c.what;
  }
}

TEST(Particles, MotionFromThePlacedEmitter) {
  Beff e = fountain(1.0f);
  e.motion_tracks[1] = {{0, -0.25f}};  // gravity
  e.duration = 1;
  Emitter em(e, 0, 1);
  em.place(glm::translate(glm::mat4(1.0f), glm::vec3(10, 0, 0)));
  run(em, 3);
  ASSERT_EQ(em.particles().size(), 1u);
  // Velocity 1, then 0.75, 0.5, 0.25 after each tick: y = 0.75 + 0.5 + 0.25.
  const Particle& p = em.particles()[0];
  EXPECT_FLOAT_EQ(p.position[0], 10.0f);
  EXPECT_FLOAT_EQ(p.position[1], 1.5f);
  EXPECT_FLOAT_EQ(p.age, 3.0f);
  // Half a tick does not run; the next half does.
  em.update(PARTICLE_TICK / 2);
  EXPECT_FLOAT_EQ(em.particles()[0].age, 3.0f);
  em.update(PARTICLE_TICK / 2);
  EXPECT_FLOAT_EQ(em.particles()[0].age, 4.0f);
}

TEST(Particles, InstancesDrawTheirOwnNumbers) {
  Beff e = fountain(4.0f);
  e.emitter_tracks[0] = {{0, 2.0f}};   // area
  e.emitter_tracks[3] = {{0, 30.0f}};  // spread
  const Emitter base(e, 0, 7);
  Emitter a = base.instance();
  Emitter b = base.instance();
  Emitter same(e, 0, 7);
  Emitter again(e, 0, 7);
  for (Emitter* em : {&a, &b, &same, &again}) run(*em, 2);
  EXPECT_NE(a.particles()[0].position, b.particles()[0].position);
  EXPECT_EQ(same.particles()[0].position, again.particles()[0].position);
  for (const Particle& p : a.particles()) {
    EXPECT_LE(std::abs(p.position[2]), 2.0f + 2.0f);
    EXPECT_GT(p.position[1], 0.0f);  // within 30° of straight up
  }
}

TEST(Particles, QuadsFaceTheCameraBlended) {
  Beff e = fountain(2.0f);
  e.size_keys = {{0, 2.0f, 2.0f, 0.0f}};
  e.value_keys = {{0, 0.5f, 0.0f}};
  testing::FakeGpu gpu;
  gfx::Textures textures;
  Emitter em(e, textures.white(gpu), 1);
  gfx::Frame empty;
  em.refresh(gpu);
  em.draw(empty, textures);
  EXPECT_TRUE(empty.meshes.empty());
  run(em, 1);
  em.refresh(gpu);
  gfx::Frame f;
  em.draw(f, textures);
  ASSERT_EQ(f.meshes.size(), 1u);
  EXPECT_TRUE(f.meshes[0].blend);
  EXPECT_EQ(f.meshes[0].mesh->count, 12u);
  const gfx::MeshVertex& v = gpu.meshes.back().vertices[0];
  EXPECT_EQ(v.pivot[3], 1.0f);  // a full billboard
  EXPECT_EQ(v.offset, (std::array<float, 3>{-1.0f, -1.0f, 0.0f}));
  EXPECT_EQ(v.color[3], 0.5f);
}

// An effect folder: its particle file, a joint animation, a texture file of
// two textures (the first draws the particles) and a model, whose texture is
// the model's own and not the particles'.
TEST(Particles, LoadsTheFoldersEffect) {
  const std::vector<std::uint8_t> textures_file = test::nitro_file(
      "BTX0",
      {test::tex0_section({test::disc_texture("spark", 0, 0x03FF), test::disc_texture("dust", 1, 0x7C00)}, {})});
  test::TempDir dir;
  test::write_assets(
      dir / "assets", test::AssetMode::Folder,
      {{"data/eff/fire/0.nsbca", test::still_animation("0", 1)},
       {"data/eff/fire/fire.beff", test::beff_file(fountain(1.0f))},
       {"data/eff/fire/fire.nsbtx", textures_file},
       {"data/eff/fire/fire.nsbmd",
        test::bmd0_file({test::shadow_model()}, {test::tex0_section({test::disc_texture("kage", 1, 0)}, {})})},
       {"data/eff/plain/plain.beff", test::beff_file(fountain(1.0f))},
       {"data/eff/none/x.bin", {1}},
       {"data/eff/broken/broken.beff", {36, 0, 0, 0, 1}},
       {"data/eff/badanim/a.beff", test::beff_file(fountain(1.0f))},
       {"data/eff/badanim/a.nsbca", {1, 2}},
       {"data/eff/badtex/a.beff", test::beff_file(fountain(1.0f))},
       {"data/eff/badtex/a.nsbtx", {'B', 'T', 'X', '0', 1, 2}}});
  const Assets assets = Assets::create(dir / "assets").value();
  testing::FakeGpu gpu;
  gfx::Textures textures;
  auto loaded = Emitter::load(gpu, assets, textures, "eff/fire");
  ASSERT_TRUE(loaded) << loaded.error().to_string();
  ASSERT_TRUE(loaded->has_value());
  Emitter em = std::move(**loaded);
  EXPECT_EQ(em.effect().animations.size(), 1u);
  ASSERT_EQ(em.effect().textures.size(), 2u);
  run(em, 2);
  EXPECT_EQ(em.particles().size(), 2u);
  em.refresh(gpu);
  gfx::Frame f;
  em.draw(f, textures);
  ASSERT_EQ(f.meshes.size(), 1u);
  const gfx::GpuTexture& drawn = *f.meshes[0].texture;
  EXPECT_EQ(drawn.width, 8u);
  EXPECT_FALSE(drawn.fog);
  // The disc's middle is the texture's colour, its corner clear.
  const auto& rgba = gpu.texture(drawn.handle).rgba;
  const std::size_t middle = (4 * 8 + 4) * 4;
  EXPECT_EQ(std::vector<std::uint8_t>(rgba.begin() + middle, rgba.begin() + middle + 4),
            (std::vector<std::uint8_t>{255, 255, 0, 255}));
  EXPECT_EQ(rgba[3], 0);
  // Another instance shares the effect's textures; the folder loaded again
  // uses those made the first time.
  EXPECT_EQ(&em.instance().effect(), &em.effect());
  const std::size_t made = textures.size();
  auto again = Emitter::load(gpu, assets, textures, "eff/fire");
  ASSERT_TRUE(again && again->has_value());
  EXPECT_EQ((*again)->effect().textures, em.effect().textures);
  EXPECT_EQ(textures.size(), made);

  // A folder without textures draws its particles white.
  auto plain = Emitter::load(gpu, assets, textures, "eff/plain");
  ASSERT_TRUE(plain && plain->has_value());
  EXPECT_EQ((*plain)->effect().textures, std::vector<gfx::TexId>{textures.white(gpu)});

  for (const char* folder : {"eff/none", "eff/missing"}) {
    auto none = Emitter::load(gpu, assets, textures, folder);
    ASSERT_TRUE(none) << folder;
    EXPECT_FALSE(none->has_value()) << folder;
  }
  // A damaged file of the effect is an error naming it.
  const struct {
    const char* folder;
    const char* file;
  } faults[] = {{"eff/broken", "data/eff/broken/broken.beff"},
                {"eff/badanim", "data/eff/badanim/a.nsbca"},
                {"eff/badtex", "data/eff/badtex/a.nsbtx"}};
  for (const auto& c : faults) {
    const std::size_t before = textures.size();
    auto bad = Emitter::load(gpu, assets, textures, c.folder);
    ASSERT_FALSE(bad) << c.folder;
    EXPECT_TRUE(bad.error().to_string().starts_with(fmt::format("effet {} : ", c.file))) << bad.error().to_string();
    EXPECT_EQ(textures.size(), before) << "nothing registered for " << c.folder;
  }
}

}  // namespace
}  // namespace lumo::world
