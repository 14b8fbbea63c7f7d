// Scene actors and cameras on the bones of a model: a piece carried on a
// carrier's bone goes where that bone goes, step after step and between two
// steps; a camera hung on two bones follows them and drags an actor by a
// third; map characters doubled by a scene model give way to it.
#include "runtime/scene/scene_poses.hpp"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "runtime/scene/event.hpp"
#include "runtime/scene/puppet.hpp"
#include "support/fake_gpu.hpp"
#include "support/sample_bone_scene.hpp"
#include "support/sample_models.hpp"
#include "support/sb2_writer.hpp"
#include "support/table_store.hpp"

namespace lumo::scene {
namespace {

constexpr float SCALE = 0.1F;
constexpr std::int32_t CARRIER = 1;
constexpr std::int32_t PIECE = 2;
const glm::vec3 AT{3.0F, 0.5F, -2.0F};

struct Models {
  test::TableStore store{test::sample_bone_scene_files()};
  lumo::testing::FakeGpu gpu;
  gfx::Textures textures;
  PuppetCache cache;
  PuppetLoader loader{store.assets(), gpu, textures, cache};

  Actor model(std::string_view folder) {
    Actor a;
    a.body = {BodyKind::Model, -1};
    a.puppet = Puppet::load(loader, folder);
    EXPECT_TRUE(a.puppet) << folder;
    return a;
  }
  // The carrier swinging at AT, and the piece on its hand.
  Stage stage() {
    Stage st;
    Actor carrier = model("chara_sub/s310.chr");
    carrier.pos = AT;
    carrier.set_anim("swing", 0);
    st.actors[CARRIER] = std::move(carrier);
    Actor piece = model("chara_sub/s311.chr");
    piece.attached = std::pair{CARRIER, std::string("hand")};
    piece.pos = {50.0F, 0.0F, 50.0F};
    st.actors[PIECE] = std::move(piece);
    return st;
  }
};

World world() {
  World w;
  w.scale = SCALE;
  return w;
}

// One scene step of the cast and the bones, as the scene runs it.
void step(Stage& st, const World& w) {
  for (auto& [n, a] : st.actors) {
    a.prev_pos = a.pos;
    a.prev_rot = a.rot;
    a.prev_anim = a.anim;
    a.prev_frame = a.frame;
    a.prev_attached = a.attached_matrix;
    a.has_prev = true;
  }
  for (auto& [n, a] : st.actors) a.step();
  attach_to_bones(st, w);
  st.camera.step();
  camera_on_bones(st, w);
}

glm::vec3 origin(const glm::mat4& m) { return glm::vec3(m[3]); }

// The hand's place at the carrier's animation frame f: (f - 45) / 2 model
// units along x.
float hand_x(double frame) { return AT.x + (static_cast<float>(frame) - 45.0F) / 2.0F * SCALE; }
glm::vec3 hand(const Actor& carrier) { return {hand_x(carrier.frame), carrier.pos.y, carrier.pos.z}; }

TEST(SceneBones, APieceOnABoneGoesWhereTheBoneGoes) {
  Models m;
  Stage st = m.stage();
  const World w = world();
  for (int k = 1; k <= 12; ++k) {
    step(st, w);
    const Actor& carrier = st.actors.at(CARRIER);
    const Actor& piece = st.actors.at(PIECE);
    ASSERT_TRUE(piece.attached_matrix) << "step " << k;
    const glm::vec3 at = origin(transform(piece, SCALE));
    EXPECT_LT(glm::distance(at, hand(carrier)), 0.01F) << "step " << k << " frame " << carrier.frame;
  }
  const Actor& carrier = st.actors.at(CARRIER);
  EXPECT_GT(carrier.frame, 8.0) << "the hand has moved";

  // Shown half-way between two steps, the piece stands between the hand's
  // two places.
  const auto poses = pose_actors(st, SCALE, 0.5F);
  ASSERT_EQ(poses.size(), 2U);
  ASSERT_EQ(poses[1].actor, PIECE);
  ASSERT_FALSE(poses[1].groups.empty());
  float low = 1e9F;
  float high = -1e9F;
  for (const auto& v : poses[1].groups.front().vertices) {
    low = std::min(low, v.position[0]);
    high = std::max(high, v.position[0]);
  }
  const float centre = (low + high) / 2.0F;
  const float was = hand_x(carrier.prev_frame);
  const float now = hand_x(carrier.frame);
  ASSERT_GT(now, was);
  EXPECT_GT(centre, was + 0.01F);
  EXPECT_LT(centre, now - 0.01F);
}

TEST(SceneBones, WithoutItsCarrierOrBoneAPieceKeepsItsOwnPlaceOrHides) {
  struct Case {
    const char* what;
    std::string bone;
    bool carrier_hidden;
    bool carrier_gone;
    bool attached;  // a matrix is imposed
    bool drawn;
  };
  const Case cases[] = {
      {"on the hand", "hand", false, false, true, true},
      {"on a bone the carrier lacks", "tail", false, false, false, true},
      {"on a hidden carrier", "hand", true, false, true, false},
      {"without a carrier", "hand", false, true, false, false},
  };
  for (const Case& c : cases) {
    Models m;
    Stage st = m.stage();
    st.actors.at(PIECE).attached->second = c.bone;
    st.actors.at(CARRIER).visible = !c.carrier_hidden;
    if (c.carrier_gone) st.actors.erase(CARRIER);
    step(st, world());
    const Actor& piece = st.actors.at(PIECE);
    EXPECT_EQ(piece.attached_matrix.has_value(), c.attached) << c.what;
    if (!c.attached) {
      EXPECT_EQ(origin(transform(piece, SCALE)), piece.pos) << c.what;
    }
    const auto poses = pose_actors(st, SCALE, 1.0F);
    const bool drawn = std::ranges::any_of(poses, [](const ScenePose& p) { return p.actor == PIECE; });
    EXPECT_EQ(drawn, c.drawn) << c.what;
  }
}

TEST(SceneBones, ACameraOnTwoBonesFollowsThemAndDragsAnActorByAThird) {
  Models m;
  Stage st = m.stage();
  Actor dragged;
  dragged.body = {BodyKind::Marker, 0};
  dragged.pos = AT + glm::vec3(0.0F, 0.0F, 5.0F);
  st.actors[3] = dragged;
  st.camera.eye = {100.0F, 100.0F, 100.0F};
  st.camera.bones = Camera::Bones{CARRIER, "eye", "aim"};
  st.camera.drag = Camera::Drag{"hand", 3, 0};
  const World w = world();
  std::vector<float> facings;
  for (int k = 0; k < 6; ++k) {
    step(st, w);
    EXPECT_LT(glm::distance(st.camera.eye, AT + glm::vec3(0.0F, 20.0F, 150.0F) * SCALE), 1e-3F);
    EXPECT_LT(glm::distance(st.camera.target, AT + glm::vec3(0.0F, 8.0F, 0.0F) * SCALE), 1e-3F);
    EXPECT_LT(glm::distance(st.actors.at(3).pos, hand(st.actors.at(CARRIER))), 0.01F) << "put at the bone";
    facings.push_back(st.actors.at(3).rot.y);
  }
  // The first step heads from (0, 0, 5) back to the hand, every third step
  // turns half-way to it.
  EXPECT_EQ(facings[0], 0.0F);
  EXPECT_EQ(facings[1], 0.0F);
  EXPECT_NE(facings[2], 0.0F);
  EXPECT_EQ(facings[3], facings[2]);

  // Still: the dragged actor is no longer turned; bones the carrier lacks
  // leave the camera where it is.
  st.camera.drag_still = true;
  const float kept = st.actors.at(3).rot.y;
  for (int k = 0; k < 3; ++k) step(st, w);
  EXPECT_EQ(st.actors.at(3).rot.y, kept);
  st.camera.bones->eye = "nose";
  st.camera.eye = {1.0F, 2.0F, 3.0F};
  step(st, w);
  EXPECT_EQ(st.camera.eye, glm::vec3(1.0F, 2.0F, 3.0F));
}

TEST(SceneBones, AMapCharacterDoubledByASceneModelGivesWay) {
  struct Case {
    const char* what;
    std::optional<std::string> name;
    bool model_look;
    bool monster;
    float distance;
    bool played;
    bool hidden;
  };
  const Case cases[] = {
      {"the same character", "s310", true, false, 9.0F, false, true},
      {"the same character drawn as a sprite", "s310", false, false, 9.0F, false, false},
      {"another character far away", "vil01", true, false, 9.0F, false, false},
      {"a monster standing on it", "vil01", true, true, 0.5F, false, true},
      {"a monster beside it", "vil01", true, true, 0.7F, false, false},
      {"a character the scene plays", "s310", true, false, 9.0F, true, false},
  };
  for (const Case& c : cases) {
    Models m;
    Stage st;
    Actor model = m.model("chara_sub/s310.chr");
    model.puppet->monster = c.monster;
    model.pos = AT;
    st.actors[CARRIER] = std::move(model);
    if (c.played) st.actors[7].body = {BodyKind::Npc, 0};
    map::npc::Placement npc;
    npc.id = 41;
    npc.name = c.name;
    npc.position = {AT.x + c.distance, AT.y, AT.z};
    const std::vector<bool> models{c.model_look};
    hide_twins(st, {npc}, &models);
    EXPECT_EQ(st.hides_npc(0, 41), c.hidden) << c.what;
  }
}

// The scene's camera between two steps: a move under 3.0 is interpolated,
// a longer one is a cut shown at once; the shake is added.
TEST(SceneBones, TheSceneCameraIsShownBetweenTwoStepsUnlessItCut) {
  struct Case {
    const char* what;
    glm::vec3 moved;
    glm::vec3 shown;
  };
  const Case cases[] = {
      {"a move of 2", {2.0F, 0.0F, 0.0F}, {1.0F, 0.0F, 0.0F}},
      {"a move of 5", {5.0F, 0.0F, 0.0F}, {5.0F, 0.0F, 0.0F}},
  };
  for (const Case& c : cases) {
    Stage st;
    st.camera_prev = std::pair{glm::vec3(0.0F), glm::vec3(0.0F, 0.0F, -1.0F)};
    st.camera_prev_fov = 30.0F;
    st.camera.eye = c.moved;
    st.camera.target = c.moved + glm::vec3(0.0F, 0.0F, -1.0F);
    st.camera.fov = 40.0F;
    const SceneCamera shown = scene_camera(st, 0.5F);
    EXPECT_LT(glm::distance(shown.eye, c.shown), 1e-5F) << c.what;
    EXPECT_LT(glm::distance(shown.target, c.shown + glm::vec3(0.0F, 0.0F, -1.0F)), 1e-5F) << c.what;
    EXPECT_EQ(shown.fov, c.moved.x < 3.0F ? 35.0F : 40.0F) << c.what;
  }
  Stage shaken;
  shaken.camera.shake = Camera::Shake{{0.0F, 1.0F, 0.0F}, -1.0F, 0.0F, true};
  const SceneCamera shown = scene_camera(shaken, 1.0F);
  EXPECT_EQ(shown.eye, glm::vec3(0.0F)) << "a shake of the target only";
  EXPECT_EQ(shown.target, glm::vec3(0.0F, 1.0F, 0.0F));
}

}  // namespace
}  // namespace lumo::scene

