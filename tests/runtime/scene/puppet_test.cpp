// Puppets loaded from character folders written in code, posed, and played by
// scenes through their model slots.
#include "runtime/scene/puppet.hpp"

#include <bit>

#include <fmt/format.h>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "runtime/scene/engine.hpp"
#include "runtime/scene/event.hpp"
#include "runtime/scene/scene_poses.hpp"
#include "runtime/world/particles.hpp"
#include "support/beff_writer.hpp"
#include "support/bmd0_writer.hpp"
#include "support/cfgbin_writer.hpp"
#include "support/fake_gpu.hpp"
#include "support/nitro_animation_writer.hpp"
#include "support/sb2_writer.hpp"
#include "support/skinned_model.hpp"
#include "support/table_store.hpp"
#include "support/tex0_writer.hpp"

namespace lumo::scene {
namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::size_t OBJECTS = 3;
constexpr std::uint32_t ALL_ABSENT = 0x4 | 0x80 | 0x400;

// An animation of the model's objects that keeps the rest pose.
Bytes still(std::string name, std::uint16_t frames) {
  test::Bca0Desc d{.name = std::move(name), .frames = frames};
  for (std::uint32_t k = 0; k < OBJECTS; ++k) d.records.push_back({.flags = k << 24 | ALL_ABSENT});
  return test::bca0_file({d});
}

Bytes timeline() {
  test::CfgBinWriter w;
  const auto row = [&](std::string_view name, float first, float last) {
    w.entry(102, {test::raw_str(w.string(name)), test::raw_float(first), test::raw_float(last), test::raw_float(1.0F)});
  };
  // Walk is cut from the body file, which its row spans.
  row("body", 0, 19);
  row("stand", 1, 9);
  row("walk", 10, 18);
  return w.build();
}

// The model: material "skin" (paletted texture) and "cloth" (direct colour).
Bytes model_file() {
  test::TextureDesc skin{.name = "skin", .format = 3, .texels = Bytes(32, 0)};
  test::TextureDesc cloth{.name = "cloth", .format = 7, .texels = Bytes(128, 0xFF)};
  return test::bmd0_file({test::skinned_model(OBJECTS, 40)},
                         {test::tex0_section({skin, cloth}, {{"skin_pl", {0x001F, 0x03E0}}})});
}

// A model of every kind of posing, with the same textures.
constexpr std::size_t VARIED_OBJECTS = 8;
Bytes varied_file() {
  test::TextureDesc skin{.name = "skin", .format = 3, .texels = Bytes(32, 0)};
  test::TextureDesc cloth{.name = "cloth", .format = 7, .texels = Bytes(128, 0xFF)};
  return test::bmd0_file({test::varied_model(VARIED_OBJECTS, 120)},
                         {test::tex0_section({skin, cloth}, {{"skin_pl", {0x001F, 0x03E0}}})});
}

// "in" fades the cloth's alpha: 31, 15, 0, 0.
Bytes fade_in() {
  test::Bma0Material m{.name = "cloth", .words = {0x20000000, 0x20000000, 0x20000000, 0x20000000, 0}};
  m.arrays[4] = "a";
  return test::bma0_file({{.name = "in", .frames = 4, .materials = {m}, .arrays = {{"a", {31, 15, 0, 0}}}}});
}

// The skin scrolls by half a texture along u.
Bytes scroll() {
  test::Bta0Material m{.name = "skin"};
  m.tracks[3] = {0x2000, 2048, {}};
  return test::bta0_file({{.name = "flow", .frames = 8, .materials = {m}}});
}

test::TableStore::Files folder() {
  return {{"data/chara_sub/s010.chr/s010.nsbmd", model_file()},
          {"data/chara_sub/s010.chr/body.nsbca", still("inner", 20)},
          {"data/chara_sub/s010.chr/stand.nsbca", still("stand", 9)},
          {"data/chara_sub/s010.chr/s010.bcfg", timeline()},
          {"data/chara_sub/s010.chr/in.nsbca", still("in", 4)},
          {"data/chara_sub/s010.chr/in.nsbma", fade_in()},
          {"data/chara_sub/s010.chr/flow.nsbta", scroll()},
          {"data/chara_sub/s010f03.chr/s010f03.nsbmd", model_file()},
          {"data/chara_sub/s011.chr/s011.nsbmd", varied_file()},
          {"data/chara_sub/s011.chr/in.nsbma", fade_in()},
          {"data/chara_sub/s011.chr/flow.nsbta", scroll()},
          {"data/event_crv/ev1_s010.chr/bow.nsbca", still("bow", 12)},
          {"data/pack_crv/enemy.gp2/m024.mon/m024.cchr/m024.nsbmd", model_file()},
          {"data/pack_crv/enemy.gp2/m024.mon/m024.cmot/attack.nsbca", still("attack", 6)}};
}

struct Models {
  test::TableStore store{folder()};
  lumo::testing::FakeGpu gpu;
  gfx::Textures textures;
  PuppetCache cache;
  PuppetLoader loader{store.assets(), gpu, textures, cache};
};

// The script `w` run as the scene `id` ("ev.stb", sections 0 to 2) in a world
// that reads these assets and puppets and keeps its sounds and progress.
struct ScriptRun {
  ScriptRun(const test::Sb2Writer& w, std::int32_t id, const Assets& assets, PuppetLoader& puppets)
      : ev(Event::from_script(formats::sb2::Script::parse(w.build()).value(), info(id), {}, {})) {
    world.sounds = &sounds;
    world.progress = &progress;
    world.assets = &assets;
    world.puppets = &puppets;
  }
  static EventInfo info(std::int32_t id) {
    EventInfo info;
    info.id = id;
    info.script = "ev.stb";
    info.sections = {0, 1, 2};
    return info;
  }
  // One step of the scene: what failed, if anything.
  core::Result<void> step() { return ev.update(world, game, false, false); }

