// The game session's field scene draws the sample's map M01: its parts, the
// hero, his companions and the map's characters with their models, and the
// top screen with the map's minimap and the hero's marker.
#include <algorithm>
#include <filesystem>
#include <numeric>
#include <sstream>

#include <gtest/gtest.h>

#include "core/file.hpp"
#include "runtime/battle/draw/battle_stage.hpp"
#include "runtime/field/game/map_list.hpp"
#include "runtime/field/game/snapshot.hpp"
#include "runtime/field/session/field_scene.hpp"
#include "runtime/field/walk/world_state.hpp"
#include "runtime/map/map_nodes.hpp"
#include "runtime/party/member.hpp"
#include "runtime/scene/stage.hpp"
#include "runtime/world/shadows.hpp"
#include "support/bmd0_writer.hpp"
#include "support/fake_font.hpp"
#include "support/fake_gpu.hpp"
#include "support/fake_net_starter.hpp"
#include "support/map_writer.hpp"
#include "support/sample_art.hpp"
#include "support/sample_field.hpp"
#include "support/sample_models.hpp"
#include "support/sample_pictures.hpp"
#include "support/sample_tale_scene.hpp"
#include "support/sample_village.hpp"
#include "support/sb2_writer.hpp"
#include "support/temp_dir.hpp"

namespace lumo::field {
namespace {

// The sample cartridge extracted once for the suite.
class FieldSceneDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    assets_.emplace(test::open_sample(mods_.path()).value());
    auto scene = load_field_scene({gpu_, *assets_, font_, textures_, true, look_, name_, nullptr, battle_});
    ASSERT_TRUE(scene) << scene.error().to_string();
    scene_ = std::move(*scene);
  }
  FieldSceneImpl& impl() { return dynamic_cast<FieldSceneImpl&>(*scene_); }
  void step(input::Input& input, int frames = 1) {
    for (int k = 0; k < frames; ++k) {
      input.poll_gamepads();
      ASSERT_EQ(scene_->update(gpu_, textures_, input, 1.0F / 30.0F), std::nullopt);
      input.end_frame();
    }
  }
  // The posed vertices of a list of meshes, as the GPU holds them.
  std::vector<gfx::MeshVertex> vertices(const draw::MeshList& list) const {
    std::vector<gfx::MeshVertex> out;
    for (const draw::MeshItem& item : list) {
      const auto& stored = gpu_.meshes.at(item.mesh->handle - 1).vertices;
      out.insert(out.end(), stored.begin(), stored.begin() + item.mesh->count);
    }
    return out;
  }
  std::vector<gfx::MeshVertex> hero_vertices() const {
    const auto& model = *impl_const().drawing().hero();
    draw::MeshList list;
    for (const auto& part : model.gpu_) list.push_back({&part.mesh, part.texture, part.blend});
    return vertices(list);
  }
  const FieldSceneImpl& impl_const() const { return dynamic_cast<const FieldSceneImpl&>(*scene_); }

  test::TempDir mods_;
  std::optional<Assets> assets_;
  lumo::testing::FakeGpu gpu_;
  gfx::Textures textures_;
  lumo::testing::FakeFont font_;
  Appearance look_ = Appearance::initial();
  std::string name_ = "Ana";
  std::unique_ptr<session::FieldScene> scene_;
  std::optional<std::int32_t> battle_;
};

// The same field entered with the sample's first scripted battle.
class FieldSceneBattle : public FieldSceneDraw {
 protected:
  void SetUp() override {
    battle_ = 1;
    FieldSceneDraw::SetUp();
  }
};

// The sample's shadows: the icon archive's "kage" square and its image.
class FieldSceneShadows : public FieldSceneDraw {
 protected:
  // The ground places of this frame's shadows: the middle of each spot's copy.
  std::vector<glm::vec2> shadow_places() {
    const draw::FieldDrawInput in = impl().drawing().input(impl().field(), impl().explore(), 640, 480);
    std::vector<glm::vec2> out;
    if (!in.shadows) return out;
    gfx::Frame frame;
    in.shadows(frame, textures_);
    if (frame.meshes.empty()) return out;
    const auto& stored = gpu_.meshes.at(frame.meshes.front().mesh->handle - 1).vertices;
    constexpr std::size_t N = test::SHADOW_MODEL_VERTICES;
    for (std::size_t k = 0; k + N <= frame.meshes.front().mesh->count; k += N) {
      glm::vec2 lo{1e9F}, hi{-1e9F};
      for (std::size_t j = k; j < k + N; ++j) {
        lo = glm::min(lo, glm::vec2{stored[j].position[0], stored[j].position[2]});
        hi = glm::max(hi, glm::vec2{stored[j].position[0], stored[j].position[2]});
      }
      out.push_back((lo + hi) / 2.0F);
    }
    return out;
  }
};

// The shadows while the sample's scene 12 plays, given a script that only
// waits a while.
class FieldSceneShadowsInAScene : public FieldSceneShadows {
 protected:
  void SetUp() override {
    test::Sb2Writer w;
    w.inline_headers().section(0, "scene").section(1, "end");
    auto& scene = w.function("scene");
    for (int k = 0; k < 40; ++k) scene.yield();
    scene.ret();
    w.function("end").ret();
    const std::filesystem::path file = mods_.path() / "data/event/ev00012.gp2/ev00012.stb";
    std::filesystem::create_directories(file.parent_path());
    ASSERT_TRUE(core::write_file(file, w.build()));
    FieldSceneShadows::SetUp();
  }
};

// The sample's scene 12, listed on M01 without a script, given one: it casts
// the hero, puts him at SCENE_LEAVES facing west and ends.
constexpr glm::vec3 SCENE_LEAVES{3.0F, 0.0F, 1.0F};
class FieldSceneMoves : public FieldSceneDraw {
 protected:
  void SetUp() override {
    test::Sb2Writer w;
    w.inline_headers().section(0, "scene").section(1, "cast").section(2, "end");
    w.function("cast").push_int(202).push_int(10).push_int(0).push_int(0).engine(4).ret();
    w.function("scene")
        .push_int(206)
        .push_int(10)
        .push_float(SCENE_LEAVES.x)
        .push_float(SCENE_LEAVES.y)
        .push_float(SCENE_LEAVES.z)
        .engine(5)
        .push_int(208)
        .push_int(10)
        .push_float(0.0F)
        .push_float(-1.5707964F)
        .push_float(0.0F)
        .engine(5)
        .yield()
        .yield()
        .yield()
        .ret();
    w.function("end").ret();
    const std::filesystem::path file = mods_.path() / "data/event/ev00012.gp2/ev00012.stb";
    std::filesystem::create_directories(file.parent_path());
    ASSERT_TRUE(core::write_file(file, w.build()));
    FieldSceneDraw::SetUp();
  }
};

// The sample's scene 12 given a script that takes the first companion's
// weapon off (slot 7, the weapons) and waits a few steps.
class FieldSceneSwaps : public FieldSceneDraw {
 protected:
  void SetUp() override {
    test::Sb2Writer w;
    w.inline_headers().section(0, "scene").section(1, "end");
    w.function("scene").push_int(828).push_int(1).push_int(7).push_int(0).engine(4).yield().yield().yield().ret();
    w.function("end").ret();
    const std::filesystem::path file = mods_.path() / "data/event/ev00012.gp2/ev00012.stb";
    std::filesystem::create_directories(file.parent_path());
    ASSERT_TRUE(core::write_file(file, w.build()));
    FieldSceneDraw::SetUp();
  }
  // Plays scene 12 where the hero stands, to its end; what the field said meanwhile.
  std::string play_scene() {
    input::Input input{input::Bindings{}};
    const Place& at = impl().field().place();
    impl().field().outbox().pending = map::Warp::to(at.map, std::pair{at.position, at.facing}, 12);
    std::ostringstream said;
    std::streambuf* before = std::cerr.rdbuf(said.rdbuf());
    bool played = false;
    for (int f = 0; f < 120 && (!played || impl().running_stage() != nullptr); ++f) {
      if (const auto warp = scene_->update(gpu_, textures_, input, 1.0F / 30.0F)) {
        const auto entered = scene_->enter(gpu_, textures_, *warp);
        EXPECT_TRUE(entered) << entered.error().to_string();
      }
      input.end_frame();
      played = played || impl().running_stage() != nullptr;
    }
    std::cerr.rdbuf(before);
    EXPECT_TRUE(played);
    return said.str();
  }
};

