// The frame loop in process, with a fake launcher: its codes, the timed
// inputs that count again from the game's start, and its errors.
#include "platform/app_loop.hpp"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include "config/language.hpp"
#include "config/language_mod.hpp"
#include "config/settings.hpp"
#include "core/file.hpp"
#include "extract/extract.hpp"
#include "platform/launcher_screen_view.hpp"
#include "platform/launcher_window.hpp"
#include "platform/session_audio.hpp"
#include "runtime/gfx/capture.hpp"
#include "runtime/text/font.hpp"
#include "support/recording_reporter.hpp"
#include "support/sample_rom.hpp"
#include "support/temp_dir.hpp"

namespace lumo::platform {
namespace {

namespace fs = std::filesystem;

// A launcher that answers a scripted code on each frame, then stays.
struct Script {
  std::vector<LauncherRequest> opened;
  std::vector<std::vector<std::uint8_t>> codes;  // per opening
  std::size_t frames = 0;
};

class FakeLauncher final : public LauncherView {
 public:
  FakeLauncher(Script& script, std::vector<std::uint8_t> codes) : script_(script), codes_(std::move(codes)) {}
  void handle_event(const void*) override {}
  core::Result<std::uint8_t> frame(Gfx& gfx, float, std::span<const input::Action>) override {
    ++script_.frames;
    gfx::Frame f;
    f.clear = {0.08, 0.08, 0.1};
    if (auto r = gfx.render(f); !r) return std::unexpected(r.error());
    return next_ < codes_.size() ? codes_[next_++] : LAUNCHER_STAY;
  }

 private:
  Script& script_;
  std::vector<std::uint8_t> codes_;
  std::size_t next_ = 0;
};

LoopServices scripted(Script& script) {
  LoopServices s = game_services();
  s.open_launcher = [&script](Gfx&, const LauncherRequest& request,
                              std::shared_ptr<app::PlatformServices>) -> core::Result<std::unique_ptr<LauncherView>> {
    const std::size_t i = script.opened.size();
    script.opened.push_back(request);
    if (i >= script.codes.size()) return std::unexpected(core::Error("lanceur : pas de page"));
    return std::make_unique<FakeLauncher>(script, script.codes[i]);
  };
  return s;
}

// Every run in a game folder of its own (saves/, settings), with the sample
// cartridge extracted into it.
class AppLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    before_ = fs::current_path();
    fs::current_path(dir_.path());
    // Entering the game resizes the window as the settings say: keep it small.
    config::Settings settings;
    settings.width = 320;
    settings.height = 240;
    ASSERT_TRUE(settings.save());
    test::RecordingReporter report;
    ASSERT_TRUE(extract::extract_rom(test::sample_rom_with_tables(), "build/extracted",
                                     {.unpack = true, .pack = true, .raw_fs = false}, report));
  }
  void TearDown() override { fs::current_path(before_); }

  app::RunOptions options() const {
    app::RunOptions o;
    o.assets = dir_ / "build/extracted/assets";
    o.width = 320;
    o.height = 240;
    return o;
  }
  core::Result<void> run(app::RunOptions o, Script& script) {
    return platform::run(std::move(o), std::make_shared<app::Desktop>(), scripted(script));
  }

  test::TempDir dir_;
  fs::path before_;
};

