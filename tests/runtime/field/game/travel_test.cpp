// The zoom family and the menu's travel commands: the timelines of a zoom
// leaving, an evacuation, a ceiling bump and an arrival, at a short and at a
// long frame; the test hook; and, on the sample cartridge, the chimaera
// wing to a town reached and the evacuation bell out of a dungeon, through
// the field's own map change.
#include "runtime/field/game/travel.hpp"

#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "formats/cfgbin.hpp"
#include "runtime/field/game/zoom.hpp"
#include "runtime/field/menu/field_menu_host.hpp"
#include "runtime/party/menu/field_menu.hpp"
#include "support/cfgbin_writer.hpp"
#include "support/fake_party_tables.hpp"
#include "support/map_writer.hpp"
#include "support/sample_field.hpp"

namespace lumo::field {
namespace {

// What a zoom did in which frame (1 = the first frame after the start).
using Events = std::vector<std::pair<int, std::string>>;

std::string sound_name(const scene::Sound& sound) {
  if (const auto* se = std::get_if<scene::sound::Se>(&sound)) return fmt::format("son {}/{}", se->archive, se->index);
  return "son ?";
}

// Runs the zoom to its end (at most 1000 frames), recording what changes.
Events run(zoom::Travel& t, float dt, bool* last_taken = nullptr) {
  Events out;
  for (int frame = 1; frame <= 1000 && t.zooming; ++frame) {
    const bool visible = t.hero_visible;
    const zoom::Step step = zoom::update_zoom(t, dt);
    for (const auto& sound : step.sounds) out.emplace_back(frame, sound_name(sound));
    if (visible && !t.hero_visible) out.emplace_back(frame, "cache");
    if (!visible && t.hero_visible) out.emplace_back(frame, "montre");
    if (step.line) out.emplace_back(frame, "ligne " + *step.line);
    if (step.quake) out.emplace_back(frame, "secousse");
    if (step.pending) out.emplace_back(frame, "carte " + step.pending->destination);
    if (!t.zooming) out.emplace_back(frame, "fin");
    if (last_taken != nullptr) *last_taken = step.took_frame;
  }
  return out;
}

zoom::Travel started(zoom::Start start) {
  zoom::Travel t;
  std::vector<scene::Sound> sounds;
  zoom::start_zoom(t, std::move(start), sounds);
  return t;
}

TEST(ZoomTimeline, EveryMomentFiresOnceInOrderAtShortAndLongFrames) {
  const map::Warp to_town = map::Warp::to("M01", std::nullopt, std::nullopt);
  struct Case {
    const char* name;
    zoom::Start start;
    float dt;
    Events events;
    bool arrival_after;
  };
  const std::vector<Case> cases = {
      {"départ, 1/30 s", zoom::Leave{to_town}, 1.0F / 30.0F, {{20, "cache"}, {50, "carte M01"}, {50, "fin"}}, true},
      {"départ, 0,4 s", zoom::Leave{to_town}, 0.4F, {{2, "cache"}, {5, "carte M01"}, {5, "fin"}}, true},
      {"évacuation, 1/30 s",
       zoom::Evac{to_town},
       1.0F / 30.0F,
       {{4, "son 177/0"}, {25, "cache"}, {55, "carte M01"}, {55, "fin"}},
       false},
      {"évacuation, 0,4 s",
       zoom::Evac{to_town},
       0.4F,
       {{1, "son 177/0"}, {3, "cache"}, {5, "carte M01"}, {5, "fin"}},
       false},
  };
  for (const Case& c : cases) {
    zoom::Travel t = started(c.start);
    bool taken = false;
    EXPECT_EQ(run(t, c.dt, &taken), c.events) << c.name;
    // The frame that ends a departure is taken: its map change comes first next frame.
    EXPECT_TRUE(taken) << c.name;
    EXPECT_EQ(t.zoom_arrival, c.arrival_after) << c.name;
  }
}

TEST(ZoomTimeline, TheCeilingBumpFallsAndEndsInPlace) {
  for (const float dt : {1.0F / 30.0F, 0.4F}) {
    zoom::Travel t = started(zoom::Ceiling{"Aïe"});
    bool taken = true;
    const Events events = run(t, dt, &taken);
    ASSERT_GE(events.size(), 6U) << dt;
    // Hidden, then the bump: shown again, its sound, its line and the shake, in that order.
    const std::vector<std::string> first = {"cache", "son 178/1", "montre", "ligne Aïe", "secousse"};
    for (std::size_t k = 0; k < first.size(); ++k) EXPECT_EQ(events[k].second, first[k]) << dt;
    EXPECT_EQ(events.back().second, "fin");
    EXPECT_FALSE(taken) << "the frame that ends a bump is free";
    EXPECT_FALSE(t.zoom_arrival);
    EXPECT_EQ(t.zoom_height, 0.0F);
    EXPECT_TRUE(t.hero_visible);
  }
  // At 1/30 s: hidden at frame 20, the bump at 28, landed at 59 and done 10 units later.
  zoom::Travel t = started(zoom::Ceiling{"Aïe"});
  const Events events = run(t, 1.0F / 30.0F);
  EXPECT_EQ(events.front(), (std::pair<int, std::string>{20, "cache"}));
  EXPECT_EQ(events[1].first, 28);
  EXPECT_EQ(events.back(), (std::pair<int, std::string>{64, "fin"}));
}

TEST(ZoomTimeline, TheFallIsClosedFormFromTheCeiling) {
  EXPECT_EQ(zoom::fall_height(0.0), zoom::CEILING_HEIGHT);
  EXPECT_EQ(zoom::fall_height(1.9), zoom::CEILING_HEIGHT);
  EXPECT_FLOAT_EQ(*zoom::fall_height(2.0), zoom::CEILING_HEIGHT - zoom::FALL_STEP);
  EXPECT_FLOAT_EQ(*zoom::fall_height(60.0), zoom::CEILING_HEIGHT - zoom::FALL_STEP * 465.0F);
  EXPECT_EQ(zoom::fall_height(62.0), std::nullopt);
  EXPECT_EQ(zoom::fall_height(1e12), std::nullopt);
}

TEST(ZoomTimeline, TheArrivalShowsTheHeroAfterLanding) {
  zoom::Travel t;
  zoom::start_zoom_arrival(t);
  EXPECT_FALSE(t.hero_visible);
  EXPECT_TRUE(t.mates_shown);
  bool taken = true;
  EXPECT_EQ(run(t, 1.0F / 30.0F, &taken), (Events{{15, "son 178/2"}, {22, "montre"}, {47, "fin"}}));
  EXPECT_FALSE(taken);
  EXPECT_FALSE(t.mates_shown);
}

TEST(ZoomTimeline, AFrameOfNoLengthMovesNothing) {
  zoom::Travel t = started(zoom::Leave{map::Warp::to("M01", std::nullopt, std::nullopt)});
  for (const float dt : {0.0F, -1.0F, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    EXPECT_TRUE(zoom::update_zoom(t, dt).took_frame);
  EXPECT_EQ(t.zooming->time, 0.0);
}

TEST(ZoomHook, ValuesAndOncePerRun) {
  const auto ceiling = zoom::hook_start("plafond");
  ASSERT_TRUE(std::holds_alternative<zoom::Ceiling>(ceiling));
  EXPECT_EQ(std::get<zoom::Ceiling>(ceiling).line, "Plafond !");
  const auto evac = zoom::hook_start("evac:D01");
  ASSERT_TRUE(std::holds_alternative<zoom::Evac>(evac));
  EXPECT_EQ(std::get<zoom::Evac>(evac).warp.destination, "D01");
  EXPECT_TRUE(std::get<zoom::Evac>(evac).warp.spawn);
  const auto leave = zoom::hook_start("M02");
  ASSERT_TRUE(std::holds_alternative<zoom::Leave>(leave));
  EXPECT_EQ(std::get<zoom::Leave>(leave).warp.destination, "M02");

  zoom::reset_hook();
  EXPECT_TRUE(zoom::claim_hook());
  EXPECT_FALSE(zoom::claim_hook());
  zoom::reset_hook();
}

// ---- On the sample cartridge ----

constexpr std::int32_t TOWN = 2;  // M01
constexpr std::int32_t DUNGEON = 4;
constexpr std::int64_t TOWN_PLACE = 3;

// The sample's travel data: zoom place 3 is M01 (map 2) at (0.5, 0, -0.5);
// the dungeon D01 (map 4) evacuates to M01 at (0.5, 0, 1.5) facing 1; the
// zoom leaves M01 and bumps D01's ceiling.
class TravelOnTheSample : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sample.start());
    sample.field().saved().bag.clear();
  }
  std::optional<std::string> command(const party::Command& c) {
    return menu_command(sample.field(), kit, std::nullopt, c);
  }
  // Frames at 1/30 s, Confirm on every other one to close the departure's
  // window, until the zoom asks for its map change.
  std::optional<map::Warp> until_departure() {
    for (int n = 0; n < 600; ++n) {
      sample.frame({.confirm = n % 2 == 1}, 1.0F / 30.0F);
      if (auto w = std::exchange(sample.field().outbox().pending, std::nullopt)) return w;
    }
    return std::nullopt;
  }
  void enter(const map::Warp& w) {
    auto entered = sample.field().enter(sample.maps, w);
    ASSERT_TRUE(entered) << entered.error().to_string();
    arrive_explore(sample.explore(), sample.field(), sample.assets());
  }

