// A map character without a model folder is drawn from its sprite sheet: the
// frame of its facing as seen from the eye, on a quad standing on its place.
#include "runtime/field/session/villager_sprite.hpp"

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "runtime/field/session/field_scene.hpp"
#include "runtime/field/session/field_scene_draw.hpp"
#include "runtime/field/walk/camera.hpp"
#include "runtime/hero/hero.hpp"
#include "support/asset_tree.hpp"
#include "support/bmd0_writer.hpp"
#include "support/fake_font.hpp"
#include "support/fake_gpu.hpp"
#include "support/map_writer.hpp"
#include "support/sample_field.hpp"
#include "support/skinned_model.hpp"
#include "support/spr_writer.hpp"

namespace lumo::field {
namespace {

constexpr std::uint16_t RED = 0x001F;
constexpr std::uint16_t BLUE = 0x7C00;

// Four 8 × 8 frames of one colour each (red, blue, green, white), the four
// straight stands of a villager sheet.
std::vector<std::uint8_t> villager_sheet() {
  test::SprWriter w;
  for (std::uint8_t k = 1; k <= 4; ++k) w.frame({8, 8, {{.values = std::vector<std::uint8_t>(64, k)}}});
  w.colours({0, RED, BLUE, 0x03E0, 0x7FFF});
  std::uint32_t frame = 0;
  for (const char* name : {"stand_down", "stand_up", "stand_left", "stand_right"})
    w.animation({.name = name, .keys = {{0, 0, frame++}}});
  return w.build();
}

class VillagerSprites : public ::testing::Test {
 protected:
  void SetUp() override {
    test::Files mods;
    // Character 2 of M01 is "spr01", which has a sheet and no model folder.
    mods["data/scenario/M01.npc/M01npc.bin"] =
        test::table_bytes({test::entry(3, {test::i(1), test::i(0), test::i(0), test::s("vil01"), test::i(1)}),
                           test::entry(3, {test::i(2), test::i(0), test::i(0), test::s("spr01"), test::i(2)})});
    mods["data/ani/spr01.spr"] = villager_sheet();
    ASSERT_TRUE(sample_.start(mods));
    drawing_.emplace(sample_.gpu, sample_.assets(), sample_.textures, nullptr, false);
    drawing_->arrive(sample_.gpu, sample_.assets(), sample_.textures, sample_.field());
  }
  std::size_t speaker() {
    const auto& npcs = sample_.field().per_map().cast.npcs;
    for (std::size_t k = 0; k < npcs.size(); ++k)
      if (npcs[k].id == 2) return k;
    return npcs.size();
  }
  Vec3 eye() {
    Field& f = sample_.field();
    return field_view(sample_.explore().camera, f.map(), f.place().position, f.hero_height()).eye;
  }
  // The first pixel of the texture character `k` shows.
  std::array<std::uint8_t, 3> shown_colour(std::size_t k) {
    const draw::FieldDrawInput in = drawing_->input(sample_.field(), sample_.explore(), 256, 192);
    EXPECT_EQ(in.npcs.at(k).size(), 1U);
    const auto& rgba = sample_.gpu.texture(sample_.textures.get(in.npcs.at(k).at(0).tex).handle).rgba;
    return {rgba.at(0), rgba.at(1), rgba.at(2)};
  }
  void pose() {
    drawing_->pose(sample_.gpu, sample_.textures, sample_.assets(), sample_.field(), sample_.explore(), 0);
  }

