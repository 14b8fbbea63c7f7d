/*
 * Checks particle emitters from birth to drawn quads, mostly on effects built in memory. An
 * emitter is placed, advanced in fixed ticks by update, turned into vertices by refresh and added
 * to a frame by draw. Births come from the rate or from a list of spawns, and each particle keeps
 * its own varied copy of the effect's keys. The last test loads whole effect folders and covers
 * shared textures, folders without an effect and damaged files.
 */
#include "runtime/world/particles.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/trigonometric.hpp>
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
  e.motion_tracks[1] = {{0, 1.0f}};  // speed
  e.settings[0] = 250;               // lifetime
  return e;
}

void run(Emitter& em, int ticks) {
  for (int i = 0; i < ticks; ++i) em.update(PARTICLE_TICK);
}

// Each case starts from an effect giving 3 particles a tick. Its lifetime of 250 outlasts every
// run, so the live count equals the births unless the case shortens the lifetime, clears the
// particles or meets the cap.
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
      {"lifetime 5", [](Beff& e) { e.settings[0] = 5; }, 10, 15},
      {"no lifetime: a second", [](Beff& e) { e.settings[0] = 0; }, 70, 180},
      {"spawns replace the rate",
       [](Beff& e) {
         // Two default spawns appear once each, and the rate of 3 adds nothing: 2 live instead of
         // 15.
         e.spawns = {formats::BeffSpawn{}, formats::BeffSpawn{}};
       },
       5, 2},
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
  // With a lifetime of 5, ten ticks leave the births of five ticks, 15. With 0 a particle lives 60
  // ticks, so 70 leave 60 × 3 = 180. Looping restarts the duration of 4 without a gap, so 20 ticks
  // give 60 births.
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
  e.motion_tracks[0] = {{0, -0.25f}};  // gravity
  // One tick of births gives a single particle whose path can be followed through the later ticks.
  e.duration = 1;
  Emitter em(e, 0, 1);
  em.place(glm::translate(glm::mat4(1.0f), glm::vec3(10, 0, 0)));
  run(em, 3);
  ASSERT_EQ(em.particles().size(), 1u);
  // Velocity 1, then 0.75, 0.5, 0.25 after each tick: y = 0.75 + 0.5 + 0.25.
  const Particle& p = em.particles()[0];
  // The velocity takes gravity before it moves the particle, and the tick of birth already moves
  // it, hence 0.75 and not 1 as the first step.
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
  // Area and deviation give the random draws something to change; without them the particles of a
  // tick would start at the same place in the same direction.
  e.particle_tracks[0] = {{0, 2.0f}};  // area
  e.motion_tracks[2] = {{0, 30.0f}};   // deviation
  // Instances made from one emitter draw different numbers, while two emitters built with the same
  // seed repeat each other exactly.
  const Emitter base(e, 0, 7);
  Emitter a = base.instance();
  Emitter b = base.instance();
  Emitter same(e, 0, 7);
  Emitter again(e, 0, 7);
  for (Emitter* em : {&a, &b, &same, &again}) run(*em, 2);
  EXPECT_NE(a.particles()[0].position, b.particles()[0].position);
  EXPECT_EQ(same.particles()[0].position, again.particles()[0].position);
}

