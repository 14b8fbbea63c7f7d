// The launcher screen's journal page with the longest name a journal can
// hold, drawn with the TrueType font the game falls back on: what one frame
// costs, and what fitting a long text costs as its length grows (the cost is
// that of the part drawn, not of the text).
#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "config/settings.hpp"
#include "core/file.hpp"
#include "extract/extract.hpp"
#include "runtime/gfx/canvas.hpp"
#include "runtime/launcher_screen/launcher_screen.hpp"
#include "runtime/save/save.hpp"
#include "runtime/text/font.hpp"
#include "support/fake_gpu.hpp"
#include "support/fake_platform.hpp"
#include "support/recording_reporter.hpp"
#include "support/sample_rom.hpp"
#include "support/save_fixture.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using namespace lumo;

constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

std::unique_ptr<text::Font> truetype() {
  auto bytes = core::read_file(kDejaVu);
  if (!bytes) return nullptr;
  auto ttf = text::TrueType::parse(std::move(*bytes));
  if (!ttf) return nullptr;
  return std::make_unique<text::Font>(text::Font::of(std::nullopt, std::move(*ttf)));
}

// Every slot holds a journal whose name is a megabyte long.
void BM_JournalPageWithAMegabyteName(benchmark::State& state) {
  test::TempDir dir;
  const fs::path before = fs::current_path();
  fs::current_path(dir.path());
  test::RecordingReporter report;
  if (!extract::extract_rom(test::sample_rom_with_tables(), "extracted", {.unpack = true, .pack = true}, report)) {
    state.SkipWithError("extraction");
    fs::current_path(before);
    return;
  }
  config::Settings settings;
  settings.auto_update = false;  // no release check from a benchmark
  (void)core::write_file(config::SETTINGS_PATH, settings.to_text());
  save::SaveData saved = test::full_save();
  saved.name = std::string(1'000'000, 'n');
  for (std::uint8_t n = 1; n <= 9; ++n) (void)core::write_file(save::path_of(n), save::serialize(saved));
  testing::FakeGpu gpu;
  gpu.surface = {1280, 960};
  launcher_screen::ScreenServices services;
  services.load_font = [](const Assets&, config::FontChoice) -> core::Result<std::unique_ptr<gfx::Font>> {
    auto font = truetype();
    if (!font) return std::unexpected(core::Error("police"));
    return std::unique_ptr<gfx::Font>(std::move(font));
  };
  services.platform = std::make_shared<test::FakePlatform>();
  services.now = [] { return std::int64_t{11 * 3600}; };
  auto screen = launcher_screen::LauncherScreen::create(gpu, "extracted/assets", services, false);
  if (!screen) {
    state.SkipWithError(screen.error().to_string().c_str());
    fs::current_path(before);
    return;
  }
  launcher_screen::PointerState pointer;
  for (auto _ : state) {
    input::Input in{input::Bindings{}};
    benchmark::DoNotOptimize((*screen)->events(gpu, in, {}, pointer, 1.0f / 30.0f));
  }
  screen->reset();
  fs::current_path(before);
}
BENCHMARK(BM_JournalPageWithAMegabyteName)->Unit(benchmark::kMicrosecond);

// A text of range(0) letters fitted into a slot row's width.
void BM_FitALongText(benchmark::State& state) {
  const auto font = truetype();
  if (!font) {
    state.SkipWithError("police");
    return;
  }
  testing::FakeGpu gpu;
  gfx::Textures textures;
  gfx::WindowSkin skin;
  gfx::Sprites sprites;
  gfx::Canvas canvas(sprites, gpu, *font, textures, skin, 2.0f);
  const std::string text(static_cast<std::size_t>(state.range(0)), 'n');
  for (auto _ : state) {
    sprites.clear();
    canvas.text_fitted(text, 10, 10, 180, 1, {255, 255, 255});
    benchmark::DoNotOptimize(sprites.data());
  }
}
BENCHMARK(BM_FitALongText)->Arg(16)->Arg(1000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

}  // namespace
