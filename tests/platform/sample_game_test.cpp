// The sample cartridge played through lumo-runtime as a process, the way a
// player sees and hears it: offscreen video, the audio written by SDL's disk
// driver, keys given by frame.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/settings.hpp"
#include "core/file.hpp"
#include "runtime/gfx/capture.hpp"
#include "support/game_folder.hpp"
#include "support/pixels.hpp"
#include "support/program_run.hpp"

namespace {

namespace fs = std::filesystem;
using lumo::gfx::Image;

using lumo::test::Rgb;
using lumo::test::rgb_at;

// The hero's red shirt on the field, under the celestial race's violet tint.
bool shirt(Rgb p) { return p.r > 185 && p.g > 110 && p.g < 145 && p.b > 180 && p.b < 210; }

// A game folder of its own: the program beside its extracted sample
// cartridge, its own saves/, the volume at its loudest.
class SampleGame : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    lumo::config::Settings loudest;
    loudest.volume = 10;
    game_ = new lumo::test::GameFolder(LUMO_RUNTIME_PROGRAM, loudest);
    ASSERT_TRUE(game_->ready());
  }
  static void TearDownTestSuite() {
    delete game_;
    game_ = nullptr;
  }
  static const fs::path& dir() { return game_->dir(); }
  static fs::path program() { return game_->program(); }

  // A screenshot run at 640 × 480 in French; its sound written to `audio`
  // when one is named, else to no device.
  static Image shot(std::vector<std::string> args, const std::string& name, std::uint32_t frames,
                    const std::string& audio = "") {
    args.insert(args.end(), {"--size", "640x480", "--screenshot", name, "--frames", std::to_string(frames)});
    const std::string sound = audio.empty()
                                  ? "SDL_AUDIODRIVER=dummy"
                                  : "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='" + (dir() / audio).string() + "'";
    const auto r = lumo::test::run_in(dir(), "SDL_VIDEODRIVER=offscreen LUMO_LANG=fr " + sound + " " +
                                                 lumo::test::shell_command(program().string(), args));
    EXPECT_EQ(r.status, 0) << r.err;
    auto png = lumo::gfx::read_png(dir() / name);
    EXPECT_TRUE(png) << name;
    return png ? *png : Image{};
  }

  static lumo::test::GameFolder* game_;
};
lumo::test::GameFolder* SampleGame::game_ = nullptr;

// The shapes of the glyphs drawn in bright ink in an area: the area is cut
// into lines at rows without ink and each line into glyphs at columns without
// ink; a glyph's shape is its ink mask and its width.
std::set<std::vector<bool>> glyph_shapes(const Image& image, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1,
                                         std::uint32_t y1) {
  const auto ink = [&](std::uint32_t x, std::uint32_t y) {
    const Rgb p = rgb_at(image, x, y);
    return std::min({p.r, p.g, p.b}) > 120;
  };
  const auto row_has_ink = [&](std::uint32_t r) {
    for (std::uint32_t x = x0; x < x1; ++x)
      if (ink(x, r)) return true;
    return false;
  };
  std::set<std::vector<bool>> shapes;
  for (std::uint32_t y = y0; y < y1;) {
    if (!row_has_ink(y)) {
      ++y;
      continue;
    }
    std::uint32_t bottom = y;
    while (bottom < y1 && row_has_ink(bottom)) ++bottom;
    const auto column_has_ink = [&](std::uint32_t c) {
      for (std::uint32_t r = y; r < bottom; ++r)
        if (ink(c, r)) return true;
      return false;
    };
    for (std::uint32_t x = x0; x < x1;) {
      if (!column_has_ink(x)) {
        ++x;
        continue;
      }
      std::uint32_t right = x;
      while (right < x1 && column_has_ink(right)) ++right;
      std::vector<bool> mask(right - x, true);
      mask.push_back(false);
      for (std::uint32_t r = y; r < bottom; ++r)
        for (std::uint32_t c = x; c < right; ++c) mask.push_back(ink(c, r));
      shapes.insert(mask);
      x = right;
    }
    y = bottom;
  }
  return shapes;
}

// The title menu's three entries on the lower screen (x 160 to 480, y 240 to
// 480 at 640 × 480) in the cartridge's bitmap font: "Continuer", "Nouvelle
// partie" and "Effacer le journal" in many different letters, where a font of
// one box for every letter would show a single shape.
TEST_F(SampleGame, TheTitleMenuIsWrittenInTheGameFont) {
  const Image menu = shot({"--scene", "menu"}, "menu.png", 40);
  ASSERT_EQ(menu.width, 640u);
  EXPECT_GE(glyph_shapes(menu, 160, 250, 480, 470).size(), 15u);
}

