// The fighters' models on the battle's stage: the foes' monster models by
// species, their height, the posing arithmetic and the stage's meshes.
#include "runtime/battle/draw/battle_stage.hpp"

#include <bit>
#include <cmath>
#include <map>
#include <optional>
#include <set>

#include <fmt/format.h>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "config/language.hpp"
#include "runtime/battle/draw/fighter_models.hpp"
#include "support/battle_fixture.hpp"
#include "support/beff_writer.hpp"
#include "support/bmd0_writer.hpp"
#include "support/chara_writer.hpp"
#include "support/fake_gpu.hpp"
#include "support/nitro_writer.hpp"
#include "support/sample_models.hpp"
#include "support/skinned_model.hpp"
#include "support/table_store.hpp"
#include "support/tex0_writer.hpp"

namespace lumo::battle {
namespace {

using test::TableStore;

// Rats (species 12) have a model 10 units high; bats (species 40) have none.
TableStore::Files monster_files() { return test::monster_model_files("m012", 6.0F, 10.0F, {31, 0, 0}); }

scene::Posed group_of(std::initializer_list<float> heights) {
  scene::Posed g;
  for (const float y : heights) g.vertices.push_back(gfx::MeshVertex::make({0, y, 0}, {}, {}, {1, 1, 1, 1}));
  return g;
}

TEST(FighterModels, NamesAndHeights) {
  EXPECT_EQ(foe_model_name(5), "enemy/m005.mon");
  EXPECT_EQ(foe_model_name(1234), "enemy/m1234.mon");

  struct Case {
    std::vector<std::vector<float>> groups;
    float height;
  };
  const Case cases[] = {
      {{}, EMPTY_FOE_HEIGHT},                   // no group
      {{{}}, EMPTY_FOE_HEIGHT},                 // a group without vertices
      {{{0.0F, 0.1F}}, MIN_FOE_HEIGHT},         // too flat
      {{{0.5F, 1.0F}, {2.5F}}, 2.0F},           // over every group
      {{{0.0F, NAN, INFINITY, 0.75F}}, 0.75F},  // broken vertices are not counted
  };
  for (const Case& c : cases) {
    std::vector<scene::Posed> groups;
    for (const auto& ys : c.groups) {
      scene::Posed g;
      for (const float y : ys) g.vertices.push_back(gfx::MeshVertex::make({0, y, 0}, {}, {}, {1, 1, 1, 1}));
      groups.push_back(std::move(g));
    }
    EXPECT_FLOAT_EQ(posed_height(groups), c.height);
  }
}

TEST(FighterModels, MotionFramesNeverStallNorBreak) {
  struct Case {
    float ticks;
    float speed;
    float frame;
  };
  const Case cases[] = {
      {20.0F, 0.5F, 10.0F}, {20.0F, 0.0F, 0.2F},                        // a speed of 0 plays at the slowest speed
      {20.0F, -3.0F, 0.2F}, {20.0F, NAN, 5.0F},                         // the default speed
      {NAN, 1.0F, 0.0F},    {-4.0F, 1.0F, 0.0F}, {3e38F, 1e10F, 0.0F},  // an overflow starts the motion over
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(motion_frame(c.ticks, c.speed), c.frame) << c.ticks << " " << c.speed;
}

TEST(FighterModels, MatricesAndFading) {
  // Foes never turn; the party turns to face them.
  const glm::vec4 foot = foe_matrix({1, 2, 3}, 0.5F) * glm::vec4(0, 0, 2, 1);
  EXPECT_EQ(glm::vec3(foot), glm::vec3(1, 2, 4));
  const glm::vec4 front = party_matrix({0, 0, 4.5F}, PARTY_FACING, 1.0F) * glm::vec4(0, 0, 1, 1);
  EXPECT_NEAR(front.z, 3.5F, 1e-5F);
  const glm::vec4 unturned = party_matrix({0, 0, 0}, NAN, 1.0F) * glm::vec4(0, 0, 1, 1);
  EXPECT_EQ(glm::vec3(unturned), glm::vec3(0, 0, 1));

  std::vector<scene::Posed> groups{group_of({0, 1}), group_of({2})};
  EXPECT_FALSE(fade_groups(groups, 1.0F)) << "opaque groups stay in the opaque pass";
  EXPECT_FALSE(fade_groups(groups, NAN));
  EXPECT_EQ(groups[0].vertices[0].color[3], 1.0F);
  EXPECT_TRUE(fade_groups(groups, 0.5F));
  for (const scene::Posed& g : groups) {
    EXPECT_TRUE(g.blend);
    for (const gfx::MeshVertex& v : g.vertices) EXPECT_EQ(v.color[3], 0.5F);
  }
}

struct Loader {
  TableStore store{monster_files()};
  testing::FakeGpu gpu;
  gfx::Textures textures;
  scene::PuppetCache cache;
  scene::PuppetLoader loader{store.assets(), gpu, textures, cache};
};

TEST(FoeModels, LoadedOncePerSpeciesWhetherTheyLoadOrNot) {
  Loader l;
  const auto rat = load_foe_model(l.loader, "enemy/m012.mon", 0.1F);
  ASSERT_TRUE(rat) << rat.error().message();
  EXPECT_NEAR(rat->height, 1.0F, 1e-4F) << "10 units at a scale of 0.1";
  EXPECT_TRUE(rat->puppet->monster);
  EXPECT_TRUE(rat->puppet->motions->contains("attack1a"));
  const auto none = load_foe_model(l.loader, "enemy/m040.mon", 0.1F);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().message(), "modèle enemy/m040.mon introuvable");

  FoeModels models;
  std::string err;
  const FoeModel* first = models.get(l.loader, 12, 0.1F, &err);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(models.get(l.loader, 12, 0.1F, &err), first) << "the foes of a species share one model";
  EXPECT_EQ(models.get(l.loader, 40, 0.1F, &err), nullptr);
  EXPECT_EQ(err, "modèle enemy/m040.mon introuvable");
  err.clear();
  EXPECT_EQ(models.get(l.loader, 40, 0.1F, &err), nullptr);
  EXPECT_EQ(err, "") << "a missing model is said once";
  EXPECT_EQ(models.loaded(), 2U);
}

std::unique_ptr<Battle> rats_and_a_bat(const test::FixtureData& data) {
  BattleSetup setup;
  setup.hooks.seed = 7;
  setup.diagnostics = [](std::string_view) {};
  auto b = Battle::encounter(data, {{12, 2}, {40, 1}}, test::hero_fighter(), std::move(setup));
  EXPECT_TRUE(b) << b.error().message();
  return b ? std::move(*b) : nullptr;
}

TEST(BattleStage, TheFightersAreThePartyThenTheFoesStillSeen) {
  const test::FixtureData data;
  const auto battle = rats_and_a_bat(data);
  ASSERT_TRUE(battle);
  auto fighters = stage_fighters(*battle);
  ASSERT_EQ(fighters.size(), 4U);
  EXPECT_EQ(fighters[0].who, who::hero());
  EXPECT_FLOAT_EQ(fighters[0].facing, PARTY_FACING);
  const std::uint32_t species[] = {12, 12, 40};
  for (std::size_t i = 0; i < 3; ++i) {
    const StageFighter& f = fighters[i + 1];
    EXPECT_EQ(f.who, who::foe(i));
    EXPECT_EQ(f.species, species[i]);
    EXPECT_EQ(f.motion, "appear") << "foes come in with their appearing motion";
    EXPECT_TRUE(f.once);
    EXPECT_EQ(f.place, battle->foe_body(i).position);
  }
  battle->core().state.foes[1].hidden = true;
  fighters = stage_fighters(*battle);
  ASSERT_EQ(fighters.size(), 3U);
  EXPECT_EQ(fighters[2].who, who::foe(2));
}

TEST(BattleStage, FoesWithAModelArePosedAndTheOthersAreBlocks) {
  const test::FixtureData data;
  const auto battle = rats_and_a_bat(data);
  ASSERT_TRUE(battle);
  TableStore store(monster_files());
  testing::FakeGpu gpu;
  gfx::Textures textures;
  BattleStage stage;
  const Vec3 origin{10.0F, 1.0F, -2.0F};
  std::string err;
  stage.prepare(gpu, textures, store.assets(), *battle, origin, {}, &err);
  EXPECT_EQ(err, "modèle enemy/m040.mon introuvable");
  EXPECT_EQ(stage.foe_species(), 2U);
  EXPECT_EQ(stage.foe_meshes().shown(), 2U) << "one mesh per rat";
  EXPECT_EQ(stage.block_vertices(), 2U * 36U) << "the hero without a model and the bat";

  // Each rat's mesh stands on its place on the moved stage, at the characters' scale.
  const float high = 10.0F * hero::hero_scale();
  for (std::size_t i = 0; i < 2; ++i) {
    const auto& mesh = gpu.meshes.at(i).vertices;  // made before the blocks' mesh
    ASSERT_FALSE(mesh.empty());
    float top = -1e9F;
    float bottom = 1e9F;
    for (const gfx::MeshVertex& v : mesh) {
      top = std::max(top, v.position[1]);
      bottom = std::min(bottom, v.position[1]);
      EXPECT_NEAR(v.position[2], battle->foe_body(i).position[2] + origin[2], 0.5F);
    }
    EXPECT_NEAR(bottom, battle->foe_body(i).position[1] + origin[1], 1e-4F);
    EXPECT_NEAR(top - bottom, high, 1e-4F);
  }

  gfx::Frame frame;
  stage.draw(frame, textures);
  ASSERT_EQ(frame.meshes.size(), 3U);
  EXPECT_FALSE(frame.meshes[0].blend);

  // The next frame writes the same meshes again; a hidden rat leaves its mesh empty.
  const std::size_t meshes = gpu.meshes.size();
  battle->core().state.foes[0].hidden = true;
  err.clear();
  stage.prepare(gpu, textures, store.assets(), *battle, origin, {}, &err);
  EXPECT_EQ(err, "") << "nothing is loaded again";
  EXPECT_EQ(gpu.meshes.size(), meshes);
  EXPECT_EQ(stage.foe_meshes().shown(), 1U);
  frame.meshes.clear();
  stage.draw(frame, textures);
  EXPECT_EQ(frame.meshes.size(), 2U);
}

// Every bit of the foes' meshes of the last prepare.
std::uint64_t foe_digest(const testing::FakeGpu& gpu, const BattleStage& stage) {
  std::uint64_t h = 14695981039346656037ULL;
  const auto mix = [&](std::uint64_t v) {
    for (int i = 0; i < 8; ++i, v >>= 8) h = (h ^ (v & 0xFF)) * 1099511628211ULL;
  };
  stage.foe_meshes().each([&](const gfx::Mesh& mesh, gfx::TexId texture, bool blend) {
    mix(texture);
    mix(blend ? 1 : 0);
    mix(mesh.faces.value);
    mix(mesh.count);
    const auto& vertices = gpu.meshes.at(mesh.handle - 1).vertices;
    for (std::size_t i = 0; i < mesh.count; ++i) {
      const auto floats = std::bit_cast<std::array<std::uint32_t, sizeof(gfx::MeshVertex) / 4>>(vertices.at(i));
      for (const std::uint32_t f : floats) mix(f);
    }
  });
  return h;
}

// The stage writes, bit for bit, the foes' meshes it wrote when this test
// was written: two rats sharing one pose and a bat of a model of every kind
// of posing (billboards among them), frame after frame, a rat hidden and
// shown again.
TEST(BattleStage, FoeMeshesStayBitForBitWhatTheyWere) {
  const test::FixtureData data;
  const auto battle = rats_and_a_bat(data);
  ASSERT_TRUE(battle);
  auto files = monster_files();
  const test::TextureDesc skin{.name = "skin", .format = 7, .texels = std::vector<std::uint8_t>(128, 0x33)};
  files["data/pack_crv/enemy.gp2/m040.mon/m040.cchr/m040.nsbmd"] =
      test::bmd0_file({test::varied_model(6, 90)}, {test::tex0_section({skin}, {})});
  TableStore store(files);
  testing::FakeGpu gpu;
  gfx::Textures textures;
  BattleStage stage;
  const Vec3 origin{10.0F, 1.0F, -2.0F};
  const std::uint64_t want[] = {0x26a9a074107602caULL, 0x26a9a074107602caULL, 0x8376a386c4ad329dULL,
                                0x26a9a074107602caULL};
  for (std::size_t frame = 0; frame < 4; ++frame) {
    battle->core().state.foes[0].hidden = frame == 2;
    stage.prepare(gpu, textures, store.assets(), *battle, origin, {}, 0.25F, {});
    EXPECT_EQ(foe_digest(gpu, stage), want[frame]) << fmt::format("{:#x}", foe_digest(gpu, stage)) << " frame " << frame
                                                   << " meshes " << stage.foe_meshes().shown();
  }
}

// The hero's plain blow at the second rat, as the battle's own events play
// it: the stage draws him running up to the rat, short of it by the blow's
// stand-off, and back home, on the stage's ground.
TEST(BattleStage, APlainBlowCarriesTheHeroToItsTargetAndBack) {
  const test::FixtureData data;
  const auto battle = rats_and_a_bat(data);
  ASSERT_TRUE(battle);
  test::play_out(*battle);
  ASSERT_EQ(battle->phase(), Phase::TopMenu);
  const Vec3 home = battle->party_body(who::hero()).position;
  const Vec3 rat = battle->foe_body(1).position;
  // Combattre, Attaquer, the second rat.
  for (const BattleInput& key : {BattleInput{.confirm = true}, BattleInput{.confirm = true}, BattleInput{.down = true},
                                 BattleInput{.confirm = true}})
    battle->update(key, 0.0F);
  ASSERT_EQ(battle->phase(), Phase::Playing);

  const GroundAt ground = [](float, float) { return std::optional(0.25F); };
  const auto drawn = [&] {
    const std::vector<StageFighter> fighters = stage_fighters(*battle);
    EXPECT_EQ(fighters.front().who, who::hero());
    return on_ground(fighters.front().place, ground);
  };
  const Vec3 strike{rat[0], 0.25F, rat[2] + 1.6F};
  bool at_rat = false;
  bool on_the_way = false;
  for (int frame = 0; frame < 600 && battle->phase() == Phase::Playing; ++frame) {
    battle->update(BattleInput{}, 1.0F / 30.0F);
    const Vec3 at = drawn();
    EXPECT_NEAR(at[1], 0.25F, 1e-4F) << "on the stage's ground";
    const float off = std::hypot(at[0] - strike[0], at[2] - strike[2]);
    at_rat = at_rat || off < 1e-3F;
    on_the_way = on_the_way || (off > 0.1F && std::hypot(at[0] - home[0], at[2] - home[2]) > 0.1F);
  }
  EXPECT_TRUE(at_rat) << "at the rat, short by the blow's stand-off";
  EXPECT_TRUE(on_the_way);
  const Vec3 back = drawn();
  EXPECT_NEAR(back[0], home[0], 1e-4F) << "home again";
  EXPECT_NEAR(back[2], home[2], 1e-4F);
}

// A rat's show starts the built-in status effect 25 on itself, holds it
// for 300 ms and cuts it: the stage draws its model (read from the
// "bin/btarc.nsarc/" fallback folder) and its particles while it plays; a
// battle built with LUMO_DEBUG_BATTLE tells where the particles start.
TEST(BattleStage, AShowsEffectIsDrawnWithItsModelAndParticles) {
  test::FixtureData data;
  data.foe_shows[12] = test::show_of({test::show_command(21, {test::show_int(25), test::show_int(26)}),
                                      test::show_command(8, {test::show_real(300.0F)}),
                                      test::show_command(40, {test::show_int(26)}), test::show_command(11)});
  std::vector<std::string> events;
  BattleSetup setup = test::fixture_setup(events, 7, true);
  setup.hooks.debug = true;
  auto made = Battle::encounter(data, {{12, 3}}, test::hero_fighter(), std::move(setup));
  ASSERT_TRUE(made);
  Battle& battle = **made;
  EXPECT_TRUE(battle.known_effects().contains("effect/ex0910.chr"));

  TableStore::Files files = monster_files();
  const std::string dir = "data/bin/btarc.nsarc/ex0910.chr";
  files[dir + "/ex0910.nsbmd"] = test::upright_model({"root"}, 4.0F, 4.0F, {31, 31, 0});
  files[dir + "/0.nsbca"] = test::still_animation("0", 1);
  formats::Beff sparks;
  sparks.rate = {{0, 2.0F}};
  sparks.settings[0] = 100;  // lifetime
  files[dir + "/ex0910.beff"] = test::beff_file(sparks);
  // The sparks' own texture: a red disc.
  files[dir + "/ex0910.nsbtx"] =
      test::nitro_file("BTX0", {test::tex0_section({test::disc_texture("spark", 0, 0x001F)}, {})});
  TableStore store(std::move(files));
  testing::FakeGpu gpu;
  gfx::Textures textures;
  BattleStage stage;
  const float dt = 1.0F / 30.0F;
  // The blows' built-in marks (hit sparks) start effects of their own, whose
  // folders this cartridge lacks: only those are said missing.
  const std::string show_effect = "effect/ex0910.chr";
  std::set<std::string> names;
  const auto shows = [&] {
    std::size_t n = 0;
    for (const SceneEffect& e : battle.scene_effects().list()) {
      names.insert(e.name);
      if (e.name == show_effect) ++n;
    }
    return n;
  };
  bool drawn = false;
  std::uint64_t serial = 0;
  std::size_t frames = 0;
  ::testing::internal::CaptureStderr();
  for (; frames < 3000 && !drawn; ++frames) {
    battle.update(BattleInput{}, dt);
    std::string err;
    stage.prepare(gpu, textures, store.assets(), battle, {0, 0, 0}, {}, dt, {}, &err);
    EXPECT_EQ(err.find("ex0910"), std::string::npos) << err;
    if (shows() == 0) continue;
    drawn = true;
    for (const SceneEffect& e : battle.scene_effects().list())
      if (e.name == show_effect) serial = e.serial;
    EXPECT_EQ(stage.effects().models_shown(), 1U);
    EXPECT_EQ(stage.effects().emitters(), 1U);
  }
  const std::string told = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(drawn) << "a rat's blow plays its show";
  EXPECT_NE(told.find("combat : particules effect/ex0910.chr (sur Foe("), std::string::npos) << told;
  // The effect's particles rise over the frames it plays.
  for (int i = 0; i < 3; ++i) {
    battle.update(BattleInput{}, dt);
    stage.prepare(gpu, textures, store.assets(), battle, {0, 0, 0}, {}, dt, {});
    (void)shows();
  }
  gfx::Frame frame;
  stage.draw(frame, textures);
  EXPECT_FALSE(frame.meshes.empty());
  // The particles are drawn blended with the effect's red disc.
  const auto red_disc = [&](const gfx::MeshDraw& d) {
    const auto& rgba = gpu.texture(d.texture->handle).rgba;
    return d.blend && rgba.size() == 8U * 8U * 4U && rgba[(4 * 8 + 4) * 4] == 255 && rgba[(4 * 8 + 4) * 4 + 1] == 0 &&
           rgba[3] == 0;
  };
  EXPECT_EQ(std::count_if(frame.meshes.begin(), frame.meshes.end(), red_disc), 1);
  // Cut after 300 ms and gone half a second later, its emitter with it
  // (the next rat's blow may have started its own).
  for (int i = 0; i < 30; ++i) {
    battle.update(BattleInput{}, dt);
    stage.prepare(gpu, textures, store.assets(), battle, {0, 0, 0}, {}, dt, {});
    (void)shows();
  }
  EXPECT_EQ(battle.scene_effects().find(serial), nullptr);
  EXPECT_EQ(stage.effects().emitters(), shows());
  // Every effect the shows may start is read once, before it is needed.
  std::set<std::string> read(battle.known_effects().begin(), battle.known_effects().end());
  read.insert(names.begin(), names.end());
  EXPECT_EQ(stage.effects().folders(), read.size()) << "each folder is read once";
}

// An effect whose folder the cartridge lacks is left out; a developer who
// builds the battle with LUMO_DEBUG_BATTLE is told once.
TEST(BattleStage, AMissingEffectIsToldOnlyWhenTheBattleIsDebugged) {
  for (const bool debug : {false, true}) {
    test::FixtureData data;
    data.foe_shows[12] = test::show_of({test::show_command(21, {test::show_int(25), test::show_int(26)}),
                                        test::show_command(8, {test::show_real(300.0F)}), test::show_command(11)});
    std::vector<std::string> events;
    BattleSetup setup = test::fixture_setup(events, 7, true);
    setup.hooks.debug = debug;
    auto made = Battle::encounter(data, {{12, 3}}, test::hero_fighter(), std::move(setup));
    ASSERT_TRUE(made);
    TableStore store(monster_files());
    testing::FakeGpu gpu;
    gfx::Textures textures;
    BattleStage stage;
    ::testing::internal::CaptureStderr();
    for (int frame = 0; frame < 3000 && (*made)->phase() != Phase::Over; ++frame) {
      (*made)->update(BattleInput{}, 1.0F / 30.0F);
      stage.prepare(gpu, textures, store.assets(), **made, {0, 0, 0}, {}, 1.0F / 30.0F, {});
    }
    const std::string told = ::testing::internal::GetCapturedStderr();
    const std::string line = "combat : effet effect/ex0910.chr introuvable\n";
    std::size_t count = 0;
    for (std::size_t at = told.find(line); at != std::string::npos; at = told.find(line, at + 1)) ++count;
    EXPECT_EQ(count, debug ? 1U : 0U) << told;
  }
}

// A damaged particle file is told on the error output once; the show plays
// on with the effect's model and without its particles.
TEST(BattleStage, ADamagedParticleFileIsToldAndTheShowPlaysOn) {
  test::FixtureData data;
  data.foe_shows[12] = test::show_of({test::show_command(21, {test::show_int(25), test::show_int(26)}),
                                      test::show_command(8, {test::show_real(300.0F)}), test::show_command(11)});
  std::vector<std::string> events;
  auto made = Battle::encounter(data, {{12, 3}}, test::hero_fighter(), test::fixture_setup(events, 7, true));
  ASSERT_TRUE(made);
  TableStore::Files files = monster_files();
  const std::string dir = "data/bin/btarc.nsarc/ex0910.chr";
  files[dir + "/ex0910.nsbmd"] = test::upright_model({"root"}, 4.0F, 4.0F, {31, 31, 0});
  files[dir + "/0.nsbca"] = test::still_animation("0", 1);
  files[dir + "/ex0910.beff"] = {40, 0, 0, 0, 1, 2, 3};
  TableStore store(std::move(files));
  testing::FakeGpu gpu;
  gfx::Textures textures;
  BattleStage stage;
  bool shown = false;
  ::testing::internal::CaptureStderr();
  for (int frame = 0; frame < 3000 && (*made)->phase() != Phase::Over; ++frame) {
    (*made)->update(BattleInput{}, 1.0F / 30.0F);
    stage.prepare(gpu, textures, store.assets(), **made, {0, 0, 0}, {}, 1.0F / 30.0F, {});
    shown = shown || stage.effects().models_shown() > 0;
    EXPECT_EQ(stage.effects().emitters(), 0U);
  }
  const std::string told = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(shown) << "the effect's model is drawn";
  EXPECT_EQ((*made)->phase(), Phase::Over);
  const std::string line = "combat : effet " + dir + "/ex0910.beff : fichier de particules invalide: ";
  std::size_t count = 0;
  for (std::size_t at = told.find(line); at != std::string::npos; at = told.find(line, at + 1)) ++count;
  EXPECT_EQ(count, 1U) << told;
}

// The stage hands the battle its models' motion lengths and heights; a
// one-shot motion then turns back to "stand" at its own end, not after a
// fixed 20 ticks.
TEST(BattleStage, OneShotMotionsLastAsLongAsTheModelsPlayThem) {
  const test::FixtureData data;
  const auto battle = rats_and_a_bat(data);
  ASSERT_TRUE(battle);
  EXPECT_FLOAT_EQ(battle->motion_ticks(who::foe(0), "attack1a"), DEFAULT_MOTION_TICKS);
  TableStore store(monster_files());
  testing::FakeGpu gpu;
  gfx::Textures textures;
  BattleStage stage;
  stage.prepare(gpu, textures, store.assets(), *battle, {0, 0, 0}, {});
  EXPECT_FLOAT_EQ(battle->stand_height(who::foe(0)), FOE_HEIGHT) << "not lent yet";
  stage.lend_motions(*battle);
  scene::PuppetCache cache;
  scene::PuppetLoader loader{store.assets(), gpu, textures, cache};
  const auto model = load_foe_model(loader, "enemy/m012.mon", hero::hero_scale());
  ASSERT_TRUE(model) << model.error().to_string();
  EXPECT_FLOAT_EQ(battle->stand_height(who::foe(1)), model->height) << "the rats stand as high as their model";
  EXPECT_FLOAT_EQ(battle->stand_height(who::foe(2)), FOE_HEIGHT) << "the bat has no model";
  // The rats' still motions have 4 frames: 3 frames at the bca0's speed.
  const float rat = battle->motion_ticks(who::foe(0), "attack1a");
  EXPECT_LT(rat, DEFAULT_MOTION_TICKS);
  EXPECT_FLOAT_EQ(battle->motion_ticks(who::foe(2), "attack1a"), DEFAULT_MOTION_TICKS) << "the bat has no model";

  Battle::MotionTicks longer{{"attack1a", 45.0F}};
  battle->set_foe_motions(12, longer);
  battle->core().events.clear();
  battle->core().events.emplace_back(ev::Motion{who::foe(0), "attack1a", false, false});
  const float dt = 1.0F / 60.0F;  // about one tick of 17 ms
  std::size_t ticks = 0;
  battle->update(BattleInput{}, dt);
  while (battle->foe_body(0).motion == "attack1a" && ticks < 200) {
    battle->update(BattleInput{}, dt);
    ++ticks;
  }
  EXPECT_NEAR(static_cast<float>(ticks + 1) * dt * 1000.0F / 17.0F, 45.0F, 1.5F);
}

// The characters a show dresses fighters in lend their motions to the
// party's models as "<name>/<motion>", and to the battle once, with the
// hero's own motions as cut-in motions.
TEST(BattleStage, TheShowsCharactersLendTheirMotionsToTheParty) {
  config::apply_language(config::Language::builtin(config::Lang::Fr));
  test::FixtureData data;
  data.foe_shows[12] =
      test::show_of({test::show_command(33, {test::show_int(7), test::show_text("chara/ms05_b.chr")})});
  data.foe_shows[12].charas = {"chara/ms05_b.chr"};
  const auto battle = rats_and_a_bat(data);
  ASSERT_TRUE(battle);
  auto files = test::hero_fixture("fr");
  files[chara_folder("ms05_b") + "/magic.nsbca"] = test::still_animation("magic", 8);
  TableStore store(files);
  testing::FakeGpu gpu;
  gfx::Textures textures;
  field::Appearance look;
  look.worn = {15800};
  auto hero = hero::Hero::load(gpu, store.assets(), textures, look);
  ASSERT_TRUE(hero) << hero.error().to_string();
  BattleStage stage;
  for (int frame = 0; frame < 2; ++frame) {
    stage.prepare(gpu, textures, store.assets(), *battle, {0, 0, 0}, PartyModels{&*hero, {}});
    ASSERT_TRUE(hero->motions());
    EXPECT_TRUE(hero->motions()->contains("ms05_b/magic"));
    stage.lend_motions(*battle);
  }
  EXPECT_TRUE(battle->chara_lent("ms05_b"));
  EXPECT_TRUE(battle->cut_motions().contains("ms05_b/magic"));
  EXPECT_TRUE(battle->cut_motions().contains("stand")) << "the hero's own motions";
  EXPECT_LT(battle->motion_ticks(who::hero(), "ms05_b/magic"), DEFAULT_MOTION_TICKS) << "as the model plays it";
  stage.finish(store.assets(), PartyModels{&*hero, {}});
  EXPECT_FALSE(hero->motions()->contains("ms05_b/magic")) << "the field's motions come back without them";
}

}  // namespace
}  // namespace lumo::battle
