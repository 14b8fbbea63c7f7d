/*
 * Tests the minimap from description files to sprites. The index tests write small asset trees to
 * a temporary folder and check which description each map id gets. The load tests go one step
 * further and read the chosen picture, markers, numbers and world places, sharing one set of
 * caches between loads. The draw tests skip the files: they build a Minimap by hand and compare
 * the sprites it appends, where order matters because the first sprite is the picture and later
 * ones lie over it.
 */
#include "runtime/field/draw/minimap.hpp"

#include <cmath>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "support/asset_tree.hpp"
#include "support/cfgbin_writer.hpp"
#include "support/fake_gpu.hpp"
#include "support/obg_writer.hpp"
#include "support/pac_writer.hpp"
#include "support/temp_dir.hpp"

namespace lumo::field {
namespace {

using test::CfgBinWriter;
using test::raw_float;
using test::raw_int;
using test::raw_str;
using Files = std::map<std::string, std::vector<std::uint8_t>>;

// Both helpers build names inside minimap::FOLDER, so a test that wants a file elsewhere has to
// spell out its whole path.
std::string bmmp(std::string_view name) { return fmt::format("{}/{}.bmmp", minimap::FOLDER, name); }
std::string obg(std::string_view name) { return fmt::format("{}/{}.obg", minimap::FOLDER, name); }

// Entry 107 claiming `maps`.
std::vector<std::uint8_t> claims(std::initializer_list<std::uint32_t> maps) {
  std::vector<test::RawValue> values;
  for (const auto m : maps) values.push_back(raw_int(m));
  return CfgBinWriter().entry(107, values).build();
}
// Entry 108 at (x, y) sharing a picture between `maps`.
std::vector<std::uint8_t> shares(float x, float y, std::initializer_list<std::uint32_t> maps) {
  std::vector<test::RawValue> values{raw_float(x), raw_float(y)};
  for (const auto m : maps) values.push_back(raw_int(m));
  return CfgBinWriter().entry(108, values).build();
}

// The assets are read from disk under `dir`, so the TempDir has to outlive the Assets returned
// here.
Assets assets_of(const test::TempDir& dir, const Files& files) {
  test::write_assets(dir / "assets", test::AssetMode::Folder, files);
  return Assets::create(dir / "assets").value();
}

// The folder belongs to this call, so the returned index is good for lookups but not for loading
// pictures; tests that load use Loaded, which keeps its folder.
minimap::Index index_of(const Files& files) {
  const test::TempDir dir;
  return minimap::index(assets_of(dir, files));
}

TEST(MinimapIndex, AClaimBeatsASharedPictureInEitherFileOrder) {
  // Files is a sorted map, so swapping the names "a" and "b" swaps which description comes first.
  // Map 1302 must come from the claim both times, without a point, while 1303 is found in the
  // shared list alone and keeps the point (10, 20).
  for (const bool claim_first : {true, false}) {
    const std::string claim = claim_first ? "a" : "b";
    const std::string share = claim_first ? "b" : "a";
    const auto index = index_of({{bmmp(claim), claims({1302})}, {bmmp(share), shares(10, 20, {1302, 1303})}});
    EXPECT_EQ(index.at(1302), (minimap::Entry{claim, std::nullopt})) << claim_first;
    EXPECT_EQ(index.at(1303), (minimap::Entry{share, glm::vec2{10, 20}})) << claim_first;
  }
}

TEST(MinimapIndex, TheMostSpecificSharedPictureWinsAndTheFirstOnATie) {
  // Specific means fewer maps in the list: three against five here, so "a" wins. The next case
  // swaps the lengths, so that "b" wins although it comes second, which rules out a plain
  // first-come rule.
  const auto fewer = index_of({{bmmp("a"), shares(1, 1, {1500, 1, 2})}, {bmmp("b"), shares(2, 2, {1500, 1, 2, 3, 4})}});
  EXPECT_EQ(fewer.at(1500).name, "a");
  const auto fewer_later =
      index_of({{bmmp("a"), shares(1, 1, {1500, 1, 2, 3, 4})}, {bmmp("b"), shares(2, 2, {1500, 1, 2})}});
  EXPECT_EQ(fewer_later.at(1500).name, "b");
  // With three maps on both sides the earlier file stays. The whole entry is compared, so the
  // point (1, 1) must come from the same file as the name.
  const auto tie = index_of({{bmmp("a"), shares(1, 1, {1500, 1, 2})}, {bmmp("b"), shares(2, 2, {1500, 3, 4})}});
  EXPECT_EQ(tie.at(1500), (minimap::Entry{"a", glm::vec2{1, 1}}));
}

TEST(MinimapIndex, TheSkyBorrowsTheSeaUnlessItHasItsOwn) {
  // Map 10100 is claimed by no file here and falls back to the entry of 10000. The second file has
  // valid contents, so its extension is what keeps map 5 out of the index.
  const auto borrowed = index_of({{bmmp("O00"), claims({10000})}, {"data/pack_crv/minimap.gp2/x.bin", claims({5})}});
  EXPECT_EQ(borrowed.at(10100).name, "O00");
  EXPECT_FALSE(borrowed.contains(5));  // only ".bmmp" files are descriptions
  const auto own = index_of({{bmmp("O00"), claims({10000})}, {bmmp("S00"), claims({10100})}});
  EXPECT_EQ(own.at(10100).name, "S00");
  // A description that does not parse is skipped.
  EXPECT_TRUE(index_of({{bmmp("bad"), {1, 2, 3}}}).empty());
}

// Members are initialised in declaration order, whatever the constructor lists: `dir` must come
// before `assets`, and `assets` before `index`, as each is built from the one above. Destruction
// runs the other way, so the folder outlasts what reads it. `textures` and `pictures` persist
// between calls to load, which is what lets a second arrival reuse a picture.
struct Loaded {
  test::TempDir dir;
  Assets assets;
  testing::FakeGpu gpu;
  gfx::Textures textures;
  minimap::Pictures pictures;
  minimap::Index index;
  explicit Loaded(const Files& files) : assets(assets_of(dir, files)), index(minimap::index(assets)) {}
  std::optional<Minimap> load(std::int32_t map) { return Minimap::load(gpu, assets, textures, pictures, index, map); }
};

// An area whose description claims maps 1302 and 1303, with markers 0 and 2.
Files area_files() {
  CfgBinWriter w;
  // A string is registered with the writer first, and entries then refer to it through the
  // returned handle.
  const auto name = w.string("m01");
  // The corner mixes an integer and a float on purpose: both kinds must be read as numbers, giving
  // (2, 3.5).
  w.entry(107, {raw_int(1302), raw_int(1303)}).entry(100, {raw_int(2), raw_float(3.5F)});
  w.entry(102, {raw_int(0), raw_str(name)}).entry(105, {raw_float(2.0F)});
  return {{bmmp("M01"), w.build()},
          {obg("m01"), test::ObgWriter(4, 2).colour(1, 0x7FFF).solid_tile(1).build()},
          {obg("marker0"), test::ObgWriter(1, 1).build()},
          {obg("marker2"), test::ObgWriter(1, 1).build()}};
}

TEST(MinimapLoad, ThePictureMarkersAndNumbersOfADescription) {
  Loaded l(area_files());
  const auto m = l.load(1302);
  ASSERT_TRUE(m);
  // The writer counts in tiles of 8 pixels, so 4 × 2 tiles give 32 × 16.
  EXPECT_EQ(m->size, (glm::vec2{32, 16}));
  EXPECT_EQ(m->corner, (glm::vec2{2, 3.5F}));
  EXPECT_EQ(m->scale, 2.0F);
  EXPECT_EQ(m->markers.size(), 2U);  // markers 1 and 3 are missing
  EXPECT_EQ(m->point, std::nullopt);
  EXPECT_FALSE(m->is_world());
  // No description names map 4000, so the load ends at the index lookup.
  EXPECT_FALSE(l.load(4000));
}

// Map 1303 has the same description as 1302, so the cache has to work by picture and not by map
// id. Checking the fake GPU as well as the texture table catches an upload that is repeated
// without being registered.
TEST(MinimapLoad, ThreeArrivalsRegisterThePictureOnce) {
  Loaded l(area_files());
  ASSERT_TRUE(l.load(1302));
  const std::size_t after_first = l.textures.size();
  EXPECT_EQ(after_first, 3U);  // the picture and two markers
  ASSERT_TRUE(l.load(1302));
  ASSERT_TRUE(l.load(1303));
  EXPECT_EQ(l.textures.size(), after_first);
  EXPECT_EQ(l.gpu.textures.size(), after_first);
}

TEST(MinimapLoad, TheTraceNamesWhatWasRead) {
  Loaded l(area_files());
  ::testing::internal::CaptureStderr();
  // The last argument turns the trace on. The whole captured text is compared, so an extra line on
  // stderr during the load fails the test too. "repère aucun" stands for a picture without a
  // point.
  ASSERT_TRUE(Minimap::load(l.gpu, l.assets, l.textures, l.pictures, l.index, 1302, true));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "mini-carte 1302 : M01 m01 échelle 2 coin (2, 3.5) repère aucun\n");
}

// Each case claims map 100, so the index does have an entry and the refusal comes from the load
// itself.
TEST(MinimapLoad, WhatGivesNoMinimap) {
  const auto picture = test::ObgWriter(1, 1).build();
  CfgBinWriter no_name;
  no_name.entry(107, {raw_int(100)}).entry(105, {raw_int(1)});
  CfgBinWriter escaping;
  // The picture for this case really exists one folder up. Without it the load would fail for lack
  // of a file, and the check on the name would go untested.
  const auto up = escaping.string("../m01");
  escaping.entry(107, {raw_int(100)}).entry(102, {raw_int(0), raw_str(up)});
  CfgBinWriter zero;
  const auto z = zero.string("zero");
  zero.entry(107, {raw_int(100)}).entry(102, {raw_int(0), raw_str(z)});
  const struct {
    const char* what;
    Files files;
  } cases[] = {
      {"no picture name", {{bmmp("A"), no_name.build()}}},
      {"a name that leaves the folder", {{bmmp("A"), escaping.build()}, {"data/pack_crv/m01.obg", picture}}},
      {"no picture file", {{bmmp("A"), zero.build()}}},
      {"a picture of no pixels", {{bmmp("A"), zero.build()}, {obg("zero"), test::ObgWriter(0, 4).build()}}},
  };
  // A fresh Loaded for each case keeps files and cached pictures from leaking into the next one.
  for (const auto& c : cases) {
    Loaded l(c.files);
    EXPECT_FALSE(l.load(100)) << c.what;
  }
}

TEST(MinimapLoad, AStringScaleIsZeroAndTheWorldWithoutIconsIsAPlainPicture) {
  CfgBinWriter places;
  // The first entry has the four values of a place: map, style, x and y. The second stops after
  // one value and must be dropped, which leaves a single place.
  places.entry(103, {raw_int(1234), raw_int(2), raw_float(40), raw_float(50)}).entry(103, {raw_int(1)});
  Files files{{bmmp("O00"), claims({10000})},
              {"data/map/w_offset.bin", places.build()},
              {obg("world"), test::ObgWriter(32, 24).build()},
              // The icon archive lacks its palette.
              {"data/ani/obj_mm_w.pac", test::PacWriter()
                                            .entry("obj_mm_w.NCER", std::vector<std::uint8_t>{1})
                                            .entry("obj_mm_w.NCGR", std::vector<std::uint8_t>{2})
                                            .build()}};
  CfgBinWriter d;
  const auto name = d.string("world");
  d.entry(107, {raw_int(10000)}).entry(102, {raw_int(0), raw_str(name)}).entry(105, {raw_str(d.string("x"))});
  // Replaces the bare claim set above with a description that names a picture and gives a string
  // where the scale is expected.
  files[bmmp("O00")] = d.build();
  Loaded l(files);
  const auto m = l.load(10000);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->scale, 0.0F);
  ASSERT_EQ(m->places.size(), 1U);
  EXPECT_EQ(m->places[0], (minimap::WorldPlace{1234, 2, {40, 50}}));
  EXPECT_TRUE(m->objects.empty());
  // The place list alone does not make a world map: without loaded icons the picture is treated
  // like that of an area.
  EXPECT_FALSE(m->is_world());
  EXPECT_TRUE(l.load(10100));  // the sky shows the sea's picture
}

