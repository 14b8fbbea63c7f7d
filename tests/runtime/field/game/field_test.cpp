// The field over the sample cartridge's map M01: a new game arrives, its cast
// is placed, its snapshot goes through the journal and loads again; and map
// changes that fail leave the field as it was.
#include "runtime/field/game/field.hpp"

#include <algorithm>

#include <gtest/gtest.h>

#include "core/file.hpp"
#include "runtime/field/game/give_take.hpp"
#include "runtime/field/session/field_scene.hpp"
#include "runtime/field/walk/field_frame.hpp"
#include "runtime/input/input.hpp"
#include "runtime/map/map_nodes.hpp"
#include "runtime/save/save.hpp"
#include "support/fake_font.hpp"
#include "support/sample_field.hpp"
#include "support/sample_world_features.hpp"
#include "support/save_fixture.hpp"
#include "support/temp_dir.hpp"

namespace lumo::field {
namespace {

class SampleField : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = test::open_sample(mods_.path());
    ASSERT_TRUE(opened) << opened.error().to_string();
    assets_.emplace(std::move(*opened));
  }

  core::Result<Field> start(const FieldStart& how, FieldEnv env = {}) {
    return Field::load(*assets_, rig_.maps, rig_.hero, env, how);
  }

  test::TempDir mods_;
  std::optional<Assets> assets_;
  test::FieldRig rig_;
};

// A loader that refuses every map, or gives maps without ground.
class BrokenMaps final : public MapLoader {
 public:
  explicit BrokenMaps(bool groundless) : groundless_(groundless) {}
  core::Result<map::MapData> load(const Assets&, std::string_view code, float) override {
    if (!groundless_) return std::unexpected(core::Error::format("{} : aucune archive de carte", code));
    map::MapData m;
    m.code = std::string(code);
    m.warps.push_back(map::Warp::to("M01", std::pair{map::Vec3{0, 0, 0}, 0.0F}, std::nullopt));
    return m;
  }

 private:
  bool groundless_;
};

TEST_F(SampleField, NewGameArrivesWithItsCastAndSnapshotRoundTrips) {
  auto field = start(rig_.new_game());
  ASSERT_TRUE(field) << field.error().to_string();
  EXPECT_EQ(field->map().code, "M01");
  EXPECT_EQ(field->per_map().map_id, 2);
  EXPECT_EQ(field->place().position, glm::vec3(0, 0, 1)) << "the map's spawn";
  EXPECT_EQ(field->started_scene(), OPENING_SCENE);
  EXPECT_EQ(field->per_map().cast.npcs.size(), 6U);
  EXPECT_EQ(field->last_town(), "M01");
  EXPECT_EQ(field->triggers_area(), "M01");
  EXPECT_EQ(field->outbox().sounds, (std::vector<scene::Sound>{scene::sound::QuietMap{false}}))
      << "the opening scene keeps its own music";
  EXPECT_EQ(field->map_bgm(), 12U);

  const save::SaveData snap = field->snapshot();
  EXPECT_EQ(snap.map, "M01");
  EXPECT_EQ(snap.name, "Ayla");
  EXPECT_EQ(snap.clock, 210.0F);
  const auto read = save::parse(save::serialize(snap));
  ASSERT_TRUE(read) << read.error().to_string();
  EXPECT_EQ(*read, snap);

  auto again = start({.saved = &*read});
  ASSERT_TRUE(again) << again.error().to_string();
  EXPECT_EQ(again->snapshot(), snap) << "a continued game's snapshot is the journal it loaded";
  EXPECT_EQ(again->started_scene(), std::nullopt);
  EXPECT_EQ(again->outbox().sounds, (std::vector<scene::Sound>{scene::sound::QuietMap{false}, scene::sound::Bgm{12}}));
}

