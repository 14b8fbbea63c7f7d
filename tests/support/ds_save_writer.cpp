/*
 * Assembles save files by writing fields at fixed offsets into a zeroed buffer of 0x8000-byte
 * slots. The chained setters all end in u8, which turns a slot and an offset into a file position.
 * Checksums are computed only by seal, so it has to come after the last write to a slot.
 */
#include "support/ds_save_writer.hpp"

namespace lumo::test {

// Works on the reflected polynomial, one bit at a time from the lowest. Empty input gives 0.
std::uint32_t bitwise_crc32(std::span<const std::uint8_t> data) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (const std::uint8_t b : data) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? (c >> 1) ^ 0xEDB88320u : c >> 1;
  }
  return ~c;
}

DsSaveWriter::DsSaveWriter(std::size_t slots) : data_(slots * 0x8000, 0) {}

DsSaveWriter& DsSaveWriter::use(std::size_t slot, std::string_view tag, std::uint8_t quick) {
  u8(slot, 0x15, 1);
  u8(slot, 0x14, quick);
  // Tags shorter than 8 bytes are padded with zeros and longer ones cut.
  for (std::size_t i = 0; i < 8; ++i) u8(slot, 0x18 + i, i < tag.size() ? static_cast<std::uint8_t>(tag[i]) : 0);
  return *this;
}

// The bound checked is the end of the whole file; past it, at() throws std::out_of_range.
DsSaveWriter& DsSaveWriter::u8(std::size_t slot, std::size_t at, std::uint8_t v) {
  data_.at(slot * 0x8000 + at) = v;
  return *this;
}

// Low byte first: 0x1234 is stored as 0x34 0x12.
DsSaveWriter& DsSaveWriter::u16(std::size_t slot, std::size_t at, std::uint16_t v) {
  u8(slot, at, static_cast<std::uint8_t>(v));
  return u8(slot, at + 1, static_cast<std::uint8_t>(v >> 8));
}

DsSaveWriter& DsSaveWriter::u32(std::size_t slot, std::size_t at, std::uint32_t v) {
  u16(slot, at, static_cast<std::uint16_t>(v));
  return u16(slot, at + 2, static_cast<std::uint16_t>(v >> 16));
}

DsSaveWriter& DsSaveWriter::bytes(std::size_t slot, std::size_t at, std::span<const std::uint8_t> b) {
  for (std::size_t i = 0; i < b.size(); ++i) u8(slot, at + i, b[i]);
  return *this;
}

DsSaveWriter& DsSaveWriter::character(std::size_t slot, std::size_t k, const DsCharacter& c) {
  // Thirteen records of 572 bytes fit before the counts at 7572.
  const std::size_t r = 136 + 572 * k;
  for (std::size_t v = 0; v < 13; ++v) u32(slot, r + 28 + 4 * v, c.exps[v]);
  u32(slot, r + 80, c.vocation);
  for (std::size_t v = 0; v < 13; ++v) {
    for (std::size_t w = 0; w < 3; ++w) {
      std::uint32_t word = 0;
      // Three 10-bit values per word, so each must stay below 1024; 1, 2 and 3 give 0x300801.
      for (std::size_t i = 0; i < 3; ++i) word |= std::uint32_t{c.seeds[v][3 * w + i]} << (10 * i);
      u32(slot, r + 88 + 12 * v + 4 * w, word);
    }
  }
  u16(slot, r + 244, c.skill_pool);
  bytes(slot, r + 246, c.trees);
  // A bit set in which id 10 is bit 2 of the second byte. ORing keeps the bits already there, and
  // the 45 bytes before offset 318 hold ids 0 to 359.
  for (const std::uint32_t n : c.learned)
    u8(slot, r + 273 + n / 8, static_cast<std::uint8_t>(data_[slot * 0x8000 + r + 273 + n / 8] | (1U << (n % 8))));
  u8(slot, r + 318, c.dead ? 1 : 0);
  for (std::size_t i = 0; i < 12; ++i) u8(slot, r + 320 + i, i < c.name.size() ? c.name[i] : 0);
  // HP sits in bits 10 to 19 and MP in bits 20 to 29: 30 and 5 give 0x507800.
  u32(slot, r + 340, ((c.hp & 0x3FF) << 10) | ((c.mp & 0x3FF) << 20));
  for (std::size_t i = 0; i < 10; ++i) u16(slot, r + (i < 8 ? 352 + 2 * i : (i == 8 ? 368 : 370)), c.equipment[i]);
  // Female with skin 2 and eyes 3 gives 0x35.
  u8(slot, r + 372, static_cast<std::uint8_t>((c.female ? 1 : 0) | ((c.skin & 7) << 1) | (c.eyes << 4)));
  u8(slot, r + 373, c.hair_colour);
  u16(slot, r + 376, static_cast<std::uint16_t>(c.width));
  return u16(slot, r + 378, static_cast<std::uint16_t>(c.height));
}

DsSaveWriter& DsSaveWriter::counts(std::size_t slot, std::uint8_t waiting, std::uint8_t team,
                                   std::vector<std::uint8_t> order) {
  u8(slot, 7572, waiting);
  u8(slot, 7577, team);
  // Order bytes beyond the fourth are ignored, as the team size follows them at 7577.
  for (std::size_t i = 0; i < order.size() && i < 4; ++i) u8(slot, 7573 + i, order[i]);
  return *this;
}

DsSaveWriter& DsSaveWriter::pocket(std::size_t slot, std::size_t m, std::array<std::uint16_t, 8> ids) {
  // Pockets are 18 bytes apart, and the last 2 of each are left untouched.
  for (std::size_t k = 0; k < 8; ++k) u16(slot, 7578 + 18 * m + 2 * k, ids[k]);
  return *this;
}

// Each checksum sits just before the range it covers and outside the other ranges, so the three
// can be computed in any order. The file must reach the end of the slot.
void seal_slot(std::span<std::uint8_t> file, std::size_t slot) {
  const auto s = file.subspan(slot * 0x8000, 0x8000);
  const auto put = [&](std::size_t at, std::uint32_t crc) {
    for (std::size_t i = 0; i < 4; ++i) s[at + i] = static_cast<std::uint8_t>(crc >> (8 * i));
  };
  put(0x10, bitwise_crc32(s.subspan(0x14, 0x10)));
  put(0x24, bitwise_crc32(s.subspan(0x28, 92)));
  put(0x84, bitwise_crc32(s.subspan(0x88, 28508)));
}

DsSaveWriter& DsSaveWriter::seal(std::size_t slot) {
  seal_slot(data_, slot);
  return *this;
}

DsSaveWriter one_hero_save() {
  DsSaveWriter w;
  DsCharacter hero;
  hero.name = {0x12, 0x39, 0x2C};  // "Ana"
  hero.hp = 30;
  hero.mp = 5;
  w.use(0).counts(0, 0, 1, {0}).character(0, 0, hero).u16(0, 11476, 1900).seal(0);
  return w;
}

}  // namespace lumo::test
