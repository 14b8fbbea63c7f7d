// lumo-runtime in its window, run as a process on the sample cartridge, the
// way a script or CI runs it: offscreen video, silent audio.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/file.hpp"
#include "platform/app_loop.hpp"
#include "platform/relay_server.hpp"
#include "runtime/gfx/capture.hpp"
#include "runtime/launcher_screen/launcher_screen.hpp"
#include "runtime/session/services.hpp"
#include "support/compositor.hpp"
#include "support/fake_gpu.hpp"
#include "support/game_folder.hpp"
#include "support/pixels.hpp"
#include "support/program_run.hpp"
#include "support/sample_bone_scene.hpp"
#include "support/sample_rom.hpp"
#include "support/sample_tale_scene.hpp"
#include "support/sample_village.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using lumo::gfx::Image;

using lumo::test::Rgb;
using lumo::test::rgb_at;

bool near(Rgb a, Rgb b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// The mean difference of two pictures of one size, per channel, 0 to 255.
double mean_difference(const Image& a, const Image& b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.rgba.size(); ++i) sum += std::abs(int{a.rgba[i]} - int{b.rgba[i]});
  return a.rgba.empty() ? 0 : sum / static_cast<double>(a.rgba.size());
}

// A rectangle of pixels, x0 and y0 included, x1 and y1 not.
struct Area {
  std::uint32_t x0, y0, x1, y1;
};

// The largest mean difference of a 32 × 32 block, per channel; the blocks
// that meet `skip` are left out.
double worst_block_difference(const Image& a, const Image& b, Area skip = {0, 0, 0, 0}, Area skip_too = {0, 0, 0, 0}) {
  double worst = 0;
  for (std::uint32_t by = 0; by < a.height; by += 32) {
    for (std::uint32_t bx = 0; bx < a.width; bx += 32) {
      const auto skipped = [&](const Area& r) { return bx < r.x1 && bx + 32 > r.x0 && by < r.y1 && by + 32 > r.y0; };
      if (skipped(skip) || skipped(skip_too)) continue;
      double sum = 0;
      std::size_t n = 0;
      for (std::uint32_t y = by; y < std::min(by + 32, a.height); ++y) {
        for (std::uint32_t x = bx; x < std::min(bx + 32, a.width); ++x) {
          for (std::size_t c = 0; c < 3; ++c) {
            const std::size_t at = (std::size_t{y} * a.width + x) * 4 + c;
            sum += std::abs(int{a.rgba[at]} - int{b.rgba[at]});
            ++n;
          }
        }
      }
      worst = std::max(worst, n == 0 ? 0 : sum / static_cast<double>(n));
    }
  }
  return worst;
}

// A game folder of its own: the program beside its extracted sample
// cartridge (build/extracted, where it looks by default), its own saves/.
class LumoRuntimeWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    game_ = new lumo::test::GameFolder(LUMO_RUNTIME_PROGRAM);
    ASSERT_TRUE(game_->ready());
  }
  static void TearDownTestSuite() {
    delete game_;
    game_ = nullptr;
  }
  static const fs::path& dir() { return game_->dir(); }

  static lumo::test::ProgramOutcome run(const std::vector<std::string>& args, const std::string& env = "") {
    return game_->run(args, env);
  }
  // A screenshot run at 640 × 480; the picture, or an empty one after a failure.
  static Image shot(std::vector<std::string> args, const std::string& name, std::uint32_t frames,
                    const std::string& env = "") {
    args.insert(args.end(), {"--size", "640x480", "--frames", std::to_string(frames)});
    return game_->screenshot(args, name, env);
  }

  static lumo::test::GameFolder* game_;
};
lumo::test::GameFolder* LumoRuntimeWindow::game_ = nullptr;

TEST_F(LumoRuntimeWindow, TheTitleAtFrameThirtyMatchesItsGolden) {
  const Image title = shot({"--scene", "title"}, "title.png", 30);
  ASSERT_EQ(title.width, 640u);
  ASSERT_EQ(title.height, 480u);
  EXPECT_FALSE(std::all_of(title.rgba.begin(), title.rgba.end(), [&](std::uint8_t b) { return b == title.rgba[0]; }));
  // The golden, made of what the sample holds: both screens stacked at 1.25
  // handheld pixels a pixel (x 160 to 480) on the session's clear colour, the
  // top screen's sky of the hour, a yellow letter of its logo and its green hills,
  // the lower screen's brown checkers along its foot; tolerance 8 per channel
  // for the rasteriser.
  // The sky is the hour's: the title shows the day's, the evening's or the
  // night's pictures by the clock the program read a moment ago.
  const std::string_view sky = lumo::session::title_suffix(lumo::session::clock_title_hour().value_or(1));
  const Rgb top = sky.empty() ? Rgb{74, 140, 222} : sky == "1" ? Rgb{123, 70, 115} : Rgb{8, 16, 57};
  const struct {
    std::uint32_t x, y;
    Rgb rgb;
    int tolerance;
  } golden[] = {
      {170, 10, top, sky == "1" ? 12 : 8}, {208, 80, {255, 231, 99}, 8}, {290, 190, {82, 148, 66}, 8},
      {470, 470, {99, 82, 57}, 8},         {40, 240, {38, 41, 64}, 8},   {600, 20, {38, 41, 64}, 8},
      {150, 240, {38, 41, 64}, 8},         {490, 240, {38, 41, 64}, 8},
  };
  for (const auto& g : golden) {
    const Rgb got = rgb_at(title, g.x, g.y);
    EXPECT_TRUE(near(got, g.rgb, g.tolerance)) << g.x << "," << g.y << ": " << got.r << " " << got.g << " " << got.b;
  }
}