TEST_F(SampleField, FullJournalLoadsAndSnapshotsTheSame) {
  save::SaveData journal = test::full_save();
  journal.map = "M01";
  journal.spawn = false;
  journal.position = {0.5F, 0.0F, 0.5F};
  journal.live = 3;
  journal.threads.resize(THREADS, save::Thread{});
  journal.opened = {0, std::numeric_limits<std::uint32_t>::max()};
  auto field = start({.saved = &journal});
  ASSERT_TRUE(field) << field.error().to_string();
  const save::SaveData snap = field->snapshot();
  auto again = start({.saved = &snap});
  ASSERT_TRUE(again) << again.error().to_string();
  EXPECT_EQ(again->snapshot(), snap);
  EXPECT_EQ(snap.position, (std::array<float, 3>{0.5F, 0.0F, 0.5F}));
  EXPECT_EQ(snap.gold, journal.gold);

  journal.global.push_back(GAME_CLEARED_FLAG);
  auto ending = start({.saved = &journal});
  ASSERT_TRUE(ending);
  EXPECT_EQ(ending->started_scene(), ENDING_EPILOGUE);
  EXPECT_EQ(ending->outbox().sounds.size(), 1U) << "no arrival music under the epilogue";
}

TEST_F(SampleField, TestVariables) {
  FieldEnv env;
  env.vars.place = PlaceStart{{1, 0, 2}, 0.5F};
  env.vars.party = {1, 2, 3};
  env.vars.gold = 40;
  env.vars.seed = 0;
  env.vars.battle = 7;
  auto field = start({}, env);
  ASSERT_TRUE(field) << field.error().to_string();
  EXPECT_EQ(field->place().position, glm::vec3(1, 0, 2));
  EXPECT_EQ(field->place().facing, 0.5F);
  ASSERT_EQ(field->saved().party.size(), 3U);
  EXPECT_EQ(field->saved().party[1].vocation, 2U);
  EXPECT_TRUE(field->saved().party[1].female);
  EXPECT_EQ(field->saved().gold, 40U);
  EXPECT_EQ(field->seed(), 1U);
  EXPECT_EQ(field->pending_battle(), 7);
}

TEST_F(SampleField, FailedMapChangeLeavesTheFieldAsItWas) {
  auto field = start(rig_.loaded());
  ASSERT_TRUE(field) << field.error().to_string();
  const save::SaveData before = field->snapshot();
  const Place place = field->place();
  const std::size_t cast = field->per_map().cast.npcs.size();
  const std::size_t sounds = field->outbox().sounds.size();

  const auto to_m02 = map::Warp::to("M02", std::pair{map::Vec3{0, 0, 0}, 0.0F}, std::nullopt);
  const auto missing = field->enter(rig_.maps, map::Warp::to("M09", std::pair{map::Vec3{0, 0, 0}, 0.0F}, std::nullopt));
  ASSERT_FALSE(missing);

  BrokenMaps groundless(true);
  const auto no_floor = field->enter(groundless, to_m02);
  ASSERT_FALSE(no_floor);
  EXPECT_EQ(no_floor.error().to_string(), "M02 : aucun sol praticable");

  EXPECT_EQ(field->snapshot(), before);
  EXPECT_EQ(field->place(), place);
  EXPECT_EQ(field->map().code, "M01");
  EXPECT_EQ(field->per_map().map_id, 2);
  EXPECT_EQ(field->per_map().cast.npcs.size(), cast);
  EXPECT_EQ(field->outbox().sounds.size(), sounds);
  EXPECT_EQ(field->progress().requested_map, 0);

  // A scene places its own characters: a map made for it may have no ground.
  const auto scene_warp = map::Warp::to("M02", std::pair{map::Vec3{3, 4, 5}, 0.0F}, 9);
  ASSERT_TRUE(field->enter(groundless, scene_warp));
  EXPECT_EQ(field->place().position, glm::vec3(3, 4, 5));
  EXPECT_EQ(field->started_scene(), 9);
  EXPECT_EQ(field->per_map().map_id, 3);
  EXPECT_EQ(field->progress().requested_map, 3);
  EXPECT_EQ(field->outbox().sounds.back(), scene::Sound(scene::sound::QuietMap{false})) << "no music under a scene";
}

