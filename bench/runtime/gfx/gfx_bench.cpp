// The drawing model's hot paths: a frame's cached text lookups, the list
// window of a battle menu, posed triangles turned into mesh groups, and the
// gamepad picture built once at start.
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <glm/ext/matrix_transform.hpp>

#include "runtime/gfx/diagrams.hpp"
#include "runtime/gfx/list_window.hpp"
#include "runtime/gfx/models.hpp"
#include "support/fake_font.hpp"
#include "support/fake_gpu.hpp"

namespace {

using lumo::testing::FakeFont;
using lumo::testing::FakeGpu;
namespace gfx = lumo::gfx;

// 200 texts asked again every frame, as a field screen's numbers and labels are.
void BM_TextCacheHits(benchmark::State& state) {
  FakeGpu gpu;
  FakeFont font;
  gfx::Textures textures;
  std::vector<std::string> texts;
  for (int i = 0; i < 200; ++i) texts.push_back("PV " + std::to_string(i) + " / 999");
  for (const auto& t : texts) textures.text(gpu, font, t, 20, {255, 255, 255});
  for (auto _ : state) {
    for (const auto& t : texts) benchmark::DoNotOptimize(textures.text(gpu, font, t, 20, {255, 255, 255}));
    textures.end_frame(gpu);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(texts.size()));
}
BENCHMARK(BM_TextCacheHits);

// A frame filled list by list, as the screens of a field frame add theirs.
void BM_AppendSprites(benchmark::State& state) {
  FakeGpu gpu;
  gfx::Textures textures;
  const gfx::Sprites list(4, gfx::Sprite{textures.white(gpu)});
  for (auto _ : state) {
    gfx::Frame frame;
    for (std::int64_t i = 0; i < state.range(0); ++i) gfx::append_sprites(frame, textures, list);
    benchmark::DoNotOptimize(frame.sprites.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0) * 4);
}
BENCHMARK(BM_AppendSprites)->Arg(2000);

void BM_ListWindow(benchmark::State& state) {
  FakeGpu gpu;
  FakeFont font;
  gfx::Textures textures;
  gfx::ListWindow list;
  for (int i = 0; i < 24; ++i)
    list.entries.push_back({"Sort " + std::to_string(i), std::to_string(i * 3) + " PM", i % 3 != 0});
  list.title = "Sorts";
  list.footer = "PM 120 / 200";
  list.per_page = 8;
  list.cursor = 13;
  gfx::Sprites sprites;
  for (auto _ : state) {
    sprites.clear();
    gfx::draw_list_window(sprites, textures, gpu, font, 0, 1, {100, 100, 400, 300}, list, 20, 2);
    benchmark::DoNotOptimize(sprites.data());
  }
}
BENCHMARK(BM_ListWindow);

// A posed model of `range` triangles over four materials.
void BM_MeshGroups(benchmark::State& state) {
  gfx::ModelAsset asset;
  lumo::formats::nitro::bmd0::Material material;
  material.polygon_attr = 31u << 16 | 1;
  asset.model.materials.assign(4, material);
  asset.images.assign(4, gfx::Image{64, 64, std::vector<std::uint8_t>(64 * 64 * 4)});
  std::vector<lumo::formats::nitro::render::DrawCall> calls(4);
  for (std::size_t c = 0; c < calls.size(); ++c) {
    calls[c].material = c;
    for (std::int64_t i = 0; i < state.range(0) * 3 / 4; ++i) {
      lumo::formats::nitro::render::PosedVertex v;
      v.position = {static_cast<float>(i), 1, 2};
      v.normal = glm::vec3(0, 1, 0);
      v.uv = glm::vec2(8, 8);
      calls[c].triangles.push_back(v);
    }
  }
  const glm::mat4 transform = glm::scale(glm::translate(glm::mat4(1.0f), {1, 2, 3}), {2, 2, 2});
  for (auto _ : state) benchmark::DoNotOptimize(gfx::mesh_groups(asset, calls, transform));
  state.SetItemsProcessed(state.iterations() * state.range(0) * 3);
}
BENCHMARK(BM_MeshGroups)->Arg(1000)->Arg(20000);

// A map part's many small calls of few materials: `range` calls of one
// triangle each over four materials.
void BM_MeshGroupsManyCalls(benchmark::State& state) {
  gfx::ModelAsset asset;
  lumo::formats::nitro::bmd0::Material material;
  material.polygon_attr = 31u << 16;
  asset.model.materials.assign(4, material);
  asset.images.assign(4, std::nullopt);
  std::vector<lumo::formats::nitro::render::DrawCall> calls(static_cast<std::size_t>(state.range(0)));
  for (std::size_t c = 0; c < calls.size(); ++c) {
    calls[c].material = c % 4;
    calls[c].triangles.resize(3);
  }
  for (auto _ : state) benchmark::DoNotOptimize(gfx::mesh_groups(asset, calls, glm::mat4(1.0f)));
  state.SetItemsProcessed(state.iterations() * state.range(0) * 3);
}
BENCHMARK(BM_MeshGroupsManyCalls)->Arg(4000);

void BM_PadImage(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(gfx::build_pad_image());
}
BENCHMARK(BM_PadImage)->Unit(benchmark::kMillisecond);

}  // namespace