// The horizontal centre and the height span of posed vertices.
struct Span {
  glm::vec2 centre{0.0F};
  float low = 0.0F;
  float high = 0.0F;
};
Span span_of(const std::vector<gfx::MeshVertex>& vs) {
  Span s{{0.0F, 0.0F}, 1e9F, -1e9F};
  glm::vec2 lo{1e9F}, hi{-1e9F};
  for (const auto& v : vs) {
    lo = glm::min(lo, glm::vec2{v.position[0], v.position[2]});
    hi = glm::max(hi, glm::vec2{v.position[0], v.position[2]});
    s.low = std::min(s.low, v.position[1]);
    s.high = std::max(s.high, v.position[1]);
  }
  s.centre = (lo + hi) / 2.0F;
  return s;
}

TEST_F(FieldSceneDraw, TheSampleMapWithItsMinimap) {
  auto& scene = scene_;
  FieldSceneImpl& impl = this->impl();
  auto& gpu = gpu_;
  auto& textures = textures_;

  const auto& minimap = impl.drawing().minimap();
  ASSERT_TRUE(minimap);
  EXPECT_EQ(minimap->size, (glm::vec2{64, 64}));
  EXPECT_EQ(minimap->scale, 4.0F);
  EXPECT_EQ(minimap->corner, (glm::vec2{-4, -4}));
  EXPECT_EQ(minimap->markers.size(), 1U);
  EXPECT_FALSE(impl.drawing().world_map());  // the sample has no sea

  input::Input input{input::Bindings{}};
  ASSERT_EQ(scene->update(gpu, textures, input, 1.0F / 30.0F), std::nullopt);
  gfx::Frame frame;
  gfx::Sprites sprites;
  scene->draw(frame, 1280, 960, textures, sprites);
  // The map's shown parts (the story hides one of the village's two roofs),
  // the three chests and the pot, the hero's meshes and the characters'.
  const auto meshes_of = [](const std::vector<PropModel>& models) {
    return std::accumulate(models.begin(), models.end(), std::size_t{0},
                           [](std::size_t n, const PropModel& c) { return n + (c.model ? c.model->gpu_.size() : 0); });
  };
  const std::size_t hero_meshes = impl.drawing().hero()->gpu_.size();
  const std::size_t chest_meshes = meshes_of(impl.drawing().treasure_models());
  EXPECT_EQ(chest_meshes, 4U);
  const map::MapData& village = impl.field().map();
  const auto shown_parts = static_cast<std::size_t>(
      std::ranges::count_if(village.parts, [&](const map::GpuPart& p) { return !map::node_hidden(village, p.node); }));
  EXPECT_EQ(shown_parts + 1, village.parts.size()) << "one roof of two";
  // One more: the characters' shadows, after the map and the treasures and before the hero.
  EXPECT_EQ(frame.meshes.size(),
            shown_parts + chest_meshes + hero_meshes + meshes_of(impl.drawing().cast_models()) + 1);
  {
    gfx::Frame own;
    impl.drawing().input(impl.field(), impl.explore(), 1280, 960).shadows(own, textures);
    ASSERT_EQ(own.meshes.size(), 1U);
    const auto at = [&](const gfx::Mesh* m) {
      return std::ranges::find(frame.meshes, m, &gfx::MeshDraw::mesh) - frame.meshes.begin();
    };
    const auto shadows = at(own.meshes[0].mesh);
    ASSERT_LT(shadows, static_cast<std::ptrdiff_t>(frame.meshes.size()));
    for (const map::GpuPart& p : village.parts)
      if (!map::node_hidden(village, p.node)) EXPECT_LT(at(&p.mesh), shadows);
    for (const auto& part : impl.drawing().hero()->gpu_) EXPECT_GT(at(&part.mesh), shadows);
  }
  EXPECT_NE(frame.view_proj, glm::mat4{1.0F});
  EXPECT_EQ(scene->clear_color(), (std::array<double, 3>{0, 0, 0}));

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
  ASSERT_EQ(scene->update(gpu, textures, input, 1.0F / 30.0F), std::nullopt);
  input.end_frame();
  gfx::Sprites hidden;
  gfx::Frame again;
  scene->draw(again, 1280, 960, textures, hidden);
  EXPECT_TRUE(hidden.empty());
}

// The hero of the default look wears his pieces, stands 1.0 high where the
// field has him, and walks in his walking motion with his model following.
TEST_F(FieldSceneDraw, TheHeroIsPosedWhereHeStandsAndWalks) {
  const auto& hero = impl().drawing().hero();
  ASSERT_TRUE(hero);
  EXPECT_EQ(hero->parts_.size(), 3U);  // legs, hair, face
  EXPECT_NEAR(impl().field().hero_height(), 1.0F, 1e-3F);

  input::Input input{input::Bindings{}};
  step(input);
  const glm::vec3 start = impl().field().place().position;
  Span s = span_of(hero_vertices());
  EXPECT_NEAR(s.centre.x, start.x, 1e-3F);
  EXPECT_NEAR(s.centre.y, start.z, 1e-3F);
  EXPECT_NEAR(s.low, start.y, 1e-3F);
  // The default look's hair tops his 13.39-unit body at 13.6 units.
  EXPECT_NEAR(s.high - s.low, 13.6F * hero::hero_scale(), 1e-3F);
  EXPECT_EQ(impl().explore().motion.name, "stand");

  // Walking forward: the walking motion, and the model where the hero went.
  input.set_forced_move(glm::vec2{0.0F, 0.5F});
  step(input, 10);
  const glm::vec3 now = impl().field().place().position;
  ASSERT_GT(glm::length(now - start), 0.05F);
  EXPECT_NE(impl().explore().motion.name, "stand");
  s = span_of(hero_vertices());
  EXPECT_NEAR(s.centre.x, now.x, 1e-3F);
  EXPECT_NEAR(s.centre.y, now.z, 1e-3F);
}

// The map's characters stand with the models of their names; a companion
// gets his model from his look and walks up behind the standing hero.
TEST_F(FieldSceneDraw, TheCastAndTheCompanionsHaveTheirModels) {
  input::Input input{input::Bindings{}};
  step(input);
  const auto& npcs = impl().field().per_map().cast.npcs;
  const auto& cast = impl().drawing().cast_models();
  ASSERT_EQ(cast.size(), npcs.size());
  ASSERT_FALSE(npcs.empty());
  const draw::FieldDrawInput in = impl().drawing().input(impl().field(), impl().explore(), 640, 480);
  ASSERT_EQ(in.npcs.size(), npcs.size());
  for (std::size_t i = 0; i < npcs.size(); ++i) {
    ASSERT_TRUE(cast[i].model) << i;
    EXPECT_EQ(cast[i].source, *npcs[i].name);
    const Span s = span_of(vertices(in.npcs[i]));
    EXPECT_NEAR(s.centre.x, npcs[i].position.x, 1e-3F) << i;
    EXPECT_NEAR(s.centre.y, npcs[i].position.z, 1e-3F) << i;
  }
  // The sample's three chests are drawn with the chest model, its pot with the pot's.
  EXPECT_EQ(in.treasures.size(), impl().field().per_map().treasures.size());
  const auto kinds = [&](draw::TreasureKind kind) {
    return std::count_if(in.treasures.begin(), in.treasures.end(), [&](const auto& t) { return t.kind == kind; });
  };
  EXPECT_EQ(kinds(draw::TreasureKind::Chest), 3);
  EXPECT_EQ(kinds(draw::TreasureKind::Pot), 1);

  auto& party = impl().field().saved().party;
  party::Member lia = party::Member::make("Lia", false, 1, Appearance::initial());
  lia.look = Appearance::initial();  // the pieces the sample holds
  party.push_back(std::move(lia));
  step(input);
  ASSERT_EQ(impl().drawing().walkers().size(), 1U);
  ASSERT_TRUE(impl().drawing().walkers()[0].model);
  // Placed one standing gap behind the hero, then following him when he
  // walks, it settles that gap behind him once he stands.
  const glm::vec3 placed = impl().drawing().walkers()[0].trail.pos;
  const glm::vec3 start = impl().field().place().position;
  EXPECT_NEAR(glm::length(glm::vec2{placed.x - start.x, placed.z - start.z}), hero::GAPS.second, 1e-3F);
  input.set_forced_move(glm::vec2{0.0F, 0.5F});
  step(input, 15);
  input.set_forced_move(std::nullopt);
  step(input, 120);
  const glm::vec3 hero = impl().field().place().position;
  const hero::Trail& trail = impl().drawing().walkers()[0].trail;
  ASSERT_GT(glm::length(hero - start), 0.05F);
  EXPECT_GT(glm::length(trail.pos - placed), 0.05F);
  EXPECT_NEAR(glm::length(glm::vec2{trail.pos.x - hero.x, trail.pos.z - hero.z}), hero::GAPS.second, 0.05F);
  const draw::FieldDrawInput with = impl().drawing().input(impl().field(), impl().explore(), 640, 480);
  // The minimap marks the hero, then the companion where he walks.
  ASSERT_TRUE(with.top_screen);
  EXPECT_EQ(with.top_screen->people, (std::vector<glm::vec3>{hero, trail.pos}));
  ASSERT_EQ(with.walkers.size(), 1U);
  ASSERT_TRUE(with.walkers[0].draw);
  gfx::Frame frame;
  with.walkers[0].draw(frame, textures_);
  EXPECT_EQ(frame.meshes.size(), impl().drawing().walkers()[0].model->gpu_.size());
}