  Event ev;
  std::vector<Sound> sounds;
  Progress progress;
  World world;
  formats::sb2::Variables game;
};

const glm::mat4 ID{1.0F};

TEST(Puppet, AFolderGivesItsMotionsGroupsAndTexturesOnce) {
  Models m;
  const auto p = Puppet::load(m.loader, "chara_sub/s010.chr");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->name, "s010");
  EXPECT_FALSE(p->monster);
  EXPECT_EQ(p->motion_names(), (std::vector<std::string>{"body", "in", "inner", "stand", "walk"}));
  EXPECT_EQ(p->motion("walk")->first, 10.0F);
  EXPECT_EQ(p->motion("nothing")->first, p->motion("stand")->first) << "the fall-back is stand";
  EXPECT_TRUE(p->has_motion("flow")) << "a material animation bears the name";
  EXPECT_EQ(p->motion("flow")->first, p->motion("stand")->first);
  const auto groups = p->posed("stand", 0.0F, true, ID);
  ASSERT_EQ(groups.size(), 2U);
  EXPECT_TRUE(p->tints(groups[0].texture)) << "the skin is paletted";
  EXPECT_FALSE(p->tints(groups[1].texture));
  const std::size_t registered = m.textures.size();

  // A second load shares the model: no texture is registered again, but it
  // has a motion table of its own.
  const auto again = Puppet::load(m.loader, "chara_sub/s010.chr");
  ASSERT_TRUE(again);
  EXPECT_EQ(m.textures.size(), registered);
  EXPECT_EQ(&again->model(), &p->model());
  EXPECT_NE(again->motions.get(), p->motions.get());
  EXPECT_EQ(m.cache.live(), 1U);
}

