// The one check that outside input (a file's contents, a setting, an
// environment variable) passes before it becomes part of a path, so that it
// cannot leave the folder it is joined to.
#pragma once

#include <filesystem>
#include <string_view>

#include "core/error.hpp"

namespace lumo::core {

// A relative path of "/"-separated components. Refused: an empty text, an
// absolute path, empty, "." or ".." components, backslashes, colons (and so
// drive letters), NUL and other control characters. Errors read
// "chemin refusé « {text} » : {reason}".
Result<std::filesystem::path> safe_relative_path(std::string_view text);

// The same check for a single component (a folder or file name): a "/" is refused too.
Result<std::filesystem::path> safe_path_component(std::string_view text);

}  // namespace lumo::core