// The font the launcher screen and the game draw with is the one the active
// translation pack names, read and parsed as a TrueType font, in place of
// the game's bitmap font which lacks the pack's letters.
TEST_F(AppLoop, ATranslationPacksFontIsTheOneTheGameDraws) {
  const fs::path dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  if (!fs::exists(dejavu)) GTEST_SKIP() << "no DejaVu font";
  fs::create_directories("mods/lang/pt");
  fs::copy_file(dejavu, "mods/lang/pt/DejaVuSans.ttf");
  ASSERT_TRUE(core::write_file("mods/lang/pt/language.json",
                               std::string_view(R"({"name": "Português", "base": "en", "font": "DejaVuSans.ttf"})")));
  const auto assets = Assets::create("build/extracted/assets");
  ASSERT_TRUE(assets) << assets.error().to_string();
  const auto load = game_services().session_services().load_font;
  config::current_language();
  auto font = load(*assets, config::FontChoice::Game);
  ASSERT_TRUE(font) << font.error().to_string();
  EXPECT_TRUE((*font)->is_bitmap()) << "the sample's own font without the pack";
  config::apply_language(config::Language::pack("pt"));
  font = load(*assets, config::FontChoice::Game);
  ASSERT_TRUE(font) << font.error().to_string();
  EXPECT_FALSE((*font)->is_bitmap()) << "the pack's TrueType font";
  EXPECT_GT((*font)->width("ç", 16.0f), 0.0f);
  // A pack whose font file is missing says so and draws in the game's font.
  fs::create_directories("mods/lang/gone");
  ASSERT_TRUE(core::write_file("mods/lang/gone/language.json",
                               std::string_view(R"({"name": "Perdu", "base": "fr", "font": "none.ttf"})")));
  config::apply_language(config::Language::pack("gone"));
  testing::internal::CaptureStderr();
  font = load(*assets, config::FontChoice::Game);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "police de la langue mods/lang/gone/none.ttf : fichier ou dossier introuvable\n");
  ASSERT_TRUE(font) << font.error().to_string();
  EXPECT_TRUE((*font)->is_bitmap());
  config::apply_language(std::nullopt);
}

// A game whose font cannot be loaded does not start: the run ends with the
// loader's error, said on the error output.
TEST_F(AppLoop, NoSystemFontEndsTheRunWithTheFontsError) {
  Script script;
  script.codes = {{1}};
  LoopServices services = scripted(script);
  services.session_services = [] {
    auto sv = game_services().session_services();
    sv.load_font = [](const Assets& assets, config::FontChoice) -> core::Result<std::unique_ptr<gfx::Font>> {
      text::FontSources sources = text::FontSources::of_run(false);
      sources.system_fonts = {"no-such-font.ttf"};
      LUMO_TRY_ASSIGN(auto font, text::Font::load(assets, sources));
      return std::make_unique<text::Font>(std::move(font));
    };
    return sv;
  };
  testing::internal::CaptureStderr();
  const auto r = platform::run(options(), std::make_shared<app::Desktop>(), services);
  const std::string said = testing::internal::GetCapturedStderr();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().to_string(), "aucune police système trouvée");
  EXPECT_NE(said.find("erreur : aucune police système trouvée\n"), std::string::npos) << said;
}

TEST_F(AppLoop, CodeEightReopensTheImportPageAndNineEndsTheProgram) {
  Script script;
  script.codes = {{LAUNCHER_STAY, LAUNCHER_STAY_TOO, LAUNCHER_IMPORT}, {LAUNCHER_QUIT}};
  const auto o = options();
  ASSERT_TRUE(run(o, script));
  ASSERT_EQ(script.opened.size(), 2u);
  EXPECT_FALSE(script.opened[0].import);
  EXPECT_TRUE(script.opened[1].import);
  EXPECT_EQ(script.opened[1].folder, o.assets);
  EXPECT_EQ(script.frames, 4u);
}

TEST_F(AppLoop, QuittingBeforeTheCaptureOrALauncherErrorFails) {
  Script quits;
  quits.codes = {{LAUNCHER_QUIT}};
  auto o = options();
  o.screenshot = dir_ / "never.png";
  auto r = run(o, quits);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().to_string().find("non faite"), std::string::npos) << r.error().to_string();
  EXPECT_FALSE(fs::exists(dir_ / "never.png"));

  Script broken;  // code 8, then no page to open
  broken.codes = {{LAUNCHER_IMPORT}};
  r = run(options(), broken);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().to_string(), "lanceur : pas de page");
}

TEST_F(AppLoop, TimedInputsCountFromTheGameStartAfterTheLauncher) {
  // 60 launcher frames, then the title: a Confirm at 80 comes on the game's
  // frame 20 and opens the title menu; one at 20 is dropped. (A launcher
  // that lasted the run's 90 frames would take the capture itself.)
  const auto shot = [&](std::vector<app::Press> presses, const char* name, std::uint8_t start) {
    Script script;
    script.codes = {std::vector<std::uint8_t>(59, LAUNCHER_STAY)};
    script.codes[0].push_back(start);
    auto o = options();
    o.presses = std::move(presses);
    o.screenshot = dir_ / name;
    o.frames = 90;
    EXPECT_TRUE(run(o, script));
    auto png = gfx::read_png(dir_ / name);
    EXPECT_TRUE(png);
    return png ? *png : gfx::Image{};
  };
  const auto late = shot({{80, 4}}, "late.png", 1);
  const auto early = shot({{20, 4}}, "early.png", 1);
  const auto title = shot({}, "title.png", 1);
  const auto menu = shot({}, "menu.png", 2);
  EXPECT_EQ(early, title);
  EXPECT_EQ(late, menu);
  EXPECT_NE(late, title);
}

