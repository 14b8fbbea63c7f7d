// A drawing canvas at scale 2 over a fake renderer and font: text size
// classes give pixel sizes 1, 2 and 3 there, so texts are rendered at 10, 20
// and 31 pixels, 0.5 × px wide a code point.
#pragma once

#include <gtest/gtest.h>

#include "runtime/gfx/canvas.hpp"
#include "support/fake_font.hpp"
#include "support/fake_gpu.hpp"

namespace lumo::gfx::test_support {

struct CanvasFixture : ::testing::Test {
  testing::FakeGpu gpu;
  testing::FakeFont font;
  Textures textures;
  WindowSkin skin;
  Sprites sprites;
  Canvas canvas{sprites, gpu, font, textures, skin, 2.0f};

  // The white texture is made; the other textures of the skin are handles
  // that only sprites carry.
  CanvasFixture() {
    skin.white = textures.white(gpu);
    skin.up_arrow = 1000;
    skin.down_arrow = 1001;
    skin.pad = 90;
    skin.disc = 91;
  }
};

}  // namespace lumo::gfx::test_support
