// The party's lookups: item data cold (eight per-category tables of 3,000
// records, the id in the last one) and warm, a member's fighter with nine
// worn items over warm tables, and the skill panels over 700 panels; three
// coffins posed, and the creation screen built, stepped and drawn.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "config/language.hpp"
#include "core/file.hpp"
#include "runtime/assets.hpp"
#include "runtime/party/draw/coffin.hpp"
#include "runtime/party/draw/creation.hpp"
#include "runtime/party/draw/creation_view.hpp"
#include "runtime/party/gear/item_data.hpp"
#include "runtime/party/gear/stats.hpp"
#include "support/battle_tables_writer.hpp"
#include "support/bmd0_writer.hpp"
#include "support/cfgbin_writer.hpp"
#include "support/creation_pictures.hpp"
#include "support/fake_font.hpp"
#include "support/fake_gpu.hpp"
#include "support/map_writer.hpp"
#include "support/table_store.hpp"

namespace {

namespace party = lumo::party;

// The benchmark tables, the game set to French.
lumo::test::GameFiles tables() {
  lumo::config::apply_language(lumo::config::Language::builtin(lumo::config::Lang::Fr));
  lumo::test::ItemTablesWriter items;
  std::uint16_t id = 1;
  for (const char letter : std::string_view("wsbhauld"))
    for (int k = 0; k < 3000; ++k, ++id) items.data(letter, id, {0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6}, "n");
  for (std::uint16_t worn = 1; worn <= 9; ++worn)
    items.item({.id = worn, .bits = static_cast<std::uint32_t>(worn % 8U)});
  lumo::test::GameFiles files = items.files("fr");
  lumo::test::CfgBinWriter panels;
  for (std::uint32_t p = 0; p < 700; ++p)
    panels.entry(102, {lumo::test::raw_int(p), lumo::test::raw_int(1 + p % 26), lumo::test::raw_int(p % 100),
                       lumo::test::raw_int(p), lumo::test::raw_int(p % 18), lumo::test::raw_int(1),
                       lumo::test::raw_int(0), lumo::test::raw_int(0), lumo::test::raw_int(0)});
  files["data/prm/skilltable.bin"] = panels.build();
  files["data/bin/icon.nsarc/kanoke.nsbmd"] = lumo::test::bmd0_file({lumo::test::flat_model()});
  return files;
}

// A folder store holding the tables, made once and removed at exit.
const lumo::Assets& assets() {
  static const lumo::test::TableStore store(tables());
  return store.assets();
}

void BM_ItemDataColdMiss(benchmark::State& state) {
  const auto& a = assets();
  for (auto _ : state) {
    const party::AssetTables tables(a);
    benchmark::DoNotOptimize(tables.item_data(23999));
  }
}
BENCHMARK(BM_ItemDataColdMiss)->Unit(benchmark::kMillisecond);

void BM_ItemDataWarmHit(benchmark::State& state) {
  const party::AssetTables tables(assets());
  (void)tables.item_data(23999);
  for (auto _ : state) benchmark::DoNotOptimize(tables.item_data(23999));
}
BENCHMARK(BM_ItemDataWarmHit);

void BM_MemberFighterWarm(benchmark::State& state) {
  const party::AssetTables tables(assets());
  party::Member m = party::Member::make("Ana", true, 1, {});
  m.look.worn = {1, 2, 3, 4, 5};
  m.head = 6;
  (void)party::fighter(tables, m);
  for (auto _ : state) benchmark::DoNotOptimize(party::fighter(tables, m));
}
BENCHMARK(BM_MemberFighterWarm)->Unit(benchmark::kMicrosecond);

void BM_SkillPanels700(benchmark::State& state) {
  const auto& a = assets();
  for (auto _ : state) benchmark::DoNotOptimize(party::skills::panels(a));
}
BENCHMARK(BM_SkillPanels700)->Unit(benchmark::kMillisecond);

void BM_ThreeCoffinsPosed(benchmark::State& state) {
  lumo::testing::FakeGpu gpu;
  lumo::gfx::Textures textures;
  auto coffin = party::Coffin::load(gpu, assets(), textures).value();
  std::array<party::CoffinMeshes, 3> slots;
  for (auto _ : state)
    for (auto& slot : slots) coffin.pose(gpu, glm::mat4(1.0F), slot);
}
BENCHMARK(BM_ThreeCoffinsPosed)->Unit(benchmark::kMicrosecond);

void BM_CreationUpdateAndView(benchmark::State& state) {
  lumo::testing::FakeGpu gpu;
  lumo::testing::FakeFont font;
  lumo::gfx::Textures textures;
  const auto plain = textures.add(gpu, lumo::gfx::Image{1, 1, {0, 0, 0, 255}}, false);
  party::Creation c{party::charamake::CharaMake::start(false, 0, false, "Eda"), {}, std::nullopt};
  const lumo::input::Input in{lumo::input::Bindings{}};
  lumo::gfx::Sprites sprites;
  for (auto _ : state) {
    (void)c.flow.update(in, 1.0F / 60, {1600, 480, 0});
    sprites.clear();
    party::creation_view(c, gpu, font, textures, plain, {1600, 480, 0}, sprites);
    benchmark::DoNotOptimize(sprites.data());
  }
}
BENCHMARK(BM_CreationUpdateAndView)->Unit(benchmark::kMicrosecond);

// A figurine source that makes nothing: the screen's own loading is measured.
class NoFigure final : public party::charamake::FigureSource {
 public:
  lumo::core::Result<void> rebuild(const lumo::field::Appearance&) override { return {}; }
};

// The whole creation screen built over a pack holding every picture at the
// handheld screen's 32 × 24 tiles, and its pictures given back, as the bar
// does each time it opens and closes one.
void BM_CreationMadeOverAFullPack(benchmark::State& state) {
  const lumo::test::TableStore store(lumo::test::creation_picture_files(false, "fr", 32, 24),
                                     lumo::test::AssetMode::Pack);
  lumo::testing::FakeGpu gpu;
  lumo::gfx::Textures textures;
  NoFigure figure;
  for (auto _ : state) {
    auto made = party::make_creation(gpu, store.assets(), textures, figure, false, 0, false, "", "fr");
    benchmark::DoNotOptimize(made);
    if (made) textures.release(gpu, party::texture_ids(made->screens));
    gpu.textures.clear();  // the fake keeps every upload and release; the renderer would not
    gpu.released.clear();
    gpu.meshes.clear();
  }
}
BENCHMARK(BM_CreationMadeOverAFullPack)->Unit(benchmark::kMillisecond);

}  // namespace
