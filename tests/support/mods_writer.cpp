/*
 * Encodes Mobiclip picture syntax as bits and wraps finished pictures in a MODS file. The
 * MobiclipWriter methods append to one bit stream and return the writer, so the order of chained
 * calls is the order of the bits. ModsWriter only collects its settings and packets; build lays
 * them out and patches the key-frame table's position and row count once they are known.
 */
#include "support/mods_writer.hpp"

#include <stdexcept>
#include <string>

#include "formats/mobiclip.hpp"
#include "support/byte_writer.hpp"

namespace lumo::test {

namespace {

// The code of `symbol` in a table: the first slot holding it, cut to its length.
void write_code(BitWriter& w, const formats::VlcTable& table, int symbol, bool skip_first = false) {
  // The table is indexed by the next table.bits bits, so a code of length n fills 2^(bits - n)
  // slots in a row, and the top n bits of their index are the code. With 4-bit indices, a 2-bit
  // code first found at slot 8 is 8 >> 2, binary 10.
  for (std::size_t k = 0; k < table.entries.size(); ++k) {
    const formats::VlcEntry& e = table.entries[k];
    if (e.symbol != symbol) continue;
    // The jump stops on the range's last slot because the loop's own increment adds the final
    // step: from slot 8 with a range of 4, k becomes 11, then 12.
    if (skip_first) {
      // Move past this code's range to the next code with the same symbol.
      k += (std::size_t{1} << (table.bits - e.length)) - 1;
      skip_first = false;
      continue;
    }
    w.bits(k >> (table.bits - e.length), e.length);
    return;
  }
  // Also reached when skip_first is set and the symbol has no second code.
  throw std::invalid_argument("no code for symbol " + std::to_string(symbol));
}

}  // namespace

MobiclipWriter& MobiclipWriter::key(bool bt601, int coef_set, unsigned quantizer) {
  return bit(true).bit(bt601).bit(coef_set != 0).bits(quantizer, 6);
}

MobiclipWriter& MobiclipWriter::inter(std::int32_t delta) { return bit(false).se(delta); }

MobiclipWriter& MobiclipWriter::run_level(int coef_set, bool last, unsigned run, unsigned level) {
  // Level stays within 5 bits and run within 6, so the symbol below is unambiguous. Level 0 is
  // refused because run 0 with level 0 would give symbol 0, the escape. Values in range may still
  // have no code, and then write_code throws.
  if (level == 0 || level > 31 || run > 63) throw std::invalid_argument("run-level out of range");
  // For example, last with run 3 and level 1 is 2048 + 96 + 1 = 2145.
  const int symbol = static_cast<int>((last ? 2048u : 0u) + run * 32 + level);
  write_code(*this, formats::code_tables().run_level[static_cast<std::size_t>(coef_set)], symbol);
  return *this;
}

MobiclipWriter& MobiclipWriter::escape(int coef_set, bool short_code) {
  // Symbol 0 has two codes in the table; short_code skips the first one found and takes the
  // second.
  write_code(*this, formats::code_tables().run_level[static_cast<std::size_t>(coef_set)], 0, short_code);
  return *this;
}

MobiclipWriter& MobiclipWriter::coef(int coef_set, bool last, unsigned run, int level) {
  run_level(coef_set, last, run, static_cast<unsigned>(level < 0 ? -level : level));
  return bit(level < 0);
}

MobiclipWriter& MobiclipWriter::level_escape(int coef_set, bool last, unsigned run, unsigned coded_level, bool negative,
                                             bool short_code) {
  // The bits after the escape code select its kind: 0 for level, 10 for run, 11 for fixed.
  escape(coef_set, short_code).bit(false);
  run_level(coef_set, last, run, coded_level);
  return bit(negative);
}

MobiclipWriter& MobiclipWriter::run_escape(int coef_set, bool last, unsigned coded_run, unsigned level, bool negative,
                                           bool short_code) {
  escape(coef_set, short_code).bit(true).bit(false);
  run_level(coef_set, last, coded_run, level);
  return bit(negative);
}

MobiclipWriter& MobiclipWriter::fixed_escape(int coef_set, bool last, unsigned run, int level, bool short_code) {
  escape(coef_set, short_code).bit(true).bit(true).bit(last).bits(run, 6);
  // The mask keeps the low 12 bits in two's complement, so -1 is written as 0xFFF.
  return bits(static_cast<std::uint64_t>(level) & 0xFFF, 12);
}

MobiclipWriter& MobiclipWriter::motion(int set, unsigned table, int symbol) {
  write_code(*this, formats::code_tables().motion[static_cast<std::size_t>(set)][table], symbol);
  return *this;
}

MobiclipWriter& MobiclipWriter::mode(int m, int guess) {
  if (m == guess) return bit(true);
  bit(false);
  // The guess was ruled out by the 0 bit, so modes above it move down by one: with guess 4, mode 6
  // is written as 5 and mode 2 stays 2.
  return bits(static_cast<std::uint64_t>(m > guess ? m - 1 : m), 3);
}

ModsWriter& ModsWriter::size(std::uint32_t width, std::uint32_t height) {
  width_ = width;
  height_ = height;
  return *this;
}

ModsWriter& ModsWriter::rate(std::uint32_t rate) {
  rate_ = rate;
  return *this;
}

ModsWriter& ModsWriter::frame_count(std::uint32_t count) {
  frame_count_ = count;
  count_set_ = true;
  return *this;
}

ModsWriter& ModsWriter::packet(std::vector<std::uint8_t> payload, std::uint32_t low_bits) {
  // The mask keeps the low bits from spilling into the length stored above them.
  packets_.push_back(Packet{std::move(payload), low_bits & 0x3FFF});
  return *this;
}

ModsWriter& ModsWriter::key_frame(std::uint32_t first_word) {
  // Stores the index the next packet will get, so call this before packet().
  keys_.emplace_back(packets_.size(), first_word);
  return *this;
}

std::vector<std::uint8_t> ModsWriter::build() const {
  ByteWriter w;
  w.tag("MODSN3\n").u8(0);
  w.u32(count_set_ ? frame_count_ : static_cast<std::uint32_t>(packets_.size()));
  w.u32(width_).u32(height_).u32(rate_);
  w.fill(16);
  const auto table = w.slot_u32();
  const auto rows = w.slot_u32();
  std::vector<std::uint32_t> offsets;
  for (const Packet& p : packets_) {
    offsets.push_back(static_cast<std::uint32_t>(w.size()));
    // 100 bytes with low bits 5 give 1638405.
    w.u32(static_cast<std::uint32_t>(p.payload.size() << 14) | p.low_bits);
    w.bytes(p.payload);
  }
  // The extra end offset gives key_frame() calls with no packet after them, and a file without
  // packets, an entry to look up.
  offsets.push_back(static_cast<std::uint32_t>(w.size()));
  w.patch_here(table);
  // A copy, so the default row for packet 0 never enters keys_ and build can be called again.
  auto keys = keys_;
  if (keys.empty()) keys.emplace_back(0, 0);
  w.patch(rows, keys.size());
  for (const auto& [index, first] : keys) w.u32(first).u32(offsets[index]);
  return w.take();
}

}  // namespace lumo::test