TEST(Puppet, VariantsMonstersAndMissingModels) {
  Models m;
  const auto variant = Puppet::load(m.loader, "chara_sub/s010f03.chr");
  ASSERT_TRUE(variant);
  EXPECT_EQ(variant->base(), "s010");
  EXPECT_TRUE(variant->motions->contains("walk")) << "the base character's motions";

  const auto monster = Puppet::load_monster(m.loader, "enemy/m024.mon");
  ASSERT_TRUE(monster);
  EXPECT_TRUE(monster->monster);
  EXPECT_EQ(monster->name, "m024");
  EXPECT_TRUE(monster->motions->contains("attack"));

  EXPECT_FALSE(Puppet::load(m.loader, "chara_sub/none.chr"));
  EXPECT_FALSE(Puppet::load(m.loader, "event_crv/ev1_s010.chr")) << "a folder without a model";

  for (const auto& [name, base] : std::vector<std::pair<std::string, std::string>>{
           {"s010f03", "s010"}, {"s010f3", "s010f3"}, {"s010g03", "s010g03"}, {"m024", "m024"}, {"", ""}})
    EXPECT_EQ(base_of(name), base) << name;
}

TEST(Puppet, SceneAnimationsAreSearchedOncePerName) {
  Models m;
  const auto p = Puppet::load(m.loader, "chara_sub/s010.chr");
  ASSERT_TRUE(p);
  p->find_anim(m.store.assets(), "bow");
  EXPECT_TRUE(p->motions->contains("bow"));
  p->find_anim(m.store.assets(), "dance");
  EXPECT_FALSE(p->motions->contains("dance"));
  EXPECT_TRUE(p->searched.contains("dance"));
}

TEST(Puppet, AMovesClosingAnimationIsSoughtInTheSceneFolders) {
  Models m;
  test::Sb2Writer w;
  w.section(1, "cast");
  w.function("cast")
      .push_int(200)
      .push_str("chara_sub/s010.chr")
      .push_int(-1)
      .engine(3)
      .push_int(202)
      .push_int(5)
      .push_int(-1)
      .push_int(0)
      .engine(4)
      .push_int(207)
      .push_int(5)
      .push_float(1)
      .push_float(0)
      .push_float(2)
      .push_int(0)
      .push_str("bow")
      .engine(7)
      .yield()
      .ret();
  // LUMO_TRACE says the loads and the searches.
  m.loader.trace = true;
  ScriptRun run(w, 7, m.store.assets(), m.loader);
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(run.step());
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("animation bow de s010 : event_crv/ev1_s010.chr (true)\n"), std::string::npos) << said;
  const Actor& a = run.ev.stage.actors.at(5);
  ASSERT_TRUE(a.puppet);
  EXPECT_TRUE(a.puppet->motions->contains("bow")) << "found in event_crv/ev1_s010.chr";
  EXPECT_EQ(a.anim, "bow");
  EXPECT_EQ(a.pos, glm::vec3(1, 0, 2));
}

TEST(Puppet, MaterialAnimationsFollowTheMotionName) {
  Models m;
  const auto p = Puppet::load(m.loader, "chara_sub/s010.chr");
  ASSERT_TRUE(p);
  // "in", named after a motion, plays only with it; "flow", named after no
  // motion, plays with every one.
  struct Row {
    std::string anim;
    float t;
    float cloth_alpha;
    float skin_u_shift;
  };
  const auto rest = p->posed_with(std::nullopt, "", 0.0F, true, ID);
  ASSERT_EQ(rest.size(), 2U);
  const float opaque = rest[1].vertices[0].color[3];
  for (const Row& r : {Row{"in", 1.0F, 15.0F / 31.0F, 0.5F}, Row{"in", 9.0F, 15.0F / 31.0F, 0.5F},
                       Row{"walk", 1.0F, opaque, 0.5F}, Row{"", 1.0F, opaque, 0.0F}}) {
    const auto g = p->posed_with(std::nullopt, r.anim, r.t, true, ID);
    ASSERT_EQ(g.size(), 2U) << r.anim;
    EXPECT_FLOAT_EQ(g[1].vertices[0].color[3], r.cloth_alpha) << r.anim << " " << r.t;
    if (r.cloth_alpha < 1.0F) {
      EXPECT_TRUE(g[1].blend) << r.anim;
    }
    EXPECT_FLOAT_EQ(g[0].vertices[0].uv[0] - rest[0].vertices[0].uv[0], r.skin_u_shift) << r.anim;
  }
  // A non-finite time reads as frame 0; a mirrored transform turns the faces.
  EXPECT_FLOAT_EQ(p->posed_with(std::nullopt, "in", NAN, false, ID)[1].vertices[0].color[3], 1.0F);
  const auto mirrored = p->posed("stand", 0.0F, true, glm::scale(ID, {-1.0F, 1.0F, 1.0F}));
  ASSERT_EQ(mirrored.size(), 2U);
  for (std::size_t k = 0; k < 2; ++k)
    EXPECT_EQ(mirrored[k].faces, gfx::Faces::of_material(p->model().asset.model.materials[k], true));
}

