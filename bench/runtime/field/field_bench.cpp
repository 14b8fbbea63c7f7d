// The field: entering the sample cartridge's map M01 through a warp (loading
// the map, finding the ground, placing the cast), and a snapshot of a large
// journal.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "formats/col2.hpp"
#include "runtime/field/game/field.hpp"
#include "runtime/field/walk/field_frame.hpp"
#include "runtime/field/walk/mapfx.hpp"
#include "runtime/field/walk/movement.hpp"
#include "runtime/field/walk/world_state.hpp"
#include "support/col2_writer.hpp"
#include "support/fake_hero.hpp"
#include "support/sample_assets.hpp"
#include "support/sample_field.hpp"
#include "support/temp_dir.hpp"
#include "support/walk_room.hpp"

namespace {

using namespace lumo;

void BM_EnterSampleMap(benchmark::State& state) {
  test::TempDir dir;
  const auto opened = test::extract_sample(dir.path());
  if (!opened) return state.SkipWithError(opened.error().to_string().c_str());
  const Assets& assets = *opened;
  test::FieldRig rig;
  auto f = field::Field::load(assets, rig.maps, rig.hero, {}, {}).value();
  const auto warp = map::Warp::to("M01", std::pair{map::Vec3{0, 0, 1}, 0.0F}, std::nullopt);
  for (auto _ : state) {
    benchmark::DoNotOptimize(f.enter(rig.maps, warp));
    f.outbox().sounds.clear();
  }
}
BENCHMARK(BM_EnterSampleMap)->Unit(benchmark::kMillisecond);

// 2,000 flags, 400 gathered keys and 99 treasure maps.
void BM_Snapshot(benchmark::State& state) {
  field::Saved saved;
  field::Progress progress = field::Progress::make({});
  for (std::int32_t k = 0; k < 2000; ++k) progress.global.insert(k * 3);
  for (int k = 0; k < 400; ++k) saved.gathered[fmt::format("F{:02}:{}", k % 50, k)] = k;
  saved.treasure_maps.maps.resize(99);
  const field::Place place{"M01", {0, 0, 0}, 0};
  for (auto _ : state) benchmark::DoNotOptimize(field::snapshot(saved, progress, place, std::nullopt));
}
BENCHMARK(BM_Snapshot)->Unit(benchmark::kMicrosecond);

// A frame's step at the frame-time cap (0.58 units, three pieces) in a room of
// 40 wall triangles, around a pillar.
void BM_HeroStep(benchmark::State& state) {
  const map::MapData room = test::walk_room(2);
  const map::Vec3 pillar = test::room_pillars(2)[0];
  const map::Vec3 from = pillar + map::Vec3{-1.2F, 0.0F, -0.3F};
  const field::BlockTest none = [](map::Vec3) { return false; };
  float a = 0.0F;
  for (auto _ : state) {
    a += 0.1F;
    const map::Vec3 step{0.58F * std::cos(a), 0.0F, 0.58F * std::sin(a)};
    benchmark::DoNotOptimize(field::hero_step(room, from, step, 1.0F, none));
  }
  state.counters["steps/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HeroStep)->Unit(benchmark::kMicrosecond);

// `ground_below` and `triangles_near` on a 100 × 100-cell grid of 20,000 triangles.
formats::Col2 ground_grid() {
  test::Col2Writer w;
  w.grid(100, 100).cell_size(64);
  std::uint16_t n = 0;
  for (std::int16_t r = 0; r < 100; ++r) {
    for (std::int16_t c = 0; c < 100; ++c) {
      const auto x = static_cast<std::int16_t>(c * 64), z = static_cast<std::int16_t>(r * 64);
      const auto x1 = static_cast<std::int16_t>(x + 64), z1 = static_cast<std::int16_t>(z + 64);
      const auto y = static_cast<std::int16_t>((r * 7 + c * 3) % 50);
      w.triangle(test::flat_triangle({x, z}, {x, z1}, {x1, z1}, y));
      w.triangle(test::flat_triangle({x, z}, {x1, z1}, {x1, z}, y));
      const std::uint64_t cell = std::uint64_t(r) * 100 + std::uint64_t(r) / 2 + std::uint64_t(c);
      w.cell(cell, {n, static_cast<std::uint16_t>(n + 1)});
      n = static_cast<std::uint16_t>(n + 2);
    }
  }
  return formats::col2::parse(w.build()).value();
}

void BM_GroundBelow(benchmark::State& state) {
  const formats::Col2 col = ground_grid();
  std::uint32_t k = 1;
  for (auto _ : state) {
    k = k * 1103515245U + 12345U;
    const float x = static_cast<float>(k >> 16 & 0x3FF) / 1024.0F * 1.5F;
    const float z = static_cast<float>(k >> 6 & 0x3FF) / 1024.0F * 1.5F;
    benchmark::DoNotOptimize(col.ground_below(x, z, 1.0F));
  }
  state.counters["queries/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GroundBelow);

// One free frame of the running field: a new game in a walled room, the
// stick turning slowly, the clock running.
void BM_FieldFrame(benchmark::State& state) {
  struct Room final : field::MapLoader {
    core::Result<map::MapData> load(const Assets&, std::string_view code, float) override {
      map::MapData m = test::walk_room(2);
      m.code = std::string(code);
      return m;
    }
  };
  test::TempDir dir;
  const auto opened = test::extract_sample(dir.path());
  if (!opened) return state.SkipWithError(opened.error().to_string().c_str());
  const Assets& assets = *opened;
  Room maps;
  test::FakeHero hero;
  const field::Appearance look = field::Appearance::initial();
  const std::string name = "Ayla";
  auto f = field::Field::load(assets, maps, hero, {}, {.new_game = true, .look = &look, .name = &name}).value();
  field::Explore e = field::start_explore(f, [](std::string_view) { return std::optional<std::string>{}; });
  field::arrive_explore(e, f, assets);
  e.clock.runs = true;
  float a = 0.0F;
  for (auto _ : state) {
    a += 0.01F;
    field::field_frame(f, e, {.movement = {std::sin(a), std::cos(a)}, .camera_axis = 0.2F}, 1.0F / 30.0F);
  }
  benchmark::DoNotOptimize(f.place());
}
BENCHMARK(BM_FieldFrame)->Unit(benchmark::kMicrosecond);

// The shared world's difference of two states of 2,000 flags, 500 nodes and
// 200 picks, a few of each changed, as the host computes it.
void BM_StateDifference(benchmark::State& state) {
  field::WorldState last;
  for (std::int32_t k = 0; k < 2000; ++k) last.flags.push_back(k * 3);
  for (std::int32_t k = 0; k < 500; ++k) last.nodes.emplace_back(k % 20, k, k % 2 == 1);
  for (int k = 0; k < 200; ++k) last.gathered.emplace_back(fmt::format("F{:02}:{}", k % 50, k), k);
  field::WorldState now = last;
  now.flags.insert(now.flags.begin() + 3, 7);  // snapshots list their flags ascending
  std::get<2>(now.nodes[10]) = true;
  now.gathered.pop_back();
  now.night = true;
  for (auto _ : state) benchmark::DoNotOptimize(field::state_difference(last, now, 300.0, true));
}
BENCHMARK(BM_StateDifference)->Unit(benchmark::kMicrosecond);

// A frame of a four-layer screen effect: the update and every layer's tiles.
void BM_MapFx(benchmark::State& state) {
  field::mapfx::MapFx fx = field::mapfx::with_settings({"a.chr", "b.chr", "c.chr", "d.chr"}, {});
  for (auto& l : fx.layers) {
    l.flags = 0xF;
    l.speed = {0.5F, 0.25F};
    l.tile = {32.0F, 32.0F};
  }
  fx.phases = 1;
  std::uint32_t phase = 0;
  for (auto _ : state) {
    field::mapfx::update(fx, 1.0F / 30.0F, (phase++ / 200) % 4, false);
    for (const auto& l : fx.layers) benchmark::DoNotOptimize(field::mapfx::layout(fx, l));
  }
}
BENCHMARK(BM_MapFx)->Unit(benchmark::kMicrosecond);

}  // namespace