// The game enters an exit of the map it stands on, which the entry replaces:
// the warp is still read after the map it came from is gone.
TEST_F(SampleField, AnExitOfTheMapLeftIsEnteredWhole) {
  auto field = start(rig_.loaded());
  ASSERT_TRUE(field) << field.error().to_string();
  const auto& warps = field->map().warps;
  const auto exit = std::find_if(warps.begin(), warps.end(), [](const map::Warp& w) { return w.destination == "M02"; });
  ASSERT_NE(exit, warps.end()) << "the village's door";
  ASSERT_TRUE(field->enter(rig_.maps, *exit));
  EXPECT_EQ(field->map().code, "M02");
  EXPECT_EQ(field->started_scene(), std::nullopt);
}

TEST_F(SampleField, EnteringThroughAWarpPlaysTheMapMusic) {
  auto field = start(rig_.loaded());
  ASSERT_TRUE(field) << field.error().to_string();
  field->outbox().sounds.clear();
  field->per_map().cast.talking = 1;
  ASSERT_TRUE(field->enter(rig_.maps, map::Warp::to("M01", std::pair{map::Vec3{-1, 0, 0.5F}, 1.5F}, std::nullopt)));
  EXPECT_EQ(field->place(), (Place{"M01", {-1, 0, 0.5F}, 1.5F}));
  EXPECT_EQ(field->outbox().sounds, (std::vector<scene::Sound>{scene::sound::QuietMap{false}, scene::sound::Bgm{12}}));
  EXPECT_EQ(field->per_map().cast.npcs.size(), 6U);
  EXPECT_FALSE(field->per_map().cast.talking) << "a new arrival talks to nobody";
  EXPECT_EQ(field->trigger_loads(), 1U) << "two arrivals in one area load its triggers once";
}

TEST_F(SampleField, ChestsOpenIntoTheBagAndStayOpenThroughTheJournal) {
  auto field = start(rig_.new_game());
  ASSERT_TRUE(field) << field.error().to_string();
  ASSERT_EQ(field->per_map().treasures.size(), 4U) << "three chests and a pot";
  field->saved().gold = GOLD_CAP - 100;
  field->place().position = {6, 0, 5};
  field->place().facing = 0.0F;
  field->outbox().sounds.clear();
  Explore e = start_explore(*field, [](std::string_view) { return std::optional<std::string>{}; });
  world_frame(*field, e, {.confirm = true}, 1.0F / 30.0F);
  const auto& item = e.examined;
  ASSERT_TRUE(item) << "Confirm examines the chest in front";
  EXPECT_EQ(item->found, map::treasure::Content{map::treasure::Item{5}});
  EXPECT_EQ(field->saved().bag, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{5, 1}}));
  EXPECT_EQ(field->outbox().sounds.size(), 2U) << "the chest and the find";
  EXPECT_FALSE(field->examine(2.0)) << "an opened chest answers nothing";

  field->place().position = {-6, 0, 5};
  ASSERT_TRUE(field->examine(3.0));
  EXPECT_EQ(field->saved().gold, GOLD_CAP) << "found gold is capped";

  field->place().position = {0, 0, 1};
  const save::SaveData snap = field->snapshot();
  EXPECT_EQ(snap.opened.size(), 2U);
  auto again = start({.saved = &snap});
  ASSERT_TRUE(again) << again.error().to_string();
  ASSERT_EQ(again->per_map().treasures.size(), 4U);
  EXPECT_TRUE(again->per_map().treasures[0].opened);
  again->place().position = {6, 0, 5};
  again->place().facing = 0.0F;
  EXPECT_FALSE(again->examine(0.0)) << "the journal keeps the chest opened";
}