// Every bit of a pose: textures, blending, faces and each vertex's floats.
std::uint64_t digest(const std::vector<Posed>& groups) {
  std::uint64_t h = 14695981039346656037ULL;
  const auto mix = [&](std::uint64_t v) {
    for (int i = 0; i < 8; ++i, v >>= 8) h = (h ^ (v & 0xFF)) * 1099511628211ULL;
  };
  for (const Posed& g : groups) {
    mix(g.texture);
    mix(g.blend ? 1 : 0);
    mix(g.faces.value);
    mix(g.vertices.size());
    for (const gfx::MeshVertex& v : g.vertices) {
      const auto floats = std::bit_cast<std::array<std::uint32_t, sizeof(gfx::MeshVertex) / 4>>(v);
      for (const std::uint32_t f : floats) mix(f);
    }
  }
  return h;
}

// The bones of the varied model at time t: each turned and moved its own way.
std::vector<glm::mat4> bent(const Puppet& p, float t) {
  std::vector<glm::mat4> out;
  const auto& objects = p.model().asset.model.objects;
  for (std::size_t k = 0; k < objects.size(); ++k) {
    const float f = static_cast<float>(k + 1);
    const glm::vec3 axis = k % 3 == 0 ? glm::vec3{1, 0, 0} : k % 3 == 1 ? glm::vec3{0, 1, 0} : glm::vec3{0.6F, 0, 0.8F};
    out.push_back(glm::translate(glm::rotate(objects[k].local, 0.13F * t * f, axis), {0.01F * t, 0, -0.02F * f}));
  }
  return out;
}

