/*
 * Decodes packed binary tables and parsed configuration tables into nouns, records and amounts,
 * and checks those tables for damage. On the binary path an entry is found by its stored id,
 * bits() cuts its words into fields, and texts pass through area_text and game_text. Many reads
 * are dereferenced unchecked because an earlier test, such as text_table's exact length or
 * item_entry's id read, proves them in range, so that test must come first. Configuration entries
 * are filtered on id, value count or both. table_faults repeats the readers' strides and offsets,
 * so both sides must change together.
 */
#include "runtime/battle/data/data.hpp"

#include <algorithm>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "config/language_mod.hpp"
#include "core/checked.hpp"
#include "core/utf8.hpp"
#include "formats/bytes.hpp"
#include "formats/text.hpp"
#include "runtime/assets.hpp"
#include "runtime/battle/data/grammar.hpp"
#include "runtime/translation.hpp"

namespace lumo::battle::data {

namespace {

using formats::read_u16;
using formats::read_u32;

// Drops the reason of a failed read, so callers see one kind of absence. The caller owns the
// returned bytes; the views made by text_table and parse_text_index point into them, so the bytes
// must outlive those views.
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
  const auto low = hex_digit(b);
  if (!low) return std::nullopt;
  if (a == '+') return *low;
  const auto high = hex_digit(a);
  if (!high) return std::nullopt;
  // The characters 9 and C give 9 × 16 + 12 = 156, which is 0x9C.
  return static_cast<std::uint8_t>(*high * 16 + *low);
}

// The three named cases are the Windows-1252 places of œ, the curly apostrophe and the ellipsis,
// where Latin-1 has control codes. Other bytes become the code point of the same number, so 0xE9
// gives é.
char32_t escape_character(std::uint8_t v) {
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
  // Views of exactly one stride, so a read at a fixed offset that ends within the stride needs no
  // check.
  std::vector<ByteView> entries;
  ByteView area;
};

// Header 0x00014003 means 3 entries and 20 bytes of text; with stride 8 the file must then be 4 +
// 24 + 20 = 48 bytes long. The sum is done in 64 bits, and because the match is exact,
// parse_text_index returns the full count and the rest of the file is precisely the text area.
std::optional<TextTable> text_table(ByteView file, std::size_t stride) {
  const auto header = read_u32(file, 0);
  if (!header) return std::nullopt;
  const std::uint64_t count = *header & 0xFFF;
  const std::uint64_t text_length = *header >> 12;
  if (file.size() != 4 + stride * count + text_length) return std::nullopt;
  const std::size_t index_end = 4 + stride * static_cast<std::size_t>(count);
  return TextTable{parse_text_index(file, stride, static_cast<std::size_t>(count)), file.subspan(index_end)};
}

// The text at `offset` of a text area; empty past its end.
std::string area_text(ByteView area, std::uint64_t offset) {
  // An offset equal to the area's size passes and gives an empty view, hence an empty text. Beyond
  // it subspan would be undefined, which is why the test comes first.
  if (offset > area.size()) return {};
  return game_text(area.subspan(static_cast<std::size_t>(offset)));
}

}  // namespace

std::vector<ByteView> parse_text_index(ByteView table, std::size_t stride, std::size_t count) {
  std::vector<ByteView> out;
  if (stride == 0) return out;
  // Whole entries that fit after the 4-byte header. For 30 bytes and stride 8 that is 26 / 8 = 3,
  // so a count of 5 gives the entries at 4, 12 and 20 and the last 2 bytes are ignored. The size
  // test keeps the unsigned subtraction from wrapping on a table shorter than its header, and
  // stride 0 was turned away above because of this division.
  const std::size_t room = table.size() < 4 ? 0 : (table.size() - 4) / stride;
  const std::size_t n = std::min(count, room);
  out.reserve(n);
  for (std::size_t k = 0; k < n; ++k) out.push_back(table.subspan(4 + stride * k, stride));
  return out;
}

