// Game text: the nat text tables and the codec of the game's text tags.
//
// nat file:
//   offset        size                meaning
//   0             u32                 bits 0-11 record count (1 to 4095), bits 12-30 text
//                                     area length (at most 0x7FFFF), bit 31 always 0
//   4             count × cells × 4   the records, each `cells` u32 values; the number of
//                                     cells is not stored, it follows from the file size
//   4 + records   text length         the text area: NUL-terminated strings
//
// Game text is printable ASCII where accented letters and typographic signs are
// short tags ("<'e>" for é, "<...>" for …). `text::decode` turns it into UTF-8 and
// writes every byte it cannot show as such as an escape "<#E9>"; `text::encode`
// is its inverse.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/bytes.hpp"

namespace lumo::formats {

struct Nat {
  // All records have the same number of cells; which cells are text offsets
  // depends on the table (see text_columns).
  std::vector<std::vector<std::uint32_t>> records;
  std::vector<std::uint8_t> texts;

  // 4 × the cells of the first record, or 0 without records.
  std::uint64_t record_size() const { return records.empty() ? 0 : 4 * std::uint64_t{records.front().size()}; }

  // The NUL-terminated text at `offset` of the text area (as cfgbin::string_at).
  Read<Bytes> string(std::uint64_t offset) const;

  friend bool operator==(const Nat&, const Nat&) = default;
};

namespace nat {

Read<Nat> parse(Bytes data);

// Fails for a table that `parse` would not read back: no records or more than
// 4095, a text area longer than 0x7FFFF bytes, records of different sizes, or
// records without cells.
Read<std::vector<std::uint8_t>> build(const Nat& table);

}  // namespace nat

// The cells that hold text offsets in the known nat tables, by file stem (no
// folder, language suffix or extension) and record size in bytes; nothing for an
// unknown table.
std::optional<std::span<const std::size_t>> text_columns(std::string_view stem, std::uint64_t record_size);

namespace text {

struct Tag {
  std::string_view text;
  char32_t character;
};

// The accented vowels (acute, grave, circumflex, diaeresis; each over a e i o u
// A E I O U), then the other letters and signs. No tag is a prefix of another and
// each character has one tag only.
inline constexpr std::array<Tag, 55> TAGS = {{
    {"<'a>", U'\u00E1'}, {"<'e>", U'\u00E9'}, {"<'i>", U'\u00ED'},  {"<'o>", U'\u00F3'},  {"<'u>", U'\u00FA'},
    {"<'A>", U'\u00C1'}, {"<'E>", U'\u00C9'}, {"<'I>", U'\u00CD'},  {"<'O>", U'\u00D3'},  {"<'U>", U'\u00DA'},
    {"<`a>", U'\u00E0'}, {"<`e>", U'\u00E8'}, {"<`i>", U'\u00EC'},  {"<`o>", U'\u00F2'},  {"<`u>", U'\u00F9'},
    {"<`A>", U'\u00C0'}, {"<`E>", U'\u00C8'}, {"<`I>", U'\u00CC'},  {"<`O>", U'\u00D2'},  {"<`U>", U'\u00D9'},
    {"<^a>", U'\u00E2'}, {"<^e>", U'\u00EA'}, {"<^i>", U'\u00EE'},  {"<^o>", U'\u00F4'},  {"<^u>", U'\u00FB'},
    {"<^A>", U'\u00C2'}, {"<^E>", U'\u00CA'}, {"<^I>", U'\u00CE'},  {"<^O>", U'\u00D4'},  {"<^U>", U'\u00DB'},
    {"<:a>", U'\u00E4'}, {"<:e>", U'\u00EB'}, {"<:i>", U'\u00EF'},  {"<:o>", U'\u00F6'},  {"<:u>", U'\u00FC'},
    {"<:A>", U'\u00C4'}, {"<:E>", U'\u00CB'}, {"<:I>", U'\u00CF'},  {"<:O>", U'\u00D6'},  {"<:U>", U'\u00DC'},
    {"<,c>", U'\u00E7'}, {"<,C>", U'\u00C7'}, {"<~n>", U'\u00F1'},  {"<~N>", U'\u00D1'},  {"<ss>", U'\u00DF'},
    {"<oe>", U'\u0153'}, {"<OE>", U'\u0152'}, {"<^!>", U'\u00A1'},  {"<^?>", U'\u00BF'},  {"<1>", U'\u2019'},
    {"<66>", U'\u201C'}, {"<99>", U'\u201D'}, {"<deg>", U'\u00B0'}, {"<...>", U'\u2026'}, {"<-->", U'\u2014'},
}};

// Game bytes to UTF-8. Never fails: a byte that is neither a tag, ASCII, nor part
// of a character that is valid UTF-8 in a valid whole (and neither a tag
// character nor a C1 control) becomes the escape "<#XX>".
std::string decode(Bytes bytes);

// UTF-8 to game bytes: escapes of a value of 0x80 or above become that byte, tag
// characters their tag, other characters their UTF-8 bytes. Fails for a C1
// control character (U+0080 to U+009F) and for text that is not UTF-8.
Read<std::vector<std::uint8_t>> encode(std::string_view text);

}  // namespace text
}  // namespace lumo::formats
