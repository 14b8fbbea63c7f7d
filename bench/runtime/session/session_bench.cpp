// One frame of the game session on its title menu with the volume shown:
// the update, then the drawing of the sprite list with every text cached.
#include <memory>

#include <benchmark/benchmark.h>

#include "runtime/session/game_session.hpp"
#include "support/asset_tree.hpp"
#include "support/fake_font.hpp"
#include "support/fake_gpu.hpp"
#include "support/fake_session.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace session = lumo::session;

// Builds one session over fake services and a one-file asset folder, then times an update followed
// by a draw on that same session. State carries over between iterations, so volume_shown is set
// again before each update to start every frame from the same value. If the assets or the session
// cannot be made, the benchmark is skipped with the error's text.
void BM_TitleMenuFrame(benchmark::State& state) {
  lumo::test::TempDir dir;
  lumo::test::write_assets(dir / "assets", lumo::test::AssetMode::Folder, {{"data/none.bin", {0}}});
  auto assets = lumo::Assets::open_root(dir / "assets", dir / "mods");
  if (!assets) {
    state.SkipWithError(assets.error().to_string().c_str());
    return;
  }
  session::SessionServices services;
  // The written return type lets the FakeFont pointer convert to a Result holding a Font pointer;
  // deduction would give unique_ptr<FakeFont>.
  services.load_font = [](const lumo::Assets&,
                          lumo::config::FontChoice) -> lumo::core::Result<std::unique_ptr<lumo::gfx::Font>> {
    return std::make_unique<lumo::testing::FakeFont>();
  };
  services.open_audio = [](const lumo::Assets&) { return std::make_unique<lumo::testing::FakeAudio>(); };
  services.journal = std::make_shared<lumo::testing::FakeJournal>();
  services.volume = std::make_shared<lumo::testing::FakeVolume>();
  services.report = [](std::string_view) {};
  lumo::testing::FakeGpu gpu;
  // assets and services are moved from here, so neither may be used below this call.
  auto s = session::GameSession::create(gpu, std::move(*assets), 2, std::move(services));
  if (!s) {
    state.SkipWithError(s.error().to_string().c_str());
    return;
  }
  lumo::input::Input input{lumo::input::Bindings{}};
  (*s)->question = session::Question::First;
  for (auto _ : state) {
    (*s)->volume_shown = 2.0f;
    input.poll_gamepads();
    benchmark::DoNotOptimize((*s)->update(gpu, input, 1.0f / 60.0f));
    input.end_frame();
    const lumo::gfx::Frame frame = (*s)->draw(gpu, {});
    // Handing over the data pointer keeps the compiler from dropping the draw as unused.
    benchmark::DoNotOptimize(frame.sprites.data());
  }
}
BENCHMARK(BM_TitleMenuFrame);

}  // namespace
