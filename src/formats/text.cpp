/*
 * Reads and writes nat tables, names the cells that hold text offsets, and converts text between
 * the game's bytes and UTF-8. The table code is a pair: parse() derives the cell count from the
 * file size, and build() applies the same limits before it packs the header. The text codec runs
 * on two lookup tables built at compile time from TAGS, one keyed by a tag's second byte for
 * decode(), one by character for both directions. Failures come back as Read errors; decode() has
 * none and falls back to escapes.
 */
#include "formats/text.hpp"

#include <cstring>

#include "core/try.hpp"
#include "core/utf8.hpp"
#include "formats/cfgbin.hpp"

namespace lumo::formats {

Read<Bytes> Nat::string(std::uint64_t offset) const { return cfgbin::string_at(texts, offset); }

namespace nat {
namespace {

constexpr std::uint32_t MAX_RECORDS = 0xFFF;
constexpr std::uint32_t MAX_TEXT = 0x7FFFF;

}  // namespace

// Example: header 0x00010003 means 3 records and 16 text bytes. In a 44-byte file that leaves 44 -
// 4 - 16 = 24 bytes of records, 8 per record, so 2 cells each.
Read<Nat> parse(Bytes data) {
  LUMO_TRY_ASSIGN(const std::uint32_t header, read_u32(data, 0));
  if ((header & 0x80000000U) != 0) return invalid("nat : variante d'en-tête non gérée ({:#010x})", header);
  const std::uint32_t count = header & MAX_RECORDS;
  const std::uint64_t text_length = (header >> 12) & MAX_TEXT;
  const std::uint64_t size = data.size();
  // Must come before the subtraction below, which is unsigned and would wrap to a huge size.
  if (size < 4 + text_length) return invalid("nat : zone de texte plus grande que le fichier");
  const std::uint64_t records_size = size - 4 - text_length;
  // The test for zero records comes first because the divisions after it need a non-zero count.
  // Refusing an empty record area also means that cells is at least 1 from here on.
  if (count == 0 || records_size == 0 || records_size % count != 0 || (records_size / count) % 4 != 0)
    return invalid("nat : {} octets pour {} enregistrements", records_size, count);
  const std::uint64_t cells = records_size / count / 4;

  Nat table;
  // The sizes above come from the file itself, so these reservations are backed by it.
  table.records.reserve(count);
  // Runs on through both loops without a reset, since the records follow each other with no gap;
  // it ends where the text area begins.
  std::uint64_t at = 4;
  for (std::uint32_t r = 0; r < count; ++r) {
    std::vector<std::uint32_t> record;
    record.reserve(static_cast<std::size_t>(cells));
    for (std::uint64_t c = 0; c < cells; ++c, at += 4) {
      LUMO_TRY_ASSIGN(const std::uint32_t cell, read_u32(data, at));
      record.push_back(cell);
    }
    table.records.push_back(std::move(record));
  }
  // The text is taken from the end of the file and copied, so the table does not depend on the
  // input buffer.
  const auto text = data.subspan(static_cast<std::size_t>(size - text_length));
  table.texts.assign(text.begin(), text.end());
  return table;
}

Read<std::vector<std::uint8_t>> build(const Nat& table) {
  const std::size_t count = table.records.size();
  // These limits keep the header fields apart: the count stays in bits 0-11, and the text length,
  // shifted by 12, ends at bit 30 and leaves bit 31 clear. They also make sure that front() below
  // has a record.
  if (count == 0 || count > MAX_RECORDS || table.texts.size() > MAX_TEXT)
    return invalid("nat : {} enregistrements / {} octets de texte hors limites", count, table.texts.size());
  const std::size_t cells = table.records.front().size();
  for (const auto& record : table.records)
    if (record.size() != cells) return invalid("nat : enregistrements de tailles différentes");
  // A table without cells has no record area, which the reader refuses.
  if (cells == 0) return invalid("nat : enregistrements sans cellule");

  std::vector<std::uint8_t> out;
  out.reserve(4 + count * cells * 4 + table.texts.size());
  // Low byte first, whatever the host's byte order: 0x00010003 goes out as 03 00 01 00.
  const auto put = [&out](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  put(static_cast<std::uint32_t>(count | (table.texts.size() << 12)));
  for (const auto& record : table.records)
    for (const std::uint32_t cell : record) put(cell);
  out.insert(out.end(), table.texts.begin(), table.texts.end());
  return out;
}

}  // namespace nat

// Both the stem and the size must fit: "mon_data" gives cells 0, 1 and 5 at 28 bytes (7 cells) and
// nothing at 32. A new entry must keep its indices below record_size / 4. The spans point at
// static arrays, so they stay valid after the return.
std::optional<std::span<const std::size_t>> text_columns(std::string_view stem, std::uint64_t record_size) {
  static constexpr std::size_t ONE[] = {1};
  static constexpr std::size_t FIRST[] = {0};
  static constexpr std::size_t FIRST_TWO[] = {0, 1};
  static constexpr std::size_t MONSTER_DATA[] = {0, 1, 5};
  static constexpr std::size_t MONSTER_LIST[] = {1, 2};
  static constexpr std::size_t ACTIONS[] = {0, 13};
  switch (record_size) {
    // Two-cell records are accepted under any stem.
    case 8: return ONE;
    case 16:
      if (stem == "skl_art" || stem == "itemname") return FIRST_TWO;
      if (stem == "item_tmn") return FIRST;
      break;
    case 28:
      if (stem == "mon_data") return MONSTER_DATA;
      break;
    case 32:
      if (stem == "mon_list") return MONSTER_LIST;
      break;
    case 60:
      if (stem == "actdt_a" || stem == "actdt_b") return ACTIONS;
      break;
    default: break;
  }
  return std::nullopt;
}

namespace text {
namespace {

// Must fit a byte and stay above every index into TAGS, as LATIN1_TAG stores both in the same
// cells.
constexpr std::size_t NO_TAG = 0xFF;

// The tags that may start at "<" followed by a given byte, in table order.
struct Candidates {
  std::uint8_t count = 0;
  // Has room for every tag, so the fill below cannot overrun even if all of them shared a second
  // byte.
  std::array<std::uint8_t, TAGS.size()> index{};
};

// Leaves tag_at() few comparisons: "<'" has ten candidates, "<1" a single one. Each tag must be at
// least two bytes long for text[1] to exist.
constexpr std::array<Candidates, 256> BY_SECOND = [] {
  std::array<Candidates, 256> table{};
  for (std::size_t k = 0; k < TAGS.size(); ++k) {
    auto& c = table[static_cast<unsigned char>(TAGS[k].text[1])];
    c.index[c.count++] = static_cast<std::uint8_t>(k);
  }
  return table;
}();

// The tag of each character below U+0100 (NO_TAG for none).
constexpr std::array<std::uint8_t, 256> LATIN1_TAG = [] {
  std::array<std::uint8_t, 256> table{};
  table.fill(static_cast<std::uint8_t>(NO_TAG));
  // Characters from U+0100 up, such as U+0153, have no cell here; tag_for() finds them by a search
  // through TAGS.
  for (std::size_t k = 0; k < TAGS.size(); ++k)
    if (TAGS[k].character < 0x100) table[TAGS[k].character] = static_cast<std::uint8_t>(k);
  return table;
}();

const Tag* tag_for(char32_t c) {
  if (c < 0x100) {
    const std::size_t k = LATIN1_TAG[c];
    return k == NO_TAG ? nullptr : &TAGS[k];
  }
  for (const Tag& tag : TAGS)
    if (tag.character == c) return &tag;
  return nullptr;
}

constexpr bool is_c1(char32_t c) { return c >= 0x80 && c <= 0x9F; }

void append_escape(std::string& out, std::uint8_t b) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  const char escape[5] = {'<', '#', HEX[b >> 4], HEX[b & 0xF], '>'};
  out.append(escape, 5);
}

// The tag that the input starts with at `at` (a "<"), or nullptr.
const Tag* tag_at(const std::uint8_t* p, std::size_t at, std::size_t n) {
  // A "<" as the last byte has no second byte to look up.
  if (at + 1 >= n) return nullptr;
  const Candidates& c = BY_SECOND[p[at + 1]];
  for (std::size_t k = 0; k < c.count; ++k) {
    const Tag& tag = TAGS[c.index[k]];
    // The length test guards the memcmp against reading past the input. The first match is the
    // right one because no tag is a prefix of another.
    if (tag.text.size() <= n - at && std::memcmp(p + at, tag.text.data(), tag.text.size()) == 0) return &tag;
  }
  return nullptr;
}

// Takes both cases, so encode() reads "<#e9>" like "<#E9>"; -1 marks anything else.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string decode(Bytes bytes) {
  const auto* p = bytes.data();
  const std::size_t n = bytes.size();
  // Judged over the whole text: a single stray byte makes every byte from 0x80 up an escape, even
  // those that would form a character on their own.
  const bool valid = core::utf8_valid(std::string_view(reinterpret_cast<const char*>(p), n));
  std::string out;
  out.reserve(n + n / 8);
  std::size_t i = 0;
  while (i < n) {
    // Plain ASCII runs are most of any text.
    std::size_t j = i;
    while (j < n && p[j] < 0x80 && p[j] != '<') ++j;
    out.append(reinterpret_cast<const char*>(p + i), j - i);
    i = j;
    if (i == n) break;
    const std::uint8_t b = p[i];
    if (b == '<') {
      if (const Tag* tag = tag_at(p, i, n)) {
        core::append_utf8(out, tag->character);
        i += tag->text.size();
      } else {
        out += '<';
        ++i;
      }
      continue;
    }
    if (valid) {
      // A tag character found as raw UTF-8 is not shown as itself, since encode() would turn it
      // into its tag. C3 A9 becomes "<#C3><#A9>", which encodes back to C3 A9 and not to "<'e>".
      if (const auto seq = core::utf8_sequence_at({p + i, n - i});
          seq && !is_c1(seq->code_point) && tag_for(seq->code_point) == nullptr) {
        out.append(reinterpret_cast<const char*>(p + i), seq->length);
        i += seq->length;
        continue;
      }
    }
    // Raw bytes, tag characters and C1 controls written as UTF-8: one escape per byte.
    append_escape(out, b);
    ++i;
  }
  return out;
}

Read<std::vector<std::uint8_t>> encode(std::string_view text) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::size_t n = text.size();
  std::vector<std::uint8_t> out;
  out.reserve(n);
  std::size_t i = 0;
  while (i < n) {
    const std::uint8_t b = p[i];
    // The length test comes first, so the reads up to p[i + 4] stay inside the text.
    if (b == '<' && n - i >= 5 && p[i + 1] == '#' && p[i + 4] == '>') {
      const int hi = hex_digit(text[i + 2]);
      const int lo = hex_digit(text[i + 3]);
      // A first digit of 8 or more means a value from 0x80 up: "<#E9>" gives 14 * 16 + 9 = 0xE9.
      // "<#41>" is left as five plain characters.
      if (hi >= 0 && lo >= 0 && hi >= 8) {
        out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
        i += 5;
        continue;
      }
    }
    // A "<" that opens no escape passes here too, so a tag already spelled out in the text is
    // copied unchanged.
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    const auto seq = core::utf8_sequence_at({p + i, n - i});
    if (!seq) return invalid("texte : octet {:#04x} non UTF-8 à la position {}", b, i);
    const char32_t c = seq->code_point;
    const std::size_t len = seq->length;
    if (is_c1(c))
      return invalid("caractère '\\u{{{:x}}}' (U+{:04X}) non représentable dans le jeu", std::uint32_t{c},
                     std::uint32_t{c});
    if (const Tag* tag = tag_for(c)) {
      out.insert(out.end(), tag->text.begin(), tag->text.end());
    } else {
      out.insert(out.end(), p + i, p + i + len);
    }
    i += len;
  }
  return out;
}

}  // namespace text
}  // namespace lumo::formats