  test::SampleField sample;
  test::FakePartyTables tables;
  map::treasure::Rng rng = map::treasure::Rng::seeded(7);
  JournalWriter writer = [](const save::SaveData&) -> core::Result<void> { return {}; };
  MenuKit kit{tables, rng, writer};
};

TEST_F(TravelOnTheSample, ZoomPlacesAreTheTownsReached) {
  EXPECT_TRUE(zoom_list(sample.field()).empty());
  sample.field().progress().global.insert(0x200 + TOWN_PLACE);
  const auto places = zoom_list(sample.field());
  ASSERT_EQ(places.size(), 1U);
  EXPECT_EQ(places[0].map, TOWN);
  EXPECT_EQ(menu_data(sample.field(), tables).zoom, (std::vector<std::string>{"Village"}));
}

TEST_F(TravelOnTheSample, TheWingFliesToATownReachedAndLandsTheHeroAtItsPlace) {
  Field& field = sample.field();
  field.progress().global.insert(0x200 + TOWN_PLACE);
  field.saved().bag = {{party::CHIMAERA_WING, 1}};
  EXPECT_EQ(command(party::command::Zoom{std::nullopt, 0}), std::nullopt);
  EXPECT_TRUE(field.saved().bag.empty()) << "the wing is used up as it leaves";
  EXPECT_TRUE(field.travel.close_menu);
  ASSERT_TRUE(field.travel.queued);
  EXPECT_TRUE(std::holds_alternative<zoom::Leave>(*field.travel.queued));

  const auto departure = until_departure();
  ASSERT_TRUE(departure);
  EXPECT_EQ(departure->destination, "M01");
  EXPECT_FALSE(departure->spawn);
  EXPECT_EQ(departure->arrival, (Vec3{0.5F, 0.0F, -0.5F}));
  EXPECT_FALSE(field.travel.hero_visible);
  enter(*departure);
  EXPECT_FLOAT_EQ(field.place().position.x, 0.5F);
  EXPECT_FLOAT_EQ(field.place().position.z, -0.5F);
  // The zoom lands: the hero hidden until the landing, the field held meanwhile.
  ASSERT_TRUE(field.travel.zooming);
  EXPECT_EQ(field.travel.zooming->kind, zoom::Kind::Arrival);
  EXPECT_FALSE(field.travel.hero_visible);
  for (int n = 0; n < 60 && field.travel.zooming; ++n) sample.frame({}, 1.0F / 30.0F);
  EXPECT_FALSE(field.travel.zooming);
  EXPECT_TRUE(field.travel.hero_visible);
}

TEST_F(TravelOnTheSample, TheWingStaysWhereTheMapLetsNoZoomLeave) {
  Field& field = sample.field();
  // D01's slot 17 is 1: the zoom bumps against its ceiling.
  enter(map::Warp::to("D01", std::nullopt, std::nullopt));
  field.progress().global.insert(0x200 + TOWN_PLACE);
  field.saved().bag = {{party::CHIMAERA_WING, 1}};
  EXPECT_EQ(command(party::command::Zoom{std::nullopt, 0}), std::nullopt);
  EXPECT_EQ(field.saved().bag, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{party::CHIMAERA_WING, 1}}));
  ASSERT_TRUE(field.travel.queued);
  EXPECT_TRUE(std::holds_alternative<zoom::Ceiling>(*field.travel.queued));
  EXPECT_EQ(until_departure(), std::nullopt) << "a bump changes no map";
  EXPECT_EQ(field.map().code, "D01");
  EXPECT_EQ(field.travel.zoom_height, 0.0F);
}