TEST_F(LumoRuntimeWindow, AConfirmGivenByKeysReachesTheTitleMenu) {
  const Image title = shot({"--scene", "title"}, "title90.png", 90);
  const Image confirmed = shot({"--scene", "title", "--keys", "20:confirm"}, "confirmed.png", 90);
  const Image menu = shot({"--scene", "menu"}, "menu.png", 90);
  ASSERT_EQ(confirmed.rgba.size(), menu.rgba.size());
  EXPECT_LT(mean_difference(confirmed, menu), 1.0);
  EXPECT_GT(mean_difference(title, menu), 1.0);
}

// The sample map from its spawn: the floor under the camera, and the top
// screen in the bottom-right corner with the map's minimap (grass around the
// stone floor, 0.95 opaque, its west edge clear of the counters' marks) and
// the hero's red marker at its middle.
TEST_F(LumoRuntimeWindow, TheFieldShowsTheSampleMapAndItsMinimap) {
  const Image field = shot({"--scene", "field"}, "field.png", 30);
  ASSERT_EQ(field.width, 640u);
  ASSERT_EQ(field.height, 480u);
  EXPECT_FALSE(std::all_of(field.rgba.begin(), field.rgba.end(), [&](std::uint8_t b) { return b == field.rgba[0]; }));
  const struct {
    std::uint32_t x, y;
    Rgb rgb;
  } probes[] = {
      {470, 400, {42, 162, 36}}, {580, 440, {37, 161, 24}}, {524, 395, {255, 0, 0}}, {300, 250, {198, 198, 198}}};
  for (const auto& p : probes) {
    const Rgb got = rgb_at(field, p.x, p.y);
    EXPECT_TRUE(near(got, p.rgb, 12)) << p.x << "," << p.y << ": " << got.r << " " << got.g << " " << got.b;
  }
  // The Map action hides the top screen.
  const Image hidden = shot({"--scene", "field", "--keys", "5:map"}, "field_map.png", 30);
  ASSERT_EQ(hidden.width, 640u);
  EXPECT_FALSE(near(rgb_at(hidden, 470, 400), {42, 162, 36}, 12));
  EXPECT_FALSE(near(rgb_at(hidden, 524, 395), {255, 0, 0}, 12));
}

// The sample's models on its map: the hero (his hair and trousers under the
// violet tint of the celestial race among humans) just
// ahead of the spawn in the middle of the floor, clear of the two characters
// (cyan) at (±1, 0, 1) beside it, on the floor's grey stones.
TEST_F(LumoRuntimeWindow, TheFieldShowsTheHeroAndTheCharactersWithTheirModels) {
  const Image field = shot({"--scene", "field"}, "field_models.png", 30);
  ASSERT_EQ(field.width, 640u);
  const struct {
    std::uint32_t x, y;
    Rgb rgb;
  } probes[] = {{320, 230, {152, 126, 191}}, {320, 262, {155, 133, 193}}, {238, 250, {0, 255, 255}},
                {401, 250, {0, 255, 255}},   {280, 250, {156, 156, 156}}, {360, 250, {198, 198, 198}}};
  for (const auto& p : probes) {
    const Rgb got = rgb_at(field, p.x, p.y);
    EXPECT_TRUE(near(got, p.rgb, 12)) << p.x << "," << p.y << ": " << got.r << " " << got.g << " " << got.b;
  }
}

// The centre of the pixels of one colour, and how many there are.
struct Blob {
  double x = 0, y = 0;
  std::size_t pixels = 0;
};
Blob blob_of(const Image& image, Rgb rgb) {
  Blob b;
  for (std::uint32_t y = 0; y < image.height; ++y)
    for (std::uint32_t x = 0; x < image.width; ++x)
      if (near(rgb_at(image, x, y), rgb, 24)) {
        b.x += x;
        b.y += y;
        ++b.pixels;
      }
  if (b.pixels > 0) {
    b.x /= static_cast<double>(b.pixels);
    b.y /= static_cast<double>(b.pixels);
  }
  return b;
}

