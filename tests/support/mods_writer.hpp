// Builds MODS files and the Mobiclip pictures inside them.
//
//   MobiclipWriter pic;
//   pic.key(false, 0, 12).bit(0).ue(0).bits(3, 3).bits(3, 3);   // one flat 16x16 picture
//   auto file = ModsWriter().size(16, 16).packet(pic.take()).build();
//
// MobiclipWriter adds the decoder's syntax elements to BitWriter: picture
// headers, run-level codes with their escapes, motion codes and intra modes.
// Codes are looked up in the decoder's own tables; the tests check a few of
// them against codes written out by hand.
#pragma once

#include <cstdint>
#include <vector>

#include "support/bit_writer.hpp"

namespace lumo::test {

class MobiclipWriter : public BitWriter {
 public:
  // Key picture header: 1, colour flag, coefficient set, 6-bit quantiser.
  MobiclipWriter& key(bool bt601, int coef_set, unsigned quantizer);
  // Inter picture header: 0, signed quantiser delta.
  MobiclipWriter& inter(std::int32_t delta);

  // The run-level code of (last, run, level), level 1..31, without sign.
  MobiclipWriter& run_level(int coef_set, bool last, unsigned run, unsigned level);
  // One of the two escape codes (the 9-bit one, or the 7-bit one).
  MobiclipWriter& escape(int coef_set, bool short_code = false);
  // A plain coefficient: its code, then the sign bit.
  MobiclipWriter& coef(int coef_set, bool last, unsigned run, int level);
  // The three escapes, each after one of the two escape codes (`short_code`
  // picks the 7-bit one).
  // Level escape: the coded level is the level less the table's limit.
  MobiclipWriter& level_escape(int coef_set, bool last, unsigned run, unsigned coded_level, bool negative,
                               bool short_code = false);
  // Run escape: the coded run is the run less the table's limit.
  MobiclipWriter& run_escape(int coef_set, bool last, unsigned coded_run, unsigned level, bool negative,
                             bool short_code = false);
  // Fixed escape: last, 6-bit run, 12-bit signed level.
  MobiclipWriter& fixed_escape(int coef_set, bool last, unsigned run, int level, bool short_code = false);

  // A symbol of motion table `table` (0..15) of motion set `set`.
  MobiclipWriter& motion(int set, unsigned table, int symbol);
  // An intra prediction mode as read against the guess from its neighbours.
  MobiclipWriter& mode(int mode, int guess);

  MobiclipWriter& bit(bool b) {
    BitWriter::bit(b);
    return *this;
  }
  MobiclipWriter& bits(std::uint64_t value, unsigned count) {
    BitWriter::bits(value, count);
    return *this;
  }
  MobiclipWriter& ue(std::uint32_t value) {
    BitWriter::ue(value);
    return *this;
  }
  MobiclipWriter& se(std::int32_t value) {
    BitWriter::se(value);
    return *this;
  }
};

class ModsWriter {
 public:
  ModsWriter& size(std::uint32_t width, std::uint32_t height);
  ModsWriter& rate(std::uint32_t rate);
  ModsWriter& frame_count(std::uint32_t count);
  // Appends a packet; its header is the payload length shifted left by 14,
  // plus `low_bits` (0..0x3FFF) which the reader ignores.
  ModsWriter& packet(std::vector<std::uint8_t> payload, std::uint32_t low_bits = 0);
  // Lists the next packet in the key-frame table (by default only the first is).
  ModsWriter& key_frame(std::uint32_t first_word = 0);

  // Header (48 bytes), packets, key-frame table.
  std::vector<std::uint8_t> build() const;

 private:
  struct Packet {
    std::vector<std::uint8_t> payload;
    std::uint32_t low_bits;
  };
  std::uint32_t width_ = 16;
  std::uint32_t height_ = 16;
  std::uint32_t rate_ = 0x1E000000;  // 30 frames per second
  std::uint32_t frame_count_ = 0;
  bool count_set_ = false;
  std::vector<Packet> packets_;
  std::vector<std::pair<std::size_t, std::uint32_t>> keys_;  // packet index, first word
};

}  // namespace lumo::test
