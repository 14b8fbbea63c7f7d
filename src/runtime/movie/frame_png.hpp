// PNG files of movie frames, written fast: a conversion writes thousands of
// pictures, and a general deflate spends many times the decoding time on each.
//
//   signature
//   IHDR   width, height, 8-bit RGBA, no interlace
//   IDAT   one chunk: zlib header 78 01, deflate data, Adler-32 of the scanlines
//   IEND
//
// Every row is filtered with Paeth, the best single predictor for video
// pictures (the first row with Sub, which is the same there), as soon as it
// is made. The deflate data is one block under a Huffman code built for the
// picture: literals, and the runs of at least 16 zero bytes that flat areas
// leave after the filter as matches at distance 1 (no other matches:
// searching for them would cost far more time than they save; a general
// deflate at its fastest level takes about three times as long here, for a
// larger file); stored blocks instead when that would not be smaller than
// the scanlines. Any PNG reader decodes the files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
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

// The Paeth filter of one row of `bytes` bytes (whole pixels) against the
// row above it, into `out`.
using PaethRow = void (*)(const std::uint8_t* row, const std::uint8_t* up, std::uint8_t* out, std::size_t bytes);

// The ways this processor can run the filter, all giving the same bytes:
// "plain", then "SSE2" and "AVX2" where the processor has them. The encoder
// uses the last.
struct PaethFilter {
  std::string_view name;
  PaethRow row;
};
std::span<const PaethFilter> paeth_filters();

// Writes the `width` × 4 RGBA bytes of row `y` (from the top) at `out`.
using RowSource = std::function<void(std::uint32_t y, std::uint8_t* out)>;

// One encoder per thread: it keeps its buffers from one picture to the next.
class FramePngEncoder {
 public:
  // The PNG file of a width × height picture of 8-bit RGBA pixels, rows from
  // the top; `rgba` holds exactly width × height × 4 bytes. The bytes stay
  // valid until the next call.
  core::Result<std::span<const std::uint8_t>> encode(std::uint32_t width, std::uint32_t height,
                                                     std::span<const std::uint8_t> rgba);
  // The same with the rows asked of `rows` one at a time, top first, each
  // filtered as soon as it is made: the picture is never held whole.
  core::Result<std::span<const std::uint8_t>> encode_rows(std::uint32_t width, std::uint32_t height,
                                                          const RowSource& rows);

 private:
  core::Result<void> start(std::uint32_t width, std::uint32_t height);
  // Filters row `y` (with the row above it, `up`, none for the first) into
  // the scanlines and notes its runs of zeros.
  void filter_row(std::uint32_t y, const std::uint8_t* row, const std::uint8_t* up);
  core::Result<std::span<const std::uint8_t>> finish();

  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  std::vector<std::uint8_t> rows_;
  std::vector<std::uint8_t> scanlines_;
  std::vector<std::uint64_t> zero_;
  std::vector<ZeroRun> runs_;
  // Per row, 1 when every pixel's alpha byte is zero after the filter.
  std::vector<std::uint8_t> zero_alpha_;
  std::vector<std::uint8_t> png_;
};

}  // namespace lumo::movie