// Posing a skinned model frame after frame gives, bit for bit, the groups
// the posing of every shape's display list gave when this test was written.
TEST(Puppet, PosesStayBitForBitWhatTheyWere) {
  Models m;
  const auto p = Puppet::load(m.loader, "chara_sub/s011.chr");
  ASSERT_TRUE(p);
  const glm::mat4 placed = glm::scale(glm::rotate(glm::translate(ID, {3, -1, 2}), 0.7F, {0, 1, 0}), {0.4F, 0.5F, 0.4F});
  const glm::mat4 mirrored = glm::scale(placed, {-1, 1, 1});
  struct Row {
    const char* anim;
    float t;
    bool rest;
    bool mirror;
    std::uint64_t want;
  };
  const Row rows[] = {
      {"", 0.0F, true, false, 0x5fad0d89f02d10b6ULL},       {"", 2.5F, false, false, 0xf9aac71179e5a407ULL},
      {"flow", 3.0F, false, false, 0x3f65c78cc38f8c55ULL},  {"in", 1.0F, false, true, 0xf7345efe570d67d1ULL},
      {"in", 2.0F, false, false, 0xe1472f4d0b6066f8ULL},    {"stand", 7.25F, false, true, 0x3ddc0bc4b7956ce2ULL},
      {"flow", 40.0F, false, false, 0x2f7e73fb35f7e83aULL}, {"", 0.0F, false, false, 0x63d5a303e55fb670ULL},
  };
  // Twice over, so that buffers kept from a pose cannot leak into the
  // next, and into groups kept from row to row as the stage keeps them.
  std::vector<Posed> kept;
  for (int round = 0; round < 2; ++round) {
    for (const Row& r : rows) {
      const auto locals = bent(*p, r.t);
      const auto given = r.rest ? std::nullopt : std::optional(std::span<const glm::mat4>(locals));
      const auto groups = p->posed_with(given, r.anim, r.t, true, r.mirror ? mirrored : placed);
      p->posed_with_into(kept, given, r.anim, r.t, true, r.mirror ? mirrored : placed);
      EXPECT_EQ(digest(kept), r.want) << r.anim << " " << r.t << " into kept groups";
      ASSERT_EQ(groups.size(), 2U) << r.anim << " " << r.t;
      // The fixture reaches what it is meant to: lit normals, both kinds of billboard.
      const auto any = [&](auto&& f) {
        return std::ranges::any_of(groups, [&](const Posed& g) { return std::ranges::any_of(g.vertices, f); });
      };
      EXPECT_TRUE(any([](const gfx::MeshVertex& v) { return v.normal != std::array<float, 3>{}; }));
      EXPECT_TRUE(any([](const gfx::MeshVertex& v) { return v.pivot[3] == 1.0F; }));
      EXPECT_TRUE(any([](const gfx::MeshVertex& v) { return v.pivot[3] == 2.0F; }));
      EXPECT_EQ(digest(groups), r.want) << fmt::format("{:#x}", digest(groups)) << " " << r.anim << " " << r.t;
    }
  }
}

// A scene that loads the folder into slot -1, casts it as actor 5, places
// it, plays "walk", then drops the slot.
TEST(Puppet, AScenePlaysAModelFromItsSlot) {
  Models m;
  test::Sb2Writer w;
  w.section(1, "cast");
  w.function("cast")
      .push_int(200)
      .push_str("chara_sub/s010.chr")
      .push_int(-1)
      .engine(3)
      .push_int(202)
      .push_int(5)
      .push_int(-1)
      .push_int(0)
      .engine(4)
      .push_int(206)
      .push_int(5)
      .push_float(1)
      .push_float(0)
      .push_float(2)
      .engine(5)
      .push_int(210)
      .push_int(5)
      .push_str("walk")
      .push_int(0)
      .engine(4)
      .push_int(228)
      .push_int(-1)
      .push_int(-2)
      .engine(3)
      .push_int(212)
      .push_int(-1)
      .engine(2)
      .yield()
      .ret();
  ScriptRun run(w, 7, m.store.assets(), m.loader);
  ASSERT_TRUE(run.step());
  ASSERT_TRUE(run.step());
  const Actor& a = run.ev.stage.actors.at(5);
  EXPECT_EQ(a.body.kind, BodyKind::Model);
  ASSERT_TRUE(a.puppet);
  EXPECT_TRUE(a.placed);
  EXPECT_EQ(a.anim, "walk");
  EXPECT_FALSE(run.ev.stage.slots.contains(-1));
  EXPECT_TRUE(run.ev.stage.slots.contains(-2)) << "the copy keeps the model";

  const auto poses = pose_actors(run.ev.stage, 1.0F, 1.0F);
  ASSERT_EQ(poses.size(), 1U);
  EXPECT_EQ(poses[0].actor, 5);
  EXPECT_EQ(poses[0].groups.size(), 2U);
  SceneMeshes meshes;
  meshes.update(m.gpu, poses);
  gfx::Frame frame;
  meshes.append(frame, m.textures);
  EXPECT_EQ(frame.meshes.size(), 2U);
  // The next frame reuses the meshes.
  meshes.update(m.gpu, pose_actors(run.ev.stage, 1.0F, 0.5F));
  EXPECT_EQ(meshes.meshes(), 2U);
  EXPECT_EQ(m.gpu.meshes.size(), 2U);
}

