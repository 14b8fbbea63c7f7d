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

// A PNG file decoded to 8-bit RGBA.
core::Result<Image> read_png(const std::filesystem::path& path);

}  // namespace lumo::gfx
