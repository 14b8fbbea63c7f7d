/*
 * Drives a grotto run from the dig to the way out against fake services, and checks the warps,
 * battles, sounds and chest keys that result. dig turns the chosen treasure map into a run and
 * notes its first floor, entering loads the noted floor, update_grotto turns the hero's position
 * into a stairs warp or the boss battle, and leave_grotto ends the run. Calls follow that order
 * because the later steps work on the run that dig leaves in GrottoField. RunField owns the shared
 * state, and the GrottoWorld it hands out sees later changes to it, so a test can move the hero or
 * break a service between two calls.
 */
#include "runtime/grotto/grotto_run.hpp"

#include <cmath>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "core/json_pull.hpp"
#include "core/json_write.hpp"
#include "runtime/gfx/test_assets.hpp"
#include "support/battle_tables_writer.hpp"
#include "support/grotto_fakes.hpp"
#include "support/grotto_set_writer.hpp"
#include "support/map_writer.hpp"
#include "support/tdata_writer.hpp"

namespace lumo::grotto {
namespace {

using Files = std::map<std::string, std::vector<std::uint8_t>>;

// Packs a content-table row into one word: weight in bits 0-6, item in bits 7-22, kind in bits
// 23-25, rank from bit 26 up. Nothing is masked, so a weight above 127 or a kind above 7 would
// spill into the next field. row(2, 1, 100, 50) gives 0x08803232.
std::uint32_t row(std::uint32_t rank, std::uint32_t kind, std::uint32_t item, std::uint32_t weight) {
  return rank << 26 | kind << 23 | item << 7 | weight;
}

TEST(GrottoChests, Keys) {
  // The floor sits above the low byte and the chest index in it, under a tag in the top four bits:
  // floor 3, chest 2 gives 0xF0000000 + 0x300 + 2.
  EXPECT_EQ(grotto_chest_key(3, 2), 0xF0000302U);
  EXPECT_TRUE(is_grotto_key(grotto_chest_key(0, 0)));
  EXPECT_FALSE(is_grotto_key(0xEFFFFFFFU));
  // The set brackets the key range at both ends. 0xEFFFFFFF is the last ordinary key and must
  // survive the purge, while 0xF0000000 and 0xFFFFFFFF are the first and last grotto keys and must
  // go.
  std::set<std::uint32_t> opened{5, 0xEFFFFFFFU, 0xF0000000U, 0xF0000302U, 0xFFFFFFFFU};
  purge_grotto_keys(opened);
  EXPECT_EQ(opened, (std::set<std::uint32_t>{5, 0xEFFFFFFFU}));
}

TEST(GrottoChests, DrawChestItem) {
  // The result is a pair of chest kind and item. Row kind 1 comes out as 0 (an item), 3 as 2 (a
  // mimic), another kind as 1, and 3 stands for an empty chest. The rows of rank 2 are split by
  // one of rank 1, so the draw has to filter by rank and not rely on neighbouring rows.
  const std::vector<std::uint32_t> table{row(2, 1, 100, 50), row(1, 3, 7, 100), row(2, 3, 200, 30), row(2, 5, 300, 10)};
  // State 0 draws 0 first: p = 0, the first row of rank 2.
  GenState g;
  EXPECT_EQ(draw_chest_item(table, 2, g), (std::pair<std::uint32_t, std::uint32_t>{0, 100}));
  EXPECT_EQ(g.draws, 1U);
  // Rank 1's only row is a mimic.
  GenState h{1, 0};
  EXPECT_EQ(draw_chest_item(table, 1, h), (std::pair<std::uint32_t, std::uint32_t>{2, 7}));
  // No row of the rank: empty, no draw.
  GenState k;
  EXPECT_EQ(draw_chest_item(table, 9, k), (std::pair<std::uint32_t, std::uint32_t>{3, 0}));
  // A negative rank must match nothing, and must not wrap into the rank bits of some row.
  EXPECT_EQ(draw_chest_item(table, -1, k).first, 3U);
  // The unchanged draw count matters because later results depend on the generator's state: a rank
  // without rows must not shift them.
  EXPECT_EQ(k.draws, 0U);
  // Weights short of p: over many draws some chests stay empty, and a row kind
  // other than 1 and 3 gives kind 1.
  bool empty = false;
  bool other = false;
  // The rank 2 weights 50, 30 and 10 add up to 90. A p from 80 to 89 lands on the row of kind 5,
  // and one of 90 or more passes the three rows and leaves the chest empty. The seeds are varied
  // until both outcomes have been seen.
  for (std::uint32_t s = 0; s < 500; ++s) {
    GenState d{s, 0};
    const auto [kind, item] = draw_chest_item(table, 2, d);
    empty = empty || (kind == 3 && item == 0);
    other = other || (kind == 1 && item == 300);
  }
  EXPECT_TRUE(empty);
  EXPECT_TRUE(other);
  // A weight of 0 is never drawn.
  const std::vector<std::uint32_t> zero{row(4, 1, 5, 0)};
  GenState z;
  // State 0 gives p = 0 here too, so this pins the comparison as strict: 0 is not below a running
  // total of 0, and the row is passed over.
  EXPECT_EQ(draw_chest_item(zero, 4, z).first, 3U);
}

// Builds tables in which each range covers 0 to 255 and has equal lower and upper results, so the
// map's quality and seed cannot change the outcome: the boss is 77 and the grotto has four floors,
// the fourth being the boss floor. The single dig spot lies on map 2 at (2, 0, 2). Only its code
// can be varied, since the picture's path is built from it.
Tables run_tables(std::string spot = "ab") {
  const auto raw = [](std::string_view v) { return RawText(v.begin(), v.end()); };
  Tables t;
  t.boss_ranges = {{0, 255, 1, 1}};
  t.bosses = {{1, 77, 1}};
  t.looks = {{1, 100}};
  t.floor_ranges = {{0, 255, 4, 4}};
  t.rank_ranges = {{0, 255, 1, 1}};
  t.spots = {{std::move(spot), 2, {2.0F, 0.0F, 2.0F}}};
  t.place_word_ranges = {{0, 255, 1, 1}};
  t.place_words = {{1, 1, raw("Grotte")}};
  return t;
}

// Serialises the tables into the asset paths the runtime reads, so the tests go through the real
// parsers. The tables are written for French only, which is why RunField sets the language to "fr"
// before anything asks for them.
Files run_files(const Tables& t) {
  Files files = lumo::test::GrottoSetWriter(1).files();
  files["data/tmap/tdata.gp2/tdata_fr.pac"] = lumo::test::write_tdata(t);
  // Rank-1 chests: a mimic of monster 9 or a herb; rank-2 chests a herb.
  files["data/scenario/treasure.nsarc/randTD.bin"] =
      lumo::test::table_bytes({lumo::test::entry(105, {lumo::test::i(row(1, 3, 9, 50))}),
                               lumo::test::entry(105, {lumo::test::i(row(1, 1, 1, 50))}),
                               lumo::test::entry(105, {lumo::test::i(row(2, 1, 1, 100))})});
  // One byte is enough, because the fake services only record which picture was asked for.
  files["data/pack_crv/minimapt.gp2/ab.pac"] = {1};
  return files;
}

// A chosen map that can be dug at once: state 2 is past the discovery scene, which state 1 still
// has to play. Location 1 refers to the only spot of run_tables. The seed also fixes the floors,
// so a test can regenerate one with generate_floor(4660, n) and compare.
TreasureMap found_map(std::uint8_t state = 2) {
  TreasureMap m;
  m.state = state;
  m.chosen = true;
  m.quality = 30;
  m.seed = 4660;
  m.location = 1;
  return m;
}

// Entries of `more` replace those of `files` on the same path, so a test can override a default
// asset as well as add one.
Files with_files(Files files, const Files& more) {
  for (const auto& [path, bytes] : more) files[path] = bytes;
  return files;
}

// A field with the grotto tables, the piece set of look 1 and one chosen map.
struct RunField {
  explicit RunField(const Tables& t = run_tables(), const Files& more = {})
      : store(with_files(run_files(t), more)), services(store.assets) {
    grotto.language = "fr";
    maps.maps.push_back(found_map());
    // The code of map 2 is what leave_grotto needs to name the way back; a test that clears it
    // closes that way.
    services.hero_place = {{2.0F, 0.0F, 2.0F}, 0.5F, 1.0F, 2};
    services.codes = {{2, "M01"}};
  }
  GrottoWorld world() { return {grotto, maps, opened, services}; }
  // The field's map change: a noted floor is entered instead of the warp's map.
  core::Result<void> enter() {
    // The noted floor is taken out before it is entered, so a failed entry leaves nothing noted
    // and a second call reports an error until the stairs or a dig note a floor again.
    const auto floor = grotto.floor_next;
    grotto.floor_next.reset();
    if (!floor) return std::unexpected(core::Error("pas d'étage noté"));
    auto w = world();
    return enter_grotto_floor(w, *floor);
  }
  void stand_at(glm::vec3 p) { services.hero_place.pos = p; }
  // Digs with LUMO_GROTTO_FLOOR at `floor` and enters the floor it leads to.
  bool start_at(const char* floor) {
    ::setenv("LUMO_GROTTO_FLOOR", floor, 1);
    // Only dig reads the variable, so it is unset before the floor is entered and whether or not
    // the dig worked. Otherwise it would leak into the tests that follow in the same process.
    auto w = world();
    const bool dug = dig(w).has_value();
    ::unsetenv("LUMO_GROTTO_FLOOR");
    return dug && enter().has_value();
  }