// Scene 20 of the sample hangs the camera on two bones of the carrier, 9.7
// before it, and the blue piece on its hand, which its motion moves along x
// by about 0.032 a step: the piece is seen (the camera is the carrier's),
// and 30 steps later it stands about 87 pixels further right, at the same
// height and as large.
TEST_F(LumoRuntimeWindow, AScenePieceOnABoneMovesWithTheBone) {
  const auto& c = lumo::test::SAMPLE_PIECE_RGB;
  const Rgb blue{c[0], c[1], c[2]};
  const Image early = shot({"--scene", "field"}, "bone_early.png", 40, "LUMO_EVENT=20");
  const Image late = shot({"--scene", "field"}, "bone_late.png", 70, "LUMO_EVENT=20");
  const Blob a = blob_of(early, blue);
  const Blob b = blob_of(late, blue);
  ASSERT_GT(a.pixels, 100u) << "the piece in the carrier's camera";
  ASSERT_GT(b.pixels, 100u);
  EXPECT_NEAR(b.x - a.x, 87.0, 15.0) << a.x << " -> " << b.x;
  EXPECT_NEAR(b.y, a.y, 3.0);
  EXPECT_NEAR(static_cast<double>(b.pixels), static_cast<double>(a.pixels), 0.1 * static_cast<double>(a.pixels))
      << "the same piece, moved";
}

// Online play's lines stand centred under the place name: at 640 × 480 the
// first one's band covers about y 106 to 123. The pixels of `area` that are
// white text in `shot` and not in `plain`.
std::size_t new_white(const Image& shot, const Image& plain, Area area) {
  std::size_t n = 0;
  for (std::uint32_t y = area.y0; y < area.y1; ++y)
    for (std::uint32_t x = area.x0; x < area.x1; ++x)
      if (near(rgb_at(shot, x, y), {255, 255, 255}, 40) && !near(rgb_at(plain, x, y), {255, 255, 255}, 40)) ++n;
  return n;
}

// A room opened online from the field through a relay on the loopback: its
// code stands on the field for the player to give; without a relay, the
// refusal is a notice there.
TEST_F(LumoRuntimeWindow, TheFieldShowsTheOnlineRoomsCodeAndItsNotices) {
  auto relay = lumo::platform::RelayServer::start({});
  ASSERT_TRUE(relay) << relay.error().to_string();
  std::uint16_t closed_port = 0;
  {
    auto gone = lumo::platform::RelayServer::start({});
    ASSERT_TRUE(gone);
    closed_port = (*gone)->port();
  }
  const Area line{160, 100, 480, 126};
  const Image plain = shot({"--scene", "field"}, "online_plain.png", 90);
  const std::string host = fmt::format("LUMO_NET=remote-host LUMO_RELAY=ws://127.0.0.1:{}", (*relay)->port());
  const Image hosting = shot({"--scene", "field"}, "online_host.png", 90, host);
  const std::string lost = fmt::format("LUMO_NET=remote-host LUMO_RELAY=ws://127.0.0.1:{}", closed_port);
  const Image refused = shot({"--scene", "field"}, "online_refused.png", 90, lost);
  ASSERT_EQ(hosting.width, 640U);
  ASSERT_EQ(refused.width, 640U);
  EXPECT_GT(new_white(hosting, plain, line), 40U) << "the room's code";
  EXPECT_GT(new_white(refused, plain, line), 40U) << "the refusal";
  // Nothing else of the field moved for them.
  EXPECT_LT(worst_block_difference(hosting, plain, {96, 96, 544, 160}), 2.0);
}

TEST_F(LumoRuntimeWindow, ConfirmBeforeACharacterOpensTheMessageWindow) {
  // The hero starts in front of character 2; Confirm at frame 20 opens its
  // line. The window (51.2, 326.4, 537.6, 129.6) at 640 x 480 with u = 2: a
  // white frame around a dark fill, over the field and its minimap.
  const Image talk = shot({"--scene", "field", "--keys", "20:confirm"}, "talk.png", 70, "LUMO_POS=-1,0,0");
  ASSERT_EQ(talk.width, 640u);
  EXPECT_TRUE(near(rgb_at(talk, 52, 400), {255, 255, 255}, 12));
  EXPECT_TRUE(near(rgb_at(talk, 560, 440), {0, 0, 0}, 6));  // the fill: the black picture, tinted
  EXPECT_TRUE(near(rgb_at(talk, 470, 340), {0, 0, 0}, 6));  // the minimap is hidden
}