// Many births of one tick, each checked against the bounds its tracks give.
TEST(Particles, BirthsWithinTheirTracks) {
  const struct {
    const char* what;
    std::function<void(Beff&)> edit;
    std::function<void(const Particle&)> check;
  } cases[] = {
      {"area scaled and offset",
       [](Beff& e) {
         // No speed track, so the positions checked are pure birth places.
         e.motion_tracks[1] = {};
         // Extents 1, 2 and 3 for x, y and z. The emitter tracks multiply them, and an axis
         // without such a track keeps its own. The offsets in tracks 6 and 8 move the centre and
         // are not scaled: x stays around 10, not 20.
         for (std::size_t c = 0; c < 3; ++c) e.particle_tracks[c] = {{0, 1.0f + static_cast<float>(c)}};
         e.emitter_tracks[0] = {{0, 2.0f}};  // x extent 2, y 2 unscaled, z 3
         e.emitter_tracks[2] = {{0, 0.5f}};  //                        z 1.5
         e.particle_tracks[6] = {{0, 10.0f}};
         e.particle_tracks[8] = {{0, -4.0f}};
       },
       [](const Particle& p) {
         EXPECT_LE(std::abs(p.position[0] - 10.0f), 2.0f);
         EXPECT_LE(std::abs(p.position[1]), 2.0f);
         EXPECT_LE(std::abs(p.position[2] + 4.0f), 1.5f);
       }},
      {"turned 90 degrees about z: along -x",
       [](Beff& e) {
         e.particle_tracks[5] = {{0, 90.0f}};
       },
       [](const Particle& p) {
         EXPECT_NEAR(p.velocity[0], -1.0f, 1e-5f);
         EXPECT_NEAR(p.velocity[1], 0.0f, 1e-5f);
       }},
      {"+x turned 90 degrees about y: along -z",
       [](Beff& e) {
         e.direction = {{0, 1.0f, 0.0f, 0.0f}};
         e.particle_tracks[4] = {{0, 90.0f}};
         e.motion_tracks[1] = {{0, 2.0f}};
       },
       [](const Particle& p) { EXPECT_NEAR(p.velocity[2], -2.0f, 1e-5f); }},
      {"speed 3 within 20 degrees of up",
       [](Beff& e) {
         e.motion_tracks[1] = {{0, 3.0f}};
         e.motion_tracks[2] = {{0, 20.0f}};
       },
       [](const Particle& p) {
         const glm::vec3 v(p.velocity[0], p.velocity[1], p.velocity[2]);
         EXPECT_NEAR(glm::length(v), 3.0f, 1e-4f);
         // The cosine falls as the angle grows, so within 20 degrees v.y / 3 stays at or above
         // about 0.94.
         EXPECT_GE(v.y / 3.0f, std::cos(glm::radians(20.0f)) - 1e-5f);
       }},
      {"lifetime 40 shortened by up to 25 %",
       [](Beff& e) {
         // settings[1] is a percentage cut from the lifetime: 40 less 25 % is 30, the lower bound.
         e.settings[0] = 40;
         e.settings[1] = 25;
       },
       [](const Particle& p) {
         EXPECT_GE(p.lifetime, 30.0f);
         EXPECT_LE(p.lifetime, 40.0f);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Beff e = fountain(200.0f);
    // One tick of births, so all 200 particles share an age and a single step of motion.
    e.duration = 1;
    c.edit(e);
    Emitter em(e, 0, 3);
    em.update(PARTICLE_TICK);
    ASSERT_EQ(em.particles().size(), 200u);
    // Back to the birth place: one tick of motion undone.
    for (Particle p : em.particles()) {
      // p is a copy, so the emitter is untouched. Without gravity the velocity has not changed
      // since birth, and subtracting it once gives the birth place.
      for (std::size_t k = 0; k < 3; ++k) p.position[k] -= p.velocity[k];
      c.check(p);
    }
  }
  // The variations really vary: lifetimes and directions are not all alike.
  Beff e = fountain(200.0f);
  e.settings = {40, 25};
  e.motion_tracks[2] = {{0, 20.0f}};
  Emitter em(e, 0, 3);
  em.update(PARTICLE_TICK);
  const auto& ps = em.particles();
  EXPECT_TRUE(std::any_of(ps.begin(), ps.end(), [&](const Particle& p) { return p.lifetime != ps[0].lifetime; }));
  // The draws must reach well into their ranges, 30 to 40 for lifetimes and about 0.94 (cos 20°)
  // to 1 for upward speed, so a variation stuck near the top fails.
  EXPECT_TRUE(std::any_of(ps.begin(), ps.end(), [](const Particle& p) { return p.lifetime < 33.0f; }));
  EXPECT_TRUE(std::any_of(ps.begin(), ps.end(), [](const Particle& p) { return p.velocity[1] < 0.96f; }));
}

TEST(Particles, SpawnsInOrderAfterTheirDelays) {
  Beff e = fountain(5.0f);
  e.motion_tracks[1] = {};
  e.start = 2;
  const auto at = [](std::uint32_t delay, float x) { return formats::BeffSpawn{delay, {x, 0.0f, 0.0f}, {}}; };
  // Each delay counts from the spawn before it: 0, 0, 3 and 1 after a start at 2 give ticks 2, 2,
  // 5 and 6.
  e.spawns = {at(0, 1.0f), at(0, 2.0f), at(3, 3.0f), at(1, 4.0f)};
  Emitter em(e, 0, 1);
  em.place(glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, 5)));
  // Ticks 0-1 wait for the start; 2 gives the first two; 5 the third; 6 the last.
  const std::vector<std::size_t> live = {0, 0, 2, 2, 2, 3, 4, 4, 4};
  for (std::size_t t = 0; t < live.size(); ++t) {
    em.update(PARTICLE_TICK);
    ASSERT_EQ(em.particles().size(), live[t]) << "tick " << t;
  }
  // Without speed each particle stays where it was born: at its spawn's x, moved by the emitter's
  // 5 on z.
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(em.particles()[i].position[0], static_cast<float>(i + 1));
    EXPECT_EQ(em.particles()[i].position[2], 5.0f);
  }
}