  // Declared before `services`, which is built from store.assets: members are initialised in
  // declaration order, so swapping the two would hand the services an asset store that does not
  // exist yet.
  gfx::test_support::TestAssets store;
  test::FakeGrottoServices services;
  GrottoField grotto;
  MapList maps;
  std::set<std::uint32_t> opened;
};

// The dig area is a square and not a circle: an offset of 2.39 on both x and z digs although it is
// about 3.38 away. Both limits are strict, 2.4 on x and z and 1.0 on height, and the hero must be
// on the spot's own map.
TEST(GrottoRun, DiggingNeedsTheHeroOnTheSpot) {
  struct Case {
    glm::vec3 offset;
    std::int32_t map;
    bool digs;
  };
  for (const Case& c : std::vector<Case>{{{2.39F, 0.0F, 2.39F}, 2, true},
                                         {{-2.39F, 0.0F, 0.0F}, 2, true},
                                         {{2.4F, 0.0F, 0.0F}, 2, false},
                                         {{0.0F, 0.0F, 2.4F}, 2, false},
                                         {{0.0F, 1.0F, 0.0F}, 2, false},
                                         {{0.0F, 0.99F, 0.0F}, 2, true},
                                         {{0.0F, 0.0F, 0.0F}, 3, false}}) {
    RunField f;
    f.stand_at(glm::vec3(2.0F, 0.0F, 2.0F) + c.offset);
    f.services.hero_place.map_id = c.map;
    auto w = f.world();
    const auto warp = dig(w);
    EXPECT_EQ(warp.has_value(), c.digs) << c.offset.x << " " << c.offset.y << " " << c.offset.z;
    if (!warp) continue;
    EXPECT_EQ(warp->destination, "Z01M01");
    EXPECT_EQ(f.grotto.floor_next, 1);
    ASSERT_TRUE(f.grotto.run);
    EXPECT_EQ(f.grotto.run->return_map, 2);
    // The way back is measured from the spot, 1.6 further along z, and not from where the hero
    // stood. That is why one value holds for each case that digs.
    EXPECT_EQ(f.grotto.run->return_pos, glm::vec3(2.0F, 0.0F, 3.6F));
    // Digging only notes the floor to enter. The run counts as being on floor 0 until the floor
    // has really been loaded.
    EXPECT_EQ(f.grotto.run->floor, 0);
    // A second Confirm while the run lives digs nothing.
    EXPECT_FALSE(dig(w));
  }
}

// With a state 1 map, dig returns no warp and creates no run; it starts the discovery scene in
// grotto.dig and plays one sound. Only when the scene is over and the map is at state 2 does the
// same call dig.
TEST(GrottoRun, ANewMapStartsTheDiscoveryFirst) {
  RunField f;
  f.maps.maps[0].state = 1;
  // An earlier map not chosen does not count; the first chosen one does.
  TreasureMap other = found_map();
  other.chosen = false;
  // Inserting in front moves the chosen map to index 1, so the final check on map_index shows that
  // the run stores the place in the whole list.
  f.maps.maps.insert(f.maps.maps.begin(), other);
  auto w = f.world();
  EXPECT_FALSE(dig(w));
  EXPECT_FALSE(f.grotto.run);
  ASSERT_TRUE(f.grotto.dig);
  EXPECT_EQ(f.services.sounds, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{131, 0}}));
  EXPECT_FALSE(dig(w));  // the scene runs
  f.grotto.dig.reset();
  f.maps.maps[1].state = 2;
  const auto warp = dig(w);
  ASSERT_TRUE(warp);
  EXPECT_EQ(f.grotto.run->map_index, 1U);
}

