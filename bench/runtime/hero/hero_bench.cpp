// Posing the party each frame, and the outfit and motion caches behind a hero load.
#include <benchmark/benchmark.h>
#include <glm/gtc/matrix_transform.hpp>

#include "config/language.hpp"
#include "core/json.hpp"
#include "core/json_pull.hpp"
#include "core/json_write.hpp"
#include "runtime/hero/hero.hpp"
#include "runtime/hero/map_ground.hpp"
#include "runtime/hero/trail.hpp"
#include "support/asset_tree.hpp"
#include "support/chara_writer.hpp"
#include "support/fake_gpu.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace lumo;

struct Party {
  test::TempDir dir;
  std::optional<Assets> assets;
  testing::FakeGpu gpu;
  gfx::Textures textures;
  std::vector<hero::Hero> heroes;

  Party() {
    config::apply_language(config::Language::builtin(config::Lang::Fr));
    test::write_assets(dir / "assets", test::AssetMode::Folder, test::hero_fixture("fr"));
    assets.emplace(*Assets::open_root(dir / "assets", dir / "mods"));
    field::Appearance look;
    look.worn = {15800};
    for (int k = 0; k < 4; ++k) heroes.push_back(*hero::Hero::load(gpu, *assets, textures, look));
  }
};

// The hero and three companions posed and uploaded each frame, with fades.
void BM_PoseParty(benchmark::State& state) {
  Party party;
  float t = 0.0f;
  for (auto _ : state) {
    t += 1.0f;
    for (std::size_t k = 0; k < party.heroes.size(); ++k) {
      const glm::mat4 at = glm::translate(glm::mat4(1.0f), {static_cast<float>(k), 0, 0});
      party.heroes[k].pose_with(party.gpu, "stand", t, true, event::Fade{"stand", 1.0f, true, 0.5f}, at);
    }
    benchmark::DoNotOptimize(party.gpu.meshes.data());
  }
}
BENCHMARK(BM_PoseParty)->Unit(benchmark::kMicrosecond);

// A hero load with warm caches (the equipment preview).
void BM_HeroLoadWarm(benchmark::State& state) {
  Party party;
  field::Appearance look;
  look.worn = {15800};
  for (auto _ : state) benchmark::DoNotOptimize(hero::Hero::load(party.gpu, *party.assets, party.textures, look));
}
BENCHMARK(BM_HeroLoadWarm)->Unit(benchmark::kMillisecond);

// Ground in every cell but dry nowhere: every ring point is probed.
class Flooded : public hero::SnapGround {
 public:
  bool ground(float, float, float, float& height) const override {
    height = 0.0f;
    return true;
  }
  bool water(float, float, float& height) const override {
    height = 1.0f;
    return true;
  }
  bool collision_ground(float, float, float, float&) const override { return false; }
  bool holds_ground(float, float) const override { return true; }
};

void BM_SnapWorst(benchmark::State& state) {
  const Flooded map;
  for (auto _ : state) benchmark::DoNotOptimize(hero::snap(map, {0, 0, 0}, 1.7f));
}
BENCHMARK(BM_SnapWorst)->Unit(benchmark::kMillisecond);

// The same search on a loaded map's grids: a 200 × 200 floor of 2 × 2 squares
// under water everywhere, so that every ring point is probed on real cells.
void BM_SnapWorstFloodedMap(benchmark::State& state) {
  std::vector<map::Tri> floor, lake;
  for (float x = -100; x < 100; x += 2) {
    for (float z = -100; z < 100; z += 2) {
      for (const auto& [y, out] : {std::pair{0.0f, &floor}, std::pair{1.0f, &lake}}) {
        out->push_back({{{x, y, z}, {x, y, z + 2}, {x + 2, y, z + 2}}});
        out->push_back({{{x, y, z}, {x + 2, y, z + 2}, {x + 2, y, z}}});
      }
    }
  }
  map::MapData map;
  map.ground = *map::CellGrid::create(std::move(floor), 3.4f);
  map.water = *map::CellGrid::create(std::move(lake), 3.4f);
  for (auto _ : state) benchmark::DoNotOptimize(map.snap({0, 0, 0}, 1.7f));
}
BENCHMARK(BM_SnapWorstFloodedMap)->Unit(benchmark::kMillisecond);

// Ten thousand looks written and read back, as online messages carry them.
void BM_AppearanceRoundTrip(benchmark::State& state) {
  std::vector<field::Appearance> looks(10'000);
  for (std::size_t i = 0; i < looks.size(); ++i) looks[i].worn = {static_cast<std::uint32_t>(15000 + i % 100)};
  for (auto _ : state) {
    for (const auto& look : looks) {
      const std::string text = core::json::to_text(look);
      benchmark::DoNotOptimize(core::json::from_text<field::Appearance>(text));
    }
  }
}
BENCHMARK(BM_AppearanceRoundTrip)->Unit(benchmark::kMillisecond);

}  // namespace
