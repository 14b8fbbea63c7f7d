/*
 * Turns the binary tables file and the numbered parameter files into typed rows. Tables::load
 * reads one language's file and passes its bytes to Tables::parse, which takes the section offsets
 * from the header and reads the sections through a single shared Parser. A failed read makes every
 * later read give zero or an empty text and ends the loops, so parse can run on and test for
 * failure at the end. Parameter files go from grotto_params to parse_params, where bad input gives
 * none instead of an error.
 */
#include "runtime/grotto/grotto_tables.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "core/utf8.hpp"
#include "formats/text.hpp"
#include "runtime/assets.hpp"

namespace lumo::grotto {
namespace {

constexpr std::size_t kSections = 17;

// Reads little-endian values of the tables file; the first read past the end
// fails the whole parse with the offset of its first missing byte (of a
// number) or of the start of its record or text.
class Parser {
 public:
  // Keeps a view only, so the bytes must outlive the parser.
  explicit Parser(std::span<const std::uint8_t> data) : data_(data) {}

  bool failed() const { return failed_.has_value(); }
  core::Error error() const { return core::Error::format("tdata tronqué en {:#x}", failed_.value_or(0)); }

  // Fails at `at` unless `len` bytes from `at` lie in the data.
  bool need(std::uint64_t at, std::uint64_t len, std::uint64_t report) {
    // The first failure sticks, so the reported offset is where the trouble began, not where a
    // later read noticed it.
    if (failed_) return false;
    // Testing `at` first keeps the subtraction from wrapping, and no sum `at + len` is formed that
    // could overflow on a corrupt offset.
    if (at <= data_.size() && len <= data_.size() - at) return true;
    failed_ = report;
    return false;
  }

  std::uint32_t number(std::uint64_t at, std::uint64_t len) {
    if (!need(at, len, std::max<std::uint64_t>(at, data_.size()))) return 0;
    std::uint32_t v = 0;
    // Runs from the last byte down, so the bytes 34 12 give 0x12, then 0x1234. `len` is at most 4,
    // the width of the result.
    for (std::uint64_t i = len; i-- > 0;) v = v << 8 | data_[static_cast<std::size_t>(at + i)];
    return v;
  }
  std::uint8_t u8(std::uint64_t at) { return static_cast<std::uint8_t>(number(at, 1)); }
  std::uint16_t u16(std::uint64_t at) { return static_cast<std::uint16_t>(number(at, 2)); }
  std::uint32_t u32(std::uint64_t at) { return number(at, 4); }

  // A text record at `pos`: u16 not read, u16 length, the bytes. Moves `pos` past it.
  RawText text(std::uint64_t& pos) {
    // A failed read gives length 0, but the check below still refuses, and `pos` stays where it
    // was. For a record at 10 with length 5, the bytes are 14 to 18 and `pos` becomes 19.
    const std::uint16_t len = u16(pos + 2);
    const std::uint64_t start = pos + 4;
    if (!need(start, len, start)) return {};
    pos = start + len;
    const auto* p = data_.data() + start;
    return RawText(p, p + len);
  }

  std::span<const std::uint8_t> data() const { return data_; }