// A new heroine made on the creation screen (the second sex, another build,
// hair style and hair colour), named on its keyboard: her model, whose hair
// and face are those of her look, stands at the map's spawn in the middle of
// the field, her body (her shirt) under her head.
TEST_F(SampleGame, TheCreatedHeroIsDrawnAtHerPlaceOnTheField) {
  const std::string keys =
      "20:down,25:confirm,30:right,35:confirm,40:right,45:confirm,50:right,55:confirm,60:confirm,65:confirm,"
      "70:confirm,75:confirm,80:down,85:down,90:down,95:right,100:right,105:right,110:right,115:confirm,120:confirm";
  const Image field = shot({"--scene", "charamake", "--keys", keys}, "made.png", 480);
  ASSERT_EQ(field.width, 640u);
  std::size_t body = 0;
  std::uint32_t top = 480;
  for (std::uint32_t y = 180; y < 320; ++y)
    for (std::uint32_t x = 270; x < 370; ++x)
      if (shirt(rgb_at(field, x, y))) {
        ++body;
        top = std::min(top, y);
      }
  EXPECT_GT(body, 300u) << "the heroine's body at the spawn";
  // Right above the body, her head: neither the body's shirt nor the
  // floor's grey stones, dark plate or yellow letters.
  std::size_t head = 0;
  for (std::uint32_t y = top > 30 ? top - 30 : 0; y < top; ++y)
    for (std::uint32_t x = 290; x < 350; ++x) {
      const Rgb p = rgb_at(field, x, y);
      const bool grey = std::abs(p.r - p.g) < 12 && std::abs(p.g - p.b) < 12;
      const bool letter = p.r > 180 && p.g > 160 && p.b < 140;
      if (!grey && !letter && !shirt(p)) ++head;
    }
  EXPECT_GT(head, 300u) << "her hair and face over the body";
}

// The characters stand on their round shadows: the field drawn with the
// sample's shadow model and drawn again with that model damaged (so without
// shadows) differ by darker pixels only, and most of all right around the
// hero's feet in the middle of the field.
TEST(SampleShadows, TheHeroStandsOnHisShadow) {
  const lumo::test::GameFolder with(LUMO_RUNTIME_PROGRAM), without(LUMO_RUNTIME_PROGRAM);
  ASSERT_TRUE(with.ready());
  ASSERT_TRUE(without.ready());
  ASSERT_TRUE(without.lay_over({{"data/bin/icon.nsarc/kage.nsbmd", {1}}}));
  const std::vector<std::string> args{"--scene", "field", "--size", "640x480", "--frames", "40"};
  const Image a = with.screenshot(args, "shadows.png", "LUMO_LANG=fr");
  const Image b = without.screenshot(args, "none.png", "LUMO_LANG=fr");
  ASSERT_EQ(a.width, 640u);
  ASSERT_EQ(b.width, 640u);
  // The hero stands in the middle of the field, his feet about 40 pixels
  // below its centre.
  std::size_t darker = 0, lighter = 0, under_hero = 0;
  for (std::uint32_t y = 0; y < 480; ++y)
    for (std::uint32_t x = 0; x < 640; ++x) {
      const Rgb p = rgb_at(a, x, y), q = rgb_at(b, x, y);
      const int change = (p.r + p.g + p.b) - (q.r + q.g + q.b);
      if (change > 30) ++lighter;
      if (change >= -30) continue;
      ++darker;
      if (x >= 280 && x < 360 && y >= 250 && y < 300) ++under_hero;
    }
  EXPECT_EQ(lighter, 0u) << "a shadow only darkens";
  EXPECT_GT(under_hero, 250u) << "of " << darker << " darker pixels";
  EXPECT_GT(darker, under_hero) << "the villagers' shadows";
}

// The loudness of what the audio device played, as the disk driver wrote it
// (32-bit floats); -1 when a value is not a number.
double loudness(const fs::path& raw) {
  const auto bytes = lumo::core::read_file(raw);
  if (!bytes || bytes->size() < 4) return 0.0;
  const std::size_t n = bytes->size() / 4;
  double sum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    float v = 0;
    std::memcpy(&v, bytes->data() + 4 * i, 4);
    if (!std::isfinite(v)) return -1.0;
    sum += double{v} * v;
  }
  return std::sqrt(sum / static_cast<double>(n));
}

TEST_F(SampleGame, MusicPlaysOnTheTitleMenuAndOnTheField) {
  for (const std::string scene : {"menu", "field"}) {
    const Image image = shot({"--scene", scene}, scene + "_heard.png", 90, scene + ".raw");
    ASSERT_EQ(image.width, 640u);
    const double loud = loudness(dir() / (scene + ".raw"));
    EXPECT_GT(loud, 0.01) << scene << ": the music is silent";
    EXPECT_LT(loud, 0.5) << scene;
  }
}

}  // namespace