// The village's roofs: the intact one in the first chapter, the damaged one
// after it, at an arrival and when the story moves on the same map.
TEST_F(SampleField, TheStoryChoosesTheVillagesRoof) {
  const auto hidden = [](const map::MapData& m, std::string_view name) {
    for (const auto& [node, n] : m.node_names)
      if (n == name) return map::node_hidden(m, node);
    ADD_FAILURE() << name << " is not on the map";
    return false;
  };
  for (const std::int32_t major : {1, 2}) {
    FieldEnv env;
    env.vars.story = StoryStart{major, 1, 1, false};
    auto field = start(rig_.loaded(), env);
    ASSERT_TRUE(field) << field.error().to_string();
    EXPECT_EQ(hidden(field->map(), "M01M00E2"), major == 1) << major;
    EXPECT_EQ(hidden(field->map(), "M01M00E1"), major != 1) << major;
  }
  auto field = start(rig_.loaded());
  ASSERT_TRUE(field) << field.error().to_string();
  field->progress().story = {2, 1, 1, false};
  field->recast(false);
  EXPECT_TRUE(hidden(field->map(), "M01M00E1"));
  EXPECT_FALSE(hidden(field->map(), "M01M00E2"));
}

// The hall's wardrobe stands at its gimmick; searching it opens the gimmick
// with its sound, once; after a reload it stands shut again, searched.
TEST_F(SampleField, SearchingTheWardrobeOpensItsGimmick) {
  FieldEnv env;
  env.vars.map = std::string(test::FEATURES_MAP);
  auto field = start(rig_.loaded(), env);
  ASSERT_TRUE(field) << field.error().to_string();
  ASSERT_EQ(field->per_map().treasures.size(), 1U);
  const FieldTreasure& wardrobe = field->per_map().treasures[0];
  const auto spots = map::gimmicks(field->map());
  ASSERT_EQ(spots.size(), 1U);
  EXPECT_EQ(wardrobe.spot.pos, spots[0].second);
  EXPECT_FLOAT_EQ(wardrobe.spot.pos.z, test::WARDROBE_AT[2]);
  field->place().position = {0, 0, 1};
  field->place().facing = 0.0F;
  field->outbox().sounds.clear();
  ASSERT_TRUE(field->examine(1.0));
  EXPECT_TRUE(map::gimmick_open(field->map(), 1));
  const scene::Sound opened = scene::sound::Se{TREASURE_SOUNDS, SE_FURNITURE};
  EXPECT_EQ(std::ranges::count(field->outbox().sounds, opened), 1);
  field->outbox().sounds.clear();
  ASSERT_TRUE(field->examine(2.0));
  EXPECT_EQ(std::ranges::count(field->outbox().sounds, opened), 0) << "an open wardrobe opens no more";

  const save::SaveData snap = field->snapshot();
  auto again = start({.saved = &snap});
  ASSERT_TRUE(again) << again.error().to_string();
  ASSERT_EQ(again->per_map().treasures.size(), 1U);
  EXPECT_FALSE(map::gimmick_open(again->map(), 1)) << "shut at every load";
  EXPECT_TRUE(again->per_map().treasures[0].opened) << "and it keeps nothing more";
}