namespace lumo::scene {
namespace {

TEST(SceneModels, AModelThatJumpsIsTracedByItsName) {
  Models m;
  test::Sb2Writer w;
  w.section(1, "cast");
  w.function("cast").yield();
  w.push_int(206).push_int(CARRIER).push_float(9).push_float(0).push_float(0).engine(5);
  w.label("wait").yield().jump("wait");
  EventInfo info;
  info.id = 42;
  info.sections = {0, 1, 2};
  Event ev = Event::from_script(formats::sb2::Script::parse(w.build()).value(), info, {}, {});
  Actor carrier = m.model("chara_sub/s310.chr");
  carrier.pos = {1.0F, 0.0F, 2.0F};
  ev.stage.actors[CARRIER] = std::move(carrier);
  World wd = world();
  formats::sb2::Variables game;
  ::setenv("LUMO_DEBUG_JUMP", "1", 1);
  ::testing::internal::CaptureStderr();
  for (int k = 0; k < 2; ++k) ASSERT_TRUE(ev.update(wd, game, false, false));
  const std::string err = ::testing::internal::GetCapturedStderr();
  ::unsetenv("LUMO_DEBUG_JUMP");
  EXPECT_EQ(err, "saut : scène 42 image 2 personnage 1 (s310) de [1.00, 0.00, 2.00] à [9.00, 0.00, 0.00]\n");
}

}  // namespace
}  // namespace lumo::scene

