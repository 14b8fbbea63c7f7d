/*
 * Draws sprites in the order given into a floating-point linear target, then encodes the result to
 * sRGB bytes. Each sprite's record gives a handle, and the fake GPU gives the pixels behind it.
 * For each covered pixel centre, the position in the rect picks a texel, which is tinted and
 * blended over what earlier sprites left.
 */
#include "support/compositor.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace lumo::testing {

namespace {

float to_linear(std::uint8_t byte) {
  const float c = static_cast<float>(byte) / 255.0f;
  return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

std::uint8_t to_srgb(float linear) {
  // A sprite's colour can push a channel outside 0 to 1, which would not fit the byte.
  const float c = std::clamp(linear, 0.0f, 1.0f);
  const float s = c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
  return static_cast<std::uint8_t>(std::lround(s * 255.0f));
}

}  // namespace

gfx::Image composite(gfx::Extent size, gfx::Rgb clear, const FakeGpu& gpu, const gfx::Textures& textures,
                     std::span<const gfx::Sprite> sprites) {
  const std::size_t w = size.width;
  const std::size_t h = size.height;
  std::vector<std::array<float, 3>> target(w * h, {to_linear(clear[0]), to_linear(clear[1]), to_linear(clear[2])});
  for (const auto& sprite : sprites) {
    const gfx::GpuTexture& record = textures.get(sprite.tex);
    // A zero handle has no pixels to look up, so the sprite is left out.
    if (record.handle == 0) continue;
    const auto& texture = gpu.texture(record.handle);
    const auto [x, y, sw, sh] = sprite.rect;
    // Written as a negation so that a NaN size is skipped too.
    if (!(sw > 0.0f) || !(sh > 0.0f)) continue;
    // Pixels whose centre lies inside the rect.
    const auto first = [](float v) { return static_cast<long>(std::ceil(v - 0.5f)); };
    // The near edge is included and the far one is not: x = 1.5 with width 2 covers pixels 1 and
    // 2. Sprites that share an edge therefore never both draw a pixel on it.
    const long x0 = std::max(first(x), 0L);
    const long y0 = std::max(first(y), 0L);
    const long x1 = std::min(first(x + sw), static_cast<long>(w));
    const long y1 = std::min(first(y + sh), static_cast<long>(h));
    for (long py = y0; py < y1; ++py) {
      const float fy = (static_cast<float>(py) + 0.5f - y) / sh;
      // Interpolates between the two uv corners, so swapped corners mirror the picture.
      const float v = sprite.uv[1] + (sprite.uv[3] - sprite.uv[1]) * fy;
      for (long px = x0; px < x1; ++px) {
        const float fx = (static_cast<float>(px) + 0.5f - x) / sw;
        const float u = sprite.uv[0] + (sprite.uv[2] - sprite.uv[0]) * fx;
        // A coordinate of exactly 1 would land one past the last texel; the clamp keeps it on the
        // edge.
        const auto tx =
            static_cast<std::size_t>(std::clamp(static_cast<long>(std::floor(u * static_cast<float>(texture.width))),
                                                0L, static_cast<long>(texture.width) - 1));
        const auto ty =
            static_cast<std::size_t>(std::clamp(static_cast<long>(std::floor(v * static_cast<float>(texture.height))),
                                                0L, static_cast<long>(texture.height) - 1));
        const std::size_t at = (ty * texture.width + tx) * 4;
        // Alpha is already linear, so it is only scaled, not decoded like the colours.
        const float alpha = static_cast<float>(texture.rgba[at + 3]) / 255.0f * sprite.color[3];
        auto& out = target[static_cast<std::size_t>(py) * w + static_cast<std::size_t>(px)];
        for (std::size_t c = 0; c < 3; ++c) {
          const float src = to_linear(texture.rgba[at + c]) * sprite.color[c];
          // White at alpha 0.5 over black leaves 0.5 here, which to_srgb() turns into 188, not
          // 128.
          out[c] = src * alpha + out[c] * (1.0f - alpha);
        }
      }
    }
  }
  gfx::Image image{size.width, size.height, std::vector<std::uint8_t>(w * h * 4)};
  for (std::size_t i = 0; i < target.size(); ++i) {
    for (std::size_t c = 0; c < 3; ++c) image.rgba[i * 4 + c] = to_srgb(target[i][c]);
    image.rgba[i * 4 + 3] = 255;
  }
  return image;
}

}  // namespace lumo::testing
