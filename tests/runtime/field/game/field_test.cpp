// The field over the sample cartridge's map M01: a new game arrives, its cast
// is placed, its snapshot goes through the journal and loads again; and map
// changes that fail leave the field as it was.
#include "runtime/field/game/field.hpp"

#include <algorithm>
#include <cmath>
#include <set>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/file.hpp"
#include "runtime/field/game/give_take.hpp"
#include "runtime/field/game/map_list.hpp"
#include "runtime/field/session/field_scene.hpp"
#include "runtime/field/walk/field_frame.hpp"
#include "runtime/input/input.hpp"
#include "runtime/map/map_nodes.hpp"
#include "runtime/party/member.hpp"
#include "runtime/save/save.hpp"
#include "support/fake_font.hpp"
#include "support/map_writer.hpp"
#include "support/sample_field.hpp"
#include "support/sample_world_features.hpp"
#include "support/save_fixture.hpp"
#include "support/temp_dir.hpp"

namespace lumo::field {
namespace {

// The fixture opens the sample assets over an empty temporary mods directory and keeps a rig with
// the map loader, hero and graphics doubles. A test may first write files under mods_; it then
// loads a field, changes its state directly or through frames, and checks the place, cast, sounds
// and journal that result. Several fields can be loaded in one test, since they share the assets
// but have their own state.
class SampleField : public ::testing::Test {
 protected:
  void SetUp() override {
    // The path is handed over while the directory still holds no files. Tests that write a table
    // there do so later, before the field or map that reads it is loaded.
    auto opened = test::open_sample(mods_.path());
    // A fatal failure here keeps the test body from running, so start() can dereference assets_
    // without a check of its own.
    ASSERT_TRUE(opened) << opened.error().to_string();
    assets_.emplace(std::move(*opened));
  }

  // Loads a fresh Field on each call, which lets a test compare a field with one reloaded from its
  // snapshot. A default env sets no test variables. The rig's own map loader is used, so tests
  // with another loader call Field::load or enter directly.
  core::Result<Field> start(const FieldStart& how, FieldEnv env = {}) {
    return Field::load(*assets_, rig_.maps, rig_.hero, env, how);
  }

  // Declared before assets_, because members are destroyed in reverse order: the directory then
  // outlives the assets opened over it.
  test::TempDir mods_;
  std::optional<Assets> assets_;
  test::FieldRig rig_;
};

// A loader that refuses every map, or gives maps without ground.
class BrokenMaps final : public MapLoader {
 public:
  // Chooses the failure: false makes load return an error, true makes it succeed with a map that
  // has no floor to stand on.
  explicit BrokenMaps(bool groundless) : groundless_(groundless) {}
  // The ground is left at its default, so the load itself succeeds and an arrival can fail only
  // later, when it looks for a floor. The map still gets its code and one exit to M01.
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
  // The map's spawn (0, 0, 1) stands between the banker and the villager,
  // touching both: the hero stands a step ahead, clear of them.
  EXPECT_EQ(field->place().position, glm::vec3(0, 0, 1.25F)) << "the map's spawn, clear of the cast";
  EXPECT_EQ(field->started_scene(), OPENING_SCENE);
  EXPECT_EQ(field->per_map().cast.npcs.size(), 14U);
  EXPECT_EQ(field->last_town(), "M01");
  EXPECT_EQ(field->triggers_area(), "M01");
  // A start with an opening scene queues the QuietMap sound without a Bgm after it. The map's
  // music number is still known, as the next check shows, but it is not played.
  EXPECT_EQ(field->outbox().sounds, (std::vector<scene::Sound>{scene::sound::QuietMap{false}}))
      << "the opening scene keeps its own music";
  EXPECT_EQ(field->map_bgm(), 12U);

  // Two round trips follow: the snapshot through serialize and parse, then the parsed journal
  // through a loaded field and its own snapshot. A value lost in either one breaks an equality.
  const save::SaveData snap = field->snapshot();
  EXPECT_EQ(snap.map, "M01");
  EXPECT_EQ(snap.name, "Ayla");
  EXPECT_EQ(snap.clock, 210.0F);
  const auto read = save::parse(save::serialize(snap));
  ASSERT_TRUE(read) << read.error().to_string();
  EXPECT_EQ(*read, snap);

