// Scenes and story triggers: script steps in a running scene, one scene step
// with a cast, and the trigger search that the field asks every frame.
#include <benchmark/benchmark.h>

#include "runtime/assets.hpp"
#include "runtime/scene/event.hpp"
#include "runtime/scene/puppet.hpp"
#include "runtime/scene/scene_poses.hpp"
#include "runtime/scene/triggers.hpp"
#include "support/asset_tree.hpp"
#include "support/bmd0_writer.hpp"
#include "support/fake_gpu.hpp"
#include "support/nitro_animation_writer.hpp"
#include "support/sb2_writer.hpp"
#include "support/skinned_model.hpp"
#include "support/temp_dir.hpp"

namespace {

using lumo::formats::sb2::SCOPE_LOCAL;
using lumo::formats::sb2::Script;
using namespace lumo::scene;

EventInfo info() {
  EventInfo i;
  i.id = 1;
  i.script = "bench.stb";
  i.sections = {0, 1, 2};
  return i;
}

// A section that counts without end: every step runs the whole budget.
void SceneScriptSteps(benchmark::State& state) {
  lumo::test::Sb2Writer w;
  w.section(1, "cast");
  w.function("cast", 1).label("spin").increment(SCOPE_LOCAL, 0).jump("spin");
  Event e = Event::from_script(Script::parse(w.build()).value(), info(), {}, {});
  World world;
  lumo::formats::sb2::Variables game;
  for (auto _ : state) {
    if (!e.update(world, game, false, false)) state.SkipWithError("step failed");
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(static_cast<std::uint64_t>(state.iterations()) * STEP_BUDGET));
}
BENCHMARK(SceneScriptSteps)->Unit(benchmark::kMillisecond);

// One step of a scene with 12 walking actors and a script that polls them.
void SceneStep(benchmark::State& state) {
  lumo::test::Sb2Writer w;
  w.section(1, "cast");
  w.function("cast", 1);
  for (int k = 0; k < 12; ++k) w.push_int(202).push_int(k).push_int(0).push_int(2).engine(4);
  w.label("again");
  for (int k = 0; k < 12; ++k) {
    w.push_int(207).push_int(k).push_float(static_cast<float>(k)).push_float(0).push_float(4).push_int(60).engine(6);
    w.push_int(204).push_int(k).push_ref(SCOPE_LOCAL, 0).engine(3);
  }
  w.yield().jump("again");
  const Script script = Script::parse(w.build()).value();
  Event e = Event::from_script(script, info(), {}, {});
  World world;
  lumo::formats::sb2::Variables game;
  std::uint64_t steps = 0;
  for (auto _ : state) {
    // A scene that never ends is stopped after half an hour of steps: start
    // it again well before.
    if (++steps % 10'000 == 0) {
      state.PauseTiming();
      e = Event::from_script(script, info(), {}, {});
      state.ResumeTiming();
    }
    if (!e.update(world, game, false, false)) state.SkipWithError("step failed");
    for (auto& [n, a] : e.stage.actors) {
      if (a.moves.size() > 64) a.moves.clear();
    }
  }
}
BENCHMARK(SceneStep)->Unit(benchmark::kMicrosecond);

// The first match among 2,000 records, the match being the last.
void TriggerFind(benchmark::State& state) {
  Triggers t;
  for (int k = 0; k < 2000; ++k)
    t.records.push_back({k == 1999 ? 5 : 4, stage(1, 0), stage(9, 0), kind::EVERY_FRAME, {{0, 7, {}}, {119, 3, {}}}});
  Progress p = Progress::make({2, 0, 0, false});
  p.global.insert(7);
  Context ctx;
  ctx.map = 5;
  for (auto _ : state) benchmark::DoNotOptimize(t.find(kind::EVERY_FRAME, ctx, p, Ask::Query));
}
BENCHMARK(TriggerFind)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// One scene frame as the field runs it: a step of a scene whose models walk
// while the script polls them, then the models posed between the two steps
// and written into their meshes. Arguments: models, triangles of each.
void SceneFrame(benchmark::State& state) {
  const auto models = static_cast<int>(state.range(0));
  const auto triangles = static_cast<std::size_t>(state.range(1));
  lumo::test::TempDir dir;
  const auto still = [] {
    lumo::test::Bca0Desc d{.name = "stand", .frames = 30};
    for (std::uint32_t k = 0; k < 20; ++k) d.records.push_back({.flags = k << 24 | 0x4 | 0x80 | 0x400});
    return lumo::test::bca0_file({d});
  };
  lumo::test::write_assets(
      dir / "assets", lumo::test::AssetMode::Folder,
      {{"data/chara_sub/s001.chr/s001.nsbmd", lumo::test::bmd0_file({lumo::test::skinned_model(20, triangles)})},
       {"data/chara_sub/s001.chr/stand.nsbca", still()}});
  const lumo::Assets assets = lumo::Assets::open_root(dir / "assets", dir / "mods").value();
  lumo::testing::FakeGpu gpu;
  lumo::gfx::Textures textures;
  PuppetCache cache;
  PuppetLoader loader{assets, gpu, textures, cache};

  lumo::test::Sb2Writer w;
  w.section(1, "cast");
  w.function("cast", 1);
  for (int k = 0; k < models; ++k) {
    w.push_int(566).push_int(2).push_str("chara_sub/s001.chr").push_int(k).engine(4);
    w.push_int(206).push_int(k).push_float(static_cast<float>(k)).push_float(0).push_float(0).engine(5);
    w.push_int(210).push_int(k).push_str("stand").push_int(0).engine(4);
  }
  w.label("again");
  for (int k = 0; k < models; ++k) {
    w.push_int(207).push_int(k).push_float(static_cast<float>(k)).push_float(0).push_float(4).push_int(60).engine(6);
    w.push_int(204).push_int(k).push_ref(SCOPE_LOCAL, 0).engine(3);
  }
  w.yield().jump("again");
  const Script script = Script::parse(w.build()).value();
  Event e = Event::from_script(script, info(), {}, {});
  World world;
  world.assets = &assets;
  world.puppets = &loader;
  lumo::formats::sb2::Variables game;
  SceneMeshes meshes;
  std::uint64_t steps = 0;
  for (auto _ : state) {
    if (++steps % 10'000 == 0) {
      state.PauseTiming();
      e = Event::from_script(script, info(), {}, {});
      state.ResumeTiming();
    }
    if (!e.update(world, game, false, false)) state.SkipWithError("step failed");
    for (auto& [n, a] : e.stage.actors) {
      if (a.moves.size() > 64) a.moves.clear();
    }
    meshes.update(gpu, pose_actors(e.stage, 1.0F, 0.5F));
  }
  if (meshes.shown() != static_cast<std::size_t>(2 * models)) state.SkipWithError("the models were not posed");
}
// A typical scene (goal: 0.5 ms a frame), and 12 large models (goal: 5 ms).
BENCHMARK(SceneFrame)->Args({4, 300})->Args({12, 1000})->Unit(benchmark::kMicrosecond);

}  // namespace
