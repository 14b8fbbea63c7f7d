// The grotto run on the field of the sample cartridge: a generated floor
// built on the renderer and entered (chests, roaming monsters, the hero's
// arrival), as the stairs do it, and the boss floor's map loaded and entered.
#include <sstream>

#include <benchmark/benchmark.h>

#include "extract/extract.hpp"
#include "runtime/field/grotto/field_grotto.hpp"
#include "runtime/field/session/gpu_maps.hpp"
#include "runtime/gfx/textures.hpp"
#include "support/fake_gpu.hpp"
#include "support/fake_hero.hpp"
#include "support/recording_reporter.hpp"
#include "support/sample_rom.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace lumo;

void BM_EnterGrottoFloor(benchmark::State& state) {
  test::TempDir dir;
  test::RecordingReporter report;
  if (!extract::extract_rom(test::sample_rom_with_tables(), dir / "out",
                            {.unpack = true, .pack = false, .raw_fs = false}, report)) {
    state.SkipWithError("extraction");
    return;
  }
  const Assets assets = Assets::open_root(dir / "out" / "assets", dir / "mods").value();
  lumo::testing::FakeGpu gpu;
  gfx::Textures textures;
  map::MapTextures cache;
  map::NitroModels models;
  field::GpuMaps maps(gpu, textures, cache, models);
  field::GpuGrottoModels grotto_models(gpu, textures, cache, models);
  test::FakeHero hero;
  const party::AssetTables tables(assets);
  field::TableBattles battles(assets, tables, {});
  auto f = field::Field::load(assets, maps, hero, {}, {}).value();
  f.grotto.language = "fr";
  field::Explore explore;
  field::Encounters enc;
  std::ostringstream err;
  field::FieldGrotto grotto(enc, battles, grotto_models, err);
  grotto::TreasureMap m;
  m.state = 2;
  m.kind = 1;
  m.chosen = true;
  m.location = 1;
  m.quality = 30;
  m.seed = 4660;
  f.saved().treasure_maps.add(m);
  grotto::GrottoRun run;
  run.info = grotto::grotto_info(*grotto::Tables::load(assets, "fr"), m);
  const auto floor = static_cast<std::uint8_t>(state.range(0));
  for (auto _ : state) {
    f.grotto.run = run;
    f.grotto.floor_next = floor;
    f.outbox().pending = map::Warp::to("Z01M01", std::nullopt, std::nullopt);
    if (grotto.enter_floor(f, explore) != field::FieldGrotto::Floor::Entered) {
      state.SkipWithError(err.str().c_str());
      return;
    }
    f.outbox().sounds.clear();
  }
}
// Floor 2 is generated; floor 4 is the sample grotto's boss floor.
BENCHMARK(BM_EnterGrottoFloor)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace
