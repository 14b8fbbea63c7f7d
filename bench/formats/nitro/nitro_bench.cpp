// Nitro 3D: posing a skinned model as the game does for every animated model
// each frame, and decoding textures of each format at load time.
#include <cstdint>
#include <optional>
#include <vector>

#include <benchmark/benchmark.h>

#include "formats/nitro/bmd0.hpp"
#include "formats/nitro/render.hpp"
#include "formats/nitro/tex0.hpp"
#include "support/bmd0_writer.hpp"
#include "support/nitro_writer.hpp"
#include "support/skinned_model.hpp"
#include "support/tex0_writer.hpp"

namespace {

namespace nitro = lumo::formats::nitro;

// 2,000 skinned triangles over 30 objects; the counter reads in poses per second.
void BM_PoseSkinnedModel(benchmark::State& state) {
  const auto file = lumo::test::bmd0_file({lumo::test::skinned_model(30, 2000)});
  const auto models = nitro::bmd0::parse(file).value();
  for (auto _ : state) {
    auto posed = nitro::render::pose(models[0]);
    benchmark::DoNotOptimize(posed);
  }
  state.counters["poses"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PoseSkinnedModel);

// The same model posed into buffers kept from pose to pose, its lists decoded once.
void BM_PoseSkinnedModelInto(benchmark::State& state) {
  const auto file = lumo::test::bmd0_file({lumo::test::skinned_model(30, 2000)});
  const auto models = nitro::bmd0::parse(file).value();
  const auto decoded = nitro::render::decode_shapes(models[0]);
  nitro::render::PosedModel posed;
  for (auto _ : state) {
    auto done = nitro::render::pose_into(posed, models[0], std::nullopt, decoded);
    benchmark::DoNotOptimize(done);
    benchmark::DoNotOptimize(posed);
  }
  state.counters["poses"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PoseSkinnedModelInto);

// Working out the posing plan of the same model, as a model's load does once.
void BM_PlanSkinnedModel(benchmark::State& state) {
  const auto file = lumo::test::bmd0_file({lumo::test::skinned_model(30, 2000)});
  const auto models = nitro::bmd0::parse(file).value();
  const auto decoded = nitro::render::decode_shapes(models[0]);
  for (auto _ : state) {
    auto plan = nitro::render::plan_pose(models[0], decoded);
    benchmark::DoNotOptimize(plan);
  }
  state.counters["plans"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlanSkinnedModel);

// A 256 × 256 texture of the given format over a 256-colour palette.
void BM_DecodeTexture(benchmark::State& state) {
  const auto format = static_cast<std::uint8_t>(state.range(0));
  constexpr std::size_t SIDE = 256;
  const std::size_t bits = format == 7 ? 16 : format == 2 || format == 5 ? 2 : format == 3 ? 4 : 8;
  lumo::test::TextureDesc desc{.name = "t", .format = format, .width_code = 5, .height_code = 5};
  for (std::size_t i = 0; i < SIDE * SIDE * bits / 8; ++i) desc.texels.push_back(static_cast<std::uint8_t>(i * 131));
  if (format == 5) {
    for (std::size_t b = 0; b < SIDE * SIDE / 16; ++b) desc.indices.push_back(static_cast<std::uint16_t>(b * 0x4001));
  }
  std::vector<std::uint16_t> colors;
  for (unsigned i = 0; i < 256; ++i) colors.push_back(static_cast<std::uint16_t>(i * 129));
  // The 4×4 blocks name colour pairs anywhere in a 64 KiB palette area.
  if (format == 5) colors.resize(0x8000, 0x1234);
  const auto file = lumo::test::nitro_file("BTX0", {lumo::test::tex0_section({desc}, {{"pl", colors}})});
  const auto tex = nitro::tex0::parse(file).value().value();
  const auto palette = tex.palettes[0];
  for (auto _ : state) {
    auto image = nitro::tex0::decode(tex, tex.textures[0], palette);
    benchmark::DoNotOptimize(image);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(SIDE * SIDE * 4));
}
BENCHMARK(BM_DecodeTexture)->DenseRange(1, 7)->ArgName("format");

}  // namespace
