// The grotto run in the running field on the sample cartridge: digging at the
// followed map's spot on M01, the floors down to the boss, the boss battle
// fought automatically, and the way back with the map conquered; a floor
// that cannot be built, the Evac bell and a save inside the grotto.
#include "runtime/field/grotto/field_grotto.hpp"

#include <sstream>

#include <gtest/gtest.h>

#include "config/language.hpp"
#include "runtime/field/session/field_scene.hpp"
#include "runtime/field/session/field_scene_draw.hpp"
#include "runtime/field/session/gpu_maps.hpp"
#include "runtime/field/talk/party_goods.hpp"
#include "runtime/gfx/textures.hpp"
#include "runtime/input/input.hpp"
#include "support/fake_font.hpp"
#include "support/sample_battle_data.hpp"
#include "support/sample_field.hpp"
#include "support/sample_village.hpp"

namespace lumo::field {
namespace {

constexpr float kDt = 1.0F / 30.0F;
// The sample's one dig spot: map M01 at (-1, 0, -1.5); its grotto has four floors.
constexpr glm::vec3 kSpot{-1.0F, 0.0F, -1.5F};
constexpr std::uint8_t kFloors = 4;

// The renderer's models, with floors that may be made to fail.
class FailingModels final : public GrottoModels {
 public:
  explicit FailingModels(GrottoModels& real) : real_(real) {}
  core::Result<map::MapData> load_map(const Assets& a, std::string_view code, float cell) override {
    if (fail) return std::unexpected(core::Error("carte cassée"));
    return real_.load_map(a, code, cell);
  }
  core::Result<grotto::GrottoMap> build_floor(const Assets& a, const grotto::GrottoInfo& info,
                                              std::uint8_t floor) override {
    if (fail) return std::unexpected(core::Error("étage cassé"));
    return real_.build_floor(a, info, floor);
  }
  void release_map(map::MapData& map) override {
    ++released;
    real_.release_map(map);
  }
  bool load_boss(const Assets& a, std::uint16_t monster) override { return real_.load_boss(a, monster); }
  void pose_boss(glm::vec3 pos, float yaw, double time) override { real_.pose_boss(pos, yaw, time); }
  void pose_marker(const Assets& a, glm::vec3 pos, double time) override {
    ++markers;
    real_.pose_marker(a, pos, time);
  }
  void hide() override { real_.hide(); }
  std::optional<gfx::TexId> picture(const Assets& a, std::string_view path) override { return real_.picture(a, path); }

  bool fail = false;
  int markers = 0;
  int released = 0;

 private:
  GrottoModels& real_;
};

class GrottoField : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { config::apply_language(config::Language::builtin(config::Lang::Fr)); }
  void SetUp() override {
    FieldEnv env;
    env.vars.seed = 7;
    ASSERT_TRUE(s_.start({}, env, s_.new_game()));
    field_ = &s_.field();
    assets_ = &s_.assets();
    tables_.emplace(*assets_);
    battle::BattleHooks hooks;
    hooks.auto_battle = true;
    hooks.seed = 7;
    maker_.emplace(*assets_, *tables_, hooks);
    maker_->diagnostics = [](std::string_view) {};
    field_->grotto.language = "fr";
    // Past the prologue, a fighter of the first vocation.
    field_->saved().look.skyborn = false;
    field_->saved().hero_vocation = 1;
    arrive_encounters(enc_, *field_, *assets_, explore_.rng.state);
    grotto_.emplace(enc_, *maker_, models_, err_);
    explore_.grotto = &*grotto_;
    // A followed map of the sample's spot, found or not.
    grotto::TreasureMap m;
    m.state = 1;
    m.kind = 1;
    m.chosen = true;
    m.location = 1;
    m.quality = 30;
    m.seed = 4660;
    field_->saved().treasure_maps.add(m);
  }