 private:
  std::span<const std::uint8_t> data_;
  std::optional<std::uint64_t> failed_;
};

RangeRow range_row(Parser& p, std::uint64_t at) { return {p.u8(at), p.u8(at + 1), p.u8(at + 2), p.u8(at + 3)}; }

// `count` records of `size` bytes after the u16 count at `offset`.
template <typename T, typename Read>
std::vector<T> counted(Parser& p, std::uint64_t offset, std::uint64_t size, Read read) {
  std::vector<T> out;
  const std::uint16_t count = p.u16(offset);
  for (std::uint64_t i = 0; i < count && !p.failed(); ++i) {
    const std::uint64_t at = offset + 2 + i * size;
    // Checking the whole record first means `read` cannot fail inside it, and a cut record is
    // reported by its start.
    if (!p.need(at, size, at)) break;
    out.push_back(read(at));
  }
  return out;
}

std::vector<RangeRow> ranges(Parser& p, std::uint64_t offset) {
  return counted<RangeRow>(p, offset, 4, [&](std::uint64_t at) { return range_row(p, at); });
}

std::vector<WordEntry> words(Parser& p, std::uint64_t offset) {
  std::vector<WordEntry> out;
  const std::uint16_t count = p.u16(offset);
  std::uint64_t pos = offset + 2;
  for (std::uint32_t i = 0; i < count && !p.failed(); ++i) {
    WordEntry w;
    w.id = p.u8(pos);
    ++pos;
    w.text = p.text(pos);
    // An entry cut short is dropped here; the loop condition then stops the walk.
    if (!p.failed()) out.push_back(std::move(w));
  }
  return out;
}

TreasureSlots slots(Parser& p, std::uint64_t at) {
  TreasureSlots out{};
  // Each slot packs three bytes, a u16 then a u8, so the three slots fill 9 bytes.
  for (std::size_t k = 0; k < 3; ++k) out[k] = {p.u16(at + 3 * k), p.u8(at + 3 * k + 2)};
  return out;
}

std::string trim_nul(std::string s) {
  while (!s.empty() && s.back() == '\0') s.pop_back();
  return s;
}

// Signed fixed point with 12 fraction bits: 0x1800 gives 1.5 and 0xFFFFF000 gives -1.0. The cast
// to a signed type must come before the one to float, or negative values would turn into large
// positive ones.
float fixed(std::uint32_t v) { return static_cast<float>(static_cast<std::int32_t>(v)) / 4096.0F; }

}  // namespace

std::string tables_path(std::string_view lang) { return fmt::format("data/tmap/tdata.gp2/tdata_{}.pac", lang); }

core::Result<Tables> Tables::load(const Assets& assets, std::string_view lang) {
  auto bytes = assets.read(tables_path(lang));
  if (!bytes) return std::unexpected(bytes.error());
  return parse(*bytes, lang);
}

core::Result<Tables> Tables::parse(std::span<const std::uint8_t> bytes, std::string_view lang) {
  Parser p(bytes);
  const std::uint32_t n = p.u32(0);
  if (p.failed()) return std::unexpected(p.error());
  // More sections than needed are accepted and the extra ones ignored.
  if (n < kSections) return std::unexpected(core::Error::format("tdata : {} sections", n));
  // The offsets are read one by one: the count may be anything up to 2³².
  std::array<std::uint64_t, kSections> off{};
  // Offsets count from the start of the file. They are held in 64 bits, so adding record sizes to
  // a 32-bit offset cannot wrap.
  for (std::size_t i = 0; i < kSections; ++i) off[i] = p.u32(4 + 4 * static_cast<std::uint64_t>(i));
  if (p.failed()) return std::unexpected(p.error());

  Tables t;
  t.lang = std::string(lang);
  t.boss_ranges = ranges(p, off[0]);
  t.bosses = counted<BossEntry>(p, off[1], 4, [&](std::uint64_t at) {
    return BossEntry{p.u8(at), p.u16(at + 1), p.u8(at + 3)};
  });
  t.looks = counted<LookEntry>(p, off[2], 2, [&](std::uint64_t at) { return LookEntry{p.u8(at), p.u8(at + 1)}; });
  t.rank_word_ranges = ranges(p, off[3]);
  t.rank_words = words(p, off[4]);
  t.floor_ranges = ranges(p, off[5]);
  t.styles = counted<StyleEntry>(p, off[6], 3, [&](std::uint64_t at) {
    return StyleEntry{p.u8(at), p.u8(at + 1), p.u8(at + 2)};
  });
  t.rank_ranges = ranges(p, off[7]);
  {
    const std::uint16_t count = p.u16(off[8]);
    std::uint64_t pos = off[8] + 2;
    for (std::uint32_t i = 0; i < count && !p.failed(); ++i) {
      const RawText label = p.text(pos);
      DigSpot s;
      s.code = trim_nul(core::utf8_lossy(std::span<const std::uint8_t>(label)));
      s.map = p.u32(pos);
      s.pos = {fixed(p.u32(pos + 4)), fixed(p.u32(pos + 8)), fixed(p.u32(pos + 12))};
      pos += 16;
      if (!p.failed()) t.spots.push_back(std::move(s));
    }
  }
  t.extra_ranges = counted<ExtraRange>(p, off[9], 3, [&](std::uint64_t at) {
    return ExtraRange{p.u8(at), p.u8(at + 1), p.u8(at + 2)};
  });
  t.place_word_ranges = ranges(p, off[10]);
  {
    const std::uint16_t count = p.u16(off[11]);
    std::uint64_t pos = off[11] + 2;
    for (std::uint32_t i = 0; i < count && !p.failed(); ++i) {
      const std::uint8_t id = p.u8(pos);
      ++pos;
      // Each id is followed by five texts, stored as separate entries numbered 1 to 5.
      for (std::uint8_t v = 1; v <= 5 && !p.failed(); ++v) {
        RawText text = p.text(pos);
        if (!p.failed()) t.place_words.push_back({id, v, std::move(text)});
      }
    }
  }
  t.boss_word_ranges = ranges(p, off[12]);
  t.boss_words = words(p, off[13]);
  // Sections 14 and 15 have no count: whole records up to the next section.
  for (std::uint64_t pos = off[14]; pos + 12 <= off[15] && !p.failed(); pos += 12) {
    if (!p.need(pos, 12, pos)) break;
    t.boss_treasures.push_back({p.u16(pos + 1), slots(p, pos + 3)});
  }
  for (std::uint64_t pos = off[15]; pos + 92 <= off[16] && !p.failed(); pos += 92) {
    if (!p.need(pos, 92, pos)) break;
    LegendTreasures lt;
    lt.key = p.u16(pos);
    // Ten rows of 9 bytes follow the u16 key: the last starts at 83 and ends with the record's
    // 92nd byte.
    for (std::size_t r = 0; r < 10; ++r) lt.rows[r] = slots(p, pos + 2 + 9 * r);
    t.legend_treasures.push_back(lt);
  }
  {
    const std::uint16_t count = p.u16(off[16]);
    std::uint64_t pos = off[16] + 2;
    for (std::uint32_t i = 0; i < count && !p.failed(); ++i) {
      LegendEntry e;
      e.id = static_cast<std::uint8_t>(p.u16(pos) & 0xFFU);
      e.params = p.u16(pos + 2);
      for (std::size_t k = 0; k < 3; ++k) e.bosses[k] = p.u16(pos + 4 + 2 * k);
      pos += 10;
      // The two texts follow each other and each call moves `pos`, so this order must stay.
      const RawText text = p.text(pos);
      const RawText title = p.text(pos);
      e.text = trim_nul(formats::text::decode(text));
      e.title = trim_nul(formats::text::decode(title));
      if (!p.failed()) t.legends.push_back(std::move(e));
    }
  }
  // One failure anywhere discards all the tables; a partly filled set is never returned.
  if (p.failed()) return std::unexpected(p.error());
  return t;
}

std::optional<ParamSet> parse_params(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < PARAM_ROWS_SIZE) return std::nullopt;
  Parser p(bytes);
  ParamSet set;
  // Row k starts at 24 * k, so the last one covers bytes 2352 to 2375.
  for (std::size_t k = 0; k < 99; ++k) {
    const std::uint64_t at = 24 * k;
    ParamRow& r = set.rows[k];
    r.a = p.u32(at);
    r.b = p.u32(at + 4);
    r.c = p.u16(at + 8);
    r.d = p.u16(at + 10);
    r.e = p.u16(at + 12);
    r.boss_pick = p.u8(at + 14);
    for (std::size_t i = 0; i < 4; ++i) {
      r.f[i] = p.u8(at + 15 + i);
      r.g[i] = p.u8(at + 19 + i);
    }
    r.loot_row = p.u8(at + 23);
  }
  if (bytes.size() > PARAM_ROWS_SIZE) {
    const std::uint8_t n = bytes[PARAM_ROWS_SIZE];
    for (std::size_t j = 0; j < n; ++j) {
      // The count byte sits at offset 0 of the first step, which is why values start at `at + 1`.
      // The second entry reads bytes 5, 6 and 7 after the rows. A list shorter than its count
      // keeps the entries that fit.
      const std::size_t at = PARAM_ROWS_SIZE + 4 * j;
      if (at + 3 >= bytes.size()) continue;  // its last byte lies past the end
      set.extras.push_back({static_cast<std::int16_t>(bytes[at + 1] | bytes[at + 2] << 8), bytes[at + 3]});
    }
  }
  return set;
}

// A file that cannot be read and one that is too short both give none, so callers cannot tell them
// apart.
std::optional<ParamSet> grotto_params(const Assets& assets, std::uint16_t number) {
  const auto bytes = assets.read(fmt::format("data/tmap/param.pac/p_{}.dat", number));
  if (!bytes) return std::nullopt;
  return parse_params(*bytes);
}

}  // namespace lumo::grotto
