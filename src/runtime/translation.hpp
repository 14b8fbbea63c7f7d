// The language marker of game paths and the untranslated reads of game files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"

namespace lumo {

class Assets;

// The marker that stands for the game language's code inside a game path.
inline constexpr std::string_view LANGUAGE_MARKER = "<LG>";

// "de", "en", "es", "fr" or "it": the code of the current game language (the
// interface language, or the base language of the active translation pack).
std::string_view language_code();

// `path` with every "<LG>" replaced by `code`, left to right, without rescanning
// the replacement.
std::string replace_lg(std::string_view path, std::string_view code);

// The game file as extracted, never translated: "<LG>" becomes the current
// language's code, then Assets::read_untranslated.
core::Result<std::vector<std::uint8_t>> read_original(const Assets& assets, std::string_view path);

}  // namespace lumo
