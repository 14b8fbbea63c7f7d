// The grotto run on the field of the sample cartridge: a generated floor
// built on the renderer and entered (chests, roaming monsters, the hero's
// arrival), as the stairs do it, and the boss floor's map loaded and entered.
#include <sstream>

#include <benchmark/benchmark.h>

#include "runtime/field/grotto/field_grotto.hpp"
#include "runtime/field/session/gpu_maps.hpp"
#include "support/sample_assets.hpp"
#include "support/sample_field.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace lumo;

void BM_EnterGrottoFloor(benchmark::State& state) {
  test::TempDir dir;
  const auto opened = test::extract_sample(dir.path());
  if (!opened) return state.SkipWithError(opened.error().to_string().c_str());
  const Assets& assets = *opened;
  test::FieldRig rig;
  field::GpuGrottoModels grotto_models(rig.gpu, rig.textures, rig.cache, rig.models);
  const party::AssetTables tables(assets);
  field::TableBattles battles(assets, tables, {});
  auto f = field::Field::load(assets, rig.maps, rig.hero, {}, {}).value();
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
