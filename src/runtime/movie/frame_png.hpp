// PNG files of movie frames, written fast: a conversion writes thousands of
// pictures, and a general deflate spends many times the decoding time on each.
//
//   signature
//   IHDR   width, height, 8-bit RGBA, no interlace
//   IDAT   one chunk: zlib header 78 01, deflate data, Adler-32 of the scanlines
//   IEND
//
// Every row is filtered with Paeth, the best single predictor for video
// pictures (the first row with Sub, which is the same there). The deflate data is one block under a Huffman code built
// for the picture: literals, and the runs of zero bytes that flat areas leave after the filter as matches at distance 1
// (no other matches: searching for them would cost far more time than they save); stored blocks instead when that would
// not be smaller than the scanlines. Any PNG reader decodes the files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/error.hpp"

namespace lumo::movie {

// Pictures above this many bytes of scanlines are refused: one IDAT chunk
// must stay below 2^31 bytes, and no movie comes near it.
inline constexpr std::uint64_t FRAME_PNG_MAX_BYTES = std::uint64_t{1} << 30;

// A run of zero bytes in the filtered scanlines, written as matches.
struct ZeroRun {
  std::size_t start = 0;
  std::size_t bytes = 0;
};

// One encoder per thread: it keeps its buffers from one picture to the next.
class FramePngEncoder {
 public:
  // The PNG file of a width × height picture of 8-bit RGBA pixels, rows from
  // the top; `rgba` holds exactly width × height × 4 bytes. The bytes stay
  // valid until the next call.
  core::Result<std::span<const std::uint8_t>> encode(std::uint32_t width, std::uint32_t height,
                                                     std::span<const std::uint8_t> rgba);

 private:
  std::vector<std::uint8_t> scanlines_;
  std::vector<std::uint64_t> pairs_;
  std::vector<ZeroRun> runs_;
  std::vector<std::uint8_t> png_;
};

}  // namespace lumo::movie