// A folder's particle effect goes with its slot's model: the actors cast from
// that slot carry their own running instance, placed where they are shown.
TEST(Puppet, ASlotsParticleEffectFollowsTheActorsCastFromIt) {
  test::TableStore::Files files = folder();
  formats::Beff fountain;
  fountain.rate = {{0, 2.0F}};
  fountain.settings[0] = 250;  // long-lived, still
  files["data/chara_sub/s010.chr/glow.beff"] = test::beff_file(fountain);
  files["data/chara_sub/s011.chr/broken.beff"] = {1, 2, 3};
  test::TableStore store{files};
  lumo::testing::FakeGpu gpu;
  gfx::Textures textures;
  PuppetCache cache;
  PuppetLoader loader{store.assets(), gpu, textures, cache};

  test::Sb2Writer w;
  w.section(1, "cast");
  const auto cast = [&w](std::string_view folder, std::int32_t slot, std::int32_t actor) {
    w.push_int(200).push_str(std::string(folder)).push_int(slot).engine(3);
    w.push_int(202).push_int(actor).push_int(slot).push_int(0).engine(4);
    w.push_int(206).push_int(actor).push_float(1).push_float(0).push_float(2).engine(5);
  };
  w.function("cast");
  cast("chara_sub/s010.chr", -1, 5);
  cast("chara_sub/s010f03.chr", -3, 6);
  cast("chara_sub/s011.chr", -4, 7);
  w.yield().ret();
  ScriptRun run(w, 7, store.assets(), loader);
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(run.step());
  ASSERT_TRUE(run.step());
  const std::string told = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(run.ev.stage.emitters.contains(-1));
  EXPECT_FALSE(run.ev.stage.emitters.contains(-3)) << "a folder without an effect";
  // A damaged effect is told; its model plays on without particles.
  EXPECT_NE(told.find("scène : effet data/chara_sub/s011.chr/broken.beff : fichier de particules invalide: "),
            std::string::npos)
      << told;
  EXPECT_FALSE(run.ev.stage.emitters.contains(-4));
  EXPECT_TRUE(run.ev.stage.slots.contains(-4));
  EXPECT_FALSE(run.ev.stage.actors.at(7).particles);
  ASSERT_TRUE(run.ev.stage.actors.at(5).particles);
  EXPECT_FALSE(run.ev.stage.actors.at(6).particles);

  // Three ticks: two particles a tick, born where actor 5 stands.
  for (int k = 0; k < 3; ++k) step_particles(run.ev.stage, 2.0F, 1.0F, world::PARTICLE_TICK, gpu);
  const auto& born = run.ev.stage.actors.at(5).particles->particles();
  ASSERT_EQ(born.size(), 6U);
  for (const world::Particle& p : born) {
    EXPECT_NEAR(p.position[0], 1.0F, 1e-4F);
    EXPECT_NEAR(p.position[2], 2.0F, 1e-4F);
  }
  gfx::Frame frame;
  append_particles(run.ev.stage, frame, textures);
  EXPECT_EQ(frame.meshes.size(), 1U);
  // A hidden actor's effect neither runs nor draws.
  run.ev.stage.actors.at(5).visible = false;
  step_particles(run.ev.stage, 2.0F, 1.0F, world::PARTICLE_TICK, gpu);
  EXPECT_EQ(run.ev.stage.actors.at(5).particles->particles().size(), 6U);
  gfx::Frame hidden;
  append_particles(run.ev.stage, hidden, textures);
  EXPECT_TRUE(hidden.meshes.empty());
  // On a carrier that is hidden, the effect is not drawn either; it shows
  // again with its carrier.
  Actor& piece = run.ev.stage.actors.at(5);
  piece.visible = true;
  piece.attached = std::pair{6, std::string("hand")};
  run.ev.stage.actors.at(6).visible = false;
  gfx::Frame carried_hidden;
  append_particles(run.ev.stage, carried_hidden, textures);
  EXPECT_TRUE(carried_hidden.meshes.empty());
  run.ev.stage.actors.at(6).visible = true;
  gfx::Frame carried_shown;
  append_particles(run.ev.stage, carried_shown, textures);
  EXPECT_EQ(carried_shown.meshes.size(), 1U);
}