TEST_F(SampleField, AChestShowsWhatItHeldAndTheItemsIconRises) {
  EXPECT_EQ(pickup_sheet(*assets_, 5), (PickupSheet{'b', 1})) << "the seed's look: letter b, model 1";
  EXPECT_EQ(pickup_sheet(*assets_, 1), std::nullopt) << "the herb: a look without a letter";
  EXPECT_EQ(pickup_sheet(*assets_, 4242), std::nullopt) << "no record";

  auto field = start(rig_.new_game());
  ASSERT_TRUE(field) << field.error().to_string();
  Explore e = start_explore(*field, [](std::string_view) { return std::optional<std::string>{}; });
  std::vector<PickupSheet> asked;
  e.load_icon = [&asked](const PickupSheet& sheet) {
    asked.push_back(sheet);
    return std::optional(PickupIcon{3, {16.0F, 16.0F}});
  };
  field->place().position = {6, 0, 5};
  field->place().facing = 0.0F;
  world_frame(*field, e, {.confirm = true}, 1.0F / 30.0F);
  const auto& window = e.talk.talk.dialogue;
  ASSERT_TRUE(window) << "the chest's lines open as the message window";
  EXPECT_EQ(window->pages, (PageList{"Ayla ouvre le coffre.", "Ayla trouve graine !"}));
  ASSERT_TRUE(e.pickup);
  EXPECT_EQ(e.pickup->style, PickupStyle::Chest);
  EXPECT_EQ(e.pickup->from, field->per_map().treasures[0].spot.pos);
  EXPECT_EQ(e.pickup->state, Pickup::State::ToLoad);

  // The window holds the frame; the icon loads beside it, once, and goes after 60 frames.
  for (int f = 0; f < 30; ++f) world_frame(*field, e, {}, 1.0F / 30.0F);
  ASSERT_TRUE(e.pickup);
  EXPECT_EQ(e.pickup->state, Pickup::State::Loaded);
  EXPECT_EQ(e.pickup->icon, (PickupIcon{3, {16.0F, 16.0F}}));
  EXPECT_EQ(asked, (std::vector<PickupSheet>{PickupSheet{'b', 1}}));
  for (int f = 0; f < 31; ++f) world_frame(*field, e, {}, 1.0F / 30.0F);
  EXPECT_FALSE(e.pickup);

  // Gold rises without icon, and its line names the amount.
  e.talk.talk.dialogue.reset();
  field->place().position = {-6, 0, 5};
  world_frame(*field, e, {.confirm = true}, 1.0F / 30.0F);
  ASSERT_TRUE(window);
  EXPECT_EQ(window->pages, (PageList{"Ayla ouvre le coffre.", "Ayla trouve 120 pièces d'or."}));
  ASSERT_TRUE(e.pickup);
  EXPECT_EQ(e.pickup->state, Pickup::State::NoIcon);
  EXPECT_EQ(asked.size(), 1U);
}

TEST_F(SampleField, TheSceneDrawsTheFoundItemsIconFromItsSheet) {
  lumo::testing::FakeFont font;
  auto loaded =
      load_field_scene({rig_.gpu, *assets_, font, rig_.textures, true, rig_.look, rig_.name, nullptr, std::nullopt});
  ASSERT_TRUE(loaded) << loaded.error().to_string();
  auto& scene = dynamic_cast<FieldSceneImpl&>(**loaded);
  scene.field().place().position = {6, 0, 5};
  scene.field().place().facing = 0.0F;
  input::Input input{input::Bindings{}};
  input.press(input::Action::Confirm);
  scene.update(rig_.gpu, rig_.textures, input, 1.0F / 30.0F);
  input.end_frame();
  scene.update(rig_.gpu, rig_.textures, input, 1.0F / 30.0F);
  const auto pickup = scene.drawing().input(scene.field(), scene.explore(), 256.0F, 192.0F).pickup;
  ASSERT_TRUE(pickup) << "d_b001's first image, 16 x 16";
  EXPECT_EQ(pickup->icon_size, glm::vec2(16.0F, 16.0F));
  EXPECT_EQ(rig_.textures.get(pickup->icon).width, 16U);
  EXPECT_EQ(pickup->style, draw::PickupStyle::Chest);
}

// A loader of flat maps: one floor 20 units wide at height 0.
class FlatMaps final : public MapLoader {
 public:
  core::Result<map::MapData> load(const Assets&, std::string_view code, float cell) override {
    map::MapData m;
    m.code = std::string(code);
    m.ground = map::CellGrid::create({map::Tri{map::Vec3{-10, 0, -10}, map::Vec3{-10, 0, 10}, map::Vec3{10, 0, 10}},
                                      map::Tri{map::Vec3{-10, 0, -10}, map::Vec3{10, 0, 10}, map::Vec3{10, 0, -10}}},
                                     cell)
                   .value();
    return m;
  }
};