// The storyteller west of the start, reached by keys (up, then west until he
// stops the hero), tells his tale: Enter talks to him, then turns his first
// line. The screen fades to black and back on the tale's picture alone, under
// the message window, and the next fade darkens that picture; later the
// light comes back on the village without him.
TEST_F(LumoRuntimeWindow, TheStorytellersTaleShowsItsPictureAndHidesHim) {
  const std::string keys = "5-15:key:ArrowUp,21-53:key:ArrowLeft,60:confirm,90:confirm,120:confirm";
  const auto tale = [&](const std::string& name, std::uint32_t frames, const std::string& more = "") {
    return shot({"--scene", "field", "--keys", keys + more}, name, frames);
  };
  // The storyteller's amber, lit or not, where he stands at 640 × 480.
  const auto amber = [](const Image& image) {
    std::size_t n = 0;
    for (std::uint32_t y = 200; y < 300; ++y)
      for (std::uint32_t x = 190; x < 270; ++x)
        if (const Rgb c = rgb_at(image, x, y); c.r > 180 && c.g > 100 && c.g < 220 && c.b < 60) ++n;
    return n;
  };
  // The mean of the colour channels.
  const auto level = [](const Image& image) {
    double sum = 0;
    for (std::size_t i = 0; i < image.rgba.size(); ++i) sum += i % 4 == 3 ? 0 : image.rgba[i];
    return image.rgba.empty() ? 0.0 : sum * 4.0 / 3.0 / static_cast<double>(image.rgba.size());
  };
  const auto& sky = lumo::test::SAMPLE_TALE_SKY_RGB;
  const Image before = tale("tale_before.png", 58);
  const Image fading = tale("tale_fading.png", 128);
  const Image picture = tale("tale_picture.png", 150);
  const Image gone = tale("tale_gone.png", 290, ",180:confirm,210:confirm");
  // Eight steps into the fade that follows the second line: the picture is
  // still up, and the fade darkens it with the rest of the main screen.
  const Image dimmed = tale("tale_dimmed.png", 208, ",180:confirm,200:confirm");
  ASSERT_EQ(picture.width, 640U);
  ASSERT_EQ(gone.width, 640U);
  EXPECT_GT(amber(before), 500U) << "the storyteller before his tale";
  EXPECT_LT(level(fading), 0.8 * level(before))
      << level(fading) << " " << level(before) << "darker on the way to black";
  EXPECT_TRUE(near(rgb_at(picture, 320, 4), {sky[0], sky[1], sky[2]}, 12)) << "the picture's sky, alone";
  EXPECT_EQ(amber(picture), 0U) << "no village under the picture";
  EXPECT_TRUE(near(rgb_at(picture, 52, 400), {255, 255, 255}, 12)) << "the message window over it";
  // The moon, pale on the picture, at about half its light in the fade.
  const Rgb moon = rgb_at(picture, 470, 100);
  const Rgb dim_moon = rgb_at(dimmed, 470, 100);
  EXPECT_GT(moon.r, 220) << "the picture's moon";
  EXPECT_LT(dim_moon.r, 0.8 * moon.r) << "the fade darkens the picture";
  EXPECT_GT(dim_moon.r, 0.4 * moon.r) << "the picture still shows through";
  EXPECT_EQ(amber(gone), 0U) << "the storyteller hidden";
  EXPECT_GT(mean_difference(gone, picture), 20.0) << "the village again";
  EXPECT_TRUE(near(rgb_at(gone, 52, 400), {255, 255, 255}, 12)) << "the hero's line";
}

// The launcher window's colours: its header card, its page, the accent.
constexpr Rgb HEADER{20, 28, 50};
constexpr Rgb PAGE{12, 17, 32};
constexpr Rgb ACCENT{232, 182, 76};

bool holds(const Image& image, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1, Rgb rgb) {
  for (std::uint32_t y = y0; y < std::min(y1, image.height); ++y) {
    for (std::uint32_t x = x0; x < std::min(x1, image.width); ++x) {
      if (near(rgb_at(image, x, y), rgb, 2)) return true;
    }
  }
  return false;
}

TEST_F(LumoRuntimeWindow, WithNoGameFilesTheLauncherOpensOnTheImportPage) {
  // Asked for with "--launcher" (a screenshot run skips it otherwise), at the
  // run's size: the header with its selected tab, the page, the first entry
  // of the step bar lit (no image chosen yet), and the pick button first in
  // the card (a window this short has no drop zone).
  const Image page = shot({"--launcher", "--assets", (dir() / "nothing/assets").string()}, "import.png", 5);
  ASSERT_EQ(page.width, 640u);
  ASSERT_EQ(page.height, 480u);
  EXPECT_TRUE(near(rgb_at(page, 320, 12), HEADER, 2));
  EXPECT_TRUE(near(rgb_at(page, 3, 300), PAGE, 2));
  EXPECT_TRUE(holds(page, 0, 100, 128, 160, ACCENT));  // step 1 of 5, "ROM"
  EXPECT_FALSE(holds(page, 256, 100, 640, 160, ACCENT));
  EXPECT_TRUE(holds(page, 200, 20, 640, 60, ACCENT));  // "Installation"
  EXPECT_TRUE(holds(page, 0, 220, 320, 280, ACCENT));  // "Choisir la ROM…"
  EXPECT_FALSE(fs::exists(dir() / "nothing/assets.pak"));
}

