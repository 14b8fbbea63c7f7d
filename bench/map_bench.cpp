// Map queries and updates: ground height on a large floor.
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "runtime/map/cell_grid.hpp"

namespace {

using lumo::map::CellGrid;
using lumo::map::Tri;
using lumo::map::Vec3;

// A bumpy floor of 50,000 triangles over 250 × 100 squares of 0.4 units.
CellGrid big_floor() {
  std::vector<Tri> tris;
  const float step = 0.4F;
  // Two triangles per square over 250 × 100 squares, covering 100 by 40 units.
  for (int x = 0; x < 250; ++x) {
    for (int z = 0; z < 100; ++z) {
      const float x0 = static_cast<float>(x) * step, z0 = static_cast<float>(z) * step;
      // Each square is flat at one of five heights from 0 to 0.04: x = 1, z = 0 gives 7 % 5 = 2,
      // so 0.02.
      const float y = static_cast<float>((x * 7 + z * 3) % 5) * 0.01F;
      tris.push_back({Vec3{x0, y, z0}, Vec3{x0 + step, y, z0}, Vec3{x0, y, z0 + step}});
      tris.push_back({Vec3{x0 + step, y, z0}, Vec3{x0 + step, y, z0 + step}, Vec3{x0, y, z0 + step}});
    }
  }
  return CellGrid::create(std::move(tris), 2.0F).value();
}

void BM_GroundHeight(benchmark::State& state) {
  const CellGrid g = big_floor();
  std::uint32_t seed = 1;
  for (auto _ : state) {
    // Unsigned arithmetic wraps, and the fixed seed repeats the same queries in every run.
    seed = seed * 1103515245U + 12345U;
    // Keeps the points over the floor, x up to 99.99 and z up to 39.99. The first seed,
    // 1103527590, gives x = 75.90 and z = 8.38.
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
    // At height 0.2 the point is at least 0.16 above the floor, more than the 0.1 passed with it.
    const Vec3 p{static_cast<float>(seed % 10000U) * 0.01F, 0.2F, static_cast<float>((seed >> 16) % 4000U) * 0.01F};
    benchmark::DoNotOptimize(g.touches(p, 0.1F));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WallTouches);

// At 2 units per cell, a side of 1e30 would need some 5e29 cells. The result is not unwrapped, so
// a refusal is timed like a success.
void BM_BuildOversizeGrid(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(CellGrid::create({Tri{Vec3{0, 0, 0}, Vec3{1e30F, 0, 0}, Vec3{0, 0, 1e30F}}}, 2.0F));
  }
}
BENCHMARK(BM_BuildOversizeGrid);

}  // namespace