// The real launcher window, given the player's drop of an image after its
// first frame. The loop's launcher frame then waits inside, drawing the
// window's frames, until the launcher answers: the run's frames count from
// the game's start, however long the import takes.
class DroppingLauncher final : public LauncherView {
 public:
  // `first_code`: where the code of the window's first frame goes.
  DroppingLauncher(std::unique_ptr<LauncherView> inner, fs::path image, std::uint8_t& first_code)
      : inner_(std::move(inner)), image_(std::move(image)), first_code_(first_code) {}
  void handle_event(const void* e) override { inner_->handle_event(e); }
  core::Result<std::uint8_t> frame(Gfx& gfx, float dt, std::span<const input::Action> presses) override {
    auto code = inner_->frame(gfx, dt, presses);
    if (!code) return code;
    first_code_ = *code;
    SDL_Event drop{};
    drop.type = SDL_DROPFILE;
    drop.drop.file = SDL_strdup(image_.c_str());
    inner_->handle_event(&drop);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (*code == LAUNCHER_STAY && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      code = inner_->frame(gfx, dt, presses);
      if (!code) return code;
    }
    return *code == LAUNCHER_STAY ? LAUNCHER_QUIT : *code;  // no answer: the run fails
  }

 private:
  std::unique_ptr<LauncherView> inner_;
  fs::path image_;
  std::uint8_t& first_code_;
};

TEST_F(AppLoop, TheLauncherWindowImportsADroppedImageAndTheScreenOpensOnItsWelcomePage) {
  const fs::path image = dir_ / "sample.nds";
  ASSERT_TRUE(core::write_file(image, test::sample_rom_with_tables()));
  const fs::path fresh = dir_ / "fresh/extracted";
  ASSERT_FALSE(config::has_extracted_data(fresh / "assets"));

  auto o = options();
  o.assets = fresh / "assets";
  o.scene = 1;  // "--scene title --launcher"
  o.screenshot = dir_ / "imported.png";
  LoopServices s = game_services();
  std::vector<LauncherRequest> opened;
  std::uint8_t first_code = 0;
  const OpenLauncher dropping =
      [&](Gfx& gfx, const LauncherRequest& request,
          std::shared_ptr<app::PlatformServices> platform) -> core::Result<std::unique_ptr<LauncherView>> {
    auto inner = window_launcher()(gfx, request, std::move(platform));
    if (!inner) return std::unexpected(inner.error());
    return std::make_unique<DroppingLauncher>(std::move(*inner), image, first_code);
  };
  const OpenLauncher screen = screen_launcher(dropping);
  s.open_launcher = [&](Gfx& gfx, const LauncherRequest& request, std::shared_ptr<app::PlatformServices> platform) {
    opened.push_back(request);
    return screen(gfx, request, std::move(platform));
  };
  ASSERT_TRUE(platform::run(o, std::make_shared<app::Desktop>(), s));
  // The import window, then the launcher screen on its welcome page.
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_FALSE(opened[0].import);
  EXPECT_FALSE(opened[0].welcome);
  EXPECT_EQ(opened[0].scene, 1);
  EXPECT_FALSE(opened[1].import);
  EXPECT_TRUE(opened[1].welcome);
  EXPECT_EQ(first_code, LAUNCHER_STAY);  // the import page waits for an image
  // One pack and its manifest.
  EXPECT_TRUE(fs::is_regular_file(fresh / "assets.pak"));
  EXPECT_TRUE(fs::is_regular_file(fresh / "manifest.json"));
  EXPECT_TRUE(config::has_extracted_data(fresh / "assets"));

  // The capture is the launcher screen's, not the game's title.
  auto direct = options();
  direct.launcher = false;
  direct.scene = 1;
  direct.screenshot = dir_ / "direct.png";
  Script none;
  ASSERT_TRUE(run(direct, none));
  const auto imported = gfx::read_png(dir_ / "imported.png");
  const auto title = gfx::read_png(dir_ / "direct.png");
  ASSERT_TRUE(imported);
  ASSERT_TRUE(title);
  EXPECT_NE(*imported, *title);
}