// A player with a keyboard alone, no game imported: typing goes into the
// path field at once and Enter imports; the arrows walk to the tabs and
// Space opens one.
TEST_F(LumoRuntimeWindow, TheImportPageWorksFromTheKeyboardAlone) {
  const fs::path rom = dir() / "keys/cartridge.nds";
  fs::create_directories(rom.parent_path());
  ASSERT_TRUE(lumo::core::write_file(rom, lumo::test::sample_rom_with_tables()));
  const auto typed = run({"--launcher", "--assets", (dir() / "keys/typed/assets").string(), "--keys",
                          fmt::format("10:text:{},30:key:Enter", rom.string()), "--size", "640x480", "--screenshot",
                          "typed.png", "--frames", "60"});
  EXPECT_EQ(typed.status, 0) << typed.err;
  EXPECT_TRUE(fs::exists(dir() / "keys/typed/assets.pak")) << "the typed path imported by Enter";

  const Image tab = shot({"--launcher", "--assets", (dir() / "keys/tab/assets").string(), "--keys",
                          "10:key:ArrowUp,15:key:ArrowUp,20:key:ArrowUp,25:key:ArrowRight,30:key:Space"},
                         "tab.png", 45);
  ASSERT_EQ(tab.width, 640u);
  EXPECT_FALSE(holds(tab, 40, 118, 100, 146, ACCENT)) << "the key page, which has no step bar";
  EXPECT_FALSE(fs::exists(dir() / "keys/tab/assets.pak"));
}

// The launcher screen as the CPU compositor draws it in this process, on the
// game's own font, after `frames` frames of 1/30 s with CameraRight pressed
// at the given frames: the golden of the program's screenshot.
Image screen_golden(const fs::path& game, std::uint32_t frames, const std::vector<std::uint32_t>& page_turns) {
  const fs::path previous = fs::current_path();
  fs::current_path(game);  // its settings, key bindings and journals
  lumo::testing::FakeGpu gpu;
  gpu.surface = {640, 480};
  lumo::launcher_screen::ScreenServices services;
  services.load_font = lumo::platform::game_services().session_services().load_font;
  auto screen = lumo::launcher_screen::LauncherScreen::create(gpu, "build/extracted/assets", services, false);
  Image out;
  if (screen) {
    lumo::launcher_screen::PointerState pointer;
    for (std::uint32_t f = 1; f <= frames; ++f) {
      lumo::input::Input in{lumo::input::Bindings{}};
      if (std::find(page_turns.begin(), page_turns.end(), f) != page_turns.end())
        in.press(lumo::input::Action::CameraRight);
      (*screen)->events(gpu, in, {}, pointer, 1.0f / 30.0f);
    }
    out = lumo::testing::composite(gpu.surface, {0, 0, 0}, gpu, (*screen)->textures, (*screen)->sprites());
  }
  fs::current_path(previous);
  EXPECT_TRUE(screen) << screen.error().to_string();
  return out;
}

TEST_F(LumoRuntimeWindow, WithTheGameFilesTheLauncherScreenMatchesItsGolden) {
  // The slots page and the settings page (two page turns with "r"), each
  // against the compositor's picture of the same frames. Tolerance: a mean
  // difference under 4.5 per channel and under 20 in every 32 × 32 block
  // (the renderer blends the edges of window frames at fractional places
  // where the compositor takes whole pixels), and the title picture red in
  // its frame on both: a yellow letter of the logo over its night sky.
  const struct {
    std::string name;
    std::vector<std::string> keys;
    std::vector<std::uint32_t> turns;
  } pages[] = {
      {"slots.png", {}, {}},
      {"settings.png", {"--keys", "3:r,5:r"}, {3, 5}},
  };
  Image slots;
  for (const auto& page : pages) {
    std::vector<std::string> args{"--launcher"};
    args.insert(args.end(), page.keys.begin(), page.keys.end());
    const Image shot_image = shot(args, page.name, 20);
    ASSERT_EQ(shot_image.width, 640u);
    ASSERT_EQ(shot_image.height, 480u);
    const Image golden = screen_golden(dir(), 20, page.turns);
    ASSERT_EQ(golden.rgba.size(), shot_image.rgba.size());
    EXPECT_LT(mean_difference(shot_image, golden), 4.5) << page.name;
    // The panel's update row shows the update status this whole test process
    // shares (earlier tests start checks in it), and the hint bar the movie
    // conversion's progress, which the program runs and the compositor's screen
    // does not: both are left out of the blocks.
    EXPECT_LT(worst_block_difference(shot_image, golden, {96, 200, 240, 228}, {0, 448, 640, 480}), 20.0) << page.name;
    EXPECT_TRUE(near(rgb_at(shot_image, 43, 66), Rgb{255, 231, 99}, 8)) << page.name;
    EXPECT_TRUE(near(rgb_at(golden, 43, 66), Rgb{255, 231, 99}, 8)) << page.name;
    if (slots.rgba.empty()) {
      slots = shot_image;
    } else {
      EXPECT_GT(mean_difference(slots, shot_image), 1.0);  // the pages differ
    }
  }
}

