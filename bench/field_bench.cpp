// The field: entering the sample cartridge's map M01 through a warp (loading
// the map, finding the ground, placing the cast), and a snapshot of a large
// journal.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "extract/extract.hpp"
#include "runtime/field/field.hpp"
#include "runtime/field/gpu_maps.hpp"
#include "runtime/gfx/textures.hpp"
#include "support/fake_gpu.hpp"
#include "support/fake_hero.hpp"
#include "support/recording_reporter.hpp"
#include "support/sample_rom.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace lumo;

// Extraction, opening the assets and loading the field happen once before the loop; an iteration
// is one entry through the same warp, with the caches kept from the entries before.
void BM_EnterSampleMap(benchmark::State& state) {
  test::TempDir dir;
  test::RecordingReporter report;
  // Returning here matters: the lines below open the folder that this extraction fills.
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
  test::FakeHero hero;
  auto f = field::Field::load(assets, maps, hero, {}, {}).value();
  const auto warp = map::Warp::to("M01", std::pair{map::Vec3{0, 0, 1}, 0.0F}, std::nullopt);
  for (auto _ : state) {
    benchmark::DoNotOptimize(f.enter(maps, warp));
    // Nothing here plays the queued sounds, so they would pile up from one iteration to the next.
    f.outbox().sounds.clear();
  }
}
BENCHMARK(BM_EnterSampleMap)->Unit(benchmark::kMillisecond);

// 2,000 flags, 400 gathered keys and 99 treasure maps.
void BM_Snapshot(benchmark::State& state) {
  field::Saved saved;
  field::Progress progress = field::Progress::make({});
  // The flags are 0, 3, 6 up to 5997: distinct, with gaps between them.
  for (std::int32_t k = 0; k < 2000; ++k) progress.global.insert(k * 3);
  // The keys share 50 prefixes, eight keys to each, and the second number keeps them distinct: k =
  // 53 gives F03:53.
  for (int k = 0; k < 400; ++k) saved.gathered[fmt::format("F{:02}:{}", k % 50, k)] = k;
  saved.treasure_maps.maps.resize(99);
  const field::Place place{"M01", {0, 0, 0}, 0};
  // The journal is filled before the loop and reused, so only the snapshot is timed.
  for (auto _ : state) benchmark::DoNotOptimize(field::snapshot(saved, progress, place, std::nullopt));
}
BENCHMARK(BM_Snapshot)->Unit(benchmark::kMicrosecond);

}  // namespace