// The value is held to the grotto's floors, here 1 to 4: "0" is raised to 1 and "99" lowered to 4.
// "256", "x" and "-1" give floor 1; note that 256 is not lowered to 4 as 99 is.
TEST(GrottoRun, FirstFloorFromTheEnvironment) {
  for (const auto& [value, floor] :
       std::vector<std::pair<const char*, int>>{{"0", 1}, {"2", 2}, {"99", 4}, {"256", 1}, {"x", 1}, {"-1", 1}}) {
    ::setenv("LUMO_GROTTO_FLOOR", value, 1);
    RunField f;
    auto w = f.world();
    const auto warp = dig(w);
    ASSERT_TRUE(warp) << value;
    EXPECT_EQ(f.grotto.floor_next, floor) << value;
    // The warp already tells the two kinds of floor apart: the last one leads to the boss map
    // Z01M99, the others to Z01M01.
    EXPECT_EQ(warp->destination, floor == 4 ? "Z01M99" : "Z01M01") << value;
  }
  ::unsetenv("LUMO_GROTTO_FLOOR");
  // With the variable unset, a grotto of zero floors still starts on floor 1, so the result is
  // usable as a floor number.
  EXPECT_EQ(first_floor(0), 1);
}

// Plays one whole run: three floors by the stairs, the boss floor, the battle and the way out. The
// steps share one run, so each check depends on those above it.
TEST(GrottoRun, FloorsByTheStairsToTheBossAndOut) {
  RunField f;
  auto w = f.world();
  ASSERT_TRUE(dig(w));
  // Set after the dig on purpose: it shows that entering the first floor drops grotto keys from an
  // earlier run, while the ordinary key 7 stays.
  f.opened = {7, grotto_chest_key(1, 0)};
  ASSERT_TRUE(f.enter());
  EXPECT_EQ(f.services.current_map, "Z01M01");
  EXPECT_EQ(f.grotto.run->floor, 1);
  EXPECT_EQ(f.opened, (std::set<std::uint32_t>{7}));
  EXPECT_EQ(f.services.roaming, 1U + 100U + 0U + 40000U);
  ASSERT_EQ(f.services.arrivals.size(), 1U);
  // Away from the stairs nothing happens; on them the next floor is noted.
  f.stand_at(f.services.arrivals.back().first);
  EXPECT_FALSE(update_grotto(w, false));
  for (std::uint8_t floor = 2; floor <= 3; ++floor) {
    // Stairs trigger within about one unit of their centre, so 0.99 counts as on them.
    f.stand_at(f.grotto.run->stairs + glm::vec3(0.99F, 0.0F, 0.0F));
    // A pending warp must neither produce a second one nor use up the trigger: the same position
    // yields the warp on the next call.
    EXPECT_FALSE(update_grotto(w, true));  // a warp already pending
    const auto warp = update_grotto(w, false);
    ASSERT_TRUE(warp);
    EXPECT_EQ(warp->destination, "Z01M01");
    ASSERT_TRUE(f.enter());
    EXPECT_EQ(f.grotto.run->floor, floor);
  }
  // Floor 3 has its chests, each with what the content table gave.
  EXPECT_EQ(f.grotto.run->chests.size(), generate_floor(4660, 3).chests.size());
  f.stand_at(f.grotto.run->stairs);
  const auto to_boss = update_grotto(w, false);
  ASSERT_TRUE(to_boss);
  EXPECT_EQ(to_boss->destination, "Z01M99");
  ASSERT_TRUE(f.enter());
  EXPECT_EQ(f.services.current_map, "Z01M99");
  EXPECT_EQ(f.grotto.run->floor, 4);
  EXPECT_TRUE(f.grotto.run->chests.empty());
  EXPECT_FALSE(f.services.roaming);
  // The boss floor has no way down. Its stairs are put at the largest float, where the hero cannot
  // come within reach of them.
  EXPECT_EQ(f.grotto.run->stairs.x, std::numeric_limits<float>::max());
  // The boss (on an empty map it stands at the arrival) and its battle.
  f.stand_at({3.0F, 0.0F, 0.0F});
  EXPECT_FALSE(update_grotto(w, false));
  EXPECT_TRUE(f.services.battles.empty());
  EXPECT_EQ(f.services.boss_poses.size(), 1U);
  f.stand_at({2.4F, 0.0F, 0.0F});
  EXPECT_FALSE(update_grotto(w, false));
  ASSERT_EQ(f.services.battles.size(), 1U);
  // A boss that is no legend carries neither replaced statistics nor legend data, hence the two
  // empty optionals at the end.
  EXPECT_EQ(f.services.battles[0], (GrottoBattle{77, 30406, 24, 2.0F, std::nullopt, std::nullopt}));
  EXPECT_TRUE(f.grotto.run->boss_fight);
  // Won: the battle's end leaves the grotto; every grotto key goes.
  f.opened.insert(grotto_chest_key(3, 1));
  EXPECT_TRUE(leave_grotto(w));
  EXPECT_FALSE(f.grotto.run);
  EXPECT_EQ(f.opened, (std::set<std::uint32_t>{7}));
  ASSERT_EQ(f.services.warps.size(), 1U);
  EXPECT_EQ(f.services.warps[0].destination, "M01");
  // The hero returns to the position kept by the dig, on the map whose code the services give for
  // return_map.
  EXPECT_EQ(f.services.warps[0].arrival, glm::vec3(2.0F, 0.0F, 3.6F));
  EXPECT_EQ(f.services.menus_closed, 1);
  EXPECT_FALSE(leave_grotto(w));
}

