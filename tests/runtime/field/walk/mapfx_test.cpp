// The map's screen effect: its settings table, the fades by phase and ground,
// the step cap, the scroll, and layouts that stay small.
#include "runtime/field/walk/mapfx.hpp"

#include <limits>

#include <gtest/gtest.h>

#include "support/asset_tree.hpp"
#include "support/temp_dir.hpp"

namespace lumo::field::mapfx {
namespace {

using formats::Entry;
using formats::cfgbin::Float;
using formats::cfgbin::Int;
using formats::cfgbin::Str;

// Builds screen effects from settings entries made in memory or from asset files written to a
// temporary folder, then drives them by hand. `with_settings` turns layer names and a table into a
// `MapFx`, `update` moves its fade and scroll by a frame time, a phase and a ground flag, and
// `layout` gives the tiles to draw. `find` and `load_layers` go the whole way from a map code to
// the same layers. The short helpers keep the entry tables readable.
Str s(std::string_view t) { return Str{std::vector<std::uint8_t>(t.begin(), t.end())}; }
Int i(std::int32_t v) { return Int{static_cast<std::uint32_t>(v)}; }

TEST(MapFxSettings, Table) {
  // Rows are applied in order: a 102 selects the layer that the following rows change, and a 105
  // copies a layer under a new name. A 102 with an unknown name selects nothing, so the 106 after
  // it must not reach b.chr, whose zoom stays 1.
  const std::vector<Entry> table{
      {109, {i(2), i(-1), i(300)}},  // 2 | 0 | 255 → 0xF
      {104, {i(1), i(2)}},           // no layer selected yet: ignored
      {102, {s("a.chr")}},
      {101, {i(1), i(4), i(16)}},
      {103, {i(16), i(-1), Float{std::nanf("")}}},
      {107, {i(40)}},
      {105, {s("a.chr"), s("b.chr")}},
      {102, {s("b.chr")}},
      {104, {i(10), i(20)}},
      {108, {i(32)}},
      {100, {Float{-1.0F}, Float{0.5F}}},
      {102, {s("nobody")}},
      {106, {Float{3.0F}}},  // ignored: nothing selected
      {102, {s("c.chr")}},
      {108, {i(0)}},
  };
  const MapFx fx = with_settings({"a.chr", "c.chr"}, table);
  EXPECT_EQ(fx.phases, 0xF);
  ASSERT_EQ(fx.layers.size(), 2U) << "c.chr with a tile of 0 is dropped";
  const Layer& a = fx.layers[0];
  const Layer& b = fx.layers[1];
  EXPECT_EQ(a.name, "a.chr");
  // 1 | 4 | 16 = 0x15 from the 101 row; the 103 row leaves that unchanged.
  EXPECT_EQ(a.flags, 0x15) << "a −1 and a NaN set nothing";
  // The 40 in the table is cut to the top level, 31.
  EXPECT_EQ(a.level, 31);
  EXPECT_EQ(a.offset, (std::pair{0.0F, 0.0F}));
  EXPECT_EQ(b.name, "b.chr");
  // The copy draws the same model as its source, but later rows change it alone: a.chr keeps its
  // offset of (0, 0).
  EXPECT_EQ(b.model, a.model);
  EXPECT_EQ(b.offset, (std::pair{10.0F, 20.0F}));
  // A 108 row with a single number sets both width and height.
  EXPECT_EQ(b.tile, (std::pair{32.0F, 32.0F}));
  EXPECT_EQ(b.speed, (std::pair{-1.0F, 0.5F}));
  EXPECT_EQ(b.zoom, 1.0F);

  // A 107 row without a value must neither read past its end nor change the level.
  const MapFx empty_level = with_settings({"a.chr"}, std::vector<Entry>{{102, {s("a.chr")}}, {107, {}}});
  EXPECT_EQ(empty_level.layers[0].level, 31);
}

// `phases` is a mask of the phases in which the effect is hidden: bit 0 hides it in phase 0, and 0
// hides it in none.
MapFx one_layer(std::uint8_t phases) {
  MapFx fx = with_settings({"a.chr"}, {});
  fx.phases = phases;
  return fx;
}

TEST(MapFxUpdate, HiddenAtOnceThenFadesInNinetySteps) {
  MapFx fx = one_layer(1U << 0);  // hidden at night
  update(fx, 1.0F / 30.0F, 0, false);
  EXPECT_EQ(fx.intensity, 0) << "hidden on the first frame";
  update(fx, 1.0F / 30.0F, 1, false);
  // Starts at 1 because the update just above, which begins the fade, is already its first step.
  // The limit of 200 ends the loop if the fade never finishes.
  int steps = 1;
  while (fx.fade != Fade::None && steps < 200) {
    update(fx, 1.0F / 30.0F, 1, false);
    ++steps;
  }
  EXPECT_EQ(steps, 90);
  EXPECT_EQ(fx.intensity, 31);
}

TEST(MapFxUpdate, GroundStepsAndRemainder) {
  MapFx fx = one_layer(0);
  // A first update of no length settles the hidden state, so the long frame that follows tests the
  // step cap and the scroll alone.
  update(fx, 0.0F, 2, true);
  fx.layers[0].flags = 0xC;
  fx.layers[0].speed = {-64.0F, 0.0F};
  update(fx, 20.0F, 2, true);
  // Time beyond the cap is dropped; otherwise most of the 20 s would be left to catch up in later
  // frames.
  EXPECT_LE(fx.remainder, 1.0F);
  EXPECT_EQ(fx.intensity, 0) << "the ground hides it";
  const float u = fx.layers[0].scroll.first;
  EXPECT_GE(u, 0.0F) << "a backward scroll wraps too";
  EXPECT_LT(u, 64.0F);
  // An infinite frame is ignored like a negative or NaN one, not treated as a very long one.
  for (const float dt : {-5.0F, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    update(fx, dt, 2, true);
    EXPECT_EQ(fx.layers[0].scroll.first, u) << dt;
  }
  MapFx none;
  update(none, 1.0F, 0, true);
  EXPECT_TRUE(none.first) << "without layers nothing happens";
}

TEST(MapFxLayout, TilesStaySmall) {
  MapFx fx = one_layer(0);
  Layer l = fx.layers[0];
  EXPECT_EQ(layout(fx, l).size(), 5U * 4U) << "256 / 64 + 1 columns, 192 / 64 + 1 rows";
  l.flags = 0xF;
  // These flags add one more column and one more row to the 5 × 4 above.
  EXPECT_EQ(layout(fx, l).size(), 6U * 5U);
  // A tiny zoom would ask for millions of tiles and zero would divide by zero, so the answer is an
  // empty list.
  for (const float zoom : {1e-6F, 0.0F, -1.0F, std::nanf("")}) {
    Layer tiny = l;
    tiny.zoom = zoom;
    EXPECT_TRUE(layout(fx, tiny).empty()) << zoom;
  }
  Layer small = l;
  // 256 / 0.001 by 192 / 0.001 would be about 49 billion tiles.
  small.tile = {1e-3F, 1e-3F};
  EXPECT_TRUE(layout(fx, small).empty());
  fx.intensity = 0;
  EXPECT_TRUE(layout(fx, l).empty());
}

std::vector<std::uint8_t> table(std::vector<Entry> entries) {
  return formats::CfgBin{std::move(entries)}.to_bytes().value();
}

TEST(MapFxFiles, FindingTheEffect) {
  test::TempDir dir;
  std::map<std::string, std::vector<std::uint8_t>> files{
      {"data/map/M01.ambl/a.dat", table({{100, {i(1)}}})},
      {"data/map/M01.ambl/b.dat", table({{109, {s("fog")}}})},
      {"data/map/M02.ambl/a.dat", table({{109, {i(3)}}, {109, {s("fog")}}})},
      {"data/map/M03.ambl/a.dat", table({{109, {s("bare")}}})},
      {"data/map/fog.mse/set.bmed", table({{102, {s("b.chr")}}, {107, {i(40)}}, {108, {i(32)}}})},
      {"data/map/fog.mse/x.cmed/a.chr/m.nsbmd", {1}},
      {"data/map/fog.mse/x.cmed/b.chr/m.nsbmd", {1}},
      {"data/map/bare.mse/set.bmed", table({})},
  };
  test::write_assets(dir / "assets", test::AssetMode::Folder, files);
  const Assets assets = Assets::open_root(dir / "assets", dir / "mods").value();

  const auto fog = find(assets, "M01");
  ASSERT_TRUE(fog) << "the name comes from the second file";
  EXPECT_EQ(fog->name, "fog");
  EXPECT_EQ(fog->model_dirs,
            (std::vector<std::string>{"data/map/fog.mse/x.cmed/a.chr", "data/map/fog.mse/x.cmed/b.chr"}));
  const MapFx fx = load_layers(assets, "M01");
  ASSERT_EQ(fx.layers.size(), 2U);
  EXPECT_EQ(fx.layers[1].name, "b.chr");
  EXPECT_EQ(fx.layers[1].level, 31);
  EXPECT_EQ(fx.layers[1].tile, (std::pair{32.0F, 32.0F}));
  // The model number is an index into `model_dirs`, where b.chr comes second.
  EXPECT_EQ(fx.layers[1].model, 1U);

  // The search does not go on to the second 109, although that one holds a usable name.
  EXPECT_FALSE(find(assets, "M02")) << "a first entry 109 holding a number names nothing";
  EXPECT_FALSE(find(assets, "M03")) << "settings without a .cmed folder";
  EXPECT_FALSE(find(assets, "M09"));
  EXPECT_TRUE(load_layers(assets, "M09").layers.empty());
}

TEST(MapFxGround, LandingKindTwo) {
  formats::Ground g;
  // The kind sits from bit 5 of the third raw value up: 2 << 5 is 64 and sets the flag, 1 << 5 is
  // 32 and does not.
  g.raw[2] = 2 << 5;
  EXPECT_TRUE(ground_flag(g));
  g.raw[2] = 1 << 5;
  EXPECT_FALSE(ground_flag(g));
}

}  // namespace
}  // namespace lumo::field::mapfx