// A visit to another player's world, joined over a room the test plays: the
// companion set aside loses its panel on the top screen and its model on the
// map for the whole visit, and both come back once the player is home.
TEST_F(FieldSceneDraw, TheCompanionsStayBehindDuringAVisit) {
  input::Input input{input::Bindings{}};
  Field& field = impl().field();
  party::Member lia = party::Member::make("Lia", false, 1, Appearance::initial());
  lia.look = Appearance::initial();
  field.saved().party.push_back(std::move(lia));
  step(input);
  const auto panels = [&] {
    const draw::FieldDrawInput in = impl().drawing().input(field, impl().explore(), 640, 480);
    return in.top_screen ? in.top_screen->names : std::vector<std::string>{"(aucun)"};
  };
  ASSERT_EQ(panels(), (std::vector<std::string>{"Ana", "Lia"}));
  ASSERT_EQ(impl().drawing().walkers().size(), 1U);

  // The player joins a room on the local network and travels to its host.
  auto net = std::make_shared<test::FakeNetStarter>();
  impl().start_online(net, [](std::string_view key) -> std::optional<std::string> {
    if (key == "LUMO_NET") return "join:127.0.0.1";
    return std::nullopt;
  });
  ASSERT_EQ(net->links.size(), 1U);
  test::FakeRoomLink& link = *net->links[0];
  net::Presence host;
  host.map = field.per_map().map_id;
  host.pos = {field.place().position.x + 1.0F, field.place().position.y, field.place().position.z};
  host.anim = "stand";
  link.events.push_back(net::event::Welcome{1, {{0, "Hugo", {}}}});
  link.events.push_back(net::event::Presence{0, host});
  link.events.push_back(
      net::event::World{net::json::to_value(world_state(to_save(field.saved(), field.progress(), field.place())))});
  const auto frames = [&](int n) {
    for (int k = 0; k < n; ++k) {
      if (const auto warp = scene_->update(gpu_, textures_, input, 1.0F / 30.0F)) {
        const auto entered = scene_->enter(gpu_, textures_, *warp);
        ASSERT_TRUE(entered) << entered.error().to_string();
      }
      input.end_frame();
    }
  };
  for (int k = 0; k < 300 && !(field.companions_away() && !field.travel.teleporting); ++k) frames(1);
  ASSERT_TRUE(field.companions_away()) << "the visit began";
  frames(2);
  EXPECT_EQ(panels(), std::vector<std::string>{"Ana"}) << "no panel for the companion set aside";
  EXPECT_TRUE(impl().drawing().walkers().empty()) << "nor a model behind the hero";
  EXPECT_TRUE(impl().drawing().input(field, impl().explore(), 640, 480).walkers.empty());
  EXPECT_EQ(field.saved().party.size(), 1U) << "the companion is still of the party";

  // The room ends: the player travels home, where the companion walks again.
  link.events.push_back(net::event::Closed{});
  for (int k = 0; k < 300 && field.companions_away(); ++k) frames(1);
  ASSERT_FALSE(field.companions_away()) << "home again";
  frames(2);
  EXPECT_EQ(panels(), (std::vector<std::string>{"Ana", "Lia"}));
  ASSERT_EQ(impl().drawing().walkers().size(), 1U);
  EXPECT_TRUE(impl().drawing().walkers()[0].model);
}

// A scene takes a companion's weapon off: his model is made again from his
// new look at once. When that model cannot be made (its face's file gone
// bad meanwhile), the field says so and the companion keeps the model he
// had, rather than walking on unseen.
TEST_F(FieldSceneSwaps, ACompanionsModelFollowsASwapOrStaysWhenItCannotBeMade) {
  for (const bool damaged : {false, true}) {
    SCOPED_TRACE(damaged ? "damaged" : "sound");
    if (damaged) SetUp();
    input::Input input{input::Bindings{}};
    Field& field = impl().field();
    party::Member lia = party::Member::make("Lia", false, 1, Appearance::initial());
    lia.look = Appearance::initial();
    field.saved().party.push_back(std::move(lia));
    step(input);
    ASSERT_EQ(impl().drawing().walkers().size(), 1U);
    ASSERT_TRUE(impl().drawing().walkers()[0].model);
    const std::vector<std::string> keys = impl().drawing().walkers()[0].model->keys_;
    const auto mesh = impl().drawing().walkers()[0].model->gpu_.front().mesh.handle;
    const std::filesystem::path face = mods_.path() / "data/pack_crv/chara_pc.gp2/p_f000.nsbmd";
    if (damaged) {
      std::filesystem::create_directories(face.parent_path());
      ASSERT_TRUE(core::write_file(face, std::vector<std::uint8_t>{'B', 'A', 'D', '!'}));
    }
    const std::string said = play_scene();
    EXPECT_EQ(field.saved().party[0].look.weapon, 0U) << "the weapon is off";
    const WalkerModel& walker = impl().drawing().walkers().at(0);
    EXPECT_EQ(walker.look, field.saved().party[0].look);
    ASSERT_TRUE(walker.model) << "the companion is still drawn";
    if (damaged) {
      EXPECT_NE(said.find("compagnon 1 : "), std::string::npos) << said;
      EXPECT_EQ(walker.model->gpu_.front().mesh.handle, mesh) << "the model he had";
      EXPECT_EQ(walker.model->keys_, keys);
      std::filesystem::remove(face);
    } else {
      EXPECT_EQ(said.find("compagnon 1 : "), std::string::npos) << said;
      EXPECT_NE(walker.model->gpu_.front().mesh.handle, mesh) << "a model made anew";
    }
  }
}

// The battle is fought on its own stage, the sample's B01M16 (no scene
// named: the default scene, which the map list lacks): its floor tiles are
// drawn, not its hidden node nor the field's map, and the fighters stand on it.
TEST_F(FieldSceneBattle, TheBattleIsFoughtOnItsOwnStage) {
  FieldSceneImpl& impl = this->impl();
  input::Input input{input::Bindings{}};
  for (int k = 0; k < 150 && impl.running_battle() == nullptr; ++k) step(input);
  ASSERT_NE(impl.running_battle(), nullptr);
  EXPECT_EQ(impl.running_battle()->stage(), "B01M16");
  step(input);
  const battle::StageMap& stage = impl.battle_stage_map();
  ASSERT_TRUE(stage.loaded());
  ASSERT_EQ(stage.map()->parts.size(), 10U);

  gfx::Frame frame;
  gfx::Sprites sprites;
  scene_->draw(frame, 256.0F, 384.0F, textures_, sprites);
  std::size_t tiles = 0;
  for (const map::GpuPart& part : stage.map()->parts) {
    const bool drawn = std::any_of(frame.meshes.begin(), frame.meshes.end(),
                                   [&](const gfx::MeshDraw& d) { return d.mesh == &part.mesh; });
    EXPECT_EQ(drawn, !stage.hidden().contains(part.node));
    tiles += drawn ? 1 : 0;
  }
  EXPECT_EQ(tiles, 9U);
  for (const auto& part : impl.field().map().parts)
    EXPECT_TRUE(std::none_of(frame.meshes.begin(), frame.meshes.end(), [&](const gfx::MeshDraw& d) {
      return d.mesh == &part.mesh;
    })) << "the field's map is not drawn under the stage";
}

