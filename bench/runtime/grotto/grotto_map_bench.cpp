// Grotto floors as the field meets them: the CPU build of a floor's map from
// its piece set, a whole floor entry through a fake field, and the titles of a
// full map list (the menu builds them at every opening).
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "runtime/gfx/test_assets.hpp"  // tests/
#include "runtime/grotto/grotto_map.hpp"
#include "runtime/grotto/grotto_run.hpp"
#include "runtime/grotto/map_pages.hpp"
#include "runtime/grotto/tables_fixture.hpp"  // tests/
#include "support/grotto_fakes.hpp"
#include "support/grotto_set_writer.hpp"

namespace {

// One fixed grotto of nine floors, shared by both floor benchmarks so that their timings concern
// the same seed and look.
lumo::grotto::GrottoInfo grotto() {
  lumo::grotto::GrottoInfo g;
  g.seed = 4660;
  g.look = 1;
  g.floors = 9;
  g.rank = 2;
  return g;
}

// The piece set is written once, before the timing, and the range gives the floor number: 1 and 8,
// both within the nine floors of grotto(). That small description is made again in each pass and
// counts in the time.
void BM_BuildGrottoFloor(benchmark::State& state) {
  const lumo::gfx::test_support::TestAssets store(lumo::test::GrottoSetWriter(1).files());
  const auto floor = static_cast<std::uint8_t>(state.range(0));
  for (auto _ : state) {
    auto built = lumo::grotto::build_grotto_floor(store.assets, grotto(), floor);
    benchmark::DoNotOptimize(built);
  }
}
BENCHMARK(BM_BuildGrottoFloor)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

void BM_LoadGrottoFloor(benchmark::State& state) {
  const lumo::gfx::test_support::TestAssets store(lumo::test::GrottoSetWriter(1).files());
  lumo::grotto::test::FakeGrottoServices services(store.assets);
  lumo::grotto::GrottoField field;
  lumo::grotto::MapList maps;
  std::set<std::uint32_t> opened;
  // The field, map list and opened set live outside the loop, so a pass starts from the state the
  // one before it left.
  lumo::grotto::GrottoWorld w{field, maps, opened, services};
  // The run has to exist before its info can be assigned through the arrow.
  field.run.emplace();
  field.run->info = grotto();
  for (auto _ : state) {
    auto loaded = lumo::grotto::load_grotto_floor(w, 3);
    benchmark::DoNotOptimize(loaded);
  }
}
BENCHMARK(BM_LoadGrottoFloor)->Unit(benchmark::kMillisecond);

void BM_TitlesOfNinetyNineMaps(benchmark::State& state) {
  lumo::grotto::MapTexts texts;
  texts.level_label = "Niv. ";
  texts.tables = std::make_shared<const lumo::grotto::Tables>(lumo::grotto::test::full_tables());
  std::vector<lumo::grotto::TreasureMap> maps(99);
  for (std::size_t k = 0; k < maps.size(); ++k) {
    // The factors keep the last map in range: index 98 gives seed 64778, under 65535, and quality
    // 196, under 255. From index 100 on, the seed would wrap.
    maps[k].seed = static_cast<std::uint16_t>(k * 661);
    maps[k].quality = static_cast<std::uint8_t>(k * 2);
    maps[k].location = 1;
  }
  for (auto _ : state) {
    for (const auto& m : maps) {
      auto title = lumo::grotto::treasure_map_title(texts, m);
      benchmark::DoNotOptimize(title);
    }
  }
  // The 99 repeats the size of the maps vector and has to change with it, or the rate per title is
  // wrong.
  state.SetItemsProcessed(state.iterations() * 99);
}
BENCHMARK(BM_TitlesOfNinetyNineMaps)->Unit(benchmark::kMicrosecond);

}  // namespace