TEST(Minimap, VisitFlagsPulseAndWorldPoints) {
  const struct {
    std::int32_t map;
    std::optional<std::int32_t> flag;
  } flags[] = {{99, std::nullopt}, {100, 2711}, {1234, 2722}, {9999, 2809}, {10000, std::nullopt}, {-5, std::nullopt}};
  for (const auto& c : flags) EXPECT_EQ(minimap::visit_flag(c.map), c.flag) << c.map;

  const struct {
    float ms;
    float alpha;
  } pulses[] = {{0, 1.0F}, {688, 5.0F / 16}, {1375, 1.0F}, {1376, 1.0F}, {-50, 1.0F}, {NAN, 1.0F}};
  for (const auto& c : pulses) EXPECT_FLOAT_EQ(minimap::pulse_alpha(c.ms), c.alpha) << c.ms;

  const glm::vec3 hero{6, 0, 12};
  // On sea and sky the position counts from the centre (128, 96): 128 + 6 = 134 and 96 + 12 = 108.
  EXPECT_EQ(minimap::world_hero(10000, 0, {0, 0}, hero), (glm::vec2{134, 108}));
  EXPECT_EQ(minimap::world_hero(10100, 3, {0, 0}, hero), (glm::vec2{134, 108}));
  // With sort 0 the place and the hero's position are added and divided by 6: 128 + (60 + 6) / 6 =
  // 139 and 96 + (30 + 12) / 6 = 103. With sort 1 the place is used as it stands, 128 + 60 = 188,
  // and an x of 0 means there is no place.
  EXPECT_EQ(minimap::world_hero(1302, 0, {60, 30}, hero), (glm::vec2{139, 103}));
  EXPECT_EQ(minimap::world_hero(1302, 1, {60, 30}, hero), (glm::vec2{188, 126}));
  EXPECT_EQ(minimap::world_hero(1302, 1, {0, 30}, hero), std::nullopt);
  // The margin is kept on every side of 256 × 192, so 300 becomes 192 - 5 = 187.
  EXPECT_EQ(minimap::keep_on_screen({-4, 300}, 5), (glm::vec2{5, 187}));
  EXPECT_EQ(minimap::keep_on_screen({260, 2}, 7), (glm::vec2{249, 7}));
}

