/*
 * Decodes a tiled 16-colour image into RGBA: a small header, the palette, the 32-byte tiles, then
 * a map with one 16-bit word per screen tile. A single size check comes before the palette, tiles
 * and map are read, and the later indexing relies on it. Pixels start transparent and only
 * non-zero indices are drawn.
 */
#include "formats/obg.hpp"

#include <array>

namespace lumo::formats::obg {

namespace {

std::uint16_t u16_at(Bytes data, std::size_t offset) {
  return static_cast<std::uint16_t>(data[offset] | data[offset + 1] << 8);
}

// Masks its argument, so callers can pass a shifted colour word as it is. The division rounds
// down: 16 gives 131.
std::uint8_t widen(unsigned channel) { return static_cast<std::uint8_t>(255U * (channel & 31U) / 31U); }

}  // namespace

Read<ScreenImage> decode(Bytes data) {
  if (data.size() < 6) return std::unexpected(ReadError::invalid("image de mini-carte : en-tête tronqué"));
  const std::size_t w = data[0];
  const std::size_t h = data[1];
  const std::size_t n = u16_at(data, 4);
  if (w == 0 || h == 0)
    return std::unexpected(ReadError::invalid("image de mini-carte : taille nulle ({} × {} tuiles)", w, h));
  const std::size_t map_at = kHeaderSize + 32 * n;
  // For 2 × 1 tiles on screen and 3 stored tiles, this is the header plus 96 + 4 bytes.
  const std::size_t need = map_at + 2 * w * h;
  if (data.size() < need)
    return std::unexpected(ReadError::invalid("image de mini-carte : {} octet(s) pour {} attendus ({} tuiles, {} × {})",
                                              data.size(), need, n, w, h));

  std::array<std::array<std::uint8_t, 4>, 16> palette{};
  // Entry 0 is skipped because index 0 is never drawn.
  for (std::size_t i = 1; i < 16; ++i) {
    const unsigned c = u16_at(data, 8 + 2 * i);
    palette[i] = {widen(c), widen(c >> 5), widen(c >> 10), 255};
  }

  ScreenImage image;
  image.width = static_cast<std::uint32_t>(8 * w);
  image.height = static_cast<std::uint32_t>(8 * h);
  image.rgba.assign(std::size_t{image.width} * image.height * 4, 0);
  for (std::size_t ty = 0; ty < h; ++ty) {
    for (std::size_t tx = 0; tx < w; ++tx) {
      const std::size_t tile = u16_at(data, map_at + 2 * (ty * w + tx)) & 0x3FFU;
      // A map word naming a tile that is not stored leaves its 8 × 8 area transparent instead of
      // failing.
      if (tile >= n) continue;
      const std::size_t tile_at = kHeaderSize + 32 * tile;
      for (std::size_t y = 0; y < 8; ++y) {
        for (std::size_t x = 0; x < 8; ++x) {
          const std::uint8_t byte = data[tile_at + 4 * y + x / 2];
          // The left pixel of each pair is in the low four bits: x = 3, y = 2 reads the high half
          // of the tile's byte 9.
          const unsigned index = (x % 2 == 0) ? (byte & 0x0FU) : (byte >> 4);
          if (index == 0) continue;
          const std::size_t px = ((ty * 8 + y) * image.width + tx * 8 + x) * 4;
          for (std::size_t c = 0; c < 4; ++c) image.rgba[px + c] = palette[index][c];
        }
      }
    }
  }
  return image;
}

}  // namespace lumo::formats::obg
