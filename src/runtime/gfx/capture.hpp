// Frames read back from the GPU, and the PNG files they are written to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

#include "core/error.hpp"
#include "runtime/gfx/image.hpp"

namespace lumo::gfx {

// A tightly packed RGBA image of `width` × `height` pixels from rows of
// `stride` bytes (4 bytes a pixel, at least width × 4): bottom row first when
// `flip` (as GL reads them), red and blue exchanged when `swap_rb`, and
// alpha forced to 255. Too few bytes for the rows give an empty image.
Image pack_capture(std::span<const std::uint8_t> src, std::size_t stride, std::uint32_t width, std::uint32_t height,
                   bool flip, bool swap_rb);

// The image as an 8-bit RGBA PNG file, written whole (a temporary file, then a
// rename). A zero width or height is refused: "PNG : image vide".
core::Result<void> write_png(const std::filesystem::path& path, const Image& image);

// The image as PNG bytes.
core::Result<std::vector<std::uint8_t>> encode_png(const Image& image);

// The largest picture `read_png` decodes by default: any capture.
inline constexpr std::uint64_t MAX_PNG_PIXELS = 16384ull * 16384ull;

// The largest PNG file of a picture of at most `pixels` pixels: its
// scanlines stored without compression (a filter byte and 4 bytes a pixel,
// the deflate blocks' headers), with room for the chunks around them.
std::uint64_t png_file_limit(std::uint64_t pixels);

// A PNG file decoded to 8-bit RGBA, of at most `max_pixels` pixels; a file
// larger than such a picture's PNG can be is refused before it is read.
core::Result<Image> read_png(const std::filesystem::path& path, std::uint64_t max_pixels = MAX_PNG_PIXELS);

}  // namespace lumo::gfx