// Without a code for map 2 there is nowhere to warp to. leave_grotto has to find that out before
// it changes anything: ending the run or purging the keys first would leave the hero in a grotto
// that no longer has a run.
TEST(GrottoRun, LeavingWithoutAWayBackKeepsTheRun) {
  RunField f;
  f.services.codes.clear();
  auto w = f.world();
  ASSERT_TRUE(dig(w));
  ASSERT_TRUE(f.enter());
  f.opened = {grotto_chest_key(1, 0)};
  EXPECT_FALSE(leave_grotto(w));
  EXPECT_TRUE(f.grotto.run);
  EXPECT_FALSE(f.opened.empty());
  EXPECT_TRUE(f.services.warps.empty());
}

TEST(GrottoRun, AFailedFloorKeepsTheRunAndItsOpenedChests) {
  RunField f;
  auto w = f.world();
  ASSERT_TRUE(dig(w));
  ASSERT_TRUE(f.enter());
  const glm::vec3 stairs = f.grotto.run->stairs;
  f.opened = {grotto_chest_key(1, 0)};
  // Makes floor building fail from here on, after floor 1 was entered normally, so there is a good
  // state to fall back on.
  f.services.floors = [](const GrottoInfo&, std::uint8_t) -> core::Result<GrottoMap> {
    return std::unexpected(core::Error("étage cassé"));
  };
  f.stand_at(stairs);
  ASSERT_TRUE(update_grotto(w, false));
  const auto entered = f.enter();
  ASSERT_FALSE(entered);
  EXPECT_EQ(entered.error().to_string(), "étage cassé");
  // A floor replaces the run's state only once it has loaded. Floor number, stairs and opened
  // chests must still describe floor 1, where the hero remains.
  EXPECT_EQ(f.grotto.run->floor, 1);
  EXPECT_EQ(f.grotto.run->stairs, stairs);
  EXPECT_EQ(f.opened, (std::set<std::uint32_t>{grotto_chest_key(1, 0)}));
  // Still on the stairs: no new try every fade; stepping off and back tries again.
  EXPECT_FALSE(update_grotto(w, false));
  f.stand_at(stairs + glm::vec3(1.5F, 0.0F, 0.0F));
  EXPECT_FALSE(update_grotto(w, false));
  f.stand_at(stairs);
  EXPECT_TRUE(update_grotto(w, false));

  // A boss map that does not load leaves the run on its floor.
  f.services.maps = [](std::string_view) -> core::Result<map::MapData> {
    return std::unexpected(core::Error("carte absente"));
  };
  // Called directly and not through enter(), because the point is what the loader leaves behind
  // when the boss map itself cannot be read.
  ASSERT_FALSE(load_grotto_floor(w, 4));
  EXPECT_EQ(f.grotto.run->floor, 1);
  EXPECT_EQ(f.grotto.run->stairs, stairs);
  EXPECT_FALSE(update_grotto(w, false));  // no boss battle on floor 1
  EXPECT_TRUE(f.services.battles.empty());
  // Without a run.
  f.grotto.run.reset();
  const auto none = load_grotto_floor(w, 1);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().to_string(), "aucune grotte en cours");
}

