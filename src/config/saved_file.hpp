// Writing one of the player's files (settings, key bindings) without losing a
// damaged one: a file in the way that does not read back is kept beside it as
// "<name>.bad" (or "<name>.bad.2" and on, so that none kept before is lost)
// before the new one replaces it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "core/error.hpp"

namespace lumo::config {

// The player's files are a few hundred bytes: a larger one is read as damaged.
inline constexpr std::uint64_t PLAYER_FILE_LIMIT = std::uint64_t{1} << 20;

// `readable` tells whether a file's text reads as the record. On keeping a bad
// file one line goes to the error output.
core::Result<void> save_player_file(const std::filesystem::path& path, std::string_view text,
                                    core::Result<void> (*readable)(std::string_view));

}  // namespace lumo::config