TEST_F(TravelOnTheSample, TheBellLeavesTheDungeonByItsExit) {
  Field& field = sample.field();
  enter(map::Warp::to("D01", std::nullopt, std::nullopt));
  ASSERT_EQ(field.per_map().map_id, DUNGEON);
  field.saved().bag = {{party::EVAC_BELL, 1}};
  EXPECT_EQ(command(party::command::UseNow{party::EVAC_BELL}), std::nullopt);
  EXPECT_TRUE(field.saved().bag.empty());
  ASSERT_TRUE(field.travel.queued);
  EXPECT_TRUE(std::holds_alternative<zoom::Evac>(*field.travel.queued));

  const auto departure = until_departure();
  ASSERT_TRUE(departure);
  EXPECT_EQ(departure->destination, "M01");
  EXPECT_EQ(departure->arrival, (Vec3{0.5F, 0.0F, 1.5F}));
  EXPECT_EQ(departure->arrival_yaw, 1.0F);
  EXPECT_FALSE(field.travel.zoom_arrival);
  enter(*departure);
  EXPECT_EQ(field.map().code, "M01");
  // The exit's arrival touches the banker at (1, 0, 1): the hero stands at
  // the nearest place clear of him.
  const Vec3 at = field.place().position;
  EXPECT_LT(glm::length(at - Vec3{0.5F, 0.0F, 1.5F}), 0.75F);
  EXPECT_GT(glm::length(at - Vec3{1.0F, 0.0F, 1.0F}), 1.0F);
  // No zoom lands after an evacuation: the hero shows at once.
  EXPECT_FALSE(field.travel.zooming);
  EXPECT_TRUE(field.travel.hero_visible);
}