// After a failed start the boss waits until the hero has moved out of reach and come back. Without
// that, update_grotto would try and print the same error on each call while he stands there.
TEST(GrottoRun, BossBattlesThatFailAreNotRetriedInPlace) {
  RunField f;
  ASSERT_TRUE(f.start_at("4"));
  auto w = f.world();
  f.services.battles_fail = true;
  f.stand_at({0.0F, 0.0F, 1.0F});
  testing::internal::CaptureStderr();
  EXPECT_FALSE(update_grotto(w, false));
  EXPECT_FALSE(update_grotto(w, false));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "boss de grotte 77 : combat impossible\n");
  // The fake also records attempts that fail, so one entry after two updates proves that the
  // second update did not try.
  EXPECT_EQ(f.services.battles.size(), 1U);
  EXPECT_FALSE(f.grotto.run->boss_fight);
  f.stand_at({0.0F, 0.0F, 3.0F});
  EXPECT_FALSE(update_grotto(w, false));
  f.stand_at({0.0F, 0.0F, 1.0F});
  f.services.battles_fail = false;
  EXPECT_FALSE(update_grotto(w, false));
  EXPECT_EQ(f.services.battles.size(), 2U);
  EXPECT_TRUE(f.grotto.run->boss_fight);
}

// With no model there is nothing to walk up to, so the distance test is skipped: the hero stands
// at (50, 0, 50), far from the boss's place, and the battle still starts. Floor "9" is lowered to
// 4, the boss floor.
TEST(GrottoRun, WithoutABossModelTheBattleStartsAtOnce) {
  RunField f;
  f.services.boss_model = false;
  ASSERT_TRUE(f.start_at("9"));
  auto w = f.world();
  f.stand_at({50.0F, 0.0F, 50.0F});
  f.services.values[{30406, 6}] = 31;  // the stage's music
  EXPECT_FALSE(update_grotto(w, false));
  ASSERT_EQ(f.services.battles.size(), 1U);
  EXPECT_EQ(f.services.battles[0].music, 31);
  EXPECT_TRUE(f.services.boss_poses.empty());
}

map::MapData strip(float length) {
  // Level ground from z = −1 to `length` + 0.1 in front of an arrival at the origin facing +z.
  const float end = length + 0.1F;
  map::MapData m;
  m.ground = map::Ground::create({{glm::vec3(-2, 0, -1), glm::vec3(-2, 0, end), glm::vec3(2, 0, end)},
                                  {glm::vec3(-2, 0, -1), glm::vec3(2, 0, end), glm::vec3(2, 0, -1)}},
                                 2.0F)
                 .value();
  return m;
}

TEST(GrottoRun, TheBossStandsAlongTheFreeRun) {
  // The boss does not stand at a fixed share of the free way: a run of 12 puts it at 9, a run of 8
  // at 7, and a run of 5 at its very end. Its yaw of π turns it back towards the arrival, which
  // faces yaw 0.
  for (const auto& [run, at] : std::vector<std::pair<float, float>>{{12.0F, 9.0F}, {8.0F, 7.0F}, {5.0F, 5.0F}}) {
    const BossPlace p = place_boss(strip(run), glm::vec3(0.0F), 0.0F, 1.0F);
    EXPECT_FLOAT_EQ(p.reach, run);
    EXPECT_NEAR(p.pos.z, at, 1e-5F) << run;
    EXPECT_NEAR(p.pos.x, 0.0F, 1e-5F);
    EXPECT_FLOAT_EQ(p.yaw, std::numbers::pi_v<float>);
  }
  // A wall across the way stops the run short of it.
  map::MapData walled = strip(20.0F);
  // The ground alone would allow a run of 20, so only the wall at z = 6 can account for the 5.75,
  // a quarter of a unit before it.
  walled.walls = map::Walls::create({{glm::vec3(-2, 0, 6), glm::vec3(2, 0, 6), glm::vec3(0, 3, 6)}}, 2.0F).value();
  const BossPlace p = place_boss(walled, glm::vec3(0.0F), 0.0F, 1.0F);
  EXPECT_FLOAT_EQ(p.reach, 5.75F);
}