TEST_F(LumoRuntimeWindow, ContinueOnADamagedJournalSaysWhyInTheTitleMenuAndStartsNoGame) {
  const fs::path journal = dir() / "saves/journal1.json";
  ASSERT_TRUE(lumo::core::write_file(journal, std::string_view("{ pas du json")));
  struct Remove {
    fs::path p;
    ~Remove() { fs::remove(p); }  // the other runs of this folder have no journal
  } remove{journal};
  const Image menu = shot({"--scene", "menu"}, "menu.png", 30);
  const auto r = run({"--scene", "continue", "--size", "640x480", "--screenshot", "continue.png", "--frames", "30"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("journal : key must be a string at line 1 column 3"), std::string::npos) << r.err;
  const auto shown = lumo::gfx::read_png(dir() / "continue.png");
  ASSERT_TRUE(shown);
  ASSERT_EQ(shown->rgba.size(), menu.rgba.size());
  // The handheld's two screens stacked at scale 1.25 from x 160: the notice's
  // box (8 to 248, 292 to 376 in the screens' pixels) is black, with the
  // message's letters in it; the title menu without it shows the picture there.
  std::size_t black = 0, letters = 0, differs = 0;
  for (std::uint32_t y = 368; y < 468; ++y) {
    for (std::uint32_t x = 172; x < 468; ++x) {
      const Rgb p = rgb_at(*shown, x, y);
      if (near(p, Rgb{0, 0, 0}, 2)) ++black;
      if (p.r > 150 && p.g > 150 && p.b > 150) ++letters;
      if (!near(p, rgb_at(menu, x, y), 8)) ++differs;
    }
  }
  EXPECT_GT(black, 296u * 100u / 2) << "the notice's box";
  EXPECT_GT(letters, 50u) << "the message";
  EXPECT_GT(differs, 296u * 100u / 4) << "over the title menu";
  // The same title menu above it: no field, no new game.
  EXPECT_LT(worst_block_difference(*shown, menu, {0, 288, 640, 480}), 3.0);
  const auto text = lumo::core::read_file(journal);
  ASSERT_TRUE(text);
  EXPECT_EQ(std::string(text->begin(), text->end()), "{ pas du json") << "the journal is left as it was";
}

TEST_F(LumoRuntimeWindow, TheUpdateCheckOfAProgramUnderTestStaysOnTheLoopback) {
  // A game folder whose settings leave the automatic check on: the check goes
  // to LUMO_RELEASES, here a listener of this test on 127.0.0.1.
  lumo::test::TempDir game;
  std::error_code ec;
  fs::create_hard_link(LUMO_RUNTIME_PROGRAM, game / "lumo-runtime", ec);
  if (ec) fs::copy_file(LUMO_RUNTIME_PROGRAM, game / "lumo-runtime");
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(listener, 4), 0);
  socklen_t length = sizeof addr;
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &length), 0);
  const std::string releases = fmt::format("LUMO_RELEASES=https://127.0.0.1:{}/latest", ntohs(addr.sin_port));
  const auto r = lumo::test::run_in(
      game.path(),
      "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " + releases + " " +
          lumo::test::shell_command((game / "lumo-runtime").string(),
                                    {"--launcher", "--size", "640x480", "--screenshot", "w.png", "--frames", "60"}));
  EXPECT_EQ(r.status, 0) << r.err;
  pollfd wait{listener, POLLIN, 0};
  EXPECT_EQ(::poll(&wait, 1, 5000), 1) << "the program's check came to the loopback";
  const int client = ::accept(listener, nullptr, nullptr);
  EXPECT_GE(client, 0);
  if (client >= 0) ::close(client);
  ::close(listener);
}

TEST_F(LumoRuntimeWindow, FatalErrorsArePrintedTwiceAndEndWithStatusOne) {
  ASSERT_TRUE(lumo::core::write_file(dir() / "blocker", std::vector<std::uint8_t>{1}));
  const auto unwritable = run({"--scene", "title", "--screenshot", "blocker/t.png", "--frames", "2"});
  EXPECT_EQ(unwritable.status, 1);
  // The loop's report, then the program's, naming the path as taken from the
  // folder the program started in.
  const std::string blocker = (dir() / "blocker").string();
  const auto report = unwritable.err.find("erreur : " + blocker);
  ASSERT_NE(report, std::string::npos) << unwritable.err;
  EXPECT_NE(unwritable.err.find("\nError: " + blocker, report), std::string::npos) << unwritable.err;

  const std::string none = (dir() / "nothing").string();
  const auto missing = run({"--scene", "title", "--assets", none});
  EXPECT_EQ(missing.status, 1);
  const std::string why = fmt::format("assets introuvables dans {} : importer d'abord la ROM depuis le lanceur", none);
  EXPECT_EQ(missing.err, fmt::format("erreur : {}\nError: {}\n", why, why));
}