  // One frame with the battles; true when a battle ended on it.
  bool frame(FrameInput input = {}, const BattleKeys& keys = {}) {
    const bool over = encounter_frame(*field_, explore_, enc_, *maker_, *assets_, *tables_, input, kDt, err_, keys);
    if (over) grotto_->battle_over(*field_, enc_.hand.legend_end);
    return over;
  }
  // The hero at a place, on the ground there.
  void stand(glm::vec3 p) {
    const auto g = field_->map().ground.height(p.x, p.z, p.y + 1.0F);
    field_->place().position = {p.x, g.value_or(p.y), p.z};
  }
  grotto::TreasureMap& followed() { return field_->saved().treasure_maps.maps.front(); }
  // The game session's own field scene on the sample, holding the map that the
  // started field follows, found.
  std::unique_ptr<session::FieldScene> session_scene() {
    auto scene = load_field_scene(
        {s_.gpu, *assets_, font_, s_.textures, false, s_.look, s_.name, nullptr, std::nullopt, nullptr});
    if (!scene) {
      ADD_FAILURE() << scene.error().to_string();
      return nullptr;
    }
    Field& f = dynamic_cast<FieldSceneImpl&>(**scene).field();
    f.grotto.language = "fr";
    grotto::TreasureMap m = followed();
    m.state = 2;
    f.saved().treasure_maps.add(m);
    return std::move(*scene);
  }
  // The last music asked of the field: its number, 0 for silence; none without any.
  std::optional<std::uint32_t> last_music() {
    const auto& sounds = field_->outbox().sounds;
    for (auto it = sounds.rbegin(); it != sounds.rend(); ++it) {
      if (const auto* b = std::get_if<scene::sound::Bgm>(&*it)) return b->track;
      if (std::holds_alternative<scene::sound::StopBgm>(*it)) return 0U;
    }
    return std::nullopt;
  }
  // Confirm at the spot of a found map: the run opens and floor 1 is entered.
  void dig_in() {
    followed().state = 2;
    stand(kSpot);
    frame({.confirm = true});
    ASSERT_TRUE(field_->outbox().pending);
    EXPECT_EQ(field_->outbox().pending->destination, "Z01M01");
    ASSERT_EQ(grotto_->enter_floor(*field_, explore_), FieldGrotto::Floor::Entered) << err_.str();
  }
  // From the stairs of the floor the hero is on to the next floor.
  void take_stairs() {
    stand(field_->grotto.run->stairs);
    frame();
    ASSERT_TRUE(field_->outbox().pending) << "floor " << int(field_->grotto.run->floor);
    ASSERT_EQ(grotto_->enter_floor(*field_, explore_), FieldGrotto::Floor::Entered) << err_.str();
  }