std::string game_text(ByteView bytes) {
  // Without a zero byte the whole view is the string, so a text that runs to the end of its area
  // is still read.
  const auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
  const std::string text = formats::text::decode(bytes.first(static_cast<std::size_t>(end - bytes.begin())));
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  for (;;) {
    const auto escape = text.find("<#", at);
    if (escape == std::string::npos) break;
    out.append(text, at, escape - at);
    // A full escape is five characters: the opening two, two digits and the closing bracket. The
    // length test comes before the character tests so that an escape cut off by the end of the
    // text is not read past it.
    if (escape + 4 < text.size() && text[escape + 4] == '>') {
      if (const auto v = escape_byte(text[escape + 2], text[escape + 3])) {
        core::append_utf8(out, escape_character(*v));
        at = escape + 5;
        continue;
      }
    }
    // Not a valid escape: the two opening characters are kept as text and the search resumes right
    // after them, not after five. In "<#<#41>" the first pair is copied and the second is still
    // recognised, giving "<#A".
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
  // The index is walked in file order, so the last entry with a given number wins. Entries are 8
  // bytes long here, which covers both reads.
  for (const ByteView entry : table->entries) {
    const std::uint32_t id = *read_u32(entry, 0);
    out.insert_or_assign(id, area_text(table->area, *read_u32(entry, 4)));
  }
  return out;
}

// Looks up the table in a cache owned by the calling thread, so no lock is needed, and loads it
// through numbered_texts on a miss. The argument `code` only selects the cache slot; the file read
// is the one the store finds for "<LG>", so `code` has to be the current language's. An empty
// result, as from a missing file, is cached too and stays for that key. The returned pointer
// shares ownership with the cache.
std::shared_ptr<const TextMap> article_table(const Assets& assets, std::string_view code) {
  // Keyed by the store too: a second store opened in the same thread (a new
  // session, another mods folder) must not get the first one's table.
  using Key = std::tuple<std::uint64_t, std::string, std::string>;
  thread_local std::map<Key, std::shared_ptr<const TextMap>> cache;
  const auto pack = config::active_language_mod();
  Key key{assets.serial(), std::string(code), pack != nullptr ? pack->id : std::string()};
  if (const auto it = cache.find(key); it != cache.end()) return it->second;
  auto table = std::make_shared<const TextMap>(numbered_texts(assets, "data/prm/article.gp2/article_<LG>.nat"));
  cache.emplace(std::move(key), table);
  return table;
}

std::string article_text(const TextMap& articles, std::uint32_t number) {
  const auto it = articles.find(number);
  // The text is copied, so the result does not depend on how long the map lives.
  return it == articles.end() ? std::string() : it->second;
}

// Builds both the shown texts and the raw forms: Forms keeps name and plural with their tags,
// while the two shown texts have them resolved. Code 0x41041 has 1 in each of its four fields and
// so takes articles 101, 301, 1 and 201. A 6-bit field is at most 63, so the four groups of
// numbers cannot run into each other. An article missing from the map becomes an empty text.
Noun entry_noun(std::string_view name, std::string_view plural, std::uint32_t article_code, const TextMap& articles) {
  const auto field = [&](unsigned shift) { return (article_code >> shift) & 0x3FU; };
  Forms forms{std::string(name),
              std::string(plural),
              {article_text(articles, field(0) + 100), article_text(articles, field(6) + 300),
               article_text(articles, field(12)), article_text(articles, field(18) + 200)}};
  std::string shown = grammar::resolve_article_tags(name, grammar::NOMINATIVE, true);
  std::string shown_plural = plural.empty() ? shown : grammar::resolve_article_tags(plural, grammar::NOMINATIVE, true);
  return Noun{std::move(shown), std::move(shown_plural), 1, article_code, std::move(forms)};
}

// ---- Items ----------------------------------------------------------------

namespace {

constexpr std::string_view kItemData = "data/prm/itemdt.gp2/itemdt_<LG>.nat";
constexpr std::string_view kItemNames = "data/prm/itemname.gp2/itemname_<LG>.nat";
constexpr std::string_view kBattleParams = "data/prm/itembtlprm.nat";
constexpr std::string_view kLookLetters = "wsbhauld";

constexpr std::uint64_t kItemEntries = 12;
constexpr std::uint64_t kItemEntrySize = 32;

// Cuts `count` bits starting at bit `first`: bits(0x1234, 4, 8) shifts to 0x123 and keeps 0x23.
// Both arguments must stay below 32, since a shift by the full width of the word is undefined.
std::uint32_t bits(std::uint32_t word, unsigned first, unsigned count) {
  return (word >> first) & ((1U << count) - 1U);
}

// The offset of the first item entry whose id is the low 16 bits of `id`;
// entries whose id does not lie inside the file are skipped.
std::optional<std::uint64_t> item_entry(ByteView file, std::uint32_t id) {
  const auto count = read_u16(file, 0);
  if (!count) return std::nullopt;
  // The stored count is not compared with the file's size first; the read inside the loop stops at
  // the end instead. Entry 2 starts at 12 + 64 = 76 and has its id at 100.
  for (std::uint64_t k = 0; k < *count; ++k) {
    const std::uint64_t at = kItemEntries + kItemEntrySize * k;
    const auto stored = read_u16(file, at + 24);
    if (!stored) break;  // the later entries lie further out
    // A match proves that the file reaches at least byte 26 of the entry. Callers rely on this to
    // read the fields below the id, at +0, +8, +16 and +22, without checking; fields after it need
    // a check of their own.
    if (*stored == (id & 0xFFFF)) return at;
  }
  return std::nullopt;
}

}  // namespace

// Codes from 0xFFFB up are formulas on the selling price, and another code is the price itself. A
// selling price of 50 gives 5000, 500, 99, 101 and 100 in the order of the cases. The zero test in
// the third case keeps 2 × 0 - 1 from wrapping to a huge unsigned price.
std::uint32_t item_price(std::uint32_t sell, std::uint32_t code) {
  switch (code) {
    case 0xFFFB: return sell * 100;
    case 0xFFFC: return sell * 10;
    case 0xFFFD: return sell == 0 ? 0 : 2 * sell - 1;
    case 0xFFFE: return 2 * sell + 1;
    case 0xFFFF: return 2 * sell;
    default: return code;
  }
}

std::int32_t HealRange::amount(std::uint32_t r, std::uint32_t s) const {
  // `r` runs in thousandths from min (0) to max (1000). `s` then shifts the result by the spread:
  // 0 takes the whole spread away, 1000 changes nothing, 2000 adds it. The final 0.5 rounds to the
  // nearest whole number once the fraction is cut. With min 30, max 40, spread 5, r 500 and s 2000
  // this is 35 + 5 + 0.5, so 40.
  const double base = min + (static_cast<double>(max) - min) * r / 1000.0;
  const double total = base + (s / 1000.0 - 1.0) * spread + 0.5;
  // Clamped as a 64-bit integer: 0x7FFFFFFF as a float would already be 2^31.
  const auto whole = core::saturating_cast<std::int64_t>(total);
  // The inner max keeps the upper bound at 0 or more; std::clamp requires that it not lie below
  // the lower bound. A negative total ends as 0.
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(whole, 0, std::max(cap, 0)));
}

std::optional<Noun> item(const Assets& assets, std::uint32_t id) {
  const auto file = read_file(assets, kItemNames);
  if (!file) return std::nullopt;
  const auto table = text_table(*file, 16);
  if (!table) return std::nullopt;
  for (const ByteView entry : table->entries) {
    // The whole 32-bit id is compared here, whereas item_entry looks at the low 16 bits only. An
    // id with high bits set can therefore have a record and yet no name.
    if (*read_u32(entry, 12) != id) continue;
    const std::string name = area_text(table->area, *read_u32(entry, 0));
    const std::string plural = area_text(table->area, *read_u32(entry, 4));
    // Fetched after the match, so an unknown id does not load the article table.
    const auto articles = article_table(assets, language_code());
    return entry_noun(name, plural, *read_u32(entry, 8), *articles);
  }
  return std::nullopt;
}

std::optional<ItemRecord> item_record(const Assets& assets, std::uint32_t id) {
  const auto file = read_file(assets, kItemData);
  if (!file) return std::nullopt;
  const auto at = item_entry(*file, id);
  if (!at) return std::nullopt;
  // Read and checked before the selling price at +26: item_entry guarantees the entry only up to
  // byte 26, and a successful read at +28 proves that the two bytes before it are there as well.
  const auto code = read_u16(*file, *at + 28);
  if (!code) return std::nullopt;
  const std::uint32_t field = *read_u32(*file, *at + 8);
  const std::uint32_t sell = *read_u16(*file, *at + 26);
  return ItemRecord{bits(field, 0, 4),       bits(field, 4, 5),      bits(field, 12, 2), sell,
                    item_price(sell, *code), bits(field, 25, 1) != 0};
}

std::optional<std::uint32_t> battle_item(const Assets& assets, std::uint32_t id) {
  const auto file = read_file(assets, kItemData);
  if (!file) return std::nullopt;
  const auto at = item_entry(*file, id);
  if (!at) return std::nullopt;
  // Lies just below the id at +24, so it is in range once item_entry has found the entry. The
  // values 0 and 252 both give no answer.
  const std::uint32_t act = *read_u16(*file, *at + 22);
  if (act == 0 || act == 252) return std::nullopt;
  return act;
}

// Joins the item's entry with a row of a second block that follows directly after the entries and
// has the same 32-byte size. The first word of the entry is the row number; with 100 entries, row
// 3 starts at 12 + 32 × 103 = 3308.
std::optional<EquipmentValues> equipment(const Assets& assets, std::uint32_t id) {
  const auto file = read_file(assets, kItemData);
  if (!file || file->size() < 4) return std::nullopt;
  const std::uint32_t count = *read_u16(*file, 0);
  const std::uint32_t extra_count = *read_u16(*file, 2) & 0x7FFF;
  if (count == 0) return std::nullopt;
  const auto at = item_entry(*file, id);
  if (!at) return std::nullopt;
  const std::uint32_t word = *read_u32(*file, *at + 16);
  const std::uint32_t row = *read_u32(*file, *at);
  std::uint32_t extra = 0;
  // A row number outside the block is accepted and leaves the last two values at 0. A row that the
  // header announces but the file cuts off makes the whole answer empty.
  if (row < extra_count) {
    const auto first = read_u32(*file, kItemEntries + kItemEntrySize * (std::uint64_t{count} + row));
    if (!first) return std::nullopt;
    extra = *first;
  }
  return EquipmentValues{bits(word, 20, 8), bits(word, 0, 10), bits(word, 10, 10), bits(extra, 15, 4),
                         bits(extra, 23, 4)};
}

