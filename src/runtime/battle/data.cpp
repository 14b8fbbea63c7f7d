/*
 * Reads numbered text tables into maps of strings and builds nouns with their articles. A table
 * runs as header, index, text area: text_table checks the file's length against the header,
 * numbered_texts walks the index, and game_text decodes each string and replaces its escapes.
 * article_table keeps the article texts per thread, and entry_noun joins them with a name. The
 * views borrow the file's bytes, so numbered_texts copies the strings out before it returns.
 */
#include "runtime/battle/data.hpp"

#include <algorithm>
#include <optional>
#include <tuple>

#include "config/language_mod.hpp"
#include "core/checked.hpp"
#include "core/utf8.hpp"
#include "formats/bytes.hpp"
#include "formats/text.hpp"
#include "runtime/assets.hpp"
#include "runtime/battle/grammar.hpp"

namespace lumo::battle::data {

namespace {

using formats::read_u16;
using formats::read_u32;

std::optional<std::vector<std::uint8_t>> read_file(const Assets& assets, std::string_view path) {
  auto bytes = assets.read(path);
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

std::optional<std::uint8_t> hex_digit(char c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
  return std::nullopt;
}

// The byte of the two characters of an escape: two hexadecimal digits, or a
// plus sign and one digit (the way an unsigned number parser reads "+9").
std::optional<std::uint8_t> escape_byte(char a, char b) {
  // Both forms need this digit. "9C" gives 9 * 16 + 12 = 156, and "+9" gives 9.
  const auto low = hex_digit(b);
  if (!low) return std::nullopt;
  if (a == '+') return *low;
  const auto high = hex_digit(a);
  if (!high) return std::nullopt;
  return static_cast<std::uint8_t>(*high * 16 + *low);
}

char32_t escape_character(std::uint8_t v) {
  // The first three cases follow Windows-1252; in Latin-1 their codes are control characters.
  switch (v) {
    case 0x9C: return U'\u0153';
    case 0x92: return U'\u2019';
    case 0x85: return U'\u2026';
    default: return static_cast<char32_t>(v);  // ASCII below 0x80, Latin-1 above
  }
}

// A numbered text table whose length matches its header: its index entries
// and its text area, borrowed from `file`.
struct TextTable {
  std::vector<ByteView> entries;
  ByteView area;
};

std::optional<TextTable> text_table(ByteView file, std::size_t stride) {
  const auto header = read_u32(file, 0);
  if (!header) return std::nullopt;
  // The low 12 bits count the entries and the upper 20 give the text length in bytes. 0x64003
  // means 3 entries and 100 bytes, so with stride 8 the file must hold 4 + 24 + 100 = 128 bytes.
  const std::uint64_t count = *header & 0xFFF;
  const std::uint64_t text_length = *header >> 12;
  if (file.size() != 4 + stride * count + text_length) return std::nullopt;
  const std::size_t index_end = 4 + stride * static_cast<std::size_t>(count);
  return TextTable{parse_text_index(file, stride, static_cast<std::size_t>(count)), file.subspan(index_end)};
}

// The text at `offset` of a text area; empty past its end.
std::string area_text(ByteView area, std::uint64_t offset) {
  if (offset > area.size()) return {};
  return game_text(area.subspan(static_cast<std::size_t>(offset)));
}

}  // namespace

std::vector<ByteView> parse_text_index(ByteView table, std::size_t stride, std::size_t count) {
  std::vector<ByteView> out;
  if (stride == 0) return out;
  // The table's own size bounds the count: 30 bytes with stride 8 have room for 3 entries, even if
  // count asks for more.
  const std::size_t room = table.size() < 4 ? 0 : (table.size() - 4) / stride;
  const std::size_t n = std::min(count, room);
  out.reserve(n);
  for (std::size_t k = 0; k < n; ++k) out.push_back(table.subspan(4 + stride * k, stride));
  return out;
}

std::string game_text(ByteView bytes) {
  // Without a zero byte the text runs to the end of the view.
  const auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
  const std::string text = formats::text::decode(bytes.first(static_cast<std::size_t>(end - bytes.begin())));
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  for (;;) {
    const auto escape = text.find("<#", at);
    if (escape == std::string::npos) break;
    out.append(text, at, escape - at);
    if (escape + 4 < text.size() && text[escape + 4] == '>') {
      if (const auto v = escape_byte(text[escape + 2], text[escape + 3])) {
        // Goes to out, which is not searched again, so a character made here cannot begin another
        // escape.
        core::append_utf8(out, escape_character(*v));
        at = escape + 5;
        continue;
      }
    }
    // Not a valid escape: the two characters stay as text and the search goes on right after them,
    // so "<#<#41>" gives "<#A".
    out += "<#";
    at = escape + 2;
  }
  out.append(text, at);
  return out;
}

std::map<std::uint32_t, std::string> numbered_texts(const Assets& assets, std::string_view path) {
  std::map<std::uint32_t, std::string> out;
  const auto file = read_file(assets, path);
  if (!file) return out;
  const auto table = text_table(*file, 8);
  if (!table) return out;
  for (const ByteView entry : table->entries) {
    // Entries are exactly 8 bytes here, so both reads succeed. For a repeated id the last text
    // wins.
    const std::uint32_t id = *read_u32(entry, 0);
    out.insert_or_assign(id, area_text(table->area, *read_u32(entry, 4)));
  }
  return out;
}

std::shared_ptr<const TextMap> article_table(const Assets& assets, std::string_view code) {
  // Keyed by the store too: a second store opened in the same thread (a new
  // session, another mods folder) must not get the first one's table.
  using Key = std::tuple<std::uint64_t, std::string, std::string>;
  thread_local std::map<Key, std::shared_ptr<const TextMap>> cache;
  const config::LanguageMod* pack = config::active_language_mod();
  Key key{assets.serial(), std::string(code), pack != nullptr ? pack->id : std::string()};
  if (const auto it = cache.find(key); it != cache.end()) return it->second;
  // A table that could not be read is cached as an empty map too, and is not tried again under
  // this key.
  auto table = std::make_shared<const TextMap>(numbered_texts(assets, "data/prm/article.gp2/article_<LG>.nat"));
  cache.emplace(std::move(key), table);
  return table;
}

std::string article_text(const TextMap& articles, std::uint32_t number) {
  const auto it = articles.find(number);
  return it == articles.end() ? std::string() : it->second;
}

Noun entry_noun(std::string_view name, std::string_view plural, std::uint32_t article_code, const TextMap& articles) {
  // The code packs four 6-bit article numbers, lowest first. 0x1042 holds 2, 1, 1 and 0, which
  // look up the texts 102, 301, 1 and 200; a number without a text gives an empty string.
  const auto field = [&](unsigned shift) { return (article_code >> shift) & 0x3FU; };
  Forms forms{std::string(name),
              std::string(plural),
              {article_text(articles, field(0) + 100), article_text(articles, field(6) + 300),
               article_text(articles, field(12)), article_text(articles, field(18) + 200)}};
  std::string shown = grammar::resolve_article_tags(name, grammar::NOMINATIVE, true);
  // An empty plural is shown as the singular, while forms keeps it empty.
  std::string shown_plural = plural.empty() ? shown : grammar::resolve_article_tags(plural, grammar::NOMINATIVE, true);
  return Noun{std::move(shown), std::move(shown_plural), 1, article_code, std::move(forms)};
}

}  // namespace lumo::battle::data