TEST(GrottoRun, MimicsWakeWithinReach) {
  RunField f;
  ASSERT_TRUE(f.start_at("3"));
  auto w = f.world();
  GrottoRun& run = *f.grotto.run;
  // Replaces the generated chests with two known ones, each a position, a kind and an item: kind 0
  // holds an item, kind 2 is a mimic of monster 9. The mimic has index 1 on floor 3, so its key is
  // grotto_chest_key(3, 1).
  run.chests = {{{10, 0, 10}, 0, 1}, {{20, 0, 20}, 2, 9}};
  // The mimic's reach is the sum of two lengths, 1.45 in all; the tests stand 0.01 outside and
  // 0.01 inside it.
  const float reach = 0.45F + 1.0F;
  f.stand_at({20.0F + reach + 0.01F, 0.0F, 20.0F});
  EXPECT_FALSE(open_grotto_chest(w));
  f.stand_at({10.0F, 0.0F, 10.0F});
  EXPECT_FALSE(open_grotto_chest(w));  // an item chest: the field examines it
  // A battle that cannot be built leaves the mimic closed.
  f.stand_at({20.0F + reach - 0.01F, 0.0F, 20.0F});
  f.services.battles_fail = true;
  testing::internal::CaptureStderr();
  // True means that the mimic has taken the button press, even though no battle came of it. The
  // key is added only after the battle could be built, so the chest can be tried again.
  EXPECT_TRUE(open_grotto_chest(w));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "monstre-coffre 9 : combat impossible\n");
  EXPECT_FALSE(f.opened.contains(grotto_chest_key(3, 1)));
  f.services.battles_fail = false;
  EXPECT_TRUE(open_grotto_chest(w));
  EXPECT_TRUE(f.opened.contains(grotto_chest_key(3, 1)));
  EXPECT_EQ(f.services.battles.back(), (GrottoBattle{9, 30401, 23, 2.0F, std::nullopt, std::nullopt}));
  EXPECT_EQ(f.services.sounds.back(), (std::pair<std::uint32_t, std::uint32_t>{100, 13}));
  EXPECT_FALSE(open_grotto_chest(w));  // opened already
}

// The scene needs four things at once: boss word 6, global flag 18 set, flag 45 clear, and quest
// 174 present with a value of 0. The first case meets them all, and each of the other four breaks
// exactly one.
TEST(GrottoRun, StoryHooksOfTheFirstFloor) {
  struct Case {
    std::uint8_t boss_word;
    std::set<std::int32_t> global;
    std::map<std::int32_t, std::uint32_t> quests;
    std::vector<std::int32_t> scenes;
  };
  for (const Case& c : std::vector<Case>{{6, {18}, {{174, 0}}, {20741}},
                                         {6, {18, 45}, {{174, 0}}, {}},
                                         {6, {18}, {{174, 0x4000}}, {}},
                                         {6, {18}, {}, {}},
                                         {5, {18}, {{174, 0}}, {}}}) {
    RunField f;
    f.services.global = c.global;
    f.services.quests = c.quests;
    auto w = f.world();
    ASSERT_TRUE(dig(w));
    // Set by hand between dig and entry, because the tables of this test hold no boss words and
    // the hook reads the value from the run when the floor is entered.
    f.grotto.run->info.boss_word = c.boss_word;
    ASSERT_TRUE(f.enter());
    EXPECT_EQ(f.services.scenes, c.scenes);
    // Playing the scene sets flag 45, which keeps it from playing twice. In the second case the
    // flag was there from the start.
    EXPECT_EQ(f.services.global.contains(45), c.scenes.size() == 1 || c.global.contains(45));
    // Only the first floor plays them.
    f.services.scenes.clear();
    // Clearing flag 45 restores the conditions of the first case, so only the floor number can
    // keep the scene from playing.
    f.services.global.erase(45);
    ASSERT_TRUE(load_grotto_floor(w, 2));
    f.grotto.floor_next = 2;
    ASSERT_TRUE(f.enter());
    EXPECT_TRUE(f.services.scenes.empty());
  }
}