TEST(EvacuationBell, StaysWhenTheExitsMapHasNoCode) {
  // D01's exit leads to map 77, which the map list does not name.
  test::Files mods;
  mods["data/map/riremito.bin"] = test::table_bytes({test::entry(
      102, {test::i(4), test::i(0), test::i(77), test::f(1.0F), test::f(0.5F), test::f(0.0F), test::f(1.5F)})});
  test::SampleField sample;
  ASSERT_TRUE(sample.start(mods));
  Field& field = sample.field();
  auto entered = field.enter(sample.maps, map::Warp::to("D01", std::nullopt, std::nullopt));
  ASSERT_TRUE(entered) << entered.error().to_string();
  test::FakePartyTables tables;
  map::treasure::Rng rng = map::treasure::Rng::seeded(7);
  JournalWriter writer = [](const save::SaveData&) -> core::Result<void> { return {}; };
  const MenuKit kit{tables, rng, writer};
  field.saved().bag = {{party::EVAC_BELL, 1}};
  EXPECT_TRUE(menu_command(field, kit, std::nullopt, party::command::UseNow{party::EVAC_BELL}));
  EXPECT_EQ(field.saved().bag, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{party::EVAC_BELL, 1}}));
  EXPECT_FALSE(field.travel.queued);
}

TEST_F(TravelOnTheSample, NoExitNoCodeNoDeparture) {
  Field& field = sample.field();
  // M01 has no evacuation exit: the bell stays.
  field.saved().bag = {{party::EVAC_BELL, 1}};
  EXPECT_TRUE(command(party::command::UseNow{party::EVAC_BELL}));
  EXPECT_EQ(field.saved().bag.size(), 1U);
  EXPECT_FALSE(field.travel.queued);
  // A map without a code: neither an evacuation nor a journey is made.
  EXPECT_FALSE(evacuate(field, 999, {}, 0.0F, "x"));
  EXPECT_FALSE(travel(field, 999, {}, 0.0F));
  EXPECT_FALSE(field.travel.close_menu);
  EXPECT_FALSE(field.outbox().pending);
  EXPECT_TRUE(travel(field, TOWN, {1, 0, 1}, 0.5F));
  ASSERT_TRUE(field.outbox().pending);
  EXPECT_EQ(field.outbox().pending->destination, "M01");
}