TEST_F(SampleField, ArrivalPlacesTheGatherPointsThatAreBack) {
  std::vector<formats::cfgbin::Value> v(32, formats::cfgbin::Int{0});
  v[0] = formats::cfgbin::Int{4};
  v[5] = formats::cfgbin::Int{5};
  v[8] = formats::cfgbin::Int{2};
  v[10] = formats::cfgbin::Int{3};
  const auto bytes = formats::CfgBin{{formats::Entry{0x66, v}}}.to_bytes().value();
  const auto path = mods_ / "data" / "scenario" / "flditem.pac" / "F07flditem.bin";
  std::filesystem::create_directories(path.parent_path());
  ASSERT_TRUE(core::write_file(path, bytes));

  auto field = start(rig_.loaded());
  ASSERT_TRUE(field) << field.error().to_string();
  EXPECT_TRUE(field->per_map().sparkles.empty()) << "a village has no gather points";
  FlatMaps flat;
  const auto to_f07 = map::Warp::to("F07", std::pair{map::Vec3{0, 0, 0}, 0.0F}, std::nullopt);
  ASSERT_TRUE(field->enter(flat, to_f07));
  ASSERT_EQ(field->per_map().sparkles.size(), 1U);
  EXPECT_EQ(field->per_map().sparkles[0].pos, glm::vec3(2, 0.1F, 3));
  EXPECT_NE(field->last_town(), "F07");
}

TEST_F(SampleField, TheSessionsFieldScene) {
  lumo::testing::FakeFont font;
  auto scene =
      load_field_scene({rig_.gpu, *assets_, font, rig_.textures, true, rig_.look, rig_.name, nullptr, std::nullopt});
  ASSERT_TRUE(scene) << scene.error().to_string();
  EXPECT_EQ((*scene)->map_bgm(), 12U);
  EXPECT_EQ((*scene)->take_sounds(), (std::vector<scene::Sound>{scene::sound::QuietMap{false}}));
  EXPECT_TRUE((*scene)->take_sounds().empty()) << "sounds are taken once";
  EXPECT_FALSE((*scene)->take_quit());
  const input::Input input{input::Bindings{}};
  EXPECT_EQ((*scene)->update(rig_.gpu, rig_.textures, input, 1.0F / 30), std::nullopt);

  ASSERT_TRUE((*scene)->enter(rig_.gpu, rig_.textures,
                              {.map = 2, .position = std::array<float, 3>{1, 0, 1}, .facing = 0.5F, .scene = {}}));
  EXPECT_EQ((*scene)->take_sounds(), (std::vector<scene::Sound>{scene::sound::QuietMap{false}, scene::sound::Bgm{12}}));
  const auto unknown = (*scene)->enter(rig_.gpu, rig_.textures, {.map = 99, .position = {}, .facing = {}, .scene = {}});
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().to_string(), "carte 99 : absente de la liste des cartes");
}

TEST_F(SampleField, StandingInTheExitHandsTheMapChangeToTheGame) {
  auto field = start(rig_.new_game());
  ASSERT_TRUE(field) << field.error().to_string();
  Explore e = start_explore(*field, [](std::string_view) { return std::optional<std::string>{}; });
  field->place().position = {0, 0, -6};
  world_frame(*field, e, {}, 1.0F / 30.0F);
  ASSERT_TRUE(field->outbox().pending);
  EXPECT_EQ(field->outbox().pending->destination, "M02");
  const map::Warp warp = *std::exchange(field->outbox().pending, std::nullopt);
  FlatMaps flat;
  ASSERT_TRUE(field->enter(flat, warp)) << "the game enters it";
  EXPECT_EQ(field->map().code, "M02");
}

}  // namespace
}  // namespace lumo::field