TEST(GrottoRun, MissingTablesAreReportedOnce) {
  RunField f;
  Files files = run_files(run_tables());
  files.erase("data/tmap/tdata.gp2/tdata_fr.pac");
  const gfx::test_support::TestAssets bare(files);
  test::FakeGrottoServices services(bare.assets);
  // The hero is put on the spot so that position is not what stops the dig.
  services.hero_place = f.services.hero_place;
  GrottoWorld w{f.grotto, f.maps, f.opened, services};
  testing::internal::CaptureStderr();
  // Fifteen calls from three entry points share one report, because the failure is remembered in
  // the field's state and not by each caller.
  for (int k = 0; k < 5; ++k) {
    EXPECT_FALSE(grotto_tables(w));
    pose_grotto_marker(w);
    EXPECT_FALSE(dig(w));
  }
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_TRUE(err.starts_with("grottes : ")) << err;
  // Another chosen map tries again.
  f.maps.maps.push_back(found_map());
  // The memory of the failure belongs to the chosen map, so moving the choice to the new entry
  // allows one more attempt and one more line.
  f.maps.maps[0].chosen = false;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(grotto_tables(w));
  err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

TEST(GrottoRun, MarkerAndPictureOfTheChosenMap) {
  RunField f;
  // The keys pair a map id with 3, and the value decides on the picture: 0 on maps 2 and 3 shows
  // it, 1 on map 4 hides it.
  f.services.values = {{{2, 3}, 0}, {{3, 3}, 0}, {{4, 3}, 1}};
  auto w = f.world();
  pose_grotto_marker(w);
  EXPECT_EQ(f.services.marker, glm::vec3(2.0F, 0.0F, 2.0F));
  // Fifty map changes with the map chosen make one picture.
  for (int k = 0; k < 50; ++k) {
    // Alternates between maps 2 and 3, which both show the picture. It has to be kept across the
    // changes, or each would load it and make a new texture.
    f.services.hero_place.map_id = 2 + k % 2;
    refresh_treasure_view(w);
    ASSERT_TRUE(f.grotto.treasure_view);
    EXPECT_EQ(f.grotto.treasure_view->second, gfx::TexId{1});
  }
  EXPECT_EQ(f.services.pictures, std::vector<std::string>{"data/pack_crv/minimapt.gp2/ab.pac"});
  pose_grotto_marker(w);
  // The loop ended on map 3 (k = 49), while the spot is on map 2.
  EXPECT_FALSE(f.services.marker);   // not the spot's map
  f.services.hero_place.map_id = 4;  // a map that shows no picture
  refresh_treasure_view(w);
  // The view itself exists but holds no texture, which differs from a view that was not worked out
  // yet.
  EXPECT_FALSE(f.grotto.treasure_view->second);
  // A state-1 map has no marker.
  f.services.hero_place.map_id = 2;
  f.maps.maps[0].state = 1;
  pose_grotto_marker(w);
  EXPECT_FALSE(f.services.marker);
}

TEST(GrottoRun, ASpotThatNamesAnotherFolderHasNoPicture) {
  // The spot's code becomes part of a file path, and "../x" would lead out of the picture folder.
  // The code is refused before the services are asked, so their list of pictures stays empty.
  RunField f(run_tables("../x"));
  f.services.values = {{{2, 3}, 0}};
  auto w = f.world();
  refresh_treasure_view(w);
  ASSERT_TRUE(f.grotto.treasure_view);
  EXPECT_FALSE(f.grotto.treasure_view->second);
  EXPECT_TRUE(f.services.pictures.empty());
}

}  // namespace
}  // namespace lumo::grotto