// The sparks of the gluants' blow are drawn blended with the effect's own
// texture, the sample's small yellow disc.
TEST_F(FieldSceneBattle, TheGluantsSparksAreDrawnWithTheirOwnTexture) {
  input::Input input{input::Bindings{}};
  const auto spark = [&](const gfx::MeshDraw& d) {
    const auto& rgba = gpu_.texture(d.texture->handle).rgba;
    const std::size_t middle = (4 * 8 + 4) * 4;
    return d.blend && rgba.size() == 8U * 8U * 4U && rgba[middle] == 255 && rgba[middle + 1] == 255 &&
           rgba[middle + 2] == 0 && rgba[middle + 3] == 255 && rgba[3] == 0;
  };
  bool seen = false;
  for (int f = 0; f < 3000 && !seen; ++f) {
    if (f % 15 == 14) input.press(input::Action::Confirm);
    step(input);
    if (impl().running_battle() == nullptr) continue;
    gfx::Frame frame;
    gfx::Sprites sprites;
    scene_->draw(frame, 256.0F, 384.0F, textures_, sprites);
    seen = std::any_of(frame.meshes.begin(), frame.meshes.end(), spark);
  }
  EXPECT_TRUE(seen);
}

// Nobody is invisible: a roaming foe without a model and a hero whose look
// has none each stand as a block of their colour, drawn where they stand.
TEST_F(FieldSceneDraw, AFoeAndAHeroWithoutAModelStandAsBlocks) {
  // Foes beside the village's people: rats roam M01.
  for (const auto& [path, bytes] : test::sample_encounter_files(true)) {
    const std::filesystem::path file = mods_.path() / path;
    std::filesystem::create_directories(file.parent_path());
    ASSERT_TRUE(core::write_file(file, bytes));
  }
  SetUp();
  input::Input input{input::Bindings{}};
  step(input);
  ASSERT_TRUE(impl().encounters().roaming);
  map::Roamer ghost;
  ghost.id = 77;
  ghost.monster = 4000;  // no monster of the sample has this number, nor a model
  ghost.pos = impl().field().place().position + glm::vec3{3.0F, 0.0F, 0.0F};
  ghost.state = map::RoamState::Rest;
  impl().encounters().roaming->roamers().push_back(ghost);
  impl().drawing().set_hero(std::nullopt);
  step(input);
  constexpr std::uint32_t kBlock = 36;  // six faces of two triangles
  EXPECT_EQ(impl().drawing().roamer_blocks(), kBlock);
  EXPECT_EQ(impl().drawing().hero_block(), kBlock);
  gfx::Frame frame;
  gfx::Sprites sprites;
  scene_->draw(frame, 256.0F, 384.0F, textures_, sprites);
  // The blocks drawn, each around its own place, in its own colour.
  const auto block_at = [&](glm::vec3 at, std::array<float, 3> colour) {
    return std::any_of(frame.meshes.begin(), frame.meshes.end(), [&](const gfx::MeshDraw& d) {
      if (d.mesh->count != kBlock) return false;
      const auto& v = gpu_.meshes.at(d.mesh->handle - 1).vertices;
      const auto s = span_of({v.begin(), v.begin() + kBlock});
      const auto& top = v[4 * 6];  // the top face, unshaded
      return glm::distance(s.centre, glm::vec2{at.x, at.z}) < 1e-3F && top.color[0] == colour[0] &&
             top.color[1] == colour[1] && top.color[2] == colour[2];
    });
  };
  const auto& roamers = impl().encounters().roaming->roamers();
  const auto it = std::find_if(roamers.begin(), roamers.end(), [](const map::Roamer& r) { return r.id == 77; });
  ASSERT_NE(it, roamers.end());
  EXPECT_TRUE(block_at(it->pos, battle::FOE_COLOR)) << "the foe's block";
  EXPECT_TRUE(block_at(impl().field().place().position, battle::HERO_COLOR)) << "the hero's block";
}

// Going back and forth between the sample map and its dungeon fifty times leaves as
// many live buffers and textures on the renderer as the first visits did:
// what a map that is left holds is freed.
TEST_F(FieldSceneDraw, FiftyMapChangesKeepTheRenderersBuffersAndTexturesFlat) {
  input::Input input{input::Bindings{}};
  std::vector<std::pair<std::size_t, std::size_t>> live;  // after each change: meshes, textures
  for (int change = 1; change <= 50; ++change) {
    const std::string to = change % 2 == 1 ? "D01" : "M01";
    ASSERT_TRUE(scene_->enter(gpu_, textures_, {.map = to, .position = {}, .facing = {}, .scene = {}}));
    step(input, 2);
    live.emplace_back(gpu_.live_meshes(), gpu_.live_textures());
  }
  // The first round trip makes what stays for the whole game (the names of
  // the top screen, kept by the text cache); from then on every visit holds
  // what the same visit held before.
  EXPECT_EQ(live[48], live[2]) << "in D01 after the third change and after the 49th";
  EXPECT_EQ(live[49], live[1]) << "on M01 after the second change and after the 50th";
}

// A companion at 0 HP follows as the coffin: posed into its slot at its
// place on the trail, drawn instead of its model while no scene runs, and
// walking again with its model once raised.
TEST_F(FieldSceneDraw, AFallenCompanionFollowsAsTheCoffin) {
  input::Input input{input::Bindings{}};
  step(input);
  auto& party = impl().field().saved().party;
  for (const std::int32_t hp : {0, 12}) {
    party::Member mate = party::Member::make(hp == 0 ? "Lia" : "Tom", false, 1, Appearance::initial());
    mate.look = Appearance::initial();
    mate.hp = hp;
    party.push_back(std::move(mate));
  }
  step(input, 3);
  const auto& walkers = impl().drawing().walkers();
  ASSERT_EQ(walkers.size(), 2U);
  ASSERT_FALSE(walkers[0].coffin.empty()) << "the fallen one";
  EXPECT_TRUE(walkers[1].coffin.empty()) << "the living one";
  draw::FieldDrawInput in = impl().drawing().input(impl().field(), impl().explore(), 640, 480);
  ASSERT_EQ(in.walkers.size(), 2U);
  ASSERT_TRUE(in.walkers[0].down);
  ASSERT_TRUE(in.walkers[0].coffin);
  EXPECT_FALSE(in.walkers[1].coffin);
  // The coffin stands where the companion's trail is, low on the ground.
  const Span s = span_of(vertices(*in.walkers[0].coffin));
  const glm::vec3 at = walkers[0].trail.pos;
  EXPECT_NEAR(s.centre.x, at.x, 1e-3F);
  EXPECT_NEAR(s.centre.y, at.z, 1e-3F);
  EXPECT_NEAR(s.high - s.low, 4.0F * hero::hero_scale(), 1e-3F);
  // The living one walks first; the coffin one gap behind it.
  const glm::vec3 ahead = walkers[1].trail.pos;
  EXPECT_NEAR(glm::length(glm::vec2{at.x - ahead.x, at.z - ahead.z}), hero::GAPS.second, 1e-3F);

  // The drawing shows the coffin's meshes and not the model.
  gfx::Frame frame;
  gfx::Sprites sprites;
  draw::draw_field(in, frame, 640, 480, textures_, sprites);
  const auto drawn = [&frame](const gfx::Mesh* mesh) {
    return std::any_of(frame.meshes.begin(), frame.meshes.end(),
                       [mesh](const gfx::MeshDraw& d) { return d.mesh == mesh; });
  };
  EXPECT_TRUE(drawn(&walkers[0].coffin.front().mesh));
  EXPECT_FALSE(drawn(&walkers[0].model->gpu_.front().mesh));
  EXPECT_TRUE(drawn(&walkers[1].model->gpu_.front().mesh));

  // Raised, she walks with her own model again.
  party[0].hp = 20;
  step(input);
  in = impl().drawing().input(impl().field(), impl().explore(), 640, 480);
  EXPECT_FALSE(in.walkers[0].down);
  EXPECT_FALSE(in.walkers[0].coffin);
}

