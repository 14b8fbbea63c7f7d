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
#include "runtime/session/audio_out.hpp"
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

// The session's sound output, which tells when the session begins to close:
// the run ends with the frame it captures, so that moment is the end of the
// first frame.
class ClosingMark final : public session::AudioOut {
 public:
  ClosingMark(std::unique_ptr<session::AudioOut> inner, Clock::time_point& at) : inner_(std::move(inner)), at_(at) {}
  ~ClosingMark() override { at_ = Clock::now(); }
  void update(float dt) override { inner_->update(dt); }
  void play_music(std::uint32_t track) override { inner_->play_music(track); }
  void stop_music(std::uint32_t fade) override { inner_->stop_music(fade); }
  std::optional<std::uint32_t> music_track() const override { return inner_->music_track(); }
  void play_fanfare(std::uint32_t track) override { inner_->play_fanfare(track); }
  void replace_music(std::uint32_t track) override { inner_->replace_music(track); }
  void set_pending(std::optional<std::uint32_t> track) override { inner_->set_pending(track); }
  void replace_tracks(std::uint32_t track) override { inner_->replace_tracks(track); }
  void play_second_track(std::optional<std::uint32_t> track, bool lost) override {
    inner_->play_second_track(track, lost);
  }
  std::optional<session::SoundHandle> play_sound(std::uint8_t bank, std::uint32_t archive,
                                                 std::uint32_t index) override {
    return inner_->play_sound(bank, archive, index);
  }
  void fade_effects(std::uint32_t fade) override { inner_->fade_effects(fade); }
  void fade_effect(session::SoundHandle handle, std::uint32_t fade) override { inner_->fade_effect(handle, fade); }
  session::Fader& scene_volume() override { return inner_->scene_volume(); }
  session::Fader& music_factor() override { return inner_->music_factor(); }
  void set_lock(bool on) override { inner_->set_lock(on); }
  void apply_volume(std::uint32_t step) override { inner_->apply_volume(step); }

 private:
  std::unique_ptr<session::AudioOut> inner_;
  Clock::time_point& at_;
};

// The game started straight on its title (no launcher) over the sample
// cartridge's pack: window, GL context, renderer, the asset store, the
// session (font, pictures, sound output) and its first frame, drawn and read
// back for its capture. The time is up to the end of that frame (when the
// session begins to close; the capture's file is written meanwhile, see
// Gfx's capture_behind); "whole_run_ms" is the whole run, its closing (the
// capture's file, the sound device, the GL context) included.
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
  platform::LoopServices services = platform::game_services();
  Clock::time_point closing;
  const auto session_services = services.session_services;
  services.session_services = [&closing, session_services] {
    auto sv = session_services();
    const auto open_audio = sv.open_audio;
    sv.open_audio = [&closing, open_audio](const Assets& assets) -> std::unique_ptr<session::AudioOut> {
      auto inner = open_audio(assets);
      if (!inner) return nullptr;
      return std::make_unique<ClosingMark>(std::move(inner), closing);
    };
    return sv;
  };
  double whole = 0.0;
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
    closing = {};
    if (auto r = platform::run(o, std::make_shared<app::Desktop>(), services); !r) {
      state.SkipWithError(r.error().to_string().c_str());
      return;
    }
    const auto end = Clock::now();
    if (closing == Clock::time_point{}) {
      state.SkipWithError("the session had no sound output");
      return;
    }
    whole += std::chrono::duration<double>(end - start).count();
    state.SetIterationTime(std::chrono::duration<double>(closing - start).count());
  }
  state.counters["whole_run_ms"] = 1e3 * whole / static_cast<double>(state.iterations());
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
