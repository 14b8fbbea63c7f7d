// The window's frame loop: from the program's start to its first drawn
// launcher frame, and to the game's first title frame, (window, GL context, renderer, the launcher window with its
// GUI and fonts; its CPU time is the whole process's, the software
// renderer's threads among it, with the machine's load beside it), and the
// CPU cost of
// one game frame on the title without the GPU's own work (touch pad, gamepad
// poll, timed inputs, session update and drawing into the sprite list).
#include <array>
#include <chrono>
#include <cstdlib>
#include <memory>

#include <benchmark/benchmark.h>

#include "extract/extract.hpp"
#include "platform/app_loop.hpp"
#include "platform/launcher_window.hpp"
#include "runtime/app/frame_driver.hpp"
#include "runtime/input/touch_pad.hpp"
#include "runtime/session/game_session.hpp"
#include "support/fake_gpu.hpp"
#include "support/recording_reporter.hpp"
#include "support/sample_rom.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace lumo;

// Without a display, the window opens offscreen.
void use_offscreen_without_display() {
  if (std::getenv("DISPLAY") == nullptr && std::getenv("SDL_VIDEODRIVER") == nullptr)
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
}

// The launcher window's first frame (the import page, as there are no game
// files), then the end of the run.
class FirstFrame final : public platform::LauncherView {
 public:
  FirstFrame(std::unique_ptr<platform::LauncherView> window, Clock::time_point& at)
      : window_(std::move(window)), at_(at) {}
  void handle_event(const void* e) override { window_->handle_event(e); }
  core::Result<std::uint8_t> frame(platform::Gfx& gfx, float dt, std::span<const input::Action> presses) override {
    if (auto r = window_->frame(gfx, dt, presses); !r) return r;
    at_ = Clock::now();
    return platform::LAUNCHER_QUIT;
  }

 private:
  std::unique_ptr<platform::LauncherView> window_;
  Clock::time_point& at_;
};

void BM_StartupToFirstLauncherFrame(benchmark::State& state) {
  use_offscreen_without_display();
  test::TempDir dir;
  Clock::time_point drawn;
  platform::LoopServices services = platform::game_services();
  services.open_launcher =
      [&drawn](platform::Gfx& gfx, const platform::LauncherRequest& request,
               std::shared_ptr<app::PlatformServices> p) -> core::Result<std::unique_ptr<platform::LauncherView>> {
    auto window = platform::window_launcher()(gfx, request, std::move(p));
    if (!window) return std::unexpected(window.error());
    return std::make_unique<FirstFrame>(std::move(*window), drawn);
  };
  for (auto _ : state) {
    app::RunOptions o;
    o.assets = dir / "build/extracted/assets";
    o.width = 1280;
    o.height = 960;
    const auto start = Clock::now();
    if (auto r = platform::run(o, std::make_shared<app::Desktop>(), services); !r) {
      state.SkipWithError(r.error().to_string().c_str());
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(drawn - start).count());
  }
  std::array<double, 1> load{};
  if (getloadavg(load.data(), 1) == 1) state.counters["load"] = load[0];
}
BENCHMARK(BM_StartupToFirstLauncherFrame)
    ->UseManualTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// The game started straight on its title (no launcher) over the sample
// cartridge's pack, until its first frame is drawn and captured: window, GL
// context, renderer, the asset store, the session (font, pictures, sound
// archives) and that frame, the picture read back and written among it.
void BM_StartupToFirstTitleFrame(benchmark::State& state) {
  use_offscreen_without_display();
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  test::TempDir dir;
  test::RecordingReporter report;
  if (auto r = extract::extract_rom(test::sample_rom(), dir / "extracted",
                                    {.unpack = true, .pack = true, .raw_fs = false}, report);
      !r) {
    state.SkipWithError(r.error().to_string().c_str());
    return;
  }
  const platform::LoopServices services = platform::game_services();
  for (auto _ : state) {
    app::RunOptions o;
    o.assets = dir / "extracted/assets";
    o.width = 1280;
    o.height = 960;
    o.launcher = false;
    o.scene = 1;
    o.screenshot = dir / "first.png";
    o.frames = 1;
    const auto start = Clock::now();
    if (auto r = platform::run(o, std::make_shared<app::Desktop>(), services); !r) {
      state.SkipWithError(r.error().to_string().c_str());
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
  std::array<double, 1> load{};
  if (getloadavg(load.data(), 1) == 1) state.counters["load"] = load[0];
}
BENCHMARK(BM_StartupToFirstTitleFrame)
    ->UseManualTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

void BM_TitleFrameLoopCpu(benchmark::State& state) {
  test::TempDir dir;
  test::RecordingReporter report;
  if (auto r = extract::extract_rom(test::sample_rom_with_tables(), dir / "extracted",
                                    {.unpack = true, .pack = true, .raw_fs = false}, report);
      !r) {
    state.SkipWithError(r.error().to_string().c_str());
    return;
  }
  auto assets = Assets::create(dir / "extracted/assets");
  if (!assets) {
    state.SkipWithError(assets.error().to_string().c_str());
    return;
  }
  auto services = platform::game_services().session_services();
  services.open_audio = [](const Assets&) { return std::unique_ptr<session::AudioOut>(); };
  testing::FakeGpu gpu;
  auto s = session::GameSession::create(gpu, std::move(*assets), 1, std::move(services));
  if (!s) {
    state.SkipWithError(s.error().to_string().c_str());
    return;
  }
  input::Input in{input::Bindings{}};
  input::TouchPad touch(config::TouchMode::Auto, false, false);
  app::RunOptions o;
  o.taps = {{1000000, 10, 10}};
  std::uint32_t n = 0;
  std::size_t sprites = 0;
  for (auto _ : state) {
    touch.set_screen_rect(std::nullopt);
    touch.feed(in);
    in.poll_gamepads();
    touch.hide_after(in.frame_keys(), in.frame_buttons(), in.pad_activity());
    app::feed_timed_inputs(o, ++n, {0, 0, 1280, 960}, in);
    benchmark::DoNotOptimize((*s)->update(gpu, in, 1.0f / 60.0f));
    touch.update(gpu, (*s)->textures, *(*s)->font, 1.0f);
    const gfx::Frame frame = (*s)->draw(gpu, touch.sprites());
    benchmark::DoNotOptimize(frame.sprites.data());
    sprites = frame.sprites.size();
    in.end_frame();
  }
  state.counters["sprites"] = static_cast<double>(sprites);
}
BENCHMARK(BM_TitleFrameLoopCpu)->Unit(benchmark::kMicrosecond);

}  // namespace