// Coffins keep the wider gap only between two of them: behind a living
// companion a coffin keeps the walkers' gap.
TEST_F(FieldSceneDraw, CoffinsKeepTheWiderGapOnlyBetweenThemselves) {
  input::Input input{input::Bindings{}};
  step(input);
  auto& party = impl().field().saved().party;
  for (const auto& [name, hp] : {std::pair{"Tom", 12}, {"Lia", 0}, {"Ida", 0}}) {
    party::Member mate = party::Member::make(name, false, 1, Appearance::initial());
    mate.look = Appearance::initial();
    mate.hp = hp;
    party.push_back(std::move(mate));
  }
  step(input, 2);
  // A walk draws the file out; standing still it closes up to its gaps.
  // Twenty frames walk the hero some five units, short of the map's exit.
  for (int k = 0; k < 20; ++k) {
    input.hold(input::Action::Down);
    ASSERT_EQ(scene_->update(gpu_, textures_, input, 1.0F / 30.0F), std::nullopt);
    input.end_frame();
  }
  step(input, 120);
  const auto& walkers = impl().drawing().walkers();
  ASSERT_EQ(walkers.size(), 3U);
  const auto flat = [](glm::vec3 a, glm::vec3 b) { return glm::length(glm::vec2{a.x - b.x, a.z - b.z}); };
  EXPECT_NEAR(flat(walkers[1].trail.pos, walkers[0].trail.pos), hero::GAPS.second, 0.05F)
      << "the first coffin behind the living one";
  EXPECT_NEAR(flat(walkers[2].trail.pos, walkers[1].trail.pos), hero::COFFIN_GAPS.second, 0.05F)
      << "the second coffin behind the first";
}

// When a scene ends, the party lines up behind the hero where and as the
// scene left him, rather than walking up along his path from before it.
TEST_F(FieldSceneMoves, TheFileLinesUpBehindTheHeroWhenASceneEnds) {
  input::Input input{input::Bindings{}};
  step(input);
  Field& field = impl().field();
  party::Member mate = party::Member::make("Tom", false, 1, Appearance::initial());
  mate.look = Appearance::initial();
  field.saved().party.push_back(std::move(mate));
  step(input);
  ASSERT_EQ(impl().drawing().walkers().size(), 1U);
  // Scenes play the companion with its own motions before the hero's.
  step(input);
  ASSERT_TRUE(impl().drawing().walkers()[0].model);
  ASSERT_EQ(impl().scenes().mate_motions.size(), 1U);
  EXPECT_EQ(impl().scenes().mate_motions[0], impl().drawing().walkers()[0].model->motions());
  EXPECT_NE(impl().scenes().mate_motions[0], nullptr);
  // A story action plays scene 12 here, as a warp that carries it.
  const Place& at = field.place();
  field.outbox().pending = map::Warp::to(at.map, std::pair{at.position, at.facing}, 12);
  const auto frame = [&] {
    if (const auto warp = scene_->update(gpu_, textures_, input, 1.0F / 30.0F)) {
      const auto entered = scene_->enter(gpu_, textures_, *warp);
      ASSERT_TRUE(entered) << entered.error().to_string();
    }
    input.end_frame();
  };
  bool played = false;
  for (int f = 0; f < 120 && (!played || impl().running_stage() != nullptr); ++f) {
    frame();
    played = played || impl().running_stage() != nullptr;
  }
  ASSERT_TRUE(played);
  ASSERT_EQ(impl().running_stage(), nullptr);
  frame();
  EXPECT_NEAR(field.place().position.x, SCENE_LEAVES.x, 1e-3F);
  EXPECT_NEAR(field.place().position.z, SCENE_LEAVES.z, 1e-3F);
  // Facing west, the companion stands one standing gap east of him.
  const glm::vec3 mate_at = impl().drawing().walkers()[0].trail.pos;
  EXPECT_NEAR(mate_at.x, SCENE_LEAVES.x + hero::GAPS.second, 1e-3F);
  EXPECT_NEAR(mate_at.z, SCENE_LEAVES.z, 1e-3F);
}

// The sample's scene 12 given a script that sets a backdrop around its
// camera: a box 24 across, 24 deep and 12 high at BACKDROP_AT in its own
// scale, the eye 2 across and 5 up from its origin, looking down -z.
constexpr glm::vec3 BACKDROP_AT{1.0F, 0.0F, -2.0F};
constexpr glm::vec3 BACKDROP_EYE{BACKDROP_AT.x + 2.0F, 5.0F, BACKDROP_AT.z + 3.0F};
class FieldSceneBackdrop : public FieldSceneDraw {
 protected:
  void SetUp() override {
    const auto write = [&](const std::string& path, const std::vector<std::uint8_t>& bytes) {
      const std::filesystem::path file = mods_.path() / path;
      std::filesystem::create_directories(file.parent_path());
      ASSERT_TRUE(core::write_file(file, bytes));
    };
    write("data/chara_sub/s900.chr/s900.nsbmd", test::upright_model({"root"}, 24.0F, 12.0F, {9, 9, 9}));
    test::Sb2Writer w;
    w.inline_headers().section(0, "scene").section(1, "cast").section(2, "end");
    w.function("cast")
        .push_int(200)
        .push_str("chara_sub/s900.chr")
        .push_int(-1)
        .engine(3)
        .push_int(202)
        .push_int(1)
        .push_int(-1)
        .push_int(0)
        .engine(4)
        .push_int(206)
        .push_int(1)
        .push_float(BACKDROP_AT.x)
        .push_float(BACKDROP_AT.y)
        .push_float(BACKDROP_AT.z)
        .engine(5)
        .push_int(211)
        .push_int(1)
        .push_float(1.0F)
        .push_float(1.0F)
        .push_float(1.0F)
        .push_float(0.0F)
        .engine(6)
        .push_int(302)
        .push_float(BACKDROP_EYE.x)
        .push_float(BACKDROP_EYE.y)
        .push_float(BACKDROP_EYE.z)
        .engine(4)
        .push_int(303)
        .push_float(BACKDROP_EYE.x)
        .push_float(BACKDROP_EYE.y)
        .push_float(BACKDROP_EYE.z - 10.0F)
        .engine(4)
        .ret();
    w.function("scene").label("wait").yield().jump("wait").ret();
    w.function("end").ret();
    write("data/event/ev00012.gp2/ev00012.stb", w.build());
    FieldSceneDraw::SetUp();
  }
  // The span across (x) of the scene's models as the GPU holds them.
  std::pair<float, float> scene_models_across() const {
    std::pair<float, float> span{1e9F, -1e9F};
    impl_const().scenes().meshes.each([&](const gfx::Mesh& mesh, gfx::TexId, bool) {
      const auto& stored = gpu_.meshes.at(mesh.handle - 1).vertices;
      for (std::size_t k = 0; k < mesh.count; ++k) {
        span.first = std::min(span.first, stored[k].position[0]);
        span.second = std::max(span.second, stored[k].position[0]);
      }
    });
    return span;
  }
};

// A scene's backdrop made for the handheld's 4:3 screen is stretched across
// about the eye on a 16:9 window, so that its edges stay out of sight, and
// keeps its shape on a 4:3 one.
TEST_F(FieldSceneBackdrop, ABackdropAroundTheSceneCameraFillsAWideWindow) {
  input::Input input{input::Bindings{}};
  step(input);
  const Place& at = impl().field().place();
  impl().field().outbox().pending = map::Warp::to(at.map, std::pair{at.position, at.facing}, 12);
  const auto frame = [&] {
    if (const auto warp = scene_->update(gpu_, textures_, input, 1.0F / 30.0F)) {
      const auto entered = scene_->enter(gpu_, textures_, *warp);
      ASSERT_TRUE(entered) << entered.error().to_string();
    }
    input.end_frame();
  };
  gpu_.surface = {960, 540};
  for (int f = 0; f < 30 && impl().running_stage() == nullptr; ++f) frame();
  ASSERT_NE(impl().running_stage(), nullptr);
  for (int f = 0; f < 3; ++f) frame();
  ASSERT_GT(impl().scenes().meshes.shown(), 0U);
  const float k = (16.0F / 9.0F) / (4.0F / 3.0F) * 1.08F;
  const auto wide = scene_models_across();
  EXPECT_NEAR(wide.first, BACKDROP_EYE.x - 14.0F * k, 1e-3F);
  EXPECT_NEAR(wide.second, BACKDROP_EYE.x + 10.0F * k, 1e-3F);

  gpu_.surface = {640, 480};
  frame();
  const auto handheld = scene_models_across();
  EXPECT_NEAR(handheld.first, BACKDROP_AT.x - 12.0F, 1e-3F);
  EXPECT_NEAR(handheld.second, BACKDROP_AT.x + 12.0F, 1e-3F);
}

