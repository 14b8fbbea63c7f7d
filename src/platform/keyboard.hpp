// Physical keys between SDL's scancodes and the key names of the key-binding file.
#pragma once

#include <optional>

#include <SDL_scancode.h>

#include "runtime/input/keys.hpp"

namespace lumo::platform {

// The key at that position, or none for a scancode that has no stored name.
std::optional<input::Key> key_from_scancode(SDL_Scancode code);
// The scancode of a key; SDL_SCANCODE_UNKNOWN for the few keys SDL cannot report.
SDL_Scancode scancode_from_key(input::Key key);

}  // namespace lumo::platform