// A 256 × 192 area picture with two markers.
Minimap area() {
  Minimap m;
  m.texture = 10;
  m.size = {256, 192};
  m.markers = {20, 21};
  return m;
}

const auto no_flags = [](std::int32_t) { return false; };

TEST(MinimapDraw, APictureFitsItsRectangleWithDotsOfAtLeastSixPixels) {
  const Minimap m = area();
  gfx::Sprites s;
  m.draw_in(s, {100, 50, 128, 128}, {{0, 0, 0}, {64, 5, 32}}, {{10, 0, 20}}, no_flags, std::nullopt);
  ASSERT_EQ(s.size(), 4U);
  // The scale is the smaller of 128 / 256 and 128 / 192, so 0.5. The picture becomes 128 × 96 and
  // is centred in height: 50 + (128 - 96) / 2 = 66.
  EXPECT_EQ(s[0], (gfx::Sprite{10, {100, 66, 128, 96}, {1, 1, 1, 0.95F}, gfx::kFullUv}));
  // The chest in the first marker, gold; then the people from the last to the first.
  EXPECT_EQ(s[1], (gfx::Sprite{20, {100 + 5 - 3, 66 + 10 - 3, 6, 6}, {1, 0.85F, 0.2F, 1}, gfx::kFullUv}));
  // Person 1 at (64, 32) lands at (32, 16) in the picture; the height 5 plays no part. A dot of 8
  // × 0.5 = 4 pixels is raised to 6, hence the offset of 3. Drawing backwards leaves person 0 on
  // top.
  EXPECT_EQ(s[2], (gfx::Sprite{21, {100 + 32 - 3, 66 + 16 - 3, 6, 6}, gfx::kWhiteColor, gfx::kFullUv}));
  EXPECT_EQ(s[3], (gfx::Sprite{20, {97, 63, 6, 6}, gfx::kWhiteColor, gfx::kFullUv}));
}