// Every character stands on its shadow: the hero, the map's people, the
// companions that stand (a coffin has none), and nobody the zoom hides.
TEST_F(FieldSceneShadows, TheHeroTheCompanionsAndThePeopleStandOnTheirShadows) {
  input::Input input{input::Bindings{}};
  step(input);
  const auto near = [](const std::vector<glm::vec2>& places, glm::vec3 p) {
    return std::count_if(places.begin(), places.end(), [p](glm::vec2 q) {
      return glm::length(q - glm::vec2{p.x, p.z}) < 1e-3F;
    });
  };
  const auto& npcs = impl().field().per_map().cast.npcs;
  const auto people = std::count_if(npcs.begin(), npcs.end(), [](const auto& n) { return n.name.has_value(); });
  ASSERT_GT(people, 0);
  auto places = shadow_places();
  EXPECT_EQ(places.size(), static_cast<std::size_t>(people) + 1);
  {
    // Blended, with the sample's image: a black disc, clear in its corners.
    const draw::FieldDrawInput in = impl().drawing().input(impl().field(), impl().explore(), 640, 480);
    gfx::Frame frame;
    in.shadows(frame, textures_);
    ASSERT_EQ(frame.meshes.size(), 1U);
    EXPECT_TRUE(frame.meshes[0].blend);
    const auto& rgba = gpu_.texture(frame.meshes[0].texture->handle).rgba;
    ASSERT_EQ(rgba.size(), 16U * 16U * 4U);
    EXPECT_EQ(rgba[(8 * 16 + 8) * 4 + 3], 255);
    EXPECT_EQ(rgba[(8 * 16 + 8) * 4], 0);
    EXPECT_EQ(rgba[3], 0);
  }
  EXPECT_EQ(near(places, impl().field().place().position), 1);
  for (const auto& n : npcs) {
    if (!n.name) continue;
    EXPECT_EQ(near(places, n.position), 1) << *n.name;
  }

  auto& party = impl().field().saved().party;
  for (const std::int32_t hp : {0, 12}) {
    party::Member mate = party::Member::make(hp == 0 ? "Lia" : "Tom", false, 1, Appearance::initial());
    mate.look = Appearance::initial();
    mate.hp = hp;
    party.push_back(std::move(mate));
  }
  step(input, 3);
  places = shadow_places();
  const auto& walkers = impl().drawing().walkers();
  ASSERT_EQ(walkers.size(), 2U);
  EXPECT_EQ(places.size(), static_cast<std::size_t>(people) + 2);
  EXPECT_EQ(near(places, walkers[1].trail.pos), 1) << "the standing companion";
  EXPECT_EQ(near(places, walkers[0].trail.pos), 0) << "the coffin";

  // Carried off by a zoom, the hero and his companions leave no shadow.
  impl().field().travel.hero_visible = false;
  step(input);
  places = shadow_places();
  EXPECT_EQ(places.size(), static_cast<std::size_t>(people));
  EXPECT_EQ(near(places, impl().field().place().position), 0);
}

// A fallen companion, a coffin on the field, stands in a scene on his shadow.
TEST_F(FieldSceneShadowsInAScene, AFallenCompanionCastsHisShadowInAScene) {
  input::Input input{input::Bindings{}};
  step(input);
  Field& field = impl().field();
  party::Member mate = party::Member::make("Lia", false, 1, Appearance::initial());
  mate.look = Appearance::initial();
  mate.hp = 0;
  field.saved().party.push_back(std::move(mate));
  step(input, 3);
  const auto& walkers = impl().drawing().walkers();
  ASSERT_EQ(walkers.size(), 1U);
  const auto near = [](const std::vector<glm::vec2>& places, glm::vec3 p) {
    return std::count_if(places.begin(), places.end(), [p](glm::vec2 q) {
      return glm::length(q - glm::vec2{p.x, p.z}) < 1e-3F;
    });
  };
  ASSERT_EQ(near(shadow_places(), walkers[0].trail.pos), 0) << "the coffin on the field";
  const Place& at = field.place();
  field.outbox().pending = map::Warp::to(at.map, std::pair{at.position, at.facing}, 12);
  for (int f = 0; f < 30 && impl().running_stage() == nullptr; ++f) {
    if (const auto warp = scene_->update(gpu_, textures_, input, 1.0F / 30.0F)) {
      const auto entered = scene_->enter(gpu_, textures_, *warp);
      ASSERT_TRUE(entered) << entered.error().to_string();
    }
    input.end_frame();
  }
  ASSERT_NE(impl().running_stage(), nullptr);
  scene_->update(gpu_, textures_, input, 1.0F / 30.0F);
  ASSERT_NE(impl().running_stage(), nullptr);
  EXPECT_EQ(near(shadow_places(), walkers[0].trail.pos), 1) << "standing in the scene";
}

// A companion's look changes on the field (a new weapon): the party's key
// changes with it and his walker's model is made anew on that very frame;
// frames with the same look keep the model.
TEST_F(FieldSceneDraw, ACompanionsNewLookMakesHisModelAnewAtOnce) {
  input::Input input{input::Bindings{}};
  Field& field = impl().field();
  party::Member lia = party::Member::make("Lia", false, 1, Appearance::initial());
  lia.look = Appearance::initial();
  field.saved().party.push_back(std::move(lia));
  step(input);
  const auto& walkers = impl().drawing().walkers();
  ASSERT_EQ(walkers.size(), 1U);
  ASSERT_TRUE(walkers[0].model);
  EXPECT_EQ(walkers[0].key, field.party_key().at(0));
  const auto mesh = walkers[0].model->gpu_.front().mesh.handle;
  step(input, 3);
  EXPECT_EQ(walkers[0].model->gpu_.front().mesh.handle, mesh) << "the same key, the same model";

  const std::vector<std::string> before = field.party_key();
  field.saved().party[0].look.weapon = 0;
  ASSERT_NE(field.party_key(), before);
  step(input);
  ASSERT_TRUE(walkers[0].model);
  EXPECT_NE(walkers[0].model->gpu_.front().mesh.handle, mesh) << "made anew in the frame of the change";
  EXPECT_EQ(walkers[0].key, field.party_key().at(0));
  EXPECT_EQ(walkers[0].look, field.saved().party[0].look);
}

// The top screen's party panels: they show each member's HP and MP; a hit
// raises the hero's panel (the first reading raises nothing) for two
// seconds, after which it slides down again; the open field menu holds every
// shown panel up.
TEST_F(FieldSceneDraw, TheTopScreensPanelsShowTheValuesAndRiseOnAChange) {
  input::Input input{input::Bindings{}};
  Field& field = impl().field();
  const auto top = [&] {
    draw::FieldDrawInput in = impl().drawing().input(field, impl().explore(), 640, 480);
    EXPECT_TRUE(in.top_screen);
    return in.top_screen ? *in.top_screen : topscreen::Input{};
  };
  const auto drawn = [&] {
    gfx::Frame frame;
    gfx::Sprites sprites;
    scene_->draw(frame, 640, 480, textures_, sprites);
    return sprites.size();
  };
  step(input);
  topscreen::Input now = top();
  ASSERT_EQ(now.values.size(), 1U) << "the hero's panel";
  ASSERT_TRUE(now.values[0]);
  const topscreen::Values full = *now.values[0];
  ASSERT_GT(full.max_hp, 3);
  EXPECT_EQ(full.hp, full.max_hp);
  EXPECT_EQ(full.mp, full.max_mp);
  ASSERT_EQ(now.panel_y.size(), topscreen::PANELS);
  EXPECT_EQ(now.panel_y[0], topscreen::PANEL_DOWN) << "the first reading raises nothing";
  const std::size_t down_sprites = drawn();

  field.saved().hp = full.max_hp - 3;
  step(input);
  now = top();
  ASSERT_TRUE(now.values[0]);
  EXPECT_EQ(now.values[0]->hp, full.max_hp - 3) << "the panel shows the hit";
  EXPECT_EQ(now.values[0]->mp, full.mp);
  EXPECT_LT(now.panel_y[0], topscreen::PANEL_DOWN) << "rising";
  EXPECT_EQ(now.panel_y[1], topscreen::PANEL_DOWN) << "no member there";
  step(input, 10);
  EXPECT_EQ(top().panel_y[0], topscreen::PANEL_UP) << "the whole panel in sight";
  EXPECT_GT(drawn(), down_sprites) << "its HP and MP rows are drawn";
  step(input, 45);
  EXPECT_EQ(top().panel_y[0], topscreen::PANEL_UP) << "still up within two seconds";
  step(input, 20);
  EXPECT_EQ(top().panel_y[0], topscreen::PANEL_DOWN) << "down again after them";
  EXPECT_EQ(drawn(), down_sprites);

  // With a companion, both panels rise under the menu and stay up there.
  party::Member lia = party::Member::make("Lia", false, 1, Appearance::initial());
  lia.look = Appearance::initial();
  field.saved().party.push_back(std::move(lia));
  step(input);
  ASSERT_EQ(top().values.size(), 2U);
  EXPECT_EQ(top().panel_y[1], topscreen::PANEL_DOWN) << "a newcomer's first reading raises nothing";
  input.press(input::Action::Menu);
  step(input);
  ASSERT_TRUE(scene_->menu_open());
  step(input, 90);
  ASSERT_TRUE(scene_->menu_open());
  now = top();
  EXPECT_EQ(now.panel_y[0], topscreen::PANEL_UP);
  EXPECT_EQ(now.panel_y[1], topscreen::PANEL_UP);
  EXPECT_EQ(now.panel_y[2], topscreen::PANEL_DOWN);
}