TEST(Puppet, ScenesCastByKindAndGiveBackTheMotionsTheyAdded) {
  Models m;
  test::Sb2Writer w;
  w.section(1, "cast");
  w.function("cast");
  // The hero's table gains the folder's motions (229), saved first.
  w.push_int(229).push_str("chara_sub/s010.chr").push_int(0).engine(3);
  // Kind 0: the hero as actor 30; kinds 4 and 5: the map's characters 7 and 8.
  w.push_int(566).push_int(0).push_int(30).engine(3);
  w.push_int(566).push_int(4).push_int(7).push_int(20).engine(4);
  w.push_int(566).push_int(5).push_int(8).push_int(21).engine(4);
  w.push_int(566).push_int(5).push_int(99).push_int(22).engine(4);
  // The map's character 9 bears a model's name but looks like a sprite.
  w.push_int(566).push_int(4).push_int(9).push_int(23).engine(4);
  w.push_int(545).push_int(21).push_float(2).engine(3);
  w.yield();
  w.push_int(230).push_int(0).engine(2);
  w.push_int(546).push_int(21).engine(2);
  w.yield().ret();
  ScriptRun run(w, 0, m.store.assets(), m.loader);
  std::vector<map::npc::Placement> npcs(3);
  npcs[0].id = 7;
  npcs[0].name = "s010";
  npcs[0].position = {3, 0, 4};
  npcs[1].id = 8;
  npcs[2].id = 9;
  npcs[2].name = "s010";
  const std::vector<bool> models{true, false, false};
  run.world.npcs = &npcs;
  run.world.npc_models = &models;
  run.world.hero_motions = std::make_shared<lumo::event::MotionMap>();
  run.world.hero_bones = OBJECTS;
  run.world.hero_place = {{1, 0, 2}, 0.5F};
  ASSERT_TRUE(run.step());
  const Stage& st = run.ev.stage;
  EXPECT_TRUE(run.world.hero_motions->contains("walk"));
  EXPECT_EQ(st.actors.at(30).body.kind, BodyKind::Hero);
  EXPECT_EQ(st.actors.at(30).pos, glm::vec3(1, 0, 2));
  EXPECT_EQ(st.party.at(0), 30);
  // A named character plays as its model and leaves the map while it acts.
  EXPECT_EQ(st.actors.at(20).body.kind, BodyKind::Model);
  EXPECT_TRUE(st.actors.at(20).puppet);
  EXPECT_EQ(st.actors.at(20).pos, glm::vec3(3, 0, 4));
  EXPECT_EQ(st.hidden, std::vector<std::int32_t>{7});
  EXPECT_EQ(st.actors.at(21).body, (Body{BodyKind::Npc, 1}));
  EXPECT_FALSE(st.actors.contains(22)) << "no character with that placement";
  EXPECT_EQ(st.actors.at(23).body, (Body{BodyKind::Npc, 2})) << "a sprite villager plays as itself";
  EXPECT_EQ(st.actors.at(21).gait, 2.0F);

  ASSERT_TRUE(run.step());
  EXPECT_TRUE(run.world.hero_motions->empty()) << "230 gives the saved table back";
  EXPECT_FALSE(run.ev.stage.motion_base.contains(0));
  EXPECT_FALSE(run.ev.stage.actors.at(21).gait);
}

}  // namespace
}  // namespace lumo::scene