  test::SampleField s_;
  // The started sample's field, assets and exploration.
  Field* field_ = nullptr;
  Assets* assets_ = nullptr;
  Explore& explore_ = s_.explore();
  std::optional<party::AssetTables> tables_;
  std::optional<TableBattles> maker_;
  GpuGrottoModels gpu_models_{s_.gpu, s_.textures, s_.cache, s_.models};
  FailingModels models_{gpu_models_};
  Encounters enc_;
  std::optional<FieldGrotto> grotto_;
  std::ostringstream err_;
  lumo::testing::FakeFont font_;
};

TEST_F(GrottoField, AFirstDigShowsTheNoticeAndFindsTheMap) {
  stand(kSpot);
  frame({.confirm = true});
  ASSERT_TRUE(field_->grotto.dig) << "the notice runs";
  EXPECT_FALSE(field_->outbox().pending) << "a map not found yet is not entered";
  int frames = 0;
  while (field_->grotto.dig && frames < 60) {
    frame();
    ++frames;
  }
  EXPECT_EQ(frames, 31) << "the notice lasts 61/60 s";
  EXPECT_EQ(followed().state, 2);
  EXPECT_EQ(followed().discoverer, "Ayla");
  EXPECT_TRUE(explore_.talk.talk.dialogue) << "its text opens as the window";
}

TEST_F(GrottoField, AWalkDownToTheBossComesBackWithTheMapConquered) {
  ASSERT_NO_FATAL_FAILURE(dig_in());
  const auto& run = field_->grotto.run;
  ASSERT_TRUE(run);
  EXPECT_EQ(run->floor, 1);
  EXPECT_EQ(field_->map().code, "Z01M01");
  EXPECT_EQ(field_->per_map().treasures.size(), run->chests.size()) << "the floor's chests are its treasures";
  EXPECT_EQ(last_music(), 20U) << "the floor's music";
  for (std::uint8_t f = 2; f <= kFloors; ++f) ASSERT_NO_FATAL_FAILURE(take_stairs());
  EXPECT_EQ(field_->map().code, "Z01M99");
  EXPECT_EQ(last_music(), 21U) << "the boss floor's music";
  EXPECT_FALSE(enc_.roaming) << "no roaming monsters on the boss floor";

  // Next to the boss its battle begins, fought automatically by a hero
  // whom seeds have made strong.
  field_->saved().seeds.by_vocation[1].fill(60);
  stand(run->boss_pos);
  std::optional<int> over;
  for (int f = 0; f < 30 * 120 && !over; ++f)
    if (frame()) over = f;
  ASSERT_TRUE(over) << err_.str();
  EXPECT_EQ(enc_.last_outcome, hero::Outcome::Won);
  EXPECT_FALSE(field_->grotto.run) << "a beaten boss ends the run";
  EXPECT_EQ(followed().state, 3);
  EXPECT_EQ(followed().conqueror, "Ayla");
  EXPECT_EQ(field_->saved().accolades.records.grottos, 1U);
  ASSERT_TRUE(field_->outbox().pending);
  EXPECT_EQ(field_->outbox().pending->destination, "M01");
  EXPECT_EQ(field_->outbox().pending->arrival, kSpot + glm::vec3(0.0F, 0.0F, grotto::RETURN_SHIFT_Z));
  const map::Warp back = *field_->outbox().pending;
  field_->outbox().pending.reset();
  ASSERT_TRUE(field_->enter(s_.maps, back));
  EXPECT_EQ(field_->map().code, "M01");
  EXPECT_EQ(last_music(), 12U) << "back to the surface's music";
}

// Each floor left gives its buffers back to the renderer, as any map left does.
TEST_F(GrottoField, EachFloorLeftGivesBackItsBuffers) {
  ASSERT_NO_FATAL_FAILURE(dig_in());
  const auto parts = [&] {
    std::vector<gfx::GpuHandle> out;
    for (const auto& part : field_->map().parts) out.push_back(part.mesh.handle);
    return out;
  };
  const auto released = [&](gfx::GpuHandle h) {
    return std::find(s_.gpu.released_meshes.begin(), s_.gpu.released_meshes.end(), h) != s_.gpu.released_meshes.end();
  };
  for (std::uint8_t f = 2; f <= kFloors; ++f) {
    const auto left = parts();
    ASSERT_FALSE(left.empty());
    ASSERT_NO_FATAL_FAILURE(take_stairs());
    for (const gfx::GpuHandle h : left) EXPECT_TRUE(released(h)) << "a mesh of floor " << int(f - 1);
    for (const gfx::GpuHandle h : parts()) EXPECT_FALSE(released(h)) << "a mesh of floor " << int(f);
  }
  EXPECT_EQ(models_.released, kFloors) << "the surface left, then each floor but the last";
}

// A legendary boss asks at its end whether to face it again: a yes leaves
// its map conquered one legend level higher.
TEST_F(GrottoField, ALegendaryBossAnsweredYesComesBackOneLevelHigher) {
  grotto::TreasureMap& m = followed();
  m.kind = 2;
  m.quality = 5;
  m.legend_level = 3;
  m.state = 2;
  stand(kSpot);
  frame({.confirm = true});
  ASSERT_TRUE(field_->outbox().pending);
  EXPECT_EQ(field_->outbox().pending->destination, "Z01M99") << "a legend's grotto is its boss floor alone";
  ASSERT_EQ(grotto_->enter_floor(*field_, explore_), FieldGrotto::Floor::Entered) << err_.str();
  ASSERT_TRUE(field_->grotto.run && field_->grotto.run->legendary);

  field_->saved().seeds.by_vocation[1].fill(60);
  stand(field_->grotto.run->boss_pos);
  std::optional<int> over;
  bool asked = false;
  for (int f = 0; f < 30 * 120 && !over; ++f) {
    // The automatic battle never answers the question: Confirm does, on yes.
    const auto* b = dynamic_cast<const battle::Battle*>(enc_.battle.get());
    asked = asked || (b != nullptr && b->phase() == battle::Phase::YesNo);
    if (frame({}, BattleKeys{.confirm = asked})) over = f;
  }
  ASSERT_TRUE(over) << err_.str();
  EXPECT_TRUE(asked);
  EXPECT_EQ(enc_.last_outcome, hero::Outcome::Won);
  EXPECT_EQ(enc_.hand.legend_end, std::optional<bool>(true));
  EXPECT_FALSE(field_->grotto.run);
  EXPECT_EQ(followed().state, 3);
  EXPECT_EQ(followed().legend_level, 4);
}

// The old man's map (quality 210): one floor, the golem's floor, and the
// golem beaten for its spear.
TEST_F(GrottoField, TheOldMansMapLeadsDownOneFloorToTheGolem) {
  followed().quality = test::SAMPLE_MAP_QUALITY;
  followed().seed = test::SAMPLE_MAP_SEED;
  ASSERT_NO_FATAL_FAILURE(dig_in());
  ASSERT_EQ(field_->grotto.run->info.floors, 2);
  EXPECT_EQ(place_name(*assets_, *field_), "Grotte Sombre du Gel") << "the top screen's line names the grotto";
  ASSERT_NO_FATAL_FAILURE(take_stairs());
  EXPECT_EQ(field_->map().code, "Z01M99");
  EXPECT_TRUE(field_->grotto.run->has_boss_model) << "the golem stands on its floor";
  field_->saved().seeds.by_vocation[1].fill(60);
  stand(field_->grotto.run->boss_pos);
  std::optional<int> over;
  for (int f = 0; f < 30 * 120 && !over; ++f)
    if (frame()) over = f;
  ASSERT_TRUE(over) << err_.str();
  EXPECT_EQ(enc_.last_outcome, hero::Outcome::Won);
  EXPECT_EQ(followed().state, 3);
  // One spear the golem always drops, one from the chest of its floor.
  EXPECT_EQ(holding(field_->saved(), test::SAMPLE_SURE_SPEAR), 2U) << "the golem's drop and treasure";
  EXPECT_EQ(followed().loot_taken, 1U << 2U) << "the first of its treasures taken, marked on the map";
}

TEST_F(GrottoField, AFloorThatCannotBeBuiltLeavesTheFieldAsItWas) {
  ASSERT_NO_FATAL_FAILURE(dig_in());
  const grotto::GrottoRun before = *field_->grotto.run;
  stand(before.stairs);
  const Place place = field_->place();
  const std::size_t chests = field_->per_map().treasures.size();
  models_.fail = true;
  frame();
  ASSERT_TRUE(field_->outbox().pending);
  EXPECT_EQ(grotto_->enter_floor(*field_, explore_), FieldGrotto::Floor::Failed);
  EXPECT_NE(err_.str().find("grotte : étage 2 : étage cassé"), std::string::npos) << err_.str();
  EXPECT_EQ(field_->map().code, "Z01M01");
  EXPECT_EQ(field_->place(), place);
  EXPECT_EQ(field_->per_map().treasures.size(), chests);
  EXPECT_EQ(field_->grotto.run->floor, 1);
  EXPECT_FALSE(field_->outbox().pending);
  // The stairs are not tried again until the hero has stepped off them.
  frame();
  EXPECT_FALSE(field_->outbox().pending);
  models_.fail = false;
  stand(before.stairs + glm::vec3(3.0F, 0.0F, 0.0F));
  frame();
  ASSERT_NO_FATAL_FAILURE(take_stairs());
  EXPECT_EQ(field_->grotto.run->floor, 2);
}

// A mimic next to the hero wakes on Confirm; its battle won is no boss's, so
// the map stays unconquered and the run goes on.
TEST_F(GrottoField, AMimicWakesOnConfirmAndItsBattleConquersNothing) {
  ASSERT_NO_FATAL_FAILURE(dig_in());
  // A mimic chest beside the hero, as the floor's first chest.
  grotto::GrottoRun& run = *field_->grotto.run;
  const glm::vec3 at = field_->place().position + glm::vec3(0.3F, 0.0F, 0.0F);
  run.chests.assign(1, {at, static_cast<std::uint32_t>(grotto::ChestKind::Mimic), 1});
  map::treasure::Spot spot{.kind = {}, .key = grotto::grotto_chest_key(1, 0), .content = 0, .pos = at, .fourth = 0.0F};
  field_->per_map().treasures.assign(1, {.spot = spot, .opened = false, .broken_at = {}, .gimmick_open = false});
  field_->saved().seeds.by_vocation[1].fill(60);
  frame({.confirm = true});
  EXPECT_TRUE(enc_.wipe && enc_.wiped_battle) << err_.str();
  EXPECT_TRUE(field_->saved().opened.contains(grotto::grotto_chest_key(1, 0)));
  EXPECT_TRUE(field_->per_map().treasures.front().opened) << "its chest stays open";
  std::optional<int> over;
  for (int f = 0; f < 30 * 120 && !over; ++f)
    if (frame()) over = f;
  ASSERT_TRUE(over) << err_.str();
  EXPECT_EQ(enc_.last_outcome, hero::Outcome::Won);
  ASSERT_TRUE(field_->grotto.run);
  EXPECT_EQ(followed().state, 2);
  EXPECT_EQ(field_->saved().accolades.records.grottos, 0U);
}

TEST_F(GrottoField, ASaveInsideResumesOnTheSurfaceAndTheBellLeads) {
  ASSERT_NO_FATAL_FAILURE(dig_in());
  field_->saved().opened.insert(grotto::grotto_chest_key(1, 0));
  const save::SaveData saved = field_->snapshot();
  EXPECT_EQ(saved.map, "M01");
  EXPECT_EQ(saved.position, (std::array<float, 3>{kSpot.x, kSpot.y, kSpot.z + grotto::RETURN_SHIFT_Z}));

  EXPECT_TRUE(FieldGrotto::leave(*field_));
  EXPECT_FALSE(field_->grotto.run);
  EXPECT_FALSE(field_->saved().opened.contains(grotto::grotto_chest_key(1, 0))) << "the run's chests are forgotten";
  ASSERT_TRUE(field_->outbox().pending);
  EXPECT_EQ(field_->outbox().pending->destination, "M01");
  EXPECT_FALSE(FieldGrotto::leave(*field_)) << "no run, nothing to leave";
}

TEST_F(GrottoField, TheMarkerStandsAtTheSpotOfAFoundMapOnly) {
  stand({-3.0F, 0.0F, -3.0F});
  frame();
  EXPECT_EQ(models_.markers, 0) << "a map not found yet has no marker";
  followed().state = 2;
  frame();
  EXPECT_EQ(models_.markers, 1);
  EXPECT_GT(gpu_models_.shown(), 0U) << "the sample's marker model is posed";
  followed().chosen = false;
  frame();
  EXPECT_EQ(models_.markers, 1) << "a map no longer followed has none";
  EXPECT_EQ(gpu_models_.shown(), 0U);
}

// The game session's field scene: Confirm at the spot enters the first floor
// without handing the session a warp, and the Evac bell's way out of the
// menu leads back to the surface.
TEST_F(GrottoField, TheSessionsFieldDigsAndEntersTheFloor) {
  const auto scene = session_scene();
  ASSERT_TRUE(scene);
  auto& impl = dynamic_cast<FieldSceneImpl&>(*scene);
  Field& f = impl.field();
  const auto g = f.map().ground.height(kSpot.x, kSpot.z, 1.0F);
  f.place().position = {kSpot.x, g.value_or(0.0F), kSpot.z};
  input::Input input{input::Bindings{}};
  std::optional<session::Warp> warp;
  for (int k = 0; k < 4 && f.map().code != "Z01M01"; ++k) {
    input.press(input::Action::Confirm);
    warp = scene->update(s_.gpu, s_.textures, input, kDt);
    EXPECT_FALSE(warp) << "the floor is the field's own map change";
    input.end_frame();
  }
  EXPECT_EQ(f.map().code, "Z01M01");
  ASSERT_TRUE(f.grotto.run);
  EXPECT_EQ(impl.field().snapshot().map, "M01") << "a save resumes on the surface";
}

// The session's field behind a battle fought inside a grotto: black, as
// behind the grotto's floors, not the open sky of the battles outside.
TEST_F(GrottoField, ABattleInsideTheGrottoStandsOnBlack) {
  const auto scene = session_scene();
  ASSERT_TRUE(scene);
  auto& impl = dynamic_cast<FieldSceneImpl&>(*scene);
  Field& f = impl.field();
  input::Input input{input::Bindings{}};
  // The clear colour of the first battle frame after a battle is asked for.
  const auto battle_color = [&]() -> std::optional<std::array<double, 3>> {
    f.ask_battle(test::SAMPLE_BATS_BATTLE);
    for (int k = 0; k < 3 && impl.running_battle() == nullptr; ++k) {
      (void)scene->update(s_.gpu, s_.textures, input, kDt);
      input.end_frame();
    }
    if (impl.running_battle() == nullptr) return std::nullopt;
    return scene->clear_color();
  };
  const auto g = f.map().ground.height(kSpot.x, kSpot.z, 1.0F);
  f.place().position = {kSpot.x, g.value_or(0.0F), kSpot.z};
  for (int k = 0; k < 4 && f.map().code != "Z01M01"; ++k) {
    input.press(input::Action::Confirm);
    (void)scene->update(s_.gpu, s_.textures, input, kDt);
    input.end_frame();
  }
  ASSERT_EQ(f.map().code, "Z01M01");
  EXPECT_EQ(scene->clear_color(), (std::array<double, 3>{0.0, 0.0, 0.0})) << "the grotto's floor";
  EXPECT_EQ(battle_color(), (std::array<double, 3>{0.0, 0.0, 0.0})) << "the grotto's battle";
}

}  // namespace
}  // namespace lumo::field