// The frames the field menu holds count for the field's time, the day's
// clock and the play time, as every frame of the field does.
TEST_F(FieldSceneDraw, TheClockAndThePlayTimeGoOnUnderTheMenu) {
  input::Input input{input::Bindings{}};
  step(input);
  input.press(input::Action::Menu);
  step(input);
  ASSERT_TRUE(scene_->menu_open());
  const Explore& explore = impl_const().explore();
  ASSERT_TRUE(explore.clock.runs) << "the village's day goes by";
  const double playtime = impl().field().saved().playtime, time = explore.time;
  const float clock = explore.clock.value;
  step(input, 30);
  ASSERT_TRUE(scene_->menu_open());
  EXPECT_NEAR(impl().field().saved().playtime - playtime, 1.0, 1e-4);
  EXPECT_NEAR(explore.time - time, 1.0, 1e-4);
  EXPECT_GT(explore.clock.value, clock);
  EXPECT_EQ(impl().field().saved().clock, explore.clock.value);
}

// The story's companion (the sample's attendant sheet 0, model s210, who
// does not fight) closes the file one gap behind the last companion, walks
// after it and is drawn outside scenes; without a companion, or with a sheet
// that gives none, nobody follows.
TEST_F(FieldSceneDraw, TheStorysCompanionWalksBehindTheFile) {
  input::Input input{input::Bindings{}};
  step(input);
  Field& field = impl().field();
  party::Member mate = party::Member::make("Tom", false, 1, Appearance::initial());
  mate.hp = 12;
  field.saved().party.push_back(std::move(mate));
  field.progress().companion = 0;
  step(input);
  const auto& follower = impl().drawing().follower();
  ASSERT_TRUE(follower) << "sheet 0 gives the field its companion";
  const glm::vec3 hero = field.place().position;
  const glm::vec3 mate_at = impl().drawing().walkers().at(0).trail.pos;
  const auto flat = [](glm::vec3 a, glm::vec3 b) { return glm::length(glm::vec2{a.x - b.x, a.z - b.z}); };
  EXPECT_NEAR(flat(mate_at, hero), hero::GAPS.second, 1e-3F);
  EXPECT_NEAR(flat(follower->trail.pos, mate_at), hero::GAPS.second, 1e-3F) << "a gap behind the last walker";
  EXPECT_NEAR(flat(follower->trail.pos, hero), 2.0F * hero::GAPS.second, 1e-3F);

  // The hero walks on: the file and its companion walk after him.
  const glm::vec3 start = follower->trail.pos;
  for (int k = 0; k < 30; ++k) {
    input.hold(input::Action::Up);
    ASSERT_EQ(scene_->update(gpu_, textures_, input, 1.0F / 30.0F), std::nullopt);
    input.end_frame();
  }
  ASSERT_GT(flat(field.place().position, hero), 1.0F);
  EXPECT_GT(flat(follower->trail.pos, start), 0.2F) << "it walks";
  EXPECT_NE(follower->trail.anim, "stand");
  const draw::FieldDrawInput in = impl().drawing().input(field, impl().explore(), 640, 480);
  ASSERT_FALSE(in.companion.empty());
  EXPECT_EQ(in.companion.front().mesh, &follower->model.gpu_.front().mesh);

  field.progress().companion = 5;
  step(input);
  EXPECT_FALSE(impl().drawing().follower()) << "no sheet 5";
  field.progress().companion.reset();
  step(input);
  EXPECT_FALSE(impl().drawing().follower());
  EXPECT_TRUE(impl().drawing().input(field, impl().explore(), 640, 480).companion.empty());
}

// The save pen of the end-of-game save: read from "data/ani/pen.pac" the
// first time a scene shows it, drawn turning at the corner of the main
// screen by the animation's second sequence; a pen that cannot be read is
// said once and never tried again.
TEST_F(FieldSceneDraw, TheScenesSavePenTurnsInTheCorner) {
  FieldDrawing& drawing = impl().drawing();
  scene::Stage stage;
  std::ostringstream err;
  drawing.sync_save_icon(gpu_, textures_, *assets_, &stage, err);
  EXPECT_FALSE(drawing.save_icon()) << "nothing is read before a scene shows the pen";

  stage.save_icon = true;
  drawing.sync_save_icon(gpu_, textures_, *assets_, &stage, err);
  drawing.sync_save_icon(gpu_, textures_, *assets_, &stage, err);
  EXPECT_EQ(err.str(), "plume de sauvegarde : data/ani/pen.pac illisible\n") << "said once";
  EXPECT_TRUE(drawing.save_icon());
  EXPECT_TRUE(drawing.save_icon_sprites(256.0F, 192.0F, &stage, 1.0).empty());

  const auto path = mods_.path() / "data" / "ani" / "pen.pac";
  std::filesystem::create_directories(path.parent_path());
  // The second sequence shows cell 1 moved by (3, 4) for half a second, then cell 0.
  const std::vector<test::AnimationDesc> turns{{.frames = {{.duration = 60, .element = test::element_0(0)}}},
                                               {.frames = {{.duration = 30, .element = test::element_2(1, 3, 4)},
                                                           {.duration = 30, .element = test::element_2(0, 0, 0)}},
                                                .kind = 2,
                                                .mode = 2}};
  ASSERT_TRUE(core::write_file(path, test::cell_animation_pack(2, turns)));
  auto loaded = load_field_scene({gpu_, *assets_, font_, textures_, true, look_, name_, nullptr, battle_});
  ASSERT_TRUE(loaded) << loaded.error().to_string();
  FieldDrawing& fresh = dynamic_cast<FieldSceneImpl&>(**loaded).drawing();
  fresh.sync_save_icon(gpu_, textures_, *assets_, &stage, err);
  ASSERT_TRUE(fresh.save_icon());
  ASSERT_EQ(fresh.save_icon()->cells.size(), 2U);
  // A 512 × 192 window: the main screen is 256 × 192 at its middle.
  const gfx::Sprites first = fresh.save_icon_sprites(512.0F, 192.0F, &stage, 0.25);
  ASSERT_EQ(first.size(), 1U);
  EXPECT_EQ(first[0].tex, fresh.save_icon()->cells[1]->texture);
  EXPECT_EQ(first[0].rect, (std::array<float, 4>{128.0F + 219.0F, 156.0F, 8.0F, 8.0F}));
  const gfx::Sprites later = fresh.save_icon_sprites(512.0F, 192.0F, &stage, 0.75);
  ASSERT_EQ(later.size(), 1U);
  EXPECT_EQ(later[0].tex, fresh.save_icon()->cells[0]->texture);
  stage.save_icon = false;
  EXPECT_TRUE(fresh.save_icon_sprites(512.0F, 192.0F, &stage, 0.75).empty()) << "only while the scene shows it";
  EXPECT_TRUE(fresh.save_icon_sprites(512.0F, 192.0F, nullptr, 0.75).empty()) << "only during a scene";
}