// The sample's map list with the sky map (10100) as a fifth map, "SKY".
test::Files with_sky() {
  auto list = formats::CfgBin::parse(
                  test::maplist({{"m01", {1, 0}}, {"M01", {1, 2}}, {"M02", {1, 0}}, {"D01", {1, 1}}, {"SKY", {0, 0}}}))
                  .value();
  list.entries[4].values[0] = formats::cfgbin::Int{SKY_MAP};
  test::Files mods;
  mods["data/map/maplist9.bin"] = list.to_bytes().value();
  return mods;
}

TEST(ExpressWhistle, CallsTheExpressWhereItCanComeAndBoardsOnceTheCallIsRead) {
  test::SampleField sample;
  ASSERT_TRUE(sample.start(with_sky()));
  Field& field = sample.field();
  test::FakePartyTables tables;
  map::treasure::Rng rng = map::treasure::Rng::seeded(7);
  JournalWriter writer = [](const save::SaveData&) -> core::Result<void> { return {}; };
  const MenuKit kit{tables, rng, writer};
  const party::Command whistle = party::command::UseNow{party::ASTER_WHISTLE};

  // M01 is no place the express comes to: the menu answers, nothing is called.
  field.outbox().sounds.clear();
  EXPECT_TRUE(menu_command(field, kit, std::nullopt, whistle));
  EXPECT_FALSE(field.travel.whistle_warp);
  EXPECT_FALSE(field.progress().global.contains(4417));
  ASSERT_EQ(field.outbox().sounds.size(), 1U) << "the whistle sounds all the same";
  EXPECT_EQ(field.outbox().sounds[0], (scene::Sound{scene::sound::Se{162, 1}}));

  // A field area: the express comes above the hero, on the world's scale.
  field.per_map().map_id = 20001;
  field.per_map().world_place = {0, {60.0F, -120.0F}};
  field.place().position = {6.0F, 0.0F, 12.0F};
  EXPECT_EQ(menu_command(field, kit, std::nullopt, whistle), std::nullopt);
  ASSERT_TRUE(field.travel.whistle_warp);
  EXPECT_EQ(field.travel.whistle_warp->destination, "SKY");
  EXPECT_EQ(field.travel.whistle_warp->arrival, (Vec3{11.0F, 0.0F, -18.0F}));
  EXPECT_TRUE(field.progress().global.contains(4417));
  EXPECT_EQ(field.saved().sky_place.first, (std::array<float, 3>{11.0F, 10.0F, -18.0F}));
  EXPECT_TRUE(field.travel.close_menu);
  ASSERT_TRUE(field.travel.say);
  // The sample has no text for the call: one stands in for it.
  field.travel.say = "Le train arrive.";

  // The call opens as the window; once it is read the beam plays, then the map changes.
  std::optional<map::Warp> departure;
  int read_at = -1;
  for (int n = 0; n < 400 && !departure; ++n) {
    sample.frame({.confirm = n % 2 == 1}, 1.0F / 30.0F);
    if (read_at < 0 && field.travel.boarding) read_at = n;
    departure = std::exchange(field.outbox().pending, std::nullopt);
  }
  ASSERT_TRUE(departure);
  EXPECT_GE(read_at, 1) << "the express waits for the call to be read";
  EXPECT_EQ(departure->destination, "SKY");
  EXPECT_FALSE(field.travel.whistle_warp);
}

}  // namespace
}  // namespace lumo::field