namespace lumo::scene {
namespace {

// A backdrop made for the handheld's 4:3 screen, seen on a wider one: a box
// 24 across, 24 deep and 12 high around the eye is stretched across about
// the eye by the screen's width over 4:3 and 8 % more; a box the eye stands
// outside of, one 8 deep, one of the characters' scale or a 4:3 screen keep
// their shape.
TEST(SceneModels, ABackdropAroundTheEyeIsStretchedAcrossAWideScreen) {
  const glm::vec3 at{5.0F, 1.0F, -4.0F};
  test::TableStore store{
      {{"data/chara_sub/s900.chr/s900.nsbmd", test::upright_model({"root"}, 24.0F, 12.0F, {9, 9, 9})},
       {"data/chara_sub/s901.chr/s901.nsbmd", test::upright_model({"root"}, 8.0F, 12.0F, {9, 9, 9})}}};
  lumo::testing::FakeGpu gpu;
  gfx::Textures textures;
  PuppetCache cache;
  PuppetLoader loader{store.assets(), gpu, textures, cache};
  // The span across (x) of the quad that faces the eye, as posed.
  const auto across = [&](const char* folder, bool absolute, const Viewer& viewer) {
    Actor a;
    a.body = {BodyKind::Model, -1};
    a.puppet = Puppet::load(loader, folder);
    EXPECT_TRUE(a.puppet) << folder;
    a.pos = at;
    a.absolute_scale = absolute;
    Stage st;
    st.actors[1] = std::move(a);
    const auto poses = pose_actors(st, 1.0F, 1.0F, viewer);
    std::pair<float, float> span{1e9F, -1e9F};
    if (poses.empty()) return span;
    for (const Posed& g : poses[0].groups)
      for (const auto& v : g.vertices) {
        span.first = std::min(span.first, v.position[0]);
        span.second = std::max(span.second, v.position[0]);
      }
    return span;
  };
  struct Case {
    const char* what;
    const char* folder;
    bool absolute;
    glm::vec3 eye;  // from the model's origin
    float aspect;
    std::pair<float, float> span;  // from the model's origin
  };
  const float wide = 16.0F / 9.0F;
  const float k = wide / (4.0F / 3.0F) * 1.08F;
  const Case cases[] = {
      {"around the eye, wide", "chara_sub/s900.chr", true, {2, 5, 3}, wide, {2 - 14 * k, 2 + 10 * k}},
      {"around the eye, 4:3", "chara_sub/s900.chr", true, {2, 5, 3}, 4.0F / 3.0F, {-12, 12}},
      {"the eye above it", "chara_sub/s900.chr", true, {2, 14, 3}, wide, {-12, 12}},
      {"the eye beside it", "chara_sub/s900.chr", true, {13, 5, 3}, wide, {-12, 12}},
      {"8 deep", "chara_sub/s901.chr", true, {1, 5, 1}, wide, {-4, 4}},
      {"the characters' scale", "chara_sub/s900.chr", false, {2, 5, 3}, wide, {-12, 12}},
  };
  for (const Case& c : cases) {
    const auto [low, high] = across(c.folder, c.absolute, Viewer{at + c.eye, c.aspect});
    EXPECT_NEAR(low, at.x + c.span.first, 1e-3F) << c.what;
    EXPECT_NEAR(high, at.x + c.span.second, 1e-3F) << c.what;
  }
}

}  // namespace
}  // namespace lumo::scene