  // The start takes a pointer to the journal, so the parsed save has to stay alive during the
  // load. Unlike the new game, a continued one starts no scene, which is why the map's music 12
  // now follows QuietMap.
  auto again = start({.saved = &*read});
  ASSERT_TRUE(again) << again.error().to_string();
  EXPECT_EQ(again->snapshot(), snap) << "a continued game's snapshot is the journal it loaded";
  EXPECT_EQ(again->started_scene(), std::nullopt);
  EXPECT_EQ(again->outbox().sounds, (std::vector<scene::Sound>{scene::sound::QuietMap{false}, scene::sound::Bgm{12}}));
}

TEST_F(SampleField, FullJournalLoadsAndSnapshotsTheSame) {
  save::SaveData journal = test::full_save();
  journal.map = "M01";
  // With spawn off, the position set below is the one expected back, instead of the map's own
  // spawn point.
  journal.spawn = false;
  journal.position = {0.5F, 0.0F, -0.5F};
  journal.live = 3;
  // Brings the thread list to exactly THREADS entries, filling added ones with default values, so
  // that index 3, the live thread above, exists.
  journal.threads.resize(THREADS, save::Thread{});
  // The smallest and largest 32-bit values, to show that the set of opened treasures survives at
  // both ends of its range.
  journal.opened = {0, std::numeric_limits<std::uint32_t>::max()};
  auto field = start({.saved = &journal});
  ASSERT_TRUE(field) << field.error().to_string();
  const save::SaveData snap = field->snapshot();
  // The second load starts from the first field's snapshot, not from the handmade journal. What is
  // required is that a snapshot reloads to itself; only the position and the gold are compared
  // with the journal directly.
  auto again = start({.saved = &snap});
  ASSERT_TRUE(again) << again.error().to_string();
  EXPECT_EQ(again->snapshot(), snap);
  EXPECT_EQ(snap.position, (std::array<float, 3>{0.5F, 0.0F, -0.5F}));
  EXPECT_EQ(snap.gold, journal.gold);

  // The same journal with the cleared flag added starts the epilogue scene. One sound is then
  // queued instead of the two of an ordinary continued game.
  journal.global.push_back(GAME_CLEARED_FLAG);
  auto ending = start({.saved = &journal});
  ASSERT_TRUE(ending);
  EXPECT_EQ(ending->started_scene(), ENDING_EPILOGUE);
  EXPECT_EQ(ending->outbox().sounds.size(), 1U) << "no arrival music under the epilogue";
}

// The journal keeps the hero's look, not the story's celestial state: a
// first-chapter game saved after the story took the celestial look away
// comes back without it, and keeps it through the arrivals that follow; a
// later chapter's game saved celestial comes back celestial. A look the
// stage gives by itself leaves the stage in charge.
TEST_F(SampleField, TheCelestialLookTheStorySetComesBackWithTheJournal) {
  // The third value is set where the saved look contradicts the chapter. Chapter 1 gives the
  // celestial look, so a journal without it yields 0; chapter 2 does not give it, so a journal
  // with it yields 1. In the last two cases look and chapter agree and the state stays empty.
  const struct {
    std::int32_t major;
    bool skyborn;
    std::optional<std::uint8_t> celestial;
  } cases[] = {{1, false, 0}, {2, true, 1}, {1, true, std::nullopt}, {3, false, std::nullopt}};
  for (const auto& c : cases) {
    save::SaveData journal = test::full_save();
    journal.map = "M01";
    journal.live = 0;  // saved on M01, whose thread is the main one
    journal.story = {c.major, 1, 1};
    // Saved on M01, whose story thread (0) was the live one.
    journal.live = 0;
    journal.look.skyborn = c.skyborn;
    const auto read = save::parse(save::serialize(journal));
    ASSERT_TRUE(read) << read.error().to_string();
    auto field = start({.saved = &*read});
    ASSERT_TRUE(field) << field.error().to_string();
    EXPECT_EQ(field->celestial, c.celestial) << c.major << " " << c.skyborn;
    // A recast recomputes the look from the stage and the celestial state. Had the load restored
    // the look alone, the first case would turn celestial again here.
    field->recast(true);
    EXPECT_EQ(field->saved().look.skyborn, c.skyborn) << c.major;
    EXPECT_EQ(field->snapshot().look.skyborn, c.skyborn) << c.major;
  }
}

TEST_F(SampleField, TestVariables) {
  FieldEnv env;
  // A place from the test variables replaces the map's spawn, and its position and facing are
  // expected back exactly as given.
  env.vars.place = PlaceStart{{1, 0, 2.5F}, 0.5F};
  env.vars.party = {1, 2, 3};
  env.vars.gold = 40;
  // Zero is not kept as a seed: the field is expected to report 1 instead.
  env.vars.seed = 0;
  env.vars.battle = 7;
  auto field = start({}, env);
  ASSERT_TRUE(field) << field.error().to_string();
  EXPECT_EQ(field->place().position, glm::vec3(1, 0, 2.5F));
  EXPECT_EQ(field->place().facing, 0.5F);
  ASSERT_EQ(field->saved().party.size(), 3U);
  // The numbers in the party variable are vocations in party order, so index 1 holds vocation 2.
  EXPECT_EQ(field->saved().party[1].vocation, 2U);
  EXPECT_TRUE(field->saved().party[1].female);
  EXPECT_EQ(field->saved().gold, 40U);
  EXPECT_EQ(field->seed(), 1U);
  EXPECT_EQ(field->pending_battle(), 7);
}

// LUMO_PARTY's companions are named from the creation texts of their sex,
// each by a draw below 1000 of the field's generator, in party order: the
// seed decides the names.
TEST_F(SampleField, TestPartyCompanionsHaveNamesDrawnByTheSeed) {
  std::set<std::string> seen;
  for (const std::uint64_t seed : {1U, 2U, 77U}) {
    FieldEnv env;
    env.vars.party = {1, 2, 3};
    env.vars.seed = seed;
    auto field = start({}, env);
    ASSERT_TRUE(field) << field.error().to_string();
    const auto& party = field->saved().party;
    ASSERT_EQ(party.size(), 3U);
    // A second generator with the same seed replays the field's draws. It matches only if the
    // field makes one draw a member, in party order, with no other draw before or between them; an
    // extra draw would shift the names after it.
    map::treasure::Rng draws = map::treasure::Rng::seeded(seed);
    for (const party::Member& m : party) {
      EXPECT_EQ(m.name, party::given_name(*assets_, m.female, draws.below(1000))) << seed;
      seen.insert(m.name);
    }
  }
  // One seed gives at most three names, so a fourth distinct one proves that the seed changes
  // them.
  EXPECT_GT(seen.size(), 3U) << "other seeds, other names";
}

// Each map belongs to a story thread: entering M01 (map 2, the main thread)
// from a side thread makes the main thread live again, its stage and flags
// coming back and the side thread's being kept; its cast follows that stage.
TEST_F(SampleField, EnteringAMapMakesItsStoryThreadLive) {
  auto field = start(rig_.loaded());
  ASSERT_TRUE(field) << field.error().to_string();
  Progress& p = field->progress();
  // Puts the field by hand in side thread 3, at stage 1-1-1 with flag 77, while thread 0 keeps
  // stage 2-4-5 and flag 5. The entry has to exchange them: 2-4-5 and flag 5 become live, 1-1-1
  // and flag 77 go into threads[3].
  p.live = 3;
  p.story = {.major = 1, .minor = 1, .step = 1, .night = false};
  p.flags = {77};
  p.threads[0] = {.stage = {2, 4, 5}, .flags = {5}, .marks = {}};
  ASSERT_TRUE(field->enter(rig_.maps, map::Warp::to("M01", std::nullopt, std::nullopt)));
  EXPECT_EQ(p.live, 0);
  EXPECT_EQ((std::array{p.story.major, p.story.minor, p.story.step}), (std::array{2, 4, 5}));
  EXPECT_EQ(p.flags, (std::set<std::int32_t>{5}));
  EXPECT_EQ(p.threads[3].stage, (std::array<std::int32_t, 3>{1, 1, 1}));
  EXPECT_EQ(p.threads[3].flags, (std::set<std::int32_t>{77}));
  EXPECT_EQ(p.requested_map, 2) << "the destination asked for";
}

TEST_F(SampleField, FailedMapChangeLeavesTheFieldAsItWas) {
  auto field = start(rig_.loaded());
  ASSERT_TRUE(field) << field.error().to_string();
  // Recorded before the two failing changes. The cast's size, the queued sounds and the place are
  // kept beside the snapshot, so that a half-finished entry shows even where the journal would
  // look the same.
  const save::SaveData before = field->snapshot();
  const Place place = field->place();
  const std::size_t cast = field->per_map().cast.npcs.size();
  const std::size_t sounds = field->outbox().sounds.size();

  const auto to_m02 = map::Warp::to("M02", std::pair{map::Vec3{0, 0, 0}, 0.0F}, std::nullopt);
  // This change fails in the loader, before there is a new map; the next one fails later, with a
  // map loaded but no ground under the arrival. Both have to leave the field untouched.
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
  // The number of the map asked for is also put back: neither failed entry leaves M02's number 3
  // here, though the successful one below does.
  EXPECT_EQ(field->progress().requested_map, 0);

  // A scene places its own characters: a map made for it may have no ground.
  const auto scene_warp = map::Warp::to("M02", std::pair{map::Vec3{3, 4, 5}, 0.0F}, 9);
  // The same groundless loader now succeeds, since the warp names scene 9. The hero is put at (3,
  // 4, 5) exactly, with no search for a floor.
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
  // A reference into the current map, and the iterator found below points into it too. Both may
  // dangle once enter has replaced the map, so the checks after the entry go through the field
  // alone.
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
  // Drops the sounds of the first arrival, so that the list compared below belongs to the second
  // one.
  field->outbox().sounds.clear();
  // Plants a conversation in progress. Its index refers to the cast of the map being left, so
  // keeping it would tie the hero to a character of the new cast.
  field->per_map().cast.talking = 1;
  ASSERT_TRUE(field->enter(rig_.maps, map::Warp::to("M01", std::pair{map::Vec3{-1, 0, -0.5F}, 1.5F}, std::nullopt)));
  EXPECT_EQ(field->place(), (Place{"M01", {-1, 0, -0.5F}, 1.5F}));
  EXPECT_EQ(field->outbox().sounds, (std::vector<scene::Sound>{scene::sound::QuietMap{false}, scene::sound::Bgm{12}}));
  EXPECT_EQ(field->per_map().cast.npcs.size(), 14U);
  EXPECT_FALSE(field->per_map().cast.talking) << "a new arrival talks to nobody";
  // The area's triggers stay loaded when the new map belongs to the same area: entering M01 from
  // M01 leaves the count at 1.
  EXPECT_EQ(field->trigger_loads(), 1U) << "two arrivals in one area load its triggers once";
}

TEST_F(SampleField, ChestsOpenIntoTheBagAndStayOpenThroughTheJournal) {
  auto field = start(rig_.new_game());
  ASSERT_TRUE(field) << field.error().to_string();
  ASSERT_EQ(field->per_map().treasures.size(), 4U) << "three chests and a pot";
  // Leaves room for 100 coins. The second chest holds 120, so a plain addition would end 20 above
  // the cap.
  field->saved().gold = GOLD_CAP - 100;
  // The chest stands at (6, 0, 6). From here it is 1 unit ahead, facing 0 looking towards positive
  // z.
  field->place().position = {6, 0, 5};
  field->place().facing = 0.0F;
  field->outbox().sounds.clear();
  Explore e = start_explore(*field, [](std::string_view) { return std::optional<std::string>{}; });
  // One frame with Confirm pressed takes the whole path from the button to the treasure, whereas
  // the later calls to examine ask the field directly.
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
  // Two entries, for the seed's chest and the gold's chest opened above; the other two treasures
  // of the map were not touched.
  EXPECT_EQ(snap.opened.size(), 2U);
  auto again = start({.saved = &snap});
  ASSERT_TRUE(again) << again.error().to_string();
  ASSERT_EQ(again->per_map().treasures.size(), 4U);
  EXPECT_TRUE(again->per_map().treasures[0].opened);
  // The reload starts from the saved place (0, 0, 1), so the hero is moved back in front of the
  // first chest to try it again.
  again->place().position = {6, 0, 5};
  again->place().facing = 0.0F;
  EXPECT_FALSE(again->examine(0.0)) << "the journal keeps the chest opened";
}

// The village's roofs: the intact one in the first chapter, the damaged one
// after it, at an arrival and when the story moves on the same map.
TEST_F(SampleField, TheStoryChoosesTheVillagesRoof) {
  // Looks a node up by name and returns whether it is hidden. A missing name is recorded as a
  // failure without stopping the test, and the false returned then has no meaning.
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
    // The two roof nodes are exclusive: in chapter 1 E2 is hidden and E1 shown, in chapter 2 the
    // reverse. Checking both catches a map that shows the two at once or neither.
    EXPECT_EQ(hidden(field->map(), "M01M00E2"), major == 1) << major;
    EXPECT_EQ(hidden(field->map(), "M01M00E1"), major != 1) << major;
  }
  auto field = start(rig_.loaded());
  ASSERT_TRUE(field) << field.error().to_string();
  // Moves the story without changing map. The recast that follows has to come after it, since it
  // applies the new stage to the map already loaded.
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
  // The treasure takes its position from the map's gimmick, so the piece that opens and the spot
  // being searched cannot drift apart.
  EXPECT_EQ(wardrobe.spot.pos, spots[0].second);
  EXPECT_FLOAT_EQ(wardrobe.spot.pos.z, test::WARDROBE_AT[2]);
  field->place().position = {0, 0, 1};
  field->place().facing = 0.0F;
  field->outbox().sounds.clear();
  ASSERT_TRUE(field->examine(1.0));
  EXPECT_TRUE(map::gimmick_open(field->map(), 1));
  const scene::Sound opened = scene::sound::Se{TREASURE_SOUNDS, SE_FURNITURE};
  // Counts one particular sound instead of comparing the list, because searching may queue other
  // sounds as well.
  EXPECT_EQ(std::ranges::count(field->outbox().sounds, opened), 1);
  field->outbox().sounds.clear();
  // Unlike an opened chest, a searched wardrobe still answers. Its gimmick is already open, so the
  // opening sound must not come again.
  ASSERT_TRUE(field->examine(2.0));
  EXPECT_EQ(std::ranges::count(field->outbox().sounds, opened), 0) << "an open wardrobe opens no more";

