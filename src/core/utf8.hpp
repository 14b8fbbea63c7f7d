// UTF-8 helpers for names read from files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace lumo::core {

// Decodes bytes as UTF-8, replacing each maximal invalid subsequence with one
// U+FFFD, the way the Unicode standard recommends. The result is always valid UTF-8.
std::string utf8_lossy(std::span<const std::uint8_t> bytes);
std::string utf8_lossy(std::string_view bytes);

// Appends the UTF-8 form of a code point (at most U+10FFFF).
void append_utf8(std::string& out, char32_t c);

struct Utf8Sequence {
  char32_t code_point = 0;
  std::size_t length = 0;  // 1 to 4 bytes
};

// The well-formed sequence at the start of `bytes`, or nothing when the bytes
// there do not start one (no surrogates, no overlongs, at most U+10FFFF).
std::optional<Utf8Sequence> utf8_sequence_at(std::span<const std::uint8_t> bytes) noexcept;

// The code points of a text, every byte that starts no well-formed sequence
// read as one U+FFFD.
std::u32string code_points(std::string_view text);
// Their number, counted without building them.
std::size_t code_point_count(std::string_view text) noexcept;

// A text as a terminal or a log may show it: every byte that is not part of a
// well-formed sequence, and the bytes of every control character (C0, DEL
// and C1), as "\xNN" (upper-case digits); everything else as it is. Escaping
// again changes nothing.
std::string escaped_text(std::string_view text);

// True when the bytes are well-formed UTF-8 (no surrogates, no overlongs, at most U+10FFFF).
bool utf8_valid(std::string_view bytes) noexcept;

}  // namespace lumo::core
