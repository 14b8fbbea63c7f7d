// Whole-file reading and writing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include "core/error.hpp"

namespace lumo::core {

// Reads a whole file. Errors read "{path} : {reason}".
Result<std::vector<std::uint8_t>> read_file(const std::filesystem::path& path);

// Writes a whole file: the bytes go to a temporary file beside the target, which
// then replaces it, so a reader never sees half a file and a failed write leaves
// the old one in place. The folder is created first.
Result<void> write_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
Result<void> write_file(const std::filesystem::path& path, std::string_view text);

}  // namespace lumo::core