  const save::SaveData snap = field->snapshot();
  auto again = start({.saved = &snap});
  ASSERT_TRUE(again) << again.error().to_string();
  ASSERT_EQ(again->per_map().treasures.size(), 1U);
  // The gimmick's open state is not restored from the journal, while the treasure's is. The piece
  // therefore looks shut but counts as searched.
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
  // Stands in for the real icon loader: it notes the sheet requested and returns a fixed icon. The
  // list shows afterwards what was asked for and how often.
  e.load_icon = [&asked](const PickupSheet& sheet) {
    asked.push_back(sheet);
    return std::optional(PickupIcon{3, {16.0F, 16.0F}});
  };
  field->place().position = {6, 0, 5};
  field->place().facing = 0.0F;
  world_frame(*field, e, {.confirm = true}, 1.0F / 30.0F);
  // A reference to the optional itself, not to its content. It follows the window as it is closed
  // and opened again for the second chest.
  const auto& window = e.talk.talk.dialogue;
  ASSERT_TRUE(window) << "the chest's lines open as the message window";
  EXPECT_EQ(window->pages, (PageList{"Ayla opens the chest.", "Ayla finds a seed!"}));
  ASSERT_TRUE(e.pickup);
  EXPECT_EQ(e.pickup->style, PickupStyle::Chest);
  EXPECT_EQ(e.pickup->from, field->per_map().treasures[0].spot.pos);
  // The frame that finds the item only queues its icon; loading is left to a later frame.
  EXPECT_EQ(e.pickup->state, Pickup::State::ToLoad);