  test::SampleField sample_;
  std::optional<FieldDrawing> drawing_;
};

TEST_F(VillagerSprites, TheFrontFrameFacingTheEyeAndTheBackFrameFacingAway) {
  const std::size_t k = speaker();
  auto& npcs = sample_.field().per_map().cast.npcs;
  ASSERT_LT(k, npcs.size());
  Placement& p = npcs[k];
  const Vec3 e = eye();
  p.facing = std::atan2(e.x - p.position.x, e.z - p.position.z);
  pose();
  const PropModel& drawn = drawing_->cast_models().at(k);
  EXPECT_FALSE(drawn.model);
  ASSERT_TRUE(drawn.sprite);
  EXPECT_EQ(drawn.sprite->slot(), 1U);
  const auto front = shown_colour(k);
  EXPECT_GT(front[0], 200);
  EXPECT_LT(front[2], 50);

  p.facing += std::numbers::pi_v<float>;
  pose();
  EXPECT_EQ(drawn.sprite->slot(), 4U);
  const auto back = shown_colour(k);
  EXPECT_LT(back[0], 50);
  EXPECT_GT(back[2], 200);
}

TEST_F(VillagerSprites, TheQuadStandsOnThePlaceAndIsOneFrameHigh) {
  const std::size_t k = speaker();
  const Placement& p = sample_.field().per_map().cast.npcs.at(k);
  pose();
  const gfx::Mesh* mesh = drawing_->cast_models().at(k).sprite->mesh();
  ASSERT_NE(mesh, nullptr);
  const auto& vertices = sample_.gpu.meshes.at(mesh->handle - 1).vertices;
  ASSERT_EQ(mesh->count, 6U);
  float low = 1e9F, high = -1e9F;
  for (std::size_t v = 0; v < 6; ++v) {
    low = std::min(low, vertices[v].position[1]);
    high = std::max(high, vertices[v].position[1]);
    EXPECT_LT(std::hypot(vertices[v].position[0] - p.position.x, vertices[v].position[2] - p.position.z), 1.0F);
  }
  // 8 pixels high, pulled a little towards the eye.
  EXPECT_NEAR(high - low, 8.0F * hero::sprite_pixel(), 0.05F);
  EXPECT_NEAR(low, p.position.y, 0.3F);
}

// How a sprite character steps: on its own when it moved since the last
// pose; as a scene has it, standing still even when moved, or walking on
// the spot at its gait's speed. Facing the eye, the stand is slot 1 and the
// walk towards the eye steps through slots 0, 1, 2, 1 every 2/15 s.
TEST(VillagerSpriteGait, StepsAsTheSceneSays) {
  using Kind = map::npc::Gait::Kind;
  auto frames = std::make_shared<SpriteFrames>();
  for (gfx::TexId k = 1; k <= 16; ++k) frames->frames.push_back(k);
  frames->width = 1.0F;
  frames->height = 1.0F;
  const Vec3 eye{0, 0, 10};
  const struct {
    const char* what;
    map::npc::Gait gait;
    Vec3 to;
    double time;
    std::size_t slot;
  } cases[] = {
      {"its own, standing", {}, {0, 0, 0}, 0.3, 1},
      {"its own, moved", {}, {0.5F, 0, 0}, 0.3, 2},
      {"held still, moved", {Kind::Still, 1.0F}, {0.5F, 0, 0}, 0.3, 1},
      {"walking on the spot", {Kind::Walk, 1.0F}, {0, 0, 0}, 0.3, 2},
      {"walking twice as fast", {Kind::Walk, 2.0F}, {0, 0, 0}, 0.3, 0},
      {"a speed that is no number", {Kind::Walk, std::nanf("")}, {0, 0, 0}, 0.3, 2},
  };
  for (const auto& c : cases) {
    lumo::testing::FakeGpu gpu;
    VillagerSprite sprite(frames);
    sprite.pose(gpu, {0, 0, 0}, 0.0F, eye, 0.0, c.gait);
    sprite.pose(gpu, c.to, 0.0F, eye, c.time, c.gait);
    EXPECT_EQ(sprite.slot(), c.slot) << c.what;
    EXPECT_EQ(sprite.shown(), frames->frames[c.slot]) << c.what;
    sprite.release(gpu);
  }
}

TEST(BreakFrame, StepsAtFifteenAFrameThenEnds) {
  struct Case {
    std::size_t frames;
    double seconds;
    std::optional<std::size_t> expected;
  };
  for (const Case& c : {Case{3, 0.0, 0}, Case{3, 0.066, 0}, Case{3, 0.07, 1}, Case{3, 0.19, 2}, Case{3, 0.2, {}},
                        Case{3, -1.0, 0}, Case{3, NAN, 0}, Case{3, INFINITY, 0}, Case{0, 0.0, {}}})
    EXPECT_EQ(break_frame(c.frames, c.seconds), c.expected) << c.frames << " at " << c.seconds;
}

// A pot broken on the sample map plays the frames of "tsubo_01" on a quad, then is gone.
TEST(BrokenPot, PlaysItsBreakingFramesThenLeavesNothing) {
  test::SampleField sample;
  test::Files mods;
  mods["data/scenario/treasure.nsarc/M01.bin"] =
      test::table_bytes({test::entry(103, {test::i((1 << 16) | 0), test::i(16), test::f(2), test::f(0), test::f(-2)})});
  test::SprWriter w;
  for (std::uint8_t k = 1; k <= 3; ++k) w.frame({8, 8, {{.values = std::vector<std::uint8_t>(64, k)}}});
  w.colours({0, RED, BLUE, 0x03E0});
  mods["data/bin/icon.nsarc/tsubo_01.spr"] = w.build();
  ASSERT_TRUE(sample.start(mods));
  FieldDrawing drawing(sample.gpu, sample.assets(), sample.textures, nullptr, false);
  drawing.arrive(sample.gpu, sample.assets(), sample.textures, sample.field());
  const auto pose = [&] {
    drawing.pose(sample.gpu, sample.textures, sample.assets(), sample.field(), sample.explore(), 0);
    return drawing.input(sample.field(), sample.explore(), 256, 192).treasures;
  };
  auto& treasures = sample.field().per_map().treasures;
  ASSERT_EQ(treasures.size(), 1U);
  pose();
  treasures[0].broken_at = sample.explore().time;
  const auto colour_of = [&](const std::vector<draw::Treasure>& drawn) {
    const auto& rgba = sample.gpu.texture(sample.textures.get(drawn.at(0).meshes.at(0).tex).handle).rgba;
    return std::array<std::uint8_t, 3>{rgba.at(0), rgba.at(1), rgba.at(2)};
  };
  const auto first = pose();
  ASSERT_EQ(first.size(), 1U);
  EXPECT_GT(colour_of(first)[0], 200) << "frame 0, red";
  sample.explore().time += 0.1;
  const auto second = pose();
  ASSERT_EQ(second.size(), 1U);
  EXPECT_GT(colour_of(second)[2], 200) << "frame 1, blue";
  sample.explore().time += 0.2;
  EXPECT_TRUE(pose().empty()) << "the pot is gone once its frames have played";
}

TEST(ChestLid, OpensOverItsFramesAndStopsOpen) {
  struct Case {
    float lid;
    float dt;
    float expected;
  };
  for (const Case& c : {Case{0, 1.0F / 30, 1.0F / 25}, Case{0, 25.0F / 30, 1}, Case{0.9F, 1, 1}, Case{0.5F, -1, 0.5F},
                        Case{0.5F, NAN, 0.5F}, Case{NAN, 0, 0}})
    EXPECT_NEAR(lid_step(c.lid, c.dt), c.expected, 1e-6) << c.lid << " + " << c.dt;

  // The lid's front edge rises about the hinge; a model of one node has no lid.
  formats::nitro::bmd0::Object box;
  formats::nitro::bmd0::Object lid;
  lid.local = glm::translate(glm::mat4(1.0F), glm::vec3(0, 1, -0.5F));
  const std::vector nodes{box, lid};
  const glm::vec4 front(0, 0, 1, 1);
  EXPECT_NEAR((chest_locals(nodes, 0)[1] * front).y, 1.0F, 1e-6);
  const glm::vec4 open = chest_locals(nodes, 1)[1] * front;
  EXPECT_NEAR(open.y, 1.0F + std::sin(LID_OPEN_ANGLE), 1e-5);
  EXPECT_NEAR(open.z, -0.5F + std::cos(LID_OPEN_ANGLE), 1e-5);
  EXPECT_EQ(chest_locals(nodes, 1)[0], glm::mat4(1.0F)) << "the box stays";
  EXPECT_FALSE(lid_node(std::span(nodes).first(1)));
}

// A chest opened on the sample map lifts its lid frame by frame, then lies open.
TEST(ChestLid, AChestOpenedOnTheMapIsPosedOpening) {
  test::SampleField sample;
  test::Files mods;
  mods["data/scenario/treasure.nsarc/M01.bin"] =
      test::table_bytes({test::entry(103, {test::i(5), test::i(0), test::f(2), test::f(0), test::f(-2)})});
  mods["data/bin/icon.nsarc/T00GDS01.nsbmd"] = test::bmd0_file({test::skinned_model(3, 8)});
  ASSERT_TRUE(sample.start(mods));
  FieldDrawing drawing(sample.gpu, sample.assets(), sample.textures, nullptr, false);
  drawing.arrive(sample.gpu, sample.assets(), sample.textures, sample.field());
  const auto vertices = [&](float dt) {
    drawing.pose(sample.gpu, sample.textures, sample.assets(), sample.field(), sample.explore(), dt);
    const auto treasures = drawing.input(sample.field(), sample.explore(), 256, 192).treasures;
    std::vector<gfx::MeshVertex> all;
    for (const auto& item : treasures.at(0).meshes) {
      const auto& v = sample.gpu.meshes.at(item.mesh->handle - 1).vertices;
      all.insert(all.end(), v.begin(), v.end());
    }
    return all;
  };
  auto& treasures = sample.field().per_map().treasures;
  ASSERT_EQ(treasures.size(), 1U);
  const auto shut = vertices(0.1F);
  EXPECT_EQ(vertices(0.1F), shut) << "a shut chest stays still";
  treasures[0].opened = true;
  const auto opening = vertices(0.1F);
  EXPECT_NE(opening, shut);
  EXPECT_EQ(drawing.treasure_models().at(0).lid, lid_step(0, 0.1F));
  const auto open = vertices(1.0F);
  EXPECT_NE(open, opening);
  EXPECT_EQ(drawing.treasure_models().at(0).lid, 1.0F);
  EXPECT_EQ(vertices(0.1F), open) << "an open chest stays open";
}

// The map's roaming foes are drawn in their monster models where they stand,
// fading as they vanish; a foe whose model does not load is left out.
TEST(RoamerModels, TheRoamingFoesAreDrawnInTheirMonsterModels) {
  test::SampleField sample;
  ASSERT_TRUE(sample.start());
  FieldDrawing drawing(sample.gpu, sample.assets(), sample.textures, nullptr, false);
  map::Roaming roaming({}, {}, 1);
  map::Roamer near;
  near.id = 1;
  near.monster = 1;  // the sample's m001
  near.pos = {1.0F, 0.0F, -1.0F};
  map::Roamer unknown = near;
  unknown.id = 2;
  unknown.monster = 999;
  roaming.roamers() = {near, unknown};
  drawing.pose_roamers(sample.gpu, sample.textures, sample.assets(), &roaming);
  const auto drawn = drawing.input(sample.field(), sample.explore(), 256, 192).roaming;
  ASSERT_FALSE(drawn.empty());
  const auto& vertices = sample.gpu.meshes.at(drawn[0].mesh->handle - 1).vertices;
  ASSERT_FALSE(vertices.empty());
  EXPECT_NEAR(vertices[0].position[0], 1.0F, 1.0F) << "at the roamer's place";
  EXPECT_FALSE(drawn[0].blend);

  roaming.roamers()[0].fading = 0.5F;
  drawing.pose_roamers(sample.gpu, sample.textures, sample.assets(), &roaming);
  const auto faded = drawing.input(sample.field(), sample.explore(), 256, 192).roaming;
  ASSERT_FALSE(faded.empty());
  EXPECT_TRUE(faded[0].blend) << "half gone";

  drawing.pose_roamers(sample.gpu, sample.textures, sample.assets(), nullptr);
  EXPECT_TRUE(drawing.input(sample.field(), sample.explore(), 256, 192).roaming.empty());
}

TEST(VillagerSpriteFile, TheEndingIsAddedOnce) {
  EXPECT_EQ(sprite_file("spr01"), "data/ani/spr01.spr");
  EXPECT_EQ(sprite_file("spr01.spr"), "data/ani/spr01.spr");
}

// A sparkle turns its face (its model's +z) to the eye wherever the eye
// stands, and leans back towards an eye above it.
TEST(Sparkles, FaceTheEye) {
  const glm::vec3 at{2.0F, 0.1F, -3.0F};
  const struct {
    glm::vec3 eye;
    const char* where;
  } cases[] = {
      {{2.0F, 0.1F, 7.0F}, "south"}, {{12.0F, 0.1F, -3.0F}, "east"}, {{-8.0F, 10.1F, -13.0F}, "north-west, above"}};
  for (const auto& c : cases) {
    const glm::mat4 m = sparkle_matrix(at, c.eye, 0.5F);
    EXPECT_NEAR(glm::length(glm::vec3(m[0])), 0.5F, 1e-5) << c.where;
    EXPECT_EQ(glm::vec3(m[3]), at) << c.where;
    const glm::vec3 face = glm::normalize(glm::vec3(m[2]));
    EXPECT_NEAR(glm::dot(face, glm::normalize(c.eye - at)), 1.0F, 1e-5) << c.where;
  }
}

// The map's gathering points are drawn in the sparkle model where they lie,
// one each, and a gathered one is no longer drawn.
TEST(Sparkles, EachPointIsDrawnWhereItLiesUntilGathered) {
  test::SampleField sample;
  ASSERT_TRUE(sample.start());
  FieldDrawing drawing(sample.gpu, sample.assets(), sample.textures, nullptr, false);
  drawing.arrive(sample.gpu, sample.assets(), sample.textures, sample.field());
  auto& sparkles = sample.field().per_map().sparkles;
  sparkles = {Sparkle{.pos = {3.0F, 0.1F, 3.0F}, .point = {}, .phase = 0.0F},
              Sparkle{.pos = {-3.0F, 0.1F, 4.0F}, .point = {}, .phase = 5.0F}};
  const auto drawn = [&] {
    drawing.pose(sample.gpu, sample.textures, sample.assets(), sample.field(), sample.explore(), 0.1F);
    std::vector<glm::vec3> centres;
    for (const auto& item : drawing.input(sample.field(), sample.explore(), 256, 192).sparkles) {
      const auto& v = sample.gpu.meshes.at(item.mesh->handle - 1).vertices;
      glm::vec3 sum{0.0F};
      for (const auto& p : v) sum += glm::vec3(p.position[0], p.position[1], p.position[2]);
      centres.push_back(sum / static_cast<float>(std::max<std::size_t>(v.size(), 1)));
    }
    return centres;
  };
  const auto both = drawn();
  ASSERT_EQ(both.size(), 2U);
  for (std::size_t k = 0; k < 2; ++k) {
    EXPECT_NEAR(both[k].x, sparkles[k].pos.x, 0.3F) << k;
    EXPECT_NEAR(both[k].z, sparkles[k].pos.z, 0.3F) << k;
    EXPECT_GT(both[k].y, sparkles[k].pos.y) << "standing on its place";
  }
  sparkles.erase(sparkles.begin());
  const auto one = drawn();
  ASSERT_EQ(one.size(), 1U);
  EXPECT_NEAR(one[0].x, -3.0F, 0.3F);
}

// The scenes read their sprites with the villagers' loader, except that a
// sheet without frames still makes a body, 32 x 40 pixels, which takes its
// place and shows nothing; for a map character such a sheet is no picture.
TEST(SceneSprites, ASheetWithoutFramesIsAnEmptyBodyForScenesOnly) {
  test::SprWriter blank;
  blank.colours({0, RED});
  test::Files mods{{"data/ani/blank.spr", blank.build()}, {"data/ani/spr01.spr", villager_sheet()}};
  test::TempDir dir;
  test::write_assets(dir.path(), test::AssetMode::Folder, mods);
  auto assets = test::open_sample(dir.path());
  ASSERT_TRUE(assets) << assets.error().to_string();
  test::FieldRig rig;
  lumo::testing::FakeFont font;
  auto loaded =
      load_field_scene({rig.gpu, *assets, font, rig.textures, false, rig.look, rig.name, nullptr, std::nullopt});
  ASSERT_TRUE(loaded) << loaded.error().to_string();
  const auto& load = dynamic_cast<FieldSceneImpl&>(**loaded).scenes().load_sprite;
  ASSERT_TRUE(load);
  const float pixel = hero::sprite_pixel();
  const struct {
    const char* name;
    bool body;
    std::size_t frames;
    glm::vec2 size;
  } rows[] = {
      {"blank", true, 0, glm::vec2{32.0F, 40.0F} * pixel},
      {"blank.spr", true, 0, glm::vec2{32.0F, 40.0F} * pixel},
      // The villagers' 16 slots: three walking frames each way, then four diagonals.
      {"spr01", true, 16, glm::vec2{8.0F, 8.0F} * pixel},
      {"missing", false, 0, {}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const auto body = load(rig.gpu, rig.textures, r.name);
    ASSERT_EQ(body != nullptr, r.body);
    if (!body) continue;
    EXPECT_EQ(body->frames.size(), r.frames);
    EXPECT_FLOAT_EQ(body->size.x, r.size.x);
    EXPECT_FLOAT_EQ(body->size.y, r.size.y);
  }
  // The villagers' loader still refuses the frameless sheet.
  const auto villager = load_sprite_frames(rig.gpu, *assets, rig.textures, "blank");
  ASSERT_FALSE(villager);
  EXPECT_EQ(villager.error().message(), "data/ani/blank.spr : planche sans image");
  EXPECT_TRUE(load_sprite_frames(rig.gpu, *assets, rig.textures, "spr01"));
}

}  // namespace
}  // namespace lumo::field