// A launcher whose frame signals the program itself, then never ends on its
// own (a bounded minute, as a stuck frame): only the program's answer to
// the signals ends it, in a process of its own.
class SignalledLauncher final : public LauncherView {
 public:
  explicit SignalledLauncher(std::vector<int> signals) : signals_(std::move(signals)) {}
  void handle_event(const void*) override {}
  core::Result<std::uint8_t> frame(Gfx&, float, std::span<const input::Action>) override {
    for (const int sig : signals_) ::kill(::getpid(), sig);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return LAUNCHER_QUIT;
  }

 private:
  std::vector<int> signals_;
};

LoopServices signalled(std::vector<int> signals) {
  LoopServices s = game_services();
  s.open_launcher = [signals](Gfx&, const LauncherRequest&,
                              std::shared_ptr<app::PlatformServices>) -> core::Result<std::unique_ptr<LauncherView>> {
    return std::make_unique<SignalledLauncher>(signals);
  };
  return s;
}

// SIGTERM asks the loop to end after the frame under way; a second signal
// ends a frame that does not end at once, and so does the grace time after
// the first one alone.
TEST_F(AppLoop, SignalsEndAProgramStuckInAFrame) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto stuck = [this](std::vector<int> signals) {
    const auto r = platform::run(options(), std::make_shared<app::Desktop>(), signalled(std::move(signals)));
    std::_Exit(r ? 0 : 1);
  };
  EXPECT_EXIT(stuck({SIGTERM, SIGINT}), ::testing::KilledBySignal(SIGINT), "lumo : arrêt immédiat");
  EXPECT_EXIT(stuck({SIGINT, SIGTERM}), ::testing::KilledBySignal(SIGTERM), "lumo : arrêt immédiat");
  EXPECT_EXIT(stuck({SIGTERM}), ::testing::KilledBySignal(SIGTERM), "lumo : arrêt immédiat");
}

// Between frames one signal is a quit: the loop ends cleanly, and the
// program's signals are its own again.
TEST_F(AppLoop, ASignalBetweenFramesEndsTheLoopCleanly) {
  Script script;
  script.codes = {{LAUNCHER_STAY}};
  LoopServices s = scripted(script);
  const OpenLauncher inner = s.open_launcher;
  s.open_launcher = [inner](Gfx& gfx, const LauncherRequest& request, std::shared_ptr<app::PlatformServices> platform) {
    ::raise(SIGTERM);
    return inner(gfx, request, std::move(platform));
  };
  struct sigaction before {};
  ASSERT_EQ(::sigaction(SIGTERM, nullptr, &before), 0);
  ASSERT_TRUE(platform::run(options(), std::make_shared<app::Desktop>(), s));
  EXPECT_EQ(script.frames, 0u) << "no frame after the quit";
  struct sigaction after {};
  ASSERT_EQ(::sigaction(SIGTERM, nullptr, &after), 0);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

TEST_F(AppLoop, MoviesPlayThroughTheSessionsSoundDevice) {
  auto assets = Assets::create(dir_ / "build/extracted/assets");
  ASSERT_TRUE(assets) << assets.error().to_string();
  SoundShare share;
  {
    auto audio = open_session_audio(*assets, &share);
    if (audio == nullptr) GTEST_SKIP() << "no sound device";
    ASSERT_NE(share.mixer, nullptr);
    audio->apply_volume(4);
    const movie::MovieSound sound = share.movie_sound();
    EXPECT_EQ(sound.output, share.mixer);
    EXPECT_EQ(sound.volume_step, 4u);
  }
  // The device is gone: a movie opened now would be silent, not dangling.
  EXPECT_EQ(share.movie_sound().output, nullptr);
}

}  // namespace
}  // namespace lumo::platform
