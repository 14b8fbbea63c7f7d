// The battle screen of one frame: its view taken from a battle at its top
// menu, and its windows drawn as sprites (texts cached after the first frame).
#include <benchmark/benchmark.h>

#include "runtime/battle/battle_screen.hpp"
#include "runtime/battle/battle_stage.hpp"
#include "support/battle_fixture.hpp"
#include "support/fake_font.hpp"
#include "support/fake_gpu.hpp"

namespace {

using lumo::battle::Battle;

// Builds a battle and plays it without input until it leaves the Playing phase. The fixed seed
// gives the benchmarks here the same starting setup. The result is null when the encounter cannot
// be built.
std::unique_ptr<Battle> at_menu(const lumo::test::FixtureData& data) {
  lumo::battle::BattleSetup setup;
  setup.hooks.seed = 7;
  setup.diagnostics = [](std::string_view) {};
  auto b = Battle::encounter(data, {{12, 3}, {40, 3}, {50, 2}}, lumo::test::hero_fighter(), std::move(setup));
  if (!b) return nullptr;
  auto battle = std::move(*b);
  // The cap of 2000 steps of 1/30 s, about 67 s of battle time, ends the loop even if the phase
  // never changes.
  for (int i = 0; i < 2000 && battle->phase() == lumo::battle::Phase::Playing; ++i) battle->update({}, 1.0F / 30.0F);
  return battle;
}

void BM_BattleScreenView(benchmark::State& state) {
  const lumo::test::FixtureData data;
  const auto battle = at_menu(data);
  for (auto _ : state) benchmark::DoNotOptimize(lumo::battle::screen_view(*battle));
}
BENCHMARK(BM_BattleScreenView)->Unit(benchmark::kMicrosecond);

void BM_BattleOverlays(benchmark::State& state) {
  const lumo::test::FixtureData data;
  const auto battle = at_menu(data);
  lumo::testing::FakeGpu gpu;
  lumo::testing::FakeFont font;
  lumo::gfx::Textures textures;
  lumo::battle::OverlayPlace place;
  place.w = 1024;
  place.h = 768;
  place.k = 2;
  // A single opaque black pixel, which can be stretched to any size.
  place.black = textures.add(gpu, lumo::gfx::Image{1, 1, {0, 0, 0, 255}}, false);
  place.white = textures.white(gpu);
  // Taken once before the loop, so the timing covers the drawing and not the building of the view.
  const auto view = lumo::battle::screen_view(*battle);
  lumo::gfx::Sprites sprites;
  for (auto _ : state) {
    // Without this, each iteration would add its sprites to those of the ones before and the list
    // would keep growing.
    sprites.clear();
    lumo::battle::draw_overlays(sprites, gpu, font, textures, view, place);
    benchmark::DoNotOptimize(sprites.data());
  }
}
BENCHMARK(BM_BattleOverlays)->Unit(benchmark::kMicrosecond);

void BM_FighterBlocks(benchmark::State& state) {
  const lumo::test::FixtureData data;
  const auto battle = at_menu(data);
  const auto view = lumo::battle::screen_view(*battle);
  // The view is built beforehand; an iteration costs one call that lays out the blocks from it.
  for (auto _ : state) benchmark::DoNotOptimize(lumo::battle::fighter_blocks(view, {1.0F, 0.0F, 2.0F}));
}
BENCHMARK(BM_FighterBlocks)->Unit(benchmark::kMicrosecond);

}  // namespace
