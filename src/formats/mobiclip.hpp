// Mobiclip video decoder: turns the packets of a MODS file, in order, into
// pictures of three byte planes (luma, then two chroma planes at half size in
// each direction, stored offset by 128).
//
// Bit stream: the packet is read as 16-bit little-endian words, each from its
// most significant bit down; reads past the end give zero bits. A picture
// starts with one bit: 1 for a key picture (colour flag, coefficient set,
// 6-bit quantiser, then intra macroblocks), 0 for an inter picture (signed
// quantiser delta, then per macroblock a motion code: motion from one of the
// five previous pictures, a split, or an intra macroblock).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "formats/bytes.hpp"

namespace lumo::formats {

// One slot of a single-level code table: the symbol (-1 when unused) and the
// length of its code (0 when unused).
struct VlcEntry {
  std::int16_t symbol = -1;
  std::uint8_t length = 0;
};

// A lookup table of 2^bits entries indexed by the next `bits` bits.
struct VlcTable {
  unsigned bits = 0;
  std::vector<VlcEntry> entries;
};

// Builds a table from code lengths given in code order: each code is the next
// free code of its length. Lengths are at most `bits` and must not overfill it.
VlcTable vlc_from_lengths(unsigned bits, std::span<const std::uint8_t> lengths, std::span<const std::uint8_t> symbols);
VlcTable vlc_from_lengths(unsigned bits, std::span<const std::uint8_t> lengths, std::span<const std::int16_t> symbols);

// The run-level tables (symbol = last * 2048 + run * 32 + level) of the two
// coefficient sets, and the motion tables of the two motion sets, one per
// block size index.
struct CodeTables {
  std::array<VlcTable, 2> run_level;
  std::array<std::array<VlcTable, 16>, 2> motion;
};

// The process-wide tables, built on the first call (thread-safe) and read-only
// afterwards.
const CodeTables& code_tables();

// Reads one packet. Never fails: reads past the end give zero bits and the
// position never passes the end by more than 8 bits.
class BitReader {
 public:
  explicit BitReader(Bytes packet);

  // The next k bits (k <= 57) as a number, without moving.
  std::uint64_t peek(unsigned k) const;
  void skip(unsigned k);
  std::uint64_t read(unsigned k) {
    const std::uint64_t v = peek(k);
    skip(k);
    return v;
  }
  bool bit() { return read(1) != 0; }
  std::int64_t bits_left() const { return static_cast<std::int64_t>(bit_len_) - static_cast<std::int64_t>(pos_); }
  std::uint64_t pos() const { return pos_; }

  // Unsigned Exp-Golomb; UNREADABLE (and no move) when more than 28 zeros lead.
  std::uint32_t read_ue();
  // Signed Exp-Golomb (0, 1, -1, 2, -2, ...); nothing when unreadable.
  std::optional<std::int32_t> read_se();
  // The symbol of the code at the position, from a complete code table.
  std::int16_t read_vlc(const VlcTable& table);

  static constexpr std::uint32_t UNREADABLE = 0xFFFFFFFFu;

 private:
  std::uint64_t window() const;

  std::vector<std::uint8_t> buf_;
  std::uint64_t bit_len_ = 0;
  std::uint64_t pos_ = 0;
};

// In half-pixel units of the luma plane.
struct MotionVector {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const MotionVector&, const MotionVector&) = default;
};

// A view of the picture just decoded. It borrows the decoder's ring of
// pictures: it stays valid only until the next call to decode on the same
// decoder, or the decoder's destruction. Copy the planes to keep them longer.
struct DecodedPicture {
  std::array<Bytes, 3> planes;  // luma (stride width), then two chroma (stride width / 2)
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool ycgco = false;  // planes 1 and 2 are Cg and Co; otherwise Cb and Cr
  bool key = false;
};

class MobiclipDecoder {
 public:
  // Sides above this are refused: no handheld video comes near it, and it
  // keeps the ring of six pictures within tens of megabytes.
  static constexpr std::uint32_t MAX_SIDE = 2048;
  static constexpr std::size_t RING = 6;

  // Fails when a side is zero, not a multiple of 16 or above MAX_SIDE.
  static Read<MobiclipDecoder> create(std::uint32_t width, std::uint32_t height);

  // Decodes the next picture of the video from one packet. On an error the
  // picture stays partly decoded in its slot and the ring does not advance.
  // The result borrows the decoder (see DecodedPicture), hence no decode on a
  // temporary decoder.
  [[nodiscard]] Read<DecodedPicture> decode(Bytes packet) &;
  Read<DecodedPicture> decode(Bytes packet) && = delete;

  // Makes the following pictures' samples only in the planes of `mask` (bit
  // p for plane p; all three at creation); the other planes keep theirs.
  // The bit stream is read in full either way, so the pictures' errors stay
  // the same: two decoders fed the same packets, one making the luma and the
  // other the chroma, give between them the pictures of one decoder.
  void draw_planes(unsigned mask) { planes_ = mask & 7u; }
  unsigned drawn_planes() const { return planes_; }

  // Sets the quantiser (12..161) and the dequantisation factors it gives.
  Read<void> set_quantizer(std::int64_t q);

  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }
  std::size_t current() const { return current_; }
  std::int64_t quantizer() const { return quantizer_; }
  const std::array<std::int32_t, 16>& qtab4() const { return qtab4_; }
  const std::array<std::int32_t, 64>& qtab8() const { return qtab8_; }
  const std::vector<MotionVector>& vectors() const { return vectors_; }
  bool bt601() const { return bt601_; }
  bool key() const { return key_; }
  int coef_set() const { return coef_set_; }

 private:
  struct Picture {
    std::array<std::vector<std::uint8_t>, 3> planes;
  };
  struct Plane;

  MobiclipDecoder(std::uint32_t width, std::uint32_t height);

  Plane plane(Picture& picture, int index) const;
  Read<void> decode_key(BitReader& r, Picture& pic);
  Read<void> decode_inter(BitReader& r, Picture& pic);
  Read<void> decode_intra_macroblock(BitReader& r, Picture& pic, std::int64_t x, std::int64_t y, bool per_block_modes);
  Read<void> decode_block8(BitReader& r, Picture& pic, std::int64_t x, std::int64_t y, int mode, bool coded, int p);
  int next_prediction_mode(BitReader& r, std::int64_t x, std::int64_t y, int size);
  Read<void> predict_block(BitReader& r, Picture& pic, std::int64_t x, std::int64_t y, int mode, bool with_residual,
                           int n, int p);
  Read<void> add_residual(BitReader& r, Picture& pic, std::int64_t x, std::int64_t y, int n, int p);
  Read<void> predict_motion(BitReader& r, Picture& pic, std::int64_t w, std::int64_t h, int symbol, std::size_t index,
                            std::int64_t x, std::int64_t y);
  Read<void> add_inter_residual(BitReader& r, Picture& pic, std::int64_t x, std::int64_t y, int p);
  const VlcTable& motion_table(std::int64_t w, std::int64_t h) const;
  bool draws(int p) const { return ((planes_ >> p) & 1u) != 0; }

  std::vector<Picture> pictures_;  // allocated by the first packet that passes the size check
  std::vector<MotionVector> vectors_;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  std::size_t current_ = 0;
  int coef_set_ = 0;
  std::int64_t quantizer_ = 0;
  std::array<std::int32_t, 16> qtab4_{};
  std::array<std::int32_t, 64> qtab8_{};
  std::array<std::uint8_t, 32> mode_context_{};
  bool bt601_ = false;
  bool key_ = false;
  unsigned planes_ = 7;
};

}  // namespace lumo::formats