// The sample's first scripted battle, started on a new game's field: after the spin its
// stage is drawn with the battle camera on the sky's clear colour, the three
// gluants' green models in the middle, the hero's model in front of
// them, the hero's status window at the top left
// (0.04 w, 0.04 h) and the message window or the menus on the bottom band
// from 0.04 w, each edged with white (u = 2 at 640 × 480).
// The number a journal keeps under `key` ("key": number); NaN when it has none.
double journal_number(const std::string& text, std::string_view key) {
  const std::string quoted = fmt::format("\"{}\":", key);
  const auto at = text.find(quoted);
  if (at == std::string::npos) return std::nan("");
  return std::strtod(text.c_str() + at + quoted.size(), nullptr);
}

// The same new game twice, once through the sample's battle fought by itself
// and once straight into the field; each writes its journal on the first
// frame the hero has control. The battle's frames count for the play time
// and for the day's clock: the journal after the battle is later by the
// battle's length, whole frames of 1/30 s, on both.
TEST_F(LumoRuntimeWindow, TheBattlesLengthCountsForThePlayTimeAndTheClock) {
  struct Kept {
    double playtime = 0.0;
    double clock = 0.0;
  };
  const auto journal_after = [](const std::string& scene) {
    const fs::path journal = dir() / "saves" / fmt::format("{}_journal.json", scene);
    fs::remove(journal);
    const auto r = run({"--scene", scene, "--size", "320x240", "--screenshot", scene + "_time.png", "--frames", "900"},
                       fmt::format("LUMO_AUTO=1 LUMO_AUTOSAVE=1 LUMO_SEED=7 LUMO_SAVE='{}'", journal.string()));
    EXPECT_EQ(r.status, 0) << r.err;
    const auto text = lumo::core::read_file(journal);
    EXPECT_TRUE(text) << scene;
    const std::string json = text ? std::string(text->begin(), text->end()) : std::string{};
    return Kept{journal_number(json, "playtime"), journal_number(json, "clock")};
  };
  const Kept plain = journal_after("field");
  const Kept fought = journal_after("battle");
  const double length = fought.playtime - plain.playtime;
  EXPECT_GT(length, 1.0) << "the battle lasts more than a second";
  EXPECT_NEAR(length * 30.0, std::round(length * 30.0), 1e-3) << "whole frames";
  EXPECT_NEAR(fought.clock - plain.clock, length, 1e-2) << "the clock, on a map where it turns";
}

// The sample map's monster 6 has no record in the battle tables: its battle
// cannot be built. Walking up and down the map's diagonal for twenty seconds
// (generator seed 3) it touches the hero: the failure is said once, and the
// foe does not come back to touch him again.
TEST_F(LumoRuntimeWindow, TheFoeWhoseBattleFailsMeetsTheHeroOnce) {
  std::string keys;
  for (int leg = 0; leg < 10; ++leg) {
    const int first = 2 + leg * 60, last = first + 59;
    for (const char* way : leg % 2 == 0 ? std::array{"up", "right"} : std::array{"down", "left"})
      keys += fmt::format("{}{}-{}:{}", keys.empty() ? "" : ",", first, last, way);
  }
  // A game of its own, whose village has rats (and the unknown monster 6).
  lumo::test::GameFolder game(LUMO_RUNTIME_PROGRAM);
  ASSERT_TRUE(game.ready());
  ASSERT_TRUE(game.lay_over(lumo::test::sample_encounter_files(true)));
  const auto r = game.run(
      {"--scene", "field", "--size", "320x240", "--screenshot", "meeting.png", "--frames", "620", "--keys", keys},
      "LUMO_SEED=3");
  ASSERT_EQ(r.status, 0) << r.err;
  std::size_t said = 0;
  for (std::size_t at = r.err.find("rencontre "); at != std::string::npos; at = r.err.find("rencontre ", at + 1))
    ++said;
  EXPECT_EQ(said, 1U) << r.err;
  EXPECT_NE(r.err.find("rencontre [(6, 1)] : monstre 6 inconnu\n"), std::string::npos) << r.err;
}

