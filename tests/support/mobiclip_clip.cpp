#include "support/mobiclip_clip.hpp"

#include <algorithm>

#include "formats/mobiclip.hpp"
#include "support/mods_writer.hpp"

namespace lumo::test {
namespace {

using formats::MotionVector;

std::int32_t median(std::int32_t a, std::int32_t b, std::int32_t c) {
  return std::min(std::max(a, b), std::max(std::min(a, b), c));
}

// Every macroblock intra, cycling through the eight modes a macroblock can
// code, with residuals in all luma blocks and the first chroma block.
std::vector<std::uint8_t> key_picture(int seed) {
  MobiclipWriter w;
  w.key(false, 0, 24 + static_cast<unsigned>(seed) % 8);
  for (int mb = 0; mb < (CLIP_WIDTH / 16) * (CLIP_HEIGHT / 16); ++mb) {
    const unsigned mode = static_cast<unsigned>(mb + seed) % 8;
    w.bit(false).ue(1).bits(mode, 3);
    if (mode == 2) w.se(mb % 7 - 3);
    for (int b = 0; b < 4; ++b) w.ue(0).coef(0, false, 0, 1 + (mb + b) % 3).coef(0, true, 3, 1);
    const unsigned chroma = static_cast<unsigned>(mb) % 4;
    w.bits(chroma, 3);
    if (chroma == 2) w.se(1).se(-1);
    w.ue(0).coef(0, true, 0, 2);
  }
  return w.take();
}

// A vector near `want` that keeps the 16×16 block at (x, y) inside the picture.
MotionVector inside(int x, int y, int vx, int vy) {
  return MotionVector{std::clamp(vx, -2 * x, 2 * (CLIP_WIDTH - 16 - x) - 1),
                      std::clamp(vy, -2 * y, 2 * (CLIP_HEIGHT - 16 - y) - 1)};
}

// Inter macroblocks with vectors written against the decoder's own
// prediction (tracked here), some split in two halves, one in four with a
// residual.
std::vector<std::uint8_t> inter_picture(int seed) {
  MobiclipWriter w;
  w.inter(seed % 3 - 1);
  std::vector<MotionVector> vectors(CLIP_WIDTH / 16 + 3);
  for (int y = 0; y < CLIP_HEIGHT; y += 16) {
    for (int x = 0; x < CLIP_WIDTH; x += 16) {
      const auto n = static_cast<std::size_t>(x / 16);
      const MotionVector pred{median(vectors[n + 1].x, vectors[n + 2].x, vectors[n + 3].x),
                              median(vectors[n + 1].y, vectors[n + 2].y, vectors[n + 3].y)};
      const int i = x / 16 + y + seed;
      const MotionVector v = inside(x, y, i % 9 - 4, i % 7 - 3);
      const int reference = 1 + i % 3;
      if (i % 5 == 4) {
        // Top and bottom halves, both with this vector.
        w.motion(0, 0, 8);
        for (int half = 0; half < 2; ++half) w.motion(0, 4, reference).se(v.x - pred.x).se(v.y - pred.y);
      } else {
        w.motion(0, 0, reference).se(v.x - pred.x).se(v.y - pred.y);
      }
      vectors[n + 2] = v;
      if (i % 4 == 0) {
        w.ue(3).ue(0).coef(0, false, 0, 1).coef(0, true, 2, 1);
      } else {
        w.ue(0);
      }
    }
  }
  return w.take();
}

}  // namespace

std::vector<std::vector<std::uint8_t>> clip_packets(int pictures) {
  std::vector<std::vector<std::uint8_t>> packets;
  for (int p = 0; p < pictures; ++p) packets.push_back(p % 100 == 0 ? key_picture(p / 100) : inter_picture(p));
  return packets;
}

}  // namespace lumo::test
