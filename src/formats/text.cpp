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

Read<Nat> parse(Bytes data) {
  LUMO_TRY_ASSIGN(const std::uint32_t header, read_u32(data, 0));
  if ((header & 0x80000000U) != 0) return invalid("nat : variante d'en-tête non gérée ({:#010x})", header);
  const std::uint32_t count = header & MAX_RECORDS;
  const std::uint64_t text_length = (header >> 12) & MAX_TEXT;
  const std::uint64_t size = data.size();
  if (size < 4 + text_length) return invalid("nat : zone de texte plus grande que le fichier");
  const std::uint64_t records_size = size - 4 - text_length;
  if (count == 0 || records_size == 0 || records_size % count != 0 || (records_size / count) % 4 != 0)
    return invalid("nat : {} octets pour {} enregistrements", records_size, count);
  const std::uint64_t cells = records_size / count / 4;

  Nat table;
  // The sizes above come from the file itself, so these reservations are backed by it.
  table.records.reserve(count);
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
  const auto text = data.subspan(static_cast<std::size_t>(size - text_length));
  table.texts.assign(text.begin(), text.end());
  return table;
}

Read<std::vector<std::uint8_t>> build(const Nat& table) {
  const std::size_t count = table.records.size();
  if (count == 0 || count > MAX_RECORDS || table.texts.size() > MAX_TEXT)
    return invalid("nat : {} enregistrements / {} octets de texte hors limites", count, table.texts.size());
  const std::size_t cells = table.records.front().size();
  for (const auto& record : table.records)
    if (record.size() != cells) return invalid("nat : enregistrements de tailles différentes");
  // A table without cells has no record area, which the reader refuses.
  if (cells == 0) return invalid("nat : enregistrements sans cellule");

  std::vector<std::uint8_t> out;
  out.reserve(4 + count * cells * 4 + table.texts.size());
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

std::optional<std::span<const std::size_t>> text_columns(std::string_view stem, std::uint64_t record_size) {
  static constexpr std::size_t ONE[] = {1};
  static constexpr std::size_t FIRST[] = {0};
  static constexpr std::size_t FIRST_TWO[] = {0, 1};
  static constexpr std::size_t MONSTER_DATA[] = {0, 1, 5};
  static constexpr std::size_t MONSTER_LIST[] = {1, 2};
  static constexpr std::size_t ACTIONS[] = {0, 13};
  switch (record_size) {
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

constexpr std::size_t NO_TAG = 0xFF;

// The tags that may start at "<" followed by a given byte, in table order.
struct Candidates {
  std::uint8_t count = 0;
  std::array<std::uint8_t, TAGS.size()> index{};
};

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

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

void append_escape(std::string& out, std::uint8_t b) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  const char escape[5] = {'<', '#', HEX[b >> 4], HEX[b & 0xF], '>'};
  out.append(escape, 5);
}

// The tag that the input starts with at `at` (a "<"), or nullptr.
const Tag* tag_at(const std::uint8_t* p, std::size_t at, std::size_t n) {
  if (at + 1 >= n) return nullptr;
  const Candidates& c = BY_SECOND[p[at + 1]];
  for (std::size_t k = 0; k < c.count; ++k) {
    const Tag& tag = TAGS[c.index[k]];
    if (tag.text.size() <= n - at && std::memcmp(p + at, tag.text.data(), tag.text.size()) == 0) return &tag;
  }
  return nullptr;
}

// Length of the sequence a lead byte starts (0 for none), the way well-formed
// UTF-8 allows.
constexpr std::size_t sequence_length(std::uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// The allowed range of the byte after a lead byte; the later ones are 80..BF.
constexpr bool second_ok(std::uint8_t lead, std::uint8_t b) {
  switch (lead) {
    case 0xE0: return b >= 0xA0 && b <= 0xBF;
    case 0xED: return b >= 0x80 && b <= 0x9F;
    case 0xF0: return b >= 0x90 && b <= 0xBF;
    case 0xF4: return b >= 0x80 && b <= 0x8F;
    default: return b >= 0x80 && b <= 0xBF;
  }
}

// Decodes the well-formed sequence of `len` bytes at `p`, or gives nothing
// when the bytes there are not one.
std::optional<char32_t> sequence_at(const std::uint8_t* p, std::size_t len, std::size_t left) {
  if (len == 0 || len > left || !second_ok(p[0], p[1])) return std::nullopt;
  char32_t c = p[0] & (0x7FU >> len);
  for (std::size_t k = 1; k < len; ++k) {
    if ((p[k] & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (p[k] & 0x3FU);
  }
  return c;
}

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
        append_utf8(out, tag->character);
        i += tag->text.size();
      } else {
        out += '<';
        ++i;
      }
      continue;
    }
    if (valid) {
      const std::size_t len = sequence_length(b);
      if (const auto c = sequence_at(p + i, len, n - i); c && !is_c1(*c) && tag_for(*c) == nullptr) {
        out.append(reinterpret_cast<const char*>(p + i), len);
        i += len;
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
    if (b == '<' && n - i >= 5 && p[i + 1] == '#' && p[i + 4] == '>') {
      const int hi = hex_digit(text[i + 2]);
      const int lo = hex_digit(text[i + 3]);
      if (hi >= 0 && lo >= 0 && hi >= 8) {
        out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
        i += 5;
        continue;
      }
    }
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    const std::size_t len = sequence_length(b);
    const auto c = sequence_at(p + i, len, n - i);
    if (!c) return invalid("texte : octet {:#04x} non UTF-8 à la position {}", b, i);
    if (is_c1(*c))
      return invalid("caractère '\\u{{{:x}}}' (U+{:04X}) non représentable dans le jeu", std::uint32_t{*c},
                     std::uint32_t{*c});
    if (const Tag* tag = tag_for(*c)) {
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