namespace {

// Look table of one letter:
//   0 u16 count; 8 u32 string area length (the file's last bytes);
//   16 + 32k u16 string offset of entry k; 36 + 32k u16 item id of entry k;
//   32 × (count + f) the eight u32 of look row f.

// The string area of a look table, or nothing when it is longer than the file.
std::optional<ByteView> look_strings(ByteView file) {
  const auto area_length = read_u32(file, 8);
  // The length is tested before the subtraction, which would otherwise wrap. A length of 0 gives
  // an empty area at the very end of the file.
  if (!area_length || *area_length > file.size()) return std::nullopt;
  return file.subspan(file.size() - *area_length);
}

// The start offsets of the strings of the area, at most `count`: each string
// starts after the zero byte of the one before, and the list stops after a
// string that reaches the end of the area without one (an empty string at the
// very end is such a string).
std::vector<std::uint64_t> look_starts(ByteView area, std::uint64_t count) {
  std::vector<std::uint64_t> starts;
  // For the 5 bytes "ab", zero, "c", zero and a large count, the starts are 0, 3 and 5; the last
  // is the empty string at the end. `at` is at most the area's size, since it is one more than the
  // position of a zero byte found inside, so the iterator stays valid. An empty area gives the
  // single start 0.
  for (std::uint64_t at = 0; starts.size() < count;) {
    starts.push_back(at);
    const auto end = std::find(area.begin() + static_cast<std::ptrdiff_t>(at), area.end(), std::uint8_t{0});
    if (end == area.end()) break;
    at = static_cast<std::uint64_t>(end - area.begin()) + 1;
  }
  return starts;
}

// The string of entry 0: the first listed start that no entry 1 .. count - 1
// names. A set of the others' offsets keeps this linear for a table of any size.
std::optional<std::uint64_t> entry_zero_string(ByteView file, std::uint64_t count,
                                               const std::vector<std::uint64_t>& starts) {
  std::unordered_set<std::uint16_t> named;
  for (std::uint64_t j = 1; j < count; ++j) {
    const auto offset = read_u16(file, 16 + 32 * j);
    // Later offsets lie further out, so the first one cut off ends the walk.
    if (!offset) break;
    named.insert(*offset);
  }
  for (std::size_t i = 0; i < starts.size(); ++i) {
    // Returns the position in the list, not the offset. With starts 0, 3, 5 and the others naming
    // 0 and 5, the result is 1. A start above 0xFFFF cannot be named by a 16-bit offset and so
    // counts as free; testing it first also keeps the narrowing cast from matching a wrong value.
    if (starts[i] > 0xFFFF || !named.contains(static_cast<std::uint16_t>(starts[i]))) return i;
  }
  return std::nullopt;
}

// The look row f of an entry's name: its start in the file.
constexpr std::uint64_t look_row_at(std::uint64_t count, std::uint64_t f) { return 32 * (count + f); }

// The row number of the entry at `k` of one letter's look table, or nothing.
std::optional<std::uint64_t> look_row(ByteView file, std::uint64_t count, std::uint64_t k) {
  const auto area = look_strings(file);
  if (!area) return std::nullopt;
  const std::vector<std::uint64_t> starts = look_starts(*area, count);
  // The row number is the rank of the entry's string among the strings of the area: with starts 0,
  // 3, 5 an offset of 3 means row 1. An offset that points into the middle of a string gives
  // nothing. Entry 0's own offset is not consulted; its string is found by elimination.
  if (k > 0) {
    const auto own = read_u16(file, 16 + 32 * k);
    if (!own) return std::nullopt;
    const auto hit = std::find(starts.begin(), starts.end(), *own);
    if (hit == starts.end()) return std::nullopt;
    return static_cast<std::uint64_t>(hit - starts.begin());
  }
  return entry_zero_string(file, count, starts);
}

// The per-category table that decides for the item and the offset of the
// item's row in it: the first letter whose table lists the id (a table that
// cannot be read is passed over, one shorter than 4 bytes ends the search).
std::optional<std::pair<std::vector<std::uint8_t>, std::uint64_t>> item_row(const Assets& assets, std::uint32_t id) {
  // The order of the letters decides when an id is listed in several tables. Once a table lists
  // the id the search is over: if its row cannot be worked out, the answer is empty and the later
  // letters are not tried.
  for (const char x : kLookLetters) {
    auto file = read_file(assets, fmt::format("data/prm/itemdt_{0}.gp2/itemdt_{0}_<LG>.nat", x));
    if (!file) continue;
    if (file->size() < 4) return std::nullopt;
    const std::uint64_t count = *read_u16(*file, 0);
    for (std::uint64_t k = 0; k < count; ++k) {
      const auto stored = read_u16(*file, 36 + 32 * k);
      if (!stored) break;
      if (*stored != (id & 0xFFFF)) continue;
      const auto f = look_row(*file, count, k);
      if (!f) return std::nullopt;
      // The file's bytes go out together with the offset, so the caller can read the row without
      // loading the table again. The offset is not yet checked against the file's size; item_look
      // and item_words each handle that in their own way.
      return std::pair{std::move(*file), look_row_at(count, *f)};
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<ItemLook> item_look(const Assets& assets, std::uint32_t id) {
  const auto row = item_row(assets, id);
  // The full 32 bytes have to lie in the file, which makes the unchecked reads below valid as long
  // as ItemLook has no more than eight words.
  if (!row || !core::fits(row->second, 32, row->first.size())) return std::nullopt;
  ItemLook look{};
  for (std::size_t w = 0; w < look.size(); ++w) look[w] = *read_u32(row->first, row->second + 4 * w);
  return look;
}

// Reads from the same row as item_look but tolerates a cut one: words beyond the end of the file
// become 0 instead of emptying the answer.
std::optional<ItemWords> item_words(const Assets& assets, std::uint32_t id) {
  const auto row = item_row(assets, id);
  if (!row) return std::nullopt;
  ItemWords words{};
  for (std::size_t w = 0; w < words.size(); ++w) words[w] = read_u32(row->first, row->second + 4 * w).value_or(0);
  return words;
}

// Starts each of the 22 slots at 100 and adds the signed bytes of the record of each worn id. A
// changes of -10 from one item and +5 from another give 95. An id worn twice counts twice, and an
// id without a record adds nothing. If the file is missing or has no full header, the sums remain
// 100.
Resistances resistances(const Assets& assets, std::span<const std::uint32_t> worn) {
  std::array<std::int32_t, 22> sums;
  sums.fill(100);
  const auto file = read_file(assets, kBattleParams);
  if (file && file->size() > 3 && !worn.empty()) {
    const std::uint64_t count = *read_u32(*file, 0) & 0xFFFFF;
    for (const std::uint32_t id : worn) {
      for (std::uint64_t k = 0; k < count; ++k) {
        const std::uint64_t at = 4 + 44 * k;
        const auto stored = read_u16(*file, at + 40);
        if (!stored) break;
        if (*stored != (id & 0xFFFF)) continue;
        for (std::size_t slot = 0; slot < sums.size(); ++slot) {
          // These two slots have no byte in the record and keep 100. The others use 20 consecutive
          // bytes: slots 0 to 6 take +20 to +26, slots 8 to 20 take +27 to +39. That is why the
          // base drops from 20 to 19 after the gap. They all lie before the id at +40, whose read
          // has already succeeded.
          if (slot == 7 || slot == 21) continue;
          const std::uint64_t byte = at + (slot < 7 ? 20 + slot : 19 + slot);
          sums[slot] += static_cast<std::int8_t>((*file)[static_cast<std::size_t>(byte)]);
        }
        // The first record with the id is the one used; a repeated record does not add again.
        break;
      }
    }
  }
  Resistances out{};
  for (std::size_t slot = 0; slot < out.size(); ++slot)
    out[slot] = static_cast<std::uint8_t>(std::clamp(sums[slot], 0, 255));
  return out;
}

// Follows a chain through three files: the item's entry gives an action number, the action's entry
// gives a damage code and a kind, and the damage row with that code gives the amounts. A broken
// link at any point gives no answer. Unlike action(), it looks in the "a" tables alone.
std::optional<HealRange> item_heal(const Assets& assets, std::uint32_t id) {
  const auto items = read_file(assets, kItemData);
  if (!items) return std::nullopt;
  const auto at = item_entry(*items, id);
  if (!at) return std::nullopt;
  const std::uint32_t act = *read_u16(*items, *at + 22);

  const auto actions = read_file(assets, "data/prm/actdt_a.gp2/actdt_a_<LG>.nat");
  if (!actions) return std::nullopt;
  const auto header = read_u32(*actions, 0);
  if (!header) return std::nullopt;
  std::optional<ByteView> entry;
  // The index is parsed directly, without text_table's exact length test, because no text is
  // needed. A file whose length disagrees with its header can still answer here, while action()
  // passes it over.
  for (const ByteView e : parse_text_index(*actions, 60, *header & 0xFFF)) {
    if (bits(*read_u32(e, 4), 0, 10) == act) {
      entry = e;
      break;
    }
  }
  if (!entry) return std::nullopt;
  const std::uint32_t code = bits(*read_u32(*entry, 8), 14, 8);
  const std::uint32_t kind = bits(*read_u32(*entry, 24), 5, 7);
  // Code 0 means the action has no damage row, and kinds other than 2 and 26 are not answered.
  // Which of the two it was is kept as the last value of the result.
  if (code == 0 || (kind != 2 && kind != 26)) return std::nullopt;

  const auto damage = read_file(assets, "data/prm/actdt_a.gp2/actdamage_a.nat");
  if (!damage) return std::nullopt;
  const auto damage_header = read_u32(*damage, 0);
  if (!damage_header) return std::nullopt;
  for (std::uint64_t k = 0; k < (*damage_header & 0xFFF); ++k) {
    const auto first = read_u32(*damage, 4 + 8 * k);
    if (!first) break;
    if (bits(*first, 0, 8) != code) continue;
    const auto second = read_u32(*damage, 8 + 8 * k);
    if (!second) return std::nullopt;
    // A stored cap of 0 is turned into the largest 32-bit value, so HealRange::amount is then
    // limited only by the range of its result.
    const auto cap = static_cast<std::int32_t>(bits(*read_u32(*entry, 28), 0, 14));
    return HealRange{static_cast<std::int32_t>(bits(*second, 10, 10)), static_cast<std::int32_t>(bits(*second, 20, 10)),
                     static_cast<std::int32_t>(bits(*first, 8, 10)), cap == 0 ? 0x7FFFFFFF : cap, kind == 2};
  }
  return std::nullopt;
}

std::size_t cursed_count(const Assets& assets, std::span<const std::uint32_t> ids) {
  if (ids.empty()) return 0;
  const auto file = read_file(assets, kItemData);
  if (!file) return 0;
  std::size_t n = 0;
  for (const std::uint32_t id : ids) {
    // Adds bit 18 itself, 0 or 1, so the sum is the number of ids that have it set. Repeated ids
    // count each time, and ids that are not in the table add nothing.
    if (const auto at = item_entry(*file, id)) n += bits(*read_u32(*file, *at + 8), 18, 1);
  }
  return n;
}

CartridgeTables cartridge_tables(const Assets& assets) {
  // An unreadable item file becomes an empty byte list here, so whoever receives the result cannot
  // tell a missing file from an empty one.
  return CartridgeTables{assets.table("data/map/maplist9.bin"),
                         read_file(assets, kItemData).value_or(std::vector<std::uint8_t>{}), assets, 0};
}

// ---- Actions and monsters ---------------------------------------------------

std::int32_t Action::party_amount(std::int32_t mending) const {
  const auto low = static_cast<std::int64_t>(mend_low);
  const auto high = static_cast<std::int64_t>(mend_high);
  if (scaling == 0 || mending <= low) return static_cast<std::int32_t>(min);
  if (mending >= high) return static_cast<std::int32_t>(max);
  const float d = high - low >= 2 ? static_cast<float>(high - low) : 1.0F;
  const float step = (static_cast<float>(max) - static_cast<float>(min)) / d * static_cast<float>(mending - low);
  return static_cast<std::int32_t>(min) + core::saturating_cast<std::int32_t>(step);
}

// Tries the "a" table, then "b"; a table that is missing, malformed or lacks the number is passed
// over. After a match the decision is final, so a missing or cut damage table gives no answer even
// if "b" also has the number.
std::optional<Action> action(const Assets& assets, std::uint32_t number) {
  for (const char x : std::string_view("ab")) {
    const auto file = read_file(assets, fmt::format("data/prm/actdt_{0}.gp2/actdt_{0}_<LG>.nat", x));
    if (!file) continue;
    const auto table = text_table(*file, 60);
    if (!table) continue;
    const auto entry = std::ranges::find_if(
        table->entries, [&](ByteView e) { return number < 1024 && bits(*read_u32(e, 4), 0, 10) == number; });
    if (entry == table->entries.end()) continue;
    // The entry is 60 bytes long, so its first 13 words, 52 bytes, are in range. Word 0 is the
    // offset of the name in the text area.
    std::array<std::uint32_t, 13> w{};
    for (std::size_t i = 0; i < w.size(); ++i) w[i] = *read_u32(*entry, 4 * i);

    Action a;
    a.name = grammar::resolve_article_tags(area_text(table->area, w[0]), grammar::NOMINATIVE, true);
    a.number = bits(w[1], 0, 10);
    a.mend_low = bits(w[1], 12, 10);
    a.mend_high = bits(w[1], 22, 10);
    a.mp = bits(w[2], 0, 8);
    a.field = bits(w[2], 10, 1) != 0;
    // Bit 14 wins when both bits are set, giving 1; bit 15 alone gives 2.
    a.scaling = bits(w[4], 14, 1) != 0 ? 1 : bits(w[4], 15, 1) != 0 ? 2 : 0;
    a.reach = bits(w[5], 28, 4);
    a.kind = bits(w[6], 5, 7);
    a.cap = bits(w[7], 0, 14);
    // These fields are listed by position, so inserting or moving one shifts the meaning of those
    // after it.
    a.carried = {bits(w[2], 8, 2),
                 bits(w[2], 22, 5),
                 bits(w[2], 29, 1),
                 w[3],
                 w[4],
                 bits(w[4], 13, 1),
                 bits(w[4], 17, 1),
                 bits(w[5], 0, 7),
                 bits(w[5], 7, 7),
                 bits(w[5], 14, 7),
                 bits(w[6], 0, 5),
                 bits(w[6], 12, 4),
                 bits(w[6], 16, 2),
                 bits(w[6], 18, 9),
                 bits(w[6], 27, 5),
                 bits(w[7], 14, 5),
                 bits(w[7], 19, 5),
                 bits(w[8], 10, 10),
                 bits(w[8], 20, 12),
                 bits(w[9], 0, 10),
                 bits(w[9], 10, 10),
                 bits(w[9], 20, 10),
                 bits(w[10], 0, 10),
                 bits(w[10], 10, 10),
                 bits(w[11], 10, 4),
                 bits(w[11], 27, 1),
                 w[12]};

    const std::uint32_t code = bits(w[2], 14, 8);
    if (code != 0) {
      // The damage table has to carry the same letter as the action table that matched. If no row
      // has the code, the action is still returned, with the amounts as Action initialises them.
      const auto damage = read_file(assets, fmt::format("data/prm/actdt_{0}.gp2/actdamage_{0}.nat", x));
      if (!damage || damage->size() <= 3) return std::nullopt;
      const std::uint64_t count = *read_u32(*damage, 0) & 0xFFF;
      for (std::uint64_t k = 0; k < count; ++k) {
        const auto first = read_u32(*damage, 4 + 8 * k);
        if (!first) break;
        if (bits(*first, 0, 8) != code) continue;
        const auto second = read_u32(*damage, 8 + 8 * k);
        if (!second) return std::nullopt;
        a.spread = bits(*first, 8, 10);
        a.power = bits(*second, 0, 10);
        a.min = bits(*second, 10, 10);
        a.max = bits(*second, 20, 10);
        break;
      }
    }
    return a;
  }
  return std::nullopt;
}

Noun monster_noun(const Assets& assets, std::string_view name, std::string_view plural, std::uint32_t article_code) {
  return entry_noun(name, plural, article_code, *article_table(assets, language_code()));
}

std::optional<Monster> monster(const Assets& assets, std::uint32_t id) {
  // Both tables are searched with the low 16 bits of the id. The battle table is compared with bit
  // 15 masked off, so an id that has this bit set finds no battle entry and gives no monster.
  const std::uint32_t low = id & 0xFFFF;
  const auto names = read_file(assets, "data/prm/mon_data.gp2/mon_data_<LG>.nat");
  if (!names) return std::nullopt;
  const auto name_table = text_table(*names, 28);
  if (!name_table) return std::nullopt;
  const auto name_entry = std::ranges::find_if(name_table->entries, [&](ByteView e) { return *read_u16(e, 8) == low; });
  if (name_entry == name_table->entries.end()) return std::nullopt;

  const auto battle = read_file(assets, "data/prm/mon_btldata.nat");
  if (!battle) return std::nullopt;
  const auto header = read_u32(*battle, 0);
  // The same exact length test as in text_table, done by hand because the area after the entries
  // is not needed. Passing it makes the 132-byte views complete, so the fixed offsets used below
  // need no checks.
  if (!header || battle->size() != 4 + 132 * std::uint64_t{*header & 0xFFF} + (*header >> 12)) return std::nullopt;
  const auto battle_entries = parse_text_index(*battle, 132, *header & 0xFFF);
  const auto battle_entry =
      std::ranges::find_if(battle_entries, [&](ByteView e) { return (*read_u16(e, 0) & 0x7FFF) == low; });
  if (battle_entry == battle_entries.end()) return std::nullopt;

  const ByteView n = *name_entry;
  const ByteView b = *battle_entry;
  const std::string name = area_text(name_table->area, *read_u32(n, 0));
  const std::string plural = area_text(name_table->area, *read_u32(n, 20));
  Monster m;
  m.noun = monster_noun(assets, name, plural, *read_u32(n, 24));
  m.name = m.noun.name;
  m.plural = m.noun.plural;
  m.extra_text = area_text(name_table->area, *read_u32(n, 4));
  m.id = *read_u16(n, 8);
  const std::uint32_t look = *read_u16(n, 10);
  m.name_values = {bits(look, 0, 7), bits(look, 7, 4), bits(look, 12, 1)};
  // Signed fixed-point numbers with 10 fraction bits here and 12 for the offsets: 1536 gives 1.5
  // and, below, 2048 gives 0.5. The divisors are powers of two, so the conversion loses nothing.
  m.ratio = static_cast<float>(*formats::read_i16(n, 12)) / 1024.0F;
  m.offset = {static_cast<float>(*formats::read_i16(n, 14)) / 4096.0F,
              static_cast<float>(*formats::read_i16(n, 18)) / 4096.0F};

  // A 3-bit field picks one of these five values. It can be as large as 7, so the index is capped
  // at 4 and the values 4 to 7 all select 25.
  constexpr std::array<std::uint32_t, 5> kSelected{0, 2, 4, 8, 25};
  const std::uint32_t flags = *read_u32(b, 16);
  const std::uint32_t sevens = *read_u32(b, 36);
  const auto u16_at = [&](std::uint64_t at) -> std::uint32_t { return *read_u16(b, at); };
  m.battle_values = {b[2],
                     b[3],
                     u16_at(4),
                     u16_at(6),
                     *read_u32(b, 8),
                     u16_at(12),
                     bits(flags, 3, 2),
                     bits(flags, 5, 3),
                     kSelected[std::min(bits(flags, 13, 3), 4U)],
                     kSelected[std::min(bits(flags, 16, 3), 4U)],
                     u16_at(24),
                     u16_at(26),
                     u16_at(28),
                     u16_at(30),
                     u16_at(32),
                     u16_at(34),
                     bits(sevens, 0, 7),
                     bits(sevens, 7, 7),
                     bits(sevens, 14, 7),
                     bits(sevens, 21, 7),
                     b[40],
                     b[41],
                     u16_at(92),
                     u16_at(94),
                     u16_at(96),
                     u16_at(98),
                     u16_at(100)};
  // 24 bytes remain from offset 108 to the end of the 132-byte entry, so battle_bytes must not be
  // longer than that.
  std::copy_n(b.begin() + 108, m.battle_bytes.size(), m.battle_bytes.begin());
  return m;
}

// ---- Levels and spells ---------------------------------------------------

namespace {

// A cfgbin integer is stored as 32 bits; the tables read it signed or
// unsigned per field, and these are the two readings.
std::optional<std::int32_t> signed_int(const formats::cfgbin::Value& v) {
  // The stored 32 bits are reinterpreted, so 0xFFFFFFFF is read as -1. Real numbers and strings
  // give nothing, unlike in number_of.
  if (const auto* i = std::get_if<formats::cfgbin::Int>(&v)) return static_cast<std::int32_t>(i->value);
  return std::nullopt;
}
std::optional<std::uint32_t> unsigned_int(const formats::cfgbin::Value& v) {
  if (const auto* i = std::get_if<formats::cfgbin::Int>(&v)) return i->value;
  return std::nullopt;
}

// A value read as a signed number: an integer as is, a real number truncated
// and saturated (not-a-number gives 0), a string 0.
std::int32_t number_of(const formats::cfgbin::Value& v) {
  if (const auto* i = std::get_if<formats::cfgbin::Int>(&v)) return static_cast<std::int32_t>(i->value);
  if (const auto* f = std::get_if<formats::cfgbin::Float>(&v)) return core::saturating_cast<std::int32_t>(f->value);
  return 0;
}

std::optional<formats::CfgBin> cfgbin_file(const Assets& assets, std::string_view path) { return assets.table(path); }

}  // namespace

std::vector<LevelRow> levels(const Assets& assets, std::uint32_t vocation) {
  std::vector<LevelRow> rows;
  const auto table = cfgbin_file(assets, fmt::format("data/prm/level{}.bin", vocation));
  if (!table) return rows;
  for (const formats::Entry& e : table->entries) {
    // Shorter entries are dropped whole. In an accepted one, a value that is not an integer
    // becomes 0, and the rows keep the order of the file.
    if (e.id != 102 || e.values.size() < 10) continue;
    LevelRow row{};
    for (std::size_t c = 0; c < row.size() && c < e.values.size(); ++c) row[c] = signed_int(e.values[c]).value_or(0);
    rows.push_back(row);
  }
  return rows;
}

std::vector<std::pair<std::int32_t, std::int32_t>> spell_table(const Assets& assets, std::int32_t vocation) {
  std::vector<std::pair<std::int32_t, std::int32_t>> out;
  const auto table = cfgbin_file(assets, "data/prm/spelltable.bin");
  if (!table) return out;
  // Filled in a pass of its own, so a 103 entry may stand before the 102 entry it refers to. If a
  // place is listed twice, the later entry replaces the earlier one.
  std::map<std::int32_t, std::int32_t> places;
  for (const formats::Entry& e : table->entries) {
    if (e.id != 102 || e.values.size() < 2) continue;
    places.insert_or_assign(signed_int(e.values[0]).value_or(-1), signed_int(e.values[1]).value_or(-1));
  }
  for (const formats::Entry& e : table->entries) {
    if (e.id != 103 || e.values.size() < 3) continue;
    if (signed_int(e.values[0]).value_or(-1) != vocation) continue;
    const auto place = places.find(signed_int(e.values[1]).value_or(-1));
    if (place == places.end()) continue;
    // Entries 102 (7, 45) and 103 (3, 7, 0) give the pair (1, 45) for vocation 3: the first number
    // is raised to at least 1, and the second comes from the place. A 103 entry whose place is
    // unknown is left out.
    out.emplace_back(std::max(signed_int(e.values[2]).value_or(1), 1), place->second);
  }
  return out;
}

// ---- Scripted battles, shops, maps, result texts ---------------------------

namespace {

constexpr std::string_view kEventBattles = "data/event/eventbattle.bin";

// Nine values are needed because battle_of reads up to index 8.
bool is_battle(const formats::Entry& e) { return e.id == 100 && e.values.size() > 8; }

EventBattle battle_of(const formats::Entry& e) {
  EventBattle out;
  for (std::size_t g = 0; g < 3; ++g) {
    const std::int32_t species = number_of(e.values[1 + 2 * g]);
    const std::int32_t count = number_of(e.values[2 + 2 * g]);
    // A group is kept only when both numbers are positive, and the later ones move up. Values 12,
    // 2, 0, 0, 15, 1 give two groups, (12, 2) and (15, 1), so a group's place in the list need not
    // be its place in the entry.
    if (species > 0 && count > 0) out.groups.emplace_back(species, count);
  }
  out.extra = {number_of(e.values[7]), number_of(e.values[8])};
  return out;
}

}  // namespace

std::optional<EventBattle> event_battle(const Assets& assets, std::int32_t number) {
  const auto table = cfgbin_file(assets, kEventBattles);
  if (!table) return std::nullopt;
  for (const formats::Entry& e : table->entries) {
    // The first entry with the number wins. number_of also accepts a real number, which is cut to
    // a whole one before the comparison.
    if (is_battle(e) && number_of(e.values[0]) == number) return battle_of(e);
  }
  return std::nullopt;
}

std::optional<EventBattle> grotto_battle(const Assets& assets, std::int32_t species) {
  const auto table = cfgbin_file(assets, kEventBattles);
  if (!table) return std::nullopt;
  for (const formats::Entry& e : table->entries) {
    if (!is_battle(e)) continue;
    const auto number = signed_int(e.values[0]);
    const auto first = signed_int(e.values[1]);
    // Looks at the first group's species alone, and only at integer values. The answer is then
    // fetched by number, so if several entries share that number, the first of them is returned,
    // which may not be the one found here.
    if (number && first && *first == species) return event_battle(assets, *number);
  }
  return std::nullopt;
}

std::optional<ShopStock> shop_data(const Assets& assets, std::uint32_t shop) {
  const auto table = cfgbin_file(assets, "data/bin/menu/shopdata1.bin");
  if (!table) return std::nullopt;
  for (const formats::Entry& e : table->entries) {
    // A value 0 that is not an integer counts as shop 0. Entries need 22 values, although the
    // highest index read below is 20.
    if (e.id != 103 || e.values.size() < 22 || unsigned_int(e.values[0]).value_or(0) != shop) continue;
    ShopStock stock;
    // Values 2 to 19 are 18 item slots. Empty ones, holding 0 or no integer, are left out, so the
    // list has no gaps.
    for (std::size_t v = 2; v < 20; ++v) {
      if (const auto id = unsigned_int(e.values[v]); id && *id != 0) stock.items.push_back(*id);
    }
    stock.extra = unsigned_int(e.values[20]).value_or(0);
    // Value 1 is the text table plus one, read signed: 0 or below gives table 0.
    stock.texts = static_cast<std::uint32_t>(std::max(signed_int(e.values[1]).value_or(0), 1) - 1);
    return stock;
  }
  return std::nullopt;
}

std::optional<std::string> map_code(const Assets& assets, std::uint32_t map) {
  const auto table = cfgbin_file(assets, "data/map/maplist9.bin");
  if (!table) return std::nullopt;
  for (const formats::Entry& e : table->entries) {
    // Entries are not filtered by id here, only by length. Comparing the optional directly also
    // skips an entry whose first value is no integer, since an empty optional differs from any
    // number.
    if (e.values.size() < 5 || unsigned_int(e.values[0]) != map) continue;
    const auto* code = std::get_if<formats::cfgbin::Str>(&e.values[4]);
    // An entry without a usable string does not end the search; a later one with the same map
    // number can still answer.
    if (code == nullptr || !code->bytes) continue;
    return core::utf8_lossy(*code->bytes);
  }
  return std::nullopt;
}

TextMap result_texts(const Assets& assets) {
  TextMap out;
  const auto table = cfgbin_file(assets, "data/bin/str_bres.gp2/str_bres_<LG>.bin");
  if (!table) return out;
  for (const formats::Entry& e : table->entries) {
    if (e.id != 103 || e.values.size() != 2) continue;
    const auto number = unsigned_int(e.values[0]);
    const auto* text = std::get_if<formats::cfgbin::Str>(&e.values[1]);
    if (!number || text == nullptr) continue;
    // A string value that holds no bytes is kept as an empty text, so its number is present in the
    // map. A repeated number takes the later text.
    out.insert_or_assign(*number, text->bytes ? game_text(*text->bytes) : std::string());
  }
  return out;
}

// ---- Checking the tables ---------------------------------------------------

namespace {

// Collects one line per fault, in the form table, record, problem. The table's name is whatever
// open() was last given, so a check has to finish reporting on one table before it opens the next.
// The reference to the store has to stay valid for the life of the object.
class FaultList {
 public:
  explicit FaultList(const Assets& assets) : assets_(assets) {}

  // Reads a table for checking; a missing table is no fault.
  std::optional<std::vector<std::uint8_t>> open(std::string_view path) {
    // Set before the read and with the language filled in, for the messages; the store gets the
    // path as written.
    table_ = replace_lg(path, language_code());
    return read_file(assets_, path);
  }

  void add(std::string_view record, std::string_view problem) {
    lines_.push_back(fmt::format("{} : {} : {}", table_, record, problem));
  }

  // A file too short for its header.
  void short_header(std::size_t size) { add("en-tête", fmt::format("{} octets, trop court pour son en-tête", size)); }

  // Whether `count` records of `size` bytes from `first` lie in the file; if
  // not, names the first one cut.
  bool records(ByteView file, std::string_view what, std::uint64_t first, std::uint64_t size, std::uint64_t count) {
    // With 100 bytes, first 12, size 32 and count 5, the records would need 172 bytes. Then k = 88
    // / 32 = 2: record 2, counted from 0, starts at 76 and is the first one cut. If even `first`
    // lies outside, k is 0, which avoids a wrapping subtraction.
    if (count == 0 || first + size * count <= file.size()) return true;
    const std::uint64_t k = file.size() < first ? 0 : (file.size() - first) / size;
    add(fmt::format("{} {} sur {}", what, k, count),
        fmt::format("coupée par la fin du fichier ({} octets)", file.size()));
    return false;
  }

  // A table whose u32 header gives a count (bits 0-11) of `stride`-byte
  // entries and the length of the area after them (bits 12-31).
  std::optional<TextTable> counted(ByteView file, std::size_t stride, std::string_view area) {
    const auto header = read_u32(file, 0);
    if (!header) {
      short_header(file.size());
      return std::nullopt;
    }
    const std::uint64_t count = *header & 0xFFF;
    const std::uint64_t length = *header >> 12;
    if (!records(file, "entrée", 4, stride, count)) return std::nullopt;
    // Cannot wrap: the header was read, so the file has 4 bytes, and records() has just shown that
    // the entries fit. After the comparison below, text_table's own length test is met.
    const std::uint64_t found = file.size() - 4 - stride * count;
    if (found != length) {
      add(area, fmt::format("{} octets au lieu des {} qu'annonce l'en-tête", found, length));
      return std::nullopt;
    }
    return text_table(file, stride);
  }

  // The texts of each entry of a numbered text table: (name, position of the
  // u32 offset in the entry); the entry's number is `number(entry)`.
  template <typename Number>
  void texts(const TextTable& table, Number number,
             std::initializer_list<std::pair<std::string_view, std::uint64_t>> offsets) {
    for (std::size_t k = 0; k < table.entries.size(); ++k) {
      for (const auto& [what, at] : offsets) {
        const std::uint32_t offset = *read_u32(table.entries[k], at);
        // The same limit as in area_text: an offset equal to the area's size reads as an empty
        // text and is not reported.
        if (offset <= table.area.size()) continue;
        add(fmt::format("entrée {} (n° {})", k, number(table.entries[k])),
            fmt::format("{} à l'octet {}, au-delà de la zone de texte ({} octets)", what, offset, table.area.size()));
      }
    }
  }

  // A configuration table, or nothing when it is missing or does not parse.
  std::optional<formats::CfgBin> cfgbin(std::string_view path) {
    const auto bytes = open(path);
    if (!bytes) return std::nullopt;
    auto table = formats::CfgBin::parse(*bytes);
    if (!table) {
      add("table", fmt::format("illisible ({})", table.error().message()));
      return std::nullopt;
    }
    return std::move(*table);
  }

  // Whether entry k has at least `least` values; if not, says so.
  bool values(std::size_t k, const formats::Entry& e, std::size_t least) {
    if (e.values.size() >= least) return true;
    add(entry_name(k, e), fmt::format("{} valeurs, il en faut au moins {}", e.values.size(), least));
    return false;
  }

  static std::string entry_name(std::size_t k, const formats::Entry& e) {
    return fmt::format("entrée {} (id {})", k, e.id);
  }

  // Hands the lines over by moving them, so it is meant as the last call on the list.
  std::vector<std::string> take() { return std::move(lines_); }

 private:
  const Assets& assets_;
  std::string table_;
  std::vector<std::string> lines_;
};

bool is_int(const formats::cfgbin::Value& v) { return std::holds_alternative<formats::cfgbin::Int>(v); }
// A string value can be present and still hold no bytes; map_code skips such an entry, so this
// test looks at both.
bool is_present_string(const formats::cfgbin::Value& v) {
  const auto* s = std::get_if<formats::cfgbin::Str>(&v);
  return s != nullptr && s->bytes.has_value();
}

void check_item_data(FaultList& f) {
  const auto file = f.open(kItemData);
  if (!file) return;
  const auto count = read_u16(*file, 0);
  if (!count) return f.short_header(file->size());
  // The extra rows start where the entries end, so once an entry is cut there is no point in
  // checking them, and the one line is enough.
  if (!f.records(*file, "entrée", kItemEntries, kItemEntrySize, *count)) return;
  const std::uint64_t extra = read_u16(*file, 2).value_or(0) & 0x7FFF;
  (void)f.records(*file, "ligne supplémentaire", kItemEntries + kItemEntrySize * *count, kItemEntrySize, extra);
}

void check_item_looks(FaultList& f) {
  for (const char x : kLookLetters) {
    const auto file = f.open(fmt::format("data/prm/itemdt_{0}.gp2/itemdt_{0}_<LG>.nat", x));
    if (!file) continue;
    if (file->size() < 4) {
      f.add("en-tête", fmt::format("{} octets : la recherche des apparences s'arrête à cette table", file->size()));
      // Ends the check instead of going on to the next letter, because item_row stops its search
      // at such a table too.
      return;
    }
    const std::uint64_t count = *read_u16(*file, 0);
    if (count == 0) continue;
    // The id of entry k lies at 36 + 32k; the reader walks the entries up to
    // the first one whose id the file cuts.
    const std::uint64_t fitted = file->size() < 38 ? 0 : std::min<std::uint64_t>(count, (file->size() - 38) / 32 + 1);
    if (fitted < count)
      f.add(fmt::format("entrée {} sur {}", fitted, count),
            fmt::format("coupée par la fin du fichier ({} octets)", file->size()));
    if (fitted == 0) continue;
    const auto area = look_strings(*file);
    // At least 38 bytes are known to be present here, so the length at offset 8 can be read, and
    // an empty result can only mean that it exceeds the file.
    if (!area) {
      f.add("zone de chaînes", fmt::format("{} octets annoncés, plus que le fichier entier ({} octets)",
                                           *read_u32(*file, 8), file->size()));
      continue;
    }
    const std::vector<std::uint64_t> starts = look_starts(*area, count);
    // Maps a string's start to its row number, so an entry is resolved by one lookup where
    // look_row searches the list. The row numbers must agree with look_row's.
    std::unordered_map<std::uint64_t, std::uint64_t> position;
    for (std::size_t i = 0; i < starts.size(); ++i) position.emplace(starts[i], i);
    for (std::uint64_t k = 0; k < fitted; ++k) {
      const std::string record = fmt::format("entrée {} (objet {})", k, *read_u16(*file, 36 + 32 * k));
      std::optional<std::uint64_t> row;
      if (k > 0) {
        const std::uint16_t own = *read_u16(*file, 16 + 32 * k);
        if (own == 0xFFFF) continue;  // names no string (the table's closing entry)
        if (const auto it = position.find(own); it != position.end()) row = it->second;
        if (!row) f.add(record, fmt::format("sa chaîne à l'octet {} n'est le début d'aucune chaîne de la zone", own));
      } else {
        row = entry_zero_string(*file, count, starts);
        if (!row) f.add(record, "chaque chaîne de la zone est déjà celle d'une autre entrée");
      }
      // Applies item_look's condition that the whole 32-byte row be present; item_words would
      // accept a cut row.
      if (row && !core::fits(look_row_at(count, *row), 32, file->size()))
        f.add(record, fmt::format("ligne d'apparence {} hors du fichier ({} octets)", *row, file->size()));
    }
  }
}

void check_battle_params(FaultList& f) {
  const auto file = f.open(kBattleParams);
  if (!file) return;
  // More than 3 bytes are needed for the u32 header that is dereferenced below, the same limit as
  // in resistances().
  if (file->size() <= 3) return f.short_header(file->size());
  (void)f.records(*file, "enregistrement", 4, 44, *read_u32(*file, 0) & 0xFFFFF);
}

// Checks the damage table independently of the action table, so a fault in one does not hide a
// fault in the other.
void check_actions(FaultList& f) {
  for (const char x : std::string_view("ab")) {
    if (const auto file = f.open(fmt::format("data/prm/actdt_{0}.gp2/actdt_{0}_<LG>.nat", x))) {
      if (const auto table = f.counted(*file, 60, "zone de texte"))
        f.texts(*table, [](ByteView e) { return bits(*read_u32(e, 4), 0, 10); }, {{"nom", 0}});
    }
    if (const auto file = f.open(fmt::format("data/prm/actdt_{0}.gp2/actdamage_{0}.nat", x))) {
      if (file->size() <= 3)
        f.short_header(file->size());
      else
        (void)f.records(*file, "entrée", 4, 8, *read_u32(*file, 0) & 0xFFF);
    }
  }
}

// The strides and text offsets repeat those of numbered_texts, item() and monster(). The last
// table has its structure checked but no text offsets.
void check_text_tables(FaultList& f) {
  if (const auto file = f.open("data/prm/article.gp2/article_<LG>.nat")) {
    if (const auto table = f.counted(*file, 8, "zone de texte"))
      f.texts(*table, [](ByteView e) { return *read_u32(e, 0); }, {{"texte", 4}});
  }
  if (const auto file = f.open(kItemNames)) {
    if (const auto table = f.counted(*file, 16, "zone de texte"))
      f.texts(*table, [](ByteView e) { return *read_u32(e, 12); }, {{"nom", 0}, {"pluriel", 4}});
  }
  if (const auto file = f.open("data/prm/mon_data.gp2/mon_data_<LG>.nat")) {
    if (const auto table = f.counted(*file, 28, "zone de texte"))
      f.texts(*table, [](ByteView e) { return *read_u16(e, 8); }, {{"nom", 0}, {"second texte", 4}, {"pluriel", 20}});
  }
  if (const auto file = f.open("data/prm/mon_btldata.nat")) (void)f.counted(*file, 132, "zone finale");
}

void check_configuration_tables(FaultList& f, const Assets& assets) {
  for (const std::string& path : assets.files_in("data/prm")) {
    const std::string_view name = std::string_view(path).substr(std::string_view("data/prm/").size());
    if (!name.starts_with("level") || !name.ends_with(".bin")) continue;
    // Takes off the 5 characters of "level" and the 4 of ".bin": "level12.bin" has 11 characters
    // and leaves 2. The prefix and suffix cannot overlap, so the name has at least 9 and the
    // subtraction does not wrap.
    const std::string_view digits = name.substr(5, name.size() - 9);
    // Keeps to names that levels() can build from a 32-bit number: at most 10 digits and no
    // padding, so "level01.bin" is passed over.
    if (digits.empty() || digits.size() > 10 || digits.front() == '0' ||
        !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    if (const auto table = f.cfgbin(path)) {
      for (std::size_t k = 0; k < table->entries.size(); ++k)
        if (table->entries[k].id == 102) (void)f.values(k, table->entries[k], 10);
    }
  }
  if (const auto table = f.cfgbin("data/prm/spelltable.bin")) {
    // Gathered from the whole table before the 103 entries are checked, because spell_table
    // likewise accepts a place defined after its use. The -1 for a value that is no integer also
    // matches the reader.
    std::unordered_set<std::int32_t> places;
    for (std::size_t k = 0; k < table->entries.size(); ++k) {
      const formats::Entry& e = table->entries[k];
      if (e.id == 102 && f.values(k, e, 2)) places.insert(signed_int(e.values[0]).value_or(-1));
    }
    for (std::size_t k = 0; k < table->entries.size(); ++k) {
      const formats::Entry& e = table->entries[k];
      if (e.id != 103 || !f.values(k, e, 3)) continue;
      const std::int32_t place = signed_int(e.values[1]).value_or(-1);
      if (!places.contains(place)) f.add(FaultList::entry_name(k, e), fmt::format("place {} sans entrée 102", place));
    }
  }
  if (const auto table = f.cfgbin(kEventBattles)) {
    for (std::size_t k = 0; k < table->entries.size(); ++k)
      if (table->entries[k].id == 100) (void)f.values(k, table->entries[k], 9);
  }
  if (const auto table = f.cfgbin("data/bin/menu/shopdata1.bin")) {
    for (std::size_t k = 0; k < table->entries.size(); ++k)
      if (table->entries[k].id == 103) (void)f.values(k, table->entries[k], 22);
  }
  if (const auto table = f.cfgbin("data/map/maplist9.bin")) {
    for (std::size_t k = 0; k < table->entries.size(); ++k) {
      const formats::Entry& e = table->entries[k];
      // Applied to entries of whatever id, as map_code does. A short entry is reported once and
      // its values are not examined further.
      if (!f.values(k, e, 5)) continue;
      if (!is_int(e.values[0])) f.add(FaultList::entry_name(k, e), "valeur 0 : pas un entier");
      if (!is_present_string(e.values[4])) f.add(FaultList::entry_name(k, e), "valeur 4 : pas une chaîne");
    }
  }
  // Numbered texts: an integer and a string, exactly two values in the
  // result texts, at least two in the realm menu's texts.
  const std::pair<std::string_view, bool> texts[] = {{"data/bin/str_bres.gp2/str_bres_<LG>.bin", true},
                                                     {"data/menu/str_mem2.gp2/str_mem2_<LG>.bin", false}};
  for (const auto& [path, exactly_two] : texts) {
    const auto table = f.cfgbin(path);
    if (!table) continue;
    for (std::size_t k = 0; k < table->entries.size(); ++k) {
      const formats::Entry& e = table->entries[k];
      if (e.id != 103) continue;
      // result_texts skips an entry with more than two values as well as one with fewer, so a
      // minimum would not be enough for that table.
      if (exactly_two && e.values.size() != 2) {
        f.add(FaultList::entry_name(k, e), fmt::format("{} valeurs au lieu de 2", e.values.size()));
        continue;
      }
      if (!f.values(k, e, 2)) continue;
      if (!is_int(e.values[0])) f.add(FaultList::entry_name(k, e), "valeur 0 : pas un entier");
      if (!is_present_string(e.values[1])) f.add(FaultList::entry_name(k, e), "valeur 1 : pas une chaîne");
    }
  }
}

}  // namespace

// Runs the checks over one shared list, so the lines come out in the order of the calls. An empty
// result says that no fault was found in the tables that could be read; missing tables leave no
// trace in it.
std::vector<std::string> table_faults(const Assets& assets) {
  FaultList f(assets);
  check_text_tables(f);
  check_item_data(f);
  check_item_looks(f);
  check_battle_params(f);
  check_actions(f);
  check_configuration_tables(f, assets);
  return f.take();
}

}  // namespace lumo::battle::data