// The running scene's 2D layers: each image is read the first time the scene
// names it and kept while the path stays the same; another path replaces it,
// the scene's end releases both. A missing file leaves its layer empty
// silently, a picture that cannot be decoded is said at each attempt, which
// comes again every frame while the scene asks for it.
TEST_F(FieldSceneDraw, TheScenesTwoDLayersAreReadWhenTheirPathChanges) {
  const auto write = [&](const std::string& path, const std::vector<std::uint8_t>& bytes) {
    const auto file = mods_.path() / path;
    std::filesystem::create_directories(file.parent_path());
    ASSERT_TRUE(core::write_file(file, bytes));
  };
  const auto picture = [](std::uint16_t colour) {
    return test::pac_of({{{"pic", {{"pic", test::Canvas(16, 8, colour)}}}}, {"pic"}});
  };
  write("data/event/one.pac", picture(test::rgb(255, 0, 0)));
  write("data/event/two.pac", picture(test::rgb(0, 0, 255)));
  write("data/event/bad.pac", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'a', 'c'});
  FieldDrawing& drawing = impl().drawing();
  const auto& layers = drawing.scene_layers();
  std::ostringstream err;
  scene::Stage stage;
  const auto sync = [&](const scene::Stage* s, int frames = 1) {
    for (int k = 0; k < frames; ++k) drawing.sync_scene_layers(gpu_, textures_, *assets_, s, err);
  };
  const auto first_pixel = [&](gfx::TexId id) {
    const auto& rgba = gpu_.texture(textures_.get(id).handle).rgba;
    return std::array<std::uint8_t, 3>{rgba.at(0), rgba.at(1), rgba.at(2)};
  };

  stage.layers.image = "data/event/one.pac";
  stage.layers.sub_image = "data/event/missing.pac";
  const std::size_t made = gpu_.textures.size();
  sync(&stage, 3);
  ASSERT_TRUE(layers[0]);
  EXPECT_EQ(layers[0]->path, "data/event/one.pac");
  EXPECT_EQ(textures_.get(layers[0]->texture).width, 16U);
  EXPECT_EQ(first_pixel(layers[0]->texture), (std::array<std::uint8_t, 3>{255, 0, 0}));
  EXPECT_EQ(gpu_.textures.size(), made + 1) << "read once while its path stays";
  EXPECT_FALSE(layers[1]) << "a missing file";
  EXPECT_EQ(err.str(), "") << "a missing file is not said";

  stage.layers.sub_image = "data/event/bad.pac";
  sync(&stage, 2);
  EXPECT_FALSE(layers[1]);
  const std::string bad = "couche 2D data/event/bad.pac : ";
  const std::string said = err.str();
  ASSERT_EQ(said.find(bad), 0U) << said;
  EXPECT_NE(said.find(bad, bad.size()), std::string::npos) << "tried again the next frame: " << said;
  EXPECT_EQ(std::ranges::count(said, '\n'), 2) << said;

  const std::size_t live = gpu_.live_textures();
  stage.layers.image = "data/event/two.pac";
  stage.layers.sub_image.reset();
  err.str("");
  sync(&stage);
  ASSERT_TRUE(layers[0]);
  EXPECT_EQ(layers[0]->path, "data/event/two.pac");
  EXPECT_EQ(first_pixel(layers[0]->texture), (std::array<std::uint8_t, 3>{0, 0, 255}));
  EXPECT_EQ(gpu_.live_textures(), live) << "the first image released for the second";
  EXPECT_EQ(err.str(), "") << "a layer the scene no longer names is not tried";

  sync(nullptr);
  EXPECT_FALSE(layers[0]) << "the scene is over";
  EXPECT_FALSE(layers[1]);
  EXPECT_EQ(gpu_.live_textures(), live - 1);
}

// The storyteller's tale, talked into as a player does, drawn each frame by
// the field in the scene's view: the storyteller is drawn exactly while the
// scene shows him, the fades lie as a black veil under the message window,
// the tale's picture is drawn while the scene shows it alone; once the tale
// is over the field is its own again.
TEST_F(FieldSceneDraw, TheTaleIsDrawnInTheScenesView) {
  input::Input input{input::Bindings{}};
  step(input);
  const auto& npcs = impl().field().per_map().cast.npcs;
  std::optional<std::size_t> teller;
  for (std::size_t k = 0; k < npcs.size(); ++k)
    if (npcs[k].id == test::SAMPLE_STORYTELLER) teller = k;
  ASSERT_TRUE(teller);
  impl().field().place().position = {test::SAMPLE_STORYTELLER_AT[0] + 1.0F, 0.0F, test::SAMPLE_STORYTELLER_AT[2]};
  impl().field().place().facing = -1.5708F;  // west, towards him
  // A frame as the game runs it: the scene's start is a warp the game takes.
  const auto frame = [&] {
    input.poll_gamepads();
    if (const auto warp = scene_->update(gpu_, textures_, input, 1.0F / 30.0F)) {
      const auto entered = scene_->enter(gpu_, textures_, *warp);
      ASSERT_TRUE(entered) << entered.error().to_string();
    }
    input.end_frame();
  };
  input.press(input::Action::Confirm);
  for (int f = 0; f < 3 && impl().running_stage() == nullptr; ++f) frame();
  ASSERT_NE(impl().running_stage(), nullptr) << "talking to him plays the tale";

  const gfx::TexId black = impl().drawing().input(impl().field(), impl().explore(), 640, 480).black;
  struct Seen {
    bool teller_drawn = false;
    std::optional<float> veil;  // the black veil's opacity, beneath every other sprite and over the picture
    bool picture = false;
  };
  const auto draw = [&] {
    gfx::Frame drawn;
    gfx::Sprites sprites;
    impl().draw(drawn, 640, 480, textures_, sprites);
    Seen seen;
    for (const auto& part : impl().drawing().cast_models()[*teller].model->gpu_)
      for (const gfx::MeshDraw& m : drawn.meshes) seen.teller_drawn = seen.teller_drawn || m.mesh == &part.mesh;
    const gfx::Rect screen{0, 0, 640, 480};
    // The scene screen leads the sprites: black where the 3D is hidden, the
    // picture, then the brightness's veil over them.
    const auto& layer = impl().drawing().scene_layers()[0];
    for (const gfx::Sprite& s : sprites) {
      if (layer && s.tex == layer->texture) {
        seen.picture = true;
        seen.veil.reset();
      } else if (s.tex == black && s.rect == screen) {
        seen.veil = s.color[3];
      } else {
        break;
      }
    }
    return seen;
  };
  int hidden = 0, shown = 0, fading = 0, pictures = 0;
  for (int f = 0; f < 900 && impl().running_stage() != nullptr; ++f) {
    const scene::Stage& stage = *impl().running_stage();
    const Seen seen = draw();
    EXPECT_EQ(seen.teller_drawn, !stage.hides_npc(static_cast<std::int32_t>(*teller), test::SAMPLE_STORYTELLER))
        << "frame " << f;
    (seen.teller_drawn ? shown : hidden) += 1;
    if (stage.top.level < -0.01F) {
      ASSERT_TRUE(seen.veil) << "frame " << f;
      EXPECT_NEAR(*seen.veil, std::min(-stage.top.level / 16.0F, 1.0F), 1e-5F) << "frame " << f;
      if (*seen.veil < 1.0F) ++fading;
    }
    if (stage.layers.shown_image()) {
      EXPECT_TRUE(seen.picture) << "frame " << f;
      ++pictures;
    }
    if (f % 15 == 14) input.press(input::Action::Confirm);
    frame();
  }
  ASSERT_EQ(impl().running_stage(), nullptr) << "the tale ends";
  EXPECT_GT(hidden, 0) << "the storyteller vanished for a while";
  EXPECT_GT(shown, 0);
  EXPECT_GT(fading, 0) << "the screen faded";
  EXPECT_GT(pictures, 0) << "the picture was shown";
  const Seen after = draw();
  EXPECT_TRUE(after.teller_drawn) << "back among the villagers";
  EXPECT_FALSE(after.veil);
  EXPECT_FALSE(impl().drawing().scene_layers()[0]) << "the picture released";
}

}  // namespace
}  // namespace lumo::field
