// A CPU stand-in for the renderer's sprite pass, to look at screens drawn on
// the fake renderer: each sprite samples its texture (nearest) over its rect,
// multiplies by its colour and blends over what is there, in linear colour
// as the renderer does with sRGB textures and framebuffer.
#pragma once

#include <array>
#include <span>

#include "runtime/gfx/image.hpp"
#include "runtime/gfx/sprite.hpp"
#include "runtime/gfx/textures.hpp"
#include "support/fake_gpu.hpp"

namespace lumo::testing {

// The sprites over a `size` picture cleared to the sRGB colour `clear`; opaque.
gfx::Image composite(gfx::Extent size, gfx::Rgb clear, const FakeGpu& gpu, const gfx::Textures& textures,
                     std::span<const gfx::Sprite> sprites);

}  // namespace lumo::testing
