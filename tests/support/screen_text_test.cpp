// The finder of texts on a screenshot, on a picture made of texts drawn in
// the sample's font at two scales and in two inks over a plain ground.
#include "support/screen_text.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

#include <gtest/gtest.h>

namespace {

using lumo::gfx::Image;

// `text` drawn into `picture` with its top-left corner at (x, y).
void draw(Image& picture, std::string_view text, std::uint32_t scale, lumo::gfx::Rgb ink, std::uint32_t x,
          std::uint32_t y) {
  const Image t = lumo::test::sample_text(text, scale, ink);
  for (std::uint32_t j = 0; j < t.height && y + j < picture.height; ++j)
    for (std::uint32_t i = 0; i < t.width && x + i < picture.width; ++i) {
      const std::uint8_t* from = &t.rgba[(std::size_t{j} * t.width + i) * 4];
      if (from[3] == 0) continue;
      std::uint8_t* to = &picture.rgba[((std::size_t{y} + j) * picture.width + x + i) * 4];
      for (int c = 0; c < 4; ++c) to[c] = from[c];
    }
}

TEST(ScreenText, FindsWholeTextsInTheirOwnInkAndNoOthers) {
  Image picture{240, 80, {}};
  picture.rgba.resize(std::size_t{240} * 80 * 4);
  for (std::size_t p = 0; p < picture.rgba.size(); p += 4) {
    picture.rgba[p] = 20;
    picture.rgba[p + 1] = 30;
    picture.rgba[p + 2] = 80;
    picture.rgba[p + 3] = 255;
  }
  draw(picture, "Non merci", 1, {255, 255, 255}, 6, 4);
  draw(picture, "Yes", 2, {230, 200, 40}, 20, 36);
  const struct {
    std::string_view text;
    bool shown;
  } cases[] = {
      {"Non merci", true}, {"Non", true},  {"merci", true},      {"Yes", true},
      {"No", false},       {"Oui", false}, {"Non mercy", false}, {"Yes!", false},
  };
  for (const auto& c : cases) EXPECT_EQ(lumo::test::shows_text(picture, c.text), c.shown) << c.text;
}

}  // namespace
