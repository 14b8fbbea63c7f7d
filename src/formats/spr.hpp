// spr sprite sheets: frames assembled from rectangular 4-bit parts, one
// palette of up to 256 colours, and named animations whose keys point at frames.
//
// Layout (little-endian, sections packed with no alignment):
//   0    u16  number of frames N; 2 u16 not read
//   4    N frames: a header (u16 width, u16 height, u16 part count, u16 not
//        read), then each part: s16 x, s16 y, u16 width code, u16 height
//        code (size 8 << min(code, 4)), then width × height / 2 bytes of
//        4-bit pixels, row by row, the even pixel in the low nibble
//   P    u32  number of colours C (at most 256), then C 15-bit colours
//   A = P + 4 + 2C: 30 bytes not read, u32 number of animations M (at most
//        256), M names of 30 bytes, then M key lists: u32 K (at most 256),
//        K `first`, K `second`, K `frame` (u32 each)
// The animation section is read on a best-effort basis: any fault there
// leaves the sheet without animations.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/bytes.hpp"

namespace lumo::formats {

struct SpriteFrame {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;  // width × height × 4, rows from the top
};

struct SpriteKey {
  std::uint32_t first = 0;
  std::uint32_t second = 0;
  std::uint32_t frame = 0;  // index into SpriteSheet::frames
  friend bool operator==(const SpriteKey&, const SpriteKey&) = default;
};

struct SpriteAnimation {
  std::string name;  // at most 30 bytes of the file, lossy UTF-8
  std::vector<SpriteKey> keys;
};

// The largest frame side accepted: the largest texture the handheld draws.
inline constexpr std::uint32_t kMaxSpriteSide = 1024;
// The most pixels all frames of a sheet may hold together: at 4 bits a pixel,
// twice the handheld's 4 MiB of main memory.
inline constexpr std::uint64_t kMaxSheetPixels = std::uint64_t{1} << 24;

struct SpriteSheet {
  std::vector<SpriteFrame> frames;
  std::vector<SpriteAnimation> animations;

  // The first animation of exactly this name, or null.
  const SpriteAnimation* animation(std::string_view name) const;
};

namespace spr {

Read<SpriteSheet> parse(Bytes data);

}  // namespace spr

}  // namespace lumo::formats
