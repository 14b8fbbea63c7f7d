// UTF-8 helpers for names read from files.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace lumo::core {

// Decodes bytes as UTF-8, replacing each maximal invalid subsequence with one
// U+FFFD, the way the Unicode standard recommends. The result is always valid UTF-8.
std::string utf8_lossy(std::span<const std::uint8_t> bytes);
std::string utf8_lossy(std::string_view bytes);

// True when the bytes are well-formed UTF-8 (no surrogates, no overlongs, at most U+10FFFF).
bool utf8_valid(std::string_view bytes) noexcept;

}  // namespace lumo::core