namespace lumo::grotto {
namespace {

// Follows one level row from the parameter file to the battle. The map's level 3 selects rows[2],
// since levels count from 1: its first value, 1000 + 2, is the 1002 expected in both the run and
// the battle.
TEST(GrottoRun, LegendaryBossesTakeTheirLevelRow) {
  Tables t = run_tables();
  t.legends = {{"Un antre.", "Antre", 4, {500, 501, 502}, 5}};
  Files files;
  ParamSet params;
  for (std::size_t k = 0; k < 99; ++k) {
    // Only the first value and the loot row differ between levels, so 1002 identifies the row that
    // was read. A boss_pick of 2 counts from 1 and selects the second boss, 501.
    params.rows[k] = {.a = static_cast<std::uint32_t>(1000 + k),
                      .b = 20,
                      .c = 3,
                      .d = 4,
                      .e = 5,
                      .boss_pick = 2,
                      .f = {1, 0, 0, 0},
                      .g = {0, 1, 0, 0},
                      .loot_row = static_cast<std::uint8_t>(k < 3 ? 1 : 2)};
  }
  // Level 4 teaches action 12 (action 13 has no record); level 5 action 12 again.
  params.extras = {{12, 4}, {13, 4}, {12, 5}};
  files["data/tmap/param.pac/p_4.dat"] = lumo::test::write_params(params);
  lumo::test::ActionTablesWriter actions;
  actions.action('a', "Soin<!>", {0, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  for (const std::string_view lang : {"de", "en", "es", "fr", "it"}) {
    for (auto& [path, bytes] : actions.files(lang)) files[path] = bytes;
  }
  RunField f(t, files);
  TreasureMap m;
  m.state = 2;
  m.kind = 2;
  m.chosen = true;
  m.quality = 5;
  m.legend_level = 3;
  m.seed = 12;  // the fewest turns
  m.location = 1;
  f.maps.maps = {m};
  auto w = f.world();
  const auto warp = dig(w);
  ASSERT_TRUE(warp);
  EXPECT_EQ(warp->destination, "Z01M99");  // a legend's grotto is its boss floor alone
  const GrottoRun& run = *f.grotto.run;
  EXPECT_TRUE(run.legendary);
  EXPECT_EQ(run.info.boss, 501);
  EXPECT_EQ(run.legend_level, 3);
  EXPECT_EQ(run.legend_row.a, 1002U);
  EXPECT_TRUE(run.legend_up);
  ASSERT_TRUE(run.legend_actions);
  // Of the three extras only one action ends up in the list: 13 has no record to load, and 12 is
  // not listed twice.
  EXPECT_EQ(run.legend_actions->size(), 1U);
  ASSERT_TRUE(f.enter());
  EXPECT_TRUE(f.services.scenes.empty());
  f.stand_at({0.0F, 0.0F, 0.5F});
  EXPECT_FALSE(update_grotto(w, false));
  ASSERT_EQ(f.services.battles.size(), 1U);
  const GrottoBattle& b = f.services.battles[0];
  EXPECT_EQ(b.monster, 501U);
  // The battle's order is not the row's: 20, 3, 4, 5 arrive as 20, 4, 5, 3. The two groups of four
  // bytes are read low byte first, so {1, 0, 0, 0} gives 1 and {0, 1, 0, 0} gives 256.
  EXPECT_EQ(b.stats, (std::array<std::uint32_t, 7>{1002, 20, 4, 5, 3, 1, 256}));
  ASSERT_TRUE(b.legend);
  EXPECT_EQ(b.legend->seed, 12);
  EXPECT_EQ(b.legend->level, 3);
  EXPECT_EQ(b.legend->actions, *run.legend_actions);
  // LUMO_FOES keeps the monster's own statistics.
  ::setenv("LUMO_FOES", "1", 1);
  // With boss_failed cleared, the boss fights again although the hero has not moved.
  f.grotto.run->boss_failed = false;
  EXPECT_FALSE(update_grotto(w, false));
  ::unsetenv("LUMO_FOES");
  ASSERT_EQ(f.services.battles.size(), 2U);
  EXPECT_FALSE(f.services.battles[1].stats);
}

// The run keeps the answer to a legendary battle's question only while its
// boss fight is on; a yes raises the conquered legend's level, at most to 99.
TEST(GrottoRun, TheRunKeepsTheLegendaryAnswerOfItsBossFight) {
  struct Case {
    bool fight;
    bool legendary;
    std::uint8_t level;
    std::optional<bool> answer;
    std::uint8_t kept;
    std::optional<std::uint8_t> raised;
  };
  // A yes at level 7 raises it to 8, and at 99 it stays 99. A no is kept as 0 and raises nothing,
  // while no answer, or an answer outside the boss fight, leaves LEGEND_UNANSWERED. The last case
  // shows that the answer is kept for an ordinary boss too, but has no level to raise.
  for (const Case& c :
       {Case{true, true, 7, true, 1, 8}, Case{true, true, 99, true, 1, 99}, Case{true, true, 7, false, 0, std::nullopt},
        Case{true, true, 7, std::nullopt, LEGEND_UNANSWERED, std::nullopt},
        Case{false, true, 7, true, LEGEND_UNANSWERED, std::nullopt}, Case{true, false, 0, true, 1, std::nullopt}}) {
    GrottoField g;
    g.run.emplace();
    g.run->boss_fight = c.fight;
    g.run->legendary = c.legendary;
    g.run->legend_level = c.level;
    keep_legend_end(g, c.answer);
    // The level is a byte, which a stream would print as a character; the cast makes it a number.
    SCOPED_TRACE(testing::Message() << c.fight << " " << c.legendary << " " << int(c.level));
    EXPECT_EQ(g.run->legend_end, c.kept);
    EXPECT_EQ(raised_legend_level(*g.run), c.raised);
  }
  GrottoField none;
  keep_legend_end(none, true);  // without a run nothing is kept
  EXPECT_FALSE(none.run);
}

TEST(GrottoRun, TheRunsMapStaysThroughSortsAndCannotBeDiscarded) {
  RunField f;
  TreasureMap low = found_map(3);
  low.chosen = false;
  TreasureMap mid = found_map(1);
  mid.chosen = false;
  f.maps.maps.push_back(low);
  f.maps.maps.insert(f.maps.maps.begin(), mid);  // the chosen map is now index 1
  auto w = f.world();
  ASSERT_TRUE(dig(w));
  EXPECT_EQ(f.grotto.run->map_index, 1U);
  // The run refers to its map by index, so that entry must stay in the list while the run lives.
  // Other maps may go.
  EXPECT_FALSE(may_discard(f.grotto, 1));
  EXPECT_TRUE(may_discard(f.grotto, 0));
  sort_treasure_maps(w, 0);  // by state: 1, 2, 3
  // After sorting, the map is looked up through run_map and not by a remembered number, since a
  // sort may move it.
  EXPECT_EQ(f.maps.maps[*run_map(f.grotto, f.maps)].state, 2);
  EXPECT_TRUE(f.maps.maps[*run_map(f.grotto, f.maps)].chosen);
  // The list goes to the journal and comes back whole.
  const std::string text = core::json::to_text(f.maps, core::json::Writer::Style::Compact);
  EXPECT_EQ(core::json::from_text<MapList>(text).value(), f.maps);
  // The list has three maps, so index 7 points past its end. run_map answers with nothing, and
  // callers have to test the result before using it as an index.
  f.grotto.run->map_index = 7;
  EXPECT_FALSE(run_map(f.grotto, f.maps));
}

}  // namespace
}  // namespace lumo::grotto