TEST(MinimapDraw, OnASharedPictureThePartyStandsInABlockAndNoChestIsMarked) {
  Minimap m = area();
  m.point = glm::vec2{100, 50};
  gfx::Sprites s;
  // At scale 1 in a 256 × 192 rectangle: k = 1, dots 8 × 8, steps of 4.8.
  m.draw_in(s, {0, 0, 256, 192}, {{1, 0, 1}, {2, 0, 2}, {3, 0, 3}, {4, 0, 4}}, {{5, 0, 5}}, no_flags, std::nullopt);
  ASSERT_EQ(s.size(), 5U);
  // The members' own positions are ignored. They fill two columns by index, so member 3, drawn
  // first, stands one step right and one step down from the point.
  const std::array<glm::vec2, 4> spots{{{104.8F, 54.8F}, {100, 54.8F}, {104.8F, 50}, {100, 50}}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(s[i + 1].rect[0], spots[i].x - 4, 1e-4) << i;
    EXPECT_NEAR(s[i + 1].rect[1], spots[i].y - 4, 1e-4) << i;
  }
}

TEST(MinimapDraw, TheWorldMapShowsPlacesSeenAndItsMarksInsteadOfPeople) {
  Minimap m;
  m.texture = 1;
  m.size = {256, 192};
  m.markers = {20};
  // Places 1234 and 1300 have the flags 2722 and 2723, which `seen` accepts. Map 99 has no flag,
  // and 1400 needs 2724, so neither is drawn.
  m.places = {{1234, 2, {40, 50}}, {99, 2, {0, 0}}, {1300, 1, {60, 60}}, {1400, 7, {0, 0}}};
  // Styles 2 and 1 match the places, -1 is the ship and -2 the hero. The last value asks for the
  // pulse.
  m.objects = {{30, 2, {8, 8}, true}, {31, 1, {6, 6}, false}, {32, -1, {10, 10}, true}, {33, -2, {12, 12}, true}};
  ASSERT_TRUE(m.is_world());
  const auto seen = [](std::int32_t f) { return f == 2722 || f == 2723; };
  gfx::Sprites s;
  minimap::WorldMarks marks{glm::vec2{100, 100}, glm::vec2{50, 60}, 688};
  m.draw_in(s, {0, 0, 256, 192}, {{1, 0, 1}}, {}, seen, marks);
  ASSERT_EQ(s.size(), 5U);
  // Place icons start 3 pixels up and left of their point whatever their size, 40 - 3 = 37, and
  // the ship and hero 4 pixels, 50 - 4 = 46. They are not centred.
  EXPECT_EQ(s[1], (gfx::Sprite{30, {37, 47, 8, 8}, {1, 1, 1, 5.0F / 16}, gfx::kFullUv}));
  EXPECT_EQ(s[2], (gfx::Sprite{31, {57, 57, 6, 6}, gfx::kWhiteColor, gfx::kFullUv}));
  EXPECT_EQ(s[3], (gfx::Sprite{32, {46, 56, 10, 10}, {1, 1, 1, 5.0F / 16}, gfx::kFullUv}));
  EXPECT_EQ(s[4], (gfx::Sprite{33, {96, 96, 12, 12}, gfx::kWhiteColor, gfx::kFullUv}));  // the hero never pulses

  // Marks without a ship or hero style still draw no people; no marks, the people.
  m.objects = {{30, 2, {8, 8}, true}};
  gfx::Sprites without;
  m.draw_in(without, {0, 0, 256, 192}, {{1, 0, 1}}, {}, seen, marks);
  EXPECT_EQ(without.size(), 2U);
  gfx::Sprites story;
  m.draw_in(story, {0, 0, 256, 192}, {{1, 0, 1}}, {}, seen, std::nullopt);
  ASSERT_EQ(story.size(), 3U);
  EXPECT_EQ(story[1].color[3], 1.0F);  // no marks: no pulse
  EXPECT_EQ(story[2].tex, 20U);
}

TEST(MinimapDraw, WithoutMarkersNeitherChestsNorPeople) {
  Minimap m = area();
  m.markers.clear();
  gfx::Sprites s;
  m.draw_in(s, {0, 0, 64, 64}, {{1, 0, 1}}, {{2, 0, 2}}, no_flags, std::nullopt);
  EXPECT_EQ(s.size(), 1U);
}

}  // namespace
}  // namespace lumo::field
