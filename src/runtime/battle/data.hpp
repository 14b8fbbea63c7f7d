// Readers of the cartridge's data tables: numbered text tables, items,
// actions, monsters, levels, spells, scripted battles, shops, map codes and
// result texts. Every call reads its file again through the asset store; a
// missing or malformed table gives an empty answer and says nothing.
//
// Numbered text table (".nat"), little-endian:
//   offset            size             meaning
//   0                 u32              bits 0-11 entry count, bits 12-31 text area length
//   4                 count × stride   index entries (stride 8: u32 id, u32 text offset)
//   4 + index         text length      the text area, zero-ended strings
// A table is read only when the file is exactly as long as the header says.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumo {
class Assets;
}

namespace lumo::battle::data {

using ByteView = std::span<const std::uint8_t>;

// The `count` index entries of `stride` bytes, entry k starting at byte
// 4 + stride × k; entries that do not lie wholly inside `table` are left out.
std::vector<ByteView> parse_text_index(ByteView table, std::size_t stride, std::size_t count);

// The display text of one stored string: the bytes up to the first zero byte,
// decoded from game text, with the "<#XX>" byte escapes turned into characters.
std::string game_text(ByteView bytes);

// Text number → display text of the numbered text table at `path` ("<LG>"
// stands for the language code); empty when the table is missing or malformed.
// A number met again replaces the earlier text. Nothing is cached: callers that
// need a table several times keep the map.
std::map<std::uint32_t, std::string> numbered_texts(const Assets& assets, std::string_view path);

}  // namespace lumo::battle::data