TEST_F(LumoRuntimeWindow, TheSampleBattleDrawsItsStageAndWindows) {
  const Image battle = shot({"--scene", "battle"}, "battle.png", 60);
  ASSERT_EQ(battle.width, 640u);
  ASSERT_EQ(battle.height, 480u);
  EXPECT_TRUE(near(rgb_at(battle, 24, 40), {255, 255, 255}, 12));   // the status window's left edge
  EXPECT_TRUE(near(rgb_at(battle, 30, 40), {0, 0, 0}, 40));         // its dark fill
  EXPECT_TRUE(near(rgb_at(battle, 24, 420), {255, 255, 255}, 12));  // the bottom window's left edge
  EXPECT_TRUE(near(rgb_at(battle, 5, 5), {173, 207, 241}, 12));     // the sky behind the stage
  std::size_t green = 0;
  std::size_t red = 0;
  for (std::uint32_t y = 80; y < 340; ++y) {
    for (std::uint32_t x = 100; x < 540; ++x) {
      const Rgb p = rgb_at(battle, x, y);
      // The gluants' unlit vertex colour, written as sRGB.
      if (p.g > 150 && p.g > p.r + 80 && p.g > p.b + 80) ++green;
      if (p.r > 150 && p.g < 100 && p.b < 100) ++red;
    }
  }
  EXPECT_GT(green, 200u) << "the foes' models, which the menus' camera shows";
  EXPECT_EQ(red, 0u) << "no foe is left a block";
  // Before the opening page the party stands in the foreground: the hero at
  // the lower left, his red shirt under the celestial race's violet tint.
  const Image opening = shot({"--scene", "battle"}, "battle_opening.png", 10);
  std::size_t hero = 0;
  for (std::uint32_t y = 300; y < 400; ++y)
    for (std::uint32_t x = 100; x < 260; ++x)
      if (near(rgb_at(opening, x, y), {200, 119, 178}, 16)) ++hero;
  EXPECT_GT(hero, 200u) << "the hero's model";
}

// The colour of each 64 × 60 block of a 640 × 480 picture, row by row, as
// "rrggbb" hex: the golden's form, small enough to be kept in the test.
std::string block_colours(const Image& image) {
  std::string out;
  for (std::uint32_t by = 0; by + 60 <= image.height; by += 60) {
    for (std::uint32_t bx = 0; bx + 64 <= image.width; bx += 64) {
      std::array<double, 3> sum{};
      for (std::uint32_t y = by; y < by + 60; ++y)
        for (std::uint32_t x = bx; x < bx + 64; ++x) {
          const Rgb p = rgb_at(image, x, y);
          sum[0] += p.r;
          sum[1] += p.g;
          sum[2] += p.b;
        }
      for (const double c : sum) out += fmt::format("{:02x}", static_cast<int>(c / (64.0 * 60.0) + 0.5));
    }
    out += ' ';
  }
  return out;
}

// The largest difference of one channel of one block between two block
// lists; 255 when they do not hold the same blocks.
int worst_block_colour(std::string a, std::string b) {
  std::erase(a, ' ');
  std::erase(b, ' ');
  if (a.size() != b.size()) return 255;
  int worst = 0;
  for (std::size_t i = 0; i + 1 < a.size(); i += 2)
    worst = std::max(worst, std::abs(std::stoi(a.substr(i, 2), nullptr, 16) - std::stoi(b.substr(i, 2), nullptr, 16)));
  return worst;
}

// The sample battle's screenshot at frame 60 against its golden: the block
// colours of a reference run (the sky, the stage's checkered floor B01M16 below
// the fighters, the three gluants, the hero and the attendant guest, the windows), the menus open
// and the camera gliding from the opening's view to the gluants' preset. Each block's
// channels may differ by BATTLE_TOLERANCE, for the rasteriser's rounding.
// After a change that moves what the battle shows, the failure prints the
// new blocks to put here.
constexpr int BATTLE_TOLERANCE = 12;
constexpr const char* BATTLE_GOLDEN =
    "7486993c4650586572434d57566472adcef1adcef1adcef1adcef1adcef1 "
    "90a9c3768aa08096ad73889d8197afadcef1adcef1adcef1adcef1adcef1 "
    "adcef1adcef1adcef1adcef1accfefaccfefadcef1adcef1adcef1adcef1 "
    "a296ae8ab8909c889f96798e9a9a9d979f99987d919e8da38db6989d97a9 "
    "8f6b798b71778857629167778d69788d69788e606e8d616d8775728e6c77 "
    "996d83996e8487525f9b6e869c6e869e70889f70898e5362a4748ea5758f "
    "564d532127301f252f6c5c668469707f846f7e7e6d864d5a7c63677e6669 "
    "68515f31272c30282e866980b187a8ac9fa5aa97a3965e70a57591b289aa ";

TEST_F(LumoRuntimeWindow, TheSampleBattleMatchesItsGolden) {
  const Image battle = shot({"--scene", "battle"}, "battle_golden.png", 60);
  ASSERT_EQ(battle.width, 640u);
  ASSERT_EQ(battle.height, 480u);
  const std::string blocks = block_colours(battle);
  EXPECT_LE(worst_block_colour(blocks, BATTLE_GOLDEN), BATTLE_TOLERANCE) << "the blocks now: " << blocks;
}

}  // namespace
