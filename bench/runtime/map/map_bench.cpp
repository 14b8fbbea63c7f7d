// Map queries and updates: ground height on a large floor, loading the
// sample cartridge's map, building a map of 100 nodes and a frame of roamers.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "runtime/gfx/textures.hpp"
#include "runtime/map/cell_grid.hpp"
#include "runtime/map/map_load.hpp"
#include "runtime/map/roaming.hpp"
#include "support/asset_tree.hpp"
#include "support/fake_gpu.hpp"
#include "support/map_writer.hpp"
#include "support/sample_assets.hpp"
#include "support/temp_dir.hpp"

namespace {

using lumo::map::CellGrid;
using lumo::map::Tri;
using lumo::map::Vec3;

// A bumpy floor of 50,000 triangles over 250 × 100 squares of 0.4 units.
CellGrid big_floor() {
  std::vector<Tri> tris;
  const float step = 0.4F;
  for (int x = 0; x < 250; ++x) {
    for (int z = 0; z < 100; ++z) {
      const float x0 = static_cast<float>(x) * step, z0 = static_cast<float>(z) * step;
      // Each square is level at one of five heights from 0 to 0.04. Square (1, 0) gives 7 % 5 = 2,
      // so 0.02, and its neighbour (0, 0) lies at 0.
      const float y = static_cast<float>((x * 7 + z * 3) % 5) * 0.01F;
      tris.push_back({Vec3{x0, y, z0}, Vec3{x0 + step, y, z0}, Vec3{x0, y, z0 + step}});
      tris.push_back({Vec3{x0 + step, y, z0}, Vec3{x0 + step, y, z0 + step}, Vec3{x0, y, z0 + step}});
    }
  }
  // value() throws if the grid is refused, so a benchmark cannot go on with an empty floor.
  return CellGrid::create(std::move(tris), 2.0F).value();
}

// The unsigned seed wraps at 32 bits and gives the same sequence in every run. Its first value,
// 1103527590, asks for x = 75.90 and z = 8.38. Both ranges, below 100 and below 40, match the
// floor's extent, and z uses the upper bits so that it does not simply follow x.
void BM_GroundHeight(benchmark::State& state) {
  const CellGrid g = big_floor();
  std::uint32_t seed = 1;
  for (auto _ : state) {
    seed = seed * 1103515245U + 12345U;
    const float x = static_cast<float>(seed % 10000U) * 0.01F;
    const float z = static_cast<float>((seed >> 16) % 4000U) * 0.01F;
    benchmark::DoNotOptimize(g.height(x, z, 10.0F));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GroundHeight);

void BM_WallTouches(benchmark::State& state) {
  const CellGrid g = big_floor();
  std::uint32_t seed = 1;
  for (auto _ : state) {
    seed = seed * 1103515245U + 12345U;
    // At height 0.2 the point is at least 0.16 above the floor, whose highest squares are at 0.04.
    // That is more than the 0.1 passed with it.
    const Vec3 p{static_cast<float>(seed % 10000U) * 0.01F, 0.2F, static_cast<float>((seed >> 16) % 4000U) * 0.01F};
    benchmark::DoNotOptimize(g.touches(p, 0.1F));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WallTouches);

// With cells of 2 units, a triangle 1e30 units long would need about 5e29 cells along a side, more
// than a 64-bit index can count. The result is not unwrapped, unlike in big_floor, so a refusal is
// timed as an ordinary outcome.
void BM_BuildOversizeGrid(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(CellGrid::create({Tri{Vec3{0, 0, 0}, Vec3{1e30F, 0, 0}, Vec3{0, 0, 1e30F}}}, 2.0F));
  }
}
BENCHMARK(BM_BuildOversizeGrid);

// The whole load of the sample's M01 from its extracted folder: scene graph,
// models, collision, zone file, grids and upload to a fake renderer.
void BM_LoadSampleMap(benchmark::State& state) {
  lumo::test::TempDir dir;
  const auto assets = lumo::test::extract_sample(dir.path());
  if (!assets) return state.SkipWithError(assets.error().to_string().c_str());
  lumo::testing::FakeGpu gpu;
  // Textures, cache and models outlive the passes, so what the first load leaves in them is there
  // for the next ones.
  lumo::gfx::Textures textures;
  lumo::map::MapTextures cache;
  lumo::map::NitroModels models;
  for (auto _ : state) {
    auto map = lumo::map::load_map(gpu, *assets, textures, cache, "M01", 2.0F, models);
    if (!map) state.SkipWithError("chargement");
    benchmark::DoNotOptimize(map);
    // The fake renderer's mesh list is emptied after each pass, or the uploads of all passes would
    // pile up in memory.
    gpu.meshes.clear();
  }
}
BENCHMARK(BM_LoadSampleMap)->Unit(benchmark::kMillisecond);

// The CPU half of loading a map of 100 model nodes over a collision of 5,000
// triangles.
void BM_BuildMap100Nodes(benchmark::State& state) {
  using namespace lumo::test;
  MapWriter writer("M01");
  // Nodes form a 10 × 10 square, 4 units apart: node 37 stands at x = 28, z = 12 and is named
  // M01M37F0.
  for (std::int64_t k = 0; k < 100; ++k) {
    const std::string name = fmt::format("M01M{:02}F0", k);
    writer.node(0, k, -1, name, {static_cast<float>(k % 10) * 4.0F, 0, static_cast<float>(k / 10) * 4.0F})
        .model(0, name);
  }
  Col2Writer col;
  col.grid(1, 1);
  std::vector<std::uint16_t> all;
  // The steps keep all coordinates inside 16 signed bits. The last triangle, 4999, starts at x =
  // 99 × 300 - 15000 = 14700 and z = 49 × 600 - 15000 = 14400, and its far corners add 300.
  for (std::uint16_t k = 0; k < 5000; ++k) {
    const auto x = static_cast<std::int16_t>(k % 100 * 300 - 15000);
    const auto z = static_cast<std::int16_t>(k / 100 * 600 - 15000);
    Col2Triangle wall =
        flat_triangle({x, z}, {static_cast<std::int16_t>(x + 300), z}, {x, static_cast<std::int16_t>(z + 300)}, 0);
    // Raising one corner turns the flat triangle into a sloping one, and the normal is then set by
    // hand.
    wall.vertices[1][1] = 4096;
    wall.normal = {0, 0, 4096};
    col.triangle(wall);
    all.push_back(k);
  }
  // The grid has a single cell, which lists all 5,000 triangles, so the file itself gives no
  // spatial sorting.
  col.cell(0, all);
  writer.collision(col).spawn(0, 0, 0, 0);
  TempDir dir;
  auto files = writer.files();
  files.emplace("data/.keep", std::vector<std::uint8_t>{});
  write_assets(dir / "assets", AssetMode::Folder, files);
  const auto assets = lumo::Assets::open_root(dir / "assets", dir / "mods");
  lumo::map::NitroModels models;
  for (auto _ : state) {
    auto map = lumo::map::build_map(*assets, "M01", 2.0F, models);
    if (!map) state.SkipWithError("construction");
    benchmark::DoNotOptimize(map);
  }
}
BENCHMARK(BM_BuildMap100Nodes)->Unit(benchmark::kMillisecond);

// One frame of the roamers on a graph of 300 nodes, a walking hero among them.
void BM_RoamingStep(benchmark::State& state) {
  lumo::map::PathGraph graph(300);
  // The nodes form a closed ring of radius 30, each linked to the next and the previous one.
  // Adding 299 before the modulo steps back without going below zero: node 0 links to 1 and 299.
  // The literals 300 and 299 must follow the graph's size.
  for (std::size_t k = 0; k < graph.size(); ++k) {
    const float a = static_cast<float>(k) * 6.2831853F / 300.0F;
    graph[k].id = static_cast<std::uint32_t>(k + 1);
    graph[k].pos = {30.0F * std::sin(a), 0.0F, 30.0F * std::cos(a)};
    graph[k].links = {(k + 1) % graph.size(), (k + 299) % graph.size()};
  }
  lumo::map::encounter::State zones;
  zones.zones = {{{{5, 0, 1.0F}, {6, 0, 3.0F}}, 40, 12}};
  lumo::map::Roaming roaming(zones, graph, 7);
  // Let them all appear first.
  std::size_t frame = 0;
  // Each call advances the shared frame counter, moving the hero about 0.02 units along a circle
  // of radius 10. The timed loop therefore continues the walk where the warm-up stopped, at frame
  // 3000.
  const auto hero = [&] {
    const float a = static_cast<float>(frame++) * 0.002F;
    return lumo::map::encounter::Member{{10.0F * std::sin(a), 0.0F, 10.0F * std::cos(a)}, a, true, 10.0F};
  };
  // 3,000 steps of a thirtieth of a second make 100 simulated seconds. When update reports a
  // battle, it is closed at once so that the following steps go on roaming.
  for (int k = 0; k < 3000; ++k) {
    if (roaming.update(hero(), {}, 1.0F, false, 1.0F / 30.0F)) roaming.battle_over(false);
  }
  for (auto _ : state) {
    if (roaming.update(hero(), {}, 1.0F, false, 1.0F / 30.0F)) roaming.battle_over(false);
  }
  // The count is taken after the last pass, so it shows how many roamers remained then, not an
  // average.
  state.counters["roamers"] = static_cast<double>(roaming.roamers().size());
}
BENCHMARK(BM_RoamingStep)->Unit(benchmark::kMicrosecond);

}  // namespace