  // The window holds the frame; the icon loads beside it, once, and goes after 60 frames.
  for (int f = 0; f < 30; ++f) world_frame(*field, e, {}, 1.0F / 30.0F);
  ASSERT_TRUE(e.pickup);
  EXPECT_EQ(e.pickup->state, Pickup::State::Loaded);
  EXPECT_EQ(e.pickup->icon, (PickupIcon{3, {16.0F, 16.0F}}));
  EXPECT_EQ(asked, (std::vector<PickupSheet>{PickupSheet{'b', 1}}));
  // With the 30 frames above, 61 have passed since the confirming one, just beyond the 60 an icon
  // stays. The first half stops at 30 to see it while it is still shown.
  for (int f = 0; f < 31; ++f) world_frame(*field, e, {}, 1.0F / 30.0F);
  EXPECT_FALSE(e.pickup);

  // Gold rises without icon, and its line names the amount.
  e.talk.talk.dialogue.reset();
  // The window was closed first because an open one holds the frame, and this Confirm would then
  // not reach the chest.
  field->place().position = {-6, 0, 5};
  world_frame(*field, e, {.confirm = true}, 1.0F / 30.0F);
  ASSERT_TRUE(window);
  EXPECT_EQ(window->pages, (PageList{"Ayla opens the chest.", "Ayla finds 120 gold coins."}));
  ASSERT_TRUE(e.pickup);
  EXPECT_EQ(e.pickup->state, Pickup::State::NoIcon);
  // Gold asks for no sheet, so the list still has the seed's single request.
  EXPECT_EQ(asked.size(), 1U);
}

TEST_F(SampleField, TheSceneDrawsTheFoundItemsIconFromItsSheet) {
  lumo::testing::FakeFont font;
  auto loaded =
      load_field_scene({rig_.gpu, *assets_, font, rig_.textures, true, rig_.look, rig_.name, nullptr, std::nullopt});
  ASSERT_TRUE(loaded) << loaded.error().to_string();
  // The loader returns the session's interface; the cast reaches the concrete scene for its field
  // and drawing. A reference cast throws on a wrong type instead of giving a null pointer.
  auto& scene = dynamic_cast<FieldSceneImpl&>(**loaded);
  scene.field().place().position = {6, 0, 5};
  scene.field().place().facing = 0.0F;
  input::Input input{input::Bindings{}};
  input.press(input::Action::Confirm);
  scene.update(rig_.gpu, rig_.textures, input, 1.0F / 30.0F);
  // Ends the press, so that the second update does not see Confirm again. That update is needed
  // because the icon is loaded a frame after the chest opens.
  input.end_frame();
  scene.update(rig_.gpu, rig_.textures, input, 1.0F / 30.0F);
  const auto pickup = scene.drawing().input(scene.field(), scene.explore(), 256.0F, 192.0F).pickup;
  ASSERT_TRUE(pickup) << "d_b001's first image, 16 x 16";
  EXPECT_EQ(pickup->icon_size, glm::vec2(16.0F, 16.0F));
  // Looks the handle up in the texture store, which shows that it names a real 16-pixel-wide
  // texture and not just a size that was filled in.
  EXPECT_EQ(rig_.textures.get(pickup->icon).width, 16U);
  EXPECT_EQ(pickup->style, draw::PickupStyle::Chest);
}

// A loader of flat maps: one floor 20 units wide at height 0.
class FlatMaps final : public MapLoader {
 public:
  // Accepts any code and returns the same floor, two triangles covering x and z from -10 to 10.
  // There are no exits, so tests can enter maps the sample lacks and add a warp where they need
  // one. value() throws if the grid cannot be built.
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
  // One gather point as a record of 32 integers, zero unless set. Value 0 is the point's number;
  // values 8 and 10 become its x and z, here 2 and 3. Its height comes from the ground.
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
  // The sparkle floats 0.1 above the floor, which FlatMaps puts at height 0.
  EXPECT_EQ(field->per_map().sparkles[0].pos, glm::vec3(2, 0.1F, 3));
  // F07 has gather points and is no town, so arriving there leaves the last town alone.
  EXPECT_NE(field->last_town(), "F07");
}

TEST_F(SampleField, ArrivalMakesTheMapsStoryThreadLive) {
  // M01 (map 2) lives in thread 0, T01 (map 4201) in thread 1.
  auto list = formats::CfgBin::parse(test::maplist({{"M01", {1, 2}}, {"T01", {1, 0}}})).value();
  // The first value of a list entry is the map's number. It is replaced in both entries, because
  // the number decides the story thread a map belongs to.
  list.entries[0].values[0] = formats::cfgbin::Int{2};
  list.entries[1].values[0] = formats::cfgbin::Int{4201};
  const auto path = mods_ / "data" / "map" / "maplist9.bin";
  std::filesystem::create_directories(path.parent_path());
  ASSERT_TRUE(core::write_file(path, list.to_bytes().value()));

  auto field = start(rig_.loaded());
  ASSERT_TRUE(field) << field.error().to_string();
  Progress& p = field->progress();
  // The live stage and flags belong to thread 0 at this point, while thread 1 waits with 6-1-1 and
  // flag 7. Arriving on T01 stores 5-2-3 in thread 0 and makes 6-1-1 live; the return to M01
  // reverses it.
  p.story = {5, 2, 3, false};
  p.flags = {1};
  p.threads[1] = {.stage = {6, 1, 1}, .flags = {7}, .marks = {}};
  FlatMaps flat;
  ASSERT_TRUE(field->enter(flat, map::Warp::to("T01", std::pair{map::Vec3{0, 0, 0}, 0.0F}, std::nullopt)));
  EXPECT_EQ(p.live, 1U);
  EXPECT_EQ(p.story, (scene::StoryStage{6, 1, 1, false}));
  EXPECT_EQ(p.flags, std::set<std::int32_t>{7});
  EXPECT_EQ(p.threads[0].stage, (std::array<std::int32_t, 3>{5, 2, 3}));

  // Back on a map of thread 0, its own stage and flags return.
  ASSERT_TRUE(field->enter(flat, map::Warp::to("M01", std::pair{map::Vec3{0, 0, 0}, 0.0F}, std::nullopt)));
  EXPECT_EQ(p.live, 0U);
  EXPECT_EQ(p.story, (scene::StoryStage{5, 2, 3, false}));
  EXPECT_EQ(p.flags, std::set<std::int32_t>{1});
}

// A loader of one small floor: the unit square x, z in [0, 1] at height 0.
// Its triangles are small enough that a point 0.0005 past an edge lies off
// them (the height query forgives 1e-4 of a triangle's size).
class SquareMaps final : public MapLoader {
 public:
  // Two triangles share the diagonal from (0, 0) to (1, 1). As in FlatMaps any code is accepted,
  // and the floor's edges at x = 0 and z = 0 are what the search below is tried against.
  core::Result<map::MapData> load(const Assets&, std::string_view code, float cell) override {
    map::MapData m;
    m.code = std::string(code);
    m.ground = map::CellGrid::create({map::Tri{map::Vec3{0, 0, 0}, map::Vec3{0, 0, 1}, map::Vec3{1, 0, 1}},
                                      map::Tri{map::Vec3{0, 0, 0}, map::Vec3{1, 0, 1}, map::Vec3{1, 0, 0}}},
                                     cell)
                   .value();
    return m;
  }
};

// Point j of ring i of the ground search around p, for a hero 1 unit tall.
glm::vec3 ring_point(glm::vec3 p, int ring, int j) {
  // Ring i has 8i points, and ring 0 would have none, so at least one is kept for the centre. Ring
  // 1 has 8 points at radius 0.25: its point 0, at angle 0, lies at (x + 0.25, z).
  const int count = std::max(8 * ring, 1);
  const float angle = static_cast<float>(j) / static_cast<float>(count) * 2.0F * 3.14159265358979F;
  const float radius = static_cast<float>(ring) * 0.25F;
  return {p.x + radius * std::cos(angle), 0.0F, p.z + radius * std::sin(angle)};
}

// A start and an arrival beside the floor or under it are searched onto the
// ground around them; with no ground within the rings the arrival fails.
TEST_F(SampleField, AnArrivalOffTheFloorLandsOnTheNearestGround) {
  struct Case {
    const char* what;
    glm::vec3 wanted;
    glm::vec3 lands;
  };
  // Near the square's corner (0, 0), where the banker at (1, 0, 1) does
  // not touch the hero.
  const glm::vec3 past{-0.0005F, 0.0F, 0.2F};
  // Above and below the floor only the height changes, from 0.3 or -1.2 to 0. Past the edge the
  // hero moves sideways: from x = -0.0005, ring 1's first point is at x = 0.2495, z = 0.2, inside
  // the square.
  const std::vector<Case> cases{
      {"above the floor", {0.2F, 0.3F, 0.2F}, {0.2F, 0.0F, 0.2F}},
      // Ring 1's point at 0 degrees lies on the square.
      {"0.0005 past its edge", past, ring_point(past, 1, 0)},
      {"1.2 below it", {0.2F, -1.2F, 0.2F}, {0.2F, 0.0F, 0.2F}},
  };
  SquareMaps square;
  for (const Case& c : cases) {
    FieldEnv env;
    env.vars.place = PlaceStart{{c.wanted.x, c.wanted.y, c.wanted.z}, 0.5F};
    // Calls the loader function directly, since start() would use the rig's maps instead of the
    // small square.
    auto field = Field::load(*assets_, square, rig_.hero, env, rig_.loaded());
    ASSERT_TRUE(field) << c.what << ": " << field.error().to_string();
    EXPECT_FLOAT_EQ(field->place().position.x, c.lands.x) << c.what;
    EXPECT_FLOAT_EQ(field->place().position.y, c.lands.y) << c.what;
    EXPECT_FLOAT_EQ(field->place().position.z, c.lands.z) << c.what;
    // The place asked for is kept as it was given, beside the one the search found, so the two can
    // be compared afterwards.
    EXPECT_EQ(field->arrival_wanted(), c.wanted) << c.what;

    // The same points are tried through a warp, to hold both ways of arriving to the same search.
    ASSERT_TRUE(field->enter(square, map::Warp::to("M02", std::pair{c.wanted, 0.0F}, std::nullopt))) << c.what;
    EXPECT_FLOAT_EQ(field->place().position.x, c.lands.x) << c.what << ", by an exit";
    EXPECT_FLOAT_EQ(field->place().position.z, c.lands.z) << c.what << ", by an exit";
  }
  auto field = Field::load(*assets_, square, rig_.hero, {}, rig_.loaded());
  ASSERT_TRUE(field) << field.error().to_string();
  // At x = 200 the floor is far outside the rings, so the search ends with nothing and the entry
  // returns an error instead of dropping the hero.
  const auto far = field->enter(square, map::Warp::to("M02", std::pair{glm::vec3{200, 0, 0}, 0.0F}, std::nullopt));
  ASSERT_FALSE(far);
  EXPECT_EQ(far.error().to_string(), "M02 : aucun sol praticable");
}

// The stage's story gives the hero his look: celestial through the first
// chapter, no longer after it, unless the story's celestial state says
// otherwise; the journal keeps the look.
TEST_F(SampleField, TheStoryGivesTheHeroHisCelestialLook) {
  struct Case {
    std::int32_t major;
    std::optional<std::uint8_t> celestial;
    bool skyborn;
  };
  // The first two cases leave the look to the chapter. The last two set the celestial state
  // against it: 0 takes the look away in chapter 1, 1 gives it in chapter 2.
  for (const Case& c : std::vector<Case>{{1, {}, true}, {2, {}, false}, {1, 0, false}, {2, 1, true}}) {
    FieldEnv env;
    env.vars.story = StoryStart{c.major, 1, 1, false};
    auto field = start(rig_.loaded(), env);
    ASSERT_TRUE(field) << field.error().to_string();
    if (c.celestial) {
      field->celestial = c.celestial;
      // Cleared first, so that finding it raised below can be put down to the recast and not to
      // the load.
      field->outbox().hero_reload = false;
      field->recast(false);
      EXPECT_TRUE(field->outbox().hero_reload) << "the changed look rebuilds the model";
    }
    // The 9 is printed in a failure message when the case sets no celestial state; it plays no
    // part in the comparison.
    EXPECT_EQ(field->snapshot().look.skyborn, c.skyborn) << c.major << " " << int(c.celestial.value_or(9));
  }
}

// A start scene chooses the first map: its own map, unless a saved game
// gives one; without the scene in the lists, the first village.
TEST_F(SampleField, AStartSceneOpensTheGameOnItsMap) {
  // A scene record with 22 values, zero unless set: value 4 is the number of the scene's map,
  // value 5 the scene's own number, value 8 its script. The number 3 leads to M02.
  std::vector<formats::cfgbin::Value> scene(22, test::i(0));
  scene[4] = test::i(3);  // M02
  scene[5] = test::i(9001);
  scene[8] = test::s("ev09001.stb");
  const auto path = mods_ / "data" / "evspt_crv" / "eventlist_crv.bin";
  std::filesystem::create_directories(path.parent_path());
  ASSERT_TRUE(core::write_file(path, test::table_bytes({test::entry(102, scene)})));

  FieldEnv env;
  env.vars.event = 9001;
  auto field = start(rig_.loaded(), env);
  ASSERT_TRUE(field) << field.error().to_string();
  EXPECT_EQ(field->map().code, "M02");
  EXPECT_EQ(field->per_map().map_id, 3);
  EXPECT_EQ(field->started_scene(), 9001);

  // An unlisted scene has no map to offer, so the game opens on M01, but the scene is still the
  // one started.
  env.vars.event = 9002;
  auto unlisted = start(rig_.loaded(), env);
  ASSERT_TRUE(unlisted) << unlisted.error().to_string();
  EXPECT_EQ(unlisted->map().code, "M01") << "a scene not in the lists gives no map";
  EXPECT_EQ(unlisted->started_scene(), 9002);

  env.vars.event = 9001;
  const save::SaveData saved = field->snapshot();
  // The copy is moved to M01 while scene 9001 belongs to M02. The two sources then disagree, and
  // the map that opens tells which one wins.
  save::SaveData on_m01 = saved;
  on_m01.map = "M01";
  auto continued = start({.saved = &on_m01}, env);
  ASSERT_TRUE(continued) << continued.error().to_string();
  EXPECT_EQ(continued->map().code, "M01") << "the saved game's map first";
}

// An exit to a map the map list does not know is taken all the same: the
// map's number is 0 and every map-list value takes its default.
TEST_F(SampleField, AnExitToAnUnlistedMapChangesMapWithTheDefaults) {
  lumo::testing::FakeFont font;
  auto loaded =
      load_field_scene({rig_.gpu, *assets_, font, rig_.textures, false, rig_.look, rig_.name, nullptr, std::nullopt});
  ASSERT_TRUE(loaded) << loaded.error().to_string();
  auto& scene = dynamic_cast<FieldSceneImpl&>(**loaded);
  Field& field = scene.field();
  ASSERT_EQ(map_id(*assets_, test::FEATURES_MAP), std::nullopt) << "the hall is not in the map list";
  // A non-zero number is planted so that the 0 expected after the entry is a real change and not a
  // value that was there from the start.
  field.progress().requested_map = 5;
  field.outbox().pending = map::Warp::to(std::string(test::FEATURES_MAP), std::nullopt, std::nullopt);
  const input::Input input{input::Bindings{}};
  // The update does not change the map itself. It hands the waiting warp to its caller, which
  // enters it in a separate call, leaving time for a fade between the two.
  const auto warp = scene.update(rig_.gpu, rig_.textures, input, 1.0F / 30.0F);
  ASSERT_TRUE(warp) << "the session fades out for it";
  EXPECT_EQ(warp->map, test::FEATURES_MAP);
  ASSERT_TRUE(scene.enter(rig_.gpu, rig_.textures, *warp));
  EXPECT_EQ(field.map().code, test::FEATURES_MAP);
  EXPECT_EQ(field.per_map().map_id, 0);
  EXPECT_EQ(field.progress().requested_map, 0);
  EXPECT_FALSE(field.per_map().clock_runs);
  EXPECT_FALSE(field.per_map().sky);
  EXPECT_EQ(field.per_map().default_yaw, 0.0F);
  EXPECT_EQ(field.per_map().world_place, (std::pair<std::int32_t, std::pair<float, float>>{0, {0.0F, 0.0F}}));
}

// The map lives on every frame of the field: under the field menu the hall's
// pieces animate and its fog scrolls; during a scene the fog scrolls too.
TEST_F(SampleField, TheMapAnimatesAndItsFogScrollsUnderTheMenuAndInAScene) {
  // The village takes the hall's fog.
  const auto path = mods_ / "data" / "map" / "M01.ambl" / "M01.dat";
  std::filesystem::create_directories(path.parent_path());
  // Gives the village a fog layer through a file in the mods directory. It has to exist before M01
  // is loaded, and without it the scene part below would have no layer to watch.
  ASSERT_TRUE(core::write_file(path, test::table_bytes({test::entry(109, {test::s("K01fog")})})));
  lumo::testing::FakeFont font;
  auto loaded =
      load_field_scene({rig_.gpu, *assets_, font, rig_.textures, false, rig_.look, rig_.name, nullptr, std::nullopt});
  ASSERT_TRUE(loaded) << loaded.error().to_string();
  auto& scene = dynamic_cast<FieldSceneImpl&>(**loaded);
  input::Input input{input::Bindings{}};
  // Ends the input frame after each update, so a press made before the call is seen by its first
  // frame only; the menu would otherwise receive the same press again.
  const auto frames = [&](int n) {
    for (int f = 0; f < n; ++f) {
      (void)scene.update(rig_.gpu, rig_.textures, input, 1.0F / 30.0F);
      input.end_frame();
    }
  };
  const auto scroll = [&] { return scene.explore().mapfx.layers.at(0).scroll; };
  // Copies the vertices of each part, so that two moments can be compared. Mesh handles count from
  // 1, handle 1 being meshes[0]; handle 0 means no mesh and gives an empty list, which keeps the
  // positions in the result aligned with the parts.
  const auto vertices = [&] {
    std::vector<std::vector<gfx::MeshVertex>> out;
    for (const map::GpuPart& part : scene.field().map().parts)
      out.push_back(part.mesh.handle != 0 ? rig_.gpu.meshes.at(part.mesh.handle - 1).vertices
                                          : std::vector<gfx::MeshVertex>{});
    return out;
  };

  ASSERT_TRUE(scene.enter(rig_.gpu, rig_.textures,
                          {.map = std::string(test::FEATURES_MAP), .position = {}, .facing = {}, .scene = {}}));
  frames(1);
  input.press(input::Action::Menu);
  frames(1);
  ASSERT_TRUE(scene.menu_open());
  frames(29);
  const auto pieces = vertices();
  const auto fog = scroll();
  frames(60);
  // Checked again after the frames: the movement proves something only if the menu stayed open the
  // whole time.
  ASSERT_TRUE(scene.menu_open());
  EXPECT_NE(vertices(), pieces) << "the hall's flowing tile moves under the menu";
  EXPECT_NE(scroll(), fog) << "its fog scrolls under the menu";

  ASSERT_TRUE(scene.enter(rig_.gpu, rig_.textures, {.map = "M01", .position = {}, .facing = {}, .scene = 10}));
  ASSERT_NE(scene.running_stage(), nullptr) << "the village's first scene waits for its line";
  const auto before = scroll();
  frames(10);
  // The scene must still be running here, or the scrolling could have happened after its end.
  ASSERT_NE(scene.running_stage(), nullptr);
  EXPECT_NE(scroll(), before) << "the fog scrolls during the scene";
}

// The traces the test variables ask for: a line for each character placed,
// each treasure looked at, each gather point's sparkle, and after an arrival
// the place wanted and found with each exit of the map.
TEST_F(SampleField, TheTracesSayWhatTheFieldPlaced) {
  std::vector<formats::cfgbin::Value> v(32, formats::cfgbin::Int{0});
  v[0] = formats::cfgbin::Int{4};
  // Value 1 is the item lying at the point, which the gather trace prints as "objet 17000".
  v[1] = formats::cfgbin::Int{17000};
  v[5] = formats::cfgbin::Int{5};
  v[8] = formats::cfgbin::Int{2};
  v[10] = formats::cfgbin::Int{3};
  const auto points = mods_ / "data" / "scenario" / "flditem.pac" / "F07flditem.bin";
  std::filesystem::create_directories(points.parent_path());
  ASSERT_TRUE(core::write_file(points, formats::CfgBin{{formats::Entry{0x66, v}}}.to_bytes().value()));

  std::string lines;
  FieldEnv env;
  env.vars.debug_npc = true;
  env.vars.debug_gather = true;
  env.vars.debug_treasure = true;
  // Appends the text as it comes. The traced lines carry their own line ends, which is what makes
  // counting them below possible. The string is captured by reference, so it is declared before
  // the env and the field that use it.
  env.trace = [&lines](const std::string& line) { lines += line; };
  auto field = start(rig_.new_game(), env);
  ASSERT_TRUE(field) << field.error().to_string();
  const auto& npcs = field->per_map().cast.npcs;
  ASSERT_FALSE(npcs.empty());
  const auto& first = npcs.front();
  EXPECT_TRUE(
      lines.starts_with(fmt::format("PNJ {} {} type {} en [{:.2f}, {:.2f}, {:.2f}] orientation {:.2f} sol ", first.id,
                                    first.name ? fmt::format("Some(\"{}\")", *first.name) : "None", first.kind,
                                    first.position.x, first.position.y, first.position.z, first.facing)))
      << lines;
  EXPECT_EQ(std::ranges::count(lines, '\n'), static_cast<std::ptrdiff_t>(npcs.size())) << "one line a character";

  // Emptied before each step, so that the start of the text and the number of lines belong to that
  // step alone.
  lines.clear();
  field->place().position = {6, 0, 5};
  field->place().facing = 0.0F;
  ASSERT_TRUE(field->examine(1.0));
  EXPECT_TRUE(
      lines.starts_with("trésor Chest { blue: false, locked: false } en [6.00, 0.00, 6.00] : distance 1.00 "
                        "(héros [6.00, 0.00, 5.00], taille 1.00)\n"))
      << lines;
  // A look traces the map's four treasures, not just the one that answers.
  EXPECT_EQ(std::ranges::count(lines, '\n'), 4) << "one line a treasure of the map";

  lines.clear();
  FlatMaps flat;
  // Asks for a height of 0.5 over a floor at 0, so that the arrival trace below shows two
  // different places, wanted and found.
  ASSERT_TRUE(field->enter(flat, map::Warp::to("F07", std::pair{map::Vec3{0, 0.5F, 0}, 0.0F}, std::nullopt)));
  EXPECT_EQ(lines, "récolte 4 : objet 17000 en [2.0, 0.0, 3.0] sol Some(0.0) haut Some(0.0) modèle true\n");
  // The flat map has no exits, so one is added by hand with distinct values, which would show a
  // centre, half size or rotation printed in the wrong place.
  field->map().warps.push_back(map::Warp::to("M01", std::nullopt, std::nullopt));
  field->map().warps.back().center = {1, 0, 2};
  field->map().warps.back().half = {0.5F, 1, 0.25F};
  field->map().warps.back().rotation = 1.5F;
  EXPECT_EQ(arrival_trace(*field),
            "arrivée F07 en [0.00, 0.50, 0.00] -> [0.00, 0.00, 0.00] : libre (héros de 1.000)\n"
            "sortie M01 : centre [1.00, 0.00, 2.00] demi-taille [0.50, 1.00, 0.25] rotation 1.50\n");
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
  // A quiet frame with no exit touched returns no warp, so the session has no change of map to
  // carry out.
  EXPECT_EQ((*scene)->update(rig_.gpu, rig_.textures, input, 1.0F / 30), std::nullopt);

  ASSERT_TRUE((*scene)->enter(rig_.gpu, rig_.textures,
                              {.map = "M01", .position = std::array<float, 3>{1, 0, 1}, .facing = 0.5F, .scene = {}}));
  // No scene is named this time, so the map's music follows QuietMap, unlike at the load, where
  // the opening scene held it back.
  EXPECT_EQ((*scene)->take_sounds(), (std::vector<scene::Sound>{scene::sound::QuietMap{false}, scene::sound::Bgm{12}}));
  // M99 has no map to load. The loader's error comes through the scene unchanged, and the field
  // stays on M01.
  const auto unknown =
      (*scene)->enter(rig_.gpu, rig_.textures, {.map = "M99", .position = {}, .facing = {}, .scene = {}});
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().to_string(), "M99 : aucune archive de carte");
  EXPECT_EQ(dynamic_cast<FieldSceneImpl&>(**scene).field().map().code, "M01") << "a failed change stays";
}

TEST_F(SampleField, StandingInTheExitHandsTheMapChangeToTheGame) {
  auto field = start(rig_.new_game());
  ASSERT_TRUE(field) << field.error().to_string();
  Explore e = start_explore(*field, [](std::string_view) { return std::optional<std::string>{}; });
  // Stands inside the door's area without walking into it. A single frame with no button pressed
  // is enough to leave the warp in the outbox.
  field->place().position = {0, 0, -6};
  world_frame(*field, e, {}, 1.0F / 30.0F);
  ASSERT_TRUE(field->outbox().pending);
  EXPECT_EQ(field->outbox().pending->destination, "M02");
  // Takes the warp out and empties the outbox in one step, so that the same exit is not entered
  // twice. The local copy also stays valid while enter replaces the map the warp came from.
  const map::Warp warp = *std::exchange(field->outbox().pending, std::nullopt);
  FlatMaps flat;
  ASSERT_TRUE(field->enter(flat, warp)) << "the game enters it";
  EXPECT_EQ(field->map().code, "M02");
}

}  // namespace
}  // namespace lumo::field