TEST(Particles, EachParticleVariesItsOwnKeys) {
  Beff e = fountain(100.0f);
  e.duration = 1;
  // The last number is a variation in percent, drawn once for both sides: 2 ± 50 % is 1 to 3, and
  // the other side keeps twice that.
  e.size = {{0, 2.0f, 4.0f, 50.0f}};                               // born 1..3 by 2..6
  e.size_keys = {{0, 1.0f, 1.0f, 0.0f}, {10, 0.5f, 0.5f, 20.0f}};  // the second ± 20 %
  e.value_keys = {{0, 0.8f, 25.0f}};                               // 0.6..1
  Emitter em(e, 0, 9);
  // Ten ticks bring the one batch to age 10, the time of the second size key.
  run(em, 10);
  std::vector<float> sides;
  for (const Particle& p : em.particles()) {
    ASSERT_EQ(p.size_keys.size(), 2u);
    EXPECT_EQ(p.size_keys[0].x, 1.0f);
    EXPECT_NEAR(p.size_keys[1].x, 0.5f, 0.1f + 1e-6f);
    EXPECT_EQ(p.size_keys[1].x, p.size_keys[1].y);
    EXPECT_NEAR(p.size[0], 2.0f, 1.0f + 1e-6f);
    EXPECT_FLOAT_EQ(p.size[1], 2.0f * p.size[0]);
    EXPECT_NEAR(particle_opacity(p), 0.8f, 0.2f + 1e-6f);
    // At age 10 the size is the birth size times the last key.
    const auto side = particle_size(p);
    EXPECT_FLOAT_EQ(side[0], p.size[0] * p.size_keys[1].x);
    sides.push_back(side[0]);
  }
  // Sides can run from 1 × 0.4 = 0.4 to 3 × 0.6 = 1.8, so a hundred particles with their own draws
  // spread well beyond 0.5.
  EXPECT_GT(*std::max_element(sides.begin(), sides.end()) - *std::min_element(sides.begin(), sides.end()), 0.5f);
  // The effect's own keys are left as they were.
  EXPECT_EQ(em.effect().beff.size_keys[1].x, 0.5f);
}

TEST(Particles, SortedFarthestFirstUnlessTheFileSaysNot) {
  for (const std::uint8_t unsorted : {std::uint8_t{0}, std::uint8_t{1}}) {
    Beff e = fountain(1.0f);
    e.motion_tracks[1] = {};
    // A non-zero value here keeps the quads in birth order.
    e.settings[5] = unsorted;
    e.spawns = {{0, {0, 0, 1.0f}, {}}, {0, {0, 0, -3.0f}, {}}, {0, {0, 0, 2.0f}, {}}};
    testing::FakeGpu gpu;
    gfx::Textures textures;
    Emitter em(e, textures.white(gpu), 1);
    // The eye at z = 10 looking down -z: z = -3 is the farthest.
    gfx::Frame looking;
    looking.view = glm::lookAt(glm::vec3(0, 0, 10), glm::vec3(0, 0, 0), glm::vec3(0, 1, 0));
    // refresh takes no camera, so this draw, made while there is nothing to show, is what hands
    // the emitter a view before the vertices are built.
    em.draw(looking, textures);
    run(em, 1);
    em.refresh(gpu);
    const auto& v = gpu.meshes.back().vertices;
    ASSERT_EQ(v.size(), 18u);
    // Six vertices make a quad, so every sixth one starts a new particle and its pivot tells
    // which. For z = -3, 1 and 2 the distances from the eye are 13, 9 and 8.
    const std::vector<float> depths = {v[0].pivot[2], v[6].pivot[2], v[12].pivot[2]};
    EXPECT_EQ(depths, unsorted ? std::vector<float>({1.0f, -3.0f, 2.0f}) : std::vector<float>({-3.0f, 1.0f, 2.0f}));
  }
}

TEST(Particles, QuadsFaceTheCameraBlended) {
  Beff e = fountain(2.0f);
  e.size_keys = {{0, 2.0f, 3.0f, 0.0f}};
  e.value_keys = {{0, 0.5f, 0.0f}};
  testing::FakeGpu gpu;
  gfx::Textures textures;
  Emitter em(e, textures.white(gpu), 1);
  gfx::Frame empty;
  // Refreshing and drawing before the first tick must work and add no mesh.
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
  // Half of the 2 by 3 size, to the lower left of the centre.
  EXPECT_EQ(v.offset, (std::array<float, 3>{-1.0f, -1.5f, 0.0f}));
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
  // The outer result tells a damaged file from success; the optional inside it is empty for a
  // folder without an effect.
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
  // Row 4, column 4 of an image 8 pixels wide, four bytes a pixel. 0x03FF sets full red and green
  // of five bits each, hence 255, 255, 0.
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

  // One folder holds a file but no particle file, the other is not there; neither counts as an
  // error.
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
  // badanim and badtex hold a readable particle file, so their errors come from the second file.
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
