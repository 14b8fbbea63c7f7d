// PNG pictures of 8-bit RGBA pixels, rows from the top: the banner icon of an
// extraction, the renderer's captures and the test screens.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "core/error.hpp"

namespace lumo::core {

// How hard the encoder works: `Small` for files kept a long time, `Fast`
// (fastest deflate, one fixed filter) for bulk writers. The movie frames have
// an encoder of their own (runtime/movie/frame_png.hpp), faster still.
enum class PngEffort : std::uint8_t { Small, Fast };

// The PNG file of a width × height picture; `rgba` holds exactly width ×
// height × 4 bytes.
Result<std::vector<std::uint8_t>> encode_png(std::uint32_t width, std::uint32_t height,
                                             std::span<const std::uint8_t> rgba, PngEffort effort = PngEffort::Small);

// The PNG file written whole at `path`.
Result<void> write_png(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height,
                       std::span<const std::uint8_t> rgba);

}  // namespace lumo::core
