// The battle screen of one frame: its view taken from a battle at its top
// menu, and its windows drawn as sprites (texts cached after the first
// frame); the stage's foes posed, and twelve fighters posed on their own.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "runtime/battle/draw/battle_screen.hpp"
#include "runtime/battle/draw/battle_stage.hpp"
#include "support/asset_tree.hpp"
#include "support/battle_fixture.hpp"
#include "support/bmd0_writer.hpp"
#include "support/chara_writer.hpp"
#include "support/fake_font.hpp"
#include "support/fake_gpu.hpp"
#include "support/skinned_model.hpp"
#include "support/temp_dir.hpp"

namespace {

using lumo::battle::Battle;

std::unique_ptr<Battle> at_menu(const lumo::test::FixtureData& data) {
  lumo::battle::BattleSetup setup;
  setup.hooks.seed = 7;
  setup.diagnostics = [](std::string_view) {};
  auto b = Battle::encounter(data, {{12, 3}, {40, 3}, {50, 2}}, lumo::test::hero_fighter(), std::move(setup));
  if (!b) return nullptr;
  auto battle = std::move(*b);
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
  place.black = textures.add(gpu, lumo::gfx::Image{1, 1, {0, 0, 0, 255}}, false);
  place.white = textures.white(gpu);
  const auto view = lumo::battle::screen_view(*battle);
  lumo::gfx::Sprites sprites;
  for (auto _ : state) {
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
  for (auto _ : state) benchmark::DoNotOptimize(lumo::battle::fighter_blocks(view, {1.0F, 0.0F, 2.0F}));
}
BENCHMARK(BM_FighterBlocks)->Unit(benchmark::kMicrosecond);

// The stage of 8 foes of three species, each a skinned model of 30 objects
// and 2,000 triangles, posed and written into their meshes each frame (the
// party without models stands as blocks).
void BM_BattleStageFoes(benchmark::State& state) {
  const lumo::test::FixtureData data;
  const auto battle = at_menu(data);
  std::map<std::string, std::vector<std::uint8_t>> files;
  for (const char* m : {"m012", "m040", "m050"}) {
    const std::string stem = fmt::format("data/pack_crv/enemy.gp2/{}.mon/{}", m, m);
    files[fmt::format("{}.cchr/{}.nsbmd", stem, m)] = lumo::test::bmd0_file({lumo::test::skinned_model(30, 2000)});
    for (const char* motion : {"stand", "appear"})
      files[fmt::format("{}.cmot/{}.nsbca", stem, motion)] = lumo::test::still_animation(motion, 30);
  }
  const lumo::test::TempDir dir;
  lumo::test::write_assets(dir / "assets", lumo::test::AssetMode::Folder, files);
  auto assets = lumo::Assets::open_root(dir / "assets", dir / "mods");
  if (!assets) {
    state.SkipWithError("assets");
    return;
  }
  lumo::testing::FakeGpu gpu;
  lumo::gfx::Textures textures;
  lumo::battle::BattleStage stage;
  for (auto _ : state) {
    stage.prepare(gpu, textures, *assets, *battle, {1.0F, 0.0F, 2.0F}, {});
    benchmark::DoNotOptimize(stage.foe_meshes().shown());
  }
}
BENCHMARK(BM_BattleStageFoes)->Unit(benchmark::kMicrosecond);

// Twelve fighters, each its own skinned model of 30 objects and 1,000
// triangles, posed in a frame of their motion and grouped by material as
// the stage does every frame: each at another time, so that nothing is
// shared between them. `Kept` poses into groups kept from frame to frame,
// as the stage does; the other into new groups each time.
struct Fighters {
  static constexpr std::size_t COUNT = 12;
  lumo::test::TempDir dir;
  std::optional<lumo::Assets> assets;
  lumo::testing::FakeGpu gpu;
  lumo::gfx::Textures textures;
  lumo::scene::PuppetCache cache;
  std::vector<std::shared_ptr<lumo::scene::Puppet>> puppets;

  bool load() {
    std::map<std::string, std::vector<std::uint8_t>> files;
    for (std::size_t k = 0; k < COUNT; ++k) {
      const std::string name = fmt::format("m{:03}", 100 + k);
      const std::string stem = fmt::format("data/pack_crv/enemy.gp2/{}.mon/{}", name, name);
      files[fmt::format("{}.cchr/{}.nsbmd", stem, name)] = lumo::test::bmd0_file({lumo::test::skinned_model(30, 1000)});
      files[fmt::format("{}.cmot/stand.nsbca", stem)] = lumo::test::still_animation("stand", 30);
    }
    lumo::test::write_assets(dir / "assets", lumo::test::AssetMode::Folder, files);
    auto opened = lumo::Assets::open_root(dir / "assets", dir / "mods");
    if (!opened) return false;
    assets.emplace(std::move(*opened));
    lumo::scene::PuppetLoader loader{*assets, gpu, textures, cache};
    for (std::size_t k = 0; k < COUNT; ++k) {
      auto puppet = lumo::scene::Puppet::load_monster(loader, fmt::format("enemy/m{:03}.mon", 100 + k));
      if (!puppet) return false;
      puppets.push_back(std::move(puppet));
    }
    return true;
  }
};

void BM_PoseTwelveFighters(benchmark::State& state) {
  Fighters fighters;
  if (!fighters.load()) {
    state.SkipWithError("models");
    return;
  }
  float t = 0;
  std::size_t vertices = 0;
  for (auto _ : state) {
    for (std::size_t k = 0; k < fighters.puppets.size(); ++k) {
      const auto groups = fighters.puppets[k]->posed("stand", t + static_cast<float>(k), true,
                                                     lumo::battle::foe_matrix({static_cast<float>(k), 0, 0}, 1.0F));
      for (const auto& g : groups) vertices += g.vertices.size();
      benchmark::DoNotOptimize(groups.data());
    }
    t += 1.0F;
  }
  state.counters["vertices"] = benchmark::Counter(static_cast<double>(vertices), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PoseTwelveFighters)->Unit(benchmark::kMillisecond);

void BM_PoseTwelveFightersKept(benchmark::State& state) {
  Fighters fighters;
  if (!fighters.load()) {
    state.SkipWithError("models");
    return;
  }
  std::vector<std::vector<lumo::scene::Posed>> kept(fighters.puppets.size());
  float t = 0;
  std::size_t vertices = 0;
  for (auto _ : state) {
    for (std::size_t k = 0; k < fighters.puppets.size(); ++k) {
      fighters.puppets[k]->posed_into(kept[k], "stand", t + static_cast<float>(k), true,
                                      lumo::battle::foe_matrix({static_cast<float>(k), 0, 0}, 1.0F));
      for (const auto& g : kept[k]) vertices += g.vertices.size();
      benchmark::DoNotOptimize(kept[k].data());
    }
    t += 1.0F;
  }
  state.counters["vertices"] = benchmark::Counter(static_cast<double>(vertices), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PoseTwelveFightersKept)->Unit(benchmark::kMillisecond);

}  // namespace
