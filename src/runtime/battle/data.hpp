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
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/battle/noun.hpp"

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

using TextMap = std::map<std::uint32_t, std::string>;

// The article table "data/prm/article.gp2/article_<LG>.nat" of the language
// `code` (the current language's code): loaded once per thread, store and
// language (and active translation pack), then shared.
std::shared_ptr<const TextMap> article_table(const Assets& assets, std::string_view code);

// A copy of article `number`, or the empty text.
std::string article_text(const TextMap& articles, std::uint32_t number);

// The noun of a name table entry. The article code holds four 6-bit article
// numbers: bits 0-5 + 100 (indefinite singular), 6-11 + 300 (indefinite
// plural), 12-17 (definite singular), 18-23 + 200 (definite plural); the whole
// code becomes the noun's word. Name and plural are shown with their article
// tags resolved for the nominative; an empty plural shows the name.
Noun entry_noun(std::string_view name, std::string_view plural, std::uint32_t article_code, const TextMap& articles);

}  // namespace lumo::battle::data
